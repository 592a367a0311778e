/*
 * Runs the Open, Save, Save as and New commands on a sound-file catalogue and compares the
 * catalogue, the row list, the status fields and the bytes on disk with what is expected. Scripted
 * dialogs stand in for the user: a path, or std::nullopt for Cancel, has to be queued before the
 * command that asks for it runs. The asking commands are tested apart from openCatalogueFile and
 * saveCatalogueTo, which do the work without any dialog and report through a status. Files live in
 * a temporary folder, so a file goes missing simply because the test did not write it.
 */
#include "storage/catalogue_reader.h"
#include "storage/catalogue_writer.h"
#include "storage/database_commands.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace kalvendo {
namespace {

using test::Fixture;
using test::readAll;
using test::record;
using test::TempDir;

// Name and folder are pasted in without quoting, so a comma in either would add a field. The 5000
// is the size in bytes that the size column is checked against below.
std::string entryLine(const std::string& name, const std::string& folder) {
    return name + "," + folder + ",5000,1000,1.01.99,2,44100,16,0,,HDD\r\n";
}

// Only the last path part is searched, so the dot in "/a.kvd/songs" does not count and the result
// is empty. Of several dots the last one decides: "songs.txt.kvd" gives KVD.
TEST(UpperCaseExtension, TakesTheTextAfterTheLastDotOfTheName) {
    EXPECT_EQ(upperCaseExtension("/a/songs.kvd"), "KVD");
    EXPECT_EQ(upperCaseExtension("/a/Songs.Kvd"), "KVD");
    EXPECT_EQ(upperCaseExtension("/a/songs"), "");
    EXPECT_EQ(upperCaseExtension("/a.kvd/songs"), "");
    EXPECT_EQ(upperCaseExtension("/a/songs.txt.kvd"), "KVD");
}

struct OpenFixture : Fixture {
    TempDir dir;
    // The answer is queued first because openDatabase takes its path from the dialog, not from a
    // parameter.
    void openFile(const std::string& path) {
        dialogs.toOpen.push_back(path);
        openDatabase(app);
    }
};

TEST(OpenDatabase, LoadsEntriesInFileOrderAndRowsInNameOrder) {
    OpenFixture f;
    // The first line claims 5 entries but only three follow. That tells the sources of the numbers
    // apart: the bar's range is the claimed 5, while its position and the entry counter come from
    // the 3 entries read.
    const std::string path =
        f.dir.write("songs.KVD", "5\r\n" + entryLine("b.wav", "/x") + entryLine("a.wav", "/x") +
                                     entryLine("c.wav", "/x"));
    // An entry and its row from before the Open show that loading replaces both lists instead of
    // adding to them.
    f.app.catalogue.addTail(record("old.wav"));
    f.app.rows().add(makeRow(record("old.wav"), f.app.settings, KilobyteRounding::Truncated));
    f.openFile(path);
    EXPECT_EQ(f.catalogueNames(), (std::vector<std::string>{"b.wav", "a.wav", "c.wav"}));
    EXPECT_EQ(f.names(), (std::vector<std::string>{"a.wav", "b.wav", "c.wav"}));
    // 5000 / 1024 is 4.88, so "4k" shows that Open truncates; rounding to the nearest kilobyte
    // would give 5k.
    EXPECT_EQ(cellText(f.app.rows().at(0), SizeColumn), "4k");
    EXPECT_EQ(f.status.entryCounter, "3");
    EXPECT_EQ(f.status.message, "Database loaded");
    // This text was painted during the load and is gone from the message field afterwards, hence
    // the separate list of repainted texts.
    EXPECT_EQ(f.status.repainted, std::vector<std::string>{"Loading database..."});
    EXPECT_EQ(f.status.progressHigh, 5);
    EXPECT_EQ(f.status.progressPosition, 3);
    EXPECT_EQ(f.app.currentCataloguePath, path);
}

TEST(OpenDatabase, CancelRefusedExtensionAndUnreadableFileKeepTheCatalogue) {
    OpenFixture f;
    f.app.catalogue.addTail(record("keep.wav"));
    f.app.currentCataloguePath = "/before.kvd";

    // A cancelled dialog reads nothing, yet the command still ends by setting the message and the
    // counter; the 1 is keep.wav, which was there before.
    f.dialogs.toOpen.push_back(std::nullopt);
    openDatabase(f.app);
    EXPECT_EQ(f.app.currentCataloguePath, "/before.kvd");
    EXPECT_EQ(f.status.message, "Database loaded");
    EXPECT_EQ(f.status.entryCounter, "1");

    // A refused extension keeps the entries but clears the path, so the next Save has to ask for a
    // name again.
    f.openFile(f.dir.write("songs.txt", "1\r\n" + entryLine("x.wav", "/x")));
    EXPECT_EQ(f.dialogs.extensionErrors, 1);
    EXPECT_EQ(f.app.currentCataloguePath, "");
    EXPECT_EQ(f.catalogueNames(), std::vector<std::string>{"keep.wav"});

    // The refusal above cleared the path, so it is set again. The text "earlier" would be
    // overwritten if a file that cannot be opened still reported a finished load.
    f.app.currentCataloguePath = "/before.kvd";
    f.status.message = "earlier";
    const std::string missing = f.dir.file("missing.kvd");
    f.openFile(missing);
    EXPECT_EQ(f.dialogs.messages.back(), "The database could not be opened:\n" + missing);
    EXPECT_EQ(f.app.currentCataloguePath, "/before.kvd");
    EXPECT_EQ(f.catalogueNames(), std::vector<std::string>{"keep.wav"});
    EXPECT_EQ(f.status.message, "earlier");
}

TEST(OpenDatabase, AutoDeleteDropsMissingFilesAndRewritesTheFile) {
    OpenFixture f;
    f.app.settings.autoDeleteInvalid = true;
    const std::string folder = f.dir.mkdir("sounds");
    std::string content = "10\r\n";
    for (int i = 0; i < 10; ++i) {
        const std::string name = "s" + std::to_string(i) + ".wav";
        // s3.wav and s7.wav are listed in the catalogue but never created, so 10 - 2 = 8 entries
        // remain.
        if (i != 3 && i != 7)
            f.dir.write("sounds/" + name, "x");
        content += entryLine(name, folder);
    }
    const std::string path = f.dir.write("c.kvd", content);
    f.openFile(path);
    EXPECT_EQ(f.app.catalogue.count(), 8);
    EXPECT_EQ(f.app.rows().count(), 8);
    // The bar steps for every entry read, those left out too.
    EXPECT_EQ(f.status.progressHigh, 10);
    EXPECT_EQ(f.status.progressPosition, 10);
    EXPECT_EQ(
        f.dialogs.messages,
        std::vector<std::string>{"Some sound-files could not be found.\n"
                                 "The invalid references have been deleted from the database."});
    const std::string rewritten = readAll(path);
    // The count line is written anew from the entries kept, 8 instead of 10.
    EXPECT_EQ(rewritten.substr(0, 3), "8\r\n");
    EXPECT_EQ(rewritten.find("s3.wav"), std::string::npos);

    // Every file missing: the catalogue is empty, Save writes nothing, the message comes.
    const std::string allMissing =
        f.dir.write("gone.kvd", "1\r\n" + entryLine("no.wav", "/nowhere"));
    f.openFile(allMissing);
    EXPECT_EQ(f.app.catalogue.count(), 0);
    EXPECT_EQ(readAll(allMissing), "1\r\n" + entryLine("no.wav", "/nowhere"));
    // The messages pile up over the whole test: one box came from the first Open and one from this
    // one. The number stays at 2 below, where the setting is off.
    EXPECT_EQ(f.dialogs.messages.size(), 2u);

    // Without the setting, an entry whose file is missing is loaded like any other and no box
    // appears.
    f.app.settings.autoDeleteInvalid = false;
    f.openFile(allMissing);
    EXPECT_EQ(f.app.catalogue.count(), 1);
    EXPECT_EQ(f.dialogs.messages.size(), 2u);
}

// This overload sets the last field, the medium, which the two-argument one fixes to HDD.
std::string entryLine(const std::string& name, const std::string& folder,
                      const std::string& medium) {
    return name + "," + folder + ",5000,1000,1.01.99,2,44100,16,0,," + medium + "\r\n";
}

// A disk that is plugged in and a CD that is not: only the disk's missing files go.
TEST(OpenDatabase, AutoDeleteKeepsTheEntriesOfAnOfflineMedium) {
    // The names are the catalogue expected after Open, in file order, and the boxes are all the
    // messages shown. An empty box list goes with an untouched file: entries that are merely
    // offline are mentioned in the status field only.
    struct Case {
        const char* what;
        bool diskFileMissing;
        std::vector<std::string> names;
        std::string message;
        std::vector<std::string> boxes;
        bool rewritten;
    } cases[] = {
        {"a file of the present disk is missing",
         true,
         {"kick.wav", "hit.wav", "bell.wav"},
         "Database loaded; 2 entries were kept because their medium is offline",
         {"Some sound-files could not be found.\n"
          "The invalid references have been deleted from the database.\n"
          "2 entries were kept because their medium is offline."},
         true},
        {"only the offline CD's files cannot be found",
         false,
         {"kick.wav", "snare.wav", "hit.wav", "bell.wav"},
         "Database loaded; 2 entries were kept because their medium is offline",
         {},
         false},
    };
    for (const Case& c : cases) {
        // Every case gets its own fixture, because the app keeps what it found out about present
        // media and the next case must not see it.
        OpenFixture f;
        f.app.settings.autoDeleteInvalid = true;
        const std::string disk = f.dir.mkdir("media/usb/Drums");
        f.dir.write("media/usb/Drums/kick.wav", "x");
        if (!c.diskFileMissing)
            f.dir.write("media/usb/Drums/snare.wav", "x");
        const std::string cd = f.dir.mkdir("cdrom/Loops");
        f.dir.write("cdrom/Loops/hit.wav", "x");
        f.dir.write("cdrom/Loops/bell.wav", "x");
        const std::string content =
            "4\r\n" + entryLine("kick.wav", disk, "HDD") + entryLine("snare.wav", disk, "HDD") +
            entryLine("hit.wav", cd, "Vol 1") + entryLine("bell.wav", cd, "Vol 1");
        const std::string path = f.dir.write("c.kvd", content);
        // The rename comes after the catalogue is written and takes both "Vol 1" files away
        // together with their folder, while the disk's folder stays even when snare.wav is
        // missing. A missing folder alone does not make an entry offline: the HDD entry in
        // /nowhere of the test above was dropped.
        std::filesystem::rename(f.dir.file("cdrom"), f.dir.file("ejected"));
        struct stat st {};
        ::stat(path.c_str(), &st);
        // A save puts a new file in the old one's place, so a changed inode number shows a rewrite
        // even where the content would come out the same. It has to be noted before the Open.
        const ino_t inode = st.st_ino;

        f.openFile(path);
        EXPECT_EQ(f.catalogueNames(), c.names) << c.what;
        EXPECT_EQ(f.app.rows().count(), static_cast<int>(c.names.size())) << c.what;
        EXPECT_EQ(f.status.message, c.message) << c.what;
        EXPECT_EQ(f.dialogs.messages, c.boxes) << c.what;
        ::stat(path.c_str(), &st);
        EXPECT_EQ(st.st_ino != inode, c.rewritten) << c.what;
        const std::string onDisk = readAll(path);
        if (c.rewritten) {
            // Four entries less snare.wav make 3; the two offline ones are written back with the
            // rest.
            EXPECT_EQ(onDisk.substr(0, 3), "3\r\n") << c.what;
            EXPECT_EQ(onDisk.find("snare.wav"), std::string::npos) << c.what;
            EXPECT_NE(onDisk.find("bell.wav"), std::string::npos) << c.what;
        } else {
            EXPECT_EQ(onDisk, content) << c.what;
        }
        // What Open found is what the window shows until it looks again.
        EXPECT_TRUE(f.app.presence.isOffline("Vol 1", cd)) << c.what;
        EXPECT_FALSE(f.app.presence.isOffline("HDD", disk)) << c.what;
    }
}

// "Database loaded" stands in the message field when the box about missing files opens.
TEST(OpenDatabase, TheMissingFilesBoxComesAfterDatabaseLoaded) {
    // The final state would be the same in either order, so the message field is copied at the
    // moment the box opens, before the base class records the text.
    struct Dialogs : test::ScriptedDialogs {
        const test::RecordingStatus* status = nullptr;
        std::vector<std::string> fieldAtMessage;
        void showMessage(std::string_view text) override {
            fieldAtMessage.push_back(status->message);
            ScriptedDialogs::showMessage(text);
        }
    } dialogs;
    test::Fixture f;
    // showMessage reads through this pointer, so it must be set before a command can open a box.
    dialogs.status = &f.status;
    // A second App is built over the fixture's row list, status and media, because it has to talk
    // to the dialogs declared here.
    App app(f.rowList, f.status, dialogs, f.media);
    app.settings.applyStartValues();
    app.settings.autoDeleteInvalid = true;
    TempDir dir;
    dir.write("here.wav", "x");
    const std::string path = dir.write("c.kvd", "2\r\n" + entryLine("here.wav", dir.path()) +
                                                    entryLine("gone.wav", dir.path()));
    dialogs.toOpen.push_back(path);
    openDatabase(app);
    EXPECT_EQ(dialogs.fieldAtMessage, std::vector<std::string>{"Database loaded"});
}

// openDatabase shows the box and rewrites the file; openCatalogueFile only loads and counts. The
// refused "two.txt" has valid content, so its name alone decides, and "folder.kvd" has a good name
// but is a directory.
TEST(OpenCatalogueFile, ReportsWhatHappenedAndNeitherAsksNorTells) {
    OpenFixture f;
    f.app.settings.autoDeleteInvalid = true;
    const std::string folder = f.dir.mkdir("sounds");
    f.dir.write("sounds/here.wav", "x");
    const std::string two = f.dir.write("two.kvd", "2\r\n" + entryLine("here.wav", folder) +
                                                       entryLine("gone.wav", folder));
    struct Case {
        std::string path;
        OpenStatus status;
        int loaded, leftOut;
    } cases[] = {{two, OpenStatus::Opened, 1, 1},
                 {f.dir.write("two.txt", readAll(two)), OpenStatus::RefusedExtension, 0, 0},
                 {f.dir.file("none.kvd"), OpenStatus::NotOpened, 0, 0},
                 {f.dir.mkdir("folder.kvd"), OpenStatus::NotOpened, 0, 0}};
    // The cases share one app and their order matters: the first loads here.wav, and the three
    // that fail after it must leave that entry in place.
    for (const Case& c : cases) {
        const OpenResult result = openCatalogueFile(f.app, c.path);
        EXPECT_EQ(result.status, c.status) << c.path;
        EXPECT_EQ(result.entriesLoaded, c.loaded) << c.path;
        EXPECT_EQ(result.entriesLeftOut, c.leftOut) << c.path;
    }
    EXPECT_EQ(f.catalogueNames(), std::vector<std::string>{"here.wav"});
    EXPECT_TRUE(f.dialogs.messages.empty());
    EXPECT_EQ(f.dialogs.extensionErrors, 0);
    EXPECT_EQ(readAll(two).substr(0, 3), "2\r\n"); // the work does not save
}

TEST(SaveCatalogueTo, ReportsWhatHappenedAndNeitherAsksNorTells) {
    Fixture f;
    TempDir dir;
    // With no entries no file is made, but the path is remembered all the same.
    EXPECT_EQ(saveCatalogueTo(f.app, dir.file("empty.kvd")), SaveStatus::NothingToSave);
    EXPECT_EQ(f.app.currentCataloguePath, dir.file("empty.kvd"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("empty.kvd")));
    f.app.catalogue.addTail(record("a.wav"));
    EXPECT_EQ(saveCatalogueTo(f.app, dir.file("a.txt")), SaveStatus::RefusedExtension);
    EXPECT_EQ(f.app.currentCataloguePath, "");
    // The extension is accepted here, so the failure comes from the folder that does not exist.
    // The next call shows that a failed save does not stop a later one.
    EXPECT_EQ(saveCatalogueTo(f.app, dir.file("no/such/folder.kvd")), SaveStatus::Failed);
    EXPECT_EQ(saveCatalogueTo(f.app, dir.file("a.kvd")), SaveStatus::Saved);
    EXPECT_EQ(readAll(dir.file("a.kvd")).substr(0, 3), "1\r\n");
    EXPECT_TRUE(f.dialogs.messages.empty());
    EXPECT_EQ(f.dialogs.saveShown + f.dialogs.extensionErrors, 0);
}

TEST(SaveDatabase, SaveAsThenSaveRewritesTheSameFile) {
    Fixture f;
    TempDir dir;
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        f.app.catalogue.addTail(record(name));
    const std::string path = dir.file("SONGS.KVD");
    f.dialogs.toSave.push_back(path);
    saveDatabase(f.app);
    EXPECT_EQ(f.app.currentCataloguePath, path);
    EXPECT_EQ(readAll(path).substr(0, 3), "3\r\n");
    f.app.catalogue.addTail(record("d.wav"));
    // The path is known from the first save, so no dialog opens and saveShown stays at 1.
    saveDatabase(f.app);
    EXPECT_EQ(f.dialogs.saveShown, 1);
    EXPECT_EQ(readAll(path).substr(0, 3), "4\r\n");
}

TEST(SaveDatabase, RefusedNamesAndEmptyCatalogues) {
    Fixture f;
    TempDir dir;
    for (const char* name : {"songs.txt", "songs"}) {
        f.dialogs.toSave.push_back(dir.file(name));
        // An entry is added so that the refusal cannot be put down to an empty catalogue.
        f.app.catalogue.addTail(record("a.wav"));
        saveDatabaseAs(f.app);
        EXPECT_EQ(f.app.currentCataloguePath, "");
        EXPECT_FALSE(std::filesystem::exists(dir.file(name)));
    }
    EXPECT_EQ(f.dialogs.extensionErrors, 2);

    Fixture empty;
    const std::string path = dir.file("empty.kvd");
    empty.dialogs.toSave.push_back(path);
    // Naming an empty catalogue stores the path without creating a file. Later saves therefore do
    // not ask again, and the file appears as soon as there is an entry to write.
    saveDatabaseAs(empty.app);
    EXPECT_EQ(empty.app.currentCataloguePath, path);
    EXPECT_FALSE(std::filesystem::exists(path));
    saveDatabase(empty.app);
    EXPECT_EQ(empty.dialogs.saveShown, 1);
    EXPECT_FALSE(std::filesystem::exists(path));
    empty.app.catalogue.addTail(record("later.wav"));
    saveDatabase(empty.app);
    EXPECT_TRUE(std::filesystem::exists(path));

    Fixture nothing;
    // Without a path Save acts as Save as and shows the dialog, even though there is nothing to
    // write.
    saveDatabase(nothing.app);
    EXPECT_EQ(nothing.dialogs.saveShown, 1);

    // A cancelled Save as keeps the file the catalogue came from.
    Fixture cancelled;
    cancelled.app.catalogue.addTail(record("a.wav"));
    cancelled.app.currentCataloguePath = dir.file("kept.kvd");
    cancelled.dialogs.toSave.push_back(std::nullopt);
    saveDatabaseAs(cancelled.app);
    EXPECT_EQ(cancelled.app.currentCataloguePath, dir.file("kept.kvd"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("kept.kvd")));
}

TEST(SaveDatabase, AFailedSaveIsReportedAndLeavesTheOldFile) {
    Fixture f;
    TempDir dir;
    f.app.catalogue.addTail(record("a.wav"));
    f.app.currentCataloguePath = dir.file("no/such/folder/c.kvd");
    saveDatabase(f.app);
    EXPECT_EQ(f.dialogs.messages, std::vector<std::string>{"The database could not be saved:\n" +
                                                           f.app.currentCataloguePath});
    // A directory with an accepted extension passes the name check and fails only at the writing;
    // it must still be a directory afterwards.
    const std::string dirTarget = dir.mkdir("target.kvd");
    f.app.currentCataloguePath = dirTarget;
    saveDatabase(f.app);
    EXPECT_EQ(f.dialogs.messages.size(), 2u);
    EXPECT_TRUE(std::filesystem::is_directory(dirTarget));
}

TEST(NewDatabase, EmptiesEverythingAndForgetsThePath) {
    Fixture f;
    for (const char* name : {"c.wav", "a.wav", "b.wav"}) {
        f.app.catalogue.addTail(record(name));
        f.app.rows().add(makeRow(record(name), f.app.settings, KilobyteRounding::Truncated));
    }
    f.app.currentCataloguePath = "/x.kvd";
    newDatabase(f.app);
    EXPECT_EQ(f.app.catalogue.count(), 0);
    EXPECT_EQ(f.app.rows().count(), 0);
    // The bar runs over the entries being removed, three here.
    EXPECT_EQ(f.status.progressHigh, 3);
    EXPECT_EQ(f.status.progressPosition, 3);
    EXPECT_EQ(f.status.repainted, std::vector<std::string>{"Freeing memory"});
    EXPECT_EQ(f.status.message, "");
    EXPECT_EQ(f.status.entryCounter, "0");
    EXPECT_EQ(f.app.currentCataloguePath, "");

    // Clearing an empty catalogue still gives the bar a range of 1 and fills it, so the range is
    // never 0.
    newDatabase(f.app);
    EXPECT_EQ(f.status.progressHigh, 1);
    EXPECT_EQ(f.status.progressPosition, 1);
}

} // namespace
} // namespace kalvendo
