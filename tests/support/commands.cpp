/*
 * Runs command lines through popen and turns the wait status into a plain exit code, which the
 * program lookup then compares with 0.
 */
#include "support/commands.h"

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>

namespace kalvendo::test {

CommandRun runShell(const std::string& command) {
    CommandRun run;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        run.output.append(buffer, n);
    const int status = ::pclose(pipe);
    // A shell ended by a signal has no exit status and gives -1, the same value as when popen
    // fails.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

bool haveProgram(const std::string& name) {
    return runShell("command -v " + shellQuoted(name) + " >/dev/null").exitCode == 0;
}

std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    // For it's the result is 'it'\''s': the quotes close, an escaped quote follows, and they open
    // again.
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

bool underCi() {
    const char* ci = std::getenv("CI");
    return ci && *ci;
}

} // namespace kalvendo::test
