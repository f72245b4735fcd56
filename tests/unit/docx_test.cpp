// The DOCX writer and the shared blocks, read back by python-docx and LibreOffice headless.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "docx/docx.h"
#include "docx_test_support.h"
#include "export/dati_computo.h"
#include "export/docx_blocchi.h"
#include "export/print_header.h"
#include "text/xml_text.h"

namespace {

using docxtest::paragraphs;
using docxtest::python_docx;
using docxtest::text_of;

// One paragraph as python-docx reads it: justification, text, size of every run, bold.
struct P {
    std::string jc;  // "" for none (left), "CENTER", "RIGHT"
    std::string text;
    // Half-points, as in the w:sz element: 18 is 9 pt, 22 is 11 pt and 28 is 14 pt. An empty text
    // with a size is a paragraph holding one empty run, which is not the same as 0.
    int sz = 0;  // 0: no run at all (an empty paragraph)
    // Not compared when sz is 0, since there is no run to carry it.
    bool bold = false;
};

// Compares paragraph by paragraph and accepts exactly one run for each that has a size, so text
// split over several runs fails even if it reads the same. A different number of paragraphs ends
// the helper at once, but the calling test goes on.
void expect_paragraphs(const std::vector<Json>& got, const std::vector<P>& want,
                       const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) {
        const Json& p = got[i];
        const std::string where = what + " paragraph " + std::to_string(i);
        // A paragraph without explicit justification comes back as null, which is matched with the
        // empty string.
        EXPECT_EQ(p["jc"].is_null() ? "" : p["jc"].get<std::string>(), want[i].jc) << where;
        EXPECT_EQ(text_of(p), want[i].text) << where;
        if (want[i].sz == 0) {
            EXPECT_TRUE(p["runs"].empty()) << where;
            continue;
        }
        ASSERT_EQ(p["runs"].size(), 1u) << where;
        const Json& run = p["runs"][0];
        EXPECT_EQ(run["sz"], want[i].sz) << where;
        // szCs and bCs are the size and weight that Word applies to complex scripts such as
        // Arabic; they must agree with sz and b.
        EXPECT_EQ(run["szCs"], want[i].sz) << where;
        EXPECT_EQ(run["b"], want[i].bold) << where;
        EXPECT_EQ(run["bCs"], want[i].bold) << where;
    }
}

// Restores the process-wide letterhead after a test that sets it.
struct DocxLetterheadReset {
    // Being a destructor, it also runs when a fatal assertion leaves the test early; otherwise the
    // letterhead would appear in the headers built by later tests of the same process and shift
    // their paragraphs.
    ~DocxLetterheadReset() { store_print_header(false, ""); }
};

// Packs the document, writes it under the given name and returns the path for the readers. The
// check is not a fatal one because gtest allows those only in functions returning void; after a
// failure an empty file is written and the test continues with it.
std::filesystem::path save(const dbtest::TempDir& dir, const std::string& name,
                           const DocxDocument& doc) {
    Result<std::string> bytes = pack_docx(doc);
    EXPECT_TRUE(bytes) << bytes.error().cause;
    const std::filesystem::path path = dir / name;
    docxtest::write_bytes(path, bytes ? *bytes : "");
    return path;
}

IntestazioneDocumento vuota() {
    return {};
}

