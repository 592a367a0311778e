#pragma once

#include <QApplication>
#include <QPalette>

#include <optional>
#include <string>

namespace kalvendo {

// The application: sets up fonts and names, then shows the main window until it closes.
class MainApp {
  public:
    MainApp(int& argc, char** argv);
    // Shows the main window, opening catalogue in it when one is given.
    int run(const std::optional<std::string>& catalogue);

    // The program's name, version, icon and desktop entry, for the desktop.
    static void describeApplication();
    // Maps the windows' font names to the fonts of this system.
    static void installFontSubstitutions();
    // Light text on dark grey, for desktops that give Qt programs no dark palette of
    // their own; KALVENDO_PALETTE=dark starts the window in it, on Qt's Fusion style.
    static QPalette darkPalette();

  private:
    QApplication application_;
};

} // namespace kalvendo
