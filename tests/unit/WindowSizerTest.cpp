/*
 * Exercises WindowSizer through an editor that holds nothing else. It covers the opening size, the
 * size limits and fixed aspect ratio taken from the page height, and the scale recorded on each
 * resize. Two tick-driven countdowns are tested: one re-fits the height to the aspect and the
 * other saves the scale to the settings file. Other tests cover how page messages for height and
 * scale are clamped, how the processor's uiScale and the settings file decide the opening size,
 * and the exact bytes of the settings file. Each test runs in its own TempHome, so the settings
 * file starts absent.
 */
#include <gtest/gtest.h>

#include "EditorSettingsFile.h"
#include "EditorTestSupport.h"
#include "TempHome.h"
#include "WindowSizer.h"

#include <cmath>
#include <limits>

namespace
{
// An editor with nothing in it but the window-size logic, sized as the plug-in's editor is.
struct SizedEditor : juce::AudioProcessorEditor
{
    // The sizer is bound to the processor's uiScale, which it reads when opening and writes on
    // each resize.
    explicit SizedEditor (TolvaneAudioProcessor& p) : juce::AudioProcessorEditor (p), sizer (*this, p.uiScale)
    {
        setResizable (true, true);
        sizer.applySizeLimits();
        sizer.setInitialSize();
    }

    // Every size change reaches the sizer, which records the scale and arms both countdowns.
    void resized() override { sizer.windowResized(); }

    void ticks (int count)
    {
        // Each tick is one advanceCountdowns call, taking the place of a timer callback.
        while (--count >= 0)
            sizer.advanceCountdowns();
    }

    WindowSizer sizer;
};

constexpr auto notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr auto infinity = std::numeric_limits<double>::infinity();

class WindowSize : public ::testing::Test
{
protected:
    // Declared before processor, so the temporary home and working directory exist for the
    // processor's whole life and are removed only after it is destroyed.
    TempHome home;
    TolvaneAudioProcessor processor;

    juce::File settingsFile() const { return home.root.getChildFile (".config/Tolvane Delay/settings.xml"); }

    void writeSettings (const juce::String& text) const
    {
        settingsFile().getParentDirectory().createDirectory();
        ASSERT_TRUE (settingsFile().replaceWithText (text));
    }

    std::string settingsBytes() const { return bytesOf (settingsFile()); }

    static std::string settingsText (const std::string& scale)
    {
        // The exact bytes expected: the XML declaration, a CRLF and a blank line, one element,
        // then a final CRLF.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<TolvaneDelaySettings windowScale2=\"" + scale + "\"/>\r\n";
    }
};

juce::Point<int> sizeOf (const juce::Component& c) { return { c.getWidth(), c.getHeight() }; }
} // namespace

TEST_F (WindowSize, aFreshInstanceOpensAtTheDefaultScaleAndWritesNothing)
{
    SizedEditor editor (processor);

    // 0.97 × 750 = 727.5, which rounds to 728, and 728 × 811 / 750 = 787.2, which rounds to 787.
    EXPECT_EQ (sizeOf (editor), juce::Point (728, 787));
    EXPECT_EQ (processor.uiScale.load(), 0.97f);
    EXPECT_TRUE (editor.sizer.isInitialised());
    EXPECT_EQ (editor.sizer.getSaveCountdown(), 0);
    EXPECT_EQ (editor.sizer.getFitCountdown(), 0);
    EXPECT_EQ (editor.sizer.getFitAttempts(), 0);
    EXPECT_EQ (editor.sizer.getBaseHeight(), 811);

    editor.ticks (40);
    // Reading the settings creates their folder, but with no resize nothing is written.
    EXPECT_TRUE (settingsFile().getParentDirectory().isDirectory()) << "reading creates the folder";
    EXPECT_FALSE (settingsFile().exists());
    EXPECT_EQ (sizeOf (editor), juce::Point (728, 787));
}

