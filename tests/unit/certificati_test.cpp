/*
 * Runs the certificate commands through the back end's command table and checks their answers,
 * error texts and stored rows. Each test that needs a database starts its own `Backend`, adds
 * project 'p' by SQL and creates certificates by command; the id that comes back is then used to
 * update, delete or ask for the penalty. Updates carry a whole input record, built from defaults
 * with a test's changes laid over them. The last two tests call plain functions and need no
 * database.
 */
#include "commands/certificati.h"

#include <gtest/gtest.h>

#include <string>

#include "command_test_support.h"

namespace {

using cmdtest::Backend;

// Call this before the first `create_certificato` for 'p': creating a certificate for a project
// without a row answers an error, not an id.
void progetto_certificati(Backend& b) {
    b.exec("INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p', 'P', 't', 't')");
}

// An input record with every field, `cambia` laid over the defaults.
std::string input_certificato(const Json& cambia = Json::object()) {
    // Every key is present because an update names a missing text field as an error. Dates start
    // as null, the value for "not set", and numbers as 0.
    Json in = {{"tipo", "ultimazione"},
               {"data", nullptr},
               {"contrattoEstremi", ""},
               {"dataConsegna", nullptr},
               {"dataUltimazione", nullptr},
               {"giorniContratto", 0},
               {"giorniProroga", 0},
               {"giorniSospensione", 0},
               {"lavorazioniResidue", ""},
               {"termineResidue", nullptr},
               {"importoContratto", 0},
               {"importoLavori", 0},
               {"penaleImporto", 0},
               {"penaleMille", 0},
               {"rataSaldo", 0},
               {"presenti", ""},
               {"note", ""}};
    // An empty `cambia` runs the loop zero times and leaves the defaults as they are.
    for (const auto& [k, v] : cambia.items()) {
        // The marker "<assente>" takes the key out, which differs from null: a null value is kept
        // and sent as null. The type is tested first because reading a number or a null as a
        // string would throw.
        if (v.is_string() && v.get<std::string>() == "<assente>")
            in.erase(k);
        else
            in[k] = v;
    }
    return in.dump();
}

TEST(Certificati, CreateTakesTheLatestStatementOfAnyBill) {
    Backend b;
    progetto_certificati(b);
    // Statement 3 of the second bill is the latest, though created first; each row counts
    // 2.5 × 3.333 = 8.3325 → 8.33, and the three rows 24.99.
    b.exec(R"SQL(
        INSERT INTO computi (id, project_id, titolo) VALUES ('a', 'p', 'A'), ('b', 'p', 'B');
        INSERT INTO sal (id, computo_id, numero, created_at) VALUES ('s3', 'b', 3, 't'),
                                                                    ('s1', 'a', 1, 't');
        INSERT INTO sal_righe (id, sal_id, descrizione, prezzo, qta_eseguita) VALUES
            ('r1', 's3', 'x', 3.333, 2.5), ('r2', 's3', 'x', 3.333, 2.5),
            ('r3', 's3', 'x', 3.333, 2.5), ('r4', 's1', 'x', 1000, 1);
    )SQL");
    // The expected 24.99 tells the wrong ways apart: statement 1 of the first bill would give
    // 1000, and rounding only the sum would give 3 × 8.3325 = 24.9975 → 25.00.
    const std::string text =
        b.ok("create_certificato", R"({"projectId":"p","tipo":"ultimazione"})");
    const Json c = Json::parse(text);
    const std::string id = c["id"];
    // Compared as text, not as parsed JSON, so the order of the keys and the form of the numbers
    // count too: days are written 0, amounts 0.0. Parsed, 0 and 0.0 would be equal.
    EXPECT_EQ(text, R"({"id":")" + id +
                        R"(","projectId":"p","tipo":"ultimazione","data":null,)"
                        R"("contrattoEstremi":"","dataConsegna":null,"dataUltimazione":null,)"
                        R"("giorniContratto":0,"giorniProroga":0,"giorniSospensione":0,)"
                        R"("lavorazioniResidue":"","termineResidue":null,"importoContratto":0.0,)"
                        R"("importoLavori":24.99,"penaleImporto":0.0,"penaleMille":0.0,)"
                        R"("rataSaldo":0.0,"presenti":"","note":""})");

    b.exec("INSERT INTO projects (id, name, created_at, updated_at) VALUES ('q', 'Q', 't', 't')");
    // Project 'q' has no bill and so no statement to take the amount from: the works amount is 0,
    // not an error.
    EXPECT_EQ(b.ok_json("create_certificato",
                        R"({"projectId":"q","tipo":"consistenza_recesso"})")["importoLavori"],
              0.0);
    EXPECT_EQ(b.error("create_certificato", R"({"projectId":"nessuno","tipo":"ultimazione"})"),
              "risorsa non trovata: progetto nessuno");
    // The two rows are those of 'p' and 'q'; the refused call left none behind.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM certificati"), 2);
}

