/*
 * Checks how table rows become JSON and return to the database, together with the encodings and
 * file names this relies on. Blobs travel as base64 inside a small object, attachments are named
 * after the digest of their content, and image references are gathered from text. The row tests
 * share a fixture with one table in memory, created anew for each test: one direction dumps rows
 * and joins their JSON, the other parses an object and inserts it, translating identifiers through
 * a map.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "backup/allegati_files.h"
#include "backup/content_folders.h"
#include "backup/table_rows.h"
#include "db_test_support.h"
#include "text/base64.h"

namespace {

TEST(Base64, RoundTripsAndRefusesWhatTheEncoderNeverWrites) {
    // Lengths 0 to 6 meet each padding case: none, two signs and one. The "?" stands for a refusal
    // and equals none of the inputs.
    for (const std::string bytes : {"", "f", "fo", "foo", "foob", "fooba", "foobar"})
        EXPECT_EQ(base64_decode(base64_encode(bytes)).value_or("?"), bytes) << bytes;
    EXPECT_EQ(base64_encode("foobar"), "Zm9vYmFy");
    EXPECT_EQ(base64_encode(std::string("\xff\xfe", 2)), "//4=");
    EXPECT_EQ(base64_decode(" \n Zm9v\r\n").value_or("?"), "foo");  // white space at the ends
    // Padding inside, missing or in excess is refused, and so is inner white space. "Zh==" has the
    // right shape, but 'h' is 33, whose low four bits aren't zero as they are in "Zg=="; accepting
    // it would give one byte two spellings.
    for (const char* bad : {"Zm9=v", "Zm9", "Zg===", "Zh==", "Zm9 v", "Zm9v!A==", "====", "Zg"}) {
        auto decoded = base64_decode(bad);
        ASSERT_FALSE(decoded) << bad;
        EXPECT_TRUE(decoded.error().starts_with("base64 non valido: ")) << bad;
        // Taken as an outcome of the program, the reason travels whole as an Other error.
        const Result<std::string> taken = base64_decode(bad);
        ASSERT_FALSE(taken) << bad;
        EXPECT_EQ(taken.error().kind, ErrorKind::Other) << bad;
        EXPECT_EQ(taken.error().cause, decoded.error()) << bad;
    }
    // Eight characters make 6 bytes, less one for each padding sign: 4 and 5 here. A lone "=" must
    // give 0 and not wrap below zero.
    EXPECT_EQ(base64_decoded_size("Zm9vYg=="), 4u);
    EXPECT_EQ(base64_decoded_size("Zm9vYmE="), 5u);
    EXPECT_EQ(base64_decoded_size("="), 0u);
}

TEST(StoredNames, DigestsExtensionsAndSafeNames) {
    // The length is passed explicitly because the first byte is zero and would end a C string at
    // once.
    EXPECT_EQ(hex_encode(std::string("\x00\x0f\x10\xff", 4)), "000f10ff");
    EXPECT_EQ(hex_encode(""), "");
    EXPECT_EQ(sha256_hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    struct Ext {
        const char* path;
        const char* ext;
    };
    // The extension follows the last dot of the last path component, with either slash as
    // separator. It's lowercased and loses characters such as the hyphen in "jp-g"; a name that
    // merely begins with a dot has none.
    for (const Ext& c :
         {Ext{"Offerta.PDF", "pdf"}, Ext{"/tmp/rilievo.tar.gz", "gz"}, Ext{"relazione", ""},
          Ext{".profilo", ""}, Ext{"foto.jp-g", "jpg"}, Ext{"C:\\Documenti\\foto 1.JPG", "jpg"},
          Ext{"..", ""}, Ext{"nome.", ""}, Ext{"cartella.d/file", ""}})
        EXPECT_EQ(allegato_extension(c.path), c.ext) << c.path;
    EXPECT_EQ(allegato_file_name("abc", "x.TXT"), sha256_hex("abc") + ".txt");

    for (const char* safe : {"a3f.png", "0123456789abcdef.jpg", "nome"})
        EXPECT_TRUE(is_safe_file_name(safe)) << safe;
    // Two dots in a row are refused even inside a name, as in "a..b", besides either slash and the
    // empty name.
    for (const char* unsafe : {"", "..", "a..b", "../x", "a/b", "a\\b", "/etc/passwd"})
        EXPECT_FALSE(is_safe_file_name(unsafe)) << unsafe;

    const std::string digest = sha256_hex("contenuto");
    // A name matches its content when it is the digest alone or the digest, a dot and an
    // extension; a dot with nothing after it doesn't count.
    EXPECT_TRUE(names_content(digest, "contenuto"));
    EXPECT_TRUE(names_content(digest + ".png", "contenuto"));
    EXPECT_FALSE(names_content(digest + ".png", "altro"));
    EXPECT_FALSE(names_content(digest + ".", "contenuto"));
    EXPECT_FALSE(names_content(digest + "x.png", "contenuto"));
    EXPECT_FALSE(names_content("abc.png", "contenuto"));
}

TEST(ImageRefs, FindsEachNameOnceInByteOrder) {
    struct Case {
        const char* text;
        std::set<std::string> names;
    };
    for (const Case& c : {
             Case{R"(<img src="tmel-img://ab12.png">)", {"ab12.png"}},
             Case{"tmel-img://a.png/resto", {"a.png"}}, Case{"tmel-img:// spazio", {}},
             Case{"tmel-img://b.jpg e tmel-img://a_1-x.webp e tmel-img://b.jpg",
                  {"a_1-x.webp", "b.jpg"}},
             Case{"tmel-img://tmel-img://x", {"tmel-img"}},
             Case{"tmel-img://..", {".."}},  // matched by the pattern, refused before any path
         }) {
        std::set<std::string> names;
        collect_image_refs_in_text(c.text, names);
        EXPECT_EQ(names, c.names) << c.text;
    }
}

class TableRows : public ::testing::Test {
  protected:
    void SetUp() override {
        conn_ = std::move(db::open_connection(":memory:").value());
        // `sal_id` has no declared type, so SQLite keeps a number there as a number. `xy` is a
        // text column outside the identifiers, to show that an equal value in it is left alone.
        dbtest::exec_or_throw(conn(), R"(
            CREATE TABLE t (id TEXT, computo_id TEXT, voce_prezzo_id TEXT, sal_id, xy TEXT,
                            r REAL, i INTEGER, b BLOB, testo TEXT);)");
    }
    sqlite3* conn() { return conn_.get(); }
    // The objects are joined with no separator, so the result parses as one JSON value just when
    // the table holds a single row.
    std::string dump() {
        auto rows = dump_table_rows(conn(), "t", "", {});
        EXPECT_TRUE(rows) << rows.error().cause;
        std::string out;
        for (const RowObject& row : *rows) append_row_json(out, row);
        return out;
    }
    Status insert(const std::string& json, const IdMap& ids = {}) {
        return insert_json_row(conn(), "t", Json::parse(json), ids);
    }
    db::Connection conn_;
};

TEST_F(TableRows, WritesEveryStorageTypeAsItsJson) {
    // 9e999 overflows to infinity, which JSON can't express, and is expected as null. The real
    // 22.0 keeps its decimal so that it differs from the integer 22, and the bytes 00 FF become
    // "AP8=". Keys come out in alphabetical order, not in the table's.
    dbtest::exec_or_throw(conn(),
                          "INSERT INTO t (id, r, i, b, testo) VALUES "
                          "('a', 22.0, 22, x'', 'tmel-img://f.png \"q\"'),"
                          "('b', 9e999, -5, x'00ff', NULL)");
    EXPECT_EQ(dump(),
              R"({"b":{"__b64__":""},"computo_id":null,"i":22,"id":"a","r":22.0,"sal_id":null,)"
              R"("testo":"tmel-img://f.png \"q\"","voce_prezzo_id":null,"xy":null})"
              R"({"b":{"__b64__":"AP8="},"computo_id":null,"i":-5,"id":"b","r":null,"sal_id":null,)"
              R"("testo":null,"voce_prezzo_id":null,"xy":null})");
    auto rows = dump_table_rows(conn(), "t", "WHERE id=?1", std::vector<db::Param>{"a"});
    ASSERT_TRUE(rows);
    std::set<std::string> names;
    for (const RowObject& row : *rows) collect_image_refs(row, names);
    EXPECT_EQ(names, std::set<std::string>{"f.png"});
    // Text that is not UTF-8 still gives valid JSON.
    dbtest::exec_or_throw(conn(),
                          "DELETE FROM t; INSERT INTO t (id) VALUES (CAST(x'61ff' AS TEXT))");
    EXPECT_TRUE(parse_json(dump()).has_value());
    // A table name can't be bound as a parameter, so one that carries further SQL must give an
    // error.
    EXPECT_FALSE(dump_table_rows(conn(), "t; DROP TABLE t", "", {}));
}

TEST_F(TableRows, ReadsValuesBackWithTheirTypes) {
    // An empty blob must return as a blob and not as NULL. Arrays, and objects that don't hold
    // base64, have no column type to go to and become NULL.
    ASSERT_TRUE(insert(R"({"id":"a","r":22.0,"i":22,"b":{"__b64__":""},"testo":[1]})"));
    ASSERT_TRUE(
        insert(R"({"id":"b","r":null,"i":true,"b":{"__b64__":"  AP8=\n"},"testo":{"x":1}})"));
    // 18446744073709551615 exceeds SQLite's signed 64-bit integers and is stored as a real, losing
    // digits. Malformed base64 turns into NULL without refusing the row.
    ASSERT_TRUE(insert(R"({"id":"c","i":18446744073709551615,"b":{"__b64__":"AP8=="}})"));
    ASSERT_TRUE(insert(R"({"id":"d","b":{"__b64__":"AP8"},"nessuna":"colonna"})"));
    ASSERT_TRUE(insert(R"({"nessuna":"colonna"})"));  // nothing to insert is no error
    // `hex` of NULL is an empty string, so the type printed before it is what tells an empty blob
    // from a missing one.
    EXPECT_EQ(dbtest::query_rows(conn(),
                                 "SELECT id, typeof(r), typeof(i), i, typeof(b), "
                                 "hex(b), typeof(testo) FROM t ORDER BY id"),
              (std::vector<std::string>{
                  "a|real|integer|22|blob||null", "b|null|integer|1|blob|00FF|null",
                  "c|null|real|1.84467440737096e+19|null||null", "d|null|null|NULL|null||null"}));
}

TEST_F(TableRows, TranslatesIdentifiersThroughTheMap) {
    // "A" becomes "B" in `id` and in the columns ending in `_id`, but not in `xy`. The number 5
    // and identifiers absent from the map pass unchanged, as does everything when the map is
    // empty.
    const IdMap ids{{"A", "B"}};
    ASSERT_TRUE(
        insert(R"({"id":"A","computo_id":"A","voce_prezzo_id":"A","sal_id":5,"xy":"A"})", ids));
    ASSERT_TRUE(insert(R"({"id":"X","computo_id":"Y"})", ids));
    ASSERT_TRUE(insert(R"({"id":"A","computo_id":"A"})", {}));
    EXPECT_EQ(
        dbtest::query_rows(conn(), "SELECT id, computo_id, voce_prezzo_id, sal_id, xy FROM t"),
        (std::vector<std::string>{"B|B|A|5|A", "X|Y|NULL|NULL|NULL", "A|A|NULL|NULL|NULL"}));
}

}  // namespace
