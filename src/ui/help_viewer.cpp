#include "ui/help_viewer.h"

#include "ui/translations.h"

#include <QGuiApplication>
#include <QVBoxLayout>

// The help page is in a static library, whose resources must be registered by hand.
static void registerHelpResources() {
    Q_INIT_RESOURCE(kalvendo);
}

namespace kalvendo {

HelpViewer::HelpViewer(QWidget* parent) : QWidget(parent, Qt::Window) {
    registerHelpResources();
    setObjectName(QStringLiteral("helpViewer"));
    setWindowTitle(tr("Kalvendo Help"));
    browser_ = new QTextBrowser(this);
    browser_->setOpenExternalLinks(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    resize(640, 560);
    // Settle the size limits before the window exists, so that showing it does not
    // have to pass new ones to the platform.
    layout->activate();
}

void HelpViewer::showTopic(const QString& anchor) {
    // The page in the window's language; the English one is the page of the source texts too.
    const QString page = installedLanguage() == WindowLanguage::German
                             ? QStringLiteral("qrc:/help/kalvendo-help.de.html#")
                             : QStringLiteral("qrc:/help/kalvendo-help.html#");
    browser_->setSource(QUrl(page + anchor));
    show();
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        raise();
        activateWindow();
    }
}

} // namespace kalvendo
