// The project-level estimates through the command table on a real database: the quadro economico
// (Word, workbook, PDF/A), the price list in Word, and the labour and safety estimates (Word,
// PDF/A), each file read back by python-docx, openpyxl, pdftotext and the PDF/A checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "command_test_support.h"
#include "docx_test_support.h"
#include "pdf_test_support.h"

namespace {

using docxtest::openpyxl;

// The body of a Word file as the tests look at it: the paragraphs' texts and the tables.
struct CorpoStime {
    // Text and full paragraph are kept in parallel: righe[i] is the text of paragrafi[i]. Tables
    // go to a list of their own, so their place among the paragraphs is lost, and two neighbours
    // in righe may have had a table between them.
    std::vector<std::string> righe;
    std::vector<Json> paragrafi;
    std::vector<Json> tabelle;

    // Compares the whole line, blanks and punctuation included; paragrafo is the one to use when
    // just the beginning is known.
    bool ha(const std::string& riga) const {
        return std::find(righe.begin(), righe.end(), riga) != righe.end();
    }
    // Returns the first paragraph that begins with `inizio`, as a reference into this object. A
    // miss is recorded as a test failure and yields a static null value, since the function has to
    // return a reference that stays valid after the call.
    const Json& paragrafo(const std::string& inizio) const {
        static const Json none;
        for (const Json& p : paragrafi)
            if (docxtest::text_of(p).rfind(inizio, 0) == 0) return p;
        ADD_FAILURE() << "no paragraph " << inizio;
        return none;
    }
};

// Copies the blocks out of the parsed document, which ends with this function. A block without a
// table is taken as a paragraph.
CorpoStime leggi_docx_stime(const std::filesystem::path& file) {
    CorpoStime c;
    const Json letto = docxtest::python_docx(file);
    for (const Json& block : letto["body"]) {
        if (block.contains("tbl")) {
            c.tabelle.push_back(block["tbl"]);
        } else {
            c.righe.push_back(docxtest::text_of(block["p"]));
            c.paragrafi.push_back(block["p"]);
        }
    }
    return c;
}

// The text of cell (row, col) and its first run.
std::string cella_stime(const Json& tabella, std::size_t r, std::size_t c) {
    // The paragraphs of a cell are joined without a separator, so a text split over two of them
    // reads as one.
    std::string text;
    for (const Json& p : tabella["rows"][r][c]) text += docxtest::text_of(p);
    return text;
}
// The first run of the first paragraph stands for the format of the cell. The reference leads into
// `tabella`, which has to outlive it.
const Json& run_cella(const Json& tabella, std::size_t r, std::size_t c) {
    return tabella["rows"][r][c][0]["runs"][0];
}

bool stime_has(const std::string& text, const std::string& what) {
    return text.find(what) != std::string::npos;
}

// Seeds project p1 with two bills that count for the quadro economico and one, cx, that does not,
// and project p0 without bills for the empty cases. Tests and derived fixtures add their rows with
// riga, and quadro adds sums as well. A row put into cx with a conspicuous code or amount shows
// whether the nel_qe flag is respected.
struct StimeTest : ::testing::Test {
    cmdtest::Backend b;

