#include "platform/file_system.h"
#include "scan/scan.h"
#include "storage/catalogue_writer.h"
#include "support/fakes.h"
#include "support/hostile_files.h"
#include "support/sound_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

namespace kalvendo {
namespace {

using test::TempDir;

const std::string wav = test::wavFile(44100, 2, 16, 4000);
const std::string aiff = test::aiffFile(1, 1000, 16, 44100);

// Removes a tree below an open folder by names relative to it, so that trees deeper
// than a path can name are removed too.
void removeBelow(int parentFd, const char* name) {
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        ::unlinkat(parentFd, name, 0);
        return;
    }
    ::fchmod(fd, 0755);
    if (DIR* dir = ::fdopendir(fd)) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string child = entry->d_name;
            if (child != "." && child != "..")
                removeBelow(::dirfd(dir), child.c_str());
        }
        ::closedir(dir);
    }
    ::unlinkat(parentFd, name, AT_REMOVEDIR);
}

// A chain of folders nested deeper than a path can name, made and removed through
// folder handles; every tenth level holds a sound file.
struct DeepChain {
    std::string base;
    DeepChain(const std::string& folder, int depth) : base(folder) {
        int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int level = 0; level < depth && fd >= 0; ++level) {
            const std::string name = "level" + std::to_string(level) + std::string(40, 'd');
            ::mkdirat(fd, name.c_str(), 0755);
            const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = next;
            if (level % 10 == 9 && fd >= 0) {
                const int file = ::openat(fd, "deep.wav", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                EXPECT_EQ(::write(file, wav.data(), wav.size()), static_cast<ssize_t>(wav.size()));
                ::close(file);
            }
        }
        if (fd >= 0)
            ::close(fd);
    }
    ~DeepChain() {
        const int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        removeBelow(fd, ("level0" + std::string(40, 'd')).c_str());
        ::close(fd);
    }
};

// A tree with what real disks hold besides plain sound files: hidden and linked
// folders and files, names with commas, line breaks, percent signs and bytes that
// are not UTF-8, files and folders that cannot be read, folders under sound-file
// names, a link loop, wide folders, and a chain deeper than a path can name.
struct HostileTree {
    TempDir dir;
    std::string root = dir.file("tree");
    std::unique_ptr<DeepChain> deep;

    HostileTree() {
        dir.write("tree/a.aif", aiff);
        dir.write("tree/b.wav", wav);
        dir.write("tree/c.AIFF", aiff);
        dir.write("tree/d.Wave", wav);
        dir.write("tree/.hidden.wav", wav);
        dir.write("tree/.hidden/h.wav", wav);
        dir.write("tree/with space.wav", wav);
        dir.write("tree/comma,name.aif", aiff);
        dir.write("tree/line\nbreak.wav", wav);
        dir.write("tree/percent%2C.wav", wav);
        dir.write("tree/ leading blank.wav", wav);
        dir.write("tree/\xff\xfe latin1 \xe4.wav", wav);
        dir.write("tree/caf\xc3\xa9.aiff", aiff);
        dir.write("tree/" + std::string(250, 'n') + ".wav", wav);
        dir.write("tree/short.wav", wav.substr(0, 20));
        dir.write("tree/empty.aif", "");
        dir.write("tree/real/r.wav", wav);
        dir.write("tree/Sub Folder,1/x.wav", wav);
        dir.write("tree/Sub Folder,1/nested/y.aif", aiff);
        dir.write("tree/\xe4rger/z.wav", wav);
        dir.mkdir("tree/folder.wav");
        dir.mkdir("tree/empty folder");
        ::symlink(dir.file("tree/real").c_str(), dir.file("tree/linked").c_str());
        ::symlink("..", dir.file("tree/real/loop").c_str());
        ::symlink(dir.file("tree/b.wav").c_str(), dir.file("tree/link to b.wav").c_str());
        ::symlink(dir.file("nowhere").c_str(), dir.file("tree/dangling.wav").c_str());
        ::mkfifo(dir.file("tree/pipe.wav").c_str(), 0644);
        dir.write("tree/locked/l.wav", wav);
        dir.write("tree/unreadable.wav", wav);
        ::chmod(dir.file("tree/unreadable.wav").c_str(), 0);
        ::chmod(dir.file("tree/locked").c_str(), 0);
        // Wide: more folders than are read ahead at once, and folders with more
        // files than one worker reads at a time.
        // Their files differ in size, so that each entry shows whose header it got.
        for (int f = 0; f < 300; ++f)
            dir.write("tree/wide/f" + std::to_string(f) + "/s.wav",
                      test::wavFile(44100, 2, 16, 4000 + 1024 * f));
        for (int i = 0; i < 150; ++i) {
            dir.write("tree/many/m" + std::to_string(i) + ".wav",
                      test::wavFile(44100, 2, 16, 4000 + 1024 * i));
            dir.write("tree/many/m" + std::to_string(i) + ".aif",
                      test::aiffFile(1, 1000 + 512 * i, 16, 44100));
        }
        deep = std::make_unique<DeepChain>(dir.mkdir("tree/deep"), 120);
    }
    ~HostileTree() { ::chmod(dir.file("tree/locked").c_str(), 0755); }
};

