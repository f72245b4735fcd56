// The price-analysis commands through the command table, on a real database file.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "command_test_support.h"

namespace {

using cmdtest::Backend;

// The fields go under the "input" key the command expects, and the parsed answer comes back so
// that callers can pick up the generated "id" for their later calls.
Json create_analisi(Backend& b, const Json& input) {
    return b.ok_json("create_analisi", Json{{"input", input}}.dump());
}

// The id of the owning analysis travels beside "input", not inside it, so the input holds just the
// component's fields. Fields a caller leaves out take the command's defaults.
Json add_componente(Backend& b, const std::string& analisi, const Json& input) {
    return b.ok_json("create_componente", Json{{"analisiId", analisi}, {"input", input}}.dump());
}

// A list "Listino Alfa" (id LA) with one analysis A1 of two components linked from item v1.
void seed_listino(Backend& b) {
    // Rows go in parents first, list, analysis, components, then items, because the foreign keys
    // are enforced. v2 has no link on purpose: it is the item without an analysis in the lookups.
    b.exec(R"SQL(
        INSERT INTO prezzari (id, nome, created_at) VALUES ('LA','Listino Alfa','t');
        INSERT INTO analisi (id, nome, spese_generali_pct, utile_pct, created_at, prezzario_id)
            VALUES ('A1','Scavo',10,5,'t','LA');
        INSERT INTO analisi_componenti (id, analisi_id, tipo, descrizione, quantita,
                                        prezzo_unitario, posizione)
            VALUES ('k1','A1','manodopera','Operaio',2,30,0), ('k2','A1','nolo','Escavatore',1,50,1);
        INSERT INTO voci_prezzo (id, prezzario_id, codice, descrizione, analisi_id)
            VALUES ('v1','LA','S.01','Scavo','A1'), ('v2','LA','S.02','Rinterro',NULL);
    )SQL");
}

// The first answers are compared as raw text, not as parsed values, so the order of the keys and
// the written form of numbers (0.0, not 0) are pinned too.
TEST(AnalisiCommands, CreateUpdateDeleteWithKeysInOrder) {
    Backend b;
    EXPECT_EQ(b.ok("count_analisi"), R"({"mie":0,"daiListini":0})");
    // Even an empty database lists one group, the user's own, marked by a null prezzarioId.
    EXPECT_EQ(b.ok("elenchi_analisi"),
              R"([{"prezzarioId":null,"nome":"","analisi":0,"componenti":0}])");
    // The raw text is kept next to its parsed form: the id and the creation time differ on each
    // run, so they are read from the parsed copy and spliced into the expected text.
    const std::string text = b.ok("create_analisi", R"({"input":{"nome":"Muro","um":"m2"}})");
    const Json a = Json::parse(text);
    const std::string id = a["id"];
    // 36 characters is the length of a hyphenated UUID, 32 hex digits and 4 hyphens.
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(text, R"({"id":")" + id +
                        R"(","nome":"Muro","um":"m2","note":null,"speseGeneraliPct":0.0,)"
                        R"("utilePct":0.0,"createdAt":")" +
                        a["createdAt"].get<std::string>() + R"(","prezzarioId":null})");

    // An update replaces the editable fields as a whole; it does not merge. Leaving "um" out
    // therefore clears the "m2" stored above, while createdAt is not part of the input and stays.
    const Json u =
        b.ok_json("update_analisi",
                  Json{{"id", id}, {"input", {{"nome", "Muro 2"}, {"utilePct", 10}}}}.dump());
    EXPECT_EQ(u["nome"], "Muro 2");
    EXPECT_EQ(u["um"], nullptr);  // a missing key writes its default
    EXPECT_EQ(u["utilePct"], 10.0);
    EXPECT_EQ(u["createdAt"], a["createdAt"]);

    // Argument refusals happen before anything is written.
    EXPECT_NE(b.error("create_analisi", R"({"input":{"um":"m"}})").find("nome"), std::string::npos);
    // An explicit null is refused, although leaving the same key out is accepted and gives 0.0, as
    // the first create shows.
    EXPECT_NE(b.error("create_analisi", R"({"input":{"nome":"x","utilePct":null}})"), "");
    // The one row left is the analysis created at the start of the test.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM analisi"), 1);

    EXPECT_EQ(b.error("update_analisi", R"({"id":"nope","input":{"nome":"x"}})"),
              "risorsa non trovata: analisi nope");
    EXPECT_EQ(b.error("delete_analisi", R"({"id":"nope"})"), "risorsa non trovata: analisi nope");
    // A successful delete answers with the JSON value null, not with an empty body.
    EXPECT_EQ(b.ok("delete_analisi", Json{{"id", id}}.dump()), "null");
    EXPECT_EQ(b.ok("list_analisi"), "[]");
}

