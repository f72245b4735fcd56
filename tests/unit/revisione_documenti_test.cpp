// The price-revision statement through its two commands on a real database file, each file read
// back by pdftotext and the PDF/A checks or by python-docx; the obstacles and bad targets that
// must leave the target as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "command_test_support.h"
#include "docx_test_support.h"
#include "pdf_test_support.h"
#include "revisione/calcolo.h"

namespace {

// Seeds project P, method B and base month 2025-01, whose bill C holds 600 on category 1 and 400
// on 2, that is weights of 60 % and 40 %. The base month is at 100 for categories 1, 2, 3 and 17;
// the last two serve bill E of the Word test. The months of the period have no index until a test
// calls periodo, and without them the export stops with an obstacle.
class RevisioneDocumenti : public ::testing::Test {
  protected:
    cmdtest::Backend b;
    int righe = 0;

    void SetUp() override {
        b.exec(
            "INSERT INTO projects(id, name, created_at, updated_at, mese_aggiudicazione, "
            "metodologia_revisione, ente) VALUES ('P', 'Scuola Rodari', '2026-01-01', "
            "'2026-01-01', '2025-01', 'B', 'Comune di Prova')");
        b.exec("INSERT INTO computi(id, project_id, titolo) VALUES ('C', 'P', 't')");
        riga("1", 600);
        riga("2", 400);
        for (int tol : {1, 2, 3, 17}) indice("2025-01", tol, 100);
    }
    // tol goes into the SQL unquoted, and the quantity is fixed at 1, so importo is the amount of
    // the row.
    void riga(const char* tol, double importo, const char* computo = "C") {
        b.exec(
            "INSERT INTO righe_computo(id, computo_id, descrizione, qty, prezzo_unitario, tol) "
            "VALUES ('r" +
            std::to_string(++righe) + "', '" + computo + "', 'd', 1, " + std::to_string(importo) +
            ", " + tol + ")");
    }
    // Replaces an index already there, which lets a test move the same months from 103.445 to 103.
    void indice(const std::string& mese, int tol, double valore) {
        b.exec("INSERT OR REPLACE INTO indici_tol(mese, tol, valore, base, preso_il) VALUES ('" +
               mese + "', " + std::to_string(tol) + ", " + std::to_string(valore) +
               ", 'B21', '2026-01-01T00:00:00Z')");
    }
    // Both months at `valore` for every category.
    void periodo(double valore) {
        // With both months equal their average is valore itself, so the expected figures can be
        // worked out by hand.
        for (const char* mese : {"2026-01", "2026-02"})
            for (int tol : {1, 2, 3, 17}) indice(mese, tol, valore);
    }
    // extra is pasted in as it is and has to begin with a comma. An empty out leaves outPath away,
    // and the path is not escaped, so it must hold no quote or backslash.
    std::string argomenti(const std::filesystem::path& out, const std::string& extra = "",
                          const std::string& computo = "C") {
        return R"({"projectId":"P","computoId":")" + computo +
               R"(","mesi":["2026-01","2026-02"],"salContrattuale":100000)" + extra +
               (out.empty() ? "" : R"(,"outPath":")" + out.string() + "\"") + "}";
    }
};

TEST(FormatVirgola, WritesFixedDecimalsWithAComma) {
    const struct {
        double value;
        int decimali;
        const char* atteso;
    } cases[] = {{0.35214 * 100, 2, "35,21"},
                 {101.3, 2, "101,30"},
                 {102.5, 4, "102,5000"},
                 {-1.5, 2, "-1,50"},
                 {12345.678, 2, "12345,68"}};
    // No thousands separator is written: 12345.678 gives 12345,68.
    for (const auto& c : cases) EXPECT_EQ(format_virgola(c.value, c.decimali), c.atteso);
    // The argument is a fraction, not a percentage: 0.0345 times 100, with four decimals, gives
    // 3,4500%.
    EXPECT_EQ(format_percentuale(0.0345), "3,4500%");
    EXPECT_EQ(format_percentuale(0.0045), "0,4500%");
}

