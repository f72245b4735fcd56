// Price revision through its commands on a real database file: the category
// weights of fixture bills in both safety modes, the Tabella B computation as a
// table of index sets with figures or obstacles, the regime as a table of
// dates, and the proposal for statements of one bill.
#include "revisione/calcolo.h"

#include <gtest/gtest.h>

#include <cmath>

#include "command_test_support.h"
#include "importi/importi.h"
#include "revisione/proposta.h"

namespace {

// Seeds nothing on its own: a test inserts its projects, bills, rows and indices through the
// helpers, because the base month, the method and the indices present are what the cases vary.
// pesi and calcola then run the commands on them, and take part of their arguments as raw JSON so
// that malformed values can be sent too.
class Revisione : public ::testing::Test {
  protected:
    cmdtest::Backend b;
    int righe = 0;

    // mese is an SQL literal with its own quotes, so a test can pass NULL; metodo is quoted here.
    void progetto(const std::string& id, const char* mese, const char* metodo = "B") {
        b.exec(
            "INSERT INTO projects(id, name, created_at, updated_at, mese_aggiudicazione, "
            "metodologia_revisione) VALUES ('" +
            id + "', 'p', '2026-01-01', '2026-01-01', " + mese + ", '" + metodo + "')");
    }
    void computo(const std::string& id, const std::string& project = "P") {
        b.exec("INSERT INTO computi(id, project_id, titolo) VALUES ('" + id + "', '" + project +
               "', 't')");
    }
    // One row: `tol` and `quota` are SQL literals (NULL allowed).
    void riga(const std::string& computo, const char* tol, double qty, double prezzo,
              bool sicurezza = false, const char* quota = "NULL") {
        b.exec(
            "INSERT INTO righe_computo(id, computo_id, descrizione, qty, "
            "prezzo_unitario, tol, "
            "sicurezza, quota_rifiuti) VALUES ('r" +
            std::to_string(++righe) + "', '" + computo + "', 'd', " + std::to_string(qty) + ", " +
            std::to_string(prezzo) + ", " + tol + ", " + (sicurezza ? "1" : "0") + ", " + quota +
            ")");
    }
    void indice(const std::string& mese, int tol, double valore) {
        b.exec(
            "INSERT OR REPLACE INTO indici_tol(mese, tol, valore, base, "
            "preso_il) VALUES ('" +
            mese + "', " + std::to_string(tol) + ", " + std::to_string(valore) +
            ", 'B21', '2026-01-01T00:00:00Z')");
    }
    // sicurezza is JSON text, with its quotes if it is a string. Empty leaves the key out, which
    // is a different input from null though it gives the same answer.
    std::string pesi(const std::string& computo, const std::string& sicurezza = "") {
        return b.ok("pesi_tol_computo",
                    R"({"computoId":")" + computo + "\"" +
                        (sicurezza.empty() ? "" : ",\"sicurezza\":" + sicurezza) + "}");
    }
    // mesi is a JSON array as text, and extra is pasted before the closing brace, so it has to
    // begin with a comma.
    Json calcola(const std::string& computo, const std::string& mesi, double sal = 100000,
                 const std::string& project = "P", const std::string& extra = "") {
        return b.ok_json("revisione_sal_calcola",
                         R"({"projectId":")" + project + R"(","computoId":")" + computo +
                             R"(","mesi":)" + mesi + R"(,"salContrattuale":)" +
                             std::to_string(sal) + extra + "}");
    }
};

