/*
 * Builds temporary file names that carry their owner's process id and a machine tag, and removes
 * such files when they are no longer wanted. The process's own files are tracked in a locked set,
 * while leftovers in a folder are recognised by parsing their names. NextTemporaryTag and
 * PidOfOurTemporary must therefore agree on the format.
 */
#include "converter/temporary_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>

#include "files/temporary_names.h"

namespace varnel {
namespace {

std::atomic<unsigned> temporaryCounter{0};

std::mutex liveLock;  // guards live
std::set<std::string>& Live() {
    static std::set<std::string> live;
    return live;
}

// Eight hex digits of the machine's name (FNV-1a).
const std::string& HostTag() {
    static const std::string tag = [] {
        char name[HOST_NAME_MAX + 1] = {};
        if (::gethostname(name, sizeof name - 1) != 0) name[0] = '\0';
        std::uint32_t hash = 2166136261u;
        for (const char* c = name; *c != '\0'; ++c) {
            hash = (hash ^ static_cast<unsigned char>(*c)) * 16777619u;
        }
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(hash));
        return std::string(hex);
    }();
    return tag;
}

// Ten digits at most, so that std::stol cannot overflow a 64-bit long.
bool AllDigits(std::string_view text) {
    if (text.empty() || text.size() > 10) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// The process id in a temporary file's name of this machine, or 0 when the name is not one.
long PidOfOurTemporary(std::string_view name) {
    // Peels the name from its end, as the target's name may itself hold dots and dashes:
    // ".a-b.jpg.4321-7-HOST.tmp" loses ".tmp", the host tag and its dash, then "7" after the last
    // dash, leaving 4321 after the last dot.
    constexpr std::string_view kEnd = ".tmp";
    if (name.size() < 2 || name[0] != '.' || !name.ends_with(kEnd)) return 0;
    name.remove_suffix(kEnd.size());
    const std::string& host = HostTag();
    if (!name.ends_with(host) || name.size() < host.size() + 1) return 0;
    name.remove_suffix(host.size());
    if (!name.ends_with('-')) return 0;
    name.remove_suffix(1);
    const std::size_t dash = name.rfind('-');
    if (dash == std::string_view::npos || !AllDigits(name.substr(dash + 1))) return 0;
    name = name.substr(0, dash);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return 0;  // "." + the target's name first
    const std::string_view pid = name.substr(dot + 1);
    if (!AllDigits(pid)) return 0;
    const long value = std::stol(std::string(pid));
    return value > 0 && value <= INT_MAX ? value : 0;
}

// Signal 0 delivers nothing and only checks that the process exists. Just ESRCH counts as gone:
// EPERM means it runs under another user, so its file must stay.
bool ProcessGone(long pid) {
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

std::string NextTemporaryTag() {
    std::string tag = ".";
    tag.append(std::to_string(::getpid())).append("-");
    tag.append(std::to_string(temporaryCounter.fetch_add(1))).append("-");
    tag.append(HostTag()).append(".tmp");
    return tag;
}

void AddLiveTemporaryFile(const std::string& path) {
    const std::lock_guard<std::mutex> hold(liveLock);
    Live().insert(path);
}

void ForgetLiveTemporaryFile(const std::string& path) {
    const std::lock_guard<std::mutex> hold(liveLock);
    Live().erase(path);
}

void RemoveLiveTemporaryFiles() {
    const std::lock_guard<std::mutex> hold(liveLock);
    for (const std::string& path : Live()) ::unlink(path.c_str());
    Live().clear();
}

// Only names with this machine's tag are considered, since a process id from another machine
// sharing the folder says nothing here. A reused id merely delays removal.
std::size_t RemoveStaleTemporaryFiles(const std::string& folder) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()),
                                            &::closedir);
    if (!dir) return 0;
    const int fd = ::dirfd(dir.get());
    std::size_t removed = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const long pid = PidOfOurTemporary(entry->d_name);
        if (pid == 0 || !ProcessGone(pid)) continue;
        struct stat st {};
        // Links are not followed, so a symbolic link with a matching name is left alone.
        if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
            continue;
        }
        if (::unlinkat(fd, entry->d_name, 0) == 0) ++removed;
    }
    return removed;
}

}  // namespace varnel
