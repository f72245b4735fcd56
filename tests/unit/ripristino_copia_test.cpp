// Restoring a safety copy through the command, on temporary folders: the round trip with its
// content files and settings, and the refusals that must leave everything as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "archivio/restore_copy.h"
#include "command_test_support.h"
#include "db/index_upkeep.h"
#include "db/indice_prezzario.h"
#include "export/print_header.h"
#include "file_test_support.h"
#include "immagini_test_support.h"
#include "text/base64.h"
#include "text/digest.h"

namespace {

namespace fs = std::filesystem;
using cmdtest::Backend;
using filetest::read_file;
using filetest::write_file;

// The path goes in as a JSON value, so quotes and backslashes in it are escaped by the dump
// instead of being pasted into the text by hand.
std::string restore_args(const fs::path& file) {
    return Json{{"percorso", file}}.dump();
}

std::string copy_args(const fs::path& folder) {
    return Json{{"cartella", folder}}.dump();
}

// Lists one level of a folder by file name, sorted because the directory iterator gives no
// promised order; two listings can then be compared with ==. The error code overload turns a
// folder that cannot be opened into an empty list rather than an exception, so a folder that does
// not exist yet compares equal to an empty one.
std::vector<std::string> restored_names_in(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Copies an archive, changes database, files and in-memory header, restores, then restores the
// protective copy as well. The steps depend on their order: the copy must be taken before the
// changes, and the protective copy must be looked up before the second restore.
TEST(RipristinoCopia, ARoundTripBringsBackDataSettingsAndFiles) {
    Backend b;
    const fs::path data = b.dir / "data";
    const std::string picture = "the picture's bytes";
    const std::string name = sha256_hex(picture) + ".png";
    // The lists are cleared first so that the count of own lists in the summary can be exact.
    // "mio" has no listino_id and counts as the user's own list; "via" has one and is a catalogue
    // list, whose link from the project is what gets tested once the list has gone.
    b.exec(R"(
        DELETE FROM prezzari;
        INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','Scuola','t','t');
        INSERT INTO computi (id, project_id, titolo) VALUES ('c','p','Lavori');
        INSERT INTO subappalti (id, project_id) VALUES ('s','p');
        INSERT INTO prezzari (id, nome, created_at, listino_id) VALUES
            ('mio','Mio','t',NULL), ('via','Tolto dopo','t','VIA');
        INSERT INTO voci_prezzo (id, prezzario_id, descrizione, prezzo) VALUES ('v1','mio','Scavo',12.0);
        INSERT INTO project_prezzari (project_id, prezzario_id) VALUES ('p','mio'), ('p','via');
        INSERT INTO allegati (id, project_id, nome, file, created_at) VALUES ('a','p','x','doc.pdf','t');
        INSERT INTO app_meta (key, value) VALUES ('print_header_text','Studio Uno'),
            ('print_header_enabled','1'), ('impresa_profilo','{"nome":"Edil"}');
    )");
    // The body of this report is the one place in the data that mentions the picture, so the copy
    // has to find it inside the text. It is a separate statement because the name is computed from
    // the bytes.
    b.exec(
        "INSERT INTO relazioni (id, project_id, titolo, corpo) VALUES ('r','p','R','<img "
        "src=\"tmel-img://" +
        name + "\">')");
    // The file is stored under the SHA-256 of its own bytes. With any other name the restore would
    // count it as missing, as the content file test below shows.
    write_file(data / "images" / name, picture);
    write_file(data / "allegati" / "doc.pdf", "attached");
    const fs::path chosen = b.dir / "scelta";
    const Json copy = b.ok_json("copia_sicurezza_in", Json{{"cartella", chosen}}.dump());
    const std::string file = copy["file"].get<std::string>();

    // The archive changes after the copy.
    b.exec(R"(
        DELETE FROM projects WHERE id='p';
        INSERT INTO projects (id, name, created_at, updated_at) VALUES ('q','Dopo','t','t');
        UPDATE app_meta SET value='Studio Due' WHERE key='print_header_text';
        DELETE FROM prezzari WHERE id='via';
        INSERT INTO prezzari (id, nome, created_at, listino_id) VALUES ('cat','Catalogo','t','LAZ');
        INSERT INTO voci_prezzo (id, prezzario_id, descrizione, prezzo) VALUES ('v2','cat','Posa',3.0);
    )");
    // Taking the picture away gives the restore one file to bring back, while the attachment stays
    // where it is. This is why the summary expects "contenuti" 1 and not 2, with "mancanti" 0.
    fs::remove(data / "images" / name);
    write_file(data / "allegati" / "doc.pdf", "attached");  // in place with the right size
    {
        // An index is built for "mio" before its rows are replaced, so the restore meets an
        // existing one and the later checks show that a usable index comes out of it. The block
        // releases the lock before the next command runs.
        DbLock lock(*b.app.db);
        ASSERT_TRUE(db::build_indice_prezzario(lock.conn(), "mio"));
    }
    // The print header is also held in memory, apart from app_meta. Setting it to disabled and
    // "Studio Due" makes the later check meaningful: the restore has to refresh this state too,
    // not just the stored rows.
    store_print_header(false, "Studio Due");

    const Json summary = b.ok_json("ripristina_copia_sicurezza", restore_args(file));
    // The whole object is compared, so an extra or renamed member fails as well. "progetti" counts
    // what came from the file: 1 is "Scuola", while "Dopo", present just before the restore, is
    // not part of it.
    EXPECT_EQ(summary, Json({{"file", file},
                             {"progetti", 1},
                             {"prezzariPropri", 1},
                             {"contenuti", 1},
                             {"mancanti", 0},
                             {"byte", fs::file_size(file)},
                             {"assenti", 0},
                             {"nonPresi", Json::array()},
                             {"nonPresiAltri", 0},
                             {"avvisi", Json::array()}}));
    // Joining the names checks two things at once: the copied project is back, and the one added
    // after the copy is gone. A project too many would read "Scuola,Dopo".
    EXPECT_EQ(b.query_text("SELECT group_concat(name) FROM projects"), "Scuola");
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM computi WHERE id='c'"), 1);
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM subappalti WHERE id='s'"), 1);
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM voci_prezzo WHERE id='v1'"), 1);
    // Own lists are replaced, catalogue lists are not. The row "v2" belongs to "cat", which has a
    // listino_id and was added after the copy, so it must survive a restore whose file knows
    // nothing of it.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM voci_prezzo WHERE id='v2'"), 1)
        << "catalogue list kept";
    EXPECT_EQ(b.query_text("SELECT group_concat(prezzario_id) FROM project_prezzari"), "mio")
        << "the link to the removed catalogue list is dropped";
    EXPECT_EQ(b.query_text("SELECT value FROM app_meta WHERE key='print_header_text'"),
              "Studio Uno");
    EXPECT_EQ(read_file(data / "images" / name), picture);
    // The search tables of the restored list are filled in batches beside the commands that
    // follow, never in one piece by the first search, which answers meanwhile.
    EXPECT_EQ(b.ok_json("search_voci", Json{{"query", "scavo"}, {"prezzarioId", "mio"}}.dump())
                  .at(0)["id"],
              "v1");
    // Runs the pending index work here in the test, so that the checks below look at a finished
    // state instead of racing with batches.
    db::run_index_upkeep(*b.app.db);
    {
        DbLock lock(*b.app.db);
        // Each fallback is the value that fails the check: false where true is expected, true
        // where false is expected, and an empty optional for the codes. A query that fails
        // therefore cannot pass for a good index.
        EXPECT_EQ(db::indice_prezzario_exists(lock.conn(), "mio").value_or(false), true);
        EXPECT_EQ(db::indice_testo_in_corso(lock.conn(), "mio").value_or(true), false);
        EXPECT_TRUE(db::indice_codici_pronto(lock.conn(), "mio").value_or(std::nullopt));
    }
    // Asks the full-text table directly. The search command answers even while the table is being
    // filled, so its result alone would not prove that the row was indexed.
    EXPECT_EQ(b.query_int("SELECT count(*) FROM pfts_mio WHERE pfts_mio MATCH 'scavo'"), 1);
    EXPECT_EQ(read_file(data / "allegati" / "doc.pdf"), "attached");
    {
        // The header is reached through an object that holds its lock, and the block ends that
        // hold before the commands below need the header again.
        auto header = lock_print_header();
        EXPECT_TRUE(header->enabled);
        EXPECT_EQ(header->text, "Studio Uno");
    }
    // The state before the restore is kept beside the other copies, and restoring it brings it
    // back.
    const fs::path copies = b.ok_json("cartella_copie_sicurezza").get<std::string>();
    // The path is taken now, while the folder holds the protective copy of the first restore. The
    // second restore keeps a copy of its own, after which the lookup could give another file.
    const fs::path protective = filetest::protective_copy(copies);
    const Json before = Json::parse(read_file(protective));
    EXPECT_EQ(before["tabelle"]["projects"][0]["name"], "Dopo");
    // Goes back through the same command with the protective copy as an ordinary archive, which
    // shows that it has the full format and carries the settings too: the header text returns to
    // "Studio Due".
    b.ok_json("ripristina_copia_sicurezza", restore_args(protective));
    EXPECT_EQ(b.query_text("SELECT group_concat(name) FROM projects"), "Dopo");
    EXPECT_EQ(b.query_text("SELECT value FROM app_meta WHERE key='print_header_text'"),
              "Studio Due");
}

// Six entries cover the ways a listed content file can turn out. The good one is brought in; the
// forged one and "manca.png" are counted as missing; "gia.png" is already in the data folder and
// counts as neither. "../x" and the number 3 are not usable names and are left out of both counts,
// hence 1 and 2.
TEST(RipristinoCopia, ContentFilesFollowTheTrustRule) {
    Backend b;
    const fs::path data = b.dir / "data";
    const std::string good = "good bytes";
    const std::string good_name = sha256_hex(good) + ".jpg";
    const std::string forged_name = sha256_hex("other bytes") + ".png";
    const fs::path dir = b.dir / "arch";
    write_file(dir / "contenuti" / good_name, good);
    write_file(dir / "contenuti" / forged_name, "forged");
    write_file(data / "images" / "gia.png", "already");
    // "tabelle" is present but empty, which is accepted and gives no projects; leaving the member
    // out is refused in the next test. The header text is the number 7 where a text is expected,
    // so the stored value "Resta" must stay.
    const Json archive = {
        {"format", "tarvomelin-archivio"},
        {"version", 1},
        {"tabelle", Json::object()},
        {"contenuti", {good_name, forged_name, "gia.png", "manca.png", "../x", 3}},
        {"impostazioni", {{"print_header_text", 7}}}};
    write_file(dir / "a.tmelarchivio", archive.dump());
    b.exec("INSERT INTO app_meta (key, value) VALUES ('print_header_text','Resta')");
    const Json summary =
        b.ok_json("ripristina_copia_sicurezza", restore_args(dir / "a.tmelarchivio"));
    EXPECT_EQ(summary["contenuti"], 1);
    EXPECT_EQ(summary["mancanti"], 2) << "the forged file and the one found nowhere";
    EXPECT_EQ(read_file(data / "images" / good_name), good);
    // Being counted as missing is not enough: bytes that do not match the digest in their name
    // must not reach the data folder.
    EXPECT_FALSE(fs::exists(data / "images" / forged_name));
    EXPECT_EQ(b.query_text("SELECT value FROM app_meta WHERE key='print_header_text'"), "Resta");
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM projects"), 0);
}

// Each case breaks one thing in an otherwise acceptable archive and checks the message, the
// project in the database and the protective copy. The cases share one backend, so a refusal that
// changed something would also show in those after it.
TEST(RipristinoCopia, RefusalsLeaveEverythingAsItWas) {
    Backend b;
    b.exec("INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','Resto','t','t')");
    const fs::path copies = b.ok_json("cartella_copie_sicurezza").get<std::string>();
    const fs::path protective = copies / "prima-del-ripristino.2026-01-01-000000.tmelarchivio";
    // An earlier protective copy is planted with plain text inside. The checks compare its bytes,
    // so replacing it with a real copy would be noticed at once.
    write_file(protective, "the earlier protective copy");
    const auto archive = [](Json tabelle) {
        return Json{
            {"format", "tarvomelin-archivio"}, {"version", 1}, {"tabelle", std::move(tabelle)}}
            .dump();
    };
    // The base row carries just the columns these cases need to get past the missing value check,
    // so that a case fails for the fault it adds and not for something else.
    const Json project = {{"id", "n"}, {"name", "Nuovo"}, {"created_at", "t"}, {"updated_at", "t"}};
    // Works on a copy of the base row, so a fault put into one case does not leak into the next.
    const auto with = [&](const char* key, Json value) {
        Json row = project;
        row[key] = std::move(value);
        return row;
    };
    struct Case {
        std::string content;  // "" for no file at all
        std::string message;  // the whole message, or its start when it ends in "…"
    };
    // Rows are numbered from 1 in the messages: with a good project first and the broken one
    // second, the fault is in "riga 2". Values are not converted to fit, so the text "2024" is
    // refused for anno. The last case has rows that read well one by one and is refused for the
    // repeated id.
    const std::vector<Case> cases = {
        {"", "errore: lettura della copia: …"},
        {"not json", "errore: la copia non è leggibile: …"},
        {R"({"tabelle":{}})", "errore: questo file non è una copia di sicurezza di Tarvomelin"},
        {R"({"format":"tarvomelin-progetto","tabelle":{}})",
         "errore: questo file non è una copia di sicurezza di Tarvomelin"},
        {R"({"format":"tarvomelin-archivio"})", "errore: copia incompleta: mancano i dati"},
        {R"({"format":"tarvomelin-archivio","version":2,"tabelle":{}})",
         "errore: questa copia viene da una versione più nuova di Tarvomelin (formato 2): aggiorna "
         "l'app per ripristinarla"},
        {archive({{"projects", {with("name", {{"__b64__", "QQ=="}})}}}),
         "errore: la copia non è leggibile: tabella projects, colonna name, riga 1: …"},
        {archive(
             {{"prezzari", {{{"id", "x"}, {"nome", "L"}, {"created_at", "t"}, {"anno", "2024"}}}}}),
         "errore: la copia non è leggibile: tabella prezzari, colonna anno, riga 1: …"},
        {archive({{"projects", {project, with("iva_default", 1e16)}}}),
         "errore: la copia non è leggibile: tabella projects, colonna iva_default, riga 2: …"},
        {archive({{"projects", Json::object()}}),
         "errore: la copia non è leggibile: tabella projects: non è un elenco di righe"},
        {archive({{"projects", {3}}}),
         "errore: la copia non è leggibile: tabella projects, riga 1: non è un oggetto"},
        // The fault reported is the first by the table list (projects before allegati, whatever
        // the file's order) and, within a row, by the table's columns (name before iva_default).
        {archive({{"allegati", {{{"id", "a"}, {"nome", 5}}}},
                  {"projects", {project, with("iva_default", "x")}}}),
         "errore: la copia non è leggibile: tabella projects, colonna iva_default, riga 2: …"},
        {R"({"format":"tarvomelin-archivio","tabelle":{"projects":[{"iva_default":"x","name":5}]}})",
         "errore: la copia non è leggibile: tabella projects, colonna name, riga 1: …"},
        {R"({"format":"tarvomelin-archivio","tabelle":{"projects":[{"id":"n","id":"m"}]}})",
         "errore: la copia non è leggibile: duplicate field `id`"},
        // An object where a text belongs is the column's wrong type, never read further.
        {R"({"format":"tarvomelin-archivio","tabelle":{"projects":[{"name":{"a":1,"a":2}}]}})",
         "errore: la copia non è leggibile: tabella projects, colonna name, riga 1: atteso un "
         "testo"},
        {R"({"format":"tarvomelin-archivio","tabelle":{"projects":[{"name":5}]},)",
         "errore: la copia non è leggibile: testo JSON non valido al byte …"},
        {archive({{"projects", {project, project}}}), "…esiste già un elemento identico…"},
    };
    // The index gives each case a file name of its own. For the empty content nothing is written,
    // so the command gets a path where no file exists and has to report the failed reading.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const fs::path file = b.dir / ("c" + std::to_string(i) + ".tmelarchivio");
        if (!cases[i].content.empty()) write_file(file, cases[i].content);
        const std::string got = b.error("ripristina_copia_sicurezza", restore_args(file));
        const std::string& want = cases[i].message;
        // The "…" mark takes three bytes in UTF-8, hence the 3 and the 6: "…abc…" is 9 bytes and
        // substr(3, 3) leaves "abc". The mark at the start must be tested first, because messages
        // with it at both ends would also match the test for the end.
        if (want.starts_with("…")) {
            EXPECT_NE(got.find(want.substr(3, want.size() - 6)), std::string::npos) << got;
        } else if (want.ends_with("…")) {
            EXPECT_TRUE(got.starts_with(want.substr(0, want.size() - 3)))
                << "got " << got << "\nwanted " << want;
        } else {
            EXPECT_EQ(got, want);
        }
        // Checked inside the loop, with the expected message as a label, so a failure points to
        // the case that caused it.
        EXPECT_EQ(b.query_text("SELECT group_concat(name) FROM projects"), "Resto") << want;
        EXPECT_EQ(read_file(protective), "the earlier protective copy") << want;
    }
    // A relative path is refused for its form, before it matters whether such a file exists; none
    // was written here.
    EXPECT_EQ(b.error("ripristina_copia_sicurezza", R"({"percorso":"rel.tmelarchivio"})"),
              "errore: percorso non assoluto: rel.tmelarchivio");
}

// The protective copy holds a state found nowhere else (the one before an earlier restore); an
// archive the database refuses while replacing the data, or the reading refuses, must leave it,
// the database and the data folders as they were, also when it lists a new picture.
TEST(RipristinoCopia, ARefusalKeepsTheWayBack) {
    Backend b;
    const fs::path data = b.dir / "data";
    // One unit in one cost sharing gives the later case a pair to repeat. The attachment row and
    // its file give the data folder something that a refused restore could damage.
    b.exec(R"(
        INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','Stato B','t','t');
        INSERT INTO condominio_unita (id, project_id, nome) VALUES ('u','p','Interno 1');
        INSERT INTO riparti (id, project_id, titolo) VALUES ('r','p','Facciata');
        INSERT INTO riparto_unita (id, riparto_id, unita_id) VALUES ('ru','r','u');
        INSERT INTO allegati (id, project_id, nome, file, created_at) VALUES ('a','p','x','doc.pdf','t');
    )");
    write_file(data / "allegati" / "doc.pdf", "attached");
    const fs::path chosen = b.dir / "scelta";
    const fs::path file =
        b.ok_json("copia_sicurezza_in", copy_args(chosen))["file"].get<std::string>();
    // The file holds "Stato B". Renaming to "Stato A" and then restoring puts B back in the
    // database and leaves A in the protective copy alone, which is the state the refusals below
    // must not lose.
    b.exec("UPDATE projects SET name='Stato A'");
    b.ok_json("ripristina_copia_sicurezza", restore_args(file));
    const fs::path copies = b.ok_json("cartella_copie_sicurezza").get<std::string>();
    const fs::path protective = filetest::protective_copy(copies);
    const std::string way_back = read_file(protective);
    ASSERT_EQ(Json::parse(way_back)["tabelle"]["projects"][0]["name"], "Stato A");

    // The picture is placed beside the archive under its right digest, so a restore would accept
    // it. Without it the check on the images folder would prove little, as there would be nothing
    // to bring in.
    const std::string picture = "a new picture";
    const std::string picture_name = sha256_hex(picture) + ".png";
    write_file(chosen / "contenuti" / picture_name, picture);
    const Json good = Json::parse(read_file(file));
    // The three listings are taken after the successful restore and before the refused ones. They
    // are the reference for the loop, where a stray file left in one of these folders makes the
    // comparison fail.
    const std::vector<std::string> images = restored_names_in(data / "images");
    const std::vector<std::string> allegati = restored_names_in(data / "allegati");
    const std::vector<std::string> listed = restored_names_in(copies);

    struct Case {
        const char* what;
        // Receives the "tabelle" object of the case's own archive by reference and damages it in
        // place.
        std::function<void(Json&)> spoil;
        std::string message;  // the whole message, or a part of it between "…"
    };
    const std::vector<Case> cases = {
        {"the project row twice", [](Json& t) { t["projects"].push_back(t["projects"][0]); },
         "…esiste già un elemento identico: l'operazione creerebbe un doppione…"},
        {"a project row without its creation time",
         [](Json& t) {
             // The copied row gets a new id before losing its creation time. With the old id it
             // would be a duplicate too, and the message could be about that instead. It follows
             // the one good project, so it is row 2.
             Json row = t["projects"][0];
             row["id"] = "q";
             row.erase("created_at");
             t["projects"].push_back(row);
         },
         "errore: la copia non è leggibile: tabella projects, colonna created_at, riga 2: valore "
         "mancante, non ammesso"},
        {"one unit twice in one cost sharing",
         [](Json& t) {
             // The id is new, so what repeats is the pair of cost sharing and unit. The refusal
             // has to come from that pair and not from the row's key.
             Json row = t["riparto_unita"][0];
             row["id"] = "ru2";
             t["riparto_unita"].push_back(row);
         },
         "…esiste già un elemento identico…"},
        {"a bill of a project not in the archive",
         [](Json& t) {
             // The archive had no bills, so this is row 1 of its table. The row is well formed by
             // itself; what it lacks is the project it points to.
             t["computi"].push_back({{"id", "c"}, {"project_id", "assente"}, {"titolo", "T"}});
         },
         "errore: la copia non è leggibile: tabella computi, riga 1: rimanda a dati che non sono "
         "nella copia"},
    };
    for (const Case& c : cases) {
        // Starts again from the good archive, so the faults do not add up from case to case.
        Json archive = good;
        c.spoil(archive["tabelle"]);
        archive["contenuti"].push_back(picture_name);
        // Written in the same folder as the good copy because the content files are looked for in
        // "contenuti" beside the archive. Each case overwrites the one before.
        const fs::path refused = chosen / "rifiutata.tmelarchivio";
        write_file(refused, archive.dump());
        const std::string got = b.error("ripristina_copia_sicurezza", restore_args(refused));
        if (c.message.starts_with("…"))
            EXPECT_NE(got.find(c.message.substr(3, c.message.size() - 6)), std::string::npos)
                << c.what << ": " << got;
        else
            EXPECT_EQ(got, c.message) << c.what;
        EXPECT_EQ(read_file(protective), way_back) << c.what;
        // No new protective copy may be left behind by a refused restore, even though a successful
        // one adds exactly one, as shown at the end.
        EXPECT_EQ(restored_names_in(copies), listed) << c.what;
        EXPECT_EQ(b.query_text("SELECT group_concat(name) FROM projects"), "Stato B") << c.what;
        // The row is still there although its table is among those a restore replaces, so a
        // replacement that had begun must have been undone.
        EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM riparto_unita"), 1) << c.what;
        EXPECT_EQ(restored_names_in(data / "images"), images) << c.what;
        EXPECT_EQ(restored_names_in(data / "allegati"), allegati) << c.what;
    }

    // A restore that goes through still keeps the state before it, and brings the picture.
    b.exec("UPDATE projects SET name='Stato C'");
    // The same archive and picture without a fault: this shows that the refusals above came from
    // the faults and not from the added picture.
    Json archive = good;
    archive["contenuti"].push_back(picture_name);
    write_file(chosen / "buona.tmelarchivio", archive.dump());
    b.ok_json("ripristina_copia_sicurezza", restore_args(chosen / "buona.tmelarchivio"));
    // Beside the earlier one, which it never replaces.
    const fs::path newer = filetest::protective_copy(copies);
    EXPECT_NE(newer, protective);
    EXPECT_EQ(Json::parse(read_file(newer))["tabelle"]["projects"][0]["name"], "Stato C");
    EXPECT_EQ(read_file(protective), way_back);
    EXPECT_EQ(read_file(data / "images" / picture_name), picture);
    // The expected listing is the old one plus the new protective copy, sorted again since the
    // helper sorts too. Comparing whole lists excludes any other file left in the folder.
    std::vector<std::string> now_listed = listed;
    now_listed.push_back(newer.filename());
    std::sort(now_listed.begin(), now_listed.end());
    EXPECT_EQ(restored_names_in(copies), now_listed);
}

// The company profile's logo is a picture no row names: a copy carries it all the same, and a
// restore on another computer puts it back.
TEST(RipristinoCopia, TheLogoTravelsWithTheCopy) {
    // The first backend saves a logo and makes the copy; a second one, with its own data folder,
    // plays the other computer.
    Backend b;
    const std::string png = imgtest::png_rgba(6, 4);
    const std::string logo =
        b.ok_json("save_image",
                  Json{{"dataUrl", "data:image/png;base64," + base64_encode(png)}}.dump())
            .get<std::string>();
    // The profile is the sole place that mentions the logo. The counts 1 and 0 that follow
    // therefore show that the copy looks for pictures in the settings as well as in the tables.
    b.ok("set_impresa", Json{{"profilo", {{"ragioneSociale", "Edil"}, {"logo", logo}}}}.dump());
    const Json copy = b.ok_json("copia_sicurezza_in", copy_args(b.dir / "scelta"));
    EXPECT_EQ(copy["contenuti"], 1);
    EXPECT_EQ(copy["mancanti"], 0);
    const fs::path file = copy["file"].get<std::string>();
    EXPECT_EQ(Json::parse(read_file(file))["contenuti"], Json::array({logo}));
    // The later comparisons use the file as it was stored and not the PNG built above, so the test
    // does not depend on whether saving keeps the bytes unchanged.
    const std::string stored = read_file(b.dir / "data" / "images" / logo);
    EXPECT_EQ(read_file(b.dir / "scelta" / "contenuti" / logo), stored);

    Backend fresh;
    const Json summary = fresh.ok_json("ripristina_copia_sicurezza", restore_args(file));
    EXPECT_EQ(summary["contenuti"], 1);
    EXPECT_EQ(summary["mancanti"], 0);
    EXPECT_EQ(read_file(fresh.dir / "data" / "images" / logo), stored);
    EXPECT_EQ(fresh.ok("read_image", Json{{"name", logo}}.dump()),
              b.ok("read_image", Json{{"name", logo}}.dump()));

    // Its file gone from the data folder, a new copy counts it as missing.
    fs::remove(b.dir / "data" / "images" / logo);
    // The copy goes to a new folder, where no content file from the earlier copy can stand in for
    // the lost one.
    EXPECT_EQ(b.ok_json("copia_sicurezza_in", copy_args(b.dir / "altra"))["mancanti"], 1);
}

// The ISTAT indices travel whole, those typed by hand included; an archive without them (every
// older copy) leaves the table as it is.
TEST(RipristinoCopia, TheIstatIndicesTravelWhole) {
    Backend b;
    // The value is entered through the command for typing by hand, which marks its source as
    // "mano". That mark must survive the trip, as it is checked both in the file and after the
    // restore.
    b.ok("indici_tol_a_mano", R"({"mese":"2026-06","tol":4,"valore":109.9})");
    const fs::path file =
        b.ok_json("copia_sicurezza_in", copy_args(b.dir / "scelta"))["file"].get<std::string>();
    const Json archive = Json::parse(read_file(file));
    ASSERT_EQ(archive["tabelle"]["indici_tol"].size(), 1u);
    const Json& row = archive["tabelle"]["indici_tol"][0];
    EXPECT_EQ(row["mese"], "2026-06");
    EXPECT_EQ(row["tol"], 4);
    EXPECT_EQ(row["valore"], 109.9);
    EXPECT_EQ(row["fonte"], "mano");

    Backend fresh;
    // Puts a month into one line, each value as class, figure and source with a space after it:
    // "4:109.9:mano ". A month without values gives an empty string, so absence can be checked
    // with the same comparison.
    const auto month = [&](const char* mese) {
        const Json got = fresh.ok_json("indici_tol_mese", Json{{"mese", mese}}.dump());
        std::string out;
        for (const Json& v : got["valori"])
            out += std::to_string(v["tol"].get<int>()) + ":" + write_json(v["valore"]) + ":" +
                   v["fonte"].get<std::string>() + " ";
        return out;
    };
    fresh.ok_json("ripristina_copia_sicurezza", restore_args(file));
    EXPECT_EQ(month("2026-06"), "4:109.9:mano ");
    // July is typed after the copy was made. Since the file has the table, the second restore
    // replaces it as a whole instead of merging, so July goes and June stays.
    fresh.ok("indici_tol_a_mano", R"({"mese":"2026-07","tol":4,"valore":110.2})");
    fresh.ok_json("ripristina_copia_sicurezza", restore_args(file));
    EXPECT_EQ(month("2026-07"), "") << "typed after the copy: replaced with the table";
    EXPECT_EQ(month("2026-06"), "4:109.9:mano ");

    fresh.ok("indici_tol_a_mano", R"({"mese":"2026-07","tol":4,"valore":110.2})");
    Json older = archive;
    // Removes the table's member altogether. A table not named in the archive is left alone, so
    // both June and the July value typed again just above are still there after this restore.
    older["tabelle"].erase("indici_tol");
    write_file(b.dir / "vecchia.tmelarchivio", older.dump());
    fresh.ok_json("ripristina_copia_sicurezza", restore_args(b.dir / "vecchia.tmelarchivio"));
    EXPECT_EQ(month("2026-06"), "4:109.9:mano ");
    EXPECT_EQ(month("2026-07"), "4:110.2:mano ");
}

TEST(RipristinoCopia, RowsOfEveryShapeComeBackAsTheFileGivesThem) {
    Backend b;
    // Children before their parents, as the file's name order puts them; rows that give
    // different columns; a member that names no column; a byte that is not UTF-8.
    const std::string text =
        R"({"format":"tarvomelin-archivio","tabelle":{)"
        R"("computi":[{"id":"c","project_id":"b","titolo":"Lavori"}],)"
        R"("projects":[{"id":"a","name":"Uno","created_at":"t","updated_at":"t","archived":true,)"
        R"("ignoto":{"x":[1,{"y":null}]}},)"
        R"({"updated_at":"t","name":"Due )"
        "\xff"
        R"(","id":"b","created_at":"t","iva_default":10,)"
        R"("client":null}]},"version":1})";
    const fs::path file = b.dir / "forme.tmelarchivio";
    write_file(file, text);
    const Json summary = b.ok_json("ripristina_copia_sicurezza", restore_args(file));
    EXPECT_EQ(summary["progetti"], 2);
    // Reads type and value together. Project "a" gives no iva_default and gets 22.0; "b" gives the
    // integer 10, stored as real 10.0. The true of "archived" becomes 1, its absence 0. The
    // invalid byte comes back as U+FFFD, the bytes EF BF BD. The inner ORDER BY puts "a" before
    // "b" for the join.
    EXPECT_EQ(b.query_text("SELECT group_concat(id || ':' || name || ':' || archived || ':' || "
                           "typeof(iva_default) || iva_default || ':' || typeof(client), ' ') "
                           "FROM (SELECT * FROM projects ORDER BY id)"),
              "a:Uno:1:real22.0:null b:Due \xEF\xBF\xBD:0:real10.0:null");
    EXPECT_EQ(b.query_text("SELECT project_id FROM computi"), "b");
}

}  // namespace
