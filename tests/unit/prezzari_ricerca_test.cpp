#include "commands/prezzari_ricerca.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "command_test_support.h"
#include "db/fusioni_fts.h"
#include "db/index_upkeep.h"
#include "db/indice_prezzario.h"
#include "db/ricerca_voci.h"
#include "db/transaction.h"
#include "text/codice.h"

namespace {

using cmdtest::Backend;

// Lists with ids of our choosing, filled by SQL (the code columns come from their triggers).
struct Lists {
    Backend b;

    void list(const std::string& id, const std::string& nome, int editable = 0) {
        b.exec("INSERT INTO prezzari (id, nome, editable, created_at) VALUES ('" + id + "', '" +
               nome + "', " + std::to_string(editable) + ", 't')");
    }
    void item(const std::string& id, const std::string& list, const std::string& codice,
              const std::string& descrizione) {
        b.exec("INSERT INTO voci_prezzo (id, prezzario_id, codice, descrizione) VALUES ('" + id +
               "', '" + list + "', '" + codice + "', '" + descrizione + "')");
    }
    void build(const std::string& list) {
        DbLock lock(*b.app.db);
        ASSERT_TRUE(db::build_indice_prezzario(lock.conn(), list));
    }
    bool has_table(const std::string& list) {
        DbLock lock(*b.app.db);
        return db::indice_prezzario_exists(lock.conn(), list).value();
    }

    // The ids of the items `search_voci` answers for `args`.
    std::vector<std::string> search(const Json& args) {
        std::vector<std::string> ids;
        for (const Json& v : b.ok_json("search_voci", args.dump())) ids.push_back(v["id"]);
        return ids;
    }
};

// Two read-only lists with their tables and one without, every table name usable.
struct RicercaFixture : Lists {
    static constexpr const char* kAlfa = "aaaa-0001";
    static constexpr const char* kBeta = "bbbb-0002";
    static constexpr const char* kGamma = "cccc-0003";

    RicercaFixture() {
        list(kAlfa, "Alfa");
        item("a1", kAlfa, "A.01.002.001", "Muro di mattoni pieni");
        item("a2", kAlfa, "A.01.002", "Muratura in blocchi");
        item("a3", kAlfa, "00.12", "Intonaco civile perché liscio");
        item("a4", kAlfa, "B.02", "Muro in calcestruzzo");
        item("a5", kAlfa, "L.5", "Lastra 10xcm di cartongesso");
        item("a6", kAlfa, "Z912", "Scossalina");
        item("a7", kAlfa, "K.7", "Tubo 12 mm");
        list(kBeta, "Beta");
        item("b1", kBeta, "12.05", "Mattoni forati");
        item("b2", kBeta, "120.1", "Muro a secco");
        item("b3", kBeta, "C.1", "Scavo e muro ordinario");
        item("b4", kBeta, "C.2", "Scavo di fondazione");
        list(kGamma, "Gamma");
        b.exec(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 520) "
            "INSERT INTO voci_prezzo (id, prezzario_id, codice, descrizione) "
            "SELECT 'g' || i, 'cccc-0003', printf('G.%03d', i), 'Muro tipo ' || i FROM n");
        build(kAlfa);
        build(kBeta);
    }
};

TEST(SearchVoci, limits_defaults_and_the_lists_searched) {
    RicercaFixture f;
    const struct {
        Json limit;
        std::size_t hits;
    } limits[] = {{nullptr, 50}, {0, 1}, {-5, 1}, {900, 500}, {7, 7}};
    for (const auto& c : limits) {
        Json args = {{"query", "muro"}, {"prezzarioId", RicercaFixture::kGamma}};
        if (!c.limit.is_null()) args["limit"] = c.limit;
        EXPECT_EQ(f.search(args).size(), c.hits) << args.dump();
    }
    EXPECT_EQ(f.b.error("search_voci", R"({"query":"muro","limit":2.5})"),
              "invalid args `limit` for command `search_voci`: invalid type: floating point "
              "`2.5`, expected i64");
    EXPECT_NE(f.b.error("search_voci", R"({"prezzarioId":"aaaa-0001"})").find("`query`"),
              std::string::npos);

    // Unknown modes and fields are the defaults.
    const Json plain = {{"query", "muro mattoni"}, {"prezzarioIds", {RicercaFixture::kAlfa}}};
    const std::vector<std::string> expected = f.search(plain);
    EXPECT_EQ(expected, std::vector<std::string>{"a1"});
    for (const auto& [mode, field] : std::vector<std::pair<Json, Json>>{
             {"all", "both"}, {"ALL", "tutto"}, {nullptr, nullptr}, {"", ""}}) {
        Json args = plain;
        args["mode"] = mode;
        args["field"] = field;
        EXPECT_EQ(f.search(args), expected) << args.dump();
    }

    // prezzarioId wins; unknown ids are dropped, and with none left nothing is searched.
    EXPECT_EQ(f.search({{"query", "mattoni"},
                        {"prezzarioId", RicercaFixture::kBeta},
                        {"prezzarioIds", {RicercaFixture::kAlfa}}}),
              std::vector<std::string>{"b1"});
    EXPECT_EQ(
        f.search({{"query", "mattoni"}, {"prezzarioIds", {"nessuna", RicercaFixture::kBeta}}}),
        std::vector<std::string>{"b1"});
    // A list named twice is searched once.
    EXPECT_EQ(f.search({{"query", "muro"},
                        {"prezzarioIds", {RicercaFixture::kBeta, RicercaFixture::kBeta}}}),
              f.search({{"query", "muro"}, {"prezzarioIds", {RicercaFixture::kBeta}}}));
    EXPECT_EQ(f.search({{"query", "muro"},
                        {"prezzarioIds", {RicercaFixture::kBeta, RicercaFixture::kBeta}}})
                  .size(),
              2u);
    EXPECT_EQ(f.b.ok("search_voci", R"({"query":"muro","prezzarioIds":["nessuna","altra"]})"),
              "[]");
    EXPECT_EQ(f.b.ok("search_voci", R"({"query":"muro","prezzarioId":"nessuna"})"), "[]");
    // An empty list of ids, like none, searches every list.
    EXPECT_EQ(f.search({{"query", "mattoni"}, {"prezzarioIds", Json::array()}}),
              (std::vector<std::string>{"a1", "b1"}));
}

TEST(SearchVoci, full_text_hits_come_list_by_list_and_stop_at_the_limit) {
    RicercaFixture f;
    // "muro"* also finds "muratura": Beta's hits, then Alfa's, each in rank order.
    const std::vector<std::string> hits = f.search(
        {{"query", "mur"}, {"prezzarioIds", {RicercaFixture::kBeta, RicercaFixture::kAlfa}}});
    ASSERT_EQ(hits.size(), 5u);
    for (std::size_t i = 0; i < hits.size(); ++i)
        EXPECT_EQ(hits[i][0], i < 2 ? 'b' : 'a') << hits[i];

    // Gamma fills the limit: Alfa, after it, is not queried, so its dropped table stays missing;
    // searched first, it gets its table back and its hits.
    f.b.exec("DROP TABLE pfts_aaaa0001");
    EXPECT_EQ(f.search({{"query", "muro"},
                        {"prezzarioIds", {RicercaFixture::kGamma, RicercaFixture::kAlfa}},
                        {"limit", 10}})
                  .size(),
              10u);
    EXPECT_FALSE(f.has_table(RicercaFixture::kAlfa));
    EXPECT_EQ(f.search({{"query", "calcestruzzo"}, {"prezzarioIds", {RicercaFixture::kAlfa}}}),
              std::vector<std::string>{"a4"});
    EXPECT_TRUE(f.has_table(RicercaFixture::kAlfa));

    // Gamma never had a table: the first search of it builds one.
    EXPECT_TRUE(f.has_table(RicercaFixture::kGamma));
}

