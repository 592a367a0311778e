#include "ui/main_app.h"

#include "core/version.h"
#include "ui/main_dialog.h"
#include "ui/pictures.h"
#include "ui/settings_store.h"
#include "ui/translations.h"

#include <QFont>
#include <QTimer>

namespace kalvendo {

MainApp::MainApp(int& argc, char** argv) : application_(argc, argv) {
    describeApplication();
    installFontSubstitutions();
    installTranslations(QLocale::system());
}

void MainApp::describeApplication() {
    QApplication::setApplicationName(QStringLiteral("Kalvendo"));
    QApplication::setApplicationVersion(QLatin1String(programVersion));
    // The desktop matches the window to its desktop entry, and so to its icon, by this.
    QApplication::setDesktopFileName(QLatin1String(applicationId));
    QApplication::setWindowIcon(applicationIcon());
}

void MainApp::installFontSubstitutions() {
    QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
}

int MainApp::run(const std::optional<std::string>& catalogue) {
    MainDialog window;
    const std::unique_ptr<SettingsStore> settings = SettingsStore::forUser();
    window.useSettings(*settings);
    window.show();
    // Opened from the event loop, so that its messages stand over the shown window.
    if (catalogue)
        QTimer::singleShot(0, &window, [&window, &catalogue] { window.openCatalogue(*catalogue); });
    application_.exec();
    return 0;
}

} // namespace kalvendo
