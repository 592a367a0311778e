#include "support/sound_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>

namespace kalvendo {
namespace {

struct CliRun {
    int exitCode;
    std::string out;
};

CliRun cli(const std::string& arguments) {
    const std::string command = std::string(KALVENDO_CLI) + " " + arguments + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// The rows with each Date cell replaced by D.
std::string withoutDates(const std::string& rows) {
    std::string out;
    std::size_t start = 0;
    while (start < rows.size()) {
        const std::size_t end = rows.find('\n', start);
        std::string line = rows.substr(start, end - start);
        std::size_t tab = 0;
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
    EXPECT_EQ(run.out,
              wav + "\t176436\t2\t44100\t16\t1000\n" + aif + "\t176446\t1\t44100\t16\t2000\n");
}

TEST(Cli, ListPrintsRowsInListOrder) {
    test::TempDir dir;
    const std::string kvd =
        dir.write("c.kvd", "2\r\nkick10.wav,/d,5000,1005,1.01.99,2,44100,16,0,loud,HDD\r\n"
                           "kick2.wav,/d,1023,45,2.01.99,1,22050,8,0,,CD 1\r\n");
    CliRun run = cli("list '" + kvd + "'");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "kick2.wav\t/d\t0k\t0.045sec\t2.01.99\t8\tMono\t22050\t\tCD 1\n"
                       "kick10.wav\t/d\t4k\t1.005sec\t1.01.99\t16\tStereo\t44100\tloud\tHDD\n");
    run = cli("list --bytes '" + kvd + "'");
    EXPECT_NE(run.out.find("\t5000\t"), std::string::npos);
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
    EXPECT_EQ(withoutDates(run.out),
              "a.wav\t" + folder + "\t3k\t0.022sec\tD\t16\tStereo\t44100\t\tHDD\n" + "b.wav\t" +
                  folder + "\t4k\t0.022sec\tD\t16\tStereo\t44100\t\tHDD\n" + "c.aif\t" + folder +
                  "/sub\t1k\t0.022sec\tD\t16\tMono\t44100\t\tHDD\n");

    // Into the result again: nothing new; a CD scan of another folder adds under its title.
    run = cli("scan --rows --into '" + out + "' -o '" + out + "' '" + folder + "'");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    dir.write("cd/d.wav", wav);
    run = cli("scan --rows --cd 'Vol 1' --no-subdirs --into '" + out + "' -o '" + out + "' '" +
              dir.file("cd") + "'");
    EXPECT_NE(run.out.find("\tVol 1\n"), std::string::npos);
    EXPECT_EQ(test::readAll(out).substr(0, 3), "4\r\n");
}

TEST(Cli, BadArgumentsAndUnreadableCatalogues) {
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
                 {"scan -o", 2}};
    for (const Case& c : cases)
        EXPECT_EQ(cli(c.arguments).exitCode, c.exitCode) << c.arguments;
}

} // namespace
} // namespace kalvendo
