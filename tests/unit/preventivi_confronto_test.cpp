// The comparison of offers through the command table on a real database: the JSON reply, the
// grouping of the bills' rows, the PDF read back by pdftotext (texts and column widths) and its
// entry in the register of issued documents, and the failures that write nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "command_test_support.h"
#include "export/confronto_pdf.h"
#include "pdf_test_support.h"

namespace {

bool confronto_has(const std::string& text, const std::string& what) {
    return text.find(what) != std::string::npos;
}

struct ConfrontoTest : ::testing::Test {
    cmdtest::Backend b;

    void SetUp() override {
        b.exec(
            "INSERT INTO projects (id, name, iva_default, created_at, updated_at) VALUES "
            "('p1', 'Scuola', 22, 'x', 'x');"
            "INSERT INTO computi (id, project_id, titolo, posizione) VALUES "
            "('ca', 'p1', 'Ditta A', 0), ('cb', 'p1', 'Ditta B', 1), ('cv', 'p1', 'Ditta V', 2);");
        // A: two rows of one code (12.5 m² in all), a row by description. B lacks the wall.
        riga("ca", 0, "'A.01'", "Intonaco", 10, 20);
        riga("ca", 1, "'A.01 '", "Intonaco bis", 2.5, 24);
        riga("ca", 2, "NULL", "Scavo   a mano", 4, 30);
        riga("ca", 3, "'M.01'", "Muro", 1, 1000);
        riga("cb", 0, "' a.01 '", "Intonaco B", 12, 19);
        riga("cb", 1, "''", "scavo a mano", 4, 35);
    }
    void riga(const std::string& computo, int pos, const std::string& codice,
              const std::string& descrizione, double qty, double prezzo) {
        b.exec(
            "INSERT INTO righe_computo (id, computo_id, codice, descrizione, um, qty, "
            "prezzo_unitario, posizione) VALUES ('" +
            computo + std::to_string(pos) + "', '" + computo + "', " + codice + ", '" +
            descrizione + "', 'm', " + std::to_string(qty) + ", " + std::to_string(prezzo) + ", " +
            std::to_string(pos) + ")");
    }
    std::string pdf_args(const std::string& ids, const std::filesystem::path& out,
                         const std::string& project = "p1") {
        return "{\"projectId\":\"" + project + "\",\"computoIds\":" + ids +
               ",\"outPath\":" + Json(out.string()).dump() + "}";
    }
    std::filesystem::path out(const std::string& name) { return b.dir / name; }
};

TEST_F(ConfrontoTest, ReplyMatchesTheOffersInTheGivenOrder) {
    const Json c = b.ok_json("confronto_preventivi", R"({"computoIds":["ca","cb"]})");
    EXPECT_EQ(c.dump(),
              R"({"righe":[)"
              R"({"codice":"A.01","descrizione":"Intonaco","um":"m","qty":12.5,)"
              R"("prezzi":[20.8,19.0],"importi":[260.0,228.0],"piuBassa":1},)"
              R"({"codice":"","descrizione":"Scavo   a mano","um":"m","qty":4.0,)"
              R"("prezzi":[30.0,35.0],"importi":[120.0,140.0],"piuBassa":0},)"
              R"({"codice":"M.01","descrizione":"Muro","um":"m","qty":1.0,)"
              R"("prezzi":[1000.0,null],"importi":[1000.0,null],"piuBassa":0}],)"
              R"("esiti":[{"nome":"Ditta A","totale":1380.0,"vociMancanti":0,"valoreMancante":0.0,)"
              R"("totaleRiallineato":1380.0},)"
              R"({"nome":"Ditta B","totale":368.0,"vociMancanti":1,"valoreMancante":1000.0,)"
              R"("totaleRiallineato":1368.0}],"migliore":1,"ciSonoBuchi":true})");

    // The same bill twice: two equal offers, the earlier one wins every tie.
    const Json due = b.ok_json("confronto_preventivi", R"({"computoIds":["ca","ca"]})");
    for (const Json& r : due["righe"]) EXPECT_EQ(r["piuBassa"], 0);
    EXPECT_EQ(due["esiti"][0], due["esiti"][1]);
    EXPECT_EQ(due["migliore"], 0);
    EXPECT_EQ(due["ciSonoBuchi"], false);

    // A bill without rows misses every row, valued at the lowest prices.
    const Json vuota = b.ok_json("confronto_preventivi", R"({"computoIds":["ca","cb","cv"]})");
    EXPECT_EQ(vuota["esiti"][2]["totale"], 0.0);
    EXPECT_EQ(vuota["esiti"][2]["vociMancanti"], 3);
    EXPECT_EQ(vuota["esiti"][2]["valoreMancante"], 1348.0);
}

// Rows stored in another order than their positions: the groups follow their least position and
// take the texts of the row there, whatever order the rows are read in.
TEST_F(ConfrontoTest, GroupsFollowPositionsNotTheOrderRowsWereStored) {
    b.exec("INSERT INTO computi (id, project_id, titolo, posizione) VALUES ('cc', 'p1', 'C', 3)");
    riga("cc", 9, "'m.01'", "Muro tardo", 1, 900);
    riga("cc", 5, "'A.01'", "Intonaco", 2, 20);
    riga("cc", 1, "'M.01'", "Muro", 1, 1000);
    const Json c = b.ok_json("confronto_preventivi", R"({"computoIds":["cc","cb"]})");
    ASSERT_EQ(c["righe"].size(), 3u);
    EXPECT_EQ(c["righe"][0]["codice"], "M.01");
    EXPECT_EQ(c["righe"][0]["descrizione"], "Muro");
    EXPECT_EQ(c["righe"][0]["qty"], 2.0);
    EXPECT_EQ(c["righe"][0]["prezzi"][0], 950.0);
    EXPECT_EQ(c["righe"][1]["codice"], "A.01");
    EXPECT_EQ(c["righe"][2]["descrizione"], "scavo a mano");
}

// Each offer's amounts are its bill's own: a price of three decimals is not re-rounded, and two
// rows of one item add their rounded amounts, so the offer's total is the bill's total.
TEST_F(ConfrontoTest, AmountsAndTotalsAreTheBillsOwn) {
    b.exec("INSERT INTO computi (id, project_id, titolo, posizione) VALUES ('cd', 'p1', 'D', 3)");
    riga("cd", 0, "'P.01'", "Pavimento", 312.5, 24.355);
    riga("cd", 1, "'Q.01'", "Quadro", 3, 0.335);
    riga("cd", 2, "'Q.01'", "Quadro", 3, 0.335);
    const Json c = b.ok_json("confronto_preventivi", R"({"computoIds":["cd","cb"]})");
    ASSERT_GE(c["righe"].size(), 2u) << c.dump();
    EXPECT_EQ(c["righe"][0]["prezzi"][0], 24.355);
    EXPECT_EQ(c["righe"][0]["importi"][0], 7610.94);
    EXPECT_EQ(c["righe"][1]["prezzi"][0], 0.335);
    EXPECT_EQ(c["righe"][1]["importi"][0], 2.02);
    // The bill: 7.610,94 + 1,01 + 1,01.
    EXPECT_EQ(c["esiti"][0]["totale"], 7612.96);

    const std::filesystem::path pdf = out("tenuti.pdf");
    EXPECT_EQ(b.ok("export_confronto_pdf", pdf_args(R"(["cd","cb"])", pdf)), "null");
    const std::string text = pdftest::squeeze(pdftest::text_of(pdf));
    EXPECT_TRUE(confronto_has(text, "Pavimento m 312,5 7.610,94")) << text;
    EXPECT_TRUE(confronto_has(text, "7.612,96")) << text;
}

TEST_F(ConfrontoTest, RefusalsAndUnknownBills) {
    EXPECT_EQ(b.error("confronto_preventivi", R"({"computoIds":[]})"),
              "errore: per confrontare servono almeno due preventivi");
    EXPECT_EQ(b.error("confronto_preventivi", R"({"computoIds":["ca"]})"),
              "errore: per confrontare servono almeno due preventivi");
    EXPECT_EQ(b.error("confronto_preventivi", R"({"computoIds":["ca","zz"]})"),
              "risorsa non trovata: computo zz");
}

TEST_F(ConfrontoTest, PdfPrintsTheComparisonAndIsRegistered) {
    const std::filesystem::path pdf = out("confronto.pdf");
    EXPECT_EQ(b.ok("export_confronto_pdf", pdf_args(R"(["cb","ca"])", pdf)), "null");
    pdftest::expect_pdfa(pdf);
    const std::string text = pdftest::text_of(pdf);
    for (const char* atteso :
         {"CONFRONTO FRA PREVENTIVI", "il trattino indica una", "Descrizione", "U.M.", "Q.tà",
          "Intonaco B m 12 228,00 260,00", "Muro m 1 — 1.000,00", "Totale offerto — Ditta B",
          "Ditta B: 1 voce non quotata, valutata al prezzo più basso",
          "Totale riallineato — Ditta B", "Totale offerto — Ditta A",
          "Offerta più bassa a parità di lavorazioni Ditta B"})
        EXPECT_TRUE(confronto_has(text, atteso)) << "missing " << atteso << " in\n" << text;
    EXPECT_FALSE(confronto_has(text, "Totale riallineato — Ditta A"));
    // The offers' columns in the order given: B before A.
    const auto words = pdftest::words_of(pdf);
    const auto ditta_b = pdftest::find_word(words, "B");
    const auto ditta_a = pdftest::find_word(words, "A");
    ASSERT_TRUE(ditta_a && ditta_b);
    EXPECT_LT(ditta_b->x_mm, ditta_a->x_mm);
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM documenti_emessi WHERE project_id='p1' AND "
                          "computo_id IS NULL AND tipo='Confronto fra preventivi' AND "
                          "nome_file='confronto.pdf'"),
              1);

    // The first offer's quantity, with at most two decimals.
    const std::filesystem::path ab = out("ab.pdf");
    EXPECT_EQ(b.ok("export_confronto_pdf", pdf_args(R"(["ca","cb"])", ab)), "null");
    EXPECT_TRUE(confronto_has(pdftest::text_of(ab), "Intonaco m 12,5 260,00 228,00"));
}

