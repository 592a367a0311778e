/*
 * Checks name patterns, the listing of a folder with attributes and stamps, and a few path and
 * file helpers against real files in a temporary folder. A DirectorySearch collects its entries
 * when it is made; files are then opened through it, entry by entry. The long test changes the
 * folder step by step, so its later checks depend on the earlier ones.
 */
#include "platform/directory_search.h"
#include "platform/file_system.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace kalvendo {
namespace {

// A star also stands for no characters, so .wav matches *.wav, but the dot is required and wav
// does not. README matches *.* without having a dot.
TEST(MatchesPattern, CaseIgnoredAndStarDotStarMatchesAll) {
    struct Case {
        const char* name;
        const char* pattern;
        bool expected;
    } cases[] = {
        {"x.WAV", "*.wav", true}, {"x.wav", "*.aif", false},  {"x.aiff", "*.aif", false},
        {"README", "*.*", true},  {"a.b.wav", "*.wav", true}, {".wav", "*.wav", true},
        {"wav", "*.wav", false},  {"k?.wav", "k?.wav", true}, {"kick.wavx", "*.wav", false}};
    for (const Case& c : cases)
        EXPECT_EQ(matchesPattern(c.name, c.pattern), c.expected) << c.name << " " << c.pattern;
}

TEST(DirectorySearch, EntriesWithAttributesInNameOrder) {
    test::TempDir dir;
    dir.write("B.wav", "x");
    dir.write("a.wav", "x");
    dir.write("c.aif", "x");
    dir.mkdir("sub");
    dir.mkdir(".hidden");
    ASSERT_EQ(::symlink(dir.file("sub").c_str(), dir.file("link").c_str()), 0);
    ASSERT_EQ(::symlink(dir.file("a.wav").c_str(), dir.file("filelink.wav").c_str()), 0);

    const DirectorySearch all(dir.path(), "*.*");
    std::vector<std::pair<std::string, std::uint32_t>> seen;
    for (const DirectoryEntry& e : all.entries())
        seen.emplace_back(e.name, e.attributes);
    // The numbers add up from parts: sub is 16, a folder whose name starts with a dot has 2 more,
    // and a symbolic link adds 0x400, so the link to a folder is 0x410. Case does not count in the
    // order, which puts a.wav before B.wav.
    const std::vector<std::pair<std::string, std::uint32_t>> expected = {
        {".", 18},    {"..", 18},   {".hidden", 18},         {"a.wav", 0},
        {"B.wav", 0}, {"c.aif", 0}, {"filelink.wav", 0x400}, {"link", 0x410},
        {"sub", 16}};
    EXPECT_EQ(seen, expected);

    const DirectorySearch wavs(dir.path(), "*.wav");
    // These are a.wav, B.wav and filelink.wav; the checks below rely on a.wav being entry 0.
    ASSERT_EQ(wavs.entries().size(), 3u);
    EXPECT_GT(wavs.lastWriteTime(wavs.entries()[0]).value_or(0), 0);
    char head[4];
    {
        const HeadFile file = wavs.openEntry(wavs.entries()[0]);
        // The file holds one byte, so a read of four returns 1, and a read from its end returns 0.
        EXPECT_EQ(file.readAt(0, head, sizeof head), 1u);
        EXPECT_EQ(file.readAt(1, head, sizeof head), 0u);
        EXPECT_TRUE(file.isRegular());
        EXPECT_EQ(file.length(), 1u);
        EXPECT_TRUE(file.lastWrite().has_value());
    }
    // A search that has let go of its folder keeps its entries but reads nothing.
    DirectorySearch closed(dir.path(), "*.wav");
    closed.closeFolder();
    EXPECT_EQ(closed.entries().size(), 3u);
    EXPECT_FALSE(closed.openEntry(closed.entries()[0]).isOpen());
    EXPECT_FALSE(closed.openEntry(closed.entries()[0]).lastWrite().has_value());
    EXPECT_TRUE(wavs.stamp().has_value());
    EXPECT_EQ(wavs.stamp(), folderStamp(dir.path()));
    dir.mkdir("new folder"); // a change the stamp shows whatever the clock's grain
    // The search keeps the stamp of the folder as it was listed, so the two now differ.
    EXPECT_NE(wavs.stamp(), folderStamp(dir.path()));
    ::unlink(dir.file("a.wav").c_str());
    // The entry outlives its file: openEntry opens anew and finds nothing.
    EXPECT_EQ(wavs.openEntry(wavs.entries()[0]).readAt(0, head, sizeof head), 0u);
    EXPECT_FALSE(wavs.openEntry(wavs.entries()[0]).lastWrite().has_value());
    EXPECT_TRUE(DirectorySearch(dir.file("missing"), "*.*").empty());
    EXPECT_TRUE(DirectorySearch(dir.file("a.wav"), "*.*").empty());
    EXPECT_FALSE(DirectorySearch(dir.file("missing"), "*.*").stamp().has_value());
    EXPECT_FALSE(folderStamp(dir.file("missing")).has_value());
    EXPECT_FALSE(folderStamp(dir.file("B.wav")).has_value());
}

TEST(FileSystem, JoinExistsDelete) {
    // An empty folder is the root.
    EXPECT_EQ(joinPath("", "kick.wav"), "/kick.wav");
    EXPECT_EQ(joinPath("/s", "kick.wav"), "/s/kick.wav");
    test::TempDir dir;
    const std::string file = dir.write("f", "x");
    EXPECT_TRUE(fileExists(file));
    EXPECT_TRUE(deleteFile(file));
    EXPECT_FALSE(fileExists(file));
    EXPECT_FALSE(deleteFile(file));
}

} // namespace
} // namespace kalvendo
