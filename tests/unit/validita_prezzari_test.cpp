#include "conti/validita_prezzari.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "command_test_support.h"
#include "core/clock.h"
#include "text/iso_date.h"

namespace {

using cmdtest::Backend;

// A clock at noon UTC of `data`: the same local day in every zone within eleven hours of UTC.
ScopedUnixClock oggi_a_mezzogiorno(const std::string& data) {
    const std::int64_t secondi = *parse_data_iso(data) * 86400 + 12 * 3600;
    return ScopedUnixClock(
        [secondi] { return std::chrono::system_clock::time_point(std::chrono::seconds(secondi)); });
}

void progetto_con_liste(Backend& b) {
    b.exec(R"SQL(
        INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p', 'P', 't', 't');
        INSERT INTO prezzari (id, nome, anno, regione, created_at) VALUES
            ('L23', 'Prezzario Lazio 2023', 2023, 'Lazio', 't'),
            ('L24', 'Prezzario Lazio', 2024, 'Lazio', 't'),
            ('l22', 'lazio vecchio', 2022, 'lazio', 't'),
            ('S22', 'Senza regione', 2022, NULL, 't'),
            ('LIB', 'Libreria', NULL, 'Lazio', 't');
        INSERT INTO project_prezzari (project_id, prezzario_id) VALUES
            ('p', 'L23'), ('p', 'l22'), ('p', 'S22'), ('p', 'LIB');
    )SQL");
}

TEST(PrezzariNonValidi, StateAtTheBoundaryDays) {
    Backend b;
    progetto_con_liste(b);
    b.exec(
        "DELETE FROM project_prezzari; "
        "INSERT INTO project_prezzari (project_id, prezzario_id) VALUES ('p', 'L24')");
    const struct {
        const char* anno;
        const char* valido_fino;
        const char* oggi;
        const char* stato;  // "" when not reported
    } casi[] = {
        {"2024", "NULL", "2024-12-31", ""},
        {"2024", "NULL", "2025-01-01", "transitorio"},
        {"2024", "NULL", "2025-06-30", "transitorio"},
        {"2024", "NULL", "2025-07-01", "scaduto"},
        {"2024", "'2025-08-31'", "2025-08-31", ""},
        {"2024", "'2025-08-31'", "2025-09-01", "transitorio"},
        {"2024", "'2025-08-31'", "2026-02-28", "transitorio"},
        {"2024", "'2025-08-31'", "2026-03-01", "scaduto"},
        {"2024", "' 2025-8-31 '", "2026-02-28", "transitorio"},
        // An extension earlier than 31 December, unreadable or unusable is ignored.
        {"2024", "'2024-10-31'", "2025-01-01", "transitorio"},
        {"2024", "'2024-10-31'", "2025-07-01", "scaduto"},
        {"2024", "'prorogato'", "2025-07-01", "scaduto"},
        {"2024", "'10000-01-01'", "2025-07-01", "scaduto"},
        // Six months after an extension to the last usable months never come.
        {"2024", "'9999-10-31'", "9999-12-31", "transitorio"},
        // A last day of use past 9999 never comes; a 31 December past 9999 neither.
        {"9999", "NULL", "10000-06-01", "transitorio"},
        {"10000", "NULL", "10001-07-01", ""},
        {"9223372036854775807", "NULL", "2025-07-01", ""},
        {"-5", "NULL", "2025-07-01", ""},
    };
    for (const auto& c : casi) {
        b.exec(std::string("UPDATE prezzari SET anno = ") + c.anno +
               ", valido_fino = " + c.valido_fino + " WHERE id = 'L24'");
        // Today is a parameter of the computation: the system clock cannot reach year 10000.
        DbLock lock(*b.app.db);
        const auto got = prezzari_non_validi(lock.conn(), "p", *parse_data_iso(c.oggi));
        ASSERT_TRUE(got) << format_app_error(got.error());
        EXPECT_EQ(got->empty() ? "" : got->front().stato, c.stato)
            << c.anno << " " << c.valido_fino << " on " << c.oggi;
    }

    // The reported dates stay those of the general rule when an extension moved the state.
    b.exec("UPDATE prezzari SET anno = 2024, valido_fino = '2025-08-31' WHERE id = 'L24'");
    auto clock = oggi_a_mezzogiorno("2025-09-01");
    EXPECT_EQ(b.ok("prezzari_non_validi", R"({"projectId":"p"})"),
              R"([{"nome":"Prezzario Lazio","anno":2024,"stato":"transitorio",)"
              R"("fineValidita":"2024-12-31","ultimoUso":"2025-06-30","ultimaEdizione":true}])");
}

TEST(PrezzariNonValidi, LatestEditionOfTheRegionAndOrder) {
    Backend b;
    progetto_con_liste(b);
    auto clock = oggi_a_mezzogiorno("2026-01-01");
    // The 2024 Lazio list, though not chosen, makes the 2023 one outdated; "lazio" is another
    // region; a list without a region is always the latest; a library without a year is never
    // looked at. Year first, then name byte by byte.
    std::string got;
    for (const Json& p : b.ok_json("prezzari_non_validi", R"({"projectId":"p"})"))
        got += p["nome"].get<std::string>() + ":" + p["stato"].get<std::string>() + ":" +
               (p["ultimaEdizione"].get<bool>() ? "ultima" : "superata") + " ";
    EXPECT_EQ(got,
              "Senza regione:scaduto:ultima lazio vecchio:scaduto:ultima "
              "Prezzario Lazio 2023:scaduto:superata ");

    EXPECT_EQ(b.ok("prezzari_non_validi", R"({"projectId":"nessuno"})"), "[]");
    EXPECT_EQ(b.error("prezzari_non_validi", "{}"),
              "invalid args `projectId` for command `prezzari_non_validi`: command "
              "prezzari_non_validi missing required key projectId");
}

}  // namespace
