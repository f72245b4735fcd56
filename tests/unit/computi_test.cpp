/*
 * Runs the commands on bills through the command table, each test on a new Backend: create, list,
 * update, flags, delete, duplicate and import into another project. Data goes in by SQL or by the
 * commands themselves, and results are read from the JSON answers or straight from the tables.
 * Most of the later tests share the kDueProgetti data, whose stored values disagree on purpose
 * with what could be recomputed, so a copy that recalculates is told apart from one that copies.
 * Refusals are checked by their full message and, where it matters, by counting what was left in
 * the tables.
 */
#include "commands/computi.h"

#include <gtest/gtest.h>

#include <string>

#include "command_test_support.h"

namespace {

using cmdtest::Backend;

// Takes the input as JSON text and returns the answer as raw text, so that a test can check the
// exact key order before parsing it.
std::string create_computo(Backend& b, const std::string& input, const char* project = "p") {
    return b.ok("create_computo",
                Json{{"projectId", project}, {"input", Json::parse(input)}}.dump());
}

// Sums up a project's list in one string, in the order answered: each bill gives title@position
// and a space, as in "zeta@0 Beta@1 ". The fallbacks ? and -1 show a missing key in the failure
// text instead of throwing.
std::string titles(Backend& b, const char* project = "p") {
    std::string out;
    for (const Json& c : b.ok_json("list_computi", Json{{"projectId", project}}.dump()))
        out += c.value("titolo", "?") + "@" + std::to_string(c.value("posizione", -1)) + " ";
    return out;
}

TEST(Computi, CreateAnswersTheNewBillLastInItsProject) {
    Backend b;
    b.exec("INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','P','t','t')");
    EXPECT_EQ(b.ok("list_computi", R"({"projectId":"p"})"), "[]");

    // The input holds a key that the command does not know, altro, which is ignored and does not
    // cause a refusal.
    const std::string first =
        create_computo(b, R"({"titolo":"Opere edili","fase":null,"altro":1})");
    const std::string id = Json::parse(first).value("id", "");
    EXPECT_EQ(id.size(), 36u);
    // Compared as raw text, so key order counts too. A new bill starts in the quadro economico
    // (nelQe true), with the other flags false.
    EXPECT_EQ(
        first,
        R"({"id":")" + id +
            R"(","projectId":"p","titolo":"Opere edili","fase":null,"posizione":0,)"
            R"("nelQe":true,"aCorpo":false,"semplificata":false,"varianteDi":null,"contratto":false})");
    // An empty title is accepted; a missing one is refused, as RefusalsWriteNothing shows.
    const Json second = Json::parse(create_computo(b, R"({"titolo":"","fase":"Esecutivo"})"));
    EXPECT_EQ(second["titolo"], "");
    EXPECT_EQ(second["fase"], "Esecutivo");
    EXPECT_EQ(second["posizione"], 1);
    // The list gives the same bill, with the same values, as the answer to its creation.
    EXPECT_EQ(b.ok_json("list_computi", R"({"projectId":"p"})")[0], Json::parse(first));

    // Positions follow the largest one left; gaps are not filled.
    b.exec("DELETE FROM computi WHERE posizione=1");
    // With position 1 deleted the largest left is 0, so 1 is given out again; with no bills left
    // the count restarts at 0.
    EXPECT_EQ(Json::parse(create_computo(b, R"({"titolo":"Terzo"})"))["posizione"], 1);
    b.exec("DELETE FROM computi");
    EXPECT_EQ(Json::parse(create_computo(b, R"({"titolo":"Di nuovo"})"))["posizione"], 0);
}

