#include "commands/prezzari_voci.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "command_test_support.h"
#include "db/db.h"
#include "db/index_upkeep.h"
#include "db/ordering.h"
#include "db/ordine_codici.h"

namespace {

using cmdtest::Backend;

struct VociFixture {
    Backend b;
    std::string lib = b.ok_json("create_libreria", R"({"nome":"Mia"})").value("id", "");

    Json create(const Json& input) {
        return b.ok_json("create_voce", Json{{"prezzarioId", lib}, {"input", input}}.dump());
    }
    std::string norms(const std::string& id) {
        return b
            .query_text(
                "SELECT codice_norm || '|' || codice_norm_nz FROM voci_prezzo "
                "WHERE id='" +
                id + "'")
            .value_or("NULL");
    }
};

TEST(PrezzariVoci, CreateAndUpdateKeepTheCodeColumns) {
    VociFixture f;
    const std::string text = f.b.ok("create_voce", Json{{"prezzarioId", f.lib},
                                                        {"input",
                                                         {{"codice", "AB.10"},
                                                          {"descrizione", "Scavo"},
                                                          {"um", "m3"},
                                                          {"prezzo", 12.5},
                                                          {"categoria", "c"},
                                                          {"incidenzaMdo", 30}}}}
                                                       .dump());
    const Json v = Json::parse(text);
    const std::string id = v["id"];
    EXPECT_EQ(text, R"({"id":")" + id + R"(","prezzarioId":")" + f.lib +
                        R"(","prezzarioNome":"Mia","codice":"AB.10","descrizione":"Scavo",)"
                        R"("um":"m3","prezzo":12.5,"capitolo":null,"incidenzaMdo":30.0,)"
                        R"("introduzione":null,"tol":null})");
    EXPECT_EQ(f.norms(id), "ab10|ab10");

    const Json updated =
        f.b.ok_json("update_voce",
                    Json{{"id", id}, {"input", {{"codice", "0.5"}, {"descrizione", "S"}}}}.dump());
    EXPECT_EQ(updated["codice"], "0.5");
    EXPECT_EQ(updated["prezzo"], 0.0);
    EXPECT_EQ(updated["incidenzaMdo"], 0.0);
    EXPECT_EQ(f.norms(id), "05|5");
    EXPECT_EQ(f.b.query_text("SELECT categoria FROM voci_prezzo WHERE id='" + id + "'"),
              std::nullopt);

    const Json bare = f.create({{"descrizione", ""}, {"prezzo", 0}});
    EXPECT_EQ(bare["descrizione"], "");
    EXPECT_EQ(bare["codice"], nullptr);
    EXPECT_EQ(f.norms(bare["id"]), "|");

    EXPECT_EQ(f.b.error("update_voce", R"({"id":"zz","input":{"descrizione":"x"}})"),
              "risorsa non trovata: voce zz");
    EXPECT_EQ(f.b.error("create_voce", R"({"prezzarioId":"zz","input":{"descrizione":"x"}})"),
              "risorsa non trovata: prezzario zz");
}

