// The bill-row commands through the command table, on a real database file.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "command_test_support.h"

namespace {

using cmdtest::Backend;

// Gives each test the same small world: project p, price list L with items v7 (category 7) and v3
// (category 3), and bill c with no rows. The tests name these ids as literals, so changing one
// here breaks them. The two items carry different categories so that a change of item shows up in
// a row's tol.
void seed_price_list_and_bill(Backend& b) {
    b.exec(R"SQL(
        INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','P','t','t');
        INSERT INTO prezzari (id, nome, created_at) VALUES ('L','L','t');
        INSERT INTO voci_prezzo (id, prezzario_id, descrizione, tol) VALUES
            ('v7','L','Sette',7), ('v3','L','Tre',3);
        INSERT INTO computi (id, project_id, titolo) VALUES ('c','p','C');
    )SQL");
}

// Adds a row to bill c through the command and returns the stored row as the command answers it.
// The bill id is fixed, so a test must run seed_price_list_and_bill first.
Json create_riga(Backend& b, const Json& input) {
    return b.ok_json("create_riga", Json{{"computoId", "c"}, {"input", input}}.dump());
}

// A new row takes what the input leaves out from fixed defaults, its position from the rows
// already in the bill and its tol from the price item it names.
TEST(RigheCommands, CreateTakesDefaultsPositionAndCategory) {
    Backend b;
    seed_price_list_and_bill(b);
    // A bill without rows answers an empty array, not an error.
    EXPECT_EQ(b.ok("list_righe", R"({"computoId":"c"})"), "[]");
    const Json first = create_riga(b, Json{{"descrizione", ""}});
    const std::string id = first.value("id", "");
    EXPECT_EQ(id.size(), 36u);
    // Comparing dumped text keeps the number type in view: 0.0 and 0 are equal as JSON values but
    // differ as text. With just a description given, iva becomes 22.0, the other amounts 0.0 and
    // the optional texts null. An empty description is accepted.
    EXPECT_EQ(first.dump(),
              Json::parse(R"({"id":")" + id +
                          R"(","computoId":"c","codice":null,"descrizione":"","um":null,"qty":0.0,)"
                          R"("prezzoUnitario":0.0,"vocePrezzoId":null,"capitolo":null,)"
                          R"("sicurezza":false,"sicVoce":null,"incidenzaMdo":0.0,"iva":22.0,)"
                          R"("posizione":0,"misureCount":0,"tol":null,"quotaRifiuti":null})")
                  .dump());
    // The input has no tol, so the 7 expected below can come just from item v7. The position is 1
    // because the first row took 0.
    const Json second = create_riga(b, Json{{"descrizione", "B"},
                                            {"vocePrezzoId", "v7"},
                                            {"capitolo", "Z"},
                                            {"qty", 1.15},
                                            {"prezzoUnitario", 58.5},
                                            {"sicurezza", true},
                                            {"iva", 10}});
    EXPECT_EQ(second["posizione"], 1);
    EXPECT_EQ(second["tol"], 7);
    EXPECT_EQ(second["sicurezza"], true);
    // An item id that matches nothing does not stop the row: it is stored with a null tol, and the
    // list then holds three rows.
    EXPECT_EQ(create_riga(b, Json{{"descrizione", "C"}, {"vocePrezzoId", "nessuna"}})["tol"],
              nullptr);
    EXPECT_EQ(b.ok_json("list_righe", R"({"computoId":"c"})").size(), 3u);
    // Listing an unknown bill gives an empty array, while creating a row in one is refused at the
    // end of this test.
    EXPECT_EQ(b.ok("list_righe", R"({"computoId":"altro"})"), "[]");

    // Number keys refuse null and texts; the framework answers before anything is written.
    for (const char* bad :
         {R"({"descrizione":"x","qty":null})", R"({"descrizione":"x","iva":"22"})",
          R"({"descrizione":"x","sicurezza":null})", R"({"qty":1})"})
        EXPECT_NE(b.error("create_riga", std::string(R"({"computoId":"c","input":)") + bad + "}")
                      .find("invalid args `input` for command `create_riga`"),
                  std::string::npos)
            << bad;
    // Still the three rows created above, so none of the four refused inputs left a row behind.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM righe_computo"), 3);
    EXPECT_EQ(b.error("create_riga", R"({"computoId":"manca","input":{"descrizione":"x"}})"),
              "risorsa non trovata: computo manca");
}

