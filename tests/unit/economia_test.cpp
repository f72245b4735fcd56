// The day-work lists through the command table on a real database, and their two documents read
// back by python-docx, pdftotext and pdftohtml.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "command_test_support.h"
#include "docx_test_support.h"
#include "pdf_test_support.h"

namespace {

using cmdtest::Backend;

// Seeds the one project, `p`, that the list helper below names in its requests. No `doc_lang` is
// given, so the first exports use the column's default, and the tests that want English set it
// later with an UPDATE.
void semina_progetto_economie(Backend& b) {
    b.exec("INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','Scuola','t','t')");
}

// Builds the `input` object of an item. With `um` left at null the key is left out altogether, not
// sent as null, so calls without a unit exercise the "absent" case. The parameter is a Json and
// not a string so that a test can pass a wrong type, such as the number 5.
Json voce_economia(const std::string& tipo, const std::string& descrizione, double qty,
                   double prezzo, const Json& um = nullptr) {
    Json v = {{"tipo", tipo}, {"descrizione", descrizione}, {"qty", qty}, {"prezzo", prezzo}};
    if (!um.is_null()) v["um"] = um;
    return v;
}

// Creates a list in project `p`, which must have been seeded first, and returns the new id taken
// from the command's answer.
std::string crea_lista_economia(Backend& b, const std::string& titolo) {
    return b.ok_json("create_lista_economia",
                     Json{{"projectId", "p"}, {"titolo", titolo}}.dump())["id"];
}

// Sends the item through the create command and returns the stored item as the command answers it,
// with its id and position.
Json crea_voce_economia(Backend& b, const std::string& lista, const Json& input) {
    return b.ok_json("create_voce_economia", Json{{"listaId", lista}, {"input", input}}.dump());
}

// One list, `a`, is carried through the whole test, so the steps depend on each other: its
// position, its date and later its items are read back after each change, and its deletion at the
// end must empty the items table.
TEST(EconomiaCommands, ListsItemsPositionsAndRefusals) {
    Backend b;
    semina_progetto_economie(b);
    EXPECT_EQ(b.ok("list_liste_economia", R"({"projectId":"p"})"), "[]");
    // The blanks around the title are there on purpose: they show that it is not trimmed. The
    // expected text below is built with the id from the answer, then parsed and dumped again, so
    // both sides are written by the same serializer.
    const Json a =
        b.ok_json("create_lista_economia", R"({"projectId":"p","titolo":"  Settimana 1 "})");
    // The title is kept as sent, the date is null.
    EXPECT_EQ(a.dump(), Json::parse(R"({"id":")" + a["id"].get<std::string>() +
                                    R"(","projectId":"p","titolo":"  Settimana 1 ","data":null,)"
                                    R"("posizione":0,"salNumero":null})")
                            .dump());
    // The first list has position 0, so B takes 1 and C takes 2. Once B is deleted two lists
    // remain, yet D must get 3: the next position follows the highest one in use, where a count of
    // the lists would give 2 and collide with C.
    const std::string l1 = crea_lista_economia(b, "B");
    crea_lista_economia(b, "C");
    b.ok("delete_lista_economia", Json{{"id", l1}}.dump());
    EXPECT_EQ(b.ok_json("create_lista_economia", R"({"projectId":"p","titolo":"D"})")["posizione"],
              3);
    // Two lists at one position come by title.
    b.exec("UPDATE liste_economia SET posizione=0");
    // With all positions equal the title decides, and the leading blanks put "  Settimana 1 "
    // before the letters.
    std::vector<std::string> titoli;
    for (const Json& l : b.ok_json("list_liste_economia", R"({"projectId":"p"})"))
        titoli.push_back(l["titolo"]);
    EXPECT_EQ(titoli, (std::vector<std::string>{"  Settimana 1 ", "C", "D"}));

    // The date is written as sent, and cleared by null or by its absence.
    const std::string lista = a["id"];
    // Reads the date back through the list command instead of trusting the update's answer, which
    // is just null. A list that has vanished gives "missing", which cannot be mistaken for a
    // cleared date.
    const auto data = [&] {
        for (const Json& l : b.ok_json("list_liste_economia", R"({"projectId":"p"})"))
            if (l["id"] == lista) return l["data"];
        return Json("missing");
    };
    // The order of the cases matters: each clearing update comes right after one that wrote a
    // date, so a null read back shows that the date was removed and not that it had never been
    // set.
    for (const auto& [args, attesa] : std::vector<std::pair<Json, Json>>{
             {{{"id", lista}, {"titolo", "T"}, {"data", "2026-12-01"}}, "2026-12-01"},
             {{{"id", lista}, {"titolo", "T"}, {"data", nullptr}}, nullptr},
             {{{"id", lista}, {"titolo", "T"}, {"data", "2026-12-02"}}, "2026-12-02"},
             {{{"id", lista}, {"titolo", "T"}}, nullptr}}) {
        EXPECT_EQ(b.ok("update_lista_economia", args.dump()), "null");
        EXPECT_EQ(data(), attesa) << args.dump();
    }

    // Items: positions from 0, `um` absent is null, any kind is stored.
    const Json v0 = crea_voce_economia(b, lista, voce_economia("manodopera", "Operaio", 8, 26.5));
    // Compared as text, so the form of the numbers counts too: a quantity sent as the double 8
    // must come back as 8.0. The id is copied from the answer, since it cannot be known
    // beforehand.
    EXPECT_EQ(v0.dump(),
              Json::parse(R"({"id":")" + v0["id"].get<std::string>() + R"(","listaId":")" + lista +
                          R"(","tipo":"manodopera","descrizione":"Operaio","um":null,)"
                          R"("qty":8.0,"prezzo":26.5,"posizione":0})")
                  .dump());
    // "trasporto" stands for a kind outside the three that the documents give a label and a
    // subtotal. The second item also shows the position going on from 0 to 1.
    const Json v1 =
        crea_voce_economia(b, lista, voce_economia("trasporto", "Camion", 1, 100, "viaggio"));
    EXPECT_EQ(v1["tipo"], "trasporto");
    EXPECT_EQ(v1["um"], "viaggio");
    EXPECT_EQ(v1["posizione"], 1);
    // Update replaces all five fields: a missing `um` clears it; other keys are ignored.
    Json nuova = voce_economia("nolo", "Autogru", -2, 4.5);
    nuova["altro"] = true;
    b.ok("update_voce_economia", Json{{"id", v1["id"]}, {"input", nuova}}.dump());
    const Json voci = b.ok_json("list_voci_economia", Json{{"listaId", lista}}.dump());
    // An ASSERT, because the lines below index the second item. Finding the updated item still at
    // index 1 also shows that an update leaves the order alone.
    ASSERT_EQ(voci.size(), 2u);
    EXPECT_EQ(voci[1]["tipo"], "nolo");
    EXPECT_EQ(voci[1]["um"], nullptr);
    EXPECT_EQ(voci[1]["qty"], -2.0);

    // Updating or deleting an id that does not exist is answered with null like a success, unlike
    // creating under a missing parent, which is refused further down.
    for (const auto& [cmd, args] : std::vector<std::pair<std::string, Json>>{
             {"update_lista_economia", {{"id", "x"}, {"titolo", "t"}}},
             {"delete_lista_economia", {{"id", "x"}}},
             {"update_voce_economia", {{"id", "x"}, {"input", voce_economia("nolo", "", 1, 1)}}},
             {"delete_voce_economia", {{"id", "x"}}}})
        EXPECT_EQ(b.ok(cmd, args.dump()), "null") << cmd;

    // Refused naming the field, nothing written.
    const int prima = b.query_int("SELECT COUNT(*) FROM voci_economia");
    // The key is erased, not set to null, because a missing field has an exact message of its own.
    Json senza_qty = voce_economia("nolo", "", 1, 1);
    senza_qty.erase("qty");
    EXPECT_EQ(
        b.error("create_voce_economia", Json{{"listaId", lista}, {"input", senza_qty}}.dump()),
        "invalid args `input` for command `create_voce_economia`: missing field `qty`");
    // Three more ways to be wrong: null for a number, a number for the kind, a number for the
    // unit. `um` may be null or absent, but when present it must be a string. Just the start of
    // the message is compared, since the rest depends on the fault.
    Json prezzo_nullo = voce_economia("nolo", "", 1, 1);
    prezzo_nullo["prezzo"] = nullptr;
    Json tipo_numero = voce_economia("nolo", "", 1, 1);
    tipo_numero["tipo"] = 3;
    Json um_numero = voce_economia("nolo", "", 1, 1, 5);
    for (const Json& bad : {prezzo_nullo, tipo_numero, um_numero})
        EXPECT_NE(b.error("create_voce_economia", Json{{"listaId", lista}, {"input", bad}}.dump())
                      .find("invalid args `input` for command `create_voce_economia`"),
                  std::string::npos)
            << bad.dump();
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM voci_economia"), prima);
    // A missing parent is refused with its kind and id: the project for a new list, the list for a
    // new item.
    EXPECT_EQ(b.error("create_lista_economia", R"({"projectId":"manca","titolo":"t"})"),
              "risorsa non trovata: progetto manca");
    EXPECT_EQ(
        b.error("create_voce_economia",
                Json{{"listaId", "manca"}, {"input", voce_economia("nolo", "", 1, 1)}}.dump()),
        "risorsa non trovata: lista in economia manca");
    // Deleting a list deletes its items.
    b.ok("delete_lista_economia", Json{{"id", lista}}.dump());
    // Counting the whole table is enough, because all the items of this test were created under
    // `lista`.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM voci_economia"), 0);
}

