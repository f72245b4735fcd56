// Restoring a safety copy through the command, on temporary folders: the round trip with its
// content files and settings, and the refusals that must leave everything as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archivio/restore_copy.h"
#include "command_test_support.h"
#include "db/indice_prezzario.h"
#include "export/print_header.h"
#include "file_test_support.h"
#include "text/digest.h"

namespace {

namespace fs = std::filesystem;
using cmdtest::Backend;
using filetest::read_file;
using filetest::write_file;

std::string restore_args(const fs::path& file) {
    return Json{{"percorso", file}}.dump();
}

TEST(RipristinoCopia, ARoundTripBringsBackDataSettingsAndFiles) {
    Backend b;
    const fs::path data = b.dir / "data";
    const std::string picture = "the picture's bytes";
    const std::string name = sha256_hex(picture) + ".png";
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
    b.exec(
        "INSERT INTO relazioni (id, project_id, titolo, corpo) VALUES ('r','p','R','<img "
        "src=\"tmel-img://" +
        name + "\">')");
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
    fs::remove(data / "images" / name);
    write_file(data / "allegati" / "doc.pdf", "attached");  // in place with the right size
    {
        DbLock lock(*b.app.db);
        ASSERT_TRUE(db::build_indice_prezzario(lock.conn(), "mio"));
    }
    store_print_header(false, "Studio Due");

    const Json summary = b.ok_json("ripristina_copia_sicurezza", restore_args(file));
    EXPECT_EQ(summary, Json({{"file", file},
                             {"progetti", 1},
                             {"prezzariPropri", 1},
                             {"contenuti", 1},
                             {"mancanti", 0},
                             {"byte", fs::file_size(file)}}));
    EXPECT_EQ(b.query_text("SELECT group_concat(name) FROM projects"), "Scuola");
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM computi WHERE id='c'"), 1);
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM subappalti WHERE id='s'"), 1);
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM voci_prezzo WHERE id='v1'"), 1);
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM voci_prezzo WHERE id='v2'"), 1)
        << "catalogue list kept";
    EXPECT_EQ(b.query_text("SELECT group_concat(prezzario_id) FROM project_prezzari"), "mio")
        << "the link to the removed catalogue list is dropped";
    EXPECT_EQ(b.query_text("SELECT value FROM app_meta WHERE key='print_header_text'"),
              "Studio Uno");
    EXPECT_EQ(read_file(data / "images" / name), picture);
    {
        // The search table of the restored list goes; the next search builds it from its items.
        DbLock lock(*b.app.db);
        EXPECT_EQ(db::indice_prezzario_exists(lock.conn(), "mio").value_or(true), false);
    }
    EXPECT_EQ(read_file(data / "allegati" / "doc.pdf"), "attached");
    {
        auto header = lock_print_header();
        EXPECT_TRUE(header->enabled);
        EXPECT_EQ(header->text, "Studio Uno");
    }
    // The state before the restore is kept beside the other copies, and restoring it brings it
    // back.
    const fs::path copies = b.ok_json("cartella_copie_sicurezza").get<std::string>();
    const fs::path protective = copies / std::string(kProtectiveCopyName);
    const Json before = Json::parse(read_file(protective));
    EXPECT_EQ(before["tabelle"]["projects"][0]["name"], "Dopo");
    b.ok_json("ripristina_copia_sicurezza", restore_args(protective));
    EXPECT_EQ(b.query_text("SELECT group_concat(name) FROM projects"), "Dopo");
    EXPECT_EQ(b.query_text("SELECT value FROM app_meta WHERE key='print_header_text'"),
              "Studio Due");
}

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
    EXPECT_FALSE(fs::exists(data / "images" / forged_name));
    EXPECT_EQ(b.query_text("SELECT value FROM app_meta WHERE key='print_header_text'"), "Resta");
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM projects"), 0);
}

TEST(RipristinoCopia, RefusalsLeaveEverythingAsItWas) {
    Backend b;
    b.exec("INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','Resto','t','t')");
    const fs::path copies = b.ok_json("cartella_copie_sicurezza").get<std::string>();
    const fs::path protective = copies / std::string(kProtectiveCopyName);
    write_file(protective, "the earlier protective copy");
    const auto archive = [](Json tabelle) {
        return Json{
            {"format", "tarvomelin-archivio"}, {"version", 1}, {"tabelle", std::move(tabelle)}}
            .dump();
    };
    const Json project = {{"id", "n"}, {"name", "Nuovo"}, {"created_at", "t"}, {"updated_at", "t"}};
    const auto with = [&](const char* key, Json value) {
        Json row = project;
        row[key] = std::move(value);
        return row;
    };
    struct Case {
        std::string content;  // "" for no file at all
        std::string message;  // the whole message, or its start when it ends in "…"
    };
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
        {R"({"format":"tarvomelin-archivio","tabelle":{"projects":[{"name":{"a":1,"a":2}}]}})",
         "errore: la copia non è leggibile: duplicate field `a`"},
        {R"({"format":"tarvomelin-archivio","tabelle":{"projects":[{"name":5}]},)",
         "errore: la copia non è leggibile: [json.exception.parse_error…"},
        {archive({{"projects", {project, project}}}), "…esiste già un elemento identico…"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const fs::path file = b.dir / ("c" + std::to_string(i) + ".tmelarchivio");
        if (!cases[i].content.empty()) write_file(file, cases[i].content);
        const std::string got = b.error("ripristina_copia_sicurezza", restore_args(file));
        const std::string& want = cases[i].message;
        if (want.starts_with("…")) {
            EXPECT_NE(got.find(want.substr(3, want.size() - 6)), std::string::npos) << got;
        } else if (want.ends_with("…")) {
            EXPECT_TRUE(got.starts_with(want.substr(0, want.size() - 3)))
                << "got " << got << "\nwanted " << want;
        } else {
            EXPECT_EQ(got, want);
        }
        EXPECT_EQ(b.query_text("SELECT group_concat(name) FROM projects"), "Resto") << want;
        if (i + 1 < cases.size()) {
            EXPECT_EQ(read_file(protective), "the earlier protective copy") << want;
        }
    }
    EXPECT_EQ(b.error("ripristina_copia_sicurezza", R"({"percorso":"rel.tmelarchivio"})"),
              "errore: percorso non assoluto: rel.tmelarchivio");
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
    EXPECT_EQ(b.query_text("SELECT group_concat(id || ':' || name || ':' || archived || ':' || "
                           "typeof(iva_default) || iva_default || ':' || typeof(client), ' ') "
                           "FROM (SELECT * FROM projects ORDER BY id)"),
              "a:Uno:1:real22.0:null b:Due \xEF\xBF\xBD:0:real10.0:null");
    EXPECT_EQ(b.query_text("SELECT project_id FROM computi"), "b");
}

}  // namespace
