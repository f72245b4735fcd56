#include "commands/prezzari_import.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "command_test_support.h"
#include "db/indice_prezzario.h"

namespace {

using cmdtest::Backend;

// The text in UTF-16 with its byte-order mark.
std::string utf16(std::u16string_view text, bool big_endian) {
    std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t u : text) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += big_endian ? hi : lo;
        out += big_endian ? lo : hi;
    }
    return out;
}

struct Fixture {
    Backend b;
    long long lists = b.query_int("SELECT count(*) FROM prezzari");

    std::string file(const std::string& name, const std::string& bytes) {
        const auto path = b.dir / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    Answer import(const std::string& path, const Json& fonte = nullptr) {
        return b.call("dev_import_csv",
                      Json{{"path", path}, {"nome", "Listino"}, {"fonte", fonte}}.dump());
    }
    std::string items(const std::string& id) {
        return b
            .query_text(
                "SELECT group_concat(x, ' ') FROM (SELECT coalesce(codice,'-') || '/' || "
                "descrizione || '/' || coalesce(um,'-') || '/' || prezzo || '/' || "
                "incidenza_mdo AS x FROM voci_prezzo WHERE prezzario_id='" +
                id + "' ORDER BY rowid)")
            .value_or("");
    }
};

TEST(DevImportCsv, StoresTheValidRowsOfEveryEncoding) {
    const struct {
        const char* name;
        std::string bytes;
        const char* stored;
    } cases[] = {
        {"utf8.csv",
         "Codice;Descrizione;UM;Prezzo;MdO\nA.1;Scavo \xC3\xA8;m3;\xE2\x82\xAC 1.234,56;25,5\n"
         "A.2;Muro;m2;12.50;n.d.\nA.3;Senza prezzo;m;\n\n;;;;\nA.4;\"Quoted; text\";;15%;\n",
         "A.1/Scavo \xC3\xA8/m3/1234.56/25.5 A.2/Muro/m2/1250.0/0.0 "
         "A.4/Quoted; text/-/15.0/0.0"},
        {"bom.csv",
         "\xEF\xBB\xBF"
         "c,d,u,p\nX,\"Uno, due\",kg,\"3,5\"\n",
         "X/Uno, due/kg/3.5/0.0"},
        {"w1252.csv", "c;d;u;p\nB;Caff\xE8;kg;2\n", "B/Caff\xC3\xA8/kg/2.0/0.0"},
        {"utf16le.txt", utf16(u"c;d;u;p\nZ;\u00e8;m;1", false), "Z/\xC3\xA8/m/1.0/0.0"},
        {"utf16be.tsv", utf16(u"c\td\tu\tp\r\nZ\t\u00e8\tm\t1", true), "Z/\xC3\xA8/m/1.0/0.0"},
    };
    for (const auto& c : cases) {
        Fixture f;
        const Answer a = f.import(f.file(c.name, c.bytes), "Regione");
        ASSERT_TRUE(a.ok) << c.name << ": " << a.body;
        const Json p = Json::parse(a.body);
        EXPECT_EQ(p["nome"], "Listino");
        EXPECT_EQ(p["fonte"], "Regione");
        EXPECT_EQ(p["editable"], false);
        EXPECT_EQ(f.items(p["id"]), c.stored) << c.name;
        EXPECT_EQ(p["vociCount"],
                  f.b.query_int("SELECT count(*) FROM voci_prezzo WHERE prezzario_id='" +
                                p["id"].get<std::string>() + "'"));
        DbLock lock(*f.b.app.db);
        EXPECT_TRUE(*db::indice_prezzario_exists(lock.conn(), p["id"].get<std::string>()));
    }
}

TEST(DevImportCsv, FailsWithoutStoringAnything) {
    Fixture f;
    const struct {
        std::string path;
        const char* error;
    } cases[] = {
        {f.file("list.pdf", "%PDF"), "errore: formato non supportato: .pdf"},
        {(f.b.dir / "missing.csv").string(), "errore I/O: No such file or directory (os error 2)"},
        {f.file("header.csv", "c;d;u;p\n"), "errore: nessuna voce valida da importare"},
        {f.file("empty.csv", ""), "errore: nessuna voce valida da importare"},
        {f.file("bad.csv", "c;d;u;p\nA;x;m;\nB;y;m;12,50 EUR\nC;;m;3\n"),
         "errore: nessuna voce valida da importare"},
        {"relative.csv", "errore: percorso non assoluto: relative.csv"},
    };
    for (const auto& c : cases) {
        const Answer a = f.import(c.path);
        EXPECT_FALSE(a.ok) << c.path;
        EXPECT_EQ(a.body, c.error) << c.path;
    }
    EXPECT_EQ(f.b.query_int("SELECT count(*) FROM prezzari"), f.lists);
    EXPECT_EQ(f.b.query_int("SELECT count(*) FROM voci_prezzo"), 0);
    EXPECT_EQ(f.b.error("dev_import_csv", R"({"path":"/x.csv"})"),
              "invalid args `nome` for command `dev_import_csv`: command dev_import_csv missing "
              "required key nome");
}

TEST(ColumnMapping, DecodesWithTheReadersRefusals) {
    auto decode = [](const char* text) { return decode_column_mapping(Json::parse(text)); };
    auto minimal = decode(R"({"colDescrizione":1,"colPrezzo":3,"other":true})");
    ASSERT_TRUE(minimal);
    EXPECT_EQ(minimal->header_rows, 0u);
    EXPECT_EQ(minimal->decimal, ",");
    EXPECT_FALSE(minimal->sheet);
    EXPECT_FALSE(minimal->col_codice);
    auto full = decode(R"({"sheet":"S","headerRows":2,"colCodice":0,"colDescrizione":1,"colUm":null,
                          "colPrezzo":3,"colMdo":4,"decimal":"."})");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->sheet, "S");
    EXPECT_EQ(full->col_codice, 0u);
    EXPECT_EQ(full->col_mdo, 4u);
    EXPECT_EQ(full->decimal, ".");
    const struct {
        const char* text;
        const char* error;
    } refused[] = {
        {R"({"colDescrizione":1})", "missing field `colPrezzo`"},
        {R"({})", "missing field `colDescrizione`"},
        {R"({"colDescrizione":-1,"colPrezzo":3})", "invalid value: integer `-1`, expected usize"},
        {R"({"colDescrizione":1.5,"colPrezzo":3})",
         "invalid type: floating point `1.5`, expected usize"},
        {R"({"colDescrizione":"1","colPrezzo":3})", "invalid type: string \"1\", expected usize"},
        {R"({"colDescrizione":1,"colPrezzo":null})", "invalid type: null, expected usize"},
        {R"({"headerRows":null,"colDescrizione":1,"colPrezzo":3})",
         "invalid type: null, expected usize"},
        {R"({"colDescrizione":1,"colPrezzo":3,"decimal":null})",
         "invalid type: null, expected a string"},
    };
    for (const auto& c : refused) {
        auto got = decode(c.text);
        ASSERT_FALSE(got) << c.text;
        EXPECT_EQ(got.error().cause, c.error) << c.text;
    }
}

