// The item search: price-list items found by the words of their code and description and by
// their normalised code, in one, several or all price lists.
//
// Owns: `search_limit`, `search_voci_dagli_indici`, `search_voci_prezzario`, `filter_prezzari`,
// `order_by_prezzari`.
// Guarantees: (1) every statement is bounded by the limit, and the full-text statements ask only
// for the hits still missing, so a list after the one that fills the limit is never queried;
// (2) a list id reaches SQL text only as the name of its search table, after
// `nome_indice_prezzario` has accepted it; the typed text, the ids and the limit are bound;
// (3) a full-text hit is an item of the list whose table found it: a stale entry of a read-only
// list's table (an item deleted, its rowid reused by another list) is never returned;
// (4) an item is listed once, code hits first; (5) the search writes nothing but the search
// tables it builds for searched lists that had none; (6) a list's full-text statement reads and
// ranks at most `kCandidatiRicerca` of its matches, whatever their number.
// The caller holds the `Db` lock and passes its connection, outside any transaction (a table
// built on the spot commits by itself), or passes a view's connection (`db::Istantanea`), which
// builds nothing: every searched list must have its search table there.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "db/read_memo.h"
#include "db/records_prezzari.h"
#include "db/rows.h"
#include "db/statement_cache.h"
#include "text/termini_ricerca.h"

namespace db {

// The most matches of one list that the full-text phase ranks. Ranking costs about a
// microsecond a match, so a common word of a large list (50,000 matches of 300,000 items)
// would hold the connection, and every command behind it, for tens of milliseconds. A list
// with more matches has its hits ranked among its first this many in the table's order (the
// order its items were stored in); a list with fewer is ranked whole.
inline constexpr std::int64_t kCandidatiRicerca = 2000;

// The most hits a search returns: 50 when absent, else clamped to 1..500.
std::int64_t search_limit(std::optional<std::int64_t> asked);

// The search body. `prezzari` are the searched lists in order of preference (a list's position
// is its rank); with none, the full-text phase visits every list by name and the other phases
// order by code alone. Phases:
//  - a text without terms lists the first items by list rank and code, and nothing else runs;
//  - full text, on the text's start, at most 64 characters and 6 words (a phrase costs by its
//    words; a longer text is a pasted code or description): one FTS5 query per list on its own
//    table (built when missing), hits grouped by list in rank order (bm25, then rowid) among the
//    list's first `kCandidatiRicerca` matches; a list whose id cannot name a
//    table, or whose table cannot be built, is skipped; a list whose
//    table is being filled in batches (after a restore) has its items read with LIKE instead,
//    in the order they were stored (the first hits end the read).
//    With a table of words, a lone typed prefix is searched as the words of the list that it
//    stands for, and several prefixes each as its one word, the group of its few words, or as
//    itself, ranked by `rango_parola` as bm25 ranks the prefixes: a prefix's matches are counted
//    only when its weight needs them and the table of words does not keep them (a letter's or a
//    digit's), a group of at most a few words' through those words;
//  - LIKE, only when a list's table exists but its full-text statement cannot be prepared or
//    failed while running (a damaged table): its rows replace the full-text hits;
//  - codes, first, unless the field is the description or the normalised text holds no ASCII
//    digit: prefix of `codice_norm`, then of `codice_norm_nz` (ordered within their indexes,
//    which hold each item's list and code, so that only the items answered are read), then
//    (when both found nothing) a substring of `codice_norm`, looked up in the lists' tables of
//    code pieces when every searched list with items has one, complete and current, and the
//    text has three characters or more (the same hits in the same order as the plain statement,
//    which runs otherwise); a failure there drops the code hits, nothing else. With those tables, a
//    text longer than the longest code of the searched lists finds no code at once (its form
//    without leading zeros may still start one). When the code hits fill the limit they are the
//    answer and the word phases do not run (so a missing table is not built then).
// Answers the code hits, then the other hits not among them, cut to the limit. Fails only with
// a database error of the listing without terms or of the LIKE phase.
Result<std::vector<VocePrezzo>> search_voci_prezzario(sqlite3* conn, std::string_view text,
                                                      std::span<const std::string> prezzari,
                                                      SearchMode mode, SearchField field,
                                                      std::optional<std::int64_t> limit);

// What the shared connection keeps between units of work, in which a search keeps what it worked
// out (the pieces of a two-character code fragment) while the data stay as they are.
struct ValoriTenuti {
    ReadMemo& memo;
    StatementCache& statements;
};

// The same search on the shared connection, under the `Db` lock, from the search tables alone:
// none when it would read a list's items one by one (a list whose search table is being filled
// in batches, after a restore or during an older file's upgrade, or a code looked for in lists
// whose tables of code pieces are not complete), a read of up to hundreds of milliseconds on a
// large list that would hold every other command. It builds the search tables missing first, as
// the search does; the caller then runs `search_voci_prezzario` on a view of its own
// (`db::Istantanea`), where the same search holds no one.
Result<std::optional<std::vector<VocePrezzo>>> search_voci_dagli_indici(
    sqlite3* conn, std::string_view text, std::span<const std::string> prezzari, SearchMode mode,
    SearchField field, std::optional<std::int64_t> limit, std::optional<ValoriTenuti> kept);

// Appends " AND v.prezzario_id IN (?,?,...)" to `sql` and the ids to `params`; nothing when no
// list is given. The parameters refer to the ids, which must outlive them. `column` is the
// column expression tested: "+v.prezzario_id" keeps the planner from choosing the list index
// over a better one.
void filter_prezzari(std::string& sql, std::vector<Param>& params,
                     std::span<const std::string> prezzari,
                     std::string_view column = "v.prezzario_id");

// "CASE v.prezzario_id WHEN ? THEN 0 WHEN ? THEN 1 ELSE 2 END" with the ids appended to
// `params`; the empty text when no list is given.
std::string order_by_prezzari(std::span<const std::string> prezzari, std::vector<Param>& params);

}  // namespace db
