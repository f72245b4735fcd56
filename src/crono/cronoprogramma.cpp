/*
 * Computes a works schedule from plain values, with dates as day numbers and no database.
 * `risolvi_date_righe` turns starts, links and durations into first and last days, stepping over
 * suspensions. From those dates come the numbered entries with their chapter lines, the time
 * scale, the periods and the amount falling in each period. Amounts are split in whole cents with
 * saturating sums, so large values stop at the limit of the type and do not wrap. Helpers that
 * count working days need the intervals sorted and disjoint, which `unisci` provides.
 */
#include "crono/cronoprogramma.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "importi/importi.h"
#include "scadenze/calendario.h"

namespace {

// Bounds a lag before it is used, so that adding one to it for an FS link cannot overflow.
std::int64_t limita(std::int64_t giorni) {
    return std::clamp(giorni, -kMaxGiorniCrono, kMaxGiorniCrono);
}

std::int64_t somma_saturata(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    if (!__builtin_add_overflow(a, b, &out)) return out;
    // Two numbers overflow only when they have the same sign, so the sign of `b` alone tells which
    // limit was passed.
    return b > 0 ? std::numeric_limits<std::int64_t>::max()
                 : std::numeric_limits<std::int64_t>::min();
}

// The intervals sorted by their first day, overlapping or touching ones merged.
std::vector<IntervalloSospensione> unisci(std::vector<IntervalloSospensione> iv) {
    // Reversed intervals go first: merged, they could join or extend others by days they do not
    // contain.
    std::erase_if(iv, [](const IntervalloSospensione& i) { return i.dal > i.al; });
    std::sort(iv.begin(), iv.end(), [](const auto& a, const auto& b) { return a.dal < b.dal; });
    std::vector<IntervalloSospensione> out;
    for (const IntervalloSospensione& i : iv) {
        // The added day joins neighbours: 10 to 12 and 13 to 15 become 10 to 15. The larger end is
        // kept because an interval may lie inside the one before, as 12 to 15 lies in 10 to 20.
        if (!out.empty() && i.dal <= out.back().al + 1)
            out.back().al = std::max(out.back().al, i.al);
        else
            out.push_back(i);
    }
    return out;
}

// Non-suspended days in [dal, al] given merged intervals.
std::int64_t giorni_lavorativi(std::int64_t dal, std::int64_t al,
                               const std::vector<IntervalloSospensione>& unite) {
    if (dal > al) return 0;
    // Takes from the full length the part of each suspension inside the range. Days 10 to 20 with
    // suspensions 12 to 14 and 19 to 25 give 11 - 3 - 2 = 6. Overlapping intervals would be
    // subtracted twice, hence the need for merged ones.
    std::int64_t n = al - dal + 1;
    for (const IntervalloSospensione& i : unite) {
        const std::int64_t a = std::max(dal, i.dal);
        const std::int64_t b = std::min(al, i.al);
        if (a <= b) n -= b - a + 1;
    }
    return n;
}

// The day on which the `n`-th working day from `primo` falls, or primo + 36,501 when it is not
// reached within 36,500 days.
std::int64_t ultimo_giorno(std::int64_t primo, std::int64_t n,
                           const std::vector<IntervalloSospensione>& unite) {
    // No duration means the row ends on its first day, even if that day is suspended.
    if (n <= 0) return primo;
    const std::int64_t limite = primo + kMaxGiorniCrono;
    std::int64_t giorno = primo;
    std::int64_t restano = n;
    // Merged intervals are ordered by their last day too, so a binary search finds the first one
    // that does not end before the start.
    auto it =
        std::lower_bound(unite.begin(), unite.end(), giorno,
                         [](const IntervalloSospensione& i, std::int64_t d) { return i.al < d; });
    while (giorno <= limite) {
        while (it != unite.end() && it->al < giorno) ++it;
        // Inside a suspension the count does not move; the walk resumes on the day after it.
        if (it != unite.end() && it->dal <= giorno) {
            giorno = it->al + 1;
            continue;
        }
        // Whole free stretches are counted at once, not day by day. From day 10, five working days
        // with 12 to 14 suspended: 10 and 11 leave three to find, the walk jumps to 15, and the
        // answer is 15 + 3 - 1 = 17.
        const std::int64_t fine_libera = it != unite.end() ? std::min(it->dal - 1, limite) : limite;
        const std::int64_t tratto = fine_libera - giorno + 1;
        if (tratto >= restano) return giorno + restano - 1;
        restano -= tratto;
        giorno = fine_libera + 1;
    }
    return primo + kMaxGiorniCrono + 1;
}

constexpr std::array<std::string_view, 12> kMesi = {"gen", "feb", "mar", "apr", "mag", "giu",
                                                    "lug", "ago", "set", "ott", "nov", "dic"};

}  // namespace