TEST_F(Revisione, WeighsRowByRowWithWasteSharesTiesAndUnclassifiedRows) {
    progetto("P", "NULL");
    computo("C");
    riga("C", "4", 1, 1000, false, "30");  // 700 on 4, 300 on 20
    riga("C", "5", 2, 100, false, "50");   // a share on 5 is ignored
    riga("C", "9", 1, 100, false,
         "150");                            // counts as 100: all on 20, 9 listed at 0
    riga("C", "10", 1, 100, false, "-20");  // counts as 0
    riga("C", "7", 1, 100);                 // ties with 10: 7 first
    riga("C", "18", 1, 100, true,
         "10");             // safety: 90 on 18, 10 on 20 of the safety table
    riga("C", "3", 0, 55);  // amount 0, listed
    // Category 20 collects 300 + 100 + 10 = 410, which is also totaleRifiutiScorporati. The
    // classified total is 1600, so category 4 weighs 700 / 1600 = 43.75 %. Entries go by falling
    // amount and, when equal, by rising number: 3 comes before 9 at zero. The weights of 20 and 18
    // are 25.625 and 5.625 on paper but 25.62 and 5.63 here, so a change in the floating-point
    // steps can show up in this text.
    EXPECT_EQ(pesi("C"),
              R"({"pesi":[{"tol":4,"importo":700.0,"peso":43.75},)"
              R"({"tol":20,"importo":410.0,"peso":25.62},{"tol":5,"importo":200.0,"peso":12.5},)"
              R"({"tol":7,"importo":100.0,"peso":6.25},{"tol":10,"importo":100.0,"peso":6.25},)"
              R"({"tol":18,"importo":90.0,"peso":5.63},{"tol":3,"importo":0.0,"peso":0.0},)"
              R"({"tol":9,"importo":0.0,"peso":0.0}],"totaleClassificato":1600.0,)"
              R"("totaleNonClassificato":0.0,"vociNonClassificate":0,"totaleLavori":1600.0,)"
              R"("totaleSicurezza":100.0,"totaleRifiutiScorporati":410.0,"calcolabile":true})");
    EXPECT_EQ(pesi("C", "null"), pesi("C"));

    // Both rows are unclassified: one has no category, the other has 21, which is not accepted.
    // The second adds no amount but still counts, hence 2 items for 50. totaleSicurezza stays at
    // 100 although the first row is a safety one, so it covers classified rows alone.
    riga("C", "NULL", 1, 50, true);
    riga("C", "21", 1, 0);
    Json p = Json::parse(pesi("C"));
    EXPECT_EQ(p["totaleNonClassificato"], 50.0);
    EXPECT_EQ(p["vociNonClassificate"], 2);
    EXPECT_EQ(p["totaleLavori"], 1650.0);
    EXPECT_EQ(p["totaleSicurezza"], 100.0);
    EXPECT_FALSE(p["calcolabile"].get<bool>());

    // An unknown bill is not an error: it weighs like an empty one and is not computable.
    EXPECT_EQ(pesi("nessuno"),
              R"({"pesi":[],"totaleClassificato":0.0,"totaleNonClassificato":0.0,)"
              R"("vociNonClassificate":0,"totaleLavori":0.0,"totaleSicurezza":0.0,)"
              R"("totaleRifiutiScorporati":0.0,"calcolabile":false})");
}

TEST_F(Revisione, SpreadsSafetyInProportionToTheWorks) {
    progetto("P", "NULL");
    computo("C");
    riga("C", "1", 1, 600);
    riga("C", "2", 1, 400);
    riga("C", "3", 1, 100, true);  // safety only: listed at 0
    riga("C", "1", 1, 100, true);
    // The works are 600 + 400 = 1000 and safety is 200, so the work amounts grow by 1200 / 1000:
    // 600 becomes 720 and 400 becomes 480. The categories of the safety rows play no part, which
    // is why 3 stays at 0.
    Json p = Json::parse(pesi("C", R"("proporzionale")"));
    EXPECT_EQ(p["pesi"].dump(),
              R"([{"tol":1,"importo":720.0,"peso":60.0},{"tol":2,"importo":480.0,"peso":40.0},)"
              R"({"tol":3,"importo":0.0,"peso":0.0}])");
    EXPECT_EQ(p["totaleClassificato"], 1200.0);
    EXPECT_EQ(pesi("C", R"({"proporzionale":null})"), p.dump());

    computo("S");
    riga("S", "1", 1, 30, true);
    riga("S", "2", 1, 70, true);
    // With safety rows alone there are no works to spread over, so the amounts stay on their own
    // categories as in the other mode.
    EXPECT_EQ(pesi("S", R"("proporzionale")"), pesi("S", R"("pervoce")"));

    for (const char* bad : {R"("PERVOCE")", "3", R"({"altro":null})"}) {
        const std::string m = b.error("pesi_tol_computo",
                                      std::string(R"({"computoId":"C","sicurezza":)") + bad + "}");
        EXPECT_NE(m.find("`sicurezza`"), std::string::npos) << m;
        EXPECT_NE(m.find("`pervoce` or `proporzionale`"), std::string::npos) << m;
    }
}

