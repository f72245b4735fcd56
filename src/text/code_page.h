// Texts of outside files that are not plain UTF-8: legacy code pages and byte-order marks.
//
// Owns: the windows-1252 decoder, the UTF-16 decoders and the byte-order-mark sniffing that every
// reader of outside files shares.
// Guarantees: (1) every result is valid UTF-8; (2) nothing fails: a byte or unit that cannot be
// decoded becomes U+FFFD, and so does U+0000, which is no text; (3) windows-1252 follows the
// WHATWG table, so the five bytes that the code page leaves undefined (81, 8D, 8F, 90, 9D) become
// the C1 controls of the same value.
#pragma once

#include <string>
#include <string_view>

// The bytes read as windows-1252 (also the decoding chosen for ISO-8859-1 and latin1 labels).
std::string decode_windows_1252(std::string_view bytes);

enum class Utf16Order { Little, Big };

// The bytes read as UTF-16 of the given order; an unpaired surrogate and a final odd byte become
// U+FFFD.
std::string decode_utf16(std::string_view bytes, Utf16Order order);

// The encodings a byte-order mark can name.
enum class BomEncoding { None, Utf8, Utf16Little, Utf16Big };

// The encoding named by the byte-order mark that opens `bytes` (EF BB BF, FF FE, FE FF), and
// `length`, the size of that mark.
struct Bom {
    BomEncoding encoding = BomEncoding::None;
    std::size_t length = 0;
};
Bom sniff_bom(std::string_view bytes);

// The text of `bytes`: when they open with a byte-order mark, decoded as the mark says (the mark
// itself dropped); otherwise decoded as `fallback` (None there means UTF-8). UTF-8 is repaired
// byte by byte, each byte that starts no well-formed sequence becoming U+FFFD.
std::string decode_with_bom(std::string_view bytes, BomEncoding fallback);
