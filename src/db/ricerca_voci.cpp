#include "db/ricerca_voci.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

#include "db/indice_prezzario.h"
#include "db/ordering.h"
#include "db/rango_parola.h"
#include "db/read_memo.h"
#include "db/readers.h"
#include "db/statement_cache.h"
#include "db/transaction.h"
#include "text/codice.h"
#include "text/utf8.h"
#include "text/white_space.h"

namespace db {
namespace {

// The column list and the join of every statement but the full-text ones.
std::string select_items() {
    return std::string(VOCE_PREZZO_SELECT) +
           " FROM voci_prezzo v JOIN prezzari p ON p.id = v.prezzario_id";
}

// One list's full-text statement. The list id (?3) is required as well as the rowid: a read-only
// list's table has no triggers, so an item deleted from it keeps its entry, and SQLite may give
// the deleted rowid to the next item of another list. The "+" keeps that test off the list
// index, so the full-text table stays the outer loop and its rank order is kept.
std::string full_text_sql(const std::string& table) {
    return std::string(VOCE_PREZZO_SELECT) + "\n FROM " + table +
           "\n JOIN voci_prezzo v ON v.rowid = " + table +
           ".rowid\n JOIN prezzari p ON p.id = v.prezzario_id\n WHERE " + table +
           " MATCH ?1 AND +v.prezzario_id = ?3\n ORDER BY rank LIMIT ?2";
}

// One list's matches with their rank `rank` (an expression of the table), in rowid order, which
// the index gives without sorting: its reader stops at `kCandidatiRicerca`, and only the matches
// read are ranked. A match's rank does not depend on which other matches are read.
std::string scored_matches_sql(const std::string& table, const std::string& rank) {
    return "SELECT rowid, " + rank + " FROM " + table + " WHERE " + table +
           " MATCH ?1 ORDER BY rowid";
}

// One item by rowid, with its list's id in the second column.
std::string item_by_rowid_sql() {
    return select_items() + " WHERE v.rowid = ?1";
}

// The most words a typed prefix is replaced by (see `query_delle_parole`); a prefix that stands
// for more is searched as it is.
constexpr std::int64_t kParoleEspanse = 200;

// Among several typed prefixes, the most words one of two characters or more is replaced by, as
// a group: every match tests each word of its groups.
constexpr std::int64_t kParoleGruppo = 16;

// The full-text query of a search, and what its ranking and a list's words can spare.
struct QueryTesto {
    std::string fts;         // the query of the typed terms
    bool una_frase = false;  // one phrase: ranked by `rango_parola` without groups, else bm25
    // The lower-case ASCII start of each term, which a list's table of words can replace by the
    // words it stands for; empty when a term cannot be (see `search_voci_prezzario`).
    std::vector<std::string> prefissi;
    SearchMode mode = SearchMode::All;
    SearchField field = SearchField::Both;
    std::string_view testo;  // the text the query was made of
    // When set, a list whose items would be read one by one is left out and this is set to true.
    bool* rinvio = nullptr;
};

std::optional<std::string> past_prefix(std::string_view prefix);

struct Candidato {
    double punteggio;  // bm25: lower is better
    std::int64_t rowid;
};

// " ORDER BY " the list rank (when lists are given) and the code.
std::string order_clause(std::span<const std::string> prezzari, std::vector<Param>& params) {
    const std::string rank = order_by_prezzari(prezzari, params);
    return " ORDER BY " + (rank.empty() ? std::string() : rank + ", ") + "v.codice COLLATE " +
           std::string(kCollazioneCodice);
}

Status append_rows(sqlite3* conn, const std::string& sql, std::span<const Param> params,
                   std::vector<VocePrezzo>& out) {
    Statement stmt = TRY(Statement::prepare(conn, sql));
    Rows rows = TRY(bind_params_rows(stmt, params));
    return collect_rows_into(rows, out, read_voce_prezzo);
}

// Completes `sql` (a selection of items and its conditions, whose values `params` holds) with
// the list filter, the order by list rank and code and the limit, and reads its items.
Result<std::vector<VocePrezzo>> filtered_by_rank_and_code(sqlite3* conn, std::string sql,
                                                          std::vector<Param> params,
                                                          std::span<const std::string> prezzari,
                                                          std::int64_t limit) {
    filter_prezzari(sql, params, prezzari);
    sql += order_clause(prezzari, params) + " LIMIT ?";
    params.emplace_back(limit);
    std::vector<VocePrezzo> out;
    TRY(append_rows(conn, sql, params, out));
    return out;
}

// A text without terms: the first items by list rank and code.
Result<std::vector<VocePrezzo>> list_without_terms(sqlite3* conn,
                                                   std::span<const std::string> prezzari,
                                                   std::int64_t limit) {
    return filtered_by_rank_and_code(conn, select_items() + " WHERE 1=1", {}, prezzari, limit);
}

// The full-text hits of the list `id` whose index table is `table`, at most `missing`, in the
// order of `rank` (lower first, then rowid) among the list's first `kCandidatiRicerca` matches
// of `query`. The index alone is ranked; only the items of the best entries are read, and an
// entry left behind by a deleted item (its rowid gone, or reused by another list's item) is
// passed over for the next one. False, with nothing added, when the statement cannot be
// prepared.
Result<bool> add_ranked_hits(sqlite3* conn, const std::string& table, const std::string& query,
                             const std::string& rank, const std::string& id, std::int64_t missing,
                             std::vector<VocePrezzo>& hits) {
    Result<Statement> scored = Statement::prepare(conn, scored_matches_sql(table, rank));
    if (!scored) return false;
    std::vector<Candidato> candidati;
    {
        const Param params[] = {query};
        Rows rows = TRY(bind_params_rows(*scored, params));
        while (static_cast<std::int64_t>(candidati.size()) < kCandidatiRicerca) {
            std::optional<Row> row = TRY(rows.next());
            if (!row) break;
            const std::int64_t rowid = TRY(get_i64(*row, 0));
            candidati.push_back({TRY(get_f64(*row, 1)), rowid});
        }
    }
    std::sort(candidati.begin(), candidati.end(), [](const Candidato& a, const Candidato& b) {
        return a.punteggio != b.punteggio ? a.punteggio < b.punteggio : a.rowid < b.rowid;
    });
    Statement item = TRY(Statement::prepare(conn, item_by_rowid_sql()));
    std::int64_t found = 0;
    for (const Candidato& c : candidati) {
        if (found >= missing) break;
        const Param params[] = {c.rowid};
        Rows rows = TRY(bind_params_rows(item, params));
        std::optional<Row> row = TRY(rows.next());
        if (!row || TRY(get_opt_text(*row, 1)) != id) continue;
        hits.push_back(TRY(read_voce_prezzo(*row)));
        ++found;
    }
    return true;
}

// A word of a list's table of words and the number of the search table's rows that hold it.
struct Parola {
    std::string parola;
    std::int64_t righe = 0;
};

// The words of the table of words `table` that start with `prefisso` (which a key of the table's
// counts never does); none when there are more than `massimo`.
Result<std::optional<std::vector<Parola>>> parole_del_prefisso(
    sqlite3* conn, const std::string& table, const std::string& prefisso,
    std::int64_t massimo = kParoleEspanse) {
    using Answer = std::optional<std::vector<Parola>>;
    const std::optional<std::string> upper = past_prefix(prefisso);
    if (!upper) return Answer();
    Statement select = TRY(Statement::prepare(
        conn, "SELECT parola, righe FROM " + table +
                  " WHERE parola >= ?1 AND parola < ?2 ORDER BY parola LIMIT ?3"));
    const Param params[] = {prefisso, *upper, massimo + 1};
    std::vector<Parola> words = TRY(query_all(select, params, [](const Row& row) -> Result<Parola> {
        return Parola{TRY(get_text(row, 0)), TRY(get_i64(row, 1))};
    }));
    if (static_cast<std::int64_t>(words.size()) > massimo) return Answer();
    return Answer(std::move(words));
}

// `words` as one FTS5 query: each between double quotes, joined by OR.
std::string or_delle_parole(const std::vector<Parola>& words) {
    std::string query;
    for (const Parola& word : words) {
        if (!query.empty()) query += " OR ";
        query += '"';
        for (char c : word.parola) {
            if (c == '"') query += '"';
            query += c;
        }
        query += '"';
    }
    return query;
}

// A list's query with each prefix replaced by the words it stands for, and its rank.
struct Espansa {
    std::string fts;  // empty: the list has no match
    std::string rank;
};

// What a list's table of words `table` knows of the words that start with `prefisso`: how many
// there are, the only one when there is one, and the most rows any of them is in.
struct ParolePrefisso {
    std::int64_t parole = 0;
    std::int64_t righe_max = 0;
    std::string unica;
};

// The rows a table of words `table` built whole has counted under `kChiaveRighe` followed by
// `iniziale` (all the search table's rows when empty); none when it has not (read in batches).
Result<std::optional<std::int64_t>> righe_contate(sqlite3* conn, const std::string& table,
                                                  const std::string& iniziale) {
    Statement select =
        TRY(Statement::prepare(conn, "SELECT righe FROM " + table + " WHERE parola = ?1"));
    const std::string key = std::string(kChiaveRighe) + iniziale;
    const Param params[] = {key};
    Rows rows = TRY(bind_params_rows(select, params));
    const std::optional<Row> row = TRY(rows.next());
    if (!row) return std::optional<std::int64_t>();
    return std::optional<std::int64_t>(TRY(get_i64(*row, 0)));
}

Result<std::optional<ParolePrefisso>> parole_prefisso(sqlite3* conn, const std::string& table,
                                                      const std::string& prefisso) {
    using Answer = std::optional<ParolePrefisso>;
    const std::optional<std::string> upper = past_prefix(prefisso);
    if (!upper) return Answer();
    Statement select = TRY(Statement::prepare(
        conn, "SELECT count(*), coalesce(max(righe), 0), coalesce(min(parola), '') FROM " + table +
                  " WHERE parola >= ?1 AND parola < ?2"));
    const Param params[] = {prefisso, *upper};
    return TRY(query_first(select, params, [](const Row& row) -> Result<Answer> {
        return Answer(
            ParolePrefisso{TRY(get_i64(row, 0)), TRY(get_i64(row, 1)), TRY(get_text(row, 2))});
    }));
}

// The query of `q` for the list `id`, from its table of words; none when the list has none.
//  - One prefix: replaced by the words of the list that it stands for, joined by OR: the same
//    matches, and FTS5 reads the words' postings as it goes instead of merging every word's
//    before the first match (a cost in proportion to the matches); ranked by `rango_parola` as
//    the prefix ranks, its words as one phrase. None when it stands for more than
//    `kParoleEspanse` words (it is then searched as it is).
//  - Several prefixes: each in a group of its own, ranked by `rango_parola` as bm25 ranks the
//    prefixes, with the rows each one matches: a prefix that stands for one word is that word,
//    with the rows the table of words gives; one of two characters or more that stands for at
//    most `kParoleGruppo` words is the group of those words (FTS5 merges no postings for it),
//    its rows counted over them; any other stays a prefix. A group's rows are those of its
//    commonest word when that word is in half the rows or more (bm25 then gives the prefix its
//    least weight, whatever the exact count); else a letter's or a digit's are those the table
//    of words keeps (when built whole), and another prefix's are counted by the ranking on its
//    first match, and not at all when nothing matches. A prefix typed again is in the query
//    once, its group repeated in the ranking: every match tests it once (a code's letters and
//    digits recur, "9.e.20.e.9", and each costs a read of most of the table). A prefix is never
//    expanded into a group of more words, which every match would test.
Result<std::optional<Espansa>> query_delle_parole(sqlite3* conn, const std::string& id,
                                                  const std::string& table, const QueryTesto& q) {
    using Answer = std::optional<Espansa>;
    const std::string words_table = TRY(nome_indice_parole(id));
    if (!TRY(indice_parole_pronto(conn, id))) return Answer();
    const std::string rango = "rango_parola(" + table;
    if (q.prefissi.size() == 1) {
        std::optional<std::vector<Parola>> words =
            TRY(parole_del_prefisso(conn, words_table, q.prefissi[0]));
        if (!words) return Answer();
        if (words->empty()) return Answer(Espansa{});
        return Answer(Espansa{fts_query_in_field(or_delle_parole(*words), q.field), rango + ")"});
    }
    std::string fts;
    std::string args;
    std::optional<std::int64_t> rows;
    const auto table_rows = [&]() -> Result<std::int64_t> {
        if (!rows) rows = TRY(righe_contate(conn, words_table, ""));
        if (!rows) {
            Statement count =
                TRY(Statement::prepare(conn, "SELECT count(*) FROM " + table + "_docsize"));
            rows = TRY(query_int_no_params(count));
        }
        return *rows;
    };
    std::vector<std::pair<std::string, int>> gruppi_di;  // each prefix with a group, its group
    int groups = 0;
    for (const std::string& prefisso : q.prefissi) {
        const auto same = std::find_if(gruppi_di.begin(), gruppi_di.end(),
                                       [&](const auto& g) { return g.first == prefisso; });
        if (same != gruppi_di.end()) {
            // A prefix typed again: the query holds its group once, for every match to test it
            // once, and the ranking weighs it twice, as bm25 weighs a phrase written twice.
            args += ", 0, " + std::to_string(same->second);
            ++groups;
            continue;
        }
        const std::optional<ParolePrefisso> words =
            TRY(parole_prefisso(conn, words_table, prefisso));
        if (!words) return Answer();
        if (words->parole == 0) {
            if (q.mode != SearchMode::Any) return Answer(Espansa{});
            continue;  // a prefix of no word adds nothing to the others
        }
        std::int64_t hits = words->righe_max;
        std::size_t phrases = 1;
        std::string phrase;
        std::optional<std::vector<Parola>> few;
        if (words->parole > 1 && prefisso.size() > 1 && words->parole <= kParoleGruppo)
            few = TRY(parole_del_prefisso(conn, words_table, prefisso, kParoleGruppo));
        if (words->parole == 1) {
            phrase = or_delle_parole({Parola{words->unica, 0}});
        } else if (few && !few->empty()) {
            // A prefix of a few words is the group of its words, ranked as the prefix: FTS5
            // reads their postings as it goes, where it would merge all of the prefix's before
            // the first match, and again to count its rows.
            phrase = "(" + or_delle_parole(*few) + ")";
            phrases = few->size();
            if (2 * hits < TRY(table_rows())) {
                Statement count =
                    TRY(Statement::prepare(conn, "SELECT count(*) FROM " + table + "(?1)"));
                const std::string words_query = or_delle_parole(*few);
                const Param params[] = {words_query};
                hits =
                    TRY(query_first(count, params, [](const Row& row) { return get_i64(row, 0); }));
            }
        } else {
            phrase = or_delle_parole({Parola{prefisso, 0}}) + "*";
            // A letter or a digit stands for the most words: the rows it starts a word in are
            // kept with the words when the table was built whole.
            const std::optional<std::int64_t> iniziale =
                2 * hits < TRY(table_rows()) && prefisso.size() == 1
                    ? TRY(righe_contate(conn, words_table, prefisso))
                    : std::nullopt;
            if (iniziale)
                hits = *iniziale;
            else if (2 * hits < *rows)
                hits = -1;
        }
        if (!fts.empty()) fts += q.mode == SearchMode::Any ? " OR " : " AND ";
        fts += phrase;
        args += ", " + std::to_string(phrases) + ", " + std::to_string(hits);
        gruppi_di.emplace_back(prefisso, groups);
        ++groups;
    }
    if (groups == 0) return Answer(Espansa{});
    return Answer(Espansa{fts_query_in_field(std::move(fts), q.field), rango + args + ")"});
}

// True when the list `id` has its table of words complete, or is an editable list, which has
// none (its words change with its items).
Result<bool> parole_pronte_o_assenti(sqlite3* conn, const std::string& id) {
    if (TRY(indice_parole_pronto(conn, id))) return true;
    Statement editable =
        TRY(Statement::prepare(conn, "SELECT editable FROM prezzari WHERE id = ?1"));
    const Param params[] = {id};
    return TRY(query_first(editable, params, [](const Row& row) -> Result<bool> {
        return TRY(get_i64(row, 0)) != 0;
    }));
}

enum class LikeOrder { ByRankAndCode, AsStored };

Result<std::vector<VocePrezzo>> like_phase(sqlite3* conn, std::string_view text,
                                           std::span<const std::string_view> terms,
                                           std::span<const std::string> prezzari, SearchMode mode,
                                           SearchField field, std::int64_t limit, LikeOrder order);

// The full-text hits, grouped by list. An error means that a statement failed while running, or
// that the lists could not be read: the caller then searches with LIKE instead.
Result<std::vector<VocePrezzo>> full_text_phase(sqlite3* conn, const QueryTesto& q,
                                                std::span<const std::string> prezzari,
                                                std::int64_t limit) {
    std::vector<std::string> by_name;
    if (prezzari.empty()) {
        by_name = TRY(query_all(conn, "SELECT id FROM prezzari ORDER BY nome", {},
                                [](const Row& row) { return get_text(row, 0); }));
        prezzari = by_name;
    }
    std::vector<VocePrezzo> hits;
    for (const std::string& id : prezzari) {
        const auto missing = limit - static_cast<std::int64_t>(hits.size());
        if (missing <= 0) break;
        const Result<std::string> table = nome_indice_prezzario(id);
        if (!table) continue;
        if (const Result<bool> exists = indice_prezzario_exists(conn, id); !exists || !*exists)
            if (!build_indice_prezzario(conn, id)) continue;
        if (const Result<bool> filling = indice_testo_in_corso(conn, id); !filling || *filling) {
            // Its table is being filled in batches: the list's items are read instead.
            if (q.rinvio) {
                *q.rinvio = true;
                continue;
            }
            const std::string one[] = {id};
            const std::vector<std::string_view> terms = split_search_terms(q.testo);
            for (VocePrezzo& v : TRY(like_phase(conn, q.testo, terms, one, q.mode, q.field, missing,
                                                LikeOrder::AsStored)))
                hits.push_back(std::move(v));
            continue;
        }
        if (!q.prefissi.empty()) {
            // A failed read of the words costs their speed only: the prefixes still answer.
            if (Result<std::optional<Espansa>> espansa = query_delle_parole(conn, id, *table, q);
                espansa && *espansa) {
                if ((*espansa)->fts.empty()) continue;
                if (TRY(add_ranked_hits(conn, *table, (*espansa)->fts, (*espansa)->rank, id,
                                        missing, hits)))
                    continue;
            }
        }
        if (q.una_frase && TRY(add_ranked_hits(conn, *table, q.fts, "rango_parola(" + *table + ")",
                                               id, missing, hits)))
            continue;
        // bm25 counts every match of each typed prefix on its first call: for a prefix in most
        // rows of a large list ("m", the start of "mm"), hundreds of milliseconds. A read-only
        // list's prefixes are ranked from its table of words instead, once it is complete (after
        // a restore or an older file's upgrade it is made after the search table).
        if (q.rinvio && !q.prefissi.empty() && !TRY(parole_pronte_o_assenti(conn, id))) {
            *q.rinvio = true;
            continue;
        }
        if (TRY(add_ranked_hits(conn, *table, q.fts, "bm25(" + *table + ")", id, missing, hits)))
            continue;
        // A table that exists but cannot be read (damaged: a connection that opens it only now
        // fails here, where one that had it open fails while running) is searched with LIKE, as
        // a failure while running is, never left out in silence.
        Statement stmt = TRY(Statement::prepare(conn, full_text_sql(*table)));
        const Param params[] = {q.fts, missing, id};
        Rows rows = TRY(bind_params_rows(stmt, params));
        TRY(collect_rows_into(rows, hits, read_voce_prezzo));
    }
    return hits;
}

// The plain LIKE search that stands in for a failed full-text phase, by list rank and code, and
// for a list whose search table is being filled, in the order its items were stored: the first
// hits end the read, where the order by code would read every item of the list. Patterns are not
// escaped: a "%" or "_" typed in a phrase acts as a wildcard.
Result<std::vector<VocePrezzo>> like_phase(sqlite3* conn, std::string_view text,
                                           std::span<const std::string_view> terms,
                                           std::span<const std::string> prezzari, SearchMode mode,
                                           SearchField field, std::int64_t limit, LikeOrder order) {
    std::string_view condition = "(v.codice LIKE ? OR v.descrizione LIKE ?)";
    if (field == SearchField::Codice) condition = "v.codice LIKE ?";
    if (field == SearchField::Descrizione) condition = "v.descrizione LIKE ?";
    const int binds = field == SearchField::Both ? 2 : 1;

    std::string sql = select_items() + " WHERE 1=1";
    std::vector<std::string> patterns;
    if (mode == SearchMode::Phrase) {
        sql += " AND ";
        sql += condition;
        patterns.push_back("%" + std::string(trim_white_space(text)) + "%");
    } else {
        sql += " AND (";
        for (std::size_t i = 0; i < terms.size(); ++i) {
            if (i > 0) sql += mode == SearchMode::Any ? " OR " : " AND ";
            sql += condition;
            patterns.push_back("%" + std::string(terms[i]) + "%");
        }
        sql += ")";
    }
    std::vector<Param> params;
    for (const std::string& pattern : patterns)
        for (int i = 0; i < binds; ++i) params.emplace_back(pattern);
    if (order == LikeOrder::AsStored) {
        filter_prezzari(sql, params, prezzari, "+v.prezzario_id");
        sql += " ORDER BY v.rowid LIMIT ?";
        params.emplace_back(limit);
        std::vector<VocePrezzo> out;
        TRY(append_rows(conn, sql, params, out));
        return out;
    }
    return filtered_by_rank_and_code(conn, std::move(sql), std::move(params), prezzari, limit);
}

// Whether a code statement orders its rows (by list rank and code) or takes them as found.
enum class CodeOrder { ByRankAndCode, AsFound };

struct CodeHits {
    std::vector<VocePrezzo> hits;
    std::unordered_set<std::string> ids;
};

// Runs one code statement and appends its items that are not code hits yet, until the limit.
Status add_code_hits(sqlite3* conn, std::string_view condition,
                     std::initializer_list<Param> condition_params,
                     std::span<const std::string> prezzari, CodeOrder order, std::int64_t limit,
                     CodeHits& code) {
    std::vector<Param> params(condition_params);
    std::string sql;
    if (order == CodeOrder::ByRankAndCode) {
        // A short start of a code ("2.b") may stand for thousands of codes: they are ordered
        // within the index of the normalised codes, which holds each item's list and code, and
        // only the items that fill the limit are read.
        sql = "SELECT v.rowid FROM voci_prezzo v WHERE " + std::string(condition);
        filter_prezzari(sql, params, prezzari, "+v.prezzario_id");
        sql += order_clause(prezzari, params) + ", v.rowid LIMIT ?";
        params.emplace_back(limit);
        sql = select_items() + " WHERE v.rowid IN (" + sql + ")" + order_clause(prezzari, params) +
              ", v.rowid";
    } else {
        sql = select_items() + " WHERE " + std::string(condition);
        // Without statistics SQLite would rather read every item of the searched lists through
        // their index than the few codes of the range through theirs: tens of milliseconds
        // instead of a fraction of one.
        filter_prezzari(sql, params, prezzari, "+v.prezzario_id");
        sql += " LIMIT ?";
        params.emplace_back(limit);
    }
    Statement stmt = TRY(Statement::prepare(conn, sql));
    Rows rows = TRY(bind_params_rows(stmt, params));
    while (static_cast<std::int64_t>(code.hits.size()) < limit) {
        std::optional<Row> row = TRY(rows.next());
        if (!row) break;
        VocePrezzo v = TRY(read_voce_prezzo(*row));
        if (code.ids.insert(v.id).second) code.hits.push_back(std::move(v));
    }
    return {};
}

// The least text greater than every text that starts with `prefix`: its last character stepped
// up by one code point. None when that is not a character (a surrogate, past U+10FFFF) or the
// text does not end in a well-formed one.
std::optional<std::string> past_prefix(std::string_view prefix) {
    if (prefix.empty()) return std::nullopt;
    std::size_t last = prefix.size() - 1;
    while (last > 0 && (static_cast<unsigned char>(prefix[last]) & 0xC0) == 0x80) --last;
    const Utf8Char c = decode_utf8_at(prefix, last);
    if (c.length == 0 || last + c.length != prefix.size()) return std::nullopt;
    const char32_t next = c.code_point + 1;
    if ((next >= 0xD800 && next <= 0xDFFF) || next > 0x10FFFF) return std::nullopt;
    std::string out(prefix.substr(0, last));
    char buf[4];
    int32_t n = 0;
    U8_APPEND_UNSAFE(buf, n, static_cast<UChar32>(next));
    out.append(buf, static_cast<std::size_t>(n));
    return out;
}

// "%" + the text with "\", "%" and "_" escaped by "\" + "%".
std::string contains_pattern(std::string_view text) {
    std::string out = "%";
    for (char c : text) {
        if (c == '\\' || c == '%' || c == '_') out += '\\';
        out += c;
    }
    return out + "%";
}

// Code hits in list rank order, then by code (no code first, then as codes order), keeping the
// order of equal items: the two prefix statements' runs merged.
void sort_by_rank_and_code(std::vector<VocePrezzo>& hits, std::span<const std::string> prezzari) {
    sort_voci_by_prezzari(hits, prezzari);
}

// The number of characters (code points) of a UTF-8 text.
std::size_t count_chars(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// `text` as one FTS5 string: in double quotes, each inner one doubled. Against a table of
// three-character pieces it is the phrase of the text's pieces, one after the other: the rows
// that contain the text.
std::string fts_string(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// The searched lists' tables of code pieces, when every searched list with items has one,
// complete and current: the tables by list id, and the longest normalised code among them.
struct TabelleCodici {
    std::vector<std::pair<std::string, std::string>> tabelle;  // list id, table
    std::int64_t piu_lungo = 0;
};

// None when a searched list with items has no such table (not built yet, being built in batches,
// made by an earlier version, or an id that names none): the items are then read as before.
Result<std::optional<TabelleCodici>> tabelle_codici(sqlite3* conn,
                                                    std::span<const std::string> prezzari) {
    using Answer = std::optional<TabelleCodici>;
    std::vector<std::string> lists(prezzari.begin(), prezzari.end());
    if (lists.empty())
        lists = TRY(query_all(conn, "SELECT id FROM prezzari", {},
                              [](const Row& row) { return get_text(row, 0); }));
    std::sort(lists.begin(), lists.end());
    lists.erase(std::unique(lists.begin(), lists.end()), lists.end());
    TabelleCodici out;
    for (const std::string& id : lists) {
        const Result<std::string> table = nome_indice_codici(id);
        const std::optional<std::int64_t> longest =
            table ? TRY(indice_codici_pronto(conn, id)) : std::nullopt;
        if (!longest) {
            Statement any = TRY(Statement::prepare(
                conn, "SELECT 1 FROM voci_prezzo WHERE prezzario_id=?1 LIMIT 1"));
            any.bind(1, id);
            if (TRY(any.step())) return Answer();
            continue;
        }
        out.tabelle.emplace_back(id, *table);
        out.piu_lungo = std::max(out.piu_lungo, *longest);
    }
    return Answer(std::move(out));
}

// The characters of a fragment whose pieces are looked up: a code holding the fragment holds
// its start, and the lookup's cost grows with the pieces, so a long fragment costs no more than
// this; the items found are then tested against the whole fragment.
constexpr std::size_t kCaratteriCercati = 16;

// The start of a search text in which its words are looked for: at most this many characters
// and this many words (runs of letters and digits, as the word tables cut them).
constexpr std::size_t kCaratteriParole = 64;
constexpr std::size_t kParoleCercate = 6;

// The longest start of `text` that holds at most `n` words.
std::string_view prime_parole(std::string_view text, std::size_t n) {
    std::size_t words = 0;
    bool in_word = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto c = static_cast<unsigned char>(text[at]);
        const bool letter = c >= 0x80 || std::isalnum(c) != 0;
        if (letter && !in_word && ++words > n) return text.substr(0, at);
        in_word = letter;
    }
    return text;
}

// The longest start of `text` of at most `n` characters.
std::string_view primi_caratteri(std::string_view text, std::size_t n) {
    std::size_t at = 0;
    for (std::size_t seen = 0; at < text.size(); ++at) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && seen++ == n) break;
    }
    return text.substr(0, at);
}

// The values a search may keep between searches on the shared connection (`ReadMemo`), with the
// stamp of the data it reads; none on a view of its own.
struct MemoRicerca {
    ReadMemo* memo = nullptr;
    std::optional<DataStamp> stamp;
};

// The trigrams of the table of code pieces `table` that hold the two ASCII characters `due`:
// those that start with them and those that end with them. A code of three characters or more
// that holds `due` has one of them (the piece that starts where `due` starts, or, when `due`
// ends the code, the piece that ends with it); a code of two that is `due` is found as a code
// start before any contains search. Read from the table's vocabulary, one instance at a time (its
// rows: no piece's postings are read whole): the pieces of the range of `due`, then, for each
// first character of a piece, the piece of that character followed by `due`. None when a piece
// cannot be stepped past.
Result<std::optional<std::vector<std::string>>> pezzi_con(sqlite3* conn, const std::string& table,
                                                          std::string_view due) {
    using Answer = std::optional<std::vector<std::string>>;
    const std::string vocab = "temp." + table + "_istanze";
    TRY(exec(conn, "CREATE VIRTUAL TABLE IF NOT EXISTS " + vocab + " USING fts5vocab(main, " +
                       table + ", 'instance')"));
    Statement primo =
        TRY(Statement::prepare(conn, "SELECT term FROM " + vocab + " WHERE term >= ?1 LIMIT 1"));
    Statement esatto =
        TRY(Statement::prepare(conn, "SELECT 1 FROM " + vocab + " WHERE term = ?1 LIMIT 1"));
    // The first piece at or after `da`, when there is one.
    const auto dopo = [&](const std::string& da) -> Result<std::optional<std::string>> {
        TRY(primo.reset());
        primo.bind(1, da);
        if (!TRY(primo.step())) return std::optional<std::string>();
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(primo.get(), 0));
        return std::optional<std::string>(
            text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(primo.get(), 0)))
                 : std::string());
    };
    std::vector<std::string> pezzi;
    // A piece is of three characters: the next one after `p` is the first at or after `p` and
    // the character 1, which no piece holds.
    for (std::optional<std::string> p = TRY(dopo(std::string(due))); p && p->starts_with(due);
         p = TRY(dopo(*p + '\x01')))
        pezzi.push_back(*p);
    for (std::optional<std::string> p = TRY(dopo(std::string())); p && !p->empty();) {
        const std::size_t first = decode_utf8_at(*p, 0).length;
        const std::string iniziale = p->substr(0, std::max<std::size_t>(first, 1));
        const std::string pezzo = iniziale + std::string(due);
        TRY(esatto.reset());
        esatto.bind(1, pezzo);
        if (TRY(esatto.step()) && !pezzo.starts_with(due)) pezzi.push_back(pezzo);
        const std::optional<std::string> oltre = past_prefix(iniziale);
        if (!oltre) return Answer();
        p = TRY(dopo(*oltre));
    }
    return Answer(std::move(pezzi));
}

