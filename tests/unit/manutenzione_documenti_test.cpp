// The maintenance plan's documents and the building's file through the command table on a real
// database, each file read back by python-docx or pdftotext, and the register of issued
// documents looked at after every export.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "command_test_support.h"
#include "docx_test_support.h"
#include "immagini_test_support.h"
#include "pdf_test_support.h"
#include "text/base64.h"

namespace {

namespace fs = std::filesystem;

// Twenty underscores, the ruled line that the building's file prints for a NULL field. An empty
// string in the database is a different case and prints as nothing.
const std::string kBiancoManutenzione = "____________________";

// A Word file as the tests look at it: the paragraphs in order (text, size, bold) and the tables.
struct ManutenzioneLetta {
    // `righe` and `paragrafi` grow together, so an index found by text in one is valid in the
    // other. Tables go to `tabelle` and leave no trace in the paragraph order.
    std::vector<std::string> righe;
    std::vector<Json> paragrafi;
    std::vector<Json> tabelle;

    // The index of the first paragraph whose text is `riga`; a test failure when none.
    std::size_t indice(const std::string& riga) const {
        // The match is on the whole text, leading spaces included, and the first of several equal
        // paragraphs wins.
        for (std::size_t i = 0; i < righe.size(); ++i)
            if (righe[i] == riga) return i;
        // ADD_FAILURE does not stop the test: the caller goes on from paragraph 0, so later
        // expectations may fail as a consequence and this message is the one to read first.
        ADD_FAILURE() << "no paragraph \"" << riga << "\"";
        return 0;
    }
    bool ha(const std::string& riga) const {
        for (const std::string& r : righe)
            if (r == riga) return true;
        return false;
    }
    // Formatting is judged by the paragraph's first run alone. The reference points into
    // `paragrafi`, so it lasts only as long as this object stays alive and unchanged.
    const Json& run(const std::string& riga) const { return paragrafi[indice(riga)]["runs"][0]; }
};

ManutenzioneLetta leggi_manutenzione(const fs::path& file) {
    ManutenzioneLetta l;
    const Json letto = docxtest::python_docx(file);
    for (const Json& block : letto["body"]) {
        // A body block is either a table or a paragraph, told apart by its key.
        if (block.contains("tbl")) {
            l.tabelle.push_back(block["tbl"]);
        } else {
            l.righe.push_back(docxtest::text_of(block["p"]));
            l.paragrafi.push_back(block["p"]);
        }
    }
    return l;
}

// Every row of a table as its cells' texts.
std::vector<std::vector<std::string>> celle(const Json& tabella) {
    std::vector<std::vector<std::string>> out;
    for (const Json& row : tabella["rows"]) {
        // The reference is filled before the next emplace_back, which could move the rows and
        // leave it dangling.
        std::vector<std::string>& r = out.emplace_back();
        for (const Json& cell : row) {
            std::string text;
            // Paragraphs of one cell are joined with nothing between them: "A" and "B" read as
            // "AB".
            for (const Json& p : cell) text += docxtest::text_of(p);
            r.push_back(text);
        }
    }
    return out;
}

// googletest builds a new fixture for each test, so every test has its own Backend and runs the
// inserts of SetUp again before its own changes.
struct ManutenzioneDocumenti : ::testing::Test {
    cmdtest::Backend b;
    // Must stay declared after `b`: members are initialised in declaration order and this one
    // reads `b.dir`.
    fs::path out = b.dir / "out";

