#include "ui/help_viewer.h"

#include <QVBoxLayout>

// The help page is in a static library, whose resources must be registered by hand.
static void registerHelpResources() { Q_INIT_RESOURCE(kalvendo); }

namespace kalvendo {

HelpViewer::HelpViewer(QWidget* parent) : QWidget(parent, Qt::Window) {
    registerHelpResources();
    setObjectName(QStringLiteral("helpViewer"));
    setWindowTitle(QStringLiteral("Kalvendo Help"));
    browser_ = new QTextBrowser(this);
    browser_->setOpenExternalLinks(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    resize(640, 560);
}

void HelpViewer::showTopic(const QString& anchor) {
    browser_->setSource(QUrl(QStringLiteral("qrc:/help/kalvendo-help.html#") + anchor));
    show();
    raise();
    activateWindow();
}

} // namespace kalvendo
