// Texts measured in the embedded fonts: the widths of glyphs the fonts draw wide or narrow, the
// wrap to a width and the one-line shortening with "…". Expected lines follow the published
// advance widths of the faces (W 944, i 222 regular and 278 bold, € and digits 556, blank 278
// thousandths of an em), not the code under test.
#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "db_test_support.h"
#include "pdf/codice.h"
#include "pdf/misura.h"
#include "pdf/pagina.h"
#include "pdf/pdfa.h"
#include "pdf/writer.h"
#include "pdf_test_support.h"

namespace {

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? " / " : "") + lines[i];
    return out;
}

struct Documento {
    NuovoDocumentoPdf nd = new_pdf_document("misure", 210, 297);
    FontiPdf fonti = *load_pdf_fonts(nd.doc);
    PdfLayer layer = get_pdf_layer(nd.doc, nd.pagina, nd.livello);
};

TEST(PdfMisura, measures_each_glyph_by_its_advance) {
    Documento d;
    const double em10 = 10 / 2.834646;  // one em at 10 pt, in millimetres
    EXPECT_NEAR(text_width_pdf(d.layer, "WWW", 10, d.fonti.regolare), 3 * 0.944 * em10, 1e-9);
    EXPECT_NEAR(text_width_pdf(d.layer, "iii", 10, d.fonti.regolare), 3 * 0.222 * em10, 1e-9);
    EXPECT_NEAR(text_width_pdf(d.layer, "iii", 10, d.fonti.grassetto), 3 * 0.278 * em10, 1e-9);
    EXPECT_NEAR(text_width_pdf(d.layer, "€ 10", 10, d.fonti.regolare), (3 * 0.556 + 0.278) * em10,
                1e-9);
    // What the fonts cannot show is measured as it is drawn: "≤" as "<=", a stray byte as "?".
    EXPECT_NEAR(text_width_pdf(d.layer, "a\u2264b", 10, d.fonti.regolare),
                text_width_pdf(d.layer, "a<=b", 10, d.fonti.regolare), 1e-12);
    EXPECT_NEAR(text_width_pdf(d.layer, "\xff", 10, d.fonti.regolare),
                text_width_pdf(d.layer, "?", 10, d.fonti.regolare), 1e-12);
    EXPECT_EQ(text_width_pdf(d.layer, "", 10, d.fonti.regolare), 0);
}

TEST(PdfMisura, wraps_by_the_width_of_the_space) {
    Documento d;
    struct Case {
        std::string text;
        bool bold;
        double width_mm;
        std::string lines;
    };
    // At 10 pt: "WWWW" 13.32 mm, "iiii" 3.13 mm (bold 3.92), a blank 0.98 mm, "€€€" and "000"
    // 5.88 mm, "àèìòù" 8.83 mm.
    const Case cases[] = {
        {"", false, 50, ""},
        {"  \t\n ", false, 50, ""},
        {"WWWW iiii", false, 12, "WWW / W iiii"},
        {"iiii iiii iiii", false, 12, "iiii iiii iiii"},
        {"iiii iiii iiii", true, 12, "iiii iiii / iiii"},
        {"€€€ 000", false, 12.8, "€€€ 000"},
        {"€€€ 000", false, 12.7, "€€€ / 000"},
        {"àèìòù\nàèìòù", false, 18.7, "àèìòù àèìòù"},
        {"àèìòù  àèìòù", false, 18.5, "àèìòù / àèìòù"},
        {"ab WWWWWWWW cd", false, 10, "ab / WWW / WWW / WW / cd"},
        {"abc", false, 0, "a / b / c"},
        {"abc", false, -3, "a / b / c"},
        {"a\u2264b c", false, 50, "a<=b c"},
    };
    for (const Case& c : cases) {
        const PdfFont font = c.bold ? d.fonti.grassetto : d.fonti.regolare;
        const auto lines = wrap_text_pdf(d.layer, c.text, 10, font, c.width_mm);
        EXPECT_EQ(joined(lines), c.lines) << "'" << c.text << "' in " << c.width_mm << " mm";
        for (const std::string& line : lines) {
            if (line.size() <= 1) continue;
            EXPECT_LE(text_width_pdf(d.layer, line, 10, font), std::max(c.width_mm, 0.0)) << line;
        }
    }
}

