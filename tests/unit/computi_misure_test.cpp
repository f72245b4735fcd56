// Measurement lines through the command table, on a real database file.
#include "commands/computi_misure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_test_support.h"

namespace {

using cmdtest::Backend;

// Checks that a row's quantity stays equal to the sum of its measurement lines. Creating, updating
// or deleting a line replies with the new sum, and the tests read the same figure back from the
// row. The seeded row starts at quantity 7 without lines, a figure that no test expects, so a sum
// that was not recomputed shows up. The refusal tests then count the lines to see that a failed
// command stored or removed nothing.
void seed_measured_row(Backend& b) {
    b.exec(R"SQL(
        INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','P','t','t');
        INSERT INTO computi (id, project_id, titolo) VALUES ('c','p','C');
        INSERT INTO righe_computo (id, computo_id, descrizione, qty) VALUES ('r','c','R',7);
    )SQL");
}

// Returns the reply as text, so the comparisons also fix how the number is written: "3.0" passes
// where "3" would not.
std::string create_misura(Backend& b, const Json& input, const char* riga = "r") {
    return b.ok("create_misura", Json{{"rigaId", riga}, {"input", input}}.dump());
}

TEST(Misure, EachLineQuantityFollowsTheFactorRule) {
    struct Case {
        Json input;
        std::string reply;  // the row's quantity with this one line
    };
    // A missing or null factor is skipped, while a typed 0 counts and makes the line zero: 2 × 1.5
    // × 3 = 9 with larg null, but 0 × 5 = 0. A line with no factor at all is worth 0, not 1, and
    // negating it must not give "-0.0".
    const std::vector<Case> cases = {
        {Json::object(), "0.0"},
        {{{"negativo", true}}, "0.0"},
        {{{"parti", 3}}, "3.0"},
        {{{"lung", 2.5}, {"negativo", true}}, "-2.5"},
        {{{"parti", 0}, {"lung", 5}}, "0.0"},
        {{{"parti", 2}, {"lung", 1.5}, {"larg", nullptr}, {"hpeso", 3}}, "9.0"},
    };
    for (const Case& c : cases) {
        // A new database for each case, so that the sum holds this one line alone.
        Backend b;
        seed_measured_row(b);
        EXPECT_EQ(create_misura(b, c.input), c.reply) << c.input.dump();
        EXPECT_EQ(b.ok_json("list_righe", R"({"computoId":"c"})")[0]["qty"].dump(), c.reply);
    }
}

TEST(Misure, CreateUpdateDeleteKeepRowQuantityAndPositions) {
    Backend b;
    seed_measured_row(b);
    EXPECT_EQ(b.ok("list_misure", R"({"rigaId":"r"})"), "[]");
    EXPECT_EQ(create_misura(b, {{"descrizione", "a"}, {"lung", 0.1}}), "0.1");
    // The row's quantity is the decimal sum of its partials, never the binary one
    // (0.30000000000000004).
    EXPECT_EQ(create_misura(b, {{"lung", 0.2}}), "0.3");
    EXPECT_EQ(b.ok_json("list_righe", R"({"computoId":"c"})")[0]["qty"].dump(), "0.3");
    Json misure = b.ok_json("list_misure", R"({"rigaId":"r"})");
    ASSERT_EQ(misure.size(), 2u);
    const std::string id0 = misure[0]["id"];
    EXPECT_EQ(misure[0].dump(), Json::parse(R"({"id":")" + id0 +
                                            R"(","rigaId":"r","descrizione":"a","parti":null,)"
                                            R"("lung":0.1,"larg":null,"hpeso":null,)"
                                            R"("negativo":false,"posizione":0})")
                                    .dump());

    // A new line goes after the largest position, gaps are kept.
    b.exec("UPDATE misure SET posizione=4 WHERE id='" + misure[1]["id"].get<std::string>() + "'");
    // m1 has no factors and adds nothing, so the next sum is 0.1 + 0.2 + 1 = 1.3. The new line
    // lands at 4 + 1 = 5; numbering by the count of lines would give 3.
    b.exec("INSERT INTO misure (id, riga_id, posizione) VALUES ('m1','r',1)");
    EXPECT_EQ(create_misura(b, {{"parti", 1}}), "1.3");
    EXPECT_EQ(b.ok_json("list_misure", R"({"rigaId":"r"})")[3]["posizione"], 5);

    // An update never moves a line; its reply is the row's new sum.
    EXPECT_EQ(b.ok("update_misura",
                   Json{{"id", id0}, {"input", {{"parti", 10}, {"negativo", true}}}}.dump()),
              "-8.8");
    misure = b.ok_json("list_misure", R"({"rigaId":"r"})");
    EXPECT_EQ(misure[0]["id"], id0);
    EXPECT_EQ(misure[0]["posizione"], 0);
    EXPECT_TRUE(misure[0]["descrizione"].is_null());

    // The list was read before the loop, so the deletions do not disturb it. The sums go 1.2, 1.2,
    // 1.0 and 0.0.
    for (const Json& m : misure) {
        const std::string reply = b.ok("delete_misura", Json{{"id", m["id"]}}.dump());
        EXPECT_EQ(reply, b.ok_json("list_righe", R"({"computoId":"c"})")[0]["qty"].dump());
    }
    // Deleting the last line leaves the quantity at zero; it does not go back to the seeded 7.
    EXPECT_EQ(b.query_text("SELECT qty FROM righe_computo"), "0.0");
}

