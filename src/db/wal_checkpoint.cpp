#include "db/wal_checkpoint.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "db/sqlite.h"

namespace {

// SQLite's own threshold of automatic checkpoints, in pages of the log.
constexpr int kPagesBeforeCheckpoint = 1000;
// The least time between two checkpoints. Work in batches beside the commands commits every few
// milliseconds and keeps the log above the threshold (a log is begun again only when a commit
// finds it wholly copied): each commit would then start a checkpoint, each with its syncs of the
// file, one after the other on a processor of its own, and the batches' writes and the commands'
// reads would wait behind the syncs. Ten a second copy the same pages in larger runs.
constexpr auto kPausaMinima = std::chrono::milliseconds(100);
// The checkpoints' thread yields the processor to the commands' threads: it holds nothing they
// wait for, and the log it copies stays readable meanwhile.
constexpr int kPrioritaRidotta = 10;

bool in_wal_mode(sqlite3* conn) {
    auto stmt = db::Statement::prepare(conn, "PRAGMA journal_mode");
    if (!stmt) return false;
    auto row = stmt->step();
    if (!row || !*row) return false;
    const auto* mode = reinterpret_cast<const char*>(sqlite3_column_text(stmt->get(), 0));
    return mode != nullptr && std::string_view(mode) == "wal";
}

}  // namespace

struct WalCheckpointer::State {
    sqlite3* shared = nullptr;
    db::Connection own;
    std::mutex mutex;
    std::condition_variable wake;
    bool due = false;
    bool stop = false;
    std::thread thread;
};

namespace {

// Called by SQLite in every commit of the shared connection, under the `Db` lock: it only
// signals.
int on_commit(void* arg, sqlite3* /*conn*/, const char* /*database*/, int pages) {
    if (pages < kPagesBeforeCheckpoint) return SQLITE_OK;
    auto* state = static_cast<WalCheckpointer::State*>(arg);
    {
        std::lock_guard guard(state->mutex);
        state->due = true;
    }
    state->wake.notify_one();
    return SQLITE_OK;
}

void checkpoint_loop(WalCheckpointer::State& state) {
    // Only advice to the system: a refusal leaves the thread as it was.
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kPrioritaRidotta);
    for (;;) {
        {
            std::unique_lock guard(state.mutex);
            state.wake.wait(guard, [&] { return state.due || state.stop; });
            if (state.stop) return;
            state.due = false;
        }
        // Passive: what a reader still needs stays in the log for a later checkpoint, and a
        // writer is never kept waiting. Busy means another checkpoint is under way.
        const int rc = sqlite3_wal_checkpoint_v2(state.own.get(), "main", SQLITE_CHECKPOINT_PASSIVE,
                                                 nullptr, nullptr);
        if (rc != SQLITE_OK && (rc & 0xff) != SQLITE_BUSY)
            std::fprintf(stderr, "checkpoint del registro non riuscito: %s\n",
                         sqlite3_errmsg(state.own.get()));
        std::unique_lock guard(state.mutex);
        state.wake.wait_for(guard, kPausaMinima, [&] { return state.stop; });
    }
}

}  // namespace

std::unique_ptr<WalCheckpointer> WalCheckpointer::start(sqlite3* shared) {
    if (shared == nullptr || !in_wal_mode(shared)) return nullptr;
    const char* file = sqlite3_db_filename(shared, "main");
    if (file == nullptr || *file == '\0') return nullptr;
    auto state = std::make_unique<State>();
    state->shared = shared;
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(file, &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    state->own = db::Connection(raw);
    // A connection opens the log at its first read: until then it has none to checkpoint.
    if (rc != SQLITE_OK || !in_wal_mode(raw)) return nullptr;
    State* s = state.get();
    s->thread = std::thread([s] { checkpoint_loop(*s); });
    // From here on the commits only signal: installing a hook replaces the automatic checkpoint.
    sqlite3_wal_hook(shared, on_commit, s);
    return std::unique_ptr<WalCheckpointer>(new WalCheckpointer(std::move(state)));
}

WalCheckpointer::WalCheckpointer(std::unique_ptr<State> state) : state_(std::move(state)) {}

WalCheckpointer::~WalCheckpointer() {
    // The shared connection checkpoints in its commits again, should it outlive this.
    sqlite3_wal_autocheckpoint(state_->shared, kPagesBeforeCheckpoint);
    {
        std::lock_guard guard(state_->mutex);
        state_->stop = true;
    }
    state_->wake.notify_one();
    state_->thread.join();
}
