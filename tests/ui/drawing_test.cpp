/*
 * Compares the button pictures pixel by pixel with a separate model of their bevel and content
 * area, at several ratios and both raised and pressed, then compares the buttons a window really
 * shows with those pictures. Colours that the palette decides are judged by contrast instead, by
 * counting pixels in grabbed or painted images. The window tests share the fake dialogs and media.
 * They also share the application's style and palette, which some tests change, so a test that
 * sets a dark application palette has to end on a light one.
 */
#include "support/fakes.h"
#include "ui/main_app.h"
#include "ui/main_dialog.h"
#include "ui/pictures.h"
#include "ui/template_dialogs.h"

#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QMenuBar>
#include <QStyle>
#include <QTest>

#include <cmath>
#include <functional>

using namespace kalvendo;

namespace {

const char* const captions[] = {"PLAY", "PLAYALL", "STOP", "SCANHD", "SCANCD", "HILFE"};
// The fractional ratios matter most: they give sizes that need rounding up and bevel bands that
// are rounded. The bands come out as 1, 1, 2 and 2 device pixels.
const qreal ratios[] = {1, 1.25, 1.5, 2};

// The colours of a picture's two rings and its face.
struct Frame {
    // On a raised picture light is the outer top and left edge, dark the outer bottom and right,
    // and shadow the inner bottom and right. Pressing swaps light and dark and turns the shadow
    // into face.
    QColor light, dark, shadow, face;
};
const Frame greyFrame{bevelLight, bevelDark, bevelShadow, faceColour};

// The colour the bevel promises for a pixel, or nothing for the pixels inside it.
std::optional<QColor> bevelColour(QPoint at, QSize size, int band, bool pressed,
                                  const Frame& frame = greyFrame) {
    const int x = at.x(), y = at.y(), w = size.width(), h = size.height();
    // The bevel is two nested bands, measured in device pixels. With w = 10 and band = 2, columns
    // 0, 1, 8 and 9 are outer, and 2, 3, 6 and 7 are inner.
    const bool outer = x < band || y < band || x >= w - band || y >= h - band;
    const bool inner = x < 2 * band || y < 2 * band || x >= w - 2 * band || y >= h - 2 * band;
    if (outer) {
        // Right and bottom win at the corners they share with top and left: the top right and
        // bottom left corners count as bottomRight, so they are dark when raised and light when
        // pressed.
        const bool bottomRight = x >= w - band || y >= h - band;
        return bottomRight == pressed ? frame.light : frame.dark;
    }
    // Reached only by pixels outside the outer band, so the wider test needs no lower limit of its
    // own.
    if (inner) {
        const bool bottomRight = x >= w - 2 * band || y >= h - 2 * band;
        return bottomRight && !pressed ? frame.shadow : frame.face;
    }
    return std::nullopt;
}

// Names a failing pixel, for example "PLAYD at 1.5x, pixel 3,4", with D for pressed and U for
// raised.
QString where(const char* caption, bool pressed, qreal ratio, QPoint at) {
    return QStringLiteral("%1%2 at %3x, pixel %4,%5")
        .arg(QLatin1String(caption), pressed ? QStringLiteral("D") : QStringLiteral("U"))
        .arg(ratio)
        .arg(at.x())
        .arg(at.y());
}

// WCAG's relative luminance and contrast ratio.
double luminance(QColor c) {
    // Undoes the sRGB gamma of a channel between 0 and 1, because the weights below apply to
    // linear light.
    auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(QColor a, QColor b) {
    // The lighter colour goes on top whichever argument it is, so the result is at least 1 and the
    // order of the arguments does not matter. Black and white give 1.05 / 0.05 = 21.
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour of the most pixels, and the highest contrast any pixel has with it.
std::pair<QColor, double> backgroundAndContrast(const QImage& image) {
    // The image must have at least one pixel, since the largest entry of the map is read without a
    // test for an empty one. On a tie the lowest colour value wins, because the map is sorted and
    // max_element keeps the first maximum.
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    const QRgb background = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                                return a.second < b.second;
                            })->first;
    // Starts at 1, the contrast of a colour with itself, which is the result for an image of one
    // colour. Taking the highest value lets the core of a letter count and not its blended edges.
    double best = 1;
    for (const auto& [rgb, count] : counts)
        best = std::max(best, contrast(QColor(rgb), QColor(background)));
    return {QColor(background), best};
}

QPalette darkPalette() {
    QPalette p(QColor(53, 53, 53), QColor(53, 53, 53));
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, QColor(35, 35, 35));
    p.setColor(QPalette::AlternateBase, QColor(66, 66, 66));
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, Qt::black);
    // The disabled colours must come after the calls without a group, since those set the role for
    // every group and would overwrite them.
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(127, 127, 127));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(127, 127, 127));
    return p;
}

