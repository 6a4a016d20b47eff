#include "PresetStore.h"
#include "PresetFile.h"
#include "Trash.h"
#include "Utf8Prefix.h"

#include <cstring>
#include <filesystem>

namespace
{
// Two spellings of one file: another letter case on a case-blind disk, or a path through a
// link. Comparing the texts without regard to case instead would, on Linux, take
// "Dub.TOLVANE" for "Dub.tolvane" and import nothing.
bool isSameFile (const juce::File& a, const juce::File& b)
{
    std::error_code error;
    return a == b || std::filesystem::equivalent (PresetFile::toPath (a), PresetFile::toPath (b), error);
}

// Control characters: Windows refuses them in file names, and nobody could see them.
juce::String withoutControlCharacters (const juce::String& text)
{
    juce::String kept;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        if (const auto c = p.getAndAdvance(); c >= 0x20 && c != 0x7f)
            kept += c;

    return kept;
}

juce::var makeItem (const juce::String& name, const juce::var& data)
{
    juce::DynamicObject::Ptr item (new juce::DynamicObject());
    item->setProperty ("name", name);
    item->setProperty ("data", data);
    return juce::var (item.get());
}
}

juce::File PresetStore::getPresetsFolder()
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

    if (documents.getFullPathName().isEmpty())
        return {};

    auto presets = documents.getChildFile ("Tolvane Delay").getChildFile ("Presets");
    presets.createDirectory();
    return presets;
}

PresetStore::PresetStore (juce::File folderToUse)
    : folder (std::move (folderToUse))
{
}

juce::String PresetStore::getBaseName (const juce::var& payload)
{
    return makeBaseName (payload["name"].toString());
}

juce::String PresetStore::makeBaseName (const juce::String& name)
{
    const auto legal = withoutControlCharacters (juce::File::createLegalFileName (name));

    // Leading points would hide the file from file managers ("." and ".." are no names at
    // all); trimmed again after the cut, which can uncover a space.
    return fitToFileName (legal.trim().trimCharactersAtStart (". ")).trim();
}

juce::String PresetStore::fitToFileName (const juce::String& name)
{
    return utf8PrefixWithin (name, (size_t) maxFileNameBytes - std::strlen (fileExtension));
}

bool PresetStore::prepareFolder() const
{
    if (folder == juce::File())
        return false;

    folder.createDirectory();
    return true;
}

std::optional<juce::File> PresetStore::getPresetFile (const juce::String& name) const
{
    if (! prepareFolder())
        return {};

    // Joined by hand: getChildFile() reads a name that starts with "~" as a home folder and
    // lets "../" climb out.
    const auto fileName = name + fileExtension;
    const juce::File file (folder.getFullPathName() + juce::File::getSeparatorString() + fileName);

    if (file.getParentDirectory() != folder || file.getFileName() != fileName)
        return {};

    return file;
}

std::optional<juce::String> PresetStore::savePreset (const juce::var& payload)
{
    const auto baseName = getBaseName (payload);
    const auto data = payload["data"];

    if (baseName.isEmpty() || ! PresetFile::isPresetValues (data))
        return {};

    if (const auto file = getPresetFile (baseName); file && PresetFile::write (*file, data))
        return baseName;

    return {};
}

bool PresetStore::deletePreset (const juce::var& payload)
{
    // The page names a preset as the list named it, so the name is looked for among the listed
    // files as it is: the name rule could lead to another preset's file, or to none.
    const auto name = payload["name"].toString();

    if (name.isEmpty())
        return false;

    for (const auto& file : findPresetFiles())
        if (file.getFileNameWithoutExtension() == name)
            return Trash::moveToTrash (file);

    return false;
}

juce::Array<juce::File> PresetStore::findPresetFiles() const
{
    juce::Array<juce::File> files;

    if (! prepareFolder())
        return files;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + fileExtension))
    {
        // JUCE's Linux listing matches the pattern without regard to case, but there the
        // disk tells "x.TOLVANE" from "x.tolvane", and save and import only write the latter.
        if (juce::File::areFileNamesCaseSensitive() && file.getFileExtension() != fileExtension)
            continue;

        files.add (file);
    }

    return files;
}

juce::var PresetStore::presetList() const
{
    juce::Array<juce::var> items;

    for (const auto& file : findPresetFiles())
    {
        const auto data = PresetFile::read (file);

        if (PresetFile::isPresetValues (data))
            items.add (makeItem (file.getFileNameWithoutExtension(), data));
    }

    juce::DynamicObject::Ptr payload (new juce::DynamicObject());
    payload->setProperty ("items", items);
    return juce::var (payload.get());
}

std::optional<juce::var> PresetStore::importPreset (const juce::File& chosen)
{
    if (chosen.getFullPathName().isEmpty() || ! chosen.existsAsFile())
        return {};

    auto data = PresetFile::read (chosen);

    // Values wrapped in a "data" member are taken out of it, one level deep only.
    if (auto* object = data.getDynamicObject(); object != nullptr && object->hasProperty ("data"))
    {
        // Copied out first: assigning straight from the member would free the wrapper, and the
        // member with it, in the middle of the copy.
        const auto inner = object->getProperty ("data");
        data = inner;
    }

    if (! PresetFile::isPresetValues (data))
        return {};

    // The file keeps its own name, shortened only where the extension would not fit after it.
    const auto name = fitToFileName (chosen.getFileNameWithoutExtension());
    const auto target = name.isEmpty() ? std::nullopt : getPresetFile (name);

    if (! target.has_value())
        return {};

    // A preset is reported only once its file is in the folder.
    if (! isSameFile (*target, chosen) && ! PresetFile::write (*target, data))
        return {};

    return makeItem (name, data);
}
