/*
 * Runs the commands for the interface language and the new-project defaults on a test database,
 * and reads each saved value back through the matching read command. Each test builds its own
 * Backend, so it starts with nothing stored. The tests put their own function in the app's menu
 * hook, to record the rebuilds or make one fail. SQL run directly on app_meta plants odd values or
 * a trigger that blocks a write, which shows what is kept when a save breaks off.
 */
#include "commands/preferenze.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "command_test_support.h"

namespace {

using cmdtest::Backend;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

TEST(Preferenze, InterfaceLanguageIsStoredAsACodeAndRebuildsTheMenu) {
    Backend b;
    std::vector<Lingua> menus;
    b.app.install_menu = [&](Lingua l) -> Status {
        menus.push_back(l);
        return {};
    };
    // Until a language is chosen the answer is null, not the "it" that an unknown code is stored
    // as.
    EXPECT_EQ(b.ok("lingua_ui"), "null");
    struct Case {
        const char* lingua;
        const char* stored;
        Lingua menu;
    };
    // Case and outer blanks are forgiven, but the rest must be exactly a known code: "en-GB" is
    // not cut down to "en" and ends as Italian.
    const Case cases[] = {
        {"EN", "en", Lingua::En}, {" de ", "de", Lingua::De},  {"sl", "sl", Lingua::Sl},
        {"fr", "fr", Lingua::Fr}, {"en-GB", "it", Lingua::It}, {"english", "it", Lingua::It},
        {"xx", "it", Lingua::It}, {"", "it", Lingua::It},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the comparison below also proves that one save rebuilds the
        // menu exactly once.
        menus.clear();
        EXPECT_EQ(b.ok("imposta_lingua_ui", Json{{"lingua", c.lingua}}.dump()), "null");
        EXPECT_EQ(b.ok("lingua_ui"), "\"" + std::string(c.stored) + "\"") << c.lingua;
        EXPECT_EQ(menus, std::vector<Lingua>{c.menu}) << c.lingua;
    }
    // The stored text is answered as stored, not parsed.
    b.exec("UPDATE app_meta SET value='EN ' WHERE key='ui_lang'");
    EXPECT_EQ(b.ok("lingua_ui"), R"("EN ")");

    menus.clear();
    EXPECT_EQ(b.error("imposta_lingua_ui", R"({"lingua":null})"),
              "invalid args `lingua` for command `imposta_lingua_ui`: invalid type: null, "
              "expected a string");
    // The bad argument is refused before the menu is touched.
    EXPECT_TRUE(menus.empty());
}

TEST(Preferenze, AFailedMenuRebuildStillStoresTheLanguage) {
    Backend b;
    b.app.install_menu = [](Lingua) -> Status { return fail(AppError::other("menu rotto")); };
    // Capture has to start before the call and end before the checks, or the message would be
    // missed.
    CaptureStderr();
    const Answer answer = b.call("imposta_lingua_ui", R"({"lingua":"fr"})");
    const std::string err = GetCapturedStderr();
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.body, "null");
    EXPECT_NE(err.find("menu non ricostruito dopo il cambio lingua: errore: menu rotto\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(b.ok("lingua_ui"), R"("fr")");

    // Without a window (the browser front) there is no menu to rebuild.
    b.app.install_menu = nullptr;
    EXPECT_EQ(b.ok("imposta_lingua_ui", R"({"lingua":"de"})"), "null");
    EXPECT_EQ(b.ok("lingua_ui"), R"("de")");
}

TEST(Preferenze, NewProjectDefaults) {
    Backend b;
    // The pair is language, then profile; null means that no language was chosen.
    EXPECT_EQ(b.ok("preferenze_nuovo_progetto"), R"([null,"it"])");
    struct Case {
        const char* args;
        const char* wanted;
    };
    // The cases share one database, so each overwrites the one before: the null in the second must
    // erase "de", and the missing key in the fourth must erase "fr". The profile is matched
    // exactly, so "INTL" falls back to "it".
    const Case cases[] = {
        {R"({"lingua":"DE","profilo":"intl"})", R"(["de","intl"])"},
        {R"({"lingua":null,"profilo":"intl"})", R"([null,"intl"])"},
        {R"({"lingua":"fr","profilo":"INTL"})", R"(["fr","it"])"},
        {R"({"profilo":"internazionale"})", R"([null,"it"])"},
        {R"({"lingua":"klingon","profilo":"intl"})", R"(["it","intl"])"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(b.ok("imposta_preferenze_nuovo_progetto", c.args), "null") << c.args;
        EXPECT_EQ(b.ok("preferenze_nuovo_progetto"), c.wanted) << c.args;
    }
    EXPECT_EQ(b.error("imposta_preferenze_nuovo_progetto", R"({"lingua":"en"})"),
              "invalid args `profilo` for command `imposta_preferenze_nuovo_progetto`: command "
              "imposta_preferenze_nuovo_progetto missing required key profilo");
    // The refused call left the values of the last case in place.
    EXPECT_EQ(b.ok("preferenze_nuovo_progetto"), R"(["it","intl"])");
}

TEST(Preferenze, NewProjectDefaultsChangeTogetherOrNotAtAll) {
    Backend b;
    // Both rows must exist first, because the trigger below fires on an update and not on a first
    // insert.
    b.ok("imposta_preferenze_nuovo_progetto", R"({"lingua":"en","profilo":"intl"})");
    // A profile that cannot be written must not leave the new language behind.
    b.exec(R"SQL(
        CREATE TRIGGER no_profilo BEFORE UPDATE ON app_meta WHEN new.key='nuovo_progetto_profilo'
        BEGIN SELECT RAISE(ABORT, 'profilo bloccato'); END;
    )SQL");
    EXPECT_EQ(b.error("imposta_preferenze_nuovo_progetto", R"({"lingua":"sl","profilo":"it"})"),
              "errore database: profilo bloccato");
    // Clearing the language is undone too, not just replacing it.
    EXPECT_EQ(b.error("imposta_preferenze_nuovo_progetto", R"({"lingua":null,"profilo":"it"})"),
              "errore database: profilo bloccato");
    EXPECT_EQ(b.ok("preferenze_nuovo_progetto"), R"(["en","intl"])");
}

}  // namespace
