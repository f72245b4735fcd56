// The schedule commands through the command table, on a real database file.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "command_test_support.h"
#include "core/clock.h"
#include "http_test_support.h"

namespace {

using cmdtest::Backend;

// Gives bill 'c' three rows worth 1000, 2 × 1500.5 = 3001 and 100, so 4101 in all, and bill 'c2'
// the single row 'x1'. The expected totals, line numbers and refusals below rest on these values.
// 'x1' is there to be named by mistake from bill 'c'. No schedule table is filled, so each test
// starts with crono_righe and cronoprogrammi empty.
void seed_crono_bills(Backend& b) {
    b.exec(R"SQL(
        INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','P','t','t');
        INSERT INTO computi (id, project_id, titolo) VALUES ('c','p','C'), ('c2','p','Altro');
        INSERT INTO righe_computo (id, computo_id, descrizione, qty, prezzo_unitario, posizione,
                                   capitolo, codice, sicurezza) VALUES
            ('r1','c','Scavo',1,1000,1,'A','A.01',0),
            ('r2','c','Muri',2,1500.5,2,'A',NULL,0),
            ('r3','c','Cartelli',1,100,3,NULL,'SIC.1',1),
            ('x1','c2','Altrove',1,1,1,NULL,NULL,0);
    )SQL");
}

// Collects the keys in the order the object iterates them, so comparing the vector checks the
// order of the reply's fields as well as their presence.
std::vector<std::string> chiavi_crono(const Json& o) {
    std::vector<std::string> out;
    for (const auto& [k, v] : o.items()) out.push_back(k);
    return out;
}

// Follows one schedule from the saved header and rows to the computed reply. With 7 days from 4
// March the term is 10 March, which the suspension does not move. The suspension does stretch the
// bars: r1 needs 5 working days and ends on the 10th, so r2 starts on the 11th and runs past the
// term.
TEST(CronoLeggi, WholeReplyOnAScheduledBill) {
    Backend b;
    seed_crono_bills(b);
    b.ok("crono_testata",
         R"({"computoId":"c","consegna":"2024-03-04","tempoUtileGg":7,"scala":"auto"})");
    b.ok("crono_riga", R"({"computoId":"c","rigaId":"r1","durataGg":5,"inizioTipo":"consegna",
                          "inizioData":null,"verso":null,"genere":null,"scartoGg":0})");
    b.ok("crono_riga", R"({"computoId":"c","rigaId":"r2","durataGg":3,"inizioTipo":"legame",
                          "inizioData":null,"verso":"r1","genere":"FS","scartoGg":0})");
    // A suspension on 6 and 7 March, with a ripresa of another project that must not count.
    b.exec(R"SQL(
        INSERT INTO projects (id, name, created_at, updated_at) VALUES ('q','Q','t','t');
        INSERT INTO dl_atti (id, project_id, tipo, data, posizione) VALUES
            ('s','p','sospensione','2024-03-06',1), ('r','p','ripresa','2024-03-08',2),
            ('o','q','sospensione','2024-03-01',1);
    )SQL");
    const Json j = b.ok_json("crono_leggi", R"({"computoId":"c"})");
    // Pins the exact set and order of the top-level fields, so adding, renaming or moving one
    // fails here before any value is looked at.
    EXPECT_EQ(chiavi_crono(j),
              (std::vector<std::string>{
                  "consegna", "tempoUtileGg", "scala", "termine", "righe", "periodi", "perPeriodo",
                  "progressivi", "totaleRipartito", "totaleLavori", "senzaDurata", "oltreTermine",
                  "sospensioni", "sospSoglia", "sospGiorni", "sospDanno", "errore"}));
    EXPECT_EQ(j["consegna"], "2024-03-04");
    // The delivery day counts as day one: 4 March plus 7 days gives 10 March, not 11 March.
    EXPECT_EQ(j["termine"], "2024-03-10");
    // The header was saved with "auto", and the reply carries the scale actually chosen for the
    // periods, not the stored word.
    EXPECT_EQ(j["scala"], "settimane");
    // Three rows give four lines, because chapter 'A' gets a line of its own before r1 and r2. Row
    // indexes below are therefore shifted by one: r1 is 1, r2 is 2, r3 is 3.
    ASSERT_EQ(j["righe"].size(), 4u);
    EXPECT_EQ(
        chiavi_crono(j["righe"][1]),
        (std::vector<std::string>{"id", "numero", "codice", "descrizione", "capitolo", "sicurezza",
                                  "importo", "durataGg", "inizioTipo", "inizioData", "verso",
                                  "genere", "scartoGg", "inizio", "fine", "oltreTermine"}));
    // The chapter line sums and spans its rows: 1000 + 3001 = 4001, from the start of r1 to the
    // end of r2. It is not flagged as late although it ends after the term; the flag stays with
    // r2.
    const Json& cap = j["righe"][0];
    EXPECT_EQ(cap["numero"], "1");
    EXPECT_TRUE(cap["capitolo"].get<bool>());
    EXPECT_EQ(cap["inizioTipo"], "consegna");
    EXPECT_EQ(cap["importo"], 4001.0);
    EXPECT_EQ(cap["inizio"], "2024-03-04");
    EXPECT_EQ(cap["fine"], "2024-03-13");
    EXPECT_FALSE(cap["oltreTermine"].get<bool>());
    const Json& r1 = j["righe"][1];
    EXPECT_EQ(r1["fine"], "2024-03-10");  // 4, 5, 8, 9, 10 March
    EXPECT_FALSE(r1["oltreTermine"].get<bool>());
    const Json& r2 = j["righe"][2];
    EXPECT_EQ(r2["numero"], "1.2");
    EXPECT_EQ(r2["verso"], "r1");
    EXPECT_EQ(r2["genere"], "FS");
    // An FS link with no offset starts r2 on the day after r1 ends. Three days from 11 March end
    // on the 13th, three days after the term.
    EXPECT_EQ(r2["inizio"], "2024-03-11");
    EXPECT_EQ(r2["fine"], "2024-03-13");
    EXPECT_TRUE(r2["oltreTermine"].get<bool>());
    const Json& r3 = j["righe"][3];
    // r3 has no chapter, so its number is a plain "1" rather than "1.x". It was never saved
    // through crono_riga, yet it is listed, with a null duration and an offset of 0.
    EXPECT_EQ(r3["numero"], "1");
    EXPECT_TRUE(r3["sicurezza"].get<bool>());
    EXPECT_TRUE(r3["durataGg"].is_null());
    EXPECT_EQ(r3["scartoGg"], 0);
    EXPECT_TRUE(r3["inizio"].is_null());
    // The bars run from 4 to 13 March, which needs two Monday to Sunday weeks, although the term
    // itself falls at the end of the first.
    EXPECT_EQ(j["periodi"].size(), 2u);
    EXPECT_EQ(j["periodi"][0], Json::parse(R"({"dal":"2024-03-04","al":"2024-03-10",
                                               "etichetta":"1","anno":2024})"));
    // r1 (1,000 €) works in the first week only, r2 (3,001 €) in the second.
    EXPECT_EQ(j["perPeriodo"], Json::parse("[100000,300100]"));
    EXPECT_EQ(j["progressivi"], Json::parse("[100000,400100]"));
    // Spread amounts are integers in cents, while totaleLavori is in euros. The 400100 cents leave
    // out the 100 € of r3, which has no duration, so the two totals differ by exactly that row.
    EXPECT_EQ(j["totaleRipartito"], 400100);
    EXPECT_TRUE(j["totaleRipartito"].is_number_integer());
    EXPECT_EQ(j["totaleLavori"], 4101.0);
    EXPECT_EQ(j["senzaDurata"], 1);
    EXPECT_EQ(j["oltreTermine"], 1);
    // The restart date is the first working day again, so a suspension from the 6th with a restart
    // on the 8th covers the 6th and 7th, two days.
    EXPECT_EQ(j["sospensioni"], Json::parse(R"([{"dal":"2024-03-06","al":"2024-03-07",
                                                  "etichetta":"","anno":0}])"));
    EXPECT_EQ(j["sospGiorni"], 2);
    EXPECT_EQ(j["sospSoglia"], "unQuarto");
    EXPECT_EQ(j["sospDanno"], 57.12);
    EXPECT_TRUE(j["errore"].is_null());

    // A link to a row of another bill is refused; one an older file holds breaks every date,
    // and the reply still comes back.
    EXPECT_EQ(b.error("crono_riga", R"({"computoId":"c","rigaId":"r2","durataGg":3,
                          "inizioTipo":"legame","inizioData":null,"verso":"x1","genere":"SS",
                          "scartoGg":0})"),
              "errore: la lavorazione «x1» non appartiene a questo computo");
    // Writes past the command, which has just refused a link of this sort. The UPDATE finds a row
    // to change because r2 was saved earlier in the test.
    b.exec(
        "UPDATE crono_righe SET durata_gg=3, inizio_tipo='legame', inizio_data=NULL, "
        "verso='x1', genere='SS', scarto_gg=0 WHERE riga_id='r2'");
    const Json rotto = b.ok_json("crono_leggi", R"({"computoId":"c"})");
    // One unresolvable link leaves all three rows without dates, including r1, which does not
    // depend on it. Nothing can then be spread, so the total falls to 0.
    EXPECT_EQ(rotto["senzaDurata"], 3);
    EXPECT_TRUE(rotto["righe"][1]["inizio"].is_null());
    EXPECT_EQ(rotto["totaleRipartito"], 0);
}

