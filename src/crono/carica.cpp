/*
 * Reads a bill's rows, header and suspension acts, turns their date texts into day numbers and
 * passes them through the schedule computations in the order their results depend on each other.
 * The header gives the reference day, which closes a suspension left open. Suspensions then shape
 * the row dates, and those dates fix the range, the scale, the periods and the split of amounts. A
 * second reader returns the stored time data untouched, with no dates computed.
 */
#include "crono/carica.h"

#include <algorithm>

#include "core/clock.h"
#include "db/load.h"
#include "db/rows.h"
#include "scadenze/calendario.h"

namespace {

constexpr std::string_view kSqlTestata =
    "SELECT consegna, tempo_utile_gg, scala FROM cronoprogrammi WHERE computo_id=?1";

// The outer join keeps rows that have no time data: their `cr` columns come back null.
// `read_riga_crono` reads the columns by index, so the two must change together. The order by
// position matters, because `voci_cronoprogramma` opens a chapter wherever the chapter text
// changes from one row to the next. `imp` is not built into SQLite and must be registered on the
// connection.
constexpr std::string_view kSqlRighe =
    "SELECT rc.id, rc.codice, rc.descrizione, rc.capitolo, rc.sicurezza,\n"
    "                imp(rc.qty, rc.prezzo_unitario) AS importo,\n"
    "                cr.durata_gg, cr.inizio_tipo, cr.inizio_data, cr.verso, cr.genere, "
    "cr.scarto_gg\n"
    "         FROM righe_computo rc\n"
    "         LEFT JOIN crono_righe cr ON cr.riga_id = rc.id\n"
    "         WHERE rc.computo_id=?1 ORDER BY rc.posizione";

constexpr std::string_view kSqlAtti =
    "SELECT tipo, data, posizione FROM dl_atti WHERE project_id=?1 AND tipo IN "
    "('sospensione','ripresa')\n"
    "           AND data IS NOT NULL AND data<>'' ORDER BY data, posizione";

struct Testata {
    std::optional<std::string> consegna;
    std::int64_t tempo_utile_gg = 0;
    std::string scala = "auto";
};

Result<Testata> load_testata(sqlite3* conn, std::string_view computo_id) {
    std::vector<Testata> righe = TRY(
        db::query_all(conn, kSqlTestata, {computo_id}, [](const db::Row& row) -> Result<Testata> {
            return Testata{TRY(db::get_opt_text(row, 0)), TRY(db::get_i64(row, 1)),
                           TRY(db::get_text(row, 2))};
        }));
    // The defaults mean no delivery day, no contract time and the scale "auto", which
    // `scegli_scala` resolves from the length of the works.
    if (righe.empty()) return Testata{};
    return std::move(righe.front());
}

}  // namespace

Result<RigaCrono> read_riga_crono(const db::Row& row) {
    RigaCrono out;
    out.tempi.id = TRY(db::get_text(row, 0));
    out.tempi.importo = TRY(db::get_f64(row, 5));
    out.tempi.durata = TRY(db::get_opt_i64(row, 6));
    const std::optional<std::string> tipo = TRY(db::get_opt_text(row, 7));
    // A null type matches neither text, so `inizio` keeps its default.
    if (tipo == "legame") {
        std::optional<std::string> verso = TRY(db::get_opt_text(row, 9));
        // A link without a target is read as no link. Kept as one, it would match no row id and
        // make `risolvi_date_righe` refuse the dates of the whole bill.
        if (verso && !verso->empty()) {
            const std::optional<std::string> genere = TRY(db::get_opt_text(row, 10));
            const std::int64_t scarto = TRY(db::get_opt_i64(row, 11)).value_or(0);
            // A kind other than "SS", null included, counts as FS.
            out.tempi.inizio = InizioLegame{std::move(*verso), scarto,
                                            genere == "SS" ? GenereLegame::SS : GenereLegame::FS};
        }
    } else if (tipo == "data") {
        const std::optional<std::string> data = TRY(db::get_opt_text(row, 8));
        // A date that cannot be read leaves the default start and is not an error.
        if (data)
            if (const std::optional<std::int64_t> giorno = leggi_giorno(*data))
                out.tempi.inizio = InizioData{*giorno};
    }
    out.codice = TRY(db::get_opt_text(row, 1)).value_or("");
    out.descrizione = TRY(db::get_text(row, 2));
    out.capitolo = TRY(db::get_opt_text(row, 3)).value_or("");
    out.sicurezza = TRY(db::get_flag(row, 4));
    return out;
}