// The pieces query of `norm` against the table `table`: the phrase of its pieces when it has
// three characters or more, else (two ASCII characters) the pieces that hold it, joined by OR;
// empty when no code of the table holds it, none when it cannot be told.
Result<std::optional<std::string>> query_dei_pezzi(sqlite3* conn, const std::string& table,
                                                   const std::string& norm,
                                                   const MemoRicerca& memo) {
    using Answer = std::optional<std::string>;
    if (count_chars(norm) >= 3) return Answer(fts_string(primi_caratteri(norm, kCaratteriCercati)));
    // The pieces of two characters cost a walk of the table's vocabulary, dozens of lookups: they
    // are kept while the data stay as they are, for the same fragment typed again ("h 2", then
    // "h 2 " as the user goes on typing) or searched by the next page.
    using Pezzi = std::optional<std::vector<std::string>>;
    const std::string key = "pezzi_con\x1f" + table + "\x1f" + norm;
    const Pezzi* kept =
        memo.memo && memo.stamp ? memo.memo->find<Pezzi>(*memo.stamp, key) : nullptr;
    Pezzi found;
    if (kept == nullptr) {
        found = TRY(pezzi_con(conn, table, norm));
        if (memo.memo && memo.stamp) kept = &memo.memo->keep(*memo.stamp, key, found);
    }
    const Pezzi& pezzi = kept != nullptr ? *kept : found;
    if (!pezzi) return Answer();
    std::string query;
    for (const std::string& pezzo : *pezzi) {
        if (!query.empty()) query += " OR ";
        query += fts_string(pezzo);
    }
    return Answer(std::move(query));
}

