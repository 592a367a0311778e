#include "storage/catalogue_reader.h"
#include "storage/catalogue_writer.h"
#include "storage/database_commands.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kalvendo {
namespace {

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

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs body in a child process without root's rights (as root, permissions never
// refuse anything); returns the child's exit code.
int inUnprivilegedChild(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(100);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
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
        for (const std::string& name : namesIn(dir.path()))
            if (name.find(".tmp-") != std::string::npos)
                std::filesystem::remove(dir.file(name));
    }
    EXPECT_GT(sawOld + sawNew, 0);
}

} // namespace
} // namespace kalvendo
