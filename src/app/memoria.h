// How the program's heap gives memory back while it runs.
//
// Owns: `limita_arene_heap` and `restituisci_memoria_dopo`.
// Guarantees: (1) the C library keeps at most two heaps for the whole process, however many
// threads serve requests (left alone, each worker thread grows a heap of its own to the largest
// command it served and keeps it); (2) after a large answer has been sent, the free memory at
// the top and in the middle of the heaps goes back to the system. Both are only advice to the
// allocator: nothing fails.
#pragma once

#include <cstddef>

// Caps the heaps at two; call before the fronts start their threads (later calls do no harm).
void limita_arene_heap();

// Hands free heap memory back to the system when an answer of `bytes` bytes, just sent and
// released, was large enough (1 MiB or more) for its command to have grown the heap.
void restituisci_memoria_dopo(std::size_t bytes);
