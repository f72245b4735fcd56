// The process-wide print-header setting: the user's letterhead printed atop Word documents.
//
// Owns: `PrintHeader`, its lock, `lock_print_header`, `store_print_header` and
// `load_print_header`.
// Guarantees: (1) one value for the whole process, behind its own lock, separate from the `Db`
// lock; where both are held, the `Db` lock is taken first, and nothing takes the `Db` lock while
// holding this one; (2) before the first store it is disabled with no text; (3) a store replaces
// both fields at once, so a reader never sees the flag of one store with the text of another.
#pragma once

#include <sqlite3.h>

#include <mutex>
#include <optional>
#include <string>

struct PrintHeader {
    bool enabled = false;
    std::optional<std::string> text;  // absent until the first store
};

// Access to the setting for as long as the guard lives (one read or one store).
class PrintHeaderGuard {
  public:
    PrintHeaderGuard(std::mutex& mutex, PrintHeader& value) : lock_(mutex), value_(value) {}
    PrintHeader& operator*() const { return value_; }
    PrintHeader* operator->() const { return &value_; }

  private:
    std::unique_lock<std::mutex> lock_;
    PrintHeader& value_;
};

// Takes the print-header lock; the document writers read the setting through it.
PrintHeaderGuard lock_print_header();

// Sets `enabled` and the text (taken over; present from now on, possibly empty), under the lock.
// Called by start-up once and by `set_print_header` after it stored the two settings.
void store_print_header(bool enabled, std::string text);

// Stores the setting as `app_meta` holds it ("print_header_enabled" "1" turns it on; a missing
// text or a failed read gives the empty text). Called by start-up and after a restore replaced
// the settings.
void load_print_header(sqlite3* conn);
