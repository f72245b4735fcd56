// Condominium cost sharing: the sharing itself over units in memory, and the commands through
// the command table on a real database file.
#include "riparto/riparto.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "command_test_support.h"
#include "commands/riparto.h"

namespace {

using cmdtest::Backend;

// One unit as a row of a case table. The defaults describe a served, non-exclusive unit with no
// use figure and no height, so a case spells out just the fields it is about. Rows are filled by
// position: a new field belongs at the end.
struct U {
    const char* nome;
    double millesimi;
    double uso = 0;
    double altezza = 0;
    bool serve = true;
    bool esclusivo = false;
};

// The values are matched to UnitaRiparto by position, so the order here must follow the order of
// its fields. Ids and owners are derived from the name, which keeps them distinct as long as the
// names in a case are.
std::vector<UnitaRiparto> units(const std::vector<U>& us) {
    std::vector<UnitaRiparto> out;
    for (const U& u : us)
        out.push_back({std::string("id-") + u.nome, u.nome, std::string("owner ") + u.nome,
                       u.millesimi, u.uso, u.altezza, u.serve, u.esclusivo});
    return out;
}

// Rounds instead of cutting, because a product can fall just short of the whole number: 0.29 * 100
// gives 28.999999999999996, which a cast would turn into 28.
long long cents(double euro) {
    return std::llround(euro * 100.0);
}

// "A=50001*@500 B=30000@300 | rip.avviso.parziale": each share in cents, a star when it took a
// leftover cent, its base; then the warnings.
std::string render(const CalcoloRiparto& c) {
    std::string out;
    for (const QuotaRiparto& q : c.quote) {
        if (!out.empty()) out += ' ';
        // %g prints at most six significant digits, so 32 bytes are ample. It also drops trailing
        // zeros: the "@296.3" expected below stands for a base of 296.30, already rounded to two
        // decimals by the sharing, as 296.296 would print in full.
        char base[32];
        std::snprintf(base, sizeof base, "%g", q.base);
        out += q.nome + "=" + std::to_string(cents(q.importo)) + (q.arrotondata ? "*" : "") + "@" +
               base;
    }
    // The bar is printed even with no shares and no warnings, so an empty sharing reads " |"
    // followed by its warnings, and a normal one ends in "|".
    out += " |";
    for (const std::string& a : c.avvisi) out += " " + a;
    return out;
}

// atteso is compared with the text made by render. distribuiti is the number of leftover cents
// handed out and stays 0 where the division comes out even or nothing is shared.
struct CasoRiparto {
    const char* nome;
    const char* criterio;
    double spesa;
    std::vector<U> unita;
    const char* atteso;
    long long distribuiti = 0;
};

// Each share is cut down to whole cents, then the missing cents go one by one to the largest
// fractions. On equal fractions the earlier unit wins: 10000 cents over three equal uses give 3333
// each, and the first takes the last one. Cutting goes downwards for negative amounts too: -10001
// cents in two halves of -5000.5 become -5001 each, and A gets one cent back, hence -5000 with the
// star.
TEST(ShareRiparto, SharesToTheCentByCriterion) {
    // Two worked cases. Roof terrace, 90000 cents: the exclusive unit A bears a third, 30000; the
    // other 60000 go by thousandths over B and C, 33333.33 and 26666.67, so C takes the leftover
    // cent. Stairs, 100000 cents: half by thousandths and half by height, so A is due 20000 +
    // 50000 * 3/18 = 28333.33. The thousandths add up to 1000 wherever a case gives any, so the
    // warning rip.avviso.millesimi appears just where they are all zero.
    const std::vector<CasoRiparto> casi = {
        {"leftover cent to the largest fraction",
         "millesimi",
         1000.01,
         {{"A", 500}, {"B", 300}, {"C", 200}},
         "A=50001*@500 B=30000@300 C=20000@200 |",
         1},
        {"equal fractions: first unit",
         "uso",
         100,
         {{"A", 400, 200}, {"B", 300, 200}, {"C", 300, 200}},
         "A=3334*@200 B=3333@200 C=3333@200 |",
         1},
        {"roof terrace: a third and two thirds",
         "lastrico",
         900,
         {{"A", 100, 0, 0, true, true}, {"B", 500}, {"C", 400}},
         "A=30000@333.33 B=33333@370.37 C=26667*@296.3 |",
         1},
        {"stairs: half value, half height",
         "scale",
         1000,
         {{"A", 400, 0, 3}, {"B", 300, 0, 6}, {"C", 300, 0, 9}},
         "A=28333@283.33 B=31667*@316.67 C=40000@400 |",
         1},
        {"excluded unit",
         "millesimi",
         700,
         {{"A", 400}, {"B", 300, 0, 0, false}, {"C", 300}},
         "A=40000@400 C=30000@300 | rip.avviso.parziale"},
        {"no weights",
         "millesimi",
         100,
         {{"A", 0}, {"B", 0}},
         " | rip.avviso.millesimi rip.avviso.noPesi"},
        {"no units", "uso", 100, {}, " | rip.avviso.noUso"},
        {"negative expense",
         "millesimi",
         -100.01,
         {{"A", 500}, {"B", 500}},
         "A=-5000*@500 B=-5001@500 |",
         1},
        {"expense of zero",
         "millesimi",
         0,
         {{"A", 500}, {"B", 300}, {"C", 200}},
         "A=0@500 B=0@300 C=0@200 |"},
        {"expense rounded to cents first",
         "millesimi",
         1234.565,
         {{"A", 500}, {"B", 500}},
         "A=61729*@500 B=61728@500 |",
         1},
        {"capital letter is not a criterion",
         "Millesimi",
         10,
         {{"A", 600}, {"B", 400}},
         "A=600@600 B=400@400 |"},
        {"roof terrace, only exclusive units served",
         "lastrico",
         10,
         {{"A", 500, 0, 0, true, true}, {"B", 500, 0, 0, false, false}},
         " | rip.avviso.parziale rip.avviso.noLastrico"},
        {"roof terrace, every served unit exclusive",
         "lastrico",
         10,
         {{"A", 500, 0, 0, true, true}, {"B", 500, 0, 0, true, true}},
         " | rip.avviso.noLastrico"},
        {"stairs without heights",
         "scale",
         10,
         {{"A", 500}, {"B", 500}},
         " | rip.avviso.noAltezze"},
        {"use table empty", "uso", 10, {{"A", 500}, {"B", 500}}, " | rip.avviso.noUso"},
        {"served unit of weight zero is not listed",
         "millesimi",
         1000,
         {{"A", 0}, {"B", 600}, {"C", 400}},
         "B=60000@600 C=40000@400 |"},
        // A negative figure weighs nothing: the others share the whole expense.
        {"negative thousandths weigh nothing",
         "millesimi",
         1000,
         {{"A", -100}, {"B", 600}, {"C", 500}},
         "B=54545@600 C=45455*@500 |",
         1},
        {"negative height weighs nothing",
         "scale",
         100,
         {{"A", 500, 0, -3}, {"B", 500, 0, 3}},
         "A=2500@250 B=7500@750 |"},
    };
    for (const CasoRiparto& c : casi) {
        const std::vector<UnitaRiparto> us = units(c.unita);
        Riparto r;
        r.id = "r";
        r.criterio = c.criterio;
        r.spesa = c.spesa;
        const CalcoloRiparto got = share_riparto(r, us);
        EXPECT_EQ(render(got), c.atteso) << c.nome;
        EXPECT_EQ(got.centesimi_distribuiti, c.distribuiti) << c.nome;
        // With shares the total must equal the expense after its rounding to cents, which is why
        // got.spesa is compared and not the figure of the case: 1234.565 becomes 1234.57. With no
        // shares the total is 0, whatever the expense.
        if (!got.quote.empty())
            EXPECT_EQ(cents(got.totale), cents(got.spesa)) << c.nome;
        else
            EXPECT_EQ(got.totale, 0.0) << c.nome;
    }
}

TEST(ShareRiparto, ResultCarriesCriterionTextsAndCounts) {
    Riparto r;
    r.id = "r1";
    r.titolo = "Scala";
    // An empty criterion falls back to the thousandths, and the result carries the resolved name,
    // not the empty text.
    r.criterio = "";
    r.spesa = 700;
    const CalcoloRiparto c =
        share_riparto(r, units({{"A", 400}, {"B", 300.0004, 0, 0, false}, {"C", 300}}));
    EXPECT_EQ(c.criterio, "millesimi");
    EXPECT_EQ(c.criterio_chiave, "rip.criterio.millesimi");
    EXPECT_EQ(c.norma, "art. 1123 c. 1 c.c.");
    // B is not served, so it counts as excluded and brings the single warning below. Its 300.0004
    // still enters the sum of the thousandths, 1000.0004 before rounding.
    EXPECT_EQ(c.escluse, 1);
    EXPECT_EQ(c.somma_millesimi, 1000.0);  // rounded to 3 decimals, the excluded unit counted
    EXPECT_EQ(c.avvisi, std::vector<std::string>{"rip.avviso.parziale"});

    // The last row has a leading blank: names are matched exactly, without trimming, and what is
    // not recognised falls back to the thousandths.
    for (auto [crit, chiave, norma] :
         {std::tuple{"uso", "rip.criterio.uso", "art. 1123 c. 2 c.c."},
          std::tuple{"scale", "rip.criterio.scale", "art. 1124 c.c."},
          std::tuple{"lastrico", "rip.criterio.lastrico", "art. 1126 c.c."},
          std::tuple{" uso", "rip.criterio.millesimi", "art. 1123 c. 1 c.c."}}) {
        const CriterioTesti& t = criterio_testi(parse_criterio(crit));
        EXPECT_EQ(t.chiave, chiave) << crit;
        EXPECT_EQ(t.norma, norma) << crit;
    }
}

// Whatever the figures, the listed shares add up to the expense to the cent.
TEST(ShareRiparto, ListedSharesAlwaysAddUpToTheExpense) {
    // The seed is fixed, so a failing case number leads back to the same figures on the next run
    // with the same library.
    std::mt19937 gen(57);
    // The range reaches below zero so that negative weights, which must count as nothing, turn up
    // among the valid ones.
    std::uniform_real_distribution<double> fig(-50.0, 400.0);
    std::uniform_int_distribution<int> n_units(1, 12);
    std::uniform_int_distribution<int> coin(0, 3);
    const char* criteri[] = {"millesimi", "uso", "scale", "lastrico"};
    for (int k = 0; k < 2000; ++k) {
        std::vector<UnitaRiparto> us;
        const int n = n_units(gen);
        // About three units in four are served and one in four is exclusive, so the sharing also
        // meets mixtures of excluded and exclusive units.
        for (int i = 0; i < n; ++i)
            us.push_back({"u" + std::to_string(i), "", "", std::round(fig(gen) * 1000) / 1000,
                          fig(gen), fig(gen) / 10, coin(gen) != 0, coin(gen) == 0});
        Riparto r;
        // Takes the four criteria in turn, 500 cases each.
        r.criterio = criteri[k % 4];
        r.spesa = std::round(fig(gen) * 1e5) / 100;  // whole cents, either sign
        const CalcoloRiparto c = share_riparto(r, us);
        // When no served unit has a usable weight there is nothing to share and no sum to check.
        if (c.quote.empty()) continue;
        // Added up in whole cents, so that errors of floating-point addition cannot hide or fake a
        // missing cent.
        long long sum = 0;
        for (const QuotaRiparto& q : c.quote) sum += cents(q.importo);
        ASSERT_EQ(sum, cents(c.spesa)) << "case " << k << " " << r.criterio;
        ASSERT_EQ(cents(c.totale), cents(c.spesa)) << "case " << k;
    }
}

// ---- Commands on a real file --------------------------------------------------------------------

void seed_riparto_project(Backend& b) {
    // The tests below assume the project id "p"; the other columns are just filled in.
    b.exec("INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','P','t','t')");
}

// Taking a Json lets a caller pass a braced list of pairs, which becomes an object.
std::string riparto_args(const Json& j) {
    return j.dump();
}

TEST(RipartoCommands, CreateGivesEmptyRecordsAtTheEndOfTheList) {
    Backend b;
    seed_riparto_project(b);
    // A random UUID in lower case: the version digit must be 4 and the first digit of the fourth
    // group one of 8, 9, a, b.
    const std::regex uuid4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

    Json u = b.ok_json("create_unita", R"({"projectId":"p"})");
    EXPECT_TRUE(std::regex_match(u["id"].get<std::string>(), uuid4)) << u;
    // Compared as text and not as Json, so the order of the keys and the form of the numbers, 0.0
    // for an amount and 0 for a position, are fixed as well.
    EXPECT_EQ(b.ok("list_unita", R"({"projectId":"p"})"),
              R"([{"id":")" + u["id"].get<std::string>() +
                  R"(","projectId":"p","nome":"","proprietario":"","millesimi":0.0,)"
                  R"("millesimiUso":0.0,"altezza":0.0,"posizione":0}])");
    b.exec(
        "UPDATE condominio_unita SET posizione=5; "
        "INSERT INTO condominio_unita (id, project_id, posizione) VALUES ('x','p',1)");
    // The new position is the highest one plus one, not the number of units: with 5 and 1 stored
    // it is 6, where counting would give 2.
    EXPECT_EQ(b.ok_json("create_unita", R"({"projectId":"p"})")["posizione"], 6);

    Json r = b.ok_json("create_riparto", R"({"projectId":"p"})");
    EXPECT_TRUE(std::regex_match(r["id"].get<std::string>(), uuid4)) << r;
    EXPECT_EQ(b.ok("list_riparti", R"({"projectId":"p"})"),
              R"([{"id":")" + r["id"].get<std::string>() +
                  R"(","projectId":"p","titolo":"","criterio":"millesimi","computoId":null,)"
                  R"("spesa":0.0,"delibera":"","note":"","posizione":0}])");
    // The first riparto took position 0; units and riparti are numbered separately, since units
    // already reach 6 here.
    EXPECT_EQ(b.ok_json("create_riparto", R"({"projectId":"p"})")["posizione"], 1);

    for (const char* cmd : {"create_unita", "create_riparto"})
        EXPECT_EQ(b.error(cmd, R"({"projectId":"nope"})"), "risorsa non trovata: progetto nope");
}

