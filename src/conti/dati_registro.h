// The data of the accounts register of a bill brought up to one progress statement, and of the
// final account that closes the bill on its last statement.
//
// Owns: `DatiRegistro`, `load_dati_registro`, `DatiContoFinale`, `AttoVicenda`,
// `load_dati_conto_finale`, `load_righe_contabili` and the three amounts of the final account.
// Guarantees: (1) every statement is taken with its cumulative quantities, so the register of
// statement n and the final account are complete on their own; (2) a register never lists a
// statement numbered above its own; (3) the loaders only read, under the caller's hold of the
// `Db` lock, and return nothing partial: the first failing step is the answer; (4) the previous
// statement is the one of the same bill with the highest number below, never chosen by date.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
};

// One works-direction act told in the final account.
struct AttoVicenda {
    std::string titolo;  // the title of its kind
    std::optional<std::string> data;
    std::string oggetto;  // possibly empty
};

// The final account of a bill, closed on its last statement.
struct DatiContoFinale {
    std::string progetto_nome;
    std::string computo_titolo;
    std::vector<RigaContabile> righe;  // the last statement's rows, in position order
    std::vector<StatoEmesso> stati;    // every statement of the bill, by number, net
    ImportiStato importi;              // the last statement's figures under the discount
    std::vector<AttoVicenda> atti;     // undated first, then by date text, then position
    IntestazioneDocumento intestazione;
    std::optional<std::string> data_chiusura;  // the last statement's date as stored
    // What was paid on account: the net amount (under the tender discount) of the statement before
    // the last one, net of the project's retention: the figure the last certificate deducts; 0
    // with a single statement.
    double acconti = 0.0;
    // The advance still to repay at the close: the advance granted (on the last statement's
    // contract amount) less what the statements before the last one recovered; none when the
    // project grants no advance.
    std::optional<double> anticipazione;
};

// The rows of the statement `sal_id`, in position order, zero quantities included.
Result<std::vector<RigaContabile>> load_righe_contabili(sqlite3* conn, std::string_view sal_id);

// The register of the statement `sal_id`. Not found: "sal ", "computo " or "progetto " and the
// id; any other failure is the Db error. Needs the SQL function `imp`.
Result<DatiRegistro> load_dati_registro(sqlite3* conn, std::string_view sal_id);

// The final account of the bill `computo_id`. Not found: "computo " or "progetto " and the id,
// or "per il conto finale serve almeno uno stato di avanzamento" for a bill without statements.
Result<DatiContoFinale> load_dati_conto_finale(sqlite3* conn, std::string_view computo_id);

// The amounts of the final account: the net works of the last statement (`importi`), the payments
// on account, the advance still to repay (none without an advance) and the balance left to the
// contractor, which keeps the retentions held until the end (negative when the deductions exceed
// the last statement).
struct ImportiContoFinale {
    double ammontare = 0.0;
    double acconti = 0.0;
    std::optional<double> anticipazione;
    double saldo = 0.0;
};

ImportiContoFinale calc_importi_conto_finale(const DatiContoFinale& dati);

// The amount of an accounted row: `calc_importo_sal`, so the register and the final account bill
// a lump-sum row as the statement does (its contract amount × its executed percentage).
double importo_riga_contabile(const RigaContabile& r);

// The sum, in list order from zero, of the rows' amounts `importo_riga_contabile`; not rounded
// further.
double somma_importi_righe(const std::vector<RigaContabile>& righe);