// Two values survive an update under conditions: tol stays while the price item is the same, and
// qty follows the measurement lines once the row has one. The steps share one row and build on
// each other, so their order matters.
TEST(RigheCommands, UpdateKeepsMeasuredQuantityAndHandTol) {
    Backend b;
    seed_price_list_and_bill(b);
    const std::string id = create_riga(b, Json{{"descrizione", "A"}, {"vocePrezzoId", "v7"}})["id"];
    // Written by SQL because the row input carries none of these three columns. The value 12
    // differs from the 7 of item v7, so finding 12 after the update shows that the stored category
    // was kept and not read again from the item.
    b.exec("UPDATE righe_computo SET tol=12, sic_voce='c', quota_rifiuti=5 WHERE id='" + id + "'");
    // Each call sends a whole input, not a patch: a field left out is cleared or reset, as the
    // call without vocePrezzoId shows below.
    auto update = [&](const Json& input) {
        return b.ok_json("update_riga", Json{{"id", id}, {"input", input}}.dump());
    };
    // With no measurement lines yet, the quantity typed in is the one stored.
    Json r = update({{"descrizione", "A2"}, {"vocePrezzoId", "v7"}, {"qty", 3}});
    EXPECT_EQ(r["tol"], 12);  // same item: the hand-set category stays
    EXPECT_EQ(r["qty"], 3.0);
    EXPECT_EQ(r["sicVoce"], "c");
    EXPECT_EQ(r["quotaRifiuti"], 5.0);
    // Moving from v7 to v3 replaces the hand-set 12 with the new item's category 3.
    EXPECT_EQ(update({{"descrizione", "A"}, {"vocePrezzoId", "v3"}})["tol"], 3);
    // Leaving out vocePrezzoId drops the link to the item, and the category goes with it.
    EXPECT_EQ(update({{"descrizione", "A"}})["tol"], nullptr);

    // A line with parti 2 and no other factor is worth 2, so missing factors do not bring it to
    // zero. From here the row counts as measured.
    b.ok("create_misura", Json{{"rigaId", id}, {"input", {{"parti", 2}}}}.dump());
    r = update(
        {{"descrizione", "misurata"}, {"qty", 999}, {"prezzoUnitario", 4}, {"capitolo", "K"}});
    // The 999 sent is ignored in favour of the line's 2, while price and chapter from the same
    // input are stored.
    EXPECT_EQ(r["qty"], 2.0);
    EXPECT_EQ(r["prezzoUnitario"], 4.0);
    EXPECT_EQ(r["capitolo"], "K");
    EXPECT_EQ(r["posizione"], 0);
    EXPECT_EQ(b.error("update_riga", R"({"id":"x","input":{"descrizione":"d"}})"),
              "risorsa non trovata: riga x");
}

