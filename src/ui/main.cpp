#include "ui/main_app.h"

int main(int argc, char** argv) {
    kalvendo::MainApp app(argc, argv);
    return app.run();
}