TEST(CronoLeggi, EmptyBillAndUnknownBill) {
    Backend b;
    seed_crono_bills(b);
    b.exec("INSERT INTO computi (id, project_id, titolo) VALUES ('vuoto','p','V')");
    // Noon UTC of 2026-12-09, a Wednesday, in every zone from UTC−11 to UTC+11.
    ScopedUnixClock clock(
        [] { return std::chrono::system_clock::time_point(std::chrono::seconds(1796817600)); });
    // Compares the whole reply as text, which also fixes number forms such as 0 against 0.0.
    // Without a delivery date the only period is the week around today, Monday 7 to Sunday 13
    // December, hence the fixed clock. A bill with no saved header reads as weekly with 0 days.
    EXPECT_EQ(b.ok("crono_leggi", R"({"computoId":"vuoto"})"),
              R"({"consegna":null,"tempoUtileGg":0,"scala":"settimane","termine":null,)"
              R"("righe":[],"periodi":[{"dal":"2026-12-07","al":"2026-12-13","etichetta":"1",)"
              R"("anno":2026}],"perPeriodo":[0],"progressivi":[0],"totaleRipartito":0,)"
              R"("totaleLavori":0.0,"senzaDurata":0,"oltreTermine":0,"sospensioni":[],)"
              R"("sospSoglia":null,"sospGiorni":0,"sospDanno":0.0,"errore":null})");
    // An unknown bill is an error, unlike an existing bill with no rows, which gets a full reply.
    EXPECT_EQ(b.error("crono_leggi", R"({"computoId":"zz"})"), "risorsa non trovata: computo zz");
}