// Dark palettes as desktops and users make them: grey, coloured, one whose button
// text would not read on its buttons, and the program's own.
std::vector<std::pair<QString, QPalette>> darkPalettes() {
    // Button and window colour differ here, so a picture that took its face from the window colour
    // would be caught.
    QPalette navy(QColor(28, 38, 64), QColor(20, 26, 44));
    navy.setColor(QPalette::ButtonText, QColor(235, 225, 190));
    // The button text has a contrast of only about 1.7 with the button, far below the 4.5 asked of
    // words, so the pictures cannot pass by simply using the palette's button text.
    QPalette murky(QColor(60, 60, 60), QColor(60, 60, 60));
    murky.setColor(QPalette::ButtonText, QColor(95, 95, 95));
    return {{QStringLiteral("grey"), darkPalette()},
            {QStringLiteral("navy"), navy},
            {QStringLiteral("murky"), murky},
            {QStringLiteral("the program's"), MainApp::darkPalette()}};
}

// The parts of the pictures, in logical pixels of the raised picture: words must read
// on the face as text does, symbols stand out from it as a control's parts do.
struct PicturePart {
    const char* caption;
    // A rough box at ratio 1 that may reach beyond the drawn content, as HILFE's does from the
    // corner; it is scaled, shifted and cut to the content before use.
    QRect area;
    double contrast;
};
const PicturePart pictureParts[] = {
    {"PLAY", {11, 7, 12, 16}, 3},      {"PLAYALL", {10, 7, 12, 16}, 3},
    {"PLAYALL", {26, 0, 52, 31}, 4.5}, {"PLAYALL", {82, 7, 12, 16}, 3},
    {"STOP", {9, 8, 14, 14}, 3},       {"SCANHD", {0, 2, 87, 20}, 4.5},
    {"SCANHD", {18, 26, 51, 19}, 3},   {"SCANCD", {0, 2, 87, 20}, 4.5},
    {"SCANCD", {31, 23, 26, 26}, 3},   {"HILFE", {0, 0, 87, 31}, 4.5},
};

// The colour of the most pixels in an area that are not the face, and how many.
std::pair<QColor, int> mainColourBesides(const QImage& image, const QRect& area, QColor face) {
    // Pixels of exactly the face colour are left out, so the most frequent of the rest is the
    // part's solid colour and not one of the scattered blends along its edges.
    std::map<QRgb, int> counts;
    // QRect's right and bottom are the last pixels inside it, hence the <= in both loops; an empty
    // area runs neither loop.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) != face)
                ++counts[image.pixel(x, y)];
    // A count of 0 tells the caller that nothing was drawn in the area, which then fails its
    // minimum of pixels.
    if (counts.empty())
        return {face, 0};
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](auto& a, auto& b) { return a.second < b.second; });
    return {QColor(most->first), most->second};
}

