// Text files from outside whose encoding is not declared: the one decoder of the CSV readers.
//
// Owns: `decode_outside_text`, over the shared decoders of text/code_page.h.
// Guarantees: (1) decoding never fails: every malformed sequence becomes U+FFFD, and so does
// U+0000; (2) the result is always valid UTF-8.
#pragma once

#include <string>
#include <string_view>

// Bytes that are valid UTF-8 are taken as they are. Otherwise the byte-order mark decides:
// EF BB BF is UTF-8, FF FE UTF-16 little-endian, FE FF UTF-16 big-endian (the mark is not part
// of the text); without a mark the file is windows-1252, save one that holds more well-formed
// UTF-8 sequences of several bytes than bytes that start none: that one is UTF-8, each stray byte
// read as windows-1252 (a list put together from two exports). One U+FEFF at the start of the
// result (the mark of a valid UTF-8 file) is removed.
std::string decode_outside_text(std::string_view bytes);
// The same, taking over the bytes' storage when they are already the text.
std::string decode_outside_text(std::string&& bytes);
