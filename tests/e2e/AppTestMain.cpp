#include "EditorUnderTest.h"
#include "support/GuiTestProgram.h"
#include "support/XSession.h"

#include <gtest/gtest.h>

namespace
{
// The elements that tests outside this program (the plug-in in the test host, the standalone
// program) point at, found in the real page at the size a fresh editor opens with.
const char* const layoutElements[] { "#k-fb", "#k-fb ~ .kval", "#k-mix", "#k-mix ~ .kval", "#mNormal", "#mPP", "#bypass", "#psOpen" };

// The same in the preset window, open, with one preset of the user's saved and the list
// scrolled to its end: the user's row is the list's last.
const char* const presetWindowElements[] { "#pwName", "#pwLoad", "#pwList", "#pwList .prow:last-child .pick", "#pwList .del" };

// --layout=<file>: writes where those elements are, in the web view's pixels, as JSON
// { "view": [w, h], "fit": h, "<selector>": [x, y, w, h], ... }, and how the ready page
// looks, as the PNG file of the same name, then ends.
int writePageLayout (const juce::File& file)
{
    EditorUnderTest editor;

    if (! editor.waitForPage())
        return 1;
    juce::DynamicObject::Ptr layout = new juce::DynamicObject();
    const auto view = editor.getWebViewOnScreen();
    // Pictured once the screen has caught up with the page.
    if (! e2e::waitFor ("the ready page to hold still on the screen", e2e::x::holdsStill (view)))
        return 1;

    e2e::x::save (e2e::x::capture (view), file.getFileNameWithoutExtension(), file.getParentDirectory());
    layout->setProperty ("view", juce::Array<juce::var> { view.getWidth(), view.getHeight() });

    const auto measure = [&] (const char* selector) {
        const auto box = editor.boxOf (selector);

        if (box.has_value())
            layout->setProperty (selector, juce::Array<juce::var> { box->getX(), box->getY(), box->getWidth(), box->getHeight() });

        return box.has_value();
    };

    for (const auto* selector : layoutElements)
        if (! measure (selector))
            return 1;

    // Saved in this run's temporary home, as a test saves its own.
    editor.ask (juce::String ("(() => { $_('psOpen').click(); $_('pwName').value = 'Layout'; $_('pwSave').click(); return 1; }) ()")
                    .replace ("$_", "document.getElementById"));

    if (! e2e::waitFor ("the saved preset's row in the list", [&] { return editor.boxOf ("#pwList .del").has_value(); }))
        return 1;

    // Scrolled at once, without smooth scrolling, so the boxes are measured where they stay.
    if (! editor.waitForAnswer ("(l => { l.scrollTo ({ top: l.scrollHeight, behavior: 'instant' }); "
                                "return l.scrollTop + l.clientHeight >= l.scrollHeight - 1 ? 'at its end' : ''; }) (document.getElementById ('pwList'))",
                                "at its end"))
        return 1;

    for (const auto* selector : presetWindowElements)
        if (! measure (selector))
            return 1;

    return file.replaceWithText (juce::JSON::toString (juce::var (layout.get()))) ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::String layoutOption = "--layout=";

    for (int i = 1; i < argc; ++i)
        if (juce::String (argv[i]).startsWith (layoutOption))
        {
            const auto file = juce::File (juce::String (argv[i]).fromFirstOccurrenceOf (layoutOption, false, false));
            return e2e::runOnTestThread (argc, argv, [file] { return writePageLayout (file); });
        }

    ::testing::InitGoogleTest (&argc, argv);
    return e2e::runOnTestThread (argc, argv, [] { return RUN_ALL_TESTS(); });
}