// Where a shown button differs from its picture in the given colours, or nothing.
QString differenceFromPicture(PictureButton* button, bool pressed, qreal ratio,
                              const PictureColours& colours) {
    // The button is put down only for the grab and raised again at once, so the caller finds it
    // raised whatever the comparison says.
    button->setDown(pressed);
    const QImage shown = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    button->setDown(false);
    const QImage picture = buttonImage(button->text(), pressed, ratio, colours);
    // The sizes must agree before the loops, which read both images at the coordinates of the
    // shown one.
    if (shown.size() != picture.size())
        return button->text() + QStringLiteral(": size");
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != picture.pixel(x, y))
                return where(qPrintable(button->text()), pressed, ratio, {x, y}) +
                       QStringLiteral(" is ") + QColor(shown.pixel(x, y)).name() +
                       QStringLiteral(", not ") + QColor(picture.pixel(x, y)).name();
    return {};
}

} // namespace

// What the window draws: the pictures to their last pixel and for the screen's
// device pixel ratio, colours from the palette, one font for the menus.
class DrawingTest : public QObject {
    Q_OBJECT

    test::ScriptedDialogs dialogs;
    test::FakeMedia media;

  private slots:
    void initTestCase() { MainApp::installFontSubstitutions(); }

    void everyPixelOfEveryPictureIsWhatThePaintingPromises() {
        for (const char* caption : captions) {
            for (qreal ratio : ratios) {
                const QSize logical = pictureSize(QLatin1String(caption));
                // Device sizes round up so that no part of a logical pixel is cut off: 87 logical
                // pixels at 1.25 are 108.75, which makes 109.
                const QSize device(static_cast<int>(std::ceil(logical.width() * ratio)),
                                   static_cast<int>(std::ceil(logical.height() * ratio)));
                // The band is a whole number of device pixels, so its edges stay sharp at
                // fractional ratios: 1.25 gives 1 and 1.5 gives 2.
                const int band = std::max(1, qRound(ratio));
                for (bool pressed : {false, true}) {
                    const QImage image = buttonImage(QLatin1String(caption), pressed, ratio);
                    QCOMPARE(image.size(), device);
                    QCOMPARE(image.devicePixelRatio(), ratio);
                    const QRect content = pictureContent(QLatin1String(caption), pressed, ratio);
                    int drawn = 0;
                    for (int y = 0; y < device.height(); ++y) {
                        for (int x = 0; x < device.width(); ++x) {
                            const QPoint at(x, y);
                            const QColor pixel = image.pixelColor(at);
                            QVERIFY2(pixel.alpha() == 255,
                                     qPrintable(where(caption, pressed, ratio, at)));
                            // The expected colour is settled in steps: the bevel first, then face
                            // for what lies outside the content, then stopBlue for the content of
                            // STOP. What is still open after that belongs to a symbol or word,
                            // whose exact shape is not checked here.
                            std::optional<QColor> expected = bevelColour(at, device, band, pressed);
                            if (!expected && !content.contains(at))
                                expected = faceColour;
                            if (!expected && QLatin1String(caption) == QLatin1String("STOP"))
                                expected = stopBlue;
                            if (!expected) {
                                // Adds 1 for a content pixel that differs from the face, to show
                                // later that something was drawn at all.
                                drawn += pixel != faceColour;
                                continue;
                            }
                            QVERIFY2(pixel == *expected,
                                     qPrintable(where(caption, pressed, ratio, at) +
                                                QStringLiteral(" is ") + pixel.name() +
                                                QStringLiteral(", not ") + expected->name()));
                        }
                    }
                    // Without this a picture with an empty face would pass. STOP is excused
                    // because each of its content pixels was compared with stopBlue, which leaves
                    // drawn at 0.
                    QVERIFY2(drawn > 0 || QLatin1String(caption) == QLatin1String("STOP"), caption);
                }
            }
        }
    }

