#include "commands/xpwe_import.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "command_test_support.h"
#include "db/rows.h"
#include "pdf_test_support.h"
#include "xpwe/writer.h"

namespace {

using cmdtest::Backend;

// A bill of the given price items and bill items, as other programs write it.
std::string xpwe(const std::string& elenco, const std::string& voci,
                 const std::string& testa = "<FileNameDocumento>Dal file</FileNameDocumento>") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PweDocumento>" + testa +
           "<PweMisurazioni><PweElencoPrezzi>" + elenco + "</PweElencoPrezzi><PweVociComputo>" +
           voci + "</PweVociComputo></PweMisurazioni></PweDocumento>\n";
}

class XpweImport : public ::testing::Test {
  protected:
    XpweImport() {
        b.exec(
            "INSERT INTO projects (id, name, iva_default, created_at, updated_at) VALUES "
            "('p','P',10,'t','t'); INSERT INTO computi (id, project_id, titolo, posizione) "
            "VALUES ('c0','p','Esistente',4)");
    }

    std::string file(const std::string& content, const std::string& name = "f.xpwe") {
        const std::filesystem::path path = b.dir / name;
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }

    Json import(const std::string& content, std::optional<std::string> titolo = std::nullopt) {
        Json a{{"projectId", "p"}, {"path", file(content)}};
        if (titolo) a["titolo"] = *titolo;
        return b.ok_json("import_xpwe_commit", a.dump());
    }

    std::string refused(const std::string& path, const char* project = "p") {
        return b.error("import_xpwe_commit", Json{{"projectId", project}, {"path", path}}.dump());
    }

    // Everything the imports may write, so that a refusal can be seen to have written nothing.
    std::string database() {
        return std::to_string(b.query_int("SELECT count(*) FROM computi")) + "/" +
               std::to_string(b.query_int("SELECT count(*) FROM righe_computo")) + "/" +
               std::to_string(b.query_int("SELECT count(*) FROM misure"));
    }

    Backend b;
};

TEST_F(XpweImport, StoresTheBillRowsAndLines) {
    const Json esito = import(
        xpwe("<EPItem ID='1'><Tariffa>A.01</Tariffa><DesEstesa>Muratura</DesEstesa>"
             "<UnMisura>m³</UnMisura><Prezzo1>58,50</Prezzo1><IncMDO>35,5</IncMDO></EPItem>"
             "<EPItem ID='2'><DesEstesa>Senza codice</DesEstesa><Prezzo1>2</Prezzo1></EPItem>",
             "<VCItem><IDEP>1</IDEP><Quantita>9</Quantita><PweVCMisure>"
             "<RGItem><Descrizione>parete</Descrizione><PartiUguali>2</PartiUguali>"
             "<Lunghezza>0,5</Lunghezza><Larghezza>1,15</Larghezza></RGItem>"
             "<RGItem><Descrizione>nota</Descrizione></RGItem>"
             "</PweVCMisure></VCItem>"
             "<VCItem><IDEP>2</IDEP><Quantita>-3</Quantita><IDCat>4</IDCat></VCItem>"
             "<VCItem><IDEP>2</IDEP><PweVCMisure><RGItem><PartiUguali>-2</PartiUguali>"
             "<HPeso>0,25</HPeso></RGItem></PweVCMisure></VCItem>"),
        "  Titolo scelto  ");
    const std::string id = esito.value("computoId", "");
    EXPECT_EQ(esito.dump(),
              Json::parse(R"({"computoId":")" + id +
                          R"(","titolo":"Titolo scelto","righe":3,"misure":3,"importo":60.28,)"
                          R"("avvisi":["Quantità ricalcolate diverse da quelle del file in 1 )"
                          R"(voci (vince il calcolo dalle misure): A.01 — nel file 9.000, )"
                          R"(dalle misure 1.150"]})")
                  .dump());
    EXPECT_EQ(b.query_text("SELECT titolo || '|' || posizione || '|' || coalesce(fase,'NULL') "
                           "FROM computi WHERE id='" +
                           id + "'"),
              "Titolo scelto|5|NULL");
    EXPECT_EQ(
        b.query_text(
            "SELECT group_concat(r, ' ; ') FROM (SELECT posizione || ',' || coalesce(codice,'-') "
            "|| ',' || descrizione || ',' || coalesce(um,'-') || ',' || qty || ',' || "
            "prezzo_unitario || ',' || coalesce(capitolo,'-') || ',' || sicurezza || ',' || "
            "incidenza_mdo || ',' || iva || ',' || coalesce(voce_prezzo_id,'-') AS r FROM "
            "righe_computo WHERE computo_id='" +
            id + "' ORDER BY posizione)"),
        "0,A.01,Muratura,m³,1.15,58.5,-,0,35.5,10.0,- ; "
        "1,-,Senza codice,-,-3.0,2.0,-,0,0.0,10.0,- ; "
        "2,-,Senza codice,-,-0.5,2.0,-,0,0.0,10.0,-");
    EXPECT_EQ(b.query_text("SELECT group_concat(r, ' ; ') FROM (SELECT m.posizione || ',' || "
                           "coalesce(m.descrizione,'-') || ',' || coalesce(parti,'-') || ',' || "
                           "coalesce(lung,'-') || ',' || coalesce(larg,'-') || ',' || "
                           "coalesce(hpeso,'-') || ',' || negativo AS r FROM misure m JOIN "
                           "righe_computo r ON r.id=m.riga_id WHERE r.computo_id='" +
                           id + "' ORDER BY r.posizione, m.posizione)"),
              "0,parete,2.0,0.5,1.15,-,0 ; 1,nota,-,-,-,-,0 ; 0,-,2.0,-,-,0.25,1");
}