TEST(ImportProfiles, KeepNamesAndMappingsAsSent) {
    Backend b;
    EXPECT_EQ(b.ok("list_import_profiles"), "[]");
    const std::string text = b.ok("save_import_profile", R"({"nome":"b","mapping":"{not json"})");
    const Json saved = Json::parse(text);
    const std::string id = saved["id"];
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(text, R"({"id":")" + id + R"(","nome":"b","mapping":"{not json","createdAt":")" +
                        saved["createdAt"].get<std::string>() + "\"}");
    for (const char* nome : {"A", "a", " a "})
        b.ok("save_import_profile", Json{{"nome", nome}, {"mapping", "{}"}}.dump());
    std::string names;
    for (const Json& p : b.ok_json("list_import_profiles"))
        names += "[" + p["nome"].get<std::string>() + "]";
    EXPECT_EQ(names, "[ a ][A][a][b]");
    EXPECT_EQ(b.ok("delete_import_profile", Json{{"id", id}}.dump()), "null");
    EXPECT_EQ(b.ok("delete_import_profile", R"({"id":"none"})"), "null");
    EXPECT_EQ(b.ok_json("list_import_profiles").size(), 3u);
    EXPECT_EQ(b.error("save_import_profile", R"({"nome":"x","mapping":{}})"),
              "invalid args `mapping` for command `save_import_profile`: invalid type: map, "
              "expected a string");
}

}  // namespace
