// The XPWE preview, the price-list import and the bill export through the command table.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "command_test_support.h"
#include "db/indice_prezzario.h"
#include "file_test_support.h"

namespace {

using cmdtest::Backend;
using filetest::read_file;

// Wraps the three fragments in a complete document. They are inserted without escaping, so callers
// pass well-formed XML. The fixed source and file name come back in the preview as sorgente and
// titolo, and in a bill without rows the last fragment is simply empty.
std::string xpwe_da_importare(const std::string& generali, const std::string& elenco,
                              const std::string& voci) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PweDocumento>"
           "<SourceNome>PriMus</SourceNome><FileNameDocumento>Dal file</FileNameDocumento>"
           "<PweDatiGenerali>" +
           generali + "</PweDatiGenerali><PweMisurazioni><PweElencoPrezzi>" + elenco +
           "</PweElencoPrezzi><PweVociComputo>" + voci +
           "</PweVociComputo></PweMisurazioni></PweDocumento>\n";
}

// A resource of an analysis, kind decided by its labour, material and equipment incidences.
std::string risorsa(int id, const std::string& des, const std::string& um, const char* prezzo,
                    int mdo, int mat, int attr) {
    // No Tariffa is written, so these resources have a null code in the preview. The price is a
    // string so that tests can use a decimal comma. In the cases below the largest incidence
    // decides the kind: 40/30/30 is labour, 30/30/40 equipment, 10/50/20 material, and three zeros
    // give altro.
    return "<EPItem ID='" + std::to_string(id) + "'><TipoEP>1</TipoEP><DesEstesa>" + des +
           "</DesEstesa><UnMisura>" + um + "</UnMisura><Prezzo1>" + prezzo + "</Prezzo1><IncMDO>" +
           std::to_string(mdo) + "</IncMDO><IncMAT>" + std::to_string(mat) + "</IncMAT><IncATTR>" +
           std::to_string(attr) + "</IncATTR></EPItem>";
}

// A line of an analysis points to its resource by ID and takes description, unit and price from
// there. The extra argument follows the quantity; a FieldCTL of -1 there marks a line that is
// shown but not counted.
std::string componente(int idep, const char* qt, const std::string& extra = "") {
    return "<EPARItem><IDEP>" + std::to_string(idep) + "</IDEP><Qt>" + qt + "</Qt>" + extra +
           "</EPARItem>";
}

// Two projects are ready for every test. The name of p holds characters that XML must escape and
// its object is only blanks, while q has no object and receives bills that were exported from p.
class XpweCommands : public ::testing::Test {
  protected:
    XpweCommands() {
        b.exec(
            "INSERT INTO projects (id, name, oggetto, created_at, updated_at) VALUES "
            "('p','Scuola & <asilo>','   ','t','t'), ('q','Altro',NULL,'t','t')");
    }

    // The file is opened in binary mode so that line breaks are stored as given, and it is closed
    // at the end of the statement, before any command reads it. The default name is reused: a
    // second call without a name replaces the earlier file, so a test that needs both must name
    // one.
    std::string file(const std::string& content, const std::string& name = "f.xpwe") {
        const std::filesystem::path path = b.dir / name;
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }

    std::string count(const char* table) {
        return std::to_string(b.query_int(std::string("SELECT count(*) FROM ") + table));
    }

    // Everything the price-list import may write.
    std::string listini() {
        // Joins the four row counts into one string, such as 1/3/2/4, so that a single comparison
        // before and after a command shows whether any of these tables grew or shrank.
        return count("prezzari") + "/" + count("voci_prezzo") + "/" + count("analisi") + "/" +
               count("analisi_componenti");
    }

    Backend b;
};

// 45 bill items: the first priced by an analysis of four resources, measured 2 × 3 while the
// file declares 5; three items in two chapters; the rest plain.
std::string file_45() {
    // Chapter 1 is Scavi and chapter 2 Murature, but the first bill item belongs to chapter 2. The
    // preview therefore lists Murature first, which shows that chapters follow the order of the
    // items and not that of their definitions.
    const std::string generali =
        "<PweDGProgetto><PweDGDatiGenerali><Oggetto>Scuola</Oggetto><Comune>Udine</Comune>"
        "</PweDGDatiGenerali></PweDGProgetto><PweDGCapitoliCategorie><PweDGCategorie>"
        "<DGCategorieItem ID='1'><DesSintetica>Scavi</DesSintetica></DGCategorieItem>"
        "<DGCategorieItem ID='2'><DesSintetica>Murature</DesSintetica></DGCategorieItem>"
        "</PweDGCategorie></PweDGCapitoliCategorie>";
    // The price of E.01 agrees with its analysis: 2 × 10 + 1 × 4 + 0.5 × 2 = 25, plus 10%
    // overheads and 10% profit gives 30.25. The line for Varie is marked as not counted and stays
    // out of the sum.
    const std::string elenco =
        risorsa(1, "Operaio", "h", "10", 40, 30, 30) +
        risorsa(2, "Escavatore", "h", "4", 30, 30, 40) + risorsa(3, "Varie", "", "1", 0, 0, 0) +
        risorsa(4, "Cemento", "kg", "2", 10, 50, 20) +
        "<EPItem ID='10'><Tariffa>E.01</Tariffa><DesEstesa>Muratura</DesEstesa>"
        "<UnMisura>m³</UnMisura><Prezzo1>30,25</Prezzo1><PweEPAnalisi><SpeseDef>-1</SpeseDef>"
        "<Spese>10</Spese><UtiliDef>-1</UtiliDef><Utili>10</Utili><PweEPAR>" +
        componente(1, "2") + componente(2, "1") + componente(3, "1", "<FieldCTL>-1</FieldCTL>") +
        componente(4, "0,5") +
        "</PweEPAR></PweEPAnalisi></EPItem>"
        "<EPItem ID='11'><DesEstesa>Voce   semplice\n da   elenco</DesEstesa><Prezzo1>2</Prezzo1>"
        "</EPItem>";
    // The first item has one measurement of 2 × 3 = 6 against a declared 5. The other two have no
    // measurements, so their declared quantity of 1 stands.
    std::string voci =
        "<VCItem><IDEP>10</IDEP><Quantita>5</Quantita><IDCat>2</IDCat><PweVCMisure><RGItem>"
        "<PartiUguali>2</PartiUguali><Lunghezza>3</Lunghezza></RGItem></PweVCMisure></VCItem>"
        "<VCItem><IDEP>11</IDEP><Quantita>1</Quantita><IDCat>1</IDCat></VCItem>"
        "<VCItem><IDEP>11</IDEP><Quantita>1</Quantita><IDCat>2</IDCat></VCItem>";
    // Forty-two plain items without a chapter join the three above to make 45.
    for (int i = 3; i < 45; ++i) voci += "<VCItem><IDEP>11</IDEP><Quantita>1</Quantita></VCItem>";
    return xpwe_da_importare(generali, elenco, voci);
}

