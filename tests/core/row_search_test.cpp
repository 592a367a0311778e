#include "core/row_search.h"
#include "support/fakes.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace kalvendo {
namespace {

TEST(RowSearch, FoldsLetterCaseAndKeepsEveryOtherByte) {
    struct Case {
        const char *text, *folded;
    } cases[] = {
        {"KICK_10.WAV", "kick_10.wav"},
        {"\xC3\x84RGER \xC3\x9C"
         "BEL",
         "\xC3\xA4rger \xC3\xBC"
         "bel"},                                                          // ÄRGER ÜBEL
        {"\xC5\x81\xC3\x93\x44\xC5\xB9", "\xC5\x82\xC3\xB3\x64\xC5\xBA"}, // ŁÓDŹ
        {"\xC5\xB8", "\xC3\xBF"},                                         // Ÿ
        {"\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x8A\xCE\x91", "\xCF\x83\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1"},
        {"\xCF\x82", "\xCF\x83"},                                 // final sigma
        {"\xD0\x9C\xD0\x81\xD0\x94", "\xD0\xBC\xD1\x91\xD0\xB4"}, // МЁД
        {"\xC3\x97\xC3\x9F", "\xC3\x97\xC3\x9F"},                 // × ß stay
        {"\xC4\xB0\xC5\xBF", "\xC4\xB0\xC5\xBF"},                 // İ ſ stay
        {"\xE4\xC4 \xC3", "\xE4\xC4 \xC3"},                       // not UTF-8
        {"\xE2\x82\xAC", "\xE2\x82\xAC"},                         // €
    };
    for (const Case& c : cases) {
        EXPECT_EQ(foldLetterCase(c.text), c.folded) << c.text;
        EXPECT_EQ(foldLetterCase(c.text).size(), std::string(c.text).size());
    }
}

TEST(RowSearch, FindsTextInsideIgnoringCaseButNotMarks) {
    struct Case {
        const char *search, *text;
        bool found;
    } cases[] = {
        {"kick", "Big KICK 02.wav", true},
        {"KiCk", "big kick.wav", true},
        {"g k", "Big KICK", true},
        {"02", "kick_02.wav", true},
        {"_02", "kick_02.wav", true},
        {"{a}", "[A}", false}, // only letters have a case
        {"k10", "Kick10.wav", true},
        {"k2", "kick10.wav", false},
        {"wav", "kick.wa", false},
        {"kick.wav", "kick", false},
        {"snare", "kick.wav", false},
        {"\xC3\xA4rger", "\xC3\x84RGER.wav", true}, // ärger finds ÄRGER
        {"\xC3\x84rger", "das \xC3\xA4rger", true}, // Ärger finds ärger
        {"arger", "\xC3\x84rger.wav", false},       // marks count
        {"\xC3\xA4", "a.wav", false},
        {"\xCF\x83", "\xCE\x9F\xCE\x94\xCE\x9F\xCF\x82", true}, // σ finds ΟΔΟς
        {"\xD0\xBC\xD1\x91\xD0\xB4", "\xD0\x9C\xD0\x81\xD0\x94.wav", true},
        {"\xE4", "B\xE4r.wav", true}, // bytes that are not UTF-8: as they are
        {"\xC4", "B\xE4r.wav", false},
        {"r.w", "B\xE4R.WAV", true},
        {"", "anything", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RowSearch(c.search).foundIn(c.text), c.found)
            << '"' << c.search << "\" in \"" << c.text << '"';
}

// The sweep reads sixteen bytes at a time and a last piece that overlaps the one
// before: the text looked for at every place of texts around those lengths, and
// bytes beyond ASCII before, inside and after it.
TEST(RowSearch, TheSweepFindsTextsAtEveryPlaceAndTellsBytesBeyondAscii) {
    for (const std::size_t length : {1, 2, 15, 16, 17, 31, 32, 33, 40}) {
        for (const std::string needle : {"k", "ki", "kick", "_0", "0123456789abcdefg"}) {
            for (std::size_t at = 0; at + needle.size() <= length; ++at) {
                std::string text(length, 'x');
                std::string shouted = needle;
                for (char& c : shouted)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                text.replace(at, needle.size(), at % 2 ? shouted : needle);
                const std::string where = text + " / " + needle;
                EXPECT_TRUE(sweepFoldedAscii(text, needle).found) << where;
                EXPECT_FALSE(sweepFoldedAscii(text, needle).beyondAscii) << where;
                // Cut short by a byte, the text is not there.
                if (at + needle.size() == length) {
                    EXPECT_FALSE(sweepFoldedAscii(text.substr(0, length - 1), needle).found)
                        << where;
                }
            }
            // Nowhere, with one byte beyond ASCII at any place.
            for (std::size_t at = 0; at < length; ++at) {
                std::string text(length, 'x');
                text[at] = '\xC3';
                const AsciiSweep sweep = sweepFoldedAscii(text, needle);
                EXPECT_FALSE(sweep.found) << length << ' ' << at;
                EXPECT_TRUE(sweep.beyondAscii) << length << ' ' << at;
            }
        }
    }
    EXPECT_TRUE(sweepFoldedAscii("x", "").found);
    EXPECT_FALSE(sweepFoldedAscii("", "k").found);
    // Only ASCII letters fold: '@' (0x40) and '`' (0x60) differ by the case bit.
    EXPECT_FALSE(sweepFoldedAscii("@@@@@@@@@@@@@@@@@@", "`").found);
}

class FindRows : public ::testing::Test {
  protected:
    void add(const std::string& name, const std::string& folder, const std::string& description) {
        SampleRecord r = test::record(name, folder);
        r.description = description;
        rows.add(makeRow(r, settings, KilobyteRounding::Truncated));
    }
    std::vector<int> bruteForce(const std::string& text) {
        std::vector<int> out;
        const RowSearch search(text);
        for (int i = 0; i < rows.settledCount(); ++i)
            if (!rows.removalPending(i) && search.matches(rows.settledAt(i)))
                out.push_back(i);
        return out;
    }
    Settings settings;
    SortedRows rows;
};

TEST_F(FindRows, LooksInNamePathAndDescriptionOnly) {
    add("a_kick.wav", "/lib/drums", "");
    add("b_snare.wav", "/lib/Kicks", "");
    add("c_hat.wav", "/lib/drums", "tight KICK layer");
    add("d_pad.wav", "/lib/synth", "");
    rows.settle();
    EXPECT_EQ(findRows(rows, "kick"), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(findRows(rows, "DRUMS"), (std::vector<int>{0, 2}));
    EXPECT_EQ(findRows(rows, "pad"), (std::vector<int>{3}));
    // "HDD" is every row's Medium, and sizes and times are not looked at either.
    EXPECT_TRUE(findRows(rows, "hdd").empty());
    EXPECT_TRUE(findRows(rows, "0.000sec").empty());
    EXPECT_TRUE(findRows(rows, "").empty());
}

// Rows that show catalogue entries: the Description cell searched is the row's
// own, and a row on its way out is not searched.
TEST_F(FindRows, SearchesTheRowsOwnDescriptionAndNotRowsOnTheirWayOut) {
    Catalogue catalogue;
    for (const char* name : {"c.wav", "a.wav", "b.wav"}) {
        SampleRecord r = test::record(name, "/lib");
        r.description = "the entry's text";
        rows.add(Row::ofEntry(catalogue.addTail(r), true, KilobyteRounding::Truncated));
    }
    rows.settle();
    EXPECT_EQ(findRows(rows, "entry"), (std::vector<int>{0, 1, 2}));
    rows.setDescription(1, "the row's text");
    EXPECT_EQ(findRows(rows, "row's"), (std::vector<int>{1}));
    EXPECT_EQ(findRows(rows, "entry"), (std::vector<int>{0, 2}));
    rows.remove(2);
    EXPECT_EQ(findRows(rows, "entry"), (std::vector<int>{0}));
    EXPECT_TRUE(findRows(rows, "c.wav").empty());
}

// Rows of a known catalogue are answered from the entries read in the order of
// memory, and from each row's own Description: rows of copies, rows described
// anew, places whose entries have gone and rows on their way out must agree with
// a search row by row.
TEST_F(FindRows, EntriesReadInMemoryAgreeWithASearchRowByRow) {
    Catalogue catalogue;
    rows.setEntries(&catalogue);
    for (int i = 0; i < 40000; ++i) {
        SampleRecord r = test::record("s" + std::to_string(i * 7919 % 40000) + ".wav",
                                      "/samples/folder_" + std::to_string(i / 200));
        r.description = i % 7 == 0 ? "the entry's text" : "";
        rows.add(Row::ofEntry(catalogue.addTail(r), true, KilobyteRounding::Truncated));
    }
    for (int i = 0; i < 20; ++i)
        rows.add(makeRow(test::record("copy " + std::to_string(i) + ".wav", "/elsewhere"), settings,
                         KilobyteRounding::Truncated));
    rows.settle();
    for (int row = 3; row < rows.settledCount(); row += 113)
        rows.setDescription(row, "the row's text");
    for (int row = rows.settledCount() - 2; row > 0; row -= 509) {
        const SampleRecord& entry = rows.at(row).entry();
        const bool copy = rows.at(row).ownsCopy();
        rows.remove(row);
        rows.settle();
        if (!copy)
            catalogue.removeAt(catalogue.positionOf(entry));
    }
    for (int row = 1; row < rows.settledCount(); row += 401)
        rows.remove(rows.settledCount() - row);
    for (const char* text : {"folder_12", "s12", "entry", "row's", "copy", "text", "zzz"})
        for (const int threads : {1, 4})
            EXPECT_EQ(findRows(rows, text, threads), bruteForce(text)) << text << threads;
}

TEST_F(FindRows, RowsSharingTextsAgreeWithASearchRowByRow) {
    // Thousands of folders, each text shared by the rows of its folder, and some
    // descriptions shared too: every answer must still be that row's own.
    std::vector<SharedText> folders;
    for (int f = 0; f < 40000 / 7 + 1; ++f) // seven rows a folder
        folders.emplace_back("/samples/folder_" + std::to_string(f));
    const SharedText descriptions[] = {SharedText("long shared description: deep"),
                                       SharedText("long shared description: wide"), SharedText()};
    // Enough rows to be read grouped by memory, in pieces on several threads.
    for (int i = 0; i < 40000; ++i) {
        SampleRecord r = test::record("s" + std::to_string(i * 7919 % 40000) + ".wav");
        // Short folders live inside each row, not in shared storage.
        r.folderPath = i % 11 == 0 ? SharedText("/s" + std::to_string(i % 10))
                                   : folders[static_cast<std::size_t>(i / 7)];
        r.description = descriptions[i % 3];
        rows.add(makeRow(r, settings, KilobyteRounding::Truncated));
    }
    rows.settle();
    for (const char* text : {"folder_12", "FOLDER_4", "s12", "/s3", "deep", "wide.", "r_", "zzz"})
        for (const int threads : {1, 4})
            EXPECT_EQ(findRows(rows, text, threads), bruteForce(text)) << text << threads;
}

} // namespace
} // namespace kalvendo
