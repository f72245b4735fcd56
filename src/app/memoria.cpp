#include "app/memoria.h"

#include <malloc.h>

namespace {

constexpr int kArene = 2;
// Smaller answers come from commands that leave the heap as they found it; trimming after each
// would cost a walk of the heaps for nothing.
constexpr std::size_t kRispostaGrande = std::size_t{1} << 20;

}  // namespace

void limita_arene_heap() {
    (void)mallopt(M_ARENA_MAX, kArene);
}

void restituisci_memoria_dopo(std::size_t bytes) {
    if (bytes >= kRispostaGrande) (void)malloc_trim(0);
}