TEST_F(XpweCommands, PreviewSummarisesTheFile) {
    const std::string path = file(file_45());
    const Json a = b.ok_json("import_xpwe_preview", Json{{"path", path}}.dump());
    ASSERT_TRUE(a.is_object());
    // The sample stops at 30 rows, while the counts and the amount in the rest of the answer cover
    // all 45.
    EXPECT_EQ(a["campione"].size(), 30u);
    const Json primo = a["campione"][0];
    const Json secondo = a["campione"][1];
    // The sample is checked on its own. Without it the rest of the answer is short enough to
    // compare as one string. The amount is 6 × 30.25 + 44 × 2 = 269.5, with the measured quantity
    // rather than the declared 5.
    Json testa = a;
    testa.erase("campione");
    EXPECT_EQ(testa.dump(),
              R"({"titolo":"Dal file","oggetto":"Scuola","comune":"Udine","committente":null,)"
              R"("sorgente":"PriMus","tipoDocumento":"Progetto / computo","nRighe":45,"nMisure":1,)"
              R"("nAnalisi":1,"nComponenti":4,"importo":269.5,"capitoli":["Murature","Scavi"],)"
              R"("avvisi":["Quantità ricalcolate diverse da quelle del file in 1 voci (vince il )"
              R"(calcolo dalle misure): E.01 — nel file 5.000, dalle misure 6.000"]})");
    // Here qty is the quantity declared in the file and quantita the one worked out from the
    // measurements. The empty unit of Varie becomes null, and its line is flagged as fittizio.
    EXPECT_EQ(
        primo.dump(),
        R"({"codice":"E.01","descrizione":"Muratura","um":"m³","prezzo":30.25,"qty":5.0,)"
        R"("quantita":6.0,"incidenzaMdo":0.0,"capitolo":"Murature","misure":[{"descrizione":null,"parti":2.0,)"
        R"("lung":3.0,"larg":null,"hpeso":null,"negativo":false}],"analisi":{"speseGeneraliPct":)"
        R"(10.0,"utilePct":10.0,"componenti":[)"
        R"({"tipo":"manodopera","codice":null,"descrizione":"Operaio","um":"h","quantita":2.0,)"
        R"("prezzo":10.0,"fittizio":false},)"
        R"({"tipo":"nolo","codice":null,"descrizione":"Escavatore","um":"h","quantita":1.0,)"
        R"("prezzo":4.0,"fittizio":false},)"
        R"({"tipo":"altro","codice":null,"descrizione":"Varie","um":null,"quantita":1.0,)"
        R"("prezzo":1.0,"fittizio":true},)"
        R"({"tipo":"materiale","codice":null,"descrizione":"Cemento","um":"kg","quantita":0.5,)"
        R"("prezzo":2.0,"fittizio":false}]}})");
    // An item without code, analysis or measurements answers null, null and an empty array, so the
    // keys are present in every case checked here.
    EXPECT_EQ(secondo["analisi"], nullptr);
    EXPECT_EQ(secondo["codice"], nullptr);
    EXPECT_EQ(secondo["misure"], Json::array());
    // The preview only reads: no bill has been stored.
    EXPECT_EQ(b.query_int("SELECT count(*) FROM computi"), 0);

    // A row of many lines shows its first 50 and the quantity of them all.
    std::string righe;
    // Each line measures 2 × 1.5 = 3, so 120 lines make 360, and at a price of 10 the amount is
    // 3,600. The factor is written with a decimal point here, where other fixtures use a comma.
    for (int i = 0; i < 120; ++i)
        righe += "<RGItem><PartiUguali>2</PartiUguali><Lunghezza>1.5</Lunghezza></RGItem>";
    const Json lunga = b.ok_json(
        "import_xpwe_preview",
        Json{{"path", file("<PweDocumento><PweMisurazioni><PweElencoPrezzi><EPItem ID='1'>"
                           "<DesEstesa>Intonaco</DesEstesa><Prezzo1>10</Prezzo1></EPItem>"
                           "</PweElencoPrezzi><PweVociComputo><VCItem><IDEP>1</IDEP><PweVCMisure>" +
                               righe +
                               "</PweVCMisure></VCItem></PweVociComputo></PweMisurazioni>"
                               "</PweDocumento>",
                           "righe.xpwe")}}
            .dump());
    EXPECT_EQ(lunga["nMisure"], 120);
    EXPECT_EQ(lunga["campione"][0]["misure"].size(), 50u);
    EXPECT_EQ(lunga["campione"][0]["quantita"], 360.0);
    EXPECT_EQ(lunga["importo"], 3600.0);

    // An empty file and a file with another root element get different messages, so the user can
    // tell a blank file from a wrong one.
    const struct {
        std::string content, want;
    } refusals[] = {
        {"", "errore: Il file XPWE è vuoto."},
        {"<Documento/>", "errore: Non sembra un file XPWE: manca l'elemento <PweDocumento>."},
    };
    for (const auto& r : refusals)
        EXPECT_EQ(b.error("import_xpwe_preview", Json{{"path", file(r.content)}}.dump()), r.want);
    EXPECT_EQ(b.error("import_xpwe_preview", R"({"path":"relativo.xpwe"})"),
              "errore: percorso non assoluto: relativo.xpwe");
}

