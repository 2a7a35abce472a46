#include "fileops/transfer.h"

#include <unistd.h>

#include <atomic>

#include "core/qt_text.h"

namespace fileops {

using platform::FileError;
using platform::FileIdentity;
using platform::FileOps;

namespace {

// How many temporary names a copy tries before it gives up.
constexpr int kTemporaryNameTries = 100;

// A hidden name in destination's folder, unique within this process run and,
// by the process id, among running copies of the program.
QString TemporaryBeside(const QString& destination) {
    static std::atomic<unsigned> counter{0};
    const QString name = QStringLiteral(".varnel-%1-%2.part")
                             .arg(static_cast<qint64>(::getpid()))
                             .arg(counter.fetch_add(1));
    return core::JoinPath(QString::fromStdString(core::FolderOf(destination.toStdString())), name);
}

// SameFile when destination is source under another spelling; Missing (or the
// like) when source cannot be found; None otherwise.
FileError CheckPair(FileOps& ops, const QString& source, const QString& destination) {
    FileIdentity from;
    if (const FileError error = ops.identify(source, from); error != FileError::None) return error;
    if (from.isFolder) return FileError::IsFolder;
    FileIdentity to;
    if (ops.identify(destination, to) == FileError::None && to == from) return FileError::SameFile;
    return FileError::None;
}

// Copies source over destination through a temporary file; the pair is checked.
FileError CopyChecked(FileOps& ops, const QString& source, const QString& destination) {
    for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
        const QString temporary = TemporaryBeside(destination);
        FileError error = ops.copyToNew(source, temporary);
        if (error == FileError::NameTaken) continue;  // not ours: leave it, take another name
        if (error == FileError::None) error = ops.renameReplacing(temporary, destination);
        if (error != FileError::None) ops.remove(temporary);
        return error;
    }
    return FileError::NameTaken;
}

}  // namespace

FileError CopyOneFile(FileOps& ops, const QString& source, const QString& destination) {
    if (const FileError error = CheckPair(ops, source, destination); error != FileError::None) {
        return error;
    }
    return CopyChecked(ops, source, destination);
}

FileError MoveOneFile(FileOps& ops, const QString& source, const QString& destination) {
    if (const FileError error = CheckPair(ops, source, destination); error != FileError::None) {
        return error;
    }
    const FileError renamed = ops.renameReplacing(source, destination);
    if (renamed != FileError::CrossDevice) return renamed;
    if (const FileError error = CopyChecked(ops, source, destination); error != FileError::None) {
        return error;
    }
    const QString folder = QString::fromStdString(core::FolderOf(destination.toStdString()));
    if (const FileError error = ops.syncFolder(folder); error != FileError::None) return error;
    return ops.remove(source);
}

FileError DeleteOneFile(FileOps& ops, const QString& path) {
    return ops.remove(path);
}

}  // namespace fileops