    void contentScalesWithTheRatioAndMovesInWhenPressed() {
        for (const char* caption : captions) {
            const QString name = QLatin1String(caption);
            const QRect one = pictureContent(name, false, 1);
            // Only the whole ratio 2 is checked by exact doubling; at 1.25 or 1.5 the edges can
            // fall between device pixels.
            QCOMPARE(pictureContent(name, false, 2), QRect(one.topLeft() * 2, one.size() * 2));
            for (qreal ratio : ratios) {
                const QImage up = buttonImage(name, false, ratio);
                const QImage down = buttonImage(name, true, ratio);
                const int band = std::max(1, qRound(ratio));
                const QRect content = pictureContent(name, false, ratio);
                // The press moves the content by one band right and down without resizing it, so
                // the pixel loop below can look for each raised pixel at x + band, y + band.
                QCOMPARE(pictureContent(name, true, ratio), content.translated(band, band));
                // The two bands of the bevel are cut off on each side. The pressed content is the
                // one tested because its shift brings it nearest to the right and bottom bevel.
                const QRect insideBevel = QRect(QPoint(0, 0), up.size())
                                              .adjusted(2 * band, 2 * band, -2 * band, -2 * band);
                QVERIFY2(insideBevel.contains(pictureContent(name, true, ratio)),
                         qPrintable(where(caption, true, ratio, {})));
                // Pressed, the same symbol and words, whole device pixels further in.
                for (int y = content.top(); y <= content.bottom(); ++y)
                    for (int x = content.left(); x <= content.right(); ++x)
                        QVERIFY2(up.pixel(x, y) == down.pixel(x + band, y + band),
                                 qPrintable(where(caption, true, ratio, {x + band, y + band})));
            }
        }
    }

    void buttonsShowThePicturesOfTheirScreensRatio() {
        MainDialog w(&dialogs, &media);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The expected ratio is taken from the environment, so the same test can be run at several
        // scales. Without the variable the screen has to have a ratio of 1.
        const qreal scale = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                                ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                                : 1.0;
        QCOMPARE(w.devicePixelRatioF(), scale);
        for (PictureButton* button : {w.playButton, w.playAllButton, w.stopButton, w.scanHdButton,
                                      w.scanCdButton, w.helpButton}) {
            // The button's text is also the key to its picture, and its size is in logical pixels,
            // the same at each ratio.
            QCOMPARE(button->size(), pictureSize(button->text()));
            for (bool pressed : {false, true}) {
                button->setDown(pressed);
                // Both sides are compared as 32-bit pixels, so the format that the grab happens to
                // return plays no part.
                const QImage shown = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
                const QImage picture = buttonImage(button->text(), pressed, scale);
                QCOMPARE(shown.size(), picture.size());
                for (int y = 0; y < shown.height(); ++y)
                    for (int x = 0; x < shown.width(); ++x)
                        QVERIFY2(
                            shown.pixel(x, y) == picture.pixel(x, y),
                            qPrintable(where(qPrintable(button->text()), pressed, scale, {x, y})));
            }
            button->setDown(false);
        }
    }

