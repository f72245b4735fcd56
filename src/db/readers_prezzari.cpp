/*
 * Reads price lists, their items, price analyses with their components, and import profiles, by
 * column name. Most of the strict fields come straight from the table, but `voci_count` and
 * `prezzario_nome` exist only in the shared selections, so a plain `SELECT *` on the table is not
 * enough for those two readers. Columns that may be absent get none instead of an error. The
 * `query_` functions bind one id and pass the first row to the reader.
 */
#include "db/readers.h"

namespace db {

Result<Prezzario> read_prezzario(const Row& row) {
    Prezzario p;
    p.id = TRY(get_text_by_name(row, "id"));
    p.nome = TRY(get_text_by_name(row, "nome"));
    p.fonte = TRY(get_opt_text_by_name(row, "fonte"));
    // A NULL year is none, but a missing column or a value that is not an integer still ends the
    // reader, unlike `revisione` below.
    p.anno = TRY(get_opt_i64_by_name(row, "anno"));
    p.regione = TRY(get_opt_text_by_name(row, "regione"));
    p.valuta = TRY(get_text_by_name(row, "valuta"));
    p.editable = TRY(get_flag_by_name(row, "editable"));
    p.valido_fino = TRY(get_opt_text_by_name(row, "valido_fino"));
    p.proroga_atto = TRY(get_opt_text_by_name(row, "proroga_atto"));
    p.created_at = TRY(get_text_by_name(row, "created_at"));
    // These three columns are tolerated when absent: a price list without them loads with none in
    // each.
    p.listino_id = column_or_default(get_opt_text_by_name(row, "listino_id"), std::nullopt);
    p.edizione = column_or_default(get_opt_text_by_name(row, "edizione"), std::nullopt);
    p.revisione = or_default(get_opt_i64_by_name(row, "revisione"), std::optional<std::int64_t>());
    // Strict although it is computed: without the subquery of `PREZZARIO_SELECT` the reader fails
    // here, after all the other fields have been read.
    p.voci_count = TRY(get_i64_by_name(row, "voci_count"));
    return p;
}

// The item's `tol` is the lenient field: 3 is kept as 3, while 300 does not fit eight bits and
// becomes none, so one odd category does not lose the item. `prezzo` and `incidenza_mdo` have no
// such fallback, and a NULL in either is an error.
Result<VocePrezzo> read_voce_prezzo(const Row& row) {
    VocePrezzo v;
    v.id = TRY(get_text_by_name(row, "id"));
    v.prezzario_id = TRY(get_text_by_name(row, "prezzario_id"));
    v.prezzario_nome = TRY(get_text_by_name(row, "prezzario_nome"));
    v.codice = TRY(get_opt_text_by_name(row, "codice"));
    v.descrizione = TRY(get_text_by_name(row, "descrizione"));
    v.um = TRY(get_opt_text_by_name(row, "um"));
    v.prezzo = TRY(get_f64_by_name(row, "prezzo"));
    v.capitolo = TRY(get_opt_text_by_name(row, "capitolo"));
    v.incidenza_mdo = TRY(get_f64_by_name(row, "incidenza_mdo"));
    v.introduzione = column_or_default(get_opt_text_by_name(row, "introduzione"), std::nullopt);
    // A category outside the small-integer range is treated as not classified.
    v.tol = or_default(get_opt_u8_by_name(row, "tol"), std::optional<std::uint8_t>());
    return v;
}

Result<Analisi> read_analisi(const Row& row) {
    Analisi a;
    a.id = TRY(get_text_by_name(row, "id"));
    a.nome = TRY(get_text_by_name(row, "nome"));
    a.um = TRY(get_opt_text_by_name(row, "um"));
    a.note = TRY(get_opt_text_by_name(row, "note"));
    a.spese_generali_pct = TRY(get_f64_by_name(row, "spese_generali_pct"));
    a.utile_pct = TRY(get_f64_by_name(row, "utile_pct"));
    a.created_at = TRY(get_text_by_name(row, "created_at"));
    // An analysis may lack a price list, either because the value is NULL or because the column is
    // absent; both give none.
    a.prezzario_id = column_or_default(get_opt_text_by_name(row, "prezzario_id"), std::nullopt);
    return a;
}

// Quantity and unit price are returned as stored; no product or rounding is worked out here.
Result<AnalisiComponente> read_analisi_componente(const Row& row) {
    AnalisiComponente c;
    c.id = TRY(get_text_by_name(row, "id"));
    c.analisi_id = TRY(get_text_by_name(row, "analisi_id"));
    c.tipo = TRY(get_text_by_name(row, "tipo"));
    c.descrizione = TRY(get_text_by_name(row, "descrizione"));
    c.um = TRY(get_opt_text_by_name(row, "um"));
    c.quantita = TRY(get_f64_by_name(row, "quantita"));
    c.prezzo_unitario = TRY(get_f64_by_name(row, "prezzo_unitario"));
    c.posizione = TRY(get_i64_by_name(row, "posizione"));
    return c;
}

Result<AnalisiComponente> query_analisi_componente(Statement& stmt, const Param& id) {
    return query_first(stmt, {id}, read_analisi_componente);
}

Result<VocePrezzo> query_voce_prezzo(Statement& stmt, const Param& id) {
    return query_first(stmt, {id}, read_voce_prezzo);
}

// `mapping` is handed on as raw text, so a malformed one is not noticed at this point.
Result<ImportProfile> read_import_profile(const Row& row) {
    ImportProfile p;
    p.id = TRY(get_text_by_name(row, "id"));
    p.nome = TRY(get_text_by_name(row, "nome"));
    p.mapping = TRY(get_text_by_name(row, "mapping"));
    p.created_at = TRY(get_text_by_name(row, "created_at"));
    return p;
}

Result<ImportProfile> query_import_profile(Statement& stmt, const Param& id) {
    return query_first(stmt, {id}, read_import_profile);
}

}  // namespace db
