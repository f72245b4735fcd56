// The measurements book of the works through the program's command table on a real database file:
// its lines and their refusals, the statements that sum them, the freezing by an issued payment
// certificate, variants that go on with the contract's book.
#include "commands/libretto_misure.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>

#include "command_test_support.h"
#include "core/clock.h"
#include "docx_test_support.h"
#include "importi/importi.h"
#include "pdf_test_support.h"
#include "text/iso_date.h"

namespace libretto_misure_prova {

using cmdtest::Backend;

// A project with a 10 % tender discount, delivered on 2026-03-01, and the measured bill "c" with
// the row "M" Muratura (m², 100,00 €, 50 in the contract) and the row "X" of the bill "altro".
void seed(Backend& b) {
    b.exec(
        "INSERT INTO projects (id, name, created_at, updated_at, ribasso_pct) VALUES "
        "('p','P','t','t',10);"
        "INSERT INTO computi (id, project_id, titolo) VALUES ('c','p','Opere'), "
        "('altro','p','Altro');"
        "INSERT INTO righe_computo (computo_id, id, codice, descrizione, um, prezzo_unitario, qty, "
        "posizione) VALUES ('c','M','M.1','Muratura','m²',100,50,0), "
        "('c','S','S.1','Scavo','m³',10,100,1), ('altro','X','X.1','Altro','m',1,1,0);"
        "INSERT INTO dl_atti (id, project_id, tipo, data) VALUES "
        "('a','p','verbale_consegna','2026-03-01');");
}

Json riga(const std::string& data, const std::string& descrizione, Json fattori,
          bool negativo = false, const std::string& riga_id = "M") {
    Json in = {{"data", data},
               {"rigaId", riga_id},
               {"descrizione", descrizione},
               {"negativo", negativo},
               {"assistente", "geom. Rossi"}};
    for (const auto& [k, v] : fattori.items()) in[k] = v;
    return in;
}

Json crea(Backend& b, const Json& input, const std::string& computo = "c") {
    return b.ok_json("create_libretto_misura",
                     Json{{"computoId", computo}, {"input", input}}.dump());
}

std::string rifiuto_crea(Backend& b, const Json& input, const std::string& computo = "c") {
    return b.error("create_libretto_misura", Json{{"computoId", computo}, {"input", input}}.dump());
}

// The three lines of the worked example.
struct Esempio {
    std::string nord, porta, est;
};

Esempio tre_righe(Backend& b) {
    Esempio e;
    e.nord =
        crea(b, riga("2026-03-10", "Parete nord", {{"parti", 2}, {"lung", 5}, {"hpeso", 3}}))["id"];
    e.porta = crea(b, riga("2026-03-25", "Vano porta, a detrarre",
                           {{"parti", 1}, {"lung", 1.2}, {"hpeso", 2.1}}, true))["id"];
    e.est =
        crea(b, riga("2026-04-12", "Parete est", {{"parti", 1}, {"lung", 4}, {"hpeso", 3}}))["id"];
    return e;
}

Json sal(Backend& b, const std::string& data, const std::string& computo = "c") {
    return b.ok_json("create_sal", Json{{"computoId", computo}, {"data", data}}.dump());
}

Json riga_sal(Backend& b, const std::string& sal_id, const std::string& riga_id) {
    for (const Json& r : b.ok_json("list_sal_righe", Json{{"salId", sal_id}}.dump()))
        if (r["rigaId"] == riga_id) return r;
    return Json();
}

std::string stampa(Backend& b, const std::string& sal_id, const std::string& nome) {
    const std::filesystem::path out = b.dir / nome;
    b.ok("export_sal_pdf", Json{{"salId", sal_id}, {"outPath", out.string()}}.dump());
    return pdftest::text_of(out);
}

long long righe_libretto(Backend& b) {
    return b.query_int("SELECT COUNT(*) FROM libretto_misure");
}

TEST(LibrettoMisure, TheWorkedExampleToTheCent) {
    Backend b;
    seed(b);
    const Esempio e = tre_righe(b);

    const Json libro = b.ok_json("list_libretto_misure", R"({"computoId":"c"})");
    ASSERT_EQ(libro.size(), 3u);
    EXPECT_DOUBLE_EQ(libro[0]["quantita"].get<double>(), 30.0);
    EXPECT_DOUBLE_EQ(libro[1]["quantita"].get<double>(), -2.52);
    EXPECT_DOUBLE_EQ(libro[2]["quantita"].get<double>(), 12.0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(libro[i]["numero"], i + 1);
        EXPECT_EQ(libro[i]["pagina"], 1);
        EXPECT_TRUE(libro[i]["salId"].is_null());
    }

    const Json s1 = sal(b, "2026-03-31");
    EXPECT_DOUBLE_EQ(s1["importo"].get<double>(), 2473.20) << s1.dump();
    const Json r1 = riga_sal(b, s1["id"], "M");
    EXPECT_DOUBLE_EQ(r1["qtaEseguita"].get<double>(), 27.48);
    EXPECT_EQ(r1["libretto"]["righe"], 2);
    EXPECT_EQ(r1["libretto"]["pagine"], Json::array({1}));
    // A row without lines keeps its typed quantity.
    EXPECT_TRUE(riga_sal(b, s1["id"], "S")["libretto"].is_null());

    const Json s2 = sal(b, "2026-04-30");
    EXPECT_DOUBLE_EQ(s2["importo"].get<double>(), 3553.20);
    // The period's net: what SAL 2 adds to SAL 1.
    EXPECT_DOUBLE_EQ(s2["importoPrecedente"].get<double>(), 2473.20);
    EXPECT_NEAR(s2["importo"].get<double>() - s2["importoPrecedente"].get<double>(), 1080.00, 1e-9);
    EXPECT_DOUBLE_EQ(riga_sal(b, s2["id"], "M")["qtaEseguita"].get<double>(), 39.48);
    EXPECT_EQ(riga_sal(b, s2["id"], "M")["libretto"]["righe"], 3);

    const Json booked = b.ok_json("list_libretto_misure", R"({"computoId":"c"})");
    EXPECT_EQ(booked[0]["salNumero"], 1);
    EXPECT_EQ(booked[1]["salNumero"], 1);
    EXPECT_EQ(booked[2]["salNumero"], 2);
    EXPECT_EQ(
        b.ok_json("list_libretto_misure", Json{{"computoId", "c"}, {"salId", s1["id"]}}.dump())
            .size(),
        2u);

    // Typing over the book is refused, naming it.
    const std::string typed =
        b.error("update_sal_riga", Json{{"id", r1["id"]}, {"qtaEseguita", 20}}.dump());
    EXPECT_NE(typed.find("libretto delle misure"), std::string::npos) << typed;
    EXPECT_NE(typed.find("M.1"), std::string::npos) << typed;

    // On paper: the certificate of SAL 1, then SAL 2's period.
    const std::string carta1 = stampa(b, s1["id"], "SAL 1.pdf");
    EXPECT_NE(carta1.find("2.473,20"), std::string::npos) << carta1;
    EXPECT_NE(carta1.find("2.748,00"), std::string::npos) << carta1;
    EXPECT_NE(carta1.find("274,80"), std::string::npos) << carta1;
    // The register's entry cites the book's page.
    const std::filesystem::path registro = b.dir / "registro.pdf";
    b.ok("export_registro_pdf", Json{{"salId", s1["id"]}, {"outPath", registro.string()}}.dump());
    const std::string reg = pdftest::text_of(registro);
    EXPECT_NE(reg.find("libretto pag. 1"), std::string::npos) << reg;
    EXPECT_NE(reg.find("27,48"), std::string::npos) << reg;
    EXPECT_NE(reg.find("2.473,20"), std::string::npos) << reg;
    const std::string carta2 = stampa(b, s2["id"], "SAL 2.pdf");
    EXPECT_NE(carta2.find("3.553,20"), std::string::npos) << carta2;
    (void)e;
}

// A number as SQL reads it back exactly: its shortest round-trip text.
std::string numero_sql(double x) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, x).ptr);
}

