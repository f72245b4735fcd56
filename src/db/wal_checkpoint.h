// The checkpoints of the database's write-ahead log, made beside the commands rather than inside
// them.
//
// SQLite copies the log back into the database file (a checkpoint) inside the commit that makes
// the log pass its threshold: a thousand pages written back and the file synced, a few hundred
// milliseconds on an ordinary disk, while that unit of work holds the `Db` lock and every other
// command waits. Here the shared connection only signals that the log has grown, and a thread of
// its own makes the checkpoint on a connection of its own, which needs no `Db` lock: a passive
// checkpoint copies what every reader is done with and never stops a writer.
//
// Owns: `WalCheckpointer`.
// Guarantees: (1) only for a file in WAL mode: otherwise nothing is started and the connection
// keeps SQLite's own behaviour; (2) while it lives, the shared connection makes no automatic
// checkpoint and its commits only signal; (3) its connection is used on its thread alone, and
// reads nothing of the data; (4) it must be destroyed before the shared connection closes (it
// takes its hook back from it), with no command running; the shared connection's close then
// makes the last checkpoint as SQLite always does; (5) at most ten checkpoints a second, on a
// thread that yields the processor to the commands' threads.
#pragma once

#include <sqlite3.h>

#include <memory>

class WalCheckpointer {
  public:
    // Starts the checkpoints for `shared` (open, not yet used by other threads). None when the
    // file is not in WAL mode or its second connection cannot be opened: SQLite then keeps
    // checkpointing in the commits, as before.
    static std::unique_ptr<WalCheckpointer> start(sqlite3* shared);
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    struct State;

  private:
    explicit WalCheckpointer(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};