TEST(CronoModifica, StoresNormalisedValues) {
    Backend b;
    seed_crono_bills(b);
    b.ok("crono_testata",
         R"({"computoId":"c","consegna":"2025-12-31","tempoUtileGg":0,"scala":"mesi"})");
    // The query has no WHERE because the test saves a header for bill 'c' alone. The second save
    // below must replace this row, since the same table then has to show the new values.
    EXPECT_EQ(b.query_text("SELECT consegna||'|'||tempo_utile_gg||'|'||scala FROM cronoprogrammi"),
              "2025-12-31|0|mesi");
    b.ok("crono_testata",
         R"({"computoId":"c","consegna":null,"tempoUtileGg":9,"scala":"trimestri"})");
    EXPECT_EQ(b.query_text("SELECT IFNULL(consegna,'-')||'|'||tempo_utile_gg||'|'||scala "
                           "FROM cronoprogrammi"),
              "-|9|trimestri");
    const Json leggi = b.ok_json("crono_leggi", R"({"computoId":"c"})");
    EXPECT_EQ(leggi["scala"], "trimestri");
    EXPECT_TRUE(leggi["consegna"].is_null());

    // In SQL, joining a NULL with || makes the whole result NULL, so each nullable column is shown
    // as '-'. This keeps a missing value visible and apart from an empty one.
    const std::string riga_sql =
        "SELECT IFNULL(durata_gg,'-')||'|'||inizio_tipo||'|'||IFNULL(inizio_data,'-')||'|'||"
        "IFNULL(verso,'-')||'|'||IFNULL(genere,'-')||'|'||scarto_gg FROM crono_righe "
        "WHERE riga_id='r1'";
    // durataGg is left out altogether and is stored as NULL, just like an explicit null. The
    // unused verso "r2" is kept even though the start rule is "data".
    b.ok("crono_riga", R"({"computoId":"c","rigaId":"r1","inizioTipo":"data",
                          "inizioData":"2024-01-01","verso":"r2","genere":null,"scartoGg":-2})");
    EXPECT_EQ(b.query_text(riga_sql), "-|data|2024-01-01|r2|-|-2");
    // A start at "consegna" is stored when a duration comes with it, even a negative one. Only the
    // same rule with a null duration deletes the row, as checked further down.
    b.ok("crono_riga", R"({"computoId":"c","rigaId":"r1","durataGg":-3,"inizioTipo":"consegna",
                          "inizioData":null,"verso":null,"genere":"SS","scartoGg":0})");
    EXPECT_EQ(b.query_text(riga_sql), "-3|consegna|-|-|SS|0");
    // Stored as given, shown as stored: −3 days and no bar.
    const Json j = b.ok_json("crono_leggi", R"({"computoId":"c"})");
    EXPECT_EQ(j["righe"][1]["durataGg"], -3);
    EXPECT_TRUE(j["righe"][1]["inizio"].is_null());
    // A scale, a start rule, a kind of link or a date outside their values, or a negative time
    // for completion, is refused, and the rows stay as they were.
    for (const char* args :
         {R"({"computoId":"c","consegna":"31/12/2025","tempoUtileGg":9,"scala":"mesi"})",
          R"({"computoId":"c","consegna":null,"tempoUtileGg":9,"scala":"Mesi"})",
          R"({"computoId":"c","consegna":null,"tempoUtileGg":-5,"scala":"mesi"})"})
        EXPECT_NE(b.error("crono_testata", args), "") << args;
    // Each set of arguments spoils one field: an unknown start rule, a rule and a link kind in the
    // wrong letter case, and a date that is well formed but not in the calendar (30 February). The
    // test asks only for some error, not for a particular text.
    for (const char* args :
         {R"({"computoId":"c","rigaId":"r1","durataGg":1,"inizioTipo":"boh","scartoGg":0})",
          R"({"computoId":"c","rigaId":"r1","durataGg":1,"inizioTipo":"Legame","scartoGg":0})",
          R"({"computoId":"c","rigaId":"r1","durataGg":1,"inizioTipo":"legame","verso":"r2",
                 "genere":"fs","scartoGg":0})",
          R"({"computoId":"c","rigaId":"r1","durataGg":1,"inizioTipo":"data",
                 "inizioData":"2024-02-30","scartoGg":0})"})
        EXPECT_NE(b.error("crono_riga", args), "") << args;
    EXPECT_EQ(b.query_text(riga_sql), "-3|consegna|-|-|SS|0");
    EXPECT_EQ(b.query_text("SELECT IFNULL(consegna,'-')||'|'||scala FROM cronoprogrammi"),
              "-|trimestri");
    // "consegna" with no duration: the reset deletes.
    b.ok("crono_riga", R"({"computoId":"c","rigaId":"r1","durataGg":null,"inizioTipo":"consegna",
                          "inizioData":"2024-01-01","verso":"r2","genere":null,"scartoGg":0})");
    // The reset goes by the start rule and the missing duration alone: the date and the verso sent
    // along do not keep the row alive.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM crono_righe"), 0);
    // The same verso as the row is stored under the rule "data".
    b.ok("crono_riga", R"({"computoId":"c","rigaId":"r1","durataGg":1,"inizioTipo":"data",
                          "inizioData":null,"verso":"r1","genere":null,"scartoGg":0})");
    // A row may name itself as verso here because the rule "data" does not follow the link. Under
    // "legame" the same pair is refused, as RefusalsWriteNothing shows.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM crono_righe"), 1);
}

