/*
 * Runs the real kalvendo-cli program and checks its exit codes, standard output, standard error
 * and the files it leaves behind. Most tests write a catalogue or sound files into a temporary
 * folder, run the program through cli() and compare the resulting text byte for byte or by cell.
 * Exit code 2 stands for arguments that are refused, 1 for work that failed and 0 for success.
 * Tests of signals and of changes during a scan start the program with fork and execv instead, as
 * they need its process id or its signal mask.
 */
#include "support/hostile_files.h"
#include "support/sound_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <set>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kalvendo {
namespace {

// What one run left behind. The exit code is -1 when the program did not exit by itself, for
// instance when a signal ended it, so such a run matches no expected code.
struct CliRun {
    int exitCode;
    std::string out;
    std::string err;
};

// Runs kalvendo-cli through the shell, in folder when one is given.
CliRun cli(const std::string& arguments, const std::string& folder = "") {
    // Standard error goes to a file of its own, so the two outputs stay apart and only one pipe
    // has to be drained. The folder must live until the return statement has read that file.
    const test::TempDir errors;
    const std::string err = errors.file("err");
    // The arguments reach the shell as they are, so callers quote paths and may add redirections.
    // The error redirection comes last and belongs to the program, not to the cd before it.
    const std::string command = (folder.empty() ? "" : "cd '" + folder + "' && ") +
                                std::string(KALVENDO_CLI) + " " + arguments + " 2>'" + err + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    // The output is read to its end before pclose waits for the program; the other way round, a
    // program with more output than the pipe holds would block and never exit.
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, test::readAll(err)};
}

// The Name and Path cells of each row.
std::set<std::string> namesAndPaths(const std::string& rows) {
    std::set<std::string> out;
    std::size_t start = 0;
    while (start < rows.size()) {
        // Each row must end in a newline, since the next one is taken to start at end + 1.
        const std::size_t end = rows.find('\n', start);
        const std::string line = rows.substr(start, end - start);
        // The inner find gives the first tab and the outer one the second, so "a.wav\t/d\t3k" is
        // cut to "a.wav\t/d". Being a set, the result says nothing about the order of the rows.
        out.insert(line.substr(0, line.find('\t', line.find('\t') + 1)));
        start = end + 1;
    }
    return out;
}

// The rows with each Date cell replaced by D.
std::string withoutDates(const std::string& rows) {
    std::string out;
    std::size_t start = 0;
    while (start < rows.size()) {
        const std::size_t end = rows.find('\n', start);
        std::string line = rows.substr(start, end - start);
        std::size_t tab = 0;
        // Four steps past a tab lead over Name, Path, size and length to the start of the fifth
        // cell, the date. The rows need at least that many cells.
        for (int i = 0; i < 4; ++i)
            tab = line.find('\t', tab) + 1;
        line.replace(tab, line.find('\t', tab) - tab, "D");
        out += line + "\n";
        start = end + 1;
    }
    return out;
}

TEST(Cli, InfoPrintsTheFiveNumbersOfEachFile) {
    test::TempDir dir;
    const std::string wav = dir.write("a.wav", test::wavFile(44100, 2, 16, 176400));
    const std::string aif = dir.write("b.aif", test::aiffFile(1, 88200, 16, 44100));
    const CliRun run = cli("info '" + wav + "' '" + aif + "'");
    EXPECT_EQ(run.exitCode, 0);
    // 176400 bytes of 16-bit stereo are 44100 frames, which at 44100 Hz last 1000 ms. The AIFF
    // file's 88200 mono frames last 2000 ms.
    EXPECT_EQ(run.out,
              wav + "\t176436\t2\t44100\t16\t1000\n" + aif + "\t176446\t1\t44100\t16\t2000\n");
}

TEST(Cli, ListPrintsRowsInListOrder) {
    test::TempDir dir;
    // The rows are stored with kick10 first but printed with kick2 first, as the digits in a name
    // are compared as a number. Sizes and lengths also show how cells are formed: 5000 bytes give
    // 4k and 1023 give 0k, rounded down, while 45 ms become 0.045sec.
    const std::string kvd =
        dir.write("c.kvd", "2\r\nkick10.wav,/d,5000,1005,1.01.99,2,44100,16,0,loud,HDD\r\n"
                           "kick2.wav,/d,1023,45,2.01.99,1,22050,8,0,,CD 1\r\n");
    CliRun run = cli("list '" + kvd + "'");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "kick2.wav\t/d\t0k\t0.045sec\t2.01.99\t8\tMono\t22050\t\tCD 1\n"
                       "kick10.wav\t/d\t4k\t1.005sec\t1.01.99\t16\tStereo\t44100\tloud\tHDD\n");
    run = cli("list --bytes '" + kvd + "'");
    // With --bytes the size cell holds the exact count where it held 4k before.
    EXPECT_NE(run.out.find("\t5000\t"), std::string::npos);
}

