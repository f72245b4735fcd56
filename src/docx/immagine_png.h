// Pictures as the Word documents embed them: whatever the user pasted, decoded once and written
// again as a lossless PNG.
//
// Owns: `reencode_png_docx` and the limit `kMaxDecodificaDocx`.
// Guarantees: (1) the kind is told by the leading bytes alone, never by a name; (2) only PNG,
// JPEG, GIF, BMP and TIFF are decoded, every other kind (WebP included) is refused; (3) a
// picture whose decoded pixels would need more than 512 MiB is refused from the dimensions of
// its header, before any pixel is decoded; (4) no decoder writes to the terminal or ends the
// process on bad input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/app_error.h"

inline constexpr std::uint64_t kMaxDecodificaDocx = 512ull * 1024 * 1024;

struct ImmaginePng {
    std::string png;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The picture of `bytes` as a PNG file with its size in pixels. Failure (Other):
// "immagine non supportata: " and the reason.
Result<ImmaginePng> reencode_png_docx(std::string_view bytes);
