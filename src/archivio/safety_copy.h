// Safety copies of the whole archive: one compact JSON file with every project and what hangs
// from it, the user's own price lists, analyses, address book, import profiles and three
// settings, and beside it the folder "contenuti" with the pictures and attached files it names.
//
// Owns: the table list of a safety copy, `SafetyCopySummary`, `write_safety_copy` and
// `safety_copies_mutex`.
// Guarantees: (1) the archive's members stand in ascending byte order of their names at every
// level; (2) nothing is ever half-written under a final name: the archive and every content file
// go to a hidden temporary name and are renamed into place, so a copy cut short leaves no file
// that ends in ".tmelarchivio"; (3) a content file is copied file to file, never read whole,
// and only under a name `is_safe_file_name` accepts; one already in place is kept when it passes
// `content_file_in_place`, else copied again; (4) no archive over 1 GiB is written; (5) every
// writer of copies and the pruning hold `safety_copies_mutex` (taken before the `Db` lock).
#pragma once

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"

struct Db;

// The tables of a copy, in the order a restore inserts them (and deletes them in reverse),
// with the selection appended to "SELECT * FROM <table>".
struct SafetyCopyTable {
    std::string_view name;
    std::string_view selection;
    // A restore replaces the table only from an archive that has its member: older copies never
    // held it, and their restore leaves it as it is.
    bool only_when_listed = false;
};
extern const std::array<SafetyCopyTable, 43> kSafetyCopyTables;

// A content file of an archive that a restore did not take: its name, the reason's code
// ("assente", "simbolico", "nonRegolare", "oltreLimite", "fisico",
// "contenutoDiverso", "errore") and the reason in Italian ("assente nella copia", …; for
// "errore" the system's cause).
struct ContentNotTaken {
    std::string nome;
    std::string_view motivo;
    std::string testo;
};

// How many of the files not taken a restore names one by one.
inline constexpr std::size_t kListedNotTaken = 50;

// The end of the hidden name of the file a copy's rows wait in while the copy is written.
inline constexpr std::string_view kCopySpoolSuffix = ".righe-in-corso";

// What a copy (or a restore) did; the JSON keys file, progetti, prezzariPropri, contenuti,
// mancanti, byte in that order.
struct SafetyCopySummary {
    std::string file;
    std::uint64_t progetti = 0;
    std::uint64_t prezzari_propri = 0;
    std::uint64_t contenuti = 0;
    std::uint64_t mancanti = 0;
    std::uint64_t byte = 0;
    // A restore's alone (a copy's reply has none of them): of `mancanti`, the files the copy
    // does not hold; and every file not taken with its reason, the first `kListedNotTaken` of
    // them in name order, and the count of the others. Replied as "assenti", "nonPresi" (each
    // {"nome", "motivo": a code, "testo": the reason in Italian}) and "nonPresiAltri".
    bool restored = false;
    std::uint64_t assenti = 0;
    std::vector<ContentNotTaken> non_presi;
    std::uint64_t non_presi_altri = 0;
    // The values of the copy the commands' field rules refused, each with its table, field and
    // row, and what became of it (the field left empty, or the record not taken): "avvisi".
    std::vector<std::string> avvisi;
};

void append_json(std::string& out, const SafetyCopySummary& summary);
void append_json(std::string& out, const ContentNotTaken& item);

// The one lock of the copies' files: held around `write_safety_copy` and the pruning, and by
// the restore while it reads an archive and copies its contents. Always taken before the `Db`
// lock.
std::mutex& safety_copies_mutex();

// How a copy treats a stored value its restore would refuse (a number above 10^15, a text where
// the column wants a number…): every copy the program answers for is refused whole, naming the
// table, the column and the row; only the protective copy of a restore takes the state as it is,
// so that a restore can still replace a state that holds such a value.
enum class ValueCheck { kRestorable, kAsStored };

// The beginning of the refusal of a copy holding such a value, followed by "tabella <T>, colonna
// <C>, riga <N>: " (N from 1, the row's place in the copy, as the restore counts it) and the
// restore's own reason.
inline constexpr std::string_view kCopyValueFault = "la copia non si potrebbe ripristinare: ";

// Writes a copy of the database into `target` (created with its parents), named `file_name` or
// "archivio-YYYY-MM-DD-HHMM.tmelarchivio" in local time, replacing a file of that name, with
// its content files in "<target>/contenuti". The caller holds the `Db` lock and the copies'
// mutex. The pictures and files it names are those the rows name and the company profile's
// logo. Failures (Other unless said): "cartella delle copie: ", "cartella dei contenuti: " and
// the cause; a database error (Db kind); "scrittura della copia: " and the cause, or "la copia
// supera i 1024 MiB"; with `ValueCheck::kRestorable`, `kCopyValueFault` and the first value that
// the restore would refuse, before anything is written under the copy's name; the refusal of
// `al_suo_posto` (when given), asked once the rows and files are read and before the copy is
// written, so that a copy read from a data folder moved or replaced meanwhile is not written.
// Content files that
// cannot be found or copied do not fail the copy: they are counted in `mancanti` when neither
// data folder holds them (nor `content_file_held`, where a file deleted during the copy waits).
Result<SafetyCopySummary> write_safety_copy(sqlite3* conn, const std::filesystem::path& images,
                                            const std::filesystem::path& allegati,
                                            const std::filesystem::path& target,
                                            std::optional<std::string> file_name = std::nullopt,
                                            ValueCheck values = ValueCheck::kRestorable,
                                            const std::function<Status()>& al_suo_posto = {});

// `write_safety_copy` of the database as it stands when called, with an automatic name and every
// value checked. Where the file allows it, the copy reads a `db::Istantanea` and holds the `Db`
// lock only to find the file: the other commands go on while a large archive is written, and
// what they change meanwhile is not in the copy; a picture or attached file they delete meanwhile
// waits, set aside, until the copy has read it (`LetturaContenuti`), so the copy holds every file
// its rows name. Otherwise it holds the lock while it writes. The caller holds the copies' mutex
// and no `Db` lock. `al_suo_posto` as for `write_safety_copy`.
Result<SafetyCopySummary> write_safety_copy_of(Db& db, const std::filesystem::path& images,
                                               const std::filesystem::path& allegati,
                                               const std::filesystem::path& target,
                                               const std::function<Status()>& al_suo_posto = {});

// Tests only: `pausa` runs in every copy after its rows are read and before the files they name
// (none: no pause).
void pausa_copia_prima_dei_file(std::function<void()> pausa);
