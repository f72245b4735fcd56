#include "pdf/codice.h"

#include "pdf/testo.h"
#include "text/utf8.h"
#include "text/white_space.h"

std::vector<std::string> wrap_codice_pdf(std::optional<std::string_view> codice) {
    std::vector<std::string> lines;
    if (!codice) return lines;
    const std::string_view text = trim_white_space(*codice);
    if (text.empty()) return lines;
    if (count_chars(text) <= kCaratteriCodice) {
        lines.emplace_back(text);
        return lines;
    }
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '.') {
            pieces.push_back(text.substr(start, i + 1 - start));
            start = i + 1;
        }
    }
    if (start < text.size()) pieces.push_back(text.substr(start));

    std::vector<std::string> joined;
    std::size_t current_chars = 0;
    for (std::string_view piece : pieces) {
        const std::size_t c = count_chars(piece);
        if (!joined.empty() && current_chars + c <= kCaratteriCodice) {
            joined.back() += piece;
            current_chars += c;
        } else {
            joined.emplace_back(piece);
            current_chars = c;
        }
    }
    for (const std::string& line : joined) {
        std::size_t i = 0;
        while (i < line.size()) {
            std::size_t end = i;
            for (std::size_t k = 0; k < kCaratteriCodice && end < line.size(); ++k) {
                const Utf8Char ch = decode_utf8_at(line, end);
                end += ch.length == 0 ? 1 : ch.length;
            }
            lines.push_back(line.substr(i, end - i));
            i = end;
        }
    }
    return lines;
}
