// The printed quote: 2,000 items with codes and two-line descriptions, a 600 × 300 PNG logo on
// the letterhead and the clauses of a contract signed away from the premises, through the
// command as the page calls it. Target: < 0.5 s to the finished file.
#include <benchmark/benchmark.h>
#include <png.h>

#include <string>
#include <vector>

#include "bench_support.h"
#include "db/db.h"
#include "db/rows.h"
#include "obiettivi.h"
#include "text/base64.h"

namespace {

// Makes a valid RGB image in memory, three bytes a pixel: 540,000 bytes for 600 by 300. The values
// are i * 7 cut to a byte, so byte 37 holds 259 - 256 = 3.
std::string png_rgb(int w, int h) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(w * h * 3));
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 7);
    png_alloc_size_t size = 0;
    // With a null buffer libpng only computes the size needed. The second call writes into a
    // string of that size, and a row stride of 0 means rows packed without padding.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::string out(size, '\0');
    png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
    out.resize(size);
    return out;
}

void BM_PreventivoPdf(benchmark::State& state) {
    // The block below ends the lock before the commands run on the same application. Item i has
    // quantity 1 + i % 7 and price 12.35 + i % 11, so item 8 has 2 and 20.35, and the pairs repeat
    // every 77 items. The descriptions are identical; only the codes differ.
    bench::Started s("preventivo");
    {
        DbLock lock(*s.app.db);
        (void)db::exec(
            lock.conn(),
            "BEGIN;"
            "INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','P','x','x');"
            "INSERT INTO preventivi (id, project_id, numero, data, oggetto, cliente, premessa, "
            "sconto_pct, iva, validita_giorni, condizioni_pagamento, note, posizione, created_at, "
            "sede_conclusione, inizio_anticipato) VALUES ('q','p','12','2026-03-15','Villa',"
            "'Anna Bianchi','Come da sopralluogo',10,22,30,'30 giorni data fattura','Nota',0,'x',"
            "'fuori',1);"
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                std::to_string(state.range(0) - 1) +
                ") INSERT INTO preventivo_voci (id, preventivo_id, codice, descrizione, um, qty, "
                "prezzo, posizione) SELECT 'v' || i, 'q', 'A.01.' || i, 'Muratura di mattoni "
                "pieni e malta cementizia, compreso ogni onere per dare l''opera finita a "
                "regola d''arte', 'm2', 1 + i % 7, 12.35 + i % 11, i FROM n;"
                "COMMIT;");
    }
    // The image is saved first because its answer becomes the logo of the company profile. That
    // answer is JSON text, so it is parsed before being placed in the profile; inserted as it is,
    // it would become a string holding JSON.
    const Answer logo =
        s.call("save_image",
               Json{{"dataUrl", "data:image/png;base64," + base64_encode(png_rgb(600, 300))}});
    (void)s.call(
        "set_impresa",
        Json{{"profilo", {{"ragioneSociale", "Edil Rossi"}, {"logo", Json::parse(logo.body)}}}});
    // Built once, outside the timed loop. Each iteration exports the same quote to the same path.
    const Json args{{"preventivoId", "q"}, {"outPath", (s.dir / "preventivo.pdf").string()}};
    // The time covers the whole command, not just the drawing of the PDF.
    for (auto _ : state)
        if (!s.call("export_preventivo_pdf", args).ok) state.SkipWithError("export failed");
}

BENCHMARK(BM_PreventivoPdf)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

// The limit is 500 ms, for the 2,000 items registered above.
TARVOMELIN_BENCH_MAIN(bench::sotto("BM_PreventivoPdf", bench::kTempoMs, 500));
