/*
 * Supplies the system's local date and time and a separate millisecond tick through a replaceable
 * slot.
 */
#include "platform/clock.h"

#include <chrono>
#include <ctime>

namespace platform {
namespace {

class SystemClock final : public Clock {
  public:
    LocalTime now() override {
        const std::time_t t = std::time(nullptr);
        std::tm local{};
        localtime_r(&t, &local);
        // std::tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
        return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                local.tm_hour,        local.tm_min,     local.tm_sec};
    }
    std::uint64_t tickMs() override {
        using namespace std::chrono;
        // steady_clock never goes back, so differences stay valid when the system time is changed.
        return static_cast<std::uint64_t>(
            duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
};

}  // namespace

Replaceable<Clock>& clockSlot() {
    static SystemClock real;
    static Replaceable<Clock> slot(real);
    return slot;
}

}  // namespace platform
