/*
 * Checks three kinds of value before a command stores them: a year, a month written as text and
 * the name of a price list. Each function works alone, reads no shared state and answers either
 * the accepted value or an error with a message for the user. The year and the month share the
 * same bounds, so changing them moves both checks. The wording is fixed to Italian, whether it
 * comes from the translation table or is written in place.
 */
#include "ipc/campi.h"

#include <algorithm>
#include <cmath>

#include "i18n/i18n.h"
#include "ipc/args.h"
#include "ipc/regole_campi.h"
#include "text/citazione.h"
#include "text/white_space.h"

namespace {

// Both limits are included: 1900 and 2100 are accepted, 1899 and 2101 refused. The message of
// `controlla_anno` is built from them and follows a change by itself.
constexpr std::int64_t kAnnoMinimo = 1900;
constexpr std::int64_t kAnnoMassimo = 2100;

// The JSON text of a number, as the refusal quotes it.
std::string testo_numero(const Json& value) {
    // Floats go through `append_json_number`, as in `describe_json_value`, so a number reads the
    // same in either kind of refusal; integers use the library's own text.
    if (value.is_number_float()) {
        std::string text;
        append_json_number(text, value.get<double>());
        return text;
    }
    return value.dump();
}

// `testo` is the refused number, passed through `cita`, and `intervallo` is the range already
// written out, such as "1900–2100".
AppError fuori_intervallo(const std::string& testo, std::string_view intervallo) {
    return AppError::other(
        translate_fmt(Lingua::It, "com.numeroFuoriIntervallo", {cita(testo), intervallo}));
}

}  // namespace

Result<std::optional<std::int64_t>> controlla_anno(const Json* value) {
    if (value == nullptr || value->is_null()) return std::optional<std::int64_t>();
    if (!value->is_number())
        return fail(
            AppError::other("invalid type: " + describe_json_value(*value) + ", expected i64"));
    const std::string testo = testo_numero(*value);
    const double n = value->get<double>();
    // The fraction is tested before the range, so 1800.5 is told it must be whole and not that it
    // is out of range. The test for finite values comes first because NaN differs from itself and
    // would pass for a number with a fraction.
    if (value->is_number_float() && std::isfinite(n) && n != std::trunc(n))
        return fail(AppError::other(translate_fmt(Lingua::It, "com.numeroIntero", {cita(testo)})));
    const std::string intervallo = std::to_string(kAnnoMinimo) + "–" + std::to_string(kAnnoMassimo);
    // The comparison is made on doubles, so a huge integer is simply too large and does not wrap
    // around. NaN needs the explicit test, since both comparisons are false for it.
    if (!std::isfinite(n) || n < static_cast<double>(kAnnoMinimo) ||
        n > static_cast<double>(kAnnoMassimo))
        return fail(fuori_intervallo(testo, intervallo));
    // By now the value is whole and between the two limits, so the cast is exact.
    return std::optional<std::int64_t>(static_cast<std::int64_t>(n));
}

Result<std::optional<std::string>> controlla_mese(const std::optional<std::string>& mese) {
    // Blanks are trimmed only to decide whether the text is empty. The form below is tested on the
    // text as given, so " 2024-05", with a space in front, is refused and not repaired.
    if (!mese || trim_white_space(*mese).empty()) return std::optional<std::string>();
    const std::string& m = *mese;
    const auto digit = [&](std::size_t i) { return m[i] >= '0' && m[i] <= '9'; };
    // The length is tested first, and the short circuit keeps `digit` from reading past the end of
    // a shorter text.
    const bool forma = m.size() == 7 && digit(0) && digit(1) && digit(2) && digit(3) &&
                       m[4] == '-' && digit(5) && digit(6);
    // A wrong form gives month 0, which the range test below refuses, so a bad form and a bad
    // month share one message. "2024-05" gives 0 * 10 + 5 = 5, and "2024-13" gives 13, which is
    // refused.
    const int numero = forma ? (m[5] - '0') * 10 + (m[6] - '0') : 0;
    // `std::stoi` runs only when the first four characters are known to be digits, so it has
    // nothing to throw on.
    const int anno = forma ? std::stoi(m.substr(0, 4)) : 0;
    // The year of a month is a year dates may have.
    if (numero < 1 || numero > 12 || anno < kAnnoMinimo || anno > kAnnoMassimo)
        return fail(AppError::other(translate_fmt(Lingua::It, "comp.mese.nonValido", {cita(m)})));
    return mese;
}

Result<std::string> controlla_nome_prezzario(std::string_view nome) {
    // The trimmed view is used for the two checks and for the quoted text; it points into `nome`,
    // which must outlive the call.
    const std::string_view pulito = trim_white_space(nome);
    if (pulito.empty()) return fail(AppError::other("il nome del prezzario non può essere vuoto"));
    // Counts characters and not bytes, so that accented letters do not use up the limit faster
    // than plain ones.
    const auto caratteri =
        static_cast<std::size_t>(std::count_if(pulito.begin(), pulito.end(), [](char c) {
            // In UTF-8 the bytes that continue a character have 10 as their top bits, and those
            // are skipped. "è" is 0xC3 0xA8: the first byte masks to 0xC0 and is counted, the
            // second masks to 0x80 and is not, so the letter counts once.
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        }));
    // A name exactly as long as the limit is accepted.
    if (caratteri > kLunghezzaNome)
        return fail(AppError::other("il nome del prezzario supera i " +
                                    std::to_string(kLunghezzaNome) + " caratteri: «" +
                                    cita(pulito) + "»"));
    // Surrounding blanks are kept, so the returned text can be longer than the limit, which was
    // measured without them. A caller that wants the trimmed name has to trim it itself.
    return std::string(nome);
}
