/*
 * Passes the start of a bill row on to the schedule rows linked to it. It reads the row's own
 * start, then runs two updates over the same set of followers: the first takes out the one that
 * would end up linked to itself, the second gives the start to the rest.
 */
#include "crono/legami.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/db.h"
#include "db/rows.h"

namespace {

struct Inizio {
    std::string tipo = "consegna";
    std::optional<std::string> data;
    std::optional<std::string> verso;
    std::optional<std::string> genere;
    std::int64_t scarto = 0;
};

}  // namespace

// Call it while the row is still in the bill: the updates read its bill from `righe_computo`, and
// without that row they would match nothing.
Status eredita_inizio(sqlite3* conn, const std::string& riga_id) {
    const std::vector<Inizio> letti = TRY(
        db::query_all(conn,
                      "SELECT inizio_tipo, inizio_data, verso, genere, scarto_gg FROM crono_righe "
                      "WHERE riga_id=?1",
                      {riga_id}, [](const db::Row& row) -> Result<Inizio> {
                          Inizio i;
                          i.tipo = TRY(db::get_text(row, 0));
                          i.data = TRY(db::get_opt_text(row, 1));
                          i.verso = TRY(db::get_opt_text(row, 2));
                          i.genere = TRY(db::get_opt_text(row, 3));
                          i.scarto = TRY(db::get_i64(row, 4));
                          return i;
                      }));
    // A row without time data starts on the delivery date, and so will the rows after it.
    const Inizio inizio = letti.empty() ? Inizio{} : letti.front();
    constexpr const char* kLegatiAllaRiga =
        " WHERE inizio_tipo='legame' AND verso=?1"
        " AND computo_id=(SELECT computo_id FROM righe_computo WHERE id=?1)";
    // The row the deleted one was linked to would otherwise be linked to itself.
    const std::optional<std::string> se_stessa =
        inizio.tipo == "legame" ? inizio.verso : std::nullopt;
    // This must run before the general update. If A starts after B and both B and C start after A,
    // B goes to the delivery date here and no longer matches, then C takes A's link to B. With no
    // such link ?2 is NULL and no row with an id matches.
    TRY(db::execute(conn,
                    std::string("UPDATE crono_righe SET inizio_tipo='consegna', inizio_data=NULL, "
                                "verso=NULL, genere=NULL, scarto_gg=0") +
                        kLegatiAllaRiga + " AND riga_id IS ?2",
                    {riga_id, se_stessa}));
    // The inherited lag replaces the follower's own instead of being added to it.
    TRY(db::execute(
        conn,
        std::string("UPDATE crono_righe SET inizio_tipo=?2, inizio_data=?3, verso=?4, "
                    "genere=?5, scarto_gg=?6") +
            kLegatiAllaRiga,
        {riga_id, inizio.tipo, inizio.data, inizio.verso, inizio.genere, inizio.scarto}));
    return {};
}
