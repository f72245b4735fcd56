// The PDF/A document of a report laid out from its blocks, through the command table, read back
// with pdftohtml (lines, their font and size, pictures), pdfinfo and the PDF/A checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "command_test_support.h"
#include "immagini_test_support.h"
#include "pdf_test_support.h"
#include "text/base64.h"

namespace {

namespace fs = std::filesystem;

// 72 points to an inch of 25.4 mm.
constexpr double kPtPerMm = 2.834646;

// A line of text or a picture as pdftohtml places it, in millimetres from the page's top left
// (whole units of the file: about 0.12 mm).
struct Elemento {
    int page = 0;
    double top = 0;
    double left = 0;
    double width = 0;
    double height = 0;
    double size = 0;  // points (to about 0.2); 0 for a picture
    bool bold = false;
    std::string text;
};

struct PdfLetto {
    std::vector<Elemento> righe;
    std::vector<Elemento> figure;

    // Finds the first line with exactly this text, so the texts in a test document should be
    // unique. When there is none it records a failure and returns an empty element, and the
    // comparisons that follow fail on zeros without stopping the test.
    const Elemento& riga(const std::string& text) const {
        for (const Elemento& e : righe)
            if (e.text == text) return e;
        // Static because a reference to it is returned and must outlive the call.
        static const Elemento none;
        ADD_FAILURE() << "no line \"" << text << "\"";
        return none;
    }
    bool ha(const std::string& text) const {
        for (const Elemento& e : righe)
            if (e.text == text) return true;
        return false;
    }
};

// Converts the PDF to XML and reads it line by line. The page entry sets the page number and the
// scale, font entries fill a table by id, and the text and image entries that follow are converted
// with both, so the order of the lines in the file matters.
PdfLetto leggi_pdf(const fs::path& pdf) {
    // A directory for each PDF, named after it, keeps the output of two documents of the same test
    // apart.
    const fs::path dir = pdf.parent_path() / (pdf.stem().string() + "-html");
    fs::create_directories(dir);
    pdftest::run("pdftohtml -xml -q -zoom 4 " + pdftest::quote(pdf) + " " +
                 pdftest::quote(dir / "x"));
    PdfLetto out;
    std::map<std::string, double> fonts;
    // The raw strings use the delimiter `re` because the patterns contain a parenthesis followed
    // by a quote, which would end a plain raw string.
    const std::regex page_re(R"re(<page number="(\d+)".* width="([0-9.]+)")re");
    const std::regex font_re(R"re(<fontspec id="(\d+)" size="([0-9.]+)")re");
    const std::regex box_re(
        R"re(<(text|image) top="([0-9.-]+)" left="([0-9.-]+)" width="([0-9.]+)" height="([0-9.]+)"(?: font="(\d+)">(.*)</text>)?)re");
    std::istringstream lines(pdftest::read_file(dir / "x.xml"));
    int page = 0;
    double scala = 1;  // the file's units per millimetre, from the page's width of 210 mm
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, page_re)) {
            page = std::stoi(m[1]);
            // The scale is measured from the page and not derived from the zoom option. A width of
            // 1785 units, for example, gives 8.5 units a millimetre, and a font size of 28 then
            // reads as 28 / 8.5 × 2.8346 = 9.3 pt.
            scala = std::stod(m[2]) / 210;
        } else if (std::regex_search(line, m, font_re)) {
            fonts[m[1]] = std::stod(m[2]) / scala * kPtPerMm;
        } else if (std::regex_search(line, m, box_re)) {
            Elemento e;
            e.page = page;
            e.top = std::stod(m[2]) / scala;
            e.left = std::stod(m[3]) / scala;
            e.width = std::stod(m[4]) / scala;
            e.height = std::stod(m[5]) / scala;
            // The groups for font and content are optional and stay unmatched for an image, so it
            // is stored before they are used.
            if (m[1] == "image") {
                out.figure.push_back(e);
                continue;
            }
            e.size = fonts[m[6]];
            // Looks at the start of the line alone: a line that begins in bold and goes on in
            // regular type would count as bold too.
            e.bold = m[7].str().starts_with("<b>");
            // Tags are removed before the entities are decoded; the other way round, a "<"
            // belonging to the text could be taken for the start of a tag.
            e.text =
                pdftest::unescape_html(std::regex_replace(m[7].str(), std::regex("<[^>]*>"), ""));
            out.righe.push_back(e);
        }
    }
    return out;
}

