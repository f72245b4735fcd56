/*
 * Exports certificate rows through the Word and PDF commands, reads the produced files back and
 * checks their wording, layout and refusals. Each test starts its own backend, inserts the project
 * 'p' first and then the certificate rows that point to it, and calls the commands with an id and
 * an absolute output path inside the backend's directory. Text checks go through one helper that
 * exports both formats and flattens them into searchable strings; layout checks read runs and word
 * positions directly. The last test turns to calls that must fail, and to what they leave on disk.
 */
#include "commands/certificati_documenti.h"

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

// The project "Scuola" with the contractor Edil Rossi and one certificate of each case.
void progetto_documenti_certificati(Backend& b) {
    // Inserts the project row alone; each test adds its certificates with project_id 'p'. The
    // language column is left out, and the tests expect Italian texts until one of them sets it to
    // 'en'.
    b.exec(
        "INSERT INTO projects (id, name, esecutore, created_at, updated_at) "
        "VALUES ('p', 'Scuola', 'Edil Rossi', 't', 't')");
}

// The two texts are flattened differently because Word paragraphs have no fixed line ends, while a
// PDF sentence is already broken into lines. An expected phrase must therefore lie inside one Word
// paragraph, but may span several PDF lines or even a page break.
struct Letti {
    std::string docx;  // the paragraphs, one per line
    std::string pdf;   // the pages' lines joined by blanks, runs of blanks squeezed
};

// Exports one certificate in both formats and returns the texts. The file names come from the id,
// so a second call with the same id writes over the first pair; the test below relies on this when
// it exports "c2" again after changing data.
Letti esporta(Backend& b, const std::string& id) {
    const auto docx = b.dir.path() / (id + ".docx");
    const auto pdf = b.dir.path() / (id + ".pdf");
    // The text "null" is the reply of an export that succeeded: the command returns no data, and
    // its result is the file.
    EXPECT_EQ(b.ok("export_certificato_docx", Json{{"id", id}, {"outPath", docx.string()}}.dump()),
              "null");
    EXPECT_EQ(b.ok("export_certificato_pdf", Json{{"id", id}, {"outPath", pdf.string()}}.dump()),
              "null");
    Letti out;
    for (const Json& p : docxtest::paragraphs(docxtest::python_docx(docx)))
        out.docx += docxtest::text_of(p) + "\n";
    // A line feed or a form feed can fall between any two words, so both become blanks before runs
    // of blanks are squeezed. Without this, a long sentence would be found or missed depending on
    // where it wraps.
    std::string testo = pdftest::text_of(pdf);
    for (char& c : testo)
        if (c == '\n' || c == '\f') c = ' ';
    out.pdf = pdftest::squeeze(testo);
    // Runs on each exported PDF, so all the data cases below also check PDF/A conformity, not just
    // the wording.
    pdftest::expect_pdfa(pdf);
    return out;
}