TEST(XmlText, EscapesMarkupAndDropsWhatXmlForbids) {
    struct Case {
        std::string in;
        std::string out;
    };
    // The length passed for "x\0y" is needed, as a plain literal would end at the NUL. A carriage
    // return is written as a character reference because an XML parser turns a raw one into a line
    // feed. The byte C3 opens a two-byte UTF-8 sequence that the blank does not complete: it
    // becomes U+FFFD and the blank is kept.
    const Case cases[] = {
        {"a & b < c > d \"e\" 'f'", "a &amp; b &lt; c &gt; d &quot;e&quot; &apos;f&apos;"},
        {std::string("x\0y", 3), "xy"},
        {"\x01\x08\x0b\x0c\x0e\x1f", ""},
        {"tab\tlf\ncr\r", "tab\tlf\ncr&#13;"},
        {"\xEF\xBF\xBE\xEF\xBF\xBF|", "|"},  // U+FFFE, U+FFFF
        {"è ≤ €", "è ≤ €"},
        {"bad \xC3 byte", "bad \xEF\xBF\xBD byte"},
    };
    for (const Case& c : cases) {
        // The function appends to its argument, so each case needs a new string.
        std::string out;
        append_xml_text(out, c.in);
        EXPECT_EQ(out, c.out) << c.in;
    }
}

TEST(DocxWriter, PacksParagraphsRunsBreaksAndTablesThatReadersOpen) {
    dbtest::TempDir dir;
    DocxDocument doc;
    // Text, break and more text go into the same run, so the reader must return them as one text
    // with a line feed in the middle. The trailing control character must vanish.
    DocxRun run = docx_run("prima", 24, true);
    append_break(run);
    append_text(run, "seconda & <terza>\x01");
    append_paragraph(doc, docx_paragraph(std::move(run), DocxJc::Center));
    append_paragraph(doc, docx_paragraph());
    DocxTable fixed;
    // The three columns add up to the declared width: 700 + 6300 + 1700 = 8700.
    fixed.grid = {700, 6300, 1700};
    fixed.width = 8700;
    // The two flags of a cell are bold, then right-justified. The third cell is given no content
    // at all.
    fixed.rows.push_back(
        {{make_cella_docx("a", true, false), make_cella_docx("b", false, true), DocxCell{}}});
    append_table(doc, std::move(fixed));
    // No width is set here, and the reader must then find none, rather than a zero or the sum of
    // the grid.
    DocxTable automatic;
    automatic.grid = {1000};
    automatic.rows.push_back({{make_cella_docx("solo", false, false)}});
    append_table(doc, std::move(automatic));  // the body ends with a table

    // The cell "a\n" holds a, a break and the empty piece after the last line feed.
    EXPECT_NE(docx_document_xml(doc).find(
                  "<w:t xml:space=\"preserve\">seconda &amp; &lt;terza&gt;</w:t>"),
              std::string::npos);
    DocxDocument cella;
    DocxTable one;
    // The exact markup is compared because the readers turn each break into a line feed, which
    // hides how the text was divided: two line feeds must give three w:t elements, the last one
    // empty.
    one.rows.push_back({{make_cella_docx("uno\ndue\n", false, false)}});
    append_table(cella, std::move(one));
    EXPECT_NE(
        docx_document_xml(cella).find(
            "<w:r><w:rPr><w:sz w:val=\"18\"/><w:szCs w:val=\"18\"/></w:rPr>"
            "<w:t xml:space=\"preserve\">uno</w:t><w:br/><w:t xml:space=\"preserve\">due</w:t>"
            "<w:br/><w:t xml:space=\"preserve\"></w:t></w:r>"),
        std::string::npos);

    const Json read = python_docx(save(dir, "writer.docx", doc));
    EXPECT_EQ(read["page"], Json::parse("[11906,16838,720]"));
    const Json& body = read["body"];
    // A lower bound, because a body that ends with a table is followed by one more paragraph.
    ASSERT_GE(body.size(), 4u);
    const Json& first = body[0]["p"];
    EXPECT_EQ(first["jc"], "CENTER");
    EXPECT_EQ(text_of(first), "prima\nseconda & <terza>");
    EXPECT_EQ(first["runs"][0]["sz"], 24);
    EXPECT_EQ(first["runs"][0]["bCs"], true);
    EXPECT_TRUE(body[1]["p"]["runs"].empty());
    EXPECT_EQ(body[2]["tbl"]["grid"], Json::parse("[700,6300,1700]"));
    EXPECT_EQ(body[2]["tbl"]["width"], 8700);
    // The indexes are row, cell and paragraph within the cell.
    EXPECT_EQ(body[2]["tbl"]["rows"][0][1][0]["jc"], "RIGHT");
    EXPECT_EQ(body[2]["tbl"]["rows"][0][2].size(), 1u);  // an empty cell still has its paragraph
    EXPECT_TRUE(body[3]["tbl"]["width"].is_null());
    EXPECT_EQ(text_of(body[3]["tbl"]["rows"][0][0][0]), "solo");
}

