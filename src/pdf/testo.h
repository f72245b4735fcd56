// Texts as the PDF documents lay them out: counted in characters, wrapped by character count,
// cleaned of what the embedded fonts cannot show, and the dates of the footer and metadata.
//
// Guarantees: (1) lengths are Unicode scalar values, never bytes (a byte that starts no UTF-8
// sequence counts as one character); (2) `replace_pdf_symbols` returns only characters that
// both embedded fonts hold, so no text it returns is drawn with the .notdef glyph; (3) nothing
// here keeps state or reads the process locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The number of characters of `text`.
std::size_t count_chars(std::string_view text);

// The estimated width of `text` at `size_pt`: characters × size × 0.5 / 2.834646 mm, and the
// number of characters. No glyph metrics are read.
struct LarghezzaTesto {
    double mm = 0;
    std::size_t chars = 0;
};
LarghezzaTesto estimate_text_width(std::string_view text, double size_pt);

// The lines of `text` wrapped at `n` characters (n ≥ 1; a smaller n counts as 1): words split at
// runs of white space (line breaks included) and joined by one blank; a word longer than n is cut
// into pieces of n characters. An empty or blank text gives one empty line.
std::vector<std::string> wrap_text(std::string_view text, std::size_t n);

// `text` with "≤" → "<=", "≥" → ">=", "≠" → "<>", "≈" → "~", "‖" → "||", then each character
// mapped to what the fonts can show: ASCII, U+00A1–U+017F, the dashes, quotes, ellipsis and euro
// sign unchanged; no-break spaces to a blank; hyphens, minus and arrows to "-", "<", ">"; primes
// to "'" and a double quote; bullets and squares to "·"; tab, CR and LF to a blank; every other
// character, control characters (C0, C1, DEL) included, to "?".
std::string replace_pdf_symbols(std::string_view text);

// Day number `days` since 1970-01-01 as "DD/MM/YYYY".
std::string format_data_oggi(std::int64_t days);