// A bill of four items: the third has no description, the first and the fourth carry analyses.
std::string file_listino() {
    // These percentages belong to the whole file. They apply to the analysis of the item without a
    // code, which has none of its own, while E.01 overrides them with 15 and 10.
    const std::string generali =
        "<PweDGModuli><PweDGAnalisi><SpeseGenerali>13</SpeseGenerali><UtiliImpresa>10"
        "</UtiliImpresa></PweDGAnalisi></PweDGModuli>";
    // Both analysed prices can be worked out. E.01 costs 2 × 30 + 10 × 0.2 = 62, and 62 × 1.15 ×
    // 1.10 = 78.43; the transport line is not counted. The last item costs 0.1 × 30 = 3, and 3 ×
    // 1.13 × 1.10 = 3.729, written as 3,73.
    const std::string elenco =
        risorsa(1, "Operaio comune", "h", "30", 100, 0, 0) +
        risorsa(2, "Cemento", "kg", "0,2", 0, 100, 0) +
        "<EPItem ID='10'><Tariffa> E.01 </Tariffa><DesEstesa>Muratura   in\n mattoni</DesEstesa>"
        "<UnMisura>m³</UnMisura><Prezzo1>78,43</Prezzo1><IncMDO>40</IncMDO><PweEPAnalisi>"
        "<SpeseDef>-1</SpeseDef><Spese>15</Spese><UtiliDef>-1</UtiliDef><Utili>10</"
        "Utili><PweEPAR>" +
        componente(1, "2") + componente(2, "10") +
        "<EPARItem><Descrizione>Trasporto</Descrizione><Qt>2</Qt><Prezzo>10</Prezzo>"
        "<FieldCTL>-1</FieldCTL></EPARItem></PweEPAR></PweEPAnalisi></EPItem>"
        "<EPItem ID='11'><Tariffa>E.02</Tariffa><DesEstesa>Intonaco</DesEstesa><Prezzo1>20"
        "</Prezzo1></EPItem>"
        "<EPItem ID='12'><Tariffa>E.03</Tariffa><DesEstesa>  </DesEstesa><Prezzo1>1</Prezzo1>"
        "</EPItem>"
        "<EPItem ID='13'><DesEstesa>Pittura lavabile</DesEstesa><UnMisura>m²</UnMisura>"
        "<Prezzo1>3,73</Prezzo1><PweEPAnalisi><PweEPAR>" +
        componente(1, "0,1") + "</PweEPAR></PweEPAnalisi></EPItem>";
    return xpwe_da_importare(generali, elenco,
                             "<VCItem><IDEP>10</IDEP></VCItem><VCItem><IDEP>11</IDEP></VCItem>"
                             "<VCItem><IDEP>12</IDEP></VCItem><VCItem><IDEP>13</IDEP></VCItem>");
}

// The item without a description is dropped, so the fourth item of the file becomes the third of
// the list. Its analysis must move with it; pairing by the position in the file would leave it on
// the wrong item or on none.
TEST_F(XpweCommands, PriceListImportAttachesAnalysesByPosition) {
    Json esito = b.ok_json(
        "import_xpwe_prezzario_commit",
        Json{{"path", file(file_listino())}, {"meta", {{"nome", "Listino 2024"}, {"anno", 2024}}}}
            .dump());
    // Both values are taken before prezzario is erased below, which leaves only the counts and the
    // advice to compare as a string.
    const std::string id = esito["prezzario"].value("id", "");
    Json prezzario = esito["prezzario"];
    EXPECT_EQ(prezzario["nome"], "Listino 2024");
    EXPECT_EQ(prezzario["anno"], 2024);
    EXPECT_EQ(prezzario["valuta"], "EUR");
    EXPECT_EQ(prezzario["editable"], false);
    // Three of the four items: the one whose description is blank is not stored.
    EXPECT_EQ(prezzario["vociCount"], 3);
    esito.erase("prezzario");
    EXPECT_EQ(esito.dump(), R"({"voci":3,"analisi":2,"avvisi":[]})");
    // The stored description keeps its inner blanks and line break, while the name of the analysis
    // has them reduced to single blanks. That name starts with the code when there is one.
    // Ordering by rowid gives the order of insertion, which must be that of the file.
    EXPECT_EQ(b.query_text("SELECT group_concat(r, ' ; ') FROM (SELECT coalesce(v.codice,'-') || "
                           "',' || v.descrizione || ',' || coalesce(a.nome,'-') AS r FROM "
                           "voci_prezzo v LEFT JOIN analisi a ON a.id=v.analisi_id WHERE "
                           "v.prezzario_id='" +
                           id + "' ORDER BY v.rowid)"),
              "E.01,Muratura   in\n mattoni,E.01 — Muratura in mattoni ; E.02,Intonaco,- ; "
              "-,Pittura lavabile,Pittura lavabile");
    // The line that is not counted is stored with quantity 0.0 instead of the file's 2, and its
    // description says so, which keeps it visible without adding to the cost. The name of the list
    // goes into the note of each analysis, and positions start from 0.
    EXPECT_EQ(b.query_text("SELECT group_concat(r, ' ; ') FROM (SELECT a.nome || ',' || "
                           "coalesce(a.um,'-') || ',' || a.note || ',' || a.spese_generali_pct || "
                           "',' || a.utile_pct || ',' || (a.prezzario_id='" +
                           id +
                           "') || ',' || c.posizione || ',' || c.tipo || ',' || c.descrizione || "
                           "',' || coalesce(c.um,'-') || ',' || c.quantita || ',' || "
                           "c.prezzo_unitario AS r FROM analisi a JOIN analisi_componenti c ON "
                           "c.analisi_id=a.id ORDER BY a.nome DESC, c.posizione)"),
              "Pittura lavabile,m²,Listino 2024,13.0,10.0,1,0,manodopera,Operaio comune,h,0.1,30.0"
              " ; E.01 — Muratura in mattoni,m³,Listino 2024,15.0,10.0,1,0,manodopera,Operaio "
              "comune,h,2.0,30.0 ; E.01 — Muratura in mattoni,m³,Listino 2024,15.0,10.0,1,1,"
              "materiale,Cemento,kg,10.0,0.2 ; E.01 — Muratura in mattoni,m³,Listino 2024,15.0,"
              "10.0,1,2,altro,Trasporto (rigo non conteggiato),-,0.0,10.0");
    // The new list is searchable at once: its index was built after the commit.
    DbLock lock(*b.app.db);
    EXPECT_TRUE(db::indice_prezzario_exists(lock.conn(), id).value());
}

