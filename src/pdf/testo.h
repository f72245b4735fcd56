// Texts as the PDF documents print them: cleaned of what the embedded fonts cannot show, and the
// dates of the footer and metadata. Widths and wraps are measured in the fonts (pdf/misura.h).
//
// Guarantees: (1) texts are read as UTF-8, a byte that starts no sequence as one character;
// (2) `replace_pdf_symbols` returns only characters that both embedded fonts hold, so no text it
// returns is drawn with the .notdef glyph; (3) nothing here keeps state or reads the process
// locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// `text` with "≤" → "<=", "≥" → ">=", "≠" → "<>", "≈" → "~", "‖" → "||", then each character
// mapped to what the fonts can show: ASCII, U+00A1–U+017F, the dashes, quotes, ellipsis and euro
// sign unchanged; no-break spaces to a blank; hyphens, minus and arrows to "-", "<", ">"; primes
// to "'" and a double quote; bullets and squares to "·"; tab, CR and LF to a blank; every other
// character, control characters (C0, C1, DEL) included, to "?".
std::string replace_pdf_symbols(std::string_view text);

// Day number `days` since 1970-01-01 as "DD/MM/YYYY".
std::string format_data_oggi(std::int64_t days);
