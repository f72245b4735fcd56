/*
 * Drives the price-list commands through a Backend with JSON arguments and compares answers and
 * error texts word for word. Each test starts its own Backend, gets a list id from create_libreria
 * and passes it to the later commands. Where a call must be refused, the test first stores a known
 * state and then reads it back, by SQL or by a listing command, to show that the refusal changed
 * nothing.
 */
#include "commands/prezzari_liste.h"

#include <gtest/gtest.h>

#include <string>

#include "command_test_support.h"

namespace {

using cmdtest::Backend;

// Gives back only the id of the new list. If the answer had no id, the result would be an empty
// string, and the failure would show up in the command that uses it.
std::string create_libreria(Backend& b, const std::string& nome) {
    return b.ok_json("create_libreria", Json{{"nome", nome}}.dump()).value("id", "");
}

TEST(PrezzariListe, LibraryIsNewestFirstWithKeysInOrder) {
    Backend b;
    const Json utente = b.ok_json("list_prezzari")[0];  // made by start-up
    EXPECT_EQ(utente["nome"], "Prezzario utente");
    // Backdating the start-up list decides the order: without it both lists could carry the same
    // created_at, and newest first would prove nothing.
    b.exec("UPDATE prezzari SET created_at='2000-01-01T00:00:00Z'");

    const std::string text = b.ok("create_libreria", R"({"nome":" Mia "})");
    const Json lib = Json::parse(text);
    const std::string id = lib["id"];
    EXPECT_EQ(id.size(), 36u);
    // The raw text is compared so that key order and the spaces in " Mia " count too. Only id and
    // createdAt change from run to run, so they are taken from the answer itself.
    EXPECT_EQ(text, R"({"id":")" + id +
                        R"(","nome":" Mia ","fonte":"Libreria personale","anno":null,)"
                        R"("regione":null,"valuta":"EUR","editable":true,"listinoId":null,)"
                        R"("edizione":null,"validoFino":null,"prorogaAtto":null,"createdAt":")" +
                        lib["createdAt"].get<std::string>() + R"(","vociCount":0})");
    const Json all = b.ok_json("list_prezzari");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], lib);
    EXPECT_EQ(all[1]["id"], utente["id"]);

    // vociCount follows the items.
    for (const char* d : {"a", "b"})
        b.ok("create_voce", Json{{"prezzarioId", id}, {"input", {{"descrizione", d}}}}.dump());
    EXPECT_EQ(b.ok_json("list_prezzari")[0]["vociCount"], 2);
}

TEST(PrezzariListe, UpdateMetaWritesAllFourColumns) {
    Backend b;
    const std::string id = create_libreria(b, "L");
    // Fills every column first, so that the nulls expected after the next call can only come from
    // that call.
    const Json full = b.ok_json(
        "update_prezzario_meta",
        Json{{"id", id},
             {"meta", {{"nome", "Reg"}, {"fonte", "F"}, {"anno", 2024}, {"regione", "Veneto"}}}}
            .dump());
    EXPECT_EQ(full["anno"], 2024);
    EXPECT_EQ(full["regione"], "Veneto");
    // Keys left out of meta are written as null, not kept: anno goes from 2024 to null. The name
    // is stored with its spaces.
    const Json only_name = b.ok_json("update_prezzario_meta",
                                     Json{{"id", id}, {"meta", {{"nome", "  Solo  "}}}}.dump());
    EXPECT_EQ(only_name["nome"], "  Solo  ");
    EXPECT_EQ(only_name["fonte"], nullptr);
    EXPECT_EQ(only_name["anno"], nullptr);
    EXPECT_EQ(only_name["regione"], nullptr);
    EXPECT_TRUE(only_name["editable"].get<bool>());

    EXPECT_EQ(b.error("update_prezzario_meta", R"({"id":"zz","meta":{"nome":"x"}})"),
              "risorsa non trovata: prezzario zz");
    EXPECT_EQ(b.error("update_prezzario_meta", Json{{"id", id}, {"meta", Json::object()}}.dump()),
              "invalid args `meta` for command `update_prezzario_meta`: missing field `nome`");
    EXPECT_EQ(b.query_text("SELECT nome FROM prezzari WHERE id='" + id + "'"), "  Solo  ");
}

