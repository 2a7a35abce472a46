/*
 * Carries out file operations through Linux system calls and turns their error numbers into
 * FileError values. Paths pass through Native to become the byte strings the calls take, and a
 * failing step returns at once with errno mapped by FileErrorFromErrno. copyToNew chains the
 * helpers: two Descriptor objects own the open files, CopyBytes reads blocks and WriteAll writes
 * each one out. renameNoReplace tries the atomic system call first and falls back by stages where
 * the file system lacks support. Callers reach the object through fileOpsSlot, which starts with
 * the system implementation installed.
 */
#include "platform/file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <utility>
#include <vector>

namespace platform {
namespace {

// A file descriptor closed when it goes out of scope.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now and reports the error close() gives (a delayed write error).
    int close() {
        // The member becomes -1 before the result is known, so the destructor cannot close the
        // same number again, which by then could belong to another open file.
        const int result = ::close(std::exchange(fd_, -1));
        return result == 0 ? 0 : errno;
    }

  private:
    int fd_;
};

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

// Writes all of data, resuming after short writes and interruptions; 0 or errno.
int WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // A short write moves both values: with size 1000 and 400 written, the next round offers
        // the remaining 600 bytes.
        data += written;
        size -= static_cast<size_t>(written);
    }
    return 0;
}

// Copies the bytes of in to out; 0 or errno.
int CopyBytes(int in, int out) {
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // A read of zero bytes is the end of the file; an empty source ends here in the first
        // round and gives an empty copy.
        if (got == 0) return 0;
        if (const int error = WriteAll(out, buffer.data(), static_cast<size_t>(got))) return error;
    }
}

class SystemFileOps final : public FileOps {
  public:
    bool exists(const QString& path) override {
        struct stat info {};
        return ::lstat(Native(path).constData(), &info) == 0;
    }

    FileError identify(const QString& path, FileIdentity& identity) override {
        struct stat info {};
        if (::stat(Native(path).constData(), &info) != 0) return FileErrorFromErrno(errno);
        identity.device = static_cast<std::uint64_t>(info.st_dev);
        identity.inode = static_cast<std::uint64_t>(info.st_ino);
        identity.isFolder = S_ISDIR(info.st_mode);
        return FileError::None;
    }