TEST(RipartoCommands, UpdatesTakeDefaultsAndRefuseWrongTypes) {
    Backend b;
    seed_riparto_project(b);
    b.exec(
        "INSERT INTO condominio_unita (id, project_id, nome, proprietario, millesimi, "
        "millesimi_uso, altezza) VALUES ('u','p','A','Rossi',500,200,3); "
        "INSERT INTO riparti (id, project_id) VALUES ('r','p')");

    // A key the input does not know, "extra", is ignored and does not make the update fail.
    b.ok("update_unita",
         R"({"id":"u","input":{"nome":"B","proprietario":"Bianchi","millesimi":1.5,)"
         R"("millesimiUso":2,"altezza":3.25,"extra":true}})");
    EXPECT_EQ(b.ok_json("list_unita", R"({"projectId":"p"})")[0]["altezza"], 3.25);
    // Text for a number, null for a number, a number for text: each is refused with a message that
    // names the input, and nothing is converted.
    for (const char* bad : {R"({"millesimi":"12"})", R"({"altezza":null})", R"({"nome":7})"}) {
        const std::string msg =
            b.error("update_unita", std::string(R"({"id":"u","input":)") + bad + "}");
        EXPECT_NE(msg.find("`input`"), std::string::npos) << msg;
    }
    // Still the name from the good update, so the refused ones wrote nothing.
    EXPECT_EQ(b.query_text("SELECT nome FROM condominio_unita WHERE id='u'"), "B");
    // An update replaces the whole record: a field left out goes back to its default instead of
    // keeping its value. A caller that changes one field has to send the others too.
    b.ok("update_unita", R"({"id":"u","input":{}})");
    EXPECT_EQ(b.query_int("SELECT count(*) FROM condominio_unita WHERE id='u' AND nome='' AND "
                          "proprietario='' AND millesimi=0 AND millesimi_uso=0 AND altezza=0"),
              1);

    // What is stored is the resolved criterion, so "Uso" with a capital is saved as "millesimi".
    // The row with computoId must stay last, because the check after the loop reads what it left.
    const std::vector<std::pair<std::string, const char*>> criteri = {
        {R"({"criterio":"Uso"})", "millesimi"},
        {R"({"criterio":""})", "millesimi"},
        {R"({})", "millesimi"},
        {R"({"criterio":"lastrico"})", "lastrico"},
        {R"({"criterio":"scale","computoId":"c9"})", "scale"},
    };
    for (const auto& [input, stored] : criteri) {
        b.ok("update_riparto", R"({"id":"r","input":)" + input + "}");
        EXPECT_EQ(b.query_text("SELECT criterio FROM riparti WHERE id='r'"), stored) << input;
    }
    // The test creates no computo "c9"; the id is stored as given.
    EXPECT_EQ(b.query_text("SELECT computo_id FROM riparti WHERE id='r'"), "c9");
    // Unlike the figures of a unit, computoId may be null, and that clears the stored id.
    b.ok("update_riparto", R"({"id":"r","input":{"computoId":null,"titolo":"T","spesa":12.5}})");
    const Json r = b.ok_json("list_riparti", R"({"projectId":"p"})")[0];
    EXPECT_TRUE(r["computoId"].is_null());
    EXPECT_EQ(r["titolo"], "T");
    EXPECT_EQ(r["spesa"], 12.5);
    EXPECT_NE(b.error("update_riparto", R"({"id":"r","input":{"spesa":"1"}})").find("`input`"),
              std::string::npos);

    // Unknown ids change nothing and succeed.
    b.ok("update_unita", R"({"id":"ghost","input":{"nome":"Z"}})");
    b.ok("update_riparto", R"({"id":"ghost","input":{}})");
    b.ok("delete_unita", R"({"id":"ghost"})");
    b.ok("delete_riparto", R"({"id":"ghost"})");
    EXPECT_EQ(b.query_int("SELECT count(*) FROM condominio_unita"), 1);
    EXPECT_EQ(b.query_int("SELECT count(*) FROM riparti"), 1);
}

