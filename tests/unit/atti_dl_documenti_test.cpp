/*
 * Runs the two export commands over acts inserted straight into the database, then reads the DOCX
 * and the PDF back to compare wording, sizes, positions and page breaks. A test resets the shared
 * position counter, opens a backend and adds the project row before any act, since the acts and
 * the exports refer to that project. Where both formats are checked, they are printed one after
 * the other from the same rows, so one list of expected lines serves for the two. The refusal
 * cases instead look at the error text and at what was left on disk and in the register of issued
 * documents.
 */
#include "export/atti_dl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "command_test_support.h"
#include "docx_test_support.h"
#include "pdf_test_support.h"

namespace {

using cmdtest::Backend;

// The id is fixed to 'p', which `atto` and the exports repeat, so a backend holds one such
// project. The language code is pasted into the SQL as it stands.
void progetto_atti(Backend& b, const char* doc_lang = "it") {
    b.exec(std::string("INSERT INTO projects (id, name, created_at, updated_at, doc_lang) VALUES "
                       "('p', 'Scuola', 't', 't', '") +
           doc_lang + "')");
}

// Shared by all tests of the process, so each test sets it back to 0 before inserting; otherwise
// ids and positions would depend on which tests ran earlier.
int posizione = 0;

// One act at the next position: `colonne` and `valori` after id, project and position.
void atto(Backend& b, const std::string& colonne, const std::string& valori) {
    // The counter gives both id and position: the first act after a reset is 'a0' at 0, the next
    // 'a1' at 1. Insertion order is thus the order expected in print.
    const std::string n = std::to_string(posizione++);
    // `valori` goes into the statement as written: the caller quotes texts and leaves numbers
    // bare, as in `'concessa', 97`. An apostrophe inside a text would end the SQL string early.
    b.exec("INSERT INTO dl_atti (id, project_id, posizione, " + colonne + ") VALUES ('a" + n +
           "', 'p', " + n + ", " + valori + ")");
}

// What the tests compare of a DOCX paragraph; size and weight come from its first run, so a change
// of style further along would not be noticed.
struct ParagrafoAtto {
    std::string testo;
    int sz = 0;
    bool bold = false;
    std::string jc;
};

std::vector<ParagrafoAtto> paragrafi_atti(const std::filesystem::path& docx) {
    std::vector<ParagrafoAtto> out;
    for (const Json& p : docxtest::paragraphs(docxtest::python_docx(docx))) {
        ParagrafoAtto q;
        q.testo = docxtest::text_of(p);
        // A paragraph without runs keeps size 0 and not bold, which is how the blank separators
        // appear in the expected list.
        if (!p["runs"].empty()) {
            q.sz = p["runs"][0]["sz"].is_null() ? 0 : p["runs"][0]["sz"].get<int>();
            q.bold = p["runs"][0]["b"].get<bool>();
        }
        q.jc = p["jc"].is_null() ? "" : p["jc"].get<std::string>();
        out.push_back(q);
    }
    return out;
}

// Both formats of one state of the project, with the PDF kept as placed words and as plain text:
// the words tell where a line starts, the text is enough for presence and absence checks.
struct StampaAtti {
    std::vector<ParagrafoAtto> docx;
    std::vector<pdftest::Parola> pdf;
    std::string pdf_testo;
    pdftest::Pdfa pdfa;
};

// Writes `nome`.docx and `nome`.pdf in the backend's directory, so two prints in one test need
// different names. A command that returns nothing answers with the JSON text "null".
StampaAtti stampa_atti(Backend& b, const std::string& nome) {
    const auto docx = b.dir.path() / (nome + ".docx");
    const auto pdf = b.dir.path() / (nome + ".pdf");
    EXPECT_EQ(b.ok("export_dl_docx", Json{{"projectId", "p"}, {"outPath", docx.string()}}.dump()),
              "null");
    EXPECT_EQ(b.ok("export_dl_pdf", Json{{"projectId", "p"}, {"outPath", pdf.string()}}.dump()),
              "null");
    // The PDF/A check belongs to every print made here, whatever the calling test is about.
    return {paragrafi_atti(docx), pdftest::words_of(pdf), pdftest::text_of(pdf),
            pdftest::expect_pdfa(pdf)};
}

// The paragraphs between the header's title (and the empty paragraph after it) and the
// signature block (its empty paragraph before the place-and-date line).
std::vector<ParagrafoAtto> corpo(const std::vector<ParagrafoAtto>& docx,
                                 const std::string& titolo) {
    // Searched by its whole text and not by index, because letterhead paragraphs may come before
    // it.
    const auto t = std::find_if(docx.begin(), docx.end(),
                                [&](const ParagrafoAtto& p) { return p.testo == titolo; });
    const auto firme = std::find_if(docx.begin(), docx.end(), [](const ParagrafoAtto& p) {
        return p.testo.find("lì ______________") != std::string::npos;
    });
    EXPECT_NE(t, docx.end());
    EXPECT_NE(firme, docx.end());
    // The expectations above don't stop the function, so a missing end must return here before the
    // iterators are used. With title, blank, blank and place line the distance is 3 and the body
    // is empty; anything shorter would give an inverted range.
    if (t == docx.end() || firme == docx.end() || firme - t < 3) return {};
    return {t + 2, firme - 1};
}

// The printed lines that start at 20 mm, in order, one per line.
std::string righe_pdf_atti(const std::vector<pdftest::Parola>& parole) {
    std::string out;
    // A word within half a millimetre of the left margin stands for its whole line; later words of
    // the line begin further right and add no duplicate.
    for (const pdftest::Parola& w : parole)
        if (w.x_mm > 19.5 && w.x_mm < 20.5) out += pdftest::line_of(parole, w) + "\n";
    return out;
}

// One act for each way the contents choose the layout. A body is printed bare, or under its label
// when certain other fields are filled, so several pairs of acts differ just in those fields.
TEST(AttiDlDocumenti, HeadingsAndSectionsByTheFilledContents) {
    posizione = 0;
    Backend b;
    progetto_atti(b);
    atto(b, "tipo, data, oggetto, corpo, sosp_stato",
         "'sospensione', '2024-03-05', 'Maltempo', 'Pioggia', 'getti fermi'");
    // The body splits at line ends into "  riga uno  ", an empty piece, a single blank and "riga
    // due". The two without visible text are dropped, while the outer blanks of the first survive
    // in the DOCX.
    atto(b, "tipo, oggetto, corpo",
         "'ordine_servizio', 'Pulizia', '  riga uno  \r\n\r\n \nriga due'");
    // An empty subject still leaves the dash and its blank in the heading. The suspension labels
    // appear although the type is 'verbale': the filled field brings them in.
    atto(b, "tipo, oggetto, corpo, sosp_consistenza",
         "'verbale', '', 'ancora sospesi', 'due operai'");
    atto(b, "tipo, oggetto, corpo, sin_cautele, sin_denuncia",
         "'sinistro', 'Crollo', 'muro caduto', 'nessuna', '2024-05-01'");
    // The amounts are each below 0.005, and so is their sum of 0.004, so the reserve prints as if
    // it had none: the body alone, without the "registro p. 2" that was filled in.
    atto(b, "tipo, oggetto, corpo, ria_atto, ria_maggiori_oneri, ria_danni, ria_altro",
         "'riserva', 'R1', 'sotto il mezzo centesimo', 'registro p. 2', 0.001, 0.002, 0.001");
    // Two amounts of 0.005 reach the half cent, so the section with the register entry appears
    // above the body. The amounts themselves stay out of the print.
    atto(b, "tipo, oggetto, corpo, ria_atto, ria_maggiori_oneri, ria_danni",
         "'riserva', 'R2', 'corpo R2', 'registro p. 3', 0.005, 0.005");
    // An outcome alone doesn't open the labelled sections: this act prints its bare reason and
    // drops the outcome, while the next one, with days and a determination date too, prints both
    // under labels.
    atto(b, "tipo, data, oggetto, corpo, pro_esito",
         "'proroga', '2024-04-01', 'P1', 'motivo uno', 'esito non stampato'");
    atto(b, "tipo, oggetto, corpo, pro_esito, pro_giorni_chiesti, pro_determina",
         "'proroga', 'P2', 'motivo due', 'concessa', 97, '2024-04-09'");
    atto(b, "tipo, oggetto, corpo, ris_stima, ris_termine",
         "'relazione_risoluzione', 'Ris', 'inadempimento', 'stima 1', '2024-06-01'");
    // Angle brackets and the entity must come out character by character, neither taken as markup
    // nor decoded.
    atto(b, "tipo, oggetto, corpo", "'rup_anac', 'Varianti', 'a<b>c &lt; importo < 100 €'");
    // A type with no title of its own is headed by its raw code. The empty body adds no paragraph,
    // and the amount isn't printed.
    atto(b, "tipo, oggetto, corpo, importo", "'tipo_ignoto', 'X', '', 1234.5");

    const StampaAtti s = stampa_atti(b, "atti");
    struct Riga {
        const char* testo;
        int sz;
        bool bold;
    };
    // Headings are 24 and bold, labels 20 and bold, body text 20 and plain. A blank paragraph
    // closes each act, the last one included.
    const Riga attese[] = {
        {"Sospensione lavori del 2024-03-05 — Maltempo", 24, true},
        {"Ragioni dell'interruzione", 20, true},
        {"Pioggia", 20, false},
        {"Stato di avanzamento delle opere interrotte e cautele adottate", 20, true},
        {"getti fermi", 20, false},
        {"", 0, false},
        {"Ordine di servizio — Pulizia", 24, true},
        {"  riga uno  ", 20, false},
        {"riga due", 20, false},
        {"", 0, false},
        {"Verbale — ", 24, true},
        {"Ragioni dell'interruzione", 20, true},
        {"ancora sospesi", 20, false},
        {"Personale e mezzi d'opera in cantiere", 20, true},
        {"due operai", 20, false},
        {"", 0, false},
        {"Sinistro o danno a persone, animali o cose — Crollo", 24, true},
        {"Relazione sul fatto e sulle presumibili cause (art. 9 c. 1)", 20, true},
        {"muro caduto", 20, false},
        {"e) Eventuale omissione delle cautele necessarie a prevenire i danni", 20, true},
        {"nessuna", 20, false},
        {"", 0, false},
        {"Riserva iscritta dall'esecutore — R1", 24, true},
        {"sotto il mezzo centesimo", 20, false},
        {"", 0, false},
        {"Riserva iscritta dall'esecutore — R2", 24, true},
        {"Atto in cui è iscritta", 20, true},
        {"registro p. 3", 20, false},
        {"corpo R2", 20, false},
        {"", 0, false},
        {"Richiesta di proroga e determinazione del RUP del 2024-04-01 — P1", 24, true},
        {"motivo uno", 20, false},
        {"", 0, false},
        {"Richiesta di proroga e determinazione del RUP — P2", 24, true},
        {"Motivo della richiesta di proroga", 20, true},
        {"motivo due", 20, false},
        {"Determinazione del RUP", 20, true},
        {"concessa", 20, false},
        {"", 0, false},
        {"Relazione al RUP per la risoluzione del contratto — Ris", 24, true},
        {"Relazione particolareggiata sul grave inadempimento (art. 10 c. 1)", 20, true},
        {"inadempimento", 20, false},
        {"Stima dei lavori regolarmente eseguiti e importo riconoscibile all'esecutore", 20, true},
        {"stima 1", 20, false},
        {"", 0, false},
        {"Trasmissione all'ANAC delle varianti (RUP) — Varianti", 24, true},
        {"a<b>c &lt; importo < 100 €", 20, false},
        {"", 0, false},
        {"tipo_ignoto — X", 24, true},
        {"", 0, false},
    };
    const std::vector<ParagrafoAtto> c = corpo(s.docx, "ATTI DI DIREZIONE LAVORI");
    // Fatal on purpose: the loop indexes `attese` by the size of `c`, and a longer document would
    // read past the array.
    ASSERT_EQ(c.size(), std::size(attese));
    for (std::size_t i = 0; i < c.size(); ++i) {
        EXPECT_EQ(c[i].testo, attese[i].testo) << i;
        EXPECT_EQ(c[i].sz, attese[i].sz) << attese[i].testo;
        EXPECT_EQ(c[i].bold, attese[i].bold) << attese[i].testo;
    }
    EXPECT_EQ(s.docx.back().testo, "L'Esecutore: ______________________________");

    // The PDF: the same lines in the same order, all at 20 mm (leading blanks do not show).
    const std::string righe = righe_pdf_atti(s.pdf);
    // Each search starts from the previous match, so lines out of order fail. The second "Ragioni
    // dell'interruzione" is looked for from "Verbale —" onwards and can't be satisfied by the
    // first act's label.
    std::size_t da = 0;
    for (const Riga& r : attese) {
        std::string t = r.testo;
        // For a text of blanks alone the search gives npos, and adding 1 wraps to 0, so everything
        // is erased and the line is skipped below.
        t.erase(t.find_last_not_of(' ') + 1);
        t.erase(0, t.find_first_not_of(' '));
        if (t.empty()) continue;
        // The added line end requires the printed line to finish where the expected text does; a
        // line with something appended wouldn't match.
        const std::size_t at = righe.find(t + "\n", da);
        ASSERT_NE(at, std::string::npos) << t << "\n" << righe;
        da = at;
    }
    EXPECT_EQ(s.pdfa.info_title, "Atti di direzione lavori");
    EXPECT_NE(s.pdf_testo.find("ATTI DI DIREZIONE LAVORI"), std::string::npos);

    // Neither format prints the dates of the report, term and determination, the extension
    // days, the amounts, or a signature line in the PDF.
    std::string docx_testo;
    for (const ParagrafoAtto& p : s.docx) docx_testo += p.testo + "\n";
    // These are substring searches over the whole document, so each value was given to an act
    // above and must not occur by chance in any other text, "97" included.
    for (const char* assente : {"2024-05-01", "2024-06-01", "2024-04-09", "97", "1234", "0,01",
                                "esito non stampato", "registro p. 2"}) {
        EXPECT_EQ(docx_testo.find(assente), std::string::npos) << assente;
        EXPECT_EQ(s.pdf_testo.find(assente), std::string::npos) << assente;
    }
    EXPECT_EQ(s.pdf_testo.find("Direttore dei lavori: ___"), std::string::npos);
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM documenti_emessi"), 0);
}

TEST(AttiDlDocumenti, EmptyProjectEnglishAndLetterhead) {
    posizione = 0;
    Backend b;
    progetto_atti(b);
    // The letterhead has a blank line in the middle and blanks around the address; the DOCX is
    // expected to show two trimmed, centred paragraphs.
    EXPECT_EQ(
        b.ok("set_print_header", R"({"enabled":true,"text":"Studio Bianchi\n\n  Via Roma 1  "})"),
        "null");
    const StampaAtti vuoto = stampa_atti(b, "vuoto");
    ASSERT_GE(vuoto.docx.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(vuoto.docx[i].testo, i == 0 ? "Studio Bianchi" : "Via Roma 1");
        EXPECT_EQ(vuoto.docx[i].sz, 18);
        EXPECT_EQ(vuoto.docx[i].jc, "CENTER");
    }
    EXPECT_EQ(vuoto.docx[2].testo, "");
    // `corpo` also reports a failure when title or signatures are missing, so an empty result here
    // means that both were found with nothing between them.
    EXPECT_TRUE(corpo(vuoto.docx, "ATTI DI DIREZIONE LAVORI").empty());
    EXPECT_EQ(pdftest::pages_of(b.dir.path() / "vuoto.pdf").size(), 1u);
    EXPECT_EQ(vuoto.pdf_testo.find("Studio Bianchi"), std::string::npos);
    EXPECT_NE(vuoto.pdf_testo.find("Pagina 1 di 1"), std::string::npos);

    // The same project is printed again after the update, which shows that the language is read at
    // each export. The page title and the date wording follow it; the PDF's metadata title stays
    // Italian.
    b.exec("UPDATE projects SET doc_lang='en'");
    atto(b, "tipo, data, oggetto, corpo", "'sospensione', '2024-03-05', 'Rain', 'x'");
    const StampaAtti en = stampa_atti(b, "en");
    for (const char* t : {"WORKS-DIRECTION ACTS", "of 2024-03-05"}) {
        EXPECT_TRUE(std::any_of(en.docx.begin(), en.docx.end(), [&](const ParagrafoAtto& p) {
            return p.testo.find(t) != std::string::npos;
        })) << t;
        EXPECT_NE(en.pdf_testo.find(t), std::string::npos) << t;
    }
    EXPECT_EQ(en.pdfa.info_title, "Atti di direzione lavori");
}

TEST(AttiDlDocumenti, PdfLinesStayAboveTheBottomLimit) {
    posizione = 0;
    Backend b;
    progetto_atti(b);
    // Subjects of five lines, bodies of a few lines, and one word longer
    // than a line: many pages, so every break rule meets the bottom.
    std::string lungo(300, 'l');
    for (int i = 0; i < 40; ++i) {
        std::string oggetto;
        for (int k = 0; k < 100; ++k) oggetto += "ogg" + std::to_string(i) + " ";
        std::string corpo;
        for (int k = 0; k < 40; ++k) corpo += "testo" + std::to_string(k) + " ";
        // Act 7 alone carries the 300-letter word, so the pieces collected later all come from it.
        // In the others the body ends with a line break, followed by nothing.
        atto(b, "tipo, oggetto, corpo, sosp_stato",
             "'sospensione', '" + oggetto + "', '" + corpo + "\n" + (i == 7 ? lungo : "") +
                 "', 'stato'");
    }
    const auto pdf = b.dir.path() / "pagine.pdf";
    EXPECT_EQ(b.ok("export_dl_pdf", Json{{"projectId", "p"}, {"outPath", pdf.string()}}.dump()),
              "null");
    pdftest::expect_pdfa(pdf);
    const std::vector<pdftest::Parola> parole = pdftest::words_of(pdf);
    int pagine = 0;
    std::vector<std::string> pezzi;
    for (const pdftest::Parola& w : parole) {
        pagine = std::max(pagine, w.page);
        // A line needs 3.6 mm above the limit, a label 7.2 mm: heading lines included.
        const bool riga = w.text.rfind("ogg", 0) == 0 || w.text.rfind("testo", 0) == 0 ||
                          w.text.rfind("lll", 0) == 0;
        // Labels are recognised by their first word, with its capital; the section's own text
        // "stato" is lower case and isn't mistaken for one.
        const bool etichetta = w.text == "Ragioni" || w.text == "Stato";
        if (riga || etichetta) {
            // Heights are measured up from the page bottom, with 0.4 mm of tolerance: a line must
            // sit at 21.2 mm or higher, a label at 24.8 mm, which leaves room for one more line
            // under it.
            EXPECT_GE(w.baseline(8.5), 18 + (riga ? 3.6 : 7.2) - 0.4)
                << w.text << " on page " << w.page;
        }
        if (w.text.rfind("lll", 0) == 0) pezzi.push_back(w.text);
    }
    // With fewer pages the break rules would hardly be exercised and the checks above could pass
    // for lack of cases.
    EXPECT_GT(pagine, 3);
    // 300 "l" at 8.5 pt, 0.222 em each: cut after the last one that fits in 175 mm.
    const auto per_riga = static_cast<std::size_t>(175 / (0.222 * 8.5 / 2.834646));
    EXPECT_EQ(pezzi, (std::vector<std::string>{std::string(per_riga, 'l'),
                                               std::string(300 - per_riga, 'l')}));
    for (int p = 2; p <= pagine; ++p) EXPECT_TRUE(pdftest::find_word(parole, "(segue)", p)) << p;
}

TEST(AttiDlDocumenti, RefusalsWriteNothing) {
    posizione = 0;
    Backend b;
    progetto_atti(b);
    const auto dir = b.dir.path();
    const struct {
        std::string project;
        std::string out;
        std::string errore;  // the message, or its beginning when it ends with "…"
    } casi[] = {
        {"x", (dir / "a.pdf").string(), "risorsa non trovata: progetto x"},
        {"p", "rel/a.pdf", "errore: percorso non assoluto: rel/a.pdf"},
        {"p", (dir / "manca" / "a.pdf").string(), "errore I/O: …"},
    };
    for (const auto& c : casi)
        for (const char* cmd : {"export_dl_pdf", "export_dl_docx"}) {
            const std::string err =
                b.error(cmd, Json{{"projectId", c.project}, {"outPath", c.out}}.dump());
            // The ellipsis takes three bytes in UTF-8, hence the 3 removed before comparing the
            // beginning. What follows "errore I/O: " is left out of the comparison.
            if (c.errore.ends_with("…"))
                EXPECT_EQ(err.rfind(c.errore.substr(0, c.errore.size() - 3), 0), 0u) << err;
            else
                EXPECT_EQ(err, c.errore) << cmd;
            // The relative path is resolved here against the working directory, so this also
            // catches a file written there despite the refusal.
            EXPECT_FALSE(std::filesystem::exists(c.out)) << c.out;
        }
    // A missing parent directory is an error and must not be created along the way.
    EXPECT_FALSE(std::filesystem::exists(dir / "manca"));
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM documenti_emessi"), 0);
}

}  // namespace