    // On a dark palette the face is the palette's button colour and the bevel its
    // light and dark shades, the words read on the face and the coloured symbols stand
    // out from it; a light palette keeps the grey pictures to the last pixel.
    void picturesTakeADarkPalettesColoursAndKeepTheGreyOnALightOne() {
        // The second palette is light but yellowish: a light palette must give the default grey
        // even when its button colour is not grey.
        const QPalette lightPalettes[] = {QApplication::style()->standardPalette(),
                                          QPalette(QColor(250, 240, 200))};
        for (const QPalette& light : lightPalettes)
            for (const char* caption : captions)
                for (qreal ratio : ratios)
                    for (bool pressed : {false, true})
                        QCOMPARE(buttonImage(QLatin1String(caption), pressed, ratio,
                                             pictureColours(light)),
                                 buttonImage(QLatin1String(caption), pressed, ratio));
        for (const auto& [name, palette] : darkPalettes()) {
            // As an image's pixels give them, for comparing.
            auto rgb = [&palette](QPalette::ColorRole role) {
                // QColor compares 16 bits per channel, finer than an image holds. Going through
                // the 8-bit value keeps a computed shade from differing in bits that a pixel
                // cannot show.
                return QColor(palette.color(role).rgb());
            };
            const QColor face = rgb(QPalette::Button);
            // The fields are filled in the order light, dark, shadow, face, so the names cross
            // over: the palette's Shadow is the outer dark edge and its Dark is the inner shadow.
            const Frame frame{rgb(QPalette::Light), rgb(QPalette::Shadow), rgb(QPalette::Dark),
                              face};
            for (const char* caption : captions) {
                for (qreal ratio : ratios) {
                    const int band = std::max(1, qRound(ratio));
                    for (bool pressed : {false, true}) {
                        const QImage image = buttonImage(QLatin1String(caption), pressed, ratio,
                                                         pictureColours(palette));
                        const QRect content =
                            pictureContent(QLatin1String(caption), pressed, ratio);
                        for (int y = 0; y < image.height(); ++y) {
                            for (int x = 0; x < image.width(); ++x) {
                                const QPoint at(x, y);
                                std::optional<QColor> expected =
                                    bevelColour(at, image.size(), band, pressed, frame);
                                // Pixels inside the content keep no expected colour and pass this
                                // loop; the picture parts below judge them by contrast.
                                if (!expected && !content.contains(at))
                                    expected = face;
                                const QColor pixel = image.pixelColor(at);
                                QVERIFY2(!expected || pixel == *expected,
                                         qPrintable(name + QStringLiteral(": ") +
                                                    where(caption, pressed, ratio, at) +
                                                    QStringLiteral(" is ") + pixel.name() +
                                                    QStringLiteral(", not ") + expected->name()));
                            }
                        }
                        for (const PicturePart& part : pictureParts) {
                            if (QLatin1String(part.caption) != QLatin1String(caption))
                                continue;
                            // The areas are measured on the raised picture, so a pressed one needs
                            // the same shift of one band as its content.
                            const int shift = pressed ? band : 0;
                            // Scaled edges are widened to whole pixels: the PLAY symbol at 11,7
                            // sized 12 by 16 becomes at 1.25 the box at 13,8 sized 16 by 21.
                            // Cutting it to the content keeps bevel pixels from being counted as
                            // the part's colour.
                            const QRect area = QRectF(QPointF(part.area.topLeft()) * ratio,
                                                      QSizeF(part.area.size()) * ratio)
                                                   .toAlignedRect()
                                                   .translated(shift, shift)
                                                   .intersected(content);
                            const auto [colour, pixels] = mainColourBesides(image, area, face);
                            const QString what = name + QStringLiteral(": ") +
                                                 where(caption, pressed, ratio, area.topLeft()) +
                                                 QStringLiteral(", ") + colour.name() +
                                                 QStringLiteral(" on ") + face.name();
                            // The minimum grows with the area of a logical pixel, 10 at ratio 1
                            // and 40 at ratio 2, so a few stray pixels cannot stand for the part.
                            QVERIFY2(pixels >= 10 * ratio * ratio, qPrintable(what));
                            QVERIFY2(contrast(colour, face) >= part.contrast,
                                     qPrintable(what + QStringLiteral(": contrast ") +
                                                QString::number(contrast(colour, face))));
                        }
                    }
                }
            }
        }
    }