TEST_F (WindowSize, limitsAndAspectFollowThePageHeight)
{
    SizedEditor editor (processor);
    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);

    // Widths run from 0.6 × 750 to 1.8 × 750. Heights come from 811: 0.6 × 811 = 486.6 rounds to
    // 487, and 1.8 × 811 = 1459.8 rounds to 1460.
    EXPECT_EQ (constrainer->getMinimumWidth(), 450);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1350);
    EXPECT_EQ (constrainer->getMinimumHeight(), 487);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1460);
    EXPECT_EQ (constrainer->getFixedAspectRatio(), 750.0 / 811.0);
    EXPECT_TRUE (editor.isResizable());

    // With a page height of 878: 0.6 × 878 = 526.8 gives 527, 1.8 × 878 = 1580.4 gives 1580, and
    // the height re-fits to 728 × 878 / 750 = 852.3, so 852.
    editor.sizer.fitToPageHeight (juce::JSON::parse (R"({"h": 878})"));
    EXPECT_EQ (constrainer->getMinimumHeight(), 527);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1580);
    EXPECT_EQ (constrainer->getFixedAspectRatio(), 750.0 / 878.0);
    EXPECT_EQ (sizeOf (editor), juce::Point (728, 852));
}

TEST_F (WindowSize, everyResizeRecordsTheScaleOfItsWidthAndArmsBothCountdowns)
{
    struct Case
    {
        int width, height;
        float scale;
    };
    // The scale is the width over 750, held within 0.6..1.8, and the height plays no part. 1000
    // gives 1.3333334 even at a height of 500, while 2000 and 300 are first limited to 1350 and
    // 450.
    const Case cases[] = {
        { 1350, 1460, 1.8f },
        { 450, 487, 0.6f },
        { 1000, 1081, 1.3333334f },
        { 1000, 500, 1.3333334f },
        { 728, 787, 728.0f / 750.0f },
        { 2000, 2100, 1.8f },
        { 300, 320, 0.6f },
    };

    SizedEditor editor (processor);

    for (const auto& c : cases)
    {
        editor.setSize (c.width, c.height);
        EXPECT_EQ (processor.uiScale.load(), c.scale) << c.width << "x" << c.height;
        EXPECT_EQ (editor.sizer.getFitCountdown(), 8);
        EXPECT_EQ (editor.sizer.getSaveCountdown(), 15);
        // Three ticks between cases show that each resize re-arms the countdowns to their full
        // values rather than leaving them running.
        editor.ticks (3);
    }
}

TEST_F (WindowSize, theScaleIsWrittenFifteenTicksAfterTheLastResize)
{
    SizedEditor editor (processor);

    editor.setSize (900, 973); // already the page's shape, so the re-fit changes nothing
    editor.ticks (10);
    editor.setSize (1000, 1081);
    // Fourteen ticks after the last resize is one short of the fifteen needed.
    editor.ticks (14);
    EXPECT_FALSE (settingsFile().exists());

    editor.ticks (1);
    // The scale 1000 / 750 is written as the float's value widened to double.
    EXPECT_EQ (settingsBytes(), settingsText ("1.333333373069763"));
    EXPECT_EQ (editor.sizer.getSaveCountdown(), 0);
}

TEST_F (WindowSize, theHeightIsRefittedEightTicksAfterAResize)
{
    SizedEditor editor (processor);
    editor.setSize (1000, 900);

    editor.ticks (7);
    EXPECT_EQ (editor.getHeight(), 900);

    editor.ticks (1);
    // 1000 × 811 / 750 = 1081.3, which rounds to 1081.
    EXPECT_EQ (sizeOf (editor), juce::Point (1000, 1081));
    EXPECT_EQ (editor.sizer.getFitAttempts(), 1);
    EXPECT_EQ (editor.sizer.getSaveCountdown(), 15) << "the re-fit is a resize of its own";

    editor.ticks (14);
    EXPECT_FALSE (settingsFile().exists()) << "fifteen ticks after the first resize is too early";
    editor.ticks (1);
    EXPECT_TRUE (settingsFile().exists());
}

