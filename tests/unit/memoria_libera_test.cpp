// The heap's free memory given back in steps: the pages of the freed middle of the heap go back to
// the system, and nothing that is still in use changes.
#include "core/memoria_libera.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// RssAnon of this process in KiB, or -1 when the kernel does not report it.
long rss_anon_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("RssAnon:")) return std::stol(line.substr(8));
    return -1;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kHeapDelSistema = false;  // the sanitizer's allocator keeps no heap of the C library
#else
constexpr bool kHeapDelSistema = true;
#endif

TEST(MemoriaLibera, gives_back_the_freed_middle_and_leaves_the_blocks_in_use_whole) {
    // Blocks below the size the C library maps on its own, every other one freed: the freed ones
    // stay apart, between blocks in use, in the middle of the heap, which its own trim of the top
    // never reaches.
    constexpr std::size_t kBlocchi = 1024;
    constexpr std::size_t kGrande = 120 << 10;
    std::vector<char*> blocchi(kBlocchi);
    for (std::size_t i = 0; i < kBlocchi; ++i) {
        blocchi[i] = static_cast<char*>(std::malloc(kGrande));
        ASSERT_NE(blocchi[i], nullptr);
        std::memset(blocchi[i], static_cast<int>(i & 0x7F) + 1, kGrande);
    }
    for (std::size_t i = 0; i < kBlocchi; i += 2) std::free(blocchi[i]);

    const long prima = rss_anon_kib();
    const std::size_t resi = restituisci_memoria_libera();
    const long dopo = rss_anon_kib();

    for (std::size_t i = 1; i < kBlocchi; i += 2)
        for (std::size_t b = 0; b < kGrande; b += 512)
            ASSERT_EQ(blocchi[i][b], static_cast<char>((i & 0x7F) + 1))
                << "block " << i << " byte " << b;
    if (kHeapDelSistema && prima >= 0) {
        // 60 MiB were freed: most of it goes back (each block's first and last page stay).
        EXPECT_GE(resi, std::size_t{40} << 20) << "given back " << resi << " bytes";
        EXPECT_GE(prima - dopo, 40L << 10) << "RssAnon " << prima << " KiB, then " << dopo;
    }
    // The heap serves as before.
    for (std::size_t i = 0; i < kBlocchi; i += 2) {
        blocchi[i] = static_cast<char*>(std::malloc(kGrande));
        ASSERT_NE(blocchi[i], nullptr);
        std::memset(blocchi[i], 0x5A, kGrande);
    }
    for (char* p : blocchi) std::free(p);
}

}  // namespace
