#include "core/sorted_rows.h"
#include "support/fakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

namespace kalvendo {
namespace {

Row rowNamed(const std::string& name, const std::string& medium = "HDD") {
    Settings settings;
    SampleRecord r = test::record(name, "/s", medium);
    return makeRow(r, settings, KilobyteRounding::Truncated);
}

std::vector<std::string> cells(SortedRows& rows, int column) {
    std::vector<std::string> out;
    for (int i = 0; i < rows.count(); ++i)
        out.push_back(cellText(rows.at(i), column));
    return out;
}

// Follows the rows it is told to, as a view follows its selection, and checks that
// every row it follows holds the same row afterwards.
class CountingObserver : public RowObserver {
  public:
    void beginReset() override { ++resets; }
    void endReset() override {}
    void beginInsert(int first, int last) override {
        ++inserts;
        inserted += last - first + 1;
    }
    void endInsert() override {}
    void beginRemove(int first, int last) override { removes += last - first + 1; }
    void endRemove() override {}
    std::vector<int> beginMove() override {
        ++moves;
        followedMedia.clear();
        for (int row : followed)
            followedMedia.push_back(cellText(rows->settledAt(row), MediumColumn));
        return followed;
    }
    void endMove(const std::vector<int>& newRows) override {
        EXPECT_EQ(newRows.size(), followed.size());
        for (std::size_t i = 0; i < followed.size(); ++i) {
            followed[i] = newRows[i];
            if (newRows[i] >= 0) {
                EXPECT_EQ(cellText(rows->settledAt(newRows[i]), MediumColumn), followedMedia[i]);
            }
        }
    }
    void cellChanged(int, int) override { ++cellChanges; }

    SortedRows* rows = nullptr;
    std::vector<int> followed;
    std::vector<std::string> followedMedia;
    int resets = 0, inserts = 0, inserted = 0, removes = 0, moves = 0, cellChanges = 0;
};

TEST(SortedRows, NewRowGoesBeforeRowsOfEqualName) {
    for (bool observed : {false, true}) {
        CountingObserver observer;
        SortedRows rows(observed ? &observer : nullptr);
        rows.add(rowNamed("b.wav", "old"));
        rows.add(rowNamed("c.wav"));
        rows.count();
        rows.add(rowNamed("a.wav"));
        rows.add(rowNamed("\xc3\x9f.wav", "sharp s"));
        rows.add(rowNamed("B.WAV", "new1"));
        rows.add(rowNamed("b.wav", "new2"));
        EXPECT_EQ(cells(rows, NameColumn),
                  (std::vector<std::string>{"a.wav", "b.wav", "B.WAV", "b.wav", "c.wav",
                                            "\xc3\x9f.wav"}));
        EXPECT_EQ(cells(rows, MediumColumn),
                  (std::vector<std::string>{"HDD", "new2", "new1", "old", "HDD", "sharp s"}));
    }
}

// A batch applied at once must give exactly the order of one-by-one insertion,
// also for names whose keys agree far beyond one key word, or beyond where the
// sort compares names whole.
TEST(SortedRows, BatchesGiveTheSameOrderAsSingleInsertions) {
    const std::vector<std::string> stems = {"n", "Acoustic Drum Kit Snare Hit ",
                                            "acoustic drum kit snare hit 0", std::string(300, 'x'),
                                            "\xc3\x84rger "};
    std::mt19937 random(7);
    SortedRows batched, single;
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 300; ++i) {
            const std::string name =
                stems[random() % stems.size()] + std::to_string(random() % 40) + ".wav";
            const std::string tag = std::to_string(round) + ":" + std::to_string(i);
            batched.add(rowNamed(name, tag));
            single.add(rowNamed(name, tag));
            single.count();
        }
        ASSERT_EQ(cells(batched, MediumColumn), cells(single, MediumColumn));
    }
}

// Names of one long prefix are keyed after it, as far as a sample of them shares
// it; names outside the sample that part earlier must still find their places.
TEST(SortedRows, NamesThatPartBeforeTheirSharedPrefixStillSort) {
    std::vector<std::string> names;
    for (int i = 0; i < 1000; ++i)
        names.push_back("Acoustic Drum Kit Snare Hit " + std::to_string(i % 97) + ".wav");
    names[1] = "Acoustic Bass.wav";
    names[3] = "ACOUSTIC DRUM KIT SNARE HIT 5.WAV";
    names[5] = "a.wav";
    // Past the 29 key bytes the others share, its key reads like that of "... Hit 5".
    names[7] = std::string(27, 'z') + " 5.wav";
    for (std::size_t start : {std::size_t{0}, std::size_t{1}}) {
        SortedRows batched, single;
        for (std::size_t i = start; i < names.size(); ++i) {
            batched.add(rowNamed(names[i], std::to_string(i)));
            single.add(rowNamed(names[i], std::to_string(i)));
            single.count();
        }
        ASSERT_EQ(cells(batched, MediumColumn), cells(single, MediumColumn));
        EXPECT_EQ(cellText(batched.at(0), NameColumn), "a.wav");
        EXPECT_EQ(cellText(batched.at(batched.count() - 1), NameColumn), names[7]);
    }
}