// Many rows with many lines of every kind (factors, a quantity typed, deductions, thousandths
// that round): each row of a statement holds exactly the sum of its lines up to its day, as the
// book adds them line by line, and the book's lines on the list agree with it.
TEST(LibrettoMisure, AStatementHoldsTheExactSumOfEachRowsLines) {
    Backend b;
    seed(b);
    std::mt19937_64 random(136);
    std::map<std::string, double> attese;  // row -> its lines up to 2026-03-20
    std::string insert;
    for (int r = 0; r < 40; ++r) {
        const std::string id = "R" + std::to_string(r);
        insert +=
            "INSERT INTO righe_computo (computo_id, id, codice, descrizione, um, "
            "prezzo_unitario, qty, posizione) VALUES ('c','" +
            id + "','" + id + "','Voce','m',3.17,1000," + std::to_string(r + 2) + ");";
        for (int k = 0; k < 12; ++k) {
            const int giorno = 2 + static_cast<int>(random() % 27);
            const bool diretta = random() % 3 == 0;
            const bool negativo = random() % 4 == 0;
            const double lung = static_cast<double>(random() % 20000) / 1000.0;
            const double larg = static_cast<double>(1 + random() % 3000) / 1000.0;
            const double quantita = static_cast<double>(random() % 500000) / 1000.0;
            const FattoriMisura f = diretta
                                        ? FattoriMisura{std::nullopt, std::nullopt, std::nullopt,
                                                        std::nullopt, negativo}
                                        : FattoriMisura{2.0, lung, larg, std::nullopt, negativo};
            const std::optional<double> qd =
                diretta ? std::optional<double>(quantita) : std::nullopt;
            char data[11];
            std::snprintf(data, sizeof data, "2026-03-%02d", giorno);
            if (giorno <= 20)
                attese[id] = somma_quantita(attese[id], calc_quantita_libretto(f, qd));
            const int n = r * 12 + k + 1;
            insert +=
                "INSERT INTO libretto_misure (id, riga_id, data, parti, lung, larg, "
                "quantita_diretta, negativo, numero, pagina, created_at) VALUES ('l" +
                std::to_string(n) + "','" + id + "','" + data + "'," +
                (diretta ? "NULL,NULL,NULL," + numero_sql(quantita)
                         : "2," + numero_sql(lung) + "," + numero_sql(larg) + ",NULL") +
                "," + std::to_string(negativo) + "," + std::to_string(n) + "," +
                std::to_string((n - 1) / 20 + 1) + ",'t');";
        }
    }
    b.exec(insert);
    const Json s1 = sal(b, "2026-03-20");
    for (const Json& r : b.ok_json("list_sal_righe", Json{{"salId", s1["id"]}}.dump())) {
        const std::string id = r["rigaId"];
        if (id.front() != 'R') continue;
        EXPECT_EQ(r["qtaEseguita"].get<double>(), attese[id]) << id;  // exact, not near
    }
}

