#include "app/memoria.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>

#include "core/memoria_libera.h"
#include "db/db.h"

namespace {

constexpr int kArene = 1;
// An answer this large came of large work (a whole list, an archive read back); a page of a
// thousand items is well below it.
constexpr std::size_t kRispostaGrande = std::size_t{16} << 20;
// Growth beyond this, not counting the page caches, is what a large command (an import, a
// document, a safety copy) left behind; below it, giving back would cost a walk of the heaps for
// a few pages.
constexpr long long kCrescitaGrande = 4LL << 20;
// Pages written beyond this (a few megabytes) are large work too: an import leaves the page
// cache full of what it wrote, though little else. A row, or a whole bill saved, writes tens.
constexpr int kPagineScritteGrandi = 1024;
// Work done in batches beside the commands (an older file's first start, the search tables after a
// restore) writes as much every few hundred milliseconds: memory given back after each answer
// would be taken again by the next batch, its pages released and faulted in over and over. Growth
// and pages written give memory back at most this often; a large answer always does.
constexpr auto kIntervalloMinimo = std::chrono::seconds(1);

long long adesso_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The process's anonymous resident memory in bytes (resident pages less those backed by files,
// such as the database's memory map), or -1 when it cannot be read.
long long anonima_residente() {
    std::FILE* statm = std::fopen("/proc/self/statm", "re");
    if (!statm) return -1;
    long long size = 0, resident = 0, shared = 0;
    const int letti = std::fscanf(statm, "%lld %lld %lld", &size, &resident, &shared);
    std::fclose(statm);
    if (letti != 3) return -1;
    return (resident - shared) * static_cast<long long>(sysconf(_SC_PAGESIZE));
}

// The heap memory SQLite's page caches hold now, of every connection, in bytes: what reads of the
// database leave, capped by each cache's size, and reused by the next reads. With no page buffer
// of its own configured, every page SQLite caches comes from the heap and counts as "overflow";
// the count holds also with SQLite's memory statistics turned off.
long long cache_delle_pagine() {
    sqlite3_int64 ora = 0, picco = 0;
    if (sqlite3_status64(SQLITE_STATUS_PAGECACHE_OVERFLOW, &ora, &picco, 0) != SQLITE_OK) return 0;
    return ora;
}

// The anonymous resident memory less the page caches, or -1 when it cannot be read.
long long anonima_propria() {
    const long long anonima = anonima_residente();
    return anonima < 0 ? -1 : anonima - cache_delle_pagine();
}

// A large answer is always worth a look. While work in batches runs beside the commands, it gives
// back at its end: the growth and the pages written are left to it (and counted again after it).
// Soon after the last time, nothing else is worth a look: the counts are left for a later answer.
bool da_guardare(std::size_t bytes, const MemoriaRestituita& memoria, const Db* db) {
    if (bytes >= kRispostaGrande) return true;
    if (db != nullptr && db->lavori_a_lotti.load() > 0) return false;
    const long long ultima = memoria.ultima_ns.load();
    return ultima == 0 ||
           adesso_ns() - ultima >=
               std::chrono::duration_cast<std::chrono::nanoseconds>(kIntervalloMinimo).count();
}

}  // namespace

void limita_arene_heap() {
    (void)mallopt(M_ARENA_MAX, kArene);
}

void restituisci_memoria_dopo(std::size_t bytes, MemoriaRestituita& memoria, Db* db) {
    const bool risposta_grande = bytes >= kRispostaGrande;
    if (!da_guardare(bytes, memoria, db)) return;
    const long long ora = anonima_propria();
    const long long base = memoria.anonima_di_base.load();
    bool grande = risposta_grande || (ora >= 0 && ora >= base + kCrescitaGrande);
    // The connection's pages written since the last answer (counted by SQLite, read and reset
    // here); when a command holds the database they stay counted for the next answer.
    std::unique_lock<std::mutex> libero;
    if (db) {
        libero = std::unique_lock(db->mutex, std::try_to_lock);
        if (libero) {
            int scritte = 0, picco = 0;
            if (sqlite3_db_status(db->connection.get(), SQLITE_DBSTATUS_CACHE_WRITE, &scritte,
                                  &picco, 1) == SQLITE_OK)
                grande = grande || scritte >= kPagineScritteGrandi;
        }
    }
    if (!grande) {
        // Memory given back some other way (the heap's own top trim) lowers the base.
        if (ora >= 0 && ora < base) memoria.anonima_di_base.store(ora);
        return;
    }
    // The database is held only while its page cache is emptied: the heap's memory goes back
    // after, while commands go on.
    if (libero) {
        (void)sqlite3_db_release_memory(db->connection.get());
        libero.unlock();
    }
    (void)restituisci_memoria_libera();
    memoria.anonima_di_base.store(anonima_propria());
    memoria.ultima_ns.store(adesso_ns());
    memoria.restituzioni.fetch_add(1);
}

RestituzioneMemoria::RestituzioneMemoria() : thread_([this] { lavora(); }) {}

RestituzioneMemoria::~RestituzioneMemoria() {
    {
        std::lock_guard guard(mutex_);
        ferma_ = true;
    }
    sveglia_.notify_one();
    thread_.join();
}

void RestituzioneMemoria::dopo_risposta(std::size_t bytes, Db* db) {
    if (!da_guardare(bytes, memoria_, db)) return;
    {
        std::lock_guard guard(mutex_);
        bytes_ = chiesta_ ? std::max(bytes_, bytes) : bytes;
        db_ = db;
        chiesta_ = true;
    }
    sveglia_.notify_one();
}

void RestituzioneMemoria::lavora() {
    std::unique_lock guard(mutex_);
    for (;;) {
        sveglia_.wait(guard, [this] { return chiesta_ || ferma_; });
        if (ferma_) return;
        const std::size_t bytes = bytes_;
        Db* db = db_;
        chiesta_ = false;
        guard.unlock();
        restituisci_memoria_dopo(bytes, memoria_, db);
        guard.lock();
    }
}
