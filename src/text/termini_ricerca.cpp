/*
 * Turns a typed search text into an FTS5 query string. The text is cut into runs of letters and
 * digits, the runs are quoted and joined as the mode asks, and the result is wrapped in a column
 * filter when a single column is wanted. The terms are views into the caller's text until the
 * query copies them, so that text must outlive them.
 */
#include "text/termini_ricerca.h"

#include <unicode/uchar.h>

#include <utility>

#include "text/utf8.h"

namespace {

// Asked only about characters past ASCII. Alphabetic does not cover digits, hence the three
// numeric categories: in "m²" the U+00B2 is an "other number", so the whole is one term.
bool is_term_char(char32_t c) {
    const auto cp = static_cast<UChar32>(c);
    if (u_hasBinaryProperty(cp, UCHAR_ALPHABETIC)) return true;
    const int8_t type = u_charType(cp);
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_ascii_alnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

SearchMode parse_search_mode(std::string_view text) {
    if (text == "any") return SearchMode::Any;
    if (text == "phrase") return SearchMode::Phrase;
    return SearchMode::All;
}

SearchField parse_search_field(std::string_view text) {
    if (text == "codice") return SearchField::Codice;
    if (text == "descrizione") return SearchField::Descrizione;
    return SearchField::Both;
}

std::vector<std::string_view> split_search_terms(std::string_view text) {
    std::vector<std::string_view> terms;
    std::size_t start = std::string_view::npos;
    for (std::size_t at = 0; at < text.size();) {
        // A malformed byte keeps these defaults: it ends the running term, and the loop still
        // moves on by one.
        std::size_t length = 1;
        bool inside = false;
        const unsigned char b = static_cast<unsigned char>(text[at]);
        if (b < 0x80) {
            inside = is_ascii_alnum(static_cast<char>(b));
        } else {
            const Utf8Char d = decode_utf8_at(text, at);
            if (d.length != 0) {
                length = d.length;
                inside = is_term_char(d.code_point);
            }
        }
        if (inside && start == std::string_view::npos) start = at;
        if (!inside && start != std::string_view::npos) {
            terms.push_back(text.substr(start, at - start));
            start = std::string_view::npos;
        }
        at += length;
    }
    if (start != std::string_view::npos) terms.push_back(text.substr(start));
    return terms;
}

std::string build_fts_query(std::string_view text, SearchMode mode, SearchField field) {
    const std::vector<std::string_view> terms = split_search_terms(text);
    // Returns before the field is applied, so a text without terms never becomes "codice : ()".
    if (terms.empty()) return {};
    std::string query;
    if (mode == SearchMode::Phrase) {
        query += '"';
        for (std::size_t i = 0; i < terms.size(); ++i) {
            if (i > 0) query += ' ';
            query += terms[i];
        }
        query += '"';
    } else {
        const std::string_view glue = mode == SearchMode::Any ? " OR " : " ";
        for (std::size_t i = 0; i < terms.size(); ++i) {
            if (i > 0) query += glue;
            query += '"';
            query += terms[i];
            // The asterisk stands outside the quotes, where FTS5 reads it as a prefix mark: "mur"*
            // also finds muro.
            query += "\"*";
        }
    }
    return fts_query_in_field(std::move(query), field);
}

std::string fts_query_in_field(std::string query, SearchField field) {
    switch (field) {
        case SearchField::Descrizione:
            // Without the parentheses the column filter would bind to the first term alone in "a"*
            // OR "b"*.
            return "descrizione : (" + query + ")";
        case SearchField::Codice:
            return "codice : (" + query + ")";
        case SearchField::Both:
            break;
    }
    return query;
}