// Everything a scan leaves that can be seen: the catalogue file, the rows, the
// repainted messages, the message boxes and the counts.
struct Outcome {
    std::string catalogueFile;
    std::vector<std::string> rows;
    std::vector<std::string> repainted;
    std::vector<std::string> messages;
    ScanResult result;
};

Outcome scanWith(const std::string& root, int threads, bool descend, const TempDir& scratch) {
    test::Fixture f;
    f.app.settings.scanSubdirectories = descend;
    // Entries already held are left alone, wherever they are in the tree.
    f.app.catalogue.addTail(test::record("b.wav", root));
    f.app.catalogue.addTail(test::record("s.wav", root + "/wide/f7"));
    Outcome out;
    out.result = scanTree(f.app, root, "HDD", threads);
    const std::string file = scratch.file("scan-" + std::to_string(threads) + ".kvd");
    EXPECT_TRUE(writeCatalogueFile(file, f.app.catalogue));
    out.catalogueFile = test::readAll(file);
    for (int i = 0; i < f.app.rows().count(); ++i) {
        std::string cells;
        for (int column = 0; column < ColumnCount; ++column)
            cells += cellText(f.app.rows().at(i), column) + "|";
        out.rows.push_back(cells);
    }
    out.repainted = f.status.repainted;
    out.messages = f.dialogs.messages;
    return out;
}

void expectSameOutcome(const Outcome& one, const Outcome& many, int threads) {
    EXPECT_TRUE(one.catalogueFile == many.catalogueFile) << threads << " threads";
    EXPECT_EQ(one.rows, many.rows) << threads << " threads";
    EXPECT_EQ(one.repainted, many.repainted) << threads << " threads";
    EXPECT_EQ(one.messages, many.messages) << threads << " threads";
    EXPECT_EQ(one.result.foldersSearched, many.result.foldersSearched) << threads << " threads";
    EXPECT_EQ(one.result.entriesAdded, many.result.entriesAdded) << threads << " threads";
}

TEST(ParallelScan, AHostileTreeGivesTheSameCatalogueRowsAndMessagesOnAnyNumberOfThreads) {
    HostileTree tree;
    for (bool descend : {true, false}) {
        const Outcome one = scanWith(tree.root, 1, descend, tree.dir);
        // The tree is what it claims: the walk went deep, wide and into odd folders.
        if (descend) {
            EXPECT_GT(one.result.foldersSearched, 350);
            // Only the levels whose paths can still be named are searched.
            const auto levels =
                std::count_if(one.repainted.begin(), one.repainted.end(),
                              [](const std::string& m) { return m.find("level") != m.npos; });
            EXPECT_GT(levels, 40);
            EXPECT_LT(levels, 120);
            EXPECT_NE(std::find(one.repainted.begin(), one.repainted.end(),
                                "Scanning " + tree.root + "/\xe4rger"),
                      one.repainted.end());
        }
        for (int threads : {2, 8})
            expectSameOutcome(one, scanWith(tree.root, threads, descend, tree.dir), threads);
    }
}

