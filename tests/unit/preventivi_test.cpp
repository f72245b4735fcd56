// Quotes, their items and the contractor's letterhead through the command table on a real file.
#include "commands/preventivi.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "command_test_support.h"
#include "core/clock.h"
#include "env_test_support.h"

namespace {

using cmdtest::Backend;

// Each test gets a fresh Backend holding two projects: p, whose client is Mario Bianchi, and n,
// whose client is NULL. The helpers go through the same commands as the tests, so a quote made by
// create can be read back with head and filled with add_voce.
struct Preventivi : ::testing::Test {
    Backend b;
    void SetUp() override {
        // The projects are written with plain SQL, so these tests depend on no project command.
        // The NULL client of n is there for the case where a new quote has no client to copy.
        b.exec(
            "INSERT INTO projects (id, name, client, created_at, updated_at) "
            "VALUES ('p','P','Mario Bianchi','t','t'), ('n','N',NULL,'t','t')");
    }
    Json create(const char* project = "p") {
        return b.ok_json("create_preventivo", Json{{"projectId", project}}.dump());
    }
    // Finds one quote by scanning the list of project p. The result is a null Json when the id is
    // not there, which includes quotes made under project n.
    Json head(const std::string& id) {
        for (const Json& p : b.ok_json("list_preventivi", R"({"projectId":"p"})"))
            if (p["id"] == id) return p;
        return Json();
    }
    // Takes the input object as it is, so a test can leave out keys and see what the command puts
    // in their place.
    Json add_voce(const std::string& preventivo, const Json& input) {
        return b.ok_json("create_preventivo_voce",
                         Json{{"preventivoId", preventivo}, {"input", input}}.dump());
    }
};

TEST_F(Preventivi, NewQuoteTakesTheDefaultsAndTheLocalDate) {
    // Asked before the first create, so it shows that a project without quotes answers an empty
    // array and not an error.
    EXPECT_EQ(b.ok("list_preventivi", R"({"projectId":"p"})"), "[]");
    // 23:30 UTC on 13 December is already the 14th in Rome.
    envtest::ScopedEnv tz("TZ", "Europe/Rome");
    // The C library keeps the zone it last read, so a change of TZ counts for local time only
    // after tzset.
    tzset();
    const std::int64_t istante = 1797204600;  // 2026-12-13T23:30:00Z
    // Rome is one hour ahead of UTC in December, so the fixed instant is 00:30 on the 14th there.
    // A date taken from UTC would give 2026-12-13 and fail the comparison below.
    ScopedUnixClock clock(
        [&] { return std::chrono::system_clock::time_point(std::chrono::seconds(istante)); });
    const Json p = create();
    tzset();
    const std::string id = p.value("id", "");
    EXPECT_EQ(id.size(), 36u);
    // The id and the creation time differ on each run, so they are copied from the answer into the
    // expected text. Comparing dumps instead of values also tells 22.0 from 22, which are equal as
    // Json numbers.
    EXPECT_EQ(p.dump(), Json::parse(R"({"id":")" + id +
                                    R"(","projectId":"p","numero":null,"data":"2026-12-14",)"
                                    R"("oggetto":"","cliente":"Mario Bianchi","premessa":"",)"
                                    R"("scontoPct":0.0,"iva":22.0,"validitaGiorni":30,)"
                                    R"("condizioniPagamento":"","note":"","sedeConclusione":"",)"
                                    R"("inizioAnticipato":false,"posizione":0,"createdAt":")" +
                                    p.value("createdAt", "") + R"("})")
                            .dump());
    // The NULL client of project n turns into an empty text in the quote, not into null.
    EXPECT_EQ(create("n")["cliente"], "");
}

