#include "ui/pictures.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace kalvendo {

namespace {

const QColor face(192, 192, 192);
const QColor red(200, 0, 0);
const QColor blue(0, 0, 190);

void drawFace(QPainter& p, const QRect& r, bool pressed) {
    p.fillRect(r, face);
    const QColor light = pressed ? QColor(64, 64, 64) : Qt::white;
    const QColor dark = pressed ? Qt::white : QColor(64, 64, 64);
    p.setPen(light);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(dark);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    p.setPen(pressed ? face : QColor(128, 128, 128));
    p.drawLine(r.left() + 1, r.bottom() - 1, r.right() - 1, r.bottom() - 1);
    p.drawLine(r.right() - 1, r.top() + 1, r.right() - 1, r.bottom() - 1);
}

void triangle(QPainter& p, QPointF at, qreal width, qreal height) {
    const QPolygonF shape({at, at + QPointF(width, height / 2), at + QPointF(0, height)});
    p.setPen(Qt::NoPen);
    p.setBrush(red);
    p.drawPolygon(shape);
}

void label(QPainter& p, const QRect& r, const QString& text, int pixels) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(pixels);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(r, Qt::AlignCenter, text);
}

void drive(QPainter& p, const QRect& r) {
    p.setPen(Qt::black);
    p.setBrush(QColor(150, 150, 150));
    p.drawRect(r);
    p.setBrush(Qt::black);
    p.drawRect(r.left() + 6, r.center().y() - 1, r.width() - 24, 3);
    p.setBrush(QColor(0, 200, 0));
    p.drawEllipse(QPoint(r.right() - 7, r.center().y()), 2, 2);
}

void disc(QPainter& p, QPoint centre, int radius) {
    QRadialGradient shine(centre, radius);
    shine.setColorAt(0, QColor(235, 235, 250));
    shine.setColorAt(1, QColor(150, 170, 210));
    p.setPen(Qt::black);
    p.setBrush(shine);
    p.drawEllipse(centre, radius, radius);
    p.setBrush(face);
    p.drawEllipse(centre, radius / 4, radius / 4);
}

} // namespace

QSize pictureSize(const QString& caption) {
    if (caption == QLatin1String("PLAYALL"))
        return {104, 31};
    if (caption == QLatin1String("SCANHD") || caption == QLatin1String("SCANCD"))
        return {87, 52};
    if (caption == QLatin1String("HILFE"))
        return {87, 31};
    return {32, 31};
}

QPixmap buttonPicture(const QString& caption, bool pressed) {
    const QSize size = pictureSize(caption);
    QPixmap picture(size);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect all(QPoint(0, 0), size - QSize(1, 1));
    drawFace(p, all, pressed);
    const int shift = pressed ? 1 : 0;
    p.translate(shift, shift);
    if (caption == QLatin1String("PLAY")) {
        triangle(p, {11, 7}, 12, 16);
    } else if (caption == QLatin1String("PLAYALL")) {
        triangle(p, {10, 7}, 12, 16);
        label(p, QRect(26, 0, 52, 31), QStringLiteral("All"), 16);
        triangle(p, {82, 7}, 12, 16);
    } else if (caption == QLatin1String("STOP")) {
        p.fillRect(QRect(9, 8, 14, 14), blue);
    } else if (caption == QLatin1String("SCANHD")) {
        label(p, QRect(0, 2, 87, 20), QStringLiteral("Scan HD"), 14);
        drive(p, QRect(18, 26, 50, 18));
    } else if (caption == QLatin1String("SCANCD")) {
        label(p, QRect(0, 2, 87, 20), QStringLiteral("Scan CD"), 14);
        disc(p, QPoint(43, 36), 12);
    } else if (caption == QLatin1String("HILFE")) {
        label(p, QRect(0, 0, 87, 31), QStringLiteral("Help"), 16);
    }
    return picture;
}

static QPixmap iconPixmap(int size, bool about) {
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size / 32.0;
    p.setPen(Qt::NoPen);
    p.setBrush(about ? QColor(120, 20, 20) : QColor(20, 40, 110));
    p.drawRoundedRect(QRectF(1 * s, 1 * s, 30 * s, 30 * s), 6 * s, 6 * s);
    QPainterPath wave;
    wave.moveTo(4 * s, 16 * s);
    const qreal heights[] = {3, 8, 13, 6, 11, 4, 9, 2};
    for (int i = 0; i < 8; ++i) {
        const qreal x = (6 + i * 3) * s;
        wave.lineTo(x, (16 - heights[i]) * s);
        wave.lineTo(x + 1.5 * s, (16 + heights[i]) * s);
    }
    wave.lineTo(28 * s, 16 * s);
    p.setPen(QPen(QColor(255, 210, 60), std::max(1.0, 1.6 * s)));
    p.setBrush(Qt::NoBrush);
    p.drawPath(wave);
    return picture;
}

QIcon applicationIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(iconPixmap(size, false));
    return icon;
}

QPixmap aboutIcon(int size) {
    return iconPixmap(size, true);
}

} // namespace kalvendo
