// The price-list catalogue against an HTTPS server on 127.0.0.1: the view and its states, the
// six-hour copy with a clock fixed by the test, the fallback when the server is down, refused
// documents, and the validity moved forward on installed editions.
#include "commands/prezzari_catalogo.h"

#include <gtest/gtest.h>

#include "command_test_support.h"
#include "core/clock.h"
#include "db/app_meta.h"
#include "https_test_support.h"

namespace {

using httpstest::Route;

// The moment, in Unix seconds, that these tests treat as now. Ages of the stored copy are written
// as offsets from it.
constexpr std::int64_t kT0 = 1'800'000'000;

// The seconds are captured by value, so the returned clock stays valid after this function has
// ended.
UnixClock at(std::int64_t seconds) {
    return
        [seconds] { return std::chrono::system_clock::time_point(std::chrono::seconds(seconds)); };
}

// The order of the members matters. The server comes first because url asks it for its address,
// and the Backend comes last, so both variables are set before it is built and are restored only
// after it is gone.
class CatalogoPrezzari : public ::testing::Test {
  protected:
    httpstest::Server server;
    httpstest::ScopedEnv url{"TARVOMELIN_CATALOGO_URL", server.url("/catalogo.json")};
    httpstest::ScopedEnv ca{"TARVOMELIN_CA_FILE", httpstest::Certificates::get().ca().string()};
    cmdtest::Backend b;

    // Replaces what the server answers at the address the fixture points to, so a test can publish
    // several documents in turn.
    void publish(const std::string& text) { server.set("/catalogo.json", Route{text}); }

    // The edition, the revision and the validity are pasted into the SQL as they are: a text needs
    // its own quotes, as in '2024' within the argument, and NULL is passed as a bare word. The id
    // and the list are quoted here.
    void install(const std::string& id, const std::string& listino, const char* edizione,
                 const char* revisione, const char* valido = "NULL") {
        b.exec(
            "INSERT INTO prezzari(id, nome, created_at, listino_id, edizione, revisione, "
            "valido_fino) VALUES ('" +
            id + "', 'x', '2026-01-01', '" + listino + "', " + edizione + ", " + revisione + ", " +
            valido + ")");
    }

    // Calls fetch_catalogo directly and not through the command table, which gives the tests a
    // typed result. The fixed clock lasts only for this call; requests made with b.ok or b.error
    // do not run under it.
    Result<CatalogoVista> fetch(bool forza, std::int64_t now = kT0) {
        ScopedUnixClock clock(at(now));
        return fetch_catalogo(b.app, forza);
    }

    std::string meta(std::string_view key) {
        DbLock lock(*b.app.db);
        auto value = db::get_meta(lock.conn(), key);
        // A failed read and an absent key both give the same marker, which no test stores as a
        // value.
        return value && *value ? **value : "<none>";
    }
    // Returns void because ASSERT_TRUE can only be used in a function that does. The lock is
    // released on return, before the test runs its next command.
    void set_meta(std::string_view key, const std::string& value) {
        DbLock lock(*b.app.db);
        ASSERT_TRUE(db::set_meta(lock.conn(), key, value));
    }
};

// The smallest useful catalogue: one list with one edition. It has an unknown key and leaves out
// revisione, byte and sha256, so the view has to fill those in.
const char* kUno = R"({"schema":1,"generato":"2026-05-01","listini":[
  {"id":"LAZ","nome":"Lazio","fonte":"Regione","regione":"Lazio","extra":true,
   "edizioni":[{"edizione":"2026","file":"https://x/laz.zip","anno":2026,"voci":12}]}]})";

TEST_F(CatalogoPrezzari, AnswersTheViewWithItsKeysInOrderAndTheDefaults) {
    publish(kUno);
    std::string body = b.ok("catalogo_prezzari", R"({"forza":false})");
    // The absent fields come out as revision 1, byte 0 and an empty sha256, the unknown key is
    // gone, and file is called url in the view.
    EXPECT_EQ(
        body,
        R"({"online":true,"generato":"2026-05-01","aggiornamenti":[{"listinoId":"LAZ",)"
        R"("nome":"Lazio","fonte":"Regione","regione":"Lazio","edizione":"2026",)"
        R"("revisione":1,"anno":2026,"url":"https://x/laz.zip","byte":0,"sha256":"",)"
        R"("voci":12,"stato":"nuovo","edizioneInstallata":null,"ultima":true}],"nota":null})");
    // Accepted: the text first, then the seconds.
    EXPECT_EQ(meta(db::meta_key::kCatalogoCache), kUno);
    // This request ran on the real clock, so the test can only ask that a time was stored, not
    // which one.
    EXPECT_NE(meta(db::meta_key::kCatalogoCacheQuando), "<none>");
    // The flag has no default: leaving it out is an error that names it.
    EXPECT_NE(b.error("catalogo_prezzari", "{}").find("forza"), std::string::npos);
}

