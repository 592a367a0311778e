/*
 * Drives a real MainDialog through Qt Test to check its preview pane: the waveform's columns and
 * pixels, the playhead, playing and dragging, the controls and the stored settings. Each test
 * builds its own Window, which scans a temporary folder of two sound files and shows the pane.
 * Making a row current starts the loading; columns read from a sound file arrive later, so the
 * tests run the event loop until they are there. Playback goes to a fake that records the calls,
 * except where a test asks for the window's own player.
 */
#include "support/fakes.h"
#include "support/temp_dir.h"
#include "support/tone_files.h"
#include "ui/main_app.h"
#include "ui/main_dialog.h"
#include "ui/preview.h"
#include "ui/qt_media_control.h"
#include "ui/settings_store.h"

#include <QAccessible>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <cmath>

using namespace kalvendo;

namespace {

// Also the length the tests use to turn a pixel into a frame. The file lasts 1 s only while this
// equals the rate given to samplesWav.
constexpr int shapeFrames = 48000;

// Stereo, 1 s: the left channel rises in a straight line from -1 to 1, the right one
// is 0.5 in the first half and -0.25 in the second.
std::string shapedWav() {
    std::vector<float> samples;
    for (int i = 0; i < shapeFrames; ++i) {
        // Dividing by shapeFrames - 1 makes the last frame exactly 1: for i = 47999 this is -1 + 2
        // * 47999 / 47999. Dividing by shapeFrames would end just below it.
        samples.push_back(-1.0F + 2.0F * static_cast<float>(i) / (shapeFrames - 1));
        samples.push_back(i < shapeFrames / 2 ? 0.5F : -0.25F);
    }
    // Float samples keep 1, 0.5 and -0.25 without rounding to an integer scale, so the tests can
    // compare with the plain values.
    return test::samplesWav(samples, 48000, 2, {test::SampleCoding::Float32});
}

// A window over a.wav (the shaped file) and b.wav, with the pane shown.
struct Window {
    test::TempDir dir;
    test::ScriptedDialogs dialogs;
    test::FakeMedia media;
    // Declared last so that it is destroyed first, while the dialogs and the player it points to,
    // and the folder, still exist.
    std::unique_ptr<MainDialog> w;
    // With ownPlayer, the window's own player, else a fake.
    explicit Window(bool ownPlayer = false) {
        dir.write("s/a.wav", shapedWav());
        dir.write("s/b.wav", test::toneWav({440, 440, 500, 44100, 1}));
        w = std::make_unique<MainDialog>(&dialogs, ownPlayer ? nullptr : &media);
        // The scripted answer must be in place before the scan command asks for it. It names an
        // entry inside s that is not written here; the rows found are the files of s.
        dialogs.scanFolder = ChosenPath{dir.file("s/all sound-files"), "all sound-files"};
        w->runCommand(command::scanHd);
        // The tests address rows by number, so the rows must be there before the constructor
        // returns.
        w->scanRunner()->waitUntilEnded();
        w->preview()->paneAction()->setChecked(true);
        w->show();
        w->activateWindow();
        // Activation comes from the window system after a delay, and a widget gets the keyboard
        // focus only in an active window.
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
    }
    WaveformView& view() { return *w->preview()->waveform(); }
    // Row 0 is a.wav and row 1 is b.wav. The change of the current row is what makes the preview
    // load a file.
    void current(int row) { w->sampleList->setCurrentIndex(w->sampleList->model()->index(row, 0)); }
    std::string file(const char* name) const { return dir.file(std::string("s/") + name); }
};

} // namespace

class PreviewTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { MainApp::installFontSubstitutions(); }

    void theWaveformShowsEveryChannelsLowestAndHighestPerColumn() {
        Window t;
        t.current(0);
        QTRY_VERIFY(t.view().columns() != nullptr);
        const WaveformColumns& w = *t.view().columns();
        QCOMPARE(w.channels, 2);
        QCOMPARE(w.frames, std::int64_t{shapeFrames});
        // One column per device pixel, not per logical one: a view 400 wide at a ratio of 1.5 has
        // 600 columns.
        QCOMPARE(w.columns,
                 static_cast<int>(std::lround(t.view().width() * t.view().devicePixelRatioF())));
        QCOMPARE(w.min(0, 0), -1.0F);
        QCOMPARE(w.max(0, w.columns - 1), 1.0F);
        // On a rising line each column's lowest value is its first frame, so the minima rise
        // strictly as long as every column starts at a later frame than the one before.
        for (int i = 1; i < w.columns; ++i)
            QVERIFY(w.min(0, i) > w.min(0, i - 1));
        QCOMPARE(w.max(1, 0), 0.5F);
        QCOMPARE(w.min(1, w.columns - 1), -0.25F);
        // The image: the left lane is dark at the top of its last column and at the
        // bottom of its first, the right lane above its middle in the first half.
        const QImage image = t.view().grab().toImage();
        const QColor ink = t.view().palette().color(QPalette::Text);
        // Ink within a pixel of the point.
        const auto inked = [&](double x, double y) {
            for (double dy : {-1.0, 0.0, 1.0}) {
                // The point is in the widget's logical pixels, but pixelColor wants device pixels.
                // Points that fall outside the image are skipped.
                const QPoint at = QPointF(x, y + dy).toPoint() * image.devicePixelRatio();
                if (image.rect().contains(at) &&
                    std::abs(image.pixelColor(at).lightness() - ink.lightness()) < 60)
                    return true;
            }
            return false;
        };
        // Where a value is drawn in a channel's lane, as the view lays lanes out.
        const double laneHeight = (t.view().height() - 14) / 2.0;
        // With a view 114 high a lane is 50 high: value 1 in channel 0 gives 25 - 24 + 0.5 = 1.5,
        // and 0.5 in channel 1 gives 75 - 12 + 0.5 = 63.5. This must change together with the
        // view's own layout.
        const auto y = [&](int channel, float value) {
            return (channel + 0.5) * laneHeight - value * (laneHeight / 2 - 1) + 0.5;
        };
        const double right = t.view().width() - 1;
        QVERIFY(inked(right, y(0, 1.0F)));
        QVERIFY(!inked(1, y(0, 1.0F)));
        QVERIFY(inked(1, y(0, -1.0F)));
        QVERIFY(inked(5, y(1, 0.5F)));
        // Each half must leave the other half's level empty, so a flipped sign or an exchange of
        // the halves would show.
        QVERIFY(!inked(5, y(1, -0.25F)));
        QVERIFY(inked(right - 4, y(1, -0.25F)));
        QVERIFY(!inked(right - 4, y(1, 0.5F)));
    }

    void aRowWhoseFileIsGoneIsMarkedAndDrawsNoWaveform() {
        Window t;
        // Removed only after the scan, so the row stays in the list while its file is gone.
        std::remove(t.file("a.wav").c_str());
        t.current(0);
        // Nothing is expected to arrive, so there is no condition to wait for; the pause gives a
        // late waveform the time to appear and fail the test.
        QTest::qWait(100);
        QVERIFY(t.view().columns() == nullptr);
        QCOMPARE(t.view().note(), QStringLiteral("missing"));
        t.current(1);
        QTRY_VERIFY(t.view().columns() != nullptr);
        QCOMPARE(t.view().columns()->channels, 1);
        QVERIFY(t.view().note().isEmpty());
    }

    void aMissingFileIsDrawnFromItsStoredThumbnailWithItsFacts() {
        Window t;
        FactsRecord record;
        record.facts.frames = shapeFrames;
        record.facts.peakDb = -1.5;
        record.facts.loudnessLufs = -14.25;
        // Four columns: low and high, 127 for full scale.
        record.facts.thumbnail = std::string("\x81\x00\x00\x7f\xc1\x3f\x00\x00", 8);
        record.facts.embedded.description = "dusty kick";
        // Stored before the row becomes current, because the columns are checked right after that,
        // without running the event loop.
        t.w->app().facts.put(FactsKey{"HDD", t.dir.file("s"), "a.wav"}, record);
        std::remove(t.file("a.wav").c_str());
        t.current(0);
        QVERIFY(t.view().columns() != nullptr);
        const WaveformColumns& w = *t.view().columns();
        QCOMPARE(w.channels, 1);
        QCOMPARE(w.columns, 4);
        // The length comes from the stored facts, not from the four columns.
        QCOMPARE(w.frames, std::int64_t{shapeFrames});
        QCOMPARE(w.min(0, 0), -1.0F);
        QCOMPARE(w.max(0, 1), 1.0F);
        QCOMPARE(w.min(0, 2), -63.0F / 127);
        QCOMPARE(w.max(0, 2), 63.0F / 127);
        QVERIFY2(t.view().note().startsWith(QStringLiteral("missing")),
                 qPrintable(t.view().note()));
        QVERIFY(t.view().note().contains(QStringLiteral("thumbnail")));
        const QString numbers = t.w->preview()->numbers()->text();
        QVERIFY2(numbers.contains(QStringLiteral("-1.50 dB")) &&
                     numbers.contains(QStringLiteral("-14.25 LUFS")),
                 qPrintable(numbers));
        QVERIFY2(t.w->preview()->metadata()->text().contains(QStringLiteral("dusty kick")),
                 qPrintable(t.w->preview()->metadata()->text()));
        // The drawing spreads the four columns over the whole width.
        const QImage image = t.view().grab().toImage();
        const QColor ink = t.view().palette().color(QPalette::Text);
        const double lanes = t.view().height() - 14;
        // The second of four columns covers 2/8 to 4/8 of the width, so 3/8 is its middle. It
        // reaches full scale, so there is ink 3 pixels from the top.
        const QPoint high = QPointF(t.view().width() * 3 / 8.0, 3).toPoint();
        QVERIFY(std::abs(image.pixelColor(high * image.devicePixelRatio()).lightness() -
                         ink.lightness()) < 60);
        // The middle of the silent fourth column, halfway between the top and the centre line,
        // where no ink may be.
        const QPoint quiet = QPointF(t.view().width() * 7 / 8.0, lanes / 4).toPoint();
        QVERIFY(std::abs(image.pixelColor(quiet * image.devicePixelRatio()).lightness() -
                         ink.lightness()) >= 60);
    }

    void thePlayheadFollowsThePlayersClock() {
        Window t;
        std::optional<std::int64_t> heard;
        // The view asks this function for the frame now heard. The test only changes the variable
        // and tells the view nothing, so the waits below pass only if the view keeps asking.
        t.view().setHeardFrame([&] { return heard; });
        t.current(0);
        QTRY_VERIFY(t.view().columns() != nullptr);
        QVERIFY(!t.view().playheadX());
        const double width = t.view().width();
        // The step from 0.5 back to 0.25 checks that the playhead also moves left. At a width of
        // 400, 0.25 is frame 12000 and x = 100.
        for (const double part : {0.5, 0.25, 0.9}) {
            heard = static_cast<std::int64_t>(part * shapeFrames);
            QTRY_VERIFY(t.view().playheadX() && std::abs(*t.view().playheadX() - part * width) < 1);
        }
        heard.reset();
        QTRY_VERIFY(!t.view().playheadX());
    }

    void aClickPlaysFromItsFrameAndSpacePlaysTheDraggedRange() {
        Window t;
        t.current(0);
        QTRY_VERIFY(t.view().columns() != nullptr);
        const int width = t.view().width(), y = t.view().height() / 2;
        const auto frameOf = [&](int x) {
            return static_cast<std::int64_t>(static_cast<double>(x) / width * shapeFrames);
        };
        QTest::mouseClick(&t.view(), Qt::LeftButton, {}, QPoint(width / 4, y));
        QCOMPARE(t.media.fileNames, std::vector<std::string>{t.file("a.wav")});
        QCOMPARE(t.media.ranges.size(), std::size_t{1});
        // A pixel covers shapeFrames / width frames, 120 at a width of 400, so the frame may be
        // off by one pixel plus rounding.
        QVERIFY(std::abs(t.media.ranges[0].first - frameOf(width / 4)) <= shapeFrames / width + 1);
        // A click gives a start but no end.
        QCOMPARE(t.media.ranges[0].second, std::optional<std::int64_t>{});

        QTest::mousePress(&t.view(), Qt::LeftButton, {}, QPoint(width / 2, y));
        QTest::mouseMove(&t.view(), QPoint(width / 2 + 20, y));
        QTest::mouseMove(&t.view(), QPoint(3 * width / 4, y));
        QTest::mouseRelease(&t.view(), Qt::LeftButton, {}, QPoint(3 * width / 4, y));
        // The drag only selects: the count is still that of the earlier click.
        QCOMPARE(t.media.fileNames.size(), std::size_t{1});
        const auto range = t.view().selection();
        QVERIFY(range);
        QVERIFY(std::abs(range->first - frameOf(width / 2)) <= shapeFrames / width + 1);
        QVERIFY(std::abs(range->second - frameOf(3 * width / 4)) <= shapeFrames / width + 2);
        // The fake's state is set by hand, since Space depends on it: it plays the selection when
        // nothing is playing and stops the player otherwise.
        t.media.playing = false;
        QTest::keyClick(&t.view(), Qt::Key_Space);
        QCOMPARE(t.media.fileNames.size(), std::size_t{2});
        QCOMPARE(t.media.ranges.back(), (std::pair<std::int64_t, std::optional<std::int64_t>>{
                                            range->first, range->second}));
        t.media.playing = true;
        QTest::keyClick(&t.view(), Qt::Key_Space);
        QCOMPARE(t.media.stops, 1);
    }

    void theDraggedRangeBecomesAWavFileInTheScratchFolder() {
        Window t;
        const QString cache = QString::fromStdString(t.dir.mkdir("cache"));
        // Puts the cache folder inside the temporary one before anything is written, so the
        // excerpt does not land in the user's own cache.
        qputenv("XDG_CACHE_HOME", cache.toUtf8());
        t.current(0);
        QTRY_VERIFY(t.view().columns() != nullptr);
        const int width = t.view().width(), y = t.view().height() / 2;
        QTest::mousePress(&t.view(), Qt::LeftButton, {}, QPoint(0, y));
        QTest::mouseMove(&t.view(), QPoint(width / 4, y));
        QTest::mouseRelease(&t.view(), Qt::LeftButton, {}, QPoint(width / 2, y));
        const QString written = t.view().writeSelection();
        QVERIFY(written.startsWith(cache));
        QVERIFY2(written.endsWith(QStringLiteral("/a 0-500 ms.wav")) ||
                     written.contains(QStringLiteral("/a 0-")),
                 qPrintable(written));
        // Reads the excerpt back in two columns. It ends near the middle of the file, so the right
        // channel still reaches 0.5 in the second one.
        const std::optional<WaveformColumns> excerpt = waveformOf(written.toStdString(), 2);
        QVERIFY(excerpt);
        // The end of a selection is exclusive: its length is end minus start, with no extra frame.
        QCOMPARE(excerpt->frames, t.view().selection()->second - t.view().selection()->first);
        QCOMPARE(excerpt->min(0, 0), -1.0F);
        QCOMPARE(excerpt->max(1, 1), 0.5F);
    }

    void volumeAndLoopKeysWorkWhileTheListHasTheKeyboard() {
        Window own(true);
        MainDialog& w = *own.w;
        QtMediaControl* media = w.mediaControl();
        w.sampleList->setFocus();
        QSlider* slider = w.preview()->volumeSlider();
        QCOMPARE(slider->value(), 0);
        QTest::keyClick(w.sampleList, Qt::Key_Down, Qt::ControlModifier);
        QTest::keyClick(w.sampleList, Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(slider->value(), -6);
        QCOMPARE(media->volumeDb(), -6.0);
        QTest::keyClick(w.sampleList, Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(slider->value(), -3);
        // Each key press is a step of 3 dB, so 30 more from -3 would lead to -93; the slider stops
        // at its lowest value, one below minVolumeDb.
        for (int i = 0; i < 30; ++i)
            QTest::keyClick(w.sampleList, Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(slider->value(), static_cast<int>(minVolumeDb) - 1);
        QVERIFY(!w.preview()->loopAction()->isChecked());
        QTest::keyClick(w.sampleList, Qt::Key_L, Qt::ControlModifier);
        QVERIFY(w.preview()->loopAction()->isChecked());
        QVERIFY(media->loops());
        QCOMPARE(media->volumeDb(), minVolumeDb - 1);
    }

    void theNewControlsHaveTheirNames() {
        Window t;
        QStringList names;
        // Hidden widgets are left out, so the names are found only because Window has shown the
        // pane.
        for (QWidget* widget : t.w->findChildren<QWidget*>())
            if (widget->isVisible())
                names << QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
        for (const char* name : {"Waveform", "Preview volume", "Loop", "Play at matched loudness"})
            QVERIFY2(names.contains(QLatin1String(name)), name);
    }

    void volumePaneAndTogglesAreRemembered() {
        test::TempDir dir;
        const QString file = QString::fromStdString(dir.file("settings.conf"));
        {
            // At the end of this block the window goes first and then the store, so the second
            // store can take the values only from the settings file.
            SettingsStore store(file);
            Window t;
            // Window has already switched the pane on; with nothing stored yet, this call has to
            // hide it again.
            t.w->useSettings(store);
            // Hidden at the first start, so that the window looks as it always did.
            QVERIFY(!t.w->preview()->pane()->isVisible());
            t.w->preview()->volumeSlider()->setValue(-12);
            t.w->preview()->loopAction()->setChecked(true);
            t.w->preview()->matchedAction()->setChecked(true);
            t.w->preview()->paneAction()->setChecked(true);
        }
        SettingsStore store(file);
        Window t;
        t.w->useSettings(store);
        QCOMPARE(t.w->preview()->volumeSlider()->value(), -12);
        QVERIFY(t.w->preview()->loopAction()->isChecked());
        QVERIFY(t.w->preview()->matchedAction()->isChecked());
        QVERIFY(t.w->preview()->pane()->isVisible());
    }
};

// Supplies main, which creates the application and runs the private slots. The include after it is
// needed because a Q_OBJECT class is defined in a source file.
QTEST_MAIN(PreviewTest)
#include "preview_test.moc"
