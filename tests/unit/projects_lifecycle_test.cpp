/*
 * Runs the commands that delete, duplicate, export and import a project against a Backend built
 * anew in each test, and checks the answer together with the rows left in the database and the
 * files left in the data folder. Small helpers create a project, pack text arguments into JSON and
 * store files under the digest of their content. Setups such as triggers that force a failure or
 * numbers beyond the bounds go straight into the tables by SQL. Within a test the database and the
 * folders are shared state, so the steps build on one another: an export must come before its
 * import, and files removed in between are what the import has to bring back.
 */
#include "commands/projects_lifecycle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "backup/allegati_files.h"
#include "backup/project_backup.h"
#include "command_test_support.h"
#include "file_test_support.h"
#include "text/base64.h"

namespace {

using cmdtest::Backend;
namespace fs = std::filesystem;
using filetest::read_file;
using filetest::write_file;

// The name is pasted into the JSON text unescaped, so it must hold no quote or backslash. The id
// that comes back is pasted in the same way into SQL by the tests below.
std::string create_project(Backend& b, const std::string& name) {
    return b.ok_json("create_project", R"({"input":{"name":")" + name + R"("}})")["id"];
}

// Goes through a Json object so that paths and ids are escaped by dump(). Values can only be
// texts: a call that needs a flag, a number or a nested input writes its JSON by hand. A name
// given twice keeps the last value.
std::string args(std::initializer_list<std::pair<const char*, std::string>> members) {
    Json o = Json::object();
    for (const auto& [k, v] : members) o[k] = v;
    return o.dump();
}

// A content file stored by its digest, as the program stores pictures and attachments.
std::string store(const fs::path& folder, const std::string& content, const char* ext) {
    // The name depends on nothing but the content and the extension, so storing the same content
    // twice gives one file. Two files meant to be distinct need different contents, as "pdf
    // comune" and "pdf mio" have.
    const std::string name = sha256_hex(content) + ext;
    write_file(folder / name, content);
    return name;
}

// Each stored file stands for one reason to keep or to remove it. Project p1 goes first, which
// must spare whatever p2 or the company profile still uses; p2 goes second, which frees the shared
// files.
TEST(DeleteProject, RemovesOnlyTheFilesNoOtherProjectUses) {
    Backend b;
    const fs::path images = b.app.paths.data_dir / "images";
    const fs::path allegati = b.app.paths.data_dir / "allegati";
    const std::string p1 = create_project(b, "Uno");
    const std::string p2 = create_project(b, "Due");
    const std::string shared_file = store(allegati, "pdf comune", ".pdf");
    const std::string own_file = store(allegati, "pdf mio", ".pdf");
    const std::string shared_img = store(images, "foto comune", ".png");   // report of p2 too
    const std::string own_img = store(images, "foto mia", ".png");         // two reports of p1
    const std::string premessa_img = store(images, "foto piano", ".png");  // p1 premessa only
    const std::string in_p2_plan = store(images, "foto nel piano di due", ".jpg");
    const std::string logo = store(images, "logo", ".png");
    // Lies beside the allegati folder, not in it. Attachment a5 names it through "../", so a
    // deletion that joined folder and name without checking would remove it.
    write_file(b.app.paths.data_dir / "fuori.txt", "non toccare");

    // a1 and a2 give one file to both projects. a3 and a4 name own_file twice within p1: two
    // references, yet none from another project, so the file must still go. Counting the
    // references alone would wrongly keep it.
    b.exec(
        "INSERT INTO allegati (id, project_id, nome, file, created_at) VALUES "
        "('a1','" +
        p1 + "','x','" + shared_file + "','t'), ('a2','" + p2 + "','x','" + shared_file +
        "','t'), ('a3','" + p1 + "','x','" + own_file +
        "','t'), "
        "('a4','" +
        p1 + "','x','" + own_file + "','t'), ('a5','" + p1 + "','x','../fuori.txt','t')");
    auto img = [](const std::string& name) { return "<img src=\"tmel-img://" + name + "\">"; };
    // own_img appears three times, twice in r1 and once in r2, and nowhere outside p1. r1 also
    // shows in_p2_plan and logo, which makes both candidates for removal when p1 goes; only their
    // use elsewhere can save them.
    b.exec(
        "INSERT INTO relazioni (id, project_id, titolo, corpo) VALUES "
        "('r1','" +
        p1 + "','a','" + img(shared_img) + img(own_img) + img(own_img) + img(in_p2_plan) +
        img(logo) +
        "'),"
        "('r2','" +
        p1 + "','b','" + img(own_img) +
        "'),"
        "('r3','" +
        p2 + "','c','" + img(shared_img) + "')");
    // premessa_img is named by p1's plan and by no report, while in_p2_plan is named by a report
    // of p1 and by p2's plan. The two cases tell apart where candidates are looked for and where
    // remaining uses are looked for.
    b.exec("INSERT INTO manutenzione_piani (project_id, premessa) VALUES ('" + p1 + "','" +
           img(premessa_img) + "'), ('" + p2 + "','" + img(in_p2_plan) + "')");
    // The logo is named inside a JSON value that belongs to no project, so a search limited to the
    // project tables would miss this use.
    b.exec("INSERT INTO app_meta (key, value) VALUES ('impresa_profilo', '{\"logo\":\"" + logo +
           "\"}')");

    // A command with nothing to return answers with the JSON text null, which is why a string is
    // compared here.
    EXPECT_EQ(b.ok("delete_project", args({{"id", p1}})), "null");
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM projects"), 1);
    // Four of the five rows belonged to p1; a2 of p2 is the one left.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM allegati"), 1);
    EXPECT_TRUE(fs::exists(allegati / shared_file));
    EXPECT_FALSE(fs::exists(allegati / own_file));
    EXPECT_TRUE(fs::exists(images / shared_img));
    EXPECT_FALSE(fs::exists(images / own_img));
    EXPECT_TRUE(fs::exists(images / premessa_img));  // shown outside its reports: not considered
    EXPECT_TRUE(fs::exists(images / in_p2_plan));    // another project's plan still shows it
    EXPECT_TRUE(fs::exists(images / logo));          // the company profile's logo
    // The row a5 went with its project, but the file it pointed to outside the folder keeps its
    // content.
    EXPECT_EQ(read_file(b.app.paths.data_dir / "fuori.txt"), "non toccare");

    // The last project that used them takes the shared files along.
    EXPECT_EQ(b.ok("delete_project", args({{"id", p2}})), "null");
    // With a2 gone no row names the file any more, so the same rule that spared it at the first
    // deletion removes it now.
    EXPECT_FALSE(fs::exists(allegati / shared_file));
    EXPECT_FALSE(fs::exists(images / shared_img));
    EXPECT_TRUE(fs::exists(images / logo));
    // An id that names no project is no error.
    EXPECT_EQ(b.ok("delete_project", args({{"id", "nessuno"}})), "null");
}

// Rows and files cannot be undone together, so the files may go only once the database has
// accepted the deletion. Removing them first would leave a project whose attachments no longer
// exist.
TEST(DeleteProject, AFailedDeletionRemovesNoFile) {
    Backend b;
    const fs::path allegati = b.app.paths.data_dir / "allegati";
    const std::string p = create_project(b, "Uno");
    const std::string file = store(allegati, "pdf", ".pdf");
    b.exec("INSERT INTO allegati (id, project_id, nome, file, created_at) VALUES ('a','" + p +
           "','x','" + file + "','t')");
    // RAISE(ABORT) makes the DELETE fail and undoes that statement. Its text, bloccato, comes back
    // in the command's error after the database prefix.
    b.exec(
        "CREATE TRIGGER no_delete BEFORE DELETE ON projects BEGIN SELECT RAISE(ABORT, 'bloccato'); "
        "END;");
    EXPECT_EQ(b.error("delete_project", args({{"id", p}})), "errore database: bloccato");
    EXPECT_TRUE(fs::exists(allegati / file));
    // Row and file are both still there, so the attachment stays usable after the failed attempt.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM allegati"), 1);
}

// The source is filled with values that differ from the defaults and with rows in tables that must
// not be copied, so that both a forgotten field and an unwanted table show up.
TEST(DuplicateProject, CopiesIdentifyingDataAndBillsOnly) {
    Backend b;
    const Json source = b.ok_json(
        "create_project",
        R"({"input":{"name":"Scuola","client":"Comune","ivaDefault":10,"status":"in_corso",)"
        R"("cup":"CUP1","splitPayment":true,"docLang":"en","pnrr":true}})");
    const std::string p = source["id"];
    // Adds esecutore and the contract percentages to the fields given at creation. After this call
    // the Json in source is out of date, so only its id is used from there on.
    b.ok(
        "update_project",
        R"({"id":")" + p +
            R"(","input":{"name":"Scuola","client":"Comune",)"
            R"("ivaDefault":10,"status":"in_corso","cup":"CUP1","splitPayment":true,"docLang":"en",)"
            R"("pnrr":true,"esecutore":"Edil Srl","anticipazionePct":20,"ritenutaPct":0.5,)"
            R"("ribassoPct":12.345,"manodoperaSenzaRibasso":true}})");
    // Archives the source so that the copy's archived value of false, checked below, is a real
    // change and not just the value carried over.
    b.ok("set_project_archived", R"({"id":")" + p + R"(","archived":true})");
    // The bills are inserted out of order with gaps in posizione (9, 2, 5), to show whether the
    // copy sorts and renumbers them. Row r1 has tol 1 while its price item v1 has 7, so a copy
    // that read the category from the price item instead of the row would give itself away. The
    // rows in qe_somme, relazioni and sal are there to be left out.
    b.exec(
        "INSERT INTO prezzari (id, nome, created_at) VALUES ('pz','L','t');"
        "INSERT INTO voci_prezzo (id, prezzario_id, descrizione, tol) VALUES ('v1','pz','d',7);"
        "INSERT INTO computi (id, project_id, titolo, posizione, nel_qe, fase, a_corpo) VALUES "
        "('c9','" +
        p + "','Terzo',9,1,NULL,0),('c2','" + p +
        "','Primo',2,0,'F1',1),"
        "('c5','" +
        p +
        "','Secondo',5,1,NULL,0);"
        "INSERT INTO righe_computo (id, computo_id, descrizione, qty, posizione, voce_prezzo_id, "
        "tol, sic_voce, quota_rifiuti) VALUES ('r1','c2','riga',7,3,'v1',1,'S',0.5),"
        "('r2','c2','altra',2,1,NULL,4,NULL,NULL);"
        "INSERT INTO misure (id, riga_id, parti, posizione) VALUES ('m1','r1',3,4),('m2','r1',4,6);"
        "INSERT INTO qe_somme (id, project_id, descrizione) VALUES ('q','" +
        p +
        "','s');"
        "INSERT INTO relazioni (id, project_id, titolo) VALUES ('rel','" +
        p +
        "','r');"
        "INSERT INTO sal (id, computo_id, numero, created_at) VALUES ('s','c2',1,'t')");

