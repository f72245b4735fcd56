// The words of a search text and the full-text query made of them, shared by the item search and
// the analysis search.
//
// Owns: `SearchMode`, `SearchField` and their readers, `split_search_terms`, `build_fts_query`,
// `fts_query_in_field`.
// Guarantees: (1) a term is a maximal run of Unicode Alphabetic or Numeric characters, so it
// never holds a quote, an asterisk, a parenthesis, a colon or any other FTS5 syntax character;
// (2) every term is written into the query between double quotes, so a typed AND, OR, NOT or NEAR
// is searched as a word, never read as an operator; (3) nothing here touches a database.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// How the terms combine. Read from the page's text, compared exactly: "any", "phrase", and "all"
// for anything else (absent included).
enum class SearchMode { All, Any, Phrase };
SearchMode parse_search_mode(std::string_view text);

// Which columns the terms are looked for in: "codice", "descrizione", and both for anything else.
enum class SearchField { Both, Codice, Descrizione };
SearchField parse_search_field(std::string_view text);

// The terms of `text` in order, as views into it. Every character that is neither Alphabetic
// nor Numeric (Unicode general category Nd, Nl or No) separates, as does a byte that starts no
// well-formed UTF-8 sequence; case is kept. "A.01.002" gives A, 01, 002; "dell'acqua" gives
// dell, acqua.
std::vector<std::string_view> split_search_terms(std::string_view text);

// The FTS5 query of `text`, empty when it has no terms:
//   all     "muro"* "mattoni"*        any   "muro"* OR "mattoni"*     phrase  "muro mattoni"
// then, for one column, codice : (...) or descrizione : (...).
std::string build_fts_query(std::string_view text, SearchMode mode, SearchField field);

// `query` restricted to `field`: codice : (query) or descrizione : (query); as it is for both.
std::string fts_query_in_field(std::string query, SearchField field);
