/*
 * Runs kalvendo-cli on sound files made with sox and ffmpeg and checks the facts it works out
 * about them: peaks, loudness, hashes and embedded texts. The facts lie in a second file, named
 * after the catalogue with .facts added, which scan or analyse fills and which facts, duplicates
 * and list --filter make use of. Library supplies the folders and the sounds, cli() runs a
 * command, and split and factsByName turn the printed table into cells that can be looked up by
 * file and column. Tests need their outside programs to be installed, which REQUIRE_PROGRAM names
 * at their start.
 */
#include "support/commands.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <map>
#include <sstream>
#include <sys/wait.h>

namespace kalvendo {
namespace {

using test::shellQuoted;

// The exit code is -1 when the program was ended by a signal, so it equals none of the codes the
// tests expect.
struct CliRun {
    int exitCode;
    std::string out;
    std::string err;
};

// Standard output comes through the pipe and is read to its end before pclose, so a long table
// cannot block the program. Standard error goes to a file in a folder that lives until the return
// statement has read it. Callers quote the paths themselves.
CliRun cli(const std::string& arguments) {
    const test::TempDir errors;
    const std::string err = errors.file("err");
    const std::string command = std::string(KALVENDO_CLI) + " " + arguments + " 2>'" + err + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, test::readAll(err)};
}

std::vector<std::string> split(const std::string& text, char at) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, at))
        parts.push_back(part);
    // getline yields nothing after a separator at the very end. For cells that would lose an empty
    // last column, so "a\t" is given its second, empty part here; for lines the last newline just
    // ends the last line, and "a\n" stays one part.
    if (!text.empty() && text.back() == at && at == '\t')
        parts.push_back("");
    return parts;
}

// The order matters: the printed header is compared with this list, and factsByName assigns cells
// to columns by their position in it.
const std::vector<std::string> factsColumns = {"NAME",
                                               "FOLDER",
                                               "MEDIUM",
                                               "STATUS",
                                               "LOUDNESS",
                                               "LOUDNESS_KIND",
                                               "PEAK",
                                               "FRAMES",
                                               "TEMPO",
                                               "BEATS",
                                               "ROOT_NOTE",
                                               "LOOP",
                                               "ROOT_KEY",
                                               "LOOP_POINTS",
                                               "CUES",
                                               "HASH",
                                               "DESCRIPTION",
                                               "ORIGINATOR",
                                               "ORIGINATION_DATE",
                                               "TITLE",
                                               "COMMENT",
                                               "ARTIST",
                                               "GENRE",
                                               "KEYWORDS"};

// The facts lines by name, each as a map from column to cell.
std::map<std::string, std::map<std::string, std::string>> factsByName(const std::string& out) {
    std::map<std::string, std::map<std::string, std::string>> rows;
    const std::vector<std::string> lines = split(out, '\n');
    EXPECT_FALSE(lines.empty());
    if (lines.empty())
        return rows;
    // The header is checked on each call, so a column that is added, renamed or moved fails here
    // and not as a puzzling cell further on.
    EXPECT_EQ(split(lines[0], '\t'), factsColumns);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> cells = split(lines[i], '\t');
        EXPECT_EQ(cells.size(), factsColumns.size()) << lines[i];
        // Both bounds are needed, as a line with too few or too many cells has only been reported
        // above and is still read. Rows are keyed by the NAME cell, so of two files with the same
        // name in different folders the later one would overwrite the cells of the first.
        for (std::size_t c = 0; c < cells.size() && c < factsColumns.size(); ++c)
            rows[cells[0]][factsColumns[c]] = cells[c];
    }
    return rows;
}

// A temporary folder with one subfolder as the hard disk and one as a CD. dir has to stay the
// first member, because the initialisers of the other two use it.
struct Library {
    test::TempDir dir;
    std::string disk = dir.mkdir("disk");
    std::string cd = dir.mkdir("cd");

    void sox(const std::string& arguments) {
        const test::CommandRun run = test::runShell("sox " + arguments);
        // A failed assertion leaves just this function; the test that called it goes on, already
        // marked as failed.
        ASSERT_EQ(run.exitCode, 0) << run.output;
    }
};

