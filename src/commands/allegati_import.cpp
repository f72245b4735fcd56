#include "commands/allegati_import.h"

#include <filesystem>
#include <string>

#include "files/cartella_temporanea.h"
#include "files/import_temporaneo.h"
#include "foglio/foglio.h"
#include "ipc/args.h"

Result<JsonOut> cmd_save_temp_import(CommandContext& ctx) {
    const std::string data_url = TRY(arg_text(ctx, "dataUrl"));
    const std::string filename = TRY(arg_text(ctx, "filename"));
    // The same bound as every reader of an imported file: what could not be read is not stored.
    const std::string bytes = TRY(bytes_data_url(data_url, kLimiteFileFoglio));
    const std::filesystem::path temp_root = TRY(radice_temporanea());
    const std::filesystem::path path = TRY(salva_import_temporaneo(temp_root, filename, bytes));
    return json_out(Json(path.string()));
}
