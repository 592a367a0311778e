#pragma once

#include "app/app.h"

#include <QAction>
#include <QDrag>
#include <QElapsedTimer>
#include <QMenu>
#include <QPointer>
#include <QTableView>
#include <QTimer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kalvendo {

class FileManager;
class FindBar;

// The list of rows as a sample browser has it: keys and clicks that audition rows,
// a context menu with the row commands, the rows' files dragged or copied out to
// other programs, a find bar, and a row's full path as its tooltip. Every command
// runs through the window's table of commands, with the rules it always has.
class SampleListView : public QTableView {
    Q_OBJECT
  public:
    // How long the current row must stay put before "Play on selection" plays it.
    static constexpr int auditionDelayMs = 120;
    // How long after the user scrolled the list Play all leaves it where it is.
    static constexpr int followPauseMs = 4000;

    explicit SampleListView(QWidget* parent);

    // The app gives the rows, the player, the message field and the dialogs;
    // runCommand runs a command of the window by its id. Called once the model is set.
    void attach(App& app, std::function<void(int)> runCommand);
    // Play on selection forgets the row it was waiting to play.
    void stopAudition() { auditionTimer_.stop(); }
    // Where "Show in folder" shows a file: the desktop's file manager unless set.
    void setFileManager(FileManager* manager) { fileManager_ = manager; }
    // What carries a drag out of the list with the actions it offers and proposes:
    // QDrag::exec unless set.
    using DragRunner = std::function<void(QDrag&, Qt::DropActions, Qt::DropAction)>;
    void setDragRunner(DragRunner runner) { dragRunner_ = std::move(runner); }

    QMenu* rowMenu() const { return rowMenu_; }
    QAction* playOnSelectionAction() const { return playOnSelection_; }
    // The list's actions whose keys work anywhere in the window, for the menus:
    // Find, Find next, Find previous, Copy (the files to the clipboard), Select all.
    QAction* findAction() const { return find_; }
    QAction* findNextAction() const { return findNext_; }
    QAction* findPreviousAction() const { return findPrevious_; }
    QAction* copyAction() const { return copy_; }
    QAction* selectAllAction() const { return selectAll_; }
    FindBar* findBar() const { return findBar_; }

    // Another file plays: during Play all the list scrolls, up or down only, as far
    // as it takes to show the playing row, unless the user has scrolled it within
    // the follow pause; a screen reader is told of the row's mark.
    void showPlayingRow();
    void setFollowPause(int ms) { followPauseMs_ = ms; }

    void openFindBar();
    void closeFindBar();
    void findText(const QString& text);
    void findNext() { stepToFound(true); }
    void findPrevious() { stepToFound(false); }
    void copyFilesToClipboard();
    void showInFolder();
    // The full paths of the selected rows' files, in list order.
    std::vector<std::string> selectedFilePaths();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyboardSearch(const QString& search) override;
    void updateGeometries() override;
    void setSelectionModel(QItemSelectionModel* selection) override;

  private:
    void buildRowMenu();
    QAction* windowAction(const QString& text, const QKeySequence& keys);
    void run(int id);
    void playOrStop();
    void playRow(int row);
    void auditionSoon();
    void auditionCurrentRow();
    int lowestSelectedRow() const;
    int currentColumn() const;
    void goToRow(int row);
    std::vector<int> foundRowsShown(const std::string& text);
    void stepToFound(bool forward);
    void placeFindBar();
    void dragFiles();
    FileManager& fileManager();
    void userScrolled() { userScrolled_.start(); }
    void announcePlayingRow();

    App* app_ = nullptr;
    std::function<void(int)> runCommand_;
    FileManager* fileManager_ = nullptr;
    DragRunner dragRunner_;
    QPointer<QItemSelectionModel> headerSelection_;
    QMenu* rowMenu_ = nullptr;
    QAction* playOnSelection_ = nullptr;
    QAction* find_ = nullptr;
    QAction* findNext_ = nullptr;
    QAction* findPrevious_ = nullptr;
    QAction* copy_ = nullptr;
    QAction* selectAll_ = nullptr;
    QTimer auditionTimer_;
    FindBar* findBar_ = nullptr;
    std::vector<int> found_;
    bool foundStale_ = false;
    std::string foundMessage_;
    std::optional<QPoint> dragStart_;
    int dragRow_ = -1;
    QElapsedTimer userScrolled_;
    int followPauseMs_ = followPauseMs;
};

} // namespace kalvendo