// The figures of a period in which every weighted category has the index `v`
// over a base of 100, computed step by step as the computation must.
CalcoloRevisione atteso(const std::vector<double>& pesi, const std::vector<double>& mesi,
                        double sal) {
    double somma = 0;
    for (double v : mesi) {
        double c = 0;
        // The division and the product by 100 stay although they cancel on paper: isPx is compared
        // for exact equality, and shortening this to v * w could change its last bits.
        for (double w : pesi) c += v / 100 * 100 * w;
        somma += c;
    }
    CalcoloRevisione r;
    r.is_px = somma / static_cast<double>(mesi.size());
    r.coefficiente_pieno = (r.is_px - 100) / 100;
    // Rounds to four decimals in two steps. The first clears binary noise, so that a half such as
    // 344.5 is met exactly; floor(q + 0.5) then takes halves upwards on both sides of zero. Thus
    // 0.03445 gives 345, or 0.0345, while -0.03445 gives -344, or -0.0344.
    const double q = std::round(r.coefficiente_pieno * 10000 * 1000000) / 1000000;
    r.coefficiente = std::floor(q + 0.5) / 10000;
    r.oltre_soglia = r.coefficiente > 0.03 || r.coefficiente < -0.03;
    // The excess keeps the sign of the coefficient, so a fall in prices gives a negative amount:
    // -0.0344 + 0.03 = -0.0044, and 90 % of 100,000 times that is -396. At exactly 3 % or -3 % it
    // is zero.
    r.eccedenza = r.coefficiente > 0.03    ? r.coefficiente - 0.03
                  : r.coefficiente < -0.03 ? r.coefficiente + 0.03
                                           : 0;
    r.sal_contrattuale = sal;
    r.sal_revisionale = round_importo(0.9 * sal * r.eccedenza, 2);
    return r;
}

TEST_F(Revisione, ComputesTheCoefficientTheThresholdAndTheAmount) {
    progetto("P", "'2025-01'");
    computo("C");
    riga("C", "1", 1, 600);
    riga("C", "2", 1, 400);
    indice("2025-01", 1, 100);
    indice("2025-01", 2, 100);
    // The excess is written as a subtraction because the comparison is exact, and 0.0345 - 0.03
    // need not be the same double as 0.0045. Both categories share the index of the month, so the
    // weighted figure is that index.
    const struct {
        std::vector<double> mesi;  // the index of both categories, month by month
        double coefficiente;
        double eccedenza;
        double sal_revisionale;
    } cases[] = {
        {{103.445}, 0.0345, 0.0345 - 0.03, 405.0},
        {{96.555}, -0.0344, -0.0344 + 0.03, -396.0},
        {{103}, 0.03, 0, 0},
        {{97}, -0.03, 0, 0},
        {{95}, -0.05, -0.05 + 0.03, -1800.0},
        {{103, 106, 103}, 0.04, 0.04 - 0.03, 900.0},
    };
    for (const auto& c : cases) {
        std::string mesi = "[";
        for (std::size_t i = 0; i < c.mesi.size(); ++i) {
            // Months start at 2025-02, so the base month is left alone; the single digit allows
            // for up to eight.
            const std::string m = "2025-0" + std::to_string(i + 2);
            indice(m, 1, c.mesi[i]);
            indice(m, 2, c.mesi[i]);
            mesi += (i ? ",\"" : "\"") + m + "\"";
        }
        // The third month repeats the first: a month listed twice counts twice.
        if (c.mesi.size() == 3) mesi.replace(mesi.rfind("2025-04"), 7, "2025-02");
        // In the three-month case the request reads 02, 03, 02, with an average of (103 + 106 +
        // 103) / 3 = 104 and a coefficient of 0.04. Dropping the repeat would give 104.5.
        Json r = calcola("C", mesi + "]");
        ASSERT_TRUE(r["ostacolo"].is_null()) << r.dump();
        const CalcoloRevisione e = atteso({0.6, 0.4}, c.mesi, 100000);
        const Json& k = r["calcolo"];
        EXPECT_EQ(k["isMo"], 100.0);
        EXPECT_EQ(k["isPx"].get<double>(), e.is_px);
        EXPECT_EQ(k["coefficientePieno"].get<double>(), e.coefficiente_pieno);
        EXPECT_EQ(k["coefficiente"].get<double>(), c.coefficiente) << c.mesi[0];
        EXPECT_EQ(k["oltreSoglia"].get<bool>(), c.eccedenza != 0) << c.mesi[0];
        EXPECT_EQ(k["eccedenza"].get<double>(), c.eccedenza) << c.mesi[0];
        EXPECT_EQ(k["salContrattuale"], 100000.0);
        // Checked twice: against the figure written by hand in the table and against the
        // step-by-step computation, so an error common to the command and atteso still shows.
        EXPECT_EQ(k["salRevisionale"].get<double>(), c.sal_revisionale) << c.mesi[0];
        EXPECT_EQ(k["salRevisionale"].get<double>(), e.sal_revisionale);
        const std::string text = r.dump();
        EXPECT_EQ(text.substr(0, text.find(":")), R"({"calcolo")");
    }
    Json r = calcola("C", R"(["2025-02"])");
    // Json keeps the keys in the order of the answer, so these lists fix the order as well as the
    // names.
    std::vector<std::string> keys;
    for (auto it = r.begin(); it != r.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"calcolo", "ostacolo", "meseBase", "mesiRilevazione",
                                              "pesi", "tolEspunte"}));
    keys.clear();
    for (auto it = r["calcolo"].begin(); it != r["calcolo"].end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"isMo", "isPx", "coefficientePieno", "coefficiente",
                                              "oltreSoglia", "eccedenza", "salContrattuale",
                                              "salRevisionale"}));
}

