/*
 * Finds the running program's path and launches a program as a detached-in-time child: the spawn
 * returns at once and nothing here waits for its end.
 */
#include "app/restart.h"

#include <signal.h>
#include <spawn.h>

#include <cerrno>
#include <cstring>

#include "update/package_install.h"

extern char** environ;

namespace fs = std::filesystem;

Result<fs::path> running_executable() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return fail(AppError::io_errno(ec.value()));
    // A file replaced while running shows as "<path> (deleted)"; the path is the new file's.
    std::string text = exe.string();
    constexpr std::string_view kDeleted = " (deleted)";
    if (text.ends_with(kDeleted)) text.resize(text.size() - kDeleted.size());
    return fs::path(text);
}

Status start_program(const fs::path& program, const std::vector<std::string>& args) {
    // The pointers borrow the strings of `args`, which outlive the call, and the list must end
    // with a null pointer.
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Blocked and ignored signals survive an exec, so without both sets the new program would
    // inherit this process's signal state.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    // posix_spawn returns the error number itself, so `errno` is not consulted.
    if (rc != 0)
        return fail(AppError::other("impossibile riavviare " + program.string() + ": " +
                                    describe_os_error(rc)));
    return {};
}
