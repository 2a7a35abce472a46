/*
 * Draws numbers from a generator seeded anew for each draw, and holds the slot that lets a
 * replacement take over.
 */
#include "platform/random.h"

#include <cstdint>
#include <random>

#include "platform/clock.h"

namespace platform {
namespace {

class ReseededRandom final : public RandomSource {
  public:
    int between(int low, int high) override {
        ++reseeds_;
        const std::uint64_t tick = localClock().tickMs();
        // The 64-bit tick is split into two 32-bit halves because seed_seq keeps only 32 bits of
        // each value.
        std::seed_seq seed{static_cast<std::uint32_t>(tick), static_cast<std::uint32_t>(tick >> 32),
                           reseeds_};
        generator_.seed(seed);
        return std::uniform_int_distribution<int>(low, high)(generator_);
    }

  private:
    std::mt19937 generator_;
    std::uint32_t reseeds_ = 0;
};

}  // namespace

Replaceable<RandomSource>& randomSlot() {
    static ReseededRandom real;
    static Replaceable<RandomSource> slot(real);
    return slot;
}

}  // namespace platform
