/*
 * Checks program start on three levels: readCommandLine is called directly with argument lists, a
 * MainDialog inside the test process is told to open files, and the built program is run as a
 * child process whose exit code and output are read. The windows made here get scripted dialogs
 * and fake media, so the tests can compare what was reported without a user answering. Child runs
 * go through runWindowProgram, which decides which display settings the child can find.
 */
#include "core/version.h"
#include "support/fakes.h"
#include "support/temp_dir.h"
#include "ui/command_line.h"
#include "ui/main_app.h"
#include "ui/main_dialog.h"

#include <QProcess>
#include <QTest>

using namespace kalvendo;

namespace {

// exitCode is -1, with the reason in err, when the child gave no result in time; otherwise the
// fields hold what the child itself returned and wrote.
struct Run {
    int exitCode;
    QString out;
    QString err;
};

// The window program, with nowhere to show a window unless the test gives one.
Run runWindowProgram(const QStringList& arguments, const QString& platform = QString()) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child inherits the environment of the test run. A display set there would hide that the
    // program needs one, and QT_FATAL_WARNINGS would turn a mere Qt warning into an abort.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_FATAL_WARNINGS"})
        environment.remove(QLatin1String(name));
    // Has to follow the removal above, which would take the variable out again.
    if (!platform.isEmpty())
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(KALVENDO_GUI_PROGRAM), arguments);
    // waitForFinished also returns false when the program could not be started, so a wrong program
    // path ends up here too, without waiting the full minute.
    if (!process.waitForFinished(60000)) {
        process.kill();
        // Waits for the killed child to be gone, since a QProcess destroyed while its child still
        // runs prints a warning.
        process.waitForFinished();
        return {-1, {}, QStringLiteral("did not end")};
    }
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