struct RelazionePdf : ::testing::Test {
    cmdtest::Backend b;
    fs::path out = b.dir / "out";
    void SetUp() override {
        fs::create_directories(out);
        b.exec(
            "INSERT INTO projects (id, name, created_at, updated_at) VALUES "
            "('p', 'Scuola', 't', 't');"
            "INSERT INTO relazioni (id, project_id, titolo, corpo, posizione) VALUES "
            "('r', 'p', 'Relazione sulla Straße', '<p>ignorato</p>', 0);");
    }
    // Besides exporting, checks each document these tests produce for PDF/A conformance.
    fs::path esporta(const Json& blocks, const char* name) {
        const fs::path file = out / name;
        EXPECT_EQ(
            b.ok("export_relazione_rich_pdf",
                 Json{{"relazioneId", "r"}, {"outPath", file.string()}, {"blocks", blocks}}.dump()),
            "null");
        pdftest::expect_pdfa(file);
        return file;
    }
};

Json par(const char* text, const char* list = "", const char* style = "", bool bold = false) {
    return Json{{"kind", "paragraph"},
                {"list", list},
                {"style", style},
                {"runs", {{{"text", text}, {"bold", bold}}}}};
}

// Puts the numbering and the spacing in one document. The vertical checks compare the tops of
// neighbouring lines, so they do not depend on the height of the header, but the paragraphs
// concerned must stay next to each other on one page.
TEST_F(RelazionePdf, ParagraphsListsAndStyles) {
    Json blocks = Json::array({
        par("uno", "number"),
        par("due", "number"),
        par("pun", "bullet"),
        par("tre", "number"),
        Json{{"kind", "table"}, {"rows", Json::array()}},
        par("n1", "number"),
        par("n2", "number"),
        par("let", "letter"),
        par("p1", "number"),
        par("semplice"),
        par("p2", "number"),
        par("prima"),
        par("\u00A0"),
        par("dopo"),
        par("Quarto", "", "h4"),
        par("sotto"),
        Json{{"kind", "paragraph"}, {"list", "number"}},
        par("Grande", "", "h1"),
        par("Nota", "", "note"),
        Json{{"kind", "paragraph"},
             {"runs",
              {{{"text", "tutto "}, {"bold", true}}, {{"text", "grassetto"}, {"bold", true}}}}},
        Json{{"kind", "paragraph"},
             {"runs", {{{"text", "misto "}, {"bold", true}}, {{"text", "regolare"}}}}},
        Json{{"kind", "paragraph"},
             {"runs",
              {{{"text", "Stile"},
                {"italic", true},
                {"underline", true},
                {"sizePt", 20},
                {"font", "Courier"}}}}},
        Json{{"kind", "paragraph"}, {"align", "right"}, {"runs", {{{"text", "destra"}}}}},
        Json{{"kind", "paragraph"}, {"align", "center"}, {"runs", {{{"text", "centro"}}}}},
        Json{{"kind", "paragraph"}, {"align", "justify"}, {"runs", {{{"text", "giusto"}}}}},
        par("n3", "number"),
        Json{{"kind", "table"}, {"rows", Json::array()}},
        par("n4", "number"),
    });
    for (int i = 1; i <= 27; ++i)
        blocks.push_back(par(("L" + std::to_string(i)).c_str(), "letter"));
    const fs::path file = esporta(blocks, "par.pdf");
    const PdfLetto l = leggi_pdf(file);

    // A bullet does not interrupt the numbers here, so "tre" is 3. A table, even without rows, a
    // lettered item and a plain paragraph do: n1, p1 and p2 each start at 1. A numbered paragraph
    // without runs prints its bare marker, and after z the letters return to a.
    for (const char* riga :
         {"1. uno", "2. due", "\u00B7 pun", "3. tre", "1. n1", "2. n2", "a) let", "1. p1", "1. p2",
          "1.", "1. n3", "1. n4", "z) L26", "a) L27", "RELAZIONE SULLA STRASSE"})
        EXPECT_TRUE(l.ha(riga)) << riga;

    // The height of a body line in millimetres: 9.5 pt times a line spacing of 1.32.
    const double linea = 9.5 / kPtPerMm * 1.32;  // 4.4238
    // A no-break space draws nothing and moves 0.6 lines.
    EXPECT_NEAR(l.riga("dopo").top - l.riga("prima").top, 1.6 * linea, 0.15);
    // h4: 9.5 pt bold, 0.4 line above and 0.2 below.
    const Elemento& quarto = l.riga("Quarto");
    EXPECT_NEAR(quarto.size, 9.5, 0.3);
    EXPECT_TRUE(quarto.bold);
    // The line of "dopo" plus the 0.4 above the heading; the next check is the heading's own line
    // plus the 0.2 below it.
    EXPECT_NEAR(quarto.top - l.riga("dopo").top, 1.4 * linea, 0.15);
    EXPECT_NEAR(l.riga("sotto").top - quarto.top, 1.2 * linea, 0.15);
    EXPECT_FALSE(l.riga("sotto").bold);
    EXPECT_NEAR(l.riga("Grande").size, 16, 0.3);
    EXPECT_TRUE(l.riga("Grande").bold);
    EXPECT_NEAR(l.riga("Nota").size, 8, 0.3);
    EXPECT_FALSE(l.riga("Nota").bold);
    EXPECT_TRUE(l.riga("tutto grassetto").bold);
    // A paragraph is bold only when all its runs are. "misto " comes first, so bold kept on that
    // run alone would show at the start of the line and fail here.
    EXPECT_FALSE(l.riga("misto regolare").bold);
    // Italic, underline, size and font of a run change nothing here.
    EXPECT_NEAR(l.riga("Stile").size, 9.5, 0.3);
    EXPECT_FALSE(l.riga("Stile").bold);
    EXPECT_NEAR(l.riga("Stile").left, 20, 0.3);
    EXPECT_NEAR(l.riga("destra").left + l.riga("destra").width, 190, 1.5);
    EXPECT_NEAR(l.riga("giusto").left, 20, 0.3);
    const Elemento& centro = l.riga("centro");
    // The centre of a text area 175 mm wide that starts at 20 mm: 20 + 87.5.
    EXPECT_NEAR(centro.left + centro.width / 2, 107.5, 1.5);
    // A table without rows moves nothing.
    EXPECT_NEAR(l.riga("1. n4").top - l.riga("1. n3").top, linea, 0.15);
    // The metadata keep the title as stored, while the page prints it in capitals.
    EXPECT_EQ(pdftest::run("pdfinfo " + pdftest::quote(file) + " | grep '^Title:'").out,
              "Title:           Relazione sulla Straße\n");
}

