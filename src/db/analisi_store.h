// The library of price analyses: the rules that keep a price list's analyses read-only, the copy
// of an analysis and the search over the library.
//
// Owns: `check_analisi_editable`, `copy_analisi`, `scope_analisi`, `search_analisi`.
// Guarantees: (1) an analysis that came with a price list is never changed through here: only
// the user's own analyses pass `check_analisi_editable`; (2) a copy is one transaction: it is
// whole or absent; (3) the typed text, the list id and the limit reach SQL only as bound
// parameters; the scope condition is one of three constant texts. The caller holds the `Db` lock
// and passes its connection.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "db/records_prezzari.h"
#include "text/termini_ricerca.h"

namespace db {

// Accepts the user's own analysis `id`; refuses a price list's one with Other "questa analisi
// appartiene a «NAME» e non si modifica: copiala fra le tue e cambia la copia" (NAME "un listino"
// when the list's row cannot be read). An unknown id is NotFound "analisi <id>".
Status check_analisi_editable(sqlite3* conn, std::string_view id);

// Copies the analysis `id` among the user's own (same name, no list) with its components, which
// get fresh 32-hex ids and keep their positions. Answers the copy's id; an unknown id is
// NotFound "analisi <id>" and nothing is written.
Result<std::string> copy_analisi(sqlite3* conn, std::string_view id);

// The SQL condition of a scope: "tutte" every analysis, "listini" the price lists', anything
// else (the default "mie") the user's own.
std::string_view scope_analisi(std::string_view ambito);

// The most analyses a search returns: 80 when absent, else clamped to 1..500.
std::int64_t limit_analisi(std::optional<std::int64_t> asked);

// The analyses of the scope (or of the list `prezzario_id`, which replaces the scope) whose name
// or notes hold the words of `text`: by rank through the full-text table, by name through LIKE
// when the full-text statement fails, by name without words. Fails with the Db error of the
// listing or of the LIKE statement.
Result<std::vector<Analisi>> search_analisi(sqlite3* conn, std::string_view text, SearchMode mode,
                                            std::string_view ambito,
                                            const std::optional<std::string>& prezzario_id,
                                            std::optional<std::int64_t> limit);

}  // namespace db
