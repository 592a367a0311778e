#pragma once

#include <string>

namespace kalvendo::test {

struct CommandRun {
    int exitCode = -1;
    std::string output; // standard output and standard error together
};

// Runs a shell command line and collects what it prints.
CommandRun runShell(const std::string& command);

// Whether a program of this name is on the PATH.
bool haveProgram(const std::string& name);

// Quotes a text for the shell.
std::string shellQuoted(const std::string& text);

// True when tests run under CI, where a missing tool is a failure, not a skip.
bool underCi();

} // namespace kalvendo::test
