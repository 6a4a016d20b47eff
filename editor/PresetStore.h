#pragma once
#include <juce_core/juce_core.h>
#include <optional>

// User presets as files, one per preset, in <Documents>/Tolvane Delay/Presets.
//
// Every operation touches only files directly inside the folder, and asks for the folder's
// creation first. A preset file is read only when it is a regular file of at most
// PresetFile::maxBytes holding a JSON object; anything else is passed over.
//
// A preset's name is its file's name without the extension, always: the name rule below
// decides it when a preset is saved, an imported file keeps its own, and delete looks for the
// file that the list named, whatever its name holds.
class PresetStore
{
public:
    // The presets folder; asks for its creation (missing parents included) on every call.
    // Empty when the documents folder is unknown, so that nothing lands at a drive's root.
    static juce::File getPresetsFolder();

    explicit PresetStore (juce::File folder); // tests pass a temp folder; the editor passes getPresetsFolder()

    // "presetSave" payload {name, data}: the name the written file got, or nothing when no
    // file was written (no name left by the rule, data that is no object, a failed write).
    std::optional<juce::String> savePreset (const juce::var& payload);
    // "presetDelete" payload {name}: moves the file listed under exactly that name to the
    // trash. True when it went.
    bool deletePreset (const juce::var& payload);
    // The "presetList" payload {items: [{name, data}, ...]}.
    juce::var presetList() const;
    // The import of a chosen file: the "presetLoaded" payload {name, data} when the file was
    // taken and is now in the folder under that name (the caller then sends "presetList" and
    // then "presetLoaded"), nothing otherwise.
    std::optional<juce::var> importPreset (const juce::File& chosen);

    // The name rule of save: the payload's "name" as text, made a legal file name without
    // control characters, trimmed, without leading points, and cut to fit a file name. Empty
    // means there is no name.
    static juce::String getBaseName (const juce::var& payload);
    static juce::String makeBaseName (const juce::String& name);

    // The longest start of `name` that, with the extension, fits in a file name's 255 bytes of
    // UTF-8 (the tightest limit of the usual file systems), cut between two characters.
    static juce::String fitToFileName (const juce::String& name);

    static constexpr const char* fileExtension = ".tolvane";
    static constexpr int maxFileNameBytes = 255;

private:
    // The folder's file for a preset name, or nothing when there is no folder or the name
    // would lead out of it.
    std::optional<juce::File> getPresetFile (const juce::String& name) const;
    // The files that the list reads, in the folder's order.
    juce::Array<juce::File> findPresetFiles() const;
    bool prepareFolder() const;

    juce::File folder;
};