TEST_F(XpweImport, AmountIsTheSumOfCentRoundedRows) {
    const std::string elenco =
        "<EPItem ID='1'><DesEstesa>x</DesEstesa><Prezzo1>58,50</Prezzo1>"
        "</EPItem><EPItem ID='2'><DesEstesa>y</DesEstesa>"
        "<Prezzo1>0,104</Prezzo1></EPItem><EPItem ID='3'><DesEstesa>z</DesEstesa>"
        "<Prezzo1>0,196</Prezzo1></EPItem>";
    Json esito = import(xpwe(elenco, "<VCItem><IDEP>1</IDEP><Quantita>1,15</Quantita></VCItem>"));
    EXPECT_EQ(esito["importo"].dump(), "67.28");
    EXPECT_EQ(esito["titolo"], "Dal file");
    esito = import(xpwe(elenco,
                        "<VCItem><IDEP>2</IDEP><Quantita>1</Quantita></VCItem>"
                        "<VCItem><IDEP>3</IDEP><Quantita>1</Quantita></VCItem>"),
                   " ");
    // 0.10 + 0.20 as floating point: each row rounded to cents, the sum left as it comes.
    EXPECT_EQ(esito["importo"].dump(), "0.30000000000000004");
    EXPECT_EQ(esito["titolo"], "Dal file");
}

TEST_F(XpweImport, DecodesDeclaredLatinAndUtf16Files) {
    const std::string body =
        "<PweDocumento><PweDatiGenerali><PweDGProgetto><PweDGDatiGenerali>"
        "<Comune>Udine</Comune><Oggetto>O</Oggetto><Committente>C"
        "</Committente></PweDGDatiGenerali></PweDGProgetto></PweDatiGenerali>"
        "<PweMisurazioni><PweElencoPrezzi><EPItem><DesEstesa>"
        "Citt\xE0 \x80</DesEstesa></EPItem></PweElencoPrezzi>"
        "</PweMisurazioni></PweDocumento>";
    import("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>" + body);
    std::string utf16 = "\xFF\xFE";
    for (const char c : std::string("<PweDocumento><PweMisurazioni><PweElencoPrezzi><EPItem>"
                                    "<DesEstesa>Volta \xE8</DesEstesa>")) {
        utf16 += c;
        utf16 += '\0';
    }
    import(utf16);
    EXPECT_EQ(b.query_text("SELECT group_concat(descrizione, '|') FROM (SELECT descrizione FROM "
                           "righe_computo ORDER BY rowid)"),
              "Città €|Volta è");
    EXPECT_EQ(b.query_text("SELECT coalesce(location,'-') || coalesce(client,'-') || "
                           "coalesce(oggetto,'-') FROM projects"),
              "---");
}

