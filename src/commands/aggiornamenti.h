// The three commands of the program's own updates: the check, the download and installation,
// and the restart that runs the installed version.
//
// Guarantees: (1) neither the check nor the installation touches the database; (2) every failure
// reaches the page as "errore: " followed by one of "updater non configurato: ",
// "controllo aggiornamenti non riuscito: " or "aggiornamento non riuscito: " and the cause;
// (3) the check fails, rather than answering "no update", when the manifest cannot be fetched or
// read, so a check asked from the menu can say it could not check; (4) the installation sends
// "aggiornamento-avanzamento" {scaricati, totale} for every block downloaded.
#pragma once

#include "ipc/command.h"

// Asynchronous. Null when the program is up to date, else {versione, url, note}, where `url` is
// the manual-download address of that version.
Result<AsyncWork> check_app_update(CommandContext& ctx);

// Asynchronous. True when a newer version was downloaded and installed over the program folder,
// false when there was none.
Result<AsyncWork> install_app_update(CommandContext& ctx);

// Ends the main loop and, once everything is closed, starts the program again with the same
// arguments and environment. Answers null (the page is gone by then).
Result<JsonOut> riavvia_app(CommandContext& ctx);
