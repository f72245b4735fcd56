#include "app/memoria.h"

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "db/db.h"

namespace {

constexpr int kArene = 1;
// An answer this large grew the heap while it was built and sent.
constexpr std::size_t kRispostaGrande = std::size_t{1} << 20;
// Growth beyond this is what a large command (an import, a document, a safety copy) left behind;
// below it, giving back would cost a walk of the heaps for a few pages.
constexpr long long kCrescitaGrande = 4LL << 20;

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

}  // namespace

void limita_arene_heap() {
    (void)mallopt(M_ARENA_MAX, kArene);
}

void restituisci_memoria_dopo(std::size_t bytes, MemoriaRestituita& memoria, Db* db) {
    const long long ora = anonima_residente();
    const long long base = memoria.anonima_di_base.load();
    const bool cresciuta = ora >= 0 && ora >= base + kCrescitaGrande;
    if (bytes < kRispostaGrande && !cresciuta) {
        // Memory given back some other way (the heap's own top trim) lowers the base.
        if (ora < base) memoria.anonima_di_base.store(ora);
        return;
    }
    if (db) {
        const std::unique_lock libero(db->mutex, std::try_to_lock);
        if (libero) (void)sqlite3_db_release_memory(db->connection.get());
    }
    (void)malloc_trim(0);
    memoria.anonima_di_base.store(anonima_residente());
}
