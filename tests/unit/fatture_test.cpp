// The invoices of simplified accounting through the command table on a real database file.
#include "commands/fatture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_test_support.h"

namespace {

using cmdtest::Backend;

// Seeds one project and one computo, the parent that create_fattura needs. The project's VAT rate
// is left unset, so invoices start at 22 until a test writes iva_default. Each test builds its own
// fixture and counts positions from 1.
struct FattureFixture {
    Backend b;
    FattureFixture() {
        b.exec(
            "INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','P','t','t');"
            "INSERT INTO computi (id, project_id, titolo) VALUES ('c','p','Lavori');");
    }
    Json crea() { return Json::parse(b.ok("create_fattura", R"({"computoId":"c"})")); }
    Json elenco() { return Json::parse(b.ok("list_fatture", R"({"computoId":"c"})")); }
};

// The nine fields an update takes; id, computoId and posizione are not among them. The values
// differ from the creation defaults (iva 10 against 22, visto true against false), so a field left
// unwritten shows up, and the spaces in " ok " would expose trimming. Tests copy it before
// changing anything.
const Json kInput = {{"numero", "1/2025"},     {"data", "2025-03-01"},      {"emittente", "Edil"},
                     {"descrizione", "Scavi"}, {"imponibile", 1000.5},      {"iva", 10},
                     {"visto", true},          {"dataVisto", "2025-03-05"}, {"note", " ok "}};

TEST(Fatture, NewInvoicesTakeTheNextPositionFromOneAndKeepTheirDefaults) {
    FattureFixture f;
    const Json prima = f.crea();
    // The id is generated, so it is taken from the answer itself; every other field is a fixed
    // expectation.
    const Json attesa = {{"id", prima["id"]},    {"computoId", "c"}, {"numero", ""},
                         {"data", nullptr},      {"emittente", ""},  {"descrizione", ""},
                         {"imponibile", 0},      {"iva", 22},        {"visto", false},
                         {"dataVisto", nullptr}, {"note", ""},       {"posizione", 1}};
    EXPECT_EQ(prima, attesa);
    std::vector<std::string> chiavi;
    for (auto it = prima.begin(); it != prima.end(); ++it) chiavi.push_back(it.key());
    std::vector<std::string> ordine;
    for (auto it = attesa.begin(); it != attesa.end(); ++it) ordine.push_back(it.key());
    // Compares the two key sequences as iterated, so the answer may neither gain nor lose a field.
    EXPECT_EQ(chiavi, ordine);
    // Positions 1, 2 and 3 are handed out and 2 is deleted. The next is 4: counting the remaining
    // rows would give 3, which is already taken, and filling the gap would give 2.
    const Json seconda = f.crea();
    f.crea();
    EXPECT_EQ(f.b.ok("delete_fattura", Json{{"id", seconda["id"]}}.dump()), "null");
    EXPECT_EQ(f.crea()["posizione"], 4);  // a gap is never filled
    // Deleting an unknown id answers null just like a real deletion, so the caller cannot tell
    // them apart.
    EXPECT_EQ(f.b.ok("delete_fattura", R"({"id":"nessuna"})"), "null");
    EXPECT_EQ(f.b.error("create_fattura", R"({"computoId":"nessuno"})"),
              "risorsa non trovata: computo nessuno");
    // The refusal must also leave no invoice hanging from a computo that does not exist.
    EXPECT_EQ(f.b.query_int("SELECT COUNT(*) FROM fatture WHERE computo_id='nessuno'"), 0);
}

// The rate is read from the project at each creation, so a change made between two calls shows in
// the second invoice. 4.5 checks that fractions survive.
TEST(Fatture, ANewInvoiceProposesTheProjectsVatRate) {
    FattureFixture f;
    f.b.exec("UPDATE projects SET iva_default=10 WHERE id='p'");
    EXPECT_EQ(f.crea()["iva"], 10);
    f.b.exec("UPDATE projects SET iva_default=4.5 WHERE id='p'");
    EXPECT_EQ(f.crea()["iva"], 4.5);
}

TEST(Fatture, UpdateStoresTheNineFieldsAndListsByPositionThenDate) {
    FattureFixture f;
    const Json a = f.crea();
    EXPECT_EQ(f.b.ok("update_fattura", Json{{"id", a["id"]}, {"input", kInput}}.dump()), "null");
    // The expected row is the input plus the three fields that the update does not take and must
    // leave as creation set them.
    Json atteso = kInput;
    atteso["id"] = a["id"];
    atteso["computoId"] = "c";
    atteso["posizione"] = 1;
    // Compared key by key so that a failure names the field. A key missing from the row reads as
    // null, which no expected value is, so it fails too.
    Json letto = f.elenco()[0];
    for (auto it = atteso.begin(); it != atteso.end(); ++it)
        EXPECT_EQ(letto[it.key()], it.value()) << it.key();

    // Absent dates are stored as NULL; an unknown id changes nothing and answers null.
    Json senza = kInput;
    // The first update stored both dates, so reading null afterwards shows that an absent date
    // clears the old value instead of keeping it.
    senza.erase("data");
    senza.erase("dataVisto");
    EXPECT_EQ(f.b.ok("update_fattura", Json{{"id", a["id"]}, {"input", senza}}.dump()), "null");
    EXPECT_EQ(f.elenco()[0]["data"], nullptr);
    EXPECT_EQ(f.elenco()[0]["dataVisto"], nullptr);
    EXPECT_EQ(f.b.ok("update_fattura", Json{{"id", "nessuna"}, {"input", kInput}}.dump()), "null");

    // Two invoices of one position: the undated first, then by date text; any stored visto
    // other than 0 is true.
    const Json b = f.crea();
    // Written straight to the table because the commands assign positions themselves and take
    // visto as a boolean. The first invoice lost its date in the step above, so at equal position
    // 1 it must precede the one dated 2025-01-01.
    f.b.exec("UPDATE fatture SET posizione=1, data='2025-01-01', visto=7 WHERE id='" +
             b["id"].get<std::string>() + "'");
    const Json l = f.elenco();
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0]["id"], a["id"]);
    EXPECT_EQ(l[1]["visto"], true);
}

TEST(Fatture, RefusedInputsChangeNothing) {
    FattureFixture f;
    const Json a = f.crea();
    // One way to spoil a single field of a valid input: with `togli` true the field is removed and
    // `valore` is ignored, otherwise `valore` replaces it.
    struct Caso {
        const char* campo;
        Json valore;  // null with `togli` false: the field sent as null
        bool togli;
    };
    const std::vector<Caso> casi = {
        {"note", nullptr, true},     {"visto", 0, false},          {"numero", nullptr, false},
        {"imponibile", "12", false}, {"emittente", nullptr, true},
    };
    for (const Caso& c : casi) {
        // A fresh copy for each case, so every call carries exactly one bad field and the refusal
        // can only come from that one.
        Json in = kInput;
        if (c.togli)
            in.erase(c.campo);
        else
            in[c.campo] = c.valore;
        const std::string e =
            f.b.error("update_fattura", Json{{"id", a["id"]}, {"input", in}}.dump());
        // rfind with position 0 matches only at the start, so this is a prefix test; the detail
        // after the prefix is left free.
        EXPECT_EQ(e.rfind("invalid args `input` for command `update_fattura`", 0), 0u)
            << c.campo << ": " << e;
    }
    // kInput would have written "1/2025" and 10, so the creation values still being there shows
    // that no refused call stored even its valid fields.
    EXPECT_EQ(f.elenco()[0]["numero"], "");
    EXPECT_EQ(f.elenco()[0]["iva"], 22);
}

}  // namespace