    // Read again after the update, because the copy must match the project as it is stored now,
    // not as it was first created.
    const Json aggiornato = b.ok_json("get_project", args({{"id", p}}));
    const Json copy = b.ok_json("duplicate_project", args({{"id", p}}));
    const std::string c = copy["id"];
    EXPECT_NE(c, p);
    // docLang is "en" here and gives "(copy)"; the projects created from a name alone, in the next
    // test, get "(copia)".
    EXPECT_EQ(copy["name"], "Scuola (copy)");  // in the project's documents language
    EXPECT_EQ(copy["archived"], false);
    // The terms the copy's figures are worked out with come along: discount, labour, advance
    // and retention.
    for (const char* key :
         {"client", "ivaDefault", "status", "cup", "splitPayment", "docLang", "pnrr", "ribassoPct",
          "manodoperaSenzaRibasso", "anticipazionePct", "ritenutaPct"})
        EXPECT_EQ(copy[key], aggiornato[key]) << key;
    // The loop above only compares the two projects and would also pass if both held null. One
    // exact value rules that out and shows that the decimals are kept.
    EXPECT_EQ(copy["ribassoPct"], 12.345);
    // The source has "Edil Srl" here, so null means that the field was left out on purpose and not
    // that there was nothing to copy.
    EXPECT_EQ(copy["esecutore"], nullptr);

    // From here on the checks read through the locked connection. The commands all come before it;
    // nothing after this line goes through b.
    DbLock lock(*b.app.db);
    // Positions 2, 5 and 9 become 0, 1 and 2 in the same order, while title, nel_qe, fase and
    // a_corpo stay as they were. The rows inside a bill, checked next, keep their own positions 1
    // and 3 instead.
    EXPECT_EQ(dbtest::query_rows(lock.conn(),
                                 "SELECT titolo, posizione, nel_qe, ifnull(fase,'-'), a_corpo "
                                 "FROM computi WHERE project_id='" +
                                     c + "' ORDER BY posizione"),
              (std::vector<std::string>{"Primo|0|0|F1|1", "Secondo|1|1|-|0", "Terzo|2|1|-|0"}));
    // Each row whole: its own category, safety letter and waste share.
    EXPECT_EQ(dbtest::query_rows(
                  lock.conn(),
                  "SELECT r.descrizione, r.qty, r.posizione, ifnull(r.voce_prezzo_id,'-'), "
                  "ifnull(r.tol,'-'), ifnull(r.sic_voce,'-'), ifnull(r.quota_rifiuti,'-'), "
                  "(SELECT group_concat(m.parti || '@' || m.posizione) FROM misure m WHERE "
                  "m.riga_id=r.id) "
                  "FROM righe_computo r JOIN computi k ON k.id=r.computo_id WHERE k.project_id='" +
                      c + "' ORDER BY r.posizione"),
              (std::vector<std::string>{"altra|2.0|1|-|4|-|-|NULL",
                                        "riga|7.0|3|v1|1|S|0.5|3.0@4,4.0@6"}));
    // The source has one row in each of these tables, so zero for the copy means they were not
    // copied.
    for (const char* table : {"qe_somme", "relazioni"})
        EXPECT_EQ(dbtest::query_int(lock.conn(), std::string("SELECT COUNT(*) FROM ") + table +
                                                     " WHERE project_id='" + c + "'"),
                  0);
    // Counts the whole table: the one statement is the source's, and a copied one would make it
    // two.
    EXPECT_EQ(dbtest::query_int(lock.conn(), "SELECT COUNT(*) FROM sal"), 1);
}

