#include "ui/command_line.h"
#include "ui/main_app.h"

#include <iostream>

namespace {

std::vector<std::string> arguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

} // namespace

int main(int argc, char** argv) {
    using kalvendo::StartRequest;
    // Help and version need no display, so they are answered before Qt looks for one.
    const StartRequest early = kalvendo::readCommandLine(arguments(argc, argv));
    if (early.kind == StartRequest::Kind::Help) {
        std::cout << kalvendo::usageText();
        return 0;
    }
    if (early.kind == StartRequest::Kind::Version) {
        std::cout << kalvendo::versionText();
        return 0;
    }
    kalvendo::MainApp app(argc, argv);
    // Qt has taken its own options out of argv by now.
    const StartRequest request = kalvendo::readCommandLine(arguments(argc, argv));
    if (request.kind == StartRequest::Kind::Error) {
        std::cerr << "kalvendo: " << request.error << "\n\n" << kalvendo::usageText();
        return 2;
    }
    return app.run(request.catalogue);
}