// Each text element of the PDF as pdftohtml reads it, and whether it is drawn in a bold font.
std::map<std::string, bool> grassetti(const std::filesystem::path& pdf) {
    // `-i` leaves the images out and `-stdout` returns the XML as the command's output, so no file
    // is left to read or remove.
    const std::string xml = pdftest::run("pdftohtml -xml -stdout -i " + pdftest::quote(pdf)).out;
    std::map<std::string, bool> out;
    // Group 1 matches when the element opens with a bold tag, group 2 takes the text up to the
    // next tag. So `<text ...><b>TOTALE</b></text>` gives "TOTALE" and true, and the same element
    // without the tag gives false.
    const std::regex testo(R"re(<text [^>]*>(<b>)?([^<]*))re");
    // `emplace` keeps the first entry for a key, so a text that occurs several times in the
    // document has the weight of its first occurrence.
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), testo);
         it != std::sregex_iterator(); ++it)
        out.emplace(pdftest::unescape_html((*it)[2]), (*it)[1].matched);
    return out;
}

// Three lists for the export tests: `lista` with all kinds and the rounding cases, `annullata`
// with a kind whose amounts cancel out, and `vuota` with no items. GoogleTest builds a new fixture
// for each test, so changes such as the switch to English do not carry over. The static helpers
// reduce the reader's Json to plain rows and paragraphs that can be compared.
struct EconomiaDoc : ::testing::Test {
    Backend b;
    std::string lista, annullata, vuota;
    void SetUp() override {
        semina_progetto_economie(b);
        lista = crea_lista_economia(b, "Lista n. 1");
        // There is no WHERE clause, so this must run before the other lists are created if just
        // `lista` is to get a date. The date is set so that the tests can check that it is not
        // printed.
        b.exec("UPDATE liste_economia SET data='2026-11-30'");
        // The amounts are 416 and 75 for labour (491), 27 for hire, then 0.01, 0.01 and 21.25 for
        // materials, and 100 for transport. Chiodi and Viti at 0.005 show where rounding happens:
        // rounded row by row the materials give 21.27, while rounding their sum would give 21.26.
        for (const Json& v : {voce_economia("manodopera", "Operaio specializzato", 16, 26, "h"),
                              voce_economia("manodopera", "Operaio comune", 2.5, 30, "h"),
                              voce_economia("nolo", "Escavatore", 6, 4.5, "h"),
                              voce_economia("materiale", "Chiodi", 1, 0.005),
                              voce_economia("materiale", "Viti", 1, 0.005),
                              voce_economia("materiale", "Sabbia", 2.125, 10, "m³"),
                              voce_economia("trasporto", "Trasporto a discarica", 1, 100)})
            crea_voce_economia(b, lista, v);
        // Labour is 10 - 10 = 0 although it has two rows, so its subtotal must disappear, while
        // materials keep theirs at 5.
        annullata = crea_lista_economia(b, "Storno");
        crea_voce_economia(b, annullata, voce_economia("manodopera", "Ore in più", 1, 10));
        crea_voce_economia(b, annullata, voce_economia("manodopera", "Ore stornate", -1, 10));
        crea_voce_economia(b, annullata, voce_economia("materiale", "Cemento", 1, 5));
        vuota = crea_lista_economia(b, "Vuota");
    }
    // The arguments are the same for the DOCX and the PDF export, so both use this.
    std::string args(const std::string& id, const std::filesystem::path& out) {
        return Json{{"listaId", id}, {"outPath", out.string()}}.dump();
    }
    // Returns the first table of the body by reference into `doc`, which must therefore outlive
    // the result: pass a named Json, not a temporary. The static null value gives the reference
    // something to point to when there is no table.
    static const Json& tabella(const Json& doc) {
        for (const Json& block : doc["body"])
            if (block.contains("tbl")) return block["tbl"];
        static const Json nessuna;
        return nessuna;
    }
    // A cell is a list of paragraphs, and the first one is taken as its text. Row 0 holds the
    // column titles, so a table without items still gives one row.
    static std::vector<std::vector<std::string>> celle(const Json& doc) {
        std::vector<std::vector<std::string>> out;
        for (const Json& row : tabella(doc)["rows"]) {
            out.emplace_back();
            for (const Json& cell : row) out.back().push_back(docxtest::text_of(cell[0]));
        }
        return out;
    }
    // The body paragraphs from the table on: text, bold, alignment.
    static std::vector<Json> dopo_tabella(const Json& doc) {
        // Each entry is the array [text, bold], ready to compare with `Json({"...", true})`. Bold
        // is judged by the first run, and a paragraph without runs counts as not bold.
        std::vector<Json> out;
        bool dopo = false;
        for (const Json& block : doc["body"]) {
            if (block.contains("tbl"))
                dopo = true;
            else if (dopo)
                out.push_back(
                    {docxtest::text_of(block["p"]),
                     !block["p"]["runs"].empty() && block["p"]["runs"][0]["b"].get<bool>()});
        }
        return out;
    }
    // Text and weight must both match, as the entries are compared whole.
    static bool contiene(const std::vector<Json>& v, const Json& x) {
        return std::find(v.begin(), v.end(), x) != v.end();
    }
};

