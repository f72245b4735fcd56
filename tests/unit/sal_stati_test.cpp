// The progress-statement commands through the program's command table on a real database file:
// numbering, the snapshot with its carried-over quantities, the executed quantities, the two
// flags with their refusals, and the subcontractors' quotas.
#include "commands/sal_stati.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "command_test_support.h"
#include "docx_test_support.h"
#include "http_test_support.h"
#include "importi/importi.h"
#include "ipc/rifiuti.h"
#include "pdf_test_support.h"

namespace {

using cmdtest::Backend;

// A project "p" with the bill "c" and its rows (id, price, quantity, position).
void seed_sal_bill(Backend& b, const std::string& rows_sql) {
    b.exec(
        "INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','P','t','t');"
        "INSERT INTO computi (id, project_id, titolo) VALUES ('c','p','Opere');");
    if (!rows_sql.empty())
        b.exec(
            "INSERT INTO righe_computo (computo_id, id, codice, descrizione, um, "
            "prezzo_unitario, qty, posizione) SELECT 'c', * FROM (VALUES " +
            rows_sql + ")");
}

Json add_sal(Backend& b, const std::string& args = R"({"computoId":"c"})") {
    return b.ok_json("create_sal", args);
}

// The rows of a statement as "bill row:executed@price" in position order.
std::string righe(Backend& b, const std::string& sal_id) {
    std::string out;
    for (const Json& r : b.ok_json("list_sal_righe", Json{{"salId", sal_id}}.dump()))
        out += (r["rigaId"].is_null() ? std::string("-") : r["rigaId"].get<std::string>()) + ":" +
               r["qtaEseguita"].dump() + "@" + r["prezzo"].dump() + " ";
    return out;
}

std::string id_riga(Backend& b, const std::string& sal_id, const std::string& riga) {
    return b
        .query_text("SELECT id FROM sal_righe WHERE sal_id='" + sal_id + "' AND riga_id='" + riga +
                    "'")
        .value_or("?");
}

std::string update(Backend& b, const std::string& id, const std::string& qta) {
    return b.ok("update_sal_riga", R"({"id":")" + id + R"(","qtaEseguita":)" + qta + "}");
}

TEST(SalStati, NewStatementIsASnapshotStartingFromThePreviousOne) {
    Backend b;
    seed_sal_bill(b, "('A','A.1','Scavo','m3',2.5,10,0), ('B',NULL,'Rinterro',NULL,3,5,1)");

    const std::string first = b.ok("create_sal", R"({"computoId":"c","data":"2026-05-10"})");
    const Json s1 = Json::parse(first);
    const std::string id1 = s1["id"];
    EXPECT_EQ(id1.size(), 36u);
    EXPECT_EQ(
        first,
        R"({"id":")" + id1 +
            R"(","computoId":"c","numero":1,"data":"2026-05-10","note":null,)"
            R"("recuperoSospeso":false,"partite":true,"createdAt":")" +
            s1["createdAt"].get<std::string>() +
            R"(","importo":0.0,"importoPrecedente":0.0,"anticipazioneAllInizio":0.0,)"
            R"("anticipazioneDaRecuperare":0.0,"certificatoEmesso":null,"contoFinale":{"ammontare":0.0,)"
            R"("anticipazione":null,"acconti":0.0,"daRecuperare":null,"saldo":0.0,"caloSal":0,)"
            R"("calo":0.0,"certificati":[],"cause":[]}})");
    EXPECT_EQ(b.ok("list_sal_righe", Json{{"salId", id1}}.dump()),
              R"([{"id":")" + id_riga(b, id1, "A") + R"(","salId":")" + id1 +
                  R"(","rigaId":"A","codice":"A.1","descrizione":"Scavo","um":"m3","prezzo":2.5,)"
                  R"("qtaTotale":10.0,"qtaEseguita":0.0,"posizione":0,"importo":0.0,)"
                  R"("importoTotale":25.0,"aCorpo":false,"qtaPrecedente":null,"libretto":null},)"
                  R"({"id":")" +
                  id_riga(b, id1, "B") + R"(","salId":")" + id1 +
                  R"(","rigaId":"B","codice":null,"descrizione":"Rinterro","um":null,)"
                  R"("prezzo":3.0,"qtaTotale":5.0,"qtaEseguita":0.0,"posizione":1,"importo":0.0,)"
                  R"("importoTotale":15.0,"aCorpo":false,"qtaPrecedente":null,"libretto":null}])");

    EXPECT_EQ(update(b, id_riga(b, id1, "A"), "4"), "10.0");
    EXPECT_EQ(update(b, id_riga(b, id1, "B"), "5"), "25.0");

    // The bill changes after the first statement: C added, B deleted, A repriced.
    b.exec(
        "INSERT INTO righe_computo (id, computo_id, descrizione, prezzo_unitario, qty, "
        "posizione) VALUES ('C','c','Intonaco',7,2,2)");
    // Certified work stays in the bill; a row deleted by an older version stays in the accounts.
    EXPECT_EQ(b.error("delete_riga", R"({"id":"B"})"),
              "errore: la riga «Rinterro» non si può eliminare: il SAL n. 1 ne ha contabilizzato "
              "dei lavori, che restano nella contabilità. Se non serve più, lasciala senza nuove "
              "quantità");
    b.exec("DELETE FROM righe_computo WHERE id='B'");
    b.ok("update_riga", R"({"id":"A","input":{"codice":"A.1","descrizione":"Scavo","um":"m3",)"
                        R"("qty":10,"prezzoUnitario":3}})");
    const Json s2 = add_sal(b);  // no date: stored NULL
    EXPECT_EQ(s2["numero"], 2);
    EXPECT_TRUE(s2["data"].is_null());
    EXPECT_EQ(s2["importo"], 27);
    EXPECT_TRUE(b.query_text("SELECT data FROM sal WHERE numero=2") == std::nullopt);
    EXPECT_EQ(righe(b, s2["id"]), "A:4.0@3.0 B:5.0@3.0 C:0.0@7.0 ");
    EXPECT_EQ(righe(b, id1), "A:4.0@2.5 B:5.0@3.0 ");
    EXPECT_EQ(b.ok_json("list_sal", R"({"computoId":"c"})")[0]["importo"], 25);

    // A row typed inside a statement is carried as it stands when it holds work, so that no
    // statement starts below the one before; of two copies of one bill row the later read wins.
    const std::string id2 = s2["id"];
    b.exec(
        "INSERT INTO sal_righe (id, sal_id, riga_id, descrizione, prezzo, qta_eseguita, "
        "posizione) VALUES ('x','" +
        id2 + "',NULL,'Extra',1,9,5), ('y','" + id2 + "','C','Doppia',7,6,6)");
    EXPECT_EQ(righe(b, add_sal(b, R"({"computoId":"c","data":null})")["id"]),
              "A:4.0@3.0 B:5.0@3.0 C:6.0@7.0 -:9.0@1.0 ");
}

// Only the last statement can be deleted, so a number comes back only as the highest.
TEST(SalStati, NumbersNeverComeBackExceptTheHighest) {
    struct Case {
        int deleted;
        std::string errore;  // "" when deleted
        int expected_next;
        std::vector<int> listed;
    };
    const Case cases[] = {
        {2,
         "errore: il SAL n. 2 non si può eliminare: lo segue il SAL n. 3. Si elimina solo "
         "l'ultimo SAL del computo; una correzione va nel SAL successivo",
         4,
         {1, 2, 3}},
        {3, "", 3, {1, 2}},
    };
    for (const Case& k : cases) {
        Backend b;
        seed_sal_bill(b, "");
        for (int i = 0; i < 3; ++i) add_sal(b);
        const std::string victim =
            b.query_text("SELECT id FROM sal WHERE numero=" + std::to_string(k.deleted)).value();
        if (k.errore.empty())
            EXPECT_EQ(b.ok("delete_sal", Json{{"id", victim}}.dump()), "null");
        else
            EXPECT_EQ(b.error("delete_sal", Json{{"id", victim}}.dump()), k.errore);
        std::vector<int> listed;
        for (const Json& s : b.ok_json("list_sal", R"({"computoId":"c"})"))
            listed.push_back(s["numero"].get<int>());
        EXPECT_EQ(listed, k.listed) << "deleted " << k.deleted;
        EXPECT_EQ(add_sal(b)["numero"], k.expected_next) << "deleted " << k.deleted;
    }
}

