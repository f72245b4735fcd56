#include "db/readers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "db/connection.h"
#include "db/rows.h"

namespace {

// A real archive in a temporary folder, prepared as at start-up.
class ReadersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device rd;
        dir_ = std::filesystem::temp_directory_path() /
               ("tm-readers-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir_);
        auto opened = db::open_and_prepare_database(dir_ / "t.sqlite");
        ASSERT_TRUE(opened) << opened.error().cause;
        conn_ = std::move(*opened);
    }
    void TearDown() override {
        conn_ = db::Connection();
        std::filesystem::remove_all(dir_);
    }

    sqlite3* conn() { return conn_.get(); }
    void exec(const std::string& sql) {
        auto done = db::exec(conn(), sql);
        ASSERT_TRUE(done) << sql << ": " << done.error().cause;
    }
    db::Statement prepare(const std::string& sql) {
        auto stmt = db::Statement::prepare(conn(), sql);
        EXPECT_TRUE(stmt) << sql << ": " << (stmt ? "" : stmt.error().cause);
        return std::move(*stmt);
    }
    // Maps the first row of a parameterless query.
    template <class Read>
    auto first(const std::string& sql, Read read) {
        db::Statement stmt = prepare(sql);
        return db::query_first(stmt, std::span<const db::Param>(), read);
    }
    // The error text of a failed result, or "<ok>".
    template <class T>
    static std::string error_of(const Result<T>& r) {
        return r ? "<ok>" : r.error().cause;
    }

    std::filesystem::path dir_;
    db::Connection conn_;
};

// ---- Conventions of every read ----------------------------------------------------------------

struct ErrorCase {
    std::string what;
    std::string sql;
    std::function<Status(const db::Row&)> read;
    std::string expected;
};

template <class Get>
std::function<Status(const db::Row&)> reading(Get get) {
    return [get](const db::Row& row) -> Status {
        TRY(get(row));
        return {};
    };
}

TEST_F(ReadersTest, read_failures_carry_their_fixed_texts) {
    using namespace db;
    const std::vector<ErrorCase> cases = {
        {"no column of that name", "SELECT 1 AS a",
         reading([](const Row& r) { return get_text_by_name(r, "b"); }), "Invalid column name: b"},
        {"position past the result", "SELECT 'x' AS a",
         reading([](const Row& r) { return get_text(r, 1); }), "Invalid column index: 1"},
        {"NULL in a text", "SELECT 'x' AS a, NULL AS descrizione",
         reading([](const Row& r) { return get_text_by_name(r, "descrizione"); }),
         "Invalid column type Null at index: 1, name: descrizione"},
        {"REAL in an integer", "SELECT 5.0 AS posizione",
         reading([](const Row& r) { return get_i64(r, 0); }),
         "Invalid column type Real at index: 0, name: posizione"},
        {"REAL in a flag", "SELECT 1.0 AS sicurezza",
         reading([](const Row& r) { return get_flag(r, 0); }),
         "Invalid column type Real at index: 0, name: sicurezza"},
        {"TEXT in a number, never parsed", "SELECT '12' AS qty",
         reading([](const Row& r) { return get_f64(r, 0); }),
         "Invalid column type Text at index: 0, name: qty"},
        {"INTEGER in a text", "SELECT 7 AS codice",
         reading([](const Row& r) { return get_opt_text(r, 0); }),
         "Invalid column type Integer at index: 0, name: codice"},
        {"BLOB in a text", "SELECT X'6869' AS nome",
         reading([](const Row& r) { return get_text(r, 0); }),
         "Invalid column type Blob at index: 0, name: nome"},
        {"invalid UTF-8 byte", "SELECT CAST(X'61FF' AS TEXT) AS nome",
         reading([](const Row& r) { return get_text(r, 0); }),
         "Conversion error from type Text at index: 0, invalid utf-8 sequence of 1 bytes from "
         "index 1"},
        {"UTF-8 cut short", "SELECT 1, CAST(X'41C3' AS TEXT) AS nome",
         reading([](const Row& r) { return get_opt_text(r, 1); }),
         "Conversion error from type Text at index: 1, incomplete utf-8 byte sequence from index "
         "1"},
        {"broken second byte of three", "SELECT CAST(X'E2827A' AS TEXT) AS nome",
         reading([](const Row& r) { return get_text(r, 0); }),
         "Conversion error from type Text at index: 0, invalid utf-8 sequence of 2 bytes from "
         "index 0"},
        // Past a run of plain ASCII, and past a valid accented letter, the fault is still found.
        {"invalid byte after eight ASCII bytes",
         "SELECT CAST(X'4142434445464748FF' AS TEXT) AS nome",
         reading([](const Row& r) { return get_text(r, 0); }),
         "Conversion error from type Text at index: 0, invalid utf-8 sequence of 1 bytes from "
         "index 8"},
        {"cut short after a long valid text",
         "SELECT CAST(X'41424344C3A9454647484950515253F0' AS TEXT) AS nome",
         reading([](const Row& r) { return get_text(r, 0); }),
         "Conversion error from type Text at index: 0, incomplete utf-8 byte sequence from index "
         "15"},
        {"small integer out of range", "SELECT 300 AS tol",
         reading([](const Row& r) { return get_opt_u8(r, 0); }),
         "Integer 300 out of range at index: 0"},
    };
    for (const ErrorCase& c : cases) {
        db::Statement stmt = prepare(c.sql);
        Status got = db::query_first(stmt, std::span<const db::Param>(), c.read);
        ASSERT_FALSE(got) << c.what;
        EXPECT_EQ(got.error().kind, ErrorKind::Db) << c.what;
        EXPECT_EQ(got.error().cause, c.expected) << c.what;
    }
}