TEST_F(RevisioneDocumenti, PrintsTheStatementAsPdfA) {
    // Worked through: 103.445 × 60 % = 62.067 and × 40 % = 41.378, together 103.445. Over the base
    // of 100 that is 3.445 %, rounded to 3.45 %; less the 3 % threshold 0.45 % remains, and 90 %
    // of 100,000 × 0.0045 is 405.
    periodo(103.445);
    const auto pdf = b.dir / "rev.pdf";
    EXPECT_EQ(b.ok("export_revisione_pdf", argomenti(pdf)), "null");
    EXPECT_EQ(pdftest::expect_pdfa(pdf).info_title, "Prospetto di revisione dei prezzi");
    // Pieces such as 103,4450 62,0670 span two neighbouring cells, so they also tie a contribution
    // to the index it comes from.
    const std::string text = pdftest::text_of(pdf);
    for (const char* atteso : {"Comune di Prova",
                               "Prospetto di revisione dei prezzi",
                               "T.O.L.",
                               "Tipologia omogenea di lavorazioni",
                               "Peso",
                               "Indice agg.",
                               "Indice per.",
                               "Base 100",
                               "Contributo",
                               "Opere edili su edifici",
                               "60,00% 100,00",
                               "103,4450 62,0670",
                               "40,00% 100,00",
                               "103,4450 41,3780",
                               "Indice sintetico al mese di aggiudicazione (ISmo) 100,0000",
                               "Indice sintetico del periodo (ISpx) 103,4450",
                               "Coefficiente di revisione (ISpx - ISmo) / ISmo 3,4500%",
                               "Soglia del 3% (art. 3 comma 2) superata",
                               "Eccedenza riconoscibile 0,4500%",
                               "Importo del SAL ai prezzi contrattuali 100.000,00",
                               "Importo di revisione (90% dell'eccedenza) 405,00",
                               "Il Direttore dei lavori"})
        EXPECT_NE(text.find(atteso), std::string::npos) << atteso << "\n" << text;
    // The line of months and method is wider than the page: it wraps, every word kept in order.
    std::string di_seguito = text;
    // Line breaks become spaces before the search, so the place where the line wraps does not
    // matter.
    std::replace(di_seguito.begin(), di_seguito.end(), '\n', ' ');
    EXPECT_NE(pdftest::squeeze(di_seguito)
                  .find("Computo: t · Mese di aggiudicazione: 2025-01 · Mesi di rilevazione: "
                        "2026-01, 2026-02 · Metodologia: Tabella B · Art. 60 D.Lgs. 36/2023, "
                        "Allegato II.2-bis"),
              std::string::npos)
        << text;
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM documenti_emessi"), 0);

    // Taken from a SAL, the statement names it before its bill; a SAL of another bill is none.
    const std::string sal =
        b.ok_json("create_sal", R"({"computoId":"C","data":"2026-02-10"})")["id"];
    EXPECT_EQ(b.ok("export_revisione_pdf", argomenti(pdf, R"(,"salId":")" + sal + "\"")), "null");
    std::string del_sal = pdftest::text_of(pdf);
    std::replace(del_sal.begin(), del_sal.end(), '\n', ' ');
    EXPECT_NE(pdftest::squeeze(del_sal).find("SAL n. 1 del 10/02/2026 · Computo: t · Mese"),
              std::string::npos)
        << del_sal;
    b.exec("INSERT INTO computi(id, project_id, titolo) VALUES ('D', 'P', 'd')");
    EXPECT_EQ(b.error("export_revisione_pdf", argomenti(pdf, R"(,"salId":")" + sal + "\"", "D")),
              "risorsa non trovata: stato di avanzamento " + sal);

    // At exactly 3 % the threshold is not passed and nothing is recognised.
    periodo(103);
    EXPECT_EQ(b.ok("export_revisione_pdf", argomenti(pdf)), "null");
    const std::string pari = pdftest::text_of(pdf);
    // The phrase is wider than its column: its label moves aside rather than under it.
    EXPECT_NE(pari.find("Soglia del 3% (art. 3 comma 2) non superata: nessuna revisione"),
              std::string::npos)
        << pari;
    EXPECT_NE(pari.find("Eccedenza riconoscibile 0,0000%"), std::string::npos) << pari;
    EXPECT_NE(pari.find("(90% dell'eccedenza) 0,00"), std::string::npos) << pari;
}

