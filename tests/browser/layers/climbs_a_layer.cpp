// Compiled only by the layer check: the browser sits below the main window, so
// this include must not resolve.
#include "app/main_window.h"
