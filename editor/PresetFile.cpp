#include "PresetFile.h"

#include "RegularFile.h"

#include <filesystem>
#include <optional>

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
// One pass over the text as JSON's parser sees it (quoted texts skipped), which refuses
// nesting deeper than maxDepth (the parser recurses once per level, so a file of a million
// "[" would overflow the stack) and puts null in place of every number whose whole part or
// exponent has more digits than the parser's integer arithmetic holds (it would overflow,
// which is undefined behaviour). Such a number is no usable value anyway. Empty when the
// text nests too deep.
std::optional<juce::String> screened (const juce::String& text, int maxDepth)
{
    juce::String result;
    result.preallocateBytes (text.getNumBytesAsUTF8());
    int depth = 0;
    juce::juce_wchar quote = 0;
    auto copiedUpTo = text.getCharPointer();

    const auto isDigit = [] (juce::juce_wchar c) { return c >= '0' && c <= '9'; };

    // Significant digits of the run of digits at p, which is moved past it.
    const auto digitRun = [&] (juce::String::CharPointerType& p) {
        int significant = 0;

        for (; isDigit (*p); ++p)
            if (significant > 0 || *p != '0')
                ++significant;

        return significant;
    };

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto start = p;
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
                return std::nullopt;
        }
        else if (c == '}' || c == ']')
        {
            --depth;
        }
        else if (c == '-' || isDigit (c))
        {
            // The parser allows white space after a minus sign.
            p = c == '-' ? p.findEndOfWhitespace() : start;

            const auto wholeDigits = digitRun (p);
            int exponentDigits = 0;

            if (*p == '.')
            {
                ++p;
                digitRun (p);
            }

            if (*p == 'e' || *p == 'E')
            {
                ++p;

                if (*p == '+' || *p == '-')
                    ++p;

                exponentDigits = digitRun (p);
            }

            if (wholeDigits > 18 || exponentDigits > 9)
            {
                result.appendCharPointer (copiedUpTo, start);
                result << "null";
                copiedUpTo = p;
            }
        }
    }

    result.appendCharPointer (copiedUpTo, text.getCharPointer().findTerminatingNull());
    return result;
}
}

bool isPresetValues (const juce::var& value)
{
    return value.getDynamicObject() != nullptr;
}

juce::var read (const juce::File& file)
{
    const auto bytes = RegularFile::read (file, maxBytes);

    if (! bytes.has_value())
        return {};

    const auto text = screened (juce::String::createStringFromData (bytes->getData(), (int) bytes->getSize()), maxNesting);

    if (! text.has_value())
        return {};

    return juce::JSON::parse (*text);
}

juce::MemoryBlock toBytes (const juce::var& value)
{
    juce::MemoryOutputStream out;
    out.writeText (juce::JSON::toString (value, juce::JSON::FormatOptions {}), false, false, "\r\n");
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
