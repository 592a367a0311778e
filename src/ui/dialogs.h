#pragma once

#include "app/interfaces.h"
#include "core/settings.h"

#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>

#include <memory>

namespace kalvendo {

// Qt's filter for a filter text in the toolkit notation "Description | pattern|":
// one entry per pair, the description and the pattern as given, "*.*" meaning
// every file.
QStringList qtNameFilters(std::string_view toolkitFilter);

// The file dialogs, made afresh for every use.
std::unique_ptr<QFileDialog> makeScanDialog(QWidget* parent);
std::unique_ptr<QFileDialog> makeCopyDestinationDialog(QWidget* parent);
std::unique_ptr<QFileDialog> makeOpenCatalogueDialog(QWidget* parent);
std::unique_ptr<QFileDialog> makeSaveCatalogueDialog(QWidget* parent);

// A small fixed-size dialog laid out in dialog units of its own font.
class TemplateDialog : public QDialog {
    Q_OBJECT
  public:
    TemplateDialog(QWidget* parent, const QString& caption, int widthUnits, int heightUnits);

  protected:
    QRect units(int x, int y, int w, int h) const;
    QPushButton* addButton(const QString& text, int x, int y, bool isDefault, bool accepts);
};

class CdTitleDialog : public TemplateDialog {
    Q_OBJECT
  public:
    explicit CdTitleDialog(QWidget* parent);
    QString cdTitle() const { return edit_->text(); }
    QLineEdit* edit() const { return edit_; }

  private:
    QLineEdit* edit_;
};

class InsertCdDialog : public TemplateDialog {
    Q_OBJECT
  public:
    InsertCdDialog(QWidget* parent, const QString& cdTitle);
};

class DescriptionDialog : public TemplateDialog {
    Q_OBJECT
  public:
    DescriptionDialog(QWidget* parent, const QString& current);
    QString newDescription() const { return edit_->text(); }
    QLineEdit* edit() const { return edit_; }

  private:
    QLineEdit* edit_;
};

class ExtensionErrorDialog : public TemplateDialog {
    Q_OBJECT
  public:
    explicit ExtensionErrorDialog(QWidget* parent);
};

class AboutDialog : public TemplateDialog {
    Q_OBJECT
  public:
    explicit AboutDialog(QWidget* parent);
};

// The options: every click takes effect at once; OK reads all four boxes into the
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
    QCheckBox* byteBox;
    QCheckBox* kiloByteBox;
    QCheckBox* autoDelete;

  private:
    Settings& settings_;
};

// The dialogs and message boxes of the window, each run modally.
class QtDialogs : public Dialogs {
  public:
    explicit QtDialogs(QWidget* parent) : parent_(parent) {}
    void showMessage(std::string_view text) override;
    std::optional<ChosenPath> chooseScanFolder() override;
    std::optional<std::string> askCdTitle() override;
    std::optional<std::string> chooseCatalogueToOpen() override;
    std::optional<std::string> chooseCatalogueToSave() override;
    void showExtensionError() override;
    std::optional<ChosenPath> chooseCopyDestination() override;
    std::string askDescription(std::string_view current) override;
    void askToInsertCd(std::string_view title) override;

  private:
    QWidget* parent_;
};

QString fromBytes(std::string_view text);
std::string toBytes(const QString& text);

} // namespace kalvendo
