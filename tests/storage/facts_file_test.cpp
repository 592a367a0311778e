/*
 * Checks the companion file that keeps what was worked out about each sound (length, levels, hash,
 * embedded texts) next to the catalogue file. A save writes the facts of the entries that the
 * catalogue holds, and an Open reads them back by medium, folder and name. The companion is an
 * SQLite database, so the tests use the sqlite3 shell and a second process to make foreign files
 * and to hold locks. Whatever its state, the catalogue itself must still open and save; trouble
 * with the facts comes back as a FactsFileStatus and reaches the user as one message.
 */
#include "storage/database_commands.h"
#include "storage/facts_file.h"

#include "support/commands.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace kalvendo {
namespace {

using test::Fixture;
using test::readAll;
using test::record;
using test::shellQuoted;
using test::TempDir;

// The order is medium, folder, name, the same as in the keys written out by hand below.
FactsKey keyOf(const SampleRecord& entry) {
    return {entry.medium.str(), entry.folderPath.str(), entry.fileName.str()};
}

// A record that uses every field, with texts that are not UTF-8 and hold NULs.
FactsRecord fullRecord(int seed) {
    FactsRecord r;
    // The seed shifts the numbers so that records can be told apart: seed 1 gives 1001 bytes, by
    // which a test below knows whose record came back.
    r.sizeBytes = 1000 + seed;
    // This value is above 2^53, so a store that passed it through a double would lose its last
    // digits.
    r.modifiedNs = 1766620800123456789 + seed;
    SoundFacts& f = r.facts;
    f.frames = 44100 + seed;
    f.peakDb = -3.25 - seed;
    f.loudnessLufs = -18.5 - seed;
    f.loudnessIsMomentary = seed % 2 == 1;
    // The length is given because the text starts with a NUL and would otherwise be taken as
    // empty. 4 + 508 makes 512 bytes.
    f.thumbnail = std::string("\x00\x7f\x81\x10", 4) + std::string(508, static_cast<char>(seed));
    // The cast keeps the low byte only: an index of 15 with seed 1 gives 15 * 17 + 1 = 256, stored
    // as 0.
    for (std::size_t i = 0; i < f.hash.size(); ++i)
        f.hash[i] = static_cast<std::uint8_t>(i * 17 + seed);
    EmbeddedMetadata& m = f.embedded;
    m.description = std::string(256, 'd');
    m.originator = "Rec";
    m.originationDate = "2026-12-25";
    // The byte E9 followed by a plain "t" is not valid UTF-8, so the text has to be stored as
    // bytes. The escape ends before the "t" because that is no hex digit.
    m.title = "T\xe9te";
    // Without the length of 3 the string would stop at the NUL and hold just "a".
    m.comment = std::string("a\0b", 3);
    m.artist = "A";
    m.genre = "G";
    m.keywords = "k1; k2";
    m.tempo = 120.5;
    m.beats = 8;
    m.rootNote = 61;
    m.loop = EmbeddedMetadata::Loop::OneShot;
    m.rootKey = 60;
    // Positions of five thousand million do not fit into 32 bits, so a narrower column or cast
    // would show here.
    m.loops = {{0, 100}, {5000000000, 5000000100}};
    m.cues = {0, 7, 99};
    return r;
}

// Three entries are in memory and nothing is on disk until a test saves. The folder is declared
// before the two paths because they are initialised from it in that order.
struct FactsFixture : Fixture {
    TempDir dir;
    std::string kvd = dir.file("drums.kvd");
    std::string facts = dir.file("drums.kvd.facts");

