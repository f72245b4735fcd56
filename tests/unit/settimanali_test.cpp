// The weekly lists through the command table on a real database, and the printed list of a week
// read back by python-docx, pdftotext and qpdf.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "command_test_support.h"
#include "docx_test_support.h"
#include "pdf_test_support.h"

namespace {

using cmdtest::Backend;

// The project id 'p' is fixed because the helpers and literals below name it.
void semina_progetto_settimanali(Backend& b) {
    b.exec("INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','Scuola','t','t')");
}

// Builds a complete input for update_riga_settimanale. Each key is present even when its text is
// empty, since the command refuses an input that lacks one.
Json riga_settimanale(const std::string& tipo, const std::string& nominativo, std::vector<double> g,
                      const std::string& um = "", const std::string& qualifica = "",
                      const std::string& lavorazione = "") {
    // Short lists are filled with zeros from the right: {4} means 4 on the first day and nothing
    // on the other six. `g` is a copy, so the caller's list is untouched.
    g.resize(7, 0);
    Json in = {{"tipo", tipo},
               {"nominativo", nominativo},
               {"qualifica", qualifica},
               {"lavorazione", lavorazione},
               {"um", um}};
    for (int i = 0; i < 7; ++i) in["g" + std::to_string(i + 1)] = g[i];
    return in;
}

// Returns the list's id. It need not be a new list: a week the project already has gives back the
// existing id.
std::string crea_lista_settimanale(Backend& b, const std::string& data) {
    return b.ok_json("create_lista_settimanale",
                     Json{{"projectId", "p"}, {"dataInizio", data}}.dump())["id"];
}

// A new line of `tipo`, then saved with `input`.
std::string aggiungi(Backend& b, const std::string& lista, const Json& input) {
    // Two commands are needed because creation takes only the list and the kind; names, unit and
    // the seven figures arrive with the update. `input` must therefore hold "tipo".
    const std::string id = b.ok_json(
        "create_riga_settimanale", Json{{"listaId", lista}, {"tipo", input["tipo"]}}.dump())["id"];
    b.ok("update_riga_settimanale", Json{{"id", id}, {"input", input}}.dump());
    return id;
}

// Keeps the order of the reply, so a caller can test the sorting too.
std::vector<std::string> date_di(Backend& b) {
    std::vector<std::string> out;
    for (const Json& l : b.ok_json("list_liste_settimanali", R"({"projectId":"p"})"))
        out.push_back(l["dataInizio"]);
    return out;
}

// One long sequence on one database: later steps rely on the ids, positions and counts left by
// earlier ones, so a step moved or added changes the figures expected further down.
TEST(SettimanaliCommands, WeeksLinesPositionsAndRefusals) {
    Backend b;
    semina_progetto_settimanali(b);
    EXPECT_EQ(b.ok("list_liste_settimanali", R"({"projectId":"p"})"), "[]");
    const std::string dic = crea_lista_settimanale(b, "2024-12-09");
    // The same week twice: the same list, still one.
    EXPECT_EQ(crea_lista_settimanale(b, "2024-12-09"), dic);
    // Only a calendar day is stored; the list comes oldest week first.
    const std::string nov = crea_lista_settimanale(b, "2024-11-27");
    EXPECT_EQ(
        b.error("create_lista_settimanale", R"({"projectId":"p","dataInizio":"non una data"})"),
        "errore: data non valida: «non una data»");
    crea_lista_settimanale(b, "2025-01-06");
    // Created as December, November, January, so the sorted reply cannot come from the insertion
    // order. The refused date has added nothing. 27 November 2024 was a Wednesday: a week may
    // start on any day.
    EXPECT_EQ(date_di(b), (std::vector<std::string>{"2024-11-27", "2024-12-09", "2025-01-06"}));
    EXPECT_EQ(
        b.ok_json("create_lista_settimanale", R"({"projectId":"p","dataInizio":"2024-11-27"})")
            .dump(),
        Json::parse(R"({"id":")" + nov +
                    R"(","projectId":"p","dataInizio":"2024-11-27","note":""})")
            .dump());
    // Two lists of one week after an update come in creation order; the lookup returns one.
    b.ok("update_lista_settimanale",
         Json{{"id", nov}, {"dataInizio", "2024-12-09"}, {"note", " nota "}}.dump());
    // Both `dic` and `nov` now start on 9 December. `dic` was created first and so stays ahead,
    // though `nov` had the earlier date until the update.
    const Json liste = b.ok_json("list_liste_settimanali", R"({"projectId":"p"})");
    // ASSERT, because the lines below index into the reply.
    ASSERT_EQ(liste.size(), 3u);
    EXPECT_EQ(liste[0]["id"], dic);
    EXPECT_EQ(liste[1]["id"], nov);
    // The note is stored with its outer blanks; trimming happens when the document is printed.
    EXPECT_EQ(liste[1]["note"], " nota ");

    // The first line: position 0, the kind as sent, empty texts and zeros.
    const Json prima = b.ok_json("create_riga_settimanale",
                                 Json{{"listaId", dic}, {"tipo", "capo cantiere"}}.dump());
    // The expected object borrows the id just returned, so everything except that value is really
    // compared. The figures are the reals 0.0, the position is the integer 0.
    EXPECT_EQ(prima.dump(),
              Json::parse(R"({"id":")" + prima["id"].get<std::string>() + R"(","listaId":")" + dic +
                          R"(","tipo":"capo cantiere","nominativo":"",)"
                          R"("qualifica":"","lavorazione":"","um":"","g1":0.0,)"
                          R"("g2":0.0,"g3":0.0,"g4":0.0,"g5":0.0,"g6":0.0,)"
                          R"("g7":0.0,"posizione":0})")
                  .dump());
    // This line takes position 1 and the sand below takes 2. With position 1 deleted two lines are
    // left, so numbering by count would give 2 a second time; the next line must get 3.
    const std::string seconda = aggiungi(b, dic, riga_settimanale("nolo", "Escavatore", {4}));
    aggiungi(b, dic, riga_settimanale("provvista", "Sabbia", {1}, "m3"));
    b.ok("delete_riga_settimanale", Json{{"id", seconda}}.dump());
    const Json quarta =
        b.ok_json("create_riga_settimanale", Json{{"listaId", dic}, {"tipo", "operaio"}}.dump());
    EXPECT_EQ(quarta["posizione"], 3);  // positions are never renumbered

    // The integer 8 is stored as the real 8; negative values as given.
    Json intero = riga_settimanale("operaio", "Mario Rossi", {-1});
    // Replaces the 0.0 set by the helper with a JSON integer, which is the form under test; the
    // helper itself sends doubles.
    intero["g3"] = 8;
    b.ok("update_riga_settimanale", Json{{"id", quarta["id"]}, {"input", intero}}.dump());
    // Asks SQLite for the storage class, since a stored integer 8 and a real 8.0 compare as equal
    // numbers.
    EXPECT_EQ(b.query_text("SELECT typeof(g3) || ':' || g3 || ':' || g1 FROM "
                           "liste_settimanali_righe WHERE posizione=3"),
              "real:8.0:-1.0");
    // The lines left have positions 0, 2 and 3, so index 2 is the line at position 3.
    const Json righe = b.ok_json("list_righe_settimanali", Json{{"listaId", dic}}.dump());
    ASSERT_EQ(righe.size(), 3u);
    EXPECT_EQ(righe[2]["g3"].dump(), "8.0");

    // A refused input names the argument and leaves the line as it was.
    Json senza_um = riga_settimanale("operaio", "X", {1});
    // Three ways to break one input: a key left out, a null where a number belongs, and a number
    // sent as text. None of them falls back to a default.
    senza_um.erase("um");
    Json g3_nullo = riga_settimanale("operaio", "X", {1});
    g3_nullo["g3"] = nullptr;
    Json g1_testo = riga_settimanale("operaio", "X", {1});
    g1_testo["g1"] = "8";
    for (const Json& bad : {senza_um, g3_nullo, g1_testo})
        EXPECT_NE(
            b.error("update_riga_settimanale", Json{{"id", quarta["id"]}, {"input", bad}}.dump())
                .find("invalid args `input` for command `update_riga_settimanale`"),
            std::string::npos)
            << bad.dump();
    // The whole line is compared with the copy read before the refusals, so a partial update would
    // show in whichever field it touched.
    EXPECT_EQ(b.ok_json("list_righe_settimanali", Json{{"listaId", dic}}.dump())[2], righe[2]);

    // Unknown ids answer null; unknown parents fail on the foreign key and insert nothing.
    for (const auto& [cmd, args] : std::vector<std::pair<std::string, Json>>{
             {"update_lista_settimanale",
              {{"id", "x"}, {"dataInizio", "2024-12-16"}, {"note", ""}}},
             {"delete_lista_settimanale", {{"id", "x"}}},
             {"update_riga_settimanale",
              {{"id", "x"}, {"input", riga_settimanale("operaio", "", {})}}},
             {"delete_riga_settimanale", {{"id", "x"}}}})
        EXPECT_EQ(b.ok(cmd, args.dump()), "null") << cmd;
    // An unknown list is answered like an empty one, while creating a line in it, below, is an
    // error.
    EXPECT_EQ(b.ok("list_righe_settimanali", R"({"listaId":"x"})"), "[]");
    EXPECT_EQ(
        b.error("create_lista_settimanale", R"({"projectId":"manca","dataInizio":"2024-12-16"})"),
        "risorsa non trovata: progetto manca");
    EXPECT_EQ(b.error("create_riga_settimanale", R"({"listaId":"manca","tipo":"operaio"})"),
              "risorsa non trovata: lista settimanale manca");
    // Three lists as before: the December one, the moved November one and the January one.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM liste_settimanali"), 3);

    // Deleting a list deletes its lines.
    b.ok("delete_lista_settimanale", Json{{"id", dic}}.dump());
    // All remaining lines belonged to the deleted list, so the whole table must be empty.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM liste_settimanali_righe"), 0);
}

