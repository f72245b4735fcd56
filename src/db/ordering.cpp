/*
 * Compares dotted numbers, codes, interferences and price-list items, and builds a byte key that
 * reproduces the code order. Codes are walked run by run, digits apart from other bytes, and the
 * comparison and the key share the same run splitting and the same dropping of leading zeros, so a
 * change to one must be matched in the other. The record orders chain these comparisons, moving to
 * the next criterion only on a tie. Nothing is kept between calls except the position table of a
 * price-list order, which views the caller's ids.
 */
#include "db/ordering.h"

#include <charconv>

#include "text/white_space.h"

namespace db {
namespace {

std::int64_t read_piece(std::string_view piece) {
    piece = trim_white_space(piece);
    // from_chars takes a leading "-" but not a "+": the Part allows both.
    if (!piece.empty() && piece.front() == '+') {
        // Once "+" is gone, from_chars would accept the "-5" left of "+-5", so a second sign is
        // refused here.
        piece.remove_prefix(1);
        if (!piece.empty() && (piece.front() == '-' || piece.front() == '+')) return -1;
    }
    if (piece.empty()) return -1;
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // A partial read also counts as unreadable: "12a" stops at "a" and gives -1, the same value as
    // a written "-1".
    if (ec != std::errc() || end != piece.data() + piece.size()) return -1;
    return value;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The end of the run that starts at `i`: digits, or anything but digits.
std::size_t run_end(std::string_view text, std::size_t i) {
    // Reads text[i] unchecked, so `i` must be below the size; the run then holds at least one byte
    // and callers advance.
    const bool digits = is_digit(text[i]);
    while (i < text.size() && is_digit(text[i]) == digits) ++i;
    return i;
}

// Two runs of digits as the numbers they write: leading zeros aside, the longer is greater,
// and of two as long the first differing digit decides.
int compare_number_runs(std::string_view a, std::string_view b) {
    while (a.size() > 1 && a.front() == '0') a.remove_prefix(1);
    while (b.size() > 1 && b.front() == '0') b.remove_prefix(1);
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

template <class T>
int three_way(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

std::vector<std::int64_t> parse_dotted_number(std::string_view text) {
    std::vector<std::int64_t> parts;
    for (;;) {
        // Without a dot, substr takes the whole rest, so the result is never empty; "3." gives [3,
        // -1].
        auto dot = text.find('.');
        parts.push_back(read_piece(text.substr(0, dot)));
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    return parts;
}

int compare_dotted_numbers(std::string_view a, std::string_view b) {
    auto x = parse_dotted_number(a);
    auto y = parse_dotted_number(b);
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i)
        if (int c = three_way(x[i], y[i]); c != 0) return c;
    return three_way(x.size(), y.size());
}

int compare_text_bytes(std::string_view a, std::string_view b) {
    // std::string_view compares through char_traits<char>, which compares as unsigned char.
    int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int compare_codici(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const std::size_t ei = run_end(a, i), ej = run_end(b, j);
        const std::string_view x = a.substr(i, ei - i), y = b.substr(j, ej - j);
        // A digit run and a text run differ at their first byte, so the walk continues only past
        // runs of the same kind.
        const int c = is_digit(x.front()) && is_digit(y.front()) ? compare_number_runs(x, y)
                                                                 : compare_text_bytes(x, y);
        if (c != 0) return c;
        i = ei;
        j = ej;
    }
    // One code ran out first: "3.1" precedes "3.1.2".
    if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
    return compare_text_bytes(a, b);
}

std::string chiave_ordine_codice(std::string_view codice) {
    std::string key;
    key.reserve(2 * codice.size() + 4);
    for (std::size_t i = 0; i < codice.size();) {
        const std::size_t end = run_end(codice, i);
        std::string_view run = codice.substr(i, end - i);
        if (is_digit(run.front())) {
            // Any digit marks a run of digits: a run of text never starts with one, so against
            // text the marker compares as the run's first digit would.
            while (run.size() > 1 && run.front() == '0') run.remove_prefix(1);
            key += '0';
            if (run.size() < 0xFF) {
                // The length byte precedes the digits, so "2" (length 1) sorts before "10" (length
                // 2).
                key += static_cast<char>(run.size());
            } else {
                // 0xFF exceeds every one-byte length; four bytes, high one first, then order the
                // long runs: 300 digits give 00 00 01 2C.
                key += static_cast<char>(0xFF);
                for (int shift = 24; shift >= 0; shift -= 8)
                    key += static_cast<char>((run.size() >> shift) & 0xFF);
            }
            key += run;
        } else {
            key += run;
            // The 0 byte ends the text run below any other byte: "a1" sorts before "a!", as in
            // `compare_codici`, though "1" is greater than "!".
            key += '\0';
        }
        i = end;
    }
    key += '\0';
    key += codice;
    return key;
}

bool interferenza_before(const InterferenzaKey& x, const InterferenzaKey& y) {
    if (int c = three_way(x.dal, y.dal); c != 0) return c < 0;
    if (int c = compare_dotted_numbers(x.a_numero, y.a_numero); c != 0) return c < 0;
    if (int c = compare_dotted_numbers(x.b_numero, y.b_numero); c != 0) return c < 0;
    if (int c = compare_text_bytes(x.a_riga_id, y.a_riga_id); c != 0) return c < 0;
    return compare_text_bytes(x.b_riga_id, y.b_riga_id) < 0;
}

PrezzarioOrder::PrezzarioOrder(std::span<const std::string> ids) : size_(ids.size()) {
    // The keys are views into `ids`, which must outlive this object. For A, B, A the positions are
    // 0 and 1, and an unlisted id gets 3.
    for (std::size_t i = 0; i < ids.size(); ++i) positions_.try_emplace(ids[i], i);  // first wins
}

std::size_t PrezzarioOrder::position(std::string_view prezzario_id) const {
    auto found = positions_.find(prezzario_id);
    return found == positions_.end() ? size_ : found->second;
}

bool PrezzarioOrder::before(const VoceOrderKey& x, const VoceOrderKey& y) const {
    if (size_ != 0) {
        std::size_t px = position(x.prezzario_id), py = position(y.prezzario_id);
        if (px != py) return px < py;
    }
    // Two items without a code are equal, so this is false both ways, as a strict order requires.
    if (!x.codice || !y.codice) return !x.codice && y.codice;
    return compare_codici(*x.codice, *y.codice) < 0;
}

}  // namespace db
