#include <QApplication>
#include <cstdio>

#include "app/app_state.h"
#include "app/main_window.h"
#include "app/program_arguments.h"
#include "app/program_set_up.h"

namespace {

// Qt aborts when no display can be reached; say so plainly first.
bool DisplayAvailable() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // A platform set to something other than xcb, such as offscreen, passes without DISPLAY.
    if (!platform.isEmpty() && !platform.startsWith("xcb")) return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char* argv[]) {
    switch (ReadProgramArguments(argc, argv)) {
        case ProgramRequest::PrintVersion:
            std::fputs(VersionText().c_str(), stdout);
            return 0;
        case ProgramRequest::PrintHelp:
            std::fputs(HelpText().c_str(), stdout);
            return 0;
        case ProgramRequest::OpenWindow:
            break;
    }
    if (!DisplayAvailable()) {
        std::fputs(NoDisplayText().c_str(), stderr);
        return 2;
    }
    QApplication app(argc, argv);
    const ProgramSetUp setUp;

    AppState state;
    auto* window = new MainWindow(state);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return QApplication::exec();
}
