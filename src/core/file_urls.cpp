/*
 * Builds percent-encoded file URLs byte by byte, and joins lists of paths either as such URLs or
 * as they stand.
 */
#include "core/file_urls.h"

namespace kalvendo {

namespace {

bool keptInUrlPath(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // Without '%', '?' and '#', which a URL would read as an escape, a query or a fragment.
    return std::string_view("-._~/!$&'()*+,;=:@").find(static_cast<char>(c)) !=
           std::string_view::npos;
}

} // namespace

std::string fileUrl(std::string_view path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string url = "file://";
    url.reserve(url.size() + path.size() + 1);
    // Without this slash the first folder would be read as the URL's host.
    if (!path.starts_with('/'))
        url += '/';
    for (const char byte : path) {
        // A signed char could be negative and index outside hex; byte 0xE9 gives 14 and 9, so %E9.
        const auto c = static_cast<unsigned char>(byte);
        if (keptInUrlPath(c)) {
            url += byte;
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 0x0F];
        }
    }
    return url;
}

std::string uriList(const std::vector<std::string>& paths) {
    std::string list;
    for (const std::string& path : paths) {
        list += fileUrl(path);
        list += "\r\n";
    }
    return list;
}

std::string pathLines(const std::vector<std::string>& paths) {
    std::string lines;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // Only between paths, so the last has no newline after it.
        if (i > 0)
            lines += '\n';
        lines += paths[i];
    }
    return lines;
}

} // namespace kalvendo