    FileError copyToNew(const QString& source, const QString& target) override {
        Descriptor in(::open(Native(source).constData(), O_RDONLY | O_CLOEXEC));
        if (!in.valid()) return FileErrorFromErrno(errno);
        struct stat info {};
        if (::fstat(in.get(), &info) != 0) return FileErrorFromErrno(errno);
        // Opening a folder read-only succeeds, so it has to be refused here, before the target is
        // created and would be left behind.
        if (S_ISDIR(info.st_mode)) return FileError::IsFolder;
        // O_EXCL makes the test for a free name and the creation one step; a taken name gives
        // EEXIST, reported as NameTaken. Mode 0600 keeps other users out while the copy is
        // incomplete.
        Descriptor out(
            ::open(Native(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!out.valid()) return FileErrorFromErrno(errno);
        if (const int error = CopyBytes(in.get(), out.get())) return FileErrorFromErrno(error);
        // The mask drops the file type bits: 0100644 becomes 0644. Unlike the mode given to open,
        // fchmod is not narrowed by the umask.
        if (::fchmod(out.get(), info.st_mode & 07777) != 0) return FileErrorFromErrno(errno);
        // Access time comes first, then modification time, as futimens expects. They are set after
        // the last write, since writing would change the modification time again.
        const struct timespec times[2] = {info.st_atim, info.st_mtim};
        if (::futimens(out.get(), times) != 0) return FileErrorFromErrno(errno);
        if (::fsync(out.get()) != 0) return FileErrorFromErrno(errno);
        // Closed explicitly, because the destructor would discard an error from close and the copy
        // would count as complete.
        if (const int error = out.close()) return FileErrorFromErrno(error);
        return FileError::None;
    }

    FileError renameReplacing(const QString& from, const QString& to) override {
        if (::rename(Native(from).constData(), Native(to).constData()) != 0) {
            return FileErrorFromErrno(errno);
        }
        return FileError::None;
    }

    FileError renameNoReplace(const QString& from, const QString& to) override {
        // Both encoded paths are kept in variables because up to three calls in a row need them.
        const QByteArray oldPath = Native(from);
        const QByteArray newPath = Native(to);
        if (::renameat2(AT_FDCWD, oldPath.constData(), AT_FDCWD, newPath.constData(),
                        RENAME_NOREPLACE) == 0) {
            return FileError::None;
        }
        // These three errors mean that the kernel or file system does not support the flag, so
        // another way is tried. The rest, such as EEXIST for a taken name, are final answers.
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
            return FileErrorFromErrno(errno);
        }
        // The file system cannot rename without replacing: a hard link under the
        // new name fails when the name is taken, then the old name goes.
        if (::link(oldPath.constData(), newPath.constData()) != 0) {
            // The file system refuses hard links, so only the test followed by a plain rename
            // remains.
            if (errno == EPERM || errno == EOPNOTSUPP)
                return FallbackWithoutLinks(oldPath, newPath);
            return FileErrorFromErrno(errno);
        }
        if (::unlink(oldPath.constData()) != 0) {
            // Saved first, because the unlink that undoes the new name may overwrite errno.
            const int error = errno;
            ::unlink(newPath.constData());  // the file keeps its old name only
            return FileErrorFromErrno(error);
        }
        return FileError::None;
    }

    FileError remove(const QString& path) override {
        if (::unlink(Native(path).constData()) != 0) return FileErrorFromErrno(errno);
        return FileError::None;
    }

    FileError syncFolder(const QString& folder) override {
        Descriptor dir(::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!dir.valid()) return FileErrorFromErrno(errno);
        // Some file systems cannot sync a folder and answer EINVAL; that counts as success, so the
        // caller's operation does not fail over it.
        if (::fsync(dir.get()) != 0 && errno != EINVAL) return FileErrorFromErrno(errno);
        return FileError::None;
    }

  private:
    // File systems without hard links (FAT and the like) allow no atomic test:
    // the name is tested just before the rename.
    static FileError FallbackWithoutLinks(const QByteArray& from, const QByteArray& to) {
        struct stat info {};
        if (::lstat(to.constData(), &info) == 0) return FileError::NameTaken;
        if (::rename(from.constData(), to.constData()) != 0) return FileErrorFromErrno(errno);
        return FileError::None;
    }
};

}  // namespace

// Groups error numbers by what the user can be told: a full disk, an exceeded quota and a too
// large file all become DiskFull. Numbers not listed become Other.
FileError FileErrorFromErrno(int error) {
    switch (error) {
        case 0:
            return FileError::None;
        case ENOENT:
        case ENOTDIR:
            return FileError::Missing;
        case EACCES:
        case EPERM:
        case EROFS:
        case ETXTBSY:
        case EBUSY:
            return FileError::PermissionDenied;
        case EEXIST:
        case ENOTEMPTY:
            return FileError::NameTaken;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return FileError::DiskFull;
        case ENAMETOOLONG:
            return FileError::NameTooLong;
        case EISDIR:
            return FileError::IsFolder;
        case EXDEV:
            return FileError::CrossDevice;
        case EINVAL:
        case EILSEQ:
            return FileError::BadName;
        default:
            return FileError::Other;
    }
}

FileOps& systemFileOps() {
    static SystemFileOps real;
    return real;
}

Replaceable<FileOps>& fileOpsSlot() {
    // Calling systemFileOps here builds the real object before the slot, so it is also destroyed
    // after the slot that points to it.
    static Replaceable<FileOps> slot(systemFileOps());
    return slot;
}

}  // namespace platform
