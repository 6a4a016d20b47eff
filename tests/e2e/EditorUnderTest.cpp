#include "EditorUnderTest.h"

#include "PageResource.h"
#include "support/WebViewOf.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
// Goes in just before the page's own script, so it sees the page's very first event ("ready") and
// everything the editor answers.
const char* const recorder = R"js(<script>
(() => {
  const bridge = window.__JUCE__.backend;
  const log = window.e2eLog = [];
  for (const n of ['presetList', 'presetLoaded', 'meters', 'state'])
    bridge.addEventListener(n, p => log.push({ d: 'in', n, p: n === 'meters' ? null : p }));
  const emit = bridge.emitEvent.bind(bridge);
  bridge.emitEvent = (n, p) => { log.push({ d: 'out', n, p }); emit(n, p); };
})();
</script>)js";
} // namespace

EditorUnderTest::EditorUnderTest()
{
    e2e::onMessageThread ([this]
    {
        processor = std::make_unique<TolvaneAudioProcessor>();
        hostLog.processor = processor.get();
        processor->addListener (&hostLog);

        auto editor = std::make_unique<TolvaneAudioProcessorEditor> (*processor, [this] (const juce::String& path)
                                                                     {
                                                                         return serve (path);
                                                                     });

        window = std::make_unique<juce::DocumentWindow> ("Tolvane Delay", juce::Colours::black, juce::DocumentWindow::closeButton);
        window->setContentOwned (editor.release(), true);
        window->setTopLeftPosition (20, 20);
        window->setVisible (true);
        window->toFront (true);
    }, "opening the editor");
}

EditorUnderTest::~EditorUnderTest()
{
    if (isOpen())
        close();

    e2e::onMessageThread ([this]
    {
        processor->removeListener (&hostLog);
        processor = nullptr;
    }, "deleting the processor");
}

std::optional<juce::WebBrowserComponent::Resource> EditorUnderTest::serve (const juce::String& path)
{
    {
        const std::scoped_lock l (requestsLock);
        requests.add (path);
    }

    auto resource = provideResource (path);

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

bool EditorUnderTest::waitForPage (int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);

    while (juce::Time::getMillisecondCounter() < end && ! recordedNames ("in").contains ("state"))
        e2e::pause (100);

    // The page reports its height when its fonts are ready and again 300 ms after "ready"; the
    // window takes that shape and the page scales itself to it. Controls hold still after that.
    for (auto lastHeight = -1; juce::Time::getMillisecondCounter() < end;)
    {
        e2e::pause (500);
        const auto height = getEditorHeight();

        if (height == lastHeight)
            return recordedNames ("in").contains ("state");

        lastHeight = height;
    }

    return false;
}

bool EditorUnderTest::isOpen()
{
    return e2e::onMessageThread ([this] { return window != nullptr; });
}

void EditorUnderTest::close()
{
    e2e::onMessageThread ([this] { window = nullptr; }, "closing the editor");
}

void EditorUnderTest::closeRightAfter (std::function<void (juce::AudioProcessorEditor&)> lastAct)
{
    e2e::onMessageThread ([&]
    {
        if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (window->getContentComponent()))
            lastAct (*editor);

        window = nullptr;
    }, "closing the editor");
}

bool EditorUnderTest::editorHasKeyboardFocus()
{
    return e2e::onMessageThread ([this] { return window->getContentComponent()->hasKeyboardFocus (false); });
}

void EditorUnderTest::editorGrabsKeyboardFocus()
{
    e2e::onMessageThread ([this] { window->getContentComponent()->grabKeyboardFocus(); });
}

int EditorUnderTest::getEditorWidth()
{
    return e2e::onMessageThread ([this] { return window->getContentComponent()->getWidth(); });
}

int EditorUnderTest::getEditorHeight()
{
    return e2e::onMessageThread ([this] { return window->getContentComponent()->getHeight(); });
}

juce::WebBrowserComponent* EditorUnderTest::findWebView() const
{
    return e2e::webViewOf (window.get());
}

juce::Rectangle<int> EditorUnderTest::getWebViewOnScreen()
{
    return e2e::onMessageThread ([this]
    {
        auto* webView = findWebView();
        return webView != nullptr ? webView->getScreenBounds() : juce::Rectangle<int>();
    });
}

