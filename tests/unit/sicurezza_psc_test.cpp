// The safety plan: its stored data, the summary over the schedules and bills, and the outline
// documents, through the command table on a real database; the files read back by python-docx,
// pdftotext and the PDF/A checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "command_test_support.h"
#include "crono/interferenze.h"
#include "db/db.h"
#include "docx_test_support.h"
#include "export/psc_traccia.h"
#include "i18n/i18n.h"
#include "pdf_test_support.h"

namespace {

namespace fs = std::filesystem;
using cmdtest::Backend;

// Round brackets matter here: they mean 44 copies of the character, while braces would make a
// string of two characters. This is the line left for handwriting, compared exactly in the outline
// tests.
const std::string kBiancoPsc(44, '_');

// Lists the keys as the object yields them, so a test can compare their order.
std::vector<std::string> chiavi_psc(const Json& o) {
    std::vector<std::string> out;
    for (const auto& [k, v] : o.items()) out.push_back(k);
    return out;
}

// ---- the pairs and the busiest day, on lists of works ----------------------------------------

struct CasoCoppie {
    const char* nome;
    // Each work is written as id, number, description, first day and last day; days are plain
    // numbers here, with no calendar behind them.
    std::vector<LavorazioneDatata> lavori;
    // Each pair as "aNumero/aId-bNumero/bId dal..al", in the order returned.
    std::vector<std::string> attese;
};

// A pair holds indexes into the list of works, not the works themselves, so `l` must be the very
// list the pairs were computed from.
std::string descrivi(const std::vector<LavorazioneDatata>& l, const CoppiaInterferenza& c) {
    return l[c.a].numero + "/" + l[c.a].id + "-" + l[c.b].numero + "/" + l[c.b].id + " " +
           std::to_string(c.dal) + ".." + std::to_string(c.al);
}

// Two works form a pair when they share at least one day, both ends included; the pair lasts from
// the later start to the earlier end, so 1..5 and 3..9 give 3..5. Within a pair the smaller number
// comes first, compared piece by piece as integers: 2.9 precedes 2.10 because 9 is less than 10. A
// piece that is no number counts as -1, so " x .5" comes before " 0 ".
TEST(InterferenzePsc, PairsOrientationAndOrder) {
    const std::vector<CasoCoppie> casi = {
        {"touching on one day",
         {{"x", "1", "", 10, 14}, {"y", "2", "", 14, 20}},
         {"1/x-2/y 14..14"}},
        {"next day is no pair", {{"x", "1", "", 10, 14}, {"y", "2", "", 15, 20}}, {}},
        {"2.9 before 2.10",
         {{"x", "2.10", "", 1, 5}, {"y", "2.9", "", 3, 9}},
         {"2.9/y-2.10/x 3..5"}},
        {"2.9 before 2.10, listed the other way",
         {{"y", "2.9", "", 3, 9}, {"x", "2.10", "", 1, 5}},
         {"2.9/y-2.10/x 3..5"}},
        {"a prefix comes first",
         {{"x", "3.1", "", 1, 1}, {"y", "3", "", 1, 1}},
         {"3/y-3.1/x 1..1"}},
        {"equal numbers: smaller id",
         {{"s1", "1", "", 1, 4}, {"r1", "1", "", 2, 2}},
         {"1/r1-1/s1 2..2"}},
        {"ids as bytes, then shorter",
         {{"ab", "1", "", 1, 1}, {"a", "1", "", 1, 1}},
         {"1/a-1/ab 1..1"}},
        {"unreadable pieces count as -1",
         {{"x", "1", "", 1, 1}, {"y", " x .5", "", 1, 1}, {"z", " 0 ", "", 1, 1}},
         {" x .5/y- 0 /z 1..1", " x .5/y-1/x 1..1", " 0 /z-1/x 1..1"}},
        {"sorted by first day, then a's and b's numbers",
         {{"p", "5", "", 1, 30}, {"q", "1", "", 8, 9}, {"r", "4", "", 2, 30}, {"s", "2", "", 8, 8}},
         {"4/r-5/p 2..30", "1/q-2/s 8..8", "1/q-4/r 8..9", "1/q-5/p 8..9", "2/s-4/r 8..8",
          "2/s-5/p 8..8"}},
    };
    // The result is compared as a whole list, so a missing pair, an extra one and a wrong order
    // all fail.
    for (const CasoCoppie& c : casi) {
        std::vector<std::string> got;
        for (const CoppiaInterferenza& p : interferenze_lavorazioni(c.lavori))
            got.push_back(descrivi(c.lavori, p));
        EXPECT_EQ(got, c.attese) << c.nome;
    }
    // Signs and outer blanks are accepted. The empty piece between two dots and the one too large
    // for 64 bits both become -1, so no text makes the split fail.
    EXPECT_EQ(segmenti_numero("+2. 10 .-3..99999999999999999999"),
              (std::vector<std::int64_t>{2, 10, -3, -1, -1}));
}

TEST(InterferenzePsc, BusiestDayIsTheEarliestOfEqualCounts) {
    // No works means no day at all, rather than a day with a count of zero.
    EXPECT_FALSE(giorno_peggiore({}));
    const auto g = giorno_peggiore({{"a", "1", "", 20, 25},
                                    {"b", "2", "", 10, 14},
                                    {"c", "3", "", 14, 22},
                                    {"d", "4", "", 30, 30}});
    // ASSERT, because the next lines dereference the result.
    ASSERT_TRUE(g);
    EXPECT_EQ(g->giorno, 14);  // b and c on day 14, as a and c on day 20
    EXPECT_EQ(g->lavorazioni, 2);
}

// ---- the commands on a real database ---------------------------------------------------------

struct SicurezzaPsc : ::testing::Test {
    // Must stay above `out`: members are initialised in the order they are declared, and `out`
    // reads b.dir.
    Backend b;
    fs::path out = b.dir / "out";

