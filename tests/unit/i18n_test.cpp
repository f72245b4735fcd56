/*
 * Checks how texts are chosen per language: language codes, lookup with its fallbacks, placeholder
 * filling, plural forms, and the JSON dictionaries behind them. The first tests work on a small
 * hand-made set or on the texts built into the program, while the last group reads the JSON files
 * from the source tree and compares them with each other and with the embedded copies. Italian is
 * the reference throughout: lookups fall back to it, and the other files are measured against its
 * keys and placeholders. Several tests compare data pointers rather than characters, because
 * callers receive views whose storage has to stay put.
 */
#include "i18n/i18n.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "i18n/embedded.h"
#include "i18n/lingua.h"

namespace {

// The order matches the slots that sample_set fills by number, from Italian at 0 to Slovenian at
// 4. The file tests load just the languages listed here, so a new language has to be added to be
// checked at all.
const std::vector<Lingua> kAll = {Lingua::It, Lingua::En, Lingua::Fr, Lingua::De, Lingua::Sl};

struct ParseLinguaCase {
    std::string text;
    Lingua lingua;
};

// Trimming covers Unicode white space such as U+00A0, U+2028 and U+3000, but not the zero-width
// U+200B, which stays in the text and makes it unknown. What is left must be a whole code: "en-GB"
// and "english" are not cut down to "en", and a space inside, as in "e n", is not removed.
TEST(I18nLingua, parse_lingua_trims_lowercases_and_defaults_to_italian) {
    const std::vector<ParseLinguaCase> cases = {
        {"it", Lingua::It},           {"en", Lingua::En},
        {"fr", Lingua::Fr},           {"de", Lingua::De},
        {"sl", Lingua::Sl},           {"", Lingua::It},
        {"en-GB", Lingua::It},        {"english", Lingua::It},
        {" EN ", Lingua::En},         {"\u00A0Fr\u3000", Lingua::Fr},
        {"\t\nDe\u2028", Lingua::De}, {"sL", Lingua::Sl},
        {"e n", Lingua::It},          {"en\u200B", Lingua::It},
        {"\uFF45\uFF4E", Lingua::It},  // full-width letters are not ASCII
        {"xx", Lingua::It},           {"\u3000", Lingua::It},
    };
    for (const auto& [text, lingua] : cases)
        EXPECT_EQ(parse_lingua(text), lingua) << "text: \"" << text << "\"";
}

// Italian is also the answer for unknown text, so it is the other four languages that prove the
// round trip.
TEST(I18nLingua, code_parses_back_to_its_language) {
    for (Lingua lingua : kAll) EXPECT_EQ(parse_lingua(lingua_code(lingua)), lingua);
}

// A small set: Italian complete, English missing a key, French empty.
DictionarySet sample_set() {
    // The slots are numbered in the order of kAll: 0 Italian, 1 English, 2 French, 3 German, 4
    // Slovenian. Slot 2 is left untouched, which is what makes French empty.
    DictionarySet set;
    set.at(0) = {{"$migliaia", "."},
                 {"a.solo", "solo italiano"},
                 {"a.vuoto", "pieno"},
                 {"a.tutti", "tutti"}};
    set.at(1) = {{"a.tutti", "all"}, {"a.vuoto", ""}};
    set.at(3) = {{"a.tutti", "alle"}};
    // Slovenian gets a separator unlike the Italian one, so a lookup that read the wrong slot
    // would show.
    set.at(4) = {{"$migliaia", "'"}};
    return set;
}

struct TranslateCase {
    Lingua lingua;
    std::string key;
    std::string text;
};

// The set is passed in, so the results depend on sample_set alone and not on the program's real
// texts. "a.solo" exists just in Italian and shows the second step of the search; "a.nessuno"
// exists nowhere and comes back as itself.
TEST(I18nTranslate, falls_back_to_italian_then_to_the_key) {
    const DictionarySet set = sample_set();
    const std::vector<TranslateCase> cases = {
        {Lingua::En, "a.tutti", "all"},
        {Lingua::En, "a.solo", "solo italiano"},  // missing in English
        {Lingua::Fr, "a.tutti", "tutti"},         // French dictionary empty
        {Lingua::De, "a.tutti", "alle"},
        {Lingua::En, "a.vuoto", ""},  // an empty text is still a text
        {Lingua::It, "a.nessuno", "a.nessuno"},
        {Lingua::Sl, "a.nessuno", "a.nessuno"},
    };
    for (const auto& [lingua, key, text] : cases)
        EXPECT_EQ(translate(set, lingua, key), text) << lingua_code(lingua) << " " << key;
}

TEST(I18nTranslate, builtin_texts_come_from_the_dictionaries) {
    EXPECT_EQ(translate(Lingua::Fr, "$nome"), "Français");
    EXPECT_EQ(translate(Lingua::Sl, "menu.aiuto"), "Pomoč");
    EXPECT_EQ(translate(Lingua::En, "menu.app.preferenze"), "Preferences…");
    EXPECT_EQ(translate(Lingua::It, "menu.aiuto.novita"), "Novità");
}

// Equal text would not prove this, so the addresses are compared: both calls must return a view of
// the same stored characters.
TEST(I18nTranslate, found_texts_are_not_copied) {
    const std::string_view first = translate(Lingua::De, "menu.finestra");
    EXPECT_EQ(first, "Fenster");
    EXPECT_EQ(translate(Lingua::De, "menu.finestra").data(), first.data());
}

// For an unknown key the result is the key's own text, and a view of the caller's string would
// dangle. The lookup therefore has to return a view of a copy it keeps, and the second call,
// though for another language, must find that same copy.
TEST(I18nTranslate, a_missing_key_is_stored_once_and_outlives_the_callers_text) {
    std::string key = "prova.chiaveMancante.unica";
    const std::string_view first = translate(Lingua::En, key);
    // The new text is no longer than the key, so the string can overwrite its characters in place;
    // a view into that buffer would now read as x's.
    key.assign("xxxx.xxxxxxxxxxxxxx.xxxxx");  // the caller's buffer changes
    EXPECT_EQ(first, "prova.chiaveMancante.unica");
    EXPECT_EQ(translate(Lingua::Fr, "prova.chiaveMancante.unica").data(), first.data());
}

// No other test here uses this key, so the first lookups can race to store it. If two threads each
// stored a copy, or a later insertion moved the first one, the pointers would differ.
TEST(I18nTranslate, concurrent_lookups_of_a_missing_key_share_one_copy) {
    std::vector<const char*> seen(8);
    std::vector<std::thread> threads;
    // Each thread writes only its own element of a vector that was sized beforehand, so the test
    // itself needs no lock. The index is captured by value because the loop goes on changing it
    // while the threads run.
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] {
            for (int n = 0; n < 200; ++n)
                seen[i] = translate(Lingua::It, "prova.concorrente").data();
        });
    // The joins must come before the pointers are read: they end the writes to seen and make them
    // visible here.
    for (auto& t : threads) t.join();
    for (const char* p : seen) EXPECT_EQ(p, seen.front());
}