TEST_F(EconomiaDoc, docx_rows_subtotals_total_and_blocks) {
    const auto out = b.dir / "e.docx";
    EXPECT_EQ(b.ok("export_economia_docx", args(lista, out)), "null");
    const Json doc = docxtest::python_docx(out);
    using R = std::vector<std::string>;
    // Quantities drop trailing zeros (16 and 2,5), prices show at least two decimals but keep a
    // third (26,00 and 0,005), amounts are rounded to two. The three known kinds are printed with
    // their labels, while "trasporto" appears as stored. Rows keep the order of entry, and a
    // missing unit is an empty cell.
    EXPECT_EQ(
        celle(doc),
        (std::vector<R>{{"Tipo", "Descrizione", "U.M.", "Q.tà", "Prezzo", "Importo"},
                        {"Manodopera", "Operaio specializzato", "h", "16", "26,00", "416,00"},
                        {"Manodopera", "Operaio comune", "h", "2,5", "30,00", "75,00"},
                        {"Nolo", "Escavatore", "h", "6", "4,50", "27,00"},
                        {"Materiale", "Chiodi", "", "1", "0,005", "0,01"},
                        {"Materiale", "Viti", "", "1", "0,005", "0,01"},
                        {"Materiale", "Sabbia", "m³", "2,125", "10,00", "21,25"},
                        {"trasporto", "Trasporto a discarica", "", "1", "100,00", "100,00"}}));
    const Json& t = tabella(doc);
    EXPECT_EQ(t["grid"], Json::parse("[1200,4200,700,900,1100,1200]"));
    // The titles and the first item row must agree in alignment: text columns carry none, and the
    // three number columns, from index 3, are right-aligned. Row 1 has text in all six cells, so
    // there is a run in each whose weight can be read.
    for (std::size_t c = 0; c < 6; ++c) {
        const Json& testata = t["rows"][0][c][0];
        EXPECT_TRUE(testata["runs"][0]["b"].get<bool>()) << c;
        const Json jc = c >= 3 ? Json("RIGHT") : Json(nullptr);
        EXPECT_EQ(testata["jc"], jc) << c;
        EXPECT_EQ(t["rows"][1][c][0]["jc"], jc) << c;
        EXPECT_FALSE(t["rows"][1][c][0]["runs"][0]["b"].get<bool>()) << c;
    }
    const std::vector<Json> dopo = dopo_tabella(doc);
    // Stops here if lines are missing, since the five entries are indexed below. The blank
    // paragraph comes first, then the subtotals. Transport has no subtotal but counts in the
    // total: 491,00 + 27,00 + 21,27 + 100,00 = 639,27.
    ASSERT_GE(dopo.size(), 5u);
    EXPECT_EQ(dopo[0], Json({"", false}));
    EXPECT_EQ(dopo[1], Json({"Totale Manodopera: 491,00", false}));
    EXPECT_EQ(dopo[2], Json({"Totale Nolo: 27,00", false}));
    EXPECT_EQ(dopo[3], Json({"Totale Materiale: 21,27", false}));
    EXPECT_EQ(dopo[4], Json({"TOTALE: 639,27", true}));
    // `rfind(..., 0) == 0` tests whether the text starts with the label, so whatever follows it on
    // the signature line does not matter.
    EXPECT_NE(std::find_if(dopo.begin(), dopo.end(),
                           [](const Json& p) {
                               return p[0].get<std::string>().rfind("L'Esecutore", 0) == 0;
                           }),
              dopo.end())
        << doc.dump();

    // Before the table: the title in the header block, then the list's title bold 11 pt.
    std::vector<Json> prima;
    // Collects the paragraphs up to the table, so the last one collected is the line directly
    // above it.
    for (const Json& block : doc["body"]) {
        if (block.contains("tbl")) break;
        prima.push_back(block["p"]);
    }
    EXPECT_TRUE(std::any_of(prima.begin(), prima.end(), [](const Json& p) {
        return docxtest::text_of(p) == "LAVORI IN ECONOMIA";
    }));
    ASSERT_FALSE(prima.empty());
    EXPECT_EQ(docxtest::text_of(prima.back()), "Lista n. 1");
    // Word sizes are in half-points, so 22 is the 11 pt named above.
    EXPECT_EQ(prima.back()["runs"][0]["sz"], 22);
    EXPECT_TRUE(prima.back()["runs"][0]["b"].get<bool>());
    // Searching the whole dump for the year catches the date in either order, 2026-11-30 or
    // 30/11/2026.
    EXPECT_EQ(doc.dump().find("2026"), std::string::npos) << "the list's date is not printed";

    // A kind that cancels out prints no subtotal; an empty list only the total, with signatures.
    EXPECT_EQ(b.ok("export_economia_docx", args(annullata, out)), "null");
    // The export writes over the same file each time, so it has to be read before the next one.
    // Entry 0 is the blank paragraph. Materials at index 1 show that nothing is printed in
    // labour's place.
    const std::vector<Json> a = dopo_tabella(docxtest::python_docx(out));
    EXPECT_FALSE(contiene(a, Json({"Totale Manodopera: 0,00", false})));
    EXPECT_EQ(a[1], Json({"Totale Materiale: 5,00", false}));
    EXPECT_EQ(a[2], Json({"TOTALE: 5,00", true}));
    EXPECT_EQ(b.ok("export_economia_docx", args(vuota, out)), "null");
    const Json v = docxtest::python_docx(out);
    EXPECT_EQ(celle(v).size(), 1u);
    const std::vector<Json> dv = dopo_tabella(v);
    // The total comes straight after the blank paragraph, so there is no subtotal line in between.
    EXPECT_EQ(dv[1], Json({"TOTALE: 0,00", true}));
    EXPECT_NE(v.dump().find("L'Esecutore"), std::string::npos) << v.dump();

    // The language belongs to the project and is read at export time, so the same list can be
    // exported again. Just the start of each line is compared, which leaves the format of the
    // amounts open.
    b.exec("UPDATE projects SET doc_lang='en'");
    EXPECT_EQ(b.ok("export_economia_docx", args(lista, out)), "null");
    const Json en = docxtest::python_docx(out);
    const std::vector<Json> de = dopo_tabella(en);
    EXPECT_EQ(de[1][0].get<std::string>().rfind("Total Labour: ", 0), 0u) << en.dump();
    EXPECT_EQ(de[4][0].get<std::string>().rfind("TOTAL: ", 0), 0u) << en.dump();
    EXPECT_NE(en.dump().find("DAYWORKS"), std::string::npos);
    // None of the exports above may have been recorded as an issued document.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM documenti_emessi"), 0);
}

