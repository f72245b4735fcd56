#include "foglio/foglio.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "cartelle_test_support.h"
#include "db_test_support.h"
#include "foglio/righe_prezzario.h"

namespace {

TEST(Foglio, ChoosesTheSeparatorByTheFirstNonBlankLine) {
    const struct {
        const char* text;
        char sep;
    } cases[] = {
        {"\n  \r\na;b;c,d\nx,y,z,w,v", ';'},  // blank first line skipped
        {"a,b;c", ';'},                       // a tie is the semicolon
        {"a\tb;c;d;e;f;g", '\t'},
        {"\"a\tb\";c", ';'},  // a quoted tab does not count
        {"\"a;b\",c", ','},
        {"\tindented;x", '\t'},
        {"abc", ';'},
        {"", ';'},
        // The separator that splits the rows alike, whatever a title line above them holds.
        {"Prezzario regionale 2024\nCodice|Descrizione, breve|Prezzo\nA.1|Scavo, a mano|1,00\n"
         "A.2|Muro|2,00\n",
         '|'},
        {"Elenco; prezzi\nA,b,c\nd,e,f\ng,h,i\n", ','},
    };
    for (const auto& c : cases) EXPECT_EQ(rileva_separatore_csv(c.text), c.sep) << c.text;
}

TEST(Foglio, SplitsRecordsQuotesAndBlanks) {
    const struct {
        const char* text;
        char sep;
        const char* grid;
    } cases[] = {
        {"a;b;c\nd\ne;f", ';', "[a|b|c][d][e|f]"},
        {"\"say \"\"hi\"\"\";x", ';', "[say \"hi\"|x]"},
        {"\"two\nlines\";x\r\ny", ';', "[two\nlines|x][y]"},
        {"a;;c;\n", ';', "[a|_|c|_]"},
        {"a\r\rb\n\n\nc", ';', "[a][b][c]"},  // empty lines give no row
        {"   \nx", ';', "[_][x]"},            // a line of blanks is one empty cell
        {" 12,50 ; \xC2\xA0y ", ';', "[12,50|y]"},
        {"a\tb,c", '\t', "[a|b,c]"},
        {"ab\"c\";d", ';', "[ab\"c\"|d]"},  // a quote inside a field is a character
        {"\"open;x", ';', "[open;x]"},      // an unclosed quote runs to the end
        // Text after a closing quote: the field was never quoted, and keeps its quotes.
        {"\"ab\" c\"d\";e", ';', "[\"ab\" c\"d\"|e]"},
        {"\"ab\"  ;e", ';', "[ab|e]"},                          // blanks after it are no text
        {"\"ab;c\nd\" e;f", ';', "[\"ab|c][d\" e|f]"},          // nor were the lines it took in
        {"=\"01.02\";=\"a\"\"b\";=x", ';', "[01.02|a\"b|=x]"},  // a formula of a text is the text
        {"", ';', ""},
    };
    for (const auto& c : cases) {
        auto rows = split_csv(c.text, c.sep);
        ASSERT_TRUE(rows) << c.text;
        EXPECT_EQ(cartelletest::mostra_griglia(rows->rows), c.grid) << c.text;
    }
}

TEST(Foglio, StopsAtTheCellLimit) {
    // Counted as a rectangle, rows × the widest row: one wide line widens every row.
    const struct {
        const char* text;
        std::size_t max_cells;
        bool ok;
    } cases[] = {
        {"a;b\nc;d", 4, true},
        {"a;b\nc;d;e", 4, false},
        {"a;b;c;d;e\nx\ny", 15, true},
        {"a;b;c;d;e\nx\ny", 14, false},
    };
    for (const auto& c : cases) {
        auto got = split_csv(c.text, ';', c.max_cells);
        EXPECT_EQ(static_cast<bool>(got), c.ok) << c.text << " " << c.max_cells;
        if (!got) {
            EXPECT_EQ(format_app_error(got.error()),
                      "errore: il foglio supera il limite di 10.000.000 celle");
        }
    }
}

TEST(Foglio, WritesCellTexts) {
    const struct {
        CellaFoglio cell;
        const char* text;
    } cases[] = {
        {3.0, "3"},
        {2.5, "2.5"},
        {0.1, "0.1"},
        {-0.0, "0"},
        {45306.0, "45306"},
        {1e20, "9223372036854775807"},
        {-1e20, "-9223372036854775808"},
        {1e-7, "0.0000001"},
        {-12.5, "-12.5"},
        {std::nan(""), "NaN"},
        {HUGE_VAL, "inf"},
        {-HUGE_VAL, "-inf"},
        {std::string("x"), "x"},
        {std::monostate{}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(testo_cella(c.cell), c.text) << c.text;
}

TEST(Foglio, ChoosesTheFormatByTheExtension) {
    dbtest::TempDir dir;
    const struct {
        const char* name;
        const char* error;  // "" for a delimited text read
    } cases[] = {
        {"a.CSV", ""},
        {"a.b.txt", ""},
        {"a.tsv", ""},
        {"list.pdf", "errore: formato non supportato: .pdf"},
        {"list.XML", "errore: formato non supportato: .xml"},
        {"noext", "errore: formato non supportato: ."},
        {".csv", "errore: formato non supportato: ."},
        {"a.xlsx", "errore: apertura foglio: il file non è un archivio ZIP"},
    };
    for (const auto& c : cases) {
        std::ofstream(dir / c.name) << "a;b\n";
        auto got = read_foglio(dir / c.name, std::nullopt);
        if (*c.error == '\0') {
            ASSERT_TRUE(got) << c.name << ": " << format_app_error(got.error());
            EXPECT_EQ(got->format, "csv");
            EXPECT_EQ(cartelletest::mostra_griglia(got->grid.rows), "[a|b]");
        } else {
            ASSERT_FALSE(got) << c.name;
            EXPECT_EQ(format_app_error(got.error()), c.error);
        }
    }
    auto missing = read_foglio(dir / "none.csv", std::nullopt);
    ASSERT_FALSE(missing);
    EXPECT_EQ(format_app_error(missing.error()),
              "errore I/O: No such file or directory (os error 2)");
    std::filesystem::create_directory(dir / "folder.csv");
    auto folder = read_foglio(dir / "folder.csv", std::nullopt);
    ASSERT_FALSE(folder);
    EXPECT_EQ(format_app_error(folder.error()), "errore I/O: non è un file regolare");
}

TEST(ParsePrezzo, ReadsPricesAsWritten) {
    const struct {
        const char* text;
        const char* decimal;
        double value;
    } cases[] = {
        {"\xE2\x82\xAC 1.234,56", ",", 1234.56},
        {"12.50", ",", 1250},
        {"1,234.56", ".", 1234.56},
        {"12,50", ".", 1250},
        {"15%", ",", 15},
        {"1e3", ",", 1000},
        {"$ 7", "x", 7},
        {"-3,5", ",", -3.5},
        {"+2", ",", 2},
        {"1\xC2\xA0"
         "000,5",
         ",", 1000.5},
        {"1E-2", ",", 0.01},
        {"1e15", ",", 1e15},
        {",5", ",", 0.5},
    };
    for (const auto& c : cases) {
        const auto got = parse_prezzo(c.text, c.decimal);
        ASSERT_TRUE(got) << c.text << ": " << got.error();
        EXPECT_DOUBLE_EQ(*got, c.value) << c.text;
    }
    for (const char* bad : {"12,50 EUR", "", "abc", "1.2.3", "1e", "e5", "inf", "NaN", "-Infinity",
                            "1e999", "2e15", "-2e15", "1,2,3"}) {
        const auto got = parse_prezzo(bad, bad == std::string("1.2.3") ? "." : ",");
        ASSERT_FALSE(got) << bad << " gave " << *got;
        EXPECT_EQ(got.error(), "prezzo non numerico: '" + std::string(bad) + "'");
    }
    // What cannot be seen is quoted by its code; a long text by its first 200 bytes.
    for (const auto& [bad, quoted] : std::vector<std::pair<std::string, std::string>>{
             {"1\xEF\xBB\xBF,35", "1U+FEFF,35"},
             {"1\t2", "1U+00092"},
             {"1\xE2\x80\x8B"
              "0",
              "1U+200B0"},
             {"9" + std::string(300, 'x'), "9" + std::string(199, 'x') + "…"},
         }) {
        const auto got = parse_prezzo(bad, ",");
        ASSERT_FALSE(got) << bad;
        EXPECT_EQ(got.error(), "prezzo non numerico: '" + quoted + "'");
    }
}

TEST(ParseRigaPrezzario, MakesItemsOrExplainsWhyNot) {
    ColumnMapping m = mapping_dev_import_csv();
    m.col_capitolo = 5;
    auto row = [](std::initializer_list<const char*> cells) {
        RigaFoglio r;
        for (const char* c : cells)
            r.push_back(*c ? CellaFoglio(std::string(c)) : CellaFoglio(std::monostate{}));
        return r;
    };
    auto ok = parse_riga_prezzario(m, row({"A.1", "Scavo", "m3", "12,50", "n.d.", "Cap 1"}));
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ok->valid);
    EXPECT_EQ(ok->codice, "A.1");
    EXPECT_EQ(ok->um, "m3");
    EXPECT_EQ(ok->prezzo, 12.5);
    EXPECT_EQ(ok->incidenza_mdo, 0.0);  // an unreadable labour share is 0, the item stays valid
    EXPECT_EQ(ok->capitolo, "Cap 1");

    EXPECT_FALSE(parse_riga_prezzario(m, row({"", "", "m", "1"})));  // neither code nor text
    const struct {
        RigaFoglio cells;
        const char* error;
        double prezzo = 0.0;
    } refused[] = {
        {row({"A.2", "Muro", "m2"}), "prezzo mancante"},  // a short record
        {row({"A.3", "", "", ""}), "prezzo mancante"},    // the price error comes first
        {row({"A.4", "", "", "3"}), "descrizione mancante", 3.0},
        {row({"A.5", "Muro", "", "12,50 EUR"}), "prezzo non numerico: '12,50 EUR'"},
        {row({"", "Muro", "", "inf", "3"}), "prezzo non numerico: 'inf'"},
        {RigaFoglio{std::string("A.6"), std::string("x"), std::monostate{}, 1e16},
         "prezzo non numerico: '10000000000000000'"},
    };
    for (const auto& c : refused) {
        auto item = parse_riga_prezzario(m, c.cells);
        ASSERT_TRUE(item) << c.error;
        EXPECT_FALSE(item->valid);
        EXPECT_EQ(item->error, c.error);
        EXPECT_EQ(item->prezzo, c.prezzo);
    }
    // A number cell is taken unrounded; a labour share beyond the limit is 0.
    auto number = parse_riga_prezzario(
        m, RigaFoglio{std::string("B"), std::string("x"), std::monostate{}, 12.3456, 1e300});
    EXPECT_EQ(number->prezzo, 12.3456);
    EXPECT_EQ(number->incidenza_mdo, 0.0);

    // Header rows are skipped, all of them when there are fewer rows.
    std::vector<RigaFoglio> rows = {row({"cod", "desc", "um", "prezzo"}), row({"X", "y", "", "1"})};
    EXPECT_EQ(voci_da_righe(rows, m).size(), 1u);
    m.header_rows = 5;
    EXPECT_TRUE(voci_da_righe(rows, m).empty());
}

TEST(ReadVociImportabili, TakesEachRowsItemAsTheRowParserMakesIt) {
    dbtest::TempDir dir;
    // A header, a quoted description over two lines, a row without price (left out), and a
    // windows-1252 "è" (the file is not UTF-8).
    std::ofstream(dir / "l.csv", std::ios::binary)
        << "Codice;Descrizione;UM;Prezzo;MdO\r\n"
           "A.1;\"Scavo \"\"a\"\"\nsezione\";m3;1.234,50;30\r\n"
           "A.2;Muro;m2;;\r\n"
           " A.3 ; Caff\xE8 ;kg;2,5;\r\n";
    auto items = read_voci_importabili(dir / "l.csv", mapping_dev_import_csv());
    ASSERT_TRUE(items) << format_app_error(items.error());
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ((*items)[0].codice, "A.1");
    EXPECT_EQ((*items)[0].descrizione, "Scavo \"a\"\nsezione");
    EXPECT_EQ((*items)[0].prezzo, 1234.5);
    EXPECT_EQ((*items)[0].incidenza_mdo, 30.0);
    EXPECT_EQ((*items)[1].codice, "A.3");
    EXPECT_EQ((*items)[1].descrizione, "Caff\xC3\xA8");
    // One column mapped to two fields gives its text to both.
    ColumnMapping twice = mapping_dev_import_csv();
    twice.col_descrizione = 0;
    twice.col_um = 0;
    auto shared = read_voci_importabili(dir / "l.csv", twice);
    ASSERT_TRUE(shared);
    ASSERT_EQ(shared->size(), 2u);
    EXPECT_EQ((*shared)[1].codice, "A.3");
    EXPECT_EQ((*shared)[1].descrizione, "A.3");
    EXPECT_EQ((*shared)[1].um, "A.3");
    // The reader's failures are its own.
    auto pdf = read_voci_importabili(dir / "l.pdf", mapping_dev_import_csv());
    ASSERT_FALSE(pdf);
    EXPECT_EQ(format_app_error(pdf.error()), "errore: formato non supportato: .pdf");
}

}  // namespace