TEST_F(XpweImport, VatRateDefaultsTo22WhenTheProjectHasNoNumber) {
    b.exec("UPDATE projects SET iva_default='abc'");
    import(xpwe("<EPItem ID='1'><DesEstesa>x</DesEstesa></EPItem>",
                "<VCItem><IDEP>1</IDEP></VCItem>"));
    EXPECT_EQ(b.query_text("SELECT group_concat(iva) FROM righe_computo"), "22.0");
}

TEST_F(XpweImport, RefusalsLeaveTheDatabaseUntouched) {
    const std::string before = database();
    const std::string items = "<EPItem ID='1'><DesEstesa>x</DesEstesa></EPItem>";
    std::string deep = "<PweDocumento>";
    for (int i = 1; i < 100; ++i) deep += "<e>";
    const struct {
        std::string content, want;
    } cases[] = {
        {"", "errore: Il file XPWE è vuoto."},
        {"\xEF\xBB\xBF", "errore: XPWE: file XML vuoto o illeggibile"},
        {"<!-- solo un commento -->", "errore: XPWE: file XML vuoto o illeggibile"},
        {"<PweDocumento><a", "errore: XPWE: tag XML non chiuso"},
        {deep + "<f/>", "errore: XPWE: struttura XML troppo annidata"},
        {deep + "<f>", "errore: XPWE: struttura XML troppo annidata"},
        {deep, "errore: Il file XPWE non contiene voci importabili (né computo né elenco prezzi)."},
        {"<Documento/>", "errore: Non sembra un file XPWE: manca l'elemento <PweDocumento>."},
        {xpwe("", ""),
         "errore: Il file XPWE non contiene voci importabili (né computo né elenco prezzi)."},
    };
    for (const auto& c : cases) EXPECT_EQ(refused(file(c.content)), c.want) << c.content;
    EXPECT_EQ(refused(file(xpwe(items, "<VCItem><IDEP>1</IDEP></VCItem>")), "nope"),
              "risorsa non trovata: progetto nope");
    EXPECT_EQ(refused(b.dir.path().string()), "errore I/O: non è un file regolare");
    EXPECT_TRUE(refused((b.dir / "missing.xpwe").string()).starts_with("errore I/O: "));
    {
        const std::string huge = file("", "huge.xpwe");
        ASSERT_EQ(::truncate(huge.c_str(), (off_t{256} << 20) + 1), 0);
        EXPECT_EQ(refused(huge), "errore I/O: il file supera i 256 MiB");
    }
    EXPECT_EQ(database(), before);
}

// An ordinary row B.1 (2 × 10 €), then one row whose figures are built from bounded numbers.
std::string fuori_scala(const std::string& codice, const std::string& prezzo,
                        const std::string& riga) {
    return xpwe(
        "<EPItem ID='1'><Tariffa>B.1</Tariffa><DesEstesa>ordinaria</DesEstesa>"
        "<Prezzo1>10</Prezzo1></EPItem><EPItem ID='2'><Tariffa>" +
            codice + "</Tariffa><DesEstesa>fuori scala</DesEstesa><Prezzo1>" + prezzo +
            "</Prezzo1></EPItem>",
        "<VCItem><IDEP>1</IDEP><Quantita>2</Quantita></VCItem>" + riga);
}

