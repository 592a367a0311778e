#include "audio/sound_file_info.h"
#include "platform/file_system.h"
#include "scan/folder_prefetch.h"
#include "scan/scan.h"
#include "support/fakes.h"
#include "support/hostile_files.h"
#include "support/sound_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

namespace kalvendo {
namespace {

using test::Fixture;
using test::TempDir;

struct ScanFixture : Fixture {
    TempDir dir;
    std::string wav = test::wavFile(44100, 2, 16, 4000); // 4036 bytes in the header
    void pick(const std::string& folder, const std::string& name = "all sound-files") {
        dialogs.scanFolder = ChosenPath{folder + "/" + name, name};
    }
    std::vector<std::string> folders() {
        std::vector<std::string> out;
        for (const SampleRecord& entry : app.catalogue)
            out.push_back(entry.folderPath.str());
        return out;
    }
    std::string cell(const std::string& name, int column) {
        for (int i = 0; i < app.rows().count(); ++i)
            if (app.rows().at(i).name() == std::string_view(name))
                return cellText(app.rows().at(i), column);
        return "<none>";
    }
};

// A chain of levels folders named by 200 letters each below folder, made and
// removed through handles, as its path soon gets longer than the system takes.
void makeDeepChain(const std::string& folder, int levels) {
    const std::string name(200, 'd');
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < levels && fd >= 0; ++i) {
        ::mkdirat(fd, name.c_str(), 0755);
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
    }
    if (fd >= 0)
        ::close(fd);
}

void removeDeepChain(int parent, const std::string& name) {
    const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        removeDeepChain(fd, std::string(200, 'd'));
        ::close(fd);
    }
    ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

// A scan says at its end how many folders it could not read for want of
// permission, and how many it did not enter because their paths are longer than
// the system takes, on one thread and on several.
TEST(ScanHardDisk, FoldersThatCannotBeReadAreCountedAtTheEnd) {
    TempDir dir;
    const std::string wav = test::wavFile(44100, 1, 16, 100);
    dir.write("tree/ok/a.wav", wav);
    dir.write("tree/locked/b.wav", wav);
    dir.write("tree/locked2/c.wav", wav);
    makeDeepChain(dir.mkdir("tree/deep"), 25);
    ::chmod(dir.path().c_str(), 0755);
    ::chmod(dir.file("tree/locked").c_str(), 0);
    ::chmod(dir.file("tree/locked2").c_str(), 0);
    for (const int threads : {1, 4}) {
        const int code = test::runInChild(
            [&] {
                Fixture f;
                const ScanResult result = scanTree(f.app, dir.file("tree"), "HDD", threads);
                if (result.foldersDenied != 2 || result.foldersTooDeep != 1)
                    return 1;
                Fixture window;
                window.dialogs.scanFolder = ChosenPath{dir.file("tree/x"), "x"};
                scanHardDisk(window.app);
                const std::vector<std::string> expected{
                    "Folders that could not be read (permission denied): 2",
                    "Folders not entered (deeper than the system's path limit): 1"};
                return window.dialogs.messages == expected && window.app.catalogue.count() == 1 ? 0
                                                                                                : 2;
            },
            true);
        EXPECT_EQ(code, 0) << threads << " threads";
    }
    const int fd = ::open(dir.file("tree").c_str(), O_RDONLY | O_DIRECTORY);
    removeDeepChain(fd, "deep");
    ::close(fd);
}

TEST(ScanHardDisk, WalksBreadthFirstAifBeforeWavWithBothRoundings) {
    ScanFixture f;
    f.dir.write("root/b.wav", f.wav);
    f.dir.write("root/a.aif", test::aiffFile(1, 1000, 16, 44100));
    f.dir.write("root/c.aif", test::aiffFile(1, 1000, 16, 44100));
    f.dir.write("root/notes.txt", "x");
    f.dir.write("root/x/deep/d.wav", f.wav);
    f.dir.write("root/y/e.WAV", f.wav);
    f.dir.write("root/.hidden/h.wav", f.wav);
    ASSERT_EQ(::symlink(f.dir.file("root/y").c_str(), f.dir.file("root/linked").c_str()), 0);
    const std::string root = f.dir.file("root");
    f.pick(root);
    scanHardDisk(f.app);

    // The head holds the last file found: root's a, c, b; then x (nothing), y, x/deep.
    EXPECT_EQ(f.catalogueNames(),
              (std::vector<std::string>{"d.wav", "e.WAV", "b.wav", "c.aif", "a.aif"}));
    EXPECT_EQ(f.folders(),
              (std::vector<std::string>{root + "/x/deep", root + "/y", root, root, root}));
    EXPECT_EQ(f.names(), (std::vector<std::string>{"a.aif", "b.wav", "c.aif", "d.wav", "e.WAV"}));
    EXPECT_EQ(f.cell("a.aif", SizeColumn), "1k"); // 2046 bytes, first of its search
    EXPECT_EQ(f.cell("c.aif", SizeColumn), "2k"); // further file: 1 + 1
    EXPECT_EQ(f.cell("b.wav", SizeColumn), "3k"); // 4036 bytes, first of the wav search
    EXPECT_EQ(f.cell("e.WAV", TimeColumn), "0.022sec");
    EXPECT_EQ(f.cell("e.WAV", MediumColumn), "HDD");
    EXPECT_EQ(f.status.repainted,
              (std::vector<std::string>{"Scanning " + root, "Scanning " + root + "/x",
                                        "Scanning " + root + "/y", "Scanning " + root + "/x/deep",
                                        "HD-Scan completed"}));
    EXPECT_EQ(f.status.entryCounter, "5");

    // Scanning again adds nothing; the same folder under another spelling of its path
    // (here a link named in capitals) is another folderPath, so every file comes again.
    scanHardDisk(f.app);
    EXPECT_EQ(f.app.catalogue.count(), 5);
    EXPECT_TRUE(f.dialogs.messages.empty());
    ASSERT_EQ(::symlink(root.c_str(), f.dir.file("ROOT").c_str()), 0);
    f.pick(f.dir.file("ROOT"));
    scanHardDisk(f.app);
    EXPECT_EQ(f.app.catalogue.count(), 10);
    const std::vector<std::string> folders = f.folders();
    EXPECT_EQ(std::count_if(folders.begin(), folders.end(),
                            [&](const std::string& folder) {
                                return folder.starts_with(f.dir.file("ROOT"));
                            }),
              5);
}

// The file searches take every name that matches: hidden files and links to files too
// (only folders are left out for such attributes).
TEST(ScanHardDisk, HiddenAndLinkedFilesAreFoundLikeAnyOther) {
    ScanFixture f;
    f.dir.write("r/.hidden.wav", f.wav);
    f.dir.write("r/.h.aif", test::aiffFile(1, 1000, 16, 44100));
    f.dir.write("elsewhere/real.wav", f.wav);
    ASSERT_EQ(::symlink(f.dir.file("elsewhere/real.wav").c_str(), f.dir.file("r/link.wav").c_str()),
              0);
    f.pick(f.dir.file("r"));
    scanHardDisk(f.app);
    EXPECT_EQ(f.names(), (std::vector<std::string>{".h.aif", ".hidden.wav", "link.wav"}));
    EXPECT_EQ(f.cell("link.wav", TimeColumn), "0.022sec"); // read through the link
}

// The first file of each search keeps the truncated size whether or not it is added,
// so a further file found in a second scan gets the plus-one size as before.
TEST(ScanHardDisk, TheFirstFileOfASearchCountsAsFirstEvenWhenAlreadyCatalogued) {
    ScanFixture f;
    for (const char* name : {"a.wav", "b.wav"})
        f.dir.write(std::string("r/") + name, f.wav); // 4036 bytes: 3k truncated, 4k plus one
    for (const char* name : {"a.aif", "b.aif"})
        f.dir.write(std::string("r/") + name, test::aiffFile(1, 1000, 16, 44100)); // 1k, 2k
    const std::string root = f.dir.file("r");
    f.app.catalogue.addTail(test::record("a.wav", root));
    f.app.catalogue.addTail(test::record("a.aif", root));
    f.pick(root);
    scanHardDisk(f.app);
    EXPECT_EQ(f.names(), (std::vector<std::string>{"b.aif", "b.wav"}));
    EXPECT_EQ(f.cell("b.wav", SizeColumn), "4k");
    EXPECT_EQ(f.cell("b.aif", SizeColumn), "2k");
}

TEST(ScanHardDisk, ADateTextFromTheLocalLastWriteTime) {
    ScanFixture f;
    const std::string file = f.dir.write("k.wav", f.wav);
    std::tm when{};
    when.tm_year = 98;
    when.tm_mon = 2;
    when.tm_mday = 5;
    when.tm_hour = 12;
    when.tm_isdst = -1;
    const timeval times[2] = {{std::mktime(&when), 0}, {std::mktime(&when), 0}};
    ASSERT_EQ(::utimes(file.c_str(), times), 0);
    f.pick(f.dir.path(), "k.wav");
    scanHardDisk(f.app);
    EXPECT_EQ(f.cell("k.wav", DateColumn), "5.03.98");
    when.tm_year = 103;
    when.tm_mon = 11;
    when.tm_mday = 25;
    EXPECT_EQ(dateTextOf(std::mktime(&when)), "25.12.03");
}

// The date text of every moment around the days on which the offset from UTC
// changes, against the local calendar date of that moment, in zones whose clocks
// move by an hour, by half an hour, or by a half-hour offset; each zone on a thread
// of its own, whose remembered day starts empty.
TEST(ScanHardDisk, TheDateTextIsTheLocalDayAlsoWhereTheClocksChange) {
    struct Case {
        const char* zone;
        const char* around; // the local dates checked, from 36 hours before to after
        std::time_t utc;
    };
    const Case cases[] = {
        {"Europe/Berlin", "spring forward", 1048986000},                 // 2003-03-30 01:00 UTC
        {"Europe/Berlin", "fall back", 1067130000},                      // 2003-10-26 01:00 UTC
        {"Australia/Lord_Howe", "half an hour forward", 1067095800},     // 2003-10-25 15:30 UTC
        {"Australia/Lord_Howe", "half an hour back", 1081004400},        // 2004-04-03 15:00 UTC
        {"America/St_Johns", "fall back to the day before", 1067135460}, // 2003-10-26 02:31 UTC
        {"UTC", "none", 1072915200},                                     // 2004-01-01 00:00 UTC
    };
    const char* const oldZone = std::getenv("TZ");
    const std::string keptZone = oldZone ? oldZone : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + ", " + c.around);
        ::setenv("TZ", c.zone, 1);
        ::tzset();
        std::vector<std::string> wrong;
        std::thread([&] {
            // Steps of 7 minutes and 13 seconds, forwards and then backwards, so the
            // remembered day is entered from either side.
            std::vector<std::time_t> times;
            for (std::time_t t = c.utc - 36 * 3600; t <= c.utc + 36 * 3600; t += 433)
                times.push_back(t);
            for (std::time_t t = c.utc + 36 * 3600; t >= c.utc - 36 * 3600; t -= 433)
                times.push_back(t);
            for (std::time_t t : times) {
                std::tm local{};
                ASSERT_NE(::localtime_r(&t, &local), nullptr);
                char expected[48];
                std::snprintf(expected, sizeof expected, "%d.%02d.%02d", local.tm_mday,
                              local.tm_mon + 1, local.tm_year % 100);
                if (dateTextOf(t) != expected)
                    wrong.push_back(std::to_string(t) + ": " + dateTextOf(t) + " for " + expected);
            }
        }).join();
        EXPECT_TRUE(wrong.empty()) << wrong.size() << " wrong, the first " << wrong.front();
    }
    if (oldZone)
        ::setenv("TZ", keptZone.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST(ScanHardDisk, OptionsAndOddFolders) {
    ScanFixture f;
    f.dir.write("r/a.wav", f.wav);
    f.dir.write("r/sub/b.wav", f.wav);
    f.app.settings.scanSubdirectories = false;
    f.app.settings.sizeInKilobytes = false;
    f.pick(f.dir.file("r"));
    scanHardDisk(f.app);
    EXPECT_EQ(f.names(), std::vector<std::string>{"a.wav"});
    EXPECT_EQ(f.cell("a.wav", SizeColumn), "4036");

    f.pick(f.dir.file("r/empty-or-missing"));
    f.status.repainted.clear();
    scanHardDisk(f.app);
    EXPECT_EQ(f.status.repainted, std::vector<std::string>{"HD-Scan completed"});

    f.dialogs.scanFolder.reset();
    f.status.entryCounter.clear();
    scanHardDisk(f.app);
    EXPECT_EQ(f.status.entryCounter, "1");
    EXPECT_EQ(f.status.message, "HD-Scan completed");
}

TEST(ScanHardDisk, ANamedPipeOrAFolderUnderASoundNameDoesNotStopTheScan) {
    ScanFixture f;
    f.dir.write("r/a.wav", f.wav);
    ASSERT_EQ(::mkfifo(f.dir.file("r/pipe.wav").c_str(), 0644), 0);
    f.dir.mkdir("r/folder.aif");
    f.pick(f.dir.file("r"));
    scanHardDisk(f.app);
    EXPECT_EQ(f.names(), (std::vector<std::string>{"a.wav", "folder.aif", "pipe.wav"}));
    EXPECT_EQ(f.cell("pipe.wav", SizeColumn), "1k"); // nothing read: 0 bytes, a further file
    EXPECT_EQ(readSoundFileInfo(f.dir.file("r/pipe.wav")), SoundFileInfo{});
}

TEST(ScanHardDisk, AFolderGoneBeforeItIsSearchedIsSkipped) {
    for (int threads : {1, 4}) {
        ScanFixture f;
        f.dir.write("r/a/x.wav", f.wav);
        f.dir.write("r/b/y.wav", f.wav);
        // Removed once it is queued, just before it is listed.
        const std::string doomed = f.dir.file("r/a");
        TreeScan scan(f.app, {f.dir.file("r")}, "HDD", threads, true,
                      [&](const std::string& folder) {
                          if (folder == doomed)
                              std::filesystem::remove_all(doomed);
                      });
        while (!scan.addFound())
            scan.waitForFound(std::chrono::milliseconds(20));
        EXPECT_EQ(f.names(), std::vector<std::string>{"y.wav"}) << threads << " threads";
        EXPECT_EQ(scan.result().foldersSearched, 2) << threads << " threads";
    }
}

TEST(ScanHardDisk, TheRootFolderHasTheEmptyFolderText) {
    EXPECT_EQ(folderOfChosenPath({"/all sound-files", "all sound-files"}), "");
    EXPECT_EQ(folderOfChosenPath({"/s/Drums/kick.wav", "kick.wav"}), "/s/Drums");
    EXPECT_EQ(joinPath(folderOfChosenPath({"/kick.wav", "kick.wav"}), "kick.wav"), "/kick.wav");
}

// Files scanned alone give the entries, rows and messages that a scan of their folders
// gives for them (also the size rounding of a file that is not the first of its
// search), after the folders scanned whole, and nothing else of their folders.
TEST(ScanHardDisk, FilesAloneGiveWhatAScanOfTheirFolderGivesForThem) {
    ScanFixture whole;
    const auto fill = [&](TempDir& dir) {
        dir.write("r/a.aif", test::aiffFile(1, 1000, 16, 44100));
        dir.write("r/c.aif", test::aiffFile(1, 1000, 16, 44100));
        dir.write("r/b.wav", whole.wav);
        dir.write("r/e.WAV", whole.wav);
        dir.write("r/notes.txt", "x");
        dir.write("r/sub/d.wav", whole.wav);
        dir.write("r/sub/f.wav", whole.wav);
        dir.write("t/g.wav", whole.wav);
    };
    fill(whole.dir);
    whole.pick(whole.dir.file("r"));
    scanHardDisk(whole.app);
    for (int threads : {1, 4}) {
        ScanFixture f;
        fill(f.dir);
        f.app.catalogue.addTail(test::record("f.wav", f.dir.file("r/sub")));
        const std::string r = f.dir.file("r");
        // Named twice, in no order, one already catalogued, one not a sound file.
        TreeScan scan(f.app, {f.dir.file("t")}, "HDD", threads, true, {},
                      {r + "/sub/d.wav", r + "/c.aif", r + "/sub/f.wav", r + "/e.WAV",
                       r + "/notes.txt", r + "/c.aif"});
        while (!scan.addFound())
            scan.waitForFound(std::chrono::milliseconds(20));
        finishScan(f.app, scan.result(), "HD-Scan completed");
        // The folders in the order in which the files name them first; the catalogue's
        // head holds the entry added last.
        EXPECT_EQ(f.names(), (std::vector<std::string>{"c.aif", "d.wav", "e.WAV", "g.wav"}));
        EXPECT_EQ(f.folders(),
                  (std::vector<std::string>{r, r, r + "/sub", f.dir.file("t"), r + "/sub"}));
        for (const char* name : {"c.aif", "d.wav", "e.WAV"}) {
            for (int column = 0; column < ColumnCount; ++column) {
                if (column != PathColumn) {
                    EXPECT_EQ(f.cell(name, column), whole.cell(name, column))
                        << name << " column " << column << ", " << threads << " threads";
                }
            }
        }
        EXPECT_EQ(f.cell("c.aif", SizeColumn), "2k");
        EXPECT_EQ(f.status.repainted,
                  (std::vector<std::string>{"Scanning " + f.dir.file("t"), "Scanning " + r + "/sub",
                                            "Scanning " + r, "HD-Scan completed"}))
            << threads << " threads";
        EXPECT_EQ(scan.result().entriesAdded, 4);
        EXPECT_EQ(f.status.entryCounter, "5");
        EXPECT_EQ(scan.result().foldersSearched, 3);
    }
}

TEST(ScanHardDisk, FilesAreGroupedByTheirFolderAsAScanNamesIt) {
    const std::vector<FilesOfFolder> groups =
        filesByFolder({"/s/b.wav", "/k.wav", "/s/a.wav", "/s/b.wav", "/s/x/c.wav", "/s/"});
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].folder, "/s");
    EXPECT_EQ(groups[0].names, (std::vector<std::string>{"a.wav", "b.wav"}));
    EXPECT_EQ(groups[1].folder, "");
    EXPECT_EQ(groups[1].names, std::vector<std::string>{"k.wav"});
    EXPECT_EQ(groups[2].folder, "/s/x");
}

