// The records a new or changed record hangs on, looked for before anything is written.
//
// Owns: `Genitore` (a parent table with the word that names its records to the user), the
// parents that the archive's links lead to, and `richiedi_genitore`.
// Guarantees: (1) an id that names no record of the parent's table is the NotFound error of the
// parent's word and the id, cut to 200 bytes ("risorsa non trovata: progetto <id>"): a command
// that checks its parents first never meets the database library's failed foreign key for them;
// (2) nothing is written; the caller holds the `Db` lock, so the parent found cannot go before
// the caller's own write.
#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>
#include <string_view>

#include "core/app_error.h"
#include "db/rows.h"

namespace db {

struct Genitore {
    std::string_view tabella;  // a plain identifier: it goes into the SQL text
    std::string_view cosa;     // the word of the refusal
};

inline constexpr Genitore kProgetto{"projects", "progetto"};
inline constexpr Genitore kComputo{"computi", "computo"};
inline constexpr Genitore kRigaComputo{"righe_computo", "riga"};
inline constexpr Genitore kPrezzario{"prezzari", "prezzario"};
inline constexpr Genitore kAnalisi{"analisi", "analisi"};
inline constexpr Genitore kSal{"sal", "stato di avanzamento"};
inline constexpr Genitore kListaEconomia{"liste_economia", "lista in economia"};
inline constexpr Genitore kListaFerri{"ferri_liste", "lista dei ferri"};
inline constexpr Genitore kListaSettimanale{"liste_settimanali", "lista settimanale"};
inline constexpr Genitore kPreventivo{"preventivi", "preventivo"};
inline constexpr Genitore kSubappalto{"subappalti", "subappalto"};
inline constexpr Genitore kRiparto{"riparti", "riparto"};
inline constexpr Genitore kUnita{"condominio_unita", "unità"};

// Succeeds when `id` names a record of `genitore`'s table; otherwise NotFound "<cosa> <id>".
inline Status richiedi_genitore(sqlite3* conn, const Genitore& genitore, std::string_view id) {
    Statement stmt = TRY(Statement::prepare(
        conn, "SELECT 1 FROM " + std::string(genitore.tabella) + " WHERE id = ?1"));
    Rows rows = TRY(bind_one_param(stmt, id));
    const std::optional<Row> row = TRY(rows.next());
    if (!row) return fail(AppError::not_found(genitore.cosa, id));
    return {};
}

}  // namespace db
