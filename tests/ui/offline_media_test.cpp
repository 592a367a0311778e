/*
 * Drives the main window over a small catalogue in scratch folders and checks what it shows when a
 * medium's folder goes away, how entries are relinked to another folder, and how the Media list
 * filters the rows. Window builds the catalogue; a test then renames folders, has PresenceWatch
 * look again, and reads the outcome through cell() or the row model. A renamed folder can be
 * expected in the rows only once such a check has answered. Dialogs are answered by
 * ScriptedDialogs, built directly, or worked by a timer while they are open.
 */
#include "support/fakes.h"
#include "support/temp_dir.h"
#include "ui/main_app.h"
#include "ui/main_dialog.h"
#include "ui/media_list_dialog.h"
#include "ui/relink_dialog.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleTableInterface>
#include <QApplication>
#include <QBrush>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <filesystem>

using namespace kalvendo;

// The window with a catalogue of two media whose folders are scratch folders: a
// disk under a folder of mount folders, and a CD. Removing a folder unplugs it.
class OfflineMediaTest : public QObject {
    Q_OBJECT

    struct Window {
        // The order of these members matters: w is given the addresses of dialogs and media, and
        // disk and cd are made inside dir, so each has to be declared below what it uses.
        // Destruction runs the other way, so the window goes before its fakes and the folder goes
        // last.
        test::TempDir dir;
        test::ScriptedDialogs dialogs;
        test::FakeMedia media;
        MainDialog w{&dialogs, &media};
        std::string disk = dir.mkdir("media/usb/Drums");
        std::string cd = dir.mkdir("cdrom/Loops");

        // Gives row 0 kick.wav, row 1 loop.wav and row 2 snare.wav, an order that tests addressing
        // rows by number rely on. Two of the three entries share the medium HDD.
        Window() {
            add("kick.wav", disk, "HDD");
            add("loop.wav", cd, "Vol 1");
            add("snare.wav", disk, "HDD");
            w.rowModel().rows().settle();
        }
        void add(const char* name, const std::string& folder, const char* medium) {
            // The record needs the absolute folder, but write() is given a name below dir, so the
            // scratch path is taken off again: its "media/usb/Drums" plus "/kick.wav".
            dir.write(std::filesystem::path(folder).lexically_relative(dir.path()).string() + "/" +
                          name,
                      "RIFF");
            // A reference to the record inside the catalogue, so the row is made from the stored
            // entry and not from the temporary.
            const SampleRecord& entry =
                w.app().catalogue.addTail(test::record(name, folder, medium));
            addRowOfEntry(w.app(), entry, KilobyteRounding::Truncated);
        }
        // Checks the media afresh and waits for the answer.
        void checked(bool byActivation = false) {
            // The spy is set up before the check is asked for. Its wait() counts only signals that
            // arrive while it runs, so the answer has to come through the event loop and not from
            // within refresh().
            QSignalSpy changed(w.presenceWatch(), &PresenceWatch::changed);
            if (byActivation) {
                // Sending the event straight to the window makes the check independent of a window
                // manager giving it the focus.
                QEvent activate(QEvent::WindowActivate);
                QCoreApplication::sendEvent(&w, &activate);
            } else {
                w.presenceWatch()->refresh();
            }
            // A failure here returns only from checked(); the test is marked as failed but its
            // next lines still run.
            QVERIFY(changed.wait(5000));
        }
        // Finds the row by the text in column 0 and reads the role from DescriptionColumn. With
        // duplicate names the first row wins.
        QVariant cell(const char* name, int role) {
            QAbstractItemModel* m = w.sampleList->model();
            for (int r = 0; r < m->rowCount(); ++r)
                if (m->index(r, 0).data().toString() == QLatin1String(name))
                    return m->index(r, DescriptionColumn).data(role);
            // A valid value on purpose: a missing row then fails the tests for an invalid role as
            // well as the comparisons of text.
            return QStringLiteral("no such row");
        }
    };

