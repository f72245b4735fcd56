// A technical report of 300 paragraphs, 5 tables of 20 rows and 10 JPEG pictures of 1600 × 1200
// laid out from its blocks on a real database file. Targets: the PDF/A < 1 s, the DOCX < 1.5 s
// (its ten PNG encodings included). Then the pictures of 11000 × 11000 whose decoding must stay
// within 512 MiB of the peak resident size (counter "peak_extra_MiB"): a GIF of 32 bytes without
// image data (answered in under 10 ms), a grey TIFF in one deflate strip, a 1-bit BMP and a
// progressive JPEG of one DC scan.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_support.h"
#include "db/db.h"
#include "docx/immagine_png.h"
#include "export/relazione_blocchi.h"
#include "export/relazione_docx_ricca.h"
#include "export/relazione_pdf.h"
#include "obiettivi.h"
#include "text/base64.h"

namespace {

// A colour JPEG of `w` × `h` whose rows `riga(y, row)` fills, at quality 85; with `scan`, in
// progressive mode of that one scan.
template <class Riga>
std::string jpeg(int w, int h, Riga riga, const jpeg_scan_info* scan = nullptr) {
    jpeg_compress_struct c{};
    jpeg_error_mgr e{};
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buf, &size);
    c.image_width = static_cast<JDIMENSION>(w);
    c.image_height = static_cast<JDIMENSION>(h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 85, TRUE);
    if (scan != nullptr) {
        c.scan_info = scan;
        c.num_scans = 1;
    }
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(w) * 3);
    for (int y = 0; y < h; ++y) {
        riga(y, row);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    std::string out(reinterpret_cast<char*>(buf), size);
    jpeg_destroy_compress(&c);
    std::free(buf);
    return out;
}

// A photograph-like JPEG: smooth gradients with some grain, so that neither codec has it easy.
std::string foto(int w, int h) {
    unsigned seed = 7;
    return jpeg(w, h, [&](int y, std::vector<unsigned char>& row) {
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245 + 12345;
            const int grain = static_cast<int>((seed >> 16) % 8);
            row[x * 3] = static_cast<unsigned char>((x * 255 / w + grain) % 256);
            row[x * 3 + 1] = static_cast<unsigned char>((y * 255 / h + grain) % 256);
            row[x * 3 + 2] = static_cast<unsigned char>(((x + y) * 127 / (w + h) + grain) % 256);
        }
    });
}

std::vector<RelBlock> relazione() {
    std::vector<RelBlock> blocks;
    const std::string figura = base64_encode(foto(1600, 1200));
    const std::string testo =
        "Le opere in progetto comprendono la demolizione delle partizioni interne, il "
        "rifacimento degli impianti e la posa dei nuovi pavimenti secondo il capitolato. ";
    for (int i = 0; i < 300; ++i) {
        RelParagrafo p;
        p.style = i % 30 == 0 ? "h2" : "";
        p.list = i % 7 == 3 ? "number" : "";
        p.runs.push_back({testo + testo, "", 0, i % 5 == 0, false, false});
        p.runs.push_back(
            {"paragrafo " + std::to_string(i), "Liberation Serif", 11, false, true, true});
        blocks.emplace_back(std::move(p));
        if (i % 60 == 59) {
            RelTabella t;
            for (int r = 0; r < 20; ++r)
                t.rows.push_back(
                    {"Voce " + std::to_string(r),
                     "Descrizione della lavorazione " + std::to_string(r) + " con i suoi oneri",
                     "m2", "12,50"});
            blocks.emplace_back(std::move(t));
        }
        if (i % 30 == 15) blocks.emplace_back(RelImmagine{figura, 80, "center"});
    }
    return blocks;
}

struct Relazione {
    bench::Started started{"relazione"};
    std::vector<RelBlock> blocks = relazione();

    Relazione() {
        DbLock lock(*started.app.db);
        (void)db::exec(lock.conn(),
                       "INSERT INTO projects (id, name, created_at, updated_at) VALUES "
                       "('p', 'P', 'x', 'x');"
                       "INSERT INTO relazioni (id, project_id, titolo, corpo, posizione) VALUES "
                       "('r', 'p', 'Relazione tecnica', '', 0);");
    }
};

template <class Esporta>
void run(benchmark::State& state, Esporta esporta, const char* name) {
    Relazione r;
    const auto out = r.started.dir / name;
    for (auto _ : state) {
        DbLock lock(*r.started.app.db);
        if (!esporta(lock.conn(), "r", out, r.blocks)) state.SkipWithError("export failed");
    }
}

