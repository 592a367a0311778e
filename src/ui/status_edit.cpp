/*
 * Gives a frameless, read-only line edit the window's own colours, when it is made and again when
 * the palette changes.
 */
#include "ui/status_edit.h"

#include <QEvent>

namespace kalvendo {

StatusEdit::StatusEdit(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);
    setFrame(false);
    takeWindowColours();
}

void StatusEdit::changeEvent(QEvent* event) {
    // The window's colours are inherited, so a new palette arrives here first.
    if (event->type() == QEvent::PaletteChange && !takingColours_)
        takeWindowColours();
    QLineEdit::changeEvent(event);
}

void StatusEdit::takeWindowColours() {
    // setPalette below sends a PaletteChange to this same widget; the flag keeps changeEvent from
    // re-entering this method.
    takingColours_ = true;
    QPalette colours = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        colours.setBrush(group, QPalette::Base, colours.brush(group, QPalette::Window));
        colours.setBrush(group, QPalette::Text, colours.brush(group, QPalette::WindowText));
    }
    setPalette(colours);
    takingColours_ = false;
}

} // namespace kalvendo
