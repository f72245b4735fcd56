// The measurements book through the command table on a real database: the Word book read back by
// python-docx, registered and verified; the workbook read back by openpyxl.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "command_test_support.h"
#include "docx_test_support.h"
#include "pdf_test_support.h"

namespace {

// Runs the export commands of the measurements book against a seeded database and reads the
// produced files back with outside tools, so the Word, workbook and PDF forms are judged by what a
// reader of them gets. SetUp seeds one project with a filled bill c1 and an empty bill c0; the
// tests build their command arguments with args, export, and compare texts, formats and positions.
// Seed figures and expected figures hang together, so a change to a quantity or price has to be
// followed through the expected strings and totals.
struct LibrettoTest : ::testing::Test {
    cmdtest::Backend b;

    void SetUp() override {
        // The row amounts are 3.5 × 10 = 35.00, 1 × 0.333 = 0.33 and 3 × 0.335 = 1.005, printed as
        // 1.01; together 36.34. The lines of r1 give 2 × 3 × 1 - 2.5 = 3.5, its stored quantity.
        // The single line of r3 has no factor and gives 0 although the stored quantity is 3, so
        // the two can be told apart in the output. The code is empty in r2 and NULL in r3 to cover
        // both cases.
        b.exec(
            "INSERT INTO projects (id, name, iva_default, created_at, updated_at) VALUES "
            "('p1', 'Scuola', 22, 'x', 'x');"
            "INSERT INTO computi (id, project_id, titolo, posizione) VALUES "
            "('c1', 'p1', 'Lavori', 0), ('c0', 'p1', 'Vuoto', 1);"
            "INSERT INTO righe_computo (id, computo_id, codice, descrizione, um, qty, "
            "prezzo_unitario, posizione) VALUES "
            "('r1', 'c1', 'A.01', 'Scavo', 'm3', 3.5, 10, 0),"
            "('r2', 'c1', '', 'Trasporto', NULL, 1, 0.333, 1),"
            "('r3', 'c1', NULL, 'Extra', 'kg', 3, 0.335, 2);"
            "INSERT INTO misure (id, riga_id, descrizione, parti, lung, larg, hpeso, negativo, "
            "posizione) VALUES "
            "('m1', 'r1', 'Fondazioni', 2, 3, NULL, 1, 0, 0),"
            "('m2', 'r1', 'Rinterro', NULL, 2.5, NULL, NULL, 1, 1),"
            "('m3', 'r3', NULL, NULL, NULL, NULL, NULL, 0, 0);");
    }
    static std::string args(const std::filesystem::path& out, const std::string& id = "c1") {
        return Json{{"computoId", id}, {"outPath", out.string()}}.dump();
    }
    // The blocks of the body, paragraphs as their text and tables as "<table>".
    static std::vector<std::string> blocks(const Json& read) {
        // The order of paragraphs and tables survives here, so a test can state which block
        // follows which; the cells of a table are checked apart.
        std::vector<std::string> out;
        for (const Json& block : read["body"])
            out.push_back(block.contains("tbl") ? "<table>" : docxtest::text_of(block["p"]));
        return out;
    }
    // Returns the first paragraph whose whole text equals the argument, or null if there is none.
    // The pointer leads into `read`, which has to outlive it.
    static const Json* paragraph(const Json& read, const std::string& text) {
        for (const Json& block : read["body"])
            if (block.contains("p") && docxtest::text_of(block["p"]) == text) return &block["p"];
        return nullptr;
    }
};

TEST_F(LibrettoTest, docx_rows_tables_summaries_and_total) {
    const auto out = b.dir / "libretto.docx";
    EXPECT_EQ(b.ok("export_libretto_docx", args(out)), "null");
    const Json read = docxtest::python_docx(out);
    const std::vector<std::string> body = blocks(read);
    const auto at = std::find(body.begin(), body.end(), "Computo: Lavori");
    ASSERT_NE(at, body.end()) << read.dump();
    // The search stops at the bill line, so a title that comes after it does not count.
    EXPECT_NE(std::find(body.begin(), at, "MISURE DEL COMPUTO DI PROGETTO"), at);
    // A row with lines: its table; a row without (and with an empty code): its summary directly.
    const std::vector<std::string> expected = {
        "Computo: Lavori",
        "",
        "1) [A.01] Scavo",
        "<table>",
        "Quantità: 3,5 m3   -   Prezzo: 10,00   -   Importo: 35,00",
        "",
        "2) Trasporto",
        "Quantità: 1    -   Prezzo: 0,333   -   Importo: 0,33",
        "",
        "3) Extra",
        "<table>",
        "Quantità: 3 kg   -   Prezzo: 0,335   -   Importo: 1,01",
        "",
        "Importo complessivo: 36,34"};
    // Stops the test when the body is too short, since the next line builds a vector from a range
    // of this length starting at the bill line.
    ASSERT_GE(body.end() - at, static_cast<long>(expected.size()));
    // The whole run of blocks is compared, so blank paragraphs and order count. Four blanks follow
    // the 1 in the summary of Trasporto: the unit is missing but the blank before it stays.
    EXPECT_EQ(std::vector<std::string>(at, at + static_cast<long>(expected.size())), expected);

    const Json* computo = paragraph(read, "Computo: Lavori");
    EXPECT_EQ(computo->at("runs")[0]["sz"], 20);
    EXPECT_FALSE(computo->at("runs")[0]["b"].get<bool>());
    const Json* titolo = paragraph(read, "1) [A.01] Scavo");
    EXPECT_EQ(titolo->at("runs")[0]["sz"], 20);
    EXPECT_TRUE(titolo->at("runs")[0]["b"].get<bool>());
    const Json* riepilogo =
        paragraph(read, "Quantità: 3,5 m3   -   Prezzo: 10,00   -   Importo: 35,00");
    EXPECT_EQ(riepilogo->at("jc"), "RIGHT");
    EXPECT_EQ(riepilogo->at("runs")[0]["sz"], 18);
    const Json* totale = paragraph(read, "Importo complessivo: 36,34");
    EXPECT_EQ(totale->at("jc"), "RIGHT");
    EXPECT_EQ(totale->at("runs")[0]["sz"], 22);
    EXPECT_TRUE(totale->at("runs")[0]["b"].get<bool>());
    // rfind from position 0 is a prefix test, so whatever follows the label on the signature line
    // is left open.
    EXPECT_TRUE(std::any_of(body.begin(), body.end(), [](const std::string& l) {
        return l.rfind("L'Esecutore", 0) == 0;
    })) << read.dump();

    // The lines' factors as kept, with two decimals at least; empty when absent; the
    // deduction negative.
    const Json* table = nullptr;
    // The null test keeps the first table, the one of Scavo; later tables do not replace it.
    for (const Json& block : read["body"])
        if (block.contains("tbl") && !table) table = &block["tbl"];
    // 3800 + 4 × 1200 + 1400 = 10000 for the six columns.
    EXPECT_EQ((*table)["grid"], Json::parse("[3800,1200,1200,1200,1200,1400]"));
    // The indices run row, cell, paragraph. cell[0] is the first paragraph of a cell, so a second
    // one would go unseen here.
    const auto row = [&](std::size_t i) {
        std::vector<std::string> cells;
        for (const Json& cell : (*table)["rows"][i]) cells.push_back(docxtest::text_of(cell[0]));
        return cells;
    };
    EXPECT_EQ(row(0), (std::vector<std::string>{"Descrizione", "Parti", "Lung.", "Larg.", "H/Peso",
                                                "Parziale"}));
    EXPECT_TRUE((*table)["rows"][0][5][0]["runs"][0]["b"].get<bool>());
    // Fondazioni has no width, yet its partial is 2 × 3 × 1 = 6: a missing factor is left out of
    // the product and not taken as zero.
    EXPECT_EQ(row(1), (std::vector<std::string>{"Fondazioni", "2,00", "3,00", "", "1,00", "6,00"}));
    EXPECT_EQ(row(2), (std::vector<std::string>{"Rinterro", "", "2,50", "", "", "-2,50"}));
    EXPECT_FALSE((*table)["rows"][1][5][0]["runs"][0]["b"].get<bool>());
    EXPECT_EQ((*table)["rows"][1][5][0]["jc"], "RIGHT");
    // A null alignment means the paragraph states none, unlike the partial in the same row.
    EXPECT_EQ((*table)["rows"][1][0][0]["jc"], nullptr);
}

TEST_F(LibrettoTest, docx_registered_verified_and_english) {
    const auto out = b.dir / "libretto.docx";
    // The language is a column of the project, so it has to be set before the command runs.
    b.exec("UPDATE projects SET doc_lang='en'");
    EXPECT_EQ(b.ok("export_libretto_docx", args(out)), "null");
    const Json read = docxtest::python_docx(out);
    const std::vector<std::string> body = blocks(read);
    for (const char* line :
         {"DESIGN BILL MEASUREMENTS", "Bill: Lavori",
          "Quantity: 3.5 m3   -   Rate: 10.00   -   Amount: 35.00", "Total amount: 36.34"})
        EXPECT_NE(std::find(body.begin(), body.end(), line), body.end()) << line;

    const Json rows = b.ok_json("list_documenti_emessi", R"({"projectId":"p1"})");
    ASSERT_EQ(rows.size(), 1u) << rows.dump();
    // The registry keeps the Italian type even though the document is in English.
    EXPECT_EQ(rows[0]["tipo"], "Misure del computo di progetto");
    EXPECT_EQ(rows[0]["computoId"], "c1");
    EXPECT_EQ(rows[0]["nomeFile"], "libretto.docx");
    // Size and digest are taken from the file on disk, so the registry entry has to describe the
    // bytes actually written.
    EXPECT_EQ(rows[0]["byte"], std::filesystem::file_size(out));
    // sha256sum prints the digest first and the file name after it; a SHA-256 is 64 hexadecimal
    // digits long.
    const std::string sha = docxtest::run_command("sha256sum '" + out.string() + "'");
    EXPECT_EQ(rows[0]["sha256"], sha.substr(0, 64));
    const Json esito =
        b.ok_json("verifica_documento", Json{{"projectId", "p1"}, {"path", out.string()}}.dump());
    EXPECT_EQ(esito["esito"], "originale");
    EXPECT_EQ(esito["tipo"], "Misure del computo di progetto");

    // The workbook is not registered.
    EXPECT_EQ(b.ok("export_libretto_xlsx", args(b.dir / "l.xlsx")), "null");
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM documenti_emessi"), 1);
}

TEST_F(LibrettoTest, xlsx_lines_and_summary) {
    const auto out = b.dir / "libretto.xlsx";
    EXPECT_EQ(b.ok("export_libretto_xlsx", args(out)), "null");
    // The second argument picks the sheet: 0 is Misure, 1 is Riepilogo.
    const Json m = docxtest::openpyxl(out, 0);
    EXPECT_EQ(m["sheets"], Json::parse(R"(["Misure","Riepilogo"])"));
    EXPECT_NEAR(m["widths"]["B"].get<double>(), 45, 0.75);
    EXPECT_NEAR(m["widths"]["D"].get<double>(), 28, 0.75);
    // A reference into m, so m has to stay alive as long as c is used.
    const Json& c = m["cells"];
    const char* headings[] = {"Codice", "Descrizione", "U.M.",   "Misura",  "Parti",
                              "Lung.",  "Larg.",       "H/Peso", "Parziale"};
    for (int i = 0; i < 9; ++i) {
        // The column letter comes from the index: 0 gives A1, 8 gives I1.
        const std::string cell = std::string(1, static_cast<char>('A' + i)) + "1";
        EXPECT_EQ(c[cell]["v"], headings[i]);
        EXPECT_TRUE(c[cell]["b"].get<bool>());
    }
    // One line per measurement line with the row repeated; a factor left out stays empty.
    EXPECT_EQ(c["A2"]["v"], "A.01");
    EXPECT_EQ(c["B2"]["v"], "Scavo");
    EXPECT_EQ(c["C2"]["v"], "m3");
    EXPECT_EQ(c["D2"]["v"], "Fondazioni");
    EXPECT_EQ(c["E2"]["v"], 2);
    EXPECT_EQ(c["E2"]["fmt"], "0.00#");
    // G is the width, NULL in m1: the cell must not exist at all, rather than hold 0 or an empty
    // text.
    EXPECT_FALSE(c.contains("G2"));
    EXPECT_EQ(c["I2"]["v"], 6);
    EXPECT_EQ(c["A3"]["v"], "A.01");
    EXPECT_FALSE(c.contains("E3"));
    EXPECT_EQ(c["I3"]["v"], -2.5);
    // A row without lines: code, description and unit only.
    EXPECT_EQ(c["B4"]["v"], "Trasporto");
    EXPECT_FALSE(c.contains("D4") || c.contains("I4"));
    EXPECT_EQ(c["B5"]["v"], "Extra");
    // A line without a factor has a partial of 0, where a product of nothing could pass for 1.
    EXPECT_EQ(c["I5"]["v"], 0);
    // Sheet rows 2 to 5 hold the two lines of r1, the row without lines and the one line of r3; no
    // total follows.
    EXPECT_FALSE(c.contains("A6") || c.contains("B6"));

    // The cells are copied out, because the value returned by openpyxl ends with this statement.
    const Json s = docxtest::openpyxl(out, 1)["cells"];
    EXPECT_EQ(s["F1"]["v"], "Importo");
    EXPECT_EQ(s["D2"]["v"], 3.5);
    EXPECT_EQ(s["E2"]["fmt"], "#,##0.00##\u00A0€");
    EXPECT_EQ(s["F2"]["v"], 35);
    EXPECT_EQ(s["F3"]["v"], 0.33);
    // 3 × 0.335 is 1.005: the row's amount in cents, as the Word book prints it.
    EXPECT_EQ(s["F4"]["v"], 1.01);
    // A blank row separates the items from the total: heading, three items and the blank put the
    // total at row 6.
    EXPECT_FALSE(s.contains("E5") || s.contains("F5"));
    EXPECT_EQ(s["E6"]["v"], "Totale");
    EXPECT_TRUE(s["E6"]["b"].get<bool>());
    EXPECT_EQ(s["F6"]["v"], 36.34);
    EXPECT_EQ(s["F6"]["fmt"], "#,##0.00\u00A0€");
    for (const Json* cells : {&c, &s})
        for (auto it = cells->begin(); it != cells->end(); ++it)
            EXPECT_FALSE(it.value()["f"].get<bool>());
}

// Factors and partials of three decimals: the PDF, the Word book and the workbook show the same
// figures, the stored ones with two decimals at least.
TEST_F(LibrettoTest, three_decimal_factors_are_the_same_in_the_three_forms) {
    // 1 × 12.35 × 0.8 × 1.105 is 10.9174, stored as 10.917. The amount tells which of the two is
    // priced: 10.917 × 18.745 = 204.639 gives 204.64, while 10.9174 would give 204.647 and so
    // 204.65. The row goes into c0, empty until now, so it is alone in its book.
    b.exec(
        "INSERT INTO righe_computo (id, computo_id, codice, descrizione, um, qty, "
        "prezzo_unitario, posizione) VALUES ('r9', 'c0', 'B.02', 'Massetto', 'm3', 10.917, 18.745, "
        "0);"
        "INSERT INTO misure (id, riga_id, descrizione, parti, lung, larg, hpeso, negativo, "
        "posizione) VALUES ('m9', 'r9', 'Sala', 1, 12.35, 0.8, 1.105, 0, 0);");
    const auto pdf = b.dir / "tre.pdf";
    EXPECT_EQ(b.ok("export_libretto_pdf", args(pdf, "c0")), "null");
    const auto words = pdftest::words_of(pdf);
    const auto sala = pdftest::find_word(words, "Sala");
    ASSERT_TRUE(sala);
    // Padding to two decimals turns 0.8 into 0,80, while 1.105 keeps its third digit.
    EXPECT_EQ(pdftest::line_of(words, *sala), "Sala 1,00 × 12,35 × 0,80 × 1,105 = 10,917");
    EXPECT_NE(pdftest::text_of(pdf).find("SOMMANO m3 = 10,917"), std::string::npos);

    const auto docx = b.dir / "tre.docx";
    EXPECT_EQ(b.ok("export_libretto_docx", args(docx, "c0")), "null");
    const Json read = docxtest::python_docx(docx);
    const Json* table = nullptr;
    for (const Json& block : read["body"])
        if (block.contains("tbl") && !table) table = &block["tbl"];
    ASSERT_NE(table, nullptr);
    std::vector<std::string> cells;
    for (const Json& cell : (*table)["rows"][1]) cells.push_back(docxtest::text_of(cell[0]));
    EXPECT_EQ(cells,
              (std::vector<std::string>{"Sala", "1,00", "12,35", "0,80", "1,105", "10,917"}));
    const std::vector<std::string> body = blocks(read);
    EXPECT_NE(std::find(body.begin(), body.end(),
                        "Quantità: 10,917 m3   -   Prezzo: 18,745   -   Importo: 204,64"),
              body.end())
        << read.dump();

    const auto xlsx = b.dir / "tre.xlsx";
    EXPECT_EQ(b.ok("export_libretto_xlsx", args(xlsx, "c0")), "null");
    const Json c = docxtest::openpyxl(xlsx, 0)["cells"];
    EXPECT_EQ(c["H2"]["v"], 1.105);
    // The partial is 10,9174 at three decimals: the cell holds what the papers print and add.
    EXPECT_EQ(c["I2"]["v"], 10.917);
    // This format forces two decimals and shows a third when there is one, which matches the rule
    // of the printed forms.
    for (const char* cell : {"E2", "F2", "G2", "H2", "I2"}) EXPECT_EQ(c[cell]["fmt"], "0.00#");
    const Json s = docxtest::openpyxl(xlsx, 1)["cells"];
    EXPECT_EQ(s["E2"]["v"], 18.745);
    EXPECT_EQ(s["F2"]["v"], 204.64);
}

TEST_F(LibrettoTest, empty_bill_in_both_documents) {
    const auto docx = b.dir / "vuoto.docx";
    EXPECT_EQ(b.ok("export_libretto_docx", args(docx, "c0")), "null");
    const std::vector<std::string> body = blocks(docxtest::python_docx(docx));
    const auto at = std::find(body.begin(), body.end(), "Computo: Vuoto");
    ASSERT_LE(at + 3, body.end());
    // Without rows the total comes straight after the blank block and prints 0,00 instead of being
    // left out.
    EXPECT_EQ(std::vector<std::string>(at, at + 3),
              (std::vector<std::string>{"Computo: Vuoto", "", "Importo complessivo: 0,00"}));

    const auto xlsx = b.dir / "vuoto.xlsx";
    EXPECT_EQ(b.ok("export_libretto_xlsx", args(xlsx, "c0")), "null");
    const Json m = docxtest::openpyxl(xlsx, 0)["cells"];
    // Nine cells are the nine headings, so no line was written.
    EXPECT_EQ(m.size(), 9u) << m.dump();
    const Json s = docxtest::openpyxl(xlsx, 1)["cells"];
    // Six headings plus the label and the amount of the total make eight. The total stands at row
    // 3 here and at row 6 with three items, so its row is the item count plus 3.
    EXPECT_EQ(s.size(), 8u) << s.dump();
    EXPECT_EQ(s["E3"]["v"], "Totale");
    EXPECT_EQ(s["F3"]["v"], 0);
}

TEST_F(LibrettoTest, pdf_headings_lines_sommano_registered_and_verified) {
    const auto out = b.dir / "libretto.pdf";
    EXPECT_EQ(b.ok("export_libretto_pdf", args(out)), "null");
    const pdftest::Pdfa pdfa = pdftest::expect_pdfa(out);
    EXPECT_EQ(pdfa.info_title, "Misure del computo di progetto");
    const std::string text = pdftest::text_of(out);
    for (const char* atteso : {"MISURE DEL COMPUTO DI PROGETTO", "Lavori"})
        EXPECT_NE(text.find(atteso), std::string::npos) << atteso << "\n" << text;
    const auto words = pdftest::words_of(out);
    // A missing word is reported here and replaced by an empty Parola, so the test can go on
    // without reading an empty optional.
    const auto w = [&](const std::string& t) {
        auto found = pdftest::find_word(words, t);
        EXPECT_TRUE(found) << t;
        return found.value_or(pdftest::Parola{});
    };
    // The headings at x 20: with the code first, without it the description.
    EXPECT_NEAR(w("A.01").x_mm, 20, 0.3);
    EXPECT_EQ(pdftest::line_of(words, w("A.01")), "A.01 Scavo");
    EXPECT_NEAR(w("Trasporto").x_mm, 20, 0.3);
    // The lines at x 41 (after two blanks), factors joined by ×; negative; without factors.
    EXPECT_EQ(pdftest::line_of(words, w("Fondazioni")), "Fondazioni 2,00 × 3,00 × 1,00 = 6,00");
    EXPECT_NEAR(w("Fondazioni").x_mm, 42.6, 0.4);
    // The factor is printed without a sign; the deduction shows in the partial alone.
    EXPECT_EQ(pdftest::line_of(words, w("Rinterro")), "Rinterro 2,50 = -2,50");
    // Heights are measured from the bottom of the page, so below means a smaller value. The 0.5 mm
    // margin keeps words of the same line out. Without a match an empty Parola comes back, and the
    // comparison of its line then fails.
    const auto sommano = [&](double after_y) {  // the first SOMMANO line below `after_y`
        for (const auto& o : words)
            if (o.text == "SOMMANO" && o.bottom_mm < after_y - 0.5) return o;
        return pdftest::Parola{};
    };
    const pdftest::Parola s1 = sommano(w("Rinterro").bottom_mm);
    // The quantity shows as 3,5, without the padding to two decimals that the partials get.
    EXPECT_EQ(pdftest::line_of(words, s1), "SOMMANO m3 = 3,5");
    // The SOMMANO line ends at 195 mm; a row without lines has it 3.6 mm under its heading.
    const pdftest::Parola s2 = sommano(w("Trasporto").bottom_mm + 0.5);
    // Without a unit the equals sign follows SOMMANO directly.
    EXPECT_EQ(pdftest::line_of(words, s2), "SOMMANO = 1");
    // Right-aligned by the engine's width estimate (half the size a character): the line of
    // 14 characters starts 14 × 4 pt before 195 mm.
    EXPECT_NEAR(s2.x_mm, 195 - 14 * 4 / 2.834646, 0.3);
    // The upper line has the larger height, so heading minus SOMMANO gives a positive distance.
    EXPECT_NEAR(w("Trasporto").baseline(8) - s2.baseline(8), 3.6, 0.1);
    const pdftest::Parola s3 = sommano(w("Extra").bottom_mm);
    // The 3 is the stored quantity: the only line of this row has no factor and adds nothing.
    EXPECT_EQ(pdftest::line_of(words, s3), "SOMMANO kg = 3");
    EXPECT_NE(text.find("= 0,00"), std::string::npos) << text;  // the line without factors

    const Json rows = b.ok_json("list_documenti_emessi", R"({"projectId":"p1"})");
    // This test has exported just the PDF so far, hence one entry.
    ASSERT_EQ(rows.size(), 1u) << rows.dump();
    EXPECT_EQ(rows[0]["tipo"], "Misure del computo di progetto");
    EXPECT_EQ(rows[0]["computoId"], "c1");
    EXPECT_EQ(rows[0]["nomeFile"], "libretto.pdf");
    EXPECT_EQ(rows[0]["byte"], std::filesystem::file_size(out));
    const Json esito =
        b.ok_json("verifica_documento", Json{{"projectId", "p1"}, {"path", out.string()}}.dump());
    EXPECT_EQ(esito["esito"], "originale");

    // English: the texts and separators follow the language, the metadata title does not.
    b.exec("UPDATE projects SET doc_lang='en'");
    const auto en = b.dir / "book.pdf";
    EXPECT_EQ(b.ok("export_libretto_pdf", args(en)), "null");
    EXPECT_EQ(pdftest::expect_pdfa(en).info_title, "Misure del computo di progetto");
    const std::string t_en = pdftest::text_of(en);
    for (const char* atteso : {"DESIGN BILL MEASUREMENTS", "TOTAL m3 = 3.5", "2.00 × 3.00"})
        EXPECT_NE(t_en.find(atteso), std::string::npos) << atteso << "\n" << t_en;

    // A bill without rows: the header and the signatures only.
    const auto vuoto = b.dir / "vuoto.pdf";
    EXPECT_EQ(b.ok("export_libretto_pdf", args(vuoto, "c0")), "null");
    const std::string t_vuoto = pdftest::text_of(vuoto);
    // The project is still in English here, so the absent quantity line has to be looked for under
    // its English word.
    EXPECT_EQ(t_vuoto.find("TOTAL "), std::string::npos) << t_vuoto;
    EXPECT_NE(t_vuoto.find("Vuoto"), std::string::npos) << t_vuoto;
}

TEST_F(LibrettoTest, pdf_long_books_break_pages_and_draw_nothing_below_the_limit) {
    // 60 rows of three-line headings and five lines each: several pages, breaks everywhere.
    std::string sql;
    // Each row has five lines of one part, which match its quantity of 5, and 30 words of
    // description so that the heading wraps. The line texts carry the numbers of row and line, so
    // the last one in the book is M59x4.
    for (int i = 0; i < 60; ++i) {
        const std::string id = "L" + std::to_string(i);
        std::string descrizione;
        for (int k = 0; k < 30; ++k) descrizione += "parola" + std::to_string(k) + " ";
        sql +=
            "INSERT INTO righe_computo (id, computo_id, codice, descrizione, um, qty, "
            "prezzo_unitario, posizione) VALUES ('" +
            id + "', 'c0', 'C" + std::to_string(i) + "', '" + descrizione + "', 'm', 5, 1, " +
            std::to_string(i) + ");";
        for (int k = 0; k < 5; ++k)
            sql +=
                "INSERT INTO misure (id, riga_id, descrizione, parti, negativo, posizione) "
                "VALUES ('" +
                id + "m" + std::to_string(k) + "', '" + id + "', 'M" + std::to_string(i) + "x" +
                std::to_string(k) + "', 1, 0, " + std::to_string(k) + ");";
    }
    b.exec(sql);
    const auto out = b.dir / "lungo.pdf";
    EXPECT_EQ(b.ok("export_libretto_pdf", args(out, "c0")), "null");
    // qpdf ends with 0 when it finds neither errors nor warnings, so the exit status is enough and
    // its output is dropped.
    EXPECT_EQ(pdftest::run("qpdf --check " + pdftest::quote(out) + " >/dev/null 2>&1").status, 0);
    const auto words = pdftest::words_of(out);
    int pagine = 0;
    for (const auto& w : words) {
        pagine = std::max(pagine, w.page);
        // Between the footer (its texts near 9 mm) and 18 mm nothing of the body.
        EXPECT_FALSE(w.baseline(8) > 10.5 && w.baseline(8) < 17.9)
            << w.text << " p" << w.page << " y " << w.baseline(8);
    }
    EXPECT_GE(pagine, 5);
    // Every row's SOMMANO line is there, and the last measurement before it.
    int sommano = 0;
    // The comparison adds 1 or 0 for each word, so a closing line lost or repeated at a page break
    // changes the count.
    for (const auto& w : words) sommano += w.text == "SOMMANO";
    EXPECT_EQ(sommano, 60);
    EXPECT_TRUE(pdftest::find_word(words, "M59x4"));
}

TEST_F(LibrettoTest, failures_write_and_register_nothing) {
    for (const char* cmd :
         {"export_libretto_pdf", "export_libretto_docx", "export_libretto_xlsx"}) {
        // The three commands share this path, so a file left by one of them would also fail the
        // check of the next.
        const auto out = b.dir / "x.out";
        EXPECT_EQ(b.error(cmd, args(out, "nope")), "risorsa non trovata: computo nope");
        EXPECT_FALSE(std::filesystem::exists(out));
        // The bill c1 exists, so the failure comes from the missing directory. The text after the
        // prefix is left open.
        EXPECT_EQ(b.error(cmd, args(b.dir / "manca" / "x.out")).rfind("errore I/O: ", 0), 0u)
            << cmd;
    }
    // This matters for the PDF and Word commands, which register a document when they succeed.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM documenti_emessi"), 0);
    // A relative path is refused with a message of its own and not as an I/O failure.
    EXPECT_EQ(b.error("export_libretto_pdf", args("relativo.pdf")),
              "errore: percorso non assoluto: relativo.pdf");
}

}  // namespace
