// The price-list commands as the browser front serves them: a library made, filled, dated and
// deleted through real loopback HTTP round trips, in the front's {"ok"}/{"err"} envelope.
#include <gtest/gtest.h>

#include <string>

#include "command_test_support.h"
#include "http_test_support.h"

namespace {

using cmdtest::Backend;

TEST(PrezzariBrowserFront, ALibraryThroughHttp) {
    Backend b;
    httptest::Front front(b.app);
    auto post = [&](const std::string& command, const std::string& body) -> Json {
        const std::string text = front.post(command, body);
        return text == "no answer" ? Json(text) : Json::parse(text);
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
