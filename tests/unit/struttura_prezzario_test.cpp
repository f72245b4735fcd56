#include "foglio/struttura_prezzario.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "command_test_support.h"
#include "foglio/righe_prezzario.h"
#include "text/codice.h"
#include "text/white_space.h"

namespace {

using cmdtest::Backend;

// Lists written as the regional publishers write them: a list printed by an estimating program
// (the code and the article's text, then the price in words, the unit and the price as text with
// a point, then a blank row), a hierarchical list (chapter, article, sub-heading rows with codes
// and no price above short sub-items), and a flat one. Each also comes with its first row left
// empty and without a header, a letter of the list's part in front.
const char* const kStruttContinua =
    "TARIFFA;DESCRIZIONE dell'ARTICOLO;Unità di misura;Prezzo\n"
    "A.01.001;Scavo di sbancamento in terreno di qualsiasi natura, compreso il carico;;\n"
    ";euro (otto/28);m³;8.28\n"
    ";;;\n"
    "A.01.002;Calcestruzzo per strutture in elevazione,;;\n"
    ";classe C25/30, gettato in opera;;\n"
    ";euro (duecentotrentaquattro/50);m³;234.50\n"
    ";;;\n"
    "A.02.001;Nolo di autocarro con autista;;\n"
    ";Euro (sessantacinque/00);ora;65.00\n"
    ";;;\n";

const char* const kStruttGerarchica =
    "Codice;Descrizione;U.M.;Prezzo\n"
    "1.01.;SONDAGGI GEOGNOSTICI A ROTAZIONE;;\n"
    "1.01.1.;Trasporto dell'attrezzatura di perforazione a rotazione, andata e ritorno;cad;"
    "€ 1 826,34\n"
    "1.01.3.;Perforazione a rotazione a carotaggio continuo. Per ogni metro:;;\n"
    "1.01.3.a.;in terreni a granulometria fine:;;\n"
    "1.01.3.a.1.;da 0,00 m a 20,00 m;m;€ 80,37\n"
    "1.01.3.a.2.;da 20,00 m a 40,00 m;m;€ 96,45\n"
    "1.01.4.;Installazione di attrezzatura per sondaggio senza prezzo;;\n";

const char* const kStruttPiatta =
    "Codice;Descrizione;U.M.;Prezzo\n"
    "B.01;Muratura in mattoni pieni;m²;45,20\n"
    "B.02;Intonaco civile perché liscio;m²;1.234,50\n"
    "B.03;Tinteggiatura;m²;\n";

// The list with its first row left empty.
std::string strutt_prima_vuota(std::string_view list) {
    return ";;;\n" + std::string(list);
}

// The list without its header, every row led by the letter of the list's part.
std::string strutt_senza_intestazione(std::string_view list) {
    std::string out;
    std::size_t start = list.find('\n') + 1;
    while (start < list.size()) {
        const std::size_t end = list.find('\n', start);
        const std::string_view line = list.substr(start, end - start);
        out += (line == ";;;" ? ";" : "A;") + std::string(line) + "\n";
        start = end + 1;
    }
    return out;
}

struct StruttFixture {
    Backend b;
    std::string file(const std::string& name, const std::string& bytes) {
        const auto path = b.dir / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    Json guess(const std::string& path) {
        return b.ok_json("import_guess_mapping", Json{{"path", path}}.dump());
    }
    Json analyze(const std::string& path, const Json& mapping) {
        return b.ok_json("import_analyze", Json{{"path", path}, {"mapping", mapping}}.dump());
    }
    // The stored items: code | description | unit | price | chapter | introduction.
    std::vector<std::string> commit(const std::string& path, const Json& mapping) {
        const Json p =
            b.ok_json("import_commit",
                      Json{{"path", path}, {"mapping", mapping}, {"meta", {{"nome", "L"}}}}.dump());
        std::vector<std::string> out;
        const std::string rows =
            b.query_text(
                 "SELECT group_concat(x, char(10)) FROM (SELECT coalesce(codice,'-') || "
                 "' | ' || descrizione || ' | ' || coalesce(um,'-') || ' | ' || prezzo || "
                 "' | ' || coalesce(capitolo,'-') || ' | ' || coalesce(introduzione,'-') "
                 "AS x FROM voci_prezzo WHERE prezzario_id='" +
                 p["id"].get<std::string>() + "' ORDER BY rowid)")
                .value_or("");
        for (std::size_t at = 0; at <= rows.size();) {
            const std::size_t end = std::min(rows.find('\n', at), rows.size());
            out.push_back(rows.substr(at, end - at));
            at = end + 1;
        }
        return out;
    }
};

// The mapping proposed for each list and each of its shapes: columns found by their header's
// words or, without one, by what the rows hold; the decimal mark the prices use; the structure.
TEST(ImportGuessMapping, ProposesColumnsMarkAndStructureOfEachList) {
    const Json continua = {{"colCodice", 0}, {"colDescrizione", 1}, {"colUm", 2},
                           {"colPrezzo", 3}, {"decimal", "."},      {"struttura", "continua"}};
    const Json gerarchica = {
        {"colCodice", 0}, {"colDescrizione", 1},       {"colUm", 2},          {"colPrezzo", 3},
        {"decimal", ","}, {"struttura", "gerarchica"}, {"livelliCapitolo", 1}};
    const Json piatta = {{"colCodice", 0}, {"colDescrizione", 1}, {"colUm", 2},
                         {"colPrezzo", 3}, {"decimal", ","},      {"struttura", "righe"}};
    auto shifted = [](Json expected) {
        for (const char* key : {"colCodice", "colDescrizione", "colUm", "colPrezzo"})
            expected[key] = expected[key].get<int>() + 1;
        return expected;
    };
    const struct {
        const char* name;
        std::string bytes;
        Json expected;
        int header_rows;
    } cases[] = {
        {"continua.csv", kStruttContinua, continua, 1},
        {"continua-vuota.csv", strutt_prima_vuota(kStruttContinua), continua, 2},
        {"continua-senza.csv", strutt_senza_intestazione(kStruttContinua), shifted(continua), 0},
        {"gerarchica.csv", kStruttGerarchica, gerarchica, 1},
        {"gerarchica-vuota.csv", strutt_prima_vuota(kStruttGerarchica), gerarchica, 2},
        {"gerarchica-senza.csv", strutt_senza_intestazione(kStruttGerarchica), shifted(gerarchica),
         0},
        {"piatta.csv", kStruttPiatta, piatta, 1},
    };
    for (const auto& c : cases) {
        StruttFixture f;
        const Json got = f.guess(f.file(c.name, c.bytes));
        for (const auto& [key, value] : c.expected.items())
            EXPECT_EQ(got[key], value) << c.name << " " << key << ": " << got.dump();
        EXPECT_EQ(got["headerRows"], c.header_rows) << c.name << ": " << got.dump();
        EXPECT_EQ(got["sheet"], nullptr);
        // What it proposes is a mapping the analysis takes as it is.
        EXPECT_GT(f.analyze(f.file(c.name, c.bytes), got)["valid"], 0) << c.name;
    }
}

TEST(ImportGuessMapping, RefusesWhatThePreviewRefusesWithTheSameText) {
    StruttFixture f;
    const std::string pdf = f.file("listino.pdf", "%PDF-1.7");
    EXPECT_EQ(f.b.error("import_guess_mapping", Json{{"path", pdf}}.dump()),
              f.b.error("import_preview", Json{{"path", pdf}}.dump()));
    EXPECT_EQ(
        f.b.error("import_guess_mapping", Json{{"path", (f.b.dir / "no.csv").string()}}.dump()),
        f.b.error("import_preview", Json{{"path", (f.b.dir / "no.csv").string()}}.dump()));
}

// A list of two rows an item and a blank one: one item per code, the article's texts joined, the
// price in words left out, the unit and the price of the figure's row; the point read as the
// decimal mark, and every price flagged when the comma is chosen instead.
TEST(ImportStruttura, ContinuaJoinsTheRowsOfEachCode) {
    StruttFixture f;
    const std::string path = f.file("continua.csv", kStruttContinua);
    const Json mapping = f.guess(path);
    const Json a = f.analyze(path, mapping);
    EXPECT_EQ(a["total"], 3);
    EXPECT_EQ(a["invalid"], 0);
    EXPECT_EQ(a["prezziDubbi"], 0);
    Json comma = mapping;
    comma["decimal"] = ",";
    EXPECT_EQ(f.analyze(path, comma)["prezziDubbi"], 3);
    EXPECT_EQ(f.commit(path, mapping),
              (std::vector<std::string>{
                  "A.01.001 | Scavo di sbancamento in terreno di qualsiasi natura, compreso il "
                  "carico | m³ | 8.28 | - | -",
                  "A.01.002 | Calcestruzzo per strutture in elevazione, classe C25/30, gettato in "
                  "opera | m³ | 234.5 | - | -",
                  "A.02.001 | Nolo di autocarro con autista | ora | 65.0 | - | -"}));
}

// Sub-items carry their article's text, their chapter and their introduction; heading rows are
// neither items nor invalid; a row with a code, no price and nothing below it still lacks a price.
TEST(ImportStruttura, GerarchicaCarriesTheHeadingsToTheirSubItems) {
    StruttFixture f;
    const std::string path = f.file("gerarchica.csv", kStruttGerarchica);
    const Json mapping = f.guess(path);
    const Json a = f.analyze(path, mapping);
    EXPECT_EQ(a["total"], 4);
    EXPECT_EQ(a["invalid"], 1);
    EXPECT_EQ(a["sample"][3]["codice"], "1.01.4.");
    EXPECT_EQ(a["sample"][3]["error"], "prezzo mancante");
    EXPECT_EQ(f.commit(path, mapping),
              (std::vector<std::string>{
                  "1.01.1. | Trasporto dell'attrezzatura di perforazione a rotazione, andata e "
                  "ritorno | cad | 1826.34 | SONDAGGI GEOGNOSTICI A ROTAZIONE | -",
                  "1.01.3.a.1. | Perforazione a rotazione a carotaggio continuo. Per ogni metro: "
                  "in terreni a granulometria fine: da 0,00 m a 20,00 m | m | 80.37 | SONDAGGI "
                  "GEOGNOSTICI A ROTAZIONE | in terreni a granulometria fine:",
                  "1.01.3.a.2. | Perforazione a rotazione a carotaggio continuo. Per ogni metro: "
                  "in terreni a granulometria fine: da 20,00 m a 40,00 m | m | 96.45 | SONDAGGI "
                  "GEOGNOSTICI A ROTAZIONE | in terreni a granulometria fine:"}));
    // The sub-item is found by the words of its article.
    const Json found =
        f.b.ok_json("search_voci", Json{{"query", "carotaggio granulometria"}}.dump());
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0]["codice"], "1.01.3.a.1.");

