#include "storage/database_commands.h"
#include "support/fakes.h"
#include "support/hostile_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

namespace kalvendo {
namespace {

using test::Fixture;
using test::TempDir;

std::string entryLine(const std::string& name) {
    return name + ",/x,5000,1000,1.01.99,2,44100,16,0,,HDD\r\n";
}

// A window with one entry and its row, about to open path; in a child process, as
// the faults below could hang or end the program.
int openKeepsWhatWasThere(const std::string& path) {
    Fixture f;
    f.app.catalogue.addTail(test::record("keep.wav"));
    addRow(f.app, test::record("keep.wav"), KilobyteRounding::Truncated);
    f.app.currentCataloguePath = "/before.kvd";
    openDatabaseFrom(f.app, path);
    if (f.dialogs.messages !=
        std::vector<std::string>{"The database could not be opened:\n" + path})
        return 1;
    if (f.catalogueNames() != std::vector<std::string>{"keep.wav"} ||
        f.names() != std::vector<std::string>{"keep.wav"})
        return 2;
    return f.app.currentCataloguePath == "/before.kvd" ? 0 : 3;
}

TEST(OpenFaults, NamedPipesAndDevicesAreRefusedAtOnceAndTheCatalogueStays) {
    TempDir dir;
    const std::string pipe = test::makeFifo(dir.file("pipe.kvd"));
    struct Case {
        std::string name;
        std::string linksTo; // empty: a fixture of its own
    } cases[] = {{"pipe.kvd", ""},
                 {"pipe-link.kvd", pipe},
                 {"zero.kvd", "/dev/zero"},
                 {"random.kvd", "/dev/urandom"},
                 {"folder.kvd", ""}};
    dir.mkdir("folder.kvd");
    for (const Case& c : cases) {
        const std::string path = dir.file(c.name);
        if (!c.linksTo.empty())
            std::filesystem::create_symlink(c.linksTo, path);
        // Had the open waited for a writer, this one would hand it a catalogue.
        test::FifoPartner writer(pipe, test::FifoPartner::Writer, "1\r\n" + entryLine("new.wav"));
        const int code = test::runInChild([&] {
            test::limitMemoryGrowth(std::size_t{512} << 20);
            return openKeepsWhatWasThere(path);
        });
        EXPECT_EQ(code, 0) << c.name;
    }
}

TEST(OpenFaults, RunningOutOfMemoryWhileReadingKeepsTheCatalogueAndTheRows) {
    TempDir dir;
    // Two entries, then a gigabyte without a comma or line end: one field that
    // cannot be held.
    const std::string path =
        dir.write("huge.kvd", "2\r\n" + entryLine("a.wav") + entryLine("b.wav"));
    std::filesystem::resize_file(path, std::uintmax_t{1} << 30);
    const int code = test::runInChild([&] {
        if (!test::limitMemoryGrowth(std::size_t{256} << 20))
            return 77;
        return openKeepsWhatWasThere(path);
    });
    if (code == 77)
        GTEST_SKIP() << "no memory limit under the sanitizers";
    EXPECT_EQ(code, 0);
}

} // namespace
} // namespace kalvendo
