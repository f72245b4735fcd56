// The reinforcement-bar and volume lists through the command table on a real database, and
// their two documents read back by python-docx and pdftotext.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "command_test_support.h"
#include "docx_test_support.h"
#include "pdf_test_support.h"

namespace {

using cmdtest::Backend;

// Lists belong to a project, so one must exist first. Its document language is left unset, which
// gives the Italian headings.
void semina_progetto_ferri(Backend& b) {
    b.exec("INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','Scuola','t','t')");
}

// Builds the complete seven-field input. Unused dimensions are sent as 0 rather than left out,
// because a missing one is refused. The diameter is an integer type so that it is written as 12
// and not 12.0, which the command also refuses.
Json voce_ferro(const std::string& tipo, const std::string& descrizione, double numero,
                std::int64_t diametro, double dim1, double dim2 = 0, double dim3 = 0) {
    return {{"tipo", tipo},     {"descrizione", descrizione},
            {"numero", numero}, {"diametro", diametro},
            {"dim1", dim1},     {"dim2", dim2},
            {"dim3", dim3}};
}

// Adds the row at the end of the list and returns its generated id, for later updates and
// deletions.
std::string crea_voce_ferro(Backend& b, const std::string& lista, const Json& input) {
    return b.ok_json("create_ferro_voce", Json{{"listaId", lista}, {"input", input}}.dump())["id"];
}

TEST(FerriCommands, ListsRowsPositionsAndRefusals) {
    Backend b;
    semina_progetto_ferri(b);
    EXPECT_EQ(b.ok("list_ferri_liste", R"({"projectId":"p"})"), "[]");
    const Json a = b.ok_json("create_ferri_lista", R"({"projectId":"p","titolo":"Travi"})");
    // List positions count from 0, as row positions do.
    EXPECT_EQ(a["posizione"], 0);
    EXPECT_EQ(a["projectId"], "p");
    b.ok_json("create_ferri_lista", R"({"projectId":"p","titolo":"Pilastri"})");
    // Two lists at one position come by title.
    b.exec("UPDATE ferri_liste SET posizione=0");
    std::vector<std::string> titoli;
    for (const Json& l : b.ok_json("list_ferri_liste", R"({"projectId":"p"})"))
        titoli.push_back(l["titolo"]);
    // Travi was created first, so creation order would give the opposite result; only the title
    // can decide once the positions are equal.
    EXPECT_EQ(titoli, (std::vector<std::string>{"Pilastri", "Travi"}));

    const std::string lista = a["id"];
    // These rows take positions 0, 1 and 2. With the middle one deleted, two remain, yet the next
    // row gets 3: the number follows the highest position, not the row count.
    const std::string r0 = crea_voce_ferro(b, lista, voce_ferro("ferro", "Staffe", 10, 12, 3));
    const std::string r1 =
        crea_voce_ferro(b, lista, voce_ferro("volume", "Getto", 2, 0, 1.5, 0.3, 0.5));
    crea_voce_ferro(b, lista, voce_ferro("ferro", "", 1, 8, 1));
    b.ok("delete_ferro_voce", Json{{"id", r1}}.dump());
    const Json r3 =
        b.ok_json("create_ferro_voce",
                  Json{{"listaId", lista}, {"input", voce_ferro("volume", "x", 1, 0, 1)}}.dump());
    EXPECT_EQ(r3["posizione"], 3);  // positions never renumbered
    const Json righe = b.ok_json("list_ferri_voci", Json{{"listaId", lista}}.dump());
    ASSERT_EQ(righe.size(), 3u);
    // Compared as text so that number forms count as well: numero and the dimensions come back as
    // reals (10.0, 3.0) and the diameter as an integer (12). Parsing and dumping the expected
    // string only evens out its spacing.
    EXPECT_EQ(righe[0].dump(),
              Json::parse(R"({"id":")" + r0 + R"(","listaId":")" + lista +
                          R"(","tipo":"ferro","descrizione":"Staffe","numero":10.0,"diametro":12,)"
                          R"("dim1":3.0,"dim2":0.0,"dim3":0.0,"posizione":0})")
                  .dump());

    // Update replaces the seven fields; unknown ids answer null and change nothing.
    b.ok("update_ferro_voce", Json{{"id", r0},
                                   {
                                       "input",
                                       voce_ferro("ferro", "Staffe Ø8", 4, 8, 2),
                                   },
                                   {"altro", 1}}
                                  .dump());
    EXPECT_EQ(b.ok_json("list_ferri_voci", Json{{"listaId", lista}}.dump())[0]["diametro"], 8);
    for (const auto& [cmd, args] : std::vector<std::pair<std::string, Json>>{
             {"update_ferri_lista", {{"id", "x"}, {"titolo", "t"}}},
             {"delete_ferri_lista", {{"id", "x"}}},
             {"update_ferro_voce", {{"id", "x"}, {"input", voce_ferro("ferro", "", 1, 1, 1)}}},
             {"delete_ferro_voce", {{"id", "x"}}}})
        EXPECT_EQ(b.ok(cmd, args.dump()), "null") << cmd;

    // Refused naming the argument, nothing written.
    const int prima = b.query_int("SELECT COUNT(*) FROM ferri_voci");
    // Each input has a single defect. dim3 is required even for a bar that uses only dim1, and
    // 12.0 is refused although its value is whole, so the diameter must be written as an integer
    // and not merely equal one.
    Json senza_dim3 = voce_ferro("ferro", "", 1, 12, 1);
    senza_dim3.erase("dim3");
    Json diametro_12_0 = voce_ferro("ferro", "", 1, 12, 1);
    diametro_12_0["diametro"] = 12.0;
    Json diametro_12_5 = voce_ferro("ferro", "", 1, 12, 1);
    diametro_12_5["diametro"] = 12.5;
    Json nullo = voce_ferro("ferro", "", 1, 12, 1);
    nullo["numero"] = nullptr;
    for (const Json& bad : {senza_dim3, diametro_12_0, diametro_12_5, nullo})
        EXPECT_NE(b.error("create_ferro_voce", Json{{"listaId", lista}, {"input", bad}}.dump())
                      .find("invalid args `input` for command `create_ferro_voce`"),
                  std::string::npos)
            << bad.dump();
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM ferri_voci"), prima);
    // Unknown parents are named.
    EXPECT_EQ(b.error("create_ferri_lista", R"({"projectId":"manca","titolo":"t"})"),
              "risorsa non trovata: progetto manca");
    EXPECT_EQ(
        b.error("create_ferro_voce",
                Json{{"listaId", "manca"}, {"input", voce_ferro("ferro", "", 1, 1, 1)}}.dump()),
        "risorsa non trovata: lista dei ferri manca");
    // Deleting a list deletes its rows.
    b.ok("delete_ferri_lista", Json{{"id", lista}}.dump());
    // The whole table can be counted because the other list never received a row.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM ferri_voci"), 0);
}