TEST(PrezzariVoci, InputNumbersDefaultOnlyWhenAbsent) {
    VociFixture f;
    const struct {
        const char* input;
        const char* error;
    } cases[] = {
        {R"({"descrizione":"x","prezzo":null})", "invalid type: null, expected f64"},
        {R"({"descrizione":"x","prezzo":"12"})", "invalid type: string \"12\", expected f64"},
        {R"({"descrizione":"x","incidenzaMdo":null})", "invalid type: null, expected f64"},
        {R"({"prezzo":1})", "missing field `descrizione`"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(f.b.error("create_voce",
                            R"({"prezzarioId":")" + f.lib + R"(","input":)" + c.input + "}"),
                  std::string("invalid args `input` for command `create_voce`: ") + c.error);
    EXPECT_EQ(f.b.query_int("SELECT count(*) FROM voci_prezzo"), 0);
}

TEST(PrezzariVoci, ReadOnlyListsRefuseEditsButNotDeletion) {
    VociFixture f;
    const std::string id = f.create({{"codice", "A"}, {"descrizione", "x"}})["id"];
    f.b.exec("UPDATE prezzari SET editable=0 WHERE id='" + f.lib + "'");
    const std::string refused =
        "errore: questo prezzario non è modificabile (solo le librerie personali lo sono)";
    EXPECT_EQ(f.b.error("create_voce",
                        Json{{"prezzarioId", f.lib}, {"input", {{"descrizione", "y"}}}}.dump()),
              refused);
    EXPECT_EQ(f.b.error("update_voce", Json{{"id", id}, {"input", {{"descrizione", "y"}}}}.dump()),
              refused);
    EXPECT_EQ(f.b.query_text("SELECT descrizione FROM voci_prezzo"), "x");
    EXPECT_EQ(f.b.ok("delete_voce", Json{{"id", id}}.dump()), "null");
    EXPECT_EQ(f.b.ok("delete_voce", R"({"id":"none"})"), "null");
    EXPECT_EQ(f.b.query_int("SELECT count(*) FROM voci_prezzo"), 0);
}

// A list in code order comes from the index of the codes' places: a code changed takes its new
// place, and a list whose items have no place yet (an older file, items written by another
// program) is sorted as before until they have one.
TEST(PrezzariVoci, ListInCodeOrderFollowsChangesAndOlderFiles) {
    VociFixture f;
    const std::string primo = f.create({{"codice", "3.01.10"}, {"descrizione", "d"}})["id"];
    for (const char* code : {"3.01.2", "3.1", "3.01", "A.9", "A.10"})
        f.create({{"codice", code}, {"descrizione", "d"}});
    auto codes = [&] {
        std::string out;
        for (const Json& v : f.b.ok_json("list_voci", Json{{"prezzarioId", f.lib}}.dump()))
            out += v["codice"].get<std::string>() + ",";
        return out;
    };
    EXPECT_EQ(codes(), "3.01,3.1,3.01.2,3.01.10,A.9,A.10,");
    EXPECT_EQ(f.b.query_int("SELECT count(*) FROM voci_prezzo WHERE codice_ord IS NULL"), 0);

    // "3.01.10" renamed "B.1": its place goes with the old code, and the next page finds it.
    f.b.ok("update_voce",
           Json{{"id", primo}, {"input", {{"codice", "B.1"}, {"descrizione", "d"}}}}.dump());
    EXPECT_EQ(codes(), "3.01,3.1,3.01.2,A.9,A.10,B.1,");

    // No place at all, as an older file has them: the page places them, in the same order.
    f.b.exec("UPDATE voci_prezzo SET codice_ord = NULL");
    EXPECT_EQ(codes(), "3.01,3.1,3.01.2,A.9,A.10,B.1,");
    EXPECT_EQ(f.b.query_int("SELECT count(*) FROM voci_prezzo WHERE codice_ord IS NULL"), 0);

    // More than a page places at once: sorted as before, with the same answer.
    f.b.exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<2500) "
        "INSERT INTO voci_prezzo (id, prezzario_id, codice, descrizione) SELECT 'z'||i, '" +
        f.lib + "', 'C.' || i, 'd' FROM n");
    const Json lista = f.b.ok_json("list_voci", Json{{"prezzarioId", f.lib}, {"limit", 9}}.dump());
    EXPECT_EQ(lista[5]["codice"], "B.1");
    EXPECT_EQ(lista[6]["codice"], "C.1");
    EXPECT_EQ(lista[8]["codice"], "C.3");
    // The page placed 500 of them: the others wait for the upkeep or the next pages.
    EXPECT_EQ(f.b.query_int("SELECT count(*) FROM voci_prezzo WHERE codice_ord IS NULL"), 2000);

    // The upkeep of the next start places the rest, batch by batch; the order stays.
    db::run_index_upkeep(*f.b.app.db);
    EXPECT_EQ(f.b.query_int("SELECT count(*) FROM voci_prezzo WHERE codice_ord IS NULL"), 0);
    EXPECT_EQ(f.b.ok_json("list_voci", Json{{"prezzarioId", f.lib}, {"limit", 9}}.dump()), lista);

    // Filled a few thousand at a time, up to the number asked for, whatever the list's length.
    f.b.exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<10000) "
        "INSERT INTO voci_prezzo (id, prezzario_id, codice, descrizione) SELECT 'w'||i, '" +
        f.lib + "', 'D.' || i, 'd' FROM n");
    {
        DbLock lock(*f.b.app.db);
        EXPECT_EQ(db::riempi_chiavi_codice(lock.conn(), f.lib, 6000).value(), 6000);
        EXPECT_EQ(db::riempi_chiavi_codice(lock.conn(), f.lib, INT64_MAX).value(), 4000);
        EXPECT_EQ(db::riempi_chiavi_codice(lock.conn(), f.lib, INT64_MAX).value(), 0);
    }
    EXPECT_EQ(f.b.query_int("SELECT count(*) FROM voci_prezzo WHERE codice_ord IS NULL"), 0);
}

