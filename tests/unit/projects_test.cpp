/*
 * Exercises creating, updating, archiving, reading and listing projects through a `Backend`,
 * checking JSON answers, error texts and table contents. `project_json` builds the expected record
 * around the id and timestamps of the actual answer, and `kFullInput` supplies a value for every
 * field a caller can send. Tests that depend on time overwrite `updated_at` by SQL, because
 * timestamps resolve only to seconds. Refusals are followed by a query showing that the stored
 * rows did not change.
 */
#include "commands/projects.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "command_test_support.h"

namespace {

using cmdtest::Backend;

// The 25 keys of a project in their fixed order, with the values the commands choose.
std::string project_json(const Json& got, const std::string& fields) {
    // None of these projects has a tender discount.
    return R"({"id":")" + got.value("id", "") + R"(",)" + fields +
           R"(,"ribassoPct":0.0,"manodoperaSenzaRibasso":false,"economiaSpeseGeneraliPct":15.0,)"
           R"("economiaUtilePct":10.0,"createdAt":")" +
           got.value("createdAt", "") + R"(","updatedAt":")" + got.value("updatedAt", "") + R"("})";
}

// The values differ from the defaults wherever a default exists, for example 10 against 22.0 for
// `ivaDefault` and "C" against "B" for `metodologiaRevisione`, so a field that was ignored shows
// up in the comparison.
const char* kFullInput = R"({"name":"Scuola","client":"Comune","location":"Udine","ivaDefault":10,
    "status":"in_corso","ente":"Ente","oggetto":"Ampliamento","cup":"CUP1","cig":"CIG1",
    "rup":"Rossi","tecnico":"Bianchi","esecutore":"Edil Srl","splitPayment":true,"docLang":"en",
    "profilo":"intl","avvioProcedura":"2024-01-15","meseAggiudicazione":"2024-03",
    "metodologiaRevisione":"C","anticipazionePct":20,"garanziaImporto":1500.5,"pnrr":true,
    "ritenutaPct":2.5,"ritenutaRif":"art. 8 del contratto","archived":true,"id":"scelto-da-me"})";

