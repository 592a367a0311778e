// A window of another program that drags files: a press and a move of the mouse in
// it start a drag of the text/uri-list in the file named second on its command line,
// offered as a file manager offers it (copy or move). Once the drag is over it writes
// what the drop did ("copy", "move", "link" or "none") to the file named first, then
// ends.
#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QWidget>

namespace {

class DragSource : public QWidget {
  public:
    DragSource(QString out, QByteArray uris) : out_(std::move(out)), uris_(std::move(uris)) {}

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        pressed_ = event->button() == Qt::LeftButton;
    }
    void mouseMoveEvent(QMouseEvent*) override {
        if (!pressed_)
            return;
        pressed_ = false;
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setData(QStringLiteral("text/uri-list"), uris_);
        drag->setMimeData(data);
        const Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
        const char* word = done == Qt::CopyAction   ? "copy"
                           : done == Qt::MoveAction ? "move"
                           : done == Qt::LinkAction ? "link"
                                                    : "none";
        QFile file(out_ + QStringLiteral(".part"));
        if (file.open(QIODevice::WriteOnly))
            file.write(word);
        file.close();
        file.rename(out_);
        QApplication::quit();
    }

  private:
    QString out_;
    QByteArray uris_;
    bool pressed_ = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 3)
        return 2;
    QFile list(QString::fromLocal8Bit(argv[2]));
    if (!list.open(QIODevice::ReadOnly))
        return 2;
    DragSource source(QString::fromLocal8Bit(argv[1]), list.readAll());
    source.setWindowTitle(QStringLiteral("drag source"));
    source.setGeometry(700, 100, 300, 300);
    source.show();
    return application.exec();
}