// Whether the code fragment `norm` can be looked up in the tables of code pieces: three
// characters or more, or two ASCII letters, digits or signs, which the pieces' tokenizer folds as
// the normalised code is (a shorter fragment, or one of other letters, is read from the items).
bool cercabile_nei_pezzi(const std::string& norm) {
    if (count_chars(norm) >= 3) return true;
    return norm.size() == 2 && std::all_of(norm.begin(), norm.end(), [](char c) {
               const auto b = static_cast<unsigned char>(c);
               return b > 0x20 && b < 0x7F;
           });
}

// The items whose normalised code contains `norm`, found through the lists' tables of code
// pieces: the same items, in the same order (by rowid: the plain statement reads the items
// table from end to end) as the contains statement, whose LIKE they also pass, for stale or
// case-folded pieces never to bring up an item it would not. `norm` passes
// `cercabile_nei_pezzi`; none when a table's pieces cannot be told.
Result<std::optional<std::vector<VocePrezzo>>> code_pieces_hits(sqlite3* conn,
                                                                const std::string& norm,
                                                                const TabelleCodici& tabelle,
                                                                std::int64_t limit,
                                                                const MemoRicerca& memo) {
    using Answer = std::optional<std::vector<VocePrezzo>>;
    const std::string like = contains_pattern(norm);
    std::vector<std::pair<std::int64_t, VocePrezzo>> found;
    for (const auto& [id, table] : tabelle.tabelle) {
        const std::optional<std::string> match = TRY(query_dei_pezzi(conn, table, norm, memo));
        if (!match) return Answer();
        if (match->empty()) continue;
        // The "+" keeps the list test off the list index: the pieces' table stays the outer
        // loop, in rowid order, and the limit stops it.
        const std::string sql =
            std::string(VOCE_PREZZO_SELECT) + ", v.rowid AS voce_rowid\n FROM " + table +
            "\n JOIN voci_prezzo v ON v.rowid = " + table +
            ".rowid\n JOIN prezzari p ON p.id = v.prezzario_id\n WHERE " + table +
            " MATCH ?1 AND +v.prezzario_id = ?2 AND v.codice_norm LIKE ?3 "
            "ESCAPE '\\'\n ORDER BY " +
            table + ".rowid LIMIT ?4";
        Statement stmt = TRY(Statement::prepare(conn, sql));
        const Param params[] = {*match, id, like, limit};
        Rows rows = TRY(bind_params_rows(stmt, params));
        while (std::optional<Row> row = TRY(rows.next())) {
            VocePrezzo v = TRY(read_voce_prezzo(*row));
            found.emplace_back(TRY(get_i64(*row, 11)), std::move(v));
        }
    }
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<VocePrezzo> hits;
    for (auto& [rowid, v] : found) {
        if (static_cast<std::int64_t>(hits.size()) >= limit) break;
        hits.push_back(std::move(v));
    }
    return Answer(std::move(hits));
}

