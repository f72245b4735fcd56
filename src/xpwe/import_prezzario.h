// Storing an XPWE file as a new price list, with the price analyses its items carry.
//
// Owns: `EsitoImportPrezzarioXpwe`, `map_voci_xpwe_prezzario`, `CodiceVoceScritta`,
// `load_codici_prezzario` and `insert_prezzario_xpwe`.
// Guarantees: (1) the file is read and mapped before the `Db` lock is taken; (2) the list, its
// items, the analyses, their components and the items' links are written in ONE transaction:
// on any failure no new list remains, so a retry never duplicates one; (3) the search table is
// built after the commit and its failure does not fail the import; (4) the avvisi are the
// reader's, unchanged; (5) while it stores, the database file is read through plain reads, not
// mapped into memory: the pages a large list touches would otherwise count against the bound of
// memory an import may take (64 MiB plus twice the file).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/app_error.h"
#include "db/db.h"
#include "db/records_prezzari.h"
#include "db/rows.h"
#include "xpwe/reader.h"

struct EsitoImportPrezzarioXpwe {
    Prezzario prezzario;
    std::int64_t voci = 0;     // items written
    std::int64_t analisi = 0;  // analyses written and linked
    std::vector<std::string> avvisi;
};

// One price-list item per bill item whose description is not blank, in file order: description,
// code, unit, chapter, price and labour incidence as read, valid, nothing else.
std::vector<VoceImportata> map_voci_xpwe_prezzario(const std::vector<XpweVoce>& voci);
// The same items, each bill item let go as soon as its price-list item is made: a large list is
// never held twice.
std::vector<VoceImportata> map_voci_xpwe_prezzario(std::vector<XpweVoce>&& voci);

// An item as read back after the store: its id and its code (none when stored without one).
struct CodiceVoceScritta {
    std::string id;
    std::optional<std::string> codice;
};

// The rows of "SELECT id, codice FROM voci_prezzo WHERE prezzario_id=?1 ORDER BY rowid"; the
// first row-reading error ends it.
Result<std::vector<CodiceVoceScritta>> load_codici_prezzario(db::Rows& rows);

// Of the same rows, only those at `posizioni` (ascending, counted from 0), beside the number of
// rows read: what linking the analyses needs of a list of any length.
struct CodiciScritti {
    std::size_t righe = 0;
    std::vector<CodiceVoceScritta> scelti;
};
Result<CodiciScritti> load_codici_alle_posizioni(db::Rows& rows,
                                                 std::span<const std::size_t> posizioni);

// Reads the XPWE file at `path` as a price list (`LetturaXpwe::Elenco`: each price item once,
// whatever bill rows use it) and stores its described items as a new read-only list named by
// `meta`, each analysis attached to the item at its position among the described items (named
// after the item's code and shortened description, `note` the list's name). A fictitious
// component is stored with quantity 0 and " (rigo non conteggiato)" after its description.
// `progresso`, when given, hears "lettura" and "scrittura" (items written) for a large file.
// Failures, each leaving the database as it was: the reader's errors, Other "nessuna voce valida
// da importare", the two "analisi non collegate" checks, the Db error of any statement.
Result<EsitoImportPrezzarioXpwe> insert_prezzario_xpwe(Db& db, const std::filesystem::path& path,
                                                       const PrezzarioMeta& meta,
                                                       ProgressoImport* progresso = nullptr);
