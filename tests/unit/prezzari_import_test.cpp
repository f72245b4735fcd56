/*
 * Drives the price-list import commands through an in-process backend and compares their JSON
 * replies, error texts and stored rows with literal expectations. Most tests write a real file
 * into the backend's directory, pass its path to a command, then query the database to see what
 * was kept or that nothing was. The preview, analysis and commit steps are fed the same path and
 * mapping, so that what one step reports can be held against what the next one stores. Helpers
 * build delimited text, spreadsheets and raw archives byte by byte where a size or a hidden flag
 * has to be exact.
 */
#include "commands/prezzari_import.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "cartelle_test_support.h"
#include "command_test_support.h"
#include "db/indice_prezzario.h"

namespace {

using cmdtest::Backend;

// The text in UTF-16 with its byte-order mark.
std::string utf16(std::u16string_view text, bool big_endian) {
    // The mark goes first in the byte order that follows, FE FF for big-endian and FF FE for
    // little-endian. Each unit is then split in two: U+00E8 becomes 00 E8 or E8 00.
    std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t u : text) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += big_endian ? hi : lo;
        out += big_endian ? lo : hi;
    }
    return out;
}

// One backend with the number of lists it starts with. `b` must stay declared before `lists`,
// because members are initialised in declaration order and the count is queried through it.
struct PrezzariImportFixture {
    Backend b;
    // A baseline, not an assumed zero: tests of refused imports compare the later count with this
    // one.
    long long lists = b.query_int("SELECT count(*) FROM prezzari");

    // Writes the bytes into the backend's own directory and returns the full path, which the
    // commands need because they refuse relative ones.
    std::string file(const std::string& name, const std::string& bytes) {
        const auto path = b.dir / name;
        // Binary mode keeps the carriage returns and UTF-16 bytes as given. The unnamed stream is
        // destroyed at the end of the statement, so the file is flushed and closed before a
        // command opens it.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    // Returns the raw answer, not a parsed reply, so that one helper serves both success and
    // failure. Without a `fonte` the key is still sent, as JSON null.
    Answer import(const std::string& path, const Json& fonte = nullptr) {
        return b.call("dev_import_csv",
                      Json{{"path", path}, {"nome", "Listino"}, {"fonte", fonte}}.dump());
    }
    // Flattens the items of a list into one line, in the order they were inserted. In SQL, joining
    // with NULL gives NULL and group_concat skips it, so `coalesce` is what keeps an item without
    // code or unit visible, as "-". A list with no items gives NULL, turned into an empty string.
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

// Each case differs in encoding or separator, and the header line is left out of the result each
// time. In the first, "€ 1.234,56" gives 1234.56, "12.50" gives 1250 because the dot counts as a
// thousands mark, "15%" gives 15 and "n.d." gives a labour share of 0. A.3 has no price and is
// dropped, as are the empty line and the line of separators.
TEST(DevImportCsv, StoresTheValidRowsOfEveryEncoding) {
    // The byte-order mark of the second case is a literal of its own because a hex escape takes in
    // every hex digit after it: written together, the "c" of the header would become part of \xBF.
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
        // A new backend for each case, so that one file's list cannot show up in another's
        // results.
        PrezzariImportFixture f;
        const Answer a = f.import(f.file(c.name, c.bytes), "Regione");
        // Stops here on a refusal, since the body would then be an error text and parsing it as
        // JSON would hide the real message.
        ASSERT_TRUE(a.ok) << c.name << ": " << a.body;
        const Json p = Json::parse(a.body);
        EXPECT_EQ(p["nome"], "Listino");
        EXPECT_EQ(p["fonte"], "Regione");
        EXPECT_EQ(p["editable"], false);
        EXPECT_EQ(f.items(p["id"]), c.stored) << c.name;
        EXPECT_EQ(p["vociCount"],
                  f.b.query_int("SELECT count(*) FROM voci_prezzo WHERE prezzario_id='" +
                                p["id"].get<std::string>() + "'"));
        // Declared after the fixture, the lock is released before the backend it refers to is
        // destroyed at the end of the iteration.
        DbLock lock(*f.b.app.db);
        EXPECT_TRUE(*db::indice_prezzario_exists(lock.conn(), p["id"].get<std::string>()));
    }
}

// Covers refusals by extension, by path and by content. In bad.csv each row fails for its own
// reason: A has no price, B has "12,50 EUR", which is not read as a number, and C has no
// description. With no valid row left, the whole import fails instead of storing an empty list.
TEST(DevImportCsv, FailsWithoutStoringAnything) {
    PrezzariImportFixture f;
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
    // The cases share one fixture, so the counts after the loop cover all of these calls together.
    for (const auto& c : cases) {
        const Answer a = f.import(c.path);
        EXPECT_FALSE(a.ok) << c.path;
        EXPECT_EQ(a.body, c.error) << c.path;
    }
    EXPECT_EQ(f.b.query_int("SELECT count(*) FROM prezzari"), f.lists);
    // The item count is compared with zero, not with a baseline: a new backend has no items,
    // whatever lists it has.
    EXPECT_EQ(f.b.query_int("SELECT count(*) FROM voci_prezzo"), 0);
    // A missing argument is refused with another form of message, without the "errore:" prefix. It
    // names `nome` although /x.csv was never written, so the arguments are checked before the path
    // is used.
    EXPECT_EQ(f.b.error("dev_import_csv", R"({"path":"/x.csv"})"),
              "invalid args `nome` for command `dev_import_csv`: command dev_import_csv missing "
              "required key nome");
}

// Checks the decoder directly, without a command around it: the defaults, the two ways a number
// can be held, and the exact wording of each refusal.
TEST(ColumnMapping, DecodesWithTheReadersRefusals) {
    auto decode = [](const char* text) { return decode_column_mapping(Json::parse(text)); };
    // Only the description and price columns are required. The unknown key `other` is ignored,
    // header rows default to 0, the decimal mark to a comma, and the optional fields stay empty.
    auto minimal = decode(R"({"colDescrizione":1,"colPrezzo":3,"other":true})");
    ASSERT_TRUE(minimal);
    EXPECT_EQ(minimal->header_rows, 0u);
    EXPECT_EQ(minimal->decimal, ",");
    EXPECT_FALSE(minimal->sheet);
    EXPECT_FALSE(minimal->col_codice);
    // A mapping built in code holds its numbers signed.
    auto built =
        decode_column_mapping(Json{{"headerRows", 2}, {"colDescrizione", 1}, {"colPrezzo", 3}});
    ASSERT_TRUE(built) << built.error().cause;
    EXPECT_EQ(built->header_rows, 2u);
    // A signed number is accepted only when it is not negative, so -1 is refused even though the
    // value just above was signed too.
    EXPECT_FALSE(decode_column_mapping(Json{{"colDescrizione", -1}, {"colPrezzo", 3}}));
    // `colUm` is null here and the mapping still decodes: for an optional column null means the
    // same as leaving it out. That does not hold for `colPrezzo`, `headerRows` or `decimal`, whose
    // nulls are refused below.
    auto full = decode(R"({"sheet":"S","headerRows":2,"colCodice":0,"colDescrizione":1,"colUm":null,
                          "colPrezzo":3,"colMdo":4,"decimal":"."})");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->sheet, "S");
    EXPECT_EQ(full->col_codice, 0u);
    EXPECT_EQ(full->col_mdo, 4u);
    EXPECT_EQ(full->decimal, ".");
    // An absent field and a null one give different messages. When both required columns are
    // absent, the one reported is `colDescrizione`. A fraction or a numeric string is not
    // converted to a column index.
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
        // The error can be read only when there is no value, so an unexpected success has to end
        // the test here.
        ASSERT_FALSE(got) << c.text;
        EXPECT_EQ(got.error().cause, c.error) << c.text;
    }
}

