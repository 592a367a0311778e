#include "fileops/file_commands.h"
#include "platform/file_system.h"
#include "playback/playback.h"
#include "support/fakes.h"
#include "support/temp_dir.h"
#include "ui/file_manager.h"
#include "ui/find_bar.h"
#include "ui/help_viewer.h"
#include "ui/main_app.h"
#include "ui/main_dialog.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QClipboard>
#include <QHelpEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QUrl>

#include <filesystem>
#include <utility>

using namespace kalvendo;

namespace {

class RecordingFileManager : public FileManager {
  public:
    void showFile(const std::string& path) override { shown.push_back(path); }
    std::vector<std::string> shown;
};

// The real window over scanned files, shown and active, with the dialogs answered
// by the test, a player whose events the test fires, and no real file manager.
struct Window {
    test::TempDir dir;
    test::ScriptedDialogs dialogs;
    test::FakeMedia media;
    RecordingFileManager fileManager;
    MainDialog w{&dialogs, &media};
    SampleListView* list = w.sampleList;

    explicit Window(const std::vector<std::string>& names) {
        for (const std::string& name : names)
            dir.write("s/" + name, "data");
        dialogs.scanFolder = ChosenPath{dir.file("s/all sound-files"), "all sound-files"};
        w.runCommand(command::scanHd);
        w.scanRunner()->waitUntilEnded();
        list->setFileManager(&fileManager);
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        list->setFocus();
    }
    std::string file(const std::string& name) const { return dir.file("s/" + name); }
    QModelIndex cell(int row, int column = NameColumn) const {
        return list->model()->index(row, column);
    }
    QPoint at(int row, int column = NameColumn) const {
        return list->visualRect(cell(row, column)).center();
    }
    void select(const std::vector<int>& rows) {
        list->selectionModel()->clearSelection();
        for (const int row : rows)
            list->selectionModel()->select(cell(row),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    std::vector<int> selected() { return w.app().rowList.selectedRows(); }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (int row = 0; row < list->model()->rowCount(); ++row)
            out.push_back(cell(row).data().toString().toStdString());
        return out;
    }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target =
            QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : list;
        QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
    }
    // A click and a double-click, as a mouse gives them.
    void doubleClick(int row) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at(row));
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at(row));
    }
    // The player reports the file handed over last as open, so it plays.
    void playerOpens() { onMediaOpened(w.app()); }
    QAction* rowMenuItem(const QString& text) const {
        for (QAction* action : list->rowMenu()->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }
};

// Qt's warnings fail the test, as everywhere, but for what the offscreen platform
// cannot do for a pop-up menu or a tooltip (raise it, grab the keyboard).
QStringList unexpectedWarnings;
void failOnWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg &&
        !message.startsWith(QLatin1String("This plugin does not support")))
        unexpectedWarnings << message;
}

} // namespace

class ListGesturesTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        MainApp::installFontSubstitutions();
        qInstallMessageHandler(failOnWarnings);
    }
    void cleanup() {
        const QStringList warnings = std::exchange(unexpectedWarnings, {});
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }

    void spaceEnterEscapeAndDoubleClickPlayAndStop() {
        Window t({"a.wav", "b.wav", "c.wav", "d.wav"});
        // Nothing selected: Space is Play, with Play's message.
        t.key(Qt::Key_Space);
        QCOMPARE(t.dialogs.messages, std::vector<std::string>{"No file(s) selected"});
        QVERIFY(t.media.fileNames.empty());
        // Space plays the lowest selected row, as Play does.
        t.select({1, 2});
        t.key(Qt::Key_Space);
        QCOMPARE(t.media.fileNames, std::vector<std::string>{t.file("c.wav")});
        // While it plays, Space stops it.
        t.playerOpens();
        t.key(Qt::Key_Space);
        QCOMPARE(t.media.stops, 1);
        QCOMPARE(t.media.fileNames.size(), std::size_t(1));
        // Enter plays the current row, which becomes the selection.
        t.list->selectionModel()->setCurrentIndex(t.cell(1), QItemSelectionModel::NoUpdate);
        t.select({1, 3});
        t.key(Qt::Key_Return);
        QCOMPARE(t.media.fileNames.back(), t.file("b.wav"));
        QCOMPARE(t.selected(), std::vector<int>{1});
        // Escape in the list stops.
        t.key(Qt::Key_Escape);
        QCOMPARE(t.media.stops, 2);
        QVERIFY(t.w.isVisible());
        // A double-click plays the row clicked.
        t.doubleClick(3);
        QCOMPARE(t.media.fileNames.back(), t.file("d.wav"));
        QCOMPARE(t.selected(), std::vector<int>{3});
        QCOMPARE(t.media.fileNames.size(), std::size_t(3));
        // A gesture plays a CD's row without asking for the CD; the Play button asks.
        App& app = t.w.app();
        SampleRecord cd = test::record("e.wav", t.dir.file("s"), "Drums Vol 1");
        app.catalogue.addTail(cd);
        addRow(app, cd, KilobyteRounding::Truncated);
        app.rows().settle();
        t.dir.write("s/e.wav", "data");
        t.doubleClick(4);
        QVERIFY(t.dialogs.cdsAskedFor.empty());
        QCOMPARE(t.media.fileNames.back(), t.file("e.wav"));
        t.w.runCommand(command::play);
        QCOMPARE(t.dialogs.cdsAskedFor, std::vector<std::string>{"Drums Vol 1"});
        // A missing file is named in the message field, with no box.
        std::filesystem::remove(t.file("d.wav"));
        t.dialogs.messages.clear();
        t.key(Qt::Key_Escape);
        t.doubleClick(3);
        QCOMPARE(t.w.messageField->text(), QStringLiteral("missing: d.wav"));
        QVERIFY(t.dialogs.messages.empty());
    }

    void playOnSelectionPlaysOnlyTheRowSettledOn() {
        Window t({"a.wav", "b.wav", "c.wav", "d.wav", "e.wav"});
        QAction* mode = t.list->playOnSelectionAction();
        QVERIFY(!mode->isChecked());
        QCOMPARE(mode->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
        t.key(Qt::Key_P, Qt::ControlModifier);
        QVERIFY(mode->isChecked());

        QTest::mouseClick(t.list->viewport(), Qt::LeftButton, {}, t.at(0));
        QTRY_COMPARE(t.media.fileNames, std::vector<std::string>{t.file("a.wav")});
        t.playerOpens();
        // Moves in quick succession: only the row the user stops on plays, once, after
        // the one playing has been stopped.
        for (int i = 0; i < 3; ++i)
            t.key(Qt::Key_Down);
        t.key(Qt::Key_PageDown);
        QTRY_COMPARE(t.media.fileNames.size(), std::size_t(2));
        QCOMPARE(t.media.fileNames.back(), t.file("e.wav"));
        QCOMPARE(t.media.stops, 1);
        QTest::qWait(4 * SampleListView::auditionDelayMs);
        QCOMPARE(t.media.fileNames.size(), std::size_t(2));
        // Stretching the selection upwards leaves the lowest selected row as it is:
        // Play would play the row already played, so nothing is played.
        t.key(Qt::Key_Up, Qt::ShiftModifier);
        QTest::qWait(4 * SampleListView::auditionDelayMs);
        QCOMPARE(t.media.fileNames.size(), std::size_t(2));
        // A double-click plays at once, and the move it made plays nothing more.
        t.doubleClick(1);
        QCOMPARE(t.media.fileNames.back(), t.file("b.wav"));
        QTest::qWait(4 * SampleListView::auditionDelayMs);
        QCOMPARE(t.media.fileNames.size(), std::size_t(3));
        // Off again from the row menu: moving plays nothing.
        QCOMPARE(t.rowMenuItem(QStringLiteral("Play on selection")), mode);
        mode->trigger();
        t.key(Qt::Key_Down);
        QTest::qWait(4 * SampleListView::auditionDelayMs);
        QCOMPARE(t.media.fileNames.size(), std::size_t(3));
    }

    void homeAndEndGoToTheFirstAndLastRow() {
        Window t({"a.wav", "b.wav", "c.wav", "d.wav"});
        QTest::mouseClick(t.list->viewport(), Qt::LeftButton, {}, t.at(1, SizeColumn));
        t.key(Qt::Key_End);
        QCOMPARE(t.list->currentIndex().row(), 3);
        QCOMPARE(t.list->currentIndex().column(), int(SizeColumn));
        QCOMPARE(t.selected(), std::vector<int>{3});
        t.key(Qt::Key_Home, Qt::ShiftModifier);
        QCOMPARE(t.list->currentIndex().row(), 0);
        QCOMPARE(t.selected(), (std::vector<int>{0, 1, 2, 3}));
    }

    void typeAheadLooksAtTheNameColumnOnly() {
        Window t({"apple.wav", "berry.wav", "grape.wav"});
        describeRow(t.w.app(), 1, "gold");
        t.w.app().rows().settle();
        QTest::mouseClick(t.list->viewport(), Qt::LeftButton, {}, t.at(0, DescriptionColumn));
        QCOMPARE(t.list->currentIndex().column(), int(DescriptionColumn));
        t.key(Qt::Key_G);
        QCOMPARE(t.list->currentIndex().row(), 2);
        QCOMPARE(t.selected(), std::vector<int>{2});
    }

    void menuShortcutsAreShownAndRunTheirCommands() {
        Window t({"a.wav", "b.wav", "c.wav"});
        const std::pair<int, QKeySequence> shown[] = {
            {command::newDatabase, QKeySequence(Qt::CTRL | Qt::Key_N)},
            {command::openDatabase, QKeySequence(Qt::CTRL | Qt::Key_O)},
            {command::save, QKeySequence(Qt::CTRL | Qt::Key_S)},
            {command::saveAs, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
            {command::exit, QKeySequence(Qt::CTRL | Qt::Key_Q)},
            {command::deleteReference, QKeySequence(Qt::Key_Delete)},
            {command::changeDescription, QKeySequence(Qt::Key_F2)},
            {command::help, QKeySequence(Qt::Key_F1)},
            {command::deleteFile, QKeySequence()},
            {command::copyFile, QKeySequence()},
        };
        for (const auto& [id, keys] : shown)
            QCOMPARE(t.w.menuAction(id)->shortcut(), keys);

        // Delete removes the reference, never the file.
        t.select({1});
        t.key(Qt::Key_Delete);
        QCOMPARE(t.names(), (std::vector<std::string>{"a.wav", "c.wav"}));
        QVERIFY(fileExists(t.file("b.wav")));
        QCOMPARE(t.w.entryCounter->text(), QStringLiteral("2"));
        t.select({0});
        t.dialogs.descriptionAnswers.push_back(std::string("crisp"));
        t.key(Qt::Key_F2);
        QCOMPARE(t.dialogs.descriptionsAsked, std::vector<std::string>{""});
        QCOMPARE(t.cell(0, DescriptionColumn).data().toString(), QStringLiteral("crisp"));
        t.key(Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(t.selected(), (std::vector<int>{0, 1}));
        t.key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(t.dialogs.saveShown, 1); // no file yet: Save asks as Save as does
        t.key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(t.dialogs.saveShown, 2);
        // The deletion is not saved: Open and New ask first.
        t.dialogs.saveChangesAnswers = {SaveChangesAnswer::Discard, SaveChangesAnswer::Discard};
        t.key(Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(t.dialogs.saveChangesAsked, 1);
        QCOMPARE(t.dialogs.openShown, 1);
        t.key(Qt::Key_F1);
        QVERIFY(t.w.helpViewer() != nullptr && t.w.helpViewer()->isVisible());
        t.w.helpViewer()->close();
        t.w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&t.w));
        t.list->setFocus();
        t.key(Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(t.dialogs.saveChangesAsked, 2);
        QCOMPARE(t.list->model()->rowCount(), 0);
        QVERIFY(fileExists(t.file("a.wav")));
        t.key(Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(t.dialogs.saveChangesAsked, 2);
        QVERIFY(!t.w.isVisible());
    }

    // The Play menu and Edit's Copy and Select all carry the keys the list always
    // had; Space and Escape stay the list's own, so a text field still types them.
    void playAndEditMenusCarryTheListsKeys() {
        Window t({"a.wav", "b.wav", "c.wav"});
        auto menuItems = [&](const QString& title) {
            QStringList out;
            for (QAction* top : t.w.menuBar()->actions())
                if (top->text() == title)
                    for (QAction* a : top->menu()->actions())
                        if (!a->isSeparator())
                            out << a->text() + QLatin1Char('|') + a->shortcut().toString() +
                                       (a->isCheckable() ? QStringLiteral("|checkable") : "");
            return out;
        };
        QCOMPARE(menuItems(QStringLiteral("&Play")),
                 QStringList({"Play|Space", "Play all|", "Stop|Esc",
                              "Play on selection|Ctrl+P|checkable", "Find|Ctrl+Shift+F",
                              "Find next|F3", "Find previous|Shift+F3"}));
        const QStringList edit = menuItems(QStringLiteral("&Edit"));
        QVERIFY(edit.contains(QStringLiteral("Copy|Ctrl+C")));
        QVERIFY(edit.contains(QStringLiteral("Select all|Ctrl+A")));

        QAction* play = t.w.menuAction(command::play);
        t.select({0, 1});
        play->trigger();
        QCOMPARE(t.media.fileNames, std::vector<std::string>{t.file("b.wav")});
        t.playerOpens();
        t.w.menuAction(command::stop)->trigger();
        QCOMPARE(t.media.stops, 1);
        t.w.menuAction(command::playAll)->trigger();
        QCOMPARE(t.media.fileNames.back(), t.file("a.wav"));
        t.list->selectAllAction()->trigger();
        QCOMPARE(t.selected(), (std::vector<int>{0, 1, 2}));
        t.list->copyAction()->trigger();
        QCOMPARE(QGuiApplication::clipboard()->mimeData()->urls().size(), 3);
        t.list->findAction()->trigger();
        QVERIFY(t.list->findBar()->isVisible());
        t.key(Qt::Key_Escape);

        // Space typed into the filter field is a space; nothing is played or stopped.
        const std::size_t handedOver = t.media.fileNames.size();
        const int stops = t.media.stops;
        t.w.filterField->setFocus();
        t.key(Qt::Key_A);
        t.key(Qt::Key_Space);
        QCOMPARE(t.w.filterField->text(), QStringLiteral("a "));
        t.key(Qt::Key_Escape);
        QCOMPARE(t.media.fileNames.size(), handedOver);
        QCOMPARE(t.media.stops, stops);
    }

    // Alt and the underlined letter of a menu's title open that menu.
    void altAndALetterOpenEachMenu() {
        Window t({"a.wav"});
        const std::pair<Qt::Key, const char*> menus[] = {{Qt::Key_D, "&Database"},
                                                         {Qt::Key_E, "&Edit"},
                                                         {Qt::Key_V, "&View"},
                                                         {Qt::Key_P, "&Play"},
                                                         {Qt::Key_H, "&Help"}};
        for (const auto& [letter, title] : menus) {
            QMenu* menu = nullptr;
            for (QAction* top : t.w.menuBar()->actions())
                if (top->text() == QLatin1String(title))
                    menu = top->menu();
            QVERIFY2(menu != nullptr, title);
            t.list->setFocus();
            QTest::keyClick(&t.w, letter, Qt::AltModifier);
            QTRY_VERIFY2(menu->isVisible(), title);
            menu->hide();
            QTRY_VERIFY(!menu->isVisible());
        }
    }

    // The playing row's Name cell carries an icon, bold letters and ", playing" for a
    // screen reader, until its sound ends; Play all scrolls the list (up or down only)
    // to each row it plays, unless the user scrolled it lately.
    void thePlayingRowIsMarkedAndPlayAllFollowsIt() {
        std::vector<std::string> names;
        for (int i = 0; i < 40; ++i)
            names.push_back("r" + std::to_string(100 + i) + ".wav");
        Window t(names);
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(t.list);
        auto marked = [&] {
            std::vector<int> rows;
            for (int row = 0; row < t.list->model()->rowCount(); ++row) {
                const QModelIndex name = t.cell(row);
                const bool icon = name.data(Qt::DecorationRole).isValid();
                const bool bold = name.data(Qt::FontRole).value<QFont>().bold();
                const QString spoken =
                    list->tableInterface()->cellAt(row, NameColumn)->text(QAccessible::Name);
                if (icon || bold || spoken.endsWith(QLatin1String(", playing"))) {
                    [&] {
                        QVERIFY(icon && bold);
                        QCOMPARE(spoken, name.data().toString() + QStringLiteral(", playing"));
                    }();
                    rows.push_back(row);
                }
                for (int column = 1; column < ColumnCount; ++column)
                    if (t.cell(row, column).data(Qt::DecorationRole).isValid())
                        rows.push_back(-1);
            }
            return rows;
        };
        // Whole, from top to bottom: the columns may lie left of the view.
        auto inView = [&](int row) {
            const QRect at = t.list->visualRect(t.cell(row));
            return at.top() >= 0 && at.bottom() < t.list->viewport()->height();
        };
        auto playerFinishes = [&] {
            t.media.playing = false;
            onMediaStateChange(t.w.app());
        };

        // Play: marked from the player's report that it is open until the sound ends.
        t.select({2});
        t.key(Qt::Key_Space);
        QVERIFY(marked().empty());
        t.playerOpens();
        QCOMPARE(marked(), std::vector<int>{2});
        playerFinishes();
        QVERIFY(marked().empty());
        // and until Stop.
        t.key(Qt::Key_Space);
        t.playerOpens();
        QCOMPARE(marked(), std::vector<int>{2});
        t.key(Qt::Key_Escape);
        QVERIFY(marked().empty());

        // Play all: the list follows the row playing, and only up or down.
        t.w.runCommand(32777); // View > Path: the columns are wider than the list
        t.list->horizontalScrollBar()->setValue(t.list->horizontalScrollBar()->maximum() / 2);
        const int across = t.list->horizontalScrollBar()->value();
        QVERIFY(!inView(39));
        t.w.runCommand(command::playAll);
        t.playerOpens();
        QCOMPARE(marked(), std::vector<int>{0});
        for (int row = 1; row < 30; ++row) {
            playerFinishes();
            t.playerOpens();
        }
        QCOMPARE(marked(), std::vector<int>{29});
        QVERIFY(inView(29));
        QVERIFY(!inView(0));
        QCOMPARE(t.list->horizontalScrollBar()->value(), across);

        // The user scrolls back to the top with the wheel: the list stays there.
        for (int turn = 0; turn < 20; ++turn) {
            QWheelEvent wheel(QPointF(10, 10), t.list->viewport()->mapToGlobal(QPointF(10, 10)),
                              QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(t.list->viewport(), &wheel);
        }
        QVERIFY(inView(0));
        playerFinishes();
        t.playerOpens();
        QCOMPARE(marked(), std::vector<int>{30});
        QVERIFY(inView(0));
        QVERIFY(!inView(30));
        // Once the pause is over, it follows again.
        t.list->setFollowPause(100);
        QTest::qWait(150);
        playerFinishes();
        t.playerOpens();
        QVERIFY(inView(31));
        // The last sound ends: nothing is marked.
        for (int row = 32; row < 40; ++row) {
            playerFinishes();
            t.playerOpens();
        }
        QCOMPARE(marked(), std::vector<int>{39});
        playerFinishes();
        QVERIFY(marked().empty());
        QCOMPARE(t.w.app().playback.playAllIndex, -1);
    }

    void rowMenuRunsTheCommandsOnTheSelectedRows() {
        Window t({"a.wav", "b.wav", "c.wav", "d.wav"});
        QStringList items;
        for (QAction* action : t.list->rowMenu()->actions())
            items << (action->isSeparator()
                          ? QStringLiteral("-")
                          : action->text() + QLatin1Char('|') + action->shortcut().toString());
        QCOMPARE(items, QStringList({"Play|Space", "Play all|", "Stop|Esc", "-", "Copy file...|",
                                     "Delete reference|Del", "Change description...|F2",
                                     "Relink folder...|", "-", "Play on selection|Ctrl+P",
                                     "Show in folder|", "-", "Delete file|"}));

        // A right click on a row outside the selection selects it and opens the menu;
        // one inside the selection keeps it.
        t.select({0, 1});
        QTest::mousePress(t.list->viewport(), Qt::RightButton, {}, t.at(2));
        QTest::mouseRelease(t.list->viewport(), Qt::RightButton, {}, t.at(2));
        QContextMenuEvent onRow(QContextMenuEvent::Mouse, t.at(2),
                                t.list->viewport()->mapToGlobal(t.at(2)));
        QApplication::sendEvent(t.list->viewport(), &onRow);
        QVERIFY(t.list->rowMenu()->isVisible());
        QCOMPARE(t.selected(), std::vector<int>{2});
        t.list->rowMenu()->hide();
        t.select({1, 3});
        QTest::mousePress(t.list->viewport(), Qt::RightButton, {}, t.at(1));
        QTest::mouseRelease(t.list->viewport(), Qt::RightButton, {}, t.at(1));
        QCOMPARE(t.selected(), (std::vector<int>{1, 3}));

        t.rowMenuItem(QStringLiteral("Play"))->trigger();
        QCOMPARE(t.media.fileNames.back(), t.file("d.wav"));
        t.rowMenuItem(QStringLiteral("Stop"))->trigger();
        QCOMPARE(t.media.stops, 1);
        t.rowMenuItem(QStringLiteral("Play all"))->trigger();
        QCOMPARE(t.media.fileNames.back(), t.file("a.wav"));
        QCOMPARE(t.w.messageField->text(), QStringLiteral("Playing a.wav"));
        t.rowMenuItem(QStringLiteral("Show in folder"))->trigger();
        QCOMPARE(t.fileManager.shown, std::vector<std::string>{t.file("d.wav")});

        const std::string out = t.dir.mkdir("out");
        t.dialogs.copyDestination = ChosenPath{out + "/chosen files", "chosen files"};
        t.rowMenuItem(QStringLiteral("Copy file..."))->trigger();
        QVERIFY(fileExists(out + "/b.wav") && fileExists(out + "/d.wav"));
        QVERIFY(!fileExists(out + "/a.wav"));
        t.rowMenuItem(QStringLiteral("Change description..."))->trigger();
        QCOMPARE(t.dialogs.descriptionsAsked.size(), std::size_t(2));
        t.select({3});
        t.rowMenuItem(QStringLiteral("Delete reference"))->trigger();
        QCOMPARE(t.names(), (std::vector<std::string>{"a.wav", "b.wav", "c.wav"}));
        QVERIFY(fileExists(t.file("d.wav")));
        t.select({0});
        t.rowMenuItem(QStringLiteral("Delete file"))->trigger();
        QCOMPARE(t.names(), (std::vector<std::string>{"b.wav", "c.wav"}));
        QVERIFY(!fileExists(t.file("a.wav")));

        // Show in folder with Play's rules: a selection, and a file that exists.
        t.dialogs.messages.clear();
        std::filesystem::remove(t.file("c.wav"));
        t.select({1});
        t.rowMenuItem(QStringLiteral("Show in folder"))->trigger();
        t.select({});
        t.rowMenuItem(QStringLiteral("Show in folder"))->trigger();
        QCOMPARE(t.dialogs.messages,
                 (std::vector<std::string>{"File not found : \n" + t.file("c.wav"),
                                           "No file(s) selected"}));
        QCOMPARE(t.fileManager.shown.size(), std::size_t(1));
    }

    void copyAndDragOfferTheFilesByteForByte() {
        // A name whose bytes are not UTF-8 (Latin-1 "Bär"), and one with a space.
        const std::string latin1 = "B\xE4r.wav";
        Window t({latin1, "a b.wav", "c.wav"});
        QCOMPARE(t.list->model()->rowCount(), 3);
        const QByteArray folder =
            "file://" +
            QUrl::toPercentEncoding(QByteArray::fromStdString(t.dir.file("s")), "/!$&'()*+,;=:@");
        const QByteArray uris = folder + "/a%20b.wav\r\n" + folder + "/B%E4r.wav\r\n";
        // The text is valid UTF-8: the byte that is no UTF-8 shows as U+FFFD.
        const QByteArray paths =
            QByteArray::fromStdString(t.file("a b.wav") + "\n" + t.file("B\xEF\xBF\xBDr.wav"));

        t.select({0, 1});
        t.key(Qt::Key_C, Qt::ControlModifier);
        const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
        QVERIFY(copied != nullptr);
        QCOMPARE(copied->data(QStringLiteral("text/uri-list")), uris);
        QCOMPARE(copied->data(QStringLiteral("text/plain")), paths);
        QCOMPARE(copied->data(QStringLiteral("x-special/gnome-copied-files")),
                 "copy\n" + folder + "/a%20b.wav\n" + folder + "/B%E4r.wav");
        QCOMPARE(copied->urls().size(), 2);

        struct Drag {
            QByteArray uris, text;
            Qt::DropActions supported;
            Qt::DropAction proposed = Qt::IgnoreAction;
        };
        std::vector<Drag> drags;
        t.list->setDragRunner(
            [&drags](QDrag& drag, Qt::DropActions supported, Qt::DropAction proposed) {
                drags.push_back({drag.mimeData()->data(QStringLiteral("text/uri-list")),
                                 drag.mimeData()->data(QStringLiteral("text/plain")), supported,
                                 proposed});
            });
        auto dragFrom = [&](int row, int distance) {
            QTest::mousePress(t.list->viewport(), Qt::LeftButton, {}, t.at(row));
            const QPoint to = t.at(row) + QPoint(distance, 0);
            QMouseEvent move(QEvent::MouseMove, to, t.list->viewport()->mapToGlobal(to),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(t.list->viewport(), &move);
            QTest::mouseRelease(t.list->viewport(), Qt::LeftButton, {}, to);
        };
        // A move shorter than the drag distance starts nothing.
        dragFrom(0, QApplication::startDragDistance() / 2);
        QVERIFY(drags.empty());
        t.select({0, 1});
        dragFrom(1, QApplication::startDragDistance() + 2);
        QCOMPARE(drags.size(), std::size_t(1));
        QCOMPARE(drags[0].uris, uris);
        QCOMPARE(drags[0].text, paths);
        QCOMPARE(drags[0].supported, Qt::DropActions(Qt::CopyAction));
        QCOMPARE(drags[0].proposed, Qt::CopyAction);
        // A row outside the selection is selected by the press and dragged alone.
        dragFrom(2, QApplication::startDragDistance() + 2);
        QCOMPARE(drags.size(), std::size_t(2));
        QCOMPARE(drags[1].uris, folder + "/c.wav\r\n");
        QVERIFY(fileExists(t.file(latin1)) && fileExists(t.file("a b.wav")));
        QCOMPARE(t.list->model()->rowCount(), 3);
    }

    void findSelectsEveryRowHoldingTheText() {
        Window t({"Kick01.wav", "kick10.wav", "pad.wav", "snare.wav", "tom.wav"});
        describeRow(t.w.app(), 3, "layer with a KICK");
        t.w.app().rows().settle();
        // Rows 0, 1 by name, 3 by description.
        FindBar* bar = t.list->findBar();
        QVERIFY(bar->isHidden());
        const QRect listPlace = t.list->geometry();
        const int rowsHeight = t.list->viewport()->height();
        t.key(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(bar->isVisible());
        QCOMPARE(QApplication::focusWidget(), bar->edit());
        // The bar takes the foot of the list without covering a row.
        QVERIFY(t.list->viewport()->geometry().bottom() < bar->geometry().top());
        QVERIFY(bar->geometry().bottom() < t.list->height());
        QCOMPARE(t.list->geometry(), listPlace);

        QTest::keyClicks(bar->edit(), QStringLiteral("kick"));
        QCOMPARE(t.selected(), (std::vector<int>{0, 1, 3}));
        QCOMPARE(t.list->currentIndex().row(), 0);
        QCOMPARE(t.w.messageField->text(), QStringLiteral("3 found"));
        t.key(Qt::Key_Return);
        QCOMPARE(t.list->currentIndex().row(), 1);
        t.key(Qt::Key_F3);
        QCOMPARE(t.list->currentIndex().row(), 3);
        t.key(Qt::Key_F3);
        QCOMPARE(t.list->currentIndex().row(), 0); // round the end
        t.key(Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(t.list->currentIndex().row(), 3);
        t.key(Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(t.list->currentIndex().row(), 1);
        QCOMPARE(t.selected(), (std::vector<int>{0, 1, 3}));
        // Keys stay in the bar: Delete and Space edit the text, Down does not move the list.
        t.key(Qt::Key_Space);
        t.key(Qt::Key_Backspace);
        t.key(Qt::Key_Home);
        t.key(Qt::Key_Delete);
        t.key(Qt::Key_Down);
        QCOMPARE(bar->edit()->text(), QStringLiteral("ick"));
        QCOMPARE(t.list->currentIndex().row(), 0); // the first found, where "ick" put it
        QCOMPARE(t.list->model()->rowCount(), 5);
        QVERIFY(t.media.fileNames.empty());

        // Path and letter case: every row lies in the folder s.
        bar->edit()->setText(QStringLiteral("/S"));
        QCOMPARE(t.selected(), (std::vector<int>{0, 1, 2, 3, 4}));
        bar->edit()->setText(QStringLiteral("no such text"));
        QVERIFY(t.selected().empty());
        QCOMPARE(t.w.messageField->text(), QStringLiteral("0 found"));
        t.key(Qt::Key_F3); // nothing to go to
        bar->edit()->setText(QStringLiteral("KICK"));

        // Escape closes the bar, and "N found" goes with it; the commands act on the
        // rows found.
        t.key(Qt::Key_Escape);
        QVERIFY(bar->isHidden());
        QCOMPARE(t.w.messageField->text(), QString());
        QCOMPARE(QApplication::focusWidget(), t.list);
        QCOMPARE(t.list->viewport()->height(), rowsHeight);
        t.key(Qt::Key_Space);
        QCOMPARE(t.media.fileNames, std::vector<std::string>{t.file("snare.wav")});
        t.key(Qt::Key_Delete);
        QCOMPARE(t.names(), (std::vector<std::string>{"pad.wav", "tom.wav"}));
        // F3 after the rows changed looks again and finds nothing.
        t.key(Qt::Key_F3);
        QVERIFY(t.selected().empty());
    }

    void theHelpPageListsEveryShortcut() {
        Window t({"a.wav"});
        t.w.runCommand(command::help);
        const QString help = t.w.helpViewer()->browser()->toPlainText();
        QStringList missing;
        for (QAction* action : t.w.findChildren<QAction*>())
            for (const QKeySequence& keys : action->shortcuts())
                if (!help.contains(keys.toString(QKeySequence::NativeText)))
                    missing << action->text() + QLatin1Char(' ') + keys.toString();
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
        for (const char* gesture : {"double-click", "Enter", "right click", "Drag rows", "F3"})
            QVERIFY2(help.contains(QLatin1String(gesture)), gesture);
        QVERIFY(!help.contains(QStringLiteral("Alt+Space, or a right click")));
    }

    void theRowUnderTheMouseShowsItsFullPath() {
        Window t({"a.wav", "b.wav"});
        QHelpEvent onRow(QEvent::ToolTip, t.at(1, SizeColumn),
                         t.list->viewport()->mapToGlobal(t.at(1, SizeColumn)));
        QApplication::sendEvent(t.list->viewport(), &onRow);
        QTRY_COMPARE(QToolTip::text(), QString::fromStdString(t.file("b.wav")));
        const QPoint below(5, t.list->viewport()->height() - 2);
        QHelpEvent offRows(QEvent::ToolTip, below, t.list->viewport()->mapToGlobal(below));
        QApplication::sendEvent(t.list->viewport(), &offRows);
        QTRY_VERIFY(QToolTip::text().isEmpty());
    }
};

QTEST_MAIN(ListGesturesTest)
#include "list_gestures_test.moc"
