// Opens the plug-in's editor with its real web view in a window on the X display, waits for
// the page, checks what the web view asked for, plays the page's part in a short exchange
// ("ready", "fit", "touch", "unfocus", "resize") through the real bridge, then closes
// everything and checks that nothing calls back into the dead editor.
//
// The program is a JUCE application of its own: on Linux the web view runs in a helper
// process that is this program started again with a flag that JUCE's main recognises.

#include "PageResource.h"
#include "TolvaneAudioProcessor.h"
#include "TolvaneAudioProcessorEditor.h"
#include "support/WebViewOf.h"

#include <sys/stat.h>

#include <cstdlib>
#include <iostream>
#include <optional>

namespace
{
const juce::StringArray pageEvents { "ready", "presetSave", "presetLoad", "presetDelete", "params", "panic",
                                     "unfocus", "touch", "ui", "fit", "resize" };

const juce::StringArray stateMembers { "time", "fb", "hp", "lp", "res", "drive", "wob", "mix", "width", "pan", "duck", "crazy",
                                       "mode", "sat", "satType", "agc", "dryKill", "bypass", "sync", "div", "bpm", "tint", "neg" };

// Records what the editor sends, then says "ready" once more (as a reloaded page would),
// reports a content height of 878 and holds the Feedback knob.
const char* const playThePage = R"js(
    window.smokeTest = [];
    for (const name of ['presetList', 'presetLoaded', 'meters', 'state'])
        window.__JUCE__.backend.addEventListener (name, payload => window.smokeTest.push ({ name, keys: Object.keys (payload) }));
    window.__JUCE__.backend.emitEvent ('ready', {});
    window.__JUCE__.backend.emitEvent ('fit', { h: 878 });
    window.__JUCE__.backend.emitEvent ('touch', { key: 'fb', on: true });
)js";

const char* const askForScale1point2 = "window.__JUCE__.backend.emitEvent ('resize', { s: 1.2 });";

// Sent on its own: a window resize arriving just after it can move the focus on X.
const char* const handBackTheKeyboard = "window.__JUCE__.backend.emitEvent ('unfocus', {});";

const char* const askWhereThePageIs = "JSON.stringify ({ href: location.href, readyState: document.readyState })";

const char* const askThePage = R"js(
    JSON.stringify ({ events: window.__JUCE__.initialisationData.__juce__registeredGlobalEventIds,
                      bridge: typeof window.__JUCE__.backend.emitEvent,
                      loaded: document.readyState,
                      received: window.smokeTest })
)js";

class EditorSmokeTest : public juce::JUCEApplication,
                        private juce::Timer
{
public:
    const juce::String getApplicationName() override { return "Tolvane Delay editor smoke test"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        processor = std::make_unique<TolvaneAudioProcessor>();
        processor->addListener (&host);

        auto editor = std::make_unique<TolvaneAudioProcessorEditor> (*processor, [this] (const juce::String& path) {
            requests.add (path);
            return provideResource (path);
        });

        check (editor->getWidth() == 728 && editor->getHeight() == 787,
               "a fresh editor opens at 728 x 787; it is " + juce::String (editor->getWidth()) + " x " + juce::String (editor->getHeight()));
        check (requests.isEmpty(), "nothing is asked for before the message loop runs");
        check (! editor->keyPressed (juce::KeyPress ('a')) && ! editor->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)),
               "the editor consumes no key");

        window = std::make_unique<juce::DocumentWindow> ("Tolvane Delay", juce::Colours::black, juce::DocumentWindow::closeButton);
        window->setContentOwned (editor.release(), true);
        window->setVisible (true);

        startTimer (100);
    }

    void shutdown() override
    {
        secondEditor = nullptr;
        window = nullptr;
        processor = nullptr;
    }