TEST_F(CatalogoPrezzari, StatesInstalledEditionsAndOrder) {
    // Lists and editions are published out of order on purpose, so the order of the result comes
    // from the code and not from the document.
    publish(R"({"listini":[
      {"id":"B","nome":"beta","edizioni":[{"edizione":"10","file":"https://x/b10"},
                                          {"edizione":"9","file":"https://x/b9"}]},
      {"id":"A","nome":"Alfa","edizioni":[{"edizione":"2024","revisione":2,"file":"https://x/a1"},
                                          {"edizione":"2025","file":"https://x/a2"},
                                          {"edizione":"2024","file":"https://x/a0"}]},
      {"id":"C","nome":"gamma","edizioni":[{"edizione":"1","file":"https://x/c"}]},
      {"id":"abc","nome":"delta","edizioni":[{"edizione":"1","file":"https://x/d"}]}]})");
    // A missing revision counts as 1. The published 2024/1 is therefore installed, while 2024/2 is
    // an update to it.
    install("p1", "A", "'2024'", "NULL");  // revision 1
    install("p2", "C", "NULL", "1");       // no edition: every entry an update
    install("p3", "ABC", "'1'", "1");      // ids compared exactly
    auto v = fetch(true);
    ASSERT_TRUE(v) << format_app_error(v.error());
    std::vector<std::string> got;
    for (const auto& e : v->aggiornamenti)
        got.push_back(e.nome + " " + e.edizione + "/" + std::to_string(e.revisione) + " " +
                      e.stato + " " + e.edizione_installata.value_or("-") +
                      (e.ultima ? " ultima" : ""));
    // Lists go by name, then the newest edition first, then the highest revision. Editions are
    // compared as text, so 9 comes before 10 and is the one marked ultima. The mark goes to the
    // first entry of each list only: 2024/2 does not get it because 2025 exists.
    EXPECT_EQ(got, (std::vector<std::string>{
                       "Alfa 2025/1 aggiornamento 2024 ultima",
                       "Alfa 2024/2 aggiornamento 2024",
                       "Alfa 2024/1 installato 2024",
                       "beta 9/1 nuovo - ultima",
                       "beta 10/1 nuovo -",
                       "delta 1/1 nuovo - ultima",
                       "gamma 1/1 aggiornamento - ultima",
                   }));
}

TEST_F(CatalogoPrezzari, TheCopyIsFreshForLessThanSixHours) {
    publish(kUno);
    ASSERT_TRUE(fetch(false, kT0));
    EXPECT_EQ(meta(db::meta_key::kCatalogoCacheQuando), std::to_string(kT0));
    // Counts the requests the server has seen. An unchanged number proves that the answer came
    // from the stored copy.
    int asked = server.requests();
    // Six hours are 21600 seconds. At 21599 the copy is still used; at exactly 21600, further
    // down, the server is asked again.
    ASSERT_TRUE(fetch(false, kT0 + 21599));
    EXPECT_EQ(server.requests(), asked);
    ASSERT_TRUE(fetch(true, kT0 + 1));
    EXPECT_EQ(server.requests(), ++asked);
    // The forced request one second after kT0 stored a new time, so the time is put back for the
    // limit to be measured from kT0.
    set_meta(db::meta_key::kCatalogoCacheQuando, std::to_string(kT0));
    ASSERT_TRUE(fetch(false, kT0 + 21600));
    EXPECT_EQ(server.requests(), ++asked);
    // A time that cannot be trusted makes the copy stale: one in the future, an empty one, one
    // with a leading space, a trailing letter or two signs, and one too large for 64 bits. It has
    // to be set on each pass, because a successful request writes a good time over it.
    for (std::string stamp :
         {std::to_string(kT0 + 10), std::string(""), std::string(" 5"), std::string("12a"),
          std::string("+-5"), std::string("99999999999999999999")}) {
        set_meta(db::meta_key::kCatalogoCacheQuando, stamp);
        ASSERT_TRUE(fetch(false, kT0));
        EXPECT_EQ(server.requests(), ++asked) << "stamp " << stamp;
    }
    // A single plus sign before the digits is accepted, so this copy is five seconds old and no
    // request is made.
    set_meta(db::meta_key::kCatalogoCacheQuando, "+" + std::to_string(kT0));
    ASSERT_TRUE(fetch(false, kT0 + 5));
    EXPECT_EQ(server.requests(), asked);
}

