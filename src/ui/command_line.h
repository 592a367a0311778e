#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kalvendo {

// What kalvendo's command line asks for: the window, optionally with a catalogue
// to open, a text to print, or nothing it understands.
struct StartRequest {
    enum class Kind { Window, Help, Version, Error };
    Kind kind = Kind::Window;
    std::optional<std::string> catalogue;
    std::string error;
};

// Reads the arguments after the program's name. --help and --version win over
// anything else before "--", so they can be answered before the window toolkit has
// taken its own options out.
StartRequest readCommandLine(const std::vector<std::string>& args);

std::string usageText();
std::string versionText();

} // namespace kalvendo
