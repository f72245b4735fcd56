// The field rules that look at more than one row: what a project backup or a safety copy brings
// back of the bills' variant links, the statements' numbers and their executed quantities, judged
// over the whole archive before anything is written.
//
// Owns: `RigheTraLoro` (the little the rules need of each row, gathered while the archive is
// read), `GiudizioTraRighe` and `giudica_tra_righe`.
// Guarantees: (1) a bill's link to the bill it varies (`computo_variato_id`) is kept only when it
// names another bill of the archive, of the same project, and lies on no loop of links (where no
// link can be told the wrong one, every link of the loop goes); otherwise the field is left
// empty; (2) a statement's number
// is kept only when it is at most the count of the project's statements, ledger rows and issued
// payment certificates plus one, and no other statement of the same contract (the bill at the top
// of its chain of kept links) keeps it: of two, the one whose certificate was issued, else the one
// nearer the contract bill, else the first in the file; a statement not kept is refused with its
// rows; (3) an executed quantity keeps three decimals, or, in a lump-sum bill, is a
// percentage of at most four decimals of the row's contract quantity (as the statement's editor
// makes it), binary residue aside (`decimali_entro`), and its amount at the row's price stays
// within the limit of a stored number; otherwise the field is left empty; (4) each
// refusal is told as the per-column rules tell theirs: "tabella T, campo C, riga N: " (N from 1 in
// the file's list), why, and what became of it; (5) nothing is read or written but the gathered
// rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "backup/table_rows.h"

// One row of the tables the rules read. `riga` is its place in the file's list (from 0), `posto`
// whatever the caller uses to find it again (the place among the rows it keeps).
struct ComputoLetto {
    std::string id;
    std::string project_id;
    std::optional<std::string> variato;  // `computo_variato_id`
    bool a_corpo = false;
    std::size_t riga = 0;
    std::size_t posto = 0;
};
struct SalLetto {
    std::string id;
    std::string computo_id;
    std::int64_t numero = 0;
    std::size_t riga = 0;
    std::size_t posto = 0;
};
struct RigaSalLetta {
    std::string id;
    std::string sal_id;
    double qta_totale = 0;
    double prezzo = 0;
    std::optional<double> qta_eseguita;  // none: the row leaves it to its default
    std::size_t riga = 0;
    std::size_t posto = 0;
    std::optional<bool> a_corpo;  // the row's own kind; none: its statement's bill's
};

struct RigheTraLoro {
    std::vector<ComputoLetto> computi;
    std::vector<SalLetto> sal;
    std::vector<RigaSalLetta> sal_righe;
    // By project: the ledger rows, and the payment certificates of the register with a number.
    std::map<std::string, std::int64_t> pagamenti;
    std::map<std::string, std::int64_t> certificati;
    // The statements whose payment certificate was issued (in the ledger or the register).
    std::set<std::string> sal_emessi;
};

// What becomes of the gathered rows, each list by `posto`.
struct GiudizioTraRighe {
    std::set<std::size_t> varianti_tolte;       // computi whose `computo_variato_id` goes
    std::set<std::size_t> sal_rifiutati;        // statements refused
    std::set<std::size_t> righe_sal_rifiutate;  // their rows, refused with them
    std::set<std::size_t> eseguite_tolte;       // sal_righe whose `qta_eseguita` goes
    std::set<std::string> id_rifiutati;         // the ids of the refused records
    // The rows refused and the fields emptied, by table: (table, `posto`) and its columns.
    std::set<std::pair<std::string, std::size_t>> rifiutate() const;
    std::map<std::pair<std::string, std::size_t>, std::vector<std::string>> svuotati() const;
    std::vector<std::string> avvisi;  // the reports, in the order above
};

// Whether the rules read the rows of `tabella`.
bool letta_tra_righe(std::string_view tabella);

// Adds row `riga` of `tabella`, kept as `posto`, to what the rules read, when they read that
// table: `valore` answers the value the row gives a column, none when it gives none. A row without
// the values its table's rules need (an id, a link) is left to the other checks.
void raccogli_riga(RigheTraLoro& righe, std::string_view tabella, std::size_t riga,
                   std::size_t posto,
                   const std::function<const SqlValue*(std::string_view colonna)>& valore);

// Judges `righe` by the rules of the header's guarantees.
GiudizioTraRighe giudica_tra_righe(const RigheTraLoro& righe);

// The kinds of payment certificate of the register whose number the count of guarantee 2 takes.
bool e_certificato_di_pagamento(std::string_view tipo);
