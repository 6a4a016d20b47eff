#include "PresetStore.h"
#include "PresetFile.h"
#include "Trash.h"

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
    return juce::File::createLegalFileName (payload["name"].toString()).trim();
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

bool PresetStore::savePreset (const juce::var& payload)
{
    const auto baseName = getBaseName (payload);
    const auto data = payload["data"];

    if (baseName.isEmpty() || ! PresetFile::isPresetValues (data))
        return false;

    if (const auto file = getPresetFile (baseName))
        PresetFile::write (*file, data);

    return true;
}

void PresetStore::deletePreset (const juce::var& payload)
{
    const auto baseName = getBaseName (payload);

    if (baseName.isEmpty())
        return;

    // Only a file goes: a folder that happens to carry the extension is not a preset.
    if (const auto file = getPresetFile (baseName); file && file->existsAsFile())
        Trash::moveToTrash (*file);
}

juce::var PresetStore::presetList() const
{
    juce::Array<juce::var> items;

    if (prepareFolder())
    {
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + fileExtension))
        {
            // JUCE's Linux listing matches the pattern without regard to case, but there the
            // disk tells "x.TOLVANE" from "x.tolvane", and delete and save only reach the latter.
            if (juce::File::areFileNamesCaseSensitive() && file.getFileExtension() != fileExtension)
                continue;

            const auto data = PresetFile::read (file);

            if (PresetFile::isPresetValues (data))
                items.add (makeItem (file.getFileNameWithoutExtension(), data));
        }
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

    const auto name = chosen.getFileNameWithoutExtension();

    if (const auto target = getPresetFile (name); target && ! isSameFile (*target, chosen))
        PresetFile::write (*target, data);

    return makeItem (name, data);
}
