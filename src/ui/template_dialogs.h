#pragma once

#include "app/interfaces.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kalvendo {

// A small fixed-size dialog laid out in dialog units of its own font.
class TemplateDialog : public QDialog {
    Q_OBJECT
  public:
    TemplateDialog(QWidget* parent, const QString& caption, int widthUnits, int heightUnits);

    // Widens the texts that do not fit where the layout puts them (a translation
    // may be longer than the layout's own words), and the dialog and its frames with
    // them. A dialog whose texts all fit keeps its layout exactly. Done before it is
    // first shown.
    void fitTexts();
    void setVisible(bool visible) override;

  protected:
    QRect units(int x, int y, int w, int h) const;
    QPushButton* addButton(const QString& text, int x, int y, bool isDefault, bool accepts);
    QLabel* addLabel(const QString& text, const QRect& where,
                     Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop);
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

// "Save changes?" with buttons in the program's own wording, whatever the
// platform's theme would call them. Escape and the close box answer Cancel.
class SaveChangesDialog : public TemplateDialog {
    Q_OBJECT
  public:
    explicit SaveChangesDialog(QWidget* parent);
    SaveChangesAnswer answer() const { return answer_; }

  private:
    SaveChangesAnswer answer_ = SaveChangesAnswer::Cancel;
};

class AboutDialog : public TemplateDialog {
    Q_OBJECT
  public:
    explicit AboutDialog(QWidget* parent);
};

} // namespace kalvendo
