// The accounts register and the final account through the command table on a real database
// file, each file read back by independent readers: qpdf, pdftotext and pdfinfo for the PDFs,
// python-docx for the Word documents, openpyxl for the workbook.
#include "commands/registro_documenti.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "command_test_support.h"
#include "docx_test_support.h"
#include "importi/importi.h"
#include "pdf_test_support.h"

namespace {

using cmdtest::Backend;
using docxtest::openpyxl;

// Project "p" with the bill "c" "Opere edili". Its rows carry the chapters "  Scavi " and
// "Scavi" followed by a tab (one after trimming, as the bill groups them), "scavi" (another by
// case) and a blank one. SAL 1 (2026-03-01)
// at 2.00; SAL 2 (no date) with six rows: 0.4 and 0.6 at 10.00 under Scavi, 2.5 at 1.235 and
// 0.1234 (an older file's quantity, printed and priced as 0,123) at 100 under scavi, 3 at 0.1 with
// a blank chapter and a typed row of quantity 0; SAL 3 (2026-05-01) at 10.00.
struct RegistroFixture {
    Backend b;
    dbtest::TempDir dir;

    RegistroFixture() {
        b.exec(
            "INSERT INTO projects (id, name, client, created_at, updated_at) VALUES "
            "('p','Scuola','Comune','t','t');"
            "INSERT INTO computi (id, project_id, titolo) VALUES ('c','p','Opere edili');"
            "INSERT INTO righe_computo (id, computo_id, capitolo, descrizione, posizione) VALUES "
            "('r1','c','  Scavi ','x',0), ('r2','c','Scavi'||char(9),'x',1), "
            "('r3','c','scavi','x',2), "
            "('r4','c','   ','x',3);"
            "INSERT INTO sal (id, computo_id, numero, data, created_at) VALUES "
            "('s1','c',1,'2026-03-01','t'), ('s2','c',2,NULL,'t'), ('s3','c',3,'2026-05-01','t');"
            "INSERT INTO sal_righe (id, sal_id, riga_id, codice, descrizione, um, prezzo, "
            "qta_eseguita, posizione) VALUES "
            "('a','s1','r1','A.01','Scavo','m3',10,0.2,0),"
            "('b1','s2','r1','A.01','Scavo','m3',10,0.4,0),"
            "('b2','s2','r2','A.02','Rinterro','m3',10,0.6,1),"
            "('b3','s2','r3','B.01','Muro','m2',1.235,2.5,2),"
            "('b4','s2','r4','C.01','Intonaco','kg',0.1,3,3),"
            "('b5','s2',NULL,NULL,'Voce libera',NULL,5,0,4),"
            "('b6','s2','r3','B.02','Malta','t',100,0.1234,5),"
            "('c1','s3','r1','A.01','Scavo','m3',10,1,0);");
    }

    std::filesystem::path registro(const std::string& formato, const std::string& sal) {
        const std::filesystem::path out = dir / ("registro-" + sal + "." + formato);
        b.ok("export_registro_" + formato, Json{{"salId", sal}, {"outPath", out.string()}}.dump());
        return out;
    }