    void SetUp() override {
        b.exec(
            "INSERT INTO projects (id, name, oggetto, iva_default, created_at, updated_at) VALUES "
            "('p1', 'Scuola', 'Ampliamento', 22, 'x', 'x'), ('p0', 'Vuoto', NULL, 22, 'x', 'x');"
            "INSERT INTO computi (id, project_id, titolo, posizione, nel_qe) VALUES "
            "('c1', 'p1', 'Lavori', 0, 1), ('c2', 'p1', 'Impianti', 1, 1), "
            "('cx', 'p1', 'Fuori QE', 2, 0);");
    }
    // `codice`, `sic_voce` and `um` are pasted in as SQL literals with their own quotes, so a test
    // can pass a text, an empty text or NULL. `descrizione` is plain text and gets its quotes
    // here; when empty it becomes "Voce" and the row id, such as Voce c1-0. The id is made of bill
    // and position, so a position can be used once per bill.
    void riga(const std::string& computo, int pos, const std::string& codice, double qty,
              double prezzo, double mdo = 0, int sicurezza = 0,
              const std::string& sic_voce = "NULL", double iva = 22,
              const std::string& descrizione = "", const std::string& um = "'m'") {
        const std::string id = computo + "-" + std::to_string(pos);
        b.exec(
            "INSERT INTO righe_computo (id, computo_id, codice, descrizione, um, qty, "
            "prezzo_unitario, incidenza_mdo, sicurezza, sic_voce, iva, posizione) VALUES ('" +
            id + "', '" + computo + "', " + codice + ", '" +
            (descrizione.empty() ? "Voce " + id : descrizione) + "', " + um + ", " +
            std::to_string(qty) + ", " + std::to_string(prezzo) + ", " + std::to_string(mdo) +
            ", " + std::to_string(sicurezza) + ", " + sic_voce + ", " + std::to_string(iva) + ", " +
            std::to_string(pos) + ")");
    }
    std::string args(const std::filesystem::path& out, const std::string& id = "p1") {
        // The path goes through Json to be escaped; the id is pasted in as it is.
        return "{\"projectId\":\"" + id + "\",\"outPath\":" + Json(out.string()).dump() + "}";
    }
    // Works of 1,100.00 of which 100.00 safety (at 10 %), labour 100.00; a VAT sum at 22 % stored
    // wrong and a plain sum.
    void quadro() {
        // 1000 + 100 = 1100 of works, while the 5000 of cx stay out. The safety row carries 50 %
        // of labour, yet the tests expect 100.00 of labour, the 10 % of the first row alone; with
        // the safety row it would be 150.00.
        riga("c1", 0, "'A.01'", 1, 1000, 10);
        riga("c2", 0, "NULL", 1, 100, 50, 1, "NULL", 10);
        riga("cx", 0, "NULL", 1, 5000, 10);
        // A sum with a percentage is worked out at export, so its stored 5 has to give way; a NULL
        // percentage leaves the stored 150.5 as it is.
        b.exec(
            "INSERT INTO qe_somme (id, project_id, descrizione, importo, iva_pct, posizione) "
            "VALUES ('s1', 'p1', 'IVA sui lavori', 5, 22, 0), "
            "('s2', 'p1', 'Spese tecniche', 150.5, NULL, 1)");
    }
};

TEST_F(StimeTest, qe_docx_tables_totals_and_the_vat_sum_brought_up_to_date) {
    quadro();
    const auto out = b.dir / "qe.docx";
    // The export also writes to the database: the VAT sum is recalculated, so the printed table
    // and qe_somme must agree afterwards. 22 % of 1,000.00 is 220.00; the safety row has a rate of
    // 10 and stays out of the base.
    EXPECT_EQ(b.ok("export_quadro_economico_docx", args(out)), "null");
    // The VAT at 22 % on 1,000.00 of works, whatever was stored; and stored.
    EXPECT_EQ(b.query_text("SELECT printf('%.2f', importo) FROM qe_somme WHERE id='s1'"), "220.00");
    CorpoStime d = leggi_docx_stime(out);
    ASSERT_EQ(d.tabelle.size(), 2u);
    EXPECT_TRUE(d.ha("QUADRO ECONOMICO"));
    EXPECT_EQ(d.paragrafo("Quadro economico redatto")["runs"][0]["sz"], 16);
    // A reference into d, like the tables below; none of them may be used after d is assigned
    // again.
    const Json& a = d.paragrafo("A) Importo per l'esecuzione dei lavori")["runs"][0];
    EXPECT_EQ(a["sz"], 20);
    EXPECT_TRUE(a["b"].get<bool>());
    const Json& ta = d.tabelle[0];
    // 700 + 6300 + 1700 = 8700, the stated width of the table.
    EXPECT_EQ(ta["grid"], Json::parse("[700,6300,1700]"));
    EXPECT_EQ(ta["width"], 8700);
    ASSERT_EQ(ta["rows"].size(), 4u);
    const char* attesi[][3] = {
        {"a1", "Importo dei lavori (compresi oneri della sicurezza)", "1.100,00"},
        {"a2", "di cui oneri della sicurezza (non soggetti a ribasso)", "100,00"},
        {"a3", "di cui costi della manodopera (indicati a parte, restano nel ribasso)", "100,00"},
        {"a4", "Importo a base di gara (soggetto a ribasso) = a1 \u2212 a2", "1.000,00"}};
    // The last line alone is bold, the tender base of 1100 - 100 = 1000. Its label has the minus
    // character U+2212, where the workbook and the PDF print a hyphen.
    for (std::size_t r = 0; r < 4; ++r) {
        for (std::size_t c = 0; c < 3; ++c) {
            EXPECT_EQ(cella_stime(ta, r, c), attesi[r][c]);
            EXPECT_EQ(run_cella(ta, r, c)["b"].get<bool>(), r == 3) << r << c;
            EXPECT_EQ(run_cella(ta, r, c)["sz"], 18);
        }
        EXPECT_EQ(ta["rows"][r][2][0]["jc"], "RIGHT");
    }
    const Json& tb = d.tabelle[1];
    // The same column widths as in the first table, so the amounts of both parts stand in one
    // column.
    EXPECT_EQ(tb["grid"], Json::parse("[700,6300,1700]"));
    EXPECT_EQ(tb["width"], 8700);
    ASSERT_EQ(tb["rows"].size(), 3u);
    EXPECT_EQ(cella_stime(tb, 0, 1), "Descrizione");
    EXPECT_EQ(cella_stime(tb, 0, 2), "Importo");
    EXPECT_TRUE(run_cella(tb, 0, 2)["b"].get<bool>());
    EXPECT_EQ(cella_stime(tb, 1, 1), "IVA sui lavori");
    EXPECT_EQ(cella_stime(tb, 1, 2), "220,00");
    EXPECT_FALSE(run_cella(tb, 1, 2)["b"].get<bool>());
    EXPECT_EQ(cella_stime(tb, 2, 2), "150,50");
    EXPECT_TRUE(d.ha("B) Somme a disposizione dell'Amministrazione"));
    // 220.00 + 150.50 = 370.50; with the stored 5.00 it would be 155.50. Added to a1 this gives
    // 1.470,50, while the tender base a4 would give 1.370,50.
    EXPECT_TRUE(d.ha("Totale somme a disposizione (B): 370,50"));
    // A1 + B, not the tender base.
    const Json& totale = d.paragrafo("TOTALE GENERALE (A + B): 1.470,50");
    EXPECT_TRUE(totale["runs"][0]["b"].get<bool>());
    EXPECT_EQ(totale["jc"], "RIGHT");

    // No bill in the quadro economico and no sum: zeros, the heading row and the notice.
    EXPECT_EQ(b.ok("export_quadro_economico_docx", args(out, "p0")), "null");
    // The second export went to the same path, so an existing file is replaced. The assignment
    // ends the paragraphs and tables that the references above lead into, which is why the tables
    // are reached through d again.
    d = leggi_docx_stime(out);
    ASSERT_EQ(d.tabelle.size(), 2u);
    for (std::size_t r = 0; r < 4; ++r) EXPECT_EQ(cella_stime(d.tabelle[0], r, 2), "0,00");
    // The heading and one notice row in place of the sums, with an empty amount cell.
    ASSERT_EQ(d.tabelle[1]["rows"].size(), 2u);
    EXPECT_EQ(cella_stime(d.tabelle[1], 1, 1), "Nessuna somma a disposizione inserita.");
    EXPECT_EQ(cella_stime(d.tabelle[1], 1, 2), "");
    EXPECT_TRUE(d.ha("TOTALE GENERALE (A + B): 0,00"));
}

TEST_F(StimeTest, qe_xlsx_layout_with_and_without_sums) {
    quadro();
    const auto out = b.dir / "qe.xlsx";
    EXPECT_EQ(b.ok("export_quadro_economico_xlsx", args(out)), "null");
    Json x = openpyxl(out);
    EXPECT_EQ(x["sheets"], Json::parse("[\"Quadro economico\"]"));
    EXPECT_NEAR(x["widths"]["A"].get<double>(), 60, 0.75);
    EXPECT_NEAR(x["widths"]["B"].get<double>(), 16, 0.75);
    Json c = x["cells"];
    // The list is the complete content of the sheet: the size check below fails when another cell
    // turns up, so rows 2 and 8 have to be blank. Sums start at row 10 and push the two totals
    // down, here to rows 12 and 13.
    const std::vector<std::pair<std::string, Json>> attese = {
        {"A1", "Scuola"},
        {"A3", "QUADRO ECONOMICO"},
        {"A4", "a1) Importo per l'esecuzione delle lavorazioni"},
        {"B4", 1100},
        {"A5", "a2) di cui oneri della sicurezza"},
        {"B5", 100},
        {"A6", "a3) di cui costi della manodopera"},
        {"B6", 100},
        {"A7", "a4) Importo a base di gara (a1 - a2)"},
        {"B7", 1000},
        {"A9", "Somme a disposizione dell'amministrazione"},
        {"A10", "IVA sui lavori"},
        {"B10", 220},
        {"A11", "Spese tecniche"},
        {"B11", 150.5},
        {"A12", "Totale somme a disposizione"},
        {"B12", 370.5},
        {"A13", "TOTALE GENERALE"},
        {"B13", 1470.5}};
    for (const auto& [cell, value] : attese) EXPECT_EQ(c[cell]["v"], value) << cell;
    // Of the four lines of part A the labels a1 and a4 are bold, while a2 and a3, which are shares
    // of a1, are plain.
    for (const char* bold : {"A1", "A3", "A4", "A7", "A9", "A12", "A13"})
        EXPECT_TRUE(c[bold]["b"].get<bool>()) << bold;
    for (const char* plain : {"A5", "A6", "A10"}) EXPECT_FALSE(c[plain]["b"].get<bool>()) << plain;
    for (const char* money : {"B4", "B7", "B10", "B13"})
        EXPECT_EQ(c[money]["fmt"], "#,##0.00\u00A0€") << money;
    // Catches cells outside the list, which the loop over expected cells cannot see.
    EXPECT_EQ(c.size(), attese.size());
    for (auto it = c.begin(); it != c.end(); ++it) EXPECT_FALSE(it.value()["f"].get<bool>());

    EXPECT_EQ(b.ok("export_quadro_economico_xlsx", args(out, "p0")), "null");
    // Without sums the totals move up to rows 10 and 11; the workbook has no notice row, unlike
    // the Word table.
    c = openpyxl(out)["cells"];
    EXPECT_EQ(c["A10"]["v"], "Totale somme a disposizione");
    EXPECT_EQ(c["B10"]["v"], 0);
    EXPECT_EQ(c["A11"]["v"], "TOTALE GENERALE");
    EXPECT_EQ(c["B11"]["v"], 0);
    EXPECT_EQ(c["B4"]["v"], 0);
}

TEST_F(StimeTest, qe_pdf_lines_wrapped_sums_pages_and_language) {
    quadro();
    const auto out = b.dir / "qe.pdf";
    EXPECT_EQ(b.ok("export_quadro_economico_pdf", args(out)), "null");
    EXPECT_EQ(pdftest::expect_pdfa(out).info_title, "Quadro economico");
    std::string text = pdftest::text_of(out);
    // The entries that join a label and an amount show that the two stand on the same line.
    for (const char* line : {"QUADRO ECONOMICO", "A) Importo per l'esecuzione dei lavori",
                             "a1 Importo dei lavori (compresi oneri della sicurezza) 1.100,00",
                             "a4 Importo a base di gara (a1 - a2) 1.000,00",
                             "B) Somme a disposizione dell'Amministrazione",
                             "IVA sui lavori 220,00", "Totale somme a disposizione (B) 370,50",
                             "TOTALE GENERALE (A + B) 1.470,50", "Pagina 1 di 1"})
        EXPECT_TRUE(stime_has(text, line)) << line << "\n" << text;

    // Long sums: wrapped to their column, continued on new pages, the totals kept above the
    // footer.
    std::string lunga;
    // Thirty words in each sum force the wrap. The 70 sums of 1.00 come after the two of quadro,
    // as their positions start at 10, and raise the grand total from 1470.50 to 1540.50.
    for (int i = 0; i < 30; ++i) lunga += "parola" + std::to_string(i) + " ";
    for (int i = 0; i < 70; ++i)
        b.exec(
            "INSERT INTO qe_somme (id, project_id, descrizione, importo, posizione) VALUES "
            "('l" +
            std::to_string(i) + "', 'p1', 'Somma " + std::to_string(i) + " " + lunga + "', 1, " +
            std::to_string(10 + i) + ")");
    EXPECT_EQ(b.ok("export_quadro_economico_pdf", args(out)), "null");
    pdftest::expect_pdfa(out);
    const auto pages = pdftest::pages_of(out);
    ASSERT_GE(pages.size(), 3u);
    // `pages` counts from 0, so this is the second page; the words number their pages from 1.
    EXPECT_TRUE(stime_has(pages[1], "(segue)"));
    const auto words = pdftest::words_of(out);
    // Both searches are meant to hit the first long sum, so the distance below is measured within
    // one description.
    const auto first = pdftest::find_word(words, "Somma");
    const auto last = pdftest::find_word(words, "parola29");
    ASSERT_TRUE(first && last);
    // "Somma 0 parola0 … parola29" is far wider than its column: its last word lies a whole
    // number of lines (at least one) under its first, at the column's left edge.
    const double giu = first->baseline(8) - last->baseline(8);
    // Lines are 3.6 mm apart, and 3.3 is one line less some tolerance. The quotient is compared
    // with the nearest whole number: 7.2 mm gives 2 and passes, 5.4 mm gives 1.5 and fails.
    EXPECT_GE(giu, 3.3);
    EXPECT_NEAR(giu / 3.6, std::round(giu / 3.6), 0.1) << giu;
    // The lines of this wrapped sum stay together on one page.
    EXPECT_EQ(first->page, last->page);
    for (const auto& w : words) {
        // The footer's own words lie lower, so the check picks out words of the sums and of the
        // grand total.
        if (w.text.rfind("parola", 0) == 0 || w.text == "Somma" || w.text == "GENERALE") {
            EXPECT_GE(w.baseline(8), 17.9) << w.text << " page " << w.page;
        }
    }
    const auto totale = pdftest::find_word(words, "GENERALE");
    ASSERT_TRUE(totale);
    // The grand total has to be on the last page, so no further page follows it.
    EXPECT_EQ(totale->page, static_cast<int>(pages.size()));
    EXPECT_TRUE(stime_has(pages.back(), "TOTALE GENERALE (A + B) 1.540,50")) << pages.back();

    b.exec("UPDATE projects SET doc_lang='en'");
    EXPECT_EQ(b.ok("export_quadro_economico_pdf", args(out)), "null");
    // The metadata title stays Italian while the texts and separators on the page change.
    EXPECT_EQ(pdftest::expect_pdfa(out).info_title, "Quadro economico");
    text = pdftest::text_of(out);
    EXPECT_TRUE(stime_has(text, "1,100.00")) << text;
    EXPECT_FALSE(stime_has(text, "QUADRO ECONOMICO")) << text;
}

// When the sums fill the last page to its bottom, the two totals move together to a new page
// instead of being drawn over the footer.
TEST_F(StimeTest, qe_pdf_a_sum_or_the_totals_move_to_a_new_page_rather_than_over_the_footer) {
    // The recursion counts from 0 to 199 and inserts 200 sums of 1.00 with short descriptions.
    // Position and number in the name are the same, which the deletion below relies on.
    b.exec(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 199) "
        "INSERT INTO qe_somme (id, project_id, descrizione, importo, posizione) "
        "SELECT 's' || i, 'p1', 'Somma' || i, 1, i FROM n");
    const auto out = b.dir / "qe.pdf";
    EXPECT_EQ(b.ok("export_quadro_economico_pdf", args(out)), "null");
    // The sums that fill the first two pages.
    int piene = 0;
    // What two pages can hold is counted from a real export, so the test does not depend on a
    // fixed number of lines per page.
    for (const auto& w : pdftest::words_of(out))
        if (w.text.rfind("Somma", 0) == 0 && w.page <= 2) ++piene;
    // A small count would mean that the words were not recognised, and the steps below would prove
    // nothing.
    ASSERT_GT(piene, 60);
    // Positions 0 to piene - 1 remain, as many sums as filled pages 1 and 2, so there is no room
    // left on page 2 for the totals.
    b.exec("DELETE FROM qe_somme WHERE posizione >= " + std::to_string(piene));
    EXPECT_EQ(b.ok("export_quadro_economico_pdf", args(out)), "null");
    pdftest::expect_pdfa(out);
    const auto pages = pdftest::pages_of(out);
    // The third page is there for the totals alone.
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_TRUE(stime_has(pages[2], "(segue)"));
    // Each sum is 1.00, so the total equals the number of sums kept. At 200 or fewer no thousands
    // separator can appear.
    EXPECT_TRUE(
        stime_has(pages[2], "Totale somme a disposizione (B) " + std::to_string(piene) + ",00"))
        << pages[2];
    const auto words = pdftest::words_of(out);
    const auto totale = pdftest::find_word(words, "GENERALE");
    ASSERT_TRUE(totale);
    EXPECT_EQ(totale->page, 3);
    EXPECT_GE(totale->baseline(9), 18);