    // Two levels of chapters: the article names the chapter, only the sub-heading opens the text.
    Json two = mapping;
    two["livelliCapitolo"] = 2;
    EXPECT_EQ(f.analyze(path, two)["sample"][1]["descrizione"],
              "in terreni a granulometria fine: da 0,00 m a 20,00 m");
    EXPECT_EQ(f.analyze(path, two)["sample"][1]["capitolo"],
              "Perforazione a rotazione a carotaggio continuo. Per ogni metro:");
}

// A mapping saved before the structures existed reads every row on its own, as it always did.
TEST(ImportStruttura, MappingsWithoutStructureReadRowByRow) {
    StruttFixture f;
    const std::string flat = f.file("piatta.csv", kStruttPiatta);
    const Json old = {{"sheet", nullptr},       {"headerRows", 1},   {"colCodice", 0},
                      {"colDescrizione", 1},    {"colUm", 2},        {"colPrezzo", 3},
                      {"colCapitolo", nullptr}, {"colMdo", nullptr}, {"colIntroduzione", nullptr},
                      {"decimal", ","}};
    const Json a = f.analyze(flat, old);
    EXPECT_EQ(a, f.analyze(flat, f.guess(flat)));
    EXPECT_EQ(a["valid"], 2);
    EXPECT_EQ(a["sample"][1]["prezzo"], 1234.5);
    EXPECT_EQ(a["sample"][2]["error"], "prezzo mancante");
    // On a list of two rows an item, the rows stay apart.
    Json righe = f.guess(f.file("continua.csv", kStruttContinua));
    righe.erase("struttura");
    righe.erase("articoliPerRighe");
    EXPECT_EQ(f.analyze(f.file("continua.csv", kStruttContinua), righe)["total"], 7);
    righe["struttura"] = "a blocchi";
    EXPECT_EQ(
        f.b.error(
            "import_analyze",
            Json{{"path", f.file("continua.csv", kStruttContinua)}, {"mapping", righe}}.dump()),
        "invalid args `mapping` for command `import_analyze`: invalid value: `struttura` "
        "\"a blocchi\", expected one of righe, continua, gerarchica");
}

