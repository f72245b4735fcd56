/*
 * Answers a request path with a file from the embedded table: the lookup scans for an exact path
 * match, decodes the Brotli stream in one call and labels the bytes with a type chosen by suffix.
 */
#include "app/front/assets.h"

#include <brotli/decode.h>

namespace {

bool ends_with(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

std::string mime_type_for(std::string_view path) {
    struct Entry {
        std::string_view extension, type;
    };
    static constexpr Entry kTypes[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".ttf", "font/ttf"},
        {".pdf", "application/pdf"},
        {".txt", "text/plain; charset=utf-8"},
    };
    for (const Entry& e : kTypes)
        if (ends_with(path, e.extension)) return std::string(e.type);
    // Matching is case-sensitive, so "/A.PNG" ends up here, as does a name without a listed
    // extension.
    return "application/octet-stream";
}

std::optional<ServedAsset> find_asset(std::span<const EmbeddedAsset> assets,
                                      std::string_view path) {
    // Replaced before the scan, so the MIME type too comes from ".html".
    if (path.empty() || path == "/") path = "/index.html";
    for (const EmbeddedAsset& asset : assets) {
        if (path != asset.path) continue;
        std::string body(asset.raw_size, '\0');
        std::size_t decoded = body.size();
        auto result = BrotliDecoderDecompress(asset.size, asset.data, &decoded,
                                              reinterpret_cast<uint8_t*>(body.data()));
        // A stream longer than raw_size does not fit the buffer and fails to decode; a shorter one
        // decodes but is caught by the length check.
        if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != asset.raw_size)
            return std::nullopt;
        return ServedAsset{std::move(body), mime_type_for(path)};
    }
    return std::nullopt;
}
