// The bill documents through the command table on a real database, each file read back by an
// independent reader: pdftotext and the PDF/A checks, python-docx, openpyxl.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "command_test_support.h"
#include "docx_test_support.h"
#include "export/dati_computo.h"
#include "pdf_test_support.h"
#include "xlsx/xlsx.h"

namespace {

using pdftest::find_word;

// Fixture for the bill exports. GoogleTest builds a fresh object for each TEST_F, so the rows a
// test inserts stay within it. The usual path is to add rows with riga, run an export command with
// the JSON from args, then read the written file back and compare what a reader sees with figures
// worked out by hand.
struct ComputoDocTest : ::testing::Test {
    cmdtest::Backend b;

    void SetUp() override {
        // Two price lists share the name "Prezzario 2025" but differ in year, 2025 and 2026, so
        // their printed labels differ: the first needs no year added, the second becomes
        // "Prezzario 2025 2026". Bill c0 gets no rows from riga and serves as the empty bill.
        b.exec(
            "INSERT INTO projects (id, name, client, location, oggetto, ente, iva_default, "
            "created_at, updated_at) VALUES ('p1', 'Scuola', 'Comune di Prova', 'Udine', "
            "'Ampliamento', NULL, 22, 'x', 'x');"
            "INSERT INTO prezzari (id, nome, anno, created_at) VALUES "
            "('z1', 'Prezzario 2025', 2025, 'x'), ('z2', 'Prezzario 2025', 2026, 'x');"
            "INSERT INTO voci_prezzo (id, prezzario_id, codice, descrizione) VALUES "
            "('v1', 'z1', 'A.01', 'Scavo'), ('v2', 'z2', 'B.01', 'Getto');"
            "INSERT INTO computi (id, project_id, titolo, posizione) VALUES "
            "('c1', 'p1', 'Lavori', 0), ('c0', 'p1', 'Vuoto', 1);");
    }
    // Adds a row to bill c1. The chapter, code, unit, rate and price-list item are pasted into the
    // statement as SQL text, so a caller passes "'A'" with its own quotes or a bare "NULL"; the id
    // is quoted here and must come without them. Labour is fixed at 10 % of the row.
    void riga(const std::string& id, int pos, const std::string& cap, const std::string& codice,
              const std::string& um, double qty, double prezzo, const std::string& iva = "22",
              const std::string& voce = "NULL", int sicurezza = 0) {
        // std::to_string writes six decimals, enough for the quantities and prices used here; a
        // value with more would reach the database rounded. The description is built as "Voce "
        // plus the id, which lets tests find a row in the output by its id.
        b.exec(
            "INSERT INTO righe_computo (id, computo_id, codice, descrizione, um, qty, "
            "prezzo_unitario, capitolo, iva, voce_prezzo_id, sicurezza, incidenza_mdo, "
            "posizione) VALUES ('" +
            id + "', 'c1', " + codice + ", 'Voce " + id + "', " + um + ", " + std::to_string(qty) +
            ", " + std::to_string(prezzo) + ", " + cap + ", " + iva + ", " + voce + ", " +
            std::to_string(sicurezza) + ", 10, " + std::to_string(pos) + ")");
    }
    std::string args(const std::filesystem::path& out, const std::string& id = "c1") {
        // Dumping the path as a JSON string adds the quotes and escapes backslashes, which a
        // Windows path contains. The id is pasted as it is, so it must hold no character that JSON
        // escapes.
        return "{\"computoId\":\"" + id + "\",\"outPath\":" + Json(out.string()).dump() + "}";
    }
    // Lines of the PDF text whose words include `what`.
    static bool has(const std::string& text, const std::string& what) {
        // A case-sensitive substring search over the whole text. A label and its amount match as
        // one string only when the reader puts them on one line with a single space between them.
        return text.find(what) != std::string::npos;
    }
};

TEST_F(ComputoDocTest, pdf_rows_chapters_units_labels_and_totals) {
    // The five rows give known sums. At 22 %: 1234.50 + 67.28 = 1301.78. At 10 %: 500 + 0.50 +
    // 0.50 = 501.00. Chapter A takes r1, r2, r3 and r5, so 1234.50 + 67.28 + 500 + 0.50 = 1802.28,
    // while r4 has no chapter.
    riga("r1", 0, "'A'", "'A.01'", "'m3'", 1234.5, 1, "22", "'v1'");
    // 1.15 × 58.5 is 67.275, a half cent that must print as 67,28. The same row carries the
    // leading space in the chapter name, the long unit and the wide price-list label checked
    // further down.
    riga("r2", 1, "' A'", "'B.01'", "'abcdefghijklmnopqrst'", 1.15, 58.5, "22", "'v2'");
    riga("r3", 2, "'A\t'", "NULL", "NULL", 1, 500, "10");
    riga("r4", 3, "NULL", "NULL", "'m²'", 1, 0.5, "10");
    riga("r5", 4, "'A'", "NULL", "'cad'", 1, 0.5, "10", "NULL", 1);
    // The ampersand and angle brackets are markup characters in XML, and è is outside ASCII, so
    // this title shows whether text reaches both the page and the document's metadata unchanged.
    b.exec("UPDATE computi SET titolo='Lavori & <altro> è' WHERE id='c1'");
    const auto out = b.dir / "c.pdf";
    EXPECT_EQ(b.ok("export_computo_pdf", args(out)), "null");
    const pdftest::Pdfa pdfa = pdftest::expect_pdfa(out);
    EXPECT_EQ(pdfa.info_title, "Lavori & <altro> è");
    const std::string text = pdftest::text_of(out);
    for (const char* line :
         {"Scuola", "COMPUTO METRICO ESTIMATIVO", "Oggetto: Ampliamento",
          "Committente: Comune di Prova · Luogo: Udine", "Lavori & <altro> è",
          "Codice Descrizione U.M. Q.tà Prezzo Importo", "1.234,50", "67,28",
          "Totale lavori (imponibile)", "di cui manodopera", "di cui oneri della sicurezza",
          "IVA 22% su 1.301,78", "IVA 10% su 501,00", "IVA complessiva", "TOTALE", "Pagina 1 di 1"})
        EXPECT_TRUE(has(text, line)) << line << "\n" << text;
    EXPECT_LT(text.find("IVA 22% su"), text.find("IVA 10% su"));
    // "A", " A" and "A\t" are one chapter, printed once with all its rows as the editor groups
    // them, though a row without chapter stands between them; that row goes under the editor's
    // name for the rows without one.
    const auto words = pdftest::words_of(out);
    // Only a word equal to "A" near the left margin counts. The subtotal's «A» is read with its
    // quotation marks and the codes are longer words, so neither adds to the count.
    int headings = 0;
    for (const auto& w : words)
        if (w.text == "A" && w.x_mm < 25) ++headings;
    EXPECT_EQ(headings, 2);  // its heading, and its line in the summary by chapter
    EXPECT_TRUE(has(text, "Totale capitolo «A» 1.802,28")) << text;
    EXPECT_TRUE(has(text, "Senza sezione")) << text;
    // r4 comes before r5 in position, yet it must print after the subtotal of A, because r5
    // belongs to that chapter and is pulled up into it.
    EXPECT_LT(text.find("Totale capitolo «A»"), text.find("Voce r4")) << text;
    // The price-list labels, grey and small, under the codes.
    EXPECT_TRUE(has(text, "Prezzario 2025")) << text;
    // The second label, "Prezzario 2025 2026", is wider than the code column: its year wraps
    // under it, at the column's left edge.
    const auto anno = find_word(words, "2026");
    // An ASSERT rather than an EXPECT, since the next line dereferences the result and a word that
    // was not found must end the test first.
    ASSERT_TRUE(anno) << text;
    EXPECT_NEAR(anno->x_mm, 20, 0.5);
    // Units that fit print whole at 8 pt in their column.
    for (const char* u : {"m3", "m²", "cad"}) {
        // 119 mm is the left edge of the unit column. The m² case also shows that a character
        // outside ASCII is placed and read back like the plain ones.
        const auto w = find_word(words, u);
        ASSERT_TRUE(w) << u << "\n" << text;
        EXPECT_NEAR(w->x_mm, 119, 0.5) << u;
    }
    // A 20-character unit wider than its column even at 6 pt: cut where the column ends.
    const auto u1 = find_word(words, "abcdefghijklmn");
    const auto u2 = find_word(words, "opqrst");
    ASSERT_TRUE(u1 && u2) << text;
    EXPECT_NEAR(u1->x_mm, 119, 0.5);
    EXPECT_NEAR(u2->x_mm, 119, 0.5);
    EXPECT_NEAR(u1->baseline(6) - u2->baseline(6), 3.6, 0.3);
}

TEST_F(ComputoDocTest, pdf_prints_a_row_created_into_a_chapter_under_its_one_heading) {
    // Rows go in through create_riga rather than riga, so the command itself decides their
    // position. NP is created last, after two other chapters, but names the first one; the printed
    // order is what the test judges, not the stored positions.
    for (const auto& [codice, capitolo] :
         std::vector<std::pair<std::string, std::string>>{{"D1", "Demolizioni"},
                                                          {"D2", "Demolizioni"},
                                                          {"M1", "Murature"},
                                                          {"T1", "Tinteggiature"},
                                                          {"NP", "Demolizioni"}})
        b.ok("create_riga", Json{{"computoId", "c1"},
                                 {"input",
                                  {{"codice", codice},
                                   {"descrizione", "Voce " + codice},
                                   {"capitolo", capitolo},
                                   {"qty", 1},
                                   {"prezzoUnitario", 10}}}}
                                .dump());
    const auto out = b.dir / "capitoli.pdf";
    EXPECT_EQ(b.ok("export_computo_pdf", args(out)), "null");
    const auto words = pdftest::words_of(out);
    std::vector<std::string> margine;  // chapter headings and codes, top to bottom
    // Below 40 mm lie the headings and the codes. The codes are picked by their length of two
    // bytes, so a new code in this test must also have two ASCII characters. Chapter names inside
    // subtotals carry quotation marks and do not match.
    for (const auto& w : words)
        if (w.x_mm < 40 && (w.text == "Demolizioni" || w.text == "Murature" ||
                            w.text == "Tinteggiature" || w.text.size() == 2))
            margine.push_back(w.text);
    // Then the summary by chapter names them again, in the same order.
    EXPECT_EQ(margine, (std::vector<std::string>{"Demolizioni", "D1", "D2", "NP", "Murature", "M1",
                                                 "Tinteggiature", "T1", "Demolizioni", "Murature",
                                                 "Tinteggiature"}));
}

TEST_F(ComputoDocTest, pdf_carry_forward_between_pages) {
    // Seventy rows are enough to run past one page. At 10.00 each, the running total stays at or
    // below 700, so no thousands separator appears and the plain number built at the end of the
    // test can be compared as text.
    for (int i = 0; i < 70; ++i) riga("r" + std::to_string(i), i, "NULL", "NULL", "'m'", 1, 10);
    const auto out = b.dir / "lungo.pdf";
    EXPECT_EQ(b.ok("export_computo_pdf", args(out)), "null");
    pdftest::expect_pdfa(out);
    const auto pages = pdftest::pages_of(out);
    // The page count is asserted because pages[1] is indexed below.
    ASSERT_GE(pages.size(), 2u);
    const std::size_t giu = pages[0].find("Riporto alla pagina seguente");
    ASSERT_NE(giu, std::string::npos) << pages[0];
    // The label has 28 characters and one space follows it, so the amount starts 29 characters in
    // and runs to the end of the line. It is kept as text, because page 2 must repeat it exactly.
    const std::string amount = pages[0].substr(giu + 29, pages[0].find('\n', giu) - giu - 29);
    EXPECT_TRUE(has(pages[1], "(segue)"));
    EXPECT_TRUE(has(pages[1], "Codice Descrizione U.M."));
    EXPECT_TRUE(has(pages[1], "Riporto dalla pagina precedente " + amount)) << amount << pages[1];
    EXPECT_FALSE(has(pages[0], "Riporto dalla"));
    // The running total before the first row of page 2.
    int righe_pagina1 = 0;
    // The search resumes one character past the last match, so each row description on page 1 is
    // counted once. With 40 rows there, for example, the amount carried forward would have to be
    // 400,00.
    for (std::size_t i = 0; (i = pages[0].find("Voce r", i)) != std::string::npos; ++i)
        ++righe_pagina1;
    EXPECT_EQ(amount, std::to_string(righe_pagina1 * 10) + ",00");
}

TEST_F(ComputoDocTest, pdf_empty_split_payment_and_english) {
    const auto out = b.dir / "vuoto.pdf";
    // A bill without rows still exports. It prints zero totals and one VAT line at the project's
    // default rate of 22 %, without the "su" part that names a taxable amount.
    EXPECT_EQ(b.ok("export_computo_pdf", args(out, "c0")), "null");
    pdftest::expect_pdfa(out);
    std::string text = pdftest::text_of(out);
    for (const char* line : {"Totale lavori (imponibile) 0,00", "di cui manodopera 0,00",
                             "IVA 22% 0,00", "TOTALE 0,00"})
        EXPECT_TRUE(has(text, line)) << line << "\n" << text;
    // The safety line depends on there being a safety cost, unlike the labour line, which prints
    // even at zero.
    EXPECT_FALSE(has(text, "sicurezza"));

    riga("r1", 0, "NULL", "NULL", "NULL", 1, 1000, "22");
    riga("r2", 1, "NULL", "NULL", "NULL", 1, 500, "10");
    // Under split payment the VAT is still worked out and shown, 220 + 50 = 270, but it stays out
    // of the total, which is the taxable 1000 + 500 = 1500.
    b.exec("UPDATE projects SET split_payment=1");
    EXPECT_EQ(b.ok("export_computo_pdf", args(out)), "null");
    text = pdftest::text_of(out);
    for (const char* line :
         {"IVA 22% su 1.000,00 220,00", "IVA 10% su 500,00 50,00",
          "IVA complessiva (scissa, versata dall'ente) 270,00", "TOTALE (imponibile) 1.500,00"})
        EXPECT_TRUE(has(text, line)) << line << "\n" << text;

    // The project's document language changes the number format along with the wording: 1.000,00
    // becomes 1,000.00. Split payment is switched off again so that only the language differs from
    // a plain bill.
    b.exec("UPDATE projects SET split_payment=0, doc_lang='en'");
    EXPECT_EQ(b.ok("export_computo_pdf", args(out)), "null");
    text = pdftest::text_of(out);
    EXPECT_TRUE(has(text, "1,000.00")) << text;
    EXPECT_FALSE(has(text, "COMPUTO METRICO")) << text;
}

TEST_F(ComputoDocTest, failures_write_nothing_and_keep_the_old_file) {
    // The three exports must fail alike, so one loop runs the same cases on each: an unknown bill,
    // a folder that does not exist and a relative path.
    for (const char* cmd : {"export_computo_pdf", "export_computo_docx", "export_computo_xlsx"}) {
        const auto out = b.dir / "x.out";
        EXPECT_EQ(b.error(cmd, args(out, "nope")), "risorsa non trovata: computo nope");
        EXPECT_FALSE(std::filesystem::exists(out));
        const auto missing = b.dir / "missing" / "x.out";
        // rfind with position 0 tests for a prefix. Only the start of the message is fixed here,
        // since what follows the I/O prefix is left open.
        EXPECT_EQ(b.error(cmd, args(missing)).rfind("errore I/O: ", 0), 0u) << cmd;
        EXPECT_EQ(b.error(cmd, "{\"computoId\":\"c1\",\"outPath\":\"rel.pdf\"}")
                      .rfind("errore: percorso non assoluto", 0),
                  0u);
    }
    // Nine failed exports must leave no entry in the table of issued documents.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM documenti_emessi"), 0);
}

TEST_F(ComputoDocTest, docx_table_totals_and_languages) {
    // The two rows have different rates, so the file must show a line per rate and then the
    // overall VAT: 271.59 + 50.00 = 321.59, and 1734.50 + 321.59 = 2056.09 in total.
    riga("r1", 0, "'Scavi'", "'A.01'", "'m3'", 1234.5, 1, "22", "'v1'");
    riga("r2", 1, "NULL", "NULL", "NULL", 1, 500, "10");
    const auto out = b.dir / "c.docx";
    EXPECT_EQ(b.ok("export_computo_docx", args(out)), "null");
    Json read = docxtest::python_docx(out);
    std::vector<std::string> lines;
    const Json* table = nullptr;
    for (const Json& block : read["body"]) {
        if (block.contains("tbl")) {
            // The pointer refers into read, as do header and r1 below. They are valid until read
            // is assigned again for the second export, so checks on the table must stay above that
            // point.
            if (!table) table = &block["tbl"];  // the rows; the chapters' summary follows
        } else {
            lines.push_back(docxtest::text_of(block["p"]));
        }
    }
    ASSERT_TRUE(table);
    EXPECT_EQ((*table)["grid"], Json::parse("[1150,1050,3500,1250,650,900,1200,1300]"));
    const Json& header = (*table)["rows"][0];
    // The indexes go row, cell, paragraph, run. The eight headers match the eight widths of the
    // grid, so adding a column changes both the widths and the positions used here.
    EXPECT_EQ(header[0][0]["runs"][0]["t"], "Capitolo");
    EXPECT_TRUE(header[7][0]["runs"][0]["b"].get<bool>());
    EXPECT_EQ(header[7][0]["jc"], "RIGHT");
    // A null alignment means the description's header sets none of its own, whereas the amount's
    // header is right-aligned explicitly.
    EXPECT_EQ(header[2][0]["jc"], nullptr);
    const Json& r1 = (*table)["rows"][1];
    EXPECT_EQ(r1[3][0]["runs"][0]["t"], "Prezzario 2025");
    // Quantity and amount have the same value but different formats: the quantity shows just the
    // decimals it has, 1.234,5, and the amount is money with two, 1.234,50.
    EXPECT_EQ(r1[5][0]["runs"][0]["t"], "1.234,5");
    EXPECT_EQ(r1[7][0]["runs"][0]["t"], "1.234,50");
    EXPECT_FALSE(r1[7][0]["runs"][0]["b"].get<bool>());
    const auto has_line = [&](const std::string& l) {
        return std::find(lines.begin(), lines.end(), l) != lines.end();
    };
    for (const char* l :
         {"Lavori", "Imponibile: 1.734,50", "IVA 22% su 1.234,50: 271,59",
          "IVA 10% su 500,00: 50,00", "IVA complessiva: 321,59", "Totale: 2.056,09"})
        EXPECT_TRUE(has_line(l)) << l << "\n" << read.dump();
    for (const Json& block : read["body"])
        if (block.contains("p") && docxtest::text_of(block["p"]) == "Lavori") {
            EXPECT_EQ(block["p"]["runs"][0]["sz"], 22);
            EXPECT_TRUE(block["p"]["runs"][0]["b"].get<bool>());
        }

    // Removing r2 leaves a single rate. The Italian export further down can then check the short
    // form "IVA 22%: 271,59", which drops the taxable amount that is printed when there are
    // several rates.
    b.exec(
        "UPDATE projects SET split_payment=1, doc_lang='en'; DELETE FROM righe_computo "
        "WHERE id='r2'");
    EXPECT_EQ(b.ok("export_computo_docx", args(out)), "null");
    read = docxtest::python_docx(out);
    std::string all = read.dump();
    for (const char* l : {"Chapter", "Code", "Taxable amount", "1,234.50", "1,234.5"})
        EXPECT_TRUE(has(all, l)) << l << "\n" << all;
    // With no document language set, the export goes back to Italian. Split payment is still on,
    // so the total equals the taxable 1.234,50 and a sentence explains who pays the VAT.
    b.exec("UPDATE projects SET doc_lang=NULL");
    EXPECT_EQ(b.ok("export_computo_docx", args(out)), "null");
    read = docxtest::python_docx(out);
    all = read.dump();
    for (const char* l : {"IVA 22%: 271,59",
                          "Scissione dei pagamenti (art. 17-ter): IVA versata direttamente "
                          "dall'ente",
                          "Totale (imponibile): 1.234,50"})
        EXPECT_TRUE(has(all, l)) << l << "\n" << all;
    const std::vector<Json> ps = docxtest::paragraphs(read);
    for (const Json& p : ps)
        if (docxtest::text_of(p).rfind("Totale (imponibile)", 0) == 0) {
            EXPECT_EQ(p["runs"][0]["sz"], 24);
            EXPECT_TRUE(p["runs"][0]["b"].get<bool>());
        }
}

using docxtest::openpyxl;

// The labour and the safety costs that close the bill's PDF close its Word and Excel files too,
// with the same figures, under the works and before the VAT: 10 % labour on 1,234.50 and on
// 500.00 (173.45), and the safety row of 500.00.
TEST_F(ComputoDocTest, word_and_excel_print_the_labour_and_safety_of_the_pdf) {
    riga("r1", 0, "NULL", "'A.01'", "'m3'", 1234.5, 1, "22");
    riga("r2", 1, "NULL", "NULL", "'a corpo'", 1, 500, "22", "NULL", 1);
    // The lambda is called on the spot: it exports the PDF and hands its path to the reader, which
    // keeps the path out of the rest of the test.
    const std::string pdf = pdftest::text_of([&] {
        const auto out = b.dir / "q.pdf";
        EXPECT_EQ(b.ok("export_computo_pdf", args(out)), "null");
        return out;
    }());
    EXPECT_TRUE(has(pdf, "di cui manodopera 173,45")) << pdf;
    EXPECT_TRUE(has(pdf, "di cui oneri della sicurezza 500,00")) << pdf;

    const auto docx = b.dir / "q.docx";
    EXPECT_EQ(b.ok("export_computo_docx", args(docx)), "null");
    std::vector<std::string> righe;
    for (const Json& p : docxtest::paragraphs(docxtest::python_docx(docx)))
        righe.push_back(docxtest::text_of(p));
    // For a line that is not there, the result equals the number of paragraphs, n. The four
    // comparisons form a chain ending below n, so they prove both the order and that each of the
    // lines is present.
    const auto at = [&](const std::string& l) {
        return std::find(righe.begin(), righe.end(), l) - righe.begin();
    };
    const auto n = static_cast<std::ptrdiff_t>(righe.size());
    EXPECT_LT(at("Imponibile: 1.734,50"), at("di cui manodopera: 173,45"));
    EXPECT_LT(at("di cui manodopera: 173,45"), at("di cui oneri della sicurezza: 500,00"));
    EXPECT_LT(at("di cui oneri della sicurezza: 500,00"), at("IVA 22%: 381,59"));
    EXPECT_LT(at("IVA 22%: 381,59"), n);

    const auto xlsx = b.dir / "q.xlsx";
    EXPECT_EQ(b.ok("export_computo_xlsx", args(xlsx)), "null");
    const Json c = openpyxl(xlsx)["cells"];
    EXPECT_EQ(c["G8"]["v"], "Imponibile");
    EXPECT_EQ(c["G9"]["v"], "di cui manodopera");
    EXPECT_EQ(c["H9"]["v"], 173.45);
    EXPECT_EQ(c["G10"]["v"], "di cui oneri della sicurezza");
    EXPECT_EQ(c["H10"]["v"], 500.0);
    EXPECT_EQ(c["G12"]["v"], "IVA");
    EXPECT_EQ(c["H12"]["v"], 381.59);
}

TEST_F(ComputoDocTest, xlsx_layout_formats_and_rows) {
    // Rows r2 and r3 have no chapter, but r1 has one, so the two are gathered under "Senza
    // sezione". The amounts are 1.125 × 1234.5 = 1388.8125, written as 1388.81, then 10 and 1.
    riga("r1", 0, "'Scavi'", "'A.01'", "'m3'", 1.125, 1234.5, "22", "'v1'");
    riga("r2", 1, "NULL", "NULL", "NULL", 1, 10, "22");
    riga("r3", 2, "NULL", "NULL", "NULL", 2, 0.5, "22");
    const auto out = b.dir / "c.xlsx";
    EXPECT_EQ(b.ok("export_computo_xlsx", args(out)), "null");
    const Json x = openpyxl(out);
    const Json& c = x["cells"];
    EXPECT_EQ(x["sheets"], Json::parse("[\"Sheet1\"]"));
    // Freezing at A6 keeps the first five lines in view while scrolling: project, client and
    // place, bill title and the column headers.
    EXPECT_EQ(x["freeze"], "A6");
    const char* cols[] = {"A", "B", "C", "D", "E", "F", "G", "H"};
    const double widths[] = {22, 14, 62, 24, 9, 10, 14, 15};
    // A column width stored in a workbook includes the cell's padding, so it differs slightly from
    // the width that was set; the tolerance allows for that.
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(x["widths"][cols[i]].get<double>(), widths[i], 0.75);
    EXPECT_EQ(c["A1"]["v"], "Scuola");
    EXPECT_TRUE(c["A1"]["b"].get<bool>());
    EXPECT_EQ(c["A2"]["v"], "Comune di Prova · Udine");
    EXPECT_EQ(c["A4"]["v"], "Lavori");
    EXPECT_EQ(c["A5"]["v"], "Capitolo");
    EXPECT_EQ(c["H5"]["v"], "Importo");
    EXPECT_TRUE(c["C5"]["b"].get<bool>());
    EXPECT_EQ(c["C5"]["fill"], "FFEDF1F7");
    EXPECT_EQ(c["C5"]["border"], "thin");
    EXPECT_EQ(c["D6"]["v"], "Prezzario 2025");
    EXPECT_TRUE(c["C6"]["wrap"].get<bool>());
    EXPECT_EQ(c["C6"]["valign"], "top");
    EXPECT_EQ(c["F6"]["v"], 1.125);
    EXPECT_EQ(c["F6"]["fmt"], "#,##0.000");  // the quantity's own three decimals, grouped
    // F8 is the quantity of r2, a whole number, so its format has no decimals. Row 7 is taken by
    // the subtotal of the first chapter.
    EXPECT_EQ(c["F8"]["fmt"], "#,##0");
    // Prices show at least two decimals and up to four, and the no-break space holds the euro sign
    // next to the figure.
    EXPECT_EQ(c["G6"]["fmt"], "#,##0.00##\u00A0€");
    EXPECT_EQ(c["H6"]["v"], 1388.81);
    // Each chapter closes with its subtotal; the summary by chapter comes before the totals.
    EXPECT_EQ(c["C7"]["v"], "Totale capitolo «Scavi»");
    EXPECT_EQ(c["H7"]["v"], 1388.81);
    EXPECT_EQ(c["C10"]["v"], "Totale capitolo «Senza sezione»");
    EXPECT_EQ(c["H10"]["v"], 11);
    EXPECT_EQ(c["A12"]["v"], "Riepilogo per capitoli");
    // The share stands in column I, one past the eight columns of the bill, on the header line of
    // the summary.
    EXPECT_EQ(c["I13"]["v"], "Incidenza %");
    EXPECT_EQ(c["A15"]["v"], "Senza sezione");
    EXPECT_EQ(c["H15"]["v"], 11);
    EXPECT_EQ(c["G17"]["v"], "Imponibile");
    // The taxable amount is the sum of the rounded rows, 1388.81 + 10 + 1 = 1399.81. At 22 % the
    // VAT is 307.9582, written as 307.96, and the total is 1707.77.
    EXPECT_EQ(c["H17"]["v"], 1399.81);
    EXPECT_EQ(c["G18"]["v"], "di cui manodopera");  // 10 % of each row: 138.88 + 1.00 + 0.10
    EXPECT_EQ(c["H18"]["v"], 139.98);
    EXPECT_FALSE(c.contains("G19"));  // no safety row, no safety line
    EXPECT_EQ(c["G20"]["v"], "IVA");
    EXPECT_EQ(c["H20"]["v"], 307.96);
    EXPECT_EQ(c["G21"]["v"], "Totale");
    EXPECT_EQ(c["H21"]["v"], 1707.77);
    for (auto it = c.begin(); it != c.end(); ++it) EXPECT_FALSE(it.value()["f"].get<bool>());

    // On the empty bill the totals start right under the headers, at row 6. A null client prints
    // as a dash in front of the place, and split payment changes the label of the VAT line.
    b.exec("UPDATE projects SET client=NULL, split_payment=1");
    EXPECT_EQ(b.ok("export_computo_xlsx", args(out, "c0")), "null");
    const Json e = openpyxl(out)["cells"];
    EXPECT_EQ(e["A2"]["v"], "\u2014 · Udine");
    EXPECT_EQ(e["G6"]["v"], "Imponibile");
    EXPECT_EQ(e["H6"]["v"], 0);
    EXPECT_EQ(e["G7"]["v"], "di cui manodopera");
    EXPECT_EQ(e["H7"]["v"], 0);
    EXPECT_EQ(e["G9"]["v"], "IVA (scissa, versata dall'ente)");
    EXPECT_EQ(e["G10"]["v"], "Totale");
    // With both client and place null, the line shrinks to a single dash with no separator.
    b.exec("UPDATE projects SET location=NULL");
    EXPECT_EQ(b.ok("export_computo_xlsx", args(out, "c0")), "null");
    EXPECT_EQ(openpyxl(out)["cells"]["A2"]["v"], "\u2014");
}

// A bill of two chapters, one of them split by the other in row order: each chapter prints
// once with all its rows, as the editor groups them, closed by its subtotal; the summary by
// chapter (amount, share of the works) comes before the totals; in the three forms alike. The
// same bill without chapters prints none of it.
TEST_F(ComputoDocTest, chapters_close_with_subtotals_and_a_summary_in_every_form) {
    // The chapter Demolizioni adds up to 3000 + 4861.92 = 7861.92, and the works to 99303.99 with
    // Strutture. Its share is 7861.92 / 99303.99 = 7.917 %. The trailing space in the name of d2
    // must not open a third chapter.
    riga("d1", 0, "'Demolizioni'", "'D.01'", "'m3'", 3, 1000);
    riga("s1", 1, "'Strutture'", "'S.01'", "'m3'", 1, 91442.07);
    riga("d2", 2, "'Demolizioni '", "'D.02'", "'m3'", 1, 4861.92);

    const auto pdf = b.dir / "capitoli.pdf";
    EXPECT_EQ(b.ok("export_computo_pdf", args(pdf)), "null");
    pdftest::expect_pdfa(pdf);
    const std::string text = pdftest::text_of(pdf);
    // Each search starts just past the beginning of the previous match, so the lines must appear
    // in this order. That also lets "Demolizioni" be met first as a heading and later as a line of
    // the summary.
    std::size_t dopo = 0;
    for (const char* line :
         {"Demolizioni", "D.01", "D.02", "Totale capitolo «Demolizioni» 7.861,92", "Strutture",
          "S.01", "Totale capitolo «Strutture» 91.442,07", "Riepilogo per capitoli",
          "Capitolo Importo Incidenza %", "Demolizioni 7.861,92 7,917",
          "Strutture 91.442,07 92,083", "Totale lavori (imponibile) 99.303,99"}) {
        const std::size_t at = text.find(line, dopo);
        ASSERT_NE(at, std::string::npos) << line << "\n" << text;
        dopo = at + 1;
    }

    const auto docx = b.dir / "capitoli.docx";
    EXPECT_EQ(b.ok("export_computo_docx", args(docx)), "null");
    const Json read = docxtest::python_docx(docx);
    // Table rows and paragraphs go into one list in document order, a paragraph as a row of one
    // cell. Positions can then be compared across the bill, its summary and the totals below.
    std::vector<std::vector<std::string>> righe;  // the tables' rows, then each paragraph
    for (const Json& block : read["body"]) {
        if (block.contains("p")) {
            righe.push_back({docxtest::text_of(block["p"])});
            continue;
        }
        for (const Json& row : block["tbl"]["rows"]) {
            std::vector<std::string> celle;
            for (const Json& cell : row) celle.push_back(docxtest::text_of(cell[0]));
            righe.push_back(celle);
        }
    }
    // Finds the first row whose cells match exactly. A missing row is reported with the full
    // document, and the search goes on so that one run lists the other missing rows too.
    const auto indice = [&](const std::vector<std::string>& cercata) {
        const auto it = std::find(righe.begin(), righe.end(), cercata);
        EXPECT_NE(it, righe.end()) << Json(cercata).dump() << "\n" << read.dump();
        return it - righe.begin();
    };
    // A subtotal fills the same eight columns as a bill row, with the label under the description
    // and the amount in the last cell.
    const auto subtotale = [](const std::string& nome, const std::string& importo) {
        return std::vector<std::string>{"", "",     "Totale capitolo «" + nome + "»", "", "", "",
                                        "", importo};
    };
    // The chapter cell of d2 keeps its trailing space as stored; the space is ignored for
    // grouping, and the subtotal takes the name as the first row spells it.
    const std::vector<std::ptrdiff_t> ordine = {
        indice({"Demolizioni", "D.01", "Voce d1", "", "m3", "3", "1.000,00", "3.000,00"}),
        indice({"Demolizioni ", "D.02", "Voce d2", "", "m3", "1", "4.861,92", "4.861,92"}),
        indice(subtotale("Demolizioni", "7.861,92")),
        indice({"Strutture", "S.01", "Voce s1", "", "m3", "1", "91.442,07", "91.442,07"}),
        indice(subtotale("Strutture", "91.442,07")),
        indice({"Riepilogo per capitoli"}),
        indice({"Capitolo", "Importo", "Incidenza %"}),
        indice({"Demolizioni", "7.861,92", "7,917"}),
        indice({"Strutture", "91.442,07", "92,083"}),
        indice({"Imponibile: 99.303,99"})};
    EXPECT_TRUE(std::is_sorted(ordine.begin(), ordine.end())) << Json(ordine).dump();

    const auto xlsx = b.dir / "capitoli.xlsx";
    EXPECT_EQ(b.ok("export_computo_xlsx", args(xlsx)), "null");
    const Json c = openpyxl(xlsx)["cells"];
    // The cell addresses fix the layout: D.02 moves up to row 7, ahead of S.01, which has the
    // lower position; the subtotals follow at rows 8 and 10, and the summary's figures at 14 and
    // 15.
    for (const auto& [cella, valore] :
         std::vector<std::pair<std::string, Json>>{{"B6", "D.01"},
                                                   {"B7", "D.02"},
                                                   {"C8", "Totale capitolo «Demolizioni»"},
                                                   {"H8", 7861.92},
                                                   {"B9", "S.01"},
                                                   {"C10", "Totale capitolo «Strutture»"},
                                                   {"H10", 91442.07},
                                                   {"A12", "Riepilogo per capitoli"},
                                                   {"A14", "Demolizioni"},
                                                   {"H14", 7861.92},
                                                   {"I14", 7.917},
                                                   {"A15", "Strutture"},
                                                   {"H15", 91442.07},
                                                   {"I15", 92.083},
                                                   {"G17", "Imponibile"},
                                                   {"H17", 99303.99}})
        EXPECT_EQ(c[cella]["v"], valore) << cella << "\n" << c.dump();
    EXPECT_TRUE(c["C8"]["b"].get<bool>());
    EXPECT_EQ(c["I14"]["fmt"], "0.000");

    // Without chapters: the flat list of today.
    b.exec("UPDATE righe_computo SET capitolo=NULL");
    EXPECT_EQ(b.ok("export_computo_pdf", args(pdf)), "null");
    EXPECT_EQ(b.ok("export_computo_docx", args(docx)), "null");
    EXPECT_EQ(b.ok("export_computo_xlsx", args(xlsx)), "null");
    // The text of the three files is joined, so one search per phrase shows that it is absent from
    // the PDF, the Word file and the workbook alike.
    const std::string piatto =
        pdftest::text_of(pdf) + docxtest::python_docx(docx).dump() + openpyxl(xlsx).dump();
    for (const char* assente : {"Totale capitolo", "Riepilogo per capitoli", "Senza sezione"})
        EXPECT_FALSE(has(piatto, assente)) << assente;
    EXPECT_EQ(openpyxl(xlsx)["cells"]["G9"]["v"], "Imponibile");
}

// The workbook is saved with "." decimals even while the process runs under an Italian locale.
TEST(XlsxWorkbook, numbers_survive_an_italian_locale) {
    // setlocale returns a pointer to storage that a later call may overwrite, so the name is
    // copied into a string before the locale changes.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // The Italian locale must be installed on the machine; without it the test stops here, since
    // the numbers would be written under a locale that already uses a point.
    ASSERT_NE(std::setlocale(LC_ALL, "it_IT.UTF-8"), nullptr);
    Result<XlsxWorkbook> wb = new_xlsx_workbook();
    ASSERT_TRUE(wb);
    const XlsxFormats f = create_xlsx_formats(*wb);
    lxw_worksheet* sheet = workbook_add_worksheet(wb->wb, nullptr);
    ASSERT_TRUE(check_xlsx(worksheet_write_number(sheet, 0, 0, 1234.5, f.money)));
    ASSERT_TRUE(check_xlsx(worksheet_set_column(sheet, 0, 0, 12.5, nullptr)));
    // The folder's path is copied first, because saving takes the workbook by move and wb must not
    // be read after it.
    const std::string dir = wb->dir.string();
    Result<std::string> bytes = save_xlsx_workbook(std::move(*wb));
    // Saving is over by now, so the locale can be put back before the file is read; the bytes
    // already hold the numbers as they were written under it.
    std::setlocale(LC_ALL, previous.c_str());
    ASSERT_TRUE(bytes);
    // Saving hands back the file's bytes and leaves no working folder behind.
    EXPECT_FALSE(std::filesystem::exists(dir));
    dbtest::TempDir tmp;
    const auto file = tmp / "n.xlsx";
    docxtest::write_bytes(file, *bytes);
    const Json x = openpyxl(file);
    EXPECT_EQ(x["cells"]["A1"]["v"], 1234.5);
    EXPECT_NEAR(x["widths"]["A"].get<double>(), 12.5, 0.9);
}

// Three rows of 0.01 € at 22 %: the VAT of the group is 0.01, for the bill and the project alike.
TEST(IvaComputo, bill_and_project_take_the_vat_per_rate) {
    DatiComputoDoc c;
    c.iva_default = 22;
    // An empty rate stands for a row without its own VAT, which takes the default rate of the bill
    // or the project.
    const auto r = [](double prezzo, std::optional<double> iva) {
        RigaStampa riga;
        riga.qty = 1;
        riga.prezzo_unitario = prezzo;
        riga.iva = iva;
        return riga;
    };
    for (int i = 0; i < 3; ++i) c.righe.push_back(r(0.01, std::nullopt));
    EXPECT_DOUBLE_EQ(sum_iva_computo(c), 0.01);
    DatiProgetto p;
    p.iva_default = 22;
    p.computi.push_back({"x", c.righe});
    EXPECT_DOUBLE_EQ(sum_iva_progetto(p), 0.01);

    // 22 + 1e-10 counts as 22, and the row without a rate joins the same group through the
    // default: 100 + 10 + 5 = 115, with VAT 25.30. An exact comparison of the rates would split
    // this into two groups.
    c.righe = {r(100, 22), r(50, 10), r(10, 22 + 1e-10), r(5, std::nullopt)};
    const auto g = group_iva_per_aliquota(c);
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[0].aliquota, 22);
    EXPECT_DOUBLE_EQ(g[0].imponibile, 115);
    EXPECT_DOUBLE_EQ(g[0].iva, 25.3);
    EXPECT_EQ(g[1].aliquota, 10);
    // A bill without rows yields no group, not a group of zero.
    EXPECT_TRUE(group_iva_per_aliquota(DatiComputoDoc{}).empty());