TEST_F(XpweImport, FiguresBeyondTheBoundRefuseTheFile) {
    const std::string e15 = "1000000000000000";
    auto cubo = [&](const std::string& segno) {
        return "<RGItem><PartiUguali>" + segno + e15 + "</PartiUguali><Lunghezza>" + e15 +
               "</Lunghezza><Larghezza>" + e15 + "</Larghezza></RGItem>";
    };
    const std::string linea = cubo("");
    const std::string una = "<RGItem><Lunghezza>" + e15 + "</Lunghezza></RGItem>";
    auto misure = [](const std::string& righe) {
        return "<VCItem><IDEP>2</IDEP><PweVCMisure>" + righe + "</PweVCMisure></VCItem>";
    };
    const std::string quantita = "<VCItem><IDEP>2</IDEP><Quantita>" + e15 + "</Quantita></VCItem>";
    const std::string head = "errore: il file XPWE non è importabile: ";
    const struct {
        std::string content, want;
    } cases[] = {
        {fuori_scala("A.1", "1", misure(linea)),
         head + "la voce A.1 (riga 2) ha una quantità calcolata fuori dai limiti (1e+45)"},
        {fuori_scala("A.2", "1", misure(una + una)),
         head + "la voce A.2 (riga 2) ha una quantità calcolata fuori dai limiti (2e+15)"},
        // The row adds up to nothing, but one of its lines is out of scale.
        {fuori_scala("A.2", "1", misure(linea + cubo("-"))),
         head + "la voce A.2 (riga 2) ha una quantità calcolata fuori dai limiti (1e+45)"},
        {fuori_scala("A.3", e15, quantita),
         head + "la voce A.3 (riga 2) ha un importo calcolato fuori dai limiti (1e+30)"},
        {fuori_scala("A.4", "2", quantita),
         head + "la voce A.4 (riga 2) ha un importo calcolato fuori dai limiti (2e+15)"},
        {fuori_scala("A.5", "1",
                     quantita + quantita + quantita + quantita + quantita + quantita + quantita +
                         quantita + quantita + quantita),
         head + "il totale del computo è fuori dai limiti (1e+16)"},
    };
    const std::string before = database();
    for (const auto& c : cases) {
        const std::string path = file(c.content);
        EXPECT_EQ(refused(path), c.want);
        EXPECT_EQ(b.error("import_xpwe_preview", Json{{"path", path}}.dump()), c.want);
    }
    EXPECT_EQ(database(), before);
}

TEST_F(XpweImport, ARowOfTheBoundItselfPrintsItsFigures) {
    const std::string path = file(fuori_scala(
        "A.6", "1", "<VCItem><IDEP>2</IDEP><Quantita>1000000000000000</Quantita></VCItem>"));
    EXPECT_EQ(b.ok_json("import_xpwe_preview", Json{{"path", path}}.dump())["nRighe"], 2);
    const Json esito =
        b.ok_json("import_xpwe_commit", Json{{"projectId", "p"}, {"path", path}}.dump());
    EXPECT_EQ(esito["importo"].get<double>(), 1000000000000020.0);
    const std::filesystem::path out = b.dir / "fuori-scala.pdf";
    ASSERT_EQ(b.ok("export_computo_pdf",
                   Json{{"computoId", esito["computoId"]}, {"outPath", out.string()}}.dump()),
              "null");
    const std::string text = pdftest::text_of(out);
    EXPECT_NE(text.find("1.000.000.000.000.000,00"), std::string::npos) << text;
    EXPECT_EQ(text.find("184.467.440.737.095.516,15"), std::string::npos) << text;
}