TEST_F(RelazionePdf, EmptyBlocksPrintTheNoticeUnderTheHeader) {
    // Both documents have the same header, so the second serves as a ruler for where the content
    // of the first begins.
    const PdfLetto vuota = leggi_pdf(esporta(Json::array(), "vuota.pdf"));
    // A note paragraph (8 pt too) stands on the header's y; the notice 3.6 mm under it.
    const PdfLetto una = leggi_pdf(esporta(Json::array({par("X", "", "note")}), "una.pdf"));
    const auto it = std::find_if(vuota.righe.begin(), vuota.righe.end(), [](const Elemento& e) {
        return e.text.rfind("Nessun testo inserito: questo documento", 0) == 0;
    });
    ASSERT_NE(it, vuota.righe.end());
    EXPECT_NEAR(it->size, 8, 0.3);
    EXPECT_NEAR(it->left, 20, 0.3);
    EXPECT_NEAR(it->top - una.riga("X").top, 3.6, 0.15);
    EXPECT_EQ(it->page, 1);
    // The notice must not push anything onto a second page.
    EXPECT_EQ(vuota.righe.back().page, 1);
}

TEST_F(RelazionePdf, PicturesAndTables) {
    const std::string png = base64_encode(imgtest::png_rgba(800, 600));
    std::string lunga;
    // Nine words of 10 characters. With the spaces three take 32 characters and four would take
    // 43, more than the 41 of a column, so the cell breaks into three lines.
    for (int i = 1; i <= 9; ++i) lunga += "abcdefghi" + std::to_string(i) + " ";
    // Percentages of 0, -5 and 150 all give the full width. Blanks around the Base64 text and a
    // data URL prefix are both accepted here.
    const Json blocks = Json::array({
        Json{{"kind", "image"}, {"data", png}, {"pct", 0}},
        Json{{"kind", "image"}, {"data", "  " + png + "\n"}, {"pct", -5}, {"align", "right"}},
        Json{{"kind", "image"}, {"data", png}, {"pct", 150}},
        Json{{"kind", "image"},
             {"data", "data:image/png;base64," + png},
             {"pct", 50},
             {"align", "center"}},
        Json{{"kind", "image"}, {"data", png}, {"pct", 50}, {"align", "center"}},
        Json{{"kind", "image"}, {"data", "non base64!"}, {"pct", 50}},
        Json{{"kind", "image"}, {"data", base64_encode("testo")}, {"pct", 50}},
        Json{
            {"kind", "image"}, {"data", base64_encode(imgtest::jpeg_rgb(100, 1000))}, {"pct", 100}},
        par("dopo le figure"),
        Json{{"kind", "table"}, {"rows", {{"A1", "B1", "C1"}, {lunga}, {"x1", "y1"}, {"z1"}}}},
        par("fine"),
    });
    const PdfLetto l = leggi_pdf(esporta(blocks, "fig.pdf"));
    ASSERT_EQ(l.figure.size(), 6u);
    const struct {
        // Full width is 175 mm; half is 87.5, centred at 20 + (175 - 87.5) / 2 = 63.75. The
        // right-aligned one starts at 190 - 175 = 15. The tall JPEG would be 1750 mm high at full
        // width: it is held to 256.8, and its width follows as a tenth of that.
        double left, width, height;
    } attese[] = {{20, 175, 131.25},     {15, 175, 131.25},     {20, 175, 131.25},
                  {63.75, 87.5, 65.625}, {63.75, 87.5, 65.625}, {20, 25.68, 256.8}};
    // Pictures are matched by position, in the order of the blocks; the two that could not be read
    // leave no entry in between.
    for (std::size_t i = 0; i < 6; ++i) {
        const Elemento& f = l.figure[i];
        EXPECT_NEAR(f.left, attese[i].left, 0.3) << i;
        EXPECT_NEAR(f.width, attese[i].width, 0.3) << i;
        EXPECT_NEAR(f.height, attese[i].height, 0.3) << i;
        EXPECT_LE(f.top + f.height, 297 - 18 + 0.3) << i;  // never below the bottom limit
    }
    // Neither the text that is no Base64 nor the one that is no picture goes unseen.
    EXPECT_EQ(
        std::count_if(l.righe.begin(), l.righe.end(),
                      [](const Elemento& e) { return e.text == "[immagine non supportata]"; }),
        2);
    // The right-aligned one ends at 190 mm; a full-width one is placed at 175 × 600 / 800.
    EXPECT_NEAR(l.figure[1].left + l.figure[1].width, 190, 0.3);
    // Rows of 3, 1 and 2 cells: three columns of 58.33 mm, 41 characters a line, first row bold.
    const Elemento& a1 = l.riga("A1");
    EXPECT_TRUE(a1.bold);
    EXPECT_NEAR(a1.size, 8, 0.3);
    EXPECT_NEAR(l.riga("B1").left, 20 + 175.0 / 3, 0.3);
    EXPECT_NEAR(l.riga("C1").left, 20 + 2 * 175.0 / 3, 0.3);
    EXPECT_FALSE(l.riga("x1").bold);
    EXPECT_TRUE(l.ha("abcdefghi1 abcdefghi2 abcdefghi3"));
    EXPECT_TRUE(l.ha("abcdefghi7 abcdefghi8 abcdefghi9"));
    // A row whose tallest cell has 3 lines is 11.88 mm high.
    EXPECT_NEAR(l.riga("x1").top - l.riga("abcdefghi1 abcdefghi2 abcdefghi3").top, 11.88, 0.15);
    // The two row heights differ by 7.2 mm for two more lines: a line is 3.6 mm and each row adds
    // 1.08, so 3 × 3.6 + 1.08 = 11.88 and 3.6 + 1.08 = 4.68.
    EXPECT_NEAR(l.riga("z1").top - l.riga("x1").top, 4.68, 0.15);
}

