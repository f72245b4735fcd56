// The one guard of what was issued, through the program's command table on a real database file:
// every command that writes into the tables an issued payment certificate prints from either is
// refused naming the certificate, or leaves every issued certificate printing again as issued;
// the tie between a certificate and its statement is the statement's identity; a restore keeps
// every issued paper in the register and says beforehand which ones the copy lacks.
#include "export/guardia_emessi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "command_test_support.h"
#include "ipc/rifiuti.h"
#include "pdf_test_support.h"

namespace {

using cmdtest::Backend;

// A project "p" with the measured bill "c": rows A (10 €, 100 m3), B (5 €, 50 m3) and C (2 €,
// 10 m3, never executed); the subcontract "s" holds half of row A. SAL 1 (A 10, B 4) and SAL 2
// (A 20) have their certificates issued; SAL 3 (A 25) has none.
struct Emessi {
    std::string s1, s2, s3;
    std::string carta1, carta2;  // the text of the issued certificates
};

std::string id_riga(Backend& b, const std::string& sal, const std::string& riga) {
    return b
        .query_text("SELECT id FROM sal_righe WHERE sal_id='" + sal + "' AND riga_id='" + riga +
                    "'")
        .value_or("?");
}

void esegue(Backend& b, const std::string& sal, const std::string& riga, double qta) {
    b.ok("update_sal_riga", Json{{"id", id_riga(b, sal, riga)}, {"qtaEseguita", qta}}.dump());
}

std::string stampa(Backend& b, const std::string& sal, const std::string& nome) {
    const std::filesystem::path out = b.dir / nome;
    b.ok("export_sal_pdf", Json{{"salId", sal}, {"outPath", out.string()}}.dump());
    return pdftest::text_of(out);
}

std::string nuovo_sal(Backend& b, const std::string& data) {
    return b.ok_json("create_sal", Json{{"computoId", "c"}, {"data", data}}.dump())["id"];
}

// With `ribasso`, the project's contract has a tender discount of 10 % with labour out of it.
Emessi seed(Backend& b, bool ribasso = false) {
    b.exec(
        "INSERT INTO projects (id, name, created_at, updated_at, anticipazione_pct) VALUES "
        "('p','P','t','t',20);"
        "INSERT INTO computi (id, project_id, titolo) VALUES ('c','p','Opere');"
        "INSERT INTO righe_computo (computo_id, id, codice, descrizione, um, prezzo_unitario, qty, "
        "posizione) VALUES ('c','A','A.1','Scavo','m3',10,100,0), "
        "('c','B','B.1','Rinterro','m3',5,50,1), ('c','C','C.1','Drenaggio','m3',2,10,2);"
        "INSERT INTO subappalti (id, project_id, subappaltatore, piccola_impresa, posizione) "
        "VALUES ('s','p','Edil Sub',1,0);"
        "INSERT INTO subappalto_voci (id, subappalto_id, riga_id, quota_pct) VALUES "
        "('v','s','A',50);");
    if (ribasso)
        b.exec(
            "UPDATE projects SET ribasso_pct=10, manodopera_senza_ribasso=1; "
            "UPDATE righe_computo SET incidenza_mdo=30;");
    Emessi e;
    e.s1 = nuovo_sal(b, "2026-03-01");
    esegue(b, e.s1, "A", 10);
    esegue(b, e.s1, "B", 4);
    e.carta1 = stampa(b, e.s1, "SAL 1.pdf");
    e.s2 = nuovo_sal(b, "2026-04-01");
    esegue(b, e.s2, "A", 20);
    e.carta2 = stampa(b, e.s2, "SAL 2.pdf");
    e.s3 = nuovo_sal(b, "2026-05-01");
    esegue(b, e.s3, "A", 25);
    return e;
}

// Every command of the table that writes into a statement, its rows, the bill, the project's
// percentages or the subcontracts, once with a change an issued certificate printed (refused,
// the key of the refusal given) and, where the command has one, once with a change it did not
// print (taken). Either way both certificates print again as issued.
TEST(GuardiaEmessi, EveryWriteLeavesTheIssuedCertificatesAsIssued) {
    struct Caso {
        const char* comando;
        std::function<Json(const Emessi&, Backend&)> argomenti;
        const char* rifiuto;  // the dictionary key; "" when the command is taken
    };
    const auto riga = [](const char* sal_di, const char* r, double q) {
        return [=](const Emessi& e, Backend& b) {
            const std::string& sal = std::string(sal_di) == "1"   ? e.s1
                                     : std::string(sal_di) == "2" ? e.s2
                                                                  : e.s3;
            return Json{{"id", id_riga(b, sal, r)}, {"qtaEseguita", q}};
        };
    };
    const auto subappalto = [](const char* nome, bool piccola) {
        return [=](const Emessi&, Backend&) {
            return Json{{"id", "s"},
                        {"input",
                         {{"subappaltatore", nome},
                          {"piccolaImpresa", piccola},
                          {"inadempimento", false},
                          {"suRichiesta", false},
                          {"contrattoEstremi", "rep. 12"},
                          {"autorizzazione", ""},
                          {"note", ""}}}};
        };
    };
    const auto progetto = [](double anticipazione, const char* rup) {
        return [=](const Emessi&, Backend&) {
            return Json{
                {"id", "p"},
                {"input", {{"name", "P"}, {"anticipazionePct", anticipazione}, {"rup", rup}}}};
        };
    };
    const auto riga_computo = [](double prezzo) {
        return [=](const Emessi&, Backend&) {
            return Json{{"id", "A"},
                        {"input",
                         {{"codice", "A.1"},
                          {"descrizione", "Scavo"},
                          {"um", "m3"},
                          {"qty", 100},
                          {"prezzoUnitario", prezzo}}}};
        };
    };
    const auto fisso = [](Json j) { return [=](const Emessi&, Backend&) { return j; }; };
    const auto sal = [](int n, Json resto) {
        return [=](const Emessi& e, Backend&) {
            Json j = resto;
            j["id"] = n == 1 ? e.s1 : n == 2 ? e.s2 : e.s3;
            return j;
        };
    };
    const Caso casi[] = {
        {"update_sal_riga", riga("1", "A", 11), "sal.err.certificato"},
        {"update_sal_riga", riga("2", "B", 5), "sal.err.certificato"},
        {"update_sal_riga", riga("3", "B", 6), ""},
        {"set_sal_recupero_sospeso", sal(2, {{"sospeso", true}}), "sal.err.certificato"},
        {"set_sal_partite", sal(1, {{"partite", false}}), "sal.err.certificato"},
        {"set_sal_partite", sal(3, {{"partite", false}}), ""},
        {"set_sal_data", sal(2, {{"data", "2026-04-02"}}), "sal.err.dataCertificata"},
        {"set_sal_data", sal(3, {{"data", "2026-05-02"}}), ""},
        {"delete_sal", sal(2, {}), "sal.err.nonUltimo"},
        {"delete_sal", sal(3, {}), ""},
        {"create_sal", fisso({{"computoId", "c"}}), ""},
        {"set_computo_a_corpo", fisso({{"id", "c"}, {"aCorpo", true}}), "comp.err.certificato"},
        {"set_computo_a_corpo", fisso({{"id", "c"}, {"aCorpo", false}}), ""},
        {"set_computo_nel_qe", fisso({{"id", "c"}, {"nelQe", false}}), ""},
        {"update_computo", fisso({{"id", "c"}, {"input", {{"titolo", "Altre opere"}}}}), ""},
        {"delete_computo", fisso({{"id", "c"}}), "comp.err.certificato"},
        {"update_riga", riga_computo(12), ""},
        {"delete_riga", fisso({{"id", "A"}}), "comp.err.rigaContabilizzata"},
        {"delete_riga", fisso({{"id", "C"}}), ""},
        {"update_project", progetto(10, ""), "prog.err.certificatoEmesso"},
        {"update_project", progetto(20, "Ing. Nuovo Rup"), ""},
        {"update_project",
         fisso({{"id", "p"},
                {"input", {{"name", "P"}, {"anticipazionePct", 20}, {"ribassoPct", 12.5}}}}),
         "prog.err.certificatoEmesso"},
        {"update_project",
         fisso({{"id", "p"},
                {"input",
                 {{"name", "P"}, {"anticipazionePct", 20}, {"manodoperaSenzaRibasso", true}}}}),
         "prog.err.certificatoEmesso"},
        {"update_subappalto", subappalto("Altra Sub", true), "sub.err.certificato"},
        {"update_subappalto", subappalto("Edil Sub", false), "sub.err.certificato"},
        {"update_subappalto", subappalto("Edil Sub", true), ""},
        {"delete_subappalto", fisso({{"id", "s"}}), "sub.err.certificato"},
        {"set_voce_subappalto", fisso({{"subappaltoId", "s"}, {"rigaId", "A"}, {"quotaPct", 100}}),
         "sub.err.certificato"},
        {"set_voce_subappalto",
         fisso({{"subappaltoId", "s"}, {"rigaId", "A"}, {"quotaPct", nullptr}}),
         "sub.err.certificato"},
        {"set_voce_subappalto", fisso({{"subappaltoId", "s"}, {"rigaId", "B"}, {"quotaPct", 30}}),
         "sub.err.certificato"},
        {"set_voce_subappalto", fisso({{"subappaltoId", "s"}, {"rigaId", "C"}, {"quotaPct", 30}}),
         ""},
        {"delete_project", fisso({{"id", "p"}}), "prog.err.eliminaEmessi"},
    };
    for (const Caso& caso : casi) {
        Backend b;
        const Emessi e = seed(b);
        const std::string args = caso.argomenti(e, b).dump();
        const std::string dove = std::string(caso.comando) + " " + args;
        if (*caso.rifiuto == '\0') {
            b.ok(caso.comando, args);
        } else {
            const std::string errore = b.error(caso.comando, args);
            EXPECT_NE(errore.find("SAL "), std::string::npos) << dove << ": " << errore;
            if (std::string(caso.rifiuto) == "prog.err.eliminaEmessi") {
                EXPECT_TRUE(errore.contains("«SAL 1.pdf»") && errore.contains("«SAL 2.pdf»"))
                    << errore;
            } else {
                const auto noto = rifiuto_noto(errore);
                ASSERT_TRUE(noto) << dove << ": " << errore;
                EXPECT_EQ(noto->chiave, caso.rifiuto) << dove << ": " << errore;
            }
        }
        EXPECT_EQ(stampa(b, e.s1, "SAL 1 ristampa.pdf"), e.carta1) << dove;
        EXPECT_EQ(stampa(b, e.s2, "SAL 2 ristampa.pdf"), e.carta2) << dove;
    }
}

// Under a tender discount a certified row's safety flag and labour share decide what the
// discount was taken on: they are refused; its price and text are not, and a row no certificate
// executed takes any change.
TEST(GuardiaEmessi, UnderADiscountACertifiedRowKeepsItsSafetyAndLabour) {
    struct Caso {
        const char* riga;
        bool sicurezza;
        double incidenza;
        double prezzo;
        const char* rifiuto;  // "" when taken
    };
    const Caso casi[] = {
        {"A", true, 30, 10, "comp.err.rigaRibassata"},
        {"A", false, 45, 10, "comp.err.rigaRibassata"},
        {"B", true, 30, 5, "comp.err.rigaRibassata"},
        {"A", false, 30, 12, ""},
        {"C", true, 60, 2, ""},
    };
    for (const Caso& caso : casi) {
        Backend b;
        const Emessi e = seed(b, true);
        const Json args{{"id", caso.riga},
                        {"input",
                         {{"codice", "X"},
                          {"descrizione", "Riga"},
                          {"um", "m3"},
                          {"qty", 100},
                          {"prezzoUnitario", caso.prezzo},
                          {"sicurezza", caso.sicurezza},
                          {"incidenzaMdo", caso.incidenza}}}};
        const std::string dove = args.dump();
        if (*caso.rifiuto == '\0') {
            b.ok("update_riga", args.dump());
        } else {
            const auto noto = rifiuto_noto(b.error("update_riga", args.dump()));
            ASSERT_TRUE(noto) << dove;
            EXPECT_EQ(noto->chiave, caso.rifiuto) << dove;
        }
        EXPECT_EQ(stampa(b, e.s1, "SAL 1 ristampa.pdf"), e.carta1) << dove;
        EXPECT_EQ(stampa(b, e.s2, "SAL 2 ristampa.pdf"), e.carta2) << dove;
    }
}

// The refusals name the certificate that printed the figure, with its file and day; the date's
// too. Deleting the project asks first and then goes with its register.
TEST(GuardiaEmessi, RefusalsNameTheCertificateAndTheProjectGoesOnlyConfirmed) {
    Backend b;
    const Emessi e = seed(b);
    const std::string giorno_iso =
        b.query_text("SELECT substr(MIN(created_at),1,10) FROM documenti_emessi").value();
    const std::string giorno =
        giorno_iso.substr(8, 2) + "/" + giorno_iso.substr(5, 2) + "/" + giorno_iso.substr(0, 4);
    EXPECT_EQ(b.error("set_sal_data", Json{{"id", e.s1}, {"data", "2026-03-02"}}.dump()),
              "errore: la data del SAL n. 1 non si può più cambiare: il certificato di pagamento "
              "«SAL 1.pdf», emesso il " +
                  giorno + ", è annotato nel registro dei documenti emessi e la stampa");
    const std::string computo = b.error("delete_computo", R"({"id":"c"})");
    EXPECT_EQ(computo,
              "errore: il computo non si può più eliminare né passare tra «a corpo» e «a misura»: "
              "il SAL n. 1 ha il certificato di pagamento «SAL 1.pdf», emesso il " +
                  giorno + ", annotato nel registro dei documenti emessi, che ne stampa le cifre");
    EXPECT_EQ(rifiuto_noto(computo)->argomenti,
              (std::vector<std::string>{"1", "SAL 1.pdf", giorno_iso}));

    EXPECT_EQ(b.ok("delete_project", R"({"id":"p","conferma":true})"), "null");
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM projects"), 0);
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM documenti_emessi"), 0);
}

// A variant's certificate deducts the contract bill's statements before it: they freeze with it.
TEST(GuardiaEmessi, AVariantsCertificateFreezesTheContractStatementsItDeducts) {
    Backend b;
    b.exec(
        "INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','P','t','t');"
        "INSERT INTO computi (id, project_id, titolo) VALUES ('c','p','Opere');"
        "INSERT INTO righe_computo (computo_id, id, codice, descrizione, um, prezzo_unitario, qty, "
        "posizione) VALUES ('c','A','A.1','Scavo','m3',10,100,0);");
    const std::string s1 = nuovo_sal(b, "2026-03-01");
    esegue(b, s1, "A", 10);
    const std::string vid = b.ok_json("duplicate_computo", R"({"id":"c","variante":true})")["id"];
    const std::string s2 =
        b.ok_json("create_sal", Json{{"computoId", vid}, {"data", "2026-04-01"}}.dump())["id"];
    const std::string riga1 = Json{{"id", id_riga(b, s1, "A")}, {"qtaEseguita", 12}}.dump();
    const std::string data1 = Json{{"id", s1}, {"data", "2026-03-02"}}.dump();
    b.ok("update_sal_riga", riga1);  // nothing issued yet
    const std::string carta2 = stampa(b, s2, "SAL 2.pdf");
    for (const auto& [comando, args, chiave] :
         {std::tuple{"update_sal_riga", riga1, "sal.err.certificato"},
          {"set_sal_data", data1, "sal.err.dataCertificata"}}) {
        const std::string errore = b.error(comando, args);
        const auto noto = rifiuto_noto(errore);
        ASSERT_TRUE(noto) << comando << ": " << errore;
        EXPECT_EQ(noto->chiave, chiave) << errore;
        EXPECT_TRUE(errore.contains("«SAL 2.pdf»")) << errore;
    }
    EXPECT_EQ(stampa(b, s2, "SAL 2 ristampa.pdf"), carta2);
}

// A statement deleted and made again, within the same second as its certificate's record, is
// another statement: nothing freezes it, and it takes the next number, never the issued one's.
TEST(GuardiaEmessi, ACertificateBelongsToItsStatementNotToItsNumberOrTime) {
    Backend b;
    b.exec(
        "INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','P','t','t');"
        "INSERT INTO computi (id, project_id, titolo) VALUES ('c','p','Opere');"
        "INSERT INTO righe_computo (computo_id, id, codice, descrizione, um, prezzo_unitario, qty, "
        "posizione) VALUES ('c','A','A.1','Scavo','m3',10,100,0);");
    for (int volta = 0; volta < 3; ++volta) {
        const std::string s = nuovo_sal(b, "2026-03-01");
        stampa(b, s, "SAL.pdf");
        EXPECT_EQ(b.ok("delete_sal", Json{{"id", s}, {"conferma", true}}.dump()), "null");
        const Json rifatto = b.ok_json("create_sal", R"({"computoId":"c"})");
        EXPECT_EQ(rifatto["numero"], volta + 2);
        EXPECT_TRUE(rifatto["certificatoEmesso"].is_null()) << rifatto;
        EXPECT_EQ(b.ok("update_sal_riga",
                       Json{{"id", id_riga(b, rifatto["id"], "A")}, {"qtaEseguita", 5}}.dump()),
                  "50.0");
        b.ok("delete_sal", Json{{"id", rifatto["id"]}}.dump());
    }
    // The project's backup carries the certificates of the statements deleted since.
    const std::filesystem::path file = b.dir / "p.tmelproj";
    b.ok("export_project_backup", Json{{"projectId", "p"}, {"outPath", file}}.dump());
    const Json copia = b.ok_json("import_project_backup", Json{{"inPath", file}}.dump());
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM documenti_emessi WHERE project_id <> 'p' AND "
                          "sal_id IS NULL"),
              3)
        << copia;
}

