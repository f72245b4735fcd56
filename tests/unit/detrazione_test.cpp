// Tax deductions: the stored data, the bonus presets and the summary, through the command table on
// a real database.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "command_test_support.h"
#include "db/db.h"
#include "docx_test_support.h"
#include "export/congruita.h"
#include "i18n/i18n.h"
#include "pdf_test_support.h"

namespace {

using cmdtest::Backend;

// The keys in the order the object yields them. The list expected in SummaryCases is not
// alphabetical, so that check needs a Json type that keeps the order of insertion.
std::vector<std::string> chiavi_detrazione(const Json& o) {
    std::vector<std::string> out;
    for (const auto& [k, v] : o.items()) out.push_back(k);
    return out;
}

// GoogleTest builds a new fixture for each test, so each starts with its own Backend and with the
// rows of SetUp alone. What one test saves is not seen by the next.
struct Detrazione : ::testing::Test {
    Backend b;
    void SetUp() override {
        // Project p has one bill counted in the quadro economico (c1, nel_qe 1) and one kept out
        // of it (c2, nel_qe 0). Project v has no bill at all. Neither has stored deduction data,
        // so the first read of either meets the defaults.
        b.exec(R"SQL(
            INSERT INTO projects (id, name, iva_default, created_at, updated_at) VALUES
                ('p','Casa',22,'t','t'), ('v','Vuoto',22,'t','t');
            INSERT INTO computi (id, project_id, titolo, posizione, nel_qe) VALUES
                ('c1','p','Lavori',1,1), ('c2','p','Fuori',2,0);
        )SQL");
    }
    // Saves through the command, as the program would, and not by SQL, so the parsing of the input
    // is tested too. The command answers a JSON null on success.
    void set_dati(const std::string& project, const Json& input) {
        EXPECT_EQ(
            b.ok("set_dati_detrazione", Json{{"projectId", project}, {"input", input}}.dump()),
            "null");
    }
    // A complete input, with the fields the tests vary as parameters. `rate` is an integer type on
    // purpose: the command refuses a number written with a fraction, which
    // DataDefaultsSavedWholeAndRefusals checks by overwriting the field.
    Json dati(double aliquota, double massimale, std::int64_t rate, bool con_iva) {
        return {{"bonus", "det.bonus.ristrutturazione"},
                {"anno", 2026},
                {"aliquota", aliquota},
                {"massimale", massimale},
                {"rate", rate},
                {"conIva", con_iva},
                {"tecnico", ""},
                {"albo", ""},
                {"note", ""}};
    }
    // One row of c1 worth `importo` with VAT `iva`, and nothing else.
    void riga(double importo, double iva = 10) {
        // The old rows go first because the id 'r' is fixed and a second insert would break the
        // primary key; this lets a loop call riga again and again. std::to_string writes six
        // decimals, so 2000.02 goes in as 2000.020000, with amounts in cents kept whole.
        b.exec(
            "DELETE FROM righe_computo; INSERT INTO righe_computo (id, computo_id, descrizione, "
            "qty, prezzo_unitario, iva, posizione) VALUES ('r','c1','Opera',1," +
            std::to_string(importo) + "," + std::to_string(iva) + ",1)");
    }
    Json quadro(const std::string& project = "p") {
        return b.ok_json("quadro_detrazione", Json{{"projectId", project}}.dump());
    }
};

TEST_F(Detrazione, DataDefaultsSavedWholeAndRefusals) {
    // Compared as text and not as parsed JSON, so the order of the keys and the form of the
    // numbers count too: 50.0 for a real, 10 for an integer.
    const std::string difetto =
        R"({"bonus":"det.bonus.ristrutturazione","anno":2026,"aliquota":50.0,"massimale":96000.0,)"
        R"("rate":10,"conIva":true,"tecnico":"","albo":"","note":""})";
    // An unknown project gets the same defaults as a known one without data; reading does not
    // check that the project exists, while saving does.
    for (const char* id : {"p", "nessuno"})
        EXPECT_EQ(b.ok("dati_detrazione", Json{{"projectId", id}}.dump()), difetto);
    // Reading the defaults must not store them.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM detrazione"), 0);

    Json d = dati(36.5, 0, 5, false);
    d["bonus"] = "det.bonus.ecobonus";
    d["tecnico"] = " Ing. Neri ";
    // An unknown field is accepted and dropped, so it is erased again before the comparison. The
    // blanks around " Ing. Neri " must come back as typed: trimming belongs to the printed
    // statement, not to the storage.
    d["altro"] = 1;
    set_dati("p", d);
    d.erase("altro");
    EXPECT_EQ(b.ok_json("dati_detrazione", R"({"projectId":"p"})"), d);
    // A second save replaces every field of the first, including the bonus and the name that
    // differ. That it replaces the row and adds none is checked by the count at the end.
    set_dati("p", dati(50, 96000, 10, true));
    EXPECT_EQ(b.ok_json("dati_detrazione", R"({"projectId":"p"})"), dati(50, 96000, 10, true));

    Json senza = dati(50, 0, 10, true);
    senza.erase("albo");
    Json frazione = dati(50, 0, 10, true);
    frazione["anno"] = 2025.5;
    Json rate = dati(50, 0, 10, true);
    rate["rate"] = 2.5;
    // The first three inputs break one field each, and the message must name the argument, the
    // command and the fault. The last input is valid and fails on the project alone.
    const struct {
        Json input;
        std::string progetto, atteso;
    } casi[] = {
        {senza, "p",
         "invalid args `input` for command `set_dati_detrazione`: missing field `albo`"},
        {frazione, "p",
         "invalid args `input` for command `set_dati_detrazione`: invalid type: floating point "
         "`2025.5`, expected i64"},
        {rate, "p",
         "invalid args `input` for command `set_dati_detrazione`: invalid type: floating point "
         "`2.5`, expected i64"},
        {dati(50, 0, 10, true), "nessuno", "risorsa non trovata: progetto nessuno"},
    };
    for (const auto& c : casi)
        EXPECT_EQ(b.error("set_dati_detrazione",
                          Json{{"projectId", c.progetto}, {"input", c.input}}.dump()),
                  c.atteso);
    // Still the single row of p: the second save reused it and the four refused inputs left
    // nothing behind.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM detrazione"), 1);
}

TEST_F(Detrazione, Presets) {
    // For the renovation bonus the first, third and fourth numbers are the rate, cap and
    // instalments that a project without data starts from. The id is matched exactly: an empty,
    // unknown or upper-case one gives null and not an error.
    const struct {
        const char* bonus;
        const char* atteso;
    } casi[] = {
        {"det.bonus.ristrutturazione", "[50.0,36.0,96000.0,10]"},
        {"det.bonus.ecobonus", "[50.0,36.0,0.0,10]"},
        {"det.bonus.sismabonus", "[50.0,36.0,96000.0,10]"},
        {"det.bonus.mobili", "[50.0,50.0,5000.0,10]"},
        {"", "null"},
        {"DET.BONUS.MOBILI", "null"},
        {"det.bonus.altro", "null"},
    };
    for (const auto& c : casi)
        EXPECT_EQ(b.ok("preset_detrazione", Json{{"bonus", c.bonus}}.dump()), c.atteso) << c.bonus;
}

TEST_F(Detrazione, SummaryWithoutBillsAndUnknownProject) {
    // Without bills the amounts are zero, but the default cap, rate and ten instalments are still
    // reported, and the lists are empty rather than null. The comparison is on the text, so 0.0
    // and 0 are told apart.
    EXPECT_EQ(quadro("v").dump(),
              R"({"spesa":0.0,"imponibile":0.0,"iva":0.0,"massimale":96000.0,"ammissibile":0.0,)"
              R"("eccedenza":0.0,"aliquota":50.0,"detrazione":0.0,"rate":10,"rata":0.0,)"
              R"("ultimaRata":0.0,"prezzari":[],"righeConFonte":0,"righeSenzaFonte":0,)"
              R"("importoSenzaFonte":0.0,"annoDeiValori":2026,"computi":[]})");
    // Unlike dati_detrazione, the summary refuses a project that does not exist.
    EXPECT_EQ(b.error("quadro_detrazione", R"({"projectId":"nessuno"})"),
              "risorsa non trovata: progetto nessuno");
}

TEST_F(Detrazione, SummaryCases) {
    // The admitted expense is the smaller of expense and cap; a cap of zero or less means none and
    // is reported as 0. Fewer than one instalment counts as one. An instalment is cut down to the
    // cent, not rounded, and the last takes the rest: 999.99 over 10 gives 99.99, and 999.99 - 9 x
    // 99.99 = 100.08, where rounding would have given 100.00. With 5.00 over 1000 the cut leaves 0
    // and the last instalment is the whole 5.
    const struct {
        const char* nome;
        double importo, iva_riga, aliquota, massimale;
        std::int64_t rate;
        bool con_iva;
        // spesa, massimale, ammissibile, eccedenza, detrazione, rate, rata, ultimaRata
        std::vector<double> attesi;
    } casi[] = {
        {"cap",
         120000,
         0,
         50,
         96000,
         10,
         false,
         {120000, 96000, 96000, 24000, 48000, 10, 4800, 4800}},
        {"vat included", 1000, 10, 50, 0, 10, true, {1100, 0, 1100, 0, 550, 10, 55, 55}},
        {"leftover cent",
         2000.02,
         0,
         50,
         0,
         10,
         false,
         {2000.02, 0, 2000.02, 0, 1000.01, 10, 100, 100.01}},
        {"nine cents left",
         1999.98,
         0,
         50,
         0,
         10,
         false,
         {1999.98, 0, 1999.98, 0, 999.99, 10, 99.99, 100.08}},
        {"no instalments", 1000, 0, 50, 0, 0, false, {1000, 0, 1000, 0, 500, 1, 500, 500}},
        {"one instalment", 1000, 0, 50, 0, 1, false, {1000, 0, 1000, 0, 500, 1, 500, 500}},
        {"negative instalments", 1000, 0, 50, 0, -4, false, {1000, 0, 1000, 0, 500, 1, 500, 500}},
        {"more instalments than cents", 10, 0, 50, 0, 1000, false, {10, 0, 10, 0, 5, 1000, 0, 5}},
        {"negative cap", 1000, 0, 50, -3, 10, false, {1000, 0, 1000, 0, 500, 10, 50, 50}},
    };
    for (const auto& c : casi) {
        // Both calls overwrite what the previous case left, the row and the stored data, so the
        // cases do not depend on their order.
        riga(c.importo, c.iva_riga);
        set_dati("p", dati(c.aliquota, c.massimale, c.rate, c.con_iva));
        const Json q = quadro();
        // Reading into doubles lets one vector hold the amounts and the number of instalments. It
        // also hides the JSON type of `rate`, which is why that is checked separately after the
        // loop.
        const std::vector<double> got = {q["spesa"],     q["massimale"],  q["ammissibile"],
                                         q["eccedenza"], q["detrazione"], q["rate"],
                                         q["rata"],      q["ultimaRata"]};
        // The comparison is exact, with no tolerance, so a result such as 100.00999 in place of
        // 100.01 fails. The amounts must leave the command already brought to the cent.
        EXPECT_EQ(got, c.attesi) << c.nome;
        EXPECT_EQ(q["aliquota"], c.aliquota) << c.nome;
    }
    EXPECT_EQ(chiavi_detrazione(quadro()),
              (std::vector<std::string>{
                  "spesa", "imponibile", "iva", "massimale", "ammissibile", "eccedenza", "aliquota",
                  "detrazione", "rate", "rata", "ultimaRata", "prezzari", "righeConFonte",
                  "righeSenzaFonte", "importoSenzaFonte", "annoDeiValori", "computi"}));
    EXPECT_TRUE(quadro()["rate"].is_number_integer());
}

TEST_F(Detrazione, VatPerRowAndPriceSources) {
    // Rows r1 and r2 share a price list, and r3 uses one whose name differs only in case. The name
    // of c already ends with its year, d has a blank name and no year, and r6 has no price item.
    // Row x is large and sits in the bill outside the quadro economico, so counting it by mistake
    // would upset the totals at once.
    b.exec(R"SQL(
        INSERT INTO prezzari (id, nome, anno, created_at) VALUES
            ('a','Prezzario Lazio',2025,'t'), ('b','prezzario lazio',2025,'t'),
            ('c','Listino 2024',2024,'t'), ('d','   ',NULL,'t');
        INSERT INTO voci_prezzo (id, prezzario_id, codice, descrizione, prezzo) VALUES
            ('va','a','A','x',1), ('vb','b','B','x',1), ('vc','c','C','x',1), ('vd','d','D','x',1);
        INSERT INTO righe_computo (id, computo_id, descrizione, qty, prezzo_unitario, iva,
                                   voce_prezzo_id, posizione) VALUES
            ('r1','c1','Uno',1,100,10,'va',1), ('r2','c1','Due',1,200,4,'va',2),
            ('r3','c1','Tre',1,300,22,'vb',3), ('r4','c1','Quattro',1,400,22,'vc',4),
            ('r5','c1','Cinque',1,50,22,'vd',5), ('r6','c1','Sei',1,25.5,22,NULL,6),
            ('x','c2','Fuori',1,9999,22,'va',1);
    )SQL");
    const Json q = quadro();
    EXPECT_EQ(q["imponibile"], 1075.5);
    // 10 + 8 + 66 + 88 + 11 + 5.61
    EXPECT_EQ(q["iva"], 188.61);
    // 1075.50 + 188.61: nothing was saved for p, so the default applies and VAT is part of the
    // expense.
    EXPECT_EQ(q["spesa"], 1264.11);
    // A list used by two rows appears once, but names are compared as written, so the two
    // spellings of Lazio stay separate. The year is added to the name unless it is there already,
    // as in "Listino 2024".
    EXPECT_EQ(q["prezzari"], Json::parse(R"(["Prezzario Lazio 2025","prezzario lazio 2025",
                                              "Listino 2024"])"));
    EXPECT_EQ(q["righeConFonte"], 4);
    // These are r5 and r6, worth 50 + 25.50 = 75.50: a row linked to a price list with a blank
    // name counts as having no source, just like a row with no item.
    EXPECT_EQ(q["righeSenzaFonte"], 2);
    EXPECT_EQ(q["importoSenzaFonte"], 75.5);
    // The bills counted, by name: the one kept out of the quadro economico is not among them.
    EXPECT_EQ(q["computi"], Json::parse(R"([{"titolo":"Lavori","importo":1075.5}])"));
}

// ---- the statement of fair expenses ---------------------------------------------------------

const std::string kBiancoCongruita(44, '_');

// The fixed paragraphs are taken from the program's own translations, so rewording one does not
// break these tests. Texts that carry computed values are written out in the tests instead.
std::string it_congruita(const char* key) {
    return std::string(translate(Lingua::It, key));
}

std::vector<std::pair<std::string, std::string>> sezioni_congruita(Backend& b,
                                                                   const std::string& project) {
    // build_congruita_testo works on a raw connection, so the lock is taken first and held until
    // the sections have been copied into plain pairs.
    DbLock lock(*b.app.db);
    Result<std::vector<SezioneTesto>> s = build_congruita_testo(lock.conn(), project);
    // error() may be read only when the result failed, hence the choice inside the message. A
    // failure is recorded but does not stop the test; it gives an empty list, so check the size
    // before using an index.
    EXPECT_TRUE(s) << (s ? "" : format_app_error(s.error()));
    std::vector<std::pair<std::string, std::string>> out;
    if (s)
        for (const SezioneTesto& x : *s) out.emplace_back(x.titolo, x.testo);
    return out;
}

TEST_F(Detrazione, StatementOfAnEmptyProject) {
    // Empty fields print as a line of 44 underscores. The figures are the defaults, in Italian
    // form, such as 96.000,00. With no bill there is no line naming one, and with no note there is
    // no section for it, which leaves seven sections.
    const std::string B = kBiancoCongruita;
    const std::vector<std::pair<std::string, std::string>> attese = {
        {"", it_congruita("stampa.cong.premessa")},
        {it_congruita("stampa.cong.chi"),
         "Tecnico asseveratore: " + B + "\nTitolo e iscrizione all'albo: " + B +
             "\nCommittente: " + B + "\nImmobile: " + B + "\nIntervento: " + B},
        {it_congruita("stampa.cong.fonti"), it_congruita("stampa.cong.fonti.nessuna") + "\n" +
                                                it_congruita("stampa.cong.fonti.gerarchia")},
        {it_congruita("stampa.cong.conto"),
         "Imponibile del computo: 0,00\nIVA: 0,00\nSpesa considerata: 0,00\n"
         "L'IVA è compresa nella spesa detraibile: sì\nMassimale di spesa assunto: 96.000,00\n"
         "Spesa ammissibile: 0,00\nAliquota di detrazione assunta: 50 %\nDetrazione: 0,00\n"
         "Ripartizione: 10 rate annuali di pari importo: 0,00 ciascuna, l'ultima 0,00\n\n"
         "Aliquota, massimale e numero di rate sono riferiti all'anno d'imposta 2026 e sono stati "
         "inseriti da chi assevera. I valori di partenza proposti dal programma sono quelli del "
         "2026: cambiano con ogni legge di bilancio, e vanno controllati sull'anno del lavoro."},
        {it_congruita("stampa.cong.dichiara"), it_congruita("stampa.cong.dichiara.testo")},
        {it_congruita("stampa.cong.limiti"), it_congruita("stampa.cong.limiti.testo")},
        {"", it_congruita("stampa.cong.chiusa")},
    };
    const auto got = sezioni_congruita(b, "v");
    // ASSERT and not EXPECT, because the loop below indexes the expected list by the length of the
    // other.
    ASSERT_EQ(got.size(), attese.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], attese[i]) << "section " << i;
}