TEST_F(ReadersTest, queries_fail_on_no_row_and_on_a_wrong_parameter_count) {
    db::Statement none = prepare("SELECT data FROM sal WHERE id=?1");
    EXPECT_EQ(error_of(db::query_opt_text(none, "missing")), "Query returned no rows");

    db::Statement two = prepare("SELECT ?1 || ?2");
    EXPECT_EQ(error_of(db::query_text(two, "a")),
              "Wrong number of parameters passed to query. Got 1, needed 2");
    db::Statement zero = prepare("SELECT 1");
    EXPECT_EQ(error_of(db::query_text(zero, "a")),
              "Wrong number of parameters passed to query. Got 1, needed 0");
    // After a failure the statement still runs with the right parameters.
    EXPECT_EQ(db::query_text_int(two, "a", "b", 3).error().cause,
              "Wrong number of parameters passed to query. Got 3, needed 2");
    EXPECT_EQ(db::query_int_two_params(two, 1, 2).error().cause,
              "Invalid column type Text at index: 0, name: ?1 || ?2");
}

TEST_F(ReadersTest, one_value_queries_answer_from_the_first_row) {
    exec(
        "INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','P','t','t');"
        "INSERT INTO computi (id, project_id, titolo) VALUES ('c','p','C');"
        "INSERT INTO sal (id, computo_id, numero, data, created_at) VALUES "
        "('s1','c',1,NULL,'t'), ('s2','c',2,'2024-05-01','t');");
    db::Statement data = prepare("SELECT data FROM sal WHERE id=?1");
    EXPECT_EQ(db::query_opt_text(data, "s1").value(), std::nullopt);
    EXPECT_EQ(db::query_opt_text(data, "s2").value(), "2024-05-01");  // same statement, reused

    db::Statement three = prepare("SELECT numero FROM sal UNION ALL SELECT 9 ORDER BY 1 DESC");
    EXPECT_EQ(db::query_int_no_params(three).value(), 9);

    db::Statement prev = prepare(
        "SELECT id, numero, data FROM sal WHERE computo_id=?1 AND numero<?2 ORDER BY numero DESC");
    auto [id, numero, when] = db::query_text_int_opt_text(prev, "c", 3).value();
    EXPECT_EQ(id, "s2");
    EXPECT_EQ(numero, 2);
    EXPECT_EQ(when, "2024-05-01");

    // Rounded on the shortest decimal text: the double nearest 10.005 gives 10.01.
    db::Statement importo = prepare("SELECT ?1 + 0.0");
    EXPECT_EQ(db::query_importo(importo, 10.005).value(), 10.01);
    EXPECT_EQ(db::query_importo(importo, 0).value(), 0.0);
    db::Statement totale =
        prepare("SELECT COALESCE(SUM(imp(qta_eseguita, prezzo)),0) FROM sal_righe WHERE sal_id=?1");
    EXPECT_EQ(db::query_importo(totale, "s1").value(), 0.0);
}