TEST_F(ConfrontoTest, OfferColumnsFitThePageHoweverManyOffers) {
    // The right edge of the last offer column's amounts against the right end of the 177 mm of
    // text width (about 197 mm from the page's left edge): with eight offers the columns would
    // reach 218 mm at 16 mm each.
    for (int n : {5, 6, 8}) {
        std::string ids = "[";
        for (int i = 0; i < n; ++i) ids += std::string(i ? "," : "") + "\"ca\"";
        ids += "]";
        const std::filesystem::path pdf = out("n" + std::to_string(n) + ".pdf");
        ASSERT_EQ(b.ok("export_confronto_pdf", pdf_args(ids, pdf)), "null");
        double destra = 0;
        for (const auto& w : pdftest::words_of(pdf))
            if (w.text == "1.000,00") destra = std::max(destra, w.right_mm);
        EXPECT_GT(destra, 150) << n << " offers";
        EXPECT_LE(destra, 197.5) << n << " offers run past the right edge";
    }
    // Five offers share 87 mm: two neighbouring amounts stand 17.4 mm apart.
    std::vector<double> destre;
    for (const auto& w : pdftest::words_of(out("n5.pdf")))
        if (w.text == "1.000,00") destre.push_back(w.right_mm);
    ASSERT_EQ(destre.size(), 5u);
    EXPECT_NEAR(destre[1] - destre[0], 17.4, 0.1);
}

