#include "core/sorted_rows.h"
#include "support/fakes.h"

#include <gtest/gtest.h>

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

class CountingObserver : public RowObserver {
  public:
    void beginReset() override { ++resets; }
    void endReset() override {}
    void beginInsert(int) override { ++inserts; }
    void endInsert() override {}
    void beginRemove(int first, int last) override { removes += last - first + 1; }
    void endRemove() override {}
    void cellChanged(int, int) override { ++cellChanges; }
    int resets = 0, inserts = 0, removes = 0, cellChanges = 0;
};

TEST(SortedRows, NewRowGoesBeforeRowsOfEqualName) {
    for (bool observed : {false, true}) {
        CountingObserver observer;
        SortedRows rows(observed ? &observer : nullptr);
        rows.add(rowNamed("b.wav", "old"));
        rows.add(rowNamed("c.wav"));
        rows.count();
        rows.add(rowNamed("a.wav"));
        rows.add(rowNamed("B.WAV", "new1"));
        rows.add(rowNamed("b.wav", "new2"));
        EXPECT_EQ(cells(rows, NameColumn),
                  (std::vector<std::string>{"a.wav", "b.wav", "B.WAV", "b.wav", "c.wav"}));
        EXPECT_EQ(cells(rows, MediumColumn),
                  (std::vector<std::string>{"HDD", "new2", "new1", "old", "HDD"}));
    }
}

// A batch applied at once must give exactly the order of one-by-one insertion.
TEST(SortedRows, BatchesGiveTheSameOrderAsSingleInsertions) {
    std::mt19937 random(7);
    SortedRows batched, single;
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 300; ++i) {
            const std::string name = "n" + std::to_string(random() % 40);
            const std::string tag = std::to_string(round) + ":" + std::to_string(i);
            batched.add(rowNamed(name, tag));
            single.add(rowNamed(name, tag));
            single.count();
        }
        ASSERT_EQ(cells(batched, MediumColumn), cells(single, MediumColumn));
    }
}

TEST(SortedRows, RemovalsFromTheBottomUpKeepLowerPositions) {
    CountingObserver observer;
    SortedRows rows(&observer);
    for (const char* name : {"a", "b", "c", "d", "e", "f"})
        rows.add(rowNamed(name));
    rows.count();
    rows.remove(4);
    EXPECT_EQ(rows.at(3).name, std::string_view("d"));
    rows.remove(1);
    EXPECT_EQ(rows.at(0).name, std::string_view("a"));
    EXPECT_EQ(cells(rows, NameColumn), (std::vector<std::string>{"a", "c", "d", "f"}));
    EXPECT_EQ(observer.removes, 2);
    rows.setDescription(1, "new text");
    EXPECT_EQ(cellText(rows.at(1), DescriptionColumn), "new text");
    EXPECT_EQ(observer.cellChanges, 1);
    rows.removeFirst(10);
    EXPECT_EQ(rows.count(), 0);
}

TEST(SortedRows, ManyChangesAreOneResetOfTheView) {
    CountingObserver observer;
    SortedRows rows(&observer);
    for (int i = 0; i < 1000; ++i)
        rows.add(rowNamed("r" + std::to_string(i)));
    EXPECT_EQ(rows.count(), 1000);
    EXPECT_EQ(observer.resets, 1);
    EXPECT_EQ(observer.inserts, 0);
    for (int i = 999; i >= 0; i -= 2)
        rows.remove(i);
    EXPECT_EQ(rows.count(), 500);
    EXPECT_EQ(observer.resets, 2);
    EXPECT_EQ(rows.at(1).name, std::string_view("r2"));
}

} // namespace
} // namespace kalvendo