TEST(LibrettoMisure, ALineChangedBeforeTheCertificateChangesItsStatementAtOnce) {
    Backend b;
    seed(b);
    const Esempio e = tre_righe(b);
    const Json s1 = sal(b, "2026-03-31");
    // The east wall measured earlier than written: SAL 1 takes it.
    b.ok(
        "update_libretto_misura",
        Json{{"id", e.est},
             {"input", riga("2026-03-30", "Parete est", {{"parti", 1}, {"lung", 4}, {"hpeso", 3}})}}
            .dump());
    EXPECT_DOUBLE_EQ(riga_sal(b, s1["id"], "M")["qtaEseguita"].get<double>(), 39.48);
    // Deleted, the deduction goes back.
    b.ok("delete_libretto_misura", Json{{"id", e.porta}}.dump());
    EXPECT_DOUBLE_EQ(riga_sal(b, s1["id"], "M")["qtaEseguita"].get<double>(), 42.0);
    // The statement's day moved back takes fewer lines.
    b.ok("set_sal_data", Json{{"id", s1["id"]}, {"data", "2026-03-20"}}.dump());
    EXPECT_DOUBLE_EQ(riga_sal(b, s1["id"], "M")["qtaEseguita"].get<double>(), 30.0);
    // Without any line left the row's quantity is typed again, from 0.
    b.ok("delete_libretto_misura", Json{{"id", e.nord}}.dump());
    b.ok("delete_libretto_misura", Json{{"id", e.est}}.dump());
    const Json r = riga_sal(b, s1["id"], "M");
    EXPECT_DOUBLE_EQ(r["qtaEseguita"].get<double>(), 0.0);
    EXPECT_TRUE(r["libretto"].is_null());
    b.ok("update_sal_riga", Json{{"id", r["id"]}, {"qtaEseguita", 20}}.dump());
}

