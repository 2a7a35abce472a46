#pragma once

#include <deque>
#include <utility>
#include <vector>

#include "platform/replaceable.h"

namespace platform {

// Pseudo-random whole numbers. Each draw re-seeds the generator first, from the
// millisecond tick count mixed with a counter that changes at every re-seed, so
// draws within the same millisecond still come from different seeds.
class RandomSource {
  public:
    virtual ~RandomSource() = default;
    // A number from low to high, both included, evenly spread; low <= high.
    virtual int between(int low, int high) = 0;
};

Replaceable<RandomSource>& randomSlot();
inline RandomSource& randomSource() {
    return randomSlot().get();
}
struct ScopedRandom : Scoped<RandomSource> {
    explicit ScopedRandom(RandomSource& replacement) : Scoped(randomSlot(), replacement) {}
};

// Test double: answers from the queue (an empty queue answers low), and records
// every range asked for.
class ScriptedRandom final : public RandomSource {
  public:
    std::deque<int> answers;
    std::vector<std::pair<int, int>> ranges;

    int between(int low, int high) override {
        ranges.emplace_back(low, high);
        if (answers.empty()) return low;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

}  // namespace platform
