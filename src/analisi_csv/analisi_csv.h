// Price analyses published with a price list, read from a CSV table (one line per component)
// and linked to the list's items by code.
//
// Owns: `ComponenteImportato`, `AnalisiImportata`, `AnalisiCsv`, `EsitoImportAnalisi`,
// `parse_analisi_csv`, `parse_analisi_csv_bytes`, `split_campi_csv`, `calc_prezzo_importato`,
// `link_analisi_voci`.
// Guarantees: (1) the reader touches no database and reads the file whole through the one
// bounded reader (a regular file of at most 64 MiB); (2) decoding never fails: valid UTF-8 as it
// is, else by byte-order mark, else windows-1252; (3) problems inside a well-formed file are
// warnings, never errors: an unreadable number is 0, an unknown type "altro", a row without code
// is skipped and counted; an analysis with a figure beyond 10^15 in absolute value, a percentage
// outside 0–100 or a price that would pass 10^15 is left out whole, with a warning that names
// its code, the line and the column; (4) the linking is one transaction: on any failure no analysis
// is deleted, stored or linked; (5) relinking an item deletes its previous analysis only when that
// analysis belongs to the list being imported into: the user's own analyses and other lists'
// are never deleted by an import.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"

// The largest analyses file read.
inline constexpr std::uintmax_t kLimiteFileAnalisi = 64ull * 1024 * 1024;

struct ComponenteImportato {
    std::string tipo;  // "materiale", "manodopera", "nolo", "trasporto" or "altro"
    std::string descrizione;
    std::optional<std::string> codice;  // absent when empty
    std::optional<std::string> um;      // absent when empty
    double quantita = 0.0;
    double prezzo_unitario = 0.0;
};

struct AnalisiImportata {
    std::string codice;  // never empty
    std::string descrizione;
    std::vector<ComponenteImportato> componenti;  // file order, never empty
    double spese_generali_pct = 0.0;
    double utile_pct = 0.0;
    double prezzo_dichiarato = 0.0;
};

struct AnalisiCsv {
    std::vector<AnalisiImportata> analisi;  // never empty, by first appearance of the code
    std::vector<std::string> avvisi;
};

struct EsitoImportAnalisi {
    std::vector<std::string> avvisi;
    std::int64_t analisi = 0;     // stored and linked
    std::int64_t componenti = 0;  // stored
    std::int64_t senza_voce = 0;  // codes that match no item of the list
    std::int64_t sostituite = 0;  // earlier analyses of the list actually deleted
};

// The fields of one line split at ";" outside quoted stretches. A double quote opens a stretch
// anywhere in a field; inside it two double quotes are one, and a double quote followed by
// anything else closes it. The quotes are not kept; fields are not trimmed. An empty line gives
// one empty field.
std::vector<std::string> split_campi_csv(std::string_view line);

// The price rebuilt from the components, unrounded: direct cost, plus general expenses on it,
// plus profit on both.
double calc_prezzo_importato(const AnalisiImportata& analisi);

// Reads and checks the analyses file at `path`. Failures: the reader's Io error ("errore I/O: "
// and the system's cause, "non è un file regolare", "il file supera i 64 MiB"); Other "il file
// delle analisi è vuoto", "nel file delle analisi manca la colonna «C»: l'intestazione trovata
// è «H»" (or "…: il file non è un testo CSV" when the header holds control characters), "il
// file non contiene nessuna analisi con componenti".
Result<AnalisiCsv> parse_analisi_csv(const std::filesystem::path& path);

// The same over bytes already read.
Result<AnalisiCsv> parse_analisi_csv_bytes(std::string_view bytes);

// Stores the analyses of `csv` whose code matches an item of the list `prezzario_id` as analyses
// of that list (notes `note`, the list's name) and points the items at them, in one transaction
// on `conn` (the caller holds the `Db` lock). Fails before writing with Other "il listino scelto
// non ha voci con un codice: non c'è niente a cui legare le analisi" when no item of the list
// has a code; any database failure rolls everything back.
Result<EsitoImportAnalisi> link_analisi_voci(sqlite3* conn, std::string_view prezzario_id,
                                             const AnalisiCsv& csv, std::string_view note);