    // c1 (in the quadro economico): "1" Scavo 10-14 March with 5,000 € of labour, and a safety
    // row of 300.50 € without duration. c2 (outside it): "1" Muri 14-20 March, and chapter
    // "Tetto" with "1.1" Coppi 15-20 March.
    void SetUp() override {
        // The exports do not create missing directories, so this one has to exist before they run.
        fs::create_directories(out);
        // Parents go in before the rows that refer to them. Durations count calendar days and
        // include the first: 5 days from 10 March end on the 14th, and 7 days from Friday the 14th
        // run across the weekend to the 20th. In project p `oggetto` is NULL but `rup` is an empty
        // text, a difference the outline keeps.
        b.exec(R"SQL(
            INSERT INTO projects (id, name, client, location, oggetto, rup, tecnico, esecutore,
                                  created_at, updated_at)
                VALUES ('p','Scuola','Comune di Prova','Via Roma 1',NULL,'',NULL,'Edil Srl','t','t'),
                       ('v','Vuoto',NULL,NULL,NULL,NULL,NULL,NULL,'t','t');
            INSERT INTO computi (id, project_id, titolo, posizione, nel_qe) VALUES
                ('c1','p','Opere',1,1), ('c2','p','Extra',2,0);
            INSERT INTO righe_computo (id, computo_id, descrizione, qty, prezzo_unitario,
                                       incidenza_mdo, sicurezza, capitolo, posizione) VALUES
                ('r1','c1','Scavo',1,10000,50,0,NULL,1),
                ('r2','c1','Cartelli',2,150.25,80,1,NULL,2),
                ('s1','c2','Muri',1,999,100,0,NULL,1),
                ('s2','c2','Coppi',1,500,100,0,'Tetto',2);
            INSERT INTO crono_righe (riga_id, computo_id, durata_gg, inizio_tipo, inizio_data) VALUES
                ('r1','c1',5,'data','2025-03-10'),
                ('r2','c1',0,'data','2025-03-10'),
                ('s1','c2',7,'data','2025-03-14'),
                ('s2','c2',6,'data','2025-03-15');
        )SQL");
    }

