/*
 * Draws the buttons and icons from shapes, words and colours. The caption is the key: it selects
 * the size, content area and word, and buttonImage then lays down face, bevel, clip, solid blocks
 * and scaled symbols in that order. Edges that must be sharp are worked out in whole device
 * pixels, while curves, triangles and words are drawn in logical pixels under a scaled painter.
 * Button colours are settled beforehand in a PictureColours, so the drawing functions never look
 * at a palette.
 */
#include "ui/pictures.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <utility>

namespace kalvendo {

namespace {

const QColor red(200, 0, 0);

// WCAG's relative luminance and contrast ratio.
double luminance(const QColor& c) {
    auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// Runs from 1 for equal luminance to 1.05 / 0.05 = 21 for black and white, whichever way round the
// colours are passed; the added 0.05 also keeps a black divisor from being zero.
double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Words read on a face from a contrast of 4.5, symbols stand out from one of 3.
constexpr double wordContrast = 4.5;
constexpr double symbolContrast = 3;

// The colour made lighter (or darker, towards the ink) in small steps of its
// lightness until it stands out from the face; its hue stays.
QColor standingOut(const QColor& colour, const QColor& face, const QColor& ink) {
    // The direction comes from the ink, not from the palette being dark, as pictureColours may
    // have replaced light words by black ones.
    const bool lighter = luminance(ink) > luminance(face);
    float hue = 0, saturation = 0, lightness = 0;
    colour.getHslF(&hue, &saturation, &lightness);
    QColor shown = colour;
    // Red (200, 0, 0) on a black face has about (0.123 + 0.05) / 0.05 = 3.5 and stays as it is;
    // the Stop blue has about 1.7 and is made lighter. The clamp ends at exactly 0 or 1, which
    // stops the loop even if the contrast is not reached.
    while (contrastRatio(shown, face) < symbolContrast && lightness > 0 && lightness < 1) {
        lightness = std::clamp(lightness + (lighter ? 0.02f : -0.02f), 0.0f, 1.0f);
        shown = QColor::fromHslF(hue, saturation, lightness).toRgb();
    }
    return shown;
}

QColor mixed(const QColor& a, const QColor& b) {
    return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}

// Each picture's logical size and the part of it that its symbol and words may use.
struct PictureLayout {
    const char* caption;
    QSize size;
    QRect content;
};

// The content keeps clear of the bevel at every ratio up to 2, whose band is then
// wider than a logical pixel.
const PictureLayout layouts[] = {
    {"PLAY", {32, 31}, {11, 7, 12, 16}},  {"PLAYALL", {104, 31}, {10, 5, 84, 20}},
    {"STOP", {32, 31}, {9, 8, 14, 14}},   {"SCANHD", {87, 52}, {3, 3, 80, 43}},
    {"SCANCD", {87, 52}, {3, 3, 80, 45}}, {"HILFE", {87, 31}, {4, 5, 79, 20}},
};

// An unknown caption gets the PLAY layout, so callers always have a valid size; no drawing branch
// matches it, so its picture is a bare face.
const PictureLayout& layoutOf(const QString& caption) {
    for (const PictureLayout& layout : layouts)
        if (caption == QLatin1String(layout.caption))
            return layout;
    return layouts[0];
}

// The small term absorbs rounding errors of the product: 100 * 1.15 comes out just below 115 and
// would otherwise drop to 114. deviceCeil subtracts it for the opposite case, 100 * 1.1 just above
// 110.
int deviceFloor(qreal logical, qreal ratio) {
    return static_cast<int>(std::floor(logical * ratio + 1e-9));
}

int deviceCeil(qreal logical, qreal ratio) {
    return static_cast<int>(std::ceil(logical * ratio - 1e-9));
}

// The device pixels that a logical rectangle touches.
QRect deviceRect(const QRect& logical, qreal ratio) {
    // The far edges are rounded up on their own, as a rounded width could miss the last pixel.
    // PLAY's content {11, 7, 12, 16} at 1.25 spans 13.75 to 28.75 across and 8.75 to 28.75 down,
    // which gives {13, 8, 16, 21}.
    const int left = deviceFloor(logical.x(), ratio);
    const int top = deviceFloor(logical.y(), ratio);
    return {left, top, deviceCeil(logical.x() + logical.width(), ratio) - left,
            deviceCeil(logical.y() + logical.height(), ratio) - top};
}

// The bevel, in device pixels and without antialiasing, so that its edges stay sharp
// at any ratio.
void drawBevel(QPainter& p, QSize size, int band, bool pressed, const PictureColours& colours) {
    const int w = size.width(), h = size.height();
    const QColor topLeft = pressed ? colours.dark : colours.light;
    const QColor bottomRight = pressed ? colours.light : colours.dark;
    p.fillRect(0, 0, w, band, topLeft);
    p.fillRect(0, 0, band, h, topLeft);
    // Filled after the top and left, so that these two overwrite the shared corners.
    p.fillRect(0, h - band, w, band, bottomRight);
    p.fillRect(w - band, 0, band, h, bottomRight);
    if (!pressed) {
        p.fillRect(band, h - 2 * band, w - 2 * band, band, colours.shadow);
        p.fillRect(w - 2 * band, band, band, h - 2 * band, colours.shadow);
    }
}

void triangle(QPainter& p, QPointF at, qreal width, qreal height, const QColor& colour) {
    const QPolygonF shape({at, at + QPointF(width, height / 2), at + QPointF(0, height)});
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(shape);
}

// A word at most pixels high, smaller where a longer word (a translation) would not
// fit the width.
void label(QPainter& p, const QRectF& r, const QString& text, int pixels, const QColor& ink) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setBold(true);
    // The size counts in the painter's units: at ratio 2, 16 becomes 32 device pixels. The loop
    // below stops at 8 even if the word is still too wide; the clip set by buttonImage then keeps
    // it off the bevel.
    font.setPixelSize(pixels);
    while (pixels > 8 && QFontMetricsF(font).horizontalAdvance(text) > r.width() - 2)
        font.setPixelSize(--pixels);
    p.setFont(font);
    p.setPen(ink);
    p.drawText(r, Qt::AlignCenter, text);
}

// The drive's outline and slot are whole device pixels, like the bevel.
void drive(QPainter& p, qreal ratio, int band, int shift, const PictureColours& colours) {
    // Shifted after the rounding, so the pressed drive is the raised one moved by whole pixels.
    // The body then covers the middle of the filled outline and leaves a frame one band wide.
    const QRect outline = deviceRect(QRect(18, 26, 51, 19), ratio).translated(shift, shift);
    p.fillRect(outline, colours.ink);
    p.fillRect(outline.adjusted(band, band, -band, -band), colours.driveBody);
    p.fillRect(deviceRect(QRect(24, 33, 27, 4), ratio).translated(shift, shift), colours.driveSlot);
    p.save();
    // The shift is in device pixels, so it has to come before the scale; after it, a shift of 2 at
    // ratio 2 would move the green dot by 4 pixels.
    p.translate(shift, shift);
    p.scale(ratio, ratio);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 200, 0));
    p.drawEllipse(QPointF(60.5, 35), 2, 2);
    p.restore();
}

