/*
 * Turns the test program into a JUCE application whose main thread runs the message loop while the
 * test body runs on a second thread. When the body returns, its result becomes the program's exit
 * code through a quit posted to the message thread. Before that, a fresh folder under /tmp becomes
 * HOME, the XDG folders and TMPDIR, and this folder is deleted once the loop has ended. A process
 * started as the web view's helper skips all of this.
 */
#include "GuiTestProgram.h"

#include "MessageThread.h"
#include "Steps.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <sys/stat.h>

#include <cstdlib>
#include <iostream>
#include <thread>

namespace e2e
{
namespace
{
juce::File home;

class TestThreadApplication : public juce::JUCEApplication
{
public:
    // Set before JUCE's main runs, because initialise reads it when the application starts.
    static inline std::function<int()> body;

    const juce::String getApplicationName() override { return "Tolvane Delay end-to-end tests"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        testThread = std::thread ([this] {
            const auto result = body();
            std::cerr << "e2e: input retried " << retriesReported() << " times in this run" << std::endl;
            // The return value is set and the quit requested on the message thread; shutdown then
            // joins the test thread, which has nothing left to do but end.
            juce::MessageManager::callAsync ([this, result] {
                setApplicationReturnValue (result);
                quit();
            });
        });
    }

    void shutdown() override
    {
        testThread.join();
    }

    // Ctrl-C: the test thread may be waiting for the message loop, so a normal quit could
    // wait for it forever.
    void systemRequestedQuit() override { std::_Exit (130); }

private:
    std::thread testThread;
};

juce::JUCEApplicationBase* createApplication() { return new TestThreadApplication(); }

void makeTemporaryHome()
{
    char pattern[] = "/tmp/tolvane-e2e-XXXXXX";
    home = juce::File (mkdtemp (pattern));

    const auto runtime = home.getChildFile ("runtime");
    runtime.createDirectory();
    // Under the XDG base directory rules, the runtime folder must be private to its owner, which
    // is mode 0700.
    chmod (runtime.getFullPathName().toRawUTF8(), 0700);

    const auto set = [] (const char* name, const juce::File& f) {
        setenv (name, f.getFullPathName().toRawUTF8(), 1);
    };

    set ("HOME", home);
    set ("XDG_CONFIG_HOME", home.getChildFile (".config"));
    set ("XDG_DATA_HOME", home.getChildFile (".local/share"));
    set ("XDG_CACHE_HOME", home.getChildFile (".cache"));
    set ("XDG_RUNTIME_DIR", runtime);
    set ("TMPDIR", home.getChildFile ("tmp"));
    home.getChildFile ("tmp").createDirectory();

    // WebKitGTK answers the page's reduced-motion query from this setting.
    const auto gtkSettings = home.getChildFile (".config/gtk-3.0/settings.ini");
    gtkSettings.getParentDirectory().createDirectory();
    gtkSettings.replaceWithText ("[Settings]\ngtk-enable-animations=0\n");
}
} // namespace

[[noreturn]] void messageThreadHung (const char* what)
{
    std::cout << "FAIL: the message thread did not answer within " << messageThreadTimeoutMs / 1000
              << " s (" << what << "): the program hangs" << std::endl;
    std::_Exit (2);
}

int runOnTestThread (int argc, char** argv, std::function<int()> body)
{
    juce::JUCEApplicationBase::createInstance = &createApplication;

    // Checked before the display and the temporary home: the helper inherits the environment of
    // the program that started it, home included, and must not make a home of its own.
    const auto isWebViewHelper = argc >= 2 && juce::String (argv[1]) == "--juce-gtkwebkitfork-child";

    if (isWebViewHelper)
        return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));

    if (std::getenv ("DISPLAY") == nullptr)
    {
        std::cout << "FAIL: no X display; run under tests/e2e/with-display.sh or xvfb-run" << std::endl;
        return 1;
    }

    makeTemporaryHome();
    TestThreadApplication::body = std::move (body);
    const auto result = juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
    // Deleted only after the application has shut down and joined the test thread.
    home.deleteRecursively();
    return result;
}

juce::File temporaryHome()
{
    return home;
}

juce::File artifactsFolder()
{
    const juce::File folder (TOLVANE_ARTIFACTS_DIR);
    folder.createDirectory();
    return folder;
}
} // namespace e2e
