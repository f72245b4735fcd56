#include "text/testo_esterno.h"

#include "text/code_page.h"
#include "text/utf8.h"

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
        text = bom.encoding == BomEncoding::None ? decode_windows_1252(bytes)
                                                 : decode_with_bom(bytes, BomEncoding::None);
    }
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    replace_null_characters(text);
    return text;
}
