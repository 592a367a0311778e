/*
 * Checks that the catalogue's changed flag and the window title follow what commands do to it, and
 * that the user is asked before changes are lost or another program's save is written over. Every
 * test but the first works on an OpenedFixture, which holds real sound files and a catalogue file
 * in its own temporary folder. Answers are queued in the fake dialogs first, then a command runs
 * on app, and the flag, title, questions and file bytes are compared. A catalogue file starts with
 * its entry count, so "2" turning into "1" shows that a delete reached the disk.
 */
#include "fileops/file_commands.h"
#include "scan/scan.h"
#include "storage/database_commands.h"
#include "support/fakes.h"
#include "support/sound_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace kalvendo {
namespace {

using test::Fixture;
using test::TempDir;

// A catalogue of two sounds opened from drums.kvd, so that it starts unchanged.
struct OpenedFixture : Fixture {
    TempDir dir;
    // Path of drums.kvd, kept apart from app.currentCataloguePath, so a test can still read the
    // file after New or after pointing the app elsewhere.
    std::string catalogue;
    OpenedFixture() {
        dir.write("s/a.wav", test::wavFile(44100, 2, 16, 400));
        dir.write("s/b.wav", test::wavFile(44100, 1, 16, 400));
        // The entries name the real folder, so they match the sounds on disk: a scan of it finds
        // nothing new, and removing a file makes its entry a missing one.
        const std::string folder = dir.file("s");
        catalogue =
            dir.write("drums.kvd", "2\r\na.wav," + folder + ",1,1,1.01.99,2,44100,16,0,,HDD\r\n" +
                                       "b.wav," + folder + ",1,1,1.01.99,1,44100,16,0,,HDD\r\n");
        // The path has to be queued before openDatabase runs, as the fake dialog hands it out
        // during that call.
        dialogs.toOpen.push_back(catalogue);
        openDatabase(app);
    }
    // Clearing first leaves row 0 as the whole selection, so the next command acts on exactly one
    // entry.
    void selectFirstRow() {
        rowList.clearSelection();
        rowList.select(0);
    }
};

TEST(UnsavedChanges, TitleNamesTheFileAndMarksAChange) {
    // Without a path there is no dash either; with one, just its last part is shown. The star
    // comes last in both forms.
    EXPECT_EQ(catalogueTitle("", false), "Kalvendo 1.0");
    EXPECT_EQ(catalogueTitle("", true), "Kalvendo 1.0 *");
    EXPECT_EQ(catalogueTitle("/home/u/drums.kvd", false), "Kalvendo 1.0 - drums.kvd");
    EXPECT_EQ(catalogueTitle("/home/u/drums.kvd", true), "Kalvendo 1.0 - drums.kvd *");
}

// The other tests rely on this starting point: if opening itself set the flag, a command that
// should set it would seem to work without doing so.
TEST(UnsavedChanges, OpeningLeavesTheCatalogueUnchanged) {
    OpenedFixture f;
    EXPECT_FALSE(f.app.catalogueChanged());
    EXPECT_EQ(f.status.title, "Kalvendo 1.0 - drums.kvd");
}

// Every command that makes the catalogue differ from its file marks it; those that
// change nothing leave it.
TEST(UnsavedChanges, CommandsThatChangeTheCatalogueMarkIt) {
    struct Case {
        const char* what;
        std::function<void(OpenedFixture&)> run;
        // Expected flag after run; it also decides whether the title ends in a star.
        bool changes;
    };
    const Case cases[] = {
        {"a scan that adds a file",
         [](OpenedFixture& f) {
             // The new sound goes in a folder that the catalogue has no entries for, so the scan
             // has exactly one file to add.
             f.dir.write("more/c.wav", test::wavFile(44100, 2, 16, 40));
             scanTree(f.app, f.dir.file("more"), "HDD", 1);
         },
         true},
        {"a scan that finds nothing new",
         [](OpenedFixture& f) { scanTree(f.app, f.dir.file("s"), "HDD", 1); }, false},
        {"Change description",
         [](OpenedFixture& f) {
             f.selectFirstRow();
             f.dialogs.descriptionAnswers.push_back(std::string("crisp"));
             changeDescription(f.app);
         },
         true},
        {"Change description to the same text",
         [](OpenedFixture& f) {
             // No description answer is queued here, unlike in the case above, and the catalogue
             // must count as unchanged.
             f.selectFirstRow();
             changeDescription(f.app);
         },
         false},
        {"Delete reference",
         [](OpenedFixture& f) {
             f.selectFirstRow();
             deleteReferences(f.app);
         },
         true},
        {"Delete file",
         [](OpenedFixture& f) {
             f.selectFirstRow();
             deleteFiles(f.app);
         },
         true},
        {"Delete reference with nothing selected",
         [](OpenedFixture& f) { deleteReferences(f.app); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh fixture for each case, so a change made by one cannot pass for a change made by
        // the next.
        OpenedFixture f;
        c.run(f);
        EXPECT_EQ(f.app.catalogueChanged(), c.changes);
        EXPECT_EQ(f.status.title,
                  c.changes ? "Kalvendo 1.0 - drums.kvd *" : "Kalvendo 1.0 - drums.kvd");
    }
}

TEST(UnsavedChanges, SaveClearsTheMarkAndAFailedSaveKeepsIt) {
    OpenedFixture f;
    f.selectFirstRow();
    deleteReferences(f.app);
    saveDatabase(f.app);
    EXPECT_FALSE(f.app.catalogueChanged());
    EXPECT_EQ(f.status.title, "Kalvendo 1.0 - drums.kvd");

    // The saved delete took one of the two rows, so row 0 is now the entry that remains.
    f.selectFirstRow();
    f.dialogs.descriptionAnswers.push_back(std::string("x"));
    changeDescription(f.app);
    // The folder does not exist, so the save cannot create its file. The flag must then survive,
    // or the new description could be dropped later without a question.
    f.app.currentCataloguePath = f.dir.file("missing/folder/drums.kvd");
    saveDatabase(f.app);
    EXPECT_TRUE(f.app.catalogueChanged());
}

// New and Open ask only when there are changes; Save writes and goes on, Discard
// goes on, Cancel leaves everything as it was.
TEST(UnsavedChanges, NewAndOpenAskBeforeTheChangesGo) {
    struct Case {
        const char* what;
        SaveChangesAnswer answer;
        bool goesOn;
        // True if the delete was written to drums.kvd, whose count line then reads 1 instead of 2.
        bool fileHoldsTheChange;
    };
    const Case cases[] = {
        {"Save", SaveChangesAnswer::Save, true, true},
        {"Discard", SaveChangesAnswer::Discard, true, false},
        {"Cancel", SaveChangesAnswer::Cancel, false, false},
    };
    for (const bool opens : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(opens ? "Open, " : "New, ") + c.what);
            OpenedFixture f;
            f.selectFirstRow();
            deleteReferences(f.app);
            f.dialogs.saveChangesAnswers = {c.answer};
            // The fixture's constructor has already opened a catalogue, so the test compares with
            // this count rather than with zero.
            const int opensBefore = f.dialogs.openShown;
            // The file dialog is cancelled, so an Open that goes on past the question still loads
            // nothing.
            f.dialogs.toOpen.push_back(std::nullopt);
            opens ? openDatabase(f.app) : newDatabase(f.app);
            EXPECT_EQ(f.dialogs.saveChangesAsked, 1);
            // Two entries less the deleted one leave 1. Just a New that goes on empties the
            // catalogue to 0; an Open keeps the 1, as its file dialog was cancelled.
            EXPECT_EQ(f.app.catalogue.count(), (c.goesOn && !opens) ? 0 : 1);
            EXPECT_EQ(f.dialogs.openShown, opensBefore + (opens && c.goesOn ? 1 : 0));
            EXPECT_EQ(test::readAll(f.catalogue).substr(0, 3),
                      c.fileHoldsTheChange ? "1\r\n" : "2\r\n");
            // Discard alone does not clear the flag. With Open and Discard, the cancelled file
            // dialog leaves the changed catalogue in place, so it still counts as changed; with
            // New and Discard, the empty catalogue does not.
            EXPECT_EQ(f.app.catalogueChanged(), !c.goesOn || (opens && !c.fileHoldsTheChange));
        }
    }
}

TEST(UnsavedChanges, NoQuestionWithoutChangesOrWhenSavingIsCancelled) {
    OpenedFixture f;
    newDatabase(f.app);
    EXPECT_EQ(f.dialogs.saveChangesAsked, 0);
    EXPECT_EQ(f.status.title, "Kalvendo 1.0");

    // A new catalogue that was scanned has no file: Save asks for one, and
    // cancelling that keeps the catalogue.
    scanTree(f.app, f.dir.file("s"), "HDD", 1);
    EXPECT_EQ(f.status.title, "Kalvendo 1.0 *");
    f.dialogs.saveChangesAnswers = {SaveChangesAnswer::Save};
    f.dialogs.toSave.push_back(std::nullopt);
    // False tells the caller to stop: both scanned entries are still there and still unsaved.
    EXPECT_FALSE(mayReplaceCatalogue(f.app));
    EXPECT_EQ(f.app.catalogue.count(), 2);
    EXPECT_TRUE(f.app.catalogueChanged());
}

TEST(UnsavedChanges, OpenThatLeavesOutMissingFilesSavesAndEndsUnchanged) {
    OpenedFixture f;
    // Set after the fixture has opened the file, so the first open keeps both entries and the
    // second one meets the missing sound.
    f.app.settings.autoDeleteInvalid = true;
    std::filesystem::remove(f.dir.file("s/a.wav"));
    f.dialogs.toOpen.push_back(f.catalogue);
    openDatabase(f.app);
    // No save is called here: the open itself wrote the shortened catalogue back, which is why
    // nothing is left to mark as changed.
    EXPECT_EQ(test::readAll(f.catalogue).substr(0, 3), "1\r\n");
    EXPECT_FALSE(f.app.catalogueChanged());
}

// Another program (another window on the same catalogue) saves the file after this
// one opened it. Save asks before writing over that: Overwrite writes, Save as...
// writes elsewhere and leaves the other program's file, Cancel writes nothing and
// keeps the catalogue changed.
TEST(UnsavedChanges, SaveAsksBeforeWritingOverWhatAnotherProgramSaved) {
    const std::string question = "The database was changed by another program since it was opened.";
    const std::string theirs = "1\r\nx.wav,/x,1,1,1.01.99,1,1,8,0,,HDD\r\n";
    struct Case {
        // Index into the buttons checked below: 0 is Overwrite, 1 is Save as..., 2 is Cancel.
        std::size_t answer;
        bool ours;      // the file holds this window's catalogue afterwards
        bool elsewhere; // ... and other.kvd does
        bool changedAfter;
    } cases[] = {{0, true, false, false}, {1, false, true, false}, {2, false, false, true}};
    for (const Case& c : cases) {
        OpenedFixture f;
        f.selectFirstRow();
        deleteReferences(f.app);
        // The other program writes a new file and moves it in, as a save does.
        f.dir.write("theirs.kvd", theirs);
        std::filesystem::rename(f.dir.file("theirs.kvd"), f.catalogue);
        f.dialogs.questionAnswers.push_back(c.answer);
        // Queued for every answer, but just Save as... may use it; the check on other.kvd shows
        // that the other two do not.
        f.dialogs.toSave.push_back(f.dir.file("other.kvd"));
        saveDatabase(f.app);
        ASSERT_EQ(f.dialogs.questions, std::vector<std::string>{question}) << c.answer;
        EXPECT_EQ(f.dialogs.questionButtons.back(),
                  (std::vector<std::string>{"Overwrite", "Save as...", "Cancel"}));
        // Compares the whole text, as both catalogues hold one entry and their count lines are the
        // same.
        EXPECT_EQ(test::readAll(f.catalogue) == theirs, !c.ours) << c.answer;
        EXPECT_EQ(std::filesystem::exists(f.dir.file("other.kvd")), c.elsewhere) << c.answer;
        EXPECT_EQ(f.app.catalogueChanged(), c.changedAfter) << c.answer;
        EXPECT_TRUE(f.dialogs.messages.empty()) << c.answer;
        // The sound folder and drums.kvd make 2 names, other.kvd a third; a temporary file left by
        // the save would raise the count.
        EXPECT_EQ(test::namesIn(f.dir.path()).size(), c.elsewhere ? 3u : 2u) << c.answer;

        // What this window wrote itself, or read again, it may write over unasked.
        const std::size_t asked = f.dialogs.questions.size();
        f.selectFirstRow();
        f.dialogs.descriptionAnswers.push_back(std::string("again"));
        changeDescription(f.app);
        // After Cancel the file is still the other program's, so it is read again first. The
        // catalogue has changes, so that open asks its own question, answered with Discard.
        if (c.changedAfter) {
            f.dialogs.toOpen.push_back(f.catalogue);
            f.dialogs.saveChangesAnswers = {SaveChangesAnswer::Discard};
            openDatabase(f.app);
        }
        saveDatabase(f.app);
        EXPECT_EQ(f.dialogs.questions.size(), asked) << c.answer;
        EXPECT_FALSE(f.app.catalogueChanged()) << c.answer;
    }
}

// The file written over in place, or removed, is changed too; a file only read
// again by another program is not.
TEST(UnsavedChanges, SaveAsksOnlyWhenTheFileItselfChanged) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> otherProgram;
        bool asks;
    } cases[] = {
        {"read", [](const std::string& path) { (void)test::readAll(path); }, false},
        {"more written to it",
         [](const std::string& path) { std::ofstream(path, std::ios::app) << "\r\n"; }, true},
        {"removed", [](const std::string& path) { std::filesystem::remove(path); }, true},
    };
    for (const Case& c : cases) {
        OpenedFixture f;
        f.selectFirstRow();
        deleteReferences(f.app);
        c.otherProgram(f.catalogue);
        // Answer 2 is Cancel. If the question comes, nothing is written and the flag stays; if it
        // does not, the save goes through and clears the flag. One expected value therefore serves
        // both checks.
        f.dialogs.questionAnswers.push_back(2);
        saveDatabase(f.app);
        EXPECT_EQ(f.dialogs.questions.size(), c.asks ? 1u : 0u) << c.what;
        EXPECT_EQ(f.app.catalogueChanged(), c.asks) << c.what;
    }
}

} // namespace
} // namespace kalvendo
