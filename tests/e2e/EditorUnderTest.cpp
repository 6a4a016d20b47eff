/*
 * Opens the processor and its editor in a window on the message thread and serves the editor's
 * page through `serve`, which logs each requested path and inserts the recorder script before the
 * page's first `<script>`. The test thread reads the page by evaluating JavaScript: `evaluate`
 * sends a script on the message thread, and an `Answer` shared with the callback passes the result
 * back under its own mutex while `wait` polls it. `ask` numbers each question and has the page
 * echo that number, then asks again until the matching answer arrives. `HostLog` listens to the
 * processor and records parameter gestures and changes as text. It and `requests` are each guarded
 * by their own lock, so the test thread can copy them at any time.
 */
#include "EditorUnderTest.h"

#include "PageResource.h"
#include "support/WebViewOf.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <thread>

namespace
{
// Goes in just before the page's own script, so it sees the page's very first event ("ready") and
// everything the editor answers.
const char* const recorder = R"js(<script>
(() => {
  const bridge = window.__JUCE__.backend;
  const log = window.e2eLog = [];
  for (const n of ['presetList', 'presetLoaded', 'meters', 'state'])
    bridge.addEventListener(n, p => log.push({ d: 'in', n, p: n === 'meters' ? null : p, t: Date.now() }));
  const emit = bridge.emitEvent.bind(bridge);
  bridge.emitEvent = (n, p) => { log.push({ d: 'out', n, p }); emit(n, p); };
  const input = window.e2eInput = [];
  const name = t => t instanceof Element ? t.tagName.toLowerCase() + (t.id ? '#' + t.id : '')
                                          + (typeof t.className === 'string' && t.className ? '.' + t.className.split(' ').join('.') : '')
                                        : String(t);
  for (const type of ['pointerdown', 'pointerup', 'click', 'dblclick', 'keydown'])
    addEventListener(type, e => input.push(type + ' ' + (e.key || '') + (e.clientX !== undefined ? '@' + e.clientX + ',' + e.clientY : '')
                                           + ' on ' + name(e.target) + ' at ' + Math.round(performance.now()) + ' ms'), true);
})();
</script>)js";
} // namespace

// Everything is built on the message thread, and `hostLog.processor` is set before the listener is
// added because `HostLog::add` reads it on the first callback.
EditorUnderTest::EditorUnderTest()
{
    e2e::onMessageThread ([this] {
        processor = std::make_unique<TolvaneAudioProcessor>();
        hostLog.processor = processor.get();
        processor->addListener (&hostLog);

        // The editor's resource provider goes through `serve`, so every path the web view asks for
        // is logged and the page arrives with the recorder in it.
        auto editor = std::make_unique<TolvaneAudioProcessorEditor> (*processor, [this] (const juce::String& path) {
            return serve (path);
        });

        window.open ("Tolvane Delay", std::move (editor));
    },
                          "opening the editor");
}

// The window, which owns the editor, is closed before the processor is deleted. The listener is
// removed before the processor goes, so no callback reaches a deleted `hostLog.processor`.
EditorUnderTest::~EditorUnderTest()
{
    if (isOpen())
        close();

    e2e::onMessageThread ([this] {
        processor->removeListener (&hostLog);
        processor = nullptr;
    },
                          "deleting the processor");
}

// Records the path under `requestsLock` first, so it is logged even when `provideResource` finds
// nothing and the result is an empty optional.
std::optional<juce::WebBrowserComponent::Resource> EditorUnderTest::serve (const juce::String& path)
{
    {
        const std::scoped_lock l (requestsLock);
        requests.add (path);
    }

    auto resource = provideResource (path);

    // A found resource is decoded as UTF-8 and the recorder text is spliced in at the first
    // `<script>`. The bytes are then re-encoded and the MIME type is set to UTF-8 HTML.
    if (resource.has_value())
    {
        auto page = juce::String::fromUTF8 (reinterpret_cast<const char*> (resource->data.data()), static_cast<int> (resource->data.size()));
        const auto script = page.indexOf ("<script>");
        page = page.substring (0, script) + recorder + page.substring (script);
        resource->mimeType = "text/html; charset=utf-8";
        const auto* utf8 = reinterpret_cast<const std::byte*> (page.toRawUTF8());
        resource->data.assign (utf8, utf8 + page.getNumBytesAsUTF8());
    }

    return resource;
}