// A copy made before a certificate was issued: the card says which issued certificates it lacks,
// and after the restore the register still lists every paper, the later one marked as issued
// after the copy; its statement, absent from the copy, leaves its number unused.
TEST(GuardiaEmessi, ARestoreKeepsEveryIssuedPaperInTheRegister) {
    Backend b;
    b.exec(
        "INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','Scuola','t','t');"
        "INSERT INTO computi (id, project_id, titolo) VALUES ('c','p','Opere');"
        "INSERT INTO righe_computo (computo_id, id, codice, descrizione, um, prezzo_unitario, qty, "
        "posizione) VALUES ('c','A','A.1','Scavo','m3',10,100,0);");
    const std::string s1 = nuovo_sal(b, "2026-03-01");
    esegue(b, s1, "A", 10);
    const std::string carta1 = stampa(b, s1, "SAL 1.pdf");
    const std::filesystem::path cartella = b.dir / "copie";
    const Json copia = b.ok_json("copia_sicurezza_in", Json{{"cartella", cartella}}.dump());
    const std::string s2 = nuovo_sal(b, "2026-04-01");
    esegue(b, s2, "A", 30);
    stampa(b, s2, "SAL 2.pdf");

    const Json scheda =
        b.ok_json("scheda_copia_sicurezza", Json{{"percorso", copia["file"]}}.dump());
    ASSERT_EQ(scheda["emessiMancanti"].size(), 1u) << scheda;
    EXPECT_EQ(scheda["emessiMancanti"][0]["nomeFile"], "SAL 2.pdf");
    EXPECT_EQ(scheda["emessiMancanti"][0]["salNumero"], 2);
    EXPECT_EQ(scheda["emessiMancanti"][0]["progetto"], "Scuola");

    b.ok("ripristina_copia_sicurezza", Json{{"percorso", copia["file"]}}.dump());

    const Json registro = b.ok_json("list_documenti_emessi", R"({"projectId":"p"})");
    ASSERT_EQ(registro.size(), 2u) << registro;
    EXPECT_EQ(registro[0]["nomeFile"], "SAL 2.pdf");
    EXPECT_EQ(registro[0]["dopoCopia"], scheda["creatoIl"]);
    EXPECT_EQ(registro[1]["nomeFile"], "SAL 1.pdf");
    EXPECT_TRUE(registro[1]["dopoCopia"].is_null());
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM sal"), 1);

    // SAL 1 is still frozen and prints as issued; the next statement is n. 3.
    EXPECT_NE(
        b.error("update_sal_riga", Json{{"id", id_riga(b, s1, "A")}, {"qtaEseguita", 11}}.dump())
            .find("«SAL 1.pdf»"),
        std::string::npos);
    EXPECT_EQ(stampa(b, s1, "SAL 1 ristampa.pdf"), carta1);
    EXPECT_EQ(b.ok_json("create_sal", R"({"computoId":"c"})")["numero"], 3);
}

