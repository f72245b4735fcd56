// Whole price lists: a list from outside stored in one go, and a list removed with everything
// that hangs from it.
//
// Owns: `insert_prezzario_step`, `insert_prezzario`, `insert_prezzario_a_lotti`,
// `finish_insert_prezzario`,
// `delete_prezzario_step`, `delete_prezzario_completo`, `delete_analisi_prezzario`,
// `shorten_descrizione`. Guarantees: (1) each write comes as a step that opens no transaction, for
// callers that store a list inside their own (the catalogue's installation, the exchange-file
// import), and as a wrapper that runs the step in one transaction: a failure on any item leaves no
// trace of the list, and a deletion never leaves the analyses gone and the list in place; (2) a
// stored list is read-only (`editable` 0), in euro, its items in the order given with both
// normalised code columns written (so the code triggers leave them alone); (3) the search table is
// built after the commit, never inside the list's transaction, and its failure does not fail the
// store. The caller holds the `Db` lock for the whole call and passes its connection.
#pragma once

#include <sqlite3.h>

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "core/app_error.h"
#include "db/records_prezzari.h"

namespace db {

// Writes the list row and its items; answers the new list's id. Opens no transaction: the
// caller runs it inside one and builds the search table after its commit. No items: Other
// "nessuna voce valida da importare", before anything is written.
Result<std::string> insert_prezzario_step(sqlite3* conn, const PrezzarioMeta& meta,
                                          std::span<const VoceImportata> items);

// The step in its own transaction, then the search table (a failed build is written to
// standard error and the list stays without one until the search builds it), then the new list
// read back with its item count.
Result<Prezzario> insert_prezzario(sqlite3* conn, const PrezzarioMeta& meta,
                                   std::span<const VoceImportata> items);

// The items of a list as their reader hands them over: `voci` calls its argument once per item,
// in order, and fails with the reader's error.
using FonteVoci = std::function<Status(const std::function<Status(VoceImportata&&)>&)>;

// As `insert_prezzario`, the items written as `voci` reads them, a batch at a time, in one
// transaction: however long the list, only a batch is held. A failure of the reading, or no item
// at all ("nessuna voce valida da importare"), rolls everything back.
Result<Prezzario> insert_prezzario_a_lotti(sqlite3* conn, const PrezzarioMeta& meta,
                                           const FonteVoci& voci);

// What follows the commit of a stored list: its search table (a failed build is written to
// standard error), then the list read back with its item count.
Result<Prezzario> finish_insert_prezzario(sqlite3* conn, const std::string& id);

// Drops the list's search table (a refused name or a failed drop is ignored), deletes its
// analyses and the list; items and project links go by cascade. Opens no transaction. An id that
// no list has changes nothing and succeeds.
Status delete_prezzario_step(sqlite3* conn, std::string_view id);

// The step in its own transaction.
Status delete_prezzario_completo(sqlite3* conn, std::string_view id);

// Detaches the list's items from every analysis and deletes the analyses that came with the
// list (their components by cascade). The user's own analyses and other lists' stay.
Status delete_analisi_prezzario(sqlite3* conn, std::string_view id);

// A description as a one-line name: white-space runs become one space, the ends are trimmed,
// and at most the first 120 characters remain (no ellipsis).
std::string shorten_descrizione(std::string_view text);

}  // namespace db