std::vector<IntervalloSospensione> accoppia_sospensioni(std::vector<AttoSospensione> atti,
                                                        std::int64_t riferimento,
                                                        std::int64_t tempo_lavoro) {
    struct Atto {
        std::int64_t giorno;
        std::int64_t posizione;
        bool sospensione;
    };
    std::vector<Atto> validi;
    for (const AttoSospensione& a : atti)
        if (const std::optional<std::int64_t> giorno = leggi_giorno(a.data))
            validi.push_back(Atto{*giorno, a.posizione, a.sospensione});
    // The query orders dates as text; this sorts by the day number actually read, with the
    // position deciding between acts of one day.
    std::stable_sort(validi.begin(), validi.end(), [](const Atto& x, const Atto& y) {
        return x.giorno != y.giorno ? x.giorno < y.giorno : x.posizione < y.posizione;
    });
    std::vector<IntervalloSospensione> out;
    std::optional<std::int64_t> aperta;
    for (const Atto& a : validi) {
        if (a.sospensione) {
            // A second suspension while one is open changes nothing: the first day stands.
            if (!aperta) aperta = a.giorno;
        } else {
            // The day of the resumption is worked: a suspension on day 100 resumed on day 110
            // gives 100 to 109. Resumed on its own day it gives no interval, and a resumption with
            // nothing open is ignored.
            if (aperta && a.giorno > *aperta) out.push_back({*aperta, a.giorno - 1});
            aperta.reset();
        }
    }
    if (aperta) {
        // With reference day 1000 and 200 days of work the end is day 1565. A suspension opened on
        // day 1600 would start after it, so it lasts that one day, as it does when the shifted day
        // cannot be had.
        const std::optional<std::int64_t> fino = sposta_giorni(
            riferimento, std::clamp<std::int64_t>(tempo_lavoro, 0, kMaxGiorniCrono) + 365);
        out.push_back({*aperta, std::max(*aperta, fino.value_or(*aperta))});
    }
    return out;
}

Result<Cronoprogramma> load_cronoprogramma(sqlite3* conn, std::string_view computo_id) {
    const Computo computo = TRY(load_computo(conn, computo_id));
    const Project progetto = TRY(load_project(conn, computo.project_id));
    const Testata testata = TRY(load_testata(conn, computo_id));
    const std::vector<RigaCrono> righe =
        TRY(db::query_all(conn, kSqlRighe, {computo_id}, read_riga_crono));

    Cronoprogramma out;
    if (testata.consegna) out.consegna = leggi_giorno(*testata.consegna);
    out.tempo_utile_gg = testata.tempo_utile_gg;
    // Without a usable delivery date the schedule starts from today, so the same bill gives other
    // dates on another day.
    const std::int64_t riferimento = out.consegna.value_or(local_today());
    const std::int64_t tempo_lavoro =
        std::clamp<std::int64_t>(testata.tempo_utile_gg, 0, kMaxGiorniCrono);

    // The acts belong to the project, so its bills share the same suspensions.
    std::vector<AttoSospensione> atti = TRY(db::query_all(
        conn, kSqlAtti, {computo.project_id}, [](const db::Row& row) -> Result<AttoSospensione> {
            return AttoSospensione{TRY(db::get_text(row, 0)) == "sospensione",
                                   TRY(db::get_text(row, 1)), TRY(db::get_i64(row, 2))};
        }));
    out.sospensioni = accoppia_sospensioni(std::move(atti), riferimento, tempo_lavoro);

    std::vector<TempiRiga> tempi;
    tempi.reserve(righe.size());
    for (const RigaCrono& r : righe) tempi.push_back(r.tempi);
    auto risolte = risolvi_date_righe(tempi, riferimento, out.sospensioni);
    // On a link or calendar error `date` stays empty: the entries and their totals are still
    // built, and each row counts as without duration.
    std::vector<DateRiga> date;
    if (auto* ok = std::get_if<std::vector<DateRiga>>(&risolte)) date = std::move(*ok);

    VociCrono voci = voci_cronoprogramma(righe, date);
    out.voci = std::move(voci.voci);
    out.totale_lavori = voci.totale_lavori;
    out.totale_sicurezza = voci.totale_sicurezza;
    out.senza_durata = voci.senza_durata;
    out.termine = termine_contrattuale(out.consegna, testata.tempo_utile_gg);

    // The range runs from the reference day to the contract end and widens to hold every dated
    // row, so the periods built from it cover all the days that are split.
    std::int64_t primo = riferimento;
    std::int64_t ultimo = out.termine.value_or(riferimento);
    for (const DateRiga& d : date) {
        primo = std::min(primo, d.inizio);
        ultimo = std::max(ultimo, d.fine);
    }
    out.scala = scegli_scala(testata.scala, primo, ultimo);
    out.periodi = periodi_cronoprogramma(primo, ultimo, out.scala);
    out.ripartizione = ripartisci_importi_periodi(date, out.periodi, out.sospensioni);

    out.progetto = progetto.name;
    out.titolo = computo.titolo;
    out.intestazione = build_intestazione_documento(conn, progetto);
    return out;
}

Result<std::unordered_map<std::string, TempiSalvati>> load_tempi_salvati(
    sqlite3* conn, std::string_view computo_id) {
    struct Voce {
        std::string id;
        TempiSalvati tempi;
    };
    std::vector<Voce> voci = TRY(db::query_all(
        conn,
        "SELECT riga_id, durata_gg, inizio_tipo, inizio_data, verso, genere, scarto_gg\n"
        "           FROM crono_righe WHERE computo_id=?1",
        {computo_id}, [](const db::Row& row) -> Result<Voce> {
            // The start type and the lag are read as required here, since each result is a stored
            // row and not the empty side of an outer join.
            return Voce{TRY(db::get_text(row, 0)),
                        TempiSalvati{TRY(db::get_opt_i64(row, 1)), TRY(db::get_text(row, 2)),
                                     TRY(db::get_opt_text(row, 3)), TRY(db::get_opt_text(row, 4)),
                                     TRY(db::get_opt_text(row, 5)), TRY(db::get_i64(row, 6))}};
        }));
    std::unordered_map<std::string, TempiSalvati> out;
    out.reserve(voci.size());
    for (Voce& v : voci) out.emplace(std::move(v.id), std::move(v.tempi));
    return out;
}
