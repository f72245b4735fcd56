// Downloading a price list from an HTTPS server on 127.0.0.1: the refusals before any
// connection, the progress events and the checks as one table of served bodies, the temporary
// folder left empty, and the installation that replaces older revisions.
#include "commands/prezzari_scarica.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstring>

#include "command_test_support.h"
#include "https_test_support.h"
#include "text/digest.h"

namespace fs = std::filesystem;

namespace {

using httpstest::Route;

// Builds a ZIP archive of one entry in memory and returns its bytes, ready to be served as a body.
// An empty growable buffer is the archive's target; once the archive is closed, the same buffer is
// read back.
std::string zip_of(const std::string& name, const std::string& content) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
    // zip_close gives up the archive's reference to the source. This extra one keeps the buffer
    // alive for the reading below, and zip_source_free at the end releases it.
    zip_source_keep(source);
    zip_t* archive = zip_open_from_source(source, ZIP_TRUNCATE, &error);
    // The entry needs its own malloc block because the final 1 passed to zip_source_buffer hands
    // it to libzip, which frees it. The extra byte keeps the request above zero when the content
    // is empty.
    auto* copy = static_cast<char*>(std::malloc(content.size() + 1));
    std::memcpy(copy, content.data(), content.size());
    zip_file_add(archive, name.c_str(), zip_source_buffer(archive, copy, content.size(), 1), 0);
    // libzip reads the entry and writes the archive only on closing, so the source holds nothing
    // useful before this call.
    zip_close(archive);
    zip_source_open(source);
    // The end position gives the archive's size; the second seek goes back to the start so that
    // the read copies it whole.
    zip_source_seek(source, 0, SEEK_END);
    std::string out(static_cast<std::size_t>(zip_source_tell(source)), '\0');
    zip_source_seek(source, 0, SEEK_SET);
    zip_source_read(source, out.data(), out.size());
    zip_source_close(source);
    zip_source_free(source);
    return out;
}

// One progress report: bytes received so far and the expected total, 0 while that is unknown. The
// defaulted equality lets EXPECT_EQ compare whole events.
struct Evento {
    std::uint64_t scaricati, totale;
    bool operator==(const Evento&) const = default;
};

// Members are built in the order they are declared: the folder must exist before TMPDIR can take
// its path.
class Scarica : public ::testing::Test {
  protected:
    dbtest::TempDir tmp;
    // Sends temporary files to this test's own folder, so that tmp_empty sees what one download
    // leaves and nothing from other programs.
    httpstest::ScopedEnv tmpdir{"TMPDIR", tmp.path().string()};
    httpstest::Server server;
    httpstest::ScopedEnv ca{"TARVOMELIN_CA_FILE", httpstest::Certificates::get().ca().string()};

    // No file of a download is left (the back end's own folder may live there too).
    bool tmp_empty() const {
        // Looks at the names directly inside the folder, so a leftover counts whether it is a file
        // or a directory.
        for (const auto& entry : fs::directory_iterator(tmp.path()))
            if (entry.path().filename().string().starts_with("tarvomelin-prezzario-")) return false;
        return true;
    }
};

TEST_F(Scarica, RefusesBeforeAnyConnection) {
    struct Case {
        std::string url;
        std::uint64_t byte;
        const char* message;
    };
    const std::string unsafe = "il catalogo indica un indirizzo non sicuro: scaricamento rifiutato";
    // The scheme must match exactly: upper case or a leading blank is refused just like plain
    // http. The last row has a good address but declares 419,430,401 bytes, one more than 400 MiB
    // (400 × 1,048,576 = 419,430,400).
    const Case cases[] = {
        {"http://127.0.0.1:1/p.zip", 0, unsafe.c_str()},
        {"HTTPS://127.0.0.1:1/p.zip", 0, unsafe.c_str()},
        {" https://127.0.0.1:1/p.zip", 0, unsafe.c_str()},
        {server.url("/p.zip"), 419'430'401,
         "il file dichiarato dal catalogo è troppo grande (419430401 byte)"},
    };
    for (const Case& c : cases) {
        auto got = scarica_prezzario_file(c.url, "", c.byte, [](auto, auto) {});
        ASSERT_FALSE(got) << c.url;
        EXPECT_EQ(got.error().cause, c.message);
    }
    // The size row is the one that points at the running server, so a count of 0 shows that the
    // declared size is checked before the request is sent.
    EXPECT_EQ(server.requests(), 0);
    EXPECT_TRUE(tmp_empty());
    // The largest declared size is allowed: the request is made (and finds nothing).
    auto got = scarica_prezzario_file(server.url("/none"), "", 419'430'400, [](auto, auto) {});
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().cause, "scaricamento non riuscito: HTTP 404");
    // Exactly one request also shows that a 404 is not tried again.
    EXPECT_EQ(server.requests(), 1);
}

