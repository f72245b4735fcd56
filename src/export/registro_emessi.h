// The register of issued documents: the SHA-256 fingerprint and length of every issued file,
// and the recognition of a file as an issued document, as one with a signature appended, or as
// neither.
//
// Owns: `register_documento_emesso`, `RegistrazioniDifferite`, `ImprontaRegistrata`,
// `load_impronte`, `EsitoVerifica` and `verifica_file`.
// Guarantees: (1) registering never fails its caller: a failure writes one line to standard
// error and nothing else; (2) the register only ever gains rows; (3) a file is read in one
// streamed pass, never held whole in memory, and only when it is a regular file, except a signed
// envelope (export/busta_firmata.h), read whole within its bound; (4) "firmato" is answered only
// for a registered PDF followed by an incremental update that carries a signature dictionary and
// ends the file, or for an envelope whose signatures verify over the content it holds, when that
// content is a registered document, whole or so signed, or such an envelope in turn; any other
// file is "sconosciuto" (a detached signature too: it does not hold the document).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conti/tipi_certificato.h"
#include "core/app_error.h"

class DbLock;

// Adds a row for the file just written at `path`: its fingerprint and length read back from
// disk, its last path component as `nome_file`, a new id and the UTC time. Runs on the caller's
// connection under the caller's `Db` lock. A failure writes "documento non annotato nel registro
// delle impronte: " and the error's text to standard error; the export goes on. A payment
// certificate gives the number of its statement (`sal_numero`): what the certificate printed is
// then frozen (commands/sal_stati.h).
// A payment certificate also gives `stampa`: what it printed from the project and the bill (its
// header, see `stampa_congelata` in conti/dati_sal.h), which its reprints print again, and
// `sal_id`, the statement itself: the tie every guard of what was issued reads
// (export/guardia_emessi.h), never the times of the two rows.
void register_documento_emesso(sqlite3* conn, std::string_view project_id,
                               const std::optional<std::string>& computo_id, std::string_view tipo,
                               const std::filesystem::path& path,
                               std::optional<std::int64_t> sal_numero = std::nullopt,
                               const std::optional<std::string>& stampa = std::nullopt,
                               const std::optional<std::string>& sal_id = std::nullopt);

// Registrations made while a document is written from a read-only view of the database (a
// `db::Istantanea`), which cannot take them. While one lives, a registration on this thread on
// the view's connection fingerprints the file at once and is kept; `registra_su` then adds every
// kept row to the register in one transaction, on the shared connection under the `Db` lock.
// Registrations on any other connection, or on another thread, go straight in as before.
class RegistrazioniDifferite {
  public:
    explicit RegistrazioniDifferite(sqlite3* vista);
    ~RegistrazioniDifferite();
    RegistrazioniDifferite(const RegistrazioniDifferite&) = delete;
    RegistrazioniDifferite& operator=(const RegistrazioniDifferite&) = delete;

    bool vuote() const { return righe_.empty(); }
    // Adds the kept rows on the shared connection in one transaction, and forgets them. Never
    // fails its caller: a failure is reported on standard error, as a registration's is.
    void registra_su(const DbLock& lock);

    struct Riga {
        std::string project_id;
        std::optional<std::string> computo_id;
        std::string tipo;
        std::string nome_file;
        std::string sha256;
        std::int64_t byte = 0;
        std::optional<std::int64_t> sal_numero;
        std::optional<std::string> stampa;
        std::optional<std::string> sal_id;
    };

  private:
    friend void register_documento_emesso(sqlite3*, std::string_view,
                                          const std::optional<std::string>&, std::string_view,
                                          const std::filesystem::path&, std::optional<std::int64_t>,
                                          const std::optional<std::string>&,
                                          const std::optional<std::string>&);
    sqlite3* vista_;
    RegistrazioniDifferite* prima_;  // the scope this one hides on the thread, if any
    std::vector<Riga> righe_;
};

// One registered fingerprint as a verification reads it.
struct ImprontaRegistrata {
    std::string tipo;
    std::string nome_file;
    std::string created_at;
    std::string sha256;
    std::int64_t byte = 0;
};

// The project's fingerprints, newest first (among equal times, the later insertion first).
Result<std::vector<ImprontaRegistrata>> load_impronte(sqlite3* conn, std::string_view project_id);

// The answer of a verification; `esito` is "originale", "firmato" or "sconosciuto".
struct EsitoVerifica {
    std::string esito;
    std::string tipo;
    std::string nome_file;
    std::string emesso_il;
    std::string sha256;
};

// Classifies the file at `path` against `impronte` (in their order): the first whose fingerprint
// is the whole file's is "originale"; else the first shorter one whose fingerprint is that of
// the file's first `byte` bytes, when the file is a PDF signed after them, is "firmato" (with
// the registered fingerprint); else, when the file is a signed envelope holding a registered
// document (found the same way in what it holds), "firmato" with that document's row; else
// "sconosciuto" with the file's own fingerprint and the last component of `path`. Needs no lock.
// Failure (Io): the file cannot be read or is not a regular file, or is an envelope larger than
// `kBustaMassima` ("il file supera i 256 MiB").
Result<EsitoVerifica> verifica_file(const std::vector<ImprontaRegistrata>& impronte,
                                    const std::filesystem::path& path);
