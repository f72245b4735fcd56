#include "core/clock.h"

#include <utility>

namespace {
thread_local UnixClock tl_clock;
}

std::int64_t current_unix_time() {
    const auto now = tl_clock ? tl_clock() : std::chrono::system_clock::now();
    const auto seconds = std::chrono::floor<std::chrono::seconds>(now.time_since_epoch()).count();
    return seconds < 0 ? 0 : static_cast<std::int64_t>(seconds);
}

ScopedUnixClock::ScopedUnixClock(UnixClock clock) : previous_(std::move(tl_clock)) {
    tl_clock = std::move(clock);
}

ScopedUnixClock::~ScopedUnixClock() {
    tl_clock = std::move(previous_);
}
