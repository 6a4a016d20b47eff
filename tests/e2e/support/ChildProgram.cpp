/*
 * Starts a program in a forked child whose standard output and error are appended to a file, with
 * the given variables set over the environment it inherits.
 */
#include "ChildProgram.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

namespace e2e
{
pid_t startProgram (const juce::StringArray& command, const juce::File& output, const juce::StringPairArray& environment)
{
    // Made before the fork: after it, the child may only call what is safe between fork and exec.
    std::vector<std::string> arguments;

    for (const auto& a : command)
        arguments.push_back (a.toStdString());

    std::vector<char*> argv;

    for (auto& a : arguments)
        argv.push_back (a.data());

    argv.push_back (nullptr);

    const auto outputPath = output.getFullPathName().toStdString();
    std::vector<std::pair<std::string, std::string>> variables;

    for (const auto& name : environment.getAllKeys())
        variables.emplace_back (name.toStdString(), environment[name].toStdString());

    const auto pid = fork();

    if (pid == 0)
    {
        const auto out = open (outputPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);

        // The child ends with 126 when the output file cannot be opened or put in place of
        // descriptors 1 and 2, and with 127 when execvp returns, so the two failures can be told
        // apart in its exit status.
        if (out < 0 || dup2 (out, 1) < 0 || dup2 (out, 2) < 0)
            _exit (126);

        // Descriptors 3 to 4095 are closed, so pipes held by this process do not live on in the
        // program.
        for (int fd = 3; fd < 4096; ++fd)
            close (fd);

        for (const auto& [name, value] : variables)
            setenv (name.c_str(), value.c_str(), 1);

        execvp (argv[0], argv.data());
        _exit (127);
    }

    return pid;
}
} // namespace e2e