// The contractor's signature line closes the Word document whether or not the week has lines, so
// finding it last shows that nothing was printed after it.
const std::string kEsecutore = "L'Esecutore: ______________________________";

// Holds three weeks for the document tests: one with lines of each kind, one without a date or
// lines, and one whose date is plain words. The static helpers read the JSON made from a Word file
// and are used outside the fixture too.
struct SettimanaleDoc : ::testing::Test {
    Backend b;
    std::string settimana, vuota, strana;
    void SetUp() override {
        semina_progetto_settimanali(b);
        settimana = crea_lista_settimanale(b, "2024-12-02");
        // The note is padded with blanks to show that the Word file prints it trimmed.
        b.ok("update_lista_settimanale",
             Json{{"id", settimana}, {"dataInizio", "2024-12-02"}, {"note", "  Pioggia giovedì.  "}}
                 .dump());
        aggiungi(b, settimana,
                 riga_settimanale("operaio", "Mario Rossi", {8, 8, 8, 8, 8}, "", "muratore",
                                  "Murature"));
        // No name, and figures that need a decimal comma and a thousands point: 7.5 + 1234.5 =
        // 1242, printed as 1.242.
        aggiungi(b, settimana, riga_settimanale("operaio", "", {7.5, 1234.5}));
        // The unit has blanks around it, which the printed total drops; the next line has no unit
        // at all.
        aggiungi(b, settimana, riga_settimanale("provvista", "Cemento", {2.5, 0, 1}, " sacchi "));
        aggiungi(b, settimana, riga_settimanale("provvista", "Ghiaia", {2.5, 0, 1}));
        aggiungi(b, settimana, riga_settimanale("nolo", "Escavatore", {4}));
        // "capo" is not one of the known kinds and is printed as Operaio. Only the seventh day is
        // filled, which checks the last day column.
        aggiungi(b, settimana, riga_settimanale("capo", "Luigi", {0, 0, 0, 0, 0, 0, 2}));
        // Weeks without a day, as an older file may hold them: no command stores such a date.
        vuota = crea_lista_settimanale(b, "2024-12-09");
        // Each of these lists is created with a valid date first, because the command would refuse
        // the one wanted here; SQL then overwrites it.
        b.exec("UPDATE liste_settimanali SET data_inizio='', note='   ' WHERE id='" + vuota + "'");
        strana = crea_lista_settimanale(b, "2024-12-16");
        b.exec("UPDATE liste_settimanali SET data_inizio='settimana 49' WHERE id='" + strana + "'");
    }
    // The export commands take an absolute path, so callers build `out` from the backend's own
    // directory.
    std::string args(const std::string& id, const std::filesystem::path& out) {
        return Json{{"id", id}, {"outPath", out.string()}}.dump();
    }
    // Returns a reference into `doc`, so the document must outlive it. A temporary is enough only
    // when the table is used up within the same statement.
    static const Json& tabella(const Json& doc) {
        for (const Json& block : doc["body"])
            if (block.contains("tbl")) return block["tbl"];
        // An exception ends the test here with a clear message, where an empty table would fail
        // later in some comparison.
        throw std::runtime_error("no table");
    }
    // Takes the first paragraph of each cell, and copies the texts, so the result does not depend
    // on the document's lifetime.
    static std::vector<std::vector<std::string>> testi(const Json& tbl) {
        std::vector<std::vector<std::string>> out;
        for (const Json& row : tbl["rows"]) {
            out.emplace_back();
            for (const Json& cell : row) out.back().push_back(docxtest::text_of(cell[0]));
        }
        return out;
    }
    // The text of the document's last paragraph: the signature block's contractor line.
    static std::string ultimo(const Json& doc) {
        // The document must have at least one paragraph.
        return docxtest::text_of(docxtest::paragraphs(doc).back());
    }
    // The paragraph whose text is `text`, or null.
    static Json paragrafo(const Json& doc, const std::string& text) {
        for (const Json& p : docxtest::paragraphs(doc))
            if (docxtest::text_of(p) == text) return p;
        // Callers test for null before they look at runs, since a missing paragraph has none.
        return nullptr;
    }
};

