// The data of a payment certificate: the loader on a real database file, the recovery of the
// advance through the statements of a bill, the chain of amounts and the guarantee release.
#include "conti/dati_sal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "command_test_support.h"

namespace {

using cmdtest::Backend;

// One statement of a fixture: its number, its cumulative amount (one typed row at 1.00), whether
// the suspension is stored, its date (an SQL literal) and the contract amount of its row (0: the
// same as its amount).
struct Stato {
    int numero;
    double totale;
    bool sospeso = false;
    const char* data = "'2026-03-01'";
    double contratto = 0;
};

// The ids are fixed ('p', 'c', and 's' plus the number of each statement), so a database can take
// this once. At a price of 1.00 the quantities are the amounts themselves: totale goes into
// qta_eseguita and the contract amount into qta_totale. Amounts are cumulative, as on a real
// certificate, so 10000 followed by 25000 means 15000 of new work.
void progetto_con_stati(Backend& b, double pct, int pnrr, const std::vector<Stato>& stati) {
    b.exec(
        "INSERT INTO projects (id, name, client, created_at, updated_at, anticipazione_pct, "
        "garanzia_importo, pnrr) VALUES ('p','Scuola','Comune','t','t'," +
        std::to_string(pct) + ",10000," + std::to_string(pnrr) +
        ");"
        "INSERT INTO computi (id, project_id, titolo, a_corpo) VALUES ('c','p','Opere',1);");
    for (const Stato& s : stati) {
        const std::string id = "s" + std::to_string(s.numero);
        b.exec(
            "INSERT INTO sal (id, computo_id, numero, data, recupero_sospeso, created_at) "
            "VALUES ('" +
            id + "','c'," + std::to_string(s.numero) + "," + s.data + "," +
            (s.sospeso ? "1" : "0") +
            ",'t');"
            "INSERT INTO sal_righe (id, sal_id, descrizione, prezzo, qta_totale, "
            "qta_eseguita) VALUES ('r" +
            id + "','" + id + "','Lavori',1," +
            std::to_string(s.contratto > 0 ? s.contratto : s.totale) + "," +
            std::to_string(s.totale) + ")");
    }
}

// A failed load is recorded as a test failure and an empty DatiSal comes back, so the caller's
// comparisons still run instead of reading a missing value.
DatiSal load(Backend& b, const std::string& id) {
    DbLock lock(*b.app.db);
    Result<DatiSal> dati = load_dati_sal(lock.conn(), id);
    if (!dati) ADD_FAILURE() << format_app_error(dati.error());
    return dati ? *dati : DatiSal{};
}

// The limit is 2026-12-31 inclusive, compared as text. The cut to ten bytes keeps
// "2026-12-31T10:00" inside, since the whole string would sort after the limit; fewer than ten
// bytes count as undated, hence inside.
TEST(DatiSal, SuspensionWindowComparesTheFirstTenBytes) {
    const std::pair<std::optional<std::string>, bool> cases[] = {
        {std::nullopt, true},         {"2026-12-31", true},
        {"2027-01-01", false},        {"2025-03-15", true},
        {"2026-12-31T10:00", true},   {"999999999", true},  // 9 bytes: no date
        {"2026-12-3\xC3\xA9", false},  // the tenth byte opens "é" and sorts after "1"
    };
    for (const auto& [data, expected] : cases)
        EXPECT_EQ(check_limite_sospensione(data), expected) << data.value_or("(none)");
}

// Each statement recovers the percentage of its own increase: 20 % of 25000 - 10000 is 3000. The
// residue is the percentage of the cumulative amount, at most the advance, less what was recovered
// so far. With 0.02 and then 0.04, each share of 0.004 rounds to 0, while 20 % of 0.04 rounds to
// 0.01, which stays as residue.
TEST(DatiSal, RecoveryOfTheAdvanceWalksEveryStatement) {
    // Here sospeso is the suspension as applied, not as stored: it is false for a stored flag
    // dated after the window or on a PNRR project.
    struct Atteso {
        double recupero;
        double residuo;
        bool sospeso;
    };
    struct Case {
        const char* name;
        double pct;
        int pnrr;
        std::vector<Stato> stati;
        std::vector<Atteso> attesi;  // one per statement, in order
    };
    const Case cases[] = {
        {"suspended then charged",
         20,
         0,
         {{1, 10000, true, "'2026-06-30'"}, {2, 25000}},
         {{0, 2000, true}, {3000, 2000, false}}},
        {"undated counts as inside",
         20,
         0,
         {{1, 10000, true, "NULL"}, {2, 25000}},
         {{0, 2000, true}, {3000, 2000, false}}},
        {"after the window the flag is ignored",
         20,
         0,
         {{1, 10000, true, "'2027-01-01'"}, {2, 25000}},
         {{2000, 0, false}, {3000, 0, false}}},
        {"PNRR: always charged",
         20,
         1,
         {{1, 10000, true, "'2026-06-30'"}, {2, 25000}},
         {{2000, 0, false}, {3000, 0, false}}},
        {"no advance", 0, 0, {{1, 10000, true}}, {{0, 0, false}}},
        {"per-statement rounding leaves a cent",
         20,
         0,
         {{1, 0.02}, {2, 0.04}},
         {{0, 0, false}, {0, 0.01, false}}},
        {"a gap: 1 is the previous of 3",
         10,
         0,
         {{1, 1000}, {3, 3000}},
         {{100, 0, false}, {200, 0, false}}},
        {"a lower total recovers back",
         10,
         0,
         {{1, 1000}, {2, 500}},
         {{100, 0, false}, {-50, 0, false}}},
        // The advance (20 % of a contract of 100000) is recovered up to itself and no further.
        {"works past the contract stop at the advance",
         20,
         0,
         {{1, 60000, false, "'2026-03-01'", 100000}, {2, 110000, false, "'2026-04-01'", 100000}},
         {{12000, 0, false}, {8000, 0, false}}},
        {"what a suspension left is at most the advance",
         20,
         0,
         {{1, 60000, true, "'2026-03-01'", 100000}, {2, 110000, false, "'2026-04-01'", 100000}},
         {{0, 12000, true}, {10000, 10000, false}}},
    };
    for (const Case& k : cases) {
        // A new database for each case, because the fixture's ids repeat.
        Backend b;
        progetto_con_stati(b, k.pct, k.pnrr, k.stati);
        for (std::size_t i = 0; i < k.stati.size(); ++i) {
            // All statements are stored before the first is loaded, so this also shows that a
            // later statement does not alter the figures of an earlier one.
            const DatiSal d = load(b, "s" + std::to_string(k.stati[i].numero));
            const Atteso& a = k.attesi[i];
            EXPECT_EQ(d.recupero, a.recupero) << k.name << " #" << i;
            EXPECT_EQ(d.residuo, a.residuo) << k.name << " #" << i;
            EXPECT_EQ(d.sospeso, a.sospeso) << k.name << " #" << i;
            EXPECT_EQ(d.anticipazione_pct, k.pct > 0 ? k.pct : 0) << k.name;
            // The previous statement is the nearest lower one, not number minus one: statement 3
            // after statement 1 takes 1000.
            EXPECT_EQ(d.totale_precedente, i == 0 ? 0.0 : k.stati[i - 1].totale) << k.name;
        }
    }
}

TEST(DatiSal, LoaderGathersTheStatementItsBillAndProject) {
    Backend b;
    progetto_con_stati(b, 0, 0, {{1, 100}});
    // Position -1 puts row 'a' ahead of the fixture's row, which the checks on righe[0] and
    // righe[1] rely on.
    b.exec(
        "UPDATE projects SET doc_lang='de', cup='CUP1';"
        "UPDATE sal SET partite=0;"
        "INSERT INTO sal_righe (id, sal_id, riga_id, codice, descrizione, um, prezzo, "
        "qta_totale, qta_eseguita, posizione) VALUES "
        "('a','s1','R9','A.1','Scavo','m3',2.5,4,2,-1)");
    const DatiSal d = load(b, "s1");
    EXPECT_EQ(d.nome_progetto, "Scuola");
    EXPECT_EQ(d.committente, "Comune");
    EXPECT_EQ(d.titolo_computo, "Opere");
    EXPECT_EQ(d.data, "2026-03-01");
    EXPECT_EQ(d.numero, 1);
    EXPECT_TRUE(d.a_corpo);
    EXPECT_FALSE(d.partite);
    EXPECT_EQ(d.garanzia_importo, 10000);
    EXPECT_EQ(d.project_id, "p");
    EXPECT_EQ(d.computo_id, "c");
    EXPECT_EQ(d.intestazione.lingua, "de");
    EXPECT_EQ(d.intestazione.cup, "CUP1");
    EXPECT_TRUE(d.quote_subappaltatori.empty());
    ASSERT_EQ(d.righe.size(), 2u);
    EXPECT_EQ(d.righe[0].codice, "A.1");
    EXPECT_EQ(d.righe[0].um, "m3");
    EXPECT_EQ(d.righe[0].riga_id, "R9");
    EXPECT_EQ(d.righe[0].qta_eseguita, 2);
    EXPECT_EQ(d.righe[0].qta_totale, 4);
    EXPECT_EQ(d.righe[1].riga_id, std::nullopt);
    // The typed row counts in every amount of the certificate.
    const ImportiCertificato c = calc_importi_certificato(d);
    // 100 from the typed row plus 2 × 2.5 executed; the contract takes all 4 units, so 100 + 10.
    EXPECT_EQ(c.maturato, 105);
    EXPECT_EQ(c.importo_contrattuale, 110);

    // The steps share one database and pile up, so their order matters. The pnrr column is still
    // missing in the last step, yet the error names the bill: the bill is looked up before the
    // flag is read. Foreign keys are off only while the statement is pointed at a bill that does
    // not exist.
    for (const auto& [sql, expected] : std::vector<std::pair<std::string, std::string>>{
             {"", "risorsa non trovata: sal manca"},
             // With an advance to recover, a PNRR flag that cannot be read fails the load.
             {"UPDATE projects SET anticipazione_pct=20; ALTER TABLE projects DROP COLUMN pnrr;",
              "errore database: no such column: p.pnrr"},
             {"PRAGMA foreign_keys=OFF; UPDATE sal SET computo_id='x'; PRAGMA foreign_keys=ON;",
              "risorsa non trovata: computo x"},
         }) {
        if (!sql.empty()) b.exec(sql);
        DbLock lock(*b.app.db);
        auto dati = load_dati_sal(lock.conn(), sql.empty() ? "manca" : "s1");
        ASSERT_FALSE(dati);
        EXPECT_EQ(map_app_error(dati.error()), expected);
    }
}

TEST(DatiSal, ChainOfCertificateAmounts) {
    DatiSal d;
    // Three rows whose floating sum is 0.9999999999999999: the maturato is still 1.00.
    for (double prezzo : {0.20, 0.70, 0.10}) d.righe.push_back({{}, "x", {}, prezzo, 1, 2, {}});
    d.totale_precedente = 1.00;
    d.recupero = 0.10;
    d.garanzia_importo = 1000;
    // Retention and net amount round separately. On 1.00 the 0.5 % retention is 0.005, rounded to
    // 0.01, so the net is 0.99; the previous 1.00 is netted in one step, 0.995 to 1.00. The
    // payment is then 0.99 - 1.00 - 0.10 = -0.11, and it is not raised to zero.
    const ImportiCertificato c = calc_importi_certificato(d);
    EXPECT_EQ(c.importo_contrattuale, 2.00);
    EXPECT_EQ(c.maturato, 1.00);
    EXPECT_EQ(c.ritenute, 0.01);  // 0.005 rounded away from zero on the retention
    EXPECT_EQ(c.netto, 0.99);
    EXPECT_EQ(c.acconti_precedenti, 1.00);  // 0.995 rounded on the net amount
    EXPECT_EQ(c.recupero, 0.10);
    EXPECT_EQ(c.acconto, -0.11);
    EXPECT_EQ(c.svincolo.avanzamento, 50);
    EXPECT_EQ(c.svincolo.svincolabile, 500);

    EXPECT_EQ(netto_ritenute(1000, kRitenutaPubblicaPct), 995);
    EXPECT_EQ(netto_ritenute(1000.10, 5), 950.10);  // 950.095 away from zero
    // NaN is unequal even to itself, so only isnan can confirm that it passes through.
    EXPECT_TRUE(
        std::isnan(netto_ritenute(std::numeric_limits<double>::quiet_NaN(), kRitenutaPubblicaPct)));
    EXPECT_EQ(netto_ritenute(std::numeric_limits<double>::infinity(), kRitenutaPubblicaPct),
              std::numeric_limits<double>::infinity());
}

// Progress stops at 100 and the release at 80 % of the guarantee: at 90 % progress 10000 releases
// 8000, not 9000. Negative work gives zero progress, and a guarantee or contract that is not
// positive gives zero for both figures, which also avoids dividing by a zero contract.
TEST(DatiSal, GuaranteeReleaseFollowsProgressUpToEightyPercent) {
    struct Case {
        double garanzia, maturato, contrattuale, avanzamento, svincolabile;
    };
    const Case cases[] = {
        {10000, 45000, 100000, 45, 4500},
        {10000, 90000, 100000, 90, 8000},
        {10000, 120000, 100000, 100, 8000},
        {10000, -5, 100000, 0, 0},
        {0, 45000, 100000, 0, 0},
        {-1, 45000, 100000, 0, 0},
        {10000, 45000, 0, 0, 0},
        {1000, 1, 3, 100.0 / 3, 333.33},
    };
    for (const Case& k : cases) {
        const SvincoloGaranzia s = calc_svincolo_garanzia(k.garanzia, k.maturato, k.contrattuale);
        // Progress is an unrounded quotient, so it is compared with a tolerance; the release is
        // rounded to cents and must match exactly.
        EXPECT_DOUBLE_EQ(s.avanzamento, k.avanzamento) << k.garanzia << " " << k.maturato;
        EXPECT_EQ(s.svincolabile, k.svincolabile) << k.garanzia << " " << k.maturato;
    }
}

}  // namespace
