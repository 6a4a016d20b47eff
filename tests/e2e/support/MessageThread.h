#pragma once

#include <juce_events/juce_events.h>

#include <chrono>
#include <functional>
#include <future>
#include <iostream>
#include <thread>

// The tests run on a thread of their own while the program's main thread runs JUCE's message
// loop, as a GUI program's does. These helpers hand work to the message thread and wait.
namespace e2e
{
// Longest a single piece of message-thread work may take before the message thread is
// taken for hung. A hang is a failure of its own: the program says so and ends at once,
// since nothing else can run any more.
constexpr int messageThreadTimeoutMs = 30000;

[[noreturn]] void messageThreadHung (const char* what);

// Runs `work` on the message thread and returns its result.
template <typename Work>
auto onMessageThread (Work&& work, const char* what = "work on the message thread") -> decltype (work())
{
    using Result = decltype (work());

    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        return work();

    auto task = std::make_shared<std::packaged_task<Result()>> (std::forward<Work> (work));
    auto result = task->get_future();
    juce::MessageManager::callAsync ([task] { (*task)(); });

    if (result.wait_for (std::chrono::milliseconds (messageThreadTimeoutMs)) != std::future_status::ready)
        messageThreadHung (what);

    return result.get();
}

// Asks `condition` on the message thread every 50 ms until it holds or `timeoutMs` pass.
inline bool waitUntil (std::function<bool()> condition, int timeoutMs, const char* what = "waiting")
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    for (;;)
    {
        if (onMessageThread (condition, what))
            return true;

        if (std::chrono::steady_clock::now() > end)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
}

// Lets the message loop run for a while, for things that are watched over a time span.
inline void pause (int milliseconds)
{
    std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds));
}

// Asks `condition` on the calling thread every 100 ms until it holds or `timeoutMs` pass: for
// conditions that put a question to the page, whose answer needs the message thread free.
inline bool waitFromTestThread (std::function<bool()> condition, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 100, pause (100))
        if (condition())
            return true;

    return false;
}
} // namespace e2e