TEST_F(RevisioneDocumenti, PrintsTheStatementInWordWithTheExcludedCategoriesFirst) {
    b.exec("INSERT INTO computi(id, project_id, titolo) VALUES ('E', 'P', 'e')");
    // The amounts add up to 1000, so the weights are 90, 5, 3 and 2 %; with espungi4 categories 3
    // and 17 fall below 4 % and drop out.
    riga("1", 900, "E");
    riga("2", 50, "E");
    riga("3", 30, "E");
    riga("17", 20, "E");
    periodo(103.445);
    const auto docx = b.dir / "rev.docx";
    EXPECT_EQ(b.ok("export_revisione_docx", argomenti(docx, R"(,"espungi4":true)", "E")), "null");
    const Json read = docxtest::python_docx(docx);

    const Json* tabella = nullptr;
    // The loop keeps overwriting the pointer, so the last table of the body is the one examined.
    for (const Json& block : read["body"])
        if (block.contains("tbl")) tabella = &block["tbl"];
    ASSERT_NE(tabella, nullptr);
    EXPECT_EQ((*tabella)["grid"], Json::parse("[560,3864,1008,1232,1232,1008,896]"));
    const Json& rows = (*tabella)["rows"];
    ASSERT_EQ(rows.size(), 3u);  // the header and the categories used: 1 and 2
    // Indexed by row, cell and paragraph. The first two columns carry no alignment of their own,
    // which reads as null; the five with figures are set to the right.
    for (std::size_t c = 0; c < 7; ++c) {
        const Json& head = rows[0][c][0];
        EXPECT_TRUE(head["runs"][0]["b"].get<bool>()) << c;
        EXPECT_EQ(rows[1][c][0]["jc"], c < 2 ? Json() : Json("RIGHT")) << c;
    }
    EXPECT_EQ(docxtest::text_of(rows[1][0][0]), "1");
    EXPECT_EQ(docxtest::text_of(rows[2][0][0]), "2");

    const auto paragrafi = docxtest::paragraphs(read);
    // Gives the first paragraph that begins with inizio, or null. The pointer goes into paragrafi,
    // which must outlive it and stay unchanged.
    const auto trova = [&](const std::string& inizio) -> const Json* {
        for (const Json& p : paragrafi)
            if (docxtest::text_of(p).rfind(inizio, 0) == 0) return &p;
        return nullptr;
    };
    const Json* sottotitolo = trova("Computo: e · Mese di aggiudicazione: 2025-01");
    ASSERT_NE(sottotitolo, nullptr);
    EXPECT_TRUE((*sottotitolo)["runs"][0]["b"].get<bool>());
    EXPECT_EQ((*sottotitolo)["runs"][0]["sz"], 22);

    const Json* espunte = trova("Tipologie espunte perché sotto il 4%");
    const Json* ismo = trova("Indice sintetico al mese di aggiudicazione (ISmo)");
    const Json* importo = trova("Importo di revisione (90% dell'eccedenza)");
    ASSERT_TRUE(espunte && ismo && importo);
    // Both pointers lie in the same vector, so comparing addresses compares places in the
    // document: the excluded categories come before the computation.
    EXPECT_LT(espunte, ismo);
    EXPECT_EQ(docxtest::text_of(*espunte), "Tipologie espunte perché sotto il 4%: 3, 17");
    EXPECT_EQ((*espunte)["jc"], "RIGHT");
    EXPECT_EQ((*espunte)["runs"][0]["sz"], 20);
    EXPECT_FALSE((*espunte)["runs"][0]["b"].get<bool>());
    // sz counts half points: the final amount is 12 pt and bold, against 10 pt and plain for the
    // line of excluded categories and 11 pt for the subtitle.
    EXPECT_EQ((*importo)["runs"][0]["sz"], 24);
    EXPECT_TRUE((*importo)["runs"][0]["b"].get<bool>());
    EXPECT_NE(trova("L'Esecutore"), nullptr);  // the signature block
    // The file must also open in LibreOffice; index 0 is the one document passed.
    const std::string lo = docxtest::libreoffice_texts(b.dir, {docx})[0];
    EXPECT_NE(lo.find("Prospetto di revisione dei prezzi"), std::string::npos) << lo;
}