TEST(AnalisiCommands, ComponentsKeepPositionsAndTypesAsTyped) {
    Backend b;
    const std::string id = create_analisi(b, {{"nome", "A"}})["id"];
    const Json c0 = add_componente(b, id, {{"descrizione", "uno"}});
    // The component is sent with a description alone, so this pins the defaults: type "materiale",
    // no unit, zero quantity and price, and position 0 for the first one.
    EXPECT_EQ(c0.dump(),
              Json::parse(R"({"id":")" + c0["id"].get<std::string>() + R"(","analisiId":")" + id +
                          R"(","tipo":"materiale","descrizione":"uno","um":null,)"
                          R"("quantita":0.0,"prezzoUnitario":0.0,"posizione":0})")
                  .dump());
    EXPECT_EQ(c0["id"].get<std::string>().size(), 36u);
    // The capital M is stored as typed. That matters for the price, where just the exact text
    // "manodopera" counts as labour.
    const Json c1 = add_componente(b, id, {{"descrizione", "due"}, {"tipo", "Manodopera"}});
    add_componente(b, id, {{"descrizione", "tre"}});
    EXPECT_EQ(c1["tipo"], "Manodopera");
    EXPECT_EQ(b.ok("delete_componente", Json{{"id", c1["id"]}}.dump()), "null");
    // Deleting a component that does not exist succeeds quietly, whereas delete_analisi refuses an
    // unknown id.
    EXPECT_EQ(b.ok("delete_componente", R"({"id":"nessuno"})"), "null");
    // The new position follows the largest one left, not the number of rows: after the delete,
    // positions 0 and 2 remain, so the next is 3, while a count would give 2 and collide with
    // "tre".
    EXPECT_EQ(add_componente(b, id, {{"descrizione", "quattro"}})["posizione"], 3);
    std::vector<std::int64_t> positions;
    for (const Json& c : b.ok_json("list_componenti", Json{{"analisiId", id}}.dump()))
        positions.push_back(c["posizione"]);
    // The gap left by the deleted component is not closed; the others keep their positions and
    // come back in that order.
    EXPECT_EQ(positions, (std::vector<std::int64_t>{0, 2, 3}));

    // Two updates in a row tell a default from a kept value: the first stores "nolo", the second
    // leaves the type out and gets "materiale" again. The position is not part of the input and
    // survives both.
    const Json u = b.ok_json(
        "update_componente",
        Json{{"id", c0["id"]}, {"input", {{"descrizione", "x"}, {"tipo", "nolo"}}}}.dump());
    EXPECT_EQ(u["tipo"], "nolo");
    const Json v = b.ok_json("update_componente",
                             Json{{"id", c0["id"]}, {"input", {{"descrizione", "y"}}}}.dump());
    EXPECT_EQ(v["tipo"], "materiale");
    EXPECT_EQ(v["posizione"], 0);
    EXPECT_EQ(b.error("update_componente", R"({"id":"zz","input":{"descrizione":"y"}})"),
              "risorsa non trovata: componente zz");
    // Listing the components of an unknown analysis gives an empty list, not an error, so a caller
    // cannot tell it from an analysis without components.
    EXPECT_EQ(b.ok("list_componenti", R"({"analisiId":"nessuna"})"), "[]");
    // An unknown analysis is refused by the foreign key; nothing is written.
    EXPECT_NE(
        b.error("create_componente", R"({"analisiId":"nessuna","input":{"descrizione":"d"}})"), "");
    // Three rows remain: the first component, now renamed, plus "tre" and "quattro".
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM analisi_componenti"), 3);
}