TEST_F(XpweCommands, PriceListImportRefusalsWriteNothing) {
    // Taken before any import, this is the state that the three refusals below must leave behind.
    const std::string before = listini();
    // Two bill rows share one item whose description is blank. The preview reads the file as a
    // bill and counts both rows, although the same file has nothing to offer as a price list.
    const std::string blank =
        file(xpwe_da_importare("", "<EPItem ID='1'><DesEstesa> </DesEstesa></EPItem>",
                               "<VCItem><IDEP>1</IDEP></VCItem><VCItem><IDEP>1</IDEP></VCItem>"));
    EXPECT_EQ(b.ok_json("import_xpwe_preview", Json{{"path", blank}}.dump())["nRighe"], 2);
    const Json meta = {{"nome", "L"}};
    // Read as a price list, the file's one price item has no description: nothing to import.
    EXPECT_EQ(b.error("import_xpwe_prezzario_commit", Json{{"path", blank}, {"meta", meta}}.dump()),
              "errore: Il file XPWE non contiene voci importabili (né computo né elenco prezzi).");
    EXPECT_EQ(
        b.error("import_xpwe_prezzario_commit", Json{{"path", file("")}, {"meta", meta}}.dump()),
        "errore: Il file XPWE è vuoto.");
    // A failure among the analyses takes the whole list with it: a retry makes no duplicate.
    b.exec(
        "CREATE TRIGGER boom BEFORE INSERT ON analisi_componenti WHEN NEW.tipo='altro' "
        "BEGIN SELECT RAISE(ABORT, 'componente rifiutato'); END");
    // The trigger refuses the transport line, the third component of the first analysis. The
    // message raised by the trigger reaches the caller after the database prefix.
    EXPECT_EQ(b.error("import_xpwe_prezzario_commit",
                      Json{{"path", file(file_listino())}, {"meta", meta}}.dump()),
              "errore database: componente rifiutato");
    // No list, item, analysis or component remains, even though the last import failed on a row
    // that depends on all the others.
    EXPECT_EQ(listini(), before);
    // Without meta the command is refused as a whole. Only the name of the missing key is looked
    // for in the message. The path itself holds the file written last, since file reuses its
    // default name.
    EXPECT_TRUE(
        b.error("import_xpwe_prezzario_commit", Json{{"path", blank}}.dump()).find("`meta`") !=
        std::string::npos);

    // The trigger is still in place but has no component to refuse, since this file has no
    // analysis. The import succeeds with meta giving only a name, and takes its items from the
    // price list because there are no bill rows.
    const Json esito = b.ok_json(
        "import_xpwe_prezzario_commit",
        Json{{"path",
              file(xpwe_da_importare("", "<EPItem ID='1'><DesEstesa>x</DesEstesa></EPItem>", ""))},
             {"meta", meta}}
            .dump());
    EXPECT_EQ(esito["voci"], 1);
    EXPECT_EQ(esito["analisi"], 0);
    // Read as a price list, a file without bill rows is no occasion for the bill's advice.
    EXPECT_EQ(esito["avvisi"], Json::array());
}

// A bill of five rows on three price items: E.01 (analysed on resource R.01) in three rows, one
// of them measured 6 against a declared 10, E.02 in two; E.03 in none.
std::string file_righe_ripetute() {
    // The analysis uses the same resource twice, 1 × 30 + 1 × 30 = 60, which is the price of E.01.
    // R.01 is itself an entry with a code, so the tests can check that a resource does not end up
    // among the items of the list.
    const std::string elenco =
        "<EPItem ID='1'><TipoEP>1</TipoEP><Tariffa>R.01</Tariffa><DesEstesa>Operaio</DesEstesa>"
        "<Prezzo1>30</Prezzo1><IncMDO>100</IncMDO></EPItem>"
        "<EPItem ID='10'><Tariffa>E.01</Tariffa><DesEstesa>Muratura</DesEstesa><Prezzo1>60"
        "</Prezzo1><PweEPAnalisi><PweEPAR>" +
        componente(1, "1") + componente(1, "1") +
        "</PweEPAR></PweEPAnalisi></EPItem>"
        "<EPItem ID='11'><Tariffa>E.02</Tariffa><DesEstesa>Intonaco</DesEstesa><Prezzo1>20"
        "</Prezzo1></EPItem>"
        "<EPItem ID='12'><Tariffa>E.03</Tariffa><DesEstesa>Pittura</DesEstesa><Prezzo1>3"
        "</Prezzo1></EPItem>";
    const std::string riga = "<VCItem><IDEP>10</IDEP><Quantita>1</Quantita></VCItem>";
    // The third row is the one that earns the advice when the file is read as a bill, because its
    // single line measures 6 where 10 is declared.
    return xpwe_da_importare(
        "", elenco,
        riga + riga +
            "<VCItem><IDEP>10</IDEP><Quantita>10</Quantita><PweVCMisure><RGItem>"
            "<Lunghezza>6</Lunghezza></RGItem></PweVCMisure></VCItem>"
            "<VCItem><IDEP>11</IDEP><Quantita>2</Quantita></VCItem>"
            "<VCItem><IDEP>11</IDEP><Quantita>3</Quantita></VCItem>");
}

