// The cost-sharing documents through the command table on a real database, read back with
// pdftotext and qpdf (the PDF) and python-docx (the Word file), and their registration.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "command_test_support.h"
#include "docx_test_support.h"
#include "pdf_test_support.h"

namespace {

// Each test gets a new fixture, so it starts from its own Backend and from the rows SetUp writes.
// The usual path is: args builds the command's arguments, the command writes the document under
// b.dir, the document is read back as Json or as flat text, and registrati or a count shows what
// was recorded in documenti_emessi.
struct RipartoDocTest : ::testing::Test {
    cmdtest::Backend b;

    // Project "p" names no doc_lang and its documents come out in Italian. No riparto names a
    // criterion, and the documents print the ownership thousandths for it. Blank titles and
    // resolutions are seeded on purpose: "e" and "t" show which of them are dropped.
    void SetUp() override {
        // "p": the worked example in Italian; "q": an English project with no unit to charge;
        // "s": thousandths with more decimals than a base prints.
        b.exec(
            "INSERT INTO projects (id, name, created_at, updated_at) VALUES "
            "('p','Condominio','x','x');"
            "INSERT INTO projects (id, name, doc_lang, created_at, updated_at) VALUES "
            "('q','Block','en','x','x'), ('s','Tre','it','x','x');"
            "INSERT INTO condominio_unita (id, project_id, nome, proprietario, millesimi, "
            "posizione) VALUES ('a','p','A','Rossi',500,0), ('b','p','B','Bianchi',300,1), "
            "('c','p','C','Verdi',200,2), ('x','s','X','',333.3333,0), ('y','s','Y','',666.6667,1);"
            "INSERT INTO riparti (id, project_id, titolo, spesa, delibera) VALUES "
            "('r','p','Spese scala',1000.01,'Assemblea del 3 marzo'), "
            "('e','q','   ',50,' Meeting of 3 March '), ('t','s','',1000,'  ');");
    }
    // The path goes in as it is given, absolute or not, so the same helper also serves the
    // relative path refused in the last test.
    static std::string args(const std::filesystem::path& out, const std::string& id) {
        return Json{{"ripartoId", id}, {"outPath", out.string()}}.dump();
    }
    // A NULL computo_id would turn the whole concatenated text into NULL and group_concat would
    // skip the row, hence the coalesce to "-". Over an empty table group_concat itself gives NULL,
    // which becomes the empty string here. The query sets no order, so compare the text only when
    // at most one document is recorded.
    std::string registrati() {
        return b
            .query_text(
                "SELECT group_concat(tipo || '/' || coalesce(computo_id, '-') || '/' "
                "|| nome_file, ';') FROM documenti_emessi")
            .value_or("");
    }
    // Keeps the order of the document and puts the marker "<table>" where a table stands, so one
    // comparison covers both the texts and the place of the table among them.
    static std::vector<std::string> body(const Json& read) {
        std::vector<std::string> out;
        for (const Json& block : read["body"])
            out.push_back(block.contains("tbl") ? "<table>" : docxtest::text_of(block["p"]));
        return out;
    }
    // Returns a reference into the Json passed in, so callers must keep that document in a named
    // variable while they use the table. A document with no table throws, which fails the test
    // instead of going on with an empty value.
    static const Json& table(const Json& read) {
        for (const Json& block : read["body"])
            if (block.contains("tbl")) return block["tbl"];
        throw std::runtime_error("no table");
    }
    // Takes the first paragraph of each cell, which is enough for these one-paragraph cells. An
    // empty cell still has to hold a paragraph to be read here.
    static std::vector<std::string> row_texts(const Json& row) {
        std::vector<std::string> out;
        for (const Json& cell : row) out.push_back(docxtest::text_of(cell[0]));
        return out;
    }
};

// The text of the PDF on one line: line breaks and runs of blanks as one blank.
std::string flat(const std::filesystem::path& pdf) {
    std::string text = pdftest::text_of(pdf);
    // pdftotext ends lines with a newline and pages with a form feed. Turning both into blanks
    // lets a sentence be found even when the layout broke it. Both are ASCII, so no byte of an
    // accented letter or of the dash is touched.
    for (char& ch : text)
        if (ch == '\n' || ch == '\f') ch = ' ';
    return pdftest::squeeze(text);
}

// The PDF is searched for this sentence; the Word note starts with the same words and then goes on
// to explain the rule.
const std::string kArrotondamento =
    "Le quote segnate con l'asterisco hanno ricevuto un centesimo dell'arrotondamento.";
// Also the beginning of the longer closing note in the Word file, where the test appends the rest
// to it.
const std::string kChiusa = "Il riparto si fonda sui millesimi inseriti nel programma.";

// The shares come from 100001 cents over 1000 thousandths: A is due 50000.5, B 30000.3 and C
// 20000.2. The whole cents add up to 100000, and the one left over goes to A, which has the
// largest fraction, hence "500 *" and 500,01.
TEST_F(RipartoDocTest, PdfPrintsTheSharingInOneParagraphTableAndNotes) {
    const auto out = b.dir / "riparto.pdf";
    EXPECT_EQ(b.ok("export_riparto_pdf", args(out, "r")), "null");
    pdftest::expect_pdfa(out);
    const std::string text = flat(out);
    // Title, criterion, resolution and expense are searched as one string, because the PDF joins
    // them in a single paragraph where the Word file has one paragraph for each.
    for (const std::string& wanted :
         {std::string("Riparto della spesa fra i condomini"),
          std::string("Spese scala — Criterio: Millesimi di proprietà (art. 1123 c. 1 c.c.). "
                      "Delibera: Assemblea del 3 marzo. Spesa ripartita: 1.000,01."),
          std::string("Unità Proprietario Millesimi Importo"), std::string("A Rossi 500 * 500,01"),
          std::string("B Bianchi 300 300,00"), std::string("C Verdi 200 200,00"),
          std::string("TOTALE 1.000,01"), kArrotondamento, kChiusa})
        EXPECT_NE(text.find(wanted), std::string::npos) << wanted << "\nin: " << text;
    // Both notes were looked for above; this fixes their order, rounding first and closing note
    // last.
    EXPECT_LT(text.find(kArrotondamento), text.find(kChiusa));
    // The record holds the bare file name without its directory, and no computo, shown as "-".
    EXPECT_EQ(registrati(), "Riparto della spesa/-/riparto.pdf");
}

TEST_F(RipartoDocTest, DocxGivesSeparateParagraphsTheTableAndTheNotes) {
    const auto out = b.dir / "riparto.docx";
    EXPECT_EQ(b.ok("export_riparto_docx", args(out, "r")), "null");
    const Json read = docxtest::python_docx(out);
    const std::vector<std::string> blocks = body(read);
    // The comparison starts at the title, so whatever heads the document before it can change
    // without breaking this test.
    const auto at = std::find(blocks.begin(), blocks.end(), "Spese scala");
    // Has to be an ASSERT: the steps below build ranges from this iterator and must not run when
    // the title was not found.
    ASSERT_NE(at, blocks.end()) << read.dump();
    const std::vector<std::string> expected = {
        "Spese scala",
        "Criterio: Millesimi di proprietà (art. 1123 c. 1 c.c.)",
        "Delibera: Assemblea del 3 marzo",
        "Spesa ripartita: 1.000,01",
        "",
        "<table>",
        "",
        std::string("Le quote segnate con l'asterisco hanno ricevuto un centesimo ") +
            "dell'arrotondamento. La somma delle quote deve fare esattamente la spesa: i " +
            "centesimi che avanzano dividendo vanno alle quote che l'arrotondamento aveva " +
            "penalizzato di più, non all'ultima della lista.",
        kChiusa +
            " La tabella millesimale allegata al regolamento di condominio resta il "
            "documento che fa fede."};
    // Checked before the range is built, since at + expected.size() must not pass the end. Blocks
    // after the closing note are not looked at.
    ASSERT_GE(blocks.end() - at, static_cast<long>(expected.size()));
    EXPECT_EQ(std::vector<std::string>(at, at + expected.size()), expected);

    // Sizes and weights of the paragraphs before the table and of the notes.
    const std::vector<Json> paras = docxtest::paragraphs(read);
    // Gives the first run of the first paragraph with exactly this text. If there is none it gives
    // a null Json, whose fields match none of the values below, so a missing paragraph shows up as
    // a failed expectation.
    auto para = [&](const std::string& text) {
        for (const Json& p : paras)
            if (docxtest::text_of(p) == text) return p["runs"][0];
        return Json();
    };
    EXPECT_EQ(para("Spese scala")["sz"], 22);
    EXPECT_EQ(para("Spese scala")["b"], true);
    EXPECT_EQ(para("Spesa ripartita: 1.000,01")["sz"], 18);
    EXPECT_EQ(para("Spesa ripartita: 1.000,01")["b"], false);
    EXPECT_EQ(para(expected.back())["sz"], 16);

    const Json& tbl = table(read);
    // One width for each column, in the order unit, owner, thousandths, amount.
    EXPECT_EQ(tbl["grid"], Json::array({2400, 3400, 1600, 1800}));
    const Json& rows = tbl["rows"];
    // Header, three units and total. The loop below indexes all five rows, so a wrong count has to
    // stop the test here.
    ASSERT_EQ(rows.size(), 5u);
    const std::vector<std::vector<std::string>> texts = {
        {"Unità", "Proprietario", "Millesimi", "Importo"},
        {"A", "Rossi", "500 *", "500,01"},
        {"B", "Bianchi", "300", "300,00"},
        {"C", "Verdi", "200", "200,00"},
        {"TOTALE", "", "", "1.000,01"}};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(row_texts(rows[i]), texts[i]) << "row " << i;
        // Just the header and the total are bold. The indexes below run row, cell, paragraph, and
        // the amount column is right-aligned in every row, header included, while the owner column
        // is not.
        const bool bold = i == 0 || i == 4;
        EXPECT_EQ(rows[i][0][0]["runs"][0]["b"], bold) << "row " << i;
        EXPECT_EQ(rows[i][3][0]["jc"], "RIGHT") << "row " << i;
        EXPECT_NE(rows[i][1][0]["jc"], "RIGHT") << "row " << i;
    }
    EXPECT_EQ(registrati(), "Riparto della spesa/-/riparto.docx");
}

