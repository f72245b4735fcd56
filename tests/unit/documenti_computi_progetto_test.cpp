// The project's bills in one Word document and one workbook, through the command table on a real
// database, read back by python-docx and openpyxl; and the rule that names the workbook's sheets.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "command_test_support.h"
#include "docx_test_support.h"
#include "pdf_test_support.h"
#include "xlsx/nome_foglio.h"
#include "xlsx/xlsx.h"

namespace {

// GoogleTest builds the fixture anew for each test, so changes to the rows do not leak from one
// test to the next. In p1 the bills come out as Vuoto, Arredi, Lavori, and Fuori stays out. Lavori
// is worth 3.5 × 10 = 35.00 plus 0.333 rounded to 0.33, that is 35.33; Arredi is 2 × 100 = 200.00;
// the project's taxable amount is 235.33. Project p2 starts without bills. Changing these rows
// shifts the figures expected throughout the tests below.
struct ProgettoDocTest : ::testing::Test {
    cmdtest::Backend b;

    void SetUp() override {
        // Two bills in the quadro economico (the empty one first by position, then by title
        // among equal positions) and one left out of it.
        b.exec(
            "INSERT INTO projects (id, name, iva_default, created_at, updated_at) VALUES "
            "('p1', 'Scuola', 22, 'x', 'x'), ('p2', 'Nulla', 22, 'x', 'x');"
            "INSERT INTO computi (id, project_id, titolo, posizione, nel_qe) VALUES "
            "('c1', 'p1', 'Lavori', 1, 1), ('c0', 'p1', 'Vuoto', 0, 1), "
            "('cx', 'p1', 'Fuori', 0, 0), ('c2', 'p1', 'Arredi', 1, 1);"
            "INSERT INTO righe_computo (id, computo_id, codice, descrizione, um, qty, "
            "prezzo_unitario, iva, capitolo, posizione) VALUES "
            "('r1', 'c1', 'A.01', 'Scavo', 'm3', 3.5, 10, 22, 'Scavi', 0),"
            "('r2', 'c1', NULL, 'Trasporto', NULL, 1, 0.333, 10, NULL, 1),"
            "('r3', 'c2', NULL, 'Banchi', 'cad', 2, 100, 22, NULL, 0),"
            "('r4', 'cx', NULL, 'Altro', NULL, 1, 999, 22, NULL, 0);");
    }
    // Builds the argument text that the three project exports share; tests that need another
    // project pass its id.
    static std::string args(const std::filesystem::path& out, const std::string& id = "p1") {
        return Json{{"projectId", id}, {"outPath", out.string()}}.dump();
    }
    // Reduces the document body to one string per block, with "<table>" standing for any table. A
    // test can then compare the sequence of paragraphs and tables as a plain list and look into
    // the tables separately.
    static std::vector<std::string> blocks(const Json& read) {
        std::vector<std::string> out;
        for (const Json& block : read["body"])
            out.push_back(block.contains("tbl") ? "<table>" : docxtest::text_of(block["p"]));
        return out;
    }
    // Takes the first paragraph of each cell, so text in a second paragraph of a cell would not
    // show up in the result.
    static std::vector<std::vector<std::string>> table_texts(const Json& tbl) {
        std::vector<std::vector<std::string>> out;
        for (const Json& row : tbl["rows"]) {
            out.emplace_back();
            for (const Json& cell : row) out.back().push_back(docxtest::text_of(cell[0]));
        }
        return out;
    }
};

TEST_F(ProgettoDocTest, docx_bills_summary_and_totals) {
    const auto out = b.dir / "progetto.docx";
    EXPECT_EQ(b.ok("export_project_docx", args(out)), "null");
    const Json read = docxtest::python_docx(out);
    const std::vector<std::string> body = blocks(read);
    // The comparison starts at the main title, so whatever stands before it in the document does
    // not affect this test.
    const auto at = std::find(body.begin(), body.end(), "COMPUTO METRICO ESTIMATIVO");
    ASSERT_NE(at, body.end()) << read.dump();
    // Arredi's VAT at 22 %: 44,00; Trasporto's 0,33 at 10 %: 0,03; Scavo's 7,70.
    const std::vector<std::string> expected = {"",
                                               "",
                                               "Vuoto",
                                               "<table>",
                                               "Imponibile computo: 0,00",
                                               "",
                                               "Arredi",
                                               "<table>",
                                               "Imponibile computo: 200,00",
                                               "",
                                               "Lavori",
                                               "<table>",
                                               "Imponibile computo: 35,33",
                                               "",
                                               "Quadro economico",
                                               "<table>",
                                               "",
                                               "Totale imponibile: 235,33",
                                               "di cui manodopera: 0,00",
                                               "IVA: 51,73",
                                               "Totale progetto: 287,06"};
    // `at` is the title itself, hence the extra one. The check comes first because the range built
    // below would otherwise run past the end of the body.
    ASSERT_GE(body.end() - at, static_cast<long>(expected.size() + 1));
    // The totals follow from the bills: 0.00 + 200.00 + 35.33 = 235.33 taxable, 44.00 + 7.73 =
    // 51.73 of VAT, and 287.06 together.
    EXPECT_EQ(std::vector<std::string>(at + 1, at + 1 + static_cast<long>(expected.size())),
              expected);

    // Keeps pointers into `read`, which must stay alive and unchanged while the tables are used
    // below. The same pass checks the formatting of paragraphs, recognising them by their text.
    std::vector<const Json*> tables;
    for (const Json& block : read["body"]) {
        if (block.contains("tbl")) tables.push_back(&block["tbl"]);
        if (!block.contains("p")) continue;
        const Json& p = block["p"];
        const std::string text = docxtest::text_of(p);
        if (text == "Lavori" || text == "Quadro economico") {
            EXPECT_EQ(p["runs"][0]["sz"], 26) << text;
            EXPECT_TRUE(p["runs"][0]["b"].get<bool>()) << text;
        } else if (text.rfind("Imponibile computo", 0) == 0) {
            EXPECT_EQ(p["jc"], "RIGHT");
            EXPECT_EQ(p["runs"][0]["sz"], 18);
        } else if (text.rfind("Totale progetto", 0) == 0) {
            EXPECT_EQ(p["jc"], "RIGHT");
            EXPECT_TRUE(p["runs"][0]["b"].get<bool>());
        } else if (text.rfind("IVA:", 0) == 0) {
            EXPECT_FALSE(p["runs"][0]["b"].get<bool>());
        }
    }
    // Three bills and the summary; the checks below rely on this order, with the summary at index
    // 3.
    ASSERT_EQ(tables.size(), 4u);
    // The bill's rows table of the computo document, the heading row only for an empty bill.
    EXPECT_EQ((*tables[0])["grid"], Json::parse("[1150,1050,3500,1250,650,900,1200,1300]"));
    EXPECT_EQ(table_texts(*tables[0]).size(), 1u);
    const auto lavori = table_texts(*tables[2]);
    // The heading row plus Scavo and Trasporto.
    ASSERT_EQ(lavori.size(), 3u);
    // The quantity is printed without trailing zeros, as 3,5, while price and amount keep two
    // decimals. The empty fourth cell belongs to the layout and must stay in the comparison.
    EXPECT_EQ(lavori[1], (std::vector<std::string>{"Scavi", "A.01", "Scavo", "", "m3", "3,5",
                                                   "10,00", "35,00"}));
    EXPECT_EQ((*tables[3])["grid"], Json::parse("[6000,2000]"));
    EXPECT_EQ(table_texts(*tables[3]),
              (std::vector<std::vector<std::string>>{{"Computo", "Imponibile"},
                                                     {"Vuoto", "0,00"},
                                                     {"Arredi", "200,00"},
                                                     {"Lavori", "35,33"}}));
    // The indexes are row, cell and paragraph: the amount column is right-aligned in the heading
    // row and in the bill rows alike.
    EXPECT_EQ((*tables[3])["rows"][0][1][0]["jc"], "RIGHT");
    EXPECT_TRUE((*tables[3])["rows"][0][1][0]["runs"][0]["b"].get<bool>());
    EXPECT_EQ((*tables[3])["rows"][1][1][0]["jc"], "RIGHT");
}

TEST_F(ProgettoDocTest, docx_split_payment_english_row_vat_and_no_bill) {
    const auto out = b.dir / "p.docx";
    // With split payment the VAT is still printed, 51,73, but it is not added: the project total
    // stays at the taxable 235,33.
    b.exec("UPDATE projects SET split_payment=1 WHERE id='p1'");
    EXPECT_EQ(b.ok("export_project_docx", args(out)), "null");
    std::vector<std::string> body = blocks(docxtest::python_docx(out));
    for (const char* l : {"IVA (scissa, versata dall'ente): 51,73", "Totale progetto: 235,33"})
        EXPECT_NE(std::find(body.begin(), body.end(), l), body.end()) << l;

    // Split payment is switched off again, so the total returns to 287.06. The document language
    // changes the labels and also the decimal separator.
    b.exec("UPDATE projects SET split_payment=0, doc_lang='en' WHERE id='p1'");
    EXPECT_EQ(b.ok("export_project_docx", args(out)), "null");
    body = blocks(docxtest::python_docx(out));
    for (const char* l : {"BILL OF QUANTITIES", "Project cost summary",
                          "Total taxable amount: 235.33", "Project total: 287.06"})
        EXPECT_NE(std::find(body.begin(), body.end(), l), body.end()) << l;

    // Three rows of 0.01 at 22 %: the VAT is taken on the rate's 0.03, not row by row.
    b.exec(
        "INSERT INTO computi (id, project_id, titolo, posizione) VALUES ('c9', 'p2', 'Minimo', 0);"
        "INSERT INTO righe_computo (id, computo_id, descrizione, qty, prezzo_unitario, iva, "
        "posizione) VALUES ('a', 'c9', 'a', 1, 0.01, 22, 0), ('b', 'c9', 'b', 1, 0.01, 22, 1), "
        "('c', 'c9', 'c', 1, 0.01, 22, 2);");
    // The taxable amount is 3 × 0.01 = 0.03 and its VAT 0.0066, which rounds to 0.01. Rounded row
    // by row, each 0.0022 would give 0.00 and the total would be 0,03 and not 0,04.
    EXPECT_EQ(b.ok("export_project_docx", args(out, "p2")), "null");
    body = blocks(docxtest::python_docx(out));
    for (const char* l : {"Totale imponibile: 0,03", "IVA: 0,01", "Totale progetto: 0,04"})
        EXPECT_NE(std::find(body.begin(), body.end(), l), body.end()) << l;

    // No bill in the quadro economico: the heading, the summary's heading row, four zeros.
    b.exec("UPDATE computi SET nel_qe=0 WHERE project_id='p2'");
    EXPECT_EQ(b.ok("export_project_docx", args(out, "p2")), "null");
    const Json read = docxtest::python_docx(out);
    body = blocks(read);
    const auto at = std::find(body.begin(), body.end(), "COMPUTO METRICO ESTIMATIVO");
    ASSERT_LE(at + 10, body.end());
    // Nine blocks, from the one after the title to the project total; the end of the range is
    // exclusive. The summary table is present even without bills.
    EXPECT_EQ(std::vector<std::string>(at + 1, at + 10),
              (std::vector<std::string>{"", "", "Quadro economico", "<table>", "",
                                        "Totale imponibile: 0,00", "di cui manodopera: 0,00",
                                        "IVA: 0,00", "Totale progetto: 0,00"}));
}

TEST_F(ProgettoDocTest, xlsx_sheets_and_summary) {
    const auto out = b.dir / "progetto.xlsx";
    EXPECT_EQ(b.ok("export_project_xlsx", args(out)), "null");
    // Sheets are read by index from zero, so 2 is Lavori, after Vuoto and Arredi, and the summary
    // is 3.
    const Json lavori = docxtest::openpyxl(out, 2);
    EXPECT_EQ(lavori["sheets"], Json::parse(R"(["Vuoto","Arredi","Lavori","Quadro economico"])"));
    // Freezing at A3 keeps the title and the column headings, rows 1 and 2, in view while the bill
    // scrolls.
    EXPECT_EQ(lavori["freeze"], "A3");
    // The tolerance takes up the cell padding that the writer adds to the requested width when it
    // stores a column.
    EXPECT_NEAR(lavori["widths"]["C"].get<double>(), 62, 0.75);
    const Json& c = lavori["cells"];
    EXPECT_EQ(c["A1"]["v"], "Lavori");
    EXPECT_TRUE(c["A1"]["b"].get<bool>());
    EXPECT_EQ(c["A2"]["v"], "Capitolo");
    EXPECT_EQ(c["C3"]["v"], "Scavo");
    // The cell holds the rounded 0.33, not 0.333 shown with two decimals. The sum below therefore
    // agrees with the printed rows: 35.00 + 0.33 = 35.33.
    EXPECT_EQ(c["H4"]["v"], 0.33);
    EXPECT_EQ(c["G5"]["v"], "Imponibile");
    EXPECT_EQ(c["H5"]["v"], 35.33);
    // Nothing after the taxable amount: no VAT, no total.
    int last_row = 0;
    // The row number is whatever follows the first character of the key, which works as long as
    // the columns have one letter.
    for (auto it = c.begin(); it != c.end(); ++it)
        last_row = std::max(last_row, std::stoi(it.key().substr(1)));
    EXPECT_EQ(last_row, 5);

    const Json qe = docxtest::openpyxl(out, 3);
    EXPECT_NEAR(qe["widths"]["A"].get<double>(), 50, 0.75);
    const Json& q = qe["cells"];
    EXPECT_EQ(q["A1"]["v"], "Quadro economico");
    EXPECT_TRUE(q["A1"]["b"].get<bool>());
    EXPECT_EQ(q["A2"]["v"], "Computo");
    EXPECT_EQ(q["B2"]["v"], "Imponibile");
    EXPECT_TRUE(q["B2"]["b"].get<bool>());
    EXPECT_EQ(q["A3"]["v"], "Vuoto");
    EXPECT_FALSE(q["A3"]["b"].get<bool>());
    // An empty bill gets a numeric zero in the summary, not an empty cell.
    EXPECT_EQ(q["B3"]["v"], 0);
    EXPECT_EQ(q["B4"]["v"], 200);
    EXPECT_EQ(q["A5"]["v"], "Lavori");
    EXPECT_EQ(q["B5"]["v"], 35.33);
    EXPECT_EQ(q["B5"]["fmt"], "#,##0.00\u00A0€");
    // The three bills take rows 3 to 5 and row 6 stays blank, so the totals start at row 7. With a
    // different number of bills these rows move.
    EXPECT_FALSE(q.contains("A6") || q.contains("B6"));
    EXPECT_EQ(q["A7"]["v"], "Totale imponibile");
    EXPECT_EQ(q["B7"]["v"], 235.33);
    EXPECT_EQ(q["A8"]["v"], "di cui manodopera");
    EXPECT_EQ(q["B8"]["v"], 0);
    EXPECT_EQ(q["A9"]["v"], "IVA");
    EXPECT_EQ(q["B9"]["v"], 51.73);
    EXPECT_EQ(q["A10"]["v"], "Totale progetto");
    EXPECT_TRUE(q["A10"]["b"].get<bool>());
    EXPECT_EQ(q["B10"]["v"], 287.06);

    // A bill that takes the summary's name, split payment, and a project with no bill.
    b.exec(
        "UPDATE computi SET titolo='QUADRO ECONOMICO' WHERE id='c0';"
        "UPDATE projects SET split_payment=1");
    // The comparison of sheet names ignores case, so the renamed bill clashes with the summary.
    // The bill keeps its name and the summary, which comes last in the workbook, takes the "(2)".
    EXPECT_EQ(b.ok("export_project_xlsx", args(out)), "null");
    const Json split = docxtest::openpyxl(out, 3);
    EXPECT_EQ(split["sheets"],
              Json::parse(R"j(["QUADRO ECONOMICO","Arredi","Lavori","Quadro economico (2)"])j"));
    EXPECT_EQ(split["cells"]["A9"]["v"], "IVA (scissa, versata dall'ente)");
    // The VAT is labelled as split and left out, so the total equals the taxable amount.
    EXPECT_EQ(split["cells"]["B10"]["v"], 235.33);

    // Without bills the summary is the only sheet. Row 3 is then the blank one, and the four
    // totals stand in rows 4 to 7, all zero.
    EXPECT_EQ(b.ok("export_project_xlsx", args(out, "p2")), "null");
    const Json vuoto = docxtest::openpyxl(out, 0);
    EXPECT_EQ(vuoto["sheets"], Json::parse(R"(["Quadro economico"])"));
    const Json& v = vuoto["cells"];
    EXPECT_FALSE(v.contains("A3"));
    for (const char* cell : {"B4", "B5", "B6", "B7"}) EXPECT_EQ(v[cell]["v"], 0) << cell;
    EXPECT_EQ(v["A7"]["v"], "Totale progetto");
}

TEST_F(ProgettoDocTest, pdf_bills_in_order_with_their_rows) {
    b.exec(
        "INSERT INTO prezzari (id, nome, anno, created_at) VALUES ('z', 'Prezzario regionale "
        "delle opere pubbliche', 2025, 'x');"
        "INSERT INTO voci_prezzo (id, prezzario_id, codice, descrizione) VALUES ('v', 'z', 'B', "
        "'x');"
        "INSERT INTO righe_computo (id, computo_id, codice, descrizione, um, qty, "
        "prezzo_unitario, voce_prezzo_id, posizione) VALUES ('r5', 'c2', 'B.02', 'uno due tre "
        "quattro cinque sei sette otto nove dieci undici dodici tredici quattordici quindici "
        "sedici diciassette diciotto diciannove venti ventuno ventidue ventitre ventiquattro "
        "venticinque ventisei', 'm2', 1234.5, 10, 'v', 1), ('r6', 'c2', 'B.03', 'Dopo', NULL, 1, "
        "1, NULL, 2);");
    const auto out = b.dir / "progetto.pdf";
    EXPECT_EQ(b.ok("export_project_pdf", args(out)), "null");
    const pdftest::Pdfa pdfa = pdftest::expect_pdfa(out);
    EXPECT_EQ(pdfa.info_title, "Computo metrico");
    const std::string text = pdftest::text_of(out);
    EXPECT_NE(text.find("COMPUTO METRICO ESTIMATIVO"), std::string::npos) << text;
    // Fuori is the bill kept out of the quadro economico and Altro is its row; neither may appear
    // anywhere in the text.
    EXPECT_EQ(text.find("Fuori"), std::string::npos) << text;
    EXPECT_EQ(text.find("Altro"), std::string::npos) << text;
    // By position, then by title at one position.
    const std::size_t vuoto = text.find("Vuoto"), arredi = text.find("Arredi"),
                      lavori = text.find("Lavori");
    EXPECT_LT(vuoto, arredi);
    EXPECT_LT(arredi, lavori);
    const auto words = pdftest::words_of(out);
    // The row is rebuilt from the words that share a line with its code, which checks that the
    // cells are level with each other and in the right order.
    EXPECT_EQ(pdftest::line_of(words, *pdftest::find_word(words, "A.01")),
              "A.01 Scavo m3 3,5 10,00 35,00");
    // 4 description lines, 1 code line, 3 price-list lines: 16.2 mm.
    const auto b02 = pdftest::find_word(words, "B.02"), b03 = pdftest::find_word(words, "B.03");
    // Both words are dereferenced next, so the test has to stop here if either is missing.
    ASSERT_TRUE(b02 && b03);
    EXPECT_EQ(pdftest::line_of(words, *b02).substr(0, 9), "B.02 uno ");
    // B.03 is the row right after B.02, so the distance between their baselines is the height of
    // the B.02 row. The difference is positive because y grows upwards from the foot of the page.
    EXPECT_NEAR(b02->baseline(8) - b03->baseline(8), 16.2, 0.1);
    // The name of the price list reaches the page through the row's link to the price item, which
    // belongs to that list.
    EXPECT_TRUE(pdftest::find_word(words, "Prezzario"));
    // Before the totals each bill counted, by name with its taxable amount.
    std::string spazi_uno;
    // Runs of spaces between columns shrink to one, while line breaks are kept, so the strings
    // below can match whole lines.
    for (char ch : text)
        if (ch != ' ' || (!spazi_uno.empty() && spazi_uno.back() != ' ')) spazi_uno += ch;
    // The line breaks at both ends tell these summary lines from the headings of the bills. Arredi
    // is now 200.00 + 1234.5 × 10 + 1 = 12,546.00.
    for (const char* riga : {"\nVuoto 0,00\n", "\nArredi 12.546,00\n", "\nLavori 35,33\n"})
        EXPECT_NE(spazi_uno.find(riga), std::string::npos) << riga << spazi_uno;
    // No signatures, no register row.
    EXPECT_EQ(text.find("Il Direttore dei lavori"), std::string::npos) << text;
    // Exporting the project's bills is not recorded as an issued document.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM documenti_emessi"), 0);
}

TEST_F(ProgettoDocTest, pdf_rows_past_a_page_continue_under_the_headings) {
    std::string sql;
    // Positions start at 10, so the added rows follow the two that Lavori has from the fixture.
    // Each description is long enough to wrap, which makes the table run over several pages.
    for (int i = 0; i < 120; ++i)
        sql +=
            "INSERT INTO righe_computo (id, computo_id, codice, descrizione, qty, "
            "prezzo_unitario, posizione) VALUES ('n" +
            std::to_string(i) + "', 'c1', 'N" + std::to_string(i) +
            "', 'Voce con due righe di descrizione che va a capo perché supera i "
            "cinquantaquattro caratteri', 1, 1, " +
            std::to_string(10 + i) + ");";
    b.exec(sql);
    const auto out = b.dir / "lungo.pdf";
    EXPECT_EQ(b.ok("export_project_pdf", args(out)), "null");
    const auto pages = pdftest::pages_of(out);
    // At least three pages, so that one lies between the first and the last and the stricter check
    // below applies to it.
    ASSERT_GE(pages.size(), 3u);
    // Starts from the second page, because the first one carries the bill's own heading and is not
    // a continuation.
    for (std::size_t p = 1; p < pages.size(); ++p) {
        EXPECT_NE(pages[p].find("(segue)"), std::string::npos) << p;
        EXPECT_NE(pages[p].find("Codice"), std::string::npos) << p;
        // The title once; the last page names the bill again only in the summary of the bills.
        const std::size_t titolo = pages[p].find("Lavori");
        // A middle page may not name the bill at all, and the last one may do so once. If the name
        // is not there, npos + 1 wraps round to 0 and the second search covers the whole page,
        // again finding nothing.
        if (p + 1 < pages.size())
            EXPECT_EQ(titolo, std::string::npos) << p;
        else
            EXPECT_EQ(pages[p].find("Lavori", titolo + 1), std::string::npos) << p;
    }
    // This strip near the foot of the page must stay empty: a row placed too low before the page
    // break would leave words in it.
    for (const auto& w : pdftest::words_of(out))
        EXPECT_FALSE(w.baseline(8) > 10.5 && w.baseline(8) < 17.9)
            << w.text << " p" << w.page << " y " << w.baseline(8);
}

// The totals the PDF prints: its works total, the labour and safety costs under it, VAT label
// and value, and total.
struct TotaliPdf {
    std::string lavori, manodopera, sicurezza, etichetta, iva, totale;
};
// Reads the totals by their place in the text. The first pass strips indentation, skips blank
// lines and takes out the two "di cui" lines; the second finds "Totale lavori " and reads the next
// two lines as VAT and total. With the "di cui" lines gone, the VAT stands directly under the
// works total whether they were printed or not. A figure that is not found stays empty, and if the
// works total occurs more than once the last one counts.
TotaliPdf totali_pdf(const std::string& text) {
    TotaliPdf t;
    std::istringstream lines(text);
    std::vector<std::string> righe;
    for (std::string l; std::getline(lines, l);) {
        const auto start = l.find_first_not_of(' ');
        if (start == std::string::npos) continue;
        l = l.substr(start);
        // The shares of the works stand apart, under the works.
        if (l.starts_with("di cui manodopera "))
            t.manodopera = l.substr(l.rfind(' ') + 1);
        else if (l.starts_with("di cui oneri della sicurezza "))
            t.sicurezza = l.substr(l.rfind(' ') + 1);
        else
            righe.push_back(l);
    }
    // The bound keeps the two following lines inside the list; written as i + 2 it also holds for
    // a list shorter than two, where subtracting from the unsigned size would wrap round.
    for (std::size_t i = 0; i + 2 < righe.size(); ++i)
        if (righe[i].starts_with("Totale lavori ")) {
            // 14 is the length of "Totale lavori " with its final space, so what remains is the
            // amount.
            t.lavori = righe[i].substr(14);
            // The label may contain spaces, so the cut is at the last one: "IVA 22% 4.097,92"
            // gives "IVA 22%" and "4.097,92".
            const auto sp = righe[i + 1].rfind(' ');
            t.etichetta = righe[i + 1].substr(0, sp);
            t.iva = righe[i + 1].substr(sp + 1);
            t.totale = righe[i + 2].substr(righe[i + 2].rfind(' ') + 1);
        }
    return t;
}

TEST_F(ProgettoDocTest, pdf_totals_are_the_word_forms) {
    struct Case {
        const char* what;
        const char* sql;
        const char* project;
        std::string etichetta;  // the PDF's VAT label
        std::string iva_word;   // the Word form's VAT line label
    };
    // The cases share one database and their changes add up, so their order matters: the labour
    // and safety values set in the second case are still there in the third and the fourth. The
    // PDF puts the rate in the label when there is a single one, and split payment replaces that
    // label. For p2, which has no rows, the rate shown is the project's default of 22.
    const std::vector<Case> cases = {
        {"two rates", "", "p1", "IVA", "IVA"},
        {"labour and safety costs",
         "UPDATE righe_computo SET incidenza_mdo=50, sicurezza=1 WHERE id='r3'", "p1", "IVA",
         "IVA"},
        {"one rate", "UPDATE righe_computo SET iva=10.5", "p1", "IVA 10,5%", "IVA"},
        {"split payment", "UPDATE projects SET split_payment=1 WHERE id='p1'", "p1",
         "IVA (scissa, versata dall'ente)", "IVA (scissa, versata dall'ente)"},
        {"no bill", "", "p2", "IVA 22%", "IVA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (*c.sql) b.exec(c.sql);
        const auto pdf = b.dir / "t.pdf";
        const auto docx = b.dir / "t.docx";
        EXPECT_EQ(b.ok("export_project_pdf", args(pdf, c.project)), "null");
        EXPECT_EQ(b.ok("export_project_docx", args(docx, c.project)), "null");
        const TotaliPdf t = totali_pdf(pdftest::text_of(pdf));
        const std::vector<std::string> body = blocks(docxtest::python_docx(docx));
        // Looks up a line of the Word document by its label and returns what follows the colon. A
        // missing line gives "?", which cannot be mistaken for an amount.
        const auto valore = [&](const std::string& prefix) {
            for (const std::string& l : body)
                if (l.starts_with(prefix + ": ")) return l.substr(prefix.size() + 2);
            return std::string("?");
        };
        EXPECT_EQ(t.etichetta, c.etichetta);
        EXPECT_EQ(t.lavori, valore("Totale imponibile"));
        EXPECT_EQ(t.iva, valore(c.iva_word));
        EXPECT_EQ(t.totale, valore("Totale progetto"));
        // The labour and the safety costs as the single bill's papers print them.
        EXPECT_EQ(t.manodopera, valore("di cui manodopera"));
        // The safety line may be absent from both papers. The PDF reader leaves an empty string in
        // that case, so it is turned into the "?" that the Word lookup returns.
        EXPECT_EQ(t.sicurezza.empty() ? "?" : t.sicurezza, valore("di cui oneri della sicurezza"));
        if (std::string_view(c.what) == "labour and safety costs") {
            // Row r3 is worth 200.00: half of it is labour, 100.00, and the row counts in full as
            // a safety cost.
            EXPECT_EQ(t.manodopera, "100,00");
            EXPECT_EQ(t.sicurezza, "200,00");
            // Arredi holds the one row with these costs, so the PDF of that bill alone must state
            // the same two figures as the whole project.
            const auto bill = b.dir / "arredi.pdf";
            b.ok("export_computo_pdf",
                 Json{{"computoId", "c2"}, {"outPath", bill.string()}}.dump());
            const TotaliPdf solo = totali_pdf(pdftest::text_of(bill));
            EXPECT_EQ(solo.manodopera, t.manodopera);
            EXPECT_EQ(solo.sicurezza, t.sicurezza);
        }
    }
}

TEST_F(ProgettoDocTest, failures_write_nothing) {
    // A relative path is refused with a message that repeats the path as it was given.
    EXPECT_EQ(b.error("export_project_pdf", args("relativo.pdf")),
              "errore: percorso non assoluto: relativo.pdf");
    for (const char* cmd : {"export_project_pdf", "export_project_docx", "export_project_xlsx"}) {
        const auto out = b.dir / "x.out";
        EXPECT_EQ(b.error(cmd, args(out, "nope")), "risorsa non trovata: progetto nope");
        // The unknown project is noticed before the output is created, so not even an empty file
        // is left behind.
        EXPECT_FALSE(std::filesystem::exists(out));
        // The folder "manca" does not exist. Only the beginning of the message is compared, since
        // what follows describes the particular I/O error.
        EXPECT_EQ(b.error(cmd, args(b.dir / "manca" / "x.out")).rfind("errore I/O: ", 0), 0u)
            << cmd;
    }
}

// Each list of titles, in workbook order, gives these sheet names; the writer takes them all.
// One VAT rule for any set of bill rows: grouped by rate, each rate's VAT on its taxable amount.
// Every form of each bill, of the project's bill, the deduction summary and its statement, and
// the quadro economico's VAT sums state the same figures.
TEST_F(ProgettoDocTest, one_vat_rule_in_every_form_and_the_quadro_economico) {
    // Project u has one bill at one rate, t spreads two rates over three bills, and z has amounts
    // so small that the rounding rule decides the result. The third row of u is 180.5 × 32.15 =
    // 5803.075, rounded to 5803.08, and the five rows make 18,626.93. Its VAT at 22 % is
    // 4097.9246, rounded once to 4,097.92.
    b.exec(
        "INSERT INTO projects (id, name, iva_default, created_at, updated_at) VALUES "
        "('u', 'Uno', 22, 'x', 'x'), ('t', 'Tre', 22, 'x', 'x'), ('z', 'Centesimi', 22, 'x', "
        "'x');"
        "INSERT INTO computi (id, project_id, titolo, posizione, nel_qe) VALUES "
        "('u1', 'u', 'Lavori', 0, 1), ('t1', 't', 'Lavori', 0, 1), ('t2', 't', 'Terrazzo', 1, 1), "
        "('t3', 't', 'Interni', 2, 1), ('z1', 'z', 'Minuzie', 0, 1);"
        "INSERT INTO righe_computo (id, computo_id, descrizione, qty, prezzo_unitario, iva, "
        "posizione) VALUES "
        "('u-1', 'u1', 'Massetto', 450, 12.35, 22, 0), ('u-2', 'u1', 'Pavimento', 180.5, 18.70, "
        "22, 1), ('u-3', 'u1', 'Rivestimento', 180.5, 32.15, 22, 2), ('u-4', 'u1', 'Battiscopa', "
        "95, 27.80, 22, 3), ('u-5', 'u1', 'Impianto', 1, 1250, 22, 4),"
        "('t-1', 't1', 'Massetto', 450, 12.35, 22, 0), ('t-2', 't1', 'Pavimento', 180.5, 18.70, "
        "22, 1), ('t-3', 't1', 'Rivestimento', 180.5, 32.15, 22, 2), ('t-4', 't1', 'Battiscopa', "
        "95, 27.80, 22, 3), ('t-5', 't1', 'Impianto', 1, 1250, 22, 4),"
        "('t-6', 't2', 'Guaina', 1, 10000, 22, 0), ('t-7', 't3', 'Tinta', 3, 12.35, 10, 0),"
        "('z-1', 'z1', 'Vite', 1, 0.01, 22, 0), ('z-2', 'z1', 'Vite', 1, 0.01, 22, 1), "
        "('z-3', 'z1', 'Vite', 1, 0.01, 22, 2);");
    // The VAT is kept both as a number, for the workbook cell, and as Italian text, for the PDF
    // and Word lines; the two must be changed together.
    struct Bill {
        const char* id;
        const char* etichetta;  // the bill's one rate
        double iva;
        const char* iva_testo;
        const char* totale_testo;
    };
    // `lavori`, `iva_testo` and `totale_testo` are for the papers, `iva` and `totale` for workbook
    // cells and JSON answers. In t the VAT is 6297.92 at 22 % plus 3.71 at 10 %, that is 6301.63.
    // The pairs in `qe` follow the order in which the sums are created below.
    struct Case {
        const char* project;
        std::vector<Bill> bills;
        const char* lavori;
        const char* iva_testo;
        const char* totale_testo;
        double iva;
        double totale;
        std::vector<std::pair<double, double>> qe;  // rate, VAT sum
    };
    const std::vector<Case> cases = {
        {"u",
         {{"u1", "IVA 22%", 4097.92, "4.097,92", "22.724,85"}},
         "18.626,93",
         "4.097,92",
         "22.724,85",
         4097.92,
         22724.85,
         {{22, 4097.92}}},
        // Row by row the 22 % rows would give 6.301,65: the sum of the bills' own VAT is 6.301,63.
        {"t",
         {{"t1", "IVA 22%", 4097.92, "4.097,92", "22.724,85"},
          {"t2", "IVA 22%", 2200, "2.200,00", "12.200,00"},
          {"t3", "IVA 10%", 3.71, "3,71", "40,76"}},
         "28.663,98",
         "6.301,63",
         "34.965,61",
         6301.63,
         34965.61,
         {{22, 6297.92}, {10, 3.71}}},
        {"z",
         {{"z1", "IVA 22%", 0.01, "0,01", "0,04"}},
         "0,03",
         "0,01",
         "0,04",
         0.01,
         0.04,
         {{22, 0.01}}},
    };
    // The line of `righe` that starts with `inizio`, or "" when none does.
    const auto riga = [](const std::vector<std::string>& righe, const std::string& inizio) {
        // The first match wins. The empty result for a missing line differs from any expected
        // text, so the comparison fails and does not pass unnoticed.
        for (const std::string& r : righe)
            if (r.starts_with(inizio)) return r;
        return std::string();
    };
    // A bill's VAT total: the last of its lines that name the VAT.
    const auto ultima_iva = [](const std::vector<std::string>& righe) {
        std::string out;
        for (const std::string& r : righe)
            if (r.starts_with("IVA")) out = r;
        return out;
    };
    // Indentation is stripped and blank lines are dropped, so PDF lines can be searched by their
    // beginning just like the Word paragraphs.
    const auto righe_pdf = [](const std::filesystem::path& pdf) {
        std::vector<std::string> out;
        std::istringstream lines(pdftest::text_of(pdf));
        for (std::string l; std::getline(lines, l);) {
            const auto start = l.find_first_not_of(' ');
            if (start != std::string::npos) out.push_back(l.substr(start));
        }
        return out;
    };
    // The value beside the label `etichetta` in column G of a bill's workbook.
    const auto accanto = [](const Json& cells, const std::string& etichetta) {
        // The key of a cell is its column letter and row, so the label found in "G9" leads to the
        // value in "H9". If the label is not in column G the result is null, which equals no
        // number.
        for (auto it = cells.begin(); it != cells.end(); ++it)
            if (it.key().starts_with("G") && it.value()["v"] == etichetta)
                return cells.value("H" + it.key().substr(1), Json())["v"];
        return Json();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.project);
        for (const Bill& bill : c.bills) {
            SCOPED_TRACE(bill.id);
            // The Word and workbook exports reuse these arguments through copies in which only the
            // output path changes.
            const Json a = Json{{"computoId", bill.id}, {"outPath", (b.dir / "c.pdf").string()}};
            EXPECT_EQ(b.ok("export_computo_pdf", a.dump()), "null");
            const auto pdf = righe_pdf(b.dir / "c.pdf");
            // The same label and amount are separated by a space in the PDF and by a colon and a
            // space in Word, hence two expected strings built from one pair of values.
            EXPECT_EQ(ultima_iva(pdf), std::string(bill.etichetta) + " " + bill.iva_testo);
            EXPECT_EQ(riga(pdf, "TOTALE"), std::string("TOTALE ") + bill.totale_testo);
            Json d = a;
            d["outPath"] = (b.dir / "c.docx").string();
            EXPECT_EQ(b.ok("export_computo_docx", d.dump()), "null");
            const auto docx = blocks(docxtest::python_docx(b.dir / "c.docx"));
            EXPECT_EQ(ultima_iva(docx), std::string(bill.etichetta) + ": " + bill.iva_testo);
            EXPECT_EQ(riga(docx, "Totale:"), std::string("Totale: ") + bill.totale_testo);
            Json x = a;
            x["outPath"] = (b.dir / "c.xlsx").string();
            EXPECT_EQ(b.ok("export_computo_xlsx", x.dump()), "null");
            const Json cells = docxtest::openpyxl(b.dir / "c.xlsx")["cells"];
            EXPECT_EQ(accanto(cells, "IVA"), bill.iva);
        }

        const auto pdf = b.dir / "p.pdf";
        EXPECT_EQ(b.ok("export_project_pdf", args(pdf, c.project)), "null");
        const TotaliPdf t = totali_pdf(pdftest::text_of(pdf));
        EXPECT_EQ(t.lavori, c.lavori);
        EXPECT_EQ(t.iva, c.iva_testo);
        EXPECT_EQ(t.totale, c.totale_testo);

        const auto docx = b.dir / "p.docx";
        EXPECT_EQ(b.ok("export_project_docx", args(docx, c.project)), "null");
        const auto corpo = blocks(docxtest::python_docx(docx));
        EXPECT_EQ(riga(corpo, "IVA:"), std::string("IVA: ") + c.iva_testo);
        EXPECT_EQ(riga(corpo, "Totale progetto:"),
                  std::string("Totale progetto: ") + c.totale_testo);

        const auto xlsx = b.dir / "p.xlsx";
        EXPECT_EQ(b.ok("export_project_xlsx", args(xlsx, c.project)), "null");
        // Read once just for the list of sheets: the summary is the last of them, and its index
        // depends on how many bills the project has.
        const Json wb = docxtest::openpyxl(xlsx);
        const Json riepilogo =
            docxtest::openpyxl(xlsx, static_cast<int>(wb["sheets"].size()) - 1)["cells"];
        Json iva, totale;
        // The totals are found by label because their rows move with the number of bills. The
        // label must match in full, and the value is taken from column B of the same row.
        for (auto it = riepilogo.begin(); it != riepilogo.end(); ++it) {
            const std::string row = it.key().substr(1);
            if (it.value()["v"] == "IVA") iva = riepilogo["B" + row]["v"];
            if (it.value()["v"] == "Totale progetto") totale = riepilogo["B" + row]["v"];
        }
        EXPECT_EQ(iva, c.iva);
        EXPECT_EQ(totale, c.totale);

        const Json q = b.ok_json("quadro_detrazione", Json{{"projectId", c.project}}.dump());
        // The deduction summary has to give the same VAT, and its expense is the total with VAT
        // included.
        EXPECT_EQ(q["iva"], c.iva);
        EXPECT_EQ(q["spesa"], c.totale);
        for (const bool in_pdf : {true, false}) {
            SCOPED_TRACE(in_pdf ? "statement pdf" : "statement docx");
            const auto out = b.dir / (in_pdf ? "a.pdf" : "a.docx");
            // Only success is required of the statement export: the body of its answer is not
            // compared, unlike the "null" of the other exports.
            EXPECT_TRUE(b.call(in_pdf ? "export_congruita_pdf" : "export_congruita_docx",
                               args(out, c.project))
                            .ok);
            const std::vector<std::string> righe =
                in_pdf ? righe_pdf(out) : blocks(docxtest::python_docx(out));
            // Joins the lines with a break after each, so that a search ending in a break also
            // checks that the amount ends there and has no further digits.
            const std::string tutto = [&] {
                std::string s;
                for (const std::string& r : righe) s += r + "\n";
                return s;
            }();
            EXPECT_NE(tutto.find(std::string("IVA: ") + c.iva_testo + "\n"), std::string::npos)
                << tutto;
            EXPECT_NE(tutto.find(std::string("Spesa considerata: ") + c.totale_testo + "\n"),
                      std::string::npos)
                << tutto;
        }

        // Adds one VAT sum for each rate, sent with an amount of zero. The values read back are
        // therefore worked out from the project's rows at that rate, such as 6297.92 for 22 % in
        // t.
        for (const auto& [aliquota, _] : c.qe)
            b.ok("create_qe_somma", Json{{"projectId", c.project},
                                         {"descrizione", "IVA"},
                                         {"importo", 0},
                                         {"ivaPct", aliquota}}
                                        .dump());
        const Json qe = b.ok_json("quadro_economico", Json{{"projectId", c.project}}.dump());
        std::vector<std::pair<double, double>> somme;
        for (const Json& s : qe["somme"])
            somme.emplace_back(s["ivaPct"].get<double>(), s["importo"].get<double>());
        // Rates, amounts and order are compared exactly, so each amount must come back already
        // rounded to cents.
        EXPECT_EQ(somme, c.qe);
        double somma_qe = 0;
        for (const auto& [_, v] : somme) somma_qe += v;
        // The project's VAT is the quadro economico's VAT on the same rows.
        EXPECT_NEAR(somma_qe, c.iva, 1e-9);
    }
}

TEST(NomeFoglioXlsx, names_from_titles) {
    const std::string lungo = "Lavori di ristrutturazione della scuola media";  // 45 characters
    std::string accenti, accenti31;
    // "è" takes two bytes in UTF-8, so this title has 40 characters and 80 bytes. The expected
    // name keeps 31 characters, 62 bytes, which shows that the limit counts characters and does
    // not split one.
    for (int i = 0; i < 40; ++i) accenti += "è";
    for (int i = 0; i < 31; ++i) accenti31 += "è";
    // `titoli` holds the titles in workbook order and `nomi` the names expected for them.
    // Characters that Excel forbids are dropped, and a title left blank becomes "Computo". A
    // repeated name takes the first free number, so the third Scavi gets "(3)". The suffix counts
    // towards the limit: the second long title keeps 27 characters, and " (2)" brings it to 31. In
    // the case with 30 letters the cut leaves the apostrophe last, and it is then removed.
    const struct {
        std::vector<std::string> titoli;
        std::vector<std::string> nomi;
    } casi[] = {
        {{"Scavi", "scavi", "Scavi"}, {"Scavi", "scavi (2)", "Scavi (3)"}},
        {{"Opere: fase 1/2 [A]"}, {"Opere fase 12 A"}},
        {{"   ", "[]:*?/\\", ""}, {"Computo", "Computo (2)", "Computo (3)"}},
        {{"  Scavi "}, {"  Scavi "}},
        // Full case folding: accented capitals and ß clash too.
        {{"CITTÀ", "CITTà"}, {"CITTÀ", "CITTà (2)"}},
        {{"Straße", "STRASSE"}, {"Straße", "STRASSE (2)"}},
        // An apostrophe cannot start or end a name, also after the cut at 31 characters.
        {{"'Lotto 1'", "''"}, {"Lotto 1", "Computo"}},
        {{std::string(30, 'a') + "'b"}, {std::string(30, 'a')}},
        {{lungo, lungo}, {lungo.substr(0, 31), lungo.substr(0, 27) + " (2)"}},
        {{accenti}, {accenti31}},
        // A title like a default name is a name like any other.
        {{"Sheet2", "Sheet1"}, {"Sheet2", "Sheet1"}},
    };
    for (const auto& caso : casi) {
        // Collects the names given so far and is passed back in for the next title, so each name
        // is chosen against those before it and the earlier title keeps the plain form.
        std::vector<std::string> usati;
        for (const std::string& t : caso.titoli)
            usati.push_back(nome_foglio_xlsx(t, "Computo", usati));
        EXPECT_EQ(usati, caso.nomi) << caso.titoli.front();
        Result<XlsxWorkbook> wb = new_xlsx_workbook();
        ASSERT_TRUE(wb);
        // Hands the names to the real writer, which returns null for a name it finds invalid or
        // already used. This ties the naming rule to what the library accepts, beyond the expected
        // strings above.
        for (const std::string& nome : usati)
            EXPECT_NE(workbook_add_worksheet(wb->wb, nome.c_str()), nullptr) << nome;
    }
}

}  // namespace
