// The statement documents through the command table on a real database file, each file read
// back by independent readers: pdftotext and qpdf for the PDFs, python-docx for the DOCX.
#include "commands/sal_documenti.h"

#include <gtest/gtest.h>

#include <string>

#include "command_test_support.h"
#include "docx_test_support.h"
#include "pdf_test_support.h"

namespace {

using cmdtest::Backend;

// Project "p" (advance 20 %, guarantee 10,000.00) with the bill "c": one row "A" of 100,000
// units at 1.00, so the contract is 100,000.00. SAL 1 (2026-11-30, suspended) at 10,000.00,
// SAL 2 (2027-01-15) at 25,000.00, SAL 3 (2027-02-01) at 45,000.00.
struct SalDocumentiFixture {
    // The backend has its own database and data folder; the exported documents go to a separate
    // temporary folder, so what a test finds there was written by an export.
    Backend b;
    dbtest::TempDir dir;
    std::string sal[3];

    SalDocumentiFixture() {
        b.exec(
            "INSERT INTO projects (id, name, client, created_at, updated_at, anticipazione_pct, "
            "garanzia_importo) VALUES ('p','Scuola','Comune','t','t',20,10000);"
            "INSERT INTO computi (id, project_id, titolo) VALUES ('c','p','Opere edili');"
            "INSERT INTO righe_computo (id, computo_id, codice, descrizione, um, prezzo_unitario, "
            "qty, posizione) VALUES ('A','c','A.1','Scavo','m3',1,100000,0);");
        // The quantities are totals to date, not the work of each period: 10,000, then 25,000,
        // then 45,000 units at 1.00. The periods are therefore worth 10,000, 15,000 and 20,000, on
        // which the recoveries and payments in the tests are based.
        const char* date[] = {"2026-11-30", "2027-01-15", "2027-02-01"};
        const char* qta[] = {"10000", "25000", "45000"};
        for (int i = 0; i < 3; ++i) {
            sal[i] =
                b.ok_json("create_sal", Json{{"computoId", "c"}, {"data", date[i]}}.dump())["id"];
            // The bill has one row, so each statement has one row too and the query needs no
            // further condition. The value() call throws if creating the statement did not bring
            // the row along.
            const std::string riga =
                b.query_text("SELECT id FROM sal_righe WHERE sal_id='" + sal[i] + "'").value();
            b.ok("update_sal_riga", R"({"id":")" + riga + R"(","qtaEseguita":)" + qta[i] + "}");
        }
        // Suspends the recovery on the first statement alone. Its 20% of 10,000.00, that is
        // 2,000.00, is not taken and stays open on all three statements.
        b.ok("set_sal_recupero_sospeso", Json{{"id", sal[0]}, {"sospeso", true}}.dump());
    }

