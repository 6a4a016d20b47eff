#pragma once
#include <juce_core/juce_core.h>
#include <optional>

// User presets as files, one per preset, in <Documents>/Tolvane Delay/Presets.
//
// Every operation touches only files directly inside the folder, and asks for the folder's
// creation first. A preset file is read only when it is a regular file of at most
// PresetFile::maxBytes holding a JSON object; anything else is passed over.
class PresetStore
{
public:
    // The presets folder; asks for its creation (missing parents included) on every call.
    // Empty when the documents folder is unknown, so that nothing lands at a drive's root.
    static juce::File getPresetsFolder();

    explicit PresetStore (juce::File folder);   // tests pass a temp folder; the editor passes getPresetsFolder()

    // "presetSave" payload {name, data}: true when a file was written and a "presetList" must follow.
    // (True whenever the name and data are usable, also when the write itself fails: the list
    // that follows then shows the earlier file, or none.)
    bool savePreset (const juce::var& payload);
    // "presetDelete" payload {name}: moves the file to the trash; a "presetList" always follows.
    void deletePreset (const juce::var& payload);
    // The "presetList" payload {items: [{name, data}, ...]}.
    juce::var presetList() const;
    // The import of a chosen file: the "presetLoaded" payload {name, data} when the file was
    // taken (the caller then sends "presetList" and then "presetLoaded"), nothing otherwise.
    std::optional<juce::var> importPreset (const juce::File& chosen);

    // The name rule of save and delete: the payload's "name" as text, made a legal file name,
    // trimmed. Empty means there is no name.
    static juce::String getBaseName (const juce::var& payload);

    static constexpr const char* fileExtension = ".tolvane";

private:
    // The folder's file for a preset name, or nothing when there is no folder or the name
    // would lead out of it.
    std::optional<juce::File> getPresetFile (const juce::String& name) const;
    bool prepareFolder() const;

    juce::File folder;
};
