// The maker's catalogue of price lists: the document as read, and its view against the installed
// lists.
//
// Owns: `Catalogo`, `CatListino`, `CatEdizione`, `CatalogoVista`, `CatEdizioneVista`,
// `parse_catalogo`, `build_catalogo_vista` and `verifica_pacchetto_catalogo`.
// Guarantees: (1) the document is read strictly: a key given twice, a missing required key, a
// value of the wrong type, a negative or fractional number where an unsigned integer is expected
// refuse the whole text, naming where; keys the program does not know are ignored; (2) a schema
// above 1 is refused by number; (3) building the view moves the validity date and act of
// installed editions forward to the catalogue's, never back; (4) entries come sorted by
// lower-cased name, then edition and revision from the highest, ties in catalogue order.
// The caller of `build_catalogo_vista` holds the `Db` lock.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"

struct CatEdizione {
    std::string edizione;
    std::optional<std::int64_t> anno;
    std::optional<std::uint32_t> revisione;  // none counts as 1
    std::string file;
    std::string sha256;
    std::uint64_t byte = 0;
    std::optional<std::int64_t> voci;
    std::optional<std::string> valido_fino;
    std::optional<std::string> proroga_atto;
};

struct CatListino {
    std::string id;
    std::string nome;
    std::optional<std::string> fonte;
    std::optional<std::string> regione;
    std::vector<CatEdizione> edizioni;
};

struct Catalogo {
    std::int64_t schema = 0;
    std::optional<std::string> generato;
    std::vector<CatListino> listini;
};

struct CatEdizioneVista {
    std::string listino_id;
    std::string nome;
    std::optional<std::string> fonte;
    std::optional<std::string> regione;
    std::string edizione;
    std::uint32_t revisione = 1;
    std::optional<std::int64_t> anno;
    std::string url;
    std::uint64_t byte = 0;
    std::string sha256;
    std::optional<std::int64_t> voci;
    std::string stato;  // "nuovo", "aggiornamento", "installato"
    std::optional<std::string> edizione_installata;
    bool ultima = false;
};

struct CatalogoVista {
    bool online = true;
    std::optional<std::string> generato;
    std::vector<CatEdizioneVista> aggiornamenti;
    std::optional<std::string> nota;
};

// Reads a catalogue text. Other "catalogo dei prezzari illeggibile: …" naming the fault and
// where, or "il catalogo dei prezzari è in un formato più recente (schema N): aggiorna
// Tarvomelin".
Result<Catalogo> parse_catalogo(std::string_view text);

// Whether a package downloaded from `url` carries the listing the catalogue offers there, so that
// a package naming another list cannot replace it. When editions of `catalogo` give `url`
// (compared exactly as written), `listino_id` and `edizione` must be the listing's id and the
// edition of one of them; otherwise Other "pacchetto del prezzario non valido: il catalogo indica
// <id> <edizione>, il pacchetto <listino_id> <edizione>", naming the first such edition. An
// address that no edition gives passes.
Status verifica_pacchetto_catalogo(const Catalogo& catalogo, std::string_view url,
                                   std::string_view listino_id, std::string_view edizione);

// The view of an accepted catalogue text, after moving the validity of installed editions
// forward (each update in autocommit: those applied before a failure stay).
Result<CatalogoVista> build_catalogo_vista(sqlite3* conn, std::string_view text, bool online,
                                           std::optional<std::string> nota);
