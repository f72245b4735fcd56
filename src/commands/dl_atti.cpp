/*
 * Keeps the acts of a project as rows of dl_atti and turns them into JSON and documents. An update
 * passes from decode_dl_atto_input to one UPDATE that writes all the editable columns, while
 * creation and change of kind write a few columns and then read the row back with rileggi for the
 * reply. Both of these also choose the body text from the kind and the project's document
 * language. Work on the rows runs under DbLock, and the commands that answer with acts build their
 * JSON after releasing it.
 */
#include "commands/dl_atti.h"

#include <algorithm>
#include <vector>

#include "commands/esporta_documento.h"
#include "conti/testi_rup.h"
#include "db/db.h"
#include "db/genitori.h"
#include "db/load.h"
#include "db/readers.h"
#include "db/uuid.h"
#include "export/atti_dl.h"
#include "export/documento.h"
#include "i18n/lingua.h"
#include "ipc/app.h"
#include "ipc/args.h"
#include "ipc/regole_campi.h"
#include "text/white_space.h"

namespace {

// Makes a text key optional: without it the field is the empty string, while a value that is
// present must still pass field_text.
Result<std::string> testo_or_vuoto(const Json& o, const char* key) {
    return field_or(o, key, std::string(), field_text);
}
// Makes a count of days optional with zero as its default; a value that is given must lie in the
// range set for the campo.
Result<std::int64_t> giorni_or_zero(const Json& o, const char* key, Campo campo) {
    // The lambda binds the range, because field_or calls its reader with just the object and the
    // key.
    return field_or(o, key, std::int64_t{0}, [campo](const Json& obj, const char* k) {
        return field_i64(obj, k, intervallo_di(campo));
    });
}

// The document language of the act's project: the language its standard texts are written in.
Result<Lingua> lingua_progetto(sqlite3* conn, const std::string& project_id) {
    // The whole project is loaded because resolve_doc_lang works on the record, so a project that
    // cannot be loaded fails the calling command too.
    const Project project = TRY(load_project(conn, project_id));
    return parse_lingua(resolve_doc_lang(conn, project));
}

// Reads an act back after a write, so that the reply shows what the table holds, including columns
// the write did not name.
Result<DlAtto> rileggi(sqlite3* conn, const std::string& id) {
    db::Statement stmt = TRY(db::Statement::prepare(conn, "SELECT * FROM dl_atti WHERE id=?1"));
    return db::query_dl_atto(stmt, id);
}

// What a change of kind needs of the act before deciding.
struct Attuale {
    std::string project_id;
    std::string corpo;
};

// Columns are found by name, so their order in the SELECT does not matter, but both names must be
// among its columns.
Result<Attuale> read_attuale(const db::Row& row) {
    return Attuale{TRY(db::get_text_by_name(row, "project_id")),
                   TRY(db::get_text_by_name(row, "corpo"))};
}

}  // namespace

// In the nested calls the inner TRY checks the type and the outer one the field's rule, and the
// first failure ends the decoding. Optional keys fall back to an empty text or zero, and since the
// update writes every field of this record, leaving out sospStato, for example, clears the text
// stored before. The id, project_id and posizione are not read from the input.
Result<DlAtto> decode_dl_atto_input(const Json& o) {
    DlAtto in;
    in.tipo = TRY(controlla_campo(Campo::AttoTipo, TRY(field_text(o, "tipo"))));
    in.data = TRY(controlla_campo(Campo::AttoData, TRY(field_opt_text(o, "data"))));
    in.oggetto = TRY(controlla_campo(Campo::AttoOggetto, TRY(field_text(o, "oggetto"))));
    in.corpo = TRY(field_text(o, "corpo"));
    in.importo = TRY(field_f64_or(o, "importo", 0.0));
    in.sosp_stato = TRY(testo_or_vuoto(o, "sospStato"));
    in.sosp_consistenza = TRY(testo_or_vuoto(o, "sospConsistenza"));
    in.sin_denuncia =
        TRY(controlla_campo(Campo::AttoSinDenuncia, TRY(field_opt_text(o, "sinDenuncia"))));
    in.sin_stato = TRY(testo_or_vuoto(o, "sinStato"));
    in.sin_cause = TRY(testo_or_vuoto(o, "sinCause"));
    in.sin_negligenza = TRY(testo_or_vuoto(o, "sinNegligenza"));
    in.sin_regole = TRY(testo_or_vuoto(o, "sinRegole"));
    in.sin_cautele = TRY(testo_or_vuoto(o, "sinCautele"));
    in.ris_stima = TRY(testo_or_vuoto(o, "risStima"));
    in.ris_addebiti = TRY(testo_or_vuoto(o, "risAddebiti"));
    in.ris_documenti = TRY(testo_or_vuoto(o, "risDocumenti"));
    in.ris_termine =
        TRY(controlla_campo(Campo::AttoRisTermine, TRY(field_opt_text(o, "risTermine"))));
    in.pro_giorni_chiesti = TRY(giorni_or_zero(o, "proGiorniChiesti", Campo::AttoProGiorniChiesti));
    in.pro_giorni_concessi =
        TRY(giorni_or_zero(o, "proGiorniConcessi", Campo::AttoProGiorniConcessi));
    in.pro_determina =
        TRY(controlla_campo(Campo::AttoProDetermina, TRY(field_opt_text(o, "proDetermina"))));
    in.pro_esito = TRY(testo_or_vuoto(o, "proEsito"));
    in.ria_fatto = TRY(testo_or_vuoto(o, "riaFatto"));
    in.ria_ragioni = TRY(testo_or_vuoto(o, "riaRagioni"));
    in.ria_atto = TRY(testo_or_vuoto(o, "riaAtto"));
    in.ria_maggiori_oneri = TRY(field_f64_or(o, "riaMaggioriOneri", 0.0));
    in.ria_danni = TRY(field_f64_or(o, "riaDanni", 0.0));
    in.ria_altro = TRY(field_f64_or(o, "riaAltro", 0.0));
    return in;
}