TEST(DuplicateProject, NamesAndFailures) {
    Backend b;
    const std::string p = create_project(b, "N");
    // The suffix is added to whatever name the source has, with no check for an earlier one: N
    // becomes "N (copia)", and the copy of that copy "N (copia) (copia)".
    const Json copy = b.ok_json("duplicate_project", args({{"id", p}}));
    EXPECT_EQ(b.ok_json("duplicate_project", args({{"id", copy["id"]}}))["name"],
              "N (copia) (copia)");
    // Unlike a deletion, which accepts an id that names no project, a duplication has nothing to
    // work from and reports it.
    EXPECT_EQ(b.error("duplicate_project", args({{"id", "manca"}})),
              "risorsa non trovata: progetto manca");
    // A failure while copying a bill leaves nothing of the copy.
    b.exec("INSERT INTO computi (id, project_id, titolo) VALUES ('c','" + p +
           "','T');"
           "CREATE TRIGGER stop BEFORE INSERT ON computi WHEN NEW.id<>'c' "
           "BEGIN SELECT RAISE(ABORT, 'no'); END;");
    // The trigger lets in only the bill with id c, the source's own. The new bill of the copy gets
    // another id and is stopped there.
    EXPECT_EQ(b.error("duplicate_project", args({{"id", p}})), "errore database: no");
    // The three are N and its two good copies. A fourth would be the project row of the failed
    // attempt, left behind without its bills, so the project and its bills must be written in one
    // transaction.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM projects"), 3);
}

// ---- Backups -----------------------------------------------------------------------------------

struct Sample {
    std::string project;
    // The bare file name inside the images folder, which is also the member name under "images" in
    // a backup.
    std::string image;
    // The bare file name inside the allegati folder, which is also the member name under
    // "allegati_files" in a backup.
    std::string attachment;
};

// Adds to the demo project a picture that its reports show, so that a backup has both kinds of
// file to carry. The file name is appended twice, once in an img tag and once as plain text, to
// check that a picture referred to twice is carried once. The attachment is the one that the demo
// data brings along.
Sample sample_with_picture(Backend& b) {
    Sample s;
    s.project = b.ok_json("create_demo_data")["id"];
    // The first byte, 0x89, is not valid UTF-8 by itself, so these bytes could not stand in a JSON
    // text as they are. The picture comes back whole only if it travels as base64.
    s.image = store(b.app.paths.data_dir / "images", "\x89PNG finta", ".png");
    b.exec("UPDATE relazioni SET corpo = corpo || '<img src=\"tmel-img://" + s.image +
           "\"> tmel-img://" + s.image + "' WHERE project_id='" + s.project + "'");
    s.attachment = b.query_text("SELECT file FROM allegati").value_or("");
    return s;
}

TEST(ProjectBackup, ExportsItsTablesInByteOrder) {
    Backend b;
    const Sample s = sample_with_picture(b);
    const fs::path out = b.dir / "progetto.tmelproj";
    EXPECT_EQ(b.ok("export_project_backup", args({{"projectId", s.project}, {"outPath", out}})),
              "null");

    const std::string text = read_file(out);
    // The whole backup is one line without indentation; the raw text search for importo further
    // down relies on there being no space after the colon.
    EXPECT_EQ(text.find('\n'), std::string::npos);
    const Json backup = Json::parse(text);  // ordered: keeps the file's own member order
    std::vector<std::string> keys;
    for (const auto& [k, v] : backup.items()) keys.push_back(k);
    // Compares names and order at once: "allegati_files" comes before "app_version" because l
    // sorts before p. A new member has to be put in its place in this list.
    EXPECT_EQ(keys, (std::vector<std::string>{"allegati_files", "app_version", "exported_at",
                                              "format", "images", "project_id", "project_name",
                                              "tables", "version"}));
    EXPECT_EQ(backup["format"], "tarvomelin-project-backup");
    EXPECT_EQ(backup["version"], 1);
    EXPECT_EQ(backup["app_version"], "1.1.3");
    EXPECT_EQ(backup["project_id"], s.project);
    // The dash in the name is not ASCII, so this also checks that such text passes through the
    // file unchanged.
    EXPECT_EQ(backup["project_name"], "Esempio — Ristrutturazione Via Roma 12");
    std::vector<std::string> tables;
    for (const auto& [k, v] : backup["tables"].items()) tables.push_back(k);
    // The equal count here and the search for each name below together mean that the backup holds
    // exactly the tables of kProjectBackupTables. A table added to that list is covered without a
    // change here.
    EXPECT_EQ(tables.size(), kProjectBackupTables.size());
    EXPECT_TRUE(std::is_sorted(tables.begin(), tables.end()));
    for (const BackupTable& table : kProjectBackupTables)
        EXPECT_TRUE(backup["tables"].contains(std::string(table.name))) << table.name;
    // These tables are not part of the project's own data, so an import brings none of them along.
    for (const char* left_out :
         {"prezzari", "voci_prezzo", "project_prezzari", "analisi", "rubrica_anagrafiche"})
        EXPECT_FALSE(backup["tables"].contains(left_out)) << left_out;
    // The three counts are those of the demo project and have to follow any change to the demo
    // data.
    EXPECT_EQ(backup["tables"]["righe_computo"].size(), 10u);
    EXPECT_EQ(backup["tables"]["misure"].size(), 4u);
    EXPECT_EQ(backup["tables"]["sal_righe"].size(), 4u);
    // Row members in byte order of the column names; a REAL keeps its decimal point.
    const Json& somma = backup["tables"]["qe_somme"][0];
    std::vector<std::string> columns;
    for (const auto& [k, v] : somma.items()) columns.push_back(k);
    EXPECT_TRUE(std::is_sorted(columns.begin(), columns.end()));
    // Searched in the raw text, because a parsed 4800.0 compares equal to 4800 and the lost
    // decimal point would go unnoticed.
    EXPECT_NE(text.find(R"("importo":4800.0)"), std::string::npos);
    // The picture once, though referred to twice; the attachment's bytes.
    EXPECT_EQ(backup["images"].size(), 1u);
    EXPECT_EQ(base64_decode(backup["images"][s.image].get<std::string>()).value(), "\x89PNG finta");
    // The attachment has 239 bytes in the demo data; the round trip below expects the same size
    // after the import.
    EXPECT_EQ(backup["allegati_files"].size(), 1u);
    EXPECT_EQ(
        base64_decode(backup["allegati_files"][s.attachment].get<std::string>()).value().size(),
        239u);
}

