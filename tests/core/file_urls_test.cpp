/*
 * Checks how file paths are turned into text: one percent-encoded URL, a list of such URLs, or the
 * plain paths one to a line.
 */
#include "core/file_urls.h"

#include <gtest/gtest.h>

namespace kalvendo {
namespace {

TEST(FileUrls, EveryByteBeyondTheUrlPathCharactersIsPercentEncoded) {
    // A path without a leading slash gets one, so relative.wav and /x.wav both have three slashes
    // after the scheme.
    struct Case {
        std::string path, url;
    } cases[] = {
        {"/s/kick.wav", "file:///s/kick.wav"},
        {"/s/Big Kick #1?.wav", "file:///s/Big%20Kick%20%231%3F.wav"},
        {"/s/100% [take].wav", "file:///s/100%25%20%5Btake%5D.wav"},
        {"/s/a,b;c=d&e+f(1)!'$*@:~_-.wav", "file:///s/a,b;c=d&e+f(1)!'$*@:~_-.wav"},
        // UTF-8 and bytes that are not UTF-8 alike: each byte as it is.
        {"/s/\xC3\xA4rger.wav", "file:///s/%C3%A4rger.wav"},
        {"/s/B\xE4r\xFF.wav", "file:///s/B%E4r%FF.wav"},
        {std::string("/s/a\\b\"c<d>\x01\x7F.wav"), "file:///s/a%5Cb%22c%3Cd%3E%01%7F.wav"},
        {"/x.wav", "file:///x.wav"},
        {"relative.wav", "file:///relative.wav"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fileUrl(c.path), c.url) << c.path;
}

TEST(FileUrls, UriListEndsEachLineWithCrLfAndPlainTextHasOnePathALine) {
    const std::vector<std::string> paths = {"/s/a b.wav", "/s/B\xE4r.wav"};
    EXPECT_EQ(uriList(paths), "file:///s/a%20b.wav\r\nfile:///s/B%E4r.wav\r\n");
    // Unlike uriList, this leaves the byte \xE4 as it is and puts line ends only between paths,
    // not after the last.
    EXPECT_EQ(pathLines(paths), "/s/a b.wav\n/s/B\xE4r.wav");
    EXPECT_EQ(uriList({}), "");
    EXPECT_EQ(pathLines({"/one.wav"}), "/one.wav");
}

} // namespace
} // namespace kalvendo
