// Files and a folder dragged from a window of another program onto the window, under a
// private X server, driven by xdotool: the window scans what was dropped; then a
// database dragged there opens after the question about the changes.
#include "core/file_urls.h"
#include "helpers/xdnd_drive.h"
#include "storage/catalogue_writer.h"
#include "support/fakes.h"
#include "support/sound_files.h"
#include "support/temp_dir.h"
#include "ui/main_app.h"
#include "ui/main_dialog.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <functional>
#include <iostream>

using namespace kalvendo;
using test::check;

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    MainApp::installFontSubstitutions();
    test::TempDir dir;
    const std::string wav = test::wavFile(44100, 2, 16, 400);
    // A folder, and files of another folder with a space, '#', '%', UTF-8 and a Latin-1
    // byte that is no UTF-8 in their names; a text file that is left out.
    dir.write("loops/beat one.wav", wav);
    dir.write("loops/more/beat two.aif", test::aiffFile(1, 1000, 16, 44100));
    const std::vector<std::string> names = {"kick one.wav", "snare#2.wav", "hat%41.wav",
                                            "\xc3\x84rger.wav", "caf\xe9.wav"};
    for (const std::string& name : names)
        dir.write("hits/" + name, wav);
    dir.write("hits/not dropped.wav", wav);
    dir.write("hits/notes.txt", "x");

    test::ScriptedDialogs dialogs;
    test::FakeMedia media;
    MainDialog window(&dialogs, &media);
    window.move(0, 0);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::cout << "FAIL the window was not shown\n";
        return 1;
    }

    // Starts the other program with these paths and drags them from its window onto
    // the list; until has the window's events run until it is true or 15 s are over.
    QProcess source, driver;
    const auto drag = [&](const std::vector<std::string>& dragged, const QString& out,
                          const std::function<bool()>& until) {
        const std::string list = dir.write("dragged.uris", uriList(dragged));
        source.start(QStringLiteral(KALVENDO_DRAG_SOURCE), {out, QString::fromStdString(list)});
        if (!source.waitForStarted()) {
            check(false, "the drag source started");
            return;
        }
        test::waitForWindowNamed(QStringLiteral("drag source"));
        QTest::qWait(300);
        const QPoint to = window.sampleList->viewport()->mapToGlobal(
            window.sampleList->viewport()->rect().center());
        driver.start(QStringLiteral("xdotool"), test::dragMoves(QPoint(850, 250), to));
        for (int waited = 0; waited < 300 && !until(); ++waited)
            QTest::qWait(50);
        driver.waitForFinished(5000);
        source.waitForFinished(5000);
    };

    const QString out = QString::fromStdString(dir.file("done.txt"));
    std::vector<std::string> dragged = {dir.file("loops")};
    for (const std::string& name : names)
        dragged.push_back(dir.file("hits/" + name));
    dragged.push_back(dir.file("hits/notes.txt"));
    const int expected = 2 + static_cast<int>(names.size());
    drag(dragged, out, [&] {
        return !window.scanRunner()->running() && window.app().catalogue.count() >= expected;
    });

    std::vector<std::string> paths;
    for (const SampleRecord& entry : window.app().catalogue)
        paths.push_back(entry.folderPath.str() + "/" + entry.fileName.str());
    std::sort(paths.begin(), paths.end());
    std::vector<std::string> wanted = {dir.file("loops/beat one.wav"),
                                       dir.file("loops/more/beat two.aif")};
    for (const std::string& name : names)
        wanted.push_back(dir.file("hits/" + name));
    std::sort(wanted.begin(), wanted.end());
    std::string got;
    for (const std::string& path : paths)
        got += "\n  " + path;
    check(paths == wanted,
          "the window holds the dropped folder's files and the dropped files, byte for byte:" +
              got);
    check(window.messageField->text() == QStringLiteral("HD-Scan completed"),
          "the message field ends the scan: " + window.messageField->text().toStdString());
    check(window.windowTitle() == QStringLiteral("Kalvendo 1.0 *"),
          "the title marks the catalogue changed: " + window.windowTitle().toStdString());
    QFile done(out);
    check(done.open(QIODevice::ReadOnly) && done.readAll() == "copy",
          "the other program was told that the files were copied, not moved");
    check(dialogs.messages.empty(), "no message box came up");

    // Rows dragged from the list and let go further down in it scan nothing.
    window.messageField->setText(QStringLiteral("before"));
    const QRect firstRow = window.sampleList->visualRect(window.sampleList->model()->index(0, 0));
    const QPoint from = window.sampleList->viewport()->mapToGlobal(firstRow.center());
    driver.start(QStringLiteral("xdotool"), test::dragMoves(from, from + QPoint(40, 70)));
    for (int waited = 0; waited < 100 && driver.state() != QProcess::NotRunning; ++waited)
        QTest::qWait(50);
    QTest::qWait(300);
    check(!window.scanRunner()->running() && window.app().catalogue.count() == expected &&
              window.messageField->text() == QStringLiteral("before"),
          "rows dragged within the list scan nothing: " +
              window.messageField->text().toStdString());

    // A database dropped on the changed catalogue: the window asks whether to save the
    // changes, and Discard opens the database.
    Catalogue drums;
    drums.addTail(test::record("kick.wav", "/c"));
    const std::string path = dir.write("drums.kvd", "");
    check(writeCatalogueFile(path, drums), "the database to drop was written");
    const QString out2 = QString::fromStdString(dir.file("done2.txt"));
    dialogs.saveChangesAnswers = {SaveChangesAnswer::Discard};
    drag({path}, out2, [&] { return window.app().currentCataloguePath == path; });
    check(dialogs.saveChangesAsked == 1, "the window asked once whether to save the changes");
    check(window.app().catalogue.count() == 1 &&
              window.app().catalogue.begin()->fileName.str() == "kick.wav",
          "the dropped database is open");
    check(window.windowTitle() == QStringLiteral("Kalvendo 1.0 - drums.kvd"),
          "the title names it: " + window.windowTitle().toStdString());
    return test::failures == 0 ? 0 : 1;
}
