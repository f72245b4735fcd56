/*
 * Refuses write targets that land in the program's data folder or its safety copies, and reads
 * such a refusal back out of its text. `cartelle_protette` lists the folders;
 * `rifiuto_destinazione` resolves the target and tests it against each one, first by path
 * components, then by device and inode up to the root. The refusal is built from the same
 * constants that `cartella_protetta_nel_messaggio` later matches, so wording and recognition
 * change together. Nothing is cached: each check reads the disk again.
 */
#include "files/cartelle_protette.h"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kScrivereApre = "non si può scrivere in \u00AB";
constexpr std::string_view kDatiChiude =
    "\u00BB: è la cartella dei dati di Tarvomelin (archivio, foto e allegati); scegli un'altra "
    "cartella";
constexpr std::string_view kCopieChiude =
    "\u00BB: è la cartella delle copie di sicurezza di Tarvomelin; scegli un'altra cartella";

// An inode number is unique only within its device, so both fields must match.
struct IdentitaSulDisco {
    dev_t dev = 0;
    ino_t ino = 0;
};

// `stat` follows links, so a link gives its target's identity; any failure, a missing folder
// included, gives none.
std::optional<IdentitaSulDisco> identita_sul_disco(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return IdentitaSulDisco{st.st_dev, st.st_ino};
}

// `path` with its links and ".." resolved as far as it exists, without a trailing separator.
fs::path percorso_reale(const fs::path& path) {
    std::error_code ec;
    fs::path real = fs::weakly_canonical(path, ec);
    if (ec) real = path.lexically_normal();
    // A trailing separator would add an empty last component that `sta_dentro` could not match:
    // "/a/dati/" becomes "/a/dati". The root stays as it is.
    if (real.has_relative_path() && real.filename().empty()) real = real.parent_path();
    return real;
}

// Compares whole components, not characters: "/a/dati/x" and "/a/dati" itself lie in "/a/dati",
// "/a/dati2" does not. Both paths must come from `percorso_reale`.
bool sta_dentro(const fs::path& path, const fs::path& folder) {
    auto [f, p] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return f == folder.end();
}

AppError rifiuto_per(const CartellaProtetta& protetta) {
    return AppError::other(
        std::string(kScrivereApre) + protetta.cartella.string() +
        std::string(protetta.tipo == CartellaProtetta::Tipo::kDati ? kDatiChiude : kCopieChiude));
}

}  // namespace

fs::path copies_dir_location(const fs::path& documents_dir, const fs::path& data_dir) {
    const fs::path& base = documents_dir.empty() ? data_dir : documents_dir;
    if (base.empty()) return {};
    return base / "Tarvomelin" / "Copie di sicurezza";
}

std::vector<CartellaProtetta> cartelle_protette(const fs::path& data_dir,
                                                const fs::path& documents_dir) {
    std::vector<CartellaProtetta> protette;
    // Data goes first: when the copies lie under it, a target in them gets the data folder's
    // refusal.
    if (!data_dir.empty()) protette.push_back({data_dir, CartellaProtetta::Tipo::kDati});
    const fs::path copies = copies_dir_location(documents_dir, data_dir);
    if (!copies.empty()) protette.push_back({copies, CartellaProtetta::Tipo::kCopie});
    return protette;
}

std::optional<AppError> rifiuto_destinazione(const std::vector<CartellaProtetta>& protette,
                                             const fs::path& target, Destinazione destinazione) {
    const fs::path luogo =
        percorso_reale(destinazione == Destinazione::kFile ? target.parent_path() : target);
    for (const CartellaProtetta& protetta : protette) {
        if (sta_dentro(luogo, percorso_reale(protetta.cartella))) return rifiuto_per(protetta);
        // The same folder reached by another name (a bind mount, a hard-linked path) is still
        // that folder: each folder the target lies in is compared by its identity on the disk.
        const std::optional<IdentitaSulDisco> id = identita_sul_disco(protetta.cartella);
        // A folder without an identity has only the name test above.
        if (!id) continue;
        for (fs::path sopra = luogo;; sopra = sopra.parent_path()) {
            const std::optional<IdentitaSulDisco> qui = identita_sul_disco(sopra);
            if (qui && qui->dev == id->dev && qui->ino == id->ino) return rifiuto_per(protetta);
            // Tested after the comparison, so the root is compared too before the climb ends.
            if (!sopra.has_relative_path()) break;
        }
    }
    return std::nullopt;
}

std::optional<CartellaNelMessaggio> cartella_protetta_nel_messaggio(std::string_view testo) {
    if (!testo.starts_with(kScrivereApre)) return std::nullopt;
    const std::string_view resto = testo.substr(kScrivereApre.size());
    for (const auto& [chiusura, chiave] : {std::pair{kDatiChiude, "file.err.cartellaDati"},
                                           std::pair{kCopieChiude, "file.err.cartellaCopie"}}) {
        // Matched from the end, so a folder whose own name contains "»" comes back whole; an empty
        // folder name is not accepted.
        if (resto.size() > chiusura.size() && resto.ends_with(chiusura))
            return CartellaNelMessaggio{
                chiave, std::string(resto.substr(0, resto.size() - chiusura.size()))};
    }
    return std::nullopt;
}