// `fitted` yields "WxH" of the page's viewport only when all conditions hold, and '' otherwise.
// The height may differ from the last "fit" by 1 px and the stage box from the viewport by 2 px.
testing::AssertionResult EditorUnderTest::waitForPage (int timeoutMs)
{
    // The page's last "fit" is its stage's height as it is now (fonts loaded, so no other is
    // due), and the stage, scaled, fills the web view both ways, at the editor's size.
    const juce::String fitted = R"js((() => {
        const fits = window.e2eLog.filter (e => e.d === 'out' && e.n === 'fit');
        const stage = document.getElementById ('stage');
        if (! fits.length || ! stage || document.fonts.status !== 'loaded'
            || ! window.e2eLog.some (e => e.d === 'in' && e.n === 'state')) return '';
        const r = stage.getBoundingClientRect();
        return Math.abs (fits[fits.length - 1].p.h - stage.offsetHeight) <= 1
               && Math.abs (r.width - innerWidth) <= 2 && Math.abs (r.height - innerHeight) <= 2
            ? innerWidth + 'x' + innerHeight : '';
    }) ())js";

    // Polls until the page's answer equals the editor's own size; an editor 600 wide and 811 high
    // needs exactly "600x811".
    return e2e::waitFor (
        "the page to have its \"state\" and fill the window of the size it reported with \"fit\"", [&] {
            const auto size = askText (fitted);
            return size.isNotEmpty() && size == juce::String (getEditorWidth()) + "x" + juce::String (getEditorHeight());
        },
        timeoutMs);
}

// The flag is cleared first and set only inside the second nested timeout, so it reads 'done' only
// after two task rounds queued after this call have run.
testing::AssertionResult EditorUnderTest::waitForPageTasks()
{
    // Behind two rounds of tasks: one booked by the last input's handlers may book another.
    ask ("(() => { window.e2eTasksDone = false; setTimeout (() => setTimeout (() => window.e2eTasksDone = true)); return 1; }) ()");
    return e2e::waitFor (
        "the page to run the tasks queued so far", [&] { return askText ("window.e2eTasksDone ? 'done' : ''") == "done"; }, 10000);
}

bool EditorUnderTest::editorHasKeyboardFocus()
{
    // `hasKeyboardFocus (false)` ignores children, so focus held by the web view inside the editor
    // reads as false.
    return e2e::onMessageThread ([this] { return window.get()->getContentComponent()->hasKeyboardFocus (false); });
}

void EditorUnderTest::editorGrabsKeyboardFocus()
{
    e2e::onMessageThread ([this] { window.get()->getContentComponent()->grabKeyboardFocus(); });
}

int EditorUnderTest::getEditorWidth()
{
    return e2e::onMessageThread ([this] { return window.get()->getContentComponent()->getWidth(); });
}

int EditorUnderTest::getEditorHeight()
{
    return e2e::onMessageThread ([this] { return window.get()->getContentComponent()->getHeight(); });
}

juce::WebBrowserComponent* EditorUnderTest::findWebView() const
{
    return e2e::webViewOf (window.get());
}

juce::Rectangle<int> EditorUnderTest::getWebViewOnScreen()
{
    return e2e::onMessageThread ([this] {
        auto* webView = findWebView();
        return webView != nullptr ? webView->getScreenBounds() : juce::Rectangle<int>();
    });
}

// Adds the rounded page point to the web view's screen origin. For example, (10.6, 20.2) with the
// web view at (100, 50) gives (111, 70).
juce::Point<int> EditorUnderTest::onScreen (juce::Point<float> pagePoint)
{
    return getWebViewOnScreen().getPosition() + pagePoint.roundToInt();
}