// The same file is read in two ways. As a price list it gives its distinct items, used or not; as
// a bill it gives its rows, with repetitions.
TEST_F(XpweCommands, APriceListFromABillHoldsEachPriceItemOnce) {
    const std::string path = file(file_righe_ripetute());
    // With elenco set, E.03 counts although no row uses it and R.01 does not, because it is a
    // resource. Measurements and amount are zero, and the advice on quantities is left out since a
    // list has none.
    const Json elenco =
        b.ok_json("import_xpwe_preview", Json{{"path", path}, {"elenco", true}}.dump());
    EXPECT_EQ(elenco["nRighe"], 3);
    EXPECT_EQ(elenco["nMisure"], 0);
    EXPECT_EQ(elenco["importo"], 0);
    EXPECT_EQ(elenco["nAnalisi"], 1);
    EXPECT_EQ(elenco["nComponenti"], 2);
    EXPECT_EQ(elenco["avvisi"], Json::array());
    EXPECT_EQ(elenco["campione"].size(), 3u);
    // Without the flag the five rows are counted and the gap between 6 and 10 is reported.
    const Json computo = b.ok_json("import_xpwe_preview", Json{{"path", path}}.dump());
    EXPECT_EQ(computo["nRighe"], 5);
    ASSERT_EQ(computo["avvisi"].size(), 1u);
    EXPECT_TRUE(computo["avvisi"][0].get<std::string>().starts_with("Quantità ricalcolate"));
    // Passing false must give exactly the same answer as leaving the key out.
    EXPECT_EQ(computo,
              b.ok_json("import_xpwe_preview", Json{{"path", path}, {"elenco", false}}.dump()));

    // The import takes no flag and agrees with the preview made with elenco: three items, one
    // analysis, no advice. A user thus stores what that preview announced.
    const Json esito = b.ok_json("import_xpwe_prezzario_commit",
                                 Json{{"path", path}, {"meta", {{"nome", "Dal computo"}}}}.dump());
    EXPECT_EQ(esito["voci"], 3);
    EXPECT_EQ(esito["analisi"], 1);
    EXPECT_EQ(esito["avvisi"], Json::array());
    // Items are stored in the order of the file's price list, and the resource R.01 is not among
    // them.
    EXPECT_EQ(b.query_text("SELECT group_concat(codice, ',') FROM (SELECT codice FROM voci_prezzo "
                           "WHERE prezzario_id='" +
                           esito["prezzario"].value("id", "") + "' ORDER BY rowid)"),
              "E.01,E.02,E.03");
    // Three rows use E.01, yet its analysis is stored once.
    EXPECT_EQ(count("analisi"), "1");

    // A file declared as a list, without bill rows: its items, without the bill's advice.
    const std::string listino = file(
        "<PweDocumento><TipoDocumento>0</TipoDocumento><PweMisurazioni><PweElencoPrezzi>"
        "<EPItem ID='1'><DesEstesa>Scavo</DesEstesa><Prezzo1>5</Prezzo1></EPItem>"
        "<EPItem ID='2'><DesEstesa>Rinterro</DesEstesa><Prezzo1>2</Prezzo1></EPItem>"
        "</PweElencoPrezzi></PweMisurazioni></PweDocumento>",
        "listino.xpwe");
    const Json da_listino =
        b.ok_json("import_xpwe_prezzario_commit",
                  Json{{"path", listino}, {"meta", {{"nome", "Listino"}}}}.dump());
    // The items come in without any bill row pointing to them, and the missing rows give no
    // advice.
    EXPECT_EQ(da_listino["voci"], 2);
    EXPECT_EQ(da_listino["avvisi"], Json::array());
}

// There are 2,000 chapters with one row each, far more than the rows of the sample, so the list of
// chapters must come from the whole file.
TEST_F(XpweCommands, ThePreviewListsEveryChapterOnceInFileOrder) {
    std::string categorie, righe;
    for (int i = 1; i <= 2000; ++i) {
        const std::string n = std::to_string(i);
        categorie += "<DGCategorieItem ID='" + n + "'><DesSintetica>C" + n +
                     "</DesSintetica></DGCategorieItem>";
        righe += "<VCItem><IDEP>1</IDEP><IDCat>" + n + "</IDCat></VCItem>";
    }
    // One more row returns to the first chapter. The list must keep 2,000 entries with C1 still at
    // its head, neither repeated nor moved to the end.
    righe += "<VCItem><IDEP>1</IDEP><IDCat>1</IDCat></VCItem>";
    const Json a = b.ok_json(
        "import_xpwe_preview",
        Json{{"path",
              file(xpwe_da_importare("<PweDGCapitoliCategorie><PweDGCategorie>" + categorie +
                                         "</PweDGCategorie></PweDGCapitoliCategorie>",
                                     "<EPItem ID='1'><DesEstesa>x</DesEstesa></EPItem>", righe))}}
            .dump());
    ASSERT_EQ(a["capitoli"].size(), 2000u);
    EXPECT_EQ(a["capitoli"][0], "C1");
    EXPECT_EQ(a["capitoli"][1999], "C2000");
}