TEST_F(Scarica, EventsAndChecksOfServedBodies) {
    // One million bytes pass the 524,288-byte mark, so a good download reports one event on the
    // way and one at the end.
    const std::string million(1'000'000, 'x');
    const std::string digest = sha256_hex(million);
    std::string upper = digest;
    // std::toupper is undefined for negative values, hence the cast to unsigned char first.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string wrong = digest;
    // Changes one digit to another valid one whatever the digest holds: '0' becomes '1' and
    // anything else becomes '0'. The text stays well formed and fails on its value alone.
    wrong[10] = wrong[10] == '0' ? '1' : '0';
    // A byte of 0 means that the catalogue declares no size, and a blank sha that it declares no
    // digest.
    struct Case {
        const char* name;
        Route route;
        std::string sha;
        std::uint64_t byte;
        std::string error;  // "" for success
        // An expected event with 0 bytes received stands for the one on the way, whose exact count
        // depends on how the reads fall; the loop below checks it by range.
        std::vector<Evento> events;
    };
    // With no declared size the total stays 0 until the closing event, which gives the received
    // count. Blanks around a digest and its letter case do not matter, and a blank digest skips
    // the comparison. The row with a wrong digit gets its first event but no closing one, so a
    // full count is reported only after the digest has matched.
    const Case cases[] = {
        {"declared", {million}, digest, 1'000'000, "", {{0, 1'000'000}, {1'000'000, 1'000'000}}},
        {"undeclared chunked", {million, 200, true}, "", 0, "", {{0, 0}, {1'000'000, 1'000'000}}},
        {"upper case with blanks",
         {million},
         "  " + upper + "\t",
         1'000'000,
         "",
         {{0, 1'000'000}, {1'000'000, 1'000'000}}},
        {"blank digest", {million}, "   ", 0, "", {{0, 0}, {1'000'000, 1'000'000}}},
        {"one wrong digit",
         {million},
         wrong,
         1'000'000,
         "il file scaricato non corrisponde a quello del catalogo: scaricamento interrotto o file "
         "alterato. Riprova.",
         {{0, 1'000'000}}},
        {"short",
         {std::string(1000, 'y')},
         "",
         1'000'000,
         "il file scaricato è incompleto (1000 byte invece di 1000000): riprova.",
         {}},
        {"status", {"no", 500}, "", 0, "scaricamento non riuscito: HTTP 500", {}},
    };
    for (const Case& c : cases) {
        server.set("/p.zip", c.route);
        std::vector<Evento> events;
        // The callback only records; the events are compared after the call has returned,
        // including those of a download that failed.
        auto got = scarica_prezzario_file(server.url("/p.zip"), c.sha, c.byte,
                                          [&](std::uint64_t s, std::uint64_t t) {
                                              events.push_back({s, t});
                                          });
        if (c.error.empty()) {
            ASSERT_TRUE(got) << c.name << ": " << format_app_error(got.error());
            EXPECT_EQ(*got, c.route.body) << c.name;
        } else {
            ASSERT_FALSE(got) << c.name;
            EXPECT_EQ(got.error().cause, c.error) << c.name;
        }
        // The first event comes at the read that passes 512 KiB, whatever the pieces' size.
        ASSERT_EQ(events.size(), c.events.size()) << c.name;
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (c.events[i].scaricati == 0) {
                // The bounds allow for one read of at most 262,144 bytes beyond the mark. With
                // reads of 200,000 bytes, for instance, the third brings the count to 600,000,
                // over 524,288 and below 786,432.
                EXPECT_GT(events[i].scaricati, 524'288u) << c.name;
                EXPECT_LE(events[i].scaricati, 524'288u + 262'144u) << c.name;
                EXPECT_EQ(events[i].totale, c.events[i].totale) << c.name;
            } else {
                EXPECT_EQ(events[i], c.events[i]) << c.name;
            }
        }
        // Checked after successes and failures alike, since the downloaded content is returned in
        // memory and no file should outlast the call.
        EXPECT_TRUE(tmp_empty()) << c.name;
    }
}