TEST(DocxBlocchi, HeaderWithLetterheadCodesAndFallbacks) {
    dbtest::TempDir dir;
    DocxLetterheadReset reset;
    const P empty{"", "", 0, false};
    const P titolo{"CENTER", "Titolo", 28, true};

    // A name, an empty line, an address with blanks around it and an empty last line.
    store_print_header(true, "Studio Rossi\n\n   Via Roma 1, Roma  \r\n");
    // The letterhead above has four lines and yields two paragraphs: empty lines are skipped, and
    // the blanks and the carriage return around the address are cut off. One empty paragraph then
    // separates it from the header.
    IntestazioneDocumento full;
    full.ente = "Comune di Prova";
    full.oggetto = "Scuola";
    full.committente = "Mario";
    full.cup = "C1";
    full.cig = "G2";
    DocxDocument doc;
    // The name "fallback" must not appear in the result, since the header has a subject of its
    // own.
    add_intestazione_docx(doc, full, "fallback", "Titolo", Lingua::It);
    expect_paragraphs(paragraphs(python_docx(save(dir, "pieno.docx", doc))),
                      {{"CENTER", "Studio Rossi", 18, false},
                       {"CENTER", "Via Roma 1, Roma", 18, false},
                       empty,
                       {"CENTER", "Comune di Prova", 22, true},
                       {"", "Oggetto: Scuola", 18, false},
                       {"", "Committente: Mario", 18, false},
                       {"", "CUP: C1   CIG: G2", 18, false},
                       empty,
                       titolo,
                       empty},
                      "full header");

    // Blanks and line feeds only, or the switch off: no letterhead, not even the empty line.
    // Only the CIG: its text alone. No subject: the fallback, or an empty value.
    IntestazioneDocumento solo_cig;
    solo_cig.cig = "G2";
    // An empty text counts as absent here: no CUP label is printed, and the empty subject gives
    // way to the project name.
    solo_cig.cup = "";
    solo_cig.oggetto = "";
    for (const auto& [enabled, text] : std::vector<std::pair<bool, std::string>>{
             {true, "  \n \t\n\n"}, {false, std::string(5000, 'x')}}) {
        // The letterhead is process-wide state that is picked up while the header is built, so it
        // has to be stored before the call below.
        store_print_header(enabled, text);
        DocxDocument d;
        add_intestazione_docx(d, solo_cig, "Progetto X", "Titolo", Lingua::It);
        expect_paragraphs(paragraphs(python_docx(save(dir, "cig.docx", d))),
                          {{"", "Oggetto: Progetto X", 18, false},
                           {"", "CIG: G2", 18, false},
                           empty,
                           titolo,
                           empty},
                          "only the CIG, letterhead " + text.substr(0, 5));
    }
    // LibreOffice reads the same texts, sizes, weights and alignments.
    const std::string fodt =
        docxtest::libreoffice_convert(dir, {dir / "pieno.docx"}, "fodt", ".fodt").front();
    // These searches show only that each text or attribute occurs somewhere in the file. The sizes
    // are those expected above, halved: 18, 22 and 28 become 9, 11 and 14 pt. The CIG is looked
    // for by itself because OpenDocument stores repeated blanks as an element, which breaks up the
    // line shared with the CUP.
    for (const char* want :
         {"Studio Rossi", "Via Roma 1, Roma", "Oggetto: Scuola", "CIG: G2", "fo:font-size=\"9pt\"",
          "fo:font-size=\"11pt\"", "fo:font-size=\"14pt\"", "fo:text-align=\"center\"",
          "fo:font-weight=\"bold\""})
        EXPECT_NE(fodt.find(want), std::string::npos) << want;

    // The last pass of the loop left the letterhead switched off, and this document relies on it.
    // With no subject and no project name the label still gets its line, in the language asked
    // for, while the title stays as given.
    DocxDocument nudo;
    add_intestazione_docx(nudo, vuota(), "", "Titolo", Lingua::En);
    expect_paragraphs(paragraphs(python_docx(save(dir, "nudo.docx", nudo))),
                      {{"", "Subject: ", 18, false}, empty, titolo, empty}, "bare header");
}

