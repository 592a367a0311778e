#include "core/row_texts.h"
#include "core/shared_text.h"

#include <gtest/gtest.h>

#include <algorithm>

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
    EXPECT_EQ(channelsText(1), "Mono");
    EXPECT_EQ(channelsText(2), "Stereo");
    EXPECT_EQ(channelsText(0), "Mono");
    EXPECT_EQ(channelsText(4), "Mono");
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
}

TEST(RowOrder, CaseIgnoredAndDigitRunsByValue) {
    const std::vector<std::string> sorted = {
        "",         "0",        "00x",       "1.wav",      "2.wav",        "10.wav",      "a.wav",
        "B.wav",    "kick.wav", "kick2.wav", "kick10.wav", "kick010a.wav", "kick100.wav", "Snare 9",
        "snare 10", "~tilde"};
    for (std::size_t i = 0; i < sorted.size(); ++i)
        for (std::size_t j = 0; j < sorted.size(); ++j) {
            const int c = compareRowNames(sorted[i], sorted[j]);
            EXPECT_EQ(c < 0, i < j) << sorted[i] << " vs " << sorted[j];
        }
    EXPECT_EQ(compareRowNames("A.WAV", "a.wav"), 0);
    EXPECT_EQ(compareRowNames("kick02", "kick2"), 0);
}

// The short key must never contradict the full comparison.
TEST(RowOrder, KeyPrefixAgreesWithTheFullComparison) {
    std::vector<std::string> names = {"a",
                                      "A",
                                      "a1",
                                      "a01",
                                      "a1b",
                                      "a10",
                                      "a9",
                                      "aa",
                                      "a-",
                                      "kick_000000000000000000012",
                                      "kick_12",
                                      "kick_13",
                                      "longname_samplesXYZ1",
                                      "longname_samplesXYZ2",
                                      std::string(300, '9'),
                                      std::string(301, '9'),
                                      "\xe4z",
                                      "z"};
    for (const std::string& a : names)
        for (const std::string& b : names) {
            Row ra, rb;
            ra.name = a;
            rb.name = b;
            ra.key = makeRowKey(a);
            rb.key = makeRowKey(b);
            EXPECT_EQ(rowLess(ra, rb), compareRowNames(a, b) < 0) << a << " vs " << b;
        }
}

} // namespace
} // namespace kalvendo
