/*
 * Finds how many processors the CPU quotas leave this process. CpuQuotaLimit splits each line of
 * proc/self/cgroup and sends its group path to V2Limit or V1Limit, which read the quota files of
 * that group and its ancestors. Every result goes through Tighten, so the smallest quota wins
 * whatever the order. A file that cannot be read gives empty text, which Number turns into 0,
 * meaning no quota.
 */
#include "batch/cpu_quota.h"

#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

namespace varnel {
namespace {

std::string FirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// A positive whole number of the text, or 0.
long long Number(const std::string& text) {
    // At most 18 digits always fit a long long, so std::stoll cannot throw. The digits-only test
    // turns "max" and "-1" into 0, which callers take as no quota.
    if (text.empty() || text.size() > 18 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return 0;
    }
    return std::stoll(text);
}

// Processors for a quota over a period, rounded up; 0 for no quota.
int Processors(long long quota, long long period) {
    if (quota <= 0 || period <= 0) return 0;
    // Adding period - 1 rounds up: 250000 over 100000 gives 349999 / 100000 = 3. With 18 digits at
    // most in each, the sum cannot overflow.
    const long long processors = (quota + period - 1) / period;
    return processors > 4096 ? 4096 : static_cast<int>(processors);
}

// The group's path and those of the groups above it, the group's own first: "/a/b", "/a", "/".
std::vector<std::string> GroupAndAbove(std::string path) {
    std::vector<std::string> paths;
    if (path.empty() || path[0] != '/') return paths;
    for (;;) {
        paths.push_back(path);
        if (path == "/") break;
        const std::size_t slash = path.rfind('/');
        // A slash at index 0 means the parent is the root; substr(0, 0) would give an empty path
        // and the loop would never meet "/".
        path = slash == 0 ? "/" : path.substr(0, slash);
    }
    return paths;
}

// Keeps the smaller of two limits, 0 meaning none.
void Tighten(int& limit, int processors) {
    if (processors > 0 && (limit == 0 || processors < limit)) limit = processors;
}

int V2Limit(const std::string& mount, const std::string& group) {
    int limit = 0;
    for (const std::string& path : GroupAndAbove(group)) {
        std::istringstream fields(FirstLine(mount + path + "/cpu.max"));
        std::string quota, period;
        fields >> quota >> period;
        Tighten(limit, Processors(Number(quota), Number(period)));
    }
    return limit;
}

int V1Limit(const std::string& mount, const std::string& group) {
    int limit = 0;
    for (const std::string& path : GroupAndAbove(group)) {
        const std::string quota = FirstLine(mount + path + "/cpu.cfs_quota_us");  // -1: none
        const std::string period = FirstLine(mount + path + "/cpu.cfs_period_us");
        Tighten(limit, Processors(Number(quota), Number(period)));
    }
    return limit;
}

// Compares whole names between commas, so "cpuacct" or "cpuset" alone does not count as "cpu".
bool NamesCpu(std::string_view controllers) {
    while (!controllers.empty()) {
        const std::size_t comma = controllers.find(',');
        if (controllers.substr(0, comma) == "cpu") return true;
        if (comma == std::string_view::npos) break;
        controllers.remove_prefix(comma + 1);
    }
    return false;
}

}  // namespace

int CpuQuotaLimit(const std::string& root) {
    const std::string base = root.ends_with('/') ? root : root + "/";
    std::ifstream groups(base + "proc/self/cgroup");
    int limit = 0;
    std::string line;
    // "ID:CONTROLLERS:PATH": "0::PATH" for cgroup v2, "4:cpu,cpuacct:PATH" for the v1 hierarchy.
    while (std::getline(groups, line)) {
        const std::size_t first = line.find(':');
        const std::size_t second = line.find(':', first == std::string::npos ? 0 : first + 1);
        // Only the first two colons separate fields, so a group path may itself contain colons.
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string group = line.substr(second + 1);
        if (controllers.empty()) {
            Tighten(limit, V2Limit(base + "sys/fs/cgroup", group));
            Tighten(limit, V2Limit(base + "sys/fs/cgroup/unified", group));
        } else if (NamesCpu(controllers)) {
            // The v1 hierarchy may be mounted under its full controller list or under plain "cpu";
            // whichever is absent adds no limit.
            Tighten(limit, V1Limit(base + "sys/fs/cgroup/" + controllers, group));
            Tighten(limit, V1Limit(base + "sys/fs/cgroup/cpu", group));
        }
    }
    return limit;
}

}  // namespace varnel
