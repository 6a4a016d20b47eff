#include "RegularFile.h"

#if JUCE_WINDOWS
#include <filesystem>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace RegularFile
{
#if JUCE_WINDOWS
std::optional<juce::MemoryBlock> read (const juce::File& file, juce::int64 maxBytes)
{
    std::error_code error;

    if (! std::filesystem::is_regular_file (std::filesystem::path (file.getFullPathName().toWideCharPointer()), error))
        return std::nullopt;

    juce::FileInputStream in (file);

    if (! in.openedOk() || in.getTotalLength() > maxBytes)
        return std::nullopt;

    // The size is checked again on what arrives, in case the file grew since.
    juce::MemoryBlock bytes;

    if ((juce::int64) in.readIntoMemoryBlock (bytes, maxBytes + 1) > maxBytes)
        return std::nullopt;

    return bytes;
}
#else
std::optional<juce::MemoryBlock> read (const juce::File& file, juce::int64 maxBytes)
{
    // Opening a pipe without a writer blocks unless asked not to; what was opened is then
    // checked, not the path, which could have been swapped in between.
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

    if (fd < 0)
        return std::nullopt;

    std::optional<juce::MemoryBlock> result;
    struct stat info
    {};

    if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_size <= maxBytes)
    {
        // Read to the end, in case the file grew since, but never past the cap.
        juce::MemoryOutputStream bytes;
        char buffer[16384];
        juce::int64 total = 0;
        ssize_t n = 0;

        while (total <= maxBytes && (n = ::read (fd, buffer, sizeof (buffer))) > 0)
        {
            bytes.write (buffer, (size_t) n);
            total += n;
        }

        if (n == 0 && total <= maxBytes)
            result = bytes.getMemoryBlock();
    }

    ::close (fd);
    return result;
}
#endif
} // namespace RegularFile