TEST(SalStati, EmptyBillsUnknownIdsAndCascade) {
    Backend b;
    seed_sal_bill(b, "");
    EXPECT_EQ(b.ok("list_sal", R"({"computoId":"c"})"), "[]");
    const Json s = add_sal(b);
    EXPECT_EQ(s["importo"], 0);
    EXPECT_EQ(b.ok("list_sal_righe", Json{{"salId", s["id"]}}.dump()), "[]");
    EXPECT_EQ(b.ok("list_sal", R"({"computoId":"manca"})"), "[]");
    EXPECT_EQ(b.ok("list_sal_righe", R"({"salId":"manca"})"), "[]");
    EXPECT_EQ(b.ok("delete_sal", R"({"id":"manca"})"), "null");

    EXPECT_EQ(b.error("create_sal", R"({"computoId":"manca","data":"2026-01-01"})"),
              "risorsa non trovata: computo manca");
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM sal"), 1);

    b.exec(
        "INSERT INTO righe_computo (id, computo_id, descrizione, prezzo_unitario, qty, "
        "posizione) VALUES ('A','c','Scavo',1,1,0)");
    add_sal(b);
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM sal_righe"), 1);
    EXPECT_EQ(b.ok("delete_computo", R"({"id":"c"})"), "null");
    EXPECT_EQ(
        b.query_int("SELECT COUNT(*) FROM sal") + b.query_int("SELECT COUNT(*) FROM sal_righe"), 0);
}

TEST(SalStati, ExecutedQuantitiesAndTheirRefusals) {
    Backend b;
    seed_sal_bill(b, "('A',NULL,'Uno',NULL,1.005,2,0), ('B',NULL,'Due',NULL,2.005,2,1)");
    const std::string sal = add_sal(b)["id"];
    const std::string a = id_riga(b, sal, "A");
    // Each row rounded to cents first (1.01 + 2.01), then the sum.
    EXPECT_EQ(update(b, a, "1"), "1.01");
    EXPECT_EQ(update(b, id_riga(b, sal, "B"), "1"), "3.02");

    EXPECT_EQ(b.error("update_sal_riga", R"({"id":")" + a + R"(","qtaEseguita":-0.5})"),
              "errore: la quantità contabilizzata non può essere negativa");
    EXPECT_EQ(b.error("update_sal_riga", R"({"id":"manca","qtaEseguita":-0.5})"),
              "errore: la quantità contabilizzata non può essere negativa");
    EXPECT_EQ(b.error("update_sal_riga", R"({"id":"manca","qtaEseguita":1})"),
              "risorsa non trovata: riga sal manca");
    EXPECT_EQ(b.error("update_sal_riga", R"({"id":")" + a + R"(","qtaEseguita":"1"})"),
              "invalid args `qtaEseguita` for command `update_sal_riga`: invalid type: string "
              "\"1\", expected f64");
    EXPECT_EQ(righe(b, sal), "A:1.0@1.005 B:1.0@2.005 ");

    EXPECT_EQ(update(b, a, "9.5"), "11.56");  // above the bill's quantity: accepted
    EXPECT_EQ(update(b, a, "-0.0"), "2.01");  // zero, stored without its sign
    EXPECT_EQ(righe(b, sal), "A:0.0@1.005 B:1.0@2.005 ");
}

TEST(SalStati, FlagsAndTheSuspensionWindow) {
    struct Case {
        const char* data;  // SQL literal
        int pnrr;
        bool sospeso;
        const char* error;  // "" when the call succeeds
    };
    const std::string window =
        "errore: la sospensione del recupero dell'anticipazione è ammessa solo fino al 31 "
        "dicembre 2026 (art. 1-bis del D.L. 107/2026, L. 152/2026): questo stato di avanzamento "
        "è successivo";
    const std::string pnrr =
        "errore: la sospensione del recupero dell'anticipazione non è ammessa per gli interventi "
        "finanziati con risorse PNRR (art. 1-bis del D.L. 107/2026, L. 152/2026): toglilo dal "
        "progetto se non è così";
    const Case cases[] = {
        {"'2026-12-31'", 0, true, ""},
        {"'2026-12-31T10:00'", 0, true, ""},
        {"NULL", 0, true, ""},
        {"'31/1/2027'", 0, true, ""},  // 9 bytes: no date to compare
        {"'2027-01-01'", 0, true, window.c_str()},
        {"'2026-05-01'", 1, true, pnrr.c_str()},
        {"'2027-01-01'", 1, true, window.c_str()},  // the window is checked first
        {"'2027-01-01'", 1, false, ""},             // clearing is always allowed
    };
    for (const Case& k : cases) {
        Backend b;
        seed_sal_bill(b, "");
        b.exec("UPDATE projects SET pnrr=" + std::to_string(k.pnrr));
        const std::string id = add_sal(b)["id"];
        b.exec("UPDATE sal SET data=" + std::string(k.data) +
               ", recupero_sospeso=" + (k.sospeso ? "0" : "1"));
        const std::string args = Json{{"id", id}, {"sospeso", k.sospeso}}.dump();
        const std::string trace = std::string(k.data) + " pnrr " + std::to_string(k.pnrr);
        if (*k.error) {
            EXPECT_EQ(b.error("set_sal_recupero_sospeso", args), k.error) << trace;
            EXPECT_EQ(b.query_int("SELECT recupero_sospeso FROM sal"), 0) << trace;
        } else {
            EXPECT_EQ(b.ok("set_sal_recupero_sospeso", args), "null") << trace;
            EXPECT_EQ(b.ok_json("list_sal", R"({"computoId":"c"})")[0]["recuperoSospeso"],
                      k.sospeso)
                << trace;
        }
    }

    Backend b;
    seed_sal_bill(b, "");
    const std::string id = add_sal(b)["id"];
    for (const char* value : {"true", "false"})
        EXPECT_EQ(b.error("set_sal_recupero_sospeso",
                          std::string(R"({"id":"manca","sospeso":)") + value + "}"),
                  "risorsa non trovata: stato di avanzamento manca");
    EXPECT_EQ(b.error("set_sal_partite", R"({"id":"manca","partite":false})"),
              "risorsa non trovata: stato di avanzamento manca");
    EXPECT_EQ(b.ok("set_sal_partite", Json{{"id", id}, {"partite", false}}.dump()), "null");
    EXPECT_EQ(b.ok_json("list_sal", R"({"computoId":"c"})")[0]["partite"], false);

    // A PNRR flag that cannot be read is an error, never "not PNRR".
    b.exec("ALTER TABLE projects DROP COLUMN pnrr");
    EXPECT_EQ(b.error("set_sal_recupero_sospeso", Json{{"id", id}, {"sospeso", true}}.dump()),
              "errore database: no such column: p.pnrr");
    EXPECT_EQ(b.query_int("SELECT recupero_sospeso FROM sal"), 0);
}

