#include "support/fakes.h"
#include "support/temp_dir.h"
#include "ui/main_app.h"
#include "ui/main_dialog.h"
#include "ui/qt_dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <utility>

using namespace kalvendo;

namespace {

// The offscreen platform warns for every message box that it cannot pass on the
// box's size hints; every other warning fails the test.
QStringList unexpectedWarnings;
void failOnWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg &&
        message != QLatin1String("This plugin does not support propagateSizeHints()"))
        unexpectedWarnings << message;
}

// The window's own message boxes, with the file that a Save as dialog would give.
class RealMessageBoxes : public QtDialogs {
  public:
    RealMessageBoxes() : QtDialogs(nullptr) {}
    std::optional<std::string> chooseCatalogueToSave(const FileFilter&) override { return toSave; }
    std::string toSave;
};

void selectFirstRow(MainDialog& w) {
    w.sampleList->selectionModel()->select(w.sampleList->model()->index(0, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

} // namespace

// Two windows on one catalogue file.
class TwoWindowsTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        MainApp::installFontSubstitutions();
        qInstallMessageHandler(failOnWarnings);
    }
    void cleanup() {
        const QStringList warnings = std::exchange(unexpectedWarnings, {});
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }

    // The second window saves the catalogue after the first opened it. The first
    // one's Save asks in a message box; Overwrite writes its catalogue, Save as...
    // writes it to the file chosen then, Cancel writes nothing and leaves the
    // catalogue marked as changed, and so does Enter: a key pressed in passing
    // never writes over the other program's work.
    void saveAsksBeforeWritingOverTheOtherWindowsSave() {
        struct Case {
            const char* button;
            bool overwritten, savedElsewhere, changedAfter;
        } cases[] = {{"Overwrite", true, false, false},
                     {"Save as...", false, true, false},
                     {"Cancel", false, false, true},
                     {"Enter", false, false, true}};
        for (const Case& c : cases) {
            test::TempDir dir;
            const std::string path =
                dir.write("lib.kvd", "3\r\na.wav,/s,1,1,1.01.99,1,1,8,0,,HDD\r\n"
                                     "b.wav,/s,1,1,1.01.99,1,1,8,0,,HDD\r\n"
                                     "c.wav,/s,1,1,1.01.99,1,1,8,0,,HDD\r\n");
            RealMessageBoxes dialogs;
            dialogs.toSave = dir.file("other.kvd");
            test::ScriptedDialogs otherDialogs;
            test::FakeMedia media, otherMedia;
            MainDialog first(&dialogs, &media), second(&otherDialogs, &otherMedia);
            first.openCatalogue(path);
            second.openCatalogue(path);
            selectFirstRow(second);
            second.runCommand(command::deleteReference);
            second.runCommand(command::save);
            const std::string theirs = test::readAll(path);
            QCOMPARE(theirs.substr(0, 3), std::string("2\r\n"));
            QVERIFY(otherDialogs.questions.empty());

            selectFirstRow(first);
            first.runCommand(command::deleteReference);
            first.sampleList->selectionModel()->clearSelection();
            selectFirstRow(first);
            first.runCommand(command::deleteReference);
            QString asked;
            QStringList buttons;
            QTimer::singleShot(0, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                QVERIFY(box);
                asked = box->text();
                for (QAbstractButton* b : box->buttons()) {
                    buttons << b->text();
                    if (b->text() == QLatin1String(c.button))
                        QMetaObject::invokeMethod(b, &QAbstractButton::click, Qt::QueuedConnection);
                }
                if (QLatin1String(c.button) == QLatin1String("Enter"))
                    QTest::keyClick(box, Qt::Key_Return);
            });
            first.runCommand(command::save);
            QCOMPARE(asked, QStringLiteral("The database was changed by another program since "
                                           "it was opened."));
            QCOMPARE(buttons, QStringList({"Overwrite", "Save as...", "Cancel"}));
            const std::string ours = "1\r\nc.wav,/s,1,1,1.01.99,1,1,8,0,,HDD\r\n";
            QCOMPARE(test::readAll(path), c.overwritten ? ours : theirs);
            QCOMPARE(QFile::exists(QString::fromStdString(dialogs.toSave)), c.savedElsewhere);
            if (c.savedElsewhere)
                QCOMPARE(test::readAll(dialogs.toSave), ours);
            QCOMPARE(first.windowTitle().endsWith(QLatin1String(" *")), c.changedAfter);
            QCOMPARE(first.app().catalogueChanged(), c.changedAfter);
            QCOMPARE(test::namesIn(dir.path()).size(), c.savedElsewhere ? 2u : 1u);
        }
    }
};

QTEST_MAIN(TwoWindowsTest)
#include "two_windows_test.moc"