TEST(ParallelScan, AiffAndWaveFilesComeWithTheAifAndWavFilesInNameOrder) {
    TempDir dir;
    dir.write("k/a.aif", aiff);                                // 2046 bytes
    dir.write("k/B.AIFF", test::aiffFile(2, 500, 8, 22050));   // 1046 bytes
    dir.write("k/c.aif", aiff);                                // 2046 bytes
    dir.write("k/d.wav", wav);                                 // 4036 bytes
    dir.write("k/e.wave", test::wavFile(48000, 1, 24, 14400)); // 14436 bytes
    dir.write("k/F.WAVE", wav);
    dir.write("k/g.aifc", aiff);
    dir.write("k/h.waves", wav);
    dir.write("k/i.wav.txt", wav);
    for (int threads : {1, 8}) {
        test::Fixture f;
        scanTree(f.app, dir.file("k"), "HDD", threads);
        EXPECT_EQ(f.catalogueNames(),
                  (std::vector<std::string>{"F.WAVE", "e.wave", "d.wav", "g.aifc", "c.aif",
                                            "B.AIFF", "a.aif"}))
            << threads;
        std::vector<std::string> rows;
        for (int i = 0; i < f.app.rows().count(); ++i) {
            const Row& row = f.app.rows().at(i);
            rows.push_back(cellText(row, NameColumn) + " " + cellText(row, SizeColumn) + " " +
                           cellText(row, TimeColumn) + " " + cellText(row, BitColumn) + " " +
                           cellText(row, ChannelsColumn) + " " + cellText(row, FrequencyColumn));
        }
        // The first of each search is truncated, every further one plus one.
        EXPECT_EQ(rows,
                  (std::vector<std::string>{
                      "a.aif 1k 0.022sec 16 Mono 44100", "B.AIFF 2k 0.022sec 8 Stereo 22050",
                      "c.aif 2k 0.022sec 16 Mono 44100", "d.wav 3k 0.022sec 16 Stereo 44100",
                      "e.wave 15k 0.100sec 24 Mono 48000", "F.WAVE 4k 0.022sec 16 Stereo 44100",
                      "g.aifc 2k 0.022sec 16 Mono 44100"}))
            << threads;
    }
}

TEST(ParallelScan, CompressedFilesComeAfterTheWavFilesInThreeSearchesWhenAskedFor) {
    TempDir dir;
    dir.write("k/a.wav", wav);
    dir.write("k/b.aif", aiff);
    for (const char* name :
         {"c.mp3", "D.FLAC", "e.opus", "f.Ogg", "g.oga", "h.flac", "i.MP3", "j.ogg.txt", "k.m4a"})
        dir.write(std::string("k/") + name, std::string(3000, 'x'));
    for (bool compressed : {false, true})
        for (int threads : {1, 8}) {
            test::Fixture f;
            f.app.settings.compressedFiles = compressed;
            scanTree(f.app, dir.file("k"), "HDD", threads);
            // Every search is in name order; the searches go AIFF, WAV, FLAC, Ogg, MP3.
            const std::vector<std::string> found =
                compressed
                    ? std::vector<std::string>{"b.aif", "a.wav", "D.FLAC", "h.flac", "e.opus",
                                               "f.Ogg", "g.oga", "c.mp3",  "i.MP3"}
                    : std::vector<std::string>{"b.aif", "a.wav"};
            std::vector<std::string> names = f.catalogueNames();
            std::reverse(names.begin(), names.end());
            EXPECT_EQ(names, found) << compressed << threads;
            std::vector<std::string> sizes;
            for (const std::string& name : found)
                for (int i = 0; i < f.app.rows().count(); ++i)
                    if (cellText(f.app.rows().at(i), NameColumn) == name)
                        sizes.push_back(name + " " + cellText(f.app.rows().at(i), SizeColumn));
            // Contents that no format knows keep the file's length, and the first
            // file of each search is truncated to kilobytes, every further one plus one.
            if (compressed) {
                EXPECT_EQ(sizes, (std::vector<std::string>{"b.aif 1k", "a.wav 3k", "D.FLAC 2k",
                                                           "h.flac 3k", "e.opus 2k", "f.Ogg 3k",
                                                           "g.oga 3k", "c.mp3 2k", "i.MP3 3k"}))
                    << threads;
            }
        }
}

TEST(ParallelScan, TheEntriesOfOneFolderShareItsTextAndThoseOfOneDayTheirDate) {
    TempDir dir;
    std::tm when{};
    when.tm_year = 103;
    when.tm_mon = 11;
    when.tm_mday = 25;
    when.tm_hour = 12;
    when.tm_isdst = -1;
    const timeval times[2] = {{std::mktime(&when), 0}, {std::mktime(&when), 0}};
    for (int i = 0; i < 34; ++i) {
        const std::string file =
            dir.write("Samples of one long folder name/k" + std::to_string(i) + ".wav", wav);
        ASSERT_EQ(::utimes(file.c_str(), times), 0);
    }
    for (int threads : {1, 8}) {
        test::Fixture f;
        scanTree(f.app, dir.file("Samples of one long folder name"), "HDD", threads);
        ASSERT_EQ(f.app.catalogue.count(), 34);
        const SampleRecord& first = *f.app.catalogue.begin();
        EXPECT_EQ(first.dateText, "25.12.03");
        for (const SampleRecord& entry : f.app.catalogue) {
            EXPECT_TRUE(entry.folderPath.sameStorage(first.folderPath)) << entry.fileName.str();
            EXPECT_TRUE(entry.dateText.sameStorage(first.dateText)) << entry.fileName.str();
        }
        EXPECT_TRUE(f.app.rows().at(0).path().sameStorage(first.folderPath));
    }
}

