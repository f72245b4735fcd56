/*
 * Turns single result rows into the records for projects, contacts, bills of quantities, their
 * measurements and progress statements. Each reader looks its columns up by name, so the order of
 * a SELECT does not matter but the names it yields do. A column read through TRY is required, and
 * a failed read ends the function with that error instead of a half-filled record. Columns read
 * through a default helper get a fixed fallback, which keeps older project files readable. Most
 * values are copied as stored; statement amounts are the exception, being rounded or calculated
 * here with the shared amount functions.
 */
#include "db/readers.h"

#include "importi/importi.h"

namespace db {

// The fallbacks below decide how an older file behaves in every later calculation, so changing one
// changes the meaning of projects already saved. A newly added column needs a default read here,
// whereas moving an existing one from TRY to a default would hide a failed read behind a plausible
// value.
Result<Project> read_project(const Row& row) {
    Project p;
    p.id = TRY(get_text_by_name(row, "id"));
    p.name = TRY(get_text_by_name(row, "name"));
    p.client = TRY(get_opt_text_by_name(row, "client"));
    p.location = TRY(get_opt_text_by_name(row, "location"));
    p.iva_default = TRY(get_f64_by_name(row, "iva_default"));
    p.status = TRY(get_text_by_name(row, "status"));
    p.archived = TRY(get_flag_by_name(row, "archived"));
    p.ente = TRY(get_opt_text_by_name(row, "ente"));
    p.oggetto = TRY(get_opt_text_by_name(row, "oggetto"));
    p.cup = TRY(get_opt_text_by_name(row, "cup"));
    p.cig = TRY(get_opt_text_by_name(row, "cig"));
    p.rup = TRY(get_opt_text_by_name(row, "rup"));
    p.tecnico = TRY(get_opt_text_by_name(row, "tecnico"));
    // A missing column and a stored NULL both end as nullopt, so callers cannot tell an old file
    // from a field left blank.
    p.esecutore = column_or_default(get_opt_text_by_name(row, "esecutore"), std::nullopt);
    p.split_payment = TRY(get_flag_by_name(row, "split_payment"));
    p.doc_lang = TRY(get_opt_text_by_name(row, "doc_lang"));
    p.profilo = TRY(get_text_by_name(row, "profilo"));
    p.avvio_procedura =
        column_or_default(get_opt_text_by_name(row, "avvio_procedura"), std::nullopt);
    p.mese_aggiudicazione =
        column_or_default(get_opt_text_by_name(row, "mese_aggiudicazione"), std::nullopt);
    // Files from before the price-revision columns mean method B, the one the law proposes.
    p.metodologia_revisione =
        column_or_default(get_opt_text_by_name(row, "metodologia_revisione"), std::nullopt)
            .value_or("B");
    // Zero means no advance. The fallback is a plain number and not an empty optional, so code
    // using the project needs no separate case for old files.
    p.anticipazione_pct = or_default(get_f64_by_name(row, "anticipazione_pct"), 0.0);
    // The fallbacks of 15 and 10 are percentages, not fractions: code applying them has to divide
    // by 100.
    p.economia_spese_generali_pct =
        or_default(get_f64_by_name(row, "economia_spese_generali_pct"), 15.0);
    p.economia_utile_pct = or_default(get_f64_by_name(row, "economia_utile_pct"), 10.0);
    p.garanzia_importo = or_default(get_f64_by_name(row, "garanzia_importo"), 0.0);
    p.pnrr = or_default(get_flag_by_name(row, "pnrr"), false);
    // Stays empty rather than becoming 0.0, so that a percentage never entered remains distinct
    // from one explicitly set to zero.
    p.ritenuta_pct = or_default(get_opt_f64_by_name(row, "ritenuta_pct"), std::optional<double>());
    p.ritenuta_rif = column_or_default(get_opt_text_by_name(row, "ritenuta_rif"), std::nullopt);
    // Files from before the tender discount read as a contract without one.
    p.ribasso_pct = or_default(get_f64_by_name(row, "ribasso_pct"), 0.0);
    p.manodopera_senza_ribasso =
        or_default(get_flag_by_name(row, "manodopera_senza_ribasso"), false);
    p.created_at = TRY(get_text_by_name(row, "created_at"));
    p.updated_at = TRY(get_text_by_name(row, "updated_at"));
    return p;
}

Result<RubricaAnagrafica> read_rubrica_anagrafica(const Row& row) {
    RubricaAnagrafica r;
    r.id = TRY(get_text_by_name(row, "id"));
    r.label = TRY(get_text_by_name(row, "label"));
    r.client = TRY(get_opt_text_by_name(row, "client"));
    r.ente = TRY(get_opt_text_by_name(row, "ente"));
    r.rup = TRY(get_opt_text_by_name(row, "rup"));
    r.tecnico = TRY(get_opt_text_by_name(row, "tecnico"));
    r.created_at = TRY(get_text_by_name(row, "created_at"));
    return r;
}

// The three kinds of fallback differ on purpose: a bill without the newer columns counts as
// included through nel_qe, while its other flags are off and it points to no varied bill.
Result<Computo> read_computo(const Row& row) {
    Computo c;
    c.id = TRY(get_text_by_name(row, "id"));
    c.project_id = TRY(get_text_by_name(row, "project_id"));
    c.titolo = TRY(get_text_by_name(row, "titolo"));
    c.fase = TRY(get_opt_text_by_name(row, "fase"));
    c.posizione = TRY(get_i64_by_name(row, "posizione"));
    // True is the fallback here, unlike the flags below; with false, bills from older files would
    // read as left out.
    c.nel_qe = or_default(get_flag_by_name(row, "nel_qe"), true);
    c.a_corpo = or_default(get_flag_by_name(row, "a_corpo"), false);
    c.semplificata = or_default(get_flag_by_name(row, "semplificata"), false);
    c.computo_variato_id =
        column_or_default(get_opt_text_by_name(row, "computo_variato_id"), std::nullopt);
    c.contratto = or_default(get_flag_by_name(row, "contratto"), false);
    return c;
}

// Besides the stored fields, the row must carry a column named misure_count, so a query that
// selects a bill row without it fails at that TRY.
Result<RigaComputo> read_riga_computo(const Row& row) {
    RigaComputo r;
    r.id = TRY(get_text_by_name(row, "id"));
    r.computo_id = TRY(get_text_by_name(row, "computo_id"));
    r.codice = TRY(get_opt_text_by_name(row, "codice"));
    r.descrizione = TRY(get_text_by_name(row, "descrizione"));
    r.um = TRY(get_opt_text_by_name(row, "um"));
    r.qty = TRY(get_f64_by_name(row, "qty"));
    r.prezzo_unitario = TRY(get_f64_by_name(row, "prezzo_unitario"));
    r.voce_prezzo_id = TRY(get_opt_text_by_name(row, "voce_prezzo_id"));
    r.capitolo = TRY(get_opt_text_by_name(row, "capitolo"));
    r.sicurezza = TRY(get_flag_by_name(row, "sicurezza"));
    r.sic_voce = column_or_default(get_opt_text_by_name(row, "sic_voce"), std::nullopt);
    r.incidenza_mdo = TRY(get_f64_by_name(row, "incidenza_mdo"));
    r.iva = TRY(get_f64_by_name(row, "iva"));
    r.posizione = TRY(get_i64_by_name(row, "posizione"));
    r.misure_count = TRY(get_i64_by_name(row, "misure_count"));
    r.tol = TRY(get_opt_u8_by_name(row, "tol"));
    // Empty when no share is known; zero would read as a share that was actually given.
    r.quota_rifiuti =
        or_default(get_opt_f64_by_name(row, "quota_rifiuti"), std::optional<double>());
    return r;
}

// The factors stay optional, so a blank dimension can be told apart from a measured zero. The row
// is not multiplied out here, and a deduction is carried by the negativo flag with the factors
// left exactly as stored.
Result<Misura> read_misura(const Row& row) {
    Misura m;
    m.id = TRY(get_text_by_name(row, "id"));
    m.riga_id = TRY(get_text_by_name(row, "riga_id"));
    m.descrizione = TRY(get_opt_text_by_name(row, "descrizione"));
    m.parti = TRY(get_opt_f64_by_name(row, "parti"));
    m.lung = TRY(get_opt_f64_by_name(row, "lung"));
    m.larg = TRY(get_opt_f64_by_name(row, "larg"));
    m.hpeso = TRY(get_opt_f64_by_name(row, "hpeso"));
    m.negativo = TRY(get_flag_by_name(row, "negativo"));
    m.posizione = TRY(get_i64_by_name(row, "posizione"));
    return m;
}

Result<QeSomma> read_qe_somma(const Row& row) {
    QeSomma s;
    s.id = TRY(get_text_by_name(row, "id"));
    s.project_id = TRY(get_text_by_name(row, "project_id"));
    s.descrizione = TRY(get_text_by_name(row, "descrizione"));
    s.importo = TRY(get_f64_by_name(row, "importo"));
    s.posizione = TRY(get_i64_by_name(row, "posizione"));
    // An empty rate means the sum has none of its own recorded, which differs from a rate of 0.
    s.iva_pct = or_default(get_opt_f64_by_name(row, "iva_pct"), std::optional<double>());
    return s;
}

// The importo column has to be supplied by the query as a sum. Adding cents in binary floating
// point leaves tails, for example 0.10 + 0.20 gives 0.30000000000000004, and the final rounding to
// 2 decimals brings that back to 0.30.
Result<Sal> read_sal(const Row& row) {
    Sal s;
    s.id = TRY(get_text_by_name(row, "id"));
    s.computo_id = TRY(get_text_by_name(row, "computo_id"));
    s.numero = TRY(get_i64_by_name(row, "numero"));
    s.data = TRY(get_opt_text_by_name(row, "data"));
    s.note = TRY(get_opt_text_by_name(row, "note"));
    s.recupero_sospeso = or_default(get_flag_by_name(row, "recupero_sospeso"), false);
    // Falls back to true, so a statement from a file without this column keeps its partite
    // switched on.
    s.partite = or_default(get_flag_by_name(row, "partite"), true);
    s.created_at = TRY(get_text_by_name(row, "created_at"));
    s.contratto = or_default(get_flag_by_name(row, "contratto"), false);
    // The query sums amounts already rounded to cents; the sum is rounded once more.
    s.importo = round_importo(TRY(get_f64_by_name(row, "importo")), 2);
    return s;
}

// Both amounts are calculated from the quantities and the price of the same row, so they cannot
// drift from them. The calculations must stay after the reads they depend on.
Result<SalRiga> read_sal_riga(const Row& row) {
    SalRiga r;
    r.id = TRY(get_text_by_name(row, "id"));
    r.sal_id = TRY(get_text_by_name(row, "sal_id"));
    r.riga_id = TRY(get_opt_text_by_name(row, "riga_id"));
    r.codice = TRY(get_opt_text_by_name(row, "codice"));
    r.descrizione = TRY(get_text_by_name(row, "descrizione"));
    r.um = TRY(get_opt_text_by_name(row, "um"));
    r.prezzo = TRY(get_f64_by_name(row, "prezzo"));
    r.qta_totale = TRY(get_f64_by_name(row, "qta_totale"));
    r.qta_eseguita = TRY(get_f64_by_name(row, "qta_eseguita"));
    r.posizione = TRY(get_i64_by_name(row, "posizione"));
    // The column is called tipo_corpo although the field is a_corpo; a query has to yield that
    // name. The flag then selects how the amount below is calculated.
    r.a_corpo = TRY(get_flag_by_name(row, "tipo_corpo"));
    r.importo = calc_importo_sal(r.a_corpo, r.qta_eseguita, r.qta_totale, r.prezzo);
    r.importo_totale = calc_importo_quantita(r.qta_totale, r.prezzo);
    return r;
}

}  // namespace db