// Rows that all use one priced item read its analysis once; the answers still count and show
// it whole for every row.
TEST_F(XpweCommands, RowsOfOneAnalysedItemAnswerAsIfEachHeldItsOwn) {
    // One analysis of 300 lines is shared by 400 rows. Counted for each row, that makes 400 × 300
    // = 120,000 components, the figure expected below.
    std::string analisi;
    for (int i = 0; i < 300; ++i) analisi += componente(1, "1");
    std::string righe;
    for (int i = 0; i < 400; ++i) righe += "<VCItem><IDEP>2</IDEP><Quantita>1</Quantita></VCItem>";
    const std::string path = file(xpwe_da_importare(
        "",
        risorsa(1, "Operaio", "h", "10", 100, 0, 0) +
            "<EPItem ID='2'><Tariffa>E.01</Tariffa><DesEstesa>Muratura</DesEstesa>"
            "<Prezzo1>30</Prezzo1><PweEPAnalisi><PweEPAR>" +
            analisi + "</PweEPAR></PweEPAnalisi></EPItem>",
        righe));
    const Json a = b.ok_json("import_xpwe_preview", Json{{"path", path}}.dump());
    EXPECT_EQ(a["nRighe"], 400);
    EXPECT_EQ(a["nAnalisi"], 400);
    EXPECT_EQ(a["nComponenti"], 120000);
    ASSERT_EQ(a["campione"].size(), 30u);
    // Each sampled row must carry the analysis in full. The size is an ASSERT because the next
    // line reads the last component by its index.
    for (const Json& voce : a["campione"]) {
        ASSERT_EQ(voce["analisi"]["componenti"].size(), 300u);
        EXPECT_EQ(voce["analisi"]["componenti"][299]["descrizione"], "Operaio");
    }
    // Importing the file as a bill adds its 400 rows but must leave price lists and analyses as
    // they were, hence the counts taken before and compared after.
    const std::string prima = listini();
    const Json esito =
        b.ok_json("import_xpwe_commit", Json{{"projectId", "p"}, {"path", path}}.dump());
    EXPECT_EQ(esito["righe"], 400);
    EXPECT_EQ(b.query_int("SELECT count(*) FROM righe_computo WHERE computo_id='" +
                          esito["computoId"].get<std::string>() + "'"),
              400);
    EXPECT_EQ(listini(), prima);
}

// Each row is worth 0.333 × 1.01 = 0.33633, rounded to 0.34, and 200 rows make 68.00. Summing
// first and rounding at the end would give 67.27, so this shows that both commands round row by
// row.
TEST_F(XpweCommands, ThePreviewAnnouncesTheAmountTheImportStores) {
    std::string righe;
    for (int i = 0; i < 200; ++i)
        righe +=
            "<VCItem><IDEP>1</IDEP><PweVCMisure><RGItem><Lunghezza>0,333</Lunghezza></RGItem>"
            "</PweVCMisure></VCItem>";
    const std::string path = file(xpwe_da_importare(
        "", "<EPItem ID='1'><DesEstesa>x</DesEstesa><Prezzo1>1,01</Prezzo1></EPItem>", righe));
    const Json anteprima = b.ok_json("import_xpwe_preview", Json{{"path", path}}.dump());
    const Json esito =
        b.ok_json("import_xpwe_commit", Json{{"projectId", "p"}, {"path", path}}.dump());
    // The two amounts must be identical, not merely close. The tolerance on the next line is only
    // for comparing with the decimal 68.0.
    EXPECT_EQ(anteprima["importo"], esito["importo"]);
    EXPECT_NEAR(esito["importo"].get<double>(), 68.0, 1e-9);
}

// The fixture bill: rows and lines inserted out of order, a blank project object.
void seed_xpwe_bill(Backend& b) {
    // The ids follow the intended order while the inserts run backwards, so only the posizione
    // column can put rows and lines right. The quantity of r1 fits its lines: 2 × 3 × 0.5 = 3,
    // less 1 × 1, makes 2. The title holds quotation marks, and r2 has no code.
    b.exec(
        "INSERT INTO computi (id, project_id, titolo, posizione) VALUES ('c','p','Computo "
        "\"1\"',0);"
        "INSERT INTO righe_computo (id, computo_id, codice, descrizione, um, qty, prezzo_unitario, "
        "capitolo, incidenza_mdo, posizione) VALUES "
        "('r3','c','A.02','Rinterro',NULL,0,0.1,'Scavi',0,2),"
        "('r2','c',NULL,'Massetto','m²',4,12.5,'Pavimenti',30,1),"
        "('r1','c','A.01','Scavo','m³',2,10,'Scavi',12.5,0);"
        "INSERT INTO misure (id, riga_id, descrizione, parti, lung, larg, hpeso, negativo, "
        "posizione) VALUES ('m2','r1',NULL,-1,1,NULL,NULL,0,1),"
        "('m1','r1','fondazione',2,3,0.5,NULL,0,0)");
}

