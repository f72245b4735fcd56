// The data of the accounts register of a bill brought up to one progress statement, and of the
// final account that closes the bill's account (the bill with the contract bill it varies, or the
// variant that carries it on) on its last statement.
//
// Owns: `DatiRegistro`, `load_dati_registro`, `DatiContoFinale`, `AttoVicenda`,
// `PagamentoEmesso`, `load_dati_conto_finale`, `load_righe_contabili`, the amounts of the final
// account and the balance proposed by the certificate of regular execution (`PropostaSaldo`).
// Guarantees: (1) every statement is taken with its cumulative quantities, so the register of
// statement n and the final account are complete on their own; (2) a register never lists a
// statement numbered above its own; (3) the loaders only read, under the caller's hold of the
// `Db` lock, and return nothing partial: the first failing step is the answer; (4) the previous
// statement is the one of the same account with the highest number below, never chosen by date;
// (5) the final account deducts each issued payment certificate of its account once, and the
// advance paid, those payments and its balance add up to its works to the cent.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conti/dati_sal.h"
#include "conti/ribasso.h"
#include "core/app_error.h"
#include "export/documento.h"

// In a `RigaContabile` of these documents `primo` is the unit price and `secondo` the executed
// quantity from the start of the works.
inline double prezzo_di(const RigaContabile& r) {
    return r.primo;
}
inline double qta_di(const RigaContabile& r) {
    return r.secondo;
}

// The register of one statement; `riepilogo` holds two or more chapters, or none.
struct DatiRegistro {
    std::string progetto_nome;
    std::string computo_titolo;
    std::vector<StatoEmesso> stati;  // the bill's statements numbered up to this one, net
    ImportiStato importi;            // this statement's figures under the discount
    std::vector<RiepilogoCapitolo> riepilogo;
    std::vector<RigaContabile> righe;  // every row of the statement, in position order
    IntestazioneDocumento intestazione;
    std::optional<std::string> data;  // the statement's date as stored
    std::int64_t numero = 0;
    // The day-work lists a statement of the contract booked up to this one, net of the discount.
    std::vector<ListaEconomiaStampata> economie;
    double economia = 0.0;
};

// One works-direction act told in the final account.
struct AttoVicenda {
    std::string titolo;  // the title of its kind
    std::optional<std::string> data;
    std::string oggetto;  // possibly empty
};

// A payment certificate the final account deducts: one in the register of issued documents for
// a statement of the account (the bill and the contract bill it varies).
struct PagamentoEmesso {
    std::int64_t numero = 0;  // its statement
    std::string nome_file;
    std::string emesso_il;  // the register's UTC time
    double importo = 0.0;   // the payment it asked
    double recupero = 0.0;  // the advance it recovered
    double lavori = 0.0;    // the works to date of its statement
};

// The final account of a bill, closed on the last statement of its account: a contract bill
// whose variant holds statements closes on the variant.
struct DatiContoFinale {
    std::string progetto_nome;
    std::string computo_titolo;
    std::vector<RigaContabile> righe;  // the last statement's rows, in position order
    std::vector<StatoEmesso> stati;    // every statement of the account, by number, net
    ImportiStato importi;              // the last statement's figures under the discount
    std::vector<AttoVicenda> atti;     // undated first, then by date text, then position
    IntestazioneDocumento intestazione;
    std::optional<std::string> data_chiusura;  // the last statement's date as stored
    std::int64_t numero_chiusura = 0;          // the last statement's number
    // Every payment certificate of the account that is in the register, by statement number.
    std::vector<PagamentoEmesso> pagamenti;
    // The advance paid to the contractor; none when the project grants no advance.
    std::optional<double> anticipazione;
    // What the issued certificates recovered of it.
    double anticipazione_recuperata = 0.0;
    // The day-work the contract's statements booked, net of the discount by its own rule.
    double economia = 0.0;
};

// The rows of the statement `sal_id`, in position order, zero quantities included.
Result<std::vector<RigaContabile>> load_righe_contabili(sqlite3* conn, std::string_view sal_id);

// The register of the statement `sal_id`. Not found: "sal ", "computo " or "progetto " and the
// id; any other failure is the Db error. Needs the SQL function `imp`.
Result<DatiRegistro> load_dati_registro(sqlite3* conn, std::string_view sal_id);

// The final account of the bill `computo_id`. Not found: "computo " or "progetto " and the id,
// or "per il conto finale serve almeno uno stato di avanzamento" for a bill without statements.
Result<DatiContoFinale> load_dati_conto_finale(sqlite3* conn, std::string_view computo_id);

// The amounts of the final account: the net works of the last statement (`importi`), the
// advance paid, the payments of the issued certificates, and the balance left to the contractor,
// so that advance + payments + balance = works to the cent. The balance keeps the retentions
// held until the end and recovers what of the advance the certificates did not; it is negative
// when the deductions exceed the works, and then `cause` says why.
struct ImportiContoFinale {
    double economia = 0.0;  // the day-work in `ammontare`, net of the discount by its own rule
    double ammontare = 0.0;
    std::optional<double> anticipazione;  // paid; none without an advance
    double acconti = 0.0;                 // the issued certificates' payments
    std::optional<double> da_recuperare;  // the advance the certificates left to recover
    double saldo = 0.0;
    std::vector<PagamentoEmesso> pagamenti;
    std::vector<CausaNegativo> cause;  // empty unless `saldo` < 0
    // With `CausaNegativo::Calo`: the paid statement the works went below, and by how much.
    std::int64_t calo_sal = 0;
    double calo = 0.0;
};

ImportiContoFinale calc_importi_conto_finale(const DatiContoFinale& dati);

// The amount of an accounted row: `calc_importo_sal`, so the register and the final account bill
// a lump-sum row as the statement does (its contract amount × its executed percentage).
double importo_riga_contabile(const RigaContabile& r);

// The sum, in list order from zero, of the rows' amounts `importo_riga_contabile`; not rounded
// further.
double somma_importi_righe(const std::vector<RigaContabile>& righe);

// The balance the certificate of regular execution proposes: the final account's balance less
// the delay penalty, with where each figure comes from.
struct PropostaSaldo {
    std::string computo;      // the bill the account closes on
    std::int64_t numero = 0;  // the statement it closes on
    double saldo = 0.0;       // the final account's balance
    double penale = 0.0;
    double rata = 0.0;  // saldo − penale, rounded to cents
};

// The proposal for the project `project_id` with the penalty `penale`: its account is the one of
// the bill holding the project's latest statement (a contract bill's account closing on its
// variant); none when the project has no statement.
Result<std::optional<PropostaSaldo>> proposta_rata_saldo(sqlite3* conn, std::string_view project_id,
                                                         double penale);
