#pragma once

#include "core/settings.h"
#include "ui/template_dialogs.h"

#include <QCheckBox>

namespace kalvendo {

// The options: every click takes effect at once; OK reads all the boxes into the
// flags, Cancel leaves them as the clicks set them.
class OptionsDialog : public TemplateDialog {
    Q_OBJECT
  public:
    OptionsDialog(QWidget* parent, Settings& settings);
    // Sets the boxes from the flags and shows the dialog.
    void openModal();
    void showBoxesFromSettings();
    void accept() override;

    QCheckBox* scanSubdirectories;
    QCheckBox* compressedFiles;
    QCheckBox* byteBox;
    QCheckBox* kiloByteBox;
    QCheckBox* autoDelete;

  private:
    Settings& settings_;
};

} // namespace kalvendo
