#include "PresetFile.h"

#include <filesystem>

namespace PresetFile
{
std::filesystem::path toPath (const juce::File& file)
{
   #if JUCE_WINDOWS
    return std::filesystem::path (file.getFullPathName().toWideCharPointer());
   #else
    return std::filesystem::path (file.getFullPathName().toRawUTF8());
   #endif
}

namespace
{
    // Reading a pipe or a device (a link to /dev/zero, say) could block or never end.
    bool isRegularFile (const juce::File& file)
    {
        std::error_code error;
        return std::filesystem::is_regular_file (toPath (file), error);
    }

    // Follows the parser's view of the text: brackets inside quoted texts do not count, and
    // the parser stops at its first error, before which both agree on the depth.
    bool nestsWithin (const juce::String& text, int maxDepth)
    {
        int depth = 0;
        juce::juce_wchar quote = 0;

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();

            if (quote != 0)
            {
                if (c == '\\' && ! p.isEmpty())
                    ++p;
                else if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '{' || c == '[')
            {
                if (++depth > maxDepth)
                    return false;
            }
            else if (c == '}' || c == ']')
            {
                --depth;
            }
        }

        return true;
    }
}

bool isPresetValues (const juce::var& value)
{
    return value.getDynamicObject() != nullptr;
}

juce::var read (const juce::File& file)
{
    if (! isRegularFile (file))
        return {};

    juce::FileInputStream in (file);

    if (! in.openedOk() || in.getTotalLength() > maxBytes)
        return {};

    // The size is checked again on what arrives, in case the file grew since.
    juce::MemoryBlock bytes;

    if ((juce::int64) in.readIntoMemoryBlock (bytes, maxBytes + 1) > maxBytes)
        return {};

    const auto text = juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize());

    if (! nestsWithin (text, maxNesting))
        return {};

    return juce::JSON::parse (text);
}

juce::MemoryBlock toBytes (const juce::var& value)
{
    juce::MemoryOutputStream out;
    out.writeText (juce::JSON::toString (value, juce::JSON::FormatOptions{}), false, false, "\r\n");
    return out.getMemoryBlock();
}

bool write (const juce::File& target, const juce::var& value)
{
    const auto bytes = toBytes (value);

    // Named apart from the target: JUCE's own temporary name adds 14 bytes to the target's, so a
    // name near the file system's limit could never be written, and it ends in the extension,
    // so a leftover would be listed as a preset.
    const auto folder = target.getParentDirectory();
    const juce::TemporaryFile temp (target, folder.getNonexistentChildFile (".tolvane-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()),
                                                                              ".tmp", false));

    {
        juce::FileOutputStream out (temp.getFile());

        if (out.failedToOpen())
            return false;

        out.write (bytes.getData(), bytes.getSize());
        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    // JUCE's File::replaceWithText moves its temporary file into place however the write went,
    // and a short write leaves the stream's status clean: only the size tells.
    return temp.getFile().getSize() == (juce::int64) bytes.getSize()
        && temp.overwriteTargetFileWithTemporary();
}
} // namespace PresetFile
