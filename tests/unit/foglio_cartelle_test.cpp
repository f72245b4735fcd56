// Workbooks read by read_foglio: the same grid from XLSX, XLS and ODS written by LibreOffice and
// from an XLSB built by hand, the choice of the sheet and of the format, and the bounds that
// keep a hostile file from exhausting the machine.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "cartelle_test_support.h"
#include "foglio/foglio.h"
#include "foglio/griglia_foglio.h"

// The workbook builders are used unqualified here: the using-directives stay inside this file's
// own namespace, so that no other test file compiled in the same unit sees them.
namespace foglio_cartelle_test {

using namespace cartelletest;
using namespace std::string_literals;

namespace {

// A text long enough to cross the XLS records' 8,224-byte limit, and wide (UTF-16) because of
// its euro sign, so that the CONTINUE records of the shared strings are exercised.
const std::string kLungo = std::string(5000, 'x') + "\xE2\x82\xAC" + std::string(5000, 'y');

std::string errore(const Result<FoglioLetto>& read) {
    return read ? "(letto)" : format_app_error(read.error());
}

// The rows `visit_foglio_rows` hands over, shown as `mostra_griglia` shows a grid, and the
// number of rows it said the sheet does not exceed.
std::pair<std::string, std::size_t> righe_visitate(const std::filesystem::path& path,
                                                   const std::optional<std::string>& sheet) {
    std::vector<RigaFoglio> rows;
    std::size_t al_piu = SIZE_MAX;
    const Status done = visit_foglio_rows(
        path, sheet, [&](std::size_t n) { al_piu = n; },
        [&](RigaFoglio& row) { rows.push_back(std::move(row)); });
    if (!done) return {format_app_error(done.error()), al_piu};
    return {mostra_griglia(rows), al_piu};
}

// The sheet of the CSV below as every format must give it: data from C4, a number 3 and 2.5,
// the date 15 January 2024 (a serial number, or ISO text in ODS), booleans, errors, a trimmed
// text, a text of blanks (the empty text, not an empty cell) and the long
// text.
constexpr const char* kCsv =
    "\n\n\n"
    ",,Codice,Descrizione,Prezzo,Data,Flag,Err\n"
    ",,A.01,\"  Scavo a mano  \",3,2024-01-15,TRUE,=NA()\n"
    ",,A.02,Muro,2.5,,FALSE,=1/0\n"
    ",,,,12.3456,,,\n"
    ",,\"   \",Intonaco,-7,,,\n";

std::string griglia_attesa(const char* date) {
    return std::string("[Codice|Descrizione|Prezzo|Data|Flag|Err]") + "[A.01|Scavo a mano|3|" +
           date + "|true|#N/A]" + "[A.02|Muro|2.5|_|false|#DIV/0!]" + "[_|_|12.3456|_|_|_]" +
           "[|Intonaco|-7|_|_|_]" + "[" + kLungo + "|_|_|_|_|_]";
}

// The same sheet built record by record as Excel writes XLSB: shared strings, an inline
// string, RK and real numbers, short cells, booleans and errors.
std::string celle_xlsb() {
    auto row = [](std::uint32_t r) { return record(0, u32(r) + std::string(13, '\0')); };
    auto isst = [](std::uint32_t col, std::uint32_t i) { return record(7, cell(col) + u32(i)); };
    auto rk_int = [](std::uint32_t col, std::int32_t v) {
        return record(2, cell(col) + u32(static_cast<std::uint32_t>(v) << 2 | 2));
    };
    auto real = [](std::uint32_t col, double x) { return record(5, cell(col) + f64(x)); };
    std::string s = row(3);
    for (std::uint32_t c = 0; c < 6; ++c) s += isst(2 + c, c);
    s += row(4) + isst(2, 6) + isst(3, 7) + rk_int(4, 3) + real(5, 45306) +
         record(4, cell(6) + '\x01') + record(11, cell(7) + '\x2A' + std::string(6, '\0'));
    s += row(5) + record(6, cell(2) + wide(u"A.02")) + isst(3, 8) +
         record(16, u32(0) + f64(2.5)) +  // short real: the column after C
         record(1, cell(5)) +             // a blank cell holds no value
         record(15, u32(0) + '\x00') + record(3, cell(7) + '\x07');
    s += row(6) + record(1, cell(2)) + real(4, 12.3456);
    s += row(7) + isst(2, 9) + isst(3, 10) + rk_int(4, -7);
    s += row(8) + isst(2, 11);
    return s;
}

std::vector<std::u16string> sst_xlsb() {
    std::u16string lungo = std::u16string(5000, u'x') + u'\u20AC' + std::u16string(5000, u'y');
    return {u"Codice", u"Descrizione",      u"Prezzo", u"Data", u"Flag",     u"Err",
            u"A.01",   u"  Scavo a mano  ", u"Muro",   u"   ",  u"Intonaco", lungo};
}

TEST(FoglioCartelle, EveryFormatGivesTheSameGrid) {
    dbtest::TempDir dir;
    std::ofstream(dir / "listino.csv") << kCsv << ",,\"" << kLungo << "\"\n";
    const auto files = converti_csv(dir, dir / "listino.csv", {"xlsx", "xls", "ods"});
    scrivi_zip(dir / "listino.xlsb", parti_xlsb({u"listino"}, {celle_xlsb()}, sst_xlsb()));

    const struct {
        std::filesystem::path path;
        const char* format;
        const char* date;
    } cases[] = {
        {files[0], "xlsx", "45306"},
        {files[1], "xls", "45306"},
        {files[2], "ods", "2024-01-15"},
        {dir / "listino.xlsb", "xlsb", "45306"},
    };
    for (const auto& c : cases) {
        auto read = read_foglio(c.path, std::nullopt);
        ASSERT_TRUE(read) << c.format << ": " << errore(read);
        EXPECT_EQ(read->format, c.format);
        EXPECT_EQ(read->sheets, std::vector<std::string>{"listino"}) << c.format;
        EXPECT_EQ(read->sheet, "listino") << c.format;
        EXPECT_EQ(mostra_griglia(read->grid.rows), griglia_attesa(c.date)) << c.format;
        // Row by row, the same rows: five of them hold a value.
        EXPECT_EQ(righe_visitate(c.path, std::nullopt),
                  std::pair(griglia_attesa(c.date), std::size_t{6}))
            << c.format;
    }

    // The extension, lower-cased, names the one format tried; written otherwise, every format
    // is tried in turn and the file keeps the format its name says.
    std::filesystem::copy_file(files[0], dir / "macro.xlsm");
    std::filesystem::copy_file(files[0], dir / "xlsx-come.xls");
    std::filesystem::copy_file(files[0], dir / "xlsx-come.XLS");
    std::filesystem::copy_file(files[1], dir / "xls-come.Xlsx");
    std::filesystem::copy_file(files[2], dir / "ods-come.XLSB");
    std::filesystem::copy_file(dir / "listino.xlsb", dir / "xlsb-come.ODS");
    EXPECT_EQ(errore(read_foglio(dir / "xlsx-come.xls", std::nullopt)),
              "errore: apertura foglio: il file non è una cartella XLS (contenitore OLE2 non "
              "valido)");
    for (const auto& [name, format] : {std::pair{"xlsx-come.XLS", "xls"},
                                       {"xls-come.Xlsx", "xlsx"},
                                       {"ods-come.XLSB", "xlsb"},
                                       {"xlsb-come.ODS", "ods"}}) {
        auto read = read_foglio(dir / name, std::nullopt);
        ASSERT_TRUE(read) << name << ": " << errore(read);
        EXPECT_EQ(read->format, format);
        EXPECT_EQ(mostra_griglia(read->grid.rows),
                  griglia_attesa(std::string(name) == "ods-come.XLSB" ? "2024-01-15" : "45306"))
            << name;
    }
}

}  // namespace

namespace {

// The same workbook as Excel writes XLSB, record by record.
Parti nascoste_xlsb() {
    auto row = [](std::uint32_t r, bool hidden) {
        return record(
            0, u32(r) + std::string(7, '\0') + (hidden ? '\x10' : '\0') + std::string(5, '\0'));
    };
    auto isst = [](std::uint32_t col, std::uint32_t i) { return record(7, cell(col) + u32(i)); };
    auto real = [](std::uint32_t col, double x) { return record(5, cell(col) + f64(x)); };
    auto colonna = [](std::uint32_t c) {
        return record(60, u32(c) + u32(c) + u32(0) + u32(0) + u16le(1));
    };
    const std::string prezzi = row(0, false) + isst(0, 1) + isst(1, 2) + isst(2, 3) +
                               row(1, false) + isst(0, 4) + real(1, 8.01) + real(2, 8.28) +
                               row(2, true) + isst(0, 5) + isst(1, 6) + real(2, 3) + row(3, false) +
                               isst(0, 7) + real(1, 1) + real(2, 2);
    return parti_xlsb({u"Nascosto", u"Prezzi", u"Molto"},
                      {row(0, false) + isst(0, 0), prezzi, row(0, false) + isst(0, 8)},
                      {u"segreto", u"Codice", u"Prezzo 2024", u"Prezzo 2025", u"A.01", u"A.02",
                       u"VOCE SOPPRESSA", u"A.03", u"nulla"},
                      {1, 0, 2}, {"", colonna(1) + colonna(4), ""});
}

TEST(FoglioCartelle, LeavesOutWhatTheWorkbookHides) {
    dbtest::TempDir dir;
    const auto xlsx = scrivi_nascoste_xlsx(dir);
    ASSERT_TRUE(std::filesystem::exists(xlsx));
    const auto files = converti_csv(dir, xlsx, {"xls", "ods"});
    scrivi_zip(dir / "nascoste.xlsb", nascoste_xlsb());

    for (const auto& path : {xlsx, files[0], files[1], dir / "nascoste.xlsb"}) {
        const std::string format = path.extension().string();
        // The first sheet shown is read; the hidden ones are named apart, not listed.
        auto read = read_foglio(path, std::nullopt);
        ASSERT_TRUE(read) << format << ": " << errore(read);
        EXPECT_EQ(read->sheet, "Prezzi") << format;
        EXPECT_EQ(read->sheets, std::vector<std::string>{"Prezzi"}) << format;
        EXPECT_EQ(read->fogli_nascosti, (std::vector<std::string>{"Nascosto", "Molto"})) << format;
        EXPECT_EQ(mostra_griglia(read->grid.rows), "[Codice|Prezzo 2025][A.01|8.28][A.03|2]")
            << format;
        EXPECT_EQ(read->grid.total_rows, 3u) << format;
        EXPECT_EQ(read->grid.n_cols, 2u) << format;
        EXPECT_EQ(read->grid.righe_nascoste, 1u) << format;
        EXPECT_EQ(read->grid.colonne_nascoste, 1u) << format;
        // Row by row, the same rows and counts.
        std::vector<RigaFoglio> rows;
        FoglioVisitato visitato;
        ASSERT_TRUE(visit_foglio_rows(
            path, std::nullopt, {}, [&](RigaFoglio& r) { rows.push_back(std::move(r)); }, nullptr,
            SIZE_MAX, &visitato));
        EXPECT_EQ(mostra_griglia(rows), "[Codice|Prezzo 2025][A.01|8.28][A.03|2]") << format;
        EXPECT_EQ(visitato.sheet, "Prezzi") << format;
        EXPECT_EQ(visitato.righe_nascoste, 1u) << format;
        EXPECT_EQ(visitato.colonne_nascoste, 1u) << format;
        EXPECT_EQ(visitato.fogli_nascosti, read->fogli_nascosti) << format;

        // Asked for, the hidden sheets are listed, and one named is read.
        LimitiFoglio tutti;
        tutti.con_nascosti = true;
        auto listed = read_foglio(path, std::nullopt, tutti);
        ASSERT_TRUE(listed) << format << ": " << errore(listed);
        EXPECT_EQ(listed->sheets, (std::vector<std::string>{"Nascosto", "Prezzi", "Molto"}))
            << format;
        auto named = read_foglio(path, "Nascosto");
        ASSERT_TRUE(named) << format << ": " << errore(named);
        EXPECT_EQ(named->sheet, "Nascosto") << format;
        EXPECT_EQ(mostra_griglia(named->grid.rows), "[segreto]") << format;
        EXPECT_EQ(named->sheets, (std::vector<std::string>{"Nascosto", "Prezzi"})) << format;
    }
}

const std::string kCella = "<c t=\"inlineStr\"><is><t>";
std::string riga_testo(const char* text) {
    return "<sheetData><row r=\"1\">" + kCella + text + "</t></is></c></row></sheetData>";
}
std::string tabella_ods(const char* name, const char* text) {
    return std::string("<table:table table:name=\"") + name +
           "\"><table:table-row><table:table-cell office:value-type=\"string\"><text:p>" + text +
           "</text:p></table:table-cell></table:table-row></table:table>";
}

TEST(FoglioCartelle, ReadsTheSheetNamedExactlyElseTheFirst) {
    dbtest::TempDir dir;
    scrivi_zip(dir / "due.xlsx",
               parti_xlsx({"Prezzi", "Note"}, {riga_testo("p"), riga_testo("n")}));
    scrivi_zip(dir / "due.ods", parti_ods(tabella_ods("Prezzi", "p") + tabella_ods("Note", "n")));
    scrivi_zip(dir / "due.xlsb", parti_xlsb({u"Prezzi", u"Note"},
                                            {record(0, u32(0)) + record(6, cell(0) + wide(u"p")),
                                             record(0, u32(0)) + record(6, cell(0) + wide(u"n"))},
                                            {}));
    const struct {
        std::optional<std::string> asked;
        const char* sheet;
        const char* grid;
    } cases[] = {
        {std::nullopt, "Prezzi", "[p]"},
        {"Note", "Note", "[n]"},
        {"note", "Prezzi", "[p]"},  // a name differing in case is no name of the file
        {"Altro", "Prezzi", "[p]"},
    };
    for (const char* file : {"due.xlsx", "due.ods", "due.xlsb"})
        for (const auto& c : cases) {
            auto read = read_foglio(dir / file, c.asked);
            ASSERT_TRUE(read) << file << ": " << errore(read);
            EXPECT_EQ(read->sheets, (std::vector<std::string>{"Prezzi", "Note"})) << file;
            EXPECT_EQ(read->sheet, c.sheet) << file << " " << c.asked.value_or("(none)");
            EXPECT_EQ(mostra_griglia(read->grid.rows), c.grid)
                << file << " " << c.asked.value_or("(none)");
        }
}

TEST(FoglioCartelle, CountsOdsRepeatsWithoutExpandingThem) {
    dbtest::TempDir dir;
    // Two rows of a number repeated over three columns after two empty ones; a text with a
    // counted run of blanks, two paragraphs and a comment that is not the text; then the
    // million empty rows LibreOffice writes to the end of a sheet.
    scrivi_zip(dir / "rip.ods",
               parti_ods("<table:table table:name=\"S\">"
                         "<table:table-row table:number-rows-repeated=\"2\">"
                         "<table:table-cell table:number-columns-repeated=\"2\"/>"
                         "<table:table-cell office:value-type=\"float\" office:value=\"5\" "
                         "table:number-columns-repeated=\"3\"><text:p>5</text:p>"
                         "</table:table-cell></table:table-row>"
                         "<table:table-row><table:table-cell office:value-type=\"string\">"
                         "<text:p>a<text:s text:c=\"2\"/>b</text:p><text:p>c</text:p>"
                         "<office:annotation><text:p>nota</text:p></office:annotation>"
                         "</table:table-cell></table:table-row>"
                         "<table:table-row table:number-rows-repeated=\"1048573\">"
                         "<table:table-cell table:number-columns-repeated=\"16384\"/>"
                         "</table:table-row></table:table>"));
    auto read = read_foglio(dir / "rip.ods", std::nullopt);
    ASSERT_TRUE(read) << errore(read);
    EXPECT_EQ(mostra_griglia(read->grid.rows), "[_|_|5|5|5][_|_|5|5|5][a  b\nc|_|_|_|_]");
}

TEST(FoglioCartelle, RefusesWhatWouldExhaustTheMachine) {
    dbtest::TempDir dir;
    const std::string laughs =
        "<!DOCTYPE workbook [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;\">]>";
    const struct {
        const char* name;
        Parti parts;
        const char* error;
    } cases[] = {
        {"lontano.xlsx",
         parti_xlsx({"Prezzi"}, {"<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                                 "<row r=\"1048576\"><c r=\"XFD1048576\"><v>2</v></c></row>"
                                 "</sheetData>"}),
         "errore: il foglio supera il limite di 10.000.000 celle"},
        {"ripetuto.ods",
         parti_ods("<table:table table:name=\"S\"><table:table-row "
                   "table:number-rows-repeated=\"1000000\"><table:table-cell "
                   "office:value-type=\"float\" office:value=\"1\" "
                   "table:number-columns-repeated=\"11\"/></table:table-row></table:table>"),
         "errore: il foglio supera il limite di 10.000.000 celle"},
        // A tag of 9 MiB, the parser's memory: refused before it is held whole, whether the
        // bytes are an attribute's or a comment's, with '>' inside or not.
        {"attributo.xlsx",
         parti_xlsx({"Prezzi"}, {"<sheetData><row r=\"1\"><c r=\"A1\" x=\"" +
                                 std::string(9 << 20, '>') + "\"><v>1</v></c></row></sheetData>"}),
         "errore: lettura foglio 'Prezzi': la parte 'xl/worksheets/sheet1.xml' contiene un "
         "elemento più grande di 8 MiB"},
        {"commento.ods",
         parti_ods("<!--" + std::string(9 << 20, 'x') + "--><table:table table:name=\"S\"/>"),
         "errore: apertura foglio: la parte 'content.xml' contiene un elemento più grande di "
         "8 MiB"},
        {"record.xlsb", parti_xlsb({u"S"}, {record(7, std::string(5 << 20, 'x'))}, {}),
         "errore: lettura foglio 'S': record troppo grande nella parte "
         "'xl/worksheets/sheet1.bin'"},
        {"spazi.ods",
         parti_ods("<table:table table:name=\"S\"><table:table-row><table:table-cell "
                   "office:value-type=\"string\"><text:p><text:s text:c=\"2000000000\"/>"
                   "</text:p></table:table-cell></table:table-row></table:table>"),
         "errore: il file decompresso supera il limite di 1 GiB"},
        {"doctype.xlsx", parti_xlsx({"Prezzi"}, {riga_testo("&b;")}, laughs),
         "errore: apertura foglio: la parte 'xl/workbook.xml' contiene una dichiarazione "
         "DOCTYPE, non ammessa"},
        {"doctype-foglio.xlsx",
         [&] {
             Parti parts = parti_xlsx({"Prezzi"}, {riga_testo("&b;")});
             parts[0].second = "<?xml version=\"1.0\"?>" + laughs + "<worksheet>" +
                               riga_testo("&b;") + "</worksheet>";
             return parts;
         }(),
         "errore: lettura foglio 'Prezzi': la parte 'xl/worksheets/sheet1.xml' contiene una "
         "dichiarazione DOCTYPE, non ammessa"},
        {"doctype.ods",
         {{"content.xml", "<?xml version=\"1.0\"?>" + laughs + "<x>&b;</x>"}},
         "errore: apertura foglio: la parte 'content.xml' contiene una dichiarazione DOCTYPE, "
         "non ammessa"},
        {"vuota.xlsx", parti_xlsx({}, {}), "errore: nessun foglio nel file"},
        {"rotto.XLSX", {}, "errore: apertura foglio: Cannot detect file format"},
    };
    for (const auto& c : cases) {
        if (c.parts.empty())
            std::ofstream(dir / c.name) << "PK nessun formato";
        else
            scrivi_zip(dir / c.name, c.parts);
        EXPECT_EQ(errore(read_foglio(dir / c.name, std::nullopt)), c.error) << c.name;
    }
    // A workbook is read through the same bounded reader as delimited text.
    std::ofstream(dir / "grande.xlsx").close();
    std::filesystem::resize_file(dir / "grande.xlsx", (256u << 20) + 1);
    EXPECT_EQ(errore(read_foglio(dir / "grande.xlsx", std::nullopt)),
              "errore I/O: il file supera i 256 MiB");
    std::filesystem::create_directory(dir / "cartella.ods");
    EXPECT_EQ(errore(read_foglio(dir / "cartella.ods", std::nullopt)),
              "errore I/O: non è un file regolare");
}

// A text held once per cell that shows it: one budget for the shared strings and the cells,
// checked before anything is copied, whichever way the text is repeated.
TEST(FoglioCartelle, HoldsTextWithinOneBudget) {
    const CellaFoglio dieci = std::string(10, 'x');
    const struct {
        const char* name;
        std::function<Status(RaccoltaCelle&)> fill;
        bool ok;
    } cases[] = {
        {"fits exactly", [&](RaccoltaCelle& r) { return aggiungi_cella(r, 0, 0, dieci, 10); },
         true},
        {"one column more", [&](RaccoltaCelle& r) { return aggiungi_cella(r, 0, 0, dieci, 11); },
         false},
        {"numbers cost nothing",
         [&](RaccoltaCelle& r) { return aggiungi_cella(r, 0, 0, CellaFoglio{1.0}, 1000); }, true},
        {"repeated row",
         [&](RaccoltaCelle& r) -> Status {
             TRY(aggiungi_cella(r, 0, 0, dieci, 5));
             return ripeti_riga(r, 0, 3);
         },
         false},
        {"repeated row that fits",
         [&](RaccoltaCelle& r) -> Status {
             TRY(aggiungi_cella(r, 0, 0, dieci, 5));
             return ripeti_riga(r, 0, 2);
         },
         true},
        {"shared strings counted first",
         [&](RaccoltaCelle& r) {
             r.testo = 95;
             return aggiungi_cella(r, 0, 0, dieci, 1);
         },
         false},
        {"a repeat count near the top of 64 bits",
         [&](RaccoltaCelle& r) -> Status {
             r.max_cells = UINT64_MAX;
             TRY(aggiungi_cella(r, 0, 0, dieci, 1));
             return ripeti_riga(r, 0, UINT64_MAX / 2);
         },
         false},
    };
    for (const auto& c : cases) {
        RaccoltaCelle r;
        r.max_testo = 100;
        const Status done = c.fill(r);
        EXPECT_EQ(static_cast<bool>(done), c.ok) << c.name;
        if (!done) {
            EXPECT_EQ(done.error().cause, troppo_testo().cause) << c.name;
        }
        EXPECT_LE(r.testo, 100u) << c.name;
    }
    TestiCondivisi sst;
    sst.max_testo = 15;
    EXPECT_TRUE(sst.add("0123456789"));
    EXPECT_FALSE(sst.add("abcdef"));
    EXPECT_EQ(sst.at(0), "0123456789");
    EXPECT_FALSE(sst.at(1));

    // Whole files: a 10,000-character text shown in 30,000 cells is 300 MB of text.
    dbtest::TempDir dir;
    const std::string testo(10000, 'y');
    scrivi_zip(dir / "condiviso.xlsx",
               parti_xlsx_condivisi(celle_condivise(300, 100), sst_xlsx(testo)));
    scrivi_zip(dir / "ripetuto.ods",
               parti_ods("<table:table table:name=\"S\"><table:table-row "
                         "table:number-rows-repeated=\"30\"><table:table-cell "
                         "office:value-type=\"string\" table:number-columns-repeated=\"1000\">"
                         "<text:p>" +
                         testo +
                         "</text:p></table:table-cell></table:table-row>"
                         "</table:table>"));
    // Far more than 64 MiB and twice their size: the memory limit comes first; with no memory
    // limit, the text limit.
    LimitiFoglio senza_memoria;
    senza_memoria.max_memoria = SIZE_MAX - 1;
    for (const char* name : {"condiviso.xlsx", "ripetuto.ods"}) {
        EXPECT_EQ(errore(read_foglio(dir / name, std::nullopt)),
                  "errore: il foglio supera il limite di memoria di 64 MiB più il doppio del "
                  "foglio decompresso")
            << name;
        EXPECT_EQ(errore(read_foglio(dir / name, std::nullopt, senza_memoria)),
                  "errore: il foglio supera il limite di 256 MiB di testo")
            << name;
    }
    // The same text in 100 × 30 cells, 30 MB from a file of a few kilobytes, is read as before;
    // in 100 × 100 cells it is 100 MB, more than the file allows.
    scrivi_zip(dir / "piccolo.xlsx",
               parti_xlsx_condivisi(celle_condivise(100, 30), sst_xlsx(testo)));
    auto read = read_foglio(dir / "piccolo.xlsx", std::nullopt);
    ASSERT_TRUE(read) << errore(read);
    ASSERT_EQ(read->grid.rows.size(), 100u);
    EXPECT_EQ(read->grid.rows[99].size(), 30u);
    EXPECT_EQ(std::get<std::string>(read->grid.rows[99][29]), testo);
    scrivi_zip(dir / "oltre.xlsx",
               parti_xlsx_condivisi(celle_condivise(100, 100), sst_xlsx(testo)));
    EXPECT_EQ(errore(read_foglio(dir / "oltre.xlsx", std::nullopt)),
              "errore: il foglio supera il limite di memoria di 64 MiB più il doppio del foglio "
              "decompresso");
}

// A reading that keeps a few rows sees the same sheet as one that keeps them all: the same
// size, the same first rows, and the same limits, whatever the format.
TEST(FoglioCartelle, KeepsOnlyTheFirstRowsAndCountsTheWholeSheet) {
    dbtest::TempDir dir;
    std::string celle = "<sheetData>";
    for (int i = 1; i <= 6; ++i)
        celle += "<row r=\"" + std::to_string(i + 2) + "\"><c r=\"B" + std::to_string(i + 2) +
                 "\"><v>" + std::to_string(i) + "</v></c>" +
                 (i == 5 ? "<c r=\"D7\" t=\"inlineStr\"><is><t>abcdefg</t></is></c>" : "") +
                 "</row>";
    scrivi_zip(dir / "righe.xlsx", parti_xlsx({"Prezzi"}, {celle + "</sheetData>"}));
    // A first row of two cells, then one row of a text repeated five times, then a number.
    scrivi_zip(dir / "righe.ods",
               parti_ods("<table:table table:name=\"S\"><table:table-row>"
                         "<table:table-cell office:value-type=\"string\" "
                         "table:number-columns-repeated=\"2\"><text:p>a</text:p>"
                         "</table:table-cell></table:table-row>"
                         "<table:table-row table:number-rows-repeated=\"5\"><table:table-cell "
                         "office:value-type=\"string\"><text:p>r</text:p></table:table-cell>"
                         "</table:table-row><table:table-row><table:table-cell/>"
                         "<table:table-cell office:value-type=\"float\" office:value=\"7\"/>"
                         "<table:table-cell office:value-type=\"float\" office:value=\"8\"/>"
                         "</table:table-row></table:table>"));
    std::ofstream(dir / "righe.csv") << "a;b\nc\n\nd;e;f;g\nh\n";
    const struct {
        const char* name;
        const char* kept;  // the first two rows
        std::size_t total_rows, n_cols;
    } cases[] = {
        {"righe.xlsx", "[1|_|_][2|_|_]", 6, 3},  // the only text is in a row let go
        {"righe.ods", "[a|a|_][r|_|_]", 7, 3},
        {"righe.csv", "[a|b][c]", 4, 4},
    };
    for (const auto& c : cases) {
        auto whole = read_foglio(dir / c.name, std::nullopt);
        ASSERT_TRUE(whole) << errore(whole);
        EXPECT_EQ(righe_visitate(dir / c.name, std::nullopt).first,
                  mostra_griglia(whole->grid.rows))
            << c.name;
        LimitiFoglio due;
        due.righe = 2;
        auto first = read_foglio(dir / c.name, std::nullopt, due);
        ASSERT_TRUE(first) << errore(first);
        EXPECT_EQ(mostra_griglia(first->grid.rows), c.kept) << c.name;
        EXPECT_EQ(first->grid.total_rows, c.total_rows) << c.name;
        EXPECT_EQ(first->grid.n_cols, c.n_cols) << c.name;
        EXPECT_EQ(whole->grid.total_rows, c.total_rows) << c.name;
        EXPECT_EQ(whole->grid.n_cols, c.n_cols) << c.name;
        // The rows let go still count against the limits: one cell or one byte less refuses.
        for (const std::size_t righe : {std::size_t{2}, SIZE_MAX}) {
            LimitiFoglio celle_strette;
            celle_strette.righe = righe;
            celle_strette.max_cells = c.total_rows * c.n_cols - 1;
            EXPECT_EQ(errore(read_foglio(dir / c.name, std::nullopt, celle_strette)),
                      "errore: il foglio supera il limite di 10.000.000 celle")
                << c.name << " " << righe;
            LimitiFoglio testo_stretto;
            testo_stretto.righe = righe;
            testo_stretto.max_testo = 6;
            EXPECT_EQ(errore(read_foglio(dir / c.name, std::nullopt, testo_stretto)),
                      "errore: il foglio supera il limite di 256 MiB di testo")
                << c.name << " " << righe;
        }
    }

    // Cells that arrive from the bottom up: the rows kept follow the top as it moves, and no
    // more than the kept rows and the last one are ever held.
    RaccoltaCelle r;
    r.max_righe = 2;
    for (std::uint64_t row = 1000; row-- > 0;) {
        ASSERT_TRUE(aggiungi_cella(r, row, row % 3, CellaFoglio{double(row)}));
        ASSERT_LE(r.rows.size(), 3u);
    }
    const GrigliaFoglio grid = griglia_da_celle(std::move(r));
    EXPECT_EQ(mostra_griglia(grid.rows), "[0|_|_][_|1|_]");
    EXPECT_EQ(grid.total_rows, 1000u);
    EXPECT_EQ(grid.n_cols, 3u);
}

// A sheet handed over row by row, after a pass that measures it, gives the rows of the whole
// grid: gaps between rows and before the first column, a row repeated, cells of one row out of
// order, rows out of order (then gathered whole first), a named sheet after the first.
TEST(FoglioCartelle, HandsOverTheRowsOfTheWholeGrid) {
    dbtest::TempDir dir;
    const auto c = [](const std::string& ref, const std::string& v) {
        return "<c r=\"" + ref + "\"><v>" + v + "</v></c>";
    };
    scrivi_zip(
        dir / "buchi.xlsx",
        parti_xlsx({"Prezzi"}, {"<sheetData><row r=\"2\">" + c("D2", "1") + c("B2", "2") +
                                "</row><row r=\"5\">" + c("C5", "3") + "</row></sheetData>"}));
    scrivi_zip(
        dir / "disordine.xlsx",
        parti_xlsx({"Prezzi"},
                   {"<sheetData><row r=\"4\">" + c("A4", "4") + "</row><row r=\"2\">" +
                    c("B2", "2") + "</row><row r=\"6\">" + c("A6", "6") + "</row></sheetData>"}));
    const auto foglio = [](const char* name, const char* text, int repeat) {
        return std::string("<table:table table:name=\"") + name +
               "\"><table:table-row><table:table-cell/></table:table-row><table:table-row "
               "table:number-rows-repeated=\"" +
               std::to_string(repeat) +
               "\"><table:table-cell/><table:table-cell office:value-type=\"string\"><text:p>" +
               text + "</text:p></table:table-cell></table:table-row></table:table>";
    };
    scrivi_zip(dir / "due.ods", parti_ods(foglio("A", "a", 2) + foglio("B", "b", 3)));
    const struct {
        const char* name;
        std::optional<std::string> sheet;
        const char* rows;
        std::size_t al_piu;
    } cases[] = {
        {"buchi.xlsx", std::nullopt, "[2|_|1][_|_|_][_|_|_][_|3|_]", 2},
        {"disordine.xlsx", std::nullopt, "[_|2][_|_][4|_][_|_][6|_]", 3},
        {"due.ods", std::nullopt, "[a][a]", 2},
        {"due.ods", "B", "[b][b][b]", 3},
    };
    for (const auto& k : cases) {
        auto whole = read_foglio(dir / k.name, k.sheet);
        ASSERT_TRUE(whole) << errore(whole);
        EXPECT_EQ(mostra_griglia(whole->grid.rows), k.rows) << k.name;
        EXPECT_EQ(righe_visitate(dir / k.name, k.sheet), std::pair(std::string(k.rows), k.al_piu))
            << k.name << " " << k.sheet.value_or("");
    }
}

// A sheet handed over row by row is read once, its rows then handed over from what that reading
// wrote down: hidden rows and columns left out, a repeated row, a number's decimals, a formula
// without value, a text in bold and one that opens a merged range (learnt after the cells) each
// marking its row. Under a budget too small for what was written down, the sheet is read again,
// and the rows handed over are the same.
TEST(FoglioCartelle, HandsOverTheRowsOfOneReading) {
    const std::string lungo = "Scavo di sbancamento in terreno di qualsiasi natura";
    int letture = 0;
    const auto leggi = [&](RaccoltaCelle& r) -> Status {
        ++letture;
        TRY(nascondi_colonne(r, 1, 1));
        TRY(nascondi_righe(r, 3, 3));
        // A reader that reads the sheet again knows by then where the merged ranges are.
        TRY(aggiungi_cella(r, 0, 0, "Capitolo"s, 1, letture > 1, true));
        TRY(aggiungi_cella(r, 0, 1, "nascosta"s, 1, true));
        TRY(aggiungi_cella(r, 1, 0, "A.01"s, 1, false, true));
        TRY(aggiungi_cella(r, 1, 2, NumeroCella(1.1, 2)));
        TRY(aggiungi_cella(r, 2, 0, "B"s, 1, true));
        TRY(aggiungi_cella(r, 2, 2, FormulaSenzaValore{}));
        TRY(aggiungi_cella(r, 3, 0, "x"s, 1, true));
        TRY(aggiungi_cella(r, 4, 2, "r"s));
        TRY(ripeti_riga(r, 4, 2));
        return aggiungi_cella(r, 7, 0, std::string(lungo), 2);
    };
    const ApreUnione unita = [](std::uint64_t row, std::uint64_t col) {
        return row == 0 && col == 0;
    };
    const std::string attese = "[Capitolo|_][A.01|1.10][B|][_|r][_|r][_|_][" + lungo + "|_]";
    for (const std::size_t budget : {SIZE_MAX, std::size_t{64} << 20, std::size_t{64} << 10}) {
        std::vector<RigaFoglio> rows;
        std::string evidenziate;
        const std::function<void(RigaFoglio&)> visita = [&](RigaFoglio& row) {
            evidenziate += row.evidenziata ? '*' : '.';
            rows.push_back(std::move(row));
        };
        std::size_t al_piu = 0;
        const std::function<void(std::size_t)> conta = [&](std::size_t n) { al_piu = n; };
        LimitiFoglio limiti;
        limiti.max_memoria = budget;
        limiti.visita = &visita;
        limiti.al_piu = &conta;
        letture = 0;
        const auto grid = raccogli_foglio(limiti, 0, 0, leggi, unita);
        ASSERT_TRUE(grid) << format_app_error(grid.error());
        EXPECT_EQ(mostra_griglia(rows), attese) << budget;
        EXPECT_EQ(evidenziate, "*.*....") << budget;
        EXPECT_EQ(grid->total_rows, 7u);
        EXPECT_EQ(grid->n_cols, 2u);
        EXPECT_EQ(grid->righe_nascoste, 1u);
        EXPECT_EQ(grid->colonne_nascoste, 1u);
        EXPECT_EQ(al_piu, 6u);
        // A log takes a block of a mebibyte: within 64 KiB it is let go, and the sheet read again.
        EXPECT_EQ(letture, budget < (1u << 20) ? 2 : 1) << budget;
    }
}

// A workbook of a few kilobytes whose 600 rows each end at XFD: the whole grid would be 600
// rows of 16,384 cells, 390 MB, more than 64 MiB and twice the file, and is refused; the
// preview keeps its rows, the guess keeps the head rows that fit, and the rows handed over one
// by one are read.
TEST(FoglioCartelle, KeepsWithinTheFilesMemoryWhateverTheSheetsWidth) {
    dbtest::TempDir dir;
    std::string celle = "<sheetData>";
    for (int r = 1; r <= 600; ++r) {
        const std::string n = std::to_string(r);
        celle += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"XFD" + n +
                 "\"><v>1</v></c></row>";
    }
    scrivi_zip(dir / "larga.xlsx", parti_xlsx({"Prezzi"}, {celle + "</sheetData>"}));
    const std::string memoria =
        "errore: il foglio supera il limite di memoria di 64 MiB più il doppio del foglio "
        "decompresso";
    EXPECT_EQ(errore(read_foglio(dir / "larga.xlsx", std::nullopt)), memoria);

    LimitiFoglio anteprima;
    anteprima.righe = 25;
    auto shown = read_foglio(dir / "larga.xlsx", std::nullopt, anteprima);
    ASSERT_TRUE(shown) << errore(shown);
    EXPECT_EQ(shown->grid.rows.size(), 25u);
    EXPECT_EQ(shown->grid.total_rows, 600u);
    EXPECT_EQ(shown->grid.n_cols, 16384u);

    LimitiFoglio testa;
    testa.righe = 5000;
    testa.righe_se_stanno = true;
    auto head = read_foglio(dir / "larga.xlsx", std::nullopt, testa);
    ASSERT_TRUE(head) << errore(head);
    EXPECT_GT(head->grid.rows.size(), 25u);
    EXPECT_LT(head->grid.rows.size(), 150u);
    EXPECT_EQ(head->grid.total_rows, 600u);
    EXPECT_EQ(testo_cella(head->grid.rows.back().front()), std::to_string(head->grid.rows.size()));
    EXPECT_EQ(head->grid.rows.back().size(), 16384u);

    std::size_t rows = 0, al_piu = 0;
    ASSERT_TRUE(visit_foglio_rows(
        dir / "larga.xlsx", std::nullopt, [&](std::size_t n) { al_piu = n; },
        [&](RigaFoglio& row) { rows += row.size() == 16384 && testo_cella(row[16383]) == "1"; }));
    EXPECT_EQ(rows, 600u);
    EXPECT_EQ(al_piu, 600u);
    // A reader of the first two columns gets rows of two cells, from a workbook and from text
    // alike; the fields past them still count for the cell limit.
    rows = 0;
    ASSERT_TRUE(visit_foglio_rows(
        dir / "larga.xlsx", std::nullopt, {}, [&](RigaFoglio& row) { rows += row.size() == 2; },
        nullptr, 2));
    EXPECT_EQ(rows, 600u);
    {
        std::ofstream(dir / "campi.csv") << "a;b;c;d\ne;f;g;h\n";
        std::vector<RigaFoglio> csv;
        ASSERT_TRUE(visit_foglio_rows(
            dir / "campi.csv", std::nullopt, {}, [&](RigaFoglio& row) { csv.push_back(row); },
            nullptr, 2));
        ASSERT_EQ(csv.size(), 2u);
        EXPECT_EQ(csv[1], (RigaFoglio{std::string("e"), std::string("f")}));
        const auto tagliata = visit_csv_rows(
            "a;b;c;d\n", ';', 3, [](RigaFoglio&) {}, 2);
        const auto intera = visit_csv_rows("a;b;c;d\n", ';', 3, [](RigaFoglio&) {});
        ASSERT_FALSE(tagliata);
        ASSERT_FALSE(intera);
        EXPECT_EQ(format_app_error(tagliata.error()), format_app_error(intera.error()));
    }

    // A value in A1 and one in A1048576: a million rows between them, empty, are 64 MB as a
    // grid, but are handed over one at a time.
    scrivi_zip(dir / "alta.xlsx", parti_xlsx({"Prezzi"}, {"<sheetData><row r=\"1\"><c><v>1</v></c>"
                                                          "</row><row r=\"1048576\"><c><v>2</v>"
                                                          "</c></row></sheetData>"}));
    EXPECT_EQ(errore(read_foglio(dir / "alta.xlsx", std::nullopt)), memoria);
    rows = 0;
    ASSERT_TRUE(visit_foglio_rows(
        dir / "alta.xlsx", std::nullopt, [&](std::size_t n) { al_piu = n; },
        [&](RigaFoglio& row) { rows += row.size() == 1; }));
    EXPECT_EQ(rows, 1048576u);
    EXPECT_EQ(al_piu, 2u);

    // With a margin of 2 MiB (the shared strings' first blocks), the budget is twice what the
    // sheet and its shared strings inflate, never what the file weighs: 600 rows of a
    // 10,000-character text written in each are read from a file of a few kilobytes, while the
    // same text kept once, as a shared string, and shown in 600 rows held whole is 6 MB of
    // copies for parts of a few kilobytes.
    LimitiFoglio stretto;
    stretto.max_memoria = 2u << 20;
    const std::string mille(10'000, 'z');
    celle = "<sheetData>";
    for (int r = 1; r <= 600; ++r) celle += "<row>" + kCella + mille + "</t></is></c></row>";
    scrivi_zip(dir / "in-linea.xlsx", parti_xlsx({"Prezzi"}, {celle + "</sheetData>"}));
    ASSERT_LT(std::filesystem::file_size(dir / "in-linea.xlsx"), 20'000u);
    const auto in_linea = read_foglio(dir / "in-linea.xlsx", std::nullopt, stretto);
    ASSERT_TRUE(in_linea) << errore(in_linea);
    EXPECT_EQ(in_linea->grid.rows.size(), 600u);
    scrivi_zip(dir / "copie.xlsx", parti_xlsx_condivisi(celle_condivise(600, 1), sst_xlsx(mille)));
    EXPECT_EQ(errore(read_foglio(dir / "copie.xlsx", std::nullopt, stretto)), memoria);
    // Kept only as far as shown, or handed over row by row, the copies are let go: read.
    stretto.righe = 25;
    EXPECT_EQ(errore(read_foglio(dir / "copie.xlsx", std::nullopt, stretto)), "(letto)");
    // Beside a picture larger than the whole margin, the same: a part the reading does not need
    // is neither read nor held, so it takes nothing of the budget.
    Parti con_immagine = parti_xlsx_condivisi(celle_condivise(600, 1), sst_xlsx(mille));
    con_immagine.emplace_back("xl/media/image1.png", std::string(3u << 20, '\x89'));
    scrivi_zip(dir / "immagine.xlsx", con_immagine);
    EXPECT_EQ(errore(read_foglio(dir / "immagine.xlsx", std::nullopt, stretto)), "(letto)");
}

// Texts that only grow once read: delimited text decoded from windows-1252, and the two
// sheets an ODS reader keeps at once (the first, in case the one asked for is missing).
TEST(FoglioCartelle, CountsTextAsHeldNotAsStored) {
    dbtest::TempDir dir;
    LimitiFoglio limiti;
    limiti.max_testo = 100;
    // 60 bytes of "è" in windows-1252 are 120 bytes of UTF-8; 50 are 100.
    std::ofstream(dir / "lungo.csv", std::ios::binary) << std::string(60, '\xE8');
    std::ofstream(dir / "giusto.csv", std::ios::binary) << std::string(50, '\xE8');
    EXPECT_EQ(errore(read_foglio(dir / "lungo.csv", std::nullopt, limiti)),
              "errore: il foglio supera il limite di 256 MiB di testo");
    auto giusto = read_foglio(dir / "giusto.csv", std::nullopt, limiti);
    ASSERT_TRUE(giusto) << errore(giusto);
    EXPECT_EQ(std::get<std::string>(giusto->grid.rows.at(0).at(0)).size(), 100u);

    const auto foglio = [](const char* name, const std::string& text) {
        return std::string("<table:table table:name=\"") + name +
               "\"><table:table-row><table:table-cell office:value-type=\"string\"><text:p>" +
               text + "</text:p></table:table-cell></table:table-row></table:table>";
    };
    scrivi_zip(dir / "due.ods",
               parti_ods(foglio("A", std::string(60, 'a')) + foglio("B", std::string(60, 'b'))));
    scrivi_zip(dir / "cella.ods", parti_ods(foglio("A", std::string(101, 'a'))));
    const struct {
        const char* name;
        std::optional<std::string> sheet;
        const char* error;  // "" when read
    } cases[] = {
        {"due.ods", std::nullopt, ""},
        {"due.ods", "A", ""},
        {"due.ods", "B", "errore: il foglio supera il limite di 256 MiB di testo"},
        {"cella.ods", std::nullopt, "errore: il foglio supera il limite di 256 MiB di testo"},
    };
    for (const auto& c : cases) {
        auto read = read_foglio(dir / c.name, c.sheet, limiti);
        EXPECT_EQ(read ? "" : errore(read), c.error) << c.name << " " << c.sheet.value_or("");
    }
}

TEST(FoglioCartelle, StopsInflatingAtOneGibibyte) {
    // A sheet of 1.1 GiB of blanks in 1 MiB of deflate, whose archive declares 1 KiB: the
    // reading stops on what is actually inflated.
    dbtest::TempDir dir;
    Parti parts = parti_xlsx({"Prezzi"}, {""});
    const auto pieces =
        deflate_pezzi({"<?xml version=\"1.0\"?><worksheet><sheetData>", std::string(1 << 20, ' ')});
    MembroGrezzo bomb{parts[0].first, pieces[0], 0, 1024};
    for (int i = 0; i < 1100; ++i) bomb.deflated += pieces[1];
    bomb.deflated += pieces[2];
    std::vector<MembroGrezzo> members{bomb};
    for (std::size_t i = 1; i < parts.size(); ++i)
        members.push_back(membro_deflate(parts[i].first, parts[i].second));
    scrivi_zip_grezzo(dir / "bomba.xlsx", members);
    EXPECT_EQ(errore(read_foglio(dir / "bomba.xlsx", std::nullopt)),
              "errore: il file decompresso supera il limite di 1 GiB");
}

}  // namespace

namespace {

// A BIFF8 workbook built record by record, for what LibreOffice never writes: a shared string
// whose characters turn from one byte to two across a CONTINUE record, a rich text, a formula's
// text result in a STRING record continued the same way, MULRK, MULBLANK, a chart embedded in
// the sheet, and a second sheet.
std::string flusso_xls() {
    auto rc = [](std::uint16_t row, std::uint16_t col) {
        return u16le(row) + u16le(col) + u16le(15);
    };
    auto rk = [](std::uint32_t v) { return u16le(15) + u32(v); };
    auto formula = [&](std::uint16_t row, std::uint16_t col, const std::string& value) {
        return biff(0x0006, rc(row, col) + value + u16le(0) + u32(0) + u16le(0));
    };
    auto result = [](unsigned char type, unsigned char v) {
        return std::string{static_cast<char>(type), 0, static_cast<char>(v), 0, 0, 0} + "\xFF\xFF";
    };
    std::string sheet = biff_bof(0x0010);
    sheet += biff(0x00FD, rc(0, 2) + u32(0)) + biff(0x00FD, rc(0, 3) + u32(1));
    sheet += biff(0x00BD, u16le(1) + u16le(2) + rk(3 << 2 | 2) + rk(250 << 2 | 3) + rk(0x3FE00000) +
                              u16le(4));
    sheet += biff(0x0203, rc(2, 2) + f64(45306)) + biff(0x0205, rc(2, 3) + '\x01' + '\x00') +
             biff(0x0205, rc(2, 4) + '\x2A' + '\x01');
    sheet += formula(3, 2, result(0, 0)) + biff(0x0207, u16le(6) + '\x00' + "pre") +
             biff(0x003C, std::string(1, '\0') + "zzo");
    sheet +=
        formula(3, 3, result(1, 0)) + formula(3, 4, f64(7.25)) + formula(3, 5, result(2, 0x07));
    sheet += biff(0x0204, rc(4, 2) + u16le(11) + '\x00' + "  Intonaco ") + biff(0x0201, rc(4, 5)) +
             biff(0x00BE, u16le(5) + u16le(2) + u16le(15) + u16le(15) + u16le(15) + u16le(4));
    sheet += biff_bof(0x0020) + biff(0x00FD, rc(9, 9) + u32(0)) + biff(0x000A);  // a chart
    sheet += biff(0x000A);
    const std::string note =
        biff_bof(0x0010) + biff(0x0204, rc(0, 0) + u16le(2) + '\x00' + "n\0"s) + biff(0x000A);

    const std::string sst =
        biff(0x00FC, u32(3) + u32(3) + u16le(6) + '\x00' + "Codice" + u16le(6) + '\x00' + "abc") +
        biff(0x003C, std::string(1, '\x01') + "d\0\xE8\0\xAC\x20"s + u16le(8) + '\x08' + u16le(1) +
                         "  Muro  " + u32(0));
    auto globals = [&](std::uint32_t first, std::uint32_t second) {
        return biff_bof(0x0005) +
               biff(0x0085, u32(first) + '\0' + '\0' + '\x06' + '\0' + "Prezzi") +
               biff(0x0085, u32(second) + '\0' + '\0' + '\x04' + '\0' + "Note") + sst +
               biff(0x000A);
    };
    const std::size_t start = globals(0, 0).size();
    return globals(static_cast<std::uint32_t>(start),
                   static_cast<std::uint32_t>(start + sheet.size())) +
           sheet + note;
}

TEST(FoglioCartelle, ReadsXlsRecordsAcrossContinue) {
    dbtest::TempDir dir;
    scrivi_xls(dir / "biff.xls", flusso_xls());
    auto read = read_foglio(dir / "biff.xls", std::nullopt);
    ASSERT_TRUE(read) << errore(read);
    EXPECT_EQ(read->format, "xls");
    EXPECT_EQ(read->sheets, (std::vector<std::string>{"Prezzi", "Note"}));
    EXPECT_EQ(mostra_griglia(read->grid.rows),
              "[Codice|abcd\xC3\xA8\xE2\x82\xAC|_|_][3|2.5|0.5|_][45306|true|#N/A|_]"
              "[prezzo|false|7.25|#DIV/0!][Intonaco|_|_|_]");
    auto note = read_foglio(dir / "biff.xls", "Note");
    ASSERT_TRUE(note) << errore(note);
    // U+0000 is no text: it would make the archive's copies unrestorable.
    EXPECT_EQ(mostra_griglia(note->grid.rows), "[n\xEF\xBF\xBD]");
}

// A table of shared strings longer than the blocks it is kept in, empty entries among them:
// every entry is found where it is, on both sides of a block's edge, and an index past the last
// entry, or a table of more entries than a sheet could show, is refused.
TEST(FoglioCartelle, FindsEverySharedStringOfALongTable) {
    dbtest::TempDir dir;
    std::string sst = "<sst>";
    for (int i = 0; i < 70000; ++i)
        sst += i % 3 == 0 ? "<si><t/></si>" : "<si><t>t" + std::to_string(i) + "</t></si>";
    sst += "</sst>";
    const auto cella = [](int i) { return "<c t=\"s\"><v>" + std::to_string(i) + "</v></c>"; };
    scrivi_zip(
        dir / "lunga.xlsx",
        parti_xlsx_condivisi("<sheetData><row r=\"1\">" + cella(1) + cella(65535) + cella(65536) +
                                 cella(65537) + cella(69999) + "</row></sheetData>",
                             sst));
    const Result<FoglioLetto> read = read_foglio(dir / "lunga.xlsx", std::nullopt);
    ASSERT_TRUE(read) << errore(read);
    EXPECT_EQ(mostra_griglia(read->grid.rows), "[t1||t65536|t65537|]");

    scrivi_zip(dir / "oltre.xlsx",
               parti_xlsx_condivisi(
                   "<sheetData><row r=\"1\">" + cella(70000) + "</row></sheetData>", sst));
    EXPECT_EQ(errore(read_foglio(dir / "oltre.xlsx", std::nullopt)),
              "errore: lettura foglio 'Prezzi': testo condiviso inesistente '70000'");

    // Entries longer than a block of text, and entries that no longer fit in the room left,
    // move whole to a new block; the blocks count against the memory budget.
    TestiCondivisi lunghi;
    const std::vector<std::string> testi = {
        std::string(700'000, 'a'), "", std::string(700'000, 'b'), std::string(3'000'000, 'c'), "d"};
    for (const std::string& t : testi) {
        ASSERT_TRUE(lunghi.aggiungi(t.substr(0, t.size() / 2)));
        ASSERT_TRUE(lunghi.aggiungi(t.substr(t.size() / 2)));
        ASSERT_TRUE(lunghi.chiudi());
    }
    for (std::size_t i = 0; i < testi.size(); ++i) EXPECT_EQ(lunghi.at(i), testi[i]) << i;
    EXPECT_EQ(lunghi.testo(), 4'400'001u);
    TestiCondivisi stretti;
    stretti.max_memoria = 2u << 20;
    EXPECT_TRUE(stretti.add(std::string(500'000, 'x')));
    EXPECT_EQ(format_app_error(stretti.add(std::string(1'000'000, 'y')).error()),
              "errore: il foglio supera il limite di memoria di 64 MiB più il doppio del foglio "
              "decompresso");

    TestiCondivisi troppi;
    for (std::size_t i = 0; i < kLimiteCelleFoglio; ++i) ASSERT_TRUE(troppi.add(i == 7 ? "x" : ""));
    EXPECT_EQ(format_app_error(troppi.add("").error()), "errore: troppi testi condivisi nel file");
    EXPECT_EQ(troppi.at(7), "x");
    EXPECT_EQ(troppi.at(kLimiteCelleFoglio - 1), "");
    EXPECT_EQ(troppi.at(kLimiteCelleFoglio), std::nullopt);
}

// Several sheets of one workbook read in the order asked, each handed over whole before the
// next begins, in every format: a sheet may be asked for twice, and one not named reads the
// first shown.
TEST(FoglioCartelle, ReadsSeveralSheetsInTheOrderAsked) {
    dbtest::TempDir dir;
    Parti xlsx = parti_xlsx(
        {"A", "B", "C"},
        {"<sheetData><row><c t=\"s\"><v>0</v></c><c><v>1</v></c></row></sheetData>",
         "<sheetData><row><c t=\"s\"><v>1</v></c></row><row><c t=\"s\"><v>0</v></c></row>"
         "</sheetData>",
         "<sheetData><row>" + kCella + "c</t></is></c></row></sheetData>"});
    for (auto& [name, content] : xlsx)
        if (name == "xl/_rels/workbook.xml.rels")
            content = relazioni(rel_foglio("1", "worksheets/sheet1.xml") +
                                rel_foglio("2", "worksheets/sheet2.xml") +
                                rel_foglio("3", "worksheets/sheet3.xml") +
                                "<Relationship Id=\"rId9\" Type=\"" + kRel +
                                "/sharedStrings\" Target=\"sharedStrings.xml\"/>");
    xlsx.emplace_back("xl/sharedStrings.xml", "<sst><si><t>a</t></si><si><t>b</t></si></sst>");
    scrivi_zip(dir / "fogli.xlsx", xlsx);
    const auto isst = [](std::uint32_t i) {
        return record(0, u32(0) + std::string(13, '\0')) + record(7, cell(0) + u32(i));
    };
    scrivi_zip(dir / "fogli.xlsb",
               parti_xlsb({u"A", u"B", u"C"}, {isst(0), isst(1), isst(2)}, {u"a", u"b", u"c"}));
    const auto tabella = [](const char* name, const char* text) {
        return std::string("<table:table table:name=\"") + name +
               "\"><table:table-row><table:table-cell office:value-type=\"string\"><text:p>" +
               text + "</text:p></table:table-cell></table:table-row></table:table>";
    };
    scrivi_zip(dir / "fogli.ods",
               parti_ods(tabella("A", "a") + tabella("B", "b") + tabella("C", "c")));
    scrivi_xls(dir / "fogli.xls", flusso_xls());
    const struct {
        const char* name;
        FogliDaLeggere sheets;
        const char* visited;  // each sheet: <index>, its rows' first cells, </name read>
    } cases[] = {
        {"fogli.xlsx", {"C", "A", std::nullopt, "B"}, "<0>c</C><1>a</A><2>a</A><3>b,a</B>"},
        {"fogli.xlsb", {"C", "A", "B", "C"}, "<0>c</C><1>a</A><2>b</B><3>c</C>"},
        {"fogli.ods", {"C", "nessuno", "B"}, "<0>c</C><1>a</A><2>b</B>"},
        {"fogli.xls",
         {"Note", "Prezzi"},
         "<0>n\xEF\xBF\xBD</Note><1>Codice,3,45306,prezzo,Intonaco</Prezzi>"},
    };
    for (const auto& c : cases) {
        std::string visited;
        const Status done = visit_fogli_rows(
            dir / c.name, c.sheets, {},
            [&](std::size_t i) { visited += "<" + std::to_string(i) + ">"; },
            [&](RigaFoglio& row) {
                if (visited.back() != '>') visited += ',';
                visited += testo_cella(row.front());
            },
            [&](std::size_t, FoglioVisitato&& letto) { visited += "</" + letto.sheet + ">"; });
        ASSERT_TRUE(done) << c.name << ": " << format_app_error(done.error());
        EXPECT_EQ(visited, c.visited) << c.name;
        // The grids `read_fogli` gives are those of each sheet read alone, in the same order.
        std::string read;
        ASSERT_TRUE(read_fogli(dir / c.name, c.sheets, {}, [&](std::size_t i, FoglioLetto&& f) {
            read += std::to_string(i) + f.sheet + mostra_griglia(f.grid.rows);
            return Status{};
        }));
        std::string expected;
        for (std::size_t i = 0; i < c.sheets.size(); ++i) {
            const auto one = read_foglio(dir / c.name, c.sheets[i]);
            ASSERT_TRUE(one) << errore(one);
            expected += std::to_string(i) + one->sheet + mostra_griglia(one->grid.rows);
        }
        EXPECT_EQ(read, expected) << c.name;
    }
}

}  // namespace

}  // namespace foglio_cartelle_test