    long long registrati(const std::string& tipo) {
        return b.query_int(
            "SELECT COUNT(*) FROM documenti_emessi WHERE project_id='p' AND computo_id='c' AND "
            "tipo='" +
            tipo + "'");
    }
};

// The tables of a python-docx reading, each as its grid and its rows of cell texts.
struct Tabella {
    std::vector<int> grid;
    std::vector<std::vector<std::string>> righe;
    std::vector<std::vector<bool>> destra;
};

std::vector<Tabella> tabelle(const Json& doc) {
    std::vector<Tabella> out;
    for (const Json& block : doc["body"]) {
        if (!block.contains("tbl")) continue;
        Tabella t;
        t.grid = block["tbl"]["grid"].get<std::vector<int>>();
        for (const Json& row : block["tbl"]["rows"]) {
            std::vector<std::string> cells;
            std::vector<bool> right;
            for (const Json& cell : row) {
                cells.push_back(docxtest::text_of(cell[0]));
                right.push_back(cell[0]["jc"] == "RIGHT");
            }
            t.righe.push_back(cells);
            t.destra.push_back(right);
        }
        out.push_back(t);
    }
    return out;
}

// The body paragraph whose text is `text`, or null.
const Json* trova_paragrafo(const std::vector<Json>& ps, const std::string& text) {
    for (const Json& p : ps)
        if (docxtest::text_of(p) == text) return &p;
    return nullptr;
}

TEST(RegistroDocumenti, WordPrintsProgressSummaryItemsAndTotalOfTheChosenSal) {
    RegistroFixture f;
    const Json doc = docxtest::python_docx(f.registro("docx", "s2"));
    const std::vector<Json> ps = docxtest::paragraphs(doc);

    const Json* titolo = trova_paragrafo(ps, "REGISTRO DI CONTABILITÀ");
    ASSERT_NE(titolo, nullptr);
    EXPECT_EQ((*titolo)["runs"][0]["sz"], 28);
    const Json* computo = trova_paragrafo(ps, "Computo: Opere edili");
    ASSERT_NE(computo, nullptr);
    EXPECT_EQ((*computo)["runs"][0]["sz"], 20);
    // Without a date the line ends with the number.
    const Json* aggiornato = trova_paragrafo(ps, "Aggiornato al SAL n. 2");
    ASSERT_NE(aggiornato, nullptr);
    EXPECT_EQ((*aggiornato)["runs"][0]["sz"], 18);
    const Json* totale = trova_paragrafo(ps, "Importo dei lavori a tutto il registro: 25,69");
    ASSERT_NE(totale, nullptr);
    EXPECT_EQ((*totale)["runs"][0]["sz"], 22);
    EXPECT_TRUE((*totale)["runs"][0]["b"].get<bool>());
    EXPECT_EQ((*totale)["jc"], "RIGHT");

    const std::vector<Tabella> t = tabelle(doc);
    ASSERT_EQ(t.size(), 3u);
    // Progress: SALs 1 and 2 only, the undated one with an empty date cell.
    EXPECT_EQ(t[0].grid, (std::vector<int>{1200, 3000, 3000}));
    const std::vector<std::vector<std::string>> andamento = {
        {"SAL n.", "Data", "Importo progressivo lavori"},
        {"1", "2026-03-01", "2,00"},
        {"2", "", "25,69"}};
    EXPECT_EQ(t[0].righe, andamento);
    // Summary: trimmed chapters merged, case kept, blank and typed rows as "(senza categoria)",
    // in the bill's order; only the rows with a quantity count, not the typed row of quantity 0
    // that the items table lists.
    EXPECT_EQ(t[1].grid, (std::vector<int>{5200, 900, 2100}));
    const std::vector<std::vector<std::string>> sommario = {
        {"Categoria", "Voci", "Importo contabilizzato"},
        {"Scavi", "2", "10,00"},
        {"scavi", "2", "15,39"},
        {"(senza categoria)", "1", "0,30"}};
    EXPECT_EQ(t[1].righe, sommario);
    EXPECT_EQ(t[1].destra[1], (std::vector<bool>{false, true, true}));
    // Items: every row, quantities through format_quantita, amounts rounded to cents.
    EXPECT_EQ(t[2].grid, (std::vector<int>{600, 1100, 3900, 700, 1300, 1300, 1500}));
    ASSERT_EQ(t[2].righe.size(), 7u);
    EXPECT_EQ(t[2].righe[0], (std::vector<std::string>{"N.", "Codice", "Descrizione", "U.M.",
                                                       "Q.tà contab.", "Prezzo", "Importo"}));
    EXPECT_EQ(t[2].righe[3],
              (std::vector<std::string>{"3", "B.01", "Muro", "m2", "2,5", "1,235", "3,09"}));
    EXPECT_EQ(t[2].righe[4],
              (std::vector<std::string>{"4", "C.01", "Intonaco", "kg", "3", "0,10", "0,30"}));
    EXPECT_EQ(t[2].righe[5],
              (std::vector<std::string>{"5", "", "Voce libera", "", "0", "5,00", "0,00"}));
    EXPECT_EQ(t[2].righe[6][4], "0,123");
    EXPECT_EQ(t[2].destra[3], (std::vector<bool>{true, false, false, false, true, true, true}));

    EXPECT_EQ(f.registrati("Registro di contabilità"), 1);
}

TEST(RegistroDocumenti, WorkbookHoldsCellValuesInTheSharedFormats) {
    RegistroFixture f;
    const Json x = openpyxl(f.registro("xlsx", "s2"));
    const Json& c = x["cells"];
    EXPECT_EQ(x["sheets"], Json::parse(R"(["Registro"])"));
    EXPECT_NEAR(x["widths"]["C"].get<double>(), 45, 0.75);
    EXPECT_EQ(c["A1"]["v"], "Andamento dei lavori");
    EXPECT_TRUE(c["A1"]["b"].get<bool>());
    EXPECT_EQ(c["C2"]["v"], "Importo progressivo");
    EXPECT_EQ(c["A3"]["v"], 1);
    EXPECT_EQ(c["B3"]["v"], "2026-03-01");
    EXPECT_EQ(c["C3"]["v"], 2.0);
    EXPECT_EQ(c["C3"]["fmt"], "#,##0.00\u00A0€");
    EXPECT_FALSE(c.contains("B4"));  // the undated SAL: an empty date cell
    EXPECT_EQ(c["C4"]["v"], 25.69);
    EXPECT_FALSE(c.contains("A5"));
    EXPECT_EQ(c["A6"]["v"], "Registrazione delle lavorazioni");
    EXPECT_EQ(c["E7"]["v"], "Q.tà");
    EXPECT_TRUE(c["G7"]["b"].get<bool>());
    // Row 10 is the third item: 2.5 × 1.235 is the cent-rounded 3.09, not 3.0875.
    EXPECT_EQ(c["A10"]["v"], 3);
    EXPECT_EQ(c["E10"]["v"], 2.5);
    EXPECT_EQ(c["E10"]["fmt"], "#,##0.0");  // the quantity's own decimal, grouped
    EXPECT_EQ(c["F10"]["v"], 1.235);
    EXPECT_EQ(c["G10"]["v"], 3.09);
    EXPECT_EQ(c["G11"]["v"], 0.3);    // 3 × 0.1
    EXPECT_FALSE(c.contains("D12"));  // no unit
    // The total one empty row below the last item (row 13).
    EXPECT_FALSE(c.contains("F14"));
    EXPECT_EQ(c["F15"]["v"], "Totale");
    EXPECT_TRUE(c["F15"]["b"].get<bool>());
    double somma = 0;
    for (auto [q, p] : std::vector<std::pair<double, double>>{
             {0.4, 10}, {0.6, 10}, {2.5, 1.235}, {3, 0.1}, {0, 5}, {0.1234, 100}})
        somma += calc_importo_quantita(q, p);
    EXPECT_EQ(c["G15"]["v"].get<double>(), somma);
    EXPECT_EQ(c["G15"]["fmt"], "#,##0.00\u00A0€");
    for (auto it = c.begin(); it != c.end(); ++it) EXPECT_FALSE(it.value()["f"].get<bool>());

    // With one SAL: progress in rows 1–3, row 4 empty, items from row 5.
    const Json uno = openpyxl(f.registro("xlsx", "s1"))["cells"];
    EXPECT_EQ(uno["A3"]["v"], 1);
    EXPECT_FALSE(uno.contains("A4"));
    EXPECT_EQ(uno["A5"]["v"], "Registrazione delle lavorazioni");
    EXPECT_EQ(uno["A6"]["v"], "N.");
    EXPECT_EQ(uno["C7"]["v"], "Scavo");
    EXPECT_EQ(uno["G9"]["v"], 2.0);
    EXPECT_EQ(f.registrati("Registro di contabilità"), 2);
}

TEST(RegistroDocumenti, PdfPrintsItalianNumbersSummaryProgressAndTotal) {
    RegistroFixture f;
    const auto pdf = f.registro("pdf", "s2");
    EXPECT_EQ(pdftest::run("qpdf --check " + pdftest::quote(pdf) + " >/dev/null 2>&1").status, 0);
    const std::string t = pdftest::text_of(pdf);
    EXPECT_TRUE(t.contains("REGISTRO DI CONTABILITÀ")) << t;
    EXPECT_TRUE(t.contains("Computo: Opere edili · aggiornato al SAL n. 2\n")) << t;
    // The bill's order, every listed row counted.
    const std::size_t scavi = t.find("Sommario — Scavi (2 voci) 10,00");
    const std::size_t minuscolo = t.find("Sommario — scavi (2 voci) 15,39");
    const std::size_t senza = t.find("Sommario — (senza categoria) (1 voce) 0,30");
    EXPECT_NE(senza, std::string::npos) << t;
    EXPECT_LT(scavi, minuscolo) << t;
    EXPECT_LT(minuscolo, senza) << t;
    EXPECT_TRUE(t.contains("Andamento — SAL n. 1 del 2026-03-01 2,00")) << t;
    EXPECT_TRUE(t.contains("Andamento — SAL n. 2 25,69")) << t;
    EXPECT_FALSE(t.contains("SAL n. 3")) << t;
    EXPECT_TRUE(t.contains("Importo dei lavori a tutto il registro 25,69")) << t;
    EXPECT_TRUE(t.contains("Muro m2 2,5 1,235 3,09")) << t;
    EXPECT_TRUE(t.contains("Malta t 0,123 100,00 12,30")) << t;
    EXPECT_EQ(f.registrati("Registro di contabilità"), 1);

    // An English document keeps the Italian number forms in the PDF, not in the Word document.
    f.b.exec("UPDATE projects SET doc_lang='en'");
    const std::string en = pdftest::text_of(f.registro("pdf", "s2"));
    EXPECT_TRUE(en.contains("Amount of works to date in the register 25,69")) << en;
    const Json doc = docxtest::python_docx(f.registro("docx", "s2"));
    EXPECT_EQ(tabelle(doc)[2].righe[3][4], "2.5");
    EXPECT_NE(trova_paragrafo(docxtest::paragraphs(doc), "Updated to SAL no. 2"), nullptr);
}

// Each chapter's count takes its own form in each language: French says 0 and 1 with its singular,
// Slovenian has a dual, a plural of three and four, and says 101 with its singular.
TEST(RegistroDocumenti, ChapterCountsTakeEachLanguagesForm) {
    Backend b;
    b.exec(
        "INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','Scuola','t','t');"
        "INSERT INTO computi (id, project_id, titolo) VALUES ('c','p','Opere');"
        "INSERT INTO sal (id, computo_id, numero, created_at) VALUES ('s','c',1,'t');");
    const std::vector<std::pair<std::string, int>> capitoli = {
        {"Uno", 1}, {"Due", 2}, {"Tre", 3}, {"Cinque", 5}, {"Centouno", 101}};
    int posizione = 0;
    for (const auto& [capitolo, n] : capitoli)
        for (int i = 0; i < n; ++i, ++posizione) {
            const std::string id = "r" + std::to_string(posizione);
            b.exec(
                "INSERT INTO righe_computo (id, computo_id, capitolo, descrizione, posizione) "
                "VALUES ('" +
                id + "','c','" + capitolo + "','x'," + std::to_string(posizione) +
                ");"
                "INSERT INTO sal_righe (id, sal_id, riga_id, descrizione, prezzo, qta_eseguita, "
                "posizione) VALUES ('s" +
                id + "','s','" + id + "','x',1,1," + std::to_string(posizione) + ")");
        }
    const std::vector<std::pair<std::string, std::vector<std::string>>> attesi = {
        {"it",
         {"Sommario — Uno (1 voce)", "Sommario — Due (2 voci)", "Sommario — Tre (3 voci)",
          "Sommario — Cinque (5 voci)", "Sommario — Centouno (101 voci)"}},
        {"fr",
         {"Récapitulatif — Uno (1 poste)", "Récapitulatif — Due (2 postes)",
          "Récapitulatif — Tre (3 postes)", "Récapitulatif — Cinque (5 postes)",
          "Récapitulatif — Centouno (101 postes)"}},
        {"sl",
         {"Povzetek — Uno (1 postavka)", "Povzetek — Due (2 postavki)",
          "Povzetek — Tre (3 postavke)", "Povzetek — Cinque (5 postavk)",
          "Povzetek — Centouno (101 postavka)"}},
        {"de", {"Übersicht — Uno (1 Position)", "Übersicht — Due (2 Positionen)"}},
        {"en", {"Summary — Uno (1 item)", "Summary — Centouno (101 items)"}},
    };
    dbtest::TempDir dir;
    for (const auto& [lingua, righe] : attesi) {
        b.exec("UPDATE projects SET doc_lang='" + lingua + "'");
        const auto out = dir / ("registro-" + lingua + ".pdf");
        b.ok("export_registro_pdf", Json{{"salId", "s"}, {"outPath", out.string()}}.dump());
        const std::string t = pdftest::text_of(out);
        for (const std::string& riga : righe)
            EXPECT_TRUE(t.contains(riga)) << lingua << ": " << riga << "\n" << t;
    }
}

TEST(RegistroDocumenti, AnEmptySalPrintsNoTableAndZeroTotals) {
    RegistroFixture f;
    f.b.exec(
        "INSERT INTO sal (id, computo_id, numero, data, created_at) VALUES "
        "('s4','c',4,'2026-06-01','t')");
    const std::string t = pdftest::text_of(f.registro("pdf", "s4"));
    EXPECT_TRUE(t.contains("aggiornato al SAL n. 4 del 2026-06-01")) << t;
    EXPECT_TRUE(
        t.contains("Nessuna voce da riportare: la scheda che alimenta questo documento "
                   "è ancora vuota."))
        << t;
    EXPECT_FALSE(t.contains("Importo dei lavori")) << t;
    EXPECT_FALSE(t.contains("Andamento")) << t;

    const Json doc = docxtest::python_docx(f.registro("docx", "s4"));
    const std::vector<Json> ps = docxtest::paragraphs(doc);
    EXPECT_NE(trova_paragrafo(ps, "Aggiornato al SAL n. 4 del 2026-06-01"), nullptr);
    EXPECT_NE(trova_paragrafo(ps, "Importo dei lavori a tutto il registro: 0,00"), nullptr);
    const std::vector<Tabella> tab = tabelle(doc);
    ASSERT_EQ(tab.size(), 2u);  // progress and items, no summary
    EXPECT_EQ(tab[0].righe.back(), (std::vector<std::string>{"4", "2026-06-01", "0,00"}));
    EXPECT_EQ(tab[1].righe.size(), 1u);

    // Four SALs: headers in row 9, the total two rows below them.
    const Json c = openpyxl(f.registro("xlsx", "s4"))["cells"];
    EXPECT_EQ(c["A9"]["v"], "N.");
    EXPECT_FALSE(c.contains("A10"));
    EXPECT_EQ(c["F11"]["v"], "Totale");
    EXPECT_EQ(c["G11"]["v"], 0);
}

TEST(RegistroDocumenti, FailuresWriteAndRecordNothing) {
    RegistroFixture f;
    struct Caso {
        std::string comando;
        Json args;
        std::string messaggio;
    };
    const std::string out = (f.dir / "x.pdf").string();
    const std::string manca = (f.dir / "manca" / "x.pdf").string();
    const Caso casi[] = {
        {"export_registro_pdf", {{"salId", "zz"}, {"outPath", out}}, "risorsa non trovata: sal zz"},
        {"export_registro_docx",
         {{"salId", "zz"}, {"outPath", out}},
         "risorsa non trovata: sal zz"},
        {"export_registro_xlsx",
         {{"salId", "zz"}, {"outPath", out}},
         "risorsa non trovata: sal zz"},
        {"export_conto_finale_pdf",
         {{"computoId", "zz"}, {"outPath", out}},
         "risorsa non trovata: computo zz"},
        {"export_conto_finale_docx",
         {{"computoId", "zz"}, {"outPath", out}},
         "risorsa non trovata: computo zz"},
    };
    for (const Caso& c : casi) EXPECT_EQ(f.b.error(c.comando, c.args.dump()), c.messaggio);
    // A folder that does not exist: the I/O error, for every format.
    for (const Caso& c : casi) {
        Json args = c.args;
        args["outPath"] = manca;
        if (args.contains("salId")) args["salId"] = "s2";
        if (args.contains("computoId")) args["computoId"] = "c";
        const std::string e = f.b.error(c.comando, args.dump());
        EXPECT_EQ(e.rfind("errore I/O: ", 0), 0u) << c.comando << ": " << e;
    }
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(f.b.query_int("SELECT COUNT(*) FROM documenti_emessi"), 0);
}

// The bill "cf" of project "p" keeps SALs 1, 3 and 7 (the others deleted): SAL 3 at 50.00,
// SAL 7 (2026-06-30) at 30.00, so the balance is negative. Four acts, one undated and without
// subject, one of a kind outside the table, two on the same day.
struct RegistroContoFixture : RegistroFixture {
    RegistroContoFixture() {
        b.exec(
            "INSERT INTO computi (id, project_id, titolo) VALUES ('cf','p','Impianti');"
            "INSERT INTO sal (id, computo_id, numero, data, created_at) VALUES "
            "('f1','cf',1,'2026-01-31','t'), ('f3','cf',3,'2026-03-31','t'), "
            "('f7','cf',7,'2026-06-30','t');"
            "INSERT INTO sal_righe (id, sal_id, codice, descrizione, um, prezzo, qta_eseguita, "
            "posizione) VALUES "
            "('g1','f1','A.1','Tubo','m',10,1,0), ('g3','f3','A.1','Tubo','m',10,5,0),"
            "('g7','f7','A12.B34.C56.D78','Tubo','m',10,2.5,0),"
            "('h7','f7',NULL,'Quadro','n',5,1.0004,1), ('i7','f7','A.3','Zero','n',3,0,2);"
            "INSERT INTO dl_atti (id, project_id, tipo, data, oggetto, posizione) VALUES "
            "('d1','p','ripresa','2026-04-01','Ripresa',3),"
            "('d2','p','ordine_servizio','2026-04-01','Avvio',0),"
            "('d3','p','sospensione',NULL,'',1),"
            "('d4','p','atto_sottomissione','2026-02-01','Sottomissione',2);");
    }

