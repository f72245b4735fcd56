// The printed comparison of competing offers: one row per matched item, one amount column per
// offer, then each offer's totals, its missing items, its realigned total and the best offer.
//
// Owns: `kTipoConfronto`, `larghezze_confronto`, `make_confronto_report`, `export_confronto_pdf`.
// Guarantees: (1) the columns always fit the A4 text width (177 mm), however many offers;
// (2) numbers carry Italian separators whatever the document language; (3) the file is written
// whole by the PDF/A pass or not at all, and only a written file is entered in the register.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "confronto/confronto.h"
#include "core/app_error.h"
#include "pdf/tabella.h"

inline constexpr const char* kTipoConfronto = "Confronto fra preventivi";

// Column widths in millimetres: description, unit, quantity, then one per offer. Up to five
// offers share 87 mm; from six on each takes 16 mm and the description narrows (not below
// 30 mm); when even that does not fit, the offers share the 117 mm left equally.
std::vector<double> larghezze_confronto(std::size_t offerte);

// What the table report prints for `confronto`, in the language of `intestazione`.
TabellaReport make_confronto_report(const ConfrontoPreventivi& confronto,
                                    const IntestazioneDocumento& intestazione,
                                    const std::string& nome_progetto);

// Reads project `project_id` and bills `computo_ids` (in the offers' order), compares them,
// writes the PDF at `out_path` and records it. Failures: Other "per confrontare servono almeno
// due preventivi", NotFound "progetto <id>" / "computo <id>", Db, and those of
// `render_tabella_pdf`; nothing is written or recorded then.
Status export_confronto_pdf(sqlite3* conn, std::string_view project_id,
                            const std::vector<std::string>& computo_ids,
                            const std::filesystem::path& out_path);