TEST_F(SettimanaleDoc, docx_grid_cells_formats_note_and_english) {
    const auto out = b.dir / "s.docx";
    EXPECT_EQ(b.ok("export_lista_settimanale_docx", args(settimana, out)), "null");
    const Json doc = docxtest::python_docx(out);
    const Json& tbl = tabella(doc);
    // Twelve column widths: four for the texts, seven equal ones for the days and one for the
    // total.
    EXPECT_EQ(tbl["grid"], Json::parse("[1100,2100,1300,2100,620,620,620,620,620,620,620,1000]"));
    using R = std::vector<std::string>;
    // A day of zero prints as an empty cell. The total sums the seven days, so five days of 8 give
    // 40, and has "ore" for workers and hire but the line's own unit for supplies; without a unit
    // the figure keeps its trailing space, "3,5 ".
    EXPECT_EQ(
        testi(tbl),
        (std::vector<R>{
            {"Tipo", "Nominativo / mezzo", "Qualifica", "Lavorazione", "Lun", "Mar", "Mer", "Gio",
             "Ven", "Sab", "Dom", "Totale"},
            {"Operaio", "Mario Rossi", "muratore", "Murature", "8", "8", "8", "8", "8", "", "",
             "40 ore"},
            {"Operaio", "", "", "", "7,5", "1.234,5", "", "", "", "", "", "1.242 ore"},
            {"Provvista", "Cemento", "", "", "2,5", "", "1", "", "", "", "", "3,5 sacchi"},
            {"Provvista", "Ghiaia", "", "", "2,5", "", "1", "", "", "", "", "3,5 "},
            {"Nolo / mezzo d'opera", "Escavatore", "", "", "4", "", "", "", "", "", "", "4 ore"},
            {"Operaio", "Luigi", "", "", "", "", "", "", "", "", "2", "2 ore"}}));
    // Bold header (days and total right), plain right day cells, the bold total.
    const Json& testa = tbl["rows"][0];
    // The indexes go row, cell, paragraph, run. Column 4 is Monday, the first day column, and
    // column 11 is the total.
    EXPECT_TRUE(testa[0][0]["runs"][0]["b"]);
    EXPECT_EQ(testa[0][0]["jc"], nullptr);
    EXPECT_EQ(testa[4][0]["jc"], "RIGHT");
    EXPECT_EQ(testa[11][0]["jc"], "RIGHT");
    const Json& mario = tbl["rows"][1];
    EXPECT_FALSE(mario[4][0]["runs"][0]["b"]);
    EXPECT_EQ(mario[4][0]["jc"], "RIGHT");
    EXPECT_TRUE(mario[11][0]["runs"][0]["b"]);
    EXPECT_EQ(mario[11][0]["jc"], "RIGHT");
    EXPECT_EQ(mario[11][0]["runs"][0]["sz"], 18);

    const Json rif = paragrafo(doc, "Art. 12, comma 3 dell'Allegato II.14 al D.Lgs. 36/2023");
    ASSERT_FALSE(rif.is_null());
    EXPECT_TRUE(rif["runs"][0]["i"]);
    EXPECT_EQ(rif["runs"][0]["sz"], 18);
    // The stored 2024-12-02 is printed day first.
    const Json sett = paragrafo(doc, "Settimana dal 02/12/2024");
    ASSERT_FALSE(sett.is_null());
    EXPECT_TRUE(sett["runs"][0]["b"]);
    EXPECT_EQ(sett["runs"][0]["sz"], 22);
    const Json nota = paragrafo(doc, "Pioggia giovedì.");
    // ASSERT stops the test here, as the next lines would read runs of a null value.
    ASSERT_FALSE(nota.is_null());
    EXPECT_EQ(nota["runs"][0]["sz"], 20);
    EXPECT_FALSE(nota["runs"][0]["b"]);
    EXPECT_NE(paragrafo(doc, "LISTA SETTIMANALE DI OPERAI, NOLI E PROVVISTE"), nullptr);
    EXPECT_EQ(ultimo(doc), kEsecutore);
    // Exporting a weekly list, unlike the outline of the safety plan, leaves no entry among the
    // issued documents.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM documenti_emessi"), 0);

    // The language belongs to the project and is read at each export, so the same list written
    // again to the same path comes out in English. The date keeps its day-first form.
    b.exec("UPDATE projects SET doc_lang='en'");
    EXPECT_EQ(b.ok("export_lista_settimanale_docx", args(settimana, out)), "null");
    const Json en = docxtest::python_docx(out);
    EXPECT_NE(paragrafo(en, "Week beginning 02/12/2024"), nullptr);
    EXPECT_EQ(testi(tabella(en))[1][11], "40 hours");
}

