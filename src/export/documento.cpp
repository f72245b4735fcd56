/*
 * Builds the header and language that the documents share, and turns query rows into accounting
 * records. The header is copied from a loaded project, with one more database read only when the
 * project sets no language of its own. The row readers depend on the column order of the caller's
 * query.
 */
#include "export/documento.h"

#include "db/app_meta.h"
#include "db/readers.h"
#include "export/numeri.h"
#include "i18n/lingua.h"
#include "importi/importi.h"
#include "text/white_space.h"

std::string resolve_doc_lang(sqlite3* conn, const Project& project) {
    if (project.doc_lang) {
        const std::string_view own = trim_white_space(*project.doc_lang);
        // A language set on the project settles the matter even when its code is not recognised;
        // the interface setting is then not consulted.
        if (!own.empty()) return std::string(lingua_code(parse_lingua(own)));
    }
    // The setting is a preference: an unreadable one must not stop a document.
    std::string ui;
    // Two checks are needed: the first for a read that failed, the second for a setting that is
    // not stored.
    if (auto stored = db::get_meta(conn, db::meta_key::kUiLang); stored && *stored)
        ui = std::move(**stored);
    return std::string(lingua_code(parse_lingua(ui)));
}

IntestazioneDocumento build_intestazione_documento(sqlite3* conn, const Project& project) {
    IntestazioneDocumento h;
    h.ente = project.ente;
    h.committente = project.client;
    h.oggetto = project.oggetto;
    h.cup = project.cup;
    h.cig = project.cig;
    h.rup = project.rup;
    h.dl = project.tecnico;
    h.esecutore = project.esecutore;
    h.luogo = project.location;
    h.lingua = resolve_doc_lang(conn, project);
    return h;
}

Result<std::vector<StatoEmesso>> collect_stati_emessi(db::Rows& rows) {
    return db::collect_rows(rows, [](const db::Row& row) -> Result<StatoEmesso> {
        StatoEmesso s;
        s.numero = TRY(db::get_i64(row, 0));
        s.data = TRY(db::get_opt_text(row, 1));
        // Rounded on reading, so sums made from these records start from cents.
        s.importo = round_importo(TRY(db::get_f64(row, 2)), 2);
        return s;
    });
}

Result<std::vector<RiepilogoCapitolo>> collect_riepilogo_capitoli(db::Rows& rows) {
    return db::collect_rows(rows, [](const db::Row& row) -> Result<RiepilogoCapitolo> {
        RiepilogoCapitolo c;
        c.capitolo = TRY(db::get_text(row, 0));
        c.righe = TRY(db::get_i64(row, 1));
        c.importo = round_importo(TRY(db::get_f64(row, 2)), 2);
        return c;
    });
}

// Takes one row per call, so a caller can loop until the empty optional; an error stays distinct
// from that normal end.
Result<std::optional<RigaContabile>> read_riga_contabile(db::Rows& rows) {
    std::optional<db::Row> row = TRY(rows.next());
    if (!row) return std::optional<RigaContabile>();
    RigaContabile r;
    r.codice = TRY(db::get_opt_text(*row, 0));
    r.descrizione = TRY(db::get_text(*row, 1));
    r.um = TRY(db::get_opt_text(*row, 2));
    r.primo = TRY(db::get_f64(*row, 3));
    r.secondo = TRY(db::get_f64(*row, 4));
    return std::optional<RigaContabile>(std::move(r));
}

std::string format_importo_it(double x) {
    // The Italian separators are fixed here on purpose: these documents print Italian amounts
    // whatever their language.
    return format_importo(Separatori{".", ","}, x);
}
