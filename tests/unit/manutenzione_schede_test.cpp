// The maintenance plan's sheets and introduction through the command table on a real database.
#include "commands/manutenzione_schede.h"

#include <gtest/gtest.h>

#include <string>

#include "command_test_support.h"

namespace {

using cmdtest::Backend;

// Every test starts from a fresh Backend that holds one project, "p". Commands are called by name
// with JSON text, and the helpers take either the parsed answer or its raw text; a command with
// nothing to return answers "null".
struct SchedeManutenzione : ::testing::Test {
    Backend b;
    void SetUp() override {
        b.exec("INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','P','t','t')");
    }
    Json create(const std::string& elemento) {
        return b.ok_json("create_scheda_manutenzione",
                         Json{{"projectId", "p"}, {"elemento", elemento}}.dump());
    }
    // Puts names and positions into one string, in the order the list returns them, so a single
    // comparison checks both. Each entry ends with a space, the last one included. A missing
    // position would show as -1.
    std::string positions() {
        std::string out;
        for (const Json& s : b.ok_json("list_schede_manutenzione", R"({"projectId":"p"})"))
            out += s.value("elemento", "?") + "@" + std::to_string(s.value("posizione", -1)) + " ";
        return out;
    }
};

TEST_F(SchedeManutenzione, CreateAppendsAndDeletionsLeaveGaps) {
    EXPECT_EQ(b.ok("list_schede_manutenzione", R"({"projectId":"p"})"), "[]");
    const Json first = create("  Copertura ");
    const std::string id = first.value("id", "");
    EXPECT_EQ(id.size(), 36u);
    // The expected text is parsed and dumped again so that formatting cannot make the two sides
    // differ. The name keeps its outer spaces, the texts not given are empty rather than null, and
    // the first position is 0.
    EXPECT_EQ(first.dump(), Json::parse(R"({"id":")" + id +
                                        R"(","projectId":"p","elemento":"  Copertura ",)"
                                        R"("descrizione":"","modalitaUso":"","anomalie":"",)"
                                        R"("controlli":"","freqControlli":"","interventi":"",)"
                                        R"("freqInterventi":"","posizione":0})")
                                .dump());
    const std::string b1 = create("B").value("id", "");
    const std::string c2 = create("C").value("id", "");
    EXPECT_EQ(positions(), "  Copertura @0 B@1 C@2 ");

    // Removing the last sheet frees its number: C stood at 2, so D gets 2 again.
    EXPECT_EQ(b.ok("delete_scheda_manutenzione", Json{{"id", c2}}.dump()), "null");
    EXPECT_EQ(create("D")["posizione"], 2);
    // Removing a sheet in the middle renumbers nothing. With 0 and 2 left, E gets 3, one more than
    // the highest position, where a count of the rows would give 2 and collide with D.
    EXPECT_EQ(b.ok("delete_scheda_manutenzione", Json{{"id", b1}}.dump()), "null");
    EXPECT_EQ(positions(), "  Copertura @0 D@2 ");
    EXPECT_EQ(create("E")["posizione"], 3);
    // Deleting an id that does not exist is no error.
    EXPECT_EQ(b.ok("delete_scheda_manutenzione", R"({"id":"manca"})"), "null");
}