// A new quote goes one past the highest position in use. Here 0, 1 and 2 are made and 1 is
// deleted; the next one gets 3, where a count of the remaining quotes would give 2 and clash with
// the last. The others are not renumbered.
TEST_F(Preventivi, PositionsGrowAndGapsStay) {
    create();
    const std::string uno = create().value("id", "");
    create();
    b.ok("delete_preventivo", Json{{"id", uno}}.dump());
    EXPECT_EQ(create()["posizione"], 3);
    std::string ordine;
    for (const Json& p : b.ok_json("list_preventivi", R"({"projectId":"p"})"))
        ordine += std::to_string(p.value("posizione", -1)) + " ";
    EXPECT_EQ(ordine, "0 2 3 ");
    // Deleting an id that does not exist is no error: the answer is the same null as for a real
    // deletion.
    EXPECT_EQ(b.ok("delete_preventivo", R"({"id":"manca"})"), "null");
}

TEST_F(Preventivi, UnknownProjectStoresNothing) {
    EXPECT_EQ(b.error("create_preventivo", R"({"projectId":"manca"})"),
              "risorsa non trovata: progetto manca");
    // Counted in the table itself, because a quote stored under an unknown project would not show
    // up in the list of p.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM preventivi"), 0);
}

TEST_F(Preventivi, UpdateWritesTheWholeHeadAndNormalisesThePlace) {
    const std::string id = create().value("id", "");
    // An update replaces the head and does not merge into it, so a key left out goes to its
    // default. The update defaults are not those of a new quote: validitaGiorni becomes 0 and not
    // 30, and cliente becomes empty and not the project's client, while iva is 22.0 in both. An
    // empty numero stays distinct from null. The place is trimmed, no-break space included, then
    // kept only if it is exactly sede or fuori: Sede with a capital becomes empty.
    const struct {
        Json input;
        const char* column;
        Json stored;  // what list_preventivi then answers for the key
    } cases[] = {
        {Json::object(), "validitaGiorni", 0},
        {Json::object(), "iva", 22.0},
        {Json::object(), "numero", nullptr},
        {Json::object(), "cliente", ""},
        {{{"numero", ""}}, "numero", ""},
        {{{"numero", nullptr}, {"data", nullptr}}, "data", nullptr},
        {{{"sedeConclusione", "  sede  "}}, "sedeConclusione", "sede"},
        {{{"sedeConclusione", "\u00a0fuori\n"}}, "sedeConclusione", "fuori"},
        {{{"sedeConclusione", "Sede"}}, "sedeConclusione", ""},
        {{{"sedeConclusione", "altrove"}}, "sedeConclusione", ""},
        {{{"sedeConclusione", "fuori"}, {"inizioAnticipato", true}}, "inizioAnticipato", true},
        {{{"sedeConclusione", ""}, {"inizioAnticipato", true}}, "inizioAnticipato", true},
        {{{"scontoPct", 100}, {"validitaGiorni", -4}}, "scontoPct", 100.0},
    };
    // The cases run one after another on the same quote. That works because each update writes the
    // whole head, so nothing from an earlier case is left to satisfy a later one.
    for (const auto& c : cases) {
        EXPECT_EQ(b.ok("update_preventivo", Json{{"id", id}, {"input", c.input}}.dump()), "null");
        EXPECT_EQ(head(id)[c.column], c.stored) << c.input.dump();
    }

    // Holds the twelve keys an update can write, with values that differ from the defaults except
    // for inizioAnticipato, so a field that was dropped on the way would show.
    const Json full = {
        {"numero", "12"},     {"data", "2026-12-01"},       {"oggetto", "Villa Rossi"},
        {"cliente", "Rossi"}, {"premessa", "Gentile"},      {"scontoPct", 10.5},
        {"iva", 10},          {"validitaGiorni", 60},       {"condizioniPagamento", "30 gg"},
        {"note", "n"},        {"sedeConclusione", "fuori"}, {"inizioAnticipato", false}};
    b.ok("update_preventivo", Json{{"id", id}, {"input", full}}.dump());
    const Json stored = head(id);
    // Values are compared here, not dumps, so the integer 10 sent for iva also matches a stored
    // 10.0.
    for (auto it = full.begin(); it != full.end(); ++it)
        EXPECT_EQ(stored[it.key()], it.value()) << it.key();
    // The position is not part of the input, and rewriting the head leaves it alone.
    EXPECT_EQ(stored["posizione"], 0);

    // Refused before any database work: the head stays as it was.
    const struct {
        Json input;
        std::string cause;
    } refused[] = {
        {{{"scontoPct", "10"}}, "invalid type: string \"10\", expected f64"},
        {{{"oggetto", nullptr}}, "invalid type: null, expected a string"},
        {{{"validitaGiorni", 1.5}}, "invalid type: floating point `1.5`, expected i64"},
        {{{"inizioAnticipato", 1}}, "invalid type: integer `1`, expected a boolean"},
    };
    // The message names the argument, here input, and the command; the cause after it does not say
    // which key of input was wrong.
    for (const auto& r : refused)
        EXPECT_EQ(b.error("update_preventivo", Json{{"id", id}, {"input", r.input}}.dump()),
                  "invalid args `input` for command `update_preventivo`: " + r.cause)
            << r.input.dump();
    // Villa Rossi comes from the full update above. Had a refused input been written with
    // defaults, oggetto would now be empty.
    EXPECT_EQ(head(id)["oggetto"], "Villa Rossi");
    EXPECT_EQ(b.error("update_preventivo", R"({"input":{}})"),
              "invalid args `id` for command `update_preventivo`: command update_preventivo "
              "missing required key id");

    // An update of an unknown id answers null like a successful one, so the count is what shows
    // that no row was made for it.
    EXPECT_EQ(b.ok("update_preventivo", R"({"id":"manca","input":{"oggetto":"X"}})"), "null");
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM preventivi WHERE oggetto='X'"), 0);
}

