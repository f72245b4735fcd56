// The bill commands as the browser front serves them: a walk from a new bill to its quadro
// economico through a real loopback HTTP round trip, in the front's {"ok"}/{"err"} envelope.
#include <gtest/gtest.h>

#include <string>

#include "command_test_support.h"
#include "http_test_support.h"

namespace {

using cmdtest::Backend;

// Each command builds on what the earlier ones stored: the bill's id goes into the row, the row's
// id into the measurement line, and that line gives the quantity that the quadro economico
// multiplies by the price. Only the project is inserted straight into the database. The last two
// posts check that a refusal comes back as text under "err".
TEST(ComputiBrowserFront, ABillWalkThroughHttp) {
    Backend b;
    b.exec("INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','P','t','t')");
    httptest::Front front(b.app);
    // Keeps the reply as raw text, so that a comparison covers the whole envelope.
    auto post_text = [&](const std::string& command, const Json& body) {
        return front.post(command, body.dump());
    };
    auto post = [&](const std::string& command, const Json& body) {
        return Json::parse(post_text(command, body));
    };

    const std::string computo = post(
        "create_computo", {{"projectId", "p"}, {"input", {{"titolo", "Opere edili"}}}})["ok"]["id"];
    const std::string riga = post(
        "create_riga",
        {{"computoId", computo},
         {"input",
          {{"descrizione", "Scavo"}, {"prezzoUnitario", 58.5}, {"capitolo", "A"}}}})["ok"]["id"];
    EXPECT_EQ(post_text("create_misura", {{"rigaId", riga}, {"input", {{"lung", 1.15}}}}),
              R"({"ok":1.15})");
    // The only chapter has no neighbour to swap with, which is still a success.
    EXPECT_EQ(post_text("move_capitolo", {{"computoId", computo}, {"capitolo", "A"}, {"up", true}}),
              R"({"ok":null})");
    post("create_qe_somma", {{"projectId", "p"},
                             {"descrizione", "IVA 22% sui lavori"},
                             {"importo", 0},
                             {"ivaPct", 22}});
    // 1.15 × 58.5 = 67.275 gives 67.28; 22 % of that is 14.8016, so 14.80 replaces the typed 0.
    const Json qe = post("quadro_economico", {{"projectId", "p"}})["ok"];
    EXPECT_EQ(qe["lavori"], 67.28);
    EXPECT_EQ(qe["somme"][0]["importo"], 14.8);
    EXPECT_EQ(qe["totale"], 82.08);
    EXPECT_EQ(
        post_text("set_riga_tol", {{"id", riga}, {"tol", 21}}),
        R"({"err":"errore: la Tabella A.1 prevede venti tipologie: «21» non è una di quelle"})");
    EXPECT_EQ(post_text("update_misura", {{"id", "manca"}, {"input", Json::object()}}),
              R"({"err":"risorsa non trovata: misura manca"})");
}

}  // namespace