// A paper of the register whose bill and statement were deleted since: the project's backup
// imports with the paper kept and its links emptied, and a safety copy holding it restores.
TEST(GuardiaEmessi, APaperOfADeletedBillOrStatementBlocksNeitherImportNorRestore) {
    Backend b;
    b.exec(
        "INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','P','t','t');"
        "INSERT INTO computi (id, project_id, titolo, posizione) VALUES ('c','p','Opere',0), "
        "('d','p','Variante',1);"
        "INSERT INTO righe_computo (computo_id, id, codice, descrizione, um, prezzo_unitario, qty, "
        "posizione) VALUES ('c','A','A.1','Scavo','m3',10,100,0), "
        "('d','D','D.1','Drenaggio','m3',2,10,0);");
    const std::string s = b.ok_json("create_sal", R"({"computoId":"d"})")["id"];
    stampa(b, s, "SAL 1.pdf");
    b.ok("export_libretto_pdf",
         Json{{"computoId", "d"}, {"outPath", (b.dir / "Libretto variante.pdf").string()}}.dump());
    b.ok("delete_sal", Json{{"id", s}, {"conferma", true}}.dump());
    b.ok("delete_computo", R"({"id":"d"})");
    ASSERT_EQ(b.query_int("SELECT COUNT(*) FROM documenti_emessi WHERE computo_id='d'"), 2);

    const std::filesystem::path file = b.dir / "p.tmelproj";
    b.ok("export_project_backup", Json{{"projectId", "p"}, {"outPath", file}}.dump());
    const std::string nuovo =
        b.ok_json("import_project_backup", Json{{"inPath", file}}.dump())["id"];
    const Json registro = b.ok_json("list_documenti_emessi", Json{{"projectId", nuovo}}.dump());
    ASSERT_EQ(registro.size(), 2u) << registro;
    for (const Json& d : registro) EXPECT_TRUE(d["computoId"].is_null()) << d;
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM documenti_emessi WHERE project_id<>'p' AND "
                          "sal_id IS NULL AND computo_id IS NULL"),
              2);

    const Json copia = b.ok_json("copia_sicurezza_in", Json{{"cartella", b.dir / "copie"}}.dump());
    b.ok("ripristina_copia_sicurezza", Json{{"percorso", copia["file"]}}.dump());
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM documenti_emessi"), 4);
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM documenti_emessi WHERE computo_id='d' AND "
                          "sal_id='" +
                          s + "'"),
              1);
}