void disc(QPainter& p, QPointF centre, qreal radius, const PictureColours& colours) {
    QRadialGradient shine(centre, radius);
    shine.setColorAt(0, QColor(235, 235, 250));
    shine.setColorAt(1, QColor(150, 170, 210));
    p.setPen(QPen(colours.ink, 1));
    p.setBrush(shine);
    p.drawEllipse(centre, radius, radius);
    p.setBrush(colours.face);
    p.drawEllipse(centre, radius / 4, radius / 4);
}

// The symbols and words drawn in logical pixels, scaled to the ratio.
void drawScaledContent(QPainter& p, const QString& caption, qreal ratio, int shift,
                       const PictureColours& colours) {
    p.save();
    p.translate(shift, shift);
    p.scale(ratio, ratio);
    if (caption == QLatin1String("PLAY")) {
        triangle(p, {11, 7}, 12, 16, colours.red);
    } else if (caption == QLatin1String("PLAYALL")) {
        triangle(p, {10, 7}, 12, 16, colours.red);
        label(p, QRectF(26, 0, 52, 31), pictureWord(caption), 16, colours.ink);
        triangle(p, {82, 7}, 12, 16, colours.red);
    } else if (caption == QLatin1String("SCANHD")) {
        label(p, QRectF(0, 2, 87, 20), pictureWord(caption), 14, colours.ink);
    } else if (caption == QLatin1String("SCANCD")) {
        label(p, QRectF(0, 2, 87, 20), pictureWord(caption), 14, colours.ink);
        // With half its outline the disc reaches down to 35.5 + 12 + 0.5 = 48, just the bottom of
        // this picture's content, 3 + 45; a larger one would be clipped.
        disc(p, QPointF(43.5, 35.5), 12, colours);
    } else if (caption == QLatin1String("HILFE")) {
        label(p, QRectF(0, 0, 87, 31), pictureWord(caption), 16, colours.ink);
    }
    p.restore();
}

