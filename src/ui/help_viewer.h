#pragma once

#include <QTextBrowser>
#include <QWidget>

namespace kalvendo {

// The help window: the program's help page, opened at a topic.
class HelpViewer : public QWidget {
    Q_OBJECT
  public:
    explicit HelpViewer(QWidget* parent);
    void showTopic(const QString& anchor);
    QTextBrowser* browser() const { return browser_; }

  private:
    QTextBrowser* browser_;
};

} // namespace kalvendo
