/*
 * Builds the PDF of a quote. The command settles its paths up front and hands a job to
 * `esporta_in_disparte`; the job gathers everything printed into a `PreventivoStampa`, tries to
 * load the logo, then draws. An error while gathering ends the job before anything is drawn.
 */
#include "commands/preventivi_documenti.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "backup/content_folders.h"
#include "commands/esporta_documento.h"
#include "db/db.h"
#include "db/impresa_profilo.h"
#include "db/load.h"
#include "db/preventivi.h"
#include "db/readers.h"
#include "export/documento.h"
#include "export/preventivo_pdf.h"
#include "ipc/app.h"
#include "ipc/args.h"
#include "text/white_space.h"

namespace {

// Reads the quote `preventivo_id` as it is printed, from `conn`.
Result<PreventivoStampa> leggi_preventivo(sqlite3* conn, const std::string& preventivo_id) {
    PreventivoStampa stampa;
    db::Statement read = TRY(db::Statement::prepare(conn, "SELECT * FROM preventivi WHERE id=?1"));
    // Comes first because only the quote tells which project to load; an unknown id stops here.
    const Preventivo p = TRY(db::query_preventivo(read, preventivo_id));
    const Project project = TRY(load_project(conn, p.project_id));
    stampa.lingua = resolve_doc_lang(conn, project);
    std::vector<PreventivoVoce> voci = TRY(db::load_preventivo_voci(conn, preventivo_id));
    // `voci` is not used again, so its texts are moved; the rows keep the order in which they were
    // loaded.
    for (PreventivoVoce& v : voci)
        stampa.righe.push_back(
            {std::move(v.codice), std::move(v.descrizione), std::move(v.um), v.qty, v.prezzo});
    stampa.impresa = TRY(db::load_impresa_profilo(conn));
    // A missing number or date becomes "", so the drawing code cannot tell it from an empty one.
    stampa.numero = p.numero.value_or("");
    stampa.data = p.data.value_or("");
    stampa.oggetto = p.oggetto;
    stampa.cliente = p.cliente;
    stampa.premessa = p.premessa;
    stampa.condizioni_pagamento = p.condizioni_pagamento;
    stampa.note = p.note;
    stampa.clausole = clausole_preventivo(p.sede_conclusione, p.inizio_anticipato);
    stampa.validita_giorni = p.validita_giorni;
    stampa.sconto_pct = p.sconto_pct;
    stampa.iva = p.iva;
    return stampa;
}

}  // namespace

Result<AsyncWork> cmd_export_preventivo_pdf(CommandContext& ctx) {
    std::string preventivo_id = TRY(arg_text(ctx, "preventivoId"));
    std::filesystem::path out_path = TRY(arg_output_path(ctx, "outPath"));
    // Resolved here because the job captures neither `ctx` nor the app.
    std::filesystem::path immagini = TRY(images_dir(ctx.app));
    return esporta_in_disparte(
        ctx,
        [preventivo_id = std::move(preventivo_id), out_path = std::move(out_path),
         immagini = std::move(immagini)](sqlite3* conn) -> Status {
            const PreventivoStampa stampa = TRY(leggi_preventivo(conn, preventivo_id));
            // A logo that cannot be read leaves the quote without one; nothing is reported.
            const std::string& logo = stampa.impresa.logo;
            std::optional<std::string> immagine;
            // A blank name means no logo. The name is checked before it is joined, since `path /
            // name` drops the left side when the name is absolute, and ".." would climb out of the
            // folder.
            if (!trim_white_space(logo).empty() && is_safe_file_name(logo))
                if (Result<std::string> bytes =
                        load_logo_image(immagini / logo, kMaxContentFileBytes))
                    immagine = std::move(*bytes);
            return draw_preventivo_pdf(stampa, immagine, out_path);
        });
}