// The date of a statement is the date of the statement, not of its typing: it can be set to a
// real day (or none) until a certificate that may be its own is in the register of issued
// documents, and what reads it (the certificate, the suspension window) follows the stored day.
TEST(SalStati, TheDateCanBeSetUntilItsCertificateIsRecorded) {
    Backend b;
    dbtest::TempDir dir;
    seed_sal_bill(b, "('A','A.1','Scavo','m3',10,10,0)");
    b.exec("UPDATE projects SET anticipazione_pct=20");
    const std::string id = add_sal(b, R"({"computoId":"c","data":"2026-12-20"})")["id"];
    EXPECT_EQ(update(b, id_riga(b, id, "A"), "5"), "50.0");
    EXPECT_EQ(b.ok("set_sal_recupero_sospeso", Json{{"id", id}, {"sospeso", true}}.dump()), "null");
    const auto data = [&](const Json& valore) { return Json{{"id", id}, {"data", valore}}.dump(); };
    const auto sospeso = [&] {
        DbLock lock(*b.app.db);
        return load_dati_sal(lock.conn(), id).value().sospeso;
    };

    for (const auto& [valore, errore] : std::vector<std::pair<std::string, std::string>>{
             {"30/11/2026", "errore: data non valida: «30/11/2026»"},
             {"2026-02-30", "errore: data non valida: «2026-02-30»"},
             {"", "errore: data non valida: «»"},
             // A refusal quotes 200 bytes at most, and what cannot be seen by its code.
             {"2026-11-30" + std::string(1'000'000, 'x'),
              "errore: data non valida: «2026-11-30" + std::string(190, 'x') + "…»"},
             {"2026-11-30\xEF\xBB\xBF", "errore: data non valida: «2026-11-30U+FEFF»"},
         })
        EXPECT_EQ(b.error("set_sal_data", data(valore)), errore) << valore;
    EXPECT_EQ(b.error("set_sal_data", R"({"id":"manca","data":"2026-11-30"})"),
              "risorsa non trovata: stato di avanzamento manca");
    EXPECT_EQ(b.query_text("SELECT data FROM sal"), "2026-12-20");

    // Past the window the stored suspension no longer holds; back inside it holds again.
    EXPECT_EQ(b.ok_json("set_sal_data", data("2027-01-05"))["data"], "2027-01-05");
    EXPECT_FALSE(sospeso());
    EXPECT_EQ(b.ok_json("set_sal_data", data(nullptr))["data"], nullptr);
    EXPECT_EQ(b.ok_json("set_sal_data", data("2026-11-30"))["data"], "2026-11-30");
    EXPECT_TRUE(sospeso());
    const Json elenco = b.ok_json("list_sal", R"({"computoId":"c"})");
    EXPECT_EQ(elenco[0]["data"], "2026-11-30");
    EXPECT_EQ(elenco[0]["anticipazioneDaRecuperare"], 20);  // 20 % of the contract of 100

    const std::filesystem::path pdf = dir / "sal.pdf";
    b.ok("export_sal_pdf", Json{{"salId", id}, {"outPath", pdf.string()}}.dump());
    const std::string testo = pdftest::text_of(pdf);
    EXPECT_TRUE(testo.contains("del 2026-11-30")) << testo;

    // Recorded: the date stays as signed; saving the same date is no change.
    EXPECT_TRUE(b.error("set_sal_data", data("2026-12-01"))
                    .starts_with("errore: la data del SAL n. 1 non si può più cambiare: il "
                                 "certificato di pagamento «sal.pdf», emesso il "));
    EXPECT_EQ(b.ok_json("set_sal_data", data("2026-11-30"))["data"], "2026-11-30");
    EXPECT_EQ(b.query_text("SELECT data FROM sal"), "2026-11-30");

    // A certificate recorded before a statement was made cannot be that statement's.
    b.exec("UPDATE documenti_emessi SET created_at='2000-01-01T00:00:00Z'");
    const std::string id2 = add_sal(b)["id"];
    EXPECT_EQ(b.ok_json("set_sal_data", Json{{"id", id2}, {"data", "2026-12-15"}}.dump())["data"],
              "2026-12-15");
}

// A statement's date is a calendar day that keeps the statements in their order: the same
// checks when it is created and when it is changed, and each refusal names both dates.
TEST(SalStati, DatesAreCalendarDaysInTheStatementsOrder) {
    Backend b;
    seed_sal_bill(b, "");
    const std::string id1 = add_sal(b, R"({"computoId":"c","data":"2026-03-10"})")["id"];
    const std::string id2 = add_sal(b, R"({"computoId":"c","data":"2026-04-10"})")["id"];
    const std::string lunga(300, 'x');
    const std::string prima2 =
        "errore: la data 09/04/2026 viene prima di quella dello stato di avanzamento n. 2 "
        "(10/04/2026)";
    struct Case {
        const char* comando;  // "create" makes statement 3, "set" changes statement 2
        std::string data;
        std::string errore;  // "" when accepted
    };
    const Case cases[] = {
        {"create", "2026-02-30", "errore: data non valida: «2026-02-30»"},
        {"create", "31/12/2026", "errore: data non valida: «31/12/2026»"},
        {"create", lunga, "errore: data non valida: «" + std::string(200, 'x') + "…»"},
        {"create", "2026-04-09", prima2},
        {"create", "2026-04-10", ""},  // the same day as the previous one
        {"set", "2026-02-30", "errore: data non valida: «2026-02-30»"},
        {"set", "2026-03-09",
         "errore: la data 09/03/2026 viene prima di quella dello stato di avanzamento n. 1 "
         "(10/03/2026)"},
        {"set", "2026-04-11",
         "errore: la data 11/04/2026 viene dopo quella dello stato di avanzamento n. 3 "
         "(10/04/2026)"},
        {"set", "2026-03-25", ""},
    };
    for (const Case& k : cases) {
        const bool crea = std::string_view(k.comando) == "create";
        const std::string args = crea ? Json{{"computoId", "c"}, {"data", k.data}}.dump()
                                      : Json{{"id", id2}, {"data", k.data}}.dump();
        const char* comando = crea ? "create_sal" : "set_sal_data";
        if (k.errore.empty())
            EXPECT_EQ(b.ok_json(comando, args)["data"], k.data) << k.comando << " " << k.data;
        else
            EXPECT_EQ(b.error(comando, args), k.errore) << k.comando << " " << k.data;
    }
    EXPECT_EQ(b.query_text("SELECT group_concat(numero || ' ' || data, ', ') FROM (SELECT * "
                           "FROM sal ORDER BY numero)"),
              "1 2026-03-10, 2 2026-03-25, 3 2026-04-10");
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM sal_righe"), 0);

    // A statement without a date does not stand in the way; the nearest dated one does.
    b.ok("set_sal_data", Json{{"id", id2}, {"data", nullptr}}.dump());
    EXPECT_EQ(b.error("set_sal_data", Json{{"id", id1}, {"data", "2026-04-11"}}.dump()),
              "errore: la data 11/04/2026 viene dopo quella dello stato di avanzamento n. 3 "
              "(10/04/2026)");
}

