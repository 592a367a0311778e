// A window of another program that takes drops: it writes what each flavour of the
// first drop holds to the file named on its command line, then ends.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QWidget>

namespace {

class DropTarget : public QWidget {
  public:
    explicit DropTarget(QString out) : out_(std::move(out)) { setAcceptDrops(true); }

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override { event->acceptProposedAction(); }
    void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent* event) override {
        event->acceptProposedAction();
        QByteArray report;
        for (const QString& format :
             {QStringLiteral("text/uri-list"), QStringLiteral("text/plain")})
            report += format.toLatin1() + ' ' + event->mimeData()->data(format).toHex() + '\n';
        QFile file(out_ + QStringLiteral(".part"));
        if (file.open(QIODevice::WriteOnly))
            file.write(report);
        file.close();
        file.rename(out_);
        QApplication::quit();
    }

  private:
    QString out_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 2)
        return 2;
    DropTarget target(QString::fromLocal8Bit(argv[1]));
    target.setWindowTitle(QStringLiteral("drop target"));
    target.setGeometry(700, 100, 300, 300);
    target.show();
    return application.exec();
}
