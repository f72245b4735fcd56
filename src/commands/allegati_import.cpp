#include "commands/allegati_import.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "files/import_temporaneo.h"
#include "foglio/foglio.h"
#include "ipc/args.h"
#include "text/base64.h"

Result<JsonOut> cmd_save_temp_import(CommandContext& ctx) {
    const std::string data_url = TRY(arg_text(ctx, "dataUrl"));
    const std::string filename = TRY(arg_text(ctx, "filename"));
    std::string_view base64 = data_url;
    if (const std::size_t comma = base64.find(','); comma != std::string_view::npos)
        base64.remove_prefix(comma + 1);
    // The same bound as every reader of an imported file: what could not be read is not stored.
    if (base64_decoded_size(base64) > kLimiteFileFoglio)
        return fail(AppError::io("il file supera i 256 MiB"));
    const std::string bytes = TRY(base64_decode(base64));
    std::error_code ec;
    const std::filesystem::path temp_root = std::filesystem::temp_directory_path(ec);
    if (ec) return fail(AppError::io("cartella temporanea: " + ec.message()));
    const std::filesystem::path path = TRY(salva_import_temporaneo(temp_root, filename, bytes));
    return json_out(Json(path.string()));
}
