// Helpers shared by the database tests: a temporary folder, one-value queries, the column names
// of a table, and an archive of an older schema built from the schema Parts' Origin columns.
#pragma once

#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "db/sqlite.h"

namespace dbtest {

// A fresh folder under the system's temporary folder (or under `base`), removed with everything
// in it.
class TempDir {
  public:
    // The name joins the process id with a number from random_device, so test programs running
    // side by side, and several folders within one program, get different names.
    // create_directories makes missing parents of `base` as well. It does not complain about a
    // folder that already exists, so the name alone keeps two tests apart.
    explicit TempDir(const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
        std::random_device device;
        path_ = base /
                ("tarvomelin-test-" + std::to_string(::getpid()) + "-" + std::to_string(device()));
        std::filesystem::create_directories(path_);
    }
    // The error_code overload keeps a failed removal from throwing: a destructor is noexcept by
    // default, so an exception here would end the whole test program. A failure is dropped and the
    // folder stays behind. Declare the TempDir before objects that keep files open in it, because
    // locals are destroyed in reverse order and the folder then goes last.
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // One object owns one folder. With a copy, the first of the two to be destroyed would remove
    // the folder while the other still hands out paths into it. The deleted copy operations also
    // keep the compiler from declaring move operations.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    // Only joins the names and creates nothing on disk. The name may have several levels, such as
    // "a/b/c", whose folders the caller must make. An absolute name would replace the folder
    // altogether, by the rules of std::filesystem::path.
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

// Turns a failed result into an exception, so a broken setup statement ends the test there instead
// of showing up later as a puzzling value. The text may hold several statements: write_old_archive
// passes a whole schema. The SQL is added to the message because the cause alone does not tell
// which script failed.
inline void exec_or_throw(sqlite3* conn, const std::string& sql) {
    if (auto done = db::exec(conn, sql); !done)
        throw std::runtime_error("SQL failed: " + done.error().cause + "\n" + sql);
}

// The first column of the first row as text; none for no row or NULL.
inline std::optional<std::string> query_text(sqlite3* conn, const std::string& sql) {
    auto stmt = db::Statement::prepare(conn, sql);
    if (!stmt) throw std::runtime_error("prepare failed: " + stmt.error().cause + "\n" + sql);
    // step() answers on two levels: the outer result tells whether the step failed, the inner
    // value whether it reached a row. The outer one must be tested first, since it can be
    // dereferenced only on success.
    auto row = stmt->step();
    if (!row) throw std::runtime_error("step failed: " + row.error().cause + "\n" + sql);
    // The row test comes first because the column functions may be called only while the statement
    // stands on a row. No row and NULL give the same empty answer here, so a test that must tell
    // them apart needs query_rows or a COUNT.
    if (!*row || sqlite3_column_type(stmt->get(), 0) == SQLITE_NULL) return std::nullopt;
    // The text belongs to the statement and dies with it at the return, hence the copy into a
    // string. SQLite converts numbers to text, so an integer 42 reads as "42". The copy ends at
    // the first zero byte.
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt->get(), 0)));
}

// No row is an error here, unlike in query_text. A NULL is not: SQLite reads it as 0, so the
// answer 0 can mean either. A real loses its fraction, so 2.9 gives 2.
inline long long query_int(sqlite3* conn, const std::string& sql) {
    auto stmt = db::Statement::prepare(conn, sql);
    if (!stmt) throw std::runtime_error("prepare failed: " + stmt.error().cause + "\n" + sql);
    auto row = stmt->step();
    // A failed step and an empty result share this message, which does not carry the SQLite cause.
    if (!row || !*row) throw std::runtime_error("no row: " + sql);
    return sqlite3_column_int64(stmt->get(), 0);
}

inline std::optional<double> query_real(sqlite3* conn, const std::string& sql) {
    auto stmt = db::Statement::prepare(conn, sql);
    if (!stmt) throw std::runtime_error("prepare failed: " + stmt.error().cause + "\n" + sql);
    auto row = stmt->step();
    if (!row || !*row) throw std::runtime_error("no row: " + sql);
    // The type is asked before the value because sqlite3_column_double gives 0.0 for NULL, which
    // could not be told from a stored zero. A missing row has already thrown, so an empty answer
    // here means NULL and nothing else.
    if (sqlite3_column_type(stmt->get(), 0) == SQLITE_NULL) return std::nullopt;
    return sqlite3_column_double(stmt->get(), 0);
}

