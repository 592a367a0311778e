/*
 * Checks that settings survive from one run to the next, first with the store alone and then
 * through a whole main window. A run is played by a block: a store, and where needed a window
 * given that store through useSettings, live inside it and are gone before a second store opens
 * the same file. What the second one reads must therefore have come from disk. Complaints are
 * counted by catching standard error, so a capture has to begin before the store whose lines
 * matter is built.
 */
#include "support/fakes.h"
#include "support/temp_dir.h"
#include "ui/main_app.h"
#include "ui/main_dialog.h"
#include "ui/options_dialog.h"

#include <QHeaderView>
#include <QMenuBar>
#include <QTest>

#include <iostream>
#include <sstream>

using namespace kalvendo;

namespace {

// What the code under test writes to standard error while it lives.
class CapturedErrors {
  public:
    // text_ must stay declared before old_: members are built in that order, and its buffer has to
    // exist before cerr is pointed at it.
    CapturedErrors() : old_(std::cerr.rdbuf(text_.rdbuf())) {}
    // The old buffer goes back before text_ is destroyed, otherwise cerr would keep writing into a
    // dead one.
    ~CapturedErrors() { std::cerr.rdbuf(old_); }
    int lines() const {
        const std::string all = text_.str();
        // Counts line ends, so text without a closing newline is not counted: "a\nb" gives 1.
        return static_cast<int>(std::count(all.begin(), all.end(), '\n'));
    }
    std::string text() const { return text_.str(); }

  private:
    std::ostringstream text_;
    std::streambuf* old_;
};

// The start values differ from false, 0 and empty, so a value that merely failed to convert cannot
// pass for a start value.
const SettingKey<bool> flag{"test/flag", true};
const SettingKey<int> number{"test/number", 7};
const SettingKey<QString> text{"test/text", QStringLiteral("start")};
const SettingKey<QByteArray> bytes{"test/bytes", QByteArray("start")};

} // namespace

// Qt Test runs all slots on one object, so both fakes are shared by the tests and by the windows
// of both runs. A test that needs an answer to the question about unsaved changes sets it itself.
class SettingsTest : public QObject {
    Q_OBJECT

    test::ScriptedDialogs dialogs;
    test::FakeMedia media;

  private slots:
    void initTestCase() { MainApp::installFontSubstitutions(); }

    void theFileIsNamedAfterTheApplicationUnderTheConfigHome() {
        // The variable has to be set by whoever starts the test; without it this fails rather than
        // skips.
        const QByteArray home = qgetenv("XDG_CONFIG_HOME");
        QVERIFY(!home.isEmpty());
        QCOMPARE(SettingsStore::userFile(),
                 QString::fromLocal8Bit(home) + QStringLiteral("/org.kalvendo.Kalvendo.conf"));
    }

    void valuesComeBackInTheNextRunByteForByte() {
        test::TempDir dir;
        const QString file = QString::fromStdString(dir.file("k.conf"));
        // The length is given because the array would otherwise end at the first zero byte. Seven
        // bytes are written out and the eighth is the literal's closing zero, so a zero at the end
        // must survive too.
        const QByteArray odd("a\0b\xff\xe4/c", 8);
        {
            SettingsStore store(file);
            store.setValue(flag, false);
            store.setValue(number, -3);
            // Comma, equals sign and brackets have a meaning in INI syntax, and the umlaut lies
            // outside ASCII.
            store.setValue(text, QStringLiteral("Ärger, = [x]"));
            store.setValue(bytes, odd);
        }
        // Capturing starts only now, so the first store, which began without a file, is left out
        // of the count.
        CapturedErrors errors;
        SettingsStore again(file);
        QCOMPARE(again.value(flag), false);
        QCOMPARE(again.value(number), -3);
        QCOMPARE(again.value(text), QStringLiteral("Ärger, = [x]"));
        QCOMPARE(again.value(bytes), odd);
        QCOMPARE(errors.lines(), 0);
    }

