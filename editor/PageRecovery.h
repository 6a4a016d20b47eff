#pragma once

#include <juce_core/juce_core.h>

#include <deque>
#include <functional>

// Brings the page back when a process that shows it ends (the web view's helper or WebKit's
// web process: killed, crashed, out of memory), while the sound goes on. A page whose processes
// keep ending is not loaded again and again: after the third end within a minute it is left
// alone until the window is next shown, when it is loaded once more. Runs on the message
// thread only.
class PageRecovery
{
public:
    // Milliseconds from any fixed point, as juce::Time::getMillisecondCounter gives them.
    using Clock = std::function<juce::uint32()>;

    PageRecovery (std::function<void()> loadPageAgain,
                  std::function<bool()> windowIsShowing,
                  Clock clock = juce::Time::getMillisecondCounter);

    // A process that shows the page has ended: loads the page again, unless it has ended too
    // often lately.
    void processEnded();

    // On every tick of the editor's timer. Only while given up does it ask whether the window
    // shows, and it loads the page once more when the window shows again after being hidden.
    void tick();

    bool hasGivenUp() const noexcept { return givenUp; }

    static constexpr size_t endsBeforeGivingUp = 3;
    static constexpr juce::uint32 withinMs = 60000;

private:
    std::function<void()> loadPageAgain;
    std::function<bool()> windowIsShowing;
    Clock now;
    std::deque<juce::uint32> recentEnds; // times of the ends within the last minute, oldest first
    bool givenUp = false;
    bool wasShowing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PageRecovery)
};