    // Runs an export command and returns the path, so the call can be nested in a reader. The
    // index starts from 0 while the printed numbers start from 1: n = 2 is "SAL 3".
    std::filesystem::path esporta(const std::string& comando, int n, const std::string& nome) {
        const std::filesystem::path out = dir / nome;
        b.ok(comando, Json{{"salId", sal[n]}, {"outPath", out.string()}}.dump());
        return out;
    }
};

// All the text of a python-docx reading: paragraphs and table cells, one per line.
std::string testo_docx(const Json& doc) {
    const Json& blocks = doc["body"];
    std::string out;
    // Joins the runs of a paragraph with nothing between them, so a sentence split by a change of
    // formatting can still be found as one. The line break after each paragraph lets a test match
    // a whole cell, as "\n45.000\n" does below.
    auto par = [&](const Json& p) {
        for (const Json& r : p["runs"]) out += r["t"].get<std::string>();
        out += "\n";
    };
    // Blocks are taken in the order of the body, so the position of a text in the result tells
    // which of two lines comes first in the document. Several tests compare positions on this
    // ground.
    for (const Json& b : blocks) {
        if (b.contains("p")) par(b["p"]);
        if (b.contains("tbl"))
            for (const Json& row : b["tbl"]["rows"])
                for (const Json& cell : row)
                    for (const Json& p : cell) par(p);
    }
    return out;
}

TEST(SalDocumenti, CertificatePdfPrintsTheChainTheSuspensionAndTheGuarantee) {
    SalDocumentiFixture f;
    const auto p1 = f.esporta("export_sal_pdf", 0, "s1.pdf");
    const auto p2 = f.esporta("export_sal_pdf", 1, "s2.pdf");
    const auto p3 = f.esporta("export_sal_pdf", 2, "s3.pdf");
    for (const auto& p : {p1, p2, p3})
        EXPECT_EQ(pdftest::run("qpdf --check " + pdftest::quote(p) + " >/dev/null 2>&1").status, 0);
    // With the recovery suspended, the open amount is 20% of the 10,000.00 done. The line break at
    // the end of the searched sentence makes sure that nothing follows it on its line.
    const std::string t1 = pdftest::text_of(p1);
    EXPECT_NE(t1.find("STATO AVANZAMENTO LAVORI n. 1 del 2026-11-30"), std::string::npos) << t1;
    EXPECT_NE(t1.find("Recupero dell'anticipazione sospeso su questo stato (L. 152/2026)\n"),
              std::string::npos)
        << t1;
    EXPECT_NE(t1.find("Anticipazione ancora da recuperare 2.000,00"), std::string::npos);
    EXPECT_NE(t1.find("10.000,00"), std::string::npos);
    // The second period is worth 15,000.00, and 20% of it is 3,000.00. The 2,000.00 from the
    // suspended statement is not caught up here and stays listed as still to recover.
    const std::string t2 = pdftest::text_of(p2);
    EXPECT_NE(t2.find("Recupero anticipazione (20%) - 3.000,00"), std::string::npos) << t2;
    EXPECT_NE(t2.find("Anticipazione ancora da recuperare 2.000,00"), std::string::npos);
    EXPECT_NE(t2.find("25.000,00"), std::string::npos);
    // The work done is 45,000 of 100,000, so 45% of the 10,000.00 guarantee, 4,500.00, can be
    // released.
    const std::string t3 = pdftest::text_of(p3);
    EXPECT_NE(t3.find("del 45% è svincolabile fino a 4.500,00 dei 10.000,00"), std::string::npos)
        << t3;
    // Three exports must give three register rows, each tied to its project and bill, with a size
    // and a digest of 64 characters, the length of a SHA-256 in hexadecimal.
    EXPECT_EQ(f.b.query_int("SELECT COUNT(*) FROM documenti_emessi WHERE tipo='Stato di "
                            "avanzamento' AND project_id='p' AND computo_id='c' AND byte > 0 "
                            "AND length(sha256)=64"),
              3);
}

TEST(SalDocumenti, CertificateDocxHasTheGridsSizesAndLanguageNumbers) {
    SalDocumentiFixture f;
    const auto path = f.esporta("export_sal_docx", 2, "s3.docx");
    const Json doc = docxtest::python_docx(path);
    const Json& blocks = doc["body"];
    const std::string testo = testo_docx(doc);
    EXPECT_NE(testo.find("STATO AVANZAMENTO LAVORI n. 3 del 2027-02-01"), std::string::npos);
    EXPECT_NE(testo.find("del 45% è svincolabile fino a 4.500,00 dei 10.000,00"), std::string::npos)
        << testo;
    // The breaks on both sides make this a whole cell: the quantity stands alone, with its
    // thousands separator and without useless decimals.
    EXPECT_NE(testo.find("\n45.000\n"), std::string::npos) << testo;
    // 20% of the third period's 20,000.00. The sign is U+2212 and not a hyphen, followed by a
    // no-break space that keeps it on the same line as the amount; a search with plain characters
    // would not match.
    EXPECT_NE(testo.find("Recupero anticipazione (20%): \u2212\u00A0"
                         "4.000,00"),
              std::string::npos);
    // Looks for a table with exactly these six column widths, and takes the text size of the first
    // seven right-aligned paragraphs, which are the lines of the payment chain. Stopping at seven
    // keeps any later right-aligned text out of the comparison.
    bool grid = false;
    std::vector<int> sizes;
    for (const Json& b : blocks) {
        if (b.contains("tbl") && b["tbl"]["grid"] == Json::parse("[1200,4800,700,1300,1300,1500]"))
            grid = true;
        if (b.contains("p") && b["p"]["jc"] == "RIGHT" && sizes.size() < 7)
            sizes.push_back(b["p"]["runs"][0]["sz"].get<int>());
    }
    EXPECT_TRUE(grid);
    // The PDF's lines in the PDF's order: the recovery and what is left of the advance stand
    // before the payment they lead to.
    EXPECT_EQ(sizes, (std::vector<int>{24, 22, 22, 22, 22, 22, 24}));
    // The payment is the period's 20,000.00 less the recovery of 4,000.00 and less a retention of
    // 0.5%, 100.00: 15,900.00.
    EXPECT_LT(testo.find("Anticipazione ancora da recuperare: 2.000,00"),
              testo.find("Acconto da corrispondere: 15.900,00"))
        << testo;
    // The register keeps the bare file name, without the folder it was exported to.
    EXPECT_EQ(f.b.query_int("SELECT COUNT(*) FROM documenti_emessi WHERE tipo='Stato di "
                            "avanzamento' AND nome_file='s3.docx'"),
              1);
    // LibreOffice opens the package and reads the same chain.
    const std::string lo = docxtest::libreoffice_convert(f.dir, {path}, "txt:Text:76", "txt").at(0);
    EXPECT_NE(lo.find("Acconto da corrispondere: 15.900,00"), std::string::npos) << lo;
}

TEST(SalDocumenti, PrivateStatementsShowPaidAndDueInBothFormats) {
    SalDocumentiFixture f;
    // Without an advance and a retention of its own the short statement keeps its three lines.
    f.b.exec("UPDATE projects SET anticipazione_pct=0");
    // Second statement: 25,000.00 to date less the 10,000.00 of the first leaves 15,000.00 to pay.
    // The date is printed as day, month and year here, while the certificate above keeps the form
    // 2027-01-15.
    const auto docx = f.esporta("export_sal_privato_docx", 1, "p2.docx");
    const std::string testo = testo_docx(docxtest::python_docx(docx));
    EXPECT_NE(testo.find("STATO DI AVANZAMENTO DEI LAVORI N. 2"), std::string::npos);
    EXPECT_NE(testo.find("Data: 15/01/2027"), std::string::npos) << testo;
    EXPECT_NE(testo.find("Già corrisposto: 10.000,00"), std::string::npos);
    EXPECT_NE(testo.find("Da corrispondere: 15.000,00"), std::string::npos);
    EXPECT_NE(testo.find("Verifica delle opere eseguite"), std::string::npos);
    // On the first statement nothing was paid before, so the line for it has to be left out and
    // not printed with a zero.
    const auto pdf = f.esporta("export_sal_privato_pdf", 0, "p1.pdf");
    const std::string t = pdftest::text_of(pdf);
    EXPECT_EQ(t.find("Già corrisposto"), std::string::npos) << t;
    EXPECT_NE(t.find("Da corrispondere 10.000,00"), std::string::npos) << t;
    // Both formats are registered under a type of their own, different from that of the
    // certificate.
    EXPECT_EQ(f.b.query_int("SELECT COUNT(*) FROM documenti_emessi WHERE tipo='Stato di "
                            "avanzamento (lavori privati)'"),
              2);
}

// A private job: three rows worth 6,467.33, an advance of 10 % (646.73) and three statements
// at 494.00, 3,003.00 and 6,467.33. Its short statements and its certificates ask the same
// amount on every statement, whichever retention the contract keeps, and the advance comes back
// whole by the last one. Every figure below is worked out by hand.
TEST(SalDocumenti, PrivateStatementAsksWhatTheCertificateAsks) {
    // One contract as the two kinds of document should show it. An empty etichetta_pdf means that
    // no retention is agreed, and the checks below use it as that switch.
    struct Caso {
        const char* nome;
        Json ritenuta;                     // the project's own percentage, null for the public one
        const char* rif;                   // its legal ground
        const char* etichetta_pdf;         // the retention's line, as pdftotext reads it
        std::vector<std::string> acconti;  // the amount due on statements 1 to 3
    };
    // First statement, public case: 494.00 less 49.40 of advance and 2.47 of retention is 442.13.
    // At 5% the retention is 24.70, giving 419.90. The printed retention is the total to date: on
    // the second statement 5% of 3,003.00 is 150.15, of which 125.45 is new, so 2,509.00 - 250.90
    // - 125.45 = 2,132.65.
    const std::vector<Caso> casi = {
        {"pubblica",
         nullptr,
         "",
         "Ritenute di garanzia (0,50% — art. 11 c. 6 D.Lgs. 36/2023) - 15,02",
         {"442,13", "2.245,55", "3.100,57"}},
        {"propria 5 %",
         5,
         "art. 8 del contratto",
         "Ritenute di garanzia (5% — art. 8 del contratto) - 150,15",
         {"419,90", "2.132,65", "2.944,68"}},
        // No retention: what the client pays with the advance is the contract, to the cent
        // (646.73 + 444.60 + 2,258.10 + 3,117.90 = 6,467.33).
        {"nessuna", 0, "", "", {"444,60", "2.258,10", "3.117,90"}},
    };
    // 10% of each period: 494.00, 2,509.00 and 3,464.33. The retention does not enter this
    // calculation, so one set of figures serves the three cases.
    const char* recuperi[] = {"49,40", "250,90", "346,43"};  // 646.73 in all
    for (const Caso& k : casi) {
        SCOPED_TRACE(k.nome);
        // Each case gets a new database and a new folder, so the statements start again from
        // number 1 and file names can repeat between cases.
        Backend b;
        dbtest::TempDir dir;
        const std::string p =
            b.ok_json("create_project", R"({"input":{"name":"Villa Rossi"}})")["id"];
        b.ok("update_project", Json{{"id", p},
                                    {"input",
                                     {{"name", "Villa Rossi"},
                                      {"client", "Mario Rossi"},
                                      {"anticipazionePct", 10},
                                      {"ritenutaPct", k.ritenuta},
                                      {"ritenutaRif", k.rif}}}}
                                   .dump());
        // Null, 5 and 0 must come back as they went in. Null and 0 are not the same thing: the
        // first applies the public percentage, the second keeps no retention at all.
        EXPECT_EQ(b.ok_json("get_project", Json{{"id", p}}.dump())["ritenutaPct"], k.ritenuta);
        b.exec(
            "INSERT INTO computi (id, project_id, titolo) VALUES ('c','" + p +
            "','Villa');"
            "INSERT INTO righe_computo (id, computo_id, descrizione, um, prezzo_unitario, qty, "
            "posizione) VALUES ('A','c','Scavo','m3',12.35,100,0), "
            "('B','c','Muratura','m2',88.40,47.5,1), ('C','c','Impianto','a corpo',1033.33,1,2);");
        // One line per statement, one column per bill row A, B, C, again as totals to date. Second
        // statement: 100 x 12.35 + 20 x 88.40 = 1,235.00 + 1,768.00 = 3,003.00.
        const double eseguite[3][3] = {{40, 0, 0}, {100, 20, 0}, {100, 47.5, 1}};
        std::string sal[3];
        for (int i = 0; i < 3; ++i) {
            sal[i] = b.ok_json("create_sal", R"({"computoId":"c"})")["id"];
            for (int r = 0; r < 3; ++r) {
                // The column number is turned into the id of the bill row, 0 to "A" and 2 to "C",
                // so each quantity reaches its row whatever order the statement keeps them in.
                const std::string riga =
                    b.query_text("SELECT id FROM sal_righe WHERE sal_id='" + sal[i] +
                                 "' AND riga_id='" + std::string(1, static_cast<char>('A' + r)) +
                                 "'")
                        .value();
                b.ok("update_sal_riga", Json{{"id", riga}, {"qtaEseguita", eseguite[i][r]}}.dump());
            }
        }
        const auto esporta = [&](const std::string& comando, int n, const std::string& nome) {
            const std::filesystem::path out = dir / nome;
            b.ok(comando, Json{{"salId", sal[n]}, {"outPath", out.string()}}.dump());
            return out;
        };
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE("SAL " + std::to_string(i + 1));
            const std::string n = std::to_string(i + 1);
            const std::string acconto = k.acconti[i];
            const std::string recupero =
                std::string("Recupero anticipazione (10%) - ") + recuperi[i];
            const std::string cert = pdftest::text_of(esporta("export_sal_pdf", i, n + ".pdf"));
            const std::string breve =
                pdftest::text_of(esporta("export_sal_privato_pdf", i, n + "b.pdf"));
            EXPECT_TRUE(cert.contains("ACCONTO DA CORRISPONDERE " + acconto)) << cert;
            EXPECT_TRUE(breve.contains("Da corrispondere " + acconto)) << breve;
            // Certificate and short statement are held to the same recovery and retention lines,
            // which is what keeps the client from reading two different accounts of one payment.
            for (const std::string* t : {&cert, &breve}) {
                EXPECT_TRUE(t->contains(recupero)) << *t;
                // The retention line in the table of cases carries the figure of the second
                // statement, so it can be looked for only there.
                if (i == 1 && *k.etichetta_pdf) {
                    EXPECT_TRUE(t->contains(k.etichetta_pdf)) << *t;
                }
                // With a retention of zero the short statement must drop the line entirely. This
                // is asked of the short statement alone.
                if (!*k.etichetta_pdf && t == &breve) {
                    EXPECT_FALSE(t->contains("Ritenute")) << *t;
                }
            }
            // The Word files: the same amount, the recovery before the amount it reduces.
            const std::string cd =
                testo_docx(docxtest::python_docx(esporta("export_sal_docx", i, n + ".docx")));
            const std::string bd = testo_docx(
                docxtest::python_docx(esporta("export_sal_privato_docx", i, n + "b.docx")));
            const std::string recupero_docx =
                std::string("Recupero anticipazione (10%): \u2212\u00A0") + recuperi[i];
            EXPECT_LT(cd.find(recupero_docx), cd.find("Acconto da corrispondere: " + acconto))
                << cd;
            // Needed beside the comparison of positions: a text that is not found gives npos, the
            // largest value, so the comparison alone would also pass if the amount were absent.
            EXPECT_NE(cd.find("Acconto da corrispondere: " + acconto), std::string::npos) << cd;
            EXPECT_LT(bd.find(recupero_docx), bd.find("Da corrispondere: " + acconto)) << bd;
            EXPECT_NE(bd.find("Da corrispondere: " + acconto), std::string::npos) << bd;
        }
        // Recovered whole: nothing of the advance is left after the last statement.
        const std::string ultimo = pdftest::text_of(esporta("export_sal_privato_pdf", 2, "u.pdf"));
        // The line about what is left has to disappear when the balance reaches zero: 49.40 +
        // 250.90 + 346.43 = 646.73, the whole advance.
        EXPECT_FALSE(ultimo.contains("Anticipazione ancora da recuperare")) << ultimo;
    }
}

