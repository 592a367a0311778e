#include "storage/catalogue_reader.h"
#include "storage/catalogue_writer.h"
#include "storage/database_commands.h"
#include "support/fakes.h"
#include "support/hostile_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kalvendo {
namespace {

using test::namesIn;
using test::readAll;
using test::TempDir;

Catalogue& bigCatalogue(int entries) {
    static Catalogue c;
    if (c.count() != entries) {
        c.removeAll();
        for (int i = 0; i < entries; ++i)
            c.addTail(test::record("sample_" + std::to_string(i) + ".wav",
                                   "/library/folder_" + std::to_string(i / 50)));
    }
    return c;
}

int inUnprivilegedChild(const std::function<int()>& body) {
    return test::runInChild(body, true);
}

Catalogue& oneEntry() {
    static Catalogue c;
    if (c.count() == 0)
        c.addTail(test::record("a.wav"));
    return c;
}

// Starts a save of path in a child that is killed before it finishes: its
// temporary file stays behind.
void leaveAKilledSave(const std::string& path) {
    test::runInChild([&]() -> int {
        std::optional<FileReplacement> save = FileReplacement::begin(path);
        if (save)
            save->file().writeAll("half a catalogue", 16);
        ::_exit(save ? 0 : 1); // no destructor runs, as after a kill
    });
}

mode_t modeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(SaveFaults, AFileSystemThatFillsUpLeavesTheOldFileAndNoTemporary) {
    TempDir dir;
    const std::string path = dir.write("c.kvd", "old catalogue\r\n");
    test::Fixture f;
    for (const SampleRecord& entry : bigCatalogue(20000))
        f.app.catalogue.addTail(entry);
    f.app.currentCataloguePath = path;
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    for (rlim_t limit : {rlim_t{0}, rlim_t{1}, rlim_t{4096}, rlim_t{1 << 20} + 17}) {
        struct rlimit limited = old;
        limited.rlim_cur = limit;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        saveDatabase(f.app);
        ::setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_EQ(readAll(path), "old catalogue\r\n") << "limit " << limit;
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"c.kvd"});
        EXPECT_EQ(f.dialogs.messages.back(), "The database could not be saved:\n" + path);
    }
    std::signal(SIGXFSZ, oldHandler);
    saveDatabase(f.app);
    EXPECT_EQ(readAll(path).substr(0, 7), "20000\r\n");
}

TEST(SaveFaults, NoRightToTheFolderOrTheFile) {
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const std::string locked = dir.mkdir("locked");
    const std::string inLocked = dir.write("locked/c.kvd", "old");
    const std::string readOnly = dir.write("readonly.kvd", "old too");
    ::chmod(readOnly.c_str(), 0444);
    ::chmod(locked.c_str(), 0555);
    const int code = inUnprivilegedChild([&] {
        Catalogue c;
        c.addTail(test::record("a.wav"));
        if (writeCatalogueFile(inLocked, c))
            return 1;
        if (writeCatalogueFile(readOnly, c))
            return 2;
        if (writeCatalogueFile(dir.file("locked/new.kvd"), c))
            return 3;
        return 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(readAll(inLocked), "old");
    EXPECT_EQ(readAll(readOnly), "old too");
    EXPECT_EQ(namesIn(locked), std::vector<std::string>{"c.kvd"});
}

// A writer killed at any moment leaves the old catalogue or the new one, whole.
TEST(SaveFaults, AWriterKilledAtRandomMomentsNeverLeavesAMix) {
    TempDir dir;
    const Catalogue& fresh = bigCatalogue(150000);
    const std::string expectedNew = dir.file("expected.kvd");
    ASSERT_TRUE(writeCatalogueFile(expectedNew, fresh));
    const std::string newBytes = readAll(expectedNew);
    const std::string oldBytes = "1\r\nold.wav,/old,1,2,3.01.99,1,2,3,0,,HDD\r\n";
    const std::string path = dir.file("c.kvd");
    std::mt19937 random(99);
    int sawOld = 0, sawNew = 0;
    for (int round = 0; round < 12; ++round) {
        dir.write("c.kvd", oldBytes);
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(writeCatalogueFile(path, fresh) ? 0 : 1);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 120000));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const std::string now = readAll(path);
        ASSERT_TRUE(now == oldBytes || now == newBytes)
            << "round " << round << ": " << now.size() << " bytes after "
            << std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                   .count()
            << " ms";
        (now == oldBytes ? sawOld : sawNew)++;
    }
    EXPECT_GT(sawOld + sawNew, 0);
    // Whatever the killed writers left behind goes with the next save that succeeds.
    ASSERT_TRUE(writeCatalogueFile(path, oneEntry()));
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"c.kvd", "expected.kvd"}));
}