// The keys match those decode_dl_atto_input reads, plus id, projectId and posizione, so an act
// sent to the interface can come back as input. A key renamed here must be renamed there as well:
// a missing optional key is not reported but replaced by its default.
void append_json(std::string& out, const DlAtto& a) {
    JsonObjectWriter(out)
        .text("id", a.id)
        .text("projectId", a.project_id)
        .text("tipo", a.tipo)
        .opt_text("data", a.data)
        .text("oggetto", a.oggetto)
        .text("corpo", a.corpo)
        .integer("posizione", a.posizione)
        .number("importo", a.importo)
        .text("sospStato", a.sosp_stato)
        .text("sospConsistenza", a.sosp_consistenza)
        .opt_text("sinDenuncia", a.sin_denuncia)
        .text("sinStato", a.sin_stato)
        .text("sinCause", a.sin_cause)
        .text("sinNegligenza", a.sin_negligenza)
        .text("sinRegole", a.sin_regole)
        .text("sinCautele", a.sin_cautele)
        .text("risStima", a.ris_stima)
        .text("risAddebiti", a.ris_addebiti)
        .text("risDocumenti", a.ris_documenti)
        .opt_text("risTermine", a.ris_termine)
        .integer("proGiorniChiesti", a.pro_giorni_chiesti)
        .integer("proGiorniConcessi", a.pro_giorni_concessi)
        .opt_text("proDetermina", a.pro_determina)
        .text("proEsito", a.pro_esito)
        .text("riaFatto", a.ria_fatto)
        .text("riaRagioni", a.ria_ragioni)
        .text("riaAtto", a.ria_atto)
        .number("riaMaggioriOneri", a.ria_maggiori_oneri)
        .number("riaDanni", a.ria_danni)
        .number("riaAltro", a.ria_altro);
}

Result<JsonOut> cmd_list_dl_atti(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    std::vector<DlAtto> atti;
    {
        // The inner block ends the lock as soon as the rows are in memory, so the JSON is built
        // without holding it.
        DbLock lock(expect_db(ctx.app));
        atti = TRY(db::query_all(lock.conn(),
                                 "SELECT * FROM dl_atti WHERE project_id=?1 ORDER BY posizione",
                                 {project_id}, db::read_dl_atto));
    }
    return reply_array(atti);
}

Result<JsonOut> cmd_create_dl_atto(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    const std::string tipo = TRY(controlla_campo(Campo::AttoTipo, TRY(arg_text(ctx, "tipo"))));
    DlAtto nuovo;
    {
        DbLock lock(expect_db(ctx.app));
        // Checked first, so that an unknown project is refused before any position or text is
        // worked out.
        TRY(db::richiedi_genitore(lock.conn(), db::kProgetto, project_id));
        const std::string id = db::new_uuid_v4();
        // The position is computed and inserted under one lock, so two creations cannot take the
        // same number. With positions 0, 1 and 4 present the new act gets 5; gaps are not filled.
        const std::int64_t posizione =
            TRY(next_posizione(lock.conn(), "dl_atti", "project_id", project_id));
        std::string corpo;
        // The test guards the dereference below: testo_rup returns an optional, so key_testo_rup
        // must accept only kinds that have a text. Other kinds start with an empty body, and the
        // project's language is not looked up for them.
        if (key_testo_rup(tipo))
            corpo = *testo_rup(TRY(lingua_progetto(lock.conn(), project_id)), tipo);
        // Columns not listed take the defaults of the table, which is why the act is read back
        // instead of being filled in here.
        TRY(db::execute(lock.conn(),
                        "INSERT INTO dl_atti (id, project_id, tipo, data, oggetto, corpo, "
                        "posizione) VALUES (?1,?2,?3,NULL,'',?4,?5)",
                        {id, project_id, tipo, corpo, posizione}));
        nuovo = TRY(rileggi(lock.conn(), id));
    }
    return reply_record(nuovo);
}