// A copy made before the project existed: the card names the project's certificate, and after
// the restore the project stands again as it was, without the bills and statements the copy
// lacks, its register listing every paper issued, marked as issued after the copy. A project
// without a certificate issued goes with the restore, as the copy has it.
TEST(GuardiaEmessi, ARestoreOfACopyWithoutTheProjectKeepsItsRegister) {
    Backend b;
    const Json copia = b.ok_json("copia_sicurezza_in", Json{{"cartella", b.dir / "copie"}}.dump());
    b.exec(
        "INSERT INTO projects (id, name, created_at, updated_at, anticipazione_pct) VALUES "
        "('p','Scuola','t','t',20), ('q','Bozza','t','t',0);"
        "INSERT INTO computi (id, project_id, titolo) VALUES ('c','p','Opere'), ('k','q','B');"
        "INSERT INTO righe_computo (computo_id, id, codice, descrizione, um, prezzo_unitario, qty, "
        "posizione) VALUES ('c','A','A.1','Scavo','m3',10,100,0), "
        "('k','K','K.1','Scavo','m3',10,100,0);");
    const std::string s1 = nuovo_sal(b, "2026-03-01");
    esegue(b, s1, "A", 10);
    stampa(b, s1, "SAL 1.pdf");
    b.ok("export_libretto_pdf",
         Json{{"computoId", "c"}, {"outPath", (b.dir / "Libretto.pdf").string()}}.dump());
    b.ok("export_libretto_pdf",
         Json{{"computoId", "k"}, {"outPath", (b.dir / "Libretto B.pdf").string()}}.dump());

    const Json scheda =
        b.ok_json("scheda_copia_sicurezza", Json{{"percorso", copia["file"]}}.dump());
    ASSERT_EQ(scheda["emessiMancanti"].size(), 1u) << scheda;
    EXPECT_EQ(scheda["emessiMancanti"][0]["progetto"], "Scuola");

    b.ok("ripristina_copia_sicurezza", Json{{"percorso", copia["file"]}}.dump());

    const Json progetto = b.ok_json("get_project", R"({"id":"p"})");
    EXPECT_EQ(progetto["name"], "Scuola");
    EXPECT_EQ(progetto["anticipazionePct"], 20);
    EXPECT_EQ(b.ok("list_computi", R"({"projectId":"p"})"), "[]");
    const Json registro = b.ok_json("list_documenti_emessi", R"({"projectId":"p"})");
    ASSERT_EQ(registro.size(), 2u) << registro;
    for (const Json& d : registro) EXPECT_EQ(d["dopoCopia"], scheda["creatoIl"]) << d;
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM projects WHERE id='q'"), 0);
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM documenti_emessi WHERE project_id='q'"), 0);
    // Deleting what came back asks first, naming the certificate.
    EXPECT_NE(b.error("delete_project", R"({"id":"p"})").find("SAL 1.pdf"), std::string::npos);
}

}  // namespace

