/*
 * Maps rows of the accounting and site-journal tables by column position, so the numbers in each
 * reader are a contract with the column list its query selects. Every field is strict: the first
 * one that cannot be read ends the reader with its error. Types give only partial protection,
 * since two neighbouring columns of the same kind can be swapped in a SELECT without any error,
 * leaving the values in the wrong fields. A change to a column list therefore has to be made
 * together with its reader.
 */
#include "db/readers.h"

namespace db {

// Positions 0 to 18 follow `CERTIFICATO_COLUMNS`. The five amounts at 12 to 16 are all reals, so a
// shift among them would pass unnoticed. The dates read with `get_opt_text` may be NULL; the other
// texts may not.
Result<Certificato> read_certificato(const Row& row) {
    Certificato c;
    c.id = TRY(get_text(row, 0));
    c.project_id = TRY(get_text(row, 1));
    c.tipo = TRY(get_text(row, 2));
    c.data = TRY(get_opt_text(row, 3));
    c.contratto_estremi = TRY(get_text(row, 4));
    c.data_consegna = TRY(get_opt_text(row, 5));
    c.data_ultimazione = TRY(get_opt_text(row, 6));
    c.giorni_contratto = TRY(get_i64(row, 7));
    c.giorni_proroga = TRY(get_i64(row, 8));
    c.giorni_sospensione = TRY(get_i64(row, 9));
    c.lavorazioni_residue = TRY(get_text(row, 10));
    c.termine_residue = TRY(get_opt_text(row, 11));
    c.importo_contratto = TRY(get_f64(row, 12));
    c.importo_lavori = TRY(get_f64(row, 13));
    c.penale_importo = TRY(get_f64(row, 14));
    c.penale_mille = TRY(get_f64(row, 15));
    c.rata_saldo = TRY(get_f64(row, 16));
    c.presenti = TRY(get_text(row, 17));
    c.note = TRY(get_text(row, 18));
    return c;
}

// Positions 0 to 11 follow `FATTURA_COLUMNS`. `visto` and `data_visto` are read independently: a
// set flag without a date is accepted as it is.
Result<Fattura> read_fattura(const Row& row) {
    Fattura f;
    f.id = TRY(get_text(row, 0));
    f.computo_id = TRY(get_text(row, 1));
    f.numero = TRY(get_text(row, 2));
    f.data = TRY(get_opt_text(row, 3));
    f.emittente = TRY(get_text(row, 4));
    f.descrizione = TRY(get_text(row, 5));
    f.imponibile = TRY(get_f64(row, 6));
    f.iva = TRY(get_f64(row, 7));
    f.visto = TRY(get_flag(row, 8));
    f.data_visto = TRY(get_opt_text(row, 9));
    f.note = TRY(get_text(row, 10));
    f.posizione = TRY(get_i64(row, 11));
    return f;
}

// Unlike the certificate's date, the day's `data` is a required text, so a row with a NULL date
// makes no record.
Result<GiornaleGiorno> read_giornale_giorno(const Row& row) {
    GiornaleGiorno g;
    g.id = TRY(get_text(row, 0));
    g.project_id = TRY(get_text(row, 1));
    g.data = TRY(get_text(row, 2));
    g.lavorazioni = TRY(get_text(row, 3));
    g.operai = TRY(get_text(row, 4));
    g.operai_n = TRY(get_i64(row, 5));
    g.attrezzatura = TRY(get_text(row, 6));
    g.provviste = TRY(get_text(row, 7));
    g.meteo = TRY(get_text(row, 8));
    g.idrometriche = TRY(get_text(row, 9));
    g.ordini = TRY(get_text(row, 10));
    g.relazioni = TRY(get_text(row, 11));
    g.verbali = TRY(get_text(row, 12));
    g.contestazioni = TRY(get_text(row, 13));
    g.varianti = TRY(get_text(row, 14));
    g.note = TRY(get_text(row, 15));
    return g;
}

Result<ListaSettimanale> read_lista_settimanale(const Row& row) {
    ListaSettimanale l;
    l.id = TRY(get_text(row, 0));
    l.project_id = TRY(get_text(row, 1));
    l.data_inizio = TRY(get_text(row, 2));
    l.note = TRY(get_text(row, 3));
    return l;
}

// The seven day values sit together after `um`: day n is at position 6 + n, so `g1` is at 7, `g3`
// at 9 and `g7` at 13, with `posizione` following at 14. A column inserted before them moves all
// of these numbers.
Result<RigaSettimanale> read_riga_settimanale(const Row& row) {
    RigaSettimanale r;
    r.id = TRY(get_text(row, 0));
    r.lista_id = TRY(get_text(row, 1));
    r.tipo = TRY(get_text(row, 2));
    r.nominativo = TRY(get_text(row, 3));
    r.qualifica = TRY(get_text(row, 4));
    r.lavorazione = TRY(get_text(row, 5));
    r.um = TRY(get_text(row, 6));
    r.g1 = TRY(get_f64(row, 7));
    r.g2 = TRY(get_f64(row, 8));
    r.g3 = TRY(get_f64(row, 9));
    r.g4 = TRY(get_f64(row, 10));
    r.g5 = TRY(get_f64(row, 11));
    r.g6 = TRY(get_f64(row, 12));
    r.g7 = TRY(get_f64(row, 13));
    r.posizione = TRY(get_i64(row, 14));
    return r;
}

Result<Certificato> query_certificato(Statement& stmt, const Param& id) {
    return query_first(stmt, {id}, read_certificato);
}

// The order of the arguments matters: `p1` goes to the statement's first parameter and `p2` to its
// second.
Result<GiornaleGiorno> query_giornale_giorno(Statement& stmt, const Param& p1, const Param& p2) {
    return query_first(stmt, {p1, p2}, read_giornale_giorno);
}

// Takes a span because the number of parameters varies with the caller's SQL; it must match what
// the statement expects.
Result<ListaSettimanale> query_lista_settimanale(Statement& stmt, std::span<const Param> params) {
    return query_first(stmt, params, read_lista_settimanale);
}

Result<RigaSettimanale> query_riga_settimanale(Statement& stmt, const Param& id) {
    return query_first(stmt, {id}, read_riga_settimanale);
}

}  // namespace db
