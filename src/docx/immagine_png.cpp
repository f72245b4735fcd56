#include "docx/immagine_png.h"

#include <jpeglib.h>
#include <png.h>
#include <stb_image.h>
#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <csetjmp>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace {

AppError refuse(std::string_view why) {
    return AppError::other("immagine non supportata: " + std::string(why));
}

bool starts_with(std::string_view b, std::string_view magic) {
    return b.substr(0, magic.size()) == magic;
}

// Releases a pixel buffer with the function of the allocator that made it.
struct LiberaPixel {
    void (*libera)(void*) = std::free;
    void operator()(unsigned char* p) const { libera(p); }
};
using BufferPixel = std::unique_ptr<unsigned char[], LiberaPixel>;

// 8-bit samples, `channels` per pixel (3 RGB, 4 RGBA), row after row, in the buffer the decoder
// filled: the pixels are never copied once more.
struct Pixel {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int channels = 4;
    BufferPixel data;
};

BufferPixel alloca_pixel(std::size_t bytes) {
    return BufferPixel(static_cast<unsigned char*>(std::malloc(bytes)));
}

std::uint64_t per(std::uint64_t a, std::uint64_t b) {
    std::uint64_t out = 0;
    return __builtin_mul_overflow(a, b, &out) ? std::numeric_limits<std::uint64_t>::max() : out;
}
std::uint64_t piu(std::uint64_t a, std::uint64_t b) {
    std::uint64_t out = 0;
    return __builtin_add_overflow(a, b, &out) ? std::numeric_limits<std::uint64_t>::max() : out;
}

// What a decoder holds at its peak, known from the header before any pixel is decoded: the
// pixels, counted at 4 bytes each whatever the decoder gives, plus `per_pixel` more bytes a
// pixel and `extra` bytes of the decoder's own full-size buffers.
struct Picco {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint64_t per_pixel = 0;
    std::uint64_t extra = 0;
};

Status check_size(const Picco& p, std::uint64_t limite) {
    if (p.width == 0 || p.height == 0) return fail(refuse("dimensioni nulle"));
    const std::uint64_t bytes = piu(per(per(p.width, p.height), piu(4, p.per_pixel)), p.extra);
    if (bytes > limite) return fail(refuse("più di 512 MiB decodificata"));
    return {};
}

Result<Pixel> read_png(std::string_view b, std::uint64_t limite) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, b.data(), b.size()))
        return fail(refuse(image.message));
    if (Status s = check_size({image.width, image.height}, limite); !s) {
        png_image_free(&image);
        return fail(s.error());
    }
    Pixel out;
    out.channels = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0 ? 4 : 3;
    image.format = out.channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    out.width = image.width;
    out.height = image.height;
    out.data = alloca_pixel(PNG_IMAGE_SIZE(image));
    if (!out.data) {
        png_image_free(&image);
        return fail(refuse("memoria insufficiente"));
    }
    if (!png_image_finish_read(&image, nullptr, out.data.get(), 0, nullptr))
        return fail(refuse(image.message));
    return out;
}

// libjpeg reports a fault by calling `error_exit`, which must not return: it jumps back to
// `decode_jpeg`, whose frame holds no object with a destructor.
struct JpegErrore {
    jpeg_error_mgr pub;
    std::jmp_buf salto;
    char messaggio[JMSG_LENGTH_MAX];
};

void jpeg_error_exit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegErrore*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->messaggio);
    std::longjmp(err->salto, 1);
}

void jpeg_silent(j_common_ptr, int) {}

// A picture in several scans (progressive, or sequential with its components apart) is
// decoded from libjpeg's coefficients of the whole picture: 64 of them a block, in blocks
// rounded up to whole sampling units, for each component.
std::uint64_t coefficienti_jpeg(const jpeg_decompress_struct& cinfo) {
    std::uint64_t bytes = 0;
    for (int c = 0; c < cinfo.num_components; ++c) {
        const jpeg_component_info& comp = cinfo.comp_info[c];
        const auto arrotonda = [](std::uint64_t n, std::uint64_t unit) {
            return unit == 0 ? n : (n + unit - 1) / unit * unit;
        };
        const std::uint64_t blocchi =
            per(arrotonda(comp.width_in_blocks, static_cast<std::uint64_t>(comp.h_samp_factor)),
                arrotonda(comp.height_in_blocks, static_cast<std::uint64_t>(comp.v_samp_factor)));
        bytes = piu(bytes, per(blocchi, DCTSIZE2 * sizeof(JCOEF)));
    }
    return bytes;
}