struct FmtCase {
    std::string text;  // a key absent everywhere, so its text is the key itself
    // The position in the list is the placeholder's number: args[0] fills {0}.
    std::vector<std::string> args;
    std::string filled;
};

// The text has to be filled in a single pass. Replacing one number after another would turn
// "{0}/{1}" with "{1}" and "b" into "b/b", and the mirrored case catches the same mistake made
// from the last number down. A number with no argument leaves its placeholder as written: "{10}"
// is ten, not {1} followed by a 0. The twenty nines exceed what 64 bits can hold, so parsing the
// number must cope with overflow.
TEST(I18nTranslate, translate_fmt_fills_each_placeholder_of_the_text_once) {
    const std::vector<FmtCase> cases = {
        {"{1} {0} {1}", {"a", "b"}, "b a b"},
        {"x{0}y", {}, "x{0}y"},
        {"{0}-{1}", {"a"}, "a-{1}"},
        {"{0}", {"a", "b", "c"}, "a"},
        // An argument's own text is never filled, whichever placeholder it holds.
        {"{0}/{1}", {"{1}", "b"}, "{1}/b"},
        {"{1}/{0}", {"a", "{0}"}, "{0}/a"},
        {"<{0}>", {"{0}{0}"}, "<{0}{0}>"},
        {"Controlli: {0} ({1})",
         {"Controllo {3} e {}", "{1}"},
         "Controlli: Controllo {3} e {} ({1})"},
        {"{6}{5}{4}{3}{2}{1}{0}", {"0", "1", "2", "3", "4", "5", "6"}, "6543210"},
        {"{10}", {"0", "1"}, "{10}"},
        // Only braces around plain decimal digits are placeholders.
        {"{}{ 0}{00}{01}{-1}{0", {"a", "b"}, "{}{ 0}{00}{01}{-1}{0"},
        {"{{0}}", {"a"}, "{a}"},
        {"{99999999999999999999}", {"a"}, "{99999999999999999999}"},
    };
    // The text is passed as a key; since no dictionary holds it, the lookup returns it unchanged
    // and the filling works on exactly these characters.
    for (const auto& [text, args, filled] : cases)
        EXPECT_EQ(translate_fmt(Lingua::It, text, std::span<const std::string>(args)), filled)
            << "text: " << text;
}