// The hours of a line take the form of the figure as printed, in each language: French says 0,
// 1 and 1,5 with its singular, Slovenian has a dual, a plural of three and four (and of every
// figure with decimals), and says 101 with its singular.
TEST(SettimanaleOre, each_total_of_hours_takes_its_languages_form) {
    Backend b;
    semina_progetto_settimanali(b);
    const std::string lista = crea_lista_settimanale(b, "2024-12-02");
    // Each language's expected list below follows this order, value by value. The figures were
    // picked for the grammar: 0, 1 and 1.5 separate French from the others, 2 and 3 the Slovenian
    // dual from its plural, and 101 a rule on the last digits from one on the number 1.
    const std::vector<double> ore = {0, 1, 1.5, 2, 3, 5, 101};
    // One line per figure, filled on the first day only, so the line's total is the figure itself.
    for (const double h : ore) aggiungi(b, lista, riga_settimanale("operaio", "X", {h}));
    const std::map<std::string, std::vector<std::string>> attesi = {
        {"it", {"0 ore", "1 ora", "1,5 ore", "2 ore", "3 ore", "5 ore", "101 ore"}},
        {"en", {"0 hours", "1 hour", "1.5 hours", "2 hours", "3 hours", "5 hours", "101 hours"}},
        {"de",
         {"0 Stunden", "1 Stunde", "1,5 Stunden", "2 Stunden", "3 Stunden", "5 Stunden",
          "101 Stunden"}},
        {"fr",
         {"0 heure", "1 heure", "1,5 heure", "2 heures", "3 heures", "5 heures", "101 heures"}},
        {"sl", {"0 ur", "1 ura", "1,5 ure", "2 uri", "3 ure", "5 ur", "101 ura"}},
    };
    const auto out = b.dir / "ore.docx";
    for (const auto& [lingua, testi] : attesi) {
        b.exec("UPDATE projects SET doc_lang='" + lingua + "'");
        EXPECT_EQ(b.ok("export_lista_settimanale_docx",
                       Json{{"id", lista}, {"outPath", out.string()}}.dump()),
                  "null");
        // The document is a temporary that lives until the end of this statement; `testi` copies
        // what it needs before that.
        const auto righe =
            SettimanaleDoc::testi(SettimanaleDoc::tabella(docxtest::python_docx(out)));
        // One row more than the figures, for the header; the loop skips it with i + 1 and reads
        // the total from the last cell.
        ASSERT_EQ(righe.size(), ore.size() + 1) << lingua;
        for (std::size_t i = 0; i < ore.size(); ++i)
            EXPECT_EQ(righe[i + 1].back(), testi[i]) << lingua << " " << ore[i];
    }
}

