/*
 * Checks the reading of printed price lists, first on plain text and then on whole PDF files. The
 * text tests give short layouts to the parsers of the three templates and compare each item as one
 * line joined with bars. The command tests draw PDFs with the writer, store them in a temporary
 * directory and run the analyse, page and commit commands on a backend. Two of them print a real
 * regional list in several layouts together with the same rows as a CSV, import both and compare
 * the stored items. The PDF and the CSV must therefore be built from the same kept rows, with the
 * same changes to code, unit and labour.
 */
#include "import_pdf/prezzario_pdf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "command_test_support.h"
#include "foglio/foglio.h"
#include "foglio/righe_prezzario.h"
#include "import_pdf/testo_pdf.h"
#include "pdf/fonti_dati.h"
#include "pdf/writer.h"
#include "text/base64.h"
#include "text/white_space.h"

namespace {

using cmdtest::Backend;

// One printed line: pieces of text at their left edge, in millimetres.
using RigaPdf = std::vector<std::pair<double, std::string>>;

// A real PDF with one line per entry, 5 mm apart from the top of A4 pages, 10 pt, a new page
// every `per_pagina` lines.
std::string pdf_di_righe(const std::vector<RigaPdf>& righe, std::size_t per_pagina = 45) {
    // The new document already has its first page, which is why `page` starts at 0 and a page is
    // added only when i is a later multiple of `per_pagina`.
    PdfDocument doc = pdf_writer_new("Listino", 210, 297);
    const PdfFont font = pdf_writer_add_font(doc, kLiberationSansRegular).value();
    std::size_t page = 0;
    for (std::size_t i = 0; i < righe.size(); ++i) {
        // With 45 lines to a page, entries 0 to 44 go on page 0 and entry 45 opens page 1. The
        // test for i > 0 keeps the first entry from leaving page 0 empty.
        if (i > 0 && i % per_pagina == 0) page = pdf_writer_add_page(doc, 210, 297, "Layer 1");
        // The layer is rebuilt for each line because it carries the page's index. It holds a bare
        // pointer into `doc`, so it must not outlive the document that is moved away at the end.
        const PdfLayer layer{doc.state.get(), page, 0};
        // Heights are measured from the foot of the page: the first line stands at 280 mm and the
        // 45th at 280 - 5 * 44 = 60 mm. More than 56 lines to a page would put the text below the
        // paper's edge.
        const double y = 280.0 - 5.0 * static_cast<double>(i % per_pagina);
        for (const auto& [x, text] : righe[i]) pdf_write_text(layer, text, 10, x, y, font);
    }
    // Serialising takes the document over by move, so nothing may be drawn through `doc` or its
    // layers afterwards.
    return pdf_writer_serialize(std::move(doc)).value();
}

// Writes the bytes and gives back the path as a string, ready for a command's arguments. The
// unnamed stream is destroyed at the end of its statement, so the file is flushed and closed
// before a command opens it. Binary mode keeps the PDF's bytes from being translated.
std::string scrivi(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

// One item as "code|description|unit|price|chapter|ok or no|error", "-" for none.
std::string riassunto(const VoceImportata& v) {
    // Amounts go through the stream's default format of six significant digits, so 12.50 is
    // expected as "12.5" and 1.234,56 as "1234.56". Expected strings must be written in that form,
    // and an amount with more digits would be compared rounded.
    std::ostringstream o;
    o << v.codice.value_or("-") << '|' << v.descrizione << '|' << v.um.value_or("-") << '|'
      << v.prezzo << '|' << v.capitolo.value_or("-") << '|' << (v.valid ? "ok" : "no") << '|'
      << v.error.value_or("-");
    return o.str();
}

// Turns a parse result into lines that can be compared with a case's expected ones. A failed parse
// is reported here and gives an empty list, so the caller's comparison fails too unless it
// expected no items.
std::vector<std::string> riassunti(const Result<std::vector<VoceImportata>>& items) {
    std::vector<std::string> out;
    // The cause after the arrow is read only when the expectation fails, as the macro does not
    // evaluate its message otherwise. That is why `error()` may stand here even though a good
    // result has none.
    EXPECT_TRUE(items) << items.error().cause;
    if (items)
        for (const VoceImportata& v : *items) out.push_back(riassunto(v));
    return out;
}

// One case for the text parsers: a name shown when it fails, the text as it would come out of the
// PDF, and the expected items in the form that `riassunto` writes.
struct CasoPdf {
    const char* nome;
    const char* testo;
    std::vector<std::string> voci;
};

// Covers the simplest reading: a row number, a code, the text, a unit and a price. Items without a
// price stay in the result as not valid with their error, so that a preview can show them.
TEST(PdfTabellare, ReadsItemLinesUnitsAndPrices) {
    // A price needs its thousands point: "1.234,56" is read as 1234.56, while "1234,56" stays in
    // the text and the item ends up without a price. Words after the price are dropped, as "resto"
    // is in the second case. An item with a price but no text is not valid, yet carries no error.
    const CasoPdf casi[] = {
        {"two lines",
         "12 E.01.001 Scavo di sbancamento\neseguito a macchina mc 12,50\n",
         {"E.01.001|Scavo di sbancamento eseguito a macchina|mc|12.5|-|ok|-"}},
        {"unit in any case",
         "1 A.01 Posa in opera MQ 1.234,56",
         {"A.01|Posa in opera|MQ|1234.56|-|ok|-"}},
        {"no price, then nothing before the price",
         "1 A.01 Testo senza prezzo\r\n2. A.02 mq 12,50 resto",
         {"A.01|Testo senza prezzo|-|0|-|no|prezzo non trovato", "A.02||mq|12.5|-|no|-"}},
        {"thousands without their point are no price",
         "1 A.01 Blocchi mc 1234,56",
         {"A.01|Blocchi mc 1234,56|-|0|-|no|prezzo non trovato"}},
        {"quintals keep their blank",
         "4 B.02.001 Calce idrata 10 q 12,50",
         {"B.02.001|Calce idrata 10| q|12.5|-|ok|-"}},
        {"heads, page numbers and Tel: left out",
         "PREZZARIO REGIONALE\nPremessa 1 mc 3,00\n1 A.01 Muro in\n37\nTel: 081 000\n  mattoni "
         "  mq 45,00\n",
         {"A.01|Muro in mattoni|mq|45|-|ok|-"}},
    };
    // The result is compared whole, so an item too many, one missing or two in the wrong order
    // fails the case as much as a wrong field.
    for (const CasoPdf& c : casi)
        EXPECT_EQ(riassunti(parse_pdf_tabellare(c.testo)), c.voci) << c.nome;
}

// One item with every field the printed table gives:
// "code|description|unit|price|labour|chapter|introduction|ok or error".
std::string riassunto_completo(const VoceImportata& v) {
    // Differs from `riassunto` in its last field, which holds "ok", the error's text, or "no" for
    // an item that is not valid and gives no error. The labour share is printed as a number, with
    // 0 where the list prints none.
    std::ostringstream o;
    o << v.codice.value_or("-") << '|' << v.descrizione << '|' << v.um.value_or("-") << '|'
      << v.prezzo << '|' << v.incidenza_mdo << '|' << v.capitolo.value_or("-") << '|'
      << v.introduzione.value_or("-") << '|' << (v.valid ? "ok" : v.error.value_or("no"));
    return o.str();
}

// Printed tables as regional publishers lay them out, the text column right of the codes.
TEST(PdfTabellare, ReadsPrintedRowsOfAnyShape) {
    // The runs of blanks in these texts stand for the printed columns, so shifting a piece can
    // change which column it falls in and what is expected. "\f" parts two pages. Labour given in
    // euro is expected as a share of the price: 10,00 on 40,00 is 25, and 1.234,56 on 2.469,12 is
    // 50. A figure with its own "%" is taken as it stands.
    const struct {
        const char* nome;
        const char* testo;
        std::vector<std::string> voci;
        std::size_t codici_non_letti;
    } casi[] = {
        {"codes in any case, with slashes and hyphens, without a row number",
         "1.01.2.a   per distanza fino a 300 m        cad    263,12\n"
         "PUG2025/01.E03.021.001   Scavo a sezione obbligata   mc   12,50\n"
         "E-01-001   Muratura in blocchi   mq   45,00\n",
         {"1.01.2.a|per distanza fino a 300 m|cad|263.12|0|-|-|ok",
          "PUG2025/01.E03.021.001|Scavo a sezione obbligata|mc|12.5|0|-|-|ok",
          "E-01-001|Muratura in blocchi|mq|45|0|-|-|ok"},
         0},
        {"a text on several lines, the price on its first line or at its foot, the labour after",
         "E.01.001   Scavo di sbancamento eseguito          mc    12,50   25,43 %\n"
         "           a macchina in terreno di qualsiasi natura\n"
         "E.01.002   Calcestruzzo per strutture in\n"
         "           elevazione,  classe C25/30,\n"
         "           gettato in opera                       m³   1.234,50   18,2\n",
         {"E.01.001|Scavo di sbancamento eseguito a macchina in terreno di qualsiasi "
          "natura|mc|12.5|25.43|-|-|ok",
          "E.01.002|Calcestruzzo per strutture in elevazione, classe C25/30, gettato in "
          "opera|m³|1234.5|18.2|-|-|ok"},
         0},
        {"a chapter's number and its title, coded headings over their items",
         "1   OPERE MURARIE\n"
         "1.01   MURATURE PORTANTI\n"
         "1.01.1   Muratura in blocchi di laterizio, spessore:\n"
         "1.01.1.a   12 cm        mq   45,00\n"
         "1.01.1.b   25 cm        mq   60,00\n",
         {"1.01.1.a|Muratura in blocchi di laterizio, spessore: 12 cm|mq|45|0|MURATURE "
          "PORTANTI|Muratura in blocchi di laterizio, spessore:|ok",
          "1.01.1.b|Muratura in blocchi di laterizio, spessore: 25 cm|mq|60|0|MURATURE "
          "PORTANTI|Muratura in blocchi di laterizio, spessore:|ok"},
         0},
        {"a code in the text's column is a word of the text",
         "E.02.001   Sabbia lavata in sacchi da\n"
         "           1.000 kg compreso il trasporto      t   30,00\n"
         "E.02.002   Ghiaia   t   25,00\n",
         {"E.02.001|Sabbia lavata in sacchi da 1.000 kg compreso il trasporto|t|30|0|-|-|ok",
          "E.02.002|Ghiaia|t|25|0|-|-|ok"},
         0},
        {"running heads, the table's header and page numbers left out; a title ends a priced row",
         "ELENCO PREZZI 2025\n"
         "CODICE     DESCRIZIONE     U.M.     PREZZO\n"
         "E.03.001   Intonaco civile per interni,\n"
         "Pagina 1 di 2\n"
         "\f\n"
         "ELENCO PREZZI 2025\n"
         "CODICE   DESCRIZIONE   U.M.   PREZZO\n"
         "           liscio a frattazzo            mq   18,00\n"
         "OPERE DA PITTORE\n"
         "E.04.001   Tinteggiatura   mq   5,00\n"
         "           a due mani\n",
         {"E.03.001|Intonaco civile per interni, liscio a frattazzo|mq|18|0|-|-|ok",
          "E.04.001|Tinteggiatura a due mani|mq|5|0|-|-|ok"},
         0},
        {"a label between priced rows, where the rows end with their price, labels the rows "
         "below it as a sheet's row without a code does; a title in capitals names nothing",
         "1.01        MURATURE\n"
         "1.01.1      Muratura in blocchi di laterizio\n"
         "            eseguita con malta bastarda\n"
         "1.01.1.a    spessore 12 cm, posti in opera\n"
         "            a regola d'arte                    mq    45,00\n"
         "1.01.1.b    spessore 25 cm, posti in opera\n"
         "            a regola d'arte                    mq    60,00\n"
         "            Blocchi forati\n"
         "1.01.1.c    spessore 30 cm, posti in opera\n"
         "            con malta cementizia               mq    70,00\n"
         "            BLOCCHI SPECIALI\n"
         "1.01.1.d    spessore 35 cm                     mq    80,00\n",
         {"1.01.1.a|Muratura in blocchi di laterizio eseguita con malta bastarda spessore 12 cm, "
          "posti in opera a regola d'arte|mq|45|0|MURATURE|Muratura in blocchi di laterizio "
          "eseguita con malta bastarda|ok",
          "1.01.1.b|Muratura in blocchi di laterizio eseguita con malta bastarda spessore 25 cm, "
          "posti in opera a regola d'arte|mq|60|0|MURATURE|Muratura in blocchi di laterizio "
          "eseguita con malta bastarda|ok",
          "1.01.1.c|Muratura in blocchi di laterizio eseguita con malta bastarda Blocchi forati "
          "spessore 30 cm, posti in opera con malta cementizia|mq|70|0|MURATURE|Muratura in "
          "blocchi di laterizio eseguita con malta bastarda|ok",
          "1.01.1.d|Muratura in blocchi di laterizio eseguita con malta bastarda spessore 35 "
          "cm|mq|80|0|MURATURE|Muratura in blocchi di laterizio eseguita con malta bastarda|ok"},
         0},
        {"the price on the first line: a label left of the texts, or one that would have fit on "
         "the short line above, stands apart; a wrapped line in capitals or a short one after a "
         "full line goes on with its row",
         "E.02        CALCESTRUZZI\n"
         "E.02.001    Calcestruzzo per sottofondazioni classe     mc    85,00\n"
         "            C 8/10 in opera, compreso il getto e la\n"
         "            vibratura del calcestruzzo secondo norme\n"
         "            UNI EN 206\n"
         "Tubazioni in PVC\n"
         "E.02.002    Tubo in PVC rigido per scarichi interrati    m    12,00\n"
         "            compreso il rinfianco in sabbia e la posa\n"
         "            in opera a regola d'arte del giunto\n"
         "E.02.003    Tubo diametro 160 mm                          m    18,00\n"
         "            Pozzetti\n"
         "E.02.004    Pozzetto in cemento 40x40 cm e la relativa   cad   35,00\n"
         "            Chiusino\n"
         "E.02.005    Pozzetto in cemento 60x60 cm                 cad   55,00\n",
         {"E.02.001|Calcestruzzo per sottofondazioni classe C 8/10 in opera, compreso il getto e "
          "la vibratura del calcestruzzo secondo norme UNI EN 206|mc|85|0|CALCESTRUZZI|-|ok",
          "E.02.002|Tubazioni in PVC Tubo in PVC rigido per scarichi interrati compreso il "
          "rinfianco in sabbia e la posa in opera a regola d'arte del "
          "giunto|m|12|0|CALCESTRUZZI|-|ok",
          "E.02.003|Tubazioni in PVC Tubo diametro 160 mm|m|18|0|CALCESTRUZZI|-|ok",
          "E.02.004|Pozzetti Pozzetto in cemento 40x40 cm e la relativa "
          "Chiusino|cad|35|0|CALCESTRUZZI|-|ok",
          "E.02.005|Pozzetti Pozzetto in cemento 60x60 cm|cad|55|0|CALCESTRUZZI|-|ok"},
         0},
        {"a list that prints its texts flush with the codes: a line there goes on with its row",
         "E.06.001   Scavo di sbancamento eseguito con mezzi     mc   12,50\n"
         "meccanici in terreno di qualsiasi natura\n"
         "E.06.002   Rinterro con materiale di risulta           mc    6,00\n"
         "Compattato a strati\n"
         "E.06.003   Trasporto a discarica                       mc    9,00\n",
         {"E.06.001|Scavo di sbancamento eseguito con mezzi meccanici in terreno di qualsiasi "
          "natura|mc|12.5|0|-|-|ok",
          "E.06.002|Rinterro con materiale di risulta Compattato a strati|mc|6|0|-|-|ok",
          "E.06.003|Trasporto a discarica|mc|9|0|-|-|ok"},
         0},
        {"a labour amount after the price is the share of the price it is, as the header says "
         "or the figures show",
         "CODICE      DESCRIZIONE              U.M.    PREZZO     MANODOPERA (€)\n"
         "A.01        Scavo a mano             mc      40,00      10,00\n"
         "A.02        Demolizione              mc      2.469,12   1.234,56\n"
         "A.03        Trasporto                mc      8,00       25 %\n",
         {"A.01|Scavo a mano|mc|40|25|-|-|ok", "A.02|Demolizione|mc|2469.12|50|-|-|ok",
          "A.03|Trasporto|mc|8|25|-|-|ok"},
         0},
        {"without a header, figures past 100 or in currency make the bare ones amounts",
         "A.01   Scavo a mano        mc   40,00   10,00\n"
         "A.02   Demolizione         mc   300,00   150,00\n"
         "B.01   Ponteggio           mq   12,00   € 3,00\n"
         "B.02   Nolo gru            h    80,00   12,50 %\n",
         {"A.01|Scavo a mano|mc|40|25|-|-|ok", "A.02|Demolizione|mc|300|50|-|-|ok",
          "B.01|Ponteggio|mq|12|25|-|-|ok", "B.02|Nolo gru|h|80|12.5|-|-|ok"},
         0},
        {"the safety cost between the price and the labour, as the header names them; a row "
         "without labour has none",
         "CODICE   DESCRIZIONE    U.M.   PREZZO (€)   SICUREZZA (€)   MANODOPERA (€)\n"
         "A.01     Scavo a mano   mc     40,00        1,20            10,00\n"
         "A.02     Nolo gru       h      80,00        2,40            -\n",
         {"A.01|Scavo a mano|mc|40|25|-|-|ok", "A.02|Nolo gru|h|80|0|-|-|ok"},
         0},
        {"without a header, the figure marked as a share among two",
         "B.01   Nolo gru   h   80,00   2,40   12,50 %\n",
         {"B.01|Nolo gru|h|80|12.5|-|-|ok"},
         0},
        {"last year's price before this year's: the price is under the later year",
         "CODICE   DESCRIZIONE    U.M.   PREZZO 2022   PREZZO 2023   % M.O.\n"
         "A.01     Scavo a mano   mc     38,80         40,00         25,00 %\n"
         "A.02     Nolo gru       h      1.234,00      1.270,50\n",
         {"A.01|Scavo a mano|mc|40|25|-|-|ok", "A.02|Nolo gru|h|1270.5|0|-|-|ok"},
         0},
        {"a text spread to its column's width ends in an amount: the price is the one further "
         "right",
         "E.07.001   in     profilati    di    tipo     speciale        oltre     2,00\n"
         "           mq                                                       kg     8,26\n",
         {"E.07.001|in profilati di tipo speciale oltre 2,00 mq|kg|8.26|0|-|-|ok"},
         0},
        {"a page's foot with its number beside other words",
         "E.08.001   Intonaco civile per interni,\n"
         "B.U.R. Lazio n. 12 del 14/02/2023             Pagina 1 di 2\n"
         "\f\n"
         "           liscio a frattazzo            mq   18,00\n"
         "B.U.R. Lazio n. 12 del 14/02/2023             Pagina 2 di 2\n",
         {"E.08.001|Intonaco civile per interni, liscio a frattazzo|mq|18|0|-|-|ok"},
         0},
        {"a chapter's notes under its title are no part of it",
         "7      SOLAI E VESPAI\n"
         "       Avvertenze: i prezzi comprendono i ponteggi\n"
         "       fino a 3,50 m di altezza.\n"
         "7.01   Vespaio in ciottoli   mc   40,00\n",
         {"7.01|Vespaio in ciottoli|mc|40|0|SOLAI E VESPAI|-|ok"},
         0},
        {"a header's second line is a running head where it stands on every page; a text cut by "
         "the page is not, though it starts in lower case",
         "Codice     Descrizione          Unità di   Prezzo\n"
         "                                misura     unitario €\n"
         "E.09.001   Tinteggiatura a tre   mq   5,00\n"
         "\f\n"
         "Codice     Descrizione          Unità di   Prezzo\n"
         "                                misura     unitario €\n"
         "E.09.002   Rasatura eseguita\n"
         "\f\n"
         "Codice     Descrizione          Unità di   Prezzo\n"
         "                                misura     unitario €\n"
         "           a mano                mq   7,00\n",
         {"E.09.001|Tinteggiatura a tre|mq|5|0|-|-|ok",
          "E.09.002|Rasatura eseguita a mano|mq|7|0|-|-|ok"},
         0},
        {"a text that reaches the unit's column, the unit one blank after it: the unit is one "
         "the list prints in its column; a line wrapped at a hyphen goes on with no blank",
         "E.10.001   Scavo a sezione aperta        mc     4,00\n"
         "E.10.002   Rinterro con materiale        mc     5,00\n"
         "E.10.003   Trasporto a discarica         mc     6,00\n"
         "E.10.004   Scavo eseguito con mezzi meccanici, senza il carico sui mezzi di mc     4,46\n"
         "           trasporto, tubazioni di diametro 125-\n"
         "           200 mm\n",
         {"E.10.001|Scavo a sezione aperta|mc|4|0|-|-|ok",
          "E.10.002|Rinterro con materiale|mc|5|0|-|-|ok",
          "E.10.003|Trasporto a discarica|mc|6|0|-|-|ok",
          "E.10.004|Scavo eseguito con mezzi meccanici, senza il carico sui mezzi di trasporto, "
          "tubazioni di diametro 125-200 mm|mc|4.46|0|-|-|ok"},
         0},
        {"a row's lone line that a page prints at its left edge, in lower case, goes on with it",
         "E.11.001   Scavo eseguito con mezzi meccanici    mc   4,46\n"
         "\f\n"
         "trasporto\n"
         "E.11.002   Rinterro                              mc   5,00\n",
         {"E.11.001|Scavo eseguito con mezzi meccanici trasporto|mc|4.46|0|-|-|ok",
          "E.11.002|Rinterro|mc|5|0|-|-|ok"},
         0},
        {"a unit one blank after a full line of text, in a list that prints its units in a "
         "column: a known one, known ones joined by \"x\" or \"/\" (a thickness before the "
         "second), or \"a corpo\"",
         "E.20.001   Scavo a mano                                       mc     40,00\n"
         "E.20.002   Scavo a macchina                                   mc      8,00\n"
         "E.20.003   Rinterro                                           mc      6,00\n"
         "E.20.004   Rasatura con malta fine per ogni cm di spessore mqxcm      3,10\n"
         "E.20.005   Guaina bituminosa da posare a fiamma sul giunto m/mm       0,85\n"
         "E.20.006   Ferro tondo per armature in barre ad aderenza migliorata kg  1,20\n"
         "E.20.007   Malta cementizia bicomponente elastica a spatola mqx2mm   37,67\n"
         "E.20.008   Operazioni post scavo quali lavaggio e siglatura dei a corpo  666,41\n"
         "           materiali archeologici\n",
         {"E.20.001|Scavo a mano|mc|40|0|-|-|ok", "E.20.002|Scavo a macchina|mc|8|0|-|-|ok",
          "E.20.003|Rinterro|mc|6|0|-|-|ok",
          "E.20.004|Rasatura con malta fine per ogni cm di spessore|mqxcm|3.1|0|-|-|ok",
          "E.20.005|Guaina bituminosa da posare a fiamma sul giunto|m/mm|0.85|0|-|-|ok",
          "E.20.006|Ferro tondo per armature in barre ad aderenza migliorata|kg|1.2|0|-|-|ok",
          "E.20.007|Malta cementizia bicomponente elastica a spatola|mqx2mm|37.67|0|-|-|ok",
          "E.20.008|Operazioni post scavo quali lavaggio e siglatura dei materiali "
          "archeologici|a corpo|666.41|0|-|-|ok"},
         0},
        {"codes the template cannot take are counted, not lost without a word",
         "E.05.001   Ponteggio metallico   mq   9,00\n"
         "A01001   Scavo a mano   mc   25,00\n",
         {"E.05.001|Ponteggio metallico A01001 Scavo a mano mc 25,00|mq|9|0|-|-|ok"},
         1},
    };
    for (const auto& c : casi) {
        // A fresh counter for each case, so that codes left unread in one text do not add to the
        // count of the next.
        CodiciNonLetti non_letti;
        const auto voci = parse_pdf_tabellare(c.testo, &non_letti);
        // Stops the test here on a failed parse, because the loop below dereferences the result.
        ASSERT_TRUE(voci) << c.nome;
        std::vector<std::string> got;
        for (const VoceImportata& v : *voci) got.push_back(riassunto_completo(v));
        EXPECT_EQ(got, c.voci) << c.nome;
        // The count is checked even where it is 0, so a case also fails when the parser starts
        // reporting ordinary words as codes it could not read.
        EXPECT_EQ(non_letti.conteggio, c.codici_non_letti) << c.nome;
    }
}

// What a printed table holds that the reading takes on trust, each read and then named by its
// warning with its count.
TEST(PdfTabellare, NamesWhatItCannotVouchFor) {
    // Each case lists the items and the full set of warnings with their counts. In the case of the
    // variants, "a1" and "a2" under 1.01.3. and "a1" under 1.01.4. make three, and the code is the
    // article's followed by the variant's own, as in "1.01.3.a1". An empty set, as in the case of
    // the heading after an item, demands that no warning is given.
    const struct {
        const char* nome;
        const char* testo;
        std::vector<std::string> voci;
        std::map<std::string, std::size_t> segnali;
    } casi[] = {
        {"a page in two columns, read one after the other",
         "ELENCO PREZZI 2023\n"
         "Codice    Descrizione          U.M.   Prezzo      Codice    Descrizione       U.M.   "
         "Prezzo\n"
         "A.01.001  Scavo a mano         mc      25,00      B.01.001  Intonaco civile   mq      "
         "18,00\n"
         "A.01.002  Scavo a macchina     mc       5,00      B.01.002  Rasatura          mq       "
         "9,00\n"
         "A.01.003  Rinterro             mc       4,00      B.01.003  Tinteggiatura     mq       "
         "6,50\n"
         "A.01.004  Trasporto a rifiuto  mc       8,00      B.01.004  Zoccolino         m        "
         "7,00\n"
         "A.01.005  Demolizione          mc      30,00\n"
         "Pagina 1\n",
         {"A.01.001|Scavo a mano|mc|25|0|-|-|ok", "A.01.002|Scavo a macchina|mc|5|0|-|-|ok",
          "A.01.003|Rinterro|mc|4|0|-|-|ok", "A.01.004|Trasporto a rifiuto|mc|8|0|-|-|ok",
          "A.01.005|Demolizione|mc|30|0|-|-|ok", "B.01.001|Intonaco civile|mq|18|0|-|-|ok",
          "B.01.002|Rasatura|mq|9|0|-|-|ok", "B.01.003|Tinteggiatura|mq|6.5|0|-|-|ok",
          "B.01.004|Zoccolino|m|7|0|-|-|ok"},
         {{"pdfColonne", 1}}},
        {"a text's line that begins with a number shaped like a code, under the code",
         "A.01.001    Scavo a sezione obbligata                      mc    12,50\n"
         "A.01.002    Ponteggio con altezza da m 1.4 a m             mq     9,00\n"
         "1.8 compreso il montaggio\n"
         "A.01.003    Rinterro                                       mc     4,00\n"
         "A.01.004    Trasporto                                      mc     4,00\n"
         "A.01.005    Demolizione                                    mc     4,00\n",
         {"A.01.001|Scavo a sezione obbligata|mc|12.5|0|-|-|ok",
          "A.01.002|Ponteggio con altezza da m 1.4 a m 1.8 compreso il montaggio|mq|9|0|-|-|ok",
          "A.01.003|Rinterro|mc|4|0|-|-|ok", "A.01.004|Trasporto|mc|4|0|-|-|ok",
          "A.01.005|Demolizione|mc|4|0|-|-|ok"},
         {{"pdfNumeriInTesta", 1}}},
        {"the pages' numbers alone, left out; a number alone inside a page, kept",
         "A.01.001    Acciaio secondo UNI EN                         kg     2,50\n"
         "            1090\n"
         "A.01.002    Bulloni                                        kg     3,00\n"
         "                          37\n"
         "Prezzario regionale 2023\n"
         "\f\n"
         "A.01.003    Piastre                                        kg     2,80\n"
         "A.01.004    Tirafondi                                      kg     3,10\n"
         "                          38\n"
         "Prezzario regionale 2023\n",
         {"A.01.001|Acciaio secondo UNI EN 1090|kg|2.5|0|-|-|ok", "A.01.002|Bulloni|kg|3|0|-|-|ok",
          "A.01.003|Piastre|kg|2.8|0|-|-|ok", "A.01.004|Tirafondi|kg|3.1|0|-|-|ok"},
         {{"pdfNumeriNelTesto", 1}}},
        {"the unit on a line of its own with the price, or after the text's last word",
         "A.01.001    Scavo a sezione obbligata\n"
         "            eseguito con mezzi meccanici\n"
         "            mc                                      12,50\n"
         "A.01.002    Rinterro\n"
         "            mc                                       4,00\n"
         "A.01.003    Trasporto\n"
         "            mc                                       4,00\n"
         "A.01.004    Scavo a mano fino a 2 m mc               25,00\n",
         {"A.01.001|Scavo a sezione obbligata eseguito con mezzi meccanici|mc|12.5|0|-|-|ok",
          "A.01.002|Rinterro|mc|4|0|-|-|ok", "A.01.003|Trasporto|mc|4|0|-|-|ok",
          "A.01.004|Scavo a mano fino a 2 m|mc|25|0|-|-|ok"},
         {{"pdfUnitaDalTesto", 1}}},
        {"the unit beside a text's first line and the price rows below: an item with no unit "
         "where the others print theirs",
         "A.01.001    Scavo a sezione obbligata                      mc    12,50\n"
         "A.01.002    Rinterro                                       mc     4,00\n"
         "A.01.003    Consolidamento di solai in laterizio, realizzato mq\n"
         "            mediante rete elettrosaldata\n"
         "                                                                 58,21\n"
         "A.01.004    Trasporto                                      mc     4,00\n",
         {"A.01.001|Scavo a sezione obbligata|mc|12.5|0|-|-|ok", "A.01.002|Rinterro|mc|4|0|-|-|ok",
          "A.01.003|Consolidamento di solai in laterizio, realizzato mq mediante rete "
          "elettrosaldata|-|58.21|0|-|-|ok",
          "A.01.004|Trasporto|mc|4|0|-|-|ok"},
         {{"pdfUnitaAssente", 1}}},
        {"variants by a letter and a digit under their article",
         "1.01.      SONDAGGI GEOGNOSTICI\n"
         "1.01.3.    Perforazione a carotaggio continuo:\n"
         "a1         da 0,00 m a 20,00 m                     m    80,37\n"
         "a2         da 20,01 m a 40,00 m                    m    98,04\n"
         "1.01.4.    Tubo in acciaio\n"
         "a1         diametro 3/8\"                            m    12,00\n",
         {"1.01.3.a1|Perforazione a carotaggio continuo: da 0,00 m a 20,00 m|m|80.37|0|SONDAGGI "
          "GEOGNOSTICI|Perforazione a carotaggio continuo:|ok",
          "1.01.3.a2|Perforazione a carotaggio continuo: da 20,01 m a 40,00 m|m|98.04|0|SONDAGGI "
          "GEOGNOSTICI|Perforazione a carotaggio continuo:|ok",
          "1.01.4.a1|Tubo in acciaio diametro 3/8\"|m|12|0|SONDAGGI GEOGNOSTICI|Tubo in "
          "acciaio|ok"},
         {{"pdfVarianti", 3}}},
        {"an article's text on lines of its own after an item, in a list whose codes say nothing "
         "of nesting: the heading of the items below",
         "Codice    Descrizione                                          U.M.      Prezzo\n"
         "01.001    Scavo di sbancamento eseguito con mezzi meccanici      m\u00b3        8,63\n"
         "          in terreni di qualsiasi natura.\n"
         "          Muratura in mattoni pieni e malta bastarda per\n"
         "          opere in elevazione:\n"
         "01.002    spessore una testa                                     m\u00b2       40,00\n"
         "01.003    Intonaco civile per interni con malta bastarda         m\u00b2       18,40\n",
         {"01.001|Scavo di sbancamento eseguito con mezzi meccanici in terreni di qualsiasi "
          "natura.|m\u00b3|8.63|0|-|-|ok",
          "01.002|Muratura in mattoni pieni e malta bastarda per opere in elevazione: spessore "
          "una testa|m\u00b2|40|0|-|-|ok",
          "01.003|Intonaco civile per interni con malta bastarda|m\u00b2|18.4|0|-|-|ok"},
         {}},
        {"the same under a chapter's code that heads them: kept with the item above, where the "
         "codes do not tell it apart, and counted as a heading glued at its end",
         "Codice    Descrizione                                          U.M.      Prezzo\n"
         "01        SCAVI E MURATURE\n"
         "01.001    Scavo di sbancamento eseguito con mezzi meccanici      m\u00b3        8,63\n"
         "          in terreni di qualsiasi natura.\n"
         "          Muratura in mattoni pieni e malta bastarda per\n"
         "          opere in elevazione:\n"
         "01.002    spessore una testa                                     m\u00b2       40,00\n"
         "01.003    Intonaco civile per interni con malta bastarda         m\u00b2       18,40\n",
         {"01.001|Scavo di sbancamento eseguito con mezzi meccanici in terreni di qualsiasi "
          "natura. Muratura in mattoni pieni e malta bastarda per opere in elevazione:|m\u00b3|8."
          "63|0|SCAVI E MURATURE|-|ok",
          "01.002|spessore una testa|m\u00b2|40|0|SCAVI E MURATURE|-|ok",
          "01.003|Intonaco civile per interni con malta bastarda|m\u00b2|18.4|0|SCAVI E "
          "MURATURE|-|ok"},
         {{"pdfAnnuncioInCoda", 1}, {"intestazioneInCoda", 1}}},
    };
    for (const auto& c : casi) {
        // The warnings are collected anew for each text. The parser's second argument is null in
        // the call below, as the count of unread codes is not looked at here.
        std::vector<SegnaleImport> segnali;
        const auto voci = parse_pdf_tabellare(c.testo, nullptr, &segnali);
        ASSERT_TRUE(voci) << c.nome;
        std::vector<std::string> got;
        for (const VoceImportata& v : *voci) got.push_back(riassunto_completo(v));
        EXPECT_EQ(got, c.voci) << c.nome;
        // Gathering the warnings in a map by key makes their order irrelevant, while a warning
        // that the case does not name still fails the comparison.
        std::map<std::string, std::size_t> letti;
        for (const SegnaleImport& s : segnali) letti[s.chiave] = s.conteggio;
        EXPECT_EQ(letti, c.segnali) << c.nome;
    }
}

// In this layout the line that starts with "euro" ends an item, and the number after "Nr." is not
// kept. The amount in words is passed over and the figure at the line's end is the price. The word
// "euro" is recognised in either case.
TEST(PdfDescrittivo, ClosesEachBlockAtItsPriceLine) {
    // A second price line directly after the first closes a block with no text, which comes out as
    // an item not valid with "descrizione vuota". Text after the last price line makes no item at
    // all. A code is taken out of the text at each place it occurs, so "Voce AB_1.x ripetuta
    // AB_1.x" leaves "Voce ripetuta".
    const CasoPdf casi[] = {
        {"code, label and unit",
         "Nr. 3 AP_E01_002 Muratura in pietra\neuro (dodici/50) mq 12,50\n",
         {"AP_E01_002|Muratura in pietra|mq|12.5|-|ok|-"}},
        {"two price lines in a row, no unit, text after the last price",
         "PARCO ARCHEOLOGICO DI POMPEI\nNr. 1 Intonaco civile\n  con malta\neuro 10,00\nEURO "
         "undici 11,00\nNr. 2 Testo senza prezzo\n",
         {"-|Intonaco civile con malta|-|10|-|ok|-", "-||-|11|-|no|descrizione vuota"}},
        {"the code is cut out wherever it is",
         "Nr.7 Voce AB_1.x ripetuta AB_1.x\neuro m 1.000,00",
         {"AB_1.x|Voce ripetuta|m|1000|-|ok|-"}},
    };
    for (const CasoPdf& c : casi)
        EXPECT_EQ(riassunti(parse_pdf_descrittivo(c.testo)), c.voci) << c.nome;
}

// Here an article whose text ends in a colon is no item itself but heads the variants below it.
// The variant's letter is added to the code and its text follows the article's after " - ", as in
// "A01001a" with "Scavo eseguito con - in terreno sciolto".
TEST(PdfCratere, ReadsArticlesVariantsAndChapters) {
    // Variant letters must follow in order: after "b" a line starting with "d" goes on with b's
    // text. Without a colon before it, even "a" is plain text. A price of 0,00 counts as no price.
    // Only some lines in capitals set the chapter: "CALCESTRUZZI", "PARTE SECONDA" and "A01.
    // SCAVI" leave "OPERE STRUTTURALI" in force and do not enter the text of an item.
    const CasoPdf casi[] = {
        {"one article with its price",
         "  A01001   Scavo a mano .......... mc 25,00",
         {"A01001|Scavo a mano|mc|25|-|ok|-"}},
        {"variants under a colon",
         "  A01001   Scavo eseguito con:\na   in terreno sciolto ..... mc 10,50\nb   in roccia "
         "..... mc 30,00\n",
         {"A01001a|Scavo eseguito con - in terreno sciolto|mc|10.5|-|ok|-",
          "A01001b|Scavo eseguito con - in roccia|mc|30|-|ok|-"}},
        {"a variant without price, an unexpected letter, a letter after no colon",
         "  A01003   Demolizioni di:\na   murature\nb   solai\nd   in legno ..... mq 8,00\n"
         "  A01005   Trasporto\na   entro 10 km ..... mc 5,00\n",
         {"A01003a|Demolizioni di - murature|-|0|-|no|prezzo non trovato",
          "A01003b|Demolizioni di - solai d in legno|mq|8|-|ok|-",
          "A01005|Trasporto a entro 10 km|mc|5|-|ok|-"}},
        {"zero price, one decimal, a hyphenated word",
         "  B01004   Voce gratuita ..... cad 0,00\n  B01005   Ferro  kg 1,5\n"
         "  A01006   Lavori di dem-\nolizione ..... mc 3,00\n",
         {"B01004|Voce gratuita|cad|0|-|no|prezzo non trovato", "B01005|Ferro|kg|1.5|-|ok|-",
          "A01006|Lavori di demolizione|mc|3|-|ok|-"}},
        {"chapters",
         "PREZZARIO UNICO CRATERE CENTRO ITALIA\nOPERE EDILI:\n  A01001   Scavo a mano ..... mc "
         "25,00\nOPERE STRUTTURALI\n  B01001   Getto di calcestruzzo\nCALCESTRUZZI\n37\n"
         "  B01002   Casseforme ..... mq 20,00\nPARTE SECONDA\nA01. SCAVI\n  B01003   Ferro ..... "
         "kg 1,5\n  B01004   Rete senza prezzo\n",
         {"A01001|Scavo a mano|mc|25|OPERE EDILI|ok|-",
          "B01001|Getto di calcestruzzo|-|0|OPERE STRUTTURALI|no|prezzo non trovato",
          "B01002|Casseforme|mq|20|OPERE STRUTTURALI|ok|-",
          "B01003|Ferro|kg|1.5|OPERE STRUTTURALI|ok|-",
          "B01004|Rete senza prezzo|-|0|OPERE STRUTTURALI|no|prezzo non trovato"}},
    };
    for (const CasoPdf& c : casi)
        EXPECT_EQ(riassunti(parse_pdf_cratere(c.testo)), c.voci) << c.nome;
}

// Checks three helpers on their own: reading an amount, choosing the lines to leave out, and
// tidying a description. Their edge cases would be hard to see through a whole list.
TEST(PdfTemplates, HelpersReadAmountsSkipLinesAndCleanTexts) {
    // An amount that cannot be read gives 0 and not an error, and "inf" and "nan" must not slip
    // through as numbers. Unlike the table's own rule for a price, the helper takes thousands with
    // a point, a blank or nothing between them. The two long figures lie below 2 to the 53rd, so a
    // double holds them exactly and plain equality is right.
    const std::pair<const char*, double> importi[] = {
        {"1.234,56", 1234.56},
        {"1 826,34", 1826.34},
        {"1826,34", 1826.34},
        {"12,5", 12.5},
        {"", 0},
        {"abc", 0},
        {"999.999.999.999.999,00", 999999999999999.0},
        {"1.000.000.000.000.001,00", 1000000000000001.0},
        {"inf", 0},
        {"nan", 0}};
    for (const auto& [text, value] : importi) EXPECT_EQ(parse_importo_pdf(text), value) << text;

    // Left out are blank lines, a number alone even with blanks around it, and lines that open
    // with "Sezione", "PEC:" or "Tel:".
    for (const char* line : {"", " \t", "  37 ", "Sezione A", "PEC: x@y.it", "Tel: 081"})
        EXPECT_TRUE(riga_da_saltare(line)) << line;
    // The counterparts that must be kept: a number with a letter, the same word in lower case, and
    // "Tel:" further inside a line. A wider rule would drop parts of descriptions.
    for (const char* line : {"3a", "sezione A", " Voce Tel:"})
        EXPECT_FALSE(riga_da_saltare(line)) << line;

    // A no-break space and a tab count as white space, so they collapse with the blanks around
    // them. The colon at the end goes as well.
    EXPECT_EQ(pulisci_testo_pdf("  Scavo \u00A0 eseguito\tcon: "), "Scavo eseguito con");
    // A text made only of points, colons and blanks becomes empty, so leader dots cannot pass for
    // a description.
    EXPECT_EQ(pulisci_testo_pdf(" ... : "), "");
}

// The template's name may come as a plain string or as an object with that name as its single key,
// whatever stands for an empty value being null here. Names are matched with their exact case.
TEST(PdfTemplates, TheArgumentIsOneOfThreeNames) {
    EXPECT_EQ(deserialize_pdf_template(Json("cratere")).value(), PdfTemplate::Cratere);
    EXPECT_EQ(deserialize_pdf_template(Json::parse(R"({"descrittivo":null})")).value(),
              PdfTemplate::Descrittivo);
    const std::string attesi = "expected one of `tabellare`, `descrittivo`, `cratere`";
    EXPECT_EQ(deserialize_pdf_template(Json("Tabellare")).error().cause,
              "unknown variant `Tabellare`, " + attesi);
    // Two keys leave the choice open, so the object is refused for its type even though both names
    // are known. The same wording is used for a number.
    EXPECT_EQ(deserialize_pdf_template(Json::parse(R"({"tabellare":1,"cratere":2})")).error().cause,
              "invalid type: object, " + attesi);
    EXPECT_EQ(deserialize_pdf_template(Json(3)).error().cause, "invalid type: number, " + attesi);
}

// Texts that make a naive backtracking search take minutes: each template still ends at once,
// treating the hostile line as text that fits no rule.
TEST(PdfTemplates, PathologicalLinesAreNoMatch) {
    // The run of capitals is followed by "-_", so it resembles the beginning of a code without
    // being taken for one. The item's code must still be the later "AP_X1". No clock is checked: a
    // search that grows too fast shows as a test that does not finish.
    std::string capitali(1'000'000, 'A');
    const auto descrittivo =
        parse_pdf_descrittivo("Nr. 1 " + capitali + "-_ AP_X1 Voce\neuro mq 1,00\n");
    ASSERT_TRUE(descrittivo);
    // The size is asserted before the first item is reached by index below.
    ASSERT_EQ(descrittivo->size(), 1u);
    EXPECT_EQ((*descrittivo)[0].codice, "AP_X1");

    // One line of two million characters in pairs of "A.", which looks like a code that goes on
    // and on. It must give no item and must not disturb the item on the next line.
    std::string punti = "1 ";
    for (int i = 0; i < 1'000'000; ++i) punti += "A.";
    const auto tabellare = parse_pdf_tabellare(punti + "\n2 B.01 Voce mq 3,00\n");
    EXPECT_EQ(riassunti(tabellare), std::vector<std::string>{"B.01|Voce|mq|3|-|ok|-"});

    // A page whose every line leaves the same thousand gaps, codes on both sides of each.
    std::string colonne;
    // Builds 300 lines of 7000 characters, each with the same thousand gaps at the same places, a
    // little over two million characters in all. This loads the search for columns, where each gap
    // could be the border between two halves of the page.
    for (int i = 0; i < 300; ++i) {
        for (int j = 0; j < 1000; ++j) colonne += "A.1 a  ";
        colonne += '\n';
    }
    // Only that the parse ends with a result is asked; the items read from such a page are not
    // compared.
    EXPECT_TRUE(parse_pdf_tabellare(colonne));

    // An article followed by 40,000 lines of 100 points, about four million characters of leader
    // dots, before its price arrives. The points must vanish from the text and leave "Voce".
    std::string articolo = "  A01001   Voce\n";
    for (int i = 0; i < 40'000; ++i) articolo += std::string(100, '.') + "\n";
    // The last line has half a million points and a unit but no price, so it must neither make an
    // item nor change the one already closed with 5,00.
    const auto cratere =
        parse_pdf_cratere(articolo + "..... mc 5,00\n" + std::string(500'000, '.') + " mc");
    EXPECT_EQ(riassunti(cratere), std::vector<std::string>{"A01001|Voce|mc|5|-|ok|-"});
}

// A price list of the "tabellare" kind over three pages, with running heads and page numbers:
// `n` items, those whose number is a multiple of 10 without their price.
std::vector<RigaPdf> listino_tabellare(int n) {
    std::vector<RigaPdf> righe;
    for (int i = 1; i <= n; ++i) {
        // The 45 here must match the default `per_pagina` of `pdf_di_righe`, so that each head
        // lands at the top of a page. An item takes two lines, so a page holds its head and 22
        // items, 1 + 44 = 45 lines.
        if (righe.size() % 45 == 0) righe.push_back({{60, "PREZZARIO REGIONALE 2025"}});
        char codice[16];
        std::snprintf(codice, sizeof codice, "E.01.%03d", i);
        righe.push_back(
            {{15, std::to_string(i)}, {25, codice}, {50, "Voce numero " + std::to_string(i)}});
        // A multiple of ten ends in words instead of a unit and a price, so out of 100 items
        // exactly 10 come out not valid.
        if (i % 10 == 0)
            righe.push_back({{50, "a misura"}});
        else
            righe.push_back(
                {{50, "eseguita a regola d'arte"}, {150, "mq"}, {170, std::to_string(i) + ",50"}});
        if (righe.size() % 45 == 44)
            righe.push_back({{100, std::to_string(righe.size() / 45 + 1)}});
    }
    return righe;
}

// Follows one list through both commands. The analysis reports all the items and shows a sample;
// the commit reads the same file again from its path and stores only the valid ones.
TEST(ImportPdfCommands, AnalyseAndStoreAHundredItemList) {
    Backend b;
    const std::string path = scrivi(b.dir / "listino.pdf", pdf_di_righe(listino_tabellare(100)));
    const Json args = {{"path", path}, {"template", "tabellare"}};
    const Json preview = b.ok_json("import_pdf_analyze", args.dump());
    EXPECT_EQ(preview["total"], 100);
    EXPECT_EQ(preview["valid"], 90);
    EXPECT_EQ(preview["invalid"], 10);
    // The sample is cut at 40 items although the list has 100. The size is asserted because items
    // 0, 9 and 39 are reached by index below.
    ASSERT_EQ(preview["sample"].size(), 40u);
    const Json& first = preview["sample"][0];
    // The item is compared as text, so a field added, lost, renamed or moved fails too. The
    // printed line is 2 because the running head is the first line of the page.
    EXPECT_EQ(first.dump(),
              R"({"codice":"E.01.001","descrizione":"Voce numero 1 eseguita a regola d'arte",)"
              R"("um":"mq","prezzo":1.5,"capitolo":null,"incidenzaMdo":0.0,"introduzione":null,)"
              R"("tol":null,"valid":true,"error":null,"pagina":1,"rigaStampata":2})");
    EXPECT_EQ(preview["sample"][9]["error"], "prezzo non trovato");
    EXPECT_EQ(preview["sample"][39]["codice"], "E.01.040");

    // The commit takes the same path and template as the analysis, plus the name and year of the
    // new list.
    Json commit = args;
    commit["meta"] = {{"nome", "Regionale 2025"}, {"anno", 2025}};
    const Json stored = b.ok_json("import_pdf_commit", commit.dump());
    EXPECT_EQ(stored["nome"], "Regionale 2025");
    EXPECT_EQ(stored["vociCount"], 90);
    // Builds the expected codes in the list's order, leaving out the multiples of ten that have no
    // price. This matches the 90 items counted above.
    std::string attesi;
    for (int i = 1; i <= 100; ++i) {
        if (i % 10 == 0) continue;
        char codice[16];
        std::snprintf(codice, sizeof codice, "E.01.%03d", i);
        attesi += attesi.empty() ? codice : std::string(",") + codice;
    }
    // Ordering by rowid gives the rows as they were inserted, so this checks the order of the
    // items as well as their codes.
    EXPECT_EQ(b.query_text("SELECT group_concat(codice) FROM (SELECT codice FROM voci_prezzo "
                           "WHERE prezzario_id='" +
                           stored["id"].get<std::string>() + "' ORDER BY rowid)"),
              attesi);
    EXPECT_EQ(b.query_text("SELECT descrizione || '/' || um || '/' || prezzo FROM voci_prezzo "
                           "WHERE codice='E.01.099'"),
              "Voce numero 99 eseguita a regola d'arte/mq/99.5");
}

// The boxes of one read page, by field: "campo@x" of each, x the box's left edge in
// millimetres of an A4 page, rounded; the item's own boxes (`riga`) or the lines not read.
std::vector<std::string> caselle_di(const Json& pagina, const std::optional<std::int64_t>& riga) {
    // Boxes that carry a `riga` belong to an item and are picked only when that same number is
    // asked for. Boxes without one mark lines that were not read and are picked only when no
    // number is given. So one call never mixes the two kinds.
    std::vector<std::string> out;
    for (const Json& c : pagina["caselle"]) {
        const bool sua =
            c.contains("riga") ? riga && c["riga"].get<std::int64_t>() == *riga : !riga;
        // The box's x is a fraction of the page's width, so a piece drawn at 15 mm on an A4 page
        // comes back as 15/210 and is turned into "@15". Rounding absorbs the small offset of the
        // first letter.
        if (sua)
            out.push_back(c["campo"].get<std::string>() + "@" +
                          std::to_string(std::lround(c["x"].get<double>() * 210)));
    }
    // Sorted so that a test does not depend on the order of the boxes. Repeats are kept, so an
    // item with its text on two lines shows "testo@40" twice.
    std::ranges::sort(out);
    return out;
}

// Checks that what the page view draws matches what the analysis read. The two commands are run
// apart on the same file, and an item's `rigaStampata` from the first must pick out its boxes in
// the second.
TEST(ImportPdfCommands, ShowThePageOfAnItemWithWhatWasReadBoxed) {
    Backend b;
    // A header naming the safety column, repeated atop each page; a priced line before any code,
    // which no item takes; a chapter in capitals, and two items: one over two lines, its price,
    // labour share and safety cost on the second; on a second page a third item.
    const RigaPdf testata = {{15, "Codice"},  {40, "Descrizione"}, {118, "U.M."},
                             {135, "Prezzo"}, {155, "Mdo %"},      {175, "Sicurezza"}};
    // The first six entries fill page 1 and the second header opens page 2, given six lines to a
    // page in the call below. Adding a line here without changing that number would move the
    // header away from the page's top.
    std::vector<RigaPdf> righe = {
        testata,
        {{40, "Premessa generale"}, {118, "mq"}, {135, "3,00"}},
        {{15, "E.01"}, {40, "SCAVI E DEMOLIZIONI"}},
        {{15, "E.01.001"}, {40, "Scavo di sbancamento"}},
        {{40, "eseguito a macchina"}, {118, "mc"}, {135, "12,50"}, {155, "25,00"}, {175, "0,40"}},
        {{15, "E.01.002"},
         {40, "Demolizione di muratura"},
         {118, "mc"},
         {135, "80,00"},
         {155, "40,00"},
         {175, "2,10"}},
        testata,
        {{15, "E.01.003"},
         {40, "Rinterro con materiale"},
         {118, "mc"},
         {135, "16,20"},
         {155, "30,00"},
         {175, "0,15"}},
    };
    const std::string path = scrivi(b.dir / "pagina.pdf", pdf_di_righe(righe, 6));
    const Json args = {{"path", path}, {"template", "tabellare"}};
    const Json preview = b.ok_json("import_pdf_analyze", args.dump());
    // The priced line before the first code is not counted among the items, and the chapter is not
    // one either. The preview is printed on failure as it shows what was read instead.
    ASSERT_EQ(preview["total"], 3) << preview.dump();
    const Json& scavo = preview["sample"][0];
    EXPECT_EQ(scavo["pagina"], 1) << preview.dump();
    EXPECT_EQ(preview["sample"][2]["pagina"], 2) << preview.dump();

    Json chiesta = args;
    chiesta["pagina"] = 1;
    const Json pagina = b.ok_json("import_pdf_pagina", chiesta.dump());
    EXPECT_EQ(pagina["pagina"], 1);
    EXPECT_EQ(pagina["pagine"], 2);
    // The page's size is given in points: 210 mm / 25.4 * 72 is about 595.3.
    EXPECT_NEAR(pagina["larghezza"].get<double>(), 595.3, 0.5);
    // The page drawn: a PNG of 1400 pixels on its longer side.
    const std::string immagine = pagina["immagine"].get<std::string>();
    ASSERT_TRUE(immagine.starts_with("data:image/png;base64,"));
    // The prefix checked above is 22 characters long, and what follows it is the image in base64.
    const auto png = base64_decode(std::string_view(immagine).substr(22));
    ASSERT_TRUE(png.has_value());
    // The width and height read below lie in bytes 16 to 23 of a PNG, so the image must be longer
    // than 24 bytes before they are touched.
    ASSERT_GT(png->size(), 24u);
    EXPECT_TRUE(png->starts_with("\x89PNG\r\n\x1a\n"));
    // Reads four bytes with the highest first, as PNG stores its numbers. The cast to unsigned
    // matters: a byte of 0x80 or more in a signed char would fill the upper bits with ones.
    const auto be32 = [&](std::size_t at) {
        return (static_cast<unsigned char>((*png)[at]) << 24) |
               (static_cast<unsigned char>((*png)[at + 1]) << 16) |
               (static_cast<unsigned char>((*png)[at + 2]) << 8) |
               static_cast<unsigned char>((*png)[at + 3]);
    };
    // The height stands at byte 20 and the width at 16, after the 8 bytes of signature and the 8
    // of the first chunk's length and name. For an upright A4 page the height is the longer side,
    // and the width is 1400 * 210 / 297, about 990.
    EXPECT_EQ(be32(20), 1400u);
    EXPECT_NEAR(be32(16), 990, 2);

    // Every field where the page prints it, the chapter on its title's line; the priced line
    // that no item took marked as not read.
    const auto riga_di = [](const Json& v) { return v["rigaStampata"].get<std::int64_t>(); };
    // Two boxes for the text, one for each printed line. The chapter is boxed at its title at 40
    // mm and not at its code at 15 mm.
    EXPECT_EQ(caselle_di(pagina, riga_di(scavo)),
              (std::vector<std::string>{"capitolo@40", "codice@15", "mdo@155", "prezzo@135",
                                        "sicurezza@175", "testo@40", "testo@40", "um@118"}))
        << pagina["caselle"].dump();
    EXPECT_EQ(caselle_di(pagina, riga_di(preview["sample"][1])),
              (std::vector<std::string>{"capitolo@40", "codice@15", "mdo@155", "prezzo@135",
                                        "sicurezza@175", "testo@40", "um@118"}))
        << pagina["caselle"].dump();
    // The priced line without a code gives one box, placed at its first piece at 40 mm.
    EXPECT_EQ(caselle_di(pagina, std::nullopt), std::vector<std::string>{"nonLetta@40"})
        << pagina["caselle"].dump();
    // Top down as printed: the code's box above its text's second line.
    double cima_codice = 0, cima_prezzo = 0;
    // Finds the tops of the code's box and of the price's box of the first item. They stand on
    // neighbouring lines, so they tell whether y grows down the page.
    for (const Json& c : pagina["caselle"])
        if (c.contains("riga") && c["riga"] == riga_di(scavo)) {
            if (c["campo"] == "codice") cima_codice = c["y"].get<double>();
            if (c["campo"] == "prezzo") cima_prezzo = c["y"].get<double>();
        }
    // The lines are 5 mm apart on a page 297 mm high, so the difference is 5/297, about 0.017. It
    // must be positive, which fixes y as measured from the top. The margin of 0.002 is about 0.6
    // mm.
    EXPECT_NEAR(cima_prezzo - cima_codice, 5.0 / 297, 0.002);

    // The second page holds the third item alone, its chapter's title on the page before; a
    // page past the last is refused.
    chiesta["pagina"] = 2;
    // The third item's boxes have no chapter among them, although the item belongs to one, because
    // a box is given only on the page where the piece is printed.
    const Json seconda = b.ok_json("import_pdf_pagina", chiesta.dump());
    EXPECT_EQ(caselle_di(seconda, riga_di(preview["sample"][2])),
              (std::vector<std::string>{"codice@15", "mdo@155", "prezzo@135", "sicurezza@175",
                                        "testo@40", "um@118"}))
        << seconda["caselle"].dump();
    chiesta["pagina"] = 3;
    EXPECT_NE(b.error("import_pdf_pagina", chiesta.dump()).find("pagina 3 inesistente (pagine: 2)"),
              std::string::npos);

    // Lists printed by LibreOffice with a safety column beside the price, its header over three
    // lines and its figures set right in their cells (left of the price and after it): every
    // item's safety figure is boxed as such on the page.
    for (const char* nome : {"sicurezza_prima", "sicurezza_percento"}) {
        // Names the file in each failure of this round, since both go through the same checks.
        SCOPED_TRACE(nome);
        const Json stampata =
            b.ok_json("import_pdf_pagina",
                      Json{{"path", std::string(TARVOMELIN_SOURCE_DIR) +
                                        "/tests/fixtures/listini_stampati/" + nome + ".pdf"},
                           {"template", "tabellare"},
                           {"pagina", 1}}
                          .dump());
        // Counts the boxes by field. The number of codes stands for the number of items on the
        // page, and the price and the safety cost must each occur as often.
        std::map<std::string, std::size_t> campi;
        for (const Json& c : stampata["caselle"]) ++campi[c["campo"].get<std::string>()];
        // Without this lower bound the two equalities below would also hold on a page where
        // nothing was read, as 0 equals 0.
        EXPECT_GT(campi["codice"], 10u);
        EXPECT_EQ(campi["sicurezza"], campi["codice"]) << stampata["caselle"].dump();
        EXPECT_EQ(campi["prezzo"], campi["codice"]);
    }
}

// Runs the two other templates through a drawn PDF, where the parser gets the text as it is taken
// from the page and not a string typed in the test. Both kinds of file go through the same analyse
// command.
TEST(ImportPdfCommands, ReadTheOtherLayoutsFromRealFiles) {
    Backend b;
    // The word cut as "dem-" and "olizione" must be joined without its hyphen, the leader points
    // must go, and "1.234,5" with one decimal must still be read as 1234.5.
    const std::vector<RigaPdf> righe = {
        {{15, "OPERE EDILI"}},
        {{25, "A01001"}, {45, "Scavo eseguito con:"}},
        {{20, "a"}, {45, "in terreno sciolto ....."}, {150, "mc"}, {170, "10,50"}},
        {{20, "b"}, {45, "in roccia ....."}, {150, "mc"}, {170, "30,00"}},
        {{25, "A01002"}, {45, "Lavori di dem-"}},
        {{45, "olizione .........."}, {150, "mq"}, {170, "1.234,5"}},
    };
    const std::string path = scrivi(b.dir / "cratere.pdf", pdf_di_righe(righe));
    const Json preview =
        b.ok_json("import_pdf_analyze", Json{{"path", path}, {"template", "cratere"}}.dump());
    ASSERT_EQ(preview["total"], 3) << preview.dump();
    EXPECT_EQ(preview["sample"][0]["codice"], "A01001a");
    EXPECT_EQ(preview["sample"][0]["descrizione"], "Scavo eseguito con - in terreno sciolto");
    EXPECT_EQ(preview["sample"][1]["prezzo"], 30.0);
    EXPECT_EQ(preview["sample"][2]["descrizione"], "Lavori di demolizione");
    EXPECT_EQ(preview["sample"][2]["prezzo"], 1234.5);
    EXPECT_EQ(preview["sample"][2]["capitolo"], "OPERE EDILI");

    // In the second block the price line has no unit, which the command must give as null and not
    // as an empty string. The amount comes from the figure in the right column, not from the words
    // in brackets.
    const std::vector<RigaPdf> blocchi = {
        {{20, "Nr. 1"}, {35, "AP_E01_001 Muratura in"}},
        {{35, "pietra squadrata"}},
        {{35, "euro (dodici/50)"}, {150, "mq"}, {170, "12,50"}},
        {{20, "Nr. 2"}, {35, "Intonaco"}},
        {{35, "euro (tre/00)"}, {170, "3,00"}},
    };
    const std::string descrittivo = scrivi(b.dir / "descrittivo.pdf", pdf_di_righe(blocchi));
    const Json voci = b.ok_json("import_pdf_analyze",
                                Json{{"path", descrittivo}, {"template", "descrittivo"}}.dump());
    ASSERT_EQ(voci["total"], 2) << voci.dump();
    EXPECT_EQ(voci["sample"][0]["codice"], "AP_E01_001");
    EXPECT_EQ(voci["sample"][0]["descrizione"], "Muratura in pietra squadrata");
    EXPECT_EQ(voci["sample"][0]["um"], "mq");
    EXPECT_EQ(voci["sample"][1]["descrizione"], "Intonaco");
    EXPECT_EQ(voci["sample"][1]["um"], nullptr);
    EXPECT_EQ(voci["sample"][1]["prezzo"], 3.0);
}

// An amount as the lists print it: thousands points, a decimal comma, two decimals.
std::string importo_stampato(double value) {
    // The number is first written with two decimals and a point, then its two halves are taken
    // apart at that point. This relies on the C locale, where the decimal sign is a point.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", value);
    std::string intero(buf, std::strchr(buf, '.'));
    std::string out;
    // A point goes before a digit when the number of digits left is a multiple of three. For
    // "1234567" that is at i = 1 with six left and at i = 4 with three left, giving "1.234.567".
    // The test on i keeps "123" from starting with a point.
    for (std::size_t i = 0; i < intero.size(); ++i) {
        if (i > 0 && (intero.size() - i) % 3 == 0) out += '.';
        out += intero[i];
    }
    return out + "," + (std::strchr(buf, '.') + 1);
}

// Words joined back into lines of at most `larghezza` characters.
// A word that ends in a hyphen ("anta- ribalta", as a source may write it) is not left at a
// line's end: no reader could tell it from a word wrapped at its hyphen.
// With `sui_numeri`, a line is also broken before a word that starts with a digit once it holds
// a third of its width ("da m 1.4 a m" over "1.8").
std::vector<std::string> a_capo(std::string_view testo, std::size_t larghezza,
                                bool sui_numeri = false) {
    // Starts with one empty line, so even an empty text gives one line back. The printing code
    // counts on that when it puts the code on the first line or works out the middle one.
    std::vector<std::string> righe(1);
    // Words are never split, so one longer than the width gets a line of its own that is too long.
    // The width is counted in bytes, so a line with accented letters holds slightly fewer
    // characters.
    for (const std::string_view parola : split_white_space(testo)) {
        std::string& riga = righe.back();
        // With a width of 58 a line must already hold 19 bytes before a number may break it. This
        // keeps a text full of numbers from falling apart into lines of one word.
        const bool numero = sui_numeri && parola.front() >= '0' && parola.front() <= '9' &&
                            riga.size() >= larghezza / 3;
        if (!riga.empty() && (riga.size() + 1 + parola.size() > larghezza || numero)) {
            // If the line about to be closed ends in a hyphenated word, that word is taken off and
            // opens the next line, so "anta-" and "ribalta" stay together. A line made of that
            // single word has no blank and is left as it is, since otherwise it would become
            // empty.
            const std::size_t blank = riga.rfind(' ');
            std::string resto;
            if (riga.ends_with('-') && blank != std::string::npos) {
                resto = riga.substr(blank + 1);
                riga.erase(blank);
            }
            // Adding a line can move the vector's storage, which leaves the reference `riga`
            // dangling. That is why the code below goes through `righe.back()` again.
            righe.push_back(std::move(resto));
        }
        if (!righe.back().empty()) righe.back() += ' ';
        righe.back() += parola;
    }
    return righe;
}

// The regional list printed as a table, from its real rows (every row with a code: chapters,
// headings, items), and the same rows as a CSV. Three shapes, by chapter: codes as published,
// the items' after a row number, the price on the item's first line and the labour share in per
// cent; codes of another publisher ("LAZ23/1-01-2-a"), the price at the foot and the labour share
// as a bare figure; codes in capitals, the price at the foot, no labour. Every page has a running
// head, the table's header and its number; items run over page breaks. Here and there a label
// without a code stands between two items of one heading, as a row without a code in the CSV:
// in the codes' column, or in the text's column under an item whose price ends it.
struct ListinoStampato {
    // The same rows in two forms: the bytes of the PDF and the text of the CSV. The CSV is the
    // measure, as its import goes through the reading of sheets, which does not depend on any
    // layout.
    std::string pdf, csv;
    std::array<std::size_t, 3> etichette{};  // labels printed, by shape
};

ListinoStampato stampa_listino(const std::vector<RigaFoglio>& rows) {
    std::vector<RigaPdf> righe;
    std::string csv;
    // Rows of the source may have fewer cells than the columns asked for, and a missing cell
    // counts as empty.
    auto cella = [](const RigaFoglio& r, std::size_t i) {
        return i < r.size() ? std::string(trim_white_space(testo_cella(r[i]))) : std::string();
    };
    // Puts the field in quotes and doubles the quotes inside it, as CSV requires. Descriptions may
    // hold semicolons, which would otherwise start a new column.
    auto campo_csv = [](const std::string& t) {
        std::string out = "\"";
        for (const char c : t) out += c == '"' ? std::string("\"\"") : std::string(1, c);
        return out + "\"";
    };
    // `n` counts the rows that are kept and gives the printed row numbers and the labour figures.
    // `accanto` counts the places where a label could stand, so that only some of them get one.
    std::size_t n = 0, accanto = 0;
    std::array<std::size_t, 3> etichette{};
    // The item printed last: its code's heading, and whether its price ends it.
    std::string capo_prima;
    bool finita_prima = false;
    const std::array<const char*, 3> testi = {"Lavorazioni in quota", "Su terreni difficili",
                                              "Con materiali forniti dal committente"};
    for (const RigaFoglio& r : rows) {
        std::string codice = cella(r, 1), um = cella(r, 3);
        const std::string prezzo_testo = cella(r, 4);
        std::string testo;
        // The words made from this string are views into it, so it needs a name that lives as long
        // as the loop over them.
        const std::string scritto = cella(r, 2);
        for (const std::string_view w : split_white_space(scritto))
            testo += (testo.empty() ? "" : " ") + std::string(w);
        // Rows left out here reach neither the PDF nor the CSV, so the two stay in step. Dropped
        // are rows without a code, codes or units with a blank inside, and units longer than 10
        // bytes.
        if (codice.empty() || codice.find(' ') != std::string::npos || um.size() > 10 ||
            um.find(' ') != std::string::npos)
            continue;
        std::optional<double> prezzo;
        if (!prezzo_testo.empty()) {
            // A price that cannot be read drops the whole row. An empty price does not: that row
            // is a heading and is printed without amounts.
            const auto p = parse_prezzo(prezzo_testo, ",");
            if (!p) continue;
            prezzo = *p;
        }
        ++n;
        const int capitolo = std::atoi(codice.c_str());
        const int forma = capitolo % 3;
        std::string capo = codice;
        while (capo.ends_with('.')) capo.pop_back();
        // Cuts the last level off to get the heading's code: "1.01.2.a" becomes "1.01.2". A code
        // without a point has nothing to cut, since the minimum turns "not found" into the length
        // and erases nothing.
        capo.erase(std::min(capo.rfind('.'), capo.size()));
        const std::vector<std::string> linee = a_capo(testo, 58);
        // A label is possible only between two priced items under the same heading, and after an
        // item whose price ends it. The counter stands last in the condition, so it moves only at
        // such places, and one in fifteen gets a label.
        if (prezzo && finita_prima && capo == capo_prima && ++accanto % 15 == 0) {
            const char* etichetta = testi[etichette[forma] % testi.size()];
            ++etichette[forma];
            righe.push_back({{forma == 1 ? 52.0 : 14.0, etichetta}});
            // The label's row in the CSV has an empty code, the text, and three empty fields for
            // unit, price and labour. It must come before the item's own row, as it does in the
            // PDF.
            csv += std::string(";\"") + etichetta + "\";;;\n";
        }
        capo_prima = capo;
        // Under a price at the foot of more than one line, a label may stand in the text's
        // column; anywhere in the codes' column.
        finita_prima = prezzo && (forma != 1 || linee.size() > 1);
        // The code is rewritten only after its heading was worked out from the points above.
        // "1.01.2.a." becomes "LAZ23/1-01-2-a" here, and the CSV gets the same form, because the
        // code as printed is the one the import should store.
        if (forma == 1) {
            while (codice.ends_with('.')) codice.pop_back();
            std::ranges::replace(codice, '.', '-');
            codice = "LAZ23/" + codice;
        } else if (forma == 2) {
            for (char& c : codice)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        // A labour share made up from the row's count, so it is the same on each run and differs
        // between neighbours. The first row gives 79.19 and the second 15838 % 9000 / 100 = 68.38,
        // and no share reaches 90. Headings and the shape without labour get 0.
        const double mdo =
            forma == 2 || !prezzo ? 0.0 : static_cast<double>((n * 7919) % 9000) / 100;
        std::string mdo_testo = importo_stampato(mdo);
        for (std::size_t i = 0; i < linee.size(); ++i) {
            RigaPdf riga;
            if (i == 0) {
                // The number counts headings too, so the printed numbers have gaps between items.
                // Being on the left of the code, it must not be taken for one.
                if (forma == 0 && prezzo) riga.push_back({4, std::to_string(n)});
                riga.push_back({14, codice});
            }
            riga.push_back({52, linee[i]});
            // In shape 0 the amounts stand on the item's first line, in the other two on its last.
            // With a text of one line both are the same line.
            const bool qui = forma == 0 ? i == 0 : i + 1 == linee.size();
            if (prezzo && qui) {
                if (!um.empty()) riga.push_back({150, um});
                riga.push_back({164, importo_stampato(*prezzo)});
                // The share is printed with its sign in shape 0 and bare in shape 1. In shape 2
                // nothing is printed, and the CSV carries 0,00 for it.
                if (forma == 0) riga.push_back({186, mdo_testo + " %"});
                if (forma == 1) riga.push_back({186, mdo_testo});
            }
            righe.push_back(std::move(riga));
        }
        // Written once for each kept row, headings included, since the sheet's import needs them
        // to build chapters and introductions. Headings leave price and labour empty.
        csv += campo_csv(codice) + ";" + campo_csv(testo) + ";" + campo_csv(um) + ";" +
               (prezzo ? importo_stampato(*prezzo) : "") + ";" +
               (prezzo ? importo_stampato(mdo) : "") + "\n";
    }

    PdfDocument doc = pdf_writer_new("Elenco prezzi", 210, 297);
    const PdfFont font = pdf_writer_add_font(doc, kLiberationSansRegular).value();
    // At 4.5 mm a line, the 56th stands at 274 - 4.5 * 55 = 26.5 mm, clear of the page number at 8
    // mm. Items are not kept together, so some run over the page's end and their text goes on
    // under the next header.
    constexpr std::size_t kPerPagina = 56;
    std::size_t page = 0;
    for (std::size_t i = 0; i < righe.size(); ++i) {
        const std::size_t k = i % kPerPagina;
        // The first line of each page also draws the running head, the table's header and the page
        // number. The document's first page exists already, so one is added only from the second
        // on.
        if (k == 0) {
            if (i > 0) page = pdf_writer_add_page(doc, 210, 297, "Layer 1");
            const PdfLayer layer{doc.state.get(), page, 0};
            pdf_write_text(layer, "ELENCO PREZZI DELLE OPERE EDILI - EDIZIONE 2023", 9, 50, 288,
                           font);
            for (const auto& [x, t] : RigaPdf{{14, "CODICE"},
                                              {52, "DESCRIZIONE"},
                                              {150, "U.M."},
                                              {164, "PREZZO"},
                                              {186, "% M.O."}})
                pdf_write_text(layer, t, 8, x, 281, font);
            pdf_write_text(layer, "Pagina " + std::to_string(page + 1), 8, 95, 8, font);
        }
        const PdfLayer layer{doc.state.get(), page, 0};
        for (const auto& [x, t] : righe[i])
            pdf_write_text(layer, t, 8, x, 274.0 - 4.5 * static_cast<double>(k), font);
    }
    return {pdf_writer_serialize(std::move(doc)).value(), csv, etichette};
}

// Every stored item of a list: code|description|unit|price|labour|chapter|introduction.
std::vector<std::string> voci_salvate(Backend& b, const std::string& id) {
    std::vector<std::string> out;
    // The fields that may be null are replaced with "-", because joining a null in SQL makes the
    // whole row null and the row would vanish from the result. Rows are parted by a newline and
    // taken in the order they were stored.
    const std::string rows =
        b.query_text(
             "SELECT group_concat(x, char(10)) FROM (SELECT coalesce(codice,'-') || '|' || "
             "descrizione || '|' || coalesce(um,'-') || '|' || prezzo || '|' || "
             "incidenza_mdo || '|' || coalesce(capitolo,'-') || '|' || "
             "coalesce(introduzione,'-') AS x FROM voci_prezzo WHERE prezzario_id='" +
             id + "' ORDER BY rowid)")
            .value_or("");
    // Cuts the joined text at its newlines. For the last row the search finds none and the minimum
    // gives the text's end, after which `at` is past it and the loop stops. A list without items
    // gives an empty vector.
    for (std::size_t at = 0; at < rows.size();) {
        const std::size_t end = std::min(rows.find('\n', at), rows.size());
        out.push_back(rows.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// The regional list printed to PDF imports as the wizard proposes it (the first layout,
// unchanged): every item as the same rows read from a sheet give it, code, text with its
// headings', unit, price, labour share, chapter and introduction.
TEST(ImportPdfCommands, APrintedRegionalListImportsWhole) {
    Backend b;
    // The rows come from the published list kept as a CSV fixture, read with the default options.
    // They are used here as raw material for both files and not as the expected result.
    const auto foglio = read_foglio(
        std::string(TARVOMELIN_SOURCE_DIR) + "/tests/fixtures/listini/lazio_2023_A.csv", {});
    ASSERT_TRUE(foglio) << foglio.error().cause;
    const ListinoStampato listino = stampa_listino(foglio->grid.rows);
    const std::string pdf = scrivi(b.dir / "elenco.pdf", listino.pdf);
    const std::string csv = scrivi(b.dir / "elenco.csv", listino.csv);

    const Json args = {{"path", pdf}, {"template", "tabellare"}};
    const Json preview = b.ok_json("import_pdf_analyze", args.dump());
    // Neither the old field nor a warning may speak of unread codes, since each code printed here
    // has a form that the template takes. A heading left at the end of an item would also be a
    // fault of the reading and not of the list.
    EXPECT_FALSE(preview.contains("codiciNonLetti"));
    for (const Json& s : preview["segnali"]) {
        EXPECT_NE(s["chiave"], "codiciNonLetti") << s.dump();
        EXPECT_NE(s["chiave"], "pdfAnnuncioInCoda") << s.dump();
    }
    Json commit = args;
    commit["meta"] = {{"nome", "Stampato"}};
    const Json stampato = b.ok_json("import_pdf_commit", commit.dump());

    // The columns follow the order in which `stampa_listino` writes its fields, and there is no
    // header row. The first two levels of the codes are chapters, so the sheet gives the chapters
    // and introductions that the PDF's reading must match.
    const Json mapping = {
        {"headerRows", 0},     {"colCodice", 0}, {"colDescrizione", 1}, {"colUm", 2},
        {"colPrezzo", 3},      {"colMdo", 4},    {"decimal", ","},      {"struttura", "gerarchica"},
        {"livelliCapitolo", 2}};
    const Json foglio_csv =
        b.ok_json("import_commit",
                  Json{{"path", csv}, {"mapping", mapping}, {"meta", {{"nome", "Foglio"}}}}.dump());

    const std::vector<std::string> da_pdf = voci_salvate(b, stampato["id"]);
    const std::vector<std::string> attese = voci_salvate(b, foglio_csv["id"]);
    // Two empty lists would be equal, so a lower bound on the expected side makes the comparison
    // mean something.
    ASSERT_GE(attese.size(), 2000u);
    // The labels were printed in every shape, and the sheet's reading puts them in the texts of
    // the items they stand over.
    for (const std::size_t etichette : listino.etichette) EXPECT_GT(etichette, 0u);
    // Looks for a label that opens a field and is followed by more text. This shows that the
    // labels take part in the comparison and are not dropped by both readings alike.
    EXPECT_TRUE(std::ranges::any_of(attese, [](const std::string& v) {
        return v.find("|Lavorazioni in quota ") != std::string::npos;
    }));
    EXPECT_EQ(preview["valid"], attese.size());
    EXPECT_EQ(da_pdf.size(), attese.size());
    // All the differences are counted but only the first five are described, as one item lost
    // early would shift the rest and flood the output.
    std::size_t diverse = 0;
    for (std::size_t i = 0; i < std::min(da_pdf.size(), attese.size()); ++i)
        if (da_pdf[i] != attese[i] && ++diverse <= 5) {
            // Finds the first byte where the two differ. If one line is the beginning of the
            // other, this is the end of the shorter one, so the cut below starts inside both.
            const auto [a, b] = std::ranges::mismatch(da_pdf[i], attese[i]);
            const std::size_t at = static_cast<std::size_t>(a - da_pdf[i].begin());
            // Starts the excerpt 40 bytes before the difference, or at the line's beginning when
            // it lies nearer than that.
            const std::size_t from = at > 40 ? at - 40 : 0;
            ADD_FAILURE() << "item " << i << " differs at " << at
                          << "\n  pdf:   " << da_pdf[i].substr(from, 160)
                          << "\n  sheet: " << attese[i].substr(from, 160);
        }
    EXPECT_EQ(diverse, 0u);

    // A few items as a professional reads them, in each shape.
    const std::set<std::string> voci(da_pdf.begin(), da_pdf.end());
    for (const char* attesa :
         {"LAZ23/1-01-2-a|Installazione di attrezzatura per sondaggio, a rotazione in "
          "corrispondenza di ciascun punto di perforazione, su aree accessibili alle attrezzature "
          "di perforazione, compreso l’onere per lo spostamento da un foro al successivo. È "
          "compreso quanto occorre per dare l’installazione completa. Per ogni installazione "
          "compresa la prima e l’ultima: per distanza fino a 300 m|cad|263.12|",
          "6.01.3.1|ADDITIVI PER CEMENTO ARMATO Fluidificante accelerante per calcestruzzi|kg|1.8|",
          "LAZ23/4-01-1-a|Autocarro ribaltabile da 14.000 kg|ora|139.04|"}) {
        // If an item begins with the given text, the first one not less than that text does so
        // too. One search is therefore enough, and the labour share at the item's end need not be
        // written here.
        const auto it = voci.lower_bound(attesa);
        EXPECT_TRUE(it != voci.end() && it->starts_with(attesa)) << attesa;
    }
}

// A printed list whose labour column is an amount in euro, with a label between two items and
// a code line the layout cannot read: the labour is stored as the share of each price, the label
// opens the texts of the items below it, and the code line is a warning that shows it.
TEST(ImportPdfCommands, LabelsLabourAmountsAndUnreadCodesOfAPrintedList) {
    Backend b;
    // The label stands in the codes' column with no amounts beside it, so it opens the texts of
    // the two items below. "A01001" has no points and is not a code for this template, so its line
    // is added to the text of the item above.
    const std::vector<RigaPdf> righe = {
        {{15, "CODICE"}, {40, "DESCRIZIONE"}, {140, "U.M."}, {155, "PREZZO"}, {178, "M.O. (€)"}},
        {{15, "1"}, {40, "OPERE MURARIE"}},
        {{15, "1.01"}, {40, "Muratura in blocchi di laterizio, spessore:"}},
        {{15, "1.01.a"}, {40, "12 cm"}, {140, "mq"}, {155, "45,00"}, {178, "9,00"}},
        {{15, "Blocchi forati"}},
        {{15, "1.01.b"}, {40, "25 cm"}, {140, "mq"}, {155, "60,00"}, {178, "18,00"}},
        {{15, "1.01.c"}, {40, "30 cm"}, {140, "mq"}, {155, "1.250,00"}, {178, "125,00"}},
        {{15, "A01001"}, {40, "Scavo a mano"}, {140, "mc"}, {155, "25,00"}},
    };
    const std::string path = scrivi(b.dir / "murature.pdf", pdf_di_righe(righe));
    const Json args = {{"path", path}, {"template", "tabellare"}};
    const Json preview = b.ok_json("import_pdf_analyze", args.dump());
    EXPECT_EQ(preview["valid"], 3) << preview.dump();
    // Stays null when no such warning is given, and the comparison below then fails with "null" as
    // its text.
    Json segnale;
    for (const Json& s : preview["segnali"])
        if (s["chiave"] == "codiciNonLetti") segnale = s;
    // The warning carries an example of the line it speaks of, so that a user can find it in the
    // document.
    EXPECT_EQ(
        segnale.dump(),
        R"({"chiave":"codiciNonLetti","conteggio":1,"esempi":["A01001 Scavo a mano mc 25,00"]})");

    Json commit = args;
    commit["meta"] = {{"nome", "Murature"}};
    const Json stored = b.ok_json("import_pdf_commit", commit.dump());
    const std::string intro = "Muratura in blocchi di laterizio, spessore:";
    // The labour is stored as a share: 9,00 on 45,00 is 20, 18,00 on 60,00 is 30 and 125,00 on
    // 1.250,00 is 10. The label is in the texts but not in the introduction, which holds only the
    // coded heading.
    EXPECT_EQ(
        voci_salvate(b, stored["id"]),
        (std::vector<std::string>{
            "1.01.a|" + intro + " 12 cm|mq|45.0|20.0|OPERE MURARIE|" + intro,
            "1.01.b|" + intro + " Blocchi forati 25 cm|mq|60.0|30.0|OPERE MURARIE|" + intro,
            "1.01.c|" + intro +
                " Blocchi forati 30 cm A01001 Scavo a mano mc 25,00|mq|1250.0|10.0|OPERE MURARIE|" +
                intro,
        }));
}

// How a publisher lays a list out on its pages, as the regional lists are printed: the columns'
// places (mm), what the table prints and how, and what every page carries besides the rows.
struct Impaginazione {
    // The layouts name only the fields that differ from the defaults below. Such initialisers must
    // follow the order of declaration, so moving a field here means reordering the layouts that
    // set it.
    const char* nome;
    int primo_capitolo;  // the list's rows from this chapter on, until 300 priced items
    double larghezza = 210, altezza = 297, corpo = 8;  // the page (mm) and the type (pt)
    double x_codice = 14, x_testo = 45, x_um = 150;
    // Passed to `a_capo` as the longest line, counted in bytes. It also sets the width of
    // justified lines, so it has to suit the distance between the text and the unit.
    std::size_t caratteri = 58;  // the text column's width, in characters
    // The right edges of the amounts: the price, the safety cost, the labour (0: not printed).
    double d_prezzo = 180, d_sicurezza = 0, d_mdo = 198;
    // How the labour is printed: not at all, as a bare share, as a share with " %" after it, or as
    // an amount in euro. The amount also changes how the CSV is mapped, since the sheet's import
    // must turn it into a share too.
    enum class Mdo { nessuna, quota, quota_segnata, importo } mdo = Mdo::quota_segnata;
    std::vector<std::pair<double, std::string>> intestazione{};        // the table's header
    std::vector<std::pair<double, std::string>> intestazione_sotto{};  // its second line
    bool al_piede = false;           // unit and price on the item's last line, else on its first
    bool euro = false;               // "€ " before each price
    bool simboli = false;            // "m²", "m³" for "mq", "mc"
    bool celle = false;              // ruled cells
    bool testata = false;            // a running head with a date, a foot with "Pagina N di M"
    bool grassetto = false;          // chapters and their parts in bold capitals across the page
    bool giustificato = false;       // the text's lines spread to the column's width
    bool capitolo_in_testa = false;  // the chapter of the page's first line over the page
    double sfalsate = 0;             // the even pages' columns that far right, as in a book
    bool premesse = false;           // a chapter's notes under its title, in the text's column
    bool codice_sopra = false;       // each code in bold on a line of its own, its text below
    // When above 0, a second amount equal to 97 % of the price is printed before it, so 40,00 is
    // preceded by 38,80. It is not in the CSV, so an import that picks it is seen as a wrong
    // price.
    double d_prezzo_prima = 0;       // the right edge of last year's price, before this year's
    bool capitolo_a_parole = false;  // "CAPITOLO 7 - TITLE" over a chapter, its code unprinted
    bool a_filo = false;             // the text's next lines under the code, flush with it
    bool a_capo_sui_numeri = false;  // a text's line broken before a number ("1.8 m")
    bool unita_sotto = false;        // the unit and the price on a line of their own under the text
    // Changes the code in the CSV as well, to the form that the reading builds from the article
    // and the variant.
    bool varianti = false;           // variants by their letter and digit ("a1") under the article
    bool centrate = false;           // the code and the price at the middle of the row's lines
    std::size_t righe_al_piu = 0;    // each text cut to the words that fit on this many lines,
                                     // an item's with its price to one
    bool due_colonne = false;        // the rows in two columns of the page
    // The number printed on the first page; the following ones count up from it. At 0 nothing is
    // printed.
    int pagina_sola = 0;             // the page's number alone under the rows, a foot line below
    // When set, the test expects both commands to fail and no item to be stored, and the
    // comparison with the CSV is skipped.
    const char* rifiuto = nullptr;   // the layout is refused with this message
    // When null, the test asks for no particular warning, but it does not demand that there be
    // none.
    const char* segnale = nullptr;   // the warning the reading gives of it
};

// A variant's code under its article ("1.01.3.a.1." gives "1.01.3." and "a1"), when the code
// is an article's of three levels, a letter and a digit.
std::optional<std::pair<std::string, std::string>> variante_stampata_a1(std::string_view codice) {
    std::vector<std::string> parti;
    // Splits the code at its points. A point at the end adds no empty part, because the loop stops
    // once the position reaches the length, so "1.01.3.a.1." gives five parts.
    for (std::size_t at = 0; at < codice.size();) {
        const std::size_t fine = std::min(codice.find('.', at), codice.size());
        parti.emplace_back(codice.substr(at, fine - at));
        at = fine + 1;
    }
    // Any other shape is printed unchanged. The sizes are checked before the characters are read,
    // so an empty part between two points is never indexed.
    if (parti.size() != 5 || parti[3].size() != 1 || !std::isalpha(parti[3][0]) ||
        parti[4].size() != 1 || !std::isdigit(parti[4][0]))
        return std::nullopt;
    return std::pair{parti[0] + "." + parti[1] + "." + parti[2] + ".", parti[3] + parti[4]};
}

// One piece of a printed line: its text at its left edge, or at its right edge for an amount,
// or spread over `giustifica` mm word by word.
struct Pezzo {
    // Left edge in millimetres, or the right edge when `a_destra` is set. Being set right comes
    // first when drawing, so `giustifica` has no effect on an amount.
    double x;
    std::string testo;
    bool a_destra = false;
    double giustifica = 0;
    double sotto = 0;  // how far below its line it stands, in lines (half between two lines)
};
// One line of the page, drawn in one typeface throughout. A line with no pieces is a gap that
// still takes up its place.
struct Linea {
    std::vector<Pezzo> pezzi;
    bool grassetto = false;
    bool apre = false;       // the first line of a row, under the rule of its cell
    std::string capitolo{};  // the chapter it stands in, as its title is printed
};

// The list's rows from `l.primo_capitolo` on printed in layout `l`, and the same rows as a CSV
// (code, text, unit as printed, price, labour as the layout gives it).
ListinoStampato stampa_impaginato(const std::vector<RigaFoglio>& rows, const Impaginazione& l) {
    auto cella = [](const RigaFoglio& r, std::size_t i) {
        return i < r.size() ? std::string(trim_white_space(testo_cella(r[i]))) : std::string();
    };
    auto campo_csv = [](const std::string& t) {
        std::string out = "\"";
        for (const char c : t) out += c == '"' ? std::string("\"\"") : std::string(1, c);
        return out + "\"";
    };
    // The whole list is first laid out as lines, and only then drawn, because the number of pages
    // must be known for the foot "Pagina N di M".
    std::vector<Linea> linee;
    std::string csv, capitolo;
    std::size_t n = 0, prezzate = 0;
    for (const RigaFoglio& r : rows) {
        std::string codice = cella(r, 1), um = cella(r, 3);
        const std::string prezzo_testo = cella(r, 4);
        std::string testo;
        const std::string scritto = cella(r, 2);
        for (const std::string_view w : split_white_space(scritto))
            testo += (testo.empty() ? "" : " ") + std::string(w);
        // The filter is that of `stampa_listino` with one addition: chapters before the layout's
        // first are left out. Each layout thus prints a different part of the list.
        if (codice.empty() || codice.find(' ') != std::string::npos || um.size() > 10 ||
            um.find(' ') != std::string::npos || std::atoi(codice.c_str()) < l.primo_capitolo)
            continue;
        std::optional<double> prezzo;
        if (!prezzo_testo.empty()) {
            const auto p = parse_prezzo(prezzo_testo, ",");
            if (!p) continue;
            prezzo = *p;
        }
        // Once 300 items are priced, the list ends at the next row without a price. The heading in
        // progress keeps all its items, and the total may go somewhat above 300.
        if (prezzate >= 300 && !prezzo) break;
        // The code as printed: a variant's by its letter and digit, its letter's own rows left
        // out, and the code the variant takes from its article.
        std::string stampato = codice;
        if (l.varianti) {
            // A letter's own row such as "1.01.3.a." has four points and a letter before the last
            // one. It is skipped because a list printed this way gives the letter only as part of
            // "a1".
            const std::size_t livelli = static_cast<std::size_t>(std::ranges::count(codice, '.'));
            if (livelli == 4 && codice.size() >= 2 && std::isalpha(codice[codice.size() - 2]))
                continue;
            // The page gets the short "a1", while `codice` becomes "1.01.3.a1" for the CSV. That
            // is the code expected from the reading, which must find the article above and join
            // the two.
            if (const auto v = variante_stampata_a1(codice)) {
                stampato = v->second;
                codice = v->first + v->second;
            }
        }
        ++n;
        prezzate += prezzo.has_value();
        // The unit is changed before it is printed and before it is written to the CSV, so both
        // sides expect "m²" or "m³".
        if (l.simboli && um == "mq") um = "m²";
        if (l.simboli && um == "mc") um = "m³";
        // The same made-up share as in the other printed list, between 0 and 89.99, or 0 for
        // headings and for layouts without labour.
        const double quota = !prezzo || l.mdo == Impaginazione::Mdo::nessuna
                                 ? 0.0
                                 : static_cast<double>((n * 7919) % 9000) / 100;
        // As an amount, the share is applied to the price and rounded to cents: 12.50 at 25.43
        // gives 317.875, rounded to 318, so 3.18. The page and the CSV both carry this figure, so
        // the rounding affects the two imports alike.
        const double mdo = l.mdo == Impaginazione::Mdo::importo && prezzo
                               ? std::round(*prezzo * quota) / 100
                               : quota;
        // The points tell the level. A code with none and no price is a chapter, and with up to
        // two points a heading counts as a part that may be set in bold.
        const std::size_t punti = static_cast<std::size_t>(std::ranges::count(codice, '.'));
        if (!prezzo && codice.find('.') == std::string::npos) capitolo = codice + " - " + testo;
        // Remembers where this row's lines begin, so that its chapter can be set on all of them
        // once they are laid out.
        const std::size_t da = linee.size();
        const bool titolo = l.grassetto && !prezzo && punti <= 2;
        // The chapter is printed with its number in words of a title and not in the codes' column.
        // The CSV still has the code, so the reading has to recognise the chapter from the title
        // alone.
        if (l.capitolo_a_parole && !prezzo && punti == 0) {
            linee.push_back({});
            linee.push_back({{{l.x_codice, "CAPITOLO " + codice + " - " + testo}}, true, false});
        } else if (titolo) {
            while (codice.ends_with('.')) codice.pop_back();
            // The empty line sets the title apart from the row above. Titles run across the page,
            // hence the 20 extra characters of width. The points at the code's end were removed
            // above, for the CSV too.
            linee.push_back({});
            for (const std::string& t : a_capo(codice + " " + testo, l.caratteri + 20))
                linee.push_back({{{l.x_codice, t}}, true, false});
        } else {
            std::vector<std::string> testi = a_capo(testo, l.caratteri, l.a_capo_sui_numeri);
            if (const std::size_t al_piu = prezzo ? 1 : l.righe_al_piu;
                al_piu > 0 && testi.size() > al_piu) {
                // Cut where a publisher ends a heading, after a word.
                testi.resize(al_piu);
                std::string& ultima = testi.back();
                while (!ultima.empty() && std::ispunct(static_cast<unsigned char>(ultima.back())))
                    ultima.pop_back();
                ultima += ':';
                // Rebuilds the description from the lines that are left, so that the CSV holds the
                // same words as the page.
                testo.clear();
                for (const std::string& t : testi) testo += (testo.empty() ? "" : " ") + t;
            }
            if (l.codice_sopra) linee.push_back({{{l.x_codice, stampato}}, true, true});
            // The line of the code and the price: the first, or the middle of the row's lines
            // (between the two middle ones of an even number of lines).
            const std::size_t di_codice = l.centrate ? (testi.size() - 1) / 2 : 0;
            const double sotto = l.centrate && testi.size() % 2 == 0 ? 0.5 : 0.0;
            // Adds an empty line for the unit and the price. It comes after the middle line was
            // worked out, so it does not count among the lines of the text.
            if (l.unita_sotto && prezzo) testi.emplace_back();
            for (std::size_t i = 0; i < testi.size(); ++i) {
                Linea linea;
                // Marks where the rule above a cell is drawn. With the code on a line of its own,
                // that line was already marked and the text's first must not be.
                linea.apre = i == 0 && !l.codice_sopra;
                if (i == di_codice && !l.codice_sopra)
                    linea.pezzi.push_back({l.x_codice, stampato, false, 0, sotto});
                const bool ultima = i + 1 == testi.size();
                // The last line of a justified text is set as usual, not spread. The width grows
                // with the type and the characters: 1.9 * 8 / 10 * 56 is about 85 mm for 8 pt and
                // 56 characters, which ends well before the unit at 152 mm.
                if (!testi[i].empty())
                    linea.pezzi.push_back(
                        {i > 0 && l.a_filo ? l.x_codice : l.x_testo, testi[i], false,
                         l.giustificato && !ultima ? 1.9 * l.corpo / 10 * l.caratteri : 0.0});
                if (prezzo && (l.al_piede || l.unita_sotto ? ultima : i == di_codice)) {
                    // Marks the first of the unit and the amounts, so that the loop below can
                    // lower them together without moving the text on the same line.
                    const std::size_t da_prezzo = linea.pezzi.size();
                    if (!um.empty()) linea.pezzi.push_back({l.x_um, um});
                    if (l.d_prezzo_prima > 0)
                        linea.pezzi.push_back({l.d_prezzo_prima,
                                               importo_stampato(std::round(*prezzo * 97) / 100),
                                               true});
                    linea.pezzi.push_back(
                        {l.d_prezzo, (l.euro ? "€ " : "") + importo_stampato(*prezzo), true});
                    // A safety cost of 3 % of the price, so 40,00 has 1,20. It is left out of the
                    // CSV and must not end up as the price or the labour.
                    if (l.d_sicurezza > 0)
                        linea.pezzi.push_back(
                            {l.d_sicurezza, importo_stampato(std::round(*prezzo * 3) / 100), true});
                    if (l.mdo != Impaginazione::Mdo::nessuna)
                        linea.pezzi.push_back(
                            {l.d_mdo,
                             importo_stampato(mdo) +
                                 (l.mdo == Impaginazione::Mdo::quota_segnata ? " %" : ""),
                             true});
                    // The amounts follow the code when it is set between two lines. At the foot of
                    // the text they keep to their own line.
                    if (!l.al_piede && !l.unita_sotto)
                        for (std::size_t p = da_prezzo; p < linea.pezzi.size(); ++p)
                            linea.pezzi[p].sotto = sotto;
                }
                linee.push_back(std::move(linea));
            }
        }
        // The notes are printed but not written to the CSV. If the reading adds them to a
        // chapter's title or to an item, the comparison shows it. One of them has "3,50" in it,
        // which must not pass for a price.
        if (l.premesse && !prezzo && punti == 0)
            for (const char* nota :
                 {"Avvertenze: i prezzi del presente capitolo comprendono ogni onere",
                  "per dare il lavoro finito a regola d'arte, compresi i ponteggi fino",
                  "a 3,50 m di altezza e lo sgombero dei materiali di risulta."})
                linee.push_back({{{l.x_testo, nota}}});
        // Also covers the gap before a title, so a page that opens with that gap already shows the
        // new chapter at its head.
        for (std::size_t i = da; i < linee.size(); ++i) linee[i].capitolo = capitolo;
        // The fields stand in the order that the test's mapping gives. Unit, code and text are the
        // ones already changed for the page.
        csv += campo_csv(codice) + ";" + campo_csv(testo) + ";" + campo_csv(um) + ";" +
               (prezzo ? importo_stampato(*prezzo) : "") + ";" +
               (prezzo ? importo_stampato(mdo) : "") + "\n";
    }

    PdfDocument doc = pdf_writer_new("Elenco prezzi", l.larghezza, l.altezza);
    const PdfFont font = pdf_writer_add_font(doc, kLiberationSansRegular).value();
    const PdfFont nero = pdf_writer_add_font(doc, kLiberationSansBold).value();
    // The distance between lines in millimetres is half the type's size in points: 4 mm for 8 pt.
    const double passo = l.corpo * 0.5;
    // The first line's height, lower when something is printed over the table's header. For an
    // upright page it is 297 - 18 = 279 mm, or 269 with a running head.
    const double cima = l.altezza - (l.testata || l.capitolo_in_testa ? 28 : 18);
    // Rounded down and leaving 20 mm at the foot: (279 - 20) / 4 is 64.75, so 64 lines fit.
    const auto per_pagina = static_cast<std::size_t>((cima - 20) / passo);
    // Two columns fill the page one after the other, each with the table's header.
    const std::size_t colonne = l.due_colonne ? 2 : 1, per_foglio = per_pagina * colonne;
    // Division rounded up, so a last page that is only partly filled is counted too.
    const std::size_t pagine = (linee.size() + per_foglio - 1) / per_foglio;
    // Draws one piece in one of three ways: ending at x, starting at x, or spread word by word.
    // Amounts need the measured width, because their left edge depends on the digits.
    auto scrivi_pezzo = [&](const PdfLayer& layer, const Pezzo& p, double y, PdfFont f) {
        if (p.a_destra) {
            pdf_write_text(layer, p.testo, l.corpo,
                           p.x - pdf_writer_text_width(layer, p.testo, l.corpo, f), y, f);
            return;
        }
        if (p.giustifica <= 0) {
            pdf_write_text(layer, p.testo, l.corpo, p.x, y, f);
            return;
        }
        std::vector<std::string> parole;
        double piene = 0;
        for (const std::string_view w : split_white_space(p.testo)) {
            parole.emplace_back(w);
            piene += pdf_writer_text_width(layer, parole.back(), l.corpo, f);
        }
        // Shares what the words leave free among the gaps between them. A single word has no gap,
        // and the division is avoided.
        const double spazio =
            parole.size() > 1 ? (p.giustifica - piene) / static_cast<double>(parole.size() - 1) : 0;
        double x = p.x;
        for (const std::string& w : parole) {
            pdf_write_text(layer, w, l.corpo, x, y, f);
            // A gap is at least 0.8 mm, even when the words alone are wider than the line.
            // Otherwise they would touch or overlap and be read as one.
            x += pdf_writer_text_width(layer, w, l.corpo, f) + std::max(spazio, 0.8);
        }
    };
    std::size_t page = 0;
    for (std::size_t i = 0; i < linee.size(); ++i) {
        const std::size_t k = i % per_pagina;
        // The whole-number division gives 0 for the first column and 1 for the second, and must be
        // done before the conversion to double. On a page 297 mm wide the second column is shifted
        // by 148.5 mm. With one column the result stays 0.
        const double scosta = static_cast<double>((i % per_foglio) / per_pagina) * l.larghezza / 2;
        // The second column begins on the same page and repeats the table's header over itself.
        if (k == 0 && scosta > 0) {
            const PdfLayer layer{doc.state.get(), page, 0};
            for (const auto& [x, t] : l.intestazione)
                pdf_write_text(layer, t, l.corpo, x + scosta, cima + passo * 2.5, nero);
        }
        // Opens a sheet and draws all that belongs to it once: number, running head, foot, header
        // and rules. It comes before the first row is drawn, so `page` already points to the right
        // sheet.
        if (i % per_foglio == 0) {
            if (i > 0) page = pdf_writer_add_page(doc, l.larghezza, l.altezza, "Layer 1");
            const PdfLayer layer{doc.state.get(), page, 0};
            if (l.pagina_sola > 0) {
                pdf_write_text(layer, std::to_string(l.pagina_sola + static_cast<int>(page)), 8,
                               l.larghezza / 2, 14, font);
                pdf_write_text(layer, "Prezzario regionale dei lavori pubblici - edizione 2023", 7,
                               l.x_codice, 8, font);
            }
            if (l.testata) {
                pdf_write_text(layer, "REGIONE LAZIO - TARIFFA DEI PREZZI 2023", 8, l.x_codice,
                               l.altezza - 12, font);
                pdf_write_text(layer, "Aggiornamento 31/01/2023", 8, l.larghezza - 55,
                               l.altezza - 12, font);
                pdf_write_text(layer, "B.U.R. Lazio n. 12 del 14/02/2023", 7, l.x_codice, 10, font);
                pdf_write_text(
                    layer, "Pagina " + std::to_string(page + 1) + " di " + std::to_string(pagine),
                    7, l.larghezza - 40, 10, font);
            }
            // Takes the chapter from the page's first line, which is why each line carries its
            // own.
            if (l.capitolo_in_testa)
                pdf_write_text(layer, linee[i].capitolo, 8, l.x_codice, l.altezza - 8, nero);
            for (const auto& [x, t] : l.intestazione)
                pdf_write_text(layer, t, l.corpo, x, cima + passo * 2.5, nero);
            for (const auto& [x, t] : l.intestazione_sotto)
                pdf_write_text(layer, t, l.corpo, x, cima + passo * 1.5, nero);
            // The vertical rules stand 2 mm to the left of the columns and run from above the
            // header to 2 mm below the last line's place, however many rows the page holds.
            if (l.celle) {
                pdf_set_line_width(layer, 0.5);
                const double basso = cima - passo * static_cast<double>(per_pagina - 1) - 2;
                for (const double x : {l.x_codice - 2, l.x_testo - 2, l.x_um - 2, l.d_prezzo - 22,
                                       l.d_prezzo + 2, l.d_mdo + 2})
                    pdf_stroke_line(layer, static_cast<float>(x),
                                    static_cast<float>(cima + passo * 3.5), static_cast<float>(x),
                                    static_cast<float>(basso));
                pdf_stroke_line(layer, static_cast<float>(l.x_codice - 2),
                                static_cast<float>(basso), static_cast<float>(l.d_mdo + 2),
                                static_cast<float>(basso));
            }
        }
        const PdfLayer layer{doc.state.get(), page, 0};
        const double y_riga = cima - passo * static_cast<double>(k);
        // The rule lies three quarters of a line above the text's base, between this row and the
        // one before. It is drawn only where a row begins, so a text on several lines stays in one
        // cell.
        if (l.celle && linee[i].apre)
            pdf_stroke_line(layer, static_cast<float>(l.x_codice - 2),
                            static_cast<float>(y_riga + passo * 0.75),
                            static_cast<float>(l.d_mdo + 2),
                            static_cast<float>(y_riga + passo * 0.75));
        // The piece is copied because its place is changed for this page and column, while the
        // stored line stays as laid out.
        for (Pezzo p : linee[i].pezzi) {
            // Pages are counted from 0 here, so the odd values are the even pages of the printed
            // list.
            if (page % 2 == 1) p.x += l.sfalsate;
            p.x += scosta;
            scrivi_pezzo(layer, p, y_riga - passo * p.sotto, linee[i].grassetto ? nero : font);
        }
    }
    // This printing adds no labels, so their counts stay at zero.
    return {pdf_writer_serialize(std::move(doc)).value(), csv, {}};
}

// The regional list printed in layouts the publishers use, each imported from its PDF as the
// wizard proposes it: every item as the same rows read from a sheet give it.
TEST(ImportPdfCommands, PrintedListsInEveryLayoutImportWhole) {
    using Mdo = Impaginazione::Mdo;
    // Each layout combines a few traits found in printed lists and starts at a chapter of its own
    // choice. The name is what a failure shows. The two layouts with `rifiuto` set must be turned
    // down, and the others must import item for item as the sheet does.
    const Impaginazione impaginazioni[] = {
        {.nome = "landscape, ruled cells, m² and m³, the labour share bare under \"% M.O.\"",
         .primo_capitolo = 1,
         .larghezza = 297,
         .altezza = 210,
         .x_codice = 14,
         .x_testo = 40,
         .x_um = 200,
         .caratteri = 95,
         .d_prezzo = 240,
         .d_mdo = 262,
         .mdo = Mdo::quota,
         .intestazione = {{14, "Codice"},
                          {40, "Descrizione"},
                          {200, "U.M."},
                          {220, "Prezzo €"},
                          {250, "% M.O."}},
         .simboli = true,
         .celle = true},
        {.nome = "a running head with a date and a foot with \"Pagina N di M\", the price at the "
                 "foot",
         .primo_capitolo = 3,
         .intestazione =
             {{14, "CODICE"}, {45, "DESCRIZIONE"}, {150, "U.M."}, {166, "PREZZO"}, {186, "M.O."}},
         .al_piede = true,
         .testata = true},
        {.nome = "chapters and their parts in bold capitals across the page, codes without their "
                 "last point, \"€\" before the price",
         .primo_capitolo = 6,
         .corpo = 9,
         .x_codice = 12,
         .x_testo = 36,
         .d_prezzo = 182,
         .mdo = Mdo::nessuna,
         .intestazione = {{12, "Codice"}, {36, "Descrizione"}, {150, "Unità"}, {166, "Prezzo"}},
         .al_piede = true,
         .euro = true,
         .grassetto = true},
        {.nome = "the price, the safety cost and the labour in euro",
         .primo_capitolo = 11,
         .corpo = 7,
         .x_codice = 10,
         .x_testo = 32,
         .x_um = 130,
         .caratteri = 60,
         .d_prezzo = 158,
         .d_sicurezza = 178,
         .d_mdo = 200,
         .mdo = Mdo::importo,
         .intestazione = {{10, "Codice"},
                          {32, "Descrizione"},
                          {130, "U.M."},
                          {146, "Prezzo (€)"},
                          {162, "Sicurezza (€)"},
                          {182, "Manodopera (€)"}},
         .testata = true},
        {.nome = "justified text, the price at the foot, the labour share with its sign",
         .primo_capitolo = 16,
         .x_testo = 42,
         .x_um = 152,
         .caratteri = 56,
         .d_prezzo = 184,
         .d_mdo = 200,
         .intestazione =
             {{14, "Codice"}, {42, "Descrizione"}, {152, "U.M."}, {166, "Euro"}, {186, "% Mdo"}},
         .al_piede = true,
         .simboli = true,
         .giustificato = true},
        {.nome = "the page's chapter over every page, a header of two lines, bold chapter titles "
                 "over two lines, long codes close to their texts",
         .primo_capitolo = 1,
         .x_codice = 12,
         .x_testo = 31,
         .caratteri = 62,
         .intestazione = {{12, "Codice"},
                          {31, "Descrizione dell'articolo"},
                          {150, "Unità di"},
                          {166, "Prezzo"},
                          {186, "Incidenza"}},
         .intestazione_sotto = {{150, "misura"}, {166, "unitario €"}, {186, "M.O. %"}},
         .grassetto = true,
         .capitolo_in_testa = true},
        {.nome = "the even pages' columns further right, a chapter's notes under its title",
         .primo_capitolo = 7,
         .x_testo = 40,
         .intestazione =
             {{14, "Codice"}, {40, "Descrizione"}, {150, "U.M."}, {166, "Prezzo"}, {186, "% M.O."}},
         .sfalsate = 8,
         .premesse = true},
        {.nome = "each code in bold on a line of its own, last year's price before this year's",
         .primo_capitolo = 19,
         .x_testo = 20,
         .x_um = 132,
         .caratteri = 64,
         .intestazione = {{14, "Codice e descrizione"},
                          {132, "U.M."},
                          {146, "Prezzo 2022"},
                          {166, "Prezzo 2023"},
                          {186, "% M.O."}},
         .codice_sopra = true,
         .d_prezzo_prima = 160},
        {.nome = "chapters titled \"CAPITOLO 12 - ...\" without their code",
         .primo_capitolo = 12,
         .intestazione =
             {{14, "Codice"}, {45, "Descrizione"}, {150, "U.M."}, {166, "Prezzo"}, {186, "% M.O."}},
         .capitolo_a_parole = true},
        {.nome = "the text's next lines under the code, flush with it, lines that begin with a "
                 "number (\"1.8 m\")",
         .primo_capitolo = 2,
         .x_testo = 40,
         .intestazione =
             {{14, "Codice"}, {40, "Descrizione"}, {150, "U.M."}, {166, "Prezzo"}, {186, "% M.O."}},
         .a_filo = true,
         .a_capo_sui_numeri = true,
         .segnale = "pdfNumeriInTesta"},
        {.nome = "lines that begin with a number, the price at the foot",
         .primo_capitolo = 13,
         .intestazione =
             {{14, "Codice"}, {45, "Descrizione"}, {150, "U.M."}, {166, "Prezzo"}, {186, "% M.O."}},
         .al_piede = true,
         .a_capo_sui_numeri = true},
        {.nome = "the unit and the price on a line of their own under the text",
         .primo_capitolo = 4,
         .intestazione =
             {{14, "Codice"}, {45, "Descrizione"}, {150, "U.M."}, {166, "Prezzo"}, {186, "% M.O."}},
         .unita_sotto = true},
        {.nome = "two columns of rows to a landscape page",
         .primo_capitolo = 8,
         .larghezza = 297,
         .altezza = 210,
         .corpo = 7,
         .x_codice = 8,
         .x_testo = 28,
         .x_um = 106,
         .caratteri = 40,
         .d_prezzo = 140,
         .mdo = Mdo::nessuna,
         .intestazione = {{8, "Codice"}, {28, "Descrizione"}, {106, "U.M."}, {126, "Prezzo"}},
         .due_colonne = true,
         .segnale = "pdfColonne"},
        {.nome = "variants by their letter and digit (\"a1\") under their article",
         .primo_capitolo = 1,
         .intestazione =
             {{14, "Codice"}, {45, "Descrizione"}, {150, "U.M."}, {166, "Prezzo"}, {186, "% M.O."}},
         .varianti = true,
         .segnale = "pdfVarianti"},
        {.nome = "the page's number alone under the rows, a foot line below it",
         .primo_capitolo = 9,
         .intestazione =
             {{14, "Codice"}, {45, "Descrizione"}, {150, "U.M."}, {166, "Prezzo"}, {186, "% M.O."}},
         .al_piede = true,
         .pagina_sola = 37},
        {.nome = "the code and the price at the middle of the row's lines (cells centred)",
         .primo_capitolo = 1,
         .intestazione =
             {{14, "Codice"}, {45, "Descrizione"}, {150, "U.M."}, {166, "Prezzo"}, {186, "% M.O."}},
         .centrate = true,
         .rifiuto = "celle centrate in verticale"},
        {.nome = "items of one line under headings of two, the code at the middle of its "
                 "row's lines (cells centred): between the two lines of a heading",
         .primo_capitolo = 1,
         .intestazione =
             {{14, "Codice"}, {45, "Descrizione"}, {150, "U.M."}, {166, "Prezzo"}, {186, "% M.O."}},
         .centrate = true,
         .righe_al_piu = 2,
         .rifiuto = "celle centrate in verticale"},
    };
    // Read once for all layouts, as the printing only takes rows from it and does not change them.
    const auto foglio = read_foglio(
        std::string(TARVOMELIN_SOURCE_DIR) + "/tests/fixtures/listini/lazio_2023_A.csv", {});
    ASSERT_TRUE(foglio) << foglio.error().cause;
    for (const Impaginazione& l : impaginazioni) {
        SCOPED_TRACE(l.nome);
        // A new backend for each layout, so that lists do not mix and the count of stored items
        // after a refusal can be compared with 0.
        Backend b;
        const ListinoStampato listino = stampa_impaginato(foglio->grid.rows, l);
        const std::string pdf = scrivi(b.dir / "elenco.pdf", listino.pdf);
        const std::string csv = scrivi(b.dir / "elenco.csv", listino.csv);
        // When the variable names a directory, each PDF is also kept there under its place in the
        // array, to be opened and looked at. The place comes from the difference of two addresses,
        // which works because `l` refers to the array's own element.
        if (std::getenv("PDF_IMPAGINATI"))
            scrivi(std::filesystem::path(std::getenv("PDF_IMPAGINATI")) /
                       (std::to_string(&l - impaginazioni) + ".pdf"),
                   listino.pdf);

        const Json args = {{"path", pdf}, {"template", "tabellare"}};
        // Cells centred vertically leave it open which line a code belongs to. Both commands must
        // refuse with the same reason, and the table of items must stay empty.
        if (l.rifiuto) {
            EXPECT_NE(b.error("import_pdf_analyze", args.dump()).find(l.rifiuto),
                      std::string::npos);
            Json commit = args;
            commit["meta"] = {{"nome", "Stampato"}};
            EXPECT_NE(b.error("import_pdf_commit", commit.dump()).find(l.rifiuto),
                      std::string::npos);
            EXPECT_EQ(b.query_int("SELECT count(*) FROM voci_prezzo"), 0);
            continue;
        }
        const Json preview = b.ok_json("import_pdf_analyze", args.dump());
        // These two warnings would mean codes lost or headings glued to items, which none of the
        // layouts that are accepted should give.
        for (const Json& s : preview["segnali"]) {
            EXPECT_NE(s["chiave"], "codiciNonLetti") << s.dump();
            EXPECT_NE(s["chiave"], "pdfAnnuncioInCoda") << s.dump();
        }
        if (l.segnale) {
            // The expected warning is searched among those given, so that further ones do not fail
            // the test.
            EXPECT_TRUE(std::ranges::any_of(preview["segnali"], [&](const Json& s) {
                return s["chiave"] == l.segnale;
            })) << preview["segnali"].dump();
        }
        Json commit = args;
        commit["meta"] = {{"nome", "Stampato"}};
        const Json stampato = b.ok_json("import_pdf_commit", commit.dump());
        // Labour printed in euro is in euro in the CSV too, so `mdoImporto` tells the sheet's
        // import to turn it into a share as the PDF's reading does. The other columns follow the
        // order in which the CSV was written.
        const Json mapping = {{"headerRows", 0},
                              {"colCodice", 0},
                              {"colDescrizione", 1},
                              {"colUm", 2},
                              {"colPrezzo", 3},
                              {"colMdo", 4},
                              {"mdoImporto", l.mdo == Mdo::importo},
                              {"decimal", ","},
                              {"struttura", "gerarchica"},
                              {"livelliCapitolo", 2}};
        const Json foglio_csv = b.ok_json(
            "import_commit",
            Json{{"path", csv}, {"mapping", mapping}, {"meta", {{"nome", "Foglio"}}}}.dump());

        const std::vector<std::string> da_pdf = voci_salvate(b, stampato["id"]);
        const std::vector<std::string> attese = voci_salvate(b, foglio_csv["id"]);
        // Follows from the printing, which does not stop before 300 priced rows as long as the
        // fixture has them. It also keeps two empty lists from counting as equal.
        ASSERT_GE(attese.size(), 300u);
        EXPECT_EQ(preview["valid"], attese.size());
        EXPECT_EQ(da_pdf.size(), attese.size());
        std::size_t diverse = 0;
        // Compares up to the shorter list, since the sizes are checked above. At most five
        // differences are described, the rest are only counted.
        for (std::size_t i = 0; i < std::min(da_pdf.size(), attese.size()); ++i)
            if (da_pdf[i] != attese[i] && ++diverse <= 5) {
                const auto [a, z] = std::ranges::mismatch(da_pdf[i], attese[i]);
                const std::size_t at = static_cast<std::size_t>(a - da_pdf[i].begin());
                const std::size_t from = at > 40 ? at - 40 : 0;
                ADD_FAILURE() << "item " << i << " differs at " << at
                              << "\n  pdf:   " << da_pdf[i].substr(from, 160)
                              << "\n  sheet: " << attese[i].substr(from, 160);
            }
        EXPECT_EQ(diverse, 0u);
    }
}

// A printed list most of whose priced lines no item takes (codes printed with blanks inside,
// "E 01 011", which no reading takes for codes) stores nothing: the analysis and the commit
// refuse it, saying how many items were read of how many priced lines, and the page where the
// reading stopped placing them.
TEST(ImportPdfCommands, AListMostlyNotReadStoresNothing) {
    Backend b;
    std::vector<RigaPdf> righe;
    for (int i = 1; i <= 40; ++i) {
        char codice[16];
        // The first ten codes have points and are read; the other thirty have blanks and are not.
        // So 10 of the 40 priced lines become items, too few for the list to be accepted.
        std::snprintf(codice, sizeof codice, i <= 10 ? "E.01.%03d" : "E 01 %03d", i);
        righe.push_back({{25, codice},
                         {50, "Voce numero " + std::to_string(i)},
                         {150, "mq"},
                         {170, std::to_string(i) + ",50"}});
    }
    // With ten lines to a page the codes that are read fill page 1, and the first line that is not
    // read is the first of page 2. This is the page that the message must name.
    const std::string path = scrivi(b.dir / "listino.pdf", pdf_di_righe(righe, 10));
    // The lists are counted before the commands and again at the end, so the test does not depend
    // on what a new backend already holds.
    const long long lists = b.query_int("SELECT count(*) FROM prezzari");
    const Json args = {{"path", path}, {"template", "tabellare"}};
    const std::string errore = b.error("import_pdf_analyze", args.dump());
    EXPECT_NE(errore.find("delle 40 righe con un prezzo"), std::string::npos) << errore;
    EXPECT_NE(errore.find("non letta è a pagina 2:"), std::string::npos) << errore;
    Json commit = args;
    commit["meta"] = {{"nome", "Illeggibile"}};
    // The commit must refuse with exactly the analysis's message. It reads the file itself and
    // does not rely on an analysis having been run before.
    EXPECT_EQ(b.error("import_pdf_commit", commit.dump()), errore);
    EXPECT_EQ(b.query_int("SELECT count(*) FROM prezzari"), lists);
}

// Checks the messages word for word, as they are what a user sees, and at the end that no refusal
// left a list behind.
TEST(ImportPdfCommands, RefuseUnreadableFilesUnknownTemplatesAndEmptyLists) {
    Backend b;
    const long long lists = b.query_int("SELECT count(*) FROM prezzari");
    const std::string rotto = scrivi(b.dir / "rotto.pdf", "questo non e' un PDF");
    EXPECT_EQ(
        b.error("import_pdf_analyze", Json{{"path", rotto}, {"template", "tabellare"}}.dump()),
        "errore: lettura PDF: file non riconosciuto come PDF");
    // The directory exists but is not a file, so the refusal comes from the reading of the path
    // and not from the PDF's content.
    EXPECT_EQ(b.error("import_pdf_analyze",
                      Json{{"path", b.dir.path().string()}, {"template", "tabellare"}}.dump()),
              "errore I/O: non è un file regolare");
    // The file given here is not a PDF either, yet the message speaks of the template: the
    // arguments are checked before the file is read.
    EXPECT_EQ(b.error("import_pdf_analyze", Json{{"path", rotto}, {"template", "libero"}}.dump()),
              "invalid args `template` for command `import_pdf_analyze`: unknown variant "
              "`libero`, expected one of `tabellare`, `descrittivo`, `cratere`");

    const std::string vuoto = scrivi(b.dir / "vuoto.pdf", pdf_di_righe({{{20, "Nessuna voce"}}}));
    const std::string chiuso = (b.dir / "chiuso.pdf").string();
    // Needs the `qpdf` program on the machine. If it is missing or fails, the test stops here,
    // since the check below would otherwise look at a file that does not exist.
    ASSERT_EQ(
        std::system(
            ("qpdf --encrypt segreta segreta 256 -- '" + vuoto + "' '" + chiuso + "'").c_str()),
        0);
    EXPECT_EQ(b.error("import_pdf_analyze", Json{{"path", chiuso}, {"template", "cratere"}}.dump()),
              "errore: lettura PDF: documento protetto da password");

    const Json meta = {{"nome", "Vuoto"}};
    // The PDF is sound and its text can be read, but nothing in it is an item. The commit must say
    // so instead of storing an empty list.
    EXPECT_EQ(b.error("import_pdf_commit",
                      Json{{"path", vuoto}, {"template", "descrittivo"}, {"meta", meta}}.dump()),
              "errore: nessuna voce valida da importare");
    EXPECT_EQ(b.error("import_pdf_commit",
                      Json{{"path", rotto}, {"template", "cratere"}, {"meta", meta}}.dump()),
              "errore: lettura PDF: file non riconosciuto come PDF");
    EXPECT_EQ(b.query_int("SELECT count(*) FROM prezzari"), lists);
}

}  // namespace