    // A sum of four lines in the last place of page 2 starts above the limit but would end below
    // it: it moves to page 3 whole.
    std::string lunga = "Lunga";
    for (int i = 0; i < 45; ++i) lunga += " parola" + std::to_string(i);
    // Just the last sum gets the long text; its first word occurs nowhere else, so the start of
    // the sum can be found.
    b.exec("UPDATE qe_somme SET descrizione='" + lunga +
           "' WHERE posizione=" + std::to_string(piene - 1));
    EXPECT_EQ(b.ok("export_quadro_economico_pdf", args(out)), "null");
    const auto dopo = pdftest::words_of(out);
    const auto inizio = pdftest::find_word(dopo, "Lunga");
    ASSERT_TRUE(inizio);
    EXPECT_EQ(inizio->page, 3);
    // The start on page 3 says nothing about the wrapped lines; this checks that they stay above
    // the footer too.
    for (const auto& w : dopo) {
        if (w.text.rfind("parola", 0) == 0) {
            EXPECT_GE(w.baseline(8), 18) << w.text;
        }
    }
}

TEST_F(StimeTest, elenco_docx_items_once_in_order_and_prices_in_the_language) {
    // Two rows are one item when code, description, unit and price agree; quantity and bill do not
    // count. The five rows of c1 and c2 give three items: A.01 at 10.00 from c1-0 and c2-1, A.01
    // at 10.50, and the one without code, where the NULL of c1-2 and the empty text of c2-0 are
    // taken as equal.
    riga("c1", 0, "'A.01'", 1, 10);
    riga("c1", 1, "'A.01'", 2, 10.5, 0, 0, "NULL", 22, "Voce c1-0");  // another price: an item
    riga("c1", 2, "NULL", 1, 1234.5, 0, 0, "NULL", 22, "Senza codice", "NULL");
    riga("c2", 0, "''", 1, 1234.5, 0, 0, "NULL", 22, "Senza codice", "NULL");  // same as c1-2
    riga("c2", 1, "'A.01'", 3, 10, 0, 0, "NULL", 22, "Voce c1-0");             // same as c1-0
    riga("cx", 0, "'X.99'", 1, 1);  // not in the quadro economico
    const auto out = b.dir / "elenco.docx";
    EXPECT_EQ(b.ok("export_elenco_prezzi_docx", args(out)), "null");
    CorpoStime d = leggi_docx_stime(out);
    EXPECT_TRUE(d.ha("ELENCO PREZZI UNITARI"));
    ASSERT_EQ(d.tabelle.size(), 1u);
    const Json& t = d.tabelle[0];
    EXPECT_EQ(t["grid"], Json::parse("[1400,5600,800,1700]"));
    // The heading and the three items.
    ASSERT_EQ(t["rows"].size(), 4u);
    const char* attese[][4] = {{"Codice", "Descrizione", "U.M.", "Prezzo unitario"},
                               {"A.01", "Voce c1-0", "m", "10,00"},
                               {"A.01", "Voce c1-0", "m", "10,50"},
                               {"", "Senza codice", "", "1.234,50"}};
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c) EXPECT_EQ(cella_stime(t, r, c), attese[r][c]) << r << c;
    EXPECT_EQ(t["rows"][0][3][0]["jc"], "RIGHT");
    EXPECT_EQ(t["rows"][0][1][0]["jc"], nullptr);
    EXPECT_TRUE(run_cella(t, 0, 0)["b"].get<bool>());
    EXPECT_FALSE(run_cella(t, 1, 3)["b"].get<bool>());
    EXPECT_EQ(t["rows"][3][3][0]["jc"], "RIGHT");

    // Without a WHERE clause p0 turns English as well.
    b.exec("UPDATE projects SET doc_lang='en'");
    EXPECT_EQ(b.ok("export_elenco_prezzi_docx", args(out)), "null");
    EXPECT_EQ(cella_stime(leggi_docx_stime(out).tabelle[0], 3, 3), "1,234.50");
    EXPECT_EQ(b.ok("export_elenco_prezzi_docx", args(out, "p0")), "null");
    // Without bills the heading row stands alone, with no notice row as in the quadro economico.
    EXPECT_EQ(leggi_docx_stime(out).tabelle[0]["rows"].size(), 1u);
}

