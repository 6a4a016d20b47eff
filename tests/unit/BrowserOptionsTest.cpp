#include <gtest/gtest.h>

#include "TempHome.h"
#include "TolvaneAudioProcessorEditor.h"

// The web view's options are plain data, so they can be checked without starting a web view.
TEST (BrowserOptions, areWebView2WithItsOwnDataFolderAndNativeIntegration)
{
    TempHome home;
    const auto options = TolvaneAudioProcessorEditor::makeBrowserOptions();
    const auto webView2 = options.getWinWebView2BackendOptions();

    EXPECT_EQ (options.getBackend(), juce::WebBrowserComponent::Options::Backend::webview2);
    EXPECT_EQ (webView2.getUserDataFolder(), home.root.getChildFile (".local/share/Tolvane Delay/WebView"));
    EXPECT_FALSE (webView2.getUserDataFolder().exists()) << "the web view makes its folder itself";
    EXPECT_EQ (webView2.getBackgroundColour(), juce::Colour (0xff0e061c));
    EXPECT_TRUE (webView2.getIsStatusBarDisabled());
    EXPECT_FALSE (webView2.getIsBuiltInErrorPageDisabled());
    EXPECT_EQ (webView2.getDLLLocation(), juce::File());

    EXPECT_TRUE (options.getNativeIntegrationsEnabled());
    EXPECT_TRUE (options.keepsPageLoadedWhenBrowserIsHidden());
    EXPECT_TRUE (options.getUserAgent().isEmpty());
    EXPECT_TRUE (options.getUserScripts().isEmpty());
    EXPECT_TRUE (options.getInitialisationData().empty());
    EXPECT_TRUE (options.getNativeFunctions().empty());

    // The constructor adds the listeners and the page provider.
    EXPECT_TRUE (options.getEventListeners().empty());
    EXPECT_EQ (options.getResourceProvider(), nullptr);
    EXPECT_FALSE (options.getAllowedOrigin().has_value());
}

#if JUCE_LINUX
// The same folder holds the web view's data on Linux (JUCE's Linux web view takes it from the
// WebView2 option): the user's data folder as the XDG standard names it.
TEST (BrowserOptions, dataFolderFollowsXdgDataHome)
{
    TempHome home;
    const struct
    {
        const char* xdgDataHome; // nullptr: unset
        juce::String expectedBelowHome;
    } cases[] {
        { "/elsewhere/data", {} },
        { nullptr, ".local/share/Tolvane Delay/WebView" },
        { "", ".local/share/Tolvane Delay/WebView" },
        { "relative/data", ".local/share/Tolvane Delay/WebView" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.xdgDataHome == nullptr ? "unset" : c.xdgDataHome);

        if (c.xdgDataHome == nullptr)
            TempHome::unset ("XDG_DATA_HOME");
        else
            TempHome::set ("XDG_DATA_HOME", c.xdgDataHome);

        const auto expected = c.expectedBelowHome.isEmpty() ? juce::File ("/elsewhere/data/Tolvane Delay/WebView")
                                                            : home.root.getChildFile (c.expectedBelowHome);
        EXPECT_EQ (TolvaneAudioProcessorEditor::makeBrowserOptions().getWinWebView2BackendOptions().getUserDataFolder(), expected);
    }
}
#endif