    // Sends all four fields, because a save with one missing is refused. The tests of bad input
    // build their JSON by hand instead.
    void set_dati(const std::string& project, bool piu, double costo, double ore,
                  const std::string& note) {
        EXPECT_EQ(b.ok("set_dati_psc", Json{{"projectId", project},
                                            {"input",
                                             {{"piuImprese", piu},
                                              {"costoOrario", costo},
                                              {"oreGiorno", ore},
                                              {"note", note}}}}
                                           .dump()),
                  "null");
    }
    Json quadro(const std::string& project = "p") {
        return b.ok_json("quadro_psc", Json{{"projectId", project}}.dump());
    }
    // Returns the path written, for the test to read back. A failed export is reported here as a
    // failed check.
    fs::path esporta(const std::string& command, const std::string& project,
                     const std::string& name) {
        const fs::path file = out / name;
        EXPECT_EQ(b.ok(command, Json{{"projectId", project}, {"outPath", file.string()}}.dump()),
                  "null");
        return file;
    }
};

// With nothing saved the command answers defaults, 8 hours a day among them, and does so even for
// a project that does not exist. After a save it gives back what was stored, with the blanks and
// the line break of the note.
TEST_F(SicurezzaPsc, DataDefaultsThenSavedExactly) {
    for (const char* id : {"p", "nessuno"})
        EXPECT_EQ(b.ok("dati_psc", Json{{"projectId", id}}.dump()),
                  R"({"piuImprese":false,"costoOrario":0.0,"oreGiorno":8.0,"note":""})");
    set_dati("p", true, 27.35, 7.5, "  due imprese\n");
    EXPECT_EQ(
        b.ok("dati_psc", R"({"projectId":"p"})"),
        R"({"piuImprese":true,"costoOrario":27.35,"oreGiorno":7.5,"note":"  due imprese\n"})");
    // A second save replaces every field; an unknown key is ignored.
    EXPECT_EQ(b.ok("set_dati_psc", R"({"projectId":"p","input":{"piuImprese":false,
               "costoOrario":-1,"oreGiorno":0,"note":"","altro":1}})"),
              "null");
    // No range is enforced: a negative cost and zero hours are kept. The summary has to cope with
    // zeros, as the man-days cases show. Integers sent for these fields come back as reals.
    EXPECT_EQ(b.ok("dati_psc", R"({"projectId":"p"})"),
              R"({"piuImprese":false,"costoOrario":-1.0,"oreGiorno":0.0,"note":""})");
}

TEST_F(SicurezzaPsc, BadDataIsRefusedAndNothingWritten) {
    // The third case shows a number sent as text, and the second an integer sent for a boolean;
    // the integers for cost and hours in those same inputs are fine. The last case is well formed
    // and fails only on the project.
    const struct {
        const char* args;
        const char* atteso;
    } casi[] = {
        {R"({"projectId":"p","input":{"piuImprese":true,"costoOrario":1,"oreGiorno":8}})",
         "invalid args `input` for command `set_dati_psc`: missing field `note`"},
        {R"({"projectId":"p","input":{"piuImprese":1,"costoOrario":1,"oreGiorno":8,"note":""}})",
         "invalid args `input` for command `set_dati_psc`: invalid type: integer `1`, expected a "
         "boolean"},
        {R"({"projectId":"p","input":{"piuImprese":true,"costoOrario":"1","oreGiorno":8,"note":""}})",
         "invalid args `input` for command `set_dati_psc`: invalid type: string \"1\", expected "
         "f64"},
        {R"({"projectId":"nessuno","input":{"piuImprese":true,"costoOrario":1,"oreGiorno":8,"note":""}})",
         "risorsa non trovata: progetto nessuno"},
    };
    for (const auto& c : casi) EXPECT_EQ(b.error("set_dati_psc", c.args), c.atteso) << c.args;
    // Counted after all four attempts, so one row from any of them would show.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM psc"), 0);
}