TEST(ProjectBackup, RoundTripGivesANewProjectWithItsFiles) {
    Backend b;
    const Sample s = sample_with_picture(b);
    const fs::path out = b.dir / "progetto.tmelproj";
    b.ok("export_project_backup", args({{"projectId", s.project}, {"outPath", out}}));
    // The files are gone from the data folder (another installation, or deleted since).
    fs::remove(b.app.paths.data_dir / "images" / s.image);
    // With picture and attachment both removed, the bytes found after the import can only have
    // come out of the backup.
    fs::remove(b.app.paths.data_dir / "allegati" / s.attachment);

    // The original project is still in the database, so the import has to add a second one beside
    // it instead of bringing back the old id.
    const Json imported = b.ok_json("import_project_backup", args({{"inPath", out}}));
    const std::string n = imported["id"];
    EXPECT_NE(n, s.project);
    EXPECT_EQ(imported["name"], "Esempio — Ristrutturazione Via Roma 12");
    // The picture returns under its old name, because the name is the digest of its content and
    // not an identifier of the project. The links in the report texts can therefore stay as they
    // are, while the ids of the rows are all new.
    EXPECT_EQ(read_file(b.app.paths.data_dir / "images" / s.image), "\x89PNG finta");
    EXPECT_EQ(fs::file_size(b.app.paths.data_dir / "allegati" / s.attachment), 239u);

    DbLock lock(*b.app.db);
    // Puts the quoted project id in place of each $P, so that one query text serves both the old
    // and the new project. The search starts again from the beginning after each replacement,
    // which ends only because an id never contains $P itself.
    auto count = [&](const std::string& sql, const std::string& project) {
        std::string q = sql;
        for (std::size_t at; (at = q.find("$P")) != std::string::npos;)
            q.replace(at, 2, "'" + project + "'");
        return dbtest::query_int(lock.conn(), q);
    };
    // Every table holds as many rows for the new project as for the old one, under new ids.
    for (const char* sql : {
             "SELECT COUNT(*) FROM computi WHERE project_id=$P",
             "SELECT COUNT(*) FROM righe_computo WHERE computo_id IN (SELECT id FROM computi WHERE "
             "project_id=$P)",
             "SELECT COUNT(*) FROM misure WHERE riga_id IN (SELECT r.id FROM righe_computo r JOIN "
             "computi c ON c.id=r.computo_id WHERE c.project_id=$P)",
             "SELECT COUNT(*) FROM sal_righe WHERE riga_id IN (SELECT r.id FROM righe_computo r "
             "JOIN computi c ON c.id=r.computo_id WHERE c.project_id=$P)",
             "SELECT COUNT(*) FROM sal WHERE computo_id IN (SELECT id FROM computi WHERE "
             "project_id=$P)",
             "SELECT COUNT(*) FROM relazioni WHERE project_id=$P",
             "SELECT COUNT(*) FROM manutenzione_piani WHERE project_id=$P",
             "SELECT COUNT(*) FROM voci_economia WHERE lista_id IN (SELECT id FROM liste_economia "
             "WHERE project_id=$P)",
             "SELECT COUNT(*) FROM ferri_voci WHERE lista_id IN (SELECT id FROM ferri_liste WHERE "
             "project_id=$P)",
             "SELECT COUNT(*) FROM preventivo_voci WHERE preventivo_id IN (SELECT id FROM "
             "preventivi WHERE project_id=$P)",
             "SELECT COUNT(*) FROM allegati WHERE project_id=$P",
         })
        EXPECT_EQ(count(sql, n), count(sql, s.project)) << sql;
    // The comparisons above would also hold if both projects had no rows at all, so the number of
    // bills is fixed once.
    EXPECT_EQ(count("SELECT COUNT(*) FROM computi WHERE project_id=$P", n), 3);
    // No identifier is shared between the two projects.
    EXPECT_EQ(
        dbtest::query_int(
            lock.conn(),
            "SELECT COUNT(*) FROM (SELECT id FROM righe_computo GROUP BY id HAVING COUNT(*)>1)"),
        0);
    // Same amounts, the price-list choice left out.
    const std::string sal_total =
        "SELECT printf('%.2f', SUM(imp(r.qta_eseguita, r.prezzo))) FROM sal_righe r JOIN sal s ON "
        "s.id=r.sal_id JOIN computi c ON c.id=s.computo_id WHERE c.project_id=";
    // The sum is rounded to two decimals and compared as text. It joins statement rows to
    // statements and bills, so it comes out right only if the amounts and these links have both
    // survived. The function imp is not part of SQLite, so the query needs a connection on which
    // the program has defined it.
    EXPECT_EQ(dbtest::query_text(lock.conn(), sal_total + "'" + n + "'"), "2110.90");
    EXPECT_EQ(count("SELECT COUNT(*) FROM project_prezzari WHERE project_id=$P", n), 0);
    // typeof tells how SQLite stores the value, so this checks the kind of the number and not just
    // its size.
    EXPECT_EQ(dbtest::query_text(lock.conn(),
                                 "SELECT typeof(qty) FROM righe_computo r JOIN computi c ON "
                                 "c.id=r.computo_id WHERE c.project_id='" +
                                     n + "' AND r.codice='SIC.01' AND c.posizione=0"),
              "real");
}