TEST(I18nTranslate, translate_fmt_uses_the_dictionary_text) {
    EXPECT_EQ(translate_fmt(Lingua::It, "cert.giorni.molti", {"3"}), "3 giorni");
    EXPECT_EQ(translate_fmt(Lingua::En, "cert.giorni.uno", {"1"}), "1 day");
}

// ---------------------------------------------------------------------------------------------
// Counted texts: the form each language uses for a count, and the count grouped as it writes
// figures. The forms are the languages' own (the ones the page's Intl.PluralRules gives).

TEST(I18nPlurali, each_language_chooses_its_own_form_for_a_count) {
    // The strings below are read by position against this list, so adding or moving a count means
    // changing all five. Slovenian goes by the last two digits: 101 is like 1 and 102 like 2,
    // while 21 and 111 take ".molti".
    const std::vector<long long> counts = {0,  1,   2,   3,   4,   5,   11,
                                           21, 101, 102, 103, 104, 111, 1000000};
    // u = .uno, d = .due, p = .pochi, m = .molti, one letter per count above.
    const std::map<Lingua, std::string> forms = {
        {Lingua::It, "mummmmmmmmmmmm"}, {Lingua::En, "mummmmmmmmmmmm"},
        {Lingua::De, "mummmmmmmmmmmm"}, {Lingua::Fr, "uummmmmmmmmmmm"},
        {Lingua::Sl, "mudppmmmudppmm"},
    };
    // Looked up with at(), so a mistyped letter throws instead of passing unnoticed.
    const std::map<char, std::string_view> suffix = {
        {'u', ".uno"}, {'d', ".due"}, {'p', ".pochi"}, {'m', ".molti"}};
    for (const auto& [lingua, letters] : forms)
        for (std::size_t i = 0; i < counts.size(); ++i)
            EXPECT_EQ(plural_suffix(lingua, counts[i]), suffix.at(letters[i]))
                << lingua_code(lingua) << " " << counts[i];
    // The sign must be dropped before the remainder is taken: in C++ -2 % 100 is -2, which would
    // match none of the forms.
    EXPECT_EQ(plural_suffix(Lingua::Sl, -2), ".due");
}