TEST(ConfrontoLarghezze, DescriptionNarrowsThenOffersShareWhatIsLeft) {
    struct Caso {
        std::size_t offerte;
        double descrizione, offerta;
    };
    for (const Caso& c : std::vector<Caso>{
             {2, 60, 43.5}, {5, 60, 17.4}, {6, 51, 16}, {7, 35, 16}, {8, 30, 117.0 / 8}}) {
        const std::vector<double> w = larghezze_confronto(c.offerte);
        ASSERT_EQ(w.size(), 3 + c.offerte);
        EXPECT_DOUBLE_EQ(w[0], c.descrizione) << c.offerte << " offers";
        EXPECT_DOUBLE_EQ(w[1] + w[2], 30);
        EXPECT_DOUBLE_EQ(w.back(), c.offerta) << c.offerte << " offers";
        double somma = 0;
        for (double x : w) somma += x;
        EXPECT_NEAR(somma, 177, 1e-9) << c.offerte << " offers";
    }
}

TEST(ConfrontoReport, OnlyTheRealignedTotalsAndTheBestOfferAreBold) {
    ConfrontoPreventivi c;
    c.esiti = {{"Ditta A", 10, 0, 0, 10}, {"Ditta B", 5, 2, 7, 12}};
    c.migliore = 0;
    const TabellaReport r = make_confronto_report(c, IntestazioneDocumento{}, "P");
    std::vector<std::pair<std::string, bool>> righe;
    for (const RigaTotale& t : r.totali)
        righe.emplace_back(t.etichetta + " | " + t.valore, t.grassetto);
    EXPECT_EQ(righe,
              (std::vector<std::pair<std::string, bool>>{
                  {"Totale offerto — Ditta A | 10,00", false},
                  {"Totale offerto — Ditta B | 5,00", false},
                  {"Ditta B: 2 voci non quotate, valutate ai prezzi più bassi | 7,00", false},
                  {"Totale riallineato — Ditta B | 12,00", true},
                  {"Offerta più bassa a parità di lavorazioni | Ditta A", true}}));
}

TEST_F(ConfrontoTest, FailuresWriteAndRegisterNothing) {
    struct Caso {
        std::string args, errore;
    };
    const std::filesystem::path pdf = out("no.pdf");
    const std::vector<Caso> casi = {
        {pdf_args(R"(["ca"])", pdf), "errore: per confrontare servono almeno due preventivi"},
        {pdf_args(R"(["ca","cb"])", pdf, "px"), "risorsa non trovata: progetto px"},
        {pdf_args(R"(["ca","zz"])", pdf), "risorsa non trovata: computo zz"},
        {pdf_args(R"(["ca","cb"])", b.dir / "manca" / "no.pdf"), ""},
        {R"({"projectId":"p1","computoIds":["ca","cb"],"outPath":"rel.pdf"})",
         "errore: percorso non assoluto: rel.pdf"},
    };
    for (const Caso& c : casi) {
        const std::string errore = b.error("export_confronto_pdf", c.args);
        if (!c.errore.empty()) {
            EXPECT_EQ(errore, c.errore);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(pdf));
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM documenti_emessi"), 0);
}

}  // namespace
