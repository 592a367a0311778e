#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kalvendo {

// The file URL of an absolute path, made from the path's bytes: letters, digits,
// "/" and the characters that a URL path may carry as they are stay, every other
// byte becomes %XX. So a name whose bytes are not UTF-8 keeps them exactly.
std::string fileUrl(std::string_view path);

// A text/uri-list of files: the file URL of each path, each line ended by CR LF.
std::string uriList(const std::vector<std::string>& paths);

// The paths as plain text, one a line.
std::string pathLines(const std::vector<std::string>& paths);

} // namespace kalvendo