  private slots:
    void initTestCase() { MainApp::installFontSubstitutions(); }

    void rowsOfAnUnpluggedMediumAreDimmedAndSaySoUntilItComesBack() {
        Window t;
        t.checked();
        for (const char* name : {"kick.wav", "loop.wav"}) {
            QVERIFY(!t.cell(name, Qt::ForegroundRole).isValid());
            QVERIFY(!t.cell(name, Qt::ToolTipRole).isValid());
        }
        // Renaming the mount folder takes Drums away with it, while its parent "media" stays, as
        // when a disk is unplugged.
        std::filesystem::rename(t.dir.file("media/usb"), t.dir.file("away"));
        std::filesystem::rename(t.dir.file("cdrom"), t.dir.file("ejected"));
        // Being activated is what tells the window to look again.
        t.checked(true);
        QCOMPARE(t.cell("kick.wav", Qt::ToolTipRole).toString(),
                 QStringLiteral("offline: medium HDD"));
        QCOMPARE(t.cell("snare.wav", Qt::AccessibleDescriptionRole).toString(),
                 QStringLiteral("offline: medium HDD"));
        QCOMPARE(t.cell("loop.wav", Qt::ToolTipRole).toString(),
                 QStringLiteral("offline: medium Vol 1"));
        // The expected colour is taken from the palette in use, so the test holds under any theme.
        const QColor dim = QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text);
        QCOMPARE(t.cell("loop.wav", Qt::ForegroundRole).value<QBrush>().color(), dim);
        // The texts stay as they were.
        QCOMPARE(t.cell("loop.wav", Qt::DisplayRole).toString(), QString());