// The items whose normalised code starts with (or, failing that, contains) `norm`. With the
// searched lists' tables of code pieces complete, their longest code bounds the search: a
// fragment longer than it is in no code, and is answered at once.
Result<CodeHits> code_phase(sqlite3* conn, const std::string& norm,
                            std::span<const std::string> prezzari, std::int64_t limit,
                            const MemoRicerca& memo, bool* rinvio) {
    CodeHits code;
    const std::string_view nz = codice_senza_zeri(norm);
    Result<std::optional<TabelleCodici>> tabelle = tabelle_codici(conn, prezzari);
    const std::optional<std::int64_t> piu_lungo =
        tabelle && *tabelle ? std::optional((*tabelle)->piu_lungo) : std::nullopt;
    const auto oltre = [&](std::string_view text) {
        return piu_lungo && static_cast<std::int64_t>(count_chars(text)) > *piu_lungo;
    };
    // The code without its leading zeros is never longer than the code.
    if (oltre(nz)) return code;
    if (!oltre(norm))
        if (const std::optional<std::string> upper = past_prefix(norm))
            TRY(add_code_hits(conn, "v.codice_norm >= ? AND v.codice_norm < ?", {norm, *upper},
                              prezzari, CodeOrder::ByRankAndCode, limit, code));
    if (static_cast<std::int64_t>(code.hits.size()) < limit && !nz.empty()) {
        if (const std::optional<std::string> upper = past_prefix(nz)) {
            const bool merge = !code.hits.empty();
            TRY(add_code_hits(conn, "v.codice_norm_nz >= ? AND v.codice_norm_nz < ?", {nz, *upper},
                              prezzari, CodeOrder::ByRankAndCode, limit, code));
            if (merge) sort_by_rank_and_code(code.hits, prezzari);
        }
    }
    if (code.hits.empty() && !oltre(norm)) {
        // The tables of code pieces answer without reading every item; the contains statement
        // stands in when they cannot, or fail.
        if (tabelle && *tabelle && cercabile_nei_pezzi(norm)) {
            if (Result<std::optional<std::vector<VocePrezzo>>> pieces =
                    code_pieces_hits(conn, norm, **tabelle, limit, memo);
                pieces && *pieces) {
                for (VocePrezzo& v : **pieces)
                    if (code.ids.insert(v.id).second) code.hits.push_back(std::move(v));
                return code;
            }
        }
        // It reads the searched lists' items one by one.
        if (rinvio) {
            *rinvio = true;
            return code;
        }
        TRY(add_code_hits(conn, "v.codice_norm LIKE ? ESCAPE '\\'", {contains_pattern(norm)},
                          prezzari, CodeOrder::AsFound, limit, code));
    }
    return code;
}

