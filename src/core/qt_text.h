// The shared text and path rules for Qt texts: each converts to UTF-8, applies
// the one rule in text_rules.h or paths.h, and converts back. Only code that
// already uses Qt includes this header; the core library itself has no Qt.
#pragma once

#include <QString>

#include "core/paths.h"
#include "core/text_rules.h"

namespace core {

inline QString Trim(const QString& text) {
    return QString::fromStdString(Trim(text.toStdString()));
}
inline int TextToInt(const QString& text) {
    return TextToInt(text.toStdString());
}
inline QString BaseName(const QString& name) {
    return QString::fromStdString(BaseName(name.toStdString()));
}
struct QNameParts {
    QString base;
    QString extension;
};
inline QNameParts SplitExtension(const QString& name) {
    NameParts parts = SplitExtension(name.toStdString());
    return {QString::fromStdString(parts.base), QString::fromStdString(parts.extension)};
}
inline QString JoinPath(const QString& folder, const QString& name) {
    return QString::fromStdString(JoinPath(folder.toStdString(), name.toStdString()));
}
inline QString FileNameOf(const QString& path) {
    return QString::fromStdString(FileNameOf(path.toStdString()));
}
inline QString WithoutTrailingSlash(const QString& folder) {
    return QString::fromStdString(WithoutTrailingSlash(folder.toStdString()));
}
inline QString ExpandHome(const QString& path, const QString& home) {
    return QString::fromStdString(ExpandHome(path.toStdString(), home.toStdString()));
}

}  // namespace core