TEST(LibrettoMisure, RefusedLinesStoreNothing) {
    Backend b;
    seed(b);
    const std::string domani = format_data_iso((local_today() + 1) * 86400);
    const Json fattori = {{"parti", 2}, {"lung", 5}};
    struct Caso {
        Json input;
        std::string computo;
        std::string atteso;  // a part of the refusal
    };
    const Caso casi[] = {
        {riga("2026-02-28", "prima della consegna", fattori), "c",
         "consegna dei lavori (01/03/2026)"},
        {riga(domani, "domani", fattori), "c", "viene dopo oggi"},
        {riga("2026-03-10", "altro computo", fattori, false, "X"), "c", "non è di questo computo"},
        {riga("2026-03-10", "quattro decimali", {{"quantitaDiretta", 1.2345}}), "c", "decimali"},
        {riga("2026-03-10", "fattore negativo", {{"lung", -5}}), "c", "a detrarre"},
        {riga("2026-03-10", "quantità negativa", {{"quantitaDiretta", -5}}), "c", "a detrarre"},
        {riga("2026-03-10", "i due", {{"lung", 5}, {"quantitaDiretta", 5}}), "c",
         "non tutti e due"},
        {riga("2026-03-10", "nessuno", Json::object()), "c", "quantità scritta direttamente"},
        {riga("2026-02-30", "non è un giorno", fattori), "c", "2026-02-30"},
    };
    for (const Caso& caso : casi) {
        const std::string msg = rifiuto_crea(b, caso.input, caso.computo);
        EXPECT_NE(msg.find(caso.atteso), std::string::npos)
            << caso.input["descrizione"] << ": got " << msg << ", wanted " << caso.atteso;
    }
    EXPECT_EQ(righe_libretto(b), 0);
    // A quantity typed directly, a deduction: signed.
    const Json q = crea(b, riga("2026-03-10", "a corpo", {{"quantitaDiretta", 3.125}}, true));
    EXPECT_DOUBLE_EQ(q["quantita"].get<double>(), -3.125);
    // An update refused keeps the line as it was.
    b.error("update_libretto_misura",
            Json{{"id", q["id"]}, {"input", riga("2026-03-10", "x", {{"lung", -1}})}}.dump());
    EXPECT_EQ(b.query_text("SELECT descrizione FROM libretto_misure"), "a corpo");
}

