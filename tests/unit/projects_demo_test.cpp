/*
 * Builds the sample project through the create_demo_data command on a fresh temporary backend and
 * checks what it leaves in the database and in the allegati folder. One test pins down counts,
 * quantities, amounts and the stored attachment; another runs the command twice to see what is
 * duplicated and what is shared. The last two make a step fail: a folder that cannot be created
 * costs the sample its attachment, while a refused insert undoes the whole sample. Query results
 * are compared as plain text through rows(), so a change in the sample's content must be matched
 * by the literals here.
 */
#include "commands/projects_demo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "backup/allegati_files.h"
#include "command_test_support.h"

namespace {

using cmdtest::Backend;
namespace fs = std::filesystem;

// Gives one line per row, columns joined by "|" and each line ended by a newline, so an empty
// result is an empty string. It reads on the app's own connection, which lets the queries call
// imp(), a function SQLite does not have built in. The lock lasts until the return and is free
// again for the caller's next command.
std::string rows(Backend& b, const std::string& sql) {
    DbLock lock(*b.app.db);
    std::string out;
    for (const std::string& row : dbtest::query_rows(lock.conn(), sql)) out += row + "\n";
    return out;
}

// The totals and the detailed lists below must agree: the 10 rows are 4 + 1 + 5 over the three
// bills, and the 4 measurement lines belong to two rows of the first bill. Most lists sort by
// posizione, since without ORDER BY SQLite promises no row order.
TEST(DemoData, FirstSampleHasEveryCountQuantityAndAmount) {
    Backend b;
    const Json project = b.ok_json("create_demo_data");
    EXPECT_EQ(project["name"], "Esempio — Ristrutturazione Via Roma 12");
    EXPECT_EQ(project["status"], "in_corso");
    EXPECT_EQ(project["cup"], "F89D2100028001");
    const std::string p = project["id"];

    // The text goes straight after "SELECT COUNT(*) FROM ", so an entry may carry a WHERE clause
    // after the table name, as the one for prezzari does.
    struct Count {
        const char* table;
        long long expected;
    };
    for (const Count& c : {Count{"projects", 1},
                           Count{"computi", 3},
                           Count{"righe_computo", 10},
                           Count{"misure", 4},
                           Count{"analisi", 1},
                           Count{"analisi_componenti", 3},
                           Count{"prezzari WHERE nome='Prezzario Demo' AND editable=0", 1},
                           Count{"voci_prezzo", 5},
                           Count{"project_prezzari", 1},
                           Count{"relazioni", 2},
                           Count{"manutenzione_piani", 1},
                           Count{"manutenzione_schede", 1},
                           Count{"qe_somme", 3},
                           Count{"sal", 1},
                           Count{"sal_righe", 4},
                           Count{"dl_atti", 2},
                           Count{"liste_economia", 1},
                           Count{"voci_economia", 3},
                           Count{"ferri_liste", 1},
                           Count{"ferri_voci", 3},
                           Count{"preventivi", 1},
                           Count{"preventivo_voci", 4},
                           Count{"rubrica_anagrafiche", 2},
                           Count{"allegati", 1}})
        EXPECT_EQ(b.query_int(std::string("SELECT COUNT(*) FROM ") + c.table), c.expected)
            << c.table;

    // Bills: title, position, nel_qe and the number of rows.
    EXPECT_EQ(rows(b,
                   "SELECT c.titolo, c.posizione, c.nel_qe, COUNT(r.id) FROM computi c "
                   "LEFT JOIN righe_computo r ON r.computo_id=c.id GROUP BY c.id "
                   "ORDER BY c.posizione"),
              "Opere edili|0|1|4\nImpianti|1|1|1\nOpere edili — Variante|2|0|5\n");
    // Rows of A and B with their recomputed quantities (3 decimals, as shown) and labour shares.
    EXPECT_EQ(rows(b,
                   "SELECT r.codice, r.posizione, printf('%.3f', r.qty), r.incidenza_mdo, "
                   "r.sicurezza FROM righe_computo r JOIN computi c ON c.id=r.computo_id "
                   "WHERE c.posizione<2 ORDER BY r.posizione"),
              "01.A02.010|0|45.000|42.0|0\n01.A02.020|1|31.820|0.0|0\n"
              "02.B05.110|2|20.520|0.0|0\nSIC.01|3|1.000|0.0|1\nIM.04.010|4|24.000|55.0|0\n");
    // Positions run on from one row to the next instead of restarting: 0 and 1 belong to
    // 01.A02.020, 2 and 3 to 02.B05.110.
    EXPECT_EQ(rows(b,
                   "SELECT m.descrizione, m.posizione, r.codice FROM misure m JOIN "
                   "righe_computo r ON r.id=m.riga_id ORDER BY m.posizione"),
              "soggiorno|0|01.A02.020\ncucina|1|01.A02.020\nparete divisoria|2|02.B05.110\n"
              "parete bagno|3|02.B05.110\n");
    // The variant: R1 plus 8, the rest as they were, no measurement lines, no labour share.
    EXPECT_EQ(rows(b,
                   "SELECT r.codice, printf('%.3f', r.qty), r.incidenza_mdo, length(r.id), "
                   "(SELECT COUNT(*) FROM misure m WHERE m.riga_id=r.id) FROM righe_computo r "
                   "JOIN computi c ON c.id=r.computo_id WHERE c.posizione=2 "
                   "ORDER BY r.posizione"),
              "01.A02.010|53.000|0.0|32|0\n01.A02.020|31.820|0.0|32|0\n"
              "02.B05.110|20.520|0.0|32|0\nSIC.01|1.000|0.0|32|0\n03.C10.005|26.500|0.0|36|0\n");
    // The progress statement: executed quantities, amounts and total.
    EXPECT_EQ(rows(b,
                   "SELECT qta_eseguita, printf('%.2f', imp(qta_eseguita, prezzo)) "
                   "FROM sal_righe ORDER BY posizione"),
              "45.0|562.50\n15.91|155.92\n10.26|492.48\n0.5|900.00\n");
    // Sums the amounts of the four rows above: 562.50 + 155.92 + 492.48 + 900.00 = 2110.90.
    EXPECT_EQ(rows(b, "SELECT printf('%.2f', SUM(imp(qta_eseguita, prezzo))) FROM sal_righe"),
              "2110.90\n");
    // The date is compared inside SQLite and comes back as 1, so the expected text holds on
    // whatever day the test runs. date('now') is in UTC, not local time.
    EXPECT_EQ(rows(b, "SELECT numero, data = date('now','-14 days') FROM sal"), "1|1\n");

    // The stored sheet: 239 bytes, named by its content.
    const std::string file = sha256_hex(demo_scheda_tecnica()) + ".txt";
    // The size is in bytes, not characters. The same 239 must come back as dimensione in the table
    // and as the length of the file on disk.
    EXPECT_EQ(demo_scheda_tecnica().size(), 239u);
    EXPECT_EQ(rows(b, "SELECT nome, file, dimensione, categoria FROM allegati"),
              "Scheda tecnica pittura.txt|" + file + "|239|Schede tecniche\n");
    EXPECT_EQ(fs::file_size(b.app.paths.data_dir / "allegati" / file), 239u);
}

// Rows are doubled for each sample, price list and address book included, while the two
// attachments point to one file: its name is the hash of its content, so equal content gives an
// equal name.
TEST(DemoData, SecondSampleIsIndependentAndSharesTheStoredFile) {
    Backend b;
    const Json first = b.ok_json("create_demo_data");
    const fs::path folder = b.app.paths.data_dir / "allegati";
    // Taking the first entry is enough because the folder holds a single file at this point.
    // Dereferencing the iterator of an empty folder would be undefined, so this relies on the
    // first sample having stored its sheet.
    const auto written = fs::last_write_time(*fs::directory_iterator(folder));
    const Json second = b.ok_json("create_demo_data");
    EXPECT_NE(first["id"], second["id"]);
    EXPECT_EQ(first["name"], second["name"]);
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM projects"), 2);
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM prezzari WHERE nome='Prezzario Demo'"), 2);
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM analisi"), 2);
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM rubrica_anagrafiche"), 4);
    EXPECT_EQ(b.query_int("SELECT COUNT(DISTINCT file) FROM allegati"), 1);
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM allegati"), 2);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    EXPECT_EQ(fs::last_write_time(*fs::directory_iterator(folder)), written);  // not rewritten
}

// A failed attachment is tolerated: the command still answers with a project and the attachment
// row is left out, so no row refers to a file that was not written.
TEST(DemoData, WithoutAnAttachmentsFolderTheSampleHasNoAttachment) {
    Backend b;
    // A file where the folder should be: the folder cannot be created.
    { std::ofstream(b.app.paths.data_dir / "allegati") << "x"; }
    const Json project = b.ok_json("create_demo_data");
    EXPECT_TRUE(project.contains("id"));
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM allegati"), 0);
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM relazioni"), 2);  // the steps after it ran
}

// Triggers make a chosen insert fail inside SQLite, which exercises the rollback without touching
// the command. The database starts empty, so a count of 0 afterwards means that nothing was left
// behind.
TEST(DemoData, AFailureLeavesNothingOfTheSample) {
    Backend b;
    // The fourth measurement line is refused: nothing of the sample may remain.
    b.exec(
        "CREATE TRIGGER stop_misura BEFORE INSERT ON misure WHEN NEW.descrizione='parete bagno' "
        "BEGIN SELECT RAISE(ABORT, 'misura rifiutata'); END;");
    EXPECT_EQ(b.error("create_demo_data"), "errore database: misura rifiutata");
    for (const char* table : {"projects", "computi", "righe_computo", "misure"})
        EXPECT_EQ(b.query_int(std::string("SELECT COUNT(*) FROM ") + table), 0) << table;
    // A failure late in the sample (the second report) rolls back the early steps too.
    b.exec(
        "DROP TRIGGER stop_misura; CREATE TRIGGER stop_relazione BEFORE INSERT ON relazioni "
        "WHEN NEW.posizione=1 BEGIN SELECT RAISE(ABORT, 'relazione rifiutata'); END;");
    // The first trigger had to be dropped, or the sample would stop again at the measurement line
    // and not reach the reports. The condition posizione=1 lets the first report in and refuses
    // the second.
    EXPECT_EQ(b.error("create_demo_data"), "errore database: relazione rifiutata");
    for (const char* table : {"projects", "analisi", "voci_prezzo", "rubrica_anagrafiche", "sal"})
        EXPECT_EQ(b.query_int(std::string("SELECT COUNT(*) FROM ") + table), 0) << table;
}

}  // namespace