TEST_F(Preventivi, ItemsKeepTheirPositionsAndGoWithTheQuote) {
    const std::string id = create().value("id", "");
    // An item can be created from an empty input: codice and um become null, descrizione an empty
    // text, and both numbers 0.0.
    const Json vuota = add_voce(id, Json::object());
    const std::string vid = vuota.value("id", "");
    EXPECT_EQ(vuota.dump(), Json::parse(R"({"id":")" + vid + R"(","preventivoId":")" + id +
                                        R"(","codice":null,"descrizione":"","um":null,)"
                                        R"("qty":0.0,"prezzo":0.0,"posizione":0})")
                                .dump());
    const std::string seconda = add_voce(id, {{"codice", "A.1"},
                                              {"descrizione", "Scavo"},
                                              {"um", "m3"},
                                              {"qty", 2},
                                              {"prezzo", 12.5}})
                                    .value("id", "");
    // Removes the item at position 0, which leaves only the one at position 1. The next item must
    // get 2; a position taken from the count would be 1 again.
    b.ok("delete_preventivo_voce", Json{{"id", vid}}.dump());
    EXPECT_EQ(add_voce(id, Json::object())["posizione"], 2);

    // Only descrizione is sent, and as with the head of a quote the update replaces the whole
    // item. The checks below therefore expect codice back at null and qty at 0.0, with the
    // position kept at 1.
    EXPECT_EQ(b.ok("update_preventivo_voce",
                   Json{{"id", seconda}, {"input", {{"descrizione", "Scavo a mano"}}}}.dump()),
              "null");
    const Json voci = b.ok_json("list_preventivo_voci", Json{{"preventivoId", id}}.dump());
    // An ASSERT, because the lines below index into the list and would mean nothing if it were
    // shorter.
    ASSERT_EQ(voci.size(), 2u);
    EXPECT_EQ(voci[0]["descrizione"], "Scavo a mano");
    EXPECT_EQ(voci[0]["codice"], nullptr);
    EXPECT_EQ(voci[0]["qty"], 0.0);
    EXPECT_EQ(voci[0]["posizione"], 1);

    // Unlike an update or a deletion, creating an item under an unknown quote is an error, since
    // the item would belong to nothing.
    EXPECT_EQ(b.error("create_preventivo_voce", R"({"preventivoId":"manca","input":{}})"),
              "risorsa non trovata: preventivo manca");
    EXPECT_EQ(b.error("create_preventivo_voce",
                      Json{{"preventivoId", id}, {"input", {{"qty", "2"}}}}.dump()),
              "invalid args `input` for command `create_preventivo_voce`: invalid type: string "
              "\"2\", expected f64");

    b.ok("delete_preventivo", Json{{"id", id}}.dump());
    EXPECT_EQ(b.ok("list_preventivo_voci", Json{{"preventivoId", id}}.dump()), "[]");
    // The list above reads by quote id and could hide orphans, so the whole table is counted to
    // show that the items were deleted with their quote.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM preventivo_voci"), 0);
}

