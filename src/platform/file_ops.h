#pragma once

#include <QString>
#include <cstdint>

#include "platform/replaceable.h"

namespace platform {

// Why a file operation failed, in the terms the program reports to the user.
enum class FileError {
    None,
    Missing,           // the file (or a folder on its path) does not exist
    PermissionDenied,  // not allowed, or a read-only file system
    NameTaken,         // an entry of that name exists
    SameFile,          // source and destination are one file
    DiskFull,          // no space left, or a quota reached
    BadName,           // not a usable file name
    NameTooLong,
    IsFolder,     // a folder stands where a file was expected
    CrossDevice,  // a rename between file systems (the caller copies instead)
    Other,        // any other read or write error
};

// The identity of an existing entry, following symbolic links.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool isFolder = false;
    bool operator==(const FileIdentity&) const = default;
};

// The file system operations of copy, move, delete and rename, each one step
// with a typed result. Paths are full paths. The real implementation calls the
// system; tests install a double that fails chosen steps on purpose.
class FileOps {
  public:
    virtual ~FileOps() = default;
    // Whether any entry (file, folder, symbolic link, even a dangling one) has
    // this path; names are matched as the file system matches them.
    virtual bool exists(const QString& path) = 0;
    // The identity of the entry at path (links followed), or the reason there is none.
    virtual FileError identify(const QString& path, FileIdentity& identity) = 0;
    // Creates target, which must not exist yet (NameTaken otherwise), holding
    // source's bytes, permission bits and modification time, flushed to disk. On
    // failure a partly written target may remain: the caller removes it.
    virtual FileError copyToNew(const QString& source, const QString& target) = 0;
    // Renames from to to, replacing a file at to (CrossDevice between file systems).
    virtual FileError renameReplacing(const QString& from, const QString& to) = 0;
    // Renames from to to only while to is free; NameTaken when it is not. Never
    // replaces an entry, not even one that appears at the last moment.
    virtual FileError renameNoReplace(const QString& from, const QString& to) = 0;
    // Deletes the file at path permanently (a read-only file as well).
    virtual FileError remove(const QString& path) = 0;
    // Flushes the folder's entries (new names, removed names) to disk.
    virtual FileError syncFolder(const QString& folder) = 0;
};

Replaceable<FileOps>& fileOpsSlot();
// The installed file operations: the system's unless a test replaced them.
inline FileOps& fileOps() {
    return fileOpsSlot().get();
}
struct ScopedFileOps : Scoped<FileOps> {
    explicit ScopedFileOps(FileOps& replacement) : Scoped(fileOpsSlot(), replacement) {}
};

// The system's file operations, for doubles that pass most steps through.
FileOps& systemFileOps();

// The error for a system error number.
FileError FileErrorFromErrno(int error);

}  // namespace platform
