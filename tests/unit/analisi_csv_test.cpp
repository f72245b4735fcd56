// The analyses CSV reader as tables of small files, and the import commands on a real database.
#include "analisi_csv/analisi_csv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "command_test_support.h"

namespace {

using cmdtest::Backend;

// The description column is here so that tests can read back decoded text. It is optional: other
// files in these tests leave it out and still parse.
const std::string kHeader = "CodiceVoce;Tipo;Quantita;PrezzoUnitario;DescrizioneComponente\n";

// GoogleTest's ASSERT macros need a function returning void, so a failure is recorded with EXPECT
// and an empty result is returned. The test then runs on, and callers should check the number of
// analyses before indexing.
AnalisiCsv parse_ok(const std::string& bytes) {
    Result<AnalisiCsv> r = parse_analisi_csv_bytes(bytes);
    EXPECT_TRUE(r) << (r ? "" : r.error().cause) << "\n" << bytes;
    return r ? *r : AnalisiCsv{};
}

// Returns the full formatted message, prefix included, so tests pin the wording the commands
// answer with. If the parse succeeds, the failure is recorded and an empty string comes back.
std::string parse_error(const std::string& bytes) {
    Result<AnalisiCsv> r = parse_analisi_csv_bytes(bytes);
    EXPECT_FALSE(r) << bytes;
    return r ? "" : format_app_error(r.error());
}

// A figure beyond the limit, or a price that would pass it, leaves its analysis out with a
// warning naming the code, the line and the column; the other analyses come in.
TEST(AnalisiCsv, AnAnalysisBeyondTheLimitIsLeftOutAndReported) {
    const std::string header =
        "CodiceVoce;Tipo;Quantita;PrezzoUnitario;DescrizioneComponente;SpeseGeneraliPct\n";
    const AnalisiCsv csv = parse_ok(header +
                                    "A;materiale;1;2;Malta;0\n"
                                    "B;materiale;1e10;1e10;Calce;0\n"
                                    "C;materiale;1;2e15;Sabbia;0\n"
                                    "D;materiale;1;2;Ghiaia;150\n"
                                    "E;materiale;1e8;1e7;Cemento;100\n");
    ASSERT_EQ(csv.analisi.size(), 1u);
    EXPECT_EQ(csv.analisi[0].codice, "A");
    // The whole vector is compared, so an extra or reordered warning fails as well. E's warning
    // has no line number because the excess appears in the total, not in one row.
    EXPECT_EQ(csv.avvisi, (std::vector<std::string>{
                              "analisi «B» non importata: riga 3, quantità per prezzo unitario "
                              "oltre 10¹⁵",
                              "analisi «C» non importata: riga 4, colonna «PrezzoUnitario»: "
                              "«2e15» oltre 10¹⁵ in valore assoluto",
                              "analisi «D» non importata: riga 5, percentuale «150.00» fuori da "
                              "0–100",
                              "analisi «E» non importata: il prezzo rifatto dai componenti supera "
                              "10¹⁵"}));
}

TEST(AnalisiCsv, SplitsFieldsWithQuotedStretches) {
    struct Case {
        std::string line;
        std::vector<std::string> fields;
    };
    // A quoted stretch may open in the middle of a field, so a"b;c"d is one field, ab;cd. A
    // doubled quote inside a stretch stands for one quote, an unclosed stretch runs to the end of
    // the line, and commas and tabs are plain text. An empty line gives one empty field, not zero
    // fields.
    const std::vector<Case> cases = {
        {"", {""}},
        {"a;b;;c", {"a", "b", "", "c"}},
        {"\"Malta; cementizia\";x", {"Malta; cementizia", "x"}},
        {"a\"b;c\"d;e", {"ab;cd", "e"}},
        {"\"di \"\"tipo\"\" A\"", {"di \"tipo\" A"}},
        {"a,b\tc", {"a,b\tc"}},
        {"\"open;never closed", {"open;never closed"}},
    };
    for (const Case& c : cases) EXPECT_EQ(split_campi_csv(c.line), c.fields) << c.line;
}

TEST(AnalisiCsv, DecodesEveryEncodingToTheSameText) {
    // The same accented letter takes two bytes in UTF-8 and one in windows-1252. The second file
    // also ends its row with CRLF, and the carriage return must not end up in the description.
    const std::string utf8 = kHeader + "A;materiale;1;2;Malta \xC3\xA8 bella\n";
    const std::string cp1252 = kHeader + "A;materiale;1;2;Malta \xE8 bella\r\n";
    // Builds UTF-16 from ASCII text with '#' standing for the accented letter. That letter's code
    // is 0xE8, which fits one byte, so the other byte of each unit is zero. The byte order mark
    // goes first and tells the reader which half comes first.
    auto utf16 = [](const std::string& ascii_with_e_grave, bool little) {
        std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
        for (unsigned char ch : ascii_with_e_grave) {
            const char lo = static_cast<char>(ch == '#' ? 0xE8 : ch);
            // The braces make a string of exactly two characters, so the zero byte is kept; a
            // plain C string would end at it.
            if (little)
                out += std::string{lo, '\0'};
            else
                out += std::string{'\0', lo};
        }
        return out;
    };
    const std::string base = kHeader + "A;materiale;1;2;Malta # bella\n";
    // The windows-1252 file carries no mark. Its lone E8 followed by a space is not valid UTF-8,
    // and that is what sets it apart from the unmarked UTF-8 file.
    for (const std::string& bytes :
         {utf8, "\xEF\xBB\xBF" + utf8, cp1252, utf16(base, true), utf16(base, false)}) {
        const AnalisiCsv csv = parse_ok(bytes);
        ASSERT_EQ(csv.analisi.size(), 1u);
        EXPECT_EQ(csv.analisi[0].componenti.at(0).descrizione, "Malta \xC3\xA8 bella");
    }
    // The five bytes windows-1252 leaves undefined become the controls of the same number.
    const AnalisiCsv c1 = parse_ok(kHeader + "A;materiale;1;2;\x81\x8D\x8F\x90\x9D\xE8\n");
    // Each control character takes two bytes in UTF-8. The last byte of the input still decodes to
    // the accented letter, as in the files above.
    EXPECT_EQ(c1.analisi[0].componenti[0].descrizione,
              "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D\xC3\xA8");
}

TEST(AnalisiCsv, HeaderErrorsAndColumnNames) {
    EXPECT_EQ(parse_error(""), "errore: il file delle analisi è vuoto");
    // A file of nothing but blanks and line ends counts as empty, and so gets the same message as
    // one of zero bytes.
    EXPECT_EQ(parse_error(" \n\t\r\n"), "errore: il file delle analisi è vuoto");
    // Accents are not folded in column names, so «Quantità» does not stand in for «Quantita». The
    // message quotes the header found, which lets the user see the difference.
    EXPECT_EQ(parse_error("CodiceVoce;Tipo;Quantità;PrezzoUnitario\nA;x;1;1\n"),
              "errore: nel file delle analisi manca la colonna «Quantita»: l'intestazione "
              "trovata è «CodiceVoce;Tipo;Quantità;PrezzoUnitario»");
    // Cells are trimmed before they are compared and quoted, but the space inside "Codice voce"
    // stays and keeps it from matching. Several columns are missing here; the message names the
    // first.
    EXPECT_EQ(parse_error(" Codice voce ; Tipo\n"),
              "errore: nel file delle analisi manca la colonna «CodiceVoce»: l'intestazione "
              "trovata è «Codice voce;Tipo»");
    // A file whose rows are skipped for lack of a code ends in an error, not in an empty result
    // with a warning.
    EXPECT_EQ(parse_error(kHeader + ";materiale;1;1;x\n\n"),
              "errore: il file non contiene nessuna analisi con componenti");
    // Case of A–Z does not count; the leftmost duplicate wins; other names are ignored.
    const AnalisiCsv csv =
        parse_ok("\n codicevoce;TIPO;quantita;prezzounitario;Quantita;Altro\nA;nolo;2;3;9;z\n");
    // The file starts with a blank line, so the header is the first line with content. The value
    // is 2 from the left «quantita» column, not 9 from the second one.
    EXPECT_EQ(csv.analisi[0].componenti[0].quantita, 2.0);
}

TEST(AnalisiCsv, WideHeadersAndLongFilesAreReadLineByLine) {
    // Shared by the header and the row below: 100,000 empty fields on one line.
    const std::string separatori(100'000, ';');
    const std::string rifiuto = parse_error("CodiceVoce;Tipo" + separatori + "\n");
    EXPECT_TRUE(
        rifiuto.starts_with("errore: nel file delle analisi manca la colonna «Quantita»: "
                            "l'intestazione trovata è «CodiceVoce;Tipo;;;"))
        << rifiuto;
    // The quoted header is cut and closed with an ellipsis, so the message stays short however
    // wide the file is.
    EXPECT_TRUE(rifiuto.ends_with(";…»")) << rifiuto;
    EXPECT_LT(rifiuto.size(), 400u);
    // The fields past the columns the header names are read past.
    const AnalisiCsv wide = parse_ok(kHeader + "A.1;altro;1;1" + separatori + "\n");
    // The row has about 100,000 fields more than the header, yet it gives one analysis with one
    // component.
    ASSERT_EQ(wide.analisi.size(), 1u);
    EXPECT_EQ(wide.analisi[0].codice, "A.1");
    EXPECT_EQ(wide.analisi[0].componenti.size(), 1u);
    EXPECT_EQ(parse_error(kHeader + std::string(100'000, '\n')),
              "errore: il file non contiene nessuna analisi con componenti");
}

TEST(AnalisiCsv, GroupsRowsByCodeAndReadsCells) {
    // The rows of A are split up by rows of B, so grouping goes by code and not by adjacent lines.
    // The analyses keep the order in which their codes first appear.
    const AnalisiCsv csv = parse_ok(
        "CodiceVoce;DescrizioneVoce;SpeseGeneraliPct;UtilePct;PrezzoVoce;Tipo;CodiceComponente;"
        "DescrizioneComponente;UM;Quantita;PrezzoUnitario\n"
        "A;Muro;15;10;0;Materiali;M1;Mattoni;m2;2*3;1.234,50\n"
        "B;Scavo;;;;Attrezzature;E1;;h;1;abc\n"
        "A;Altro;99;99;0; ;;;;;\n"
        "B\n"
        "A;;;;;manodopera;;Operaio;;1e999;1\n");
    ASSERT_EQ(csv.analisi.size(), 2u);
    const AnalisiImportata& a = csv.analisi[0];
    EXPECT_EQ(a.codice, "A");
    // The first row of a code sets the description and the percentages; the later row with "Altro"
    // and 99 changes none of them but still adds its component.
    EXPECT_EQ(a.descrizione, "Muro");
    EXPECT_EQ(a.spese_generali_pct, 15.0);
    EXPECT_EQ(a.utile_pct, 10.0);
    ASSERT_EQ(a.componenti.size(), 3u);
    EXPECT_EQ(a.componenti[0].tipo, "materiale");
    EXPECT_EQ(a.componenti[0].codice, "M1");
    EXPECT_EQ(a.componenti[0].descrizione, "Mattoni");
    EXPECT_EQ(a.componenti[0].um, "m2");
    // The quantity cell holds a product, 2*3, which is worked out while reading.
    EXPECT_EQ(a.componenti[0].quantita, 6.0);
    // In "1.234,50" the dot groups thousands and the comma marks the decimals.
    EXPECT_EQ(a.componenti[0].prezzo_unitario, 1234.5);
    EXPECT_EQ(a.componenti[1].tipo, "altro");  // an empty type
    // Empty code and unit cells become absent values, while an empty description stays an empty
    // string.
    EXPECT_EQ(a.componenti[1].codice, std::nullopt);
    EXPECT_EQ(a.componenti[1].descrizione, "");
    EXPECT_EQ(a.componenti[1].um, std::nullopt);
    EXPECT_EQ(a.componenti[2].tipo, "manodopera");
    EXPECT_EQ(a.componenti[2].quantita, 0.0);  // beyond 10^15: no number
    const AnalisiImportata& b = csv.analisi[1];
    ASSERT_EQ(b.componenti.size(), 2u);  // a row with only its code still adds a component
    EXPECT_EQ(b.componenti[0].tipo, "nolo");
    EXPECT_EQ(b.componenti[0].descrizione, "E1");  // the code stands in for the description
    EXPECT_EQ(b.componenti[0].prezzo_unitario, 0.0);
    // Cells that give no usable number, such as "abc" and "1e999", read as 0 without a warning.
    // The declared price 0 of A is not compared with the price rebuilt from its components either,
    // or A would be reported here.
    EXPECT_TRUE(csv.avvisi.empty());

    // A type cell as written in the file and the type stored for it.
    struct Tipo {
        const char* cell;
        const char* stored;
    };
    // Case, outer blanks and plural forms are accepted, and equipment is stored as "nolo". An
    // unknown word such as "mano dopera" becomes "altro" and does not reject the row.
    for (const Tipo& t :
         {Tipo{"materiale", "materiale"}, Tipo{"MATERIALI", "materiale"},
          Tipo{"Manodopera", "manodopera"}, Tipo{"nolo", "nolo"}, Tipo{"noli", "nolo"},
          Tipo{"attrezzatura", "nolo"}, Tipo{" Trasporti ", "trasporto"},
          Tipo{"trasporto", "trasporto"}, Tipo{"mano dopera", "altro"}, Tipo{"altro", "altro"}}) {
        const AnalisiCsv one = parse_ok(kHeader + "X;" + t.cell + ";1;1;d\n");
        EXPECT_EQ(one.analisi[0].componenti[0].tipo, t.stored) << t.cell;
    }
}

TEST(AnalisiCsv, WarningsInOrderWithThresholds) {
    // Two rows without a code come first; they must be counted in one warning, not reported one by
    // one.
    std::string file = "CodiceVoce;Tipo;Quantita;PrezzoUnitario;PrezzoVoce\n;x;1;1;1\n;x;1;1;1\n";
    file += "OK1;x;1;100,40;100\n";  // 0.40 is within half a percent
    // The declared price is 100, so the tolerance is 0.50: a difference of 0.60 is reported, while
    // the 0.40 above is not.
    for (int i = 1; i <= 7; ++i) file += "K" + std::to_string(i) + ";x;1;100,60;100\n";
    const AnalisiCsv csv = parse_ok(file);
    ASSERT_EQ(csv.avvisi.size(), 2u);
    EXPECT_EQ(csv.avvisi[0], "2 righe senza codice della voce sono state saltate.");
    // Seven analyses are counted but just the first five are spelled out, which keeps the warning
    // short for large files.
    EXPECT_EQ(csv.avvisi[1],
              "In 7 analisi il prezzo rifatto dai componenti non torna con quello scritto nel "
              "file: K1 — nel file 100.00, dai componenti 100.60; K2 — nel file 100.00, dai "
              "componenti 100.60; K3 — nel file 100.00, dai componenti 100.60; K4 — nel file "
              "100.00, dai componenti 100.60; K5 — nel file 100.00, dai componenti 100.60");
    // 2 x 50 = 100; general costs of 10% make it 110; a profit of 10% on that sum, not on the
    // direct cost, makes 121.
    AnalisiImportata a;
    a.componenti = {{"materiale", "", {}, {}, 2, 50}};
    a.spese_generali_pct = 10;
    a.utile_pct = 10;
    EXPECT_DOUBLE_EQ(calc_prezzo_importato(a), 121.0);
}

TEST(AnalisiCsv, FileReaderRefusesFoldersAndLargeFiles) {
    dbtest::TempDir dir;
    Result<AnalisiCsv> folder = parse_analisi_csv(dir.path());
    ASSERT_FALSE(folder);
    EXPECT_EQ(format_app_error(folder.error()), "errore I/O: non è un file regolare");
    const auto big = dir / "big.csv";
    { std::ofstream touch(big); }
    // Growing an existing file to one byte over the limit avoids writing 64 MiB of data. The file
    // must already exist and its stream be closed, hence the block above.
    std::filesystem::resize_file(big, kLimiteFileAnalisi + 1);
    Result<AnalisiCsv> large = parse_analisi_csv(big);
    ASSERT_FALSE(large);
    EXPECT_EQ(format_app_error(large.error()), "errore I/O: il file supera i 64 MiB");
}

// Import commands ---------------------------------------------------------------------------

std::string write_import_file(const dbtest::TempDir& dir, const std::string& name,
                              const std::string& bytes) {
    const auto path = dir / name;
    // Binary mode keeps line ends and encoded bytes exactly as given. The unnamed stream is
    // destroyed at the end of this statement, so the content is on disk before the path is
    // returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

// The items of list L cover the starting states an import can meet: v1 has no link, v2 is linked
// to the user's analysis, v3 to one of another list, and v4 has no code to match.
void seed_items(Backend& b) {
    b.exec(R"SQL(
        INSERT INTO prezzari (id, nome, created_at) VALUES ('L','Listino Alfa','t'), ('O','Altro','t');
        INSERT INTO analisi (id, nome, created_at) VALUES ('MIA','mia','t');
        INSERT INTO analisi (id, nome, created_at, prezzario_id) VALUES ('ALTRA','altra','t','O');
        INSERT INTO voci_prezzo (id, prezzario_id, codice, descrizione, analisi_id) VALUES
            ('v1','L','A.01','a',NULL), ('v2','L','A.02','b','MIA'), ('v3','L','A.03','c','ALTRA'),
            ('v4','L',NULL,'senza codice',NULL);
    )SQL");
}

// A.01 has two components and a description with a run of spaces and a tab, A.02 has no
// description, and the six Z codes match no item of the list.
const std::string kFile =
    "CodiceVoce;DescrizioneVoce;Tipo;Quantita;PrezzoUnitario;UM\n"
    "A.01;Muro   in\tmattoni;manodopera;2;30;h\n"
    "A.01;;materiale;1;3,32;\n"
    "A.02;;nolo;1;5;\n"
    "A.03;Terzo;nolo;1;5;\n"
    "Z.1;x;nolo;1;1;\nZ.2;x;nolo;1;1;\nZ.3;x;nolo;1;1;\nZ.4;x;nolo;1;1;\nZ.5;x;nolo;1;1;\n"
    "Z.6;x;nolo;1;1;\n";

TEST(AnalisiImport, LinksReplacesOnlyTheListsOwnAndCounts) {
    Backend b;
    seed_items(b);
    const std::string path = write_import_file(b.dir, "analisi.csv", kFile);
    const std::string args = Json{{"prezzarioId", "L"}, {"path", path}}.dump();
    // Six codes are unmatched but five are quoted as examples. The long run of spaces belongs to
    // the message and has to match exactly.
    const std::string senza =
        "6 analisi non sono state importate perché il loro codice non esiste in questo listino "
        "(per esempio: Z.1, Z.2, Z.3, Z.4, Z.5).              Di solito vuol dire che l'elenco "
        "prezzi e le analisi sono di edizioni diverse.";
    // Four components: two for A.01 and one each for A.02 and A.03. v2 and v3 already had links,
    // yet "sostituite" is 0, because those analyses do not belong to this list.
    EXPECT_EQ(b.ok("import_analisi_prezzario", args),
              R"({"analisi":3,"componenti":4,"senzaVoce":6,"sostituite":0,"avvisi":[)" +
                  Json(senza).dump() + "]}");
    // The id is generated by the import, so the test reaches the analysis through the item it was
    // linked to.
    const std::string a1 = *b.query_text("SELECT analisi_id FROM voci_prezzo WHERE id='v1'");
    // The name joins code and description with each run of blanks reduced to one space, and the
    // note holds the list's name. In SQL, joining text with NULL gives NULL, hence COALESCE around
    // the unit.
    EXPECT_EQ(b.query_text("SELECT nome || '|' || note || '|' || prezzario_id || '|' || "
                           "COALESCE(um,'NULL') FROM analisi WHERE id='" +
                           a1 + "'"),
              "A.01 — Muro in mattoni|Listino Alfa|L|NULL");
    // The inner query sorts first so that the joined text follows the positions.
    EXPECT_EQ(b.query_text("SELECT group_concat(tipo || ':' || posizione || ':' || "
                           "COALESCE(um,'-'), ',') FROM (SELECT * FROM analisi_componenti WHERE "
                           "analisi_id='" +
                           a1 + "' ORDER BY posizione)"),
              "manodopera:0:h,materiale:1:-");
    // Without a description the name is the code alone, with no trailing dash.
    EXPECT_EQ(b.query_text("SELECT nome FROM analisi a JOIN voci_prezzo v ON v.analisi_id=a.id "
                           "WHERE v.id='v2'"),
              "A.02");
    EXPECT_EQ(b.ok_json("calcola_analisi", Json{{"analisiId", a1}}.dump())["prezzo"], 63.32);
    // The user's analysis and the other list's stay, only unlinked.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM analisi WHERE id IN ('MIA','ALTRA')"), 2);

    // The same file again replaces the first import's analyses.
    const Json again = b.ok_json("import_analisi_prezzario", args);
    EXPECT_EQ(again["analisi"], 3);
    // This time the items are linked to the list's own analyses from the first import, so those
    // three count as replaced.
    EXPECT_EQ(again["sostituite"], 3);
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM analisi WHERE prezzario_id='L'"), 3);
    // Still 4, not 8: the components of the replaced analyses went with them.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM analisi_componenti"), 4);
    // Replaced analyses are deleted and created anew, so an id from an earlier import must not be
    // kept across a later one.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM analisi WHERE id='" + a1 + "'"), 0);
    // The full-text index follows the imported rows.
    EXPECT_EQ(b.ok_json("search_analisi", R"({"query":"mattoni","ambito":"listini"})").size(), 1u);
}

TEST(AnalisiImport, ErrorsLeaveTheDatabaseUntouched) {
    Backend b;
    seed_items(b);
    b.exec("INSERT INTO prezzari (id, nome, created_at) VALUES ('N','Nessun codice','t')");
    const std::string path = write_import_file(b.dir, "analisi.csv", kFile);
    EXPECT_EQ(
        b.error("import_analisi_prezzario", Json{{"prezzarioId", "X"}, {"path", path}}.dump()),
        "risorsa non trovata: prezzario X");
    // List N exists but has no items at all, so this gets its own message and not the "not found"
    // above.
    EXPECT_EQ(
        b.error("import_analisi_prezzario", Json{{"prezzarioId", "N"}, {"path", path}}.dump()),
        "errore: il listino scelto non ha voci con un codice: non c'è niente a cui legare "
        "le analisi");
    // The file is read first: a bad file answers before the list is looked up.
    const std::string empty = write_import_file(b.dir, "vuoto.csv", "");
    EXPECT_EQ(
        b.error("import_analisi_prezzario", Json{{"prezzarioId", "X"}, {"path", empty}}.dump()),
        "errore: il file delle analisi è vuoto");
    // A failing statement rolls everything back.
    b.exec(
        "CREATE TRIGGER no_link BEFORE UPDATE OF analisi_id ON voci_prezzo "
        "WHEN NEW.id='v3' BEGIN SELECT RAISE(ABORT, 'bloccato'); END");
    // The trigger blocks the link of v3 alone; the other items could be written without trouble,
    // so their changes must be undone along with it.
    EXPECT_NE(
        b.error("import_analisi_prezzario", Json{{"prezzarioId", "L"}, {"path", path}}.dump()), "");
    // Just the two seeded analyses remain, and v2 points to the user's analysis again, as before
    // the import.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM analisi"), 2);
    EXPECT_EQ(b.query_text("SELECT analisi_id FROM voci_prezzo WHERE id='v2'"), "MIA");
}

TEST(AnalisiImport, PreviewShowsTwentyAndWritesNothing) {
    Backend b;
    std::string file = "CodiceVoce;Tipo;Quantita;PrezzoUnitario;CodiceComponente;UM\n;x;1;1;;\n";
    // 25 analyses, five more than the preview shows, after one row without a code.
    for (int i = 0; i < 25; ++i) file += "C" + std::to_string(i) + ";nolo;1;2;K;h\n";
    const std::string path = write_import_file(b.dir, "p.csv", file);
    const std::string text = b.ok("import_analisi_preview", Json{{"path", path}}.dump());
    const Json p = Json::parse(text);
    EXPECT_EQ(p["voci"].size(), 20u);
    // The preview carries the reader's warnings next to the shortened list, so skipped rows are
    // visible before anything is imported.
    EXPECT_EQ(p["avvisi"],
              Json::parse(R"(["1 righe senza codice della voce sono state saltate."])"));
    // The file has no description for the component, so its code "K" stands in. The missing
    // columns show up as an empty description and zero figures.
    EXPECT_EQ(
        p["voci"][0].dump(),
        Json::parse(R"({"codice":"C0","descrizione":"","speseGeneraliPct":0.0,"utilePct":0.0,)"
                    R"("prezzoDichiarato":0.0,"componenti":[{"tipo":"nolo","codice":"K",)"
                    R"("descrizione":"K","um":"h","quantita":1.0,"prezzoUnitario":2.0}]})")
            .dump());
    // The parsed comparison above may not notice the order of the keys, so the raw text is checked
    // to begin with "voci" and then "codice".
    EXPECT_EQ(text.find("{\"voci\":[{\"codice\""), 0u);
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM analisi"), 0);
    // The path must be absolute; a relative one is refused.
    EXPECT_NE(b.error("import_analisi_preview", R"({"path":"relativo.csv"})"), "");
}

// A header or a line of millions of separators, and millions of empty lines: each answers as a
// small file would, a refusal quoting the header's first 200 bytes, and nothing is written.
TEST(AnalisiImport, PreviewOfHugeLinesAnswersAsASmallFileWould) {
    Backend b;
    const std::string header = "CodiceVoce;Tipo;Quantita;PrezzoUnitario\n";
    // About 6 MB of separators, well under the reader's 64 MiB limit, so these files are judged by
    // their content and not refused for their size.
    const std::string separatori(6'000'000, ';');
    const struct {
        const char* name;
        std::string bytes;
        std::string answer;  // the error, or the codes and component counts of the analyses
    } cases[] = {
        {"intestazione.csv", separatori + "\n",
         "errore: nel file delle analisi manca la colonna «CodiceVoce»: l'intestazione trovata "
         "è «" +
             std::string(200, ';') + "…»"},
        {"riga.csv", header + "A.1;altro;1;1" + separatori + "\n", "A.1:1"},
        {"vuote.csv", header + std::string(6'000'000, '\n'),
         "errore: il file non contiene nessuna analisi con componenti"},
    };
    for (const auto& c : cases) {
        // The plain call is used because some cases fail and one succeeds; the flag in the answer
        // decides how the body is read.
        const Answer a = b.call("import_analisi_preview",
                                Json{{"path", write_import_file(b.dir, c.name, c.bytes)}}.dump());
        std::string got = a.body;
        // A successful preview is reduced to code and number of components, such as "A.1:1", so
        // that one string can hold the expected outcome of either kind.
        if (a.ok) {
            got.clear();
            const Json preview = Json::parse(a.body);
            for (const Json& v : preview["voci"])
                got +=
                    v["codice"].get<std::string>() + ":" + std::to_string(v["componenti"].size());
        }
        // Cutting the text to 1000 characters keeps a wrong answer from printing megabytes in the
        // failure message; the expected texts are shorter than that.
        EXPECT_EQ(got.substr(0, 1000), c.answer) << c.name;
    }
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM analisi"), 0);
}

}  // namespace