// 0 on success, 1 on a decoding fault (`err.messaggio`), 2 on a refused size, 3 when the
// pixels could not be allocated. `out->data` is set before decoding starts, so a fault
// that jumps back leaves nothing behind.
int decode_jpeg(std::string_view b, std::uint64_t limite, Pixel* out, JpegErrore* err) {
    jpeg_decompress_struct cinfo;
    cinfo.err = jpeg_std_error(&err->pub);
    err->pub.error_exit = jpeg_error_exit;
    err->pub.emit_message = jpeg_silent;
    if (setjmp(err->salto) != 0) {
        jpeg_destroy_decompress(&cinfo);
        return 1;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(b.data()),
                 static_cast<unsigned long>(b.size()));
    jpeg_read_header(&cinfo, TRUE);
    Picco picco{cinfo.image_width, cinfo.image_height};
    if (jpeg_has_multiple_scans(&cinfo)) picco.extra = coefficienti_jpeg(cinfo);
    if (!check_size(picco, limite)) {
        jpeg_destroy_decompress(&cinfo);
        return 2;
    }
    cinfo.out_color_space = JCS_RGB;  // CMYK files refuse this and end as a decoding fault
    jpeg_start_decompress(&cinfo);
    out->width = cinfo.output_width;
    out->height = cinfo.output_height;
    out->channels = 3;
    out->data = alloca_pixel(static_cast<std::size_t>(out->width) * out->height * 3);
    if (!out->data) {
        jpeg_destroy_decompress(&cinfo);
        return 3;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row =
            out->data.get() + static_cast<std::size_t>(cinfo.output_scanline) * out->width * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return 0;
}

Result<Pixel> read_jpeg(std::string_view b, std::uint64_t limite) {
    Pixel out;
    JpegErrore err{};
    const int esito = decode_jpeg(b, limite, &out, &err);
    if (esito == 2) return fail(refuse("più di 512 MiB decodificata"));
    if (esito == 3) return fail(refuse("memoria insufficiente"));
    if (esito != 0) return fail(refuse(err.messaggio));
    return out;
}

// Whether the first image of a GIF carries no data at all: the sub-blocks after its code size
// total 0 bytes. Such an image has no pixels to decode. Read from the file's blocks alone;
// a file whose blocks stop making sense before that image answers false and is left to the
// decoder, which judges it.
bool gif_senza_dati(std::string_view b) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(b[i]); };
    const auto tavolozza = [](unsigned char flags) -> std::size_t {
        return (flags & 0x80) != 0 ? std::size_t{3} << ((flags & 7) + 1) : 0;
    };
    // Skips the sub-blocks at `at` up to their terminator or the file's end; answers the
    // bytes they declare.
    const auto sotto_blocchi = [&](std::size_t& at) {
        std::size_t totale = 0;
        while (at < b.size()) {
            const std::size_t n = byte(at++);
            if (n == 0) break;
            totale += n;
            at += n;
        }
        return totale;
    };
    constexpr std::size_t kTesta = 13;  // signature and logical screen
    if (b.size() < kTesta) return false;
    std::size_t at = kTesta + tavolozza(byte(10));
    while (at < b.size()) {
        const unsigned char tipo = byte(at++);
        if (tipo == 0x21) {  // an extension: its label, then sub-blocks
            if (++at > b.size()) return false;
            sotto_blocchi(at);
            continue;
        }
        if (tipo != 0x2C) return false;  // the trailer, or no block at all
        constexpr std::size_t kDescrittore = 9;
        if (at + kDescrittore > b.size()) return false;
        at += kDescrittore + tavolozza(byte(at + kDescrittore - 1));
        ++at;  // the code size
        return at > b.size() || sotto_blocchi(at) == 0;
    }
    return false;
}

