/*
 * Drives a real main window, backed by scripted dialogs and fake media, and checks its layout,
 * menus, list, settings, progress bar and closing behaviour from the outside. Tests build their
 * own window through window(), then act on it by mouse, key, command id or the App object behind
 * it, and read the result back from the widgets or the settings. Tests of modal dialogs work the
 * other way round: they queue a zero timer first, because the call that opens the dialog blocks
 * until the queued code has answered it. The scripted dialogs are shared by all tests in the
 * object, so a test that counts questions or messages resets them before it starts.
 */
#include "support/fakes.h"
#include "support/temp_dir.h"
#include "ui/dialog_units.h"
#include "ui/main_app.h"
#include "ui/main_dialog.h"
#include "ui/options_dialog.h"
#include "ui/pictures.h"
#include "ui/qt_dialogs.h"
#include "ui/template_dialogs.h"
#include "ui/text_bytes.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace kalvendo;

// Qt Test runs the private slots below as test cases, apart from initTestCase() and the slot
// ending in _data, which it treats specially. The fakes are members, so they outlive the windows,
// which are locals of the slots and hold pointers to them.
class MainWindowTest : public QObject {
    Q_OBJECT

    test::ScriptedDialogs dialogs;
    test::FakeMedia media;

    // Gives the caller a fresh window to own, so settings, rows and column widths changed in one
    // test do not reach the next through the window. It is not shown yet; tests that need focus,
    // real clicks or live resizing call show() themselves.
    std::unique_ptr<MainDialog> window() { return std::make_unique<MainDialog>(&dialogs, &media); }

  private slots:
    // Runs once before the first test. The substitutions have to be in place before a window is
    // built, since the layout is measured from the window's font.
    void initTestCase() { MainApp::installFontSubstitutions(); }

