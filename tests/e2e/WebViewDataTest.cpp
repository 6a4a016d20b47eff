// The web view keeps its data (local storage, caches) in one folder of the product,
// $XDG_DATA_HOME/Tolvane Delay/WebView, in the plug-in and in the standalone program alike.
// Opening and closing the window leaves nothing else behind: no folder named after the
// temporary file that JUCE writes the plug-in's web view helper to, and no such file.

#include "HostedEditor.h"
#include "PageLayout.h"
#include "support/GuiTestProgram.h"
#include "support/XSession.h"
#include "StandaloneUnderTest.h"

#include "support/Steps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>

#include <unistd.h>

namespace
{
juce::File dataFolder()
{
    return e2e::temporaryHome().getChildFile (".local/share/Tolvane Delay/WebView");
}

// Every file and folder below `root`, as paths relative to it.
std::set<juce::String> treeOf (const juce::File& root)
{
    std::set<juce::String> paths;

    for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFilesAndDirectories, juce::File::FollowSymlinks::no))
        paths.insert (entry.getFile().getRelativePathFrom (root));

    return paths;
}

juce::String describe (const std::set<juce::String>& paths)
{
    juce::StringArray lines;

    for (const auto& p : paths)
        lines.add ("  " + p);

    return lines.joinIntoString ("\n");
}

std::set<juce::String> minus (const std::set<juce::String>& a, const std::set<juce::String>& b)
{
    std::set<juce::String> result;
    std::set_difference (a.begin(), a.end(), b.begin(), b.end(), std::inserter (result, result.end()));
    return result;
}

// Paths with a part named after a temporary file of JUCE's ("temp_1a2b3c4d...").
std::set<juce::String> namedAfterATemporaryFile (const std::set<juce::String>& paths)
{
    const std::regex temporaryName (R"((^|/)temp_[0-9a-f]+)");
    std::set<juce::String> result;

    for (const auto& p : paths)
        if (std::regex_search (p.toStdString(), temporaryName))
            result.insert (p);

    return result;
}

// WebKit makes the page's own origin a folder in its local storage (the page reads its tint
// there) at an opening of its choosing, not always the first: a fixed name, below the data
// folder, that comes once. Set apart, with how many origins there are.
const std::regex originStorage (R"(^\.local/share/Tolvane Delay/WebView/storage/([^/]+)(/.*)?$)");

std::set<juce::String> withoutOriginStorage (const std::set<juce::String>& paths)
{
    std::set<juce::String> result;

    for (const auto& p : paths)
        if (! std::regex_match (p.toStdString(), originStorage) || p.endsWith ("/storage/salt"))
            result.insert (p);

    return result;
}

int numberOfOrigins (const std::set<juce::String>& paths)
{
    return (int) std::count_if (paths.begin(), paths.end(), [] (const juce::String& p) {
        std::smatch m;
        const auto s = p.toStdString();
        return std::regex_match (s, m, originStorage) && ! m[2].matched && m[1] != "salt";
    });
}

// Waits for the page and for the window to take the page's shape, which it reports a moment
// after it shows.
bool showsItsPage (HostedEditor& editor)
{
    if (! editor.waitForPage())
        return false;

    const auto height = PageLayout::get().getView().getHeight();

    return e2e::waitFor ("the window to take the page's height", [&] { return editor.getViewOnScreen().getHeight() == height; })
           && editor.waitForPage();
}

// Whether a change of the host's mix reaches the value the page shows.
bool hostChangeShows (HostedEditor& editor, float mix)
{
    const auto value = PageLayout::get().boxOf ("#k-mix ~ .kval", editor.getViewOnScreen()).expanded (4);
    const auto before = e2e::x::capture (value);
    editor.setParameter ("mix", mix);
    return e2e::x::waitForChange (value, before);
}

void openAndClose()
{
    HostedEditor editor;
    ASSERT_TRUE (editor.waitForPage()) << "the plug-in's window shows its page";
}
} // namespace

TEST (WebViewData, OpeningTheWindowTenTimesLeavesTheHomeFolderAsTheFirstOpeningDid)
{
    const auto home = e2e::temporaryHome();
    const auto temporaryFolder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto before = treeOf (home);

    openAndClose();
    const auto afterFirst = treeOf (home);
    std::cout << "the first opening added:\n"
              << describe (minus (afterFirst, before)) << std::endl;

    for (int i = 0; i < 10; ++i)
        openAndClose();

    const auto afterTen = treeOf (home);
    const auto added = minus (withoutOriginStorage (afterTen), withoutOriginStorage (afterFirst));
    const auto takenAway = minus (withoutOriginStorage (afterFirst), withoutOriginStorage (afterTen));
    EXPECT_TRUE (added.empty()) << "ten more openings added:\n"
                                << describe (added);
    EXPECT_TRUE (takenAway.empty()) << "and took away:\n"
                                    << describe (takenAway);
    EXPECT_LE (numberOfOrigins (afterTen), 1) << "the page has one origin:\n"
                                              << describe (minus (afterTen, withoutOriginStorage (afterTen)));
    EXPECT_TRUE (namedAfterATemporaryFile (afterTen).empty()) << describe (namedAfterATemporaryFile (afterTen));
    EXPECT_TRUE (dataFolder().isDirectory()) << "the web view keeps its data in " << dataFolder().getFullPathName();

    EXPECT_EQ (temporaryFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0)
        << "left in " << temporaryFolder.getFullPathName() << ":\n"
        << describe (treeOf (temporaryFolder));
}

// The standalone program is its own web view helper: WebKit would name its folders after it
// (~/.local/share/Tolvane Delay, ~/.cache/Tolvane Delay) rather than keep them in the folder.
TEST (WebViewData, TheStandaloneProgramKeepsItsDataInTheSameFolder)
{
    const auto home = e2e::temporaryHome();
    dataFolder().deleteRecursively();
    const auto before = treeOf (home);

    {
        StandaloneUnderTest program;
        ASSERT_TRUE (program.waitForPage()) << "the program's window shows its page";
        EXPECT_EQ (program.quit(), 0);
    }

    std::set<juce::String> dataElsewhere;

    for (const auto& p : minus (treeOf (home), before))
        if (p.startsWith (".cache/Tolvane Delay")
            || (p.startsWith (".local/share/Tolvane Delay/") && ! p.startsWith (".local/share/Tolvane Delay/WebView")))
            dataElsewhere.insert (p);

    EXPECT_TRUE (dataFolder().isDirectory()) << "the web view keeps its data in " << dataFolder().getFullPathName();
    EXPECT_TRUE (dataElsewhere.empty()) << "and nowhere else:\n"
                                        << describe (dataElsewhere);
}

// Two instances, each with its window open, share the data folder: both pages work. The
// second window opens over the first, so the first is checked once the second has closed.
TEST (WebViewData, TwoPlugInWindowsOpenAtOnceBothWork)
{
    ASSERT_TRUE (PageLayout::get().isValid()) << "the page's layout could not be measured";

    HostedEditor first;
    ASSERT_TRUE (showsItsPage (first)) << "the first window shows its page";

    {
        HostedEditor second;
        ASSERT_TRUE (showsItsPage (second)) << "the second window shows its page";
        EXPECT_EQ (e2e::proc::webViewHelpersOf (getpid()).size(), 2u) << "each window has a web view of its own";
        EXPECT_TRUE (hostChangeShows (second, 1.0f)) << "the second page follows its host";
    }

    ASSERT_TRUE (showsItsPage (first)) << "the first window shows its page again";
    EXPECT_TRUE (hostChangeShows (first, 1.0f)) << "the first page follows its host";
}
