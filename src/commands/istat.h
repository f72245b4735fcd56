// The ISTAT index archive as the page sees it: its state, one month, values by hand, emptying and
// the download from ISTAT.
//
// Owns: the JSON forms of `IndiciTolStato`, `IndiceTol`, `IndiciTolMese` and
// `EsitoScaricaIndici`, the service's address and the six `indici_tol_*` commands.
// Guarantees: (1) `tol` is read as 0..255 and anything else is refused by the argument reader
// before any database work; (2) the download never holds the `Db` lock during the request and
// runs on the pool.
#pragma once

#include <string>

#include "ipc/command.h"
#include "istat/scarica_indici.h"

void append_json(std::string& out, const IndiciTolStato& stato);
void append_json(std::string& out, const IndiceTol& indice);
void append_json(std::string& out, const IndiciTolMese& mese);
void append_json(std::string& out, const EsitoScaricaIndici& esito);

// "https://esploradati.istat.it", or TARVOMELIN_ISTAT_URL when set, with the CA file of
// TARVOMELIN_CA_FILE.
RichiestaIstat richiesta_istat();

// No arguments → `IndiciTolStato`.
Result<JsonOut> cmd_indici_tol_stato(CommandContext& ctx);
// {mese} → `IndiciTolMese` (any text: a malformed month simply has no values).
Result<JsonOut> cmd_indici_tol_mese(CommandContext& ctx);
// {mese, tol, valore} → `IndiciTolStato` after storing the value by hand.
Result<JsonOut> cmd_indici_tol_a_mano(CommandContext& ctx);
// {mese, tol} → `IndiciTolStato` after removing that value if it was entered by hand.
Result<JsonOut> cmd_indici_tol_a_mano_togli(CommandContext& ctx);
// No arguments → `IndiciTolStato` of the emptied archive.
Result<JsonOut> cmd_indici_tol_svuota(CommandContext& ctx);
// No arguments → `EsitoScaricaIndici`, on the pool.
Result<AsyncWork> indici_tol_scarica(CommandContext& ctx);