// How kalvendo starts: what its command line asks for, and a catalogue named there.
class StartTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { MainApp::installFontSubstitutions(); }

    void commandLineAsksForTheWindowATextOrACatalogue() {
        using Kind = StartRequest::Kind;
        // error is the exact text expected, and is empty for a request that is not an error. The
        // last three cases fix the rules for dashes: after "--" an argument is a file name even if
        // it looks like an option, and a lone "-" is a file name too.
        struct {
            std::vector<std::string> args;
            Kind kind;
            std::optional<std::string> catalogue;
            std::string error;
        } cases[] = {
            {{}, Kind::Window, std::nullopt, ""},
            {{"drums.kvd"}, Kind::Window, "drums.kvd", ""},
            {{"notes.txt"}, Kind::Window, "notes.txt", ""},
            {{"--help"}, Kind::Help, std::nullopt, ""},
            {{"-h"}, Kind::Help, std::nullopt, ""},
            {{"--version"}, Kind::Version, std::nullopt, ""},
            {{"--version", "--help"}, Kind::Help, std::nullopt, ""},
            // Before Qt takes its options out, help and version still win.
            {{"-platform", "offscreen", "--version"}, Kind::Version, std::nullopt, ""},
            {{"-platform", "offscreen"}, Kind::Error, std::nullopt, "unknown option -platform"},
            {{"--bogus", "a.kvd"}, Kind::Error, std::nullopt, "unknown option --bogus"},
            {{"a.kvd", "b.kvd"}, Kind::Error, std::nullopt, "one catalogue at a time"},
            {{"--", "--help"}, Kind::Window, "--help", ""},
            {{"--", "-odd.kvd"}, Kind::Window, "-odd.kvd", ""},
            {{"-"}, Kind::Window, "-", ""},
        };
        // A failed QCOMPARE leaves the method, so the cases after the first failing one are not
        // run.
        for (const auto& c : cases) {
            const StartRequest request = readCommandLine(c.args);
            QCOMPARE(request.kind, c.kind);
            QCOMPARE(request.catalogue, c.catalogue);
            QCOMPARE(request.error, c.error);
        }
    }

    void aCatalogueNamedAtStartOpensAsOpenDatabaseDoes() {
        test::TempDir dir;
        test::ScriptedDialogs dialogs;
        test::FakeMedia media;
        MainDialog w(&dialogs, &media);
        // The first line is the number of samples, followed by one comma-separated line for each;
        // the 2 here gives the two rows checked below.
        const std::string good =
            dir.write("drums.kvd", "2\r\nkick.wav,/s,5000,1000,1.01.99,2,44100,16,0,,HDD\r\n"
                                   "snare.wav,/s,3000,500,1.01.99,1,22050,8,0,,HDD\r\n");
        w.openCatalogue(good);
        QCOMPARE(w.sampleList->model()->rowCount(), 2);
        QCOMPARE(w.sampleList->model()->index(1, 0).data().toString(), QStringLiteral("snare.wav"));
        QCOMPARE(w.entryCounter->text(), QStringLiteral("2"));
        QCOMPARE(w.messageField->text(), QStringLiteral("Database loaded"));
        QCOMPARE(w.app().currentCataloguePath, good);
        QCOMPARE(dialogs.openShown, 0);

        // A file that cannot be read leaves the catalogue as it was and says so.
        const std::string missing = dir.file("gone.kvd");
        w.openCatalogue(missing);
        QCOMPARE(dialogs.messages,
                 std::vector<std::string>{"The database could not be opened:\n" + missing});
        QCOMPARE(w.sampleList->model()->rowCount(), 2);
        QCOMPARE(w.app().currentCataloguePath, good);

        // Another extension is refused, and the link to the file is dropped.
        w.openCatalogue(dir.write("notes.txt", "1\r\n"));
        QCOMPARE(dialogs.extensionErrors, 1);
        QCOMPARE(w.app().currentCataloguePath, std::string());
        QCOMPARE(w.sampleList->model()->rowCount(), 2);
    }

    void theWindowIsKnownToTheDesktopByTheApplicationId() {
        // QTEST_MAIN builds the application object, not the program's own main, so the test has to
        // set the name and version itself before reading them back.
        MainApp::describeApplication();
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("org.kalvendo.Kalvendo"));
        QCOMPARE(QApplication::applicationVersion(), QLatin1String(programVersion));
        test::ScriptedDialogs dialogs;
        test::FakeMedia media;
        MainDialog w(&dialogs, &media);
        QVERIFY(!w.windowIcon().isNull());
        QCOMPARE(w.windowTitle(), QStringLiteral("Kalvendo 1.0"));
    }

    void helpAndVersionNeedNoDisplay() {
        // With no platform given, the child finds neither an X11 nor a Wayland display.
        const Run version = runWindowProgram({QStringLiteral("--version")});
        QCOMPARE(version.exitCode, 0);
        QCOMPARE(version.out, QStringLiteral("kalvendo %1\n").arg(QLatin1String(programVersion)));
        const Run help = runWindowProgram({QStringLiteral("--help")});
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.startsWith(QStringLiteral("Usage:\n  kalvendo [FILE.kvd]\n")));
        QVERIFY(help.err.isEmpty());
    }

    void argumentsItCannotUnderstandEndItWithAReason() {
        const QString offscreen = QStringLiteral("offscreen");
        struct {
            QStringList args;
            const char* reason;
        } cases[] = {
            {{QStringLiteral("--bogus")}, "kalvendo: unknown option --bogus\n"},
            {{QStringLiteral("a.kvd"), QStringLiteral("b.kvd")},
             "kalvendo: one catalogue at a time\n"},
        };
        for (const auto& c : cases) {
            const Run run = runWindowProgram(c.args, offscreen);
            QCOMPARE(run.exitCode, 2);
            // Looks for the reason inside the error output because the usage text is written there
            // as well.
            QVERIFY2(run.err.contains(QLatin1String(c.reason)), qPrintable(run.err));
            QVERIFY(run.err.contains(QStringLiteral("Usage:")));
        }
    }
};

QTEST_MAIN(StartTest)
#include "start_test.moc"
