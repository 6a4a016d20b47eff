// The keyboard between the page and the host in the real web view: a knob's value field and
// the preset name field keep it while the user types; Enter in the value field hands it back
// ("unfocus"), and the editor then holds it; a grab by the editor leaves an open field open.

#include "EditorUnderTest.h"
#include "support/XSession.h"

#include <gtest/gtest.h>

namespace
{
class Keyboard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (editor.waitForPage());
    }

    juce::String ask (const juce::String& expression) { return editor.askText (expression); }

    testing::AssertionResult waitForPage (const juce::String& expression, const juce::String& expected, int timeoutMs = 3000)
    {
        return editor.waitForAnswer (expression, expected, timeoutMs);
    }

    // Double-clicks a knob's value and returns how many events had been recorded before the
    // double-click, or -1 when its field did not open with the focus.
    int openValueField (const juce::String& valueSelector)
    {
        int from = -1;
        const auto opened = e2e::perform (editor.inputStep ("double-click on " + valueSelector, [&] {
                                                    from = editor.recordedEvents().size();
                                                    e2e::x::doubleClick (editor.centreOnScreen (valueSelector));
                                                })
                                              .until (
                                                  "its value field to open with the keyboard focus", [&] { return ask (focusedClass) == "kin"; }, 5000));
        EXPECT_TRUE (opened);
        return opened ? from : -1;
    }

    // Events the page sent from the `from`th recorded event on.
    juce::StringArray sentSince (int from) { return editor.recordedNames ("out", from); }

    const juce::String focusedClass = "document.activeElement ? document.activeElement.className : ''";
    const juce::String openField = "document.querySelector ('.kin') ? document.querySelector ('.kin').value : 'closed'";
    EditorUnderTest editor;
};
} // namespace

TEST_F (Keyboard, DoubleClickOnAValueOpensItsFieldWhichTakesTheTypingAndEnterHandsBack)
{
    const auto from = openValueField ("#k-mix ~ .kval");
    ASSERT_GE (from, 0) << "the value field is open and has the focus";
    ASSERT_TRUE (editor.waitForPageTasks());
    EXPECT_FALSE (sentSince (from).contains ("unfocus")) << sentSince (from).joinIntoString (", ");
    EXPECT_FALSE (editor.editorHasKeyboardFocus());

    e2e::x::type ("75");
    EXPECT_TRUE (waitForPage (openField, "75")) << "typed text goes into the field: " << ask (openField);

    e2e::x::key ("Return");
    EXPECT_TRUE (waitForPage (openField, "closed"));
    EXPECT_TRUE (e2e::waitFor (
        "Mix to be 0.75", [&] { return std::abs (editor.rawValue ("mix") - 0.75f) < 1.0e-4f; }, 3000))
        << editor.rawValue ("mix");
    EXPECT_TRUE (sentSince (from).contains ("unfocus")) << "Enter hands the keyboard back";
    EXPECT_TRUE (e2e::waitFor (
        "the editor to take the keyboard", [&] { return editor.editorHasKeyboardFocus(); }, 3000));

    e2e::x::save (e2e::x::capture (editor.getWebViewOnScreen()), "editor-after-typing-mix");
}

TEST_F (Keyboard, SaveLoadLeavesTheKeyboardInThePresetNameField)
{
    const auto from = editor.recordedEvents().size();
    ASSERT_TRUE (e2e::perform (editor.inputStep ("click on #psOpen", [&] { e2e::x::click (editor.centreOnScreen ("#psOpen")); })
                                   .until ("the preset window to open with its name field focused",
                                           [&] { return ask ("document.activeElement ? document.activeElement.id : ''") == "pwName"; })));
    ASSERT_TRUE (editor.waitForPageTasks());
    EXPECT_FALSE (sentSince (from).contains ("unfocus")) << sentSince (from).joinIntoString (", ");
    // The click asks the editor's window for the keyboard, which comes a moment after the
    // field has the page's focus.
    ASSERT_TRUE (waitForPage ("String (document.hasFocus())", "true")) << "the page's window has the keyboard";

    e2e::x::type ("Dub");
    EXPECT_TRUE (waitForPage ("document.getElementById ('pwName').value", "Dub")) << "typed text goes into the name field";
    e2e::x::save (e2e::x::capture (editor.getWebViewOnScreen()), "editor-preset-window");
}

TEST_F (Keyboard, AGrabByTheEditorLeavesAnOpenValueFieldOpen)
{
    const auto field = editor.centreOnScreen ("#k-fb ~ .kval");
    ASSERT_GE (openValueField ("#k-fb ~ .kval"), 0);
    e2e::x::type ("5");
    ASSERT_TRUE (waitForPage (openField, "5"));

    // As after an "unfocus", or when the host asks for the keyboard.
    editor.editorGrabsKeyboardFocus();
    EXPECT_TRUE (e2e::waitFor (
        "the editor to take the keyboard", [&] { return editor.editorHasKeyboardFocus(); }, 3000));
    EXPECT_TRUE (waitForPage ("String (document.hasFocus())", "false")) << "the page sees its window lose the keyboard";
    ASSERT_TRUE (editor.waitForPageTasks());
    EXPECT_EQ (ask (openField), "5") << "the field stays open with what was typed";

    // The user comes back to the field and goes on typing. (WebKitGTK selects the field's
    // text when its window gets the keyboard back, so the typing replaces it; Chromium would
    // put the caret where the click was.)
    ASSERT_TRUE (e2e::perform (editor.inputStep ("click on the open field", [&] { e2e::x::click (field); })
                                   .until (
                                       "the field to have the keyboard focus", [&] { return ask (focusedClass) == "kin"; }, 5000)));
    std::cout << "after the click back: text \"" << ask (openField) << "\", selected "
              << ask ("(f => f ? f.selectionStart + '..' + f.selectionEnd : 'none') (document.querySelector ('.kin'))") << std::endl;
    e2e::x::type ("0");
    EXPECT_TRUE (e2e::waitFor (
        "the typed 0 to reach the field", [&] { return ask (openField).endsWith ("0"); }, 3000))
        << "the keys go into the field: " << ask (openField);
    const auto typed = ask (openField);

    // Feedback takes "50" as 50 %, "0" as nothing.
    e2e::x::key ("Return");
    const auto typedNumber = typed.getFloatValue();
    const auto expected = typedNumber > 1.1f ? typedNumber / 100.0f : typedNumber;
    EXPECT_TRUE (e2e::waitFor (
        "Feedback to take the typed value", [&] { return std::abs (editor.rawValue ("fb") - expected) < 1.0e-4f; }, 3000))
        << editor.rawValue ("fb");
}