TEST_F(RevisioneDocumenti, PrintsEnglishLabelsAndNamesWithItalianNumbers) {
    // doc_lang changes labels and category names, while the figures keep the decimal comma and the
    // dot for thousands.
    b.exec("UPDATE projects SET doc_lang = 'en'");
    periodo(103.445);
    const auto pdf = b.dir / "rev.pdf";
    EXPECT_EQ(b.ok("export_revisione_pdf", argomenti(pdf)), "null");
    const std::string text = pdftest::text_of(pdf);
    for (const char* atteso :
         {"Price revision statement", "Buildings and artefacts not subject to cultural", "103,4450",
          "100.000,00", "405,00"})
        EXPECT_NE(text.find(atteso), std::string::npos) << atteso << "\n" << text;
}

TEST_F(RevisioneDocumenti, WritesNothingOnAnObstacleOrABadTarget) {
    periodo(103.445);
    const auto pdf = b.dir / "rev.pdf";
    const auto docx = b.dir / "rev.docx";
    // The existing content serves as a marker: a target opened for writing too early would no
    // longer read prima. The stream is a temporary that closes at the end of the statement, so the
    // text is written before the first export.
    for (const auto& f : {pdf, docx}) std::ofstream(f) << "prima";
    const auto intatto = [](const std::filesystem::path& f) {
        return pdftest::read_file(f) == "prima";
    };

    // A month without indices stops the computation: the same reason as the computation's.
    const std::string mancante =
        R"({"projectId":"P","computoId":"C","mesi":["2026-05"],"salContrattuale":1,"outPath":")";
    const Json calcolo =
        b.ok_json("revisione_sal_calcola",
                  R"({"projectId":"P","computoId":"C","mesi":["2026-05"],"salContrattuale":1})");
    // The computation answers normally and puts the reason in ostacolo, whereas the export turns
    // the same text into an error with a prefix. The test stops here on a null, because reading it
    // as a string would throw.
    ASSERT_TRUE(calcolo["ostacolo"].is_string()) << calcolo.dump();
    const std::string atteso = "errore: " + calcolo["ostacolo"].get<std::string>();
    EXPECT_EQ(b.error("export_revisione_pdf", mancante + pdf.string() + "\"}"), atteso);
    EXPECT_EQ(b.error("export_revisione_docx", mancante + docx.string() + "\"}"), atteso);

    EXPECT_EQ(b.error("export_revisione_docx", argomenti("rel/rev.docx"))
                  .rfind("errore: percorso non assoluto: ", 0),
              0u);
    EXPECT_EQ(b.error("export_revisione_docx", argomenti(b.dir / "manca" / "rev.docx"))
                  .rfind("errore I/O: ", 0),
              0u);
    EXPECT_FALSE(b.error("export_revisione_pdf", argomenti(b.dir / "manca" / "rev.pdf")).empty());
    EXPECT_TRUE(intatto(pdf));
    EXPECT_TRUE(intatto(docx));
    // The export does not create a missing parent folder.
    EXPECT_FALSE(std::filesystem::exists(b.dir / "manca"));
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM documenti_emessi"), 0);
}

}  // namespace
