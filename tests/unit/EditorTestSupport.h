/*
 * Test doubles for both sides of the editor. RecordingPage captures the events sent through a
 * PageEventEmitter, and RecordingHost listens to the processor for parameter gestures and value
 * changes; the free helpers read parameters, automate them and build object payloads. A test hands
 * emitter() to the code under test, acts, and then inspects names(), last(), calls or kinds().
 * Both recorders keep references they do not own, so the page and the processor must outlive
 * whatever was wired to them.
 */
#pragma once

#include "PageEventEmitter.h"
#include "TolvaneAudioProcessor.h"

#include <vector>

// Stands in for the page: keeps every event the editor sends, in order.
struct RecordingPage
{
    struct Event
    {
        juce::String name;
        juce::var payload;
    };

    PageEventEmitter emitter()
    {
        // The lambda captures this, so the page must outlive every emitter it hands out. Each call
        // appends, so an event sent twice is recorded twice, in order.
        return [this] (const juce::Identifier& name, const juce::var& payload) { events.push_back ({ name.toString(), payload }); };
    }

    juce::StringArray names() const
    {
        juce::StringArray result;

        for (const auto& e : events)
            result.add (e.name);

        return result;
    }

    const juce::var& last (const juce::String& name) const
    {
        // Searching from the end makes the most recent event of that name win.
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->name == name)
                return it->payload;

        // A function-local static keeps the returned reference valid when no event matches; it
        // holds a void var.
        static const juce::var none;
        return none;
    }

    static juce::StringArray memberNames (const juce::var& payload)
    {
        juce::StringArray result;

        // A payload that is not an object yields an empty list instead of failing.
        if (auto* object = payload.getDynamicObject())
            for (const auto& member : object->getProperties())
                result.add (member.name.toString());

        return result;
    }

    void clear() { events.clear(); }

    std::vector<Event> events;
};

// Stands in for the host: keeps every gesture and value notification, as "begin fb",
// "set fb 0.5" and "end fb".
class RecordingHost : private juce::AudioProcessorListener
{
public:
    // Registers in the constructor and unregisters in the destructor, so the processor must
    // outlive this host.
    explicit RecordingHost (TolvaneAudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~RecordingHost() override { processor.removeListener (this); }

    juce::StringArray calls;

    // Only the kinds of call, without values: "begin fb", "set fb", "end fb".
    juce::StringArray kinds() const
    {
        juce::StringArray result;

        for (const auto& c : calls)
            result.add (c.startsWith ("set ") ? c.upToLastOccurrenceOf (" ", false, false) : c);

        return result;
    }

private:
    juce::String idOf (int index) const
    {
        // A parameter that is not a HostedAudioProcessorParameter is named by its index instead,
        // as in "begin 3".
        if (auto* p = dynamic_cast<juce::HostedAudioProcessorParameter*> (processor.getParameters()[index]))
            return p->getParameterID();

        return juce::String (index);
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        // The listener receives the normalized 0..1 value, written here with seven decimal places.
        calls.add ("set " + idOf (index) + " " + juce::String (value, 7));
    }

    // Other processor changes are ignored, so only parameter traffic is recorded.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        calls.add ("begin " + idOf (index));
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        calls.add ("end " + idOf (index));
    }

    TolvaneAudioProcessor& processor;
};

// The parameter's current real-world value.
inline float rawValue (TolvaneAudioProcessor& p, const juce::String& id)
{
    return p.apvts.getRawParameterValue (id)->load();
}

// Moves a parameter as host automation would.
inline void automate (TolvaneAudioProcessor& p, const juce::String& id, float realValue)
{
    auto* parameter = p.apvts.getParameter (id);
    // The real value is converted to the 0..1 range first. A RecordingHost sees a single "set"
    // with no begin or end around it.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (realValue));
}

inline juce::var object (std::initializer_list<std::pair<const char*, juce::var>> members)
{
    // The reference-counted Ptr hands the object to the var, which keeps it alive after the Ptr is
    // gone.
    juce::DynamicObject::Ptr o = new juce::DynamicObject();

    for (const auto& [name, value] : members)
        o->setProperty (name, value);

    return juce::var (o.get());
}