// The Name cell of each row, comma-separated.
std::string names(const std::string& rows) {
    std::string out;
    // After the last row find gives its newline, and one past that is the size of the text, which
    // ends the loop. This needs a newline at the end of the rows.
    for (std::size_t start = 0; start < rows.size(); start = rows.find('\n', start) + 1)
        out += (out.empty() ? "" : ",") + rows.substr(start, rows.find('\t', start) - start);
    return out;
}

TEST(Cli, ListWithAFilterPrintsTheMatchingRowsInListOrder) {
    test::TempDir dir;
    const std::string kvd =
        dir.write("c.kvd", "4\r\nkick10.wav,/d,5000,1005,1.01.99,2,44100,16,0,loud,HDD\r\n"
                           "kick 808.wav,/d,65536,999,2.01.99,1,48000,24,0,,CD 1\r\n"
                           "\xC3\x89"
                           "clat.wav,/fx,100,50,2.01.99,1,22050,8,0,,HDD\r\n"
                           "snare.wav,/d/kick,3000000,20000,2.01.99,2,96000,24,0,,HDD\r\n");
    // The queries tell the fields apart. "kick" also finds snare.wav through its folder /d/kick,
    // while "-name:kick" keeps it, as that looks at the name alone. "eclat" finds the accented
    // name, so accents do not matter. kick10.wav has 5000 bytes, which lies between 4k and 5k, so
    // the two size queries differ by just this row. "kick 808.wav" lasts 999 ms and so passes
    // len:<1.
    struct Case {
        std::string query, names;
    } cases[] = {
        {"kick", "kick 808.wav,kick10.wav,snare.wav"},
        {"kick 808", "kick 808.wav"},
        {"bits:24 ch:mono len:<1", "kick 808.wav"},
        {"-name:kick", "\xC3\x89"
                       "clat.wav,snare.wav"},
        {"eclat", "\xC3\x89"
                  "clat.wav"},
        {"\xC9"
         "CLAT",
         "\xC3\x89"
         "clat.wav"}, // not UTF-8: the old code page's letter
        {"\xFF\xFE", ""},
        {"rate:44.1k-48k size:>=4k", "kick 808.wav,kick10.wav"}, // 4k is 4096 bytes
        {"rate:44.1k-48k size:>=5k", "kick 808.wav"},            // 5k is 5120
        {"medium:\"cd 1\"", "kick 808.wav"},
        {"", "\xC3\x89"
             "clat.wav,kick 808.wav,kick10.wav,snare.wav"},
        {"zzz", ""},
    };
    for (const Case& c : cases) {
        const CliRun run = cli("list --filter '" + c.query + "' '" + kvd + "'");
        EXPECT_EQ(run.exitCode, 0) << c.query;
        EXPECT_EQ(names(run.out), c.names) << c.query;
        // A filter that matches nothing is a success too: exit code 0, no rows and no message.
        EXPECT_EQ(run.err, "") << c.query;
    }
    // The rows are printed whole, as list prints them.
    EXPECT_EQ(cli("list --bytes --filter len:1.005 '" + kvd + "'").out,
              "kick10.wav\t/d\t5000\t1.005sec\t1.01.99\t16\tStereo\t44100\tloud\tHDD\n");
}

TEST(Cli, ABadFilterQueryIsNamedOnStandardErrorWithExitCodeTwo) {
    test::TempDir dir;
    const std::string kvd =
        dir.write("c.kvd", "1\r\nkick.wav,/d,5000,1005,1.01.99,2,44100,16,0,,HDD\r\n");
    struct Case {
        std::string query, message;
    } cases[] = {
        {"kick colour:red",
         "kalvendo-cli: Bad filter term \"colour:red\": there is no field colour:"},
        {"len:5-1", "kalvendo-cli: Bad filter term \"len:5-1\": the range runs backwards"},
        {"rate:fast", "kalvendo-cli: Bad filter term \"rate:fast\": rate: needs"},
        {"size:\xFF", "kalvendo-cli: Bad filter term \"size:\xFF\": size: needs"},
    };
    for (const Case& c : cases) {
        // The second catalogue does not exist, which by itself would give exit code 1. Getting 2
        // and the filter's message for it shows that the query is checked before the catalogue is
        // opened.
        for (const std::string& catalogue : {kvd, std::string("/no/such/file.kvd")}) {
            const CliRun run = cli("list --filter '" + c.query + "' '" + catalogue + "'");
            EXPECT_EQ(run.exitCode, 2) << c.query;
            EXPECT_EQ(run.out, "") << c.query;
            // Only the start of the message is compared, so the hint after "needs" may be reworded
            // without touching this test.
            EXPECT_EQ(run.err.substr(0, c.message.size()), c.message) << run.err;
            // One newline means one line of message, with no usage text after it.
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        }
    }
    // The option stands last and has no value, which is an argument error even though the
    // catalogue is given.
    EXPECT_EQ(cli("list '" + kvd + "' --filter").exitCode, 2);
    const std::string help = cli("--help").out;
    for (const char* text : {"--filter QUERY", "rate:", "bits:24 ch:mono len:<1", "medium:"})
        EXPECT_NE(help.find(text), std::string::npos) << text;
}

