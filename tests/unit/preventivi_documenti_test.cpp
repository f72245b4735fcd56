// The printed quote through the command table on a real database, the files read back by
// pdftotext (with positions), pdfimages and the PDF/A checks.
#include "commands/preventivi_documenti.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "command_test_support.h"
#include "export/preventivo_pdf.h"
#include "pdf_test_support.h"
#include "text/base64.h"

namespace {

namespace fs = std::filesystem;

// Makes a valid PNG of one flat colour in memory, so the tests control the pixel size that the PDF
// must report and scale.
std::string png_rgb(int w, int h) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGB;
    // Three bytes per pixel, with no padding between rows; the stride of 0 passed below relies on
    // that.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(w * h * 3), 0x40);
    png_alloc_size_t size = 0;
    // With no buffer given, this first call only works out the size needed; the second call writes
    // the bytes.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::string out(size, '\0');
    png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
    // `size` now holds the bytes really written, so any spare room is cut off.
    out.resize(size);
    return out;
}

// The number of pictures pdfimages lists in `pdf`, and the first one's "width height".
std::pair<int, std::string> immagini(const fs::path& pdf) {
    // Reads the table that pdfimages prints, one row per picture.
    const pdftest::Esito e = pdftest::run("pdfimages -list " + pdftest::quote(pdf));
    int n = 0;
    std::string prima;
    std::istringstream in(e.out);
    std::string line;
    for (int i = 0; std::getline(in, line); ++i) {
        if (i < 2 || line.empty()) continue;  // the two heading lines
        std::istringstream campi(line);
        std::string page, num, type, width, height;
        campi >> page >> num >> type >> width >> height;
        // Transparency masks have rows of their own under another type and must not count as
        // pictures.
        if (type != "image") continue;
        if (n++ == 0) prima = width + " " + height;
    }
    return {n, prima};
}

// Where the first picture is drawn: width, height and lower-left corner in millimetres, read
// from the "cm" operator that places it.
std::vector<double> posto_immagine(const fs::path& pdf) {
    // qpdf unpacks the page streams so that their operators can be searched as text; -a keeps grep
    // from treating the output as binary.
    const pdftest::Esito e = pdftest::run("qpdf --qdf --object-streams=disable " +
                                          pdftest::quote(pdf) + " - | grep -a ' cm /Im'");
    std::istringstream in(e.out);
    std::string q;
    // The operator takes six numbers: width, two skew terms, height and the corner. If no picture
    // is drawn, nothing is read and they all stay 0.
    double w = 0, b = 0, c = 0, h = 0, x = 0, y = 0;
    in >> q >> w >> b >> c >> h >> x >> y;
    // PDF points in a millimetre, 72 / 25.4.
    const double mm = 2.834646;
    return {w / mm, h / mm, x / mm, y / mm};
}

// Each test starts from one quote with two items, 2 x 100 and 4 x 12.5, so the taxable amount is
// 250 unless a test changes the items.
struct PreventivoPdf : ::testing::Test {
    cmdtest::Backend b;
    std::string id;

    void SetUp() override {
        b.exec("INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','P','t','t')");
        // The later calls need the id that the command generated, so it is taken from the reply.
        id = b.ok_json("create_preventivo", R"({"projectId":"p"})").value("id", "");
        for (const auto& [qty, prezzo] : {std::pair{2.0, 100.0}, std::pair{4.0, 12.5}})
            b.ok("create_preventivo_voce", Json{{"preventivoId", id},
                                                {"input",
                                                 {{"codice", "A.1"},
                                                  {"descrizione", "Voce"},
                                                  {"qty", qty},
                                                  {"prezzo", prezzo}}}}
                                               .dump());
    }
    // Replaces the whole heading of the quote: fields missing from `input` are cleared, which the
    // English test uses to get a bare title.
    void testa(const Json& input) {
        b.ok("update_preventivo", Json{{"id", id}, {"input", input}}.dump());
    }
    // Every successful export passes through here, so each layout is also checked as PDF/A.
    // Exporting again under the same name replaces the file.
    fs::path esporta(const std::string& nome) {
        const fs::path out = b.dir / nome;
        EXPECT_EQ(
            b.ok("export_preventivo_pdf", Json{{"preventivoId", id}, {"outPath", out}}.dump()),
            "null");
        pdftest::expect_pdfa(out);
        return out;
    }
    // Returns the name the image store gave the picture, which is what the company profile keeps
    // as its logo.
    std::string salva_immagine(const std::string& mime, const std::string& bytes) {
        return Json::parse(b.ok("save_image", Json{{"dataUrl", "data:" + mime + ";base64," +
                                                                   base64_encode(bytes)}}
                                                  .dump()))
            .get<std::string>();
    }
};