TEST(AnalisiCommands, PriceListAnalysesAreReadOnlyAndCopied) {
    Backend b;
    seed_listino(b);
    // The same sentence is expected from five write commands. The component commands must reach
    // the list through the owning analysis, for example k1 to A1 to LA, to be able to name it.
    const std::string refused =
        "errore: questa analisi appartiene a «Listino Alfa» e non si modifica: copiala fra le "
        "tue e cambia la copia";
    EXPECT_EQ(b.error("update_analisi", R"({"id":"A1","input":{"nome":"x"}})"), refused);
    EXPECT_EQ(b.error("delete_analisi", R"({"id":"A1"})"), refused);
    EXPECT_EQ(b.error("create_componente", R"({"analisiId":"A1","input":{"descrizione":"d"}})"),
              refused);
    EXPECT_EQ(b.error("update_componente", R"({"id":"k1","input":{"descrizione":"d"}})"), refused);
    EXPECT_EQ(b.error("delete_componente", R"({"id":"k1"})"), refused);
    // The refused edit of k1 and the refused new component "d" would both show up in this text.
    EXPECT_EQ(b.query_text("SELECT group_concat(descrizione) FROM analisi_componenti"),
              "Operaio,Escavatore");

    // An unlinked item and an unknown item both answer null; just a linked item gives an analysis.
    EXPECT_EQ(b.ok_json("analisi_di_voce", R"({"vocePrezzoId":"v1"})")["id"], "A1");
    EXPECT_EQ(b.ok("analisi_di_voce", R"({"vocePrezzoId":"v2"})"), "null");
    EXPECT_EQ(b.ok("analisi_di_voce", R"({"vocePrezzoId":"nessuna"})"), "null");

    // Copying twice must work and give two separate analyses with the same name; the second call
    // neither fails nor returns the first copy. The counts after the loop rely on these two
    // copies.
    for (int i = 0; i < 2; ++i) {
        const Json copy = b.ok_json("copia_analisi", R"({"id":"A1"})");
        EXPECT_EQ(copy["nome"], "Scavo");
        EXPECT_EQ(copy["prezzarioId"], nullptr);
        EXPECT_EQ(copy["speseGeneraliPct"], 10.0);
        const Json comps = b.ok_json("list_componenti", Json{{"analisiId", copy["id"]}}.dump());
        // The size is asserted, not just expected, because the next lines index into the list.
        ASSERT_EQ(comps.size(), 2u);
        EXPECT_EQ(comps[0]["descrizione"], "Operaio");
        EXPECT_EQ(comps[1]["posizione"], 1);
        // Components made by a copy get ids of 32 lowercase hex digits without hyphens, unlike the
        // 36 characters given by create_componente. Code that handles component ids must accept
        // both forms.
        const std::string cid = comps[0]["id"];
        EXPECT_EQ(cid.size(), 32u);
        EXPECT_EQ(cid.find_first_not_of("0123456789abcdef"), std::string::npos);
        // The copy is the user's own and so can change.
        b.ok("update_analisi", Json{{"id", copy["id"]}, {"input", {{"nome", "Scavo"}}}}.dump());
    }
    EXPECT_EQ(b.error("copia_analisi", R"({"id":"nope"})"), "risorsa non trovata: analisi nope");
    EXPECT_EQ(b.ok("count_analisi"), R"({"mie":2,"daiListini":1})");
    // Copying leaves the price item linked to the list's own analysis; it is not moved to the
    // copy.
    EXPECT_EQ(b.query_text("SELECT analisi_id FROM voci_prezzo WHERE id='v1'"), "A1");

    // The name "B listino" sorts before "Listino Alfa" while the id LB sorts after LA, so the next
    // check shows that groups are ordered by name, not by id.
    b.exec(
        "INSERT INTO prezzari (id, nome, created_at) VALUES ('LB','B listino','t');"
        "INSERT INTO analisi (id, nome, created_at, prezzario_id) VALUES ('B1','b','t','LB')");
    // The user's group comes first whatever the names. Its 4 components are the two copies with
    // two components each.
    EXPECT_EQ(b.ok("elenchi_analisi"),
              R"([{"prezzarioId":null,"nome":"","analisi":2,"componenti":4},)"
              R"({"prezzarioId":"LB","nome":"B listino","analisi":1,"componenti":0},)"
              R"({"prezzarioId":"LA","nome":"Listino Alfa","analisi":1,"componenti":2}])");

    // Once the list's row is gone the message names no list.
    b.exec("PRAGMA foreign_keys=OFF; DELETE FROM prezzari WHERE id='LA'; PRAGMA foreign_keys=ON");
    // With foreign keys off, the list row goes while A1 keeps its prezzario_id of 'LA'. That value
    // alone keeps the analysis read-only; the missing name is replaced by «un listino».
    EXPECT_EQ(b.error("delete_analisi", R"({"id":"A1"})"),
              "errore: questa analisi appartiene a «un listino» e non si modifica: copiala fra "
              "le tue e cambia la copia");
}