// The dates come from both bills, the money only from the one in the quadro economico. The figures
// follow from the fixture: labour is 50% of 10000, and safety is 2 × 150.25.
TEST_F(SicurezzaPsc, SummaryOverAllBillsWithCostsFromTheQuadroEconomico) {
    // A man-day costs 25 × 8 = 200, so 5000 of labour makes 25 man-days, reported as 25.0.
    set_dati("p", false, 25, 8, "");
    const Json q = quadro();
    EXPECT_EQ(chiavi_psc(q),
              (std::vector<std::string>{"interferenze", "lavorazioniConDate", "giornoPeggiore",
                                        "lavorazioniQuelGiorno", "manodopera", "uominiGiorno",
                                        "notifica", "costiSicurezza"}));
    // Across the two bills; equal numbers "1": r1 is "a" by its smaller id. The chapter line of
    // "Tetto" has dates but is never part of a pair; the row of 0 days is no dated work.
    EXPECT_EQ(q["interferenze"], Json::parse(R"([
        {"aNumero":"1","aDescrizione":"Scavo","bNumero":"1","bDescrizione":"Muri",
         "dal":"2025-03-14","al":"2025-03-14","giorni":1},
        {"aNumero":"1","aDescrizione":"Muri","bNumero":"1.1","bDescrizione":"Coppi",
         "dal":"2025-03-15","al":"2025-03-20","giorni":6}])"));
    // Checked apart because the comparison above takes 1 and 1.0 as equal.
    EXPECT_TRUE(q["interferenze"][0]["giorni"].is_number_integer());
    // Scavo, Muri and Coppi.
    EXPECT_EQ(q["lavorazioniConDate"], 3);
    // Two works share the 14th, Scavo and Muri, and two share each day from the 15th to the 20th,
    // Muri and Coppi; the earliest day wins.
    EXPECT_EQ(q["giornoPeggiore"], "2025-03-14");
    EXPECT_EQ(q["lavorazioniQuelGiorno"], 2);
    // Only c1 counts in the costs; the safety row never adds labour.
    EXPECT_EQ(q["manodopera"], 5000.0);
    EXPECT_EQ(q["costiSicurezza"], 300.5);
    EXPECT_EQ(q["uominiGiorno"], 25.0);
    EXPECT_EQ(q["notifica"], "psc.notifica.no");
}

TEST_F(SicurezzaPsc, ManDaysAndVerdict) {
    const struct {
        double prezzo;  // of r1, all labour
        bool piu;
        double costo, ore;
        // A Json value, so that a case can expect either a number or null.
        Json uomini;
        // Multiple firms give verdict a even when there is no labour to count. Otherwise verdict c
        // needs 200 man-days, judged on the figure rounded to one decimal: 199.96 becomes 200.0
        // and qualifies, 199.94 becomes 199.9 and does not.
        const char* notifica;
    } casi[] = {
        {10000, false, 25, 8, 50.0, "psc.notifica.no"},
        {199.96, false, 1, 1, 200.0, "psc.notifica.c"},
        {199.94, false, 1, 1, 199.9, "psc.notifica.no"},
        {0, true, 25, 8, nullptr, "psc.notifica.a"},
        {10000, false, 0, 8, nullptr, "psc.notifica.no"},
        {10000, false, 25, 0, nullptr, "psc.notifica.no"},
        {0, false, 25, 8, nullptr, "psc.notifica.no"},
    };
    for (const auto& c : casi) {
        // With all of the row's price as labour and a quantity of 1, the price is the labour cost:
        // 10000 / (25 × 8) gives 50. A zero for labour, cost or hours gives null man-days, so
        // there is no division by zero to report.
        b.exec("UPDATE righe_computo SET incidenza_mdo=100, prezzo_unitario=" +
               std::to_string(c.prezzo) + " WHERE id='r1'");
        set_dati("p", c.piu, c.costo, c.ore, "");
        const Json q = quadro();
        EXPECT_EQ(q["uominiGiorno"], c.uomini) << c.prezzo << " " << c.costo << " " << c.ore;
        EXPECT_EQ(q["notifica"], c.notifica) << c.prezzo;
    }
}

