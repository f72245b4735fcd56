// The data and the amounts of a progress statement's payment certificate.
//
// Owns: `DatiSal`, `DatiSalRiga`, `QuotaSubappaltatore`, `RecuperoAnticipazione`, `Ritenuta`,
// `SvincoloGaranzia`, `ImportiCertificato` and the functions that fill them.
// Guarantees: (1) `load_dati_sal` is the one loader of every statement document and of the
// subcontractors' quotas; it reads under the caller's hold of the `Db` lock and writes nothing;
// (2) the previous statement of a statement is always the one of the same bill with the highest
// `numero` below its own, never chosen by date; (3) a stored suspension of the advance recovery
// counts only while the statement's date lies in the legal window and the project is not funded
// by PNRR; (4) every amount goes through the exact decimal rounding of importi/ (cents, ties
// away from zero); (5) a database error is always returned, never read as a default (a project
// whose PNRR flag cannot be read is not taken as "not PNRR"); (6) one chain of amounts: the
// certificate and the short private statement of a statement that recovers an advance or keeps
// the project's own retention ask the same amount, computed by the same function.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conti/ribasso.h"
#include "core/app_error.h"
#include "db/records_progetti.h"
#include "export/documento.h"

// The public works' guarantee retention on every payment, per cent of the works.
inline constexpr double kRitenutaPubblicaPct = 0.5;

// The guarantee retention a project's statements apply: the public one, or the project's own (a
// private contract's clause) with its legal ground as the user wrote it.
struct Ritenuta {
    double pct = kRitenutaPubblicaPct;
    bool propria = false;
    std::optional<std::string> riferimento;  // only with `propria`; none when not given
};

// The retention of `project`: its own when it sets a percentage, the public one otherwise. A
// reference made only of blanks counts as none.
Ritenuta ritenuta_progetto(const Project& project);

// One row of a statement as its documents print it (a snapshot of the bill, see `SalRiga`).
struct DatiSalRiga {
    std::optional<std::string> codice;
    std::string descrizione;
    std::optional<std::string> um;
    double prezzo = 0.0;
    double qta_eseguita = 0.0;  // cumulative, from the start of the works up to this statement
    double qta_totale = 0.0;    // the row's contract quantity
    std::optional<std::string> riga_id;  // none for a row typed inside the statement
    // From the bill row: a safety row (outside the discount) and the labour share, per cent.
    bool sicurezza = false;
    double incidenza_mdo = 0.0;
    // The bill row's chapter as the bill groups its rows (`chiave_capitolo`); none for a row
    // typed inside the statement or whose bill row is gone.
    std::optional<std::string> capitolo = std::nullopt;
    // A row of a lump-sum bill, billed by its executed percentage: its bill's kind.
    bool a_corpo = false;
};

// One subcontract's share of a statement.
struct QuotaSubappaltatore {
    std::string subappaltatore;         // as stored; the Italian "no name" text when blank
    bool diretto = false;               // the contracting authority pays the subcontractor
    std::optional<std::string> motivo;  // dictionary key of the ground: "sub.diretto.a" / b / c
    double importo = 0.0;   // share of the works executed up to this statement, net of the discount
    ImportiLavori importi;  // that share under the discount's rule; `importi.netto` is `importo`
    std::int64_t righe = 0;  // statement rows with a positive quota
};

// The recovery of the advance payment on one statement. All zero (and not suspended) when the
// advance percentage is 0 or negative. No statement recovers more than the advance less what
// the statements before it recovered.
struct RecuperoAnticipazione {
    double pct = 0.0;
    double recupero = 0.0;  // charged on this statement; 0 when suspended here
    double residuo = 0.0;   // left unrecovered by suspensions up to this statement; never < 0
    bool sospeso = false;
    // The advance granted: `pct` of the statement's rows at their contract quantities.
    double anticipazione = 0.0;
    double recuperato_prima = 0.0;  // what the statements before this one recovered
};