// Several lines at once, as the copy of a row's design measurements sends them: written in
// their order after the book's last, the statements following; one refused line stores none.
TEST(LibrettoMisure, SeveralLinesAtOnceAreWrittenWholeOrNotAtAll) {
    Backend b;
    seed(b);
    crea(b, riga("2026-03-05", "prima", {{"quantitaDiretta", 1}}));
    const Json s1 = sal(b, "2026-03-31");
    const auto molte = [&](const Json& inputs) {
        return Json{{"computoId", "c"}, {"inputs", inputs}}.dump();
    };
    const Json nord = riga("2026-03-10", "Parete nord", {{"parti", 2}, {"lung", 5}, {"hpeso", 3}});
    const Json porta =
        riga("2026-03-10", "Vano porta", {{"parti", 1}, {"lung", 1.2}, {"hpeso", 2.1}}, true);

    struct Caso {
        Json inputs;
        std::string atteso;
    };
    const Caso casi[] = {
        {Json::array({nord, riga("2026-02-28", "prima della consegna", {{"lung", 1}})}),
         "consegna dei lavori"},
        {Json::array({nord, riga("2026-03-10", "negativa", {{"lung", -1}})}), "a detrarre"},
        {Json::array({nord, riga("2026-03-10", "altro", {{"lung", 1}}, false, "X")}),
         "non è di questo computo"},
        {Json::array(), "nessuna riga"},
        {Json::array({1}), "expected a map"},
    };
    for (const Caso& caso : casi) {
        const std::string msg = b.error("create_libretto_misure", molte(caso.inputs));
        EXPECT_NE(msg.find(caso.atteso), std::string::npos) << msg;
    }
    EXPECT_EQ(righe_libretto(b), 1);

    const Json scritte = b.ok_json("create_libretto_misure", molte(Json::array({nord, porta})));
    ASSERT_EQ(scritte.size(), 2u);
    EXPECT_EQ(scritte[0]["numero"], 2);
    EXPECT_EQ(scritte[1]["numero"], 3);
    EXPECT_DOUBLE_EQ(scritte[1]["quantita"].get<double>(), -2.52);
    EXPECT_EQ(scritte[0]["salNumero"], 1);
    // SAL 1 takes both at once: 1 + 30 − 2,52.
    EXPECT_DOUBLE_EQ(riga_sal(b, s1["id"], "M")["qtaEseguita"].get<double>(), 28.48);
    EXPECT_EQ(b.query_text("SELECT group_concat(descrizione, '|') FROM (SELECT descrizione FROM "
                           "libretto_misure ORDER BY numero)"),
              "prima|Parete nord|Vano porta");
}

TEST(LibrettoMisure, PagesFollowTheOrderOfWritingAndAreNeverRenumbered) {
    Backend b;
    seed(b);
    std::vector<std::string> ids;
    for (int i = 0; i < 22; ++i)
        ids.push_back(crea(b, riga("2026-03-1" + std::to_string(i % 10), "r" + std::to_string(i),
                                   {{"quantitaDiretta", 1}}))["id"]);
    // The first page full, the 21st line opens the second.
    b.ok("delete_libretto_misura", Json{{"id", ids[3]}}.dump());
    const Json libro = b.ok_json("list_libretto_misure", R"({"computoId":"c"})");
    ASSERT_EQ(libro.size(), 21u);
    EXPECT_EQ(libro[2]["pagina"], 1);
    EXPECT_EQ(libro[3]["numero"], 5);  // the deleted fourth leaves its number
    EXPECT_EQ(libro[18]["pagina"], 1);
    EXPECT_EQ(libro[19]["pagina"], 2);
    EXPECT_EQ(libro[20]["pagina"], 2);
    // Written in any order of dates, listed in the order written.
    EXPECT_EQ(libro[10]["data"], "2026-03-11");
    const Json nuova = crea(b, riga("2026-03-05", "dopo", {{"quantitaDiretta", 1}}));
    EXPECT_EQ(nuova["pagina"], 2);
    EXPECT_EQ(nuova["numero"], 23);
}

