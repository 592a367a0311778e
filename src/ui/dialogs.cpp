/*
 * Builds the program's modal dialogs and turns the user's answers into values for the caller. The
 * file pickers are QFileDialogs prepared by fileDialog() and folderPicker(), while the small
 * dialogs derive from TemplateDialog, which places everything in dialog units of its font.
 * QtDialogs makes a dialog under parent_, runs it with exec(), which blocks until it is closed,
 * and hands back the answer. Text goes in through fromBytes() and comes out through toBytes().
 * OptionsDialog differs in that it writes straight into the Settings it was given.
 */
#include "ui/dialogs.h"

#include "scan/scan.h"
#include "storage/database_commands.h"
#include "ui/dialog_units.h"
#include "ui/pictures.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace kalvendo {

QFont mainWindowFont() {
    return QFont(QStringLiteral("Courier New"), 8);
}
QFont smallDialogFont() {
    return QFont(QStringLiteral("MS Sans Serif"), 8);
}

// The size is passed along because a string_view need not end in a zero byte. Titles and
// descriptions use the same file name encoding as paths, so both directions must stay a pair.
QString fromBytes(std::string_view text) {
    return QFile::decodeName(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

std::string toBytes(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

// The filter is a row of description and pattern pairs separated by bars: "Sounds|*.wav|All|*.*"
// becomes "Sounds (*.wav)" and "All (*)".
QStringList qtNameFilters(std::string_view toolkitFilter) {
    QStringList filters;
    const QStringList parts = fromBytes(toolkitFilter).split(QLatin1Char('|'));
    // A last part without a partner is dropped: "A|*.a|B" gives three parts, and at i = 2 the test
    // 3 < 3 ends the loop. An empty filter gives one part and so no filters.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        QString pattern = parts[i + 1].trimmed();
        // As a Qt wildcard, "*.*" would leave out names that have no dot.
        if (pattern == QLatin1String("*.*"))
            pattern = QStringLiteral("*");
        // A description that already names its pattern in parentheses is shown as it is.
        if (description.endsWith(QLatin1Char(')')) && description.contains(QLatin1Char('(')))
            filters << description;
        else
            filters << description + QStringLiteral(" (") + pattern + QLatin1Char(')');
    }
    return filters;
}

namespace {

std::unique_ptr<QFileDialog> fileDialog(QWidget* parent, const QString& title,
                                        std::string_view filter) {
    auto dialog = std::make_unique<QFileDialog>(parent, title);
    // Set before the other properties, as Qt asks, since it decides which kind of dialog they
    // apply to.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setNameFilters(qtNameFilters(filter));
    return dialog;
}

// Lets a file dialog choose a folder: AnyFile accepts a name that does not exist, so the user can
// go to a folder and accept with the name already filled in. The path that comes back then ends in
// that name, which stands for no real file.
std::unique_ptr<QFileDialog> folderPicker(QWidget* parent, const QString& title,
                                          const QString& name, const QString& accept) {
    auto dialog = fileDialog(parent, title, scanFilter);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setLabelText(QFileDialog::Accept, accept);
    dialog->selectFile(name);
    return dialog;
}

// Returns the whole path and its last part separately: "/snd/all sound-files" comes with the name
// "all sound-files". The test for an empty selection guards constFirst(), which needs at least one
// element.
std::optional<ChosenPath> runPicker(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString path = dialog.selectedFiles().constFirst();
    return ChosenPath{toBytes(path), toBytes(QFileInfo(path).fileName())};
}

std::optional<std::string> runFileDialog(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return toBytes(dialog.selectedFiles().constFirst());
}

// The parent owns the label, so callers may ignore the result. Long text wraps inside the given
// rectangle, but the rectangle does not grow with it.
QLabel* label(QWidget* parent, const QString& text, const QRect& where,
              Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop) {
    auto* widget = new QLabel(text, parent);
    widget->setGeometry(where);
    widget->setAlignment(alignment);
    widget->setWordWrap(true);
    return widget;
}

} // namespace

std::unique_ptr<QFileDialog> makeScanDialog(QWidget* parent) {
    return folderPicker(parent, QStringLiteral("Scanning"), QStringLiteral("all sound-files"),
                        QStringLiteral("Scan..."));
}

std::unique_ptr<QFileDialog> makeCopyDestinationDialog(QWidget* parent) {
    return folderPicker(parent, QStringLiteral("Please choose destination"),
                        QStringLiteral("chosen files"), QStringLiteral("Copy"));
}

std::unique_ptr<QFileDialog> makeOpenCatalogueDialog(QWidget* parent) {
    auto dialog = fileDialog(parent, QStringLiteral("Open Database"), catalogueFilter);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // Opening needs a file that is there, whereas the save dialog takes AnyFile so that a new name
    // can be entered.
    dialog->setFileMode(QFileDialog::ExistingFile);
    return dialog;
}

std::unique_ptr<QFileDialog> makeSaveCatalogueDialog(QWidget* parent) {
    auto dialog = fileDialog(parent, QStringLiteral("Save as"), catalogueFilter);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    return dialog;
}

TemplateDialog::TemplateDialog(QWidget* parent, const QString& caption, int widthUnits,
                               int heightUnits)
    : QDialog(parent) {
    // The font has to be set before the size is worked out, since DialogUnits measures font().
    // With base units of 6 by 13 pixels, a dialog of 122 by 58 units becomes (122 * 6 + 2) / 4 =
    // 183 by (58 * 13 + 4) / 8 = 94 pixels.
    setFont(smallDialogFont());
    setWindowTitle(caption);
    setFixedSize(DialogUnits(font()).size(widthUnits, heightUnits));
}

// Measures the font anew at each call, so a font changed after construction would move later
// controls but not resize the dialog.
QRect TemplateDialog::units(int x, int y, int w, int h) const {
    return DialogUnits(font()).rect(x, y, w, h);
}

// Makes a button of 50 by 14 units that closes the dialog; a caller that needs another size sets
// the geometry afterwards.
QPushButton* TemplateDialog::addButton(const QString& text, int x, int y, bool isDefault,
                                       bool accepts) {
    auto* button = new QPushButton(text, this);
    button->setGeometry(units(x, y, 50, 14));
    button->setDefault(isDefault);
    // Buttons in a QDialog are auto-default unless told otherwise, and one with the focus would
    // then take the Enter key from the default button.
    button->setAutoDefault(isDefault);
    // accept() is virtual, so in OptionsDialog the OK button reaches the override that stores the
    // settings.
    connect(button, &QPushButton::clicked, this, accepts ? &QDialog::accept : &QDialog::reject);
    return button;
}

CdTitleDialog::CdTitleDialog(QWidget* parent)
    : TemplateDialog(parent, QStringLiteral("CD-Titel"), 122, 58) {
    label(this, QStringLiteral("Titel of the CD:"), units(7, 7, 108, 8));
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("cdTitle"));
    edit_->setGeometry(units(7, 18, 108, 13));
    addButton(QStringLiteral("Cancel"), 7, 38, false, false)
        ->setObjectName(QStringLiteral("cancel"));
    // As the default button it also answers Enter pressed in the title field, which has the focus
    // from the start.
    addButton(QStringLiteral("GO >"), 65, 38, true, true)->setObjectName(QStringLiteral("go"));
    edit_->setFocus();
}

InsertCdDialog::InsertCdDialog(QWidget* parent, const QString& cdTitle)
    : TemplateDialog(parent, QStringLiteral("CD"), 165, 78) {
    // The three lines are 151 units wide, which leaves 7 on each side of the 165, and their tops
    // lie 13 units apart.
    label(this, QStringLiteral("Please insert the CD"), units(7, 7, 151, 8), Qt::AlignHCenter);
    label(this, cdTitle, units(7, 20, 151, 8), Qt::AlignHCenter)
        ->setObjectName(QStringLiteral("cdTitle"));
    label(this, QStringLiteral("into your CD-ROM drive."), units(7, 33, 151, 8), Qt::AlignHCenter);
    addButton(QStringLiteral("OK"), 26, 54, true, true);
    addButton(QStringLiteral("Cancel"), 89, 54, false, false);
}

// Starts from the current text and has no Cancel button; Escape or closing the window rejects it,
// and askDescription() then keeps the old text.
DescriptionDialog::DescriptionDialog(QWidget* parent, const QString& current)
    : TemplateDialog(parent, QStringLiteral("Change description"), 187, 74) {
    label(this, QStringLiteral("New description:"), units(7, 7, 173, 8));
    edit_ = new QLineEdit(current, this);
    edit_->setObjectName(QStringLiteral("newDescription"));
    edit_->setGeometry(units(7, 20, 173, 13));
    addButton(QStringLiteral("OK"), 68, 50, true, true);
    edit_->setFocus();
}

ExtensionErrorDialog::ExtensionErrorDialog(QWidget* parent)
    : TemplateDialog(parent, QStringLiteral("                      Fehler"), 120, 49) {
    label(this, QStringLiteral("Please choose a file with .kvd extension"), units(4, 5, 112, 19),
          Qt::AlignHCenter | Qt::AlignTop);
    addButton(QStringLiteral("OK"), 35, 28, true, true);
}

AboutDialog::AboutDialog(QWidget* parent)
    : TemplateDialog(parent, QStringLiteral("About Kalvendo"), 167, 88) {
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon129"));
    const QRect where = units(11, 17, 20, 20);
    // Only the corner follows the font. The size is fixed in pixels to match the 32 pixel picture,
    // which a smaller label would cut off.
    icon->setGeometry(where.topLeft().x(), where.top(), 32, 32);
    icon->setPixmap(aboutIcon(32));
    label(this, QStringLiteral("Kalvendo, Version 1.0"), units(39, 10, 119, 8))
        ->setTextFormat(Qt::PlainText);
    auto* ok = addButton(QStringLiteral("OK"), 126, 67, true, true);
    // At the usual 50 units the button would end at 126 + 50 = 176, beyond the dialog's width of
    // 167; with 32 it ends at 158.
    ok->setGeometry(units(126, 67, 32, 14));
}

// Keeps a reference to settings, which must outlive the dialog. The boxes start unticked here and
// take their real state in showBoxesFromSettings().
OptionsDialog::OptionsDialog(QWidget* parent, Settings& settings)
    : TemplateDialog(parent, QStringLiteral("Options"), 120, 129), settings_(settings) {
    addButton(QStringLiteral("OK"), 4, 111, true, true);
    addButton(QStringLiteral("Cancel"), 66, 111, false, false);
    auto box = [this](const QString& text, const char* name, QRect where) {
        auto* check = new QCheckBox(text, this);
        check->setObjectName(QLatin1String(name));
        check->setGeometry(where);
        return check;
    };
    scanSubdirectories =
        box(QStringLiteral("Scan subdirectories"), "scanSubdirectories", units(8, 20, 100, 10));
    label(this, QStringLiteral("Scan..."), units(8, 8, 32, 10));
    for (QRect frame : {units(4, 4, 112, 30), units(4, 36, 112, 40)}) {
        auto* f = new QFrame(this);
        f->setFrameShape(QFrame::Box);
        f->setGeometry(frame);
        // The frames are made after some of the controls they surround and would lie over them, so
        // they go to the bottom of the stack.
        f->lower();
    }
    label(this, QStringLiteral("Size in..."), units(8, 40, 42, 10));
    byteBox = box(QStringLiteral("Byte"), "byte", units(8, 52, 100, 10));
    kiloByteBox = box(QStringLiteral("KiloByte"), "kiloByte", units(8, 62, 98, 10));
    // A multi-line check box: its text wraps where the box ends.
    autoDelete = box(QStringLiteral("Automatically delete invalid\nreferences"),
                     "autoDeleteInvalid", units(10, 81, 106, 26));
    autoDelete->setAccessibleName(QStringLiteral("Automatically delete invalid references"));

    // The two size boxes act as a pair of which one is on. Clicking a ticked box makes Qt untick
    // it first, so the handler ticks it again. setChecked() does not emit clicked(), so the two
    // handlers cannot set each other off.
    connect(kiloByteBox, &QCheckBox::clicked, this, [this] {
        settings_.sizeInKilobytes = 1;
        kiloByteBox->setChecked(true);
        settings_.sizeInBytes = 0;
        byteBox->setChecked(false);
    });
    connect(byteBox, &QCheckBox::clicked, this, [this] {
        settings_.sizeInKilobytes = 0;
        kiloByteBox->setChecked(false);
        settings_.sizeInBytes = 1;
        byteBox->setChecked(true);
    });
    // The setting is flipped and the box then follows it. A value other than 1 counts as off and
    // becomes 1.
    connect(scanSubdirectories, &QCheckBox::clicked, this, [this] {
        settings_.scanSubdirectories = settings_.scanSubdirectories == 1 ? 0 : 1;
        scanSubdirectories->setChecked(settings_.scanSubdirectories == 1);
    });
    connect(autoDelete, &QCheckBox::clicked, this, [this] {
        settings_.autoDeleteInvalid = settings_.autoDeleteInvalid == 1 ? 0 : 1;
        autoDelete->setChecked(settings_.autoDeleteInvalid == 1);
    });
}

void OptionsDialog::showBoxesFromSettings() {
    scanSubdirectories->setChecked(settings_.scanSubdirectories == 1);
    byteBox->setChecked(settings_.sizeInBytes == 1);
    kiloByteBox->setChecked(settings_.sizeInKilobytes == 1);
    autoDelete->setChecked(settings_.autoDeleteInvalid == 1);
}

// The boxes are filled at each opening, so they show the settings as they are now even when the
// dialog object is used again.
void OptionsDialog::openModal() {
    showBoxesFromSettings();
    exec();
}

// Stores the boxes as 0 or 1 before the base class closes the dialog, so the settings are up to
// date when exec() returns.
void OptionsDialog::accept() {
    settings_.scanSubdirectories = scanSubdirectories->isChecked() ? 1 : 0;
    settings_.sizeInBytes = byteBox->isChecked() ? 1 : 0;
    settings_.sizeInKilobytes = kiloByteBox->isChecked() ? 1 : 0;
    settings_.autoDeleteInvalid = autoDelete->isChecked() ? 1 : 0;
    QDialog::accept();
}

void QtDialogs::showMessage(std::string_view text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Kalvendo"), fromBytes(text),
                    QMessageBox::Ok, parent_);
    box.exec();
}