TEST(Projects, CreateWithOnlyNameTakesEveryDefault) {
    Backend b;
    const std::string text = b.ok("create_project", R"({"input":{"name":"Scuola"}})");
    const Json got = Json::parse(text);
    // Comparing text, not parsed values, also pins the key order and number format, such as
    // `22.0`. The id and timestamps are copied from the answer and so prove nothing here; the
    // checks below cover their shape.
    EXPECT_EQ(
        text,
        project_json(
            got, R"("name":"Scuola","client":null,"location":null,"ivaDefault":22.0,)"
                 R"("status":"bozza","archived":false,"ente":null,"oggetto":null,)"
                 R"("cup":null,"cig":null,"rup":null,"tecnico":null,"esecutore":null,)"
                 R"("splitPayment":false,"docLang":null,"profilo":"it",)"
                 R"("avvioProcedura":null,"meseAggiudicazione":null,)"
                 R"("metodologiaRevisione":"B","anticipazionePct":0.0,)"
                 R"("garanziaImporto":0.0,"pnrr":false,"ritenutaPct":null,"ritenutaRif":null)"));
    // This is the form of a random (version 4) UUID: the third group starts with 4 and the fourth
    // with 8, 9, a or b.
    EXPECT_TRUE(std::regex_match(
        got.value("id", ""), std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-"
                                        "[0-9a-f]{12}")));
    EXPECT_TRUE(std::regex_match(got.value("createdAt", ""),
                                 std::regex(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z)")));
    EXPECT_EQ(got["createdAt"], got["updatedAt"]);
    // A null optional text and an absent one store the same SQL NULL.
    const Json with_null = b.ok_json("create_project", R"({"input":{"name":"","cup":null}})");
    // Only the presence of `name` is required; an empty one is accepted.
    EXPECT_EQ(with_null["name"], "");
    // The count of 2 covers the first project, which left `cup` out, and the second, which sent
    // null.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM projects WHERE cup IS NULL"), 2);
}

TEST(Projects, CreateLeavesOutTheContractKeysThatUpdateThenStores) {
    Backend b;
    const Json created =
        b.ok_json("create_project", std::string(R"({"input":)") + kFullInput + "}");
    // These fields come out the same from both commands. `archived` is false in both answers
    // although the input says true.
    const std::string stored_by_both =
        R"("name":"Scuola","client":"Comune","location":"Udine","ivaDefault":10.0,)"
        R"("status":"in_corso","archived":false,"ente":"Ente","oggetto":"Ampliamento",)"
        R"("cup":"CUP1","cig":"CIG1","rup":"Rossi","tecnico":"Bianchi",)";
    // Seven keys sent in the input come back with their defaults: `esecutore`, `avvioProcedura`,
    // `meseAggiudicazione`, `metodologiaRevisione`, `garanziaImporto`, `ritenutaPct` and
    // `ritenutaRif`. Other keys from the same input, such as `anticipazionePct` and `pnrr`, are
    // stored at once.
    EXPECT_EQ(created,
              Json::parse(project_json(
                  created, stored_by_both +
                               R"("esecutore":null,"splitPayment":true,"docLang":"en",)"
                               R"("profilo":"intl","avvioProcedura":null,)"
                               R"("meseAggiudicazione":null,"metodologiaRevisione":"B",)"
                               R"("anticipazionePct":20.0,"garanziaImporto":0.0,"pnrr":true,)"
                               R"("ritenutaPct":null,"ritenutaRif":null)")));

    const std::string id = created.value("id", "");
    // Creation and update can fall within the same second and give equal timestamps. Backdating
    // the row makes the renewal visible whatever the speed of the test.
    b.exec("UPDATE projects SET updated_at='2000-01-01T00:00:00Z' WHERE id='" + id + "'");
    const std::string updated =
        b.ok("update_project", R"({"id":")" + id + R"(","input":)" + kFullInput + "}");
    const Json got = Json::parse(updated);
    EXPECT_EQ(
        updated,
        project_json(got, stored_by_both +
                              R"("esecutore":"Edil Srl","splitPayment":true,"docLang":"en",)"
                              R"("profilo":"intl","avvioProcedura":"2024-01-15",)"
                              R"("meseAggiudicazione":"2024-03","metodologiaRevisione":"C",)"
                              R"("anticipazionePct":20.0,"garanziaImporto":1500.5,"pnrr":true,)"
                              R"("ritenutaPct":2.5,"ritenutaRif":"art. 8 del contratto")"));
    EXPECT_EQ(got["id"], id);  // the input's own `id` and `archived` are ignored
    // An update renews `updatedAt` only; the creation time stays.
    EXPECT_EQ(got["createdAt"], created["createdAt"]);
    EXPECT_NE(got["updatedAt"], "2000-01-01T00:00:00Z");
}

// An update replaces the whole record instead of merging: a key left out goes back to its default
// or to null. A caller that wants to keep a value must send it again. The archived flag is the
// exception, since the update does not touch it.
TEST(Projects, UpdateWithOnlyNameResetsEveryOtherColumn) {
    Backend b;
    const std::string id =
        b.ok_json("create_project", std::string(R"({"input":)") + kFullInput + "}").value("id", "");
    // The flag needs its own command, because `create_project` ignores the `archived` key in its
    // input.
    b.ok("set_project_archived", R"({"id":")" + id + R"(","archived":true})");
    const Json got =
        b.ok_json("update_project", R"({"id":")" + id + R"(","input":{"name":"Nuovo"}})");
    EXPECT_EQ(
        got.dump(),
        Json::parse(
            project_json(
                got, R"("name":"Nuovo","client":null,"location":null,"ivaDefault":22.0,)"
                     R"("status":"bozza","archived":true,"ente":null,"oggetto":null,)"
                     R"("cup":null,"cig":null,"rup":null,"tecnico":null,"esecutore":null,)"
                     R"("splitPayment":false,"docLang":null,"profilo":"it",)"
                     R"("avvioProcedura":null,"meseAggiudicazione":null,)"
                     R"("metodologiaRevisione":"B","anticipazionePct":0.0,)"
                     R"("garanziaImporto":0.0,"pnrr":false,"ritenutaPct":null,"ritenutaRif":null)"))
            .dump());
}

TEST(Projects, BadArgumentsAreRefusedBeforeAnythingIsWritten) {
    Backend b;
    struct Case {
        const char* command;
        const char* args;
        const char* wanted;
    };
    // Null is refused for `status`, which has a default, although it is accepted for optional
    // texts such as `cup`. Values are not converted either: "22" is not a number, 5 is not a text
    // and 1 is not a boolean. The update and archive cases fail on their arguments, so no project
    // has to exist for them.
    const Case cases[] = {
        {"create_project", R"({"input":{"client":"x"}})",
         "invalid args `input` for command `create_project`: missing field `name`"},
        {"create_project", R"({"input":{"name":"a","ivaDefault":"22"}})",
         "invalid args `input` for command `create_project`: invalid type: string \"22\", "
         "expected f64"},
        {"create_project", R"({"input":{"name":"a","status":null}})",
         "invalid args `input` for command `create_project`: invalid type: null, expected a "
         "string"},
        {"create_project", R"({"input":{"name":"a","cup":5}})",
         "invalid args `input` for command `create_project`: invalid type: integer `5`, expected a "
         "string"},
        {"create_project", R"({"input":{"name":"a","pnrr":1}})",
         "invalid args `input` for command `create_project`: invalid type: integer `1`, expected a "
         "boolean"},
        {"create_project", R"({"input":"Scuola"})",
         "invalid args `input` for command `create_project`: invalid type: string \"Scuola\", "
         "expected a map"},
        {"update_project", R"({})",
         "invalid args `id` for command `update_project`: command update_project missing required "
         "key id"},
        {"set_project_archived", R"({"id":"x","archived":1})",
         "invalid args `archived` for command `set_project_archived`: invalid type: integer `1`, "
         "expected a boolean"},
        {"list_projects", R"({"includeArchived":null})",
         "invalid args `includeArchived` for command `list_projects`: invalid type: null, expected "
         "a boolean"},
    };
    for (const Case& c : cases) EXPECT_EQ(b.error(c.command, c.args), c.wanted) << c.args;
    // Zero rows after all the cases shows that no refused creation left a partial project behind.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM projects"), 0);
}

TEST(Projects, AMonthOfAwardIsAMonthOrNothingAsItsFieldRefuses) {
    Backend b;
    const std::string id = b.ok_json("create_project", R"({"input":{"name":"Scuola"}})")["id"];
    // `name` has to go with every update because it is required. Taking a `Json` value lets the
    // caller pass the month as it would appear in the arguments.
    const auto update = [&](const Json& mese) {
        return Json{{"id", id}, {"input", {{"name", "Scuola"}, {"meseAggiudicazione", mese}}}}
            .dump();
    };
    // A valid month is stored first, so the refusals below have a previous value to preserve.
    b.ok("update_project", update("2024-06"));
    // The accepted form is a four-digit year, a hyphen and a two-digit month from 01 to 12.
    // "2024-6" fails for its single digit, "2024-13" and "2024-00" for their range, and
    // "2024-06-01" for the extra day.
    for (const char* mese : {"06/2024", "2024-13", "2024-00", "abc", "2024-6", "2024-06-01"})
        EXPECT_EQ(b.error("update_project", update(mese)),
                  "errore: «" + std::string(mese) +
                      "» non è un mese: il campo torna al valore precedente")
            << mese;
    EXPECT_EQ(b.query_text("SELECT mese_aggiudicazione FROM projects"), "2024-06");
    // Blank text is not an error: it clears the stored month to null.
    EXPECT_EQ(b.ok_json("update_project", update("  "))["meseAggiudicazione"], nullptr);
}

// A private contract's own retention: a percentage from 0 to 100 or none (the public one); a
// value out of range is refused as its field refuses it and the stored one stays.
TEST(Projects, ARetentionIsAPercentageOrNothing) {
    Backend b;
    const std::string id = b.ok_json("create_project", R"({"input":{"name":"Villa"}})")["id"];
    // The value is a `Json` so that the same helper can send an integer, a fraction or null.
    const auto update = [&](const Json& pct) {
        return Json{{"id", id}, {"input", {{"name", "Villa"}, {"ritenutaPct", pct}}}}.dump();
    };
    // Zero is a percentage of its own and must not be confused with null, which means that no
    // retention is set.
    EXPECT_EQ(b.ok_json("update_project", update(0))["ritenutaPct"], 0.0);
    EXPECT_EQ(b.ok_json("update_project", update(5))["ritenutaPct"], 5.0);
    // One value lies just outside each end of the range. The message repeats the number as it was
    // sent, so `dump` gives "-1" and "100.5".
    for (const Json& pct : {Json(-1), Json(100.5)})
        EXPECT_EQ(b.error("update_project", update(pct)),
                  "errore: «" + pct.dump() +
                      "» è fuori dall’intervallo ammesso (0–100): il campo torna al valore "
                      "precedente")
            << pct;
    // The text "5.0" shows that the last accepted value survived both refusals and that the
    // integer 5 was stored as a floating-point number.
    EXPECT_EQ(b.query_text("SELECT ritenuta_pct FROM projects"), "5.0");
    EXPECT_EQ(b.ok_json("update_project", update(nullptr))["ritenutaPct"], nullptr);
}

TEST(Projects, UnknownIdIsNotFoundAndChangesNothing) {
    Backend b;
    b.ok("create_project", R"({"input":{"name":"Resta"}})");
    // The three commands share one error text, which ends with the id that was asked for.
    const std::string wanted = "risorsa non trovata: progetto manca";
    EXPECT_EQ(b.error("get_project", R"({"id":"manca"})"), wanted);
    EXPECT_EQ(b.error("update_project", R"({"id":"manca","input":{"name":"X"}})"), wanted);
    EXPECT_EQ(b.error("set_project_archived", R"({"id":"manca","archived":true})"), wanted);
    // Name and flag are joined, so "Resta0" shows the one project neither renamed nor archived. A
    // second row would add a comma and more text.
    EXPECT_EQ(b.query_text("SELECT group_concat(name || archived) FROM projects"), "Resta0");
}

TEST(Projects, ListFiltersArchivedAndPutsTheLatestChangeFirst) {
    Backend b;
    EXPECT_EQ(b.ok("list_projects", R"({"includeArchived":true})"), "[]");
    std::string ids[3];
    for (int i = 0; i < 3; ++i)
        ids[i] =
            b.ok_json("create_project", R"({"input":{"name":"P)" + std::to_string(i) + R"("}})")
                .value("id", "");
    // Projects created within the same second would have no certain order. The digit in the name
    // becomes the day, so P2 gets 2020-01-02T00:00:00Z, later than P1 and P0 in text order.
    b.exec("UPDATE projects SET updated_at='2020-01-0' || substr(name, 2) || 'T00:00:00Z'");
    // Lists the names in answer order and marks archived ones with `*`, so one string checks
    // order, filter and flag. `include` is pasted in as a JSON literal, hence the text "true" or
    // "false".
    auto names = [&](const char* include) {
        std::string out;
        for (const Json& p :
             b.ok_json("list_projects", std::string(R"({"includeArchived":)") + include + "}"))
            out += p.value("name", "") + (p.value("archived", false) ? "*" : "") + " ";
        return out;
    };
    EXPECT_EQ(names("true"), "P2 P1 P0 ");

    // Archiving renews updated_at, so the archived project moves to the top of the full list.
    const Json archived =
        b.ok_json("set_project_archived", R"({"id":")" + ids[0] + R"(","archived":true})");
    EXPECT_EQ(archived["archived"], true);
    EXPECT_EQ(names("true"), "P0* P2 P1 ");
    EXPECT_EQ(names("false"), "P2 P1 ");

    // Setting the same value again still succeeds and still renews updated_at.
    b.exec("UPDATE projects SET updated_at='2019-01-01T00:00:00Z' WHERE id='" + ids[0] + "'");
    // Confirms that backdating moved P0 to the end; otherwise its return to the top below would
    // prove nothing.
    EXPECT_EQ(names("true"), "P2 P1 P0* ");
    b.ok("set_project_archived", R"({"id":")" + ids[0] + R"(","archived":true})");
    EXPECT_EQ(names("true"), "P0* P2 P1 ");

    b.ok("set_project_archived", R"({"id":")" + ids[0] + R"(","archived":false})");
    // Restoring a project renews its timestamp too, so P0 comes back at the top of the unarchived
    // list.
    EXPECT_EQ(names("false"), "P0 P2 P1 ");
    // get_project answers the same record the list holds.
    EXPECT_EQ(b.ok_json("get_project", R"({"id":")" + ids[1] + R"("})"),
              b.ok_json("list_projects", R"({"includeArchived":false})")[2]);
}

TEST(Projects, RowArchivedOneIsSentAsTrue) {
    Backend b;
    // The row is written by SQL to fix what is stored: the integer 1 has to reach the caller as
    // the JSON value true. Columns left out take whatever the table gives them, and the text 't'
    // as a timestamp does not stop the project from being read.
    b.exec(
        "INSERT INTO projects (id, name, archived, created_at, updated_at) "
        "VALUES ('p', 'Vecchio', 1, 't', 't')");
    EXPECT_EQ(b.ok_json("get_project", R"({"id":"p"})")["archived"], true);
}

}  // namespace
