// The tender discount: the one rule on figures worked out by hand (discount on and off, labour in
// and out), the project's two fields with their refusals, and a job whose figures are read on
// the screens' replies and on every paper of its accounts, read back by independent readers.
#include "conti/ribasso.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_test_support.h"
#include "docx_test_support.h"
#include "pdf_test_support.h"

namespace {

using cmdtest::Backend;

struct CasoRegola {
    const char* nome;
    std::vector<VoceLavori> voci;
    Ribasso ribasso;
    ImportiLavori atteso;
};

TEST(Ribasso, OneRuleOnFiguresWorkedOutByHand) {
    // The job of the rule's own papers: 400,00 + 342,53 of works (labour 33,333 % and 40 %) and
    // 62,50 of safety.
    const std::vector<VoceLavori> lavori = {
        {400.00, false, 33.333}, {342.53, false, 40}, {62.50, true, 0}};
    const CasoRegola casi[] = {
        // Base 83.648,57 subject to the discount, safety 1.967,30 outside it, 12,345 %.
        {"contratto a 12,345 %",
         {{83648.57, false, 0}, {1967.30, true, 0}},
         {12.345, false},
         {85615.87, 1967.30, 0, 83648.57, 10326.42, 75289.45}},
        {"manodopera nel ribasso",
         lavori,
         {12.345, false},
         {805.03, 62.50, 0, 742.53, 91.67, 713.36}},
        // Each row's labour rounded first: 133,332 → 133,33 and 137,012 → 137,01.
        {"manodopera fuori",
         lavori,
         {12.345, true},
         {805.03, 62.50, 270.34, 472.19, 58.29, 746.74}},
        {"senza ribasso", lavori, {0, false}, {805.03, 62.50, 0, 742.53, 0, 805.03}},
        // Once on the whole: 0,15 × 10 % = 0,015 → 0,02, where row by row it would be 0,03.
        {"una volta sul totale",
         {{0.05, false, 0}, {0.05, false, 0}, {0.05, false, 0}},
         {10, false},
         {0.15, 0, 0, 0.15, 0.02, 0.13}},
        // Binary residue of 0,1 + 0,2 + 0,7 cleared before the discount.
        {"residuo binario",
         {{0.1, false, 0}, {0.2, false, 0}, {0.7, false, 0}},
         {50, false},
         {1.00, 0, 0, 1.00, 0.50, 0.50}},
    };
    for (const CasoRegola& c : casi) {
        const ImportiLavori i = calc_importi_lavori(c.voci, c.ribasso);
        EXPECT_EQ(i.lavori, c.atteso.lavori) << c.nome;
        EXPECT_EQ(i.sicurezza, c.atteso.sicurezza) << c.nome;
        EXPECT_EQ(i.manodopera, c.atteso.manodopera) << c.nome;
        EXPECT_EQ(i.soggetto, c.atteso.soggetto) << c.nome;
        EXPECT_EQ(i.ribasso, c.atteso.ribasso) << c.nome;
        EXPECT_EQ(i.netto, c.atteso.netto) << c.nome;
    }
}

// A project "p" with an advance of 10 %, its bill "c": two works rows with their labour shares
// and one safety row.
void semina(Backend& b) {
    b.exec(
        "INSERT INTO projects (id, name, anticipazione_pct, created_at, updated_at) "
        "VALUES ('p','Scuola',10,'t','t');"
        "INSERT INTO computi (id, project_id, titolo) VALUES ('c','p','Opere');"
        "INSERT INTO righe_computo (id, computo_id, codice, descrizione, um, prezzo_unitario, qty, "
        "incidenza_mdo, sicurezza, posizione) VALUES "
        "('A','c','A.1','Scavo','m3',100,10,33.333,0,0),"
        "('B','c','B.1','Muratura','m2',45.67,20,40,0,1),"
        "('S','c','S.1','Ponteggio','m2',12.5,10,0,1,2);");
}

Json progetto(double ribasso, bool manodopera) {
    return Json{{"id", "p"},
                {"input",
                 {{"name", "Scuola"},
                  {"anticipazionePct", 10},
                  {"ribassoPct", ribasso},
                  {"manodoperaSenzaRibasso", manodopera}}}};
}

void quantita(Backend& b, const std::string& sal, double a, double m, double s) {
    for (const auto& [riga, q] : {std::pair{"A", a}, {"B", m}, {"S", s}}) {
        const std::string id = b.query_text("SELECT id FROM sal_righe WHERE sal_id='" + sal +
                                            "' AND riga_id='" + riga + "'")
                                   .value_or("?");
        b.ok("update_sal_riga", Json{{"id", id}, {"qtaEseguita", q}}.dump());
    }
}

TEST(Ribasso, ProjectKeepsTheDiscountAsTypedAndRefusesWhatTheFieldRefuses) {
    Backend b;
    semina(b);
    // A file from before the discount reads as none.
    const Json prima = b.ok_json("get_project", R"({"id":"p"})");
    EXPECT_EQ(prima["ribassoPct"], 0);
    EXPECT_EQ(prima["manodoperaSenzaRibasso"], false);

    const Json dopo = b.ok_json("update_project", progetto(12.34567, true).dump());
    EXPECT_EQ(dopo["ribassoPct"].dump(), "12.34567");
    EXPECT_EQ(dopo["manodoperaSenzaRibasso"], true);
    EXPECT_EQ(b.ok_json("get_project", R"({"id":"p"})")["ribassoPct"].dump(), "12.34567");

    struct Rifiuto {
        Json valore;
        std::string errore;
    };
    const Rifiuto rifiuti[] = {
        {100.5,
         "errore: «100.5» è fuori dall’intervallo ammesso (0–100): il campo torna al valore "
         "precedente"},
        {-1,
         "errore: «-1» è fuori dall’intervallo ammesso (0–100): il campo torna al valore "
         "precedente"},
        {12.345678,
         "errore: «12.345678» ha più di 5 decimali, quanti ne tiene una quantità: il campo torna "
         "al valore precedente"},
        {"12,5",
         "invalid args `input` for command `update_project`: invalid type: string \"12,5\", "
         "expected f64"},
    };
    for (const Rifiuto& r : rifiuti) {
        Json args = progetto(0, false);
        args["input"]["ribassoPct"] = r.valore;
        EXPECT_EQ(b.error("update_project", args.dump()), r.errore) << r.valore;
    }
    EXPECT_EQ(b.query_text("SELECT ribasso_pct FROM projects"), "12.34567");
}

// The figures of one statement on the list of statements, as the SAL tab reads them.
std::string figure(const Json& sal) {
    const Json& e = sal["ribasso"]["eseguito"];
    return e["lavori"].dump() + " " + e["sicurezza"].dump() + " " + e["manodopera"].dump() + " " +
           e["soggetto"].dump() + " " + e["ribasso"].dump() + " " + e["netto"].dump();
}

TEST(Ribasso, EveryScreenAndPaperOfTheAccountsTakesTheNetFigures) {
    Backend b;
    dbtest::TempDir dir;
    semina(b);
    b.ok("update_project", progetto(12.345, false).dump());
    const std::string s1 = b.ok_json("create_sal", R"({"computoId":"c"})")["id"];
    quantita(b, s1, 4, 7.5, 5);

    // Labour in the discount, then out of it: the screen follows the project.
    Json elenco = b.ok_json("list_sal", R"({"computoId":"c"})");
    EXPECT_EQ(figure(elenco[0]), "805.03 62.5 0.0 742.53 91.67 713.36");
    EXPECT_EQ(elenco[0]["importo"], 713.36);
    EXPECT_EQ(elenco[0]["ribasso"]["contratto"]["netto"], 1802.19);
    EXPECT_EQ(elenco[0]["anticipazioneAllInizio"], 180.22);  // 10 % of the net contract
    b.ok("update_project", progetto(12.345, true).dump());
    elenco = b.ok_json("list_sal", R"({"computoId":"c"})");
    EXPECT_EQ(figure(elenco[0]), "805.03 62.5 270.34 472.19 58.29 746.74");
    EXPECT_EQ(elenco[0]["ribasso"]["contratto"]["netto"], 1888.44);
    EXPECT_EQ(elenco[0]["anticipazioneAllInizio"], 188.84);

    // The second statement's period is its net less the first's: 1.888,44 − 746,74.
    const std::string s2 = b.ok_json("create_sal", R"({"computoId":"c"})")["id"];
    quantita(b, s2, 10, 20, 10);
    elenco = b.ok_json("list_sal", R"({"computoId":"c"})");
    EXPECT_EQ(figure(elenco[1]), "2038.4 125.0 698.69 1214.71 149.96 1888.44");
    EXPECT_EQ(elenco[1]["anticipazioneDaRecuperare"], 0);  // 188,84 = 74,67 + 114,17
    // No certificate issued yet: the final account deducts the advance paid, 188,84, whole.
    const Json conto = elenco[1]["contoFinale"];
    EXPECT_EQ(conto["ammontare"], 1888.44);
    EXPECT_EQ(conto["acconti"], 0);
    EXPECT_EQ(conto["anticipazione"], 188.84);
    EXPECT_EQ(conto["saldo"], 1699.6);

    // Every paper prints the five lines with the screen's figures.
    const auto carta = [&](const char* comando, const Json& chiave, const std::string& nome) {
        Json args = chiave;
        args["outPath"] = (dir.path() / nome).string();
        EXPECT_EQ(b.ok(comando, args.dump()), "null") << comando;
        return dir.path() / nome;
    };
    const auto testo_docx = [](const std::filesystem::path& p) {
        std::string t;
        const Json letto = docxtest::python_docx(p);
        for (const Json& par : docxtest::paragraphs(letto)) t += docxtest::text_of(par) + "\n";
        t += letto.dump();
        return t;
    };
    const auto testo_xlsx = [](const std::filesystem::path& p) {
        std::string t;
        const Json letto = docxtest::openpyxl(p);
        for (const auto& [nome, cella] : letto["cells"].items())
            t += cella["v"].is_string() ? cella["v"].get<std::string>() + "\n"
                                        : cella["v"].dump() + "\n";
        return t;
    };
    const Json sal2 = {{"salId", s2}};
    const Json computo = {{"computoId", "c"}};
    struct Carta {
        std::string nome;
        std::string testo;
        std::vector<std::string> cifre;
    };
    const std::vector<std::string> sal_2 = {"2.038,40", "125,00", "698,69",
                                            "1.214,71", "149,96", "1.888,44"};
    const std::vector<std::string> sal_2_xlsx = {"2038.4",  "125",    "698.69",
                                                 "1214.71", "149.96", "1888.44"};
    std::vector<Carta> carte = {
        {"certificato pdf",
         pdftest::text_of(carta("export_sal_pdf", sal2, "sal2.pdf")),
         {"2.038,40", "698,69", "1.214,71", "149,96", "1.888,44", "9,44", "1.021,82"}},
        {"certificato docx",
         testo_docx(carta("export_sal_docx", sal2, "sal2.docx")),
         {"2.038,40", "698,69", "1.214,71", "149,96", "1.888,44", "1.021,82"}},
        {"stato privato pdf", pdftest::text_of(carta("export_sal_privato_pdf", sal2, "salp2.pdf")),
         sal_2},
        {"stato privato docx", testo_docx(carta("export_sal_privato_docx", sal2, "salp2.docx")),
         sal_2},
        {"registro pdf", pdftest::text_of(carta("export_registro_pdf", sal2, "reg.pdf")), sal_2},
        {"registro docx", testo_docx(carta("export_registro_docx", sal2, "reg.docx")), sal_2},
        {"registro xlsx", testo_xlsx(carta("export_registro_xlsx", sal2, "reg.xlsx")), sal_2_xlsx},
        // SAL 2's certificate is issued now: 1.888,44 − 188,84 − 1.021,82 = 677,78, which is
        // SAL 1's unpaid 668,34 and SAL 2's retention 9,44; 74,67 of the advance is left.
        {"conto finale pdf",
         pdftest::text_of(carta("export_conto_finale_pdf", computo, "cf.pdf")),
         {"2.038,40", "1.214,71", "149,96", "1.888,44", "188,84", "1.021,82", "74,67", "677,78"}},
        {"conto finale docx",
         testo_docx(carta("export_conto_finale_docx", computo, "cf.docx")),
         {"2.038,40", "1.214,71", "149,96", "1.888,44", "188,84", "1.021,82", "74,67", "677,78"}},
    };

    // After the award the quadro economico shows the contract, its discount among the sums
    // available (the grand total stays the works at the bill's prices), and a closing
    // certificate starts from the net contract.
    const Json qe = b.ok_json("quadro_economico", R"({"projectId":"p"})");
    EXPECT_EQ(qe["ribasso"]["contratto"]["netto"], 1888.44);
    EXPECT_EQ(qe["ribasso"]["totaleSomme"], 149.96);
    EXPECT_EQ(qe["totale"], 2038.4);
    const Json progetto_qe = {{"projectId", "p"}};
    const std::vector<std::string> qe_cifre = {"2.038,40", "698,69", "1.214,71", "149,96",
                                               "1.888,44"};
    carte.push_back({"quadro economico pdf",
                     pdftest::text_of(carta("export_quadro_economico_pdf", progetto_qe, "qe.pdf")),
                     qe_cifre});
    carte.push_back({"quadro economico docx",
                     testo_docx(carta("export_quadro_economico_docx", progetto_qe, "qe.docx")),
                     qe_cifre});
    carte.push_back({"quadro economico xlsx",
                     testo_xlsx(carta("export_quadro_economico_xlsx", progetto_qe, "qe.xlsx")),
                     sal_2_xlsx});
    const Json certificato =
        b.ok_json("create_certificato", R"({"projectId":"p","tipo":"regolare_esecuzione"})");
    EXPECT_EQ(certificato["importoContratto"], 1888.44);
    EXPECT_EQ(certificato["importoLavori"], 1888.44);
    const Json cert = {{"id", certificato["id"]}};
    carte.push_back({"certificato di regolare esecuzione pdf",
                     pdftest::text_of(carta("export_certificato_pdf", cert, "cre.pdf")), sal_2});
    carte.push_back({"certificato di regolare esecuzione docx",
                     testo_docx(carta("export_certificato_docx", cert, "cre.docx")), sal_2});
    for (const Carta& c : carte) {
        const std::string t = pdftest::squeeze(c.testo);
        for (const char* riga :
             {"Lavori a base d'asta", "di cui oneri della sicurezza (non soggetti a ribasso)",
              "di cui costo della manodopera (non soggetto a ribasso)",
              "Importo soggetto a ribasso", "Ribasso d'asta del 12,345 %",
              "Importo netto dei lavori"})
            EXPECT_TRUE(t.contains(riga)) << c.nome << ": " << riga << "\n" << t;
        for (const std::string& cifra : c.cifre)
            EXPECT_TRUE(t.contains(cifra)) << c.nome << ": " << cifra << "\n" << t;
    }

    // The certificate just printed is issued: the discount stays as it applied it.
    EXPECT_TRUE(b.error("update_project", progetto(10, true).dump()).contains("«sal2.pdf»"));
    EXPECT_TRUE(b.error("update_project", progetto(12.345, false).dump()).contains("«sal2.pdf»"));
    b.ok("update_project", progetto(12.345, true).dump());
}

// A subcontractor's share is taken under the same rule and printed with the same lines: half of
// Scavo (400,00 → 200,00, labour 66,67) and all of Ponteggio (62,50, safety). Labour out:
// 262,50 − 62,50 − 66,67 = 133,33 subject; 133,33 × 12,345 % = 16,46; net 246,04.
TEST(Ribasso, SubcontractSharesPrintTheDiscountLinesOnScreenAndPaper) {
    Backend b;
    dbtest::TempDir dir;
    semina(b);
    b.exec(
        "INSERT INTO subappalti (id, project_id, subappaltatore, posizione) "
        "VALUES ('sub','p','Edil Rossi',0);");
    b.ok("set_voce_subappalto", R"({"subappaltoId":"sub","rigaId":"A","quotaPct":50})");
    b.ok("set_voce_subappalto", R"({"subappaltoId":"sub","rigaId":"S","quotaPct":100})");
    const std::string s1 = b.ok_json("create_sal", R"({"computoId":"c"})")["id"];
    quantita(b, s1, 4, 7.5, 5);
    const Json sal = {{"salId", s1}};
    const std::vector<std::string> righe = {
        "Lavori a base d'asta",
        "di cui oneri della sicurezza (non soggetti a ribasso)",
        "di cui costo della manodopera (non soggetto a ribasso)",
        "Importo soggetto a ribasso",
        "Ribasso d'asta del 12,345 %",
        "Importo netto dei lavori"};
    const auto carte = [&](const std::string& nome) {
        Json pdf = sal, docx = sal;
        pdf["outPath"] = (dir.path() / (nome + ".pdf")).string();
        docx["outPath"] = (dir.path() / (nome + ".docx")).string();
        b.ok("export_sal_pdf", pdf.dump());
        b.ok("export_sal_docx", docx.dump());
        std::string docx_testo;
        const Json letto = docxtest::python_docx(docx["outPath"]);
        for (const Json& par : docxtest::paragraphs(letto))
            docx_testo += docxtest::text_of(par) + "\n";
        docx_testo += letto.dump();  // the tables
        return std::pair{pdftest::squeeze(pdftest::text_of(pdf["outPath"])),
                         pdftest::squeeze(docx_testo)};
    };

    // No discount: the share is the plain sum and no paper prints the lines.
    Json q = b.ok_json("quote_subappaltatori_sal", sal.dump())[0];
    EXPECT_EQ(q["importo"], 262.5);
    EXPECT_EQ(q["importi"]["netto"], 262.5);
    EXPECT_EQ(q["importi"]["ribasso"], 0);
    EXPECT_FALSE(b.ok_json("quadro_subappalti", R"({"projectId":"p"})")[0].contains("ribasso"));
    const auto [pdf0, docx0] = carte("senza");
    for (const std::string& t : {pdf0, docx0}) {
        EXPECT_TRUE(t.contains("262,50")) << t;
        EXPECT_FALSE(t.contains("Importo netto dei lavori")) << t;
    }

    // Printing issued that certificate; the discount is set as if before it.
    b.exec("DELETE FROM documenti_emessi;");
    b.ok("update_project", progetto(12.345, true).dump());
    q = b.ok_json("quote_subappaltatori_sal", sal.dump())[0];
    EXPECT_EQ(q["subappaltatore"], "Edil Rossi");
    EXPECT_EQ(q["importo"], 246.04);
    const Json& i = q["importi"];
    EXPECT_EQ(std::vector<double>({i["lavori"], i["sicurezza"], i["manodopera"], i["soggetto"],
                                   i["ribasso"], i["netto"]}),
              std::vector<double>({262.5, 62.5, 66.67, 133.33, 16.46, 246.04}));
    // The subcontract's own summary takes its shares of the contract under the same rule: half
    // of 1.000,00 (labour 166,665 → 166,67) and all of 125,00 of safety; 625,00 − 125,00 −
    // 166,67 = 333,33 subject; 333,33 × 12,345 % = 41,15; net 583,85.
    const Json quadro = b.ok_json("quadro_subappalti", R"({"projectId":"p"})")[0];
    EXPECT_EQ(quadro["ribasso"], Json({{"pct", 12.345}, {"manodoperaEsclusa", true}})) << quadro;
    const Json& qi = quadro["importi"];
    EXPECT_EQ(std::vector<double>({qi["lavori"], qi["sicurezza"], qi["manodopera"], qi["soggetto"],
                                   qi["ribasso"], qi["netto"]}),
              std::vector<double>({625.0, 125.0, 166.67, 333.33, 41.15, 583.85}))
        << quadro;
    EXPECT_EQ(quadro["affidato"], qi["lavori"]);
    const auto [pdf, docx] = carte("con");
    for (const auto& [nome, t] : {std::pair{"pdf", pdf}, {"docx", docx}}) {
        // The share's lines follow the subcontractor's name, after the statement's own.
        const std::size_t da = t.find("Edil Rossi");
        ASSERT_NE(da, std::string::npos) << nome << "\n" << t;
        const std::string quota = t.substr(da);
        for (const std::string& riga : righe)
            EXPECT_TRUE(quota.contains(riga)) << nome << ": " << riga << "\n" << quota;
        for (const char* cifra : {"262,50", "62,50", "66,67", "133,33", "16,46", "246,04"})
            EXPECT_TRUE(quota.contains(cifra)) << nome << ": " << cifra << "\n" << quota;
    }
}

}  // namespace