    std::filesystem::path conto(const std::string& formato, const std::string& computo) {
        const std::filesystem::path out = dir / ("conto-" + computo + "." + formato);
        b.ok("export_conto_finale_" + formato,
             Json{{"computoId", computo}, {"outPath", out.string()}}.dump());
        return out;
    }
};

TEST(ContoFinale, PdfClosesOnTheLastSalWithActsInDateOrder) {
    RegistroContoFixture f;
    const auto pdf = f.conto("pdf", "cf");
    EXPECT_EQ(pdftest::run("qpdf --check " + pdftest::quote(pdf) + " >/dev/null 2>&1").status, 0);
    EXPECT_TRUE(
        pdftest::run("pdfinfo " + pdftest::quote(pdf)).out.contains("Conto finale dei lavori"));
    const std::string t = pdftest::text_of(pdf);
    EXPECT_TRUE(t.contains("CONTO FINALE DEI LAVORI")) << t;
    EXPECT_TRUE(t.contains("Computo: Impianti")) << t;
    // The long code wraps after its dots; quantities with their own decimals, as kept.
    EXPECT_TRUE(t.contains("A12.B34.C56. Tubo m 2,5 10,00 25,00\nD78")) << t;
    EXPECT_TRUE(t.contains("Quadro n 1 5,00 5,00")) << t;
    // No payment certificate was issued: nothing was paid on account.
    EXPECT_TRUE(
        t.contains("Ammontare del conto finale 30,00\n Nessun certificato di pagamento è "
                   "annotato nel registro dei documenti emessi: nessun acconto da "
                   "dedurre.\n RESTA IL CREDITO DELL'ESECUTORE (rata di saldo) 30,00"))
        << t;
    EXPECT_FALSE(t.contains("Anticipazione")) << t;
    EXPECT_TRUE(t.contains("RELAZIONE SUL CONTO FINALE")) << t;
    const std::vector<std::string> atti = {"- Verbale di sospensione dei lavori: (senza oggetto)",
                                           "- 2026-02-01 - atto_sottomissione: Sottomissione",
                                           "- 2026-04-01 - Ordine di servizio: Avvio",
                                           "- 2026-04-01 - Verbale di ripresa dei lavori: Ripresa"};
    std::size_t dopo = 0;
    for (const std::string& a : atti) {
        const std::size_t at = t.find(a, dopo);
        EXPECT_NE(at, std::string::npos) << a << "\n" << t;
        if (at != std::string::npos) dopo = at;
    }
    // The PDF has no closing date, no table of statements and no subscription clause.
    EXPECT_FALSE(t.contains("Chiuso alla data")) << t;
    EXPECT_FALSE(t.contains("Stati di avanzamento emessi")) << t;
    EXPECT_EQ(f.b.query_int("SELECT COUNT(*) FROM documenti_emessi WHERE computo_id='cf' AND "
                            "tipo='Conto finale dei lavori'"),
              1);
}

TEST(ContoFinale, WordListsStatementsAmountsAndActs) {
    RegistroContoFixture f;
    const Json doc = docxtest::python_docx(f.conto("docx", "cf"));
    const std::vector<Json> ps = docxtest::paragraphs(doc);
    EXPECT_NE(trova_paragrafo(ps, "Chiuso alla data del 2026-06-30"), nullptr);
    const Json* ammontare = trova_paragrafo(ps, "Ammontare del conto finale: 30,00");
    ASSERT_NE(ammontare, nullptr);
    EXPECT_EQ((*ammontare)["runs"][0]["sz"], 24);
    EXPECT_TRUE((*ammontare)["runs"][0]["b"].get<bool>());
    const Json* acconti = trova_paragrafo(ps,
                                          "Nessun certificato di pagamento è annotato nel registro "
                                          "dei documenti emessi: nessun acconto da dedurre.");
    ASSERT_NE(acconti, nullptr);
    EXPECT_EQ((*acconti)["runs"][0]["sz"], 18);
    EXPECT_FALSE((*acconti)["runs"][0]["b"].get<bool>());
    const Json* saldo =
        trova_paragrafo(ps, "Resta il credito dell'esecutore (rata di saldo): 30,00");
    ASSERT_NE(saldo, nullptr);
    EXPECT_EQ((*saldo)["jc"], "RIGHT");
    EXPECT_NE(trova_paragrafo(ps, "• Verbale di sospensione dei lavori: (senza oggetto)"), nullptr);
    EXPECT_NE(trova_paragrafo(ps, "• 2026-02-01 — atto_sottomissione: Sottomissione"), nullptr);
    EXPECT_NE(trova_paragrafo(ps,
                              "Con la sottoscrizione del presente conto finale l'esecutore non può "
                              "iscrivere domande per oggetto o per importo diverse da quelle "
                              "formulate nel registro di contabilità."),
              nullptr);

    const std::vector<Tabella> t = tabelle(doc);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].grid, (std::vector<int>{600, 1100, 3900, 700, 1300, 1300, 1500}));
    EXPECT_EQ(t[0].righe[1], (std::vector<std::string>{"1", "A12.B34.C56.D78", "Tubo", "m", "2,5",
                                                       "10,00", "25,00"}));
    EXPECT_EQ(t[0].righe[2][4], "1");  // 1.0004 to at most three decimals
    EXPECT_EQ(t[0].righe[3][6], "0,00");
    EXPECT_EQ(t[1].grid, (std::vector<int>{1200, 3000, 3000}));
    const std::vector<std::vector<std::string>> stati = {{"SAL n.", "Data", "Importo progressivo"},
                                                         {"1", "2026-01-31", "10,00"},
                                                         {"3", "2026-03-31", "50,00"},
                                                         {"7", "2026-06-30", "30,00"}};
    EXPECT_EQ(t[1].righe, stati);
}

