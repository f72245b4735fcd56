// The maintenance plan's documents and the building's file for a plan of 1,000 sheets of about
// 600 characters each (every sheet with checks, every other one with works) and an introduction
// of 40 paragraphs. Targets: the plan's DOCX < 0.5 s, its PDF/A < 1 s, the building's file in
// each format < 1 s.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.h"
#include "db/db.h"
#include "db/rows.h"
#include "export/fascicolo_opera.h"
#include "export/piano_manutenzione.h"
#include "obiettivi.h"

namespace {

// Derives from Started, where the bill's benchmark holds one as a member, so a Piano can be handed
// to time_export as it is. The base is built first, which is why the constructor body can already
// use app.db.
struct Piano : bench::Started {
    // The introduction is one HTML string: the query counts i from 0 to 39 and group_concat joins
    // the 40 paragraphs with an empty separator. The sheets run from s0 to s999 for 1,000, and
    // schede must be at least 1, because the recursion yields 0 before testing its limit. Even
    // sheets get works and odd ones an empty string, so 500 of each, while freq_interventi stays
    // '5 anni' on both. The char(10) joins make anomalie a text of three lines.
    explicit Piano(int schede) : bench::Started("manutenzione") {
        DbLock lock(*app.db);
        (void)db::exec(
            lock.conn(),
            "BEGIN;"
            "INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p', 'P', 'x', 'x');"
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 39) "
            "INSERT INTO manutenzione_piani (project_id, premessa) SELECT 'p', "
            "group_concat('<p>Criterio ' || i || ': le parti dell''opera si mantengono &amp; "
            "si controllano secondo il programma.</p>', '') FROM n;"
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                std::to_string(schede - 1) +
                ") INSERT INTO manutenzione_schede (id, project_id, elemento, descrizione, "
                "modalita_uso, anomalie, controlli, freq_controlli, interventi, "
                "freq_interventi, posizione) SELECT 's' || i, 'p', 'Elemento manutenibile ' || "
                "i, 'Manto di copertura in coppi su orditura lignea, con lattonerie e canali "
                "di gronda in rame, pluviali e scossaline.', 'Non calpestare il manto; accesso "
                "solo con linea vita e dispositivi di protezione individuale.', 'Rottura dei "
                "coppi' || char(10) || 'Intasamento dei canali' || char(10) || 'Infiltrazioni "
                "nel sottotetto', 'Ispezione visiva del manto e dei canali, verifica degli "
                "ancoraggi della linea vita e delle scossaline.', '12 mesi', CASE WHEN i % 2 = 0 "
                "THEN 'Sostituzione dei coppi rotti, pulizia dei canali e dei pluviali, "
                "ripristino delle sigillature.' ELSE '' END, '5 anni', i FROM n;"
                "COMMIT;");
    }
};

template <class F>
void run(benchmark::State& state, F export_fn, const char* name) {
    // The plan is stored before time_export is called. The project id is fixed to 'p', the one the
    // constructor inserts.
    Piano piano(static_cast<int>(state.range(0)));
    bench::time_export(state, piano, export_fn, "p", name);
}

void BM_PianoManutenzioneDocx(benchmark::State& s) {
    // The lambda gives the export the three-argument form that the other exports here are passed
    // in, and fills its fourth argument with the folder of the output file.
    run(
        s,
        [](sqlite3* conn, std::string_view id, const std::filesystem::path& out) {
            // The result is returned and not dropped, so the caller still receives what the export
            // reported.
            return export_piano_manutenzione_docx(conn, id, out, out.parent_path());
        },
        "piano.docx");
}
void BM_PianoManutenzionePdf(benchmark::State& s) {
    run(
        s,
        [](sqlite3* conn, std::string_view id, const std::filesystem::path& out) {
            // Same adaptation as for the DOCX, around a function whose name starts with write and
            // not export.
            return write_piano_manutenzione_pdf(conn, id, out, out.parent_path());
        },
        "piano.pdf");
}
void BM_FascicoloOperaDocx(benchmark::State& s) {
    // Passed directly, with no lambda, since no extra folder argument has to be supplied.
    run(s, export_fascicolo_opera_docx, "fascicolo.docx");
}
void BM_FascicoloOperaPdf(benchmark::State& s) {
    run(s, export_fascicolo_opera_pdf, "fascicolo.pdf");
}

// Arg(1000) reaches run as state.range(0) and becomes the number of sheets.
BENCHMARK(BM_PianoManutenzioneDocx)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PianoManutenzionePdf)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FascicoloOperaDocx)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FascicoloOperaPdf)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

// Limits in milliseconds. The names must match the registered functions, so renaming a benchmark
// means renaming it here.
TARVOMELIN_BENCH_MAIN(bench::sotto("BM_PianoManutenzioneDocx", bench::kTempoMs, 500),
                      bench::sotto("BM_PianoManutenzionePdf", bench::kTempoMs, 1000),
                      bench::sotto("BM_FascicoloOperaDocx", bench::kTempoMs, 1000),
                      bench::sotto("BM_FascicoloOperaPdf", bench::kTempoMs, 1000));