// A project with a row in each of the tables that hang from it beside its bills: its schedule,
// safety plan, subcontract, condominium units, cost sharings and tax deduction.
TEST(ProjectBackup, ScheduleSafetyPlanSubcontractsAndSharesTravelWithTheProject) {
    // Short fixed ids are used so that a link left pointing at the original is easy to recognise:
    // "C", "R" or "S" must not turn up in the imported project.
    Backend b;
    // Each owner is inserted before the rows that refer to it, as the foreign keys demand.
    // Deleting C2 at the end leaves the cost sharing RX with no bill, a state the backup must
    // carry as it is and not take for a broken link.
    b.exec(R"(
        INSERT INTO projects (id, name, created_at, updated_at) VALUES ('P','Villa','t','t');
        INSERT INTO computi (id, project_id, titolo) VALUES ('C','P','Lavori'), ('C2','P','Varianti');
        INSERT INTO righe_computo (id, computo_id, descrizione, posizione) VALUES ('R','C','Scavo',0);
        INSERT INTO cronoprogrammi (computo_id, consegna, tempo_utile_gg) VALUES ('C','2026-03-01',90);
        INSERT INTO crono_righe (riga_id, computo_id, durata_gg) VALUES ('R','C',12);
        INSERT INTO psc (project_id, costo_orario, piu_imprese) VALUES ('P',32.5,1);
        INSERT INTO subappalti (id, project_id, subappaltatore) VALUES ('S','P','Bianchi');
        INSERT INTO subappalto_voci (id, subappalto_id, riga_id, quota_pct) VALUES ('SV','S','R',40);
        INSERT INTO condominio_unita (id, project_id, nome, millesimi) VALUES ('U','P','Interno 1',250);
        INSERT INTO riparti (id, project_id, titolo, computo_id, spesa)
            VALUES ('RP','P','Facciata','C',1000), ('RX','P','Tetto','C2',700);
        INSERT INTO riparto_unita (id, riparto_id, unita_id) VALUES ('RU','RP','U'), ('RV','RX','U');
        INSERT INTO detrazione (project_id, bonus, aliquota) VALUES ('P','ecobonus',0.65);
        -- The bill of the second cost sharing is deleted: the sharing keeps its amount.
        DELETE FROM computi WHERE id='C2';
    )");
    const fs::path out = b.dir / "villa.tmelproj";
    b.ok("export_project_backup", args({{"projectId", "P"}, {"outPath", out}}));
    const Json backup = Json::parse(read_file(out));
    // Two cost sharings were inserted, each with one unit share; every other table in the list has
    // a single row.
    for (const char* table :
         {"cronoprogrammi", "crono_righe", "psc", "subappalti", "subappalto_voci",
          "condominio_unita", "riparti", "riparto_unita", "detrazione"})
        EXPECT_EQ(
            backup["tables"][table].size(),
            std::string(table) == "riparti" || std::string(table) == "riparto_unita" ? 2u : 1u)
            << table;

    const std::string n = b.ok_json("import_project_backup", args({{"inPath", out}}))["id"];
    // Takes "columns FROM table" and adds the SELECT and the filter on the new project, so it
    // suits only tables with a project_id column. The sign ∅ stands for no row, which keeps it
    // apart from an empty text.
    const auto q = [&](const std::string& sql) {
        return b.query_text("SELECT " + sql + " WHERE project_id='" + n + "'").value_or("∅");
    };
    // The new bill and row ids are looked up first because several tables below have no project_id
    // and can be reached only through them.
    const std::string bill = q("id FROM computi");
    const std::string row =
        b.query_text("SELECT id FROM righe_computo WHERE computo_id='" + bill + "'").value_or("");
    EXPECT_NE(bill, "C");
    EXPECT_NE(row, "R");
    // Each row follows its own new owner, never the original's.
    EXPECT_EQ(b.query_text("SELECT consegna || ' ' || tempo_utile_gg FROM cronoprogrammi WHERE "
                           "computo_id='" +
                           bill + "'"),
              "2026-03-01 90");
    // This row holds two links, to the bill row and to the bill. The filter checks the first and
    // the expected text the second, so renewing only one of them would fail.
    EXPECT_EQ(
        b.query_text("SELECT computo_id || ' ' || durata_gg FROM crono_righe WHERE riga_id='" +
                     row + "'"),
        bill + " 12");
    EXPECT_EQ(q("costo_orario || ' ' || piu_imprese FROM psc"), "32.5 1");
    EXPECT_EQ(q("bonus || ' ' || aliquota FROM detrazione"), "ecobonus 0.65");
    const std::string sub = q("id FROM subappalti");
    EXPECT_NE(sub, "S");
    // The share was inserted as 40 and reads 40.0 because it is stored as a REAL.
    EXPECT_EQ(b.query_text("SELECT riga_id || ' ' || quota_pct FROM subappalto_voci WHERE "
                           "subappalto_id='" +
                           sub + "'"),
              row + " 40.0");
    const std::string unit = q("id FROM condominio_unita");
    // The inner query sorts by title so that the joined text has a fixed order. ifnull is needed
    // because joining a NULL with || gives NULL, and group_concat would then drop Tetto without a
    // trace. The sharing whose bill was deleted must arrive with no bill, not linked to the one
    // that is left.
    EXPECT_EQ(b.query_text("SELECT group_concat(titolo || ':' || ifnull(computo_id, 'nessuno') || "
                           "':' || spesa, ' ') FROM (SELECT * FROM riparti WHERE project_id='" +
                           n + "' ORDER BY titolo)"),
              "Facciata:" + bill + ":1000.0 Tetto:nessuno:700.0");
    // RU and RV belong to different cost sharings but to the same unit, so both must point at its
    // one new id.
    EXPECT_EQ(
        b.query_int("SELECT COUNT(*) FROM riparto_unita WHERE unita_id='" + unit +
                    "' AND riparto_id IN (SELECT id FROM riparti WHERE project_id='" + n + "')"),
        2);
    // The commands answer for the copy as for the original, which is untouched.
    EXPECT_EQ(b.ok("dati_psc", args({{"projectId", n}})),
              b.ok("dati_psc", args({{"projectId", "P"}})));
    const Json subs = b.ok_json("list_subappalti", args({{"projectId", n}}));
    // An ASSERT, since the next line reads the first element and must not run on an empty list.
    ASSERT_EQ(subs.size(), 1u);
    EXPECT_EQ(subs[0]["subappaltatore"], "Bianchi");
    // The original still has its one subcontract, and its cost sharing still points at C: the
    // import added rows and moved none.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM subappalti WHERE project_id='P'"), 1);
    EXPECT_EQ(b.query_text("SELECT computo_id FROM riparti WHERE id='RP'"), "C");

    // A backup written before these tables travelled imports as ever, without them.
    Json older = backup;
    // Taking the members out altogether, instead of leaving empty lists, is what a file without
    // these tables looks like. A missing table must count as no rows and not as an error.
    for (const char* table :
         {"cronoprogrammi", "crono_righe", "psc", "subappalti", "subappalto_voci",
          "condominio_unita", "riparti", "riparto_unita", "detrazione"})
        older["tables"].erase(table);
    write_file(b.dir / "older.tmelproj", older.dump());
    const std::string o =
        b.ok_json("import_project_backup", args({{"inPath", b.dir / "older.tmelproj"}}))["id"];
    // The bill arrives as usual, while the tables that were taken out have no rows for this
    // project.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM computi WHERE project_id='" + o + "'"), 1);
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM psc WHERE project_id='" + o + "'"), 0);
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM riparti WHERE project_id='" + o + "'"), 0);
}

// Both imports read the same file, so new ids must be made afresh at each import. Ids worked out
// from the file's contents alone would collide the second time.
TEST(ProjectBackup, ImportingTwiceGivesTwoIndependentProjects) {
    Backend b;
    const std::string p = b.ok_json("create_demo_data")["id"];
    const fs::path out = b.dir / "p.tmelproj";
    b.ok("export_project_backup", args({{"projectId", p}, {"outPath", out}}));
    const std::string one = b.ok_json("import_project_backup", args({{"inPath", out}}))["id"];
    const std::string two = b.ok_json("import_project_backup", args({{"inPath", out}}))["id"];
    EXPECT_NE(one, two);
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM projects"), 3);
    // Three projects, the demo and its two imports, with three bills each. The distinct count of
    // nine shows that none of the ids is shared.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM computi"), 9);
    EXPECT_EQ(b.query_int("SELECT COUNT(DISTINCT id) FROM computi"), 9);
}

