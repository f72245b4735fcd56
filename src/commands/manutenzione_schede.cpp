/*
 * Stores the sheets of a project's maintenance plan, one row each, and one introduction per
 * project, and answers them as JSON. Arguments are read and checked before the `Db` lock is taken,
 * so malformed input never reaches the database. The list, the creation and the reading of the
 * introduction copy their result out under the lock and build the reply after releasing it.
 * Creation and saving the introduction first require the project to exist.
 */
#include "commands/manutenzione_schede.h"

#include <vector>

#include "db/db.h"
#include "db/genitori.h"
#include "db/load.h"
#include "db/manutenzione.h"
#include "db/readers.h"
#include "db/uuid.h"
#include "ipc/app.h"
#include "ipc/args.h"
#include "ipc/regole_campi.h"

Result<SchedaManutenzioneInput> decode_scheda_manutenzione_input(const Json& o) {
    const auto testo = [&](const char* key) {
        return field_or<std::string>(o, key, "", field_text);
    };
    SchedaManutenzioneInput in;
    // The inner TRY reads the text, the outer one applies the field's rule. Only this text and
    // `descrizione` are checked against a rule here; the first failure returns and the later keys
    // are not read.
    in.elemento = TRY(controlla_campo(Campo::SchedaElemento, TRY(field_text(o, "elemento"))));
    in.descrizione = TRY(controlla_campo(Campo::SchedaDescrizione, TRY(testo("descrizione"))));
    in.modalita_uso = TRY(testo("modalitaUso"));
    in.anomalie = TRY(testo("anomalie"));
    in.controlli = TRY(testo("controlli"));
    in.freq_controlli = TRY(testo("freqControlli"));
    in.interventi = TRY(testo("interventi"));
    in.freq_interventi = TRY(testo("freqInterventi"));
    return in;
}

void append_json(std::string& out, const SchedaManutenzione& s) {
    JsonObjectWriter w(out);
    w.text("id", s.id)
        .text("projectId", s.project_id)
        .text("elemento", s.elemento)
        .text("descrizione", s.descrizione)
        .text("modalitaUso", s.modalita_uso)
        .text("anomalie", s.anomalie)
        .text("controlli", s.controlli)
        .text("freqControlli", s.freq_controlli)
        .text("interventi", s.interventi)
        .text("freqInterventi", s.freq_interventi)
        .integer("posizione", s.posizione);
}

Result<JsonOut> cmd_list_schede_manutenzione(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    std::vector<SchedaManutenzione> schede;
    {
        DbLock lock(expect_db(ctx.app));
        schede = TRY(db::load_schede_manutenzione(lock.conn(), project_id));
    }
    return reply_array(schede);
}

Result<JsonOut> cmd_create_scheda_manutenzione(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    // Same rule as in the update's reader, so a name refused there is refused here too.
    const std::string elemento =
        TRY(controlla_campo(Campo::SchedaElemento, TRY(arg_text(ctx, "elemento"))));
    SchedaManutenzione scheda;
    {
        DbLock lock(expect_db(ctx.app));
        TRY(db::richiedi_genitore(lock.conn(), db::kProgetto, project_id));
        const std::string id = db::new_uuid_v4();
        // With sheets at 0, 1 and 2 the next gets 3. Deleting the sheet at 1 still gives 3, while
        // deleting the one at 2 gives 2 again. The lock must stay held until the INSERT, or two
        // creations could take the same number.
        const std::int64_t posizione =
            TRY(next_posizione(lock.conn(), "manutenzione_schede", "project_id", project_id));
        TRY(db::execute(lock.conn(),
                        "INSERT INTO manutenzione_schede (id, project_id, elemento, posizione) "
                        "VALUES (?1,?2,?3,?4)",
                        {id, project_id, elemento, posizione}));
        // The INSERT fills four columns only; reading the row back lets the reply carry what the
        // table put in the other seven texts.
        db::Statement read = TRY(
            db::Statement::prepare(lock.conn(), "SELECT * FROM manutenzione_schede WHERE id=?1"));
        scheda = TRY(db::query_scheda_manutenzione(read, id));
    }
    return reply_record(scheda);
}

Result<JsonOut> cmd_update_scheda_manutenzione(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    const SchedaManutenzioneInput in =
        TRY(arg_record<SchedaManutenzioneInput>(ctx, "input", decode_scheda_manutenzione_input));
    DbLock lock(expect_db(ctx.app));
    // The project and the position are not in the SET list, so an update can neither move a sheet
    // to another project nor reorder it. The bound values follow the placeholders: the id is ?1,
    // the texts ?2 to ?9.
    const int changed = TRY(db::execute(
        lock.conn(),
        "UPDATE manutenzione_schede SET elemento=?2, descrizione=?3, modalita_uso=?4, "
        "anomalie=?5, controlli=?6, freq_controlli=?7, interventi=?8, freq_interventi=?9 "
        "WHERE id=?1",
        {id, in.elemento, in.descrizione, in.modalita_uso, in.anomalie, in.controlli,
         in.freq_controlli, in.interventi, in.freq_interventi}));
    // SQLite counts the rows matched, even when the new texts equal the old ones, so saving an
    // unchanged sheet gives 1 and 0 means that no row has this id.
    if (changed == 0) return fail(AppError::not_found("scheda manutenzione", id));
    return json_null();
}

Result<JsonOut> cmd_delete_scheda_manutenzione(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    DbLock lock(expect_db(ctx.app));
    // The number of deleted rows is ignored, so repeating a delete succeeds. The other sheets keep
    // their positions, which may leave a gap.
    TRY(db::execute(lock.conn(), "DELETE FROM manutenzione_schede WHERE id=?1", {id}));
    return json_null();
}

Result<JsonOut> cmd_get_piano_manutenzione_premessa(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    std::string premessa;
    {
        DbLock lock(expect_db(ctx.app));
        premessa = TRY(db::read_premessa_manutenzione(lock.conn(), project_id));
    }
    return reply_with([&](std::string& out) { append_json_string(out, premessa); });
}

Result<JsonOut> cmd_set_piano_manutenzione_premessa(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    const std::string premessa = TRY(arg_text(ctx, "premessa"));
    DbLock lock(expect_db(ctx.app));
    TRY(db::richiedi_genitore(lock.conn(), db::kProgetto, project_id));
    // The first save inserts the row; a later one conflicts on `project_id` and replaces only the
    // text. This relies on `project_id` being unique in the table, which also keeps one
    // introduction per project.
    TRY(db::execute(lock.conn(),
                    "INSERT INTO manutenzione_piani (project_id, premessa) VALUES (?1,?2) "
                    "ON CONFLICT(project_id) DO UPDATE SET premessa=excluded.premessa",
                    {project_id, premessa}));
    return json_null();
}
