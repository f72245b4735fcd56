#include "riparto/riparto.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>
#include <utility>

#include "db/readers.h"
#include "db/rows.h"
#include "importi/importi.h"

namespace {

constexpr std::array<CriterioTesti, 4> kCriteri = {{
    {"millesimi", "rip.criterio.millesimi", "art. 1123 c. 1 c.c.", "rip.avviso.noPesi"},
    {"uso", "rip.criterio.uso", "art. 1123 c. 2 c.c.", "rip.avviso.noUso"},
    {"scale", "rip.criterio.scale", "art. 1124 c.c.", "rip.avviso.noAltezze"},
    {"lastrico", "rip.criterio.lastrico", "art. 1126 c.c.", "rip.avviso.noLastrico"},
}};

// A stored figure as a weight: a negative one (the records take figures without range checks)
// would give a served unit a negative share that no list shows.
double peso(double figura) {
    return figura > 0.0 ? figura : 0.0;
}

// `value` as a count of cents, saturating at the ends of the range; NaN gives 0.
std::int64_t saturate(double value) {
    if (std::isnan(value)) return 0;
    constexpr double kMax = 9223372036854775807.0;  // 2^63, the first double out of range
    if (value >= kMax) return std::numeric_limits<std::int64_t>::max();
    if (value < -kMax) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

std::int64_t saturate(__int128 value) {
    if (value > std::numeric_limits<std::int64_t>::max())
        return std::numeric_limits<std::int64_t>::max();
    if (value < std::numeric_limits<std::int64_t>::min())
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

struct Resto {
    std::size_t indice = 0;
    double frazione = 0.0;
};

// The weight of every unit under `criterio`, or none when the criterion cannot be applied to the
// served units. Only served units ever weigh.
std::optional<std::vector<double>> pesi(CriterioRiparto criterio,
                                        std::span<const UnitaRiparto> unita) {
    std::vector<double> w(unita.size(), 0.0);
    double m = 0.0, h = 0.0, me = 0.0, mr = 0.0;
    bool servite = false, esclusive = false, altre = false;
    for (const UnitaRiparto& u : unita) {
        if (!u.serve) continue;
        servite = true;
        m += peso(u.millesimi);
        h += peso(u.altezza);
        if (u.uso_esclusivo) {
            esclusive = true;
            me += peso(u.millesimi);
        } else {
            altre = true;
            mr += peso(u.millesimi);
        }
    }
    if (!servite) return std::nullopt;
    switch (criterio) {
        case CriterioRiparto::Scale:
            if (m <= 0.0 || h <= 0.0) return std::nullopt;
            break;
        case CriterioRiparto::Lastrico:
            if (!esclusive || !altre || me <= 0.0 || mr <= 0.0) return std::nullopt;
            break;
        default:
            break;
    }
    for (std::size_t i = 0; i < unita.size(); ++i) {
        const UnitaRiparto& u = unita[i];
        if (!u.serve) continue;
        switch (criterio) {
            case CriterioRiparto::Millesimi:
                w[i] = peso(u.millesimi);
                break;
            case CriterioRiparto::Uso:
                w[i] = peso(u.millesimi_uso);
                break;
            case CriterioRiparto::Scale:
                w[i] = (peso(u.millesimi) / m) * 0.5 + (peso(u.altezza) / h) * 0.5;
                break;
            case CriterioRiparto::Lastrico:
                w[i] = u.uso_esclusivo ? (peso(u.millesimi) / me) * 0.3333333333333333
                                       : (peso(u.millesimi) / mr) * 0.6666666666666666;
                break;
        }
    }
    return w;
}

// Hands `count` cents (any sign) to the entries of `ordine` taken from the front, one round after
// another, as giving them one by one with wrap-around would; a negative count takes them back
// from the back of the list. A unit that receives a cent is marked in `arrotondata`.
void distribuisci(std::vector<std::int64_t>& centesimi, std::vector<bool>& arrotondata,
                  const std::vector<Resto>& ordine, __int128 count) {
    if (count == 0 || ordine.empty()) return;
    const __int128 n = static_cast<__int128>(ordine.size());
    const bool dare = count > 0;
    const __int128 totale = dare ? count : -count;
    const __int128 giro = totale / n;
    const __int128 resto = totale % n;
    for (std::size_t k = 0; k < ordine.size(); ++k) {
        // Giving starts with the largest fractions; taking back with the smallest.
        const std::size_t pos = dare ? k : ordine.size() - 1 - k;
        const __int128 parte = giro + (static_cast<__int128>(k) < resto ? 1 : 0);
        if (parte == 0) continue;
        std::int64_t& c = centesimi[ordine[pos].indice];
        c = saturate(static_cast<__int128>(c) + (dare ? parte : -parte));
        if (dare) arrotondata[ordine[pos].indice] = true;
    }
}

}  // namespace

const CriterioTesti& criterio_testi(CriterioRiparto criterio) {
    return kCriteri.at(static_cast<std::size_t>(criterio));
}

CriterioRiparto parse_criterio(std::string_view text) {
    if (text == "uso") return CriterioRiparto::Uso;
    if (text == "scale") return CriterioRiparto::Scale;
    if (text == "lastrico") return CriterioRiparto::Lastrico;
    return CriterioRiparto::Millesimi;
}

Result<std::vector<RigaRiparto>> load_righe_riparto(sqlite3* conn, std::string_view riparto_id) {
    return db::query_all(
        conn, "SELECT unita_id, serve, uso_esclusivo FROM riparto_unita WHERE riparto_id=?1",
        {riparto_id}, [](const db::Row& row) -> Result<RigaRiparto> {
            RigaRiparto r;
            r.unita_id = TRY(db::get_text(row, 0));
            r.serve = TRY(db::get_flag(row, 1));
            r.uso_esclusivo = TRY(db::get_flag(row, 2));
            return r;
        });
}

CalcoloRiparto share_riparto(const Riparto& riparto, std::span<const UnitaRiparto> unita) {
    const CriterioRiparto criterio = parse_criterio(riparto.criterio);
    const CriterioTesti& testi = criterio_testi(criterio);
    CalcoloRiparto out;
    out.id = riparto.id;
    out.titolo = riparto.titolo;
    out.criterio = testi.nome;
    out.criterio_chiave = testi.chiave;
    out.norma = testi.norma;
    out.spesa = round_importo(riparto.spesa, 2);

    double somma_millesimi = 0.0;
    bool servite = false;
    for (const UnitaRiparto& u : unita) {
        somma_millesimi += u.millesimi;
        if (u.serve)
            servite = true;
        else
            ++out.escluse;
    }
    out.somma_millesimi = round_importo(somma_millesimi, 3);
    if (!unita.empty() && std::abs(out.somma_millesimi - 1000.0) > 0.001)
        out.avvisi.emplace_back("rip.avviso.millesimi");
    if (servite && out.escluse > 0) out.avvisi.emplace_back("rip.avviso.parziale");

    const std::optional<std::vector<double>> w = pesi(criterio, unita);
    double somma_pesi = 0.0;
    if (w)
        for (double x : *w) somma_pesi += x;
    if (!w || !(somma_pesi > 0.0)) {
        out.avvisi.emplace_back(testi.avviso);
        return out;
    }

    const std::int64_t cents = saturate(std::round(out.spesa * 100.0));
    std::vector<std::int64_t> centesimi(unita.size(), 0);
    std::vector<bool> arrotondata(unita.size(), false);
    std::vector<Resto> resti;
    __int128 somma_floor = 0;
    for (std::size_t i = 0; i < unita.size(); ++i) {
        // Division first, as written: the order decides the last bit, and so which cent goes where.
        const double x = ((*w)[i] / somma_pesi) * static_cast<double>(cents);
        const double fl = std::floor(x);
        centesimi[i] = saturate(fl);
        somma_floor += centesimi[i];
        if ((*w)[i] > 0.0) resti.push_back({i, x - fl});
    }
    const __int128 avanzo = static_cast<__int128>(cents) - somma_floor;
    out.centesimi_distribuiti = avanzo > 0 ? saturate(avanzo) : 0;
    // A fraction that cannot be compared (never expected) sorts last, so the order stays total.
    auto chiave = [](double f) { return std::isnan(f) ? -HUGE_VAL : f; };
    std::stable_sort(resti.begin(), resti.end(), [&](const Resto& a, const Resto& b) {
        return chiave(a.frazione) > chiave(b.frazione);
    });
    distribuisci(centesimi, arrotondata, resti, avanzo);

    __int128 totale = 0;
    for (std::size_t i = 0; i < unita.size(); ++i) {
        const UnitaRiparto& u = unita[i];
        if (!u.serve || !((*w)[i] > 0.0)) continue;
        QuotaRiparto q;
        q.unita_id = u.id;
        q.nome = u.nome;
        q.proprietario = u.proprietario;
        switch (criterio) {
            case CriterioRiparto::Millesimi:
                q.base = u.millesimi;
                break;
            case CriterioRiparto::Uso:
                q.base = u.millesimi_uso;
                break;
            default:
                q.base = round_importo((*w)[i] * 1000.0 / somma_pesi, 2);
                break;
        }
        q.importo = static_cast<double>(centesimi[i]) / 100.0;
        q.arrotondata = arrotondata[i];
        totale += centesimi[i];
        out.quote.push_back(std::move(q));
    }
    out.totale = static_cast<double>(saturate(totale)) / 100.0;
    return out;
}

Result<CalcoloRiparto> compute_riparto(sqlite3* conn, std::string_view riparto_id) {
    db::Statement select = TRY(db::Statement::prepare(
        conn, db::with_columns("SELECT {} FROM riparti WHERE id=?1", db::RIPARTO_COLUMNS)));
    const Riparto riparto = TRY(db::query_riparto(select, riparto_id));
    // Only the columns the sharing uses, each text copied once, straight into its unit: reading
    // the units is most of the work of a riparto. The few exception rows are applied after (a
    // join would look one up for every unit, which costs more than reading them all).
    std::vector<UnitaRiparto> partecipanti = TRY(db::query_all(
        conn,
        "SELECT id, nome, proprietario, millesimi, millesimi_uso, altezza FROM condominio_unita "
        "WHERE project_id=?1 ORDER BY posizione",
        {riparto.project_id}, [](const db::Row& row) -> Result<UnitaRiparto> {
            UnitaRiparto u;
            u.id = TRY(db::get_text(row, 0));
            u.nome = TRY(db::get_text(row, 1));
            u.proprietario = TRY(db::get_text(row, 2));
            u.millesimi = TRY(db::get_f64(row, 3));
            u.millesimi_uso = TRY(db::get_f64(row, 4));
            u.altezza = TRY(db::get_f64(row, 5));
            return u;
        }));
    const std::vector<RigaRiparto> righe = TRY(load_righe_riparto(conn, riparto_id));

    std::unordered_map<std::string_view, const RigaRiparto*> per_unita;
    for (const RigaRiparto& r : righe) per_unita.emplace(r.unita_id, &r);
    for (UnitaRiparto& u : partecipanti) {
        if (auto it = per_unita.find(u.id); it != per_unita.end()) {
            u.serve = it->second->serve;
            u.uso_esclusivo = it->second->uso_esclusivo;
        }
    }
    return share_riparto(riparto, partecipanti);
}