// Runs a table of certificates, each inserted, exported and searched in both formats, then checks
// the signature lines on two of them. The checks are non-fatal, so one failing case does not hide
// the next, and the case name in the message tells which row failed.
TEST(CertificatiDocumenti, RowsAndParagraphsByKindInBothFormats) {
    Backend b;
    progetto_documenti_certificati(b);
    // The date cases count days from handover to completion. From 2024-01-01 to 2024-04-30 there
    // are 120 days, equal to the contract time, so neither delay nor advance is printed.
    // Completion on 2024-05-01 makes 121 and prints "1 giorno" in the singular; 2024-04-20 makes
    // 110 and prints an advance of 10 days. The resulting term adds the extension, so 120 with -10
    // gives 110.
    const struct {
        const char* nome;
        // This is raw SQL, with its own quotes and NULLs, so the order must match the column list
        // of the INSERT below. A NULL date prints as a blank to fill in by hand, and texts lose
        // their outer blanks.
        const char* valori;  // columns after id and project: tipo, dates, counts, amounts, texts
        // Texts that must appear in both formats. For a withdrawal with contract 100000 and works
        // 50000, the works not done are 50000, while the tenth is taken on four fifths of the
        // contract less the works: 80000 - 50000 = 30000, hence 3.000,00. With works of 90000 that
        // difference would be -10000, and the amount stops at 0,00.
        std::vector<std::string> ci;
        // Texts that must appear in neither format, which pins down the conditions of each row.
        // The rate needs a penalty beside it, a contract time of 0 drops the term rows, residual
        // works made of blanks count as none, and the tenth needs both a withdrawal and a contract
        // amount.
        std::vector<std::string> non;
    } casi[] = {
        {"a capital U and no contract days",
         "'Ultimazione', NULL, NULL, NULL, 0, 5, 3, 0, 0, 0, 0, 0, '  ', NULL, '', ''",
         {"CERTIFICATO DI ULTIMAZIONE DEI LAVORI", "Proroghe concesse: 5 giorni",
          "Sospensioni: 3 giorni", "Ultimazione accertata: ____________",
          "ultimati in data ____________.", "Luogo e data: ______________________, ____________"},
         {"Tempo contrattuale", "Termine risultante", "Ritardo", "Anticipo",
          "Restano da completare"}},
        {"an empty kind, a negative extension",
         "'', '2024-01-01', NULL, '2024-05-10', 120, -10, 0, 0, 0, 0, 0, 0, '', NULL, '', ''",
         {"CERTIFICATO DI ULTIMAZIONE", "Proroghe concesse: -10 giorni",
          "Termine risultante: 110 giorni dalla consegna", "Ritardo: 10 giorni",
          "Consegna dei lavori: 01/01/2024", "Ultimazione accertata: 10/05/2024"},
         {}},
        {"early",
         "'ultimazione', '2024-01-01', '2024-05-20', '2024-04-20', 120, 0, 0, 0, 0, 0, 0, 0, "
         "'tinteggiature', '2024-06-30', ' Mario Bianchi ', ' una nota '",
         {"Anticipo: 10 giorni", "Restano da completare", "tinteggiature",
          "Presenti: Mario Bianchi.", "una nota",
          "Luogo e data: ______________________, 20/05/2024"},
         {"Ritardo"}},
        {"on the term",
         "'ultimazione', '2024-01-01', NULL, '2024-04-30', 120, 0, 0, 0, 0, 0, 0, 0, '', NULL, '', "
         "''",
         {"Termine risultante: 120 giorni"},
         {"Ritardo", "Anticipo"}},
        {"one day late",
         "'ultimazione', '2024-01-01', NULL, '2024-05-01', 120, 0, 0, 0, 0, 0, 0, 0, '', NULL, '', "
         "''",
         {"Ritardo: 1 giorno"},
         {}},
        {"regular execution, penalty without rate, balance",
         "'regolare_esecuzione', NULL, NULL, NULL, 0, 0, 0, 1000, 900, 500, 0, 250, '', NULL, '', "
         "''",
         {"CERTIFICATO DI REGOLARE ESECUZIONE", "Importo contrattuale: 1.000,00",
          "Lavori eseguiti (conto finale): 900,00", "Penale applicata: 500,00",
          "Rata di saldo: 250,00", "pari a 250,00"},
         {"Aliquota di contratto", "Prezzo a base di gara"}},
        {"regular execution, rate without penalty",
         "'regolare_esecuzione', NULL, NULL, NULL, 0, 0, 0, 0, 0, 0, 1.5, 0, '', NULL, '', ''",
         {"Ultimazione accertata"},
         {"Penale applicata", "Aliquota di contratto", "Rata di saldo"}},
        {"regular execution, penalty and rate",
         "'regolare_esecuzione', NULL, NULL, NULL, 0, 0, 0, 0, 0, 500, 1.5, 0, '', NULL, '', ''",
         {"Penale applicata: 500,00",
          "Aliquota di contratto: 1,5 per mille al giorno (art. 126 c. 1)"},
         {}},
        {"withdrawal",
         "'consistenza_recesso', NULL, NULL, NULL, 0, 0, 0, 100000, 50000, 0, 0, 0, '', NULL, '', "
         "''",
         {"STATO DI CONSISTENZA DEI LAVORI ESEGUITI", "recesso della stazione appaltante",
          "Prezzo a base di gara depurato del ribasso (€): 100.000,00",
          "Importo netto dei lavori eseguiti: 50.000,00",
          "Importo delle opere non eseguite: 50.000,00",
          "Decimo delle opere non eseguite (art. 11): 3.000,00",
          "pari a 3.000,00, calcolato sulla differenza di 30.000,00 fra i quattro quinti",
          "Al decimo si aggiungono"},
         {"Ultimazione accertata", "Importo contrattuale"}},
        {"withdrawal with most works done",
         "'consistenza_recesso', NULL, NULL, NULL, 0, 0, 0, 100000, 90000, 0, 0, 0, '', NULL, '', "
         "''",
         {"Decimo delle opere non eseguite (art. 11): 0,00"},
         {}},
        {"withdrawal without contract amount",
         "'consistenza_recesso', NULL, NULL, NULL, 0, 0, 0, 0, 50000, 0, 0, 0, '', NULL, '', ''",
         {"Importo netto dei lavori eseguiti: 50.000,00"},
         {"Decimo delle opere", "Importo delle opere non eseguite", "Al decimo si aggiungono"}},
        {"termination",
         "'consistenza_risoluzione', NULL, NULL, NULL, 0, 0, 0, 100000, 50000, 0, 0, 0, '', NULL, "
         "'', ''",
         {"risoluzione del contratto"},
         {"Decimo delle opere", "Importo delle opere non eseguite"}},
        {"early taking-over",
         "'consistenza_consegna', NULL, NULL, NULL, 0, 0, 0, 100000, 50000, 0, 0, 0, '', NULL, '', "
         "''",
         {"presa in consegna anticipata"},
         {"Decimo delle opere", "Importo delle opere non eseguite"}},
    };
    // Ids follow the position in the table, from "c0" on. The checks after the loop name "c2"
    // (early completion) and "c5" (regular execution with a balance), so a case inserted before
    // them shifts their meaning; new cases belong at the end.
    int n = 0;
    for (const auto& c : casi) {
        const std::string id = "c" + std::to_string(n++);
        b.exec(
            "INSERT INTO certificati (id, project_id, tipo, data_consegna, data, data_ultimazione, "
            "giorni_contratto, giorni_proroga, giorni_sospensione, importo_contratto, "
            "importo_lavori, "
            "penale_importo, penale_mille, rata_saldo, lavorazioni_residue, termine_residue, "
            "presenti, "
            "note, created_at) VALUES ('" +
            id + "', 'p', " + c.valori + ", 't')");
        // One export serves all the searches of the case, since both lists are checked against the
        // same pair of texts.
        const Letti letti = esporta(b, id);
        for (const std::string& atteso : c.ci) {
            EXPECT_NE(letti.docx.find(atteso), std::string::npos)
                << c.nome << ": Word lacks " << atteso << "\n"
                << letti.docx;
            EXPECT_NE(letti.pdf.find(atteso), std::string::npos)
                << c.nome << ": PDF lacks " << atteso << "\n"
                << letti.pdf;
        }
        // The search is for a bare substring, so a word such as "Ritardo" must be missing from the
        // whole document, sentences included, and not just as a row label.
        for (const std::string& assente : c.non) {
            EXPECT_EQ(letti.docx.find(assente), std::string::npos)
                << c.nome << ": Word has " << assente;
            EXPECT_EQ(letti.pdf.find(assente), std::string::npos)
                << c.nome << ": PDF has " << assente;
        }
    }
    // Only the completion certificate carries the contractor's signature in the PDF.
    EXPECT_NE(esporta(b, "c2").pdf.find("L'Esecutore (Edil Rossi): ______________________"),
              std::string::npos);
    // Looks for the bare label, so a signature line with or without a name would fail here.
    EXPECT_EQ(esporta(b, "c5").pdf.find("L'Esecutore"), std::string::npos);
    EXPECT_NE(esporta(b, "c5").pdf.find("Il Direttore dei lavori: ______________________________"),
              std::string::npos);
    EXPECT_NE(esporta(b, "c2").docx.find("Impresa esecutrice: Edil Rossi"), std::string::npos);
    // By now every case has been exported in both formats, and the count is still zero: exporting
    // a certificate does not register an issued document.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM documenti_emessi"), 0);

    // A contractor of blanks: no row, and the completion signature line without a name.
    b.exec("UPDATE projects SET esecutore = '   '");
    // The certificate row is unchanged since its first export, so the different result shows that
    // the contractor is read from the project at export time.
    const Letti senza = esporta(b, "c2");
    EXPECT_EQ(senza.docx.find("Impresa esecutrice"), std::string::npos) << senza.docx;
    EXPECT_NE(senza.pdf.find("L'Esecutore: ______________________________"), std::string::npos)
        << senza.pdf;
}

