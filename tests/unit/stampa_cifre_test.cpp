// Kept figures through the documents that print them, on a real database, each file read back
// by pdftotext or python-docx: a unit price of three decimals, a quantity of three decimals and
// rates with decimals print as kept, while the amounts stay in cents.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "command_test_support.h"
#include "docx_test_support.h"
#include "pdf_test_support.h"

namespace {

// Project "p" with the bill "c": row "A" 24,22 × 18,745 (454,00) and row "B" 642,625 × 2.
struct CifreStampaFixture {
    cmdtest::Backend b;

    CifreStampaFixture() {
        b.exec(
            "INSERT INTO projects (id, name, client, iva_default, created_at, updated_at) VALUES "
            "('p','Scuola','Comune',10,'t','t');"
            "INSERT INTO computi (id, project_id, titolo) VALUES ('c','p','Opere edili');"
            "INSERT INTO righe_computo (id, computo_id, codice, descrizione, um, prezzo_unitario, "
            "qty, posizione) VALUES ('A','c','A.1','Intonaco','m2',18.745,24.22,0),"
            "('B','c','B.1','Massetto','m3',2,642.625,1);");
    }
    std::filesystem::path esporta(const std::string& comando, const std::string& chiave,
                                  const std::string& id, const std::string& nome) {
        const std::filesystem::path out = b.dir / nome;
        EXPECT_EQ(b.ok(comando, Json{{chiave, id}, {"outPath", out.string()}}.dump()), "null");
        return out;
    }
    std::string pdf(const std::string& comando, const std::string& chiave, const std::string& id) {
        return pdftest::squeeze(pdftest::text_of(esporta(comando, chiave, id, comando + ".pdf")));
    }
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
};

bool cifre_contiene(const std::string& testo, const std::string& atteso) {
    return testo.find(atteso) != std::string::npos;
}

TEST(CifreStampate, a_price_of_three_decimals_prints_whole_beside_its_amount_in_cents) {
    CifreStampaFixture f;
    const std::string elenco_pdf = f.pdf("export_elenco_prezzi_pdf", "projectId", "p");
    EXPECT_TRUE(cifre_contiene(elenco_pdf, "m2 18,745")) << elenco_pdf;
    EXPECT_TRUE(cifre_contiene(elenco_pdf, "m3 2,00")) << elenco_pdf;
    const std::string elenco_docx = f.docx("export_elenco_prezzi_docx", "projectId", "p");
    EXPECT_TRUE(cifre_contiene(elenco_docx, "\n18,745\n")) << elenco_docx;

    const std::string computo = f.pdf("export_computo_pdf", "computoId", "c");
    EXPECT_TRUE(cifre_contiene(computo, "18,745 454,00")) << computo;
    EXPECT_TRUE(cifre_contiene(computo, "642,63 2,00 1.285,25")) << computo;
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
    EXPECT_TRUE(cifre_contiene(analisi, "Spese generali (13,5%)")) << analisi;
    EXPECT_TRUE(cifre_contiene(analisi, "(10,25%)")) << analisi;
    EXPECT_TRUE(cifre_contiene(analisi, "\n1,005\n2,01\n")) << analisi;

    // A new quote takes the project's VAT rate, not a fixed 22 %.
    const Json preventivo = f.b.ok_json("create_preventivo", R"({"projectId":"p"})");
    EXPECT_EQ(preventivo["iva"], 10) << preventivo.dump();
}

}  // namespace
