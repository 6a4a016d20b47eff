#pragma once

#include <juce_events/juce_events.h>

#include <chrono>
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

} // namespace e2e
