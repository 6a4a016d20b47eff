#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <optional>

// Serves the page to the web view: the editor installs this as its resource provider.
//
// The page is answered for a path whose text after the first "/" is empty or exactly
// "index.html" (so "/", "/index.html", and any path without a "/"), as a fresh copy with
// the MIME type "text/html". Every other path gets no resource: the page references
// nothing outside itself, so nothing else is ever asked for by it.
std::optional<juce::WebBrowserComponent::Resource> provideResource (const juce::String& path);
