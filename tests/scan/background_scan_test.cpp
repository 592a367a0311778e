#include "scan/scan.h"
#include "support/fakes.h"
#include "support/sound_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace kalvendo {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Status fields that keep every message, painted at once or not.
struct AllMessages : test::RecordingStatus {
    std::vector<std::string> all;
    void setMessage(std::string_view text) override {
        RecordingStatus::setMessage(text);
        all.emplace_back(text);
    }
    void showMessageNow(std::string_view text) override {
        RecordingStatus::showMessageNow(text);
        all.emplace_back(text);
    }
};

struct Scanned {
    std::vector<std::string> entries;  // catalogue order, every field
    std::vector<std::string> rows;     // list order, every cell
    std::vector<std::string> messages; // in order, the tree's folder left out
    std::vector<std::string> boxes;
    friend bool operator==(const Scanned&, const Scanned&) = default;
};

// A tree of folders on three levels with AIFF and WAV files, a hidden folder, a
// folder that cannot be read, files the catalogue already holds and one folder
// twice as wide as the rest; listing any folder takes a few milliseconds.
struct SlowTree {
    test::TempDir dir;
    std::string root = dir.file("tree");
    std::chrono::milliseconds perFolder;
    explicit SlowTree(std::chrono::milliseconds perFolder = 3ms) : perFolder(perFolder) {
        const std::string wav = test::wavFile(44100, 2, 16, 4000);
        const std::string aiff = test::aiffFile(1, 1000, 16, 44100);
        for (int a = 0; a < 4; ++a)
            for (int b = 0; b < 4; ++b)
                for (int i = 0; i < (b == 2 ? 12 : 5); ++i) {
                    const std::string folder =
                        "tree/g" + std::to_string(a) + "/s" + std::to_string(b) + "/";
                    dir.write(folder + "k" + std::to_string(i) + ".wav", wav);
                    dir.write(folder + "K" + std::to_string(i) + ".aif", aiff);
                    dir.write(folder + "note" + std::to_string(i) + ".txt", "x");
                }
        dir.write("tree/top.wav", wav);
        dir.write("tree/.hidden/h.wav", wav);
        dir.write("tree/closed/c.wav", wav);
        std::filesystem::permissions(dir.file("tree/closed"), std::filesystem::perms::none);
    }
    ~SlowTree() {
        std::filesystem::permissions(dir.file("tree/closed"), std::filesystem::perms::owner_all);
    }
    FolderHook hook() const {
        return [wait = perFolder](const std::string&) { std::this_thread::sleep_for(wait); };
    }
};

struct ScanOf {
    AllMessages status;
    test::Fixture f;
    App app{f.rowList, status, f.dialogs, f.media};
    explicit ScanOf(const SlowTree& tree) {
        app.settings.applyStartValues();
        // Entries the catalogue holds already are not added again.
        for (const char* name : {"k1.wav", "K3.aif"}) {
            const SampleRecord held = test::record(name, tree.root + "/g1/s2");
            app.catalogue.addTail(held);
            addRow(app, held, KilobyteRounding::Truncated);
        }
    }
    Scanned outcome(const std::string& root) {
        Scanned s;
        const auto cut = [&](std::string text) {
            const std::size_t at = text.find(root);
            return at == std::string::npos ? text : text.erase(at, root.size());
        };
        for (const SampleRecord& e : app.catalogue)
            s.entries.push_back(
                cut(e.folderPath.str()) + "|" + e.fileName.str() + "|" + e.medium.str() + "|" +
                std::to_string(e.sizeBytes) + "|" + e.dateText.str() + "|" +
                std::to_string(e.channels) + "|" + std::to_string(e.sampleRate) + "|" +
                std::to_string(e.bitsPerSample) + "|" + std::to_string(e.durationMs));
        for (int i = 0; i < app.rows().count(); ++i) {
            std::string cells;
            for (int column = 0; column < ColumnCount; ++column)
                cells += cut(cellText(app.rows().at(i), column)) + "|";
            s.rows.push_back(cells);
        }
        for (const std::string& m : status.all)
            s.messages.push_back(cut(m));
        s.boxes = f.dialogs.messages;
        return s;
    }
};

// The window's way: short slices of adding between waits, as its timer gives them.
ScanResult scanInSlices(App& app, const SlowTree& tree, int threads) {
    TreeScan scan(app, {tree.root}, "HDD", threads, false, tree.hook());
    while (!scan.addFound(Clock::now() + 1ms))
        scan.waitForFound(5ms);
    finishScan(app, scan.result(), "HD-Scan completed");
    return scan.result();
}

TEST(BackgroundScan, ASlowTreeGivesTheCatalogueRowsAndMessagesOfTheScanOnOneTwoAndEightThreads) {
    SlowTree tree;
    // Today's command, run to its end on the calling thread.
    ScanOf reference(tree);
    reference.f.dialogs.scanFolder = ChosenPath{tree.root + "/all sound-files", "all sound-files"};
    scanHardDisk(reference.app);
    const Scanned expected = reference.outcome(tree.root);
    // A folder without permissions is read all the same by the superuser.
    std::error_code readable;
    std::filesystem::directory_iterator(tree.dir.file("tree/closed"), readable);
    ASSERT_EQ(expected.entries.size(), 4u * (3 * 10 + 24) + 1 + (readable ? 0 : 1));
    EXPECT_EQ(expected.messages.front(), "Scanning ");
    EXPECT_EQ(expected.messages.back(), "HD-Scan completed");
    EXPECT_EQ(
        expected.boxes,
        readable ? std::vector<std::string>{"Folders that could not be read (permission denied): 1"}
                 : std::vector<std::string>{});
    for (int threads : {1, 2, 8}) {
        ScanOf background(tree);
        const ScanResult result = scanInSlices(background.app, tree, threads);
        EXPECT_EQ(result.entriesAdded, static_cast<int>(expected.entries.size()) - 2);
        EXPECT_EQ(background.outcome(tree.root), expected) << threads << " threads";
    }
}

TEST(BackgroundScan, StoppedMidwayKeepsWhatItAddedAndItsThreadsEndSoonAfter) {
    // About a second of walking: 4 x 4 folders and more, 40 ms each.
    SlowTree tree(40ms);
    for (int threads : {1, 8}) {
        ScanOf s(tree);
        TreeScan scan(s.app, {tree.root}, "HDD", threads, false, tree.hook());
        while (scan.result().entriesAdded == 0) {
            ASSERT_FALSE(scan.addFound(Clock::now() + 1ms));
            scan.waitForFound(5ms);
        }
        scan.stop();
        EXPECT_TRUE(scan.addFound()) << "nothing is added once stopped";
        const int added = scan.result().entriesAdded;
        EXPECT_LT(added, 4 * (3 * 10 + 24) - 2 + 1);
        EXPECT_EQ(s.app.catalogue.count(), added + 2);
        EXPECT_EQ(s.app.rows().count(), added + 2);
        EXPECT_TRUE(s.app.catalogueChanged());
        tellScanCancelled(s.app, scan.result());
        EXPECT_EQ(s.status.message, "Scan cancelled: " + std::to_string(added) + " files added");
        EXPECT_EQ(s.status.entryCounter, std::to_string(added + 2));
        // The threads finish the folder they are in and end; a generous bound, as
        // the machine may be loaded.
        const std::unique_ptr<ScanJob> job = scan.releaseJob();
        const auto stopped = Clock::now();
        while (!job->stopped() && Clock::now() - stopped < 5s)
            std::this_thread::sleep_for(1ms);
        EXPECT_TRUE(job->stopped()) << threads << " threads";
    }
}

} // namespace
} // namespace kalvendo