    void SetUp() override {
        fs::create_directories(out);
        // The two projects mirror each other: p1 has a NULL subject and an empty location, p0 a
        // subject and a NULL location, and p0 has neither plan nor sheets. The sheets of p1 carry
        // the edge cases: s5 is inserted before s2 though its position is later, s0 has leading
        // spaces in its element, a line feed in its description and a padded frequency, and s5 has
        // checks made of spaces only.
        b.exec(
            "INSERT INTO projects (id, name, client, location, oggetto, rup, tecnico, esecutore, "
            "created_at, updated_at) VALUES "
            "('p1', 'Scuola', 'Comune', '', NULL, NULL, 'Ing. Rossi', 'Edil Srl', 't', 't'),"
            "('p0', 'Vuoto', NULL, NULL, 'Opera vuota', NULL, NULL, NULL, 't', 't');"
            "INSERT INTO manutenzione_piani (project_id, premessa) VALUES "
            "('p1', '<p>Uno</p><p><br></p><p>Due &amp; tre</p>');"
            "INSERT INTO manutenzione_schede (id, project_id, elemento, descrizione, modalita_uso, "
            "anomalie, controlli, freq_controlli, interventi, freq_interventi, posizione) VALUES "
            "('s0', 'p1', '  Copertura', 'Manto' || char(10) || 'in coppi', 'Non calpestare', '',"
            " 'Ispezione', ' 12 mesi ', 'Ripassatura', '5 anni', 0),"
            "('s5', 'p1', 'Pareti', '', '', '', '   ', '', '', '', 5),"
            "('s2', 'p1', 'Infissi', '', '', '', 'Verifica', '  ', '', '', 2);");
    }

