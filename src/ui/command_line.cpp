/*
 * Sorts the arguments in two passes: the first looks only for help and version before "--", the
 * second collects the files and rejects unknown options. Errors come back as a StartRequest and
 * the texts as strings, so nothing here prints or exits.
 */
#include "ui/command_line.h"

#include "core/version.h"

#include <algorithm>

namespace kalvendo {

namespace {

// A lone "-" is too short to be an option and counts as a file name.
bool isOption(const std::string& arg) {
    return arg.size() > 1 && arg.front() == '-';
}

StartRequest failure(std::string why) {
    StartRequest request;
    request.kind = StartRequest::Kind::Error;
    request.error = std::move(why);
    return request;
}

} // namespace

StartRequest readCommandLine(const std::vector<std::string>& args) {
    // Without "--" this is args.end(), and every argument may be an option.
    const auto optionsEnd = std::find(args.begin(), args.end(), "--");
    StartRequest request;
    for (auto arg = args.begin(); arg != optionsEnd; ++arg) {
        if (*arg == "--help" || *arg == "-h")
            request.kind = StartRequest::Kind::Help;
        else if (*arg == "--version" && request.kind != StartRequest::Kind::Help)
            request.kind = StartRequest::Kind::Version;
    }
    if (request.kind != StartRequest::Kind::Window)
        return request;
    std::vector<std::string> files;
    for (auto arg = args.begin(); arg != args.end(); ++arg) {
        if (arg == optionsEnd)
            continue;
        // After "--" a leading dash means nothing: "-- -a.kvd" asks for the catalogue "-a.kvd",
        // while "-a.kvd" alone is an error.
        if (arg < optionsEnd && isOption(*arg))
            return failure("unknown option " + *arg);
        files.push_back(*arg);
    }
    if (files.size() > 1)
        return failure("one catalogue at a time");
    if (!files.empty())
        request.catalogue = files.front();
    return request;
}

std::string usageText() {
    return "Usage:\n"
           "  kalvendo [FILE.kvd]\n"
           "      Opens the Kalvendo window; with FILE.kvd it opens that catalogue as\n"
           "      Open Database does.\n"
           "  kalvendo --help\n"
           "  kalvendo --version\n"
           "Qt's own options, such as -platform or -style, are understood as well.\n";
}

std::string versionText() {
    return "kalvendo " + std::string(programVersion) + "\n";
}

} // namespace kalvendo
