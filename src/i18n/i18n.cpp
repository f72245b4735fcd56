/*
 * Turns keys into text in one of the languages: a JSON dictionary per language is parsed into a
 * set, looked up by key, then filled with arguments. Lookups try the asked language, then Italian,
 * then give back the key itself. Counted texts first turn a number into a suffix, join it to a
 * base key and go through the same lookup, with the written number as argument 0. The built-in
 * tables are function-local statics built on first use and read-only afterwards; the cache of
 * missing keys keeps changing, so it has a lock.
 */
#include "i18n/i18n.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <utility>

#include "core/json.h"
#include "i18n/embedded.h"

namespace {

// Both the build and the lookup by code walk this list: a language left out would keep an empty
// dictionary and its code would never be found.
constexpr std::array kLingue = {Lingua::It, Lingua::En, Lingua::Fr, Lingua::De, Lingua::Sl};

// The built-in texts are checked by the tests, so reaching this means a broken build: there is
// no sensible way to go on without the dictionaries.
[[noreturn]] void stop_program(const std::string& message) {
    std::fputs(message.c_str(), stderr);
    std::fputc('\n', stderr);
    // Flushed by hand because abort need not flush open streams.
    std::fflush(stderr);
    std::abort();
}

Result<Json> parse_object(std::string_view json) {
    auto parsed = parse_json(json);
    if (!parsed) return fail(AppError::other(parsed.error().message));
    if (!parsed->is_object()) return fail(AppError::other("il testo non è un oggetto JSON"));
    return std::move(*parsed);
}

Result<std::string> member_text(const std::string& key, const Json& value) {
    if (!value.is_string())
        return fail(AppError::other("il valore della chiave \"" + key + "\" non è un testo"));
    return value.get<std::string>();
}

}  // namespace

// The views `translate` returns for found texts point into this set, so it must stay unchanged
// once built.
const DictionarySet& builtin_dictionaries() {
    // A function-local static is the one-time guard: the first caller builds, concurrent first
    // callers wait, later readers take no lock.
    static const DictionarySet set = [] {
        auto built =
            build_dictionary_set([](std::string_view name) { return embedded_text(name); });
        // The cause is already the whole message, file name included, so nothing is added here.
        if (!built) stop_program(built.error().cause);
        return std::move(*built);
    }();
    return set;
}

namespace {

const Dictionary& dictionary_of(const DictionarySet& set, Lingua lingua) {
    // The enumerator's value is the index, so the order of `Lingua` and the slots filled by
    // `build_dictionary_set` must agree; `at` throws on a value past the last slot.
    return set.at(static_cast<std::size_t>(lingua));
}

// None means the key is absent; a key present with an empty text gives an empty view, which
// callers must not take for a miss. The view points into `dictionary` and lives no longer than it.
std::optional<std::string_view> find_text(const Dictionary& dictionary, std::string_view key) {
    if (dictionary.empty()) return std::nullopt;
    auto found = dictionary.find(key);
    if (found == dictionary.end()) return std::nullopt;
    return std::string_view(found->second);
}

// Missing keys are returned as themselves; the caller's view may not outlive the call, so each
// distinct key is copied once into a set whose elements never move.
std::string_view remember_missing_key(std::string_view key) {
    static std::mutex lock;
    static std::unordered_set<std::string, TextHash, std::equal_to<>> missing;
    // Held over both the search and the insertion, since another thread's insertion could rehash
    // the set in between. Rehashing moves no element, so views given out earlier stay good;
    // erasing a key would break them.
    std::lock_guard guard(lock);
    auto found = missing.find(key);
    if (found == missing.end()) found = missing.emplace(key).first;
    return *found;
}

// The index of the placeholder "{i}" that starts `text` (decimal digits without a leading zero,
// as the dictionaries write them), with the placeholder's length; none when `text` does not
// start with one.
std::optional<std::pair<std::size_t, std::size_t>> placeholder_at(std::string_view text) {
    const std::size_t close = text.find('}');
    if (!text.starts_with('{') || close == std::string_view::npos) return std::nullopt;
    const std::string_view digits = text.substr(1, close - 1);
    // Nine digits at most keep the index within 999999999, so the sum below cannot overflow even
    // in 32 bits. "{}" and "{01}" are refused, "{0}" is accepted.
    if (digits.empty() || digits.size() > 9 || (digits.size() > 1 && digits[0] == '0'))
        return std::nullopt;
    std::size_t index = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        index = index * 10 + static_cast<std::size_t>(c - '0');
    }
    // For "{12}" the brace closes at 3, giving index 12 and length 4.
    return std::pair{index, close + 1};
}