TEST(SalDocumenti, LumpSumBillPrintsPercentagesInBothFormats) {
    SalDocumentiFixture f;
    // Turns the bill into a lump sum one and rewrites the first statement: 80 done out of 200 at
    // price 1 is 40%, and the row is the whole contract, so its share is 100%. The second row has
    // a total quantity of zero, where a percentage worked out by division would have no value; it
    // must print as 0.
    f.b.exec(
        "UPDATE computi SET a_corpo=1; UPDATE sal_righe SET qta_totale=200, qta_eseguita=80, "
        "a_corpo=1 WHERE sal_id='" +
        f.sal[0] +
        "';"
        "INSERT INTO sal_righe (id, sal_id, descrizione, prezzo, qta_totale, qta_eseguita, "
        "posizione) VALUES ('z','" +
        f.sal[0] + "','Zero',5,0,0,9);");
    const std::string t = pdftest::text_of(f.esporta("export_sal_pdf", 0, "c.pdf"));
    EXPECT_NE(t.find("Aliquota % Eseguito % Importo voce Importo"), std::string::npos) << t;
    // The aliquota with the decimals it needs, the executed percentage with two to four; pdftotext
    // may join a narrow " %" to its figure.
    std::string stretto = t;
    // Removes the blank before each percent sign, so the row checks hold whether or not pdftotext
    // kept it. The column titles are checked before this on the untouched text, since they contain
    // that blank themselves.
    for (std::size_t at; (at = stretto.find(" %")) != std::string::npos;) stretto.erase(at, 1);
    // Each row's contract amount beside them, and the contract total, as the Word file has them.
    EXPECT_NE(stretto.find("100% 40,00% 200,00 80,00"), std::string::npos) << t;
    EXPECT_NE(stretto.find("Zero 0% 0,00% 0,00 0,00"), std::string::npos) << t;
    EXPECT_NE(stretto.find("Importo contrattuale 200,00"), std::string::npos) << t;
    const std::string d =
        testo_docx(docxtest::python_docx(f.esporta("export_sal_docx", 0, "c.docx")));
    EXPECT_NE(d.find("Importo voce\n"), std::string::npos) << d;
    // Four cells in sequence: share, percentage done, contract amount and amount done. The breaks
    // at both ends tie the match to complete cells, so the order of the columns is checked too.
    EXPECT_NE(d.find("\n100 %\n40,00 %\n200,00\n80,00\n"), std::string::npos) << d;
    EXPECT_NE(d.find("\n0 %\n0,00 %\n0,00\n0,00\n"), std::string::npos) << d;
}