TEST_F(ReadersTest, values_convert_by_kind_and_names_ignore_ascii_case) {
    auto got = first("SELECT 5 AS qty, 2 AS Sicurezza, NULL AS um, 3 AS \"POSIZIONE\", 7 AS tol",
                     [](const db::Row& row) -> Result<std::string> {
                         const double qty = TRY(db::get_f64_by_name(row, "qty"));
                         const bool sic = TRY(db::get_flag_by_name(row, "sicurezza"));
                         const auto um = TRY(db::get_opt_text_by_name(row, "UM"));
                         const auto pos = TRY(db::get_i64_by_name(row, "posizione"));
                         const auto tol = TRY(db::get_opt_u8_by_name(row, "tol"));
                         return std::to_string(qty) + " " + (sic ? "true" : "false") + " " +
                                (um ? *um : "none") + " " + std::to_string(pos) + " " +
                                std::to_string(*tol);
                     });
    EXPECT_EQ(got.value(), "5.000000 true none 3 7");

    // A row taken straight from a statement, without a cursor, finds names the same way.
    db::Statement stmt = prepare("SELECT 1 AS a, 4 AS \"PosiZione\", 5 AS posizione");
    ASSERT_TRUE(stmt.step().value());
    EXPECT_EQ(db::get_i64_by_name(db::Row(stmt.get()), "posizione").value(), 4);
    EXPECT_EQ(db::get_i64_by_name(db::Row(stmt.get()), "missing").error().cause,
              "Invalid column name: missing");
}

// ---- Every reader against rows written through the real schema --------------------------------

