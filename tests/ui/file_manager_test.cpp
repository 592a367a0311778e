/*
 * Checks where a request to show a file ends up: at a file manager reached over D-Bus, or, when
 * none answers, at an opener that is given the folder's URL. Each test hands DesktopFileManager a
 * connection and a recording opener, calls showFile with a raw byte path, then compares the
 * encoded URLs that arrived. The peer connection is served by this same process, so the tests over
 * it must let the event loop run before they look at results.
 */
#include "ui/file_manager.h"

#include <QDBusServer>
#include <QTest>

#include <vector>

using namespace kalvendo;

namespace {

// The file manager's side of org.freedesktop.FileManager1, as far as ShowItems goes.
class FakeFileManager1 : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
  public slots:
    // Qt derives the D-Bus signature from the parameter types, here "as" and "s", so changing them
    // would stop calls from matching.
    void ShowItems(const QStringList& uris, const QString& startupId) {
        shown << uris;
        startupIds << startupId;
    }

  public:
    QList<QStringList> shown;
    QStringList startupIds;
};

// A bus of two ends in this process: the program's end, and the end that answers
// like a desktop with a file manager, or like one without.
struct PeerBus {
    QDBusServer server;
    QList<QDBusConnection> answering;
    QDBusConnection program{QStringLiteral("unconnected")};

    explicit PeerBus(FakeFileManager1* fileManager) {
        // Connected before the program's end dials in, so that its arrival is not missed.
        QObject::connect(&server, &QDBusServer::newConnection,
                         [this, fileManager](const QDBusConnection& c) {
                             QDBusConnection end(c);
                             // With a null file manager the connection still stands, but no object
                             // is at the path and a call gets an error reply.
                             if (fileManager != nullptr)
                                 end.registerObject(QStringLiteral("/org/freedesktop/FileManager1"),
                                                    fileManager, QDBusConnection::ExportAllSlots);
                             // The copy keeps this end open after the handler returns.
                             answering << end;
                         });
        program = QDBusConnection::connectToPeer(server.address(), QStringLiteral("program"));
    }
    // Frees the name, since connectToPeer would hand the next test the old connection under it.
    ~PeerBus() { QDBusConnection::disconnectFromPeer(QStringLiteral("program")); }
};

} // namespace

class FileManagerTest : public QObject {
    Q_OBJECT

    std::vector<QByteArray> opened;
    DesktopFileManager::Opener opener() {
        return [this](const QUrl& url) {
            // The encoded form keeps a byte that is not UTF-8 comparable, as %E4.
            opened.push_back(url.toEncoded());
            return true;
        };
    }

  private slots:
    void init() { opened.clear(); }

    void showItemsGoesToTheFileManagerWithTheFilesUrl() {
        FakeFileManager1 fileManager;
        PeerBus bus(&fileManager);
        QVERIFY(bus.program.isConnected());
        QTRY_COMPARE(bus.answering.size(), 1);
        DesktopFileManager manager(bus.program, opener());
        manager.showFile("/home/u/B\xE4r samples/kick #1.wav");
        QTRY_COMPARE(fileManager.shown.size(), 1);
        QCOMPARE(fileManager.shown[0],
                 QStringList{QStringLiteral("file:///home/u/B%E4r%20samples/kick%20%231.wav")});
        QCOMPARE(fileManager.startupIds[0], QString());
        // Leaves time for a late fallback to show itself before the opener is checked.
        QTest::qWait(100);
        QVERIFY(opened.empty());
    }

    void withoutAFileManagerTheFolderIsOpened() {
        PeerBus bus(nullptr);
        QVERIFY(bus.program.isConnected());
        QTRY_COMPARE(bus.answering.size(), 1);
        DesktopFileManager manager(bus.program, opener());
        manager.showFile("/home/u/B\xE4r samples/kick.wav");
        QTRY_COMPARE(opened.size(), std::size_t(1));
        QCOMPARE(opened[0], QByteArray("file:///home/u/B%E4r%20samples"));
    }

    void withoutABusTheFolderIsOpened() {
        DesktopFileManager manager(QDBusConnection(QStringLiteral("no bus")), opener());
        manager.showFile("/kick.wav");
        // Compared without waiting: the opener must have run before showFile returns. The folder
        // of "/kick.wav" is the root, which keeps its slash.
        QCOMPARE(opened, std::vector<QByteArray>{"file:///"});
    }
};

QTEST_MAIN(FileManagerTest)
#include "file_manager_test.moc"