TEST_F (WindowSize, timerRefitsStopAfterSixButFitStillFits)
{
    SizedEditor editor (processor);

    // Within two pixels of the target: not corrected, but each attempt counts.
    for (int attempt = 1; attempt <= 6; ++attempt)
    {
        // 1079 and 1083 are both within two pixels of 1081. Alternating between them makes every
        // setSize a real change that re-arms the fit.
        editor.setSize (1000, attempt % 2 == 0 ? 1083 : 1079);
        editor.ticks (8);
        EXPECT_EQ (editor.sizer.getFitAttempts(), attempt);
        EXPECT_NE (editor.getHeight(), 1081);
    }

    editor.setSize (1000, 900);
    // After six timer attempts, the timer no longer re-fits even a large error.
    editor.ticks (30);
    EXPECT_EQ (editor.getHeight(), 900);
    EXPECT_EQ (editor.sizer.getFitAttempts(), 6);

    // An explicit fit from the page still corrects the height, and does not count as an attempt.
    editor.sizer.fitToPageHeight (juce::JSON::parse (R"({"h": 811})"));
    EXPECT_EQ (editor.getHeight(), 1081);
    EXPECT_EQ (editor.sizer.getFitAttempts(), 6);
}

TEST_F (WindowSize, fitTakesThePagesHeightWithinItsRange)
{
    struct Case
    {
        juce::var payload;
        int baseHeight;
    };
    // The base height is held within 400..2000, and fractions are dropped, so 811.9 gives 811. A
    // missing, null, boolean or array value, or a payload that is not an object, gives the minimum
    // of 400. "900px" is read up to its digits.
    const Case cases[] = {
        { juce::JSON::parse (R"({"h": 811})"), 811 },
        { juce::JSON::parse (R"({"h": 878})"), 878 },
        { juce::JSON::parse (R"({"h": 5000})"), 2000 },
        { juce::JSON::parse (R"({"h": 811.9})"), 811 },
        { juce::JSON::parse (R"({"h": 399.9})"), 400 },
        { juce::JSON::parse (R"({})"), 400 },
        { juce::JSON::parse (R"({"h": null})"), 400 },
        { juce::JSON::parse (R"({"h": "900px"})"), 900 },
        { juce::JSON::parse (R"({"h": true})"), 400 },
        { juce::JSON::parse (R"([{"h": 900}])"), 400 },
        { juce::var (900), 400 },
        // Beyond the int range a number has no int value; it is clamped like any other.
        { juce::JSON::parse (R"({"h": 1e10})"), 2000 },
        { juce::JSON::parse (R"({"h": -1e10})"), 400 },
        { juce::JSON::parse (R"({"h": 4294967696})"), 2000 },
        { object ({ { "h", infinity } }), 2000 },
        { object ({ { "h", -infinity } }), 400 },
        { object ({ { "h", notANumber } }), 400 },
    };

    for (const auto& c : cases)
    {
        TolvaneAudioProcessor p;
        SizedEditor editor (p);
        editor.setSize (728, 700);

        editor.sizer.fitToPageHeight (c.payload);
        const auto what = juce::JSON::toString (c.payload, true);
        EXPECT_EQ (editor.sizer.getBaseHeight(), c.baseHeight) << what;
        // The height follows the width and the base, for example 728 / 750 × 878 = 852.
        EXPECT_EQ (editor.getHeight(), juce::roundToInt (728.0 / 750.0 * c.baseHeight)) << what;
        EXPECT_EQ (editor.getWidth(), 728) << what;
        EXPECT_EQ (editor.getConstrainer()->getMinimumHeight(), juce::roundToInt (c.baseHeight * 0.6)) << what;
        EXPECT_EQ (editor.sizer.getFitAttempts(), 0) << what;
    }
}

TEST_F (WindowSize, aFitOfTheSameHeightOnlyRefitsTheHeight)
{
    SizedEditor editor (processor);
    // Out-of-range limits serve as markers: if a fit set the limits again, they would change.
    editor.getConstrainer()->setSizeLimits (1, 1, 5000, 5000); // shows whether the limits are set again

    editor.sizer.fitToPageHeight (juce::JSON::parse (R"({"h": 811})"));
    EXPECT_EQ (editor.getConstrainer()->getMinimumHeight(), 1);
    // The size is already right for 811, so nothing changes and nothing is armed.
    EXPECT_EQ (sizeOf (editor), juce::Point (728, 787));
    EXPECT_EQ (editor.sizer.getFitCountdown(), 0) << "no size change, so nothing armed";
}