// A figure the file writes beyond the limit is no 0: what holds it is left out, and said.
TEST_F(XpweImport, AFigureBeyondTheLimitLeavesItsItemOutWithAWarning) {
    const std::string path =
        file(fuori_scala("A.7", "2000000000000000",
                         "<VCItem><IDEP>1</IDEP><Quantita>5e15</Quantita></VCItem>"
                         "<VCItem><IDEP>2</IDEP><Quantita>1</Quantita></VCItem>"));
    const Json anteprima = b.ok_json("import_xpwe_preview", Json{{"path", path}}.dump());
    EXPECT_EQ(anteprima["nRighe"], 1) << anteprima.dump();
    const std::string avvisi = anteprima["avvisi"].dump();
    EXPECT_NE(avvisi.find("2 voci o righe non importate: un numero oltre 10¹⁵ in valore assoluto "
                          "(voce A.7; riga della voce 1)"),
              std::string::npos)
        << avvisi;
}

// A labour share is a percentage of its item's price: one outside 0–100 is no 0 either. Its
// item and rows are left out and named with the share as written, in a bill as in a price list.
TEST_F(XpweImport, ALabourShareOutsideItsRangeLeavesItsItemOutNamed) {
    const auto voce = [](int id, const std::string& codice, const std::string& mdo) {
        return "<EPItem ID='" + std::to_string(id) + "'><Tariffa>" + codice +
               "</Tariffa><DesEstesa>Voce</DesEstesa><Prezzo1>10</Prezzo1><IncMDO>" + mdo +
               "</IncMDO></EPItem>";
    };
    const auto riga = [](int id) {
        return "<VCItem><IDEP>" + std::to_string(id) + "</IDEP><Quantita>1</Quantita></VCItem>";
    };
    const std::string elenco = voce(1, "M.0", "0") + voce(2, "M.100", "100") +
                               voce(3, "M.35", "35,5") + voce(4, "M.150", "150") +
                               voce(5, "M.neg", "-0,5") + voce(6, "M.big", "99999999999999");
    const std::string rifiutate =
        "incidenza manodopera fuori da 0–100 (M.150 «150»; M.neg «-0,5»; "
        "M.big «99999999999999»).";
    const Json esito =
        import(xpwe(elenco, riga(1) + riga(2) + riga(3) + riga(4) + riga(4) + riga(5) + riga(6)));
    EXPECT_EQ(esito["avvisi"], Json::array({"4 voci non importate: " + rifiutate}));
    const std::string tenute =
        "SELECT group_concat(codice||':'||incidenza_mdo, ' ') FROM (SELECT * FROM ";
    EXPECT_EQ(b.query_text(tenute + "righe_computo WHERE computo_id='" +
                           esito["computoId"].get<std::string>() + "' ORDER BY posizione)"),
              "M.0:0.0 M.100:100.0 M.35:35.5");

    const Json listino =
        b.ok_json("import_xpwe_prezzario_commit",
                  Json{{"path", file(xpwe(elenco, ""))}, {"meta", {{"nome", "L"}}}}.dump());
    EXPECT_EQ(listino["voci"], 3);
    EXPECT_EQ(listino["avvisi"], Json::array({"3 voci non importate: " + rifiutate}));
    EXPECT_EQ(b.query_text(tenute + "voci_prezzo ORDER BY rowid)"),
              "M.0:0.0 M.100:100.0 M.35:35.5");

    // A file of such items only holds nothing to import, and says why.
    EXPECT_EQ(refused(file(xpwe(voce(4, "M.150", "150"), riga(4)))),
              "errore: Il file XPWE non contiene voci importabili (né computo né elenco prezzi). "
              "1 voci non importate: incidenza manodopera fuori da 0–100 (M.150 «150»).");
}

