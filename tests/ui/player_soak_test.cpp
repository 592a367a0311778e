/*
 * Keeps the real player busy with 200 very short files while random commands interrupt it, and
 * checks that it neither opens a wrong file nor gathers descriptors or memory. Each opened signal
 * takes a sample; a timer presses the commands until 250 files have been opened. The values around
 * the fiftieth file are then compared with those at the end, so that what is set up once at the
 * start does not count as growth.
 */
#include "support/fakes.h"
#include "support/pulse_server.h"
#include "support/sound_files.h"
#include "support/temp_dir.h"
#include "ui/main_app.h"
#include "ui/main_dialog.h"

#include <QDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <random>

using namespace kalvendo;

namespace {

// The listing of the folder also holds "." and "..", hence the 2 taken off.
long openFileDescriptors() {
    return static_cast<long>(QDir(QStringLiteral("/proc/self/fd")).count()) - 2;
}

// The second number in statm is the resident size in pages; with pages of 4096 bytes each counts 4
// kB. Gives 0 when the file cannot be read.
long residentKilobytes() {
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

} // namespace

// Play all over 200 short files with Stop, Play and Play all pressed at random
// moments, with the real player and a private sound server where one can be started.
class PlayerSoakTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { MainApp::installFontSubstitutions(); }

    void randomPressesDuringPlayAll() {
        test::PulseServer server;
        if (server.running())
            server.useForThisProcess();
        else
            qInfo("playing without sound: %s", server.whyNot().c_str());
        test::TempDir dir;
        // 20 ms at 44100 Hz are 882 frames, which at 2 bytes each make the 1764 bytes of data.
        const std::string shortFile = test::wavFile(44100, 1, 16, 1764); // 20 ms
        for (int i = 0; i < 200; ++i)
            dir.write("s/take" + std::to_string(i) + ".wav", shortFile);
        test::ScriptedDialogs dialogs;
        MainDialog window(&dialogs, nullptr);
        dialogs.scanFolder = ChosenPath{dir.file("s/all sound-files"), "all sound-files"};
        window.runCommand(command::scanHd);
        window.scanRunner()->waitUntilEnded();
        QCOMPARE(window.sampleList->model()->rowCount(), 200);

        QtMediaControl* media = window.mediaControl();
        int opened = 0, wrongFile = 0;
        long memoryAt50 = 0;
        // Descriptors at every opened file; a file being let go of holds a few more for
        // a moment, so medians of ten are compared.
        std::vector<long> descriptors;
        QObject::connect(media, &QtMediaControl::opened, [&] {
            ++opened;
            // After a quick change of file, an opening that belongs to an earlier request would
            // show here as two different names.
            if (media->openedFileName() != media->fileName())
                ++wrongFile;
            descriptors.push_back(openFileDescriptors());
            if (opened == 50)
                memoryAt50 = residentKilobytes();
        });

        // The fixed seed gives the same draws in each run; only their timing against the player
        // differs.
        std::mt19937 random(2024);
        QTimer presses;
        presses.setInterval(15);
        QObject::connect(&presses, &QTimer::timeout, [&] {
            // Of 20 equally likely draws one stops, one plays a random row and two press Play all.
            // The other sixteen act only when the player is idle, so a Stop cannot end the run
            // early.
            switch (random() % 20) {
            case 0:
                window.runCommand(command::stop);
                break;
            case 1:
                window.sampleList->clearSelection();
                window.sampleList->selectRow(static_cast<int>(random() % 200));
                window.runCommand(command::play);
                break;
            case 2:
            case 3:
                window.runCommand(command::playAll);
                break;
            default:
                if (window.app().playback.playAllIndex == -1 && !media->isPlaying())
                    window.runCommand(command::playAll);
            }
        });
        window.runCommand(command::playAll);
        presses.start();
        // Reaching 250 openings also guarantees that the ranges of descriptors read below exist.
        QTRY_VERIFY_WITH_TIMEOUT(opened >= 250, 240000);
        presses.stop();
        auto medianOf = [](std::vector<long> v) {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        // Openings 41 to 50 against the last ten.
        const long fdsAt50 = medianOf({descriptors.begin() + 40, descriptors.begin() + 50});
        const long fdsAtEnd = medianOf({descriptors.end() - 10, descriptors.end()});
        const long memoryAtEnd = residentKilobytes();
        // -1 means that no Play all is running; any other value has to be a row of the list.
        const int index = window.app().playback.playAllIndex;
        QVERIFY2(index == -1 || (index >= 0 && index < 200), qPrintable(QString::number(index)));
        QCOMPARE(wrongFile, 0);
        QVERIFY2(fdsAtEnd <= fdsAt50 + 4,
                 qPrintable(QStringLiteral("%1 -> %2").arg(fdsAt50).arg(fdsAtEnd)));
#if !defined(__SANITIZE_ADDRESS__)
        // Under AddressSanitizer freed memory is held back on purpose, and LeakSanitizer
        // does this check instead.
        QVERIFY2(memoryAtEnd <= memoryAt50 + 8 * 1024,
                 qPrintable(QStringLiteral("%1 kB -> %2 kB").arg(memoryAt50).arg(memoryAtEnd)));
#endif
        qInfo("files opened %d, descriptors %ld -> %ld, resident memory %ld kB -> %ld kB", opened,
              fdsAt50, fdsAtEnd, memoryAt50, memoryAtEnd);
        window.runCommand(command::stop);
    }
};

QTEST_MAIN(PlayerSoakTest)
#include "player_soak_test.moc"
