#include "commands/projects_aliquote.h"

#include "app/app.h"
#include "db/db.h"
#include "db/load.h"
#include "db/rows.h"
#include "importi/importi.h"
#include "ipc/args.h"

Result<JsonOut> cmd_aliquote_del_progetto(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    std::vector<ImponibileAliquota> aliquote;
    {
        DbLock lock(expect_db(ctx.app));
        aliquote = TRY(sum_importi_per_aliquota(lock.conn(), project_id));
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
