// Subcontracts, their item quotas and their summary through the command table on a real file.
#include "commands/subappalti.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_test_support.h"

namespace {

using cmdtest::Backend;

// Project "p" with bill "c" and its rows r1 (1,000.00, 30 % labour) and r2 (safety, 200.00);
// project "q" with bill "d" and row x1.
void seed_subappalti_bills(Backend& b) {
    // Projects go in before their bills and bills before their rows, so each id a row refers to
    // already exists. The amounts come from qty times prezzo_unitario: 10 × 100 for r1, 2 × 100
    // for r2.
    b.exec(
        "INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','P','t','t'), "
        "('q','Q','t','t');"
        "INSERT INTO computi (id, project_id, titolo) VALUES ('c','p','Opere'), ('d','q','Altro');"
        "INSERT INTO righe_computo (id, computo_id, descrizione, qty, prezzo_unitario, "
        "incidenza_mdo, sicurezza, posizione) VALUES ('r1','c','Muri',10,100,30,0,0), "
        "('r2','c','Ponteggi',2,100,0,1,1), ('x1','d','Altrove',1,1,0,0,0)");
}

// The text of extra goes in just before the closing brace, so it has to begin with a comma.
// Without it the object has no dataInizio, which the update test relies on to clear that date.
std::string subappalto_input(const std::string& extra = "") {
    return R"({"subappaltatore":"Edil","piccolaImpresa":false,"inadempimento":true,)"
           R"("suRichiesta":false,"contrattoEstremi":"n. 4","dataTrasmissione":"2025-03-01",)"
           R"("autorizzazione":"prot. 9","note":"nota")" +
           extra + "}";
}

TEST(Subappalti, RecordsCreateUpdateDelete) {
    Backend b;
    seed_subappalti_bills(b);
    const Json s0 = b.ok_json("create_subappalto", R"({"projectId":"p"})");
    // The id is made by the command, so the expected text is built around it. Comparing the whole
    // answer fixes the defaults too: empty strings for the texts, null for the two dates.
    const std::string id = s0["id"];
    EXPECT_EQ(b.ok("list_subappalti", R"({"projectId":"p"})"),
              R"([{"id":")" + id +
                  R"(","projectId":"p","subappaltatore":"","piccolaImpresa":false,)"
                  R"("inadempimento":false,"suRichiesta":false,"contrattoEstremi":"",)"
                  R"("dataTrasmissione":null,"dataInizio":null,"autorizzazione":"","note":"",)"
                  R"("posizione":0}])");
    // Positions run 0, 1, and after the first record is deleted the next one still gets 2.
    // Numbering by how many records are left would give 1 a second time.
    EXPECT_EQ(b.ok_json("create_subappalto", R"({"projectId":"p"})")["posizione"], 1);
    b.ok("delete_subappalto", Json{{"id", id}}.dump());
    EXPECT_EQ(b.ok_json("create_subappalto", R"({"projectId":"p"})")["posizione"], 2);
    EXPECT_EQ(b.error("create_subappalto", R"({"projectId":"nope"})"),
              "risorsa non trovata: progetto nope");
    // Deleting an unknown id succeeds with null, whereas creating under an unknown project or
    // updating an unknown id is an error.
    EXPECT_EQ(b.ok("delete_subappalto", R"({"id":"nope"})"), "null");

    // With position 0 deleted, the first of the list is the record at position 1. The text in arg
    // is left open after "input": each use below adds the value and the closing brace.
    const std::string s1 = b.ok_json("list_subappalti", R"({"projectId":"p"})")[0]["id"];
    const std::string arg = R"({"id":")" + s1 + R"(","input":)";
    // The key "extra" is not one of the record's, and the update goes through all the same.
    b.ok("update_subappalto",
         arg + subappalto_input(R"(,"dataInizio":"2025-03-21","extra":1)") + "}");
    Json got = b.ok_json("list_subappalti", R"({"projectId":"p"})")[0];
    EXPECT_EQ(got["subappaltatore"], "Edil");
    EXPECT_EQ(got["inadempimento"], true);
    EXPECT_EQ(got["dataInizio"], "2025-03-21");
    // The array form, nine elements in order; an absent date is stored as NULL.
    b.ok("update_subappalto", arg + R"(["Beta",true,false,true,"c",null,"2025-04-01","a","n"]})");
    got = b.ok_json("list_subappalti", R"({"projectId":"p"})")[0];
    EXPECT_EQ(got["subappaltatore"], "Beta");
    EXPECT_TRUE(got["dataTrasmissione"].is_null());
    // The array form has just stored 2025-04-01 as dataInizio. An object without that key sets it
    // back to null, so an update replaces the whole record instead of merging into it.
    b.ok("update_subappalto", arg + subappalto_input() + "}");
    EXPECT_TRUE(b.ok_json("list_subappalti", R"({"projectId":"p"})")[0]["dataInizio"].is_null());

    // Four inputs of the wrong shape: an object without note, one whose first true has become the
    // string "true", an array of eight elements instead of nine, and a bare string.
    for (const std::string& bad :
         {std::string(R"({"subappaltatore":"x","piccolaImpresa":false,"inadempimento":false,)"
                      R"("suRichiesta":false,"contrattoEstremi":"","autorizzazione":""})"),
          subappalto_input().replace(subappalto_input().find("true"), 4, "\"true\""),
          std::string(R"(["Beta",true,false,true,"c",null,"2025-04-01","a"])"),
          std::string(R"("testo")")}) {
        // The message has to name both the argument and the command, whichever shape was wrong.
        const std::string msg = b.error("update_subappalto", arg + bad + "}");
        EXPECT_NE(msg.find("`input`"), std::string::npos) << bad << " → " << msg;
        EXPECT_NE(msg.find("update_subappalto"), std::string::npos) << msg;
    }
    // The note is still the one from the last good update, so no refused input wrote part of
    // itself.
    EXPECT_EQ(b.ok_json("list_subappalti", R"({"projectId":"p"})")[0]["note"], "nota");
    // The input is well formed here, so the error can only come from the id.
    EXPECT_EQ(b.error("update_subappalto", R"({"id":"nope","input":)" + subappalto_input() + "}"),
              "risorsa non trovata: subappalto nope");
}