TEST(AnalisiCommands, ElencoWithOnlyListsStartsWithEmptyOwnGroup) {
    Backend b;
    seed_listino(b);
    // The user's group is present with zero counts even when no analysis belongs to it, so a
    // caller can rely on the first entry being that group.
    EXPECT_EQ(b.ok("elenchi_analisi"),
              R"([{"prezzarioId":null,"nome":"","analisi":0,"componenti":0},)"
              R"({"prezzarioId":"LA","nome":"Listino Alfa","analisi":1,"componenti":2}])");
}

TEST(AnalisiCommands, EliminaAnalisiPrezzarioCountsAndUnlinks) {
    Backend b;
    seed_listino(b);
    // A2 gives the list a second analysis and M1 belongs to the user, so the answer 2 shows that
    // the count covers the list's analyses and nothing else.
    b.exec(
        "INSERT INTO analisi (id, nome, created_at, prezzario_id) VALUES ('A2','x','t','LA');"
        "INSERT INTO analisi (id, nome, created_at) VALUES ('M1','mia','t')");
    EXPECT_EQ(b.ok("elimina_analisi_prezzario", R"({"prezzarioId":"LA"})"), "2");
    // An unknown list is not an error; it simply has nothing to delete.
    EXPECT_EQ(b.ok("elimina_analisi_prezzario", R"({"prezzarioId":"nessuno"})"), "0");
    // Both items of the list survive. Just the link of v1 is cleared, and k1 and k2 go together
    // with A1.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM voci_prezzo WHERE prezzario_id='LA'"), 2);
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM voci_prezzo WHERE analisi_id IS NOT NULL"), 0);
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM analisi_componenti"), 0);
    EXPECT_EQ(b.query_text("SELECT group_concat(id) FROM analisi"), "M1");
}

// The analysed price, component by component and on the totals, rounded the decimal way.
TEST(AnalisiCommands, CalcolaMatchesWorkedExampleAndRoundingCases) {
    // One component of a case; q is sent as quantita and p as prezzoUnitario.
    struct Comp {
        const char* tipo;
        double q;
        double p;
    };
    // One analysis with the exact answer text expected for it; sg and ut are sent as
    // speseGeneraliPct and utilePct.
    struct Case {
        const char* name;
        std::vector<Comp> comps;
        double sg;
        double ut;
        std::string expected;
    };
    // Worked example: 2 x 30 + 1 x 3.32 = 63.32; 12.5% is 7.915, rounded to 7.92; 10% of 63.32 +
    // 7.92 = 71.24 is 7.124, rounded to 7.12; the price is 78.36. Each step uses the rounded
    // figure before it, while the labour share 60 / 63.32 stays unrounded. 1.005 and 0.145 are
    // stored in binary slightly below their decimal value, so plain rounding would give 1.00 and
    // 0.14. A direct cost of zero or less gives a labour share of 0, which also avoids dividing by
    // zero.
    const std::vector<Case> cases = {
        {"worked example",
         {{"manodopera", 2, 30}, {"materiale", 1, 3.32}},
         12.5,
         10,
         R"({"costoDiretto":63.32,"manodopera":60.0,"speseGenerali":7.92,"utile":7.12,)"
         R"("prezzo":78.36,"incidenzaManodoperaPct":94.75679090334808})"},
        {"1 x 1.005",
         {{"materiale", 1, 1.005}},
         0,
         0,
         R"({"costoDiretto":1.01,"manodopera":0.0,"speseGenerali":0.0,"utile":0.0,)"
         R"("prezzo":1.01,"incidenzaManodoperaPct":0.0})"},
        {"1 x 0.145",
         {{"materiale", 1, 0.145}},
         0,
         0,
         R"({"costoDiretto":0.15,"manodopera":0.0,"speseGenerali":0.0,"utile":0.0,)"
         R"("prezzo":0.15,"incidenzaManodoperaPct":0.0})"},
        {"type as typed is not labour",
         {{"Manodopera", 1, 10}, {" manodopera", 1, 10}},
         0,
         0,
         R"({"costoDiretto":20.0,"manodopera":0.0,"speseGenerali":0.0,"utile":0.0,)"
         R"("prezzo":20.0,"incidenzaManodoperaPct":0.0})"},
        {"only labour",
         {{"manodopera", 1, 10}},
         0,
         0,
         R"({"costoDiretto":10.0,"manodopera":10.0,"speseGenerali":0.0,"utile":0.0,)"
         R"("prezzo":10.0,"incidenzaManodoperaPct":100.0})"},
        {"negative direct cost",
         {{"manodopera", -1, 10}},
         0,
         0,
         R"({"costoDiretto":-10.0,"manodopera":-10.0,"speseGenerali":0.0,"utile":0.0,)"
         R"("prezzo":-10.0,"incidenzaManodoperaPct":0.0})"},
        {"no components",
         {},
         15,
         10,
         R"({"costoDiretto":0.0,"manodopera":0.0,"speseGenerali":0.0,"utile":0.0,)"
         R"("prezzo":0.0,"incidenzaManodoperaPct":0.0})"},
    };
    // The cases share one database; each creates its own analysis, so components of earlier cases
    // must not leak into later totals.
    Backend b;
    for (const Case& c : cases) {
        const std::string id = create_analisi(
            b, {{"nome", c.name}, {"speseGeneraliPct", c.sg}, {"utilePct", c.ut}})["id"];
        for (const Comp& k : c.comps)
            add_componente(b, id,
                           {{"descrizione", "d"},
                            {"tipo", k.tipo},
                            {"quantita", k.q},
                            {"prezzoUnitario", k.p}});
        EXPECT_EQ(b.ok("calcola_analisi", Json{{"analisiId", id}}.dump()), c.expected) << c.name;
    }
    EXPECT_EQ(b.error("calcola_analisi", R"({"analisiId":"x"})"), "risorsa non trovata: analisi x");
}

