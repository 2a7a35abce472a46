#pragma once

#include <QString>
#include <array>

#include "browser/page_state.h"

// The program-wide state, one record for the whole run: the browser's folder and
// page-load state, and what the main window and the size window keep besides.
// Everything below is owned by the UI thread.
struct AppState : PageState {
    // Ids of the page hot keys W, S, Up, Down; 0 for a key not registered.
    std::array<int, 4> hotKeyIds{};
    bool wasMinimized = false;
    // The size window's last accepted width and height texts, kept for the run.
    QString savedWidthText;
    QString savedHeightText;
};