    // A black palette, and a high-contrast one that gives every shade of the frame the
    // button colour, have no lighter shade for the bevel: the picture still shows its
    // edge against the window, and pressed apart from raised.
    void aPaletteWithoutALighterShadeStillShowsTheEdgeAndThePress() {
        QPalette contrastPalette(QColor(Qt::white), QColor(Qt::black));
        contrastPalette.setColor(QPalette::Button, Qt::black);
        contrastPalette.setColor(QPalette::ButtonText, Qt::yellow);
        // The constructor derives these shades from its white button colour, and setting Button
        // afterwards does not derive them again, so each has to be made black by hand.
        for (QPalette::ColorRole role :
             {QPalette::Light, QPalette::Midlight, QPalette::Mid, QPalette::Dark, QPalette::Shadow})
            contrastPalette.setColor(role, Qt::black);
        const std::pair<QString, QPalette> palettes[] = {
            {QStringLiteral("black"), QPalette(QColor(Qt::black))},
            {QStringLiteral("high contrast"), contrastPalette}};
        for (const auto& [name, palette] : palettes) {
            const PictureColours colours = pictureColours(palette);
            // The face stays the palette's black: the edge has to be told apart by changing the
            // bevel, not by lightening the face.
            QCOMPARE(colours.face, QColor(Qt::black));
            for (const char* caption : captions) {
                for (qreal ratio : ratios) {
                    const QImage up = buttonImage(QLatin1String(caption), false, ratio, colours);
                    const QImage down = buttonImage(QLatin1String(caption), true, ratio, colours);
                    // The corner pixel lies in the outer band, on its top left side, so it is the
                    // light edge when raised and the dark one when pressed.
                    const QColor edge = up.pixelColor(0, 0);
                    const QString what = name + QStringLiteral(": ") +
                                         where(caption, false, ratio, {0, 0}) +
                                         QStringLiteral(" is ") + edge.name();
                    QVERIFY2(contrast(edge, colours.face) >= 3, qPrintable(what));
                    QVERIFY2(down.pixelColor(0, 0) != edge, qPrintable(what));
                }
            }
        }
    }

    // A palette given to the application or to the window while it is shown draws
    // the buttons anew in its colours; the light palette brings the grey back.
    void buttonsFollowThePaletteWhileShown() {
        // The style is set before its standard palette is read, so that the light palette belongs
        // to the style the window is drawn with.
        QApplication::setStyle(QStringLiteral("Fusion"));
        const QPalette light = QApplication::style()->standardPalette();
        const QPalette dark = darkPalette();
        QApplication::setPalette(light);
        MainDialog w(&dialogs, &media);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const qreal ratio = w.devicePixelRatioF();
        // Makes sure that the dark steps expect something other than the grey pictures; otherwise
        // buttons that never changed could pass them.
        QCOMPARE(pictureColours(dark).face, dark.color(QPalette::Button));
        // The steps build on each other in one window. The application is light again before the
        // window gets its own dark palette, so unsetting that one must fall back to light, and the
        // application is left with a light palette at the end.
        const struct {
            const char* step;
            std::function<void()> change;
            PictureColours colours;
        } steps[] = {
            {"dark application palette", [&] { QApplication::setPalette(dark); },
             pictureColours(dark)},
            {"light application palette", [&] { QApplication::setPalette(light); },
             lightPictureColours()},
            {"dark window palette", [&] { w.setPalette(dark); }, pictureColours(dark)},
            {"window palette unset", [&] { w.setPalette(QPalette()); }, lightPictureColours()},
        };
        for (const auto& step : steps) {
            step.change();
            // Widgets hear of the application's palette from the event loop.
            QApplication::processEvents();
            for (PictureButton* button : {w.playButton, w.playAllButton, w.stopButton,
                                          w.scanHdButton, w.scanCdButton, w.helpButton})
                for (bool pressed : {false, true}) {
                    // The helper returns text instead of using QVERIFY2 itself, because that macro
                    // leaves only the function it stands in; here the failure can name the step
                    // and end the test.
                    const QString difference =
                        differenceFromPicture(button, pressed, ratio, step.colours);
                    QVERIFY2(difference.isEmpty(), qPrintable(QLatin1String(step.step) +
                                                              QStringLiteral(": ") + difference));
                }
        }
    }

