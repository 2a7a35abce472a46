// The memory the budget shares out: what the system reports available, held to the limits of the
// memory control groups the process runs in (a container's limit, which /proc/meminfo does not
// tell: two large pictures once took a window to 3.6 GB in a smaller container).
#include "converter/memory_budget.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "fixtures.h"

namespace varnel {
namespace {

// The 64-bit type carries into the products below: 4096 * kMiB is 2^32, one more than a 32-bit
// unsigned number can hold.
constexpr std::uint64_t kMiB = 1 << 20;

// One made-up machine: its files are laid out under a temporary root, and both functions are asked
// about that root instead of the real /proc and /sys.
struct GroupCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // path under the root, text
    // Expected AvailableMemory in bytes: the lesser of MemAvailable and what the groups leave,
    // which is a limit less its charge, with inactive file pages not counted as charged.
    std::uint64_t available;
    std::uint64_t ceiling;  // MemoryCeiling: the least limit, whatever is charged
};

TEST(MemoryBudgetTest, AvailableMemoryAndCeilingAreHeldToTheControlGroupsLimits) {
    const std::string meminfo = "MemTotal: 24000000 kB\nMemAvailable: 20480000 kB\n";
    // meminfo counts in units of 1024 bytes; both products pass 32 bits, hence the ull.
    const std::uint64_t host = 20480000ull * 1024;
    const std::uint64_t total = 24000000ull * 1024;
    const std::string v1 = "/sys/fs/cgroup/memory";
    const std::string v2 = "/sys/fs/cgroup";
    // With 4096 MiB allowed, 1024 charged and 256 of those inactive file pages, 4096 - (1024 -
    // 256) leaves 3328 MiB. The older layout takes total_inactive_file, not inactive_file: 8192 -
    // (1024 - 512) is 7680 MiB. A charge of 5000 against a limit of 1000 must give 0, not an
    // unsigned wrap to a huge number.
    const GroupCase cases[] = {
        {"no control groups", {{"/proc/meminfo", meminfo}}, host, total},
        {"unified: a limit of 4 GiB, 1 GiB charged of which 256 MiB droppable file pages",
         {{"/proc/meminfo", meminfo},
          {"/proc/self/cgroup", "0::/box\n"},
          {v2 + "/box/memory.max", "4294967296\n"},
          {v2 + "/box/memory.current", "1073741824\n"},
          {v2 + "/box/memory.stat", "anon 1\nactive_file 5\ninactive_file 268435456\n"}},
         4096 * kMiB - 768 * kMiB,
         4096 * kMiB},
        {"unified: no limit here, 2 GiB in the group above",
         {{"/proc/meminfo", meminfo},
          {"/proc/self/cgroup", "0::/outer/inner\n"},
          {v2 + "/outer/inner/memory.max", "max\n"},
          {v2 + "/outer/inner/memory.current", "100\n"},
          {v2 + "/outer/memory.max", "2147483648\n"},
          {v2 + "/outer/memory.current", "536870912\n"}},
         1536 * kMiB,
         2048 * kMiB},
        {"unified: no limit anywhere",
         {{"/proc/meminfo", meminfo},
          {"/proc/self/cgroup", "0::/box\n"},
          {v2 + "/box/memory.max", "max\n"},
          {v2 + "/box/memory.current", "1073741824\n"}},
         host,
         total},
        {"older layout: a container's limit at the mount's top",
         {{"/proc/meminfo", meminfo},
          {"/proc/self/cgroup", "9:name=systemd:/\n4:cpu,memory:/\n0::/\n"},
          {v1 + "/memory.limit_in_bytes", "8589934592\n"},
          {v1 + "/memory.usage_in_bytes", "1073741824\n"},
          {v1 + "/memory.stat", "cache 5\ninactive_file 7\ntotal_inactive_file 536870912\n"}},
         8192 * kMiB - 512 * kMiB,
         8192 * kMiB},
        {"older layout: no limit (a number near 2^63)",
         {{"/proc/meminfo", meminfo},
          {"/proc/self/cgroup", "4:memory:/job\n"},
          {v1 + "/job/memory.limit_in_bytes", "9223372036854771712\n"},
          {v1 + "/job/memory.usage_in_bytes", "1073741824\n"}},
         host,
         total},
        {"a group over its limit leaves nothing",
         {{"/proc/meminfo", meminfo},
          {"/proc/self/cgroup", "0::/box\n"},
          {v2 + "/box/memory.max", "1000\n"},
          {v2 + "/box/memory.current", "5000\n"}},
         0,
         1000},
        {"the host has less than the group leaves",
         {{"/proc/meminfo", "MemAvailable: 1024 kB\n"},
          {"/proc/self/cgroup", "0::/box\n"},
          {v2 + "/box/memory.max", "4294967296\n"},
          {v2 + "/box/memory.current", "0\n"}},
         1024 * 1024,
         4096 * kMiB},
    };
    for (const GroupCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh root for each case, so a limit file of one case cannot reach the next.
        test::TempDir root;
        for (const auto& [path, text] : c.files) {
            // Joined as strings because path starts with a slash: the filesystem operator / would
            // drop the root and give the real path.
            std::filesystem::create_directories(
                std::filesystem::path(root.path() + path).parent_path());
            test::WriteBytes(root.path() + path, test::Bytes(text.begin(), text.end()));
        }
        EXPECT_EQ(AvailableMemory(root.path()), c.available);
        // The last case has no MemTotal line, so there the group's limit alone decides the
        // ceiling.
        EXPECT_EQ(MemoryCeiling(root.path()), c.ceiling);
    }
}

}  // namespace
}  // namespace varnel
