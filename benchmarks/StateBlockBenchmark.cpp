// How long a restore takes to decide on a state block: the hostile blocks of the tests (all
// refused), the block a fresh instance writes, and the largest blocks the screening lets
// through (1 MiB of attribute text; 4096 attributes in all; 1000 elements; nesting 8 deep).
// Prints the median and the slowest of nine runs of each, in milliseconds.
//
// Run by hand: build/benchmarks/tolvane_state_benchmark

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "HostileXml.h"
#include "TolvaneAudioProcessor.h"

namespace
{
std::vector<double> restoreTimesMs (const std::string& block, int runs)
{
    std::vector<double> times;

    for (int i = 0; i < runs; ++i)
    {
        TolvaneAudioProcessor processor;
        const auto start = std::chrono::steady_clock::now();
        processor.setStateInformation (block.data(), (int) block.size());
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        times.push_back (took.count());
    }

    std::sort (times.begin(), times.end());
    return times;
}

std::string manyElements (int elements, int attributes)
{
    std::string xml = "<TolvaneDelay>";

    for (int e = 0; e < elements; ++e)
    {
        xml += "<X";

        for (int a = 0; a < attributes; ++a)
            xml += " a" + std::to_string (a) + "=\"" + std::to_string (e) + "\"";

        xml += "/>";
    }

    return xml + "</TolvaneDelay>";
}

void print (const char* name, const std::string& block)
{
    const auto times = restoreTimesMs (block, 9);
    std::printf ("%-36s %10zu bytes   median %8.3f ms   slowest %8.3f ms\n", name, block.size(), times[times.size() / 2], times.back());
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;

    for (const auto& fixture : hostile::stateBlocks())
        print (fixture.name, hostile::stateBlockBytes (fixture));

    juce::MemoryBlock fresh;
    TolvaneAudioProcessor().getStateInformation (fresh);
    print ("FreshInstance", std::string (static_cast<const char*> (fresh.getData()), fresh.getSize()));

    print ("Accepted1MiBAttribute", hostile::block ("<TolvaneDelay x=\"" + std::string (1024 * 1024 - 40, '7') + "\"/>"));
    print ("Accepted64ElementsOf64Attributes", hostile::block (manyElements (63, 64)));
    print ("Accepted999ElementsOf4Attributes", hostile::block (manyElements (999, 4)));
    print ("Refused999ElementsOf64Attributes", hostile::block (manyElements (999, 64)));
    print ("AcceptedNesting8", hostile::block (hostile::nested (7, true)));
    return 0;
}
