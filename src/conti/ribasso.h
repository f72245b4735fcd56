// The tender discount and the one rule by which every amount of the accounts is taken net of it.
//
// Owns: `Ribasso`, `VoceLavori`, `ImportiLavori`, `ImportiStato`, `ribasso_progetto`,
// `calc_importi_lavori`, the loaders of a statement's figures under that rule and the per-rate
// taxable amounts of the contract (`load_imponibili_contratto`).
// Guarantees: (1) `calc_importi_lavori` is the only place where the discount is applied: every
// screen and paper of the accounts (certificates, statements, register, final account, advance,
// retention) takes its net figures from it; (2) the discount is computed once, on the amount of
// the whole statement subject to it, and rounded to cents once, never row by row; (3) with a
// discount of 0 the net amount is the cent-rounded sum of the rows, as before the discount
// existed; (4) the loaders read under the caller's hold of the `Db` lock and write nothing; a
// database error is returned, never a default.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "db/load.h"
#include "db/records_progetti.h"
#include "export/documento.h"

// The tender discount of a contract: its percentage (0 to 100, as typed) and whether the labour
// cost stays out of the amount it applies to.
struct Ribasso {
    double pct = 0.0;
    bool manodopera_esclusa = false;
};

// The discount of `project`'s contract.
Ribasso ribasso_progetto(const Project& project);

// Whether any figure of the accounts differs from the gross amount: a positive discount.
inline bool con_ribasso(const Ribasso& r) {
    return r.pct > 0.0;
}

// One row as the rule takes it: its amount at the bill's prices (already in cents), whether it
// is a safety row and its labour share in per cent.
struct VoceLavori {
    double importo = 0.0;
    bool sicurezza = false;
    double incidenza_mdo = 0.0;
};

// The amounts of a set of rows under the discount, all in cents:
// lavori (A) = the rows at the bill's prices; sicurezza (S) = the safety rows, whole;
// manodopera (M) = the labour of the other rows, each row's share rounded, only when kept out;
// soggetto (B) = A − S − M; ribasso (D) = B × pct ÷ 100 rounded once; netto = A − D.
struct ImportiLavori {
    double lavori = 0.0;
    double sicurezza = 0.0;
    double manodopera = 0.0;
    double soggetto = 0.0;
    double ribasso = 0.0;
    double netto = 0.0;
};

ImportiLavori calc_importi_lavori(std::span<const VoceLavori> voci, const Ribasso& ribasso);

// The figures of one progress statement: its works executed to date and its contract, both
// under the discount of its project.
struct ImportiStato {
    Ribasso ribasso;
    ImportiLavori eseguito;
    ImportiLavori contratto;
};

// The figures of the statement `sal_id`. Rows typed inside the statement (no bill row, or one
// since deleted) are neither safety nor labour. Not found: "sal " and the id.
Result<ImportiStato> load_importi_stato(sqlite3* conn, std::string_view sal_id);

// The statement of the account of `computo_id` (the bill and the contract bill it varies, one
// numbering) numbered highest below `numero`, or none.
Result<std::optional<std::string>> sal_precedente(sqlite3* conn, std::string_view computo_id,
                                                  std::int64_t numero);

// The net works to date of the statement before `numero` in the account of `computo_id`; 0
// without one.
Result<double> netto_stato_precedente(sqlite3* conn, std::string_view computo_id,
                                      std::int64_t numero);

// The statements of the account of `computo_id` (a variant's list its contract bill's first)
// numbered up to `numero`, by number, each with its net works to date (the register's and the
// final account's list of statements).
Result<std::vector<StatoEmesso>> load_stati_netti(sqlite3* conn, std::string_view computo_id,
                                                  std::int64_t numero);

// The contract of a project as awarded: the rows of its bills that count in the quadro economico,
// at their quantities, under its discount.
struct ContrattoProgetto {
    Ribasso ribasso;
    ImportiLavori importi;
};

// Not found: "progetto " and the id.
Result<ContrattoProgetto> load_contratto_progetto(sqlite3* conn, std::string_view project_id);

// The taxable amount of the works at each VAT rate of `project_id`, the list
// `sum_importi_per_aliquota` gives: as it is without a discount; under one, each rate's works net
// of its share of the contract's discount, since VAT is due on the contract as awarded. Each
// rate's share is its own amount subject to the discount at the discount's percentage, rounded
// to cents, and the cent that rounding leaves over goes to the rate with the largest amount
// subject to it, so the rates add up to the net contract amount exactly. Rates in ascending
// order, compared exactly; a rate whose works at the bill's prices are 0 is left out.
// Not found: "progetto " and the id.
Result<std::vector<ImponibileAliquota>> load_imponibili_contratto(sqlite3* conn,
                                                                  std::string_view project_id);