TEST_F(CatalogoPrezzari, ServerDownShowsTheCopyOrFails) {
    // Overrides the fixture's address until the end of this test, with a port where no server is
    // expected to listen.
    httpstest::ScopedEnv down{"TARVOMELIN_CATALOGO_URL", "https://127.0.0.1:1/catalogo.json"};
    // Without a stored copy there is nothing to fall back on, so the failure itself is the answer.
    std::string error = b.error("catalogo_prezzari", R"({"forza":false})");
    EXPECT_TRUE(error.starts_with("errore: non riesco a raggiungere il catalogo: ")) << error;

    set_meta(db::meta_key::kCatalogoCache, kUno);
    // The copy is six days old, far past the six hours. Age decides whether to ask the server, not
    // whether the copy may be shown when the server does not answer.
    set_meta(db::meta_key::kCatalogoCacheQuando, std::to_string(kT0 - 6 * 86400));
    auto v = fetch(false);
    ASSERT_TRUE(v) << format_app_error(v.error());
    EXPECT_FALSE(v->online);
    ASSERT_EQ(v->aggiornamenti.size(), 1u);
    ASSERT_TRUE(v->nota);
    EXPECT_TRUE(v->nota->starts_with(
        "Elenco dell'ultimo collegamento riuscito: al momento non raggiungo il catalogo (errore: "
        "non riesco a raggiungere il catalogo: "))
        << *v->nota;
    // The cause stands in parentheses inside the note, which is why the text ends with a bracket
    // and a full stop.
    EXPECT_TRUE(v->nota->ends_with(")."));
}

TEST_F(CatalogoPrezzari, AStatusOfFourHundredIsUnreachable) {
    server.set("/catalogo.json", Route{"no", 404});
    // No copy is stored here, so the status is reported as an error and not as a note beside an
    // older list.
    EXPECT_EQ(b.error("catalogo_prezzari", R"({"forza":true})"),
              "errore: non riesco a raggiungere il catalogo: HTTP 404");
}

