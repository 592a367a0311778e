#include "ui/options_dialog.h"

#include <QButtonGroup>
#include <QFrame>

namespace kalvendo {

OptionsDialog::OptionsDialog(QWidget* parent, Settings& settings)
    : TemplateDialog(parent, tr("Options"), 120, 141), settings_(settings) {
    // The scan's frame holds a second box, and everything below it is 12 units lower.
    constexpr int below = 12;
    addButton(tr("OK"), 4, 111 + below, true, true);
    addButton(tr("Cancel"), 66, 111 + below, false, false);
    auto box = [this](const QString& text, const char* name, QRect where) {
        auto* check = new QCheckBox(text, this);
        check->setObjectName(QLatin1String(name));
        check->setGeometry(where);
        return check;
    };
    scanSubdirectories =
        box(tr("Scan subdirectories"), "scanSubdirectories", units(8, 20, 100, 10));
    compressedFiles =
        box(tr("Also FLAC, Ogg and MP3 files"), "compressedFiles", units(8, 31, 106, 10));
    addLabel(tr("Scan..."), units(8, 8, 32, 10));
    for (QRect frame : {units(4, 4, 112, 30 + below), units(4, 36 + below, 112, 40)}) {
        auto* f = new QFrame(this);
        f->setFrameShape(QFrame::Box);
        f->setGeometry(frame);
        f->lower();
    }
    addLabel(tr("Size in..."), units(8, 40 + below, 42, 10));
    byteBox = box(tr("Byte"), "byte", units(8, 52 + below, 100, 10));
    kiloByteBox = box(tr("KiloByte"), "kiloByte", units(8, 62 + below, 98, 10));
    // A multi-line check box: its text wraps where the box ends.
    autoDelete = box(tr("Automatically delete invalid\nreferences"), "autoDeleteInvalid",
                     units(10, 81 + below, 106, 26));
    autoDelete->setAccessibleName(tr("Automatically delete invalid references"));

    // A click, the Space key and a screen reader's Toggle all end in toggled, so the
    // flags follow the boxes from there, at once. The pair is one exclusive group:
    // the checked one of them stays checked, whichever way it is turned.
    auto* sizeUnit = new QButtonGroup(this);
    sizeUnit->addButton(byteBox);
    sizeUnit->addButton(kiloByteBox);
    auto follow = [this](QCheckBox* box, bool& flag) {
        connect(box, &QCheckBox::toggled, this, [&flag](bool checked) { flag = checked; });
    };
    follow(scanSubdirectories, settings_.scanSubdirectories);
    follow(compressedFiles, settings_.compressedFiles);
    follow(byteBox, settings_.sizeInBytes);
    follow(kiloByteBox, settings_.sizeInKilobytes);
    follow(autoDelete, settings_.autoDeleteInvalid);
}

void OptionsDialog::showBoxesFromSettings() {
    scanSubdirectories->setChecked(settings_.scanSubdirectories);
    compressedFiles->setChecked(settings_.compressedFiles);
    byteBox->setChecked(settings_.sizeInBytes);
    kiloByteBox->setChecked(settings_.sizeInKilobytes);
    autoDelete->setChecked(settings_.autoDeleteInvalid);
}

void OptionsDialog::openModal() {
    showBoxesFromSettings();
    exec();
}

void OptionsDialog::accept() {
    settings_.scanSubdirectories = scanSubdirectories->isChecked();
    settings_.compressedFiles = compressedFiles->isChecked();
    settings_.sizeInBytes = byteBox->isChecked();
    settings_.sizeInKilobytes = kiloByteBox->isChecked();
    settings_.autoDeleteInvalid = autoDelete->isChecked();
    QDialog::accept();
}

} // namespace kalvendo
