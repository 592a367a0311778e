#pragma once

#include <QAbstractButton>
#include <QPixmap>

namespace kalvendo {

// A button drawn as one of two pictures, the pressed one while it is held down,
// and sized to its picture. The pictures are drawn afresh for the device pixel
// ratio of the screen the button is on, so they stay sharp at any scale, and in
// the colours of its palette, anew when the palette changes. Enter and Return press
// it, as Space does.
class PictureButton : public QAbstractButton {
    Q_OBJECT
  public:
    PictureButton(const QString& caption, const QString& accessibleName, QWidget* parent);
    QSize sizeHint() const override;
    const QPixmap& upPicture() const { return up_; }
    const QPixmap& downPicture() const { return down_; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void drawPicturesFor(qreal ratio);

    QString caption_;
    QPixmap up_;
    QPixmap down_;
};

} // namespace kalvendo
