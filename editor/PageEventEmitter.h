#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Sends one named event with its payload to the page. In the editor this is the web view's
// emitEventIfBrowserIsVisible; tests record the events instead.
using PageEventEmitter = std::function<void (const juce::Identifier& name, const juce::var& payload)>;
