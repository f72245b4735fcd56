// The heap's free memory given back to the system without holding the heap for long.
//
// Owns: `restituisci_memoria_libera`.
// Guarantees: (1) the heap's lock is held only for one allocation or one release at a time, never
// for a walk of the whole heap: every other thread's allocations go on between the steps (the C
// library's own `malloc_trim` walks every free block under the lock, hundreds of milliseconds on
// the heap a large restore leaves, while every thread that allocates waits); (2) only pages inside
// blocks this function holds are given back, so nothing any other code holds is touched; (3) the
// heap is never grown for it: a block that does not come from the heap's free memory ends the
// return at once. It is only advice to the system: nothing fails and no value changes.
#pragma once

#include <cstddef>

// Gives back the pages of the heap's free memory (its free blocks of 16 KiB or more, in the middle
// and at its top): takes them as blocks, largest first, releases their pages while holding them,
// then frees the blocks. Answers the bytes given back (pages that were resident or not).
std::size_t restituisci_memoria_libera();
