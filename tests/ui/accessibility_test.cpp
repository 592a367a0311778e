/*
 * Drives the application's real widgets and reads them back through Qt's accessibility interfaces.
 * One test runs once for each Way, with turnOver() working the boxes and the settings compared
 * after the turns. Another asks a name of every widget that controlsOf() finds in the main window
 * and its dialogs, and the last reads the sample list as an accessible table. Each test makes its
 * own MainDialog on the fakes held by the class.
 */
#include "support/fakes.h"
#include "ui/main_app.h"
#include "ui/main_dialog.h"
#include "ui/options_dialog.h"
#include "ui/template_dialogs.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleTableInterface>
#include <QCheckBox>
#include <QFrame>
#include <QProgressBar>
#include <QStyleOptionButton>
#include <QTest>

using namespace kalvendo;

namespace {

// The ways a user turns a check box over.
enum class Way { Click, Space, ScreenReader };

void turnOver(QCheckBox* box, Way way) {
    switch (way) {
    case Way::Click: {
        QStyleOptionButton option;
        option.initFrom(box);
        // The style decides where the indicator sits. The middle of a wide box could lie beyond
        // its label, where a click does not count.
        const QRect indicator =
            box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        QTest::mouseClick(box, Qt::LeftButton, {}, indicator.center());
        break;
    }
    case Way::Space:
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
        break;
    case Way::ScreenReader:
        // The action is called directly, without a mouse or key event, so a rule tied to such
        // events would not run here.
        QAccessible::queryAccessibleInterface(box)->actionInterface()->doAction(
            QAccessibleActionInterface::toggleAction());
        break;
    }
}

QString accessibleName(QObject* object) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    // An object without an interface gives an empty name, so it fails the callers' checks just as
    // an unnamed control does.
    return iface == nullptr ? QString() : iface->text(QAccessible::Name);
}

// The widgets a screen reader stops at: every direct child but the frames and
// containers that only group others.
QList<QWidget*> controlsOf(QWidget* parent) {
    QList<QWidget*> controls;
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // The class name must match exactly, so a QLabel counts as a control although it derives
        // from QFrame. Child dialogs are windows of their own and are left out.
        const QByteArray kind = child->metaObject()->className();
        if (kind != "QFrame" && kind != "QWidget" && !child->isWindow())
            controls << child;
    }
    return controls;
}

} // namespace

// Lets a Way travel in a QVariant, as the data table and QFETCH need. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(Way)

// What a screen reader gets: the options' rules through the check boxes' Toggle
// action as through the mouse and the keyboard, a name for every control, and the
// ten cells of every row of the list.
class AccessibilityTest : public QObject {
    Q_OBJECT

    test::ScriptedDialogs dialogs;
    // The windows get the addresses of both fakes, which as members outlive each window made in a
    // test.
    test::FakeMedia media;

  private slots:
    // Runs once before the tests, so the substitutions are in place before the first window is
    // made.
    void initTestCase() { MainApp::installFontSubstitutions(); }

    void optionsRulesHoldForEveryWayOfTurningABox_data() {
        QTest::addColumn<Way>("way");
        QTest::newRow("mouse click") << Way::Click;
        QTest::newRow("Space key") << Way::Space;
        QTest::newRow("screen reader's Toggle") << Way::ScreenReader;
    }