// The caller gives the key without its ending; the count selects the ending and also fills {0},
// grouped with the language's separator. For 2862 in Slovenian the last two digits are 62, so the
// form is ".molti" and the text "2.862 dni". French groups with the narrow no-break space U+202F.
TEST(I18nPlurali, a_count_text_has_its_form_and_its_grouped_count) {
    struct Caso {
        Lingua lingua;
        long long n;
        std::string testo;
    };
    const std::vector<Caso> casi = {
        {Lingua::It, 0, "0 giorni"},
        {Lingua::It, 1, "1 giorno"},
        {Lingua::It, 2862, "2.862 giorni"},
        {Lingua::En, 1, "1 day"},
        {Lingua::En, 2862, "2,862 days"},
        {Lingua::De, 1, "1 Tag"},
        {Lingua::De, 2862, "2.862 Tage"},
        {Lingua::Fr, 0, "0 jour"},
        {Lingua::Fr, 1, "1 jour"},
        {Lingua::Fr, 2, "2 jours"},
        {Lingua::Fr, 2862, "2\u202f862 jours"},
        {Lingua::Sl, 1, "1 dan"},
        {Lingua::Sl, 2, "2 dneva"},
        {Lingua::Sl, 3, "3 dnevi"},
        {Lingua::Sl, 4, "4 dnevi"},
        {Lingua::Sl, 5, "5 dni"},
        {Lingua::Sl, 0, "0 dni"},
        {Lingua::Sl, 101, "101 dan"},
        {Lingua::Sl, 102, "102 dneva"},
        {Lingua::Sl, 2862, "2.862 dni"},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(translate_plural(c.lingua, "cert.giorni", c.n), c.testo)
            << lingua_code(c.lingua) << " " << c.n;
    // Further arguments follow the count; a form the language lacks is its ".molti".
    EXPECT_EQ(translate_plural(Lingua::It, "ana.togli.testo", 2, {"Umbria"}),
              "Vengono eliminate le 2 analisi importate nel prezzario «Umbria».");
    // A count of 2 selects ".due" in Slovenian, so this call goes through the replacement by
    // ".molti".
    EXPECT_EQ(translate_plural(Lingua::Sl, "ana.cerca.tutte", 2), "Analiz: 2");
    EXPECT_EQ(translate_plural(Lingua::Sl, "stampa.fascicolo.documenti", 3), "3 dokumenti");
    // Texts that hold a count beside other figures: the count is {0}, the rest follows.
    EXPECT_EQ(translate_plural(Lingua::Fr, "stampa.conf.mancanti", 1, {"Rossi"}),
              "Rossi\u00a0: 1 poste non chiffré, évalué au prix le plus bas");
    // The count is {0} by number, not by place: in this sentence the date, {1}, comes first.
    EXPECT_EQ(translate_plural(Lingua::Sl, "stampa.psc.e.affollato", 2, {"2026-05-04"}),
              "Dan z največ hkratnimi deli je 2026-05-04, ko sta na gradbišču 2 deli.");
    // Two amounts are passed but the singular text shows one; an argument that the text does not
    // name is ignored, so callers can pass the same list for each form.
    EXPECT_EQ(translate_plural(Lingua::It, "stampa.cong.rate.testo", 1, {"500,00 €", "500,00 €"}),
              "1 rata annuale di 500,00 €");
    EXPECT_EQ(translate_plural(Lingua::Sl, "stampa.cong.rate.testo", 4, {"500,00 €", "499,99 €"}),
              "4 enaki letni obroki: po 500,00 €, zadnji 499,99 €");
    // A figure with decimals: French says it with its singular below 2, Slovenian with its
    // plural of three and four.
    EXPECT_EQ(plural_suffix_cifra(Lingua::Fr, 1.5), ".uno");
    // The decimals decide here: 7 alone would take ".molti".
    EXPECT_EQ(plural_suffix_cifra(Lingua::Sl, 7.5), ".pochi");
    EXPECT_EQ(plural_suffix_cifra(Lingua::It, 1.5), ".molti");
    // A figure without decimals follows the rule for counts, so 101.0 gets the same form as 101.
    EXPECT_EQ(plural_suffix_cifra(Lingua::Sl, 101.0), ".uno");
}

// A value of nullopt means that the lookup must find nothing, which is not the same as finding an
// empty text.
struct MetaCase {
    std::string code;
    std::string key;
    std::optional<std::string> value;
};

// Unlike parse_lingua, this lookup takes the code exactly as given: "IT" is not lowercased, and an
// unknown code is not read as Italian.
TEST(I18nMeta, lookup_meta_answers_only_from_that_languages_dictionary) {
    const std::vector<MetaCase> cases = {
        {"it", "$decimale", ","},       {"en", "$migliaia", ","},
        {"fr", "$migliaia", "\u202F"},  {"de", "$locale", "de-DE"},
        {"sl", "$nome", "Slovenščina"}, {"fr", "$assente", std::nullopt},
        {"xx", "$nome", std::nullopt},  {"IT", "$nome", std::nullopt},
        {"", "$nome", std::nullopt},
    };
    for (const auto& [code, key, value] : cases) {
        const auto got = lookup_meta(code, key);
        // The result is copied into an optional string so that absence and text can be compared in
        // one check.
        EXPECT_EQ(got ? std::optional<std::string>(*got) : std::nullopt, value)
            << code << " " << key;
    }
    const DictionarySet set = sample_set();
    EXPECT_EQ(lookup_meta(set, "fr", "$migliaia"), std::nullopt);  // empty: no Italian fallback
    EXPECT_EQ(lookup_meta(set, "en", "$migliaia"), std::nullopt);
    // Shows that the code "sl" reaches slot 4 of the set, the last one.
    EXPECT_EQ(lookup_meta(set, "sl", "$migliaia"), "'");
}

struct BadJsonCase {
    std::string json;
    std::string cause_holds;  // a piece of the error's cause
};

// Besides malformed JSON, a repeated key, a value that is not a text and anything other than an
// object at the top must be refused. For a wrong value the cause has to quote its key, so that
// whoever edits the file can find the entry.
TEST(I18nLoad, parse_dictionary_refuses_what_is_not_a_flat_object_of_texts) {
    const std::vector<BadJsonCase> cases = {
        {"", "testo JSON non valido"},
        {"{\"a\":\"b\"} x", "testo JSON non valido"},
        {"{\"a\":\"b\"}{}", "testo JSON non valido"},
        {"{\"a\":\"b\",\"a\":\"c\"}", "a"},
        {"{\"a\":1}", "\"a\""},
        {"{\"a\":null}", "\"a\""},
        {"{\"a\":{\"b\":\"c\"}}", "\"a\""},
        {"[\"a\"]", "oggetto"},
        {"\"a\"", "oggetto"},
    };
    for (const auto& [json, cause_holds] : cases) {
        const auto parsed = parse_dictionary(json);
        // Has to stop the test: error() may be read only when parsing failed.
        ASSERT_FALSE(parsed.has_value()) << "json: " << json;
        EXPECT_NE(parsed.error().cause.find(cause_holds), std::string::npos)
            << "json: " << json << " cause: " << parsed.error().cause;
    }
}

TEST(I18nLoad, parse_dictionary_accepts_trailing_white_space_and_empty_texts) {
    const auto parsed = parse_dictionary(" {\"a.b\": \"\", \"$nome\": \"x\"} \n\t ");
    ASSERT_TRUE(parsed.has_value()) << parsed.error().cause;
    EXPECT_EQ(parsed->size(), 2u);
    EXPECT_EQ(parsed->at("a.b"), "");
}

TEST(I18nLoad, an_unreadable_dictionary_is_named_in_the_message) {
    // The function passed in stands for the file reader: it receives the bare name, "fr.json",
    // while the message adds the folder. Only French is broken here, so the message must name that
    // file and not the first one loaded.
    const auto built = build_dictionary_set([](std::string_view name) -> std::string_view {
        if (name == "fr.json") return "{\"a\":\"b\"} x";
        return "{\"a\":\"b\"}";
    });
    ASSERT_FALSE(built.has_value());
    EXPECT_TRUE(built.error().cause.starts_with("dizionario i18n/fr.json illeggibile: "))
        << built.error().cause;

    // With no text for any name, the error reported is the one for Italian.
    const auto missing = build_dictionary_set([](std::string_view) { return std::string_view(); });
    ASSERT_FALSE(missing.has_value());
    EXPECT_TRUE(missing.error().cause.starts_with("dizionario i18n/it.json illeggibile: "))
        << missing.error().cause;
}

// Twenty entries, together with each number from 1 to 20 being found, leave no room for other
// keys. The keys are numbers written as text, hence to_string.
TEST(I18nTol, table_holds_twenty_categories_in_italian_and_english) {
    const TolTable& table = tol_table();
    ASSERT_EQ(table.size(), 20u);
    for (int n = 1; n <= 20; ++n) {
        const auto found = table.find(std::to_string(n));
        // Stops before found is dereferenced, which would be undefined for end().
        ASSERT_NE(found, table.end()) << n;
        EXPECT_EQ(found->second.size(), 2u) << n;
        EXPECT_FALSE(found->second.at("it").empty()) << n;
        EXPECT_FALSE(found->second.at("en").empty()) << n;
    }
    EXPECT_EQ(table.at("5").at("it"), "Pavimentazioni in conglomerato bituminoso");
    EXPECT_EQ(table.at("18").at("en"), "Rail infrastructures");
    // Repeated calls must give the same object, so references into the table remain usable.
    EXPECT_EQ(&tol_table(), &table);
}

// Each refusal has its own reason: a category that is a bare text, a name that is a number, and a
// language given twice.
TEST(I18nTol, parse_tol_table_refuses_a_category_that_is_not_an_object) {
    EXPECT_FALSE(parse_tol_table("{\"1\":\"x\"}").has_value());
    EXPECT_FALSE(parse_tol_table("{\"1\":{\"it\":2}}").has_value());
    EXPECT_FALSE(parse_tol_table("{\"1\":{\"it\":\"a\",\"it\":\"b\"}}").has_value());
    EXPECT_TRUE(parse_tol_table("{\"1\":{\"it\":\"a\",\"en\":\"b\"}}").has_value());
}

// ---------------------------------------------------------------------------------------------
// The dictionary files of the source tree.

std::string read_source_file(const std::string& relative) {
    // The root folder comes from a macro set at build time, so the tests do not depend on the
    // directory they are started from.
    const std::filesystem::path path = std::filesystem::path(TARVOMELIN_SOURCE_DIR) / relative;
    // Binary mode keeps line endings as they are on disk; the comparison with the embedded texts
    // is byte for byte.
    std::ifstream in(path, std::ios::binary);
    // ASSERT_TRUE cannot be used in a function that returns a value, so a file that fails to open
    // is reported and the function goes on with an empty text.
    EXPECT_TRUE(in.good()) << "cannot read " << path;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Returns each placeholder once, braces included, however often the text repeats it. The search
// resumes one character after the opening brace, not after the closing one: in "{{0}}" the first
// try sees "{0" and is rejected, the second finds "{0}", in line with what translate_fmt fills.
std::set<std::string> placeholders_of(std::string_view text) {
    std::set<std::string> found;
    for (std::size_t at = text.find('{'); at != std::string_view::npos;
         at = text.find('{', at + 1)) {
        const std::size_t close = text.find('}', at);
        // With no closing brace after this point, no later opening brace can have one either.
        if (close == std::string_view::npos) break;
        const std::string_view inside = text.substr(at + 1, close - at - 1);
        if (!inside.empty() && inside.find_first_not_of("0123456789") == std::string_view::npos)
            found.emplace(text.substr(at, close - at + 1));
    }
    return found;
}

// Plain ASCII ranges, independent of the locale; "$" is left out because the keys that start with
// it are checked separately.
bool is_key_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.';
}

// A file that does not parse is reported and left out of the map, so callers should make sure a
// language is present before using at().
std::map<std::string, Dictionary> read_dictionary_files() {
    std::map<std::string, Dictionary> files;
    for (Lingua lingua : kAll) {
        const std::string code(lingua_code(lingua));
        auto parsed = parse_dictionary(read_source_file("i18n/" + code + ".json"));
        EXPECT_TRUE(parsed.has_value()) << code << ".json: " << parsed.error().cause;
        if (parsed) files.emplace(code, std::move(*parsed));
    }
    return files;
}

TEST(I18nFiles, the_five_dictionaries_are_valid_and_agree) {
    const auto files = read_dictionary_files();
    // Must stop the test when a file is missing, since at("it") on the next line would throw.
    ASSERT_EQ(files.size(), 5u);
    const Dictionary& italian = files.at("it");
    const std::set<std::string> meta = {"$decimale", "$migliaia", "$locale", "$nome"};

    for (const auto& [code, dictionary] : files) {
        // Same key set as Italian, plus the forms ".due" and ".pochi" of counted texts in the
        // language that has them (Slovenian), each beside its ".molti" and with its placeholders.
        for (const auto& [key, text] : italian)
            EXPECT_TRUE(dictionary.contains(key)) << code << ".json lacks " << key;
        for (const auto& [key, text] : dictionary) {
            if (italian.contains(key)) continue;
            // For "cert.giorni.due" the form is ".due" and the partner key "cert.giorni.molti". A
            // key without a dot gets an empty form and so can never count as a form of its own.
            const std::size_t dot = key.rfind('.');
            const std::string form = dot == std::string::npos ? "" : key.substr(dot);
            const std::string molti = key.substr(0, dot) + ".molti";
            const bool own_form =
                code == "sl" && (form == ".due" || form == ".pochi") && italian.contains(molti);
            EXPECT_TRUE(own_form) << code << ".json has extra " << key;
            // The partner is looked up with at(), which would throw if Italian lacked it.
            if (own_form) {
                EXPECT_EQ(placeholders_of(text), placeholders_of(italian.at(molti))) << key;
            }
        }

        for (const auto& [key, text] : dictionary) {
            // These entries describe the language itself; the rules below on names and
            // placeholders are for ordinary texts.
            if (key.starts_with('$')) {
                EXPECT_TRUE(meta.contains(key)) << code << ": unknown meta key " << key;
                continue;
            }
            // The size is in bytes, which equals characters because the next check admits ASCII
            // alone.
            EXPECT_LE(key.size(), 35u) << code << ": " << key;
            EXPECT_TRUE(std::all_of(key.begin(), key.end(), is_key_character))
                << code << ": " << key;
            EXPECT_TRUE(!key.starts_with('.') && !key.ends_with('.') &&
                        key.find("..") == std::string::npos)
                << code << ": " << key;

            std::set<std::string> own = placeholders_of(text);
            // Allows {0} to {6}. The length is tested first, so "{10}" and "{00}" fail on their
            // size.
            for (const std::string& p : own)
                EXPECT_TRUE(p.size() == 3 && p[1] >= '0' && p[1] <= '6')
                    << code << ": " << key << " uses " << p;
            // The extra Slovenian forms have no Italian text under their own key; they were
            // compared with ".molti" above.
            if (!italian.contains(key)) continue;
            std::set<std::string> reference = placeholders_of(italian.at(key));
            // Where ".uno" is the form of 1 alone, its text may leave out the count; French
            // also says 0 with it, Slovenian 101, 201, …: there the count must be shown.
            if (key.ends_with(".uno")) {
                if (code == "fr" || code == "sl") {
                    EXPECT_TRUE(own.contains("{0}"))
                        << code << ": " << key << " \"" << text << "\"";
                }
                // Removed from both sides, because either language may spell out the one: "a day"
                // against "{0} giorno" leaves two empty sets. Further placeholders such as {1}
                // must still agree.
                own.erase("{0}"), reference.erase("{0}");
            }
            EXPECT_EQ(own, reference) << code << ": " << key << " \"" << text << "\"";
        }
    }
    // The loop above requires the Italian keys in each file, so checking Italian here covers the
    // other languages too.
    for (const auto& key : meta) EXPECT_TRUE(italian.contains(key)) << key;

    // Plurals come in ".uno"/".molti" pairs, the count passed as {0}.
    for (const auto& [key, text] : italian) {
        if (key.ends_with(".uno")) {
            // Cuts the four characters of ".uno", so "cert.giorni.uno" gives "cert.giorni"; the
            // six cut below are those of ".molti".
            const std::string base = key.substr(0, key.size() - 4);
            EXPECT_TRUE(italian.contains(base + ".molti")) << key << " has no .molti";
        }
        if (key.ends_with(".molti")) {
            const std::string base = key.substr(0, key.size() - 6);
            EXPECT_TRUE(italian.contains(base + ".uno")) << key << " has no .uno";
            EXPECT_TRUE(placeholders_of(text).contains("{0}")) << key << " lacks {0}";
        }
    }
}

// The same mark can open in one language and close in another: “ opens in English and closes in
// German. So marks cannot be judged one at a time, and whole quotations are removed first. The
// French marks include their no-break space, so a « without it is left over and fails.
TEST(I18nFiles, each_language_quotes_with_its_own_marks) {
    const auto files = read_dictionary_files();
    // Opening and closing mark of each language; every other double quotation mark is foreign.
    const std::map<std::string, std::pair<std::string, std::string>> marks = {
        {"it", {"«", "»"}},
        {"fr", {"«\u00a0", "\u00a0»"}},
        {"en", {"“", "”"}},
        {"de", {"„", "“"}},
        {"sl", {"»", "«"}}};
    for (const auto& [code, dictionary] : files) {
        const auto& [open, close] = marks.at(code);
        for (const auto& [key, text] : dictionary) {
            // Each quotation, opening mark to closing mark, taken out: no mark may be left.
            std::string rest;
            // Copies to rest what lies outside quotations: in Italian, "a «b» c" leaves "a " and "
            // c". An opening mark without its closing one ends the loop with the remaining text
            // copied, mark included, so the check below reports it.
            for (std::size_t at = 0;;) {
                const std::size_t start = text.find(open, at);
                const std::size_t end =
                    start == std::string::npos ? start : text.find(close, start + open.size());
                if (end == std::string::npos) {
                    rest += text.substr(at);
                    break;
                }
                rest += text.substr(at, start - at);
                at = end + close.size();
            }
            for (std::string_view mark : {"«", "»", "“", "”", "„", "\""})
                EXPECT_EQ(rest.find(mark), std::string::npos)
                    << code << ": " << key << " \"" << text << "\"";
        }
    }
}

// The search is for the ordinary space only. No-break spaces are encoded in UTF-8 with other
// bytes, so a text that uses them does not match.
TEST(I18nFiles, french_puts_a_no_break_space_before_high_punctuation) {
    const auto files = read_dictionary_files();
    ASSERT_TRUE(files.contains("fr"));
    // An ordinary space there lets a line end before ":", ";", "?" or "!".
    for (const auto& [key, text] : files.at("fr"))
        for (std::string_view segno : {" :", " ;", " ?", " !"})
            EXPECT_EQ(text.find(segno), std::string::npos) << key << " \"" << text << "\"";
}

// Compares the copies inside the program with the files as they are when the test runs, including
// the table of categories, which the dictionary tests above do not read.
TEST(I18nFiles, the_program_embeds_the_files_of_the_source_tree) {
    for (const char* name : {"it.json", "en.json", "fr.json", "de.json", "sl.json", "tol.json"})
        EXPECT_EQ(embedded_text(name), read_source_file(std::string("i18n/") + name)) << name;
}

}  // namespace