TEST_F(PreventivoPdf, LetterheadTotalsAndThePremisesClause) {
    // Twice as wide as high, so the width decides the printed size.
    const std::string logo = salva_immagine("image/png", png_rgb(300, 150));
    b.ok("set_impresa", Json{{"profilo",
                              {{"ragioneSociale", "Edil Rossi"},
                               {"indirizzo", "Via Roma 1, Milano"},
                               {"piva", "01234567890"},
                               {"cf", "RSSMRA80A01F205X"},
                               {"telefono", "02 1234567"},
                               {"email", "info@edilrossi.it"},
                               {"pec", "edilrossi@pec.it"},
                               {"logo", logo}}}}
                            .dump());
    // The totals follow from the 250 of the items: 10% off leaves 225, 22% VAT on that is 49.50,
    // and the total is 274.50.
    testa({{"numero", "12"},
           {"data", "2026-03-15"},
           {"oggetto", "Villa"},
           {"cliente", "Anna"},
           {"scontoPct", 10},
           {"iva", 22},
           {"validitaGiorni", 30},
           {"condizioniPagamento", "30 gg\n  data fattura"},
           {"note", "Nota finale"},
           {"sedeConclusione", "sede"}});
    const fs::path pdf = esporta("prev.pdf");
    const std::string text = pdftest::text_of(pdf);
    for (const char* atteso : {"Via Roma 1, Milano",
                               "P.IVA 01234567890 · C.F. RSSMRA80A01F205X",
                               "Tel. 02 1234567 · info@edilrossi.it",
                               "PEC: edilrossi@pec.it",
                               "PREVENTIVO n. 12 del 2026-03-15",
                               "Oggetto: Villa",
                               "Spett.le Anna",
                               "Codice Descrizione U.M. Q.tà Prezzo Importo",
                               "A.1 Voce 2 100,00 200,00",
                               "Imponibile 250,00",
                               "Sconto 10% -25,00",
                               "Netto 225,00",
                               "IVA 22% 49,50",
                               "TOTALE 274,50",
                               "Validità dell'offerta: 30 giorni.",
                               "Condizioni di pagamento:",
                               "30 gg data fattura",
                               "Nota finale",
                               "Luogo di conclusione del contratto",
                               "Firma del committente",
                               "Pagina 1 di 2",
                               "Pagina 2 di 2"})
        EXPECT_TRUE(text.contains(atteso)) << atteso << "\n" << text;

    const auto words = pdftest::words_of(pdf);
    const auto nome = pdftest::find_word(words, "Edil");
    ASSERT_TRUE(nome);
    // The company text stands beside the logo: 20 mm of margin, 26 mm of picture and a gap of 6
    // mm.
    EXPECT_NEAR(nome->x_mm, 52, 0.3);
    EXPECT_NEAR(nome->baseline(12.5), 281, 0.3);
    EXPECT_NEAR(pdftest::find_word(words, "Via")->x_mm, 52, 0.3);
    const auto titolo = pdftest::find_word(words, "PREVENTIVO");
    ASSERT_TRUE(titolo);
    // The title is below the letterhead and starts at the margin again.
    EXPECT_NEAR(titolo->x_mm, 20, 0.3);
    // The clause page: its heading, and the signature line below the guarantees.
    const auto luogo = pdftest::find_word(words, "Luogo");
    ASSERT_TRUE(luogo);
    // The clause has a page of its own, although the first page has room left.
    EXPECT_EQ(luogo->page, 2);
    // The picture is embedded once and with all its pixels; only its drawn size is reduced.
    EXPECT_EQ(immagini(pdf), (std::pair<int, std::string>{1, "300 150"}));
    const std::vector<double> posto = posto_immagine(pdf);
    // Width, height, left and bottom: 300 x 150 pixels scaled to 26 x 13 mm, with the top edge at
    // 269 + 13 = 282 mm.
    const double atteso[] = {26, 13, 20, 269};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(posto.at(i), atteso[i], 0.05) << i;
    // Exporting a quote adds no entry to the register of issued documents.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM documenti_emessi"), 0);
}