// GIF (its first frame) and BMP. stb_image's GIF reader holds a background canvas of 4 bytes
// and a history of 1 byte a pixel beside the pixels while it decodes; its BMP reader holds the
// pixels only. The pixels are stb_image's own buffer.
Result<Pixel> read_stb(std::string_view b, bool gif, std::uint64_t limite) {
    if (gif && gif_senza_dati(b)) return fail(refuse("GIF senza dati d'immagine"));
    const auto* data = reinterpret_cast<const stbi_uc*>(b.data());
    const int len = static_cast<int>(std::min<std::size_t>(b.size(), INT_MAX));
    int w = 0;
    int h = 0;
    int n = 0;
    if (!stbi_info_from_memory(data, len, &w, &h, &n)) return fail(refuse(stbi_failure_reason()));
    TRY(check_size({static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h), gif ? 5u : 0u},
                   limite));
    Pixel out;
    out.data =
        BufferPixel(stbi_load_from_memory(data, len, &w, &h, &n, 4), LiberaPixel{stbi_image_free});
    if (!out.data) return fail(refuse(stbi_failure_reason()));
    out.width = static_cast<std::uint32_t>(w);
    out.height = static_cast<std::uint32_t>(h);
    return out;
}

// A TIFF read from memory through libtiff's client callbacks.
struct TiffMemoria {
    std::string_view bytes;
    toff_t pos = 0;
};

tsize_t tiff_read(thandle_t h, tdata_t buf, tsize_t size) {
    auto* m = static_cast<TiffMemoria*>(h);
    if (m->pos >= m->bytes.size() || size <= 0) return 0;
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size),
                                                m->bytes.size() - static_cast<std::size_t>(m->pos));
    std::memcpy(buf, m->bytes.data() + m->pos, n);
    m->pos += n;
    return static_cast<tsize_t>(n);
}
tsize_t tiff_write(thandle_t, tdata_t, tsize_t) {
    return 0;
}
toff_t tiff_seek(thandle_t h, toff_t off, int whence) {
    auto* m = static_cast<TiffMemoria*>(h);
    const toff_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->bytes.size() : 0;
    m->pos = base + off;
    return m->pos;
}
int tiff_close(thandle_t) {
    return 0;
}
toff_t tiff_size(thandle_t h) {
    return static_cast<TiffMemoria*>(h)->bytes.size();
}
int tiff_map(thandle_t, tdata_t*, toff_t*) {
    return 0;
}
void tiff_unmap(thandle_t, tdata_t, toff_t) {}
int tiff_silent(TIFF*, void*, const char*, const char*, va_list) {
    return 1;  // handled: nothing reaches the terminal
}

struct TiffClose {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
struct TiffOptionsFree {
    void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};
struct TiffRgbaEnd {
    void operator()(TIFFRGBAImage* img) const { TIFFRGBAImageEnd(img); }
};

// What libtiff holds beside the raster while it fills it: one strip or tile as decoded (one
// per sample when the samples lie in planes apart) and the compressed bytes read for it, at
// most the file.
std::uint64_t buffer_tiff(TIFF* tif, std::uint64_t file) {
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    const tmsize_t unita = TIFFIsTiled(tif) ? TIFFTileSize(tif) : TIFFStripSize(tif);
    const std::uint64_t piani = planar == PLANARCONFIG_SEPARATE ? 4 : 1;
    return piu(per(static_cast<std::uint64_t>(std::max<tmsize_t>(unita, 0)), piani), file);
}

Result<Pixel> read_tiff(std::string_view b, std::uint64_t limite) {
    TiffMemoria mem{b, 0};
    std::unique_ptr<TIFFOpenOptions, TiffOptionsFree> options(TIFFOpenOptionsAlloc());
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), tiff_silent, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), tiff_silent, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(
        options.get(), static_cast<tmsize_t>(
                           std::min<std::uint64_t>(limite, std::numeric_limits<tmsize_t>::max())));
    std::unique_ptr<TIFF, TiffClose> tif(
        TIFFClientOpenExt("immagine", "rm", &mem, tiff_read, tiff_write, tiff_seek, tiff_close,
                          tiff_size, tiff_map, tiff_unmap, options.get()));
    if (!tif) return fail(refuse("TIFF non leggibile"));
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h);
    TRY(check_size({w, h}, limite));
    char emsg[1024] = "";
    TIFFRGBAImage img{};
    if (!TIFFRGBAImageOK(tif.get(), emsg) || !TIFFRGBAImageBegin(&img, tif.get(), 0, emsg))
        return fail(refuse("TIFF non decodificabile"));
    std::unique_ptr<TIFFRGBAImage, TiffRgbaEnd> fine(&img);
    // Sized once the reader has chosen how it decodes (a JPEG-compressed file widens its
    // strips to RGB then).
    TRY(check_size({w, h, 0, buffer_tiff(tif.get(), b.size())}, limite));
    Pixel out;
    out.width = w;
    out.height = h;
    out.data = alloca_pixel(static_cast<std::size_t>(w) * h * 4);
    if (!out.data) return fail(refuse("memoria insufficiente"));
    img.req_orientation = ORIENTATION_TOPLEFT;
    auto* raster = reinterpret_cast<std::uint32_t*>(out.data.get());
    if (!TIFFRGBAImageGet(&img, raster, w, h)) return fail(refuse("TIFF non decodificabile"));
    // Each packed value holds R, G, B, A from its lowest byte up: in memory that is already
    // RGBA on a little-endian machine; elsewhere the bytes are laid out again in place.
    if constexpr (std::endian::native != std::endian::little) {
        const std::size_t pixels = static_cast<std::size_t>(w) * h;
        for (std::size_t i = 0; i < pixels; ++i) {
            const std::uint32_t v = raster[i];
            const unsigned char rgba[4] = {
                static_cast<unsigned char>(TIFFGetR(v)), static_cast<unsigned char>(TIFFGetG(v)),
                static_cast<unsigned char>(TIFFGetB(v)), static_cast<unsigned char>(TIFFGetA(v))};
            std::memcpy(out.data.get() + i * 4, rgba, 4);
        }
    }
    return out;
}

