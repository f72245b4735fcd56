// Texts and chapters composed by the list's own structure, and the check that holds every
// composed text against the codes: small lists in the shapes publishers print, each imported with
// the proposal unchanged and its stored items compared field by field; the check over wrong
// compositions, and over right ones where it must stay silent.
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "cartelle_test_support.h"
#include "command_test_support.h"
#include "foglio/biff_comune.h"
#include "foglio/controllo_composizione.h"
#include "foglio/struttura_prezzario.h"
#include "foglio/testi_a_pezzi.h"

namespace {

using cmdtest::Backend;

// An item as stored: code | text | unit | price | chapter.
std::vector<std::string> salvate(Backend& b, const std::string& path, const Json& mapping) {
    const Json p =
        b.ok_json("import_commit",
                  Json{{"path", path}, {"mapping", mapping}, {"meta", {{"nome", "L"}}}}.dump());
    const std::string rows =
        b.query_text(
             "SELECT group_concat(x, char(30)) FROM (SELECT coalesce(codice,'') || ' | ' "
             "|| descrizione || ' | ' || coalesce(um,'') || ' | ' || printf('%.2f', "
             "prezzo) || ' | ' || coalesce(capitolo,'') AS x FROM voci_prezzo WHERE "
             "prezzario_id='" +
             p.value("id", std::string()) + "' ORDER BY rowid)")
            .value_or("");
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < rows.size()) {
        const std::size_t end = std::min(rows.find('\x1E', at), rows.size());
        out.push_back(rows.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// The keys of the signs the composition check gives.
const std::set<std::string> kChiaviComposizione = {
    "testoAltroGruppo",    "intestazioneInCoda", "capitoloSopraTitolo", "capitoloArticolo",
    "continuazioneTitolo", "titoloInTesta",      "rigaScartata",        "composizioneDubbia"};

Json segnali_composizione(const Json& analisi) {
    Json out = Json::array();
    for (const Json& s : analisi["segnali"])
        if (kChiaviComposizione.contains(s["chiave"].get<std::string>())) out.push_back(s);
    return out;
}

// A cell of a workbook row: a text, a number, a text merged down over `giu` more rows.
struct Cella {
    std::string testo;
    std::optional<double> numero;
    std::size_t giu = 0;
};
using Righe = std::vector<std::vector<Cella>>;

// `fondo`: every cell filled with a light colour, as a whole sheet may be.
void scrivi_xlsx(const std::string& path, const Righe& righe, bool fondo) {
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Elenco");
    lxw_format* chiaro = nullptr;
    if (fondo) {
        chiaro = workbook_add_format(wb);
        format_set_bg_color(chiaro, 0xF2F2F2);
        format_set_pattern(chiaro, LXW_PATTERN_SOLID);
    }
    for (std::size_t r = 0; r < righe.size(); ++r)
        for (std::size_t c = 0; c < righe[r].size(); ++c) {
            const Cella& x = righe[r][c];
            if (x.giu > 0 && x.numero) {
                worksheet_merge_range(ws, r, c, r + x.giu, c, "", chiaro);
                worksheet_write_number(ws, r, c, *x.numero, chiaro);
            } else if (x.giu > 0) {
                worksheet_merge_range(ws, r, c, r + x.giu, c, x.testo.c_str(), chiaro);
            } else if (x.numero) {
                worksheet_write_number(ws, r, c, *x.numero, chiaro);
            } else if (!x.testo.empty()) {
                worksheet_write_string(ws, r, c, x.testo.c_str(), chiaro);
            } else if (fondo) {
                worksheet_write_blank(ws, r, c, chiaro);
            }
        }
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
}

// CSV rows ";"-separated, a cell per field.
Righe da_csv(const std::string& csv) {
    Righe out;
    std::size_t at = 0;
    while (at < csv.size()) {
        const std::size_t end = std::min(csv.find('\n', at), csv.size());
        std::vector<Cella> riga;
        std::size_t k = at;
        for (;;) {
            const std::size_t e = std::min(csv.find(';', k), end);
            const std::string campo = csv.substr(k, e - k);
            // A price: a number cell.
            if (!campo.empty() && campo.find_first_not_of("0123456789,") == std::string::npos &&
                campo.find(',') != std::string::npos) {
                std::string punto = campo;
                punto[punto.find(',')] = '.';
                riga.push_back({"", std::stod(punto)});
            } else {
                riga.push_back({campo, std::nullopt});
            }
            if (e >= end) break;
            k = e + 1;
        }
        out.push_back(std::move(riga));
        at = end + 1;
    }
    return out;
}

// Articles printed as texts without a code above their variants, then single items with texts of
// their own: only the article's variants take its text.
const std::string kArticoliESingole =
    "PARTE E - IMPIANTI TECNOLOGICI;;;\n"
    ";;;\n"
    "E01. IMPIANTI IDRO-SANITARI;;;\n"
    ";TUBAZIONI E POZZETTI;;\n"
    ";Tubo in acciaio senza saldatura zincato a caldo, filettato e con manicotto, posto in "
    "opera:;;\n"
    "E01001;serie leggera:;;\n"
    "E01001a;diametro nominale 3/8\";m;10,72\n"
    "E01001b;diametro nominale 1/2\";m;15,34\n"
    "E01002;serie media:;;\n"
    "E01002a;diametro nominale 3/8\";m;12,10\n"
    "E01002b;diametro nominale 1/2\";m;16,20\n"
    ";Tubi inclinometrici in alluminio, installati in foro di sondaggio, compresi i "
    "manicotti:;;\n"
    "A01007a;diametro 60 mm;m;20,00\n"
    "A01007b;diametro 80 mm;m;25,00\n"
    "A01008;Pozzetti di protezione in acciaio per tubi inclinometrici;cad;80,00\n"
    "A01009;Lettura inclinometrica con sonda biassiale;cad;120,00\n"
    ";Scavo a sezione obbligata eseguito con mezzi meccanici:;;\n"
    "A02001a;in terreni sciolti;m3;8,00\n"
    "A02001b;in roccia tenera;m3;12,00\n"
    "A02002;Rinterro con materiale di risulta;m3;4,00\n";

const std::vector<std::string> kArticoliESingoleAttese = {
    "E01001a | Tubo in acciaio senza saldatura zincato a caldo, filettato e con manicotto, posto "
    "in opera: serie leggera: diametro nominale 3/8\" | m | 10.72 | TUBAZIONI E POZZETTI",
    "E01001b | Tubo in acciaio senza saldatura zincato a caldo, filettato e con manicotto, posto "
    "in opera: serie leggera: diametro nominale 1/2\" | m | 15.34 | TUBAZIONI E POZZETTI",
    "E01002a | Tubo in acciaio senza saldatura zincato a caldo, filettato e con manicotto, posto "
    "in opera: serie media: diametro nominale 3/8\" | m | 12.10 | TUBAZIONI E POZZETTI",
    "E01002b | Tubo in acciaio senza saldatura zincato a caldo, filettato e con manicotto, posto "
    "in opera: serie media: diametro nominale 1/2\" | m | 16.20 | TUBAZIONI E POZZETTI",
    "A01007a | Tubi inclinometrici in alluminio, installati in foro di sondaggio, compresi i "
    "manicotti: diametro 60 mm | m | 20.00 | TUBAZIONI E POZZETTI",
    "A01007b | Tubi inclinometrici in alluminio, installati in foro di sondaggio, compresi i "
    "manicotti: diametro 80 mm | m | 25.00 | TUBAZIONI E POZZETTI",
    "A01008 | Pozzetti di protezione in acciaio per tubi inclinometrici | cad | 80.00 | "
    "TUBAZIONI E POZZETTI",
    "A01009 | Lettura inclinometrica con sonda biassiale | cad | 120.00 | TUBAZIONI E POZZETTI",
    "A02001a | Scavo a sezione obbligata eseguito con mezzi meccanici: in terreni sciolti | m3 | "
    "8.00 | TUBAZIONI E POZZETTI",
    "A02001b | Scavo a sezione obbligata eseguito con mezzi meccanici: in roccia tenera | m3 | "
    "12.00 | TUBAZIONI E POZZETTI",
    "A02002 | Rinterro con materiale di risulta | m3 | 4.00 | TUBAZIONI E POZZETTI",
};

// Articles' texts on rows without a code under coded chapter rows: each the text of the level
// its items' codes skip.
const std::string kArticoliSottoCapitoli =
    "Codice;Descrizione;U.M.;Prezzo\n"
    "1;OPERE EDILI;;\n"
    "1.01;SCAVI E RINTERRI;;\n"
    ";Scavo a sezione aperta eseguito con mezzi meccanici, compreso il carico sui mezzi di "
    "trasporto.;;\n"
    "1.01.1.a;in terreni sciolti;m3;8,00\n"
    "1.01.1.b;in roccia tenera;m3;12,00\n"
    ";Rinterro di cavi con materiale proveniente dagli scavi, compreso il costipamento a "
    "strati.;;\n"
    "1.01.2.a;eseguito a mano;m3;20,00\n"
    "1.01.2.b;eseguito con mezzi meccanici;m3;6,00\n"
    "1.02;MURATURE;;\n"
    ";Muratura in mattoni pieni e malta bastarda, per opere in elevazione.;;\n"
    "1.02.1.a;spessore una testa;m2;40,00\n"
    "1.02.1.b;spessore due teste;m2;75,00\n";

const std::vector<std::string> kArticoliSottoCapitoliAttese = {
    "1.01.1.a | Scavo a sezione aperta eseguito con mezzi meccanici, compreso il carico sui mezzi "
    "di trasporto. in terreni sciolti | m3 | 8.00 | SCAVI E RINTERRI",
    "1.01.1.b | Scavo a sezione aperta eseguito con mezzi meccanici, compreso il carico sui mezzi "
    "di trasporto. in roccia tenera | m3 | 12.00 | SCAVI E RINTERRI",
    "1.01.2.a | Rinterro di cavi con materiale proveniente dagli scavi, compreso il costipamento "
    "a strati. eseguito a mano | m3 | 20.00 | SCAVI E RINTERRI",
    "1.01.2.b | Rinterro di cavi con materiale proveniente dagli scavi, compreso il costipamento "
    "a strati. eseguito con mezzi meccanici | m3 | 6.00 | SCAVI E RINTERRI",
    "1.02.1.a | Muratura in mattoni pieni e malta bastarda, per opere in elevazione. spessore una "
    "testa | m2 | 40.00 | MURATURE",
    "1.02.1.b | Muratura in mattoni pieni e malta bastarda, per opere in elevazione. spessore due "
    "teste | m2 | 75.00 | MURATURE",
};

// Items exported row by row: each text goes on over rows without a code, cut mid-sentence.
const std::string kContinuazioni =
    "Codice;Descrizione;U.M.;Prezzo\n"
    ";SERRAMENTI;;\n"
    "12.01;Porta tagliafuoco REI 120 a un battente in acciaio zincato, con maniglione antipanico "
    "e larghezza;cad;450,00\n"
    ";600 mm e guide al pavimento, compresa la posa in opera e ogni onere per dare il;;\n"
    ";lavoro finito a regola d'arte.;;\n"
    "12.02;Porta interna in legno tamburato liscio, con telaio e coprifili in legno massello, "
    "luce netta di;cad;210,00\n"
    ";800 x 2100 mm.;;\n"
    "12.03;Maniglia in ottone cromato per porte interne;cad;25,00\n"
    "12.04;Serratura di sicurezza a cilindro europeo, con defender antitrapano, montata su porta "
    "esistente in;cad;130,00\n"
    ";legno o metallo, compresi gli adattamenti del vano della serratura,;;\n"
    ";le viti e i fissaggi;;\n"
    ";PAVIMENTI;;\n"
    "13.01;Pavimento in piastrelle di gres porcellanato posate con collante;m2;38,00\n";

const std::vector<std::string> kContinuazioniAttese = {
    "12.01 | Porta tagliafuoco REI 120 a un battente in acciaio zincato, con maniglione "
    "antipanico e larghezza 600 mm e guide al pavimento, compresa la posa in opera e ogni onere "
    "per dare il lavoro finito a regola d'arte. | cad | 450.00 | SERRAMENTI",
    "12.02 | Porta interna in legno tamburato liscio, con telaio e coprifili in legno massello, "
    "luce netta di 800 x 2100 mm. | cad | 210.00 | SERRAMENTI",
    "12.03 | Maniglia in ottone cromato per porte interne | cad | 25.00 | SERRAMENTI",
    "12.04 | Serratura di sicurezza a cilindro europeo, con defender antitrapano, montata su "
    "porta esistente in legno o metallo, compresi gli adattamenti del vano della serratura, le "
    "viti e i fissaggi | cad | 130.00 | SERRAMENTI",
    "13.01 | Pavimento in piastrelle di gres porcellanato posate con collante | m2 | 38.00 | "
    "PAVIMENTI",
};

// Codes that say nothing of nesting ("001", "002"): chapter titles in mixed case on rows of their
// own, each over items with texts of their own, and an article's text over the items that go on
// with it; the titles name the chapters, the article's text opens its items alone.
const std::string kCodiciMuti =
    "Codice;Descrizione;U.M.;Prezzo\n"
    ";Scavi e movimenti di terra;;\n"
    "001;Scavo di sbancamento eseguito con mezzi meccanici;m3;8,00\n"
    "002;Scavo a sezione obbligata fino a 2 m di profondit\u00e0;m3;12,00\n"
    "003;Rinterro con materiale di risulta;m3;4,00\n"
    ";Murature e tramezzi;;\n"
    ";Muratura in mattoni pieni e malta bastarda, per opere in elevazione:;;\n"
    "004;spessore una testa;m2;40,00\n"
    "005;spessore due teste;m2;75,00\n"
    "006;Tramezzo in laterizio forato da 8 cm;m2;28,00\n"
    ";Intonaci e rasature;;\n"
    "007;Intonaco civile per interni con malta bastarda;m2;18,40\n"
    "008;Rasatura a gesso su intonaco esistente;m2;9,00\n";

const std::vector<std::string> kCodiciMutiAttese = {
    "001 | Scavo di sbancamento eseguito con mezzi meccanici | m3 | 8.00 | Scavi e movimenti di "
    "terra",
    "002 | Scavo a sezione obbligata fino a 2 m di profondit\u00e0 | m3 | 12.00 | Scavi e "
    "movimenti di terra",
    "003 | Rinterro con materiale di risulta | m3 | 4.00 | Scavi e movimenti di terra",
    "004 | Muratura in mattoni pieni e malta bastarda, per opere in elevazione: spessore una "
    "testa | m2 | 40.00 | Murature e tramezzi",
    "005 | Muratura in mattoni pieni e malta bastarda, per opere in elevazione: spessore due "
    "teste | m2 | 75.00 | Murature e tramezzi",
    "006 | Tramezzo in laterizio forato da 8 cm | m2 | 28.00 | Murature e tramezzi",
    "007 | Intonaco civile per interni con malta bastarda | m2 | 18.40 | Intonaci e rasature",
    "008 | Rasatura a gesso su intonaco esistente | m2 | 9.00 | Intonaci e rasature",
};

// Variants whose properties are listed on rows of their own under them, in groups whose first
// variant no label heads: the rows go on with the variant above, between two variants and at the
// group's end before a blank row and a new article, and so does a note a blank row sets apart
// from the next item; a group whose first variant a label heads keeps a label over each of its
// series, and so does a group whose variants repeat the texts of those above a row ("spessore 8
// cm" again after "con pannelli idrorepellenti"), or whose row between variants is a title.
const std::string kProprieta =
    "Codice;Descrizione;U.M.;Prezzo\n"
    "3;DEMOLIZIONI E TRASPORTI;;\n"
    "3.03;CONFERIMENTI A DISCARICA;;\n"
    "3.03.7;Costo per il conferimento dei rifiuti a impianto di recupero o discarica "
    "autorizzata;;\n"
    ";cemento  (EER 17 01 01);;\n"
    "3.03.7.a;a recupero;t;13,55\n"
    ";mattoni  (EER 17 01 02);;\n"
    "3.03.7.b;a recupero;t;24,84\n"
    "3.03.7.c;non recuperabile a discarica di inerti;t;32,62\n"
    ";;;\n"
    "9;MURATURE;;\n"
    "9.05;TRAMEZZATURE;;\n"
    "9.05.1;Tramezzature in pannelli di gesso, comprese le stuccature dei giunti:;;\n"
    "9.05.1.a;spessore   8 cm;m2;38,92\n"
    "9.05.1.b;spessore 10 cm;m2;46,71\n"
    ";con pannelli idrorepellenti a basso assorbimento di umidit\u00e0;;\n"
    "9.05.1.c;spessore   8 cm;m2;47,68\n"
    "9.05.1.d;spessore 10 cm;m2;50,60\n"
    ";;;\n"
    "10;IMPERMEABILIZZAZIONI;;\n"
    "10.01;STRATI SEPARATORI;;\n"
    "10.01.18;Strato separatore posato a secco sulle impermeabilizzazioni, costituito da:;;\n"
    "10.01.18.a;telo in polietilene da 0,2 mm;m2;3,11\n"
    "10.01.18.b;geotessile nontessuto da 200 g/mq;m2;3,41\n"
    ";resistenza a trazione >= 13kN/m;;\n"
    "10.01.18.c;geotessile nontessuto da 250 g/mq;m2;4,20\n"
    ";resistenza a trazione >= 17kN/m;;\n"
    ";allungamento al carico massimo >= 50%;;\n"
    "10.01.18.d;Velo di vetro da gr/mq 50 spessore mm 0,5;m2;3,50\n"
    "10.01.18.e;geotessile nontessuto da 300 g/mq;m2;5,55\n"
    ";resistenza a trazione >= 21kN/m;;\n"
    ";permeabilit\u00e0 all'acqua perpendicolare al piano >= 0,001 m/s;;\n"
    ";;;\n"
    "10.01.19;Strato di separazione in PVC semirigido posato a secco;m2;18,49\n"
    "10.01.20;Trattamento dei ferri d'armatura con prodotto passivante, dato a pennello.;m2;"
    "33,48\n"
    ";Per unit\u00e0 di superficie di struttura trattata;;\n"
    ";;;\n"
    "10.01.21;Riprofilatura con malta cementizia a ritiro controllato.;m2;63,76\n"
    "10.01.22;Massetto in calcestruzzo alleggerito, dato in opera:;;\n"
    "10.01.22.a;spessore fino a 4 cm;m2;12,00\n"
    "10.01.22.b;per ogni cm in pi\u00f9;m2;2,50\n"
    ";Con rete elettrosaldata;;\n"
    "10.01.22.c;spessore fino a 5 cm;m2;16,00\n";

const std::string kConferimento =
    "Costo per il conferimento dei rifiuti a impianto di recupero o discarica autorizzata ";
const std::string kTramezzo =
    "Tramezzature in pannelli di gesso, comprese le stuccature dei giunti: ";
const std::string kIdrorepellenti =
    "con pannelli idrorepellenti a basso assorbimento di umidit\u00e0 ";
const std::string kSeparatore =
    "Strato separatore posato a secco sulle impermeabilizzazioni, costituito da: ";
const std::vector<std::string> kProprietaAttese = {
    "3.03.7.a | " + kConferimento +
        "cemento  (EER 17 01 01) a recupero | t | 13.55 | "
        "CONFERIMENTI A DISCARICA",
    "3.03.7.b | " + kConferimento +
        "mattoni  (EER 17 01 02) a recupero | t | 24.84 | "
        "CONFERIMENTI A DISCARICA",
    // A label heads the items below it up to the next label.
    "3.03.7.c | " + kConferimento +
        "mattoni  (EER 17 01 02) non recuperabile a discarica di "
        "inerti | t | 32.62 | CONFERIMENTI A DISCARICA",
    "9.05.1.a | " + kTramezzo + "spessore   8 cm | m2 | 38.92 | TRAMEZZATURE",
    "9.05.1.b | " + kTramezzo + "spessore 10 cm | m2 | 46.71 | TRAMEZZATURE",
    "9.05.1.c | " + kTramezzo + kIdrorepellenti + "spessore   8 cm | m2 | 47.68 | TRAMEZZATURE",
    "9.05.1.d | " + kTramezzo + kIdrorepellenti + "spessore 10 cm | m2 | 50.60 | TRAMEZZATURE",
    "10.01.18.a | " + kSeparatore + "telo in polietilene da 0,2 mm | m2 | 3.11 | STRATI SEPARATORI",
    "10.01.18.b | " + kSeparatore +
        "geotessile nontessuto da 200 g/mq resistenza a trazione >= 13kN/m | m2 | 3.41 | STRATI "
        "SEPARATORI",
    "10.01.18.c | " + kSeparatore +
        "geotessile nontessuto da 250 g/mq resistenza a trazione >= 17kN/m allungamento al carico "
        "massimo >= 50% | m2 | 4.20 | STRATI SEPARATORI",
    "10.01.18.d | " + kSeparatore +
        "Velo di vetro da gr/mq 50 spessore mm 0,5 | m2 | 3.50 | STRATI SEPARATORI",
    "10.01.18.e | " + kSeparatore +
        "geotessile nontessuto da 300 g/mq resistenza a trazione >= 21kN/m permeabilit\u00e0 "
        "all'acqua perpendicolare al piano >= 0,001 m/s | m2 | 5.55 | STRATI SEPARATORI",
    "10.01.19 | Strato di separazione in PVC semirigido posato a secco | m2 | 18.49 | STRATI "
    "SEPARATORI",
    // A note set apart from the next item by a blank row, right under its own.
    "10.01.20 | Trattamento dei ferri d'armatura con prodotto passivante, dato a pennello. Per "
    "unit\u00e0 di superficie di struttura trattata | m2 | 33.48 | STRATI SEPARATORI",
    "10.01.21 | Riprofilatura con malta cementizia a ritiro controllato. | m2 | 63.76 | STRATI "
    "SEPARATORI",
    // A title between variants labels those below it, whatever the group's first variant.
    "10.01.22.a | Massetto in calcestruzzo alleggerito, dato in opera: spessore fino a 4 cm | m2 | "
    "12.00 | STRATI SEPARATORI",
    "10.01.22.b | Massetto in calcestruzzo alleggerito, dato in opera: per ogni cm in pi\u00f9 | "
    "m2 "
    "| 2.50 | STRATI SEPARATORI",
    "10.01.22.c | Massetto in calcestruzzo alleggerito, dato in opera: Con rete elettrosaldata "
    "spessore fino a 5 cm | m2 | 16.00 | STRATI SEPARATORI",
};

// A text with each of the given texts replaced.
std::string sostituito(std::string testo,
                       const std::vector<std::pair<std::string, std::string>>& cambi) {
    for (const auto& [da, a] : cambi)
        for (std::size_t at = testo.find(da); at != std::string::npos;
             at = testo.find(da, at + a.size()))
            testo.replace(at, da.size(), a);
    return testo;
}

// The same list without codes: the titles between the items name their chapters.
std::string senza_codici(const std::string& csv) {
    std::string out;
    std::size_t at = 0;
    while (at < csv.size()) {
        const std::size_t end = std::min(csv.find('\n', at), csv.size());
        out += csv.substr(csv.find(';', at) + 1, end - csv.find(';', at) - 1) + "\n";
        at = end + 1;
    }
    return out;
}

std::vector<std::string> senza_codici(const std::vector<std::string>& attese) {
    std::vector<std::string> out;
    for (const std::string& a : attese) out.push_back(a.substr(a.find(" | ")));
    return out;
}

// The same rows as a workbook, the code, unit and price cells merged down over the rows that
// continue the text.
Righe continuazioni_unite() {
    Righe r = da_csv(kContinuazioni);
    const auto titolo = [](const std::string& t) {
        return t.find_first_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos;
    };
    for (std::size_t i = 1; i < r.size(); ++i) {
        if (r[i][0].testo.empty()) continue;
        std::size_t giu = 0;
        while (i + giu + 1 < r.size() && r[i + giu + 1][0].testo.empty() &&
               !titolo(r[i + giu + 1][1].testo))
            ++giu;
        if (giu == 0) continue;
        for (const std::size_t c : {0, 2, 3}) r[i][c].giu = giu;
    }
    return r;
}

// Chapters whose titles are bold only in their first words (rich text in a workbook's cell, a
// span in an ODS cell), mixed case, each over the items of several articles.
struct TitoloInParte {
    std::string grassetto, resto;
};
const std::vector<TitoloInParte> kTitoliInParte = {
    {"Scavi", " e movimenti di terra"}, {"Murature", " e tramezzi"}, {"Intonaci", " e rasature"}};

std::vector<std::string> titoli_in_parte_attese() {
    std::vector<std::string> out;
    for (std::size_t c = 0; c < kTitoliInParte.size(); ++c)
        for (std::size_t i = 1; i <= 6; ++i)
            out.push_back("0" + std::to_string(c + 1) + ".00" + std::to_string(i) +
                          " | Lavorazione " + std::to_string(c + 1) + "." + std::to_string(i) +
                          " eseguita a regola d'arte | m2 | " + std::to_string(10 + i) + ".50 | " +
                          kTitoliInParte[c].grassetto + kTitoliInParte[c].resto);
    return out;
}

void scrivi_titoli_xlsx(const std::string& path) {
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Elenco");
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    std::size_t r = 0;
    for (const char* h : {"Codice", "Descrizione", "U.M.", "Prezzo"})
        worksheet_write_string(ws, 0, static_cast<lxw_col_t>(r++), h, nullptr);
    r = 1;
    for (std::size_t c = 0; c < kTitoliInParte.size(); ++c) {
        lxw_rich_string_tuple a = {bold, const_cast<char*>(kTitoliInParte[c].grassetto.c_str())};
        lxw_rich_string_tuple b = {nullptr, const_cast<char*>(kTitoliInParte[c].resto.c_str())};
        lxw_rich_string_tuple* parti[] = {&a, &b, nullptr};
        worksheet_write_rich_string(ws, static_cast<lxw_row_t>(r++), 1, parti, nullptr);
        for (std::size_t i = 1; i <= 6; ++i, ++r) {
            const std::string cod = "0" + std::to_string(c + 1) + ".00" + std::to_string(i);
            const std::string testo = "Lavorazione " + std::to_string(c + 1) + "." +
                                      std::to_string(i) + " eseguita a regola d'arte";
            worksheet_write_string(ws, static_cast<lxw_row_t>(r), 0, cod.c_str(), nullptr);
            worksheet_write_string(ws, static_cast<lxw_row_t>(r), 1, testo.c_str(), nullptr);
            worksheet_write_string(ws, static_cast<lxw_row_t>(r), 2, "m2", nullptr);
            worksheet_write_number(ws, static_cast<lxw_row_t>(r), 3, 10.5 + static_cast<double>(i),
                                   nullptr);
        }
    }
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
}

// The same as a binary workbook: the titles shared rich texts whose first run has the bold font;
// an item's text bold in its last words only, which marks nothing.
void scrivi_titoli_xlsb(const std::string& path) {
    using namespace cartelletest;
    std::string testi;
    std::uint32_t n_testi = 0;
    // A shared text, rich when given runs (the character from which a font applies: 0 plain,
    // 1 bold); its index.
    const auto testo = [&](const std::string& t,
                           const std::vector<std::pair<std::size_t, std::uint16_t>>& runs = {}) {
        std::string ricco;
        if (!runs.empty()) ricco = u32(static_cast<std::uint32_t>(runs.size()));
        for (const auto& [da, font] : runs)
            ricco += u16le(static_cast<std::uint16_t>(da)) + u16le(font);
        testi += record(19, std::string(1, runs.empty() ? '\0' : '\x01') +
                                wide(std::u16string(t.begin(), t.end())) + ricco);
        return n_testi++;
    };
    std::string celle;
    std::uint32_t r = 0;
    const auto riga = [&] { celle += record(0, u32(r++) + std::string(8, '\0')); };
    const auto condiviso = [&](std::uint32_t col, std::uint32_t i) {
        celle += record(7, cell(col) + u32(i));
    };
    riga();
    for (std::uint32_t c = 0; const char* h : {"Codice", "Descrizione", "U.M.", "Prezzo"})
        condiviso(c++, testo(h));
    for (std::size_t c = 0; c < kTitoliInParte.size(); ++c) {
        riga();
        const std::string& g = kTitoliInParte[c].grassetto;
        condiviso(1, testo(g + kTitoliInParte[c].resto, {{0, 1}, {g.size(), 0}}));
        for (std::size_t i = 1; i <= 6; ++i) {
            riga();
            const std::string t = "Lavorazione " + std::to_string(c + 1) + "." + std::to_string(i) +
                                  " eseguita a regola d'arte";
            condiviso(0, testo("0" + std::to_string(c + 1) + ".00" + std::to_string(i)));
            condiviso(1, testo(t, {{0, 0}, {t.find("regola"), 1}}));
            condiviso(2, testo("m2"));
            celle += record(5, cell(3) + f64(10.5 + static_cast<double>(i)));
        }
    }
    Parti parts = parti_xlsb({u"Elenco"}, {celle}, {});
    con_stili_xlsb(parts, stili_xlsb({}, {false, true}, {0, 0x11}, {xf_xlsb(0, 0, 0)}));
    for (auto& [name, content] : parts)
        if (name == "xl/sharedStrings.bin")
            content = record(159, u32(n_testi) + u32(n_testi)) + testi + record(160);
    scrivi_zip(path, parts);
}

// LibreOffice saves a rich text's cell in the style of its first run, so that its titles are
// bold by their style too: every text of the descriptions column is given the plain style of the
// header's cell, as a workbook bold in the titles' first words by the runs alone. The number of
// cells whose style was changed.
int titoli_grassetti_solo_nei_run(const std::filesystem::path& xls) {
    std::string dati;
    {
        std::ifstream in(xls, std::ios::binary);
        dati.assign(std::istreambuf_iterator<char>(in), {});
    }
    // A cell of a shared text: type 0x00FD, 10 bytes: row, column, style, text's index.
    const std::string etichetta("\xFD\x00\x0A\x00", 4);
    std::vector<std::size_t> celle;
    for (std::size_t at = dati.find(etichetta); at != std::string::npos && at + 14 <= dati.size();
         at = dati.find(etichetta, at + 1))
        if (dati.compare(at + 6, 2, std::string("\x01\x00", 2)) == 0) celle.push_back(at + 8);
    if (celle.empty()) return 0;
    const std::string piano = dati.substr(celle.front(), 2);  // the header's, on the first row
    int cambiate = 0;
    for (const std::size_t at : celle)
        if (dati.compare(at, 2, piano) != 0) {
            dati.replace(at, 2, piano);
            ++cambiate;
        }
    std::ofstream(xls, std::ios::binary) << dati;
    return cambiate;
}

void scrivi_titoli_ods(const std::string& path) {
    const auto cella = [](const std::string& testo) {
        return "<table:table-cell office:value-type=\"string\"><text:p>" + testo +
               "</text:p></table:table-cell>";
    };
    std::string righe = "<table:table-row>" + cella("Codice") + cella("Descrizione") +
                        cella("U.M.") + cella("Prezzo") + "</table:table-row>";
    for (std::size_t c = 0; c < kTitoliInParte.size(); ++c) {
        righe +=
            "<table:table-row><table:table-cell/>"
            "<table:table-cell office:value-type=\"string\"><text:p><text:span "
            "text:style-name=\"T1\">" +
            kTitoliInParte[c].grassetto + "</text:span>" + kTitoliInParte[c].resto +
            "</text:p></table:table-cell></table:table-row>";
        for (std::size_t i = 1; i <= 6; ++i) {
            const double prezzo = 10.5 + static_cast<double>(i);
            righe += "<table:table-row>" +
                     cella("0" + std::to_string(c + 1) + ".00" + std::to_string(i)) +
                     cella("Lavorazione " + std::to_string(c + 1) + "." + std::to_string(i) +
                           " eseguita a regola d'arte") +
                     cella("m2") + "<table:table-cell office:value-type=\"float\" office:value=\"" +
                     std::to_string(prezzo) + "\"><text:p>" + std::to_string(prezzo) +
                     "</text:p></table:table-cell></table:table-row>";
        }
    }
    const std::string content =
        "<?xml version=\"1.0\"?><office:document-content "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
        "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\">"
        "<office:automatic-styles><style:style style:name=\"T1\" style:family=\"text\">"
        "<style:text-properties fo:font-weight=\"bold\"/></style:style>"
        "</office:automatic-styles><office:body><office:spreadsheet>"
        "<table:table table:name=\"Elenco\">" +
        righe + "</table:table></office:spreadsheet></office:body></office:document-content>";
    cartelletest::scrivi_zip(path, {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                                    {"content.xml", content}});
}

// Items exported one text a row block, each text cut into rows at its sentences (real texts of a
// regional list): every coded row carries a text of its own and the rows below it are its pieces,
// whatever they start with; chapters' titles in capitals stand between, and a short text in mixed
// case after a full stop is a piece like any other.
struct VoceAPezzi {
    std::string codice;
    std::vector<std::string> pezzi;
    std::string um, prezzo, capitolo;
};
const std::vector<VoceAPezzi> kVociAPezzi = {
    {"1.01.2.a",
     {"Installazione di attrezzatura per sondaggio, a rotazione in corrispondenza di ciascun "
      "punto di perforazione, su aree accessibili alle attrezzature di perforazione, compreso "
      "l\u2019onere per lo spostamento da un foro al successivo.",
      "\u00c8 compreso quanto occorre per dare l\u2019installazione completa.",
      "Per ogni installazione compresa la prima e l\u2019ultima: per distanza fino a 300 m"},
     "cad",
     "263,12",
     "SONDAGGI GEOGNOSTICI A ROTAZIONE"},
    {"1.01.2.b",
     {"Installazione di attrezzatura per sondaggio, a rotazione in corrispondenza di ciascun "
      "punto di perforazione, su aree accessibili alle attrezzature di perforazione, compreso "
      "l\u2019onere per lo spostamento da un foro al successivo.",
      "\u00c8 compreso quanto occorre per dare l\u2019installazione completa.",
      "Per ogni installazione compresa la prima e l\u2019ultima: per distanza superiore a 300 m"},
     "cad",
     "360,53",
     "SONDAGGI GEOGNOSTICI A ROTAZIONE"},
    {"1.01.3.a.1",
     {"Perforazione ad andamento verticale eseguita a rotazione a carotaggio continuo, anche di "
      "tipo Wireline, con carotieri di diametro minimo 85 mm, escluso l\u2019uso del diamante.",
      "\u00c8 compreso il tubo di rivestimento in terreni coesivi, l\u2019uso di tutti gli "
      "attrezzi e gli accorgimenti necessari ad ottenere la percentuale di carotaggio richiesta.",
      "\u00c8 inoltre compreso quanto altro occorre per dare la perforazione completa.",
      "Per ogni metro e per profondit\u00e0 misurate a partire dal piano di campagna: in terreni a "
      "granulometria fine (argille, limi sabbiosi): da 0,00 m a 20,00 m"},
     "m",
     "80,37",
     "SONDAGGI GEOGNOSTICI A ROTAZIONE"},
    {"1.03.2",
     {"Installazione delle attrezzature per prova penetrometrica statica, effettuata anche con "
      "penetrometro elettrico, su ciascuna verticale di prova da contabilizzare una volta sola "
      "per verticale anche nel caso di ripresa di prova dopo preforo, spostamenti compresi.",
      "\u00c8 compreso quanto altro occorre per dare l\u2019installazione completa"},
     "cad",
     "134,09",
     "PROVE PENETROMETRICHE"},
    {"1.03.3",
     {"Prova penetrometrica statica fino alla profondit\u00e0 richiesta o fino al rifiuto.",
      "\u00c8 compreso quanto occorre per dare la prova completa"},
     "m",
     "29,22",
     "PROVE PENETROMETRICHE"},
    {"1.03.4.a",
     {"Standard Penetration Test eseguito nel corso di sondaggi a rotazione, con campionatore "
      "tipo Raymond con meccanismo a sganciamento automatico.",
      "\u00c8 compreso quanto occorre per dare la prova completa.",
      "Per ogni prova e per profondit\u00e0 misurate a partire dal piano di campagna: da 0,00 m a "
      "20,00 m"},
     "cad",
     "92,98",
     "PROVE PENETROMETRICHE"},
    {"1.03.4.b",
     {"Standard Penetration Test eseguito nel corso di sondaggi a rotazione, con campionatore "
      "tipo Raymond con meccanismo a sganciamento automatico.",
      "\u00c8 compreso quanto occorre per dare la prova completa.",
      "Per ogni prova e per profondit\u00e0 misurate a partire dal piano di campagna: da 20,01 m a "
      "40,00 m"},
     "cad",
     "92,98",
     "PROVE PENETROMETRICHE"},
    {"1.04.1",
     {"Analisi granulometrica mediante vagliatura per via secca, oppure per via umida con "
      "lavaggio degli inerti, per quantit\u00e0 inferiori a 5 kg, con massimo di n. 8 setacci.",
      "\u00c8 compreso quanto occorre per dare l\u2019analisi completa."},
     "cad",
     "59,77",
     "ANALISI GRANULOMETRICHE"},
    {"1.04.2",
     {"Compenso all\u2019analisi granulometrica mediante vagliatura per quantit\u00e0 superiori "
      "ai 5 kg.",
      "Per ogni chilogrammo in pi\u00f9"},
     "cad",
     "10,12",
     "ANALISI GRANULOMETRICHE"},
    {"1.04.3",
     {"Analisi granulometrica mediante aerometria.",
      "Sono compresi: la determinazione del peso specifico assoluto con la media di almeno due "
      "determinazioni, la determinazione della percentuale passante al setaccio ASTM 200 mesh "
      "(apertura maglie = 0,075 mm).",
      "\u00c8 inoltre compreso quanto altro occorre per dare l\u2019analisi completa."},
     "cad",
     "79,70",
     "ANALISI GRANULOMETRICHE"},
};

// The list as delimited text: a chapter's title on its row when it changes, the code, unit and
// price on an item's first row, its other pieces on rows without a code.
std::string voci_a_pezzi_csv() {
    std::string out = "Codice;Descrizione;U.M.;Prezzo\n", capitolo;
    for (const VoceAPezzi& v : kVociAPezzi) {
        if (v.capitolo != capitolo) out += ";" + (capitolo = v.capitolo) + ";;\n";
        out += v.codice + ";" + v.pezzi.front() + ";" + v.um + ";" + v.prezzo + "\n";
        for (std::size_t i = 1; i < v.pezzi.size(); ++i) out += ";" + v.pezzi[i] + ";;\n";
    }
    return out;
}

std::vector<std::string> voci_a_pezzi_attese() {
    std::vector<std::string> out;
    for (const VoceAPezzi& v : kVociAPezzi) {
        std::string testo;
        for (const std::string& p : v.pezzi) testo += (testo.empty() ? "" : " ") + p;
        std::string prezzo = v.prezzo;
        prezzo[prezzo.find(',')] = '.';
        out.push_back(v.codice + " | " + testo + " | " + v.um + " | " + prezzo + " | " +
                      v.capitolo);
    }
    return out;
}

// The same rows as a workbook, an item's code, unit and price merged down over its pieces.
Righe voci_a_pezzi_unite() {
    Righe r = da_csv(voci_a_pezzi_csv());
    for (std::size_t i = 1; i < r.size(); ++i) {
        if (r[i][0].testo.empty()) continue;
        std::size_t giu = 0;
        while (i + giu + 1 < r.size() && r[i + giu + 1][0].testo.empty() &&
               std::ranges::none_of(kVociAPezzi, [&](const VoceAPezzi& v) {
                   return v.capitolo == r[i + giu + 1][1].testo;
               }))
            ++giu;
        if (giu == 0) continue;
        for (const std::size_t c : {0, 2, 3}) r[i][c].giu = giu;
    }
    return r;
}

// Notes under the variants of a hierarchical list, on rows without a code: each belongs to the
// variant above it, never to the next one or to the next article.
const std::string kNoteSottoVoci =
    "Codice;Descrizione;U.M.;Prezzo\n"
    "1;INDAGINI GEOGNOSTICHE;;\n"
    "1.01;SONDAGGI GEOGNOSTICI A ROTAZIONE;;\n"
    "1.01.2;Installazione di attrezzatura per sondaggio, a rotazione in corrispondenza di "
    "ciascun punto di perforazione. Per ogni installazione compresa la prima e l\u2019ultima:;;\n"
    "1.01.2.a;per distanza fino a 300 m;cad;263,12\n"
    ";N.B.: per distanze superiori a 300 m si applica il prezzo seguente;;\n"
    "1.01.2.b;per distanza superiore a 300 m;cad;360,53\n"
    ";Nel prezzo sono compresi gli spostamenti all'interno del cantiere;;\n"
    "1.01.3;Perforazione ad andamento verticale eseguita a rotazione a carotaggio continuo, per "
    "ogni metro:;;\n"
    "1.01.3.a;da 0,00 m a 20,00 m;m;80,37\n"
    ";Escluso l\u2019uso del diamante;;\n"
    "1.01.3.b;da 20,01 m a 40,00 m;m;98,04\n"
    ";Compreso il tubo di rivestimento in terreni coesivi;;\n"
    "1.01.3.c;oltre i 40,00 m;m;118,94\n";

const std::string kInstallazione =
    "Installazione di attrezzatura per sondaggio, a rotazione in corrispondenza di ciascun punto "
    "di perforazione. Per ogni installazione compresa la prima e l\u2019ultima: ";
const std::string kPerforazione =
    "Perforazione ad andamento verticale eseguita a rotazione a carotaggio continuo, per ogni "
    "metro: ";
const std::vector<std::string> kNoteSottoVociAttese = {
    "1.01.2.a | " + kInstallazione +
        "per distanza fino a 300 m N.B.: per distanze superiori a 300 m si applica il prezzo "
        "seguente | cad | 263.12 | SONDAGGI GEOGNOSTICI A ROTAZIONE",
    "1.01.2.b | " + kInstallazione +
        "per distanza superiore a 300 m Nel prezzo sono compresi gli spostamenti all'interno del "
        "cantiere | cad | 360.53 | SONDAGGI GEOGNOSTICI A ROTAZIONE",
    "1.01.3.a | " + kPerforazione +
        "da 0,00 m a 20,00 m Escluso l\u2019uso del diamante | m | 80.37 | SONDAGGI GEOGNOSTICI A "
        "ROTAZIONE",
    "1.01.3.b | " + kPerforazione +
        "da 20,01 m a 40,00 m Compreso il tubo di rivestimento in terreni coesivi | m | 98.04 | "
        "SONDAGGI GEOGNOSTICI A ROTAZIONE",
    "1.01.3.c | " + kPerforazione +
        "oltre i 40,00 m | m | 118.94 | SONDAGGI GEOGNOSTICI A ROTAZIONE",
};

}  // namespace

// Each structure, as delimited text and as a workbook (with a light fill over the whole sheet for
// the article texts that a fill must not make titles), imported by pressing Next: every item's
// code, text, unit, price and chapter as the list means them, and no sign of a text read wrong.
TEST(ComposizioneTesti, StructuresImportByPressingNext) {
    Backend b;
    struct Forma {
        std::string nome;
        std::string file;
        std::vector<std::string> attese;
    };
    const std::string dir = b.dir.path().string();
    std::vector<Forma> forme;
    const auto csv = [&](const std::string& nome, const std::string& testo) {
        const std::string path = dir + "/" + nome + ".csv";
        std::ofstream(path, std::ios::binary) << testo;
        return path;
    };
    const auto xlsx = [&](const std::string& nome, const Righe& righe, bool fondo) {
        const std::string path = dir + "/" + nome + ".xlsx";
        scrivi_xlsx(path, righe, fondo);
        return path;
    };
    forme.push_back(
        {"articles and single items", csv("singole", kArticoliESingole), kArticoliESingoleAttese});
    forme.push_back({"articles and single items, filled sheet",
                     xlsx("singole_fondo", da_csv(kArticoliESingole), true),
                     kArticoliESingoleAttese});
    forme.push_back({"articles under coded chapters", csv("capitoli", kArticoliSottoCapitoli),
                     kArticoliSottoCapitoliAttese});
    forme.push_back({"articles under coded chapters, filled sheet",
                     xlsx("capitoli_fondo", da_csv(kArticoliSottoCapitoli), true),
                     kArticoliSottoCapitoliAttese});
    forme.push_back(
        {"texts continued on rows", csv("continuazioni", kContinuazioni), kContinuazioniAttese});
    forme.push_back({"texts continued on rows, cells merged down",
                     xlsx("continuazioni_unite", continuazioni_unite(), false),
                     kContinuazioniAttese});
    // Items continued on rows, their chapters' titles in mixed case: a title is neither the end
    // of the item above nor the start of the one below.
    const std::vector<std::pair<std::string, std::string>> titoli_misti = {
        {"SERRAMENTI", "Serramenti e infissi"}, {"PAVIMENTI", "Pavimenti e rivestimenti"}};
    std::vector<std::string> continuazioni_miste;
    for (const std::string& a : kContinuazioniAttese)
        continuazioni_miste.push_back(sostituito(a, titoli_misti));
    forme.push_back({"texts continued on rows under titles in mixed case",
                     csv("continuazioni_miste", sostituito(kContinuazioni, titoli_misti)),
                     continuazioni_miste});
    forme.push_back({"texts cut into rows at their sentences", csv("a_pezzi", voci_a_pezzi_csv()),
                     voci_a_pezzi_attese()});
    forme.push_back({"texts cut into rows at their sentences, cells merged down",
                     xlsx("a_pezzi_unite", voci_a_pezzi_unite(), false), voci_a_pezzi_attese()});
    forme.push_back(
        {"notes under variants", csv("note_sotto_voci", kNoteSottoVoci), kNoteSottoVociAttese});
    forme.push_back({"properties under variants, labels over series", csv("proprieta", kProprieta),
                     kProprietaAttese});
    forme.push_back({"properties under variants, labels over series, filled sheet",
                     xlsx("proprieta_fondo", da_csv(kProprieta), true), kProprietaAttese});
    forme.push_back({"titles in mixed case over codes that do not nest",
                     csv("codici_muti", kCodiciMuti), kCodiciMutiAttese});
    forme.push_back({"titles in mixed case over codes that do not nest, filled sheet",
                     xlsx("codici_muti_fondo", da_csv(kCodiciMuti), true), kCodiciMutiAttese});
    // The same with codes that are bare numbers, and with codes numbered under a chapter's
    // number that no row bears.
    for (const auto& [nome, prefisso] :
         std::vector<std::pair<std::string, std::string>>{{"numeri", ""}, {"sotto", "7."}}) {
        std::vector<std::pair<std::string, std::string>> codici;
        for (int i = 1; i <= 8; ++i)
            codici.emplace_back("00" + std::to_string(i), prefisso + std::to_string(i));
        std::vector<std::string> attese;
        for (const std::string& a : kCodiciMutiAttese) attese.push_back(sostituito(a, codici));
        forme.push_back({"titles in mixed case over codes " + nome,
                         csv("codici_" + nome, sostituito(kCodiciMuti, codici)), attese});
    }
    forme.push_back({"titles in mixed case over items without codes",
                     csv("senza_codici", senza_codici(kCodiciMuti)),
                     senza_codici(kCodiciMutiAttese)});
    const std::string titoli_xlsx = dir + "/titoli_in_parte.xlsx";
    scrivi_titoli_xlsx(titoli_xlsx);
    forme.push_back({"chapter titles bold in their first words, rich text", titoli_xlsx,
                     titoli_in_parte_attese()});
    // The same workbook as LibreOffice saves it in the legacy format, the titles bold by their
    // shared texts' runs alone.
    const std::filesystem::path titoli_xls =
        cartelletest::converti_csv(b.dir, titoli_xlsx, {"xls"}).at(0);
    EXPECT_EQ(titoli_grassetti_solo_nei_run(titoli_xls), static_cast<int>(kTitoliInParte.size()));
    forme.push_back({"chapter titles bold in their first words, legacy binary workbook",
                     titoli_xls.string(), titoli_in_parte_attese()});
    const std::string titoli_xlsb = dir + "/titoli_in_parte.xlsb";
    scrivi_titoli_xlsb(titoli_xlsb);
    forme.push_back({"chapter titles bold in their first words, binary workbook", titoli_xlsb,
                     titoli_in_parte_attese()});
    const std::string titoli_ods = dir + "/titoli_in_parte.ods";
    scrivi_titoli_ods(titoli_ods);
    forme.push_back(
        {"chapter titles bold in their first words, a span", titoli_ods, titoli_in_parte_attese()});
    for (const Forma& f : forme) {
        SCOPED_TRACE(f.nome);
        const Json proposta = b.ok_json("import_guess_mapping", Json{{"path", f.file}}.dump());
        const Json a =
            b.ok_json("import_analyze", Json{{"path", f.file}, {"mapping", proposta}}.dump());
        EXPECT_EQ(segnali_composizione(a), Json::array()) << proposta.dump();
        // No heading is left over as an item without a price.
        EXPECT_EQ(a["invalid"], 0) << a.dump();
        const std::vector<std::string> lette = salvate(b, f.file, proposta);
        EXPECT_EQ(lette, f.attese) << proposta.dump();
    }
}

// The same list cut into pieces read without the judgement over the whole list (as a mapping
// saved before it, or a hand that turns it off): the check, on its own, counts the items stored
// wrong, each once, the items whose text took a piece and those that lost it.
TEST(ComposizioneTesti, CheckCountsTheItemsOfAListCutIntoPiecesReadPieceByPiece) {
    Backend b;
    const std::string path = b.dir.path().string() + "/a_pezzi.csv";
    std::ofstream(path, std::ios::binary) << voci_a_pezzi_csv();
    Json proposta = b.ok_json("import_guess_mapping", Json{{"path", path}}.dump());
    ASSERT_EQ(proposta["testiAPezzi"], true) << proposta.dump();
    proposta["testiAPezzi"] = false;
    const Json a = b.ok_json("import_analyze", Json{{"path", path}, {"mapping", proposta}}.dump());
    const std::vector<std::string> lette = salvate(b, path, proposta);
    const std::vector<std::string> attese = voci_a_pezzi_attese();
    ASSERT_EQ(lette.size(), attese.size());
    std::size_t sbagliate = 0;
    for (std::size_t i = 0; i < lette.size(); ++i) sbagliate += lette[i] != attese[i];
    std::size_t contate = 0;
    for (const Json& s : segnali_composizione(a)) contate += s["conteggio"].get<std::size_t>();
    EXPECT_GT(sbagliate, 0u);
    EXPECT_GE(contate, sbagliate) << a["segnali"].dump();
    EXPECT_LE(contate, 2 * sbagliate) << a["segnali"].dump();
}

// What a row says of itself: a note opening on the item above, a row that may head the items
// below among pieces; and the whole list's judgement, over runs of rows under items.
TEST(ComposizioneTesti, RowsThatGoOnAreToldByThemselvesAndByTheWholeList) {
    for (const auto& [testo, nota] : std::vector<std::pair<std::string, bool>>{
             {"N.B.: per lavori eseguiti in quota si applica il compenso", true},
             {"Nel prezzo sono compresi i ponteggi", true},
             {"Sono compresi: il carico, lo scarico", true},
             {"Compreso il trasporto a discarica", true},
             {"Compresa la fornitura del materiale", true},
             {"Escluso il ripristino", true},
             {"\u00c8 compreso quanto occorre", true},
             {"Note:", false},  // the opening alone heads the notes below it
             {"Comprensivo di trasporto", false},
             {"Esclusivamente per interni", false},
             {"Scavo a sezione obbligata", false}})
        EXPECT_EQ(apre_nota(testo), nota) << testo;
    for (const auto& [testo, sopra, intesta] :
         std::vector<std::tuple<std::string, std::string, bool>>{
             {"Pavimenti e rivestimenti", "lavoro finito a regola d'arte.", true},
             {"1.02 - Murature", "lavoro finito.", true},
             {"Pavimenti e rivestimenti", "compresi i giunti a bicchiere e", false},
             {"Sovrapprezzo per forniture inferiori", "costituiti da:", false},
             {"Per ogni prova e per profondit\u00e0: da 0,00 m a 20,00 m", "completa.", false},
             {"600 mm e guide al pavimento", "larghezza", false},
             {"-10 \u00b0C. I teli posati con sormonta", "flessibilit\u00e0 a freddo", false}})
        EXPECT_EQ(puo_intestare(testo, sopra, false), intesta) << testo;
    // A list that sets its titles apart writes none in mixed case; a code still names one.
    EXPECT_FALSE(puo_intestare("Pavimenti e rivestimenti", "regola d'arte.", true));
    EXPECT_TRUE(puo_intestare("1.02 - Murature", "regola d'arte.", true));
    // Rows: with a code, priced, text, a title.
    using Riga = std::tuple<bool, bool, std::string, bool>;
    const std::vector<Riga> pezzi = {{true, true, "Scavo di sbancamento.", false},
                                     {false, false, "Misurato in sezione.", false},
                                     {true, true, "Scavo a sezione obbligata.", false},
                                     {false, false, "misurato in sezione", false},
                                     {true, true, "Rinterro con materiale di risulta.", false},
                                     {false, false, "Secondo la direzione lavori.", false},
                                     {true, true, "Demolizione di muratura piena.", false}};
    const auto giudica = [](const std::vector<Riga>& righe) {
        TestiAPezzi t;
        for (const auto& [codice, prezzata, testo, titolo] : righe)
            t.riga(codice, prezzata, testo, titolo);
        return t.a_pezzi();
    };
    EXPECT_TRUE(giudica(pezzi));
    // Runs that head a fragment ("diametro 60 mm"), more than one in ten: no pieces.
    std::vector<Riga> con_testa = pezzi;
    con_testa.insert(con_testa.end(), {{false, false, "Tubi in acciaio zincato:", false},
                                       {true, true, "diametro 60 mm", false}});
    EXPECT_FALSE(giudica(con_testa));
    // Runs set apart by a blank row or a title weigh nothing.
    std::vector<Riga> staccate;
    for (const Riga& r : pezzi) {
        if (!std::get<0>(r)) staccate.push_back({false, false, "", false});
        staccate.push_back(r);
    }
    EXPECT_FALSE(giudica(staccate));
    std::vector<Riga> titoli = pezzi;
    for (Riga& r : titoli)
        if (!std::get<0>(r)) r = {false, false, "OPERE EDILI", true};
    EXPECT_FALSE(giudica(titoli));
}

// A cell holding a spreadsheet's error value ("#NOME?") carries no text: it is left out of the
// item's text, the list's entries below it still go on with the item, and it is named.
TEST(ComposizioneTesti, ErrorValuesStayOutOfTextsAndAreNamed) {
    Backend b;
    const std::string path = b.dir.path().string() + "/errori.csv";
    std::ofstream(path, std::ios::binary)
        << "Codice;Descrizione;U.M.;Prezzo\n"
           "10;IMPERMEABILIZZAZIONI;;\n"
           "10.01;RIVESTIMENTI;;\n"
           "10.01.26;Rivestimento impermeabile a base di cemento, avente le seguenti "
           "caratteristiche:;m2;23,35\n"
           ";#NOME?;;\n"
           ";#NOME?;;\n"
           ";- impermeabilit\u00e0 all'acqua anche calda;;\n"
           ";- resistenza alla compressione a 28 giorni;;\n"
           "10.01.27;Rivestimento elastico;m2;30,00\n";
    const Json proposta = b.ok_json("import_guess_mapping", Json{{"path", path}}.dump());
    const Json a = b.ok_json("import_analyze", Json{{"path", path}, {"mapping", proposta}}.dump());
    EXPECT_EQ(segnali_composizione(a),
              Json({{{"chiave", "rigaScartata"}, {"conteggio", 1}, {"esempi", {"10.01.26"}}}}));
    EXPECT_EQ(salvate(b, path, proposta),
              (std::vector<std::string>{
                  "10.01.26 | Rivestimento impermeabile a base di cemento, avente le seguenti "
                  "caratteristiche: - impermeabilit\u00e0 all'acqua anche calda - resistenza alla "
                  "compressione a 28 giorni | m2 | 23.35 | RIVESTIMENTI",
                  "10.01.27 | Rivestimento elastico | m2 | 30.00 | RIVESTIMENTI"}));
    // The error values of the spreadsheets' languages, and texts that only look like them.
    for (const std::string_view t : {"#NOME?", "#NAME?", " #N/D ", "#N/A", "#NV", "#DIV/0!",
                                     "#VALORE!", "#VALEUR!", "#RIF!", "#NULL!"})
        EXPECT_TRUE(valore_errore_foglio(t)) << t;
    for (const std::string_view t : {"#", "#1", "#12!", "#nome?", "# NOME?", "#N/DISPONIBILE",
                                     "Nota #1!", "#ERRORE DI CALCOLO!", "N. #3"})
        EXPECT_FALSE(valore_errore_foglio(t)) << t;
}

// A binary workbook's rich text is bold where its first words are when the run over its first
// character that is not white space has a bold font; before the first run the cell's own font
// applies, and a font the workbook lacks is plain.
TEST(ComposizioneTesti, BinaryRichTextBoldWhereItsFirstWordsAre) {
    struct Caso {
        std::string testo;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;  // character, font
        bool grassetto;
    };
    const std::vector<bool> grassetti = {false, true};
    for (const Caso& c : std::vector<Caso>{
             {"Scavi e movimenti", {{0, 1}, {5, 0}}, true},
             {"  Scavi e movimenti", {{0, 0}, {2, 1}}, true},
             {"\u00A0Scavi", {{1, 1}}, true},  // a non-breaking space is one character
             {"Scavi e movimenti", {{0, 0}, {6, 1}}, false},
             {"Scavi", {{1, 1}}, false},
             {"Scavi", {{0, 7}}, false},
             {"   ", {{0, 1}}, false},
             {"Scavi", {}, false},
         }) {
        SCOPED_TRACE(c.testo);
        GrassettoInTestaBiff testa(c.testo);
        for (const auto& [carattere, font] : c.runs) testa.run(carattere, font);
        EXPECT_EQ(testa.grassetto(grassetti), c.grassetto);
    }
}

// The check over compositions gone wrong, one fault a case: each counted by its sign, with the
// items it concerns; and silent over the same rows composed right.
TEST(ComposizioneTesti, CheckCountsEveryWrongText) {
    using R = RuoloFonte;
    // Rows: place, code (empty: none), priced, text, printed apart (a printed list's).
    struct Riga {
        std::size_t ordine;
        std::string codice;
        bool prezzata;
        std::string testo;
        bool a_parte = false;
    };
    struct Voce {
        std::size_t ordine;
        std::string codice, capitolo;
        std::vector<FonteTesto> fonti;
    };
    struct Caso {
        std::string nome;
        std::vector<Riga> righe;
        std::vector<Voce> voci;
        Json segnali;  // [{"chiave","conteggio","esempi"}]
        // The table's header as a printed list's reader gives it: each cell's lines.
        std::vector<std::vector<std::string>> intestazione{};
    };
    // Items of a group under their heading, a row without a code between two of them.
    const std::vector<Riga> sotto_voce = {
        {0, "1.01", false, "SCAVI"},
        {1, "1.01.1", true, "Scavo di sbancamento eseguito con mezzi meccanici"},
        {2, "", false, "Con finitura liscia"},
        {3, "1.01.2", true, "Rinterro con materiale di risulta"},
    };
    // Items whose texts go on over rows of their own, each next item with a text of its own.
    const std::vector<Riga> a_pezzi = {
        {0, "A.1", true, "Scavo di sbancamento eseguito con mezzi meccanici."},
        {1, "", false, "Misurato in sezione effettiva."},
        {2, "A.2", true, "Scavo a sezione obbligata eseguito con mezzi meccanici."},
        {3, "", false, "Misurato in sezione effettiva."},
        {4, "", false, "Eseguito anche in presenza di acqua di falda."},
        {5, "A.3", true, "Rinterro con materiale di risulta proveniente dagli scavi."},
        {6, "", false, "Secondo le indicazioni della direzione dei lavori."},
        {7, "A.4", true, "Demolizione di muratura in mattoni pieni."},
        {8, "", false, "Misurata vuoto per pieno."},
    };
    // An article's text row over its variants, then single items.
    const std::vector<Riga> singole = {
        {0, "", false, "Tubi inclinometrici in alluminio, installati in foro:"},
        {1, "A01007a", true, "diametro 60 mm"},
        {2, "A01007b", true, "diametro 80 mm"},
        {3, "A01008", true, "Pozzetti di protezione"},
        {4, "A01009", true, "Lettura inclinometrica"},
    };
    // The same with an article row of its own between the text and its variants.
    std::vector<Riga> con_articolo = {
        {0, "", false, "Tubi inclinometrici in alluminio, installati in foro:"},
        {1, "A01007", false, "serie leggera:"},
        {2, "A01007a", true, "diametro 60 mm"},
        {3, "A01007b", true, "diametro 80 mm"},
        {4, "A01008", true, "Pozzetti di protezione"},
    };
    // A header of six cells, over one to three lines each.
    const std::vector<std::vector<std::string>> intestazione_al_centro = {
        {"Codice", "voce"},
        {"Descrizione"},
        {"U.M."},
        {"Oneri", "della", "sicurezza", "(€)"},
        {"Prezzo", "unitario", "(€)"},
        {"%", "incidenza", "mano", "d'opera"}};
    // Coded chapter rows, then articles' texts without a code above their items.
    const std::vector<Riga> capitoli = {
        {0, "1", false, "OPERE EDILI"},
        {1, "1.01", false, "SCAVI"},
        {2, "", false, "Scavo a sezione aperta eseguito con mezzi meccanici."},
        {3, "1.01.1.a", true, "in terreni sciolti"},
        {4, "1.01.1.b", true, "in roccia tenera"},
        {5, "", false, "Rinterro di cavi con materiale proveniente dagli scavi."},
        {6, "1.01.2.a", true, "eseguito a mano"},
        {7, "1.01.2.b", true, "eseguito con mezzi meccanici"},
    };
    // Items whose texts go on over rows cut mid-sentence.
    const std::vector<Riga> righe_tagliate = {
        {0, "12.01", true, "Porta tagliafuoco REI 120 a un battente in acciaio, larghezza"},
        {1, "", false, "600 mm e guide al pavimento, compresa la posa in opera"},
        {2, "12.02", true, "Porta interna in legno tamburato liscio"},
        {3, "12.03", true, "Maniglia in ottone cromato per porte interne"},
    };
    // Articles' texts in mixed case read as titles: a chapter for each article.
    const std::vector<Riga> titoli = {
        {0, "", false, "Tubo in acciaio zincato, filettato e con manicotto"},
        {1, "E01001a", true, "diametro 3/8\""},
        {2, "E01001b", true, "diametro 1/2\""},
        {3, "", false, "Tubo in acciaio nero senza saldatura"},
        {4, "E01002a", true, "diametro 3/8\""},
        {5, "E01002b", true, "diametro 1/2\""},
        {6, "", false, "Raccordi in ghisa malleabile zincata, posti in opera:"},
        {7, "E01003a", true, "curve"},
    };
    // Titles in mixed case over codes that say nothing of nesting, then an article's text.
    const std::vector<Riga> muti = {
        {0, "", false, "Scavi e movimenti di terra"},
        {1, "001", true, "Scavo di sbancamento eseguito con mezzi meccanici"},
        {2, "002", true, "Rinterro con materiale di risulta"},
        {3, "", false, "Muratura in mattoni pieni e malta bastarda:"},
        {4, "003", true, "spessore una testa"},
        {5, "004", true, "Tramezzo in laterizio forato da 8 cm"},
    };
    // A title in capitals over an article's variants: the chapter of the first, glued before
    // the text of the second.
    const std::vector<Riga> titolo_e_testo = {
        {0, "", false, "TUBAZIONI IN ACCIAIO ZINCATO"},
        {1, "E01001a", true, "diametro 3/8\""},
        {2, "E01001b", true, "diametro 1/2\""},
    };
    // Items whose last words stand on a row of their own ("“L”."), a title in capitals after an
    // item that ends its sentence, and a coded chapter below it.
    const std::vector<Riga> ultime_parole = {
        {0, "13.01.11", true, "Protezione di solai, compresi profili perimetrali ad"},
        {1, "", false, "“L”."},
        {2, "13.01.12", true,
         "Tubo in PVC-U per fognature posato su letto di sabbia, conforme alla"},
        {3, "", false, "UNI EN 1401."},
        {4, "13.01.13", true, "Controsoffitto in pannelli di gesso rivestito."},
        {5, "", false, "CONTROSOFFITTI IN FIBRA"},
        {6, "13.02", false, "CONTROSOFFITTI IN FIBRA MINERALE"},
        {7, "13.02.1", true, "Controsoffitto in pannelli di fibra minerale"},
    };
    const FonteTesto t0{0, R::testa};
    // Variants with their properties on rows of their own, in a group whose first variant no
    // label heads, then a new article.
    const std::vector<Riga> proprieta = {
        {0, "10.01.18", false, "Strato separatore posato a secco, costituito da:"},
        {1, "10.01.18.a", true, "telo in polietilene da 0,2 mm"},
        {2, "10.01.18.b", true, "geotessile nontessuto da 200 g/mq"},
        {3, "", false, "resistenza a trazione >= 13kN/m"},
        {4, "", false, "allungamento al carico massimo >= 50%"},
        {5, "10.01.18.c", true, "Velo di vetro da gr/mq 50"},
        {6, "10.01.18.d", true, "geotessile nontessuto da 300 g/mq"},
        {7, "", false, "resistenza a trazione >= 21kN/m"},
        {8, "10.01.19", true, "Strato di separazione in PVC semirigido"},
    };
    // Two series of variants, the second under its label; a group labelled from its first item.
    const std::vector<Riga> serie = {
        {0, "9.05.1", false, "Tramezzature in pannelli di gesso:"},
        {1, "9.05.1.a", true, "spessore   8 cm"},
        {2, "9.05.1.b", true, "spessore 10 cm"},
        {3, "", false, "con pannelli idrorepellenti"},
        {4, "9.05.1.c", true, "spessore 8 cm"},
        {5, "3.03.7", false, "Costo per il conferimento dei rifiuti a impianto di recupero"},
        {6, "", false, "cemento  (EER 17 01 01)"},
        {7, "3.03.7.a", true, "a recupero"},
        {8, "", false, "mattoni  (EER 17 01 02)"},
        {9, "3.03.7.b", true, "a recupero"},
    };
    // A cell holding a spreadsheet's error value among the rows that go on with an item.
    const std::vector<Riga> errore = {
        {0, "10.01.26", true, "Rivestimento impermeabile avente le seguenti caratteristiche:"},
        {1, "", false, "#NOME?"},
        {2, "", false, "- impermeabilit\u00e0 all'acqua anche calda"},
        {3, "", false, "#NOME?"},
        {4, "", false, "- resistenza alla compressione"},
        {5, "", false, "#VALORE!"},
        {6, "10.01.27", true, "Rivestimento elastico"},
    };
    // A note right under an item, a blank row between it and the next item.
    const std::vector<Riga> nota = {
        {0, "21.01", false, "MURATURE"},
        {1, "21.01.20", true, "Trattamento dei ferri d'armatura con prodotto passivante."},
        {2, "", false, "Per unit\u00e0 di superficie di struttura trattata"},
        {3, "", false, ""},
        {4, "21.01.21", true, "Riprofilatura con malta cementizia."},
    };
    // A printed list whose codes say nothing of nesting: chapters' titles in capitals printed
    // apart between the items.
    const std::vector<Riga> titoli_stampati = {
        {0, "", false, "OPERE DA IDRAULICO", true},
        {1, "A.100", true, "Rubinetto di arresto in ottone cromato"},
        {2, "", false, "SCAVI E MOVIMENTI DI TERRA (2)", true},
        {3, "A.101", true, "Scavo di sbancamento eseguito con mezzi meccanici"},
        {4, "A.102", true, "Rinterro con materiale di risulta"},
        {5, "A.103", true, "Scavo a sezione obbligata"},
        {6, "", false, "OPERE MURARIE", true},
        {7, "A.104", true, "Muratura in mattoni pieni e malta bastarda"},
    };
    const FonteTesto idraulico{0, R::capitolo}, scavi{2, R::capitolo}, murarie{6, R::capitolo};
    // Items ending with words in capitals printed apart, that end their sentences (with a full
    // stop or none).
    const std::vector<Riga> parole_in_maiuscole = {
        {0, "", false, "OPERE DA IDRAULICO", true},
        {1, "A.101", true, "Protezione di solai, compresi profili perimetrali ad"},
        {2, "", false, "\u201cL\u201d.", true},
        {3, "A.102", true, "Tubo in PVC-U per fognature posato su letto di sabbia, conforme alla"},
        {4, "", false, "UNI EN 1401.", true},
        {5, "A.103", true, "Tubo in polietilene PE100 per condotte in pressione, conforme alla"},
        {6, "", false, "UNI EN 12201", true},
        {7, "A.104", true, "Pozzetto in calcestruzzo prefabbricato"},
    };
    const std::vector<Caso> casi = {
        {"a chapter's title glued at an item's end, the items below on the chapter above",
         titoli_stampati,
         {{1, "A.100", "OPERE DA IDRAULICO", {idraulico, {2, R::coda}}},
          {3, "A.101", "OPERE DA IDRAULICO", {idraulico}},
          {4, "A.102", "OPERE DA IDRAULICO", {idraulico}},
          {5, "A.103", "OPERE DA IDRAULICO", {idraulico}},
          {7, "A.104", "OPERE MURARIE", {murarie}}},
         {{{"chiave", "intestazioneInCoda"}, {"conteggio", 1}, {"esempi", {"A.100"}}},
          {{"chiave", "capitoloSopraTitolo"},
           {"conteggio", 3},
           {"esempi", {"A.101", "A.102", "A.103"}}}}},
        // The items below each glued title counted once, up to the next.
        {"two chapters' titles glued, the items below both on the first chapter",
         titoli_stampati,
         {{1, "A.100", "OPERE DA IDRAULICO", {idraulico, {2, R::coda}}},
          {3, "A.101", "OPERE DA IDRAULICO", {idraulico}},
          {4, "A.102", "OPERE DA IDRAULICO", {idraulico}},
          {5, "A.103", "OPERE DA IDRAULICO", {idraulico, {6, R::coda}}},
          {7, "A.104", "OPERE DA IDRAULICO", {idraulico}}},
         {{{"chiave", "intestazioneInCoda"}, {"conteggio", 2}, {"esempi", {"A.100", "A.103"}}},
          {{"chiave", "capitoloSopraTitolo"},
           {"conteggio", 4},
           {"esempi", {"A.101", "A.102", "A.103", "A.104"}}}}},
        {"a chapter's title glued, the items below without a chapter",
         titoli_stampati,
         {{1, "A.100", "", {{2, R::coda}}},
          {3, "A.101", "", {}},
          {4, "A.102", "", {}},
          {5, "A.103", "", {}},
          {7, "A.104", "OPERE MURARIE", {murarie}}},
         {{{"chiave", "intestazioneInCoda"}, {"conteggio", 1}, {"esempi", {"A.100"}}},
          {{"chiave", "capitoloSopraTitolo"},
           {"conteggio", 3},
           {"esempi", {"A.101", "A.102", "A.103"}}}}},
        {"chapters' titles printed apart, each the chapter of the items below it",
         titoli_stampati,
         {{1, "A.100", "OPERE DA IDRAULICO", {idraulico}},
          {3, "A.101", "SCAVI E MOVIMENTI DI TERRA (2)", {scavi}},
          {4, "A.102", "SCAVI E MOVIMENTI DI TERRA (2)", {scavi}},
          {5, "A.103", "SCAVI E MOVIMENTI DI TERRA (2)", {scavi}},
          {7, "A.104", "OPERE MURARIE", {murarie}}},
         Json::array()},
        {"words in capitals printed apart that end their items' sentences",
         parole_in_maiuscole,
         {{1, "A.101", "OPERE DA IDRAULICO", {idraulico, {2, R::coda}}},
          {3, "A.102", "OPERE DA IDRAULICO", {idraulico, {4, R::coda}}},
          {5, "A.103", "OPERE DA IDRAULICO", {idraulico, {6, R::coda}}},
          {7, "A.104", "OPERE DA IDRAULICO", {idraulico}}},
         Json::array()},
        {"a note set apart by a blank row read as the next item's heading",
         nota,
         {{1, "21.01.20", "", {}}, {4, "21.01.21", "", {{2, R::testa}}}},
         {{{"chiave", "continuazioneTitolo"},
           {"conteggio", 2},
           {"esempi", {"Per unit\u00e0 di superficie di struttura trattata"}}}}},
        {"a note set apart by a blank row kept with its item",
         nota,
         {{1, "21.01.20", "", {{2, R::coda}}}, {4, "21.01.21", "", {}}},
         Json::array()},
        {"properties read as labels: of the next variant, of the next article",
         proprieta,
         {{1, "10.01.18.a", "", {}},
          {2, "10.01.18.b", "", {}},
          {5, "10.01.18.c", "", {{4, R::testa}}},
          {6, "10.01.18.d", "", {}},
          {8, "10.01.19", "", {{7, R::testa}}}},
         {{{"chiave", "continuazioneTitolo"},
           {"conteggio", 4},
           {"esempi",
            {"allungamento al carico massimo >= 50%", "resistenza a trazione >= 21kN/m"}}},
          {{"chiave", "rigaScartata"}, {"conteggio", 1}, {"esempi", {"10.01.18.b"}}}}},
        {"properties kept with their variants",
         proprieta,
         {{1, "10.01.18.a", "", {}},
          {2, "10.01.18.b", "", {{3, R::coda}, {4, R::coda}}},
          {5, "10.01.18.c", "", {}},
          {6, "10.01.18.d", "", {{7, R::coda}}},
          {8, "10.01.19", "", {}}},
         Json::array()},
        {"labels of a second series and of a labelled group glued at the item above",
         serie,
         {{1, "9.05.1.a", "", {}},
          {2, "9.05.1.b", "", {{3, R::coda}}},
          {4, "9.05.1.c", "", {}},
          {7, "3.03.7.a", "", {{6, R::testa}, {8, R::coda}}},
          {9, "3.03.7.b", "", {}}},
         {{{"chiave", "intestazioneInCoda"},
           {"conteggio", 2},
           {"esempi", {"9.05.1.b", "3.03.7.a"}}}}},
        {"labels over a second series and over each group",
         serie,
         {{1, "9.05.1.a", "", {}},
          {2, "9.05.1.b", "", {}},
          {4, "9.05.1.c", "", {{3, R::testa}}},
          {7, "3.03.7.a", "", {{6, R::testa}}},
          {9, "3.03.7.b", "", {{8, R::testa}}}},
         Json::array()},
        // Named once for the item, wherever they stand among its rows.
        {"error values under an item that no item takes",
         errore,
         {{0, "10.01.26", "", {{2, R::coda}, {4, R::coda}}}, {6, "10.01.27", "", {}}},
         {{{"chiave", "rigaScartata"}, {"conteggio", 1}, {"esempi", {"10.01.26"}}}}},
        {"single items after an article's variants take its text",
         singole,
         {{1, "A01007a", "", {t0}},
          {2, "A01007b", "", {t0}},
          {3, "A01008", "", {t0}},
          {4, "A01009", "", {t0}}},
         {{{"chiave", "testoAltroGruppo"}, {"conteggio", 2}, {"esempi", {"A01008", "A01009"}}}}},
        {"the same under an article row of its own",
         con_articolo,
         {{2, "A01007a", "", {t0}}, {3, "A01007b", "", {t0}}, {4, "A01008", "", {t0}}},
         {{{"chiave", "testoAltroGruppo"}, {"conteggio", 1}, {"esempi", {"A01008"}}}}},
        {"an article's text given to the next article through the chapter above",
         capitoli,
         {{3, "1.01.1.a", "OPERE EDILI", {{2, R::testa}}},
          {4, "1.01.1.b", "OPERE EDILI", {{2, R::testa}, {5, R::coda}}},
          {6, "1.01.2.a", "OPERE EDILI", {{2, R::testa}}},
          {7, "1.01.2.b", "OPERE EDILI", {{2, R::testa}}}},
         {{{"chiave", "testoAltroGruppo"}, {"conteggio", 2}, {"esempi", {"1.01.2.a", "1.01.2.b"}}},
          {{"chiave", "intestazioneInCoda"}, {"conteggio", 1}, {"esempi", {"1.01.1.b"}}}}},
        {"a continuation read as the next item's heading and chapter (the item it ends lacks it)",
         righe_tagliate,
         {{0, "12.01", "", {}},
          {2,
           "12.02",
           "600 mm e guide al pavimento, compresa la posa in opera",
           {{1, R::testa}, {1, R::capitolo}}},
          {3,
           "12.03",
           "600 mm e guide al pavimento, compresa la posa in opera",
           {{1, R::capitolo}}}},
         {{{"chiave", "continuazioneTitolo"},
           {"conteggio", 3},
           {"esempi", {"600 mm e guide al pavimento, compresa la posa in opera"}}}}},
        {"articles' texts read as chapters",
         titoli,
         {{1, "E01001a", "Tubo in acciaio zincato, filettato e con manicotto", {{0, R::capitolo}}},
          {2, "E01001b", "Tubo in acciaio zincato, filettato e con manicotto", {{0, R::capitolo}}},
          {4, "E01002a", "Tubo in acciaio nero senza saldatura", {{3, R::capitolo}}},
          {5, "E01002b", "Tubo in acciaio nero senza saldatura", {{3, R::capitolo}}},
          {7,
           "E01003a",
           "Raccordi in ghisa malleabile zincata, posti in opera:",
           {{6, R::capitolo}}}},
         {{{"chiave", "capitoloArticolo"},
           {"conteggio", 5},
           {"esempi",
            {"Tubo in acciaio zincato, filettato e con manicotto",
             "Tubo in acciaio nero senza saldatura",
             "Raccordi in ghisa malleabile zincata, posti in opera:"}}}}},
        {"titles glued before items with texts of their own where the codes say nothing",
         muti,
         {{1, "001", "", {t0}},
          {2, "002", "", {t0}},
          {4, "003", "", {t0, {3, R::testa}}},
          {5, "004", "", {{3, R::testa}}}},
         {{{"chiave", "titoloInTesta"}, {"conteggio", 3}, {"esempi", {"001", "002", "003"}}}}},
        {"a title glued before items without codes: named by its text",
         {{0, "", false, "Scavi e movimenti di terra"},
          {1, "", true, "Scavo di sbancamento eseguito con mezzi meccanici"},
          {2, "", true, "Rinterro con materiale di risulta"}},
         {{1, "", "", {t0}}, {2, "", "", {t0}}},
         {{{"chiave", "titoloInTesta"},
           {"conteggio", 2},
           {"esempi", {"Scavi e movimenti di terra"}}}}},
        {"a chapter's title glued before another item's text",
         titolo_e_testo,
         {{1, "E01001a", "TUBAZIONI IN ACCIAIO ZINCATO", {{0, R::capitolo}}},
          {2, "E01001b", "", {t0}}},
         {{{"chiave", "titoloInTesta"}, {"conteggio", 1}, {"esempi", {"E01001b"}}}}},
        {"an item's last words, on a row of their own, taken by no item: the item lacks them",
         ultime_parole,
         {{0, "13.01.11", "", {}},
          {2, "13.01.12", "", {{3, R::coda}}},
          {4, "13.01.13", "", {}},
          {7, "13.02.1", "CONTROSOFFITTI IN FIBRA MINERALE", {}}},
         {{{"chiave", "rigaScartata"}, {"conteggio", 1}, {"esempi", {"13.01.11"}}}}},
        // Composed right, the same rows name nothing.
        {"an item's last words kept with it, a title over a coded chapter left",
         ultime_parole,
         {{0, "13.01.11", "", {{1, R::coda}}},
          {2, "13.01.12", "", {{3, R::coda}}},
          {4, "13.01.13", "", {}},
          {7, "13.02.1", "CONTROSOFFITTI IN FIBRA MINERALE", {}}},
         Json::array()},
        {"titles as chapters, an article's text before its own items alone",
         muti,
         {{1, "001", "Scavi e movimenti di terra", {{0, R::capitolo}}},
          {2, "002", "Scavi e movimenti di terra", {{0, R::capitolo}}},
          {4, "003", "Scavi e movimenti di terra", {{0, R::capitolo}, {3, R::testa}}},
          {5, "004", "Scavi e movimenti di terra", {{0, R::capitolo}}}},
         Json::array()},
        {"single items with texts of their own",
         singole,
         {{1, "A01007a", "", {t0}},
          {2, "A01007b", "", {t0}},
          {3, "A01008", "", {}},
          {4, "A01009", "", {}}},
         Json::array()},
        {"articles' texts each over its own items",
         capitoli,
         {{3, "1.01.1.a", "SCAVI", {{2, R::testa}}},
          {4, "1.01.1.b", "SCAVI", {{2, R::testa}}},
          {6, "1.01.2.a", "SCAVI", {{5, R::testa}}},
          {7, "1.01.2.b", "SCAVI", {{5, R::testa}}}},
         Json::array()},
        {"continuations kept with their items",
         righe_tagliate,
         {{0, "12.01", "", {{1, R::coda}}}, {2, "12.02", "", {}}, {3, "12.03", "", {}}},
         Json::array()},
        // A header's cells stand at the middle of their row: its lines interleave, one line of
        // each cell side by side ("(€)" of two cells, "d'opera").
        {"a header's line repeated atop a page kept at a text's end, its start, or inside it",
         {{0, "01.A07.003", true, "Tubo zincato filettato, posti in opera (€) d'opera"},
          {1, "01.A08.001", true, "unitario mano Pannello isolante in lana di roccia"},
          {2, "01.A08.002", true, "Rete elettrosaldata U.M. sicurezza unitario mano per solai."},
          {3, "", false, "Oneri incidenza"},
          {4, "01.A08.003", true, "di diametro 20 mm"},
          {5, "01.A08.004", true, "Chiusino in ghisa sferoidale classe D400"}},
         {{0, "01.A07.003", "", {}},
          {1, "01.A08.001", "", {}},
          {2, "01.A08.002", "", {}},
          {4, "01.A08.003", "", {{3, R::testa}}},
          {5, "01.A08.004", "", {}}},
         {{{"chiave", "intestazioneNelTesto"},
           {"conteggio", 4},
           {"esempi", {"01.A07.003", "01.A08.001", "01.A08.002", "01.A08.003"}}}},
         intestazione_al_centro},
        // Its words as a text has them: two lines of one cell side by side, a cell's line alone,
        // two cells' lines inside a text, the cells right to left.
        {"a header's words in texts of their own",
         {{0, "01.A09.001", true, "Costo della mano d'opera"},
          {1, "01.A09.002", true, "Oneri della sicurezza (€) compresi"},
          {2, "01.A09.003", true, "Lastra a prezzo unitario (€) di sicurezza e della rete"},
          {3, "01.A09.004", true, "Fornitura (€) Oneri"}},
         {{0, "01.A09.001", "", {}},
          {1, "01.A09.002", "", {}},
          {2, "01.A09.003", "", {}},
          {3, "01.A09.004", "", {}}},
         Json::array(),
         intestazione_al_centro},
        // A row right under an item, taken as the label of the next item of its group, which
        // carries a text of its own: no rule names it, the list leaves both items in doubt.
        {"a row under an item opening the next one, which has a text of its own",
         sotto_voce,
         {{1, "1.01.1", "", {}}, {3, "1.01.2", "", {{2, R::testa}}}},
         {{{"chiave", "composizioneDubbia"}, {"conteggio", 2}, {"esempi", {"1.01.1", "1.01.2"}}}}},
        {"the same row ending the item above",
         sotto_voce,
         {{1, "1.01.1", "", {{2, R::coda}}}, {3, "1.01.2", "", {}}},
         Json::array()},
        // Cut into pieces (every run of rows under an item followed by a text of its own): a
        // piece opening the next item is named with the item that lacks it.
        {"a piece of a list cut into pieces opening the next item",
         a_pezzi,
         {{0, "A.1", "", {{1, R::coda}}},
          {2, "A.2", "", {{3, R::coda}}},
          {5, "A.3", "", {{4, R::testa}, {6, R::coda}}},
          {7, "A.4", "", {{8, R::coda}}}},
         {{{"chiave", "continuazioneTitolo"},
           {"conteggio", 2},
           {"esempi", {"Eseguito anche in presenza di acqua di falda."}}}}},
        {"the same pieces each ending its item",
         a_pezzi,
         {{0, "A.1", "", {{1, R::coda}}},
          {2, "A.2", "", {{3, R::coda}, {4, R::coda}}},
          {5, "A.3", "", {{6, R::coda}}},
          {7, "A.4", "", {{8, R::coda}}}},
         Json::array()},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        std::vector<RigaStruttura> righe;
        for (const Riga& r : c.righe)
            righe.push_back({r.ordine, r.codice.empty() ? std::nullopt : std::optional(r.codice),
                             r.prezzata, r.testo, r.a_parte});
        std::vector<VoceFonti> voci;
        for (const Voce& v : c.voci) {
            // Its text opens with a heading's when it took one, else with its own row's.
            std::string_view inizio = "Testo";
            if (std::ranges::none_of(v.fonti,
                                     [](const FonteTesto& f) { return f.ruolo == R::testa; }))
                for (const Riga& r : c.righe)
                    if (r.ordine == v.ordine) inizio = r.testo;
            voci.push_back(
                {v.ordine, v.codice,
                 v.capitolo.empty() ? std::nullopt : std::optional<std::string_view>(v.capitolo),
                 v.fonti, true, inizio});
        }
        Json trovati = Json::array();
        for (const SegnaleImport& s : controlla_composizione(righe, voci, c.intestazione))
            trovati.push_back(
                {{"chiave", s.chiave}, {"conteggio", s.conteggio}, {"esempi", s.esempi}});
        EXPECT_EQ(trovati, c.segnali);
    }
}

// Over every list the tests keep, real excerpts and fixtures, each read by its proposal, the
// check names nothing, nor is a title found glued at an item's end; but for the three cells of
// the real Lazio part A list holding the sheet's error value "#NOME?" under 10.01.26, which carry
// no text and which no item takes.
TEST(ComposizioneTesti, CheckIsSilentOverTheKeptLists) {
    const Json lazio_scartate = {
        {{"chiave", "rigaScartata"}, {"conteggio", 1}, {"esempi", {"10.01.26"}}}};
    Backend b;
    const std::filesystem::path dir =
        std::filesystem::path(TARVOMELIN_SOURCE_DIR) / "tests/fixtures";
    std::size_t liste = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        const std::string ext = e.path().extension().string();
        if (!e.is_regular_file() ||
            (ext != ".csv" && ext != ".xlsx" && ext != ".xls" && ext != ".ods"))
            continue;
        const std::string file = e.path().string();
        const Answer proposta = b.call("import_guess_mapping", Json{{"path", file}}.dump());
        if (!proposta.ok) continue;  // not a price list the guess reads
        const Answer a = b.call(
            "import_analyze", Json{{"path", file}, {"mapping", Json::parse(proposta.body)}}.dump());
        if (!a.ok) continue;
        ++liste;
        const Json analisi = Json::parse(a.body);
        EXPECT_EQ(segnali_composizione(analisi),
                  e.path().filename() == "lazio_2023_A.csv" ? lazio_scartate : Json::array())
            << file;
        // Nor does the check of titles glued at an item's end.
        for (const Json& s : analisi["segnali"]) EXPECT_NE(s["chiave"], "titoloInCoda") << file;
    }
    EXPECT_GE(liste, 7u);
}
