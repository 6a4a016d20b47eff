#include "TolvaneAudioProcessorEditor.h"

#include "HostWindow.h"
#include "PageResource.h"

TolvaneAudioProcessorEditor::TolvaneAudioProcessorEditor (TolvaneAudioProcessor& p)
    : TolvaneAudioProcessorEditor (p, provideResource)
{
}

TolvaneAudioProcessorEditor::TolvaneAudioProcessorEditor (TolvaneAudioProcessor& p,
                                                          juce::WebBrowserComponent::ResourceProvider pageProvider)
    : juce::AudioProcessorEditor (p),
      bridge (p, [this] (const juce::Identifier& name, const juce::var& payload) { emitToPage (name, payload); }),
      windowSizer (*this, p.uiScale),
      presetStore (PresetStore::getPresetsFolder()),
      webView (makeBrowserOptions()
                   .withEventListener ("ready", [this] (juce::var) {
                       bridge.pageIsReady();
                       sendPresetList();
                   })
                   .withEventListener ("presetSave", [this] (juce::var payload) { savePreset (payload); })
                   .withEventListener ("presetLoad", [this] (juce::var) { openPresetChooser(); })
                   .withEventListener ("presetDelete", [this] (juce::var payload) { deletePreset (payload); })
                   .withEventListener ("params", [this] (juce::var payload) { bridge.applyParamsFromPage (payload); })
                   .withEventListener ("panic", [this] (juce::var) { bridge.requestPanic(); })
                   .withEventListener ("unfocus", [this] (juce::var) { giveKeyboardBack(); })
                   .withEventListener ("touch", [this] (juce::var payload) { bridge.applyTouchFromPage (payload); })
                   .withEventListener ("ui", [this] (juce::var payload) { bridge.applyUiFromPage (payload); })
                   .withEventListener ("fit", [this] (juce::var payload) { windowSizer.fitToPageHeight (payload); })
                   .withEventListener ("resize", [this] (juce::var payload) { windowSizer.setScaleFromPage (payload); })
                   .withResourceProvider (std::move (pageProvider)),
               [this] { pageProcessEnded(); })
{
    addAndMakeVisible (webView);
    setWantsKeyboardFocus (true);
    setResizable (true, true);

    windowSizer.applySizeLimits();
    windowSizer.setInitialSize();

    // Asked for only now, so that the page first loads at the window's real size.
    webView.goToURL (juce::WebBrowserComponent::getResourceProviderRoot());
    startTimer (tickMs);
}

TolvaneAudioProcessorEditor::~TolvaneAudioProcessorEditor()
{
    stopTimer();
    bridge.endAllGestures();
    windowSizer.saveIfPending();
}

// Where the web view keeps its data (local storage, caches), in the plug-in and the standalone
// program alike: under the roaming application data on Windows; on Linux under the user's data
// folder, $XDG_DATA_HOME or ~/.local/share when that is unset or relative (JUCE's application
// data folder there is ~/.config, which is for settings).
static juce::File getWebViewDataFolder()
{
#if JUCE_LINUX || JUCE_BSD
    auto dataHome = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
    const auto xdgDataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});

    if (xdgDataHome.startsWithChar ('/'))
        dataHome = juce::File (xdgDataHome);
#else
    const auto dataHome = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
#endif

    return dataHome.getChildFile ("Tolvane Delay").getChildFile ("WebView");
}

juce::WebBrowserComponent::Options TolvaneAudioProcessorEditor::makeBrowserOptions()
{
    using Options = juce::WebBrowserComponent::Options;

    // JUCE's Linux web view (as patched by scripts/setup.sh) keeps its data there too.
    const auto userDataFolder = getWebViewDataFolder();

    return Options()
        .withBackend (Options::Backend::webview2)
        .withWinWebView2Options (Options::WinWebView2()
                                     .withUserDataFolder (userDataFolder)
                                     .withBackgroundColour (juce::Colour (backgroundColour))
                                     .withStatusBarDisabled())
        .withNativeIntegrationEnabled()
        .withKeepPageLoadedWhenBrowserIsHidden();
}

void TolvaneAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
}

