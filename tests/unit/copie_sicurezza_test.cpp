/*
 * Drives safety copies from two sides: through the backend's commands, and by calling the
 * functions beneath them on a plain folder. A command test builds a Backend, fills its database
 * with SQL and its data folder with tiny files, runs the command, then compares the answer with
 * the archive's JSON and the content files left beside it. The tests of listing, pruning and due
 * times need no database, because those rules rest on file names, last-write times and the few
 * members each archive holds. Each test makes its own Backend or temporary folder, so they share
 * no state and can run in any order.
 */
#include "commands/copie_sicurezza.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "archivio/automatic_copy.h"
#include "archivio/copies_folder.h"
#include "archivio/safety_copy.h"
#include "command_test_support.h"
#include "db/istantanea.h"
#include "env_test_support.h"
#include "file_test_support.h"

namespace {

namespace fs = std::filesystem;
using cmdtest::Backend;
using filetest::read_file;
using filetest::write_file;

// Sets the last-write time of `path` to `ns` nanoseconds since the epoch.
void set_mtime(const fs::path& path, std::int64_t ns) {
    // The array is access time, then modification time, both set alike. Each splits into whole
    // seconds and the rest: 1'500'000'000 ns becomes {1, 500'000'000}. A time before the epoch
    // would leave a negative remainder, which utimensat refuses.
    const timespec times[2] = {{ns / 1'000'000'000, ns % 1'000'000'000},
                               {ns / 1'000'000'000, ns % 1'000'000'000}};
    // A failed ASSERT here leaves only this helper: the calling test is marked as failed but
    // carries on with the old time.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The iterator promises no order, so the names are sorted before anyone compares them. Subfolders
// are named too but not entered, which is why "contenuti" turns up next to an archive.
std::vector<std::string> backup_names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Names come out in the order the object holds them, and JSON arrays compare in order, so callers
// check the sequence of the members as well as which ones there are.
Json member_names(const Json& object) {
    Json names = Json::array();
    for (const auto& [key, value] : object.items()) names.push_back(key);
    return names;
}

TEST(CopieSicurezza, ACopyOfAnEmptyArchive) {
    Backend b;
    b.exec("DELETE FROM prezzari");  // the user's own list that start-up makes
    const fs::path target = b.dir / "scelta";
    const Json summary = b.ok_json("copia_sicurezza_in", Json{{"cartella", target}}.dump());
    // The summary keeps the order the program gives it, while the archive's own members, checked
    // further down, are alphabetical. A flat brace list like this one builds a JSON array; a list
    // of pairs would build an object.
    EXPECT_EQ(member_names(summary),
              Json({"file", "progetti", "prezzariPropri", "contenuti", "mancanti", "byte"}));
    const fs::path file = summary["file"].get<std::string>();
    EXPECT_EQ(file.parent_path(), target);
    EXPECT_TRUE(std::regex_match(file.filename().string(),
                                 std::regex(R"(archivio-\d{4}-\d\d-\d\d-\d{4}\.tmelarchivio)")));
    const std::string text = read_file(file);
    EXPECT_EQ(summary["byte"], text.size());
    const Json archive = Json::parse(text);
    EXPECT_EQ(member_names(archive), Json({"app_version", "contenuti", "creato_il", "format",
                                           "impostazioni", "tabelle", "version"}));
    EXPECT_EQ(archive["app_version"], "1.1.3");
    EXPECT_TRUE(std::regex_match(archive["creato_il"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
    EXPECT_EQ(archive["format"], "tarvomelin-archivio");
    EXPECT_EQ(archive["version"], 1);
    EXPECT_EQ(archive["impostazioni"], Json::object());
    EXPECT_EQ(archive["contenuti"], Json::array());
    // The count and the loop below work together: an extra table would change the count, and a
    // missing one would have no empty array under its name. A table without rows is therefore
    // still written.
    EXPECT_EQ(archive["tabelle"].size(), kSafetyCopyTables.size());
    Json sorted = member_names(archive["tabelle"]);
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
    for (const auto& table : kSafetyCopyTables)
        EXPECT_EQ(archive["tabelle"][std::string(table.name)], Json::array()) << table.name;
    EXPECT_EQ(text, write_json(archive));  // compact: no white space anywhere

    // A second copy in the same minute replaces the first (unless the minute just turned).
    const Json again = b.ok_json("copia_sicurezza_in", Json{{"cartella", target}}.dump());
    if (again["file"] == summary["file"]) {
        // The content folder is made even when there is nothing to put in it, so two copies in one
        // minute leave one archive and that folder.
        EXPECT_EQ(backup_names_in(target),
                  std::vector<std::string>({file.filename(), "contenuti"}));
    }
}

TEST(CopieSicurezza, ACopyWithDataAndItsContentFiles) {
    Backend b;
    const fs::path data = b.dir / "data";
    // Each row stands for one rule. A price list with a NULL or empty listino_id is the user's own
    // and is copied with its items; 'cat' belongs to a catalogue, so it and v2 stay out. The
    // report names its pictures in the order b, a, plus one name containing "..", and the
    // attachments include one with a path and one with no file on disk. The last setting is a
    // blob. Without the DELETE, the list made at start-up would raise the count of own lists to
    // three.
    b.exec(R"(
        DELETE FROM prezzari;
        INSERT INTO projects (id, name, created_at, updated_at, iva_default)
            VALUES ('p','P','t','t',22.0);
        INSERT INTO prezzari (id, nome, created_at, listino_id) VALUES
            ('mio','Mio','t',NULL), ('vuoto','Vuoto','t',''), ('cat','Catalogo','t','LAZ');
        INSERT INTO voci_prezzo (id, prezzario_id, descrizione, prezzo) VALUES
            ('v1','mio','Scavo',12.0), ('v2','cat','Altro',1);
        INSERT INTO project_prezzari (project_id, prezzario_id) VALUES ('p','cat');
        INSERT INTO relazioni (id, project_id, titolo, corpo) VALUES
            ('r','p','R','<img src="tmel-img://b.png"><img src="tmel-img://a.png"> tmel-img://a..b.png');
        INSERT INTO allegati (id, project_id, nome, file, created_at) VALUES
            ('a1','p','x','c.pdf','t'), ('a2','p','y','../x.pdf','t'), ('a3','p','z','manca.pdf','t');
        INSERT INTO app_meta (key, value) VALUES ('print_header_text','Studio'),
            ('impresa_profilo','{"nome":"Edil"}'), ('print_header_enabled', X'31');
    )");
    write_file(data / "images" / "a.png", "picture a");
    write_file(data / "images" / "b.png", "picture b");
    write_file(data / "allegati" / "c.pdf", "attached c");
    const fs::path target = b.dir / "scelta";
    // Existing content files are compared by size alone. "same size" and "picture a" are both 9
    // bytes, so this file stays as it is; "cut" has 3 against 9 and is replaced. Changing the
    // length of any of these texts changes what the test proves.
    write_file(target / "contenuti" / "a.png", "same size");  // trusted: the size is right
    write_file(target / "contenuti" / "b.png", "cut");        // a copy cut short: written again

    const Json summary = b.ok_json("copia_sicurezza_in", Json{{"cartella", target}}.dump());
    EXPECT_EQ(summary["progetti"], 1);
    EXPECT_EQ(summary["prezzariPropri"], 2);
    // a.png counts among the three although it was not written again; b.png and c.pdf are the
    // other two. The one missing is manca.pdf.
    EXPECT_EQ(summary["contenuti"], 3);
    EXPECT_EQ(summary["mancanti"], 1);
    const std::string text = read_file(summary["file"].get<std::string>());
    const Json archive = Json::parse(text);
    const Json& tabelle = archive["tabelle"];
    EXPECT_EQ(tabelle["prezzari"].size(), 2u);
    EXPECT_EQ(tabelle["voci_prezzo"].size(), 1u);
    EXPECT_EQ(tabelle["voci_prezzo"][0]["id"], "v1");
    // The project's link to the catalogue list is kept although the list itself is not in the
    // copy.
    EXPECT_EQ(tabelle["project_prezzari"].size(), 1u);
    // Searched in the raw text because parsed numbers 22 and 22.0 compare equal; only the text
    // shows that a real column keeps its decimal.
    EXPECT_NE(text.find(R"("iva_default":22.0)"), std::string::npos);
    // Only settings stored as text.
    EXPECT_EQ(archive["impostazioni"],
              Json({{"impresa_profilo", R"({"nome":"Edil"})"}, {"print_header_text", "Studio"}}));
    // The list is sorted, and it keeps manca.pdf although no such file could be copied; the two
    // names with ".." are dropped.
    EXPECT_EQ(archive["contenuti"], Json({"a.png", "b.png", "c.pdf", "manca.pdf"}));
    EXPECT_EQ(read_file(target / "contenuti" / "a.png"), "same size");
    EXPECT_EQ(read_file(target / "contenuti" / "b.png"), "picture b");
    EXPECT_EQ(read_file(target / "contenuti" / "c.pdf"), "attached c");
    EXPECT_FALSE(fs::exists(b.dir / "x.pdf"));
    EXPECT_EQ(backup_names_in(target / "contenuti"),
              std::vector<std::string>({"a.png", "b.png", "c.pdf"}));
}

// A copy is read from one moment's view of the database, without the lock: what is written
// meanwhile neither waits for it nor gets into it, and the copy restores whole.
TEST(CopieSicurezza, ACopyReadsOneMomentWhileTheOthersWrite) {
    Backend b;
    b.exec(R"(
        INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','Prima','t','t');
        INSERT INTO computi (id, project_id, titolo) VALUES ('c','p','Computo');
    )");
    fs::path file;
    {
        // The lock is held just long enough to learn the file's path; the braces release it before
        // the view is opened.
        DbLock lock(*b.app.db);
        file = db::file_del_database(lock);
    }
    // The view must already be fixed when this returns. A WAL reader sees the state at its
    // transaction's first read, and the writes below are committed before the copy reads a table.
    std::optional<db::Istantanea> istantanea = db::apri_istantanea(file).value();
    ASSERT_TRUE(istantanea) << "the program's file is in WAL mode";
    // Written and committed while the view is open: nothing waits for it.
    b.exec(R"(
        INSERT INTO projects (id, name, created_at, updated_at) VALUES ('q','Dopo','t','t');
        DELETE FROM computi WHERE id = 'c';
    )");
    const fs::path target = b.dir / "vista";
    // Called directly rather than through the command, so that the writes above fall between
    // opening the view and reading from it.
    const SafetyCopySummary summary =
        write_safety_copy(istantanea->conn(), b.dir / "data" / "images",
                          b.dir / "data" / "allegati", target, "vista.tmelarchivio")
            .value();
    istantanea.reset();
    EXPECT_EQ(summary.progetti, 1u);

    // Restoring undoes both later writes: q is gone and c is back under its project.
    b.ok("ripristina_copia_sicurezza", Json{{"percorso", target / "vista.tmelarchivio"}}.dump());
    EXPECT_EQ(b.query_text("SELECT group_concat(name) FROM projects"), "Prima");
    EXPECT_EQ(b.query_int("SELECT count(*) FROM computi WHERE project_id = 'p'"), 1);
}

TEST(CopieSicurezza, CardsOfArchiveFiles) {
    Backend b;
    const fs::path dir = b.dir / "carte";
    // Folds success and failure into one string, so a single comparison checks both the outcome
    // and its words.
    const auto card = [&](const fs::path& path) {
        const Answer a = b.call("scheda_copia_sicurezza", Json{{"percorso", path}}.dump());
        return a.ok ? a.body : "ERR " + a.body;
    };
    std::string minimal = R"({"format":"tarvomelin-archivio"})";
    // JSON allows white space after the value, so padding gives a readable archive of exactly 2048
    // bytes. Members it lacks show in the card as empty text or zero.
    minimal += std::string(2048 - minimal.size(), ' ');
    write_file(dir / "minima.tmelarchivio", minimal);
    EXPECT_EQ(Json::parse(card(dir / "minima.tmelarchivio")),
              Json({{"file", (dir / "minima.tmelarchivio").string()},
                    {"nome", "minima.tmelarchivio"},
                    {"creatoIl", ""},
                    {"appVersion", ""},
                    {"progetti", 0},
                    {"prezzariPropri", 0},
                    {"byte", 2048},
                    {"emessiMancanti", Json::array()}}));
    // Valid JSON of the wrong shape and text that is not JSON get different refusals. For the
    // second only the beginning is compared, as the rest is the parser's own detail.
    write_file(dir / "lista.tmelarchivio", "[]");
    write_file(dir / "testo.tmelarchivio", "non json");
    EXPECT_EQ(card(dir / "lista.tmelarchivio"),
              "ERR errore: questo file non è una copia di sicurezza di Tarvomelin");
    EXPECT_EQ(card(dir / "testo.tmelarchivio").rfind("ERR errore: la copia non è leggibile: ", 0),
              0u);
    // A missing file and a folder both fail at the reading step, before any parsing.
    for (const fs::path& bad : {dir / "manca.tmelarchivio", dir})
        EXPECT_EQ(card(bad).rfind("ERR errore: lettura della copia: ", 0), 0u) << bad;
    EXPECT_NE(card("relativo.tmelarchivio").find("percorso non assoluto"), std::string::npos);
}

TEST(CopieSicurezza, ListOrderAndPruning) {
    dbtest::TempDir dir;
    const fs::path folder = dir.path();
    const auto archive = [](std::vector<std::string> contenuti) {
        return Json({{"contenuti", contenuti}, {"format", "tarvomelin-archivio"}}).dump();
    };
    // These hold a proper archive, so only their names keep them out: the extension must come last
    // and in lower case.
    for (const char* other : {"b.TMELARCHIVIO", "c.tmelarchivio.bak", "d.json"})
        write_file(folder / other, archive({}));
    // The reverse case: the right extension on something that is no copy. It stays in the list of
    // paths, which goes by name, and drops out of the cards, which read the content.
    write_file(folder / "x.tmelarchivio", "[]");
    // Seven automatic copies, the 10th to the 16th, each naming a content file of its own from c0
    // to c6, so the files left after pruning show which archives were kept.
    for (int minute = 0; minute < 7; ++minute)
        write_file(folder / ("archivio-2026-12-1" + std::to_string(minute) + "-1044.tmelarchivio"),
                   archive({"c" + std::to_string(minute)}));
    write_file(folder / "prima-del-ripristino.tmelarchivio", archive({"r"}));
    for (const char* name : {"c0", "c1", "c2", "c6", "r", "orfano"})
        write_file(folder / "contenuti" / name, name);

    std::vector<std::string> listed;
    for (const fs::path& p : list_safety_copies(folder)) listed.push_back(p.filename());
    // Descending by name, whatever the kind of copy: x, then p, then the automatic ones from the
    // 16th back to the 10th.
    EXPECT_EQ(listed,
              std::vector<std::string>(
                  {"x.tmelarchivio", "prima-del-ripristino.tmelarchivio",
                   "archivio-2026-12-16-1044.tmelarchivio", "archivio-2026-12-15-1044.tmelarchivio",
                   "archivio-2026-12-14-1044.tmelarchivio", "archivio-2026-12-13-1044.tmelarchivio",
                   "archivio-2026-12-12-1044.tmelarchivio", "archivio-2026-12-11-1044.tmelarchivio",
                   "archivio-2026-12-10-1044.tmelarchivio"}));
    EXPECT_EQ(list_safety_copy_cards(folder).size(), 8u);  // x.tmelarchivio is no copy

    prune_safety_copies(folder);
    EXPECT_FALSE(fs::exists(folder / "archivio-2026-12-10-1044.tmelarchivio"));
    EXPECT_FALSE(fs::exists(folder / "archivio-2026-12-11-1044.tmelarchivio"));
    EXPECT_TRUE(fs::exists(folder / "archivio-2026-12-12-1044.tmelarchivio"));
    // Pruning keeps five automatic copies, the 12th to the 16th. c0 and c1 were named only by the
    // two removed and orfano by none, so they go; the protective copy is outside the five and
    // still holds on to r.
    EXPECT_EQ(backup_names_in(folder / "contenuti"), std::vector<std::string>({"c2", "c6", "r"}));
    EXPECT_TRUE(list_safety_copies(folder / "manca").empty());
}

TEST(CopieSicurezza, WhenTheAutomaticCopyIsDue) {
    dbtest::TempDir dir;
    // Taken once and passed to every call, so the ages below are exact however slowly the test
    // runs.
    const std::int64_t now = now_ns();
    constexpr std::int64_t kS = 1'000'000'000;
    const fs::path today = dir / "archivio-2026-12-14-1000.tmelarchivio";
    const fs::path yesterday = dir / "archivio-2026-12-13-1000.tmelarchivio";
    const fs::path restore = dir / "prima-del-ripristino.tmelarchivio";
    EXPECT_TRUE(copy_due(dir.path(), now));  // no copy at all
    write_file(restore, "{}");
    set_mtime(restore, now - 60 * kS);
    EXPECT_TRUE(copy_due(dir.path(), now));  // the restore's copy does not count
    write_file(today, "{}");
    // The limit includes its edge: 86'340 s is not due, 86'400 s is. A write time an hour in the
    // future, as after a clock set back, counts as due, so it cannot put off the next copy.
    const struct {
        std::int64_t age_ns;
        bool due;
    } cases[] = {{(23 * 3600 + 59 * 60) * kS, false},
                 {86'400 * kS, true},
                 {3 * 86'400 * kS, true},
                 {-3600 * kS, true},
                 {0, false}};
    for (const auto& c : cases) {
        set_mtime(today, now - c.age_ns);
        EXPECT_EQ(copy_due(dir.path(), now), c.due) << c.age_ns;
    }
    // The greatest name decides, not the newest write.
    write_file(yesterday, "{}");
    // Judged by newest write, 60 seconds old, no copy would be due. The greatest name belongs to
    // the file written two days ago, so one is.
    set_mtime(yesterday, now - 60 * kS);
    set_mtime(today, now - 2 * 86'400 * kS);
    EXPECT_TRUE(copy_due(dir.path(), now));
}

TEST(CopieSicurezza, TheCommandsOnTheCopiesFolder) {
    Backend b;
    const fs::path log = b.dir / "open.log";
    // With this variable set, the opening command leaves the folder's path in the log, where the
    // test can read it.
    envtest::ScopedEnv open_log("TARVOMELIN_TEST_OPEN_LOG", log.string());
    const fs::path copies = b.dir / "docs" / "Tarvomelin" / "Copie di sicurezza";
    EXPECT_EQ(b.ok_json("apri_cartella_copie"), Json());
    EXPECT_TRUE(fs::is_directory(copies));
    EXPECT_EQ(read_file(log), copies.string() + "\n");
    EXPECT_EQ(b.ok_json("cartella_copie_sicurezza"), copies.string());
    EXPECT_EQ(b.ok_json("elenco_copie_sicurezza"), Json::array());

    // The automatic copy: one now, then nothing until a day has passed.
    const Json first = b.ok_json("copia_sicurezza_se_serve");
    ASSERT_TRUE(first.is_object());
    // A null answer means no copy was needed: the one just made is far younger than a day.
    EXPECT_EQ(b.ok_json("copia_sicurezza_se_serve"), Json());
    const Json cards = b.ok_json("elenco_copie_sicurezza");
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0]["file"], first["file"]);
    EXPECT_EQ(cards[0]["byte"], first["byte"]);

    // Six older automatic copies: a copy now leaves five.
    for (int day = 1; day <= 6; ++day)
        write_file(copies / ("archivio-2026-11-0" + std::to_string(day) + "-1000.tmelarchivio"),
                   R"({"format":"tarvomelin-archivio"})");
    // This copy replaces the first if the minute has not turned, otherwise it stands beside it.
    // The five kept are then today's and 06 to 03, or today's two and 06 to 04. Only 06 present
    // and 02 gone hold in both cases, so only those are checked.
    b.ok("copia_sicurezza_ora");
    std::size_t automatic = 0;
    for (const fs::path& p : list_safety_copies(copies)) automatic += is_automatic_copy_name(p);
    EXPECT_EQ(automatic, 5u);
    EXPECT_TRUE(fs::exists(copies / "archivio-2026-11-06-1000.tmelarchivio"));
    EXPECT_FALSE(fs::exists(copies / "archivio-2026-11-02-1000.tmelarchivio"));

    // The list runs newest first by when each copy was made, whatever its name: the copy an
    // older restore left sits among the automatic ones by its time, one without a time last.
    const auto copia = [](const std::string& creato_il) {
        return R"({"format":"tarvomelin-archivio","creato_il":")" + creato_il +
               R"(","tabelle":{}})";
    };
    // Written after the last pruning, so nothing removes these again. The 03 copy is created anew
    // if the pruning took it, which makes the five names below certain either way.
    write_file(copies / "archivio-2026-11-05-1000.tmelarchivio", copia("2026-11-05T09:00:00Z"));
    write_file(copies / "prima-del-ripristino.2026-11-04-101502.tmelarchivio",
               copia("2026-11-04T09:15:02Z"));
    write_file(copies / "archivio-2026-11-03-1000.tmelarchivio", copia("2026-11-03T09:00:00Z"));
    std::vector<std::string> ordine;
    for (const Json& card : b.ok_json("elenco_copie_sicurezza"))
        ordine.push_back(fs::path(card["file"].get<std::string>()).filename().string());
    // Those of today first; the two that say no time last, in the names' order.
    ASSERT_GE(ordine.size(), 6u);
    // Only the last five are compared, because one or two copies of today may come before them.
    EXPECT_EQ(std::vector<std::string>(ordine.end() - 5, ordine.end()),
              (std::vector<std::string>{"archivio-2026-11-05-1000.tmelarchivio",
                                        "prima-del-ripristino.2026-11-04-101502.tmelarchivio",
                                        "archivio-2026-11-03-1000.tmelarchivio",
                                        "archivio-2026-11-06-1000.tmelarchivio",
                                        "archivio-2026-11-04-1000.tmelarchivio"}));
}

TEST(CopieSicurezza, CatalogueListsToDownloadAgain) {
    Backend b;
    // The user's own list made at start-up has no catalogue behind it, so there is nothing to
    // download.
    EXPECT_EQ(b.ok_json("listini_da_riscaricare"), Json::array());
    b.exec(R"(INSERT INTO prezzari (id, nome, created_at, listino_id) VALUES
        ('1','alfa','t','A'), ('2','Zeta','t','Z'), ('3','Mio','t',''), ('4','Nullo','t',NULL))");
    // Names sort by byte, capitals first, so Zeta precedes alfa although it was inserted second.
    // Lists with an empty or NULL listino_id are left out.
    EXPECT_EQ(b.ok_json("listini_da_riscaricare"), Json({"Zeta", "alfa"}));
}

TEST(CopieSicurezza, PathArgumentsAreCheckedBeforeAnyWork) {
    Backend b;
    // A missing argument and one of the wrong type are both refused as invalid args, while a
    // relative path gets the program's own message with the path in it.
    EXPECT_NE(b.error("copia_sicurezza_in")
                  .find("invalid args `cartella` for command `copia_sicurezza_in`"),
              std::string::npos);
    EXPECT_NE(b.error("copia_sicurezza_in", R"({"cartella":3})").find("invalid args `cartella`"),
              std::string::npos);
    EXPECT_EQ(b.error("copia_sicurezza_in", R"({"cartella":"rel/dir"})"),
              "errore: percorso non assoluto: rel/dir");
    EXPECT_EQ(b.error("scheda_copia_sicurezza", R"({"percorso":"rel.tmelarchivio"})"),
              "errore: percorso non assoluto: rel.tmelarchivio");
    // The explicit length of 8 keeps the null character and the b after it; built from the literal
    // alone, the string would end at "/tmp/a", an acceptable absolute path.
    EXPECT_NE(b.error("copia_sicurezza_in", Json{{"cartella", std::string("/tmp/a\0b", 8)}}.dump())
                  .find("null character U+0000"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(b.dir / "rel"));
}

}  // namespace
