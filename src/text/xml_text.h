// Text placed in the XML files the program writes (DOCX, XLSX, XPWE, XMP).
//
// Owns: `append_xml_text`.
// Guarantees: (1) the output is well-formed character data and attribute text: "&", "<", ">",
// '"' and "'" are escaped, and a carriage return is written as a character reference so that
// a reader's end-of-line normalisation keeps it; (2) the characters XML 1.0 forbids (U+0000–U+0008,
// U+000B, U+000C, U+000E–U+001F, U+FFFE, U+FFFF) are dropped; (3) a byte that starts no well-formed
// UTF-8 sequence becomes U+FFFD, so the output is always valid UTF-8.
#pragma once

#include <string>
#include <string_view>

// Appends `text` to `out` as XML character data, usable inside an element or a quoted attribute.
void append_xml_text(std::string& out, std::string_view text);

// True for a character XML 1.0 allows in a document.
bool is_xml_char(char32_t c);
