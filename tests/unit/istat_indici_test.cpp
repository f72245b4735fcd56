// The ISTAT index archive through its commands on a real database file: the state and the month
// view with their keys, values by hand with every refusal, removal and emptying.
#include "istat/indici_tol.h"

#include <gtest/gtest.h>

#include "command_test_support.h"

namespace {

// Expected state answer when the archive has no rows: counts are zero, and months, base and
// timestamp are empty strings rather than null. Tests compare it as exact text, so key order
// matters too. Emptying the archive must produce the same answer.
constexpr const char* kVuoto =
    R"({"righe":0,"dal":"","al":"","mesiCompleti":0,"base":"","aggiornatoIl":""})";

// GoogleTest builds a new fixture object for each TEST_F, so rows are not passed between tests
// through `b`. Tests mix direct SQL, which sets up downloaded rows, with commands, then check both
// the command's answer and the stored rows.
class ArchivioIndici : public ::testing::Test {
  protected:
    cmdtest::Backend b;

    // One downloaded value on `base`.
    void istat(const std::string& mese, int tol, double valore,
               const std::string& base = "INDTOL_CST_2021") {
        // Writing straight to the table bypasses the commands' checks and allows a row with source
        // `istat` or an empty base. The text is concatenated unescaped, so `mese` and `base` must
        // not contain a single quote.
        b.exec("INSERT INTO indici_tol(mese, tol, valore, base, preso_il, fonte) VALUES ('" + mese +
               "', " + std::to_string(tol) + ", " + std::to_string(valore) + ", '" + base +
               "', '2026-01-01T00:00:00Z', 'istat')");
    }
    // The archive as "mese|tol|valore|base|fonte" lines, in key order.
    std::string archivio() {
        // `group_concat` over no rows gives NULL, which COALESCE turns into an empty string.
        // Values are rendered by SQLite, so a whole number such as 99 appears as `99.0` in the
        // expected lines.
        return b
            .query_text(
                "SELECT COALESCE(group_concat(r, ' '), '') FROM (SELECT mese||'|'||tol||'|'||"
                "valore||'|'||base||'|'||fonte AS r FROM indici_tol ORDER BY mese, tol)")
            .value_or("");
    }
};

// Beyond the range limits, the cases cover near misses in shape: a one-digit month, surrounding
// spaces, a letter O in place of a zero, and `+5`, which has the right length but is not two
// digits.
TEST(MeseValido, AcceptsOnlyFourDigitYears2000To2100AndMonths1To12) {
    const struct {
        const char* mese;
        bool valido;
    } cases[] = {{"2026-05", true},  {"2000-01", true},   {"2100-12", true},   {"2026-5", false},
                 {"2026/05", false}, {"1999-12", false},  {"2101-01", false},  {"2026-00", false},
                 {"2026-13", false}, {" 2026-05", false}, {"2026-05 ", false}, {"", false},
                 {"2O26-05", false}, {"2026-+5", false}};
    for (const auto& c : cases) EXPECT_EQ(is_mese_valido(c.mese), c.valido) << c.mese;
}

TEST_F(ArchivioIndici, StateAndMonthViewOfAnEmptyArchiveAndOfOneWithAnIncompleteMonth) {
    EXPECT_EQ(b.ok("indici_tol_stato"), kVuoto);
    // The view answers an unusable month with an empty, incomplete result that echoes the text,
    // whereas entering a value by hand for such a month is an error.
    EXPECT_EQ(b.ok("indici_tol_mese", R"({"mese":"2026-5"})"),
              R"({"mese":"2026-5","completo":false,"valori":[]})");

    // Rows go in from 20 down to 1, so the ascending order checked below cannot come from
    // insertion order. January gets all twenty types and is complete; February lacks type 20.
    for (int tol = 20; tol >= 1; --tol) istat("2025-01", tol, 100 + tol);
    for (int tol = 19; tol >= 1; --tol) istat("2025-02", tol, 110 + tol);
    // This older row makes the total 20 + 19 + 1 = 40 and moves `dal` back to 2024-12. Its empty
    // base must not hide the base held by the other rows.
    istat("2024-12", 5, 99.5, "");
    // The newest timestamp sits on a row in the middle of February, so `aggiornatoIl` has to be
    // the latest time, not that of the last row.
    b.exec("UPDATE indici_tol SET preso_il='2026-03-04T05:06:07Z' WHERE mese='2025-02' AND tol=7");
    EXPECT_EQ(b.ok("indici_tol_stato"),
              R"({"righe":40,"dal":"2024-12","al":"2025-02","mesiCompleti":1,)"
              R"("base":"INDTOL_CST_2021","aggiornatoIl":"2026-03-04T05:06:07Z"})");

    Json feb = b.ok_json("indici_tol_mese", R"({"mese":"2025-02"})");
    EXPECT_FALSE(feb["completo"].get<bool>());
    // ASSERT stops the test here on a wrong size, because index 18 below would otherwise be out of
    // range.
    ASSERT_EQ(feb["valori"].size(), 19u);
    EXPECT_EQ(feb["valori"][0].dump(), R"({"tol":1,"valore":111.0,"fonte":"istat"})");
    EXPECT_EQ(feb["valori"][18]["tol"], 19);
    EXPECT_TRUE(b.ok_json("indici_tol_mese", R"({"mese":"2025-01"})")["completo"].get<bool>());
}

TEST_F(ArchivioIndici, ValuesByHandRefusedWriteNothing) {
    // The stored row has the same key as most refused entries, so a wrongly accepted value would
    // overwrite it and change the snapshot.
    istat("2025-01", 1, 100);
    const std::string before = archivio();
    const struct {
        const char* args;
        const char* message;
    } refused[] = {
        {R"({"mese":"2025-01","tol":1,"valore":0})",
         "errore: «0» è fuori dall’intervallo ammesso (> 0, < 100.000): il campo torna al "
         "valore precedente"},
        {R"({"mese":"2025-01","tol":1,"valore":-3})",
         "errore: «-3» è fuori dall’intervallo ammesso (> 0, < 100.000): il campo torna al "
         "valore precedente"},
        // Beyond the bound of every number a command takes.
        {R"({"mese":"2025-01","tol":1,"valore":1e308})",
         "errore: «1e+308» è fuori dall’intervallo ammesso (±10¹⁵): il campo torna al valore "
         "precedente"},
        {R"({"mese":"2025-01","tol":1,"valore":5e-324})",
         "errore: «5e-324» è fuori dall’intervallo ammesso (> 0, < 100.000): il campo torna al "
         "valore precedente"},
        {R"({"mese":"2025-01","tol":1,"valore":100000})",
         "errore: «100000» è fuori dall’intervallo ammesso (> 0, < 100.000): il campo torna al "
         "valore precedente"},
        {R"({"mese":"2025-01","tol":1,"valore":0.04})",
         "errore: «0.04» è fuori dall’intervallo ammesso (> 0, < 100.000): il campo torna al "
         "valore precedente"},
        {R"({"mese":"2025-01","tol":0,"valore":5})",
         "errore: la Tabella A.1 prevede venti tipologie: «0» non è una di quelle"},
        {R"({"mese":"2025-01","tol":21,"valore":5})",
         "errore: la Tabella A.1 prevede venti tipologie: «21» non è una di quelle"},
        {R"({"mese":"2101-01","tol":1,"valore":5})", "errore: mese non utilizzabile: «2101-01»"},
        {R"({"mese":"1999-12","tol":1,"valore":5})", "errore: mese non utilizzabile: «1999-12»"},
        {R"({"mese":"1999-12","tol":21,"valore":0})", "errore: mese non utilizzabile: «1999-12»"},
    };
    // The last case has a bad month, type and value together and expects the month message, which
    // fixes the month check as first. The value 0.04 is refused here, while the next test stores
    // 0.05.
    for (const auto& c : refused) {
        EXPECT_EQ(b.error("indici_tol_a_mano", c.args), c.message) << c.args;
        EXPECT_EQ(archivio(), before) << c.args;
    }
    // 300 does not fit in an unsigned byte, so it fails while the arguments are read; 21 fits and
    // gets the message about the twenty types instead.
    const std::string tol300 =
        b.error("indici_tol_a_mano", R"({"mese":"2025-01","tol":300,"valore":5})");
    EXPECT_NE(tol300.find("`tol`"), std::string::npos) << tol300;
    EXPECT_NE(tol300.find("expected u8"), std::string::npos) << tol300;
    EXPECT_NE(b.error("indici_tol_a_mano", R"({"mese":"2025-01","valore":5})").find("tol"),
              std::string::npos);
    EXPECT_EQ(archivio(), before);
}

TEST_F(ArchivioIndici, ValueByHandKeepsARowsBaseOrTakesTheArchiveBase) {
    // Without any base, a new value by hand has none.
    b.ok("indici_tol_a_mano", R"({"mese":"2000-01","tol":2,"valore":0.05})");
    EXPECT_EQ(archivio(), "2000-01|2|0.05||mano");
    b.ok("indici_tol_svuota");

    istat("2025-01", 1, 100, "INDTOL_CST_2021");
    istat("2025-01", 2, 100, "");
    // Entering a value for an existing key replaces the row, so the count stays 2. The row keeps
    // its empty base even though the archive has one.
    Json stato = b.ok_json("indici_tol_a_mano", R"({"mese":"2025-01","tol":2,"valore":101.5})");
    EXPECT_EQ(stato["righe"], 2);
    // No row exists for this key, so the new one takes the archive's base, INDTOL_CST_2021.
    b.ok("indici_tol_a_mano", R"({"mese":"2100-12","tol":20,"valore":7})");
    // Overwriting a downloaded value changes its source to `mano` but leaves its base alone.
    b.ok("indici_tol_a_mano", R"({"mese":"2025-01","tol":1,"valore":99})");
    EXPECT_EQ(archivio(),
              "2025-01|1|99.0|INDTOL_CST_2021|mano 2025-01|2|101.5||mano "
              "2100-12|20|7.0|INDTOL_CST_2021|mano");
}

TEST_F(ArchivioIndici, RemovingTouchesOnlyValuesByHandAndEmptyingTakesEverything) {
    istat("2025-01", 1, 100);
    b.ok("indici_tol_a_mano", R"({"mese":"2025-01","tol":2,"valore":50})");
    const std::string both = archivio();
    // Three requests that remove nothing: a downloaded row, a malformed month and a type with no
    // row. Each still answers with the state, with both rows counted, instead of an error.
    for (const char* args : {R"({"mese":"2025-01","tol":1})", R"({"mese":"2025-1","tol":2})",
                             R"({"mese":"2025-01","tol":3})"})
        EXPECT_EQ(b.ok_json("indici_tol_a_mano_togli", args)["righe"], 2) << args;
    EXPECT_EQ(archivio(), both);
    EXPECT_EQ(b.ok_json("indici_tol_a_mano_togli", R"({"mese":"2025-01","tol":2})")["righe"], 1);
    EXPECT_EQ(archivio(), "2025-01|1|100.0|INDTOL_CST_2021|istat");

    // One downloaded row and one by hand are present again, so the empty state below shows that
    // emptying ignores the source.
    b.ok("indici_tol_a_mano", R"({"mese":"2025-02","tol":2,"valore":50})");
    EXPECT_EQ(b.ok("indici_tol_svuota"), kVuoto);
    EXPECT_EQ(archivio(), "");
}

}  // namespace