// Rows: 100.01 at 33.333 % (33.34 of labour), 50.00 without labour, a negative row, a safety row;
// a bill outside the quadro economico does not count.
struct MdoTest : StimeTest {
    void SetUp() override {
        // The base set-up has to come first, as it creates the project and the bills that the rows
        // refer to.
        StimeTest::SetUp();
        // Labour by row: 100.01 × 33.333 % = 33.336, so 33.34; then 0.00, -50 × 10 % = -5.00 and
        // 200 × 20 % = 40.00, together 68.34 on works of 300.01. The safety row counts here,
        // unlike in the labour line of the quadro economico.
        riga("c1", 0, "'A.01'", 1, 100.01, 33.333);
        riga("c1", 1, "'A.02'", 1, 50, 0);
        riga("c2", 0, "NULL", -1, 50, 10);
        riga("c2", 1, "'S.01'", 1, 200, 20, 1);
        riga("cx", 0, "'X.01'", 1, 999, 50);
    }
};

TEST_F(MdoTest, docx_lists_rows_with_labour_and_prints_the_totals) {
    const auto out = b.dir / "mdo.docx";
    EXPECT_EQ(b.ok("export_incidenza_mdo_docx", args(out)), "null");
    CorpoStime d = leggi_docx_stime(out);
    EXPECT_TRUE(d.ha("STIMA DELL'INCIDENZA DELLA MANODOPERA"));
    EXPECT_EQ(d.paragrafo("Stima redatta ai sensi")["runs"][0]["sz"], 18);
    ASSERT_EQ(d.tabelle.size(), 1u);
    const Json& t = d.tabelle[0];
    EXPECT_EQ(t["grid"], Json::parse("[1300,4900,1400,900,1700]"));
    // The Word table leaves out A.02, which has no labour, and the negative row of c2; both still
    // count in the totals.
    ASSERT_EQ(t["rows"].size(), 3u);
    const char* attese[][5] = {{"Codice", "Descrizione", "Importo", "mdo %", "Costo manodopera"},
                               {"A.01", "Voce c1-0", "100,01", "33,333", "33,34"},
                               {"S.01", "Voce c2-1", "200,00", "20", "40,00"}};
    // Percentages keep the decimals they have, 33,333 and 20, while amounts get two.
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 5; ++c) EXPECT_EQ(cella_stime(t, r, c), attese[r][c]) << r << c;
    EXPECT_EQ(t["rows"][1][2][0]["jc"], "RIGHT");
    EXPECT_EQ(t["rows"][1][1][0]["jc"], nullptr);
    EXPECT_TRUE(d.ha("Importo complessivo dei lavori: 300,01"));
    // The two listed rows add up to 73.34; the negative row that is not listed takes off 5.00.
    EXPECT_TRUE(d.ha("Costo complessivo della manodopera: 68,34"));
    // 68.34 / 300.01 = 22.779 %, rounded to three decimals.
    const Json& inc = d.paragrafo("Incidenza percentuale della manodopera: 22,779 %");
    EXPECT_TRUE(inc["runs"][0]["b"].get<bool>());
    EXPECT_FALSE(d.paragrafo("Costo complessivo")["runs"][0]["b"].get<bool>());

    b.exec("UPDATE projects SET doc_lang='en'");
    EXPECT_EQ(b.ok("export_incidenza_mdo_docx", args(out)), "null");
    // The whole document is searched as dumped text, so the figures count wherever they stand.
    const std::string all = docxtest::python_docx(out).dump();
    EXPECT_TRUE(stime_has(all, "300.01")) << all;
    EXPECT_TRUE(stime_has(all, "22.779 %")) << all;

    // Nothing in the quadro economico: the heading row only, zeros.
    b.exec("UPDATE projects SET doc_lang=NULL");
    // A NULL language gives Italian again, as the decimal commas below show.
    EXPECT_EQ(b.ok("export_incidenza_mdo_docx", args(out, "p0")), "null");
    d = leggi_docx_stime(out);
    EXPECT_EQ(d.tabelle[0]["rows"].size(), 1u);
    EXPECT_TRUE(d.ha("Importo complessivo dei lavori: 0,00"));
    EXPECT_TRUE(d.ha("Costo complessivo della manodopera: 0,00"));
    // Works of zero give 0 %, so the division by the total needs its own case.
    EXPECT_TRUE(d.ha("Incidenza percentuale della manodopera: 0 %"));
}