// Every row of a query, its columns joined by "|" (NULL written as "NULL").
inline std::vector<std::string> query_rows(sqlite3* conn, const std::string& sql) {
    auto stmt = db::Statement::prepare(conn, sql);
    if (!stmt) throw std::runtime_error("prepare failed: " + stmt.error().cause + "\n" + sql);
    std::vector<std::string> rows;
    // Rows come in the order the query yields them, so a test that compares the whole list needs
    // an ORDER BY when the order matters. A step that fails midway throws away the rows read so
    // far.
    for (;;) {
        auto row = stmt->step();
        if (!row) throw std::runtime_error("step failed: " + row.error().cause + "\n" + sql);
        if (!*row) break;
        std::string line;
        for (int i = 0; i < stmt->column_count(); ++i) {
            // The separator goes before each column but the first, so a query of one column gives
            // bare values; column_names counts on that.
            if (i) line += "|";
            // SQLite returns a null pointer for NULL but a valid pointer for an empty string, so
            // the two stay apart: the row (1, NULL, '') becomes "1|NULL|". Nothing is escaped, so
            // a text "NULL" or a value holding "|" looks the same as the real thing.
            const auto* text = sqlite3_column_text(stmt->get(), i);
            line += text ? reinterpret_cast<const char*>(text) : "NULL";
        }
        rows.push_back(line);
    }
    return rows;
}

inline std::set<std::string> column_names(sqlite3* conn, const std::string& table) {
    // table_xinfo also lists generated columns, which table_info leaves out; without it
    // `codice_norm` of the old `voci_prezzo` would seem to be missing. The table name is pasted
    // between quotes, so it must not contain a single quote. An unknown table gives an empty set
    // and no error.
    auto rows = query_rows(conn, "SELECT name FROM pragma_table_xinfo('" + table + "')");
    return {rows.begin(), rows.end()};
}

inline bool object_exists(sqlite3* conn, const std::string& type, const std::string& name) {
    // COUNT yields a row even when nothing matches, so a missing object gives false and does not
    // run into the "no row" exception of query_int. The comparison is case-sensitive, with `type`
    // being "table", "index", "trigger" or "view".
    return query_int(conn, "SELECT COUNT(*) FROM sqlite_master WHERE type='" + type +
                               "' AND name='" + name + "'") == 1;
}