TEST_F(ReadersTest, every_reader_reads_rows_of_a_prepared_archive) {
    exec(R"(
        INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','Scuola','t0','t1');
        INSERT INTO rubrica_anagrafiche (id, label, created_at) VALUES ('r','Comune','t0');
        INSERT INTO computi (id, project_id, titolo) VALUES ('c','p','Computo');
        INSERT INTO righe_computo (id, computo_id, descrizione, qty) VALUES ('rc','c','Scavo',2);
        INSERT INTO misure (id, riga_id, lung) VALUES ('m','rc',3.5);
        INSERT INTO qe_somme (id, project_id, descrizione, importo) VALUES ('q','p','Spese',10);
        INSERT INTO sal (id, computo_id, numero, created_at) VALUES ('s','c',1,'t0');
        INSERT INTO sal_righe (id, sal_id, descrizione, prezzo, qta_eseguita)
            VALUES ('sr','s','Scavo',10.005,1);
        INSERT INTO voci_prezzo (id, prezzario_id, descrizione, tol)
            SELECT 'v', id, 'Voce', 7 FROM prezzari LIMIT 1;
        INSERT INTO import_profiles (id, nome, mapping, created_at) VALUES ('ip','P','{x','t0');
        INSERT INTO analisi (id, nome, created_at) VALUES ('a','Analisi','t0');
        INSERT INTO analisi_componenti (id, analisi_id, descrizione, quantita)
            VALUES ('ac','a','Operaio',3);
        INSERT INTO certificati (id, project_id, created_at) VALUES ('ce','p','t0');
        INSERT INTO fatture (id, computo_id, visto, imponibile, created_at)
            VALUES ('f','c',1,1000,'t0');
        INSERT INTO giornale_giorni (id, project_id, data, created_at)
            VALUES ('g','p','2024-01-02','t0');
        INSERT INTO liste_settimanali (id, project_id, data_inizio, created_at)
            VALUES ('ls','p','2024-01-01','t0');
        INSERT INTO liste_settimanali_righe (id, lista_id, g1) VALUES ('lr','ls',8);
        INSERT INTO dl_atti (id, project_id) VALUES ('d','p');
        INSERT INTO liste_economia (id, project_id, titolo) VALUES ('le','p','Lista');
        INSERT INTO voci_economia (id, lista_id) VALUES ('ve','le');
        INSERT INTO ferri_liste (id, project_id, titolo) VALUES ('fl','p','Ferri');
        INSERT INTO ferri_voci (id, lista_id, numero, diametro) VALUES ('fv','fl',4,12);
        INSERT INTO subappalti (id, project_id) VALUES ('sa','p');
        INSERT INTO condominio_unita (id, project_id, millesimi) VALUES ('cu','p',125);
        INSERT INTO riparti (id, project_id) VALUES ('ri','p');
        INSERT INTO preventivi (id, project_id, created_at) VALUES ('pr','p','t0');
        INSERT INTO preventivo_voci (id, preventivo_id) VALUES ('pv','pr');
        INSERT INTO allegati (id, project_id, nome, file, created_at)
            VALUES ('al','p','a.pdf','abc','t0');
        INSERT INTO manutenzione_schede (id, project_id, elemento) VALUES ('ms','p','Tetto');
        INSERT INTO relazioni (id, project_id, titolo) VALUES ('re','p','Relazione');
    )");

    auto project = first("SELECT * FROM projects", db::read_project).value();
    EXPECT_EQ(project.name, "Scuola");
    EXPECT_EQ(project.status, "bozza");
    EXPECT_EQ(project.metodologia_revisione, "B");
    EXPECT_EQ(project.profilo, "it");
    EXPECT_EQ(project.updated_at, "t1");
    EXPECT_EQ(first("SELECT * FROM rubrica_anagrafiche", db::read_rubrica_anagrafica)->label,
              "Comune");
    auto computo = first("SELECT * FROM computi", db::read_computo).value();
    EXPECT_TRUE(computo.nel_qe);
    EXPECT_FALSE(computo.a_corpo);
    auto riga = first(std::string(db::RIGA_COMPUTO_SELECT), db::read_riga_computo).value();
    EXPECT_EQ(riga.misure_count, 1);
    EXPECT_EQ(riga.iva, 22.0);
    EXPECT_EQ(first("SELECT * FROM misure", db::read_misura)->lung, 3.5);
    EXPECT_EQ(first("SELECT * FROM qe_somme", db::read_qe_somma)->iva_pct, std::nullopt);
    auto sal = first(std::string(db::SAL_SELECT), db::read_sal).value();
    EXPECT_EQ(sal.importo, 10.01);
    EXPECT_TRUE(sal.partite);
    EXPECT_EQ(first(std::string(db::PREZZARIO_SELECT), db::read_prezzario)->nome,
              "Prezzario utente");

    db::Statement voce = prepare(std::string(db::VOCE_PREZZO_SELECT) +
                                 " FROM voci_prezzo v JOIN prezzari p ON p.id=v.prezzario_id "
                                 "WHERE v.id=?1");
    auto v = db::query_voce_prezzo(voce, "v").value();
    EXPECT_EQ(v.prezzario_nome, "Prezzario utente");
    EXPECT_EQ(v.tol, 7);
    db::Statement profile = prepare("SELECT * FROM import_profiles WHERE id=?1");
    EXPECT_EQ(db::query_import_profile(profile, "ip")->mapping, "{x");  // not parsed
    EXPECT_EQ(first("SELECT * FROM analisi", db::read_analisi)->prezzario_id, std::nullopt);
    db::Statement comp = prepare("SELECT * FROM analisi_componenti WHERE id=?1");
    EXPECT_EQ(db::query_analisi_componente(comp, "ac")->quantita, 3.0);

    db::Statement cert = prepare(
        db::with_columns("SELECT {} FROM certificati WHERE id=?1", db::CERTIFICATO_COLUMNS));
    EXPECT_EQ(db::query_certificato(cert, "ce")->tipo, "ultimazione");
    auto fattura =
        first(db::with_columns("SELECT {} FROM fatture", db::FATTURA_COLUMNS), db::read_fattura)
            .value();
    EXPECT_TRUE(fattura.visto);
    EXPECT_EQ(fattura.imponibile, 1000.0);
    db::Statement giorno =
        prepare(db::with_columns("SELECT {} FROM giornale_giorni WHERE project_id=?1 AND data=?2",
                                 db::GIORNALE_GIORNO_COLUMNS));
    EXPECT_EQ(db::query_giornale_giorno(giorno, "p", "2024-01-02")->id, "g");
    db::Statement lista = prepare(
        "SELECT id, project_id, data_inizio, note FROM liste_settimanali WHERE project_id=?1 AND "
        "data_inizio=?2");
    const db::Param week[] = {"p", "2024-01-01"};
    EXPECT_EQ(db::query_lista_settimanale(lista, week)->id, "ls");
    db::Statement rs = prepare(db::with_columns(
        "SELECT {} FROM liste_settimanali_righe WHERE id=?1", db::RIGA_SETTIMANALE_COLUMNS));
    EXPECT_EQ(db::query_riga_settimanale(rs, "lr")->g1, 8.0);

    db::Statement atto = prepare("SELECT * FROM dl_atti WHERE id=?1");
    EXPECT_EQ(db::query_dl_atto(atto, "d")->tipo, "ordine_servizio");
    db::Statement le = prepare("SELECT * FROM liste_economia WHERE id=?1");
    EXPECT_EQ(db::query_lista_economia(le, "le")->titolo, "Lista");
    db::Statement ve = prepare("SELECT * FROM voci_economia WHERE id=?1");
    EXPECT_EQ(db::query_voce_economia(ve, "ve")->tipo, "manodopera");
    db::Statement fl = prepare("SELECT * FROM ferri_liste WHERE id=?1");
    EXPECT_EQ(db::query_ferri_lista(fl, "fl")->titolo, "Ferri");
    db::Statement fv = prepare("SELECT * FROM ferri_voci WHERE id=?1");
    EXPECT_EQ(db::query_ferro_voce(fv, "fv")->numero, 4.0);

    db::Statement sa =
        prepare(db::with_columns("SELECT {} FROM subappalti WHERE id=?1", db::SUBAPPALTO_COLUMNS));
    EXPECT_EQ(db::query_subappalto(sa, "sa")->data_trasmissione, std::nullopt);
    db::Statement cu = prepare(db::with_columns("SELECT {} FROM condominio_unita WHERE id=?1",
                                                db::CONDOMINIO_UNITA_COLUMNS));
    EXPECT_EQ(db::query_condominio_unita(cu, "cu")->millesimi, 125.0);
    db::Statement ri =
        prepare(db::with_columns("SELECT {} FROM riparti WHERE id=?1", db::RIPARTO_COLUMNS));
    auto riparto = db::query_riparto(ri, "ri").value();
    EXPECT_EQ(riparto.criterio, "millesimi");
    EXPECT_EQ(riparto.computo_id, std::nullopt);
    db::Statement pr = prepare("SELECT * FROM preventivi WHERE id=?1");
    EXPECT_EQ(db::query_preventivo(pr, "pr")->validita_giorni, 30);
    db::Statement pv = prepare("SELECT * FROM preventivo_voci WHERE id=?1");
    EXPECT_EQ(db::query_preventivo_voce(pv, "pv")->codice, std::nullopt);
    EXPECT_EQ(first("SELECT * FROM allegati", db::read_allegato)->voce, "");
    db::Statement ms = prepare("SELECT * FROM manutenzione_schede WHERE id=?1");
    EXPECT_EQ(db::query_scheda_manutenzione(ms, "ms")->elemento, "Tetto");
    db::Statement re = prepare("SELECT * FROM relazioni WHERE id=?1");
    EXPECT_EQ(db::query_relazione(re, "re")->corpo, "");
}

