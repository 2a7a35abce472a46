#include "converter/memory_budget.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "converter/backing_store.h"

namespace varnel {
namespace {

// The first number in the file at path after the text key (the whole file when key is empty);
// nothing when the file or the number is not there.
std::optional<std::uint64_t> NumberIn(const std::string& path, const char* key) {
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        unsigned long long number = 0;
        const std::size_t length = std::strlen(key);
        if (line.compare(0, length, key) == 0 &&
            std::sscanf(line.c_str() + length, " %llu", &number) == 1) {
            return number;
        }
    }
    return std::nullopt;
}

// What the memory control groups the process runs in leave it: the least, over its group and
// every group above it, of the limit less the memory charged, the file pages the kernel can
// drop counted as free (a container's limit, which /proc/meminfo does not tell); with
// limitsOnly, the least limit. Nothing when no group limits memory.
std::optional<std::uint64_t> GroupHeadroom(const std::string& root, bool limitsOnly) {
    std::ifstream groups(root + "/proc/self/cgroup");
    std::string line;
    std::optional<std::uint64_t> least;
    while (std::getline(groups, line)) {
        // "0::/path" names the unified hierarchy; "N:memory:/path" (among other controllers) the
        // memory hierarchy of the older layout.
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const bool unified = line.compare(0, first, "0") == 0 && controllers.empty();
        bool memory = false;
        for (std::size_t at = 0; at <= controllers.size();) {
            const std::size_t comma = std::min(controllers.find(',', at), controllers.size());
            memory = memory || controllers.compare(at, comma - at, "memory") == 0;
            at = comma + 1;
        }
        if (!unified && !memory) continue;
        const std::string mount = root + (unified ? "/sys/fs/cgroup" : "/sys/fs/cgroup/memory");
        std::string path = line.substr(second + 1);
        for (;;) {
            const std::string group = mount + (path == "/" ? "" : path);
            const std::optional<std::uint64_t> limit =
                NumberIn(group + (unified ? "/memory.max" : "/memory.limit_in_bytes"), "");
            const std::optional<std::uint64_t> used =
                NumberIn(group + (unified ? "/memory.current" : "/memory.usage_in_bytes"), "");
            // The older layout says "no limit" with a number near 2^63.
            if (limit && used && *limit < (std::uint64_t{1} << 62)) {
                const std::uint64_t droppable =
                    NumberIn(group + "/memory.stat",
                             unified ? "inactive_file" : "total_inactive_file")
                        .value_or(0);
                const std::uint64_t charged = limitsOnly ? 0 : *used - std::min(*used, droppable);
                const std::uint64_t headroom = *limit - std::min(*limit, charged);
                least = std::min(least.value_or(headroom), headroom);
            }
            if (path.empty() || path == "/") break;
            const std::size_t slash = path.rfind('/');
            path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
        }
    }
    return least;
}

}  // namespace

std::uint64_t AvailableMemory(const std::string& root) {
    std::uint64_t available = std::numeric_limits<std::uint64_t>::max();
    if (const std::optional<std::uint64_t> kib =
            NumberIn(root + "/proc/meminfo", "MemAvailable:")) {
        available = *kib * 1024;
    } else if (root.empty()) {
        const long pages = ::sysconf(_SC_AVPHYS_PAGES);
        const long pageSize = ::sysconf(_SC_PAGESIZE);
        if (pages > 0 && pageSize > 0) {
            available = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
        }
    }
    if (const std::optional<std::uint64_t> headroom = GroupHeadroom(root, false)) {
        available = std::min(available, *headroom);
    }
    return available;
}

std::uint64_t MemoryCeiling(const std::string& root) {
    std::uint64_t ceiling = std::numeric_limits<std::uint64_t>::max();
    if (const std::optional<std::uint64_t> kib = NumberIn(root + "/proc/meminfo", "MemTotal:")) {
        ceiling = *kib * 1024;
    }
    if (const std::optional<std::uint64_t> limit = GroupHeadroom(root, true)) {
        ceiling = std::min(ceiling, *limit);
    }
    rlimit space{};
    if (root.empty() && ::getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY) {
        const std::uint64_t held = NumberIn("/proc/self/status", "VmSize:").value_or(0) * 1024;
        ceiling = std::min<std::uint64_t>(
            ceiling, space.rlim_cur - std::min<std::uint64_t>(space.rlim_cur, held));
    }
    return ceiling;
}

namespace {

std::uint64_t SystemAvailableMemory() {
    return AvailableMemory("");
}

// What pictures may take now: the memory available, and no more than the temporary folder has
// room for, as pixel memory lives in backing blocks there.
std::uint64_t SystemRoom() {
    return std::min(SystemAvailableMemory(), TemporaryFolderRoom());
}

}  // namespace

MemoryBudget::MemoryBudget(std::function<std::uint64_t()> limit) : limit_(std::move(limit)) {}

MemoryBudget::MemoryBudget(std::uint64_t bytes) : limit_([bytes] { return bytes; }) {}

MemoryBudget& MemoryBudget::System() {
    static MemoryBudget budget(&SystemRoom);
    return budget;
}

MemoryBudget::Admission MemoryBudget::Admit(std::uint64_t bytes) {
    std::unique_lock<std::mutex> hold(lock_);
    ++waiting_;
    finished_.wait(hold, [&] {
        if (inFlight_ == 0) {
            budget_ = limit_();
            return true;
        }
        return bytes <= budget_ && bytesInFlight_ <= budget_ - bytes;
    });
    --waiting_;
    ++inFlight_;
    ++admitted_;
    bytesInFlight_ += bytes;
    return Admission(this, bytes);
}

void MemoryBudget::Finish(std::uint64_t bytes) {
    {
        const std::lock_guard<std::mutex> hold(lock_);
        --inFlight_;
        bytesInFlight_ -= bytes;
    }
    finished_.notify_all();
}

int MemoryBudget::InFlight() const {
    const std::lock_guard<std::mutex> hold(lock_);
    return inFlight_;
}

int MemoryBudget::Waiting() const {
    const std::lock_guard<std::mutex> hold(lock_);
    return waiting_;
}

long long MemoryBudget::Admitted() const {
    const std::lock_guard<std::mutex> hold(lock_);
    return admitted_;
}

MemoryBudget::Admission::Admission(Admission&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)), bytes_(other.bytes_) {}

MemoryBudget::Admission::~Admission() {
    if (budget_ != nullptr) budget_->Finish(bytes_);
}

}  // namespace varnel