TEST(ContoFinale, WithoutActsOrDateAndWithoutAnySal) {
    RegistroContoFixture f;
    f.b.exec(
        "INSERT INTO projects (id, name, created_at, updated_at) VALUES ('q','Casa','t','t');"
        "INSERT INTO computi (id, project_id, titolo) VALUES ('u','q','Unico'), ('v','q','Vuoto');"
        "INSERT INTO sal (id, computo_id, numero, created_at) VALUES ('u1','u',1,'t');"
        "INSERT INTO sal_righe (id, sal_id, descrizione, prezzo, qta_eseguita) VALUES "
        "('w','u1','Opera',100,1.5);");
    const std::string t = pdftest::text_of(f.conto("pdf", "u"));
    EXPECT_TRUE(t.contains("Nessuna vicenda registrata negli atti di direzione lavori.")) << t;
    EXPECT_TRUE(t.contains("Nessun certificato di pagamento è annotato nel registro")) << t;
    EXPECT_TRUE(t.contains("(rata di saldo) 150,00")) << t;
    const std::vector<Json> ps = docxtest::paragraphs(docxtest::python_docx(f.conto("docx", "u")));
    EXPECT_NE(trova_paragrafo(ps, "Nessuna vicenda registrata negli atti di direzione lavori."),
              nullptr);
    for (const Json& p : ps)
        EXPECT_FALSE(docxtest::text_of(p).contains("Chiuso alla data")) << p.dump();

    const std::string out = (f.dir / "vuoto.pdf").string();
    for (const char* cmd : {"export_conto_finale_pdf", "export_conto_finale_docx"})
        EXPECT_EQ(f.b.error(cmd, Json{{"computoId", "v"}, {"outPath", out}}.dump()),
                  "risorsa non trovata: per il conto finale serve almeno uno stato di "
                  "avanzamento");
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(f.b.query_int("SELECT COUNT(*) FROM documenti_emessi WHERE computo_id='v'"), 0);
}