TEST_F(Revisione, NamesEveryObstacleInItsOrder) {
    progetto("P", "'2025-01'");
    // SENZA and VECCHIO hold months that are treated as missing: 2026-3 lacks a digit, and 1999-12
    // is turned down although well formed. The month of VUOTA passes that check but has no index
    // stored, so it stops later.
    progetto("SENZA", "'2026-3'");
    progetto("VECCHIO", "'1999-12'");
    progetto("VUOTA", "'2024-01'");
    computo("C");
    riga("C", "1", 1, 600);
    riga("C", "2", 1, 400);
    computo("U");
    riga("U", "1", 1, 600);
    riga("U", "NULL", 1, 12.345, true);
    computo("V");
    riga("V", "1", 0, 10);
    computo("W");
    riga("W", "4", 1, 0.05, false, "50");  // 0.03 + 0.03 rounded against 0.05
    computo("E");
    indice("2025-01", 1, 100);
    indice("2025-01", 2, 100);
    indice("2025-02", 1, 104);
    indice("2025-02", 2, 104);
    indice("2025-03", 1, 104);
    const std::string nessun_indice = "in archivio non c'è nessun indice per il mese ";
    // Several cases break more than one rule, and the expected text shows which is looked at
    // first. U has unclassified rows and an empty month list: the rows win. VECCHIO with no months
    // reports the base month. 2026/03 is not refused for its shape but treated as a month with no
    // index. W has no index for its categories either, yet the sum of the weights is reported:
    // 0.06 over 0.05 is 120 %.
    const struct {
        const char* project;
        const char* computo;
        const char* mesi;
        std::string ostacolo;
    } cases[] = {
        {"P", "U", R"([])",
         "1 lavorazioni per 12.35 euro non hanno una tipologia: l'art. 4 comma 3 "
         "lettera a) vuole "
         "classificato l'importo complessivo dei lavori, e finché resta "
         "qualcosa fuori l'indice "
         "sintetico verrebbe fuori plausibile e falso"},
        {"P", "E", R"(["2025-02"])", "nessuna tipologia da ponderare"},
        {"P", "V", R"(["2025-02"])", "nessuna tipologia da ponderare"},
        {"SENZA", "C", R"(["2025-02"])",
         "manca il mese di aggiudicazione della miglior offerta: è il mese a "
         "cui la Tabella B"
         "              riporta a 100 ogni indice, senza non c'è base di "
         "calcolo"},
        {"VECCHIO", "C", R"([])",
         "manca il mese di aggiudicazione della miglior offerta: è il mese a "
         "cui la Tabella B"
         "              riporta a 100 ogni indice, senza non c'è base di "
         "calcolo"},
        {"P", "C", R"([])", "nessun mese di rilevazione indicato"},
        {"VUOTA", "C", R"(["2025-02"])",
         nessun_indice + "di aggiudicazione 2024-01: scaricali dal pannello degli indici"},
        {"P", "C", R"(["2025-02","2026/03"])",
         nessun_indice + "2026/03: l'ISTAT li pubblica circa sessanta giorni "
                         "dopo la fine del mese"},
        {"P", "W", R"(["2025-02"])",
         "i pesi delle tipologie sommano a 120.00% invece che a 100%: finché "
         "una parte del "
         "computo resta senza tipologia l'indice sintetico non ha significato"},
        {"P", "C", R"(["2025-03"])", "manca l'indice ISTAT della tipologia 2 per il mese 2025-03"},
    };
    for (const auto& c : cases) {
        Json r = calcola(c.computo, c.mesi, 1000, c.project);
        EXPECT_TRUE(r["calcolo"].is_null()) << c.ostacolo;
        EXPECT_EQ(r["ostacolo"], c.ostacolo);
        // Beside the obstacle the answer still carries the months as sent and the same weights as
        // pesi_tol_computo; meseBase is empty when the project's month was not accepted.
        EXPECT_EQ(r["mesiRilevazione"], Json::parse(c.mesi));
        EXPECT_EQ(r["pesi"].dump(), Json::parse(pesi(c.computo)).dump());
        EXPECT_EQ(r["meseBase"], std::string(c.project) == "P"
                                     ? "2025-01"
                                     : (std::string(c.project) == "VUOTA" ? "2024-01" : ""));
    }
    // The base month lacks a category, then holds it at zero.
    b.exec("DELETE FROM indici_tol WHERE mese='2025-01' AND tol=2");
    EXPECT_EQ(calcola("C", R"(["2025-02"])")["ostacolo"],
              "manca l'indice ISTAT della tipologia 2 per il mese base");
    indice("2025-01", 2, 100);
    // A zero base would be a divisor, so it has a message of its own, apart from that of an absent
    // index.
    indice("2025-01", 1, 0);
    EXPECT_EQ(calcola("C", R"(["2025-02"])")["ostacolo"],
              "l'indice della tipologia 1 nel mese di aggiudicazione vale zero: "
              "non si può "
              "riportarlo a 100");
    // Of the two ids, the one that names nothing.
    EXPECT_EQ(b.error("revisione_sal_calcola", R"({"projectId":"nessuno","computoId":"C",)"
                                               R"("mesi":[],"salContrattuale":1})"),
              "risorsa non trovata: progetto nessuno");
}

