#include "converter/cli/job_plan.h"

#include <algorithm>
#include <unordered_map>

#include "converter/batch_order.h"

namespace varnel {
namespace {

using Keys = std::vector<std::string>;

bool SameFile(const Keys& a, const Keys& b) {
    return std::any_of(a.begin(), a.end(),
                       [&](const std::string& key) { return std::count(b.begin(), b.end(), key); });
}

struct Planned {
    CliJob job;
    Keys sourceKeys;
    Keys targetKeys;
};

// The jobs without repeats: a job whose source and output are one file with an earlier job's
// is left out.
std::vector<Planned> WithoutRepeats(std::vector<std::pair<std::string, std::string>> pairs) {
    std::vector<Planned> planned;
    std::unordered_map<std::string, std::vector<std::size_t>> readers;  // key -> jobs reading it
    for (auto& [source, target] : pairs) {
        Planned next{{std::move(source), std::move(target), {}, {}}, {}, {}};
        next.sourceKeys = FileKeys(next.job.source);
        next.targetKeys = FileKeys(next.job.target);
        bool repeat = false;
        for (const std::string& key : next.sourceKeys) {
            for (std::size_t earlier : readers[key]) {
                repeat = repeat || SameFile(planned[earlier].targetKeys, next.targetKeys);
            }
        }
        if (repeat) continue;
        for (const std::string& key : next.sourceKeys) readers[key].push_back(planned.size());
        planned.push_back(std::move(next));
    }
    return planned;
}

// Marks the jobs whose output would replace another source of the run, and then, unless
// overwriteWithinRun, those whose output an earlier job that runs writes.
void MarkRefusals(std::vector<Planned>& planned, bool overwriteWithinRun) {
    std::unordered_map<std::string, std::size_t> firstReader;  // key -> first job reading it
    for (std::size_t i = 0; i < planned.size(); ++i) {
        for (const std::string& key : planned[i].sourceKeys) firstReader.emplace(key, i);
    }
    std::unordered_map<std::string, std::size_t> firstWriter;  // key -> first job writing it
    for (std::size_t i = 0; i < planned.size(); ++i) {
        CliJob& job = planned[i].job;
        const Planned& p = planned[i];
        if (!SameFile(p.targetKeys, p.sourceKeys)) {
            for (const std::string& key : p.targetKeys) {
                const auto reader = firstReader.find(key);
                if (reader == firstReader.end()) continue;
                job.overwrites = planned[reader->second].job.source;
                break;
            }
        }
        if (!job.overwrites.empty()) continue;  // it writes nothing
        for (const std::string& key : p.targetKeys) {
            const auto [writer, first] = firstWriter.emplace(key, i);
            if (!first && !overwriteWithinRun && job.sameOutputAs.empty()) {
                job.sameOutputAs = planned[writer->second].job.source;
            }
        }
    }
}

}  // namespace

std::vector<CliJob> PlanCliJobs(const CliOptions& options) {
    CliOptions whole = options;
    if (whole.shardCount > 0) std::sort(whole.sources.begin(), whole.sources.end());
    std::vector<Planned> planned = WithoutRepeats(CliJobs(whole));
    MarkRefusals(planned, whole.overwriteWithinRun);
    std::vector<CliJob> jobs;
    for (std::size_t position = 0; position < planned.size(); ++position) {
        const bool mine =
            whole.shardCount == 0 || position % static_cast<std::size_t>(whole.shardCount) ==
                                         static_cast<std::size_t>(whole.shardIndex);
        if (mine) jobs.push_back(std::move(planned[position].job));
    }
    return jobs;
}

}  // namespace varnel
