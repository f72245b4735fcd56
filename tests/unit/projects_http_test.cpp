// The project, address-book and preference commands as the browser front serves them: the same
// answers through a real loopback HTTP round trip, in the front's {"ok"}/{"err"} envelope.
#include <gtest/gtest.h>

#include <string>

#include "command_test_support.h"
#include "http_test_support.h"

namespace {

using cmdtest::Backend;

TEST(ProjectsBrowserFront, CommandsAnswerThroughHttp) {
    Backend b;
    httptest::Front front(b.app);
    auto post = [&](const std::string& command, const std::string& body) {
        return front.post(command, body);
    };

    const Json created = Json::parse(post("create_project", R"({"input":{"name":"Via web"}})"));
    const Json project = created.value("ok", Json());
    EXPECT_EQ(project.value("name", ""), "Via web");
    EXPECT_EQ(post("list_projects", R"({"includeArchived":false})"),
              R"({"ok":[)" + project.dump() + "]}");
    EXPECT_EQ(post("get_project", R"({"id":"manca"})"),
              R"({"err":"risorsa non trovata: progetto manca"})");
    EXPECT_EQ(
        post("create_rubrica", R"({"input":{"label":"a","label":"b"}})"),
        R"({"err":"invalid args `input` for command `create_rubrica`: duplicate field `label`"})");
    // No window, no native menu: the language is stored and nothing else happens.
    EXPECT_EQ(post("imposta_lingua_ui", R"({"lingua":"SL"})"), R"({"ok":null})");
    EXPECT_EQ(post("lingua_ui", ""), R"({"ok":"sl"})");
    EXPECT_EQ(post("sezioni_per_ruoli", R"({"ruoli":"amministratore"})"),
              R"({"ok":["allegati","preventivo","raffronti","riparto"]})");
}

}  // namespace