// One pass over the template: each placeholder with an argument takes that argument's text,
// which is never looked at again, so a "{3}" typed by a user prints as typed.
template <class Args>
std::string fill_placeholders(std::string_view text, const Args& args) {
    const std::size_t count = std::size(args);
    std::string filled;
    filled.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto placeholder = text[i] == '{' ? placeholder_at(text.substr(i)) : std::nullopt;
        if (placeholder && placeholder->first < count) {
            filled += *(std::begin(args) + static_cast<std::ptrdiff_t>(placeholder->first));
            i += placeholder->second;
        } else {
            // Just one character is copied and the scan resumes right after it, so in "{{0}" the
            // first brace is printed and the "{0}" behind it is still replaced.
            filled += text[i++];
        }
    }
    return filled;
}

}  // namespace

// The first member that is not a text ends the reading through TRY, so no partly filled dictionary
// is returned.
Result<Dictionary> parse_dictionary(std::string_view json) {
    const Json object = TRY(parse_object(json));
    Dictionary dictionary;
    dictionary.reserve(object.size());
    for (const auto& [key, value] : object.items())
        dictionary.emplace(key, TRY(member_text(key, value)));
    return dictionary;
}

Result<TolTable> parse_tol_table(std::string_view json) {
    const Json object = TRY(parse_object(json));
    TolTable table;
    for (const auto& [numero, labels] : object.items()) {
        if (!labels.is_object())
            return fail(
                AppError::other("il valore della chiave \"" + numero + "\" non è un oggetto"));
        // Creates the category before its labels are read, so an empty object still gives an
        // entry, with no labels.
        TolLabels& by_code = table[numero];
        for (const auto& [code, label] : labels.items())
            by_code.emplace(code, TRY(member_text(code, label)));
    }
    return table;
}

Result<DictionarySet> build_dictionary_set(
    const std::function<std::string_view(std::string_view name)>& source) {
    DictionarySet set;
    for (Lingua lingua : kLingue) {
        const std::string code(lingua_code(lingua));
        auto dictionary = parse_dictionary(source(code + ".json"));
        if (!dictionary)
            return fail(AppError::other("dizionario i18n/" + code +
                                        ".json illeggibile: " + dictionary.error().cause));
        // Stored by enumerator, not by position in `kLingue`, so the reading order does not affect
        // the lookups.
        set.at(static_cast<std::size_t>(lingua)) = std::move(*dictionary);
    }
    return set;
}

std::string_view translate(Lingua lingua, std::string_view key) {
    return translate(builtin_dictionaries(), lingua, key);
}

// A found text points into `set`, while a missing key comes from the process-wide cache and
// outlives it.
std::string_view translate(const DictionarySet& set, Lingua lingua, std::string_view key) {
    if (auto text = find_text(dictionary_of(set, lingua), key)) return *text;
    if (auto text = find_text(dictionary_of(set, Lingua::It), key)) return *text;
    return remember_missing_key(key);
}

std::vector<std::string> translate_all(Lingua lingua,
                                       std::initializer_list<std::string_view> keys) {
    std::vector<std::string> out;
    out.reserve(keys.size());
    for (std::string_view key : keys) out.emplace_back(translate(lingua, key));
    return out;
}

std::string translate_fmt(Lingua lingua, std::string_view key,
                          std::initializer_list<std::string_view> args) {
    return fill_placeholders(translate(lingua, key), args);
}

std::string translate_fmt(Lingua lingua, std::string_view key, std::span<const std::string> args) {
    return fill_placeholders(translate(lingua, key), args);
}

std::string_view plural_suffix(Lingua lingua, long long n) {
    // Counts are whole numbers: the rules below are the languages' rules for integers.
    const unsigned long long i =
        n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    switch (lingua) {
        case Lingua::Fr:
            return i <= 1 ? ".uno" : ".molti";
        case Lingua::Sl:
            // The last two digits decide: 101 gives 1 and ".uno", 103 gives ".pochi", while 11 and
            // 0 fall to ".molti".
            switch (i % 100) {
                case 1:
                    return ".uno";
                case 2:
                    return ".due";
                case 3:
                case 4:
                    return ".pochi";
                default:
                    return ".molti";
            }
        case Lingua::It:
        case Lingua::En:
        case Lingua::De:
            break;
    }
    return i == 1 ? ".uno" : ".molti";
}

