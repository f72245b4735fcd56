// A technical report of 300 paragraphs, 5 tables of 20 rows and 10 JPEG pictures of 1600 × 1200
// laid out from its blocks on a real database file. Targets: the PDF/A < 1 s, the DOCX < 1.5 s
// (its ten PNG encodings included).
#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench_support.h"
#include "db/db.h"
#include "export/relazione_blocchi.h"
#include "export/relazione_docx_ricca.h"
#include "export/relazione_pdf.h"
#include "text/base64.h"

namespace {

// A photograph-like JPEG: smooth gradients with some grain, so that neither codec has it easy.
std::string foto(int w, int h) {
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
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(w) * 3);
    unsigned seed = 7;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245 + 12345;
            const int grain = static_cast<int>((seed >> 16) % 8);
            row[x * 3] = static_cast<unsigned char>((x * 255 / w + grain) % 256);
            row[x * 3 + 1] = static_cast<unsigned char>((y * 255 / h + grain) % 256);
            row[x * 3 + 2] = static_cast<unsigned char>(((x + y) * 127 / (w + h) + grain) % 256);
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    std::string out(reinterpret_cast<char*>(buf), size);
    jpeg_destroy_compress(&c);
    std::free(buf);
    return out;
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

}  // namespace

BENCHMARK(BM_RelazionePdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RelazioneDocx)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
