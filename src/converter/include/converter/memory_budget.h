// MemoryBudget: admits pieces of work (one picture being converted or rendered each) by their
// estimated working memory, so that many workers together never ask for more memory than the
// machine has. A piece is admitted while the estimates of the pieces in flight, its own included,
// fit the budget, and always when nothing is in flight: a piece larger than the whole budget still
// runs, alone. A piece that does not fit waits until enough of the others have finished. Which
// piece runs and what it gives are not changed, only when it starts. Safe to use from any thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace varnel {

class MemoryBudget {
  public:
    // A budget of limit() bytes, asked again whenever a piece arrives with nothing in flight, so
    // that it follows what the system has free between pictures.
    explicit MemoryBudget(std::function<std::uint64_t()> limit);
    // A fixed budget of bytes.
    explicit MemoryBudget(std::uint64_t bytes);
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

    // The process's budget, shared by every batch and page load: AvailableMemory() (the memory
    // the system reports available, held to the limits of the memory control groups the process
    // is in), and at most the room the temporary folder has for backing blocks
    // (TemporaryFolderRoom).
    static MemoryBudget& System();

    // An admitted piece; its bytes count as in flight until it is destroyed.
    class Admission {
      public:
        Admission(Admission&& other) noexcept;
        Admission& operator=(Admission&&) = delete;
        Admission(const Admission&) = delete;
        Admission& operator=(const Admission&) = delete;
        ~Admission();

      private:
        friend class MemoryBudget;
        Admission(MemoryBudget* budget, std::uint64_t bytes) : budget_(budget), bytes_(bytes) {}
        MemoryBudget* budget_;
        std::uint64_t bytes_;
    };

    // Waits until bytes fit beside the pieces in flight, or nothing is in flight, and admits them.
    [[nodiscard]] Admission Admit(std::uint64_t bytes);

    // Pieces in flight and pieces waiting for admission now; pieces admitted so far.
    int InFlight() const;
    int Waiting() const;
    long long Admitted() const;

  private:
    void Finish(std::uint64_t bytes);

    std::function<std::uint64_t()> limit_;
    mutable std::mutex lock_;  // guards the fields below
    std::condition_variable finished_;
    std::uint64_t budget_ = 0;
    std::uint64_t bytesInFlight_ = 0;
    int inFlight_ = 0;
    int waiting_ = 0;
    long long admitted_ = 0;
};

// The memory the process may still take: what the system reports available (MemAvailable in
// /proc/meminfo, else the free pages), held to what the memory control groups it runs in leave
// it (their limits less what they have charged, file pages the kernel can drop counted as free;
// the unified layout and the older one, mounted at /sys/fs/cgroup). No limit when nothing can be
// read. root, empty for the system itself, is put before every path read.
std::uint64_t AvailableMemory(const std::string& root);

// The most memory the process could take, were nothing else in flight: the system's memory
// (MemTotal), held to the limits of its memory control groups and, for the system itself (root
// empty), to its address-space limit (RLIMIT_AS) less the address space it holds now. A piece of
// work estimated above it can never fit. No limit when nothing can be read.
std::uint64_t MemoryCeiling(const std::string& root);

}  // namespace varnel
