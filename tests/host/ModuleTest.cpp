/*
 * Checks the built bundle's identity in three independent ways: through a host's scan and a loaded
 * instance, both funnelled through expectIdentity so they must agree; through the bundle's
 * moduleinfo.json, made strict before parsing; and through the symbols the binary exports, opened
 * directly with DynamicLibrary. moduleBinary derives the binary's path from the bundle's file
 * name, and the class checks rely on the order in which moduleinfo.json lists the classes.
 */
#include "HostedPluginTest.h"

#include <regex>

namespace
{
void expectIdentity (const juce::PluginDescription& d)
{
    EXPECT_EQ (d.name, "Tolvane Delay");
    EXPECT_EQ (d.manufacturerName, "Dalvenko");
    EXPECT_EQ (d.version, "1.1.3");
    EXPECT_EQ (d.category, "Fx|Delay");
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_FALSE (d.isInstrument);
}

// The VST3 SDK writes moduleinfo.json with trailing commas, which strict JSON refuses.
juce::var parseModuleInfo (const juce::File& file)
{
    // Matches a comma followed by optional whitespace and a closing bracket or brace, keeping
    // everything but the comma through $1, so "[1, 2,\n]" becomes "[1, 2\n]".
    const std::regex trailingComma (R"(,(\s*[\]}]))");
    const auto strict = std::regex_replace (file.loadFileAsString().toStdString(), trailingComma, "$1");
    // A text that still fails to parse gives a void var, which the caller's isObject assertion
    // reports instead of letting every lookup come back empty.
    return juce::JSON::parse (juce::String (strict));
}

// For a bundle "Name.vst3" on Linux this gives Contents/x86_64-linux/Name.so; only the x86_64
// folders are looked in.
juce::File moduleBinary (const juce::File& bundle)
{
    const auto name = bundle.getFileNameWithoutExtension();
#if JUCE_WINDOWS
    return bundle.getChildFile ("Contents/x86_64-win").getChildFile (name + ".vst3");
#else
    return bundle.getChildFile ("Contents/x86_64-linux").getChildFile (name + ".so");
#endif
}
} // namespace

TEST (Module, scanDescribesTheDelay)
{
    expectIdentity (hosted::describe (hosted::builtBundle()));
}

TEST_F (HostedPluginTest, loadedInstanceDescribesTheDelay)
{
    const auto d = plugin->getPluginDescription();
    expectIdentity (d);
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);

    EXPECT_EQ (plugin->getName(), "Tolvane Delay");
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_EQ (plugin->getLatencySamples(), 0);

    // The tail length is asked only once the instance is prepared.
    plugin->prepareToPlay (sampleRate, blockSize);
    EXPECT_DOUBLE_EQ (plugin->getTailLengthSeconds(), 10.0);
}

TEST (Module, moduleInfoListsThreeClasses)
{
    const auto info = parseModuleInfo (hosted::builtBundle().getChildFile ("Contents/Resources/moduleinfo.json"));
    ASSERT_TRUE (info.isObject()) << "moduleinfo.json does not parse";

    EXPECT_EQ (info["Name"].toString(), "Tolvane Delay");
    EXPECT_EQ (info["Version"].toString(), "1.1.3");

    const auto factory = info["Factory Info"];
    EXPECT_EQ (factory["Vendor"].toString(), "Dalvenko");
    // hasProperty tells a missing key apart from one that is present but empty; both keys must
    // exist with empty values.
    EXPECT_TRUE (factory.hasProperty ("URL") && factory["URL"].toString().isEmpty());
    EXPECT_TRUE (factory.hasProperty ("E-Mail") && factory["E-Mail"].toString().isEmpty());

    const auto* classes = info["Classes"].getArray();
    ASSERT_NE (classes, nullptr);
    // Asserted, so the loop and the fixed indices 0 and 1 below never run past the array.
    ASSERT_EQ (classes->size(), 3);

    juce::StringArray categories;

    for (const auto& c : *classes)
    {
        SCOPED_TRACE (c["Category"].toString());
        categories.add (c["Category"].toString());
        EXPECT_EQ (c["Name"].toString(), "Tolvane Delay");
        EXPECT_EQ (c["Vendor"].toString(), "Dalvenko");
        EXPECT_EQ (c["Version"].toString(), "1.1.3");
        EXPECT_EQ (c["SDKVersion"].toString(), "VST 3.7.12");
        // Class IDs end in the manufacturer code "Dlvk" and the plug-in code "Tvdl".
        EXPECT_TRUE (c["CID"].toString().endsWith ("446C766B5476646C"));
    }

    // StringArray equality is order-sensitive, so this also pins the order of the classes, which
    // the sub-category loop below depends on.
    EXPECT_EQ (categories, juce::StringArray ({ "Audio Module Class", "Component Controller Class",
                                                "Plugin Compatibility Class" }));

    // The compatibility class carries no sub categories; the other two say what the effect is.
    for (int i = 0; i < 2; ++i)
    {
        // Indices 0 and 1 are the audio module and controller classes, as the order checked above
        // guarantees.
        const auto* sub = (*classes)[i]["Sub Categories"].getArray();
        ASSERT_NE (sub, nullptr);
        EXPECT_EQ (*sub, juce::Array<juce::var> ({ "Fx", "Delay" }));
    }
}

TEST (Module, binaryExportsTheVst3EntryPoints)
{
    const auto binary = moduleBinary (hosted::builtBundle());
    ASSERT_TRUE (binary.existsAsFile()) << binary.getFullPathName();

    // The module's own entry and exit functions are named per platform by the VST3 SDK.
#if JUCE_WINDOWS
    const char* present[] { "GetPluginFactory", "InitDll", "ExitDll" };
    // Each platform also checks that the other platform's entry names are not exported.
    const char* absent[] { "ModuleEntry", "ModuleExit" };
#else
    const char* present[] { "GetPluginFactory", "ModuleEntry", "ModuleExit" };
    const char* absent[] { "InitDll", "ExitDll" };
#endif

    juce::DynamicLibrary library;
    // Opening loads the module into the test process itself, outside any host.
    ASSERT_TRUE (library.open (binary.getFullPathName()));

    for (const auto* name : present)
        EXPECT_NE (library.getFunction (name), nullptr) << name;

    for (const auto* name : absent)
        EXPECT_EQ (library.getFunction (name), nullptr) << name;
}