TEST(RipartoCommands, ExceptionRowsExistOnlyForExceptions) {
    Backend b;
    seed_riparto_project(b);
    b.exec(
        "INSERT INTO condominio_unita (id, project_id, nome, millesimi, posizione) VALUES "
        "('a','p','A',400,0), ('b','p','B',300,1), ('c','p','C',300,2); "
        "INSERT INTO riparti (id, project_id, spesa) VALUES ('r','p',700), ('s','p',10)");
    // Uses call, which hands back the answer either way, so the same helper serves the accepted
    // settings and the refused one.
    auto set = [&](const char* unita, bool serve, bool esclusivo, const char* rip = "r") {
        return b.call("set_riga_riparto", riparto_args({{"ripartoId", rip},
                                                        {"unitaId", unita},
                                                        {"serve", serve},
                                                        {"usoEsclusivo", esclusivo}}));
    };
    EXPECT_EQ(b.ok("righe_riparto", R"({"ripartoId":"r"})"), "[]");
    // Served and not exclusive is the ordinary state, so setting it on a unit without a row must
    // not create one.
    EXPECT_TRUE(set("a", true, false).ok);
    EXPECT_EQ(b.query_int("SELECT count(*) FROM riparto_unita"), 0);

    EXPECT_TRUE(set("b", false, true).ok);
    EXPECT_EQ(b.ok("righe_riparto", R"({"ripartoId":"r"})"),
              R"([{"unitaId":"b","serve":false,"usoEsclusivo":true}])");
    // The id is kept to show that a second setting changes the existing row in place instead of
    // replacing it.
    const auto id = b.query_text("SELECT id FROM riparto_unita");
    EXPECT_TRUE(set("b", false, false).ok);
    EXPECT_EQ(b.query_text("SELECT id FROM riparto_unita"), id);
    // Puts both flags in one number: 0 means both are off, while serve alone would give 10 and
    // uso_esclusivo alone 1.
    EXPECT_EQ(b.query_int("SELECT serve * 10 + uso_esclusivo FROM riparto_unita"), 0);

    // The stored row reaches the calculation: B is left out and the sharing is marked as partial.
    const Json c = b.ok_json("calcola_riparto", R"({"ripartoId":"r"})");
    EXPECT_EQ(c["escluse"], 1);
    EXPECT_EQ(c["avvisi"], Json::array({"rip.avviso.parziale"}));

    // Back to the ordinary state, so the row has to disappear, not stay with ordinary values.
    EXPECT_TRUE(set("b", true, false).ok);
    EXPECT_EQ(b.ok("righe_riparto", R"({"ripartoId":"r"})"), "[]");

    const Answer missing = set("ghost", false, false);
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.body, "risorsa non trovata: unità ghost");

    // A unit leaves every riparto with its exception rows; a riparto leaves the units alone.
    EXPECT_TRUE(set("c", false, false).ok);
    EXPECT_TRUE(set("c", false, false, "s").ok);
    EXPECT_TRUE(set("a", true, true, "s").ok);
    // Unit "c" has a row in both riparti and loses both. The row of "a" in "s" is still there, and
    // it goes with "s" below, which leaves no rows and the two units "a" and "b".
    b.ok("delete_unita", R"({"id":"c"})");
    EXPECT_EQ(b.query_int("SELECT count(*) FROM riparto_unita WHERE unita_id='c'"), 0);
    b.ok("delete_riparto", R"({"id":"s"})");
    EXPECT_EQ(b.query_int("SELECT count(*) FROM riparto_unita"), 0);
    EXPECT_EQ(b.query_int("SELECT count(*) FROM condominio_unita"), 2);
}