// Equal positions are settled by comparing title bytes, where capital B (0x42) comes before small
// b (0x62). The bill beta has the lower id and is inserted first, so neither id nor insertion
// order could give the expected result.
TEST(Computi, ListOrdersByPositionThenTitleBytes) {
    Backend b;
    b.exec(R"SQL(
        INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','P','t','t'), ('q','Q','t','t');
        INSERT INTO computi (id, project_id, titolo, posizione, nel_qe, a_corpo, semplificata) VALUES
            ('1','p','beta',1,0,1,1), ('2','p','Beta',1,1,0,0), ('3','p','zeta',0,1,0,0),
            ('4','q','altro',0,1,0,0);
    )SQL");
    EXPECT_EQ(titles(b), "zeta@0 Beta@1 beta@1 ");
    // The third entry is the bill with nel_qe 0 and the other two flags 1, the opposite of the
    // defaults, so the flags must really come from the table.
    EXPECT_EQ(
        b.ok_json("list_computi", R"({"projectId":"p"})")[2].dump(),
        R"({"id":"1","projectId":"p","titolo":"beta","fase":null,"posizione":1,"nelQe":false,)"
        R"("aCorpo":true,"semplificata":true,"varianteDi":null,"contratto":false})");
    EXPECT_EQ(titles(b, "nessuno"), "");
}

// No project is seeded here, not even p. The cases with malformed arguments still get the argument
// message, which shows that arguments are checked before the project is looked up.
TEST(Computi, RefusalsWriteNothing) {
    Backend b;
    EXPECT_EQ(b.error("create_computo", R"({"projectId":"manca","input":{"titolo":"X"}})"),
              "risorsa non trovata: progetto manca");
    EXPECT_EQ(b.error("create_computo", R"({"projectId":"p","input":{"fase":"X"}})"),
              "invalid args `input` for command `create_computo`: missing field `titolo`");
    EXPECT_EQ(b.error("create_computo", R"({"input":{"titolo":"X"}})"),
              "invalid args `projectId` for command `create_computo`: command create_computo "
              "missing required key projectId");
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM computi"), 0);
}

// Project p holds bill c; project q has no bill. Row r1 stores quantity 99 although its lines give
// 2 × 3 − 1.5 = 4.5, and category 3 although its item v7 has 7. Row r2 names an item that does not
// exist. Positions have gaps (4 and 7 for rows, 0 and 3 for lines), so renumbering would show as
// well.
constexpr const char* kDueProgetti = R"SQL(
    INSERT INTO projects (id, name, created_at, updated_at) VALUES
        ('p','Scuola media','t','t'), ('q','Municipio','t','t');
    INSERT INTO prezzari (id, nome, created_at) VALUES
        ('A','A','t'), ('B','B','t'), ('C','C','t'), ('D','D','t');
    INSERT INTO voci_prezzo (id, prezzario_id, descrizione, tol) VALUES ('v7','A','Voce',7);
    INSERT INTO computi (id, project_id, titolo, fase, posizione, nel_qe, a_corpo, semplificata)
        VALUES ('c','p','Opere edili','Esecutivo',0,0,1,1);
    INSERT INTO righe_computo (id, computo_id, descrizione, qty, prezzo_unitario, voce_prezzo_id,
        capitolo, sicurezza, incidenza_mdo, iva, posizione, tol, sic_voce, quota_rifiuti) VALUES
        ('r1','c','Scavo',99,10,'v7','A',1,30,10,4,3,'b',20),
        ('r2','c','Muro',2,5,'sparita',NULL,0,0,22,7,9,NULL,NULL);
    INSERT INTO misure (id, riga_id, descrizione, parti, lung, negativo, posizione) VALUES
        ('m1','r1','uno',2,3,0,0), ('m2','r1','due',NULL,1.5,1,3);
)SQL";

