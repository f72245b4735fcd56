// The analysis commands as the browser front serves them: an analysis made, priced, copied and
// searched through real loopback HTTP round trips, in the front's {"ok"}/{"err"} envelope.
#include <gtest/gtest.h>

#include <string>

#include "command_test_support.h"
#include "http_test_support.h"

namespace {

using cmdtest::Backend;

TEST(AnalisiBrowserFront, AnAnalysisThroughHttp) {
    Backend b;
    httptest::Front front(b.app);
    auto post = [&](const std::string& command, const Json& body) -> Json {
        const std::string text = front.post(command, body.dump());
        // The front can answer with the bare text "no answer", which is not JSON; it is wrapped as
        // a JSON string here so that parsing does not throw on it.
        return text == "no answer" ? Json(text) : Json::parse(text);
    };

    const std::string id = post("create_analisi", {{"input",
                                                    {{"nome", "Intonaco civile"},
                                                     {"speseGeneraliPct", 12.5},
                                                     {"utilePct", 10}}}})["ok"]["id"];
    post("create_componente", {{"analisiId", id},
                               {"input",
                                {{"tipo", "manodopera"},
                                 {"descrizione", "Operaio"},
                                 {"quantita", 2},
                                 {"prezzoUnitario", 30}}}});
    // This component leaves out "tipo", which the command accepts; its 3.32 still counts in the
    // price below.
    post("create_componente",
         {{"analisiId", id},
          {"input", {{"descrizione", "Malta"}, {"quantita", 1}, {"prezzoUnitario", 3.32}}}});
    // Components give 2 × 30 + 1 × 3.32 = 63.32; overheads of 12.5 % bring it to 71.235, and
    // profit of 10 % on that to 78.3585, so 78.36 in cents.
    EXPECT_EQ(post("calcola_analisi", {{"analisiId", id}})["ok"]["prezzo"], 78.36);
    EXPECT_EQ(post("copia_analisi", {{"id", id}})["ok"]["nome"], "Intonaco civile");
    // The analysis and the copy just made are the two counted, so this check depends on the copy
    // coming first.
    EXPECT_EQ(post("count_analisi", Json::object()),
              Json::parse(R"({"ok":{"mie":2,"daiListini":0}})"));
    // The copy keeps the name, and the lower-case query matches "Intonaco" in both.
    EXPECT_EQ(post("search_analisi", {{"query", "intonaco"}})["ok"].size(), 2u);
    EXPECT_EQ(post("update_analisi", {{"id", "x"}, {"input", {{"nome", "n"}}}})["err"],
              "risorsa non trovata: analisi x");
    EXPECT_EQ(post("import_analisi_preview", {{"path", "relativo.csv"}})["err"].is_string(), true);
}

}  // namespace