private:
    void check (bool ok, const juce::String& what)
    {
        std::cout << (ok ? "ok:   " : "FAIL: ") << what << std::endl;
        ++(ok ? passed : failed);
    }

    juce::WebBrowserComponent* findWebView() const { return e2e::webViewOf (window.get()); }

    void timerCallback() override
    {
        const auto elapsed = juce::Time::getMillisecondCounter() - phaseStart;

        // The X server reports the focus change a little later, so it is watched for.
        if (phase == Phase::unfocusing || phase == Phase::askingThePage)
            editorTookFocus = editorTookFocus || window->getContentComponent()->hasKeyboardFocus (false);

        switch (phase)
        {
            case Phase::starting:
                if (requests.isEmpty() && elapsed < 30000)
                    return;

                next (Phase::loading);
                return;

            case Phase::loading:
                // However slowly the web view starts, the exchange begins on the loaded page.
                if (pageLoaded)
                {
                    run (playThePage);
                    next (Phase::exchanging);
                }
                else if (elapsed > 30000)
                {
                    check (false, "the page finished loading within 30 s");
                    next (Phase::askingThePage);
                }
                else if (! waitingForAnswer)
                {
                    // The web view's first document is a blank one that is complete at once.
                    evaluate (askWhereThePageIs, [this] (const juce::var& answer) {
                        const auto where = juce::JSON::parse (answer.toString());
                        pageLoaded = where["href"].toString().startsWith (juce::WebBrowserComponent::getResourceProviderRoot())
                                     && where["readyState"] == "complete";
                    });
                }

                return;

            case Phase::exchanging:
                // The editor has taken the page's "fit" and "touch" (or time is up, and the
                // checks say what is missing).
                if (! (host.calls.contains ("begin fb") && window->getContentComponent()->getHeight() == 852) && elapsed < 10000)
                    return;

                check (! window->getContentComponent()->hasKeyboardFocus (false), "the editor starts without the keyboard focus");
                run (handBackTheKeyboard);
                next (Phase::unfocusing);
                return;

            case Phase::unfocusing:
                if (! editorTookFocus && elapsed < 10000)
                    return;

                checkFit();
                next (Phase::askingThePage);
                return;

            case Phase::askingThePage:
                if (! pageAnswer.has_value() && elapsed < 10000)
                {
                    if (! waitingForAnswer)
                        evaluate (askThePage, [this] (const juce::var& answer) {
                            // Asked again until the page has seen a few of the editor's ticks
                            // after its answer to "ready".
                            const auto parsed = juce::JSON::parse (answer.toString());
                            const auto* received = parsed["received"].getArray();

                            if (! parsed.hasProperty ("events") || received == nullptr)
                                return;

                            for (int i = 0; i < received->size(); ++i)
                                if ((*received)[i]["name"] == "presetList" && received->size() - i >= 8)
                                    pageAnswer = parsed;
                        });

                    return;
                }

                checkWhatThePageSaw();
                run (askForScale1point2);
                next (Phase::resizing);
                return;

            case Phase::resizing:
                if (window->getContentComponent()->getWidth() != 900 && elapsed < 10000)
                    return;

                next (Phase::closing);
                return;

            case Phase::closing:
                // Closes at once, while the new scale still waits to be written (15 ticks of 33 ms).
                scaleBeforeClosing = settingsFile().loadFileAsString();
                window = nullptr;
                checkClosing();
                next (Phase::closed);
                return;

            case Phase::closed:
                // Anything still on its way to the deleted editor would arrive now.
                if (elapsed < 1500)
                    return;

                secondEditor.reset (processor->createEditor());
                check (dynamic_cast<TolvaneAudioProcessorEditor*> (secondEditor.get()) != nullptr,
                       "createEditor makes the web view editor");
                next (Phase::secondEditorOpen);
                return;

            case Phase::secondEditorOpen:
                // Deleted before its helper process has started its loop.
                secondEditor = nullptr;
                next (Phase::done);
                return;

            case Phase::done:
                if (elapsed < 500)
                    return;

                stopTimer();
                processor = nullptr;
                std::cout << "editor smoke test: " << passed << " passed, " << failed << " failed" << std::endl;
                setApplicationReturnValue (failed == 0 ? 0 : 1);
                quit();
                return;
        }
    }

    // On Linux each evaluation's result, the editor's own event emissions included, goes to the
    // oldest callback still waiting, so an answer may belong to another script: callers check
    // what they get and ask again. Every script here has a callback, so none is left over.
    void evaluate (const char* script, std::function<void (const juce::var&)> onAnswer)
    {
        auto* webView = findWebView();

        if (webView == nullptr)
            return;

        waitingForAnswer = true;
        webView->evaluateJavascript (script, [this, onAnswer] (juce::WebBrowserComponent::EvaluationResult result) {
            waitingForAnswer = false;

            if (const auto* value = result.getResult())
                onAnswer (*value);
        });
    }

    void run (const char* script)
    {
        evaluate (script, [] (const juce::var&) {});
    }

    void checkWhatThePageSaw()
    {
        check (findWebView() != nullptr, "the editor's child is a web view");
        check (requests.size() > 0 && requests.indexOf ("/") >= 0, "the web view asked for the page");
        check (requests.size() == 1 && requests[0] == "/",
               "the web view asked for \"/\" exactly once; it asked for: " + requests.joinIntoString (", "));

        if (! pageAnswer.has_value())
        {
            check (false, "the page answered a script, with the editor's ticks after \"ready\" in its record, within 10 s");
            return;
        }

        juce::StringArray events;

        if (auto* list = (*pageAnswer)["events"].getArray())
            for (const auto& e : *list)
                events.add (e.toString());

        check (events == pageEvents, "the page can send the eleven events, in order: " + events.joinIntoString (", "));
        check ((*pageAnswer)["bridge"].toString() == "function", "the page has the native bridge");
        check ((*pageAnswer)["loaded"].toString() == "complete", "the page finished loading");

        juce::StringArray received;
        juce::var state;

        if (auto* list = (*pageAnswer)["received"].getArray())
        {
            for (const auto& e : *list)
            {
                received.add (e["name"].toString());

                if (e["name"] == "state" && state.isVoid())
                    state = e["keys"];
            }
        }

        // The page has said "ready" on its own before the recorder was in place, so ticks may
        // already be on their way; what counts is what follows the answer to this "ready".
        const auto answer = received.indexOf ("presetList");
        received.removeRange (0, juce::jmax (0, answer));
        const auto firstMeters = received.indexOf ("meters");
        const auto firstState = received.indexOf ("state");
        check (answer >= 0 && received[0] == "presetList", "\"ready\" is answered with \"presetList\"");
        check (firstMeters > 0 && firstState == firstMeters + 1, "the next tick sends \"meters\", then \"state\"");
        check (received.size() > firstState + 3 && received.indexOf ("state", false, firstState + 1) < 0,
               "later ticks send \"meters\" alone: " + juce::String (received.size()) + " events");

        juce::StringArray stateKeys;

        if (auto* keys = state.getArray())
            for (const auto& k : *keys)
                stateKeys.add (k.toString());

        check (stateKeys == stateMembers, "\"state\" carries its 23 members in order: " + stateKeys.joinIntoString (", "));

        check (editorTookFocus, "\"unfocus\" gives the keyboard focus to the editor");
    }

    static juce::File settingsFile()
    {
        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Tolvane Delay/settings.xml");
    }

    void checkFit()
    {
        auto* editor = window->getContentComponent();
        check (editor->getWidth() == 728 && editor->getHeight() == 852,
               "\"fit\" with 878 makes the window 728 x 852; it is " + juce::String (editor->getWidth()) + " x " + juce::String (editor->getHeight()));
    }

    void checkClosing()
    {
        check (host.calls == juce::StringArray ("begin fb", "end fb"),
               "closing ends the gesture the page held, once: " + host.calls.joinIntoString (", "));

        const auto scale1point2 = "windowScale2=\"1.200000047683716\"";
        check (window == nullptr && ! scaleBeforeClosing.contains (scale1point2), "the window closed while scale 1.2 waited to be written");
        check (settingsFile().loadFileAsString().contains (scale1point2),
               "closing writes the scale that was still waiting: " + settingsFile().loadFileAsString().fromLastOccurrenceOf ("<", true, false).trim());
    }

    enum class Phase
    {
        starting,
        loading,
        exchanging,
        unfocusing,
        askingThePage,
        resizing,
        closing,
        closed,
        secondEditorOpen,
        done
    };

    void next (Phase p)
    {
        phase = p;
        phaseStart = juce::Time::getMillisecondCounter();
    }

    // Keeps the change gestures that reach the host.
    struct GestureLog : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor* p, int index) override { add ("begin", p, index); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor* p, int index) override { add ("end", p, index); }

        void add (const juce::String& what, juce::AudioProcessor* p, int index)
        {
            if (auto* parameter = dynamic_cast<juce::HostedAudioProcessorParameter*> (p->getParameters()[index]))
                calls.add (what + " " + parameter->getParameterID());
        }

        juce::StringArray calls;
    };

    GestureLog host;
    std::unique_ptr<TolvaneAudioProcessor> processor;
    std::unique_ptr<juce::DocumentWindow> window;
    std::unique_ptr<juce::AudioProcessorEditor> secondEditor;
    juce::StringArray requests;
    std::optional<juce::var> pageAnswer;
    Phase phase = Phase::starting;
    juce::uint32 phaseStart = juce::Time::getMillisecondCounter();
    bool pageLoaded = false, waitingForAnswer = false, editorTookFocus = false;
    juce::String scaleBeforeClosing;
    int passed = 0, failed = 0;
};

