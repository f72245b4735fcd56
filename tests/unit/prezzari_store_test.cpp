/*
 * Checks how imported price lists are stored, indexed and deleted, and how the full-text index of
 * a list is named and built. An insert writes the list, its items and two search tables together,
 * and a failure at any item must undo all of it. Read-only lists get no triggers, while an
 * editable library has three that keep its index in step with its items. The tests mix backend
 * commands with direct SQL; those that work on the connection itself hold a DbLock while they do.
 */
#include "db/prezzari_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_test_support.h"
#include "db/indice_prezzario.h"
#include "db/transaction.h"

namespace {

using cmdtest::Backend;

// Fills in the three fields the tests vary and leaves the others at their defaults. A missing code
// is nullopt, which is stored as NULL and not as an empty text.
VoceImportata voce_importata(std::optional<std::string> codice, std::string descrizione,
                             double prezzo = 1) {
    VoceImportata v;
    v.codice = std::move(codice);
    v.descrizione = std::move(descrizione);
    v.prezzo = prezzo;
    return v;
}

// Used while no DbLock is held; tests that hold one query lock.conn() directly instead.
long long count(Backend& b, const std::string& sql) {
    return b.query_int(sql);
}

TEST(PrezzariStore, StoresAWholeReadOnlyListWithItsIndex) {
    Backend b;
    // The codes cover the cases of normalisation: punctuation with a leading zero, zeros alone, no
    // code at all, and one code used twice, which is allowed.
    std::vector<VoceImportata> items = {voce_importata("01.A-02", "Scavo a sezione"),
                                        voce_importata("000", "Zeri"),
                                        voce_importata(std::nullopt, "Senza codice"),
                                        voce_importata("X", "uno"), voce_importata("X", "due")};
    items[0].um = "m3";
    items[0].capitolo = "Cap";
    items[0].incidenza_mdo = 25;
    items[0].introduzione = "Intro";
    items[0].tol = 7;
    PrezzarioMeta meta{" Regione 2025 ", "Regione", 2025, "Veneto"};
    Prezzario p;
    {
        // The lock ends with this block, before the backend is queried again below.
        DbLock lock(*b.app.db);
        auto stored = db::insert_prezzario(lock.conn(), meta, items);
        ASSERT_TRUE(stored) << format_app_error(stored.error());
        p = *stored;
    }
    EXPECT_EQ(p.nome, " Regione 2025 ");
    EXPECT_FALSE(p.editable);
    EXPECT_EQ(p.valuta, "EUR");
    EXPECT_EQ(p.voci_count, 5);
    EXPECT_EQ(p.anno, 2025);
    const std::string where = " FROM voci_prezzo WHERE prezzario_id='" + p.id + "'";
    // Each item shows its code, the normalised form and the form without leading zeros. "01.A-02"
    // loses its punctuation and capitals to give 01a02, then 1a02; "000" has nothing left in the
    // last form; a NULL code gives two empty texts.
    EXPECT_EQ(
        b.query_text("SELECT group_concat(coalesce(codice,'NULL') || ':' || codice_norm || ':' "
                     "|| codice_norm_nz, ' ') FROM (SELECT *" +
                     where + " ORDER BY rowid)"),
        "01.A-02:01a02:1a02 000:000: NULL:: X:x:x X:x:x");
    EXPECT_EQ(b.query_text("SELECT um || capitolo || incidenza_mdo || introduzione || tol" + where +
                           " AND codice='01.A-02'"),
              "m3Cap25.0Intro7");
    {
        DbLock lock(*b.app.db);
        EXPECT_TRUE(*db::indice_prezzario_exists(lock.conn(), p.id));
    }
    const std::string t = *db::nome_indice_prezzario(p.id);
    EXPECT_EQ(count(b, "SELECT count(*) FROM " + t + " WHERE " + t + " MATCH 'scavo'"), 1);
    EXPECT_EQ(count(b, "SELECT count(*) FROM sqlite_master WHERE type='trigger' AND name LIKE '" +
                           t + "%'"),
              0);  // a read-only list needs no triggers
    const std::string c = *db::nome_indice_codici(p.id);
    // "1a0" is only part of 01a02 and 1a02, so one hit shows that the codes index finds fragments
    // and not just whole codes.
    EXPECT_EQ(count(b, "SELECT count(*) FROM " + c + " WHERE " + c + " MATCH '\"1a0\"'"), 1);
    EXPECT_EQ(count(b, "SELECT count(*) FROM sqlite_master WHERE type='trigger' AND name LIKE '" +
                           c + "%'"),
              0);
}

TEST(PrezzariStore, AnEmptyListOrAFailingItemLeavesNoTrace) {
    Backend b;
    const long long lists = count(b, "SELECT count(*) FROM prezzari");
    // The personal list's search table, which start-up builds.
    const long long search_objects =
        count(b, "SELECT count(*) FROM sqlite_master WHERE name LIKE 'pfts%'");
    DbLock lock(*b.app.db);
    // A list without items is an error and not an empty list.
    auto empty = db::insert_prezzario(lock.conn(), {"x", {}, {}, {}}, {});
    ASSERT_FALSE(empty);
    EXPECT_EQ(format_app_error(empty.error()), "errore: nessuna voce valida da importare");

    // Makes item 500 of 600 fail, when 499 are already written, so the insert has real work to
    // undo.
    dbtest::exec_or_throw(lock.conn(),
                          "CREATE TRIGGER fail500 BEFORE INSERT ON voci_prezzo "
                          "WHEN new.codice = 'C500' BEGIN SELECT RAISE(ABORT, 'disco pieno'); END");
    std::vector<VoceImportata> items;
    for (int i = 1; i <= 600; ++i) items.push_back(voce_importata("C" + std::to_string(i), "d"));
    auto failed = db::insert_prezzario(lock.conn(), {"x", {}, {}, {}}, items);
    ASSERT_FALSE(failed);
    EXPECT_EQ(format_app_error(failed.error()), "errore database: disco pieno");
    // These counts run on the connection that did the insert, so they would also see rows left in
    // an open transaction.
    EXPECT_EQ(dbtest::query_int(lock.conn(), "SELECT count(*) FROM prezzari"), lists);
    EXPECT_EQ(dbtest::query_int(lock.conn(), "SELECT count(*) FROM voci_prezzo"), 0);
    EXPECT_EQ(dbtest::query_int(lock.conn(),
                                "SELECT count(*) FROM sqlite_master WHERE name LIKE 'pfts%'"),
              search_objects);
}

TEST(PrezzariStore, DeleteRemovesTheListAndWhatHangsFromIt) {
    Backend b;
    std::string id;
    std::string other;
    {
        DbLock lock(*b.app.db);
        id = db::insert_prezzario(lock.conn(), {"A", {}, {}, {}},
                                  std::vector{voce_importata("1", "a")})
                 ->id;
        other = db::insert_prezzario(lock.conn(), {"B", {}, {}, {}},
                                     std::vector{voce_importata("2", "b")})
                    ->id;
    }
    const std::string project = b.ok_json("create_project", R"({"input":{"name":"P"}})")["id"];
    b.ok("set_project_prezzari",
         Json{{"projectId", project}, {"prezzarioIds", {id, other}}}.dump());
    // an1 belongs to the list to be deleted, an2 to the other list and an3 to none. The items of
    // both lists link to an3, which must survive along with its component c3.
    b.exec(
        "INSERT INTO analisi (id, nome, created_at, prezzario_id) VALUES "
        "('an1','list','t','" +
        id + "'), ('an2','other','t','" + other +
        "'), ('an3','own','t',NULL);"
        "INSERT INTO analisi_componenti (id, analisi_id, descrizione) VALUES "
        "('c1','an1','x'), ('c3','an3','y');"
        "UPDATE voci_prezzo SET analisi_id='an3';");

    EXPECT_EQ(b.ok("delete_prezzario", Json{{"id", id}}.dump()), "null");
    EXPECT_EQ(count(b, "SELECT count(*) FROM prezzari WHERE id='" + id + "'"), 0);
    EXPECT_EQ(count(b, "SELECT count(*) FROM voci_prezzo WHERE prezzario_id='" + id + "'"), 0);
    EXPECT_EQ(count(b, "SELECT count(*) FROM project_prezzari"), 1);
    EXPECT_EQ(b.query_text("SELECT group_concat(id) FROM (SELECT id FROM analisi ORDER BY id)"),
              "an2,an3");
    EXPECT_EQ(b.query_text("SELECT group_concat(id) FROM analisi_componenti"), "c3");
    EXPECT_EQ(b.query_text("SELECT analisi_id FROM voci_prezzo WHERE prezzario_id='" + other + "'"),
              "an3");  // other lists' links stay
    // The pattern also catches the helper tables that a full-text table creates under its own
    // name.
    for (const std::string& t : {*db::nome_indice_prezzario(id), *db::nome_indice_codici(id)})
        EXPECT_EQ(count(b, "SELECT count(*) FROM sqlite_master WHERE name LIKE '" + t + "%'"), 0)
            << t;
    EXPECT_EQ(count(b, "SELECT count(*) FROM sqlite_master WHERE name='" +
                           *db::nome_indice_prezzario(other) + "'"),
              1);
    // An unknown id and one that could not even name an index are both answered as a deletion with
    // nothing to do.
    EXPECT_EQ(b.ok("delete_prezzario", R"({"id":"none"})"), "null");
    EXPECT_EQ(b.ok("delete_prezzario", R"({"id":"bad id!"})"), "null");
}

TEST(PrezzariStore, TheDeletionIsOneTransaction) {
    Backend b;
    const std::string id = b.ok_json("create_libreria", R"({"nome":"L"})")["id"];
    // The trigger stops the deletion of the list's own row. The analysis must still be there
    // afterwards, so its deletion has to be undone with the rest.
    b.exec(
        "INSERT INTO analisi (id, nome, created_at, prezzario_id) VALUES ('an1','x','t','" + id +
        "');"
        "CREATE TRIGGER keep BEFORE DELETE ON prezzari BEGIN SELECT RAISE(ABORT,'bloccato'); END");
    EXPECT_EQ(b.error("delete_prezzario", Json{{"id", id}}.dump()), "errore database: bloccato");
    EXPECT_EQ(count(b, "SELECT count(*) FROM analisi"), 1);  // not deleted alone
}

TEST(IndicePrezzario, NamesBuildsAndFollowsLibraries) {
    EXPECT_EQ(*db::nome_indice_prezzario("0f8e6a52-1c2b-4d3e-9f00-aabbccddeeff"),
              "pfts_0f8e6a521c2b4d3e9f00aabbccddeeff");
    EXPECT_EQ(*db::nome_indice_prezzario("Ab-1"), "pfts_Ab1");
    // The limit of 64 applies after the hyphens are dropped, so these 65 characters are accepted.
    EXPECT_EQ(*db::nome_indice_prezzario(std::string(64, 'a') + "-"),
              "pfts_" + std::string(64, 'a'));
    // The name is joined into SQL text as it is, so only ASCII letters and digits may remain. Too
    // long, empty, hyphens alone, an accent, an underscore and a quote are each refused.
    for (const std::string& bad :
         {std::string(65, 'a'), std::string(), std::string("---"), std::string("caff\xC3\xA8"),
          std::string("a_b"), std::string("a'b")}) {
        auto refused = db::nome_indice_prezzario(bad);
        ASSERT_FALSE(refused) << bad;
        EXPECT_EQ(refused.error().cause,
                  "identificativo di prezzario non utilizzabile per un indice: «" + bad + "»");
    }

    Backend b;
    const std::string lib = b.ok_json("create_libreria", R"({"nome":"L"})")["id"];
    const std::string t = *db::nome_indice_prezzario(lib);
    {
        DbLock lock(*b.app.db);
        EXPECT_FALSE(*db::indice_prezzario_exists(lock.conn(), lib));
        // The result is the number of items indexed, 0 for a new library.
        EXPECT_EQ(*db::build_indice_prezzario(lock.conn(), lib), 0);
        EXPECT_EQ(*db::build_indice_prezzario(lock.conn(), lib), 0);  // twice: one table
        EXPECT_TRUE(*db::indice_prezzario_exists(lock.conn(), lib));
    }
    EXPECT_EQ(count(b, "SELECT count(*) FROM sqlite_master WHERE type='trigger' AND name LIKE '" +
                           t + "%'"),
              3);
    // The join counts only entries whose item still exists. The last check of this test therefore
    // queries the index alone, where an entry left behind by the deletion would show.
    auto hits = [&](const char* word) {
        return count(b, "SELECT count(*) FROM " + t +
                            " f JOIN voci_prezzo v ON v.rowid=f.rowid "
                            "WHERE " +
                            t + " MATCH '" + word + "'");
    };
    const std::string v = b.ok_json(
        "create_voce",
        Json{{"prezzarioId", lib}, {"input", {{"descrizione", "Perché muro"}}}}.dump())["id"];
    // The item says "Perché": the index ignores both case and accents.
    EXPECT_EQ(hits("perche"), 1);
    b.ok("update_voce", Json{{"id", v}, {"input", {{"descrizione", "Intonaco"}}}}.dump());
    EXPECT_EQ(hits("perche"), 0);
    EXPECT_EQ(hits("intonaco"), 1);
    b.ok("delete_voce", Json{{"id", v}}.dump());
    EXPECT_EQ(count(b, "SELECT count(*) FROM " + t + " WHERE " + t + " MATCH 'intonaco'"), 0);
}

// Refuses every trigger creation: a build that fails at its last step.
int deny_triggers(void*, int action, const char*, const char*, const char*, const char*) {
    // SQLite asks this callback while it compiles a statement; SQLITE_DENY makes that statement
    // fail, and everything else passes.
    return action == SQLITE_CREATE_TRIGGER ? SQLITE_DENY : SQLITE_OK;
}

TEST(IndicePrezzario, AFailedBuildLeavesNoEmptyTable) {
    Backend b;
    const std::string lib = b.ok_json("create_libreria", R"({"nome":"L"})")["id"];
    b.ok("create_voce", Json{{"prezzarioId", lib}, {"input", {{"descrizione", "muro"}}}}.dump());
    DbLock lock(*b.app.db);
    sqlite3_set_authorizer(lock.conn(), deny_triggers, nullptr);
    auto failed = db::build_indice_prezzario(lock.conn(), lib);
    // Removed at once, or the rebuild at the end of the test would be refused as well.
    sqlite3_set_authorizer(lock.conn(), nullptr, nullptr);
    ASSERT_FALSE(failed);
    EXPECT_FALSE(*db::indice_prezzario_exists(lock.conn(), lib));  // not counted as an index
    // Autocommit is 1 only when no transaction is open on the connection.
    EXPECT_EQ(sqlite3_get_autocommit(lock.conn()), 1);             // and no transaction left
    // The failed attempt does not stand in the way of a new one, which indexes the one item.
    EXPECT_EQ(*db::build_indice_prezzario(lock.conn(), lib), 1);
}

TEST(ShortenDescrizione, OneLineOf120CharactersAtMost) {
    EXPECT_EQ(db::shorten_descrizione("  Muratura\tin   mattoni\n pieni "),
              "Muratura in mattoni pieni");
    std::string accents;
    for (int i = 0; i < 200; ++i) accents += "\xC3\xA0";
    // Each accented letter takes two bytes, so 120 characters are 240 bytes: the limit counts
    // characters and never splits one.
    EXPECT_EQ(db::shorten_descrizione(accents), accents.substr(0, 240));
    // Here 121 characters are cut to 120 and the last one kept is a blank, so blanks are trimmed
    // before the cut and not after it.
    EXPECT_EQ(db::shorten_descrizione(std::string(119, 'a') + " b"), std::string(119, 'a') + " ");
    EXPECT_EQ(db::shorten_descrizione(""), "");
}

}  // namespace