// ---- Tolerant columns: older files and odd values ---------------------------------------------

constexpr const char* kProjectStrict =
    "'p' AS id, 'P' AS name, NULL AS client, NULL AS location, 22 AS iva_default, "
    "'bozza' AS status, 0 AS archived, NULL AS ente, NULL AS oggetto, NULL AS cup, NULL AS cig, "
    "NULL AS rup, NULL AS tecnico, 0 AS split_payment, NULL AS doc_lang, 'it' AS profilo, "
    "'t0' AS created_at, 't1' AS updated_at";

TEST_F(ReadersTest, project_from_a_file_before_the_migrations_reads_with_defaults) {
    auto p = first(std::string("SELECT ") + kProjectStrict, db::read_project).value();
    EXPECT_EQ(p.esecutore, std::nullopt);
    EXPECT_EQ(p.avvio_procedura, std::nullopt);
    EXPECT_EQ(p.mese_aggiudicazione, std::nullopt);
    EXPECT_EQ(p.metodologia_revisione, "B");
    EXPECT_EQ(p.anticipazione_pct, 0.0);
    EXPECT_EQ(p.garanzia_importo, 0.0);
    EXPECT_FALSE(p.pnrr);

    auto odd = first(std::string("SELECT ") + kProjectStrict +
                         ", NULL AS metodologia_revisione, 2 AS pnrr, '5' AS anticipazione_pct",
                     db::read_project)
                   .value();
    EXPECT_EQ(odd.metodologia_revisione, "B");
    EXPECT_TRUE(odd.pnrr);
    EXPECT_EQ(odd.anticipazione_pct, 0.0);  // a text is not parsed
    auto empty = first(std::string("SELECT ") + kProjectStrict + ", '' AS metodologia_revisione",
                       db::read_project);
    EXPECT_EQ(empty->metodologia_revisione, "");  // any text is kept

    // split_payment and doc_lang are strict: a file without them cannot be read.
    EXPECT_EQ(error_of(first("SELECT 'p' AS id, 'P' AS name, NULL AS client, NULL AS location, "
                             "22 AS iva_default, 'bozza' AS status, 0 AS archived, NULL AS ente, "
                             "NULL AS oggetto, NULL AS cup, NULL AS cig, NULL AS rup, "
                             "NULL AS tecnico, NULL AS doc_lang",
                             db::read_project)),
              "Invalid column name: split_payment");
}