TEST(LibrettoMisure, AnIssuedCertificateFreezesTheLinesItBooked) {
    Backend b;
    seed(b);
    const Esempio e = tre_righe(b);
    const Json s1 = sal(b, "2026-03-31");
    stampa(b, s1["id"], "SAL 1.pdf");
    const long long prima = righe_libretto(b);

    const std::string nuova =
        rifiuto_crea(b, riga("2026-03-20", "dimenticata", {{"quantitaDiretta", 1}}));
    EXPECT_NE(nuova.find("SAL n. 1"), std::string::npos) << nuova;
    EXPECT_NE(nuova.find("«SAL 1.pdf»"), std::string::npos) << nuova;
    const std::string cambiata = b.error(
        "update_libretto_misura",
        Json{{"id", e.nord}, {"input", riga("2026-03-10", "Parete nord", {{"quantitaDiretta", 1}})}}
            .dump());
    EXPECT_NE(cambiata.find("«SAL 1.pdf»"), std::string::npos) << cambiata;
    EXPECT_NE(b.error("delete_libretto_misura", Json{{"id", e.porta}}.dump()).find("SAL 1.pdf"),
              std::string::npos);
    // Nor moved into the frozen days.
    EXPECT_NE(b.error("update_libretto_misura",
                      Json{{"id", e.est},
                           {"input", riga("2026-03-15", "Parete est", {{"quantitaDiretta", 1}})}}
                          .dump())
                  .find("SAL 1.pdf"),
              std::string::npos);
    EXPECT_EQ(righe_libretto(b), prima);
    const Json frozen = b.ok_json("list_libretto_misure", R"({"computoId":"c"})");
    EXPECT_TRUE(frozen[0]["congelata"]);
    EXPECT_FALSE(frozen[2]["congelata"]);

    // The later line can still change until SAL 2's certificate, and goes to SAL 2.
    b.ok(
        "update_libretto_misura",
        Json{{"id", e.est},
             {"input", riga("2026-04-12", "Parete est", {{"parti", 1}, {"lung", 5}, {"hpeso", 3}})}}
            .dump());
    const Json s2 = sal(b, "2026-04-30");
    EXPECT_DOUBLE_EQ(riga_sal(b, s2["id"], "M")["qtaEseguita"].get<double>(), 42.48);
    EXPECT_DOUBLE_EQ(riga_sal(b, s1["id"], "M")["qtaEseguita"].get<double>(), 27.48);
    stampa(b, s2["id"], "SAL 2.pdf");
    EXPECT_NE(b.error("delete_libretto_misura", Json{{"id", e.est}}.dump()).find("SAL 2.pdf"),
              std::string::npos);
    crea(b, riga("2026-05-02", "dopo", {{"quantitaDiretta", 1}}));

    // The statement gone, its certificate in the register still keeps the book up to its day.
    b.exec("DELETE FROM sal");
    EXPECT_NE(rifiuto_crea(b, riga("2026-04-20", "x", {{"quantitaDiretta", 1}})).find("SAL 2.pdf"),
              std::string::npos);
}

TEST(LibrettoMisure, AVariantGoesOnWithTheContractsBook) {
    Backend b;
    seed(b);
    tre_righe(b);
    const Json s1 = sal(b, "2026-03-31");
    stampa(b, s1["id"], "SAL 1.pdf");
    const Json variante = b.ok_json("duplicate_computo", R"({"id":"c","variante":true})");
    const std::string v = variante["id"];
    const std::string mv =
        b.query_text("SELECT id FROM righe_computo WHERE computo_id='" + v + "' AND origine_id='M'")
            .value_or("?");
    // A line on the variant's row, in the same book.
    const Json nuova =
        crea(b, riga("2026-04-20", "Parete ovest", {{"quantitaDiretta", 5}}, false, mv), v);
    EXPECT_EQ(nuova["numero"], 4);
    const Json s2 = sal(b, "2026-04-30", v);
    EXPECT_EQ(s2["numero"], 2);
    const Json r = riga_sal(b, s2["id"], mv);
    EXPECT_DOUBLE_EQ(r["qtaEseguita"].get<double>(), 44.48);
    EXPECT_EQ(r["libretto"]["righe"], 4);
    EXPECT_EQ(b.ok_json("list_libretto_misure", Json{{"computoId", v}}.dump()).size(), 4u);
    EXPECT_EQ(b.ok_json("list_libretto_misure", Json{{"computoId", v}}.dump())[2]["salNumero"], 2);
}