TEST(CronoProposta, ProposesAndAssignsThroughTheCommands) {
    Backend b;
    seed_crono_bills(b);
    // The amounts are picked so that shares come out whole: 6000, 4000 and 10000 of 20000. 'n'
    // costs nothing and is described as lasting the whole duration. r1 starts with a fixed date
    // and an offset of 5, to show that the proposal replaces earlier settings.
    b.exec(R"SQL(
        UPDATE righe_computo SET qty=1, prezzo_unitario=6000 WHERE id='r1';
        UPDATE righe_computo SET qty=1, prezzo_unitario=4000 WHERE id='r2';
        UPDATE righe_computo SET qty=1, prezzo_unitario=10000, capitolo='B', sicurezza=0,
                                 codice=NULL WHERE id='r3';
        INSERT INTO righe_computo (id, computo_id, descrizione, qty, prezzo_unitario, posizione,
                                   sicurezza) VALUES
            ('n','c','Noleggio ponteggio per tutta la durata',1,0,4,1);
        INSERT INTO cronoprogrammi (computo_id, consegna, tempo_utile_gg) VALUES ('c','2024-01-01',100);
        INSERT INTO crono_righe (riga_id, computo_id, inizio_tipo, inizio_data, scarto_gg)
            VALUES ('r1','c','data','2023-01-01',5);
    )SQL");
    b.ok("crono_proponi", R"({"computoId":"c"})");
    const std::string sql =
        "SELECT group_concat(riga_id||':'||durata_gg||':'||inizio_tipo||':'||IFNULL(verso,'-')||"
        "':'||IFNULL(genere,'-')||':'||IFNULL(inizio_data,'-')||':'||scarto_gg, ' ') FROM "
        "(SELECT * FROM crono_righe ORDER BY riga_id)";
    // Of the 100 days r1 gets 6000 / 20000 = 30, r2 gets 20 and r3 gets 50, chained one after the
    // other so that together they fill the time. 'n' runs beside them for all 100 days from the
    // delivery.
    EXPECT_EQ(b.query_text(sql),
              "n:100:consegna:-:-:-:0 r1:30:consegna:-:-:-:0 r2:20:legame:r1:FS:-:0 "
              "r3:50:legame:r2:FS:-:0");
    const Json j = b.ok_json("crono_leggi", R"({"computoId":"c"})");
    // Index 5 is the last of six lines, two chapters and four rows. Day 100 counted from 1 January
    // 2024, a leap year, is 9 April.
    EXPECT_EQ(j["righe"][5]["fine"], "2024-04-09");

    b.ok("crono_ripartisci", R"({"computoId":"c","righe":["r3","r1"],"giorni":0,
                                "criterio":"produzione","euroAlGiorno":5000})");
    // Both listed rows receive the same 7 days although their amounts differ. The inner SELECT
    // sorts by row id, so the joined text does not depend on the order of the table.
    EXPECT_EQ(b.query_text("SELECT group_concat(durata_gg) FROM (SELECT durata_gg FROM "
                           "crono_righe WHERE riga_id IN ('r1','r3') ORDER BY riga_id)"),
              "7,7");
    b.ok("crono_ripartisci", R"({"computoId":"c","righe":["r3","r2","r1"],"giorni":2,
                                "criterio":"sequenza","euroAlGiorno":0})");
    // Two days over three rows would leave one with nothing, so each gets at least 1 and the sum
    // exceeds the request. The links run r1, r2, r3 although the argument lists the rows
    // backwards. 'n' was not listed and keeps its 100 days.
    EXPECT_EQ(b.query_text(sql),
              "n:100:consegna:-:-:-:0 r1:1:consegna:-:-:-:0 r2:1:legame:r1:FS:-:0 "
              "r3:1:legame:r2:FS:-:0");
    // An unknown bill with an empty list is accepted without an error, in contrast to crono_leggi.
    b.ok("crono_ripartisci", R"({"computoId":"zz","righe":[],"giorni":2,
                                "criterio":"insieme","euroAlGiorno":0})");
    b.ok("crono_ripartisci", R"({"computoId":"c","righe":[],"giorni":0,
                                "criterio":"insieme","euroAlGiorno":0})");
    // An empty list stands for all rows of the bill and 0 days is raised to 1. The count of 4
    // shows both: 'n' loses its 100 days, and r2 and r3 lose their links.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM crono_righe WHERE durata_gg=1 AND "
                          "inizio_tipo='consegna'"),
              4);
}

