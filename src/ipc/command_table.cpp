// The command table: every command the page can call, one row each, sorted by name.
//
// A command is listed here only once its body exists. Synchronous bodies run on the fronts'
// command thread; asynchronous ones (third column) hand their work to the pool.
#include <array>

#include "ipc/dispatch.h"

namespace {

constexpr std::array<CommandSpec, 0> kCommands{{
    // name                              sync                         async
}};

}  // namespace

std::span<const CommandSpec> command_table() { return kCommands; }