TEST_F(PreventivoPdf, EmptyProfileNoDiscountEnglishAndNoClauses) {
    // The printed language comes from the project, not from the quote.
    b.exec("UPDATE projects SET doc_lang='en'");
    testa({{"numero", "12"}, {"data", "2026-03-15"}, {"iva", 22}});
    const fs::path pdf = esporta("en.pdf");
    const std::string text = pdftest::text_of(pdf);
    for (const char* atteso : {"QUOTE no. 12 of 2026-03-15", "Taxable amount 250.00",
                               "VAT 22% 55.00", "TOTAL 305.00", "Page 1 of 1"})
        EXPECT_TRUE(text.contains(atteso)) << atteso << "\n" << text;
    // Without a discount the net would repeat the taxable amount, so both lines are left out; an
    // unset validity and an empty company profile print nothing either.
    for (const char* assente : {"Discount", "Net", "Offer valid", "P.IVA", "VAT No."})
        EXPECT_FALSE(text.contains(assente)) << assente;
    // The title in the metadata stays Italian even when the page is in English.
    EXPECT_EQ(pdftest::expect_pdfa(pdf).info_title, "Preventivo");
    // Without a letterhead the title stands at the top limit.
    const auto words = pdftest::words_of(pdf);
    EXPECT_NEAR(pdftest::find_word(words, "QUOTE")->baseline(14), 246, 0.3);
    EXPECT_EQ(immagini(pdf).first, 0);

    // With number and date cleared, the heading must end right after its first word, with no "no."
    // or "of" left over.
    testa(Json::object());
    EXPECT_TRUE(pdftest::text_of(esporta("solo.pdf")).contains("QUOTE\n"));
}

TEST_F(PreventivoPdf, ManyItemsRunOverPagesAndTheWithdrawalClauses) {
    // With the two items of the fixture this makes 72 rows, too many for one page.
    for (int i = 0; i < 70; ++i)
        b.ok("create_preventivo_voce",
             Json{{"preventivoId", id},
                  {"input",
                   {{"descrizione", "Riga " + std::to_string(i)}, {"qty", 1}, {"prezzo", 1}}}}
                 .dump());
    // Off-premises with an early start gives the longest set of clauses.
    testa({{"sedeConclusione", "fuori"}, {"inizioAnticipato", true}});
    const fs::path pdf = esporta("lungo.pdf");
    const std::vector<std::string> pages = pdftest::pages_of(pdf);
    ASSERT_GE(pages.size(), 3u);
    // A page that continues the table says so and repeats the column headings.
    EXPECT_TRUE(pages[1].contains("(segue)")) << pages[1];
    EXPECT_TRUE(pages[1].contains("Codice Descrizione U.M. Q.tà Prezzo Importo"));
    const std::string& ultima = pages.back();
    for (const char* atteso :
         {"Diritto di recesso", "ESPRESSAMENTE", "MODULO DI RECESSO", "Firma del committente"})
        EXPECT_TRUE(pdftest::text_of(pdf).contains(atteso)) << atteso;
    // The page count in the footer has to match the number of pages really produced, clauses
    // included.
    EXPECT_TRUE(ultima.contains("Pagina " + std::to_string(pages.size()) + " di " +
                                std::to_string(pages.size())));
    EXPECT_FALSE(pdftest::text_of(pdf).contains("Sconto"));
    // Nothing is drawn below the 18 mm limit (the footer lies below it, from 14 mm down).
    for (const pdftest::Parola& w : pdftest::words_of(pdf)) {
        // Leaves the footer words out by their position, so the limit applies to the body text
        // alone.
        if (w.bottom_mm > 14.5) {
            EXPECT_GE(w.baseline(8.5), 17.5) << w.text << " p" << w.page;
        }
    }
}

