#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <utility>
#include <vector>

// Where the user's preset files and deleted presets land in this run's temporary home, and
// what a preset file holds, written out here by hand, so that a test states the bytes it
// expects instead of asking the code under test for them.
namespace presetFiles
{
inline juce::File folder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Tolvane Delay/Presets");
}

inline juce::File file (const juce::String& name)
{
    return folder().getChildFile (name + ".tolvane");
}

// The home trash of the freedesktop.org standard: $XDG_DATA_HOME/Trash.
inline juce::File trash()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {})).getChildFile ("Trash");
}

inline std::string bytesOf (const juce::File& f)
{
    juce::MemoryBlock content;
    f.loadFileAsData (content);
    return std::string (static_cast<const char*> (content.getData()), content.getSize());
}

using Members = std::vector<std::pair<juce::String, juce::String>>; // key, JSON text of the value

// A preset file's text: one member a line, indented by two spaces, CR LF between the lines
// and none after the last.
inline std::string text (const Members& members)
{
    juce::StringArray lines { "{" };

    for (size_t i = 0; i < members.size(); ++i)
        lines.add ("  \"" + members[i].first + "\": " + members[i].second + (i + 1 < members.size() ? "," : ""));

    lines.add ("}");
    return lines.joinIntoString ("\r\n").toStdString();
}

// What the page saves for the default sound at 120 BPM, in the page's key order, with
// `changes` in place.
inline Members defaultSound (const Members& changes = {})
{
    Members members { { "agc", "true" }, { "mode", "\"pp\"" }, { "time", "250" }, { "fb", "0.13" }, { "hp", "120" }, { "lp", "6000" }, { "res", "0" }, { "sat", "true" }, { "satType", "\"tape\"" }, { "drive", "0" }, { "wob", "0.2" }, { "mix", "0.4" }, { "width", "1" }, { "pan", "0" }, { "duck", "0" }, { "crazy", "0" }, { "sync", "true" }, { "bpm", "120" }, { "div", "\"1/8\"" }, { "dryKill", "false" } };

    for (const auto& [key, value] : changes)
        for (auto& member : members)
            if (member.first == key)
                member.second = value;

    return members;
}

// A file from elsewhere for import: `members` wrapped in "data", beside another member.
inline juce::File writeSharedPreset (const juce::File& f, const Members& members)
{
    juce::StringArray inner;

    for (const auto& [key, value] : members)
        inner.add ("\"" + key + "\": " + value);

    f.getParentDirectory().createDirectory();
    f.replaceWithText ("{ \"author\": \"a friend\", \"data\": { " + inner.joinIntoString (", ") + " } }\n");
    return f;
}
// A friend's preset, downloaded as ~/Downloads/Shared Echo.json: these values, wrapped.
inline const Members sharedEcho { { "mode", "\"normal\"" }, { "sync", "false" }, { "time", "480" }, { "fb", "0.5" }, { "mix", "1" } };

inline juce::File writeSharedEcho()
{
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Downloads/Shared Echo.json");
    return writeSharedPreset (file, sharedEcho);
}
} // namespace presetFiles
