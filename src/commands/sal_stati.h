// Progress statements (SAL): the statements of a bill, their rows, their two flags and the
// subcontractors' quotas.
//
// Owns: the JSON forms of `Sal`, `SalRiga` and `QuotaSubappaltatore`, `create_sal` and the
// commands `list_sal`, `create_sal`, `delete_sal`, `set_sal_recupero_sospeso`,
// `set_sal_data`, `list_sal_righe`, `update_sal_riga`, `set_sal_partite` and
// `quote_subappaltatori_sal`.
// Guarantees: (1) these commands are the only writers of `sal` and `sal_righe` besides the
// sample project and the copy or restore of whole projects; (2) a new statement takes the next
// number of its bill and a snapshot of the bill's rows, each row starting from the executed
// quantity of the previous statement (highest number below, never by date), all under one hold
// of the `Db` lock and in one transaction: a failure writes nothing; a statement carries on the
// rows of the previous one that hold work the bill no longer has, and is refused when it would
// start below it (a price or quantity lowered in the bill); (3) only `qta_eseguita`,
// `recupero_sospeso`, `partite` and the date ever change afterwards, and none of them once a
// payment certificate of the statement, or of a later statement of its bill (which deducts it),
// is in the register of issued documents: what a certificate printed stays as printed, and a
// correction goes into the next statement; (4) only the last statement of a bill can be
// deleted; (5) a refused quantity, flag, date or deletion leaves the database untouched.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "conti/dati_registro.h"
#include "conti/dati_sal.h"
#include "core/json.h"
#include "db/db.h"
#include "db/records_progetti.h"
#include "ipc/command.h"

// {"id","computoId","numero","data","note","recuperoSospeso","partite","createdAt","importo"}.
// The commands that answer statements (`list_sal`, `create_sal`, `set_sal_data`) add
// "importoPrecedente" (the net works of the previous statement of its account: a variant's first
// statement has its contract bill's last), "anticipazioneAllInizio" and
// "anticipazioneDaRecuperare": the advance still to recover when the statement starts and after
// its own recovery, as `calc_recupero_anticipazione` has them (0 without an advance), and
// "certificatoEmesso": {"nomeFile","emessoIl"} of the issued payment certificate that freezes
// it, or null; the last statement of its account (not of a contract bill whose variant holds
// statements) adds "contoFinale", the amounts of the final account that closes on it.
void append_json(std::string& out, const Sal& sal);
// Works under the tender discount:
// {"lavori","sicurezza","manodopera","soggetto","ribasso","netto"}.
void append_json(std::string& out, const ImportiLavori& importi);

// {"ammontare","anticipazione" (the advance paid; null without an advance),"acconti" (the issued
// certificates' payments),"daRecuperare" (the advance they left; null without an advance),
// "saldo","certificati": [{"numero","nomeFile","emessoIl","importo"}],"cause": a list of
// "anticipazione", "calo", "acconti" (why the balance is negative),"caloSal","calo"}.
void append_json(std::string& out, const ImportiContoFinale& conto);

// {"id","salId","rigaId","codice","descrizione","um","prezzo","qtaTotale","qtaEseguita",
// "posizione","importo","importoTotale"}.
void append_json(std::string& out, const SalRiga& riga);

// {"subappaltatore","diretto","motivo","importo","righe","importi"}.
void append_json(std::string& out, const QuotaSubappaltatore& quota);

// Makes the next statement of the bill `computo_id` dated `data` and answers it read back. A
// variant's statements continue its contract bill's: the number follows the contract's last, and
// the executed quantities are carried over from it. A date that is not a calendar day ("data non
// valida: «TEXT»") or that comes before the previous dated statement's is refused, as an unknown
// bill is by the foreign key (the Db error); so is a statement of a contract bill whose variant
// holds statements ("sal.err.contrattoVariato"), and, unless `conferma`, the first statement of a
// bill of a project where other bills have issued payment certificates ("sal.err.primoConEmessi",
// naming them). A refusal writes nothing.
Result<Sal> create_sal(const DbLock& lock, std::string_view computo_id,
                       const std::optional<std::string>& data, bool conferma = false);

Result<JsonOut> cmd_list_sal(CommandContext& ctx);
Result<JsonOut> cmd_create_sal(CommandContext& ctx);
// Answers null whether or not a statement had the id. Refused ("sal.err.nonUltimo") when a later
// statement of the bill exists; the last one goes even when its certificate was issued (the
// interface asks first).
Result<JsonOut> cmd_delete_sal(CommandContext& ctx);
Result<JsonOut> cmd_set_sal_recupero_sospeso(CommandContext& ctx);
Result<JsonOut> cmd_list_sal_righe(CommandContext& ctx);
// {id, qtaEseguita} or, for a row of a lump-sum bill, {id, percentuale}: answers the statement's
// new amount as a number. A percentage is stored as the quantity `quantita_corpo` makes of it,
// so that the row reads back the percentage typed. Refused before anything is written: a
// negative or non-finite value, a quantity of more than three decimals or a percentage of more
// than four ("com.numeroDecimali", as the field says), a percentage on a measured bill, and any
// change once the statement is frozen by an issued certificate ("sal.err.certificato", naming
// the certificate and its day).
Result<JsonOut> cmd_update_sal_riga(CommandContext& ctx);
Result<JsonOut> cmd_set_sal_partite(CommandContext& ctx);
// {id, data: ISO date or null} -> the statement read back. Refused: a text that is not a real
// calendar day ("data non valida: «TEXT»"), a change once a certificate of the bill has been
// recorded since the statement was created, and a date before the previous dated statement's or
// after the next one's (the message names both); an unknown id is "stato di avanzamento " and
// the id. Each refusal of a date carries its dictionary key for the interface.
Result<JsonOut> cmd_set_sal_data(CommandContext& ctx);
Result<JsonOut> cmd_quote_subappaltatori_sal(CommandContext& ctx);
