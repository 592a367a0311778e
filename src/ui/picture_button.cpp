#include "ui/picture_button.h"

#include "ui/pictures.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

namespace kalvendo {

PictureButton::PictureButton(const QString& caption, const QString& accessibleName, QWidget* parent)
    : QAbstractButton(parent), caption_(caption) {
    setText(caption);
    setAccessibleName(accessibleName);
    setToolTip(accessibleName);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(pictureSize(caption));
    drawPicturesFor(devicePixelRatioF());
}

QSize PictureButton::sizeHint() const {
    return pictureSize(caption_);
}

void PictureButton::drawPicturesFor(qreal ratio) {
    const PictureColours colours = pictureColours(palette());
    up_ = buttonPicture(caption_, false, ratio, colours);
    down_ = buttonPicture(caption_, true, ratio, colours);
}

void PictureButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The painter's device knows the ratio it is drawn at, also when the button is
    // grabbed or has moved to another screen.
    const qreal ratio = p.device()->devicePixelRatioF();
    if (up_.devicePixelRatio() != ratio)
        drawPicturesFor(ratio);
    p.drawPixmap(0, 0, isDown() ? down_ : up_);
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
    }
}

void PictureButton::changeEvent(QEvent* event) {
    // The window's and the application's palettes are inherited, so either one's
    // change arrives here.
    if (event->type() == QEvent::PaletteChange) {
        drawPicturesFor(up_.devicePixelRatio());
        update();
    }
    QAbstractButton::changeEvent(event);
}

void PictureButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace kalvendo
