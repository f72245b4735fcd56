#include "export/numeri.h"

#include <cstdio>

#include "text/iso_date.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>

#include "importi/importi.h"

namespace {

// Writes `x` with at most `decimals` decimals: the exact binary value rounded (ties to even), as
// std::to_chars does in every locale; then trailing zeros and a bare point dropped.
std::string format_decimali(double x, int decimals, std::string_view decimale) {
    // glibc would write "nan"/"-nan"; the documents show one spelling whatever the sign bit.
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x < 0 ? "-inf" : "inf";

    // The largest double has 309 integer digits; sign, point and decimals fit in the rest.
    std::array<char, 400> buffer{};
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), x,
                                       std::chars_format::fixed, decimals);
    std::string_view text(buffer.data(), written.ptr - buffer.data());
    if (text.find('.') != std::string_view::npos) {
        while (text.ends_with('0')) text.remove_suffix(1);
        if (text.ends_with('.')) text.remove_suffix(1);
    }

    std::string out;
    out.reserve(text.size() + decimale.size());
    for (char c : text) {
        if (c == '.')
            out += decimale;
        else
            out += c;
    }
    return out;
}

// r × 100 rounded half away from zero, saturated to the unsigned 64-bit range: NaN and
// negatives give 0, 2^64 and above give 2^64 − 1.
std::uint64_t cents_of(double r) {
    const double cents = std::round(r * 100.0);
    if (!(cents > 0)) return 0;
    if (cents >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(cents);
}

std::string grouped(std::uint64_t whole, std::string_view migliaia) {
    const std::string digits = std::to_string(whole);
    std::string out;
    out.reserve(digits.size() + (digits.size() / 3) * migliaia.size());
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += migliaia;
        out += digits[i];
    }
    return out;
}

struct RegolaCifra {
    std::uint32_t min_decimali;
    std::uint32_t max_decimali;
    bool raggruppa;
};

RegolaCifra regola_di(Cifra cifra) {
    switch (cifra) {
        case Cifra::prezzo:
            return {2, 4, true};
        case Cifra::aliquota:
            // A double's shortest text never has more than 38 fraction digits we can read.
            return {0, 38, false};
        case Cifra::quantita:
            return {0, 3, true};
        case Cifra::misura:
            return {2, 3, true};
        case Cifra::percentuale:
            return {0, 3, false};
        case Cifra::eseguito:
            return {2, 4, false};
    }
    return {0, 3, false};
}

std::string digits_of(unsigned __int128 v) {
    if (v == 0) return "0";
    std::string out;
    while (v > 0) {
        out += static_cast<char>('0' + static_cast<int>(v % 10));
        v /= 10;
    }
    return {out.rbegin(), out.rend()};
}

// The decimal `x` stands for, rounded half away from zero to at most `max` places, as its
// integer digits and its fraction digits (exactly `max` or fewer, trailing zeros kept). None
// when the value has no exact decimal of ours (beyond 128 bits or 38 places).
std::optional<std::pair<std::string, std::string>> cifre_decimali(double x, std::uint32_t max) {
    const auto d = parse_decimale(x);
    if (!d) return std::nullopt;
    unsigned __int128 m = d->mantissa < 0 ? static_cast<unsigned __int128>(-d->mantissa)
                                          : static_cast<unsigned __int128>(d->mantissa);
    std::uint32_t scale = d->scale;
    if (scale > max) {
        unsigned __int128 step = 1;
        for (std::uint32_t i = max; i < scale; ++i) step *= 10;
        const unsigned __int128 rest = m % step;
        m /= step;
        if (rest >= step - rest) ++m;
        scale = max;
    }
    std::string digits = digits_of(m);
    if (digits.size() <= scale) digits.insert(0, scale + 1 - digits.size(), '0');
    return std::pair{digits.substr(0, digits.size() - scale), digits.substr(digits.size() - scale)};
}

}  // namespace

