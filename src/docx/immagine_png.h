// Pictures as the Word documents embed them: whatever the user pasted, decoded once and written
// again as a lossless PNG.
//
// Owns: `reencode_png_docx` and the limit `kMaxDecodificaDocx`.
// Guarantees: (1) the kind is told by the leading bytes alone, never by a name; (2) only PNG,
// JPEG, GIF, BMP and TIFF are decoded, every other kind (WebP included) is refused; (3) a
// picture whose decoding would hold more than the limit (512 MiB unless told otherwise) is
// refused from its header, before any pixel is decoded: counted are the pixels at 4 bytes each
// and the chosen decoder's own full-size buffers (stb_image's GIF canvases, libtiff's strip or
// tile, libjpeg's coefficients of a picture in several scans); (4) the decoded pixels are held
// once, in the decoder's own buffer; (5) a GIF whose first image carries no data is refused
// from its blocks alone; (6) no decoder writes to the terminal or ends the process on bad input.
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

// The picture of `bytes` as a PNG file with its size in pixels, decoded within `limite` bytes.
// Failure (Other): "immagine non supportata: " and the reason.
Result<ImmaginePng> reencode_png_docx(std::string_view bytes,
                                      std::uint64_t limite = kMaxDecodificaDocx);
