#pragma once

#include <utility>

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

}  // namespace platform
