// The native menu's entries: events to the page, and the Help documents opened from the resource
// folder or, failing that or in English, from the maker's web pages.
#include "app/menu_events.h"

#include <gtest/gtest.h>

#include <fstream>

#include "db/app_meta.h"
#include "db/connection.h"
#include "db/db.h"
#include "db_test_support.h"
#include "ipc/app.h"

namespace {

// An App on a real database in a temporary folder, with callbacks that record instead of acting.
// `dir` is declared first and so destroyed last, after the App has let go of the database inside
// it. The callbacks keep `this`, so a rig must stay where it was built.
struct MenuRig {
    dbtest::TempDir dir;
    App app;
    std::vector<std::string> events;
    std::vector<std::string> opened;
    bool open_fails = false;

    MenuRig() {
        app.paths.resource_dir = dir / "programma";
        std::filesystem::create_directories(app.paths.resource_dir / "risorse");
        app.db = std::make_unique<Db>();
        auto conn = db::open_and_prepare_database(dir / "tarvomelin.sqlite");
        // The fatal assertions of GoogleTest cannot be used in a constructor, so a database that
        // does not open is reported by throwing.
        if (!conn) throw std::runtime_error(conn.error().cause);
        app.db->connection = std::move(*conn);
        // An event is kept as name=payload, for instance "show-about=null".
        app.emit_event = [this](std::string_view name, const Json& payload) {
            events.push_back(std::string(name) + "=" + write_json(payload));
        };
    }

    void place(const char* name) {
        std::ofstream(app.paths.resource_dir / "risorse" / name) << "%PDF-1.4\n";
    }

    // The lock lasts for this write and is released on return, before a test clicks. A failed
    // assertion here leaves this helper, not the calling test.
    void set_lang(const char* code) {
        DbLock lock(*app.db);
        ASSERT_TRUE(db::set_meta(lock.conn(), db::meta_key::kUiLang, code));
    }

    // Returns the addresses tried by this click alone, in order; `events`, by contrast, keeps
    // growing from click to click.
    std::vector<std::string> click(std::string_view id) {
        opened.clear();
        handle_menu_event(app, id, [this](const std::string& uri) -> Status {
            // Recorded before the possible failure, so a refused local file still appears in the
            // list. Just "file:" addresses can fail, which lets the web page tried next succeed.
            opened.push_back(uri);
            if (open_fails && uri.starts_with("file:"))
                return fail(AppError::other("nessuna applicazione"));
            return {};
        });
        return opened;
    }

    std::string local(const char* name) const {
        return "file://" + (app.paths.resource_dir / "risorse" / name).string();
    }
};

TEST(MenuEvents, EventEntriesSendTheirEventAndNothingElse) {
    MenuRig rig;
    // The first four ids send an event; "INFO" does not, because ids are matched with their case.
    for (const char* id :
         {"info", "novita", "preferenze", "aggiornamenti", "copy", "quit", "", "INFO"})
        EXPECT_TRUE(rig.click(id).empty()) << id;
    EXPECT_EQ(rig.events,
              (std::vector<std::string>{"show-about=null", "show-novita=null",
                                        "show-preferenze=null", "controlla-aggiornamenti=null"}));
    EXPECT_FALSE(emit_menu_event(rig.app, "con spazio"));
    EXPECT_FALSE(emit_menu_event(rig.app, ""));
    EXPECT_TRUE(emit_menu_event(rig.app, "a-b/c:d_e9"));
}

// All three documents are placed first, so a web address here comes from the language or a failed
// opening, not from a missing file.
TEST(MenuEvents, HelpOpensTheLocalDocumentUnlessEnglishOrUnavailable) {
    MenuRig rig;
    rig.place("Tarvomelin-manuale-utente.pdf");
    rig.place("Tarvomelin-guida-per-ruolo.pdf");
    rig.place("Tarvomelin-conformita-II14.pdf");
    using V = std::vector<std::string>;

    // No stored language, and French, German, Slovenian: the local Italian documents.
    EXPECT_EQ(rig.click("manuale"), V{rig.local("Tarvomelin-manuale-utente.pdf")});
    // "EN" and " en" do not count as English: the stored code must be exactly "en".
    for (const char* code : {"fr", "de", "sl", "EN", " en"}) {
        rig.set_lang(code);
        EXPECT_EQ(rig.click("guida-ruolo"), V{rig.local("Tarvomelin-guida-per-ruolo.pdf")}) << code;
    }

    // English: the English web pages even with the files there; the technical note stays local.
    rig.set_lang("en");
    EXPECT_EQ(rig.click("manuale"), V{kWebManualeEn});
    EXPECT_EQ(rig.click("guida-ruolo"), V{kWebGuidaEn});
    EXPECT_EQ(rig.click("conformita"), V{rig.local("Tarvomelin-conformita-II14.pdf")});

    // A file the system cannot open leads to the Italian web page.
    rig.set_lang("it");
    rig.open_fails = true;
    EXPECT_EQ(rig.click("manuale"), (V{rig.local("Tarvomelin-manuale-utente.pdf"), kWebManualeIt}));
}

TEST(MenuEvents, AMissingDocumentOrAFailedLanguageReadGivesTheItalianWebPage) {
    MenuRig rig;
    using V = std::vector<std::string>;
    // No document has been placed yet, and this one has the same web page in all three languages.
    for (const char* code : {"it", "en", "de"}) {
        rig.set_lang(code);
        EXPECT_EQ(rig.click("conformita"), V{kWebConformita}) << code;
    }
    rig.set_lang("it");
    EXPECT_EQ(rig.click("manuale"), V{kWebManualeIt});
    std::filesystem::create_directories(rig.app.paths.resource_dir / "risorse" /
                                        "Tarvomelin-guida-per-ruolo.pdf");
    EXPECT_EQ(rig.click("guida-ruolo"), V{kWebGuidaIt}) << "a folder is not the document";

    // The settings table is gone: the read fails and counts as Italian.
    rig.place("Tarvomelin-manuale-utente.pdf");
    {
        // The inner scope releases the lock before the click below, which has to read the language
        // itself.
        DbLock lock(*rig.app.db);
        ASSERT_TRUE(db::exec(lock.conn(), "DROP TABLE app_meta"));
    }
    // The local file shows that the failed read did not count as English, which would have opened
    // the web page.
    EXPECT_EQ(rig.click("manuale"), V{rig.local("Tarvomelin-manuale-utente.pdf")});
}

}  // namespace