TEST(ProjectBackup, ExportFailuresWriteNothing) {
    Backend b;
    const Sample s = sample_with_picture(b);
    EXPECT_EQ(b.error("export_project_backup",
                      args({{"projectId", "manca"}, {"outPath", b.dir / "a.tmelproj"}})),
              "risorsa non trovata: progetto manca");
    EXPECT_FALSE(fs::exists(b.dir / "a.tmelproj"));
    // Only the start of the message is compared, so its ending may vary. The missing folder is not
    // created on the way, as the next check shows.
    EXPECT_TRUE(b.error("export_project_backup",
                        args({{"projectId", s.project}, {"outPath", b.dir / "no" / "a.tmelproj"}}))
                    .starts_with("errore I/O: No such file or directory"));
    EXPECT_FALSE(fs::exists(b.dir / "no"));

    // Both files are removed so that the export has to gather every unreadable file into one
    // message, instead of stopping at the first.
    fs::remove(b.app.paths.data_dir / "images" / s.image);
    fs::remove(b.app.paths.data_dir / "allegati" / s.attachment);
    // Stands for an earlier good backup at the same path. The export must read what it needs
    // before it touches the target, or a failure would destroy that file.
    write_file(b.dir / "a.tmelproj", "precedente");
    const std::string message =
        b.error("export_project_backup",
                args({{"projectId", s.project}, {"outPath", b.dir / "a.tmelproj"}}));
    // The message gives the number of files and then one entry for each, kind and name followed by
    // the reason, with photos before attachments. The reasons themselves are left unchecked.
    EXPECT_TRUE(message.starts_with(
        "errore: backup NON creato: 2 file dell'archivio non si riescono a leggere (foto " +
        s.image + ": "))
        << message;
    EXPECT_NE(message.find("; allegato " + s.attachment + ": "), std::string::npos) << message;
    EXPECT_TRUE(message.ends_with("). Risolvere e riprovare.")) << message;
    EXPECT_EQ(read_file(b.dir / "a.tmelproj"), "precedente");
}

// Export and import must accept the same range of values. Otherwise a backup could be written
// without complaint and be refused on the day it is needed.
TEST(ProjectBackup, AValueTheImportRefusesIsRefusedByTheExport) {
    Backend b;
    // A value no command stores any more, as an older file may hold it.
    const std::string p = b.ok_json("create_project", R"({"input":{"name":"Grande"}})")["id"];
    // No WHERE is needed, as the project just created is the only one in the table.
    b.exec("UPDATE projects SET anticipazione_pct=18446744073709551615.0");
    const fs::path out = b.dir / "g.tmelproj";
    EXPECT_EQ(b.error("export_project_backup", args({{"projectId", p}, {"outPath", out}})),
              "errore: backup non valido: tabella projects, colonna anticipazione_pct, riga 1: "
              "numero fuori dai limiti");
    // The refusal leaves no file behind, not even a partial one that could pass for a backup.
    EXPECT_FALSE(fs::exists(out));

    // A quantity of 10^30 (measured lines of 10^15 by 10^15), on the second row of the bill.
    b.exec("UPDATE projects SET anticipazione_pct=0");
    // The earlier value has been put back within bounds, so the export gets as far as the bill
    // rows. The bad quantity sits on r2 because the message counts rows from 1: it must say riga
    // 2.
    b.exec("INSERT INTO computi (id, project_id, titolo) VALUES ('c','" + p +
           "','C'); INSERT INTO righe_computo (id, computo_id, descrizione, qty, posizione) "
           "VALUES ('r1','c','a',1,0), ('r2','c','b',1e30,1)");
    EXPECT_EQ(b.error("export_project_backup", args({{"projectId", p}, {"outPath", out}})),
              "errore: backup non valido: tabella righe_computo, colonna qty, riga 2: numero "
              "fuori dai limiti");
    EXPECT_FALSE(fs::exists(out));

    // At the bound the backup is written and read back.
    b.exec("UPDATE righe_computo SET qty=1e15 WHERE id='r2'");
    // The bound itself, 1e15, is still accepted on both sides; only what lies beyond it is
    // refused.
    b.ok("export_project_backup", args({{"projectId", p}, {"outPath", out}}));
    b.ok("import_project_backup", args({{"inPath", out}}));
}

TEST(ProjectBackup, ImportRefusals) {
    Backend b;
    const std::string p = create_project(b, "Uno");
    // Writes the text over the same file each time and returns the error. It serves only for files
    // that must be refused.
    auto import_text = [&](const std::string& text) {
        write_file(b.dir / "in.tmelproj", text);
        return b.error("import_project_backup", args({{"inPath", b.dir / "in.tmelproj"}}));
    };
    EXPECT_TRUE(b.error("import_project_backup", args({{"inPath", b.dir / "manca.tmelproj"}}))
                    .starts_with("errore: lettura backup: No such file or directory"));
    // The path exists but is a folder, which has to be reported as such and not as a read that
    // gives nothing.
    EXPECT_EQ(b.error("import_project_backup", args({{"inPath", b.dir.path()}})),
              "errore: lettura backup: non è un file regolare");
    // The byte 0xff never occurs in UTF-8. The error is about the encoding, so the encoding is
    // checked before the text is parsed as JSON.
    EXPECT_EQ(import_text("{\"a\":\"\xff\"}"),
              "errore: lettura backup: il file non è testo UTF-8 valido");
    EXPECT_TRUE(import_text("{non json").starts_with("errore: backup non valido: "));
    const std::string not_backup = "errore: il file non è un backup di progetto Tarvomelin";
    EXPECT_EQ(import_text("[]"), not_backup);
    // The format name is compared exactly: neither other capitals nor a leading space is forgiven.
    EXPECT_EQ(import_text(R"({"format":"Tarvomelin-Project-Backup"})"), not_backup);
    EXPECT_EQ(import_text(R"({"format":" tarvomelin-project-backup"})"), not_backup);
    // The texts built on this head go one step further each time, so the messages also fix the
    // order of the checks: version, tables, project_id and then the project's row.
    const std::string head = R"({"format":"tarvomelin-project-backup",)";
    // This file has no tables either, yet the answer is about the version. A newer file must lead
    // to the advice to update, not to a complaint about its layout.
    EXPECT_EQ(import_text(head + R"("version":2})"),
              "errore: questo backup viene da una versione più nuova di Tarvomelin (formato 2): "
              "aggiorna l'app per importarlo");
    // A version given as text is not read as the number 2, so the file passes the version check
    // and stops at the missing tables.
    EXPECT_EQ(import_text(head + R"("version":"2"})"), "errore: backup: tabelle mancanti");
    EXPECT_EQ(import_text(head + R"("tables":{}})"), "errore: backup: project_id mancante");
    EXPECT_EQ(import_text(head + R"("tables":{"projects":[]},"project_id":"x"})"),
              "errore: backup: progetto assente nei dati");
    // A row whose owner is outside the file would land in an existing project: refused whole.
    EXPECT_EQ(import_text(head +
                          R"("project_id":"x","tables":{"projects":[{"id":"x","name":"N",)"
                          R"("created_at":"t","updated_at":"t"}],"computi":[{"id":"c",)"
                          R"("project_id":")" +
                          p + R"(","titolo":"intruso"}]}})"),
              "errore: backup: computi rimanda a dati che non sono nel file");
    // A row without a NOT NULL column that has no default is refused as any other bad value,
    // before anything is written.
    EXPECT_EQ(import_text(head + R"("project_id":"x","tables":{"projects":[{"id":"x","name":"N",)"
                                 R"("created_at":"t","updated_at":"t"}],"computi":[{"id":"c",)"
                                 R"("project_id":"x"}]}})"),
              "errore: backup non valido: tabella computi, colonna titolo, riga 1: valore "
              "mancante, non ammesso");
    // After all these refusals there is still only the project made at the start, and no bill has
    // been added to it.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM projects"), 1);
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM computi"), 0);
}