TEST(Misure, RefusalsChangeNothing) {
    Backend b;
    seed_measured_row(b);
    EXPECT_EQ(create_misura(b, {{"parti", 2}}), "2.0");
    const std::string id = b.ok_json("list_misure", R"({"rigaId":"r"})")[0]["id"];
    // A factor beyond 10^15 is refused as a number field refuses it.
    const std::string fattore =
        "errore: «1e+200» è fuori dall’intervallo ammesso (±10¹⁵): il campo torna al valore "
        "precedente";
    // The message names the single factor, so the refusal comes before the product, which would
    // overflow a double.
    EXPECT_EQ(b.error("create_misura", R"({"rigaId":"r","input":{"parti":1e200,"lung":1e200}})"),
              fattore);
    EXPECT_EQ(b.error("update_misura",
                      Json{{"id", id}, {"input", {{"parti", 1e200}, {"lung", 1e200}}}}.dump()),
              fattore);
    // Two lines within it whose sum is beyond: the second is refused and not stored.
    EXPECT_EQ(create_misura(b, {{"parti", 6e14}}), "600000000000002.0");
    // 2 + 6e14 + 6e14 is about 1.2e15, beyond the limit, though each factor is within it.
    EXPECT_NE(b.error("create_misura", R"({"rigaId":"r","input":{"parti":6e14}})")
                  .find("supera 10¹⁵ in valore assoluto"),
              std::string::npos);
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM misure"), 2);
    EXPECT_EQ(b.error("update_misura", R"({"id":"x","input":{}})"),
              "risorsa non trovata: misura x");
    EXPECT_EQ(b.error("delete_misura", R"({"id":"x"})"), "risorsa non trovata: misura x");
    EXPECT_EQ(b.error("create_misura", R"({"rigaId":"manca","input":{"parti":1}})"),
              "risorsa non trovata: riga manca");
    EXPECT_EQ(b.error("create_misura", R"({"rigaId":"r","input":{"parti":"2"}})"),
              "invalid args `input` for command `create_misura`: invalid type: string \"2\", "
              "expected f64");
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM misure"), 2);
}

TEST(Misure, AFailedRecomputeLeavesTheLinesAsTheyWere) {
    Backend b;
    seed_measured_row(b);
    EXPECT_EQ(create_misura(b, {{"parti", 2}}), "2.0");
    // The trigger is created after the first line is stored, so from here on writing the row's
    // quantity fails. Adding or deleting a line must then be undone together with it, or the lines
    // and the quantity would disagree.
    b.exec(
        "CREATE TRIGGER rifiuta BEFORE UPDATE OF qty ON righe_computo BEGIN SELECT RAISE(ABORT, "
        "'no'); END");
    EXPECT_EQ(b.error("create_misura", R"({"rigaId":"r","input":{"parti":3}})"),
              "errore database: no");
    const std::string id = b.ok_json("list_misure", R"({"rigaId":"r"})")[0]["id"];
    EXPECT_EQ(b.error("delete_misura", Json{{"id", id}}.dump()), "errore database: no");
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM misure"), 1);
    EXPECT_EQ(b.query_text("SELECT qty FROM righe_computo"), "2.0");
}

}  // namespace
