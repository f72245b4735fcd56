// The ledger of payments: what each issued payment certificate paid, recorded once beside its
// entry in the register of issued documents and read by every later figure of its contract.
//
// Owns: `pagamenti_emessi` (its rows, never edited), `PagamentoRegistrato`,
// `contratto_del_computo`, `annota_pagamento`, `annota_pagamenti_mancanti` and the readers of the
// ledger. Guarantees: (1) a contract is the bill at the top of a chain of variants, found by
// following `computo_variato_id` up to a bill that varies none (or one that is gone, or already
// seen: a loop ends there), so a contract bill and every variant that carries it on share one key;
// (2) one row per statement whose certificate was issued, made with the figures that certificate
// printed (the first registered of its papers decides whether it is the public or the private
// one); a row is only ever added, never changed; (3) the readers only read, under the caller's
// hold of the `Db` lock; a database error is returned, never read as "nothing paid".
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"

// One payment of the ledger, as its certificate printed it.
struct PagamentoRegistrato {
    std::string id;
    std::string project_id;
    std::optional<std::string> contratto_id;  // none when its contract bill did not travel
    std::optional<std::string> sal_id;        // none once its statement is gone from a copy
    std::int64_t sal_numero = 0;
    std::optional<std::string> sal_data;
    bool privato = false;  // the short statement for private works
    std::string nome_file;
    std::string emesso_il;      // the register's UTC time of its first paper
    double lavori = 0.0;        // the works to date at the bill's prices
    double ribasso = 0.0;       // the discount taken on them
    double maturato = 0.0;      // the works to date net of the discount
    double ritenuta_pct = 0.0;  // the retention it applied, per cent
    double ritenute = 0.0;
    double netto = 0.0;               // maturato less its retention
    double precedente = 0.0;          // the previous statement's net works it deducted
    double acconti_precedenti = 0.0;  // "Acconti già corrisposti" as it printed them
    double anticipazione = 0.0;       // the advance granted on the contract
    double recupero = 0.0;            // the advance it recovered
    double recuperato = 0.0;          // the advance recovered up to it, itself included
    double residuo = 0.0;             // what suspensions left owed after it
    bool sospeso = false;             // its recovery was suspended
    double acconto = 0.0;             // the amount it asked to be paid
};

// The contract of `computo_id`: the bill at the top of its chain of variants (guarantee 1);
// `computo_id` itself when it varies none.
Result<std::string> contratto_del_computo(sqlite3* conn, std::string_view computo_id);

// Records the payment of the statement `sal_id` when one of its certificates is in the register
// and the ledger has no row for it yet; nothing otherwise (the statement gone, no certificate).
Status annota_pagamento(sqlite3* conn, std::string_view sal_id);

// Records every issued certificate whose statement is there and the ledger lacks, by contract
// and number: a file from before the ledger gets the figures its certificates printed.
Status annota_pagamenti_mancanti(sqlite3* conn);

// The payments of the contract `contratto_id`, by statement number.
Result<std::vector<PagamentoRegistrato>> pagamenti_del_contratto(sqlite3* conn,
                                                                 std::string_view contratto_id);

// Every payment of the project `project_id`, whatever its contract, by statement number.
Result<std::vector<PagamentoRegistrato>> pagamenti_del_progetto(sqlite3* conn,
                                                                std::string_view project_id);

// The highest statement number the ledger holds for the project `project_id`, 0 without one.
Result<std::int64_t> ultimo_numero_pagato_progetto(sqlite3* conn, std::string_view project_id);

// The ledger's row of the statement `sal_id`, none when its certificate is not issued.
Result<std::optional<PagamentoRegistrato>> pagamento_del_sal(sqlite3* conn,
                                                             std::string_view sal_id);

// The highest statement number the ledger holds for the contract `contratto_id`, 0 without one.
Result<std::int64_t> ultimo_numero_pagato(sqlite3* conn, std::string_view contratto_id);

// Whether another contract of the project `project_id` than `contratto_id` issued a certificate
// that granted an advance before `contratto_id` issued any: the advance is paid once per
// project, to the contract that certified first, and no other bill grants a second one.
Result<bool> anticipazione_altrove(sqlite3* conn, std::string_view project_id,
                                   std::string_view contratto_id);