// Sorted on many threads, rows end in the order that one thread gives them: names
// of equal keys and equal names, names that share a long prefix or all but their
// last bytes, letters with marks and in other cases, numbers, names longer than a
// key goes deep.
TEST(SortedRows, ThreadsSortRowsAsOneThreadDoes) {
    const std::vector<std::string> stems = {"kick_",
                                            "Kick_",
                                            "KICK_",
                                            "Acoustic Drum Kit Snare Hit Room_",
                                            "acoustic drum kit snare hit room_",
                                            std::string(300, 'x'),
                                            "\xc3\x84rger ",
                                            "arger ",
                                            "A\xcc\x88rger ",
                                            "Stra\xc3\x9f"
                                            "e ",
                                            "strasse ",
                                            "\xe9tude ",
                                            "Etude ",
                                            ""};
    struct Names {
        const char* what;
        std::function<std::string(std::mt19937&)> make;
    };
    const Names kinds[] = {
        {"mixed",
         [&](std::mt19937& r) {
             return stems[r() % stems.size()] + std::to_string(r() % 3000) + ".wav";
         }},
        {"one long prefix",
         [](std::mt19937& r) {
             return "Acoustic Drum Kit Snare Hit Room_" + std::to_string(r() % 5000) + ".wav";
         }},
        {"few names, many of each",
         [](std::mt19937& r) { return "pad " + std::to_string(r() % 4) + ".aif"; }},
        {"one name", [](std::mt19937&) { return std::string("same.wav"); }},
    };
    for (const Names& kind : kinds) {
        std::mt19937 random(11);
        std::vector<std::string> names;
        for (int i = 0; i < 6000; ++i)
            names.push_back(kind.make(random));
        auto sorted = [&](int threads) {
            SortedRows rows;
            rows.sortInParallel(threads, 1);
            for (std::size_t i = 0; i < names.size(); ++i)
                rows.add(rowNamed(names[i], std::to_string(i)));
            return cells(rows, MediumColumn);
        };
        const std::vector<std::string> oneThread = sorted(1);
        for (int threads : {2, 3, 8})
            EXPECT_EQ(sorted(threads), oneThread) << kind.what << ", " << threads << " threads";
    }
}

TEST(SortedRows, RemovalsFromTheBottomUpKeepLowerPositions) {
    CountingObserver observer;
    SortedRows rows(&observer);
    for (const char* name : {"a", "b", "c", "d", "e", "f"})
        rows.add(rowNamed(name));
    rows.count();
    rows.remove(4);
    EXPECT_TRUE(rows.removalPending(4));
    EXPECT_EQ(rows.at(3).name(), std::string_view("d"));
    rows.remove(1);
    EXPECT_EQ(rows.at(0).name(), std::string_view("a"));
    EXPECT_EQ(cells(rows, NameColumn), (std::vector<std::string>{"a", "c", "d", "f"}));
    EXPECT_FALSE(rows.removalPending(1));
    EXPECT_EQ(observer.removes, 2);
    rows.setDescription(1, "new text");
    EXPECT_EQ(cellText(rows.at(1), DescriptionColumn), "new text");
    EXPECT_EQ(observer.cellChanges, 1);
    rows.removeFirst(10);
    EXPECT_EQ(rows.count(), 0);
}

// Many rows into an empty list are one insertion; many into a full list, or many
// removals, are one move in which every followed row is told where it went.
TEST(SortedRows, ManyChangesAreOneChangeThatFollowedRowsSurvive) {
    CountingObserver observer;
    SortedRows rows(&observer);
    observer.rows = &rows;
    for (int i = 0; i < 1000; ++i)
        rows.add(rowNamed("r" + std::to_string(i * 2), "old " + std::to_string(i)));
    EXPECT_EQ(rows.count(), 1000);
    EXPECT_EQ(observer.inserts, 1);
    EXPECT_EQ(observer.inserted, 1000);
    EXPECT_EQ(observer.moves, 0);

    observer.followed = {0, 999, 500, 500, 1, 998};
    for (int i = 0; i < 300; ++i)
        rows.add(rowNamed("r" + std::to_string(i * 7 + 1), "new"));
    rows.add(rowNamed("r0", "new r0"));
    EXPECT_EQ(rows.count(), 1301);
    EXPECT_EQ(observer.moves, 1);
    EXPECT_EQ(cellText(rows.at(0), MediumColumn), "new r0");
    EXPECT_EQ(observer.followed[0], 1);
    EXPECT_EQ(observer.followed[2], observer.followed[3]);

    const std::vector<int> before = observer.followed;
    for (int i = 1300; i >= 0; i -= 2)
        rows.remove(i);
    EXPECT_EQ(rows.count(), 650);
    EXPECT_EQ(observer.moves, 2);
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(observer.followed[i], before[i] % 2 == 0 ? -1 : before[i] / 2) << i;
    EXPECT_EQ(observer.resets, 0);
}