TEST(Cli, AVeryLongFilterQueryIsReadInFull) {
    test::TempDir dir;
    const std::string kvd =
        dir.write("c.kvd", "2\r\nkick.wav,/d,5000,1005,1.01.99,2,44100,16,0,,HDD\r\n"
                           "snare.wav,/d,5000,1005,1.01.99,2,44100,16,0,,HDD\r\n");
    // No row contains zzz, so each "-zzz " excludes nothing and the last word alone decides the
    // result. At five characters a term this makes 20000 terms.
    std::string many;
    while (many.size() < 100000)
        many += "-zzz ";
    // The shell reads the query from a file: a command line holds less than it.
    auto listWith = [&](const std::string& query) {
        const std::string file = dir.write("query", query);
        return cli("list --filter \"$(cat '" + file + "')\" '" + kvd + "'");
    };
    EXPECT_EQ(names(listWith(many + "wav").out), "kick.wav,snare.wav");
    // Had the end of the query been lost, the terms left would let both rows through; kick.wav
    // alone shows that the last word was read.
    EXPECT_EQ(names(listWith(many + "ki").out), "kick.wav");
    const CliRun bad = listWith(many + "x:" + std::string(20000, 'y'));
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("\"x:yyyy"), std::string::npos) << bad.err.substr(0, 400);
    // The bad term is over 20000 characters long, so the message has to quote a shortened form of
    // it to stay under this limit.
    EXPECT_LT(bad.err.size(), 400u);
}

TEST(Cli, ScanWritesTheCatalogueAndPrintsTheAddedRows) {
    test::TempDir dir;
    const std::string wav = test::wavFile(44100, 2, 16, 4000);
    dir.write("tree/a.wav", wav);
    dir.write("tree/b.wav", wav);
    dir.write("tree/sub/c.aif", test::aiffFile(1, 1000, 16, 44100));
    const std::string out = dir.file("out.kvd");
    CliRun run = cli("scan --rows -o '" + out + "' '" + dir.file("tree") + "'");
    EXPECT_EQ(run.exitCode, 0);
    const std::string folder = dir.file("tree");
    // withoutDates replaces the date cells, so the expectation holds on whatever day the files are
    // written.
    EXPECT_EQ(withoutDates(run.out),
              "a.wav\t" + folder + "\t3k\t0.022sec\tD\t16\tStereo\t44100\t\tHDD\n" + "b.wav\t" +
                  folder + "\t4k\t0.022sec\tD\t16\tStereo\t44100\t\tHDD\n" + "c.aif\t" + folder +
                  "/sub\t1k\t0.022sec\tD\t16\tMono\t44100\t\tHDD\n");

    // Into the result again: nothing new; a CD scan of another folder adds under its title.
    run = cli("scan --rows --into '" + out + "' -o '" + out + "' '" + folder + "'");
    EXPECT_EQ(run.exitCode, 0);
    // --rows prints the entries a scan adds. The three files are in the catalogue already, so
    // scanning the same folder into it prints nothing.
    EXPECT_EQ(run.out, "");
    dir.write("cd/d.wav", wav);
    run = cli("scan --rows --cd 'Vol 1' --no-subdirs --into '" + out + "' -o '" + out + "' '" +
              dir.file("cd") + "'");
    EXPECT_NE(run.out.find("\tVol 1\n"), std::string::npos);
    // The first line of a catalogue is its number of entries: three from the tree and one from the
    // CD folder.
    EXPECT_EQ(test::readAll(out).substr(0, 3), "4\r\n");
}

TEST(Cli, ScanFindsCompressedFilesOnlyWhenAskedAndShowsChannelCounts) {
    test::TempDir dir;
    // 9600 bytes of six 16-bit channels are 800 frames, which at 48000 Hz last 16.67 ms and print
    // as 0.016sec. More than two channels are shown as a count, "6 ch".
    dir.write("tree/six.wav", test::wavFile(48000, 6, 16, 9600));
    // libsndfile reads what the bytes hold: here a WAV under a FLAC name.
    dir.write("tree/loop.flac", test::wavFile(44100, 2, 16, 4000));
    dir.write("tree/sub.aifc", test::aiffFile(1, 1000, 16, 44100));
    const std::string folder = dir.file("tree");
    const std::string without =
        withoutDates(cli("scan --rows -o '" + dir.file("a.kvd") + "' '" + folder + "'").out);
    const std::string aifc = "sub.aifc\t" + folder + "\t1k\t0.022sec\tD\t16\tMono\t44100\t\tHDD\n";
    const std::string six = "six.wav\t" + folder + "\t9k\t0.016sec\tD\t16\t6 ch\t48000\t\tHDD\n";
    // The plain scan leaves out loop.flac but takes sub.aifc, so an .aifc name does not count as
    // compressed here.
    EXPECT_EQ(without, six + aifc);
    const CliRun with =
        cli("scan --compressed --rows -o '" + dir.file("b.kvd") + "' '" + folder + "'");
    EXPECT_EQ(with.exitCode, 0);
    EXPECT_EQ(withoutDates(with.out), "loop.flac\t" + folder +
                                          "\t3k\t0.022sec\tD\t16\tStereo\t44100\t\tHDD\n" + six +
                                          aifc);
}

