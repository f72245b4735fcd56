// The PDF engine end to end: pages, header block, table frames, the table report, the text
// sections and the PDF/A finish, every file read back by pdftotext, qpdf and pdffonts.
#include <gtest/gtest.h>

#include <png.h>
#include <webp/encode.h>
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <chrono>
#include <cmath>
#include <regex>
#include <set>

#include "command_test_support.h"
#include "core/clock.h"
#include "db_test_support.h"
#include "export/dati_computo.h"
#include "immagini_test_support.h"
#include "pdf/pagina.h"
#include "pdf/pdfa.h"
#include "pdf/sezioni.h"
#include "pdf/tabella.h"
#include "pdf/testo.h"
#include "pdf_test_support.h"

namespace {

using pdftest::find_word;
using pdftest::Parola;

constexpr double kMm = 0.06;  // tolerance of positions read back (mm)

// Noon UTC of 2026-12-09: the same calendar day in every time zone from UTC−11 to UTC+11.
std::chrono::system_clock::time_point mezzogiorno() {
    return std::chrono::system_clock::time_point(std::chrono::seconds(1796817600));
}

// Base for the PDF tests. Each test gets its own temporary folder, and the clock stays on the
// fixed noon while the fixture lives, so printed dates, metadata dates and whole-file comparisons
// can be checked as constants.
struct PdfTest : ::testing::Test {
    dbtest::TempDir dir;
    ScopedUnixClock clock{mezzogiorno};
    std::filesystem::path out(const std::string& name) { return dir / name; }
};

// Only the language is set, so with this header the document's title block falls back to the
// fallback text and prints no optional lines. Tests that need a client, a works director or a
// place add it themselves.
IntestazioneDocumento intestazione_it() {
    IntestazioneDocumento h;
    h.lingua = "it";
    return h;
}

// A four-column report whose widths add up to 175 mm (24 + 105 + 16 + 30), from x = 20 to x = 195.
// Column 1 is the one that wraps. The positions expected in the tests come from these widths, so
// changing one moves them all. Passing 0 rows gives the bare frame, for tests that supply their
// own cells.
TabellaReport report_base(std::size_t rows) {
    TabellaReport r;
    r.title = "ELENCO PROVA";
    r.intestazione = intestazione_it();
    r.fallback = "Progetto prova";
    r.headers = {"Codice", "Descrizione", "U.M.", "Prezzo"};
    r.widths = {24, 105, 16, 30};
    r.right_aligned = {false, false, false, true};
    r.wrap_column = 1;
    for (std::size_t i = 0; i < rows; ++i)
        r.rows.push_back(
            {"C" + std::to_string(i + 1), "voce " + std::to_string(i + 1), "m", "1,00"});
    return r;
}

// Recovers the font size from the height of a word's box: millimetres become points (72 / 25.4 =
// 2.834646 to the millimetre), and the box is taken as 1.117 times the size. A word at 8 pt has a
// box of 8.936 pt, or 3.152 mm, and comes back as 8. It is how the tests see that a cell was
// shrunk.
double size_of(const Parola& w) {
    return (w.top_mm - w.bottom_mm) * 2.834646 / 1.117;
}

// Eighty one-line rows at 5.04 mm each need about 403 mm, more than one A4 page but less than two,
// so there is exactly one break to look at. On both pages the first row sits 5.76 mm under the
// headings (266.88 − 261.12 and 274.8 − 269.04).
TEST_F(PdfTest, continuation_pages_repeat_the_headings_under_segue) {
    const TabellaReport r = report_base(80);
    ASSERT_TRUE(render_tabella_pdf(r, out("t.pdf")));
    pdftest::expect_pdfa(out("t.pdf"));
    const auto words = pdftest::words_of(out("t.pdf"));
    // Page 1: header block (fallback, title), then the headings at 266.88.
    auto heading1 = find_word(words, "Codice", 1);
    ASSERT_TRUE(heading1);
    EXPECT_NEAR(heading1->baseline(8), 266.88, kMm);
    EXPECT_NEAR(find_word(words, "C1", 1)->baseline(8), 261.12, kMm);
    EXPECT_FALSE(find_word(words, "(segue)", 1));
    // Page 2: "(segue)" at (20, 282), headings at 274.8, the first row at 269.04.
    auto segue = find_word(words, "(segue)", 2);
    ASSERT_TRUE(segue);
    EXPECT_NEAR(segue->x_mm, 20, kMm);
    EXPECT_NEAR(segue->baseline(8), 282, kMm);
    auto heading2 = find_word(words, "Codice", 2);
    ASSERT_TRUE(heading2);
    EXPECT_NEAR(heading2->baseline(8), 274.8, kMm);
    // Takes the first code cell on page 2 whatever its number, so the test does not depend on
    // which row the break falls at. The heading "Codice" also starts with C and has to be left
    // out; the search relies on the words being listed from the top of the page down.
    auto first = std::find_if(words.begin(), words.end(), [](const Parola& w) {
        return w.page == 2 && w.text.size() > 1 && w.text[0] == 'C' && w.text != "Codice";
    });
    ASSERT_NE(first, words.end());
    EXPECT_NEAR(first->baseline(8), 269.04, kMm);
    EXPECT_NEAR(first->x_mm, 20, kMm);
    // The price column ends at 195 (last column, no margin).
    auto prezzo = find_word(words, "Prezzo", 2);
    EXPECT_NEAR(prezzo->right_mm, 195, kMm);
    // The footer of each page.
    const auto pages = pdftest::pages_of(out("t.pdf"));
    // Stops here on a wrong page count, because the lines below index both pages.
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_NE(pages[0].find("Pagina 1 di 2"), std::string::npos);
    EXPECT_NE(pages[1].find("Pagina 2 di 2"), std::string::npos);
    // The printed date is the fixture's clock, not the day the test runs.
    EXPECT_NE(pages[1].find("Stampato il 09/12/2026"), std::string::npos);
    EXPECT_NE(pages[1].find("ELENCO PROVA"), std::string::npos);
}

// Two ways a cell copes with text too wide for it: the wrap column breaks into lines at full size,
// while the code column first shrinks and then cuts. The short rows after each long one serve as
// rulers, since the distance between the baselines of two neighbouring rows is the height of the
// upper one.
TEST_F(PdfTest, wrapped_rows_and_shrinking_cells) {
    TabellaReport r = report_base(0);
    const std::string long_text(
        "Fornitura e posa in opera di massetto in calcestruzzo alleggerito con argilla espansa, "
        "spessore medio cm 8, compreso ogni onere per dare il lavoro finito a regola d'arte e "
        "pulizia finale");
    r.rows.push_back({"A1", long_text, "m2", "10,00"});
    r.rows.push_back({"A2", "breve", "m2", "11,00"});
    r.rows.push_back({std::string(30, 'X'), "due volte", "", "1,00"});
    r.rows.push_back({std::string(14, 'Y'), "1,25 volte", "", "1,00"});
    r.rows.push_back({"A5", "ultima", "", "1,00"});
    ASSERT_TRUE(render_tabella_pdf(r, out("w.pdf")));
    pdftest::expect_pdfa(out("w.pdf"));
    const auto words = pdftest::words_of(out("w.pdf"));
    const double a1 = find_word(words, "A1")->baseline(8);
    // The description wraps inside its column (45 to 147.5 mm); the row is as tall as its
    // lines: k × 3.6 + 1.44 mm.
    std::set<long> righe;
    for (const Parola& w : words) {
        if (w.baseline(8) > a1 + 0.1 || w.baseline(8) <= find_word(words, "A2")->baseline(8) + 0.1)
            continue;
        if (w.x_mm < 44 || w.x_mm > 147.5) continue;
        EXPECT_GE(w.x_mm, 45 - kMm) << w.text;
        EXPECT_LE(w.right_mm, 147.5 + kMm) << w.text;
        righe.insert(std::lround(w.baseline(8) * 10));
    }
    // At least two lines, or the height check below would prove nothing about wrapping. Three
    // lines would give 3 × 3.6 + 1.44 = 12.24 mm; one line gives the usual 5.04 mm.
    ASSERT_GE(righe.size(), 2u);
    EXPECT_NEAR(a1 - find_word(words, "A2")->baseline(8),
                static_cast<double>(righe.size()) * 3.6 + 1.44, kMm);
    // The first line of a wrapped description shares the baseline of the row's code, so tall rows
    // are aligned at the top.
    EXPECT_NEAR(find_word(words, "Fornitura")->baseline(8), a1, kMm);
    EXPECT_TRUE(find_word(words, "finale"));
    // Thirty capitals (42.4 mm at 6 pt) in a 21.5 mm room: shrunk to the 6 pt floor, then cut
    // into two lines inside the code column, and the row is two lines tall.
    std::vector<Parola> x;
    // Matching on the initial X gathers both pieces of the cut code, which has no spaces to break
    // at.
    for (const Parola& w : words)
        if (w.text.find('X') == 0) x.push_back(w);
    ASSERT_EQ(x.size(), 2u);
    // Joining the pieces must give back the thirty letters: the cut loses none and adds no hyphen.
    // At 6 pt a capital X takes about 1.41 mm, so 15 fit in 21.5 mm and the code needs two lines.
    EXPECT_EQ(x[0].text + x[1].text, std::string(30, 'X'));
    for (const Parola& w : x) {
        EXPECT_NEAR(size_of(w), 6.0, 0.05);
        EXPECT_GE(w.x_mm, 20 - kMm);
        EXPECT_LE(w.right_mm, 20 + 24 - 1.5 + kMm);
    }
    EXPECT_NEAR(x[0].baseline(6) - x[1].baseline(6), 3.6, kMm);
    // The row of the cut code is 8.64 mm tall, measured from its description to that of the next
    // row: the lines of a shrunk cell keep the 3.6 mm step of full-size text.
    EXPECT_NEAR(find_word(words, "due")->baseline(8) - find_word(words, "1,25")->baseline(8),
                2 * 3.6 + 1.44, kMm);
    // Fourteen capitals, 26.35 mm at 8 pt (Y is 0.667 em): shrunk to fit the room, 6.53 pt.
    const double room = 24 - 2.5;
    // The width of the text grows in proportion to its size, so the size that just fits is 8 pt
    // times room over width: 21.5 × 8 / 26.35 = 6.53. This is above the 6 pt floor, so the code
    // stays whole on one line, unlike the thirty X.
    const double y_size = room * 8 / (14 * 0.667 * 8 / 2.834646);
    const auto y = find_word(words, std::string(14, 'Y'));
    ASSERT_TRUE(y);
    EXPECT_NEAR(size_of(*y), y_size, 0.05);
    EXPECT_NEAR(y->right_mm - y->x_mm, room, 0.1);
}

// Checks both sides of each page-break limit, one row apart: the last row count that still fits on
// page 1 and the first that does not. A change to row height, header height or the space reserved
// at the bottom shifts these limits, and the row counts have to be worked out again.
TEST_F(PdfTest, totals_move_whole_and_signatures_need_28_8_mm) {
    struct Case {
        std::size_t rows;
        bool firme;
        std::size_t pages;
    };
    // After k one-line rows the table ends at 261.12 − 5.04 k: 45 rows leave 34.32 mm, less
    // than the 36 three totals need; 44 leave 39.36. 43 rows leave 44.4 < 46.8 for the
    // signatures; 42 leave 49.44. The signature cases name a works director, whose header line
    // moves everything 4.32 mm down: 41 rows leave 50.16, 42 leave 45.12.
    const Case cases[] = {{44, false, 1}, {45, false, 2}, {41, true, 1}, {42, true, 2}};
    for (const Case& c : cases) {
        TabellaReport r = report_base(c.rows);
        // Totals and signatures are tried apart, since each block reserves its own space and
        // together they would hide which one caused the break.
        if (!c.firme) {
            r.totali = {{"Totale lavori", "100,00", true},
                        {"Sicurezza", "10,00", false},
                        {"Totale", "110,00", true}};
        } else {
            r.firme = true;
            r.intestazione.dl = "Ing. Rossi";
            // A place made only of spaces has to count as no place; the signature line is then
            // expected to start directly with "lì".
            r.intestazione.luogo = "  ";
        }
        const auto path = out("tot" + std::to_string(c.rows) + ".pdf");
        ASSERT_TRUE(render_tabella_pdf(r, path));
        pdftest::expect_pdfa(path);
        const auto words = pdftest::words_of(path);
        const auto pages = pdftest::pages_of(path);
        ASSERT_EQ(pages.size(), c.pages) << c.rows;
        // Where the table ends on page 1, from the formula above: 44 rows give 39.36 mm, and 41
        // rows under the taller header give 256.8 − 206.64 = 50.16 mm.
        const double end = 261.12 - (c.firme ? 4.32 : 0) - 5.04 * static_cast<double>(c.rows);
        if (!c.firme) {
            auto label = find_word(words, "Sicurezza");
            ASSERT_TRUE(label);
            // The word "lavori" appears only in the first total's label here, because one-line
            // rows read "voce n"; "Totale" would be ambiguous, as two labels contain it.
            const auto first = find_word(words, "lavori");
            if (c.pages == 2) {
                // Both the first and the middle total are on the new page, so the block was not
                // split at the point where space ran out.
                EXPECT_EQ(first->page, 2);
                EXPECT_EQ(label->page, 2);
                // Totals that moved start from the height the headings would have had on a
                // continuation page, 274.8 mm, less one 4.32 mm line, giving 270.48 mm.
                EXPECT_NEAR(first->baseline(8), 274.8 - 4.32, kMm);
                EXPECT_FALSE(find_word(words, "Codice", 2)) << "no headings over the totals";
            } else {
                // Totals that stay follow the last row directly: with 44 rows the first one is at
                // 39.36 − 4.32 = 35.04 mm.
                EXPECT_NEAR(first->baseline(8), end - 4.32, kMm);
            }
            // The label ends at the right edge of column 3 (20+24+105+16 − 1.5).
            EXPECT_NEAR(label->right_mm, 163.5, kMm);
            // The amount ends flush with the table's right edge, like the price column above it.
            EXPECT_NEAR(find_word(words, "110,00")->right_mm, 195, kMm);
        } else {
            const int page = static_cast<int>(c.pages);
            EXPECT_NE(pages.back().find("Il Direttore dei lavori (Ing. Rossi):"),
                      std::string::npos);
            EXPECT_NE(pages.back().find("L'Esecutore: ______"), std::string::npos);
            auto li = find_word(words, "lì", page);
            ASSERT_TRUE(li) << "a blank place starts the line with lì";
            EXPECT_NEAR(li->x_mm, 24, kMm);
            // The signature line hangs 8.64 mm below its starting point, whichever page that is
            // on: 50.16 − 8.64 = 41.52 mm after 41 rows, and 274.8 − 8.64 = 266.16 mm when the
            // block has moved.
            EXPECT_NEAR(li->baseline(8), (c.pages == 2 ? 274.8 : end) - 8.64, kMm);
        }
    }
}

// With a single column there is no column before the last for the label to end in, so label and
// amount both take the table's right edge, 195 mm, as their own.
TEST_F(PdfTest, one_column_totals_end_at_the_same_edge) {
    TabellaReport r = report_base(0);
    r.headers = {"Voce"};
    r.widths = {175};
    r.right_aligned = {false};
    r.wrap_column = 0;
    // The second row has no cells at all: a row shorter than the headings is accepted, unlike
    // mismatched column settings.
    r.rows = {{"uno"}, {}};
    r.totali = {{"Totale", "5,00", false}};
    ASSERT_TRUE(render_tabella_pdf(r, out("one.pdf")));
    pdftest::expect_pdfa(out("one.pdf"));
    const auto words = pdftest::words_of(out("one.pdf"));
    EXPECT_NEAR(find_word(words, "Totale")->right_mm, 195, kMm);
    EXPECT_NEAR(find_word(words, "5,00")->right_mm, 195, kMm);
}

// Totals, a note and signatures are all requested to show that having no rows overrides them: the
// page carries the header block, the notice and the footer, and no table headings.
TEST_F(PdfTest, an_empty_table_prints_the_notice_only) {
    TabellaReport r = report_base(0);
    r.totali = {{"Totale", "0,00", true}};
    r.note = {"nota"};
    r.firme = true;
    ASSERT_TRUE(render_tabella_pdf(r, out("e.pdf")));
    pdftest::expect_pdfa(out("e.pdf"));
    const std::string text = pdftest::text_of(out("e.pdf"));
    EXPECT_NE(text.find("Nessuna voce da riportare: la scheda che alimenta questo documento è "
                        "ancora vuota."),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Pagina 1 di 1"), std::string::npos);
    for (const char* absent : {"Codice", "Totale", "nota", "Direttore"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    const auto words = pdftest::words_of(out("e.pdf"));
    // The notice takes the place of the table, 3.6 mm under the end of the header block (263.28
    // mm).
    EXPECT_NEAR(find_word(words, "Nessuna")->baseline(8), 266.88 - 3.6, kMm);
}

// The headings, widths and alignments must be equal in number, and the wrap column must be one of
// them. A report breaking this is refused with an error before the output path is touched.
TEST_F(PdfTest, inconsistent_columns_are_refused_before_writing) {
    // Starts from a valid one-row report and applies one change, so each case fails for that
    // reason alone: 0 headings for 4 widths, 3 widths, 5 alignments, and wrap column 4 where the
    // last valid index is 3.
    auto bad = [](auto&& change) {
        TabellaReport r = report_base(1);
        change(r);
        return r;
    };
    const TabellaReport cases[] = {
        bad([](TabellaReport& r) { r.headers.clear(); }),
        bad([](TabellaReport& r) { r.widths.pop_back(); }),
        bad([](TabellaReport& r) { r.right_aligned.push_back(true); }),
        bad([](TabellaReport& r) { r.wrap_column = 4; }),
    };
    for (const TabellaReport& r : cases) {
        Status s = render_tabella_pdf(r, out("bad.pdf"));
        ASSERT_FALSE(s);
        EXPECT_EQ(format_app_error(s.error()), "errore: tabella PDF: colonne incoerenti");
        EXPECT_FALSE(std::filesystem::exists(out("bad.pdf")));
    }
}

// The value returned by the header block is the height from which the content below continues, so
// its steps decide every position further down. The first part checks that number alone on
// documents that are never saved; the second prints the full header and reads its text.
TEST_F(PdfTest, header_block_steps_and_results) {
    struct Case {
        IntestazioneDocumento h;
        std::optional<std::string_view> subtitle;
        double y;
    };
    // Every field except the CUP is filled, so the printed page can also show that a missing value
    // leaves no label behind. The subtitle case works out to 271.02 − 0.54 − 17.28 − 5.4 − 2.52 =
    // 245.28 mm, where 17.28 is four lines of 4.32 mm.
    IntestazioneDocumento full = intestazione_it();
    full.ente = "Comune di Prova";
    full.oggetto = "Rifacimento";
    full.committente = "Comune";
    full.luogo = "Udine";
    full.cig = "Z123";
    full.rup = "R";
    full.dl = "D";
    full.esecutore = "E";
    // Empty and space-only values must take no room: this header has to return the same 266.88 mm
    // as the one where nothing was set.
    IntestazioneDocumento blank = intestazione_it();
    blank.ente = "";
    blank.oggetto = "  ";
    blank.cup = " ";
    const Case cases[] = {
        {intestazione_it(), std::nullopt, 271.02 - 4.14},
        {blank, std::nullopt, 271.02 - 4.14},
        {full, std::string_view("Sottotitolo"), 271.02 - 0.54 - 4 * 4.32 - 5.4 - 2.52},
    };
    for (const Case& c : cases) {
        NuovoDocumentoPdf nd = new_pdf_document("T", 210, 297);
        const FontiPdf f = *load_pdf_fonts(nd.doc);
        const PdfLayer layer = get_pdf_layer(nd.doc, 0, 0);
        EXPECT_NEAR(draw_intestazione_pdf(layer, f.regolare, f.grassetto, c.h, "Fallback", "Titolo",
                                          c.subtitle, Lingua::It),
                    c.y, 1e-9);
    }
    NuovoDocumentoPdf nd = new_pdf_document("Titolo", 210, 297);
    const FontiPdf f = *load_pdf_fonts(nd.doc);
    const PaginePdf pages{get_pdf_layer(nd.doc, 0, 0)};
    (void)draw_intestazione_pdf(pages[0], f.regolare, f.grassetto, full, "Fallback", "Titolo",
                                std::nullopt, Lingua::It);
    // The document is moved into finish_pdf and must not be used afterwards; the layers in pages
    // are passed along with it so the footers can still be drawn.
    ASSERT_TRUE(
        finish_pdf(std::move(nd.doc), out("h.pdf"), pages, f.regolare, "Titolo", Lingua::It));
    const std::string text = pdftest::text_of(out("h.pdf"));
    for (const char* line :
         {"Comune di Prova", "Oggetto: Rifacimento", "Committente: Comune · Luogo: Udine",
          "CIG: Z123", "RUP: R · Direttore dei lavori: D · Esecutore: E"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(text.find("CUP"), std::string::npos);
    // The fallback title is for headers without an issuing body; here one is given and takes its
    // place.
    EXPECT_EQ(text.find("Fallback"), std::string::npos);
}

// Vertical and horizontal segments drawn, in millimetres, from the decoded content streams.
struct Segmento {
    // The two end points in drawing order, so a rule drawn downwards has y1 greater than y2.
    double x1, y1, x2, y2;
};
// Goes through all objects of the file, decodes those that hold a stream and searches the text for
// a move, a line and a stroke in a row, then turns points into millimetres. A path of several
// lines under one stroke does not match, so the count holds only while rules are drawn one at a
// time.
std::vector<Segmento> segments_of(const std::filesystem::path& pdf) {
    const pdftest::Oggetti o = pdftest::oggetti_of(pdf);
    std::vector<Segmento> out;
    const std::regex seg(R"(([0-9.-]+) ([0-9.-]+) m ([0-9.-]+) ([0-9.-]+) l S)");
    for (auto it = o.all.begin(); it != o.all.end(); ++it) {
        if (!it.value().contains("stream")) continue;
        // The object keys in qpdf's JSON look like "obj:5 0 R"; dropping the first four characters
        // leaves the reference that the data lookup takes.
        const std::string ops = o.data(it.key().substr(4));
        for (auto m = std::sregex_iterator(ops.begin(), ops.end(), seg);
             m != std::sregex_iterator(); ++m)
            out.push_back({std::stod((*m)[1]) / 2.834646, std::stod((*m)[2]) / 2.834646,
                           std::stod((*m)[3]) / 2.834646, std::stod((*m)[4]) / 2.834646});
    }
    return out;
}

// The frame's vertical rules are drawn when a table is closed, from its top down to the given
// height. Inner rules stop at each recorded interruption and resume below it, while the two outer
// ones run unbroken.
TEST_F(PdfTest, frame_closing_skips_interruptions) {
    NuovoDocumentoPdf nd = new_pdf_document("Cornice", 210, 297);
    const FontiPdf f = *load_pdf_fonts(nd.doc);
    const PaginePdf pages{get_pdf_layer(nd.doc, 0, 0)};
    // Three x positions make two outer rules (19 and 197) and one inner rule (100). From a
    // starting height of 200 the frame's top is 8.64 mm above and the rule under the headings 3.6
    // mm above.
    TabellaPdf t = begin_tabella_pdf(pages[0], {19, 100, 197}, 200);
    EXPECT_NEAR(t.y_alto, 208.64, 1e-9);
    EXPECT_NEAR(t.y_testata, 203.6, 1e-9);
    // 203.6 − 203.11 = 0.49 mm, just inside the limit. Had either of these two calls drawn
    // anything, the count of vertical segments below would be higher than four.
    end_tabella_pdf(t, 203.11);  // less than 0.5 mm below the header rule: nothing
    end_tabella_pdf(t, 205.0);   // above it: nothing
    // An interruption is a pair of heights, upper first: the inner rule is left out between 100
    // and 95 mm.
    t.interruzioni.push_back({100, 95});
    end_tabella_pdf(t, 80);
    ASSERT_TRUE(
        finish_pdf(std::move(nd.doc), out("f.pdf"), pages, f.regolare, "Cornice", Lingua::It));
    pdftest::expect_pdfa(out("f.pdf"));
    std::vector<Segmento> inner;
    std::size_t verticals = 0;
    for (const Segmento& s : segments_of(out("f.pdf"))) {
        // Horizontal rules, such as the one under the headings, are not counted.
        if (std::abs(s.x1 - s.x2) > 1e-3) continue;
        ++verticals;
        if (std::abs(s.x1 - 100) < 1e-3) inner.push_back(s);
    }
    EXPECT_EQ(verticals, 4u);  // two outer rules, two pieces of the inner one
    ASSERT_EQ(inner.size(), 2u);
    // The first piece starts from the top of the frame, not from the rule under the headings.
    EXPECT_NEAR(inner[0].y1, 208.64, 1e-3);
    EXPECT_NEAR(inner[0].y2, 100, 1e-3);
    EXPECT_NEAR(inner[1].y1, 95, 1e-3);
    EXPECT_NEAR(inner[1].y2, 80, 1e-3);
}

// The total in "Page k of 3" is known only once all pages exist, so footers are checked after
// finishing. The pages differ on purpose: a first page, a continuation page and a landscape one.
TEST_F(PdfTest, three_pages_are_numbered_in_the_footer) {
    NuovoDocumentoPdf nd = new_pdf_document("Piede", 210, 297);
    const FontiPdf f = *load_pdf_fonts(nd.doc);
    // Not const here, because each call that adds a page also appends its layer to this list, and
    // finish_pdf numbers the footers from it.
    PaginePdf pages{get_pdf_layer(nd.doc, 0, 0)};
    (void)new_pdf_page(nd.doc, f.regolare, Lingua::En, pages);
    // A landscape page with a named layer, as a schedule adds it.
    const PdfLayer wide = new_pdf_page_livello(nd.doc, 297, 210, "Pagina", pages);
    pdf_set_stroke_rgb(wide, 0.5, 0.5, 0.5);
    pdf_set_line_width(wide, 3.5);
    draw_line_pdf(wide, 20, 100, 277, 100);
    ASSERT_TRUE(
        finish_pdf(std::move(nd.doc), out("p.pdf"), pages, f.regolare, "Piede", Lingua::En));
    pdftest::expect_pdfa(out("p.pdf"));
    const auto words = pdftest::words_of(out("p.pdf"));
    for (int k = 1; k <= 3; ++k) {
        auto page_word = find_word(words, "Page", k);
        ASSERT_TRUE(page_word) << k;
        // The line holding the page number begins with the document's title.
        EXPECT_EQ(pdftest::line_of(words, *page_word).substr(0, 5), "Piede");
        // "Page k of 3" ends at 195.
        double fine = 0;
        // The number's last word is found by position, not by text: the farthest right edge among
        // words on the same line, within 0.5 mm. It is 195 mm on the landscape page too, so the
        // footer does not stretch with the width.
        for (const Parola& w : words)
            if (w.page == k && std::abs(w.bottom_mm - page_word->bottom_mm) < 0.5)
                fine = std::max(fine, w.right_mm);
        EXPECT_NEAR(fine, 195, kMm);
        EXPECT_NEAR(page_word->baseline(7), 9, kMm);
    }
    EXPECT_TRUE(find_word(words, "(continued)", 2));
    const std::string info = pdftest::run("pdfinfo -f 1 -l 3 " + pdftest::quote(out("p.pdf"))).out;
    // 297 mm × 72 / 25.4 = 841.89 points and 210 mm = 595.276, so the third page is really
    // landscape and not a rotated portrait one.
    EXPECT_NE(info.find("Page    3 size:  841.89 x 595.276"), std::string::npos) << info;
    const std::string json = pdftest::qpdf_json(out("p.pdf")).dump();
    // qpdf's JSON marks text strings with "u:". Pages added without a name of their own use the
    // default layer name checked next.
    EXPECT_NE(json.find("u:Pagina"), std::string::npos) << "the layer's name";
    EXPECT_NE(json.find("u:Predefinita"), std::string::npos);
}

// The title is stored twice, and each place has its own encoding: XML escapes in the XMP packet, a
// plain string or UTF-16 with a byte order mark in the information dictionary. PDF/A wants the two
// to agree, so each title is checked in both. A title of spaces only is replaced by a default one.
TEST_F(PdfTest, titles_in_metadata_and_information) {
    struct Case {
        std::string title;
        std::string xmp;
        std::string info;
    };
    const Case cases[] = {
        {"Lavori & <opere>", "Lavori &amp; &lt;opere&gt;", "Lavori & <opere>"},
        {"Perizia è già", "Perizia è già",
         std::string("\xFE\xFF\x00P\x00"
                     "e\x00r\x00i\x00z\x00i\x00"
                     "a\x00 \x00\xE8\x00 \x00g\x00i\x00\xE0",
                     28)},
        {"   ", "Documento Tarvomelin", "Documento Tarvomelin"},
    };
    for (const Case& c : cases) {
        NuovoDocumentoPdf nd = new_pdf_document(c.title, 210, 297);
        const FontiPdf f = *load_pdf_fonts(nd.doc);
        const PaginePdf pages{get_pdf_layer(nd.doc, 0, 0)};
        ASSERT_TRUE(finish_pdf(std::move(nd.doc), out("title.pdf"), pages, f.regolare, c.title,
                               Lingua::It));
        const pdftest::Pdfa found = pdftest::expect_pdfa(out("title.pdf"));
        EXPECT_EQ(found.xmp_title, c.xmp);
        EXPECT_EQ(found.timestamp, "2026-12-09T12:00:00Z");
        const std::string raw = pdftest::read_file(out("title.pdf"));
        // The leading FE tells the UTF-16 case from the plain one. The accented title is 13
        // characters, hence 2 + 26 = 28 bytes; the length is given explicitly because the string
        // contains zero bytes.
        if (c.info[0] == '\xFE') {
            std::string hex;
            // Read as unsigned: a plain char may be negative for bytes such as E8, and the shift
            // would then index before the start of the digits.
            for (unsigned char ch : c.info) {
                const char* d = "0123456789ABCDEF";
                hex += d[ch >> 4];
                hex += d[ch & 15];
            }
            // qpdf's reader decodes the UTF-16 back; the file holds FE FF and UTF-16BE.
            EXPECT_EQ(found.info_title, c.title);
            std::string lower;
            for (char ch : hex) lower += static_cast<char>(std::tolower(ch));
            // The raw file is searched for the hexadecimal form in angle brackets with lowercase
            // digits; the reader's decoded value alone would not show how the title was written.
            EXPECT_NE(raw.find("<" + lower + ">"), std::string::npos) << lower;
        } else {
            EXPECT_EQ(found.info_title, c.info);
            // Ampersands and angle brackets need no escape in a PDF literal string, so the title
            // appears in the file as typed.
            EXPECT_NE(raw.find("/Title (" + c.info + ")"), std::string::npos);
        }
    }
}

// The output depends only on the report and the clock. A random identifier, a second source of
// time or the file's own name inside the document would make the two files differ.
TEST_F(PdfTest, same_document_same_clock_same_bytes) {
    for (const char* name : {"a.pdf", "b.pdf"})
        ASSERT_TRUE(render_tabella_pdf(report_base(3), out(name)));
    EXPECT_EQ(pdftest::read_file(out("a.pdf")), pdftest::read_file(out("b.pdf")));
}

TEST_F(PdfTest, a_failed_write_leaves_the_old_file) {
    std::filesystem::create_directories(dir / "d");
    { std::ofstream(dir / "d" / "old.pdf") << "previous"; }
    // The parent folder does not exist: the write fails with an I/O error, and the folder is not
    // created along the way.
    Status missing = render_tabella_pdf(report_base(2), dir / "nope" / "x.pdf");
    ASSERT_FALSE(missing);
    EXPECT_EQ(format_app_error(missing.error()).rfind("errore I/O: ", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(dir / "nope"));
    // Writing over an existing file is allowed and replaces its content: the text put there before
    // gives way to a PDF header.
    ASSERT_TRUE(render_tabella_pdf(report_base(2), dir / "d" / "old.pdf"));
    EXPECT_EQ(pdftest::read_file(dir / "d" / "old.pdf").rfind("%PDF-1.7", 0), 0u);
}

using imgtest::jpeg_rgb;
using imgtest::png_rgba;

// Pictures go in by content, without a declared format: PNG, JPEG and WebP bytes pass through the
// same call. A refused picture leaves the document usable, since the later ones are added to the
// same one and the file still passes the PDF/A check.
TEST_F(PdfTest, pictures_png_with_alpha_and_refusals) {
    NuovoDocumentoPdf nd = new_pdf_document("Logo", 210, 297);
    const FontiPdf f = *load_pdf_fonts(nd.doc);
    const PaginePdf pages{get_pdf_layer(nd.doc, 0, 0)};
    auto png = pdf_writer_add_image(nd.doc, png_rgba(30, 20));
    ASSERT_TRUE(png) << png.error().cause;
    EXPECT_EQ(png->width, 30);
    // The last argument is the resolution: pdfimages reads 150 dpi back, at which 30 pixels are
    // 5.08 mm wide.
    pdf_draw_image(pages[0], *png, 20, 250, 150);
    auto bad = pdf_writer_add_image(nd.doc, "not a picture");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().cause.rfind("immagine non leggibile: ", 0), 0u);
    // A CMYK JPEG frame header is refused (PDF/A with an sRGB intent cannot carry it).
    const std::string cmyk(
        "\xFF\xD8\xFF\xC0\x00\x14\x08\x00\x10\x00\x10\x04"
        "\x01\x11\x00\x02\x11\x00\x03\x11\x00\x04\x11\x00\xFF\xD9",
        26);
    EXPECT_FALSE(pdf_writer_add_image(nd.doc, cmyk));
    const std::string rgb = jpeg_rgb(32, 16);
    auto jpeg = pdf_writer_add_image(nd.doc, rgb);
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->width, 32);
    EXPECT_EQ(jpeg->height, 16);
    pdf_draw_image(pages[0], *jpeg, 20, 200, 72);
    // All four channels have the same value, so the alpha is not fully opaque and the picture must
    // keep a separate mask, as the PNG does.
    std::vector<std::uint8_t> rgba(12 * 8 * 4, 0x40);
    std::uint8_t* webp_bytes = nullptr;
    // The row stride is in bytes, 12 pixels × 4 channels = 48. The encoder returns 0 when it
    // fails; otherwise it hands over a buffer that the caller must release.
    const std::size_t webp_size = WebPEncodeLosslessRGBA(rgba.data(), 12, 8, 12 * 4, &webp_bytes);
    ASSERT_GT(webp_size, 0u);
    auto webp = pdf_writer_add_image(
        nd.doc, std::string(reinterpret_cast<const char*>(webp_bytes), webp_size));
    // Released as soon as the call is over and before the assertion, which would leave the test
    // early. The bytes were copied into a string for the call.
    WebPFree(webp_bytes);
    ASSERT_TRUE(webp) << webp.error().cause;
    pdf_draw_image(pages[0], *webp, 100, 200, 96);
    ASSERT_TRUE(
        finish_pdf(std::move(nd.doc), out("img.pdf"), pages, f.regolare, "Logo", Lingua::It));
    pdftest::expect_pdfa(out("img.pdf"));
    const std::string list = pdftest::run("pdfimages -list " + pdftest::quote(out("img.pdf"))).out;
    // The columns after the colour space are components, bits, encoding and interpolation; "no" in
    // the last one matters because PDF/A does not allow interpolated images. Transparency shows up
    // as a second, gray image of the same size.
    EXPECT_NE(list.find("image      30    20  rgb     3   8  image  no"), std::string::npos)
        << list;
    EXPECT_NE(list.find("smask      30    20  gray    1   8  image  no"), std::string::npos)
        << list;
    EXPECT_NE(list.find(" 150   150 "), std::string::npos) << list;
    EXPECT_NE(list.find("image      32    16  rgb     3   8  jpeg   no"), std::string::npos)
        << list;
    EXPECT_NE(list.find("image      12     8  rgb     3   8  image  no"), std::string::npos)
        << list;
    EXPECT_NE(list.find("smask      12     8  gray    1   8  image  no"), std::string::npos)
        << list;
    // The JPEG is the file itself, passed through.
    EXPECT_NE(pdftest::read_file(out("img.pdf")).find(rgb), std::string::npos);
}

// An empty list still gives a valid one-page document with a notice. The sections then try the
// awkward inputs: no title, Windows line ends, a blank line, a character replaced by plain signs,
// a word longer than the line and leading spaces.
TEST_F(PdfTest, text_sections_lay_out_titles_bodies_and_gaps) {
    IntestazioneDocumento h = intestazione_it();
    ASSERT_TRUE(write_text_sections_pdf("FASCICOLO", h, "Casa", {}, out("s0.pdf")));
    pdftest::expect_pdfa(out("s0.pdf"));
    const std::string empty = pdftest::text_of(out("s0.pdf"));
    EXPECT_NE(empty.find("Nessun testo inserito"), std::string::npos) << empty;
    EXPECT_NE(empty.find("Pagina 1 di 1"), std::string::npos);

    const std::vector<SezioneTesto> sezioni = {
        {"", "primo\r\n\r\nterzo \u2264 quarto\n"},
        {"Lunga", std::string(300, 'x')},
        {"Indentata", "  rientro"},
    };
    ASSERT_TRUE(write_text_sections_pdf("FASCICOLO", h, "Casa", sezioni, out("s.pdf")));
    pdftest::expect_pdfa(out("s.pdf"));
    const auto words = pdftest::words_of(out("s.pdf"));
    const double top = 271.02 - 4.14;
    const auto primo = find_word(words, "primo");
    ASSERT_TRUE(primo);
    // 266.88 − 7.92 = 258.96 mm for the first line of a section without a title.
    EXPECT_NEAR(primo->baseline(8.5), top - 7.92, kMm);
    // The blank line between the two words adds its own gap; carriage returns leave no trace.
    EXPECT_NEAR(primo->baseline(8.5) - find_word(words, "terzo")->baseline(8.5), 5.94, kMm);
    // The sign for "less than or equal" is printed as two plain characters.
    EXPECT_TRUE(find_word(words, "<="));
    // 300 "x" at 8.5 pt, 0.5 em each: cut after the last one that fits in 175 mm.
    const auto per_riga = static_cast<std::size_t>(175 / (0.5 * 8.5 / 2.834646));
    EXPECT_TRUE(find_word(words, std::string(per_riga, 'x')));
    EXPECT_TRUE(find_word(words, std::string(300 - 2 * per_riga, 'x')));
    // Leading spaces do not indent the printed line: the word starts at the left margin.
    EXPECT_NEAR(find_word(words, "rientro")->x_mm, 20, kMm);
}

// A body longer than a page goes on to the next one under the continuation mark, and the second
// section follows the first without being lost. The trailing line break after the last line is
// part of the input.
TEST_F(PdfTest, long_sections_flow_over_pages) {
    std::string body;
    for (int i = 0; i < 120; ++i) body += "riga " + std::to_string(i) + "\n";
    ASSERT_TRUE(write_text_sections_pdf("PIANO", intestazione_it(), "Casa",
                                        {{"Sezione", body}, {"Seconda", "fine"}}, out("l.pdf")));
    pdftest::expect_pdfa(out("l.pdf"));
    const auto pages = pdftest::pages_of(out("l.pdf"));
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_NE(pages[1].find("(segue)"), std::string::npos);
    EXPECT_NE(pages[2].find("Pagina 3 di 3"), std::string::npos);
}

// The price list through the command table, on a real database.
struct ElencoPrezziTest : ::testing::Test {
    // Declared before the output path, which is built from its folder: members are initialised in
    // the order they are declared.
    cmdtest::Backend b;
    ScopedUnixClock clock{mezzogiorno};
    std::filesystem::path out = b.dir / "elenco.pdf";

    // The rows are chosen around what makes two items the same. r1 and r5 match across two bills,
    // and r2 has the same code at another price. r3 and r4 differ only in a null and an empty
    // code, which count as equal. Bill c3 is left out of the economic summary (nel_qe 0), so its
    // row must not appear.
    void SetUp() override {
        b.exec(
            "INSERT INTO projects (id, name, client, location, oggetto, cup, rup, created_at, "
            "updated_at) VALUES ('p1', 'Scuola', 'Comune di Prova', 'Udine', 'Ampliamento', "
            "'CUP1', 'Bianchi', 'x', 'x');"
            "INSERT INTO computi (id, project_id, titolo, posizione, nel_qe) VALUES "
            "('c1', 'p1', 'Primo', 0, 1), ('c2', 'p1', 'Secondo', 1, 1), "
            "('c3', 'p1', 'Fuori', 2, 0);"
            "INSERT INTO righe_computo (id, computo_id, codice, descrizione, um, qty, "
            "prezzo_unitario, posizione) VALUES "
            "('r1', 'c1', 'A.01', 'Scavo', 'm3', 1, 10, 0),"
            "('r2', 'c1', 'A.01', 'Scavo', 'm3', 2, 10.5, 1),"
            "('r3', 'c1', NULL, 'Senza codice', 'cad', 1, 1234.5, 2),"
            "('r4', 'c2', '', 'Senza codice', 'cad', 1, 1234.5, 0),"
            "('r5', 'c2', 'A.01', 'Scavo', 'm3', 5, 10, 1),"
            "('r6', 'c2', 'B.02', 'Massetto', 'm2', 1, 25, 2),"
            "('r7', 'c3', 'Z.99', 'Escluso', 'm', 1, 1, 0);");
    }
    // The path goes through the JSON writer so that quotes and backslashes in it are escaped.
    std::string args() const {
        return "{\"projectId\":\"p1\",\"outPath\":" + Json(out.string()).dump() + "}";
    }
};

// Seven rows become four lines: r5 repeats r1, r4 repeats r3 and r7 belongs to the excluded bill.
// The order is that of first appearance, by bill and then by row, not by code or price.
TEST_F(ElencoPrezziTest, lists_each_item_once_in_first_occurrence_order) {
    EXPECT_EQ(b.ok("export_elenco_prezzi_pdf", args()), "null");
    pdftest::expect_pdfa(out);
    const std::string text = pdftest::text_of(out);
    for (const char* line :
         {"Scuola", "ELENCO PREZZI UNITARI", "Oggetto: Ampliamento",
          "Committente: Comune di Prova · Luogo: Udine", "CUP: CUP1", "RUP: Bianchi", "Codice",
          "Descrizione", "U.M.", "Prezzo unitario", "Stampato il 09/12/2026", "Pagina 1 di 1"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(text.find("Escluso"), std::string::npos);
    const auto words = pdftest::words_of(out);
    std::vector<Parola> sorted = words;
    // Orders the words from the top of the page down, as height is measured from the bottom edge.
    // The page number is not compared, which is enough for a list of one page.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Parola& a, const Parola& b) { return a.bottom_mm > b.bottom_mm; });
    std::vector<std::string> prices;
    // Keeps the price column: words with a decimal comma, to the right of 150 mm and more than 20
    // mm above the bottom edge, which leaves the footer out.
    for (const Parola& w : sorted)
        if (w.text.find(',') != std::string::npos && w.x_mm > 150 && w.baseline(8) > 20)
            prices.push_back(w.text);
    EXPECT_EQ(prices, (std::vector<std::string>{"10,00", "10,50", "1.234,50", "25,00"}));
}

// The document language changes the labels but not the number format: amounts keep the point for
// thousands and the comma for decimals. The issuing body, once set, replaces the project's name at
// the top.
TEST_F(ElencoPrezziTest, english_keeps_italian_separators) {
    b.exec("UPDATE projects SET doc_lang='en', ente='Ente Uno' WHERE id='p1'");
    EXPECT_EQ(b.ok("export_elenco_prezzi_pdf", args()), "null");
    pdftest::expect_pdfa(out);
    const std::string text = pdftest::text_of(out);
    for (const char* line : {"Ente Uno", "SCHEDULE OF UNIT RATES", "Code", "Unit rate", "1.234,50",
                             "Page 1 of 1", "Subject: Ampliamento"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(text.find("Scuola"), std::string::npos);
}

// A project without items is not an error and gives a page with the notice. An unknown project and
// an unwritable path are errors, each with its own prefix, and neither leaves a file or a folder
// behind.
TEST_F(ElencoPrezziTest, empty_unknown_and_unwritable) {
    // The bills themselves stay; only their rows go.
    b.exec("DELETE FROM righe_computo");
    EXPECT_EQ(b.ok("export_elenco_prezzi_pdf", args()), "null");
    pdftest::expect_pdfa(out);
    const std::string text = pdftest::text_of(out);
    EXPECT_NE(text.find("Nessuna voce da riportare"), std::string::npos);
    EXPECT_EQ(text.find("Codice"), std::string::npos);
    EXPECT_NE(text.find("Pagina 1 di 1"), std::string::npos);

    const auto other = b.dir / "other.pdf";
    EXPECT_EQ(b.error("export_elenco_prezzi_pdf",
                      "{\"projectId\":\"nope\",\"outPath\":" + Json(other.string()).dump() + "}"),
              "risorsa non trovata: progetto nope");
    EXPECT_FALSE(std::filesystem::exists(other));
    const auto missing = b.dir / "missing" / "x.pdf";
    EXPECT_EQ(b.error("export_elenco_prezzi_pdf",
                      "{\"projectId\":\"p1\",\"outPath\":" + Json(missing.string()).dump() + "}")
                  .rfind("errore I/O: ", 0),
              0u);
    EXPECT_FALSE(std::filesystem::exists(b.dir / "missing"));
}

}  // namespace

namespace {

// A plain PDF written by hand (qpdf rebuilds its cross-reference table): fonts and descriptors
// named F0 and F2, images with and without Interpolate, a named optional-content
// configuration, a reference to an object that does not exist.
const char* kPdfAMano =
    "%PDF-1.4\n"
    "1 0 obj << /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [] /D << /Name (Mio) >> >> "
    "/Extra 99 0 R >> endobj\n"
    "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
    "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /Font << /F0 4 0 "
    "R /F2 5 0 R /F1 8 0 R >> /XObject << /I1 6 0 R /I2 7 0 R >> /Altro [1 98 0 R] >> >> endobj\n"
    "4 0 obj << /Type /Font /Subtype /Type0 /BaseFont /F0 /DescendantFonts [<< /Type /Font "
    "/Subtype /CIDFontType2 /BaseFont /F0 /FontDescriptor << /Type /FontDescriptor /FontName /F0 "
    "/Ascent 1 >> >>] >> endobj\n"
    "5 0 obj << /Type /Font /Subtype /TrueType /BaseFont /F2 /FontDescriptor << /Type "
    "/FontDescriptor /FontName /F2 /Ascent 7 >> >> endobj\n"
    "6 0 obj << /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
    "/BitsPerComponent 8 /Interpolate true /Length 1 >>\nstream\nA\nendstream\nendobj\n"
    "7 0 obj << /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
    "/BitsPerComponent 8 /Length 1 >>\nstream\nB\nendstream\nendobj\n"
    "8 0 obj << /Type /Font /Subtype /Type0 /BaseFont /F1 /DescendantFonts [<< /Type /Font "
    "/Subtype /CIDFontType2 /BaseFont /F1 >>] >> endobj\n"
    "9 0 obj << /Title (vecchio) /Identifier (x) /GTS_PDFXVersion (PDF/X-1) >> endobj\n"
    "trailer << /Root 1 0 R /Size 10 /Info 9 0 R >>\n"
    "%%EOF\n";

// Feeds the finishing pass a small file built by hand, so that each correction can be seen on its
// own and next to a similar object that must stay as it was.
TEST_F(PdfTest, the_pdfa_pass_amends_fonts_images_and_references) {
    auto bytes = finish_pdfa_bytes(kPdfAMano, "A mano");
    ASSERT_TRUE(bytes) << bytes.error().cause;
    const auto path = out("mano.pdf");
    { std::ofstream(path, std::ios::binary) << *bytes; }
    const pdftest::Oggetti o = pdftest::oggetti_of(path);
    const Json& root = o.get(o.trailer.at("/Root"));
    // An existing name of the layer configuration is kept, not overwritten by a default.
    EXPECT_EQ(pdftest::text_value(root.at("/OCProperties").at("/D").at("/Name")), "Mio");
    // A null dictionary value is an absent key: qpdf leaves it out.
    EXPECT_TRUE(!root.contains("/Extra") || root.at("/Extra").is_null()) << root.dump();
    const Json& page = o.get(o.get(root.at("/Pages")).at("/Kids").at(0));
    const Json& res = page.at("/Resources");
    // In an array a reference to nothing must become null in place: removing the element would
    // shift the ones after it, whereas a dictionary key can simply disappear.
    EXPECT_TRUE(res.at("/Altro").at(1).is_null());
    const Json& f0 = o.get(res.at("/Font").at("/F0"));
    // The composite fonts F0 and F1 take the real font names behind a six-letter subset tag. The
    // name has to be the same in the font, its descendant and the descriptor, so all three are
    // checked.
    EXPECT_EQ(f0.at("/BaseFont"), "/AAAAAA+LiberationSans");
    const Json& cid = f0.at("/DescendantFonts").at(0);
    EXPECT_EQ(cid.at("/BaseFont"), "/AAAAAA+LiberationSans");
    EXPECT_EQ(cid.at("/CIDToGIDMap"), "/Identity");
    EXPECT_EQ(cid.at("/FontDescriptor").at("/FontName"), "/AAAAAA+LiberationSans");
    // The descriptor in the input has only an ascent; the pass supplies the bounding box and the
    // capital height.
    EXPECT_EQ(cid.at("/FontDescriptor").at("/FontBBox"), Json::parse("[-544,-303,1302,980]"));
    EXPECT_EQ(cid.at("/FontDescriptor").at("/CapHeight"), 905);
    const Json& f2 = o.get(res.at("/Font").at("/F2"));
    // F2 is a simple TrueType font: it keeps its name and its own metrics even though it is called
    // much like the other two.
    EXPECT_EQ(f2.at("/BaseFont"), "/F2");
    EXPECT_EQ(f2.at("/FontDescriptor").at("/Ascent"), 7);
    // F1 has no descriptor in the input and is still renamed, to the bold face with a tag of its
    // own.
    EXPECT_EQ(o.get(res.at("/Font").at("/F1")).at("/BaseFont"), "/AAAAAB+LiberationSans-Bold");
    // A true value is turned to false, while an image without the key does not gain one.
    EXPECT_EQ(o.dict(res.at("/XObject").at("/I1")).at("/Interpolate"), false);
    EXPECT_FALSE(o.dict(res.at("/XObject").at("/I2")).contains("/Interpolate"));
    const Json& info = o.get(o.trailer.at("/Info"));
    // Keys that claim another standard or identifier are dropped from the information dictionary;
    // the title is replaced by the one passed in, and the creation date comes from the clock.
    EXPECT_FALSE(info.contains("/Identifier"));
    EXPECT_FALSE(info.contains("/GTS_PDFXVersion"));
    EXPECT_EQ(pdftest::text_value(info.at("/Title")), "A mano");
    EXPECT_EQ(pdftest::text_value(info.at("/CreationDate")), "D:20261209120000Z");

    // Input that qpdf cannot read comes back as an error with its own prefix, not as an exception
    // or an empty result.
    auto broken = finish_pdfa_bytes("not a pdf at all", "x");
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().cause.rfind("rilettura PDF: ", 0), 0u) << broken.error().cause;
}

// Covers which bills are loaded, in what order, and how each row's price list is named. Bills with
// nel_qe 0 are skipped even when they come first by position.
TEST(DatiComputo, loads_the_bills_of_the_quadro_economico_with_their_labels) {
    cmdtest::Backend b;
    b.exec(
        "INSERT INTO projects (id, name, client, created_at, updated_at) VALUES "
        "('p1', 'Scuola', 'Comune', 'x', 'x'), ('p2', 'Vuoto', NULL, 'x', 'x');"
        "INSERT INTO prezzari (id, nome, anno, created_at) VALUES "
        "('z1', 'Prezzario 2025', 2025, 'x'), ('z2', 'Prezzario 2025', 2026, 'x'), "
        "('z3', 'Listino', NULL, 'x');"
        "INSERT INTO voci_prezzo (id, prezzario_id, descrizione) VALUES "
        "('v1', 'z1', 'a'), ('v2', 'z2', 'b'), ('v3', 'z3', 'c');"
        "INSERT INTO computi (id, project_id, titolo, posizione, nel_qe) VALUES "
        "('cB', 'p1', 'Beta', 1, 1), ('cA', 'p1', 'Alfa', 1, 1), ('c0', 'p1', 'Zero', 0, 1), "
        "('cX', 'p1', 'Escluso', 0, 0), ('cY', 'p2', 'Fuori', 0, 0);"
        "INSERT INTO righe_computo (id, computo_id, descrizione, voce_prezzo_id, posizione, "
        "sic_voce) VALUES "
        "('r1', 'c0', 'uno', 'v1', 0, 'a'), ('r2', 'c0', 'due', 'v2', 1, NULL), "
        "('r3', 'c0', 'tre', 'v3', 2, NULL), ('r4', 'c0', 'quattro', 'gone', 3, NULL), "
        "('r5', 'c0', 'cinque', NULL, 4, NULL);");
    // Held to the end of the test, because every load below uses the connection it gives access
    // to.
    DbLock lock(*b.app.db);
    auto dati = load_computi_qe(lock.conn(), "p1");
    ASSERT_TRUE(dati) << dati.error().cause;
    EXPECT_EQ(dati->nome, "Scuola");
    EXPECT_EQ(dati->committente, "Comune");
    ASSERT_EQ(dati->computi.size(), 3u);
    // Position comes first. Alfa and Beta share position 1 and were inserted the other way round,
    // so the result does not follow insertion order.
    EXPECT_EQ(dati->computi[0].titolo, "Zero");
    EXPECT_EQ(dati->computi[1].titolo, "Alfa");
    EXPECT_EQ(dati->computi[2].titolo, "Beta");
    // A bill without rows is still listed.
    EXPECT_TRUE(dati->computi[1].righe.empty());
    const auto& righe = dati->computi[0].righe;
    ASSERT_EQ(righe.size(), 5u);
    // The year is added to the list's name only when the name does not already contain it:
    // "Prezzario 2025" of 2025 stays as it is, the one of 2026 becomes "Prezzario 2025 2026", and
    // a list without a year keeps its bare name. A row whose price item is missing, or was never
    // set, has no label but is still loaded.
    const std::optional<std::string> labels[] = {"Prezzario 2025", "Prezzario 2025 2026", "Listino",
                                                 std::nullopt, std::nullopt};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(righe[i].prezzario, labels[i]) << i;
    EXPECT_EQ(righe[0].sic_voce, "a");
    // The rows were inserted without a VAT rate, so this is the default.
    EXPECT_EQ(righe[0].iva, 22.0);

    auto vuoto = load_computi_qe(lock.conn(), "p2");
    ASSERT_TRUE(vuoto);
    // A project whose bills are all excluded succeeds with an empty list, while an unknown project
    // is an error: callers can tell the two apart.
    EXPECT_TRUE(vuoto->computi.empty());
    auto missing = load_computi_qe(lock.conn(), "nope");
    ASSERT_FALSE(missing);
    EXPECT_EQ(format_app_error(missing.error()), "risorsa non trovata: progetto nope");
}

}  // namespace