TEST_F(MdoTest, pdf_lists_every_row_with_italian_numbers) {
    // With English set, the numbers of this PDF keep their Italian form, while its title must not
    // be the Italian one.
    b.exec("UPDATE projects SET doc_lang='en'");
    const auto out = b.dir / "mdo.pdf";
    EXPECT_EQ(b.ok("export_incidenza_mdo_pdf", args(out)), "null");
    pdftest::expect_pdfa(out);
    const std::string text = pdftest::text_of(out);
    // The PDF lists the two rows that the Word table omits, the one at 0 % and the negative one.
    for (const char* line : {"A.01 Voce c1-0 100,01 33,333% 33,34", "A.02 Voce c1-1 50,00 0% 0,00",
                             "Voce c2-0 -50,00 10% -5,00", "S.01 Voce c2-1 200,00 20% 40,00",
                             "300,01", "68,34", "22,779%"})
        EXPECT_TRUE(stime_has(text, line)) << line << "\n" << text;
    // X.01 is in the bill outside the quadro economico.
    EXPECT_FALSE(stime_has(text, "X.01"));
    EXPECT_FALSE(stime_has(text, "STIMA INCIDENZA MANODOPERA")) << "English title expected\n"
                                                                << text;
    // The columns: 24, 73, 26, 22 and 30 mm from x 20 (the table's rules from 19).
    const auto words = pdftest::words_of(out);
    const auto codice = pdftest::find_word(words, "A.01");
    const auto costo = pdftest::find_word(words, "33,34");
    ASSERT_TRUE(codice && costo);
    // 20 + 24 + 73 + 26 + 22 + 30 = 195, the right edge of the last column; the tolerance takes in
    // the space inside the cell.
    EXPECT_NEAR(costo->right_mm, 195, 2.5);
    EXPECT_LT(codice->x_mm, 24);

    // No bill: the empty-table text, and no totals.
    EXPECT_EQ(b.ok("export_incidenza_mdo_pdf", args(out, "p0")), "null");
    pdftest::expect_pdfa(out);
    const std::string vuoto = pdftest::text_of(out);
    // The Word form differs here: it prints its totals as zeros.
    EXPECT_FALSE(stime_has(vuoto, "0,00")) << vuoto;
}