    FactsFixture() {
        for (const char* name : {"kick.wav", "snare.wav", "hat.wav"})
            app.catalogue.addTail(record(name, "/s", "HDD"));
    }
    // Walks from the head, so 0 is kick.wav, 1 snare.wav and 2 hat.wav as long as a test has not
    // removed any. The index must be below the number of entries.
    const SampleRecord& entry(int i) {
        auto it = app.catalogue.begin();
        std::advance(it, i);
        return *it;
    }
    // What a fresh Open of the catalogue's keys reads from the facts file.
    FactsTable reread(FactsFileStatus expected = FactsFileStatus::Done) {
        // A new table is used so that whatever it holds can only have come from the file, not from
        // the app's memory.
        FactsTable table;
        EXPECT_EQ(readFactsFile(facts, app.catalogue, table), expected);
        return table;
    }
};

TEST(FactsFile, IsNamedAfterTheCatalogue) {
    EXPECT_EQ(factsFilePath("/d/drums.kvd"), "/d/drums.kvd.facts");
}

TEST(FactsFile, KeepsEveryFieldThroughSaveAndOpenAndLeavesTheCatalogueFileAsItWas) {
    FactsFixture f;
    ASSERT_EQ(saveCatalogueTo(f.app, f.kvd), SaveStatus::Saved);
    const std::string withoutFacts = readAll(f.kvd);
    EXPECT_FALSE(std::filesystem::exists(f.facts)); // no facts, no file
    f.app.facts.put(keyOf(f.entry(0)), fullRecord(0));
    FactsRecord silent = fullRecord(1);
    // Minus infinity stands for silence and has to come back as it is, not as null or as some very
    // low number.
    silent.facts.peakDb = silent.facts.loudnessLufs = -INFINITY;
    silent.facts.embedded = {};
    f.app.facts.put(keyOf(f.entry(2)), silent);
    // Starting from Failed proves that the Done checked below was set by the save.
    FactsFileStatus status = FactsFileStatus::Failed;
    ASSERT_EQ(saveCatalogueTo(f.app, f.kvd, &status), SaveStatus::Saved);
    EXPECT_EQ(status, FactsFileStatus::Done);
    EXPECT_EQ(readAll(f.kvd), withoutFacts);

    Fixture other;
    ASSERT_EQ(openCatalogueFile(other.app, f.kvd).facts, FactsFileStatus::Done);
    EXPECT_EQ(other.app.facts.records(), f.app.facts.records());
    // Reading leaves the table marked as unchanged; otherwise an Open followed by a Save would
    // write the file for nothing.
    EXPECT_FALSE(other.app.facts.changedSinceSync());
    EXPECT_EQ(other.app.facts.find(keyOf(f.entry(2)))->facts.loudnessLufs, -INFINITY);
}

TEST(FactsFile, KeysAreMediumFolderAndNameByteForByte) {
    FactsFixture f;
    // These two differ from the first entry in the medium alone and in the case of the name alone.
    // The first must find its own record, the second none.
    f.app.catalogue.addTail(record("kick.wav", "/s", "CD 1"));
    f.app.catalogue.addTail(record("KICK.wav", "/s", "HDD"));
    f.app.facts.put({"HDD", "/s", "kick.wav"}, fullRecord(0));
    f.app.facts.put({"CD 1", "/s", "kick.wav"}, fullRecord(1));
    ASSERT_EQ(writeFactsFile(f.facts, f.app.catalogue, f.app.facts), FactsFileStatus::Done);
    const FactsTable read = f.reread();
    EXPECT_EQ(read.size(), 2u);
    EXPECT_EQ(read.find({"CD 1", "/s", "kick.wav"})->sizeBytes, 1001);
    EXPECT_EQ(read.find({"HDD", "/s", "KICK.wav"}), nullptr);
}

TEST(FactsFile, FactsOfRemovedEntriesGoAtTheNextSave) {
    FactsFixture f;
    for (int i = 0; i < 3; ++i)
        f.app.facts.put(keyOf(f.entry(i)), fullRecord(i));
    ASSERT_EQ(saveCatalogueTo(f.app, f.kvd), SaveStatus::Saved);
    f.app.catalogue.removeAt(f.app.catalogue.getHeadPosition()); // kick.wav
    ASSERT_EQ(saveCatalogueTo(f.app, f.kvd), SaveStatus::Saved);
    // Saving also drops the surplus record from memory, not just from the file.
    EXPECT_EQ(f.app.facts.size(), 2u);
    // Read against a catalogue that still has kick.wav: its row is gone from the file.
    f.app.catalogue.addTail(record("kick.wav"));
    const FactsTable read = f.reread();
    EXPECT_EQ(read.size(), 2u);
    EXPECT_EQ(read.find({"HDD", "/s", "kick.wav"}), nullptr);
}

TEST(FactsFile, FactsTheCatalogueNoLongerNeedsAreDroppedEvenWhenNothingChanged) {
    FactsFixture f;
    f.app.catalogue.addTail(record("gone.wav"));
    for (int i = 0; i < 4; ++i)
        f.app.facts.put(keyOf(f.entry(i)), fullRecord(i));
    ASSERT_EQ(saveCatalogueTo(f.app, f.kvd), SaveStatus::Saved);
    // Another program rewrote the catalogue without gone.wav.
    Fixture other;
    // The names alone are enough because record() fills in the folder and medium used by the
    // fixture; with other keys none of the rows would match.
    for (const char* name : {"kick.wav", "snare.wav", "hat.wav"})
        other.app.catalogue.addTail(record(name));
    // Of the four rows in the file, only the three whose keys are in this catalogue are taken
    // over.
    ASSERT_EQ(readFactsFile(f.facts, other.app.catalogue, other.app.facts), FactsFileStatus::Done);
    EXPECT_EQ(other.app.facts.size(), 3u);
    // No record was put since the read, so the table alone gives no reason to write; the surplus
    // row has to be enough of one.
    ASSERT_EQ(writeFactsFile(f.facts, other.app.catalogue, other.app.facts), FactsFileStatus::Done);
    // This reads against the first catalogue, which still lists gone.wav, so a row left behind
    // would make the size 4.
    EXPECT_EQ(f.reread().size(), 3u);
}

TEST(FactsFile, SaveWithNothingChangedLeavesTheFileAlone) {
    FactsFixture f;
    f.app.facts.put(keyOf(f.entry(1)), fullRecord(1));
    ASSERT_EQ(saveCatalogueTo(f.app, f.kvd), SaveStatus::Saved);
    const auto before = std::filesystem::last_write_time(f.facts);
    // The pause makes sure that a write would get a visibly later time.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(saveCatalogueTo(f.app, f.kvd), SaveStatus::Saved);
    EXPECT_EQ(std::filesystem::last_write_time(f.facts), before);
    // A changed record is written.
    f.app.facts.put(keyOf(f.entry(2)), fullRecord(2));
    ASSERT_EQ(saveCatalogueTo(f.app, f.kvd), SaveStatus::Saved);
    EXPECT_EQ(f.reread().size(), 2u);
}

TEST(FactsFile, SaveAsWritesANewFactsFileAndLeavesTheOldOne) {
    FactsFixture f;
    f.app.facts.put(keyOf(f.entry(0)), fullRecord(0));
    ASSERT_EQ(saveCatalogueTo(f.app, f.kvd), SaveStatus::Saved);
    const std::string old = readAll(f.facts);
    // This record is only in memory when the copy is made, so the copy holds 2 records while the
    // old file still holds 1.
    f.app.facts.put(keyOf(f.entry(1)), fullRecord(1));
    const std::string copy = f.dir.file("copy.kvd");
    ASSERT_EQ(saveCatalogueTo(f.app, copy), SaveStatus::Saved);
    EXPECT_EQ(readAll(f.facts), old);
    FactsTable read;
    ASSERT_EQ(readFactsFile(copy + ".facts", f.app.catalogue, read), FactsFileStatus::Done);
    EXPECT_EQ(read.size(), 2u);
    // The whole folder is listed so that a temporary or journal file left behind by a save would
    // show up too.
    EXPECT_EQ(
        test::namesIn(f.dir.path()),
        (std::vector<std::string>{"copy.kvd", "copy.kvd.facts", "drums.kvd", "drums.kvd.facts"}));
}

// The status is what a direct read must report. The flag says whether a later save may put a new
// file there: damaged files are replaced, foreign ones are left alone.
struct BadCompanion {
    const char* name;
    std::string make; // a shell command that makes the file at $F
    FactsFileStatus read;
    bool replacedAtSave;
};

class BadFactsFile : public ::testing::TestWithParam<BadCompanion> {};

TEST_P(BadFactsFile, NeverBlocksOpenAndSaysSoOnce) {
    const BadCompanion& c = GetParam();
    // The program is asked for only in the cases whose command runs it, so the others do not
    // depend on it.
    if (c.make.find("sqlite3") != std::string::npos)
        REQUIRE_PROGRAM("sqlite3");
    FactsFixture f;
    // No facts exist yet, so this save makes no companion and the command below finds the name
    // free.
    ASSERT_EQ(saveCatalogueTo(f.app, f.kvd), SaveStatus::Saved);
    ASSERT_EQ(test::runShell("F=" + shellQuoted(f.facts) + "; " + c.make).exitCode, 0);
    // A named pipe is not read here either.
    const std::filesystem::file_type kind = std::filesystem::symlink_status(f.facts).type();
    const bool plain = kind == std::filesystem::file_type::regular;
    const std::string bad = plain ? readAll(f.facts) : "";

    Fixture opened;
    openDatabaseFrom(opened.app, f.kvd);
    EXPECT_EQ(opened.app.catalogue.count(), 3);
    EXPECT_EQ(opened.app.facts.size(), 0u);
    ASSERT_EQ(opened.dialogs.messages.size(), 1u);
    EXPECT_NE(opened.dialogs.messages[0].find(f.facts), std::string::npos);
    FactsTable table;
    EXPECT_EQ(readFactsFile(f.facts, opened.app.catalogue, table), c.read);

    // Facts worked out again are saved over a damaged file, never over a foreign one.
    opened.app.facts.put(keyOf(opened.app.catalogue.begin().operator*()), fullRecord(0));
    // The message from the Open is removed so that the checks below count only what the save says.
    opened.dialogs.messages.clear();
    saveDatabase(opened.app);
    if (c.replacedAtSave) {
        EXPECT_TRUE(opened.dialogs.messages.empty());
        EXPECT_EQ(f.reread().size(), 1u);
    } else {
        EXPECT_EQ(opened.dialogs.messages.size(), 1u);
        EXPECT_EQ(std::filesystem::symlink_status(f.facts).type(), kind);
        EXPECT_EQ(plain ? readAll(f.facts) : "", bad);
    }
}

// "TruncatedOwn" has the 16-byte SQLite header with nothing but zeros behind it and counts as
// damaged, so it is replaced. "OtherProgramsFactsTable" does have a table called facts but still
// counts as foreign: the table name alone is no proof of whose file it is. Pipes, links to devices
// and folders are foreign as well and keep their type through a save.
INSTANTIATE_TEST_SUITE_P(
    Companions, BadFactsFile,
    ::testing::Values(
        BadCompanion{"Garbage", "head -c 5000 /dev/urandom > \"$F\"", FactsFileStatus::Corrupt,
                     true},
        BadCompanion{"Empty", ": > \"$F\"", FactsFileStatus::Corrupt, true},
        BadCompanion{"TruncatedOwn",
                     "printf 'SQLite format 3\\000' > \"$F\"; head -c 3000 /dev/zero >> \"$F\"",
                     FactsFileStatus::Corrupt, true},
        BadCompanion{"OtherProgramsDatabase",
                     "sqlite3 \"$F\" 'CREATE TABLE songs(title TEXT); INSERT INTO songs "
                     "VALUES(1)'",
                     FactsFileStatus::Foreign, false},
        BadCompanion{"OtherProgramsFactsTable",
                     "sqlite3 \"$F\" 'PRAGMA application_id=7; CREATE TABLE facts(x)'",
                     FactsFileStatus::Foreign, false},
        BadCompanion{"NamedPipe", "rm -f \"$F\" && mkfifo \"$F\"", FactsFileStatus::Foreign, false},
        BadCompanion{"LinkToADevice", "rm -f \"$F\" && ln -s /dev/zero \"$F\"",
                     FactsFileStatus::Foreign, false},
        BadCompanion{"Folder", "rm -f \"$F\" && mkdir \"$F\"", FactsFileStatus::Foreign, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A facts file under the catalogue's name that another user planted as a link in a
// shared sticky folder (such as /tmp) leads to facts of the saver's own elsewhere:
// they are neither read nor written (a save would drop every record that this
// catalogue does not hold), and the link stays.
TEST(FactsFile, ALinkOfAnotherUserInASharedStickyFolderIsNeitherReadNorWritten) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to make links of other users";
    FactsFixture own;
    own.app.facts.put(keyOf(own.entry(0)), fullRecord(0));
    ASSERT_EQ(saveCatalogueTo(own.app, own.kvd), SaveStatus::Saved);
    const std::string ownFacts = readAll(own.facts);

    TempDir dir;
    const std::string shared = dir.mkdir("shared");
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const std::string kvd =
        dir.write("shared/c.kvd", "1\r\nother.wav,/o,1,1,1.01.99,1,1,8,0,,HDD\r\n");
    const std::string link = kvd + ".facts";
    std::filesystem::create_symlink(own.facts, link);
    // lchown changes the owner of the link itself; chown would follow it and give away the facts
    // file it points to.
    ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0);

    Fixture f;
    openDatabaseFrom(f.app, kvd);
    EXPECT_EQ(f.app.facts.size(), 0u);
    // A new record gives the save something to write; with nothing changed it might pass without
    // touching the link at all.
    f.app.facts.put(keyOf(*f.app.catalogue.begin()), fullRecord(1));
    f.dialogs.messages.clear();
    saveDatabase(f.app);
    EXPECT_EQ(f.dialogs.messages,
              std::vector<std::string>{factsFileMessage(FactsFileStatus::Foreign, link, true)});
    EXPECT_EQ(readAll(own.facts), ownFacts);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
}

// Holds a write lock on the facts file from another process until it is destroyed.
class LockHolder {
  public:
    // Two marker files pass signals between the processes: the sqlite3 shell creates "locked" once
    // it has the lock, and the destructor creates "release" to end it.
    LockHolder(const TempDir& dir, const std::string& facts)
        : ready_(dir.file("locked")), release_(dir.file("release")) {
        // 600 rounds of 0.05 s limit the wait to about 30 s, so the other process ends even if the
        // release never comes.
        const std::string wait =
            "for i in $(seq 600); do [ -e " + release_ + " ] && break; sleep 0.05; done";
        // The touch comes after BEGIN EXCLUSIVE, so the marker cannot appear before the lock is
        // held. The waiting shell command keeps the transaction open, and ROLLBACK then brings the
        // deleted rows back.
        const std::string commands =
            dir.write("lock.sql", "BEGIN EXCLUSIVE;\nDELETE FROM facts;\n.shell touch " + ready_ +
                                      "\n.shell " + wait + "\nROLLBACK;\n");
        const std::string script = "sqlite3 " + shellQuoted(facts) + " < " + shellQuoted(commands);
        thread_ = std::thread([script] { test::runShell(script); });
        // Gives up after 1000 * 10 ms, about 10 s, and returns without the lock; that is why a
        // caller must check holding() first.
        for (int i = 0; i < 1000 && !std::filesystem::exists(ready_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~LockHolder() {
        // Opening the stream creates the empty marker file. It has to come before the join, which
        // would otherwise wait until the 30 s have run out.
        std::ofstream{release_};
        thread_.join();
    }
    bool holding() const { return std::filesystem::exists(ready_); }

  private:
    std::string ready_, release_;
    std::thread thread_;
};

TEST(FactsFile, ALockHeldByAnotherProcessIsWaitedForThenReported) {
    REQUIRE_PROGRAM("sqlite3");
    FactsFixture f;
    f.app.facts.put(keyOf(f.entry(0)), fullRecord(0));
    ASSERT_EQ(saveCatalogueTo(f.app, f.kvd), SaveStatus::Saved);
    {
        const LockHolder lock(f.dir, f.facts);
        ASSERT_TRUE(lock.holding());
        // Without a changed record the save would leave the file alone and never meet the lock.
        f.app.facts.put(keyOf(f.entry(1)), fullRecord(1));
        f.dialogs.messages.clear();
        saveDatabase(f.app);
        ASSERT_EQ(f.dialogs.messages.size(), 1u);
        EXPECT_NE(f.dialogs.messages[0].find("another program"), std::string::npos);
        FactsTable table;
        EXPECT_EQ(readFactsFile(f.facts, f.app.catalogue, table), FactsFileStatus::Locked);
    }
    // Once the lock is gone, nothing was lost and the next save writes.
    EXPECT_EQ(f.reread().size(), 1u);
    // The record that could not be written is still in memory, so the same call now succeeds and
    // the file goes from 1 record to 2.
    EXPECT_EQ(writeFactsFile(f.facts, f.app.catalogue, f.app.facts), FactsFileStatus::Done);
    EXPECT_EQ(f.reread().size(), 2u);
    EXPECT_EQ(
        test::runShell("sqlite3 " + shellQuoted(f.facts) + " 'PRAGMA integrity_check'").output,
        "ok\n");
}

TEST(FactsFile, NewDatabaseForgetsTheFacts) {
    FactsFixture f;
    f.app.facts.put(keyOf(f.entry(0)), fullRecord(0));
    // The facts are held in a table apart from the catalogue, so emptying the entries alone would
    // leave them behind.
    newDatabase(f.app);
    EXPECT_EQ(f.app.facts.size(), 0u);
}

} // namespace
} // namespace kalvendo