    void optionsRulesHoldForEveryWayOfTurningABox() {
        QFETCH(Way, way);
        MainDialog w(&dialogs, &media);
        OptionsDialog* o = w.optionsDialog();
        // A reference, so the checks below see each change of the settings as it happens.
        Settings& s = w.app().settings;
        // boxes and flags list the same four options in the same order, so one can be compared
        // with the other: subdirectories, bytes, kilobytes, automatic deletion.
        auto boxes = [o] {
            return QList<bool>{o->scanSubdirectories->isChecked(), o->byteBox->isChecked(),
                               o->kiloByteBox->isChecked(), o->autoDelete->isChecked()};
        };
        auto flags = [&s] {
            return QList<bool>{s.scanSubdirectories, s.sizeInBytes, s.sizeInKilobytes,
                               s.autoDeleteInvalid};
        };
        // The same dialog object is opened again and again, so its boxes are first set from the
        // settings. Waiting for exposure makes sure that the input goes to a window on the screen.
        auto open = [o] {
            o->showBoxesFromSettings();
            o->show();
            QVERIFY(QTest::qWaitForWindowExposed(o));
        };
        open();
        QCOMPARE(boxes(), QList<bool>({true, false, true, false}));

        // Byte, then Cancel: the click has taken effect, and the dialog shows it next time.
        turnOver(o->byteBox, way);
        o->reject();
        QCOMPARE(flags(), QList<bool>({true, true, false, false}));
        open();
        QCOMPARE(boxes(), QList<bool>({true, true, false, false}));

        // The checked one of the pair stays checked.
        turnOver(o->byteBox, way);
        QCOMPARE(boxes(), QList<bool>({true, true, false, false}));
        // The first turn moves the choice to kilobytes; the second meets a box already checked and
        // must change nothing.
        turnOver(o->kiloByteBox, way);
        turnOver(o->kiloByteBox, way);
        QCOMPARE(boxes(), QList<bool>({true, false, true, false}));
        QCOMPARE(flags(), boxes());

        // Off and on again, which leaves the option as it was for the comparison of all four flags
        // further down.
        turnOver(o->scanSubdirectories, way);
        QVERIFY(!s.scanSubdirectories);
        turnOver(o->scanSubdirectories, way);
        o->reject();
        QVERIFY(s.scanSubdirectories);

        // The compressed files: off at start, on at once, kept by Cancel.
        open();
        QVERIFY(!o->compressedFiles->isChecked() && !s.compressedFiles);
        turnOver(o->compressedFiles, way);
        QVERIFY(s.compressedFiles);
        o->reject();
        open();
        QVERIFY(o->compressedFiles->isChecked());
        // The same option is now turned off and confirmed with OK, so both ways of closing keep
        // what the click did.
        turnOver(o->compressedFiles, way);
        o->accept();
        QVERIFY(!s.compressedFiles);

        open();
        turnOver(o->autoDelete, way);
        QVERIFY(s.autoDeleteInvalid);
        turnOver(o->autoDelete, way);
        o->accept();
        // Every option is back at its starting value, from which the sequences below set out.
        QCOMPARE(flags(), QList<bool>({true, false, true, false}));

        // No sequence of turns over the pair leaves both or neither checked, and the
        // flags follow every turn at once.
        open();
        // The 16 sequences are all the patterns of four turns, each bit choosing a box: 5 is byte,
        // kilobyte, byte, kilobyte, and 0 turns the kilobyte box four times. Nothing is reset in
        // between, so a sequence starts from the state the last one left.
        for (int sequence = 0; sequence < 16; ++sequence) {
            for (int step = 0; step < 4; ++step) {
                turnOver((sequence >> step) & 1 ? o->byteBox : o->kiloByteBox, way);
                // Unequal means that exactly one of the two is checked.
                QVERIFY(o->byteBox->isChecked() != o->kiloByteBox->isChecked());
                QCOMPARE(flags(), boxes());
            }
        }
        o->accept();
        QVERIFY(s.sizeInBytes != s.sizeInKilobytes);
    }

