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
        e2e::pause (500);   // the start-up's own hand-backs are over
    }

    juce::String ask (const juce::String& expression) { return editor.askText (expression); }

    bool waitForPage (const juce::String& expression, const juce::String& expected, int timeoutMs = 3000)
    {
        return editor.waitForAnswer (expression, expected, timeoutMs);
    }

    // Double-clicks a knob's value until its field is open with the focus and returns how many
    // events had been recorded before the double-click that opened it, or -1. On a busy machine
    // the two clicks can come too far apart to make a double-click (the page then only sees
    // clicks), as when a user double-clicks too slowly and simply tries again.
    int openValueField (const juce::String& valueSelector)
    {
        for (int attempt = 0; attempt < 4; ++attempt)
        {
            const auto from = editor.recordedEvents().size();
            e2e::x::doubleClick (editor.centreOnScreen (valueSelector));

            if (waitForPage (focusedClass, "kin"))
                return from;

            std::cout << "double-click " << attempt + 1 << " on " << valueSelector << " opened no field" << std::endl;
        }

        return -1;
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
    e2e::pause (500);
    EXPECT_FALSE (sentSince (from).contains ("unfocus")) << sentSince (from).joinIntoString (", ");
    EXPECT_FALSE (editor.editorHasKeyboardFocus());

    e2e::x::type ("75");
    EXPECT_TRUE (waitForPage (openField, "75")) << "typed text goes into the field: " << ask (openField);

    e2e::x::key ("Return");
    EXPECT_TRUE (waitForPage (openField, "closed"));
    EXPECT_TRUE (e2e::waitUntil ([&] { return std::abs (editor.rawValue ("mix") - 0.75f) < 1.0e-4f; }, 3000)) << editor.rawValue ("mix");
    EXPECT_TRUE (sentSince (from).contains ("unfocus")) << "Enter hands the keyboard back";
    EXPECT_TRUE (e2e::waitUntil ([&] { return editor.editorHasKeyboardFocus(); }, 3000)) << "the editor takes the keyboard";

    e2e::x::save (e2e::x::capture (editor.getWebViewOnScreen()), "editor-after-typing-mix");
}

TEST_F (Keyboard, SaveLoadLeavesTheKeyboardInThePresetNameField)
{
    const auto from = editor.recordedEvents().size();
    e2e::x::click (editor.centreOnScreen ("#psOpen"));

    ASSERT_TRUE (waitForPage ("document.activeElement ? document.activeElement.id : ''", "pwName"));
    e2e::pause (500);
    EXPECT_FALSE (sentSince (from).contains ("unfocus")) << sentSince (from).joinIntoString (", ");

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
    EXPECT_TRUE (e2e::waitUntil ([&] { return editor.editorHasKeyboardFocus(); }, 3000));
    e2e::pause (500);
    EXPECT_EQ (ask (openField), "5") << "the field stays open with what was typed";

    // The user comes back to the field and goes on typing. (WebKitGTK selects the field's
    // text when its window gets the keyboard back, so the typing replaces it; Chromium would
    // put the caret where the click was.)
    e2e::x::click (field);
    EXPECT_TRUE (waitForPage (focusedClass, "kin"));
    std::cout << "after the click back: text \"" << ask (openField) << "\", selected "
              << ask ("(f => f ? f.selectionStart + '..' + f.selectionEnd : 'none') (document.querySelector ('.kin'))") << std::endl;
    e2e::x::type ("0");
    e2e::pause (300);
    const auto typed = ask (openField);
    EXPECT_TRUE (typed.endsWith ("0")) << "the keys go into the field: " << typed;

    // Feedback takes "50" as 50 %, "0" as nothing.
    e2e::x::key ("Return");
    const auto typedNumber = typed.getFloatValue();
    const auto expected = typedNumber > 1.1f ? typedNumber / 100.0f : typedNumber;
    EXPECT_TRUE (e2e::waitUntil ([&] { return std::abs (editor.rawValue ("fb") - expected) < 1.0e-4f; }, 3000)) << editor.rawValue ("fb");
}
