// The quadro economico and its sums through the command table, on a real database file.
#include "commands/computi_qe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_test_support.h"
#include "pdf_test_support.h"

namespace {

using cmdtest::Backend;

// Checks how the quadro economico is worked out from the rows of a project's bills, and how its
// VAT sums follow the works. Rows go in by SQL with their quantity already set; the sums are
// mostly created by command, and reading the quadro economico recomputes those with a rate and
// stores them. Bill c has nel_qe 1 and bill v has 0, so a row put on v must not appear in any
// figure. The award test compares the taxable amounts by rate, the quadro economico and the
// printed PDF with one another.
void seed_qe_bills(Backend& b) {
    b.exec(R"SQL(
        INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','P','t','t');
        INSERT INTO computi (id, project_id, titolo, nel_qe) VALUES ('c','p','C',1), ('v','p','V',0);
    )SQL");
}

// Numbers are written through Json's dump, which gives a decimal text that reads back as the same
// double, so values such as 33.335 or 21.9995 reach the table unchanged.
void riga_qe(Backend& b, const std::string& computo, double qty, double prezzo, double iva,
             int sicurezza = 0, double mdo = 0) {
    // The counter runs on across tests and databases, so ids are unique but depend on which tests
    // ran before; no test may rely on a given one.
    static int n = 0;
    b.exec(
        "INSERT INTO righe_computo (id, computo_id, descrizione, qty, prezzo_unitario, iva, "
        "sicurezza, incidenza_mdo) VALUES ('r" +
        std::to_string(++n) + "','" + computo + "','d'," + Json(qty).dump() + "," +
        Json(prezzo).dump() + "," + Json(iva).dump() + "," + std::to_string(sicurezza) + "," +
        Json(mdo).dump() + ")");
}

// This is not a plain read: the command also stores the recomputed VAT amounts in qe_somme.
Json qe(Backend& b) {
    return b.ok_json("quadro_economico", R"({"projectId":"p"})");
}

TEST(QuadroEconomico, AmountsAreSumsOfRoundedRowAmounts) {
    Backend b;
    seed_qe_bills(b);
    EXPECT_EQ(b.ok("quadro_economico", R"({"projectId":"p"})"),
              R"({"lavori":0.0,"sicurezza":0.0,"manodopera":0.0,"baseGara":0.0,"somme":[],)"
              R"("totaleSomme":0.0,"totale":0.0})");
    riga_qe(b, "c", 1.15, 58.5, 22);
    EXPECT_EQ(qe(b)["lavori"], 67.28);
    // Each row is 67.275, rounded to 67.28 before adding, hence 134.56; rounding only the total
    // would give 134.55.
    riga_qe(b, "c", 1.15, 58.5, 22);
    EXPECT_EQ(qe(b)["lavori"], 134.56);

    Backend m;
    seed_qe_bills(m);
    // Labour is rounded row by row as well: 33.335 becomes 33.34 twice, so 66.68 and not 66.67.
    // The base for the tender is the works less the safety, 250 - 50 = 200.
    riga_qe(m, "c", 1, 100, 22, 0, 33.335);
    riga_qe(m, "c", 1, 100, 22, 0, 33.335);
    riga_qe(m, "c", 1, 50, 22, 1, 50);    // safety: works and safety, never labour
    riga_qe(m, "v", 1, 1000, 22, 0, 50);  // outside the quadro economico: nowhere
    const Json got = qe(m);
    EXPECT_EQ(got["lavori"], 250.0);
    EXPECT_EQ(got["sicurezza"], 50.0);
    EXPECT_EQ(got["manodopera"], 66.68);
    EXPECT_EQ(got["baseGara"], 200.0);
    EXPECT_EQ(got["totale"], 250.0);
}

TEST(QuadroEconomico, VatSumsFollowTheWorksAndAreWrittenBack) {
    Backend b;
    seed_qe_bills(b);
    riga_qe(b, "c", 1, 1000, 22);
    riga_qe(b, "c", 1, 500, 10);
    riga_qe(b, "v", 1, 800, 22);
    auto somma = [&](const char* descrizione, double importo, const Json& iva) {
        return b.ok_json("create_qe_somma", Json{{"projectId", "p"},
                                                 {"descrizione", descrizione},
                                                 {"importo", importo},
                                                 {"ivaPct", iva}}
                                                .dump());
    };
    const Json s22 = somma("IVA 22% sui lavori", 0, 22);
    const Json expected = {
        {"id", s22["id"]}, {"projectId", "p"}, {"descrizione", "IVA 22% sui lavori"},
        {"importo", 0.0},  {"posizione", 0},   {"ivaPct", 22.0}};
    EXPECT_EQ(s22.dump(), expected.dump());
    // The typed 1 and 7 are there to be overwritten: 10 % of 500 is 50, and no row has the 4 %
    // rate, so that sum falls to 0. The sum without a rate keeps its 100.5.
    somma("IVA 10%", 1, 10);
    somma("IVA 4%", 7, 4);
    const Json spese = somma("Spese tecniche", 100.5, nullptr);
    EXPECT_TRUE(spese["ivaPct"].is_null());
    EXPECT_EQ(spese["posizione"], 3);

    Json got = qe(b);
    ASSERT_EQ(got["somme"].size(), 4u);
    EXPECT_EQ(got["somme"][0]["importo"], 220.0);
    EXPECT_EQ(got["somme"][1]["importo"], 50.0);
    EXPECT_EQ(got["somme"][2]["importo"], 0.0);
    EXPECT_EQ(got["somme"][3]["importo"], 100.5);
    EXPECT_EQ(got["totaleSomme"], 370.5);
    EXPECT_EQ(got["totale"], 1870.5);
    // The table must hold the computed amounts too, since the call to qe above wrote them back.
    EXPECT_EQ(b.query_text("SELECT group_concat(importo, ' ') FROM (SELECT importo FROM qe_somme "
                           "ORDER BY posizione)"),
              "220.0 50.0 0.0 100.5");

    // A stored amount within 0.005 of the computed VAT stays, and the total uses it; a typed
    // amount further away is replaced by the next computation.
    b.exec("UPDATE qe_somme SET importo=220.004 WHERE posizione=0");
    // The update sends no rate and the sum keeps its own, so the typed 12 becomes 50 again while
    // the new description stays.
    const Json update = {{"id", got["somme"][1]["id"]}, {"descrizione", "IVA"}, {"importo", 12}};
    EXPECT_EQ(b.ok("update_qe_somma", update.dump()), "null");
    got = qe(b);
    EXPECT_EQ(got["somme"][0]["importo"], 220.004);
    EXPECT_EQ(got["somme"][1]["importo"], 50.0);
    EXPECT_EQ(got["somme"][1]["descrizione"], "IVA");
    // 220.004 + 50 + 0 + 100.5 = 370.504, rounded to the cent.
    EXPECT_EQ(got["totaleSomme"], 370.5);
}

TEST(QuadroEconomico, RatesWithinAThousandthCount) {
    Backend b;
    seed_qe_bills(b);
    // 21.9995 is 0.0005 away from 22 and counts; 21.998 is 0.002 away and does not, otherwise the
    // VAT would be about 242.
    riga_qe(b, "c", 1, 100, 21.9995);
    riga_qe(b, "c", 1, 1000, 21.998);
    b.ok("create_qe_somma", R"({"projectId":"p","descrizione":"IVA","importo":0,"ivaPct":22})");
    EXPECT_EQ(qe(b)["somme"][0]["importo"], 22.0);
}

TEST(QuadroEconomico, SumCommandsAndTheirFailures) {
    Backend b;
    seed_qe_bills(b);
    EXPECT_EQ(b.error("update_qe_somma", R"({"id":"x","descrizione":"d","importo":1})"),
              "risorsa non trovata: somma x");
    // Deleting an unknown sum succeeds, unlike updating one.
    EXPECT_EQ(b.ok("delete_qe_somma", R"({"id":"x"})"), "null");
    EXPECT_EQ(b.error("create_qe_somma", R"({"projectId":"p","descrizione":"d","importo":"12"})"),
              "invalid args `importo` for command `create_qe_somma`: invalid type: string \"12\", "
              "expected f64");
    EXPECT_EQ(b.error("create_qe_somma", R"({"projectId":"manca","descrizione":"d","importo":1})"),
              "risorsa non trovata: progetto manca");
    const Json s =
        b.ok_json("create_qe_somma", R"({"projectId":"p","descrizione":"d","importo":1})");
    EXPECT_TRUE(s["ivaPct"].is_null());
    EXPECT_EQ(b.ok("delete_qe_somma", Json{{"id", s["id"]}}.dump()), "null");
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM qe_somme"), 0);
}

TEST(QuadroEconomico, AFailedWriteBackChangesNoSum) {
    Backend b;
    seed_qe_bills(b);
    riga_qe(b, "c", 1, 1000, 22);
    riga_qe(b, "c", 1, 500, 10);
    // Both sums are due a new amount, 220 and 50, but the trigger refuses only s2. Finding both
    // still at 0 shows that the write of s1 does not survive the failure of the other.
    b.exec(R"SQL(
        INSERT INTO qe_somme (id, project_id, descrizione, importo, posizione, iva_pct) VALUES
            ('s1','p','IVA 22',0,0,22), ('s2','p','IVA 10',0,1,10);
        CREATE TRIGGER rifiuta BEFORE UPDATE ON qe_somme WHEN NEW.id='s2'
            BEGIN SELECT RAISE(ABORT, 'no'); END;
    )SQL");
    EXPECT_EQ(b.error("quadro_economico", R"({"projectId":"p"})"), "errore database: no");
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM qe_somme WHERE importo=0"), 2);
}

// After the award VAT on the works is due on the contract, net of the tender discount: each
// rate's works less its share of the discount. Works 1.000,00 + 100,00 of safety at 22 % (the
// first row's labour 30 %) and 500,00 at 10 %, a bill outside the quadro economico at 22 %.
TEST(QuadroEconomico, VatAfterTheAwardIsOnTheNetContract) {
    struct Caso {
        const char* nome;
        double ribasso;
        bool manodopera_fuori;
        Json aliquote;  // [rate, taxable amount], as the view adds the VAT sums from
        // The total keeps the works gross, at 1,600; only the VAT is on the net amount. With 10 %
        // off it is 1,600 + 220 + 45 = 1,865.
        double iva22, iva10, totale;
        const char* iva22_carta;
    };
    const Caso casi[] = {
        // 1.100,00 × 22 % = 242,00; 500,00 × 10 % = 50,00.
        {"senza ribasso", 0, false, Json::parse("[[10,500.0],[22,1100.0]]"), 242.0, 50.0, 1892.0,
         "242,00"},
        // 22 %: 1.000,00 subject, 100,00 off → 1.000,00 → 220,00; 10 %: 450,00 → 45,00.
        {"10 %", 10, false, Json::parse("[[10,450.0],[22,1000.0]]"), 220.0, 45.0, 1865.0, "220,00"},
        // Labour 300,00 out too: 22 %: 700,00 subject, 70,00 off → 1.030,00 → 226,60.
        {"10 %, manodopera fuori", 10, true, Json::parse("[[10,450.0],[22,1030.0]]"), 226.6, 45.0,
         1871.6, "226,60"},
    };
    for (const Caso& c : casi) {
        Backend b;
        seed_qe_bills(b);
        riga_qe(b, "c", 1, 1000, 22, 0, 30);
        riga_qe(b, "c", 1, 100, 22, 1);
        riga_qe(b, "c", 1, 500, 10);
        riga_qe(b, "v", 1, 800, 22);
        b.exec("UPDATE projects SET ribasso_pct=" + Json(c.ribasso).dump() +
               ", manodopera_senza_ribasso=" + (c.manodopera_fuori ? "1" : "0"));
        // Asked before any VAT sum exists, so the rates come from the rows alone, in ascending
        // order although the 22 % rows went in first.
        EXPECT_EQ(b.ok_json("aliquote_del_progetto", R"({"projectId":"p"})"), c.aliquote) << c.nome;
        b.ok("create_qe_somma",
             R"({"projectId":"p","descrizione":"IVA 22","importo":0,"ivaPct":22})");
        b.ok("create_qe_somma",
             R"({"projectId":"p","descrizione":"IVA 10","importo":0,"ivaPct":10})");
        const Json got = qe(b);
        EXPECT_EQ(got["somme"][0]["importo"], c.iva22) << c.nome;
        EXPECT_EQ(got["somme"][1]["importo"], c.iva10) << c.nome;
        EXPECT_EQ(got["totale"], c.totale) << c.nome;
        // The paper prints the screen's VAT.
        const std::filesystem::path pdf = b.dir / "qe.pdf";
        b.ok("export_quadro_economico_pdf", Json{{"projectId", "p"}, {"outPath", pdf}}.dump());
        const std::string carta = pdftest::text_of(pdf);
        // The match needs the description and the amount side by side in the extracted text, with
        // one blank between them.
        EXPECT_TRUE(carta.contains(std::string("IVA 22 ") + c.iva22_carta)) << c.nome << "\n"
                                                                            << carta;
        // The taxable amounts must add up to the net contract: 450 + 1,000 = 1,450, or 1,480 when
        // labour is left out of the discount.
        if (c.ribasso > 0) {
            EXPECT_EQ(got["ribasso"]["contratto"]["netto"].get<double>(),
                      c.aliquote[0][1].get<double>() + c.aliquote[1][1].get<double>())
                << c.nome;
        }
    }

    // The cent the rounding by rate leaves over goes to the rate with the most subject to the
    // discount (the first of equals): 0,15 at 10 % is 0,02 off, where 0,01 off at each of three
    // rates would be 0,03.
    Backend b;
    seed_qe_bills(b);
    riga_qe(b, "c", 1, 0.05, 4);
    riga_qe(b, "c", 1, 0.05, 10);
    riga_qe(b, "c", 1, 0.05, 22);
    b.exec("UPDATE projects SET ribasso_pct=10");
    // 10 % of 0.05 is 0.005, rounded to 0.01 at each rate. The cent too many goes back to 4 %, the
    // first of three equals, so 0.05 + 0.04 + 0.04 = 0.13, which is 0.15 less 0.02.
    EXPECT_EQ(b.ok_json("aliquote_del_progetto", R"({"projectId":"p"})"),
              Json::parse("[[4,0.05],[10,0.04],[22,0.04]]"));
    // An unknown project gives an empty list, where create_qe_somma reports an error.
    EXPECT_EQ(b.ok_json("aliquote_del_progetto", R"({"projectId":"nessuno"})"), Json::array());
}

}  // namespace