TEST(FactsCli, ScanAnalysesAndFactsPrintsEveryColumnInListOrder) {
    REQUIRE_PROGRAM("sox");
    REQUIRE_PROGRAM("ffmpeg");
    Library lib;
    // A quarter of a second at 48000 Hz is 12000 frames, and half of full scale is 20 * log10(0.5)
    // = -6.02 dB; both numbers are expected below.
    lib.sox("-n -D -r 48000 -c 1 -b 16 " + shellQuoted(lib.disk + "/Kick2.wav") +
            " synth 0.25 sine 1000 vol 0.5");
    // Volume 0 makes true silence, as -D keeps sox from adding dither noise. Its loudness and peak
    // are therefore -inf and not some very low number.
    lib.sox("-n -D -r 44100 -c 2 -b 16 " + shellQuoted(lib.disk + "/plain.wav") +
            " synth 1 sine 440 vol 0");
    const test::CommandRun tagged = test::runShell(
        "ffmpeg -loglevel error -y -i " + shellQuoted(lib.disk + "/Kick2.wav") +
        " -write_bext 1 -metadata description='Dry kick' -metadata title='Kick	two' " +
        shellQuoted(lib.disk + "/kick10.wav"));
    ASSERT_EQ(tagged.exitCode, 0) << tagged.output;
    lib.dir.write("disk/broken.wav", "RIFF\x10\0\0\0WAVEjunkjunkjunk");
    const std::string kvd = lib.dir.file("lib.kvd");
    const CliRun scan = cli("scan -o " + shellQuoted(kvd) + " " + shellQuoted(lib.disk));
    ASSERT_EQ(scan.exitCode, 0) << scan.err;
    EXPECT_TRUE(std::filesystem::exists(kvd + ".facts"));

    const CliRun facts = cli("facts " + shellQuoted(kvd));
    ASSERT_EQ(facts.exitCode, 0) << facts.err;
    std::vector<std::string> names;
    for (const std::string& line : split(facts.out, '\n'))
        names.push_back(line.substr(0, line.find('\t')));
    // This is the order list uses as well: capitals make no difference, and 2 comes before 10. The
    // file that cannot be decoded keeps its row.
    EXPECT_EQ(names, (std::vector<std::string>{"NAME", "broken.wav", "Kick2.wav", "kick10.wav",
                                               "plain.wav"}));
    auto rows = factsByName(facts.out);
    EXPECT_EQ(rows["broken.wav"]["STATUS"], "undecodable");
    EXPECT_EQ(rows["broken.wav"]["LOUDNESS"], "");
    auto& kick = rows["Kick2.wav"];
    EXPECT_EQ(kick["FOLDER"], lib.disk);
    EXPECT_EQ(kick["MEDIUM"], "HDD");
    EXPECT_EQ(kick["STATUS"], "analysed");
    // The quarter-second sound gets a momentary loudness, while the one-second file below gets an
    // integrated one.
    EXPECT_EQ(kick["LOUDNESS_KIND"], "momentary");
    EXPECT_EQ(kick["PEAK"], "-6.02");
    EXPECT_EQ(kick["FRAMES"], "12000");
    EXPECT_EQ(kick["HASH"].size(), 32u);
    // kick10.wav holds the same sound with texts added, so the files differ but the hashes agree:
    // the hash depends on the sound and not on the whole file.
    EXPECT_EQ(rows["kick10.wav"]["HASH"], kick["HASH"]);
    EXPECT_EQ(rows["kick10.wav"]["DESCRIPTION"], "Dry kick");
    EXPECT_EQ(rows["kick10.wav"]["TITLE"], "Kick two"); // the tab became a blank
    EXPECT_EQ(rows["plain.wav"]["LOUDNESS"], "-inf");
    EXPECT_EQ(rows["plain.wav"]["PEAK"], "-inf");
    EXPECT_EQ(rows["plain.wav"]["LOUDNESS_KIND"], "integrated");
    EXPECT_EQ(rows["plain.wav"]["TEMPO"], "");

    // list --filter finds rows by their facts, read from the facts file.
    auto listed = [&](const std::string& query) {
        const CliRun list = cli("list --filter " + shellQuoted(query) + " " + shellQuoted(kvd));
        EXPECT_EQ(list.exitCode, 0) << query << ": " << list.err;
        std::string names;
        for (const std::string& line : split(list.out, '\n'))
            names += (names.empty() ? "" : " ") + line.substr(0, line.find('\t'));
        return names;
    };
    EXPECT_EQ(listed("dup:yes"), "Kick2.wav kick10.wav");
    EXPECT_EQ(listed("dup:no"), "plain.wav"); // broken.wav has no sound to compare
    EXPECT_EQ(listed("lufs:<-100"), "plain.wav");
    // The range runs from -6.1 to -6: the first dash after a number separates the ends, and the
    // next is the sign of the second. The peak of -6.02 lies inside.
    EXPECT_EQ(listed("peak:-6.1--6"), "Kick2.wav kick10.wav");
    EXPECT_EQ(listed("meta:\"dry kick\""), "kick10.wav");
    EXPECT_EQ(listed("dry"), "kick10.wav"); // bare words find the embedded texts
    EXPECT_EQ(listed("loop:no -name:kick"), "plain.wav");
    // H is no key, so the query is refused as an argument error.
    EXPECT_EQ(cli("list --filter key:H " + shellQuoted(kvd)).exitCode, 2);
}

