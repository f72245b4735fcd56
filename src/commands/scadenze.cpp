#include "commands/scadenze.h"

#include "app/app.h"
#include "core/clock.h"
#include "db/db.h"
#include "ipc/args.h"

void append_json(std::string& out, const Scadenza& s) {
    JsonObjectWriter(out)
        .text("projectId", s.project_id)
        .text("progetto", s.progetto)
        .text("chiave", s.chiave)
        .text("norma", s.norma)
        .text("quando", s.quando)
        .integer("mancano", s.mancano);
}

void append_json(std::string& out, const PrezzarioNonValido& p) {
    JsonObjectWriter(out)
        .text("nome", p.nome)
        .integer("anno", p.anno)
        .text("stato", p.stato)
        .text("fineValidita", p.fine_validita)
        .text("ultimoUso", p.ultimo_uso)
        .flag("ultimaEdizione", p.ultima_edizione);
}

Result<JsonOut> cmd_scadenze_prossime(CommandContext& ctx) {
    const std::int64_t preavviso = TRY(arg_i64(ctx, "preavviso"));
    std::vector<Scadenza> scadenze;
    {
        DbLock lock(expect_db(ctx.app));
        scadenze = TRY(scadenze_prossime(lock.conn(), preavviso, local_today()));
    }
    return reply_array(scadenze);
}

Result<JsonOut> cmd_prezzari_non_validi(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    std::vector<PrezzarioNonValido> prezzari;
    {
        DbLock lock(expect_db(ctx.app));
        prezzari = TRY(prezzari_non_validi(lock.conn(), project_id, local_today()));
    }
    return reply_array(prezzari);
}
