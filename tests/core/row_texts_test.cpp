#include "core/row_texts.h"
#include "core/shared_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace kalvendo {
namespace {

TEST(SharedText, InlineAndSharedTextsKeepTheirBytes) {
    for (std::string text :
         {std::string(), std::string("HDD"), std::string("7 bytes"), std::string("eight by"),
          std::string(300, 'x'), std::string("nul\0in it", 9)}) {
        const SharedText t(text);
        SharedText copy = t;
        SharedText moved = std::move(copy);
        EXPECT_EQ(moved.view(), text);
        EXPECT_EQ(t.size(), text.size());
    }
    SharedText a("a long folder path that is shared");
    SharedText b = a;
    EXPECT_TRUE(a.sameStorage(b));
    b = "other";
    EXPECT_EQ(a.view(), "a long folder path that is shared");
}

// Texts made in chunks live on their own: they outlive the chunks that made them,
// copies share them, and a piece of memory goes only with its last text (touching a
// text of a piece given back would crash). Texts too long for a piece, empty ones
// and short ones work as everywhere.
TEST(SharedText, TextsMadeInChunksOutliveTheChunksAndEachOther) {
    std::vector<SharedText> texts, copies;
    std::vector<std::string> expected;
    {
        TextChunks chunks;
        // Enough for several pieces of memory.
        for (int i = 0; i < 60000; ++i) {
            const std::string text = i % 1000 == 1  ? std::string(5000 + i % 7, 'L')
                                     : i % 500 == 0 ? std::string(i % 3 == 0 ? 0 : 5, 's')
                                                    : "sample name number " + std::to_string(i);
            expected.push_back(text);
            texts.emplace_back(text, chunks);
        }
    }
    for (std::size_t i = 0; i < texts.size(); i += 97)
        copies.push_back(texts[i]);
    EXPECT_TRUE(copies[3].sameStorage(texts[3 * 97]));
    // Dropped from the front, so that every piece but the last empties while copies
    // of some of its texts are still held.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        ASSERT_EQ(texts[i].view(), expected[i]) << i;
        texts[i] = SharedText();
    }
    for (std::size_t i = 0; i < copies.size(); ++i)
        EXPECT_EQ(copies[i].view(), expected[i * 97]) << i;
}

TEST(RowTexts, SizeText) {
    struct Case {
        std::int32_t size;
        const char *bytes, *truncated, *plusOne;
    } cases[] = {
        {5000, "5000", "4k", "5k"},     {1023, "1023", "0k", "1k"},
        {1024, "1024", "1k", "2k"},     {0, "0", "0k", "1k"},
        {-5000, "-5000", "-4k", "-3k"}, {2147483647, "2147483647", "2097151k", "2097152k"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sizeText(c.size, false, KilobyteRounding::Truncated), c.bytes);
        EXPECT_EQ(sizeText(c.size, false, KilobyteRounding::PlusOne), c.bytes);
        EXPECT_EQ(sizeText(c.size, true, KilobyteRounding::Truncated), c.truncated);
        EXPECT_EQ(sizeText(c.size, true, KilobyteRounding::PlusOne), c.plusOne);
    }
}

TEST(RowTexts, TimeAndChannelTexts) {
    struct Case {
        std::int32_t ms;
        const char* text;
    } cases[] = {{0, "0.000sec"},     {45, "0.045sec"},
                 {7, "0.007sec"},     {450, "0.450sec"},
                 {999, "0.999sec"},   {1000, "1.000sec"},
                 {1005, "1.005sec"},  {10000000, "10000.000sec"},
                 {-450, "-0.450sec"}, {-2147483647 - 1, "-2147483.648sec"}};
    for (const Case& c : cases)
        EXPECT_EQ(timeText(c.ms), c.text);
    const std::pair<std::int32_t, const char*> channels[] = {
        {1, "Mono"}, {2, "Stereo"}, {0, "Mono"},   {-1, "Mono"},   {-128, "Mono"},
        {3, "3 ch"}, {6, "6 ch"},   {33, "33 ch"}, {127, "127 ch"}};
    for (const auto& [count, text] : channels)
        EXPECT_EQ(channelsText(count), text) << count;
}

