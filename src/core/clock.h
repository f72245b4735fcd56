// The one reading of "now" that documents and downloads stamp themselves with, the one local
// "today" of the backend, and the hook through which tests fix both.
//
// Owns: `current_unix_time`, `local_day_number`, `local_today` and `ScopedUnixClock`.
// Guarantees: (1) the result is whole seconds since 1970-01-01T00:00:00Z, never negative: a
// clock set before 1970 reads as 0; (2) a clock installed by `ScopedUnixClock` is seen only by
// the thread that installed it and only while the guard lives, so a test cannot leak its
// instant into another test or into another thread's work.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

using UnixClock = std::function<std::chrono::system_clock::time_point()>;

// Seconds since the epoch from the system clock (or the clock installed on this thread);
// 0 when that clock reads before 1970.
std::int64_t current_unix_time();

// The local calendar day of the instant `seconds`: days since 1970-01-01 in the machine's time
// zone (TZ), by floor division; the UTC day when the zone cannot be read.
std::int64_t local_day_number(std::int64_t seconds);

// Today as the user sees it: the local day number of `current_unix_time()`. Every date the
// backend compares with today (deadlines, validity, the footer of a document) reads this.
std::int64_t local_today();

// Installs `clock` for the calling thread until the guard is destroyed (tests only); guards
// nest, the innermost wins.
class ScopedUnixClock {
  public:
    explicit ScopedUnixClock(UnixClock clock);
    ~ScopedUnixClock();
    ScopedUnixClock(const ScopedUnixClock&) = delete;
    ScopedUnixClock& operator=(const ScopedUnixClock&) = delete;

  private:
    UnixClock previous_;
};
