#pragma once

#include <cstdint>

#include "platform/replaceable.h"

namespace platform {

// A local date and time to the second: month 1-12, day 1-31, hour 0-23.
struct LocalTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// The local clock and the millisecond tick count.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual LocalTime now() = 0;
    // Milliseconds since an arbitrary start; only differences mean anything.
    virtual std::uint64_t tickMs() = 0;
};

Replaceable<Clock>& clockSlot();
// The installed clock: the system's unless a test replaced it.
inline Clock& localClock() {
    return clockSlot().get();
}
struct ScopedClock : Scoped<Clock> {
    explicit ScopedClock(Clock& replacement) : Scoped(clockSlot(), replacement) {}
};

}  // namespace platform
