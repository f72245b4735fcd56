/*
 * Reads the time through a clock that each thread can replace, and turns an instant into a local
 * day by adding the zone's offset before flooring.
 */
#include "core/clock.h"

#include <ctime>
#include <utility>

namespace {
thread_local UnixClock tl_clock;
}

std::int64_t current_unix_time() {
    const auto now = tl_clock ? tl_clock() : std::chrono::system_clock::now();
    const auto seconds = std::chrono::floor<std::chrono::seconds>(now.time_since_epoch()).count();
    return seconds < 0 ? 0 : static_cast<std::int64_t>(seconds);
}

std::int64_t local_day_number(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    // The offset is the one in force at that very instant, daylight saving included: at +3600,
    // 23:30 UTC already falls on the next day.
    const std::int64_t offset = localtime_r(&t, &local) ? local.tm_gmtoff : 0;
    using std::chrono::days;
    return std::chrono::floor<days>(std::chrono::seconds(seconds + offset)).count();
}

std::int64_t local_today() {
    return local_day_number(current_unix_time());
}

ScopedUnixClock::ScopedUnixClock(UnixClock clock) : previous_(std::move(tl_clock)) {
    tl_clock = std::move(clock);
}

ScopedUnixClock::~ScopedUnixClock() {
    tl_clock = std::move(previous_);
}