TEST(AnalisiCommands, RigaFromAnalisiIsPricedAndLast) {
    Backend b;
    // The existing row sits alone at position 4, so the new one must land at 5; a count of rows
    // would give 1.
    b.exec(R"SQL(
        INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','P','t','t');
        INSERT INTO computi (id, project_id, titolo) VALUES ('c','p','C');
        INSERT INTO righe_computo (id, computo_id, descrizione, posizione) VALUES ('r4','c','x',4);
    )SQL");
    // These are the percentages and components of the worked example, so the row must show the
    // same 78.36.
    const std::string id = create_analisi(
        b,
        {{"nome", "Intonaco"}, {"um", "m2"}, {"speseGeneraliPct", 12.5}, {"utilePct", 10}})["id"];
    add_componente(
        b, id,
        {{"descrizione", "a"}, {"tipo", "manodopera"}, {"quantita", 2}, {"prezzoUnitario", 30}});
    // No type is given, so this component becomes "materiale" and just the 60.00 of the first one
    // counts as labour.
    add_componente(b, id, {{"descrizione", "b"}, {"quantita", 1}, {"prezzoUnitario", 3.32}});
    const Json r =
        b.ok_json("create_riga_from_analisi", Json{{"computoId", "c"}, {"analisiId", id}}.dump());
    // The row takes the rounded price together with the unrounded labour share.
    EXPECT_EQ(r["prezzoUnitario"], 78.36);
    EXPECT_EQ(r["incidenzaMdo"], 94.75679090334808);
    EXPECT_EQ(r["codice"], nullptr);
    // The name of the analysis becomes the description of the row; the code stays null and the
    // quantity starts at 0.
    EXPECT_EQ(r["descrizione"], "Intonaco");
    EXPECT_EQ(r["um"], "m2");
    EXPECT_EQ(r["qty"], 0.0);
    EXPECT_EQ(r["iva"], 22.0);
    EXPECT_EQ(r["capitolo"], nullptr);
    EXPECT_EQ(r["posizione"], 5);
    // The row keeps its price when the analysis changes.
    b.ok("update_analisi", Json{{"id", id}, {"input", {{"nome", "Altro"}}}}.dump());
    // The update above left out both percentages, so they fell back to 0 and the analysis itself
    // is now worth 63.32. The row still holds 78.36 because the price was copied into it.
    EXPECT_EQ(b.query_text("SELECT prezzo_unitario FROM righe_computo WHERE id='" +
                           r["id"].get<std::string>() + "'"),
              "78.36");
    EXPECT_EQ(b.error("create_riga_from_analisi", R"({"computoId":"c","analisiId":"x"})"),
              "risorsa non trovata: analisi x");
    EXPECT_NE(b.error("create_riga_from_analisi",
                      Json{{"computoId", "nessuno"}, {"analisiId", id}}.dump()),
              "");
    // The row seeded at the start and the one created above; the two refused calls added nothing.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM righe_computo"), 2);
}

// Order is kept, so comparing the result with a list of names also checks how the command sorted
// its rows.
std::vector<std::string> names(const Json& list) {
    std::vector<std::string> out;
    for (const Json& a : list) out.push_back(a["nome"]);
    return out;
}