// Safety rows in categories d, a, c (cancelling out), and "A", "a " and none (uncategorised).
struct SicurezzaTest : StimeTest {
    void SetUp() override {
        StimeTest::SetUp();
        // The works are 1000 + 40 + 100 + 100 - 100 + 30 + 20 + 10 = 1200, of which 200 are
        // safety. Category c comes to 100 - 100 = 0. The uncategorised part is 30 + 20 + 10 = 60:
        // a category has to match its lower-case letter exactly, so neither the capital A nor the
        // a with a blank counts as a.
        riga("c1", 0, "'L.01'", 1, 1000);
        riga("c1", 1, "'S.04'", 1, 40, 0, 1, "'d'");
        riga("c1", 2, "'S.01'", 1, 100, 0, 1, "'a'");
        riga("c1", 3, "'S.03'", 1, 100, 0, 1, "'c'");
        riga("c2", 0, "'S.03'", -1, 100, 0, 1, "'c'");
        riga("c2", 1, "NULL", 1, 30, 0, 1, "'A'");
        riga("c2", 2, "NULL", 1, 20, 0, 1, "'a '");
        riga("c2", 3, "NULL", 1, 10, 0, 1, "NULL");
    }
};

TEST_F(SicurezzaTest, docx_table_breakdown_and_totals) {
    const auto out = b.dir / "sic.docx";
    EXPECT_EQ(b.ok("export_incidenza_sicurezza_docx", args(out)), "null");
    CorpoStime d = leggi_docx_stime(out);
    EXPECT_TRUE(d.ha("STIMA DEI COSTI DELLA SICUREZZA"));
    EXPECT_EQ(d.paragrafo("Costi della sicurezza individuati")["runs"][0]["sz"], 18);
    const Json& t = d.tabelle.at(0);
    EXPECT_EQ(t["grid"], Json::parse("[1200,3500,500,600,900,1200,1300]"));
    ASSERT_EQ(t["rows"].size(), 8u);  // the heading and the seven safety rows
    EXPECT_EQ(cella_stime(t, 0, 2), "All. XV");
    EXPECT_EQ(t["rows"][0][4][0]["jc"], "RIGHT");
    EXPECT_EQ(t["rows"][0][3][0]["jc"], nullptr);
    // The table keeps the rows in their order of bill and position, so category d comes first; the
    // order by letter belongs to the breakdown.
    const char* prima[] = {"S.04", "Voce c1-1", "d", "m", "1", "40,00", "40,00"};
    for (std::size_t c = 0; c < 7; ++c) EXPECT_EQ(cella_stime(t, 1, c), prima[c]) << c;
    EXPECT_EQ(cella_stime(t, 4, 6), "-100,00");
    // The category is printed as stored even when the breakdown does not recognise it. NULL
    // becomes a dash, while a missing code stays blank.
    EXPECT_EQ(cella_stime(t, 5, 2), "A");
    EXPECT_EQ(cella_stime(t, 6, 2), "a ");
    EXPECT_EQ(cella_stime(t, 7, 2), "\u2014");
    EXPECT_EQ(cella_stime(t, 7, 0), "");

    // The breakdown in letter order, the cancelled category hidden, the uncategorised last.
    const auto at = [&](const std::string& riga) {
        // Gives the index of the line, or the number of lines when it is absent. That is why the
        // heading is checked against the size before its neighbours are compared.
        return std::find(d.righe.begin(), d.righe.end(), riga) - d.righe.begin();
    };
    const auto heading = at("Ripartizione per le categorie dell'Allegato XV, punto 4.1.1");
    ASSERT_LT(static_cast<std::size_t>(heading), d.righe.size());
    EXPECT_TRUE(d.paragrafo("Ripartizione")["runs"][0]["b"].get<bool>());
    // Consecutive indices show that no other line, such as category c at zero, stands between
    // these three.
    EXPECT_EQ(at("a) Apprestamenti previsti nel PSC: 100,00"), heading + 1);
    EXPECT_EQ(at("d) Mezzi e servizi di protezione collettiva: 40,00"), heading + 2);
    EXPECT_EQ(at("Voci senza categoria: 60,00"), heading + 3);
    for (const std::string& r : d.righe) EXPECT_NE(r.rfind("c) ", 0), 0u) << r;
    EXPECT_TRUE(d.ha("Importo complessivo dei lavori: 1.200,00"));
    EXPECT_TRUE(
        d.paragrafo("Costi della sicurezza (non soggetti a ribasso): 200,00")["runs"][0]["b"]
            .get<bool>());
    // 200 / 1200 = 16.667 %.
    EXPECT_FALSE(
        d.paragrafo("Incidenza percentuale della sicurezza: 16,667 %")["runs"][0]["b"].get<bool>());

    // No safety row: the notice line, no breakdown, zeros.
    b.exec("UPDATE righe_computo SET sicurezza=0");
    EXPECT_EQ(b.ok("export_incidenza_sicurezza_docx", args(out)), "null");
    d = leggi_docx_stime(out);
    // The heading and the notice row.
    ASSERT_EQ(d.tabelle[0]["rows"].size(), 2u);
    EXPECT_EQ(cella_stime(d.tabelle[0], 1, 1), "Nessuna voce marcata come onere della sicurezza.");
    // The notice row keeps the seven cells of the grid, and its last cell keeps the right
    // alignment of the amounts.
    EXPECT_EQ(d.tabelle[0]["rows"][1].size(), 7u);
    EXPECT_EQ(d.tabelle[0]["rows"][1][6][0]["jc"], "RIGHT");
    for (const std::string& r : d.righe) EXPECT_EQ(r.rfind("Ripartizione", 0), std::string::npos);
    EXPECT_TRUE(d.paragrafo("Costi della sicurezza (non soggetti a ribasso): 0,00")["runs"][0]["b"]
                    .get<bool>());
    EXPECT_TRUE(d.ha("Incidenza percentuale della sicurezza: 0 %"));
}