TEST_F(XpweImport, AFailureOnTheLastLineLeavesNothing) {
    b.exec(
        "CREATE TRIGGER boom BEFORE INSERT ON misure WHEN NEW.descrizione='ultima' "
        "BEGIN SELECT RAISE(ABORT, 'misura rifiutata'); END");
    const std::string before = database();
    EXPECT_EQ(refused(file(
                  xpwe("<EPItem ID='1'><DesEstesa>x</DesEstesa><Prezzo1>1</Prezzo1></EPItem>",
                       "<VCItem><IDEP>1</IDEP><PweVCMisure><RGItem><Lunghezza>2</Lunghezza>"
                       "</RGItem></PweVCMisure></VCItem><VCItem><IDEP>1</IDEP><PweVCMisure><RGItem>"
                       "<Lunghezza>3</Lunghezza></RGItem><RGItem><Descrizione>ultima</Descrizione>"
                       "</RGItem></PweVCMisure></VCItem>"))),
              "errore database: misura rifiutata");
    EXPECT_EQ(database(), before);
}

TEST_F(XpweImport, LargeFilesReportProgress) {
    std::mutex m;
    std::vector<std::string> events;
    b.app.emit_event = [&](std::string_view name, const Json& payload) {
        std::lock_guard lock(m);
        events.push_back(std::string(name) + " " + payload.dump());
    };
    std::string voci;
    while (voci.size() < (std::size_t{5} << 20))
        voci += "<VCItem><IDEP>1</IDEP><Quantita>1</Quantita></VCItem>\n";
    const std::string content =
        xpwe("<EPItem ID='1'><DesEstesa>x</DesEstesa><Prezzo1>1</Prezzo1></EPItem>", voci);
    const std::string path = file(content);
    const Json esito =
        b.ok_json("import_xpwe_commit", Json{{"projectId", "p"}, {"path", path}}.dump());
    const std::int64_t righe = esito.value("righe", 0);
    ASSERT_GT(righe, 5000);
    std::lock_guard lock(m);
    ASSERT_GE(events.size(), 4u);
    const std::string head = "xpwe-avanzamento {\"path\":" + Json(path).dump() + ",\"fase\":";
    EXPECT_EQ(events.front(),
              head + "\"lettura\",\"fatto\":0,\"totale\":" + std::to_string(content.size()) + "}");
    EXPECT_EQ(events[1].substr(0, head.size() + 9), head + "\"lettura\"");
    std::size_t scrittura = 0;
    while (scrittura < events.size() && events[scrittura].find("scrittura") == std::string::npos)
        ++scrittura;
    ASSERT_LT(scrittura, events.size());
    EXPECT_EQ(events[scrittura - 1], head +
                                         "\"lettura\",\"fatto\":" + std::to_string(content.size()) +
                                         ",\"totale\":" + std::to_string(content.size()) + "}");
    EXPECT_EQ(events[scrittura],
              head + "\"scrittura\",\"fatto\":0,\"totale\":" + std::to_string(righe) + "}");
    EXPECT_EQ(events[scrittura + 1],
              head + "\"scrittura\",\"fatto\":5000,\"totale\":" + std::to_string(righe) + "}");
    EXPECT_EQ(events.back(), head + "\"scrittura\",\"fatto\":" + std::to_string(righe) +
                                 ",\"totale\":" + std::to_string(righe) + "}");

    events.clear();
    import(xpwe("<EPItem ID='1'><DesEstesa>x</DesEstesa></EPItem>",
                "<VCItem><IDEP>1</IDEP></VCItem>"));
    EXPECT_TRUE(events.empty()) << "small files send nothing";
}

