// Pictures as the PDF writer embeds them: a JPEG passed through as it is, PNG and WebP decoded
// to 8-bit samples with their transparency apart.
//
// Guarantees: (1) nothing over 100 MB of file or 50 megapixels is decoded; (2) only what a
// PDF/A file may carry comes out: greyscale or RGB, 8 bits, no CMYK.
#pragma once

#include <string>
#include <string_view>

#include "core/app_error.h"

struct ImmagineDecodificata {
    bool jpeg = false;  // `data` is the JPEG file itself (DCTDecode)
    int width = 0;
    int height = 0;
    int components = 3;  // 1 grey, 3 RGB
    std::string data;    // samples row by row, or the JPEG file
    std::string alpha;   // one 8-bit sample per pixel, or empty when opaque
};

inline constexpr std::size_t kMaxImmagineByte = 100u * 1000 * 1000;
inline constexpr long long kMaxImmaginePixel = 50LL * 1000 * 1000;

// Decodes (or, for a JPEG, checks the header of) a JPEG, PNG or WebP file. Failure: Other
// "immagine non leggibile: " and the reason.
Result<ImmagineDecodificata> decode_immagine_pdf(std::string_view bytes);
