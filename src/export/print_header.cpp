/*
 * Keeps the setting in function-local statics, built on first use, and sends what the database
 * holds through the same locked store as other changes.
 */
#include "export/print_header.h"

#include <utility>

#include "db/app_meta.h"

namespace {

std::mutex& print_header_mutex() {
    static std::mutex mutex;
    return mutex;
}

PrintHeader& print_header_value() {
    static PrintHeader value;
    return value;
}

}  // namespace

PrintHeaderGuard lock_print_header() {
    return {print_header_mutex(), print_header_value()};
}

void store_print_header(bool enabled, std::string text) {
    auto guard = lock_print_header();
    guard->enabled = enabled;
    guard->text = std::move(text);
}

void load_print_header(sqlite3* conn) {
    // Both reads finish before the store takes the print-header lock, so no database call runs
    // under it.
    auto enabled = db::get_meta(conn, db::meta_key::kPrintHeaderEnabled);
    auto text = db::get_meta(conn, db::meta_key::kPrintHeaderText);
    store_print_header(enabled && *enabled && **enabled == "1",
                       text && *text ? std::move(**text) : std::string());
}