QImage iconImage(int size, bool about) {
    QImage picture(size, size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    p.setPen(Qt::NoPen);
    p.setBrush(about ? QColor(120, 20, 20) : QColor(20, 40, 110));
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    // The same wave as the scalable icon.
    QPainterPath wave;
    wave.moveTo(4, 16);
    const qreal heights[] = {3, 8, 13, 6, 11, 4, 9, 2};
    for (int i = 0; i < 8; ++i) {
        const qreal x = 6 + i * 3;
        wave.lineTo(x, 16 - heights[i]);
        wave.lineTo(x + 1.5, 16 + heights[i]);
    }
    wave.lineTo(28, 16);
    // 32 / size units are one device pixel, the least the line may have: at size 16 that is 2
    // units. From size 20 on the 1.6 units win, which make 2.4 pixels at 48.
    QPen pen(QColor(255, 210, 60), std::max(1.6, 32.0 / size));
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(wave);
    return picture;
}

} // namespace

QString pictureWord(const QString& caption) {
    static const std::pair<const char*, const char*> words[] = {
        {"PLAYALL", QT_TRANSLATE_NOOP("Pictures", "All")},
        {"SCANHD", QT_TRANSLATE_NOOP("Pictures", "Scan HD")},
        {"SCANCD", QT_TRANSLATE_NOOP("Pictures", "Scan CD")},
        {"HILFE", QT_TRANSLATE_NOOP("Pictures", "Help")},
    };
    // The table only marks the words for translation; the lookup happens on each call, so a word
    // follows a translator installed later.
    for (const auto& [name, word] : words)
        if (caption == QLatin1String(name))
            return QCoreApplication::translate("Pictures", word);
    return {};
}

QSize pictureSize(const QString& caption) {
    return layoutOf(caption).size;
}

QSize pictureDeviceSize(const QString& caption, qreal ratio) {
    const QSize size = pictureSize(caption);
    return {deviceCeil(size.width(), ratio), deviceCeil(size.height(), ratio)};
}

int bevelBand(qreal ratio) {
    return std::max(1, static_cast<int>(std::lround(ratio)));
}

QRect pictureContent(const QString& caption, bool pressed, qreal ratio) {
    const int shift = pressed ? bevelBand(ratio) : 0;
    return deviceRect(layoutOf(caption).content, ratio).translated(shift, shift);
}

// Filled by position, like the list that ends pictureColours: all fields are QColor, so reordering
// PictureColours would swap colours without a compile error.
PictureColours lightPictureColours() {
    return {faceColour, bevelLight, bevelDark, bevelShadow,
            Qt::black,  red,        stopBlue,  QColor(150, 150, 150),
            Qt::black};
}