std::string count_text(Lingua lingua, long long n) {
    const std::string digits = std::to_string(n < 0 ? 0ULL - static_cast<unsigned long long>(n)
                                                    : static_cast<unsigned long long>(n));
    // Falls back to a point, not to the Italian entry, because `lookup_meta` reads one language
    // alone. The separator may be several bytes long.
    const std::string_view separator =
        lookup_meta(lingua_code(lingua), "$migliaia").value_or(std::string_view("."));
    std::string out = n < 0 ? "-" : "";
    for (std::size_t k = 0; k < digits.size(); ++k) {
        // A separator goes where the digits still to write are a multiple of three: for 1234567 at
        // k = 1 (six left) and k = 4 (three left), giving 1.234.567. The test on k keeps 123 from
        // starting with one.
        if (k > 0 && (digits.size() - k) % 3 == 0) out += separator;
        out += digits[k];
    }
    return out;
}

// The sign is dropped first, so -1.0 counts as 1 and takes ".uno".
std::string_view plural_suffix_cifra(Lingua lingua, double x) {
    const double intero = std::trunc(std::fabs(x));
    // Far beyond any count the texts speak of, the form of a large whole count.
    if (!(intero < 1e18)) return plural_suffix(lingua, 1000000);
    if (std::fabs(x) == intero) return plural_suffix(lingua, static_cast<long long>(intero));
    switch (lingua) {
        case Lingua::Fr:
            // Goes by the whole part: 0.5 and 1.5 give 0 and 1, so ".uno"; 2.5 gives ".molti".
            return intero < 2 ? ".uno" : ".molti";
        case Lingua::Sl:
            return ".pochi";
        case Lingua::It:
        case Lingua::En:
        case Lingua::De:
            break;
    }
    return ".molti";
}

namespace {

// `base` and `suffix`, or ".molti" where the language's dictionary lacks a ".due" or ".pochi".
std::string key_of_form(Lingua lingua, std::string_view base, std::string_view suffix) {
    // Looks in the language's own dictionary alone: without this step `translate` would answer a
    // missing ".due" with the Italian text or the bare key, though the language has its ".molti".
    // The other two suffixes are not checked here.
    std::string key(base);
    // ".due" and ".pochi" stand only in the languages that have those forms.
    if ((suffix == ".due" || suffix == ".pochi") &&
        !find_text(dictionary_of(builtin_dictionaries(), lingua), key + std::string(suffix)))
        return key + ".molti";
    return key + std::string(suffix);
}

}  // namespace

std::string plural_key(Lingua lingua, std::string_view base, long long n) {
    return key_of_form(lingua, base, plural_suffix(lingua, n));
}

std::string translate_plural(Lingua lingua, std::string_view base, long long n,
                             std::initializer_list<std::string_view> more) {
    // The count takes index 0, so the first of `more` fills "{1}".
    std::vector<std::string> args{count_text(lingua, n)};
    args.insert(args.end(), more.begin(), more.end());
    return translate_fmt(lingua, plural_key(lingua, base, n), std::span<const std::string>(args));
}

std::string translate_plural_cifra(Lingua lingua, std::string_view base, double x,
                                   std::string_view scritto,
                                   std::initializer_list<std::string_view> more) {
    // `x` only picks the form and is never printed; the caller must pass a `scritto` that shows
    // the same figure.
    std::vector<std::string> args{std::string(scritto)};
    args.insert(args.end(), more.begin(), more.end());
    return translate_fmt(lingua, key_of_form(lingua, base, plural_suffix_cifra(lingua, x)),
                         std::span<const std::string>(args));
}

std::optional<std::string_view> lookup_meta(std::string_view code, std::string_view key) {
    return lookup_meta(builtin_dictionaries(), code, key);
}

std::optional<std::string_view> lookup_meta(const DictionarySet& set, std::string_view code,
                                            std::string_view key) {
    // Codes are compared exactly, so "IT" finds nothing, and unlike `translate` a missing key does
    // not fall back to Italian.
    for (Lingua lingua : kLingue)
        if (lingua_code(lingua) == code) return find_text(dictionary_of(set, lingua), key);
    return std::nullopt;
}

const TolTable& tol_table() {
    static const TolTable table = [] {
        auto parsed = parse_tol_table(embedded_text("tol.json"));
        // `parse_tol_table` does not name the file in its cause, so the name is put in front here.
        if (!parsed) stop_program("i18n/tol.json illeggibile: " + parsed.error().cause);
        return std::move(*parsed);
    }();
    return table;
}