TEST_F(RipartoDocTest, NothingToShareInEnglish) {
    const auto docx = b.dir / "empty.docx";
    EXPECT_EQ(b.ok("export_riparto_docx", args(docx, "e")), "null");
    const Json read = docxtest::python_docx(docx);
    const std::vector<std::string> blocks = body(read);
    // The title of "e" is three blanks and is not printed, so the search starts at the criterion
    // line instead.
    const auto at = std::find(blocks.begin(), blocks.end(),
                              "Criterion: Ownership thousandths (art. 1123 c. 1 c.c.)");
    ASSERT_NE(at, blocks.end()) << read.dump();
    // A blank title is left out; the resolution keeps its blanks.
    EXPECT_EQ(*(at - 1), "");
    const std::vector<std::string> expected = {
        "Criterion: Ownership thousandths (art. 1123 c. 1 c.c.)",
        "Resolution:  Meeting of 3 March ",
        "Expense apportioned: 50.00",
        "",
        "<table>",
        "",
        "There is nothing to share: no unit is served by this expense, or all the weights are "
        "zero."};
    // One block more than expected must exist, because the closing note right after them is read
    // below.
    ASSERT_GE(blocks.end() - at, static_cast<long>(expected.size() + 1));
    EXPECT_EQ(std::vector<std::string>(at, at + expected.size()), expected);
    // rfind with position 0 tests for a prefix, so just the opening words of the closing note are
    // fixed.
    EXPECT_EQ(at[expected.size()].rfind("The apportionment is based on", 0), 0u);
    const Json& rows = table(read)["rows"];
    // With no units the Word table keeps its header and its total. The total is 0.00 although the
    // expense is 50.00, because nothing was shared.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(row_texts(rows[0]),
              (std::vector<std::string>{"Unit", "Owner", "Thousandths", "Amount"}));
    EXPECT_EQ(row_texts(rows[1]), (std::vector<std::string>{"TOTAL", "", "", "0.00"}));

    const auto pdf = b.dir / "empty.pdf";
    EXPECT_EQ(b.ok("export_riparto_pdf", args(pdf, "e")), "null");
    pdftest::expect_pdfa(pdf);
    const std::string text = flat(pdf);
    // The resolution keeps its blanks (pdftotext's layout squeezes them to one).
    EXPECT_NE(text.find("Criterion: Ownership thousandths (art. 1123 c. 1 c.c.). Resolution: "
                        "Meeting of 3 March . Expense apportioned: 50.00."),
              std::string::npos)
        << text;
    // Here the two formats differ: the PDF puts one sentence in place of the table and both notes,
    // which the loop below checks by their absence.
    EXPECT_NE(text.find("Nothing to report: the sheet that feeds this document is still empty."),
              std::string::npos)
        << text;
    for (const char* absent : {"There is nothing to share", "The apportionment is based", "TOTAL "})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    // One record for the Word file and one for the PDF: each export adds its own.
    EXPECT_EQ(b.query_int("SELECT count(*) FROM documenti_emessi WHERE project_id='q' AND "
                          "tipo='Riparto della spesa'"),
              2);
}

