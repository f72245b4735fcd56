/*
 * Turns amounts into durations and start links, and stores them as schedule data. Rows are loaded
 * in bill order, one of two planners builds the list of proposed times, and the writer saves that
 * list in a single transaction. `proponi_durate` plans a whole bill chapter by chapter, while
 * `ripartisci_durate` applies one chosen criterion to the rows it is given. Both rely on
 * `dividi_giorni` to share days by amount and on `incatena` to make each row follow the previous
 * one. The planners do not touch the database.
 */
#include "crono/proposta.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "crono/cronoprogramma.h"
#include "db/rows.h"
#include "db/transaction.h"
#include "text/codice.h"

namespace {

// Either the flag or a code starting with "SIC", in upper or lower case, makes a row a safety
// item.
bool riga_sicurezza(const RigaProposta& riga) {
    const std::string codice = maiuscole(riga.codice);
    return riga.sicurezza || (codice.size() > 2 && codice.starts_with("SIC"));
}

// Each row after the one before it, the first on the delivery date.
void incatena(std::vector<TempoProposto>& out, const std::vector<const RigaProposta*>& righe,
              const std::vector<std::int64_t>& durate) {
    // `durate` runs parallel to `righe` and must hold at least as many entries.
    for (std::size_t i = 0; i < righe.size(); ++i)
        out.push_back(TempoProposto{
            righe[i]->id, i == 0 ? std::nullopt : std::optional(righe[i - 1]->id), durate[i]});
}

}  // namespace

Result<std::vector<RigaProposta>> load_righe_proposta(sqlite3* conn, std::string_view computo_id,
                                                      const std::vector<std::string>& ids) {
    // `imp` is not an SQLite built-in, so the connection must provide it. Missing chapters and
    // codes are read as empty text.
    std::vector<RigaProposta> righe = TRY(
        db::query_all(conn,
                      "SELECT id, COALESCE(capitolo,''), COALESCE(codice,''), descrizione,\n"
                      "                imp(qty, prezzo_unitario), sicurezza\n"
                      "           FROM righe_computo WHERE computo_id=?1 ORDER BY posizione",
                      {computo_id}, [](const db::Row& row) -> Result<RigaProposta> {
                          return RigaProposta{TRY(db::get_text(row, 0)), TRY(db::get_text(row, 1)),
                                              TRY(db::get_text(row, 2)), TRY(db::get_text(row, 3)),
                                              TRY(db::get_f64(row, 4)),  TRY(db::get_flag(row, 5))};
                      }));
    // Filtering after the query keeps the bill's order whatever the order of `ids`; repeated or
    // unknown ids have no effect.
    if (!ids.empty()) {
        const std::unordered_set<std::string_view> scelte(ids.begin(), ids.end());
        std::erase_if(righe, [&](const RigaProposta& r) { return !scelte.contains(r.id); });
    }
    return righe;
}

// When `saldo` is at least the number of amounts, the results add up to `saldo` exactly. With
// less, each amount still gets its one day and the sum goes past it. Negative amounts weigh as
// zero.
std::vector<std::int64_t> dividi_giorni(const std::vector<double>& importi, std::int64_t giorni,
                                        std::int64_t saldo) {
    const std::size_t k = importi.size();
    double somma = 0.0;
    for (const double a : importi) somma += std::max(a, 0.0);
    std::vector<std::int64_t> out;
    out.reserve(k);
    std::int64_t resto = saldo;
    for (std::size_t j = 1; j <= k; ++j) {
        std::int64_t durata = 0;
        if (j == k) {
            durata = resto >= 1 ? resto : 1;
        } else {
            // Without any positive amount there is nothing to weigh by, so the shares are equal.
            const double quota =
                somma > 0 ? std::max(importi[j - 1], 0.0) / somma : 1.0 / static_cast<double>(k);
            const std::int64_t quanti = intero_saturato(static_cast<double>(giorni) * quota);
            // One day is held back for each amount still to come. With amounts 1000, 1, 1 and 10
            // days, the first share rounds to 10 but is cut to 8, and the other two get 1 each.
            const auto dopo = static_cast<std::int64_t>(k - j);
            const std::int64_t massimo = resto - dopo >= 1 ? resto - dopo : 1;
            durata = quanti < 1 ? 1 : std::min(quanti, massimo);
        }
        out.push_back(durata);
        resto -= durata;
    }
    return out;
}

// The words are searched as plain substrings of the lower-cased description, so they also match
// inside longer words. A row that is not a safety item never qualifies, whatever its text.
bool riga_tutta_durata(const RigaProposta& riga) {
    if (!riga_sicurezza(riga)) return false;
    static constexpr std::array<std::string_view, 5> kParole = {"durata", "nolo", "noleggio",
                                                                "mantenimento", "per tutto"};
    const std::string testo = minuscole(riga.descrizione);
    return std::ranges::any_of(kParole, [&](std::string_view p) { return testo.contains(p); });
}