TEST_F(Preventivi, SeedAppendsTheBillInOrderInOneTransaction) {
    const std::string id = create().value("id", "");
    // Five items take positions 0 to 4 and the first is then deleted. Four remain with 4 as the
    // highest position, so the seed has to start at 5; starting from the count would reuse 4.
    for (int i = 0; i < 5; ++i) add_voce(id, Json::object());
    b.ok("delete_preventivo_voce",
         Json{{"id", b.query_text("SELECT id FROM preventivo_voci WHERE posizione=0").value()}}
             .dump());
    // The rows go in out of order, at positions 9, 2 and 5, so neither insertion order nor id
    // order gives the expected result. The second bill, v, has no rows.
    b.exec(
        "INSERT INTO computi (id, project_id, titolo) VALUES ('c','p','C'), ('v','p','V');"
        "INSERT INTO righe_computo (id, computo_id, codice, descrizione, um, qty, "
        "prezzo_unitario, sicurezza, capitolo, posizione) VALUES "
        "('r3','c','S.1','Ponteggio',NULL,1,300,1,NULL,9),"
        "('r1','c','A.1','Scavo','m3',10.5,12.25,0,'Scavi',2),"
        "('r2','c',NULL,'Getto','m3',3,100,0,NULL,5)");
    // The answer is the number of items copied.
    EXPECT_EQ(
        b.ok("seed_preventivo_from_computo", Json{{"preventivoId", id}, {"computoId", "c"}}.dump()),
        "3");
    std::string copiate;
    // Positions below 5 belong to the items made by hand and are skipped. Null and empty text are
    // written differently, so a NULL codice or um copied as an empty text would show.
    for (const Json& v : b.ok_json("list_preventivo_voci", Json{{"preventivoId", id}}.dump()))
        if (v["posizione"] >= 5)
            copiate += std::to_string(v.value("posizione", -1)) + ":" +
                       (v["codice"].is_null() ? "null" : v.value("codice", "")) + "|" +
                       v.value("descrizione", "") + "|" +
                       (v["um"].is_null() ? "null" : v.value("um", "")) + "|" + v["qty"].dump() +
                       "|" + v["prezzo"].dump() + " ";
    // The copies follow the order of the bill but get consecutive positions: 2, 5 and 9 become 5,
    // 6 and 7. The row marked sicurezza is copied like the others.
    EXPECT_EQ(
        copiate,
        "5:A.1|Scavo|m3|10.5|12.25 6:null|Getto|m3|3.0|100.0 7:S.1|Ponteggio|null|1.0|300.0 ");
    EXPECT_EQ(
        b.ok("seed_preventivo_from_computo", Json{{"preventivoId", id}, {"computoId", "v"}}.dump()),
        "0");

    // A failure on any row leaves no item of that seed behind.
    b.exec(
        "CREATE TRIGGER no_getto BEFORE INSERT ON preventivo_voci WHEN NEW.descrizione='Getto' "
        "BEGIN SELECT RAISE(ABORT, 'getto rifiutato'); END");
    // Scavo comes before Getto in the bill, so one insert has already succeeded when the trigger
    // aborts the second. Without a rollback the count below would be 8 and not 7, that is four
    // items made by hand plus three from the first seed.
    EXPECT_EQ(b.error("seed_preventivo_from_computo",
                      Json{{"preventivoId", id}, {"computoId", "c"}}.dump()),
              "errore database: getto rifiutato");
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM preventivo_voci"), 7);
    // The trigger is still in place, yet the error is about the quote: an unknown quote is refused
    // before the rows of the bill are copied.
    EXPECT_EQ(
        b.error("seed_preventivo_from_computo", R"({"preventivoId":"manca","computoId":"c"})"),
        "risorsa non trovata: preventivo manca");
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM preventivo_voci"), 7);
}