// The deductions of the final account, read back from both formats: the previous statement net
// of its retention and, with an advance, the advance granted (20 % of the contract of 100000.00)
// less what the statements before the last one recovered, so that the advance is recovered
// exactly once whether the works close below, at or above the contract. Each statement of a
// case is one row at 1.00 of contract quantity 100000 and executed quantity its amount;
// `sospeso` marks statement 1 as asking to suspend the recovery.
// Every statement but the last has its certificate issued: the final account deducts the advance
// paid and those certificates' payments, and its balance makes up the works to the cent.
TEST(ContoFinale, DeductsTheAdvanceAndEachIssuedCertificate) {
    struct Caso {
        const char* nome;
        double pct;
        std::vector<double> stati;
        bool sospeso;
        const char* ammontare;
        const char* pagato;         // the first certificate's payment; null: none issued
        const char* da_recuperare;  // null: no such line
        const char* saldo;
    };
    const std::vector<Caso> casi = {
        {"below the contract",
         20,
         {30000, 80000},
         false,
         "80.000,00",
         "23.850,00",
         "14.000,00",
         "36.150,00"},
        {"at the contract",
         20,
         {30000, 100000},
         false,
         "100.000,00",
         "23.850,00",
         "14.000,00",
         "56.150,00"},
        {"above the contract",
         20,
         {60000, 110000},
         false,
         "110.000,00",
         "47.700,00",
         "8.000,00",
         "42.300,00"},
        {"small statements: the contractor owes back",
         20,
         {8363.57, 14091.45},
         false,
         "14.091,45",
         "6.649,04",
         "18.327,29",
         "-12.557,59"},
        {"suspended recovery",
         20,
         {30000, 80000},
         true,
         "80.000,00",
         "29.850,00",
         "20.000,00",
         "30.150,00"},
        {"one statement", 20, {1000}, false, "1.000,00", nullptr, "20.000,00", "-19.000,00"},
        {"no advance", 0, {300, 700}, false, "700,00", "298,50", nullptr, "401,50"},
        {"below the previous", 0, {200, 150}, false, "150,00", "199,00", nullptr, "-49,00"},
    };
    Backend b;
    dbtest::TempDir dir;
    const std::string oggi = b.query_text("SELECT strftime('%d/%m/%Y','now')").value();
    int n = 0;
    for (const Caso& c : casi) {
        const std::string id = "k" + std::to_string(n++);
        std::string sql =
            "INSERT INTO projects (id, name, created_at, updated_at, "
            "anticipazione_pct) VALUES ('" +
            id + "','P','t','t'," + std::to_string(c.pct) +
            ");"
            "INSERT INTO computi (id, project_id, titolo) VALUES ('" +
            id + "','" + id + "','C');";
        for (std::size_t i = 0; i < c.stati.size(); ++i) {
            const std::string sal = id + "s" + std::to_string(i);
            sql +=
                "INSERT INTO sal (id, computo_id, numero, data, recupero_sospeso, created_at) "
                "VALUES ('" +
                sal + "','" + id + "'," + std::to_string(i + 1) + ",'2026-0" +
                std::to_string(i + 1) + "-01'," + (c.sospeso && i == 0 ? "1" : "0") +
                ",'2026-01-01T00:00:00Z');"
                "INSERT INTO sal_righe (id, sal_id, descrizione, prezzo, qta_totale, "
                "qta_eseguita) VALUES ('" +
                sal + "','" + sal + "','Opera',1,100000," + std::to_string(c.stati[i]) + ");";
        }
        b.exec(sql);
        if (c.pagato)
            b.ok("export_sal_pdf",
                 Json{{"salId", id + "s0"}, {"outPath", (dir / (id + "s0.pdf")).string()}}.dump());
        const auto esporta = [&](const std::string& formato) {
            const std::filesystem::path out = dir / (id + "." + formato);
            b.ok("export_conto_finale_" + formato,
                 Json{{"computoId", id}, {"outPath", out.string()}}.dump());
            return out;
        };
        // The lines of both papers, in this order.
        std::vector<std::pair<std::string, std::string>> attese = {
            {"Ammontare del conto finale", c.ammontare}};
        if (c.pct > 0) attese.push_back({"A dedurre l'anticipazione corrisposta", "-20.000,00"});
        if (c.pagato)
            attese.push_back({"A dedurre il certificato di pagamento del SAL n. 1 (" + id +
                                  "s0.pdf, emesso il " + oggi + ")",
                              std::string("-") + c.pagato});
        else
            attese.push_back(
                {"Nessun certificato di pagamento è annotato nel registro dei "
                 "documenti emessi: nessun acconto da dedurre.",
                 ""});
        if (c.da_recuperare)
            attese.push_back(
                {"di cui anticipazione non recuperata dai certificati, recuperata "
                 "con il saldo",
                 c.da_recuperare});
        std::string pdf;
        std::vector<std::string> word;
        for (const auto& [etichetta, importo] : attese) {
            pdf += etichetta +
                   (importo.empty()
                        ? ""
                        : " " + (importo.starts_with('-') ? "- " + importo.substr(1) : importo)) +
                   "\n ";
            word.push_back(importo.empty() ? etichetta
                           : importo.starts_with('-')
                               ? etichetta + ": \u2212\u00A0" + importo.substr(1)
                               : etichetta + ": " + importo);
        }
        pdf += std::string("RESTA IL CREDITO DELL'ESECUTORE (rata di saldo) ") + c.saldo;
        word.push_back(std::string("Resta il credito dell'esecutore (rata di saldo): ") + c.saldo);
        const std::string t = pdftest::text_of(esporta("pdf"));
        EXPECT_TRUE(t.contains(pdf)) << c.nome << ": wanted\n" << pdf << "\ngot\n" << t;

        std::vector<std::string> righe;
        bool dentro = false;
        for (const Json& p : docxtest::paragraphs(docxtest::python_docx(esporta("docx")))) {
            const std::string testo = docxtest::text_of(p);
            if (testo.starts_with("Ammontare del conto")) dentro = true;
            if (dentro) righe.push_back(testo);
            if (testo.contains("rata di saldo)")) break;
        }
        EXPECT_EQ(righe, word) << c.nome;
    }

    // The certificates of the last statements: below the contract the recovery is the Part's
    // share of the increase; above it, only what is left of the advance.
    const struct {
        const char* sal;
        const char* recupero;
        const char* acconto;
    } certificati[] = {{"k0s1", "10.000,00", "39.750,00"}, {"k2s1", "8.000,00", "41.750,00"}};
    for (const auto& c : certificati) {
        const std::filesystem::path pdf = dir / (std::string(c.sal) + ".pdf");
        const std::filesystem::path docx = dir / (std::string(c.sal) + ".docx");
        b.ok("export_sal_pdf", Json{{"salId", c.sal}, {"outPath", pdf.string()}}.dump());
        b.ok("export_sal_docx", Json{{"salId", c.sal}, {"outPath", docx.string()}}.dump());
        const std::string t = pdftest::text_of(pdf);
        const std::size_t etichetta = t.find("Recupero anticipazione (20%)");
        ASSERT_NE(etichetta, std::string::npos) << c.sal << "\n" << t;
        const std::string riga = t.substr(etichetta, t.find('\n', etichetta) - etichetta);
        EXPECT_TRUE(riga.ends_with(c.recupero)) << c.sal << ": " << riga;
        EXPECT_TRUE(t.contains(c.acconto)) << c.sal << "\n" << t;
        std::string w;
        for (const Json& p : docxtest::paragraphs(docxtest::python_docx(docx)))
            w += docxtest::text_of(p) + "\n";
        EXPECT_TRUE(w.contains(c.recupero)) << c.sal << "\n" << w;
        EXPECT_TRUE(w.contains(c.acconto)) << c.sal << "\n" << w;
        EXPECT_FALSE(w.contains("ancora da recuperare")) << c.sal << "\n" << w;
    }
}

