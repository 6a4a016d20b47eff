#include "ParameterBridge.h"

#include "ParameterLayout.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace
{
// Page keys that carry a parameter's value in its own units, in the order "state" sends them
// ("duck" before "crazy", unlike the parameter order).
const char* const numericKeys[] { "time", "fb", "hp", "lp", "res", "drive", "wob", "mix", "width", "pan", "duck", "crazy" };
const char* const switchKeys[] { "sat", "agc", "dryKill", "bypass", "sync" };

bool isOneOf (const juce::String& key, const char* const* keys, size_t numKeys)
{
    return std::any_of (keys, keys + numKeys, [&] (const char* k) { return key == k; });
}

// The page's numbers are doubles, the parameters floats. A double beyond the float range
// becomes the largest float instead of going through an undefined conversion.
float toFloat (double d)
{
    constexpr auto largest = static_cast<double> (std::numeric_limits<float>::max());
    return static_cast<float> (std::isnan (d) ? d : juce::jlimit (-largest, largest, d));
}

// Modes, types and divisions travel as text. A number never names one, and JUCE cannot even
// write a NaN as text (it casts it to an integer), so anything but text reads as empty text.
juce::String textOf (const juce::var& value)
{
    return value.isString() ? value.toString() : juce::String();
}

// A choice index is the raw value truncated toward zero; outside the list it names nothing.
juce::String choiceText (double raw, const juce::StringArray& choices)
{
    if (! (raw > -1.0 && raw < static_cast<double> (choices.size())))
        return {};

    return choices[static_cast<int> (raw)];
}
} // namespace

ParameterBridge::ParameterBridge (TolvaneAudioProcessor& processor, PageEventEmitter emitter)
    : audioProcessor (processor), emitToPage (std::move (emitter))
{
}

ParameterBridge::~ParameterBridge()
{
    endAllGestures();
}

void ParameterBridge::pageIsReady()
{
    pageReady = true;
    lastSentSnapshot.clear();
}

void ParameterBridge::setPageShown (bool shown)
{
    if (shown && ! pageShown)
        lastSentSnapshot.clear();

    pageShown = shown;
}

void ParameterBridge::pageGone()
{
    endAllGestures();
    pageReady = false;
}

void ParameterBridge::sendMetersAndState()
{
    if (! pageReady || ! pageShown)
        return;

    juce::DynamicObject::Ptr meters = new juce::DynamicObject();
    meters->setProperty ("l", static_cast<double> (audioProcessor.meterLeft.load()));
    meters->setProperty ("r", static_cast<double> (audioProcessor.meterRight.load()));
    meters->setProperty ("gr", static_cast<double> (audioProcessor.gainReductionDb.load()));
    meters->setProperty ("playing", audioProcessor.hostPlaying.load());
    meters->setProperty ("time", audioProcessor.hostTimeSeconds.load());
    meters->setProperty ("bpm", static_cast<double> (audioProcessor.hostBpm.load()));
    emitToPage ("meters", juce::var (meters.get()));

    auto snapshot = takeParameterSnapshot();

    // Exact comparison: a NaN tempo never equals itself, so it keeps "state" flowing.
    if (snapshot != lastSentSnapshot)
    {
        sendStateToPage();
        lastSentSnapshot = std::move (snapshot);
    }
}

std::vector<float> ParameterBridge::takeParameterSnapshot() const
{
    const auto& parameters = audioProcessor.getParameters();

    std::vector<float> snapshot;
    snapshot.reserve (static_cast<size_t> (parameters.size()) + 1);

    for (auto* parameter : parameters)
        snapshot.push_back (parameter->getValue());

    snapshot.push_back (audioProcessor.hostBpm.load());
    return snapshot;
}

void ParameterBridge::sendStateToPage()
{
    const auto getRawValue = [this] (const char* id) {
        return static_cast<double> (audioProcessor.apvts.getRawParameterValue (id)->load());
    };

    const auto isOn = [&] (const char* id) { return getRawValue (id) > 0.5; };

    juce::DynamicObject::Ptr state = new juce::DynamicObject();

    for (const auto* key : numericKeys)
        state->setProperty (key, getRawValue (key));

    state->setProperty ("mode", isOn ("pingpong") ? "pp" : "normal");
    state->setProperty ("sat", isOn ("sat"));
    state->setProperty ("satType", choiceText (getRawValue ("satType"), satTypeChoices()).toLowerCase());

    for (const auto* key : { "agc", "dryKill", "bypass", "sync" })
        state->setProperty (key, isOn (key));

    state->setProperty ("div", choiceText (getRawValue ("div"), divisionChoices()));
    state->setProperty ("bpm", static_cast<double> (audioProcessor.hostBpm.load()));
    state->setProperty ("tint", static_cast<double> (audioProcessor.uiTint.load()));
    state->setProperty ("neg", audioProcessor.uiNeg.load());

    emitToPage ("state", juce::var (state.get()));
}