TEST(SaveFaults, ASuccessfulSaveRemovesWhatKilledSavesOfTheSameCatalogueLeft) {
    TempDir dir;
    const std::string path = dir.write("c.kvd", "old");
    const std::string other = dir.write("other.kvd", "other");
    for (int i = 0; i < 3; ++i)
        leaveAKilledSave(path);
    leaveAKilledSave(other);
    ASSERT_EQ(namesIn(dir.path()).size(), 6u);
    ASSERT_TRUE(writeCatalogueFile(path, oneEntry()));
    // Only the other catalogue's leftover stays, until that catalogue is saved.
    EXPECT_EQ(namesIn(dir.path()).size(), 3u);
    ASSERT_TRUE(writeCatalogueFile(other, oneEntry()));
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"c.kvd", "other.kvd"}));
}

// A container often runs the program as process 1 every time, so an earlier,
// killed save of the same process id left names that a later save would pick.
TEST(SaveFaults, LeftoversUnderTheNamesOfAnEarlierProcessNeverBlockASave) {
    TempDir dir;
    const std::string path = dir.write("c.kvd", "old");
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        char start = 0;
        ::close(go[1]);
        if (::read(go[0], &start, 1) != 1)
            ::_exit(2);
        ::_exit(writeCatalogueFile(path, oneEntry()) ? 0 : 1);
    }
    ::close(go[0]);
    for (int n = 0; n < 1000; ++n)
        dir.write("c.kvd.tmp-" + std::to_string(child) + "-" + std::to_string(n), "left over");
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    ::close(go[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readAll(path).substr(0, 3), "1\r\n");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"c.kvd"});
}

TEST(SaveFaults, NamesUpToTheLongestTheSystemAllowsCanBeSaved) {
    TempDir dir;
    std::string cjk;
    for (int i = 0; i < 80; ++i)
        cjk += "\xe9\x9f\xb3"; // three bytes each
    for (const std::string& name :
         {std::string(240, 'n') + ".kvd", std::string(251, 'n') + ".kvd", cjk + ".kvd"}) {
        const std::string path = dir.file(name);
        EXPECT_TRUE(writeCatalogueFile(path, oneEntry())) << name.size() << " bytes";
        EXPECT_TRUE(writeCatalogueFile(path, oneEntry())) << name.size() << " bytes, again";
        EXPECT_EQ(readAll(path).substr(0, 3), "1\r\n");
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{name});
        std::filesystem::remove(path);
    }
}

// The new file's bytes are never readable by more users than the old file's.
TEST(SaveFaults, TheNewFileHasTheOldModeBeforeItsFirstByte) {
    const bool root = ::geteuid() == 0;
    for (const mode_t mode : {0600, 0640, 0755, 0444, 0000}) {
        if (!root && (mode & 0200) == 0)
            continue; // only root may write these
        TempDir dir;
        const std::string path = dir.write("c.kvd", "old");
        ::chmod(path.c_str(), mode);
        std::optional<FileReplacement> save = FileReplacement::begin(path);
        ASSERT_TRUE(save);
        const std::vector<std::string> names = namesIn(dir.path());
        ASSERT_EQ(names.size(), 2u);
        const std::string temporary = dir.file(names[0] == "c.kvd" ? names[1] : names[0]);
        EXPECT_EQ(modeOf(temporary), mode) << std::oct << mode;
        ASSERT_TRUE(save->file().writeAll("new", 3));
        ASSERT_TRUE(save->commit());
        EXPECT_EQ(readAll(path), "new");
        EXPECT_EQ(modeOf(path), mode) << std::oct << mode;
    }
}

TEST(SaveFaults, SavingAsRootKeepsTheCataloguesOwnerWhoCanSaveAgain) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    TempDir dir;
    ::chmod(dir.path().c_str(), 0777);
    const std::string path = dir.write("c.kvd", "theirs");
    ::chmod(path.c_str(), 0600);
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    ASSERT_TRUE(writeCatalogueFile(path, oneEntry()));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(inUnprivilegedChild([&] { return writeCatalogueFile(path, oneEntry()) ? 0 : 1; }), 0);
}