// A profile's mapping is stored as plain text and never parsed, which is why the broken "{not
// json" is accepted and comes back unchanged.
TEST(ImportProfiles, KeepNamesAndMappingsAsSent) {
    Backend b;
    EXPECT_EQ(b.ok("list_import_profiles"), "[]");
    const std::string text = b.ok("save_import_profile", R"({"nome":"b","mapping":"{not json"})");
    const Json saved = Json::parse(text);
    const std::string id = saved["id"];
    EXPECT_EQ(id.size(), 36u);
    // Compares the raw text, so that the order of the keys and the exact form of the reply count
    // as well. Only the id and the creation time are taken from the reply itself, as they differ
    // at each run.
    EXPECT_EQ(text, R"({"id":")" + id + R"(","nome":"b","mapping":"{not json","createdAt":")" +
                        saved["createdAt"].get<std::string>() + "\"}");
    // Names differing only in case or in outer spaces are three separate profiles: nothing is
    // trimmed, merged or overwritten.
    for (const char* nome : {"A", "a", " a "})
        b.ok("save_import_profile", Json{{"nome", nome}, {"mapping", "{}"}}.dump());
    std::string names;
    for (const Json& p : b.ok_json("list_import_profiles"))
        names += "[" + p["nome"].get<std::string>() + "]";
    // The brackets make the spaces visible. The profiles were saved as b, A, a, " a ", so this
    // order shows that the list is sorted by name and not by time of saving.
    EXPECT_EQ(names, "[ a ][A][a][b]");
    EXPECT_EQ(b.ok("delete_import_profile", Json{{"id", id}}.dump()), "null");
    // Deleting an id that does not exist succeeds just like a real deletion. Of the four profiles
    // saved only one has gone, as the next count of 3 confirms.
    EXPECT_EQ(b.ok("delete_import_profile", R"({"id":"none"})"), "null");
    EXPECT_EQ(b.ok_json("list_import_profiles").size(), 3u);
    // The mapping has to arrive as a string holding JSON; the same content sent as an object is
    // refused.
    EXPECT_EQ(b.error("save_import_profile", R"({"nome":"x","mapping":{}})"),
              "invalid args `mapping` for command `save_import_profile`: invalid type: map, "
              "expected a string");
}

// A header and 100 items: rows of 3 and 5 fields among rows of 4; every 10th item has no price.
std::string listino_cento() {
    std::string csv = "Codice;Descrizione;UM;Prezzo\n";
    for (int i = 1; i <= 100; ++i) {
        const std::string n = std::to_string(i);
        // The order of the branches matters: 60 is also a multiple of ten, so it must be tested
        // before the general case or the only row of 5 fields would be lost. An ordinary item such
        // as 2 becomes "A.2;Voce 2;m;2,50".
        if (i == 1)
            csv += "A." + n + ";Voce " + n + ";m\n";  // 3 fields: no price
        else if (i == 60)
            csv += "A." + n + ";Voce " + n + ";m;6,00;25\n";  // 5 fields, beyond the rows shown
        else if (i % 10 == 0)
            csv += "A." + n + ";Voce " + n + ";m;\n";
        else
            csv += "A." + n + ";Voce " + n + ";m;" + n + ",50\n";
    }
    return csv;
}

// The width of 5 comes from item 60 alone, which lies past the 25 rows shown (the header and items
// 1 to 24). A preview that measured only the rows it returns would answer 4.
TEST(ImportPreview, ShowsTheFirstRowsPaddedToTheWidestRowOfTheFile) {
    PrezzariImportFixture f;
    const std::string path = f.file("cento.csv", listino_cento());
    const std::string text = f.b.ok("import_preview", Json{{"path", path}}.dump());
    const Json a = Json::parse(text);
    // A `rfind` that may start only at position 0 tests for a prefix. The raw text is used because
    // the order of the keys is part of what is checked.
    EXPECT_EQ(text.rfind(R"({"format":"csv","sheets":[],"sheet":"","rows":[)", 0), 0u) << text;
    // The first "]]," is the end of the rows: between two rows the text is "],[", and no cell of
    // this file holds a bracket.
    EXPECT_EQ(text.substr(text.find("]],")), R"(]],"nCols":5,"totalRows":101})");
    // The rows are indexed up to 24 below, so a shorter answer has to stop the test.
    ASSERT_EQ(a["rows"].size(), 25u);
    for (const Json& row : a["rows"]) EXPECT_EQ(row.size(), 5u) << row.dump();
    EXPECT_EQ(a["rows"][0], Json::parse(R"(["Codice","Descrizione","UM","Prezzo",""])"));
    EXPECT_EQ(a["rows"][1], Json::parse(R"(["A.1","Voce 1","m","",""])"));
    EXPECT_EQ(a["rows"][24], Json::parse(R"(["A.24","Voce 24","m","24,50",""])"));

    // A sheet name means nothing to delimited text; an empty file is an empty grid.
    EXPECT_EQ(f.b.ok_json("import_preview", Json{{"path", path}, {"sheet", "Foglio2"}}.dump()), a);
    EXPECT_EQ(f.b.ok("import_preview", Json{{"path", f.file("vuoto.csv", "")}}.dump()),
              R"({"format":"csv","sheets":[],"sheet":"","rows":[],"nCols":0,"totalRows":0})");
    EXPECT_EQ(f.b.error("import_preview", Json{{"path", f.file("l.pdf", "%PDF")}}.dump()),
              "errore: formato non supportato: .pdf");
    EXPECT_EQ(f.b.error("import_preview", R"({"path":"cento.csv"})"),
              "errore: percorso non assoluto: cento.csv");
}

// An XLS whose one shared string `text` (one record: at most 8,213 bytes) fills `rows` × `cols`
// cells.
std::string xls_condiviso(const std::string& text, int rows, int cols) {
    using namespace cartelletest;
    // The string table states how many cells use it and how many strings it has, then the length,
    // a zero flag for one byte per character, and the text. These take 4 + 4 + 2 + 1 = 11 bytes,
    // and with 8,213 of text they reach the 8,224 that one record may hold.
    const std::string sst =
        biff(0x00FC, u32(static_cast<std::uint32_t>(rows * cols)) + u32(1) +
                         u16le(static_cast<std::uint16_t>(text.size())) + '\0' + text);
    // The sheet's entry stores the offset at which the sheet begins, which is the length of this
    // very block. The offset takes four bytes whatever its value, so building the block once with
    // 0 gives the right length for the second build.
    const auto globals = [&](std::uint32_t offset) {
        // The explicit length of 5 is needed because the literal holds zero bytes: without it the
        // string would be empty.
        return biff_bof(0x0005) + biff(0x0085, u32(offset) + std::string("\0\0\x01\0S", 5)) + sst +
               biff(0x000A);
    };
    std::string stream = globals(static_cast<std::uint32_t>(globals(0).size())) + biff_bof(0x0010);
    // Each cell record carries its row, its column, a format and index 0 of the string table, so a
    // cell costs a few bytes whatever the length of the text. Row and column are 16-bit here,
    // which bounds the sizes this helper can be given.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            stream += biff(0x00FD, u16le(static_cast<std::uint16_t>(r)) +
                                       u16le(static_cast<std::uint16_t>(c)) + u16le(0) + u32(0));
    return stream + biff(0x000A);
}