TEST(Cli, ScanOnOneOrManyThreadsWritesTheSameCatalogue) {
    test::TempDir dir;
    // Thirty folders with four files each give the 120 rows expected below. The subfolder names g0
    // to g3 repeat under different parents, and the data lengths grow with f, so files from
    // different folders are not all alike.
    for (int f = 0; f < 30; ++f)
        for (const char* name : {"/a.wav", "/b.aif", "/c.aiff", "/d.wave"})
            dir.write("tree/f" + std::to_string(f) + "/g" + std::to_string(f % 4) + name,
                      name[3] == 'w' ? test::wavFile(44100, 2, 16, 4000 + f)
                                     : test::aiffFile(1, 1000 + f, 16, 44100));
    std::vector<std::string> written;
    for (const char* threads : {"1", "2", "16"}) {
        const std::string out = dir.file(std::string("out") + threads + ".kvd");
        const CliRun run = cli(std::string("scan --rows --threads ") + threads + " -o '" + out +
                               "' '" + dir.file("tree") + "'");
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 120) << threads;
        // The catalogue bytes and the printed rows are joined, so a difference in either one,
        // including in the order of entries, fails the comparison with the single-threaded run.
        written.push_back(test::readAll(out) + run.out);
    }
    EXPECT_EQ(written[0], written[1]);
    EXPECT_EQ(written[0], written[2]);
}

TEST(Cli, RelinkReplacesTheFolderAtASeparatorOfEveryOrOneMedium) {
    test::TempDir dir;
    // The folders are picked to sit at the edges of the rule. /media/cd2 begins with the same
    // characters but does not end at a separator, so it must stay; /media/cd is the folder itself
    // with nothing after it. The bytes \xE4 and \xDC are not valid UTF-8 and must come through
    // unchanged.
    const std::string kvd = dir.write(
        "in.kvd", "4\r\nkick.wav,/media/cd/Drums,5000,1005,1.01.99,2,44100,16,0,loud,Vol 1\r\n"
                  "hat.wav,/media/cd2/Drums,5000,1005,1.01.99,2,44100,16,0,,Vol 2\r\n"
                  "pad.wav,/media/cd,5000,1005,1.01.99,2,44100,16,0,warm,HDD\r\n"
                  "B\xE4r.wav,/media/cd/\xDC,5000,1005,1.01.99,2,44100,16,0,,Vol 1\r\n");
    const std::string out = dir.file("out.kvd");
    // The second case gives --from with a slash at its end, which must match like the first. Its
    // --medium leaves out pad.wav on HDD, so two entries change instead of three.
    const struct {
        const char* options;
        const char* printed;
        std::string written;
    } cases[] = {
        {"--from /media/cd --to /mnt/c", "3 entries relinked\n",
         "4\r\nkick.wav,/mnt/c/Drums,5000,1005,1.01.99,2,44100,16,0,loud,Vol 1\r\n"
         "hat.wav,/media/cd2/Drums,5000,1005,1.01.99,2,44100,16,0,,Vol 2\r\n"
         "pad.wav,/mnt/c,5000,1005,1.01.99,2,44100,16,0,warm,HDD\r\n"
         "B\xE4r.wav,/mnt/c/\xDC,5000,1005,1.01.99,2,44100,16,0,,Vol 1\r\n"},
        {"--from /media/cd/ --to /mnt/c --medium 'Vol 1'", "2 entries relinked\n",
         "4\r\nkick.wav,/mnt/c/Drums,5000,1005,1.01.99,2,44100,16,0,loud,Vol 1\r\n"
         "hat.wav,/media/cd2/Drums,5000,1005,1.01.99,2,44100,16,0,,Vol 2\r\n"
         "pad.wav,/media/cd,5000,1005,1.01.99,2,44100,16,0,warm,HDD\r\n"
         "B\xE4r.wav,/mnt/c/\xDC,5000,1005,1.01.99,2,44100,16,0,,Vol 1\r\n"},
    };
    for (const auto& c : cases) {
        const CliRun run =
            cli(std::string("relink ") + c.options + " -o '" + out + "' '" + kvd + "'");
        EXPECT_EQ(run.exitCode, 0) << c.options << run.err;
        EXPECT_EQ(run.out, c.printed) << c.options;
        EXPECT_EQ(test::readAll(out), c.written) << c.options;
    }
    // In turn these lack --from, the output, the catalogue and the value of --from. Each is
    // refused with 2, while a catalogue that is named but does not exist gives 1.
    for (const char* bad :
         {"relink --to /x -o /tmp/x.kvd in.kvd", "relink --from /a --to /b in.kvd",
          "relink --from /a --to /b -o /tmp/x.kvd", "relink --from"})
        EXPECT_EQ(cli(bad).exitCode, 2) << bad;
    EXPECT_EQ(cli("relink --from /a --to /b -o '" + out + "' /no/such.kvd").exitCode, 1);
}

