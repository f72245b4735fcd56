// Row readers: one table row into one record, and the record queries that answer one record.
//
// Owns: the readers `read_<entity>`, the record queries `query_<entity>`, the column lists of
// the readers by position and the shared selections whose extra columns some readers need.
// Guarantees: (1) a reader reads its fields in the record's order, each with its kind (db/rows.h)
// and rule: a strict field that cannot be read ends the reader with that Db error and no record
// is made; a tolerant field (a column added by a migration) takes its default on any failure;
// (2) a reader looks at nothing but its row: no other table, no domain check, no trimming;
// (3) a record query binds its parameters, maps the first row and resets the statement; no row
// is the Db error "Query returned no rows" (turning that into a not-found is the caller's job);
// (4) readers by position need their column list first and in order; columns after it are
// ignored, a missing one is "Invalid column index: " and its position.
#pragma once

#include <span>
#include <string_view>

#include "db/records_cantiere.h"
#include "db/records_contabilita.h"
#include "db/records_prezzari.h"
#include "db/records_progetti.h"
#include "db/records_vari.h"
#include "db/rows.h"

namespace db {

// ---- Selections that carry a computed column -------------------------------------------------

// Bill rows with the count of their measurement lines; add " WHERE r.id=?1" or
// " WHERE r.computo_id=?1 ORDER BY r.posizione".
inline constexpr std::string_view RIGA_COMPUTO_SELECT =
    "SELECT r.*, (SELECT COUNT(*) FROM misure m WHERE m.riga_id = r.id) AS misure_count "
    "FROM righe_computo r";

// Progress statements with their amount; add " WHERE s.id=?1" or
// " WHERE s.computo_id=?1 ORDER BY s.numero".
inline constexpr std::string_view SAL_SELECT =
    "SELECT s.*, (SELECT COALESCE(SUM(imp_sal(COALESCE(r.a_corpo, c.a_corpo), "
    "r.qta_eseguita, r.qta_totale, "
    "r.prezzo)),0) FROM sal_righe r JOIN computi c ON c.id = s.computo_id WHERE r.sal_id=s.id) "
    "AS importo FROM sal s";

// Rows of progress statements with their lump-sum flag as `tipo_corpo` (the row's own, else its
// statement's bill's); add " WHERE r.sal_id=?1 ORDER BY r.posizione".
inline constexpr std::string_view SAL_RIGA_SELECT =
    "SELECT r.*, COALESCE(r.a_corpo, c.a_corpo) AS tipo_corpo FROM sal_righe "
    "r JOIN sal s ON s.id = r.sal_id "
    "JOIN computi c ON c.id = s.computo_id";

// Price lists with their item count; continue with " WHERE p.id=?1", " ORDER BY ..." or a join.
inline constexpr std::string_view PREZZARIO_SELECT =
    "SELECT p.*, (SELECT COUNT(*) FROM voci_prezzo v WHERE v.prezzario_id = p.id) AS voci_count\n"
    "         FROM prezzari p";

// Price-list items with their price list's name; continue with
// " FROM voci_prezzo v JOIN prezzari p ON p.id=v.prezzario_id ...".
inline constexpr std::string_view VOCE_PREZZO_SELECT =
    "SELECT v.id, v.prezzario_id, p.nome AS prezzario_nome, v.codice, v.descrizione, v.um, "
    "v.prezzo, v.capitolo, v.incidenza_mdo, v.introduzione, v.tol";

// ---- Column lists of the readers by position (replace "{}" with `with_columns`) ---------------

inline constexpr std::string_view CERTIFICATO_COLUMNS =
    "id, project_id, tipo, data, contratto_estremi, data_consegna, data_ultimazione, "
    "giorni_contratto, giorni_proroga, giorni_sospensione, lavorazioni_residue, termine_residue, "
    "importo_contratto, importo_lavori, penale_importo, penale_mille, rata_saldo, presenti, note";
inline constexpr std::string_view FATTURA_COLUMNS =
    "id, computo_id, numero, data, emittente, descrizione, imponibile, iva, visto, data_visto, "
    "note, posizione";
inline constexpr std::string_view GIORNALE_GIORNO_COLUMNS =
    "id, project_id, data, lavorazioni, operai, operai_n, attrezzatura, provviste, meteo, "
    "idrometriche, ordini, relazioni, verbali, contestazioni, varianti, note";
// The weekly list has no constant: its queries write "id, project_id, data_inizio, note".
inline constexpr std::string_view RIGA_SETTIMANALE_COLUMNS =
    "id, lista_id, tipo, nominativo, qualifica, lavorazione, um, g1, g2, g3, g4, g5, g6, g7, "
    "posizione";
inline constexpr std::string_view SUBAPPALTO_COLUMNS =
    "id, project_id, subappaltatore, piccola_impresa, inadempimento, su_richiesta, "
    "contratto_estremi, data_trasmissione, data_inizio, autorizzazione, note, posizione";
inline constexpr std::string_view CONDOMINIO_UNITA_COLUMNS =
    "id, project_id, nome, proprietario, millesimi, millesimi_uso, altezza, posizione";
inline constexpr std::string_view RIPARTO_COLUMNS =
    "id, project_id, titolo, criterio, computo_id, spesa, delibera, note, posizione";

// ---- Readers by name ---------------------------------------------------------------------------

// `metodologia_revisione` is "B" when its column is missing, NULL or not text.
Result<Project> read_project(const Row& row);
Result<RubricaAnagrafica> read_rubrica_anagrafica(const Row& row);
Result<Computo> read_computo(const Row& row);
// Needs `misure_count` (RIGA_COMPUTO_SELECT). `tol` outside 0..255 is a range error.
Result<RigaComputo> read_riga_computo(const Row& row);
Result<Misura> read_misura(const Row& row);
Result<QeSomma> read_qe_somma(const Row& row);
// Needs `importo` (SAL_SELECT); the amount is rounded to cents.
Result<Sal> read_sal(const Row& row);
// Needs `tipo_corpo` (SAL_RIGA_SELECT); the two amounts are computed with `calc_importo_sal` and
// `calc_importo_quantita`.
Result<SalRiga> read_sal_riga(const Row& row);

// Needs `voci_count` (PREZZARIO_SELECT).
Result<Prezzario> read_prezzario(const Row& row);
// Needs `prezzario_nome` (VOCE_PREZZO_SELECT). A `tol` that is not an integer 0..255 is none.
Result<VocePrezzo> read_voce_prezzo(const Row& row);
Result<Analisi> read_analisi(const Row& row);
Result<AnalisiComponente> read_analisi_componente(const Row& row);
// id, nome, mapping, created_at (all strict texts).
Result<ImportProfile> read_import_profile(const Row& row);

Result<DlAtto> read_dl_atto(const Row& row);
Result<ListaEconomia> read_lista_economia(const Row& row);
Result<VoceEconomia> read_voce_economia(const Row& row);
Result<FerriLista> read_ferri_lista(const Row& row);
Result<FerroVoce> read_ferro_voce(const Row& row);

Result<Preventivo> read_preventivo(const Row& row);
Result<PreventivoVoce> read_preventivo_voce(const Row& row);
Result<Allegato> read_allegato(const Row& row);
Result<SchedaManutenzione> read_scheda_manutenzione(const Row& row);
Result<Relazione> read_relazione(const Row& row);
Result<DocumentoEmesso> read_documento_emesso(const Row& row);

// ---- Readers by position -----------------------------------------------------------------------

Result<Certificato> read_certificato(const Row& row);
Result<Fattura> read_fattura(const Row& row);
Result<GiornaleGiorno> read_giornale_giorno(const Row& row);
// Positions 0..3: id, project_id, data_inizio, note.
Result<ListaSettimanale> read_lista_settimanale(const Row& row);
Result<RigaSettimanale> read_riga_settimanale(const Row& row);
Result<Subappalto> read_subappalto(const Row& row);
Result<CondominioUnita> read_condominio_unita(const Row& row);
Result<Riparto> read_riparto(const Row& row);

// ---- Record queries: bind the id, map the first row ------------------------------------------

Result<AnalisiComponente> query_analisi_componente(Statement& stmt, const Param& id);
Result<VocePrezzo> query_voce_prezzo(Statement& stmt, const Param& id);
// Maps id, nome, mapping, created_at itself (all strict texts).
Result<ImportProfile> query_import_profile(Statement& stmt, const Param& id);
Result<Certificato> query_certificato(Statement& stmt, const Param& id);
// Two parameters: the project's id and the day's date (or the row's id).
Result<GiornaleGiorno> query_giornale_giorno(Statement& stmt, const Param& p1, const Param& p2);
// The parameters it is given: the id alone, or the project's id and the week's first day.
Result<ListaSettimanale> query_lista_settimanale(Statement& stmt, std::span<const Param> params);
Result<RigaSettimanale> query_riga_settimanale(Statement& stmt, const Param& id);
Result<DlAtto> query_dl_atto(Statement& stmt, const Param& id);
Result<ListaEconomia> query_lista_economia(Statement& stmt, const Param& id);
Result<VoceEconomia> query_voce_economia(Statement& stmt, const Param& id);
Result<FerriLista> query_ferri_lista(Statement& stmt, const Param& id);
Result<FerroVoce> query_ferro_voce(Statement& stmt, const Param& id);
Result<Subappalto> query_subappalto(Statement& stmt, const Param& id);
Result<CondominioUnita> query_condominio_unita(Statement& stmt, const Param& id);
Result<Riparto> query_riparto(Statement& stmt, const Param& id);
Result<Preventivo> query_preventivo(Statement& stmt, const Param& id);
Result<PreventivoVoce> query_preventivo_voce(Statement& stmt, const Param& id);
Result<SchedaManutenzione> query_scheda_manutenzione(Statement& stmt, const Param& id);
Result<Relazione> query_relazione(Statement& stmt, const Param& id);

}  // namespace db