    void startState() {
        auto w = window();
        // A width of 0 means the column exists but is hidden. Path, Date and Medium start that
        // way, while the model still reports all ten columns.
        const int widths[] = {120, 0, 80, 80, 0, 40, 70, 80, 170, 0};
        const char* titles[] = {"Name", "Path", "Size",      "Time",        "Date",
                                "Bit",  "M/S",  "Frequency", "Description", "Medium"};
        QCOMPARE(w->sampleList->model()->columnCount(), 10);
        for (int c = 0; c < 10; ++c) {
            QCOMPARE(w->sampleList->columnWidth(c), widths[c]);
            QCOMPARE(w->sampleList->model()->headerData(c, Qt::Horizontal).toString(),
                     QString::fromLatin1(titles[c]));
        }
        QCOMPARE(w->sampleList->model()->rowCount(), 0);
        QCOMPARE(w->entryCounter->text(), QStringLiteral("0"));
        QCOMPARE(w->entriesLabel->text(), QStringLiteral("entries"));
        QCOMPARE(w->messageField->text(), QString());
        // An idle bar stands at its maximum, so it looks full rather than empty before the first
        // scan.
        QCOMPARE(w->progressBar->value(), w->progressBar->maximum());
        const Settings& s = w->app().settings;
        QCOMPARE(s.scanSubdirectories, true);
        QCOMPARE(s.sizeInBytes, false);
        QCOMPARE(s.sizeInKilobytes, true);
        QCOMPARE(s.autoDeleteInvalid, false);
        QCOMPARE(w->windowTitle(), QStringLiteral("Kalvendo 1.0"));
        QVERIFY(w->sampleList->horizontalHeader()->sectionsClickable());
        // The list starts sorted by name, and the header has to say so before anyone has clicked a
        // title.
        QCOMPARE(w->sampleList->horizontalHeader()->sortIndicatorSection(), 0);
        QCOMPARE(w->sampleList->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
        QCOMPARE(w->sampleList->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(w->sampleList->editTriggers(), QAbstractItemView::NoEditTriggers);
    }

    void layoutFollowsTheTemplate() {
        auto w = window();
        // The expected places are worked out from the window's own font, so the test holds for
        // whatever font the machine supplies. The vertical units fit together: the filter field
        // ends at 4 + 12 = 16 and the list starts at 17; the message field ends at 148 + 12 = 160,
        // where the progress bar starts.
        const DialogUnits du(w->font());
        // With a base of zero, every expected rectangle below would shrink to nothing and the
        // comparisons would mean little.
        QVERIFY(du.baseX > 0 && du.baseY > 0);
        QCOMPARE(w->centralWidget()->size(), du.size(392, 176));
        // The filter field above the list, in the top of the list's place.
        QCOMPARE(w->filterField->geometry(), du.rect(4, 4, 332, 12));
        QCOMPARE(w->sampleList->geometry(), du.rect(4, 17, 332, 129));
        // Only the positions of the picture buttons are in dialog units. Their sizes are fixed in
        // pixels by their pictures and are checked in a test of their own.
        QCOMPARE(w->playButton->pos(), QPoint(du.x(74), du.y(154)));
        QCOMPARE(w->scanHdButton->pos(), QPoint(du.x(342), du.y(30)));
        QCOMPARE(w->progressBar->geometry(), du.rect(184, 160, 204, 12));
        QCOMPARE(w->messageField->geometry(), du.rect(181, 148, 206, 12));
        QCOMPARE(w->minimumSize(), w->size());
        // Relative placement: the list on the left, the scan buttons to its right.
        QVERIFY(w->scanHdButton->x() > w->sampleList->geometry().right());
        QVERIFY(w->playAllButton->x() > w->playButton->geometry().right());
        QVERIFY(w->stopButton->x() > w->playAllButton->x());
        QVERIFY(w->scanCdButton->y() > w->scanHdButton->geometry().bottom());
    }

    // A larger window gives the list all the extra room; the controls right of it
    // keep to the right edge and those below it to the bottom edge, with their sizes.
    // Back at the starting size, everything is where it began.
    void theListTakesTheRoomOfALargerWindow() {
        auto w = window();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QWidget* client = w->centralWidget();
        // Direct children only: the inner parts of the list, such as its headers, have coordinates
        // relative to another parent and could not be compared with the client area.
        QList<QWidget*> controls = client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        // Remembers where each control stood before the resize; all later expectations are offsets
        // from these rectangles.
        std::map<QWidget*, QRect> start;
        for (QWidget* c : controls)
            start[c] = c->geometry();
        const QSize startSize = w->size();
        const QSize extra(90, 150); // within the offscreen screen
        w->resize(startSize + extra);
        // Polls instead of comparing once, because a resize may take effect only after events have
        // been processed. The client area starts at its minimum size, so the window's growth of 90
        // by 150 must appear there in full, with nothing lost to the menu bar.
        QTRY_COMPARE(client->size(), client->minimumSize() + extra);
        // Climbs from the list to the ancestor that is a direct child of the client area, as only
        // those have an entry in the map. Looking up another widget would silently insert an empty
        // rectangle. If the list is itself a direct child, the loop does not run.
        QWidget* listArea = w->sampleList;
        while (listArea->parentWidget() != client)
            listArea = listArea->parentWidget();
        QCOMPARE(listArea->geometry(),
                 QRect(start[listArea].topLeft(), start[listArea].size() + extra));
        // These move right by 90 and keep their vertical position and size.
        for (QWidget* c :
             {static_cast<QWidget*>(w->scanHdButton), static_cast<QWidget*>(w->scanCdButton),
              static_cast<QWidget*>(w->helpButton)})
            QCOMPARE(c->geometry(), start[c].translated(extra.width(), 0));
        // These move down by 150 and keep their horizontal position and size, so the progress bar
        // does not grow with the window.
        for (QWidget* c :
             {static_cast<QWidget*>(w->playButton), static_cast<QWidget*>(w->stopButton),
              static_cast<QWidget*>(w->progressBar), static_cast<QWidget*>(w->messageField),
              static_cast<QWidget*>(w->entryCounter)})
            QCOMPARE(c->geometry(), start[c].translated(0, extra.height()));
        // Every control stays inside the window.
        for (QWidget* c : controls)
            QVERIFY(client->rect().contains(c->geometry()));
        w->resize(startSize);
        QTRY_COMPARE(w->size(), startSize);
        for (QWidget* c : controls)
            QCOMPARE(c->geometry(), start[c]);
        // It cannot be made smaller than that.
        w->resize(startSize - QSize(100, 100));
        QTRY_COMPARE(w->size(), startSize);
    }

    // Each button must have exactly the size of its two pictures, so nothing is scaled or cut off.
    // The accessible name matters because the button's caption is part of the picture, where a
    // screen reader cannot find it.
    void pictureButtonsHaveTheirPicturesSizesAndNames() {
        auto w = window();
        struct {
            PictureButton* button;
            QSize size;
            const char* spoken;
            int id;
        } cases[] = {{w->playButton, {32, 31}, "Play", 1002},
                     {w->playAllButton, {104, 31}, "Play all", 1003},
                     {w->stopButton, {32, 31}, "Stop", 1011},
                     {w->scanHdButton, {87, 52}, "Scan HD", 1005},
                     {w->scanCdButton, {87, 52}, "Scan CD", 1006},
                     {w->helpButton, {87, 31}, "Help", 57670}};
        for (const auto& c : cases) {
            QCOMPARE(c.button->size(), c.size);
            QCOMPARE(c.button->upPicture().size(), c.size);
            QCOMPARE(c.button->downPicture().size(), c.size);
            // The two pictures must differ, or a press would give no visible feedback.
            QVERIFY(c.button->upPicture().toImage() != c.button->downPicture().toImage());
            QCOMPARE(c.button->accessibleName(), QString::fromLatin1(c.spoken));
            // The ids are the same numbers the menu entries carry and runCommand() takes: 1002 is
            // Play both here and in the Play menu.
            QCOMPARE(c.button->property("commandId").toInt(), c.id);
        }
        QCOMPARE(w->sampleList->accessibleName(), QStringLiteral("Samples"));
        QCOMPARE(w->messageField->accessibleName(), QStringLiteral("Message"));
        QCOMPARE(w->entryCounter->accessibleName(), QStringLiteral("Entry counter"));
        QCOMPARE(w->progressBar->accessibleName(), QStringLiteral("Progress"));
    }

    void menuItemsCarryTheirIds() {
        auto w = window();
        const QList<QAction*> bar = w->menuBar()->actions();
        QCOMPARE(bar.size(), 5);
        // Flattens a menu into "text=id" strings, with "-" for a separator, so one comparison
        // fixes texts, ids and order together. An action without the commandId property yields an
        // empty string after the equals sign, which is why entries such as "Copy=" are expected
        // below.
        auto items = [](QAction* top) {
            QStringList out;
            for (QAction* a : top->menu()->actions())
                out << (a->isSeparator()
                            ? QStringLiteral("-")
                            : a->text() + QLatin1Char('=') + a->property("commandId").toString());
            return out;
        };
        // The two separators in a row are expected as they stand; removing one of them makes this
        // comparison fail.
        QCOMPARE(items(bar[0]),
                 QStringList({"New Database=32775", "Open Database=32776", "-", "Save...=57603",
                              "Save as...=57604", "-", "-", "Exit=57665"}));
        QCOMPARE(
            items(bar[1]),
            QStringList({"Copy file=32781", "Delete file=32771", "Delete reference=32782", "-",
                         "Change description=32787", "Find duplicates=33202",
                         "Select all but the first of each group=33201", "Relink folder...=33002",
                         "-", "Copy=", "Select all=", "-", "Options...=32792"}));
        QCOMPARE(items(bar[2]), QStringList({"Name=32785",
                                             "Path=32777",
                                             "Size=32794",
                                             "Time=32795",
                                             "Date=32793",
                                             "Bit=32788",
                                             "Mono/Stereo=32789",
                                             "Frequency=32786",
                                             "Description=32790",
                                             "Medium=32791",
                                             "-",
                                             "Loudness=33211",
                                             "Peak=33212",
                                             "Tempo=33213",
                                             "Key=33214",
                                             "Loop=33215",
                                             "Embedded description=33216",
                                             "Media=33003",
                                             "-",
                                             "Preview pane="}));
        QCOMPARE(items(bar[3]),
                 QStringList({"Play=1002", "Play all=1003", "Stop=1011", "-",
                              "Play on selection=", "-", "Find=", "Find next=", "Find previous="}));
        QStringList titles;
        for (QAction* top : bar)
            titles << top->text();
        QCOMPARE(titles, QStringList({"&Database", "&Edit", "&View", "&Play", "&Help"}));
        QCOMPARE(items(bar[4]), QStringList({"Help=57670", "About Kalvendo...=16"}));
        const QList<QAction*> system = w->systemMenu()->actions();
        // Only the end of the system menu is checked: a separator, then the about entry. Whatever
        // comes before them may vary.
        QVERIFY(system[system.size() - 2]->isSeparator());
        QCOMPARE(system.last()->text(), QString::fromUtf8("Inf&o über Kalvendo..."));
    }

    void viewMenuTogglesColumnWidths() {
        auto w = window();
        // 32777 is the Path entry of the View menu. The column starts hidden, so the entry must
        // start unchecked.
        QAction* path = w->menuAction(32777);
        QVERIFY(!path->isChecked());
        path->trigger();
        // Showing the column gives it the fixed width of 160, as its starting width of 0 is no use
        // as a width to return to.
        QCOMPARE(w->sampleList->columnWidth(PathColumn), 160);
        QVERIFY(path->isChecked());
        path->trigger();
        QCOMPARE(w->sampleList->columnWidth(PathColumn), 0);
        QVERIFY(!path->isChecked());
        // A width dragged by hand: the check mark decides, and showing gives the fixed width.
        w->sampleList->setColumnWidth(SizeColumn, 33);
        // The width goes from 33 to 0 and then to 80: the entry is still checked after the drag,
        // so the first command hides the column, and the second does not bring the 33 back.
        w->runCommand(32794);
        QCOMPARE(w->sampleList->columnWidth(SizeColumn), 0);
        w->runCommand(32794);
        QCOMPARE(w->sampleList->columnWidth(SizeColumn), 80);
        // Medium starts hidden, so a single command is enough to show it.
        w->runCommand(32791);
        QCOMPARE(w->sampleList->columnWidth(MediumColumn), 170);
    }

    void optionsClicksFollowTheirRules() {
        auto w = window();
        OptionsDialog* o = w->optionsDialog();
        // A reference into the App, so the checks below see what the dialog writes without
        // fetching the settings again.
        Settings& s = w->app().settings;
        o->showBoxesFromSettings();
        QVERIFY(o->scanSubdirectories->isChecked() && o->kiloByteBox->isChecked());
        QVERIFY(!o->byteBox->isChecked() && !o->autoDelete->isChecked());
        // The dialog is left through reject(), yet the new unit must be in the settings
        // afterwards: Cancel does not take back a click on the size boxes.
        o->byteBox->click();
        o->reject();
        QCOMPARE(s.sizeInBytes, true);
        QCOMPARE(s.sizeInKilobytes, false);
        o->showBoxesFromSettings();
        QVERIFY(o->byteBox->isChecked() && !o->kiloByteBox->isChecked());
        // Clicking the box that is already checked must not clear it. The two boxes act like radio
        // buttons, so one unit is chosen after each click.
        o->byteBox->click();
        QVERIFY(o->byteBox->isChecked() && !o->kiloByteBox->isChecked());
        o->kiloByteBox->click();
        o->kiloByteBox->click();
        QVERIFY(o->kiloByteBox->isChecked() && !o->byteBox->isChecked());
        // This setting changes at the click itself, before the dialog is closed, and the second
        // click changes it back.
        o->scanSubdirectories->click();
        QCOMPARE(s.scanSubdirectories, false);
        o->scanSubdirectories->click();
        o->reject();
        QCOMPARE(s.scanSubdirectories, true);
        // Two clicks cancel each other out, so accept() leaves the setting false; the single click
        // after that makes it true.
        o->autoDelete->click();
        o->autoDelete->click();
        o->accept();
        QCOMPARE(s.autoDeleteInvalid, false);
        o->autoDelete->click();
        o->accept();
        QCOMPARE(s.autoDeleteInvalid, true);
        QCOMPARE(o->windowTitle(), QStringLiteral("Options"));
        QCOMPARE(o->autoDelete->accessibleName(),
                 QStringLiteral("Automatically delete invalid references"));
    }

    void rowsKeepNameOrderAndEachRowItsOwnTexts() {
        auto w = window();
        // Watches the model from here on and fails the test if a change breaks Qt's rules for
        // models. It has to exist before the first row is added, or it would miss those
        // insertions.
        QAbstractItemModelTester tester(&w->rowModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        App& app = w->app();
        // Adds the record to the catalogue and to the list, then calls settle() so that the rows
        // are in place before a cell is read.
        auto add = [&](const char* name, const char* folder, std::int32_t size) {
            SampleRecord r = test::record(name, folder);
            r.sizeBytes = size;
            r.channels = 2;
            r.durationMs = 1005;
            app.catalogue.addTail(r);
            addRow(app, r, KilobyteRounding::Truncated);
            app.rows().settle();
        };
        // Added as b, c, a, B and shown as a, B, b, c: letter case does not separate the names, or
        // B.WAV would come before a.wav. B.WAV stands ahead of b.wav although it was added last,
        // and the paths below prove which of the two is which.
        add("b.wav", "/one", 5000);
        add("c.wav", "/one", 5000);
        add("a.wav", "/one", 1024);
        add("B.WAV", "/two", 2048);
        QAbstractItemModel* m = w->sampleList->model();
        auto cell = [&](int row, int column) { return m->index(row, column).data().toString(); };
        QCOMPARE(m->rowCount(), 4);
        QCOMPARE(cell(0, 0), QStringLiteral("a.wav"));
        QCOMPARE(cell(0, SizeColumn), QStringLiteral("1k"));
        QCOMPARE(cell(1, 0), QStringLiteral("B.WAV"));
        QCOMPARE(cell(1, PathColumn), QStringLiteral("/two"));
        QCOMPARE(cell(2, PathColumn), QStringLiteral("/one"));
        // 1005 ms is written as seconds with three decimals, so the zeros inside the fraction must
        // survive.
        QCOMPARE(cell(1, TimeColumn), QStringLiteral("1.005sec"));
        QCOMPARE(cell(1, ChannelsColumn), QStringLiteral("Stereo"));
        QCOMPARE(cell(1, MediumColumn), QStringLiteral("HDD"));
        // Rows already shown keep their size text when the unit changes.
        app.settings.sizeInKilobytes = false;
        // The size text is made when the row is added. At this point both unit flags are false,
        // and the new row shows the plain byte count; it sorts last, hence row 4.
        add("d.wav", "/one", 5000);
        QCOMPARE(cell(0, SizeColumn), QStringLiteral("1k"));
        QCOMPARE(cell(4, SizeColumn), QStringLiteral("5000"));
    }

    // A click on a column's title sorts by it and shows the indicator, a second
    // click reverses; the selected rows stay selected and the model stays sound.
    void aClickOnAColumnTitleSortsByIt() {
        auto w = window();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QAbstractItemModelTester tester(&w->rowModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        App& app = w->app();
        // b.wav and d.wav share the size 100 on purpose, to show how ties are ordered.
        for (const auto& [name, size] :
             {std::pair{"a.wav", 300}, {"b.wav", 100}, {"c.wav", 200}, {"d.wav", 100}}) {
            SampleRecord r = test::record(name);
            r.sizeBytes = size;
            app.catalogue.addTail(r);
            addRow(app, r, KilobyteRounding::Truncated);
        }
        app.rows().settle();
        QHeaderView* header = w->sampleList->horizontalHeader();
        QAbstractItemModel* m = w->sampleList->model();
        auto namesShown = [&] {
            QStringList out;
            for (int row = 0; row < m->rowCount(); ++row)
                out << m->index(row, 0).data().toString();
            return out;
        };
        w->sampleList->selectRow(0); // a.wav
        // Five pixels in from the left and top edges of the Size title. The position is relative
        // to the header's viewport, so the click must go to that viewport and not to the header
        // itself.
        const QPoint sizeTitle(header->sectionViewportPosition(SizeColumn) + 5, 5);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, sizeTitle);
        // Sizes now run 100, 100, 200, 300. a.wav has moved from row 0 to row 3, and the selection
        // must have moved with it.
        QCOMPARE(namesShown(), QStringList({"b.wav", "d.wav", "c.wav", "a.wav"}));
        QCOMPARE(header->sortIndicatorSection(), int(SizeColumn));
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
        QCOMPARE(app.rowList.selectedRows(), std::vector<int>{3});
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, sizeTitle);
        // Sizes now run 300, 200, 100, 100. This is not the previous list turned upside down: the
        // tied b.wav and d.wav keep their name order in both directions.
        QCOMPARE(namesShown(), QStringList({"a.wav", "c.wav", "b.wav", "d.wav"}));
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(app.rowList.selectedRows(), std::vector<int>{0});
        // Rows added later take their places in the order shown.
        SampleRecord r = test::record("e.wav");
        // 150 belongs between c.wav with 200 and b.wav with 100, so in descending order the new
        // row lands at row 2.
        r.sizeBytes = 150;
        app.catalogue.addTail(r);
        addRow(app, r, KilobyteRounding::Truncated);
        app.rows().settle();
        QCOMPARE(namesShown(), QStringList({"a.wav", "c.wav", "e.wav", "b.wav", "d.wav"}));
    }

    void progressBarCopesWithAnyCount() {
        auto w = window();
        // A second status object on the window's own widgets, so the progress calls can be made
        // without running a scan.
        QtStatus status(w.get(), w->messageField, w->entryCounter, w->progressBar);
        // Three steps of 5 give 600 thousandths, and five steps of 3 stop at 1000 instead of
        // running past the end. Three steps of the largest int round down to 0. With a count of
        // zero or less, the bar stays at 0 however often it is advanced.
        struct {
            int high;
            int steps;
            int expected; // of the bar's maximum, in thousandths
        } cases[] = {{2147483647, 3, 0}, {-5, 3, 0},  {0, 1, 0},
                     {3, 5, 1000},       {5, 3, 600}, {1, 1, 1000}};
        for (const auto& c : cases) {
            status.startProgress(c.high);
            for (int i = 0; i < c.steps; ++i)
                status.advanceProgress();
            // Dividing by the maximum needs it to be non-zero, also after a start with 0 or -5.
            QCOMPARE(w->progressBar->value() * 1000 / w->progressBar->maximum(), c.expected);
        }
    }

    void strayKeysDoNotCloseTheWindow() {
        auto w = window();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->sampleList->setFocus();
        // The window is built like a dialog, where Escape and Return would usually close it; from
        // the list, neither may do so.
        QTest::keyClick(w->sampleList, Qt::Key_Escape);
        QTest::keyClick(w->sampleList, Qt::Key_Return);
        QVERIFY(w->isVisible());
        // Enter on a picture button presses it, as anywhere.
        dialogs.messages.clear();
        w->playButton->setFocus();
        QTest::keyClick(w->playButton, Qt::Key_Return);
        // Nothing is selected, so pressing Play can only lead to this message, which makes it the
        // proof that the key reached the button.
        QTRY_COMPARE(dialogs.messages, std::vector<std::string>{"No file(s) selected"});
        w->runCommand(57665);
        QVERIFY(!w->isVisible());
    }

    // The box has the program's own three buttons; each gives its answer, and
    // Escape is Cancel.
    void saveChangesBoxOffersSaveDiscardAndCancel() {
        QtDialogs real(nullptr);
        // The last entry has no button name and stands for the Escape key.
        const std::pair<const char*, SaveChangesAnswer> answers[] = {
            {"save", SaveChangesAnswer::Save},
            {"discard", SaveChangesAnswer::Discard},
            {"cancel", SaveChangesAnswer::Cancel},
            {nullptr, SaveChangesAnswer::Cancel},
        };
        for (const auto& [button, expected] : answers) {
            QStringList seen;
            // Queued before the box opens, because askToSaveChanges() does not return until the
            // box is answered; the timer fires inside the box's own event loop. The name is
            // captured through an initialiser, as C++17 does not let a lambda capture a structured
            // binding directly.
            QTimer::singleShot(0, [&seen, button = button] {
                QWidget* box = QApplication::activeModalWidget();
                QVERIFY(box);
                for (QPushButton* b : box->findChildren<QPushButton*>())
                    seen << b->text();
                for (QLabel* l : box->findChildren<QLabel*>())
                    if (!l->text().isEmpty())
                        seen << l->text();
                // The button is looked up by its object name, not by its visible text, so a
                // changed caption would fail only the comparison of texts.
                if (button == nullptr)
                    QTest::keyClick(box, Qt::Key_Escape);
                else
                    box->findChild<QPushButton*>(QLatin1String(button))->click();
            });
            QCOMPARE(real.askToSaveChanges(), expected);
            // Sorting makes the comparison independent of the order in which the box creates its
            // buttons and labels.
            seen.sort();
            QCOMPARE(seen, QStringList({"Cancel", "Discard", "Save", "Save changes?"}));
        }
    }

    // The close box and Exit ask about unsaved changes; Cancel keeps the window open.
    void closingAChangedCatalogueAsksFirst() {
        auto w = window();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        dialogs.saveChangesAsked = 0;
        // Nothing has changed yet, so the window closes without a question. Closing only hides it,
        // and the same window is shown again below.
        w->close();
        QCOMPARE(dialogs.saveChangesAsked, 0);
        w->show();
        w->app().catalogue.addTail(test::record("a.wav"));
        // Marking the change is what makes the window ask on closing, and the star in the title
        // makes that state visible.
        w->app().markCatalogueChanged();
        QCOMPARE(w->windowTitle(), QStringLiteral("Kalvendo 1.0 *"));
        dialogs.saveChangesAnswers = {SaveChangesAnswer::Cancel};
        // Cancel is tried through the Exit command and Discard through close(), so the count of 2
        // below shows that both ways ask.
        w->runCommand(57665);
        QVERIFY(w->isVisible());
        dialogs.saveChangesAnswers = {SaveChangesAnswer::Discard};
        w->close();
        QCOMPARE(dialogs.saveChangesAsked, 2);
        QVERIFY(!w->isVisible());
    }

    void helpOpensAndClosesWithTheWindow() {
        auto w = window();
        w->runCommand(57670);
        // A QPointer turns null when its object is destroyed, so the last check can be made after
        // the window is gone; a plain pointer would dangle there.
        QPointer<HelpViewer> help = w->helpViewer();
        QVERIFY(help && help->isVisible());
        QVERIFY(help->browser()->toPlainText().contains(QStringLiteral("Scan HD")));
        w.reset();
        QVERIFY(help.isNull());
    }

    void smallDialogsShowTheirTexts() {
        // Collects the labels that have text, then the buttons, and marks the default button with
        // a star. The lists are not sorted, so the order of the widgets is checked too.
        auto texts = [](QWidget* dialog) {
            QStringList out;
            for (QLabel* l : dialog->findChildren<QLabel*>())
                if (!l->text().isEmpty())
                    out << l->text();
            for (QPushButton* b : dialog->findChildren<QPushButton*>())
                out << b->text() + (b->isDefault() ? QStringLiteral("*") : QString());
            return out;
        };
        // These dialogs are only constructed, never run, so no timer is needed to answer them.
        CdTitleDialog cd(nullptr);
        QCOMPARE(cd.windowTitle(), QStringLiteral("CD-Titel"));
        QCOMPARE(texts(&cd), QStringList({"Titel of the CD:", "Cancel", "GO >*"}));
        InsertCdDialog insert(nullptr, QStringLiteral("Vol 1"));
        QCOMPARE(texts(&insert), QStringList({"Please insert the CD", "Vol 1",
                                              "into your CD-ROM drive.", "OK*", "Cancel"}));
        DescriptionDialog description(nullptr, QStringLiteral("old"));
        QCOMPARE(description.windowTitle(), QStringLiteral("Change description"));
        QCOMPARE(texts(&description), QStringList({"New description:", "OK*"}));
        QCOMPARE(description.newDescription(), QStringLiteral("old"));
        ExtensionErrorDialog error(nullptr);
        QCOMPARE(error.windowTitle(), QStringLiteral("Fehler"));
        QCOMPARE(texts(&error), QStringList({"Please choose a file with .kvd extension", "OK*"}));
        AboutDialog about(nullptr);
        QCOMPARE(about.windowTitle(), QStringLiteral("About Kalvendo"));
        QVERIFY(texts(&about).contains(QStringLiteral("Kalvendo, Version 1.0")));
    }

    void escapeInTheDescriptionDialogKeepsTheOldText() {
        QtDialogs real(nullptr);
        // Replaces the text and then presses Escape. The answer must be the text handed in, not
        // the one typed.
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<DescriptionDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->edit()->setText(QStringLiteral("typed"));
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        QCOMPARE(real.askDescription("old, text"), std::string("old, text"));
        // An emptied field confirmed with Return gives an empty description, which keeps clearing
        // the text distinct from cancelling, where the old text comes back.
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<DescriptionDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->edit()->setText(QString());
            QTest::keyClick(dialog->edit(), Qt::Key_Return);
        });
        QCOMPARE(real.askDescription("old"), std::string());
    }