TEST(PdfMisura, shortens_a_line_with_an_ellipsis) {
    Documento d;
    struct Case {
        std::string text;
        double width_mm;
        std::string line;
    };
    // At 10 pt "iiii" is 3.13 mm, "…" 3.53 mm, "WW" 6.66 mm.
    const Case cases[] = {
        {"iiii", 3.2, "iiii"},
        {"iiii WW", 7.0, "iiii…"},
        {"iiii WW", 6.6, "iii…"},
        {"WW", 3.0, "…"},
        {"", 1.0, ""},
    };
    for (const Case& c : cases) {
        const std::string line =
            shorten_text_pdf(d.layer, c.text, 10, d.fonti.regolare, c.width_mm);
        EXPECT_EQ(line, c.line) << "'" << c.text << "' in " << c.width_mm << " mm";
    }
}

TEST(PdfMisura, wraps_codes_after_their_dots_within_the_column) {
    Documento d;
    struct Case {
        std::optional<std::string> in;
        std::string lines;
    };
    // At 10 pt in 15 mm (4.252 em): "A12.B34." is 4.114 em, "WWWW" 3.776, eighteen "i" 3.996.
    const Case cases[] = {
        {std::nullopt, ""},
        {"", ""},
        {"   ", ""},
        {"  A.01.001  ", "A.01.001"},
        {"A12.B34.C56.D78", "A12.B34. / C56.D78"},
        {"WWWWWW", "WWWW / WW"},
        {"X.WWWWWWW", "X. / WWWW / WWW"},
        {"iiiiiiiiiiiiiiiiii", "iiiiiiiiiiiiiiiiii"},
        {"AB CD.EF", "AB CD. / EF"},
    };
    for (const Case& c : cases) {
        std::optional<std::string_view> in;
        if (c.in) in = *c.in;
        EXPECT_EQ(joined(wrap_codice_pdf(d.layer, in, 10, d.fonti.regolare, 15)), c.lines)
            << c.in.value_or("<none>");
    }
}

TEST(PdfMisura, each_font_lists_the_widths_of_the_glyphs_drawn_with_it) {
    // Read back through qpdf: each descendant font's /W, its glyphs named by the file's own
    // ToUnicode map, against the published advances (A 667, a and € 556, bold i 278).
    Documento d;
    pdf_write_text(d.layer, "aAa€", 10, 20, 20, d.fonti.regolare);
    pdf_write_text(d.layer, "iii", 10, 20, 30, d.fonti.grassetto);
    dbtest::TempDir dir;
    const std::filesystem::path file = dir / "larghezze.pdf";
    ASSERT_TRUE(save_pdfa(std::move(d.nd.doc), file));
    pdftest::expect_pdfa(file);

    const pdftest::Oggetti o = pdftest::oggetti_of(file);
    std::map<std::string, std::map<std::string, long>> found;  // font -> character -> width
    for (const auto& [key, entry] : o.all.items()) {
        if (!entry.contains("value")) continue;
        const Json& font = entry.at("value");
        if (!font.is_object() || font.value("/Subtype", "") != "/Type0") continue;
        std::map<long, std::string> characters;  // glyph -> character (UTF-16BE hex)
        const std::string cmap = o.data(font.at("/ToUnicode"));
        const std::regex pair("<([0-9A-F]{4})> <([0-9A-F]+)>");
        for (auto it = std::sregex_iterator(cmap.begin(), cmap.end(), pair);
             it != std::sregex_iterator(); ++it)
            characters[std::stol((*it)[1], nullptr, 16)] = (*it)[2];
        const Json& cid = o.get(font.at("/DescendantFonts").at(0));
        const Json& w = o.get(cid.at("/W"));
        for (std::size_t i = 0; i + 1 < w.size(); i += 2) {
            long gid = w.at(i).get<long>();
            for (const Json& width : o.get(w.at(i + 1)))
                found[font.at("/BaseFont").get<std::string>()][characters[gid++]] =
                    width.get<long>();
        }
    }
    const std::map<std::string, std::map<std::string, long>> expected = {
        {"/AAAAAA+LiberationSans", {{"0041", 667}, {"0061", 556}, {"20AC", 556}}},
        {"/AAAAAB+LiberationSans-Bold", {{"0069", 278}}},
    };
    EXPECT_EQ(found, expected);
}

}  // namespace
