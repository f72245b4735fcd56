/*
 * Checks the calendar arithmetic by itself, then the deadlines that the scadenze_prossime command
 * works out from database rows. Days travel as whole numbers counted from 1970-01-01 and become
 * ISO text at the edges, so expected values read as dates. The deadline tests insert certificates
 * and acts with SQL, call the command through a Backend and compare its JSON reply. That reply
 * depends on today, so a test that expects dates installs a fixed clock first and keeps it in a
 * variable while it asks.
 */
#include "scadenze/scadenze.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "command_test_support.h"
#include "core/clock.h"
#include "scadenze/calendario.h"
#include "text/iso_date.h"

namespace {

using cmdtest::Backend;

// The optional is dereferenced unchecked, so the text must be a date the parser accepts; use this
// for literals in the tests, not for input under test.
std::int64_t giorno_da_iso(const char* testo) {
    return *parse_data_iso(testo);
}

// A clock at noon UTC of `data`: the same local day in every zone within eleven hours of UTC.
ScopedUnixClock orologio_del(const char* data) {
    // Whole days become seconds, then 43200 more reach noon. The lambda below copies the value, so
    // the clock stays valid after this function returns.
    const std::int64_t secondi = giorno_da_iso(data) * 86400 + 12 * 3600;
    return ScopedUnixClock(
        [secondi] { return std::chrono::system_clock::time_point(std::chrono::seconds(secondi)); });
}

// Turns an empty optional into "none", so one table of strings can hold both dates and
// out-of-range results. The formatter takes seconds, hence the factor 86400.
std::string testo_di(std::optional<std::int64_t> g) {
    return g ? format_data_iso(*g * 86400) : "none";
}

// The rule under test moves the month and then cuts the day to the length of the month reached: 30
// November 2024 plus 3 months would be 30 February 2025, so it becomes the 28th. The rows cover
// leap and common Februaries, including 1900 (common), 2000 (leap) and year 0 (leap), negative
// steps across a year, and both ends of the usable years.
TEST(Calendario, AddMonthsAndTheDateRule) {
    const struct {
        const char* da;
        // 64 bits wide, so that LLONG_MAX and LLONG_MIN can be passed as month counts: they must
        // give no date rather than wrap round to some valid one.
        std::int64_t mesi;
        const char* atteso;
    } casi[] = {
        {"2024-11-30", 3, "2025-02-28"},   {"2023-11-30", 3, "2024-02-29"},
        {"2024-01-31", 3, "2024-04-30"},   {"2024-05-15", 3, "2024-08-15"},
        {"2024-12-31", 6, "2025-06-30"},   {"1900-01-31", 1, "1900-02-28"},
        {"2000-01-31", 1, "2000-02-29"},   {"2024-03-31", -1, "2024-02-29"},
        {"2024-01-15", -13, "2022-12-15"}, {"0000-03-31", -1, "0000-02-29"},
        {"0000-01-01", 0, "0000-01-01"},   {"9999-07-31", 5, "9999-12-31"},
        {"0000-01-31", -1, "none"},  // before year 0
        {"9999-12-31", 1, "none"},   // past 9999
        {"2024-01-01", LLONG_MAX, "none"}, {"2024-01-01", LLONG_MIN, "none"},
    };
    for (const auto& c : casi)
        EXPECT_EQ(testo_di(add_months(giorno_da_iso(c.da), c.mesi)), c.atteso)
            << c.da << " + " << c.mesi << " months";

    // The Part's rule for a day before year 0: it comes back unchanged.
    EXPECT_EQ(add_months(kPrimoGiornoUsabile - 1, 3), kPrimoGiornoUsabile - 1);
    // The unchanged-day rule holds down to the smallest 64-bit value, so it has to be decided
    // before any arithmetic that could overflow.
    EXPECT_EQ(add_months(LLONG_MIN, 3), LLONG_MIN);
    // The two sides differ: a day below the usable range comes back as it is, one this far above
    // it gives no result, even when the step goes backwards.
    EXPECT_EQ(add_months(LLONG_MAX, -3), std::nullopt);

    // Reading is loose about form but strict about range: outer blanks and one-digit months pass,
    // and a year of five digits does not. A day past the month's end rolls over, so 30 February
    // 2024, one day after the 29th, reads as 1 March.
    const struct {
        const char* testo;
        const char* atteso;
    } letti[] = {
        {" 2024-6-5 ", "2024-06-05"}, {"0000-01-01", "0000-01-01"}, {"9999-12-31", "9999-12-31"},
        {"10000-01-01", "none"},      {"non so", "none"},           {"", "none"},
        {"2024-02-30", "2024-03-01"},
    };
    for (const auto& c : letti) EXPECT_EQ(testo_di(leggi_giorno(c.testo)), c.atteso) << c.testo;
    // The last usable day can still be reached; one step more, on the next line, gives nothing.
    EXPECT_EQ(testo_di(sposta_giorni(giorno_da_iso("9999-12-30"), 1)), "9999-12-31");
    EXPECT_EQ(sposta_giorni(giorno_da_iso("9999-12-31"), 1), std::nullopt);
    EXPECT_EQ(sposta_giorni(giorno_da_iso("2024-01-01"), LLONG_MAX), std::nullopt);
    // The calendar halves agree at the ends of the 64-bit range and of the usable years.
    for (std::int64_t g : {kPrimoGiornoUsabile, kUltimoGiornoUsabile, std::int64_t{0}}) {
        const CivilDate d = civil_from_days(g);
        EXPECT_EQ(days_from_civil(d.year, d.month, d.day), g);
    }
    // Here a date is only asked to have a plausible month and day, with no round trip as above,
    // since these days lie far outside the usable years.
    for (std::int64_t g : {LLONG_MAX, LLONG_MIN}) {  // no overflow on the way
        const CivilDate d = civil_from_days(g);
        EXPECT_TRUE(d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31) << g;
    }
}

// The same instant is read in two time zones and must give two different days. TZ belongs to the
// whole process, so the old value is put back at the end; EXPECT, unlike ASSERT, lets the test run
// on to that point after a failure.
TEST(Calendario, TodayIsTheLocalDay) {
    const char* prima = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer from getenv. After this, `prima` only tells
    // whether TZ was set.
    const std::string salvato = prima ? prima : "";
    // 23:30 UTC on 10 June is already 11 June in Rome, and still 10 June in UTC.
    const std::int64_t secondi = giorno_da_iso("2024-06-10") * 86400 + 23 * 3600 + 30 * 60;
    ScopedUnixClock clock(
        [secondi] { return std::chrono::system_clock::time_point(std::chrono::seconds(secondi)); });
    // tzset makes the C library take up the new value. Rome is two hours ahead of UTC in June, so
    // 23:30 on the 10th becomes 01:30 on the 11th.
    setenv("TZ", "Europe/Rome", 1);
    tzset();
    EXPECT_EQ(local_today(), giorno_da_iso("2024-06-11"));
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(local_today(), giorno_da_iso("2024-06-10"));
    // A TZ that was unset has to be removed again, because an empty TZ is a setting of its own.
    if (prima)
        setenv("TZ", salvato.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// (chiave quando) of every deadline, in the reply's order.
std::string elenco(const Json& risposta) {
    std::string out;
    for (const Json& s : risposta) {
        if (!out.empty()) out += ", ";
        out += s["chiave"].get<std::string>() + " " + s["quando"].get<std::string>();
    }
    return out;
}

TEST(Scadenze, EachKindFromItsRows) {
    Backend b;
    // Held in a variable so that the fixed day lasts for the whole test; an unnamed clock would be
    // gone after this statement.
    auto clock = orologio_del("2024-06-01");
    b.exec("INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p', 'P', 't', 't')");
    // Each case appends its rows in this column order. The end of works adds the three day counts
    // to the delivery: 1 March plus 100 + 10 + 5 days is 24 June, so the delivery day itself is
    // not counted.
    const std::string cert =
        "INSERT INTO certificati (id, project_id, tipo, data_consegna, data_ultimazione, "
        "giorni_contratto, giorni_proroga, giorni_sospensione, lavorazioni_residue, "
        "termine_residue, created_at) VALUES ";
    // Each kind of act looks at its own column: a determination closes an extension request, a
    // report closes an accident, and the termination report takes its due day from ris_termine.
    // The other due days count from the act's date, 10 January: 30 days on is 9 February, 5 days
    // on is the 15th.
    const std::string atto =
        "INSERT INTO dl_atti (id, project_id, tipo, data, pro_determina, sin_denuncia, "
        "ris_termine) VALUES ";
    const struct {
        const char* nome;
        std::string sql;
        // The reply as `elenco` writes it; an empty text means no deadline at all.
        const char* atteso;
    } casi[] = {
        {"end of works: delivery + contract + extension + suspension",
         cert + "('c', 'p', 'ultimazione', '2024-03-01', NULL, 100, 10, 5, '', NULL, 't')",
         "scad.fineLavori 2024-06-24"},
        {"a negative extension brings it forward",
         cert + "('c', 'p', 'ultimazione', '2024-03-01', '  ', 100, -10, 0, '', NULL, 't')",
         "scad.fineLavori 2024-05-30"},
        {"completed: regular execution three months later",
         cert + "('c', 'p', 'ultimazione', '2024-03-01', '2024-06-20', 100, 10, 5, '', NULL, 't')",
         "scad.regolareEsecuzione 2024-09-20"},
        {"a certificate of regular execution closes it",
         cert + "('c', 'p', 'ultimazione', '2024-03-01', '2024-06-20', 100, 10, 5, '', NULL, 't'),"
                "('r', 'p', 'regolare_esecuzione', NULL, NULL, 0, 0, 0, '', NULL, 't')",
         ""},
        {"a completion that is no date gives neither",
         cert + "('c', 'p', 'ultimazione', '2024-03-01', 'non so', 100, 0, 0, '', NULL, 't')", ""},
        {"a completion in the last usable months has no due day",
         cert + "('c', 'p', 'ultimazione', NULL, '9999-11-30', 0, 0, 0, '', NULL, 't')", ""},
        {"contract days 0",
         cert + "('c', 'p', 'ultimazione', '2024-03-01', NULL, 0, 9, 9, '', "
                "NULL, 't')",
         ""},
        {"contract days 2^63 - 1",
         cert + "('c', 'p', 'ultimazione', '2024-03-01', NULL, 9223372036854775807, 1, 0, '', "
                "NULL, 't')",
         ""},
        {"a due day past 9999",
         cert + "('c', 'p', 'ultimazione', '2024-03-01', NULL, 3000000, 0, 0, '', NULL, 't')", ""},
        {"residues on their own term, read loosely",
         cert + "('c', 'p', 'ultimazione', NULL, NULL, 0, 0, 0, 'tinteggiature', ' 2024-6-5 ', "
                "'t')",
         "scad.residue 2024-06-05"},
        {"residues without a term",
         cert + "('c', 'p', 'ultimazione', NULL, NULL, 0, 0, 0, 'tinteggiature', NULL, 't')", ""},
        {"a term without residues",
         cert + "('c', 'p', 'ultimazione', NULL, NULL, 0, 0, 0, '   ', '2024-06-05', 't')", ""},
        {"one certificate, its kinds in order when due the same day",
         cert + "('c', 'p', 'ultimazione', '2024-03-01', NULL, 100, 0, 0, 'x', '2024-06-09', 't')",
         "scad.fineLavori 2024-06-09, scad.residue 2024-06-09"},
        {"extension request", atto + "('a', 'p', 'proroga', '2024-01-10', ' ', NULL, NULL)",
         "scad.proroga 2024-02-09"},
        {"extension decided",
         atto + "('a', 'p', 'proroga', '2024-01-10', '2024-01-20', NULL, NULL)", ""},
        {"accident", atto + "('a', 'p', 'sinistro', '2024-01-10', NULL, NULL, NULL)",
         "scad.sinistro 2024-01-15"},
        {"accident reported",
         atto + "('a', 'p', 'sinistro', '2024-01-10', NULL, '2024-01-12', NULL)", ""},
        {"termination report",
         atto + "('a', 'p', 'relazione_risoluzione', '2024-01-10', NULL, NULL, '2024-07-01')",
         "scad.controdeduzioni 2024-07-01"},
        {"termination report without its term",
         atto + "('a', 'p', 'relazione_risoluzione', '2024-01-10', NULL, NULL, NULL)", ""},
        {"invitation to sign the final account",
         atto + "('a', 'p', 'rup_invito_firma', '2024-01-10', '2024-01-11', '2024-01-11', "
                "'2024-01-11')",
         "scad.contoFinale 2024-02-09"},
        {"other acts give nothing",
         atto + "('a', 'p', 'ordine_servizio', '2024-01-10', NULL, NULL, NULL),"
                "('b', 'p', 'Proroga', '2024-01-10', NULL, NULL, NULL)",
         ""},
        {"an undated act", atto + "('a', 'p', 'sinistro', NULL, NULL, NULL, NULL)", ""},
    };
    for (const auto& c : casi) {
        // Both tables are emptied first, so that no case sees the rows of the one before and the
        // ids 'c' and 'a' can be used again.
        b.exec("DELETE FROM certificati; DELETE FROM dl_atti; " + c.sql);
        // A notice of 100000 days, some 273 years, keeps the window from hiding any of the due
        // days expected here.
        EXPECT_EQ(elenco(b.ok_json("scadenze_prossime", R"({"preavviso":100000})")), c.atteso)
            << c.nome;
    }

    // Archiving the project hides its deadlines.
    b.exec("UPDATE projects SET archived = 1");
    EXPECT_EQ(b.ok("scadenze_prossime", R"({"preavviso":100000})"), "[]");
}

TEST(Scadenze, WindowAndOrder) {
    Backend b;
    EXPECT_EQ(b.ok("scadenze_prossime", R"({"preavviso":5})"), "[]");  // an empty database

    auto clock = orologio_del("2025-03-10");
    // Residue terms stand for deadlines due on a chosen day: today, 400 days ago, 3 and 2 days
    // ago, in 5 and 6 days. Beta and alfa share a day; on project alfa a certificate and an act
    // fall due together.
    b.exec(R"SQL(
        INSERT INTO projects (id, name, created_at, updated_at) VALUES
            ('a', 'alfa', 't', 't'), ('b', 'Beta', 't', 't');
        INSERT INTO certificati (id, project_id, lavorazioni_residue, termine_residue, created_at)
        VALUES ('1', 'a', 'x', '2025-03-10', 't'), ('2', 'a', 'x', '2024-02-04', 't'),
               ('3', 'a', 'x', '2025-03-07', 't'), ('4', 'a', 'x', '2025-03-08', 't'),
               ('5', 'a', 'x', '2025-03-15', 't'), ('6', 'a', 'x', '2025-03-16', 't'),
               ('7', 'b', 'x', '2025-03-10', 't');
        INSERT INTO dl_atti (id, project_id, tipo, ris_termine) VALUES
            ('r', 'a', 'relazione_risoluzione', '2025-03-10');
    )SQL");

    // The raw text is compared up to the first closing brace, which fixes the order of the keys as
    // well as their values. From 4 February 2024 to 10 March 2025 there are 400 days, and an
    // overdue deadline counts them as negative.
    const std::string tutto = b.ok("scadenze_prossime", R"({"preavviso":5})");
    EXPECT_EQ(tutto.substr(0, tutto.find('}') + 1),
              R"([{"projectId":"a","progetto":"alfa","chiave":"scad.residue",)"
              R"("norma":"All. II.14 art. 28","quando":"2024-02-04","mancano":-400})");

    // Writes each deadline as days left, project and key, so one string shows both what falls
    // inside the window and its order.
    auto giorni_e_progetti = [&](std::int64_t preavviso) {
        std::string out;
        for (const Json& s :
             b.ok_json("scadenze_prossime", Json{{"preavviso", preavviso}}.dump())) {
            if (!out.empty()) out += " ";
            out += std::to_string(s["mancano"].get<std::int64_t>()) + ":" +
                   s["progetto"].get<std::string>() + ":" + s["chiave"].get<std::string>();
        }
        return out;
    };
    // Sorted by due day, then by project name: Beta comes before alfa, as in byte order, where a
    // capital B is smaller than a small a. Within alfa the certificate precedes the act. The limit
    // is inclusive: 5 days left is in, 6 is out.
    EXPECT_EQ(giorni_e_progetti(5),
              "-400:alfa:scad.residue -3:alfa:scad.residue -2:alfa:scad.residue "
              "0:Beta:scad.residue 0:alfa:scad.residue 0:alfa:scad.controdeduzioni "
              "5:alfa:scad.residue");
    EXPECT_EQ(giorni_e_progetti(0),
              "-400:alfa:scad.residue -3:alfa:scad.residue -2:alfa:scad.residue "
              "0:Beta:scad.residue 0:alfa:scad.residue 0:alfa:scad.controdeduzioni");
    // A negative notice is no error; it keeps only what is overdue by at least that many days, so
    // -3 stays and -2 goes.
    EXPECT_EQ(giorni_e_progetti(-3), "-400:alfa:scad.residue -3:alfa:scad.residue");
    EXPECT_EQ(giorni_e_progetti(LLONG_MIN), "");
    // A notice of 6 already takes in all eight rows, so the largest one must give a text of the
    // same length; a limit that wrapped round would lose them.
    EXPECT_EQ(giorni_e_progetti(LLONG_MAX).size(), giorni_e_progetti(6).size());
}

TEST(Scadenze, PreavvisoMustBeAnInteger) {
    Backend b;
    EXPECT_EQ(b.error("scadenze_prossime", "{}"),
              "invalid args `preavviso` for command `scadenze_prossime`: command "
              "scadenze_prossime missing required key preavviso");
    // A fraction is refused, not cut down to 1.
    EXPECT_EQ(b.error("scadenze_prossime", R"({"preavviso":1.5})"),
              "invalid args `preavviso` for command `scadenze_prossime`: invalid type: floating "
              "point `1.5`, expected i64");
}

}  // namespace
