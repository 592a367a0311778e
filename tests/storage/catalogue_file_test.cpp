/*
 * Checks that catalogue files survive the trip from records to bytes and back, and that malformed
 * bytes read in one defined way. The helpers write bytes into a temporary folder and drain a
 * reader into a plain list, which the tests compare with records they built by hand. A reader is
 * used in a fixed order: open, then the count line, then entries until the end. The single-pass
 * result also serves as the yardstick for reading with small buffers and on several threads. The
 * remaining tests cover the writer: its escaped form, its large output and what a failed or
 * repeated save does to an existing file.
 */
#include "storage/catalogue_reader.h"
#include "storage/catalogue_writer.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <random>
#include <set>
#include <sys/stat.h>

namespace kalvendo {
namespace {

using test::readAll;
using test::TempDir;

// The count is what the first line claims and the list is what was really read. The two are kept
// apart because many tests expect them to differ.
struct ReadResult {
    std::int32_t count = 0;
    std::vector<SampleRecord> entries;
};

// The loop runs until the reader is at its end and pays no heed to the count, so a count that is
// too large, negative or missing costs no entries. The end is tested before the first entry is
// read, which leaves the list empty for an empty file.
ReadResult readFile(const std::string& path) {
    CatalogueFileReader reader;
    EXPECT_TRUE(reader.open(path));
    ReadResult result;
    result.count = reader.readCountLine();
    while (!reader.atEnd())
        result.entries.push_back(reader.readEntry());
    return result;
}

// The folder object lives until the result has been built, so the file is in place for the whole
// reading.
ReadResult readBytes(const std::string& bytes) {
    TempDir dir;
    return readFile(dir.write("c.kvd", bytes));
}

// The values are repeated as text in the worked example and in the lines the large-catalogue test
// expects, so a change here must be made there too. None of its texts needs escaping; the tests
// that alter one field rely on that.
SampleRecord kick() {
    SampleRecord r = test::record("kick01.wav", "C:\\Samples\\Drums", "HDD");
    r.sizeBytes = 88244;
    r.durationMs = 1000;
    r.dateText = "21.11.97";
    r.channels = 1;
    r.sampleRate = 44100;
    r.bitsPerSample = 16;
    return r;
}

SampleRecord pad() {
    SampleRecord r = test::record("pad.aif", "D:\\Strings", "Orchestra Vol 2");
    r.sizeBytes = 1764044;
    r.durationMs = 10000;
    r.dateText = "12.10.98";
    r.channels = 2;
    r.sampleRate = 44100;
    r.bitsPerSample = 16;
    r.description = "warm pad";
    return r;
}

// Each entry has eleven fields parted by ten commas: name, folder, size, duration, date, channels,
// sample rate, bits, a reserved number, description, medium. An empty field keeps its comma, so
// the first entry, which has no description, shows ",," before "HDD".
const char* const workedExample =
    "2\r\n"
    "kick01.wav,C:\\Samples\\Drums,88244,1000,21.11.97,1,44100,16,0,,HDD\r\n"
    "pad.aif,D:\\Strings,1764044,10000,12.10.98,2,44100,16,0,warm pad,Orchestra Vol 2\r\n";

// Comparing the bytes pins the format itself. The reading back alone would still pass if writer
// and reader changed in step.
TEST(CatalogueFile, WritesTheWorkedExampleByteForByte) {
    TempDir dir;
    Catalogue c;
    c.addTail(kick());
    c.addTail(pad());
    const std::string path = dir.file("two.kvd");
    ASSERT_TRUE(writeCatalogueFile(path, c));
    EXPECT_EQ(readAll(path), workedExample);
    const ReadResult back = readFile(path);
    EXPECT_EQ(back.count, 2);
    ASSERT_EQ(back.entries.size(), 2u);
    EXPECT_EQ(back.entries[0], kick());
    EXPECT_EQ(back.entries[1], pad());
    EXPECT_EQ(std::filesystem::directory_iterator(dir.path())->path().filename(), "two.kvd");
}

// The count line gives the number of records in the catalogue, here 2, while a record without a
// name gets no line. A reader must therefore not take the count as the number of lines that
// follow.
TEST(CatalogueFile, EmptyFileNamesAreCountedButNotWritten) {
    TempDir dir;
    Catalogue c;
    c.addTail(test::record(""));
    c.addTail(kick());
    const std::string path = dir.file("c.kvd");
    ASSERT_TRUE(writeCatalogueFile(path, c));
    EXPECT_EQ(readAll(path),
              "2\r\nkick01.wav,C:\\Samples\\Drums,88244,1000,21.11.97,1,44100,16,0,,HDD\r\n");
}

struct ReadCase {
    const char* what;
    std::string bytes;
    std::int32_t count;
    std::vector<std::vector<std::string>> entries; // fileName, folderPath, description, medium
    // Holds the expected size of each entry in step with the list above; it needs the same length,
    // as the loop uses one index for both.
    std::vector<std::int32_t> sizes;
};

// Every case must read to its end without an error: odd input changes what the entries hold, but
// is never a reason to stop.
TEST(CatalogueFile, ReadsOddFilesAsTheFormatSays) {
    // An entry ends at the first line end after its tenth comma. In the run-on case "a,/f,1" has
    // only two, so the next line goes on filling it: the third field is "1", a line feed and "b",
    // which reads as size 1; "/g" becomes the duration, "2" the date, and after three more numbers
    // and the reserved one the description is "0" and the medium "0,,M". The NUL case passes its
    // length, 27, because the string would otherwise end at the first NUL.
    const ReadCase cases[] = {
        {"zero-length file", "", 0, {}, {}},
        {"count line only", "0\r\n", 0, {}, {}},
        {"line feeds only",
         "1\na,/f,5,0,d,1,2,3,0,desc,HDD\n",
         1,
         {{"a", "/f", "desc", "HDD"}},
         {5}},
        {"count larger than the entries",
         "5\r\na,/f,1,0,,0,0,0,0,,M\r\nb,/f,2,0,,0,0,0,0,,M\r\n",
         5,
         {{"a", "/f", "", "M"}, {"b", "/f", "", "M"}},
         {1, 2}},
        {"count not a number", "many\r\na,/f,1,0,,0,0,0,0,,M\r\n", 0, {{"a", "/f", "", "M"}}, {1}},
        {"blank lines and leading blanks",
         "1\r\n\r\n   \r\n  a,/My Samples ,12abc,0,,0,0,0,0,ends ,M\r\n\n",
         1,
         {{"a", "/My Samples ", "ends ", "M"}},
         {12}},
        {"last line without line end",
         "1\r\na,/f,-5,0,,0,0,0,0,,Vol 1, Vol 2",
         1,
         {{"a", "/f", "", "Vol 1, Vol 2"}},
         {-5}},
        {"entry broken off by the end", "1\r\na,/f,7", 1, {{"a", "/f", "", ""}}, {7}},
        {"fewer than ten commas run on",
         "2\r\na,/f,1\r\nb,/g,2,0,,0,0,0,0,,M\r\n",
         2,
         {{"a", "/f", "0", "0,,M"}},
         {1}},
        {"more than ten commas",
         "1\r\na,/f,1,0,,0,0,0,0,d,M,x,y\r\n",
         1,
         {{"a", "/f", "d", "M,x,y"}},
         {1}},
        {"no count line loses the first entry",
         "a,/f,1,0,,0,0,0,0,,M\r\nb,/f,2,0,,0,0,0,0,,M\r\n",
         0,
         {{"b", "/f", "", "M"}},
         {2}},
        {"a lone CR stays in the text",
         "1\r\na\rb,/f,1,0,,0,0,0,0,,M\r\n",
         1,
         {{"a\rb", "/f", "", "M"}},
         {1}},
        {"a field longer than 199 bytes",
         "1\r\n" + std::string(500, 'n') + ",/f,1,0,,0,0,0,0,,M\r\n",
         1,
         {{std::string(500, 'n'), "/f", "", "M"}},
         {1}},
        {"NUL bytes are text",
         std::string("1\r\na\0b,/f,1,0,,0,0,0,0,,M\r\n", 27),
         1,
         {{std::string("a\0b", 3), "/f", "", "M"}},
         {1}},
        {"huge and negative numbers saturate",
         "2147483647\r\na,/f,99999999999,-99999999999,,0,0,0,0,,M\r\n",
         2147483647,
         {{"a", "/f", "", "M"}},
         {2147483647}},
        {"count -5", "-5\r\n", -5, {}, {}},
        {"CR line ends",
         "2\ra,/f,1,0,,0,0,0,0,,M\rb,/g,2,0,,0,0,0,0,d,M\r",
         2,
         {{"a", "/f", "", "M"}, {"b", "/g", "d", "M"}},
         {1, 2}},
        {"CR line ends, a CR LF among them is a blank line",
         "1\ra,/f,1,0,,0,0,0,0,,M\r\nb,/g,2,0,,0,0,0,0,,M",
         1,
         {{"a", "/f", "", "M"}, {"b", "/g", "", "M"}},
         {1, 2}},
        {"a count line that ends in a lone CR at the end", "0\r", 0, {}, {}},
    };
    for (const ReadCase& c : cases) {
        const ReadResult r = readBytes(c.bytes);
        EXPECT_EQ(r.count, c.count) << c.what;
        // Ends the test on a mismatch, since the loop below indexes the expected lists by the
        // entries that were read.
        ASSERT_EQ(r.entries.size(), c.entries.size()) << c.what;
        for (std::size_t i = 0; i < r.entries.size(); ++i) {
            const SampleRecord& e = r.entries[i];
            // The outer parentheses keep the braced list one macro argument; without them the
            // preprocessor would split it at its commas.
            EXPECT_EQ((std::vector<std::string>{e.fileName.str(), e.folderPath.str(),
                                                e.description.str(), e.medium.str()}),
                      c.entries[i])
                << c.what;
            EXPECT_EQ(e.sizeBytes, c.sizes[i]) << c.what;
        }
    }
    // The smallest 32-bit value must come through exactly, not be cut to one above it. It is
    // spelled as a subtraction because 2147483648 by itself does not fit an int. The line also has
    // no line end, so the last field is closed by the end of the file.
    EXPECT_EQ(readBytes("1\r\na,/f,1,-2147483648,,0,0,0,0,,M").entries.at(0).durationMs,
              -2147483647 - 1);
}

// A number at the start of the first line is enough, and so is one later line with ten commas;
// empty or blank text passes too. The commas are counted for each line: two lines of nine are
// refused, although an entry running over both would have its ten. A single entry line fails
// because it is taken as the count line and nothing follows it.
TEST(CatalogueFile, TextThatIsNoCatalogueIsToldApart) {
    const struct {
        const char* what;
        std::string bytes;
        bool isCatalogue;
    } cases[] = {
        {"empty", "", true},
        {"white space only", " \r\n\t\n", true},
        {"a count line", "3\r\n", true},
        {"a count line and junk", "3\r\nnot an entry\r\n", true},
        {"no count line, entries", "a,/f,1,0,,0,0,0,0,,M\r\nb,/f,2,0,,0,0,0,0,,M\r\n", true},
        {"a word and an entry", "many\r\na,/f,1,0,,0,0,0,0,,M\r\n", true},
        {"prose", "Dear diary,\r\ntoday I sampled a kick.\r\n", false},
        {"prose with CR line ends", "Dear diary,\rtoday, I sampled a kick.\r", false},
        {"a single entry line and no count line", "a,/f,1,0,,0,0,0,0,,M\r\n", false},
        {"nine commas a line", "x\r\n,,,,,,,,,\r\n,,,,,,,,,\r\n", false},
        {"an entry line longer than the buffer",
         "x\r\n" + std::string(3 << 20, 'n') + ",/f,1,0,,0,0,0,0,,M\r\n", true},
    };
    for (const auto& c : cases) {
        TempDir dir;
        CatalogueFileReader reader;
        ASSERT_TRUE(reader.open(dir.write("c.kvd", c.bytes)));
        // The number is not needed, but the call must come first: it takes the first line, which
        // would otherwise be read as an entry. The verdict is asked for only after all entries
        // have been read, as a line far down can still decide it.
        reader.readCountLine();
        while (!reader.atEnd())
            reader.readEntry();
        EXPECT_EQ(reader.isCatalogue(), c.isCatalogue) << c.what;
    }
}

// Once a file is escaped, "%" has to be escaped as well, or a reader could not tell a "%2C" in the
// text from a comma. So "kick, punchy 100%" is stored as "kick%2C punchy 100%25". The second entry
// needs no escaping and must come back unchanged from the same file.
TEST(CatalogueFile, ValuesTheFormatCannotCarryAreEscaped) {
    TempDir dir;
    Catalogue c;
    SampleRecord r = kick();
    r.description = "kick, punchy 100%";
    r.folderPath = "/Drums, Vol 1";
    c.addTail(r);
    c.addTail(pad());
    const std::string path = dir.file("c.kvd");
    ASSERT_TRUE(writeCatalogueFile(path, c));
    const std::string text = readAll(path);
    EXPECT_EQ(text.substr(0, text.find('\n') + 1), "2 escaped\r\n");
    EXPECT_NE(text.find("kick%2C punchy 100%25"), std::string::npos);
    const ReadResult back = readFile(path);
    ASSERT_EQ(back.entries.size(), 2u);
    EXPECT_EQ(back.entries[0], r);
    EXPECT_EQ(back.entries[1], pad());
}

// A refill of the reader's buffer can fall anywhere: inside a field, between CR and
// LF, inside a run of blanks. Any buffer size reads the same entries.
TEST(CatalogueFile, AnyBufferSizeReadsTheSameEntries) {
    // Holds four entries: one with an escape, one whose folder runs over a line end, one with a
    // name of 304 bytes and escaped line breaks, and one broken off after its size. The blanks,
    // tabs and empty line between them must be skipped wherever a refill falls.
    const std::string bytes =
        "3 escaped\r\n  kick%2C1.wav,/Drums,88244,1000,21.11.97,1,44100,16,0,,HDD\r\n\r\n"
        " \t\v\fa,/f\r\nb,+1, 2,,0,0,0,0,run on,M\nlong" +
        std::string(300, 'x') + ",/g,3,4,5.01.99,2,48000,24,9,d%0D%0A,Vol 1, Vol 2\r\nend,/h,7";
    TempDir dir;
    const std::string path = dir.write("c.kvd", bytes);
    // Drains the file as the shared helper does, but with a buffer of the given size.
    auto read = [&](std::size_t bufferBytes) {
        CatalogueFileReader reader(bufferBytes);
        EXPECT_TRUE(reader.open(path));
        ReadResult result;
        result.count = reader.readCountLine();
        while (!reader.atEnd())
            result.entries.push_back(reader.readEntry());
        return result;
    };
    // The default buffer gives the reference. The checks on it come first, so that the small sizes
    // are not merely compared with a result that is wrong in the same way.
    const ReadResult whole = read(CatalogueFileReader::defaultBufferBytes);
    ASSERT_EQ(whole.entries.size(), 4u);
    EXPECT_EQ(whole.entries[0].fileName, "kick,1.wav");
    EXPECT_EQ(whole.entries[1].folderPath, "/f\nb");
    EXPECT_EQ(whole.entries[2].description, "d\r\n");
    EXPECT_EQ(whole.entries[3].sizeBytes, 7);
    // Even at 80 bytes the name of 304 bytes is longer than the buffer, so each size has to join a
    // field from several pieces. At 2 bytes the escapes, such as "%2C", are longer than the buffer
    // as well.
    for (std::size_t size = 2; size <= 80; ++size) {
        const ReadResult pieces = read(size);
        EXPECT_EQ(pieces.count, whole.count) << size;
        EXPECT_EQ(pieces.entries, whole.entries) << size;
    }
}

// Files of lines as the writer makes them and lines it never makes: blank ones,
// blanks before an entry, more than ten commas, fewer (an entry that runs on into
// the next lines, in files of odd seeds), a lone LF, a last line without its line
// end (in files of even seeds); past seed 6, lines that end in a lone CR.
std::string mixedCatalogue(unsigned seed, bool escaped) {
    // The standard fixes the sequence this generator gives for a seed, so a seed stands for the
    // same file on every run and platform.
    std::mt19937 random(seed);
    // The 400 is the number of rounds below, not of entries: some rounds add only blank lines, and
    // run-on lines swallow what follows them.
    std::string bytes = escaped ? "400 escaped\r\n" : "400\r\n";
    for (int line = 0; line < 400; ++line) {
        const std::string n = std::to_string(line);
        // Seven of the twelve values, 5 to 11, take the default, so ordinary lines make up a
        // little over half of the file.
        switch (random() % 12) {
        case 0:
            bytes += "\r\n   \r\n";
            break;
        case 1:
            bytes += " \t kick" + n + ".wav,/f,1,2,d,1,2,3,0,,HDD\r\n";
            break;
        case 2:
            // With only two commas the line takes the following text into its own fields, so the
            // next entry is lost as one of its own. Such a file is hard to cut, since a line start
            // need not be the start of an entry. With an even seed the case falls through to the
            // wide line.
            if (seed % 2 == 1) {
                bytes += "runs" + n + ",/f," + n + "\r\n";
                break;
            }
            [[fallthrough]];
        case 3:
            bytes += "wide" + n + ".wav,/g,1,2,d,1,2,3,0,desc,Vol 1, Vol 2\n";
            break;
        case 4:
            // The bytes are the same in both forms, but only the escaped file turns "%2C" into a
            // comma; in a plain file the three characters stay in the name.
            bytes += "pct" + n + "%2C.wav,/h%0A,5,6,d,2,48000,24,0,a%25b,CD\r\n";
            break;
        default:
            bytes += "name" + n + ".wav,/Samples/Kit_" + std::to_string(line / 7) + "," + n +
                     ",1000,21.11.97,2,44100,16,0,,HDD\r\n";
        }
    }
    if (seed % 2 == 0)
        bytes += "last,/f,9,9,d,1,2,3,0,,HDD";
    if (seed > 6) {
        // Lines that end in a lone CR.
        std::string cr;
        // A line feed right after a CR is dropped and any other becomes a CR, so no line feed is
        // left: "a", CR LF, "b", LF, "c" turns into "a", CR, "b", CR, "c". The test for i > 0
        // keeps the look back from going before the first byte.
        for (std::size_t i = 0; i < bytes.size(); ++i)
            if (bytes[i] != '\n' || (i > 0 && bytes[i - 1] != '\r'))
                cr += bytes[i] == '\n' ? '\r' : bytes[i];
        bytes = cr;
    }
    return bytes;
}

// However a file is cut into stretches and however many threads read them, the
// entries are those of one reading from start to end, in the same order.
TEST(CatalogueFile, ReadingInStretchesGivesTheEntriesOfOnePass) {
    struct Cut {
        int threads;
        std::uint64_t smallestStretch;
    };
    // The minimums range from 1 byte, where a cut may fall inside a field, to 1048576, which is
    // more than the whole file: its 400 rounds add fewer than 100 bytes each.
    const Cut cuts[] = {{2, 1}, {3, 7}, {8, 1}, {8, 64}, {4, 300}, {8, 1 << 20}};
    TempDir dir;
    // Eight seeds cover each trait of the generator: 3 and 6 are escaped, odd ones have run-on
    // entries, even ones lack the last line end, and 7 and 8 use lone CRs.
    for (unsigned seed = 1; seed <= 8; ++seed) {
        const bool escaped = seed % 3 == 0;
        const std::string path =
            dir.write("c" + std::to_string(seed) + ".kvd", mixedCatalogue(seed, escaped));
        const ReadResult onePass = readFile(path);
        // Guards the comparison below, which would prove little if the run-on lines had left only
        // a few entries.
        ASSERT_GT(onePass.entries.size(), 100u);
        for (const Cut& cut : cuts) {
            // Each cut needs a newly opened reader, as the entries are read from where the count
            // line ended.
            CatalogueFileReader reader;
            ASSERT_TRUE(reader.open(path));
            EXPECT_EQ(reader.readCountLine(), onePass.count);
            Catalogue entries;
            std::int64_t reported = 0;
            // Each progress call overwrites the number, so afterwards it holds the last one told,
            // and that must be the full total.
            const EntriesRead read = readEntriesAfterCountLine(
                reader, entries, cut.threads, nullptr, [&](std::int64_t n) { reported = n; },
                cut.smallestStretch);
            const std::string what = "seed " + std::to_string(seed) + ", " +
                                     std::to_string(cut.threads) + " threads, stretches of " +
                                     std::to_string(cut.smallestStretch);
            EXPECT_EQ(std::vector<SampleRecord>(entries.begin(), entries.end()), onePass.entries)
                << what;
            EXPECT_EQ(read.read, static_cast<std::int64_t>(onePass.entries.size())) << what;
            EXPECT_EQ(reported, read.read) << what;
        }
    }
}

// Another program saves the catalogue while it is read in stretches: every stretch
// is read from the file that was opened, none from the one put under its name.
TEST(CatalogueFile, AFilePutUnderTheNameWhileItIsReadIsNotMixedIn) {
    TempDir dir;
    const std::string path = dir.write("c.kvd", mixedCatalogue(1, false));
    const ReadResult onePass = readFile(path);
    CatalogueFileReader reader;
    ASSERT_TRUE(reader.open(path));
    // Reading the count line before the swap puts the change between the two steps of one load,
    // with all entries still to be read.
    reader.readCountLine();
    // An even seed gives other lines than the odd one that was opened, so a stretch taken from the
    // new file would show in the comparison.
    dir.write("new.kvd", mixedCatalogue(2, false));
    // The rename gives the name to the new file, while the reader's open file goes on referring to
    // the old content.
    std::filesystem::rename(dir.file("new.kvd"), path);
    Catalogue entries;
    // The two null arguments stand for no filter and no progress report, so every entry is kept.
    const EntriesRead read = readEntriesAfterCountLine(reader, entries, 8, nullptr, nullptr, 64);
    EXPECT_EQ(std::vector<SampleRecord>(entries.begin(), entries.end()), onePass.entries);
    EXPECT_EQ(read.read, static_cast<std::int64_t>(onePass.entries.size()));
}

TEST(CatalogueFile, EntriesLeftOutOnTheThreadsAreCountedAndTheRestKeepTheirOrder) {
    TempDir dir;
    const std::string path = dir.write("c.kvd", mixedCatalogue(5, false));
    const ReadResult onePass = readFile(path);
    // True means the entry stays. Ordinary lines carry their line number as size, so the filter
    // takes entries out all over the file: size 9 is left out, size 10 stays.
    auto keep = [](const SampleRecord& e) { return e.sizeBytes % 3 != 0; };
    std::vector<SampleRecord> kept;
    std::copy_if(onePass.entries.begin(), onePass.entries.end(), std::back_inserter(kept), keep);
    CatalogueFileReader reader;
    ASSERT_TRUE(reader.open(path));
    reader.readCountLine();
    Catalogue entries;
    const EntriesRead read = readEntriesAfterCountLine(reader, entries, 4, keep, nullptr, 16);
    EXPECT_EQ(std::vector<SampleRecord>(entries.begin(), entries.end()), kept);
    // The total includes the entries the filter rejected, so it equals the kept ones plus those
    // left out; the catalogue's own count covers the kept ones only.
    EXPECT_EQ(read.read, static_cast<std::int64_t>(onePass.entries.size()));
    EXPECT_EQ(read.leftOut, static_cast<std::int64_t>(onePass.entries.size() - kept.size()));
    EXPECT_EQ(entries.count(), static_cast<std::int32_t>(kept.size()));
    // The catalogue made of stretches works as one: its index finds entries of every
    // stretch, and removing them all gives its storage back.
    EXPECT_TRUE(entries.containsEntry(kept.front().fileName, kept.front().folderPath));
    EXPECT_TRUE(entries.containsEntry(kept.back().fileName, kept.back().folderPath));
    while (entries.count() > 0)
        entries.removeHead();
    EXPECT_EQ(entries.storageBlockCount(), 0u);
}

TEST(CatalogueFile, IntegerFieldsSkipWhiteSpaceTakeASignAndStopAtOtherText) {
    // A sign counts only if a digit follows it at once, so "- 5" and "+-5" give 0. Leading zeros
    // do not make the number octal: "007" is 7, as is the text with white space before it. Text
    // without a number gives 0 and no error.
    const struct {
        const char* text;
        std::int32_t value;
    } cases[] = {{"12", 12},
                 {" 12", 12},
                 {"\t\v\f\r\n 7", 7},
                 {"+5", 5},
                 {"-5", -5},
                 {"12abc", 12},
                 {"abc", 0},
                 {"", 0},
                 {"+", 0},
                 {"- 5", 0},
                 {"+-5", 0},
                 {"007", 7},
                 {"-2147483648", -2147483647 - 1}};
    for (const auto& c : cases)
        EXPECT_EQ(parseIntegerField(c.text), c.value) << '"' << c.text << '"';
    // The same rules inside an entry line, and between lines: VT and FF are white space.
    const ReadResult r = readBytes("1\r\n\v\fa,/f, +9,\v3,,\f2,0,0,0,,M\r\n");
    ASSERT_EQ(r.entries.size(), 1u);
    EXPECT_EQ(r.entries[0].fileName, "a");
    EXPECT_EQ(r.entries[0].sizeBytes, 9);
    EXPECT_EQ(r.entries[0].durationMs, 3);
    EXPECT_EQ(r.entries[0].channels, 2);
}

// The folder lacks its closing comma at the line end, so the entry goes on into the next line. The
// pair of bytes joins the text as a single line feed and the CR is dropped, while the commas go on
// counting towards ten.
TEST(CatalogueFile, ACrLfInsideARunOnTextIsOneLineFeed) {
    const ReadResult r = readBytes("1\r\na,/f\r\nb,1,0,,0,0,0,0,,M\r\n");
    ASSERT_EQ(r.entries.size(), 1u);
    EXPECT_EQ(r.entries[0].folderPath, "/f\nb");
    EXPECT_EQ(r.entries[0].medium, "M");
}

// The marker must follow the number after exactly one blank and end the line. In every other
// spelling the file is plain and "%2C" stays as three characters, so a plain catalogue with such a
// name is not altered by reading.
TEST(CatalogueFile, TheEscapedMarkerCountsOnlyRightAfterTheNumber) {
    const struct {
        const char* countLine;
        const char* name;
    } cases[] = {{"1 escaped", "a,b"},    {"1 x escaped", "a%2Cb"}, {"1 escaped x", "a%2Cb"},
                 {"1  escaped", "a%2Cb"}, {"1escaped", "a%2Cb"},    {"escaped", "a%2Cb"}};
    for (const auto& c : cases) {
        const ReadResult r =
            readBytes(std::string(c.countLine) + "\r\na%2Cb,/f,1,0,,0,0,0,0,,M\r\n");
        ASSERT_EQ(r.entries.size(), 1u) << c.countLine;
        EXPECT_EQ(r.entries[0].fileName, c.name) << c.countLine;
    }
}

// Each reason for the escaped form on its own, in a catalogue that has no other.
TEST(CatalogueFile, EachReasonAloneEscapesTheFile) {
    struct Case {
        const char* what;
        SampleRecord entry;
    };
    // Changes a single field of a record that needs no escaping itself, so the escaped count line
    // can only be due to that change.
    auto with = [](auto change) {
        SampleRecord r = kick();
        change(r);
        return r;
    };
    const Case cases[] = {
        {"a leading blank in a name", with([](SampleRecord& r) { r.fileName = " kick.wav"; })},
        {"a leading tab in a name", with([](SampleRecord& r) { r.fileName = "\tkick.wav"; })},
        {"a comma in a name", with([](SampleRecord& r) { r.fileName = "kick,1.wav"; })},
        {"a comma in a folder", with([](SampleRecord& r) { r.folderPath = "/Drums,Vol 1"; })},
        {"a comma in a date", with([](SampleRecord& r) { r.dateText = "1,2"; })},
        {"a comma in a description", with([](SampleRecord& r) { r.description = "a,b"; })},
        {"a line feed in a folder", with([](SampleRecord& r) { r.folderPath = "/a\nb"; })},
        {"a CR in a description", with([](SampleRecord& r) { r.description = "a\rb"; })},
        {"a line break in the medium", with([](SampleRecord& r) { r.medium = "Vol\n1"; })},
    };
    TempDir dir;
    for (const Case& c : cases) {
        Catalogue catalogue;
        catalogue.addTail(c.entry);
        catalogue.addTail(pad());
        const std::string path = dir.file("c.kvd");
        ASSERT_TRUE(writeCatalogueFile(path, catalogue)) << c.what;
        // "2 escaped" with its CR LF is 11 bytes, so the comparison covers the whole count line
        // and nothing after it.
        EXPECT_EQ(readAll(path).substr(0, 11), "2 escaped\r\n") << c.what;
        const ReadResult back = readFile(path);
        ASSERT_EQ(back.entries.size(), 2u) << c.what;
        EXPECT_EQ(back.entries[0], c.entry) << c.what;
        EXPECT_EQ(back.entries[1], pad()) << c.what;
    }
    // A comma in the medium needs no escaping: the last field ends at the line end.
    Catalogue plain;
    plain.addTail(pad());
    ASSERT_TRUE(writeCatalogueFile(dir.file("p.kvd"), plain));
    EXPECT_EQ(readAll(dir.file("p.kvd")).substr(0, 3), "1\r\n");
}

// Any catalogue comes back as written: random texts of every byte, commas, line
// breaks, "%" and long fields included.
TEST(CatalogueFile, RandomCataloguesComeBackEqual) {
    std::mt19937 random(1234);
    TempDir dir;
    auto text = [&](bool allowEmpty) {
        static const std::string alphabet = "ab, %\r\n\t0x";
        std::string s;
        // One text in eight may have up to 399 bytes; the others have at most 11, which makes
        // empty ones frequent.
        const int length = static_cast<int>(random() % (random() % 8 == 0 ? 400 : 12));
        // About a third of the bytes can have any value; the rest come from the short alphabet,
        // rich in the characters the format treats specially.
        for (int i = 0; i < length; ++i)
            s.push_back(random() % 3 == 0 ? static_cast<char>(random() % 256)
                                          : alphabet[random() % alphabet.size()]);
        // Only file names are kept from being empty: the writer leaves out a record without a
        // name, and the entries read back would no longer match the expected ones.
        if (!allowEmpty && s.empty())
            s = "n";
        return s;
    };
    // The conversion from unsigned wraps, so about half the numbers are negative: 4294967295
    // becomes -1.
    auto number = [&] { return static_cast<std::int32_t>(random()); };
    for (int round = 0; round < 60; ++round) {
        Catalogue c;
        std::vector<SampleRecord> expected;
        // From 0 to 19 entries, so an empty catalogue is among the cases.
        const int entries = static_cast<int>(random() % 20);
        for (int i = 0; i < entries; ++i) {
            SampleRecord r;
            r.fileName = text(false);
            r.folderPath = text(true);
            r.medium = text(true);
            r.dateText = text(true);
            r.description = text(true);
            r.sizeBytes = number();
            r.durationMs = number();
            r.channels = number();
            r.sampleRate = number();
            r.bitsPerSample = number();
            r.reserved = number();
            c.addTail(r);
            expected.push_back(r);
        }
        const std::string path = dir.file("r" + std::to_string(round) + ".kvd");
        ASSERT_TRUE(writeCatalogueFile(path, c));
        const ReadResult back = readFile(path);
        EXPECT_EQ(back.count, entries);
        ASSERT_EQ(back.entries.size(), expected.size()) << "round " << round;
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(back.entries[i], expected[i]) << "round " << round << " entry " << i;
    }
}

// Large catalogues are formatted in stretches on several threads and written a
// round of stretches at a time: the file is byte for byte that of one pass, with
// entries of empty names left out where a stretch or round ends, and one entry far
// down that needs the escaped form escapes the whole file.
TEST(CatalogueFile, ALargeCatalogueIsWrittenAsInOnePass) {
    TempDir dir;
    const int entries = 150'000;
    // The positions lie on both sides of multiples of 8192, of which 65536 is the eighth and
    // 131072 the sixteenth, and at the first and last entry. If the writer's stretch or round
    // sizes change, these numbers have to follow, or the edges are no longer tested.
    const std::set<int> unnamed = {0, 8191, 8192, 8193, 65535, 65536, 131071, 131072, entries - 1};
    Catalogue c;
    // The count takes in the nine unnamed records, so the file says 150000 but holds 149991 entry
    // lines.
    std::string expected = std::to_string(entries) + "\r\n";
    for (int i = 0; i < entries; ++i) {
        SampleRecord r = kick();
        r.fileName = unnamed.contains(i) ? "" : "n" + std::to_string(i) + ".wav";
        r.folderPath = "/Drums/Kit_" + std::to_string(i / 200);
        r.sizeBytes = i;
        r.durationMs = -i;
        r.description = i % 8 == 0 ? "dry" : "";
        c.addTail(r);
        if (!r.fileName.empty())
            expected += r.fileName.str() + "," + r.folderPath.str() + "," + std::to_string(i) +
                        "," + std::to_string(-i) + ",21.11.97,1,44100,16,0," + r.description.str() +
                        ",HDD\r\n";
    }
    const std::string path = dir.file("large.kvd");
    ASSERT_TRUE(writeCatalogueFile(path, c));
    const std::string written = readAll(path);
    ASSERT_EQ(written.size(), expected.size());
    // Compared as a plain truth value, so that a failure does not print two texts of several
    // megabytes.
    EXPECT_TRUE(written == expected);

    // The blank at the start of the name is the reason for escaping. As the very last record it
    // forces the marker into the count line at the top of the file, ahead of 150000 records that
    // did not need it.
    SampleRecord blank = kick();
    blank.fileName = " far down.wav";
    c.addTail(blank);
    ASSERT_TRUE(writeCatalogueFile(path, c));
    const ReadResult back = readFile(path);
    EXPECT_EQ(readAll(path).substr(0, 16), std::to_string(entries + 1) + " escaped\r\n");
    // 150001 records less the nine without a name leave 149992. Record 0 is one of the nine, which
    // is why the first entry read back is "n1.wav".
    ASSERT_EQ(back.entries.size(), static_cast<std::size_t>(entries + 1) - unnamed.size());
    EXPECT_EQ(back.entries.back(), blank);
    EXPECT_EQ(back.entries.front().fileName, "n1.wav");
}

// Provokes three failures: a folder that does not exist, a target name taken by a folder, and a
// folder that cannot be written to. Each must be reported as false and leave nothing behind.
TEST(CatalogueFile, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    TempDir dir;
    Catalogue c;
    c.addTail(kick());
    const std::string path = dir.write("old.kvd", "old content");
    EXPECT_FALSE(writeCatalogueFile(dir.file("missing/folder/x.kvd"), c));
    dir.mkdir("adir.kvd");
    EXPECT_FALSE(writeCatalogueFile(dir.file("adir.kvd"), c));

    // Root is not held back by permission bits, so the write would succeed and the check is
    // skipped.
    if (::geteuid() != 0) {
        // Without write permission on the folder no file can be created or renamed in it, although
        // the old file itself could still be written. The mode is put back straight after, so that
        // the folder can be changed again.
        ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
        EXPECT_FALSE(writeCatalogueFile(path, c));
        ::chmod(dir.path().c_str(), 0755);
    }
    EXPECT_EQ(readAll(path), "old content");
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted before comparing. A
    // temporary file left by any of the failed writes would appear as a third name.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"adir.kvd", "old.kvd"}));
}

TEST(CatalogueFile, ReplacingKeepsTheModeOfTheOldFile) {
    TempDir dir;
    Catalogue c;
    c.addTail(kick());
    const std::string path = dir.write("c.kvd", "old");
    // This mode differs from 0644, which new files commonly get, and from the 0600 of mkstemp, so
    // a file that merely took such a default would not pass.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(writeCatalogueFile(path, c));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits that stat returns along with the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

} // namespace
} // namespace kalvendo