TEST(Certificati, UpdateStoresAsGivenAndRefusesBadInput) {
    Backend b;
    progetto_certificati(b);
    const std::string id =
        b.ok_json("create_certificato", R"({"projectId":"p","tipo":"ultimazione"})")["id"];
    // Values at the edges of what is accepted without change: negative days are not raised to 0
    // and 1234.5678 is not rounded to cents. `termineResidue` is left out of the record and must
    // read back as null, unlike `note`, whose absence is refused below.
    const Json tutto = {{"tipo", "regolare_esecuzione"},
                        {"data", "2025-01-31"},
                        {"dataConsegna", "2025-01-10"},
                        {"giorniContratto", -5},
                        {"giorniProroga", 36525},
                        {"importoContratto", 1234.5678},
                        {"note", "n"},
                        {"termineResidue", "<assente>"}};
    EXPECT_EQ(b.ok("update_certificato",
                   Json{{"id", id}, {"input", Json::parse(input_certificato(tutto))}}.dump()),
              "null");
    // Kept as the reference for the end of the refusals, when the stored record must still equal
    // it.
    const Json letto = b.ok_json("list_certificati", R"({"projectId":"p"})")[0];
    EXPECT_EQ(letto["tipo"], "regolare_esecuzione");
    EXPECT_EQ(letto["data"], "2025-01-31");
    EXPECT_EQ(letto["giorniContratto"], -5);
    EXPECT_EQ(letto["giorniProroga"], 36525);
    EXPECT_EQ(letto["importoContratto"], 1234.5678);
    EXPECT_EQ(letto["termineResidue"], nullptr);
    EXPECT_EQ(letto["note"], "n");

    const std::string prefisso = "invalid args `input` for command `update_certificato`: ";
    // Input whose shape or type is wrong. Nothing is converted: 10.5 is not cut to 10, nor is the
    // text "12" read as a number. With both `presenti` and `note` absent, the message names only
    // `presenti`, the earlier field.
    const struct {
        Json cambia;
        std::string errore;
    } rifiuti[] = {
        {{{"giorniContratto", 10.5}}, "invalid type: floating point `10.5`, expected i64"},
        {{{"note", "<assente>"}}, "missing field `note`"},
        {{{"presenti", "<assente>"}, {"note", "<assente>"}}, "missing field `presenti`"},
        {{{"tipo", nullptr}}, "invalid type: null, expected a string"},
        {{{"importoLavori", "12"}}, "invalid type: string \"12\", expected f64"},
    };
    for (const auto& r : rifiuti) {
        EXPECT_EQ(
            b.error("update_certificato",
                    Json{{"id", id}, {"input", Json::parse(input_certificato(r.cambia))}}.dump()),
            prefisso + r.errore)
            << r.cambia.dump();
    }
    // A value its field's rule refuses is said with the field's own message.
    const struct {
        Json cambia;
        std::string errore;
    } fuori_regola[] = {
        {{{"data", "10/01/2025"}}, "errore: data non valida: «10/01/2025»"},
        {{{"tipo", "Ultimazione"}}, "errore: «Ultimazione» non è tra i valori ammessi"},
        {{{"giorniProroga", 9223372036854775807LL}},
         "errore: «9223372036854775807» è fuori dall’intervallo ammesso (±10¹⁵): il campo torna "
         "al valore precedente"},
    };
    // These values have the right type, so the message comes without the "invalid args" prefix:
    // 2^63 - 1 still fits an i64 and is refused by the field's range, and the kind is refused for
    // its capital letter alone.
    for (const auto& r : fuori_regola)
        EXPECT_EQ(
            b.error("update_certificato",
                    Json{{"id", id}, {"input", Json::parse(input_certificato(r.cambia))}}.dump()),
            r.errore)
            << r.cambia.dump();
    // None of the eight refused updates wrote anything. Each carried defaults in its other fields,
    // so even a partial write would show, for example as 0 contract days in place of -5.
    EXPECT_EQ(b.ok_json("list_certificati", R"({"projectId":"p"})")[0], letto);

    // Unknown ids change nothing and answer null; an unknown project has no certificates.
    EXPECT_EQ(b.ok("update_certificato",
                   Json{{"id", "nessuno"}, {"input", Json::parse(input_certificato())}}.dump()),
              "null");
    EXPECT_EQ(b.ok("delete_certificato", R"({"id":"nessuno"})"), "null");
    EXPECT_EQ(b.ok("list_certificati", R"({"projectId":"nessuno"})"), "[]");
    EXPECT_EQ(b.ok("delete_certificato", Json{{"id", id}}.dump()), "null");
    EXPECT_EQ(b.ok("list_certificati", R"({"projectId":"p"})"), "[]");
}