TEST_F(SettimanaleDoc, docx_of_an_empty_week_and_of_stored_dates) {
    const auto out = b.dir / "v.docx";
    EXPECT_EQ(b.ok("export_lista_settimanale_docx", args(vuota, out)), "null");
    const Json doc = docxtest::python_docx(out);
    const auto t = testi(tabella(doc));
    // An empty week still prints its table: the header and a single row.
    ASSERT_EQ(t.size(), 2u);
    // That row reads as one cell holding the message, not twelve.
    EXPECT_EQ(t[1], std::vector<std::string>{"Nessuna annotazione per questa settimana."});
    EXPECT_NE(paragrafo(doc, "Settimana dal ____________"), nullptr);
    // A note of blanks prints nothing; the signatures still close the document.
    EXPECT_EQ(ultimo(doc), kEsecutore);
    for (const Json& p : docxtest::paragraphs(doc)) EXPECT_NE(docxtest::text_of(p), "   ");

    EXPECT_EQ(b.ok("export_lista_settimanale_docx", args(strana, out)), "null");
    // A stored text that is no date is printed as it stands, after the same words as a real one.
    EXPECT_NE(paragrafo(docxtest::python_docx(out), "Settimana dal settimana 49"), nullptr);
}

// Unlike the Word table, this one puts kind and name together in the first column, joined by a
// dash, and has no note. The expected pieces are whole lines of extracted text, so they also fix
// where a name wraps.
TEST_F(SettimanaleDoc, pdf_cells_empty_week_and_refusals) {
    const auto out = b.dir / "s.pdf";
    EXPECT_EQ(b.ok("export_lista_settimanale_pdf", args(settimana, out)), "null");
    pdftest::expect_pdfa(out);
    const std::string t = pdftest::text_of(out);
    for (const char* atteso :
         {"LISTA SETTIMANALE DI OPERAI, NOLI E PROVVISTE",
          "Settimana dal 02/12/2024 · art. 12 c. 3 dell'Allegato II.14 al D.Lgs. 36/2023",
          "Lun Mar Mer Gio Ven Sab Dom Totale",
          // A name wider than its column wraps under itself; a day's figure stays whole, with
          // its own decimals as in the Word file.
          "Operaio — Mario muratore Murature 8 8 8 8 8 40 ore\nRossi\n",
          "Operaio — 7,5 1.234,5 1.242 ore\n", "Provvista — 2,5 1 3,5 sacchi\nCemento\n",
          "Provvista — Ghiaia 2,5 1 3,5\n", "4 4 ore\nd'opera —\nEscavatore\n",
          "Operaio — Luigi 2 2 ore\n", "Il Direttore dei lavori"})
        EXPECT_NE(t.find(atteso), std::string::npos) << atteso << "\n" << t;
    // Looked for apart from "d'opera", because the row's figures come between the two halves of
    // the wrapped text.
    EXPECT_NE(t.find("Nolo / mezzo"), std::string::npos) << t;
    EXPECT_EQ(t.find("Pioggia"), std::string::npos) << "the note is not printed";

    // The same path is written again, so the text read next must come from the new export.
    EXPECT_EQ(b.ok("export_lista_settimanale_pdf", args(vuota, out)), "null");
    const std::string v = pdftest::text_of(out);
    EXPECT_NE(v.find("Settimana dal ____________"), std::string::npos) << v;
    EXPECT_NE(pdftest::squeeze(v).find("Nessuna voce da riportare: la scheda che alimenta questo "
                                       "documento è ancora vuota."),
              std::string::npos)
        << v;
    // Without lines the PDF leaves out the table header and the signatures, whereas the Word file
    // keeps both.
    EXPECT_EQ(v.find("Totale"), std::string::npos) << v;
    EXPECT_EQ(v.find("Il Direttore dei lavori"), std::string::npos) << v;

    // Both formats refuse in the same way: an unknown id with a good path, then a good id with a
    // relative path.
    for (const char* cmd : {"export_lista_settimanale_pdf", "export_lista_settimanale_docx"}) {
        const auto x = b.dir / "x.out";
        EXPECT_EQ(b.error(cmd, args("manca", x)), "risorsa non trovata: record manca");
        EXPECT_EQ(b.error(cmd, args(settimana, "rel.out")),
                  "errore: percorso non assoluto: rel.out");
        EXPECT_FALSE(std::filesystem::exists(x)) << cmd;
    }
    // Neither the successful exports nor the refused ones are registered.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM documenti_emessi"), 0);
}

}  // namespace