TEST_F(SicurezzaTest, pdf_four_columns_and_breakdown_among_the_totals) {
    const auto out = b.dir / "sic.pdf";
    EXPECT_EQ(b.ok("export_incidenza_sicurezza_pdf", args(out)), "null");
    pdftest::expect_pdfa(out);
    const std::string text = pdftest::text_of(out);
    // The PDF shows code, description, category and amount, and leaves out the unit, quantity and
    // price of the Word table. The breakdown and the totals print label and amount on one line.
    for (const char* line :
         {"STIMA COSTI DELLA SICUREZZA", "Codice Descrizione All. XV", "Importo sicurezza",
          "S.04 Voce c1-1 d 40,00", "a) Apprestamenti previsti nel PSC 100,00",
          "d) Mezzi e servizi di protezione collettiva 40,00", "Voci senza categoria 60,00",
          "Totale lavori 1.200,00", "di cui sicurezza 200,00", "Incidenza sicurezza 16,667%"})
        EXPECT_TRUE(stime_has(text, line)) << line << "\n" << text;
    EXPECT_FALSE(stime_has(text, "L.01")) << "a row without safety is not listed";
    // Positions in the extracted text stand for the order on the page: categories by letter, then
    // the uncategorised part, then the totals.
    EXPECT_LT(text.find("a) Apprestamenti"), text.find("d) Mezzi"));
    EXPECT_LT(text.find("Voci senza categoria"), text.find("Totale lavori"));
    EXPECT_FALSE(stime_has(text, "c) Impianti"));

    // Without safety rows: the empty-table text and no totals.
    b.exec("UPDATE righe_computo SET sicurezza=0");
    EXPECT_EQ(b.ok("export_incidenza_sicurezza_pdf", args(out)), "null");
    pdftest::expect_pdfa(out);
    const std::string vuoto = pdftest::text_of(out);
    EXPECT_TRUE(stime_has(vuoto, "Nessuna voce da riportare")) << vuoto;
    // Here the totals are left out, where the Word form prints them as zeros.
    EXPECT_FALSE(stime_has(vuoto, "Totale lavori")) << vuoto;
}