TEST(RowTexts, CellsOfARecordInColumnOrder) {
    SampleRecord r;
    r.fileName = "pad.aif";
    r.folderPath = "/strings";
    r.medium = "Orchestra Vol 2";
    r.sizeBytes = 1764044;
    r.durationMs = 10000;
    r.dateText = "12.10.98";
    r.channels = 2;
    r.sampleRate = 44100;
    r.bitsPerSample = 16;
    r.description = "warm pad";
    Settings settings;
    settings.applyStartValues();
    const Row row = makeRow(r, settings, KilobyteRounding::PlusOne);
    const char* expected[] = {"pad.aif", "/strings", "1723k", "10.000sec", "12.10.98",
                              "16",      "Stereo",   "44100", "warm pad",  "Orchestra Vol 2"};
    for (int column = 0; column < ColumnCount; ++column)
        EXPECT_EQ(cellText(row, column), expected[column]) << column;
    settings.sizeInKilobytes = false;
    EXPECT_EQ(cellText(makeRow(r, settings, KilobyteRounding::PlusOne), SizeColumn), "1764044");
    r.channels = 6;
    EXPECT_EQ(cellText(makeRow(r, settings, KilobyteRounding::PlusOne), ChannelsColumn), "6 ch");
}

// Each group holds names that compare equal; the groups are in list order.
TEST(RowOrder, MarksCaseAndDigitRunsOnATableOfNames) {
    const std::vector<std::vector<std::string>> groups = {
        {""},
        {"0", "00"},
        {"00x"},
        {"1.wav", "01.wav"},
        {"2.wav"},
        {"10.wav"},
        {"a.wav", "A.WAV", "\xc3\xa1.wav", "\xc3\x85.wav", "A\xcc\x8a.wav"},
        {"ae.wav", "\xc3\xa6.wav", "\xc3\x86.WAV"},
        {"arger.wav", "\xc3\x84rger.wav", "\xc3\xa4rger.wav", "A\xcc\x88rger.wav", "\xc4rger.wav"},
        {"\xe4\xb8", "a\xc2\xb8"},
        {"b.wav"},
        {"kick.wav"},
        {"kick2.wav", "kick02.wav", "KICK2.WAV"},
        {"kick10.wav"},
        {"kick010a.wav"},
        {"kick100.wav"},
        {"\xc3\xb6l", "Ol", "O\xcc\x88l"},
        {"snare 9"},
        {"Snare 10"},
        {"Stra\xc3\x9f"
         "e.wav",
         "strasse.wav", "STRASSE.WAV"},
        {"\xc3\x9c"
         "bel.wav",
         "ubel.wav",
         "\xdc"
         "bel.wav"},
        {"y.wav", "\xc3\xbf.wav", "\xff.wav"},
        {"zebra.wav"},
        {"~tilde"},
        {"\xce\xa9mega", "\xcf\x89mega",
         "\xcf\x8e"
         "mega"},
        {"\xd0\x81lka", "\xd0\xb5lka"},
        {"\x80", "\xe2\x82\xac"},
        {"\xe4\xb8\x80"},
    };
    for (std::size_t gi = 0; gi < groups.size(); ++gi)
        for (std::size_t gj = 0; gj < groups.size(); ++gj)
            for (const std::string& a : groups[gi])
                for (const std::string& b : groups[gj]) {
                    const int c = compareRowNames(a, b);
                    const int expected = gi < gj ? -1 : (gi > gj ? 1 : 0);
                    EXPECT_EQ((c > 0) - (c < 0), expected) << a << " vs " << b;
                }
}

namespace {

std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
    return out;
}

} // namespace

