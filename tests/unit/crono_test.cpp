// The schedule computation over in-memory rows: dates and links, display lines, periods,
// spreading, pairing of the acts, thresholds and proposals.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "crono/carica.h"
#include "crono/cronoprogramma.h"
#include "crono/proposta.h"
#include "text/iso_date.h"

namespace {

// Turns an ISO date into a day number. The parse result is dereferenced without a check, so pass
// only dates that parse.
std::int64_t g(const char* iso) {
    return *parse_data_iso(iso);
}

// The inverse of g: day numbers become seconds (86400 per day) because format_data_iso works on
// seconds. Comparing text makes a failed expectation show a readable date.
std::string iso(std::int64_t giorno) {
    return format_data_iso(giorno * 86400);
}

// With inizio left at its default the row starts on the reference date, and with durata set to
// nullopt it has no duration at all, which the voices test tells apart from a number of days.
TempiRiga tempi_riga(std::string id, std::optional<std::int64_t> durata, InizioRiga inizio = {},
                     double importo = 0.0) {
    return TempiRiga{durata, std::move(id), std::move(inizio), importo};
}

std::vector<DateRiga> risolte(const std::vector<TempiRiga>& righe, std::int64_t rif,
                              const std::vector<IntervalloSospensione>& sosp = {}) {
    // The resolver returns either the dated rows or an error. EXPECT is used because the ASSERT
    // macros need a function returning void. After an error an empty vector comes back, so a
    // caller that indexes the result should check its size first.
    auto r = risolvi_date_righe(righe, rif, sosp);
    EXPECT_TRUE(std::holds_alternative<std::vector<DateRiga>>(r));
    return std::holds_alternative<std::vector<DateRiga>>(r) ? std::get<0>(r)
                                                            : std::vector<DateRiga>{};
}

TEST(CronoDate, StartRulesLinksAndSuspensions) {
    const std::int64_t consegna = g("2024-03-04");
    struct Caso {
        InizioRiga inizio;
        const char* atteso;
    };
    // Row a lasts 5 days from 4 March, so it ends on 8 March. FS counts from the day after that
    // end: lag 0 gives 9 March and lag -2 gives 7 March. SS counts from the start of a: 4 + 2
    // gives 6 March. A fixed date or the delivery date ignores a.
    const Caso casi[] = {
        {InizioLegame{"a", 0, GenereLegame::FS}, "2024-03-09"},
        {InizioLegame{"a", -2, GenereLegame::FS}, "2024-03-07"},
        {InizioLegame{"a", 2, GenereLegame::SS}, "2024-03-06"},
        {InizioData{g("2024-05-02")}, "2024-05-02"},
        {InizioConsegna{}, "2024-03-04"},
    };
    for (const Caso& c : casi) {
        // The linked row comes first, so the link is resolved before its target is reached.
        const auto d = risolte({tempi_riga("b", 1, c.inizio), tempi_riga("a", 5)}, consegna);
        ASSERT_EQ(d.size(), 2u);
        EXPECT_EQ(iso(d[0].inizio), c.atteso);
        EXPECT_EQ(iso(d[1].inizio), "2024-03-04");
        EXPECT_EQ(iso(d[1].fine), "2024-03-08");
    }
    // Suspended days are skipped; a row starting inside a suspension keeps its first day.
    const auto s = risolte({tempi_riga("a", 5), tempi_riga("c", 2, InizioData{g("2024-03-06")})},
                           consegna, {{g("2024-03-06"), g("2024-03-07")}});
    // Five worked days from 4 March with 6 and 7 suspended are 4, 5, 8, 9 and 10.
    EXPECT_EQ(iso(s[0].fine), "2024-03-10");
    EXPECT_EQ(iso(s[1].inizio), "2024-03-06");
    // Row c keeps 6 March as its first day but does not work it: its two days are 8 and 9 March.
    EXPECT_EQ(iso(s[1].fine), "2024-03-09");
    // No duration: first and last day equal, and an FS link starts the day after.
    const auto z =
        risolte({tempi_riga("a", -3), tempi_riga("b", 1, InizioLegame{"a", 0, GenereLegame::FS})},
                consegna);
    // The negative duration -3 is brought to 0, and the row still occupies its start day for the
    // purpose of links.
    EXPECT_EQ(z[0].fine, z[0].inizio);
    EXPECT_EQ(z[0].durata, 0);
    EXPECT_EQ(z[1].inizio, consegna + 1);
    // A duration that cannot be completed within the limit ends at the limit.
    const auto lungo = risolte({tempi_riga("a", 5)}, consegna, {{consegna + 2, consegna + 40000}});
    // Only the first two days can be worked before the suspension begins, and the other three
    // would fall after day 40000. The search has to give up at a fixed distance from the start.
    EXPECT_EQ(lungo[0].fine, consegna + 36501);
}

TEST(CronoDate, BrokenLinksAndHugeValues) {
    const std::int64_t rif = g("2024-01-01");
    // Neither row can be dated before the other, so the resolver must report an error instead of
    // looping.
    auto ciclo = risolvi_date_righe({tempi_riga("a", 1, InizioLegame{"b", 0, GenereLegame::FS}),
                                     tempi_riga("b", 1, InizioLegame{"a", 0, GenereLegame::FS})},
                                    rif, {});
    ASSERT_TRUE(std::holds_alternative<ErroreLegame>(ciclo));
    EXPECT_EQ(std::get<ErroreLegame>(ciclo).tipo, ErroreLegame::Tipo::Ciclo);
    // A row linked to itself is the shortest cycle. Only the presence of an error is checked here,
    // not its kind.
    auto se_stessa =
        risolvi_date_righe({tempi_riga("a", 1, InizioLegame{"a", 0, GenereLegame::SS})}, rif, {});
    EXPECT_TRUE(std::holds_alternative<ErroreLegame>(se_stessa));
    auto ignoto =
        risolvi_date_righe({tempi_riga("a", 1, InizioLegame{"zz", 0, GenereLegame::FS})}, rif, {});
    ASSERT_TRUE(std::holds_alternative<ErroreLegame>(ignoto));
    EXPECT_EQ(std::get<ErroreLegame>(ignoto).tipo, ErroreLegame::Tipo::VersoIgnoto);
    // The error carries the id that was not found, not the id of the row holding the link.
    EXPECT_EQ(std::get<ErroreLegame>(ignoto).altra, "zz");
    // A lag beyond a hundred years counts as a hundred years; past year 9999 the dates break.
    const auto lag = risolte(
        {tempi_riga("a", 1), tempi_riga("b", 1, InizioLegame{"a", INT64_MAX, GenereLegame::SS})},
        rif);
    EXPECT_EQ(lag[1].inizio, rif + 36500);
    // Row a fills 30 December 9999, so b starts on the 31st and its five days would end on 4
    // January 10000. One date outside the range makes the whole result an error.
    auto oltre = risolvi_date_righe({tempi_riga("a", 1, InizioData{g("9999-12-30")}),
                                     tempi_riga("b", 5, InizioLegame{"a", 0, GenereLegame::FS})},
                                    rif, {});
    EXPECT_TRUE(std::holds_alternative<ErroreLegame>(oltre));
}

// A resolver that called itself for each link would go 100000 calls deep here. Keep the walk
// iterative, or the test process may crash rather than fail.
TEST(CronoDate, LongChainDoesNotExhaustTheStack) {
    std::vector<TempiRiga> righe;
    const int n = 100000;
    // Each row linked to the next, so resolving the first walks the whole chain.
    for (int i = 0; i < n; ++i) {
        // Both branches are wrapped in InizioRiga because the conditional operator finds no common
        // type between the two alternatives.
        InizioRiga inizio =
            i + 1 < n ? InizioRiga(InizioLegame{"r" + std::to_string(i + 1), 0, GenereLegame::SS})
                      : InizioRiga(InizioConsegna{});
        righe.push_back(tempi_riga("r" + std::to_string(i), 1, inizio));
    }
    // Only the last row starts from the reference, day 0. Each SS link with lag 0 passes that day
    // back unchanged, so the first row must also start on 0.
    const auto d = risolte(righe, 0);
    // Stops the test before front() is called on an empty vector.
    ASSERT_EQ(d.size(), righe.size());
    EXPECT_EQ(d.front().inizio, 0);
}

TEST(CronoVoci, ChapterNumbersAndChapterSpans) {
    const std::int64_t rif = g("2024-03-04");
    // The rows have no duration and the default start, so all of them begin on 4 March. The lines
    // below then give durations to a2 and x only and mark b1 as safety.
    auto r = [](const char* id, const char* cap, double importo) {
        return RigaCrono{tempi_riga(id, std::nullopt, {}, importo), "", id, cap, false};
    };
    std::vector<RigaCrono> righe = {r("a1", "A", 10), r("a2", "A", 20), r("x", "", 5),
                                    r("b1", "B", 7)};
    righe[1].tempi.durata = 3;
    righe[2].tempi.durata = 9;
    righe[3].sicurezza = true;
    std::vector<TempiRiga> tempi;
    for (const auto& x : righe) tempi.push_back(x.tempi);
    const VociCrono v = voci_cronoprogramma(righe, risolte(tempi, rif));
    std::vector<std::string> numeri;
    for (const auto& voce : v.voci) numeri.push_back(voce.numero);
    // The voices are chapter A, a1, a2, x, chapter B and b1. The row without chapter shows 1 as
    // its own number, yet it uses up a place in the chapter count, so B becomes 3.
    EXPECT_EQ(numeri, (std::vector<std::string>{"1", "1.1", "1.2", "1", "3", "3.1"}));
    // Chapter A covers its own rows only: the row without chapter after it is not added.
    EXPECT_TRUE(v.voci[0].capitolo);
    EXPECT_DOUBLE_EQ(v.voci[0].importo, 30);
    // Within chapter A only a2 has a duration, 3 days from 4 March, so the chapter ends on 6
    // March. Row x runs to 12 March and would move that end if it were counted.
    EXPECT_EQ(iso(*v.voci[0].fine), "2024-03-06");
    // The only row of chapter B has no duration, so the chapter has no dates, but its amount is
    // still summed.
    EXPECT_FALSE(v.voci[4].inizio.has_value());
    EXPECT_DOUBLE_EQ(v.voci[4].importo, 7);
    EXPECT_EQ(v.senza_durata, 2u);
    // The works total includes safety: 10 + 20 + 5 + 7 = 42, of which 7 comes from the flagged
    // row.
    EXPECT_DOUBLE_EQ(v.totale_lavori, 42);
    EXPECT_DOUBLE_EQ(v.totale_sicurezza, 7);
    // The start day is counted as day one, so 30 days from 1 January end on 30 January. A zero
    // duration or a missing start gives no deadline.
    EXPECT_EQ(iso(*termine_contrattuale(g("2024-01-01"), 30)), "2024-01-30");
    EXPECT_FALSE(termine_contrattuale(g("2024-01-01"), 0));
    EXPECT_FALSE(termine_contrattuale(std::nullopt, 30));
    // Row x ends on 12 March: late for a deadline on the 11th, in time for one on the 12th.
    // Chapter lines are not marked late, even though A ends after 1 January.
    EXPECT_TRUE(oltre_termine(v.voci[3], g("2024-03-11")));
    EXPECT_FALSE(oltre_termine(v.voci[3], g("2024-03-12")));
    EXPECT_FALSE(oltre_termine(v.voci[0], g("2024-01-01")));
}

TEST(CronoPeriodi, ScaleChoiceAndPeriods) {
    const std::int64_t f = g("2024-01-01");
    // The automatic choice depends on the distance between the two days: up to 111 gives weeks,
    // 112 to 730 months, and 731 quarters.
    EXPECT_EQ(scegli_scala("auto", f, f + 111), ScalaCrono::Settimane);
    EXPECT_EQ(scegli_scala("auto", f, f + 112), ScalaCrono::Mesi);
    EXPECT_EQ(scegli_scala("x", f, f + 730), ScalaCrono::Mesi);
    EXPECT_EQ(scegli_scala("auto", f, f + 731), ScalaCrono::Trimestri);
    EXPECT_EQ(scegli_scala("mesi", f, f), ScalaCrono::Mesi);
    // Names are matched exactly, so "Mesi" is unknown and falls back to the automatic choice, as
    // "x" does above. With a distance of 0 that means weeks.
    EXPECT_EQ(scegli_scala("Mesi", f, f), ScalaCrono::Settimane);

    struct Atteso {
        const char *dal, *al, *etichetta;
        int anno;
    };
    // The lambda returns void, as ASSERT requires. A size mismatch leaves only this comparison,
    // before any indexing, and the test goes on with the next one.
    auto confronta = [](const std::vector<PeriodoCrono>& p, const std::vector<Atteso>& a) {
        ASSERT_EQ(p.size(), a.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(iso(p[i].dal), a[i].dal);
            EXPECT_EQ(iso(p[i].al), a[i].al);
            EXPECT_EQ(p[i].etichetta, a[i].etichetta);
            EXPECT_EQ(p[i].anno, a[i].anno);
        }
    };
    // Periods are whole weeks from Monday to Sunday, so they reach beyond the requested days at
    // both ends. The label counts weeks from the start of the schedule, not of the year.
    confronta(periodi_cronoprogramma(g("2024-03-06"), g("2024-03-20"), ScalaCrono::Settimane),
              {{"2024-03-04", "2024-03-10", "1", 2024},
               {"2024-03-11", "2024-03-17", "2", 2024},
               {"2024-03-18", "2024-03-24", "3", 2024}});
    // The year is taken from the first day of the period: the requested day is in 2025, but its
    // week begins on 30 December 2024.
    confronta(periodi_cronoprogramma(g("2025-01-02"), g("2025-01-02"), ScalaCrono::Settimane),
              {{"2024-12-30", "2025-01-05", "1", 2024}});
    // Before 1970 the weekday remainder stays non-negative.
    confronta(periodi_cronoprogramma(g("1969-12-31"), g("1969-12-31"), ScalaCrono::Settimane),
              {{"1969-12-29", "1970-01-04", "1", 1969}});
    confronta(periodi_cronoprogramma(g("2024-01-15"), g("2024-03-02"), ScalaCrono::Mesi),
              {{"2024-01-01", "2024-01-31", "gen", 2024},
               {"2024-02-01", "2024-02-29", "feb", 2024},
               {"2024-03-01", "2024-03-31", "mar", 2024}});
    confronta(periodi_cronoprogramma(g("2024-05-10"), g("2025-01-05"), ScalaCrono::Trimestri),
              {{"2024-04-01", "2024-06-30", "T2", 2024},
               {"2024-07-01", "2024-09-30", "T3", 2024},
               {"2024-10-01", "2024-12-31", "T4", 2024},
               {"2025-01-01", "2025-03-31", "T1", 2025}});
}

TEST(CronoPeriodi, SpreadInCents) {
    const auto settimane =
        periodi_cronoprogramma(g("2024-03-04"), g("2024-03-24"), ScalaCrono::Settimane);
    struct Caso {
        double importo;
        const char *dal, *al;
        std::vector<std::int64_t> atteso;
    };
    // Amounts are split in cents over the worked days. In the first case 9 and 10 March fall in
    // week one and 11 March in week two: 10000 * 2 / 3 is cut to 6666 and the last worked week
    // takes the other 3334. Shares are cut toward zero for negative amounts too, and the remainder
    // keeps the sum exact.
    const Caso casi[] = {
        {100.00, "2024-03-09", "2024-03-11", {6666, 3334, 0}},
        {0.01, "2024-03-10", "2024-03-18", {0, 0, 1}},
        {-100.00, "2024-03-10", "2024-03-18", {-3333, -3333, -3334}},
    };
    // The suspension leaves one working day per week in the second and third cases.
    const std::vector<IntervalloSospensione> sosp = {{g("2024-03-11"), g("2024-03-16")}};
    for (const Caso& c : casi) {
        const std::int64_t dal = g(c.dal), al = g(c.al);
        // The row "senza" has duration 0, so its 50.00 must not reach any period. The first case
        // runs without the suspension, which would otherwise remove 11 March, one of its three
        // days.
        const auto r = ripartisci_importi_periodi(
            {DateRiga{"r", dal, al, 3, c.importo}, DateRiga{"senza", dal, dal, 0, 50.0}}, settimane,
            c.importo == 100.00 ? std::vector<IntervalloSospensione>{} : sosp);
        EXPECT_EQ(r.per_periodo, c.atteso) << c.importo;
        EXPECT_EQ(r.totale_ripartito, r.progressivi.back());
    }
    // A month wholly suspended gets nothing.
    const auto mesi = periodi_cronoprogramma(g("2024-01-01"), g("2024-03-31"), ScalaCrono::Mesi);
    // Only 31 January and 1 March are worked, so each takes half of 3000 cents. The running total
    // stays at 1500 through February.
    const auto m =
        ripartisci_importi_periodi({DateRiga{"r", g("2024-01-31"), g("2024-03-01"), 3, 30.0}}, mesi,
                                   {{g("2024-02-01"), g("2024-02-29")}});
    EXPECT_EQ(m.per_periodo, (std::vector<std::int64_t>{1500, 0, 1500}));
    EXPECT_EQ(m.progressivi, (std::vector<std::int64_t>{1500, 1500, 3000}));
}

TEST(CronoSospensioni, PairingOfActs) {
    const std::int64_t rif = g("2024-01-01");
    struct Caso {
        std::vector<AttoSospensione> atti;
        std::int64_t riferimento;
        std::vector<std::pair<const char*, const char*>> atteso;
    };
    auto s = [](const char* d, std::int64_t pos = 0) { return AttoSospensione{true, d, pos}; };
    auto r = [](const char* d, std::int64_t pos = 0) { return AttoSospensione{false, d, pos}; };
    // A suspension ends the day before its ripresa: 10 March gives 9 March. A second sospensione
    // while one is open changes nothing, and a ripresa with none open is ignored. Closing on the
    // same day leaves no interval. One never closed runs to 465 days after the reference, which is
    // the 100 passed below plus 365. If that falls before its start, it lasts one day.
    const Caso casi[] = {
        {{s("2024-03-01"), r("2024-03-10")}, rif, {{"2024-03-01", "2024-03-09"}}},
        {{s("2024-03-01"), s("2024-03-05"), r("2024-03-20")}, rif, {{"2024-03-01", "2024-03-19"}}},
        {{r("2024-03-01"), s("2024-03-05", 1), r("2024-03-05", 2)}, rif, {}},
        {{s("2024-06-01")}, rif, {{"2024-06-01", "2025-04-10"}}},
        {{s("2024-06-01")}, g("2020-01-01"), {{"2024-06-01", "2024-06-01"}}},
        // Same day: position decides, so the ripresa after the sospensione closes it.
        {{r("2024-03-05", 2), s("2024-03-05", 1)}, rif, {}},
        // Unpadded dates sort by their day, not by their text; unusable dates are skipped.
        {{s("2024-3-5"), r("2024-03-20"), r("31/03/2024")}, rif, {{"2024-03-05", "2024-03-19"}}},
    };
    for (const Caso& c : casi) {
        const auto iv = accoppia_sospensioni(c.atti, c.riferimento, 100);
        ASSERT_EQ(iv.size(), c.atteso.size());
        for (std::size_t i = 0; i < iv.size(); ++i) {
            EXPECT_EQ(iso(iv[i].dal), c.atteso[i].first);
            EXPECT_EQ(iso(iv[i].al), c.atteso[i].second);
        }
    }
}

TEST(CronoSospensioni, ThresholdsAndDamage) {
    const std::int64_t d = g("2024-02-01");
    // Both ends count, so d to d + 25 is 26 days, more than a quarter of 100. The next line has
    // exactly 25, which is not enough. With a contract time of 0 there is no threshold to pass.
    EXPECT_EQ(soglia_sospensioni({{d, d + 25}}, 100), SogliaSospensioni::UnQuarto);
    EXPECT_EQ(soglia_sospensioni({{d, d + 24}}, 100), std::nullopt);
    EXPECT_EQ(soglia_sospensioni({{d, d + 99}}, 0), std::nullopt);
    EXPECT_EQ(soglia_sospensioni({}, 100), std::nullopt);
    const std::int64_t f = g("2024-01-31");
    // Six months from 31 January 2024 is 31 July, 182 days later, and one day less does not reach
    // it. The 10000 days of contract time keep the quarter threshold out of play.
    EXPECT_EQ(soglia_sospensioni({{f, f + 182}}, 10000), SogliaSospensioni::SeiMesi);
    EXPECT_EQ(soglia_sospensioni({{f, f + 181}}, 10000), std::nullopt);
    // The intervals are 101 days each, given latest first. Neither reaches six months alone, but
    // their 202 days together pass both thresholds.
    EXPECT_EQ(soglia_sospensioni({{f + 300, f + 400}, {f, f + 100}}, 100),
              SogliaSospensioni::Entrambe);
    EXPECT_EQ(giorni_sospesi({{f, f + 9}, {f + 20, f + 20}}), 11);
    EXPECT_DOUBLE_EQ(danno_sospensioni(100000.00, 365, 30), 400.68);
    // A contract time of zero or a negative amount yields no damage.
    EXPECT_DOUBLE_EQ(danno_sospensioni(100000.00, 0, 30), 0.0);
    EXPECT_DOUBLE_EQ(danno_sospensioni(-5.0, 365, 30), 0.0);
}

// The amount comes before the code and description so that both can be left out, whereas
// RigaProposta takes it after them. Keep the two orders in mind when adding a field.
RigaProposta rp(const char* id, const char* cap, double importo, const char* codice = "",
                const char* descr = "", bool sic = false) {
    return RigaProposta{id, cap, codice, descr, importo, sic};
}

TEST(CronoProposta, DurationsInsideTheContractTime) {
    const auto p =
        proponi_durate({rp("a1", "A", 6000), rp("a2", "A", 4000), rp("b1", "B", 10000)}, 100);
    ASSERT_EQ(p.size(), 3u);
    // Days follow the amounts: 6000 of 20000 over 100 days gives 30, then 20 and 50. Each row is
    // linked to the one before it, also across chapters, and the first has no link.
    EXPECT_EQ(p[0].durata, 30);
    EXPECT_FALSE(p[0].verso);
    EXPECT_EQ(p[1].durata, 20);
    EXPECT_EQ(p[1].verso, "a1");
    EXPECT_EQ(p[2].durata, 50);
    EXPECT_EQ(p[2].verso, "a2");

    const auto uguali = proponi_durate({rp("x", "X", 5), rp("y", "Y", 5), rp("z", "Z", 5)}, 10);
    // Each share is 3.33 days, rounded to 3, and the last row takes the remaining 4 so that the
    // sum stays 10.
    EXPECT_EQ(uguali[0].durata, 3);
    EXPECT_EQ(uguali[1].durata, 3);
    EXPECT_EQ(uguali[2].durata, 4);

    // Too little time: every row still gets a day, the chain runs past the contract time.
    std::vector<RigaProposta> cinque;
    for (const char* id : {"1", "2", "3", "4", "5"}) cinque.push_back(rp(id, "", 0));
    for (const auto& t : proponi_durate(cinque, 3)) EXPECT_EQ(t.durata, 1);

    // Whole-time rows: a flagged safety row or a "SIC" code with a keyword; not "SI" or "SC01".
    const auto s = proponi_durate(
        {rp("n", "A", 1, "", "Noleggio ponteggio per tutta la durata", true),
         rp("c", "A", 1, "sic.02", "Nolo recinzione"), rp("si", "A", 1, "SI", "nolo"),
         rp("sc", "A", 1, "SC01", "nolo"), rp("k", "A", 1, "", "Cartelli", true)},
        40);
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(s[0].riga_id, "n");
    EXPECT_EQ(s[0].durata, 40);
    EXPECT_FALSE(s[0].verso);
    EXPECT_EQ(s[1].riga_id, "c");
    EXPECT_FALSE(s[1].verso);
    EXPECT_EQ(s[2].riga_id, "si");
    EXPECT_FALSE(s[2].verso);
    EXPECT_EQ(s[3].verso, "si");
    EXPECT_EQ(s[4].riga_id, "k");
    EXPECT_EQ(s[4].verso, "sc");
}

TEST(CronoProposta, AssignedDurations) {
    const std::vector<RigaProposta> righe = {rp("a", "", 50000), rp("b", "", 0),
                                             rp("c", "", 1e300)};
    // For row a 50000 / 5000 is 10, but 14 days are expected, so the result is not the bare
    // quotient. A row without amount gets 7. The amount 1e300 must be capped before it becomes an
    // integer, since converting a double that does not fit is undefined in C++.
    const auto prod = ripartisci_durate(righe, 0, "produzione", 5000);
    EXPECT_EQ(prod[0].durata, 14);
    EXPECT_EQ(prod[1].durata, 7);
    EXPECT_EQ(prod[2].durata, kMaxGiorniCrono);
    // With no production figure there is nothing to divide by, so each row gets 7 days and no
    // link.
    for (const auto& t : ripartisci_durate(righe, 0, "produzione", 0)) {
        EXPECT_EQ(t.durata, 7);
        EXPECT_FALSE(t.verso);
    }
    for (const auto& t : ripartisci_durate(righe, 0, "insieme", 0)) EXPECT_EQ(t.durata, 1);
    // Two days cannot cover three rows, so the minimum of one day wins over the total, and the
    // rows are still chained.
    const auto seq = ripartisci_durate(righe, 2, "sequenza", 0);
    EXPECT_EQ(seq[0].durata, 1);
    EXPECT_EQ(seq[1].durata, 1);
    EXPECT_EQ(seq[2].durata, 1);
    EXPECT_FALSE(seq[0].verso);
    EXPECT_EQ(seq[2].verso, "b");
    // Weights that are all zero count as equal: 10 / 4 = 2.5 rounds up to 3 and the last entry
    // keeps what is left, 1.
    EXPECT_EQ(dividi_giorni({0, 0, 0, 0}, 10, 10), (std::vector<std::int64_t>{3, 3, 3, 1}));
    // A negative weight counts as zero but still gets the minimum of one day, leaving 9 for the
    // other entry.
    EXPECT_EQ(dividi_giorni({-5, 10}, 10, 10), (std::vector<std::int64_t>{1, 9}));
}

}  // namespace
