#include "formula/formula.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "importi/importi.h"
#include "text/utf8.h"
#include "text/white_space.h"

namespace {

// The characters that survive preparation are all that the grammar can read, and the grammar
// reads ASCII only: a retained non-ASCII character could never be consumed, so preparation
// fails at once instead of carrying it along.
std::optional<std::string> prepara(std::string_view text) {
    text = trim_white_space(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            if (byte != '\'' && !is_white_space(byte)) out += static_cast<char>(byte);
            ++i;
            continue;
        }
        const Utf8Char c = decode_utf8_at(text, i);
        if (c.length == 0) return std::nullopt;
        if (c.code_point != U'\u20AC' && !is_white_space(c.code_point)) return std::nullopt;
        i += c.length;
    }
    if (out.empty()) return std::nullopt;
    return out;
}

bool is_cifra(char c) {
    return c >= '0' && c <= '9';
}

// For a normalised number text that does not fit a double: true when it is below the smallest
// double (its decimal magnitude is negative), false when it is above the largest.
bool minuscolo(std::string_view testo) {
    const std::size_t e = testo.find_first_of("eE");
    const std::string_view mantissa = testo.substr(0, e);
    long long esponente = 0;
    if (e != std::string_view::npos) {
        std::string_view exp = testo.substr(e + 1);
        const bool negativo = !exp.empty() && exp.front() == '-';
        if (!exp.empty() && (exp.front() == '-' || exp.front() == '+')) exp.remove_prefix(1);
        for (char c : exp) esponente = std::min(esponente * 10 + (c - '0'), 100000000LL);
        if (negativo) esponente = -esponente;
    }
    const std::size_t punto = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t prima = mantissa.find_first_of("123456789");
    if (prima == std::string_view::npos) return true;
    const long long grandezza = prima < punto ? static_cast<long long>(punto - prima)
                                              : -static_cast<long long>(prima - punto - 1);
    return grandezza + esponente <= 0;
}

struct Lettore {
    std::string_view s;
    std::size_t pos = 0;
    int profondita = 0;

    bool fine() const { return pos >= s.size(); }
    char corrente() const { return s[pos]; }

    std::optional<double> somma();
    std::optional<double> prodotto();
    std::optional<double> fattore();
    std::optional<double> numero();
};

std::optional<double> Lettore::somma() {
    std::optional<double> value = prodotto();
    if (!value) return std::nullopt;
    while (!fine() && (corrente() == '+' || corrente() == '-')) {
        const char op = corrente();
        ++pos;
        const std::optional<double> rhs = prodotto();
        if (!rhs) return std::nullopt;
        *value = op == '+' ? *value + *rhs : *value - *rhs;
    }
    return value;
}

std::optional<double> Lettore::prodotto() {
    std::optional<double> value = fattore();
    if (!value) return std::nullopt;
    while (!fine()) {
        const char op = corrente();
        if (op != '*' && op != '/' && op != 'x' && op != 'X') break;
        ++pos;
        const std::optional<double> rhs = fattore();
        if (!rhs) return std::nullopt;
        if (op == '/') {
            if (*rhs == 0.0) return std::nullopt;  // also -0.0
            *value /= *rhs;
        } else {
            *value *= *rhs;
        }
    }
    return value;
}

std::optional<double> Lettore::fattore() {
    if (fine()) return std::nullopt;
    const char c = corrente();
    if (c == '(' || c == '+' || c == '-') {
        if (++profondita > kProfonditaMassimaFormula) return std::nullopt;
        ++pos;
        std::optional<double> value;
        if (c == '(') {
            value = somma();
            if (!value || fine() || corrente() != ')') return std::nullopt;
            ++pos;
        } else {
            value = fattore();
            if (value && c == '-') *value = -*value;
        }
        --profondita;
        return value;
    }
    return numero();
}

std::optional<double> Lettore::numero() {
    const std::size_t inizio = pos;
    std::size_t ultimo_punto = std::string_view::npos;
    std::size_t ultima_virgola = std::string_view::npos;
    bool cifre = false;
    while (!fine() && (is_cifra(corrente()) || corrente() == '.' || corrente() == ',')) {
        if (corrente() == '.')
            ultimo_punto = pos;
        else if (corrente() == ',')
            ultima_virgola = pos;
        else
            cifre = true;
        ++pos;
    }
    if (pos == inizio || !cifre) return std::nullopt;

    // With both separators the later one is the decimal separator and the other kind is
    // dropped; a comma alone is a decimal comma.
    const bool togli_punti = ultimo_punto != std::string_view::npos &&
                             ultima_virgola != std::string_view::npos &&
                             ultima_virgola > ultimo_punto;
    const bool togli_virgole = ultimo_punto != std::string_view::npos &&
                               ultima_virgola != std::string_view::npos &&
                               ultimo_punto > ultima_virgola;
    std::string testo;
    testo.reserve(pos - inizio + 8);
    for (std::size_t i = inizio; i < pos; ++i) {
        const char c = s[i];
        if (c == '.' && togli_punti) continue;
        if (c == ',') {
            if (togli_virgole) continue;
            testo += '.';
            continue;
        }
        testo += c;
    }

    // An exponent only when at least one digit follows e/E and its optional sign.
    if (!fine() && (corrente() == 'e' || corrente() == 'E')) {
        std::size_t q = pos + 1;
        if (q < s.size() && (s[q] == '+' || s[q] == '-')) ++q;
        if (q < s.size() && is_cifra(s[q])) {
            while (q < s.size() && is_cifra(s[q])) ++q;
            testo.append(s.substr(pos, q - pos));
            pos = q;
        }
    }

    // from_chars reads neither a leading nor a trailing lone point everywhere alike, so the
    // mantissa is given digits on both sides.
    if (testo.front() == '.') testo.insert(testo.begin(), '0');
    double value = 0.0;
    const char* first = testo.data();
    const char* last = testo.data() + testo.size();
    std::string con_zero;
    const std::size_t punto = testo.find('.');
    if (punto != std::string::npos && (punto + 1 == testo.size() || !is_cifra(testo[punto + 1]))) {
        con_zero = testo;
        con_zero.insert(punto + 1, "0");
        first = con_zero.data();
        last = con_zero.data() + con_zero.size();
    }
    const auto [end, ec] = std::from_chars(first, last, value);
    if (end != last) return std::nullopt;
    if (ec == std::errc::result_out_of_range)
        // The nearest double of a tiny value (1e-400) is 0; of a huge one (1e400) infinity,
        // which is no number.
        return minuscolo(std::string_view(first, last - first)) ? std::optional<double>(0.0)
                                                                : std::nullopt;
    if (ec != std::errc()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<double> eval_formula_senza_limite(std::string_view text) {
    const std::optional<std::string> prepared = prepara(text);
    if (!prepared) return std::nullopt;
    Lettore lettore{*prepared};
    const std::optional<double> value = lettore.somma();
    if (!value || !lettore.fine()) return std::nullopt;
    return value;
}

std::optional<double> eval_formula(std::string_view text) {
    const std::optional<double> value = eval_formula_senza_limite(text);
    if (!value || !numero_da_file_valido(*value)) return std::nullopt;
    return value;
}
