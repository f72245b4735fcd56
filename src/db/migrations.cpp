#include "db/migrations.h"

#include <array>
#include <cstdio>

#include "db/app_meta.h"
#include "db/sqlite.h"

namespace db {
namespace {

// The rate text cut out of a description such as "IVA 5,5 % sui lavori": from the fifth
// character up to the first "%", trimmed.
#define TM_IVA_CUT "TRIM(SUBSTR(descrizione, 5, INSTR(descrizione,'%') - 5))"

// M36 fills the rate only when the cut text is a plain number (digits, at most one decimal point
// or comma, a digit at each end: ^[0-9]+([.,][0-9]+)?$). CAST would read "abc" as 0 and "5x" as
// 5, and a 0 % rate would later make the quadro economico overwrite the amount the user typed;
// such rows keep a null rate. SQLite has no regular expressions, so the test is made of GLOBs.
// clang-format off
constexpr std::string_view kM36 =
    "UPDATE qe_somme SET iva_pct = CAST(REPLACE(" TM_IVA_CUT ", ',', '.') AS REAL)\n"
    "WHERE iva_pct IS NULL\n"
    "AND descrizione LIKE 'IVA %sui lavori'\n"
    "AND INSTR(descrizione,'%') > 5\n"
    "AND " TM_IVA_CUT " GLOB '[0-9]*'\n"
    "AND " TM_IVA_CUT " GLOB '*[0-9]'\n"
    "AND " TM_IVA_CUT " NOT GLOB '*[^0-9.,]*'\n"
    "AND LENGTH(" TM_IVA_CUT ") - LENGTH(REPLACE(REPLACE(" TM_IVA_CUT ", '.', ''), ',', '')) <= 1";
// clang-format on

#undef TM_IVA_CUT

// Patterns A, B and C of the Part are written out in full.
constexpr std::array<Migration, 91> kMigrations = {{
    {1, "ALTER TABLE righe_computo ADD COLUMN capitolo TEXT"},
    {2, "ALTER TABLE righe_computo ADD COLUMN sicurezza INTEGER NOT NULL DEFAULT 0"},
    {3, "ALTER TABLE righe_computo ADD COLUMN incidenza_mdo REAL NOT NULL DEFAULT 0"},
    {4, "ALTER TABLE voci_prezzo ADD COLUMN incidenza_mdo REAL NOT NULL DEFAULT 0"},
    {5, "ALTER TABLE voci_prezzo ADD COLUMN introduzione TEXT"},
    {6, "ALTER TABLE voci_prezzo ADD COLUMN tol INTEGER"},
    {7, "ALTER TABLE voci_prezzo ADD COLUMN analisi_id TEXT"},
    {8, "ALTER TABLE analisi ADD COLUMN prezzario_id TEXT"},
    {9, "CREATE INDEX IF NOT EXISTS idx_analisi_prezzario ON analisi(prezzario_id)"},
    {10, "ALTER TABLE righe_computo ADD COLUMN tol INTEGER"},
    {11, "ALTER TABLE righe_computo ADD COLUMN quota_rifiuti REAL"},
    {12, "ALTER TABLE righe_computo ADD COLUMN sic_voce TEXT"},
    {13, "ALTER TABLE indici_tol ADD COLUMN fonte TEXT NOT NULL DEFAULT 'istat'"},
    {14, "ALTER TABLE prezzari ADD COLUMN editable INTEGER NOT NULL DEFAULT 0"},
    {15, "ALTER TABLE prezzari ADD COLUMN listino_id TEXT"},
    {16, "ALTER TABLE preventivi ADD COLUMN sede_conclusione TEXT NOT NULL DEFAULT ''"},
    {17, "ALTER TABLE preventivi ADD COLUMN inizio_anticipato INTEGER NOT NULL DEFAULT 0"},
    {18, "ALTER TABLE prezzari ADD COLUMN edizione TEXT"},
    {19, "ALTER TABLE prezzari ADD COLUMN revisione INTEGER"},
    {20, "ALTER TABLE prezzari ADD COLUMN valido_fino TEXT"},
    {21, "ALTER TABLE prezzari ADD COLUMN proroga_atto TEXT"},
    {22, "ALTER TABLE projects ADD COLUMN ente TEXT"},
    {23, "ALTER TABLE projects ADD COLUMN oggetto TEXT"},
    {24, "ALTER TABLE projects ADD COLUMN cup TEXT"},
    {25, "ALTER TABLE projects ADD COLUMN cig TEXT"},
    {26, "ALTER TABLE projects ADD COLUMN rup TEXT"},
    {27, "ALTER TABLE projects ADD COLUMN tecnico TEXT"},
    {28, "ALTER TABLE project_prezzari ADD COLUMN ordine INTEGER NOT NULL DEFAULT 0"},
    {29, "ALTER TABLE righe_computo ADD COLUMN iva REAL NOT NULL DEFAULT 22.0"},
    {30, "ALTER TABLE computi ADD COLUMN nel_qe INTEGER NOT NULL DEFAULT 1"},
    {31, "ALTER TABLE computi ADD COLUMN a_corpo INTEGER NOT NULL DEFAULT 0"},
    {32, "ALTER TABLE projects ADD COLUMN split_payment INTEGER NOT NULL DEFAULT 0"},
    {33, "ALTER TABLE allegati ADD COLUMN voce TEXT NOT NULL DEFAULT ''"},
    {34, "ALTER TABLE computi ADD COLUMN semplificata INTEGER NOT NULL DEFAULT 0"},
    {35, "ALTER TABLE qe_somme ADD COLUMN iva_pct REAL"},
    {36, kM36},
    {37, "ALTER TABLE projects ADD COLUMN doc_lang TEXT"},
    {38, "ALTER TABLE projects ADD COLUMN profilo TEXT NOT NULL DEFAULT 'it'"},
    {39, "ALTER TABLE projects ADD COLUMN avvio_procedura TEXT"},
    {40, "ALTER TABLE projects ADD COLUMN mese_aggiudicazione TEXT"},
    {41, "ALTER TABLE projects ADD COLUMN metodologia_revisione TEXT NOT NULL DEFAULT 'B'"},
    {42, "ALTER TABLE projects ADD COLUMN anticipazione_pct REAL NOT NULL DEFAULT 0"},
    {43, "ALTER TABLE projects ADD COLUMN garanzia_importo REAL NOT NULL DEFAULT 0"},
    {44, "ALTER TABLE projects ADD COLUMN esecutore TEXT"},
    {45, "ALTER TABLE projects ADD COLUMN pnrr INTEGER NOT NULL DEFAULT 0"},
    {46, "ALTER TABLE sal ADD COLUMN recupero_sospeso INTEGER NOT NULL DEFAULT 0"},
    {47, "ALTER TABLE sal ADD COLUMN partite INTEGER NOT NULL DEFAULT 1"},
    {48, "ALTER TABLE dl_atti ADD COLUMN importo REAL NOT NULL DEFAULT 0"},
    {49, "ALTER TABLE dl_atti ADD COLUMN sosp_stato TEXT NOT NULL DEFAULT ''"},
    {50, "ALTER TABLE dl_atti ADD COLUMN sosp_consistenza TEXT NOT NULL DEFAULT ''"},
    {51, "ALTER TABLE dl_atti ADD COLUMN sin_denuncia TEXT"},
    {52, "ALTER TABLE dl_atti ADD COLUMN sin_stato TEXT NOT NULL DEFAULT ''"},
    {53, "ALTER TABLE dl_atti ADD COLUMN sin_cause TEXT NOT NULL DEFAULT ''"},
    {54, "ALTER TABLE dl_atti ADD COLUMN sin_negligenza TEXT NOT NULL DEFAULT ''"},
    {55, "ALTER TABLE dl_atti ADD COLUMN sin_regole TEXT NOT NULL DEFAULT ''"},
    {56, "ALTER TABLE dl_atti ADD COLUMN sin_cautele TEXT NOT NULL DEFAULT ''"},
    {57, "ALTER TABLE dl_atti ADD COLUMN ris_termine TEXT"},
    {58, "ALTER TABLE dl_atti ADD COLUMN ris_stima TEXT NOT NULL DEFAULT ''"},
    {59, "ALTER TABLE dl_atti ADD COLUMN ris_addebiti TEXT NOT NULL DEFAULT ''"},
    {60, "ALTER TABLE dl_atti ADD COLUMN ris_documenti TEXT NOT NULL DEFAULT ''"},
    {61, "ALTER TABLE dl_atti ADD COLUMN pro_giorni_chiesti INTEGER NOT NULL DEFAULT 0"},
    {62, "ALTER TABLE dl_atti ADD COLUMN pro_giorni_concessi INTEGER NOT NULL DEFAULT 0"},
    {63, "ALTER TABLE dl_atti ADD COLUMN pro_determina TEXT"},
    {64, "ALTER TABLE dl_atti ADD COLUMN pro_esito TEXT NOT NULL DEFAULT ''"},
    {65, "ALTER TABLE dl_atti ADD COLUMN ria_fatto TEXT NOT NULL DEFAULT ''"},
    {66, "ALTER TABLE dl_atti ADD COLUMN ria_ragioni TEXT NOT NULL DEFAULT ''"},
    {67, "ALTER TABLE dl_atti ADD COLUMN ria_atto TEXT NOT NULL DEFAULT ''"},
    {68, "ALTER TABLE dl_atti ADD COLUMN ria_maggiori_oneri REAL NOT NULL DEFAULT 0"},
    {69, "ALTER TABLE dl_atti ADD COLUMN ria_danni REAL NOT NULL DEFAULT 0"},
    {70, "ALTER TABLE dl_atti ADD COLUMN ria_altro REAL NOT NULL DEFAULT 0"},
    {71, "ALTER TABLE certificati ADD COLUMN penale_mille REAL NOT NULL DEFAULT 0"},
    {72, "ALTER TABLE projects ADD COLUMN ritenuta_pct REAL"},
    {73, "ALTER TABLE projects ADD COLUMN ritenuta_rif TEXT"},
    // The statement a payment certificate was printed for: what it printed must not change.
    {74, "ALTER TABLE documenti_emessi ADD COLUMN sal_numero INTEGER"},
    // What a payment certificate printed from its project: its reprints print it again.
    {75, "ALTER TABLE documenti_emessi ADD COLUMN stampa TEXT"},
    // The tender discount of the contract; older files have none.
    {76, "ALTER TABLE projects ADD COLUMN ribasso_pct REAL NOT NULL DEFAULT 0"},
    {77, "ALTER TABLE projects ADD COLUMN manodopera_senza_ribasso INTEGER NOT NULL DEFAULT 0"},
    // The statement a payment certificate was printed for, by identity: a statement deleted and
    // made again under the same number, within the same second, is another statement.
    {78, "ALTER TABLE documenti_emessi ADD COLUMN sal_id TEXT"},
    // Certificates recorded before the register kept the statement's identity: the statement
    // of their number (without one, the last of the bill) that was there when they were
    // recorded, the only tie those rows allow.
    {79, kCertificatiAlSal},
    // A paper a restore brought back into the register because the copy, made before it, did
    // not hold it: the copy's moment.
    {80, "ALTER TABLE documenti_emessi ADD COLUMN dopo_copia TEXT"},
    // The contract bill a perizia di variante varies: its statements carry the contract's on.
    {81, "ALTER TABLE computi ADD COLUMN computo_variato_id TEXT"},
    // The contract bill's row a variant's row was copied from: its executed quantity goes on.
    {82, "ALTER TABLE righe_computo ADD COLUMN origine_id TEXT"},
    // A previous statement's row finds the variant's row copied from its bill row by this index:
    // read row by row without it, a statement of 10,000 rows took 45 s to make.
    {83,
     "CREATE INDEX IF NOT EXISTS idx_righe_computo_origine ON righe_computo(origine_id, "
     "computo_id) WHERE origine_id IS NOT NULL"},
    // The bills that form the contract of a project: one numbering of statements runs over them.
    {84, "ALTER TABLE computi ADD COLUMN contratto INTEGER NOT NULL DEFAULT 0"},
    // A bill that already holds statements is a contract bill, and so is every variant made
    // from it.
    {85,
     "WITH RECURSIVE seguito(id) AS (SELECT DISTINCT computo_id FROM sal UNION SELECT c.id FROM "
     "computi c JOIN seguito k ON c.computo_variato_id = k.id) UPDATE computi SET contratto = 1 "
     "WHERE id IN seguito"},
    // A statement of the whole contract (every contract bill and the day-work); older ones cover
    // the bill they were made from alone.
    {86, "ALTER TABLE sal ADD COLUMN contratto INTEGER NOT NULL DEFAULT 0"},
    // The kind of the bill a statement row comes from; none in older statements, whose rows all
    // take their statement's bill's kind.
    {87, "ALTER TABLE sal_righe ADD COLUMN a_corpo INTEGER"},
    // The statement that booked a day-work list; none while it waits for one.
    {88, "ALTER TABLE liste_economia ADD COLUMN sal_id TEXT"},
    // The works-accounting rule for day-work: overheads on the tariff and profit on both.
    {89, "ALTER TABLE projects ADD COLUMN economia_spese_generali_pct REAL NOT NULL DEFAULT 15"},
    {90, "ALTER TABLE projects ADD COLUMN economia_utile_pct REAL NOT NULL DEFAULT 10"},
    // The book's lines are summed from an index that holds their factors
    // (`idx_libretto_misure_somme`); the narrower one it replaces only cost writes.
    {91, "DROP INDEX IF EXISTS idx_libretto_misure_riga"},
}};

// Runs one statement whose failure is expected when its column or object exists already: that
// failure is silent, any other is written to standard error under `label`.
void run_tolerant(sqlite3* conn, std::string_view sql, const std::string& label) {
    auto done = exec(conn, sql);
    if (done || is_already_there(done.error().cause)) return;
    std::fprintf(stderr, "%s non applicata: %s\n", label.c_str(),
                 format_app_error(done.error()).c_str());
}

constexpr std::string_view kCodiceNormVersion = "5";
constexpr std::string_view kIndiceAnalisiVersion = "1";

// The marks are stored with the Part's own upsert, a value bound as ?1.
Status store_mark(sqlite3* conn, std::string_view sql, std::string_view value) {
    auto stmt = TRY(Statement::prepare(conn, sql));
    stmt.bind(1, value);
    return stmt.run();
}

}  // namespace

std::span<const Migration> migrations() {
    return kMigrations;
}

bool is_already_there(std::string_view message) {
    return message.find("duplicate column name") != std::string_view::npos ||
           message.find("already exists") != std::string_view::npos;
}

void run_migrations(sqlite3* conn) {
    for (const Migration& m : kMigrations)
        run_tolerant(conn, m.sql, "migrazione M" + std::to_string(m.number));
}

std::string codice_norm_expression(std::string_view c) {
    std::string expr = "coalesce(" + std::string(c) + ",'')";
    for (std::string_view ch : {".", " ", "-", "/", "_"})
        expr = "replace(" + expr + ",'" + std::string(ch) + "','')";
    return "lower(" + expr + ")";
}

Status codice_norm_upkeep(sqlite3* conn) {
    // 1. The mark must be exactly "5"; "05", "5 " or "4" run the stage again.
    auto version = TRY(get_meta(conn, "codice_norm_version"));
    if (version && *version == kCodiceNormVersion) return {};

    // 2. Older files had codice_norm as a generated column (hidden 2 = virtual, 3 = stored):
    // a generated column cannot be filled, so it goes with its index.
    {
        auto stmt = TRY(Statement::prepare(
            conn, "SELECT hidden FROM pragma_table_xinfo('voci_prezzo') WHERE name='codice_norm'"));
        bool generated = false;
        if (TRY(stmt.step())) generated = sqlite3_column_int64(stmt.get(), 0) >= 2;
        if (generated) {
            stmt = Statement();  // a pending read would stop the column from being dropped
            TRY(exec(conn, "DROP INDEX IF EXISTS idx_voci_codice_norm"));
            TRY(exec(conn, "ALTER TABLE voci_prezzo DROP COLUMN codice_norm"));
        }
    }

    // 3. The two plain columns; on every file but the oldest they are there already.
    run_tolerant(conn, "ALTER TABLE voci_prezzo ADD COLUMN codice_norm TEXT",
                 "migrazione codice_norm");
    run_tolerant(conn, "ALTER TABLE voci_prezzo ADD COLUMN codice_norm_nz TEXT",
                 "migrazione codice_norm_nz");

    // 4.-6. Back-fill only the empty values: a value already present stays.
    const std::string norm = codice_norm_expression("codice");
    const std::string norm_new = codice_norm_expression("new.codice");
    TRY(exec(conn, "UPDATE voci_prezzo SET codice_norm = " + norm + " WHERE codice_norm IS NULL"));
    TRY(exec(conn,
             "UPDATE voci_prezzo SET codice_norm_nz = ltrim(codice_norm,'0') "
             "WHERE codice_norm_nz IS NULL AND codice_norm IS NOT NULL"));

    // 7. The two indexes, each holding the item's list and code beside the normalised code: a
    // short code start matching thousands of codes is ordered by list and code within the index,
    // and only the items shown are read. Those of earlier versions held the normalised code
    // alone.
    TRY(exec(conn,
             "DROP INDEX IF EXISTS idx_voci_codice_norm;\n"
             "DROP INDEX IF EXISTS idx_voci_codice_norm_nz;\n"
             "CREATE INDEX idx_voci_codice_norm ON voci_prezzo(codice_norm, prezzario_id, "
             "codice);\n"
             "CREATE INDEX idx_voci_codice_norm_nz ON voci_prezzo(codice_norm_nz, prezzario_id, "
             "codice);"));

    // 8. The two triggers, replaced whole.
    const std::string triggers =
        "DROP TRIGGER IF EXISTS voci_norm_ai;\n"
        "DROP TRIGGER IF EXISTS voci_norm_au;\n"
        "CREATE TRIGGER voci_norm_ai AFTER INSERT ON voci_prezzo\n"
        "WHEN new.codice_norm IS NULL OR new.codice_norm_nz IS NULL BEGIN\n"
        "  UPDATE voci_prezzo SET codice_norm = coalesce(new.codice_norm, " +
        norm_new +
        "),\n"
        "    codice_norm_nz = ltrim(coalesce(new.codice_norm, " +
        norm_new +
        "),'0')\n"
        "  WHERE rowid = new.rowid;\n"
        "END;\n"
        "CREATE TRIGGER voci_norm_au AFTER UPDATE OF codice ON voci_prezzo BEGIN\n"
        "  UPDATE voci_prezzo SET codice_norm = " +
        norm_new +
        ",\n"
        "    codice_norm_nz = ltrim(" +
        norm_new +
        ",'0')\n"
        "  WHERE rowid = new.rowid;\n"
        "END;";
    TRY(exec(conn, triggers));

    // 9. The mark, last.
    return store_mark(conn,
                      "INSERT INTO app_meta(key,value) VALUES('codice_norm_version',?1) "
                      "ON CONFLICT(key) DO UPDATE SET value=excluded.value",
                      kCodiceNormVersion);
}

void run_codice_norm_upkeep(sqlite3* conn) {
    if (auto done = codice_norm_upkeep(conn); !done)
        std::fprintf(stderr, "colonna codice_norm non disponibile, ricerca codici degradata: %s\n",
                     done.error().cause.c_str());
}

Status analisi_fts_upkeep(sqlite3* conn) {
    // 1. The table and its triggers, when missing (also on a file whose mark is set: a table
    // dropped by hand comes back empty, and is not rebuilt).
    TRY(exec(
        conn,
        "CREATE VIRTUAL TABLE IF NOT EXISTS analisi_fts USING fts5(\n"
        "  nome, note,\n"
        "  content='analisi', content_rowid='rowid',\n"
        "  tokenize='unicode61 remove_diacritics 2'\n"
        ");\n"
        "CREATE TRIGGER IF NOT EXISTS analisi_fts_ai AFTER INSERT ON analisi BEGIN\n"
        "  INSERT INTO analisi_fts(rowid, nome, note) VALUES (new.rowid, new.nome, new.note);\n"
        "END;\n"
        "CREATE TRIGGER IF NOT EXISTS analisi_fts_ad AFTER DELETE ON analisi BEGIN\n"
        "  INSERT INTO analisi_fts(analisi_fts, rowid, nome, note)\n"
        "  VALUES ('delete', old.rowid, old.nome, old.note);\n"
        "END;\n"
        "CREATE TRIGGER IF NOT EXISTS analisi_fts_au AFTER UPDATE ON analisi BEGIN\n"
        "  INSERT INTO analisi_fts(analisi_fts, rowid, nome, note)\n"
        "  VALUES ('delete', old.rowid, old.nome, old.note);\n"
        "  INSERT INTO analisi_fts(rowid, nome, note) VALUES (new.rowid, new.nome, new.note);\n"
        "END;"));

    // 2. The mark must be exactly "1".
    auto mark = TRY(get_meta(conn, "indice_analisi"));
    if (mark && *mark == kIndiceAnalisiVersion) return {};

    // 3.-4. Rebuild from the content table, then the mark.
    TRY(exec(conn, "INSERT INTO analisi_fts(analisi_fts) VALUES('rebuild')"));
    return store_mark(conn,
                      "INSERT INTO app_meta(key,value) VALUES('indice_analisi',?1) "
                      "ON CONFLICT(key) DO UPDATE SET value=excluded.value",
                      kIndiceAnalisiVersion);
}

void run_analisi_fts_upkeep(sqlite3* conn) {
    if (auto done = analisi_fts_upkeep(conn); !done)
        std::fprintf(stderr, "indice delle analisi non disponibile, ricerca degradata: %s\n",
                     format_app_error(done.error()).c_str());
}

}  // namespace db
