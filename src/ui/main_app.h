#pragma once

#include <QApplication>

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

  private:
    QApplication application_;
};

} // namespace kalvendo
