// The one reading of "now" that documents and downloads stamp themselves with, and the hook
// through which tests fix it.
//
// Owns: `current_unix_time` and `ScopedUnixClock`.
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