// Makes the JSON of a valid package, which the tests then spoil one field at a time. revisione is
// a Json so that it can be null as well as a number. The "altro" key is unknown on purpose:
// installs succeed with it, so unknown keys are ignored.
Json package(const char* listino, const char* edizione, Json revisione, Json voci) {
    return Json{{"formato", 1},         {"listinoId", listino},
                {"edizione", edizione}, {"revisione", revisione},
                {"editable", false},    {"meta", {{"nome", "Prezzario Lazio"}, {"anno", 2026}}},
                {"voci", voci},         {"altro", "ignorato"}};
}

// The base fixture is built first, so the server can already give its address here. The back end
// comes last and starts with the environment variables set.
class Installa : public Scarica {
  protected:
    httpstest::ScopedEnv url{"TARVOMELIN_CATALOGO_URL", server.url("/catalogo.json")};
    cmdtest::Backend b;

    // Serves `zip` and answers the command's reply for it.
    Answer install(const std::string& zip, const std::string& path = "/p.zip") {
        // Digest and size are taken from the very bytes served, so the download checks pass and a
        // refusal must come from the package or from its match with the catalogue.
        server.set(path, Route{zip});
        Json args{{"url", server.url(path)}, {"sha256", sha256_hex(zip)}, {"byte", zip.size()}};
        return b.call("scarica_prezzario", args.dump());
    }
};

