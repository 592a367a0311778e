// Show in folder over a real session bus (the test runs under dbus-run-session),
// answered by a file manager in a process of its own.
#include "ui/file_manager.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace kalvendo;

class SessionBusTest : public QObject {
    Q_OBJECT

  private slots:
    void showInFolderReachesTheFileManagerOnTheSessionBus() {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
            if (!qEnvironmentVariableIsEmpty("CI"))
                QFAIL("no session bus: the test runs under dbus-run-session");
            QSKIP("no session bus");
        }
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("shown"));
        QProcess fileManager;
        fileManager.start(QStringLiteral(KALVENDO_STAND_IN_FILE_MANAGER), {log});
        QVERIFY(fileManager.waitForReadyRead(10000));
        QCOMPARE(fileManager.readLine().trimmed(), QByteArray("ready"));

        // A name with a blank, a '#', a '%', UTF-8 and a Latin-1 byte.
        const std::string folder = QFile::encodeName(dir.path()).toStdString() + "/my samples";
        DesktopFileManager desktop;
        desktop.showFile(folder + "/100%#Stra\xc3\x9f"
                                  "e\xe9.wav");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(log), 10000);
        QFile shown(log);
        QVERIFY(shown.open(QIODevice::ReadOnly));
        QCOMPARE(shown.readAll(), QByteArray("file://") + QFile::encodeName(dir.path()) +
                                      "/my%20samples/100%25%23Stra%C3%9Fe%E9.wav\n");
        fileManager.kill();
        fileManager.waitForFinished();
    }
};

QTEST_MAIN(SessionBusTest)
#include "session_bus_test.moc"