namespace {

// Each issued certificate is named once in the refusal to delete its project, its reprints
// counted as reprints; however many there are, the list stays within a quotation's length.
TEST(GuardiaEmessi, ARefusalNamesEachCertificateOnceWithItsReprints) {
    Backend b;
    const Emessi e = seed(b);
    for (int i = 0; i < 3; ++i) stampa(b, e.s1, "SAL 1 ristampa " + std::to_string(i) + ".pdf");
    const std::string giorno = [&] {
        const std::string iso =
            b.query_text("SELECT substr(MIN(created_at),1,10) FROM documenti_emessi").value();
        return iso.substr(8, 2) + "/" + iso.substr(5, 2) + "/" + iso.substr(0, 4);
    }();
    const std::string rifiuto = b.error("delete_project", R"({"id":"p"})");
    EXPECT_TRUE(rifiuto.contains(": «SAL 1.pdf» (" + giorno + ", 3 ristampe), «SAL 2.pdf» (" +
                                 giorno + "). Conferma"))
        << rifiuto;

    // Thirty more certificates: the first named, the rest counted.
    for (int n = 3; n <= 32; ++n)
        b.exec(
            "INSERT INTO documenti_emessi (id, project_id, computo_id, tipo, nome_file, sha256, "
            "created_at, sal_numero, sal_id) VALUES ('d" +
            std::to_string(n) + "','p','c','Stato di avanzamento','Certificato n. " +
            std::to_string(n) + ".pdf','x','2026-12-31T10:00:00Z'," + std::to_string(n) +
            ",'altro" + std::to_string(n) + "')");
    const std::string lungo = b.error("delete_project", R"({"id":"p"})");
    const std::string_view dopo = "emessi: ";
    const std::size_t inizio = lungo.find(dopo) + dopo.size();
    const std::size_t fine = lungo.find(". Conferma");
    ASSERT_NE(fine, std::string::npos) << lungo;
    const std::string elenco = lungo.substr(inizio, fine - inizio);
    EXPECT_LE(elenco.size(), 200u) << elenco;
    EXPECT_TRUE(elenco.starts_with("«SAL 1.pdf» (" + giorno + ", 3 ristampe), «SAL 2.pdf»"))
        << elenco;
    // Of the 32 certificates, those not named are counted.
    std::size_t nominati = 0;
    for (std::size_t at = elenco.find("«"); at != std::string::npos; at = elenco.find("«", at + 1))
        ++nominati;
    EXPECT_TRUE(elenco.ends_with(" e altri " + std::to_string(32 - nominati))) << elenco;
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM projects"), 1);
}

}  // namespace
