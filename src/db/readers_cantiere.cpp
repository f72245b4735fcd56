/*
 * Turns rows of the site-side tables (acts, day-work lists, steel lists and their lines) into
 * records, looking each column up by name, so the order of a SELECT's columns does not matter.
 * Strict fields go through `TRY`, which leaves the reader at the first failure and discards the
 * half-filled record. Tolerant fields swallow the failure and take a default, which lets a
 * database without the later columns still load. The `query_` functions hand a statement and its
 * one parameter to `query_first`, with the matching reader as the mapping step.
 */
#include "db/readers.h"

namespace db {

namespace {

// The act's group columns were added one by one over several versions: an older file may lack
// any of them, and a text NULL written from outside reads as empty.
std::string text_or_empty(const Row& row, std::string_view name) {
    // Any failure of the strict text read ends up here as an empty string, so the caller cannot
    // tell a missing column from a stored empty text.
    return or_default(get_text_by_name(row, name), std::string());
}

// The counterpart for fields where "no value" must stay distinct from an empty text: a stored ""
// is kept as "", while NULL gives none.
std::optional<std::string> opt_text_or_none(const Row& row, std::string_view name) {
    return column_or_default(get_opt_text_by_name(row, name), std::nullopt);
}

}  // namespace

// The fields down to `posizione` are strict, the group fields after them tolerant. A row without
// `ris_termine` still gives an act, with none there; a row without `corpo` gives the error and no
// act. A new column added by a migration belongs with the tolerant ones, or acts in files lacking
// it stop loading.
Result<DlAtto> read_dl_atto(const Row& row) {
    DlAtto a;
    a.id = TRY(get_text_by_name(row, "id"));
    a.project_id = TRY(get_text_by_name(row, "project_id"));
    a.tipo = TRY(get_text_by_name(row, "tipo"));
    a.data = TRY(get_opt_text_by_name(row, "data"));
    a.oggetto = TRY(get_text_by_name(row, "oggetto"));
    a.corpo = TRY(get_text_by_name(row, "corpo"));
    a.posizione = TRY(get_i64_by_name(row, "posizione"));
    // Amounts and day counts fall back to zero, so a zero here can also mean that the column could
    // not be read.
    a.importo = or_default(get_f64_by_name(row, "importo"), 0.0);
    a.sosp_stato = text_or_empty(row, "sosp_stato");
    a.sosp_consistenza = text_or_empty(row, "sosp_consistenza");
    a.sin_denuncia = opt_text_or_none(row, "sin_denuncia");
    a.sin_stato = text_or_empty(row, "sin_stato");
    a.sin_cause = text_or_empty(row, "sin_cause");
    a.sin_negligenza = text_or_empty(row, "sin_negligenza");
    a.sin_regole = text_or_empty(row, "sin_regole");
    a.sin_cautele = text_or_empty(row, "sin_cautele");
    a.ris_stima = text_or_empty(row, "ris_stima");
    a.ris_addebiti = text_or_empty(row, "ris_addebiti");
    a.ris_documenti = text_or_empty(row, "ris_documenti");
    a.ris_termine = opt_text_or_none(row, "ris_termine");
    a.pro_giorni_chiesti = or_default(get_i64_by_name(row, "pro_giorni_chiesti"), std::int64_t{0});
    a.pro_giorni_concessi =
        or_default(get_i64_by_name(row, "pro_giorni_concessi"), std::int64_t{0});
    a.pro_determina = opt_text_or_none(row, "pro_determina");
    a.pro_esito = text_or_empty(row, "pro_esito");
    a.ria_fatto = text_or_empty(row, "ria_fatto");
    a.ria_ragioni = text_or_empty(row, "ria_ragioni");
    a.ria_atto = text_or_empty(row, "ria_atto");
    a.ria_maggiori_oneri = or_default(get_f64_by_name(row, "ria_maggiori_oneri"), 0.0);
    a.ria_danni = or_default(get_f64_by_name(row, "ria_danni"), 0.0);
    a.ria_altro = or_default(get_f64_by_name(row, "ria_altro"), 0.0);
    return a;
}

Result<ListaEconomia> read_lista_economia(const Row& row) {
    ListaEconomia l;
    l.id = TRY(get_text_by_name(row, "id"));
    l.project_id = TRY(get_text_by_name(row, "project_id"));
    l.titolo = TRY(get_text_by_name(row, "titolo"));
    l.data = TRY(get_opt_text_by_name(row, "data"));
    l.posizione = TRY(get_i64_by_name(row, "posizione"));
    // Two levels of absence meet here. The `if` tests whether the read succeeded; `*n` is then
    // itself optional, so a NULL assigns none and a stored 3 assigns 3. When the read fails, the
    // branch is skipped and the field keeps the value the record was created with, without ending
    // the reader.
    if (Result<std::optional<std::int64_t>> n = get_opt_i64_by_name(row, "sal_numero"))
        l.sal_numero = *n;
    return l;
}

Result<VoceEconomia> read_voce_economia(const Row& row) {
    VoceEconomia v;
    v.id = TRY(get_text_by_name(row, "id"));
    v.lista_id = TRY(get_text_by_name(row, "lista_id"));
    v.tipo = TRY(get_text_by_name(row, "tipo"));
    v.descrizione = TRY(get_text_by_name(row, "descrizione"));
    v.um = TRY(get_opt_text_by_name(row, "um"));
    v.qty = TRY(get_f64_by_name(row, "qty"));
    v.prezzo = TRY(get_f64_by_name(row, "prezzo"));
    v.posizione = TRY(get_i64_by_name(row, "posizione"));
    return v;
}

Result<FerriLista> read_ferri_lista(const Row& row) {
    FerriLista l;
    l.id = TRY(get_text_by_name(row, "id"));
    l.project_id = TRY(get_text_by_name(row, "project_id"));
    l.titolo = TRY(get_text_by_name(row, "titolo"));
    l.posizione = TRY(get_i64_by_name(row, "posizione"));
    return l;
}

// `numero` is read as a real and `diametro` as an integer.
Result<FerroVoce> read_ferro_voce(const Row& row) {
    FerroVoce v;
    v.id = TRY(get_text_by_name(row, "id"));
    v.lista_id = TRY(get_text_by_name(row, "lista_id"));
    v.tipo = TRY(get_text_by_name(row, "tipo"));
    v.descrizione = TRY(get_text_by_name(row, "descrizione"));
    v.numero = TRY(get_f64_by_name(row, "numero"));
    v.diametro = TRY(get_i64_by_name(row, "diametro"));
    v.dim1 = TRY(get_f64_by_name(row, "dim1"));
    v.dim2 = TRY(get_f64_by_name(row, "dim2"));
    v.dim3 = TRY(get_f64_by_name(row, "dim3"));
    v.posizione = TRY(get_i64_by_name(row, "posizione"));
    return v;
}

// The statement must take the id as its one parameter and select every strict column the reader
// names.
Result<DlAtto> query_dl_atto(Statement& stmt, const Param& id) {
    return query_first(stmt, {id}, read_dl_atto);
}
Result<ListaEconomia> query_lista_economia(Statement& stmt, const Param& id) {
    return query_first(stmt, {id}, read_lista_economia);
}
Result<VoceEconomia> query_voce_economia(Statement& stmt, const Param& id) {
    return query_first(stmt, {id}, read_voce_economia);
}
Result<FerriLista> query_ferri_lista(Statement& stmt, const Param& id) {
    return query_first(stmt, {id}, read_ferri_lista);
}
Result<FerroVoce> query_ferro_voce(Statement& stmt, const Param& id) {
    return query_first(stmt, {id}, read_ferro_voce);
}

}  // namespace db