// Acts long enough to fill pages: every act line stays above the 18 mm limit, and an act is
// never split between two pages unless it is longer than a page.
TEST(ContoFinale, LongActsMoveWholeToTheNextPage) {
    RegistroContoFixture f;
    std::string sql;
    std::string oggetto;
    for (int w = 0; w < 40; ++w) oggetto += "parola" + std::to_string(w) + " ";
    for (int i = 0; i < 30; ++i)
        sql += "INSERT INTO dl_atti (id, project_id, tipo, data, oggetto, posizione) VALUES ('l" +
               std::to_string(i) + "','p','verbale','2026-09-" + (i < 10 ? "0" : "") +
               std::to_string(i) + "','" + oggetto + "'," + std::to_string(i) + ");";
    f.b.exec(sql);
    const auto pdf = f.conto("pdf", "cf");
    const std::vector<pdftest::Parola> words = pdftest::words_of(pdf);
    int pagine = 0;
    for (const pdftest::Parola& w : words) {
        pagine = std::max(pagine, w.page);
        if (w.x_mm > 27 && w.x_mm < 29) {
            EXPECT_GT(w.baseline(8), 17.99) << w.text;
        }
    }
    EXPECT_GE(pagine, 2);
    // Each act opens with "- 2026-09-DD": the page of its first and last word agree.
    const std::string t = pdftest::text_of(pdf);
    for (int i = 0; i < 30; ++i) {
        const std::string data = std::string("2026-09-") + (i < 10 ? "0" : "") + std::to_string(i);
        const std::size_t at = t.find("- " + data + " - Verbale: parola0");
        ASSERT_NE(at, std::string::npos) << data;
        const std::size_t end = t.find("parola39", at);
        ASSERT_NE(end, std::string::npos);
        EXPECT_EQ(t.substr(at, end - at).find('\f'), std::string::npos) << data;
    }
}

}  // namespace
