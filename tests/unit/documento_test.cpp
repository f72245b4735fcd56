/*
 * Checks, against an SQLite file on disk, how records are loaded, how the language and header of a
 * document are derived and how query rows become C++ values; the amount formatter is checked
 * without a database. Each database test starts from a freshly prepared file in its own directory,
 * fills it with SQL through exec and calls the tested functions on the handle from conn(). No rows
 * pass from one test to the next, but cases looped inside one test share a database and must clear
 * what they store.
 */
#include "export/documento.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "db/app_meta.h"
#include "db/connection.h"
#include "db/load.h"

namespace {

class DocumentoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device rd;
        // Two random numbers in the name keep test processes running side by side out of each
        // other's directory.
        dir_ = std::filesystem::temp_directory_path() /
               ("tm-documento-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir_);
        auto opened = db::open_and_prepare_database(dir_ / "t.sqlite");
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a connection
        // that did not open.
        ASSERT_TRUE(opened) << opened.error().cause;
        conn_ = std::move(*opened);
    }
    void TearDown() override {
        // The connection is replaced before the directory is removed, because a platform such as
        // Windows refuses to delete a file that is still open.
        conn_ = db::Connection();
        std::filesystem::remove_all(dir_);
    }
    sqlite3* conn() { return conn_.get(); }
    // A failed ASSERT_TRUE returns from this helper only: the test is marked as failed but carries
    // on after the call.
    void exec(const std::string& sql) {
        auto done = db::exec(conn(), sql);
        ASSERT_TRUE(done) << sql << ": " << done.error().cause;
    }

    std::filesystem::path dir_;
    db::Connection conn_;
};

TEST_F(DocumentoTest, missing_records_are_not_found_with_the_identifier_unchanged) {
    struct Case {
        Result<std::string> got;
        std::string expected;
    };
    // Brings the three record types down to one text. A wrong outcome becomes a marker in angle
    // brackets, so got holds a value in each case and a mismatch shows in the comparison.
    auto cause = [](auto&& r) -> Result<std::string> {
        if (r) return std::string("<found>");
        if (r.error().kind != ErrorKind::NotFound) return std::string("<not a NotFound>");
        return r.error().cause;
    };
    // The blanks, the capitals and the quote must all reach the cause as they were passed in.
    const std::vector<Case> cases = {
        {cause(load_project(conn(), "abc-123")), "progetto abc-123"},
        {cause(load_computo(conn(), " AbC ")), "computo  AbC "},
        {cause(load_sal(conn(), "x'; DROP TABLE sal; --")), "sal x'; DROP TABLE sal; --"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got.value(), c.expected);
    EXPECT_EQ(format_app_error(load_project(conn(), "p9").error()),
              "risorsa non trovata: progetto p9");
}

TEST_F(DocumentoTest, loaders_read_the_records_and_the_statement_amount) {
    // The prices are chosen to tell two ways of rounding apart. The rows of s1 are worth 10.005
    // and 0.575: rounded one by one they add up to 10.59, while rounding only their sum would give
    // 10.58.
    exec(
        "INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','Scuola','t','t');"
        "INSERT INTO computi (id, project_id, titolo) VALUES ('c','p','Computo');"
        "INSERT INTO sal (id, computo_id, numero, created_at) VALUES ('s0','c',1,'t'),"
        "('s1','c',2,'t');"
        "INSERT INTO sal_righe (id, sal_id, descrizione, prezzo, qta_eseguita) VALUES "
        "('a','s1','A',10.005,1), ('b','s1','B',1.15,0.5);");
    EXPECT_EQ(load_project(conn(), "p")->name, "Scuola");
    EXPECT_EQ(load_computo(conn(), "c")->titolo, "Computo");
    EXPECT_EQ(load_sal(conn(), "s0")->importo, 0.0);    // a statement without rows
    EXPECT_EQ(load_sal(conn(), "s1")->importo, 10.59);  // 10.01 + 0.58, each row rounded
}

TEST_F(DocumentoTest, a_database_failure_is_not_turned_into_not_found) {
    // With the tables gone the query itself fails, which must stay distinct from a query that runs
    // and finds no row.
    exec("DROP TABLE sal_righe; DROP TABLE sal;");
    auto got = load_sal(conn(), "s");
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().kind, ErrorKind::Db);
}

TEST_F(DocumentoTest, document_language_comes_from_the_project_then_the_interface) {
    struct Case {
        std::optional<std::string> doc_lang;
        std::optional<std::string> ui_lang;
        std::string expected;
    };
    // The code is trimmed and lower-cased before it is looked up. A project code that is present
    // but unknown ends the search, while an absent or blank one passes it on to the interface
    // setting.
    const std::vector<Case> cases = {
        {" EN ", std::nullopt, "en"},
        {"xx", "en", "it"},  // an unknown own code is Italian, not the interface language
        {std::nullopt, "de", "de"},
        {"\u00A0 \t", "FR ", "fr"},  // blank (Unicode white space) falls back
        {"", "sl", "sl"},
        {std::nullopt, std::nullopt, "it"},
        {std::nullopt, "english", "it"},
        {"Sl", "de", "sl"},
    };
    for (const Case& c : cases) {
        // The cases share one database: without this, the "sl" stored by the fifth case would
        // still answer the sixth, which expects Italian.
        exec("DELETE FROM app_meta WHERE key='ui_lang'");
        if (c.ui_lang) {
            ASSERT_TRUE(db::set_meta(conn(), "ui_lang", *c.ui_lang));
        }
        Project p;
        p.doc_lang = c.doc_lang;
        EXPECT_EQ(resolve_doc_lang(conn(), p), c.expected)
            << "doc_lang=" << c.doc_lang.value_or("<none>")
            << " ui_lang=" << c.ui_lang.value_or("<none>");
    }
    // An unreadable setting counts as absent.
    exec("DROP TABLE app_meta");
    EXPECT_EQ(resolve_doc_lang(conn(), Project{}), "it");
}

