#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace kalvendo {

// The pictures of the six picture buttons, named by caption: "PLAY", "PLAYALL",
// "STOP", "SCANHD", "SCANCD", "HILFE". The "U" picture is the raised face, the
// "D" picture the same face pressed in.
QSize pictureSize(const QString& caption);
QPixmap buttonPicture(const QString& caption, bool pressed);

// Icon 128 (the window's) and icon 129 (the About box's).
QIcon applicationIcon();
QPixmap aboutIcon(int size);

} // namespace kalvendo
