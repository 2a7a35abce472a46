/*
 * Walks the full list of sources once, noting which position first writes each target, and keeps
 * the jobs of this shard.
 */
#include "converter/cli/job_plan.h"

#include <algorithm>
#include <unordered_map>

namespace varnel {

std::vector<CliJob> PlanCliJobs(const CliOptions& options) {
    CliOptions whole = options;
    if (whole.shardCount > 0) std::sort(whole.sources.begin(), whole.sources.end());
    std::vector<CliJob> jobs;
    // In the batch form every output lies in the one folder: equal names are one file.
    std::unordered_map<std::string, std::size_t> firstWriter;
    std::size_t position = 0;
    for (auto& [source, target] : CliJobs(whole)) {
        // emplace leaves an existing entry alone, so a third source with the same target also
        // names the first one.
        const auto [first, isFirst] = firstWriter.emplace(target, position);
        const bool mine =
            whole.shardCount == 0 || position % static_cast<std::size_t>(whole.shardCount) ==
                                         static_cast<std::size_t>(whole.shardIndex);
        if (mine) {
            CliJob job{std::move(source), std::move(target), {}};
            if (!isFirst && !whole.overwriteWithinRun) {
                job.sameOutputAs = whole.sources[first->second];
            }
            jobs.push_back(std::move(job));
        }
        // Counts other shards' jobs too: with 1/3, positions 1, 4 and 7 are kept.
        ++position;
    }
    return jobs;
}

}  // namespace varnel