TEST_F(EconomiaDoc, pdf_positions_totals_and_empty_list) {
    const auto out = b.dir / "e.pdf";
    EXPECT_EQ(b.ok("export_economia_pdf", args(lista, out)), "null");
    EXPECT_EQ(pdftest::expect_pdfa(out).info_title, "Lavori in economia");
    const std::vector<pdftest::Parola> w = pdftest::words_of(out);
    // A word that is not found is reported by name and replaced with an empty one, so the position
    // checks that follow fail instead of reading an empty optional.
    const auto parola = [&](const std::string& testo) {
        const auto p = pdftest::find_word(w, testo);
        EXPECT_TRUE(p) << testo;
        return p.value_or(pdftest::Parola{});
    };
    EXPECT_NEAR(parola("Tipo").x_mm, 20, 0.5);
    EXPECT_NEAR(parola("Descrizione").x_mm, 41, 0.5);
    EXPECT_NEAR(parola("U.M.").x_mm, 119, 0.5);
    // Numbers are checked by their right edge, as they are aligned there and their left edge moves
    // with their length: "2,5" and "2,125" both end at 150 mm. The label TOTALE ends at the right
    // edge of the price column, 174 mm, next to its amount.
    for (const auto& [testo, destra] : std::vector<std::pair<std::string, double>>{{"Q.tà", 150},
                                                                                   {"Prezzo", 174},
                                                                                   {"Importo", 195},
                                                                                   {"2,125", 150},
                                                                                   {"2,5", 150},
                                                                                   {"491,00", 195},
                                                                                   {"639,27", 195},
                                                                                   {"TOTALE", 174}})
        EXPECT_NEAR(parola(testo).right_mm, destra, 3) << testo;
    // Label and amount are separate pieces of text in the PDF, so the totals read without the
    // colon that the DOCX has.
    const std::string testo = pdftest::squeeze(pdftest::text_of(out));
    for (const char* atteso :
         {"LAVORI IN ECONOMIA", "Lista n. 1", "trasporto Trasporto a discarica",
          "Totale Manodopera 491,00", "Totale Nolo 27,00", "Totale Materiale 21,27",
          "TOTALE 639,27", "1 0,005 0,01"})
        EXPECT_NE(testo.find(atteso), std::string::npos) << atteso << "\n" << testo;
    EXPECT_EQ(testo.find("2026-11-30"), std::string::npos);
    EXPECT_EQ(testo.find("30/11/2026"), std::string::npos);
    EXPECT_EQ(testo.find("Il Direttore dei lavori"), std::string::npos) << testo;
    // The keys are whole text elements, so "Totale Nolo" and the amount "491,00" are looked up
    // apart. Just the grand total and the column titles are expected in bold.
    const std::map<std::string, bool> bold = grassetti(out);
    for (const auto& [t, grassetto] : std::vector<std::pair<std::string, bool>>{
             {"TOTALE", true}, {"Importo", true}, {"Totale Nolo", false}, {"491,00", false}})
        EXPECT_EQ(bold.contains(t) && bold.at(t), grassetto) << t;
    EXPECT_EQ(b.ok("export_economia_pdf", args(annullata, out)), "null");
    const std::string a = pdftest::text_of(out);
    EXPECT_EQ(a.find("Totale Manodopera"), std::string::npos) << a;
    EXPECT_EQ(b.ok("export_economia_pdf", args(vuota, out)), "null");
    const std::string v = pdftest::squeeze(pdftest::text_of(out));
    EXPECT_NE(v.find("Tipo Descrizione U.M. Q.tà Prezzo Importo"), std::string::npos) << v;
    EXPECT_NE(v.find("TOTALE 0,00"), std::string::npos) << v;
    // The search is case-sensitive: "Totale " would find a subtotal but does not match the "TOTALE
    // 0,00" that must be there.
    EXPECT_EQ(v.find("Totale "), std::string::npos) << v;

    b.exec("UPDATE projects SET doc_lang='en'");
    EXPECT_EQ(b.ok("export_economia_pdf", args(lista, out)), "null");
    // The title in the file's properties stays Italian in an English project, while the title on
    // the page changes to DAYWORKS.
    EXPECT_EQ(pdftest::expect_pdfa(out).info_title, "Lavori in economia");
    const std::string en = pdftest::squeeze(pdftest::text_of(out));
    for (const char* atteso : {"DAYWORKS", "Total Labour", "TOTAL"})
        EXPECT_NE(en.find(atteso), std::string::npos) << atteso << "\n" << en;
}