std::optional<ChosenPath> QtDialogs::chooseScanFolder() {
    // The temporary dialog lives until the end of the whole expression, so it outlasts the run,
    // and the result holds its own strings.
    return runPicker(*makeScanDialog(parent_));
}

std::optional<std::string> QtDialogs::askCdTitle() {
    CdTitleDialog dialog(parent_);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // GO with an empty field gives an empty string, which differs from the nullopt of a cancelled
    // dialog.
    return toBytes(dialog.cdTitle());
}

std::optional<std::string> QtDialogs::chooseCatalogueToOpen() {
    return runFileDialog(*makeOpenCatalogueDialog(parent_));
}

std::optional<std::string> QtDialogs::chooseCatalogueToSave() {
    return runFileDialog(*makeSaveCatalogueDialog(parent_));
}

void QtDialogs::showExtensionError() {
    ExtensionErrorDialog(parent_).exec();
}

std::optional<ChosenPath> QtDialogs::chooseCopyDestination() {
    return runPicker(*makeCopyDestinationDialog(parent_));
}

// Gives back the current description when the dialog is rejected, so the caller can use the result
// either way.
std::string QtDialogs::askDescription(std::string_view current) {
    DescriptionDialog dialog(parent_, fromBytes(current));
    if (dialog.exec() != QDialog::Accepted)
        return std::string(current);
    return toBytes(dialog.newDescription());
}

void QtDialogs::askToInsertCd(std::string_view title) {
    InsertCdDialog(parent_, fromBytes(title)).exec();
}

} // namespace kalvendo
