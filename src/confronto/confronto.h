// The comparison of competing offers: two or more bills of quantities of a project, each the
// offer of one firm (the bill's title is the firm's name), matched item by item.
//
// Owns: `VoceOfferta`, `RigaConfronto`, `EsitoOfferta`, `ConfrontoPreventivi`, `Offerta`,
// `chiave_confronto`, `load_voci_offerta`, `confronta_offerte` and `confronta_computi`.
// Guarantees: (1) nothing here writes to the database; (2) every row has exactly one price and
// one amount entry per offer, absent where the offer lacks the item; (3) rows keep the order in
// which their items were first seen, offer after offer; (4) ties (lowest price, best offer) go
// to the earlier offer; (5) two groups of one offer that fall on one key are added together, so
// no amount of an offer is ever dropped from its total.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"

// One grouped item of one offer, as loaded from the bill's rows.
struct VoceOfferta {
    std::string codice;         // trimmed; empty when the rows have none
    std::string descrizione;    // trimmed
    std::string um;             // trimmed; empty when none
    double qty = 0;             // sum of the grouped rows' quantities
    double prezzo = 0;          // the rows' unit price as kept; when the grouped rows have
                                // different prices, `totale` / `qty` rounded to cents (0 when
                                // `qty` is 0)
    double totale = 0;          // sum of the grouped rows' rounded amounts (calc_importo)
    bool prezzo_misto = false;  // the grouped rows have different prices
};

struct RigaConfronto {
    std::string codice;
    std::string descrizione;
    std::string um;
    double qty = 0;                             // the quantity of the first offer that has the item
    std::vector<std::optional<double>> prezzi;  // one per offer
    std::vector<std::optional<double>> importi;  // one per offer: the bill's amount of the item
    std::optional<std::size_t> piu_bassa;        // offer with the lowest price
};

struct EsitoOfferta {
    std::string nome;
    double totale = 0;
    std::size_t voci_mancanti = 0;
    double valore_mancante = 0;  // the missing rows at the lowest-price offer's amounts
    double totale_riallineato = 0;
};

struct ConfrontoPreventivi {
    std::vector<RigaConfronto> righe;
    std::vector<EsitoOfferta> esiti;
    std::optional<std::size_t> migliore;  // lowest realigned total
    bool ci_sono_buchi = false;
};

// One offer: the bill it comes from and its name (the bill's title).
struct Offerta {
    std::string computo_id;
    std::string nome;
};

// The matching key of an item: the code trimmed of Unicode white space with A–Z lower-cased;
// without a code, the description's words joined by one blank, fully lower-cased.
std::string chiave_confronto(const VoceOfferta& voce);

// The items of bill `computo_id` on the caller's locked connection, grouped by code (or, without
// a code, by description), trimmed of blanks and ASCII lower-cased as SQLite does, in the order
// of each group's first position. A group's texts are those of its first row. Failures: Db.
Result<std::vector<VoceOfferta>> load_voci_offerta(sqlite3* conn, std::string_view computo_id);

// Compares the offers. `voci` holds exactly one item list per offer, in the same order; a
// mismatch is a programming error and stops the program.
ConfrontoPreventivi confronta_offerte(const std::vector<Offerta>& offerte,
                                      std::vector<std::vector<VoceOfferta>> voci);

// Reads bills `computo_ids` in the given order (their titles and items) and compares them.
// Failures: Other "per confrontare servono almeno due preventivi" before anything is read, the
// NotFound "computo <id>" of the first unknown bill, Db.
Result<ConfrontoPreventivi> confronta_computi(sqlite3* conn,
                                              const std::vector<std::string>& computo_ids);

// The refusal of fewer than two offers, shared by every caller that checks it early.
Status richiedi_due_offerte(std::size_t quante);