// The advance left after each statement and the final account closing on the last one are the
// figures of the papers: the recovery of the certificates and the final account's amounts.
TEST(SalStati, TheListCarriesTheAdvanceLeftAndTheFinalAccount) {
    Backend b;
    seed_sal_bill(b, "('A',NULL,'Opere',NULL,1,100000,0)");
    b.exec("UPDATE projects SET anticipazione_pct=20");
    const std::string id1 = add_sal(b)["id"];
    update(b, id_riga(b, id1, "A"), "30000");
    // SAL 1's certificate is issued: 29,850.00 less 6,000.00 recovered.
    dbtest::TempDir dir;
    b.ok("export_sal_pdf",
         Json{{"salId", id1}, {"outPath", (dir.path() / "s1.pdf").string()}}.dump());
    const std::string id2 = add_sal(b)["id"];
    update(b, id_riga(b, id2, "A"), "80000");

    const Json elenco = b.ok_json("list_sal", R"({"computoId":"c"})");
    ASSERT_EQ(elenco.size(), 2u);
    // The advance of 20,000.00 less 6,000.00 recovered on SAL 1, then less 10,000.00 on SAL 2.
    EXPECT_EQ(elenco[0]["anticipazioneAllInizio"], 20000);
    EXPECT_EQ(elenco[0]["anticipazioneDaRecuperare"], 14000);
    EXPECT_FALSE(elenco[0].contains("contoFinale"));
    EXPECT_EQ(elenco[1]["anticipazioneAllInizio"], 14000);
    EXPECT_EQ(elenco[1]["anticipazioneDaRecuperare"], 4000);
    // 80,000.00 less the advance of 20,000.00 less the 23,850.00 paid by SAL 1's certificate;
    // 14,000.00 of the advance is recovered by the balance.
    const Json& conto = elenco[1]["contoFinale"];
    EXPECT_EQ(conto["ammontare"], 80000);
    EXPECT_EQ(conto["anticipazione"], 20000);
    EXPECT_EQ(conto["acconti"], 23850);
    EXPECT_EQ(conto["daRecuperare"], 14000);
    EXPECT_EQ(conto["saldo"], 36150);
    EXPECT_EQ(conto["certificati"].dump(),
              R"([{"numero":1,"nomeFile":"s1.pdf","emessoIl":")" +
                  conto["certificati"][0]["emessoIl"].get<std::string>() +
                  R"(","importo":23850.0}])");
    {
        DbLock lock(*b.app.db);
        const ImportiContoFinale carta =
            calc_importi_conto_finale(load_dati_conto_finale(lock.conn(), "c").value());
        EXPECT_EQ(elenco[1]["contoFinale"]["saldo"], carta.saldo);
        EXPECT_EQ(elenco[1]["contoFinale"]["anticipazione"], carta.anticipazione.value());
    }
    // A new statement takes the final account over; without an advance its line is null.
    b.exec("UPDATE projects SET anticipazione_pct=0");
    const Json terzo = add_sal(b);
    EXPECT_EQ(terzo["contoFinale"]["anticipazione"], nullptr);
    // What SAL 1's certificate paid stays what it paid.
    EXPECT_EQ(terzo["contoFinale"]["acconti"], 23850);
    EXPECT_FALSE(b.ok_json("list_sal", R"({"computoId":"c"})")[1].contains("contoFinale"));
}

// A perizia di variante carries the contract bill's accounts on, and the final account deducts
// every issued certificate once. Contract bill "c": Scavo 10 × 100 and Muro 5 × 200 (contract
// 2,000.00, advance 10 % = 200.00). SAL 1 Scavo 5 (500.00): 497.50 − 50.00 recovered = 447.50.
// SAL 2 Scavo 5, Muro 2 (900.00): 895.50 − 497.50 − 40.00 = 358.00. The variant raises Scavo to 12
// and adds NP1 3 × 200; its first SAL is n. 3, carrying 5 and 2: at Scavo 8, NP1 3 (1,800.00) it
// asks 1,791.00 − 895.50 − 90.00 = 805.50 (as a fresh SAL 1 it would ask 1,611.00). SAL 4 at the
// whole variant (2,800.00) recovers only the 20.00 left of the advance: 2,786.00 − 1,791.00 −
// 20.00 = 975.00. The final account: 2,800.00 = 200.00 advance + 447.50 + 358.00 + 805.50 +
// 975.00 + the balance 14.00, the retention.
TEST(SalStati, AVariantCarriesTheAccountsOnAndTheFinalAccountDeductsEachIssuedCertificate) {
    Backend b;
    dbtest::TempDir dir;
    seed_sal_bill(b, "('A','Scavo','Scavo','m3',100,10,0), ('B','Muro','Muro','m2',200,5,1)");
    b.exec("UPDATE projects SET anticipazione_pct=10");
    const auto emetti = [&](const std::string& sal, const std::string& nome) {
        const auto out = dir.path() / nome;
        b.ok(nome.ends_with(".pdf") ? "export_sal_pdf" : "export_sal_docx",
             Json{{"salId", sal}, {"outPath", out.string()}}.dump());
        return out;
    };
    const std::string s1 = add_sal(b)["id"];
    update(b, id_riga(b, s1, "A"), "5");
    emetti(s1, "sal1.pdf");
    const std::string s2 = add_sal(b)["id"];
    update(b, id_riga(b, s2, "B"), "2");
    emetti(s2, "sal2.pdf");

    // Made from the contract bill, tied to it; refused from another project, storing nothing.
    b.exec("INSERT INTO projects (id, name, created_at, updated_at) VALUES ('q','Q','t','t')");
    EXPECT_EQ(b.error("duplicate_computo", R"({"id":"c","variante":true,"projectId":"q"})"),
              "errore: il computo «Opere» è di un altro progetto: la perizia di variante si fa da "
              "un computo di questo progetto");
    const Json v = b.ok_json("duplicate_computo", R"({"id":"c","variante":true,"projectId":"p"})");
    EXPECT_EQ(v["titolo"], "Opere (perizia di variante)");
    EXPECT_EQ(v["varianteDi"], "c");
    const std::string vid = v["id"];
    b.exec("UPDATE righe_computo SET qty=12 WHERE computo_id='" + vid + "' AND codice='Scavo';" +
           "INSERT INTO righe_computo (id, computo_id, codice, descrizione, um, prezzo_unitario, "
           "qty, posizione) VALUES ('NP','" +
           vid + "','NP1','Nuovo prezzo','n',200,3,2)");

    const Json s3 = add_sal(b, Json{{"computoId", vid}}.dump());
    EXPECT_EQ(s3["numero"], 3);
    EXPECT_EQ(s3["importo"], 900);  // Scavo 5 and Muro 2 carried over
    EXPECT_EQ(s3["importoPrecedente"], 900);
    EXPECT_EQ(s3["anticipazioneAllInizio"], 110);
    update(b,
           b.query_text("SELECT id FROM sal_righe WHERE sal_id='" + s3["id"].get<std::string>() +
                        "' AND codice='Scavo'")
               .value(),
           "8");
    update(b, id_riga(b, s3["id"], "NP"), "3");
    const auto pdf3 = emetti(s3["id"], "sal3.pdf");
    const std::string t3 = pdftest::text_of(pdf3);
    EXPECT_TRUE(t3.contains("STATO AVANZAMENTO LAVORI n. 3")) << t3;
    EXPECT_TRUE(t3.contains("Acconti già corrisposti (al netto delle ritenute) - 895,50")) << t3;
    EXPECT_TRUE(t3.contains("ACCONTO DA CORRISPONDERE 805,50")) << t3;

    // The contract bill takes no statement now, and is no more varied from.
    EXPECT_EQ(b.error("create_sal", R"({"computoId":"c"})"),
              "errore: il computo contrattuale non prende nuovi stati di avanzamento: la "
              "contabilità prosegue nella perizia di variante «Opere (perizia di variante)», dal "
              "SAL n. 3");
    EXPECT_EQ(b.error("duplicate_computo", R"({"id":"c","variante":true})"),
              "errore: la contabilità di questo computo prosegue già nella perizia di variante "
              "«Opere (perizia di variante)», dal SAL n. 3: fai la nuova variante da quella");
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM computi"), 2);

    const Json s4 = add_sal(b, Json{{"computoId", vid}}.dump());
    for (const auto& [riga, qta] : {std::pair{"Scavo", "12"}, std::pair{"Muro", "5"}})
        update(b,
               b.query_text("SELECT id FROM sal_righe WHERE sal_id='" +
                            s4["id"].get<std::string>() + "' AND codice='" + riga + "'")
                   .value(),
               qta);
    const Json w4 = docxtest::python_docx(emetti(s4["id"], "sal4.docx"));
    std::string testo4;
    for (const Json& p : docxtest::paragraphs(w4)) testo4 += docxtest::text_of(p) + "\n";
    EXPECT_TRUE(
        testo4.contains("Recupero anticipazione (10%): \u2212\u00A0"
                        "20,00"))
        << testo4;
    EXPECT_TRUE(testo4.contains("Acconto da corrispondere: 975,00")) << testo4;

    // On screen: one balance, the four certificates named, nothing left of the advance; the
    // contract bill's tab closes nothing.
    const Json elenco = b.ok_json("list_sal", Json{{"computoId", vid}}.dump());
    ASSERT_EQ(elenco.size(), 2u);
    const Json& conto = elenco[1]["contoFinale"];
    EXPECT_EQ(conto["ammontare"], 2800);
    EXPECT_EQ(conto["anticipazione"], 200);
    EXPECT_EQ(conto["acconti"], 2586);
    EXPECT_EQ(conto["daRecuperare"], 0);
    EXPECT_EQ(conto["saldo"], 14);
    std::vector<double> pagati;
    for (const Json& c : conto["certificati"]) pagati.push_back(c["importo"]);
    EXPECT_EQ(pagati, (std::vector<double>{447.5, 358, 805.5, 975}));
    EXPECT_EQ(conto["certificati"][3]["nomeFile"], "sal4.docx");
    EXPECT_FALSE(b.ok_json("list_sal", R"({"computoId":"c"})")[1].contains("contoFinale"));

    // On paper, from either bill: the same lines; the register runs over both bills.
    const std::string oggi = b.query_text("SELECT strftime('%d/%m/%Y','now')").value();
    for (const std::string& computo : {std::string("c"), vid}) {
        const auto cf = dir.path() / ("conto-" + computo + ".pdf");
        b.ok("export_conto_finale_pdf",
             Json{{"computoId", computo}, {"outPath", cf.string()}}.dump());
        const std::string t = pdftest::text_of(cf);
        EXPECT_TRUE(
            t.contains("Ammontare del conto finale 2.800,00\n A dedurre l'anticipazione "
                       "corrisposta - 200,00\n A dedurre il certificato di pagamento del "
                       "SAL n. 1 (sal1.pdf, emesso il " +
                       oggi + ") - 447,50"))
            << t;
        EXPECT_TRUE(t.contains("SAL n. 4 (sal4.docx, emesso il " + oggi +
                               ") - 975,00\n RESTA IL "
                               "CREDITO DELL'ESECUTORE (rata di saldo) 14,00"))
            << t;
    }
    const auto cfw = dir.path() / "conto.docx";
    b.ok("export_conto_finale_docx", Json{{"computoId", vid}, {"outPath", cfw.string()}}.dump());
    std::string w;
    for (const Json& p : docxtest::paragraphs(docxtest::python_docx(cfw)))
        w += docxtest::text_of(p) + "\n";
    EXPECT_TRUE(
        w.contains("A dedurre il certificato di pagamento del SAL n. 3 (sal3.pdf, emesso "
                   "il " +
                   oggi +
                   "): \u2212\u00A0"
                   "805,50\n"))
        << w;
    EXPECT_TRUE(w.contains("Resta il credito dell'esecutore (rata di saldo): 14,00")) << w;
    const auto reg = dir.path() / "registro.pdf";
    b.ok("export_registro_pdf", Json{{"salId", s4["id"]}, {"outPath", reg.string()}}.dump());
    const std::string r = pdftest::text_of(reg);
    for (const char* riga : {"1 500,00", "2 900,00", "3 1.800,00", "4 2.800,00"})
        EXPECT_TRUE(r.contains(riga)) << riga << "\n" << r;

    // The certificate of regular execution proposes the balance less the penalty, and says so.
    const Json re =
        b.ok_json("create_certificato", R"({"projectId":"p","tipo":"regolare_esecuzione"})");
    EXPECT_EQ(re["rataSaldo"], 14);
    const auto rep = dir.path() / "re.pdf";
    b.ok("export_certificato_pdf", Json{{"id", re["id"]}, {"outPath", rep.string()}}.dump());
    std::string certificato = pdftest::text_of(rep);
    std::ranges::replace(certificato, '\n', ' ');
    EXPECT_TRUE(
        certificato.contains("La rata di saldo è il saldo del conto finale del computo "
                             "«Opere (perizia di variante)», chiuso sul SAL n. 4 (14,00), "
                             "meno la penale"))
        << certificato;

    // A bill outside the contract gets no statement, and says why, naming the contract's bills
    // (the variant in its contract bill's place); nothing is stored.
    b.exec("INSERT INTO computi (id, project_id, titolo) VALUES ('n','p','Nuovo')");
    const std::string rifiuto = b.error("create_sal", R"({"computoId":"n"})");
    EXPECT_TRUE(
        rifiuto.starts_with("errore: il computo «Nuovo» non fa parte del contratto "
                            "(Opere (perizia di variante))"))
        << rifiuto;
    EXPECT_EQ(rifiuto_noto(rifiuto).value().chiave, "sal.err.fuoriContratto");
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM sal WHERE computo_id='n'"), 0);
}