// Real lists price some articles and still list sub-items under them: such a row is an item and
// a heading; a code that only looks like a prefix ("2.1" before "2.10.a") heads nothing.
TEST(ImportStruttura, APricedHeadingIsAnItemAndHeadsItsSubItems) {
    ColumnMapping m;
    m.col_codice = 0;
    m.col_descrizione = 1;
    m.col_prezzo = 2;
    m.struttura = StrutturaRighe::gerarchica;
    auto row = [](const char* code, const char* text, const char* price) {
        RigaFoglio r = {std::string(code), std::string(text)};
        r.push_back(price[0] ? CellaFoglio(std::string(price)) : CellaFoglio());
        return r;
    };
    const std::vector<RigaFoglio> rows = {
        row("2.", "OPERE MURARIE", ""),
        row("2.1", "Muratura in blocchi", "10,00"),
        row("2.1.a", "spessore 12 cm", "12,00"),
        row("2.10.a", "Tramezzo", "8,00"),
    };
    std::vector<std::string> got;
    for (const VoceImportata& v : voci_da_righe(rows, m))
        got.push_back(*v.codice + " | " + v.descrizione + " | " + v.capitolo.value_or("-") + " | " +
                      v.introduzione.value_or("-") + " | " + v.error.value_or("ok"));
    EXPECT_EQ(got, (std::vector<std::string>{
                       "2.1 | Muratura in blocchi | OPERE MURARIE | - | ok",
                       "2.1.a | Muratura in blocchi spessore 12 cm | OPERE MURARIE | Muratura in "
                       "blocchi | ok",
                       "2.10.a | Tramezzo | OPERE MURARIE | - | ok"}));
}

