#include "export/registro_emessi.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

#include "conti/pagamenti.h"
#include "db/rows.h"
#include "db/sqlite.h"
#include "db/transaction.h"
#include "db/uuid.h"
#include "export/busta_firmata.h"
#include "files/content_file.h"
#include "text/digest.h"
#include "text/utf8.h"

namespace {

constexpr std::size_t kChunk = 1 << 20;
constexpr std::string_view kByteRange = "/ByteRange [0 ";
constexpr std::string_view kContents = "/Contents <";
constexpr const char* kHashFallito = "impronta SHA-256 non calcolabile";

// The last path component as text, invalid bytes replaced; empty when there is none.
std::string nome_file_di(const std::filesystem::path& path) {
    return sanitize_utf8(path.filename().string());
}

// The first bytes kept by a pass: what tells a PDF and a signed envelope.
constexpr std::size_t kInizio = 64;
// Envelopes inside envelopes (a signature added over a signed document) read at most.
constexpr int kBusteAnnidate = 4;

// What one pass over a file learns: its length and fingerprint, the fingerprints of the asked
// prefixes, and what a signed PDF is recognised by.
struct Scansione {
    std::uint64_t length = 0;
    std::string sha256;
    std::map<std::uint64_t, std::string> prefissi;  // only lengths below the file's
    std::string inizio;                             // the first `kInizio` bytes
    bool pdf = false;                               // begins with "%PDF-"
    std::optional<std::uint64_t> ultimo_byterange;  // start of the last "/ByteRange [0 "
    std::optional<std::uint64_t> ultimo_contents;   // start of the last "/Contents <"
    std::string coda;                               // the file's last bytes
};

// Gives the bytes of a file or of a content, piece by piece, to its argument.
using Pezzi = std::function<Status(const std::function<Status(std::string_view)>&)>;

void cerca(std::string_view window, std::uint64_t window_start, std::string_view marker,
           std::optional<std::uint64_t>& last) {
    for (std::size_t at = window.find(marker); at != std::string_view::npos;
         at = window.find(marker, at + 1))
        last = window_start + at;
}

Result<Scansione> scandisci(const Pezzi& pezzi, const std::vector<std::uint64_t>& lunghezze) {
    Scansione s;
    Sha256 hash;
    std::string carry;  // the end of the previous piece, for markers cut by a piece boundary
    std::size_t next = 0;
    TRY(pezzi([&](std::string_view piece) -> Status {
        const std::uint64_t start = s.length;
        if (s.inizio.size() < kInizio) s.inizio.append(piece.substr(0, kInizio - s.inizio.size()));
        std::string window = carry;
        window.append(piece);
        const std::uint64_t window_start = start - carry.size();
        cerca(window, window_start, kByteRange, s.ultimo_byterange);
        cerca(window, window_start, kContents, s.ultimo_contents);
        const std::size_t keep = std::max(kByteRange.size(), kContents.size()) - 1;
        carry = window.substr(window.size() > keep ? window.size() - keep : 0);
        // Feed up to each asked length inside this piece and take the digest there.
        std::string_view rest = piece;
        std::uint64_t at = start;
        while (next < lunghezze.size() && lunghezze[next] <= at + rest.size()) {
            const std::size_t take = static_cast<std::size_t>(lunghezze[next] - at);
            hash.update(rest.substr(0, take));
            rest.remove_prefix(take);
            at += take;
            s.prefissi[lunghezze[next]] = hash.hex_so_far();
            ++next;
        }
        hash.update(rest);
        s.length = start + piece.size();
        return {};
    }));
    s.sha256 = hash.hex_so_far();
    if (s.sha256.empty()) return fail(AppError::other(kHashFallito));
    s.pdf = s.inizio.starts_with("%PDF-");
    // A prefix as long as the file is the file itself, not a signed prefix.
    s.prefissi.erase(s.prefissi.lower_bound(s.length), s.prefissi.end());
    s.coda = carry;
    return s;
}

// The file ends with "%%EOF" and at most one end of line.
bool finisce_con_eof(std::string_view coda) {
    if (coda.ends_with("\r\n"))
        coda.remove_suffix(2);
    else if (coda.ends_with('\n') || coda.ends_with('\r'))
        coda.remove_suffix(1);
    return coda.ends_with("%%EOF");
}

// The bytes after the first `lunghezza` are a signed incremental update of a PDF.
bool firmato_dopo(const Scansione& s, std::uint64_t lunghezza) {
    return s.pdf && s.ultimo_byterange && *s.ultimo_byterange >= lunghezza && s.ultimo_contents &&
           *s.ultimo_contents >= lunghezza && finisce_con_eof(s.coda);
}

EsitoVerifica esito_di(std::string esito, const ImprontaRegistrata& r) {
    return {std::move(esito), r.tipo, r.nome_file, r.created_at, r.sha256};
}

Pezzi pezzi_del_file(const std::filesystem::path& path) {
    return [&path](const std::function<Status(std::string_view)>& take) {
        return read_file_chunks(path, kChunk, take);
    };
}

Pezzi pezzi_del_testo(std::string_view testo) {
    return [testo](const std::function<Status(std::string_view)>& take) -> Status {
        for (std::string_view resto = testo; !resto.empty();
             resto.remove_prefix(std::min(resto.size(), kChunk)))
            TRY(take(resto.substr(0, kChunk)));
        return {};
    };
}

// The registered document that the scanned bytes are, whole ("originale") or signed after it
// ("firmato"), the first of `impronte` in their order.
std::optional<EsitoVerifica> riconosci(const std::vector<ImprontaRegistrata>& impronte,
                                       const Scansione& s) {
    for (const ImprontaRegistrata& r : impronte)
        if (r.sha256 == s.sha256) return esito_di("originale", r);
    for (const ImprontaRegistrata& r : impronte) {
        if (r.byte <= 0) continue;
        const auto prefisso = s.prefissi.find(static_cast<std::uint64_t>(r.byte));
        if (prefisso != s.prefissi.end() && prefisso->second == r.sha256 &&
            firmato_dopo(s, static_cast<std::uint64_t>(r.byte)))
            return esito_di("firmato", r);
    }
    return std::nullopt;
}

// The registered document that the signed envelope `busta` holds (itself, signed inside, or in
// an envelope of its own), as its signed copy.
Result<std::optional<EsitoVerifica>> riconosci_busta(
    const std::vector<ImprontaRegistrata>& impronte, const std::vector<std::uint64_t>& lunghezze,
    std::string_view busta, int livello) {
    const std::optional<std::string> contenuto = TRY(contenuto_busta_firmata(busta));
    if (!contenuto) return std::optional<EsitoVerifica>{};
    const Scansione s = TRY(scandisci(pezzi_del_testo(*contenuto), lunghezze));
    if (std::optional<EsitoVerifica> esito = riconosci(impronte, s)) {
        esito->esito = "firmato";
        return esito;
    }
    if (livello + 1 < kBusteAnnidate && forma_busta_firmata(s.inizio))
        return riconosci_busta(impronte, lunghezze, *contenuto, livello + 1);
    return std::optional<EsitoVerifica>{};
}

constexpr const char* kNonAnnotato = "documento non annotato nel registro delle impronte: ";

void riporta(const AppError& error) {
    const std::string line = kNonAnnotato + format_app_error(error) + "\n";
    std::fputs(line.c_str(), stderr);
}

// The scope of registrations kept on this thread, innermost first.
thread_local RegistrazioniDifferite* differite_del_thread = nullptr;

// The register's row of the file at `path`: its fingerprint and length read back from disk.
Result<RegistrazioniDifferite::Riga> riga_di(std::string_view project_id,
                                             const std::optional<std::string>& computo_id,
                                             std::string_view tipo,
                                             const std::filesystem::path& path,
                                             std::optional<std::int64_t> sal_numero,
                                             const std::optional<std::string>& stampa,
                                             const std::optional<std::string>& sal_id) {
    Sha256 hash;
    std::int64_t byte = 0;
    TRY(read_file_chunks(path, kChunk, [&](std::string_view piece) -> Status {
        hash.update(piece);
        byte += static_cast<std::int64_t>(piece.size());
        return {};
    }));
    std::string sha256 = hash.hex_so_far();
    if (sha256.empty()) return fail(AppError::other(kHashFallito));
    return RegistrazioniDifferite::Riga{std::string(project_id),
                                        computo_id,
                                        std::string(tipo),
                                        nome_file_di(path),
                                        std::move(sha256),
                                        byte,
                                        sal_numero,
                                        stampa,
                                        sal_id};
}

Status inserisci(sqlite3* conn, const RegistrazioniDifferite::Riga& r) {
    const std::string id = db::new_uuid_v4();
    db::Statement insert = TRY(db::Statement::prepare(
        conn,
        "INSERT INTO documenti_emessi (id, project_id, computo_id, tipo, nome_file, sha256, byte, "
        "created_at, sal_numero, stampa, sal_id) VALUES (?1,?2,?3,?4,?5,?6,?7, "
        "strftime('%Y-%m-%dT%H:%M:%SZ','now'), ?8, ?9, ?10)"));
    insert.bind(1, id)
        .bind(2, r.project_id)
        .bind(3, r.computo_id)
        .bind(4, r.tipo)
        .bind(5, r.nome_file)
        .bind(6, r.sha256)
        .bind(7, r.byte)
        .bind(8, r.sal_numero)
        .bind(9, r.stampa)
        .bind(10, r.sal_id);
    TRY(insert.run());
    // A payment certificate records what it paid in the ledger, once, beside its entry.
    if (r.sal_id && (r.tipo == kTipoCertificatoSal || r.tipo == kTipoCertificatoSalPrivato))
        TRY(annota_pagamento(conn, *r.sal_id));
    return {};
}

}  // namespace

