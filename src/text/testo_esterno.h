// Text files from outside whose encoding is not declared: the one decoder of the CSV readers.
//
// Owns: `decode_outside_text`, `decode_windows_1252`, `decode_utf16`.
// Guarantees: (1) decoding never fails: every malformed sequence becomes U+FFFD; (2) the result
// is always valid UTF-8; (3) windows-1252 follows the WHATWG table (0x80 is €, and the five
// bytes the code page leaves unassigned become the C1 controls of the same value), never the
// system's iconv, which refuses those five bytes.
#pragma once

#include <string>
#include <string_view>

// Bytes that are valid UTF-8 are taken as they are. Otherwise the byte-order mark decides:
// EF BB BF is UTF-8, FF FE UTF-16 little-endian, FE FF UTF-16 big-endian (the mark is not part
// of the text); without a mark the whole file is windows-1252. One U+FEFF at the start of the
// result (the mark of a valid UTF-8 file) is removed.
std::string decode_outside_text(std::string_view bytes);

std::string decode_windows_1252(std::string_view bytes);

// UTF-16 without a mark; an unpaired surrogate or an odd last byte becomes U+FFFD.
std::string decode_utf16(std::string_view bytes, bool big_endian);