// A day-work list as a statement prints it (the lists the contract's statements booked).
struct ListaEconomiaStampata {
    std::string titolo;
    std::optional<std::string> data;
    std::int64_t sal_numero = 0;
    struct Riga {
        std::string tipo;
        std::string descrizione;
        std::optional<std::string> um;
        double qty = 0.0;
        double tariffa = 0.0;
        double prezzo = 0.0;  // net unit price, not rounded
        double importo = 0.0;
    };
    std::vector<Riga> righe;
    double importo = 0.0;
};

// Everything a statement document needs; a plain value owned by the caller.
struct DatiSal {
    std::string nome_progetto;
    std::string titolo_computo;
    std::vector<DatiSalRiga> righe;  // in `posizione` order
    std::vector<QuotaSubappaltatore> quote_subappaltatori;
    IntestazioneDocumento intestazione;  // its `lingua` is the document language
    std::optional<std::string> committente;
    std::optional<std::string> data;  // as stored, not reformatted
    std::int64_t numero = 0;
    double totale_precedente = 0.0;  // the previous statement's net amount; 0 without one
    // The net amount of each statement this one follows, when more than one (bills that kept
    // their own statements before one statement took the whole contract): each is deducted net of
    // its own retention. Empty: `totale_precedente` alone.
    std::vector<double> precedenti;
    Ribasso ribasso;  // the project's tender discount
    double anticipazione_pct = 0.0;
    double recupero = 0.0;
    double residuo = 0.0;
    double anticipazione = 0.0;     // the advance granted on the contract
    double recuperato_prima = 0.0;  // what the statements before this one recovered
    double garanzia_importo = 0.0;
    bool a_corpo = false;  // every row is of a lump-sum bill
    // A statement of the whole contract: every contract bill and the day-work it booked.
    bool contratto = false;
    std::vector<ListaEconomiaStampata> economie;  // booked by this statement and those before it
    double economia = 0.0;                        // their amount, net of the discount
    bool sospeso = false;
    bool partite = true;
    Ritenuta ritenuta;
    std::string project_id;
    std::string computo_id;
    std::string sal_id;
};

// The release of the final guarantee: progress in percent (0 to 100, not rounded) and the
// amount that may be released (at most 80 % of the guarantee, rounded to cents).
struct SvincoloGaranzia {
    double avanzamento = 0.0;
    double svincolabile = 0.0;
};

// The amounts of the payment certificate, in the order both certificates print them.
struct ImportiCertificato {
    // The works to date and the contract under the tender discount (`calc_importi_lavori`):
    // the maturato and the contract amount are their net figures.
    ImportiLavori lavori;
    ImportiLavori contratto;
    double importo_contrattuale = 0.0;
    double maturato = 0.0;      // rounded to cents for every certificate
    double ritenuta_pct = 0.0;  // the retention applied, per cent
    double ritenute = 0.0;      // `ritenuta_pct` of the maturato
    double netto = 0.0;
    double acconti_precedenti = 0.0;  // the previous amount net of its retention
    double recupero = 0.0;
    double acconto = 0.0;  // to be paid on this statement
    SvincoloGaranzia svincolo;
};

// True when a suspension of the advance recovery is allowed for a statement dated `data`: no
// date, a text shorter than 10 bytes, or one whose first 10 bytes do not sort after
// "2026-12-31" byte by byte. Never fails.
bool check_limite_sospensione(const std::optional<std::string>& data);

// Whether the project of the bill `computo_id` is funded by PNRR (its `pnrr` not 0). No such
// bill or project counts as not funded; a database error is returned.
Result<bool> progetto_pnrr_del_computo(sqlite3* conn, std::string_view computo_id);

// Everything about the statement `sal_id`. Not found: "sal ", "computo " or "progetto " and the
// id; any query failure is its Db error. Needs the SQL function `imp`. Once a payment
// certificate of the statement is in the register with what it printed (`stampa_congelata`),
// that is what the statement prints again: its header, names, retention reference and guarantee,
// whatever the project says since.
Result<DatiSal> load_dati_sal(sqlite3* conn, std::string_view sal_id);