// An XLSX of about 1 MB whose one shared string is `millions` million "x", shown in A1 and B1: its
// text is one deflated megabyte repeated, as a zip bomb is made.
void scrivi_xlsx_gigante(const std::filesystem::path& path, int millions) {
    using namespace cartelletest;
    // The code relies on the shared strings being the last part: they are taken from the back,
    // removed, and added again by hand after the others have been deflated normally.
    Parti parts = parti_xlsx_condivisi(celle_condivise(1, 2), sst_xlsx(""));
    const std::string sst = parts.back().second;
    parts.pop_back();
    std::vector<MembroGrezzo> members;
    for (const auto& [name, content] : parts) members.push_back(membro_deflate(name, content));
    // Cutting just before the closing tag leaves an empty text element open, so that whatever is
    // put between `head` and `tail` becomes the content of the one string.
    const std::size_t cut = sst.find("</t>");
    const std::string head = sst.substr(0, cut), tail = sst.substr(cut), mega(1'000'000, 'x');
    // The middle piece is appended many times below, so it has to decode on its own, ending on a
    // whole byte and referring to nothing before it.
    const auto pieces = deflate_pezzi({head, mega, tail});
    const auto crc = [](uLong start, const std::string& s) {
        return crc32(start, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size()));
    };
    // The size declared is that of the inflated text. The field has 32 bits, so `millions` must
    // stay below about 4,294; the 1,000 used here gives roughly 1,000,000,000.
    MembroGrezzo big{
        "xl/sharedStrings.xml", pieces[0], 0,
        static_cast<std::uint32_t>(head.size() + tail.size() + 1'000'000ull * millions)};
    // The checksum has to match the inflated text, or a reader could refuse the file for damage
    // and not for its size. `crc32_combine` works out the checksum of two joined texts from their
    // own checksums and the second one's length, so the full gigabyte is never held in memory.
    uLong sum = crc(0, head);
    for (int i = 0; i < millions; ++i) {
        big.deflated += pieces[1];
        sum = crc32_combine(sum, crc(0, mega), static_cast<z_off_t>(mega.size()));
    }
    big.deflated += pieces[2] + pieces[3];
    // Continues from the running value, since `tail` is the last stretch of the same text.
    big.crc = static_cast<std::uint32_t>(crc(sum, tail));
    members.push_back(big);
    scrivi_zip_grezzo(path, members);
}