TEST(RipartoCommands, CalcolaRipartoAnswersTheSharing) {
    Backend b;
    seed_riparto_project(b);
    // The units are inserted as C, A, B, so the order A, B, C in the answer can come from
    // posizione alone.
    b.exec(
        "INSERT INTO condominio_unita (id, project_id, nome, proprietario, millesimi, "
        "posizione) VALUES ('c','p','C','Verdi',200,2), ('a','p','A','Rossi',500,0), "
        "('b','p','B','Bianchi',300,1); "
        "INSERT INTO riparti (id, project_id, titolo, spesa) VALUES ('r','p','Scala',1000.01)");
    // The whole answer is compared as text, which fixes the names and order of the keys for
    // whoever reads it. The figures are 100001 cents over 500, 300 and 200, with the leftover cent
    // to A.
    EXPECT_EQ(b.ok("calcola_riparto", R"({"ripartoId":"r"})"),
              R"({"id":"r","titolo":"Scala","criterio":"millesimi",)"
              R"("criterioChiave":"rip.criterio.millesimi","norma":"art. 1123 c. 1 c.c.",)"
              R"("spesa":1000.01,"quote":[)"
              R"({"unitaId":"a","nome":"A","proprietario":"Rossi","base":500.0,"importo":500.01,)"
              R"("arrotondata":true},)"
              R"({"unitaId":"b","nome":"B","proprietario":"Bianchi","base":300.0,"importo":300.0,)"
              R"("arrotondata":false},)"
              R"({"unitaId":"c","nome":"C","proprietario":"Verdi","base":200.0,"importo":200.0,)"
              R"("arrotondata":false}],)"
              R"("totale":1000.01,"centesimiDistribuiti":1,"sommaMillesimi":1000.0,"escluse":0,)"
              R"("avvisi":[]})");
    EXPECT_EQ(b.error("calcola_riparto", R"({"ripartoId":"ghost"})"),
              "risorsa non trovata: record ghost");
    // A stored row of another project's unit is ignored.
    b.exec(
        "INSERT INTO projects (id, name, created_at, updated_at) VALUES ('q','Q','t','t');"
        "INSERT INTO condominio_unita (id, project_id, millesimi) VALUES ('z','q',1);"
        "INSERT INTO riparto_unita (id, riparto_id, unita_id, serve) VALUES ('x','r','z',0)");
    // The row says that "z" is not served, yet nothing is counted as excluded, because "z" is not
    // among the units of project "p".
    EXPECT_EQ(b.ok_json("calcola_riparto", R"({"ripartoId":"r"})")["escluse"], 0);
}