TEST(DocxBlocchi, SignatureBlockWithAndWithoutParties) {
    dbtest::TempDir dir;
    const P empty{"", "", 0, false};
    DocxDocument nessuno;
    IntestazioneDocumento blank;
    blank.esecutore = "   ";  // blanks only: absent
    // Without names the RUP and technician lines are left out altogether, and without a place the
    // date line starts at "lì". The contractor's line is always expected, because it is signed by
    // hand.
    add_firme_docx(nessuno, blank, Lingua::It);
    expect_paragraphs(paragraphs(python_docx(save(dir, "firme0.docx", nessuno))),
                      {empty,
                       {"RIGHT", "lì ______________", 18, false},
                       empty,
                       {"", "L'Esecutore: ______________________________", 18, false}},
                      "no parties");

    // Each party adds its own line and the place goes before the date. The contractor's name is
    // trimmed and put in brackets, followed by a shorter rule than in the nameless form.
    IntestazioneDocumento tutti;
    tutti.rup = "Anna";
    tutti.luogo = "Udine";
    tutti.dl = "Ing. Bruno";
    tutti.esecutore = "  Edil Srl ";
    DocxDocument doc;
    add_firme_docx(doc, tutti, Lingua::It);
    expect_paragraphs(paragraphs(python_docx(save(dir, "firme.docx", doc))),
                      {empty,
                       {"", "Il RUP: Anna", 18, false},
                       {"RIGHT", "Udine, lì ______________", 18, false},
                       {"RIGHT", "Il Tecnico: Ing. Bruno", 18, false},
                       empty,
                       {"", "L'Esecutore (Edil Srl): ______________________", 18, false}},
                      "every party");
}