TEST(Cli, BadArgumentsAndUnreadableCatalogues) {
    // Exit code 2 marks arguments that cannot be used and 1 a catalogue that cannot be read. The
    // --threads cases cover 0, 65, a negative number, digits followed by a letter and a missing
    // value; asking for help or the version is a success.
    struct Case {
        const char* arguments;
        int exitCode;
    } cases[] = {{"", 2},
                 {"--help", 0},
                 {"frobnicate", 2},
                 {"info", 2},
                 {"list", 2},
                 {"list --what x.kvd", 2},
                 {"list /no/such/file.kvd", 1},
                 {"list /etc/hostname", 1},
                 {"scan /tmp", 2},
                 {"scan -o", 2},
                 {"--version", 0},
                 {"scan --help", 0},
                 {"list --help", 0},
                 {"info --help", 0},
                 {"scan --threads 0 -o /tmp/x.kvd /tmp/none", 2},
                 {"scan --threads 65 -o /tmp/x.kvd /tmp/none", 2},
                 {"scan --threads -2 -o /tmp/x.kvd /tmp/none", 2},
                 {"scan --threads 4x -o /tmp/x.kvd /tmp/none", 2},
                 {"scan -o /tmp/x.kvd /tmp/none --threads", 2}};
    for (const Case& c : cases)
        EXPECT_EQ(cli(c.arguments).exitCode, c.exitCode) << c.arguments;
    EXPECT_EQ(cli("--version").out, "kalvendo-cli 1.0\n");
    EXPECT_NE(cli("scan --help").out.find("Usage:"), std::string::npos);
}

// A catalogue given to list or scan --into is read whole first: text that is no
// catalogue is refused and left as it is, and CR line ends are line ends.
TEST(Cli, CataloguesGivenAreReadBeforeAnythingIsWritten) {
    const std::string wav = test::wavFile(44100, 1, 16, 100);
    // A refused catalogue must give 1 for both commands. An empty file counts as a catalogue
    // without entries, so list succeeds on it with no rows and scan can add to it.
    const struct {
        const char* what;
        std::string bytes;
        int exitCode;
        int rows;        // that list prints
        const char* err; // part of the message
    } cases[] = {
        {"prose", "Shopping list\nmilk\neggs\n", 1, 0, "This is not a Kalvendo database:\n"},
        {"CR line ends", "1\rold.wav,/d,1,1,1.01.99,1,1,8,0,kept,HDD\r", 0, 1, ""},
        {"empty", "", 0, 0, ""},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        dir.write("t/new.wav", wav);
        const std::string kvd = dir.write("c.kvd", c.bytes);
        const CliRun list = cli("list '" + kvd + "'");
        EXPECT_EQ(list.exitCode, c.exitCode) << c.what;
        EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), c.rows) << c.what;
        // The path is expected right after the message's newline. For the cases without a message
        // the search text is empty, which find locates in anything, so they set no condition on
        // standard error.
        EXPECT_NE(list.err.find(std::string(c.err) + (*c.err ? kvd : "")), std::string::npos)
            << c.what << ": " << list.err;
        const CliRun scan =
            cli("scan --into '" + kvd + "' -o '" + kvd + "' '" + dir.file("t") + "'");
        EXPECT_EQ(scan.exitCode, c.exitCode) << c.what;
        if (c.exitCode != 0) {
            // After a refusal the file must still hold its old bytes, and there is no new row to
            // look for, so the case ends here.
            EXPECT_EQ(test::readAll(kvd), c.bytes) << c.what;
            continue;
        }
        const CliRun after = cli("list '" + kvd + "'");
        // The folder holds one sound file, so the catalogue gains exactly one row on top of those
        // it had.
        EXPECT_EQ(std::count(after.out.begin(), after.out.end(), '\n'), c.rows + 1) << c.what;
        // An entry from before the scan must also keep its comment, not just be counted.
        if (c.rows > 0) {
            EXPECT_NE(after.out.find("\tkept\t"), std::string::npos) << c.what;
        }
    }
}