TEST_F(Detrazione, StatementOfAFullProject) {
    // The rows add up to 1000 + 2000 + 2 x 617.25 = 4234.50. The third has no price item, so its
    // 1234.50 must be told apart as written by hand. The client is stored with blanks around the
    // name.
    b.exec(R"SQL(
        UPDATE projects SET client=' Sig. Rossi ', location='Via Po 3', oggetto='Bagno' WHERE id='p';
        INSERT INTO prezzari (id, nome, anno, created_at) VALUES ('a','Prezzario Lazio',2025,'t');
        INSERT INTO voci_prezzo (id, prezzario_id, codice, descrizione, prezzo) VALUES
            ('va','a','A','x',1);
        INSERT INTO righe_computo (id, computo_id, descrizione, qty, prezzo_unitario, iva,
                                   voce_prezzo_id, posizione) VALUES
            ('r1','c1','Uno',1,1000,10,'va',1), ('r2','c1','Due',1,2000,10,'va',2),
            ('r3','c1','Tre',2,617.25,10,NULL,3);
    )SQL");
    // With VAT the expense is 4657.95, and 36.5% of it is 1700.15175, printed as 1.700,15. Five
    // instalments of 340.03 make exactly that sum, so the last one equals the others.
    Json d = dati(36.5, 0, 5, true);
    d["tecnico"] = "  Ing. Neri ";
    d["albo"] = "Ordine degli ingegneri di Roma n. 1";
    d["note"] = "  Nota vera\n";
    set_dati("p", d);
    const auto s = sezioni_congruita(b, "p");
    // One section more than for the empty project: the note, placed between the declaration and
    // the limits. The indexes below rest on this number.
    ASSERT_EQ(s.size(), 8u);
    // The technician's name is printed without its outer blanks, while the client's keeps them,
    // which explains the double blank after "Committente:".
    EXPECT_EQ(s[1].second,
              "Tecnico asseveratore: Ing. Neri\nTitolo e iscrizione all'albo: Ordine degli "
              "ingegneri di Roma n. 1\nCommittente:  Sig. Rossi \nImmobile: Via Po 3\n"
              "Intervento: Bagno");
    // With a single handwritten row the sentence is in the singular.
    EXPECT_EQ(s[2].second,
              it_congruita("stampa.cong.fonti.elenco") +
                  "\n\n• Prezzario Lazio 2025\n\n"
                  "1 riga del computo è stata scritta a mano, per un importo di "
                  "1.234,50. Per questa il riferimento non è un prezzario ma l'analisi "
                  "del tecnico, che va allegata.\n\n" +
                  it_congruita("stampa.cong.fonti.gerarchia"));
    // 4,234.50 + 10 % VAT, no cap: no cap line and nothing above it.
    EXPECT_EQ(s[3].second.substr(0, s[3].second.find("\n\n")),
              "Computo «Lavori»: 4.234,50\nImponibile del computo: 4.234,50\nIVA: 423,45\n"
              "Spesa considerata: 4.657,95\n"
              "L'IVA è compresa nella spesa detraibile: sì\nSpesa ammissibile: 4.657,95\n"
              "Aliquota di detrazione assunta: 36,5 %\nDetrazione: 1.700,15\n"
              "Ripartizione: 5 rate annuali di pari importo: 340,03 ciascuna, l'ultima 340,03");
    EXPECT_EQ(s[4].first, it_congruita("stampa.cong.dichiara"));
    EXPECT_EQ(s[5], std::pair(it_congruita("stampa.cong.note"), std::string("Nota vera")));
    EXPECT_EQ(s[6].first, it_congruita("stampa.cong.limiti"));

    // A cap the expense exceeds prints both lines; a note of blanks leaves its section out.
    d = dati(50, 4000, 10, false);
    d["note"] = " \n ";
    // VAT is now left out, so the expense is 4234.50 against a cap of 4000, which leaves 234.50
    // above it.
    set_dati("p", d);
    const auto capped = sezioni_congruita(b, "p");
    ASSERT_EQ(capped.size(), 7u);
    EXPECT_NE(capped[3].second.find("Massimale di spesa assunto: 4.000,00\nSpesa ammissibile: "
                                    "4.000,00\nSpesa oltre il massimale, che non porta detrazione: "
                                    "234,50\n"),
              std::string::npos)
        << capped[3].second;

    // The language of the statement follows the project's own `doc_lang`, so changing the column
    // is enough.
    b.exec("UPDATE projects SET doc_lang='en' WHERE id='p'");
    const auto en = sezioni_congruita(b, "p");
    // rfind with position 0 tests whether the text starts with the phrase; the price lists follow
    // it.
    EXPECT_EQ(en[2].second.rfind(std::string(translate(Lingua::En, "stampa.cong.fonti.elenco")), 0),
              0u);
}

