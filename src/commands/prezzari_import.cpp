#include "commands/prezzari_import.h"

#include <vector>

#include "app/app.h"
#include "commands/prezzari_liste.h"
#include "db/db.h"
#include "db/prezzari_store.h"
#include "files/user_path.h"
#include "ipc/args.h"

namespace {

// A column number or a row count: a JSON integer from 0 up.
Result<std::optional<std::size_t>> field_opt_index(const Json& o, const char* key,
                                                   bool null_allowed) {
    auto it = o.find(key);
    if (it == o.end()) return std::optional<std::size_t>{};
    if (it->is_null() && null_allowed) return std::optional<std::size_t>{};
    if (it->is_number_unsigned()) return std::optional<std::size_t>{it->get<std::uint64_t>()};
    if (it->is_number_integer())
        return fail(
            AppError::other("invalid value: " + describe_json_value(*it) + ", expected usize"));
    return fail(AppError::other("invalid type: " + describe_json_value(*it) + ", expected usize"));
}

}  // namespace

Result<ColumnMapping> decode_column_mapping(const Json& o) {
    ColumnMapping m;
    m.sheet = TRY(field_opt_text(o, "sheet"));
    m.header_rows = TRY(field_opt_index(o, "headerRows", false)).value_or(0);
    m.col_codice = TRY(field_opt_index(o, "colCodice", true));
    const auto descrizione = TRY(field_opt_index(o, "colDescrizione", false));
    m.col_um = TRY(field_opt_index(o, "colUm", true));
    const auto prezzo = TRY(field_opt_index(o, "colPrezzo", false));
    m.col_capitolo = TRY(field_opt_index(o, "colCapitolo", true));
    m.col_mdo = TRY(field_opt_index(o, "colMdo", true));
    m.col_introduzione = TRY(field_opt_index(o, "colIntroduzione", true));
    if (o.contains("decimal")) m.decimal = TRY(field_text(o, "decimal"));
    if (!descrizione) return fail(AppError::other("missing field `colDescrizione`"));
    if (!prezzo) return fail(AppError::other("missing field `colPrezzo`"));
    m.col_descrizione = *descrizione;
    m.col_prezzo = *prezzo;
    return m;
}

Result<JsonOut> cmd_dev_import_csv(CommandContext& ctx) {
    const std::string path_text = TRY(arg_text(ctx, "path"));
    PrezzarioMeta meta;
    meta.nome = TRY(arg_text(ctx, "nome"));
    meta.fonte = TRY(arg_opt_text(ctx, "fonte"));
    const std::filesystem::path path = TRY(check_user_path(path_text));
    const std::vector<VoceImportata> items =
        TRY(read_voci_importabili(path, mapping_dev_import_csv()));
    DbLock lock(expect_db(ctx.app));
    return reply(db::insert_prezzario(lock.conn(), meta, items));
}