TEST(Computi, UpdateDeleteAndFlags) {
    Backend b;
    b.exec(kDueProgetti);
    // Title and fase are replaced together, while position and flags keep their stored values.
    const Json updated = b.ok_json("update_computo", R"({"id":"c","input":{"titolo":""}})");
    EXPECT_EQ(updated["titolo"], "");
    EXPECT_TRUE(updated["fase"].is_null());  // an absent fase clears it
    EXPECT_EQ(updated["posizione"], 0);
    EXPECT_EQ(updated["nelQe"], false);
    EXPECT_EQ(b.error("update_computo", R"({"id":"x","input":{"titolo":"T"}})"),
              "risorsa non trovata: computo x");

    // Ties a flag command to its argument key and to the column it writes.
    struct Flag {
        const char* command;
        const char* key;
        const char* column;
    };
    // Each flag is set and then cleared, with the column read after both writes, because the
    // answer is null and says nothing about the stored value.
    for (const Flag& f : {Flag{"set_computo_nel_qe", "nelQe", "nel_qe"},
                          Flag{"set_computo_a_corpo", "aCorpo", "a_corpo"},
                          Flag{"set_computo_semplificata", "semplificata", "semplificata"}}) {
        const std::string column = f.column;
        EXPECT_EQ(b.ok(f.command, Json{{"id", "c"}, {f.key, true}}.dump()), "null");
        EXPECT_EQ(b.query_int("SELECT " + column + " FROM computi WHERE id='c'"), 1) << f.command;
        EXPECT_EQ(b.ok(f.command, Json{{"id", "c"}, {f.key, false}}.dump()), "null");
        EXPECT_EQ(b.query_int("SELECT " + column + " FROM computi WHERE id='c'"), 0) << f.command;
        // An unknown id also answers null: these commands do not report a missing bill, unlike
        // update_computo.
        EXPECT_EQ(b.ok(f.command, Json{{"id", "nessuno"}, {f.key, true}}.dump()), "null");
        // Only real JSON booleans pass: 1, "true" and null are each refused with a message that
        // names the key.
        for (const Json& bad : {Json(1), Json("true"), Json(nullptr)})
            EXPECT_NE(b.error(f.command, Json{{"id", "c"}, {f.key, bad}}.dump())
                          .find("invalid args `" + std::string(f.key) + "`"),
                      std::string::npos);
    }

    // Adds two more records that point at the bill, since deletion treats them differently: the
    // sal entry goes with it, the documenti_emessi entry stays.
    b.exec(
        "INSERT INTO sal (id, computo_id, numero, created_at) VALUES ('s','c',1,'t');"
        "INSERT INTO documenti_emessi (id, project_id, computo_id, sha256, created_at) VALUES "
        "('d','p','c','x','t');");
    // Deleting an unknown bill succeeds and changes nothing; the real one goes next.
    EXPECT_EQ(b.ok("delete_computo", R"({"id":"nessuno"})"), "null");
    EXPECT_EQ(b.ok("delete_computo", R"({"id":"c"})"), "null");
    // Counts cannot be negative, so a sum of 0 means that all three tables are empty.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM righe_computo") +
                  b.query_int("SELECT COUNT(*) FROM misure") +
                  b.query_int("SELECT COUNT(*) FROM sal"),
              0);
    // The register of issued documents keeps its entry and the old id.
    EXPECT_EQ(b.query_text("SELECT computo_id FROM documenti_emessi"), "c");
}

