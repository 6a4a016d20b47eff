#include "EditorSettingsFile.h"

#include <cmath>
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
    const auto xml = juce::XmlDocument (getSettingsFile()).getDocumentElement();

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
