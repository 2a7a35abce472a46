// The processors a container's CPU quota allows this process: a pod limited to 4 CPUs gets 4
// workers, not one per processor of the machine.
#pragma once

#include <string>

namespace varnel {

// The smallest quota / period (rounded up, at least 1) of the control group this process is in
// and of every group above it: cgroup v2's cpu.max ("400000 100000"), or cgroup v1's
// cpu.cfs_quota_us and cpu.cfs_period_us. 0 when no group sets a quota. `root` is where the file
// system starts ("/"; a test gives a folder of its own holding proc/self/cgroup and
// sys/fs/cgroup).
int CpuQuotaLimit(const std::string& root = "/");

}  // namespace varnel