    void aboutIconIsDrawnForTheScreensRatio() {
        AboutDialog about(nullptr);
        auto* icon = about.findChild<QLabel*>(QStringLiteral("icon129"));
        QVERIFY(icon);
        const QPixmap picture = icon->pixmap();
        QCOMPARE(picture.devicePixelRatio(), about.devicePixelRatioF());
        // The size is in logical pixels, so at a ratio of 1.5 the pixmap has to hold 48 by 48
        // device pixels.
        QCOMPARE(picture.deviceIndependentSize(), QSizeF(32, 32));
    }

    void statusFieldsAndButtonFrameAreReadableOnLightAndDarkPalettes() {
        const QPalette light = QApplication::style()->standardPalette();
        const QPalette dark = darkPalette();
        // Each palette gets a turn as the one the window is created under, followed by a switch to
        // the other. This finds colours fixed at construction in either direction.
        for (const QPalette* first : {&light, &dark}) {
            QApplication::setPalette(*first);
            MainDialog w(&dialogs, &media);
            w.messageField->setText(QStringLiteral("Database loaded"));
            w.entryCounter->setText(QStringLiteral("12345"));
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            // Then the other palette, while the window is shown.
            for (const QPalette* palette : {first, first == &light ? &dark : &light}) {
                QApplication::setPalette(*palette);
                // Widgets hear of the application's palette from the event loop.
                QApplication::processEvents();
                const QString name =
                    palette == &light ? QStringLiteral("light") : QStringLiteral("dark");
                const QColor window = palette->color(QPalette::Window);
                for (QLineEdit* field : {w.messageField, w.entryCounter, w.entriesLabel}) {
                    const auto [background, textContrast] =
                        backgroundAndContrast(field->grab().toImage());
                    const QString what = field->objectName() + QStringLiteral(" on ") + name;
                    // The fields are expected to blend into the window, so the most frequent
                    // colour in the grab must be the palette's window colour; the text contrast is
                    // then measured against it.
                    QVERIFY2(background == window,
                             qPrintable(what + QStringLiteral(": ") + background.name()));
                    QVERIFY2(textContrast >= 4.5, qPrintable(what + QStringLiteral(": contrast ") +
                                                             QString::number(textContrast)));
                }
                auto* frame = w.findChild<QFrame*>(QStringLiteral("buttonFrame"));
                QVERIFY(frame);
                const QImage frameImage = frame->grab().toImage();
                // Taken from the first column at half height, where the left line of the frame
                // runs clear of its corners.
                const QColor edge = frameImage.pixelColor(0, frameImage.height() / 2);
                QVERIFY2(contrast(edge, window) >= 3,
                         qPrintable(QStringLiteral("button frame on ") + name +
                                    QStringLiteral(": ") + edge.name()));
            }
        }
        // The application's palette outlives this window, and in the second round the last one set
        // was light but in the first it was dark; setting it here makes the end state independent
        // of the loops.
        QApplication::setPalette(light);
    }

    void menuBarAndMenusUseOneFont() {
        MainDialog w(&dialogs, &media);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QFontInfo bar(w.menuBar()->font());
        // The system menu is added by hand because it is fetched from the window and not from the
        // menu bar's actions.
        QList<QMenu*> menus{w.systemMenu()};
        for (QAction* top : w.menuBar()->actions())
            if (top->menu() != nullptr)
                menus << top->menu();
        // Guards the loop below, which would otherwise pass for a window whose menus were missing.
        QCOMPARE(menus.size(), 6);
        for (QMenu* menu : menus) {
            // A menu that was never shown may not have its final font yet; polishing applies the
            // style's and application's settings before the font is read.
            menu->ensurePolished();
            // QFontInfo gives the font really used after substitution, where QFont would only give
            // the one asked for.
            const QFontInfo item(menu->font());
            QCOMPARE(item.family(), bar.family());
            QCOMPARE(item.pointSizeF(), bar.pointSizeF());
        }
        // The window's own controls keep the window's font.
        QCOMPARE(QFontInfo(w.sampleList->font()).family(), QFontInfo(w.font()).family());
    }
};

QTEST_MAIN(DrawingTest)
#include "drawing_test.moc"