TEST(Computi, DuplicateCopiesRowsAndLinesWithNewIds) {
    Backend b;
    b.exec(kDueProgetti);
    // A second bill at position 4 makes the copy land at 5, after the last bill of the project and
    // not right after its source at 0.
    b.exec("INSERT INTO computi (id, project_id, titolo, posizione) VALUES ('altro','p','Z',4)");
    // A bill in the quadro economico gives a copy outside it.
    b.exec("UPDATE computi SET nel_qe=1 WHERE id='c'");
    // The answer describes the copy, and its new id is the way to reach the copied rows and lines
    // below.
    const Json copy = b.ok_json("duplicate_computo", R"({"id":"c"})");
    const std::string id = copy.value("id", "");
    const Json expected = {{"id", id},
                           {"projectId", "p"},
                           {"titolo", "Opere edili (copia)"},
                           {"fase", "Esecutivo"},
                           {"posizione", 5},
                           {"nelQe", false},
                           {"aCorpo", true},
                           {"semplificata", true},
                           {"varianteDi", nullptr},
                           {"contratto", false}};
    EXPECT_EQ(copy.dump(), expected.dump());
    const Json righe = b.ok_json("list_righe", Json{{"computoId", id}}.dump());
    ASSERT_EQ(righe.size(), 2u);
    // Quantities as stored (99, not the lines' 4.5); the row's own category (3, not the item's
    // 7), safety letter and waste share.
    EXPECT_EQ(righe[0]["qty"], 99.0);
    EXPECT_EQ(righe[0]["tol"], 3);
    EXPECT_EQ(righe[0]["sicVoce"], "b");
    EXPECT_EQ(righe[0]["quotaRifiuti"], 20.0);
    // Row positions are carried over as stored, 4 and 7, and not renumbered from 0.
    EXPECT_EQ(righe[0]["posizione"], 4);
    EXPECT_EQ(righe[0]["misureCount"], 2);
    EXPECT_NE(righe[0]["id"], "r1");
    EXPECT_EQ(righe[1]["tol"], 9);  // kept although its item no longer exists
    EXPECT_TRUE(righe[1]["sicVoce"].is_null());
    // Leaving the copy outside the quadro economico must not take the source out of it.
    EXPECT_EQ(b.query_int("SELECT nel_qe FROM computi WHERE id='c'"), 1);
    EXPECT_EQ(righe[1]["posizione"], 7);
    // The lines are looked up under the copied row's new id, so finding two shows that they were
    // linked to the copy and not to r1.
    const Json misure = b.ok_json("list_misure", Json{{"rigaId", righe[0]["id"]}}.dump());
    ASSERT_EQ(misure.size(), 2u);
    EXPECT_EQ(misure[1]["posizione"], 3);
    EXPECT_EQ(misure[1]["negativo"], true);
    EXPECT_NE(misure[0]["id"], "m1");
    EXPECT_EQ(b.error("duplicate_computo", R"({"id":"x"})"), "risorsa non trovata: computo x");
}

// The copy's title is printed in the project's documents language: its own setting when not
// blank (an unknown code reads as Italian), else the interface's.
TEST(Computi, DuplicateTitlesTheCopyInTheDocumentsLanguage) {
    // One pair of language settings and the title the copy should get.
    struct Caso {
        const char* doc_lang;  // SQL literal
        const char* ui_lang;   // nullptr: never chosen
        const char* titolo;
    };
    // The third and fourth cases fall back to the interface language, since the project's own
    // setting is null or blank. In the fifth, ' FR ' is trimmed and read without regard to case,
    // and wins over de. In the last, xx is not blank, so the interface's en is not used and the
    // title is Italian.
    for (const Caso& caso :
         {Caso{"NULL", nullptr, "Opere edili (copia)"}, Caso{"'en'", nullptr, "Opere edili (copy)"},
          Caso{"NULL", "de", "Opere edili (Kopie)"}, Caso{"'  '", "sl", "Opere edili (kopija)"},
          Caso{"' FR '", "de", "Opere edili (copie)"}, Caso{"'xx'", "en", "Opere edili (copia)"}}) {
        // A new database for each case, so that no language setting or earlier copy carries over
        // to the next.
        Backend b;
        b.exec(kDueProgetti);
        // doc_lang is pasted in as an SQL literal with its own quotes, which lets a case set a
        // true NULL.
        b.exec(std::string("UPDATE projects SET doc_lang=") + caso.doc_lang + " WHERE id='p'");
        if (caso.ui_lang)
            b.exec(std::string("INSERT INTO app_meta (key, value) VALUES ('ui_lang','") +
                   caso.ui_lang + "')");
        EXPECT_EQ(b.ok_json("duplicate_computo", R"({"id":"c"})")["titolo"], caso.titolo)
            << caso.doc_lang << " " << (caso.ui_lang ? caso.ui_lang : "-");
    }
}