TEST(PrezzariListe, MetaRefusesWhatItsFieldsRefuseAndStoresNothing) {
    Backend b;
    const std::string id = create_libreria(b, "L");
    // The year must be set here: the check in the loop joins nome and anno with ||, which gives
    // NULL in SQL as soon as one side is NULL.
    b.ok("update_prezzario_meta",
         Json{{"id", id}, {"meta", {{"nome", "Reg"}, {"anno", 2026}}}}.dump());
    // Starts with the closing quote because each case puts the opening quote and the refused value
    // before it, as in «-5».
    const std::string fuori =
        "» è fuori dall’intervallo ammesso (1900–2100): il campo torna al "
        "valore precedente";
    const std::string lungo(201, 'N');
    // A year sent as text fails while the arguments are read ("invalid args"). Numbers get past
    // that and meet the field's own rules, so 2026.5 and 1899 answer with "errore".
    const struct {
        Json meta;
        std::string message;
    } refused[] = {
        {{{"nome", "Reg"}, {"anno", -5}}, "errore: «-5" + fuori},
        {{{"nome", "Reg"}, {"anno", 0}}, "errore: «0" + fuori},
        {{{"nome", "Reg"}, {"anno", 99999}}, "errore: «99999" + fuori},
        {{{"nome", "Reg"}, {"anno", 1899}}, "errore: «1899" + fuori},
        {{{"nome", "Reg"}, {"anno", 2026.5}},
         "errore: «2026.5» non è un numero intero: il campo torna al valore precedente"},
        {{{"nome", "Reg"}, {"anno", "2026"}},
         "invalid args `meta` for command `update_prezzario_meta`: invalid type: string "
         "\"2026\", expected i64"},
        {{{"nome", ""}}, "errore: il nome del prezzario non può essere vuoto"},
        {{{"nome", " \t "}}, "errore: il nome del prezzario non può essere vuoto"},
        {{{"nome", lungo}},
         "errore: il nome del prezzario supera i 200 caratteri: «" + std::string(200, 'N') + "…»"},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(b.error("update_prezzario_meta", Json{{"id", id}, {"meta", c.meta}}.dump()),
                  c.message)
            << c.meta.dump().substr(0, 60);
        EXPECT_EQ(b.query_text("SELECT nome || '|' || anno FROM prezzari WHERE id='" + id + "'"),
                  "Reg|2026");
    }
    // The bounds themselves, and a name of 200 characters of two bytes each, are kept.
    for (const Json& anno : {Json(1900), Json(2100), Json(2026.0), Json(nullptr)})
        EXPECT_EQ(
            b.ok_json("update_prezzario_meta",
                      Json{{"id", id}, {"meta", {{"nome", "Reg"}, {"anno", anno}}}}.dump())["anno"],
            anno.is_null() ? Json(nullptr) : Json(anno.get<std::int64_t>()));
    std::string accentato;
    // The result is 400 bytes long in UTF-8 and passes because the limit counts characters; the
    // 201 letters of lungo are one too many.
    for (int i = 0; i < 200; ++i) accentato += "è";
    EXPECT_EQ(b.ok_json("update_prezzario_meta",
                        Json{{"id", id}, {"meta", {{"nome", accentato}}}}.dump())["nome"],
              accentato);
    EXPECT_EQ(b.error("create_libreria", R"({"nome":"  "})"),
              "errore: il nome del prezzario non può essere vuoto");
}