TEST_F(RipartoDocTest, BasesKeepThreeDecimalsWithoutThousandsSeparator) {
    const auto out = b.dir / "basi.docx";
    EXPECT_EQ(b.ok("export_riparto_docx", args(out, "t")), "null");
    const Json read = docxtest::python_docx(out);
    const Json& rows = table(read)["rows"];
    // Of 100000 cents X is due 33333.33 and Y 66666.67, so the leftover cent goes to Y. The bases
    // 333.3333 and 666.6667 are rounded to three decimals for print alone, and the star follows
    // the printed figure.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(row_texts(rows[1]), (std::vector<std::string>{"X", "", "333,333", "333,33"}));
    EXPECT_EQ(row_texts(rows[2]), (std::vector<std::string>{"Y", "", "666,667 *", "666,67"}));
    EXPECT_EQ(row_texts(rows[3]), (std::vector<std::string>{"TOTALE", "", "", "1.000,00"}));
    // Blank title and resolution: no bold title, no resolution line.
    const std::vector<std::string> blocks = body(read);
    EXPECT_EQ(std::count_if(blocks.begin(), blocks.end(),
                            [](const std::string& s) { return s.rfind("Delibera", 0) == 0; }),
              0);
}

// Three refusals at different points: an unknown riparto, a path that is not absolute, and a
// directory that does not exist. The last two messages are compared by their beginning, since what
// follows depends on the path or the system.
TEST_F(RipartoDocTest, BadInputWritesAndRecordsNothing) {
    EXPECT_EQ(b.error("export_riparto_pdf", args(b.dir / "x.pdf", "ghost")),
              "risorsa non trovata: record ghost");
    EXPECT_EQ(b.error("export_riparto_docx", args("relativo.docx", "r"))
                  .rfind("errore: percorso non assoluto: ", 0),
              0u);
    EXPECT_EQ(b.error("export_riparto_docx", args(b.dir / "manca" / "x.docx", "r"))
                  .rfind("errore I/O: ", 0),
              0u);
    EXPECT_FALSE(std::filesystem::exists(b.dir / "x.pdf"));
    // Read after all three calls, so it also shows that a failed write leaves no record behind.
    EXPECT_EQ(registrati(), "");
}

}  // namespace