TEST(CronoComandi, RefusalsWriteNothing) {
    Backend b;
    seed_crono_bills(b);
    // Covers both ways of lacking a time for completion: bill 'c' has no header row at all, 'c2'
    // has one holding 0. Both must give the same message.
    b.exec("INSERT INTO cronoprogrammi (computo_id, tempo_utile_gg) VALUES ('c2',0)");
    struct Caso {
        const char* comando;
        const char* args;
        const char* messaggio;  // a part of the message
    };
    // The last five cases fail on the type of an argument, so only the field's name is looked for
    // in the message. A fraction such as 2.5 is refused rather than rounded, and euroAlGiorno may
    // not be null even under "insieme". The list must be an array of strings, so neither [1] nor a
    // bare "r1" passes.
    const Caso casi[] = {
        {"crono_proponi", R"({"computoId":"c"})",
         "prima di proporre le durate serve il tempo utile in giorni"},
        {"crono_proponi", R"({"computoId":"c2"})",
         "prima di proporre le durate serve il tempo utile in giorni"},
        {"crono_riga",
         R"({"computoId":"c","rigaId":"r1","durataGg":2,"inizioTipo":"legame",
             "inizioData":null,"verso":"r1","genere":"FS","scartoGg":0})",
         "errore: una lavorazione non può cominciare dopo se stessa"},
        {"crono_riga",
         R"({"computoId":"c","rigaId":"x1","durataGg":2,"inizioTipo":"consegna",
             "inizioData":null,"verso":null,"genere":null,"scartoGg":0})",
         "errore: la lavorazione non appartiene a questo computo"},
        {"crono_riga",
         R"({"computoId":"c","rigaId":"r1","durataGg":2.5,"inizioTipo":"consegna",
             "inizioData":null,"verso":null,"genere":null,"scartoGg":0})",
         "durataGg"},
        {"crono_testata", R"({"computoId":"c","consegna":null,"tempoUtileGg":null,"scala":"auto"})",
         "tempoUtileGg"},
        {"crono_ripartisci",
         R"({"computoId":"c","righe":[],"giorni":1,"criterio":"insieme","euroAlGiorno":null})",
         "euroAlGiorno"},
        {"crono_ripartisci",
         R"({"computoId":"c","righe":[1],"giorni":1,"criterio":"insieme","euroAlGiorno":1})",
         "righe"},
        {"crono_ripartisci",
         R"({"computoId":"c","righe":"r1","giorni":1,"criterio":"insieme","euroAlGiorno":1})",
         "righe"},
    };
    for (const Caso& c : casi) {
        const std::string msg = b.error(c.comando, c.args);
        EXPECT_NE(msg.find(c.messaggio), std::string::npos) << c.comando << ": " << msg;
        // Checked after each case, not once at the end, so a failure points to the command that
        // wrote. It can ask for 0 because the seed puts nothing in this table.
        EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM crono_righe"), 0) << c.args;
    }
    // The reset of a row of another bill deletes nothing.
    b.exec("INSERT INTO crono_righe (riga_id, computo_id, durata_gg) VALUES ('x1','c2',4)");
    // 'x1' belongs to 'c2' while the command names 'c'. The reset deletes, so it needs the same
    // ownership check as a save.
    b.error("crono_riga", R"({"computoId":"c","rigaId":"x1","durataGg":null,
                             "inizioTipo":"consegna","inizioData":null,"verso":null,
                             "genere":null,"scartoGg":0})");
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM crono_righe"), 1);
}