TEST_F(PreventivoPdf, LogosThatCannotBePrintedAreLeftOut) {
    // A GIF is stored under ".jpg" by the image store; a name outside it is never read.
    const std::string gif = salva_immagine("image/gif", "GIF89a\x01\x00\x01\x00\x00\x00\x00;");
    ASSERT_TRUE(gif.ends_with(".jpg")) << gif;
    fs::create_directories(b.dir / "data");
    const std::string png = png_rgb(10, 10);
    std::ofstream(b.dir / "fuori.png", std::ios::binary) << png;
    // Whatever the reason a logo is refused, the export itself must still succeed.
    for (const std::string& logo :
         {gif, std::string("../../fuori.png"), std::string("manca.png")}) {
        b.ok("set_impresa", Json{{"profilo", {{"ragioneSociale", "Edil"}, {"logo", logo}}}}.dump());
        const fs::path pdf = esporta("logo.pdf");
        EXPECT_EQ(immagini(pdf).first, 0) << logo;
        // The text moves back to the margin, so no gap of the logo's width remains.
        EXPECT_NEAR(pdftest::find_word(pdftest::words_of(pdf), "Edil")->x_mm, 20, 0.3) << logo;
    }
    // A picture taller than wide is capped at 26 mm high.
    const std::string alto = salva_immagine("image/png", png_rgb(50, 100));
    b.ok("set_impresa", Json{{"profilo", {{"logo", alto}}}}.dump());
    const std::vector<double> posto = posto_immagine(esporta("alto.pdf"));
    // 50 x 100 pixels become 13 x 26 mm. The bottom is at 256 mm, so the top is at 282 mm again,
    // as with the wide logo.
    const double atteso[] = {13, 26, 20, 256};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(posto.at(i), atteso[i], 0.05) << i;

    // The same file loads when its path is given directly, so above it was left out for its name
    // and not for its content.
    EXPECT_TRUE(load_logo_image(b.dir / "fuori.png", 1 << 20).has_value());
    EXPECT_FALSE(load_logo_image(b.dir / "fuori.webp", 1 << 20).has_value());
}

TEST_F(PreventivoPdf, DiscountAndVatAreRoundedSoTheLinesAddUp) {
    // The items of the fixture would hide the effect, which needs an amount of a few cents.
    b.exec("DELETE FROM preventivo_voci");
    b.ok("create_preventivo_voce",
         Json{{"preventivoId", id}, {"input", {{"qty", 1}, {"prezzo", 0.05}}}}.dump());
    // Half of 0.05 is 0.025, rounded to 0.03. The net is 0.05 - 0.03 = 0.02; rounding 0.025 again
    // for the net would print 0.03, and the lines would not add up. VAT is 0.002, printed as 0.00.
    testa({{"scontoPct", 50}, {"iva", 10}});
    const std::string text = pdftest::text_of(esporta("cent.pdf"));
    for (const char* atteso :
         {"Imponibile 0,05", "Sconto 50% -0,03", "Netto 0,02", "IVA 10% 0,00", "TOTALE 0,02"})
        EXPECT_TRUE(text.contains(atteso)) << atteso << "\n" << text;
}

// Three ways to fail: an unknown quote, a relative path, and a folder that does not exist and is
// not created.
TEST_F(PreventivoPdf, FailuresWriteNothing) {
    const fs::path out = b.dir / "x.pdf";
    EXPECT_EQ(
        b.error("export_preventivo_pdf", Json{{"preventivoId", "manca"}, {"outPath", out}}.dump()),
        "risorsa non trovata: record manca");
    EXPECT_EQ(
        b.error("export_preventivo_pdf", Json{{"preventivoId", id}, {"outPath", "rel.pdf"}}.dump()),
        "errore: percorso non assoluto: rel.pdf");
    const std::string io =
        b.error("export_preventivo_pdf",
                Json{{"preventivoId", id}, {"outPath", b.dir / "manca" / "x.pdf"}}.dump());
    // Only the prefix is compared, since the rest of the message depends on the system.
    EXPECT_EQ(io.rfind("errore I/O: ", 0), 0u) << io;
    EXPECT_FALSE(fs::exists(out));
}

TEST(PreventivoPdfParti, ClausesAndJoinedTexts) {
    // The early-start flag has no effect for a contract concluded on the premises.
    EXPECT_EQ(clausole_preventivo("sede", true),
              (std::vector<std::string>{"stampa.prev.sede.tit", "stampa.prev.sede.corpo",
                                        "stampa.prev.recesso.garanzie"}));
    // Off-premises the third text depends on the flag: this is the one for no early start.
    EXPECT_EQ(clausole_preventivo("fuori", false).at(2), "stampa.prev.recesso.inizioNo");
    EXPECT_EQ(clausole_preventivo("fuori", true).size(), 5u);
    // The place is matched exactly, capitals included, and an unknown one gives no clauses.
    EXPECT_TRUE(clausole_preventivo("Sede", true).empty());
    const std::string testi[] = {" a ", "  ", "b", ""};
    // Blank texts are skipped together with their separator, but the others are not trimmed: the
    // fourth space after "a" is its own.
    EXPECT_EQ(join_non_blank(testi), " a    \u00b7   b");
    // The span covers just the "  " entry, so nothing is left to join.
    EXPECT_EQ(join_non_blank(std::span<const std::string>(testi + 1, 1)), "");
}

}  // namespace