TEST(ImpresaProfilo, SetStoresTheCompactProfileAndGetReadsItBack) {
    Backend b;
    const std::string vuoto =
        R"({"ragioneSociale":"","indirizzo":"","piva":"","cf":"","telefono":"","email":"",)"
        R"("pec":"","logo":""})";
    // With nothing stored yet, the answer is still a whole profile with each of its texts empty.
    EXPECT_EQ(b.ok("get_impresa"), vuoto);
    EXPECT_EQ(b.ok("set_impresa", R"({"profilo":{"ragioneSociale":"Edil Rossi","extra":1}})"),
              "null");
    // Read straight from app_meta to see the stored form: the unknown key is dropped, absent ones
    // are filled in as empty texts, and the keys keep their fixed order.
    EXPECT_EQ(b.query_text("SELECT value FROM app_meta WHERE key='impresa_profilo'"),
              R"({"ragioneSociale":"Edil Rossi","indirizzo":"","piva":"","cf":"","telefono":"",)"
              R"("email":"","pec":"","logo":""})");

    // The outer spaces, the line break and the quotes inside the values must come back unchanged:
    // the profile is not trimmed, unlike the place of a quote.
    const Json pieno = {{"ragioneSociale", "  Edil\nRossi "},
                        {"indirizzo", "Via \"Roma\" 1"},
                        {"piva", "0123"},
                        {"cf", "RSS"},
                        {"telefono", "06"},
                        {"email", "a@b.it"},
                        {"pec", "p@pec.it"},
                        {"logo", "ab.png"}};
    b.ok("set_impresa", Json{{"profilo", pieno}}.dump());
    EXPECT_EQ(b.ok("get_impresa"), pieno.dump());

    EXPECT_EQ(b.error("set_impresa", R"({"profilo":{"pec":null}})"),
              "invalid args `profilo` for command `set_impresa`: invalid type: null, expected a "
              "string");
    // The refused call must not have reached the table, so the earlier profile is still the one
    // read.
    EXPECT_EQ(b.ok("get_impresa"), pieno.dump());
}

TEST(ImpresaProfilo, UnreadableStoredTextReadsAsEmptyAndStays) {
    Backend b;
    // In turn: text that is no JSON, a number where a text belongs, a repeated key, an array in
    // place of the object, and a null text. With the repeated key neither A nor B wins; the
    // profile reads as empty.
    const char* stored[] = {
        "non json",
        R"({"piva":12})",
        R"({"ragioneSociale":"A","ragioneSociale":"B"})",
        R"(["ragioneSociale"])",
        R"({"pec":null})",
    };
    for (const char* text : stored) {
        // Clears the row of the previous pass, so that the INSERT leaves exactly one row for the
        // key.
        b.exec("DELETE FROM app_meta WHERE key='impresa_profilo'");
        b.exec(std::string("INSERT INTO app_meta (key, value) VALUES ('impresa_profilo', '") +
               text + "')");
        EXPECT_EQ(Json::parse(b.ok("get_impresa"))["ragioneSociale"], "") << text;
        // Reading must not repair or overwrite what it cannot parse: the stored text is the same
        // after get_impresa.
        EXPECT_EQ(b.query_text("SELECT value FROM app_meta WHERE key='impresa_profilo'"), text);
    }
    // Absent keys read as empty texts; unknown ones are ignored.
    b.exec(R"(UPDATE app_meta SET value='{"cf":"X","altro":[1]}' WHERE key='impresa_profilo')");
    // The UPDATE above relies on the row left by the last pass of the loop; with no row it would
    // change nothing and cf would read as empty.
    EXPECT_EQ(Json::parse(b.ok("get_impresa"))["cf"], "X");
}

}  // namespace