TEST_F(XpweCommands, ExportWritesTheBillAsXpwe) {
    seed_xpwe_bill(b);
    const std::filesystem::path out = b.dir / "uscita.xpwe";
    EXPECT_EQ(b.ok("export_computo_xpwe", Json{{"computoId", "c"}, {"outPath", out}}.dump()),
              "null");
    // The whole file is compared with the stored fixture, so any change in layout, order or number
    // format shows up here.
    EXPECT_EQ(read_file(out),
              read_file(TARVOMELIN_SOURCE_DIR "/tests/fixtures/xpwe/esportato.xpwe"));
    // This export does not enter the register of issued documents.
    EXPECT_EQ(b.query_int("SELECT count(*) FROM documenti_emessi"), 0);

    // The object as stored when it is not blank, blanks included; an empty bill still writes.
    b.exec(
        "UPDATE projects SET oggetto=' Asilo ', location='Udine', client='Comune' WHERE id='p';"
        "INSERT INTO computi (id, project_id, titolo, posizione) VALUES ('v','p','Vuoto',1)");
    // The empty bill goes to the same path and replaces the first export.
    ASSERT_EQ(b.ok("export_computo_xpwe", Json{{"computoId", "v"}, {"outPath", out}}.dump()),
              "null");
    // Kept for two uses: the checks on its content just below, and the proof that a refused export
    // leaves the existing file alone.
    const std::string vuoto = read_file(out);
    // The province has no value but its element is still written, and the object keeps the blank
    // on either side.
    EXPECT_NE(vuoto.find("<Comune>Udine</Comune>\n<Provincia></Provincia>\n<Oggetto> Asilo "
                         "</Oggetto>\n<Committente>Comune</Committente>"),
              std::string::npos);
    // With no rows, both lists are still written as an opening and a closing tag.
    EXPECT_NE(vuoto.find("<PweElencoPrezzi>\n</PweElencoPrezzi>\n<PweVociComputo>\n"
                         "</PweVociComputo>"),
              std::string::npos);

    EXPECT_EQ(b.error("export_computo_xpwe", Json{{"computoId", "x"}, {"outPath", out}}.dump()),
              "risorsa non trovata: computo x");
    // The unknown bill is refused without touching the file already at that path.
    EXPECT_EQ(read_file(out), vuoto);
    const std::filesystem::path no_dir = b.dir / "manca" / "f.xpwe";
    EXPECT_TRUE(b.error("export_computo_xpwe", Json{{"computoId", "c"}, {"outPath", no_dir}}.dump())
                    .starts_with("errore I/O: "));
    EXPECT_EQ(b.error("export_computo_xpwe", R"({"computoId":"c","outPath":"rel.xpwe"})"),
              "errore: percorso non assoluto: rel.xpwe");
}

// Exports the fixture bill and imports it into the other project, so that the two copies stay
// apart. What cannot come back unchanged is a known, fixed difference, listed in the expected
// strings.
TEST_F(XpweCommands, ExportedBillComesBackThroughTheImport) {
    seed_xpwe_bill(b);
    const std::filesystem::path out = b.dir / "giro.xpwe";
    ASSERT_EQ(b.ok("export_computo_xpwe", Json{{"computoId", "c"}, {"outPath", out}}.dump()),
              "null");
    const Json esito =
        b.ok_json("import_xpwe_commit", Json{{"projectId", "q"}, {"path", out}}.dump());
    // The quotation marks in the title survive both the writing and the reading.
    EXPECT_EQ(esito["titolo"], "Computo \"1\"");
    EXPECT_EQ(esito["righe"], 3);
    EXPECT_EQ(esito["misure"], 2);
    EXPECT_EQ(esito["avvisi"], Json::array());
    const std::string rows =
        "SELECT group_concat(r, ' ; ') FROM (SELECT coalesce(codice,'-') || ',' || descrizione "
        "|| ',' || coalesce(um,'-') || ',' || qty || ',' || prezzo_unitario || ',' || "
        "coalesce(capitolo,'-') || ',' || incidenza_mdo AS r FROM righe_computo WHERE "
        "computo_id=";
    // The row without a code comes back as V0002, being the second of the bill: the export had to
    // give it a code. A missing unit stays missing, and a quantity of zero stays zero.
    EXPECT_EQ(b.query_text(rows + "'" + esito.value("computoId", "") + "' ORDER BY posizione)"),
              "A.01,Scavo,m³,2.0,10.0,Scavi,12.5 ; V0002,Massetto,m²,4.0,12.5,Pavimenti,30.0 ; "
              "A.02,Rinterro,-,0.0,0.1,Scavi,0.0");
    // The line with -1 parts comes back with 1 part and the negative flag set. The sign has moved,
    // but the line still takes 1 away from the quantity. A missing width stays null instead of
    // becoming 0 or 1.
    EXPECT_EQ(b.query_text("SELECT group_concat(r, ' ; ') FROM (SELECT coalesce(m.descrizione,'-') "
                           "|| ',' || m.parti || ',' || m.lung || ',' || coalesce(m.larg,'-') || "
                           "',' || m.negativo AS r FROM misure m JOIN righe_computo r ON "
                           "r.id=m.riga_id WHERE r.computo_id='" +
                           esito.value("computoId", "") + "' ORDER BY m.posizione)"),
              "fondazione,2.0,3.0,0.5,0 ; -,1.0,1.0,-,1");
}

// The format has one field that may hold either a title or a path. The cases check that dots,
// slashes and backslashes alone do not make a title a path; the file extension must also be that
// of a bill, in upper or lower case.
TEST_F(XpweCommands, AnExportedBillKeepsItsTitleWhenImportedAgain) {
    seed_xpwe_bill(b);
    const std::filesystem::path out = b.dir / "titolo.xpwe";
    const struct {
        const char* scritto;
        const char* riletto;
    } cases[] = {
        {"Scuola E.Fermi", "Scuola E.Fermi"},
        {"Lotto 1\\2", "Lotto 1\\2"},
        {"Lotto 1/A rev.2", "Lotto 1/A rev.2"},
        {"C:\\Lavori\\Relazione.docx", "C:\\Lavori\\Relazione.docx"},
        // Only a title that ends as a bill file's name is read as the author's path.
        {"D:\\Lavori\\Strutture.XPWE", "Strutture"},
        {"Copia di computo.Xml", "Copia di computo"},
    };
    for (const auto& c : cases) {
        // SQLite gives backslashes in a string literal no special meaning, so the titles are
        // stored exactly as they are written here.
        b.exec("UPDATE computi SET titolo='" + std::string(c.scritto) + "' WHERE id='c'");
        ASSERT_EQ(b.ok("export_computo_xpwe", Json{{"computoId", "c"}, {"outPath", out}}.dump()),
                  "null");
        const Json esito =
            b.ok_json("import_xpwe_commit", Json{{"projectId", "q"}, {"path", out}}.dump());
        EXPECT_EQ(esito["titolo"], c.riletto) << c.scritto;
        // The title in the answer and the one stored in the table are checked separately.
        EXPECT_EQ(b.query_text("SELECT titolo FROM computi WHERE id='" +
                               esito.value("computoId", "") + "'"),
                  c.riletto);
    }
}