TEST(Subappalti, QuotasOutsideTheHundredAreRefusedOnePerRowAndReachTheStatements) {
    Backend b;
    seed_subappalti_bills(b);
    const std::string s = b.ok_json("create_subappalto", R"({"projectId":"p"})")["id"];
    // The quota is pasted in as raw JSON, so a caller can pass a number, null or a quoted string.
    // When it is empty the key is left out altogether. The answer is returned unchecked because
    // several callers expect a refusal.
    auto set = [&](const std::string& riga, const std::string& quota) {
        std::string args = R"({"subappaltoId":")" + s + R"(","rigaId":")" + riga + "\"";
        if (!quota.empty()) args += R"(,"quotaPct":)" + quota;
        return b.call("set_voce_subappalto", args + "}");
    };
    auto voci = [&] { return b.ok("voci_di_subappalto", Json{{"subappaltoId", s}}.dump()); };
    // The order matters, as each case starts from what the one before left. 150 and -5 come while
    // nothing is stored, so "[]" shows they wrote nothing. 0 is kept as a quota and does not
    // delete. 60 replaces 40 instead of adding a second entry. null removes the entry, and 30 puts
    // one back so that the missing key has something to remove.
    const std::vector<std::pair<std::string, std::string>> casi = {{"150", "[]"},
                                                                   {"-5", "[]"},
                                                                   {"0", R"([["r1",0.0]])"},
                                                                   {"40", R"([["r1",40.0]])"},
                                                                   {"60", R"([["r1",60.0]])"},
                                                                   {"null", "[]"},
                                                                   {"30", R"([["r1",30.0]])"},
                                                                   {"", "[]"}};
    for (const auto& [quota, atteso] : casi) {
        // A share outside 0–100 is refused, never brought within it.
        EXPECT_EQ(set("r1", quota).ok, quota != "150" && quota != "-5") << quota;
        EXPECT_EQ(voci(), atteso) << quota;
    }
    // Digits inside a string are not taken as a number, and the message names the argument.
    const Answer testo = set("r1", R"("40")");
    EXPECT_FALSE(testo.ok);
    EXPECT_NE(testo.body.find("`quotaPct`"), std::string::npos) << testo.body;

    // Another project's row is refused; an unknown row is not found; deleting is never refused.
    const Answer altrove = set("x1", "50");
    // Row x1 belongs to bill "d" of project "q", while the subcontract is in "p".
    EXPECT_EQ(altrove.body,
              "errore: la lavorazione non appartiene a un computo di questo progetto");
    EXPECT_EQ(set("ghost", "50").body, "risorsa non trovata: riga ghost");
    EXPECT_TRUE(set("x1", "null").ok);
    EXPECT_EQ(voci(), "[]");

    // A quota set here is what the progress statements count.
    EXPECT_TRUE(set("r1", "50").ok);
    const Json sal = b.ok_json("create_sal", R"({"computoId":"c"})");
    // The new statement must already hold a line for r1, since this only updates one. With 4 of
    // the 10 units done at 100 each, the line is worth 400 and the 50 % quota is 200, the figure
    // expected below.
    b.exec("UPDATE sal_righe SET qta_eseguita = 4 WHERE riga_id = 'r1'");
    const Json quote = b.ok_json("quote_subappaltatori_sal", Json{{"salId", sal["id"]}}.dump());
    // A fatal check, because the next line reads the first element.
    ASSERT_EQ(quote.size(), 1u);
    EXPECT_EQ(quote[0]["importo"], 200.0);

    // A deleted bill row leaves the quotas; a deleted subcontract takes its quotas, not the bill.
    EXPECT_TRUE(set("r2", "10").ok);
    b.exec("DELETE FROM righe_computo WHERE id='r1'");
    // Only r2 is left: the quota on r1 went together with its row.
    EXPECT_EQ(voci(), R"([["r2",10.0]])");
    b.ok("delete_subappalto", Json{{"id", s}}.dump());
    EXPECT_EQ(b.query_int("SELECT count(*) FROM subappalto_voci"), 0);
    // The one row counted is r2, as r1 was deleted above.
    EXPECT_EQ(b.query_int("SELECT count(*) FROM righe_computo WHERE computo_id='c'"), 1);
}