// A catalogue reached through a symbolic link is written where the link leads, as a
// plain write would, and the link stays; a link that leads nowhere that can be
// written refuses the save and stays a link.
TEST(SaveFaults, ASaveThroughALinkWritesWhereTheLinkLeadsAndKeepsTheLink) {
    struct Case {
        const char* name;
        const char* linkTo;    // relative to the link's folder
        const char* writtenAt; // where the catalogue lands, empty: nowhere
    } cases[] = {
        {"to a file", "real/songs.kvd", "real/songs.kvd"},
        {"to a file not made yet", "real/new.kvd", "real/new.kvd"},
        {"to a missing folder", "gone/songs.kvd", ""},
        {"to itself", "songs.kvd", ""},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("real/songs.kvd", "old");
        const std::string link = dir.file("songs.kvd");
        std::filesystem::create_symlink(c.linkTo, link);
        const bool saved = writeCatalogueFile(link, oneEntry());
        EXPECT_EQ(saved, *c.writtenAt != '\0') << c.name;
        ASSERT_TRUE(std::filesystem::is_symlink(link)) << c.name;
        EXPECT_EQ(std::filesystem::read_symlink(link), c.linkTo) << c.name;
        if (*c.writtenAt != '\0') {
            EXPECT_EQ(readAll(dir.file(c.writtenAt)), "1\r\na.wav,/s,0,0,,0,0,0,0,,HDD\r\n")
                << c.name;
        }
        EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"real", "songs.kvd"})) << c.name;
    }
}

// In a folder that everyone may write to and that is sticky, such as /tmp, a link
// that another user planted is not followed: a save through it would replace a
// file of the saver's choosing, not of the link's owner. A link of the saver's own
// or of the folder's owner is followed, and so is any link elsewhere; the same
// holds for a link that stands for a folder on the way.
TEST(SaveFaults, ALinkOfAnotherUserInASharedStickyFolderIsNotFollowed) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to make links of other users";
    constexpr uid_t other = 65534;
    struct Case {
        const char* what;
        mode_t folderMode;
        uid_t folderOwner, linkOwner;
        bool throughFolder; // the link stands for the folder of the catalogue
        bool followed;
    } cases[] = {
        {"another user's link, shared sticky folder", 01777, 0, other, false, false},
        {"another user's folder link, shared sticky folder", 01777, 0, other, true, false},
        {"our own link there", 01777, 0, 0, false, true},
        {"the folder owner's link", 01777, other, other, false, true},
        {"a folder that is not sticky", 0777, 0, other, false, true},
        {"a sticky folder only its owner writes to", 01755, 0, other, false, true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string victim = dir.write("victims/cat.kvd", "victim");
        const std::string shared = dir.mkdir("shared");
        ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, c.folderOwner), 0);
        ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);
        const std::string link = shared + (c.throughFolder ? "/d" : "/cat.kvd");
        std::filesystem::create_symlink(c.throughFolder ? dir.file("victims") : victim, link);
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
        const std::string saveAt = c.throughFolder ? link + "/cat.kvd" : link;
        EXPECT_EQ(writeCatalogueFile(saveAt, oneEntry()), c.followed) << c.what;
        EXPECT_EQ(readAll(victim) == "victim", !c.followed) << c.what;
        EXPECT_TRUE(std::filesystem::is_symlink(link)) << c.what;
        EXPECT_EQ(namesIn(dir.file("victims")), std::vector<std::string>{"cat.kvd"}) << c.what;
    }
}

