/*
 * Stores pictures sent by the page as data URLs and gives them back in the same form. Saving names
 * the file by the SHA-256 of its decoded bytes plus an extension taken from the URL's header, and
 * answers that name; reading takes the name and rebuilds the media type from the extension alone.
 * No database row is involved: the name is the sole link between the two commands.
 */
#include "commands/allegati_immagini.h"

#include <filesystem>
#include <string>
#include <string_view>

#include "backup/content_folders.h"
#include "files/content_file.h"
#include "files/import_temporaneo.h"
#include "ipc/args.h"
#include "text/base64.h"
#include "text/digest.h"

namespace fs = std::filesystem;

namespace {

// Plain substring tests on the data URL's header: any other picture type is stored as "jpg".
std::string_view image_extension(std::string_view header) {
    // The data is not inspected: a header "data:image/gif;base64" gives "jpg", and the picture is
    // later read back as "image/jpeg".
    if (header.find("png") != std::string_view::npos) return "png";
    if (header.find("webp") != std::string_view::npos) return "webp";
    return "jpg";
}

// Counterpart of `image_extension`: a type added there needs its case here, or it is served as
// JPEG.
std::string_view media_type(std::string_view name) {
    if (name.ends_with(".png")) return "image/png";
    if (name.ends_with(".webp")) return "image/webp";
    return "image/jpeg";
}

}  // namespace

Result<JsonOut> cmd_save_image(CommandContext& ctx) {
    const std::string data_url = TRY(arg_text(ctx, "dataUrl"));
    const std::size_t comma = data_url.find(',');
    // The position is used again below to cut the header, so a URL without a comma has to stop
    // here.
    if (comma == std::string::npos) return fail(AppError::other("data URL immagine non valido"));
    const std::string bytes = TRY(bytes_data_url(data_url, kMaxContentFileBytes));
    const std::string name =
        sha256_hex(bytes) + "." +
        std::string(image_extension(std::string_view(data_url).substr(0, comma)));
    const fs::path dir = TRY(images_dir(ctx.app));
    if (Status stored = store_content_file(dir / name, bytes); !stored)
        return fail(AppError::other("scrittura immagine: " + stored.error().cause));
    return json_out(Json(name));
}

Result<JsonOut> cmd_read_image(CommandContext& ctx) {
    const std::string name = TRY(arg_text(ctx, "name"));
    // The name comes from the page and is joined to the pictures folder, so it must be a plain
    // file name first.
    if (!is_safe_file_name(name)) return fail(AppError::other("nome immagine non valido"));
    const fs::path dir = TRY(images_dir(ctx.app));
    Result<std::string> bytes = read_content_file(dir / name, kMaxContentFileBytes);
    if (!bytes) return fail(AppError::other("lettura immagine: " + bytes.error().cause));
    std::string out = "data:";
    out += media_type(name);
    out += ";base64,";
    base64_append(out, *bytes);
    return json_out(Json(out));
}
