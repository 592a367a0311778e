// A file manager as far as the desktop's org.freedesktop.FileManager1 goes: it takes
// the name on the session bus and writes each URI that ShowItems is asked to show
// as a line of the file given, then says "ready" on standard output.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>
#include <QTextStream>

#include <cstdio>

class FileManager1 : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
  public:
    explicit FileManager1(QString log) : log_(std::move(log)) {}

  public slots:
    void ShowItems(const QStringList& uris, const QString&) {
        QFile file(log_);
        if (!file.open(QIODevice::Append))
            return;
        for (const QString& uri : uris)
            file.write(uri.toUtf8() + '\n');
    }

  private:
    QString log_;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    FileManager1 fileManager(QString::fromLocal8Bit(argv[1]));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.FileManager1")))
        return 1;
    std::puts("ready");
    std::fflush(stdout);
    return app.exec();
}

#include "stand_in_file_manager.moc"