TEST(SearchVoci, words_accents_operators_modes_and_fields) {
    RicercaFixture f;
    const Json both = Json::array({RicercaFixture::kAlfa, RicercaFixture::kBeta});
    const struct {
        const char* query;
        const char* mode;
        const char* field;
        std::vector<std::string> ids;
    } cases[] = {
        {"perche", "all", "both", {"a3"}},
        {"PERCHÉ", "all", "both", {"a3"}},
        // Typed operators are words: "OR" must be found too, as the start of a word.
        {"scavo OR muro", "all", "both", {"b3"}},
        {"scavo NOT muro", "all", "both", {}},
        {"scavo muro", "any", "both", {"a1", "a4", "b2", "b3", "b4"}},
        {"muro secco", "phrase", "both", {}},
        {"muro a secco", "phrase", "both", {"b2"}},
        {"B", "all", "codice", {"a4"}},
        {"calce", "all", "codice", {}},
        {"calce", "all", "descrizione", {"a4"}},
        // An empty full-text answer does not start the LIKE search, which would find "Muro".
        {"uro", "all", "both", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> got = f.search(
            {{"query", c.query}, {"prezzarioIds", both}, {"mode", c.mode}, {"field", c.field}});
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.ids) << c.query << " " << c.mode << " " << c.field;
    }
}

TEST(SearchVoci, a_text_without_terms_lists_by_list_rank_and_code) {
    RicercaFixture f;
    EXPECT_EQ(f.search({{"query", "--"},
                        {"prezzarioIds", {RicercaFixture::kBeta, RicercaFixture::kAlfa}},
                        {"limit", 6}}),
              (std::vector<std::string>{"b1", "b2", "b3", "b4", "a3", "a2"}));
    // No table is needed, none is built.
    EXPECT_EQ(f.search({{"query", " "}, {"prezzarioId", RicercaFixture::kGamma}, {"limit", 2}}),
              (std::vector<std::string>{"g1", "g2"}));
    EXPECT_FALSE(f.has_table(RicercaFixture::kGamma));
}

