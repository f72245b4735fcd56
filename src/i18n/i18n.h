// The five language dictionaries and the TOL table built into the program, and the lookups on
// them.
//
// Owns: the dictionary set (one dictionary per language, key -> text), the TOL table (category
// number -> label by language code) and the cache of missing keys: the module's only
// process-wide state.
// Guarantees:
// (1) Each table is built once, on its first use, under a one-time initialisation guard:
//     concurrent first callers wait for the builder; afterwards it never changes and is read
//     without locking.
// (2) A built-in text that cannot be read stops the program with "dizionario i18n/<code>.json
//     illeggibile: <cause>" or "i18n/tol.json illeggibile: <cause>"; a correct build never
//     meets it.
// (3) Every view `translate` returns lives until the process ends; found texts are never
//     copied, and each distinct missing key is copied once, into a cache behind its own lock.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/app_error.h"
#include "i18n/lingua.h"

// Hashes std::string and std::string_view alike, so a view looks a key up without a copy.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept {
        return std::hash<std::string_view>{}(text);
    }
};

// One language's dictionary: key -> text.
using Dictionary = std::unordered_map<std::string, std::string, TextHash, std::equal_to<>>;

// The five dictionaries, indexed by `Lingua`.
using DictionarySet = std::array<Dictionary, 5>;

// One category's labels, by language code ("it", "en").
using TolLabels = std::map<std::string, std::string, std::less<>>;
// Category number as text ("1" … "20") -> its labels.
using TolTable = std::map<std::string, TolLabels, std::less<>>;

// Reads one dictionary: a JSON object whose members all have string values. Fails, with the
// JSON reader's description as cause, on malformed JSON, text after the closing brace other than
// white space, a key given twice, a value that is not an object or a member that is not a text.
Result<Dictionary> parse_dictionary(std::string_view json);

// Reads the TOL table: an object of objects whose members are texts. Fails as `parse_dictionary`.
Result<TolTable> parse_tol_table(std::string_view json);

// Builds the dictionary set from `source`, which gives a file's text by its name ("it.json" …),
// reading it, en, fr, de, sl in that order. The first unreadable one fails with the whole
// message "dizionario i18n/<code>.json illeggibile: <cause>".
Result<DictionarySet> build_dictionary_set(
    const std::function<std::string_view(std::string_view name)>& source);

// The text of `key` in `lingua`; else the Italian text; else `key` itself, as a stored copy.
// A text found is returned even when empty. The view lives until the process ends. The second
// form looks in `set` instead of the built-in dictionaries; its texts live as long as `set`.
std::string_view translate(Lingua lingua, std::string_view key);
std::string_view translate(const DictionarySet& set, Lingua lingua, std::string_view key);

// `translate` of each of `keys`, in order, as owned texts (the headings of a table).
std::vector<std::string> translate_all(Lingua lingua, std::initializer_list<std::string_view> keys);

// `translate`, then every "{0}", "{1}", … of that text replaced by the argument of its index, in
// one pass over the text alone: an argument holding "{2}" or "{}" prints as it is. Placeholders
// without an argument stay; extra arguments are ignored.
std::string translate_fmt(Lingua lingua, std::string_view key,
                          std::initializer_list<std::string_view> args);
std::string translate_fmt(Lingua lingua, std::string_view key, std::span<const std::string> args);

// Counted texts. A dictionary holds for each of them the form ".uno" (the count that the
// language says with its singular: 1; in French also 0; in Slovenian also 101, 201, …) and
// ".molti" (every other count), and, where the language has them, ".due" and ".pochi"
// (Slovenian's dual, 2, 102, …, and its plural of 3 and 4, 103, 104, …). A form the language
// lacks is its ".molti". The rule is the one the page's Intl.PluralRules applies.

// The suffix of the form `n` takes in `lingua`: ".uno", ".due", ".pochi" or ".molti".
std::string_view plural_suffix(Lingua lingua, long long n);

// The key of the form of `base` that `lingua` uses for `n`: `base` and the suffix, or ".molti"
// where the language's dictionary lacks that form.
std::string plural_key(Lingua lingua, std::string_view base, long long n);

// The suffix of the form a figure `x` takes in `lingua`, as Intl.PluralRules picks it for a
// number written with decimals: a whole `x` is the count it stands for; one with decimals is
// ".molti", but ".uno" in French below 2 ("1,5 heure") and ".pochi" in Slovenian ("7,5 ure").
// `x` is the figure as printed, already rounded to the decimals shown.
std::string_view plural_suffix_cifra(Lingua lingua, double x);

// `n` as `lingua` writes counts, grouped by thousands: "2.862", "2,862", "2 862" (French with
// its narrow no-break space).
std::string count_text(Lingua lingua, long long n);

// The text of `base` in the form `lingua` uses for `n`, with the count (`count_text`) as {0} and
// `more` as {1}, {2}, …
std::string translate_plural(Lingua lingua, std::string_view base, long long n,
                             std::initializer_list<std::string_view> more = {});

// The text of `base` in the form `lingua` uses for the figure `x` (`plural_suffix_cifra`), with
// `scritto`, the figure as the paper prints it, as {0} and `more` as {1}, {2}, …
std::string translate_plural_cifra(Lingua lingua, std::string_view base, double x,
                                   std::string_view scritto,
                                   std::initializer_list<std::string_view> more = {});

// The value of `key` in the dictionary of the language with that code; none when the code is
// not one of the five, the dictionary is empty or lacks the key. Used for the meta keys
// ("$decimale", "$migliaia", "$locale", "$nome"). The first form reads the built-in set.
std::optional<std::string_view> lookup_meta(std::string_view lingua_code, std::string_view key);
std::optional<std::string_view> lookup_meta(const DictionarySet& set, std::string_view lingua_code,
                                            std::string_view key);

// The built-in dictionary set, read on its first use (see guarantees 1 and 2).
const DictionarySet& builtin_dictionaries();

// The built-in TOL table, read on its first use.
const TolTable& tol_table();
