/*
 * Exercises the commands that create, list, update, change the kind of and delete acts, sending
 * JSON text through a Backend and checking the answers, the error texts and the stored rows. A
 * test builds its own Backend, adds project "p" by SQL where it needs one, and then works through
 * commands. Rows are prepared or inspected by direct SQL where a command would hide the state, as
 * with columns filled beforehand to prove that an update clears them. Several tests list the acts
 * again after a refusal to show that nothing was written.
 */
#include "commands/dl_atti.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ipc/dispatch.h"
#include "command_test_support.h"
#include "conti/testi_rup.h"

namespace {

using cmdtest::Backend;

// A null doc_lang is stored as SQL NULL, not as an empty text, so that the choice of language
// falls through to the interface language and then to Italian.
void progetto_dl_atti(Backend& b, const char* doc_lang = nullptr) {
    b.exec(std::string("INSERT INTO projects (id, name, created_at, updated_at, doc_lang) VALUES "
                       "('p', 'P', 't', 't', ") +
           (doc_lang ? "'" + std::string(doc_lang) + "'" : std::string("NULL")) + ")");
}

// Needs project "p" to be there already; the returned JSON is the act as the command reports it,
// with its new id.
Json crea_atto(Backend& b, const std::string& tipo) {
    return b.ok_json("create_dl_atto", Json{{"projectId", "p"}, {"tipo", tipo}}.dump());
}

Json cambia(Backend& b, const std::string& id, const std::string& tipo) {
    return b.ok_json("cambia_tipo_dl_atto", Json{{"id", id}, {"tipo", tipo}}.dump());
}

// The lookup is dereferenced directly, so `tipo` must be a kind that has a template in that
// language.
std::string testo_rup_atteso(Lingua l, const char* tipo) {
    return *testo_rup(l, tipo);
}

TEST(DlAtti, NewActJsonHasTheThirtyKeysInOrderWithTheirTypes) {
    Backend b;
    progetto_dl_atti(b);
    const std::string body =
        b.ok("create_dl_atto", R"({"projectId":"p","tipo":"ordine_servizio"})");
    const Json a = Json::parse(body);
    std::vector<std::string> keys;
    for (const auto& [k, v] : a.items()) keys.push_back(k);
    // items() of the parsed object is sorted; the order is checked on the text itself.
    const std::vector<std::string> ordine = {"id",
                                             "projectId",
                                             "tipo",
                                             "data",
                                             "oggetto",
                                             "corpo",
                                             "posizione",
                                             "importo",
                                             "sospStato",
                                             "sospConsistenza",
                                             "sinDenuncia",
                                             "sinStato",
                                             "sinCause",
                                             "sinNegligenza",
                                             "sinRegole",
                                             "sinCautele",
                                             "risStima",
                                             "risAddebiti",
                                             "risDocumenti",
                                             "risTermine",
                                             "proGiorniChiesti",
                                             "proGiorniConcessi",
                                             "proDetermina",
                                             "proEsito",
                                             "riaFatto",
                                             "riaRagioni",
                                             "riaAtto",
                                             "riaMaggioriOneri",
                                             "riaDanni",
                                             "riaAltro"};
    // With the counts equal and each listed key found below, there is no room for an extra key.
    ASSERT_EQ(keys.size(), ordine.size());
    std::size_t at = 0;
    for (const std::string& k : ordine) {
        // Each search starts where the previous key was found, so a key written earlier than its
        // predecessor is missed and the test stops there, naming it.
        const std::size_t found = body.find("\"" + k + "\":", at);
        ASSERT_NE(found, std::string::npos) << k;
        at = found;
    }
    EXPECT_EQ(a["tipo"], "ordine_servizio");
    EXPECT_TRUE(a["data"].is_null());
    EXPECT_EQ(a["oggetto"], "");
    EXPECT_EQ(a["corpo"], "");
    // JSON numbers compare by value, so 0 equals 0.0; the integer type has to be asserted
    // separately.
    EXPECT_TRUE(a["posizione"].is_number_integer());
    EXPECT_EQ(a["posizione"], 0);
    for (const char* k : {"importo", "riaMaggioriOneri", "riaDanni", "riaAltro"})
        EXPECT_EQ(a[k], 0) << k;
    for (const char* k : {"sinDenuncia", "risTermine", "proDetermina"})
        EXPECT_TRUE(a[k].is_null()) << k;
    EXPECT_TRUE(a["proGiorniChiesti"].is_number_integer());
}

TEST(DlAtti, PositionsGoPastTheHighestPresentAndKeepGaps) {
    // `cancella` is the index of the act to delete among positions 0, 1 and 2, `attesa` the
    // position of the next one created. Deleting 1 leaves 2 as the highest, so the new act gets 3
    // and the gap stays. Deleting 2 leaves 1 as the highest, so 2 is given again.
    struct Caso {
        int cancella;
        int attesa;
    };
    for (const Caso c : {Caso{1, 3}, Caso{2, 2}}) {
        Backend b;
        progetto_dl_atti(b);
        std::vector<std::string> ids;
        for (int i = 0; i < 3; ++i) {
            const Json a = crea_atto(b, "verbale");
            EXPECT_EQ(a["posizione"], i);
            ids.push_back(a["id"]);
        }
        EXPECT_EQ(b.ok("delete_dl_atto", Json{{"id", ids[c.cancella]}}.dump()), "null");
        EXPECT_EQ(crea_atto(b, "verbale")["posizione"], c.attesa) << "deleting " << c.cancella;
        const Json lista = b.ok_json("list_dl_atti", R"({"projectId":"p"})");
        ASSERT_EQ(lista.size(), 3u);
        // Strictly increasing positions show both that the list is sorted and that no position is
        // shared.
        EXPECT_LT(lista[0]["posizione"], lista[1]["posizione"]);
        EXPECT_LT(lista[1]["posizione"], lista[2]["posizione"]);
    }
}

TEST(DlAtti, RupActStartsFromTheTemplateOfTheDocumentLanguage) {
    struct Caso {
        const char* doc_lang;
        const char* ui_lang;
        Lingua attesa;
    };
    // The project's own language is used first, then the interface language, then Italian.
    for (const Caso c : {Caso{"de", nullptr, Lingua::De}, Caso{nullptr, "en", Lingua::En},
                         Caso{nullptr, nullptr, Lingua::It}}) {
        Backend b;
        progetto_dl_atti(b, c.doc_lang);
        if (c.ui_lang)
            b.exec(std::string("INSERT OR REPLACE INTO app_meta (key, value) VALUES ('ui_lang','") +
                   c.ui_lang + "')");
        EXPECT_EQ(crea_atto(b, "rup_anac")["corpo"], testo_rup_atteso(c.attesa, "rup_anac"));
    }
    // If the two templates were equal, the loop above could not tell which language had been
    // chosen.
    EXPECT_NE(testo_rup_atteso(Lingua::De, "rup_anac"), testo_rup_atteso(Lingua::It, "rup_anac"));
}

TEST(DlAtti, CreateInAMissingProjectWritesNothing) {
    Backend b;
    // One kind starts from a template and the other from an empty body; both must stop at the
    // missing project with the same message.
    EXPECT_EQ(b.error("create_dl_atto", R"({"projectId":"x","tipo":"rup_anac"})"),
              "risorsa non trovata: progetto x");
    EXPECT_EQ(b.error("create_dl_atto", R"({"projectId":"x","tipo":"verbale"})"),
              "risorsa non trovata: progetto x");
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM dl_atti"), 0);
    // Listing a project that does not exist gives an empty list, not an error.
    EXPECT_EQ(b.ok("list_dl_atti", R"({"projectId":"x"})"), "[]");
}

TEST(DlAtti, UpdateStoresTheTwentySevenValuesAsSent) {
    Backend b;
    progetto_dl_atti(b);
    const Json a = crea_atto(b, "riserva");
    // Holds 25 of the 27 values: sospStato and proDetermina are left out on purpose. The spaces
    // around "Ogg" and the negative days would reveal any trimming or clamping.
    Json in = {{"tipo", "sinistro"},
               {"data", "2026-01-02"},
               {"oggetto", "  Ogg "},
               {"corpo", ""},
               {"importo", 12.5},
               {"sospConsistenza", "sc"},
               {"sinDenuncia", "2026-01-05"},
               {"sinStato", "a"},
               {"sinCause", "b"},
               {"sinNegligenza", "c"},
               {"sinRegole", "d"},
               {"sinCautele", "e"},
               {"risStima", "rs"},
               {"risAddebiti", "ra"},
               {"risDocumenti", "rd"},
               {"risTermine", nullptr},
               {"proGiorniChiesti", 7},
               {"proGiorniConcessi", -3},
               {"proEsito", "pe"},
               {"riaFatto", "rf"},
               {"riaRagioni", "rr"},
               {"riaAtto", "rt"},
               {"riaMaggioriOneri", 1},
               {"riaDanni", 2.25},
               {"riaAltro", 3}};
    // Fills the two columns that the input omits, so the checks below prove that an absent key
    // clears the old value and does not leave it in place.
    b.exec("UPDATE dl_atti SET sosp_stato='vecchio', pro_determina='2025-01-01'");
    EXPECT_EQ(b.ok("update_dl_atto", Json{{"id", a["id"]}, {"input", in}}.dump()), "null");
    Json letto = b.ok_json("list_dl_atti", R"({"projectId":"p"})")[0];
    for (const auto& [k, v] : in.items()) EXPECT_EQ(letto[k], v) << k;
    EXPECT_EQ(letto["sospStato"], "");             // absent: stored empty
    EXPECT_TRUE(letto["proDetermina"].is_null());  // absent: stored NULL
    EXPECT_EQ(letto["posizione"], 0);
    EXPECT_EQ(letto["projectId"], "p");

    in["data"] = "";  // an emptied date is no date
    EXPECT_EQ(b.ok("update_dl_atto", Json{{"id", a["id"]}, {"input", in}}.dump()), "null");
    EXPECT_EQ(b.query_text("SELECT data FROM dl_atti"), std::nullopt);
    // Updating or deleting an unknown id answers null like a success, and the count below shows
    // that the existing act is still there.
    EXPECT_EQ(b.ok("update_dl_atto", Json{{"id", "nessuno"}, {"input", in}}.dump()), "null");
    EXPECT_EQ(b.ok("delete_dl_atto", R"({"id":"nessuno"})"), "null");
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM dl_atti"), 1);
}

TEST(DlAtti, BadInputIsRefusedBeforeTheDatabase) {
    Backend b;
    progetto_dl_atti(b);
    const Json a = crea_atto(b, "verbale");
    const std::string id = a["id"];
    const std::string pre = "invalid args `input` for command `update_dl_atto`: ";
    struct Caso {
        std::string input;
        std::string causa;
    };
    // An empty `causa` means that only the beginning of the message is checked, up to the name of
    // the argument.
    const std::vector<Caso> casi = {
        {R"({"tipo":"verbale","oggetto":"o"})", "missing field `corpo`"},
        {R"({"tipo":"verbale","oggetto":"o","corpo":"c","proGiorniChiesti":2.5})", ""},

        {R"({"tipo":"verbale","oggetto":null,"corpo":"c"})", ""},
        {R"({"tipo":"verbale","oggetto":"o","corpo":"c","sospStato":null})", ""},
    };
    for (const Caso& c : casi) {
        // The input is spliced in as raw text, so the command receives exactly the JSON written in
        // the case.
        const std::string err =
            b.error("update_dl_atto", R"({"id":")" + id + R"(","input":)" + c.input + "}");
        EXPECT_EQ(err.rfind(pre, 0), 0u) << c.input << " → " << err;
        if (!c.causa.empty()) {
            EXPECT_EQ(err, pre + c.causa);
        }
    }
    // A key given twice never reaches the command: the request's reader refuses it.
    const auto doppia = parse_command_args(
        "update_dl_atto",
        R"({"id":"x","input":{"tipo":"v","oggetto":"o","oggetto":"p","corpo":""}})");
    ASSERT_FALSE(doppia);
    EXPECT_EQ(doppia.error().rfind(pre, 0), 0u) << doppia.error();
    // The act still equals what creation returned, so none of the refused inputs was stored even
    // in part.
    EXPECT_EQ(b.ok_json("list_dl_atti", R"({"projectId":"p"})")[0], a);
}

TEST(DlAtti, ChangingTheKindSwapsOnlyAnUntouchedBody) {
    const std::string invito = testo_rup_atteso(Lingua::It, "rup_invito_firma");
    const std::string riservata = testo_rup_atteso(Lingua::It, "rup_riservata");
    struct Caso {
        const char* nome;
        std::string tipo;
        std::string corpo;
        std::string nuovo;
        std::string atteso;
    };
    // A body counts as untouched when, without its surrounding blanks, it is empty or equals the
    // template of its present kind in the project's language. It is then replaced by the template
    // of the new kind, or by nothing for a kind such as verbale. One changed opening is enough to
    // keep the text, and so is the English template in an Italian project. An empty body is filled
    // even when the kind stays the same.
    const std::vector<Caso> casi = {
        {"template", "rup_invito_firma", invito, "rup_riservata", riservata},
        {"template with blanks", "rup_invito_firma", "  " + invito + " \n", "rup_riservata",
         riservata},
        {"template to DL kind", "rup_invito_firma", invito, "verbale", ""},
        {"edited", "rup_invito_firma", "Si invita l'esecutore, " + invito.substr(16),
         "rup_riservata", "Si invita l'esecutore, " + invito.substr(16)},
        {"blanks and breaks", "verbale", " \n\t\n ", "rup_riservata", riservata},
        {"same kind, empty", "rup_anac", "", "rup_anac", testo_rup_atteso(Lingua::It, "rup_anac")},
        {"other language", "rup_invito_firma", testo_rup_atteso(Lingua::En, "rup_invito_firma"),
         "rup_riservata", testo_rup_atteso(Lingua::En, "rup_invito_firma")},
    };
    for (const Caso& c : casi) {
        Backend b;
        progetto_dl_atti(b);
        const std::string id = crea_atto(b, "verbale")["id"];
        const Json in = {{"tipo", c.tipo},   {"data", "2026-03-01"}, {"oggetto", "ogg"},
                         {"corpo", c.corpo}, {"importo", 4.5},       {"sospStato", "s"}};
        // The update stores kind and body as given, without swapping templates, so any starting
        // state can be set up through it.
        b.ok("update_dl_atto", Json{{"id", id}, {"input", in}}.dump());
        Json prima = b.ok_json("list_dl_atti", R"({"projectId":"p"})")[0];
        const Json dopo = cambia(b, id, c.nuovo);
        EXPECT_EQ(dopo["corpo"], c.atteso) << c.nome;
        // The expected act is the earlier one with two fields replaced. Comparing whole objects
        // shows that date, subject, amount and the rest survive the change.
        prima["tipo"] = c.nuovo;
        prima["corpo"] = c.atteso;
        EXPECT_EQ(dopo, prima) << c.nome;
    }
    Backend b;
    EXPECT_EQ(b.error("cambia_tipo_dl_atto", R"({"id":"nessuno","tipo":"verbale"})"),
              "risorsa non trovata: atto nessuno");
    // A kind outside the table is refused, and the act stays as it was.
    progetto_dl_atti(b);
    const std::string id = crea_atto(b, "rup_invito_firma")["id"];
    const Json prima = b.ok_json("list_dl_atti", R"({"projectId":"p"})");
    // "Rup_anac" differs from a valid kind only by its capital, so this also shows that kinds are
    // matched by exact case.
    EXPECT_NE(b.error("cambia_tipo_dl_atto", Json{{"id", id}, {"tipo", "Rup_anac"}}.dump())
                  .find("«Rup_anac» non è tra i valori ammessi"),
              std::string::npos);
    EXPECT_EQ(b.ok_json("list_dl_atti", R"({"projectId":"p"})"), prima);
}

}  // namespace