juce::Point<int> EditorUnderTest::onScreen (juce::Point<float> pagePoint)
{
    return getWebViewOnScreen().getPosition() + pagePoint.roundToInt();
}

std::optional<juce::var> EditorUnderTest::ask (const juce::String& expression, int timeoutMs)
{
    struct Answer
    {
        std::mutex lock;
        std::optional<juce::var> value;
    };

    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);

    while (juce::Time::getMillisecondCounter() < end)
    {
        const auto question = nextQuestion++;
        auto answer = std::make_shared<Answer>();
        const auto script = "JSON.stringify ({ q: " + juce::String (question) + ", a: (() => (" + expression + ")) () })";

        const auto sent = e2e::onMessageThread ([&]
        {
            auto* webView = findWebView();

            if (webView == nullptr)
                return false;

            webView->evaluateJavascript (script, [answer] (juce::WebBrowserComponent::EvaluationResult result)
            {
                const std::scoped_lock l (answer->lock);
                answer->value = result.getResult() != nullptr ? *result.getResult() : juce::var();
            });
            return true;
        });

        if (! sent)
            return std::nullopt;

        for (int waited = 0; waited < 3000; waited += 20)
        {
            std::optional<juce::var> got;

            {
                const std::scoped_lock l (answer->lock);
                got = answer->value;
            }

            if (got.has_value())
            {
                const auto parsed = juce::JSON::parse (got->toString());

                if (static_cast<int> (parsed["q"]) == question)
                    return parsed["a"];

                break;   // someone else's answer: ask again
            }

            e2e::pause (20);
        }
    }

    return std::nullopt;
}

std::optional<juce::Rectangle<float>> EditorUnderTest::boxOf (const juce::String& selector)
{
    const auto box = ask ("(r => r && [r.left, r.top, r.width, r.height]) (document.querySelector ("
                          + juce::JSON::toString (selector) + ")?.getBoundingClientRect())");

    if (! box.has_value() || ! box->isArray() || box->size() != 4)
        return std::nullopt;

    return juce::Rectangle<float> (static_cast<float> ((*box)[0]), static_cast<float> ((*box)[1]),
                                   static_cast<float> ((*box)[2]), static_cast<float> ((*box)[3]));
}

juce::String EditorUnderTest::askText (const juce::String& expression)
{
    return ask (expression).value_or (juce::var()).toString();
}

bool EditorUnderTest::waitForAnswer (const juce::String& expression, const juce::String& expected, int timeoutMs)
{
    return e2e::waitFromTestThread ([&] { return askText (expression) == expected; }, timeoutMs);
}

juce::Point<int> EditorUnderTest::centreOnScreen (const juce::String& selector)
{
    const auto box = boxOf (selector);
    EXPECT_TRUE (box.has_value()) << "the page has no " << selector;
    return box.has_value() ? onScreen (box->getCentre()) : juce::Point<int>();
}

juce::Array<juce::var> EditorUnderTest::recordedEvents()
{
    if (const auto log = ask ("window.e2eLog"); log.has_value() && log->isArray())
        return *log->getArray();

    return {};
}

juce::StringArray EditorUnderTest::recordedNames (const juce::String& direction, int from)
{
    auto events = recordedEvents();
    events.removeRange (0, from);
    juce::StringArray names;

    for (const auto& e : events)
        if (e["d"] == direction)
            names.add (e["n"].toString());

    return names;
}

juce::StringArray EditorUnderTest::getRequests()
{
    const std::scoped_lock l (requestsLock);
    return requests;
}

void EditorUnderTest::HostLog::add (const juce::String& what, int index)
{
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

void EditorUnderTest::clearHostCalls()
{
    const std::scoped_lock l (hostLog.lock);
    hostLog.calls.clear();
}

std::vector<e2e::proc::Process> EditorUnderTest::webViewProcesses()
{
    std::vector<e2e::proc::Process> result;

    for (const auto& helper : e2e::proc::webViewHelpersOf (getpid()))
        for (const auto& p : e2e::proc::helperTree (helper))
            result.push_back (p);

    return result;
}
