#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QRect>

namespace kalvendo {

// Positions in dialog units, turned into pixels through the font's base units:
// a horizontal unit is a quarter of the average character width, a vertical
// unit an eighth of the character height.
class DialogUnits {
  public:
    explicit DialogUnits(const QFont& font) {
        const QFontMetrics metrics(font);
        const int alphabet = metrics.horizontalAdvance(
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
        baseX = (alphabet / 26 + 1) / 2;
        baseY = metrics.height();
    }
    int x(int units) const { return (units * baseX + 2) / 4; }
    int y(int units) const { return (units * baseY + 4) / 8; }
    QRect rect(int left, int top, int width, int height) const {
        return {x(left), y(top), x(width), y(height)};
    }
    QSize size(int width, int height) const { return {x(width), y(height)}; }

    int baseX = 0;
    int baseY = 0;
};

// The main window's font and the small dialogs' font.
inline QFont mainWindowFont() {
    return QFont(QStringLiteral("Courier New"), 8);
}
inline QFont smallDialogFont() {
    return QFont(QStringLiteral("MS Sans Serif"), 8);
}

} // namespace kalvendo
