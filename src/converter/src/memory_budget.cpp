/*
 * Makes callers wait until the bytes they ask for fit beside those already admitted. Admit blocks
 * and returns an Admission, whose destructor calls Finish to give the bytes back and wake the
 * waiters. The counters share one lock, and an Admission must not outlive its budget.
 */
#include "converter/memory_budget.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "converter/backing_store.h"

namespace varnel {
namespace {

// What the system reports available: MemAvailable, else the free physical pages; no limit when
// neither can be read.
std::uint64_t AvailableMemory() {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> info(std::fopen("/proc/meminfo", "r"),
                                                         &std::fclose);
    char line[256];
    while (info && std::fgets(line, sizeof line, info.get()) != nullptr) {
        unsigned long long kib = 0;
        if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) return kib * 1024;
    }
    const long pages = ::sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0) {
        return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
    }
    return std::numeric_limits<std::uint64_t>::max();
}

// What pictures may take now: the memory available, and no more than the temporary folder has
// room for, as pixel memory lives in backing blocks there.
std::uint64_t SystemRoom() {
    return std::min(AvailableMemory(), TemporaryFolderRoom());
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
    // The limit is read afresh only when nothing is in flight, and that request enters whatever
    // its size, so an oversized one runs alone instead of waiting forever. With a budget of 100
    // and 60 in flight, 40 enters and 41 waits. Testing bytes <= budget_ first keeps the unsigned
    // subtraction from wrapping.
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
    // Wakes every waiter, because they ask for different amounts and a single one woken might not
    // fit while another would.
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

// The source loses its budget pointer, so the bytes are given back once.
MemoryBudget::Admission::Admission(Admission&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)), bytes_(other.bytes_) {}

MemoryBudget::Admission::~Admission() {
    if (budget_ != nullptr) budget_->Finish(bytes_);
}

}  // namespace varnel