namespace {

// A lump-sum bill takes the rule on each row's contract amount × its executed percentage.
TEST(Ribasso, LumpSumRowsTakeTheRuleOnTheirContractAmountsTimesTheExecutedPercentage) {
    Backend b;
    b.exec(
        "INSERT INTO projects (id, name, ribasso_pct, created_at, updated_at) "
        "VALUES ('p','Corpo',10,'t','t');"
        "INSERT INTO computi (id, project_id, titolo, a_corpo) VALUES ('c','p','Opere',1);"
        "INSERT INTO righe_computo (id, computo_id, descrizione, prezzo_unitario, qty, sicurezza, "
        "posizione) VALUES ('A','c','Opere',100000,1,0,0), ('S','c','Ponteggio',3000,1,1,1);");
    const std::string sal = b.ok_json("create_sal", R"({"computoId":"c"})")["id"];
    for (const auto& [riga, pct] : {std::pair{"A", 33.333}, {"S", 50.0}}) {
        const std::string id =
            b.query_text("SELECT id FROM sal_righe WHERE riga_id='" + std::string(riga) + "'")
                .value_or("?");
        b.ok("update_sal_riga", Json{{"id", id}, {"percentuale", pct}}.dump());
    }
    // 33,333 % of 100.000,00 and 50 % of 3.000,00; 10 % of 33.333,00 off.
    const Json s = b.ok_json("list_sal", R"({"computoId":"c"})")[0];
    EXPECT_EQ(figure(s), "34833.0 1500.0 0.0 33333.0 3333.3 31499.7");
    EXPECT_EQ(s["ribasso"]["contratto"]["netto"], 93000);
    EXPECT_EQ(s["importo"], 31499.7);
}

}  // namespace
