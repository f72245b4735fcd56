// Safety copies of the whole archive: the copies folder, the list, a copy now, into a chosen
// folder or when one is due, and the description of one archive file.
//
// Owns: the commands `cartella_copie_sicurezza`, `apri_cartella_copie`, `elenco_copie_sicurezza`,
// `copia_sicurezza_ora`, `copia_sicurezza_in`, `copia_sicurezza_se_serve`,
// `scheda_copia_sicurezza`, `ripristina_copia_sicurezza` and `listini_da_riscaricare`.
// Guarantees: (1) the six that read or write archives run on the pool, their arguments read and
// checked (`cartella`, `percorso`: absolute, no NUL) before the work is handed over; (2) the
// automatic copy never fails: whatever goes wrong is written to standard error and the answer is
// null.
#pragma once

#include <functional>

#include "ipc/command.h"

struct App;

// The check that the data folder and its database are still the ones the program opened
// (`verifica_cartella`), for the work that writes long after the command began (a copy, a
// restore, an import): none when the program holds no folder's lock.
std::function<Status()> controllo_cartella_dati(const App& app);

Result<JsonOut> cmd_cartella_copie_sicurezza(CommandContext& ctx);
// Creates the folder and opens it; "apertura della cartella: " and the cause on failure.
Result<JsonOut> cmd_apri_cartella_copie(CommandContext& ctx);
Result<AsyncWork> elenco_copie_sicurezza(CommandContext& ctx);
Result<AsyncWork> copia_sicurezza_ora(CommandContext& ctx);
Result<AsyncWork> copia_sicurezza_in(CommandContext& ctx);
Result<AsyncWork> copia_sicurezza_se_serve(CommandContext& ctx);
Result<AsyncWork> scheda_copia_sicurezza(CommandContext& ctx);
// Restores the archive `percorso`; after the replacement the print header kept in memory is
// read again from the restored settings.
Result<AsyncWork> ripristina_copia_sicurezza(CommandContext& ctx);
// The names of the price lists installed from the catalogue, which a copy does not carry, in
// byte order.
Result<JsonOut> cmd_listini_da_riscaricare(CommandContext& ctx);