void ParameterBridge::applyParamsFromPage (const juce::var& payload)
{
    auto* values = payload.getDynamicObject();

    if (values == nullptr)
        return;

    for (const auto& member : values->getProperties())
    {
        const auto key = member.name.toString();
        const auto& value = member.value;

        if (isOneOf (key, numericKeys, std::size (numericKeys)))
        {
            setParameterFromPage (key, toFloat (static_cast<double> (value)));
        }
        else if (isOneOf (key, switchKeys, std::size (switchKeys)))
        {
            setParameterFromPage (key, static_cast<bool> (value) ? 1.0f : 0.0f);
        }
        else if (key == "mode")
        {
            setParameterFromPage ("pingpong", textOf (value) == "pp" ? 1.0f : 0.0f);
        }
        else if (key == "satType")
        {
            // A type the list does not know selects Tape.
            const auto index = satTypeChoices().indexOf (textOf (value), true);
            setParameterFromPage ("satType", static_cast<float> (juce::jmax (0, index)));
        }
        else if (key == "div")
        {
            // No division selected on the page (or an unknown text) keeps the current one.
            const auto index = divisionChoices().indexOf (textOf (value));

            if (index >= 0)
                setParameterFromPage ("div", static_cast<float> (index));
        }
    }

    // The page already shows these values: do not send them back.
    lastSentSnapshot = takeParameterSnapshot();
}

void ParameterBridge::setParameterFromPage (const juce::String& id, float value)
{
    // No value at all: nothing changes, and the range is not asked (it asserts on a NaN).
    if (std::isnan (value))
        return;

    auto* parameter = audioProcessor.apvts.getParameter (id);

    if (parameter == nullptr)
        return;

    const auto& range = parameter->getNormalisableRange();
    const auto target = range.convertTo0to1 (range.snapToLegalValue (value));

    // Written so that a NaN difference also counts as "no change".
    if (! (std::abs (parameter->getValue() - target) > 1.0e-6f))
        return;

    if (touchedParams.contains (id))
    {
        parameter->setValueNotifyingHost (target);
        return;
    }

    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (target);
    parameter->endChangeGesture();
}

void ParameterBridge::setParameterTouched (const juce::String& key, bool on)
{
    const auto id = key == "mode" ? juce::String ("pingpong") : key;
    auto* parameter = audioProcessor.apvts.getParameter (id);

    if (parameter == nullptr)
        return;

    const auto held = touchedParams.contains (id);

    if (on && ! held)
    {
        touchedParams.add (id);
        parameter->beginChangeGesture();
        // A click without movement still selects the parameter for automation in the host.
        parameter->setValueNotifyingHost (parameter->getValue());
    }
    else if (! on && held)
    {
        touchedParams.removeString (id);
        parameter->endChangeGesture();
    }
}

void ParameterBridge::applyTouchFromPage (const juce::var& payload)
{
    // A "touch" without "on" ends the gesture.
    setParameterTouched (payload["key"].toString(), static_cast<bool> (payload["on"]));
}

void ParameterBridge::endAllGestures()
{
    for (const auto& id : touchedParams)
        if (auto* parameter = audioProcessor.apvts.getParameter (id))
            parameter->endChangeGesture();

    touchedParams.clear();
}

void ParameterBridge::applyUiFromPage (const juce::var& payload)
{
    if (payload.hasProperty ("tint"))
    {
        // A tint that is no finite number would travel back to the page as null and into the
        // plug-in state as "nan"; keep the current one instead.
        const auto tint = static_cast<double> (payload["tint"]);

        if (std::isfinite (tint))
            audioProcessor.uiTint.exchange (toFloat (tint));
    }

    if (payload.hasProperty ("neg"))
        audioProcessor.uiNeg.exchange (static_cast<bool> (payload["neg"]));
}

void ParameterBridge::requestPanic()
{
    audioProcessor.panicRequested.exchange (true);
}