TEST(DocxBlocchi, CellsFieldsAndLinesOfText) {
    dbtest::TempDir dir;
    DocxDocument doc;
    add_paragrafo_docx(doc, "Capitolo");
    // The flag marks a field to stand out: 12 pt bold instead of 10 pt plain. An empty value still
    // leaves the label with its colon and blank.
    append_paragraph(doc, add_docx_campo("Totale", "", false));
    append_paragraph(doc, add_docx_campo("Netto", "1.234,00", true));
    add_docx_testo_righe(doc, "", 16);                     // nothing
    // The carriage return before a line feed belongs to the line end and is dropped. The final
    // line feed closes the second line and does not open a third.
    add_docx_testo_righe(doc, "uno\r\ndue\n", 16);         // two
    add_docx_testo_righe(doc, "tre\n\nquattro", 16);       // three, the middle one empty
    add_docx_testo_righe(doc, "a\rb", 24);                 // a lone CR stays
    add_docx_testo_righe(doc, std::string(300, 'x'), 16);  // not wrapped or cut
    DocxTable table;
    table.grid = {2000, 2000, 2000};
    table.rows.push_back(
        {{make_cella_docx("uno\ndue\n", false, false), make_cella_docx("", true, true),
          make_cella_docx("  spazi  ", false, false)}});
    append_table(doc, std::move(table));

    const Json read = python_docx(save(dir, "righe.docx", doc));
    // Only paragraphs directly in the body are listed; those inside the table's cells are checked
    // separately below.
    expect_paragraphs(paragraphs(read),
                      {{"", "Capitolo", 20, true},
                       {"RIGHT", "Totale: ", 20, false},
                       {"RIGHT", "Netto: 1.234,00", 24, true},
                       {"", "uno", 16, false},
                       {"", "due", 16, false},
                       {"", "tre", 16, false},
                       {"", "", 16, false},
                       {"", "quattro", 16, false},
                       {"", "a\rb", 24, false},
                       {"", std::string(300, 'x'), 16, false},
                       {"", "", 0, false}},  // the paragraph a body ending in a table needs
                      "fields and lines");
    const Json& body = read["body"];
    // The table is the last element but one, because the obligatory closing paragraph follows it.
    const Json& cells = body[body.size() - 2]["tbl"]["rows"][0];
    ASSERT_EQ(cells.size(), 3u);
    // uno, a break, due, a break and the empty piece: one paragraph, one 9 pt run.
    ASSERT_EQ(cells[0].size(), 1u);
    ASSERT_EQ(cells[0][0]["runs"].size(), 1u);
    EXPECT_EQ(cells[0][0]["runs"][0]["t"], "uno\ndue\n");
    EXPECT_EQ(cells[0][0]["runs"][0]["sz"], 18);
    EXPECT_EQ(cells[1][0]["jc"], "RIGHT");
    // A cell made from an empty text still has a run, and that run carries the requested weight.
    EXPECT_EQ(cells[1][0]["runs"][0]["t"], "");
    EXPECT_EQ(cells[1][0]["runs"][0]["b"], true);
    // Leading and trailing blanks survive thanks to the xml:space="preserve" attribute on the
    // text.
    EXPECT_EQ(cells[2][0]["runs"][0]["t"], "  spazi  ");
}

