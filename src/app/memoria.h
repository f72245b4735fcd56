// How the program's heap gives memory back while it runs.
//
// Owns: `limita_arene_heap`, `MemoriaRestituita` and `restituisci_memoria_dopo`.
// Guarantees: (1) the C library keeps one heap for the whole process, however many threads
// serve requests (left alone, each worker thread grows a heap of its own to the largest command
// it served and keeps it; and the top of any heap but the first is never given back on request,
// only when a free happens to leave it large); (2) after an answer has been sent, when the answer
// was large or the process's anonymous resident memory grew by a few megabytes since the last
// time memory was given back, the database's page cache is emptied (when no command holds the
// database) and the free memory at the top and in the middle of the heap goes back to the
// system. Both are only advice to the allocator and to SQLite: nothing fails and no answer
// changes.
#pragma once

#include <atomic>
#include <cstddef>

struct Db;

// Caps the heaps at one; call before the fronts start their threads (later calls do no harm).
void limita_arene_heap();

// What one front remembers between its answers: the anonymous resident memory left after the
// last time free memory went back (or the lowest seen since), in bytes. An import answers a few
// bytes after using hundreds of megabytes, so the growth, not the answer, says when to give back.
struct MemoriaRestituita {
    std::atomic<long long> anonima_di_base{0};
};

// Hands free heap memory back to the system when an answer of `bytes` bytes, just sent and
// released, was large (1 MiB or more), or when the anonymous resident memory stands 4 MiB or
// more above `memoria`'s base; first empties `db`'s page cache (it is heap memory, up to the
// cache size the start-up sets, and with the memory map a read refills it cheaply) unless a
// command holds the database: the caller may be the window's main thread, which never waits.
// Costs a read of /proc/self/statm when there is nothing to give.
void restituisci_memoria_dopo(std::size_t bytes, MemoriaRestituita& memoria, Db* db);
