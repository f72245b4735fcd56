// The download of the ISTAT index series against an HTTPS server on 127.0.0.1: the request, the
// CSV rules as tables, a table of replies and the archives they leave, the rebase, and the
// failures that leave the archive as it was.
#include "istat/scarica_indici.h"

#include <gtest/gtest.h>

#include <sstream>

#include "command_test_support.h"
#include "https_test_support.h"
#include "istat/codici_istat.h"

namespace {

using httpstest::Route;

// The fixture registers its replies under this path without a query, while the request that
// arrives carries `?detail=full` after it.
constexpr const char* kPercorso = "/SDMXWS/rest/data/IT1,145_362_DCSC_INDICITOL_1,1.0/M.IT..N.";
// Of these eight columns the reader needs four: DATA_TYPE (the base), HOM_TYPE_WORK (the category
// code), TIME_PERIOD (the month) and OBS_VALUE. A change of order here must be repeated in
// `riga_csv`.
constexpr const char* kTesta =
    "DATAFLOW,FREQ,REF_AREA,DATA_TYPE,HOM_TYPE_WORK,ADJUSTMENT,TIME_PERIOD,OBS_VALUE\n";

// One data line in the header order of `kTesta`.
std::string riga_csv(const std::string& mese, const std::string& codice, const std::string& valore,
                     const std::string& base = "INDTOL_CST_2021") {
    // The arguments go in as they are, with no quoting: a value that holds a comma must bring its
    // own quotes, or it shifts into another column.
    return "IT1:145_362_DCSC_INDICITOL_1(1.0),M,IT," + base + "," + codice + ",N," + mese + "," +
           valore + "\n";
}

// A quote switches quoting on or off wherever it stands in a field, so `x"y,z"w` is the one field
// `xy,zw`. An empty line still gives one empty field, a trailing comma adds an empty one, spaces
// are kept, and a quote left open runs to the end of the line.
TEST(SplitCsvLine, CutsAtCommasOutsideQuotes) {
    const struct {
        const char* line;
        std::vector<std::string> fields;
    } cases[] = {
        {"", {""}},
        {"a,b,", {"a", "b", ""}},
        {" a , b", {" a ", " b"}},
        {R"("a,b",c)", {"a,b", "c"}},
        {R"("say ""hi""",x)", {R"(say "hi")", "x"}},
        {R"("ab"cd,e)", {"abcd", "e"}},
        {R"(x"y,z"w,v)", {"xy,zw", "v"}},
        {R"("open,end)", {"open,end"}},
        {R"("",")", {"", ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(split_csv_line(c.line), c.fields) << c.line;
}

TEST(ToLDaCodiceIstat, KnowsExactlyTheTwentyCodes) {
    // Three codes stand for the whole table, among them those of the lowest and highest numbers
    // expected, 1 and 20.
    EXPECT_EQ(tol_da_codice_istat("BUIL_ART_NOHEPROT"), 1);
    EXPECT_EQ(tol_da_codice_istat("PLNT_PTD_EEL_HMV_TRPULI"), 13);
    EXPECT_EQ(tol_da_codice_istat("DELIV_WASTE_FAC_DIS_REC"), 20);
    // The match is exact in case and in spaces. A padded code such as ` RAIL_INFR ` is still
    // accepted in a reply, so the trimming has to happen before this lookup.
    EXPECT_EQ(tol_da_codice_istat("buil_art_noheprot"), std::nullopt);
    EXPECT_EQ(tol_da_codice_istat(" RAIL_INFR"), std::nullopt);
    EXPECT_EQ(tol_da_codice_istat("TOTAL"), std::nullopt);
}

TEST(LeggiRispostaIstat, TakesOnlyValuesAboveZeroWithinTheLimit) {
    const struct {
        const char* valore;
        // Empty means that the line is skipped, not that the reply is refused.
        std::optional<double> letto;
    } cases[] = {{"+1.5e2", 150},    {"101.5", 101.5}, {" 7 ", 7},   {"1e15", 1e15},
                 {"0.0001", 0.0001}, {"\"1,5\"", {}},  {"NaN", {}},  {"inf", {}},
                 {"-inf", {}},       {"1e16", {}},     {"", {}},     {"0", {}},
                 {"-3", {}},         {"1.5x", {}},     {"0x10", {}}, {"++1", {}},
                 {"+-1", {}},        {"1e999", {}}};
    for (const auto& c : cases) {
        auto out =
            leggi_risposta_istat(std::string(kTesta) + riga_csv("2025-01", "RAIL_INFR", c.valore));
        // One bad value must not fail the whole reply: the result is there, with an empty list.
        ASSERT_TRUE(out) << c.valore;
        if (!c.letto) {
            EXPECT_TRUE(out->empty()) << c.valore;
        } else {
            // Has to stop the test on a wrong size, since `front()` of an empty vector is
            // undefined.
            ASSERT_EQ(out->size(), 1u) << c.valore;
            EXPECT_EQ(out->front().valore, *c.letto) << c.valore;
        }
    }
}

// The reader keeps only the columns it uses: the four names are found among any number of other
// columns, the first of a name given twice counts, a name inside a quoted field is no column,
// and a line is read up to the last column needed, whatever follows it.
TEST(LeggiRispostaIstat, FindsItsColumnsAndReadsEachLineUpToTheLastOneNeeded) {
    // Put before the header names, these 5000 commas move DATA_TYPE to index 5000; put after a
    // value, they are surplus fields; alone on a line, they make every field empty.
    const std::string vuote(5000, ',');
    const std::string testa = "DATA_TYPE,HOM_TYPE_WORK,TIME_PERIOD,OBS_VALUE\n";
    // With repeated names the first OBS_VALUE is at index 1, so 7.5 is read and not the 9 at index
    // 4. In the case of short lines OBS_VALUE is at index 5: the first line ends at index 4, the
    // second reaches it with an empty value, and just the third gives an observation.
    const struct {
        const char* nome;
        std::string body;
        std::vector<std::string> letti;  // "mese|tol|valore|base"
    } casi[] = {
        {"the names after many empty columns",
         vuote + "DATA_TYPE, HOM_TYPE_WORK ,TIME_PERIOD,OBS_VALUE\n" + vuote +
             "B,RAIL_INFR,2025-01,101\n",
         {"2025-01|18|101|B"}},
        {"names given twice: the first of each counts",
         "DATA_TYPE,OBS_VALUE,HOM_TYPE_WORK,TIME_PERIOD,OBS_VALUE,DATA_TYPE,TIME_PERIOD\n"
         "B,7.5,RAIL_INFR,2025-01,9,C,2030-12\n",
         {"2025-01|18|7.5|B"}},
        {"a name inside a quoted field is no column",
         "\"DATA_TYPE,x\",DATA_TYPE,HOM_TYPE_WORK,TIME_PERIOD,OBS_VALUE\n"
         "q,B,RAIL_INFR,2025-01,101\n",
         {"2025-01|18|101|B"}},
        {"lines shorter than the last needed column are skipped",
         "DATA_TYPE,X,HOM_TYPE_WORK,TIME_PERIOD,Y,OBS_VALUE\n"
         "B,x,RAIL_INFR,2025-01,y\nB,x,RAIL_INFR,2025-02,y,\nB,x,RAIL_INFR,2025-03,y,5\n",
         {"2025-03|18|5|B"}},
        {"lines with many fields after the last needed one",
         testa + "B,RAIL_INFR,2025-01,101" + vuote + "\"a,\"\"b\",c\n" +
             "B,RAIL_INFR,2025-02,102," + std::string(100000, 'x') + "\n",
         {"2025-01|18|101|B", "2025-02|18|102|B"}},
        {"two wide lines of only commas, then an ordinary one",
         testa + vuote + "\n" + vuote + "\nB,RAIL_INFR,2025-01,101\n",
         {"2025-01|18|101|B"}},
    };
    for (const auto& c : casi) {
        const auto out = leggi_risposta_istat(c.body);
        ASSERT_TRUE(out) << c.nome << ": " << out.error().cause;
        std::vector<std::string> letti;
        for (const OsservazioneIstat& o : *out) {
            // A stream writes 101 as `101`, whereas the archive's text, made by SQLite, has
            // `101.0`; the two kinds of expected strings are not interchangeable.
            std::ostringstream valore;
            valore << o.valore;
            letti.push_back(o.mese + "|" + std::to_string(o.tol) + "|" + valore.str() + "|" +
                            o.base);
        }
        EXPECT_EQ(letti, c.letti) << c.nome;
    }
    // The quotes turn the three names into a single field, so all four columns are missing; the
    // error names just DATA_TYPE.
    const auto senza = leggi_risposta_istat(vuote + "\"HOM_TYPE_WORK,TIME_PERIOD,OBS_VALUE\"\n");
    ASSERT_FALSE(senza);
    EXPECT_EQ(senza.error().cause,
              "nella risposta dell'ISTAT manca la colonna «DATA_TYPE»: il formato è cambiato");
}

// Each test gets its own server and backend. Members are built in the order of declaration: the
// server must come before `url`, which asks it for its address, and both variables are set before
// the backend is built.
class ScaricaIstat : public ::testing::Test {
  protected:
    httpstest::Server server;
    httpstest::ScopedEnv url{"TARVOMELIN_ISTAT_URL", server.url("")};
    httpstest::ScopedEnv ca{"TARVOMELIN_CA_FILE", httpstest::Certificates::get().ca().string()};
    cmdtest::Backend b;

    // A later call replaces the reply for the same path, which lets one test download several
    // different series in turn.
    void risponde(const std::string& body, int status = 200) {
        server.set(kPercorso, Route{body, status});
    }
    // Goes through the command and not through SQL, so the row gets the source `mano` and an empty
    // base as a user's entry would. `mese` is put into the JSON unescaped, and 80 is sent as
    // `80.000000`.
    void a_mano(const std::string& mese, int tol, double valore) {
        b.ok("indici_tol_a_mano", R"({"mese":")" + mese + R"(","tol":)" + std::to_string(tol) +
                                      R"(,"valore":)" + std::to_string(valore) + "}");
    }
    // The archive as "mese|tol|valore|base|fonte" lines, in key order.
    std::string archivio() {
        // `group_concat` over no rows is NULL, which COALESCE turns into an empty string, so an
        // empty archive compares equal to "". An empty base shows as two bars in a row, as in
        // `2025-01|18|80.0||mano`.
        return b
            .query_text(
                "SELECT COALESCE(group_concat(r, ' '), '') FROM (SELECT mese||'|'||tol||'|'||"
                "valore||'|'||base||'|'||fonte AS r FROM indici_tol ORDER BY mese, tol)")
            .value_or("");
    }
    // "lette/scritte" of a download that must succeed.
    std::string scarica() {
        // A null document gives "", which equals no expected count, so the caller's comparison
        // fails too.
        Json e = b.ok_json("indici_tol_scarica");
        return e.is_null() ? "" : e["lette"].dump() + "/" + e["scritte"].dump();
    }
};

TEST_F(ScaricaIstat, AsksThePathWithTheCsvAcceptAndAnswersItsKeysInOrder) {
    risponde(std::string(kTesta) + riga_csv("2025-01", "BUIL_ART_NOHEPROT", "101.5"));
    std::string body = b.ok("indici_tol_scarica");
    EXPECT_EQ(server.last().target, std::string(kPercorso) + "?detail=full");
    EXPECT_EQ(server.last().accept, "application/vnd.sdmx.data+csv;version=1.0.0");
    Json e = Json::parse(body);
    // Compared as raw text because looking keys up after parsing would not show their order.
    EXPECT_EQ(body.substr(0, body.find("\"stato\"")), R"({"lette":1,"scritte":1,)");
    EXPECT_EQ(e["stato"]["righe"], 1);
    EXPECT_EQ(e["stato"]["base"], "INDTOL_CST_2021");
    EXPECT_EQ(archivio(), "2025-01|1|101.5|INDTOL_CST_2021|istat");
}

TEST_F(ScaricaIstat, ReadsTheRepliesThatTheCsvRulesAllow) {
    const std::string q = "\"";
    const struct {
        const char* name;
        std::string body;
        // `lette` counts lines with a known code and a valid value, `scritte` those that reached
        // the archive. Of the nine lines with odd values and codes just `+1.5e2` counts, giving
        // 1/1; `2025-M01` and `1999-12` are read but not written, giving 3/1.
        const char* counts;
        // The reference base is the first one that is not empty: a line without a base is written
        // beside INDTOL_CST_2021, while the one on INDTOL_CST_2015 is dropped, hence 3/2.
        const char* archive;
    } cases[] = {
        {"blank lines, a byte-order mark, padded names, any order, CRLF",
         "\n  \r\n\xEF\xBB\xBF OBS_VALUE , TIME_PERIOD,X,HOM_TYPE_WORK ,DATA_TYPE\r\n"
         "\r\n101.5,2025-01,,BUIL_ART_NOHEPROT,INDTOL_CST_2021\r\n"
         " 99 , 2025-02 ,q, RAIL_INFR ,INDTOL_CST_2021",
         "2/2", "2025-01|1|101.5|INDTOL_CST_2021|istat 2025-02|18|99.0|INDTOL_CST_2021|istat"},
        {"quoted fields with commas, doubled quotes and text after the quote",
         std::string("DATA_TYPE,NOTE,HOM_TYPE_WORK,TIME_PERIOD,OBS_VALUE\n") +
             "\"INDTOL_CST_2021\",\"a, \"\"b\"\", c\",\"RAIL\"_INFR,2025-03,\"7.5\"\n",
         "1/1", "2025-03|18|7.5|INDTOL_CST_2021|istat"},
        {"values and codes that are skipped",
         std::string(kTesta) + riga_csv("2025-01", "RAIL_INFR", "+1.5e2") +
             riga_csv("2025-01", "PAV_BITCONG", q + "1,5" + q) +
             riga_csv("2025-01", "ARC_RES_HE", "NaN") + riga_csv("2025-01", "TUN_UND_TRAD", "inf") +
             riga_csv("2025-01", "TUN_UND_MECH", "1e16") + riga_csv("2025-01", "RAIL_INFR2", "5") +
             riga_csv("2025-01", "AC_GAS_IRR_SEW", "") +
             riga_csv("2025-01", "WOSTR_ENGWOART", "0") +
             riga_csv("2025-01", "STSTRU_ENGWOART", "-2"),
         "1/1", "2025-01|18|150.0|INDTOL_CST_2021|istat"},
        {"months outside the archive's form count but are not written",
         std::string(kTesta) + riga_csv("2025-M01", "RAIL_INFR", "5") +
             riga_csv("1999-12", "RAIL_INFR", "5") + riga_csv("2025-02", "RAIL_INFR", "6"),
         "3/1", "2025-02|18|6.0|INDTOL_CST_2021|istat"},
        {"the later of two lines of one month and category stays",
         std::string(kTesta) + riga_csv("2025-01", "RAIL_INFR", "101") +
             riga_csv("2025-01", "RAIL_INFR", "102"),
         "2/2", "2025-01|18|102.0|INDTOL_CST_2021|istat"},
        {"a line on another base than the first is not written",
         std::string(kTesta) + riga_csv("2025-01", "RAIL_INFR", "101", "") +
             riga_csv("2025-02", "RAIL_INFR", "5", "INDTOL_CST_2021") +
             riga_csv("2025-02", "RAIL_INFR", "9", "INDTOL_CST_2015"),
         "3/2", "2025-01|18|101.0||istat 2025-02|18|5.0|INDTOL_CST_2021|istat"},
        {"data lines too short to reach the columns",
         "DATA_TYPE,HOM_TYPE_WORK,TIME_PERIOD,OBS_VALUE\na,RAIL_INFR,2025-01\nb,c,d\n", "0/0", ""},
    };
    for (const auto& c : cases) {
        // Without this, rows of the case before would still be in the archive when it is compared.
        b.ok("indici_tol_svuota");
        risponde(c.body);
        EXPECT_EQ(scarica(), c.counts) << c.name;
        EXPECT_EQ(archivio(), c.archive) << c.name;
    }
}

TEST_F(ScaricaIstat, AValueByHandSurvivesAndASecondDownloadCountsTheSame) {
    a_mano("2025-01", 18, 80);
    risponde(std::string(kTesta) + riga_csv("2025-01", "RAIL_INFR", "101") +
             riga_csv("2025-01", "BUIL_ART_NOHEPROT", "102"));
    // Both lines are read, but category 18 of that month is held by hand and is not overwritten.
    // The second download writes the same row again and still counts it, so the count is of
    // writes, not of changes.
    EXPECT_EQ(scarica(), "2/1");
    EXPECT_EQ(scarica(), "2/1");
    EXPECT_EQ(archivio(), "2025-01|1|102.0|INDTOL_CST_2021|istat 2025-01|18|80.0||mano");
}

TEST_F(ScaricaIstat, ANewBaseEmptiesTheArchiveAndDataWithoutBaseNeverDo) {
    risponde(std::string(kTesta) + riga_csv("2024-12", "RAIL_INFR", "100"));
    EXPECT_EQ(scarica(), "1/1");
    a_mano("2025-01", 1, 80);

    // No base in the data: nothing is emptied, the new value has no base.
    risponde(std::string(kTesta) + riga_csv("2025-02", "RAIL_INFR", "50", ""));
    testing::internal::CaptureStderr();
    EXPECT_EQ(scarica(), "1/1");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The first download's row, the one by hand and the new one without a base.
    EXPECT_EQ(b.query_int("SELECT count(*) FROM indici_tol"), 3);

    risponde(std::string(kTesta) + riga_csv("2025-03", "RAIL_INFR", "101", "INDTOL_CST_2022") +
             riga_csv("2025-03", "ARC_RES_HE", "102", "INDTOL_CST_2022"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(scarica(), "2/2");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "l'ISTAT ha ribasato gli indici (INDTOL_CST_2021 → INDTOL_CST_2022): archivio "
              "svuotato\n");
    // The emptying takes the row entered by hand as well, unlike a download on the same base.
    EXPECT_EQ(archivio(),
              "2025-03|3|102.0|INDTOL_CST_2022|istat 2025-03|18|101.0|INDTOL_CST_2022|istat");
}

TEST_F(ScaricaIstat, AFailedWriteLeavesTheArchiveAsItWas) {
    risponde(std::string(kTesta) + riga_csv("2024-12", "RAIL_INFR", "100"));
    EXPECT_EQ(scarica(), "1/1");
    a_mano("2025-01", 1, 80);
    const std::string before = archivio();
    // RAISE(ABORT) undoes just the statement it stops. Getting the old rows back therefore needs
    // the download to undo its emptying and its earlier writes itself.
    b.exec(
        "CREATE TRIGGER rifiuta BEFORE INSERT ON indici_tol WHEN NEW.valore = 999 "
        "BEGIN SELECT RAISE(ABORT, 'valore rifiutato'); END");
    // The new base makes the download empty the archive first; 101 is acceptable to the trigger
    // and 999 is not, so the failure comes with work already to be undone.
    risponde(std::string(kTesta) + riga_csv("2025-03", "RAIL_INFR", "101", "INDTOL_CST_2022") +
             riga_csv("2025-04", "RAIL_INFR", "999", "INDTOL_CST_2022"));
    testing::internal::CaptureStderr();
    EXPECT_NE(b.error("indici_tol_scarica").find("valore rifiutato"), std::string::npos);
    // The rebase notice may be printed only once the writes have succeeded; here it would announce
    // an emptying that did not last.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(archivio(), before);
}

TEST_F(ScaricaIstat, FailuresLeaveTheArchiveAsItWas) {
    risponde(std::string(kTesta) + riga_csv("2024-12", "RAIL_INFR", "100"));
    EXPECT_EQ(scarica(), "1/1");
    const std::string before = archivio();
    const std::size_t cap = 10u * 1024 * 1024;
    // The 404 carries a valid body, so the status must decide before the body is read. The last
    // body is one byte over the limit and all newlines: it must be reported as unreadable, not as
    // empty, so the size is checked first.
    const struct {
        std::string body;
        int status;
        std::string message;  // the start of the message
    } cases[] = {
        {" \n\r\n\t\n", 200, "errore: risposta dell'ISTAT vuota"},
        {"DATA_TYPE,HOM_TYPE_WORK,TIME_PERIOD\nx,RAIL_INFR,2025-01\n", 200,
         "errore: nella risposta dell'ISTAT manca la colonna «OBS_VALUE»: il formato è cambiato"},
        {"HOM_TYPE_WORK,OBS_VALUE\n", 200,
         "errore: nella risposta dell'ISTAT manca la colonna «DATA_TYPE»: il formato è cambiato"},
        {std::string(kTesta) + riga_csv("2025-01", "RAIL_INFR", "5"), 404,
         "errore: non riesco a raggiungere l'ISTAT: HTTP 404"},
        {std::string(cap + 1, '\n'), 200, "errore: risposta dell'ISTAT illeggibile: "},
    };
    for (const auto& c : cases) {
        risponde(c.body, c.status);
        const std::string message = b.error("indici_tol_scarica");
        EXPECT_EQ(message.substr(0, c.message.size()), c.message) << message;
        EXPECT_EQ(archivio(), before) << c.message;
    }
    // A header line of megabytes is no answer at all.
    Route lunga{std::string(kTesta) + riga_csv("2025-01", "RAIL_INFR", "5")};
    // 3 MiB in one header, with a body that would be accepted by itself: the refusal can come only
    // from the header.
    lunga.long_header = std::string(3u << 20, 'x');
    server.set(kPercorso, lunga);
    EXPECT_EQ(b.error("indici_tol_scarica"), "errore: risposta dell'ISTAT non valida");
    EXPECT_EQ(archivio(), before);
    // Exactly 10 MiB is still read.
    std::string full = std::string(kTesta) + riga_csv("2025-01", "RAIL_INFR", "5");
    // Newlines fill the body up to the limit exactly; blank lines are skipped, so one observation
    // is still read.
    full += std::string(cap - full.size(), '\n');
    risponde(full);
    // This download succeeds and changes the archive, so `before` no longer describes it and the
    // checks below look at the message alone.
    EXPECT_EQ(scarica(), "1/1");

    httpstest::ScopedEnv closed{"TARVOMELIN_ISTAT_URL", "https://127.0.0.1:9"};
    // `rfind` with position 0 tests just the start of the text; the detail after the colon is left
    // open.
    EXPECT_EQ(b.error("indici_tol_scarica").rfind("errore: non riesco a raggiungere l'ISTAT: ", 0),
              0u);
    // Replaces the five letters of `https`, keeping host and port: the same running server,
    // addressed without TLS, must count as unreachable.
    httpstest::ScopedEnv plain{"TARVOMELIN_ISTAT_URL", server.url("").replace(0, 5, "http")};
    EXPECT_EQ(b.error("indici_tol_scarica").rfind("errore: non riesco a raggiungere l'ISTAT: ", 0),
              0u);
}

}  // namespace
