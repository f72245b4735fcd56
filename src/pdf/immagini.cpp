/*
 * Chooses a reader from the file's first bytes and answers one common form for the PDF writer. A
 * JPEG is only walked up to its frame header and then copied whole, while PNG and WebP are decoded
 * and their RGBA pixels split into colour and alpha. Each reader checks the pixel count from the
 * header before it copies the file or makes room for pixels.
 */
#include "pdf/immagini.h"

#include <png.h>
#include <webp/decode.h>

#include <cstdint>
#include <cstring>

namespace {

AppError refuse(std::string_view why) {
    return AppError::other("immagine non leggibile: " + std::string(why));
}

// The casts matter where `char` is signed: a plain 0xFF byte would compare as -1 and never match.
bool is_jpeg(std::string_view b) {
    return b.size() > 3 && static_cast<unsigned char>(b[0]) == 0xFF &&
           static_cast<unsigned char>(b[1]) == 0xD8 && static_cast<unsigned char>(b[2]) == 0xFF;
}

// Reads the frame header (SOFn) of a JPEG: size, components, precision. The file itself is
// passed through, so nothing else is decoded.
Result<ImmagineDecodificata> read_jpeg(std::string_view b) {
    auto byte = [&](std::size_t i) {
        return static_cast<unsigned>(static_cast<unsigned char>(b[i]));
    };
    // Starts past the two-byte opening marker that `is_jpeg` has already matched.
    std::size_t i = 2;
    while (i + 4 <= b.size()) {
        if (byte(i) != 0xFF) return fail(refuse("JPEG malformato"));
        const unsigned marker = byte(i + 1);
        // Extra 0xFF bytes may pad a marker; stepping by one lets the last of them start it.
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        // These markers stand alone with no length after them, so reading one would take the next
        // segment's bytes for a size.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
            continue;
        }
        // Big-endian, and it counts its own two bytes but not the marker: 00 10 is 16, so the next
        // segment is 18 bytes on. A value under 2 or past the end leaves the loop for the final
        // refusal.
        const std::size_t length = (byte(i + 2) << 8) | byte(i + 3);
        if (length < 2 || i + 2 + length > b.size()) break;
        // C4, C8 and CC lie in the same range but are not frame headers.
        const bool sof =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) {
            // Eight bytes from `i + 2` reach `i + 9`, the last one read below.
            if (length < 8) break;
            const unsigned precision = byte(i + 4);
            const int height = static_cast<int>((byte(i + 5) << 8) | byte(i + 6));
            const int width = static_cast<int>((byte(i + 7) << 8) | byte(i + 8));
            const unsigned components = byte(i + 9);
            if (precision != 8) return fail(refuse("JPEG a 12 bit"));
            if (components != 1 && components != 3) return fail(refuse("JPEG CMYK"));
            if (width <= 0 || height <= 0) return fail(refuse("JPEG senza dimensioni"));
            // Widened first, because 65535 × 65535 does not fit a 32-bit `int`.
            if (static_cast<long long>(width) * height > kMaxImmaginePixel)
                return fail(refuse("più di 50 megapixel"));
            ImmagineDecodificata out;
            out.jpeg = true;
            out.width = width;
            out.height = height;
            out.components = static_cast<int>(components);
            out.data = std::string(b);
            return out;
        }
        i += 2 + length;
    }
    return fail(refuse("JPEG senza intestazione di quadro"));
}

Result<ImmagineDecodificata> read_png(std::string_view b) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, b.data(), b.size()))
        return fail(refuse(image.message));
    if (static_cast<long long>(image.width) * image.height > kMaxImmaginePixel) {
        // A successful begin leaves libpng holding memory that this early return must release;
        // libpng frees it itself when a read fails and once the finish is done.
        png_image_free(&image);
        return fail(refuse("più di 50 megapixel"));
    }
    const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // Set before `PNG_IMAGE_SIZE`, which reads it. libpng then converts palette, grey and 16-bit
    // files to 8-bit samples, 3 or 4 bytes a pixel.
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    std::string pixels(PNG_IMAGE_SIZE(image), '\0');
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return fail(refuse(image.message));
    ImmagineDecodificata out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    const std::size_t n = static_cast<std::size_t>(out.width) * out.height;
    if (!alpha) {
        out.data = std::move(pixels);
        return out;
    }
    out.data.resize(n * 3);
    out.alpha.resize(n);
    // Pixel 2 takes bytes 8 to 10 into `data` at 6 to 8 and byte 11 into `alpha[2]`.
    for (std::size_t p = 0; p < n; ++p) {
        std::memcpy(&out.data[p * 3], &pixels[p * 4], 3);
        out.alpha[p] = pixels[p * 4 + 3];
    }
    return out;
}

Result<ImmagineDecodificata> read_webp(std::string_view b) {
    WebPBitstreamFeatures features;
    const auto* data = reinterpret_cast<const std::uint8_t*>(b.data());
    // Reads only the header, so an oversized picture is refused before libwebp allocates its
    // pixels.
    if (WebPGetFeatures(data, b.size(), &features) != VP8_STATUS_OK)
        return fail(refuse("WebP malformato"));
    if (features.width <= 0 || features.height <= 0 ||
        static_cast<long long>(features.width) * features.height > kMaxImmaginePixel)
        return fail(refuse("più di 50 megapixel"));
    int w = 0;
    int h = 0;
    // The buffer is libwebp's own and goes back through `WebPFree`, after the copy.
    std::uint8_t* rgba = WebPDecodeRGBA(data, b.size(), &w, &h);
    if (!rgba) return fail(refuse("WebP non decodificabile"));
    ImmagineDecodificata out;
    out.width = w;
    out.height = h;
    const std::size_t n = static_cast<std::size_t>(w) * h;
    out.data.resize(n * 3);
    // Left empty for an opaque picture, though the decoder still gives four bytes a pixel.
    if (features.has_alpha) out.alpha.resize(n);
    for (std::size_t p = 0; p < n; ++p) {
        std::memcpy(&out.data[p * 3], rgba + p * 4, 3);
        if (features.has_alpha) out.alpha[p] = static_cast<char>(rgba[p * 4 + 3]);
    }
    WebPFree(rgba);
    return out;
}

}  // namespace

// The size tests before each `memcmp` keep short input from being read past its end. Bytes 4 to 7
// of a WebP hold a length, so they are not compared.
Result<ImmagineDecodificata> decode_immagine_pdf(std::string_view bytes) {
    if (bytes.size() > kMaxImmagineByte) return fail(refuse("file di più di 100 MB"));
    if (is_jpeg(bytes)) return read_jpeg(bytes);
    if (bytes.size() > 8 && std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8) == 0)
        return read_png(bytes);
    if (bytes.size() > 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
        std::memcmp(bytes.data() + 8, "WEBP", 4) == 0)
        return read_webp(bytes);
    return fail(refuse("formato non riconosciuto (JPEG, PNG o WebP)"));
}
