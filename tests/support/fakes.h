/*
 * Builds an App on recording and scripted doubles of its status fields, dialogs and player, so
 * that a test can drive it without a real user interface and read back what it did. A test fills
 * in the answers first, then acts on the App; the overrides log the calls that come in and hand
 * out the scripted answers. Hooks on the message box and the player let a test run code in the
 * middle of such a call.
 */
#pragma once

#include "app/app.h"
#include "app/memory_row_list.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kalvendo::test {

// Files that tests delete go to a trash of the test's own, never to the user's.
struct OwnTrash {
    TempDir home;
    // Members are built before the constructor body, so the folder exists when its path goes into
    // the environment. The 1 makes setenv replace a value that the session has already set.
    OwnTrash() { ::setenv("XDG_DATA_HOME", home.path().c_str(), 1); }
};
// Being inline, this is one object for the whole program, however many test files include the
// header. Its folder is removed when the program exits normally.
inline OwnTrash ownTrash;

// Status fields that remember every change, in order.
class RecordingStatus : public StatusFields {
  public:
    void setMessage(std::string_view text) override { message = std::string(text); }
    // Only these messages go into repainted; setMessage just replaces the current text.
    void showMessageNow(std::string_view text) override {
        message = std::string(text);
        repainted.push_back(message);
    }
    // Clears the field only while it still holds this very text, so a late withdrawal leaves a
    // newer message alone.
    void withdrawMessage(std::string_view text) override {
        if (message == text)
            message.clear();
    }
    void setEntryCounter(std::string_view text) override {
        entryCounter = std::string(text);
        // Counts writes of an unchanged text too, so a test can notice needless updates.
        ++counterWrites;
    }
    void startProgress(std::int64_t total) override {
        progressHigh = total;
        progressPosition = 0;
    }
    // Not capped at progressHigh, so one step too many shows in the numbers.
    void advanceProgress() override { ++progressPosition; }
    void setTitle(std::string_view text) override { title = std::string(text); }

    std::string message;
    std::vector<std::string> repainted;
    std::string entryCounter;
    std::string title;
    int counterWrites = 0;
    // Position and end start out level. startProgress(3) makes them 0 and 3, and three advances
    // bring them level again.
    std::int64_t progressHigh = 100, progressPosition = 100;
};

// Dialogs answered from a script that the test sets up; every message is kept.
class ScriptedDialogs : public Dialogs {
  public:
    void showMessage(std::string_view text) override {
        // Stored before the hook runs, so the hook already finds the text in messages.
        messages.emplace_back(text);
        if (whileMessageShown)
            whileMessageShown();
    }
    // The answer is not used up: the same folder comes back on each call until the test changes
    // it, unlike the queued answers.
    std::optional<ChosenPath> chooseScanFolder(const FileFilter&) override {
        ++scanPickerShown;
        return scanFolder;
    }
    std::optional<std::string> askCdTitle() override {
        ++cdTitleShown;
        return cdTitle;
    }
    std::optional<std::string> chooseCatalogueToOpen(const FileFilter&) override {
        ++openShown;
        return take(toOpen);
    }
    std::optional<std::string> chooseCatalogueToSave(const FileFilter&) override {
        ++saveShown;
        return take(toSave);
    }
    void showExtensionError() override { ++extensionErrors; }
    std::optional<ChosenPath> chooseCopyDestination(const FileFilter&) override {
        return copyDestination;
    }
    std::string askDescription(std::string_view current) override {
        descriptionsAsked.emplace_back(current);
        // An empty queue and a queued nullopt both keep the current text; a queued empty string is
        // returned as it is.
        return take(descriptionAnswers).value_or(std::string(current));
    }
    void askToInsertCd(std::string_view title) override { cdsAskedFor.emplace_back(title); }
    std::optional<RelinkChoice>
    askRelink(const RelinkProposal& proposal,
              const std::function<RelinkCounts(const RelinkChoice&)>& count) override {
        relinkProposals.push_back(proposal);
        // count is called just once, with the scripted choice, and its result is kept for the
        // test. A cancelled dialog leaves relinkCountsShown without an entry for this proposal.
        if (relinkChoice)
            relinkCountsShown.push_back(count(*relinkChoice));
        return relinkChoice;
    }
    // Cancel once the answers run out, so that a question nobody expected loses nothing.
    SaveChangesAnswer askToSaveChanges() override {
        ++saveChangesAsked;
        if (saveChangesAnswers.empty())
            return SaveChangesAnswer::Cancel;
        const SaveChangesAnswer answer = saveChangesAnswers.front();
        saveChangesAnswers.pop_front();
        return answer;
    }