TEST_F(SicurezzaPsc, NoDatedWorksBrokenLinksAndFailures) {
    // Project v has no bills. Sums are 0.0, but the busiest day and the man-days are null, because
    // no value can be given for them.
    const Json vuoto = quadro("v");
    EXPECT_EQ(vuoto.dump(), R"({"interferenze":[],"lavorazioniConDate":0,"giornoPeggiore":null,)"
                            R"("lavorazioniQuelGiorno":0,"manodopera":0.0,"uominiGiorno":null,)"
                            R"("notifica":"psc.notifica.no","costiSicurezza":0.0})");
    // A cycle in c2's links leaves it without dated works, and is no error.
    b.exec(
        "UPDATE crono_righe SET inizio_tipo='legame', verso='s2', genere='FS' WHERE riga_id='s1';"
        "UPDATE crono_righe SET inizio_tipo='legame', verso='s1', genere='FS' WHERE riga_id='s2'");
    // Muri and Coppi now wait for each other and lose their dates. Only Scavo is left, so there is
    // no pair and the busiest day becomes the first day of Scavo.
    const Json rotto = quadro();
    EXPECT_EQ(rotto["lavorazioniConDate"], 1);
    EXPECT_TRUE(rotto["interferenze"].empty());
    EXPECT_EQ(rotto["giornoPeggiore"], "2025-03-10");

    EXPECT_EQ(b.error("quadro_psc", R"({"projectId":"nessuno"})"),
              "risorsa non trovata: progetto nessuno");
    // A schedule that cannot be read fails the summary and the documents: a shorter list of
    // interferences would read as fewer risks.
    b.exec("UPDATE crono_righe SET durata_gg='molti' WHERE riga_id='s1'");
    const std::string errore = b.error("quadro_psc", R"({"projectId":"p"})");
    // rfind with position 0 looks only at the start, so this is a prefix test; the rest of the
    // message comes from the database layer.
    EXPECT_EQ(errore.rfind("errore database: ", 0), 0u) << errore;
    // The export gives the very same message, so it fails on the same read, and it fails before a
    // file appears.
    EXPECT_EQ(b.error("export_psc_docx",
                      Json{{"projectId", "p"}, {"outPath", (out / "x.docx").string()}}.dump()),
              errore);
    EXPECT_FALSE(fs::exists(out / "x.docx"));
}

// ---- the outline ----------------------------------------------------------------------------

std::string it_psc(const char* key) {
    // Expected texts are taken from the same translation table the outline uses. These comparisons
    // therefore prove that the right entry stands in the right place, not how it is worded.
    return std::string(translate(Lingua::It, key));
}

// Builds the outline straight from the database, without a document around it, so titles and texts
// can be compared exactly.
std::vector<SezioneTesto> sezioni_psc(Backend& b, const std::string& project) {
    // The connection is reached through the lock, which has to live until the sections are built;
    // it is released on return, before a test runs its next command.
    DbLock lock(*b.app.db);
    Result<std::vector<SezioneTesto>> s = build_psc_sections(lock.conn(), project);
    EXPECT_TRUE(s) << (s ? "" : format_app_error(s.error()));
    // After a failure the reported error is followed by an empty list, which the size checks in
    // the callers then stop on.
    return s ? *s : std::vector<SezioneTesto>{};
}

