#pragma once

#include <QIcon>

namespace about {

// The program's own icon (built-in pictures of 16 to 256 pixels) for its
// windows.
QIcon ApplicationIcon();

}  // namespace about