// A copy made before the lines were booked: the lines an issued certificate accounted since come
// back with the restore, as it accounted them, and stay frozen; the statement, which the copy
// lacks, is gone, but its certificate in the register still freezes the book up to its day.
TEST(LibrettoMisure, ARestoreKeepsTheLinesOfAnIssuedCertificate) {
    Backend b;
    seed(b);
    const std::string nord =
        crea(b, riga("2026-03-10", "Parete nord", {{"parti", 2}, {"lung", 5}, {"hpeso", 3}}))["id"];
    const Json copia = b.ok_json("copia_sicurezza_in", Json{{"cartella", b.dir / "copie"}}.dump());
    b.ok("update_libretto_misura", Json{{"id", nord},
                                        {"input", riga("2026-03-10", "Parete nord",
                                                       {{"parti", 2}, {"lung", 6}, {"hpeso", 3}})}}
                                       .dump());
    crea(b, riga("2026-03-25", "Vano porta, a detrarre",
                 {{"parti", 1}, {"lung", 1.2}, {"hpeso", 2.1}}, true));
    const Json s1 = sal(b, "2026-03-31");
    stampa(b, s1["id"], "SAL 1.pdf");
    crea(b, riga("2026-04-12", "Parete est", {{"quantitaDiretta", 12}}));

    b.ok("ripristina_copia_sicurezza", Json{{"percorso", copia["file"]}}.dump());
    const Json libro = b.ok_json("list_libretto_misure", R"({"computoId":"c"})");
    ASSERT_EQ(libro.size(), 2u) << libro;
    EXPECT_DOUBLE_EQ(libro[0]["quantita"].get<double>(), 36.0);
    EXPECT_DOUBLE_EQ(libro[1]["quantita"].get<double>(), -2.52);
    EXPECT_TRUE(libro[0]["congelata"]);
    EXPECT_TRUE(libro[1]["congelata"]);
    EXPECT_NE(b.error("delete_libretto_misura", Json{{"id", nord}}.dump()).find("SAL 1.pdf"),
              std::string::npos);
}

// A project backup carries the book, and the copy of a project keeps its lines' pages.
TEST(LibrettoMisure, AProjectBackupCarriesTheBook) {
    Backend b;
    seed(b);
    tre_righe(b);
    const std::string file = (b.dir / "p.tmelproj").string();
    b.ok("export_project_backup", Json{{"projectId", "p"}, {"outPath", file}}.dump());
    const std::string nuovo =
        b.ok_json("import_project_backup", Json{{"inPath", file}}.dump())["id"];
    const std::string c =
        b.query_text("SELECT id FROM computi WHERE project_id='" + nuovo + "' AND titolo='Opere'")
            .value_or("?");
    const Json libro = b.ok_json("list_libretto_misure", Json{{"computoId", c}}.dump());
    ASSERT_EQ(libro.size(), 3u);
    EXPECT_EQ(libro[2]["numero"], 3);
    EXPECT_DOUBLE_EQ(libro[1]["quantita"].get<double>(), -2.52);
    EXPECT_NE(libro[0]["rigaId"], "M");
}