TEST_F(Revisione, LeavesOutCategoriesBelowFourPercentOnlyOnTabellaB) {
    progetto("P", "'2025-01'");
    progetto("PC", "'2025-01'", "C");
    computo("C");
    riga("C", "1", 1, 35);
    riga("C", "2", 1, 965);
    computo("K");
    riga("K", "1", 1, 40);
    riga("K", "2", 1, 960);
    computo("KC", "PC");
    riga("KC", "1", 1, 500);
    riga("KC", "2", 1, 500);
    indice("2025-01", 1, 100);
    indice("2025-01", 2, 100);
    // 2025-02 has no index for category 1, which makes it a probe: the computation gets through
    // only if that category was left out.
    indice("2025-02", 2, 110);

    // In C category 1 weighs 35 / 1000 = 3.5 % and goes. The coefficient 0.1 shows that category 2
    // is brought back to 100 %: at its 96.5 % the index would be 106.15.
    Json r = calcola("C", R"(["2025-02"])", 1000, "P", R"(,"espungi4":true)");
    EXPECT_EQ(r["tolEspunte"], Json::parse("[1]"));
    EXPECT_EQ(r["calcolo"]["coefficiente"], 0.1);
    // Exactly 4 % stays in, so the missing index stops the computation.
    r = calcola("K", R"(["2025-02"])", 1000, "P", R"(,"espungi4":true)");
    EXPECT_EQ(r["tolEspunte"], Json::parse("[]"));
    EXPECT_EQ(r["ostacolo"], "manca l'indice ISTAT della tipologia 1 per il mese 2025-02");

    EXPECT_EQ(
        b.error("revisione_sal_calcola", R"({"projectId":"PC","computoId":"KC","mesi":["2025-02"],)"
                                         R"("salContrattuale":1,"espungi4":true})"),
        "errore: l'espunzione delle tipologie sotto il 4% è ammessa solo con la "
        "metodologia della Tabella B                  (art. 4 c. 3 lett. b): "
        "questo "
        "progetto è impostato sulla Tabella C");
    // Without the exclusion the same project gets as far as the indices: Tabella C is refused for
    // espungi4, not for the computation.
    EXPECT_EQ(calcola("KC", R"(["2025-02"])", 1000, "PC")["ostacolo"],
              "manca l'indice ISTAT della tipologia 1 per il mese 2025-02");
    EXPECT_NE(
        b.error("revisione_sal_calcola", R"({"projectId":"P","computoId":"C","salContrattuale":1})")
            .find("`mesi`"),
        std::string::npos);
    EXPECT_NE(b.error("revisione_sal_calcola",
                      R"({"projectId":"P","computoId":"C","mesi":[],"salContrattuale":"1"})")
                  .find("`salContrattuale`"),
              std::string::npos);
    EXPECT_EQ(format_percentuale(0.1234567), "12,3457%");
}