TEST(FactsCli, DuplicatesAcrossTwoMediaAndFactsKeptForEntriesBroughtIn) {
    REQUIRE_PROGRAM("sox");
    Library lib;
    lib.sox("-n -D -r 44100 -c 1 -b 16 " + shellQuoted(lib.disk + "/a.wav") +
            " synth 0.5 sine 300");
    lib.sox("-n -D -r 44100 -c 1 -b 16 " + shellQuoted(lib.disk + "/unique.wav") +
            " synth 0.5 sine 500");
    // The same sound in another container and on another medium must still count as a duplicate.
    lib.sox(shellQuoted(lib.disk + "/a.wav") + " " + shellQuoted(lib.cd + "/same.aiff"));
    lib.sox(shellQuoted(lib.disk + "/a.wav") + " " + shellQuoted(lib.disk + "/z copy.wav"));
    lib.sox("-n -D -r 44100 -c 1 -b 16 " + shellQuoted(lib.cd + "/b.wav") + " synth 0.5 sine 700");
    lib.sox(shellQuoted(lib.cd + "/b.wav") + " " + shellQuoted(lib.disk + "/b again.wav"));
    const std::string first = lib.dir.file("first.kvd"), both = lib.dir.file("both.kvd");
    ASSERT_EQ(cli("scan -o " + shellQuoted(first) + " " + shellQuoted(lib.disk)).exitCode, 0);
    // The disk's file a.wav goes away: its entry keeps its facts.
    std::filesystem::remove(lib.disk + "/a.wav");
    // The result goes to a new catalogue with a facts file of its own. a.wav is gone by now, so
    // its facts can only come from those stored with the first catalogue.
    const CliRun cd = cli("scan --cd 'Vol 1' --into " + shellQuoted(first) + " -o " +
                          shellQuoted(both) + " " + shellQuoted(lib.cd));
    ASSERT_EQ(cd.exitCode, 0) << cd.err;
    const CliRun dups = cli("duplicates " + shellQuoted(both));
    ASSERT_EQ(dups.exitCode, 0) << dups.err;
    // Copies share a number, and an empty line parts the groups. Within a group the files follow
    // by name and not by medium; unique.wav has no partner and does not appear.
    EXPECT_EQ(dups.out, "1\tHDD\t" + lib.disk + "/a.wav\n" +           //
                            "1\tVol 1\t" + lib.cd + "/same.aiff\n" +   //
                            "1\tHDD\t" + lib.disk + "/z copy.wav\n" +  //
                            "\n" +                                     //
                            "2\tHDD\t" + lib.disk + "/b again.wav\n" + //
                            "2\tVol 1\t" + lib.cd + "/b.wav\n");
}