// The example of a variant without advance: the contract bill's SAL 1 paid Scavo 5 × 100
// (497.50); the variant's first SAL at Scavo 8 plus NP1 3 × 200 asks 1,393.00 − 497.50 = 895.50.
TEST(SalStati, AVariantsFirstStatementDeductsWhatTheContractPaid) {
    Backend b;
    seed_sal_bill(b, "('A','Scavo','Scavo','m3',100,10,0)");
    const std::string s1 = add_sal(b)["id"];
    update(b, id_riga(b, s1, "A"), "5");
    const std::string vid = b.ok_json("duplicate_computo", R"({"id":"c","variante":true})")["id"];
    b.exec(
        "INSERT INTO righe_computo (id, computo_id, codice, descrizione, um, prezzo_unitario, "
        "qty, posizione) VALUES ('NP','" +
        vid + "','NP1','Nuovo prezzo','n',200,3,1)");
    const Json s2 = add_sal(b, Json{{"computoId", vid}}.dump());
    const std::string scavo = b.query_text("SELECT id FROM sal_righe WHERE sal_id='" +
                                           s2["id"].get<std::string>() + "' AND codice='Scavo'")
                                  .value();
    EXPECT_EQ(update(b, scavo, "8"), "800.0");
    EXPECT_EQ(update(b, id_riga(b, s2["id"], "NP"), "3"), "1400.0");
    // Each row's previous quantity is the contract bill's last statement's; a new price has none,
    // nor has the first statement of the account.
    const auto precedenti = [&](const std::string& sal) {
        std::map<std::string, Json> out;
        for (const Json& r : b.ok_json("list_sal_righe", Json{{"salId", sal}}.dump()))
            out[r["codice"]] = r["qtaPrecedente"];
        return out;
    };
    EXPECT_EQ(precedenti(s2["id"]), (std::map<std::string, Json>{{"Scavo", 5}, {"NP1", nullptr}}));
    EXPECT_EQ(precedenti(s1), (std::map<std::string, Json>{{"Scavo", nullptr}}));
    DbLock lock(*b.app.db);
    const DatiSal d = load_dati_sal(lock.conn(), s2["id"].get<std::string>()).value();
    const ImportiCertificato c = calc_importi_certificato(d);
    EXPECT_EQ(d.numero, 2);
    EXPECT_EQ(c.netto, 1393);
    EXPECT_EQ(c.acconti_precedenti, 497.5);
    EXPECT_EQ(c.acconto, 895.5);
}