void BM_RelazionePdf(benchmark::State& s) {
    run(s, export_relazione_rich_pdf, "r.pdf");
}
void BM_RelazioneDocx(benchmark::State& s) {
    run(s, export_relazione_rich_docx, "r.docx");
}

constexpr std::uint32_t kLato = 11000;
constexpr int kLatoInt = static_cast<int>(kLato);

void u16(std::string& b, std::uint32_t v) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>((v >> 8) & 0xFF);
}
void u32(std::string& b, std::uint32_t v) {
    u16(b, v & 0xFFFF);
    u16(b, v >> 16);
}

// A GIF header, one image descriptor, a code size and an empty data stream.
std::string gif_senza_dati() {
    std::string b = "GIF89a";
    u16(b, kLato);
    u16(b, kLato);
    b += std::string("\x80\0\0\0\0\0\xff\xff\xff,", 10);
    for (std::uint32_t v : {0u, 0u, kLato, kLato}) u16(b, v);
    b += std::string("\0\x02\0;", 4);
    return b;
}

std::string bmp_1_bit() {
    const std::uint32_t riga = (kLato + 31) / 32 * 4;
    const std::uint32_t dati = riga * kLato;
    std::string b = "BM";
    for (std::uint32_t v : {62 + dati, 0u, 62u, 40u, kLato, kLato}) u32(b, v);
    u16(b, 1);
    u16(b, 1);
    for (std::uint32_t v : {0u, dati, 2835u, 2835u, 2u, 0u, 0x000000u, 0xFFFFFFu}) u32(b, v);
    b.append(dati, '\x55');
    return b;
}

std::string tiff_grigio(const std::filesystem::path& file) {
    TIFF* t = TIFFOpen(file.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kLato);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, kLato);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, kLato);
    std::vector<unsigned char> row(kLato, 0x80);
    for (std::uint32_t y = 0; y < kLato; ++y) TIFFWriteScanline(t, row.data(), y, 0);
    TIFFClose(t);
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A colour JPEG in progressive mode whose one scan carries the DC coefficients alone.
std::string jpeg_progressivo() {
    const jpeg_scan_info scan{3, {0, 1, 2, 0}, 0, 0, 0, 0};
    return jpeg(
        kLatoInt, kLatoInt,
        [](int, std::vector<unsigned char>& row) { std::fill(row.begin(), row.end(), 0x60); },
        &scan);
}

// One picture re-encoded for Word: the peak's rise over each run, the file's size and whether
// it was refused (1) or printed (0).
void decodifica(benchmark::State& state, const std::string& bytes) {
    double extra_mib = 0;
    bool rifiutata = false;
    for (auto _ : state) {
        const bench::PiccoMemoria picco;
        const Result<ImmaginePng> png = reencode_png_docx(bytes);
        extra_mib = std::max(extra_mib, picco.extra_mib());
        rifiutata = !png;
        benchmark::DoNotOptimize(png);
    }
    state.counters["byte"] = static_cast<double>(bytes.size());
    state.counters["rifiutata"] = rifiutata ? 1 : 0;
    state.counters["peak_extra_MiB"] = extra_mib;
}

void BM_DocxGifSenzaDati(benchmark::State& s) {
    decodifica(s, gif_senza_dati());
}
void BM_DocxTiffGrigio(benchmark::State& s) {
    const bench::Folder folder("tiff");
    decodifica(s, tiff_grigio(folder.path / "g.tif"));
}
void BM_DocxBmp1Bit(benchmark::State& s) {
    decodifica(s, bmp_1_bit());
}
void BM_DocxJpegProgressivo(benchmark::State& s) {
    decodifica(s, jpeg_progressivo());
}

}  // namespace

BENCHMARK(BM_DocxGifSenzaDati)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DocxTiffGrigio)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DocxBmp1Bit)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DocxJpegProgressivo)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RelazionePdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RelazioneDocx)->Unit(benchmark::kMillisecond);

TARVOMELIN_BENCH_MAIN(bench::sotto("BM_RelazionePdf", bench::kTempoMs, 1000),
                      bench::sotto("BM_RelazioneDocx", bench::kTempoMs, 1500),
                      bench::sotto("BM_DocxGifSenzaDati", bench::kTempoMs, 10),
                      bench::sotto("", "peak_extra_MiB", 512));
