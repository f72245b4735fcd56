// Writing one bill of quantities as an XPWE file.
//
// Owns: `XpweExport`, `RigaXpwe`, `write_xpwe`, the row loaders `load_righe_xpwe` and
// `load_misure_xpwe`, `escape_xml` and `filter_non_blank`.
// Guarantees: (1) `write_xpwe` is deterministic: the same input gives the same bytes; (2) the
// text written is UTF-8 XML 1.0: the characters XML forbids are dropped and "&", "<", ">" and the
// double quote are escaped; (3) numbers are written locale-free in the shortest fixed notation
// that reads back to the same double (12.5, 0.010048), a non-finite value as 0; (4) every row
// becomes one price item and one bill item of the same number, so a reader can match them without
// looking at codes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "db/rows.h"
#include "xpwe/reader.h"

// One row of the exported bill.
struct RigaXpwe {
    std::string descrizione;
    std::vector<XpweMisura> misure;
    std::optional<std::string> codice;
    std::optional<std::string> um;
    std::optional<std::string> capitolo;
    double qty = 0.0;  // as stored, never recomputed from the lines
    double prezzo_unitario = 0.0;
    double incidenza_mdo = 0.0;
};

struct XpweExport {
    std::string titolo;
    std::string comune;
    std::string oggetto;
    std::string committente;
    std::vector<RigaXpwe> righe;
};

// A row read for the export and the id that finds its lines.
struct RigaXpweLetta {
    std::string id;
    RigaXpwe riga;
};

// The rows of "SELECT id, codice, descrizione, um, qty, prezzo_unitario, incidenza_mdo,
// capitolo FROM righe_computo WHERE computo_id=?1 ORDER BY posizione", without their lines; the
// first row-reading error (a NULL number among them) ends it.
Result<std::vector<RigaXpweLetta>> load_righe_xpwe(db::Rows& rows);

// The lines of "SELECT descrizione, parti, lung, larg, hpeso, negativo FROM misure WHERE
// riga_id=?1 ORDER BY posizione"; the first row-reading error ends it.
Result<std::vector<XpweMisura>> load_misure_xpwe(db::Rows& rows);

// The text when it is present and not blank after trimming white space, else none.
std::optional<std::string> filter_non_blank(const std::optional<std::string>& text);

// "&", "<", ">" and the double quote as entities (in that order), the characters XML 1.0
// forbids dropped (tab, line feed and carriage return stay), everything else as it is.
std::string escape_xml(std::string_view text);

// The whole XPWE file of `export` as UTF-8 bytes.
std::string write_xpwe(const XpweExport& export_data);
