// Base64 with the standard alphabet of RFC 4648 ("+", "/", "=" padding), strict on reading.
//
// Owns: the one encoder and the one strict decoder of the pictures, attachments and row blobs
// that travel inside JSON (project backups, safety copies, data URLs).
// Guarantees: (1) the encoder writes no line breaks and always pads to a multiple of four;
// (2) the decoder accepts exactly what the encoder writes, after trimming Unicode white space at
// both ends: the length is a multiple of four, "=" only as the last one or two characters,
// the unused bits of the last symbol zero, no white space inside; anything else is refused,
// so one text never decodes to two different byte strings.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

// The Base64 text of `bytes` ("" for no bytes).
std::string base64_encode(std::string_view bytes);

// Appends the Base64 text of `bytes` to `out` (for writers that build one large text).
void base64_append(std::string& out, std::string_view bytes);

// The bytes of a Base64 text, or the reason it is refused: "base64 non valido: " and what is
// wrong (a character outside the alphabet and its position, a length that is not a multiple of
// four, misplaced padding, non-zero trailing bits). A plain reason, so that this stays below the
// error type: a `Result` made from it carries it as an Other error.
std::expected<std::string, std::string> base64_decode(std::string_view text);

// The number of bytes `text` decodes to, worked out from its length and padding alone (after
// trimming white space), without decoding: lets a reader refuse an oversized value before it
// allocates. Exact for every text that `base64_decode` accepts.
std::size_t base64_decoded_size(std::string_view text);
