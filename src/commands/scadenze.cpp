/*
 * Answers two read-only commands about time and writes their rows as JSON. Each command reads its
 * argument first, then takes the database lock in an inner block that fills a local variable. The
 * reply is built after that block, so writing a long one does not keep the lock.
 */
#include "commands/scadenze.h"

#include "core/clock.h"
#include "db/db.h"
#include "ipc/app.h"
#include "ipc/args.h"
#include "text/iso_date.h"

void append_json(std::string& out, const ElencoScadenze& elenco) {
    out += '[';
    for (const Scadenza& s : elenco.voci) {
        // The first entry is known by its address, which works only while the loop variable is a
        // reference into `voci`.
        if (&s != elenco.voci.data()) out += ',';
        // `progetto` indexes `progetti` of the same `elenco`, so entries must not be moved between
        // lists.
        const ProgettoScadenze& p = elenco.progetti[s.progetto];
        // `giorno` counts days and the formatter takes seconds: day 2 is passed as 172800.
        JsonObjectWriter(out)
            .text("projectId", p.id)
            .text("progetto", p.nome)
            .text("chiave", s.chiave)
            .text("norma", s.norma)
            .text("quando", format_data_iso(s.giorno * 86400))
            .integer("mancano", s.mancano);
    }
    out += ']';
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
    ElencoScadenze scadenze;
    {
        DbLock lock(expect_db(ctx.app));
        scadenze = TRY(scadenze_prossime(lock.conn(), preavviso, local_today()));
    }
    // Years of overdue deadlines make a reply of megabytes; growing it by doubling would copy
    // it and touch fresh pages several times over, so room for the usual entry is taken at once.
    constexpr std::size_t kByteVoce = 192;
    return reply_with([&](std::string& out) {
        // Ten entries reserve 1922 bytes, the last 2 for the brackets.
        out.reserve(scadenze.voci.size() * kByteVoce + 2);
        append_json(out, scadenze);
    });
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