    // Runs the export `command` of `project` to `name` in the output folder.
    fs::path esporta(const std::string& command, const std::string& project,
                     const std::string& name) {
        const fs::path file = out / name;
        // A successful export answers with the JSON text "null". The check is not fatal, so the
        // path comes back even after a failed export and the reader of the file then fails too.
        EXPECT_EQ(b.ok(command, Json{{"projectId", project}, {"outPath", file.string()}}.dump()),
                  "null");
        return file;
    }
    // Counts over all projects and both formats, so a test that exports the building's file for p1
    // and then for p0 expects 1 and then 2. The doubled apostrophe is SQL's escape for a single
    // one.
    long long registrati() {
        return b.query_int(
            "SELECT COUNT(*) FROM documenti_emessi WHERE tipo='Fascicolo dell''opera' "
            "AND computo_id IS NULL");
    }
};

TEST_F(ManutenzioneDocumenti, PlanWordDocument) {
    const ManutenzioneLetta l =
        leggi_manutenzione(esporta("export_piano_manutenzione_docx", "p1", "piano.docx"));
    EXPECT_TRUE(l.ha("PIANO DI MANUTENZIONE DELL'OPERA"));
    EXPECT_TRUE(l.ha("Oggetto: Scuola"));  // the project's name stands in for a missing subject
    const std::size_t legge = l.indice(
        "Piano di manutenzione redatto ai sensi dell'art. 38 dell'Allegato I.7 al D.Lgs. 36/2023, "
        "composto da manuale d'uso, manuale di manutenzione e programma di manutenzione.");
    // Sizes are in half-points, as Word stores them: 18 is 9 pt.
    EXPECT_EQ(l.paragrafi[legge]["runs"][0]["sz"], 18);

    const std::size_t premessa = l.indice("Premessa e criteri generali");
    // The three paragraphs after the heading. The one holding only a line break survives as an
    // empty paragraph, and the entity is decoded because this introduction contains tags.
    EXPECT_EQ(
        std::vector<std::string>(l.righe.begin() + premessa + 1, l.righe.begin() + premessa + 4),
        (std::vector<std::string>{"Uno", "", "Due & tre"}));

    // Numbered in list order whatever the gaps in the positions; the element as stored.
    const std::size_t s1 = l.indice("Scheda n. 1 —   Copertura");
    // 22 half-points, an 11 pt bold heading. Looking the paragraph up again by its text leads back
    // to `s1`, since `indice` returned the first match.
    EXPECT_EQ(l.run(l.righe[s1])["sz"], 22);
    EXPECT_TRUE(l.run(l.righe[s1])["b"]);
    // Eight paragraphs that fix the whole sheet. The line feed splits the description in two, the
    // stored ' 12 mesi ' is trimmed inside the heading, and the empty anomalies leave no heading
    // at all.
    EXPECT_EQ(std::vector<std::string>(l.righe.begin() + s1 + 1, l.righe.begin() + s1 + 9),
              (std::vector<std::string>{
                  "Manto", "in coppi", "Manuale d'uso — modalità di corretto utilizzo",
                  "Non calpestare", "Controlli (frequenza: 12 mesi)", "Ispezione",
                  "Interventi di manutenzione (frequenza: 5 anni)", "Ripassatura"}));
    const std::size_t s2 = l.indice("Scheda n. 2 — Infissi");
    // Description and use are empty in this sheet, so the checks' heading comes straight after the
    // title.
    EXPECT_EQ(l.righe.at(s2 + 1), "Controlli");  // a blank frequency adds no suffix
    const std::size_t s3 = l.indice("Scheda n. 3 — Pareti");
    EXPECT_EQ(l.righe.at(s3 + 1), "");  // blank checks print nothing: the programme follows
    EXPECT_EQ(l.righe.at(s3 + 2), "Programma di manutenzione");

    ASSERT_EQ(l.tabelle.size(), 1u);
    EXPECT_EQ(l.tabelle[0]["grid"], Json::parse("[4600,3000,2600]"));
    // One row for each activity that is not blank, not one for each sheet: two for Copertura, one
    // for Infissi, none for Pareti, plus the header. The frequency is trimmed while the element
    // keeps its leading spaces.
    EXPECT_EQ(celle(l.tabelle[0]), (std::vector<std::vector<std::string>>{
                                       {"Elemento", "Attività", "Frequenza"},
                                       {"  Copertura", "Controllo", "12 mesi"},
                                       {"  Copertura", "Intervento di manutenzione", "5 anni"},
                                       {"Infissi", "Controllo", ""}}));
    // The indexes after "rows" are row, cell and paragraph: the header's first cell is bold, the
    // first data row's is not.
    EXPECT_TRUE(l.tabelle[0]["rows"][0][0][0]["runs"][0]["b"]);
    EXPECT_FALSE(l.tabelle[0]["rows"][1][0][0]["runs"][0]["b"]);
    EXPECT_TRUE(l.ha("lì ______________"));  // the signature block
    EXPECT_EQ(registrati(), 0);
    // Counts every kind of document, where `registrati` sees only the building's file: exporting
    // the plan must leave the register empty.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM documenti_emessi"), 0);
}

// What counts as empty is the text left after tags and white space are set aside. The sheet still
// gets its numbered title, but with no activity to list, the programme loses both its table and
// its heading.
TEST_F(ManutenzioneDocumenti, EmptyPlanWordDocumentHasNoIntroductionNorProgramme) {
    // Blank checks everywhere and an introduction of tags only.
    b.exec(
        "INSERT INTO manutenzione_piani (project_id, premessa) VALUES ('p0', '<p><br></p>');"
        "INSERT INTO manutenzione_schede (id, project_id, elemento, controlli, interventi, "
        "posizione) VALUES ('z', 'p0', 'Solo nome', ' ', '\t', 0)");
    const ManutenzioneLetta l =
        leggi_manutenzione(esporta("export_piano_manutenzione_docx", "p0", "vuoto.docx"));
    EXPECT_TRUE(l.tabelle.empty());
    EXPECT_FALSE(l.ha("Premessa e criteri generali"));
    EXPECT_FALSE(l.ha("Programma di manutenzione"));
    const std::size_t s1 = l.indice("Scheda n. 1 — Solo nome");
    EXPECT_EQ(l.righe.at(s1 + 1), "");  // straight to the signatures' empty paragraph
}

// The same entity that SetUp's tagged introduction turns into "&" stays as typed here: without a
// tag the text is taken as plain, and a lone ">" does not make it markup. The value is written by
// SQL, so the command that saves introductions plays no part.
TEST_F(ManutenzioneDocumenti, PlanIntroductionWithoutMarkupReachesWordUnchanged) {
    b.exec("UPDATE manutenzione_piani SET premessa='A &amp; B > C' WHERE project_id='p1'");
    const ManutenzioneLetta l =
        leggi_manutenzione(esporta("export_piano_manutenzione_docx", "p1", "grezzo.docx"));
    EXPECT_EQ(l.righe.at(l.indice("Premessa e criteri generali") + 1), "A &amp; B > C");
}

TEST_F(ManutenzioneDocumenti, PlanPdf) {
    const fs::path pdf = esporta("export_piano_manutenzione_pdf", "p1", "piano.pdf");
    pdftest::expect_pdfa(pdf);
    const std::string text = pdftest::text_of(pdf);
    // The PDF follows other rules than the Word file: labels print even when their text is empty,
    // as in "Anomalie:" and "Interventi: (frequenza: )", and the trailing space of ' 12 mesi '
    // remains before the parenthesis.
    for (const char* atteso :
         {"PIANO DI MANUTENZIONE", "Premessa e criteri", "Due & tre", "Descrizione: Manto",
          "in coppi", "Modalità d'uso: Non calpestare",
          "Controlli: Ispezione (frequenza: 12 mesi )",
          "Interventi: Ripassatura (frequenza: 5 anni)", "Controlli: Verifica (frequenza: )",
          "Interventi: (frequenza: )", "Anomalie:"})
        EXPECT_TRUE(text.contains(atteso)) << atteso << "\n" << text;
    // The empty paragraph of the introduction is a gap of 0.6 of a 9.5 pt paragraph's line, as
    // in the technical report.
    const auto words = pdftest::words_of(pdf);
    const auto uno = pdftest::find_word(words, "Uno");
    const auto due = pdftest::find_word(words, "Due");
    ASSERT_TRUE(uno && due);
    // Heights grow towards the top of the page, so the earlier word has the larger value. A line
    // is 9.5 pt times 1.32, about 4.42 mm; one line plus the 0.6 gap gives about 7.08 mm.
    EXPECT_NEAR(uno->bottom_mm - due->bottom_mm, 1.6 * 9.5 / 72 * 25.4 * 1.32, 0.05);
    // Sections follow the positions: Copertura, Infissi, Pareti.
    EXPECT_LT(text.find("Copertura"), text.find("Infissi"));
    // Pareti was inserted before Infissi, so insertion order would fail here.
    EXPECT_LT(text.find("Infissi"), text.find("Pareti"));
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM documenti_emessi"), 0);

    // Project p0 has no plan row and no sheets: the export still succeeds and prints a notice in
    // place of the content.
    const std::string vuoto =
        pdftest::text_of(esporta("export_piano_manutenzione_pdf", "p0", "vuoto.pdf"));
    EXPECT_TRUE(vuoto.contains("Nessun testo inserito: questo documento si compila dalla scheda"));
    EXPECT_FALSE(vuoto.contains("Premessa e criteri"));
}

// The lines pdftotext reads in `pdf`, each trimmed.
std::vector<std::string> righe_pdf_manutenzione(const fs::path& pdf) {
    std::vector<std::string> righe;
    std::istringstream in(pdftest::text_of(pdf));
    for (std::string line; std::getline(in, line);) {
        // pdftotext puts a form feed at each page break, so the first line of a new page would
        // otherwise start with one and miss an exact comparison.
        const std::size_t inizio = line.find_first_not_of(" \f");
        // A blank line is kept as an empty string. Otherwise the length runs from the first to the
        // last kept character: for "  ab " that is 3 - 2 + 1 = 2.
        righe.push_back(inizio == std::string::npos
                            ? std::string()
                            : line.substr(inizio, line.find_last_not_of(' ') - inizio + 1));
    }
    return righe;
}

// Stricter than searching the whole text: `riga` must stand alone on its line, with nothing before
// or after it.
bool ha_riga(const std::vector<std::string>& righe, const std::string& riga) {
    return std::find(righe.begin(), righe.end(), riga) != righe.end();
}

// The pictures pdfimages lists in `pdf`: "width height x-ppi" of each.
std::vector<std::string> immagini_pdf(const fs::path& pdf) {
    std::vector<std::string> out;
    std::istringstream in(pdftest::run("pdfimages -list " + pdftest::quote(pdf)).out);
    std::string line;
    for (int i = 0; std::getline(in, line); ++i) {
        std::istringstream campi(line);
        std::string page, num, type, width, height, color, comp, bpc, enc, interp, object, id, ppi;
        campi >> page >> num >> type >> width >> height >> color >> comp >> bpc >> enc >> interp >>
            object >> id >> ppi;
        // The first two lines are the column titles and the dashes under them. Rows of other
        // types, such as the soft mask that goes with a transparent picture, are not counted.
        if (i >= 2 && type == "image") out.push_back(width + " " + height + " " + ppi);
    }
    return out;
}

TEST_F(ManutenzioneDocumenti, PlanIntroductionPrintsAsTheEditorShowsIt) {
    // The picture goes through the image store as the editor saves it.
    const std::string nome =
        Json::parse(
            b.ok("save_image", Json{{"dataUrl", "data:image/png;base64," +
                                                    base64_encode(imgtest::png_rgba(400, 200))}}
                                   .dump()))
            .get<std::string>();
    // One introduction with everything the printers must handle: a heading, text and a list inside
    // div elements, a table with no white space between its cells, a saved picture, a picture name
    // this test never saved, and script and style elements whose content must not appear.
    const std::string premessa =
        "<h1>Premessa al piano di manutenzione</h1><div>Il presente piano riguarda l'anno.</div>"
        "<div><ul><li>verifica annuale</li><li>pulizia dei bocchettoni</li></ul></div>"
        "<table class=\"rel-table\"><tbody><tr><td>Elemento</td><td>Frequenza</td></tr></tbody>"
        "</table><p><img src=\"tmel-img://" +
        nome +
        "\" style=\"width: 60%; display: block; margin: 8px auto;\"></p><p>Dopo la figura.</p>"
        "<p><img src=\"tmel-img://" +
        std::string(64, 'f') +
        ".png\" style=\"width: 60%;\"></p>"
        "<script>window.__pwned=\"script\"</script><style>p{color:red}</style>";
    // SetUp already gave p1 an introduction, so this replaces it, and through the command rather
    // than by SQL, so that whatever saving does to the markup is part of the test.
    b.ok("set_piano_manutenzione_premessa",
         Json{{"projectId", "p1"}, {"premessa", premessa}}.dump());
    // A sheet's own text that looks like a placeholder prints as typed.
    b.exec("UPDATE manutenzione_schede SET descrizione='Controllo {3} e {}' WHERE id='s0'");

    const fs::path pdf = esporta("export_piano_manutenzione_pdf", "p1", "premessa.pdf");
    pdftest::expect_pdfa(pdf);
    const std::vector<std::string> righe = righe_pdf_manutenzione(pdf);
    // Whole lines, so each block must start a line of its own. The picture that cannot be found
    // becomes a bracketed notice and does not make the export fail.
    for (const char* riga :
         {"Premessa al piano di manutenzione", "Il presente piano riguarda l'anno.",
          "Dopo la figura.", "[immagine non supportata]", "Descrizione: Controllo {3} e {}"})
        EXPECT_TRUE(ha_riga(righe, riga)) << riga << "\n" << pdftest::text_of(pdf);
    const std::string text = pdftest::text_of(pdf);
    // The list with its bullets (a middle dot in the PDF's characters), the table as a grid of
    // its cells, as the technical report prints them.
    const std::string piatto = pdftest::squeeze(text);
    for (const char* atteso :
         {"\u00B7 verifica annuale\n", "\u00B7 pulizia dei bocchettoni\n", "Elemento Frequenza\n"})
        EXPECT_TRUE(piatto.contains(atteso)) << atteso << "\n" << piatto;
    // The first string would appear if the table's tags were dropped and its cells ran together;
    // the other two are content of the script and style elements, which must go along with their
    // tags.
    for (const char* assente : {"ElementoFrequenza", "__pwned", "color:red"})
        EXPECT_FALSE(text.contains(assente)) << assente;
    // The stored picture, 60 % of the 175 mm text width: 400 pixels over 105 mm.
    const std::vector<std::string> figure = immagini_pdf(pdf);
    // Fatal, because the next line reads the first entry. The missing picture adds no second one,
    // since its notice is text.
    ASSERT_EQ(figure.size(), 1u);
    // 105 mm are 4.134 inches, and 400 / 4.134 = 96.8, listed as 97.
    EXPECT_EQ(figure[0], "400 200 97");
    // ... standing between the table and the next paragraph, 52.5 mm high.
    const auto words = pdftest::words_of(pdf);
    const auto elemento = pdftest::find_word(words, "Elemento");
    const auto dopo = pdftest::find_word(words, "Dopo");
    ASSERT_TRUE(elemento && dopo);
    EXPECT_EQ(elemento->page, dopo->page);
    // 105 mm wide at 400 by 200 pixels gives the 52.5 mm of height. The distance between the two
    // words must exceed it, with less than 12 mm left over for the line and the spacing.
    EXPECT_GT(elemento->bottom_mm - dopo->bottom_mm, 52.5);
    EXPECT_LT(elemento->bottom_mm - dopo->bottom_mm, 52.5 + 12);

    const fs::path docx = esporta("export_piano_manutenzione_docx", "p1", "premessa.docx");
    const ManutenzioneLetta l = leggi_manutenzione(docx);
    const std::size_t inizio = l.indice("Premessa e criteri generali") + 1;
    // The table is missing from this list because tables are collected apart. Of the three empty
    // texts the last, at `inizio + 6`, is the picture's paragraph, which has no text.
    EXPECT_EQ(std::vector<std::string>(l.righe.begin() + inizio, l.righe.begin() + inizio + 9),
              (std::vector<std::string>{
                  "Premessa al piano di manutenzione", "Il presente piano riguarda l'anno.",
                  "\u2022  verifica annuale", "\u2022  pulizia dei bocchettoni", "", "", "",
                  "Dopo la figura.", "[immagine non supportata]"}));
    // The heading as the report's: 20 pt bold; the table a Word table of its cells.
    EXPECT_EQ(l.paragrafi[inizio]["runs"][0]["sz"], 40);
    EXPECT_TRUE(l.paragrafi[inizio]["runs"][0]["b"]);
    // The introduction's table comes first, the maintenance programme second.
    ASSERT_EQ(l.tabelle.size(), 2u);
    EXPECT_EQ(celle(l.tabelle[0]),
              (std::vector<std::vector<std::string>>{{"Elemento", "Frequenza"}}));
    // The picture's paragraph: centred, 60 % of the 170 mm text width, in proportion.
    const Json& figura = l.paragrafi[inizio + 6];
    ASSERT_TRUE(figura["runs"][0].contains("img")) << figura.dump();
    // Width and height are in EMU, 36000 to the millimetre: 60 % of 170 mm is 102 mm, or 3672000,
    // and half of that is 1836000. The last two numbers are the pixels.
    EXPECT_EQ(figura["runs"][0]["img"], Json::parse("[3672000, 1836000, \"image/png\", 400, 200]"));
    EXPECT_EQ(figura["jc"], "CENTER");
    EXPECT_EQ(l.run("[immagine non supportata]")["sz"], 18);
    // A .docx is a zip archive and Word keeps its pictures under word/media/, so this shows that
    // the picture is embedded, not just referred to.
    EXPECT_TRUE(docxtest::run_command("unzip -l '" + docx.string() + "'").contains("word/media/"));
    // The raw XML is searched, so unwanted text is found even where the paragraph reader would not
    // report it.
    const std::string xml =
        docxtest::run_command("unzip -p '" + docx.string() + "' word/document.xml");
    for (const char* assente : {"ElementoFrequenza", "__pwned", "color:red"})
        EXPECT_FALSE(xml.contains(assente)) << assente;
    EXPECT_TRUE(l.ha("Controllo {3} e {}"));
}

TEST_F(ManutenzioneDocumenti, BuildingFileWordDocument) {
    const ManutenzioneLetta l =
        leggi_manutenzione(esporta("export_fascicolo_opera_docx", "p1", "fascicolo.docx"));
    EXPECT_TRUE(l.ha("FASCICOLO CON LE CARATTERISTICHE DELL'OPERA"));
    // The order is the general data, the seven points, the measures taken from the plan, then
    // three lists of documents. Fatal, because the checks below index all six.
    ASSERT_EQ(l.tabelle.size(), 6u);
    EXPECT_EQ(l.tabelle[0]["grid"], Json::parse("[3400,6800]"));
    // Unlike the plan, this document does not fall back on the project's name: a NULL subject
    // leaves the ruled blank.
    EXPECT_EQ(celle(l.tabelle[0]), (std::vector<std::vector<std::string>>{
                                       {"Dato", "Valore"},
                                       {"Opera", kBiancoManutenzione},  // NULL subject
                                       {"Luogo", ""},                   // empty location
                                       {"Durata effettiva dei lavori", kBiancoManutenzione},
                                       {"Committente", "Comune"},
                                       {"Responsabile dei lavori", kBiancoManutenzione},
                                       {"Progettista architettonico", "Ing. Rossi"},
                                       {"Progettista strutturista", kBiancoManutenzione},
                                       {"Progettista degli impianti", kBiancoManutenzione},
                                       {"Coordinatore per la progettazione", kBiancoManutenzione},
                                       {"Coordinatore per l'esecuzione", kBiancoManutenzione},
                                       {"Impresa appaltatrice", "Edil Srl"}}));
    EXPECT_FALSE(l.tabelle[0]["rows"][1][0][0]["runs"][0]["b"]);
    EXPECT_EQ(l.tabelle[0]["rows"][1][1][0]["runs"][0]["sz"], 18);

    EXPECT_EQ(l.tabelle[1]["grid"], Json::parse("[3000,2400,2400,2400]"));
    const auto punti = celle(l.tabelle[1]);
    // The header and the points a) to g).
    ASSERT_EQ(punti.size(), 8u);
    EXPECT_EQ(punti[1], (std::vector<std::string>{"a) Accessi ai luoghi di lavoro", "", "", ""}));
    EXPECT_EQ(punti[7][0], "g) Interferenze e protezione dei terzi");

    EXPECT_EQ(l.tabelle[2]["grid"], Json::parse("[2600,2600,1300,2600,1300]"));
    // One row for each sheet here, with checks and interventions side by side, where the plan's
    // programme has one row for each activity. Pareti has neither and is left out.
    EXPECT_EQ(celle(l.tabelle[2]),
              (std::vector<std::vector<std::string>>{
                  {"Misura preventiva", "Controlli", "Frequenza", "Interventi", "Frequenza"},
                  {"  Copertura", "Ispezione", "12 mesi", "Ripassatura", "5 anni"},
                  {"Infissi", "Verifica", "", "", ""}}));
    for (std::size_t t = 3; t < 6; ++t) {
        EXPECT_EQ(l.tabelle[t]["grid"], Json::parse("[6000,4200]"));
        // The three lists are blank forms: a header and three empty rows to fill in by hand.
        EXPECT_EQ(celle(l.tabelle[t]),
                  (std::vector<std::vector<std::string>>{
                      {"Elaborato", "Collocazione"}, {"", ""}, {"", ""}, {"", ""}}));
    }
    const std::size_t chiusa = l.indice(
        "Le schede II-1 e II-2 restano da compilare: i rischi dei lavori futuri e le misure "
        "ausiliarie li valuta il coordinatore per la sicurezza osservando l'opera, e non si "
        "possono ricavare da un computo metrico.");
    // 16 half-points: both closing notes are in 8 pt.
    EXPECT_EQ(l.paragrafi[chiusa]["runs"][0]["sz"], 16);
    EXPECT_EQ(l.paragrafi[chiusa + 1]["runs"][0]["sz"], 16);
    EXPECT_TRUE(l.righe[chiusa + 1].contains("La scheda II-3 è tratta dal piano"));
    EXPECT_EQ(registrati(), 1);

    const ManutenzioneLetta vuoto =
        leggi_manutenzione(esporta("export_fascicolo_opera_docx", "p0", "vuoto.docx"));
    // One table fewer than for p1: without sheets the table of measures gives way to a sentence
    // under its heading.
    EXPECT_EQ(vuoto.tabelle.size(), 5u);
    EXPECT_EQ(celle(vuoto.tabelle[0])[1], (std::vector<std::string>{"Opera", "Opera vuota"}));
    EXPECT_EQ(celle(vuoto.tabelle[0])[2], (std::vector<std::string>{"Luogo", kBiancoManutenzione}));
    const std::size_t sch23 = vuoto.indice(
        "SCHEDA II-3 — Informazioni sulle misure preventive e protettive in dotazione "
        "dell'opera, e sul controllo della loro efficienza nel tempo");
    EXPECT_TRUE(vuoto.righe.at(sch23 + 1).contains("Nessuna scheda del piano di manutenzione"));
    EXPECT_EQ(registrati(), 2);
}

TEST_F(ManutenzioneDocumenti, BuildingFilePdf) {
    const fs::path pdf = esporta("export_fascicolo_opera_pdf", "p1", "fascicolo.pdf");
    pdftest::expect_pdfa(pdf);
    const std::string text = pdftest::text_of(pdf);
    // The line ends are part of the check: "SCHEDA I\n" cannot match a "SCHEDA II" title, and
    // "Luogo:\n" shows that the empty location prints nothing while the NULL subject prints the
    // blank. The frequency is trimmed here, unlike in the plan's PDF, and a blank one leaves "()".
    for (const char* atteso :
         {"FASCICOLO CON LE CARATTERISTICHE DELL'OPERA", "SCHEDA I\n",
          "Opera: ____________________", "Luogo:\n", "Committente: Comune",
          "a) Accessi ai luoghi di lavoro\n____________________", "SCHEDA II-2",
          // the bullet is drawn as the middle dot, the fonts' stand-in for it
          "· Copertura\nControlli: Ispezione (12 mesi)\nInterventi: Ripassatura (5 anni)",
          "· Infissi\nControlli: Verifica ()\n", "SCHEDA III-3", "Le schede II-1 e II-2"})
        EXPECT_TRUE(text.contains(atteso)) << atteso << "\n" << text;
    // Its checks are only spaces and its interventions empty, so the sheet has nothing to
    // contribute.
    EXPECT_FALSE(text.contains("Pareti"));
    EXPECT_FALSE(text.contains("CAPITOLO"));
    EXPECT_EQ(registrati(), 1);

    const std::string vuoto =
        pdftest::text_of(esporta("export_fascicolo_opera_pdf", "p0", "vuoto.pdf"));
    EXPECT_TRUE(vuoto.contains("Opera: Opera vuota"));
    EXPECT_TRUE(vuoto.contains("Nessuna scheda del piano di manutenzione"));
    EXPECT_EQ(registrati(), 2);
}

TEST_F(ManutenzioneDocumenti, FailuresWriteAndRegisterNothing) {
    const fs::path manca = out / "manca" / "x.doc";
    // `inizio` is only the start of the expected message, as what follows may depend on the path
    // or the system. The cases are an unknown project with a usable path, a folder that does not
    // exist, and a relative path.
    const struct {
        std::string project;
        std::string path;
        std::string inizio;
    } casi[] = {
        {"manca", (out / "x.doc").string(), "risorsa non trovata: progetto manca"},
        {"p1", manca.string(), "errore I/O: "},
        {"p1", "relativo/x.doc", "errore: percorso non assoluto: "},
    };
    // Each of the four exports meets each of the three cases, twelve failures in all, before the
    // folder and the register are looked at once.
    for (const char* command : {"export_piano_manutenzione_docx", "export_piano_manutenzione_pdf",
                                "export_fascicolo_opera_docx", "export_fascicolo_opera_pdf"})
        for (const auto& c : casi) {
            const std::string message =
                b.error(command, Json{{"projectId", c.project}, {"outPath", c.path}}.dump());
            // rfind with position 0 can match only at the very start, so 0 means that the message
            // begins with `inizio`.
            EXPECT_EQ(message.rfind(c.inizio, 0), 0u) << command << ": " << message;
        }
    // Also shows that the absent folder was not created on the way and that no partial file stayed
    // behind.
    EXPECT_TRUE(fs::is_empty(out));
    // The building's file is registered on success, so this covers its failed exports too: no row
    // may outlive a file that was not written.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM documenti_emessi"), 0);
}

}  // namespace