    std::size_t askQuestion(std::string_view question,
                            const std::vector<std::string>& buttons) override {
        questions.emplace_back(question);
        questionButtons.push_back(buttons);
        if (questionAnswers.empty())
            return 0;
        const std::size_t answer = questionAnswers.front();
        questionAnswers.pop_front();
        return answer;
    }

    // Removes and returns the front answer. An empty queue gives the same result as a queued
    // nullopt, so callers cannot tell the two apart.
    static std::optional<std::string> take(std::deque<std::optional<std::string>>& answers) {
        if (answers.empty())
            return std::nullopt;
        std::optional<std::string> answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::vector<std::string> messages;
    std::optional<ChosenPath> scanFolder;
    std::optional<std::string> cdTitle;
    std::deque<std::optional<std::string>> toOpen;
    std::deque<std::optional<std::string>> toSave;
    std::optional<ChosenPath> copyDestination;
    std::deque<std::optional<std::string>> descriptionAnswers; // nullopt: Escape
    std::vector<std::string> descriptionsAsked;
    std::vector<std::string> cdsAskedFor;
    std::vector<std::string> questions;
    std::vector<std::vector<std::string>> questionButtons;
    std::deque<std::size_t> questionAnswers;  // the first button when none is left
    std::optional<RelinkChoice> relinkChoice; // nullopt: cancelled
    std::vector<RelinkProposal> relinkProposals;
    std::vector<RelinkCounts> relinkCountsShown;
    // What happens while a message box is open, as a timer firing in its loop.
    std::function<void()> whileMessageShown;
    std::deque<SaveChangesAnswer> saveChangesAnswers;
    int saveChangesAsked = 0;
    int scanPickerShown = 0, cdTitleShown = 0, openShown = 0, saveShown = 0, extensionErrors = 0;
};

// A player whose events the test fires; hooks let a test fire them from inside a call.
class FakeMedia : public MediaControl {
  public:
    void setFileName(const std::string& path) override {
        fileNames.push_back(path);
        if (onSetFileName)
            onSetFileName();
    }
    void run() override {
        ++runs;
        // Changed before the hook is called, here and in stop, so a hook that asks isPlaying sees
        // the new state.
        playing = true;
        if (onRun)
            onRun();
    }
    void stop() override {
        ++stops;
        playing = false;
        if (onStop)
            onStop();
    }
    void setPlayRange(std::int64_t start, std::optional<std::int64_t> end) override {
        ranges.emplace_back(start, end);
    }
    void setLoudness(std::optional<LoudnessFacts> facts) override { loudness.push_back(facts); }
    bool isPlaying() override { return playing; }
    // Busy and playing share one flag, so this player is never busy without also playing.
    bool isBusy() override { return playing; }

    std::vector<std::string> fileNames;
    std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>> ranges;
    std::vector<std::optional<LoudnessFacts>> loudness;
    int runs = 0, stops = 0;
    bool playing = false;
    std::function<void()> onSetFileName, onRun, onStop;
};

struct Fixture {
    MemoryRowList rowList;
    RecordingStatus status;
    ScriptedDialogs dialogs;
    FakeMedia media;
    // Has to stay below the four members it is given: members are built in the order of
    // declaration and destroyed in reverse, so the fakes are there before the App and outlast it.
    App app{rowList, status, dialogs, media};
    Fixture() { app.settings.applyStartValues(); }

    // Reads the App's rows by index, while catalogueNames walks the catalogue itself, so a test
    // can check the two separately.
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (int i = 0; i < app.rows().count(); ++i)
            out.push_back(app.rows().at(i).name().str());
        return out;
    }
    std::vector<std::string> catalogueNames() {
        std::vector<std::string> out;
        for (const SampleRecord& entry : app.catalogue)
            out.push_back(entry.fileName.str());
        return out;
    }
};

// For example, record("a.wav") gives a.wav in folder /s on medium HDD; the fields not set here
// keep their defaults.
inline SampleRecord record(std::string name, std::string folder = "/s",
                           std::string medium = "HDD") {
    SampleRecord r;
    r.fileName = name;
    r.folderPath = folder;
    r.medium = medium;
    return r;
}

} // namespace kalvendo::test
