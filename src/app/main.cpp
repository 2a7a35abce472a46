/*
 * Checks that a display can be expected, then builds the application, the set-up object, the state
 * and the main window in that order, and runs the event loop.
 */
#include <QApplication>
#include <cstdio>

#include "app/app_state.h"
#include "app/main_window.h"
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
    if (!DisplayAvailable()) {
        std::fputs(
            "varnel: no display found (DISPLAY is not set). Start it from a desktop session, "
            "or under Xvfb (xvfb-run ./run).\n",
            stderr);
        return 2;
    }
    QApplication app(argc, argv);
    const ProgramSetUp setUp;

    AppState state;
    // The window keeps a reference to state, so state must outlive it.
    auto* window = new MainWindow(state);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return QApplication::exec();
}
