/*
 * Calendar arithmetic on plain day numbers: `leggi_giorno` and `sposta_giorni` finish with the
 * range test of `giorno_usabile`, while `add_months` goes through a civil date, shifts a count of
 * months and converts back.
 */
#include "scadenze/calendario.h"

#include <algorithm>

#include "text/iso_date.h"

bool giorno_usabile(std::int64_t giorno) {
    return giorno >= kPrimoGiornoUsabile && giorno <= kUltimoGiornoUsabile;
}

std::optional<std::int64_t> leggi_giorno(std::string_view testo) {
    const auto giorno = parse_data_iso(testo);
    if (!giorno || !giorno_usabile(*giorno)) return std::nullopt;
    return *giorno;
}

std::optional<std::int64_t> sposta_giorni(std::int64_t giorno, std::int64_t offset) {
    std::int64_t out = 0;
    if (__builtin_add_overflow(giorno, offset, &out) || !giorno_usabile(out)) return std::nullopt;
    return out;
}

std::optional<std::int64_t> add_months(std::int64_t giorno, std::int64_t mesi) {
    if (giorno < kPrimoGiornoUsabile) return giorno;
    const CivilDate d = civil_from_days(giorno);
    // Months counted from January of year 0; the Euclidean split keeps the month in 0..11.
    std::int64_t t = 0;
    if (__builtin_mul_overflow(d.year, std::int64_t{12}, &t) ||
        __builtin_add_overflow(t, std::int64_t{d.month - 1}, &t) ||
        __builtin_add_overflow(t, mesi, &t))
        return std::nullopt;
    std::int64_t anno = t / 12;
    std::int64_t mese = t % 12;
    // Division truncates toward zero, so t = -1 gives year 0 and month -1; this turns it into
    // December of year -1, which the next test refuses.
    if (mese < 0) {
        mese += 12;
        --anno;
    }
    if (anno < 0 || anno > 9999) return std::nullopt;
    const int m = static_cast<int>(mese) + 1;
    // Without the clamp, 31 January plus one month would ask for 31 February.
    return days_from_civil(anno, m, std::min(d.day, days_in_month(anno, m)));
}
