#include "commands/projects_aliquote.h"

#include <gtest/gtest.h>

#include <string>

#include "command_test_support.h"

namespace {

using cmdtest::Backend;

// A project at 22 % with a bill in the quadro economico and a variant kept out of it. Every row
// carries its rate explicitly (the column has no NULLs).
void make_project(Backend& b) {
    b.exec(R"SQL(
        INSERT INTO projects (id, name, iva_default, created_at, updated_at)
            VALUES ('p', 'P', 22, 't', 't'), ('vuoto', 'V', 22, 't', 't');
        INSERT INTO computi (id, project_id, titolo, nel_qe) VALUES
            ('qe', 'p', 'Nel QE', 1), ('fuori', 'p', 'Variante', 0), ('vuoto-c', 'vuoto', 'X', 0);
        INSERT INTO righe_computo (id, computo_id, descrizione, qty, prezzo_unitario, iva) VALUES
            ('a', 'qe', 'opere', 10, 100, 22),
            ('b', 'qe', 'arredi', 2, 250, 10),
            ('c', 'qe', 'debito', 1, 80, 4),
            ('d', 'qe', 'credito', -1, 80, 4),
            ('e', 'qe', 'decimi', 1, 0.1, 5),
            ('f', 'qe', 'ventesimi', 1, 0.2, 5),
            ('g', 'qe', 'arrotondato', 3, 0.335, 21.9995),
            ('h', 'fuori', 'variante', 1, 999, 22),
            ('i', 'fuori', 'solo fuori', 1, 50, 7),
            ('l', 'vuoto-c', 'fuori', 1, 50, 22);
    )SQL");
}

TEST(Aliquote, TaxableAmountPerRateOfTheBillsInTheQuadro) {
    Backend b;
    make_project(b);
    // 4 % cancels out and is left out; 21.9995 is its own rate (grouped by exact value); each
    // row's amount is rounded to cents first (3 × 0.335 = 1.005 → 1.01); the variant counts
    // nowhere; 0.1 + 0.2 comes back as 0.3.
    EXPECT_EQ(b.ok("aliquote_del_progetto", R"({"projectId":"p"})"),
              "[[5.0,0.3],[10.0,500.0],[21.9995,1.01],[22.0,1000.0]]");
}

TEST(Aliquote, NothingToCountIsAnEmptyList) {
    Backend b;
    make_project(b);
    for (const char* project : {"vuoto", "nessuno"})
        EXPECT_EQ(b.ok("aliquote_del_progetto", Json{{"projectId", project}}.dump()), "[]")
            << project;
    EXPECT_EQ(b.error("aliquote_del_progetto", R"({"projectId":1})"),
              "invalid args `projectId` for command `aliquote_del_progetto`: invalid type: integer "
              "`1`, expected a string");
}

}  // namespace