// Project v has a name and nothing else, so each detail of the works and of the people comes out
// as a blank line to fill in. Amounts are still printed, as 0,00, because a sum of no rows is a
// real figure.
TEST_F(SicurezzaPsc, OutlineOfAnEmptyProject) {
    const std::string B = kBiancoPsc;
    // The free chapters end with an empty line and three blanks after their help text.
    const std::string tre = "\n\n" + B + "\n" + B + "\n" + B;
    // Title and text of the twelve sections in order. The opening and closing ones have no title,
    // and the letters go from i) to l), without j) and k).
    const std::vector<std::pair<std::string, std::string>> attese = {
        {"", it_psc("stampa.psc.premessa")},
        {"a) Identificazione e descrizione dell'opera",
         "Opera: " + B + "\nIndirizzo del cantiere: " + B + "\nCommittente: " + B +
             "\nDescrizione del contesto in cui è collocata l'area di cantiere: " + B +
             "\nSintesi dell'opera, con riferimento alle scelte progettuali, architettoniche, "
             "strutturali e tecnologiche: " +
             B},
        {"b) Individuazione dei soggetti con compiti di sicurezza",
         "Responsabile dei lavori: " + B + "\nCoordinatore per la progettazione: " + B +
             "\nCoordinatore per l'esecuzione: " + B + "\nProgettista: " + B +
             "\nImpresa affidataria: " + B + "\nImprese esecutrici e lavoratori autonomi: " + B},
        {"c) Relazione sull'individuazione, l'analisi e la valutazione dei rischi",
         it_psc("psc.aiuto.c") + tre},
        {"d) Scelte progettuali e organizzative, procedure, misure preventive e protettive",
         it_psc("psc.aiuto.d") + tre},
        {"e) Prescrizioni operative e DPI riferiti alle interferenze fra lavorazioni",
         it_psc("stampa.psc.e.nessuna") + "\n" + it_psc("stampa.psc.e.limite")},
        {"f) Misure di coordinamento sull'uso comune di apprestamenti e attrezzature",
         it_psc("psc.aiuto.f") + tre},
        {"g) Modalità organizzative della cooperazione e del coordinamento",
         it_psc("psc.aiuto.g") + tre},
        {"h) Pronto soccorso, antincendio ed evacuazione dei lavoratori",
         it_psc("psc.aiuto.h") + tre},
        {"i) Durata prevista delle lavorazioni ed entità presunta in uomini-giorno",
         "Durata delle lavorazioni: vedi il cronoprogramma allegato\n"
         "Costo della manodopera dal computo: 0,00\nCosto orario medio assunto: " +
             B + "\nEntità presunta del cantiere (uomini-giorno): " + B + "\n\n" +
             it_psc("psc.notifica.no")},
        {"l) Stima dei costi della sicurezza",
         "Costi della sicurezza dal computo: 0,00\n" + it_psc("stampa.psc.l.nota")},
        {"", it_psc("stampa.psc.chiusa")},
    };
    std::vector<std::pair<std::string, std::string>> got;
    for (const SezioneTesto& s : sezioni_psc(b, "v")) got.emplace_back(s.titolo, s.testo);
    // ASSERT keeps the loop below from indexing past the shorter list.
    ASSERT_EQ(got.size(), attese.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], attese[i]) << "section " << i;
}

