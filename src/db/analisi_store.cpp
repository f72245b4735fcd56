/*
 * Guards, copies and searches price analyses. An analysis with a `prezzario_id` belongs to a price
 * list and is refused for editing; copying it yields one without a list, which passes the check.
 * Searches go through the full-text index first and fall back to LIKE when that query fails, under
 * the same scope and limit. The SQL text is assembled from fixed fragments and parameter numbers,
 * while the searched words, the limit and the list id are bound as values.
 */
#include "db/analisi_store.h"

#include <algorithm>

#include "db/load.h"
#include "db/readers.h"
#include "db/rows.h"
#include "db/sqlite.h"
#include "db/transaction.h"
#include "db/uuid.h"
#include "text/white_space.h"

namespace db {

namespace {

// The list condition that replaces the scope, bound at parameter `index`.
std::string scope_prezzario(int index) {
    return "a.prezzario_id = ?" + std::to_string(index);
}

Result<std::vector<Analisi>> run_search(sqlite3* conn, std::string_view sql,
                                        const std::vector<Param>& params) {
    Statement stmt = TRY(Statement::prepare(conn, sql));
    return query_all(stmt, std::span<const Param>(params), read_analisi);
}

}  // namespace

Status check_analisi_editable(sqlite3* conn, std::string_view id) {
    const Analisi analisi = TRY(load_analisi(conn, id));
    if (!analisi.prezzario_id) return {};
    // Any failure to read the list's name, its missing row included, still refuses the change:
    // only the wording falls back.
    std::string nome = "un listino";
    if (Result<Statement> stmt =
            Statement::prepare(conn, "SELECT nome FROM prezzari WHERE id=?1")) {
        if (Result<std::string> found = query_text(*stmt, *analisi.prezzario_id)) nome = *found;
    }
    return fail(AppError::other("questa analisi appartiene a «" + nome +
                                "» e non si modifica: copiala fra le tue e cambia la copia"));
}

// The returned id is that of the new analysis, available only once the commit has succeeded. The
// source is left as it was, and the copy gets its own creation time in UTC.
Result<std::string> copy_analisi(sqlite3* conn, std::string_view id) {
    const Analisi source = TRY(load_analisi(conn, id));
    const std::string copy_id = new_uuid_v4();
    // The analysis and its components are inserted together, so a failure between the two
    // statements cannot leave a copy without its components.
    Transaction tx = TRY(Transaction::begin(conn));
    Statement insert = TRY(Statement::prepare(
        conn,
        "INSERT INTO analisi (id, nome, um, note, spese_generali_pct, utile_pct, created_at, "
        "prezzario_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, strftime('%Y-%m-%dT%H:%M:%SZ','now'), "
        "NULL)"));
    insert.bind(1, copy_id)
        .bind(2, source.nome)
        .bind(3, source.um)
        .bind(4, source.note)
        .bind(5, source.spese_generali_pct)
        .bind(6, source.utile_pct);
    TRY(insert.run());
    // One statement copies every component; SQLite makes the fresh ids.
    Statement components = TRY(Statement::prepare(
        conn,
        "INSERT INTO analisi_componenti (id, analisi_id, tipo, descrizione, um, quantita, "
        "prezzo_unitario, posizione) SELECT lower(hex(randomblob(16))), ?1, tipo, descrizione, "
        "um, quantita, prezzo_unitario, posizione FROM analisi_componenti WHERE analisi_id = ?2"));
    components.bind(1, copy_id).bind(2, source.id);
    TRY(components.run());
    TRY(tx.commit());
    return copy_id;
}

// An unrecognised scope falls back to the analyses outside any list. The conditions use the alias
// `a`, which each query here gives to `analisi`.
std::string_view scope_analisi(std::string_view ambito) {
    if (ambito == "tutte") return "1=1";
    if (ambito == "listini") return "a.prezzario_id IS NOT NULL";
    return "a.prezzario_id IS NULL";
}

std::int64_t limit_analisi(std::optional<std::int64_t> asked) {
    if (!asked) return 80;
    // The lower bound matters as much as the upper one: SQLite reads a negative LIMIT as no limit
    // at all. So -1 and 0 become 1, and 1000 becomes 500.
    return std::clamp<std::int64_t>(*asked, 1, 500);
}

Result<std::vector<Analisi>> search_analisi(sqlite3* conn, std::string_view text, SearchMode mode,
                                            std::string_view ambito,
                                            const std::optional<std::string>& prezzario_id,
                                            std::optional<std::int64_t> asked) {
    const std::int64_t limit = limit_analisi(asked);
    // Scope condition and its parameter when a list replaces the scope; the list's parameter
    // always comes right after the statement's own ones.
    auto scope = [&](int next_index) {
        return prezzario_id ? scope_prezzario(next_index) : std::string(scope_analisi(ambito));
    };
    auto with_list = [&](std::vector<Param> params) {
        if (prezzario_id) params.emplace_back(*prezzario_id);
        return params;
    };

    const std::vector<std::string_view> terms = split_search_terms(text);
    // Without usable words there is nothing to match, so the scope is listed by name. Here ?1 is
    // the limit and ?2 the list, if there is one.
    if (terms.empty()) {
        const std::string sql =
            "SELECT a.* FROM analisi a WHERE " + scope(2) + " ORDER BY a.nome LIMIT ?1";
        return run_search(conn, sql, with_list({limit}));
    }

    const std::string fts = build_fts_query(text, mode, SearchField::Both);
    const std::string fts_sql =
        "SELECT a.* FROM analisi_fts f JOIN analisi a ON a.rowid = f.rowid\n"
        "WHERE analisi_fts MATCH ?1 AND " +
        scope(3) + " ORDER BY rank LIMIT ?2";
    // Only an error leads to the fallback; a query that succeeds with no hits returns its empty
    // result.
    if (Result<std::vector<Analisi>> hits = run_search(conn, fts_sql, with_list({fts, limit})))
        return hits;

    // The full-text table is missing or damaged: the same words through LIKE, within the same
    // scope. Terms hold only letters and digits, so their patterns need no escaping.
    std::vector<std::string> patterns;
    if (mode == SearchMode::Phrase)
        patterns.push_back("%" + std::string(trim_white_space(text)) + "%");
    else
        for (std::string_view term : terms) patterns.push_back("%" + std::string(term) + "%");
    std::string conditions;
    // Patterns take ?1 to ?n, the limit ?n+1 and the list ?n+2. Two words therefore use ?1 and ?2,
    // with the limit at ?3 and the list at ?4. Each pattern is bound once and used for both name
    // and note.
    for (std::size_t k = 1; k <= patterns.size(); ++k) {
        if (k > 1) conditions += mode == SearchMode::Any ? " OR " : " AND ";
        const std::string p = "?" + std::to_string(k);
        conditions +=
            "(a.nome LIKE " + p + " ESCAPE '\\' OR COALESCE(a.note,'') LIKE " + p + " ESCAPE '\\')";
    }
    const int count = static_cast<int>(patterns.size());
    // The parentheses around the conditions are needed: AND binds tighter than OR, so without them
    // a search for any word would return rows outside the scope. Results come by name, as there is
    // no rank here.
    const std::string like_sql = "SELECT a.* FROM analisi a WHERE " + scope(count + 2) + " AND (" +
                                 conditions + ") ORDER BY a.nome LIMIT ?" +
                                 std::to_string(count + 1);
    std::vector<Param> params(patterns.begin(), patterns.end());
    params.emplace_back(limit);
    return run_search(conn, like_sql, with_list(std::move(params)));
}

}  // namespace db