// Each case inserts one subcontract straight into the tables and compares the whole summary. Going
// past the commands lets a case hold values that set_voce_subappalto refuses, such as a quota of
// 130.
TEST(Subappalti, SummaryByCase) {
    struct Caso {
        const char* nome;
        // The text continues an INSERT that stops at VALUES, so it opens with the row in brackets,
        // in the column order given in the loop below, and may go on with further statements.
        const char* sql;  // the subcontract's row, then its quotas (subcontract "s")
        const char* atteso;
    };
    // Half of r1 is 500.00, and 30 % of that is 150.00 of labour. senzaRibasso is safety plus
    // labour: 0 + 150 in the first case, 200 + 0 in the second, where the 130 % quota counts as
    // 100 %. When the flags for a and c are both set, a is the one reported. preavviso is the days
    // from sending to start: 1 to 21 March is 20 and long enough, 19 is short, and 28 February
    // gives -1. A date that cannot be read gives null and no warning.
    const std::vector<Caso> casi = {
        {"half a row with 30 % labour",
         "('s','p','A',0,0,0,NULL,NULL,0); INSERT INTO subappalto_voci VALUES ('v','s','r1',50)",
         R"("voci":1,"affidato":500.0,"sicurezza":0.0,"manodopera":150.0,"senzaRibasso":150.0,)"
         R"("diretto":"","preavviso":null,"preavvisoCorto":false)"},
        {"a safety row in full",
         "('s','p','A',0,0,0,NULL,NULL,0); INSERT INTO subappalto_voci VALUES ('v','s','r2',130)",
         R"("voci":1,"affidato":200.0,"sicurezza":200.0,"manodopera":0.0,"senzaRibasso":200.0,)"
         R"("diretto":"","preavviso":null,"preavvisoCorto":false)"},
        {"negative labour counts as 0",
         "('s','p','A',0,0,0,NULL,NULL,0); UPDATE righe_computo SET incidenza_mdo=-5 WHERE "
         "id='r1'; INSERT INTO subappalto_voci VALUES ('v','s','r1',100)",
         R"("voci":1,"affidato":1000.0,"sicurezza":0.0,"manodopera":0.0,"senzaRibasso":0.0,)"
         R"("diretto":"","preavviso":null,"preavvisoCorto":false)"},
        {"twenty days, letters a and c", "('s','p','A',1,0,1,'2025-03-01','2025-03-21',0)",
         R"("voci":0,"affidato":0.0,"sicurezza":0.0,"manodopera":0.0,"senzaRibasso":0.0,)"
         R"("diretto":"sub.diretto.a","preavviso":20,"preavvisoCorto":false)"},
        {"nineteen days, letter b", "('s','p','A',0,1,0,'2025-03-01','2025-03-20',0)",
         R"("voci":0,"affidato":0.0,"sicurezza":0.0,"manodopera":0.0,"senzaRibasso":0.0,)"
         R"("diretto":"sub.diretto.b","preavviso":19,"preavvisoCorto":true)"},
        {"started before it was sent", "('s','p','A',0,0,0,'2025-03-01','2025-02-28',0)",
         R"("voci":0,"affidato":0.0,"sicurezza":0.0,"manodopera":0.0,"senzaRibasso":0.0,)"
         R"("diretto":"","preavviso":-1,"preavvisoCorto":true)"},
        {"month 13", "('s','p','A',0,0,0,'2025-13-01','2025-03-20',0)",
         R"("voci":0,"affidato":0.0,"sicurezza":0.0,"manodopera":0.0,"senzaRibasso":0.0,)"
         R"("diretto":"","preavviso":null,"preavvisoCorto":false)"},
    };
    for (const Caso& c : casi) {
        // A new database for each case, since they all insert the id "s" and one of them changes
        // r1.
        Backend b;
        seed_subappalti_bills(b);
        b.exec(std::string("INSERT INTO subappalti (id, project_id, subappaltatore, "
                           "piccola_impresa, inadempimento, su_richiesta, data_trasmissione, "
                           "data_inizio, posizione) VALUES ") +
               c.sql);
        EXPECT_EQ(b.ok("quadro_subappalti", R"({"projectId":"p"})"),
                  std::string(R"([{"id":"s","subappaltatore":"A",)") + c.atteso + "}]")
            << c.nome;
    }
    Backend b;
    // An unknown project gives an empty summary, not the error that create_subappalto answers.
    EXPECT_EQ(b.ok("quadro_subappalti", R"({"projectId":"nope"})"), "[]");
}

}  // namespace