// What a payment certificate prints from its project and bill besides the statement's own
// figures, as a JSON text for the register: the header (with the document language), the
// project's and bill's names, the client, the retention's reference and the guarantee. The
// advance and retention percentages are not in it: the project refuses changing them once a
// certificate is issued, since every later statement repeats them.
std::string stampa_congelata(const DatiSal& d);

// Puts back into `d` what `stampa` (a `stampa_congelata` text) recorded; a member it lacks, or a
// text that does not read as such an object, leaves `d`'s own.
void applica_stampa_congelata(DatiSal& d, std::string_view stampa);

// The recovery of the advance at `pct` percent on the statement numbered `numero` of the bill
// `computo_id`, walking every statement of the bill up to it, on the net amounts (the advance is
// `pct` of the net contract amount). With `pct` ≤ 0 nothing is read.
Result<RecuperoAnticipazione> calc_recupero_anticipazione(sqlite3* conn,
                                                          std::string_view computo_id,
                                                          std::int64_t numero, double pct);

// The percentages a lump-sum statement prints for a row: its contract amount's share of the
// contract amount `contrattuale` (not rounded), and the executed percentage the row is billed at
// (`percentuale_corpo`, four decimals); 0 where the base is 0.
double aliquota_riga_corpo(const DatiSalRiga& riga, double contrattuale);
double eseguito_riga_corpo(const DatiSalRiga& riga);

// The amount of a statement row on every paper of the statement: `calc_importo_sal`, the
// contract amount × the executed percentage for a row of a lump-sum bill, the executed
// quantity × the price otherwise.
double importo_riga_sal(const DatiSalRiga& riga);

// Whether the statement prints its works in sections by kind ("Lavori a corpo", "Lavori a
// misura", "Lavori in economia"): rows of both kinds, or day-work. A statement of one kind
// without day-work prints as it always did.
bool sal_a_sezioni(const DatiSal& dati);

// (0, 0) when the guarantee or the contract amount is 0 or negative.
SvincoloGaranzia calc_svincolo_garanzia(double garanzia, double maturato,
                                        double importo_contrattuale);

// `importo` net of a retention of `ritenuta_pct` per cent, computed exactly and rounded to cents;
// a non-finite amount comes back unchanged.
double netto_ritenute(double importo, double ritenuta_pct);

// Why a balance or a payment is negative, as the papers and the screen say it: the advance still
// to recover is deducted, the works went below a statement already paid (its quantities are
// lower), or the payments already made exceed what is due.
enum class CausaNegativo { Anticipazione, Calo, Acconti };

// Why the payment (or the recovery) of a statement's chain `c` is negative: the works below the
// previous statement's, else a recovery larger than what the statement adds, else the previous
// payments above the net (the retention is rounded to the cent on each statement); none when
// nothing is negative.
std::optional<CausaNegativo> causa_negativo_certificato(const DatiSal& dati,
                                                        const ImportiCertificato& c);
// The works to date and the contract of the statement's rows under its discount, by the one rule
// `calc_importi_lavori`.
ImportiLavori importi_lavori_sal(const DatiSal& dati);
ImportiLavori importi_contratto_sal(const DatiSal& dati);

// The certificate's chain of amounts from the statement's data, at the retention of `dati`.
ImportiCertificato calc_importi_certificato(const DatiSal& dati);

// The chain of the short statement for private works, net of VAT. When the project recovers an
// advance or keeps its own retention, it is the certificate's chain itself (the same retention,
// the previous payments net of it, the same recovery), so a client who follows the short
// statements pays what the certificates ask; otherwise no retention and no recovery: the works
// to date less the previous statement's amount.
ImportiCertificato calc_importi_privato(const DatiSal& dati);