TEST(AnalisiCommands, SearchScopesModesLimitsAndFallback) {
    Backend b;
    // m2 has "intonaco" in its note and not in its name, m3 has an accented word in its note, and
    // l1 and l2 belong to different lists, so each filter below picks a different subset.
    b.exec(R"SQL(
        INSERT INTO prezzari (id, nome, created_at) VALUES ('LA','A','t'), ('LB','B','t');
        INSERT INTO analisi (id, nome, note, created_at, prezzario_id) VALUES
            ('m1','Intonaco civile','', 't', NULL),
            ('m2','Civile abitazione','intonaco a calce','t', NULL),
            ('m3','Muratura','città','t', NULL),
            ('l1','Intonaco civile listino','', 't','LA'),
            ('l2','Intonaco rustico','', 't','LB');
    )SQL");
    auto search = [&](const Json& args) { return names(b.ok_json("search_analisi", args.dump())); };
    using V = std::vector<std::string>;
    // An empty query lists rows by name, and without a scope it covers just the user's own
    // analyses.
    EXPECT_EQ(search({{"query", ""}}), (V{"Civile abitazione", "Intonaco civile", "Muratura"}));
    // An unrecognised scope is treated like the default one, not refused.
    EXPECT_EQ(search({{"query", ""}, {"ambito", "qualcosa"}}),
              (V{"Civile abitazione", "Intonaco civile", "Muratura"}));
    EXPECT_EQ(search({{"query", ""}, {"ambito", "listini"}}),
              (V{"Intonaco civile listino", "Intonaco rustico"}));
    EXPECT_EQ(search({{"query", ""}, {"ambito", "tutte"}}).size(), 5u);
    // A given list wins over the scope: "mie" alone would exclude l2.
    EXPECT_EQ(search({{"query", ""}, {"ambito", "mie"}, {"prezzarioId", "LB"}}),
              (V{"Intonaco rustico"}));
    EXPECT_EQ(search({{"query", ""}, {"prezzarioId", "nessuno"}}), V{});
    // A limit of 0 is raised to 1; it means neither "no rows" nor "no limit".
    EXPECT_EQ(search({{"query", ""}, {"limit", 0}}).size(), 1u);
    EXPECT_EQ(search({{"query", ""}, {"limit", 1000}, {"ambito", "tutte"}}).size(), 5u);

    // Used where a full-text search returns several rows, so that those checks do not depend on
    // the order of the matches.
    auto sorted = [](V v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    // By default each word must be found, but not in the same column: m2 matches with "civile" in
    // the name and "intonaco" in the note.
    EXPECT_EQ(sorted(search({{"query", "intonaco civile"}})),
              (V{"Civile abitazione", "Intonaco civile"}));
    EXPECT_EQ(sorted(search({{"query", "intonaco muratura"}, {"mode", "any"}})),
              (V{"Civile abitazione", "Intonaco civile", "Muratura"}));
    // A phrase needs the words next to each other and in order, which drops m2, where they sit in
    // different columns.
    EXPECT_EQ(search({{"query", "intonaco civile"}, {"mode", "phrase"}}), (V{"Intonaco civile"}));
    EXPECT_EQ(search({{"query", "intonaco"}, {"ambito", "tutte"}, {"prezzarioId", "LA"}}),
              (V{"Intonaco civile listino"}));
    EXPECT_EQ(search({{"query", "citta"}}), (V{"Muratura"}));  // accents folded both ways
    EXPECT_EQ(search({{"query", "INTONÀCO"}, {"ambito", "listini"}}).size(), 2u);

    // A damaged full-text table: LIKE answers, still within the scope and the mode.
    b.exec("DROP TABLE analisi_fts");
    // The results are no longer sorted by the test from here on: the fallback itself must return
    // them by name.
    EXPECT_EQ(search({{"query", "intonaco muratura"}, {"mode", "any"}}),
              (V{"Civile abitazione", "Intonaco civile", "Muratura"}));
    EXPECT_EQ(search({{"query", "intonaco civile"}}), (V{"Civile abitazione", "Intonaco civile"}));
    EXPECT_EQ(search({{"query", "intonaco civile"}, {"mode", "phrase"}}), (V{"Intonaco civile"}));
    EXPECT_EQ(search({{"query", "rustico"}, {"prezzarioId", "LB"}}), (V{"Intonaco rustico"}));
    // l2 contains the word but belongs to a list, so the default scope leaves it out in the
    // fallback too.
    EXPECT_EQ(search({{"query", "rustico"}}), V{});
}

}  // namespace
