#include "app/app.h"
#include "storage/database_commands.h"
#include "support/hostile_files.h"
#include "support/temp_dir.h"
#include "ui/file_dialogs.h"
#include "ui/main_app.h"
#include "ui/qt_dialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>
#include <unistd.h>

using namespace kalvendo;

// Answers the modal dialogs as they come: a message box is confirmed and its text
// kept; a file dialog is handed to the test, with the number of times it was before.
class ModalAnswers {
  public:
    explicit ModalAnswers(std::function<void(QFileDialog*, int)> answer) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this, answer] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                messages << box->text();
                box->accept();
            } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                answer(dialog, fileDialogTurns++);
            }
        });
        timer_.start();
    }
    QStringList messages;
    int fileDialogTurns = 0;

  private:
    QTimer timer_;
};

// "bäd" as a single-byte code page writes it: no UTF-8.
const std::string notUtf8 = std::string("b\xe4") + "d";

// Runs a dialog's slot once the answer has returned, so that what the slot opens
// gets answers too.
void later(QFileDialog* dialog, const char* slot) {
    QMetaObject::invokeMethod(dialog, slot, Qt::QueuedConnection);
}

// Qt's own file dialog, dressed as the pickers. Its widgets warn on the offscreen
// platform, so this test runs without fatal warnings.
class FileDialogTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { MainApp::installFontSubstitutions(); }

    // A dialog made while the working folder was one Qt cannot hold stands in Qt's
    // text of that name, which is no folder, and gives back a relative path. Qt does
    // so only until a dialog has been confirmed, so this runs first.
    void aPathQtMadeUpIsNotActedOn() {
        test::TempDir dir;
        const std::string inner = dir.mkdir(notUtf8 + "/inner");
        const QString working = QDir::currentPath();
        QVERIFY(::chdir(inner.c_str()) == 0);
        auto picker = makeScanDialog(nullptr, soundFilesFilter);
        QVERIFY(QDir::setCurrent(working));
        ModalAnswers answers([](QFileDialog* d, int) { later(d, "accept"); });
        QVERIFY(!runPicker(*picker));
        QCOMPARE(answers.messages.size(), 1);
        QVERIFY(answers.messages[0].startsWith(QStringLiteral("The file dialog cannot show")));
    }

    void fileDialogsAreDressedAsPickers() {
        auto scan = makeScanDialog(nullptr, soundFilesFilter);
        QCOMPARE(scan->windowTitle(), QStringLiteral("Scanning"));
        QCOMPARE(scan->labelText(QFileDialog::Accept), QStringLiteral("Scan..."));
        QCOMPARE(scan->fileMode(), QFileDialog::AnyFile);
        QCOMPARE(scan->nameFilters(), QStringList{"sound-files (*)"});
        auto copy = makeCopyDestinationDialog(nullptr, soundFilesFilter);
        QCOMPARE(copy->windowTitle(), QStringLiteral("Please choose destination"));
        QCOMPARE(copy->labelText(QFileDialog::Accept), QStringLiteral("Copy"));
        auto open = makeOpenCatalogueDialog(nullptr, catalogueFilter);
        QCOMPARE(open->fileMode(), QFileDialog::ExistingFile);
        QCOMPARE(open->nameFilters(), QStringList{"Sample-Database (*.kvd)"});
        auto save = makeSaveCatalogueDialog(nullptr, catalogueFilter);
        QCOMPARE(save->acceptMode(), QFileDialog::AcceptSave);
        QVERIFY(!save->testOption(QFileDialog::DontConfirmOverwrite));

        // The proposed name stands for the folder, every time the picker opens.
        test::TempDir dir;
        for (int round = 0; round < 2; ++round) {
            auto picker = makeScanDialog(nullptr, soundFilesFilter);
            picker->setDirectory(QString::fromStdString(dir.path()));
            QTimer::singleShot(0, picker.get(),
                               [p = picker.get()] { QMetaObject::invokeMethod(p, "accept"); });
            picker->exec();
            QCOMPARE(picker->selectedFiles().value(0),
                     QString::fromStdString(dir.path()) + QStringLiteral("/all sound-files"));
        }
    }

    // Qt cannot hold a folder name that is not UTF-8: started in such a folder, its
    // dialog would open in the folder above, or give back a relative path, and a
    // scan would search a folder the user never chose.
    void aFolderQtCannotHoldIsNeverSwappedForAnother() {
        test::TempDir dir;
        const std::string bad = dir.mkdir(notUtf8);
        dir.mkdir(notUtf8 + "/inner");
        const QString parent = QString::fromStdString(dir.path());
        const QString working = QDir::currentPath();
        const std::string starts[] = {bad, bad + "/inner"};
        for (int i = 0; i < 2; ++i) {
            QVERIFY(::chdir(starts[i].c_str()) == 0);
            QString shownIn;
            ModalAnswers answers([&](QFileDialog* dialog, int) {
                shownIn = dialog->directory().absolutePath();
                later(dialog, "accept");
            });
            QtDialogs dialogs(nullptr);
            const std::optional<ChosenPath> chosen = dialogs.chooseScanFolder(soundFilesFilter);
            QVERIFY(QDir::setCurrent(working));
            // The first time the user is told, with the folder's bytes in sight;
            // after that the dialogs open where the user last confirmed one.
            QCOMPARE(answers.messages.size(), i == 0 ? 1 : 0);
            if (i == 0)
                QVERIFY(answers.messages[0].contains(QStringLiteral("b\\xe4d")));
            QVERIFY(chosen);
            const QString folder = QString::fromStdString(folderOfChosenPath(*chosen));
            QCOMPARE(folder, shownIn);
            QVERIFY(QDir::isAbsolutePath(folder) && QDir(folder).exists());
            QVERIFY(folder != parent);
        }
    }

    // Reading a named pipe would wait for a writer for ever.
    void theOpenDialogTakesNoNamedPipe() {
        test::TempDir dir;
        const std::string pipe = test::makeFifo(dir.file("p.kvd"));
        auto dialog = makeOpenCatalogueDialog(nullptr, catalogueFilter);
        dialog->setDirectory(QString::fromStdString(dir.path()));
        // Typed in, as FIFOs are not in the dialog's list.
        ModalAnswers answers([](QFileDialog* d, int turn) {
            if (turn == 0)
                d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                    ->setText(QStringLiteral("p.kvd"));
            later(d, turn == 0 ? "accept" : "reject");
        });
        QCOMPARE(dialog->exec(), int(QDialog::Rejected));
        QCOMPARE(answers.messages,
                 QStringList{QStringLiteral("The database could not be opened:\n") +
                             QString::fromStdString(pipe)});
    }
};

QTEST_MAIN(FileDialogTest)
#include "file_dialog_test.moc"
