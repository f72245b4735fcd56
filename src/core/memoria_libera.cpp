#include "core/memoria_libera.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

// The blocks taken, largest first: a large block gives many pages back for one allocation and
// one system call; the smaller ones then gather what is left of each free block, halving, so
// that a free block keeps at most a few pages (a block keeps its first page and the page its end
// falls in, which the allocator writes into when the block is freed). A free block smaller than
// the last gives back a page or two at most, which the heap reuses first anyway.
constexpr std::size_t kBlocchi[] = {std::size_t{1} << 20, std::size_t{256} << 10,
                                    std::size_t{64} << 10, std::size_t{32} << 10,
                                    std::size_t{16} << 10};
// The most blocks held at once (their list is allocated before the first: a few hundred KiB).
constexpr std::size_t kMaxBlocchi = std::size_t{1} << 15;

std::uintptr_t su_pagina(std::uintptr_t a, std::uintptr_t pagina) {
    return (a + pagina - 1) & ~(pagina - 1);
}

}  // namespace

std::size_t restituisci_memoria_libera() {
    const auto pagina = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    // The heap's end now: a block reaching past it was made by growing the heap, not taken from
    // its free memory. Blocks served apart from the heap (mapped on their own) lie past it too.
    const auto fine = reinterpret_cast<std::uintptr_t>(sbrk(0));
    std::vector<void*> presi;
    try {
        presi.reserve(kMaxBlocchi);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    std::size_t resi = 0;
    for (const std::size_t blocco : kBlocchi) {
        while (presi.size() < kMaxBlocchi) {
            void* p = std::malloc(blocco);
            if (p == nullptr) break;
            const auto inizio = reinterpret_cast<std::uintptr_t>(p);
            if (inizio + blocco > fine || inizio > fine) {
                std::free(p);
                break;
            }
            presi.push_back(p);
            // The block's first and last page stay: the allocator writes its records there when
            // the block is freed (its links at the start, the next block's size at the end).
            const std::uintptr_t da = su_pagina(inizio + 64, pagina);
            const std::uintptr_t a = (inizio + blocco) & ~(pagina - 1);
            if (a > da && madvise(reinterpret_cast<void*>(da), a - da, MADV_DONTNEED) == 0)
                resi += a - da;
        }
    }
    for (void* p : presi) std::free(p);
    return resi;
}
