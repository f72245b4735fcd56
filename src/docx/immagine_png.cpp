#include "docx/immagine_png.h"

#include <jpeglib.h>
#include <png.h>
#include <stb_image.h>
#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <vector>

namespace {

AppError refuse(std::string_view why) {
    return AppError::other("immagine non supportata: " + std::string(why));
}

bool starts_with(std::string_view b, std::string_view magic) {
    return b.substr(0, magic.size()) == magic;
}

// 8-bit samples, `channels` per pixel (3 RGB, 4 RGBA), row after row.
struct Pixel {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int channels = 4;
    std::string data;
};

Status check_size(std::uint64_t width, std::uint64_t height) {
    if (width == 0 || height == 0) return fail(refuse("dimensioni nulle"));
    if (width * height * 4 > kMaxDecodificaDocx) return fail(refuse("più di 512 MiB decodificata"));
    return {};
}

Result<Pixel> read_png(std::string_view b) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, b.data(), b.size()))
        return fail(refuse(image.message));
    if (Status s = check_size(image.width, image.height); !s) {
        png_image_free(&image);
        return fail(s.error());
    }
    Pixel out;
    out.channels = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0 ? 4 : 3;
    image.format = out.channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    out.width = image.width;
    out.height = image.height;
    out.data.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.data.data(), 0, nullptr))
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

// 0 on success, 1 on a decoding fault (`err.messaggio`), 2 on a refused size.
int decode_jpeg(std::string_view b, Pixel* out, JpegErrore* err) {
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
    if (!check_size(cinfo.image_width, cinfo.image_height)) {
        jpeg_destroy_decompress(&cinfo);
        return 2;
    }
    cinfo.out_color_space = JCS_RGB;  // CMYK files refuse this and end as a decoding fault
    jpeg_start_decompress(&cinfo);
    out->width = cinfo.output_width;
    out->height = cinfo.output_height;
    out->channels = 3;
    out->data.resize(static_cast<std::size_t>(out->width) * out->height * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(
            &out->data[static_cast<std::size_t>(cinfo.output_scanline) * out->width * 3]);
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return 0;
}

Result<Pixel> read_jpeg(std::string_view b) {
    Pixel out;
    JpegErrore err{};
    const int esito = decode_jpeg(b, &out, &err);
    if (esito == 2) return fail(refuse("più di 512 MiB decodificata"));
    if (esito != 0) return fail(refuse(err.messaggio));
    return out;
}

struct StbFree {
    void operator()(stbi_uc* p) const { stbi_image_free(p); }
};

// GIF (its first frame) and BMP.
Result<Pixel> read_stb(std::string_view b) {
    const auto* data = reinterpret_cast<const stbi_uc*>(b.data());
    const int len = static_cast<int>(b.size());
    int w = 0;
    int h = 0;
    int n = 0;
    if (!stbi_info_from_memory(data, len, &w, &h, &n)) return fail(refuse(stbi_failure_reason()));
    TRY(check_size(static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h)));
    std::unique_ptr<stbi_uc, StbFree> pixels(stbi_load_from_memory(data, len, &w, &h, &n, 4));
    if (!pixels) return fail(refuse(stbi_failure_reason()));
    Pixel out;
    out.width = static_cast<std::uint32_t>(w);
    out.height = static_cast<std::uint32_t>(h);
    out.data.assign(reinterpret_cast<const char*>(pixels.get()),
                    static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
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

Result<Pixel> read_tiff(std::string_view b) {
    TiffMemoria mem{b, 0};
    std::unique_ptr<TIFFOpenOptions, TiffOptionsFree> options(TIFFOpenOptionsAlloc());
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), tiff_silent, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), tiff_silent, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(kMaxDecodificaDocx));
    std::unique_ptr<TIFF, TiffClose> tif(
        TIFFClientOpenExt("immagine", "rm", &mem, tiff_read, tiff_write, tiff_seek, tiff_close,
                          tiff_size, tiff_map, tiff_unmap, options.get()));
    if (!tif) return fail(refuse("TIFF non leggibile"));
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h);
    TRY(check_size(w, h));
    std::vector<std::uint32_t> raster(static_cast<std::size_t>(w) * h);
    if (!TIFFReadRGBAImageOriented(tif.get(), w, h, raster.data(), ORIENTATION_TOPLEFT, 0))
        return fail(refuse("TIFF non decodificabile"));
    Pixel out;
    out.width = w;
    out.height = h;
    out.data.resize(raster.size() * 4);
    for (std::size_t i = 0; i < raster.size(); ++i) {
        out.data[i * 4] = static_cast<char>(TIFFGetR(raster[i]));
        out.data[i * 4 + 1] = static_cast<char>(TIFFGetG(raster[i]));
        out.data[i * 4 + 2] = static_cast<char>(TIFFGetB(raster[i]));
        out.data[i * 4 + 3] = static_cast<char>(TIFFGetA(raster[i]));
    }
    return out;
}

Result<Pixel> decode(std::string_view b) {
    if (starts_with(b, "\x89PNG\r\n\x1a\n")) return read_png(b);
    if (starts_with(b, "\xFF\xD8\xFF")) return read_jpeg(b);
    if (starts_with(b, "GIF87a") || starts_with(b, "GIF89a") || starts_with(b, "BM"))
        return read_stb(b);
    if (starts_with(b, std::string_view("II*\0", 4)) ||
        starts_with(b, std::string_view("MM\0*", 4)))
        return read_tiff(b);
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
    const auto* row = reinterpret_cast<png_const_bytep>(pixel->data.data());
    for (std::uint32_t y = 0; y < pixel->height; ++y) png_write_row(png, row + stride * y);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return 0;
}

}  // namespace

Result<ImmaginePng> reencode_png_docx(std::string_view bytes) {
    const Pixel pixel = TRY(decode(bytes));
    ImmaginePng out;
    if (encode_png(&pixel, &out.png) != 0) return fail(refuse("codifica PNG non riuscita"));
    out.width = pixel.width;
    out.height = pixel.height;
    return out;
}
