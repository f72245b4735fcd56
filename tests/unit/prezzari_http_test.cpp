// The price-list commands as the browser front serves them: a library made, filled, dated and
// deleted through real loopback HTTP round trips, in the front's {"ok"}/{"err"} envelope.
#include <gtest/gtest.h>
#include <httplib.h>

#include <string>

#include "app/front/http_front.h"
#include "command_test_support.h"

namespace {

using cmdtest::Backend;

TEST(PrezzariBrowserFront, ALibraryThroughHttp) {
    Backend b;
    HttpFrontOptions options;
    options.token = "0123456789abcdef0123456789abcdef";
    auto front = start_http_front(b.app, options);
    ASSERT_TRUE(front) << format_app_error(front.error());
    httplib::Client client("127.0.0.1", http_front_port(**front));
    const httplib::Headers headers{{"X-Tarvomelin-Token", options.token}};
    auto post = [&](const std::string& command, const std::string& body) -> Json {
        auto res = client.Post("/ipc/" + command, headers, body, "application/json");
        return res ? Json::parse(res->body) : Json("no answer");
    };

    const std::string id = post("create_libreria", R"({"nome":"Web"})")["ok"]["id"];
    const Json voce = post("create_voce", R"({"prezzarioId":")" + id +
                                              R"(","input":{"codice":"W.1","descrizione":"x",
                                              "prezzo":2,"prezzo":3}})");
    EXPECT_EQ(voce["err"],
              "invalid args `input` for command `create_voce`: duplicate field "
              "`prezzo`");
    EXPECT_EQ(
        post("create_voce", R"({"prezzarioId":")" + id +
                                R"(","input":{"codice":"W.1","descrizione":"x"}})")["ok"]["codice"],
        "W.1");
    EXPECT_EQ(post("set_prezzario_proroga",
                   R"({"id":")" + id + R"(","validoFino":"31/12/2025","atto":"DGR"})")["err"],
              "errore: data non valida: «31/12/2025». Serve AAAA-MM-GG.");
    EXPECT_EQ(post("list_voci", R"({"prezzarioId":")" + id + R"("})")["ok"].size(), 1u);
    EXPECT_EQ(post("delete_prezzario", R"({"id":")" + id + R"("})"), Json({{"ok", nullptr}}));
    EXPECT_EQ(post("list_voci", R"({"prezzarioId":")" + id + R"("})")["ok"], Json::array());
}

}  // namespace