// Scans to the end, with a hook called before each folder is listed.
ScanResult scanWithHook(App& app, const std::string& folder, int threads, FolderHook hook) {
    TreeScan scan(app, {folder}, "HDD", threads, true, std::move(hook));
    while (!scan.addFound())
        scan.waitForFound(std::chrono::milliseconds(20));
    return scan.result();
}

// The tree changes while the folder "later" is about to be listed, after a pause in
// which the folders after it in the walk can be read ahead.
TEST(ParallelScan, FoldersChangedAfterTheyWereReadAheadGiveWhatTheyHoldWhenTaken) {
    std::vector<std::vector<std::string>> outcomes;
    for (int threads : {1, 8}) {
        TempDir dir;
        dir.write("r/gone/x.wav", wav);
        dir.write("r/gone/deeper/x2.wav", wav);
        dir.write("r/shrinks/z1.wav", wav);
        dir.write("r/shrinks/z2.wav", wav);
        dir.write("r/renamed/w.wav", wav);
        for (int i = 0; i < 40; ++i)
            dir.write("r/later/l" + std::to_string(i) + "/u.wav", wav);
        std::atomic<bool> changed{false};
        const auto change = [&](const std::string& folder) {
            if (!folder.ends_with("/r/later") || changed.exchange(true))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            std::filesystem::remove_all(dir.file("r/gone/deeper"));
            dir.write("r/shrinks/new.wav", wav);
            dir.write("r/shrinks/newsub/q.aif", aiff);
            std::filesystem::remove(dir.file("r/shrinks/z1.wav"));
            std::filesystem::rename(dir.file("r/renamed"), dir.file("r/moved"));
            dir.write("r/renamed/other.wav", wav);
            std::filesystem::remove_all(dir.file("r/later/l3"));
            dir.write("r/later/l5/more/t.wav", wav);
        };
        test::Fixture f;
        scanWithHook(f.app, dir.file("r"), threads, change);
        std::vector<std::string> entries;
        for (const SampleRecord& entry : f.app.catalogue)
            entries.push_back(entry.folderPath.str().substr(dir.path().size()) + "/" +
                              entry.fileName.str() + " " + std::to_string(entry.sizeBytes));
        for (const std::string& message : f.status.repainted)
            entries.push_back(message.substr(0, 9) + message.substr(9 + dir.path().size()));
        outcomes.push_back(entries);
    }
    const std::vector<std::string>& one = outcomes[0];
    EXPECT_EQ(one, outcomes[1]);
    EXPECT_EQ(std::count(one.begin(), one.end(), "/r/gone/x.wav 4036"), 1);
    EXPECT_EQ(std::count(one.begin(), one.end(), "/r/gone/deeper/x2.wav 4036"), 0);
    EXPECT_EQ(std::count(one.begin(), one.end(), "/r/shrinks/new.wav 4036"), 1);
    EXPECT_EQ(std::count(one.begin(), one.end(), "/r/shrinks/newsub/q.aif 2046"), 1);
    EXPECT_EQ(std::count(one.begin(), one.end(), "/r/shrinks/z1.wav 4036"), 0);
    EXPECT_EQ(std::count(one.begin(), one.end(), "/r/renamed/other.wav 4036"), 1);
    EXPECT_EQ(std::count(one.begin(), one.end(), "/r/later/l5/more/t.wav 4036"), 1);
    EXPECT_EQ(std::count(one.begin(), one.end(), "Scanning /r/later/l3"), 0);
}