TEST_F(Detrazione, StatementFilesRegisteredAndRefusals) {
    const std::filesystem::path out = b.dir / "out";
    std::filesystem::create_directories(out);
    const auto esporta = [&](const char* command, const std::filesystem::path& file) {
        return b.call(command, Json{{"projectId", "p"}, {"outPath", file.string()}}.dump());
    };
    // A failed export stops the test here, since the checks below open the two files.
    ASSERT_TRUE(esporta("export_congruita_docx", out / "c.docx").ok);
    ASSERT_TRUE(esporta("export_congruita_pdf", out / "c.pdf").ok);
    const Json letto = docxtest::python_docx(out / "c.docx");
    std::vector<std::string> righe;
    for (const Json& block : letto["body"]) righe.push_back(docxtest::text_of(block["p"]));
    // Headings are looked up as whole paragraphs of the document read back. In the PDF they are
    // searched for inside one long text, as it has no paragraphs to compare.
    EXPECT_NE(std::find(righe.begin(), righe.end(), "Asseverazione della congruità delle spese"),
              righe.end());
    EXPECT_NE(std::find(righe.begin(), righe.end(), it_congruita("stampa.cong.conto")),
              righe.end());
    pdftest::expect_pdfa(out / "c.pdf");
    const std::string testo = pdftest::squeeze(pdftest::text_of(out / "c.pdf"));
    for (const char* atteso : {"Asseverazione della congruità delle spese", "Il conto",
                               "Che cosa questo documento non dice"})
        EXPECT_NE(testo.find(atteso), std::string::npos) << atteso;
    // One row for each of the two formats. `computo_id` is NULL because the statement concerns the
    // project as a whole and not one bill.
    EXPECT_EQ(
        b.query_int("SELECT COUNT(*) FROM documenti_emessi WHERE project_id='p' AND "
                    "computo_id IS NULL AND tipo='Asseverazione della congruità delle spese'"),
        2);

    // The output path must be absolute. Only the start of the message is compared, as more text
    // follows it.
    const std::string rel =
        b.error("export_congruita_docx", R"({"projectId":"p","outPath":"c.docx"})");
    EXPECT_EQ(rel.rfind("errore: percorso non assoluto: ", 0), 0u) << rel;
    EXPECT_EQ(b.error("export_congruita_pdf",
                      Json{{"projectId", "nessuno"}, {"outPath", (out / "x.pdf").string()}}.dump()),
              "risorsa non trovata: progetto nessuno");
    // The unknown project must be refused before the output file is created.
    EXPECT_FALSE(std::filesystem::exists(out / "x.pdf"));
    // Counted this time without a filter on the project, so a row registered by either refused
    // export would show, whatever project it named.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM documenti_emessi"), 2);
}

}  // namespace