// Safety items lasting the whole works come first in the result, each from the delivery date for
// all of `tempo`. The other rows form one chain, grouped by chapter in order of first appearance,
// so rows of a chapter scattered through the bill become consecutive.
std::vector<TempoProposto> proponi_durate(const std::vector<RigaProposta>& righe,
                                          std::int64_t tempo) {
    std::vector<TempoProposto> out;
    std::vector<const RigaProposta*> altre;
    for (const RigaProposta& r : righe) {
        if (riga_tutta_durata(r))
            out.push_back(TempoProposto{r.id, std::nullopt, tempo});
        else
            altre.push_back(&r);
    }
    if (altre.empty()) return out;

    struct Capitolo {
        // A view into the caller's rows, which outlive this local list.
        std::string_view nome;
        std::vector<const RigaProposta*> righe;
        double somma = 0.0;
        std::int64_t giorni = 0;
    };
    std::vector<Capitolo> capitoli;
    for (const RigaProposta* r : altre) {
        auto it = std::ranges::find(capitoli, std::string_view(r->capitolo), &Capitolo::nome);
        if (it == capitoli.end()) {
            // Adding a chapter may move the vector's storage, so the iterator is taken again
            // afterwards.
            capitoli.push_back(Capitolo{r->capitolo, {}, 0.0, 0});
            it = capitoli.end() - 1;
        }
        it->righe.push_back(r);
        it->somma += std::max(r->importo, 0.0);
    }
    double totale = 0.0;
    for (const Capitolo& c : capitoli) totale += c.somma;
    std::int64_t assegnati = 0;
    for (Capitolo& c : capitoli) {
        const double quota =
            totale > 0 ? c.somma / totale : 1.0 / static_cast<double>(capitoli.size());
        // At least one day per row, so that `dividi_giorni` can then serve every row of the
        // chapter from the chapter's own days.
        c.giorni = std::max(intero_saturato(static_cast<double>(tempo) * quota),
                            static_cast<std::int64_t>(c.righe.size()));
        assegnati += c.giorni;
    }
    // Days left over by rounding go to the last chapter: 10 days over three equal one-row chapters
    // give 3, 3, 3, and the last becomes 4.
    if (assegnati < tempo) capitoli.back().giorni += tempo - assegnati;

    std::vector<const RigaProposta*> catena;
    std::vector<std::int64_t> durate;
    for (const Capitolo& c : capitoli) {
        std::vector<double> importi;
        for (const RigaProposta* r : c.righe) importi.push_back(r->importo);
        const std::vector<std::int64_t> giorni = dividi_giorni(importi, c.giorni, c.giorni);
        catena.insert(catena.end(), c.righe.begin(), c.righe.end());
        durate.insert(durate.end(), giorni.begin(), giorni.end());
    }
    incatena(out, catena, durate);
    return out;
}

std::vector<TempoProposto> ripartisci_durate(const std::vector<RigaProposta>& righe,
                                             std::int64_t giorni, std::string_view criterio,
                                             double euro_al_giorno) {
    std::vector<TempoProposto> out;
    // Durations are whole weeks, with one week as the minimum and also the value used when the
    // rate is not positive. An amount of 10000 at 500 a day needs 20 days, hence 3 weeks, or 21
    // days. `giorni` plays no part here, and every row starts on the delivery date.
    if (criterio == "produzione") {
        for (const RigaProposta& r : righe) {
            std::int64_t durata = 7;
            if (euro_al_giorno > 0) {
                const double settimane =
                    std::max(1.0, std::ceil(std::max(r.importo, 0.0) / euro_al_giorno / 7.0));
                // A rate tiny against the amount would give a duration past any calendar.
                durata = settimane * 7.0 >= static_cast<double>(kMaxGiorniCrono)
                             ? kMaxGiorniCrono
                             : intero_saturato(settimane) * 7;
            }
            out.push_back(TempoProposto{r.id, std::nullopt, durata});
        }
        return out;
    }
    // All rows run side by side from the delivery date with the same duration.
    if (criterio == "insieme") {
        for (const RigaProposta& r : righe)
            out.push_back(TempoProposto{r.id, std::nullopt, giorni >= 1 ? giorni : 1});
        return out;
    }
    // Any other criterion chains the rows and shares `giorni` by amount.
    std::vector<const RigaProposta*> catena;
    std::vector<double> importi;
    for (const RigaProposta& r : righe) {
        catena.push_back(&r);
        importi.push_back(r.importo);
    }
    if (catena.empty()) return out;
    const auto n = static_cast<std::int64_t>(righe.size());
    // The balance is raised to the number of rows when `giorni` is smaller, so 2 days over 4 rows
    // become 4 days, one each.
    incatena(out, catena, dividi_giorni(importi, giorni, std::max(giorni, n)));
    return out;
}

Status scrivi_tempi_proposti(const DbLock& lock, std::string_view computo_id,
                             const std::vector<TempoProposto>& tempi) {
    db::Transaction tx = TRY(db::Transaction::begin(lock));
    // One statement serves new and existing rows. An update also clears the old fixed date and
    // lag, so nothing of the previous start survives beside the new one.
    db::Statement scrivi = TRY(db::Statement::prepare(
        lock.conn(),
        "INSERT INTO crono_righe (riga_id, computo_id, durata_gg, inizio_tipo, inizio_data, "
        "verso, genere, scarto_gg)\n"
        "               VALUES (?1,?2,?3,?4,NULL,?5,?6,0)\n"
        "               ON CONFLICT(riga_id) DO UPDATE SET durata_gg=?3, inizio_tipo=?4, "
        "inizio_data=NULL, verso=?5, genere=?6, scarto_gg=0"));
    for (const TempoProposto& t : tempi) {
        const bool legame = t.verso.has_value();
        const std::optional<std::string> genere =
            legame ? std::optional<std::string>("FS") : std::nullopt;
        scrivi.bind(1, t.riga_id)
            .bind(2, computo_id)
            .bind(3, t.durata)
            .bind(4, std::string_view(legame ? "legame" : "consegna"))
            .bind(5, t.verso)
            .bind(6, genere);
        // A failure here returns before the commit is reached.
        TRY(scrivi.run());
        TRY(scrivi.reset());
    }
    return tx.commit();
}