// Headings with a code deeper than the chapters open their items' texts, in capitals or not, and
// the nearest introduces them; a code-less title in capitals stays out; a chapter whose code
// stands again on its article introduces its items with the article's text; a priced item heads
// only the rows whose code comes right after it and extends its own.
TEST(ImportStruttura, CodedHeadingsBelongToTheirItems) {
    ColumnMapping m;
    m.col_codice = 0;
    m.col_descrizione = 1;
    m.col_prezzo = 2;
    m.struttura = StrutturaRighe::gerarchica;
    m.livelli_capitolo = 2;
    auto row = [](const char* code, const char* text, const char* price) {
        RigaFoglio r = {code[0] ? CellaFoglio(std::string(code)) : CellaFoglio(),
                        std::string(text)};
        r.push_back(price[0] ? CellaFoglio(std::string(price)) : CellaFoglio());
        return r;
    };
    const struct {
        const char* nome;
        std::vector<RigaFoglio> rows;
        std::vector<std::string> voci;
    } casi[] = {
        {"a heading in capitals under the chapters",
         {row("6", "CONGLOMERATI - ACCIAI", ""), row("6.01", "CONGLOMERATI CEMENTIZI", ""),
          row("6.01.3", "ADDITIVI PER CEMENTO ARMATO", ""),
          row("6.01.3.1", "Fluidificante accelerante", "1,80"), row("", "PRODOTTI SPECIALI", ""),
          row("6.01.3.2", "Antigelo", "3,67")},
         {"6.01.3.1 | ADDITIVI PER CEMENTO ARMATO Fluidificante accelerante | CONGLOMERATI "
          "CEMENTIZI | ADDITIVI PER CEMENTO ARMATO | ok",
          "6.01.3.2 | ADDITIVI PER CEMENTO ARMATO Antigelo | CONGLOMERATI CEMENTIZI | ADDITIVI "
          "PER CEMENTO ARMATO | ok"}},
        {"a code on the chapter's title and on its article",
         {row("4", "NOLI", ""), row("4.01.1", "NOLI", ""),
          row("4.01.1", "Autocarro ribaltabile", ""), row("4.01.1.a.", "da 14.000 kg", "139,04"),
          row("4.01.1.b.", "da 30.000 kg", "154,93")},
         {"4.01.1.a. | Autocarro ribaltabile da 14.000 kg | NOLI | Autocarro ribaltabile | ok",
          "4.01.1.b. | Autocarro ribaltabile da 30.000 kg | NOLI | Autocarro ribaltabile | ok"}},
        {"a priced item followed by other items heads none of the codes that seem to extend it",
         {row("3", "DEMOLIZIONI", ""), row("3.03", "TRASPORTI", ""),
          row("3.03.7", "Conferimento dei rifiuti:", ""),
          row("3.03.7.a", "cemento a recupero", "13,55"),
          row("3.03.7.b", "mattoni a recupero", "24,84"),
          row("3.03.7.a.1", "guaine bituminose a discarica", "2,26")},
         {"3.03.7.a | Conferimento dei rifiuti: cemento a recupero | TRASPORTI | Conferimento dei "
          "rifiuti: | ok",
          "3.03.7.b | Conferimento dei rifiuti: mattoni a recupero | TRASPORTI | Conferimento dei "
          "rifiuti: | ok",
          "3.03.7.a.1 | Conferimento dei rifiuti: guaine bituminose a discarica | TRASPORTI | "
          "Conferimento dei rifiuti: | ok"}},
    };
    for (const auto& c : casi) {
        std::vector<std::string> got;
        for (const VoceImportata& v : voci_da_righe(c.rows, m))
            got.push_back(v.codice.value_or("-") + " | " + v.descrizione + " | " +
                          v.capitolo.value_or("-") + " | " + v.introduzione.value_or("-") + " | " +
                          v.error.value_or("ok"));
        EXPECT_EQ(got, c.voci) << c.nome;
    }
}

