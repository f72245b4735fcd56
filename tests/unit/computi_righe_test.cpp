/*
 * Exercises the bill-row functions directly, on a temporary SQLite file, and the JSON writers for
 * rows, projects, sums and reports on records built in memory. The fixture opens a prepared
 * database and seeds one project and one bill; its tests add their own rows by SQL, then load and
 * serialize them. Errors are followed along the same path, from the loader through the reply to
 * the final message. JSON is compared as exact text, so key order and number form are part of what
 * is checked.
 */
#include "commands/computi_righe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "commands/computi_qe.h"
#include "commands/projects.h"
#include "commands/relazioni.h"
#include "db/connection.h"
#include "db/load.h"

namespace {

// Gives each test its own database file in its own directory, holding project p and bill c, and
// removes both afterwards.
class RigheTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Two random numbers in the directory name keep test processes that run at the same time
        // from sharing a database.
        std::random_device rd;
        dir_ = std::filesystem::temp_directory_path() /
               ("tm-righe-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir_);
        auto opened = db::open_and_prepare_database(dir_ / "t.sqlite");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a
        // connection that did not open.
        ASSERT_TRUE(opened) << opened.error().cause;
        conn_ = std::move(*opened);
        exec(
            "INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','P','t','t');"
            "INSERT INTO computi (id, project_id, titolo) VALUES ('c','p','C');");
    }
    void TearDown() override {
        // The connection is given up before its directory is deleted, because Windows refuses to
        // remove a file that is still open.
        conn_ = db::Connection();
        std::filesystem::remove_all(dir_);
    }
    sqlite3* conn() { return conn_.get(); }
    // The ASSERT returns from this helper, not from the calling test: a failed statement marks the
    // test as failed, but its remaining lines still run.
    void exec(const std::string& sql) {
        auto done = db::exec(conn(), sql);
        ASSERT_TRUE(done) << sql << ": " << done.error().cause;
    }
    // Unwraps the result for the tests that expect success. On an error it records the failure and
    // returns -1, which matches none of the positions expected here.
    std::int64_t next(std::string_view table, std::string_view column, std::string_view parent) {
        auto got = next_posizione(conn(), table, column, parent);
        EXPECT_TRUE(got) << (got ? "" : got.error().cause);
        return got.value_or(-1);
    }

    std::filesystem::path dir_;
    db::Connection conn_;
};

// The next position is the largest one in use plus one, or 0 for a parent without rows. With 0, 1
// and 5 it is 6; once 5 is deleted it falls back to 2.
TEST_F(RigheTest, next_position_follows_the_largest_and_does_not_fill_gaps) {
    EXPECT_EQ(next("computi", "project_id", "nuovo"), 0);
    exec(
        "INSERT INTO relazioni (id, project_id, titolo, posizione) VALUES "
        "('a','p','A',0), ('b','p','B',1), ('c','p','C',5);");
    EXPECT_EQ(next("relazioni", "project_id", "p"), 6);
    exec("DELETE FROM relazioni WHERE posizione=5");
    EXPECT_EQ(next("relazioni", "project_id", "p"), 2);
    exec("DELETE FROM relazioni WHERE id='a'");
    EXPECT_EQ(next("relazioni", "project_id", "p"), 2);  // the gap at 0 stays
}

// Table and column names cannot be bound as SQL parameters, so a name that is not a plain
// identifier is refused with kind Other, distinct from the Db kind of a database error.
TEST_F(RigheTest, next_position_refuses_odd_names_and_real_positions) {
    auto odd = next_posizione(conn(), "relazioni; DROP TABLE projects", "project_id", "p");
    ASSERT_FALSE(odd);
    EXPECT_EQ(odd.error().kind, ErrorKind::Other);
    // A stored 2.5 has no whole successor: the call reports a Db error and does not round it.
    exec("INSERT INTO relazioni (id, project_id, titolo, posizione) VALUES ('a','p','A',2.5)");
    auto real = next_posizione(conn(), "relazioni", "project_id", "p");
    ASSERT_FALSE(real);
    EXPECT_EQ(real.error().kind, ErrorKind::Db);
}

// Follows a missing row along the whole error path: the loader gives kind NotFound with the cause
// "riga Zz 9", the reply passes the error on unchanged, and map_app_error puts the fixed wording
// in front.
TEST_F(RigheTest, missing_row_is_not_found_riga) {
    auto got = load_riga_computo(conn(), "Zz 9");
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().kind, ErrorKind::NotFound);
    EXPECT_EQ(got.error().cause, "riga Zz 9");
    auto reply = reply_riga_computo(std::move(got));
    ASSERT_FALSE(reply);
    EXPECT_EQ(map_app_error(reply.error()), "risorsa non trovata: riga Zz 9");
}