// Runs kalvendo-cli with an interrupt already waiting for it: the signal is blocked
// and raised before the program starts, so it arrives as soon as the program lets
// it through, and always before the scan has begun.
CliRun cliInterrupted(const std::vector<std::string>& arguments, int signal) {
    const test::TempDir errors;
    const std::string err = errors.file("err");
    std::vector<std::string> argv{KALVENDO_CLI};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    // The pointers lead into the strings of argv, so argv must not change after this. execv needs
    // the null pointer added behind them to find the end.
    for (std::string& a : argv)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        // A blocked signal that has been raised stays pending, and both the mask and the pending
        // signal survive execv. The new program therefore starts with the signal waiting for it.
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, signal);
        ::sigprocmask(SIG_BLOCK, &set, nullptr);
        ::raise(signal);
        // Only standard error is caught. Standard output stays that of the test, which is why the
        // returned out is empty.
        const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 2);
        ::execv(pointers[0], pointers.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // If the signal killed the program instead of being handled, WIFEXITED is false and the result
    // is -1, not the 1 that a reported interruption gives.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, "", test::readAll(err)};
}

// A scan that did not finish writes nothing: the catalogue it was to replace, the
// one it was scanned into included, stays as it was, and the reason is given.
TEST(Cli, AnInterruptedScanWritesNothingAndSaysWhy) {
    test::TempDir dir;
    dir.write("t/a.wav", test::wavFile(44100, 1, 16, 100));
    const std::string good = "1\r\nold.wav,/d,1,1,1.01.99,1,1,8,0,,HDD\r\n";
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        const std::string kvd = dir.write("c.kvd", good);
        // The first form replaces an existing catalogue without naming it as input; the second
        // reads it and writes it back. Both must leave the old bytes in place.
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"scan", "-o", kvd, dir.file("t")},
              std::vector<std::string>{"scan", "--threads", "1", "--into", kvd, "-o", kvd,
                                       dir.file("t")}}) {
            const CliRun run = cliInterrupted(arguments, signal);
            EXPECT_EQ(run.exitCode, 1) << signal;
            EXPECT_NE(run.err.find("The scan was interrupted."), std::string::npos) << run.err;
            // The message has to name the catalogue that was not written.
            EXPECT_NE(run.err.find(kvd), std::string::npos) << run.err;
            EXPECT_EQ(test::readAll(kvd), good) << signal;
        }
    }
}

// A scan into X written back to X writes nothing when another program changed X
// while the scan ran: the program is stopped once it has read X, X is saved anew
// by another program, and the program goes on. Where it had got further than
// reading X before it stopped, the attempt is made again.
TEST(Cli, AScanIntoAFileThatChangedMeanwhileWritesNothing) {
    test::TempDir dir;
    const std::string wav = test::wavFile(44100, 1, 16, 2000);
    // Three hundred files and a single thread keep the scan busy for a while, so there is time to
    // stop it between reading the catalogue and writing it.
    for (int i = 0; i < 300; ++i)
        dir.write("t/s" + std::to_string(i) + ".wav", wav);
    const std::string good = "1\r\nold.wav,/d,1,1,1.01.99,1,1,8,0,,HDD\r\n";
    const std::string theirs = "1\r\ntheirs.wav,/d,1,1,1.01.99,1,1,8,0,,HDD\r\n";
    const std::string err = dir.file("err");
    bool tried = false;
    for (int attempt = 0; attempt < 5 && !tried; ++attempt) {
        const std::string kvd = dir.write("c.kvd", good);
        // IN_CLOSE_NOWRITE is reported when a file that was opened for reading is closed, which
        // here means the program is done reading the catalogue. The watch is set before the fork
        // so that this moment cannot be missed.
        const int watch = ::inotify_init1(IN_CLOEXEC);
        ASSERT_GE(::inotify_add_watch(watch, kvd.c_str(), IN_CLOSE_NOWRITE), 0);
        std::vector<std::string> argv{KALVENDO_CLI, "scan", "--threads", "1",          "--into",
                                      kvd,          "-o",   kvd,         dir.file("t")};
        std::vector<char*> pointers;
        for (std::string& a : argv)
            pointers.push_back(a.data());
        pointers.push_back(nullptr);
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(fd, 2);
            ::execv(pointers[0], pointers.data());
            ::_exit(127);
        }
        pollfd read{watch, POLLIN, 0};
        // The wait ends after a minute even if no event comes. The program is stopped in either
        // case, and closed tells whether the attempt can be used.
        const bool closed = ::poll(&read, 1, 60000) == 1;
        ::kill(child, SIGSTOP);
        ::close(watch);
        // If the catalogue no longer holds its first content, the scan had written it before the
        // stop came. The change would then be too late, so this attempt does not count.
        if (closed && test::readAll(kvd) == good) {
            tried = true;
            dir.write("new.kvd", theirs);
            // The new catalogue is written under another name and renamed over the old one, so the
            // change happens in one step and a different file stands under the same name.
            std::filesystem::rename(dir.file("new.kvd"), kvd);
        }
        ::kill(child, SIGCONT);
        // The program is continued even when the attempt failed, as waitpid would otherwise wait
        // for a stopped process that never exits.
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!tried)
            continue;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        EXPECT_EQ(test::readAll(kvd), theirs);
        const std::string said = test::readAll(err);
        EXPECT_NE(said.find("The database was changed by another program since it was opened."),
                  std::string::npos)
            << said;
        EXPECT_NE(said.find("Nothing was written to " + kvd), std::string::npos) << said;
        // Besides the other program's catalogue, only the error file and the sound folder may
        // remain, so the scan must not leave a temporary file either.
        EXPECT_EQ(test::namesIn(dir.path()), (std::vector<std::string>{"c.kvd", "err", "t"}));
    }
    // Without this the test would pass without having checked anything if all five attempts came
    // too late.
    EXPECT_TRUE(tried) << "the scan never stopped between reading and writing its catalogue";
    // Unchanged, the same scan writes the catalogue back with the folder's entries.
    const std::string kvd = dir.write("c.kvd", good);
    EXPECT_EQ(
        cli("scan --no-analysis --into '" + kvd + "' -o '" + kvd + "' '" + dir.file("t") + "'")
            .exitCode,
        0);
    // The 300 scanned files and the one old entry make 301.
    EXPECT_EQ(test::readAll(kvd).substr(0, 5), "301\r\n");
}