    // Supplies the rows for the test of the same name, which runs once per row. Valid UTF-8 is
    // shown as its characters; each byte that cannot be decoded is shown as a backslash, an x and
    // two hex digits.
    void undecodableBytesAreShownAndKept_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ASCII") << QByteArray("Drum loop") << QStringLiteral("Drum loop");
        QTest::newRow("UTF-8") << QByteArray("f\xc3\xbcr \xf0\x9f\x8e\xb5")
                               << QString::fromUtf8("f\u00fcr \U0001F3B5");
        QTest::newRow("old code page")
            << QByteArray("Trommel f\xfcr") << QStringLiteral("Trommel f\\xfcr");
        // 0xC3 announces a two-byte character, but the text ends there.
        QTest::newRow("cut short") << QByteArray("a\xc3") << QStringLiteral("a\\xc3");
        QTest::newRow("stray continuation") << QByteArray("\x80x") << QStringLiteral("\\x80x");
        // These two bytes would spell a slash, 0x2F, which fits in one byte; UTF-8 forbids the
        // longer form, so both bytes are escaped.
        QTest::newRow("overlong") << QByteArray("\xc0\xaf") << QStringLiteral("\\xc0\\xaf");
        QTest::newRow("surrogate")
            << QByteArray("\xed\xa0\x80") << QStringLiteral("\\xed\\xa0\\x80");
        // Decoded by the usual arithmetic this would be U+110000, one past the last code point, so
        // all four bytes are escaped.
        QTest::newRow("past U+10FFFF")
            << QByteArray("\xf4\x90\x80\x80") << QStringLiteral("\\xf4\\x90\\x80\\x80");
    }

    // A description from an old single-byte catalogue shows every byte, in the list
    // and in the dialog, and OK without an edit keeps it byte for byte.
    void undecodableBytesAreShownAndKept() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        const std::string text = bytes.toStdString();
        QtDialogs real(nullptr);
        QString inDialog;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<DescriptionDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            inDialog = dialog->edit()->text();
            QTest::keyClick(dialog->edit(), Qt::Key_Return);
        });
        // The escapes are for display only. For the old code page row, the answer must hold the
        // single byte 0xFC again and not the four characters shown in its place.
        QCOMPARE(real.askDescription(text), text);
        QCOMPARE(inDialog, shown);
        // The dialog and the list must show the same text as fromBytes(), or a user would see two
        // versions of one description.
        QCOMPARE(fromBytes(text), shown);
        auto w = window();
        SampleRecord entry = test::record("a.wav");
        entry.description = text;
        addRow(w->app(), entry, KilobyteRounding::Truncated);
        w->app().rows().settle();
        QCOMPARE(w->sampleList->model()->index(0, DescriptionColumn).data().toString(), shown);
    }

    void anEditedDescriptionIsStoredAsUtf8() {
        QtDialogs real(nullptr);
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<DescriptionDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // Once the text is edited, the old bytes are no longer kept: the ü that came in as the
            // one byte 0xFC goes out as the two bytes 0xC3 0xBC.
            dialog->edit()->setText(QString::fromUtf8("Trommel f\u00fcr"));
            QTest::keyClick(dialog->edit(), Qt::Key_Return);
        });
        QCOMPARE(real.askDescription("Trommel f\xfcr"), std::string("Trommel f\xc3\xbcr"));
    }
};

// Provides main() with an application object, which widgets need before they can be created. The
// .moc file is included below because the Q_OBJECT class is defined in a source file rather than a
// header.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