TEST(SalDocumenti, FailuresWriteAndRegisterNothing) {
    SalDocumentiFixture f;
    for (const char* cmd :
         {"export_sal_pdf", "export_sal_docx", "export_sal_privato_pdf", "export_sal_privato_docx",
          "export_sommario_registro_pdf", "export_sommario_registro_docx"}) {
        // The target here could be written, so the only thing wrong is the unknown statement. That
        // makes the check after the loop meaningful: a file "x" could exist only if a command had
        // written before looking up its data.
        EXPECT_EQ(
            f.b.error(cmd, Json{{"salId", "nope"}, {"outPath", (f.dir / "x").string()}}.dump()),
            "risorsa non trovata: sal nope");
        // Now the statement exists and the folder does not. The test fixes just the beginning of
        // the message, as the rest comes from the failed write.
        const std::string err = f.b.error(
            cmd, Json{{"salId", f.sal[0]}, {"outPath", (f.dir / "manca" / "x").string()}}.dump());
        EXPECT_EQ(err.rfind("errore I/O: ", 0), 0u) << cmd << " " << err;
    }
    EXPECT_FALSE(std::filesystem::exists(f.dir / "x"));
    // Counted after two failures for each of the six commands: an export that does not produce its
    // file must not leave a row in the register either.
    EXPECT_EQ(f.b.query_int("SELECT COUNT(*) FROM documenti_emessi"), 0);
}