// TAB, CR and LF inside a cell would break the row into more cells or lines; they
// are written as \t, \r and \n, and a backslash as \\, so the escapes read back.
TEST(Cli, ListWritesEachRowOnOneLine) {
    test::TempDir dir;
    // "escaped" in the first line goes with %0D and %0A standing for CR and LF in the comment. The
    // comment also ends in a real backslash and an n, which must print as two backslashes and an
    // n, so that it cannot be mistaken for an escaped line feed.
    const std::string kvd =
        dir.write("c.kvd", "1 escaped\r\na\tb.wav,C:\\Samples,1,1,1.01.99,1,1,8,0,"
                           "line%0Done%0Atwo\\n,Vol\t1\r\n");
    const CliRun run = cli("list '" + kvd + "'");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "a\\tb.wav\tC:\\\\Samples\t0k\t0.001sec\t1.01.99\t8\tMono\t1\t"
                       "line\\rone\\ntwo\\\\n\tVol\\t1\n");
}

// The output of a scan is a catalogue file: a name without the .kvd extension is
// refused before anything is scanned or written, as the window refuses it.
TEST(Cli, ScanRefusesAnOutputNameWithoutTheCatalogueExtension) {
    test::TempDir dir;
    dir.write("t/a.wav", test::wavFile(44100, 1, 16, 100));
    // "out.kvd.bak" contains the extension but does not end in it, so the end of the name is what
    // counts.
    for (const char* name : {"out.txt", "out", "out.kvd.bak"}) {
        const CliRun run = cli(std::string("scan -o ") + name + " t", dir.path());
        EXPECT_EQ(run.exitCode, 2) << name;
        EXPECT_NE(run.err.find("Please choose a file with .kvd extension"), std::string::npos)
            << name;
        EXPECT_FALSE(std::filesystem::exists(dir.file(name))) << name;
    }
    // The extension is accepted in capitals too.
    EXPECT_EQ(cli("scan -o OUT.KVD t", dir.path()).exitCode, 0);
}

TEST(Cli, ANamedPipeAsCatalogueIsRefusedAtOnce) {
    test::TempDir dir;
    const std::string pipe = test::makeFifo(dir.file("p.kvd"));
    // Had the open waited for a writer, this one would hand it a catalogue.
    test::FifoPartner writer(pipe, test::FifoPartner::Writer,
                             "1\r\na.wav,/d,1,1,1.01.99,1,1,8,0,,HDD\r\n");
    const CliRun run = cli("list '" + pipe + "'");
    EXPECT_EQ(run.exitCode, 1);
    // No row may appear, since the entry offered by the writer must not have been read from the
    // pipe.
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("The database could not be opened"), std::string::npos);
}

TEST(Cli, ScanNeedsAnExistingFolderAndWritesNothingOtherwise) {
    test::TempDir dir;
    // The old content is a plain marker text; finding it unchanged shows that the output was not
    // touched.
    const std::string out = dir.write("lib.kvd", "old catalogue");
    dir.write("plain.wav", test::wavFile(44100, 1, 16, 100));
    // "plain.wav/.." leads through a file, which the system refuses. Shortened as mere text it
    // would become the existing temporary folder and be scanned.
    for (const std::string& folder :
         {dir.file("missing"), dir.file("plain.wav"), dir.file("plain.wav/..")}) {
        const CliRun run = cli("scan -o '" + out + "' '" + folder + "'");
        EXPECT_EQ(run.exitCode, 1) << folder;
        EXPECT_NE(run.err.find(folder), std::string::npos) << folder;
        EXPECT_EQ(test::readAll(out), "old catalogue") << folder;
    }
}