std::string format_cifra(const Separatori& separatori, Cifra cifra, double x) {
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
    const RegolaCifra regola = regola_di(cifra);

    std::string intero;
    std::string frazione;
    if (auto cifre = cifre_decimali(x, regola.max_decimali)) {
        std::tie(intero, frazione) = *cifre;
    } else {
        // Beyond the exact decimals (1e40, 1e-50): the binary value, rounded by the C library.
        std::string testo = format_decimali(
            std::fabs(x), static_cast<int>(std::min<std::uint32_t>(regola.max_decimali, 20)), ".");
        const auto punto = testo.find('.');
        intero = testo.substr(0, punto);
        if (punto != std::string::npos) frazione = testo.substr(punto + 1);
    }
    while (frazione.size() > regola.min_decimali && frazione.ends_with('0')) frazione.pop_back();
    while (frazione.size() < regola.min_decimali) frazione += '0';

    std::string out;
    if (std::signbit(x) && x != 0) out += '-';
    if (regola.raggruppa && intero.size() > 3) {
        for (std::size_t i = 0; i < intero.size(); ++i) {
            if (i > 0 && (intero.size() - i) % 3 == 0) out += separatori.migliaia;
            out += intero[i];
        }
    } else {
        out += intero;
    }
    if (!frazione.empty()) {
        out += separatori.decimale;
        out += frazione;
    }
    return out;
}

std::string format_cifra(Lingua lingua, Cifra cifra, double x) {
    return format_cifra(get_separatori(lingua), cifra, x);
}

Separatori get_separatori(Lingua lingua, const DictionarySet& set) {
    const auto meta = [&](std::string_view key, std::string_view last_resort) {
        if (auto own = lookup_meta(set, lingua_code(lingua), key)) return *own;
        if (auto italian = lookup_meta(set, "it", key)) return *italian;
        return last_resort;
    };
    return {meta("$migliaia", "."), meta("$decimale", ",")};
}

std::string format_importo(Lingua lingua, double x) {
    return format_importo(get_separatori(lingua), x);
}

std::string format_importo(const Separatori& separatori, double x) {
    const std::uint64_t cents = cents_of(round_importo(std::fabs(x), 2));
    const std::uint64_t frac = cents % 100;

    std::string out;
    if (x < 0) out += '-';
    out += grouped(cents / 100, separatori.migliaia);
    out += separatori.decimale;
    if (frac < 10) out += '0';
    out += std::to_string(frac);
    return out;
}

bool raggruppa_cifra(Cifra cifra) {
    return regola_di(cifra).raggruppa;
}

std::uint32_t decimali_cifra(Cifra cifra, double x) {
    const std::string testo = format_cifra(Separatori{"", "."}, cifra, x);
    const auto punto = testo.find('.');
    return punto == std::string::npos ? 0 : static_cast<std::uint32_t>(testo.size() - punto - 1);
}

std::string format_quantita(Lingua lingua, double x) {
    return format_cifra(lingua, Cifra::quantita, x);
}

std::string format_percentuale(Lingua lingua, double x) {
    return format_cifra(lingua, Cifra::percentuale, x);
}

std::string format_percentuale(const Separatori& separatori, double x) {
    return format_cifra(separatori, Cifra::percentuale, x);
}

std::string format_numero_breve(Lingua lingua, double x) {
    return format_decimali(x, 2, get_separatori(lingua).decimale);
}

std::string format_numero_it(double x) {
    return format_cifra(Separatori{".", ","}, Cifra::quantita, x);
}

std::string format_data_it(std::optional<std::string_view> date) {
    static constexpr std::string_view kBlank = "____________";
    if (!date || date->empty()) return std::string(kBlank);
    auto iso = parse_iso_date_prefix(*date);
    // Only a real date is rearranged; any other text is the user's and is printed as stored.
    if (!iso) return std::string(*date);
    char out[11];
    std::snprintf(out, sizeof out, "%02d/%02d/%04d", iso->day, iso->month, iso->year);
    return out;
}