// A save that knew one version of the file moves its own in only over that version:
// whatever another program did to the file meanwhile (wrote it, put another file in
// its place, removed it) is left as it made it, with no temporary beside it.
TEST(SaveFaults, ASaveMovesItsFileInOnlyOverTheVersionItKnew) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        bool fileAtStart;
        std::function<void(const std::string& path)> otherProgram;
        bool movedIn;
    } cases[] = {
        {"nothing changed", true, [](const std::string&) {}, true},
        {"more written to it", true,
         [](const std::string& path) { std::ofstream(path, std::ios::app) << "more"; }, false},
        {"written over with as many bytes later on", true,
         [](const std::string& path) {
             const auto time = fs::last_write_time(path);
             std::ofstream(path) << "OLD";
             fs::last_write_time(path, time + std::chrono::seconds(1));
         },
         false},
        {"another file put in its place, alike in bytes and time", true,
         [](const std::string& path) {
             const auto time = fs::last_write_time(path);
             std::ofstream(path + ".new") << "old";
             fs::last_write_time(path + ".new", time);
             fs::rename(path + ".new", path);
         },
         false},
        {"removed", true, [](const std::string& path) { fs::remove(path); }, false},
        {"still no file", false, [](const std::string&) {}, true},
        {"a file made meanwhile", false,
         [](const std::string& path) { std::ofstream(path) << "theirs"; }, false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.file("c.kvd");
        if (c.fileAtStart)
            dir.write("c.kvd", "old");
        const std::optional<FileVersion> known = fileVersion(path);
        ASSERT_EQ(known.has_value(), c.fileAtStart) << c.what;
        std::optional<FileReplacement> save = FileReplacement::begin(path);
        ASSERT_TRUE(save) << c.what;
        ASSERT_TRUE(save->file().writeAll("new", 3));
        c.otherProgram(path);
        const bool exists = fs::exists(path);
        const std::string theirs = exists ? readAll(path) : "";
        const FileReplacement::Commit commit = save->commitOver(known);
        EXPECT_EQ(commit,
                  c.movedIn ? FileReplacement::Commit::Done : FileReplacement::Commit::Changed)
            << c.what;
        if (c.movedIn) {
            EXPECT_EQ(readAll(path), "new") << c.what;
            EXPECT_EQ(save->committedVersion(), fileVersion(path)) << c.what;
        } else {
            EXPECT_EQ(fs::exists(path), exists) << c.what;
            EXPECT_EQ(exists ? readAll(path) : "", theirs) << c.what;
        }
        EXPECT_EQ(namesIn(dir.path()), exists || c.movedIn ? std::vector<std::string>{"c.kvd"}
                                                           : std::vector<std::string>{})
            << c.what;
    }
}

// The sweep of leftovers that follows a save leaves the temporary of a save that is
// still being written: that save moves its file in when it is done.
TEST(SaveFaults, TheSweepLeavesTheTemporaryOfASaveStillRunning) {
    TempDir dir;
    const std::string path = dir.write("c.kvd", "old");
    leaveAKilledSave(path);
    std::optional<FileReplacement> running = FileReplacement::begin(path);
    ASSERT_TRUE(running);
    ASSERT_TRUE(running->file().writeAll("the first save", 14));
    ASSERT_EQ(namesIn(dir.path()).size(), 3u);
    ASSERT_TRUE(writeCatalogueFile(path, oneEntry()));
    // The killed save's leftover is gone, the running one's is not.
    EXPECT_EQ(namesIn(dir.path()).size(), 2u);
    EXPECT_TRUE(running->commit());
    EXPECT_EQ(readAll(path), "the first save");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"c.kvd"});
}

// Runs kalvendo-cli with arguments until stop says so; the number of runs, or -1
// after the first run that did not succeed.
int runCliUntil(const std::vector<std::string>& arguments, const std::function<bool(int)>& stop) {
    std::vector<std::string> argv{KALVENDO_CLI};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    for (std::string& a : argv)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);
    int runs = 0;
    for (; !stop(runs); ++runs) {
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 1);
            ::execv(pointers[0], pointers.data());
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return -1;
    }
    return runs;
}

// Two programs save one catalogue at once, over and over: a small catalogue that is
// saved many times while a large one is written. Every save finishes (a save whose
// temporary the other's sweep took away would fail), the catalogue is always one
// whole catalogue of one of them, and no temporary is left.
TEST(SaveFaults, TwoProcessesSavingOneCatalogueAtOnceBothFinishWhole) {
    TempDir dir;
    const std::string small = dir.file("small.kvd"), large = dir.file("large.kvd");
    ASSERT_TRUE(writeCatalogueFile(small, oneEntry()));
    ASSERT_TRUE(writeCatalogueFile(large, bigCatalogue(150000)));
    const std::string smallBytes = readAll(small), largeBytes = readAll(large);
    const std::string shared = dir.mkdir("shared") + "/c.kvd";
    const auto save = [&](const std::string& from) {
        return std::vector<std::string>{"relink", "--from", "/none", "--to",
                                        "/none",  "-o",     shared,  from};
    };
    std::atomic<bool> largeDone = false;
    int smallRuns = 0, largeRuns = 0;
    std::thread smallSaves([&] {
        smallRuns = runCliUntil(save(small), [&](int runs) { return largeDone || runs >= 2000; });
    });
    largeRuns = runCliUntil(save(large), [](int runs) { return runs >= 6; });
    largeDone = true;
    smallSaves.join();
    EXPECT_EQ(largeRuns, 6);
    EXPECT_GT(smallRuns, 0);
    const std::string now = readAll(shared);
    EXPECT_TRUE(now == smallBytes || now == largeBytes) << now.size() << " bytes";
    EXPECT_EQ(namesIn(dir.file("shared")), std::vector<std::string>{"c.kvd"});
}

} // namespace
} // namespace kalvendo
