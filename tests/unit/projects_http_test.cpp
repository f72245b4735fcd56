// The project, address-book and preference commands as the browser front serves them: the same
// answers through a real loopback HTTP round trip, in the front's {"ok"}/{"err"} envelope.
#include <gtest/gtest.h>
#include <httplib.h>

#include <string>

#include "app/front/http_front.h"
#include "command_test_support.h"

namespace {

using cmdtest::Backend;

TEST(ProjectsBrowserFront, CommandsAnswerThroughHttp) {
    Backend b;
    HttpFrontOptions options;
    options.token = "0123456789abcdef0123456789abcdef";
    auto front = start_http_front(b.app, options);
    ASSERT_TRUE(front) << format_app_error(front.error());
    httplib::Client client("127.0.0.1", http_front_port(**front));
    const httplib::Headers headers{{"X-Tarvomelin-Token", options.token}};
    auto post = [&](const std::string& command, const std::string& body) -> std::string {
        auto res = client.Post("/ipc/" + command, headers, body, "application/json");
        if (!res) return "no answer";
        return res->body;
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
