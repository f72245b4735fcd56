#include "export/documento.h"

#include "db/app_meta.h"
#include "db/readers.h"
#include "export/numeri.h"
#include "i18n/lingua.h"
#include "importi/importi.h"
#include "text/white_space.h"

namespace {

// Runs `sql` with `id` as ?1 and maps the first row with `read`; no row is NotFound with
// `entity` and the identifier unchanged.
template <class Read>
auto load_by_id(sqlite3* conn, std::string_view sql, std::string_view id, std::string_view entity,
                Read read) -> decltype(read(std::declval<const db::Row&>())) {
    db::Statement stmt = TRY(db::Statement::prepare(conn, sql));
    db::Rows rows = TRY(db::bind_one_param(stmt, id));
    std::optional<db::Row> row = TRY(rows.next());
    if (!row) return fail(AppError::not_found(std::string(entity) + std::string(id)));
    return read(*row);
}

}  // namespace

Result<Project> load_project(sqlite3* conn, std::string_view id) {
    return load_by_id(conn, "SELECT * FROM projects WHERE id = ?1", id, "progetto ",
                      db::read_project);
}

Result<Computo> load_computo(sqlite3* conn, std::string_view id) {
    return load_by_id(conn, "SELECT * FROM computi WHERE id=?1", id, "computo ", db::read_computo);
}

Result<Sal> load_sal(sqlite3* conn, std::string_view id) {
    const std::string sql = std::string(db::SAL_SELECT) + " WHERE s.id=?1";
    return load_by_id(conn, sql, id, "sal ", db::read_sal);
}

std::string resolve_doc_lang(sqlite3* conn, const Project& project) {
    if (project.doc_lang) {
        const std::string_view own = trim_white_space(*project.doc_lang);
        if (!own.empty()) return std::string(lingua_code(parse_lingua(own)));
    }
    // The setting is a preference: an unreadable one must not stop a document.
    std::string ui;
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
    std::vector<StatoEmesso> out;
    while (std::optional<db::Row> row = TRY(rows.next())) {
        StatoEmesso s;
        s.numero = TRY(db::get_i64(*row, 0));
        s.data = TRY(db::get_opt_text(*row, 1));
        s.importo = round_importo(TRY(db::get_f64(*row, 2)), 2);
        out.push_back(std::move(s));
    }
    return out;
}

Result<std::vector<RiepilogoCapitolo>> collect_riepilogo_capitoli(db::Rows& rows) {
    std::vector<RiepilogoCapitolo> out;
    while (std::optional<db::Row> row = TRY(rows.next())) {
        RiepilogoCapitolo c;
        c.capitolo = TRY(db::get_text(*row, 0));
        c.righe = TRY(db::get_i64(*row, 1));
        c.importo = round_importo(TRY(db::get_f64(*row, 2)), 2);
        out.push_back(std::move(c));
    }
    return out;
}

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
