// The one guard of what was issued: every write that would change a figure an issued payment
// certificate printed asks it first.
//
// Owns: `Toccato`, `controlla_emessi`, `controlla_emessi_libretto`, `data_certificata_libretto`,
// `CertificatoEmesso`, `certificato_del_sal` and `certificati_del_progetto`.
// Guarantees: (1) a certificate belongs to the statement whose id the register recorded with it
// (`documenti_emessi.sal_id`), never to one found by time or by number: a statement deleted and
// made again is another statement, frozen by nothing; (2) a statement is frozen by its own
// certificate and by the certificate of any later statement of its bill or of a variant made
// from it, which deducts what it certified; (3) a refusal names a certificate's file and the day
// it was recorded (its own certificate first, else the earliest); (4) reads only, on the
// caller's connection under its hold of the `Db` lock.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"

// A payment certificate in the register: the number of its statement, its file's name and the
// UTC time it was recorded.
struct CertificatoEmesso {
    std::int64_t sal_numero = 0;
    std::string nome_file;
    std::string emesso_il;
    // The same certificate registered again after it (printed again, or in another format).
    std::int64_t ristampe = 0;
};

// What a write is about to change, with the id it names.
enum class Toccato {
    Sal,             // a statement's rows, quantities, percentages or switches (id: the statement)
    RigaSal,         // one row of a statement (id: the row of `sal_righe`)
    DataSal,         // a statement's date (id: the statement)
    Computo,         // a bill's lump-sum switch, or the bill itself going (id: the bill)
    Progetto,        // the project's percentages and funding (id: the project)
    Subappalto,      // a subcontract's name, grounds of direct payment or the subcontract going
    RigaSubappalto,  // a subcontract's share of a bill row (id: the row of `righe_computo`)
    // A bill row's safety flag, or its labour share where labour stays out of the discount:
    // under a tender discount they decide the amount the discount is taken on (id: the row of
    // `righe_computo`).
    SicurezzaRiga,
    ManodoperaRiga,
    // A day-work list, or one of its items, booked by a statement (id: the list).
    ListaEconomia,
};

// The certificate that printed what `cosa` names, refused with its file and day in the words of
// ipc/rifiuti.h; nothing when no issued certificate printed it (or the id names nothing).
Status controlla_emessi(sqlite3* conn, Toccato cosa, std::string_view id);

// The lines of the measurements book that an issued certificate's statement accounted are
// frozen: refuses a line of the bill row `riga_id` dated `data` when a certificate of that row's
// bill (or of a variant made from it) was issued for a statement dated on or after it, naming
// the first such statement's certificate. `esistente` says whether the line is already in the
// book (changed or deleted: "lib.err.certificata") or new, or moved there
// ("lib.err.dataCertificata"). A certificate whose statement is gone keeps the day it recorded.
Status controlla_emessi_libretto(sqlite3* conn, std::string_view riga_id, std::string_view data,
                                 bool esistente);

// The last day of the book of `computo_id`'s rows that an issued certificate accounted (lines
// dated up to it are frozen); none when no certificate of the bill or its variants is issued.
Result<std::optional<std::string>> data_certificata_libretto(sqlite3* conn,
                                                             std::string_view computo_id);

// The certificate that freezes the statement `sal_id` (guarantee 2), none when none does.
Result<std::optional<CertificatoEmesso>> certificato_del_sal(sqlite3* conn,
                                                             std::string_view sal_id);

// Every payment certificate in the register of the project `project_id`, its statement there
// or not, oldest first, once each: its first registration, with the count of those that came
// after it for the same statement (`ristampe`). A certificate is told by its statement
// (`sal_id`), else by its bill and number, else it stands alone.
Result<std::vector<CertificatoEmesso>> certificati_del_progetto(sqlite3* conn,
                                                                std::string_view project_id);