TEST_F(CatalogoPrezzari, RefusedDocumentsLeaveTheCopyAlone) {
    // A copy exists, yet a document that was received but refused is an error and does not fall
    // back on it. The stored time of 1 could not come from a real request, so any write to it
    // would show.
    set_meta(db::meta_key::kCatalogoCache, kUno);
    set_meta(db::meta_key::kCatalogoCacheQuando, "1");
    struct Case {
        const char* text;
        const char* message;
    };
    // In the first case listini has the wrong type as well, so its message proves that the schema
    // number is checked before the rest is read. The value 4294967296 is one more than a u32 can
    // hold. Most messages end with the place in the document, down to the index of the list and
    // the edition.
    const Case cases[] = {
        {R"({"schema":2,"listini":"altro"})",
         "errore: il catalogo dei prezzari è in un formato più recente (schema 2): aggiorna "
         "Tarvomelin"},
        {R"({"listini":[{"id":"A","nome":"a","edizioni":[{"edizione":"1"}]}]})",
         "errore: catalogo dei prezzari illeggibile: missing field `file` in "
         "listini[0].edizioni[0]"},
        {R"({"listini":[{"id":"A","id":"B","nome":"a"}]})",
         "errore: catalogo dei prezzari illeggibile: duplicate field `id` under `listini`"},
        {R"({"listini":[{"nome":"a"}]})",
         "errore: catalogo dei prezzari illeggibile: missing field `id` in listini[0]"},
        {R"({"listini":[{"id":"A","nome":"a","edizioni":[{"edizione":"1","file":"f","byte":-1}]}]})",
         "errore: catalogo dei prezzari illeggibile: invalid value: integer `-1`, expected u64 "
         "for `byte` in listini[0].edizioni[0]"},
        {R"({"listini":[{"id":"A","nome":"a","edizioni":[{"edizione":"1","file":"f","byte":1.5}]}]})",
         "errore: catalogo dei prezzari illeggibile: invalid type: floating point `1.5`, expected "
         "u64 for `byte` in listini[0].edizioni[0]"},
        {R"({"listini":[{"id":"A","nome":"a","edizioni":[{"edizione":"1","file":"f","revisione":4294967296}]}]})",
         "errore: catalogo dei prezzari illeggibile: invalid value: integer `4294967296`, "
         "expected u32 for `revisione` in listini[0].edizioni[0]"},
        {R"({"listini":[{"id":"A","nome":7}]})",
         "errore: catalogo dei prezzari illeggibile: invalid type: integer `7`, expected a string "
         "for `nome` in listini[0]"},
    };
    for (const Case& c : cases) {
        publish(c.text);
        EXPECT_EQ(b.error("catalogo_prezzari", R"({"forza":true})"), c.message) << c.text;
        EXPECT_EQ(meta(db::meta_key::kCatalogoCache), kUno);
        EXPECT_EQ(meta(db::meta_key::kCatalogoCacheQuando), "1");
    }
    // The line break puts the faulty x on the second line, which the message has to report. The
    // column is left open.
    publish("{\"listini\":[\n  {\"id\": x}]}");
    std::string error = b.error("catalogo_prezzari", R"({"forza":true})");
    EXPECT_NE(error.find("riga 2, colonna"), std::string::npos) << error;
    // Both schema and listini may be absent: an empty object is a valid catalogue without lists.
    publish(R"({})");
    auto v = fetch(true);
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->aggiornamenti.empty());
}

TEST_F(CatalogoPrezzari, ValidityMovesForwardOnly) {
    // Each row covers one rule. The first two share list and edition but not revision, the third
    // already has a later date, the fourth holds a date in another form, and the fifth meets an
    // entry whose act is blank.
    install("p1", "A", "'2025'", "1", "'2025-12-31'");
    install("p2", "A", "'2025'", "2", "'2025-12-31'");
    install("p3", "B", "'2025'", "1", "'2026-12-31'");
    install("p4", "C", "'2025'", "1", "'31/12/2025'");
    install("p5", "D", "'2025'", "1", "'2025-01-01'");
    publish(R"({"listini":[
      {"id":"A","nome":"a","edizioni":[{"edizione":"2025","file":"f","valido_fino":" 2026-06-30 ","proroga_atto":" DGR 5 "}]},
      {"id":"B","nome":"b","edizioni":[{"edizione":"2025","file":"f","valido_fino":"2026-06-30","proroga_atto":"DGR 6"}]},
      {"id":"C","nome":"c","edizioni":[{"edizione":"2025","file":"f","valido_fino":"2026-06-30","proroga_atto":"DGR 7"}]},
      {"id":"D","nome":"d","edizioni":[{"edizione":"2025","file":"f","valido_fino":"2026-06-30","proroga_atto":"  "}]}]})");
    // No separate command applies the new dates; accepting the catalogue does it.
    ASSERT_TRUE(fetch(true));
    // Joins the date and the act into one text. A missing act shows as a dash, so the checks also
    // see when it was left unset.
    auto row = [&](const char* id) {
        return b
            .query_text(std::string("SELECT valido_fino || '|' || coalesce(proroga_atto, '-') "
                                    "FROM prezzari WHERE id='") +
                        id + "'")
            .value_or("?");
    };
    // Both revisions of the edition move, since the match is by list and edition, and the spaces
    // around the date and the act are removed.
    EXPECT_EQ(row("p1"), "2026-06-30|DGR 5");
    EXPECT_EQ(row("p2"), "2026-06-30|DGR 5");
    // The later installed date wins, and the act of the refused change is not stored either.
    EXPECT_EQ(row("p3"), "2026-12-31|-");
    // Compared as plain text, 31/12/2025 would sort after 2026-06-30 and stay. It is replaced, so
    // a date not in year-month-day form does not hold back the change.
    EXPECT_EQ(row("p4"), "2026-06-30|DGR 7");
    // The published date is later, but without an act to justify it nothing moves.
    EXPECT_EQ(row("p5"), "2025-01-01|-");
}

}  // namespace