// Forces both kinds of overflow at once, a value too wide for its row and a note too long for a
// page, then checks word positions instead of text. Lost, clipped or misplaced words would not
// show up in a search for a few phrases.
TEST(CertificatiDocumenti, PdfPagesKeepRowsLinesAndSignaturesWhole) {
    Backend b;
    progetto_documenti_certificati(b);
    // A contract reference far wider than the room beside its label, and a note long enough to
    // fill pages.
    std::string note;
    // Numbered words make each piece identifiable in a failure message, and their two prefixes let
    // the loop below pick out the body text from labels and signatures.
    for (int i = 0; i < 900; ++i) note += "parola" + std::to_string(i) + " ";
    std::string contratto = "Contratto";
    for (int i = 0; i < 40; ++i) contratto += " rep" + std::to_string(i);
    b.exec(
        "INSERT INTO certificati (id, project_id, tipo, contratto_estremi, note, data, created_at) "
        "VALUES ('c', 'p', 'ultimazione', '" +
        contratto + "', '" + note + "', '2024-05-20', 't')");
    const auto pdf = b.dir.path() / "lungo.pdf";
    EXPECT_EQ(b.ok("export_certificato_pdf", Json{{"id", "c"}, {"outPath", pdf.string()}}.dump()),
              "null");
    pdftest::expect_pdfa(pdf);
    const std::vector<pdftest::Parola> parole = pdftest::words_of(pdf);
    // The page count is taken from the words, as the highest page that carries one.
    int pagine = 0;
    for (const pdftest::Parola& w : parole) {
        pagine = std::max(pagine, w.page);
        // A call to rfind with position 0 tests for a prefix. The words it selects must have a
        // baseline of at least 18 + 3.6 - 0.3 = 21.3, on whatever page they fall, and must not
        // start left of 19.5 mm, half a millimetre short of the 20 mm where labels begin.
        if (w.text.rfind("parola", 0) == 0 || w.text.rfind("rep", 0) == 0) {
            EXPECT_GE(w.baseline(8.5), 18 + 3.6 - 0.3) << w.text << " on page " << w.page;
            EXPECT_GE(w.x_mm, 19.5) << w.text;
        }
    }
    // Proves that the note did cross a page break; on a single page the position checks would say
    // little about pagination.
    EXPECT_GE(pagine, 2);
    // Every piece of the contract reference is on the page, right of the label.
    const auto etichetta = pdftest::find_word(parole, "Contratto:");
    // Searched with its colon, because the value itself begins with the plain word "Contratto".
    ASSERT_TRUE(etichetta);
    for (int i = 0; i < 40; ++i)
        EXPECT_TRUE(pdftest::find_word(parole, "rep" + std::to_string(i))) << i;
    // The place-and-date line and the signatures share a page.
    const auto luogo = pdftest::find_word(parole, "Luogo");
    // The search is limited to the page of the place-and-date line, so signatures pushed to
    // another page give no result and the assertion fails. The fallback to 0 only avoids reading
    // an empty result before that assertion.
    const auto direttore = pdftest::find_word(parole, "Direttore", luogo ? luogo->page : 0);
    ASSERT_TRUE(luogo && direttore);
    // The signature may sit lower than the body text: its bound is 17.7, against 21.3 above.
    EXPECT_GE(direttore->baseline(8), 18 - 0.3);
}