// The first and the last letter of each range of letters that the order folds sort
// with their base letters, as the Unicode names of the letters say.
TEST(RowOrder, TheEndsOfEveryFoldedRangeSortWithTheirBaseLetters) {
    const struct {
        char32_t letter;
        char32_t base; // a small letter; 0 where two letters stand for it
        const char* twoLetters;
    } cases[] = {
        {0x00c0, 'a', nullptr},    // Latin-1: capital A with grave
        {0x00de, 0, "th"},         // capital thorn
        {0x00df, 0, "ss"},         // sharp s
        {0x00e0, 'a', nullptr},    // small a with grave
        {0x00fe, 0, "th"},         // small thorn
        {0x00ff, 'y', nullptr},    // small y with diaeresis
        {0x0100, 'a', nullptr},    // Latin Extended-A: capital A with macron
        {0x017f, 's', nullptr},    // long s
        {0x0180, 'b', nullptr},    // Latin Extended-B: small b with stroke
        {0x024e, 'y', nullptr},    // capital Y with stroke
        {0x024f, 'y', nullptr},    // small y with stroke
        {0x1e00, 'a', nullptr},    // Latin Extended Additional: capital A with ring below
        {0x1ef8, 'y', nullptr},    // capital Y with tilde
        {0x1ef9, 'y', nullptr},    // small y with tilde
        {0x0386, 0x03b1, nullptr}, // Greek: capital alpha with tonos
        {0x0391, 0x03b1, nullptr}, // capital alpha
        {0x03a9, 0x03c9, nullptr}, // capital omega
        {0x03ce, 0x03c9, nullptr}, // small omega with tonos
        {0x0400, 0x0435, nullptr}, // Cyrillic: capital ie with grave
        {0x040f, 0x045f, nullptr}, // capital dzhe
        {0x0410, 0x0430, nullptr}, // capital a
        {0x042f, 0x044f, nullptr}, // capital ya
        {0x045e, 0x0443, nullptr}, // small short u
        {0x0460, 0x0461, nullptr}, // capital omega
        {0x04fe, 0x04ff, nullptr}, // capital ha with stroke
    };
    for (const auto& c : cases) {
        const std::string name = utf8(c.letter) + "lto.wav";
        const std::string base =
            (c.twoLetters ? std::string(c.twoLetters) : utf8(c.base)) + "lto.wav";
        EXPECT_EQ(compareRowNames(name, base), 0) << std::hex << unsigned(c.letter);
        if (c.letter < 0x300) {
            EXPECT_LT(compareRowNames(name, "zz.wav"), 0) << std::hex << unsigned(c.letter);
            // Old catalogues hold Latin-1 letters as single bytes of their code page.
            if (c.letter <= 0xff) {
                const std::string oneByte = std::string(1, static_cast<char>(c.letter)) + "lto.wav";
                EXPECT_EQ(compareRowNames(oneByte, base), 0) << std::hex << unsigned(c.letter);
            }
        }
    }
}

// Whatever the bytes, the order is strict and weak: never a < b and b < a, and
// equality and order carry over, as every sort needs.
TEST(RowOrder, AnyBytesGiveAStrictWeakOrder) {
    std::mt19937 random(11);
    const std::string alphabet = "aA0 9\xc3\xa4\xc3\x84\xcc\x88\xc3\xe4\x80\xbf\xff\xf0\x9f\xe2";
    std::vector<std::string> names;
    for (int i = 0; i < 60; ++i) {
        std::string name;
        for (std::size_t n = random() % 6; n > 0; --n)
            name += alphabet[random() % alphabet.size()];
        names.push_back(name);
    }
    auto sign = [](int c) { return (c > 0) - (c < 0); };
    for (const std::string& a : names)
        for (const std::string& b : names) {
            const int ab = sign(compareRowNames(a, b));
            ASSERT_EQ(ab, -sign(compareRowNames(b, a))) << a << " vs " << b;
            for (const std::string& c : names) {
                const int bc = sign(compareRowNames(b, c));
                if (ab == bc) {
                    ASSERT_EQ(sign(compareRowNames(a, c)), ab) << a << ", " << b << ", " << c;
                }
            }
        }
}

// Keys compared one offset after the other, as the sort does, must give
// exactly the full comparison.
TEST(RowOrder, KeysAgreeWithTheFullComparison) {
    std::vector<std::string> names = {"a",
                                      "A",
                                      "a1",
                                      "a01",
                                      "a1b",
                                      "a10",
                                      "a9",
                                      "aa",
                                      "a-",
                                      std::string("a\0", 2),
                                      std::string("a\0\0", 3),
                                      "kick_000000000000000000012",
                                      "kick_12",
                                      "kick_13",
                                      "Acoustic Drum Kit Snare Hit 0123456.wav",
                                      "Acoustic Drum Kit Snare Hit 0123457.wav",
                                      "acoustic drum kit snare hit 123456.WAV",
                                      "Stra\xc3\x9f"
                                      "e",
                                      "strasse",
                                      "strass",
                                      std::string(300, '9'),
                                      std::string(301, '9'),
                                      std::string(254, '7'),
                                      std::string(255, '7'),
                                      "\xe4z",
                                      "\xc3\xa4z",
                                      "z"};
    auto keyOrder = [](const std::string& a, const std::string& b) {
        for (std::size_t offset = 0;; offset += RowKey::bytes) {
            const RowKey ka = makeRowKey(a, offset), kb = makeRowKey(b, offset);
            if (ka != kb)
                return ka < kb ? -1 : 1;
            if (!ka.goesOn())
                return 0;
        }
    };
    for (const std::string& a : names)
        for (const std::string& b : names) {
            const int c = compareRowNames(a, b);
            EXPECT_EQ(keyOrder(a, b), (c > 0) - (c < 0)) << a << " vs " << b;
        }
}

} // namespace
} // namespace kalvendo
