// The summary of the accounts register on a progress statement through the command table on a
// real database file, the PDF read back by pdftotext and the Word file by python-docx: the
// measured works by price-list item, the lump-sum works by category with their shares, and the
// totals equal to the certificate's to the cent.
#include "conti/sommario_registro.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "command_test_support.h"
#include "docx_test_support.h"
#include "export/sommario_registro.h"
#include "importi/importi.h"
#include "pdf_test_support.h"

namespace sommario_registro_prova {

using cmdtest::Backend;

// The cell texts of every table of a python-docx reading, row by row.
std::vector<std::vector<std::string>> righe_tabelle(const Json& doc) {
    std::vector<std::vector<std::string>> out;
    for (const Json& block : doc["body"]) {
        if (!block.contains("tbl")) continue;
        for (const Json& row : block["tbl"]["rows"]) {
            std::vector<std::string> cells;
            for (const Json& cell : row) cells.push_back(docxtest::text_of(cell[0]));
            out.push_back(cells);
        }
    }
    return out;
}

std::vector<std::string> paragrafi(const Json& doc) {
    std::vector<std::string> out;
    for (const Json& block : doc["body"])
        if (block.contains("p")) out.push_back(docxtest::text_of(block["p"]));
    return out;
}

// pdftotext's text with the blank before a per cent sign dropped: its layout keeps it or not by
// the glyphs' widths.
std::string senza_blank_pct(std::string s) {
    for (std::size_t at; (at = s.find(" %")) != std::string::npos;) s.erase(at, 1);
    return s;
}

bool contiene(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

struct Sommario {
    Backend& b;

    std::filesystem::path esporta(const std::string& sal_id, const std::string& formato) {
        const std::filesystem::path out = b.dir / ("sommario-" + sal_id + "." + formato);
        EXPECT_EQ(b.ok("export_sommario_registro_" + formato,
                       Json{{"salId", sal_id}, {"outPath", out.string()}}.dump()),
                  "null");
        return out;
    }
};

// The worked example of the measurements book: "Muratura" at 100,00 with a 10 % discount, lines
// of 30,00, −2,52 (to deduct) and 12,00 m² on 10/03, 25/03 and 12/04/2026; "Scavo" never measured.
TEST(SommarioRegistro, TheWorkedExampleToTheCentOnBothPapers) {
    Backend b;
    b.exec(
        "INSERT INTO projects (id, name, created_at, updated_at, ribasso_pct) VALUES "
        "('p','P','t','t',10);"
        "INSERT INTO computi (id, project_id, titolo) VALUES ('c','p','Opere');"
        "INSERT INTO righe_computo (computo_id, id, codice, descrizione, um, prezzo_unitario, qty, "
        "posizione) VALUES ('c','M','M.1','Muratura','m²',100,50,0), "
        "('c','S','S.1','Scavo','m³',10,100,1);");
    const auto riga = [&](const std::string& data, const std::string& descrizione, double parti,
                          double lung, double hpeso, bool negativo) {
        b.ok("create_libretto_misura", Json{{"computoId", "c"},
                                            {"input",
                                             {{"data", data},
                                              {"rigaId", "M"},
                                              {"descrizione", descrizione},
                                              {"parti", parti},
                                              {"lung", lung},
                                              {"hpeso", hpeso},
                                              {"negativo", negativo}}}}
                                           .dump());
    };
    riga("2026-03-10", "Parete nord", 2, 5, 3, false);
    riga("2026-03-25", "Vano porta, a detrarre", 1, 1.2, 2.1, true);
    riga("2026-04-12", "Parete est", 1, 4, 3, false);
    const Json s1 = b.ok_json("create_sal", R"({"computoId":"c","data":"2026-03-31"})");
    const Json s2 = b.ok_json("create_sal", R"({"computoId":"c","data":"2026-04-30"})");
    Sommario s{b};

    const std::string pdf1 = pdftest::text_of(s.esporta(s1["id"], "pdf"));
    EXPECT_NE(pdf1.find("SOMMARIO DEL REGISTRO DI CONTABILITÀ"), std::string::npos) << pdf1;
    EXPECT_NE(pdf1.find("aggiornato al SAL n. 1 del 31/03/2026"), std::string::npos) << pdf1;
    EXPECT_NE(pdf1.find("M.1 Muratura m² 27,48 2.748,00"), std::string::npos) << pdf1;
    // A row with nothing executed is no entry.
    EXPECT_EQ(pdf1.find("Scavo"), std::string::npos) << pdf1;
    EXPECT_NE(pdf1.find("Importo dei lavori a tutto il registro 2.748,00"), std::string::npos);
    EXPECT_NE(pdf1.find("Ribasso d'asta del 10 % - 274,80"), std::string::npos) << pdf1;
    EXPECT_NE(pdf1.find("Importo netto dei lavori 2.473,20"), std::string::npos) << pdf1;
    // The certificate of the same statement asks the same net works.
    EXPECT_DOUBLE_EQ(s1["importo"].get<double>(), 2473.20);

    const std::string pdf2 = pdftest::text_of(s.esporta(s2["id"], "pdf"));
    EXPECT_NE(pdf2.find("M.1 Muratura m² 39,48 3.948,00"), std::string::npos) << pdf2;
    EXPECT_NE(pdf2.find("Ribasso d'asta del 10 % - 394,80"), std::string::npos) << pdf2;
    EXPECT_NE(pdf2.find("Importo netto dei lavori 3.553,20"), std::string::npos) << pdf2;

    const Json docx = docxtest::python_docx(s.esporta(s2["id"], "docx"));
    EXPECT_EQ(righe_tabelle(docx), (std::vector<std::vector<std::string>>{
                                       {"Codice", "Descrizione", "U.M.", "Q.tà", "Importo"},
                                       {"M.1", "Muratura", "m²", "39,48", "3.948,00"}}));
    const std::vector<std::string> ps = paragrafi(docx);
    EXPECT_TRUE(contiene(ps, "SOMMARIO DEL REGISTRO DI CONTABILITÀ")) << docx.dump();
    EXPECT_TRUE(contiene(ps, "Importo dei lavori a tutto il registro: 3.948,00")) << docx.dump();
    EXPECT_TRUE(contiene(ps, "Importo netto dei lavori: 3.553,20")) << docx.dump();

    // Each form is recorded, and a summary freezes nothing: the 12/04 line still changes.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM documenti_emessi WHERE tipo='Sommario del "
                          "registro di contabilità' AND project_id='p' AND computo_id='c' AND "
                          "sal_numero IS NULL AND sal_id IS NULL"),
              3);
    const Json libro = b.ok_json("list_libretto_misure", R"({"computoId":"c"})");
    for (const Json& m : libro) EXPECT_FALSE(m["congelata"].get<bool>());
    b.ok(
        "update_libretto_misura",
        Json{{"id", libro[2]["id"]},
             {"input",
              {{"data", "2026-04-12"}, {"rigaId", "M"}, {"parti", 1}, {"lung", 4}, {"hpeso", 3.5}}}}
            .dump());
    EXPECT_NE(pdftest::text_of(s.esporta(s2["id"], "pdf")).find("M.1 Muratura m² 41,48 4.148,00"),
              std::string::npos);
}

