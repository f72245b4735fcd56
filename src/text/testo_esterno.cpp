#include "text/testo_esterno.h"

#include <optional>

#include "text/code_page.h"
#include "text/utf8.h"

namespace {

// Bytes mostly UTF-8 with some bytes of windows-1252 among them, as a list put together from
// two exports is: more well-formed sequences of several bytes than bytes that start none. Each
// such byte is read as windows-1252 and the rest as UTF-8; none when the bytes are not so.
std::optional<std::string> utf8_con_byte_1252(std::string_view bytes) {
    std::size_t sequenze = 0, sciolti = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        if (static_cast<unsigned char>(bytes[at]) < 0x80) {
            ++at;
            continue;
        }
        const std::size_t length = decode_utf8_at(bytes, at).length;
        ++(length == 0 ? sciolti : sequenze);
        at += length == 0 ? 1 : length;
    }
    if (sequenze <= sciolti) return std::nullopt;
    std::string text;
    text.reserve(bytes.size() + 2 * sciolti);
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length =
            static_cast<unsigned char>(bytes[at]) < 0x80 ? 1 : decode_utf8_at(bytes, at).length;
        if (length == 0) {
            text += decode_windows_1252(bytes.substr(at, 1));
            ++at;
        } else {
            text.append(bytes, at, length);
            at += length;
        }
    }
    return text;
}

}  // namespace

std::string decode_outside_text(std::string_view bytes) {
    return decode_outside_text(std::string(bytes));
}

std::string decode_outside_text(std::string&& bytes) {
    std::string text;
    if (is_valid_utf8(bytes)) {
        // A file of many megabytes is not copied: its bytes become the text.
        text = std::move(bytes);
    } else {
        // Not UTF-8 as it stands: a byte-order mark names the encoding, and without one the
        // file is taken to be windows-1252, what spreadsheet programs write on Italian systems.
        const Bom bom = sniff_bom(bytes);
        if (bom.encoding != BomEncoding::None)
            text = decode_with_bom(bytes, BomEncoding::None);
        else if (std::optional<std::string> misto = utf8_con_byte_1252(bytes))
            text = std::move(*misto);
        else
            text = decode_windows_1252(bytes);
    }
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    replace_null_characters(text);
    return text;
}