TEST_F(RigheTest, row_json_has_every_key_in_order_with_nulls) {
    // Row r1 leaves the optional columns null, and r2 fills them all. The integers 0 and 3 must
    // come out as 0.0 and 3.0, and a sicurezza of 2 must read as true. The three lines belong to
    // r1, so its count is 3 while its stored quantity stays 0: loading counts the lines but does
    // not measure them.
    exec(
        "INSERT INTO righe_computo (id, computo_id, descrizione, qty, prezzo_unitario, iva, "
        "sicurezza, posizione) VALUES ('r1','c','Scavo \"a\" sezione',0,12.5,22,0,0);"
        "INSERT INTO righe_computo (id, computo_id, codice, descrizione, um, qty, "
        "prezzo_unitario, voce_prezzo_id, capitolo, sicurezza, sic_voce, incidenza_mdo, iva, "
        "posizione, tol, quota_rifiuti) VALUES ('r2','c','A.01','Muro','m2',1.5,3,'v','Opere',2,"
        "'a',30.25,10,1,4,12.5);"
        "INSERT INTO misure (id, riga_id, posizione) VALUES ('m1','r1',0),('m2','r1',1),"
        "('m3','r1',2);");
    struct Case {
        std::string id;
        std::string json;
    };
    const std::vector<Case> cases = {
        {"r1", R"({"id":"r1","computoId":"c","codice":null,"descrizione":"Scavo \"a\" sezione",)"
               R"("um":null,"qty":0.0,"prezzoUnitario":12.5,"vocePrezzoId":null,"capitolo":null,)"
               R"("sicurezza":false,"sicVoce":null,"incidenzaMdo":0.0,"iva":22.0,"posizione":0,)"
               R"("misureCount":3,"tol":null,"quotaRifiuti":null})"},
        {"r2", R"({"id":"r2","computoId":"c","codice":"A.01","descrizione":"Muro","um":"m2",)"
               R"("qty":1.5,"prezzoUnitario":3.0,"vocePrezzoId":"v","capitolo":"Opere",)"
               R"("sicurezza":true,"sicVoce":"a","incidenzaMdo":30.25,"iva":10.0,"posizione":1,)"
               R"("misureCount":0,"tol":4,"quotaRifiuti":12.5})"},
    };
    for (const Case& c : cases) {
        auto reply = reply_riga_computo(load_riga_computo(conn(), c.id));
        ASSERT_TRUE(reply) << reply.error().cause;
        EXPECT_EQ(reply->text, c.json);
    }
    // The list must be the two single-row texts joined by a comma, in order of position, so a row
    // looks the same alone and in a list.
    auto all = load_righe_computo(conn(), "c").value();
    std::string list;
    serialize_righe_computo(all, list);
    EXPECT_EQ(list, "[" + cases[0].json + "," + cases[1].json + "]");
}

// JSON has no infinity or NaN. Such numbers become null and their keys stay, both for the plain
// fields and for the optional share.
TEST(RigheJson, non_finite_numbers_are_null) {
    RigaComputo r;
    r.id = "x";
    r.qty = std::numeric_limits<double>::infinity();
    r.prezzo_unitario = std::numeric_limits<double>::quiet_NaN();
    r.quota_rifiuti = -std::numeric_limits<double>::infinity();
    std::string out;
    append_json(out, r);
    EXPECT_NE(out.find(R"("qty":null,"prezzoUnitario":null)"), std::string::npos) << out;
    EXPECT_NE(out.find(R"("quotaRifiuti":null})"), std::string::npos) << out;
}

// Few project fields are set, so the expected text also pins the record's own defaults, such as
// 22.0 for ivaDefault, "bozza" for status and 15.0 and 10.0 for the two economia percentages.
TEST(RecordsJson, project_somma_and_relazione_keep_their_key_order) {
    Project p;
    p.id = "p";
    p.name = "N";
    p.cup = "C1";
    p.archived = true;
    p.created_at = "t0";
    p.updated_at = "t1";
    // These two records are filled by position, so the values must follow the order in which the
    // fields are declared.
    QeSomma s{"s", "p", "IVA", 22.5, 3, std::nullopt};
    Relazione rel{"r", "p", "T", "<p>x</p>", 0};
    struct Case {
        std::string got;
        std::string expected;
    };
    // Generic, so that one helper reaches the append_json overload of each record type.
    auto json = [](const auto& record) {
        std::string out;
        append_json(out, record);
        return out;
    };
    const std::vector<Case> cases = {
        {json(p),
         R"({"id":"p","name":"N","client":null,"location":null,"ivaDefault":22.0,)"
         R"("status":"bozza","archived":true,"ente":null,"oggetto":null,"cup":"C1","cig":null,)"
         R"("rup":null,"tecnico":null,"esecutore":null,"splitPayment":false,"docLang":null,)"
         R"("profilo":"it","avvioProcedura":null,"meseAggiudicazione":null,)"
         R"("metodologiaRevisione":"B","anticipazionePct":0.0,"garanziaImporto":0.0,)"
         R"("pnrr":false,"ritenutaPct":null,"ritenutaRif":null,"ribassoPct":0.0,)"
         R"("manodoperaSenzaRibasso":false,"economiaSpeseGeneraliPct":15.0,"economiaUtilePct":10.0,)"
         R"("createdAt":"t0","updatedAt":"t1"})"},
        {json(s),
         R"({"id":"s","projectId":"p","descrizione":"IVA","importo":22.5,"posizione":3,"ivaPct":null})"},
        {json(rel), R"({"id":"r","projectId":"p","titolo":"T","corpo":"<p>x</p>","posizione":0})"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
    std::string list;
    // The same record twice is enough to show the brackets and the comma between elements.
    append_json_array(list, std::vector<Relazione>{rel, rel});
    EXPECT_EQ(list, "[" + cases[2].expected + "," + cases[2].expected + "]");
}

}  // namespace