TEST(SearchVoci, codes_come_first_by_prefix_then_zero_stripped_then_substring) {
    RicercaFixture f;
    const Json ab = Json::array({RicercaFixture::kAlfa, RicercaFixture::kBeta});
    const Json ba = Json::array({RicercaFixture::kBeta, RicercaFixture::kAlfa});
    const struct {
        const char* query;
        Json lists;
        const char* field;
        std::vector<std::string> ids;
    } cases[] = {
        // a01002 starts two codes; the words find a1 again, which is listed once.
        {"A.01.002", ab, "both", {"a2", "a1"}},
        // 0012 is 00.12 by codice_norm, 12.05 and 120.1 by codice_norm_nz: merged by list rank
        // and code.
        {"0012", ba, "both", {"b1", "b2", "a3"}},
        {"0012", ab, "both", {"a3", "b1", "b2"}},
        {"0012", ab, "codice", {"a3", "b1", "b2"}},
        // The description field never looks at codes.
        {"0012", ab, "descrizione", {}},
        // "12" starts codes, so the substring statement does not run and Z912 stays out;
        // "912" starts none and finds it inside.
        {"12", ab, "codice", {"a3", "b1", "b2"}},
        {"9-12", ab, "both", {"a6"}},
        // Code hits first, then the words' hits that are not among them.
        {"12", ab, "both", {"a3", "b1", "b2", "a7"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(f.search({{"query", c.query}, {"prezzarioIds", c.lists}, {"field", c.field}}),
                  c.ids)
            << c.query << " " << c.lists.dump() << " " << c.field;
}

TEST(SearchVoci, codes_are_ordered_piece_by_piece_as_numbers_in_the_search_and_the_list) {
    Lists f;
    f.list("dddd-0004", "Delta");
    const char* codici[] = {"3.01.10", "3.01.2", "3.01", "3.01.1", "3.01.9", "3.01.10.a"};
    for (std::size_t i = 0; i < std::size(codici); ++i)
        f.item("d" + std::to_string(i), "dddd-0004", codici[i], "Voce");
    f.build("dddd-0004");
    const std::vector<std::string> atteso = {"d2", "d3", "d1", "d4", "d0", "d5"};
    EXPECT_EQ(f.search({{"query", "3.01"}, {"prezzarioId", "dddd-0004"}, {"field", "codice"}}),
              atteso);
    EXPECT_EQ(f.search({{"query", " "}, {"prezzarioId", "dddd-0004"}}), atteso);
    std::vector<std::string> elenco;
    for (const Json& v : f.b.ok_json("list_voci", R"({"prezzarioId":"dddd-0004"})"))
        elenco.push_back(v["id"]);
    EXPECT_EQ(elenco, atteso);
}

TEST(SearchVoci, one_letter_terms_and_codes_that_fill_the_limit) {
    Lists f;
    f.list("ssss-0001", "Scavi");
    f.item("s10", "ssss-0001", "S.10", "Scavo in sezione aperta");
    f.item("s11", "ssss-0001", "S.11", "Scavo sezione ristretta");
    f.item("a1", "ssss-0001", "A.01.001", "Muratura");
    f.item("a2", "ssss-0001", "A.01.002", "Intonaco");
    f.item("a3", "ssss-0001", "A.01.003", "Pavimento");
    f.item("z99", "ssss-0001", "Z.99", "Voce A 01 di prova");
    f.build("ssss-0001");
    const struct {
        const char* query;
        Json limit;
        std::vector<std::string> ids;
    } cases[] = {
        // "a" is a prefix term of its own: "in" does not stand for it, "aperta" does.
        {"scavo a sezione", nullptr, {"s10"}},
        {"scavo sezione", nullptr, {"s11", "s10"}},
        // The code hits, then the item whose words hold the code's letter and number.
        {"A.01", nullptr, {"a1", "a2", "a3", "z99"}},
        {"A.01", 3, {"a1", "a2", "a3"}},
        {"A.01", 2, {"a1", "a2"}},
    };
    for (const auto& c : cases) {
        Json args{{"query", c.query}, {"prezzarioIds", Json::array({"ssss-0001"})}};
        if (!c.limit.is_null()) args["limit"] = c.limit;
        EXPECT_EQ(f.search(args), c.ids) << c.query << " " << c.limit.dump();
    }
}

TEST(SearchVoci, the_body_without_lists_visits_them_by_name_and_orders_the_rest_by_code) {
    RicercaFixture f;
    f.b.exec("UPDATE prezzari SET nome = 'Zeta' WHERE id = 'aaaa-0001'");
    auto ids = [&](std::string_view text) {
        DbLock lock(*f.b.app.db);
        const std::vector<VocePrezzo> hits =
            db::search_voci_prezzario(lock.conn(), text, {}, SearchMode::All, SearchField::Both, 3)
                .value();
        std::vector<std::string> out;
        for (const VocePrezzo& v : hits) out.push_back(v.id);
        return out;
    };
    // Beta now comes before Alfa (named Zeta) for the words; codes and listings go by code.
    EXPECT_EQ(ids("mattoni"), (std::vector<std::string>{"b1", "a1"}));
    EXPECT_EQ(ids("--"), (std::vector<std::string>{"a3", "b1", "b2"}));
    EXPECT_EQ(ids("0012"), (std::vector<std::string>{"a3", "b1", "b2"}));
}

TEST(SearchVoci, a_damaged_table_turns_the_search_into_like_which_still_finds_every_list) {
    RicercaFixture f;
    // A list whose id cannot name a table: no full-text search, ever.
    f.list("lista_senza", "Senza");
    f.item("s1", "lista_senza", "X.10", "Muro di contenimento");
    EXPECT_EQ(f.search({{"query", "muro"}, {"prezzarioId", "lista_senza"}}),
              std::vector<std::string>{});
    EXPECT_EQ(f.search({{"query", "X.10"}, {"prezzarioId", "lista_senza"}}),
              std::vector<std::string>{"s1"});

    f.b.exec("DROP TABLE pfts_aaaa0001_data");
    const Json lists = Json::array({"lista_senza", RicercaFixture::kAlfa});
    // LIKE orders by list rank and code.
    EXPECT_EQ(f.search({{"query", "muro"}, {"prezzarioIds", lists}}),
              (std::vector<std::string>{"s1", "a1", "a4"}));
    EXPECT_EQ(f.search({{"query", "10_cm"}, {"prezzarioIds", lists}, {"mode", "phrase"}}),
              std::vector<std::string>{"a5"});
    EXPECT_EQ(f.search({{"query", "mur calc"},
                        {"prezzarioIds", lists},
                        {"mode", "any"},
                        {"field", "descrizione"}}),
              (std::vector<std::string>{"s1", "a2", "a1", "a4"}));
    EXPECT_EQ(f.search({{"query", "a.01"}, {"prezzarioIds", lists}, {"field", "codice"}}),
              (std::vector<std::string>{"a2", "a1"}));
}

TEST(SearchVoci, a_personal_library_is_searched_as_its_items_change) {
    Lists f;
    const std::string lib = f.b.ok_json("create_libreria", R"({"nome":"Mia"})")["id"];
    auto found = [&](const char* query) {
        return f.search({{"query", query}, {"prezzarioId", lib}});
    };
    EXPECT_EQ(found("trave"), std::vector<std::string>{});
    const std::string id = f.b.ok_json(
        "create_voce", Json{{"prezzarioId", lib},
                            {"input", {{"codice", "T.1"}, {"descrizione", "Trave in legno"}}}}
                           .dump())["id"];
    EXPECT_EQ(found("trave"), std::vector<std::string>{id});
    f.b.ok("update_voce",
           Json{{"id", id}, {"input", {{"codice", "T.1"}, {"descrizione", "Pilastro"}}}}.dump());
    EXPECT_EQ(found("trave"), std::vector<std::string>{});
    EXPECT_EQ(found("pilastro"), std::vector<std::string>{id});
    f.b.ok("delete_voce", Json{{"id", id}}.dump());
    EXPECT_EQ(found("pilastro"), std::vector<std::string>{});
}

TEST(SearchVoci, a_stale_entry_of_a_read_only_list_never_brings_up_another_lists_item) {
    RicercaFixture f;
    // The last item of all, in a read-only list with its table (which has no triggers), and an
    // item of the same list that the stale entry outranks (a longer text).
    f.item("valida", RicercaFixture::kAlfa, "Q.0",
           "Zanzariera avvolgibile con telaio in alluminio");
    f.item("ultima", RicercaFixture::kAlfa, "Q.1", "Zanzariera");
    f.build(RicercaFixture::kAlfa);
    const long long rowid = f.b.query_int("SELECT rowid FROM voci_prezzo WHERE id='ultima'");
    f.b.ok("delete_voce", R"({"id":"ultima"})");
    // SQLite gives the freed rowid to the next item, here one of another list.
    f.item("nuova", RicercaFixture::kBeta, "Q.2", "Parquet");
    ASSERT_EQ(f.b.query_int("SELECT rowid FROM voci_prezzo WHERE id='nuova'"), rowid);
    // The stale entry ranks first: the list's own item still answers, also within a limit of 1.
    for (const Json& limit : {Json(), Json(1)}) {
        Json args = {{"query", "zanzariera"}, {"prezzarioId", RicercaFixture::kAlfa}};
        if (!limit.is_null()) args["limit"] = limit;
        EXPECT_EQ(f.search(args), std::vector<std::string>{"valida"}) << limit;
    }
}

// The ids that `sql` answers, in its order.
std::vector<std::string> ids_of(Backend& b, const std::string& sql) {
    std::vector<std::string> ids;
    const std::optional<std::string> joined =
        b.query_text("SELECT group_concat(id, ' ') FROM (" + sql + ")");
    if (!joined) return ids;
    for (std::size_t at = 0; at <= joined->size();) {
        const std::size_t end = std::min(joined->find(' ', at), joined->size());
        ids.push_back(joined->substr(at, end - at));
        at = end + 1;
    }
    return ids;
}

// The first `limit` items of the list "dddd-0004" that bm25 ranks first for `match`, ties by
// rowid, among the matches up to `last_rowid`: what the search answered when it ranked every
// match.
std::vector<std::string> bm25_ids(Backend& b, const std::string& match, int limit,
                                  long long last_rowid = -1) {
    return ids_of(b,
                  "SELECT v.id FROM pfts_dddd0004 f JOIN voci_prezzo v ON v.rowid = f.rowid "
                  "WHERE pfts_dddd0004 MATCH '" +
                      match + "'" +
                      (last_rowid < 0 ? "" : " AND f.rowid <= " + std::to_string(last_rowid)) +
                      " ORDER BY bm25(pfts_dddd0004), f.rowid LIMIT " + std::to_string(limit));
}

// Items of descriptions of every length, the word "tegola" once or twice in some, in the code
// column in others, many of equal rank, prefixes of one word or of several (in more or fewer than
// half the items): the rank of one word (which orders without counting
// every match, and reads the words a prefix stands for from the list's table of words) and of
// several words (bm25) answer what ranking every match with bm25 answered.
TEST(SearchVoci, few_matches_are_ranked_whole_as_bm25_ranks_them) {
    Lists l;
    l.list("dddd-0004", "Delta");
    l.b.exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
        "INSERT INTO voci_prezzo (id, prezzario_id, codice, descrizione) "
        "SELECT 'd' || i, 'dddd-0004', CASE WHEN i % 37 = 0 THEN 'Tegola.' || i ELSE 'D.' || i "
        "END, CASE i % 3 WHEN 0 THEN 'Tegola in cotto ' WHEN 1 THEN 'Coppo di argilla cotta ' ELSE "
        "'Muro di tegola ' END || substr('posata su listelli di legno con malta di calce e "
        "chiodi di rame compreso ogni onere', 1, (i * 13) % 90) || CASE WHEN i % 5 = 0 THEN ' "
        "tegola' ELSE '' END FROM n");
    l.build("dddd-0004");
    struct Case {
        const char* query;
        const char* mode;
        const char* match;
    };
    for (const Case& c :
         {Case{"tegola", "all", "\"tegola\"*"}, Case{"teg", "all", "\"teg\"*"},
          Case{"tegola cotto", "all", "\"tegola\"* \"cotto\"*"},
          Case{"tegola malta", "any", "\"tegola\"* OR \"malta\"*"},
          Case{"di legno", "phrase", "\"di legno\""},
          Case{"tegola co", "all", "\"tegola\"* \"co\"*"},
          Case{"tegola cot", "all", "\"tegola\"* \"cot\"*"},
          Case{"coppo ch", "any", "\"coppo\"* OR \"ch\"*"},
          Case{"tegola c", "all", "\"tegola\"* \"c\"*"},
          // A prefix typed twice, and one whose commonest word is in most rows.
          Case{"co co", "all", "\"co\"* \"co\"*"}, Case{"tegola di", "all", "\"tegola\"* \"di\"*"},
          Case{"cott tegola cott", "all", "\"cott\"* \"tegola\"* \"cott\"*"},
          // Letters typed again, as a code's pieces recur: tested once, weighed twice.
          Case{"c tegola c", "all", "\"c\"* \"tegola\"* \"c\"*"},
          Case{"l d l 2 d", "any", "\"l\"* OR \"d\"* OR \"l\"* OR \"2\"* OR \"d\"*"},
          // One letter in fewer than half the rows: its rows kept with the words.
          Case{"tegola r", "all", "\"tegola\"* \"r\"*"},
          Case{"l tegola", "all", "\"l\"* \"tegola\"*"},
          Case{"d l 2", "any", "\"d\"* OR \"l\"* OR \"2\"*"},
          Case{"list ch", "any", "\"list\"* OR \"ch\"*"}}) {
        for (const int limit : {80, 500}) {
            const std::vector<std::string> expected = bm25_ids(l.b, c.match, limit);
            ASSERT_GT(expected.size(), 20u) << c.query;
            EXPECT_EQ(l.search({{"query", c.query},
                                {"mode", c.mode},
                                {"prezzarioId", "dddd-0004"},
                                {"limit", limit}}),
                      expected)
                << c.query << " " << limit;
        }
    }
    // The words a prefix stands for come from the list's table of words; a list without one
    // (built by an earlier version, or editable) is searched by the prefix, with the same hits.
    ASSERT_EQ(l.b.query_int("SELECT count(*) FROM pvoc_dddd0004 WHERE parola LIKE 'teg%'"), 1);
    l.b.exec("DROP TABLE pvoc_dddd0004");
    EXPECT_EQ(l.search({{"query", "teg"}, {"prezzarioId", "dddd-0004"}, {"limit", 500}}),
              bm25_ids(l.b, "\"teg\"*", 500));
}

// More matches than the search ranks: the hits are bm25's best among the list's first
// `kCandidatiRicerca` matches in the table's order; items stored after them, though shorter and
// so ranked higher by bm25 over every match, are not among them.
TEST(SearchVoci, many_matches_are_ranked_among_the_first_candidates_of_the_list) {
    Lists l;
    l.list("dddd-0004", "Delta");
    const long long n = db::kCandidatiRicerca + 300;
    l.b.exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(n) +
        ") INSERT INTO voci_prezzo (id, prezzario_id, codice, descrizione) "
        "SELECT 'd' || i, 'dddd-0004', 'D.' || i, 'Tegola ' || CASE WHEN i > " +
        std::to_string(db::kCandidatiRicerca) +
        " THEN '' ELSE substr('in cotto posata su listelli di legno con malta di calce e chiodi "
        "di rame compreso ogni onere', 1, 20 + (i * 13) % 70) END FROM n");
    l.build("dddd-0004");
    const long long last = l.b.query_int("SELECT rowid FROM voci_prezzo WHERE id = 'd" +
                                         std::to_string(db::kCandidatiRicerca) + "'");
    for (const int limit : {80, 500}) {
        const std::vector<std::string> hits =
            l.search({{"query", "tegola"}, {"prezzarioId", "dddd-0004"}, {"limit", limit}});
        EXPECT_EQ(hits, bm25_ids(l.b, "\"tegola\"*", limit, last)) << limit;
        // Over every match, the short items stored last would come first.
        const std::vector<std::string> whole = bm25_ids(l.b, "\"tegola\"*", limit);
        ASSERT_EQ(whole.front(), "d" + std::to_string(db::kCandidatiRicerca + 1));
        EXPECT_EQ(std::count_if(hits.begin(), hits.end(),
                                [&](const std::string& id) {
                                    return std::stoll(id.substr(1)) > db::kCandidatiRicerca;
                                }),
                  0);
    }
    // A word in few of the items is ranked whole, wherever they stand.
    EXPECT_EQ(l.search({{"query", "cotto"}, {"prezzarioId", "dddd-0004"}, {"limit", 500}}),
              bm25_ids(l.b, "\"cotto\"*", 500));
}

// The items the contains statement of the code search answered before the tables of code
// pieces: every item in rowid order, the lists given only filtering.
std::vector<std::string> ricerca_contains_ids(Backend& b, const std::string& norm,
                                              const std::vector<std::string>& lists, int limit) {
    std::string sql =
        "SELECT v.id FROM voci_prezzo v JOIN prezzari p ON p.id = v.prezzario_id WHERE "
        "v.codice_norm LIKE '%" +
        norm + "%' ESCAPE '\\'";
    for (std::size_t i = 0; i < lists.size(); ++i)
        sql += (i == 0 ? " AND +v.prezzario_id IN ('" : "','") + lists[i];
    if (!lists.empty()) sql += "')";
    sql += " LIMIT " + std::to_string(limit);
    return ids_of(b, sql);
}

TEST(SearchVoci, a_fragment_inside_codes_finds_through_the_pieces_what_the_full_read_found) {
    Lists f;
    f.list("aaaa-0001", "Alfa");
    f.list("bbbb-0002", "Beta", 1);
    f.list("cccc-0003", "Gamma");
    const char* lists[] = {"aaaa-0001", "bbbb-0002", "cccc-0003"};
    // Items of the three lists interleaved, so that the order by rowid mixes them.
    for (int i = 0; i < 36; ++i) {
        char code[32];
        std::snprintf(code, sizeof code, "%02d.A%02d.R%02d.%03d", i % 7 + 1, i % 4, 48 + i % 5, i);
        f.item("i" + std::to_string(i), lists[i % 3], code, "Voce " + std::to_string(i));
    }
    f.item("gerarchica", "cccc-0003", "1.01.3.a.1.", "Perforazione");
    f.item("decina", "aaaa-0001", "1.01.30.1", "Perforazione");
    f.item("zeri", "bbbb-0002", "X.05.001", "Zeri");
    f.item("zeri2", "aaaa-0001", "10.5.001", "Zeri");
    // The code columns fold only A to Z: the typed "à" never met "À" and must not now.
    f.item("accento", "aaaa-0001", "ÀB.123", "Accento");
    f.item("segni", "cccc-0003", "AB%12_x", "Segni");
    f.item("virgolette", "bbbb-0002", "Q\"12\"Z", "Virgolette");
    f.item("ultima", "aaaa-0001", "U.R50.0", "Ultima");
    for (const char* l : lists) f.build(l);

    // Changes after the build. An item deleted from a read-only list (whose tables have no
    // triggers) leaves a stale piece, and the next item, of another list, takes its rowid.
    const long long freed = f.b.query_int("SELECT rowid FROM voci_prezzo WHERE id='ultima'");
    f.b.ok("delete_voce", R"({"id":"ultima"})");
    const auto create = [&](const char* codice) {
        return f.b
            .ok_json("create_voce", Json{{"prezzarioId", "bbbb-0002"},
                                         {"input", {{"codice", codice}, {"descrizione", "N"}}}}
                                        .dump())["id"]
            .get<std::string>();
    };
    const std::string riusa = create("W.R50.2");
    ASSERT_EQ(f.b.query_int("SELECT rowid FROM voci_prezzo WHERE id='" + riusa + "'"), freed);
    // The editable list's triggers carry new, changed and deleted codes.
    (void)create("Z.R50.9");
    f.b.ok(
        "update_voce",
        Json{{"id", "i1"}, {"input", {{"codice", "K.R50.1"}, {"descrizione", "Cambiata"}}}}.dump());
    f.b.ok("update_voce",
           Json{{"id", "i7"}, {"input", {{"codice", "K.77"}, {"descrizione", "Tolta"}}}}.dump());
    f.b.ok("delete_voce", R"({"id":"i4"})");
    f.b.ok("delete_voce", R"({"id":"virgolette"})");

    const std::vector<std::vector<std::string>> searched = {{},
                                                            {"aaaa-0001"},
                                                            {"bbbb-0002", "aaaa-0001"},
                                                            {"cccc-0003", "aaaa-0001", "bbbb-0002"},
                                                            {"cccc-0003", "cccc-0003"},
                                                            {"senza-lista", "bbbb-0002"}};
    // Fragments of two characters among them: inside codes, ending one ("K.77"), in none, signs.
    const struct {
        const char* text;
        const char* norm;  // the text as the code columns hold it
    } fragments[] = {
        {"R50", "r50"}, {"r.50", "r50"}, {"05.001", "05001"}, {"3.a.1", "3a1"}, {"R5", "r5"},
        {"0.R", "0r"},  {"àb1", "àb1"},  {"b%12", "b\\%12"},  {"\"12", "\"12"}, {"9.99", "999"},
        {"R4", "r4"},   {"77", "77"},    {"H2", "h2"},        {"%1", "\\%1"},
    };
    struct Asked {
        std::string label;
        Json args;
        std::vector<std::string> contains;
    };
    std::vector<Asked> asked;
    for (const auto& fragment : fragments)
        for (const std::vector<std::string>& l : searched)
            for (const int limit : {2, 50})
                for (const char* field : {"codice", "both"}) {
                    Json args = {{"query", fragment.text},
                                 {"prezzarioIds", l},
                                 {"field", field},
                                 {"limit", limit}};
                    asked.push_back(
                        {args.dump(), args, ricerca_contains_ids(f.b, fragment.norm, l, limit)});
                }
    std::vector<std::vector<std::string>> answers;
    for (const Asked& a : asked) {
        answers.push_back(f.search(a.args));
        // The code hits come first, as the full read gave them.
        const std::vector<std::string>& got = answers.back();
        ASSERT_GE(got.size(), a.contains.size()) << a.label;
        EXPECT_TRUE(std::equal(a.contains.begin(), a.contains.end(), got.begin())) << a.label;
    }
    EXPECT_EQ(ricerca_contains_ids(f.b, "r50", {}, 50).size(), 9u) << "the table is varied";

    // Without the tables of pieces the search reads every item, and answers the same.
    for (const char* l : lists) f.b.exec("DROP TABLE " + db::nome_indice_codici(l).value());
    for (std::size_t i = 0; i < asked.size(); ++i)
        EXPECT_EQ(f.search(asked[i].args), answers[i]) << asked[i].label;

    // And with them the answer comes from the pieces: one missing piece hides its item.
    f.build("aaaa-0001");
    f.b.exec(
        "DELETE FROM pcod_aaaa0001 WHERE rowid = (SELECT rowid FROM voci_prezzo WHERE "
        "id='zeri2')");
    EXPECT_EQ(f.search({{"query", "05.001"}, {"prezzarioId", "aaaa-0001"}, {"field", "codice"}}),
              std::vector<std::string>{});
}

// The search answers of `asked` in order.
std::vector<std::vector<std::string>> answers_of(Lists& f, const std::vector<Json>& asked) {
    std::vector<std::vector<std::string>> out;
    for (const Json& args : asked) out.push_back(f.search(args));
    return out;
}

TEST(SearchVoci, a_table_of_pieces_built_in_batches_answers_as_the_full_read_until_complete) {
    Lists f;
    f.list("aaaa-0001", "Alfa");
    f.list("bbbb-0002", "Beta", 1);
    // The two lists' items interleaved by rowid, as items added over time lie.
    for (int i = 0; i < 120; ++i) {
        char code[32];
        std::snprintf(code, sizeof code, "%02d.A%02d.R%02d.%03d", i % 7 + 1, i % 4, 48 + i % 5, i);
        f.item("i" + std::to_string(i), i % 2 ? "aaaa-0001" : "bbbb-0002", code,
               "Voce " + std::to_string(i));
    }
    f.build("aaaa-0001");
    f.build("bbbb-0002");
    std::vector<Json> asked;
    for (const char* text : {"R50", "A02.R5", "3.R49", "R48.01", "R50.9"})
        for (const std::vector<std::string>& l :
             std::vector<std::vector<std::string>>{{}, {"aaaa-0001"}, {"bbbb-0002", "aaaa-0001"}})
            asked.push_back({{"query", text}, {"prezzarioIds", l}, {"field", "codice"}});
    const auto complete = answers_of(f, asked);

    // As a file of an earlier version: one list's table made without the index of its codes'
    // lengths, the other list's table never made (nor its triggers).
    f.b.exec("DROP INDEX pcod_aaaa0001_lung");
    f.b.exec(
        "DROP TRIGGER pcod_bbbb0002_ai; DROP TRIGGER pcod_bbbb0002_ad; "
        "DROP TRIGGER pcod_bbbb0002_au; DROP TABLE pcod_bbbb0002");
    EXPECT_EQ(answers_of(f, asked), complete) << "the full read, before the build";

    const auto locked = [&](auto step) {
        DbLock lock(*f.b.app.db);
        return step(lock.conn());
    };
    for (const char* id : {"aaaa-0001", "bbbb-0002"}) {
        ASSERT_TRUE(locked([&](sqlite3* c) { return db::upkeep_price_list_index(c, id); })) << id;
        EXPECT_TRUE(locked([&](sqlite3* c) { return db::indice_codici_in_corso(c, id).value(); }));
    }
    // A code searched meanwhile would read the items, which the shared connection leaves to a
    // view; words alone would not.
    for (const auto& [text, field, legge] :
         {std::tuple{"R50", SearchField::Both, true}, std::tuple{"R50", SearchField::Codice, true},
          std::tuple{"R50", SearchField::Descrizione, false},
          std::tuple{"voce", SearchField::Both, false}})
        EXPECT_EQ(locked([&](sqlite3* c) {
                      return !db::search_voci_dagli_indici(c, text, {}, SearchMode::All, field, 50,
                                                           std::nullopt)
                                  .value();
                  }),
                  legge)
            << text;
    // Batches of seven rowids: after each, the code hits stay those of the full read, although
    // the tables hold only part of the pieces. Items added, changed and deleted in the editable
    // list during the build reach its table.
    int batch = 0;
    bool done_a = false, done_b = false;
    while (!done_a || !done_b) {
        if (!done_a)
            done_a = locked(
                [](sqlite3* c) { return db::passo_indice_codici(c, "aaaa-0001", 7).value(); });
        if (!done_b)
            done_b = locked([](sqlite3* c) {
                std::int64_t voci = 7;
                return db::upkeep_batch(c, "bbbb-0002", voci);
            });
        if (++batch == 3) {
            f.item("nuova", "bbbb-0002", "09.R50.900", "Nuova");
            f.b.exec("UPDATE voci_prezzo SET codice='77.R50.777' WHERE id='i2'");
            f.b.exec("DELETE FROM voci_prezzo WHERE id='i4'");
        }
        for (const Json& a : asked) {
            const std::vector<std::string> got = f.search(a);
            const std::vector<std::string> contains =
                ricerca_contains_ids(f.b, norm_codice(a["query"].get<std::string>()),
                                     a["prezzarioIds"].get<std::vector<std::string>>(), 50);
            ASSERT_GE(got.size(), contains.size()) << a.dump() << " batch " << batch;
            EXPECT_TRUE(std::equal(contains.begin(), contains.end(), got.begin()))
                << a.dump() << " batch " << batch;
        }
    }
    EXPECT_GE(batch, 120 / 7);
    for (const char* id : {"aaaa-0001", "bbbb-0002"}) {
        EXPECT_FALSE(locked([&](sqlite3* c) { return db::indice_codici_in_corso(c, id).value(); }));
        EXPECT_TRUE(locked([&](sqlite3* c) { return db::indice_codici_pronto(c, id).value(); }))
            << id;
        // The pieces are those of the list's items as they are now, each once.
        const std::string t = db::nome_indice_codici(id).value();
        EXPECT_EQ(f.b.query_text("SELECT group_concat(rowid || ':' || codice_norm) FROM (SELECT "
                                 "rowid, codice_norm FROM " +
                                 t + " ORDER BY rowid)"),
                  f.b.query_text("SELECT group_concat(rowid || ':' || codice_norm) FROM (SELECT "
                                 "rowid, codice_norm FROM voci_prezzo WHERE prezzario_id='" +
                                 std::string(id) + "' ORDER BY rowid)"))
            << id;
    }
    // And the answers are those of tables built whole.
    const auto after = answers_of(f, asked);
    f.build("aaaa-0001");
    f.build("bbbb-0002");
    EXPECT_EQ(answers_of(f, asked), after);
}

TEST(SearchVoci, a_fragment_longer_than_every_code_finds_no_code_but_its_form_without_zeros) {
    RicercaFixture f;
    f.item("lungo", f.kAlfa, "X.0123456789.0123456789.0123", "Codice lungo");
    f.build(f.kAlfa);
    const Json both = {f.kAlfa, f.kBeta};
    const std::string zeros(100'000, '0');
    const struct {
        std::string text;
        std::vector<std::string> ids;
    } cases[] = {
        // "0012" and the codes that start with 12 once their leading zeros are gone.
        {zeros + "12", {"a3", "b1", "b2"}},
        {std::string(100'000, '7'), {}},
        // The longest code is x012345678901234567890123, 25 characters.
        {"x0123456789012345678901230", {}},
        {"x012345678901234567890123", {"lungo"}},
        // Past the pieces looked up, the rest of a fragment still decides.
        {"2345678901234567890", {"lungo"}},
        {"2345678901234567899", {}},
        {"1002001", {"a1"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(f.search({{"query", c.text}, {"prezzarioIds", both}, {"field", "codice"}}), c.ids)
            << c.text.substr(0, 20);
}

TEST(IndiciPrezzari, status_rebuild_and_lists_that_cannot_name_a_table) {
    Lists f;
    f.b.ok("delete_prezzario",
           Json{{"id", f.b.query_text("SELECT id FROM prezzari").value()}}.dump());
    f.list("aaaa-0001", "Alfa");
    f.list("bbbb-0002", "Beta", 1);
    f.list("cccc-0003", "Gamma");
    f.item("a1", "aaaa-0001", "A.1", "Muro");
    f.build("aaaa-0001");
    f.build("bbbb-0002");
    EXPECT_EQ(f.b.ok("indici_prezzari_stato"), R"({"prezzari":3,"conIndice":2})");
    f.list("lista_x", "Sottolineato");
    f.list("caf\xC3\xA8", "Accento");
    f.list(std::string(60, 'a') + "-" + std::string(5, 'b'), "Lungo");
    EXPECT_EQ(f.b.ok("indici_prezzari_stato"), R"({"prezzari":6,"conIndice":2})");
    EXPECT_EQ(f.b.ok("indici_prezzari_ricostruisci"), R"({"prezzari":6,"conIndice":3})");
    EXPECT_TRUE(f.has_table("cccc-0003"));
    // The rebuild made the editable list's triggers again, and only its.
    EXPECT_EQ(f.b.query_int("SELECT count(*) FROM sqlite_master WHERE type='trigger' AND name "
                            "LIKE 'pfts_%'"),
              3);
    EXPECT_EQ(f.b.query_int("SELECT count(*) FROM pfts_aaaa0001 WHERE pfts_aaaa0001 MATCH 'muro'"),
              1);
}

// A read-only list built by an earlier version, without its table of words, gets it after the
// start in batches of words, the same as a whole build makes it; searches leave it aside until the
// last batch. An editable list gets none.
TEST(IndiciPrezzari, the_table_of_words_of_an_older_list_is_read_in_batches) {
    RicercaFixture f;
    // The words; a table built whole also counts its rows ("*") and, for each first letter or
    // digit, the rows holding a word that starts with it ("*m"), where one read in batches
    // leaves them to the search to count.
    const std::string parole =
        "SELECT group_concat(parola || ':' || righe, ' ') FROM (SELECT * "
        "FROM pvoc_aaaa0001 WHERE substr(parola, 1, 1) <> '*' ORDER BY parola)";
    const std::optional<std::string> whole = f.b.query_text(parole);
    ASSERT_TRUE(whole);
    ASSERT_NE(whole->find("muro:2"), std::string::npos) << *whole;
    EXPECT_EQ(f.b.query_int("SELECT righe FROM pvoc_aaaa0001 WHERE parola = '*'"),
              f.b.query_int("SELECT count(*) FROM pfts_aaaa0001_docsize"));
    const std::string iniziali =
        "SELECT group_concat(substr(parola, 2) || ':' || righe, ' ') FROM (SELECT * FROM "
        "pvoc_aaaa0001 WHERE parola GLOB '[*]?' ORDER BY parola)";
    std::string contate;
    for (char c : std::string_view("0123456789abcdefghijklmnopqrstuvwxyz"))
        if (const long long rows = f.b.query_int("SELECT count(*) FROM pfts_aaaa0001('\"" +
                                                 std::string(1, c) + "\"*')"))
            contate +=
                (contate.empty() ? "" : " ") + std::string(1, c) + ":" + std::to_string(rows);
    EXPECT_EQ(f.b.query_text(iniziali), contate);
    f.b.exec("DROP TABLE pvoc_aaaa0001");
    const std::vector<std::string> hits =
        f.search({{"query", "mu"}, {"prezzarioId", RicercaFixture::kAlfa}});
    int batches = 0;
    for (bool done = false; !done; ++batches) {
        DbLock lock(*f.b.app.db);
        done = db::passo_indice_parole(lock.conn(), RicercaFixture::kAlfa, 3).value();
        EXPECT_EQ(db::indice_parole_pronto(lock.conn(), RicercaFixture::kAlfa).value(), done);
    }
    EXPECT_GT(batches, 4);
    EXPECT_EQ(f.b.query_text(parole), whole);
    EXPECT_EQ(f.search({{"query", "mu"}, {"prezzarioId", RicercaFixture::kAlfa}}), hits);

    // A batch whose time is spent takes no word more: with none to spend, one word a batch.
    f.b.exec("DROP TABLE pvoc_aaaa0001");
    const auto words = std::count(whole->begin(), whole->end(), ' ') + 1;
    long timed = 0;
    for (bool done = false; !done; ++timed) {
        DbLock lock(*f.b.app.db);
        done = db::passo_indice_parole(lock.conn(), RicercaFixture::kAlfa, 1000,
                                       std::chrono::steady_clock::duration::zero())
                   .value();
    }
    // The first batch makes the table, the last finds no word left.
    EXPECT_EQ(timed, words + 2);
    EXPECT_EQ(f.b.query_text(parole), whole);

    // The start-up work does the same.
    f.b.exec("DROP TABLE pvoc_aaaa0001");
    db::run_index_upkeep(*f.b.app.db);
    EXPECT_EQ(f.b.query_text(parole), whole);
    EXPECT_EQ(f.b.query_int("SELECT count(*) FROM app_meta WHERE key LIKE 'indice_parole%'"), 0);

    f.list("eeee-0005", "Libreria", 1);
    f.item("e1", "eeee-0005", "E.1", "Muro");
    f.build("eeee-0005");
    DbLock lock(*f.b.app.db);
    EXPECT_TRUE(db::passo_indice_parole(lock.conn(), "eeee-0005", 3).value());
    EXPECT_FALSE(db::indice_parole_pronto(lock.conn(), "eeee-0005").value());
}

// A list whose items came in without their tables (a restore) gets them in batches: searches
// meanwhile read its items, changes of an editable list's items reach only what is in, and the
// tables end as a whole build makes them.
TEST(IndiciPrezzari, a_search_table_filled_in_batches_ends_as_one_built_whole) {
    for (const int editable : {0, 1}) {
        Lists l;
        l.list("dddd-0004", "Delta", editable);
        l.b.exec(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
            "INSERT INTO voci_prezzo (id, prezzario_id, codice, descrizione) "
            "SELECT 'd' || i, 'dddd-0004', 'D.' || i, CASE i % 2 WHEN 0 THEN 'Tegola in cotto' "
            "ELSE 'Coppo di argilla' END || ' n. ' || i FROM n");
        {
            DbLock lock(*l.b.app.db);
            auto tx = db::Transaction::begin(lock.conn()).value();
            ASSERT_TRUE(db::avvia_indice_prezzario(lock.conn(), "dddd-0004"));
            ASSERT_TRUE(tx.commit());
            EXPECT_TRUE(db::indice_testo_in_corso(lock.conn(), "dddd-0004").value());
            // A search of it would read its items: the shared connection leaves it to a view.
            const std::string ids[] = {"dddd-0004"};
            for (const SearchField field :
                 {SearchField::Both, SearchField::Descrizione, SearchField::Codice})
                EXPECT_FALSE(db::search_voci_dagli_indici(lock.conn(), "tegola 1", ids,
                                                          SearchMode::All, field, 50, std::nullopt)
                                 .value());
            // Both tables merge their segments in steps of their own meanwhile, not in the
            // batches' commits.
            for (const char* t : {"pfts_dddd0004", "pcod_dddd0004"})
                EXPECT_TRUE(db::fusioni_sospese(lock.conn(), t).value()) << t;
            EXPECT_FALSE(db::passo_indice_prezzario(lock.conn(), "dddd-0004", 15).value());
        }
        // Meanwhile the items are read: every match, none left out.
        std::vector<std::string> hits =
            l.search({{"query", "tegola"}, {"prezzarioId", "dddd-0004"}, {"limit", 500}});
        EXPECT_EQ(hits.size(), 20u);
        EXPECT_EQ(l.search({{"query", "D.17"}, {"prezzarioId", "dddd-0004"}}).front(), "d17");
        if (editable) {
            // One item in, one not yet in, changed; one of each deleted; one added.
            l.b.exec(
                "UPDATE voci_prezzo SET descrizione = 'Tegola rossa' WHERE id IN ('d3', 'd33');"
                "DELETE FROM voci_prezzo WHERE id IN ('d4', 'd34');"
                "INSERT INTO voci_prezzo (id, prezzario_id, codice, descrizione) VALUES "
                "('d41', 'dddd-0004', 'D.41', 'Tegola nuova')");
        }
        for (bool done = false; !done;) {
            DbLock lock(*l.b.app.db);
            done = db::passo_indice_prezzario(lock.conn(), "dddd-0004", 15).value();
        }
        {
            // A step of merging before the build is over leaves the merging in steps, however
            // little is left to merge.
            DbLock lock(*l.b.app.db);
            EXPECT_FALSE(db::passo_fusioni_prezzario(lock.conn(), "dddd-0004",
                                                     std::chrono::steady_clock::duration::zero())
                             .value());
            EXPECT_TRUE(db::fusioni_sospese(lock.conn(), "pcod_dddd0004").value());
        }
        db::run_index_upkeep(*l.b.app.db);
        {
            DbLock lock(*l.b.app.db);
            const std::string ids[] = {"dddd-0004"};
            EXPECT_TRUE(db::search_voci_dagli_indici(lock.conn(), "tegola 1", ids, SearchMode::All,
                                                     SearchField::Both, 50, std::nullopt)
                            .value());
        }
        // Once built and merged, both tables merge as SQLite does by default.
        for (const char* t : {"pfts_dddd0004", "pcod_dddd0004"}) {
            EXPECT_EQ(l.b.query_int("SELECT v FROM " + std::string(t) +
                                    "_config WHERE k = "
                                    "'automerge'"),
                      4)
                << t;
            l.b.exec("INSERT INTO " + std::string(t) + "(" + t + ") VALUES ('integrity-check')");
        }
        l.b.exec("INSERT INTO pfts_dddd0004(pfts_dddd0004) VALUES ('integrity-check')");
        const std::string count =
            "SELECT count(*) FROM pfts_dddd0004 WHERE pfts_dddd0004 MATCH 'tegola'";
        const long long tegole =
            l.b.query_int("SELECT count(*) FROM voci_prezzo WHERE descrizione LIKE '%tegola%'");
        EXPECT_EQ(l.b.query_int(count), tegole);
        EXPECT_EQ(
            l.b.query_int("SELECT count(*) FROM app_meta WHERE key LIKE 'indice_%in_corso:%'"), 0);
        const std::string parole =
            "SELECT group_concat(parola || ':' || righe, ' ') FROM pvoc_dddd0004 "
            "WHERE substr(parola, 1, 1) <> '*'";
        const std::optional<std::string> words = editable ? std::nullopt : l.b.query_text(parole);
        const std::vector<std::string> found =
            l.search({{"query", "tegola cot"}, {"prezzarioId", "dddd-0004"}, {"limit", 500}});
        l.build("dddd-0004");
        EXPECT_EQ(l.b.query_int(count), tegole);
        if (!editable) {
            EXPECT_EQ(l.b.query_text(parole), words);
        }
        EXPECT_EQ(l.search({{"query", "tegola cot"}, {"prezzarioId", "dddd-0004"}, {"limit", 500}}),
                  found);
        if (editable) {
            // Changes after the build reach the table again.
            l.b.exec("UPDATE voci_prezzo SET descrizione = 'Coppo' WHERE id = 'd2'");
            EXPECT_EQ(l.b.query_int(count), tegole - 1);
        }
    }
}

// A batch stops at its time whatever it meets: a list with no items (or few) among many of
// another is not read through the other's items in one hold, and the merging of a table's
// segments goes in steps, each stopping once its time is spent, to the same table as one built
// whole.
TEST(IndiciPrezzari, batches_and_merges_stop_at_their_time_whatever_they_meet) {
    Lists l;
    l.list("aaaa-0001", "Piena");
    l.list("eeee-0005", "Vuota");
    l.b.exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
        "INSERT INTO voci_prezzo (id, prezzario_id, codice, descrizione) "
        "SELECT 'a' || i, 'aaaa-0001', 'A.' || i, 'Muratura in blocchi di laterizio n. ' || i "
        "FROM n");
    {
        DbLock lock(*l.b.app.db);
        auto tx = db::Transaction::begin(lock.conn()).value();
        for (const char* id : {"aaaa-0001", "eeee-0005"})
            ASSERT_TRUE(db::avvia_indice_prezzario(lock.conn(), id));
        ASSERT_TRUE(tx.commit());
    }
    const auto zero = std::chrono::steady_clock::duration::zero();
    const auto batches = [&](auto step) {
        int n = 0;
        for (bool done = false; !done; ++n) {
            DbLock lock(*l.b.app.db);
            done = step(lock.conn()).value();
        }
        return n;
    };
    // With no time to spend, one item seen a batch: the empty list's batches walk the other
    // list's items one by one, the last finding none left.
    EXPECT_EQ(
        batches([&](sqlite3* c) { return db::passo_indice_prezzario(c, "eeee-0005", 1000, zero); }),
        301);
    EXPECT_EQ(
        batches([&](sqlite3* c) { return db::passo_indice_codici(c, "eeee-0005", 1000, zero); }),
        301);
    // The full list in batches of ten items, each leaving a segment to merge.
    EXPECT_EQ(batches([&](sqlite3* c) { return db::passo_indice_prezzario(c, "aaaa-0001", 10); }),
              31);
    EXPECT_EQ(batches([&](sqlite3* c) { return db::passo_indice_codici(c, "aaaa-0001", 10); }), 31);
    EXPECT_GT(
        batches([&](sqlite3* c) { return db::passo_fusioni_prezzario(c, "aaaa-0001", zero); }), 2);
    // A table with nothing to merge takes the default back at its first step: one step for
    // each of the empty list's two tables.
    EXPECT_EQ(
        batches([&](sqlite3* c) { return db::passo_fusioni_prezzario(c, "eeee-0005", zero); }), 2);
    const std::string count =
        "SELECT count(*) FROM pfts_aaaa0001 WHERE pfts_aaaa0001 MATCH 'laterizio AND 1*'";
    const long long found = l.b.query_int(count);
    EXPECT_EQ(found, 1 + 10 + 100);
    const std::string pieces = "SELECT count(*) FROM pcod_aaaa0001 WHERE pcod_aaaa0001 MATCH 'a12'";
    EXPECT_EQ(l.b.query_int(pieces), 11);
    for (const char* t : {"pfts_aaaa0001", "pcod_aaaa0001", "pfts_eeee0005", "pcod_eeee0005"}) {
        l.b.exec("INSERT INTO " + std::string(t) + "(" + t + ") VALUES ('integrity-check')");
        DbLock lock(*l.b.app.db);
        EXPECT_FALSE(db::fusioni_sospese(lock.conn(), t).value()) << t;
    }
    l.build("aaaa-0001");
    EXPECT_EQ(l.b.query_int(count), found);
    EXPECT_EQ(l.b.query_int(pieces), 11);
}

// A read-only list's tables are made apart, holding no one, and copied in in batches that stop at
// their time, one row at most when none is left to spend: until the last batch searches read the
// items, and the tables end as a whole build makes them, the table of words with its counts. A
// build whose mark another build changed is given up; an editable list is built in place.
TEST(IndiciPrezzari, tables_made_apart_come_in_by_batches_of_rows_as_built_whole) {
    Lists l;
    l.list("aaaa-0001", "Piena");
    l.list("cccc-0003", "Propria", 1);
    l.b.exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
        "INSERT INTO voci_prezzo (id, prezzario_id, codice, descrizione) "
        "SELECT 'a' || i, 'aaaa-0001', 'A.' || (i % 7) || '.' || i, CASE i % 3 WHEN 0 THEN "
        "'Muratura in blocchi di laterizio' WHEN 1 THEN 'Massetto di sottofondo' ELSE "
        "'Intonaco civile' END || ' n. ' || i FROM n");
    l.build("aaaa-0001");
    const auto stato = [&] {
        // Every word with its rows, the counts kept beside them, the pieces of the codes, and
        // what the searches answer.
        std::string s = l.b.query_text(
                               "SELECT group_concat(parola || ':' || righe, ' ') FROM (SELECT * "
                               "FROM pvoc_aaaa0001 ORDER BY parola)")
                            .value_or("-");
        for (const char* match : {"laterizio", "mas*", "1*", "a", "n AND 2*"})
            s += " | " + std::to_string(l.b.query_int(
                             "SELECT count(*) FROM pfts_aaaa0001 WHERE pfts_aaaa0001 MATCH '" +
                             std::string(match) + "'"));
        s += " | " + std::to_string(l.b.query_int(
                         "SELECT count(*) FROM pcod_aaaa0001 WHERE pcod_aaaa0001 MATCH '\"3.1\"'"));
        for (const char* query : {"laterizio", "A.3.1", "mas sott", "3.12"})
            for (const std::string& id :
                 l.search({{"query", query}, {"prezzarioId", "aaaa-0001"}, {"limit", 500}}))
                s += " " + id;
        return s;
    };
    const std::string whole = stato();
    ASSERT_NE(whole.find("*m:"), std::string::npos) << whole;
    const std::vector<std::string> found =
        l.search({{"query", "laterizio"}, {"prezzarioId", "aaaa-0001"}, {"limit", 500}});
    ASSERT_EQ(found.size(), 100u);

    const auto zero = std::chrono::steady_clock::duration::zero();
    const auto claim = [&](const char* id) {
        DbLock lock(*l.b.app.db);
        return db::reclama_costruzione_a_parte(lock.conn(), id).value();
    };
    // The three forms: as a restore leaves the list, without its table of code pieces, without
    // its table of words.
    struct Caso {
        const char* nome;
        const char* prima;
        db::PartiAParte parti;
    };
    for (const Caso& caso :
         {Caso{"ripristino", "", db::PartiAParte::tutte},
          Caso{"senza pezzi", "DROP TABLE pcod_aaaa0001", db::PartiAParte::codici},
          Caso{"senza parole", "DROP TABLE pvoc_aaaa0001", db::PartiAParte::parole}}) {
        SCOPED_TRACE(caso.nome);
        {
            DbLock lock(*l.b.app.db);
            auto tx = db::Transaction::begin(lock.conn()).value();
            if (caso.parti == db::PartiAParte::tutte) {
                ASSERT_TRUE(db::avvia_indice_prezzario(lock.conn(), "aaaa-0001"));
            } else {
                ASSERT_TRUE(db::exec(lock.conn(), caso.prima));
            }
            ASSERT_TRUE(tx.commit());
            if (caso.parti == db::PartiAParte::codici) {
                ASSERT_TRUE(db::avvia_indice_codici(lock.conn(), "aaaa-0001"));
            }
        }
        std::optional<db::CostruzioneAParte> c = claim("aaaa-0001");
        ASSERT_TRUE(c);
        EXPECT_EQ(c->parti, caso.parti);
        ASSERT_TRUE(db::costruisci_a_parte(*c));
        // With no time to spend, one row a batch, and one batch more for each table it ends.
        int batches = 0;
        for (bool done = false; !done; ++batches) {
            const std::int64_t before = c->copia.righe;
            DbLock lock(*l.b.app.db);
            done = db::passo_costruzione_a_parte(lock.conn(), *c, zero).value();
            EXPECT_LE(c->copia.righe - before, 1);
            if (batches == 1) {
                // Meanwhile the searches leave the tables aside and read the items.
                if (caso.parti == db::PartiAParte::codici) {
                    EXPECT_FALSE(db::indice_codici_pronto(lock.conn(), "aaaa-0001").value());
                } else {
                    EXPECT_FALSE(db::indice_parole_pronto(lock.conn(), "aaaa-0001").value());
                }
                if (caso.parti == db::PartiAParte::tutte) {
                    EXPECT_TRUE(db::indice_testo_in_corso(lock.conn(), "aaaa-0001").value());
                }
            }
        }
        EXPECT_GT(batches, 100);
        EXPECT_EQ(batches, c->copia.righe + static_cast<std::int64_t>(c->copia.fonti.size()));
        EXPECT_EQ(
            l.b.query_int("SELECT count(*) FROM app_meta WHERE key LIKE 'indice_%in_corso:%'"), 0);
        for (const char* t : {"pfts_aaaa0001", "pcod_aaaa0001"}) {
            l.b.exec("INSERT INTO " + std::string(t) + "(" + t + ") VALUES ('integrity-check')");
            DbLock lock(*l.b.app.db);
            EXPECT_FALSE(db::fusioni_sospese(lock.conn(), t).value()) << t;
        }
        EXPECT_EQ(stato(), whole);
    }

    // Given up when the list's tables are built whole meanwhile: nothing of it comes in.
    {
        DbLock lock(*l.b.app.db);
        auto tx = db::Transaction::begin(lock.conn()).value();
        ASSERT_TRUE(db::avvia_indice_prezzario(lock.conn(), "aaaa-0001"));
        ASSERT_TRUE(tx.commit());
    }
    std::optional<db::CostruzioneAParte> c = claim("aaaa-0001");
    ASSERT_TRUE(c);
    ASSERT_TRUE(db::costruisci_a_parte(*c));
    {
        DbLock lock(*l.b.app.db);
        EXPECT_FALSE(db::passo_costruzione_a_parte(lock.conn(), *c, zero).value());
    }
    // A second claim (another start-up work, a later restore) takes the build over.
    std::optional<db::CostruzioneAParte> again = claim("aaaa-0001");
    ASSERT_TRUE(again);
    {
        DbLock lock(*l.b.app.db);
        EXPECT_TRUE(db::passo_costruzione_a_parte(lock.conn(), *c, zero).value());
    }
    l.build("aaaa-0001");
    {
        DbLock lock(*l.b.app.db);
        EXPECT_TRUE(db::passo_costruzione_a_parte(lock.conn(), *again, zero).value());
    }
    EXPECT_EQ(c->copia.righe, 1);
    EXPECT_EQ(again->copia.righe, 0);
    EXPECT_EQ(stato(), whole);

    // Nothing to build, and an editable list: no claim.
    EXPECT_FALSE(claim("aaaa-0001"));
    l.item("c1", "cccc-0003", "C.1", "Muro");
    {
        DbLock lock(*l.b.app.db);
        auto tx = db::Transaction::begin(lock.conn()).value();
        ASSERT_TRUE(db::avvia_indice_prezzario(lock.conn(), "cccc-0003"));
        ASSERT_TRUE(tx.commit());
    }
    EXPECT_FALSE(claim("cccc-0003"));
}

TEST(IndiciPrezzari, the_start_up_step_builds_missing_tables_and_skips_what_it_cannot) {
    Lists f;
    f.list("aaaa-0001", "Alfa");
    f.item("a1", "aaaa-0001", "A.1", "Muro");
    f.list("bbbb-0002", "Beta");
    f.list("lista_x", "Sottolineato");
    // A view in the table's place makes the build fail.
    f.list("dddd-0004", "Delta");
    f.b.exec("CREATE VIEW pfts_dddd0004 AS SELECT 1");
    f.build("bbbb-0002");
    testing::internal::CaptureStderr();
    db::run_index_upkeep(*f.b.app.db);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(f.has_table("aaaa-0001"));
    EXPECT_EQ(f.b.query_int("SELECT count(*) FROM pfts_aaaa0001 WHERE pfts_aaaa0001 MATCH 'muro'"),
              1);
    EXPECT_EQ(err,
              "indice non costruito per dddd-0004: errore database: use DROP VIEW to delete view "
              "pfts_dddd0004\n");

    // A table made without the one-character prefix index is made again, with it.
    f.b.exec("DROP TABLE pfts_aaaa0001");
    f.b.exec(
        "CREATE VIRTUAL TABLE pfts_aaaa0001 USING fts5(codice, descrizione, "
        "content='voci_prezzo', content_rowid='rowid', tokenize='unicode61 remove_diacritics 2')");
    const std::string prefisso =
        "SELECT instr(sql, 'prefix=''1''') > 0 FROM sqlite_master WHERE name='pfts_aaaa0001'";
    EXPECT_EQ(f.b.query_int(prefisso), 0);
    {
        DbLock lock(*f.b.app.db);
        EXPECT_TRUE(db::indice_prezzario_superato(lock.conn(), "aaaa-0001").value());
        // Made again in batches, which the start-up work runs after the step.
        EXPECT_TRUE(db::upkeep_price_list_index(lock.conn(), "aaaa-0001"));
        EXPECT_FALSE(db::indice_prezzario_superato(lock.conn(), "aaaa-0001").value());
        std::int64_t voci = 1;
        while (!db::upkeep_batch(lock.conn(), "aaaa-0001", voci)) {
        }
    }
    EXPECT_EQ(f.b.query_int(prefisso), 1);
    EXPECT_EQ(f.b.query_int("SELECT count(*) FROM pfts_aaaa0001 WHERE pfts_aaaa0001 MATCH 'muro'"),
              1);

    // A file made before the tables of code pieces gets its list's one after the first start,
    // in batches.
    f.b.exec("DROP TABLE pcod_aaaa0001");
    {
        DbLock lock(*f.b.app.db);
        EXPECT_TRUE(db::upkeep_price_list_index(lock.conn(), "aaaa-0001"));
        std::int64_t voci = 1;
        while (!db::upkeep_batch(lock.conn(), "aaaa-0001", voci)) {
        }
    }
    EXPECT_EQ(f.b.query_text("SELECT group_concat(codice_norm) FROM pcod_aaaa0001"), "a1");

    // A list deleted after the ids were read gets no table at its turn.
    {
        DbLock lock(*f.b.app.db);
        db::upkeep_price_list_index(lock.conn(), "eeee-0005");
    }
    EXPECT_EQ(f.b.query_int("SELECT count(*) FROM sqlite_master WHERE name LIKE 'pfts_eeee%'"), 0);
}

}  // namespace