    void everyControlHasAName() {
        MainDialog w(&dialogs, &media);
        OptionsDialog* options = w.optionsDialog();
        CdTitleDialog cd(&w);
        InsertCdDialog insert(&w, QStringLiteral("Vol 1"));
        DescriptionDialog description(&w, QStringLiteral("old"));
        ExtensionErrorDialog error(&w);
        AboutDialog about(&w);
        // The list's type is spelled out because the pointers are of different classes and would
        // not deduce to a common one.
        for (QWidget* parent : std::initializer_list<QWidget*>{
                 w.centralWidget(), options, &cd, &insert, &description, &error, &about}) {
            const QList<QWidget*> controls = controlsOf(parent);
            // Without this, a parent with no controls would pass unchecked.
            QVERIFY(!controls.isEmpty());
            for (QWidget* control : controls)
                QVERIFY2(!accessibleName(control).isEmpty(),
                         qPrintable(parent->objectName() + QLatin1Char(' ') +
                                    control->metaObject()->className() + QLatin1Char(' ') +
                                    control->objectName()));
        }
        // A name that is not empty can still be the wrong one, so a few are compared in full.
        QCOMPARE(accessibleName(w.messageField), QStringLiteral("Message"));
        QCOMPARE(accessibleName(cd.edit()), QStringLiteral("Titel of the CD:"));
        QCOMPARE(accessibleName(description.edit()), QStringLiteral("New description:"));
        QCOMPARE(accessibleName(options->autoDelete),
                 QStringLiteral("Automatically delete invalid references"));
    }

    void listRowsShowTheirTenCellsToAScreenReader() {
        MainDialog w(&dialogs, &media);
        App& app = w.app();
        // Added in reverse, so that the checks also show the sorting: a.wav must end up in row 0
        // and b.wav in row 1.
        for (const char* name : {"b.wav", "a.wav"}) {
            SampleRecord r = test::record(name, "/s", "Vol 1");
            // A whole number of kilobytes, so the "2k" expected below does not depend on the
            // rounding passed to addRow.
            r.sizeBytes = 2048;
            r.channels = 1;
            r.sampleRate = 22050;
            r.bitsPerSample = 8;
            r.durationMs = 1500;
            r.description = "soft";
            r.dateText = "1.02.99";
            // The record goes into the catalogue and then gets its row in the list; the two calls
            // are separate steps.
            app.catalogue.addTail(r);
            addRow(app, r, KilobyteRounding::Truncated);
        }
        // Must come before the table is read, as the checks below count on both rows standing in
        // their final order.
        app.rows().settle();
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(w.sampleList);
        QVERIFY(list);
        QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Samples"));
        QAccessibleTableInterface* table = list->tableInterface();
        QVERIFY(table);
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->columnCount(), 10);
        const QStringList titles = {"Name", "Path", "Size",      "Time",        "Date",
                                    "Bit",  "M/S",  "Frequency", "Description", "Medium"};
        // The cells of row 1, in the order of the titles: 1500 ms shows as "1.500sec" and one
        // channel as "Mono".
        const QStringList second = {"b.wav", "/s",   "2k",    "1.500sec", "1.02.99",
                                    "8",     "Mono", "22050", "soft",     "Vol 1"};
        for (int column = 0; column < 10; ++column) {
            QCOMPARE(table->columnDescription(column), titles[column]);
            // The hidden columns too: their width is 0, their cells are there.
            QAccessibleInterface* cell = table->cellAt(1, column);
            QVERIFY(cell);
            QCOMPARE(cell->text(QAccessible::Name), second[column]);
            // Qt makes the header cells afresh and leaves them to the caller, who
            // hands them to the accessibility registry to be deleted.
            const QList<QAccessibleInterface*> headers =
                cell->tableCellInterface()->columnHeaderCells();
            QCOMPARE(headers.size(), 1);
            // The text is taken before its interface is deleted and compared only afterwards,
            // because a failing QCOMPARE returns at once and would skip the deletion.
            const QString header = headers.front()->text(QAccessible::Name);
            for (QAccessibleInterface* made : headers)
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
            QCOMPARE(header, titles[column]);
        }
        QCOMPARE(table->cellAt(0, NameColumn)->text(QAccessible::Name), QStringLiteral("a.wav"));
    }
};

// Supplies main() with the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