TEST_F(StimeTest, failures_write_nothing) {
    // The same three failures are run for each command: an unknown project, a missing directory
    // and a relative path.
    for (const char* cmd : {"export_quadro_economico_docx", "export_quadro_economico_xlsx",
                            "export_quadro_economico_pdf", "export_elenco_prezzi_docx",
                            "export_incidenza_mdo_docx", "export_incidenza_mdo_pdf",
                            "export_incidenza_sicurezza_docx", "export_incidenza_sicurezza_pdf"}) {
        const auto out = b.dir / "x.out";
        // The path is a good one here, so the unknown project is what fails, and no file may
        // appear.
        EXPECT_EQ(b.error(cmd, args(out, "nope")), "risorsa non trovata: progetto nope") << cmd;
        EXPECT_FALSE(std::filesystem::exists(out)) << cmd;
        // The project exists, so the failure comes from the missing directory; the text after the
        // prefix is left open.
        EXPECT_EQ(b.error(cmd, args(b.dir / "missing" / "x.out")).rfind("errore I/O: ", 0), 0u)
            << cmd;
        EXPECT_EQ(b.error(cmd, "{\"projectId\":\"p1\",\"outPath\":\"rel.x\"}")
                      .rfind("errore: percorso non assoluto", 0),
                  0u)
            << cmd;
    }
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM documenti_emessi"), 0);
}

}  // namespace
