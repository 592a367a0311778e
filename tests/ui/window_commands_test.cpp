/*
 * Drives a MainDialog from scan to save, reload, edit and delete, and checks the result through
 * what the window shows, the files it writes and what the fakes recorded. Each test queues the
 * dialog answers first, because a command takes them while it runs. A scan outlasts the command
 * that started it, so rows and counter are read after waitUntilEnded. The window's list is
 * flattened to text, which lets one scan be compared with the command-line program's output or
 * with the same catalogue loaded again.
 */
#include "support/fakes.h"
#include "support/sound_files.h"
#include "support/temp_dir.h"
#include "ui/main_app.h"
#include "ui/main_dialog.h"

#include <QProcess>
#include <QTest>

using namespace kalvendo;

// Commands run through the window's command table, with the dialogs answered by the test.
class WindowCommandsTest : public QObject {
    Q_OBJECT

    static QStringList shownRows(MainDialog& w) {
        // One string per row in the order shown, the cells joined by '|'; an empty list gives an
        // empty result.
        QStringList rows;
        QAbstractItemModel* m = w.sampleList->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < m->columnCount(); ++c)
                cells << m->index(r, c).data().toString();
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }

    static QString cliRows(const std::string& arguments) {
        QProcess cli;
        // splitCommand cuts at spaces outside double quotes, so a path with a space in it would
        // have to arrive quoted.
        cli.start(QStringLiteral(KALVENDO_CLI),
                  QProcess::splitCommand(QString::fromStdString(arguments)));
        cli.waitForFinished(60000);
        return QString::fromUtf8(cli.readAllStandardOutput());
    }

  private slots:
    void initTestCase() { MainApp::installFontSubstitutions(); }

    // Compares both front ends over one tree with mixed-case extensions, nested folders, a hidden
    // folder and k9 next to k10, where a difference in filtering or sorting would show.
    void windowAndCliScansGiveTheSameEntriesAndRows() {
        test::TempDir dir;
        const std::string wav = test::wavFile(44100, 2, 16, 5000);
        for (const char* name : {"t/b.wav", "t/a.aif", "t/c.aif", "t/sub/A.WAV",
                                 "t/sub/deeper/k10.wav", "t/sub/deeper/k9.wav", "t/.hidden/h.wav"})
            dir.write(name, wav);
        // The window gets pointers to both fakes and uses them in later commands, so they are
        // declared before it and destroyed after it.
        test::ScriptedDialogs dialogs;
        test::FakeMedia media;
        MainDialog w(&dialogs, &media);
        dialogs.scanFolder = ChosenPath{dir.file("t/all sound-files"), "all sound-files"};
        w.runCommand(command::scanHd);
        w.scanRunner()->waitUntilEnded();
        QStringList windowRows;
        for (const QString& row : shownRows(w))
            windowRows << QString(row).replace(QLatin1Char('|'), QLatin1Char('\t'));
        // Lies beside "t", not in it, so the written catalogue is outside the scanned tree.
        const std::string out = dir.file("cli.kvd");
        const QString cli = cliRows("scan --rows -o " + out + " " + dir.file("t"));
        // join puts line ends only between rows, while the CLI ends its last row with one too,
        // hence the extra '\n'.
        QCOMPARE(cli, windowRows.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        // The entries too, in catalogue order: the file the window saves is the CLI's.
        dialogs.toSave.push_back(dir.file("window.kvd"));
        w.runCommand(command::saveAs);
        QCOMPARE(QString::fromStdString(test::readAll(dir.file("window.kvd"))),
                 QString::fromStdString(test::readAll(out)));
    }

    void scanSaveNewOpenGivesTheSameRows() {
        test::TempDir dir;
        const std::string wav = test::wavFile(22050, 1, 8, 3000);
        // x.txt gets WAV bytes as well, so the count of 3 below shows that the extension decides
        // and not the content.
        for (const char* name :
             {"tree/kick10.wav", "tree/kick2.wav", "tree/sub/Snare.aif", "tree/x.txt"})
            dir.write(name, std::string(name).ends_with(".aif") ? test::aiffFile(2, 500, 16, 44100)
                                                                : wav);
        test::ScriptedDialogs dialogs;
        test::FakeMedia media;
        MainDialog w(&dialogs, &media);
        dialogs.scanFolder = ChosenPath{dir.file("tree/all sound-files"), "all sound-files"};
        // Clicks the button instead of running the command, which covers the button's connection
        // too.
        w.scanHdButton->click();
        w.scanRunner()->waitUntilEnded();
        QCOMPARE(w.entryCounter->text(), QStringLiteral("3"));
        QCOMPARE(w.messageField->text(), QStringLiteral("HD-Scan completed"));
        const QStringList scanned = shownRows(w);
        QCOMPARE(scanned.size(), 3);
        // Numbers in names sort by value: a plain character comparison would put kick10 before
        // kick2, as '1' is less than '2'. The '|' makes the match cover the whole name cell.
        QVERIFY(scanned[0].startsWith(QStringLiteral("kick2.wav|")));
        QVERIFY(scanned[1].startsWith(QStringLiteral("kick10.wav|")));

        const std::string path = dir.file("lib.kvd");
        dialogs.toSave.push_back(path);
        w.runCommand(command::saveAs);
        // Empties the list, so the rows seen after the load can only come from the saved file.
        w.runCommand(command::newDatabase);
        QCOMPARE(w.sampleList->model()->rowCount(), 0);
        QCOMPARE(w.entryCounter->text(), QStringLiteral("0"));
        QCOMPARE(w.progressBar->value(), w.progressBar->maximum());
        dialogs.toOpen.push_back(path);
        w.runCommand(command::openDatabase);
        QCOMPARE(w.messageField->text(), QStringLiteral("Database loaded"));
        QCOMPARE(w.entryCounter->text(), QStringLiteral("3"));
        QCOMPARE(w.progressBar->value(), w.progressBar->maximum());
        // After a load every size is truncated; the scan's plus-one text of kick2 differs.
        QStringList reopened = shownRows(w);
        // QCOMPARE leaves the test on a mismatch, which keeps reopened[i] below within range.
        QCOMPARE(reopened.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QStringList a = scanned[i].split(QLatin1Char('|')),
                        b = reopened[i].split(QLatin1Char('|'));
            // The size goes from both sides at the same index, so the remaining cells still line
            // up.
            a.removeAt(SizeColumn);
            b.removeAt(SizeColumn);
            QCOMPARE(b, a);
        }
    }

    void selectionDrivesTheRowCommands() {
        test::TempDir dir;
        test::ScriptedDialogs dialogs;
        test::FakeMedia media;
        MainDialog w(&dialogs, &media);
        for (const char* name : {"a.wav", "b.wav", "c.wav"})
            dir.write(std::string("s/") + name, "data");
        // One file is picked, yet its whole folder is listed: row 1 is b.wav, and deleting it
        // leaves two rows.
        dialogs.scanFolder = ChosenPath{dir.file("s/a.wav"), "a.wav"};
        w.runCommand(command::scanHd);
        w.scanRunner()->waitUntilEnded();
        // The Rows flag widens the index to all columns; selectedRows reports only rows that are
        // selected in full.
        w.sampleList->selectionModel()->select(w.sampleList->model()->index(1, 0),
                                               QItemSelectionModel::Select |
                                                   QItemSelectionModel::Rows);
        dialogs.descriptionAnswers.push_back(std::string("snappy, short"));
        w.runCommand(command::changeDescription);
        QCOMPARE(w.sampleList->model()->index(1, DescriptionColumn).data().toString(),
                 QStringLiteral("snappy, short"));
        w.runCommand(command::play);
        QCOMPARE(media.fileNames.back(), dir.file("s/b.wav"));
        w.runCommand(command::deleteReference);
        QCOMPARE(w.sampleList->model()->rowCount(), 2);
        QCOMPARE(w.entryCounter->text(), QStringLiteral("2"));
        // No neighbour inherits the selection of the deleted row; otherwise the copy below would
        // act on a file the user never chose.
        QVERIFY(w.sampleList->selectionModel()->selectedRows().isEmpty());
        w.runCommand(command::copyFile);
        QCOMPARE(dialogs.messages.back(), std::string("No file(s) selected"));
    }

    // A message box of a command runs an event loop, in which a timer (Play on
    // selection's wait) can ask for another command while rows are on their way
    // out. That command is not run: it would act on rows the list no longer holds.
    void noCommandRunsInsideAnother() {
        test::TempDir dir;
        test::ScriptedDialogs dialogs;
        test::FakeMedia media;
        MainDialog w(&dialogs, &media);
        dir.write("s/a.wav", "a");
        dir.write("s/z.txt", "z");
        const std::string folder = dir.file("s");
        // A catalogue written by hand: the entry count, then one CRLF-ended line per entry,
        // starting with name and folder. The folder is the real temporary one, so the commands
        // reach the files on disk.
        dialogs.toOpen.push_back(dir.write("c.kvd", "2\r\na.wav," + folder +
                                                        ",1,1,1.01.99,1,1,8,0,,HDD\r\nz.txt," +
                                                        folder + ",1,1,1.01.99,1,1,8,0,,HDD\r\n"));
        w.runCommand(command::openDatabase);
        QCOMPARE(w.sampleList->model()->rowCount(), 2);
        // Select without Clear adds to the selection, so both rows are selected after the loop.
        for (int row : {0, 1})
            w.sampleList->selectionModel()->select(w.sampleList->model()->index(row, 0),
                                                   QItemSelectionModel::Select |
                                                       QItemSelectionModel::Rows);
        // Stands in for the timer: play is asked for while the refusal about z.txt is on screen
        // and a.wav is being deleted.
        dialogs.whileMessageShown = [&] { w.runCommand(command::play); };
        w.runCommand(command::deleteFile);
        QCOMPARE(dialogs.messages, std::vector<std::string>{"This file cannot be deleted."});
        QVERIFY(media.fileNames.empty());
        QCOMPARE(w.sampleList->model()->rowCount(), 1);
        QCOMPARE(w.sampleList->model()->index(0, 0).data().toString(), QStringLiteral("z.txt"));
        dialogs.whileMessageShown = nullptr;
        w.runCommand(command::play);
        // z.txt is still selected and plays, so commands run again once the delete has returned. A
        // single name also shows that the earlier request was dropped, not kept for later.
        QCOMPARE(media.fileNames, std::vector<std::string>{dir.file("s/z.txt")});
    }
};

// Supplies main with a QApplication and runs the private slots as tests; the .moc include is
// needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(WindowCommandsTest)
#include "window_commands_test.moc"
