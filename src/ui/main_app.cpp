#include "ui/main_app.h"

#include "ui/main_dialog.h"
#include "ui/pictures.h"

#include <QFont>

namespace kalvendo {

MainApp::MainApp(int& argc, char** argv) : application_(argc, argv) {
    QApplication::setApplicationName(QStringLiteral("Kalvendo"));
    QApplication::setApplicationVersion(QStringLiteral("1.0"));
    QApplication::setDesktopFileName(QStringLiteral("kalvendo"));
    QApplication::setWindowIcon(applicationIcon());
    installFontSubstitutions();
}

void MainApp::installFontSubstitutions() {
    QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
}

int MainApp::run() {
    MainDialog window;
    window.show();
    application_.exec();
    return 0;
}

} // namespace kalvendo