TEST(SalStati, SubcontractorQuotas) {
    Backend b;
    seed_sal_bill(b,
                  "('r1',NULL,'Uno',NULL,10.01,5,0), ('r2',NULL,'Due',NULL,10.01,5,1),"
                  "('r3',NULL,'Tre',NULL,7,5,2), ('r4',NULL,'Quattro',NULL,5,5,3)");
    const std::string sal = add_sal(b)["id"];
    EXPECT_EQ(b.ok("quote_subappaltatori_sal", Json{{"salId", sal}}.dump()), "[]");

    b.exec(
        "UPDATE projects SET doc_lang='en';"
        "UPDATE sal_righe SET qta_eseguita=CASE riga_id WHEN 'r3' THEN 0 WHEN 'r4' THEN 2 "
        "ELSE 1 END;"
        "INSERT INTO sal_righe (id, sal_id, riga_id, descrizione, prezzo, qta_eseguita) "
        "VALUES ('typed','" +
        sal +
        "',NULL,'In economia',100,1);"
        // id, name, piccola_impresa, inadempimento, su_richiesta, posizione
        "INSERT INTO subappalti (id, project_id, subappaltatore, piccola_impresa, "
        "inadempimento, su_richiesta, posizione) VALUES "
        "('s1','p','Mezzo',0,0,0,0), ('s2','p','Oltre',0,0,0,1), ('s3','p','Zero',0,1,1,2),"
        "('s4','p',' \t ',1,1,0,3), ('s5','p','Cento',0,0,1,4),"
        "('z1','p','Ätna',0,0,0,5), ('z2','p','alfa',0,0,0,6), ('z3','p','Zeta',0,0,0,7),"
        "('z4','p','Beta',0,0,0,8), ('z5','p','Alfa Beta',0,0,0,9), ('z6','p','Alfa',0,0,0,10);"
        "INSERT INTO subappalto_voci (id, subappalto_id, riga_id, quota_pct) VALUES "
        "('v1','s1','r1',50), ('v2','s1','r2',50),"  // 5.01 + 5.01, not 50 % of 20.02
        "('v3','s2','r4',150), ('v4','s2','r3',0), ('v5','s2','r2',-5),"
        "('v6','s3','r3',100),"                         // executed 0: counted, worth 0
        "('v7','s5','r4',10), ('v8','s5','r4',100);");  // the first quota of a row wins
    const std::string expected =
        R"([{"subappaltatore":"Cento","diretto":true,"motivo":"sub.diretto.c","importo":1.0,"righe":1},)"
        R"({"subappaltatore":"Subappaltatore senza nome","diretto":true,"motivo":"sub.diretto.a",)"
        R"("importo":0.0,"righe":0},)"
        R"({"subappaltatore":"Zero","diretto":true,"motivo":"sub.diretto.b","importo":0.0,"righe":1},)"
        R"({"subappaltatore":"Mezzo","diretto":false,"motivo":null,"importo":10.02,"righe":2},)"
        R"({"subappaltatore":"Oltre","diretto":false,"motivo":null,"importo":10.0,"righe":1},)";
    std::string zeros;
    for (const char* name : {"Alfa", "Alfa Beta", "Beta", "Zeta", "alfa", "Ätna"})
        zeros += std::string(R"({"subappaltatore":")") + name +
                 R"(","diretto":false,"motivo":null,"importo":0.0,"righe":0},)";
    zeros.back() = ']';
    // Without a discount each share's figures are its plain amount.
    Json lette = b.ok_json("quote_subappaltatori_sal", Json{{"salId", sal}}.dump());
    for (Json& q : lette) {
        EXPECT_EQ(q["importi"]["netto"], q["importo"]);
        EXPECT_EQ(q["importi"]["lavori"], q["importo"]);
        q.erase("importi");
    }
    EXPECT_EQ(lette, Json::parse(expected + zeros));

    // The shares follow the quantities executed to date, not the increase of the period (the row
    // typed in the statement, 100, is carried on and still left out of the shares).
    const std::string sal2 = add_sal(b)["id"];
    EXPECT_EQ(update(b, id_riga(b, sal2, "r1"), "2"), "140.03");
    const Json quote = b.ok_json("quote_subappaltatori_sal", Json{{"salId", sal2}}.dump());
    EXPECT_EQ(quote[3]["subappaltatore"], "Mezzo");
    EXPECT_EQ(quote[3]["importo"], 15.02);

    EXPECT_EQ(b.error("quote_subappaltatori_sal", R"({"salId":"manca"})"),
              "risorsa non trovata: sal manca");
}

// A statement whose payment certificate is in the register of issued documents keeps what the
// certificate printed: its figures and its switches are refused, naming the certificate and its
// day, and so are those of every statement before it (a later certificate deducts them); only
// the last statement can go; a reprint asks what was issued; what was executed is corrected in
// the next statement.
TEST(SalStati, AnIssuedStatementKeepsWhatItsCertificatePrinted) {
    Backend b;
    dbtest::TempDir dir;
    seed_sal_bill(b, "('A','A.1','Scavo','m3',10,100,0), ('B',NULL,'Rinterro','m3',5,50,1)");
    b.exec(
        "UPDATE projects SET anticipazione_pct=20, rup='Ing. Primo Rup', ente='Comune di Prima'");
    const auto carta = [&](const std::string& sal, const std::string& nome) {
        const auto out = dir.path() / nome;
        EXPECT_EQ(b.ok("export_sal_pdf", Json{{"salId", sal}, {"outPath", out.string()}}.dump()),
                  "null");
        return pdftest::text_of(out);
    };
    const std::string s1 = add_sal(b, R"({"computoId":"c","data":"2026-03-01"})")["id"];
    update(b, id_riga(b, s1, "A"), "10");
    update(b, id_riga(b, s1, "B"), "4");  // 120
    carta(s1, "SAL 1.pdf");
    const std::string s2 = add_sal(b, R"({"computoId":"c","data":"2026-04-01"})")["id"];
    update(b, id_riga(b, s2, "A"), "20");  // 220
    // 220 − 1,10 retention − 119,40 paid − 20,00 recovery (20 % of 100) = 79,50.
    const std::string emesso = carta(s2, "SAL 2.pdf");
    EXPECT_TRUE(emesso.contains("79,50")) << emesso;
    const std::string s3 = add_sal(b, R"({"computoId":"c","data":"2026-05-01"})")["id"];

    const std::string giorno_iso =
        b.query_text("SELECT substr(MAX(created_at),1,10) FROM documenti_emessi").value();
    const std::string giorno =
        giorno_iso.substr(8, 2) + "/" + giorno_iso.substr(5, 2) + "/" + giorno_iso.substr(0, 4);
    const auto bloccato = [&](int sal, const std::string& file) {
        return "errore: il SAL n. " + std::to_string(sal) +
               " non si può più cambiare: il certificato di pagamento «" + file + "», emesso il " +
               giorno +
               ", è annotato nel registro dei documenti emessi e ne stampa le cifre. Una "
               "correzione di quanto eseguito va nel SAL successivo";
    };
    struct Rifiutato {
        const char* comando;
        Json argomenti;
        std::string errore;
    };
    const Rifiutato rifiutati[] = {
        {"update_sal_riga",
         {{"id", id_riga(b, s2, "A")}, {"qtaEseguita", 21}},
         bloccato(2, "SAL 2.pdf")},
        {"update_sal_riga",
         {{"id", id_riga(b, s2, "B")}, {"qtaEseguita", 4.5}},
         bloccato(2, "SAL 2.pdf")},
        // SAL 1's own certificate is named; SAL 2's deducts it too.
        {"update_sal_riga",
         {{"id", id_riga(b, s1, "A")}, {"qtaEseguita", 0}},
         bloccato(1, "SAL 1.pdf")},
        {"set_sal_recupero_sospeso", {{"id", s2}, {"sospeso", true}}, bloccato(2, "SAL 2.pdf")},
        {"set_sal_partite", {{"id", s1}, {"partite", false}}, bloccato(1, "SAL 1.pdf")},
        {"set_sal_data",
         {{"id", s2}, {"data", "2026-04-02"}},
         "errore: la data del SAL n. 2 non si può più cambiare: il certificato di pagamento «SAL "
         "2.pdf», emesso il " +
             giorno + ", è annotato nel registro dei documenti emessi e la stampa"},
        {"delete_sal",
         {{"id", s1}},
         "errore: il SAL n. 1 non si può eliminare: lo segue il SAL n. 2. Si elimina solo "
         "l'ultimo SAL del computo; una correzione va nel SAL successivo"},
        {"delete_sal",
         {{"id", s2}},
         "errore: il SAL n. 2 non si può eliminare: lo segue il SAL n. 3. Si elimina solo "
         "l'ultimo SAL del computo; una correzione va nel SAL successivo"},
        {"delete_riga",
         {{"id", "A"}},
         "errore: la riga «A.1» non si può eliminare: il SAL n. 3 ne ha contabilizzato dei "
         "lavori, che restano nella contabilità. Se non serve più, lasciala senza nuove quantità"},
    };
    for (const Rifiutato& r : rifiutati)
        EXPECT_EQ(b.error(r.comando, r.argomenti.dump()), r.errore) << r.comando << r.argomenti;
    EXPECT_EQ(righe(b, s1), "A:10.0@10.0 B:4.0@5.0 ");
    EXPECT_EQ(righe(b, s2), "A:20.0@10.0 B:4.0@5.0 ");
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM sal"), 3);
    // Saving what is stored is no change, and is not refused.
    EXPECT_EQ(b.ok("set_sal_partite", Json{{"id", s1}, {"partite", true}}.dump()), "null");

    // The interface words the refusal itself, the day as an ISO day it writes its own way.
    const auto noto = rifiuto_noto(bloccato(2, "SAL 2.pdf"));
    ASSERT_TRUE(noto);
    EXPECT_EQ(noto->chiave, "sal.err.certificato");
    EXPECT_EQ(noto->argomenti, (std::vector<std::string>{"2", "SAL 2.pdf", giorno_iso}));

    // The statements read the certificate that freezes them; the last one is free.
    const Json elenco = b.ok_json("list_sal", R"({"computoId":"c"})");
    EXPECT_EQ(elenco[0]["certificatoEmesso"]["nomeFile"], "SAL 1.pdf");
    EXPECT_EQ(elenco[1]["certificatoEmesso"]["nomeFile"], "SAL 2.pdf");
    EXPECT_EQ(elenco[1]["certificatoEmesso"]["emessoIl"].get<std::string>().substr(0, 10),
              giorno_iso);
    EXPECT_TRUE(elenco[2]["certificatoEmesso"].is_null());

    // A correction goes into the next statement; a reprint asks what was issued.
    EXPECT_EQ(update(b, id_riga(b, s3, "A"), "21"), "230.0");
    EXPECT_EQ(carta(s2, "SAL 2 ristampa.pdf"), emesso);

    // The project's advance and retention percentages and its funding stay as the certificates
    // applied them; its header may change, and only what was not issued prints the new one.
    const auto progetto = [](double anticipazione, const char* rup, const char* ente) {
        return Json{
            {"id", "p"},
            {"input",
             {{"name", "P"}, {"anticipazionePct", anticipazione}, {"rup", rup}, {"ente", ente}}}}
            .dump();
    };
    const std::string aliquote_bloccate =
        "errore: anticipazione, ritenuta, PNRR e ribasso non si cambiano più: li ha applicati il "
        "certificato di pagamento «SAL 1.pdf», emesso il " +
        giorno + ", e ogni SAL successivo li ripete";
    EXPECT_EQ(b.error("update_project", progetto(10, "Ing. Primo Rup", "Comune di Prima")),
              aliquote_bloccate);
    EXPECT_EQ(b.error("update_project",
                      Json{{"id", "p"},
                           {"input", {{"name", "P"}, {"anticipazionePct", 20}, {"ritenutaPct", 2}}}}
                          .dump()),
              aliquote_bloccate);
    EXPECT_EQ(b.error("update_project",
                      Json{{"id", "p"},
                           {"input", {{"name", "P"}, {"anticipazionePct", 20}, {"pnrr", true}}}}
                          .dump()),
              aliquote_bloccate);
    const auto noto_progetto = rifiuto_noto(aliquote_bloccate);
    ASSERT_TRUE(noto_progetto);
    EXPECT_EQ(noto_progetto->chiave, "prog.err.certificatoEmesso");
    EXPECT_EQ(noto_progetto->argomenti, (std::vector<std::string>{"SAL 1.pdf", giorno_iso}));
    EXPECT_EQ(b.query_int("SELECT anticipazione_pct FROM projects"), 20);
    b.ok("update_project", progetto(20, "Ing. Secondo Rup", "Comune di Poi"));
    const std::string ristampa = carta(s2, "SAL 2 con nuova intestazione.pdf");
    EXPECT_EQ(ristampa, emesso);
    EXPECT_TRUE(ristampa.contains("Ing. Primo Rup") && ristampa.contains("Comune di Prima"))
        << ristampa;
    const std::string nuovo = carta(s3, "SAL 3 bozza.pdf");
    EXPECT_TRUE(nuovo.contains("Ing. Secondo Rup") && nuovo.contains("Comune di Poi")) << nuovo;
    b.exec("DELETE FROM documenti_emessi WHERE nome_file='SAL 3 bozza.pdf'");

    // The last statement whose certificate was issued can go (the interface asks first), and
    // the register keeps its certificate; the statement made next is free, under the next number.
    carta(s3, "SAL 3.pdf");
    EXPECT_EQ(b.ok("delete_sal", Json{{"id", s3}, {"conferma", true}}.dump()), "null");
    const Json s4 = add_sal(b);
    EXPECT_EQ(s4["numero"], 4);
    EXPECT_EQ(update(b, id_riga(b, s4["id"], "A"), "22"), "240.0");
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM documenti_emessi"), 5);
}

