// The maker's catalogue of price lists: reading it, with its six-hour copy.
//
// Owns: the JSON form of `CatalogoVista`, `fetch_catalogo`, the catalogue's address and the
// command `catalogo_prezzari`.
// Guarantees: (1) the copy in `app_meta` is replaced only by a server text that
// `parse_catalogo` accepted, text first, then its Unix seconds; (2) a copy younger than 21,600
// seconds answers without a request unless forced, a time stamp in the future or unreadable
// makes it stale; (3) when the server cannot be reached, the copy (of any age) is shown with
// "online" false and a note; (4) the `Db` lock is never held during the request.
#pragma once

#include <string>

#include "core/json.h"
#include "db/catalogo_prezzari.h"
#include "ipc/command.h"

void append_json(std::string& out, const CatEdizioneVista& entry);
void append_json(std::string& out, const CatalogoVista& view);

// "https://download.tarvomelin.it/catalogo.json", or TARVOMELIN_CATALOGO_URL when set.
std::string catalogo_url();
// The PEM file named by TARVOMELIN_CA_FILE: the only authorities trusted for the catalogue and
// the downloads; empty for the system store.
std::string catalogo_ca_file();

// The blocking work of `catalogo_prezzari`.
Result<CatalogoVista> fetch_catalogo(App& app, bool forza);

// {"forza": bool} → `CatalogoVista`, on the pool.
Result<AsyncWork> catalogo_prezzari(CommandContext& ctx);
