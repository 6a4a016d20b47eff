#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// Open Sound Control over UDP to a program on this machine (Ardour's control surface): what a
// remote control asks of it and sets, and the answers, which come back to this client's port.
class OscClient
{
public:
    using Argument = std::variant<int, float, juce::String>;

    struct Message
    {
        juce::String address;
        std::vector<juce::var> arguments; // ints, floats, 64-bit ints, doubles, texts
    };

    explicit OscClient (int serverPort);
    ~OscClient();

    void send (const juce::String& address, const std::vector<Argument>& arguments = {});

    // Sends `address` and collects what comes back until nothing more has come for
    // `quietMs`, or `timeoutMs` in all.
    std::vector<Message> ask (const juce::String& address, const std::vector<Argument>& arguments = {},
                              int quietMs = 300, int timeoutMs = 3000);

private:
    std::optional<Message> receive (int timeoutMs);

    int socketFd = -1;
    int serverPort;

    JUCE_DECLARE_NON_COPYABLE (OscClient)
};