TEST_F(SicurezzaPsc, OutlineFilledFromTheProjectAndTheSummary) {
    // Multiple firms are set, so the verdict in section i) must be a, even though 25 man-days are
    // far below 200.
    set_dati("p", true, 25, 8, "");
    const std::vector<SezioneTesto> s = sezioni_psc(b, "p");
    ASSERT_EQ(s.size(), 12u);
    // A missing subject is a blank, an empty RUP stays empty after the colon.
    EXPECT_EQ(s[1].testo.substr(0, s[1].testo.find("\nDescrizione")),
              "Opera: " + kBiancoPsc +
                  "\nIndirizzo del cantiere: Via Roma 1\nCommittente: Comune di Prova");
    EXPECT_EQ(s[2].testo.substr(0, s[2].testo.find("\nCoordinatore per la progettazione")),
              "Responsabile dei lavori: ");
    EXPECT_NE(s[2].testo.find("\nProgettista: " + kBiancoPsc + "\nImpresa affidataria: Edil Srl\n"),
              std::string::npos);
    // Each pair takes a line for the two works, one for the dates with the number of days, and a
    // blank for the measure to write in. Dates stay in ISO form here.
    EXPECT_EQ(
        s[5].testo,
        "Il cronoprogramma mostra 2 coppie di lavorazioni che stanno in cantiere negli stessi "
        "giorni. Per ciascuna va scritto lo sfasamento, spaziale o temporale, oppure la misura "
        "che riduce il rischio residuo (punto 2.3.2).\n\n"
        "• 1 Scavo × 1 Muri\n  2025-03-14 — 2025-03-14 (1 gg)\n  " +
            kBiancoPsc +
            "\n\n"
            "• 1 Muri × 1.1 Coppi\n  2025-03-15 — 2025-03-20 (6 gg)\n  " +
            kBiancoPsc +
            "\n\n"
            "Il giorno con più lavorazioni contemporanee è il 2025-03-14, con 2 lavorazioni in "
            "cantiere.\n" +
            it_psc("stampa.psc.e.limite"));
    // Money has two decimals and a thousands point, while the man-days are printed as a bare 25.
    EXPECT_EQ(s[9].testo,
              "Durata delle lavorazioni: vedi il cronoprogramma allegato\n"
              "Costo della manodopera dal computo: 5.000,00\nCosto orario medio assunto: 25,00\n"
              "Entità presunta del cantiere (uomini-giorno): 25\n\n" +
                  it_psc("psc.notifica.a"));
    EXPECT_EQ(s[10].testo.substr(0, s[10].testo.find('\n')),
              "Costi della sicurezza dal computo: 300,50");

    // Dated works that never meet: the "none" paragraph, the busiest day, the limit.
    b.exec("DELETE FROM crono_righe WHERE riga_id IN ('s1','s2')");
    // Only Scavo keeps its dates. Its first day is the busiest, and a count of one takes the
    // singular "lavorazione".
    EXPECT_EQ(sezioni_psc(b, "p")[5].testo,
              it_psc("stampa.psc.e.nessuna") +
                  "\nIl giorno con più lavorazioni contemporanee è il "
                  "2025-03-10, con 1 lavorazione in cantiere.\n" +
                  it_psc("stampa.psc.e.limite"));

    // French: titles and labels in French.
    b.exec("UPDATE projects SET doc_lang='fr' WHERE id='p'");
    const std::vector<SezioneTesto> fr = sezioni_psc(b, "p");
    // The letter is fixed and only the words after it are translated. The line below makes sure
    // that the French title is not the Italian one under another name.
    EXPECT_EQ(fr[1].titolo, "a) " + std::string(translate(Lingua::Fr, "psc.c.a")));
    EXPECT_NE(fr[1].titolo, s[1].titolo);
    EXPECT_EQ(fr[9].testo.rfind(std::string(translate(Lingua::Fr, "stampa.psc.i.crono")) + ": ", 0),
              0u);
    EXPECT_NE(fr[9].testo.find(translate(Lingua::Fr, "psc.notifica.a")), std::string::npos);
}

