// How the program's heap gives memory back while it runs.
//
// Owns: `limita_arene_heap`, `MemoriaRestituita`, `restituisci_memoria_dopo` and
// `RestituzioneMemoria`.
// Guarantees: (1) the C library keeps one heap for the whole process, however many threads
// serve requests (left alone, each worker thread grows a heap of its own to the largest command
// it served and keeps it; and the top of any heap but the first is never given back on request,
// only when a free happens to leave it large); (2) after an answer has been sent, when the answer
// was large, the database's connection wrote a few megabytes of pages, or the heap grew by a few
// megabytes beyond SQLite's page caches since the last time memory was given back (large work:
// an import, a document, a safety copy), the database's page cache is emptied (when no command
// holds the database) and the free memory at the top and in the middle of the heap goes back to
// the system, the growth and the pages written at most once a second, and not while work in
// batches runs beside the commands (`Db::lavori_a_lotti`, the index upkeep), which gives back at
// its end; (3) neither the database nor the heap is held while the heap's memory goes back
// (`restituisci_memoria_libera`): the commands sent meanwhile go on, and through
// `RestituzioneMemoria` the return runs on a thread of its own, one at a time, never on the thread
// that sent the answer (a connection's next request never waits behind it); (4) an ordinary command
// (a page of items, a search, a row) never gives memory back: the pages it reads fill the page
// cache, which its size caps and the next reads reuse, and emptying it after every page would make
// each page read its pages from the file again and the return's page releases flush the
// processor's address caches each time. Both are only advice to the allocator and to SQLite:
// nothing fails and no answer changes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

struct Db;

// Caps the heaps at one; call before the fronts start their threads (later calls do no harm).
void limita_arene_heap();

// What one front remembers between its answers: the anonymous resident memory left after the
// last time free memory went back (or the lowest seen since), less what SQLite's page caches
// held then, in bytes; and how many times memory went back. An import answers a few bytes after
// using hundreds of megabytes, so the growth, not the answer, says when to give back.
struct MemoriaRestituita {
    std::atomic<long long> anonima_di_base{0};
    std::atomic<long long> restituzioni{0};
    // When memory last went back (the steady clock's nanoseconds), 0 before the first time.
    std::atomic<long long> ultima_ns{0};
};

// Hands free heap memory back to the system when an answer of `bytes` bytes, just sent and
// released, was large (16 MiB or more), when the database's connection wrote 1,024 pages or
// more since the last answer, or when the anonymous resident memory less what SQLite's page caches
// hold stands 4 MiB or more above `memoria`'s base (these two only when a second has passed since
// memory last went back, and no work in batches of `db` is under way); first empties `db`'s page
// cache (it is heap memory, up to the cache size the start-up sets, and with the memory map a read
// refills it cheaply) unless a command holds the database: the caller may be the window's main
// thread, which never waits. Costs a read of the clock within the second, else a read of
// /proc/self/statm and a try of the database's lock, when there is nothing to give.
void restituisci_memoria_dopo(std::size_t bytes, MemoriaRestituita& memoria, Db* db);

// A front's memory return on a thread of its own. The thread that sent an answer (a worker of the
// browser front, about to read its connection's next request, or the window's main thread) goes
// back to its work at once: the return, a few milliseconds to a few hundred after large work,
// waits for no request and keeps none waiting. One return runs at a time, however many
// connections answer meanwhile; a wish made while one runs is served after it, with the largest
// answer asked.
class RestituzioneMemoria {
  public:
    RestituzioneMemoria();
    // Lets a return under way end, then joins the thread.
    ~RestituzioneMemoria();
    RestituzioneMemoria(const RestituzioneMemoria&) = delete;
    RestituzioneMemoria& operator=(const RestituzioneMemoria&) = delete;

    // `restituisci_memoria_dopo(bytes, memoria, db)` on the thread of the returns. Within a second
    // of the last return, after an answer under 16 MiB, costs the caller a read of the clock and
    // wakes no one. `db` must outlive this object.
    void dopo_risposta(std::size_t bytes, Db* db);

    const MemoriaRestituita& memoria() const { return memoria_; }

  private:
    void lavora();

    MemoriaRestituita memoria_;
    std::mutex mutex_;
    std::condition_variable sveglia_;
    bool chiesta_ = false;
    bool ferma_ = false;
    std::size_t bytes_ = 0;
    Db* db_ = nullptr;
    std::thread thread_;  // declared last: started once the rest is made
};
