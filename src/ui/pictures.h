#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>

namespace kalvendo {

// The pictures of the six picture buttons, named by caption: "PLAY", "PLAYALL",
// "STOP", "SCANHD", "SCANCD", "HILFE". The "U" picture is the raised face, the
// "D" picture the same face pressed in.
//
// A picture is drawn for a device pixel ratio: it covers pictureSize(caption)
// logical pixels with pictureDeviceSize(caption, ratio) device pixels, and every
// one of them is drawn, opaque. The face has two rings of bevelBand(ratio) device
// pixels along its edges. The outer ring is bevelLight at the top and left and
// bevelDark at the bottom and right (the bottom-left and top-right corners belong
// to the bottom and right); the inner ring is bevelShadow at the bottom and right
// and the face elsewhere. Pressed, the outer ring is bevelDark at the top and left
// and bevelLight at the bottom and right, and the inner ring is the face. Symbols
// and words stay inside pictureContent(caption, pressed, ratio); every other pixel
// is faceColour. The Stop picture's blue square fills its content exactly. These are
// the colours of lightPictureColours(); drawn in other PictureColours, the pictures
// take the face, bevel and symbol colours from there, pixel for pixel the same way.
QSize pictureSize(const QString& caption);
// The word a picture shows ("All", "Scan HD", "Scan CD", "Help"), in the window's
// language; empty for a picture without one.
QString pictureWord(const QString& caption);
QSize pictureDeviceSize(const QString& caption, qreal ratio);
int bevelBand(qreal ratio);
QRect pictureContent(const QString& caption, bool pressed, qreal ratio);

inline const QColor faceColour{192, 192, 192};
inline const QColor bevelLight{255, 255, 255};
inline const QColor bevelDark{64, 64, 64};
inline const QColor bevelShadow{128, 128, 128};
inline const QColor stopBlue{0, 0, 190};

// The colours of a picture: its face, the bevel's light, dark and shadow rings, the
// ink of words and outlines, the red of the Play triangles, the blue of the Stop
// square, and the drive's body and slot.
struct PictureColours {
    QColor face, light, dark, shadow, ink, red, blue, driveBody, driveSlot;
};

// The grey face the pictures have always had, with black words.
PictureColours lightPictureColours();
// The colours for a palette. A light palette (its button text darker than its
// buttons) keeps the grey pictures as they are: its own button colour, such as
// Fusion's near-white, would change the look of the window. A dark palette gives the
// face its Button colour, the bevel its Light, Shadow and Dark, and the words its
// ButtonText, or white or black where that text would not read on the face; the red
// and blue move towards the ink's lightness until they stand out from the face.
PictureColours pictureColours(const QPalette& palette);

QImage buttonImage(const QString& caption, bool pressed, qreal ratio,
                   const PictureColours& colours = lightPictureColours());
QPixmap buttonPicture(const QString& caption, bool pressed, qreal ratio,
                      const PictureColours& colours = lightPictureColours());

// Icon 128 (the window's and the desktop's) on a transparent square of the given
// size in device pixels, and icon 129 (the About box's) of a logical size drawn for
// a device pixel ratio.
QImage applicationIconImage(int size);
QIcon applicationIcon();
QPixmap aboutIcon(int size, qreal ratio);

// The mark of the row whose file plays: a red triangle, as on the Play button.
QIcon playingIcon();

// The sizes of the desktop's PNG icons.
inline constexpr int iconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

} // namespace kalvendo
