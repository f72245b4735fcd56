// Kept figures through the documents that print them, on a real database, each file read back
// by pdftotext or python-docx: a unit price of three decimals, a quantity of three decimals and
// rates with decimals print as kept, while the amounts stay in cents.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "command_test_support.h"
#include "docx_test_support.h"
#include "pdf_test_support.h"

namespace {

// Project "p" with the bill "c": row "A" 24,22 × 18,745 (454,00) and row "B" 642,625 × 2.
struct CifreStampaFixture {
    cmdtest::Backend b;

    // One row has three decimals in its price and the other in its quantity, so losing the third
    // decimal shows on either side. 18.745 × 24.22 = 454.0039 and 642.625 × 2 = 1285.25 give the
    // amounts the tests look for.
    CifreStampaFixture() {
        b.exec(
            "INSERT INTO projects (id, name, client, iva_default, created_at, updated_at) VALUES "
            "('p','Scuola','Comune',10,'t','t');"
            "INSERT INTO computi (id, project_id, titolo) VALUES ('c','p','Opere edili');"
            "INSERT INTO righe_computo (id, computo_id, codice, descrizione, um, prezzo_unitario, "
            "qty, posizione) VALUES ('A','c','A.1','Intonaco','m2',18.745,24.22,0),"
            "('B','c','B.1','Massetto','m3',2,642.625,1);");
    }
    // The id goes under the key each command expects. A reply other than null is recorded as a
    // failure but does not stop the helper, so the caller still tries to read the file.
    std::filesystem::path esporta(const std::string& comando, const std::string& chiave,
                                  const std::string& id, const std::string& nome) {
        const std::filesystem::path out = b.dir / nome;
        EXPECT_EQ(b.ok(comando, Json{{chiave, id}, {"outPath", out.string()}}.dump()), "null");
        return out;
    }
    // The file is named after the command alone, so a second export by the same command goes to
    // the same path. The text is read out before the helper returns, and callers keep strings, not
    // paths.
    std::string pdf(const std::string& comando, const std::string& chiave, const std::string& id) {
        return pdftest::squeeze(pdftest::text_of(esporta(comando, chiave, id, comando + ".pdf")));
    }
    // Flattens the document to lines: the paragraphs first, then the tables cell by cell in row
    // order. Each cell ends in a line break, so "\n18,745\n454,00\n" matches two whole
    // neighbouring cells and not part of a longer figure.
    std::string docx(const std::string& comando, const std::string& chiave, const std::string& id) {
        const Json read = docxtest::python_docx(esporta(comando, chiave, id, comando + ".docx"));
        std::string out;
        for (const Json& p : docxtest::paragraphs(read)) out += docxtest::text_of(p) + "\n";
        for (const Json& block : read["body"])
            if (block.contains("tbl"))
                for (const Json& row : block["tbl"]["rows"])
                    for (const Json& cell : row) out += docxtest::text_of(cell[0]) + "\n";
        return out;
    }
    // The first cell of the workbook's sheet `foglio` whose value is within 1e-9 of `valore`.
    Json cella(const std::string& comando, const std::string& chiave, const std::string& id,
               double valore, int foglio = 0) {
        const Json read =
            docxtest::openpyxl(esporta(comando, chiave, id, comando + ".xlsx"), foglio);
        // The number test comes first because asking a text cell for a double would throw. The
        // tolerance allows for a value that differs from the literal in its last bits, such as
        // 72.754 summed from products.
        for (const auto& [nome, c] : read["cells"].items())
            if (c["v"].is_number() && std::abs(c["v"].get<double>() - valore) < 1e-9) return c;
        return Json(nullptr);
    }
};

// A plain substring search: a shorter figure also matches inside a longer one, so the expected
// texts carry a neighbouring column, a space or a line break where that matters.
bool cifre_contiene(const std::string& testo, const std::string& atteso) {
    return testo.find(atteso) != std::string::npos;
}

TEST(CifreStampate, a_price_of_three_decimals_prints_whole_beside_its_amount_in_cents) {
    CifreStampaFixture f;
    const std::string elenco_pdf = f.pdf("export_elenco_prezzi_pdf", "projectId", "p");
    EXPECT_TRUE(cifre_contiene(elenco_pdf, "m2 18,745")) << elenco_pdf;
    // A whole price is padded to two decimals: 2 prints as 2,00, and a third decimal appears only
    // where one is kept.
    EXPECT_TRUE(cifre_contiene(elenco_pdf, "m3 2,00")) << elenco_pdf;
    const std::string elenco_docx = f.docx("export_elenco_prezzi_docx", "projectId", "p");
    EXPECT_TRUE(cifre_contiene(elenco_docx, "\n18,745\n")) << elenco_docx;

    const std::string computo = f.pdf("export_computo_pdf", "computoId", "c");
    EXPECT_TRUE(cifre_contiene(computo, "18,745 454,00")) << computo;
    EXPECT_TRUE(cifre_contiene(computo, "642,625 2,00 1.285,25")) << computo;
    const std::string computo_docx = f.docx("export_computo_docx", "computoId", "c");
    EXPECT_TRUE(cifre_contiene(computo_docx, "\n18,745\n454,00\n")) << computo_docx;

    // A SAL of the whole bill: its statement, its private form and its register.
    const std::string sal =
        f.b.ok_json("create_sal", Json{{"computoId", "c"}, {"data", "2026-11-30"}}.dump())["id"];
    for (const char* riga : {"A", "B"}) {
        const std::string id = f.b.query_text("SELECT id FROM sal_righe WHERE sal_id='" + sal +
                                              "' AND riga_id='" + riga + "'")
                                   .value();
        const double qta = riga[0] == 'A' ? 24.22 : 642.625;
        f.b.ok("update_sal_riga", Json{{"id", id}, {"qtaEseguita", qta}}.dump());
    }
    const std::string sal_pdf = f.pdf("export_sal_pdf", "salId", sal);
    EXPECT_TRUE(cifre_contiene(sal_pdf, "18,745 454,00")) << sal_pdf;
    const std::string privato = f.pdf("export_sal_privato_pdf", "salId", sal);
    EXPECT_TRUE(cifre_contiene(privato, "642,625")) << privato;
    EXPECT_TRUE(cifre_contiene(privato, "18,745 454,00")) << privato;
    // The trailing space is essential: "642,62" alone is part of "642,625" and would be found in a
    // correct paper. With it, only a quantity shortened to two decimals matches.
    EXPECT_FALSE(cifre_contiene(privato, "642,62 ")) << privato;
}

TEST(CifreStampate, rates_print_as_typed) {
    CifreStampaFixture f;
    f.b.exec(
        "INSERT INTO analisi (id, nome, um, note, spese_generali_pct, utile_pct, created_at) "
        "VALUES ('a','Muratura','m2',NULL,13.5,10.25,'x');"
        "INSERT INTO analisi_componenti (id, analisi_id, tipo, descrizione, quantita, "
        "prezzo_unitario, posizione) VALUES ('k','a','materiale','Malta',2,1.005,0);");
    const std::string analisi = f.docx("export_analisi_docx", "analisiId", "a");
    // Rates are not padded as prices are: 13.5 prints as 13,5 and not as 13,50.
    EXPECT_TRUE(cifre_contiene(analisi, "Spese generali (13,5%)")) << analisi;
    EXPECT_TRUE(cifre_contiene(analisi, "(10,25%)")) << analisi;
    // 2 × 1.005 = 2.01. Rounding the price to cents before multiplying would give 2,00 or 2,02, so
    // the amount shows that the kept price was used.
    EXPECT_TRUE(cifre_contiene(analisi, "\n1,005\n2,01\n")) << analisi;

    // A new quote takes the project's VAT rate, not a fixed 22 %.
    const Json preventivo = f.b.ok_json("create_preventivo", R"({"projectId":"p"})");
    EXPECT_EQ(preventivo["iva"], 10) << preventivo.dump();
}

// A quantity measured from three lines (72,754) and the percentages the program computes (a
// labour share from an analysis, a lump-sum statement's progress) read alike in every paper.
TEST(CifreStampate, a_measured_quantity_and_computed_shares_read_alike_in_every_paper) {
    CifreStampaFixture f;
    // Row M starts with quantity 0, so the bill can reach 72,754 only through the measurement
    // lines added next. Row G is a lump sum of 800 whose labour share has many more decimals than
    // a paper shows.
    f.b.exec(
        "UPDATE projects SET garanzia_importo=1000 WHERE id='p';"
        "INSERT INTO computi (id, project_id, titolo) VALUES ('m','p','Misurato');"
        // The lump-sum bill is another contract's: one project's statements cover its contract.
        "INSERT INTO projects (id, name, client, iva_default, garanzia_importo, created_at, "
        "updated_at) VALUES ('q','Scuola','Comune',10,1000,'t','t');"
        "INSERT INTO computi (id, project_id, titolo, a_corpo) VALUES ('g','q','A corpo',1);"
        "INSERT INTO righe_computo (id, computo_id, descrizione, um, prezzo_unitario, qty, "
        "posizione) VALUES ('M','m','Intonaco','m2',10,0,0);"
        "INSERT INTO righe_computo (id, computo_id, descrizione, um, prezzo_unitario, qty, "
        "incidenza_mdo, posizione) VALUES ('G','g','Opere','corpo',1,800,59.63710284595693,0);");
    // The lines give 2 × 6.35 × 3.125 = 39.6875 and 12.40 × 3.125 = 38.75, and the negative one
    // takes off 3 × 0.90 × 2.105 = 5.6835: 72.754 in all, or 727,54 at a price of 10.
    for (const Json& linea :
         {Json{{"parti", 2}, {"lung", 6.35}, {"larg", 3.125}},
          Json{{"parti", 1}, {"lung", 12.40}, {"larg", 3.125}},
          Json{{"parti", 3}, {"lung", 0.90}, {"larg", 2.105}, {"negativo", true}}})
        f.b.ok("create_misura", Json{{"rigaId", "M"}, {"input", linea}}.dump());
    // Serves both bills: for the measured one the quantity is in square metres, while for the lump
    // sum, 800 units at a price of 1, a quantity of 215 is also an amount of 215.
    const auto sal_con = [&](const std::string& computo, const std::string& riga, double qta) {
        const std::string sal = f.b.ok_json(
            "create_sal",
            Json{{"computoId", computo}, {"data", "2026-11-30"}, {"conferma", true}}.dump())["id"];
        const std::string id = f.b.query_text("SELECT id FROM sal_righe WHERE sal_id='" + sal +
                                              "' AND riga_id='" + riga + "'")
                                   .value();
        f.b.ok("update_sal_riga", Json{{"id", id}, {"qtaEseguita", qta}}.dump());
        return sal;
    };
    const std::string sal = sal_con("m", "M", 72.754);

    struct Carta {
        std::string testo;
        std::string atteso;
    };
    // Every export runs while this list is built, before the first check. The PDF texts separate
    // columns with a space and the Word texts with line breaks, hence the two forms of the same
    // figures.
    const std::vector<Carta> carte = {
        {f.pdf("export_computo_pdf", "computoId", "m"), "m2 72,754 10,00 727,54"},
        {f.docx("export_computo_docx", "computoId", "m"), "\n72,754\n10,00\n727,54\n"},
        {f.pdf("export_libretto_pdf", "computoId", "m"), "SOMMANO m2 = 72,754"},
        {f.docx("export_libretto_docx", "computoId", "m"), "Quantità: 72,754 m2"},
        {f.pdf("export_sal_pdf", "salId", sal), "m2 72,754 10,00 727,54"},
        {f.docx("export_sal_docx", "salId", sal), "\n72,754\n10,00\n727,54\n"},
        {f.pdf("export_conto_finale_pdf", "computoId", "m"), "m2 72,754 10,00 727,54"},
        {f.docx("export_conto_finale_docx", "computoId", "m"), "\n72,754\n10,00\n727,54\n"},
        {f.pdf("export_registro_pdf", "salId", sal), "72,754"},
    };
    for (const Carta& c : carte) {
        EXPECT_TRUE(cifre_contiene(c.testo, c.atteso)) << c.atteso << "\n" << c.testo;
        // The space after 72,75 keeps this from matching the right figure, 72,754.
        EXPECT_FALSE(cifre_contiene(c.testo, "72,75 ")) << c.testo;
    }
    // The workbooks keep the quantity and show its three decimals.
    for (const auto& [comando, chiave, id, foglio] :
         std::vector<std::tuple<std::string, std::string, std::string, int>>{
             {"export_computo_xlsx", "computoId", "m", 0},
             {"export_libretto_xlsx", "computoId", "m", 1},
             {"export_registro_xlsx", "salId", sal, 0}}) {
        const Json c = f.cella(comando, chiave, id, 72.754, foglio);
        ASSERT_FALSE(c.is_null()) << comando;
        EXPECT_TRUE(c["fmt"].get<std::string>().ends_with("0.000")) << comando << " " << c.dump();
    }
    // An integer quantity shows no decimal mark, an integer price two decimals as before.
    const Json intera = f.cella("export_computo_xlsx", "computoId", "c", 24.22);
    // 24.22 needs two decimals, and the check tells the formats apart: one ending in 0.000 does
    // not end in 0.00, because its last four characters are .000.
    EXPECT_TRUE(intera["fmt"].get<std::string>().ends_with("0.00")) << intera.dump();

    // A lump-sum statement of 215 on 800: its progress is 26,875 %, in the row and the guarantee.
    const std::string corpo = sal_con("g", "G", 215);
    for (const std::string& testo :
         {f.pdf("export_sal_pdf", "salId", corpo), f.docx("export_sal_docx", "salId", corpo)}) {
        // 215 / 800 = 0.26875, so the progress is 26,875 %. One place writes a space before the
        // sign and the other does not, so each needs its own search.
        EXPECT_TRUE(cifre_contiene(testo, "26,875 %")) << testo;
        EXPECT_TRUE(cifre_contiene(testo, "del 26,875%")) << testo;
        EXPECT_FALSE(cifre_contiene(testo, "26,87 ")) << testo;
    }
    // The labour share an analysis gave the row, in both forms of the labour estimate.
    const std::string mdo_pdf = f.pdf("export_incidenza_mdo_pdf", "projectId", "q");
    // The share 59.63710284595693 is shown to three decimals, and 800 × 59.6371 % = 477.097 is
    // rounded to cents as 477,10.
    EXPECT_TRUE(cifre_contiene(mdo_pdf, "800,00 59,637% 477,10")) << mdo_pdf;
    const std::string mdo_docx = f.docx("export_incidenza_mdo_docx", "projectId", "q");
    EXPECT_TRUE(cifre_contiene(mdo_docx, "\n800,00\n59,637\n477,10\n")) << mdo_docx;
}

}  // namespace