// Three lists feed the document tests: `lista` mixes ordinary and odd rows, `tre` shows how totals
// round and `vuota` has no rows. Each test gets its own database, so changing the document
// language in one does not reach another.
struct FerriDoc : ::testing::Test {
    Backend b;
    std::string lista, tre, vuota;
    void SetUp() override {
        semina_progetto_ferri(b);
        lista = b.ok_json("create_ferri_lista",
                          R"({"projectId":"p","titolo":"Travi piano terra"})")["id"];
        // Creation order is the row order expected in the documents. The odd rows are a zero
        // diameter, one made negative below, and "FERRO" in capitals, which is accepted as input
        // but is not treated as a bar.
        for (const Json& v :
             {voce_ferro("ferro",
                         "Barre longitudinali della trave principale del solaio di copertura", 10,
                         12, 3),
              voce_ferro("ferro", "Corte", 4, 12, 3.5), voce_ferro("ferro", "Nulla", 1, 0, 2),
              voce_ferro("ferro", "Negativa", 1, 8, 2),
              voce_ferro("volume", "Getto", 2, 0, 1.5, 0.3, 0.5),
              voce_ferro("FERRO", "Maiuscolo", 1, 12, 1, 2, 3)})
            crea_voce_ferro(b, lista, v);
        // A negative diameter, which the commands refuse, as an older archive may hold it.
        b.exec("UPDATE ferri_voci SET diametro=-8 WHERE descrizione='Negativa'");
        tre = b.ok_json("create_ferri_lista", R"({"projectId":"p","titolo":"Tre"})")["id"];
        // Three bars of 0.333 kg: Ø 1 × 54.009… m each.
        for (int i = 0; i < 3; ++i) crea_voce_ferro(b, tre, voce_ferro("ferro", "b", 1, 1, 54.009));
        vuota = b.ok_json("create_ferri_lista", R"({"projectId":"p","titolo":"Vuota"})")["id"];
    }
    // The path goes out as given, so the same helper serves absolute targets and the relative one
    // that must be refused.
    std::string args(const std::string& id, const std::filesystem::path& out) {
        return Json{{"listaId", id}, {"outPath", out.string()}}.dump();
    }
    // The rows of the one table of the document, as texts.
    static std::vector<std::vector<std::string>> tabella(const Json& doc) {
        std::vector<std::vector<std::string>> out;
        for (const Json& block : doc["body"])
            if (block.contains("tbl"))
                for (const Json& row : block["tbl"]["rows"]) {
                    out.emplace_back();
                    // Reads only the first block of each cell, which holds the cell's whole text
                    // in these tables.
                    for (const Json& cell : row) out.back().push_back(docxtest::text_of(cell[0]));
                }
        return out;
    }
    // Takes the paragraphs of the body itself, not those inside table cells, so a total found here
    // stands outside the table.
    static std::vector<std::string> paragrafi(const Json& doc) {
        std::vector<std::string> out;
        for (const Json& block : doc["body"])
            if (block.contains("p")) out.push_back(docxtest::text_of(block["p"]));
        return out;
    }
};

