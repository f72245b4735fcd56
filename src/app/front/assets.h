// The web interface's files, carried Brotli-compressed inside the executable.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct EmbeddedAsset {
    const char* path;           // "/index.html", "/assets/index-….js"
    const unsigned char* data;  // Brotli stream
    std::size_t size;           // compressed bytes
    std::size_t raw_size;       // bytes once decompressed
};

// Generated at build time (tools/embed_assets); linked into the executable only.
extern const EmbeddedAsset kUiAssets[];
extern const std::size_t kUiAssetCount;

struct ServedAsset {
    std::string body;       // decompressed bytes
    std::string mime_type;  // "text/html; charset=utf-8", "application/javascript", ...
};

// The file at `path` ("/" means "/index.html"), decompressed, with its MIME type; nothing when
// the table has no such file or its stream is damaged.
std::optional<ServedAsset> find_asset(std::span<const EmbeddedAsset> assets, std::string_view path);

// The MIME type for a file name, by its extension.
std::string mime_type_for(std::string_view path);