TEST_F (WindowSize, resizeSetsTheScaleWithinItsRange)
{
    struct Case
    {
        juce::var payload;
        int width, height;
        float scale;
    };
    // The scale is held within 0.6..1.8. Missing, null, non-numeric and non-finite values all give
    // the minimum. 1.25 × 750 = 937.5 gives a width of 938, and the stored scale is 938 / 750,
    // taken from the width rather than the message.
    const Case cases[] = {
        { juce::JSON::parse (R"({"s": 2})"), 1350, 1460, 1.8f },
        { juce::JSON::parse (R"({})"), 450, 487, 0.6f },
        { juce::JSON::parse (R"({"s": null})"), 450, 487, 0.6f },
        { juce::JSON::parse (R"({"s": "big"})"), 450, 487, 0.6f },
        { juce::JSON::parse (R"({"s": 1.25})"), 938, 1014, 938.0f / 750.0f },
        { juce::JSON::parse (R"({"s": "1.2"})"), 900, 973, 1.2f },
        { juce::JSON::parse (R"([1.2])"), 450, 487, 0.6f },
        { object ({ { "s", infinity } }), 1350, 1460, 1.8f },
        { object ({ { "s", -infinity } }), 450, 487, 0.6f },
        { object ({ { "s", notANumber } }), 450, 487, 0.6f },
        { juce::var ("nan"), 450, 487, 0.6f },
        { juce::JSON::parse (R"({"s": "nan"})"), 450, 487, 0.6f },
    };

    for (const auto& c : cases)
    {
        TolvaneAudioProcessor p;
        SizedEditor editor (p);

        editor.sizer.setScaleFromPage (c.payload);
        const auto what = juce::JSON::toString (c.payload, true);
        EXPECT_EQ (sizeOf (editor), juce::Point (c.width, c.height)) << what;
        EXPECT_EQ (p.uiScale.load(), c.scale) << what;
        EXPECT_EQ (editor.sizer.getSaveCountdown(), 15) << what;
    }
}

TEST_F (WindowSize, theProcessorsScaleWinsOverTheSettingsFile)
{
    struct Case
    {
        float stored;
        int width, height;
        float scale;
    };
    // A stored scale is held within 0.6..1.8. Zero, negative and non-finite values count as unset,
    // so the file's 1.2 gives a width of 900 and a height of 900 × 811 / 750 = 973.2, which is
    // 973.
    const Case cases[] = {
        { 1.25f, 938, 1014, 1.25f },
        { 5.0f, 1350, 1460, 1.8f },
        { 0.1f, 450, 487, 0.6f },
        // Unset: the settings file's 1.2.
        { 0.0f, 900, 973, 1.2f },
        { -1.0f, 900, 973, 1.2f },
        // Not a finite number: as good as unset.
        { std::numeric_limits<float>::quiet_NaN(), 900, 973, 1.2f },
        { std::numeric_limits<float>::infinity(), 900, 973, 1.2f },
        { -std::numeric_limits<float>::infinity(), 900, 973, 1.2f },
    };

    writeSettings (settingsText ("1.2"));
    const auto before = settingsBytes();

    for (const auto& c : cases)
    {
        TolvaneAudioProcessor p;
        p.uiScale = c.stored;
        SizedEditor editor (p);

        EXPECT_EQ (sizeOf (editor), juce::Point (c.width, c.height)) << c.stored;
        EXPECT_EQ (p.uiScale.load(), c.scale) << c.stored;
        // Opening the editor is not a resize that saves, so even after ticking the file keeps its
        // bytes.
        editor.ticks (20);
    }

    EXPECT_EQ (settingsBytes(), before);
}

