#include "WindowSizer.h"

#include "EditorSettingsFile.h"

#include <cmath>

namespace
{
constexpr int minBaseHeight = 400, maxBaseHeight = 2000;

// The "fit" height as var converts it (a number truncated toward zero, a text's leading
// integer, nothing as 0), clamped. Numbers are clamped before they become ints: a huge or
// non-finite one has no int value, and one that is not a number counts as none.
int pageHeightFrom (const juce::var& h)
{
    if (h.isDouble() || h.isInt64())
    {
        const auto value = static_cast<double> (h);

        if (std::isnan (value))
            return minBaseHeight;

        return static_cast<int> (juce::jlimit (static_cast<double> (minBaseHeight),
                                               static_cast<double> (maxBaseHeight), value));
    }

    return juce::jlimit (minBaseHeight, maxBaseHeight, static_cast<int> (h));
}
} // namespace

WindowSizer::WindowSizer (juce::AudioProcessorEditor& editorToSize, std::atomic<float>& scale)
    : editor (editorToSize), uiScale (scale)
{
}

void WindowSizer::applySizeLimits()
{
    // The old ratio would otherwise bend the new limits while they are applied.
    if (auto* constrainer = editor.getConstrainer())
        constrainer->setFixedAspectRatio (0.0);

    editor.setResizeLimits (450, juce::roundToInt (baseHeight * 0.6),
                            1350, juce::roundToInt (baseHeight * 1.8));

    if (auto* constrainer = editor.getConstrainer())
        constrainer->setFixedAspectRatio (static_cast<double> (pageWidth) / baseHeight);
}

void WindowSizer::fitHeightToWidth()
{
    const auto target = juce::roundToInt (editor.getWidth() / static_cast<double> (pageWidth) * baseHeight);

    if (std::abs (editor.getHeight() - target) <= 2)
        return;

    editor.setSize (editor.getWidth(), target);
}

void WindowSizer::setInitialSize()
{
    auto scale = uiScale.load();

    // A restored state may hold anything; a scale that is no finite number counts as unset.
    if (! (scale > 0.0f && std::isfinite (scale)))
        scale = EditorSettingsFile::loadWindowScale();

    scale = juce::jlimit (minScale, maxScale, scale);
    uiScale.exchange (scale);

    editor.setSize (juce::roundToInt (scale * static_cast<float> (pageWidth)),
                    juce::roundToInt (static_cast<float> (baseHeight) * scale));
    initialised = true;
}

void WindowSizer::windowResized()
{
    const auto width = editor.getWidth();

    if (! initialised || width <= 0)
        return;

    fitCountdown = fitDelayTicks;
    uiScale.exchange (juce::jlimit (minScale, maxScale, static_cast<float> (width) / static_cast<float> (pageWidth)));
    saveCountdown = saveDelayTicks;
}

void WindowSizer::fitToPageHeight (const juce::var& payload)
{
    const auto height = pageHeightFrom (payload["h"]);

    if (height != baseHeight)
    {
        baseHeight = height;
        applySizeLimits();
    }

    fitHeightToWidth();
}

void WindowSizer::setScaleFromPage (const juce::var& payload)
{
    auto scale = static_cast<double> (payload["s"]);

    // A scale that is not a number counts as none, like a missing one.
    if (std::isnan (scale))
        scale = 0.0;

    scale = juce::jlimit (0.6, 1.8, scale);
    editor.setSize (juce::roundToInt (scale * pageWidth), juce::roundToInt (baseHeight * scale));
}

void WindowSizer::advanceCountdowns()
{
    if (saveCountdown > 0 && --saveCountdown == 0)
        EditorSettingsFile::saveWindowScale (uiScale.load());

    if (fitCountdown > 0 && --fitCountdown == 0 && fitAttempts < maxTimerFits)
    {
        ++fitAttempts;
        fitHeightToWidth();
    }
}

void WindowSizer::saveIfPending()
{
    if (saveCountdown > 0)
    {
        saveCountdown = 0;
        EditorSettingsFile::saveWindowScale (uiScale.load());
    }
}
