#include "QuitSignals.h"

#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace QuitSignals
{
#if JUCE_LINUX || JUCE_BSD

namespace
{
int requests[2] = { -1, -1 }; // read end, write end

// Async-signal-safe: one write, errno kept. A full pipe already holds a request.
void onSignal (int)
{
    const auto savedErrno = errno;
    const char request = 1;
    [[maybe_unused]] const auto written = ::write (requests[1], &request, 1);
    errno = savedErrno;
}

// On the message thread: the request of the desktop or the window's close button, which saves
// the sound before the program quits (JUCE's standalone application).
void quitOnRequest (int fd)
{
    char bytes[16];

    while (::read (fd, bytes, sizeof (bytes)) > 0)
    {
    }

    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}
} // namespace

void install()
{
    if (requests[0] >= 0 || ::pipe2 (requests, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    juce::LinuxEventLoop::registerFdCallback (requests[0], quitOnRequest);

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;

    for (const auto signal : { SIGTERM, SIGHUP, SIGINT })
    {
        struct sigaction before = {};

        if (sigaction (signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
            sigaction (signal, &action, nullptr);
    }
}

#else

void install()
{}

#endif
} // namespace QuitSignals
