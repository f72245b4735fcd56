// The attestation of the visto on a bill's invoices in both formats, read back
// by python-docx, pdftotext and qpdf, and its entry in the register of issued
// documents.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "command_test_support.h"
#include "docx_test_support.h"
#include "pdf_test_support.h"

namespace {

using cmdtest::Backend;

// Each test gets a fresh fixture with four bills around the 40,000 euro threshold. Bill c lists
// works of 39,999.99, soglia exactly 40,000, vuoto has neither rows nor invoices, and fatt lists
// works of only 100 but has one large invoice.
struct Visto : ::testing::Test {
    Backend b;
    void SetUp() override {
        b.exec(
            "INSERT INTO projects (id, name, created_at, updated_at) VALUES "
            "('p','Scuola','t','t');"
            "INSERT INTO computi (id, project_id, titolo, semplificata) VALUES "
            "('c','p','Tinteggiature',1), ('soglia','p','Soglia',1), "
            "('vuoto','p','Vuoto',1),"
            "('fatt','p','Fatturato',1);"
            "INSERT INTO righe_computo (id, computo_id, descrizione, qty, "
            "prezzo_unitario) VALUES "
            "('r1','c','a',1,39999.99), ('r2','soglia','b',1,40000), "
            "('r3','fatt','c',1,100);");
        // The three invoices of c add up to 1,000 + 500.50 + 2,000 = 3,500.50 before tax. The
        // first two carry the visto, so 1,500.50 is attested. Their notes cover the three cases:
        // text padded with blanks, an empty string, and blanks alone.
        fattura("c", 1, "1/2025", "'2025-03-01'", 1000, 22, true, "  Verificata  ");
        fattura("c", 2, "2/2025", "NULL", 500.5, 10, true, "");
        fattura("c", 3, "3/2025", "'2025-04-01'", 2000, 22, false, "   ");
        // 39,999.995 rounds to 40,000.00: the invoiced total reaches the threshold.
        fattura("fatt", 1, "9", "NULL", 39999.995, 22, false, "");
    }
    // The row id is the bill id followed by the invoice number, as in c2/2025, which a later test
    // uses to update one invoice. The data argument goes into the SQL as it is, so callers pass
    // either NULL or a date already in quotes. The other texts are not escaped and must hold no
    // apostrophe.
    void fattura(const std::string& computo, int pos, const std::string& numero,
                 const std::string& data, double imponibile, double iva, bool visto,
                 const std::string& note) {
        b.exec(
            "INSERT INTO fatture (id, computo_id, numero, data, emittente, "
            "descrizione, "
            "imponibile, iva, visto, note, posizione, created_at) VALUES ('" +
            computo + numero + "','" + computo + "','" + numero + "'," + data +
            ",'Edil Srl','Tinteggiatura delle aule'," + std::to_string(imponibile) + "," +
            std::to_string(iva) + "," + (visto ? "1" : "0") + ",'" + note + "'," +
            std::to_string(pos) + ",'t')");
    }
    std::string args(const std::string& computo, const std::filesystem::path& out) {
        return Json{{"computoId", computo}, {"outPath", out.string()}}.dump();
    }
    // Exports to a file named after the bill and reads it back. The check is an EXPECT because
    // googletest allows ASSERT only in functions that return void.
    Json docx(const std::string& computo) {
        const auto out = b.dir / (computo + ".docx");
        EXPECT_EQ(b.ok("export_visto_fatture_docx", args(computo, out)), "null");
        return docxtest::python_docx(out);
    }
    // The file stays at the bill's name with .pdf in the backend's directory, where tests open it
    // again for its title, pages and words. A second call for the same bill writes to the same
    // path.
    std::string pdf(const std::string& computo) {
        const auto out = b.dir / (computo + ".pdf");
        EXPECT_EQ(b.ok("export_visto_fatture_pdf", args(computo, out)), "null");
        return pdftest::text_of(out);
    }
    // The whole text of the paragraph must match, not a part of it. Without a match the answer is
    // a null value, so callers test is_null before they index into it.
    static Json paragrafo(const Json& doc, const std::string& text) {
        for (const Json& p : docxtest::paragraphs(doc))
            if (docxtest::text_of(p) == text) return p;
        return nullptr;
    }
    // Rows of all the tables in the body end up in one list, header row included. Only the first
    // paragraph of a cell is read, so text in a second one would go unnoticed.
    static std::vector<std::vector<std::string>> tabella(const Json& doc) {
        std::vector<std::vector<std::string>> out;
        for (const Json& block : doc["body"])
            if (block.contains("tbl"))
                for (const Json& row : block["tbl"]["rows"]) {
                    out.emplace_back();
                    for (const Json& cell : row) out.back().push_back(docxtest::text_of(cell[0]));
                }
        return out;
    }
};

// The start of the attestation up to the number of invoices. Tests append the count and the
// amount, since paragrafo compares whole paragraphs.
const std::string kPrimo =
    "Il sottoscritto direttore dei lavori, effettuata "
    "la verifica della corrispondenza del lavoro "
    "svolto con quanto fatturato e tenuto conto dei "
    "lavori effettivamente eseguiti, appone il "
    "visto sulle ";
// The whole warning paragraph, for the DOCX. The PDF tests look only for its opening words,
// because the printed sentence may wrap.
const std::string kSoglia =
    "ATTENZIONE: l'importo supera i 40.000 euro "
    "previsti dalla norma. In questo caso la "
    "contabilità semplificata non è consentita e "
    "occorre il certificato di regolare esecuzione.";

TEST_F(Visto, docx_table_totals_formula_notes_and_signatures) {
    const Json doc = docx("c");
    using R = std::vector<std::string>;
    // Totals follow from amount and rate: 500.50 at 10% gives 550.55. A missing date prints as a
    // line of twelve underscores to be filled in by hand, and an invoice without the visto shows a
    // dash.
    EXPECT_EQ(tabella(doc),
              (std::vector<R>{{"N.", "Data", "Emittente", "Lavori fatturati", "Imponibile", "IVA",
                               "Totale", "Visto"},
                              {"1/2025", "01/03/2025", "Edil Srl", "Tinteggiatura delle aule",
                               "1.000,00", "22%", "1.220,00", "sì"},
                              {"2/2025", "____________", "Edil Srl", "Tinteggiatura delle aule",
                               "500,50", "10%", "550,55", "sì"},
                              {"3/2025", "01/04/2025", "Edil Srl", "Tinteggiatura delle aule",
                               "2.000,00", "22%", "2.440,00", "—"}}));
    for (const Json& block : doc["body"])
        if (block.contains("tbl")) {
            // Eight widths, one for each column. Bold is expected in all the header cells and, as
            // a sample, not in the first cell of the first invoice.
            EXPECT_EQ(block["tbl"]["grid"], Json::parse("[1300,1000,1800,2000,1200,700,1200,700]"));
            for (const Json& cell : block["tbl"]["rows"][0]) EXPECT_TRUE(cell[0]["runs"][0]["b"]);
            EXPECT_FALSE(block["tbl"]["rows"][1][0][0]["runs"][0]["b"]);
        }
    // label, size, bold
    const std::vector<std::tuple<std::string, int, bool>> totali = {
        {"Totale imponibile fatturato: 3.500,50", 22, true},
        {"Totale documenti (IVA compresa): 4.210,55", 20, false},
        {"Importo dei lavori da computo: 39.999,99", 20, false}};
    // The first two totals count all three invoices, with or without the visto: 1,220.00 + 550.55
    // + 2,440.00 = 4,210.55. The third comes from the bill's rows, not from its invoices.
    for (const auto& [testo, sz, bold] : totali) {
        const Json p = paragrafo(doc, testo);
        ASSERT_FALSE(p.is_null()) << testo << "\n" << doc.dump();
        EXPECT_EQ(p["jc"], "RIGHT");
        EXPECT_EQ(p["runs"][0]["sz"], sz) << testo;
        EXPECT_EQ(p["runs"][0]["b"], bold) << testo;
    }
    // Two invoices carry the visto: the amount attested is theirs.
    EXPECT_FALSE(paragrafo(doc, kPrimo + "2 fatture di spesa sopra elencate, per l'importo "
                                         "imponibile complessivo di 1.500,50.")
                     .is_null())
        << doc.dump();
    // Works of 39,999.99 are one cent short of the threshold, and the invoices are far below it,
    // so the warning stays out.
    EXPECT_TRUE(paragrafo(doc, kSoglia).is_null());
    // The note is stored with two blanks on either side and printed without them, after the number
    // of its invoice.
    const Json nota = paragrafo(doc, "Fattura n. 1/2025 — Verificata");
    ASSERT_FALSE(nota.is_null());
    EXPECT_TRUE(nota["runs"][0]["i"]);
    EXPECT_EQ(nota["runs"][0]["sz"], 16);
    // Counts the paragraphs that begin with the invoice label. Only one is expected, because the
    // empty note of the second invoice and the blank one of the third give no paragraph.
    int note = 0;
    for (const Json& p : docxtest::paragraphs(doc))
        note += docxtest::text_of(p).rfind("Fattura n.", 0) == 0;
    EXPECT_EQ(note, 1);
    for (const char* atteso : {"Fatture di spesa", "Attestazione", "Lavori: Tinteggiature",
                               "VISTO DEL DIRETTORE DEI LAVORI SULLE FATTURE DI SPESA"})
        EXPECT_FALSE(paragrafo(doc, atteso).is_null()) << atteso;
    // The signature block closes the document.
    EXPECT_EQ(docxtest::text_of(docxtest::paragraphs(doc).back()),
              "L'Esecutore: ______________________________");
}

// The PDF holds the same figures as the DOCX in a different layout: its total labels have no
// colon, and the heading of the attestation is in capitals.
TEST_F(Visto, pdf_table_formula_and_single_signature) {
    const std::string t = pdf("c");
    // This opens the file that the call to pdf above has just written, so the order of the two
    // lines matters.
    pdftest::Pdfa a = pdftest::expect_pdfa(b.dir / "c.pdf");
    EXPECT_EQ(a.info_title, "Visto sulle fatture di spesa");
    for (const char* atteso :
         {"VISTO DEL DIRETTORE DEI LAVORI SULLE FATTURE DI SPESA", "Lavori: Tinteggiature",
          "1/2025 01/03/2025 Edil Srl", "1.000,00 22% 1.220,00 sì", "2/2025 ____________ Edil Srl",
          "500,50 10% 550,55 sì", "2.000,00 22% 2.440,00 —", "Totale imponibile fatturato 3.500,50",
          "Totale documenti (IVA compresa) 4.210,55", "Importo dei lavori da computo 39.999,99",
          "ATTESTAZIONE", "Il Direttore dei lavori: ______________________________"})
        EXPECT_NE(t.find(atteso), std::string::npos) << atteso << "\n" << t;
    // The attestation can break at any word, so line breaks become blanks before the search.
    // Otherwise a phrase such as "visto sulle 2 fatture" could be split over two lines and missed.
    std::string piatto = t;
    for (char& ch : piatto)
        if (ch == '\n') ch = ' ';
    piatto = pdftest::squeeze(piatto);
    EXPECT_NE(piatto.find("visto sulle 2 fatture"), std::string::npos) << piatto;
    EXPECT_NE(piatto.find("complessivo di 1.500,50. Il presente visto sostituisce"),
              std::string::npos)
        << piatto;
    // The notes, the section heading and the contractor's signature appear in the DOCX but not
    // here. The search is case-sensitive, so the title in capitals does not count as the heading.
    // The warning is absent because c is below the threshold.
    for (const char* assente : {"Verificata", "Fatture di spesa", "L'Esecutore", "ATTENZIONE"})
        EXPECT_EQ(t.find(assente), std::string::npos) << assente;

    // English: the printed title follows the language, the document title stays.
    b.exec("UPDATE projects SET doc_lang='en'");
    const std::string en = pdf("c");
    EXPECT_EQ(en.find("VISTO DEL DIRETTORE"), std::string::npos);
    EXPECT_EQ(pdftest::expect_pdfa(b.dir / "c.pdf").info_title, "Visto sulle fatture di spesa");
}

// An invoice number of up to twelve characters stands whole on its row's first line, and the
// rate prints as typed.
TEST_F(Visto, pdf_numbers_of_twelve_characters_stay_whole) {
    // The bill is empty in the fixture and gets its invoices only in this test. Other tests still
    // find it empty, because each builds its own backend.
    fattura("vuoto", 1, "12/2026", "'2026-03-01'", 100, 5.5, true, "");
    fattura("vuoto", 2, "FT-2026/0001", "'2026-03-02'", 100, 22, true, "");
    fattura("vuoto", 3, "ABC-2026/001", "'2026-03-03'", 100, 22, true, "");
    const std::string t = pdf("vuoto");
    // A rate of 5.5 prints as 5,5% with no trailing zero and brings 100 to 105.50. Matching
    // number, date and issuer as one string shows that the number did not wrap within its column.
    for (const char* atteso : {"12/2026 01/03/2026 Edil Srl", "FT-2026/0001 02/03/2026 Edil Srl",
                               "ABC-2026/001 03/03/2026 Edil Srl", "100,00 5,5% 105,50 sì"})
        EXPECT_NE(t.find(atteso), std::string::npos) << atteso << "\n" << t;
}

TEST_F(Visto, threshold_and_empty_bill_in_both_formats) {
    struct Caso {
        const char* computo;
        bool soglia;
    };
    // Either amount can trigger the warning, and reaching 40,000 is enough. For soglia it is the
    // works at exactly 40,000; for fatt it is the invoiced total, since its works come to only
    // 100.
    for (const Caso& k : {Caso{"c", false}, Caso{"soglia", true}, Caso{"fatt", true}}) {
        EXPECT_EQ(paragrafo(docx(k.computo), kSoglia).is_null(), !k.soglia) << k.computo;
        EXPECT_EQ(pdf(k.computo).find("ATTENZIONE: l'importo supera") != std::string::npos,
                  k.soglia)
            << k.computo;
    }
    const Json vuoto = docx("vuoto");
    // Without invoices the table is still printed, with its header row alone.
    EXPECT_EQ(tabella(vuoto).size(), 1u);
    for (const char* atteso :
         {"Totale imponibile fatturato: 0,00", "Totale documenti (IVA compresa): 0,00",
          "Importo dei lavori da computo: 0,00"})
        EXPECT_FALSE(paragrafo(vuoto, atteso).is_null()) << atteso;
    // The attestation is written for zero invoices too, with the plural form and an amount of
    // 0,00.
    EXPECT_FALSE(paragrafo(vuoto, kPrimo + "0 fatture di spesa sopra elencate, per l'importo "
                                           "imponibile complessivo di 0,00.")
                     .is_null());
    const std::string p = pdf("vuoto");
    EXPECT_NE(p.find("Totale imponibile fatturato 0,00"), std::string::npos) << p;
}

TEST_F(Visto, pdf_row_taller_than_a_page_goes_on_under_the_column_titles) {
    // 600 words wrap to 100 lines of the description column, more than a page holds.
    std::string lunga;
    // The words run from p1001 to p1600. All have five characters and start with p1, which lets
    // the loop below pick them out from the rest of the page.
    for (int i = 1; i <= 600; ++i) lunga += (i > 1 ? " " : "") + ("p" + std::to_string(1000 + i));
    b.exec("UPDATE fatture SET descrizione='" + lunga + "' WHERE id='c2/2025'");
    const std::string t = pdf("c");
    const std::vector<std::string> pagine = pdftest::pages_of(b.dir / "c.pdf");
    // An ASSERT, because the lines below read the second page and would go out of range if there
    // were only one.
    ASSERT_GE(pagine.size(), 2u) << t;
    EXPECT_NE(pagine[1].find("(segue)"), std::string::npos) << pagine[1];
    EXPECT_NE(pagine[1].find("Lavori fatturati"), std::string::npos) << pagine[1];
    // Every line of the row is printed once, in order, and none runs into the footer.
    std::vector<int> visti;
    for (const pdftest::Parola& w : pdftest::words_of(b.dir / "c.pdf"))
        if (w.text.size() == 5 && w.text[0] == 'p' && w.text[1] == '1') {
            visti.push_back(std::stoi(w.text.substr(1)));
            EXPECT_GE(w.baseline(8), 17.9) << w.text << " on page " << w.page;
        }
    // Exactly 600 words in unbroken sequence means that nothing was lost or printed twice where
    // the row passes from one page to the next.
    ASSERT_EQ(visti.size(), 600u);
    for (std::size_t i = 0; i < visti.size(); ++i) EXPECT_EQ(visti[i], 1001 + static_cast<int>(i));
    // The invoice after the long row must still be printed.
    EXPECT_NE(t.find("3/2025"), std::string::npos);
}

TEST_F(Visto, each_file_is_registered_and_refusals_leave_nothing) {
    const auto out = b.dir / "visto.docx";
    EXPECT_EQ(b.ok("export_visto_fatture_docx", args("c", out)), "null");
    const auto pdf_out = b.dir / "visto.pdf";
    EXPECT_EQ(b.ok("export_visto_fatture_pdf", args("c", pdf_out)), "null");
    // Both formats are registered under the same document type, so one query finds the two
    // entries.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM documenti_emessi WHERE "
                          "tipo='Visto sulle fatture "
                          "di spesa' AND project_id='p' AND computo_id='c'"),
              2);
    for (const auto& file : {out, pdf_out}) {
        // The output of sha256sum starts with 64 hexadecimal digits followed by the file name, so
        // the digest is cut out. The register must hold the digest and size of the file as it
        // stands on disk.
        const std::string sha =
            docxtest::run_command("sha256sum '" + file.string() + "'").substr(0, 64);
        EXPECT_EQ(b.query_text("SELECT sha256 || ' ' || byte FROM documenti_emessi WHERE "
                               "nome_file='" +
                               file.filename().string() + "'"),
                  sha + " " + std::to_string(std::filesystem::file_size(file)));
    }

    // Both commands are refused for an unknown bill, a relative path and a missing directory. For
    // the last one only the start of the message is compared.
    for (const char* cmd : {"export_visto_fatture_pdf", "export_visto_fatture_docx"}) {
        const auto x = b.dir / "x.out";
        EXPECT_EQ(b.error(cmd, args("manca", x)), "risorsa non trovata: computo manca");
        EXPECT_EQ(b.error(cmd, args("c", "rel.out")), "errore: percorso non assoluto: rel.out");
        EXPECT_EQ(b.error(cmd, args("c", b.dir / "manca" / "x.out")).rfind("errore I/O: ", 0), 0u)
            << cmd;
        EXPECT_FALSE(std::filesystem::exists(x)) << cmd;
    }
    // Still the two entries of the successful exports: the six refusals added none.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM documenti_emessi"), 2);
}

}  // namespace