TEST_F(XpweImport, AnImportedBillIsWrittenBackFromTheDatabase) {
    const Json esito =
        import(xpwe("<EPItem ID='1'><Tariffa>A.01</Tariffa><DesEstesa>Muratura</DesEstesa>"
                    "<UnMisura>m³</UnMisura><Prezzo1>58,5</Prezzo1><IncMDO>35</IncMDO></EPItem>",
                    "<VCItem><IDEP>1</IDEP><PweVCMisure><RGItem><Descrizione>a</Descrizione>"
                    "<PartiUguali>-2</PartiUguali><Lunghezza>1,5</Lunghezza></RGItem><RGItem>"
                    "<Lunghezza>4</Lunghezza></RGItem></PweVCMisure></VCItem>"
                    "<VCItem><IDEP>1</IDEP><Quantita>3</Quantita></VCItem>"));
    XpweExport x;
    x.titolo = esito.value("titolo", "");
    {
        DbLock lock(*b.app.db);
        db::Statement righe =
            db::Statement::prepare(lock.conn(),
                                   "SELECT id, codice, descrizione, um, qty, prezzo_unitario, "
                                   "incidenza_mdo, capitolo FROM righe_computo\n"
                                   "         WHERE computo_id=?1 ORDER BY posizione")
                .value();
        db::Rows rows = db::bind_one_param(righe, esito.value("computoId", "")).value();
        const std::vector<RigaXpweLetta> lette = load_righe_xpwe(rows).value();
        db::Statement misure =
            db::Statement::prepare(lock.conn(),
                                   "SELECT descrizione, parti, lung, larg, hpeso, negativo FROM "
                                   "misure WHERE riga_id=?1 ORDER BY posizione")
                .value();
        for (const RigaXpweLetta& letta : lette) {
            db::Rows linee = db::bind_one_param(misure, letta.id).value();
            RigaXpwe riga = letta.riga;
            riga.misure = load_misure_xpwe(linee).value();
            x.righe.push_back(std::move(riga));
        }
    }
    ASSERT_EQ(x.righe.size(), 2u);
    EXPECT_EQ(x.righe[0].qty, 1.0);
    ASSERT_EQ(x.righe[0].misure.size(), 2u);
    EXPECT_TRUE(x.righe[0].misure[0].negativo);
    EXPECT_EQ(x.righe[0].misure[0].parti, 2.0);
    EXPECT_EQ(x.righe[0].misure[1].parti, std::nullopt);
    const std::string written = write_xpwe(x);
    EXPECT_NE(written.find("<VCItem ID=\"1\"><IDEP>1</IDEP><Quantita>1</Quantita><PweVCMisure>"
                           "<RGItem ID=\"1\"><Descrizione>a</Descrizione><PartiUguali>2"
                           "</PartiUguali><Lunghezza>1.5</Lunghezza><Flags>1</Flags></RGItem>"
                           "<RGItem ID=\"2\"><PartiUguali>1</PartiUguali><Lunghezza>4"
                           "</Lunghezza></RGItem></PweVCMisure></VCItem>\n<VCItem ID=\"2\"><IDEP>2"
                           "</IDEP><Quantita>3</Quantita></VCItem>\n"),
              std::string::npos)
        << written;
    EXPECT_NE(written.find("<EPItem ID=\"2\"><TipoEP>0</TipoEP><Tariffa>A.01</Tariffa><DesEstesa>"
                           "Muratura</DesEstesa><UnMisura>m³</UnMisura><Prezzo1>58.5</Prezzo1>"
                           "<Flags>0</Flags><IncMDO>35</IncMDO></EPItem>"),
              std::string::npos);
}

