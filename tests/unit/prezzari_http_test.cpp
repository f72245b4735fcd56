// The price-list commands as the browser front serves them: a library made, filled, dated and
// deleted through real loopback HTTP round trips, in the front's {"ok"}/{"err"} envelope.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "command_test_support.h"
#include "http_test_support.h"

namespace {

using cmdtest::Backend;

TEST(PrezzariBrowserFront, ALibraryThroughHttp) {
    Backend b;
    httptest::Front front(b.app);
    // Takes the body as raw text, so a test can send what a Json object cannot hold, such as the
    // same key twice. The text for a missing answer is not JSON, so it is wrapped instead of
    // parsed.
    auto post = [&](const std::string& command, const std::string& body) -> Json {
        const std::string text = front.post(command, body);
        return text == "no answer" ? Json(text) : Json::parse(text);
    };

    const std::string id = post("create_libreria", R"({"nome":"Web"})")["ok"]["id"];
    // The body names prezzo twice. It must be refused, not settled by taking the last value.
    const Json voce = post("create_voce", R"({"prezzarioId":")" + id +
                                              R"(","input":{"codice":"W.1","descrizione":"x",
                                              "prezzo":2,"prezzo":3}})");
    EXPECT_EQ(voce["err"],
              "invalid args `input` for command `create_voce`: duplicate field "
              "`prezzo`");
    // The same code is free to use, since the refused call stored nothing, and the price may be
    // left out.
    EXPECT_EQ(
        post("create_voce", R"({"prezzarioId":")" + id +
                                R"(","input":{"codice":"W.1","descrizione":"x"}})")["ok"]["codice"],
        "W.1");
    // The date has to be written year first; the day-first form is refused with the offending text
    // in the message.
    EXPECT_EQ(post("set_prezzario_proroga",
                   R"({"id":")" + id + R"(","validoFino":"31/12/2025","atto":"DGR"})")["err"],
              "errore: data non valida: «31/12/2025»");
    // Two creations were sent and one was refused, so exactly one entry is expected.
    EXPECT_EQ(post("list_voci", R"({"prezzarioId":")" + id + R"("})")["ok"].size(), 1u);
    EXPECT_EQ(post("delete_prezzario", R"({"id":")" + id + R"("})"), Json({{"ok", nullptr}}));
    // Listing a deleted library answers an empty array and not an error.
    EXPECT_EQ(post("list_voci", R"({"prezzarioId":")" + id + R"("})")["ok"], Json::array());
}

TEST(PrezzariBrowserFront, SearchAndTheSearchTablesThroughHttp) {
    Backend b;
    httptest::Front front(b.app);
    // No body here needs a repeated key, so this version takes Json and writes the text itself.
    auto post = [&](const std::string& command, const Json& body) -> Json {
        const std::string text = front.post(command, body.dump());
        return text == "no answer" ? Json(text) : Json::parse(text);
    };

    const std::string id = post("create_libreria", {{"nome", "Web"}})["ok"]["id"];
    for (const auto& [codice, descrizione] : {std::pair{"00.12", "Muro di mattoni pieni"},
                                              std::pair{"12.05", "Intonaco perché liscio"}})
        post("create_voce",
             {{"prezzarioId", id}, {"input", {{"codice", codice}, {"descrizione", descrizione}}}});
    // Keeps the order of the answer, so the comparisons below check the ranking as well as the
    // matches.
    auto codes = [](const Json& answer) {
        std::vector<std::string> out;
        for (const Json& v : answer["ok"]) out.push_back(v["codice"]);
        return out;
    };
    // The query has no accent but finds perché, so accents do not count in a search.
    EXPECT_EQ(codes(post("search_voci", {{"query", "perche"}, {"prezzarioIds", {id}}})),
              std::vector<std::string>{"12.05"});
    // A code is found without its dot: 0012 matches 00.12, which must come first, ahead of the
    // other entry.
    EXPECT_EQ(codes(post("search_voci", {{"query", "0012"}, {"prezzarioId", id}})),
              (std::vector<std::string>{"00.12", "12.05"}));
    // A fractional limit is refused as a wrong type, not rounded.
    EXPECT_EQ(post("search_voci", {{"query", "muro"}, {"limit", 2.5}})["err"],
              "invalid args `limit` for command `search_voci`: invalid type: floating point "
              "`2.5`, expected i64");
    // Every list has its table now: the personal list its start-up one, the library the one its
    // first search built.
    EXPECT_EQ(codes(post("search_voci", {{"query", "mattoni"}})),
              std::vector<std::string>{"00.12"});
    const Json stato = post("indici_prezzari_stato", Json::object())["ok"];
    EXPECT_EQ(stato["prezzari"], stato["conIndice"]) << stato.dump();
    // Rebuilding answers with the same state object, and since each list already had its table the
    // numbers do not change.
    EXPECT_EQ(post("indici_prezzari_ricostruisci", Json::object())["ok"], stato);
}

}  // namespace