// One row goes through the whole table of cases, and each accepted value stays for the cases after
// it. Reordering or removing a case can change what later ones should answer, above all for the
// waste share, which depends on the category set before it.
TEST(RigheCommands, LegalClassifications) {
    Backend b;
    seed_price_list_and_bill(b);
    const std::string id = create_riga(b, Json{{"descrizione", "A"}})["id"];
    // One command call and its expected outcome, written as a single string so that successes and
    // refusals fit in the same table.
    struct Case {
        const char* command;
        Json args;         // without "id"
        std::string want;  // "ok:<json of the field>" or the error message
    };
    // This prefix and the next end at the opening quote mark; each case adds the refused value and
    // the closing words, as in 21» non è una di quelle.
    const std::string tabella = "errore: la Tabella A.1 prevede venti tipologie: «";
    const std::string allegato =
        "errore: l'Allegato XV prevede sette categorie, dalla a) alla g): «";
    const std::string quota = "errore: la quota dei rifiuti è una percentuale fra 0 e 100";
    const std::string tipologie =
        "errore: la componente rifiuti si valuta a parte solo per le tipologie [4, 9, 10, 18, "
        "19]: per le altre l'art. 4 comma 4 la considera già compresa";
    // Refusals come from two layers. The values -1, 256, 2.5 and "5" do not decode as a u8 and get
    // the argument message, while 0 and 21 decode but fall outside 1 to 20 and get the legal one.
    // The share of 30 is refused both with no category and with 5, yet clearing it under 5 is
    // allowed. Under 18 the limit 100 passes, and 100.5 and -1 fail on the range.
    const std::vector<Case> cases = {
        {"set_riga_tol", {{"tol", 20}}, "ok:20"},
        {"set_riga_tol", {{"tol", 21}}, tabella + "21» non è una di quelle"},
        {"set_riga_tol", {{"tol", 0}}, tabella + "0» non è una di quelle"},
        {"set_riga_tol",
         {{"tol", -1}},
         "invalid args `tol` for command `set_riga_tol`: invalid value: integer `-1`, expected u8"},
        {"set_riga_tol",
         {{"tol", 256}},
         "invalid args `tol` for command `set_riga_tol`: invalid value: integer `256`, expected "
         "u8"},
        {"set_riga_tol",
         {{"tol", 2.5}},
         "invalid args `tol` for command `set_riga_tol`: invalid type: floating point `2.5`, "
         "expected u8"},
        {"set_riga_tol",
         {{"tol", "5"}},
         "invalid args `tol` for command `set_riga_tol`: invalid type: string \"5\", expected u8"},
        {"set_riga_tol", {{"tol", nullptr}}, "ok:null"},
        {"set_riga_tol", Json::object(), "ok:null"},
        {"set_riga_sic_voce", {{"voce", "g"}}, "ok:\"g\""},
        {"set_riga_sic_voce", {{"voce", "G"}}, allegato + "G» non è una di quelle"},
        {"set_riga_sic_voce", {{"voce", " a"}}, allegato + " a» non è una di quelle"},
        {"set_riga_sic_voce", {{"voce", "h"}}, allegato + "h» non è una di quelle"},
        {"set_riga_sic_voce", {{"voce", nullptr}}, "ok:null"},
        {"set_riga_quota_rifiuti", {{"quota", 30}}, tipologie},  // no category
        {"set_riga_tol", {{"tol", 5}}, "ok:5"},
        {"set_riga_quota_rifiuti", {{"quota", 30}}, tipologie},
        {"set_riga_quota_rifiuti", {{"quota", nullptr}}, "ok:null"},
        {"set_riga_tol", {{"tol", 18}}, "ok:18"},
        {"set_riga_quota_rifiuti", {{"quota", 100}}, "ok:100.0"},
        {"set_riga_quota_rifiuti", {{"quota", 100.5}}, quota},
        {"set_riga_quota_rifiuti", {{"quota", -1}}, quota},
        {"set_riga_tol", {{"tol", 5}}, "ok:5"},  // the quota set under 18 stays
    };
    // Tells which key of the answered row to look at after a successful command. A new command in
    // the table needs an entry here, or at() throws.
    const std::map<std::string, std::string> field = {{"set_riga_tol", "tol"},
                                                      {"set_riga_sic_voce", "sicVoce"},
                                                      {"set_riga_quota_rifiuti", "quotaRifiuti"}};
    // The id is known only at run time, so it is added to a copy of the arguments; the case itself
    // stays unchanged for the failure message.
    for (const Case& c : cases) {
        Json args = c.args;
        args["id"] = id;
        Answer a = b.call(c.command, args.dump());
        // Dumping the field keeps its JSON form: a text shows with its quotes, as ok:"g", and a
        // real with its decimals, as ok:100.0. A failed call gives its message as it is.
        const std::string got =
            a.ok ? "ok:" + Json::parse(a.body)[field.at(c.command)].dump() : a.body;
        EXPECT_EQ(got, c.want) << c.command << " " << c.args.dump();
    }
    // Reads the row again through the list: the last case put the category back to 5, which would
    // refuse a new share, but the stored 100 was not cleared.
    EXPECT_EQ(b.ok_json("list_righe", R"({"computoId":"c"})")[0]["quotaRifiuti"], 100.0);

    // Unknown rows are named, whatever the command.
    for (const auto& [command, args] : std::vector<std::pair<const char*, const char*>>{
             {"set_riga_tol", R"({"id":"x","tol":3})"},
             {"set_riga_sic_voce", R"({"id":"x","voce":"a"})"},
             {"set_riga_quota_rifiuti", R"({"id":"x","quota":null})"},
             {"set_riga_quota_rifiuti", R"({"id":"x","quota":10})"}})
        EXPECT_EQ(b.error(command, args), "risorsa non trovata: riga x") << command;
}

