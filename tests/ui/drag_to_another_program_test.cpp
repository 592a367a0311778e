// A row dragged out of the list into a window of another program, under a private
// X server, driven by xdotool: the other program receives the files.
#include "core/file_urls.h"
#include "helpers/xdnd_drive.h"
#include "support/fakes.h"
#include "support/temp_dir.h"
#include "ui/main_app.h"
#include "ui/main_dialog.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <iostream>

using namespace kalvendo;
using test::check;

namespace {

// What the drop target wrote for one flavour, as bytes.
QByteArray flavour(const QByteArray& report, const QByteArray& format) {
    // Each flavour is one line: its name, a space, then its bytes in hex, so line breaks inside
    // the data cannot split the line. Matching name plus space keeps "text/plain" from also taking
    // a line for "text/plain;charset=utf-8".
    for (const QByteArray& line : report.split('\n'))
        if (line.startsWith(format + ' '))
            return QByteArray::fromHex(line.mid(format.size() + 1));
    return {};
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    MainApp::installFontSubstitutions();
    test::TempDir dir;
    // Names with a space, '#', '%', UTF-8 and a Latin-1 byte that is no UTF-8.
    const std::vector<std::string> names = {"kick one.wav", "snare#2.wav", "hat%41.wav",
                                            "\xc3\x84rger.wav", "caf\xe9.wav"};
    test::ScriptedDialogs dialogs;
    test::FakeMedia media;
    MainDialog window(&dialogs, &media);
    std::vector<std::string> paths;
    for (const std::string& name : names) {
        dir.write(name, "RIFF");
        SampleRecord r = test::record(name, dir.path());
        window.app().catalogue.addTail(r);
        addRow(window.app(), r, KilobyteRounding::Truncated);
    }
    window.app().rows().settle();
    // The expected paths come from the rows and not from names, so they stand in the list's own
    // order, which the dropped list must match.
    for (int row = 0; row < window.app().rows().count(); ++row)
        paths.push_back(rowFilePath(window.app().rows().at(row)));
    window.move(0, 0);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::cout << "FAIL the window was not shown\n";
        return 1;
    }
    window.sampleList->selectAll();

    const QString out = QString::fromStdString(dir.file("dropped.txt"));
    QProcess target;
    target.start(QStringLiteral(KALVENDO_DROP_TARGET), {out});
    if (!target.waitForStarted()) {
        std::cout << "FAIL the drop target did not start\n";
        return 1;
    }
    test::waitForWindowNamed(QStringLiteral("drop target"));
    QTest::qWait(300);

    const QRect firstRow = window.sampleList->visualRect(window.sampleList->model()->index(0, 0));
    const QPoint from = window.sampleList->viewport()->mapToGlobal(firstRow.center());
    QProcess driver;
    driver.start(QStringLiteral("xdotool"), test::dragMoves(from, QPoint(850, 250)));
    // Waits up to 200 times 50 ms, about 10 s, for the drop target's file to appear. This process
    // is the source of the drag, so its events must keep running; a blocking wait on xdotool here
    // would stall the drag it drives.
    for (int waited = 0; waited < 200 && !QFile::exists(out); ++waited)
        QTest::qWait(50);
    driver.waitForFinished(5000);
    target.waitForFinished(5000);

    QFile file(out);
    check(file.open(QIODevice::ReadOnly), "the other program received a drop");
    const QByteArray report = file.readAll();
    const QByteArray uris = flavour(report, "text/uri-list");
    // Compared as raw bytes, since the name with the byte E9 would not survive a trip through
    // QString.
    check(uris.toStdString() == uriList(paths),
          "text/uri-list holds every selected row's file as Ctrl+C gives it: " +
              uris.toStdString());
    const QByteArray plain = flavour(report, "text/plain");
    // QString::fromUtf8 puts U+FFFD in place of invalid bytes, so text that decodes and encodes
    // back to the same bytes was valid UTF-8. A lone E9 byte would come back as EF BF BD and fail.
    check(!plain.isEmpty() && QString::fromUtf8(plain).toUtf8() == plain,
          "text/plain is valid UTF-8");
    check(plain.contains("kick one.wav") && plain.contains("\xc3\x84rger.wav"),
          "text/plain names the files");
    return test::failures == 0 ? 0 : 1;
}