TEST_F(FerriDoc, docx_cells_totals_and_english) {
    const auto out = b.dir / "f.docx";
    EXPECT_EQ(b.ok("export_ferri_docx", args(lista, out)), "null");
    const Json doc = docxtest::python_docx(out);
    using R = std::vector<std::string>;
    // The bars come to 10 × 3 = 30 m and 4 × 3,5 = 14 m; at about 0,888 kg per metre for Ø 12 that
    // is 26,64 and 12,43 kg. Zero and negative diameters weigh 0 instead of failing or lowering
    // the total. Getto is 2 × 1,5 × 0,3 × 0,5 = 0,45 m³. The "FERRO" row counts as a volume, 1 × 1
    // × 2 × 3 = 6 m³, and its diameter 12 is left blank.
    EXPECT_EQ(tabella(doc),
              (std::vector<R>{
                  {"Tipo", "Descrizione", "N°", "Ø (mm)", "Dimensioni (m)", "Risultato"},
                  {"Ferro", "Barre longitudinali della trave principale del solaio di copertura",
                   "10", "12", "3", "26,64 kg"},
                  {"Ferro", "Corte", "4", "12", "3,5", "12,43 kg"},
                  {"Ferro", "Nulla", "1", "0", "2", "0 kg"},
                  {"Ferro", "Negativa", "1", "-8", "2", "0 kg"},
                  {"Volume", "Getto", "2", "", "1,5×0,3×0,5", "0,45 m³"},
                  {"Volume", "Maiuscolo", "1", "", "1×2×3", "6 m³"}}));
    // Whole paragraphs must match, label and amount together. The totals are 26,64 + 12,43 = 39,07
    // kg and 0,45 + 6 = 6,45 m³, so bars and volumes are never added to each other.
    const std::vector<std::string> p = paragrafi(doc);
    for (const char* atteso : {"COMPUTO DEI FERRI E DEI VOLUMI", "Travi piano terra",
                               "Totale ferri: 39,07 kg", "Totale volumi: 6,45 m³"})
        EXPECT_NE(std::find(p.begin(), p.end(), atteso), p.end()) << atteso << "\n" << doc.dump();
    // Exporting this document adds no row to documenti_emessi.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM documenti_emessi"), 0);

    // The language is read at export time. It changes the title and the column headings, while the
    // total labels stay Italian and numbers keep the decimal comma.
    b.exec("UPDATE projects SET doc_lang='en'");
    // The lambda makes the export run before the file is read. It writes to the same path as the
    // first document, so an existing file is replaced.
    const Json en = docxtest::python_docx([&] {
        EXPECT_EQ(b.ok("export_ferri_docx", args(tre, out)), "null");
        return out;
    }());
    const auto t = tabella(en);
    // One header and three bars; the assertion stops the test before the rows are indexed.
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0], (R{"Type", "Description", "No.", "Ø (mm)", "Dimensions (m)", "Result"}));
    EXPECT_EQ(t[1][5], "0,33 kg");
    const std::vector<std::string> pe = paragrafi(en);
    EXPECT_NE(std::find(pe.begin(), pe.end(), "REBAR AND CONCRETE VOLUMES"), pe.end());
    // The total adds the weights before they are rounded to two decimals: 3 × 0,333 = 0,999 gives
    // 1 kg, whereas adding the displayed 0,33 three times would give 0,99.
    EXPECT_NE(std::find(pe.begin(), pe.end(), "Totale ferri: 1 kg"), pe.end());

    // An empty list: the header row alone and both totals at zero.
    EXPECT_EQ(b.ok("export_ferri_docx", args(vuota, out)), "null");
    const Json vuoto = docxtest::python_docx(out);
    EXPECT_EQ(tabella(vuoto).size(), 1u);
    const std::vector<std::string> pv = paragrafi(vuoto);
    for (const char* atteso : {"Totale ferri: 0 kg", "Totale volumi: 0 m³"})
        EXPECT_NE(std::find(pv.begin(), pv.end(), atteso), pv.end()) << atteso;
}