// While a scan runs, another thread keeps adding, removing and renaming files and
// folders. The scan ends, and every entry names a file that existed at some moment
// with the numbers of its header (or none, when it went before it was read).
TEST(ParallelScan, ATreeChangedDuringTheScanEndsWithEntriesThatExisted) {
    TempDir dir;
    const std::string root = dir.file("t");
    constexpr int folders = 60;
    for (int f = 0; f < folders; ++f)
        for (int i = 0; i < 8; ++i)
            dir.write("t/f" + std::to_string(f) + "/s" + std::to_string(i) + ".wav", wav);
    std::atomic<bool> done{false};
    std::thread changer([&] {
        for (int round = 0; !done; ++round) {
            const std::string f = "t/f" + std::to_string(round % folders);
            const std::string g = "t/g" + std::to_string(round % folders);
            std::error_code ignored;
            // New files appear whole: written under another name, then renamed.
            dir.write(f + "/tmp", wav);
            std::filesystem::rename(dir.file(f + "/tmp"), dir.file(f + "/n.wav"), ignored);
            std::filesystem::remove(dir.file(f + "/s0.wav"), ignored);
            dir.write(f + "/sub/tmp", wav);
            std::filesystem::rename(dir.file(f + "/sub/tmp"), dir.file(f + "/sub/n.wav"), ignored);
            std::filesystem::rename(dir.file(f), dir.file(g), ignored);
            std::filesystem::rename(dir.file(g), dir.file(f), ignored);
            std::filesystem::remove_all(dir.file(f + "/sub"), ignored);
            dir.write(f + "/tmp", wav);
            std::filesystem::rename(dir.file(f + "/tmp"), dir.file(f + "/s0.wav"), ignored);
        }
    });
    std::set<std::string> couldExist;
    for (int f = 0; f < folders; ++f)
        for (const std::string folder : {"/f", "/g"}) {
            const std::string path = root + folder + std::to_string(f);
            for (int i = 0; i < 8; ++i)
                couldExist.insert(path + "/s" + std::to_string(i) + ".wav");
            couldExist.insert(path + "/n.wav");
            couldExist.insert(path + "/sub/n.wav");
        }
    for (int run = 0; run < 6; ++run) {
        test::Fixture f;
        scanTree(f.app, root, "HDD", run % 2 == 0 ? 8 : 3);
        EXPECT_GT(f.app.catalogue.count(), 0);
        for (const SampleRecord& entry : f.app.catalogue) {
            const std::string path = joinPath(entry.folderPath, entry.fileName);
            EXPECT_TRUE(couldExist.count(path)) << path;
            EXPECT_TRUE(entry.sizeBytes == 4036 || entry.sizeBytes == 0) << path;
        }
        EXPECT_EQ(f.app.rows().count(), f.app.catalogue.count());
    }
    done = true;
    changer.join();
}

// A scan that runs out of memory on any thread neither ends the program nor hangs:
// it stops, keeps what it added, and the command says why it stopped.
TEST(ParallelScan, RunningOutOfMemoryStopsTheScanAndSaysSo) {
    TempDir dir;
    const std::string wav = test::wavFile(44100, 1, 16, 100);
    for (int i = 0; i < 4; ++i)
        dir.write("tree/small/s" + std::to_string(i) + ".wav", wav);
    // One folder whose listing cannot be held within the limit below.
    const std::string wide = dir.mkdir("tree/wide");
    for (int i = 0; i < 20000; ++i)
        ::close(::open(
            (wide + "/a_rather_long_name_for_a_sound_file_" + std::to_string(i) + ".wav").c_str(),
            O_WRONLY | O_CREAT, 0644));
    for (const int threads : {1, 4}) {
        const int code = test::runInChild([&] {
            test::Fixture f;
            f.dialogs.scanFolder = ChosenPath{dir.file("tree/all sound-files"), "all sound-files"};
            if (!test::limitMemoryGrowth(std::size_t{1} << 20))
                return 77;
            const ScanResult result = scanTree(f.app, dir.file("tree"), "HDD", threads);
            if (result.complete)
                return 1;
            scanHardDisk(f.app);
            if (f.dialogs.messages !=
                std::vector<std::string>{"The scan stopped early: there was not enough memory."})
                return 2;
            if (f.status.message != "HD-Scan completed")
                return 3;
            // What it added stays, with its rows, and is marked as not saved.
            const int kept = f.app.catalogue.count();
            return kept > 0 && f.app.rows().count() == kept && f.app.catalogueChanged() ? 0 : 4;
        });
        if (code == 77)
            GTEST_SKIP() << "no memory limit under the sanitizers";
        EXPECT_EQ(code, 0) << threads << " threads";
    }
}

} // namespace
} // namespace kalvendo
