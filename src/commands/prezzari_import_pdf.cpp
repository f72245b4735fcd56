/*
 * Turns a printed price list into a preview, a drawn page with boxes, or a stored list. Each
 * command parses the file again from its path and template and keeps nothing for the next, so
 * their answers agree only while both stay the same. Analysis and commit pass the items through
 * the same exclusion first; the page works on the items as parsed.
 */
#include "commands/prezzari_import_pdf.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "commands/prezzari_liste.h"
#include "db/db.h"
#include "db/prezzari_store.h"
#include "foglio/anteprima_import.h"
#include "foglio/controlli_voci.h"
#include "foglio/piede_elenco.h"
#include "import_pdf/pagina_letta.h"
#include "import_pdf/prezzario_pdf.h"
#include "ipc/app.h"
#include "ipc/args.h"
#include "text/base64.h"

namespace {

Result<PdfTemplate> arg_pdf_template(CommandContext& ctx) {
    const Json value = TRY(arg_json(ctx, "template"));
    // Only the cause of the decoder's error is kept; `refuse_argument` restates it for the
    // argument `template`.
    Result<PdfTemplate> layout = deserialize_pdf_template(value);
    if (!layout) return fail(refuse_argument(ctx, "template", layout.error().cause));
    return layout;
}

// The most pages a printed list is asked for by number.
constexpr Intervallo kPagineStampate{1, 1'000'000};

// A share of the page's side, to a ten-thousandth: a tenth of a pixel on the drawn page.
double quota(double punti, double lato) {
    // On a side of 500, 123.456 points give 0.246912, rounded to 0.2469. `lato` is the divisor and
    // must not be zero.
    return std::round(punti / lato * 10000.0) / 10000.0;
}

// A box as the page's reply gives it, in shares of the page's sides.
struct CasellaInQuote {
    const CasellaLetta* c = nullptr;
    double larghezza = 0.0, altezza = 0.0;
};

void append_json(std::string& out, const CasellaInQuote& q) {
    const CasellaPdf& r = q.c->casella;
    JsonObjectWriter o(out);
    o.text("campo", nome_campo_letto(q.c->campo));
    if (q.c->riga) o.integer("riga", static_cast<std::int64_t>(*q.c->riga));
    // Width and height are rounded from the difference, not from the rounded edges, so x plus w
    // may miss the rounded right edge by a ten-thousandth.
    o.number("x", quota(r.sinistra, q.larghezza))
        .number("y", quota(r.cima, q.altezza))
        .number("w", quota(r.destra - r.sinistra, q.larghezza))
        .number("h", quota(r.fondo - r.cima, q.altezza));
}

}  // namespace

Result<JsonOut> cmd_import_pdf_pagina(CommandContext& ctx) {
    const std::filesystem::path path = TRY(arg_user_path(ctx, "path"));
    const PdfTemplate layout = TRY(arg_pdf_template(ctx));
    const auto numero = static_cast<std::size_t>(TRY(arg_i64(ctx, "pagina", kPagineStampate)));
    const LetturaPdf lettura = TRY(parse_prezzario_pdf(path, layout));
    const PaginaStampata pagina = TRY(pagina_stampata(path, numero));
    // Pages count from 1 and `prime_righe` from 0: page 3 reads entry 2. A page beyond its end, or
    // an entry of 0, leaves `prima` at 0, and the page is answered without boxes.
    const std::size_t prima =
        numero <= lettura.prime_righe.size() ? lettura.prime_righe[numero - 1] : 0;
    std::vector<CasellaLetta> caselle;
    if (prima > 0) caselle = caselle_lette(pagina, prima, lettura.voci, lettura.righe_codice);
    std::vector<CasellaInQuote> scritte;
    // The views hold pointers into `caselle`, which must not change from here until the reply is
    // written.
    for (const CasellaLetta& c : caselle) scritte.push_back({&c, pagina.larghezza, pagina.altezza});
    return reply_with([&](std::string& out) {
        JsonObjectWriter o(out);
        o.integer("pagina", static_cast<std::int64_t>(pagina.numero))
            .integer("pagine", static_cast<std::int64_t>(pagina.pagine))
            .number("larghezza", pagina.larghezza)
            .number("altezza", pagina.altezza);
        std::string immagine = "data:image/png;base64,";
        base64_append(immagine, pagina.png);
        o.text("immagine", immagine).array("caselle", scritte);
    });
}

Result<JsonOut> cmd_import_pdf_analyze(CommandContext& ctx) {
    const std::filesystem::path path = TRY(arg_user_path(ctx, "path"));
    const PdfTemplate layout = TRY(arg_pdf_template(ctx));
    LetturaPdf lettura = TRY(parse_prezzario_pdf(path, layout));
    // Comes before the checks and the preview, so that both work on the list as the exclusion
    // leaves it.
    const RigheEscluse escluse = escludi_righe_non_voci(lettura.voci);
    ControlliVoci controlli;
    for (const VoceImportata& v : lettura.voci) controlli.voce(v);
    // The items are moved away here, so the checks above have to read them first.
    ImportPreview preview = build_import_preview(std::move(lettura.voci));
    aggiungi_segnali_escluse(preview, escluse);
    controlli.segnali(preview);
    aggiungi_segnale(preview, "codiciNonLetti", lettura.non_letti.conteggio,
                     std::move(lettura.non_letti.esempi));
    for (SegnaleImport& s : lettura.segnali)
        aggiungi_segnale(preview, std::move(s.chiave), s.conteggio, std::move(s.esempi));
    return reply_record(preview);
}

Result<JsonOut> cmd_import_pdf_commit(CommandContext& ctx) {
    const std::filesystem::path path = TRY(arg_user_path(ctx, "path"));
    const PdfTemplate layout = TRY(arg_pdf_template(ctx));
    const PrezzarioMeta meta = TRY(arg_prezzario_meta(ctx));
    std::vector<VoceImportata> items = TRY(parse_prezzario_pdf(path, layout)).voci;
    escludi_righe_non_voci(items);
    // With 10 items left, 2 of them invalid, 8 go to the insert.
    std::erase_if(items, [](const VoceImportata& v) { return !v.valid; });
    DbLock lock(expect_db(ctx.app));
    return reply(db::insert_prezzario(lock.conn(), meta, items));
}