// An answer that the web view hands to a callback on the message thread, for the test thread.
struct EditorUnderTest::Answer
{
    // The answer, once it has come; nothing if none came within 3 s.
    std::optional<juce::var> wait()
    {
        // Polls every 20 ms, 150 times, about 3 s in all. The lock is held only for each check, so
        // the callback can write between polls.
        for (int waited = 0; waited < 3000; waited += 20)
        {
            {
                const std::scoped_lock l (lock);

                if (value.has_value())
                    return value;
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }

        return std::nullopt;
    }

    std::mutex lock;
    std::optional<juce::var> value;
};

// The callback captures `answer` by shared pointer, so an answer that arrives after `wait` has
// given up still writes into a live object.
std::shared_ptr<EditorUnderTest::Answer> EditorUnderTest::evaluate (const juce::String& script, const juce::String& unansweredBefore)
{
    auto answer = std::make_shared<Answer>();

    const auto sent = e2e::onMessageThread ([&] {
        auto* webView = findWebView();

        if (webView == nullptr)
            return false;

        if (unansweredBefore.isNotEmpty())
            webView->evaluateJavascript (unansweredBefore, nullptr);

        webView->evaluateJavascript (script, [answer] (juce::WebBrowserComponent::EvaluationResult result) {
            const std::scoped_lock l (answer->lock);
            // A result with no value is stored as a void var, so a failed script still counts as
            // answered and `wait` returns rather than timing out.
            answer->value = result.getResult() != nullptr ? *result.getResult() : juce::var();
        });
        return true;
    });

    return sent ? answer : nullptr;
}

// `nextQuestion` advances on every try, including retries, so no two tries share a number.
std::optional<juce::var> EditorUnderTest::ask (const juce::String& expression, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    auto failedScripts = 0;

    // A script that failed in the page (as one does before the page is up) answers with no
    // value; it is asked again until the page can answer, and the count told once.
    const auto tellFailed = [&] {
        if (failedScripts > 0)
            std::cout << "e2e: the page could not run " << failedScripts << " earlier tries of question "
                      << nextQuestion - 1 << "; asked again" << std::endl;
    };

    while (juce::Time::getMillisecondCounter() < end)
    {
        const auto question = nextQuestion++;
        // The expression is wrapped so the page answers with JSON `{ q, a }`. That lets an answer
        // be checked against the question it belongs to.
        const auto answer = evaluate ("JSON.stringify ({ q: " + juce::String (question) + ", a: (() => (" + expression + ")) () })");

        // No web view means no retry can succeed, so the loop ends at once.
        if (answer == nullptr)
            break;

        if (const auto got = answer->wait())
        {
            const auto parsed = juce::JSON::parse (got->toString());

            // An answer is accepted only if it carries this try's number. If question 6 receives
            // '{"q":5,...}', that is reported and question 7 is asked.
            if (static_cast<int> (parsed["q"]) == question)
            {
                tellFailed();
                return parsed["a"];
            }

            // An answer without `q` came from a script the page could not run; it is only counted
            // and reported once by `tellFailed`.
            if (parsed.hasProperty ("q"))
                std::cout << "e2e: question " << question << " got the answer to question " << parsed["q"].toString()
                          << "; asking again" << std::endl;
            else
                ++failedScripts;
        }
        else
        {
            std::cout << "e2e: no answer to question " << question << " within 3 s; asking again" << std::endl;
        }
    }

    tellFailed();
    return std::nullopt;
}

// The selector goes in as a JSON string literal, so quotes in it stay inside the string. With no
// match, `?.` yields undefined, and the result is empty.
std::optional<juce::Rectangle<float>> EditorUnderTest::boxOf (const juce::String& selector)
{
    const auto box = ask ("(r => r && [r.left, r.top, r.width, r.height]) (document.querySelector ("
                          + juce::JSON::toString (selector) + ")?.getBoundingClientRect())");

    if (! box.has_value() || ! box->isArray() || box->size() != 4)
        return std::nullopt;

    return juce::Rectangle<float> (static_cast<float> ((*box)[0]), static_cast<float> ((*box)[1]),
                                   static_cast<float> ((*box)[2]), static_cast<float> ((*box)[3]));
}

// Waits once, with no question number and no retry, so whatever reaches this callback is returned.
std::optional<juce::var> EditorUnderTest::answerAfterUnanswered (const juce::String& unanswered, const juce::String& expression)
{
    const auto answer = evaluate (expression, unanswered);
    return answer != nullptr ? answer->wait() : std::nullopt;
}

juce::String EditorUnderTest::askText (const juce::String& expression)
{
    return ask (expression).value_or (juce::var()).toString();
}

// `last` keeps the final answer so that a failure can show what the page said instead.
testing::AssertionResult EditorUnderTest::waitForAnswer (const juce::String& expression, const juce::String& expected, int timeoutMs)
{
    juce::String last;
    auto result = e2e::waitFor (
        "the page to answer \"" + expected + "\" to " + expression,
        [&] { return (last = askText (expression)) == expected; }, timeoutMs);

    if (! result)
        result << " (its last answer: \"" << last << "\")";

    return result;
}

// The step's report asks the page, at report time, what input it saw.
e2e::Step EditorUnderTest::inputStep (const juce::String& input, std::function<void()> act)
{
    return e2e::Step (input, std::move (act)).reportingWhatWasSeen ([this] { return inputSeenByThePage(); });
}

juce::String EditorUnderTest::inputSeenByThePage()
{
    // Takes the last 8 input entries; an empty log joins to '', which is falsy, so the page
    // answers 'nothing'.
    const auto seen = ask ("window.e2eInput.slice (-8).join ('; ') || 'nothing'");
    return seen.has_value() ? seen->toString() : juce::String ("(the page gave no answer)");
}

// A missing element records a non-fatal failure and gives (0, 0), so the test goes on and the
// failure names the selector.
juce::Point<int> EditorUnderTest::centreOnScreen (const juce::String& selector)
{
    const auto box = boxOf (selector);
    EXPECT_TRUE (box.has_value()) << "the page has no " << selector;
    return box.has_value() ? onScreen (box->getCentre()) : juce::Point<int>();
}

// Any answer that is not an array, including no answer, gives an empty list.
juce::Array<juce::var> EditorUnderTest::recordedEvents()
{
    if (const auto log = ask ("window.e2eLog"); log.has_value() && log->isArray())
        return *log->getArray();

    return {};
}

juce::StringArray EditorUnderTest::recordedNames (const juce::String& direction, int from)
{
    auto events = recordedEvents();
    // Drops the first `from` events, so a test can note the count earlier and read only what came
    // after.
    events.removeRange (0, from);
    juce::StringArray names;

    // `direction` is matched against `d`, which the recorder sets to 'in' or 'out'.
    for (const auto& e : events)
        if (e["d"] == direction)
            names.add (e["n"].toString());

    return names;
}

juce::StringArray EditorUnderTest::getRequests()
{
    const std::scoped_lock l (requestsLock);
    // Returns a copy made under the lock, so the caller's list does not change as the web view
    // requests more.
    return requests;
}

void EditorUnderTest::HostLog::add (const juce::String& what, int index)
{
    // Only parameters that are `HostedAudioProcessorParameter` have an ID to record; calls for
    // others are dropped. A gesture on "fb" gives "begin fb".
    if (auto* parameter = dynamic_cast<juce::HostedAudioProcessorParameter*> (processor->getParameters()[index]))
    {
        const std::scoped_lock l (lock);
        calls.add (what + " " + parameter->getParameterID());
    }
}

void EditorUnderTest::HostLog::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float)
{
    add ("set", index);
}

void EditorUnderTest::HostLog::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    add ("begin", index);
}

void EditorUnderTest::HostLog::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    add ("end", index);
}

juce::StringArray EditorUnderTest::getHostCalls()
{
    const std::scoped_lock l (hostLog.lock);
    return hostLog.calls;
}

// Lets a test record host calls only from a chosen moment on.
void EditorUnderTest::clearHostCalls()
{
    const std::scoped_lock l (hostLog.lock);
    hostLog.calls.clear();
}
