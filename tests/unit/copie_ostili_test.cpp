// Safety copies shaped as a hostile file would shape them, small: each is listed and restored,
// or refused with the program's words leaving everything as it was; the content files a copy
// brings are taken only when they are its own regular files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "archivio/restore_copy.h"
#include "command_test_support.h"
#include "db/db.h"
#include "file_test_support.h"
#include "text/digest.h"

namespace {

namespace fs = std::filesystem;
using cmdtest::Backend;
using filetest::read_file;
using filetest::write_file;

// A copy whose "tabelle" is `tabelle` and whose other members are `rest` (JSON members, each
// followed by a comma), written by hand as a file from elsewhere would be.
std::string ostile_copy(const std::string& tabelle, const std::string& rest = "") {
    return R"({"format":"tarvomelin-archivio",)" + rest + R"("tabelle":{)" + tabelle + "}}";
}

// One project row with `extra` members (each preceded by a comma).
std::string ostile_project(const std::string& id, const std::string& extra = "") {
    return R"({"id":")" + id + R"(","name":"P )" + id + R"(","created_at":"t","updated_at":"t")" +
           extra + "}";
}

std::string ostile_numbers(std::size_t n) {
    std::string out = "[";
    for (std::size_t i = 0; i < n; ++i) out += (i ? "," : "") + std::to_string(i);
    return out + "]";
}

TEST(CopieOstili, EachShapeIsListedAndRestoredOrRefusedInTheProgramsWords) {
    Backend b;
    b.exec("INSERT INTO projects (id, name, created_at, updated_at) VALUES ('r','Resto','t','t')");
    const fs::path copies = b.ok_json("cartella_copie_sicurezza").get<std::string>();
    // An earlier restore's way back, which no later restore replaces.
    const fs::path protective = copies / "prima-del-ripristino.2026-01-01-000000.tmelarchivio";
    const std::string newer = "questa copia viene da una versione più nuova di Tarvomelin";

    // Rows each with its own set of columns, 100 sets in one table.
    std::string many_sets;
    const char* optional[] = {"client", "location", "ente", "oggetto", "cup", "cig", "rup"};
    for (int i = 0; i < 100; ++i) {
        std::string extra;
        for (int bit = 0; bit < 7; ++bit)
            if (i & (1 << bit)) extra += ",\"" + std::string(optional[bit]) + "\":\"x\"";
        many_sets += (i ? "," : "") + ostile_project("m" + std::to_string(i), extra);
    }
    // A member nobody reads: an object of many keys, one of them twice.
    std::string many_keys = "{";
    for (int i = 0; i < 2000; ++i) many_keys += "\"k" + std::to_string(i) + "\":" + "[{}],";
    many_keys += "\"k7\":null}";

    struct Case {
        const char* what;
        std::string text;
        std::string names;  // the projects after the restore, or "" for a refusal
        std::string refusal;
    };
    const std::vector<Case> cases = {
        {"a column the table does not have holding a list of numbers",
         ostile_copy(R"("projects":[)" +
                     ostile_project("a", R"(,"ignota":)" + ostile_numbers(5000)) + "]"),
         "P a", ""},
        {"a project's name a list of numbers",
         ostile_copy(R"("projects":[)" + ostile_project("a") + "," +
                     R"({"id":"b","created_at":"t","updated_at":"t","name":)" +
                     ostile_numbers(5000) + "}]"),
         "",
         "errore: la copia non è leggibile: tabella projects, colonna name, riga 2: atteso un "
         "testo"},
        {"a project's name an object",
         ostile_copy(R"("projects":[)" + ostile_project("a", R"(,"x":1)") + "," +
                     R"({"name":{"a":1,"a":2}}])"),
         "",
         "errore: la copia non è leggibile: tabella projects, colonna name, riga 2: atteso un "
         "testo"},
        {"rows each with their own set of columns",
         ostile_copy(R"("projects":[)" + many_sets + "]"), "100", ""},
        {"a member nobody reads with many keys, one twice",
         ostile_copy(R"("projects":[)" + ostile_project("a") + "]",
                     R"("altro":)" + many_keys + ","),
         "P a", ""},
        {"past 64 bits, a byte that is not UTF-8 and 1.100 digits in members nobody reads",
         ostile_copy(R"("projects":[)" +
                         ostile_project("a", R"(,"n":18446744073709551616,"t":")"
                                             "\xff"
                                             R"(","l":0.)" +
                                                 std::string(1100, '9')) +
                         "]",
                     R"("x":[18446744073709551616,"a)"
                     "\xc3\x28"
                     R"(",-0.)" +
                         std::string(1100, '1') + "],"),
         "P a", ""},
        {"settings the restore does not take, one of them twice",
         ostile_copy(R"("projects":[)" + ostile_project("a") + "]",
                     R"("impostazioni":{"altro":1,"altro":{"y":[2]},"tema":"scuro"},)"),
         "P a", ""},
        {"a name holding U+0000",
         ostile_copy(
             R"("projects":[{"id":"a","name":"a\u0000b","created_at":"t","updated_at":"t"}])"),
         "",
         "errore: la copia non è leggibile: tabella projects, colonna name, riga 1: testo con il "
         "carattere nullo U+0000, non ammesso"},
        {"version 2.0", ostile_copy("", R"("version":2.0,)"), "",
         "errore: " + newer + " (formato 2.0): aggiorna l'app per ripristinarla"},
        {"version \"2\"", ostile_copy("", R"("version":"2",)"), "",
         "errore: " + newer + " (formato 2): aggiorna l'app per ripristinarla"},
        {"version past 64 bits", ostile_copy("", R"("version":18446744073709551616,)"), "",
         "errore: " + newer + " (formato 18446744073709551616): aggiorna l'app per ripristinarla"},
        {"version 0", ostile_copy("", R"("version":0,)"), "",
         "errore: " + newer + " (formato 0): aggiorna l'app per ripristinarla"},
        {"version 1", ostile_copy(R"("projects":[)" + ostile_project("a") + "]", R"("version":1,)"),
         "P a", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = copies / "ostile.tmelarchivio";
        write_file(file, c.text);
        write_file(protective, "the earlier protective copy");
        b.exec(
            "DELETE FROM projects; INSERT INTO projects (id, name, created_at, updated_at) "
            "VALUES ('r','Resto','t','t')");
        // The copies list reads every one of them whole, whatever it holds.
        const Json cards = b.ok_json("elenco_copie_sicurezza");
        bool listed = false;
        for (const Json& card : cards) listed |= card["file"] == file.string();
        EXPECT_TRUE(listed) << cards.dump();
        const auto answer = b.call("ripristina_copia_sicurezza", Json{{"percorso", file}}.dump());
        if (c.names.empty()) {
            EXPECT_FALSE(answer.ok);
            EXPECT_EQ(b.error("ripristina_copia_sicurezza", Json{{"percorso", file}}.dump()),
                      c.refusal);
            EXPECT_EQ(b.query_text("SELECT group_concat(name) FROM projects"), "Resto");
            EXPECT_EQ(read_file(protective), "the earlier protective copy");
        } else if (c.names == "100") {
            ASSERT_TRUE(answer.ok) << answer.body;
            EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM projects"), 100);
            // Each row kept the columns it gave: 50 of the 100 give each optional column.
            EXPECT_EQ(b.query_int("SELECT COUNT(client) + COUNT(location) FROM projects"), 100);
            EXPECT_EQ(b.query_text("SELECT client || location || ente || oggetto || cup || cig || "
                                   "rup FROM projects WHERE id='m127' OR id='m99'"),
                      std::nullopt);
        } else {
            ASSERT_TRUE(answer.ok) << answer.body;
            EXPECT_EQ(b.query_text("SELECT group_concat(name) FROM projects"), c.names);
        }
        fs::remove(file);
    }
}