TEST_F(Installa, InstallsAndReplacesOlderRevisions) {
    // The labour share goes by the item's own key; the snake-case spelling is an unknown key.
    const Json voci =
        Json::array({{{"codice", "A.1"},
                      {"descrizione", "Scavo"},
                      {"um", "m3"},
                      {"prezzo", 12.5},
                      {"tol", 3},
                      {"incidenzaMdo", 30}},
                     {{"descrizione", "Rinterro"}, {"prezzo", 4}, {"incidenza_mdo", 99}}});
    // A null revision is accepted and stored as SQL NULL, which the query below checks; the next
    // install must still treat revision 2 as its replacement.
    Answer first = install(zip_of("prezzario.json", package("LAZ", "2026", nullptr, voci).dump()));
    ASSERT_TRUE(first.ok) << first.body;
    Json p1 = Json::parse(first.body);
    EXPECT_EQ(p1["listinoId"], "LAZ");
    EXPECT_EQ(p1["edizione"], "2026");
    EXPECT_EQ(b.query_int("SELECT revisione IS NULL FROM prezzari WHERE listino_id='LAZ'"), 1);
    EXPECT_EQ(p1["editable"], false);
    EXPECT_EQ(p1["vociCount"], 2);
    std::string old_id = p1["id"];
    // The project uses another list at position 0 and this one at position 1. A replacement that
    // lost the position and fell back to 0 would therefore be noticed.
    b.exec("INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','P','t','t')");
    b.exec("INSERT INTO prezzari(id, nome, created_at) VALUES ('altro', 'Altro', 't')");
    b.exec(
        "INSERT INTO project_prezzari (project_id, prezzario_id, ordine) VALUES ('p','altro',0),"
        "('p','" +
        old_id + "',1)");

    Answer second =
        install(zip_of("prezzario.json", package("LAZ", "2026", 2, voci).dump()), "/p2.zip");
    ASSERT_TRUE(second.ok) << second.body;
    Json p2 = Json::parse(second.body);
    std::string new_id = p2["id"];
    EXPECT_EQ(b.query_int("SELECT revisione FROM prezzari WHERE id='" + new_id + "'"), 2);
    // One row for the listing and none under the old id: the new revision arrives as a new row
    // with a new id, and the old row goes.
    EXPECT_EQ(b.query_int("SELECT count(*) FROM prezzari WHERE listino_id='LAZ'"), 1);
    EXPECT_EQ(b.query_int("SELECT count(*) FROM prezzari WHERE id='" + old_id + "'"), 0);
    // The project's link now points to the new id and keeps its place in the order.
    EXPECT_EQ(
        b.query_int("SELECT ordine FROM project_prezzari WHERE prezzario_id='" + new_id + "'"), 1);
    EXPECT_EQ(b.query_int("SELECT count(*) FROM voci_prezzo WHERE prezzario_id='" + new_id +
                          "' AND tol=3 AND prezzo=12.5"),
              1);
    // group_concat promises no order of its own, so the inner query sorts by rowid, the order of
    // the package. The second item's share is the default 0.
    EXPECT_EQ(b.query_text("SELECT group_concat(incidenza_mdo, ',') FROM (SELECT incidenza_mdo "
                           "FROM voci_prezzo WHERE prezzario_id='" +
                           new_id + "' ORDER BY rowid)"),
              "30.0,0.0");
    // Both revisions contained "Scavo"; a single hit shows that the replaced items are gone from
    // the search too.
    EXPECT_EQ(b.ok_json("search_voci", R"({"query":"scavo"})").size(), 1u);

    // The catalogue now offers revision 2 of the same edition, equal to what is installed, so the
    // state must be "installato" and not an update.
    server.set("/catalogo.json",
               Route{R"({"listini":[{"id":"LAZ","nome":"Lazio","edizioni":[)"
                     R"({"edizione":"2026","revisione":2,"file":"https://x"}]}]})"});
    Json view = b.ok_json("catalogo_prezzari", R"({"forza":true})");
    EXPECT_EQ(view["aggiornamenti"][0]["stato"], "installato");
}

// A package is read as it came when it is UTF-8 and repaired when it is not: a stray byte
// is stored as U+FFFD, and the item beside it as sent.
TEST_F(Installa, BytesThatAreNotUtf8AreStoredAsReplacementCharacters) {
    // The '@' marks where the bad byte goes. It is put in after dump(), so the serializer handles
    // valid text only; 0xFF never occurs in UTF-8.
    std::string text = package("LAZ", "2026", nullptr,
                               Json::array({{{"descrizione", "Scavo @"}, {"prezzo", 1}},
                                            {{"descrizione", "Muro \u00e8"}, {"prezzo", 2}}}))
                           .dump();
    text.replace(text.find('@'), 1, "\xFF");
    const Answer a = install(zip_of("prezzario.json", text));
    ASSERT_TRUE(a.ok) << a.body;
    EXPECT_EQ(b.query_text("SELECT group_concat(descrizione, '|') FROM (SELECT descrizione FROM "
                           "voci_prezzo WHERE prezzario_id='" +
                           Json::parse(a.body)["id"].get<std::string>() + "' ORDER BY rowid)"),
              "Scavo \xEF\xBF\xBD|Muro \xC3\xA8");
}

// The catalogue ties each address to a listing and an edition. A package served there must carry
// both, or it is refused before it can replace anything.
TEST_F(Installa, APackageMustBeTheListingItsAddressServes) {
    const std::string tos_url = server.url("/tos.zip"), laz_url = server.url("/laz.zip");
    server.set("/catalogo.json",
               Route{Json{{"listini",
                           {{{"id", "TOS"},
                             {"nome", "Toscana"},
                             {"edizioni", {{{"edizione", "2025"}, {"file", tos_url}}}}},
                            {{"id", "LAZ"},
                             {"nome", "Lazio"},
                             {"edizioni", {{{"edizione", "2026"}, {"file", laz_url}}}}}}}}
                         .dump()});
    // Loads the catalogue before the installs, so that its addresses are known when the packages
    // arrive.
    b.ok_json("catalogo_prezzari", R"({"forza":true})");
    const Json voci = Json::array({{{"descrizione", "Scavo"}, {"prezzo", 1}}});
    // Sums up the installed listings in one line, sorted by id. Lists without a listino_id, which
    // did not come from a catalogue package, are left out.
    auto lists = [&] {
        return b.query_text(
            "SELECT group_concat(listino_id || ' ' || edizione || ' ' || nome, ', ') FROM "
            "(SELECT * FROM prezzari WHERE listino_id IS NOT NULL ORDER BY listino_id)");
    };
    Answer tos =
        install(zip_of("prezzario.json", package("TOS", "2025", 1, voci).dump()), "/tos.zip");
    ASSERT_TRUE(tos.ok) << tos.body;

    // Revision 5 would replace the installed TOS revision 1 if it were accepted, so the unchanged
    // name afterwards proves the refusal came first.
    Json impostore = package("TOS", "2025", 5, voci);
    impostore["meta"]["nome"] = "IMPOSTORE";
    const std::string falso = zip_of("prezzario.json", impostore.dump());
    Answer refused = install(falso, "/laz.zip");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.body,
              "errore: pacchetto del prezzario non valido: il catalogo indica LAZ 2026, il "
              "pacchetto TOS 2025");
    EXPECT_TRUE(tmp_empty());
    EXPECT_EQ(lists(), "TOS 2025 Prezzario Lazio");
    // The same edition of another listing is no match either.
    Answer other =
        install(zip_of("prezzario.json", package("LAZ", "2025", 1, voci).dump()), "/laz.zip");
    EXPECT_EQ(other.body,
              "errore: pacchetto del prezzario non valido: il catalogo indica LAZ 2026, il "
              "pacchetto LAZ 2025");

    Answer laz =
        install(zip_of("prezzario.json", package("LAZ", "2026", 1, voci).dump()), "/laz.zip");
    ASSERT_TRUE(laz.ok) << laz.body;
    // An address the catalogue does not give installs whatever it carries, as before.
    Answer fuori = install(falso, "/altrove.zip");
    ASSERT_TRUE(fuori.ok) << fuori.body;
    EXPECT_EQ(lists(), "LAZ 2026 Prezzario Lazio, TOS 2025 IMPOSTORE");
}

TEST_F(Installa, ABadPackageStoresNothing) {
    const std::int64_t before = b.query_int("SELECT count(*) FROM prezzari");
    const Json voce = {{"descrizione", "Scavo"}, {"prezzo", 1}};
    struct Case {
        std::string zip;
        const char* message;
    };
    // Each package below breaks one rule: an unknown format, a price of 2e15 against a limit of
    // 10^15, a tol of 256 where 255 is the highest, a missing price.
    Json formato2 = package("L", "1", nullptr, Json::array({voce}));
    formato2["formato"] = 2;
    Json big = package("L", "1", nullptr, Json::array({{{"descrizione", "x"}, {"prezzo", 2e15}}}));
    Json tol = package("L", "1", nullptr,
                       Json::array({{{"descrizione", "x"}, {"prezzo", 1}, {"tol", 256}}}));
    Json noprice = package("L", "1", nullptr, Json::array({{{"descrizione", "x"}}}));
    // A labour share is a percentage of the price: beyond 100 or below 0 it is refused, never 0.
    const auto mdo = [&](double quota) {
        return package(
            "L", "1", nullptr,
            Json::array({{{"descrizione", "x"}, {"prezzo", 1}, {"incidenzaMdo", 100}},
                         {{"descrizione", "y"}, {"prezzo", 1}, {"incidenzaMdo", quota}}}));
    };
    // Items are read one at a time: a bad one is refused where it stands, before the end of a
    // file that never closes its list.
    const auto senza_fine = [&](const std::string& voce_ripetuta) {
        std::string text = package("L", "1", nullptr, Json::array()).dump();
        std::string voci;
        for (int i = 0; i < 100000; ++i) voci += voce_ripetuta + ",";
        text.replace(text.find("\"voci\":[]"), 9, "\"voci\":[" + voci);
        return text.substr(0, text.size() - 1);
    };
    Json non_elenco = package("L", "1", nullptr, Json::array());
    non_elenco["voci"] = "tutte";
    Json doppia = package("L", "1", nullptr, Json::array({voce}));
    // A Json object cannot hold a key twice, so the second "descrizione" is inserted in the text;
    // replacing zero characters inserts without removing.
    const std::string testo_doppia = [&] {
        std::string t = doppia.dump();
        t.replace(t.find("\"descrizione\":"), 0, "\"descrizione\":\"a\",");
        return t;
    }();
    const Case cases[] = {
        {zip_of("prezzario.json", senza_fine("[]")),
         "errore: pacchetto del prezzario non valido: voci[0] non è un oggetto"},
        {zip_of("prezzario.json", senza_fine("{}")),
         "errore: pacchetto del prezzario non valido: manca \"descrizione\" in voci[0]"},
        {zip_of("prezzario.json", testo_doppia),
         "errore: pacchetto del prezzario non valido: duplicate field `descrizione`"},
        {zip_of("prezzario.json", non_elenco.dump()),
         "errore: pacchetto del prezzario non valido: \"voci\" deve essere un elenco"},
        {zip_of("prezzario.json", "[1,2]"),
         "errore: pacchetto del prezzario non valido: \"prezzario.json\" non è un oggetto"},
        {"non uno zip", "errore: pacchetto del prezzario non valido: non è un archivio ZIP"},
        {zip_of("altro.json", "{}"),
         "errore: pacchetto del prezzario non valido: manca \"prezzario.json\""},
        {zip_of("prezzario.json", formato2.dump()),
         "errore: pacchetto del prezzario non valido: formato 2 non riconosciuto"},
        {zip_of("prezzario.json", big.dump()),
         "errore: pacchetto del prezzario non valido: \"prezzo\" deve essere un numero non oltre "
         "10^15 in valore assoluto in voci[0]"},
        {zip_of("prezzario.json", tol.dump()),
         "errore: pacchetto del prezzario non valido: \"tol\" deve essere un intero da 0 a 255 in "
         "voci[0]"},
        {zip_of("prezzario.json", mdo(150).dump()),
         "errore: pacchetto del prezzario non valido: \"incidenzaMdo\" deve essere una percentuale "
         "da 0 a 100 in voci[1]"},
        {zip_of("prezzario.json", mdo(-0.5).dump()),
         "errore: pacchetto del prezzario non valido: \"incidenzaMdo\" deve essere una percentuale "
         "da 0 a 100 in voci[1]"},
        {zip_of("prezzario.json", noprice.dump()),
         "errore: pacchetto del prezzario non valido: manca \"prezzo\" in voci[0]"},
        {zip_of("prezzario.json", R"({"formato":1,"formato":1})"),
         "errore: pacchetto del prezzario non valido: duplicate field `formato`"},
    };
    for (const Case& c : cases) {
        Answer a = install(c.zip);
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.body, c.message);
        EXPECT_TRUE(tmp_empty());
    }
    // One count after the loop covers all the rows, since a list stored by any of them would raise
    // it.
    EXPECT_EQ(b.query_int("SELECT count(*) FROM prezzari"), before);
    // A negative size fails while the arguments are being decoded, so the message is about the
    // type and not about the address.
    EXPECT_NE(b.error("scarica_prezzario", R"({"url":"https://x","sha256":"","byte":-1})")
                  .find("expected u64"),
              std::string::npos);
}

}  // namespace
