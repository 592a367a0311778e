#include "app/app.h"
#include "storage/database_commands.h"
#include "support/temp_dir.h"
#include "ui/file_dialogs.h"
#include "ui/main_app.h"

#include <QTest>
#include <QTimer>

using namespace kalvendo;

// Qt's own file dialog, dressed as the pickers. Its widgets warn on the offscreen
// platform, so this test runs without fatal warnings.
class FileDialogTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { MainApp::installFontSubstitutions(); }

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
};

QTEST_MAIN(FileDialogTest)
#include "file_dialog_test.moc"