Result<Pixel> decode(std::string_view b, std::uint64_t limite) {
    if (starts_with(b, "\x89PNG\r\n\x1a\n")) return read_png(b, limite);
    if (starts_with(b, "\xFF\xD8\xFF")) return read_jpeg(b, limite);
    if (starts_with(b, "GIF87a") || starts_with(b, "GIF89a")) return read_stb(b, true, limite);
    if (starts_with(b, "BM")) return read_stb(b, false, limite);
    if (starts_with(b, std::string_view("II*\0", 4)) ||
        starts_with(b, std::string_view("MM\0*", 4)))
        return read_tiff(b, limite);
    return fail(refuse("formato non riconosciuto (PNG, JPEG, GIF, BMP o TIFF)"));
}

// libpng reports a fault by jumping back to `encode_png`, whose frame holds no object with a
// destructor; warnings are dropped.
void png_fault(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void png_warning_silent(png_structp, png_const_charp) {}

void png_append(png_structp png, png_bytep data, png_size_t n) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}
void png_flush_none(png_structp) {}

// Writes `pixel` as a PNG into `out` in one pass: a document's pictures are encoded while the
// user waits, and the file stays lossless. The "up" row filter with run-length deflate costs
// about a sixth less than the "sub" filter with level 1's string matching, for files that are
// smaller on photographs (the pictures reports carry), where long repeats are rare anyway.
// 0 on success.
int encode_png(const Pixel* pixel, std::string* out) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fault, png_warning_silent);
    if (png == nullptr) return 1;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return 1;
    }
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return 1;
    }
    const std::size_t stride = static_cast<std::size_t>(pixel->width) * pixel->channels;
    out->reserve((stride + 1) * pixel->height + 4096);  // stored rows fit: no second copy
    png_set_write_fn(png, out, png_append, png_flush_none);
    png_set_IHDR(png, info, pixel->width, pixel->height, 8,
                 pixel->channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_set_compression_strategy(png, Z_RLE);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_write_info(png, info);
    const png_const_bytep row = pixel->data.get();
    for (std::uint32_t y = 0; y < pixel->height; ++y) png_write_row(png, row + stride * y);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return 0;
}

}  // namespace

Result<ImmaginePng> reencode_png_docx(std::string_view bytes, std::uint64_t limite) {
    const Pixel pixel = TRY(decode(bytes, limite));
    ImmaginePng out;
    if (encode_png(&pixel, &out.png) != 0) return fail(refuse("codifica PNG non riuscita"));
    out.width = pixel.width;
    out.height = pixel.height;
    return out;
}