        // Only the CD comes back. The HDD rows must stay marked, which shows that each medium is
        // judged by itself.
        std::filesystem::rename(t.dir.file("ejected"), t.dir.file("cdrom"));
        t.checked(true);
        QVERIFY(!t.cell("loop.wav", Qt::ToolTipRole).isValid());
        QCOMPARE(t.cell("kick.wav", Qt::ToolTipRole).toString(),
                 QStringLiteral("offline: medium HDD"));
    }

    // A large catalogue's folders are gathered beside the window, with the outcome of
    // the walk on the window thread; a change of the catalogue meanwhile stops the
    // walk, which is made again over the catalogue as it is then.
    void aWalkBesideTheWindowGivesTheSameMediaAndIsMadeAgainAfterAChange() {
        Window t;
        // A threshold of 1 sends even these three entries down the path meant for large
        // catalogues.
        t.w.presenceWatch()->setWalkAsideFrom(1);
        std::filesystem::rename(t.dir.file("cdrom"), t.dir.file("ejected"));
        QSignalSpy changed(t.w.presenceWatch(), &PresenceWatch::changed);
        t.w.presenceWatch()->refresh();
        // Proves that the walk is still under way when the catalogue is changed below; without
        // this the test could pass without ever interrupting it.
        QVERIFY(t.w.presenceWatch()->checking());
        // No event has been handled yet: the walk holds the catalogue still.
        const SampleRecord& entry =
            t.w.app().catalogue.addTail(test::record("tom.wav", t.dir.file("gone/Loops"), "Vol 2"));
        addRowOfEntry(t.w.app(), entry, KilobyteRounding::Truncated);
        t.w.rowModel().rows().settle();
        // One signal is waited for and the cells are read straight after it, so the first answer
        // given must already include tom.wav. Its folder "gone/Loops" was never made, hence
        // offline from the start.
        QVERIFY(changed.wait(5000));
        QCOMPARE(t.cell("tom.wav", Qt::ToolTipRole).toString(),
                 QStringLiteral("offline: medium Vol 2"));
        QCOMPARE(t.cell("loop.wav", Qt::ToolTipRole).toString(),
                 QStringLiteral("offline: medium Vol 1"));
        QVERIFY(!t.cell("kick.wav", Qt::ToolTipRole).isValid());
        QVERIFY(!t.w.presenceWatch()->checking());
    }

    void relinkFromBothMenusUpdatesTheRowsInPlace() {
        Window t;
        QAction* inEdit = t.w.menuAction(command::relinkFolder);
        QVERIFY(inEdit != nullptr);
        QCOMPARE(inEdit->text(), QStringLiteral("Relink folder..."));
        QAction* inRowMenu = nullptr;
        // The row menu is searched by command number, so the test does not depend on the place of
        // the entry in the menu.
        for (QAction* action : t.w.sampleList->rowMenu()->actions())
            if (action->property("commandId").toInt() == command::relinkFolder)
                inRowMenu = action;
        QVERIFY(inRowMenu != nullptr);
        QCOMPARE(inRowMenu->text(), inEdit->text());

        QAbstractItemModel* m = t.w.sampleList->model();
        t.w.sampleList->selectRow(0); // kick.wav
        // The spies start after the row is selected, so they hold only what the relinking itself
        // causes.
        QSignalSpy changed(m, &QAbstractItemModel::dataChanged);
        QSignalSpy layout(m, &QAbstractItemModel::layoutChanged);
        // The choice names the folder "media", two levels above the row's own folder. Only that
        // leading part is exchanged: media/usb/Drums becomes moved/usb/Drums.
        const std::string moved = t.dir.path() + "/moved";
        t.dialogs.relinkChoice = RelinkChoice{t.dir.path() + "/media", moved, true};
        inRowMenu->trigger();
        QCOMPARE(t.dialogs.relinkProposals.size(), std::size_t(1));
        // The dialog is offered the full folder of the selected row, even though the scripted
        // answer picks one further up.
        QCOMPARE(t.dialogs.relinkProposals[0].folder, t.disk);
        QCOMPARE(m->index(0, PathColumn).data().toString(),
                 QString::fromStdString(moved + "/usb/Drums"));
        QCOMPARE(m->index(2, PathColumn).data().toString(),
                 QString::fromStdString(moved + "/usb/Drums"));
        QCOMPARE(m->index(1, PathColumn).data().toString(), QString::fromStdString(t.cd));
        QVERIFY(!changed.isEmpty());
        // Relinking must report changed cells only. A layout change would mean that rows were
        // rearranged, which "in place" rules out.
        QCOMPARE(layout.count(), 0);
        QVERIFY(t.w.app().catalogueChanged());
        // Two entries, kick.wav and snare.wav, lie below the chosen folder; loop.wav on the CD
        // keeps its path, as row 1 shows.
        QCOMPARE(t.w.messageField->text(), QStringLiteral("2 entries relinked"));
    }

    void relinkDialogOffersTheRowsFoldersAndCountsTheChoice() {
        test::TempDir dir;
        dir.write("new/Drums/kick.wav", "x");
        // A folder whose name is not UTF-8 (Latin-1 "Bär") keeps its bytes.
        const RelinkProposal proposal{"/media/B\xE4r/Drums", "Vol 1"};
        std::vector<RelinkChoice> asked;
        // Stands in for the counting over a catalogue. It records every choice it is asked about
        // and reports one existing file once a new folder is given.
        RelinkDialog dialog(nullptr, proposal, [&](const RelinkChoice& choice) {
            asked.push_back(choice);
            return RelinkCounts{3, 3, choice.to.empty() ? 0 : 1};
        });
        QComboBox* from = dialog.fromBox();
        // The box offers the proposed folder and each folder above it: Drums, the B\xE4r folder,
        // /media and the root, which makes four.
        QCOMPARE(from->count(), 4);
        // The byte that is not UTF-8 is shown as the four characters \xe4, so the text in the box
        // is not itself a usable path.
        QCOMPARE(from->itemText(0), QStringLiteral("/media/B\\xe4r/Drums"));
        QCOMPARE(from->itemText(3), QStringLiteral("/"));
        // While the new folder is empty there is nothing to relink to, so OK stays off and the
        // sentence about existing files is left out.
        QVERIFY(!dialog.okButton()->isEnabled());
        QVERIFY(dialog.rowMediumButton()->isChecked());
        QCOMPARE(dialog.rowMediumButton()->text(), QStringLiteral("Medium Vol 1 only"));
        QCOMPARE(dialog.countsLabel()->text(), QStringLiteral("3 entries lie in this folder."));

        from->setCurrentIndex(1);
        dialog.everyMediumButton()->setChecked(true);
        dialog.toEdit()->setText(QString::fromStdString(dir.file("new")));
        QVERIFY(dialog.okButton()->isEnabled());
        QCOMPARE(dialog.countsLabel()->text(),
                 QStringLiteral("3 entries lie in this folder. 1 of their files exist under the "
                                "new folder."));
        // The choice must carry the raw byte E4 again. Taking the path from the displayed text
        // would name a folder that does not exist.
        const RelinkChoice choice = dialog.choice();
        QCOMPARE(choice.from, std::string("/media/B\xE4r"));
        QCOMPARE(choice.to, dir.file("new"));
        QVERIFY(!choice.rowMediumOnly);
        // The last count asked for belongs to the choice now shown, so the label cannot be
        // describing an earlier one.
        QCOMPARE(asked.back().from, choice.from);
    }

    void mediaListShowsEachMediumWithItsCountAndPresence() {
        Window t;
        QVERIFY(t.w.menuAction(command::mediaList) != nullptr);
        QCOMPARE(t.w.menuAction(command::mediaList)->text(), QStringLiteral("Media"));
        std::filesystem::rename(t.dir.file("cdrom"), t.dir.file("ejected"));
        t.checked();
        // The summary is made from the presence the window holds at this moment, so the check
        // above has to have answered first.
        MediaListDialog shown(&t.w, summariseMedia(t.w.app().catalogue, t.w.app().presence));
        QTableWidget* table = shown.table();
        QCOMPARE(table->rowCount(), 2);
        const QStringList rows[] = {{"HDD", "2", "present"}, {"Vol 1", "1", "offline"}};
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 3; ++column)
                QCOMPARE(table->item(row, column)->text(), rows[row][column]);
    }

    // A medium chosen in the Media list by keyboard, mouse or screen reader is written
    // into the filter field as a medium: term beside the field's other terms; the
    // rows shown follow the field, and emptying it shows every row again.
    void choosingAMediumInTheMediaListFiltersTheRowsThroughTheFilterField() {
        Window t;
        // A third medium in the CD's folder, with double quotes in its name. Both media there go
        // offline with the rename below, and there are now two rows called snare.wav.
        t.add("snare.wav", t.cd, "Loops \"B\"");
        t.w.rowModel().rows().settle();
        std::filesystem::rename(t.dir.file("cdrom"), t.dir.file("ejected"));
        t.checked();
        const auto names = [&t] {
            // Filtering may still be running after the field changes. On a timeout a sentence is
            // returned, so that the caller's comparison fails and says why.
            if (!QTest::qWaitFor([&t] { return !t.w.rowModel().filterPending(); }, 10000))
                return QStringLiteral("the filter did not end");
            QStringList shown;
            for (int r = 0; r < t.w.rowModel().rowCount(); ++r)
                shown << t.w.rowModel().index(r, NameColumn).data().toString() + "@" +
                             t.w.rowModel().index(r, MediumColumn).data().toString();
            return shown.join(QLatin1Char(' '));
        };
        // Runs the Media list from the View menu; act answers it while it is open.
        const auto withMediaList = [&t](std::function<void(MediaListDialog&)> act) {
            bool seen = false;
            // The timer is set before the menu entry is triggered, because trigger() does not
            // return while the modal dialog is open. The dialog's own event loop then runs this
            // function.
            QTimer::singleShot(0, [&] {
                auto* dialog = qobject_cast<MediaListDialog*>(QApplication::activeModalWidget());
                if (dialog == nullptr)
                    return;
                seen = true;
                act(*dialog);
                // Closes the dialog whatever act did, also when a failed check inside act returned
                // early; otherwise trigger() would stay blocked.
                if (dialog->isVisible())
                    dialog->reject();
            });
            t.w.menuAction(command::mediaList)->trigger();
            // Without this a dialog that never opened would let all the checks inside act be
            // passed over in silence.
            QVERIFY(seen);
        };

        // Keyboard: the list has the focus on its first row; Down and Enter choose.
        withMediaList([](MediaListDialog& d) {
            QCOMPARE(d.table()->rowCount(), 3);
            QCOMPARE(d.focusWidget(), d.table());
            QCOMPARE(d.table()->currentRow(), 0);
            QTest::keyClick(d.table(), Qt::Key_Down);
            QTest::keyClick(d.table(), Qt::Key_Return);
        });
        // Down moved from HDD to the second row, Vol 1. The name holds a space, so it is written
        // in quotes; HDD further down is written without.
        QCOMPARE(t.w.filterField->text(), QStringLiteral("medium:\"Vol 1\""));
        QCOMPARE(names(), QStringLiteral("loop.wav@Vol 1"));
        QCOMPARE(t.w.focusWidget(), t.w.sampleList);

        // Mouse: a double click on HDD replaces the medium and keeps the word typed.
        t.w.filterField->setText(QStringLiteral("snare ") + t.w.filterField->text());
        // Both terms have to match: Vol 1 holds only loop.wav, so adding the word "snare" leaves
        // no row.
        QCOMPARE(names(), QString());
        withMediaList([](MediaListDialog& d) {
            QTableWidget* table = d.table();
            // Item rectangles are in the coordinates of the viewport, so the clicks are sent to
            // the viewport and not to the table.
            const QPoint at = table->visualItemRect(table->item(0, 0)).center();
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
        });
        QCOMPARE(t.w.filterField->text(), QStringLiteral("snare medium:HDD"));
        QCOMPARE(names(), QStringLiteral("snare.wav@HDD"));

        // A screen reader reads the list and presses the buttons.
        withMediaList([](MediaListDialog& d) {
            QAccessibleInterface* list = QAccessible::queryAccessibleInterface(d.table());
            QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Media"));
            QAccessibleTableInterface* cells = list->tableInterface();
            QCOMPARE(cells->rowCount(), 3);
            QCOMPARE(cells->cellAt(1, 2)->text(QAccessible::Name), QStringLiteral("offline"));
            // A medium whose name holds a double quote cannot be written in the field.
            d.table()->setCurrentCell(2, 0);
            QVERIFY(!d.showButton()->isEnabled());
            QVERIFY(!d.showButton()->toolTip().isEmpty());
            // Enter on a medium that cannot be chosen must leave the list open, just as its button
            // is disabled.
            QTest::keyClick(d.table(), Qt::Key_Return);
            QVERIFY(d.isVisible());
            QAccessibleInterface* every = QAccessible::queryAccessibleInterface(d.everyButton());
            QCOMPARE(every->text(QAccessible::Name), QStringLiteral("Show every medium"));
            // A button pressed this way clicks a moment later.
            every->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            QTRY_VERIFY(!d.isVisible());
        });
        // Only the medium term is removed, together with the space before it; the typed word
        // stays.
        QCOMPARE(t.w.filterField->text(), QStringLiteral("snare"));
        QCOMPARE(names(), QStringLiteral("snare.wav@Loops \"B\" snare.wav@HDD"));

        // Close changes nothing; an empty field shows every row.
        withMediaList([](MediaListDialog& d) { QTest::keyClick(d.table(), Qt::Key_Escape); });
        QCOMPARE(t.w.filterField->text(), QStringLiteral("snare"));
        t.w.filterField->clear();
        // Read without waiting, unlike in names(): emptying the field has to bring back all four
        // rows within the call itself.
        QCOMPARE(t.w.rowModel().rowCount(), 4);
        QVERIFY(!t.w.rowModel().filtered());
    }
};

QTEST_MAIN(OfflineMediaTest)
#include "offline_media_test.moc"