// Certified work never leaves the accounts, and a new statement never starts below the one
// before; a statement worth less than the previous one says why on paper.
TEST(SalStati, CertifiedWorkStaysAndNoStatementStartsBelowThePrevious) {
    Backend b;
    dbtest::TempDir dir;
    seed_sal_bill(b, "('A','A.1','Scavo','m3',10,100,0), ('B',NULL,'Rinterro','m3',5,50,1)");
    b.exec("UPDATE projects SET anticipazione_pct=20");
    const std::string s1 = add_sal(b)["id"];
    update(b, id_riga(b, s1, "A"), "10");
    // An uncertified row may go; a certified one names its statement.
    EXPECT_EQ(b.ok("delete_riga", R"({"id":"B"})"), "null");
    EXPECT_EQ(b.error("delete_riga", R"({"id":"A"})"),
              "errore: la riga «A.1» non si può eliminare: il SAL n. 1 ne ha contabilizzato dei "
              "lavori, che restano nella contabilità. Se non serve più, lasciala senza nuove "
              "quantità");

    // A lower price in the bill would take certified work below what was accounted.
    b.ok("update_riga", R"({"id":"A","input":{"codice":"A.1","descrizione":"Scavo","um":"m3",)"
                        R"("qty":100,"prezzoUnitario":9}})");
    EXPECT_EQ(b.error("create_sal", R"({"computoId":"c"})"),
              "errore: il nuovo SAL partirebbe sotto il SAL n. 1: la riga «A.1» varrebbe meno di "
              "quanto già contabilizzato, perché nel computo ne sono cambiati il prezzo o la "
              "quantità. Riporta la riga ai valori contabilizzati e registra la modifica con una "
              "nuova voce");
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM sal"), 1);
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM sal_righe"), 2);
    b.ok("update_riga", R"({"id":"A","input":{"codice":"A.1","descrizione":"Scavo","um":"m3",)"
                        R"("qty":100,"prezzoUnitario":10}})");
    const Json s2 = add_sal(b);
    EXPECT_EQ(s2["importo"], 100);

    // Quantities written lower than the previous statement's. Closing here with no certificate
    // issued, the advance not yet recovered is what makes the balance negative.
    update(b, id_riga(b, s2["id"], "A"), "4");
    const auto conto = [&](const char* nome) {
        const auto cf = dir.path() / nome;
        b.ok("export_conto_finale_pdf", Json{{"computoId", "c"}, {"outPath", cf.string()}}.dump());
        return pdftest::text_of(cf);
    };
    const std::string prima = conto("conto1.pdf");
    EXPECT_TRUE(prima.contains("RESTA IL CREDITO DELL'ESECUTORE (rata di saldo) -160,00")) << prima;
    EXPECT_TRUE(
        prima.contains("vi si recupera l'anticipazione che i certificati non hanno ancora "
                       "recuperato (200,00)"))
        << prima;
    EXPECT_FALSE(prima.contains("quantità progressive sono scese")) << prima;

    // The papers say why the recovery and the payment are negative; the Word file keeps its label
    // on the payment and the PDF's sentence after it.
    const auto out = dir.path() / "sal2.pdf";
    b.ok("export_sal_pdf", Json{{"salId", s2["id"]}, {"outPath", out.string()}}.dump());
    const std::string testo = pdftest::text_of(out);
    EXPECT_TRUE(testo.contains("Importi negativi: questo stato vale meno del precedente")) << testo;
    const auto word = dir.path() / "sal2.docx";
    b.ok("export_sal_docx", Json{{"salId", s2["id"]}, {"outPath", word.string()}}.dump());
    std::vector<std::string> righe_word;
    for (const Json& p : docxtest::paragraphs(docxtest::python_docx(word)))
        righe_word.push_back(docxtest::text_of(p));
    const auto acconto = std::ranges::find(righe_word, "Acconto da corrispondere: -47,70");
    ASSERT_NE(acconto, righe_word.end());
    EXPECT_EQ(*std::next(acconto),
              "Importi negativi: questo stato vale meno del precedente, le sue quantità "
              "progressive sono più basse.");

    // Both certificates issued: 40,00 − 200,00 − 79,50 + 47,70 (SAL 2's payment is owed back);
    // the works went below SAL 1, already paid, and 192,00 of the advance is still to recover.
    b.ok("export_sal_pdf",
         Json{{"salId", s1}, {"outPath", (dir.path() / "sal1.pdf").string()}}.dump());
    const std::string dopo = conto("conto2.pdf");
    EXPECT_TRUE(dopo.contains("SAL n. 2 (sal2.")) << dopo;
    EXPECT_TRUE(dopo.contains(") + 47,70\n")) << dopo;
    EXPECT_TRUE(dopo.contains("RESTA IL CREDITO DELL'ESECUTORE (rata di saldo) -191,80")) << dopo;
    EXPECT_TRUE(dopo.contains("valgono 60,00 meno di quelli del SAL n. 1, già pagato")) << dopo;
    EXPECT_TRUE(dopo.contains("(192,00)")) << dopo;
}