TEST(FactsCli, AnalyseFillsTheFactsFileAndRedoesOnlyChangedFiles) {
    REQUIRE_PROGRAM("sox");
    Library lib;
    for (const char* name : {"1.wav", "2.wav", "3.wav"})
        lib.sox("-n -D -r 44100 -c 1 -b 16 " + shellQuoted(lib.disk + "/" + name) +
                " synth 0.5 sine 300 vol 0.5");
    const std::string kvd = lib.dir.file("l.kvd");
    ASSERT_EQ(
        cli("scan --no-analysis -o " + shellQuoted(kvd) + " " + shellQuoted(lib.disk)).exitCode, 0);
    EXPECT_FALSE(std::filesystem::exists(kvd + ".facts"));
    // Without a facts file the command still lists the entries, with an empty status.
    EXPECT_EQ(factsByName(cli("facts " + shellQuoted(kvd)).out)["1.wav"]["STATUS"], "");
    const std::string kvdBytes = test::readAll(kvd);

    ASSERT_EQ(cli("analyse --threads 2 " + shellQuoted(kvd)).exitCode, 0);
    // Analysing writes to the facts file alone; the catalogue must keep its exact bytes.
    EXPECT_EQ(test::readAll(kvd), kvdBytes);
    auto rows = factsByName(cli("facts " + shellQuoted(kvd)).out);
    EXPECT_EQ(rows["2.wav"]["PEAK"], "-6.02");
    // A file rewritten louder is analysed again; the others are not touched.
    lib.sox("-n -D -r 44100 -c 1 -b 16 " + shellQuoted(lib.disk + "/2.wav") +
            " synth 0.6 sine 300 vol 0.25");
    ASSERT_EQ(cli("analyse " + shellQuoted(kvd)).exitCode, 0);
    rows = factsByName(cli("facts " + shellQuoted(kvd)).out);
    // A quarter of full scale is 20 * log10(0.25) = -12.04 dB, where the first version had -6.02.
    // The new sound is also 0.6 instead of 0.5 seconds long, so the size of the file changes along
    // with its content.
    EXPECT_EQ(rows["2.wav"]["PEAK"], "-12.04");
    EXPECT_EQ(rows["1.wav"]["PEAK"], "-6.02");

    // These are passed without quotes, so "a.kvd b.kvd" arrives as two catalogues where one is
    // expected, and the empty text as none.
    for (const char* bad : {"--threads 0", "--threads x", "", "a.kvd b.kvd", "--fast a.kvd"})
        EXPECT_EQ(cli(std::string("analyse ") + bad).exitCode, 2) << bad;
    EXPECT_EQ(cli("facts " + shellQuoted(lib.dir.file("none.kvd"))).exitCode, 1);
}

TEST(FactsCli, TwoProcessesSharingOneFactsFileNeitherCorruptsIt) {
    REQUIRE_PROGRAM("sox");
    REQUIRE_PROGRAM("sqlite3");
    Library lib;
    // Each file gets its own frequency, from 200 to 430 Hz, so the 24 sounds differ.
    for (int i = 0; i < 24; ++i)
        lib.sox("-n -D -r 44100 -c 2 -b 16 " +
                shellQuoted(lib.disk + "/" + std::to_string(i) + ".wav") + " synth 1 sine " +
                std::to_string(200 + 10 * i));
    const std::string kvd = lib.dir.file("l.kvd");
    ASSERT_EQ(
        cli("scan --no-analysis -o " + shellQuoted(kvd) + " " + shellQuoted(lib.disk)).exitCode, 0);
    auto run = [&] { return cli("analyse --threads 2 " + shellQuoted(kvd)); };
    for (int round = 0; round < 3; ++round) {
        // Each round starts without a facts file, so both processes also compete to create it.
        std::filesystem::remove(kvd + ".facts");
        // launch::async starts both runs at once; with the default policy they might be put off
        // until get() and then run one after the other.
        auto one = std::async(std::launch::async, run);
        auto two = std::async(std::launch::async, run);
        const CliRun a = one.get(), b = two.get();
        for (const CliRun& r : {a, b}) {
            // A process may give way to the other, but then it has to say that another program is
            // the reason. At least one of the two must succeed.
            if (r.exitCode != 0) {
                EXPECT_NE(r.err.find("another program"), std::string::npos) << r.err;
            }
        }
        EXPECT_TRUE(a.exitCode == 0 || b.exitCode == 0) << a.err << b.err;
        // sqlite3 looks at the file from outside the program: its structure must be intact, and it
        // must hold one row for each of the 24 files, none missing and none doubled.
        EXPECT_EQ(test::runShell("sqlite3 " + shellQuoted(kvd + ".facts") +
                                 " 'PRAGMA integrity_check; SELECT count(*) FROM facts'")
                      .output,
                  "ok\n24\n");
    }
}

} // namespace
} // namespace kalvendo
