// A file descriptor owned by one scope.
//
// Owns: `Fd`.
// Guarantees: (1) the descriptor is closed on every path out of the scope, once; (2) `close`
// closes it early and reports the result, which on some file systems carries the last write
// error; (3) `release` hands it over, not closed.
#pragma once

#include <unistd.h>

class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Hands the descriptor over to the caller, who closes it.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    int close() {
        int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

  private:
    int fd_;
};