// Rows that each give their own columns keep each value in its column, and a column a row leaves
// out takes its declared default.
TEST(CopieOstili, RowsWithTheirOwnColumnsKeepTheirValuesAndTheDefaultsOfTheOthers) {
    Backend b;
    const fs::path file = b.dir / "colonne.tmelarchivio";
    write_file(file, ostile_copy(R"("projects":[)" +
                                 ostile_project("a", R"(,"client":"C-a","iva_default":4)") + "," +
                                 ostile_project("b", R"(,"status":"chiuso","location":"L-b")") +
                                 "," + ostile_project("c") + "]"));
    (void)b.ok_json("ripristina_copia_sicurezza", Json{{"percorso", file}}.dump());
    EXPECT_EQ(b.query_text("SELECT group_concat(id || '|' || ifnull(client, '') || '|' || "
                           "ifnull(location, '') || '|' || iva_default || '|' || status, ';') "
                           "FROM (SELECT * FROM projects ORDER BY id)"),
              "a|C-a||4.0|bozza;b||L-b|22.0|bozza;c|||22.0|bozza");
}

// The content files of a copy received from someone: only its own regular files are taken;
// each other kind is not, and the restore's answer names it with its reason; a name listed
// many times is looked at once.
TEST(CopieOstili, OnlyTheCopysOwnContentFilesAreTakenAndEachRefusalSaysWhy) {
    Backend b;
    const fs::path data = b.dir / "data";
    const fs::path dir = b.dir / "ricevuta";
    const fs::path contenuti = dir / "contenuti";
    const std::string good = "the copy's own picture";
    const std::string good_name = sha256_hex(good) + ".png";
    write_file(contenuti / good_name, good);
    write_file(b.dir / "segreto.txt", "outside the data folder");
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;  // none: listed but not in the copy
        const char* motivo;
        const char* testo;
    };
    const std::vector<Case> cases = {
        {"doc.txt", [&](const fs::path& at) { fs::create_symlink(b.dir / "segreto.txt", at); },
         "simbolico", "collegamento simbolico"},
        {"tubo.txt", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); },
         "nonRegolare", "non è un file regolare"},
        {"cartella.pdf", [](const fs::path& at) { fs::create_directory(at); }, "nonRegolare",
         "non è un file regolare"},
        {"grande.pdf",
         [](const fs::path& at) {
             // Sparse: above 200 MiB on paper, nothing on the disk.
             std::ofstream(at).close();
             fs::resize_file(at, 201ull << 20);
         },
         "oltreLimite", "oltre 200 MB"},
        {"fisico.txt", [&](const fs::path& at) { fs::create_hard_link(b.dir / "segreto.txt", at); },
         "fisico", "collegamento fisico a un file fuori dalla copia"},
        {"assente.png", nullptr, "assente", "assente nella copia"},
    };
    std::string names = "[";
    for (const Case& c : cases) {
        if (c.make) c.make(contenuti / c.name);
        names += std::string(names.size() > 1 ? "," : "") + "\"" + c.name + "\"";
    }
    for (int i = 0; i < 1000; ++i) names += ",\"" + good_name + "\",\"doc.txt\"";
    names += "]";
    write_file(dir / "r.tmelarchivio",
               ostile_copy(R"("allegati":[],"projects":[)" + ostile_project("a") + "]",
                           R"("contenuti":)" + names + ","));

    const Json summary =
        b.ok_json("ripristina_copia_sicurezza", Json{{"percorso", dir / "r.tmelarchivio"}}.dump());
    EXPECT_EQ(summary["contenuti"], 1);
    EXPECT_EQ(summary["mancanti"], cases.size());
    EXPECT_EQ(summary["assenti"], 1);
    EXPECT_EQ(summary["nonPresiAltri"], 0);
    Json expected = Json::array();
    std::vector<const Case*> by_name;
    for (const Case& c : cases) by_name.push_back(&c);
    std::sort(by_name.begin(), by_name.end(),
              [](const Case* x, const Case* y) { return std::string(x->name) < y->name; });
    for (const Case* c : by_name)
        expected.push_back({{"nome", c->name}, {"motivo", c->motivo}, {"testo", c->testo}});
    EXPECT_EQ(summary["nonPresi"], expected);
    EXPECT_EQ(read_file(data / "images" / good_name), good);
    for (const Case& c : cases) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(data / "images" / c.name))) << c.name;
        EXPECT_FALSE(fs::exists(fs::symlink_status(data / "allegati" / c.name))) << c.name;
    }
}

