// One program per data folder: two programs on one database and one set of content folders can
// lose data (the second one's start-up sweep removes the first one's files being written).
//
// Owns: `BloccoCartella`, `blocca_cartella_dati`, `kGiaAperto`, the check that the folder and its
// database are still the ones opened (`annota_database`, `verifica_cartella`), the language a
// second program speaks (`annota_lingua`, `lingua_del_secondo_programma`, `lingua_del_locale`),
// the window's call (`RichiamoFinestra`, `chiedi_primo_piano`).
// Guarantees: (1) the lock is an exclusive flock on the data folder itself, and another on
// "<data>/tarvomelin.lock", both held open for as long as its `BloccoCartella` lives, and released
// by the system when the process ends however it ends, so a killed program never leaves a stale
// lock; the folder's holds while the program runs even when the lock file is deleted or replaced;
// (2) the descriptor is closed on exec, so no program the user opens from Tarvomelin keeps the
// folder locked; (3) the call of a second program reaches the first through the socket
// "<data>/tarvomelin.finestra", which only the program holding the lock creates (replacing what a
// killed one left), and can only bring the first one's window to the front; (4) the lock file holds
// nothing but the holder's interface language (a code of the five, or nothing), which a second
// program reads without opening the database; (5) the lock and the check follow the folder's
// identity on the disk (its device and node), not its name: once the folder or its database is
// moved, renamed or replaced (a sync or backup tool restoring a folder), `verifica_cartella`
// refuses from then on, so the program writes nothing more under that name, where a second
// program may now start, while the folder it still holds open stays locked wherever it went.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/app_error.h"
#include "files/fd.h"
#include "i18n/lingua.h"

// What a second program on a folder says before it exits, in Italian; its dictionary key.
inline constexpr std::string_view kGiaAperto = "Tarvomelin è già aperto su questa cartella";
inline constexpr std::string_view kChiaveGiaAperto = "avvio.giaAperto";
// The refusal of a lock file that cannot serve: {0} the file, {1} the folder, {2} why.
inline constexpr std::string_view kChiaveBloccoNonUsabile = "avvio.bloccoNonUsabile";

// The refusal of a data folder, or of its database, on a network or shared filesystem, where the
// database's write-ahead log does not work: {0} the folder or the file, {1} the filesystem.
inline constexpr std::string_view kChiaveDiscoDiRete = "avvio.discoDiRete";

// The refusal of every command once the data folder or its database is no longer the one the
// program opened: {0} the folder.
inline constexpr std::string_view kChiaveCartellaSpostata = "avvio.cartellaSpostata";

// Where a file stands on the disk, whatever its name.
struct IdentitaFile {
    dev_t dispositivo = 0;
    ino_t nodo = 0;
    bool operator==(const IdentitaFile&) const = default;
};

// The lock of one data folder, held while the value lives, and what the folder and its database
// were when they were opened.
struct BloccoCartella {
    std::unique_ptr<Fd> cartella;
    std::unique_ptr<Fd> file;
    std::filesystem::path percorso;  // the folder as the program was given it
    IdentitaFile identita;           // of the folder locked
    std::filesystem::path database;  // empty until `annota_database`
    IdentitaFile identita_database;
    // Set by the first check that finds either of them gone: what the program holds open then
    // is no longer what the names lead to, and no later check can trust them again.
    std::unique_ptr<std::atomic<bool>> perduta = std::make_unique<std::atomic<bool>>(false);
};

// Creates `data_dir` with its parents when missing and takes its lock. None when another program
// holds it. Failures: Io when the folder cannot be made or a lock cannot be taken; Other, in the
// language a second program speaks, when the folder (or, before it exists, its nearest parent)
// is on a network or shared filesystem (`kChiaveDiscoDiRete`: nothing is made there), when the
// folder cannot be opened ("avvio.cartellaNonUsabile") or the lock file is a link, a folder, not a
// regular file or cannot be opened ("avvio.bloccoNonUsabile", naming the file, the folder and
// why).
Result<std::optional<BloccoCartella>> blocca_cartella_dati(const std::filesystem::path& data_dir);

// Refuses `percorso` (the data folder or a file of it) when it, or its nearest existing parent,
// links followed, is on a network or shared filesystem: Other, the text of `kChiaveDiscoDiRete` in
// the language a second program on `data_dir` speaks.
Status su_disco_locale(const std::filesystem::path& data_dir,
                       const std::filesystem::path& percorso);

// Notes the database file `database`, just opened, as the one `verifica_cartella` expects.
void annota_database(BloccoCartella& blocco, const std::filesystem::path& database);

// Whether the folder's name still leads to the folder locked, and the database's name to the
// file opened: a stat of each. Called before every command, so that nothing is written nor
// copied under names that now lead elsewhere. Failure (Other): the Italian text of
// `kChiaveCartellaSpostata` naming the folder, then for every later call too.
Status verifica_cartella(const BloccoCartella& blocco);

// Leaves the interface language (none: nothing) in the lock file, for a second program. A failure
// is not shown: that program then speaks the system's language.
void annota_lingua(const BloccoCartella& blocco, std::optional<Lingua> lingua);

// The language of a locale's name ("de_DE.UTF-8", "fr", "C"): none when not one of the five.
std::optional<Lingua> lingua_del_locale(std::string_view locale);

// The language a second program on `data_dir` speaks: the one the holder left in the lock file;
// else the system's (the first of LC_ALL, LC_MESSAGES and LANG that is set); else Italian.
Lingua lingua_del_secondo_programma(const std::filesystem::path& data_dir);

// `kGiaAperto` in that language.
std::string testo_gia_aperto(const std::filesystem::path& data_dir);

// Listens, on a thread of its own, for a second program's call, and answers it after running
// `in_primo_piano` (which must hand its work to the right thread itself). Stops and removes the
// socket when destroyed. The caller holds the folder's lock.
class RichiamoFinestra {
  public:
    // None when the socket cannot be made: the second program then only says `kGiaAperto`.
    static std::unique_ptr<RichiamoFinestra> avvia(const std::filesystem::path& data_dir,
                                                   std::function<void()> in_primo_piano);
    ~RichiamoFinestra();
    RichiamoFinestra(const RichiamoFinestra&) = delete;
    RichiamoFinestra& operator=(const RichiamoFinestra&) = delete;

    struct Stato;

  private:
    explicit RichiamoFinestra(std::unique_ptr<Stato> stato);
    std::unique_ptr<Stato> stato_;
};

// Asks the program that holds `data_dir`'s lock to bring its window to the front; true when it
// answered that it did, within two seconds.
bool chiedi_primo_piano(const std::filesystem::path& data_dir);
