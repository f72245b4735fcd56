// Quantities and amounts as a professional works them out by hand, through the real commands on a
// real database file and read back from the documents with pdftotext: each measurement line's
// partial at three decimals, the row's quantity the sum of its printed partials, every amount
// the printed quantity times the printed price, and a quantity stored by an older version (with
// binary residue) priced as it prints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_test_support.h"
#include "docx_test_support.h"
#include "pdf_test_support.h"

namespace quantita_importi_test {

using cmdtest::Backend;

struct Linea {
    std::string descrizione;
    Json fattori;          // parti, lung, larg, hpeso as given; negativo
    std::string stampata;  // the line as the book prints it, after its description
};

struct Riga {
    std::string id;
    std::string descrizione;
    double prezzo;
    std::vector<Linea> linee;
    std::string qty;      // the row's quantity as the program replies it (JSON)
    std::string sommano;  // the book's SOMMANO line
    std::string computo;  // quantity, price and amount as the bill's PDF prints them
};

// Worked out by hand in decimal: every partial is the product rounded to three decimals half away
// from zero, the quantity is the sum of the partials, the amount quantity × price rounded to the
// cent half away from zero.
const std::vector<Riga>& righe_di_prova() {
    static const std::vector<Riga> righe = {
        // 11,745 + 5,805 − 1,68 = 15,87 (the binary sum is 15.869999999999997);
        // 15,87 × 11,50 = 182,505 → 182,51.
        {"ra",
         "Intonaco",
         11.5,
         {{"Parete nord",
           {{"parti", 1}, {"lung", 4.35}, {"larg", 2.70}},
           "1,00 × 4,35 × 2,70 = 11,745"},
          {"Parete est",
           {{"parti", 1}, {"lung", 2.15}, {"larg", 2.70}},
           "1,00 × 2,15 × 2,70 = 5,805"},
          {"Porta",
           {{"parti", 1}, {"lung", 0.80}, {"larg", 2.10}, {"negativo", true}},
           "1,00 × 0,80 × 2,10 = -1,68"}},
         "15.87",
         "SOMMANO mq = 15,87",
         "15,87 11,50 182,51"},
        // 22,41 + 9,5875 → 9,588 = 31,998; 31,998 × 60,68 = 1.941,63864 → 1.941,64.
        {"rb",
         "Pavimento",
         60.68,
         {{"Soggiorno", {{"lung", 5.40}, {"larg", 4.15}}, "5,40 × 4,15 = 22,41"},
          {"Cucina", {{"lung", 3.25}, {"larg", 2.95}}, "3,25 × 2,95 = 9,588"}},
         "31.998",
         "SOMMANO mq = 31,998",
         "31,998 60,68 1.941,64"},
        // The book's partials add to its SOMMANO: 22,41 + 9,588 + 3,978 = 35,976 (not 35,975);
        // 35,976 × 10,00 = 359,76.
        {"rc",
         "Massetto",
         10,
         {{"Soggiorno", {{"lung", 5.40}, {"larg", 4.15}}, "5,40 × 4,15 = 22,41"},
          {"Cucina", {{"lung", 3.25}, {"larg", 2.95}}, "3,25 × 2,95 = 9,588"},
          {"Bagno", {{"lung", 1.30}, {"larg", 3.06}}, "1,30 × 3,06 = 3,978"}},
         "35.976",
         "SOMMANO mq = 35,976",
         "35,976 10,00 359,76"},
        // Each partial is rounded before the sum: 1,5 × 0,667 = 1,0005 → 1,001 twice, and a
        // deduction of 0,5 × 0,003 = 0,0015 → −0,002 (away from zero): 2,002 − 0,002 = 2;
        // 2 × 100,00 = 200,00.
        {"rd",
         "Soglie",
         100,
         {{"Prima", {{"lung", 1.5}, {"larg", 0.667}}, "1,50 × 0,667 = 1,001"},
          {"Seconda", {{"lung", 1.5}, {"larg", 0.667}}, "1,50 × 0,667 = 1,001"},
          {"Sfrido",
           {{"lung", 0.5}, {"larg", 0.003}, {"negativo", true}},
           "0,50 × 0,003 = -0,002"}},
         "2.0",
         "SOMMANO m = 2",
         "2 100,00 200,00"},
    };
    return righe;
}

struct QuantitaImportiTest : ::testing::Test {
    Backend b;