// Files inside a backup are judged one by one: a member with a bad name or bad content is passed
// over and the project is imported all the same. Bad rows, in the next test, cause the whole file
// to be refused.
TEST(ProjectBackup, HostileMembersAreSkippedAndNothingIsWrittenOutside) {
    Backend b;
    const fs::path images = b.app.paths.data_dir / "images";
    const fs::path allegati = b.app.paths.data_dir / "allegati";
    const std::string good = "immagine buona";
    const std::string good_name = sha256_hex(good) + ".png";
    // Already in the folder under its right name. The backup offers other bytes under that same
    // name, which must not replace it.
    const std::string kept = "già presente";
    const std::string kept_name = sha256_hex(kept) + ".png";
    write_file(images / kept_name, kept);

    Json backup = {{"format", "tarvomelin-project-backup"}, {"version", 1}, {"project_id", "P"}};
    // Json::array is spelled out because a braced list of pairs that begin with a text becomes an
    // object; the rows of a table must be a list.
    backup["tables"] = {
        {"projects",
         Json::array(
             {{{"id", "P"}, {"name", "Ostile"}, {"created_at", "t"}, {"updated_at", "t"}}})}};
    // One good picture among members that fail in different ways: names that are not a digest with
    // an extension, content whose digest is not the one in the name, text that is not base64, and
    // a number where a text belongs. The good one comes first, so the rest cannot be passed over
    // just because the reading stopped early.
    backup["images"] = {
        {good_name, base64_encode(good)},
        {"../../fuori.png", base64_encode("fuori")},
        {"..png", base64_encode("x")},
        {sha256_hex("altro") + ".png", base64_encode("non corrisponde")},  // wrong digest
        {sha256_hex("x") + ".jpg", "non base64!"},
        {sha256_hex("y") + ".jpg", 12},
        {kept_name, base64_encode("sostituto")},
    };
    // Tries an absolute path, backslashes as separators and a harmless word. The last is skipped
    // too, because a name has to be a digest and not merely free of path signs.
    backup["allegati_files"] = {
        {"/etc/cron.d/x", base64_encode("x")},
        {"..\\..\\x", base64_encode("x")},
        {"abc", base64_encode("abc")},  // not a content name
    };
    write_file(b.dir / "ostile.tmelproj", backup.dump());
    const Json imported =
        b.ok_json("import_project_backup", args({{"inPath", b.dir / "ostile.tmelproj"}}));
    EXPECT_EQ(imported["name"], "Ostile");

    std::set<std::string> in_images, in_allegati;
    for (const auto& e : fs::directory_iterator(images)) in_images.insert(e.path().filename());
    for (const auto& e : fs::directory_iterator(allegati)) in_allegati.insert(e.path().filename());
    // Comparing the full set of names, instead of looking for each bad one, also catches a file
    // stored under an altered name.
    EXPECT_EQ(in_images, (std::set<std::string>{good_name, kept_name}));
    EXPECT_TRUE(in_allegati.empty());
    EXPECT_EQ(read_file(images / good_name), good);
    // The content is still the one that was there before, not "sostituto".
    EXPECT_EQ(read_file(images / kept_name), kept);
    // Looks in the data folder and in the test's own folder for the picture whose name climbs out
    // of images.
    EXPECT_FALSE(fs::exists(b.app.paths.data_dir / "fuori.png"));
    EXPECT_FALSE(fs::exists(b.dir / "fuori.png"));
}

