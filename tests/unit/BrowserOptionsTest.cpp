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
    EXPECT_EQ (webView2.getUserDataFolder(), home.root.getChildFile (".config/Tolvane Delay/WebView"));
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