juce::JUCEApplicationBase* createSmokeTest() { return new EditorSmokeTest(); }

// A home of its own, so the web view's caches and the settings file stay out of the user's.
juce::File makeTemporaryHome()
{
    char pattern[] = "/tmp/tolvane-editor-smoke-XXXXXX";
    const juce::File home (mkdtemp (pattern));
    const auto runtime = home.getChildFile ("runtime");
    runtime.createDirectory();
    chmod (runtime.getFullPathName().toRawUTF8(), 0700);

    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_DATA_HOME", home.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CACHE_HOME", home.getChildFile (".cache").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_RUNTIME_DIR", runtime.getFullPathName().toRawUTF8(), 1);
    return home;
}
} // namespace

int main (int argc, char* argv[])
{
    const auto isWebViewHelper = argc >= 2 && juce::String (argv[1]) == "--juce-gtkwebkitfork-child";

    if (! isWebViewHelper && std::getenv ("DISPLAY") == nullptr)
    {
        std::cout << "FAIL: no X display; run under xvfb-run" << std::endl;
        return 1;
    }

    const auto home = isWebViewHelper ? juce::File() : makeTemporaryHome();

    juce::JUCEApplicationBase::createInstance = &createSmokeTest;
    const auto result = juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));

    if (home != juce::File())
        home.deleteRecursively();

    return result;
}