TEST_F(SchedeManutenzione, UpdateRewritesEveryTextAndRefusesBadInput) {
    const std::string id = create("A").value("id", "");
    const Json full = {{"elemento", "Infissi"}, {"descrizione", "d"},
                       {"modalitaUso", "u"},    {"anomalie", "a"},
                       {"controlli", "c"},      {"freqControlli", "12 mesi"},
                       {"interventi", "i"},     {"freqInterventi", "5 anni"}};
    EXPECT_EQ(b.ok("update_scheda_manutenzione", Json{{"id", id}, {"input", full}}.dump()), "null");
    Json s = b.ok_json("list_schede_manutenzione", R"({"projectId":"p"})")[0];
    // Compares just the keys that were sent, so the id, project and position in the answer do not
    // disturb the loop.
    for (auto it = full.begin(); it != full.end(); ++it) EXPECT_EQ(s[it.key()], it.value());

    // Only `elemento`: the other seven become empty; position and project stay.
    EXPECT_EQ(b.ok("update_scheda_manutenzione",
                   Json{{"id", id}, {"input", {{"elemento", "X"}, {"ignoto", 1}}}}.dump()),
              "null");
    // The unknown key `ignoto` did not make the update fail.
    s = b.ok_json("list_schede_manutenzione", R"({"projectId":"p"})")[0];
    EXPECT_EQ(s["elemento"], "X");
    for (const char* k : {"descrizione", "modalitaUso", "anomalie", "controlli", "freqControlli",
                          "interventi", "freqInterventi"})
        EXPECT_EQ(s[k], "") << k;
    EXPECT_EQ(s["posizione"], 0);

    // Leaving out `elemento` and sending it as null give different causes. The other texts may be
    // left out, as above, but null is refused for them too.
    const struct {
        Json input;
        std::string cause;
    } refused[] = {
        {Json{{"descrizione", "d"}}, "missing field `elemento`"},
        {Json{{"elemento", nullptr}}, "invalid type: null, expected a string"},
        {Json{{"elemento", "X"}, {"controlli", nullptr}}, "invalid type: null, expected a string"},
    };
    for (const auto& r : refused)
        EXPECT_EQ(
            b.error("update_scheda_manutenzione", Json{{"id", id}, {"input", r.input}}.dump()),
            "invalid args `input` for command `update_scheda_manutenzione`: " + r.cause)
            << r.input.dump();
    // Read straight from the table: the sheet still has the name from the last accepted update.
    EXPECT_EQ(b.query_text("SELECT elemento FROM manutenzione_schede"), "X");

    // Unlike a deletion, an update with valid input reports an unknown id.
    EXPECT_EQ(b.error("update_scheda_manutenzione", R"({"id":"manca","input":{"elemento":"Y"}})"),
              "risorsa non trovata: scheda manutenzione manca");
}

TEST_F(SchedeManutenzione, IntroductionIsOneRowPerProject) {
    const auto get = [&](const char* project) {
        return b.ok("get_piano_manutenzione_premessa", Json{{"projectId", project}}.dump());
    };
    const auto set = [&](const std::string& text) {
        return b.ok("set_piano_manutenzione_premessa",
                    Json{{"projectId", "p"}, {"premessa", text}}.dump());
    };
    EXPECT_EQ(get("p"), R"("")");
    // Reading is lenient: an unknown project gives the same empty text as a project without an
    // introduction. The answer is JSON, hence the two quote characters.
    EXPECT_EQ(get("manca"), R"("")");
    EXPECT_EQ(set("<p>Uno</p>"), "null");
    EXPECT_EQ(set("<p>Due \"x\"</p>"), "null");
    EXPECT_EQ(get("p"), R"("<p>Due \"x\"</p>")");
    EXPECT_EQ(set(""), "null");
    EXPECT_EQ(get("p"), R"("")");
    // Three writes, the last of them empty, leave one row: a new text replaces the old one, and
    // clearing it does not delete the row.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM manutenzione_piani"), 1);
}

TEST_F(SchedeManutenzione, UnknownProjectIsRefusedAndDeletionCascades) {
    EXPECT_EQ(b.error("create_scheda_manutenzione", R"({"projectId":"manca","elemento":"X"})"),
              "risorsa non trovata: progetto manca");
    EXPECT_EQ(b.error("set_piano_manutenzione_premessa", R"({"projectId":"manca","premessa":"X"})"),
              "risorsa non trovata: progetto manca");
    // Listing does not check the project, while the two writes above do.
    EXPECT_EQ(b.ok("list_schede_manutenzione", R"({"projectId":"manca"})"), "[]");

    // Both tables need a row of the project before it is deleted, or the zero counts below would
    // prove nothing.
    create("A");
    b.ok("set_piano_manutenzione_premessa", R"({"projectId":"p","premessa":"X"})");
    b.ok("delete_project", R"({"id":"p"})");
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM manutenzione_schede"), 0);
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM manutenzione_piani"), 0);
}

}  // namespace
