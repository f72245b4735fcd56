/*
 * Checks how a typed search text is cut into terms and how those terms become the text of a
 * full-text query. One table compares the pieces that split_search_terms returns; the other sends
 * text, mode and field through their parsers into build_fts_query and compares the whole string,
 * quotes and stars included.
 */
#include "text/termini_ricerca.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies the pieces into owned strings, so that a case can be compared directly with a plain
// vector of strings.
std::vector<std::string> terms_of(std::string_view text) {
    std::vector<std::string> out;
    for (std::string_view t : split_search_terms(text)) out.emplace_back(t);
    return out;
}

TEST(TerminiRicerca, terms_are_runs_of_letters_and_digits) {
    const struct {
        const char* text;
        std::vector<std::string> terms;
    } cases[] = {
        {"muro mattoni", {"muro", "mattoni"}},
        {"A.01.002", {"A", "01", "002"}},
        {"dell'acqua", {"dell", "acqua"}},
        {"  Perché-già/10x_cm \"x\"*(y):z ", {"Perché", "già", "10x", "cm", "x", "y", "z"}},
        {"dell\xE2\x80\x99"
         "acqua",
         {"dell", "acqua"}},  // typographic apostrophe
        {"\xC2\xB2 \xD9\xA3\xD9\xA4 \xE2\x85\xAB",
         {"\xC2\xB2", "\xD9\xA3\xD9\xA4", "\xE2\x85\xAB"}},  // ² ٣٤ Ⅻ
        {"\xCE\xA4\xCE\xBF\xCE\xAF\xCF\x87\xCE\xBF\xCF\x82",
         {"\xCE\xA4\xCE\xBF\xCE\xAF\xCF\x87\xCE\xBF\xCF\x82"}},  // Τοίχος
        {"m\xFFuro", {"m", "uro"}},  // a byte that starts no character separates
        {"--", {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(terms_of(c.text), c.terms) << "text: " << c.text;
}

// In the "all" and "any" modes a term is quoted by itself and followed by the prefix star;
// "phrase" puts the terms inside one pair of quotes with no star. A single field wraps the result,
// so "A.01" in codice gives codice : ("A"* "01"*). Text without terms gives an empty query, with
// no field wrapper around it.
TEST(TerminiRicerca, query_texts_by_mode_and_field) {
    const struct {
        const char* text;
        const char* mode;
        const char* field;
        const char* query;
    } cases[] = {
        {"muro mattoni", "all", "both", R"("muro"* "mattoni"*)"},
        {"muro mattoni", "any", "both", R"("muro"* OR "mattoni"*)"},
        {"muro mattoni", "phrase", "both", R"("muro mattoni")"},
        {"A.01", "all", "codice", R"(codice : ("A"* "01"*))"},
        {"muro", "phrase", "descrizione", R"(descrizione : ("muro"))"},
        // Typed operators are words; unknown modes and fields, and a case that differs, are
        // the defaults.
        {"muro AND NOT mattoni OR NEAR", "all", "both",
         R"("muro"* "AND"* "NOT"* "mattoni"* "OR"* "NEAR"*)"},
        {"muro mattoni", "Any", "Codice", R"("muro"* "mattoni"*)"},
        {"muro mattoni", "", "", R"("muro"* "mattoni"*)"},
        {"\"muro\" (mattoni)*", "any", "descrizione", R"(descrizione : ("muro"* OR "mattoni"*))"},
        {"--", "all", "both", ""},
        {" ", "phrase", "codice", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(build_fts_query(c.text, parse_search_mode(c.mode), parse_search_field(c.field)),
                  c.query)
            << "text: " << c.text << " mode: " << c.mode << " field: " << c.field;
}

}  // namespace