TEST_F(XpweCommands, AnImportedBillExportedAndImportedAgainKeepsEveryRow) {
    // Factors and prices as real files hold them: more decimals than five, formulas, a sum that
    // is no short decimal, a negative line, a quantity without lines.
    const std::string elenco =
        "<EPItem ID='1'><Tariffa>B.01</Tariffa><DesEstesa>Ferro</DesEstesa><UnMisura>kg"
        "</UnMisura><Prezzo1>1,234567</Prezzo1><IncMDO>12,3456</IncMDO></EPItem>"
        "<EPItem ID='2'><Tariffa>B.02</Tariffa><DesEstesa>Getto</DesEstesa><UnMisura>m³"
        "</UnMisura><Prezzo1>157,33</Prezzo1></EPItem>";
    // The first row has a positive and a negative line, the second only a declared quantity, and
    // the third one line whose product has more decimals than are kept.
    const std::string voci =
        "<VCItem><IDEP>1</IDEP><PweVCMisure>"
        "<RGItem><Descrizione>staffe</Descrizione><PartiUguali>3</PartiUguali>"
        "<Lunghezza>0,010048</Lunghezza><Larghezza>12,37</Larghezza><HPeso>1/3</HPeso></RGItem>"
        "<RGItem><PartiUguali>-2</PartiUguali><Lunghezza>0,1+0,2</Lunghezza></RGItem>"
        "</PweVCMisure></VCItem>"
        "<VCItem><IDEP>2</IDEP><Quantita>0,010048</Quantita></VCItem>"
        "<VCItem><IDEP>2</IDEP><PweVCMisure><RGItem><Lunghezza>2,345675</Lunghezza>"
        "<Larghezza>1,005</Larghezza></RGItem></PweVCMisure></VCItem>";
    // Imports a file into project p and returns the id of the new bill. If the id is missing it
    // returns an empty string, and the queries below then find no rows.
    const auto import = [&](const std::string& path) {
        return b.ok_json("import_xpwe_commit", Json{{"projectId", "p"}, {"path", path}}.dump())
            .value("computoId", "");
    };
    const std::string primo = import(file(xpwe_da_importare("", elenco, voci)));
    const std::filesystem::path out = b.dir / "ritorno.xpwe";
    ASSERT_EQ(b.ok("export_computo_xpwe", Json{{"computoId", primo}, {"outPath", out}}.dump()),
              "null");
    // The second bill comes from the export of the first, so any difference between the two was
    // introduced by writing or reading the file.
    const std::string secondo = import(out.string());

    // Row by row and line by line, every number the same double (a line without parts comes
    // back with parts 1, as the format writes it).
    const std::string entrambe = "a.computo_id='" + primo + "' AND b.computo_id='" + secondo + "'";
    // The join pairs rows at the same position and keeps only those that agree in every compared
    // column, so one altered value lowers the count below 3. Codes are compared with IS, which
    // also holds between two nulls, where the equals sign would drop the row.
    EXPECT_EQ(b.query_int("SELECT count(*) FROM righe_computo a JOIN righe_computo b ON "
                          "a.posizione = b.posizione WHERE " +
                          entrambe +
                          " AND a.codice IS b.codice AND a.qty = b.qty AND a.prezzo_unitario = "
                          "b.prezzo_unitario AND a.incidenza_mdo = b.incidenza_mdo AND "
                          "imp(a.qty, a.prezzo_unitario) = imp(b.qty, b.prezzo_unitario)"),
              3);
    // The three lines are the two of the first row and the one of the third; the second row has
    // none. Optional factors and descriptions are compared with IS because some are null on both
    // sides.
    EXPECT_EQ(b.query_int("SELECT count(*) FROM misure ma JOIN righe_computo a ON a.id = "
                          "ma.riga_id JOIN righe_computo b ON b.posizione = a.posizione JOIN "
                          "misure mb ON mb.riga_id = b.id AND mb.posizione = ma.posizione WHERE " +
                          entrambe +
                          " AND coalesce(ma.parti, 1) = coalesce(mb.parti, 1) AND ma.lung IS "
                          "mb.lung AND ma.larg IS mb.larg AND ma.hpeso IS mb.hpeso AND "
                          "ma.negativo = mb.negativo AND ma.descrizione IS mb.descrizione"),
              3);
    // The quantities are printed with eight decimals so that any remainder beyond the third would
    // show. The first amount is -0.476 × 1.234567 = -0.5877, rounded to -0.59.
    EXPECT_EQ(b.query_text("SELECT group_concat(r, ' ; ') FROM (SELECT printf('%.8f', qty) || ' ' "
                           "|| imp(qty, prezzo_unitario) AS r FROM righe_computo WHERE "
                           "computo_id='" +
                           secondo + "' ORDER BY posizione)"),
              // Each partial at three decimals: 3 × 0,010048 × 12,37 × 1/3 = 0,12429… → 0,124 and
              // −2 × 0,3 = −0,6 make −0,476; 0,010048 → 0,010; 2,345675 × 1,005 = 2,357403… →
              // 2,357; each amount the quantity as printed times the price.
              "-0.47600000 -0.59 ; 0.01000000 1.57 ; 2.35700000 370.83");
    // Factors are written with the digits needed to read back the same number: 0.010048 is not cut
    // to five decimals, and the formula 1/3 is written as its value with sixteen digits. The
    // decimal comma of the source file becomes a point.
    const std::string written = read_file(out);
    EXPECT_NE(written.find("<Lunghezza>0.010048</Lunghezza><Larghezza>12.37</Larghezza>"
                           "<HPeso>0.3333333333333333</HPeso>"),
              std::string::npos)
        << written;
}

}  // namespace