// The first five kinds are created in reverse alphabetical order, so a list kept in creation order
// could not pass for one sorted by kind.
TEST(Certificati, ListedByKindThenCreationAndGoneWithTheProject) {
    Backend b;
    progetto_certificati(b);
    // Created within the same second: the creation order still holds within a kind.
    for (const char* tipo : {"ultimazione", "regolare_esecuzione", "consistenza_risoluzione",
                             "consistenza_recesso", "consistenza_consegna", "ultimazione"})
        b.ok("create_certificato", Json{{"projectId", "p"}, {"tipo", tipo}}.dump());
    const Json elenco = b.ok_json("list_certificati", R"({"projectId":"p"})");
    std::string tipi;
    for (const Json& c : elenco) tipi += c["tipo"].get<std::string>() + " ";
    EXPECT_EQ(tipi,
              "consistenza_consegna consistenza_recesso consistenza_risoluzione "
              "regolare_esecuzione ultimazione ultimazione ");
    // The two "ultimazione" records look alike in the list, so the one inserted last, with the
    // highest rowid, is marked to show that it comes second.
    b.exec(
        "UPDATE certificati SET note = 'ultimo' WHERE rowid = (SELECT MAX(rowid) FROM "
        "certificati)");
    EXPECT_EQ(b.ok_json("list_certificati", R"({"projectId":"p"})")[5]["note"], "ultimo");
    // The project is deleted by plain SQL, not by a command, so it is the database schema itself
    // that must remove the certificates.
    b.exec("DELETE FROM projects WHERE id = 'p'");
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM certificati"), 0);
}

TEST(Certificati, DelayPenalty) {
    Backend b;
    progetto_certificati(b);
    const std::string id =
        b.ok_json("create_certificato", R"({"projectId":"p","tipo":"ultimazione"})")["id"];
    // Delivery 2025-01-10 with 100 + 10 + 5 days: the term is 2025-05-05.
    const Json base = {{"dataConsegna", "2025-01-10"},
                       {"giorniContratto", 100},
                       {"giorniProroga", 10},
                       {"giorniSospensione", 5},
                       {"dataUltimazione", "2025-05-10"},
                       {"importoContratto", 200000},
                       {"penaleMille", 1}};
    // The penalty is contract × rate per thousand × days late, up to a tenth of the contract:
    // 200000 × 1/1000 × 5 = 1000, with a cap of 20000. At 150 days the product is 30000 and is cut
    // to 20000; at 100 days it is exactly 20000, and `alTetto` stays false because nothing was
    // cut.
    const struct {
        const char* nome;
        // Laid over `base`. With extension and suspension at -3 the term is delivery plus 100
        // days, 2025-04-20, so completion on 04-25 is 5 days late; were the negatives added, the
        // term would be 04-14 and the delay 11.
        Json cambia;
        // The exact JSON text, or "null" when there is no delay or a needed value is not set.
        // `aliquotaFuori` marks a rate outside 0.5 to 1.5, both ends allowed; a rate of 0 is not
        // marked.
        const char* atteso;
    } casi[] = {
        {"five days late",
         {},
         R"({"ritardo":5,"aliquota":1.0,"aliquotaFuori":false,"importo":1000.0,"tetto":20000.0,"alTetto":false})"},
        {"on the term", {{"dataUltimazione", "2025-05-05"}}, "null"},
        {"early", {{"dataUltimazione", "2025-04-05"}}, "null"},
        {"150 days: capped",
         {{"dataUltimazione", "2025-10-02"}},
         R"({"ritardo":150,"aliquota":1.0,"aliquotaFuori":false,"importo":20000.0,"tetto":20000.0,"alTetto":true})"},
        {"100 days: at the cap",
         {{"dataUltimazione", "2025-08-13"}},
         R"({"ritardo":100,"aliquota":1.0,"aliquotaFuori":false,"importo":20000.0,"tetto":20000.0,"alTetto":false})"},
        {"rate 0.5 in the band",
         {{"penaleMille", 0.5}},
         R"({"ritardo":5,"aliquota":0.5,"aliquotaFuori":false,"importo":500.0,"tetto":20000.0,"alTetto":false})"},
        {"rate 1.5 in the band",
         {{"penaleMille", 1.5}},
         R"({"ritardo":5,"aliquota":1.5,"aliquotaFuori":false,"importo":1500.0,"tetto":20000.0,"alTetto":false})"},
        {"rate 0.4 outside",
         {{"penaleMille", 0.4}},
         R"({"ritardo":5,"aliquota":0.4,"aliquotaFuori":true,"importo":400.0,"tetto":20000.0,"alTetto":false})"},
        {"rate 1.6 outside",
         {{"penaleMille", 1.6}},
         R"({"ritardo":5,"aliquota":1.6,"aliquotaFuori":true,"importo":1600.0,"tetto":20000.0,"alTetto":false})"},
        {"no rate",
         {{"penaleMille", 0}},
         R"({"ritardo":5,"aliquota":0.0,"aliquotaFuori":false,"importo":0.0,"tetto":20000.0,"alTetto":false})"},
        {"negative contract",
         {{"importoContratto", -100}},
         R"({"ritardo":5,"aliquota":0.0,"aliquotaFuori":false,"importo":0.0,"tetto":-10.0,"alTetto":false})"},
        {"negative extension and suspension count as 0",
         {{"giorniProroga", -3}, {"giorniSospensione", -3}, {"dataUltimazione", "2025-04-25"}},
         R"({"ritardo":5,"aliquota":1.0,"aliquotaFuori":false,"importo":1000.0,"tetto":20000.0,"alTetto":false})"},
        {"contract days 0", {{"giorniContratto", 0}}, "null"},
        {"contract days -1", {{"giorniContratto", -1}}, "null"},
        {"no delivery", {{"dataConsegna", nullptr}}, "null"},
        {"no completion", {{"dataUltimazione", nullptr}}, "null"},
    };
    // All cases reuse one certificate. Each update sends the full record, so no value of an
    // earlier case carries over.
    for (const auto& c : casi) {
        Json cambia = base;
        for (const auto& [k, v] : c.cambia.items()) cambia[k] = v;
        b.ok("update_certificato",
             Json{{"id", id}, {"input", Json::parse(input_certificato(cambia))}}.dump());
        EXPECT_EQ(b.ok("penale_certificato", Json{{"id", id}}.dump()), c.atteso) << c.nome;
    }
    // Values no command stores any more, as an older file may hold them: no penalty.
    const struct {
        const char* nome;
        // The assignment put into the UPDATE statement below, column name and value together.
        const char* colonna;
    } vecchi[] = {
        {"delivery day/month/year", "data_consegna='10/01/2025'"},
        {"contract days 2^63 - 1", "giorni_contratto=9223372036854775807"},
        {"extension 2^63 - 1", "giorni_proroga=9223372036854775807"},
        {"completion past 9999", "data_ultimazione='10000-01-01'"},
    };
    // The good record is stored again before each bad value, so that one column alone differs from
    // `base`. The bad value goes in by SQL because the update command would refuse it.
    for (const auto& v : vecchi) {
        b.ok("update_certificato",
             Json{{"id", id}, {"input", Json::parse(input_certificato(base))}}.dump());
        b.exec(std::string("UPDATE certificati SET ") + v.colonna + " WHERE id='" + id + "'");
        // `base` by itself gives a penalty of 1000 for 5 days, so a null answer is due to the
        // planted value alone.
        EXPECT_EQ(b.ok("penale_certificato", Json{{"id", id}}.dump()), "null") << v.nome;
    }
    // Asking for the penalty of an unknown id is an error, whereas updating or deleting one
    // answers null.
    EXPECT_EQ(b.error("penale_certificato", R"({"id":"nessuno"})"),
              "risorsa non trovata: record nessuno");
}