TEST_F(Revisione, TellsTheRegimeFromTheStartOfTheProcedure) {
    const struct {
        const char* avvio;
        const char* regime;
    } cases[] = {{R"("2026-04-27")", "tol"},
                 {R"("2100-12-31")", "tol"},
                 {R"("2026-04-26")", "previgente"},
                 {R"("1900-01-01")", "previgente"},
                 {R"("")", "ignoto"},
                 {"null", "ignoto"}};
    // The starting day 2026-04-27 already belongs to tol and the day before to previgente. Empty
    // and null both give ignoto, and dal is answered in these cases too.
    for (const auto& c : cases)
        EXPECT_EQ(b.ok("regime_revisione", std::string(R"({"avvio":)") + c.avvio + "}"),
                  std::string(R"({"regime":")") + c.regime + R"(","dal":"2026-04-27"})")
            << c.avvio;
    // A text that is no calendar day of 1900–2100 is refused as the project's field refuses it.
    for (const char* avvio : {R"("2200-01-01")", R"("2026-02-31")", R"("2026-4-27")",
                              R"("27/04/2026")", R"("1899-12-31")", R"("2026-13-01")",
                              R"("2026-02-00")", R"(" 2026-05-01")", R"("2026-05-01 ")"})
        EXPECT_NE(b.error("regime_revisione", std::string(R"({"avvio":)") + avvio + "}"), "")
            << avvio;
    EXPECT_EQ(b.ok("regime_revisione"), R"({"regime":"ignoto","dal":"2026-04-27"})");
}

TEST(MesiTra, CountsTheMonthsBothIncludedUpTo120) {
    using V = std::vector<std::string>;
    // The days do not matter: from 31 January to 10 April makes four months.
    EXPECT_EQ(mesi_tra("2026-01-31", "2026-04-10"),
              (V{"2026-01", "2026-02", "2026-03", "2026-04"}));
    EXPECT_EQ(mesi_tra("2025-11-01", "2026-02"), (V{"2025-11", "2025-12", "2026-01", "2026-02"}));
    EXPECT_EQ(mesi_tra("2026x05", "2026-05-31"), (V{"2026-05"}));
    EXPECT_EQ(mesi_tra("0999-12-01", "1000-01-01"), (V{"0999-12", "1000-01"}));
    for (auto [da, a] : {std::pair{"2026-05-01", "2026-04-30"},
                         {"2026-5", "2026-06-01"},
                         {"2026-13-01", "2027-01-01"},
                         {"abcd-01-01", "2027-01-01"}})
        EXPECT_EQ(mesi_tra(da, a), V{}) << da << " " << a;
    // The cap keeps the first 120 months: from 2010-01 that ends at 2019-12, and the later ones
    // are dropped.
    const V lunga = mesi_tra("2010-01-15", "2025-06-01");
    ASSERT_EQ(lunga.size(), 120u);
    EXPECT_EQ(lunga.back(), "2019-12");
}

TEST_F(Revisione, ProposesTheMonthsAndAmountsOfAStatement) {
    progetto("P", "NULL");
    int n = 0;
    // A statement gets a single row with quantity 1, so importo is its running total, not the
    // amount of its period. data is an SQL literal, so NULL can be passed.
    auto sal = [&](const std::string& id, const std::string& computo, int numero, const char* data,
                   double importo) {
        b.exec("INSERT INTO sal(id, computo_id, numero, data, created_at) VALUES ('" + id + "', '" +
               computo + "', " + std::to_string(numero) + ", " + data + ", '2026-01-01')");
        b.exec(
            "INSERT INTO sal_righe(id, sal_id, descrizione, prezzo, "
            "qta_eseguita) VALUES ('s" +
            std::to_string(++n) + "', '" + id + "', 'd', " + std::to_string(importo) + ", 1)");
    };
    for (const char* c : {"A", "B", "D", "F"}) computo(c);
    sal("a1", "A", 1, "'2026-01-31'", 1000);
    sal("a2", "A", 2, "'2026-04-10'", 2500);
    sal("a3", "A", 3, "'2026-04-20'", 2500);
    // Number 4 is missing, which shows that the previous statement is the nearest lower number and
    // not numero - 1.
    sal("a5", "A", 5, "NULL", 3000);
    sal("b1", "B", 1, "'2026-06-01'", 100);
    sal("b2", "B", 2, "'2026-03-01'", 200);
    sal("d1", "D", 1, "'2010-01-15'", 100);
    sal("d2", "D", 2, "'2025-06-01'", 200);
    sal("f1", "F", 1, "'2026-05-15'", 700);

    const std::string primo =
        "È il primo SAL, o il precedente non ha data: viene proposto il solo "
        "mese del SAL."
        "                  Se la maturazione copre più mesi, aggiungili.";
    const std::string non_positivo =
        "L'importo maturato nel periodo non è "
        "positivo: controlla le quantità eseguite.";
    auto proposta = [&](const char* id) {
        return b.ok_json("revisione_sal_proposta", std::string(R"({"salId":")") + id + "\"}");
    };
    // The period runs from the month after a1's to its own, February to April, and is worth 2500 -
    // 1000 = 1500.
    EXPECT_EQ(b.ok("revisione_sal_proposta", R"({"salId":"a2"})"),
              R"({"salId":"a2","numero":2,"data":"2026-04-10","importoPeriodo":1500.0,)"
              R"("importoProgressivo":2500.0,"mesi":["2026-02","2026-03","2026-04"],)"
              R"("precedente":1,"avvisi":[]})");
    Json f1 = proposta("f1");
    EXPECT_EQ(f1["mesi"], Json::parse(R"(["2026-05"])"));
    EXPECT_EQ(f1["avvisi"], Json::array({primo}));
    EXPECT_EQ(f1["importoPeriodo"], 700.0);
    EXPECT_EQ(f1["importoProgressivo"], 700.0);
    EXPECT_TRUE(f1["precedente"].is_null());
    // a2 falls in the same month, so no later month is left and the statement's own is proposed.
    // The total has not grown since, and an amount of zero already brings the warning.
    Json a3 = proposta("a3");
    EXPECT_EQ(a3["mesi"], Json::parse(R"(["2026-04"])"));
    EXPECT_EQ(a3["avvisi"], Json::array({non_positivo}));
    Json a5 = proposta("a5");
    EXPECT_EQ(a5["precedente"], 3);
    EXPECT_EQ(a5["importoPeriodo"], 500.0);
    EXPECT_EQ(a5["mesi"], Json::array());
    EXPECT_EQ(a5["avvisi"], Json::array({"Il SAL non ha una data: i mesi di "
                                         "rilevazione vanno scritti a mano."}));
    // Number 1 is dated June and number 2 March, so the range is reversed and no month is
    // proposed. The amount, 200 - 100, is positive and no warning is given.
    Json b2 = proposta("b2");
    EXPECT_EQ(b2["mesi"], Json::array());
    EXPECT_EQ(b2["avvisi"], Json::array());
    // The 120-month cap counts from the previous statement's month, January 2010, which is then
    // left out: 119 remain, from February on.
    Json d2 = proposta("d2");
    ASSERT_EQ(d2["mesi"].size(), 119u);
    EXPECT_EQ(d2["mesi"][0], "2010-02");
    EXPECT_EQ(b.error("revisione_sal_proposta", R"({"salId":"nessuno"})"),
              "risorsa non trovata: SAL nessuno");
}

}  // namespace
