/*
 * Drives the commands that create, list, update and delete a project's reports and compares both
 * their JSON answers and the rows left in the database. Tests that need reports insert project p
 * by SQL first, because creation is refused for an unknown project. One helper adds a report to p
 * and hands back the raw answer, the other flattens the list into a string, so a single comparison
 * covers titles, order and positions. Behind the expected positions stands one rule: a new report
 * gets the highest position in use plus one, or 0 in an empty project.
 */
#include "commands/relazioni.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "command_test_support.h"

namespace {

using cmdtest::Backend;

std::string create_relazione(Backend& b, const char* titolo) {
    return b.ok("create_relazione", Json{{"projectId", "p"}, {"titolo", titolo}}.dump());
}

// An entry reads titolo@posizione with a space after it, so an untitled report at 1 shows as @1;
// an absent key shows as ? or -1 instead of stopping the test.
std::string positions(Backend& b) {
    std::string out;
    for (const Json& r : b.ok_json("list_relazioni", R"({"projectId":"p"})"))
        out += r.value("titolo", "?") + "@" + std::to_string(r.value("posizione", -1)) + " ";
    return out;
}

TEST(Relazioni, CreateStartsEmptyAndComesLast) {
    Backend b;
    b.exec("INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','P','t','t')");
    EXPECT_EQ(b.ok("list_relazioni", R"({"projectId":"p"})"), "[]");
    const std::string first = create_relazione(b, "Relazione tecnica");
    const std::string id = Json::parse(first).value("id", "");
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(first,
              R"({"id":")" + id +
                  R"(","projectId":"p","titolo":"Relazione tecnica","corpo":"","posizione":0})");
    create_relazione(b, "");
    create_relazione(b, "C");
    EXPECT_EQ(positions(b), "Relazione tecnica@0 @1 C@2 ");

    // Listed by position, not by title or creation; a deleted last position is given again, a
    // deleted first one is not.
    b.exec("UPDATE relazioni SET posizione=5 WHERE titolo='Relazione tecnica'");
    EXPECT_EQ(positions(b), "@1 C@2 Relazione tecnica@5 ");
    b.exec("DELETE FROM relazioni WHERE posizione=5");
    // With 5 gone the highest position left is 2, so D gets 3. Once 1 is deleted D still holds 3
    // and E gets 4: the gaps at 0 and 1 are not filled.
    EXPECT_EQ(Json::parse(create_relazione(b, "D"))["posizione"], 3);
    b.exec("DELETE FROM relazioni WHERE posizione=1");
    EXPECT_EQ(Json::parse(create_relazione(b, "E"))["posizione"], 4);
}

// The first report and the first bill of a project: two views asking at once make one only.
TEST(Relazioni, TheFirstReportAndBillAreMadeOnceThenTheFirstComesBack) {
    Backend b;
    b.exec("INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','P','t','t')");
    for (const auto& [make, args, table] :
         {std::tuple{"create_relazione", R"("titolo":"Relazione")", "relazioni"},
          std::tuple{"create_computo", R"("input":{"titolo":"Computo"})", "computi"}}) {
        // With primo the call finds or creates: the second one returns the id of the first and
        // adds no row. The title sits at the top level for a report but under input for a bill,
        // hence the ready-made args.
        const std::string primo = std::string(R"({"projectId":"p","primo":true,)") + args + "}";
        const std::string id = Json::parse(b.ok(make, primo)).value("id", "");
        EXPECT_EQ(Json::parse(b.ok(make, primo)).value("id", ""), id) << make;
        EXPECT_EQ(b.query_int(std::string("SELECT COUNT(*) FROM ") + table), 1) << make;
        // Without it, a new one is made whatever the project holds.
        b.ok(make, std::string(R"({"projectId":"p",)") + args + "}");
        EXPECT_EQ(b.query_int(std::string("SELECT COUNT(*) FROM ") + table), 2) << make;
        EXPECT_EQ(Json::parse(b.ok(make, primo)).value("id", ""), id) << make;
    }
}

TEST(Relazioni, UnknownProjectListsNothingAndCannotHoldAReport) {
    Backend b;
    EXPECT_EQ(b.ok("list_relazioni", R"({"projectId":"manca"})"), "[]");
    EXPECT_EQ(b.error("create_relazione", R"({"projectId":"manca","titolo":"X"})"),
              "risorsa non trovata: progetto manca");
    EXPECT_EQ(b.error("create_relazione", R"({"projectId":"p"})"),
              "invalid args `titolo` for command `create_relazione`: command create_relazione "
              "missing required key titolo");
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM relazioni"), 0);
}

TEST(Relazioni, UpdateReplacesBothTextsAndDeletionLeavesAGap) {
    Backend b;
    b.exec("INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','P','t','t')");
    const std::string r0 = Json::parse(create_relazione(b, "A")).value("id", "");
    create_relazione(b, "B");
    const std::string r2 = Json::parse(create_relazione(b, "C")).value("id", "");

    // Uses call, not ok or error, since the same helper serves the updates that succeed and the
    // one that must fail.
    const auto update = [&](const std::string& id, const char* titolo, const char* corpo) {
        return b.call("update_relazione",
                      Json{{"id", id}, {"titolo", titolo}, {"corpo", corpo}}.dump());
    };
    // An empty text is stored as such, not read as a field to leave alone.
    EXPECT_EQ(update(r0, "", "<p>x</p>").body, "null");
    EXPECT_EQ(b.query_text("SELECT titolo || '|' || corpo FROM relazioni WHERE id='" + r0 + "'"),
              "|<p>x</p>");
    EXPECT_EQ(update(r0, "Titolo", "").body, "null");
    EXPECT_EQ(b.query_text("SELECT titolo || '|' || corpo FROM relazioni WHERE id='" + r0 + "'"),
              "Titolo|");

    // Deleting the last position gives it again; deleting the first does not.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(b.ok("delete_relazione", Json{{"id", r2}}.dump()), "null");
    // C was deleted twice and both calls answered null. The highest position left is B's 1, so D
    // gets 2; deleting A at 0 then changes nothing and E gets 3.
    EXPECT_EQ(Json::parse(create_relazione(b, "D"))["posizione"], 2);
    EXPECT_EQ(b.ok("delete_relazione", Json{{"id", r0}}.dump()), "null");
    EXPECT_EQ(Json::parse(create_relazione(b, "E"))["posizione"], 3);
    EXPECT_EQ(positions(b), "B@1 D@2 E@3 ");

    // A deleted report is not brought back by an update.
    const Answer a = update(r0, "X", "Y");
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.body, "risorsa non trovata: relazione " + r0);
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM relazioni"), 3);

    b.ok("delete_project", R"({"id":"p"})");
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM relazioni"), 0);
}

}  // namespace