TEST(Certificati, TenthOfAWithdrawal) {
    // A tenth of what is missing to four fifths of the contract: (80000 - 50000) / 10 = 3000.
    // Works at or above four fifths give 0, never a negative amount. The last case checks rounding
    // to cents: 1000.05 × 0.8 / 10 = 80.004 → 80.00.
    const struct {
        double contratto, lavori, decimo;
    } casi[] = {{100000, 50000, 3000},
                {100000, 80000, 0},
                {100000, 90000, 0},
                {0, 0, 0},
                {1000.05, 0, 80.0}};
    for (const auto& c : casi)
        EXPECT_EQ(decimo_recesso(c.contratto, c.lavori), c.decimo)
            << c.contratto << " " << c.lavori;
}

TEST(Certificati, KindsAreComparedByteByByte) {
    EXPECT_EQ(certificato_tipo("consistenza_recesso"), CertificatoTipo::ConsistenzaRecesso);
    EXPECT_EQ(certificato_tipo("consistenza_consegna"), CertificatoTipo::ConsistenzaConsegna);
    EXPECT_EQ(certificato_tipo("consistenza_risoluzione"), CertificatoTipo::ConsistenzaRisoluzione);
    EXPECT_EQ(certificato_tipo("regolare_esecuzione"), CertificatoTipo::RegolareEsecuzione);
    // A text that matches no other kind exactly falls back to `Ultimazione`: a capital letter, a
    // trailing space or an empty text is enough. The result therefore cannot tell a real
    // "ultimazione" from an unknown text.
    for (const char* altro : {"Regolare_esecuzione", "regolare_esecuzione ", "", "ultimazione"})
        EXPECT_EQ(certificato_tipo(altro), CertificatoTipo::Ultimazione) << altro;
}

}  // namespace