// A lump-sum bill: its chapters as categories, each with its share of the lump sum, the executed
// share and the amount, every category listed, the rows without a chapter under one of their own.
TEST(SommarioRegistro, LumpSumCategoriesWithTheirShares) {
    Backend b;
    b.exec(
        "INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','P','t','t');"
        "INSERT INTO computi (id, project_id, titolo, a_corpo) VALUES ('c','p','Corpo',1);"
        "INSERT INTO righe_computo (id, computo_id, capitolo, descrizione, posizione) VALUES "
        "('r1','c','Strutture ','Pilastri',0), ('r2','c','Strutture','Solai',1), "
        "('r3','c','Finiture','Intonaci',2), ('r4','c',NULL,'Varie',3);"
        "INSERT INTO sal (id, computo_id, numero, data, created_at) VALUES "
        "('s','c',1,'2026-03-31','t');"
        "INSERT INTO sal_righe (id, sal_id, riga_id, codice, descrizione, um, prezzo, qta_totale, "
        "qta_eseguita, posizione) VALUES "
        "('a','s','r1','A.1','Pilastri','a corpo',6000,1,0.5,0),"
        "('b','s','r2','A.2','Solai','a corpo',1500,1,0.25,1),"
        "('c','s','r3','B.1','Intonaci','a corpo',2000,1,0,2),"
        "('d','s','r4','C.1','Varie','a corpo',500,1,1,3);");
    Sommario s{b};
    // Strutture 7.500,00 of 10.000,00 = 75 %, executed 3.375,00 = 45 %; Finiture 20 %, nothing
    // executed; Varie (no chapter) 5 %, all executed. Total 3.875,00.
    const std::string pdf = senza_blank_pct(pdftest::text_of(s.esporta("s", "pdf")));
    EXPECT_NE(pdf.find("Strutture 75% 45% 3.375,00"), std::string::npos) << pdf;
    EXPECT_NE(pdf.find("Finiture 20% 0% 0,00"), std::string::npos) << pdf;
    EXPECT_NE(pdf.find("(senza categoria) 5% 100% 500,00"), std::string::npos) << pdf;
    EXPECT_NE(pdf.find("Importo dei lavori a tutto il registro 3.875,00"), std::string::npos);
    EXPECT_EQ(pdf.find("Pilastri"), std::string::npos) << pdf;

    const Json docx = docxtest::python_docx(s.esporta("s", "docx"));
    EXPECT_EQ(righe_tabelle(docx), (std::vector<std::vector<std::string>>{
                                       {"Descrizione", "Aliquota %", "Eseguito %", "Importo"},
                                       {"Strutture", "75 %", "45 %", "3.375,00"},
                                       {"Finiture", "20 %", "0 %", "0,00"},
                                       {"(senza categoria)", "5 %", "100 %", "500,00"}}));
}

