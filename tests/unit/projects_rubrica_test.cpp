/*
 * Runs the `create_rubrica`, `list_rubrica` and `delete_rubrica` commands through a `Backend` and
 * compares their answers with fixed JSON or error text. Each test builds its own `Backend` and
 * starts from an empty list, so whole-list comparisons need no filtering. Arguments go in as JSON
 * text; answers are read raw where the exact form matters and parsed where single values do.
 */
#include "commands/projects_rubrica.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>

#include "command_test_support.h"

namespace {

using cmdtest::Backend;

// Writes the fields from year down to second, zero-padded, in the same shape as `createdAt`, so
// comparing two such strings compares the times. The result is 20 characters and fits the buffer
// with its terminator.
std::string utc_now_text() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

// Joins the labels in answer order, so one comparison checks order, repeats and count. The
// brackets keep an empty label visible as `[]`; an entry without a label would show as `[?]`.
std::string rubrica_labels(Backend& b) {
    std::string out;
    for (const Json& e : b.ok_json("list_rubrica")) out += "[" + e.value("label", "?") + "]";
    return out;
}

TEST(Rubrica, CreateWithOnlyALabelAnswersTheStoredEntry) {
    Backend b;
    EXPECT_EQ(b.ok("list_rubrica"), "[]");
    // The clock is read on both sides of the call to bracket `createdAt`. The bounds are inclusive
    // because the text resolves only to seconds and all three values may be equal.
    const std::string before = utc_now_text();
    const std::string text = b.ok("create_rubrica", R"({"input":{"label":"Comune","note":"x"}})");
    const std::string after = utc_now_text();
    const Json got = Json::parse(text);
    const std::string id = got.value("id", "");
    EXPECT_EQ(id.size(), 36u);
    // Comparing the raw text also fixes the key order and the explicit nulls, and shows that the
    // unknown key `note` is dropped. Only the id and the time, which vary by run, are taken from
    // the answer itself.
    EXPECT_EQ(text, R"({"id":")" + id +
                        R"(","label":"Comune","client":null,"ente":null,"rup":null,"tecnico":null,)"
                        R"("createdAt":")" +
                        got.value("createdAt", "") + R"("})");
    EXPECT_GE(got.value("createdAt", ""), before);
    EXPECT_LE(got.value("createdAt", ""), after);

    const Json full = b.ok_json(
        "create_rubrica",
        R"({"input":{"label":" Studio ","client":"Rossi","ente":null,"rup":"","tecnico":"Neri"}})");
    EXPECT_EQ(full["label"], " Studio ");  // stored as typed
    EXPECT_EQ(full["client"], "Rossi");
    EXPECT_EQ(full["ente"], nullptr);
    // An empty text stays distinct from null: `rup` comes back as "" while `ente` comes back as
    // null.
    EXPECT_EQ(full["rup"], "");
    EXPECT_EQ(b.ok_json("list_rubrica")[0], full);  // a leading blank sorts first
}

TEST(Rubrica, ListsByTheBytesOfTheLabel) {
    Backend b;
    for (const char* label : {"alfa", "Zeta", "Beta", "\u00c9cru", "Beta", ""})
        b.ok("create_rubrica", Json{{"input", {{"label", label}}}}.dump());
    // Upper-case ASCII before lower case, accented letters after all ASCII; equal labels kept.
    EXPECT_EQ(rubrica_labels(b), "[][Beta][Beta][Zeta][alfa][\u00c9cru]");
}

TEST(Rubrica, RefusedInputAddsNothing) {
    Backend b;
    struct Case {
        const char* args;
        const char* wanted;
    };
    const Case cases[] = {
        {R"({"input":{"client":"Rossi"}})",
         "invalid args `input` for command `create_rubrica`: missing field `label`"},
        {R"({"input":{"label":null}})",
         "invalid args `input` for command `create_rubrica`: invalid type: null, expected a "
         "string"},
        {R"({"input":{"label":"a","rup":7}})",
         "invalid args `input` for command `create_rubrica`: invalid type: integer `7`, expected a "
         "string"},
        {R"({})",
         "invalid args `input` for command `create_rubrica`: command create_rubrica missing "
         "required key input"},
    };
    // Every refusal names the argument and the command. The optional `rup` is type-checked as
    // strictly as the required `label`, so the number 7 is not turned into text.
    for (const Case& c : cases) EXPECT_EQ(b.error("create_rubrica", c.args), c.wanted) << c.args;
    EXPECT_EQ(b.ok("list_rubrica"), "[]");
}

TEST(Rubrica, DeleteRemovesOnlyTheEntryAndIgnoresUnknownIds) {
    Backend b;
    const std::string id =
        b.ok_json(
             "create_rubrica",
             R"({"input":{"label":"Da togliere","client":"C","ente":"E","rup":"R","tecnico":"T"}})")
            .value("id", "");
    b.ok("create_rubrica", R"({"input":{"label":"Resta"}})");
    // A project filled from the entry keeps its own copy of the values.
    b.ok("create_project",
         R"({"input":{"name":"P","client":"C","ente":"E","rup":"R","tecnico":"T"}})");

    EXPECT_EQ(b.ok("delete_rubrica", Json{{"id", id}}.dump()), "null");
    // Deleting the same id a second time answers null again, so a repeated delete is not an error.
    EXPECT_EQ(b.ok("delete_rubrica", Json{{"id", id}}.dump()), "null");
    EXPECT_EQ(b.ok("delete_rubrica", R"({"id":"mai-esistita"})"), "null");
    EXPECT_EQ(rubrica_labels(b), "[Resta]");
    // In SQL, `||` gives NULL as soon as one operand is NULL, so "CERT" proves that all four
    // project columns survived the deletion.
    EXPECT_EQ(b.query_text("SELECT client || ente || rup || tecnico FROM projects"), "CERT");
}

}  // namespace