TEST_F(FerriDoc, pdf_rows_totals_empty_list_and_refusals) {
    const auto out = b.dir / "f.pdf";
    EXPECT_EQ(b.ok("export_ferri_pdf", args(lista, out)), "null");
    pdftest::expect_pdfa(out);
    const std::string t = pdftest::text_of(out);
    // Labels and amounts are looked up separately, since the extracted text need not keep them
    // next to each other as the DOCX paragraph does.
    for (const char* atteso :
         {"COMPUTO DEI FERRI E DEI VOLUMI", "Travi piano terra", "26,64 kg", "12,43 kg",
          "1,5×0,3×0,5", "0,45 m³", "Totale ferri", "39,07 kg", "Totale volumi", "6,45 m³"})
        EXPECT_NE(t.find(atteso), std::string::npos) << atteso << "\n" << t;
    // The description wraps at 40 characters; no signatures.
    EXPECT_NE(t.find("Barre longitudinali della trave"), std::string::npos) << t;
    // "Barre longitudinali della trave" has 31 characters and " principale" would bring it to 42,
    // over the limit of 40. The line therefore breaks before that word, and the longer phrase
    // cannot appear unbroken.
    EXPECT_EQ(t.find("Barre longitudinali della trave principale del solaio"), std::string::npos);
    EXPECT_EQ(t.find("Il Direttore dei lavori"), std::string::npos) << t;

    // Unlike the DOCX, which keeps its header row and zero totals, the PDF of an empty list shows
    // a notice and leaves the totals out.
    EXPECT_EQ(b.ok("export_ferri_pdf", args(vuota, out)), "null");
    const std::string v = pdftest::text_of(out);
    // The notice is long enough to wrap on the page, so it is searched for in the squeezed text
    // and not in the raw extraction.
    EXPECT_NE(pdftest::squeeze(v).find("Nessuna voce da riportare: la scheda che alimenta questo "
                                       "documento è ancora vuota."),
              std::string::npos)
        << v;
    EXPECT_EQ(v.find("Totale ferri"), std::string::npos) << v;

    // Both exports must refuse the same three things: an unknown list, a relative path, and a
    // target whose folder does not exist. The last shows that the folder is not created on the
    // way. Only the start of the I/O error is compared, leaving its detail open.
    for (const char* cmd : {"export_ferri_pdf", "export_ferri_docx"}) {
        const auto x = b.dir / "x.out";
        EXPECT_EQ(b.error(cmd, args("manca", x)), "risorsa non trovata: record manca");
        EXPECT_EQ(b.error(cmd, args(lista, "rel.out")), "errore: percorso non assoluto: rel.out");
        EXPECT_EQ(b.error(cmd, args(lista, b.dir / "manca" / "x.out")).rfind("errore I/O: ", 0), 0u)
            << cmd;
        // This path was the target of the unknown-list call, so the refusal must not leave even an
        // empty file there.
        EXPECT_FALSE(std::filesystem::exists(x));
    }
    // Holds after the successful exports as well as the refused ones.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM documenti_emessi"), 0);
}

}  // namespace
