#include "EditorSettingsFile.h"

#include "RegularFile.h"
#include "XmlScreening.h"

#include <cmath>
#include <cstring>
#include <limits>

juce::File EditorSettingsFile::getSettingsFile()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                            .getChildFile ("Tolvane Delay");
    folder.createDirectory();
    return folder.getChildFile ("settings.xml");
}

float EditorSettingsFile::loadWindowScale()
{
    return readWindowScale (getSettingsFile());
}

float EditorSettingsFile::readWindowScale (const juce::File& file)
{
    // Read the way preset files are read, and screened as state blocks are, because JUCE's
    // parser hangs or crashes on some documents and reads files that a DOCTYPE names.
    const auto bytes = RegularFile::read (file, (juce::int64) XmlScreening::ourFiles.maxBytes);

    if (! bytes.has_value())
        return defaultWindowScale;

    // A byte-order mark from a text editor is passed over, as JUCE's file parser does.
    const auto* text = static_cast<const char*> (bytes->getData());
    auto size = bytes->getSize();

    if (size >= 3 && std::memcmp (text, "\xef\xbb\xbf", 3) == 0)
    {
        text += 3;
        size -= 3;
    }

    if (! XmlScreening::isPlainDocument (text, size))
        return defaultWindowScale;

    const auto xml = juce::parseXML (juce::String::fromUTF8 (text, (int) size));

    if (xml == nullptr)
        return defaultWindowScale;

    const auto scale = xml->getDoubleAttribute ("windowScale2", static_cast<double> (defaultWindowScale));

    // "nan", "inf" or a number beyond the float range is no scale at all.
    if (! std::isfinite (scale) || std::abs (scale) > static_cast<double> (std::numeric_limits<float>::max()))
        return defaultWindowScale;

    return static_cast<float> (scale);
}

void EditorSettingsFile::saveWindowScale (float scale)
{
    juce::XmlElement settings ("TolvaneDelaySettings");
    settings.setAttribute ("windowScale2", static_cast<double> (scale));
    settings.writeTo (getSettingsFile());
}