TEST(PrezzariListe, ProrogaStoresTrimmedValidDatesOnly) {
    Backend b;
    const std::string id = create_libreria(b, "L");
    // Each column goes through coalesce since a single NULL would turn the whole joined text into
    // NULL. A "?" means that the query gave no text at all.
    auto stored = [&] {
        return b
            .query_text(
                "SELECT coalesce(valido_fino,'NULL') || '|' || "
                "coalesce(proroga_atto,'NULL') FROM prezzari WHERE id='" +
                id + "'")
            .value_or("?");
    };
    // Both values are trimmed first, and what is then empty becomes NULL. They are independent: an
    // empty date with act "x" stores NULL|x.
    const struct {
        Json date;
        Json act;
        const char* stored;
    } ok[] = {
        {"  2025-06-30  ", " DGR 12/2025 ", "2025-06-30|DGR 12/2025"},
        {"2024-01-05", "   ", "2024-01-05|NULL"},
        {"2100-12-31", "x", "2100-12-31|x"},
        {"", "x", "NULL|x"},
        {"   ", nullptr, "NULL|NULL"},
        {nullptr, "y", "NULL|y"},
    };
    for (const auto& c : ok) {
        EXPECT_EQ(b.ok("set_prezzario_proroga",
                       Json{{"id", id}, {"validoFino", c.date}, {"atto", c.act}}.dump()),
                  "null");
        EXPECT_EQ(stored(), c.stored) << c.date.dump();
    }
    b.ok("set_prezzario_proroga", Json{{"id", id}, {"validoFino", "2025-06-30"}}.dump());
    EXPECT_EQ(stored(), "2025-06-30|NULL");  // an absent act clears the act
    // Both form and calendar count: 2024-1-5 lacks its leading zeros, while 2025-02-30 is well
    // formed but no such day exists.
    for (const char* bad : {"30/06/2025", "2024/01/15", "2024-13-01", "2024-01-15T10:00",
                            "2024-1-5", "+2024-01-05", "2025-02-30"}) {
        // The message quotes the date without the space added in front, so trimming comes before
        // the check. The act "z" is acceptable, yet it is not stored either when the date is
        // refused.
        EXPECT_EQ(
            b.error("set_prezzario_proroga",
                    Json{{"id", id}, {"validoFino", std::string(" ") + bad}, {"atto", "z"}}.dump()),
            std::string("errore: data non valida: «") + bad + "»");
        EXPECT_EQ(stored(), "2025-06-30|NULL");
    }
    EXPECT_EQ(b.error("set_prezzario_proroga", R"({"id":"nope"})"),
              "risorsa non trovata: prezzario nope");
}

TEST(PrezzariListe, ProjectListsKeepTheirOrderAndFailWhole) {
    Backend b;
    const std::string project = b.ok_json("create_project", R"({"input":{"name":"P"}})")["id"];
    const std::string a = create_libreria(b, "Zeta");
    const std::string bb = create_libreria(b, "Alfa");
    const std::string c = create_libreria(b, "Media");
    // Uses call, which hands back the Answer whether or not the command succeeded, so one helper
    // serves accepted and refused lists.
    auto set = [&](const Json& ids) {
        return b.call("set_project_prezzari",
                      Json{{"projectId", project}, {"prezzarioIds", ids}}.dump());
    };
    auto listed = [&] {
        std::string out;
        for (const Json& p :
             b.ok_json("list_project_prezzari", Json{{"projectId", project}}.dump()))
            out += p["nome"].get<std::string>() + ",";
        return out;
    };
    // A repeated id keeps its first place, and ordine is the position in the array sent: a takes
    // 0, bb 1, the second a at 2 is skipped, and c takes 3.
    EXPECT_TRUE(set(Json::array({a, bb, a, c})).ok);
    EXPECT_EQ(listed(), "Zeta,Alfa,Media,");
    EXPECT_EQ(b.query_text("SELECT group_concat(ordine, ',') FROM (SELECT ordine FROM "
                           "project_prezzari WHERE project_id='" +
                           project + "' ORDER BY ordine)"),
              "0,1,3");

    // The valid id comes before the unknown one, so a command that replaced the rows before
    // checking every id would be caught by the listing below.
    const Answer refused = set(Json::array({c, "missing"}));
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.body, "risorsa non trovata: prezzario missing");
    EXPECT_EQ(listed(), "Zeta,Alfa,Media,");  // the previous choice stays whole

    // Equal orders (written by other writers) come by name.
    b.exec("UPDATE project_prezzari SET ordine=0");
    EXPECT_EQ(listed(), "Alfa,Media,Zeta,");
    EXPECT_EQ(
        b.ok_json("list_project_prezzari", Json{{"projectId", project}}.dump())[0]["vociCount"], 0);

    // An empty array is a valid choice and clears the project's lists.
    EXPECT_TRUE(set(Json::array()).ok);
    EXPECT_EQ(listed(), "");
    // Listing an unknown project answers with an empty array, whereas an unknown price list is an
    // error when set.
    EXPECT_EQ(b.ok("list_project_prezzari", R"({"projectId":"none"})"), "[]");
    // The braces around 1 make a JSON array holding a number, so the list itself is well formed
    // and it is the element's type that is refused.
    EXPECT_EQ(
        b.error("set_project_prezzari", Json{{"projectId", project}, {"prezzarioIds", {1}}}.dump()),
        "invalid args `prezzarioIds` for command `set_project_prezzari`: invalid type: "
        "integer `1`, expected a string");
}

}  // namespace
