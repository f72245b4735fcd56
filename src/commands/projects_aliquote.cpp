/*
 * Answers with the [rate, amount] pairs of a project in two phases: the pairs are loaded under the
 * `Db` lock, then written out as JSON text.
 */
#include "commands/projects_aliquote.h"

#include "conti/ribasso.h"
#include "db/db.h"
#include "db/load.h"
#include "db/rows.h"
#include "importi/importi.h"
#include "ipc/app.h"
#include "ipc/args.h"

Result<JsonOut> cmd_aliquote_del_progetto(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    std::vector<ImponibileAliquota> aliquote;
    {
        // The inner block releases the lock before the text is built, which needs only the local
        // vector.
        DbLock lock(expect_db(ctx.app));
        Result<std::vector<ImponibileAliquota>> imponibili =
            load_imponibili_contratto(lock.conn(), project_id);
        // NotFound falls through with `aliquote` still empty, and the loop then leaves "[]"; other
        // errors are returned.
        if (!imponibili && imponibili.error().kind != ErrorKind::NotFound)
            return fail(std::move(imponibili).error());
        if (imponibili) aliquote = std::move(*imponibili);
    }
    JsonOut out;
    out.text = "[";
    for (std::size_t i = 0; i < aliquote.size(); ++i) {
        if (i) out.text += ',';
        out.text += '[';
        append_json_number(out.text, aliquote[i].first);
        out.text += ',';
        append_json_number(out.text, aliquote[i].second);
        out.text += ']';
    }
    out.text += ']';
    return out;
}