std::int64_t intero_saturato(double valore) {
    const double r = std::round(valore);
    if (std::isnan(r)) return 0;
    // The literal becomes 2^63 as a double, the first value that no longer fits. Both limits are
    // tested before the cast, which is undefined for a value out of range.
    if (r >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (r <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

// Resolves the links depth first with its own stack. A row waits on the stack until the row it
// points to has its dates, then is examined again. The first error ends the whole computation,
// with no partial dates; otherwise the result has one element per row, in the order of `righe`.
std::variant<std::vector<DateRiga>, ErroreLegame> risolvi_date_righe(
    const std::vector<TempiRiga>& righe, std::int64_t riferimento,
    const std::vector<IntervalloSospensione>& sospensioni) {
    const std::vector<IntervalloSospensione> unite = unisci(sospensioni);
    // The keys are views of the ids in `righe`, which stays unchanged for the whole call. With a
    // repeated id, links reach the first row that has it.
    std::unordered_map<std::string_view, std::size_t> indice;
    indice.reserve(righe.size());
    for (std::size_t i = 0; i < righe.size(); ++i) indice.emplace(righe[i].id, i);

    enum : std::uint8_t { Nuova, InCorso, Fatta };
    std::vector<std::uint8_t> stato(righe.size(), Nuova);
    std::vector<DateRiga> date(righe.size());
    // The rows under computation: a chain of links as long as the bill never deepens the
    // thread's own stack.
    std::vector<std::size_t> pila;
    for (std::size_t radice = 0; radice < righe.size(); ++radice) {
        if (stato[radice] == Fatta) continue;
        pila.push_back(radice);
        stato[radice] = InCorso;
        while (!pila.empty()) {
            const std::size_t cur = pila.back();
            const TempiRiga& riga = righe[cur];
            std::optional<std::int64_t> primo;
            if (const auto* d = std::get_if<InizioData>(&riga.inizio)) {
                primo = d->giorno;
            } else if (const auto* l = std::get_if<InizioLegame>(&riga.inizio)) {
                const auto trovata = indice.find(l->verso);
                if (trovata == indice.end())
                    return ErroreLegame{ErroreLegame::Tipo::VersoIgnoto, riga.id, l->verso};
                const std::size_t altra = trovata->second;
                // Rows in progress are exactly those on the stack, so reaching one means the chain
                // has come back on itself. A row linked to itself is caught here too.
                if (stato[altra] == InCorso)
                    return ErroreLegame{ErroreLegame::Tipo::Ciclo, riga.id, righe[altra].id};
                if (stato[altra] == Nuova) {
                    stato[altra] = InCorso;
                    pila.push_back(altra);
                    // The current row stays below on the stack and its start is worked out when
                    // the loop comes back to it, with the target then done.
                    continue;
                }
                const DateRiga& prima = date[altra];
                // SS counts from the other row's first day, FS from the day after its last. If
                // that row runs from 100 to 104 and the lag is 2, SS starts on 102 and FS on 107.
                primo = l->genere == GenereLegame::SS
                            ? sposta_giorni(prima.inizio, limita(l->scarto))
                            : sposta_giorni(prima.fine, limita(l->scarto) + 1);
            } else {
                primo = riferimento;
            }
            const std::int64_t n = riga.durata && *riga.durata > 0 ? *riga.durata : 0;
            // The start may be missing because the shift failed, so it is tested before use.
            if (!primo || !giorno_usabile(*primo))
                return ErroreLegame{ErroreLegame::Tipo::FuoriCalendario, riga.id, {}};
            // The start is kept as given even on a suspended day; suspensions push only the end
            // forward.
            const std::int64_t fine = ultimo_giorno(*primo, n, unite);
            if (!giorno_usabile(fine))
                return ErroreLegame{ErroreLegame::Tipo::FuoriCalendario, riga.id, {}};
            date[cur] = DateRiga{riga.id, *primo, fine, n, riga.importo};
            stato[cur] = Fatta;
            pila.pop_back();
        }
    }
    return date;
}

// Builds the printed lines in row order, each chapter line before its rows. Dates are matched by
// row id, so an empty `date` is accepted and leaves the entries undated.
VociCrono voci_cronoprogramma(const std::vector<RigaCrono>& righe,
                              const std::vector<DateRiga>& date) {
    std::unordered_map<std::string_view, const DateRiga*> per_id;
    per_id.reserve(date.size());
    for (const DateRiga& d : date) per_id.emplace(d.id, &d);

    VociCrono out;
    std::int64_t c = 0;
    std::int64_t k = 0;
    std::string_view corrente;
    // The chapter line that the rows of the current chapter add to; none outside a chapter.
    std::optional<std::size_t> capitolo;
    double lavori = 0.0;
    double sicurezza = 0.0;
    for (const RigaCrono& riga : righe) {
        // Only consecutive rows form one chapter: a chapter that returns later gets a new line and
        // number. Rows in chapters A, A, B give 1, 1.1, 1.2, 2, 2.1, while rows before the first
        // chapter are numbered 1, 2 and so on.
        if (riga.capitolo != corrente) {
            corrente = riga.capitolo;
            ++c;
            k = 0;
            capitolo.reset();
            if (!corrente.empty()) {
                // An index and not a pointer, because adding entries may move the vector's
                // elements.
                capitolo = out.voci.size();
                VoceCrono linea;
                linea.numero = std::to_string(c);
                linea.descrizione = riga.capitolo;
                linea.capitolo = true;
                out.voci.push_back(std::move(linea));
            }
        }
        ++k;
        VoceCrono voce;
        const auto trovata = per_id.find(riga.tempi.id);
        // A row with zero duration has a computed day that other rows can link to, but its entry
        // shows no dates and is counted as without duration.
        if (trovata != per_id.end() && trovata->second->durata > 0) {
            voce.inizio = trovata->second->inizio;
            voce.fine = trovata->second->fine;
            voce.durata = trovata->second->durata;
        } else {
            ++out.senza_durata;
        }
        voce.id = riga.tempi.id;
        voce.numero =
            corrente.empty() ? std::to_string(k) : std::to_string(c) + "." + std::to_string(k);
        voce.codice = riga.codice;
        voce.descrizione = riga.descrizione;
        voce.importo = riga.tempi.importo;
        if (capitolo) {
            // This reference must not be used after the `push_back` below, which may move the
            // entries.
            VoceCrono& cap = out.voci[*capitolo];
            cap.importo += voce.importo;
            if (voce.inizio) {
                cap.inizio = cap.inizio ? std::min(*cap.inizio, *voce.inizio) : *voce.inizio;
                cap.fine = cap.fine ? std::max(*cap.fine, *voce.fine) : *voce.fine;
            }
        }
        lavori += riga.tempi.importo;
        // Safety amounts are also part of `lavori`, so the two totals must not be added together.
        if (riga.sicurezza) sicurezza += riga.tempi.importo;
        out.voci.push_back(std::move(voce));
    }
    // Rounding happens once, on the full sums, so the roundings of single rows do not add up.
    out.totale_lavori = round_importo(lavori, 2);
    out.totale_sicurezza = round_importo(sicurezza, 2);
    return out;
}

std::optional<std::int64_t> termine_contrattuale(std::optional<std::int64_t> consegna,
                                                 std::int64_t tempo_utile_gg) {
    if (!consegna || tempo_utile_gg <= 0) return std::nullopt;
    // The delivery day is the first day of the contract time: delivery on day 100 with 30 days
    // ends on day 129.
    return sposta_giorni(*consegna, std::min(tempo_utile_gg, kMaxGiorniCrono) - 1);
}

bool oltre_termine(const VoceCrono& voce, std::optional<std::int64_t> termine) {
    // Ending on the last contract day is not late. Chapter lines are left out, as their end comes
    // from their rows.
    return !voce.capitolo && voce.fine && termine && *voce.fine > *termine;
}

ScalaCrono scegli_scala(std::string_view scala, std::int64_t primo, std::int64_t ultimo) {
    if (scala == "settimane") return ScalaCrono::Settimane;
    if (scala == "mesi") return ScalaCrono::Mesi;
    if (scala == "trimestri") return ScalaCrono::Trimestri;
    // A text that names no scale, "auto" included, is decided by the length with both ends
    // counted: 112 days give weeks, 113 give months, 732 give quarters.
    const std::int64_t span = ultimo - primo + 1;
    if (span < 113) return ScalaCrono::Settimane;
    if (span < 732) return ScalaCrono::Mesi;
    return ScalaCrono::Trimestri;
}

std::string_view testo_scala(ScalaCrono scala) {
    switch (scala) {
        case ScalaCrono::Settimane:
            return "settimane";
        case ScalaCrono::Mesi:
            return "mesi";
        case ScalaCrono::Trimestri:
            return "trimestri";
    }
    return "settimane";
}

CivilDate data_civile(std::int64_t giorno) {
    return civil_from_days(giorno);
}

// Gives whole weeks, months or quarters, contiguous and in order, so the first may begin before
// `primo` and the last may end after `ultimo`.
std::vector<PeriodoCrono> periodi_cronoprogramma(std::int64_t primo, std::int64_t ultimo,
                                                 ScalaCrono scala) {
    std::vector<PeriodoCrono> out;
    if (scala == ScalaCrono::Settimane) {
        // Day 0 is a Thursday, so the remainder is the number of days since Monday: day 0 gives 3
        // and the week starts on day -3. The second remainder keeps the result from 0 to 6 for
        // days before 0, where `%` may be negative.
        const std::int64_t resto = ((primo + 3) % 7 + 7) % 7;
        std::int64_t lunedi = primo - resto;
        for (std::int64_t w = 1; lunedi <= ultimo; ++w, lunedi += 7)
            out.push_back(PeriodoCrono{lunedi, lunedi + 6, std::to_string(w),
                                       static_cast<std::int32_t>(data_civile(lunedi).year)});
        return out;
    }
    const int passo = scala == ScalaCrono::Mesi ? 1 : 3;
    const CivilDate f = data_civile(primo);
    std::int64_t anno = f.year;
    // For quarters the month goes back to the first of its quarter: August, 8, gives 7 / 3 * 3 + 1
    // = 7, labelled T3.
    int mese = scala == ScalaCrono::Mesi ? f.month : (f.month - 1) / 3 * 3 + 1;
    for (;;) {
        const std::int64_t dal = days_from_civil(anno, mese, 1).value_or(primo);
        int mese_dopo = mese + passo;
        std::int64_t anno_dopo = anno;
        if (mese_dopo > 12) {
            mese_dopo -= 12;
            ++anno_dopo;
        }
        const std::int64_t dopo = days_from_civil(anno_dopo, mese_dopo, 1).value_or(ultimo + 1);
        if (dal > ultimo) break;
        std::string etichetta = scala == ScalaCrono::Mesi
                                    ? std::string(kMesi[static_cast<std::size_t>(mese - 1)])
                                    : "T" + std::to_string((mese - 1) / 3 + 1);
        out.push_back(
            PeriodoCrono{dal, dopo - 1, std::move(etichetta), static_cast<std::int32_t>(anno)});
        anno = anno_dopo;
        mese = mese_dopo;
    }
    return out;
}

// Spreads each row's amount over the periods in proportion to its working days in each one. The
// shares of a row that is split add up to its cents exactly.
RipartizioneImporti ripartisci_importi_periodi(
    const std::vector<DateRiga>& date, const std::vector<PeriodoCrono>& periodi,
    const std::vector<IntervalloSospensione>& sospensioni) {
    const std::vector<IntervalloSospensione> unite = unisci(sospensioni);
    RipartizioneImporti out;
    out.per_periodo.assign(periodi.size(), 0);
    std::vector<std::int64_t> conti(periodi.size());
    for (const DateRiga& d : date) {
        // Rows without duration have no days to spread over, so their amounts stay out of the
        // total as well.
        if (d.durata <= 0) continue;
        const std::int64_t cents = intero_saturato(d.importo * 100.0);
        out.totale_ripartito = somma_saturata(out.totale_ripartito, cents);
        if (d.inizio > d.fine) continue;
        // The periods are contiguous and disjoint, so each working day lies in one of them.
        std::int64_t k = 0;
        for (std::size_t p = 0; p < periodi.size(); ++p) {
            const std::int64_t dal = std::max(periodi[p].dal, d.inizio);
            const std::int64_t al = std::min(periodi[p].al, d.fine);
            // Most periods lie outside a row: they cost no walk over the suspensions.
            conti[p] = dal <= al ? giorni_lavorativi(dal, al, unite) : 0;
            k += conti[p];
        }
        if (k == 0) continue;
        // The last period with working days takes what the others leave, so cents lost to
        // truncation are not lost from the sum.
        std::size_t ultimo = 0;
        for (std::size_t p = 0; p < periodi.size(); ++p)
            if (conti[p] > 0) ultimo = p;
        std::int64_t dati = 0;
        for (std::size_t p = 0; p < ultimo; ++p) {
            if (conti[p] <= 0) continue;
            // The product of days and cents may pass 64 bits, hence the wider type. The division
            // truncates: 100 cents over three periods of one day each give 33, 33 and, as the
            // remainder below, 34.
            const auto quota =
                static_cast<std::int64_t>(static_cast<__int128>(conti[p]) * cents / k);
            out.per_periodo[p] = somma_saturata(out.per_periodo[p], quota);
            dati += quota;
        }
        out.per_periodo[ultimo] = somma_saturata(out.per_periodo[ultimo], cents - dati);
    }
    std::int64_t corsa = 0;
    for (const std::int64_t v : out.per_periodo) {
        corsa = somma_saturata(corsa, v);
        out.progressivi.push_back(corsa);
    }
    return out;
}

// Intervals are added without merging, so the count is exact only when they do not overlap, as
// with those `accoppia_sospensioni` gives.
std::int64_t giorni_sospesi(const std::vector<IntervalloSospensione>& sospensioni) {
    std::int64_t totale = 0;
    for (const IntervalloSospensione& i : sospensioni)
        if (i.al >= i.dal) totale = somma_saturata(totale, i.al - i.dal + 1);
    return totale;
}

std::optional<SogliaSospensioni> soglia_sospensioni(
    const std::vector<IntervalloSospensione>& sospensioni, std::int64_t tempo_utile_gg) {
    const std::int64_t totale = giorni_sospesi(sospensioni);
    if (sospensioni.empty() || totale <= 0) return std::nullopt;
    // Multiplying avoids a rounded quarter: with 90 days, 22 suspended give 88 and do not pass, 23
    // give 92 and do. The wider type holds the product even when the total is saturated.
    const bool quarto = tempo_utile_gg > 0 && static_cast<__int128>(totale) * 4 > tempo_utile_gg;
    // The intervals may come in any order, so the earliest start is searched for.
    std::int64_t primo = sospensioni.front().dal;
    for (const IntervalloSospensione& i : sospensioni) primo = std::min(primo, i.dal);
    const std::optional<std::int64_t> sei_mesi = add_months(primo, 6);
    // Six calendar months are measured in days from the first suspension: from 1 January of a
    // common year they are 181, so 182 suspended days are needed. If that date cannot be had, this
    // threshold is not passed.
    const bool sei = sei_mesi && totale > *sei_mesi - primo;
    if (quarto && sei) return SogliaSospensioni::Entrambe;
    if (quarto) return SogliaSospensioni::UnQuarto;
    if (sei) return SogliaSospensioni::SeiMesi;
    return std::nullopt;
}

std::string_view testo_soglia(SogliaSospensioni soglia) {
    switch (soglia) {
        case SogliaSospensioni::UnQuarto:
            return "unQuarto";
        case SogliaSospensioni::SeiMesi:
            return "seiMesi";
        case SogliaSospensioni::Entrambe:
            return "entrambe";
    }
    return "entrambe";
}

double danno_sospensioni(double totale_lavori, std::int64_t tempo_utile_gg, std::int64_t giorni) {
    // The negated comparison also turns away a total that is not a number.
    if (giorni < 1 || tempo_utile_gg < 1 || !(totale_lavori > 0)) return 0.0;
    // The daily amount is left unrounded so that its rounding is not multiplied by the days:
    // 365,000 over 365 days gives 48.75 a day, and 487.50 for ten days.
    const double al_giorno = totale_lavori * 0.75 * 0.065 / static_cast<double>(tempo_utile_gg);
    return round_importo(al_giorno * static_cast<double>(giorni), 2);
}
