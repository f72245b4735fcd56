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
#include "db/transaction.h"
#include "importi/importi.h"
#include "text/utf8.h"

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

// The two facts of a unit's exception row, kept apart from the unit so that one list of units
// serves every riparto of its project.
struct Servizio {
    bool serve = true;
    bool uso_esclusivo = false;
};

std::vector<Servizio> servizi_di(std::span<const UnitaRiparto> unita) {
    std::vector<Servizio> servizi;
    servizi.reserve(unita.size());
    for (const UnitaRiparto& u : unita) servizi.push_back({u.serve, u.uso_esclusivo});
    return servizi;
}

// What the sharing works out for one unit.
struct Parte {
    double peso = 0.0;
    std::int64_t centesimi = 0;
    bool arrotondata = false;
};

// Fills the weight of every unit under `criterio` into `parti`, or answers false when the
// criterion cannot be applied to the served units. Only served units ever weigh. The sums are
// taken once, before any weight.
bool pesa(CriterioRiparto criterio, std::span<const UnitaRiparto> unita,
          std::span<const Servizio> servizi, std::vector<Parte>& parti) {
    double m = 0.0, h = 0.0, me = 0.0, mr = 0.0;
    bool servite = false, esclusive = false, altre = false;
    for (std::size_t i = 0; i < unita.size(); ++i) {
        const UnitaRiparto& u = unita[i];
        if (!servizi[i].serve) continue;
        servite = true;
        m += peso(u.millesimi);
        h += peso(u.altezza);
        if (servizi[i].uso_esclusivo) {
            esclusive = true;
            me += peso(u.millesimi);
        } else {
            altre = true;
            mr += peso(u.millesimi);
        }
    }
    if (!servite) return false;
    switch (criterio) {
        case CriterioRiparto::Scale:
            if (m <= 0.0 || h <= 0.0) return false;
            break;
        case CriterioRiparto::Lastrico:
            if (!esclusive || !altre || me <= 0.0 || mr <= 0.0) return false;
            break;
        default:
            break;
    }
    for (std::size_t i = 0; i < unita.size(); ++i) {
        const UnitaRiparto& u = unita[i];
        if (!servizi[i].serve) continue;
        double& w = parti[i].peso;
        switch (criterio) {
            case CriterioRiparto::Millesimi:
                w = peso(u.millesimi);
                break;
            case CriterioRiparto::Uso:
                w = peso(u.millesimi_uso);
                break;
            case CriterioRiparto::Scale:
                w = (peso(u.millesimi) / m) * 0.5 + (peso(u.altezza) / h) * 0.5;
                break;
            case CriterioRiparto::Lastrico:
                w = servizi[i].uso_esclusivo ? (peso(u.millesimi) / me) * 0.3333333333333333
                                             : (peso(u.millesimi) / mr) * 0.6666666666666666;
                break;
        }
    }
    return true;
}

// A unit that may take a leftover cent: its fraction as the order compares it (one that cannot
// be compared, never expected, as the smallest) and its index.
struct Resto {
    double frazione;
    std::size_t unita;
};

// The order in which leftover cents are given: the largest fraction first, ties to the unit that
// comes first. A strict total order, since the unit index breaks every tie.
bool prima_chi_riceve(const Resto& a, const Resto& b) {
    if (a.frazione != b.frazione) return a.frazione > b.frazione;
    return a.unita < b.unita;
}

// Hands `count` cents (any sign) to the units of `resti`, as giving them one by one from the
// front of the ordered list, with wrap-around, would; a negative count takes them back from the
// back of the list. Every unit takes count / n whole rounds and the first (last) count % n one
// more: only which units those are matters, not their order among themselves, so they are
// picked with a selection rather than a sort. A unit that receives a cent is `arrotondata`.
void distribuisci(std::vector<Parte>& parti, std::vector<Resto>& resti, __int128 count) {
    if (count == 0 || resti.empty()) return;
    const __int128 n = static_cast<__int128>(resti.size());
    const bool dare = count > 0;
    const __int128 totale = dare ? count : -count;
    const __int128 giro = totale / n;
    const auto resto = static_cast<std::size_t>(totale % n);
    // Giving starts with the largest fractions, taking back with the smallest: either way the
    // `resto` units that take one more go to the front of `resti`.
    if (resto > 0 && resto < resti.size()) {
        auto nth = resti.begin() + static_cast<std::ptrdiff_t>(resto);
        if (dare)
            std::nth_element(resti.begin(), nth, resti.end(), prima_chi_riceve);
        else
            std::nth_element(resti.begin(), nth, resti.end(),
                             [](const Resto& a, const Resto& b) { return prima_chi_riceve(b, a); });
    }
    for (std::size_t k = 0; k < resti.size(); ++k) {
        const __int128 parte = giro + (k < resto ? 1 : 0);
        if (parte == 0) continue;
        Parte& p = parti[resti[k].unita];
        p.centesimi = saturate(static_cast<__int128>(p.centesimi) + (dare ? parte : -parte));
        if (dare) p.arrotondata = true;
    }
}