// The codes of the bill's rows in their listed order.
std::string ordine(Backend& b) {
    std::string out;
    // Each row needs a codice here, because get<std::string>() throws on a null one.
    for (const Json& r : b.ok_json("list_righe", R"({"computoId":"c"})"))
        out += (out.empty() ? "" : " ") + r["codice"].get<std::string>();
    return out;
}

// A row that enters a chapter already used by other rows goes right after the last of them; if no
// other row has that chapter, it keeps its place, or goes to the end when new. Rows with no
// chapter count as a group of their own.
TEST(RigheCommands, ARowJoiningAChapterStandsInItsBlock) {
    Backend b;
    seed_price_list_and_bill(b);
    // Maps a row's code to its generated id, so the steps can name rows by code.
    std::map<std::string, std::string> ids;
    // The code also serves as the description. The chapter is passed as Json so that a step can
    // send null as well as a text.
    auto input = [](const std::string& codice, const Json& capitolo, double prezzo = 1) {
        return Json{{"codice", codice},
                    {"descrizione", codice},
                    {"capitolo", capitolo},
                    {"prezzoUnitario", prezzo}};
    };
    // The bill starts as D1 D2 M1 T1. With a block of two rows in front, a third Demolizioni row
    // has to land in the middle of the list and push the others down.
    for (const auto& [codice, capitolo] :
         std::vector<std::pair<std::string, std::string>>{{"D1", "Demolizioni"},
                                                          {"D2", "Demolizioni"},
                                                          {"M1", "Murature"},
                                                          {"T1", "Tinteggiature"}})
        ids[codice] = create_riga(b, input(codice, capitolo))["id"];
    // One action and the full order expected after it. Each order starts from the one before, so a
    // step cannot be moved or dropped alone.
    struct Step {
        const char* what;
        std::string codice;
        Json capitolo;
        double prezzo;
        std::string want;
    };
    // "create" adds the row; "update" saves it with the chapter and unit price given.
    const std::vector<Step> steps = {
        {"create", "NP", "Demolizioni", 1, "D1 D2 NP M1 T1"},
        {"create", "S1", nullptr, 1, "D1 D2 NP M1 T1 S1"},      // no other row without a chapter
        {"update", "S1", "Murature ", 1, "D1 D2 NP M1 S1 T1"},  // the key is trimmed
        {"update", "D1", "Tinteggiature", 1, "D2 NP M1 S1 T1 D1"},
        {"update", "NP", "Demolizioni", 7.5, "D2 NP M1 S1 T1 D1"},  // a plain save moves nothing
        {"update", "M1", "Strutture", 1, "D2 NP M1 S1 T1 D1"},      // a chapter of its own: stays
        {"update", "S1", "Strutture", 1, "D2 NP M1 S1 T1 D1"},
        {"update", "D2", " ", 1, "D2 NP M1 S1 T1 D1"},       // blank is no chapter, alone: stays
        {"create", "X", nullptr, 1, "D2 X NP M1 S1 T1 D1"},  // joins the rows without one
        {"update", "T1", "Demolizioni", 1, "D2 X NP T1 M1 S1 D1"},
    };
    // Creates and updates send the same full input. Checking the order after each step points to
    // the step that first broke it, which a single check at the end would not.
    for (const Step& s : steps) {
        if (std::string(s.what) == "create")
            ids[s.codice] = create_riga(b, input(s.codice, s.capitolo, s.prezzo))["id"];
        else
            b.ok("update_riga",
                 Json{{"id", ids[s.codice]}, {"input", input(s.codice, s.capitolo, s.prezzo)}}
                     .dump());
        EXPECT_EQ(ordine(b), s.want) << s.what << " " << s.codice << " " << s.capitolo.dump();
    }
    EXPECT_EQ(b.query_int("SELECT COUNT(DISTINCT posizione) FROM righe_computo"),
              7);  // no two rows share a position

    // A bill left scattered by earlier versions keeps its order on a plain save.
    b.exec("UPDATE righe_computo SET capitolo='Demolizioni' WHERE codice='M1'");
    // The SQL above has already put M1 in Demolizioni, so this save changes the price but not the
    // chapter, and nothing moves.
    b.ok("update_riga", Json{{"id", ids["M1"]}, {"input", input("M1", "Demolizioni", 3)}}.dump());
    EXPECT_EQ(ordine(b), "D2 X NP T1 M1 S1 D1");
}

}  // namespace
