/*
 * Appends text to an XML buffer one character at a time. ASCII bytes pass through the escaping
 * switch and longer sequences through the UTF-8 decoder, and on both paths is_xml_char decides
 * what is dropped.
 */
#include "text/xml_text.h"

#include "text/utf8.h"

// Does not test for surrogates or values past U+10FFFF: append_xml_text passes only ASCII and
// decoded characters, which cannot be either.
bool is_xml_char(char32_t c) {
    if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
    return c != 0xFFFE && c != 0xFFFF;
}

void append_xml_text(std::string& out, std::string_view text) {
    out.reserve(out.size() + text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char ch = text[i];
        const auto byte = static_cast<unsigned char>(ch);
        if (byte < 0x80) {
            switch (ch) {
                case '&':
                    out += "&amp;";
                    break;
                case '<':
                    out += "&lt;";
                    break;
                case '>':
                    out += "&gt;";
                    break;
                case '"':
                    out += "&quot;";
                    break;
                case '\'':
                    out += "&apos;";
                    break;
                case '\r':  // a literal CR would be read back as a line feed
                    out += "&#13;";
                    break;
                default:
                    // Tab, line feed and U+007F pass; the other control characters vanish with
                    // nothing in their place.
                    if (is_xml_char(byte)) out += ch;
            }
            ++i;
            continue;
        }
        const Utf8Char decoded = decode_utf8_at(text, i);
        if (decoded.length == 0) {
            out += "\xEF\xBF\xBD";
            // Steps one byte, so the next byte gets its own chance to start a character.
            ++i;
            continue;
        }
        if (is_xml_char(decoded.code_point)) out.append(text.substr(i, decoded.length));
        i += decoded.length;
    }
}
