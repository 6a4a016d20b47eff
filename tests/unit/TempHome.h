#pragma once
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

// Raw bytes as a std::string, which a failing test prints readably.
inline std::string asBytes (const juce::MemoryBlock& block)
{
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}

inline std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock content;
    file.loadFileAsData (content);
    return asBytes (content);
}

// Points HOME, XDG_CONFIG_HOME and XDG_DATA_HOME, and the working directory, at a fresh
// temporary folder for the life of the object, so a test never sees or touches the user's
// files, and parallel tests never share one. Everything is put back afterwards.
class TempHome
{
public:
    TempHome()
        : root (juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getChildFile ("tolvane-home-" + juce::Uuid().toString())),
          previousDirectory (juce::File::getCurrentWorkingDirectory())
    {
        root.getChildFile ("cwd").createDirectory();
        root.getChildFile ("cwd").setAsCurrentWorkingDirectory();

        for (auto* name : variableNames)
            saved[name] = read (name);

        set ("HOME", root.getFullPathName());
        set ("XDG_CONFIG_HOME", root.getChildFile (".config").getFullPathName());
        set ("XDG_DATA_HOME", root.getChildFile (".local/share").getFullPathName());
    }

    ~TempHome()
    {
        for (auto& [name, value] : saved)
        {
            if (value.has_value())
                set (name.c_str(), juce::String (*value));
            else
                unset (name.c_str());
        }

        previousDirectory.setAsCurrentWorkingDirectory();
        root.deleteRecursively();
    }

    // Every file under the temporary home (links not followed) with its content.
    std::map<juce::String, std::string> snapshot() const
    {
        std::map<juce::String, std::string> files;

        for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFiles,
                                                                juce::File::FollowSymlinks::no))
            files[entry.getFile().getFullPathName()] = bytesOf (entry.getFile());

        return files;
    }

    static void set (const char* name, const juce::String& value)
    {
#if JUCE_WINDOWS
        _putenv_s (name, value.toRawUTF8());
#else
        setenv (name, value.toRawUTF8(), 1);
#endif
    }

    static void unset (const char* name)
    {
#if JUCE_WINDOWS
        _putenv_s (name, "");
#else
        unsetenv (name);
#endif
    }

    const juce::File root;

private:
    static std::optional<std::string> read (const char* name)
    {
        if (auto* value = std::getenv (name))
            return std::string (value);

        return std::nullopt;
    }

    static constexpr const char* variableNames[] { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME" };

    const juce::File previousDirectory;
    std::map<std::string, std::optional<std::string>> saved;
};