// Checks one certificate's formatting run by run in Word and by coordinates in PDF, then switches
// the project's language and exports again.
TEST(CertificatiDocumenti, LayoutOfBothFormatsAndTheProjectsLanguage) {
    Backend b;
    progetto_documenti_certificati(b);
    b.exec(
        "INSERT INTO certificati (id, project_id, tipo, contratto_estremi, importo_contratto, "
        "created_at) VALUES ('c', 'p', 'regolare_esecuzione', 'Rep. 12', 1234.5, 't')");
    const auto docx = b.dir.path() / "c.docx";
    const auto pdf = b.dir.path() / "c.pdf";
    b.ok("export_certificato_docx", Json{{"id", "c"}, {"outPath", docx.string()}}.dump());
    b.ok("export_certificato_pdf", Json{{"id", "c"}, {"outPath", pdf.string()}}.dump());

    // Word: the title ends the header block, then the reference in italic 9 pt, then each row
    // as a bold 10 pt label with ": " and a plain 10 pt value.
    const std::vector<Json> ps = docxtest::paragraphs(docxtest::python_docx(docx));
    std::size_t titolo = 0;
    while (titolo < ps.size() &&
           docxtest::text_of(ps[titolo]) != "CERTIFICATO DI REGOLARE ESECUZIONE")
        ++titolo;
    // Also fails when the title is missing, since the search then stops at the size of the list.
    // It must be fatal, because the lines below index from the title.
    ASSERT_LT(titolo + 4, ps.size());
    EXPECT_EQ(ps[titolo]["jc"], "CENTER");
    EXPECT_EQ(ps[titolo]["runs"][0]["b"], true);
    // Word stores sizes in half-points: 28 is 14 pt, 18 is 9 pt and 20 is 10 pt.
    EXPECT_EQ(ps[titolo]["runs"][0]["sz"], 28);
    // Spacer paragraphs have no runs, so the search skips them and finds the reference however
    // many stand in between.
    std::size_t rif = titolo + 1;
    while (rif < ps.size() && ps[rif]["runs"].empty()) ++rif;
    ASSERT_EQ(ps[rif]["runs"].size(), 1u);
    EXPECT_EQ(docxtest::text_of(ps[rif]), "Art. 28 dell'Allegato II.14 al D.Lgs. 36/2023");
    EXPECT_EQ(ps[rif]["runs"][0]["i"], true);
    EXPECT_EQ(ps[rif]["runs"][0]["sz"], 18);
    // One paragraph separates the reference from the first row, hence the step of two. The first
    // row is the contract reference because this certificate has one.
    const Json& riga = ps[rif + 2];
    ASSERT_EQ(riga["runs"].size(), 2u);
    EXPECT_EQ(riga["runs"][0]["t"], "Contratto: ");
    EXPECT_EQ(riga["runs"][0]["b"], true);
    EXPECT_EQ(riga["runs"][0]["sz"], 20);
    EXPECT_EQ(riga["runs"][1]["t"], "Rep. 12");
    EXPECT_EQ(riga["runs"][1]["b"], false);
    EXPECT_EQ(riga["runs"][1]["sz"], 20);

    // PDF: the title in the metadata, labels at 20 mm, values ending at 190 mm.
    EXPECT_EQ(pdftest::expect_pdfa(pdf).info_title, "CERTIFICATO DI REGOLARE ESECUZIONE");
    const std::vector<pdftest::Parola> parole = pdftest::words_of(pdf);
    const auto etichetta = pdftest::find_word(parole, "Contratto:");
    // The stored 1234.5 prints with a point for thousands, a comma for decimals and two decimal
    // places.
    const auto valore = pdftest::find_word(parole, "1.234,50");
    ASSERT_TRUE(etichetta && valore);
    EXPECT_NEAR(etichetta->x_mm, 20, 0.5);
    // The right edge is what gets checked, as amounts of different widths must line up there; it
    // has a wider tolerance than the label's left edge.
    EXPECT_NEAR(valore->right_mm, 190, 1.5);

    // An English project prints English texts with English separators.
    b.exec("UPDATE projects SET doc_lang = 'en'");
    // Writes to the same path as before, so the export must replace the Italian file for the
    // searches below to succeed.
    b.ok("export_certificato_docx", Json{{"id", "c"}, {"outPath", docx.string()}}.dump());
    std::string testo;
    for (const Json& p : docxtest::paragraphs(docxtest::python_docx(docx)))
        testo += docxtest::text_of(p) + "\n";
    EXPECT_NE(testo.find("CERTIFICATE OF PROPER EXECUTION"), std::string::npos) << testo;
    EXPECT_NE(testo.find("Contract: Rep. 12"), std::string::npos) << testo;
    EXPECT_NE(testo.find("1,234.50"), std::string::npos) << testo;
}

