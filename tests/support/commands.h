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

// In a GoogleTest test inside namespace kalvendo: skips the test when the program is
// not on the PATH, and fails it instead under CI.
#define REQUIRE_PROGRAM(name)                                                                      \
    do {                                                                                           \
        if (!kalvendo::test::haveProgram(name)) {                                                  \
            if (kalvendo::test::underCi())                                                         \
                FAIL() << name << " is missing";                                                   \
            GTEST_SKIP() << name << " is missing";                                                 \
        }                                                                                          \
    } while (false)
