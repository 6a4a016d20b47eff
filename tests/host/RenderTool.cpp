// tolvane_render: renders a WAV file offline through the built Tolvane Delay VST3, loaded
// from disk by JUCE's VST3 hosting code as a DAW would load it.
//
//   tolvane_render [options] <input.wav> <output.wav> [id=value ...]
//
// Parameters are named by the plug-in's IDs (time, fb, hp, lp, res, drive, wob, mix, width,
// pan, crazy, duck, pingpong, sat, satType, agc, dryKill, bypass, sync, div; byps is the
// host's own bypass). Values are texts as a host's value entry passes them on, converted by
// the plug-in itself: numbers in the parameter's units ("time=500", "lp=2700", "pan=-1";
// values beyond the range go to its end), "on"/"off" for switches, choice names
// ("satType=Tube", "div=1/4"), letter case ignored.
//
// Options:
//   --plugin <bundle>   another .vst3 bundle (default: the one of this build)
//   --block <samples>   block size (default 512)
//   --tail <seconds>    silence appended to the input so the echoes ring out (default 0)
//   --bpm <tempo>       a play head that reports this tempo with the transport playing
//                       (default: no play head, as in the standalone program)
//
// A mono input file is played through the mono-in, stereo-out layout. The output is always
// a stereo 32-bit float WAV file at the input's sample rate, as long as the input plus the
// tail. Every parameter set is printed with the value the plug-in reports back.

#include <juce_audio_formats/juce_audio_formats.h>

#include "HostedPlugin.h"

#include <cstdlib>
#include <iostream>

namespace
{
struct Settings
{
    juce::File plugin = hosted::builtBundle();
    int blockSize = 512;
    double tailSeconds = 0.0;
    double bpm = 0.0; // 0: no play head
    juce::File input, output;
    juce::StringPairArray parameters;
};

// A host transport that plays at a fixed tempo from the start of the file.
class PlayingTransport final : public juce::AudioPlayHead
{
public:
    PlayingTransport (double bpmIn, double sampleRateIn) : bpm (bpmIn), sampleRate (sampleRateIn) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (true);
        info.setTimeInSamples (samplePosition);
        info.setTimeInSeconds ((double) samplePosition / sampleRate);
        return info;
    }

    juce::int64 samplePosition = 0;

private:
    double bpm, sampleRate;
};

// Ends the run: main prints the message and exits with the code (2 for a usage error).
struct Failure
{
    juce::String message;
    int exitCode;
};

[[noreturn]] void fail (const juce::String& message, int exitCode = 1)
{
    throw Failure { message, exitCode };
}

[[noreturn]] void usage (const juce::String& problem)
{
    fail (problem + "\nusage: tolvane_render [--plugin <bundle>] [--block <samples>] [--tail <seconds>] [--bpm <tempo>]"
                    " <input.wav> <output.wav> [id=value ...]",
          2);
}

Settings parseArguments (const juce::StringArray& args)
{
    Settings settings;
    juce::StringArray files;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const auto next = [&] {
            if (i + 1 >= args.size())
                usage (arg + " needs a value");

            return args[++i];
        };

        if (arg == "--plugin")
            settings.plugin = juce::File::getCurrentWorkingDirectory().getChildFile (next());
        else if (arg == "--block")
            settings.blockSize = next().getIntValue();
        else if (arg == "--tail")
            settings.tailSeconds = next().getDoubleValue();
        else if (arg == "--bpm")
            settings.bpm = next().getDoubleValue();
        else if (arg.startsWith ("--"))
            usage ("unknown option " + arg);
        else if (arg.containsChar ('='))
            settings.parameters.set (arg.upToFirstOccurrenceOf ("=", false, false),
                                     arg.fromFirstOccurrenceOf ("=", false, false));
        else
            files.add (arg);
    }

    if (files.size() != 2)
        usage ("need one input and one output file");

    if (settings.blockSize < 1 || settings.blockSize > 65536)
        usage ("the block size must be 1 to 65536 samples");

    if (settings.tailSeconds < 0.0 || settings.bpm < 0.0)
        usage ("--tail and --bpm cannot be negative");

    settings.input = juce::File::getCurrentWorkingDirectory().getChildFile (files[0]);
    settings.output = juce::File::getCurrentWorkingDirectory().getChildFile (files[1]);
    return settings;
}

juce::AudioBuffer<float> readInput (const juce::File& file, double& sampleRate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        fail ("cannot read " + file.getFullPathName());

    if (reader->numChannels < 1 || reader->numChannels > 2)
        fail (file.getFullPathName() + " must be mono or stereo");

    if (reader->lengthInSamples > std::numeric_limits<int>::max() / 2)
        fail (file.getFullPathName() + " is too long");

    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    sampleRate = reader->sampleRate;
    return audio;
}

