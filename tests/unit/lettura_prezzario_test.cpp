#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "command_test_support.h"

namespace {

using cmdtest::Backend;

struct Lettura {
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
    // The stored items: code | description | unit | price | chapter.
    std::vector<std::string> commit(const std::string& path, const Json& mapping) {
        const Json p =
            b.ok_json("import_commit",
                      Json{{"path", path}, {"mapping", mapping}, {"meta", {{"nome", "L"}}}}.dump());
        const std::string rows =
            b.query_text(
                 "SELECT group_concat(x, char(10)) FROM (SELECT coalesce(codice,'-') || "
                 "' | ' || descrizione || ' | ' || coalesce(um,'-') || ' | ' || prezzo || "
                 "' | ' || coalesce(capitolo,'-') AS x FROM voci_prezzo WHERE "
                 "prezzario_id='" +
                 p["id"].get<std::string>() + "' ORDER BY rowid)")
                .value_or("");
        std::vector<std::string> out;
        for (std::size_t at = 0; at < rows.size();) {
            const std::size_t end = std::min(rows.find('\n', at), rows.size());
            out.push_back(rows.substr(at, end - at));
            at = end + 1;
        }
        return out;
    }
};

// Lists in the shapes regional publishers print, each imported with the mapping proposed for it
// unchanged: the proposal, then the stored items.
TEST(LetturaPrezzario, EachListReadsAsPrintedWithTheProposalUnchanged) {
    const Json gerarchica = {{"headerRows", 0},     {"colCodice", 1}, {"colDescrizione", 2},
                             {"colUm", 3},          {"colPrezzo", 4}, {"struttura", "gerarchica"},
                             {"livelliCapitolo", 2}};
    const struct {
        const char* name;
        const char* bytes;
        Json proposal;
        std::vector<std::string> items;
    } cases[] = {
        // The fourth chapter goes from its title to articles, with no second level; a note under
        // a chapter's title; a code standing on a title and on its article.
        {"capitoli.csv",
         ";1;INDAGINI GEOGNOSTICHE;;\n"
         ";;;;\n"
         "A;1.01.;SONDAGGI A ROTAZIONE;;\n"
         "A;1.01.1.;Trasporto dell'attrezzatura;cad;€ 1 826,34\n"
         "A;1.01.2.;Installazione di attrezzatura. Per ogni installazione:;;\n"
         "A;1.01.2.a.;per distanza fino a 300 m;cad;€ 263,12\n"
         ";2;SCAVI E REINTERRI;;\n"
         "A;2.01.;SCAVI PER OPERE;;\n"
         "A;2.01.1.;Scavo a sezione aperta;mc;€ 8,50\n"
         ";3;DEMOLIZIONI;;\n"
         "A;3.01;DEMOLIZIONI TOTALI;;\n"
         "A;3.01.1;Demolizione di fabbricati;mc;€ 12,00\n"
         ";4;NOLI;;\n"
         ";;Tali noli sono da intendersi a freddo.;;\n"
         "A;4.01.1;Escavatore cingolato;;\n"
         "A;4.01.1.a.;da 10 t;ora;€ 80,00\n"
         "A;4.01.2;NOLI DI AUTOCARRI;;\n"
         "A;4.01.2;Autocarro ribaltabile;;\n"
         "A;4.01.2.a. ;da 14.000 kg;ora;€ 139,04\n",
         gerarchica,
         {"1.01.1. | Trasporto dell'attrezzatura | cad | 1826.34 | SONDAGGI A ROTAZIONE",
          "1.01.2.a. | Installazione di attrezzatura. Per ogni installazione: per distanza fino "
          "a 300 m | cad | 263.12 | SONDAGGI A ROTAZIONE",
          "2.01.1. | Scavo a sezione aperta | mc | 8.5 | SCAVI PER OPERE",
          "3.01.1 | Demolizione di fabbricati | mc | 12.0 | DEMOLIZIONI TOTALI",
          "4.01.1.a. | Escavatore cingolato da 10 t | ora | 80.0 | NOLI",
          "4.01.2.a. | Autocarro ribaltabile da 14.000 kg | ora | 139.04 | NOLI DI AUTOCARRI"}},
        // An article continued on two rows without a code; labels over groups of items; an item
        // announcing a list; a title in capitals without a code left out.
        {"continuazioni.csv",
         ";7;CONSOLIDAMENTI;;\n"
         "A;7.01.;MURATURE;;\n"
         "A;7.01.1;Martinetto piatto per murature. Prove dei carichi.;;\n"
         ";;Se si realizza un secondo taglio la prova diviene doppia.;;\n"
         ";;Il prezzo è riferito a ciascuna prova eseguita:;;\n"
         "A;7.01.1.a;martinetto semplice;cad;€ 2 286,61\n"
         ";;;;\n"
         "A;7.01.2;Conferimento dei rifiuti a impianto di recupero;;\n"
         ";;cemento (EER 17 01 01);;\n"
         "A;7.01.2.a;a recupero;ton;€ 13,55\n"
         ";;mattoni (EER 17 01 02);;\n"
         "A;7.01.2.b;a recupero;ton;€ 24,84\n"
         ";;COMPENSI AGGIUNTIVI;;\n"
         "A;7.01.3;Consolidamento di solai in legno, realizzato mediante:;mq;€ 58,21\n"
         ";;a) sostituzione delle tavole;;\n"
         ";;;;\n"
         ";;b) gli ancoraggi;;\n",
         gerarchica,
         {"7.01.1.a | Martinetto piatto per murature. Prove dei carichi. Se si realizza un "
          "secondo taglio la prova diviene doppia. Il prezzo è riferito a ciascuna prova "
          "eseguita: martinetto semplice | cad | 2286.61 | MURATURE",
          "7.01.2.a | Conferimento dei rifiuti a impianto di recupero cemento (EER 17 01 01) a "
          "recupero | ton | 13.55 | MURATURE",
          "7.01.2.b | Conferimento dei rifiuti a impianto di recupero mattoni (EER 17 01 02) a "
          "recupero | ton | 24.84 | MURATURE",
          "7.01.3 | Consolidamento di solai in legno, realizzato mediante: a) sostituzione delle "
          "tavole b) gli ancoraggi | mq | 58.21 | MURATURE"}},
        // The price on the row after the code, with or without a text before it; a priced row
        // without a code under an article; codes written with blanks after them.
        {"prezzo-sotto.csv",
         ";21;CONSOLIDAMENTI;;\n"
         "A;21.01.;SOLAI;;\n"
         "A;21.01.134         ;Rinforzo di solaio con rete;mq;\n"
         ";;;;€ 58,21\n"
         "A;21.01.135         ;Rinforzo di trave in legno;;\n"
         ";;con piatti in acciaio;m;\n"
         ";;;;€ 31,40\n"
         "A;21.01.136;Calcestruzzo leggero con argilla espansa;;\n"
         "A;21.01.136.b;massa volumica 1600 Kg/mc;mc;€ 313,38\n"
         ";;massa volumica 1700 Kg/mc;mc;€ 309,70\n"
         "A;21.01.136.c;massa volumica 1800 Kg/mc;mc;€ 310,57\n",
         gerarchica,
         {"21.01.134 | Rinforzo di solaio con rete | mq | 58.21 | SOLAI",
          "21.01.135 | Rinforzo di trave in legno con piatti in acciaio | m | 31.4 | SOLAI",
          "21.01.136.b | Calcestruzzo leggero con argilla espansa massa volumica 1600 Kg/mc | mc "
          "| 313.38 | SOLAI",
          "21.01.136 | Calcestruzzo leggero con argilla espansa massa volumica 1700 Kg/mc | mc | "
          "309.7 | SOLAI",
          "21.01.136.c | Calcestruzzo leggero con argilla espansa massa volumica 1800 Kg/mc | mc "
          "| 310.57 | SOLAI"}},
        // Every article's price on the row below it, as an item of two rows would have it: only
        // the hierarchical reading keeps the chapters from being items without a price.
        {"sotto-ovunque.csv",
         ";21;CONSOLIDAMENTI;;\n"
         "A;21.01.;SOLAI;;\n"
         "A;21.01.134;Rinforzo di solaio con rete;mq;\n"
         ";;;;€ 58,21\n"
         "A;21.01.135;Rinforzo di trave in legno;m;\n"
         ";;;;€ 31,40\n"
         "A;21.01.136;Cappa collaborante;mq;\n"
         ";;;;€ 22,10\n"
         "A;21.02.;TRAVI;;\n"
         "A;21.02.1;Trave in acciaio;kg;\n"
         ";;;;€ 3,10\n",
         gerarchica,
         {"21.01.134 | Rinforzo di solaio con rete | mq | 58.21 | SOLAI",
          "21.01.135 | Rinforzo di trave in legno | m | 31.4 | SOLAI",
          "21.01.136 | Cappa collaborante | mq | 22.1 | SOLAI",
          "21.02.1 | Trave in acciaio | kg | 3.1 | TRAVI"}},
        // No header, the first heading's code a bare number that reads as an amount: a heading
        // all the same, not a row to skip.
        {"primo-capitolo.csv",
         "1.1;SCAVI;;\n"
         "1.1.1;Scavo di sbancamento;mc;12,50\n"
         "1.1.2;Scavo a sezione obbligata;mc;18,20\n"
         "1.2;MURATURE;;\n"
         "1.2.1;Muratura in mattoni pieni;mq;45,20\n",
         {{"headerRows", 0},
          {"colCodice", 0},
          {"colDescrizione", 1},
          {"colPrezzo", 3},
          {"struttura", "gerarchica"}},
         {"1.1.1 | Scavo di sbancamento | mc | 12.5 | SCAVI",
          "1.1.2 | Scavo a sezione obbligata | mc | 18.2 | SCAVI",
          "1.2.1 | Muratura in mattoni pieni | mq | 45.2 | MURATURE"}},
        // Whole euros written in words, in every case and form.
        {"lettere.csv",
         "TARIFFA;DESCRIZIONE dell'ARTICOLO;Unità di misura;Prezzo\n"
         "A.01.001;Scavo di sbancamento;;\n"
         ";euro (quattrocentosettanta);m³;470.00\n"
         "A.01.002;Trasporto a rifiuto;;\n"
         ";EURO (ZERO);m³;0.00\n"
         "A.01.003;Calcestruzzo per strutture;;\n"
         ";Euro duecentotrentaquattro/50;m³;234.50\n"
         "A.01.004;Ferro tondo;;\n"
         ";euro (otto/28);kg;8.82\n",
         {{"headerRows", 1},
          {"colCodice", 0},
          {"colDescrizione", 1},
          {"colPrezzo", 3},
          {"decimal", "."},
          {"struttura", "continua"}},
         {"A.01.001 | Scavo di sbancamento | m³ | 470.0 | -",
          "A.01.002 | Trasporto a rifiuto | m³ | 0.0 | -",
          "A.01.003 | Calcestruzzo per strutture | m³ | 234.5 | -",
          "A.01.004 | Ferro tondo | kg | 8.82 | -"}},
        // No header, codes that read as numbers.
        {"numeri.csv",
         "01;OPERE EDILI;;\n"
         "01.001;Scavo di sbancamento;mc;12,50\n"
         "01.002;Scavo a sezione obbligata;mc;18,20\n"
         "1.1;Muratura in mattoni pieni;mq;45,20\n"
         "1.2;Muratura in blocchi;mq;38,10\n"
         "001;Tramezzo in laterizio;mq;24,90\n"
         "002;Intonaco civile;mq;18,00\n",
         {{"headerRows", 0},
          {"colCodice", 0},
          {"colDescrizione", 1},
          {"colUm", 2},
          {"colPrezzo", 3}},
         {"01.001 | Scavo di sbancamento | mc | 12.5 | OPERE EDILI",
          "01.002 | Scavo a sezione obbligata | mc | 18.2 | OPERE EDILI",
          "1.1 | Muratura in mattoni pieni | mq | 45.2 | -",
          "1.2 | Muratura in blocchi | mq | 38.1 | -",
          "001 | Tramezzo in laterizio | mq | 24.9 | -", "002 | Intonaco civile | mq | 18.0 | -"}},
        // No header, a running number before codes that read as numbers: the running number is
        // neither the code nor the price, the codes are not the price.
        {"progressivo.csv",
         "1;01;OPERE EDILI;;\n"
         "2;01.001;Scavo di sbancamento;mc;12,50\n"
         "3;01.002;Scavo a sezione obbligata;mc;18,20\n"
         "4;1.1;Muratura in mattoni pieni;mq;45,20\n"
         "5;1.2;Muratura in blocchi;mq;38,10\n"
         "6;001;Tramezzo in laterizio;mq;24,90\n"
         "7;002;Intonaco civile;mq;18,00\n",
         {{"headerRows", 0},
          {"colCodice", 1},
          {"colDescrizione", 2},
          {"colUm", 3},
          {"colPrezzo", 4}},
         {"01.001 | Scavo di sbancamento | mc | 12.5 | OPERE EDILI",
          "01.002 | Scavo a sezione obbligata | mc | 18.2 | OPERE EDILI",
          "1.1 | Muratura in mattoni pieni | mq | 45.2 | -",
          "1.2 | Muratura in blocchi | mq | 38.1 | -",
          "001 | Tramezzo in laterizio | mq | 24.9 | -", "002 | Intonaco civile | mq | 18.0 | -"}},
        // A title that names the description above the header: read with the title as header,
        // the codes would be the descriptions; only the reading tells the real header.
        {"titolo.csv",
         "Descrizione dei lavori: scuola media\n"
         "Codice;Descrizione;UM;Prezzo\n"
         "E.01;Scavo di sbancamento;mc;12,50\n"
         "E.02;Muratura in mattoni pieni;mq;45,20\n"
         "E.03;Intonaco civile;mq;18,00\n",
         {{"headerRows", 2},
          {"colCodice", 0},
          {"colDescrizione", 1},
          {"colUm", 2},
          {"colPrezzo", 3}},
         {"E.01 | Scavo di sbancamento | mc | 12.5 | -",
          "E.02 | Muratura in mattoni pieni | mq | 45.2 | -",
          "E.03 | Intonaco civile | mq | 18.0 | -"}},
        // Prices with the decimal point and one written with a comma: one unusual row does not
        // turn the mark of all the others (it alone is read a hundred times off, and flagged).
        {"decimali.csv",
         "Codice;Descrizione;UM;Prezzo\n"
         "B.01;Muratura in mattoni pieni;m²;45.20\n"
         "B.02;Intonaco civile;m²;12.50\n"
         "B.03;Tinteggiatura;m²;6.10\n"
         "B.04;Zoccolino in legno;m;1,5\n",
         {{"headerRows", 1}, {"colCodice", 0}, {"colPrezzo", 3}, {"decimal", "."}},
         {"B.01 | Muratura in mattoni pieni | m² | 45.2 | -",
          "B.02 | Intonaco civile | m² | 12.5 | -", "B.03 | Tinteggiatura | m² | 6.1 | -",
          "B.04 | Zoccolino in legno | m | 15.0 | -"}},
        // Fields separated by "|" under a title line, commas inside the texts.
        {"barre-titolo.csv",
         "Prezzario regionale 2024\n"
         "Codice|Descrizione|U.M.|Prezzo\n"
         "B.01|Muratura, in mattoni pieni|m²|45,20\n"
         "B.02|Intonaco civile, liscio, a due strati|m²|12,50\n",
         {{"headerRows", 2},
          {"colCodice", 0},
          {"colDescrizione", 1},
          {"colUm", 2},
          {"colPrezzo", 3}},
         {"B.01 | Muratura, in mattoni pieni | m² | 45.2 | -",
          "B.02 | Intonaco civile, liscio, a due strati | m² | 12.5 | -"}},
        // Fields separated by "|", commas inside the texts.
        {"barre.csv",
         "Codice|Descrizione|U.M.|Prezzo\n"
         "B.01|Muratura, in mattoni pieni|m²|45,20\n"
         "B.02|Intonaco civile, liscio|m²|12,50\n"
         "B.03|Tinteggiatura, due mani|m²|6,10\n",
         {{"headerRows", 1},
          {"colCodice", 0},
          {"colDescrizione", 1},
          {"colUm", 2},
          {"colPrezzo", 3}},
         {"B.01 | Muratura, in mattoni pieni | m² | 45.2 | -",
          "B.02 | Intonaco civile, liscio | m² | 12.5 | -",
          "B.03 | Tinteggiatura, due mani | m² | 6.1 | -"}},
    };
    for (const auto& c : cases) {
        Lettura f;
        const std::string path = f.file(c.name, c.bytes);
        const Json proposal = f.guess(path);
        for (const auto& [key, value] : c.proposal.items())
            EXPECT_EQ(proposal[key], value) << c.name << " " << key << ": " << proposal.dump();
        EXPECT_EQ(f.commit(path, proposal), c.items) << c.name;
    }
}

// The analysis says where the reading may be wrong: invalid rows with their line and reason,
// the items that took text from headings and from continuation rows, prices in words that
// disagree, descriptions too long to be an item.
TEST(LetturaPrezzario, AnalysisListsInvalidRowsAndWhereTextsCameFrom) {
    Lettura f;
    const std::string lungo(16'001, 'x');
    const std::string path = f.file("analisi.csv",
                                    ";1;SCAVI;;\n"
                                    "A;1.01;SCAVI A MANO;;\n"
                                    "A;1.01.1;Scavo a mano. Per ogni metro:;;\n"
                                    ";;Compreso il carico sul mezzo.;;\n"
                                    "A;1.01.1.a;fino a 2 m;mc;€ 40,00\n"
                                    "A;1.01.2;Scavo in roccia;mc;\n"
                                    "A;1.01.3;" +
                                        lungo +
                                        ";;\n"
                                        "A;1.01.3.a;fino a 2 m;mc;€ 40,00\n"
                                        "A;1.01.4;Scavo a macchina;mc;€ 9,00\n"
                                        ";;euro (nove/50);;\n");
    const Json a = f.analyze(path, f.guess(path));
    EXPECT_EQ(a["total"], 4) << a.dump();
    EXPECT_EQ(a["valid"], 2);
    EXPECT_EQ(a["daIntestazioni"], 2);
    EXPECT_EQ(a["daContinuazione"], 1);
    EXPECT_EQ(a["prezziInLettereDiversi"], 1);
    EXPECT_EQ(a["nonValide"],
              Json::parse(R"j([{"riga":6,"codice":"1.01.2","errore":"prezzo mancante"},)j"
                          R"j({"riga":8,"codice":"1.01.3.a",)j"
                          R"j("errore":"testo della voce troppo lungo (16012 caratteri)"}])j"));
}

// Headers as people write them, in English, and lists with no header at all: the labour and the
// chapter are read where a column holds them, as under the Italian headers; a column the same
// on every row, or a second column of figures beside the labour's, names neither.
TEST(LetturaPrezzario, LabourAndChapterReadUnderAnyHeaderOrNone) {
    const struct {
        const char* name;
        const char* bytes;
        std::vector<std::string> items;  // code | text | unit | price | labour | chapter
    } cases[] = {
        {"english.csv",
         "Code,Description,Unit,Unit price (€),Labour %,Chapter\n"
         "01.A01.001,Excavation by machine,m³,8.63,20.5,EARTHWORKS\n"
         "01.A01.002,Excavation by hand,m³,42.10,85,EARTHWORKS\n"
         "02.B01.001,Brick wall 12 cm,m²,45.00,40,MASONRY\n"
         "02.B01.002,Brick wall 25 cm,m²,60.00,38,MASONRY\n",
         {"01.A01.001 | Excavation by machine | m³ | 8.63 | 20.5 | EARTHWORKS",
          "01.A01.002 | Excavation by hand | m³ | 42.1 | 85.0 | EARTHWORKS",
          "02.B01.001 | Brick wall 12 cm | m² | 45.0 | 40.0 | MASONRY",
          "02.B01.002 | Brick wall 25 cm | m² | 60.0 | 38.0 | MASONRY"}},
        // No header, the price before the unit, the labour share then the chapter.
        {"senza_intestazione.csv",
         "01.A01.001;Scavo di sbancamento con mezzi meccanici;8,63;m³;20,50;SCAVI E RINTERRI\n"
         "01.A01.002;Scavo a sezione obbligata a mano;42,10;m³;85,00;SCAVI E RINTERRI\n"
         "01.A01.003;Rinterro con materiale di scavo;6,20;m³;30,00;SCAVI E RINTERRI\n"
         "02.B01.001;Muratura in blocchi di laterizio 12 cm;45,00;m²;40,00;MURATURE\n"
         "02.B01.002;Muratura in blocchi di laterizio 25 cm;60,00;m²;38,00;MURATURE\n"
         "02.B01.003;Muratura in pietrame;98,00;m³;55,00;MURATURE\n",
         {"01.A01.001 | Scavo di sbancamento con mezzi meccanici | m³ | 8.63 | 20.5 | SCAVI E "
          "RINTERRI",
          "01.A01.002 | Scavo a sezione obbligata a mano | m³ | 42.1 | 85.0 | SCAVI E RINTERRI",
          "01.A01.003 | Rinterro con materiale di scavo | m³ | 6.2 | 30.0 | SCAVI E RINTERRI",
          "02.B01.001 | Muratura in blocchi di laterizio 12 cm | m² | 45.0 | 40.0 | MURATURE",
          "02.B01.002 | Muratura in blocchi di laterizio 25 cm | m² | 60.0 | 38.0 | MURATURE",
          "02.B01.003 | Muratura in pietrame | m³ | 98.0 | 55.0 | MURATURE"}},
        // No header: the part's letter on every row is no chapter, and two columns of figures
        // beside the price cannot tell which is the labour.
        {"due_figure.csv",
         "A;01.001;Scavo a mano;m³;42,10;85,00;1,05\n"
         "A;01.002;Scavo a macchina;m³;8,63;20,00;0,22\n"
         "A;01.003;Rinterro;m³;6,20;30,00;0,16\n"
         "A;01.004;Trasporto a discarica;m³;12,40;25,00;0,31\n",
         {"01.001 | Scavo a mano | m³ | 42.1 | 0.0 | -",
          "01.002 | Scavo a macchina | m³ | 8.63 | 0.0 | -",
          "01.003 | Rinterro | m³ | 6.2 | 0.0 | -",
          "01.004 | Trasporto a discarica | m³ | 12.4 | 0.0 | -"}},
    };
    for (const auto& c : cases) {
        Lettura f;
        const std::string path = f.file(c.name, c.bytes);
        const Json proposta = f.guess(path);
        const Json p = f.b.ok_json(
            "import_commit",
            Json{{"path", path}, {"mapping", proposta}, {"meta", {{"nome", "L"}}}}.dump());
        const std::string rows =
            f.b.query_text(
                   "SELECT group_concat(x, char(10)) FROM (SELECT coalesce(codice,'-') "
                   "|| ' | ' || descrizione || ' | ' || coalesce(um,'-') || ' | ' || "
                   "prezzo || ' | ' || incidenza_mdo || ' | ' || coalesce(capitolo,'-') "
                   "AS x FROM voci_prezzo WHERE prezzario_id='" +
                   p["id"].get<std::string>() + "' ORDER BY rowid)")
                .value_or("");
        std::string attese;
        for (const std::string& v : c.items) attese += (attese.empty() ? "" : "\n") + v;
        EXPECT_EQ(rows, attese) << c.name << ": " << proposta.dump();
    }
}

// The sample shows the first items of each chapter, not the first rows of the file.
TEST(LetturaPrezzario, SampleSpreadsOverTheChapters) {
    Lettura f;
    std::string csv;
    for (int cap = 1; cap <= 5; ++cap) {
        csv += ";" + std::to_string(cap) + ";CAPITOLO " + std::to_string(cap) + ";;\n";
        for (int i = 1; i <= 30; ++i)
            csv += "A;" + std::to_string(cap) + "." + std::to_string(i) + ";Voce " +
                   std::to_string(i) + ";cad;€ 1,00\n";
    }
    const std::string path = f.file("capitoli.csv", csv);
    const Json m = f.guess(path);
    const Json a = f.analyze(path, m);
    ASSERT_EQ(a["sample"].size(), 40u) << m.dump();
    EXPECT_EQ(a["sample"][0]["codice"], "1.1") << m.dump();
    EXPECT_EQ(a["sample"][39]["codice"], "5.8");
    EXPECT_EQ(a["sample"][8]["codice"], "2.1");
}

// A whole regional list, as published: the proposal as it is reads every priced code.
TEST(LetturaPrezzario, TheRegionalListReadsWithTheProposal) {
    Lettura f;
    const std::string path =
        std::string(TARVOMELIN_SOURCE_DIR) + "/tests/fixtures/listini/lazio_2023_A.csv";
    const Json m = f.guess(path);
    EXPECT_EQ(m["headerRows"], 0) << m.dump();
    EXPECT_EQ(m["struttura"], "gerarchica");
    EXPECT_EQ(m["livelliCapitolo"], 2);
    const Json a = f.analyze(path, m);
    EXPECT_GE(a["valid"], 2857) << a["invalid"];
    std::set<std::string> capitoli;
    for (const Json& v : a["sample"]) capitoli.insert(v["capitolo"].get<std::string>());
    EXPECT_GE(capitoli.size(), 10u);
    f.commit(path, m);
    EXPECT_EQ(f.b.query_text("SELECT descrizione || ' | ' || capitolo || ' | ' || prezzo || ' | ' "
                             "|| um FROM voci_prezzo WHERE codice = '1.01.2.a.'"),
              "Installazione di attrezzatura per sondaggio, a rotazione in corrispondenza di "
              "ciascun punto di perforazione, su aree accessibili alle attrezzature di "
              "perforazione, compreso l’onere per lo spostamento da un foro al successivo. È "
              "compreso quanto occorre per dare l’installazione completa. Per ogni installazione "
              "compresa la prima e l’ultima: per distanza fino a 300 m | SONDAGGI GEOGNOSTICI A "
              "ROTAZIONE | 263.12 | cad");
    // Coded headings under the chapters open their items, in capitals or not; the article of a
    // chapter's code introduces its items; a priced item heads no later sub-item.
    const auto voce = [&](const char* codice) {
        return f.b
            .query_text(
                "SELECT descrizione || ' | ' || capitolo || ' | ' || "
                "coalesce(introduzione, '-') FROM voci_prezzo WHERE trim(codice) = '" +
                std::string(codice) + "'")
            .value_or("");
    };
    EXPECT_EQ(voce("6.01.3.1"),
              "ADDITIVI PER CEMENTO ARMATO Fluidificante accelerante per calcestruzzi | "
              "CONGLOMERATI CEMENTIZI | ADDITIVI PER CEMENTO ARMATO");
    EXPECT_EQ(voce("4.01.1.a."),
              "Autocarro ribaltabile da 14.000 kg | NOLI | Autocarro ribaltabile");
    EXPECT_TRUE(voce("3.03.7.a.1").starts_with("Costo per il conferimento dei rifiuti"))
        << voce("3.03.7.a.1");
    EXPECT_EQ(voce("3.03.7.a.1").find("a recupero"), std::string::npos) << voce("3.03.7.a.1");
}

}  // namespace