TEST_F(RelazionePdf, APictureItCannotPlaceLeavesItsMarkerLine) {
    // A GIF of one pixel: a picture, but not of a kind the PDF embeds.
    static const char kGif[] =
        "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00"
        "\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02"
        "D\x01\x00;";
    // The length is explicit because the bytes contain zeros; the 1 taken off is the terminator
    // that the literal adds.
    const std::string gif(kGif, sizeof kGif - 1);
    const Json blocks = Json::array({par("Prima"),
                                     Json{{"kind", "image"},
                                          {"data", "data:image/gif;base64," + base64_encode(gif)},
                                          {"pct", 60},
                                          {"align", "center"}},
                                     par("Dopo")});
    const PdfLetto l = leggi_pdf(esporta(blocks, "gif.pdf"));
    EXPECT_TRUE(l.figure.empty());
    const Elemento& prima = l.riga("Prima");
    const Elemento& segno = l.riga("[immagine non supportata]");
    const Elemento& dopo = l.riga("Dopo");
    // Its own 8 pt line at the left margin, one 8 pt line height above the next paragraph.
    EXPECT_NEAR(segno.size, 8, 0.3);
    EXPECT_FALSE(segno.bold);
    EXPECT_NEAR(segno.left, 20, 0.3);
    EXPECT_GT(segno.top, prima.top);
    // About 3.73 mm. The tolerance is wide because the lines are of 8 and 9.5 pt, and the tops of
    // different sizes do not sit equally far above their baselines.
    EXPECT_NEAR(dopo.top - segno.top, 8 / kPtPerMm * 1.32, 1);
}