// The units of a project are kept between calculations; no change made since may be missed:
// one made by a command, one committed by another connection to the file, one still
// uncommitted in the caller's transaction, and one rolled back.
TEST(RipartoCommands, KeptUnitsNeverHideAChange) {
    Backend b;
    seed_riparto_project(b);
    b.exec(
        "INSERT INTO condominio_unita (id, project_id, nome, millesimi, posizione) VALUES "
        "('a','p','A',500,0), ('b','p','B',500,1); "
        "INSERT INTO riparti (id, project_id, spesa) VALUES ('r','p',100), ('s','p',10)");
    // Goes through the command table and puts the names and cents on one line, so a changed
    // weight, a missing unit and a wrong order all show in one comparison.
    const auto importi = [&](const char* riparto) {
        std::string out;
        const Json c = b.ok_json("calcola_riparto", Json{{"ripartoId", riparto}}.dump());
        for (const Json& q : c["quote"])
            out += q["nome"].get<std::string>() + "=" + std::to_string(cents(q["importo"])) + " ";
        return out;
    };
    // This first calculation matters for what follows: there must be units kept from before for
    // the later changes to be missed.
    EXPECT_EQ(importi("r"), "A=5000 B=5000 ");
    EXPECT_EQ(importi("s"), "A=500 B=500 ");  // the same units, for another riparto

    // Weights 300 and 500 over 10000 cents give 3750 and 6250; the old units would still give 5000
    // each.
    b.ok("update_unita", R"({"id":"a","input":{"nome":"A","millesimi":300}})");
    EXPECT_EQ(importi("r"), "A=3750 B=6250 ");

    {
        // A separate connection to the same file, so the insert does not pass through the
        // backend's own commands. The block closes it before the next calculation, and the
        // statement, run outside a transaction, is committed at once.
        db::Connection other =
            db::open_connection((b.app.paths.data_dir / "tarvomelin.sqlite").string()).value();
        dbtest::exec_or_throw(other.get(),
                              "INSERT INTO condominio_unita (id, project_id, nome, millesimi, "
                              "posizione) VALUES ('c','p','C',200,2)");
    }
    EXPECT_EQ(importi("r"), "A=3000 B=5000 C=2000 ");

    {
        // From here compute_riparto is called directly on the locked connection, since the open
        // transaction has to be on the same connection that calculates. The lock ends with the
        // block, before the command table is used again.
        DbLock lock(*b.app.db);
        sqlite3* conn = lock.conn();
        dbtest::exec_or_throw(conn, "BEGIN; DELETE FROM condominio_unita WHERE id='c'");
        // The deletion is visible on this connection though not yet committed, so two units must
        // come back where the last calculation had three.
        const CalcoloRiparto dentro =
            compute_riparto(conn, lock.statements(), lock.memo(), "r").value();
        EXPECT_EQ(dentro.quote.size(), 2u);
        // SQLite reports 0 while a transaction is open. Had the calculation committed or ended it,
        // the ROLLBACK below would have nothing to undo.
        EXPECT_EQ(sqlite3_get_autocommit(conn), 0);  // the caller's transaction is still open
        dbtest::exec_or_throw(conn, "ROLLBACK");
        // The other direction: units read inside the transaction must not outlive it, or the
        // result would still have two shares after "c" is back.
        EXPECT_EQ(compute_riparto(conn, lock.statements(), lock.memo(), "r")->quote.size(), 3u);
    }
    // The same amounts as before the transaction, this time through the command, with all three
    // units still stored.
    EXPECT_EQ(importi("r"), "A=3000 B=5000 C=2000 ");
    EXPECT_EQ(b.query_int("SELECT count(*) FROM condominio_unita"), 3);
}

}  // namespace