TEST(DocxBlocchi, OneTableDocumentReadByPythonDocxAndLibreOffice) {
    dbtest::TempDir dir;
    IntestazioneDocumento h;
    h.lingua = "it";
    h.cup = "CUP9";
    const std::vector<std::string> headers = {"Codice", "Descrizione", "Importo"};
    const std::vector<unsigned> widths = {1500, 5000, 2000};

    // The second row is a cell short and the third has one too many. Neither may make the call
    // fail or lose a row, so the table has four rows, the header row included.
    Result<std::string> full = render_tabella_docx(
        "Revisione prezzi", "SAL n. 2", h, "Progetto Alfa", headers, widths, {false, false, true},
        {{"A.1", "Scavo\nin roccia", "1.000,00"}, {"A.2", "Solo due celle"}, {"A", "B", "C", "D"}},
        {{"Totale", "1.000,00", false}, {"Netto", "900,00", true}});
    ASSERT_TRUE(full) << full.error().cause;
    docxtest::write_bytes(dir / "tabella.docx", *full);
    const Json read = python_docx(dir / "tabella.docx");
    // The fixed positions below hold only while no letterhead is set: subject, codes, empty line,
    // title, empty line, subtitle.
    const std::vector<Json> ps = paragraphs(read);
    EXPECT_EQ(text_of(ps[0]), "Oggetto: Progetto Alfa");
    EXPECT_EQ(text_of(ps[1]), "CUP: CUP9");
    EXPECT_EQ(text_of(ps[3]), "Revisione prezzi");
    EXPECT_EQ(text_of(ps[5]), "SAL n. 2");
    EXPECT_EQ(ps[5]["runs"][0]["sz"], 22);
    const Json* table = nullptr;
    std::size_t table_at = 0;
    // Besides the table its position is kept, since what follows is checked relative to it.
    for (std::size_t i = 0; i < read["body"].size(); ++i)
        if (read["body"][i].contains("tbl")) table = &read["body"][i]["tbl"], table_at = i;
    ASSERT_NE(table, nullptr);
    EXPECT_EQ((*table)["grid"], Json::parse("[1500,5000,2000]"));
    const Json& rows = (*table)["rows"];
    ASSERT_EQ(rows.size(), 4u);
    // A column's flag applies to the header cell as well as to the cells below it; bold is for the
    // header row only.
    EXPECT_EQ(rows[0][2][0]["jc"], "RIGHT");
    EXPECT_EQ(rows[0][0][0]["runs"][0]["b"], true);
    EXPECT_EQ(rows[1][1][0]["runs"][0]["t"], "Scavo\nin roccia");
    EXPECT_EQ(rows[1][2][0]["jc"], "RIGHT");
    EXPECT_EQ(rows[1][0][0]["runs"][0]["b"], false);
    // After the table: an empty paragraph, the two fields, then the signature block.
    const Json& after = read["body"];
    EXPECT_TRUE(after[table_at + 1]["p"]["runs"].empty());
    EXPECT_EQ(text_of(after[table_at + 2]["p"]), "Totale: 1.000,00");
    // The second field is flagged to stand out, hence 12 pt.
    EXPECT_EQ(after[table_at + 3]["p"]["runs"][0]["sz"], 24);
    EXPECT_TRUE(after[table_at + 4]["p"]["runs"].empty());  // first line of the signatures
    EXPECT_EQ(text_of(after[table_at + 5]["p"]), "lì ______________");

    // No rows and no extra lines: the header row alone, the signatures right after it; fewer
    // flags than columns leave the rest left-justified.
    Result<std::string> bare = render_tabella_docx("Vuoto", "", IntestazioneDocumento{}, "",
                                                   headers, widths, {true}, {}, {});
    ASSERT_TRUE(bare);
    docxtest::write_bytes(dir / "vuoto.docx", *bare);
    const Json read_bare = python_docx(dir / "vuoto.docx");
    const Json& body = read_bare["body"];
    // The search has no upper limit: it depends on the table being written even when there are no
    // data rows.
    std::size_t at = 0;
    while (!body[at].contains("tbl")) ++at;
    ASSERT_EQ(body[at]["tbl"]["rows"].size(), 1u);
    EXPECT_EQ(body[at]["tbl"]["rows"][0][0][0]["jc"], "RIGHT");
    EXPECT_TRUE(body[at]["tbl"]["rows"][0][1][0]["jc"].is_null());
    EXPECT_TRUE(body[at + 1]["p"]["runs"].empty());
    EXPECT_EQ(text_of(body[at + 2]["p"]), "lì ______________");
    EXPECT_EQ(text_of(body[at - 1]["p"]), "");  // the subtitle paragraph, even when empty
    // The empty subtitle has one empty run, which tells it apart from a spacer paragraph, where
    // there is no run.
    EXPECT_EQ(body[at - 1]["p"]["runs"].size(), 1u);

    const std::vector<std::string> texts =
        docxtest::libreoffice_texts(dir, {dir / "tabella.docx", dir / "vuoto.docx"});
    // The two lines of the cell are looked for separately because the break stands between them.
    for (const char* want : {"Oggetto: Progetto Alfa", "Revisione prezzi", "Scavo", "in roccia",
                             "Netto: 900,00", "L'Esecutore: ___"})
        EXPECT_NE(texts[0].find(want), std::string::npos) << want << "\n" << texts[0];
    EXPECT_NE(texts[1].find("Descrizione"), std::string::npos) << texts[1];
    // Right-justified cells and lines, and the grid's widths (1500, 5000 and 2000 twips), as
    // LibreOffice reads them.
    const std::vector<std::string> fodt = docxtest::libreoffice_convert(
        dir, {dir / "tabella.docx", dir / "vuoto.docx"}, "fodt", ".fodt");
    for (const char* want : {"fo:text-align=\"end\"", "fo:font-size=\"12pt\""})
        EXPECT_NE(fodt[0].find(want), std::string::npos) << want;
    // Taken from the second document, whose only table has just the header row, so the widths must
    // come from the grid and not from the contents.
    std::vector<double> columns;  // inches
    const std::string key = "style:column-width=\"";
    // Each pass finds the next width attribute; stod reads the number and stops at the unit that
    // follows it.
    for (std::size_t at = fodt[1].find(key); at != std::string::npos;
         at = fodt[1].find(key, at + 1))
        columns.push_back(std::stod(fodt[1].substr(at + key.size())));
    EXPECT_EQ(columns.size(), 3u) << testing::PrintToString(columns);
    // A twip is 1/1440 inch, so 1500, 5000 and 2000 should appear as about 1.042, 3.472 and 1.389.
    // The order is not checked, and the tolerance of 0.001 inch, about 1.4 twips, absorbs the
    // rounding of the printed decimals.
    for (double twips : {1500, 5000, 2000})
        EXPECT_TRUE(std::ranges::any_of(
            columns, [&](double c) { return std::abs(c - twips / 1440) < 0.001; }))
            << twips << " twips among " << testing::PrintToString(columns);
}

