#pragma once

#include <QApplication>

namespace kalvendo {

// The application: sets up fonts and names, then shows the main window until it closes.
class MainApp {
  public:
    MainApp(int& argc, char** argv);
    int run();

    // Maps the windows' font names to the fonts of this system.
    static void installFontSubstitutions();

  private:
    QApplication application_;
};

} // namespace kalvendo
