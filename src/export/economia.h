// The printed day-work list "LAVORI IN ECONOMIA": one row per item with its amount, a subtotal
// per kind of item and the list's total, in Word and PDF/A.
//
// Owns: `VoceEconomiaDoc`, `DatiEconomia`, `read_riga_economia`, `load_righe_economia`,
// `load_dati_economia`, `label_tipo_economia`, `totali_economia`, `build_economia_docx`,
// `export_economia_docx`, `write_economia_pdf` and `draw_colonne_economia_pdf`.
// Guarantees: (1) an item's amount is `calc_importo_quantita(qty, prezzo)`, and every total is the
// sum of those amounts rounded once more with `round_importo`, so the figures on paper add up; (2)
// only the kinds "manodopera", "nolo" and "materiale" (exact text) have subtotals, in that order,
// and a subtotal that rounds to zero is not printed; every item counts in the total; (3) the list's
// date is printed nowhere; (4) nothing here locks the `Db` or writes the database, and neither
// document is registered; (5) each file is written whole, or the target is left as it was.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "db/rows.h"
#include "export/documento.h"
#include "i18n/lingua.h"
#include "pdf/pagina.h"

// One item as the documents read it, as stored.
struct VoceEconomiaDoc {
    std::string tipo;
    std::string descrizione;
    std::optional<std::string> um;
    double qty = 0;
    double prezzo = 0;
};

// One list ready to print.
struct DatiEconomia {
    std::string progetto_nome;  // the header block's fallback subject
    std::string titolo;
    std::vector<VoceEconomiaDoc> voci;  // by position
    IntestazioneDocumento intestazione;
};

// The three subtotals (manodopera, nolo, materiale) and the total of a list's items.
struct TotaliEconomia {
    double per_tipo[3] = {0, 0, 0};
    double totale = 0;
};

// The kinds that have their own subtotal, in print order.
inline constexpr const char* kTipiEconomia[3] = {"manodopera", "nolo", "materiale"};

// Columns 0 `tipo`, 1 `descrizione` (texts), 2 `um` (text or NULL), 3 `qty`, 4 `prezzo`
// (INTEGER or REAL); another stored type is the Db error.
Result<VoceEconomiaDoc> read_riga_economia(const db::Row& row);

// Every item of the list `lista_id`, by position.
Result<std::vector<VoceEconomiaDoc>> load_righe_economia(sqlite3* conn, std::string_view lista_id);

// Loads the list `lista_id`: no list is the Db error of an empty result, a missing project
// NotFound "progetto <id>".
Result<DatiEconomia> load_dati_economia(sqlite3* conn, std::string_view lista_id);

// The printed kind: the translated label of the three kinds, any other text as it stands.
std::string label_tipo_economia(std::string_view tipo, Lingua lang);

TotaliEconomia totali_economia(const std::vector<VoceEconomiaDoc>& voci);

// The Word document's bytes. Failure (Other): "generazione economia: " and the cause.
Result<std::string> build_economia_docx(const DatiEconomia& dati);

// Loads the list and writes its Word document at `out_path`.
Status export_economia_docx(sqlite3* conn, std::string_view lista_id,
                            const std::filesystem::path& out_path);

// Draws the bold column titles at `y`; answers y − 5.76.
double draw_colonne_economia_pdf(Lingua lang, PdfFont grassetto, const PdfLayer& layer, double y);

// Loads the list and writes its A4 PDF/A document at `out_path`.
Status write_economia_pdf(sqlite3* conn, std::string_view lista_id,
                          const std::filesystem::path& out_path);