// Descriptions wrap at 54 characters; items that do not fit go to a new page under the column
// titles; an item taller than a page goes on line by line, never below the bottom limit.
TEST_F(EconomiaDoc, pdf_wraps_and_breaks_pages) {
    const std::string lunga = crea_lista_economia(b, "Lunga");
    const std::string descrizione =
        "Scavo a sezione obbligata eseguito a mano in terreno di qualsiasi natura e consistenza";
    for (int i = 0; i < 60; ++i)
        crea_voce_economia(b, lunga, voce_economia("manodopera", descrizione, 1, 1));
    // Numbered words make each piece of the long item recognisable, so finding "parola699" at the
    // end shows that the text was carried through to its last word.
    std::string enorme;
    for (int i = 0; i < 700; ++i) enorme += "parola" + std::to_string(i) + " ";
    crea_voce_economia(b, lunga, voce_economia("nolo", enorme, 1, 1));
    const auto out = b.dir / "l.pdf";
    EXPECT_EQ(b.ok("export_economia_pdf", args(lunga, out)), "null");
    pdftest::expect_pdfa(out);
    const std::vector<pdftest::Parola> w = pdftest::words_of(out);
    int pagine = 0;
    // The page count is the highest page on which a word was found.
    for (const pdftest::Parola& p : w) pagine = std::max(pagine, p.page);
    ASSERT_GE(pagine, 4);
    // Every page that holds items starts with the column titles.
    for (int pagina = 1; pagina <= pagine; ++pagina) {
        // A page holds items when it has the first word of a short description or a piece of the
        // long one. A last page with nothing but totals is therefore not required to repeat the
        // column titles.
        const bool voci = std::any_of(w.begin(), w.end(), [&](const pdftest::Parola& p) {
            return p.page == pagina && (p.text == "Scavo" || p.text.rfind("parola", 0) == 0);
        });
        if (voci) {
            EXPECT_TRUE(pdftest::find_word(w, "Importo", pagina)) << "page " << pagina;
        }
    }
    for (const pdftest::Parola& p : w) {
        // Everything of the body stays above the footer's limit (the footer is under 18 mm).
        if (p.text.rfind("parola", 0) == 0 || p.text == "Scavo") {
            // Heights are measured up from the bottom edge of the page, so a larger value is
            // higher. The 0.3 mm allow for the precision of the measured positions.
            EXPECT_GE(p.baseline(8), 18.0 - 0.3) << p.text << " page " << p.page;
        }
    }
    // Quantity, price and amount stand on the first line of a wrapped description, which breaks
    // here after "di". The item has no unit, so nothing is read between the description and the
    // quantity.
    const std::string prima_riga = pdftest::line_of(w, *pdftest::find_word(w, "Scavo"));
    EXPECT_EQ(prima_riga,
              "Manodopera Scavo a sezione obbligata eseguito a mano in terreno di 1 1,00 1,00");
    EXPECT_TRUE(pdftest::find_word(w, "parola699"));
    // Sixty items of 1,00 and the long one of 1,00 make 61,00, so an item split over pages is
    // counted once.
    EXPECT_NE(pdftest::squeeze(pdftest::text_of(out)).find("TOTALE 61,00"), std::string::npos);
}

// Both formats must refuse the same three cases in the same way: an unknown list, a relative path
// and a folder that does not exist. An unknown list is called "record" here, not "lista in
// economia" as when an item is created.
TEST_F(EconomiaDoc, refusals_write_nothing) {
    for (const char* cmd : {"export_economia_pdf", "export_economia_docx"}) {
        const auto x = b.dir / "x.out";
        EXPECT_EQ(b.error(cmd, args("manca", x)), "risorsa non trovata: record manca");
        EXPECT_EQ(b.error(cmd, args(lista, "rel.out")), "errore: percorso non assoluto: rel.out");
        // Just the prefix is compared, because the rest of an I/O message can vary.
        EXPECT_EQ(b.error(cmd, args(lista, b.dir / "manca" / "x.out")).rfind("errore I/O: ", 0), 0u)
            << cmd;
        EXPECT_FALSE(std::filesystem::exists(x));
    }
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM documenti_emessi"), 0);
}

}  // namespace