// A file is given back to the system as it is read: what was read before many megabytes of
// items (the title, the general data, the categories, the analysis defaults, names closed by
// tags that come at the end) and what comes after them read as from a text held whole, in
// UTF-8 and in a declared code page alike.
TEST_F(XpweImport, ATextLetGoAsItIsReadGivesTheSameDocument) {
    const auto riassunto = [](const XpweDocumento& d) {
        std::string out = d.titolo + "|" + d.tipo_documento + "|" + d.oggetto.value_or("-") + "|" +
                          std::to_string(d.voci.size()) + "|";
        for (const std::size_t i : {std::size_t{0}, d.voci.size() - 1}) {
            const XpweVoce& v = d.voci.at(i);
            const XpweVoceElenco& ep = *v.elenco;
            out += ep.codice.value_or("-") + ":" + ep.descrizione.str() + ":" +
                   (ep.capitolo ? ep.capitolo->str() : "-") + ":" +
                   std::to_string(v.misure.size()) + ":" +
                   (ep.analisi ? std::to_string(ep.analisi->spese_generali_pct) + "/" +
                                     ep.analisi->componenti.at(0).descrizione
                               : "-") +
                   "|";
        }
        for (const std::string& a : d.avvisi) out += a + "|";
        return out;
    };
    for (const std::string prologo : {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                                      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"}) {
        const bool latino = prologo.find("ISO") != std::string::npos;
        const std::string e = latino ? "\xE8" : "è";
        std::string elenco =
            "<EPItem ID='999999'><Tariffa>R.1</Tariffa><DesEstesa>Operaio</DesEstesa>"
            "<Prezzo1>10</Prezzo1><IncMDO>100</IncMDO></EPItem>";
        std::string voci;
        for (int i = 1; voci.size() < (std::size_t{12} << 20); ++i) {
            const std::string n = std::to_string(i);
            elenco += "<EPItem ID='" + n + "'><Tariffa>A." + n + "</Tariffa><DesEstesa>Voce " + n +
                      " caff" + e + " &amp; co.</DesEstesa><Prezzo1>12,5</Prezzo1>";
            if (i % 100 == 0)
                elenco +=
                    "<PweEPAnalisi><PweEPAR><EPARItem><IDEP>999999</IDEP><Qt>1</Qt></EPARItem>"
                    "</PweEPAR></PweEPAnalisi>";
            elenco += "</EPItem>\n";
            voci += "<VCItem><IDEP>" + n +
                    "</IDEP><IDCat>7</IDCat><PweVCMisure><RGItem>"
                    "<Descrizione>vano " +
                    n +
                    "</Descrizione><Lunghezza>2</Lunghezza></RGItem>"
                    "</PweVCMisure></VCItem>\n";
        }
        const std::string content =
            prologo +
            "<PWEDOCUMENTO><FileNameDocumento>Palestra E.Fermi</FileNameDocumento>"
            "<PweDatiGenerali><PweDGProgetto><PweDGDatiGenerali><Oggetto>Palestra " +
            e +
            " spogliatoi &amp; uffici</Oggetto></PweDGDatiGenerali></PweDGProgetto><PweDGModuli>"
            "<PweDGAnalisi><SpeseGenerali>15</SpeseGenerali></PweDGAnalisi></PweDGModuli>"
            "<PweDGCapitoliCategorie><PweDGCategorie><DGCategorieItem ID=\" 7 \"><DesSintetica>"
            "Piano terra</DesSintetica></DGCategorieItem></PweDGCategorie>"
            "</PweDGCapitoliCategorie></PweDatiGenerali><PweMisurazioni><PweElencoPrezzi>" +
            elenco + "</PweElencoPrezzi><PweVociComputo>" + voci +
            "</pwevocicomputo></pwemisurazioni><TipoDocumento>2</TipoDocumento></pwedocumento>\n";
        const Result<XpweDocumento> intero = parse_xpwe_xml(decode_xpwe_bytes(content));
        const Result<XpweDocumento> letto = read_xpwe(file(content));
        ASSERT_TRUE(intero) << intero.error().cause;
        ASSERT_TRUE(letto) << letto.error().cause;
        EXPECT_EQ(riassunto(*letto), riassunto(*intero));
        EXPECT_EQ(letto->titolo, "Palestra E.Fermi");
        EXPECT_EQ(letto->tipo_documento, "Contabilità");
        EXPECT_EQ(letto->oggetto, "Palestra è spogliatoi & uffici");
        ASSERT_TRUE(letto->voci.back().elenco->capitolo);
        EXPECT_EQ(letto->voci.back().elenco->capitolo->str(), "Piano terra");
        EXPECT_EQ(letto->voci.at(99).elenco->analisi->spese_generali_pct, 15.0);
        EXPECT_EQ(letto->voci.at(99).elenco->analisi->componenti.at(0).descrizione, "Operaio");
    }
}

}  // namespace