// One project is exported in both formats and each file is read back: the Word file paragraph by
// paragraph, the PDF as running text in which the headings must follow each other in order.
TEST_F(SicurezzaPsc, OutlineDocumentsWrittenAndRegistered) {
    const fs::path docx = esporta("export_psc_docx", "p", "psc.docx");
    const fs::path pdf = esporta("export_psc_pdf", "p", "psc.pdf");

    // The two lists are filled together, so an index found by text in `righe` also gives the
    // paragraph with its formatting.
    std::vector<std::string> righe;
    std::vector<Json> paragrafi;
    const Json letto = docxtest::python_docx(docx);
    // Prints the start of what was read, so a reader that failed shows its own answer.
    ASSERT_TRUE(letto.contains("body")) << letto.dump().substr(0, 2000);
    // The outline has no tables, so each block of the body is taken as a paragraph.
    for (const Json& block : letto["body"]) {
        righe.push_back(docxtest::text_of(block["p"]));
        paragrafi.push_back(block["p"]);
    }
    const auto indice = [&](const std::string& riga) {
        const auto it = std::find(righe.begin(), righe.end(), riga);
        EXPECT_NE(it, righe.end()) << riga;
        return static_cast<std::size_t>(it - righe.begin());
    };
    const std::size_t titolo = indice("Piano di sicurezza e coordinamento — traccia");
    EXPECT_EQ(paragrafi[titolo]["runs"][0]["sz"], 28);
    EXPECT_EQ(righe.at(titolo + 2), "");  // the first section's spacer, no heading
    EXPECT_EQ(righe.at(titolo + 3), it_psc("stampa.psc.premessa"));
    const std::size_t e =
        indice("e) Prescrizioni operative e DPI riferiti alle interferenze fra lavorazioni");
    EXPECT_EQ(paragrafi[e]["runs"][0]["sz"], 20);
    EXPECT_TRUE(paragrafi[e]["runs"][0]["b"]);
    // Each line of a section's text becomes a paragraph of its own, empty lines included. The
    // introduction stands at e + 1, so the first pair starts at e + 3 after an empty paragraph.
    EXPECT_EQ(
        std::vector<std::string>(righe.begin() + e + 2, righe.begin() + e + 7),
        (std::vector<std::string>{"", "• 1 Scavo × 1 Muri", "  2025-03-14 — 2025-03-14 (1 gg)",
                                  "  " + kBiancoPsc, ""}));
    EXPECT_EQ(paragrafi[e + 3]["runs"][0]["sz"], 18);
    EXPECT_FALSE(paragrafi[e + 3]["runs"][0]["b"]);

    pdftest::expect_pdfa(pdf);
    const std::string testo = pdftest::squeeze(pdftest::text_of(pdf));
    std::size_t dopo = testo.find("Piano di sicurezza e coordinamento — traccia");
    EXPECT_NE(dopo, std::string::npos) << testo;
    // Each heading is searched from the place of the one before, so a heading out of order counts
    // as missing.
    for (const char* voce : {"Traccia dei contenuti minimi", "a) Identificazione",
                             "b) Individuazione", "c) Relazione", "d) Scelte", "e) Prescrizioni",
                             "f) Misure", "g) Modalità", "h) Pronto soccorso", "i) Durata prevista",
                             "l) Stima dei costi", "Il coordinatore per l'esecuzione verifica"}) {
        const std::size_t at = testo.find(voce, dopo);
        EXPECT_NE(at, std::string::npos) << voce;
        // After a miss the search goes on from the last heading found, so one missing heading does
        // not make the later ones fail too.
        if (at != std::string::npos) dopo = at;
    }
    EXPECT_EQ(testo.find("j) "), std::string::npos);
    EXPECT_EQ(testo.find("k) "), std::string::npos);

    // One entry for each of the two files. They belong to the project as a whole, so no bill is
    // named.
    EXPECT_EQ(
        b.query_int("SELECT COUNT(*) FROM documenti_emessi WHERE project_id='p' AND "
                    "tipo='Piano di sicurezza e coordinamento (traccia)' AND computo_id IS NULL"),
        2);
    // The kind stays Italian in every language.
    b.exec("UPDATE projects SET doc_lang='de' WHERE id='p'");
    esporta("export_psc_docx", "p", "psc-de.docx");
    // The German export adds a third entry under the same Italian kind, so a search by kind finds
    // documents of any language.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM documenti_emessi WHERE "
                          "tipo='Piano di sicurezza e coordinamento (traccia)'"),
              3);
}

// Three refusals at different stages: the project, the form of the path, and the writing itself.
TEST_F(SicurezzaPsc, ExportRefusalsWriteAndRegisterNothing) {
    const struct {
        // Only the start of each message is compared, since the rest may hold the path or the
        // system's own words.
        std::string project, path, prefisso;
    } casi[] = {
        {"nessuno", (out / "a.docx").string(), "risorsa non trovata: progetto nessuno"},
        {"p", "relativo/a.docx", "errore: percorso non assoluto: "},
        {"p", (out / "manca" / "a.docx").string(), "errore I/O: "},
    };
    for (const char* command : {"export_psc_docx", "export_psc_pdf"}) {
        for (const auto& c : casi) {
            const std::string msg =
                b.error(command, Json{{"projectId", c.project}, {"outPath", c.path}}.dump());
            EXPECT_EQ(msg.rfind(c.prefisso, 0), 0u) << command << " " << c.path << ": " << msg;
        }
    }
    EXPECT_FALSE(fs::exists(out / "a.docx"));
    // The missing directory is not created on the way to the failure.
    EXPECT_FALSE(fs::exists(out / "manca"));
    // The third case fails while writing, so an entry must not remain for a file that was never
    // produced.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM documenti_emessi"), 0);
}

}  // namespace
