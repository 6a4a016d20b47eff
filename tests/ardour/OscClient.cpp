/*
 * Encodes Open Sound Control messages by hand, sends them as UDP datagrams to a port on the
 * loopback address, and decodes the datagrams that come back to this client's own socket. A
 * message is an address text, then a type-tag text that starts with a comma, then the arguments in
 * big-endian order, with each text ended by a NUL and padded to four bytes. `ask` empties what is
 * already queued, sends, then gathers replies until a pause. `receive` waits with poll and decodes
 * one datagram.
 */
#include "OscClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace
{
// Padding is counted from the start of the stream, so it lines up only because every item written
// before was also a multiple of four: "/a" takes 2 bytes, a NUL and 1 zero, 4 in all; "/abc" takes
// 4 bytes, a NUL and 3 zeros, 8 in all.
void appendPadded (juce::MemoryOutputStream& out, const juce::String& text)
{
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);

    while (out.getDataSize() % 4 != 0)
        out.writeByte (0);
}

// A text that ends in a NUL and is padded to four bytes, from `offset`; moves `offset` past it.
std::optional<juce::String> readPadded (const juce::MemoryBlock& data, size_t& offset)
{
    const auto* bytes = static_cast<const char*> (data.getData());
    const auto end = std::find (bytes + offset, bytes + data.getSize(), '\0');

    // With no NUL before the data ends, the text is cut off, and the caller gets nothing while
    // `offset` stays put.
    if (end == bytes + data.getSize())
        return std::nullopt;

    const auto text = juce::String::fromUTF8 (bytes + offset, static_cast<int> (end - (bytes + offset)));
    // Rounds the NUL's position plus one up to a multiple of four: a NUL at 5 gives (5 + 4) & ~3 =
    // 8, where the next item starts.
    offset = (static_cast<size_t> (end - bytes) + 4) & ~size_t (3);
    return text;
}

template <typename Int>
std::optional<Int> readBigEndian (const juce::MemoryBlock& data, size_t& offset)
{
    // With too few bytes left, this returns nothing and `offset` does not move.
    if (offset + sizeof (Int) > data.getSize())
        return std::nullopt;

    Int value = 0;

    // The most significant byte comes first, as OSC sends it.
    for (size_t i = 0; i < sizeof (Int); ++i)
        value = static_cast<Int> ((value << 8) | static_cast<juce::uint8> (data[offset + i]));

    offset += sizeof (Int);
    return value;
}
} // namespace

OscClient::OscClient (int port) : serverPort (port)
{
    socketFd = socket (AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);

    sockaddr_in local {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    // The port is left at zero, so the system picks a free one; replies sent back to that source
    // port reach this socket.
    bind (socketFd, reinterpret_cast<sockaddr*> (&local), sizeof (local));
}

OscClient::~OscClient()
{
    close (socketFd);
}

void OscClient::send (const juce::String& address, const std::vector<Argument>& arguments)
{
    juce::MemoryOutputStream out;
    appendPadded (out, address);

    juce::String tags (",");

    // A variant that holds neither an int nor a float holds a text.
    for (const auto& a : arguments)
        tags << (std::holds_alternative<int> (a) ? "i" : std::holds_alternative<float> (a) ? "f"
                                                                                           : "s");

    appendPadded (out, tags);

    for (const auto& a : arguments)
    {
        if (const auto* i = std::get_if<int> (&a))
            out.writeIntBigEndian (*i);
        else if (const auto* f = std::get_if<float> (&a))
            out.writeFloatBigEndian (*f);
        else
            appendPadded (out, std::get<juce::String> (a));
    }

    sockaddr_in server {};
    server.sin_family = AF_INET;
    server.sin_port = htons (static_cast<uint16_t> (serverPort));
    server.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    sendto (socketFd, out.getData(), out.getDataSize(), 0, reinterpret_cast<sockaddr*> (&server), sizeof (server));
}

std::optional<OscClient::Message> OscClient::receive (int timeoutMs)
{
    pollfd pfd { socketFd, POLLIN, 0 };

    // A timeout or an error gives nothing. A `timeoutMs` of 0 only looks at what is already
    // queued.
    if (poll (&pfd, 1, timeoutMs) <= 0)
        return std::nullopt;

    // 65536 bytes holds any UDP datagram; the block is then cut to the size received.
    juce::MemoryBlock data (65536);
    const auto received = recv (socketFd, data.getData(), data.getSize(), 0);

    if (received <= 0)
        return std::nullopt;

    data.setSize (static_cast<size_t> (received));
    size_t offset = 0;
    const auto address = readPadded (data, offset);
    const auto tags = readPadded (data, offset);

    // It is still returned, under a marker address, so `ask` counts it as an answer and keeps
    // collecting.
    if (! address.has_value() || ! tags.has_value())
        return Message { "(unreadable)", {} };

    Message message { *address, {} };

    // Skips the comma. A missing argument reads as 0, and an unknown tag is kept as its letter.
    for (const auto tag : tags->substring (1))
    {
        if (tag == 'i')
            message.arguments.push_back (static_cast<int> (readBigEndian<juce::uint32> (data, offset).value_or (0)));
        else if (tag == 'h')
            message.arguments.push_back (static_cast<juce::int64> (readBigEndian<juce::uint64> (data, offset).value_or (0)));
        else if (tag == 'f')
        {
            const auto bits = readBigEndian<juce::uint32> (data, offset).value_or (0);
            float f;
            std::memcpy (&f, &bits, sizeof (f));
            message.arguments.push_back (f);
        }
        else if (tag == 'd')
        {
            const auto bits = readBigEndian<juce::uint64> (data, offset).value_or (0);
            double d;
            std::memcpy (&d, &bits, sizeof (d));
            message.arguments.push_back (d);
        }
        else if (tag == 's')
            message.arguments.push_back (readPadded (data, offset).value_or (juce::String()));
        else
            message.arguments.push_back (juce::String::charToString (tag));
    }

    return message;
}

std::vector<OscClient::Message> OscClient::ask (const juce::String& address, const std::vector<Argument>& arguments,
                                                int quietMs, int timeoutMs)
{
    // Whatever came before belongs to an earlier question.
    while (receive (0).has_value())
    {
    }

    send (address, arguments);

    std::vector<Message> answers;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    // A wait that begins just before the deadline can run past it by up to its own timeout.
    while (std::chrono::steady_clock::now() < end)
    {
        // The first answer may take a while; after it, a pause ends the answer.
        auto message = receive (answers.empty() ? timeoutMs : quietMs);

        if (! message.has_value())
            break;

        answers.push_back (std::move (*message));
    }

    return answers;
}