TEST_F(DocumentoTest, header_copies_the_project_texts_unchanged) {
    exec(
        "INSERT INTO projects (id, name, client, location, ente, oggetto, tecnico, doc_lang, "
        "created_at, updated_at) VALUES ('p','Nome','Comune',' Roma ','','Scuola',NULL,'de',"
        "'t','t')");
    const IntestazioneDocumento h =
        build_intestazione_documento(conn(), load_project(conn(), "p").value());
    // An empty column gives an empty string and a column left NULL gives no value, so the two stay
    // distinguishable in the header.
    EXPECT_EQ(h.ente, "");  // empty stays empty
    EXPECT_EQ(h.committente, "Comune");
    EXPECT_EQ(h.oggetto, "Scuola");
    EXPECT_EQ(h.luogo, " Roma ");  // not trimmed
    EXPECT_EQ(h.cup, std::nullopt);
    EXPECT_EQ(h.cig, std::nullopt);
    EXPECT_EQ(h.rup, std::nullopt);
    EXPECT_EQ(h.dl, std::nullopt);
    EXPECT_EQ(h.esecutore, std::nullopt);
    EXPECT_EQ(h.lingua, "de");
}

TEST_F(DocumentoTest, row_mappers_read_by_position_and_stop_at_a_bad_value) {
    // The rows are read from a statement local to this helper, so collect has to turn them into
    // values of its own before it returns.
    auto run = [&](const std::string& sql, auto collect) {
        auto stmt = db::Statement::prepare(conn(), sql);
        EXPECT_TRUE(stmt);
        db::Rows rows = db::bind_params_rows(*stmt, {}).value();
        return collect(rows);
    };
    // No rows is a success with an empty vector, not an error.
    auto empty = run("SELECT 1, NULL, 0 WHERE 0", collect_stati_emessi);
    EXPECT_TRUE(empty->empty());
    auto stati =
        run("SELECT 1, NULL, 1234.565 UNION ALL SELECT 2, '2024-02-01', 7", collect_stati_emessi)
            .value();
    ASSERT_EQ(stati.size(), 2u);
    EXPECT_EQ(stati[0].importo, 1234.57);
    EXPECT_EQ(stati[0].data, std::nullopt);
    EXPECT_EQ(stati[1].data, "2024-02-01");
    // The good first row is discarded along with the bad second one. The reported name is "1", not
    // "numero", because SQLite names the columns of a UNION after its first SELECT, where the
    // expression is a bare 1.
    EXPECT_EQ(run("SELECT 1, NULL, 0 UNION ALL SELECT 2.0 AS numero, NULL, 0", collect_stati_emessi)
                  .error()
                  .cause,
              "Invalid column type Real at index: 0, name: 1");

    auto capitoli = run("SELECT 'Scavi', 3, 10.005", collect_riepilogo_capitoli).value();
    ASSERT_EQ(capitoli.size(), 1u);
    EXPECT_EQ(capitoli[0].righe, 3);
    EXPECT_EQ(capitoli[0].importo, 10.01);
    // A NULL chapter is an error, unlike the NULL date accepted above.
    EXPECT_EQ(run("SELECT NULL AS cap, 1, 0", collect_riepilogo_capitoli).error().cause,
              "Invalid column type Null at index: 0, name: cap");

    // The sixth column holds a text in one row and a number in the other; neither disturbs the
    // mapper, which takes its values from the columns before it.
    auto contabili = run("SELECT NULL, 'Scavo', 'm3', 10.005, 2, 'ignored' UNION ALL "
                         "SELECT 'A.1', 'Muro', NULL, 3, 1.5, 0",
                         [](db::Rows& rows) -> Result<std::vector<RigaContabile>> {
                             // The mapper yields one row per call and an empty value at the end,
                             // which stops the loop. TRY leaves the lambda on an error, hence the
                             // explicit Result return type.
                             std::vector<RigaContabile> out;
                             while (auto r = TRY(read_riga_contabile(rows))) out.push_back(*r);
                             return out;
                         })
                         .value();
    ASSERT_EQ(contabili.size(), 2u);
    EXPECT_EQ(contabili[0].codice, std::nullopt);
    EXPECT_EQ(contabili[0].primo, 10.005);  // not rounded
    EXPECT_EQ(contabili[1].codice, "A.1");
    EXPECT_EQ(contabili[1].secondo, 1.5);
}

TEST(DocumentoImporto, italian_amount_text_whatever_the_language) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Rounding comes before grouping: 999.995 becomes 1000.00 and so gains a separator. A small
    // negative keeps its sign even when its digits round to zero, and NaN prints as zero.
    const std::vector<std::pair<double, std::string>> cases = {
        {1234567.891, "1.234.567,89"},
        {0.5, "0,50"},
        {-1000, "-1.000,00"},
        {1000000, "1.000.000,00"},
        {999.995, "1.000,00"},
        {-0.004, "-0,00"},
        {12, "12,00"},
        {nan, "0,00"},
        {0, "0,00"},
    };
    for (const auto& [x, text] : cases) EXPECT_EQ(format_importo_it(x), text) << x;
}

}  // namespace
