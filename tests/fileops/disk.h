#pragma once

#include <QDir>
#include <QFile>
#include <QStringList>

// What a folder holds, read from disk: names sorted, hidden ones included.
inline QStringList NamesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// The bytes of a file; empty when it cannot be read.
inline QByteArray BytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
