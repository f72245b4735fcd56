#include "commands/computi.h"

#include <gtest/gtest.h>

#include <string>

#include "command_test_support.h"

namespace {

using cmdtest::Backend;

std::string create(Backend& b, const std::string& input, const char* project = "p") {
    return b.ok("create_computo",
                Json{{"projectId", project}, {"input", Json::parse(input)}}.dump());
}

std::string titles(Backend& b, const char* project = "p") {
    std::string out;
    for (const Json& c : b.ok_json("list_computi", Json{{"projectId", project}}.dump()))
        out += c.value("titolo", "?") + "@" + std::to_string(c.value("posizione", -1)) + " ";
    return out;
}

TEST(Computi, CreateAnswersTheNewBillLastInItsProject) {
    Backend b;
    b.exec("INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','P','t','t')");
    EXPECT_EQ(b.ok("list_computi", R"({"projectId":"p"})"), "[]");

    const std::string first = create(b, R"({"titolo":"Opere edili","fase":null,"altro":1})");
    const std::string id = Json::parse(first).value("id", "");
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(first, R"({"id":")" + id +
                         R"(","projectId":"p","titolo":"Opere edili","fase":null,"posizione":0,)"
                         R"("nelQe":true,"aCorpo":false,"semplificata":false})");
    const Json second = Json::parse(create(b, R"({"titolo":"","fase":"Esecutivo"})"));
    EXPECT_EQ(second["titolo"], "");
    EXPECT_EQ(second["fase"], "Esecutivo");
    EXPECT_EQ(second["posizione"], 1);
    EXPECT_EQ(b.ok_json("list_computi", R"({"projectId":"p"})")[0], Json::parse(first));

    // Positions follow the largest one left; gaps are not filled.
    b.exec("DELETE FROM computi WHERE posizione=1");
    EXPECT_EQ(Json::parse(create(b, R"({"titolo":"Terzo"})"))["posizione"], 1);
    b.exec("DELETE FROM computi");
    EXPECT_EQ(Json::parse(create(b, R"({"titolo":"Di nuovo"})"))["posizione"], 0);
}

TEST(Computi, ListOrdersByPositionThenTitleBytes) {
    Backend b;
    b.exec(R"SQL(
        INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','P','t','t'), ('q','Q','t','t');
        INSERT INTO computi (id, project_id, titolo, posizione, nel_qe, a_corpo, semplificata) VALUES
            ('1','p','beta',1,0,1,1), ('2','p','Beta',1,1,0,0), ('3','p','zeta',0,1,0,0),
            ('4','q','altro',0,1,0,0);
    )SQL");
    EXPECT_EQ(titles(b), "zeta@0 Beta@1 beta@1 ");
    EXPECT_EQ(
        b.ok_json("list_computi", R"({"projectId":"p"})")[2].dump(),
        R"({"id":"1","projectId":"p","titolo":"beta","fase":null,"posizione":1,"nelQe":false,)"
        R"("aCorpo":true,"semplificata":true})");
    EXPECT_EQ(titles(b, "nessuno"), "");
}

TEST(Computi, RefusalsWriteNothing) {
    Backend b;
    EXPECT_EQ(b.error("create_computo", R"({"projectId":"manca","input":{"titolo":"X"}})"),
              "errore database: FOREIGN KEY constraint failed");
    EXPECT_EQ(b.error("create_computo", R"({"projectId":"p","input":{"fase":"X"}})"),
              "invalid args `input` for command `create_computo`: missing field `titolo`");
    EXPECT_EQ(b.error("create_computo", R"({"input":{"titolo":"X"}})"),
              "invalid args `projectId` for command `create_computo`: command create_computo "
              "missing required key projectId");
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM computi"), 0);
}

}  // namespace