void register_documento_emesso(sqlite3* conn, std::string_view project_id,
                               const std::optional<std::string>& computo_id, std::string_view tipo,
                               const std::filesystem::path& path,
                               std::optional<std::int64_t> sal_numero,
                               const std::optional<std::string>& stampa,
                               const std::optional<std::string>& sal_id) {
    Result<RegistrazioniDifferite::Riga> riga =
        riga_di(project_id, computo_id, tipo, path, sal_numero, stampa, sal_id);
    if (!riga) return riporta(riga.error());
    RegistrazioniDifferite* differite = differite_del_thread;
    if (differite != nullptr && differite->vista_ == conn) {
        differite->righe_.push_back(std::move(*riga));
        return;
    }
    if (Status done = inserisci(conn, *riga); !done) riporta(done.error());
}

RegistrazioniDifferite::RegistrazioniDifferite(sqlite3* vista)
    : vista_(vista), prima_(differite_del_thread) {
    differite_del_thread = this;
}

RegistrazioniDifferite::~RegistrazioniDifferite() {
    differite_del_thread = prima_;
    for (const Riga& r : righe_)
        std::fprintf(stderr, "%s%s mai aggiunto al registro\n", kNonAnnotato, r.nome_file.c_str());
}

void RegistrazioniDifferite::registra_su(const DbLock& lock) {
    if (righe_.empty()) return;
    Status done = [&]() -> Status {
        db::Transaction tx = TRY(db::Transaction::begin(lock));
        for (const Riga& r : righe_) TRY(inserisci(lock.conn(), r));
        return tx.commit();
    }();
    if (!done) riporta(done.error());
    righe_.clear();
}

