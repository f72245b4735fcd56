/*
 * Reads the project's secondary records (subcontracts, condominium units and cost splits, quotes,
 * attachments, maintenance sheets, reports, issued documents) from result rows, and offers
 * one-record lookups by id for several of them. The first three readers take columns by position,
 * the rest by name, so a change to a SELECT has different consequences for each group. Each lookup
 * passes its statement, the id and the matching reader to query_first, which makes the reader the
 * single place where a row becomes a record. A failed required read is returned as an error
 * through TRY.
 */
#include "db/readers.h"

namespace db {

// Reads twelve columns by position, 0 to 11, so the SELECT must list them in exactly this order. A
// column inserted at position 3, say, would be read as piccola_impresa and push every later field
// one place along. Add new columns at the end, together with their read here.
Result<Subappalto> read_subappalto(const Row& row) {
    Subappalto s;
    s.id = TRY(get_text(row, 0));
    s.project_id = TRY(get_text(row, 1));
    s.subappaltatore = TRY(get_text(row, 2));
    s.piccola_impresa = TRY(get_flag(row, 3));
    s.inadempimento = TRY(get_flag(row, 4));
    s.su_richiesta = TRY(get_flag(row, 5));
    s.contratto_estremi = TRY(get_text(row, 6));
    s.data_trasmissione = TRY(get_opt_text(row, 7));
    s.data_inizio = TRY(get_opt_text(row, 8));
    s.autorizzazione = TRY(get_text(row, 9));
    s.note = TRY(get_text(row, 10));
    s.posizione = TRY(get_i64(row, 11));
    return s;
}

// Expects eight columns, 0 to 7. Positions 4, 5 and 6 are all floating-point numbers, so swapping
// two of them in the SELECT would raise no type error and would silently exchange shares with
// heights.
Result<CondominioUnita> read_condominio_unita(const Row& row) {
    CondominioUnita u;
    u.id = TRY(get_text(row, 0));
    u.project_id = TRY(get_text(row, 1));
    u.nome = TRY(get_text(row, 2));
    u.proprietario = TRY(get_text(row, 3));
    u.millesimi = TRY(get_f64(row, 4));
    u.millesimi_uso = TRY(get_f64(row, 5));
    u.altezza = TRY(get_f64(row, 6));
    u.posizione = TRY(get_i64(row, 7));
    return u;
}

// Expects nine columns, 0 to 8, in the order read. Several neighbours are text, so a reordered
// SELECT can fill the wrong fields without any failure.
Result<Riparto> read_riparto(const Row& row) {
    Riparto r;
    r.id = TRY(get_text(row, 0));
    r.project_id = TRY(get_text(row, 1));
    r.titolo = TRY(get_text(row, 2));
    r.criterio = TRY(get_text(row, 3));
    // Optional because a split need not refer to a bill; spesa is read separately and is required
    // either way.
    r.computo_id = TRY(get_opt_text(row, 4));
    r.spesa = TRY(get_f64(row, 5));
    r.delibera = TRY(get_text(row, 6));
    r.note = TRY(get_text(row, 7));
    r.posizione = TRY(get_i64(row, 8));
    return r;
}

// From here on columns are found by name, so the order in the SELECT is free, but renaming a
// column or dropping it from the query breaks the read.
Result<Preventivo> read_preventivo(const Row& row) {
    Preventivo p;
    p.id = TRY(get_text_by_name(row, "id"));
    p.project_id = TRY(get_text_by_name(row, "project_id"));
    p.numero = TRY(get_opt_text_by_name(row, "numero"));
    p.data = TRY(get_opt_text_by_name(row, "data"));
    p.oggetto = TRY(get_text_by_name(row, "oggetto"));
    p.cliente = TRY(get_text_by_name(row, "cliente"));
    p.premessa = TRY(get_text_by_name(row, "premessa"));
    p.sconto_pct = TRY(get_f64_by_name(row, "sconto_pct"));
    p.iva = TRY(get_f64_by_name(row, "iva"));
    p.validita_giorni = TRY(get_i64_by_name(row, "validita_giorni"));
    p.condizioni_pagamento = TRY(get_text_by_name(row, "condizioni_pagamento"));
    p.note = TRY(get_text_by_name(row, "note"));
    // An empty string stands for "not stated", so the field stays plain text and callers need no
    // optional for quotes saved without this column.
    p.sede_conclusione = or_default(get_text_by_name(row, "sede_conclusione"), std::string());
    // Without the column the quote reads as having no early start, the value that claims nothing
    // the file did not record.
    p.inizio_anticipato = or_default(get_flag_by_name(row, "inizio_anticipato"), false);
    p.posizione = TRY(get_i64_by_name(row, "posizione"));
    p.created_at = TRY(get_text_by_name(row, "created_at"));
    return p;
}

// Only the quantity and the unit price are read; no line total is produced here, so callers work
// it out from qty and prezzo.
Result<PreventivoVoce> read_preventivo_voce(const Row& row) {
    PreventivoVoce v;
    v.id = TRY(get_text_by_name(row, "id"));
    v.preventivo_id = TRY(get_text_by_name(row, "preventivo_id"));
    v.codice = TRY(get_opt_text_by_name(row, "codice"));
    v.descrizione = TRY(get_text_by_name(row, "descrizione"));
    v.um = TRY(get_opt_text_by_name(row, "um"));
    v.qty = TRY(get_f64_by_name(row, "qty"));
    v.prezzo = TRY(get_f64_by_name(row, "prezzo"));
    v.posizione = TRY(get_i64_by_name(row, "posizione"));
    return v;
}

Result<Allegato> read_allegato(const Row& row) {
    Allegato a;
    a.id = TRY(get_text_by_name(row, "id"));
    a.project_id = TRY(get_text_by_name(row, "project_id"));
    a.nome = TRY(get_text_by_name(row, "nome"));
    a.file = TRY(get_text_by_name(row, "file"));
    a.dimensione = TRY(get_i64_by_name(row, "dimensione"));
    a.categoria = TRY(get_text_by_name(row, "categoria"));
    a.note = TRY(get_text_by_name(row, "note"));
    // Attachments saved without this column get an empty string, the same value as one stored with
    // an empty voce, so the two cases look alike afterwards.
    a.voce = or_default(get_text_by_name(row, "voce"), std::string());
    a.posizione = TRY(get_i64_by_name(row, "posizione"));
    a.created_at = TRY(get_text_by_name(row, "created_at"));
    return a;
}

// The frequencies are free text like the descriptions, not numbers, so nothing here can be used to
// compute a due date.
Result<SchedaManutenzione> read_scheda_manutenzione(const Row& row) {
    SchedaManutenzione s;
    s.id = TRY(get_text_by_name(row, "id"));
    s.project_id = TRY(get_text_by_name(row, "project_id"));
    s.elemento = TRY(get_text_by_name(row, "elemento"));
    s.descrizione = TRY(get_text_by_name(row, "descrizione"));
    s.modalita_uso = TRY(get_text_by_name(row, "modalita_uso"));
    s.anomalie = TRY(get_text_by_name(row, "anomalie"));
    s.controlli = TRY(get_text_by_name(row, "controlli"));
    s.freq_controlli = TRY(get_text_by_name(row, "freq_controlli"));
    s.interventi = TRY(get_text_by_name(row, "interventi"));
    s.freq_interventi = TRY(get_text_by_name(row, "freq_interventi"));
    s.posizione = TRY(get_i64_by_name(row, "posizione"));
    return s;
}

Result<Relazione> read_relazione(const Row& row) {
    Relazione r;
    r.id = TRY(get_text_by_name(row, "id"));
    r.project_id = TRY(get_text_by_name(row, "project_id"));
    r.titolo = TRY(get_text_by_name(row, "titolo"));
    r.corpo = TRY(get_text_by_name(row, "corpo"));
    r.posizione = TRY(get_i64_by_name(row, "posizione"));
    return r;
}

// Every column is required except computo_id and dopo_copia, which may be NULL. The digest and the
// size are passed on as stored; neither is checked against the file named in nome_file.
Result<DocumentoEmesso> read_documento_emesso(const Row& row) {
    DocumentoEmesso d;
    d.id = TRY(get_text_by_name(row, "id"));
    d.project_id = TRY(get_text_by_name(row, "project_id"));
    d.computo_id = TRY(get_opt_text_by_name(row, "computo_id"));
    d.tipo = TRY(get_text_by_name(row, "tipo"));
    d.nome_file = TRY(get_text_by_name(row, "nome_file"));
    d.sha256 = TRY(get_text_by_name(row, "sha256"));
    d.byte = TRY(get_i64_by_name(row, "byte"));
    d.created_at = TRY(get_text_by_name(row, "created_at"));
    d.dopo_copia = TRY(get_opt_text_by_name(row, "dopo_copia"));
    return d;
}

// The statement must take the id as its single parameter and select the twelve columns in the
// order read_subappalto expects, since that reader goes by position.
Result<Subappalto> query_subappalto(Statement& stmt, const Param& id) {
    return query_first(stmt, {id}, read_subappalto);
}
// The same positional rule applies: the statement has to list the eight columns of
// read_condominio_unita in order.
Result<CondominioUnita> query_condominio_unita(Statement& stmt, const Param& id) {
    return query_first(stmt, {id}, read_condominio_unita);
}
Result<Riparto> query_riparto(Statement& stmt, const Param& id) {
    return query_first(stmt, {id}, read_riparto);
}
// The reader goes by name, so the statement may select columns in any order provided the required
// names are present.
Result<Preventivo> query_preventivo(Statement& stmt, const Param& id) {
    return query_first(stmt, {id}, read_preventivo);
}
Result<PreventivoVoce> query_preventivo_voce(Statement& stmt, const Param& id) {
    return query_first(stmt, {id}, read_preventivo_voce);
}
Result<SchedaManutenzione> query_scheda_manutenzione(Statement& stmt, const Param& id) {
    return query_first(stmt, {id}, read_scheda_manutenzione);
}
// The id is the only value bound, so any further condition, such as the owning project, has to be
// part of the statement's own SQL.
Result<Relazione> query_relazione(Statement& stmt, const Param& id) {
    return query_first(stmt, {id}, read_relazione);
}

}  // namespace db