TEST(ImportStruttura, CodesHeadOnlyAtSegmentBoundaries) {
    EXPECT_EQ(chiave_codice("1.01.3.a.1."), "1.01.3.a.1");
    EXPECT_EQ(chiave_codice(" A-01 / 2"), "A.01.2");
    EXPECT_EQ(prefissi_codice("1.01.3.a.1"),
              (std::vector<std::string_view>{"1", "1.01", "1.01.3", "1.01.3.a"}));
    // "1.01.3" is no segment prefix of "1.01.30.1".
    const std::vector<std::string_view> p = prefissi_codice("1.01.30.1");
    EXPECT_EQ(std::ranges::count(p, std::string_view("1.01.3")), 0);
}

// The price cell's text decides: a text of blanks is a missing price; the price in words is
// recognised in its printed forms; a final point or comma before one or two digits is a mark.
TEST(ImportStruttura, PriceTextsReadAsTheListsWriteThem) {
    ColumnMapping m;
    m.col_descrizione = 0;
    m.col_prezzo = 1;
    const RigaFoglio blank = {std::string("Scavo"), std::string("   ")};
    EXPECT_EQ(parse_riga_prezzario(m, blank)->error, "prezzo mancante");
    for (const char* words : {"euro (otto/28)", "Euro (duecentotrentaquattro/50)",
                              "EURO ( ventitré / 5 )", "euro novantanove/00", "euro (otto)"})
        EXPECT_TRUE(prezzo_in_lettere(words)) << words;
    for (const char* not_words : {"euro", "euro (vedi nota)", "euro 12/28", "Europa (otto/28)",
                                  "Scavo a sezione obbligata"})
        EXPECT_FALSE(prezzo_in_lettere(not_words)) << not_words;
    const struct {
        const char* text;
        bool point;
        bool comma;
    } marks[] = {{"8.28", true, false},   {"1234.5", true, false},     {"€ 1 826,34", false, true},
                 {"1.234", false, false}, {"1,234.56 €", true, false}, {"12", false, false},
                 {"15,5 %", false, true}, {".50", false, false}};
    for (const auto& c : marks) {
        EXPECT_EQ(segno_decimale_finale(c.text, '.'), c.point) << c.text;
        EXPECT_EQ(segno_decimale_finale(c.text, ','), c.comma) << c.text;
    }
}

}  // namespace

// The tests the composition runs on every row read in one pass, held against their definitions
// over whole texts: blanks of every kind, accented capitals, letters that change length when
// mapped, bytes that are no character.
TEST(FormePrezzario, RowTestsInOnePassAgreeWithTheirDefinitions) {
    const std::string testi[] = {
        "",
        "   ",
        "Scavo",
        "Scavo di sbancamento",
        "Scavo  di\tsbancamento\n in terreno ",
        "SCAVI E RINTERRI",
        "SCAVI 1.02 - MOVIMENTI",
        "1.02 -",
        "È compreso il trasporto",
        "ÈCCO TUTTO",
        "ÉLITE E VIA",
        "Straße und Weg",
        "STRASSE ß",
        "Opere\xC2\xA0"
        "da\xE2\x80\x83"
        "fabbro in ferro",
        "Voce \xFF rotta \xC3",
        "\xC3\xA0 partire da qui",
        "a b",
        "Ab",
        "Muro\xE2\x80\xAF"
        "in pietra",
    };
    for (const std::string& t : testi) {
        std::string unito;
        for (const std::string_view w : split_white_space(t)) {
            if (!unito.empty()) unito += ' ';
            unito += w;
        }
        EXPECT_EQ(testo_confronto(t), minuscole(unito)) << t;
        EXPECT_EQ(impronta_confronto(t), impronta_confronto(testo_confronto(t))) << t;
        EXPECT_EQ(scritto_in_maiuscole(t), minuscole(t) != t && maiuscole(t) == t) << t;
        EXPECT_EQ(voce_di_testo_proprio(t), inizia_frase(t) && split_white_space(t).size() >= 3)
            << t;
    }
    EXPECT_NE(impronta_confronto("spessore 8 cm"), impronta_confronto("spessore 10 cm"));
}