struct TolerantCase {
    std::string what;
    std::string sql;
    std::function<std::string(sqlite3*, const std::string&)> read;  // the field, or the error
    std::string expected;
};

template <class Read, class Field>
std::function<std::string(sqlite3*, const std::string&)> field_of(Read read, Field field) {
    return [read, field](sqlite3* conn, const std::string& sql) -> std::string {
        auto stmt = db::Statement::prepare(conn, sql);
        if (!stmt) return "prepare: " + stmt.error().cause;
        auto record = db::query_first(*stmt, std::span<const db::Param>(), read);
        return record ? field(*record) : record.error().cause;
    };
}

std::string opt(const std::optional<std::string>& v) {
    return v ? *v : "none";
}
std::string num(double v) {
    return std::to_string(v);
}

TEST_F(ReadersTest, tolerant_fields_default_and_strict_fields_fail) {
    const std::string riga =
        "SELECT 'r' AS id, 'c' AS computo_id, NULL AS codice, 'D' AS descrizione, NULL AS um, "
        "1 AS qty, 2 AS prezzo_unitario, NULL AS voce_prezzo_id, NULL AS capitolo, 0 AS "
        "sicurezza, 0 AS incidenza_mdo, 22 AS iva, 0 AS posizione, 0 AS misure_count";
    const std::string atto =
        "SELECT 'd' AS id, 'p' AS project_id, 'sinistro' AS tipo, NULL AS data, '' AS oggetto, "
        "'' AS corpo, 0 AS posizione";
    const std::string sal =
        "SELECT 's' AS id, 'c' AS computo_id, 1 AS numero, NULL AS data, "
        "NULL AS note, 't' AS created_at";
    const std::vector<TolerantCase> cases = {
        {"computo without migration flags",
         "SELECT 'c' AS id, 'p' AS project_id, 'T' AS titolo, NULL AS fase, 0 AS posizione",
         field_of(db::read_computo,
                  [](const Computo& c) {
                      return std::to_string(c.nel_qe) + std::to_string(c.a_corpo) +
                             std::to_string(c.semplificata);
                  }),
         "100"},
        {"bill row without tol, quota_rifiuti, sic_voce", riga + ", NULL AS tol",
         field_of(db::read_riga_computo,
                  [](const RigaComputo& r) {
                      return opt(r.sic_voce) + (r.quota_rifiuti ? "q" : "none");
                  }),
         "nonenone"},
        {"bill row quota_rifiuti as text", riga + ", NULL AS tol, 'x' AS quota_rifiuti",
         field_of(db::read_riga_computo,
                  [](const RigaComputo& r) { return r.quota_rifiuti ? "q" : "none"; }),
         "none"},
        {"bill row tol as text is strict", riga + ", 'x' AS tol",
         field_of(db::read_riga_computo, [](const RigaComputo&) { return "<ok>"; }),
         "Invalid column type Text at index: 14, name: tol"},
        {"bill row needs its measurement count",
         "SELECT 'r' AS id, 'c' AS computo_id, NULL AS codice, 'D' AS descrizione, NULL AS um, "
         "1 AS qty, 2 AS prezzo_unitario, NULL AS voce_prezzo_id, NULL AS capitolo, "
         "0 AS sicurezza, 0 AS incidenza_mdo, 22 AS iva, 0 AS posizione",
         field_of(db::read_riga_computo, [](const RigaComputo&) { return "<ok>"; }),
         "Invalid column name: misure_count"},
        {"sal without partite and recupero_sospeso", sal + ", 1234.565 AS importo",
         field_of(db::read_sal,
                  [](const Sal& s) {
                      return std::to_string(s.partite) + std::to_string(s.recupero_sospeso) + " " +
                             num(s.importo);
                  }),
         "10 1234.570000"},
        {"sal needs its amount", sal, field_of(db::read_sal, [](const Sal&) { return "<ok>"; }),
         "Invalid column name: importo"},
        {"item tol 300 is none",
         "SELECT 'v' AS id, 'p' AS prezzario_id, 'L' AS prezzario_nome, NULL AS codice, "
         "'D' AS descrizione, NULL AS um, 1 AS prezzo, NULL AS capitolo, 0 AS incidenza_mdo, "
         "300 AS tol",
         field_of(db::read_voce_prezzo,
                  [](const VocePrezzo& v) {
                      return opt(v.introduzione) + (v.tol ? std::to_string(*v.tol) : "none");
                  }),
         "nonenone"},
        {"item without the price list's name",
         "SELECT 'v' AS id, 'p' AS prezzario_id, NULL AS codice",
         field_of(db::read_voce_prezzo, [](const VocePrezzo&) { return "<ok>"; }),
         "Invalid column name: prezzario_nome"},
        {"act from a file without any migration column", atto,
         field_of(db::read_dl_atto,
                  [](const DlAtto& a) {
                      return num(a.importo) + "|" + a.sin_stato + "|" + opt(a.sin_denuncia) + "|" +
                             std::to_string(a.pro_giorni_chiesti) + "|" + num(a.ria_altro);
                  }),
         "0.000000||none|0|0.000000"},
        {"act with NULL text, text days",
         atto + ", NULL AS sin_stato, NULL AS sin_denuncia, '10' AS pro_giorni_chiesti, "
                "'2024-01-01' AS ris_termine, 3 AS pro_giorni_concessi",
         field_of(db::read_dl_atto,
                  [](const DlAtto& a) {
                      return a.sin_stato + "|" + opt(a.sin_denuncia) + "|" +
                             std::to_string(a.pro_giorni_chiesti) + "|" + opt(a.ris_termine) + "|" +
                             std::to_string(a.pro_giorni_concessi);
                  }),
         "|none|0|2024-01-01|3"},
        {"bar diameter stored as REAL",
         "SELECT 'f' AS id, 'l' AS lista_id, 'ferro' AS tipo, '' AS descrizione, 4 AS numero, "
         "12.0 AS diametro, 0 AS dim1, 0 AS dim2, 0 AS dim3, 0 AS posizione",
         field_of(db::read_ferro_voce, [](const FerroVoce&) { return "<ok>"; }),
         "Invalid column type Real at index: 5, name: diametro"},
        {"day-work item with NULL description",
         "SELECT 'v' AS id, 'l' AS lista_id, 'nolo' AS tipo, NULL AS descrizione",
         field_of(db::read_voce_economia, [](const VoceEconomia&) { return "<ok>"; }),
         "Invalid column type Null at index: 3, name: descrizione"},
        {"quote without the consumer columns",
         "SELECT 'q' AS id, 'p' AS project_id, NULL AS numero, NULL AS data, '' AS oggetto, "
         "'' AS cliente, '' AS premessa, 0 AS sconto_pct, 22 AS iva, 30 AS validita_giorni, "
         "'' AS condizioni_pagamento, '' AS note, 0 AS posizione, 't' AS created_at",
         field_of(db::read_preventivo,
                  [](const Preventivo& p) {
                      return "[" + p.sede_conclusione + "]" + std::to_string(p.inizio_anticipato) +
                             opt(p.numero);
                  }),
         "[]0none"},
        {"attachment size as REAL",
         "SELECT 'a' AS id, 'p' AS project_id, 'n' AS nome, 'f' AS file, 1.5 AS dimensione",
         field_of(db::read_allegato, [](const Allegato&) { return "<ok>"; }),
         "Invalid column type Real at index: 4, name: dimensione"},
        {"analysis without prezzario_id",
         "SELECT 'a' AS id, 'A' AS nome, NULL AS um, NULL AS note, 0 AS spese_generali_pct, "
         "0 AS utile_pct, 't' AS created_at",
         field_of(db::read_analisi, [](const Analisi& a) { return opt(a.prezzario_id); }), "none"},
    };
    for (const TolerantCase& c : cases) EXPECT_EQ(c.read(conn(), c.sql), c.expected) << c.what;
}