bool TolvaneAudioProcessorEditor::keyPressed (const juce::KeyPress&)
{
    // Every key goes on to the window and the host.
    return false;
}

void TolvaneAudioProcessorEditor::resized()
{
    webView.setBounds (getLocalBounds());
    windowSizer.windowResized();
}

void TolvaneAudioProcessorEditor::timerCallback()
{
    windowSizer.advanceCountdowns();
    followWindowOnScreen();
    pageRecovery.tick();
    bridge.sendMetersAndState();
}

void TolvaneAudioProcessorEditor::followWindowOnScreen()
{
    // A host may hide the window and keep the editor: the page then neither paints nor takes
    // "meters" and "state". Hiding the web view tells the browser, which then stops the page's
    // painting and animation frames, and holds back every event sent to the page.
    const auto onScreen = HostWindow::isOnScreen (*this);

    if (onScreen == webView.isVisible())
        return;

    webView.setVisible (onScreen);
    bridge.setPageShown (onScreen);

    // Off the screen the tick only watches for the window's return: fewer of them cost less.
    startTimer (onScreen ? tickMs : offScreenTickMs);

    // A list sent while the page was off the screen was dropped, and another program may have
    // changed the presets meanwhile.
    if (onScreen && bridge.isPageReady())
        sendPresetList();
}

void TolvaneAudioProcessorEditor::pageProcessEnded()
{
    bridge.pageGone();
    pageRecovery.processEnded();
}

void TolvaneAudioProcessorEditor::loadPageAgain()
{
    // On Linux a helper that has gone is replaced, and its new window goes on top of the
    // resize corner's.
    webView.goToURL (juce::WebBrowserComponent::getResourceProviderRoot());
    cornerInput.keepAboveWebView();
}

void TolvaneAudioProcessorEditor::giveKeyboardBack()
{
    // Taking the focus from the web view lets the host's keyboard shortcuts work again. Inside
    // a host's window the editor's own window would keep the keys from the host: they go to
    // the host's window.
    if (isShowing())
    {
        grabKeyboardFocus();
        HostWindow::giveKeyboardToHost (*this);
    }
}

void TolvaneAudioProcessorEditor::emitToPage (const juce::Identifier& name, const juce::var& payload)
{
    webView.emitEventIfBrowserIsVisible (name, payload);
}

void TolvaneAudioProcessorEditor::savePreset (const juce::var& payload)
{
    // Every save is answered, with the name the file got (the empty text when none was
    // written): the page shows and selects that name, not the one it sent.
    const auto saved = presetStore.savePreset (payload);
    auto list = presetStore.presetList();
    list.getDynamicObject()->setProperty ("saved", saved.value_or (juce::String()));
    emitToPage ("presetList", list);
}

void TolvaneAudioProcessorEditor::sendPresetList()
{
    emitToPage ("presetList", presetStore.presetList());
}

void TolvaneAudioProcessorEditor::deletePreset (const juce::var& payload)
{
    presetStore.deletePreset (payload);
    sendPresetList();
}

void TolvaneAudioProcessorEditor::openPresetChooser()
{
    // Replacing the chooser closes the previous dialog without a call back.
    presetChooser = makePresetChooser (getPresetsFolder());

    presetChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                [editor = juce::Component::SafePointer<TolvaneAudioProcessorEditor> (this)] (const juce::FileChooser& chooser) {
                                    if (editor != nullptr)
                                        editor->importChosenPreset (chooser);
                                });
}

std::unique_ptr<juce::FileChooser> TolvaneAudioProcessorEditor::makePresetChooser (const juce::File& folder)
{
    return std::make_unique<juce::FileChooser> ("Load a Tolvane preset", folder, "*.tolvane;*.json");
}

void TolvaneAudioProcessorEditor::importChosenPreset (const juce::FileChooser& chooser)
{
    if (const auto loaded = presetStore.importPreset (chooser.getResult()))
    {
        sendPresetList();
        emitToPage ("presetLoaded", *loaded);
    }
}

juce::File TolvaneAudioProcessorEditor::getPresetsFolder()
{
    return PresetStore::getPresetsFolder();
}