TEST(SortedRows, ARowOfAnEntryShowsItAndACopyOutlivesItsRecord) {
    test::Fixture f;
    SampleRecord r = test::record("a long name of a sample.wav", "/a folder of samples");
    r.sizeBytes = 5000;
    r.description = "kept";
    const SampleRecord& entry = f.app.catalogue.addTail(r);
    addRow(f.app, r, KilobyteRounding::PlusOne);
    {
        const SampleRecord gone = test::record("gone.wav", "/elsewhere");
        addRow(f.app, gone, KilobyteRounding::Truncated);
    }
    ASSERT_EQ(f.app.rows().count(), 2);
    const Row& shown = f.app.rows().at(0);
    EXPECT_TRUE(shown.shows(entry));
    EXPECT_TRUE(shown.name().sameStorage(entry.fileName));
    EXPECT_EQ(cellText(shown, SizeColumn), "5k");
    EXPECT_EQ(cellText(shown, DescriptionColumn), "kept");
    const Row copied = f.app.rows().at(1);
    EXPECT_TRUE(copied.ownsCopy());
    EXPECT_EQ(cellText(copied, NameColumn), "gone.wav");
    EXPECT_EQ(cellText(copied, PathColumn), "/elsewhere");
}

// Entries of equal texts: removing one row takes the first entry, which may be
// the other row's; that row keeps showing what it showed.
TEST(SortedRows, ARowWhoseEntryIsRemovedWithAnotherRowKeepsItsTexts) {
    test::Fixture f;
    for (std::int32_t size : {1024, 4096}) {
        SampleRecord r = test::record("twin.wav", "/same folder of samples");
        r.sizeBytes = size;
        f.app.catalogue.addTail(r);
        addRow(f.app, r, KilobyteRounding::Truncated);
    }
    ASSERT_EQ(f.app.rows().count(), 2);
    // The later row goes first; its entry is the second one.
    EXPECT_EQ(cellText(f.app.rows().at(0), SizeColumn), "4k");
    const Catalogue::Position first = f.app.catalogue.getHeadPosition();
    removeRowAndEntry(f.app, 0, first);
    f.app.catalogue.addTail(test::record("reuses the freed node.wav"));
    ASSERT_EQ(f.app.rows().count(), 1);
    EXPECT_EQ(cellText(f.app.rows().at(0), NameColumn), "twin.wav");
    EXPECT_EQ(cellText(f.app.rows().at(0), SizeColumn), "1k");
    EXPECT_EQ(f.app.catalogue.count(), 2);
}

} // namespace
} // namespace kalvendo

namespace kalvendo {
namespace {

// What a reader on another thread may look at: the settled rows, their entries and
// texts, and which of them are on their way out.
std::vector<std::string> readable(const SortedRows& rows) {
    std::vector<std::string> out;
    for (int i = 0; i < rows.settledCount(); ++i) {
        const Row& row = rows.settledAt(i);
        out.push_back(std::to_string(reinterpret_cast<std::uintptr_t>(&row.entry())) + " " +
                      row.name().str() + " " + row.description().str() +
                      (rows.removalPending(i) ? " going" : ""));
    }
    return out;
}

// Checks that it is told before anything readable changes, not after.
class ChangeWatch : public CountingObserver {
  public:
    void beforeChange() override {
        EXPECT_EQ(readable(*rows), before) << "changed before being told";
        ++told;
    }
    std::vector<std::string> before;
    int told = 0;
};

TEST(SortedRows, ReadersAreToldBeforeEveryChange) {
    ChangeWatch watch;
    SortedRows rows(&watch);
    watch.rows = &rows;
    Catalogue catalogue;
    for (const char* name : {"c.wav", "a.wav", "b.wav", "d.wav"})
        rows.add(Row::ofEntry(catalogue.addTail(test::record(name, "/d")), true,
                              KilobyteRounding::Truncated));
    struct Change {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"settle of added rows", [&] { rows.settle(); }},
        {"remove", [&] { rows.remove(3); }},
        {"settle of a removal", [&] { rows.settle(); }},
        {"description", [&] { rows.setDescription(0, "new"); }},
        {"detach from an entry", [&] { rows.detachFrom(*catalogue.begin()); }},
        {"add and settle",
         [&] {
             rows.add(
                 makeRow(test::record("e.wav", "/d"), Settings{}, KilobyteRounding::Truncated));
             rows.settle();
         }},
        {"detach all", [&] { rows.detachAll(); }},
        {"remove first", [&] { rows.removeFirst(1); }},
        {"remove all", [&] { rows.removeAll(); }},
    };
    for (const Change& c : changes) {
        watch.before = readable(rows);
        watch.told = 0;
        c.change();
        EXPECT_GT(watch.told, 0) << c.what;
        EXPECT_NE(readable(rows), watch.before) << c.what << " changed nothing";
    }
}

} // namespace
} // namespace kalvendo