// The same commands as the browser front serves them, in its {"ok"}/{"err"} envelope.
TEST(CronoComandi, AScheduleWalkThroughHttp) {
    Backend b;
    seed_crono_bills(b);
    // The front works on the same app as the backend, so rows seeded through SQL are visible to
    // the requests and their effects can be queried below.
    httptest::Front front(b.app);
    EXPECT_EQ(
        front.post("crono_testata",
                   R"({"computoId":"c","consegna":"2024-03-04","tempoUtileGg":7,"scala":"auto"})"),
        R"({"ok":null})");
    EXPECT_EQ(front.post("crono_riga", R"({"computoId":"c","rigaId":"r1","durataGg":5,
                          "inizioTipo":"consegna","inizioData":null,"verso":null,"genere":null,
                          "scartoGg":0})"),
              R"({"ok":null})");
    // Takes a copy of the "ok" member, because the parsed envelope is a temporary that is gone
    // after this statement; a reference into it would dangle.
    const Json j = Json::parse(front.post("crono_leggi", R"({"computoId":"c"})"))["ok"];
    EXPECT_EQ(j["termine"], "2024-03-10");
    EXPECT_EQ(j["righe"].size(), 4u);
    // The refusal carries the same message as through the command table, only wrapped in "err".
    EXPECT_EQ(front.post("crono_riga", R"({"computoId":"c","rigaId":"x1","durataGg":5,
                          "inizioTipo":"consegna","inizioData":null,"verso":null,"genere":null,
                          "scartoGg":0})"),
              R"({"err":"errore: la lavorazione non appartiene a questo computo"})");
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM crono_righe WHERE riga_id='x1'"), 0);
}

}  // namespace
