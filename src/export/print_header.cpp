#include "export/print_header.h"

#include <utility>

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