// The prose documents: spacer, heading unless blank, one paragraph per piece of the text.
TEST(DocxBlocchi, TextSectionsDocument) {
    dbtest::TempDir dir;
    // The header has no subject, so the project's name takes its place in the "Betreff" line.
    DatiProgetto progetto;
    progetto.nome = "Casa";
    progetto.intestazione.lingua = "de";
    progetto.intestazione.rup = "Rossi";

    // Writes the sections to a file under the given name and returns the body paragraphs as
    // python-docx reads them. After a failed write the file is empty.
    const auto leggi = [&](const std::string& nome, const std::vector<SezioneTesto>& sezioni) {
        Result<std::string> bytes = write_text_sections_docx(progetto, "Titolo dato", sezioni);
        EXPECT_TRUE(bytes) << (bytes ? "" : bytes.error().cause);
        docxtest::write_bytes(dir / nome, bytes ? *bytes : "");
        return paragraphs(python_docx(dir / nome));
    };
    // Header and signatures in German; the title and the sections exactly as given.
    const std::vector<P> testa = {
        {"", "Betreff: Casa", 18}, {"", "", 0}, {"CENTER", "Titolo dato", 28, true}, {"", "", 0}};
    const std::vector<P> firme = {{"", "", 0},
                                  {"", "Der RUP: Rossi", 18},
                                  {"RIGHT", "den ______________", 18},
                                  {"", "", 0},
                                  {"", "Der Auftragnehmer: ______________________________", 18}};
    // Puts the expected section paragraphs between the header and the signatures, which are the
    // same in both checks.
    const auto unisci = [&](std::vector<P> mezzo) {
        std::vector<P> tutto = testa;
        tutto.insert(tutto.end(), mezzo.begin(), mezzo.end());
        tutto.insert(tutto.end(), firme.begin(), firme.end());
        return tutto;
    };

    // Without sections, the empty paragraph closing the header is directly followed by the one
    // opening the signatures.
    expect_paragraphs(leggi("vuoto.docx", {}), unisci({}), "no sections");
    // Unlike add_docx_testo_righe, a final line feed counts here: "fine\n" gives two paragraphs,
    // the second one empty. The four sections make 4 + 3 + 3 + 3 = 13 paragraphs, spacers
    // included.
    expect_paragraphs(
        leggi("sezioni.docx",
              {{"", "uno\n\ndue"}, {" \t ", "fine\n"}, {" Capo ", ""}, {"Voce", "a"}}),
        unisci({{"", "", 0},
                {"", "uno", 18},
                {"", "", 18},
                {"", "due", 18},
                {"", "", 0},  // a blank heading: the spacer, then straight to the text
                {"", "fine", 18},
                {"", "", 18},  // the final line feed's empty piece
                {"", "", 0},
                {"", " Capo ", 20, true},  // not trimmed
                {"", "", 18},              // the empty text is one empty paragraph
                {"", "", 0},
                {"", "Voce", 20, true},
                {"", "a", 18}}),
        "sections");
}

}  // namespace