Result<std::vector<ImprontaRegistrata>> load_impronte(sqlite3* conn, std::string_view project_id) {
    return db::query_all(conn,
                         "SELECT tipo, nome_file, created_at, sha256, byte FROM documenti_emessi "
                         "WHERE project_id=?1 ORDER BY created_at DESC, rowid DESC",
                         {project_id}, [](const db::Row& row) -> Result<ImprontaRegistrata> {
                             ImprontaRegistrata r;
                             r.tipo = TRY(db::get_text(row, 0));
                             r.nome_file = TRY(db::get_text(row, 1));
                             r.created_at = TRY(db::get_text(row, 2));
                             r.sha256 = TRY(db::get_text(row, 3));
                             r.byte = TRY(db::get_i64(row, 4));
                             return r;
                         });
}

Result<EsitoVerifica> verifica_file(const std::vector<ImprontaRegistrata>& impronte,
                                    const std::filesystem::path& path) {
    std::vector<std::uint64_t> lunghezze;
    for (const ImprontaRegistrata& r : impronte)
        if (r.byte > 0) lunghezze.push_back(static_cast<std::uint64_t>(r.byte));
    std::ranges::sort(lunghezze);
    lunghezze.erase(std::unique(lunghezze.begin(), lunghezze.end()), lunghezze.end());
    const Scansione s = TRY(scandisci(pezzi_del_file(path), lunghezze));
    if (std::optional<EsitoVerifica> esito = riconosci(impronte, s)) return *esito;
    // A signed envelope (".p7m") is read whole, within its bound, for what it holds.
    if (forma_busta_firmata(s.inizio)) {
        const std::string busta = TRY(read_content_file(path, kBustaMassima));
        if (std::optional<EsitoVerifica> esito =
                TRY(riconosci_busta(impronte, lunghezze, busta, 0)))
            return *esito;
    }
    return EsitoVerifica{"sconosciuto", "", nome_file_di(path), "", s.sha256};
}
