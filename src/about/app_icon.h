#pragma once

#include <QIcon>

namespace about {

// The program's own icon (built-in pictures of 16 to 256 pixels) for its
// windows and the about window's logo.
QIcon ApplicationIcon();

}  // namespace about