// What the drop of a file takes as a sound file is what a scan of its folder finds.
TEST(ScanHardDisk, TheSoundFilesOfAScanAreTheNamesItsSearchesFind) {
    const char* const names[] = {"a.aif",     "b.AIFF", "c.aifc", "d.wav", "e.Wave", "f.flac",
                                 "g.ogg",     "h.oga",  "i.opus", "j.MP3", "k.txt",  "l.kvd",
                                 "m.wav.txt", "n",      "o.wv",   ".wav"};
    TempDir dir;
    for (const char* name : names)
        dir.write(std::string("r/") + name, "x");
    for (bool compressed : {false, true}) {
        const FolderRead read(dir.file("r"), compressed);
        std::vector<std::string> found;
        for (std::size_t i = 0; i < read.soundFileCount(); ++i)
            found.push_back(read.soundFile(i).name);
        for (const char* name : names)
            EXPECT_EQ(isScannedSoundFile(name, compressed),
                      std::find(found.begin(), found.end(), name) != found.end())
                << name << (compressed ? " with" : " without") << " compressed files";
        EXPECT_EQ(found.size(), compressed ? 11u : 6u);
    }
}

TEST(ScanTree, ScansTheGivenFolderAndCountsWhatItAdded) {
    ScanFixture f;
    f.dir.write("t/a.wav", f.wav);
    f.dir.write("t/sub/b.aif", test::aiffFile(1, 1000, 16, 44100));
    const std::string root = f.dir.file("t");
    ScanResult result = scanTree(f.app, root, "Vol 9");
    EXPECT_EQ(result.foldersSearched, 2);
    EXPECT_EQ(result.entriesAdded, 2);
    EXPECT_EQ(f.cell("b.aif", MediumColumn), "Vol 9");
    EXPECT_EQ(f.folders(), (std::vector<std::string>{root + "/sub", root}));
    result = scanTree(f.app, root, "Vol 9");
    EXPECT_EQ(result.entriesAdded, 0);
    // Asking and telling belong to the commands.
    EXPECT_EQ(f.dialogs.scanPickerShown, 0);
    EXPECT_EQ(f.status.counterWrites, 0);
    EXPECT_EQ(f.status.message, "Scanning " + root + "/sub");
}

