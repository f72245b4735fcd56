// One contract over a lump-sum bill, a measured bill and day-work, through the commands on a real
// database file: one numbering of statements, one certificate over every part, day-work booked
// once at its works-accounting price, and the papers read back by pdftotext and python-docx.
#include "conti/contratto.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "command_test_support.h"
#include "docx_test_support.h"
#include "ipc/rifiuti.h"
#include "pdf_test_support.h"

namespace {

using cmdtest::Backend;

// Lump-sum bill "k" (Strutture 50.000,00, Finiture 30.000,00), measured bill "m" (Scavo m³ at
// 20,00, a safety row of 1.000,00), discount 10 %, public retention 0,50 %, no advance.
void seed(Backend& b) {
    b.exec(
        "INSERT INTO projects (id, name, created_at, updated_at, ribasso_pct) VALUES "
        "('p','Scuola','t','t',10);"
        "INSERT INTO computi (id, project_id, titolo, a_corpo, posizione) VALUES "
        "('k','p','Opere a corpo',1,0), ('m','p','Scavi',0,1);"
        "INSERT INTO righe_computo (id, computo_id, codice, descrizione, um, prezzo_unitario, qty, "
        "sicurezza, posizione) VALUES ('S','k','C.1','Strutture','a corpo',50000,1,0,0),"
        "('F','k','C.2','Finiture','a corpo',30000,1,0,1),"
        "('E','m','M.1','Scavo','m3',20,200,0,0),"
        "('Z','m','M.2','Oneri della sicurezza','corpo',1000,1,1,1)");
}

std::string riga_sal(Backend& b, const std::string& sal, const std::string& riga) {
    return b
        .query_text("SELECT id FROM sal_righe WHERE sal_id='" + sal + "' AND riga_id='" + riga +
                    "'")
        .value();
}

std::string lista(Backend& b, const std::string& titolo, const std::string& data) {
    const std::string id = b.ok_json("create_lista_economia",
                                     Json{{"projectId", "p"}, {"titolo", titolo}}.dump())["id"];
    b.ok("update_lista_economia", Json{{"id", id}, {"titolo", titolo}, {"data", data}}.dump());
    return id;
}

std::string voce(Backend& b, const std::string& lista_id, const std::string& tipo,
                 const std::string& descrizione, const std::string& um, double qty, double prezzo) {
    return b.ok_json("create_voce_economia", Json{{"listaId", lista_id},
                                                  {"input",
                                                   {{"tipo", tipo},
                                                    {"descrizione", descrizione},
                                                    {"um", um},
                                                    {"qty", qty},
                                                    {"prezzo", prezzo}}}}
                                                 .dump())["id"];
}

std::string docx_testo(const std::filesystem::path& file) {
    const Json read = docxtest::python_docx(file);
    std::string out;
    for (const Json& p : docxtest::paragraphs(read)) out += docxtest::text_of(p) + "\n";
    for (const Json& block : read["body"])
        if (block.contains("tbl"))
            for (const Json& row : block["tbl"]["rows"])
                for (const Json& cell : row) out += docxtest::text_of(cell[0]) + "\n";
    return out;
}

TEST(ContrattoRegola, DayWorkPricesFollowTheWorksAccountingRule) {
    const RegolaEconomia regola{10, 15, 10};
    // 24 + 3,60 + 2,76 − 10 % of 6,36 = 29,724; a material at its list price less 10 %.
    EXPECT_NEAR(prezzo_economia("manodopera", 24, regola), 29.724, 1e-9);
    EXPECT_NEAR(prezzo_economia("nolo", 24, regola), 29.724, 1e-9);
    EXPECT_NEAR(prezzo_economia("materiale", 120, regola), 108, 1e-9);
    EXPECT_NEAR(prezzo_economia("manodopera", 24, RegolaEconomia{0, 0, 0}), 24, 1e-12);
}

// The worked example: SAL 1 over both bills and the day-work, one certificate of 19.992,77.
TEST(Contratto, OneStatementOverLumpSumMeasuredAndDayWork) {
    Backend b;
    dbtest::TempDir dir;
    seed(b);
    // Both bills form the contract; the first statement would mark its own bill alone.
    b.ok("update_computo", R"({"id":"m","input":{"titolo":"Scavi","contratto":true}})");
    b.ok("update_computo", R"({"id":"k","input":{"titolo":"Opere a corpo","contratto":true}})");
    const std::string settimana = lista(b, "Settimana 12", "2026-03-20");
    voce(b, settimana, "manodopera", "Operaio qualificato", "h", 10, 24);
    const std::string malta = voce(b, settimana, "materiale", "Malta", "m3", 2, 120);

    const Json s1 = b.ok_json("create_sal", R"({"computoId":"k","data":"2026-03-31"})");
    EXPECT_EQ(s1["numero"], 1);
    const std::string id1 = s1["id"];
    EXPECT_EQ(b.query_int("SELECT contratto FROM computi WHERE id='k'"), 1);
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM sal_righe WHERE sal_id='" + id1 + "'"), 4);
    b.ok("update_sal_riga", Json{{"id", riga_sal(b, id1, "S")}, {"percentuale", 40}}.dump());
    b.ok("update_sal_riga", Json{{"id", riga_sal(b, id1, "E")}, {"qtaEseguita", 60}}.dump());
    const std::string netto =
        b.ok("update_sal_riga", Json{{"id", riga_sal(b, id1, "Z")}, {"qtaEseguita", 0.5}}.dump());
    // 19.580,00 of works and 513,24 of day-work, on screen as on paper.
    EXPECT_EQ(netto, "20093.24");
    const Json elenco = b.ok_json("list_sal", R"({"computoId":"m"})");
    ASSERT_EQ(elenco.size(), 1u);
    EXPECT_EQ(elenco[0]["importo"], 20093.24);
    EXPECT_EQ(b.ok_json("list_liste_economia", R"({"projectId":"p"})")[0]["salNumero"], 1);

    const auto pdf = dir.path() / "sal1.pdf";
    b.ok("export_sal_pdf", Json{{"salId", id1}, {"outPath", pdf.string()}}.dump());
    const std::string t = pdftest::text_of(pdf);
    for (const char* atteso :
         {"Lavori a corpo", "Lavori a misura", "Lavori in economia", "Strutture", "40,00 %",
          "Scavo", "20.000,00", "1.200,00", "29,724", "297,24", "108,00", "216,00",
          "Lavori in economia (al netto del ribasso) 513,24", "Importo netto dei lavori 20.093,24",
          "ACCONTO DA CORRISPONDERE 19.992,77"})
        EXPECT_TRUE(t.contains(atteso)) << atteso << "\n" << t;
    EXPECT_TRUE(t.contains("2.120,00")) << t;
    EXPECT_TRUE(t.contains("19.580,00")) << t;
    EXPECT_TRUE(t.contains("100,47")) << t;

    const auto docx = dir.path() / "sal1.docx";
    b.ok("export_sal_docx", Json{{"salId", id1}, {"outPath", docx.string()}}.dump());
    const std::string w = docx_testo(docx);
    for (const char* atteso : {"Lavori a corpo", "Lavori a misura", "Lavori in economia", "297,24",
                               "216,00", "19.992,77"})
        EXPECT_TRUE(w.contains(atteso)) << atteso << "\n" << w;

    // Every paper of the statement shows the same figures: the register and its summary, the
    // short statement and the final account.
    const auto pdf_di = [&](const std::string& comando, const std::string& chiave,
                            const std::string& id, const std::string& nome) {
        const auto out = dir.path() / nome;
        b.ok(comando, Json{{chiave, id}, {"outPath", out.string()}}.dump());
        return pdftest::text_of(out);
    };
    for (const auto& [comando, chiave, id] :
         std::vector<std::tuple<std::string, std::string, std::string>>{
             {"export_registro_pdf", "salId", id1},
             {"export_sommario_registro_pdf", "salId", id1},
             {"export_sal_privato_pdf", "salId", id1}}) {
        const std::string carta = pdf_di(comando, chiave, id, comando + ".pdf");
        EXPECT_TRUE(carta.contains("513,24")) << comando << "\n" << carta;
        const bool privato = comando == "export_sal_privato_pdf";
        EXPECT_TRUE(privato || carta.contains("Importo netto dei lavori 20.093,24"))
            << comando << "\n"
            << carta;
    }
    const std::string conto1 = pdf_di("export_conto_finale_pdf", "computoId", "k", "conto.pdf");
    EXPECT_TRUE(conto1.contains("Lavori in economia (al netto del ribasso) 513,24")) << conto1;
    EXPECT_TRUE(conto1.contains("Ammontare del conto finale 20.093,24")) << conto1;
    const auto registro = dir.path() / "registro.docx";
    b.ok("export_registro_docx", Json{{"salId", id1}, {"outPath", registro.string()}}.dump());
    const std::string rw = docx_testo(registro);
    EXPECT_TRUE(rw.contains("Settimana 12") && rw.contains("297,24") && rw.contains("513,24"))
        << rw;

    // The register's workbook, read by openpyxl: the day-work's net amount and the works' with it.
    const auto xlsx = dir.path() / "registro.xlsx";
    b.ok("export_registro_xlsx", Json{{"salId", id1}, {"outPath", xlsx.string()}}.dump());
    std::vector<double> cifre;
    const Json foglio = docxtest::openpyxl(xlsx);
    for (const auto& [nome, cella] : foglio["cells"].items())
        if (cella["v"].is_number()) cifre.push_back(cella["v"].get<double>());
    for (const double attesa : {297.24, 216.0, 513.24, 20093.24})
        EXPECT_TRUE(
            std::ranges::any_of(cifre, [&](double c) { return std::abs(c - attesa) < 1e-9; }))
            << attesa << " " << Json(cifre).dump();

    // Booked and issued: the day-work is frozen by the one guard, naming the certificate.
    const std::string rifiuto = b.error("update_voce_economia", Json{{"id", malta},
                                                                     {"input",
                                                                      {{"tipo", "materiale"},
                                                                       {"descrizione", "Malta"},
                                                                       {"um", "m3"},
                                                                       {"qty", 3},
                                                                       {"prezzo", 120}}}}
                                                                    .dump());
    const auto noto = rifiuto_noto(rifiuto);
    ASSERT_TRUE(noto) << rifiuto;
    EXPECT_EQ(noto->chiave, "eco.err.certificata");
    EXPECT_TRUE(rifiuto.contains("sal1.pdf")) << rifiuto;
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM voci_economia WHERE qty=3"), 0);

    // SAL 2 deducts SAL 1's payment and books only the new list: day-work counts once.
    const std::string dopo = lista(b, "Settimana 15", "2026-04-10");
    voce(b, dopo, "nolo", "Escavatore", "h", 1, 24);
    const Json s2 = b.ok_json("create_sal", R"({"computoId":"m","data":"2026-04-30"})");
    EXPECT_EQ(s2["numero"], 2);
    EXPECT_EQ(s2["importoPrecedente"], 20093.24);
    // 20.093,24 + 29,72 of hire.
    EXPECT_EQ(s2["importo"], 20122.96);
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM liste_economia WHERE sal_id='" + id1 + "'"), 1);
    // A lump-sum row of a statement made from the measured bill keeps its percentage's exact
    // quantity through a project backup, judged by its own kind.
    const std::string id2 = s2["id"];
    b.ok("update_sal_riga", Json{{"id", riga_sal(b, id2, "F")}, {"percentuale", 12.3456}}.dump());
    const auto backup = dir.path() / "p.tmelproj";
    b.ok("export_project_backup", Json{{"projectId", "p"}, {"outPath", backup.string()}}.dump());
    const Json ripreso =
        b.ok_json("import_project_backup", Json{{"inPath", backup.string()}}.dump());
    EXPECT_EQ(ripreso["avvisi"], Json::array()) << ripreso.dump();
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM sal_righe WHERE qta_eseguita=0.123456"), 2);
    const auto pdf2 = dir.path() / "sal2.pdf";
    b.ok("export_sal_pdf",
         Json{{"salId", s2["id"].get<std::string>()}, {"outPath", pdf2.string()}}.dump());
    const std::string t2 = pdftest::text_of(pdf2);
    EXPECT_TRUE(t2.contains("Acconti già corrisposti (al netto delle ritenute) - 19.992,77")) << t2;
    // The final account: the works of both bills and the day-work, less both certificates.
    const Json conto = b.ok_json("list_sal", R"({"computoId":"k"})").back()["contoFinale"];
    EXPECT_EQ(conto["ammontare"], 23456.27) << conto.dump();
    EXPECT_NEAR(conto["acconti"].get<double>() + conto["saldo"].get<double>(), 23456.27, 0.001)
        << conto.dump();
}

// A project whose two bills kept their own statements: each issued SAL 1 reprints as it was, and
// the next statement of the contract is numbered after both and deducts both.
TEST(Contratto, BillsWithTheirOwnStatementsGoOnAsOneContract) {
    Backend b;
    dbtest::TempDir dir;
    seed(b);
    b.exec("UPDATE projects SET ribasso_pct=0; UPDATE computi SET contratto=1");
    // Two statements of single bills, as older versions made them.
    b.exec(
        "INSERT INTO sal (id, computo_id, numero, data, created_at) VALUES "
        "('a1','k',1,'2026-03-31','2026-03-31T10:00:00Z'), ('b1','m',1,'2026-03-31',"
        "'2026-03-31T11:00:00Z');"
        "INSERT INTO sal_righe (id, sal_id, riga_id, codice, descrizione, um, prezzo, qta_totale, "
        "qta_eseguita, posizione) VALUES ('a1S','a1','S','C.1','Strutture','a "
        "corpo',50000,1,0.2,0),"
        "('a1F','a1','F','C.2','Finiture','a corpo',30000,1,0,1),"
        "('b1E','b1','E','M.1','Scavo','m3',20,200,50,0),"
        "('b1Z','b1','Z','M.2','Oneri della sicurezza','corpo',1000,1,0,1)");
    std::vector<std::string> prima;
    for (const char* sal : {"a1", "b1"}) {
        const auto out = dir.path() / (std::string(sal) + ".pdf");
        b.ok("export_sal_pdf", Json{{"salId", sal}, {"outPath", out.string()}}.dump());
        prima.push_back(pdftest::text_of(out));
    }
    // 10.000,00 − 50,00 and 1.000,00 − 5,00.
    EXPECT_TRUE(prima[0].contains("ACCONTO DA CORRISPONDERE 9.950,00")) << prima[0];
    EXPECT_TRUE(prima[1].contains("ACCONTO DA CORRISPONDERE 995,00")) << prima[1];

    const Json s2 = b.ok_json("create_sal", R"({"computoId":"k","data":"2026-04-30"})");
    EXPECT_EQ(s2["numero"], 2);
    const std::string id2 = s2["id"];
    // Every row carried from the statement of its own bill.
    EXPECT_EQ(s2["importo"], 11000);
    EXPECT_EQ(s2["importoPrecedente"], 11000);
    b.ok("update_sal_riga", Json{{"id", riga_sal(b, id2, "E")}, {"qtaEseguita", 100}}.dump());
    const auto out2 = dir.path() / "sal2.pdf";
    b.ok("export_sal_pdf", Json{{"salId", id2}, {"outPath", out2.string()}}.dump());
    const std::string t2 = pdftest::text_of(out2);
    // 12.000,00 − 60,00 − (9.950,00 + 995,00) = 995,00.
    EXPECT_TRUE(t2.contains("Acconti già corrisposti (al netto delle ritenute) - 10.945,00")) << t2;
    EXPECT_TRUE(t2.contains("ACCONTO DA CORRISPONDERE 995,00")) << t2;
    // The two older certificates print again text for text.
    for (std::size_t i = 0; i < 2; ++i) {
        const std::string sal = i == 0 ? "a1" : "b1";
        const auto out = dir.path() / (sal + "-ristampa.pdf");
        b.ok("export_sal_pdf", Json{{"salId", sal}, {"outPath", out.string()}}.dump());
        std::string dopo = pdftest::text_of(out);
        EXPECT_EQ(dopo, prima[i]);
    }
}

}  // namespace