// An archive as an earlier version of the program left it: the tables that later gained
// columns have only the columns that were never added by a migration (no "also M<n>" column,
// no M<n> column), `voci_prezzo`.`codice_norm` is a generated column with its index, the VAT
// sums of the quadro economico are plain rows, and the single item index `voci_fts` with its
// three triggers is still there. The other tables did not exist yet.
inline const char* old_schema_sql() {
    // The order of the script matters. Parent rows come before the rows that refer to them, so it
    // also runs with foreign keys enforced. The triggers exist before the first item is inserted,
    // so `voci_ai` puts v1 and v2 into `voci_fts`. For v1 `codice_norm` is "01a/02-3": dots and
    // blanks go, slash and dash stay; for v2 the NULL code becomes an empty string. Row r1 is
    // worth 2 x 12.5 = 25, and 22% of that is the 5.5 of q1. The other sums hold a decimal comma,
    // no VAT, and a rate that is no number.
    return R"SQL(
CREATE TABLE projects (
    id TEXT PRIMARY KEY, name TEXT NOT NULL, client TEXT, location TEXT,
    iva_default REAL NOT NULL DEFAULT 22.0, status TEXT NOT NULL DEFAULT 'bozza',
    archived INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL, updated_at TEXT NOT NULL);
CREATE TABLE prezzari (
    id TEXT PRIMARY KEY, nome TEXT NOT NULL, fonte TEXT, anno INTEGER, regione TEXT,
    valuta TEXT NOT NULL DEFAULT 'EUR', created_at TEXT NOT NULL);
CREATE TABLE project_prezzari (
    project_id TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
    prezzario_id TEXT NOT NULL REFERENCES prezzari(id) ON DELETE CASCADE,
    PRIMARY KEY (project_id, prezzario_id));
CREATE TABLE voci_prezzo (
    id TEXT PRIMARY KEY, prezzario_id TEXT NOT NULL REFERENCES prezzari(id) ON DELETE CASCADE,
    codice TEXT, descrizione TEXT NOT NULL, um TEXT, prezzo REAL NOT NULL DEFAULT 0,
    capitolo TEXT, categoria TEXT,
    codice_norm TEXT GENERATED ALWAYS AS (lower(replace(replace(coalesce(codice,''),'.',''),' ',''))) VIRTUAL);
CREATE INDEX idx_voci_prezzario ON voci_prezzo(prezzario_id);
CREATE INDEX idx_voci_codice ON voci_prezzo(codice);
CREATE INDEX idx_voci_codice_norm ON voci_prezzo(codice_norm);
CREATE TABLE computi (
    id TEXT PRIMARY KEY, project_id TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
    titolo TEXT NOT NULL, fase TEXT, posizione INTEGER NOT NULL DEFAULT 0);
CREATE TABLE righe_computo (
    id TEXT PRIMARY KEY, computo_id TEXT NOT NULL REFERENCES computi(id) ON DELETE CASCADE,
    codice TEXT, descrizione TEXT NOT NULL, um TEXT, qty REAL NOT NULL DEFAULT 0,
    prezzo_unitario REAL NOT NULL DEFAULT 0, voce_prezzo_id TEXT,
    posizione INTEGER NOT NULL DEFAULT 0);
CREATE TABLE qe_somme (
    id TEXT PRIMARY KEY, project_id TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
    descrizione TEXT NOT NULL, importo REAL NOT NULL DEFAULT 0, posizione INTEGER NOT NULL DEFAULT 0);
CREATE TABLE app_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE analisi (
    id TEXT PRIMARY KEY, nome TEXT NOT NULL, um TEXT, note TEXT,
    spese_generali_pct REAL NOT NULL DEFAULT 0, utile_pct REAL NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL);
CREATE TABLE sal (
    id TEXT PRIMARY KEY, computo_id TEXT NOT NULL REFERENCES computi(id) ON DELETE CASCADE,
    numero INTEGER NOT NULL, data TEXT, note TEXT, created_at TEXT NOT NULL);
CREATE TABLE dl_atti (
    id TEXT PRIMARY KEY, project_id TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
    tipo TEXT NOT NULL DEFAULT 'ordine_servizio', data TEXT, oggetto TEXT NOT NULL DEFAULT '',
    corpo TEXT NOT NULL DEFAULT '', posizione INTEGER NOT NULL DEFAULT 0);
CREATE TABLE certificati (
    id TEXT PRIMARY KEY, project_id TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
    tipo TEXT NOT NULL DEFAULT 'ultimazione', data TEXT, contratto_estremi TEXT NOT NULL DEFAULT '',
    data_consegna TEXT, data_ultimazione TEXT, giorni_contratto INTEGER NOT NULL DEFAULT 0,
    giorni_proroga INTEGER NOT NULL DEFAULT 0, giorni_sospensione INTEGER NOT NULL DEFAULT 0,
    lavorazioni_residue TEXT NOT NULL DEFAULT '', termine_residue TEXT,
    importo_contratto REAL NOT NULL DEFAULT 0, importo_lavori REAL NOT NULL DEFAULT 0,
    penale_importo REAL NOT NULL DEFAULT 0, rata_saldo REAL NOT NULL DEFAULT 0,
    presenti TEXT NOT NULL DEFAULT '', note TEXT NOT NULL DEFAULT '', created_at TEXT NOT NULL);
CREATE TABLE indici_tol (
    mese TEXT NOT NULL, tol INTEGER NOT NULL, valore REAL NOT NULL, base TEXT NOT NULL DEFAULT '',
    preso_il TEXT NOT NULL, PRIMARY KEY (mese, tol));
CREATE TABLE preventivi (
    id TEXT PRIMARY KEY, project_id TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
    numero TEXT, data TEXT, oggetto TEXT NOT NULL DEFAULT '', cliente TEXT NOT NULL DEFAULT '',
    premessa TEXT NOT NULL DEFAULT '', sconto_pct REAL NOT NULL DEFAULT 0,
    iva REAL NOT NULL DEFAULT 22.0, validita_giorni INTEGER NOT NULL DEFAULT 30,
    condizioni_pagamento TEXT NOT NULL DEFAULT '', note TEXT NOT NULL DEFAULT '',
    posizione INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL);
CREATE TABLE allegati (
    id TEXT PRIMARY KEY, project_id TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
    nome TEXT NOT NULL, file TEXT NOT NULL, dimensione INTEGER NOT NULL DEFAULT 0,
    categoria TEXT NOT NULL DEFAULT '', note TEXT NOT NULL DEFAULT '',
    posizione INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL);
CREATE VIRTUAL TABLE voci_fts USING fts5(codice, descrizione, content='voci_prezzo', content_rowid='rowid');
CREATE TRIGGER voci_ai AFTER INSERT ON voci_prezzo BEGIN
  INSERT INTO voci_fts(rowid, codice, descrizione) VALUES (new.rowid, new.codice, new.descrizione);
END;
CREATE TRIGGER voci_ad AFTER DELETE ON voci_prezzo BEGIN
  INSERT INTO voci_fts(voci_fts, rowid, codice, descrizione) VALUES ('delete', old.rowid, old.codice, old.descrizione);
END;
CREATE TRIGGER voci_au AFTER UPDATE ON voci_prezzo BEGIN
  INSERT INTO voci_fts(voci_fts, rowid, codice, descrizione) VALUES ('delete', old.rowid, old.codice, old.descrizione);
  INSERT INTO voci_fts(rowid, codice, descrizione) VALUES (new.rowid, new.codice, new.descrizione);
END;

INSERT INTO projects (id, name, created_at, updated_at)
  VALUES ('p1', 'Scuola', '2023-01-01T00:00:00Z', '2023-01-01T00:00:00Z');
INSERT INTO prezzari (id, nome, fonte, created_at)
  VALUES ('11111111-2222-4333-8444-555555555555', 'Regione 2023', 'regione', '2023-01-01T00:00:00Z');
INSERT INTO project_prezzari VALUES ('p1', '11111111-2222-4333-8444-555555555555');
INSERT INTO voci_prezzo (id, prezzario_id, codice, descrizione, prezzo)
  VALUES ('v1', '11111111-2222-4333-8444-555555555555', '01.A/02-3', 'Scavo', 12.5),
         ('v2', '11111111-2222-4333-8444-555555555555', NULL, 'Senza codice', 1);
INSERT INTO computi (id, project_id, titolo) VALUES ('c1', 'p1', 'Computo');
INSERT INTO righe_computo (id, computo_id, codice, descrizione, qty, prezzo_unitario)
  VALUES ('r1', 'c1', '01.A', 'Scavo', 2, 12.5);
INSERT INTO qe_somme (id, project_id, descrizione, importo) VALUES
  ('q1', 'p1', 'IVA 22% sui lavori', 5.5),
  ('q2', 'p1', 'IVA 5,5 % sui lavori', 1),
  ('q3', 'p1', 'Spese tecniche', 100),
  ('q4', 'p1', 'IVA abc% sui lavori', 7);
INSERT INTO analisi (id, nome, note, created_at)
  VALUES ('a1', 'Muratura in mattoni pieni', 'perché sì', '2023-01-01T00:00:00Z');
INSERT INTO sal (id, computo_id, numero, created_at) VALUES ('s1', 'c1', 1, '2023-02-01T00:00:00Z');
INSERT INTO dl_atti (id, project_id) VALUES ('d1', 'p1');
INSERT INTO certificati (id, project_id, created_at) VALUES ('ce1', 'p1', '2023-03-01T00:00:00Z');
INSERT INTO indici_tol (mese, tol, valore, preso_il) VALUES ('2023-01', 1, 101.5, '2023-03-01T00:00:00Z');
INSERT INTO preventivi (id, project_id, created_at) VALUES ('pr1', 'p1', '2023-01-01T00:00:00Z');
INSERT INTO allegati (id, project_id, nome, file, created_at)
  VALUES ('al1', 'p1', 'foto.jpg', 'abc', '2023-01-01T00:00:00Z');
)SQL";
}

// Writes the old archive to `file` (which must not exist).
inline void write_old_archive(const std::filesystem::path& file) {
    auto conn = db::open_connection(file.string());
    if (!conn) throw std::runtime_error("open failed: " + conn.error().cause);
    // The CREATE statements have no IF NOT EXISTS, so a file that already has these tables makes
    // this throw at the first one.
    exec_or_throw(conn->get(), old_schema_sql());
}

}  // namespace dbtest
