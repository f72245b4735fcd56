// Price lists written in a spreadsheet and printed to PDF by LibreOffice (some by a browser from a
// web page), as offices publish them
// (the fixtures and the script that printed them are in tests/fixtures/listini_stampati): each is
// read through the wizard's commands with the first layout, and every stored item is compared,
// field by field, with the rows the list was written from.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "command_test_support.h"
#include "import_pdf/righe_pdf.h"
#include "import_pdf/testo_pdf.h"

namespace {

using cmdtest::Backend;

const std::string kCartellaStampati =
    std::string(TARVOMELIN_SOURCE_DIR) + "/tests/fixtures/listini_stampati/";

// The warnings of codes not read and of texts composed wrong: none of them may name a list
// printed as written.
constexpr const char* kTestiSbagliati[] = {
    "codiciNonLetti",   "testoAltroGruppo",     "intestazioneInCoda",   "capitoloSopraTitolo",
    "capitoloArticolo", "continuazioneTitolo",  "titoloInTesta",        "pdfAnnuncioInCoda",
    "rigaScartata",     "intestazioneNelTesto", "pdfRipetutaNelleVoci", "composizioneDubbia"};

std::vector<std::string> righe_di_testo(const std::string& testo) {
    std::vector<std::string> out;
    std::istringstream in(testo);
    for (std::string riga; std::getline(in, riga);)
        if (!riga.empty()) out.push_back(riga);
    return out;
}

// Every stored item of a list: code|description|unit|price|labour|chapter.
std::vector<std::string> voci_stampate(Backend& b, const std::string& id) {
    return righe_di_testo(
        b.query_text("SELECT group_concat(x, char(10)) FROM (SELECT coalesce(codice,'-') || '|' "
                     "|| descrizione || '|' || coalesce(um,'-') || '|' || prezzo || '|' || "
                     "incidenza_mdo || '|' || coalesce(capitolo,'-') AS x FROM voci_prezzo "
                     "WHERE prezzario_id='" +
                     id + "' ORDER BY rowid)")
            .value_or(""));
}

// The count and the examples the preview's signs among `chiavi` give, summed over them.
struct Contati {
    std::size_t conteggio = 0;
    std::vector<std::string> esempi;
};
template <class Chiavi>
Contati contati_nei_segnali(const Json& preview, const Chiavi& chiavi) {
    Contati out;
    for (const Json& s : preview["segnali"])
        if (std::ranges::find(chiavi, s["chiave"].get<std::string>()) != std::end(chiavi)) {
            out.conteggio += s["conteggio"].get<std::size_t>();
            for (const Json& e : s["esempi"]) out.esempi.push_back(e.get<std::string>());
        }
    return out;
}

std::vector<std::string> attese_stampate(const std::string& nome) {
    std::ifstream in(kCartellaStampati + nome + ".attese", std::ios::binary);
    std::ostringstream testo;
    testo << in.rdbuf();
    return righe_di_testo(testo.str());
}

// Portrait and landscape, running heads and feet, a header wrapped over three lines (its cells at
// the top, the middle or the foot of their row), the safety and labour columns (the safety's left
// of the price's too), codes wrapped inside their cell, units one blank after a full first line,
// texts of up to ten lines and lines led by a number ("305/2011", "9/10", "1.600", "10240-A1"),
// the region's articles on rows without a code above their variants, and articles' texts on rows
// without a code between items whose codes have points ("1.01.1.b", a text, "1.01.2.a"), and,
// in a list whose codes say nothing of nesting ("A.003", a text, "A.004"), articles' texts on rows
// of their own above their variants beside items whose own text goes on, without a code, on the
// rows under them, also over a hundred pages of three thousand items; and a browser's print, in
// portrait and in landscape, of codes wider than their column, wrapped inside their cell after a
// hyphen ("NP-" over "001"), at a point or wherever the cell ends ("E16CA" over "M.001." over
// "001", "01.A01" over ".001"), a code's last piece past a page's break, and the same rows printed
// by LibreOffice ("E16CA" over "M.001.0" over "04", the text's lines a column apart); narrower
// still, a middle piece that starts as the code does ("01.A" over "01.0" over "01", a few items
// alone on a page) and codes in five pieces cut by a page whose next starts with the same pieces
// as the one before ("M.0" atop two pages); codes that cannot wrap, wider than their column, run
// into the text's cell, set over the text's start on a line of their own or touching its first
// word ("01.A01.001Scavo"); a browser's
// print of the safety column left of the price's under a header over three lines one blank apart
// ("Unità di cui     Prezzo Incidenza"), the first item's long text right under it, a page's
// units a few columns off the others', and a page of them under a header whose cells stand at the
// middle of their row (its lines half a line apart), and two pages of them with that header
// repeated atop the second over seven lines; an item's last words ("“L”.", "UNI EN
// 1401.") on a row of their own under a text that stops mid-sentence, at a page's top under the
// running head and the header or inside a page, and a title in capitals at another page's top;
// coded chapters each after a forced page break, one of three items alone on its page, a unit of
// one letter one blank after a text that fills its first line ("… raccordi e m"), a few
// characters left of the units printed past a gap; units of two joined wrapped inside their
// narrow cell ("mqx" over "2mm", "mqx2" over "mm"); a region's articles whose unit stands on the
// code's row beside the text's first line, one blank after it or past a gap, and whose price
// stands on a row below, alone or beside the text's next words; the rows numbered without
// nesting printed by a browser, a page to each round of chapters, so that a label and the items
// under it stand at the same place from every page's foot, and a title opens a page under the
// repeated header: every item as written, its price from the price's column.
TEST(ListiniStampati, EachPrintedListStoresItsRowsAsWritten) {
    for (const char* nome : {"verticale",
                             "orizzontale",
                             "intestazione_in_basso",
                             "browser",
                             "sicurezza_prima",
                             "regione",
                             "puntati",
                             "etichette",
                             "sequenziali",
                             "sequenziali_browser",
                             "grande",
                             "codici_spezzati",
                             "codici_spezzati_orizzontale",
                             "codici_spezzati_libreoffice",
                             "sicurezza_prima_browser",
                             "intestazione_al_centro_browser",
                             "intestazione_al_centro_pagine",
                             "fine_in_capo",
                             "salto_pagina",
                             "unita_a_capo",
                             "unita_a_capo_larga",
                             "codici_spezzati_stretti",
                             "codici_spezzati_pagine",
                             "codici_sporgenti",
                             "codici_sporgenti_sopra",
                             "prezzo_sotto"}) {
        SCOPED_TRACE(nome);
        Backend b;
        const Json args = {{"path", kCartellaStampati + nome + ".pdf"}, {"template", "tabellare"}};
        const Json preview = b.ok_json("import_pdf_analyze", args.dump());
        // Nothing read is left unsaid, and the check of the composed texts finds none wrong.
        for (const Json& s : preview["segnali"])
            for (const char* chiave : kTestiSbagliati) EXPECT_NE(s["chiave"], chiave) << s.dump();
        Json commit = args;
        commit["meta"] = {{"nome", nome}};
        const Json stored = b.ok_json("import_pdf_commit", commit.dump());
        const std::vector<std::string> lette = voci_stampate(b, stored["id"]);
        const std::vector<std::string> scritte = attese_stampate(nome);
        ASSERT_FALSE(scritte.empty());
        EXPECT_EQ(preview["valid"], scritte.size());
        EXPECT_EQ(lette.size(), scritte.size());
        std::size_t diverse = 0;
        for (std::size_t i = 0; i < std::min(lette.size(), scritte.size()); ++i)
            if (lette[i] != scritte[i] && ++diverse <= 5)
                ADD_FAILURE() << "item " << i << "\n  read:    " << lette[i]
                              << "\n  written: " << scritte[i];
        EXPECT_EQ(diverse, 0u);
    }
}

// Real rows of a region's list printed under headers that name a safety column beside the price
// ("Oneri sicurezza %" in percent, "di cui oneri sicurezza" in amounts, "OS"), with a labour
// column or without one, and the prices in every form publishers print ("1.826,34", "1 826,34",
// "€ 1 826,34", "1826,34 €"), texts with lines of their own opening with "Sono compresi:", a
// bracket or a figure: every item as written, its labour only from the column that names it; a
// row whose price cell is empty is invalid and counted, never given its safety charge.
TEST(ListiniStampati, ColumnsAreReadByTheirHeader) {
    for (const auto& [nome, senza_prezzo] :
         {std::pair{"sicurezza_percento", 0u}, std::pair{"oneri_importo", 1u},
          std::pair{"manodopera_os_browser", 0u}}) {
        SCOPED_TRACE(nome);
        Backend b;
        const Json args = {{"path", kCartellaStampati + nome + ".pdf"}, {"template", "tabellare"}};
        const Json preview = b.ok_json("import_pdf_analyze", args.dump());
        for (const Json& s : preview["segnali"])
            for (const char* chiave : kTestiSbagliati) EXPECT_NE(s["chiave"], chiave) << s.dump();
        Json commit = args;
        commit["meta"] = {{"nome", nome}};
        const Json stored = b.ok_json("import_pdf_commit", commit.dump());
        const std::vector<std::string> scritte = attese_stampate(nome);
        EXPECT_EQ(preview["valid"], scritte.size());
        EXPECT_EQ(preview["invalid"], senza_prezzo) << preview.dump();
        EXPECT_EQ(voci_stampate(b, stored["id"]), scritte);
    }
}

// The rows a printed list was made from, read as a sheet by pressing Next: labels between the
// variants of one article head the variants below them up to the next label, whether it ends
// with ":" or repeats the first words of the article's last row, as the print of the same rows
// reads them; no check names any text.
TEST(ListiniStampati, LabelsBetweenVariantsHeadTheirOwnGroupInTheSheetToo) {
    Backend b;
    const std::string file = kCartellaStampati + "etichette.csv";
    const Json proposta = b.ok_json("import_guess_mapping", Json{{"path", file}}.dump());
    EXPECT_EQ(proposta["struttura"], "gerarchica") << proposta.dump();
    const Json analisi =
        b.ok_json("import_analyze", Json{{"path", file}, {"mapping", proposta}}.dump());
    for (const Json& s : analisi["segnali"])
        for (const char* chiave : kTestiSbagliati) EXPECT_NE(s["chiave"], chiave) << s.dump();
    const Json stored = b.ok_json(
        "import_commit",
        Json{{"path", file}, {"mapping", proposta}, {"meta", {{"nome", "Etichette"}}}}.dump());
    EXPECT_EQ(voci_stampate(b, stored["id"]), attese_stampate("etichette"));
}

// A list numbered without nesting whose rows the rule the assembly follows there misreads (a row
// under an item goes on with it only where the item stops mid-sentence): an item's text ending a
// sentence goes on with a sentence of its own, and an item stopping at a comma stands right above
// the heading of the next items ("per diametri esterni:"). The check, on evidence of its own (a
// row that ends a sentence over an item whose text stands alone, a row announcing the rows below
// right above an item), names every item stored other than written: by its code, or by the
// text of the row it took wrong.
TEST(ListiniStampati, TheCheckNamesWhatTheMidSentenceRuleMisreads) {
    Backend b;
    const Json args = {{"path", kCartellaStampati + "sviste.pdf"}, {"template", "tabellare"}};
    const Json preview = b.ok_json("import_pdf_analyze", args.dump());
    const auto [contati, nominati] = contati_nei_segnali(preview, kTestiSbagliati);
    Json commit = args;
    commit["meta"] = {{"nome", "Sviste"}};
    const Json stored = b.ok_json("import_pdf_commit", commit.dump());
    const std::vector<std::string> lette = voci_stampate(b, stored["id"]);
    const std::vector<std::string> scritte = attese_stampate("sviste");
    ASSERT_EQ(lette.size(), scritte.size());
    // Every item stored wrong is counted; those of the first chapter, within the examples, are
    // named by their code or by the row they took, or lost, wrong.
    std::size_t diverse = 0;
    for (std::size_t i = 0; i < lette.size(); ++i) {
        if (lette[i] == scritte[i]) continue;
        ++diverse;
        const std::string codice = lette[i].substr(0, lette[i].find('|'));
        if (!codice.starts_with("D.0")) continue;
        const bool nominata = std::ranges::any_of(nominati, [&](const std::string& e) {
            const std::string testo = e.ends_with("…") ? e.substr(0, e.size() - 3) : e;
            return e == codice || lette[i].find(testo) != std::string::npos ||
                   scritte[i].find(testo) != std::string::npos;
        });
        EXPECT_TRUE(nominata) << lette[i] << "\n" << preview["segnali"].dump();
    }
    // The rule misreads the list: the check is what tells.
    EXPECT_GT(diverse, 0u);
    EXPECT_GE(contati, diverse) << preview["segnali"].dump();
}

// A label printed at the same place atop every page's rows, right under the repeated header
// ("Collettore di distribuzione in ottone" over "a 4 vie"), cannot be told from a running head by
// its place: it is left out, and its items take the label above or none. The reading counts it
// once a page, the label's text among the examples, so that every item stored other than written
// is named; the running head above the header and the foot with the page's number are not.
TEST(ListiniStampati, ALabelRepeatedAtopEveryPageIsNamed) {
    Backend b;
    const Json args = {{"path", kCartellaStampati + "etichetta_in_testa.pdf"},
                       {"template", "tabellare"}};
    const Json preview = b.ok_json("import_pdf_analyze", args.dump());
    const auto [contati, esempi] =
        contati_nei_segnali(preview, std::array<std::string, 1>{"pdfRipetutaNelleVoci"});
    EXPECT_EQ(contati, 3u) << preview["segnali"].dump();
    EXPECT_EQ(esempi, std::vector<std::string>{"Collettore di distribuzione in ottone"});
    Json commit = args;
    commit["meta"] = {{"nome", "Etichetta in testa"}};
    const Json stored = b.ok_json("import_pdf_commit", commit.dump());
    const std::vector<std::string> lette = voci_stampate(b, stored["id"]);
    const std::vector<std::string> scritte = attese_stampate("etichetta_in_testa");
    ASSERT_EQ(lette.size(), scritte.size());
    // Each item stored other than written lost the label named, and kept its own price and unit.
    std::size_t diverse = 0;
    for (std::size_t i = 0; i < lette.size(); ++i) {
        if (lette[i] == scritte[i]) continue;
        ++diverse;
        EXPECT_TRUE(std::ranges::any_of(esempi,
                                        [&](const std::string& e) {
                                            return scritte[i].find(e) != std::string::npos &&
                                                   lette[i].find(e) == std::string::npos;
                                        }))
            << lette[i] << "\n"
            << scritte[i];
        EXPECT_EQ(lette[i].substr(lette[i].find("|cad|")),
                  scritte[i].substr(scritte[i].find("|cad|")));
    }
    // The fixture shows the fault: the label's items, none with it, on every page.
    EXPECT_EQ(diverse, 9u);
}

// Codes that cannot wrap, run into the text's cell until their last glyph touches the text's
// first word: a word of a capital and lower case ("01.A01.001Scavo") is read apart from the code
// (those items as written, by the table above); a text that starts with a number ("2 strati",
// "1.600 kg"), in lower case ("compreso", "a corpo") or in capitals ("PVC") cannot be told from
// the code. Either way the reading says so, naming every such line, so that no code is stored
// wrong unnamed; codes set over the text's start on a line of their own are no such case.
TEST(ListiniStampati, ACodeTouchingItsTextIsNamed) {
    for (const auto& [nome, incollati] :
         {std::pair{"codici_sporgenti", 6u}, std::pair{"codici_sporgenti_sopra", 0u},
          std::pair{"codici_sporgenti_misti", 6u}}) {
        SCOPED_TRACE(nome);
        Backend b;
        const Json args = {{"path", kCartellaStampati + nome + ".pdf"}, {"template", "tabellare"}};
        const Json preview = b.ok_json("import_pdf_analyze", args.dump());
        const auto [contati, esempi] =
            contati_nei_segnali(preview, std::array<std::string, 1>{"pdfCodiciIncollati"});
        EXPECT_EQ(contati, incollati) << preview["segnali"].dump();
        Json commit = args;
        commit["meta"] = {{"nome", nome}};
        const Json stored = b.ok_json("import_pdf_commit", commit.dump());
        const std::vector<std::string> lette = voci_stampate(b, stored["id"]);
        const std::vector<std::string> scritte = attese_stampate(nome);
        ASSERT_EQ(lette.size(), scritte.size());
        // Each item stored other than written is named by its line as printed, which starts
        // with the code stored; past the examples, by the count.
        std::size_t diverse = 0, fuori = 0;
        for (std::size_t i = 0; i < lette.size(); ++i) {
            if (lette[i] == scritte[i]) continue;
            ++diverse;
            const std::string codice = lette[i].substr(0, lette[i].find('|'));
            if (std::ranges::none_of(esempi,
                                     [&](const std::string& e) { return e.starts_with(codice); }))
                ++fuori;
        }
        EXPECT_LE(fuori, contati - esempi.size());
        EXPECT_GE(contati, diverse);
    }
}

// The place of every line a printed list's page gives is known, and the lines of a page stand one
// below the other in the text's order.
TEST(ListiniStampati, EachPrintedLineHasItsPlaceOnThePage) {
    for (const char* nome : {"verticale", "orizzontale", "browser", "regione", "sequenziali"}) {
        SCOPED_TRACE(nome);
        const auto letto = extract_pdf_text_posti(kCartellaStampati + nome + ".pdf");
        ASSERT_TRUE(letto);
        std::vector<std::string_view> righe;
        per_ogni_riga(letto->testo, [&](std::string_view r) { righe.push_back(r); });
        ASSERT_EQ(letto->posti.size(), righe.size());
        std::size_t scritte = 0, poste = 0;
        std::optional<double> sopra;
        for (std::size_t i = 0; i < righe.size(); ++i) {
            if (righe[i] == "\f") sopra.reset();
            if (righe[i].find_first_not_of(" \f") == std::string_view::npos) continue;
            ++scritte;
            const std::optional<PostoRiga>& p = letto->posti[i];
            if (!p) continue;
            ++poste;
            if (sopra) {
                EXPECT_GT(p->fondo, *sopra) << righe[i];
            }
            sopra = p->fondo;
        }
        EXPECT_EQ(poste, scritte);
    }
}

// Two lists printed side by side with an empty column between them: every page is read one
// column after the other, which the reading says, and each list's items are stored whole, none
// with a text of the list beside it.
TEST(ListiniStampati, TwoListsPartedByAGapAreReadOneAfterTheOther) {
    Backend b;
    const Json args = {{"path", kCartellaStampati + "due_colonne_staccate.pdf"},
                       {"template", "tabellare"}};
    const Json preview = b.ok_json("import_pdf_analyze", args.dump());
    // What the list itself holds is named (texts alike, units one blank after the text), never a
    // text composed wrong.
    std::size_t colonne = 0;
    for (const Json& s : preview["segnali"]) {
        if (s["chiave"] == "pdfColonne") colonne = s["conteggio"].get<std::size_t>();
        for (const char* chiave : kTestiSbagliati) EXPECT_NE(s["chiave"], chiave) << s.dump();
    }
    EXPECT_EQ(colonne, 8u) << preview["segnali"].dump();
    Json commit = args;
    commit["meta"] = {{"nome", "Due colonne"}};
    const Json stored = b.ok_json("import_pdf_commit", commit.dump());
    std::vector<std::string> lette = voci_stampate(b, stored["id"]);
    std::ranges::sort(lette);
    EXPECT_EQ(lette, attese_stampate("due_colonne_staccate"));
}

// Two lists printed side by side on each page: the reading cannot tell which rows are whose, so
// it says so and stores nothing.
TEST(ListiniStampati, AListPrintedInTwoColumnsIsRefusedWhole) {
    Backend b;
    const Json args = {{"path", kCartellaStampati + "due_colonne.pdf"}, {"template", "tabellare"}};
    const std::string analisi = b.error("import_pdf_analyze", args.dump());
    EXPECT_NE(analisi.find("due colonne"), std::string::npos) << analisi;
    Json commit = args;
    commit["meta"] = {{"nome", "Due colonne"}};
    EXPECT_EQ(b.error("import_pdf_commit", commit.dump()), analisi);
    EXPECT_EQ(b.query_int("SELECT count(*) FROM voci_prezzo"), 0);
}

}  // namespace
