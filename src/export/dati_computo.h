// The printed rows of a project's bills, as the documents receive them.
//
// Owns: `RigaStampa`, `ComputoStampa`, `DatiProgetto`, `DatiComputoDoc`, `DatiLibretto`,
// `RigaLibretto`, `MisuraLibretto`, `GruppoIva`, the printed-rows query, `map_riga_stampa`, the
// loaders `load_computi_qe`, `load_righe_computo_doc` and `load_libretto`, and the VAT sums of a
// bill and of a project.
// Guarantees: (1) the loaders only read, on the caller's locked connection; (2) a missing
// project is the NotFound error "progetto <id>"; a failing statement, step or column (a NULL
// quantity, price or labour share, a non-integer safety flag) is the Db error and no partial
// record is returned.
#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "db/records_progetti.h"
#include "db/rows.h"
#include "db/sqlite.h"
#include "export/documento.h"

// One printed row of a bill, in the columns' order of the printed-rows query.
struct RigaStampa {
    std::optional<std::string> codice;
    std::string descrizione;
    std::optional<std::string> um;
    double qty = 0;
    double prezzo_unitario = 0;
    std::optional<std::string> capitolo;
    double incidenza_mdo = 0;
    bool sicurezza = false;
    std::optional<double> iva;
    // The price list of the row's item: its name, followed by its year unless the name already
    // ends with it; none for a row not linked to an item of an existing list.
    std::optional<std::string> prezzario;
    std::optional<std::string> sic_voce;
};

// One bill of the quadro economico with its printed rows.
struct ComputoStampa {
    std::string titolo;
    std::vector<RigaStampa> righe;
};

// The bills of a project that count in the quadro economico (`nel_qe` = 1), by position then
// title, each with its rows in position order; and the project's data the documents print.
struct DatiProgetto {
    std::string nome;
    std::vector<ComputoStampa> computi;
    IntestazioneDocumento intestazione;
    std::optional<std::string> committente;
    std::optional<std::string> luogo;
    double iva_default = 0;
    bool split_payment = false;
};

// One bill with its printed rows and the project's data the bill documents print.
struct DatiComputoDoc {
    std::string progetto;  // the project's name
    std::string titolo;
    std::vector<RigaStampa> righe;
    IntestazioneDocumento intestazione;
    std::optional<std::string> committente;
    std::optional<std::string> luogo;
    double iva_default = 0;
    bool split_payment = false;
};

// One measurement line as the measurements book prints it.
struct MisuraLibretto {
    std::optional<std::string> descrizione;
    std::optional<double> parti;
    std::optional<double> lung;
    std::optional<double> larg;
    std::optional<double> hpeso;
    bool negativo = false;
    double quantita = 0;  // `calc_quantita_misura` of the line
};

// One row of the measurements book with its lines in position order.
struct RigaLibretto {
    std::optional<std::string> codice;
    std::string descrizione;
    std::optional<std::string> um;
    double qty = 0;
    double prezzo_unitario = 0;
    std::vector<MisuraLibretto> misure;
};

struct DatiLibretto {
    std::string progetto;
    std::string titolo;
    std::vector<RigaLibretto> righe;
    IntestazioneDocumento intestazione;
};

// One VAT rate of a bill: the taxable amount rounded to cents, and the VAT on the unrounded sum.
struct GruppoIva {
    double aliquota = 0;
    double imponibile = 0;
    double iva = 0;
};

// The printed-rows query of one bill (?1 = the bill's id).
extern const char* const kQueryRigheStampa;

// Maps one row of the printed-rows query by column position. `sic_voce` that cannot be read
// counts as absent; every other unreadable column is the Db error.
Result<RigaStampa> map_riga_stampa(const db::Row& row);

// Loads the project `project_id` with its bills in the quadro economico. NotFound "progetto
// <id>" for an unknown project.
Result<DatiProgetto> load_computi_qe(sqlite3* conn, std::string_view project_id);

// Loads the bill `computo_id` with its printed rows and its project's data. NotFound "computo
// <id>" or "progetto <id>"; any other failure is the Db error.
Result<DatiComputoDoc> load_righe_computo_doc(sqlite3* conn, std::string_view computo_id);

// Loads the bill `computo_id` with its rows and their measurement lines, for the measurements
// book. Failures as `load_righe_computo_doc`.
Result<DatiLibretto> load_libretto(sqlite3* conn, std::string_view computo_id);

// The id, code, description, unit, quantity and price of one row of the measurements-book query.
struct RigaLibrettoLetta {
    std::string id;
    RigaLibretto riga;
};
Result<RigaLibrettoLetta> read_riga_libretto(const db::Row& row);

// Every measurement line of a running "SELECT * FROM misure ..." query, by `read_misura`; the
// first unreadable row ends the list with its Db error.
Result<std::vector<Misura>> collect_misure(db::Statement& stmt, std::string_view riga_id);

// The VAT groups of the bill, highest rate first. A row without a rate takes the project's
// default; rates closer than 1e-9 share a group (the first row's rate names it); a group's VAT
// is the percentage of its taxable amount rounded to cents.
std::vector<GruppoIva> group_iva_per_aliquota(const DatiComputoDoc& dati);

// The works of `righe`: their amounts summed in row order and rounded to cents.
double totale_lavori_righe(const std::vector<RigaStampa>& righe);

// What a bill's totals print under its works: the labour (every row's amount at its labour share)
// and the safety costs (the amounts of the safety rows), each summed in row order and rounded to
// cents. The bill's PDF, Word and Excel files print these two figures.
struct QuoteLavori {
    double manodopera = 0;
    double sicurezza = 0;
};
QuoteLavori quote_lavori_righe(const std::vector<RigaStampa>& righe);

// The bill's VAT: the groups' VAT summed and rounded to cents.
double sum_iva_computo(const DatiComputoDoc& dati);

// The project's VAT on the works: the rows of all its bills grouped by rate as one bill's are,
// the groups' VAT summed and rounded to cents. It is the quadro economico's VAT on the same
// rows, so every document of the project states one figure.
double sum_iva_progetto(const DatiProgetto& dati);