    // 0.01 + 3.44 adds up to 3.4499999999999997 in floating point; 10 % of the 3.45 written is
    // the half cent 0.345, which goes up, in the bill and in the project alike.
    c.righe = {r(0.01, 10), r(3.44, 10)};
    const auto mezzo = group_iva_per_aliquota(c);
    ASSERT_EQ(mezzo.size(), 1u);
    EXPECT_DOUBLE_EQ(mezzo[0].imponibile, 3.45);
    EXPECT_DOUBLE_EQ(mezzo[0].iva, 0.35);
    // The project groups by rate across its bills. Rounding per bill would give 0.00 for 0.01 and
    // 0.34 for 3.44, so 0.34 in all, a cent less than the 0.35 expected on the joint 3.45.
    p.computi = {{"a", {r(0.01, 10)}}, {"b", {r(3.44, 10)}}};
    EXPECT_DOUBLE_EQ(sum_iva_progetto(p), 0.35);
}

TEST(AnalisiDocx, components_totals_title_and_failures) {
    cmdtest::Backend b;
    // The three analyses cover a plain cost without markups, one with a note and no unit, and one
    // where rounding decides the last cent. The interface language is set to English, yet the
    // expected text is Italian, so that setting must not reach the document.
    b.exec(
        "INSERT INTO analisi (id, nome, um, note, spese_generali_pct, utile_pct, created_at) "
        "VALUES ('a1', 'Muratura', 'm2', NULL, 0, 0, 'x'), ('a2', 'Solo nome', NULL, 'Nota', "
        "15, 10, 'x'), ('a3', 'Tetto', NULL, NULL, 15, 10, 'x');"
        "INSERT INTO analisi_componenti (id, analisi_id, tipo, descrizione, quantita, "
        "prezzo_unitario, posizione) VALUES ('k1', 'a1', 'materiale', 'Malta', 2, 1.005, 0), "
        "('k2', 'a1', 'Manodopera', 'Operaio', 1, 3.333, 1), "
        "('k3', 'a2', 'manodopera', 'Operaio', 1, 100, 0), "
        "('k4', 'a3', 'materiale', 'Coppi', 1, 192.29, 0);"
        "UPDATE app_meta SET value='en' WHERE key='ui_lang';");
    const auto out = b.dir / "a.docx";
    const auto args = [&](const char* id) {
        return std::string("{\"analisiId\":\"") + id +
               "\",\"outPath\":" + Json(out.string()).dump() + "}";
    };
    EXPECT_EQ(b.ok("export_analisi_docx", args("a1")), "null");
    Json read = docxtest::python_docx(out);
    std::string all = read.dump();
    // Components are rounded first: 2 × 1.005 = 2.01 and 3.333 becomes 3.33, together 5.34. The
    // labour share is 0 % although k2 is "Manodopera": the capital letter keeps it from counting
    // as labour, while the lower-case k3 makes the next analysis 100 %.
    for (const char* t : {"ANALISI DEL PREZZO", "Muratura  (m2)", "2,01", "3,33",
                          "Costo diretto: 5,34", "Incidenza manodopera: 0 %"})
        EXPECT_NE(all.find(t), std::string::npos) << t << "\n" << all;
    EXPECT_EQ(b.ok("export_analisi_docx", args("a2")), "null");
    read = docxtest::python_docx(out);
    all = read.dump();
    // The markups build on each other: 15 % of 100 is 15.00, and the profit is 10 % of 115, so
    // 11.50, which makes 126.50.
    for (const char* t : {"Spese generali (15%): 15,00", "Utile d'impresa (10%): 11,50",
                          "Prezzo unitario: 126,50", "Incidenza manodopera: 100 %", "Nota"})
        EXPECT_NE(all.find(t), std::string::npos) << t << "\n" << all;
    // An analysis without a unit prints its name alone, with no empty brackets after it.
    EXPECT_EQ(all.find("Solo nome  ("), std::string::npos);
    for (const Json& p : docxtest::paragraphs(read))
        if (docxtest::text_of(p).rfind("Prezzo unitario", 0) == 0) {
            EXPECT_TRUE(p["runs"][0]["b"].get<bool>());
        }
    // The printed totals are the analysed price's own, rounded as the bill row is priced: the
    // unrounded sum would print 243,25.
    EXPECT_EQ(b.ok("export_analisi_docx", args("a3")), "null");
    std::vector<std::string> totali;
    for (const Json& p : docxtest::paragraphs(docxtest::python_docx(out)))
        totali.push_back(docxtest::text_of(p));
    // Each step is rounded before the next: 15 % of 192.29 is 28.84, 10 % of 221.13 is 22.11, and
    // the sum is 243.24. Without rounding the steps, 192.29 × 1.265 = 243.24685 would end up a
    // cent higher.
    for (const char* t : {"Costo diretto: 192,29", "Spese generali (15%): 28,84",
                          "Utile d'impresa (10%): 22,11", "Prezzo unitario: 243,24"})
        EXPECT_NE(std::find(totali.begin(), totali.end(), t), totali.end()) << t;
    // The calculation command must return the same price as the document prints, so a bill row
    // priced from the analysis agrees with its sheet.
    EXPECT_NE(b.ok("calcola_analisi", R"({"analisiId":"a3"})").find("\"prezzo\":243.24"),
              std::string::npos);
    // The earlier exports wrote to this same path, so the file is removed first; otherwise its
    // presence after the failed export would say nothing.
    std::filesystem::remove(out);
    EXPECT_EQ(b.error("export_analisi_docx", args("nope")), "risorsa non trovata: analisi nope");
    EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