// Files of a few hundred kilobytes that would grow to gigabytes once read: the preview, the
// analysis and the import refuse them alike, the program goes on answering, and no list is
// stored.
TEST(ImportPreview, HostileSheetsAreRefusedAlikeByEveryStep) {
    using namespace cartelletest;
    PrezzariImportFixture f;
    // The fields really written are about a million, below the limit of 10,000,000. Padded to the
    // widest line, though, the grid is 25 rows of 1,000,001 fields, or 25,000,025 cells.
    std::string wide = std::string(1'000'000, ';') + "\n";
    for (int i = 0; i < 24; ++i) wide += "x\n";
    const std::string csv = f.file("larga.csv", wide);
    // One 100,000-character cell over 1,000 columns, its row repeated 10,000 times.
    const std::string ods = (f.b.dir / "ripetuta.ods").string();
    // 10,000 rows of 1,000 columns are exactly 10,000,000 cells, which does not exceed the cell
    // limit, so this file is left to the memory limit. Its text would come to a million million
    // characters.
    scrivi_zip(ods, parti_ods("<table:table table:name=\"S\"><table:table-row "
                              "table:number-rows-repeated=\"10000\"><table:table-cell "
                              "office:value-type=\"string\" table:number-columns-repeated=\"1000\">"
                              "<text:p>" +
                              std::string(100'000, 'x') +
                              "</text:p></table:table-cell></table:table-row></table:table>"));
    // One shared string shown in every cell of the sheet, in each workbook format.
    const std::string xlsx = (f.b.dir / "condivisa.xlsx").string();
    // A million cells of 32,767 characters, over 32 thousand million in all, from a single stored
    // string.
    scrivi_zip(xlsx, parti_xlsx_condivisi(celle_condivise(10'000, 100),
                                          sst_xlsx(std::string(32'767, 'x'))));
    std::string righe_xlsb;
    // Each row record is followed by its 100 cells, all pointing at string 0: 100,000 cells of
    // 10,000 characters make 1,000,000,000.
    for (std::uint32_t r = 0; r < 1000; ++r) {
        righe_xlsb += record(0, u32(r) + std::string(8, '\0'));
        for (std::uint32_t c = 0; c < 100; ++c) righe_xlsb += record(7, cell(c) + u32(0));
    }
    const std::string xlsb = (f.b.dir / "condivisa.xlsb").string();
    scrivi_zip(xlsb, parti_xlsb({u"S"}, {righe_xlsb}, {std::u16string(10'000, u'x')}));
    const std::string xls = (f.b.dir / "condivisa.xls").string();
    // 400 rows by 250 columns of 8,000 characters make 800,000,000, against a text limit of
    // 268,435,456.
    scrivi_xls(xls, xls_condiviso(std::string(8'000, 'x'), 400, 250));
    const std::string gigante = (f.b.dir / "gigante.xlsx").string();
    scrivi_xlsx_gigante(gigante, 1000);
    // Each would hold far more than 64 MiB and twice what it inflates, or hundreds of megabytes
    // of text: the limit met first refuses it. A text the sheet keeps once is counted once, so
    // its copies meet the text limit, unless a step keeps them: the first rows a preview shows,
    // before the part has inflated enough to hold them.
    const std::string memoria =
        "errore: il foglio supera il limite di memoria di 64 MiB più il doppio del foglio "
        "decompresso";
    const std::string testo = "errore: il foglio supera il limite di 256 MiB di testo";
    // The preview's error depends on what its 25 rows would copy. For the XLSX that is 25 × 100 ×
    // 32,767 = 81,917,500 characters, more than the 67,108,864 bytes of 64 MiB, so memory runs out
    // first. The XLSB needs 25,000,000 and the XLS 50,000,000, so both get past that point and
    // meet the text limit.
    const struct {
        std::string path;
        std::vector<std::pair<const char*, std::string>> steps;
    } cases[] = {
        {csv,
         {{"import_preview", "errore: il foglio supera il limite di 10.000.000 celle"},
          {"import_analyze", "errore: il foglio supera il limite di 10.000.000 celle"},
          {"import_commit", "errore: il foglio supera il limite di 10.000.000 celle"}}},
        {ods,
         {{"import_preview", memoria}, {"import_analyze", memoria}, {"import_commit", memoria}}},
        {xlsx, {{"import_preview", memoria}, {"import_analyze", testo}, {"import_commit", testo}}},
        {xlsb, {{"import_preview", testo}, {"import_commit", testo}}},
        {xls, {{"import_preview", testo}, {"import_commit", testo}}},
        // Each reading of it inflates 256 MiB before the refusal: once is enough.
        {gigante, {{"import_preview", testo}}},
    };
    const Json mapping = {{"colDescrizione", 0}, {"colPrezzo", 1}};
    for (const auto& c : cases) {
        for (const auto& [command, error] : c.steps) {
            Json args = {{"path", c.path}};
            // The view makes this a comparison of characters; two `const char*` would be compared
            // by address. The preview takes the path alone, the analysis adds the mapping, and the
            // commit needs the list's details as well.
            if (std::string_view(command) != "import_preview") args["mapping"] = mapping;
            if (std::string_view(command) == "import_commit") args["meta"] = {{"nome", "X"}};
            EXPECT_EQ(f.b.error(command, args.dump()), error) << c.path << " " << command;
        }
        // An unrelated command has to succeed after each refused file, which shows that the
        // backend is still working. The count is checked inside the loop so that a stored list is
        // blamed on the right file.
        f.b.ok("list_projects", R"({"includeArchived":false})");
        EXPECT_EQ(f.b.query_int("SELECT count(*) FROM prezzari"), f.lists) << c.path;
    }
}

// What a workbook hides is withdrawn: the preview lists its hidden sheets only when asked and
// names them apart, every step counts the hidden rows and columns it left out, and the import
// stores this year's price of the items shown.
TEST(ImportPreview, LeavesOutWhatTheWorkbookHides) {
    using namespace cartelletest;
    PrezzariImportFixture f;
    const std::string path = scrivi_nascoste_xlsx(f.b.dir).string();
    // Without being asked for hidden sheets, the preview opens the visible one and reports the
    // other two in a separate list.
    const Json preview = f.b.ok_json("import_preview", Json{{"path", path}}.dump());
    EXPECT_EQ(preview["sheets"], Json::array({"Prezzi"}));
    EXPECT_EQ(preview["fogliNascosti"], Json::array({"Nascosto", "Molto"}));
    EXPECT_EQ(preview["rows"], Json::parse(R"([["Codice","Prezzo 2025"],["A.01","8.28"],
                                               ["A.03","2"]])"));
    EXPECT_EQ(preview["righeNascoste"], 1);
    EXPECT_EQ(preview["colonneNascoste"], 1);
    // When asked, it puts all three in one list, with the visible sheet between the hidden ones
    // and not moved to the front.
    const Json tutti =
        f.b.ok_json("import_preview", Json{{"path", path}, {"mostraNascosti", true}}.dump());
    EXPECT_EQ(tutti["sheets"], Json::array({"Nascosto", "Prezzi", "Molto"}));
    // A hidden sheet can still be read when it is requested by name, even without
    // `mostraNascosti`.
    const Json nascosto =
        f.b.ok_json("import_preview", Json{{"path", path}, {"sheet", "Nascosto"}}.dump());
    EXPECT_EQ(nascosto["rows"], Json::parse(R"([["segreto"]])"));

    // Column numbers refer to the grid as previewed, after the hidden column has been taken out,
    // so the price is column 1. Code and description are both read from column 0, which is why
    // each code appears twice in the stored items.
    const Json mapping = {
        {"headerRows", 1}, {"colCodice", 0}, {"colDescrizione", 0}, {"colPrezzo", 1}};
    const Json analisi =
        f.b.ok_json("import_analyze", Json{{"path", path}, {"mapping", mapping}}.dump());
    EXPECT_EQ(analisi["total"], 2);
    EXPECT_EQ(analisi["righeNascoste"], 1);
    EXPECT_EQ(analisi["colonneNascoste"], 1);
    EXPECT_EQ(analisi["fogliNascosti"], Json::array({"Nascosto", "Molto"}));
    // The summary and the warnings say it too, before anything is stored.
    EXPECT_EQ(analisi["riepilogo"]["righeNascoste"], 1);
    EXPECT_EQ(analisi["riepilogo"]["colonneNascoste"], 1);
    // Joins the warning keys in the order given, so a warning added, lost or moved fails the
    // comparison. The first one, about labour, goes with a mapping that names no labour column.
    std::string chiavi;
    for (const Json& s : analisi["segnali"]) chiavi += s["chiave"].get<std::string>() + " ";
    EXPECT_EQ(chiavi, "manodoperaAssente righeNascoste colonneNascoste ");
    const Json stored = f.b.ok_json(
        "import_commit",
        Json{{"path", path}, {"mapping", mapping}, {"meta", {{"nome", "Nascoste"}}}}.dump());
    EXPECT_EQ(f.items(stored["id"]), "A.01/A.01/-/8.28/0.0 A.03/A.03/-/2.0/0.0");
}

// Two hidden columns apart that both hold values, the first and the fifth, in every workbook
// format: the preview leaves both out and counts them (the second range once ended the program).
TEST(ImportPreview, LeavesOutTwoHiddenColumnsApart) {
    using namespace cartelletest;
    // The first and fifth columns are hidden with three visible ones between them, so they cannot
    // be treated as a single range.
    PrezzariImportFixture f;
    const auto script = f.b.dir / "colonne.py";
    std::ofstream(script) << R"(
import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Prezzi"
ws.append(["vecchio", "Codice", "Descrizione", "Prezzo", "nota"])
ws.append(["x", "A.01", "Scavo", 8.28, "interna"])
ws.column_dimensions["A"].hidden = True
ws.column_dimensions["E"].hidden = True
wb.save(sys.argv[1])
)";
    const auto xlsx = f.b.dir / "colonne.xlsx";
    // The script's stream was closed at the end of its statement, so the interpreter finds it
    // complete. The single quotes keep each path one argument.
    docxtest::run_command("/usr/bin/python3 '" + script.string() + "' '" + xlsx.string() + "'");
    const auto files = converti_csv(f.b.dir, xlsx, {"xls", "ods"});
    // A column record for a range of one, with `c` as both first and last column and 1 in the
    // flags to hide it. Two such records describe the two separate columns.
    const auto colonna = [](std::uint32_t c) {
        return record(60, u32(c) + u32(c) + u32(0) + u32(0) + u16le(1));
    };
    // A cell that shows string `i` of the workbook's table.
    const auto isst = [](std::uint32_t col, std::uint32_t i) {
        return record(7, cell(col) + u32(i));
    };
    const auto riga = [](std::uint32_t r) { return record(0, u32(r) + std::string(13, '\0')); };
    const auto xlsb = f.b.dir / "colonne.xlsb";
    // The table holds nine strings: the first row uses 0 to 4 and the second 5 to 8. The price in
    // the second row is written as a number, not as a string, so the cell after it takes index 8.
    scrivi_zip(xlsb, parti_xlsb({u"Prezzi"},
                                {riga(0) + isst(0, 0) + isst(1, 1) + isst(2, 2) + isst(3, 3) +
                                 isst(4, 4) + riga(1) + isst(0, 5) + isst(1, 6) + isst(2, 7) +
                                 record(5, cell(3) + f64(8.28)) + isst(4, 8)},
                                {u"vecchio", u"Codice", u"Descrizione", u"Prezzo", u"nota", u"x",
                                 u"A.01", u"Scavo", u"interna"},
                                {}, {colonna(0) + colonna(4)}));
    for (const auto& path : {xlsx, files[0], files[1], xlsb}) {
        const Json preview = f.b.ok_json("import_preview", Json{{"path", path.string()}}.dump());
        // With the first column gone the others move left, so "Codice" is in column 0, and the
        // same rows are expected from each format.
        EXPECT_EQ(preview["rows"], Json::parse(R"([["Codice","Descrizione","Prezzo"],
                                                   ["A.01","Scavo","8.28"]])"))
            << path;
        EXPECT_EQ(preview["colonneNascoste"], 2) << path;
    }
}

// One 1,000-character shared string shown in 2,000 × 100 cells, a file of a few kilobytes: the
// text is held once, so every step reads it, and the preview keeps its 25 rows.
TEST(ImportPreview, ReadsATextSharedByEveryCellOnce) {
    using namespace cartelletest;
    PrezzariImportFixture f;
    const std::string path = (f.b.dir / "condivisa.xlsx").string();
    // With a copy in each cell this would be 200,000 × 1,000 = 200,000,000 characters, far above
    // 64 MiB, though still below the text limit of 256 MiB. It can therefore be read only if the
    // shared text is counted once in memory.
    scrivi_zip(path,
               parti_xlsx_condivisi(celle_condivise(2000, 100), sst_xlsx(std::string(1000, 'x'))));
    // Makes sure the file really is small; otherwise the test would no longer show a large sheet
    // coming from little data.
    ASSERT_LT(std::filesystem::file_size(path), 40'000u);
    const Json preview = f.b.ok_json("import_preview", Json{{"path", path}}.dump());
    EXPECT_EQ(preview["rows"].size(), 25u);
    // The last cell of the last row shown, so the text is complete right to the end of what the
    // preview returns.
    EXPECT_EQ(preview["rows"][24][99], std::string(1000, 'x'));
    EXPECT_EQ(preview["totalRows"], 2000);
    EXPECT_EQ(preview["nCols"], 100);
    // Only success is required: guessing the columns must also get through the sheet without
    // meeting a limit.
    f.b.ok("import_guess_mapping", Json{{"path", path}}.dump());
    const Json analisi = f.b.ok_json(
        "import_analyze",
        Json{{"path", path}, {"mapping", {{"colDescrizione", 0}, {"colPrezzo", 1}}}}.dump());
    EXPECT_EQ(analisi["total"], 2000);
}

// A preview answers its first 25 rows, each padded to the widest row of the whole sheet, and
// the size of the sheet; its text is written as it is made, never held as one value per cell.
TEST(ImportPreview, AnswersItsRowsPaddedToTheWidestOfTheSheet) {
    using namespace cartelletest;
    PrezzariImportFixture f;
    // 20 MB of text shown from a file of a few kilobytes: within 64 MiB and twice the file.
    const std::string mille(100, 'x');
    scrivi_zip(f.b.dir / "grande.xlsx",
               parti_xlsx_condivisi(celle_condivise(2000, 100), sst_xlsx(mille)));
    scrivi_zip(f.b.dir / "piccola.xlsx",
               parti_xlsx_condivisi(celle_condivise(100, 100), sst_xlsx(mille)));
    // 399,999 separators make 400,000 fields, and 25 such rows are exactly 10,000,000 cells: at
    // the limit but not over it, so the file is accepted.
    std::string wide = std::string(399'999, ';') + "\n";
    for (int i = 0; i < 24; ++i) wide += "x\n";
    f.file("larga.csv", wide);
    // `count` texts of a row: `first`, then empty ones up to `width`.
    const auto riga = [](const std::string& first, std::size_t width, std::size_t count) {
        std::string out = "[\"" + first + "\"";
        for (std::size_t i = 1; i < width; ++i) out += i < count ? ",\"" + first + "\"" : ",\"\"";
        return out + "]";
    };
    // Joins `n` rows with commas, the first one given apart because the CSV case opens with a row
    // unlike the others.
    const auto righe = [](const std::string& first, const std::string& rest, int n) {
        std::string out = first;
        for (int i = 1; i < n; ++i) out += "," + rest;
        return out;
    };
    const std::string xlsx = R"({"format":"xlsx","sheets":["Prezzi"],"sheet":"Prezzi","rows":[)";
    // Workbook replies end with these three keys even when nothing is hidden, while the reply for
    // delimited text stops at `totalRows`.
    const std::string nulla_nascosto =
        R"(,"righeNascoste":0,"colonneNascoste":0,"fogliNascosti":[]})";
    const struct {
        const char* name;
        std::string want;
    } cases[] = {
        {"grande.xlsx", xlsx + righe(riga(mille, 100, 100), riga(mille, 100, 100), 25) +
                            R"(],"nCols":100,"totalRows":2000)" + nulla_nascosto},
        {"piccola.xlsx", xlsx + righe(riga(mille, 100, 100), riga(mille, 100, 100), 25) +
                             R"(],"nCols":100,"totalRows":100)" + nulla_nascosto},
        // A line of separators and nothing else is as wide as what it holds.
        {"larga.csv", R"({"format":"csv","sheets":[],"sheet":"","rows":[)" +
                          righe(riga("", 1, 1), riga("x", 1, 1), 25) +
                          R"(],"nCols":1,"totalRows":25})"},
    };
    for (const auto& c : cases) {
        const std::string text =
            f.b.ok("import_preview", Json{{"path", (f.b.dir / c.name).string()}}.dump());
        // Texts of megabytes: a difference is shown where it starts.
        const auto at = std::mismatch(text.begin(), text.end(), c.want.begin(), c.want.end());
        // Comparing inside `EXPECT_TRUE` keeps the two texts out of the failure message, which
        // shows only 80 bytes of each from the first difference.
        EXPECT_TRUE(text == c.want)
            << c.name << " differs at byte " << (at.first - text.begin()) << ": got «"
            << std::string(at.first, text.end()).substr(0, 80) << "», wanted «"
            << std::string(at.second, c.want.end()).substr(0, 80) << "»";
    }
    // The small sheet is analysed as before: every row an item, none with a numeric price.
    const Json a =
        f.b.ok_json("import_analyze", Json{{"path", (f.b.dir / "piccola.xlsx").string()},
                                           {"mapping", {{"colDescrizione", 0}, {"colPrezzo", 1}}}}
                                          .dump());
    EXPECT_EQ(a["total"], 100);
    EXPECT_EQ(a["valid"], 0);
    // The sample stops at 40 of the 100 items and includes invalid ones, since here not one is
    // valid.
    EXPECT_EQ(a["sample"].size(), 40u);
    EXPECT_EQ(a["sample"][0]["descrizione"], mille);
}

// Uses the generated list, where item n has the price n,50 except for the irregular rows, so that
// counts and sample positions can be worked out by hand.
TEST(ImportAnalyze, CountsEveryRowAndSamplesTheFirstForty) {
    PrezzariImportFixture f;
    const std::string path = f.file("cento.csv", listino_cento());
    const auto analyze = [&](const Json& mapping) {
        return f.b.ok_json("import_analyze", Json{{"path", path}, {"mapping", mapping}}.dump());
    };
    const Json a = analyze({{"headerRows", 1},
                            {"colCodice", 0},
                            {"colDescrizione", 1},
                            {"colUm", 2},
                            {"colPrezzo", 3}});
    EXPECT_EQ(a["total"], 100);
    EXPECT_EQ(a["valid"], 90);  // items 1, 10, 20 ... 100 but 60 have no price
    EXPECT_EQ(a["invalid"], 10);
    ASSERT_EQ(a["sample"].size(), 40u);
    // Collects the keys of the reply and then those of its first sample item, in the order they
    // arrive, so the shape and order of both are fixed by one string.
    std::string keys;
    for (const auto& [k, v] : a.items()) keys += k + " ";
    for (const auto& [k, v] : a["sample"][0].items()) keys += k + " ";
    EXPECT_EQ(keys,
              "total valid invalid prezziDubbi prezziInLettereDiversi daIntestazioni "
              "daContinuazione sample nonValide capitoliLetti riepilogo segnali codice "
              "descrizione um prezzo capitolo incidenzaMdo introduzione tol valid error ");
    EXPECT_EQ(a["sample"][0]["error"], "prezzo mancante");
    // The sample starts after the header: position 1 is item 2, whose "2,50" is read as 2.5.
    // Position 39 is item 40, which has no price but keeps its place.
    EXPECT_EQ(a["sample"][1]["prezzo"], 2.5);
    EXPECT_EQ(a["sample"][39]["codice"], "A.40");

    // Only the two required columns: no header rows, so the header itself is an invalid item.
    const Json minimal = analyze({{"colDescrizione", 1}, {"colPrezzo", 3}});
    // The header becomes an item, hence 101 in place of 100. Its price cell holds the word
    // "Prezzo", quoted in the error, and its code is null because no code column was mapped.
    EXPECT_EQ(minimal["total"], 101);
    EXPECT_EQ(minimal["sample"][0]["error"], "prezzo non numerico: 'Prezzo'");
    EXPECT_EQ(minimal["sample"][0]["codice"], nullptr);

    // Header rows beyond the grid leave nothing, and nothing to store.
    const Json beyond = {{"headerRows", 500}, {"colDescrizione", 1}, {"colPrezzo", 3}};
    // Skipping 500 of 101 rows is not an error for the analysis: every count is zero and the lists
    // are empty, although one sheet is still reported. The commit, given the same mapping, does
    // refuse.
    EXPECT_EQ(analyze(beyond).dump(),
              R"({"total":0,"valid":0,"invalid":0,"prezziDubbi":0,"prezziInLettereDiversi":0,)"
              R"("daIntestazioni":0,"daContinuazione":0,"sample":[],"nonValide":[],)"
              R"("capitoliLetti":false,"riepilogo":{"codici":0,"codiciDistinti":0,)"
              R"("conManodopera":0,"capitoli":0,"fogli":1,"righeNascoste":0,)"
              R"("colonneNascoste":0},"segnali":[]})");
    EXPECT_EQ(
        f.b.error("import_commit",
                  Json{{"path", path}, {"mapping", beyond}, {"meta", {{"nome", "X"}}}}.dump()),
        "errore: nessuna voce valida da importare");
    EXPECT_EQ(f.b.query_int("SELECT count(*) FROM prezzari"), f.lists);
}

// The file itself can be read, so the mapping is the only reason for refusal. Both commands word
// it alike, apart from their own name.
TEST(ImportAnalyze, RefusesAMappingWithoutTheRequiredColumns) {
    PrezzariImportFixture f;
    const std::string path = f.file("l.csv", "a;b\n");
    const struct {
        const char* command;
        const char* mapping;
        const char* error;
    } cases[] = {
        {"import_analyze", R"({"colDescrizione":1})",
         "invalid args `mapping` for command `import_analyze`: missing field `colPrezzo`"},
        {"import_analyze", R"({"headerRows":1})",
         "invalid args `mapping` for command `import_analyze`: missing field `colDescrizione`"},
        {"import_commit", R"({"colPrezzo":1})",
         "invalid args `mapping` for command `import_commit`: missing field `colDescrizione`"},
    };
    for (const auto& c : cases) {
        // The arguments are joined as text so that each mapping is sent just as written. The path
        // is not escaped, so it must hold no quote or backslash.
        const std::string args =
            R"({"path":")" + path + R"(","mapping":)" + c.mapping + R"(,"meta":{"nome":"X"}})";
        EXPECT_EQ(f.b.error(c.command, args), c.error) << c.mapping;
    }
}

// The file mixes good and bad rows. The line of tabs is not counted, which leaves 5 items: B.1 has
// no description and C.1 has an unreadable price, so 3 are valid. Z.9 comes before A.1 on purpose,
// to tell file order from order by code.
TEST(ImportCommit, StoresExactlyTheAnalysedValidItemsInFileOrder) {
    PrezzariImportFixture f;
    const std::string path = f.file("misto.txt",
                                    "Cod\tDescrizione\tUM\tPrezzo\tMdO\n"
                                    "Z.9\tUltimo per codice, primo nel file\tm\t1.234,56\t30\n"
                                    "B.1\t\tm\t5\n"  // no description
                                    "\t\t\t\n"
                                    "A.1\tPrimo per codice\tkg\t12,3456\tn.d.\n"
                                    "C.1\tPrezzo scritto male\tm\t12,50 EUR\n"
                                    "\tSenza codice\t\t7\t\n");
    const Json mapping = {{"headerRows", 1}, {"colCodice", 0}, {"colDescrizione", 1},
                          {"colUm", 2},      {"colPrezzo", 3}, {"colMdo", 4}};
    const Json a = f.b.ok_json("import_analyze", Json{{"path", path}, {"mapping", mapping}}.dump());
    EXPECT_EQ(a["total"], 5);
    // Builds from the analysis the list of items it calls valid, with "-" for an absent code, to
    // be set beside what the commit stored.
    std::string valid;
    for (const Json& v : a["sample"])
        if (v["valid"] == true)
            valid += (v["codice"].is_null() ? std::string("-") : v["codice"].get<std::string>()) +
                     "/" + v["descrizione"].get<std::string>() + " ";
    const Json meta = {
        {"nome", "Misto"}, {"fonte", "Regione"}, {"anno", 2025}, {"regione", nullptr}};
    const Json p = f.b.ok_json("import_commit",
                               Json{{"path", path}, {"mapping", mapping}, {"meta", meta}}.dump());
    EXPECT_EQ(p["nome"], "Misto");
    EXPECT_EQ(p["anno"], 2025);
    EXPECT_EQ(p["editable"], false);
    // The number stored is compared with the analysis's own count, not with a literal, which ties
    // the two steps together.
    EXPECT_EQ(p["vociCount"], a["valid"]);
    // "12,3456" keeps its four decimals, "n.d." and an empty labour cell both become 0, and the
    // item without a code is stored with none.
    EXPECT_EQ(f.items(p["id"]),
              "Z.9/Ultimo per codice, primo nel file/m/1234.56/30.0 "
              "A.1/Primo per codice/kg/12.3456/0.0 -/Senza codice/-/7.0/0.0");
    EXPECT_EQ(valid, "Z.9/Ultimo per codice, primo nel file A.1/Primo per codice -/Senza codice ");
    DbLock lock(*f.b.app.db);
    EXPECT_TRUE(*db::indice_prezzario_exists(lock.conn(), p["id"].get<std::string>()));
}

// A labour share is a percentage: one read as a number outside 0–100 (a thousands-grouped figure
// of a misread column, a typing error) refuses its item, the way a bad price does, so nothing of
// it is stored; an unreadable cell is no labour, and the ends of the range are valid.
TEST(ImportCommit, LabourSharesOutsideTheHundredAreErrorsOfTheirRows) {
    PrezzariImportFixture f;
    const std::string path = f.file("mdo.csv",
                                    "Codice;Descrizione;Prezzo;Manodopera %\n"
                                    "M.1;Muratura;217,67;15.403.443\n"
                                    "M.2;Intonaco;10;32,5\n"
                                    "M.3;Tinteggiatura;5;n.d.\n"
                                    "M.4;Posa;20;100\n"
                                    "M.5;Sconto;3;-5\n"
                                    "M.6;Eccesso;4;100,5\n"
                                    "M.7;Fornitura;6;0\n"
                                    "M.8;;7;250\n"  // a missing description is the first error
                                    "M.9;Oltre ogni limite;12,50;1e16\n"
                                    "M.10;Cifre a non finire;12,50;10000000000000000\n");
    // With the comma as decimal mark, the dots of "15.403.443" are thousands marks and the share
    // is read as 15403443, far outside the range. "100,5" is just outside it.
    const Json mapping = {{"headerRows", 1}, {"colCodice", 0}, {"colDescrizione", 1},
                          {"colPrezzo", 2},  {"colMdo", 3},    {"decimal", ","}};
    const Json a = f.b.ok_json("import_analyze", Json{{"path", path}, {"mapping", mapping}}.dump());
    EXPECT_EQ(a["total"], 10);
    // The valid ones are M.2, M.3, M.4 and M.7. M.8 has two faults, no description and a share of
    // 250, but counts once and reports only the first.
    EXPECT_EQ(a["valid"], 4);
    EXPECT_EQ(a["invalid"], 6);
    // A null error marks an item expected to be valid, so validity needs no column of its own.
    const struct {
        const char* codice;
        Json error;
    } attesi[] = {
        {"M.1", "incidenza manodopera fuori da 0–100: '15.403.443'"},
        {"M.2", nullptr},
        {"M.3", nullptr},
        {"M.4", nullptr},
        {"M.5", "incidenza manodopera fuori da 0–100: '-5'"},
        {"M.6", "incidenza manodopera fuori da 0–100: '100,5'"},
        {"M.7", nullptr},
        {"M.8", "descrizione mancante"},
        // Beyond any number a file may hold: no share either, never taken as no labour.
        {"M.9", "incidenza manodopera fuori da 0–100: '1e16'"},
        {"M.10", "incidenza manodopera fuori da 0–100: '10000000000000000'"},
    };
    // The table and the sample are walked by the same index, so they must have the same length
    // before the loop starts.
    ASSERT_EQ(a["sample"].size(), std::size(attesi));
    for (std::size_t i = 0; i < std::size(attesi); ++i) {
        const Json& v = a["sample"][i];
        // Adds the item's code to each failure inside the loop, which would otherwise not say
        // which row it concerns.
        SCOPED_TRACE(attesi[i].codice);
        EXPECT_EQ(v["codice"], attesi[i].codice);
        EXPECT_EQ(v["valid"], attesi[i].error.is_null());
        EXPECT_EQ(v["error"], attesi[i].error);
    }

    const Json p = f.b.ok_json(
        "import_commit",
        Json{{"path", path}, {"mapping", mapping}, {"meta", {{"nome", "Regionale"}}}}.dump());
    EXPECT_EQ(p["vociCount"], 4);
    EXPECT_EQ(f.items(p["id"]),
              "M.2/Intonaco/-/10.0/32.5 M.3/Tinteggiatura/-/5.0/0.0 M.4/Posa/-/20.0/100.0 "
              "M.7/Fornitura/-/6.0/0.0");
    // Searches the whole table and not just the new list, so a share out of range stored under any
    // list would be found.
    EXPECT_EQ(f.b.query_int("SELECT count(*) FROM voci_prezzo WHERE incidenza_mdo < 0 OR "
                            "incidenza_mdo > 100"),
              0);
}

}  // namespace