// `term` in lower case when it is of `minimo` ASCII letters or digits or more, as the search
// table's tokenizer writes it; else the empty text (other letters are left to the tokenizer's
// folding).
std::string prefisso_ascii(std::string_view term, std::size_t minimo) {
    if (term.size() < minimo) return {};
    std::string out;
    for (char c : term) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 || std::isalnum(b) == 0) return {};
        out += static_cast<char>(std::tolower(b));
    }
    return out;
}

bool has_ascii_digit(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::int64_t search_limit(std::optional<std::int64_t> asked) {
    return asked ? std::clamp<std::int64_t>(*asked, 1, 500) : 50;
}

void filter_prezzari(std::string& sql, std::vector<Param>& params,
                     std::span<const std::string> prezzari, std::string_view column) {
    if (prezzari.empty()) return;
    sql += " AND ";
    sql += column;
    sql += " IN (";
    for (std::size_t i = 0; i < prezzari.size(); ++i) {
        if (i > 0) sql += ',';
        sql += '?';
        params.emplace_back(prezzari[i]);
    }
    sql += ')';
}

std::string order_by_prezzari(std::span<const std::string> prezzari, std::vector<Param>& params) {
    if (prezzari.empty()) return {};
    std::string out = "CASE v.prezzario_id";
    for (std::size_t i = 0; i < prezzari.size(); ++i) {
        out += " WHEN ? THEN " + std::to_string(i);
        params.emplace_back(prezzari[i]);
    }
    return out + " ELSE " + std::to_string(prezzari.size()) + " END";
}

namespace {

// The search body; with `rinvio`, the lists whose items it would read one by one are left out
// and `*rinvio` set to true.
Result<std::vector<VocePrezzo>> cerca(sqlite3* conn, std::string_view text,
                                      std::span<const std::string> prezzari, SearchMode mode,
                                      SearchField field, std::optional<std::int64_t> asked,
                                      std::optional<ValoriTenuti> kept, bool* rinvio) {
    const std::int64_t limit = search_limit(asked);
    const std::vector<std::string_view> terms = split_search_terms(text);
    if (terms.empty()) return list_without_terms(conn, prezzari, limit);

    // The code phase runs first: when its hits alone fill the limit, the word hits that would
    // follow them are cut away anyway, and a code's one-letter terms are the costly full-text
    // query. A failed code statement costs the code hits only: the words' hits still answer.
    const std::string norm = norm_codice(text);
    Result<CodeHits> found = CodeHits{};
    if (field != SearchField::Descrizione && has_ascii_digit(norm)) {
        // The phase's statements share one read: each would else begin and end a read of its
        // own, with the locks of the write-ahead log and FTS5's reading of its tables'
        // structure, and the pieces' lookup of a two-character fragment runs dozens of them.
        std::optional<Transaction> lettura;
        if (sqlite3_get_autocommit(conn) != 0)
            if (Result<Transaction> begun = Transaction::begin(conn))
                lettura.emplace(std::move(*begun));
        MemoRicerca memo;
        if (kept) {
            memo.memo = &kept->memo;
            if (Result<std::optional<DataStamp>> stamp = data_stamp(conn, kept->statements))
                memo.stamp = *stamp;
        }
        found = code_phase(conn, norm, prezzari, limit, memo, rinvio);
        if (lettura) (void)lettura->commit();
    }
    if (found && static_cast<std::int64_t>(found->hits.size()) >= limit && !(rinvio && *rinvio))
        return std::move(found->hits);

    // The words are looked for in the text's start: a phrase's cost grows with its words, and a
    // text longer than this is a pasted code or description, whose start finds it.
    const std::string_view parole =
        prime_parole(primi_caratteri(text, kCaratteriParole), kParoleCercate);
    const std::vector<std::string_view> termini = split_search_terms(parole);
    std::vector<VocePrezzo> main;
    // One term, or the terms of a phrase, make a query of one phrase. Terms but in a phrase are
    // prefixes, which a list's words can stand for when each is of ASCII letters or digits
    // (other letters are left to the tokenizer's folding), a lone one of two or more (one of a
    // letter has the table's own index of first letters) and, for several, in both fields (the
    // rows each word is in are counted in both).
    QueryTesto q{build_fts_query(parole, mode, field),
                 termini.size() == 1 || mode == SearchMode::Phrase,
                 {},
                 mode,
                 field,
                 parole,
                 rinvio};
    if (mode != SearchMode::Phrase && (termini.size() == 1 || field == SearchField::Both) &&
        termini.size() <= static_cast<std::size_t>(kGruppiRango)) {
        for (std::string_view term : termini)
            q.prefissi.push_back(prefisso_ascii(term, termini.size() == 1 ? 2 : 1));
        if (std::any_of(q.prefissi.begin(), q.prefissi.end(),
                        [](const std::string& p) { return p.empty(); }))
            q.prefissi.clear();
    }
    if (Result<std::vector<VocePrezzo>> full = full_text_phase(conn, q, prezzari, limit))
        main = std::move(*full);
    else
        main = TRY(like_phase(conn, parole, termini, prezzari, mode, field, limit,
                              LikeOrder::ByRankAndCode));

    if (!found || found->hits.empty()) return main;
    std::vector<VocePrezzo> out = std::move(found->hits);
    for (VocePrezzo& v : main) {
        if (static_cast<std::int64_t>(out.size()) >= limit) break;
        if (!found->ids.contains(v.id)) out.push_back(std::move(v));
    }
    return out;
}

}  // namespace

Result<std::vector<VocePrezzo>> search_voci_prezzario(sqlite3* conn, std::string_view text,
                                                      std::span<const std::string> prezzari,
                                                      SearchMode mode, SearchField field,
                                                      std::optional<std::int64_t> limit) {
    return cerca(conn, text, prezzari, mode, field, limit, std::nullopt, nullptr);
}

Result<std::optional<std::vector<VocePrezzo>>> search_voci_dagli_indici(
    sqlite3* conn, std::string_view text, std::span<const std::string> prezzari, SearchMode mode,
    SearchField field, std::optional<std::int64_t> limit, std::optional<ValoriTenuti> kept) {
    using Answer = std::optional<std::vector<VocePrezzo>>;
    bool rinvio = false;
    std::vector<VocePrezzo> hits =
        TRY(cerca(conn, text, prezzari, mode, field, limit, kept, &rinvio));
    if (rinvio) return Answer();
    return Answer(std::move(hits));
}

}  // namespace db
