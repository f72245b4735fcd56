/*
 * Writes a progress statement to disk in six forms. Four exports follow one sequence here: read
 * the two arguments, take the lock, load `DatiSal`, produce the file, register it; the private and
 * summary PDFs hand their writer to `esporta_documento` instead. A failing `TRY` returns at once,
 * so in that sequence registration is reached only after a successful write.
 */
#include "commands/sal_documenti.h"

#include <filesystem>
#include <string>

#include "commands/esporta_documento.h"
#include "conti/dati_sal.h"
#include "db/db.h"
#include "export/registro_emessi.h"
#include "export/sal_docx.h"
#include "export/sal_pdf.h"
#include "export/sommario_registro.h"
#include "files/output_file.h"
#include "ipc/app.h"
#include "ipc/args.h"

namespace {

constexpr std::string_view kTipoSal = kTipoCertificatoSal;
constexpr std::string_view kTipoSalPrivato = kTipoCertificatoSalPrivato;

// Loads the statement, builds the Word bytes with `build`, writes and registers them.
template <typename Build>
Result<JsonOut> export_docx(CommandContext& ctx, std::string_view tipo, Build build) {
    // Both arguments are read before the lock is taken, so a bad one fails without waiting for the
    // database.
    const std::string sal_id = TRY(arg_text(ctx, "salId"));
    const std::filesystem::path out_path = TRY(arg_output_path(ctx, "outPath"));
    DbLock lock(expect_db(ctx.app));
    DatiSal dati = TRY(load_dati_sal(lock.conn(), sal_id));
    // `dati` is moved into `build` below, so whatever registration needs, the frozen print
    // included, is taken out first; after the move its fields may be empty.
    const std::string project_id = dati.project_id;
    const std::string computo_id = dati.computo_id;
    const std::int64_t numero = dati.numero;
    const std::string sal = dati.sal_id;
    const std::string stampa = stampa_congelata(dati);
    // The document is complete in memory before the target path is touched: a failed build writes
    // nothing.
    const std::string bytes = TRY(build(std::move(dati)));
    TRY(write_output_file(out_path, bytes));
    register_documento_emesso(lock.conn(), project_id, computo_id, tipo, out_path, numero, stampa,
                              sal);
    return json_null();
}

}  // namespace

Result<JsonOut> cmd_export_sal_pdf(CommandContext& ctx) {
    const std::string sal_id = TRY(arg_text(ctx, "salId"));
    const std::filesystem::path out_path = TRY(arg_output_path(ctx, "outPath"));
    DbLock lock(expect_db(ctx.app));
    const DatiSal dati = TRY(load_dati_sal(lock.conn(), sal_id));
    // The writer gets a const `dati` and puts the file at `out_path` itself, so the same data
    // still serves registration and needs no copies.
    TRY(write_sal_pdf(dati, out_path));
    register_documento_emesso(lock.conn(), dati.project_id, dati.computo_id, kTipoSal, out_path,
                              dati.numero, stampa_congelata(dati), dati.sal_id);
    return json_null();
}

Result<JsonOut> cmd_export_sal_docx(CommandContext& ctx) {
    return export_docx(ctx, kTipoSal, [](DatiSal d) { return write_sal_docx(std::move(d)); });
}

Result<JsonOut> cmd_export_sal_privato_pdf(CommandContext& ctx) {
    return esporta_documento(ctx, "salId", write_sal_privato_pdf);
}

Result<JsonOut> cmd_export_sal_privato_docx(CommandContext& ctx) {
    // This builder only needs a const reference; the by-value lambda of `cmd_export_sal_docx`
    // instead lets its writer consume the data.
    return export_docx(ctx, kTipoSalPrivato,
                       [](const DatiSal& d) { return write_sal_privato_docx(d); });
}

Result<JsonOut> cmd_export_sommario_registro_pdf(CommandContext& ctx) {
    return esporta_documento(ctx, "salId", write_sommario_registro_pdf);
}

Result<JsonOut> cmd_export_sommario_registro_docx(CommandContext& ctx) {
    const std::string sal_id = TRY(arg_text(ctx, "salId"));
    const std::filesystem::path out_path = TRY(arg_output_path(ctx, "outPath"));
    DbLock lock(expect_db(ctx.app));
    const DatiSal dati = TRY(load_dati_sal(lock.conn(), sal_id));
    const std::string bytes = TRY(build_sommario_registro_docx(dati));
    TRY(write_output_file(out_path, bytes));
    // A summary freezes nothing: it is recorded as the register is, without the statement.
    register_documento_emesso(lock.conn(), dati.project_id, dati.computo_id, kTipoSommarioRegistro,
                              out_path);
    return json_null();
}
