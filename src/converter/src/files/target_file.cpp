#include "files/target_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "converter/output_files.h"
#include "converter/shortage.h"
#include "core/paths.h"
#include "files/temporary_names.h"

namespace varnel {
namespace {

// Bytes the calling thread may still write before ScopedWriteFailure makes writes fail; negative
// means no limit.
thread_local long long writeBudget = -1;

// Bytes gathered before they are written: few system calls for writers that hand over small
// pieces (rows, strips, compressed blocks).
constexpr std::size_t kGatherBytes = std::size_t{1} << 20;

// The temporary file's name: "." + the target's name + tag, the target's name shortened (never
// inside a UTF-8 character) so that the whole stays within NAME_MAX bytes: whenever the target's
// own name fits, so does its temporary file's.
std::string TemporaryName(const std::string& base, const std::string& tag) {
    const std::size_t room = NAME_MAX - 1 - std::min<std::size_t>(tag.size(), NAME_MAX - 1);
    std::size_t keep = std::min(base.size(), room);
    while (keep > 0 && keep < base.size() &&
           (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80) {
        --keep;  // base[keep] continues a character: cut before that character
    }
    std::string name = ".";
    name.append(base, 0, keep).append(tag);
    return name;
}

// An existing target must be a regular file that somebody may write and that we may write. mode:
// its permissions, for the file that replaces it, without set-user-ID and set-group-ID: a picture
// written by whoever runs the conversion must not run as the old file's owner or group.
bool TargetWritable(const std::string& target, mode_t& mode, bool& exists) {
    struct stat st {};
    exists = ::stat(target.c_str(), &st) == 0;
    if (!exists) return errno == ENOENT;
    mode = st.st_mode & 07777 & ~static_cast<mode_t>(S_ISUID | S_ISGID);
    if (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0) return false;
    return ::access(target.c_str(), W_OK) == 0;
}

bool ChargeWrite(std::size_t size) {
    if (writeBudget < 0) return true;
    if (static_cast<unsigned long long>(writeBudget) < size) {
        writeBudget = 0;
        return false;
    }
    writeBudget -= static_cast<long long>(size);
    return true;
}

}  // namespace

bool TargetFile::Create(const std::string& target) {
    Discard();
    if (target.empty() || target.back() == '/') return false;
    mode_t mode = 0;
    bool exists = false;
    if (!TargetWritable(target, mode, exists)) return false;
    files_ = &InstalledOutputFiles();
    const std::string folder = core::FolderOf(target);
    const std::string base = core::FileNameOf(target);
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temporary_ = core::JoinPath(folder, TemporaryName(base, NextTemporaryTag()));
        // Known before it exists, so that a process ending on a signal can take it away.
        AddLiveTemporaryFile(temporary_);
        fd_ = files_->CreateNew(temporary_, 0666);
        if (fd_ < 0) ForgetLiveTemporaryFile(temporary_);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
        temporary_.clear();
        return false;
    }
    if (exists) ::fchmod(fd_, mode);
    target_ = target;
    failed_ = false;
    replaces_ = exists;
    synced_ = false;
    position_ = 0;
    end_ = 0;
    pending_.clear();
    pending_.reserve(kGatherBytes);
    pendingStart_ = 0;
    return true;
}

bool TargetFile::WriteThrough(const std::uint8_t* bytes, std::size_t size, std::uint64_t offset) {
    while (size > 0) {
        const long done = files_->WriteAt(fd_, bytes, size, offset);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            if (done < 0 && (errno == ENOSPC || errno == EDQUOT)) {
                RecordShortage(Shortage::OutputSpace);
            }
            failed_ = true;
            return false;
        }
        bytes += done;
        size -= static_cast<std::size_t>(done);
        offset += static_cast<std::uint64_t>(done);
    }
    return true;
}

bool TargetFile::Flush() {
    if (fd_ < 0 || failed_) return false;
    const bool ok = WriteThrough(pending_.data(), pending_.size(), pendingStart_);
    pending_.clear();
    pendingStart_ = position_;
    return ok;
}

bool TargetFile::Write(const void* data, std::size_t size) {
    if (fd_ < 0 || failed_) return false;
    if (!ChargeWrite(size)) {
        failed_ = true;
        return false;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // Gathered bytes stay one contiguous run ending at the current position.
    if (position_ != pendingStart_ + pending_.size() || pending_.size() + size > kGatherBytes) {
        if (!Flush()) return false;
    }
    if (size >= kGatherBytes) {
        if (!WriteThrough(bytes, size, position_)) return false;
    } else {
        if (pending_.empty()) pendingStart_ = position_;
        pending_.insert(pending_.end(), bytes, bytes + size);
    }
    position_ += size;
    end_ = std::max(end_, position_);
    if (pending_.empty()) pendingStart_ = position_;
    return true;
}

bool TargetFile::Seek(std::uint64_t offset) {
    if (fd_ < 0) return false;
    position_ = offset;
    return true;
}

std::uint64_t TargetFile::Size() {
    return fd_ < 0 ? 0 : end_;
}

bool TargetFile::Commit() {
    if (fd_ < 0 || failed_ || !Flush()) {
        Discard();
        return false;
    }
    struct stat st {};
    const bool replaces = replaces_ || ::lstat(target_.c_str(), &st) == 0;
    const bool synced = !replaces || files_->Sync(fd_) == 0;
    const bool closed = files_->Close(fd_) == 0;
    fd_ = -1;
    if (!synced || !closed || files_->Rename(temporary_, target_) != 0) {
        Discard();
        return false;
    }
    ForgetLiveTemporaryFile(temporary_);
    temporary_.clear();
    synced_ = replaces;
    return true;
}

void TargetFile::Discard() {
    if (fd_ >= 0) files_->Close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        ForgetLiveTemporaryFile(temporary_);
    }
    temporary_.clear();
    pending_.clear();
    pending_.shrink_to_fit();
}

ConvertResult WriteTargetFile(const std::string& target, const void* data, std::size_t size) {
    TargetFile file;
    if (!file.Create(target) || !file.Write(data, size) || !file.Commit()) {
        return ConvertWriteFailed;
    }
    return ConvertOk;
}

ScopedWriteFailure::ScopedWriteFailure(long long bytesAllowed) : saved_(writeBudget) {
    writeBudget = bytesAllowed < 0 ? 0 : bytesAllowed;
}

ScopedWriteFailure::~ScopedWriteFailure() {
    writeBudget = saved_;
}

}  // namespace varnel
