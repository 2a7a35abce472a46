#pragma once

#include <QString>

#include "platform/file_ops.h"

namespace fileops {

// The per-file steps of save-as copy, move and delete: window-free, each one
// source (and destination) in, a typed result out. They touch the disk only
// through ops, share nothing and keep no state.

// Copies source to destination, replacing a file there, with source's bytes,
// permission bits and modification time. The copy is written to a temporary
// file beside destination and renamed over it only when complete, so a failed
// copy leaves the old destination as it was and no partial file behind. A
// destination that is source itself (another spelling, a link) is SameFile.
platform::FileError CopyOneFile(platform::FileOps& ops, const QString& source,
                                const QString& destination);

// Moves source to destination, replacing a file there: a rename, and between
// file systems a complete copy, flushed to disk, after which the source goes.
// A failed copy leaves the source where it was. SameFile as for the copy.
platform::FileError MoveOneFile(platform::FileOps& ops, const QString& source,
                                const QString& destination);

// Deletes path permanently; a read-only file is deleted like any other.
platform::FileError DeleteOneFile(platform::FileOps& ops, const QString& path);

}  // namespace fileops