// A bill's quantity stored through the commands holds at most three decimals, as its field does.
TEST(SalStati, QuantitiesHoldThreeDecimalsThroughTheCommands) {
    Backend b;
    dbtest::TempDir dir;
    seed_sal_bill(b, "('A','A.1','Scavo','m3',0.1,1,0), ('B',NULL,'Rinterro','m3',0.2,1,1)");
    const std::string sal = add_sal(b)["id"];
    const auto rifiuto = [](const std::string& testo) {
        return "errore: «" + testo +
               "» ha più di 3 decimali, quanti ne tiene una quantità: il campo torna al valore "
               "precedente";
    };
    const std::string riga = R"("descrizione":"Getto","prezzoUnitario":2,"qty":)";
    struct Caso {
        const char* comando;
        std::string argomenti;
        std::string errore;  // "" when accepted
    };
    const Caso casi[] = {
        {"create_riga", R"({"computoId":"c","input":{)" + riga + "1.2345}}", rifiuto("1.2345")},
        {"create_riga", R"({"computoId":"c","input":{)" + riga + "0.0001}}", rifiuto("0.0001")},
        {"create_riga", R"({"computoId":"c","input":{)" + riga + "1.234}}", ""},
        {"update_riga", R"({"id":"A","input":{)" + riga + "2.5001}}", rifiuto("2.5001")},
        {"update_riga", R"({"id":"A","input":{)" + riga + "1e3}}", ""},
        {"update_sal_riga", R"({"id":")" + id_riga(b, sal, "A") + R"(","qtaEseguita":1})", ""},
        {"update_sal_riga", R"({"id":")" + id_riga(b, sal, "A") + R"(","qtaEseguita":1.2345})",
         rifiuto("1.2345")},
        {"update_sal_riga", R"({"id":")" + id_riga(b, sal, "A") + R"(","percentuale":50})",
         "errore: la percentuale eseguita si indica solo per le righe di un computo a corpo"},
    };
    for (const Caso& c : casi) {
        if (c.errore.empty())
            b.ok(c.comando, c.argomenti);
        else
            EXPECT_EQ(b.error(c.comando, c.argomenti), c.errore) << c.argomenti;
    }
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM righe_computo WHERE qty=1.234"), 1);
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM righe_computo"), 3);

    // The register's workbook holds the printed total, not 0.1 + 0.2's binary residue.
    update(b, id_riga(b, sal, "B"), "1");
    const auto xlsx = dir.path() / "registro.xlsx";
    b.ok("export_registro_xlsx", Json{{"salId", sal}, {"outPath", xlsx.string()}}.dump());
    const Json celle = docxtest::openpyxl(xlsx)["cells"];
    bool trovato = false;
    for (const auto& [nome, cella] : celle.items())
        if (cella["v"] == "Totale") {
            const std::string accanto = "G" + nome.substr(1);
            EXPECT_EQ(celle[accanto]["v"].dump(), "0.3") << celle.dump();
            trovato = true;
        }
    EXPECT_TRUE(trovato) << celle.dump();

    // A lump-sum row takes its percentage at four decimals, as its field does, and keeps the
    // exact quantity it stands for: 12.3456 % of 7 is 0.864192, read back as 12.3456 %.
    b.ok("set_computo_a_corpo", R"({"id":"c","aCorpo":true})");
    b.exec("UPDATE sal_righe SET qta_totale=7 WHERE riga_id='A'");
    const std::string a = id_riga(b, sal, "A");
    EXPECT_EQ(b.error("update_sal_riga", Json{{"id", a}, {"percentuale", 12.34567}}.dump()),
              "errore: «12.34567» ha più di 4 decimali, quanti ne tiene una quantità: il campo "
              "torna al valore precedente");
    EXPECT_EQ(b.error("update_sal_riga", Json{{"id", a}, {"percentuale", -1}}.dump()),
              "errore: la percentuale eseguita non può essere negativa");
    b.ok("update_sal_riga", Json{{"id", a}, {"percentuale", 12.3456}}.dump());
    EXPECT_EQ(b.query_text("SELECT qta_eseguita FROM sal_righe WHERE id='" + a + "'"), "0.864192");
    EXPECT_EQ(percentuale_corpo(0.864192, 7), 12.3456);
}

// The same commands as the browser front serves them, in its {"ok"}/{"err"} envelope.
TEST(SalStati, BrowserFrontAnswersTheSameValues) {
    Backend b;
    seed_sal_bill(b, "('A',NULL,'Scavo',NULL,1.005,2,0)");
    httptest::Front front(b.app);
    auto post = [&](const std::string& command, const std::string& body) {
        return front.post(command, body);
    };

    const Json created = Json::parse(post("create_sal", R"({"computoId":"c","data":null})"));
    const std::string sal = created["ok"]["id"];
    EXPECT_EQ(post("list_sal", R"({"computoId":"c"})"), R"({"ok":[)" + created["ok"].dump() + "]}");
    const std::string riga = id_riga(b, sal, "A");
    EXPECT_EQ(post("update_sal_riga", R"({"id":")" + riga + R"(","qtaEseguita":3})"),
              R"({"ok":3.02})");
    EXPECT_EQ(post("update_sal_riga", R"({"id":")" + riga + R"(","qtaEseguita":-1})"),
              R"({"err":"errore: la quantità contabilizzata non può essere negativa"})");
    EXPECT_EQ(post("quote_subappaltatori_sal", R"({"salId":")" + sal + R"("})"), R"({"ok":[]})");
    // A refusal the interface words itself carries its dictionary key and arguments.
    EXPECT_EQ(post("set_sal_data", R"({"id":")" + sal + R"(","data":"2026-02-30"})"),
              R"({"err":"errore: data non valida: «2026-02-30»","chiave":"sal.err.dataNonValida",)"
              R"("argomenti":["2026-02-30"]})");
    post("set_sal_data", R"({"id":")" + sal + R"(","data":"2026-05-10"})");
    EXPECT_EQ(post("create_sal", R"({"computoId":"c","data":"2026-05-09"})"),
              R"j({"err":"errore: la data 09/05/2026 viene prima di quella dello stato di )j"
              R"j(avanzamento n. 1 (10/05/2026)","chiave":"sal.err.primaDelPrecedente",)j"
              R"j("argomenti":["2026-05-09","1","2026-05-10"]})j");
}

}  // namespace