// Checks that a refused export reports the right error and leaves the disk as it was, whether or
// not the target already exists.
TEST(CertificatiDocumenti, RefusalsWriteNothing) {
    Backend b;
    progetto_documenti_certificati(b);
    // The certificate is valid, so the two path cases can fail only because of the path.
    b.exec("INSERT INTO certificati (id, project_id, created_at) VALUES ('c', 'p', 't')");
    const auto esistente = b.dir.path() / "esistente.pdf";
    // Known content that shows whether a refused export opened or emptied the file.
    docxtest::write_bytes(esistente, "prima");
    const struct {
        const char* id;
        std::string out;
        // Only the start of the message is compared, as the rest can carry the path or the
        // system's own wording.
        const char* inizio;
    } casi[] = {
        {"nessuno", (b.dir.path() / "x.pdf").string(), "risorsa non trovata: record nessuno"},
        {"c", "relativo.pdf", "errore: percorso non assoluto: "},
        {"c", (b.dir.path() / "manca" / "x.pdf").string(), "errore I/O: "},
    };
    // Both commands must refuse the same inputs with the same messages. The unknown id goes with a
    // usable path, so each case has a single cause.
    for (const char* comando : {"export_certificato_pdf", "export_certificato_docx"})
        for (const auto& c : casi) {
            const std::string errore =
                b.error(comando, Json{{"id", c.id}, {"outPath", c.out}}.dump());
            EXPECT_EQ(errore.rfind(c.inizio, 0), 0u) << comando << " " << c.out << ": " << errore;
        }
    EXPECT_FALSE(std::filesystem::exists(b.dir.path() / "x.pdf"));
    // A missing parent directory is an error, and the export must not create it.
    EXPECT_FALSE(std::filesystem::exists(b.dir.path() / "manca"));
    // The id is unknown but the target exists, so the record must be looked up before the file is
    // touched; the old bytes then survive.
    EXPECT_EQ(b.error("export_certificato_pdf",
                      Json{{"id", "nessuno"}, {"outPath", esistente.string()}}.dump()),
              "risorsa non trovata: record nessuno");
    EXPECT_EQ(pdftest::read_file(esistente), "prima");
}

}  // namespace