    // Missing, unreadable and damaged files give the start values and one line on
    // standard error, however many values are read; writing then replaces a damaged file.
    void aBadFileGivesTheStartValuesAndOneLine_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("a folder in its place") << "folder";
        QTest::newRow("values of the wrong kind") << "wrong";
        QTest::newRow("garbage") << "garbage";
    }
    void aBadFileGivesTheStartValuesAndOneLine() {
        QFETCH(QString, kind);
        test::TempDir dir;
        const std::string path = dir.file("k.conf");
        // "missing" matches no branch and leaves the path empty. The garbage starts with a zero
        // byte, so it needs its length of 20 to be written at all.
        if (kind == QLatin1String("folder"))
            dir.mkdir("k.conf");
        else if (kind == QLatin1String("wrong"))
            dir.write("k.conf", "[test]\nflag=banana\nnumber=many\n");
        else if (kind == QLatin1String("garbage"))
            dir.write("k.conf", std::string("\x00\xff[[[\n=\x01\x02\n[test\nflag", 20));
        CapturedErrors errors;
        SettingsStore store(QString::fromStdString(path));
        QCOMPARE(store.value(flag), true);
        QCOMPARE(store.value(number), 7);
        QCOMPARE(store.value(text), QStringLiteral("start"));
        QCOMPARE(errors.lines(), 1);
        QVERIFY(errors.text().find("k.conf") != std::string::npos);
        // A folder cannot be replaced by writing a file, so the rest does not apply to it.
        if (kind == QLatin1String("folder"))
            return;
        store.setValue(number, 9);
        // Fresh stores read the file while the first still lives, so setValue itself must have
        // written it, not the destructor.
        QCOMPARE(SettingsStore(QString::fromStdString(path)).value(number), 9);
        QCOMPARE(SettingsStore(QString::fromStdString(path)).value(flag), true);
    }

    void aFileThatCannotBeWrittenKeepsTheValuesForThisRun() {
        test::TempDir dir;
        dir.write("plain", "x");
        CapturedErrors errors;
        // The parent of this path is a plain file, so nothing can be created below it, whatever
        // the user's rights.
        SettingsStore store(QString::fromStdString(dir.file("plain/k.conf")));
        store.setValue(number, 1);
        store.setValue(number, 2);
        QCOMPARE(store.value(number), 2);
        QCOMPARE(errors.lines(), 1);
    }

    // The options, play on selection, the columns and the window's size come back
    // in a window of the next run; the very first run has the start values.
    void theWindowKeepsItsStateAcrossRuns() {
        test::TempDir dir;
        const QString file = QString::fromStdString(dir.file("k.conf"));
        {
            CapturedErrors errors;
            SettingsStore store(file);
            MainDialog w(&dialogs, &media);
            w.useSettings(store);
            const Settings& s = w.app().settings;
            QVERIFY(s.scanSubdirectories && s.sizeInKilobytes && !s.sizeInBytes &&
                    !s.autoDeleteInvalid && !s.compressedFiles);
            QVERIFY(!w.sampleList->playOnSelectionAction()->isChecked());
            // Queued before the command, because the clicks run inside the event loop of the
            // dialog that the command opens. The dialog ends with reject(), yet the second run
            // expects the new values: each click counts at once.
            QTimer::singleShot(0, [&w] {
                w.optionsDialog()->byteBox->click();
                w.optionsDialog()->scanSubdirectories->click();
                w.optionsDialog()->autoDelete->click();
                w.optionsDialog()->compressedFiles->click();
                w.optionsDialog()->reject();
            });
            w.runCommand(32792);
            w.sampleList->playOnSelectionAction()->setChecked(true);
            w.runCommand(32777); // Path shown
            w.runCommand(32790); // Description hidden
            w.sampleList->setColumnWidth(0, 211);
            w.sampleList->sortByColumn(SizeColumn, Qt::DescendingOrder);
            w.show();
            w.close();
        }
        SettingsStore store(file);
        MainDialog w(&dialogs, &media);
        w.useSettings(store);
        const Settings& s = w.app().settings;
        QCOMPARE(s.scanSubdirectories, false);
        QCOMPARE(s.sizeInKilobytes, false);
        QCOMPARE(s.sizeInBytes, true);
        QCOMPARE(s.autoDeleteInvalid, true);
        QCOMPARE(s.compressedFiles, true);
        QVERIFY(w.sampleList->playOnSelectionAction()->isChecked());
        QCOMPARE(w.menuAction(32777)->isChecked(), true);
        QCOMPARE(w.menuAction(32790)->isChecked(), false);
        // Column 1 was hidden and column 8 shown until the two commands above switched them; a
        // hidden column reports width 0.
        QCOMPARE(w.sampleList->columnWidth(1), 160);
        QCOMPARE(w.sampleList->columnWidth(8), 0);
        QCOMPARE(w.sampleList->columnWidth(0), 211);
        QCOMPARE(w.app().rows().order(), (RowOrder{SizeColumn, true}));
        QCOMPARE(w.sampleList->horizontalHeader()->sortIndicatorSection(), int(SizeColumn));
        w.optionsDialog()->showBoxesFromSettings();
        QVERIFY(w.optionsDialog()->byteBox->isChecked());
    }

    // Catalogues opened or saved head the Database menu's short list, each once;
    // choosing one opens it after the question about unsaved changes.
    void recentCataloguesAreListedAndOpened() {
        test::TempDir dir;
        const QString file = QString::fromStdString(dir.file("k.conf"));
        std::vector<std::string> catalogues;
        for (const char* name : {"a.kvd", "b.kvd", "c.kvd", "d.kvd", "e.kvd"})
            catalogues.push_back(dir.write(name, "0\r\n"));
        CapturedErrors errors;
        {
            SettingsStore store(file);
            MainDialog w(&dialogs, &media);
            w.useSettings(store);
            for (const std::string& path : catalogues)
                w.openCatalogue(path);
            w.openCatalogue(catalogues[2]);
            // Opening a to e leaves e, d, c, b, as the list holds four and a drops out. Opening c
            // again moves it to the front instead of adding it twice: c, e, d, b.
            QCOMPARE(w.recentCatalogues(),
                     (std::vector<std::string>{catalogues[2], catalogues[4], catalogues[3],
                                               catalogues[1]}));
        }
        SettingsStore store(file);
        MainDialog w(&dialogs, &media);
        w.useSettings(store);
        QStringList items;
        QList<QAction*> recent;
        for (QAction* a : w.menuBar()->actions().constFirst()->menu()->actions())
            if (a->objectName() == QLatin1String("recentCatalogue")) {
                items << a->text();
                recent << a;
            }
        QCOMPARE(items, QStringList({"&1 c.kvd", "&2 e.kvd", "&3 d.kvd", "&4 b.kvd"}));
        // Without a change there would be nothing to ask about, and the first choice would open
        // its catalogue.
        w.app().markCatalogueChanged();
        dialogs.saveChangesAnswers = {SaveChangesAnswer::Cancel};
        recent[1]->trigger();
        // Still empty, as this window has opened nothing yet and Cancel must keep it so.
        QCOMPARE(w.app().currentCataloguePath, std::string());
        dialogs.saveChangesAnswers = {SaveChangesAnswer::Discard};
        recent[1]->trigger();
        QCOMPARE(w.app().currentCataloguePath, catalogues[4]);
        QCOMPARE(w.windowTitle(), QStringLiteral("Kalvendo 1.0 - e.kvd"));
    }
};

// The Q_OBJECT class is defined in this source file, so moc's output has to be included below it.
QTEST_MAIN(SettingsTest)
#include "settings_test.moc"
