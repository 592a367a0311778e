/*
 * Builds the Qt application object, then shows the main window on it and runs the event loop. The
 * constructor applies names, icon, font substitutions, translations and the optional dark palette,
 * all before run creates the window, so its widgets are built with them in place.
 */
#include "ui/main_app.h"

#include "core/version.h"
#include "ui/main_dialog.h"
#include "ui/pictures.h"
#include "ui/settings_store.h"
#include "ui/translations.h"

#include <QFont>
#include <QTimer>

namespace kalvendo {

// QApplication keeps the reference to argc for its whole life and lowers it as it removes its own
// options, so the caller's count changes too.
MainApp::MainApp(int& argc, char** argv) : application_(argc, argv) {
    describeApplication();
    installFontSubstitutions();
    installTranslations(QLocale::system());
    // Only the exact value counts: unset, empty or "Dark" leaves the desktop's style and palette
    // alone.
    if (qEnvironmentVariable("KALVENDO_PALETTE") == QLatin1String("dark")) {
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setPalette(darkPalette());
    }
}

void MainApp::describeApplication() {
    QApplication::setApplicationName(QStringLiteral("Kalvendo"));
    QApplication::setApplicationVersion(QLatin1String(programVersion));
    // The desktop matches the window to its desktop entry, and so to its icon, by this.
    QApplication::setDesktopFileName(QLatin1String(applicationId));
    QApplication::setWindowIcon(applicationIcon());
}

// A substitution takes effect only where the named family is not installed.
void MainApp::installFontSubstitutions() {
    QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
}

QPalette MainApp::darkPalette() {
    const QColor grey(53, 53, 53);
    // Buttons and window alike; the bevel's lighter and darker shades follow from them.
    QPalette palette(grey, grey);
    const QColor blue(42, 130, 218), dimmed(127, 127, 127);
    palette.setColor(QPalette::Base, QColor(35, 35, 35));
    palette.setColor(QPalette::AlternateBase, QColor(66, 66, 66));
    palette.setColor(QPalette::ToolTipBase, QColor(25, 25, 25));
    palette.setColor(QPalette::ToolTipText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, QColor(160, 160, 160));
    palette.setColor(QPalette::Link, blue);
    palette.setColor(QPalette::Highlight, blue);
    palette.setColor(QPalette::HighlightedText, Qt::black);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Active, role, Qt::white);
        palette.setColor(QPalette::Inactive, role, Qt::white);
        palette.setColor(QPalette::Disabled, role, dimmed);
    }
    // Must follow the Highlight calls above: setColor without a group writes all groups and would
    // overwrite these disabled shades.
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(80, 80, 80));
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, dimmed);
    return palette;
}

int MainApp::run(const std::optional<std::string>& catalogue) {
    MainDialog window;
    const std::unique_ptr<SettingsStore> settings = SettingsStore::forUser();
    window.useSettings(*settings);
    window.show();
    // Opened from the event loop, so that its messages stand over the shown window.
    if (catalogue)
        QTimer::singleShot(0, &window, [&window, &catalogue] { window.openCatalogue(*catalogue); });
    // Blocks until the event loop ends. The timer's lambda refers to window and catalogue, which
    // both outlive this call.
    application_.exec();
    return 0;
}

} // namespace kalvendo