TEST(SalDocumenti, ManyRowsRunOverPagesAboveTheBottomLimit) {
    SalDocumentiFixture f;
    std::string sql;
    // Positions start from 1 because the fixture's own row has 0. The descriptions are long enough
    // to wrap, so the page breaks have to cope with rows of several lines.
    for (int i = 0; i < 80; ++i)
        sql +=
            "INSERT INTO sal_righe (id, sal_id, codice, descrizione, um, prezzo, qta_totale, "
            "qta_eseguita, posizione) VALUES ('r" +
            std::to_string(i) + "','" + f.sal[2] + "','B." + std::to_string(i) +
            "','Voce lunga da andare a capo piu volte nella colonna della descrizione del "
            "certificato numero " +
            std::to_string(i) + "','m',1,10,5," + std::to_string(i + 1) + ");";
    f.b.exec(sql);
    const auto pdf = f.esporta("export_sal_pdf", 2, "lungo.pdf");
    const auto pages = pdftest::pages_of(pdf);
    // Stops the test here if there are too few pages, because the checks below read the second
    // page directly and need continuation pages to say anything.
    ASSERT_GE(pages.size(), 3u);
    for (std::size_t i = 1; i < pages.size(); ++i)
        EXPECT_NE(pages[i].find("(segue)"), std::string::npos) << i;
    // The column titles must be repeated on a continuation page, or its figures could not be read
    // by themselves.
    EXPECT_NE(pages[1].find("Codice Descrizione"), std::string::npos) << pages[1];
    // Goes through the words of all pages. Those below 12.5 mm are the footer and are skipped; the
    // others must have their baseline at 17.4 mm or higher, that is the 18 mm limit with 0.6 mm of
    // tolerance. A row that ran on instead of moving to the next page would fail here.
    for (const pdftest::Parola& w : pdftest::words_of(pdf)) {
        const bool piede = w.bottom_mm < 12.5;  // the footer line under the rule
        if (!piede) {
            EXPECT_GE(w.baseline(9), 18.0 - 0.6) << w.text << " p" << w.page;
        }
    }
}

}  // namespace