TEST_F (WindowSize, whatTheSettingsFileHoldsDecidesTheScaleOfAFreshInstance)
{
    struct Case
    {
        const char* content;
        float loaded;
        float scale;
    };
    // loadWindowScale returns any finite number unclamped, such as 3 or -2, and the editor then
    // clamps it. Unparseable text reads as 0, which clamps to 0.6. A different root tag is still
    // read. A missing attribute, broken XML, an empty file or a non-finite value gives the default
    // 0.97, and so does 1e300, which is too big for a float.
    const Case cases[] = {
        { R"(<Other windowScale2="1.2"/>)", 1.2f, 1.2f },
        { R"(<TolvaneDelaySettings windowScale2="3"/>)", 3.0f, 1.8f },
        { R"(<TolvaneDelaySettings windowScale2="-2"/>)", -2.0f, 0.6f },
        { R"(<TolvaneDelaySettings windowScale2="abc"/>)", 0.0f, 0.6f },
        { R"(<TolvaneDelaySettings/>)", 0.97f, 0.97f },
        { R"(<TolvaneDelaySettings windowScale2="1.2"><a></b>)", 0.97f, 0.97f },
        { R"(<TolvaneDelaySettings windowScale2="1.2)", 0.97f, 0.97f },
        { "", 0.97f, 0.97f },
        { "\x01\x02 not xml", 0.97f, 0.97f },
        // No finite number: as good as no scale at all.
        { R"(<TolvaneDelaySettings windowScale2="nan"/>)", 0.97f, 0.97f },
        { R"(<TolvaneDelaySettings windowScale2="inf"/>)", 0.97f, 0.97f },
        { R"(<TolvaneDelaySettings windowScale2="-inf"/>)", 0.97f, 0.97f },
        { R"(<TolvaneDelaySettings windowScale2="1e999"/>)", 0.97f, 0.97f },
        { R"(<TolvaneDelaySettings windowScale2="1e300"/>)", 0.97f, 0.97f },
    };

    for (const auto& c : cases)
    {
        writeSettings (c.content);
        EXPECT_EQ (EditorSettingsFile::loadWindowScale(), c.loaded) << c.content;

        TolvaneAudioProcessor p;
        SizedEditor editor (p);
        EXPECT_EQ (p.uiScale.load(), c.scale) << c.content;
        // The width is the clamped scale times 750, rounded.
        EXPECT_EQ (editor.getWidth(), juce::roundToInt (c.scale * 750.0f)) << c.content;
    }

    settingsFile().deleteFile();
    // With no file, the default 0.97 is returned.
    EXPECT_EQ (EditorSettingsFile::loadWindowScale(), 0.97f);
}

TEST_F (WindowSize, theSettingsFileHoldsExactlyTheScale)
{
    EXPECT_EQ (EditorSettingsFile::getSettingsFile(), settingsFile());

    struct Case
    {
        float scale;
        const char* text;
    };
    // Each scale is written as its float value widened to double and printed in full, so 0.6f
    // becomes 0.6000000238418579, while 1.0 prints as "1.0".
    const Case cases[] = {
        { 1.0f, "1.0" },
        { 0.6f, "0.6000000238418579" },
        { 1.8f, "1.799999952316284" },
        { 728.0f / 750.0f, "0.9706666469573975" },
        { 0.97f, "0.9700000286102295" },
    };

    // Whatever was there before is replaced whole.
    writeSettings (juce::String::repeatedString ("<x/>", 1000));

    for (const auto& c : cases)
    {
        EditorSettingsFile::saveWindowScale (c.scale);
        EXPECT_EQ (settingsBytes(), settingsText (c.text));
        EXPECT_EQ (EditorSettingsFile::loadWindowScale(), c.scale);
    }

    // Only settings.xml is left in the folder once the saves are done.
    EXPECT_EQ (settingsFile().getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false).size(), 1)
        << "no temporary file left behind";
}

TEST_F (WindowSize, closingWritesAPendingScaleAndOnlyThen)
{
    {
        SizedEditor editor (processor);
        // Without a resize nothing is pending, so closing writes nothing.
        editor.ticks (20);
        editor.sizer.saveIfPending();
    }
    EXPECT_FALSE (settingsFile().exists());

    {
        SizedEditor editor (processor);
        editor.setSize (1350, 1460);
        // Fourteen ticks leaves the save still pending, so saveIfPending writes it when the editor
        // closes.
        editor.ticks (14);
        EXPECT_FALSE (settingsFile().exists());
        editor.sizer.saveIfPending();
    }
    EXPECT_EQ (settingsBytes(), settingsText ("1.799999952316284"));

    {
        // A second editor takes the processor's scale, not the file's.
        settingsFile().deleteFile();
        SizedEditor editor (processor);
        // The processor still holds 1.8 from the previous editor. Nothing is pending, so the
        // deleted file stays absent.
        EXPECT_EQ (sizeOf (editor), juce::Point (1350, 1460));
        editor.sizer.saveIfPending();
    }
    EXPECT_FALSE (settingsFile().exists());
}