TEST(Computi, ImportNamesTheCopyAndBringsThePriceLists) {
    Backend b;
    b.exec(kDueProgetti);
    // Both projects already use list C, and q has a bill with the same title as the one to import.
    // This sets up the two clashes that the import must settle.
    b.exec(R"SQL(
        INSERT INTO project_prezzari (project_id, prezzario_id, ordine) VALUES
            ('p','A',0), ('p','B',1), ('p','C',2), ('q','C',0), ('q','D',1);
        INSERT INTO computi (id, project_id, titolo, nel_qe) VALUES ('t','q','Opere edili',1);
    )SQL");
    EXPECT_EQ(b.error("import_computo_in_project", R"({"computoId":"c","projectId":"p"})"),
              "errore: il computo appartiene già a questo progetto");
    // Puts the source in the quadro economico, so the false expected for the copy comes from the
    // import and not from the stored value.
    b.exec("UPDATE computi SET nel_qe=1 WHERE id='c'");
    const Json copy =
        b.ok_json("import_computo_in_project", R"({"computoId":"c","projectId":"q"})");
    // The title is taken in q, so the name of the source project is added in brackets.
    EXPECT_EQ(copy["titolo"], "Opere edili (Scuola media)");
    EXPECT_EQ(copy["nelQe"], false);
    EXPECT_EQ(copy["aCorpo"], true);
    // Bill t has position 0 in q, so the copy takes 1.
    EXPECT_EQ(copy["posizione"], 1);
    // q keeps C at 0 and D at 1. Of the source's A, B and C, the last is already linked and is
    // skipped; A and B follow the largest order in use, at 2 and 3.
    EXPECT_EQ(b.query_text("SELECT group_concat(prezzario_id || ordine, ' ') FROM "
                           "(SELECT * FROM project_prezzari WHERE project_id='q' ORDER BY ordine)"),
              "C0 D1 A2 B3");
    // A second import finds the bracketed title only once: one check, no second bracket.
    EXPECT_EQ(
        b.ok_json("import_computo_in_project", R"({"computoId":"c","projectId":"q"})")["titolo"],
        "Opere edili (Scuola media)");
    // Without a clash, or with an unnamed source project, the title stays.
    b.exec("INSERT INTO projects (id, name, created_at, updated_at) VALUES ('r','R','t','t')");
    // Project r has no bills yet, so nothing clashes. This import also leaves a bill with the
    // plain title there, which the next one runs into.
    EXPECT_EQ(
        b.ok_json("import_computo_in_project", R"({"computoId":"c","projectId":"r"})")["titolo"],
        "Opere edili");
    // Now the title does clash in r, but there is no project name to put in brackets, so the copy
    // keeps the same title.
    b.exec("UPDATE projects SET name='' WHERE id='p'");
    EXPECT_EQ(
        b.ok_json("import_computo_in_project", R"({"computoId":"c","projectId":"r"})")["titolo"],
        "Opere edili");
}

// The import runs as a unit: when its last step fails, the bill, rows and lines copied before it
// are undone.
TEST(Computi, AFailedImportLeavesNothingCopied) {
    Backend b;
    b.exec(kDueProgetti);
    // This link must be inserted before the trigger exists, or the trigger would refuse it too. It
    // also gives the import a price list to carry over, without which the failing step would not
    // be reached.
    b.exec("INSERT INTO project_prezzari (project_id, prezzario_id, ordine) VALUES ('p','A',0)");
    // A trigger makes the last step (the price-list link) fail after rows and lines were copied.
    b.exec(
        "CREATE TRIGGER rifiuta BEFORE INSERT ON project_prezzari BEGIN SELECT RAISE(ABORT, "
        "'no'); END");
    // The text given to RAISE comes back as the cause, after the prefix for database errors.
    EXPECT_EQ(b.error("import_computo_in_project", R"({"computoId":"c","projectId":"q"})"),
              "errore database: no");
    // The counts are those of the seed: one bill, two rows, two lines.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM computi"), 1);
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM righe_computo"), 2);
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM misure"), 2);
    // The trigger is still in place, yet the answer names the missing project, so the target is
    // checked before any price list is linked.
    EXPECT_EQ(b.error("import_computo_in_project", R"({"computoId":"c","projectId":"manca"})"),
              "risorsa non trovata: progetto manca");
}

}  // namespace
