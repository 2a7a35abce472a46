/*
 * Checks that a replaced clock serves every caller of the ordinary accessor for just as long as
 * its scope lasts, and that random draws do not depend on time moving. Each test declares its
 * clock before the ScopedClock that installs it, so the clock outlives its use.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/clock.h"
#include "platform/random.h"
#include "support/scripted_services.h"

namespace {

TEST(PlatformSeams, RandomDrawsStayInRangeAndVaryWithinOneMillisecond) {
    // A clock that never moves: the re-seed counter alone must vary the draws.
    struct FrozenTicks final : platform::Clock {
        platform::LocalTime now() override { return {}; }
        std::uint64_t tickMs() override { return 42; }
    } stopped;
    platform::ScopedClock useStopped(stopped);
    std::set<int> seen;
    for (int i = 0; i < 200; ++i) {
        const int value = platform::randomSource().between(100, 999);
        ASSERT_GE(value, 100);
        ASSERT_LE(value, 999);
        seen.insert(value);
    }
    // 200 draws from 900 values give about 180 different ones, so 100 leaves ample room for chance
    // repeats.
    EXPECT_GT(seen.size(), 100u);
    // Both ends are included, so a range of one value is valid.
    EXPECT_EQ(platform::randomSource().between(7, 7), 7);
}

TEST(PlatformSeams, ReplacementsLastAsLongAsTheirScope) {
    platform::Clock* real = &platform::localClock();
    {
        platform::ScriptedClock scripted;
        scripted.readings = {{2026, 11, 12, 0, 0, 0}, {2026, 3, 5, 9, 5, 7}};
        platform::ScopedClock use(scripted);
        EXPECT_EQ(platform::localClock().now().month, 11);
        EXPECT_EQ(platform::localClock().now().month, 3);
        EXPECT_EQ(platform::localClock().now().month, 3) << "the last reading repeats";
        EXPECT_EQ(scripted.nowCalls, 3);
    }
    EXPECT_EQ(&platform::localClock(), real);
    const platform::LocalTime now = platform::localClock().now();
    EXPECT_GE(now.year, 2024);
    EXPECT_TRUE(now.month >= 1 && now.month <= 12);
}

}  // namespace