void writeOutput (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    // Written beside the target and moved over it at the end, so a failed run leaves no
    // half-written file behind.
    juce::TemporaryFile temporary (file);
    auto stream = temporary.getFile().createOutputStream();

    if (stream == nullptr)
        fail ("cannot write " + file.getFullPathName());

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 2, 32, {}, 0));

    if (writer == nullptr)
        fail ("cannot write a WAV file at " + juce::String (sampleRate) + " Hz");

    stream.release(); // now owned by the writer

    if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
        fail ("writing " + file.getFullPathName() + " failed");

    writer.reset();

    if (! temporary.overwriteTargetFileWithTemporary())
        fail ("cannot replace " + file.getFullPathName());
}

juce::StringArray stepTexts (juce::AudioProcessorParameter& parameter)
{
    juce::StringArray texts;
    const auto steps = parameter.getNumSteps();

    for (int i = 0; i < steps; ++i)
        texts.add (parameter.getText ((float) i / (float) (steps - 1), 100));

    return texts;
}

bool isNumber (const juce::String& text)
{
    const auto utf8 = text.trim().toStdString();
    char* end = nullptr;
    std::strtod (utf8.c_str(), &end);
    return ! utf8.empty() && *end == '\0';
}

void setParameters (juce::AudioPluginInstance& plugin, const juce::StringPairArray& parameters)
{
    for (const auto& id : parameters.getAllKeys())
    {
        auto* parameter = hosted::findParameter (plugin, id);

        if (parameter == nullptr)
            fail ("the plug-in has no parameter " + id, 2);

        // The plug-in reads text it does not understand as 0; refuse it here instead.
        const auto text = parameters[id].trim();

        if (parameter->isDiscrete() && ! stepTexts (*parameter).contains (text, true))
            fail (id + " takes one of: " + stepTexts (*parameter).joinIntoString (", "), 2);

        if (! parameter->isDiscrete() && ! isNumber (text))
            fail (id + " takes a number", 2);

        parameter->setValueNotifyingHost (parameter->getValueForText (text));

        std::cout << id << " = " << parameter->getCurrentValueAsText() << " " << parameter->getLabel()
                  << " (normalised " << parameter->getValue() << ")" << std::endl;
    }
}

int render (const Settings& settings)
{
    double sampleRate = 0.0;
    const auto input = readInput (settings.input, sampleRate);
    const auto tail = juce::roundToInt (settings.tailSeconds * sampleRate);

    if (tail > std::numeric_limits<int>::max() / 2 - input.getNumSamples())
        fail ("the tail is too long");

    std::unique_ptr<juce::AudioPluginInstance> plugin;

    try
    {
        plugin = hosted::load (settings.plugin, sampleRate, settings.blockSize);
    }
    catch (const std::exception& e)
    {
        fail (e.what());
    }

    if (input.getNumChannels() == 1)
    {
        juce::AudioProcessor::BusesLayout monoIn;
        monoIn.inputBuses.add (juce::AudioChannelSet::mono());
        monoIn.outputBuses.add (juce::AudioChannelSet::stereo());

        if (! plugin->setBusesLayout (monoIn))
            fail ("the plug-in refuses a mono input");
    }

    setParameters (*plugin, settings.parameters);

    std::unique_ptr<PlayingTransport> transport;

    if (settings.bpm > 0.0)
    {
        transport = std::make_unique<PlayingTransport> (settings.bpm, sampleRate);
        plugin->setPlayHead (transport.get());
    }

    plugin->setNonRealtime (true);
    plugin->prepareToPlay (sampleRate, settings.blockSize);

    juce::AudioBuffer<float> audio (2, input.getNumSamples() + tail);
    audio.clear();

    for (int channel = 0; channel < input.getNumChannels(); ++channel)
        audio.copyFrom (channel, 0, input, channel, 0, input.getNumSamples());

    juce::MidiBuffer midi;

    for (int start = 0; start < audio.getNumSamples(); start += settings.blockSize)
    {
        const auto length = juce::jmin (settings.blockSize, audio.getNumSamples() - start);
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start, length);
        plugin->processBlock (block, midi);
        midi.clear();

        if (transport != nullptr)
            transport->samplePosition += length;
    }

    plugin->releaseResources();
    plugin->setPlayHead (nullptr);

    writeOutput (settings.output, audio, sampleRate);
    std::cout << "wrote " << settings.output.getFullPathName() << ": " << audio.getNumSamples() << " samples, 2 channels, "
              << sampleRate << " Hz" << std::endl;
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    try
    {
        return render (parseArguments (args));
    }
    catch (const Failure& failure)
    {
        std::cerr << "tolvane_render: " << failure.message << std::endl;
        return failure.exitCode;
    }
}