// The sharing proper, over `unita` served as `servizi` (one each, in the same order); the units'
// own flags are not looked at.
CalcoloRiparto share(const Riparto& riparto, std::span<const UnitaRiparto> unita,
                     std::span<const Servizio> servizi) {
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
    for (std::size_t i = 0; i < unita.size(); ++i) {
        somma_millesimi += unita[i].millesimi;
        if (servizi[i].serve)
            servite = true;
        else
            ++out.escluse;
    }
    out.somma_millesimi = round_importo(somma_millesimi, 3);
    if (!unita.empty() && std::abs(out.somma_millesimi - 1000.0) > 0.001)
        out.avvisi.emplace_back("rip.avviso.millesimi");
    if (servite && out.escluse > 0) out.avvisi.emplace_back("rip.avviso.parziale");

    std::vector<Parte> parti(unita.size());
    const bool applicabile = pesa(criterio, unita, servizi, parti);
    double somma_pesi = 0.0;
    if (applicabile)
        for (const Parte& p : parti) somma_pesi += p.peso;
    if (!applicabile || !(somma_pesi > 0.0)) {
        out.avvisi.emplace_back(testi.avviso);
        return out;
    }

    const std::int64_t cents = saturate(std::round(out.spesa * 100.0));
    std::vector<Resto> resti;
    resti.reserve(unita.size());
    __int128 somma_floor = 0;
    for (std::size_t i = 0; i < parti.size(); ++i) {
        Parte& p = parti[i];
        // Division first, as written: the order decides the last bit, and so which cent goes where.
        const double x = (p.peso / somma_pesi) * static_cast<double>(cents);
        const double fl = std::floor(x);
        p.centesimi = saturate(fl);
        const double frazione = x - fl;
        somma_floor += p.centesimi;
        if (p.peso > 0.0) resti.push_back({std::isnan(frazione) ? -HUGE_VAL : frazione, i});
    }
    const __int128 avanzo = static_cast<__int128>(cents) - somma_floor;
    out.centesimi_distribuiti = avanzo > 0 ? saturate(avanzo) : 0;
    distribuisci(parti, resti, avanzo);

    out.quote.reserve(resti.size());
    __int128 totale = 0;
    for (std::size_t i = 0; i < unita.size(); ++i) {
        const UnitaRiparto& u = unita[i];
        const Parte& p = parti[i];
        if (!servizi[i].serve || !(p.peso > 0.0)) continue;
        QuotaRiparto& q = out.quote.emplace_back();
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
                q.base = round_importo(p.peso * 1000.0 / somma_pesi, 2);
                break;
        }
        q.importo = static_cast<double>(p.centesimi) / 100.0;
        q.arrotondata = p.arrotondata;
        totale += p.centesimi;
    }
    out.totale = static_cast<double>(saturate(totale)) / 100.0;
    return out;
}

// The columns of a unit row, read with the fewest calls into SQLite (each call costs more than
// the value it gives, and a riparto reads every unit). A value of another type goes to the
// generic getter, whose error is worded as every reader's is.
Result<std::string> testo_unita(const db::Row& row, int pos) {
    sqlite3_stmt* stmt = row.stmt();
    if (sqlite3_column_type(stmt, pos) == SQLITE_TEXT) {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt, pos));
        const int size = sqlite3_column_bytes(stmt, pos);
        const std::string_view bytes(data ? data : "", data ? static_cast<std::size_t>(size) : 0);
        if (!first_utf8_fault(bytes)) return std::string(bytes);
    }
    return db::get_text(row, pos);
}

Result<double> numero_unita(const db::Row& row, int pos) {
    sqlite3_stmt* stmt = row.stmt();
    if (sqlite3_column_type(stmt, pos) == SQLITE_FLOAT) return sqlite3_column_double(stmt, pos);
    return db::get_f64(row, pos);
}

// The units of a project as the sharing reads them, by position, with each unit's place in the
// list by its rowid, by which the exception rows find their unit rather than by its id text.
struct UnitaProgetto {
    std::vector<UnitaRiparto> unita;
    std::unordered_map<std::int64_t, std::size_t> per_rowid;
};