// A table of hostile backup files: each is refused with its message, the process answers on,
// and neither the database nor the picture folder changes.
TEST(ProjectBackup, HostileFilesAreRefusedAndWriteNothing) {
    Backend b;
    const fs::path images = b.app.paths.data_dir / "images";
    // Another project with a bill and a row is already present, so that a file can try to link to
    // something that does exist in the database but not in the file.
    const std::string other = create_project(b, "Altro");
    b.exec("INSERT INTO computi (id, project_id, titolo) VALUES ('c-altro', '" + other +
           "', 'Computo')");
    b.exec(
        "INSERT INTO righe_computo (id, computo_id, descrizione) VALUES ('r-altro', 'c-altro', "
        "'Scavo')");
    // Kept as the full answer, archived projects included, so that a change to a listed field
    // shows up and not just a change in their number.
    const std::string projects_before = b.ok("list_projects", R"({"includeArchived":true})");
    // One total over the tables that the sample backup fills, and misure, which one of the cases
    // adds. Any row left by a refused import raises it.
    auto count_rows = [&] {
        long long n = 0;
        for (const char* t : {"projects", "computi", "righe_computo", "sal", "sal_righe", "misure"})
            n += b.query_int(std::string("SELECT COUNT(*) FROM ") + t);
        return n;
    };
    const long long rows_before = count_rows();

    // This content is stored nowhere beforehand, so finding its file after a refusal would mean
    // that pictures were written before the rows had been accepted.
    const std::string picture = "foto di un import rifiutato";
    const std::string picture_name = sha256_hex(picture) + ".png";
    // A valid backup of one project with a bill, a row and a statement, as a document to spoil.
    auto good = [&] {
        Json backup = {
            {"format", "tarvomelin-project-backup"}, {"version", 1}, {"project_id", "P"}};
        backup["images"] = {{picture_name, base64_encode(picture)}};
        backup["tables"] = {
            {"projects", Json::array({{{"id", "P"},
                                       {"name", "Ostile"},
                                       {"archived", 0},
                                       {"iva_default", 22.0},
                                       {"created_at", "t"},
                                       {"updated_at", "t"}}})},
            {"computi", Json::array({{{"id", "C"}, {"project_id", "P"}, {"titolo", "Lavori"}}})},
            {"righe_computo",
             Json::array({{{"id", "R"}, {"computo_id", "C"}, {"descrizione", "Muro"}}})},
            {"sal",
             Json::array({{{"id", "S"}, {"computo_id", "C"}, {"numero", 1}, {"created_at", "t"}}})},
            {"sal_righe",
             Json::array(
                 {{{"id", "SR"}, {"sal_id", "S"}, {"riga_id", "R"}, {"descrizione", "Muro"}}})},
        };
        return backup;
    };
    // Every case starts from a fresh good backup and changes one thing, so a refusal can be traced
    // to that change and no case affects the next.
    auto spoil = [&](auto change) {
        Json backup = good();
        change(backup);
        return backup.dump();
    };
    // The return type has to be written out: without it the lambda would return a copy, and the
    // changes made by the cases would be lost.
    auto project_row = [](Json& j) -> Json& { return j["tables"]["projects"][0]; };
    // 600 lists inside one another, more than the 512 levels that the reader allows.
    const std::string deep = std::string(600, '[') + std::string(600, ']');
    const std::string good_text = good().dump();

    // The first member names the case in a failure report, the second is the whole file, and the
    // third is the complete error, compared word for word.
    struct Case {
        const char* what;
        std::string text;
        std::string answer;
    };
    const std::vector<Case> cases = {
        {"name as a blob", spoil([&](Json& j) {
             project_row(j)["name"] = {{"__b64__", "eA=="}};
         }),
         "errore: backup non valido: tabella projects, colonna name, riga 1: atteso un testo"},
        {"archived as a text", spoil([&](Json& j) { project_row(j)["archived"] = "yes"; }),
         "errore: backup non valido: tabella projects, colonna archived, riga 1: atteso un "
         "numero intero"},
        {"iva_default as a text", spoil([&](Json& j) { project_row(j)["iva_default"] = "abc"; }),
         "errore: backup non valido: tabella projects, colonna iva_default, riga 1: atteso un "
         "numero"},
        {"a NOT NULL column null", spoil([&](Json& j) { project_row(j)["name"] = nullptr; }),
         "errore: backup non valido: tabella projects, colonna name, riga 1: valore nullo non "
         "ammesso"},
        {"a schedule row without its bill (NOT NULL, no default)", spoil([&](Json& j) {
             // Here the column is absent, which is answered with "valore mancante"; the null in
             // the case before is answered with "valore nullo".
             j["tables"]["crono_righe"] = Json::array({{{"riga_id", "R"}, {"durata_gg", 3}}});
         }),
         "errore: backup non valido: tabella crono_righe, colonna computo_id, riga 1: valore "
         "mancante, non ammesso"},
        {"a name holding U+0000",
         spoil([&](Json& j) { project_row(j)["name"] = std::string("a\0b", 3); }),
         "errore: backup non valido: tabella projects, colonna name, riga 1: testo con il "
         "carattere nullo U+0000, non ammesso"},
        {"an id null", spoil([&](Json& j) { j["tables"]["righe_computo"][0]["id"] = nullptr; }),
         "errore: backup non valido: tabella righe_computo, colonna id, riga 1: valore nullo non "
         "ammesso"},
        {"a quantity beyond 10^15",
         spoil([&](Json& j) { j["tables"]["righe_computo"][0]["qty"] = 1e300; }),
         "errore: backup non valido: tabella righe_computo, colonna qty, riga 1: numero fuori "
         "dai limiti"},
        {"a row that is not an object",
         spoil([&](Json& j) { j["tables"]["computi"].push_back(12); }),
         "errore: backup non valido: tabella computi, riga 2: non è un oggetto"},
        {"a table that is not a list", spoil([&](Json& j) { j["tables"]["sal"] = "x"; }),
         "errore: backup non valido: tabella sal: non è un elenco di righe"},
        {"a second project row", spoil([&](Json& j) {
             // A copy and not a reference, because the first row must keep its id P and push_back
             // may move the rows while they are being added to.
             Json second = project_row(j);
             second["id"] = "Q";
             j["tables"]["projects"].push_back(second);
         }),
         "errore: backup: più di un progetto nei dati"},
        {"a second project row with the same id",
         spoil([&](Json& j) { j["tables"]["projects"].push_back(project_row(j)); }),
         "errore: backup: più di un progetto nei dati"},
        {"a statement row pointing at another project's bill row",
         spoil([&](Json& j) { j["tables"]["sal_righe"][0]["riga_id"] = "r-altro"; }),
         "errore: backup: sal_righe rimanda a dati che non sono nel file"},
        {"a number out of range",
         [&] {
             // Edited as text, since 1e999 is beyond a double and no Json value could hold it. The
             // search finds iva_default: base64 has no dot, so the picture cannot contain "22.0"
             // by chance.
             std::string t = good_text;
             t.replace(t.find("22.0"), 4, "1e999");
             return t;
         }(),
         "errore: backup non valido: numero troppo grande: '1e999'"},
        {"a key given twice in a row",
         [&] {
             // Also edited as text, because a Json object keeps a name only once. The 15 is the
             // length of "name":"Ostile" with its quotes and colon.
             std::string t = good_text;
             t.replace(t.find(R"("name":"Ostile")"), 15, R"("name":"A","name":"B")");
             return t;
         }(),
         "errore: backup non valido: duplicate field `name`"},
        {"a link that is right in kind but wrong in table (kept off by the foreign keys)",
         spoil([&](Json& j) {
             // C is an id the file does contain, but it belongs to a bill and not to a bill row.
             // Looking ids up in the file is not enough here; the database's foreign keys catch
             // it, at a point where rows may already have been written and must be taken back.
             j["tables"]["misure"] = Json::array({{{"id", "M"}, {"riga_id", "C"}}});
         }),
         "errore: backup: un collegamento rimanda a dati che non sono nel file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(b.dir / "ostile.tmelproj", c.text);
        // The same Backend serves every case, so each one also shows that the program still
        // answers after the refusals before it.
        EXPECT_EQ(b.error("import_project_backup", args({{"inPath", b.dir / "ostile.tmelproj"}})),
                  c.answer);
        EXPECT_EQ(b.ok("list_projects", R"({"includeArchived":true})"), projects_before);
        EXPECT_EQ(count_rows(), rows_before);
        EXPECT_FALSE(fs::exists(images / picture_name)) << "a refused import left its picture";
    }
    // Nested too deep anywhere: refused by the reader before anything is built.
    std::string too_deep = good_text;
    // Inserted just before the closing brace, so the text stays a well-formed object with one more
    // member: {"a":1} would become {"a":1,"extra":[[...]]}. The depth limit thus holds even for a
    // member that the import has no use for.
    too_deep.insert(too_deep.size() - 1, R"(,"extra":)" + deep);
    write_file(b.dir / "ostile.tmelproj", too_deep);
    EXPECT_EQ(b.error("import_project_backup", args({{"inPath", b.dir / "ostile.tmelproj"}})),
              "errore: backup non valido: struttura annidata oltre 512 livelli");
    EXPECT_EQ(count_rows(), rows_before);

    // The unspoilt file imports, picture and all.
    write_file(b.dir / "buono.tmelproj", good_text);
    // Shows that the unchanged sample is a good backup, so the refusals above were due to the
    // changes and not to a flaw in the sample itself.
    const Json imported =
        b.ok_json("import_project_backup", args({{"inPath", b.dir / "buono.tmelproj"}}));
    EXPECT_EQ(imported["name"], "Ostile");
    EXPECT_EQ(read_file(images / picture_name), picture);
    // Follows the links from statement row to bill row, bill and project. It counts 1 only if
    // every link on the way was turned to the new ids.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM sal_righe s JOIN righe_computo r ON r.id = "
                          "s.riga_id JOIN computi c ON c.id = r.computo_id WHERE c.project_id = '" +
                          imported["id"].get<std::string>() + "'"),
              1);
}

}  // namespace