// A content file of the copy that the data folder will not take (a folder of the user's stands
// under its name) is counted and named with the system's reason; the rest of the restore is whole.
TEST(CopieOstili, AFileThatCannotBePutInPlaceIsCountedWithItsReason) {
    Backend b;
    const fs::path data = b.dir / "data";
    const fs::path dir = b.dir / "ricevuta";
    write_file(dir / "contenuti" / "pianta.png", "la pianta");
    write_file(dir / "contenuti" / "sezione.png", "la sezione");
    write_file(data / "images" / "pianta.png" / "note.txt", "note dell'utente");
    write_file(dir / "r.tmelarchivio", ostile_copy(R"("projects":[)" + ostile_project("a") + "]",
                                                   R"("contenuti":["pianta.png","sezione.png"],)"));

    const Json summary =
        b.ok_json("ripristina_copia_sicurezza", Json{{"percorso", dir / "r.tmelarchivio"}}.dump());
    EXPECT_EQ(summary["contenuti"], 1);
    EXPECT_EQ(summary["mancanti"], 1);
    EXPECT_EQ(summary["assenti"], 0);
    EXPECT_EQ(summary["nonPresi"], Json::array({{{"nome", "pianta.png"},
                                                 {"motivo", "errore"},
                                                 {"testo", AppError::io_errno(EISDIR).cause}}}));
    EXPECT_EQ(read_file(data / "images" / "sezione.png"), "la sezione");
    EXPECT_EQ(read_file(data / "images" / "pianta.png" / "note.txt"), "note dell'utente");
    EXPECT_EQ(b.query_text("SELECT group_concat(id) FROM projects"), "a");
    // Nothing staged is left beside them.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(data / "images"))
        names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, std::vector<std::string>({"pianta.png", "sezione.png"}));
}

// Of thousands of files not taken, the answer names the first fifty by name and counts the rest.
TEST(CopieOstili, ManyFilesNotTakenAreNamedFiftyAndCounted) {
    Backend b;
    const fs::path dir = b.dir / "ricevuta";
    std::string names = "[";
    for (int i = 0; i < 3000; ++i)
        names += (i ? ",\"f" : "\"f") + std::to_string(10000 + i) + ".png\"";
    names += "]";
    write_file(dir / "r.tmelarchivio", ostile_copy(R"("projects":[)" + ostile_project("a") + "]",
                                                   R"("contenuti":)" + names + ","));
    const Json summary =
        b.ok_json("ripristina_copia_sicurezza", Json{{"percorso", dir / "r.tmelarchivio"}}.dump());
    EXPECT_EQ(summary["mancanti"], 3000);
    EXPECT_EQ(summary["assenti"], 3000);
    ASSERT_EQ(summary["nonPresi"].size(), 50u);
    EXPECT_EQ(summary["nonPresi"][0]["nome"], "f10000.png");
    EXPECT_EQ(summary["nonPresi"][49]["nome"], "f10049.png");
    EXPECT_EQ(summary["nonPresiAltri"], 2950);
}

}  // namespace
