// The workers a container's CPU quota allows, read from a file system of the test's own making.
#include "batch/cpu_quota.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures.h"

namespace varnel {
namespace {

// Creates the parent directories first, because the cases name files several levels deep in a
// directory that starts out empty.
void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    test::WriteBytes(path.string(), test::Bytes(text.begin(), text.end()));
}

TEST(CpuQuotaTest, TheTightestQuotaOfTheGroupAndThoseAboveIt) {
    struct File {
        // Relative to the case's temporary directory. A leading slash would make the path join
        // below discard that directory and write to the real file system.
        const char* path;
        const char* text;
    };
    struct Case {
        const char* what;
        std::vector<File> files;
        // Whole processors, the quota divided by its period and rounded up: 150000 / 100000 gives
        // 2, and 20000 / 100000 gives 1. Zero means that no limit was found, as for "max", -1 or
        // text that does not parse.
        int limit;
    } cases[] = {
        {"no control groups at all", {}, 0},
        {"v2, no quota",
         {{"proc/self/cgroup", "0::/pod\n"}, {"sys/fs/cgroup/pod/cpu.max", "max 100000\n"}},
         0},
        {"v2, four processors",
         {{"proc/self/cgroup", "0::/pod\n"}, {"sys/fs/cgroup/pod/cpu.max", "400000 100000\n"}},
         4},
        {"v2, one and a half rounded up",
         {{"proc/self/cgroup", "0::/pod\n"}, {"sys/fs/cgroup/pod/cpu.max", "150000 100000\n"}},
         2},
        {"v2, below one processor",
         {{"proc/self/cgroup", "0::/pod\n"}, {"sys/fs/cgroup/pod/cpu.max", "20000 100000\n"}},
         1},
        {"v2, the group above is tighter",
         {{"proc/self/cgroup", "0::/kube/pod/box\n"},
          {"sys/fs/cgroup/kube/pod/box/cpu.max", "max 100000\n"},
          {"sys/fs/cgroup/kube/pod/cpu.max", "300000 100000\n"},
          {"sys/fs/cgroup/kube/cpu.max", "800000 100000\n"}},
         3},
        {"v2, unreadable text",
         {{"proc/self/cgroup", "0::/pod\n"}, {"sys/fs/cgroup/pod/cpu.max", "-5 x\n"}},
         0},
        {"v1, cpu and cpuacct mounted together",
         {{"proc/self/cgroup", "4:memory:/m\n3:cpu,cpuacct:/docker/abc\n"},
          {"sys/fs/cgroup/cpu,cpuacct/docker/abc/cpu.cfs_quota_us", "200000\n"},
          {"sys/fs/cgroup/cpu,cpuacct/docker/abc/cpu.cfs_period_us", "100000\n"}},
         2},
        {"v1, no quota (-1)",
         {{"proc/self/cgroup", "3:cpu:/\n"},
          {"sys/fs/cgroup/cpu/cpu.cfs_quota_us", "-1\n"},
          {"sys/fs/cgroup/cpu/cpu.cfs_period_us", "100000\n"}},
         0},
        {"v1 names another controller",
         {{"proc/self/cgroup", "3:cpuset:/x\n"},
          {"sys/fs/cgroup/cpuset/x/cpu.cfs_quota_us", "100000\n"}},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new directory for every case, so that no quota file left by an earlier case can change
        // a later result.
        test::TempDir dir;
        for (const File& file : c.files)
            WriteText(std::filesystem::path(dir.path()) / file.path, file.text);
        // The temporary directory stands in for the file system root. In the nested v2 case the
        // box itself has no quota and its ancestors allow 3 and 8 processors, so the answer is 3.
        EXPECT_EQ(CpuQuotaLimit(dir.path()), c.limit);
    }
}

}  // namespace
}  // namespace varnel