TEST(ScanCd, TheTitleAsTypedBecomesTheMedium) {
    ScanFixture f;
    f.dir.write("cd/a.wav", f.wav);
    f.pick(f.dir.file("cd"));
    f.dialogs.cdTitle = " Vol 1 ";
    f.app.catalogue.addTail(test::record("a.wav", f.dir.file("other"), "HDD"));
    scanCd(f.app);
    EXPECT_EQ(f.cell("a.wav", MediumColumn), " Vol 1 ");
    EXPECT_EQ(f.status.message, "CD-Scan completed");
    EXPECT_EQ(f.status.entryCounter, "2");

    // The same folder and names from a second CD add nothing.
    f.dialogs.cdTitle = "Vol 2";
    scanCd(f.app);
    EXPECT_EQ(f.app.catalogue.count(), 2);
}

TEST(ScanCd, CancellingEitherDialogTouchesNothing) {
    for (bool cancelPicker : {true, false}) {
        ScanFixture f;
        f.dir.write("cd/a.wav", f.wav);
        if (!cancelPicker)
            f.pick(f.dir.file("cd"));
        f.status.message = "before";
        scanCd(f.app);
        EXPECT_EQ(f.dialogs.cdTitleShown, cancelPicker ? 0 : 1);
        EXPECT_EQ(f.status.message, "before");
        EXPECT_EQ(f.status.counterWrites, 0);
        EXPECT_EQ(f.app.catalogue.count(), 0);
    }
}

} // namespace
} // namespace kalvendo