// One row of 100 lines at 3.6 mm needs 360 mm, more than the 297 of the page, so it cannot be
// moved whole to the next page and has to be split.
TEST_F(RelazionePdf, ARowTallerThanAPageGoesOnLineByLine) {
    std::string lunga;
    // Counting from 1000 keeps every word at 10 characters, which makes the number of lines
    // predictable.
    for (int i = 0; i < 300; ++i) lunga += "parola" + std::to_string(1000 + i) + " ";
    const Json blocks = Json::array(
        {Json{{"kind", "table"}, {"rows", {{"x", lunga, "y"}}}}, par("dopo la tabella")});
    const PdfLetto l = leggi_pdf(esporta(blocks, "alta.pdf"));
    std::size_t righe = 0;
    int ultima_pagina = 0;
    for (const Elemento& e : l.righe) {
        // Skips the header, the neighbouring cells and the closing paragraph; only lines of the
        // long cell start with this word.
        if (e.text.rfind("parola", 0) != 0) continue;
        ++righe;
        ultima_pagina = std::max(ultima_pagina, e.page);
        EXPECT_LT(e.top, 297 - 18) << e.text;  // every line stands above the bottom limit
    }
    // An exact count shows that no line is lost or printed twice where the page changes.
    EXPECT_EQ(righe, 100u);  // three words of 10 characters to a line of 41
    EXPECT_EQ(ultima_pagina, 2);
    // The text after the table continues on the page where the row ends.
    EXPECT_EQ(l.riga("dopo la tabella").page, 2);
    // The only row is also the first, so it is printed in bold like a heading row.
    EXPECT_TRUE(l.riga("x").bold);
}

}  // namespace