Result<UnitaProgetto> leggi_unita(sqlite3* conn, db::StatementCache& statements,
                                  std::string_view project_id) {
    db::CachedStatement select_unita = TRY(statements.prepare(
        conn,
        "SELECT rowid, id, nome, proprietario, millesimi, millesimi_uso, altezza "
        "FROM condominio_unita WHERE project_id=?1 ORDER BY posizione"));
    UnitaProgetto out;
    db::Rows rows = TRY(db::bind_one_param(*select_unita, project_id));
    while (const std::optional<db::Row> row = TRY(rows.next())) {
        // A rowid is always an integer.
        out.per_rowid.emplace(sqlite3_column_int64(row->stmt(), 0), out.unita.size());
        UnitaRiparto& u = out.unita.emplace_back();
        u.id = TRY(testo_unita(*row, 1));
        u.nome = TRY(testo_unita(*row, 2));
        u.proprietario = TRY(testo_unita(*row, 3));
        u.millesimi = TRY(numero_unita(*row, 4));
        u.millesimi_uso = TRY(numero_unita(*row, 5));
        u.altezza = TRY(numero_unita(*row, 6));
    }
    return out;
}

// The units of `project_id`: those kept in `memo` while the database is unchanged since they
// were read, else read afresh (into `lette`, and kept when no transaction is open). Every
// riparto of a project reads the same units, and reading them is most of its work.
Result<const UnitaProgetto*> unita_progetto(sqlite3* conn, db::StatementCache& statements,
                                            db::ReadMemo& memo, std::string_view project_id,
                                            UnitaProgetto& lette) {
    const std::optional<db::DataStamp> ora = TRY(db::data_stamp(conn, statements));
    const std::string chiave = "riparto.unita:" + std::string(project_id);
    if (ora)
        if (const UnitaProgetto* tenute = memo.find<UnitaProgetto>(*ora, chiave)) return tenute;
    lette = TRY(leggi_unita(conn, statements, project_id));
    if (ora) return &memo.keep(*ora, chiave, std::move(lette));
    return &lette;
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
    return share(riparto, unita, servizi_di(unita));
}

namespace {

Result<CalcoloRiparto> leggi_e_ripartisci(sqlite3* conn, db::StatementCache& statements,
                                          db::ReadMemo& memo, std::string_view riparto_id) {
    db::CachedStatement select_riparto = TRY(statements.prepare(
        conn, db::with_columns("SELECT {} FROM riparti WHERE id=?1", db::RIPARTO_COLUMNS)));
    const Riparto riparto = TRY(db::query_riparto(*select_riparto, riparto_id));

    UnitaProgetto lette;
    const UnitaProgetto& progetto =
        *TRY(unita_progetto(conn, statements, memo, riparto.project_id, lette));

    // Every exception row is read and checked; one whose unit is not among the project's units
    // (no unit, or another project's) matches no rowid of the list and is ignored.
    db::CachedStatement select_righe = TRY(statements.prepare(
        conn,
        "SELECT u.rowid, r.serve, r.uso_esclusivo FROM riparto_unita r "
        "LEFT JOIN condominio_unita u ON u.id = r.unita_id WHERE r.riparto_id=?1"));
    std::vector<Servizio> servizi(progetto.unita.size());
    {
        db::Rows rows = TRY(db::bind_one_param(*select_righe, riparto_id));
        while (const std::optional<db::Row> row = TRY(rows.next())) {
            const std::optional<std::int64_t> rowid = TRY(db::get_opt_i64(*row, 0));
            const bool serve = TRY(db::get_flag(*row, 1));
            const bool uso_esclusivo = TRY(db::get_flag(*row, 2));
            if (!rowid) continue;
            const auto it = progetto.per_rowid.find(*rowid);
            if (it != progetto.per_rowid.end()) servizi[it->second] = {serve, uso_esclusivo};
        }
    }
    return share(riparto, progetto.unita, servizi);
}

}  // namespace

Result<CalcoloRiparto> compute_riparto(sqlite3* conn, db::StatementCache& statements,
                                       db::ReadMemo& memo, std::string_view riparto_id) {
    // The reads as one read transaction, unless the caller has one open: they see one state of
    // the file, and take its locks once rather than once a query.
    if (sqlite3_get_autocommit(conn) == 0)
        return leggi_e_ripartisci(conn, statements, memo, riparto_id);
    db::Transaction lettura = TRY(db::Transaction::begin(conn));
    CalcoloRiparto out = TRY(leggi_e_ripartisci(conn, statements, memo, riparto_id));
    TRY(lettura.commit());
    return out;
}
