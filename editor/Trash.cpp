#include "Trash.h"
#include "Utf8Prefix.h"

#if JUCE_LINUX || JUCE_BSD
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Trash
{
#if JUCE_LINUX || JUCE_BSD

namespace
{
// Joined by hand: getChildFile() would take a name that starts with "~" for a home folder.
juce::File childOf (const juce::File& folder, const juce::String& name)
{
    return juce::File (folder.getFullPathName() + "/" + name);
}

bool makePrivateFolder (const juce::File& folder)
{
    return folder.isDirectory()
           || ::mkdir (folder.getFullPathName().toRawUTF8(), 0700) == 0
           || folder.isDirectory();
}

// The record's Path key holds the original path URL-escaped, with its slashes kept.
juce::String escapePath (const juce::String& path)
{
    juce::String escaped;

    for (auto* p = path.toRawUTF8(); *p != 0; ++p)
    {
        const auto c = (unsigned char) *p;
        const auto keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                          || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';

        if (keep)
            escaped << (char) c;
        else
            escaped << '%' << juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();
    }

    return escaped;
}

juce::String makeRecord (const juce::File& file)
{
    return "[Trash Info]\nPath=" + escapePath (file.getFullPathName())
           + "\nDeletionDate=" + juce::Time::getCurrentTime().formatted ("%Y-%m-%dT%H:%M:%S") + "\n";
}

bool writeAll (int fd, const juce::String& text)
{
    auto* data = text.toRawUTF8();
    auto left = text.getNumBytesAsUTF8();

    while (left > 0)
    {
        const auto written = ::write (fd, data, left);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
            return false;

        data += written;
        left -= (size_t) written;
    }

    return true;
}

// A file's name in the trash carries the record's extension in info/, and a file name
// holds at most 255 bytes: a long name is shortened there (its record keeps the full path).
constexpr size_t maxNameBytes = 255;
constexpr const char* recordExtension = ".trashinfo";

enum class Claim
{
    taken,
    nameInUse,
    failed
};

// The record is created first and exclusively, as the freedesktop.org trash standard asks,
// so that two programs trashing at the same moment can never pick the same name.
Claim claimName (const juce::File& record, const juce::String& text)
{
    const auto fd = ::open (record.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);

    if (fd < 0)
        return errno == EEXIST ? Claim::nameInUse : Claim::failed;

    const auto written = writeAll (fd, text);

    if (::close (fd) != 0 || ! written)
    {
        record.deleteFile();
        return Claim::failed;
    }

    return Claim::taken;
}
}

juce::File getHomeTrashFolder()
{
    auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});

    // A relative path in the variable is to be ignored (XDG Base Directory standard).
    if (! dataHome.startsWithChar ('/'))
    {
        const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

        if (home == juce::File())
            return {};

        dataHome = home.getFullPathName() + "/.local/share";
    }

    return juce::File (dataHome + "/Trash");
}

bool moveToTrash (const juce::File& file)
{
    if (! file.exists())
        return true;

    const auto trash = getHomeTrashFolder();

    if (trash == juce::File())
        return false;

    const auto filesFolder = childOf (trash, "files");
    const auto infoFolder = childOf (trash, "info");

    trash.getParentDirectory().createDirectory();

    if (! (makePrivateFolder (trash) && makePrivateFolder (filesFolder) && makePrivateFolder (infoFolder)))
        return false;

    const auto record = makeRecord (file);
    const auto stem = file.getFileNameWithoutExtension();
    const auto extension = file.getFileExtension();

    for (int attempt = 1; attempt <= 1000; ++attempt)
    {
        const auto tail = (attempt == 1 ? juce::String() : " (" + juce::String (attempt) + ")") + extension;
        const auto fits = (stem + tail + recordExtension).getNumBytesAsUTF8() <= maxNameBytes;
        const auto name = attempt == 1 && fits ? file.getFileName()
                                               : utf8PrefixWithin (stem, maxNameBytes - (tail + recordExtension).getNumBytesAsUTF8()) + tail;
        const auto recordFile = childOf (infoFolder, name + recordExtension);
        const auto claim = claimName (recordFile, record);

        if (claim == Claim::nameInUse)
            continue;

        if (claim == Claim::failed)
            return false;

        const auto destination = childOf (filesFolder, name);

        // A file left in files/ without its record still owns its name.
        if (destination.exists() || destination.isSymbolicLink())
        {
            recordFile.deleteFile();
            continue;
        }

        if (file.moveFileTo (destination))
            return true;

        recordFile.deleteFile();
        return false;
    }

    return false;
}

#else

bool moveToTrash (const juce::File& file)
{
    return file.moveToTrash();
}

#endif
} // namespace Trash