// The book on paper, whole and for one statement: pages as written, each line with its day,
// factors, partial, the row's running total against the contract and the statement that booked
// it, the two signatures at the foot of every page; the Word book the same figures.
// A page of twenty lines each of another row (twenty headings) still ends above the signatures,
// and a line whose description does not fit keeps its figures whole.
TEST(LibrettoMisure, AFullPageOfRowsEndsAboveTheSignatures) {
    Backend b;
    seed(b);
    std::string insert;
    for (int n = 1; n <= 20; ++n) {
        const std::string riga = "V" + std::to_string(n);
        insert +=
            "INSERT INTO righe_computo (computo_id, id, codice, descrizione, um, "
            "prezzo_unitario, qty, posizione) VALUES ('c','" +
            riga + "','" + riga + "','Voce " + riga + "','m',1,10," + std::to_string(n + 2) + ");";
        const std::string descrizione =
            n == 1 ? std::string(300, 'x') : "Tratto " + std::to_string(n);
        insert +=
            "INSERT INTO libretto_misure (id, riga_id, data, descrizione, parti, lung, "
            "hpeso, negativo, numero, pagina, created_at) VALUES ('l" +
            std::to_string(n) + "','" + riga + "','2026-03-10','" + descrizione + "',2,5,3,0," +
            std::to_string(n) + ",1,'t');";
    }
    b.exec(insert);
    const std::filesystem::path pdf = b.dir / "libretto.pdf";
    b.ok("export_libretto_misure_pdf", Json{{"computoId", "c"}, {"outPath", pdf.string()}}.dump());
    const auto parole = pdftest::words_of(pdf);
    const auto ultima = pdftest::find_word(parole, "20.", 1);
    const auto firma = pdftest::find_word(parole, "Direttore", 1);
    ASSERT_TRUE(ultima && firma);
    EXPECT_GT(ultima->bottom_mm, firma->top_mm + 6);
    EXPECT_NE(
        pdftest::line_of(parole, *pdftest::find_word(parole, "V20", 1)).find("a tutto: 30,00"),
        std::string::npos);
    const std::string prima = pdftest::line_of(parole, *pdftest::find_word(parole, "1.", 1));
    EXPECT_NE(prima.find("\u2026"), std::string::npos) << prima;
    EXPECT_NE(prima.find("2,00 \u00d7 5,00 \u00d7 3,00 = 30,00"), std::string::npos) << prima;
}

TEST(LibrettoMisure, TheBookOnPaper) {
    Backend b;
    seed(b);
    tre_righe(b);
    const Json s1 = sal(b, "2026-03-31");
    const std::filesystem::path pdf = b.dir / "libretto.pdf";
    b.ok("export_libretto_misure_pdf", Json{{"computoId", "c"}, {"outPath", pdf.string()}}.dump());
    pdftest::expect_pdfa(pdf);
    const std::string testo = pdftest::text_of(pdf);
    for (const char* atteso :
         {"LIBRETTO DELLE MISURE DEI LAVORI", "Pagina 1", "10/03/2026", "M.1 Muratura (m²)",
          "Parete nord", "2,00 × 5,00 × 3,00 = 30,00", "-1,00 × 1,20 × 2,10 = -2,52",
          "a tutto: 27,48 su 50,00 m²", "a tutto: 39,48 su 50,00 m²", "SAL n. 1",
          "da contabilizzare", "ass. geom. Rossi", "Il Direttore dei Lavori", "L'Esecutore"})
        EXPECT_NE(testo.find(atteso), std::string::npos) << atteso << " in\n" << testo;
    EXPECT_EQ(b.query_text("SELECT tipo FROM documenti_emessi WHERE nome_file='libretto.pdf'"),
              "Libretto delle misure dei lavori");

    const std::filesystem::path solo = b.dir / "libretto SAL 1.pdf";
    b.ok("export_libretto_misure_pdf",
         Json{{"computoId", "c"}, {"salId", s1["id"]}, {"outPath", solo.string()}}.dump());
    const std::string del_sal = pdftest::text_of(solo);
    EXPECT_NE(del_sal.find("Misure contabilizzate nel SAL n. 1"), std::string::npos) << del_sal;
    EXPECT_NE(del_sal.find("Vano porta"), std::string::npos);
    EXPECT_EQ(del_sal.find("Parete est"), std::string::npos);

    const std::filesystem::path word = b.dir / "libretto.docx";
    b.ok("export_libretto_misure_docx",
         Json{{"computoId", "c"}, {"outPath", word.string()}}.dump());
    const std::string letto = docxtest::python_docx(word).dump();
    for (const char* atteso : {"LIBRETTO DELLE MISURE DEI LAVORI", "Pagina 1", "Parete est",
                               "1,00 × 4,00 × 3,00 = 12,00", "a tutto: 39,48 su 50,00 m²",
                               "SAL n. 1", "Il Direttore dei Lavori"})
        EXPECT_NE(letto.find(atteso), std::string::npos) << atteso;
}

}  // namespace libretto_misure_prova