TEST_F(ReadersTest, readers_by_position_need_their_columns_in_order) {
    const std::vector<TolerantCase> cases = {
        {"subcontract with NULL dates, NULL authorisation",
         "SELECT 's', 'p', 'Ditta', 2, 0, 1, '', NULL, NULL, NULL AS autorizzazione, '', 0",
         field_of(db::read_subappalto, [](const Subappalto&) { return "<ok>"; }),
         "Invalid column type Null at index: 9, name: autorizzazione"},
        {"subcontract flags and NULL dates",
         "SELECT 's', 'p', 'Ditta', 2, 0, 1, '', NULL, NULL, '', '', 0, 'extra'",
         field_of(db::read_subappalto,
                  [](const Subappalto& s) {
                      return std::to_string(s.piccola_impresa) + std::to_string(s.inadempimento) +
                             std::to_string(s.su_richiesta) + opt(s.data_trasmissione) +
                             opt(s.data_inizio);
                  }),
         "101nonenone"},
        {"certificate with NULL note",
         "SELECT 'c','p','ultimazione',NULL,'',NULL,NULL,0,0,0,'',"
         "NULL,0,0,0,0,0,'',NULL AS note",
         field_of(db::read_certificato, [](const Certificato&) { return "<ok>"; }),
         "Invalid column type Null at index: 18, name: note"},
        {"diary workers as REAL",
         "SELECT 'g','p','2024-01-01','','',3.0 AS operai_n,'','','','','','','','','',''",
         field_of(db::read_giornale_giorno, [](const GiornaleGiorno&) { return "<ok>"; }),
         "Invalid column type Real at index: 5, name: operai_n"},
        {"weekly list with two columns", "SELECT 'l', 'p'",
         field_of(db::read_lista_settimanale, [](const ListaSettimanale&) { return "<ok>"; }),
         "Invalid column index: 2"},
        {"cost sharing with NULL bill", "SELECT 'r','p','T','uso',NULL,100,'','',0",
         field_of(db::read_riparto,
                  [](const Riparto& r) { return r.criterio + opt(r.computo_id); }),
         "usonone"},
    };
    for (const TolerantCase& c : cases) EXPECT_EQ(c.read(conn(), c.sql), c.expected) << c.what;
}

TEST_F(ReadersTest, list_cursor_steps_every_row_and_resets_when_dropped) {
    exec(
        "INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','P','t','t');"
        "INSERT INTO relazioni (id, project_id, titolo, posizione) VALUES "
        "('b','p','B',1), ('a','p','A',0);");
    db::Statement stmt = prepare("SELECT * FROM relazioni WHERE project_id=?1 ORDER BY posizione");
    for (int round = 0; round < 2; ++round) {
        std::vector<std::string> titles;
        {
            db::Rows rows = db::bind_one_param(stmt, "p").value();
            // Leave the cursor mid-way on the first round: dropping it must reset the statement.
            while (auto row = rows.next().value()) {
                titles.push_back(db::read_relazione(*row)->titolo);
                if (round == 0) break;
            }
        }
        EXPECT_EQ(titles, (round == 0 ? std::vector<std::string>{"A"}
                                      : std::vector<std::string>{"A", "B"}));
    }
}

}  // namespace
