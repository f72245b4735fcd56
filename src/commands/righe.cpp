/*
 * Reads bill rows, turns them into JSON and finds the next position in an ordered list. A single
 * row and a whole bill are loaded with the same SELECT and written by the same serializer, so a
 * row has the same form in both answers. Failures travel as Result values up to the reply step,
 * which passes them on. The serializers append to the caller's string and leave what it already
 * holds.
 */
#include "commands/righe.h"

#include "db/readers.h"
#include "db/records_json.h"

namespace {

// Table and column names go into the SQL text, so only plain identifiers are let through.
bool is_plain_identifier(std::string_view name) {
    // An empty name is refused first, which also makes the look at name[0] below valid.
    if (name.empty()) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    // Digits may appear in a name but not open it: riga_2 passes and 2_riga does not. Capital
    // letters are already refused by the loop.
    return !(name[0] >= '0' && name[0] <= '9');
}

// An absent text counts as 0 bytes, which is enough for an estimate: its null is part of the fixed
// allowance per row.
std::size_t text_size(const std::optional<std::string>& text) {
    return text ? text->size() : 0;
}

}  // namespace

Result<std::int64_t> next_posizione(sqlite3* conn, std::string_view table, std::string_view column,
                                    std::string_view parent_id) {
    // SQL parameters can stand for values but not for table or column names, so these two are
    // checked and joined to the text while `parent_id` stays a bound parameter.
    if (!is_plain_identifier(table) || !is_plain_identifier(column))
        return fail(AppError::other("nome di tabella o di colonna non valido: " +
                                    std::string(table) + "." + std::string(column)));
    // MAX over no rows is NULL, which COALESCE turns into -1, so an empty list gives 0. Positions
    // 0, 1 and 5 give 6: the gap is left alone.
    const std::string sql = "SELECT COALESCE(MAX(posizione), -1) + 1 FROM " + std::string(table) +
                            " WHERE " + std::string(column) + "=?1";
    db::Statement stmt = TRY(db::Statement::prepare(conn, sql));
    return db::query_first(stmt, {parent_id},
                           [](const db::Row& row) { return db::get_i64(row, 0); });
}

Result<RigaComputo> load_riga_computo(sqlite3* conn, std::string_view id) {
    const std::string sql = std::string(db::RIGA_COMPUTO_SELECT) + " WHERE r.id=?1";
    db::Statement stmt = TRY(db::Statement::prepare(conn, sql));
    db::Rows rows = TRY(db::bind_one_param(stmt, id));
    std::optional<db::Row> row = TRY(rows.next());
    // A query that runs but finds nothing is told apart here from one that fails, which has
    // already left through TRY.
    if (!row) return fail(AppError::not_found("riga " + std::string(id)));
    return db::read_riga_computo(*row);
}

Result<std::vector<RigaComputo>> load_righe_computo(sqlite3* conn, std::string_view computo_id) {
    // Counting first lets the list be allocated once: growing a vector of thousands of records
    // step by step costs more than reading them.
    db::Statement count =
        TRY(db::Statement::prepare(conn, "SELECT COUNT(*) FROM righe_computo WHERE computo_id=?1"));
    // COUNT gives a row even for an unknown bill, so there is a value to read. It only sizes the
    // vector: the loop below runs until the rows end and does not rely on it.
    const std::int64_t expected = TRY(db::query_first(
        count, {computo_id}, [](const db::Row& row) { return db::get_i64(row, 0); }));
    const std::string sql =
        std::string(db::RIGA_COMPUTO_SELECT) + " WHERE r.computo_id=?1 ORDER BY r.posizione";
    db::Statement stmt = TRY(db::Statement::prepare(conn, sql));
    db::Rows rows = TRY(db::bind_one_param(stmt, computo_id));
    std::vector<RigaComputo> out;
    out.reserve(static_cast<std::size_t>(expected));
    // An error while stepping or decoding leaves the function and drops the rows read so far, so a
    // bill is never returned cut short.
    while (std::optional<db::Row> row = TRY(rows.next()))
        out.push_back(TRY(db::read_riga_computo(*row)));
    return out;
}

void serialize_riga_computo(const RigaComputo& r, std::string& out) {
    JsonObjectWriter w(out);
    // The calls fix the order of the keys in the answer. `tol` is first converted to the 64-bit
    // optional that the writer takes, and an absent one stays absent.
    w.text("id", r.id)
        .text("computoId", r.computo_id)
        .opt_text("codice", r.codice)
        .text("descrizione", r.descrizione)
        .opt_text("um", r.um)
        .number("qty", r.qty)
        .number("prezzoUnitario", r.prezzo_unitario)
        .opt_text("vocePrezzoId", r.voce_prezzo_id)
        .opt_text("capitolo", r.capitolo)
        .flag("sicurezza", r.sicurezza)
        .opt_text("sicVoce", r.sic_voce)
        .number("incidenzaMdo", r.incidenza_mdo)
        .number("iva", r.iva)
        .integer("posizione", r.posizione)
        .integer("misureCount", r.misure_count)
        .opt_integer("tol", r.tol ? std::optional<std::int64_t>(*r.tol) : std::nullopt)
        .opt_number("quotaRifiuti", r.quota_rifiuti);
}

void serialize_righe_computo(std::span<const RigaComputo> rows, std::string& out) {
    // One allocation for the whole array: the keys and numbers of a row take about 330 bytes,
    // the texts (escapes aside) their own length.
    std::size_t estimate = 2;
    // The sum starts at 2 for the brackets. Three rows with 100 bytes of counted text each give 2
    // + 3 * 430 = 1292. It is only a reservation: if the real text is longer, the string grows
    // again and nothing is lost.
    for (const RigaComputo& row : rows)
        estimate += 330 + row.id.size() + row.computo_id.size() + row.descrizione.size() +
                    text_size(row.codice) + text_size(row.um) + text_size(row.voce_prezzo_id) +
                    text_size(row.capitolo);
    // reserve takes the total capacity and not the extra room, so the length already in `out` has
    // to be added.
    out.reserve(out.size() + estimate);
    out += '[';
    bool first = true;
    for (const RigaComputo& row : rows) {
        if (!first) out += ',';
        first = false;
        serialize_riga_computo(row, out);
    }
    out += ']';
}

// Taking the Result by value lets a command pass the outcome of its load directly, and lets the
// error be moved out instead of copied.
Result<JsonOut> reply_riga_computo(Result<RigaComputo> result) {
    if (!result) return fail(std::move(result).error());
    JsonOut answer;
    // The serializer appends, so any text a new JsonOut starts with would otherwise stand before
    // the object.
    answer.text.clear();
    serialize_riga_computo(*result, answer.text);
    return answer;
}
