/*
 * Checks how a comma-separated list of roles is cleaned, turned into sections and stored.
 * `normalize_ruoli` is called directly first; the later tests go through the `sezioni_per_ruoli`,
 * `imposta_ruoli_utente` and `ruoli_utente` commands. The stored value is also read and changed by
 * SQL, which separates cleaning on write from cleaning on read.
 */
#include "commands/projects_ruoli.h"

#include <gtest/gtest.h>

#include <string>

#include "command_test_support.h"

namespace {

using cmdtest::Backend;

TEST(Ruoli, NormalisingKeepsKnownIdsOnceInFirstOrder) {
    struct Case {
        std::optional<std::string_view> in;
        std::string_view wanted;
    };
    // In the first case both `dl` pieces are trimmed and the second dropped as a repeat, `capo` is
    // unknown, the empty piece vanishes and `RUP` fails because matching is case-sensitive,
    // leaving "dl,rup".
    const Case cases[] = {
        {" dl ,rup,dl,capo,,RUP", "dl,rup"},
        {"\u00a0sicurezza\t,\u3000privato\n", "sicurezza,privato"},  // Unicode white space
        {"detrazioni,amministratore,impresa,progettista,privato,rup,sicurezza,dl",
         "detrazioni,amministratore,impresa,progettista,privato,rup,sicurezza,dl"},
        {"d l,dl-rup,Dl", ""},
        {"", ""},
        {" , ,, ", ""},
        {std::nullopt, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(normalize_ruoli(c.in), c.wanted) << (c.in ? *c.in : "(none)");
}

TEST(Ruoli, SectionsFollowTheRolesInOrderWithoutRepeats) {
    Backend b;
    struct Case {
        const char* ruoli;
        const char* wanted;
    };
    // The order of roles decides the order of sections: with `privato` first the answer opens with
    // `allegati`, with `dl` first it opens with `relazioni`. A section already listed keeps its
    // first place, so `rup` is sixth for the role `rup` alone but follows `subappalti` when `dl`
    // comes before it.
    const Case cases[] = {
        {"privato,dl",
         R"(["allegati","preventivo","manutenzione","raffronti","ferri","relazioni","qe",)"
         R"("contabilita","dl","economia","crono","subappalti"])"},
        {"amministratore,detrazioni",
         R"(["allegati","preventivo","raffronti","riparto","relazioni","detrazione"])"},
        {"rup",
         R"(["relazioni","qe","allegati","contabilita","dl","rup","economia","crono","subappalti"])"},
        {"dl,rup,progettista,impresa,privato,amministratore,sicurezza,detrazioni",
         R"(["relazioni","qe","allegati","preventivo","contabilita","dl","manutenzione",)"
         R"("raffronti","economia","ferri","crono","subappalti","rup","riparto","detrazione"])"},
        {"", "[]"},
        {"ospite, ,", "[]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(b.ok("sezioni_per_ruoli", Json{{"ruoli", c.ruoli}}.dump()), c.wanted) << c.ruoli;
    // A JSON array of roles is refused, not joined; the argument has to be one string.
    EXPECT_EQ(b.error("sezioni_per_ruoli", R"({"ruoli":["dl"]})"),
              "invalid args `ruoli` for command `sezioni_per_ruoli`: invalid type: sequence, "
              "expected a string");
}

TEST(Ruoli, StoredRolesAreNormalisedOnWriteAndOnRead) {
    Backend b;
    EXPECT_EQ(b.ok("ruoli_utente"), R"("")");
    EXPECT_EQ(b.ok("imposta_ruoli_utente", R"({"ruoli":" dl ,rup,dl,capo,,RUP"})"), "null");
    // Reading the row directly proves that the text was cleaned before it was stored; the
    // command's answer alone could not show that.
    EXPECT_EQ(b.query_text("SELECT value FROM app_meta WHERE key='ruoli_utente'"), "dl,rup");
    EXPECT_EQ(b.ok("ruoli_utente"), R"("dl,rup")");

    // An empty result is stored too, as the empty text.
    b.ok("imposta_ruoli_utente", R"({"ruoli":" , "})");
    EXPECT_EQ(b.query_text("SELECT value FROM app_meta WHERE key='ruoli_utente'"), "");
    EXPECT_EQ(b.ok("ruoli_utente"), R"("")");

    // A value written by someone else is cleaned before it is answered.
    b.exec("UPDATE app_meta SET value='impresa, impresa ,x' WHERE key='ruoli_utente'");
    EXPECT_EQ(b.ok("ruoli_utente"), R"("impresa")");

    EXPECT_EQ(b.error("imposta_ruoli_utente", R"({})"),
              "invalid args `ruoli` for command `imposta_ruoli_utente`: command "
              "imposta_ruoli_utente missing required key ruoli");
    // The refused call leaves the previous value in force.
    EXPECT_EQ(b.ok("ruoli_utente"), R"("impresa")");
}

}  // namespace
