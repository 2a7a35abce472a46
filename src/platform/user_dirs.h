#pragma once

#include <QString>

namespace platform {

// The folder that a user-dirs.dirs text (the desktop's list of the user's
// folders, one shell assignment a line) names for key, such as
// "XDG_DOCUMENTS_DIR". A value is a double-quoted path, "$HOME/..." or absolute,
// with \" \\ \$ and \` as escapes; the last assignment of the key counts.
// "$HOME" is replaced by home. The result has no trailing "/" (but for "/"
// itself); it is empty when the text assigns no usable path to the key (none
// at all, a relative path, another variable).
QString UserDirFromConfig(const QString& configText, const QString& key, const QString& home);

}  // namespace platform
