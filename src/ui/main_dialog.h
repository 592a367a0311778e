#pragma once

#include "app/app.h"
#include "ui/analysis_runner.h"
#include "ui/filter_edit.h"
#include "ui/help_viewer.h"
#include "ui/options_dialog.h"
#include "ui/picture_button.h"
#include "ui/presence_watch.h"
#include "ui/qt_dialogs.h"
#include "ui/qt_media_control.h"
#include "ui/qt_status.h"
#include "ui/row_model.h"
#include "ui/sample_list_view.h"
#include "ui/scan_runner.h"
#include "ui/settings_store.h"
#include "ui/template_dialogs.h"
#include "ui/window_drop.h"

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QSessionManager>

#include <functional>
#include <map>
#include <memory>

namespace kalvendo {

class Preview;

namespace command {
inline constexpr int about = 16;
inline constexpr int play = 1002, playAll = 1003, stop = 1011, scanHd = 1005, scanCd = 1006;
inline constexpr int help = 57670, exit = 57665;
inline constexpr int newDatabase = 32775, openDatabase = 32776, save = 57603, saveAs = 57604;
inline constexpr int copyFile = 32781, deleteFile = 32771, deleteReference = 32782;
inline constexpr int changeDescription = 32787, options = 32792;
// Commands of the list's own gestures, which no menu item carries.
inline constexpr int audition = 33001, relinkFolder = 33002, mediaList = 33003;
inline constexpr int selectDuplicates = 33201, findDuplicates = 33202;
// The View menu's items of the columns of facts, in the order of FactColumn.
inline constexpr int firstFactColumn = 33211;
} // namespace command

// The items of the View menu: command, item text, column and the width that showing gives it.
struct ColumnToggle {
    int command;
    const char* item;
    int column;
    int shownWidth;
    bool shownAtStart;
};
extern const ColumnToggle columnToggles[10];
// The View menu's items of the columns of facts, hidden at start, in the order of
// FactColumn.
extern const ColumnToggle factColumnToggles[6];

// The main window. It lays out its controls, owns the app-wide state, and sends
// every menu item and button through one table of commands to the functions that
// carry them out.
class MainDialog : public QMainWindow {
    Q_OBJECT
  public:
    // Tests pass dialogs and a player of their own; otherwise the window's are used.
    explicit MainDialog(Dialogs* dialogs = nullptr, MediaControl* media = nullptr);
    ~MainDialog() override;

    // Runs the command; a command asked for while another runs (by a timer inside
    // one of its message boxes) is not run.
    void runCommand(int id);
    // Takes the values kept across runs from store and keeps every later change
    // there. Until then the window keeps its values for this run only.
    void useSettings(SettingsStore& store);
    SettingsStore& settingsStore() { return *store_; }
    // The catalogues opened or saved last, newest first, as the Database menu lists them.
    const std::vector<std::string>& recentCatalogues() const { return recent_; }
    // Opens a catalogue as Open database does once its file dialog has returned path.
    void openCatalogue(const std::string& path);
    App& app() { return *app_; }
    RowModel& rowModel() { return model_; }
    QAction* menuAction(int id) const;
    QMenu* systemMenu() const { return systemMenu_; }
    OptionsDialog* optionsDialog() const { return options_; }
    HelpViewer* helpViewer() const { return help_; }
    // The window's own player, when no other was passed in.
    QtMediaControl* mediaControl() const { return ownMedia_; }
    Preview* preview() const { return preview_; }
    PresenceWatch* presenceWatch() const { return presence_; }
    AnalysisRunner* analysisRunner() const { return analysis_; }
    ScanRunner* scanRunner() const { return scan_; }
    // Scans these folders as Scan HD does with the folder its picker gave, one after
    // another in one scan, and then these files alone, each as a scan of its folder
    // adds it (what is dropped on the window). While a scan runs, another waits: the
    // user is told so and nothing is scanned.
    void scanFolders(const std::vector<std::string>& folders,
                     const std::vector<std::string>& files = {});
    // Opens a catalogue as a recent catalogue of the Database menu does: after the
    // question whether to save the changes, when there are any.
    void openCatalogueAsking(const std::string& path);

    FilterEdit* filterField;
    SampleListView* sampleList;
    QLineEdit* messageField;
    QLineEdit* entryCounter;
    QLineEdit* entriesLabel;
    QProgressBar* progressBar;
    PictureButton* playButton;
    PictureButton* playAllButton;
    PictureButton* stopButton;
    PictureButton* scanHdButton;
    PictureButton* scanCdButton;
    PictureButton* helpButton;

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void commitData(QSessionManager& manager);
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    struct Anchored {
        QPointer<QWidget> widget;
        QRect start;
        bool grows, right, below;
    };
    std::vector<Anchored> anchoredControls(QWidget* client) const;
    void buildControls(QWidget* client);
    void buildMenu();
    void addMenuShortcuts();
    void buildSystemMenu(QWidget* client);
    void buildCommandTable();
    void connectFilter();
    void startScan(ScanRequest request);
    bool waitsForTheScan(int id);
    void showScanRunning(bool running);
    void createColumns();
    void toggleColumn(int id);
    void toggleFactColumn(const ColumnToggle& toggle);
    void findDuplicates();
    void showHelp();
    void restoreColumns();
    void keepColumns();
    void keepWindow();
    void keepOptions();
    void noteCatalogue();
    void showRecentCatalogues();
    void openRecent(const std::string& path);
    bool takesDrag(QDropEvent* event);
    void takeDrop(const DroppedItems& items);
    PictureButton* pictureButton(QWidget* client, const char* caption, const char* name,
                                 const QString& spoken, int id, int x, int y);

    RowModel model_;
    std::unique_ptr<QtStatus> status_;
    std::unique_ptr<QtDialogs> ownDialogs_;
    QtMediaControl* ownMedia_ = nullptr;
    std::unique_ptr<App> app_;
    std::map<int, std::function<void()>> commands_;
    std::map<int, QAction*> actions_;
    QMenu* systemMenu_ = nullptr;
    QMenu* viewMenu_ = nullptr;
    Preview* preview_ = nullptr;
    OptionsDialog* options_ = nullptr;
    QPointer<HelpViewer> help_;
    PresenceWatch* presence_ = nullptr;
    AnalysisRunner* analysis_ = nullptr;
    ScanRunner* scan_ = nullptr;
    std::vector<Anchored> placeAtStart_;
    SettingsStore ownStore_;
    SettingsStore* store_ = &ownStore_;
    std::vector<std::string> recent_;
    QAction* recentEnd_ = nullptr;
    std::vector<QAction*> recentItems_;
    bool commandRunning_ = false;
    // What the drag over the window holds, sorted once when it enters.
    DroppedItems dragged_;
};

} // namespace kalvendo