// "lnk/.." is the folder above the link's target, as the system sees it, not the
// folder that holds the link.
TEST(Cli, TheScanFolderIsFoundThroughTheFileSystem) {
    test::TempDir dir;
    const std::string wav = test::wavFile(44100, 1, 16, 100);
    dir.write("t/a/b/deep.wav", wav);
    dir.write("t/a/top.wav", wav);
    dir.write("t/beside.wav", wav);
    // The link t/lnk leads to t/a/b, so t/lnk/.. is t/a. Dropping "lnk/.." as text would give t
    // instead, and beside.wav would turn up in the result.
    std::filesystem::create_symlink("a/b", dir.file("t/lnk"));
    // The temporary folder's own path may contain links, so the expected paths are resolved as
    // well.
    const std::string a = std::filesystem::canonical(dir.file("t/a")).string();
    const std::set<std::string> expected{"deep.wav\t" + a + "/b", "top.wav\t" + a};
    for (const char* spelling : {"t/lnk/..", "t/a/", "t/a/.", "t/./a", "t/lnk/../"}) {
        const CliRun run = cli(std::string("scan --rows -o out.kvd ") + spelling, dir.path());
        EXPECT_EQ(run.exitCode, 0) << spelling;
        EXPECT_EQ(namesAndPaths(run.out), expected) << spelling;
    }
}

TEST(Cli, DoubleDashEndsTheOptions) {
    test::TempDir dir;
    dir.write("-f/x.wav", test::wavFile(44100, 1, 16, 100));
    // The value of -o may begin with a dash without "--", since it belongs to the option before
    // it. The folder -f is an operand and needs "--" to be told from an option.
    CliRun run = cli("scan -o -c.kvd -- -f", dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(test::readAll(dir.file("-c.kvd")).substr(0, 3), "1\r\n");
    run = cli("list -- -c.kvd", dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, 6), "x.wav\t");
    run = cli("info -- -f/x.wav", dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, 9), "-f/x.wav\t");
}

TEST(Cli, OutputThatCannotBeWrittenOrAFileThatCannotBeOpenedExitsWithOne) {
    test::TempDir dir;
    const std::string wav = dir.write("t/a.wav", test::wavFile(44100, 1, 16, 100));
    const std::string kvd = dir.file("c.kvd");
    ASSERT_EQ(cli("scan -o '" + kvd + "' '" + dir.file("t") + "'").exitCode, 0);
    // /dev/full refuses each write as if the disk were full. The output may sit in a buffer until
    // the program ends, so the program has to notice a failure at that late point too.
    for (const std::string& arguments :
         {"list '" + kvd + "'", "info '" + wav + "'",
          "scan --rows -o '" + dir.file("d.kvd") + "' '" + dir.file("t") + "'",
          std::string("--version")}) {
        const CliRun run = cli(arguments + " >/dev/full");
        EXPECT_EQ(run.exitCode, 1) << arguments;
        EXPECT_NE(run.err.find("standard output"), std::string::npos) << arguments;
    }
    const std::string missing = dir.file("missing.wav");
    const CliRun run = cli("info '" + wav + "' '" + missing + "'");
    EXPECT_EQ(run.exitCode, 1);
    // The first file's row comes out as usual; the missing file still gets a row, with zeros,
    // while the exit code and the message report the failure.
    EXPECT_EQ(run.out.substr(run.out.find('\n') + 1), missing + "\t0\t0\t0\t0\t0\n");
    EXPECT_NE(run.err.find(missing), std::string::npos);
}

// The root folder's files have the empty folder, as a window scan of "/" gives them,
// so that a later scan of either kind finds them catalogued already.
TEST(Cli, AScanOfTheRootFolderGivesItsFilesTheEmptyFolder) {
    // The process id keeps test runs at the same time from using each other's file.
    const std::string name = "kalvendo-root-scan-" + std::to_string(::getpid()) + ".wav";
    const std::string file = "/" + name;
    if (std::FILE* made = std::fopen(file.c_str(), "wb")) {
        const std::string bytes = test::wavFile(44100, 1, 16, 100);
        std::fwrite(bytes.data(), 1, bytes.size(), made);
        std::fclose(made);
    } else if (std::getenv("CI")) {
        FAIL() << "cannot write a sound file into / for the test";
    } else {
        GTEST_SKIP() << "cannot write into /";
    }
    // The destructor deletes the file however the test ends after this point, so nothing stays
    // behind in the root folder.
    struct Remove {
        std::string path;
        ~Remove() { std::remove(path.c_str()); }
    } remove{file};
    test::TempDir dir;
    for (const char* root : {"/", "//", "/.", "/tmp/.."}) {
        const std::string kvd = dir.file("root.kvd");
        // --no-subdirs keeps the scan to the files directly in /, instead of walking the whole
        // system.
        const CliRun run = cli("scan --no-subdirs --rows -o '" + kvd + "' " + root, dir.path());
        EXPECT_EQ(run.exitCode, 0) << root << ": " << run.err;
        // Two tabs after the name mean an empty Path cell; in the catalogue the same shows as two
        // commas.
        EXPECT_NE(run.out.find(name + "\t\t"), std::string::npos) << root << ": " << run.out;
        EXPECT_NE(test::readAll(kvd).find("\n" + name + ",,"), std::string::npos) << root;
    }
}

} // namespace
} // namespace kalvendo