Result<JsonOut> cmd_update_dl_atto(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    const DlAtto in = TRY(arg_record<DlAtto>(ctx, "input", decode_dl_atto_input));
    DbLock lock(expect_db(ctx.app));
    // Values are bound by position: ?1 is the id in the WHERE clause, and ?2 to ?28 must follow
    // the order of the list below. A new column needs its number, its value at the same place and
    // its field in the decoder. An id that matches no row changes nothing and still answers null.
    TRY(db::execute(
        lock.conn(),
        "UPDATE dl_atti SET tipo=?2, data=?3, oggetto=?4, corpo=?5, importo=?6, sosp_stato=?7, "
        "sosp_consistenza=?8, sin_denuncia=?9, sin_stato=?10, sin_cause=?11, "
        "sin_negligenza=?12, sin_regole=?13, sin_cautele=?14, ris_stima=?15, ris_addebiti=?16, "
        "ris_documenti=?17, ris_termine=?18, pro_giorni_chiesti=?19, pro_giorni_concessi=?20, "
        "pro_determina=?21, pro_esito=?22, ria_fatto=?23, ria_ragioni=?24, ria_atto=?25, "
        "ria_maggiori_oneri=?26, ria_danni=?27, ria_altro=?28 WHERE id=?1",
        {id,
         in.tipo,
         in.data,
         in.oggetto,
         in.corpo,
         in.importo,
         in.sosp_stato,
         in.sosp_consistenza,
         in.sin_denuncia,
         in.sin_stato,
         in.sin_cause,
         in.sin_negligenza,
         in.sin_regole,
         in.sin_cautele,
         in.ris_stima,
         in.ris_addebiti,
         in.ris_documenti,
         in.ris_termine,
         in.pro_giorni_chiesti,
         in.pro_giorni_concessi,
         in.pro_determina,
         in.pro_esito,
         in.ria_fatto,
         in.ria_ragioni,
         in.ria_atto,
         in.ria_maggiori_oneri,
         in.ria_danni,
         in.ria_altro}));
    return json_null();
}

Result<JsonOut> cmd_delete_dl_atto(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    DbLock lock(expect_db(ctx.app));
    // The positions of the remaining acts are not renumbered, so a gap can stay; the list only
    // sorts by them.
    TRY(db::execute(lock.conn(), "DELETE FROM dl_atti WHERE id=?1", {id}));
    return json_null();
}

Result<JsonOut> cmd_cambia_tipo_dl_atto(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    const std::string tipo = TRY(controlla_campo(Campo::AttoTipo, TRY(arg_text(ctx, "tipo"))));
    DlAtto cambiato;
    {
        DbLock lock(expect_db(ctx.app));
        const std::vector<Attuale> trovati = TRY(
            db::query_all(lock.conn(), "SELECT project_id, tipo, corpo FROM dl_atti WHERE id=?1",
                          {id}, read_attuale));
        // Unlike update and delete, this command needs the present row to decide, so an unknown id
        // is an error.
        if (trovati.empty()) return fail(AppError::not_found("atto", id));
        const Attuale& atto = trovati.front();
        const Lingua lingua = TRY(lingua_progetto(lock.conn(), atto.project_id));
        // A body that is empty or still a standard text is the program's, not the user's: it
        // follows the kind. A standard text of another language counts as the user's.
        const std::string_view corpo = trim_white_space(atto.corpo);
        // The body is compared with all the standard texts of the language, not just with that of
        // the act's present kind, so a text left from another kind is recognised too.
        const std::array<std::string, 6> testi = testi_rup(lingua);
        // Both sides are trimmed, so a standard text with an added final newline still counts as
        // untouched, while a single changed word inside it makes the body the user's.
        const bool intatto =
            corpo.empty() || std::any_of(testi.begin(), testi.end(), [&](const std::string& t) {
                return trim_white_space(t) == corpo;
            });
        // An untouched body takes the standard text of the new kind, or becomes empty if that kind
        // has none. Otherwise only tipo is written and the user's text stays.
        if (intatto)
            TRY(db::execute(lock.conn(), "UPDATE dl_atti SET tipo=?2, corpo=?3 WHERE id=?1",
                            {id, tipo, testo_rup(lingua, tipo).value_or(std::string())}));
        else
            TRY(db::execute(lock.conn(), "UPDATE dl_atti SET tipo=?2 WHERE id=?1", {id, tipo}));
        cambiato = TRY(rileggi(lock.conn(), id));
    }
    return reply_record(cambiato);
}

// The export helper gets the name of the argument that holds the id and the function that writes
// the format; the PDF command differs only in that function.
Result<AsyncWork> cmd_export_dl_docx(CommandContext& ctx) {
    return esporta_documento_in_disparte(ctx, "projectId", write_atti_dl_docx);
}

Result<AsyncWork> cmd_export_dl_pdf(CommandContext& ctx) {
    return esporta_documento_in_disparte(ctx, "projectId", write_atti_dl_pdf);
}