// The sums: rows of one price-list item add up, each row's amount rounded to cents as the
// certificate rounds it; a row without a code stands alone; an item cancelled by its deduction
// says nothing; each row goes to the section of its own kind.
TEST(SommarioRegistro, ItemsSumTheirRowsAndTheKindsAddUpToTheWorks) {
    DatiSal d;
    const auto riga = [](std::optional<std::string> codice, std::string descrizione, double prezzo,
                         double qta, bool a_corpo = false, double totale = 0.0,
                         std::optional<std::string> capitolo = std::nullopt) {
        DatiSalRiga r;
        r.codice = std::move(codice);
        r.descrizione = std::move(descrizione);
        r.um = "m";
        r.prezzo = prezzo;
        r.qta_eseguita = qta;
        r.qta_totale = totale;
        r.a_corpo = a_corpo;
        r.capitolo = std::move(capitolo);
        return r;
    };
    d.righe = {riga("A", "Tubo", 0.335, 3),            // 1,005 → 1,01
               riga(std::nullopt, "Extra", 0.335, 3),  // alone, though priced as A
               riga("A", "Tubo (variante)", 0.335, 3),
               riga("B", "Zero", 10, 0),
               riga("C", "Tolto", 10, 2),
               riga("C", "Tolto", 10, -2),
               riga("K", "Corpo", 1000, 0.3333, true, 1, "Cap")};
    const SommarioRegistro s = calc_sommario_registro(d);
    ASSERT_EQ(s.misura.size(), 2u);
    EXPECT_EQ(s.misura[0].codice, "A");
    EXPECT_EQ(s.misura[0].descrizione, "Tubo");
    EXPECT_DOUBLE_EQ(s.misura[0].quantita, 6.0);
    EXPECT_DOUBLE_EQ(s.misura[0].importo, 2.02);
    EXPECT_EQ(s.misura[1].descrizione, "Extra");
    EXPECT_DOUBLE_EQ(s.misura[1].importo, 1.01);
    ASSERT_EQ(s.corpo.size(), 1u);
    EXPECT_DOUBLE_EQ(s.corpo[0].aliquota, 100.0);
    EXPECT_DOUBLE_EQ(s.corpo[0].importo, importo_riga_sal(d.righe.back()));
    EXPECT_DOUBLE_EQ(s.totale_misura, 3.03);
    EXPECT_DOUBLE_EQ(s.totale_corpo, s.corpo[0].importo);
}

}  // namespace sommario_registro_prova

namespace sommario_registro_prova {

// A statement holding both kinds (rows of a measured and of a lump-sum bill): every column of
// both, each kind under its heading and closed by its own total.
TEST(SommarioRegistro, BothKindsEachUnderItsHeadingWithItsTotal) {
    DatiSal d;
    DatiSalRiga misura;
    misura.codice = "M.1";
    misura.descrizione = "Muratura";
    misura.um = "m²";
    misura.prezzo = 100;
    misura.qta_eseguita = 27.48;
    DatiSalRiga corpo;
    corpo.codice = "C.1";
    corpo.descrizione = "Impianti";
    corpo.prezzo = 4000;
    corpo.qta_totale = 1;
    corpo.qta_eseguita = 0.25;
    corpo.a_corpo = true;
    corpo.capitolo = "Impianti";
    d.righe = {misura, corpo};
    const TabellaReport r = build_report_sommario(d, Separatori{".", ","});
    EXPECT_EQ(r.headers, (std::vector<std::string>{"Codice", "Descrizione", "U.M.", "Q.tà",
                                                   "Aliquota %", "Eseguito %", "Importo"}));
    EXPECT_EQ(r.rows, (std::vector<std::vector<std::string>>{
                          {"", "Lavori a misura, per voce di elenco prezzi", "", "", "", "", ""},
                          {"M.1", "Muratura", "m²", "27,48", "", "", "2.748,00"},
                          {"", "Totale dei lavori a misura", "", "", "", "", "2.748,00"},
                          {"", "Lavori a corpo, per categoria", "", "", "", "", ""},
                          {"", "Impianti", "", "", "100 %", "25 %", "1.000,00"},
                          {"", "Totale dei lavori a corpo", "", "", "", "", "1.000,00"}}));
    EXPECT_EQ(r.wrap_column, 1u);
}

}  // namespace sommario_registro_prova