    void SetUp() override {
        b.exec(
            "INSERT INTO projects (id, name, iva_default, created_at, updated_at) VALUES "
            "('p', 'Casa', 10, 't', 't');"
            "INSERT INTO computi (id, project_id, titolo) VALUES ('c', 'p', 'Lavori');");
        int posizione = 0;
        for (const Riga& r : righe_di_prova()) {
            b.exec(
                "INSERT INTO righe_computo (id, computo_id, descrizione, um, qty, "
                "prezzo_unitario, posizione) VALUES ('" +
                r.id + "', 'c', '" + r.descrizione + "', '" + (r.id == "rd" ? "m" : "mq") +
                "', 0, " + std::to_string(r.prezzo) + ", " + std::to_string(posizione++) + ")");
        }
        // A row of an older file: its quantity stored as the binary sum of its lines was.
        b.exec(
            "INSERT INTO righe_computo (id, computo_id, descrizione, um, qty, prezzo_unitario, "
            "posizione) VALUES ('re', 'c', 'Rasatura', 'mq', 15.869999999999997, 11.5, 9)");
    }

    std::string misura(const std::string& riga, const Linea& l) {
        Json input = l.fattori;
        input["descrizione"] = l.descrizione;
        return b.ok("create_misura", Json{{"rigaId", riga}, {"input", input}}.dump());
    }
};

TEST_F(QuantitaImportiTest, partials_sums_and_amounts_as_worked_by_hand_on_screen_and_paper) {
    for (const Riga& r : righe_di_prova()) {
        std::string reply;
        for (const Linea& l : r.linee) reply = misura(r.id, l);
        EXPECT_EQ(reply, r.qty) << r.descrizione;
    }
    const Json righe = b.ok_json("list_righe", R"({"computoId":"c"})");
    ASSERT_EQ(righe.size(), 5u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(righe[i]["qty"].dump(), righe_di_prova()[i].qty) << righe[i].dump();
    // The older row keeps what it stored: no rewrite.
    EXPECT_EQ(righe[4]["qty"].dump(), "15.869999999999997");

    // The database's sums price each row as printed: 182,51 + 1.941,64 + 359,76 + 200,00 +
    // 182,51 = 2.866,42.
    EXPECT_EQ(b.query_text("SELECT printf('%.2f', SUM(imp(qty, prezzo_unitario))) FROM "
                           "righe_computo WHERE computo_id='c'"),
              "2866.42");
    EXPECT_EQ(b.query_text("SELECT group_concat(printf('%.2f', imp(qty, prezzo_unitario)), ' ') "
                           "FROM (SELECT * FROM righe_computo ORDER BY posizione)"),
              "182.51 1941.64 359.76 200.00 182.51");

    // The measurements book: each line as worked out, each SOMMANO the sum of its partials.
    const auto libretto = b.dir / "libretto.pdf";
    ASSERT_EQ(b.ok("export_libretto_pdf",
                   Json{{"computoId", "c"}, {"outPath", libretto.string()}}.dump()),
              "null");
    const std::string testo = pdftest::text_of(libretto);
    for (const Riga& r : righe_di_prova()) {
        for (const Linea& l : r.linee) {
            const std::string riga = " " + l.descrizione + " " + l.stampata + "\n";
            EXPECT_NE(testo.find(riga), std::string::npos) << riga << testo;
        }
        EXPECT_NE(testo.find(r.sommano), std::string::npos) << r.sommano << "\n" << testo;
    }

    // The bill: each row's printed quantity × printed price = printed amount, and the total.
    const auto computo = b.dir / "computo.pdf";
    ASSERT_EQ(
        b.ok("export_computo_pdf", Json{{"computoId", "c"}, {"outPath", computo.string()}}.dump()),
        "null");
    const std::string bill = pdftest::text_of(computo);
    for (const Riga& r : righe_di_prova()) {
        const std::string um = r.id == "rd" ? " m " : " mq ";
        EXPECT_NE(bill.find(r.descrizione + um + r.computo), std::string::npos)
            << r.descrizione << um << r.computo << "\n"
            << bill;
    }
    EXPECT_NE(bill.find("Rasatura mq 15,87 11,50 182,51"), std::string::npos) << bill;
    EXPECT_NE(bill.find("2.866,42"), std::string::npos) << bill;
}

// The chain of a contract from an older file, whose quantities carry binary residue, with a 10 %
// advance, worked out by hand: contract 15,87 × 11,50 + 31,998 × 60,68 = 182,51 + 1.941,64 =
// 2.124,15; advance 10 % = 212,415 → 212,42. SAL 1 (the first row typed as 15,87, as the screen
// shows it): 182,51, the contract row's own amount; retention 0,91, recovery 18,251 → 18,25, to
// pay 182,51 − 0,91 − 18,25 = 163,35. SAL 2 (everything): 2.124,15, retention 10,62, previous
// payments 181,60, recovery 194,16, to pay 2.113,53 − 181,60 − 194,16 = 1.737,77. Final account
// after both certificates: 2.124,15 − 212,42 − 163,35 − 1.737,77 = 10,61, the retention less the
// cent of advance the per-statement rounding left (212,42 − 18,25 − 194,16 = 0,01); paid in all
// 212,42 + 163,35 + 1.737,77 + 10,61 = 2.124,15.
TEST(QuantitaImportiCatena, contract_advance_and_final_balance_follow_to_the_cent) {
    Backend b;
    b.exec(
        "INSERT INTO projects (id, name, created_at, updated_at, anticipazione_pct) VALUES "
        "('p', 'Casa', 't', 't', 10);"
        "INSERT INTO computi (id, project_id, titolo) VALUES ('c', 'p', 'Lavori');"
        "INSERT INTO righe_computo (id, computo_id, descrizione, um, qty, prezzo_unitario, "
        "posizione) VALUES ('A', 'c', 'Intonaco', 'mq', 15.869999999999997, 11.5, 0),"
        "('B', 'c', 'Pavimento', 'mq', 31.997500000000002, 60.68, 1);");
    const auto sal = [&](const char* data) {
        return b.ok_json("create_sal", Json{{"computoId", "c"}, {"data", data}}.dump())["id"]
            .get<std::string>();
    };
    const auto esegui = [&](const std::string& sal_id, const char* riga, const char* qta) {
        const std::string id = b.query_text("SELECT id FROM sal_righe WHERE sal_id='" + sal_id +
                                            "' AND riga_id='" + riga + "'")
                                   .value_or("?");
        b.ok("update_sal_riga", R"({"id":")" + id + R"(","qtaEseguita":)" + qta + "}");
    };
    const auto testo = [&](const char* comando, const Json& args, const char* nome) {
        const auto out = b.dir / nome;
        Json a = args;
        a["outPath"] = out.string();
        EXPECT_EQ(b.ok(comando, a.dump()), "null") << comando;
        return pdftest::text_of(out);
    };

    const std::string s1 = sal("2026-03-02");
    esegui(s1, "A", "15.87");
    const std::string cert1 = testo("export_sal_pdf", {{"salId", s1}}, "sal1.pdf");
    for (const char* atteso :
         {"Intonaco mq 15,87 11,50 182,51",
          "Corrispettivo maturato a tutto il presente stato 182,51",
          "Recupero anticipazione (10%) - 18,25", "ACCONTO DA CORRISPONDERE 163,35"})
        EXPECT_NE(cert1.find(atteso), std::string::npos) << atteso << "\n" << cert1;

    const std::string s2 = sal("2026-05-04");
    // A quantity kept by an older version with binary residue, priced as printed.
    b.exec("UPDATE sal_righe SET qta_eseguita=31.997500000000002 WHERE sal_id='" + s2 +
           "' AND riga_id='B'");
    const std::string cert2 = testo("export_sal_pdf", {{"salId", s2}}, "sal2.pdf");
    for (const char* atteso : {"Pavimento mq 31,998 60,68 1.941,64",
                               "Corrispettivo maturato a tutto il presente stato 2.124,15"})
        EXPECT_NE(cert2.find(atteso), std::string::npos) << atteso << "\n" << cert2;

    const std::string conto = testo("export_conto_finale_pdf", {{"computoId", "c"}}, "cf.pdf");
    for (const char* atteso :
         {"Ammontare del conto finale 2.124,15\n A dedurre l'anticipazione corrisposta - 212,42",
          "(sal1.pdf, emesso il", ") - 163,35\n", "(sal2.pdf, emesso il", ") - 1.737,77\n",
          "recuperata con il saldo 0,01\n", "(rata di saldo) 10,61"})
        EXPECT_NE(conto.find(atteso), std::string::npos) << atteso << "\n" << conto;
}

// A lump-sum bill's SAL, worked out by hand in decimal: each row is its contract amount (quantity
// × price as the bill prints it) times the executed percentage at four decimals, rounded to the
// cent half away from zero. The percentage is typed in the editor, which stores the quantity
// p ÷ 100 × the contract quantity: 33,333 % of 1 is stored as 0.33333, and the three-decimal rule
// of quantities must not bill it as 0,333 × 100.000,00 = 33.300,00.
TEST(QuantitaImportiCorpo, lump_sum_rows_bill_the_percentage_on_screen_and_paper) {
    struct RigaCorpo {
        const char* descrizione;
        double qta_totale;
        double prezzo;
        double pct;            // as typed
        const char* eseguito;  // as printed
        const char* importo;   // by hand
    };
    const std::vector<RigaCorpo> righe = {
        // 1 × 100.000,00 = 100.000,00 × 33,333 % = 33.333,00
        {"Struttura", 1, 100000, 33.333, "33,333", "33.333,00"},
        // 200 × 12,50 = 2.500,00 × 25 % = 625,00
        {"Tramezzi", 200, 12.5, 25, "25,00", "625,00"},
        // 7 × 1.000,00 = 7.000,00 × 12,3456 % = 864,192 → 864,19 (the quantity 0,864 gives 864,00)
        {"Impianti", 7, 1000, 12.3456, "12,3456", "864,19"},
        // 2,5 × 4,21 = 10,525 → 10,53 × 50 % = 5,265 → 5,27 (the quantity 1,25 gives 5,26)
        {"Soglie", 2.5, 4.21, 50, "50,00", "5,27"},
        // no contract quantity: every percentage is 0
        {"Varie", 0, 10, 50, "0,00", "0,00"},
    };
    Backend b;
    b.exec(
        "INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','Casa','t','t');"
        "INSERT INTO projects (id, name, created_at, updated_at) VALUES ('q','Casa','t','t');"
        // The measured bill is another project's: one project's statements cover its contract.
        "INSERT INTO computi (id, project_id, titolo, a_corpo) VALUES ('c','p','A corpo',1),"
        "('m','q','A misura',0);"
        // A measured bill: 0,33333 typed through a file is priced as 0,333.
        "INSERT INTO righe_computo (id, computo_id, descrizione, um, qty, prezzo_unitario, "
        "posizione) VALUES ('M','m','Misurata','mc',1,100000,0);");
    for (std::size_t i = 0; i < righe.size(); ++i)
        b.exec(
            "INSERT INTO righe_computo (id, computo_id, descrizione, um, qty, prezzo_unitario, "
            "posizione) VALUES ('r" +
            std::to_string(i) + "','c','" + righe[i].descrizione + "','a corpo'," +
            Json(righe[i].qta_totale).dump() + "," + Json(righe[i].prezzo).dump() + "," +
            std::to_string(i) + ")");
    const std::string sal =
        b.ok_json("create_sal", R"({"computoId":"c","data":"2026-03-02"})")["id"];
    const std::string sal_m =
        b.ok_json("create_sal", R"({"computoId":"m","data":"2026-03-02"})")["id"];
    std::string totale;
    for (std::size_t i = 0; i < righe.size(); ++i) {
        const std::string id =
            b.query_text("SELECT id FROM sal_righe WHERE riga_id='r" + std::to_string(i) + "'")
                .value_or("?");
        // The percentage as typed; the program makes the row's quantity of it.
        totale = b.ok("update_sal_riga", Json{{"id", id}, {"percentuale", righe[i].pct}}.dump());
    }
    // The quantity kept is the exact decimal of the percentage: it gives the percentage back.
    EXPECT_EQ(b.query_text("SELECT group_concat(qta_eseguita, ' ') FROM (SELECT qta_eseguita FROM "
                           "sal_righe WHERE sal_id='" +
                           sal + "' ORDER BY posizione)"),
              "0.33333 50.0 0.864192 1.25 0.0");
    // 33.333,00 + 625,00 + 864,19 + 5,27 = 34.827,46
    EXPECT_EQ(totale, "34827.46");
    EXPECT_EQ(b.ok_json("list_sal", R"({"computoId":"c"})")[0]["importo"], 34827.46);
    const Json elenco = b.ok_json("list_sal_righe", Json{{"salId", sal}}.dump());
    ASSERT_EQ(elenco.size(), righe.size());
    const double attesi[] = {33333, 625, 864.19, 5.27, 0};
    for (std::size_t i = 0; i < righe.size(); ++i)
        EXPECT_EQ(elenco[i]["importo"], attesi[i]) << elenco[i].dump();
    // Of a measured bill, a quantity of five decimals is refused as the field refuses it; one
    // stored so by an older version is priced at three.
    const std::string id_m = b.query_text("SELECT id FROM sal_righe WHERE riga_id='M'").value();
    EXPECT_EQ(b.error("update_sal_riga", Json{{"id", id_m}, {"qtaEseguita", 0.33333}}.dump()),
              "errore: «0.33333» ha più di 3 decimali, quanti ne tiene una quantità: il campo "
              "torna al valore precedente");
    b.exec("UPDATE sal_righe SET qta_eseguita=0.33333 WHERE id='" + id_m + "'");
    EXPECT_EQ(b.ok_json("list_sal", R"({"computoId":"m"})")[0]["importo"], 33300.0);

    const auto testo = [&](const char* comando, const std::string& id, const char* nome) {
        const auto out = b.dir / nome;
        EXPECT_EQ(b.ok(comando, Json{{"salId", id}, {"outPath", out.string()}}.dump()), "null");
        std::string t = pdftest::text_of(out);
        // pdftotext may join a narrow " %" to its figure.
        for (std::size_t at; (at = t.find(" %")) != std::string::npos;) t.erase(at, 1);
        return t;
    };
    // The certificate: each row's printed percentage × its printed contract amount is its
    // printed amount, and the contract total they are shares of is printed under them.
    const std::string cert = testo("export_sal_pdf", sal, "corpo.pdf");
    for (const char* riga :
         {"33,333% 100.000,00 33.333,00\n", "25,00% 2.500,00 625,00\n",
          "12,3456% 7.000,00 864,19\n", "50,00% 10,53 5,27\n", "0,00% 0,00 0,00\n"})
        EXPECT_NE(cert.find(riga), std::string::npos) << riga << cert;
    // 100.000,00 + 2.500,00 + 7.000,00 + 10,53 + 0,00
    EXPECT_NE(cert.find("Importo contrattuale 109.510,53"), std::string::npos) << cert;
    EXPECT_NE(cert.find("Corrispettivo maturato a tutto il presente stato 34.827,46"),
              std::string::npos)
        << cert;
    // The short private statement and the register: percentage, contract amount, amount.
    const std::string privato = testo("export_sal_privato_pdf", sal, "privato.pdf");
    const std::string registro = testo("export_registro_pdf", sal, "registro.pdf");
    for (const char* atteso :
         {"33,333% 100.000,00 33.333,00", "12,3456% 7.000,00 864,19", "50,00% 10,53 5,27"}) {
        EXPECT_NE(privato.find(atteso), std::string::npos) << atteso << "\n" << privato;
        EXPECT_NE(registro.find(atteso), std::string::npos) << atteso << "\n" << registro;
    }
    EXPECT_NE(privato.find("34.827,46"), std::string::npos) << privato;
    EXPECT_NE(registro.find("34.827,46"), std::string::npos) << registro;
    // The register's workbook holds the percentage and the contract amount as values.
    const auto xlsx = b.dir / "registro.xlsx";
    ASSERT_EQ(b.ok("export_registro_xlsx", Json{{"salId", sal}, {"outPath", xlsx.string()}}.dump()),
              "null");
    const Json celle = docxtest::openpyxl(xlsx)["cells"];
    EXPECT_EQ(celle["E6"]["v"], "Eseguito %");
    EXPECT_EQ(celle["E9"]["v"], 12.3456);
    EXPECT_EQ(celle["E9"]["fmt"], "0.00##");
    EXPECT_EQ(celle["F9"]["v"], 7000);
    EXPECT_EQ(celle["G9"]["v"], 864.19);
    // The final account closes on the same rows and the same amount.
    const auto cf = b.dir / "conto.pdf";
    EXPECT_EQ(
        b.ok("export_conto_finale_pdf", Json{{"computoId", "c"}, {"outPath", cf.string()}}.dump()),
        "null");
    std::string conto = pdftest::text_of(cf);
    for (std::size_t at; (at = conto.find(" %")) != std::string::npos;) conto.erase(at, 1);
    for (const char* atteso :
         {"Struttura a corpo 33,333% 100.000,00 33.333,00", "Ammontare del conto finale 34.827,46"})
        EXPECT_NE(conto.find(atteso), std::string::npos) << atteso << "\n" << conto;
    // The measured bill keeps the quantity's three decimals.
    const std::string misura = testo("export_sal_pdf", sal_m, "misura.pdf");
    EXPECT_NE(misura.find("Misurata mc 0,333 100.000,00 33.300,00"), std::string::npos) << misura;
}

}  // namespace quantita_importi_test