// An older file's list at start: its first items get their places before the rest, and the pages
// within them come from the index, in the true code order, while the others wait; a page beyond
// them, or any item added or recoded meanwhile, goes back to the whole sort, with the same order.
TEST(PrezzariVoci, FirstPagesOfAListBeingPlacedKeepTheCodeOrder) {
    VociFixture f;
    f.b.exec(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<2999) "
        "INSERT INTO voci_prezzo (id, prezzario_id, codice, descrizione) SELECT 'z'||i, '" +
        f.lib +
        "', CASE WHEN i % 1000 = 7 THEN NULL ELSE ((i * 7919) % 97) || '.' || "
        "((i * 104729) % 31) || '.' || i END, 'd' FROM n");
    // What the order must be: the items without a code, then the codes as codes.
    auto expected = [&](std::size_t n) {
        std::vector<std::string> all;
        for (long long i = 0; i < 3000; ++i)
            all.push_back(f.b.query_text("SELECT coalesce(codice, '-') FROM voci_prezzo WHERE "
                                         "id='z" +
                                         std::to_string(i) + "'")
                              .value_or("?"));
        std::sort(all.begin(), all.end(), [](const std::string& a, const std::string& b) {
            if ((a == "-") != (b == "-")) return a == "-";
            return db::compare_codici(a, b) < 0;
        });
        all.resize(n);
        return all;
    };
    auto codes = [&](int limit) {
        std::vector<std::string> out;
        for (const Json& v :
             f.b.ok_json("list_voci", Json{{"prezzarioId", f.lib}, {"limit", limit}}.dump()))
            out.push_back(v["codice"].is_null() ? "-" : v["codice"].get<std::string>());
        return out;
    };
    auto placed = [&] {
        return f.b.query_int("SELECT count(*) FROM voci_prezzo WHERE codice_ord IS NOT NULL");
    };
    auto start = [&] {
        // As an older file comes: no item placed; then what the start does.
        f.b.exec("UPDATE voci_prezzo SET codice_ord = NULL");
        EXPECT_EQ(f.b.query_int("SELECT count(*) FROM voci_ordine_prime"), 0);
        DbLock lock(*f.b.app.db);
        db::poni_prime_voci(lock.conn(), 100);
    };

    start();
    EXPECT_EQ(placed(), 100);
    EXPECT_EQ(f.b.query_int("SELECT count(*) FROM voci_ordine_prime"), 1);
    // Within the first ones: from the index, nothing more placed.
    EXPECT_EQ(codes(60), expected(60));
    EXPECT_EQ(placed(), 100);
    // Beyond them: sorted whole, the same order.
    EXPECT_EQ(codes(300), expected(300));

    // An item added with a code before all others, as another program writes it: the bound goes.
    start();
    f.b.exec("INSERT INTO voci_prezzo (id, prezzario_id, codice, descrizione) VALUES ('a', '" +
             f.lib + "', '0.0', 'd')");
    EXPECT_EQ(f.b.query_int("SELECT count(*) FROM voci_ordine_prime"), 0);
    EXPECT_EQ(codes(5), (std::vector<std::string>{"-", "-", "-", "0.0", expected(4)[3]}));
    f.b.exec("DELETE FROM voci_prezzo WHERE id = 'a'");

    // An item recoded before all others through the command: the bound goes too.
    start();
    const std::string last = expected(3000).back();
    const std::string id =
        f.b.query_text("SELECT id FROM voci_prezzo WHERE codice = '" + last + "'").value();
    f.b.ok("update_voce",
           Json{{"id", id}, {"input", {{"codice", "0.0"}, {"descrizione", "d"}}}}.dump());
    EXPECT_EQ(f.b.query_int("SELECT count(*) FROM voci_ordine_prime"), 0);
    EXPECT_EQ(codes(4)[3], "0.0");
    EXPECT_EQ(codes(60), expected(60));
}

TEST(PrezzariVoci, ListClampsTheLimitAndSortsCodesAsCodes) {
    VociFixture f;
    for (const Json& code : {Json("a"), Json("A.9"), Json("B"), Json(nullptr), Json("A.10")})
        f.create({{"codice", code}, {"descrizione", "d"}});
    auto codes = [&](const std::string& limit) {
        std::string out;
        for (const Json& v :
             f.b.ok_json("list_voci", R"({"prezzarioId":")" + f.lib + "\"" + limit + "}"))
            out +=
                (v["codice"].is_null() ? std::string("-") : v["codice"].get<std::string>()) + ",";
        return out;
    };
    EXPECT_EQ(codes(""), "-,A.9,A.10,B,a,");
    EXPECT_EQ(codes(R"(,"limit":null)"), "-,A.9,A.10,B,a,");
    EXPECT_EQ(codes(R"(,"limit":0)"), "-,");
    EXPECT_EQ(codes(R"(,"limit":-5)"), "-,");
    EXPECT_EQ(codes(R"(,"limit":2)"), "-,A.9,");
    EXPECT_EQ(f.b.error("list_voci", R"({"prezzarioId":"x","limit":1.5})"),
              "invalid args `limit` for command `list_voci`: invalid type: floating point `1.5`, "
              "expected i64");
    EXPECT_EQ(f.b.ok("list_voci", R"({"prezzarioId":"none"})"), "[]");

    // 1000 by default, at most 5000.
    f.b.exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<5100) "
        "INSERT INTO voci_prezzo (id, prezzario_id, descrizione) SELECT 'x'||i, '" +
        f.lib + "', 'd' FROM n");
    EXPECT_EQ(f.b.ok_json("list_voci", Json{{"prezzarioId", f.lib}}.dump()).size(), 1000u);
    EXPECT_EQ(
        f.b.ok_json("list_voci", Json{{"prezzarioId", f.lib}, {"limit", 100000}}.dump()).size(),
        5000u);
}

}  // namespace