PictureColours pictureColours(const QPalette& palette) {
    // Reads the active group whatever state the window is in, so a picture does not change when
    // the window loses the focus.
    auto colour = [&palette](QPalette::ColorRole role) {
        return palette.color(QPalette::Active, role).toRgb();
    };
    const QColor face = colour(QPalette::Button);
    QColor ink = colour(QPalette::ButtonText);
    if (luminance(ink) <= luminance(face))
        return lightPictureColours();
    // One of the two passes on any face: the worst case is a luminance near 0.18, where white,
    // 1.05 / 0.229, and black, 0.229 / 0.05, both give about 4.58.
    if (contrastRatio(ink, face) < wordContrast)
        ink = contrastRatio(Qt::white, face) >= contrastRatio(Qt::black, face) ? QColor(Qt::white)
                                                                               : QColor(Qt::black);
    // A palette with no shade lighter than its buttons (one made from black, or a
    // high-contrast one that gives the frame's shades the button colour) would leave
    // the picture without an edge, and pressed as raised: its light side is then
    // halfway from the face to the words.
    QColor light = colour(QPalette::Light);
    if (luminance(light) <= luminance(face))
        light = mixed(face, ink);
    return {face,
            light,
            colour(QPalette::Shadow),
            colour(QPalette::Dark),
            ink,
            standingOut(red, face, ink),
            standingOut(stopBlue, face, ink),
            mixed(face, ink),
            colour(QPalette::Shadow)};
}

QImage buttonImage(const QString& caption, bool pressed, qreal ratio,
                   const PictureColours& colours) {
    const QSize size = pictureDeviceSize(caption, ratio);
    const int band = bevelBand(ratio);
    const int shift = pressed ? band : 0;
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colours.face);
    {
        QPainter p(&picture);
        drawBevel(p, size, band, pressed, colours);
        // Set once the bevel is down and before any scaling, as the rectangle is in device pixels.
        // Everything drawn from here on is confined to the content.
        p.setClipRect(pictureContent(caption, pressed, ratio));
        if (caption == QLatin1String("STOP"))
            p.fillRect(pictureContent(caption, pressed, ratio), colours.blue);
        if (caption == QLatin1String("SCANHD"))
            drive(p, ratio, band, shift, colours);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        drawScaledContent(p, caption, ratio, shift, colours);
    }
    // Set only now: painting went in device pixels.
    picture.setDevicePixelRatio(ratio);
    return picture;
}

QPixmap buttonPicture(const QString& caption, bool pressed, qreal ratio,
                      const PictureColours& colours) {
    return QPixmap::fromImage(buttonImage(caption, pressed, ratio, colours));
}

QIcon playingIcon() {
    // Made on the first call and shared afterwards; that call needs a QGuiApplication, as pixmaps
    // do. The red is fixed and follows no palette.
    static const QIcon icon = [] {
        QIcon made;
        for (int size : {12, 16, 24, 32, 48}) {
            QImage picture(size, size, QImage::Format_ARGB32_Premultiplied);
            picture.fill(Qt::transparent);
            QPainter p(&picture);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(size / 16.0, size / 16.0);
            triangle(p, {4, 2}, 10, 12, red);
            p.end();
            made.addPixmap(QPixmap::fromImage(picture));
        }
        return made;
    }();
    return icon;
}

QImage applicationIconImage(int size) {
    return iconImage(size, false);
}

QIcon applicationIcon() {
    QIcon icon;
    for (int size : iconSizes)
        icon.addPixmap(QPixmap::fromImage(iconImage(size, false)));
    return icon;
}

QPixmap aboutIcon(int size, qreal ratio) {
    // Rounded up to whole pixels: 32 at ratio 1.5 is drawn with 48, and the ratio set afterwards
    // makes it take up 32 logical pixels again.
    QImage picture = iconImage(deviceCeil(size, ratio), true);
    picture.setDevicePixelRatio(ratio);
    return QPixmap::fromImage(picture);
}

} // namespace kalvendo
