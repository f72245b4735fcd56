/*
 * Checks how numbers and dates become the text printed in documents. Most tests are tables of an
 * input and its exact text, run in a loop that names the failing input. The formatters take a
 * language, from which the separators are looked up, or a pair of separators directly. Amounts
 * have two fixed decimals, while the other figures keep a number of decimals that depends on their
 * kind. Two rules recur: rounding goes half away from zero on the decimal text of the number, and
 * the sign is taken before rounding.
 */
#include "export/numeri.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr double kInfinito = std::numeric_limits<double>::infinity();
constexpr double kNonNumero = std::numeric_limits<double>::quiet_NaN();
// It takes three bytes in UTF-8, so a separator has to be handled as a string and not as one char.
const std::string kNnbsp = "\u202F";  // the French thousands separator

// The tables fill the fields by position and the loops unpack them in the same order, so
// reordering them means changing both.
struct NumberCase {
    Lingua lingua;
    double x;
    std::string text;
};

TEST(NumeriImporto, groups_thousands_and_rounds_to_cents_per_language) {
    // The nearest double to 1.005 lies slightly below it, so rounding the binary value would give
    // 1,00; the decimal text gives 1,01. With 999.995 the carry runs through all the digits and
    // opens a new group: 1.000,00.
    const std::vector<NumberCase> cases = {
        {Lingua::It, 1234567.891, "1.234.567,89"},
        {Lingua::En, -1234.5, "-1,234.50"},
        {Lingua::Fr, 1234.5, "1" + kNnbsp + "234,50"},
        {Lingua::De, 1234.5, "1.234,50"},
        {Lingua::Sl, 1234.5, "1.234,50"},
        {Lingua::It, 999.995, "1.000,00"},
        {Lingua::It, 1.005, "1,01"},  // half away from zero on the decimal text
        {Lingua::It, 2.675, "2,68"},
        {Lingua::It, 0.125, "0,13"},
        {Lingua::It, 0.285, "0,29"},
        {Lingua::It, -1.005, "-1,01"},
        {Lingua::It, 0, "0,00"},
        {Lingua::It, 0.05, "0,05"},
        {Lingua::It, 999, "999,00"},
        {Lingua::It, 100000, "100.000,00"},
        {Lingua::It, 0.1 + 0.2, "0,30"},
        {Lingua::Fr, 1234567.5, "1" + kNnbsp + "234" + kNnbsp + "567,50"},
    };
    for (const auto& [lingua, x, text] : cases)
        EXPECT_EQ(format_importo(lingua, x), text) << lingua_code(lingua) << " " << x;
}

TEST(NumeriImporto, sign_comes_from_the_value_before_rounding) {
    // -0.004 rounds to zero but is below zero, so it keeps its minus. -0.0 is not below zero and
    // prints without one.
    const std::vector<NumberCase> cases = {
        {Lingua::It, -0.004, "-0,00"},
        {Lingua::It, -0.0, "0,00"},
        {Lingua::It, -0.005, "-0,01"},
        {Lingua::En, -1e-300, "-0.00"},
    };
    for (const auto& [lingua, x, text] : cases) EXPECT_EQ(format_importo(lingua, x), text) << x;
}

TEST(NumeriImporto, nan_is_zero_and_huge_values_saturate) {
    // Amounts stop at 18446744073709551615 hundredths, the largest unsigned 64-bit number, and
    // keep their sign there: -2e17 goes past it and prints the limit with a minus. 1e15 is still
    // below it and prints in full.
    const std::vector<NumberCase> cases = {
        {Lingua::It, kNonNumero, "0,00"},
        {Lingua::It, -kNonNumero, "0,00"},
        {Lingua::It, kInfinito, "184.467.440.737.095.516,15"},
        {Lingua::It, -kInfinito, "-184.467.440.737.095.516,15"},
        {Lingua::It, 1e300, "184.467.440.737.095.516,15"},
        {Lingua::En, -2e17, "-184,467,440,737,095,516.15"},
        {Lingua::It, 1e15, "1.000.000.000.000.000,00"},
    };
    for (const auto& [lingua, x, text] : cases) EXPECT_EQ(format_importo(lingua, x), text) << x;
}

// With separators passed in, no language is involved, so a text can keep the Italian form whatever
// the document's language.
TEST(NumeriImporto, explicit_separators_serve_the_fixed_italian_form) {
    EXPECT_EQ(format_importo(Separatori{".", ","}, 1234.5), "1.234,50");
    EXPECT_EQ(format_importo(Separatori{"'", "."}, -9876543.21), "-9'876'543.21");
}

TEST(NumeriQuantita, at_most_three_decimals_with_thousands_grouped) {
    // Trailing zeros go, and so does the separator when no decimals are left: 1.0004 prints as 1.
    // Unlike amounts, quantities have no upper limit here (1e20 prints in full), and NaN and
    // infinity appear as words, NaN without a sign.
    const std::vector<NumberCase> cases = {
        {Lingua::It, 1234.5, "1.234,5"},
        {Lingua::It, 3180.4, "3.180,4"},
        {Lingua::En, 3180.4, "3,180.4"},
        {Lingua::It, -999.5, "-999,5"},
        {Lingua::It, 12.3456, "12,346"},
        {Lingua::En, -1.25, "-1.25"},
        {Lingua::It, 1.0004, "1"},
        {Lingua::It, 2.5, "2,5"},
        {Lingua::It, 3, "3"},
        {Lingua::It, 0, "0"},
        {Lingua::It, 100, "100"},
        {Lingua::Fr, 1234567.125, "1\u202F234\u202F567,125"},
        {Lingua::It, -0.0001, "-0"},    // the sign stays though the digits round to zero
        {Lingua::It, 2.0625, "2,063"},  // ties go away from zero, as amounts round
        {Lingua::It, 0.1875, "0,188"},
        {Lingua::It, -2.0625, "-2,063"},
        {Lingua::It, 642.625, "642,625"},
        {Lingua::It, 1.0005, "1,001"},  // the decimal text decides, not the binary below it
        {Lingua::It, 1e20, "100.000.000.000.000.000.000"},
        {Lingua::It, kNonNumero, "NaN"},
        {Lingua::It, -kNonNumero, "NaN"},
        {Lingua::It, kInfinito, "inf"},
        {Lingua::En, -kInfinito, "-inf"},
    };
    for (const auto& [lingua, x, text] : cases)
        EXPECT_EQ(format_quantita(lingua, x), text) << lingua_code(lingua) << " " << x;
}

struct NumeroCase {
    double x;
    std::string text;
};

// Follows the quantity rules with Italian separators and takes no language: 1234.567 gives
// 1.234,567 and 0.0004 gives 0.
TEST(NumeriNumeroIt, a_quantity_with_a_comma_in_every_language) {
    const std::vector<NumeroCase> cases = {
        {12.5, "12,5"},     {100, "100"},         {0.125, "0,125"},
        {38.405, "38,405"}, {-2.25, "-2,25"},     {1234.567, "1.234,567"},
        {0.0004, "0"},      {-0.0004, "-0"},      {kNonNumero, "NaN"},
        {kInfinito, "inf"}, {-kInfinito, "-inf"},
    };
    for (const auto& [x, text] : cases) EXPECT_EQ(format_numero_it(x), text) << x;
}

struct CifraCase {
    Cifra cifra;
    double x;
    std::string text;
};

TEST(NumeriCifra, each_kind_prints_the_figure_as_kept) {
    // Prices show two to four decimals (10 gives 10,00 and 12.3456 stays whole), measures two to
    // three (10.9172 gives 10,917). Rates keep their decimals, six in 0,123456, and do not group
    // thousands: 1234,5, where a quantity prints 1.234,5.
    const std::vector<CifraCase> cases = {
        {Cifra::prezzo, 18.745, "18,745"},    {Cifra::prezzo, 12.3456, "12,3456"},
        {Cifra::prezzo, 24.355, "24,355"},    {Cifra::prezzo, 10, "10,00"},
        {Cifra::prezzo, 10.5, "10,50"},       {Cifra::prezzo, 1234567.891, "1.234.567,891"},
        {Cifra::prezzo, 18.74555, "18,7456"},  // beyond four places: half away from zero
        {Cifra::prezzo, -0.00005, "-0,0001"}, {Cifra::prezzo, -1234.5, "-1.234,50"},
        {Cifra::aliquota, 1.005, "1,005"},    {Cifra::aliquota, 13.5, "13,5"},
        {Cifra::aliquota, 22, "22"},          {Cifra::aliquota, 0.123456, "0,123456"},
        {Cifra::aliquota, 1234.5, "1234,5"},  {Cifra::quantita, 1.005, "1,005"},
        {Cifra::quantita, 1234.5, "1.234,5"}, {Cifra::misura, 1, "1,00"},
        {Cifra::misura, 0.8, "0,80"},         {Cifra::misura, 1.105, "1,105"},
        {Cifra::misura, 10.9172, "10,917"},   {Cifra::misura, -6, "-6,00"},
        {Cifra::prezzo, kNonNumero, "NaN"},   {Cifra::aliquota, -kInfinito, "-inf"},
    };
    for (const auto& [cifra, x, text] : cases)
        EXPECT_EQ(format_cifra(Lingua::It, cifra, x), text) << static_cast<int>(cifra) << " " << x;
    // The language changes the separators and not the number of decimals.
    EXPECT_EQ(format_cifra(Lingua::En, Cifra::prezzo, 1234.5678), "1,234.5678");
    EXPECT_EQ(format_cifra(Lingua::De, Cifra::aliquota, 13.5), "13,5");
}

// A computed share prints the decimals it needs up to three, rounded half away from zero on its
// decimal text; a workbook cell takes as many decimals as the text shows.
TEST(NumeriCifra, a_computed_share_prints_up_to_three_decimals) {
    // The last value is computed on purpose: 39.6875 + 38.75 - 5.6835 is 72.754, and any binary
    // remainder of the sum must not show. Shares, like rates, leave thousands ungrouped.
    const std::vector<CifraCase> cases = {
        {Cifra::percentuale, 59.63710284595693, "59,637"},
        {Cifra::percentuale, 26.875, "26,875"},
        {Cifra::percentuale, 7.917023273687191, "7,917"},
        {Cifra::percentuale, 0.0005, "0,001"},
        {Cifra::percentuale, -0.0005, "-0,001"},
        {Cifra::percentuale, 12.5, "12,5"},
        {Cifra::percentuale, 100, "100"},
        {Cifra::percentuale, 1234.5, "1234,5"},
        {Cifra::quantita, 2 * 6.35 * 3.125 + 12.40 * 3.125 - 3 * 0.90 * 2.105, "72,754"},
    };
    for (const auto& [cifra, x, text] : cases) {
        EXPECT_EQ(format_cifra(Lingua::It, cifra, x), text) << x;
        // The expected count is read off the text: in "59,637" the comma is at index 2 of 6
        // characters, so 6 - 2 - 1 = 3 decimals. This works because the texts are Italian, where a
        // comma marks the decimals.
        const auto virgola = text.find(',');
        EXPECT_EQ(decimali_cifra(cifra, x),
                  virgola == std::string::npos ? 0 : text.size() - virgola - 1)
            << x;
    }
    EXPECT_EQ(format_percentuale(Lingua::En, 26.875), "26.875");
    EXPECT_EQ(format_percentuale(Separatori{".", ","}, 59.6371), "59,637");
    // The padding zeros count as well, since 10 prints as 10,00; a NaN has no decimals.
    EXPECT_EQ(decimali_cifra(Cifra::prezzo, 10), 2u);
    EXPECT_EQ(decimali_cifra(Cifra::quantita, kNonNumero), 0u);
}

// An absent date and an empty one are separate inputs, though both print the blank.
struct DataCase {
    std::optional<std::string> date;
    std::string text;
};

TEST(NumeriData, iso_dates_become_day_month_year_else_a_blank) {
    const std::string blank = "____________";
    // A time after the day, set off by T or a space, is dropped, while an x there leaves the whole
    // text as stored. The calendar counts too: 29 February 2024 exists and is rearranged, the 30th
    // does not and stays.
    const std::vector<DataCase> cases = {
        {"2024-03-05", "05/03/2024"},
        {"2024-03-05T10:30:00Z", "05/03/2024"},
        // Text that is not a real date is the user's: printed as stored, never rearranged.
        {"abcdefghij", "abcdefghij"},
        {"2024-02-30", "2024-02-30"},
        {"2024-03-5", "2024-03-5"},
        {"2024-03-05x", "2024-03-05x"},
        {"2024-0è-05", "2024-0è-05"},
        {"2024-02-29", "29/02/2024"},
        {"2024-03-05 10:30", "05/03/2024"},
        {std::nullopt, blank},
        {"", blank},
    };
    for (const auto& [date, text] : cases) {
        // Built by hand so that an absent date stays absent instead of becoming an empty text. The
        // view points into the table's string, which outlives the call.
        const std::optional<std::string_view> view =
            date ? std::optional<std::string_view>(*date) : std::nullopt;
        EXPECT_EQ(format_data_it(view), text) << (date ? *date : "(absent)");
    }
}

TEST(NumeriSeparatori, each_language_has_its_own) {
    struct Case {
        Lingua lingua;
        std::string migliaia, decimale;
    };
    const std::vector<Case> cases = {
        {Lingua::It, ".", ","}, {Lingua::En, ",", "."}, {Lingua::Fr, kNnbsp, ","},
        {Lingua::De, ".", ","}, {Lingua::Sl, ".", ","},
    };
    for (const auto& [lingua, migliaia, decimale] : cases) {
        const Separatori got = get_separatori(lingua);
        EXPECT_EQ(got.migliaia, migliaia) << lingua_code(lingua);
        EXPECT_EQ(got.decimale, decimale) << lingua_code(lingua);
    }
}

TEST(NumeriSeparatori, missing_values_come_from_italian_then_the_defaults) {
    // The two separators fall back independently: first the language itself, then Italian, then
    // "." and ",". English thus takes "'" from Italian but keeps its own ".", while Italian,
    // lacking a decimal separator, gets the default comma.
    DictionarySet set;
    set.at(0) = {{"$migliaia", "'"}};                     // Italian: no "$decimale"
    set.at(1) = {{"$decimale", "."}};                     // English: no "$migliaia"
    set.at(2) = {};                                       // French: empty
    set.at(3) = {{"$migliaia", ""}, {"$decimale", ";"}};  // German: an empty text is a value

    const std::vector<std::tuple<Lingua, std::string, std::string>> cases = {
        {Lingua::It, "'", ","},
        {Lingua::En, "'", "."},
        {Lingua::Fr, "'", ","},
        {Lingua::De, "", ";"},
    };
    for (const auto& [lingua, migliaia, decimale] : cases) {
        const Separatori got = get_separatori(lingua, set);
        EXPECT_EQ(got.migliaia, migliaia) << lingua_code(lingua);
        EXPECT_EQ(got.decimale, decimale) << lingua_code(lingua);
    }
    // With all the dictionaries empty, only the built-in defaults are left.
    const Separatori none = get_separatori(Lingua::Sl, DictionarySet{});
    EXPECT_EQ(none.migliaia, ".");
    EXPECT_EQ(none.decimale, ",");
}

TEST(NumeriLocale, texts_do_not_follow_the_process_locale) {
    // A null name only asks for the current locale. The answer is copied because later setlocale
    // calls may overwrite the text it points to.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    const std::string saved = previous ? previous : "C";
    bool changed = false;
    for (const char* name : {"de_DE.UTF-8", "it_IT.UTF-8", "fr_FR.UTF-8", "de_DE", "it_IT"})
        if (std::setlocale(LC_ALL, name)) {
            changed = true;
            break;
        }
    // Without such a locale the checks would pass even for a formatter that follows the locale, so
    // the test is skipped. Nothing has been changed at this point, so there is nothing to restore.
    if (!changed) GTEST_SKIP() << "no locale with a decimal comma is installed";
    // The texts are made under the foreign locale and compared after the old one is back, so a
    // failing check cannot leave the changed locale to the tests that follow.
    const std::string quantita = format_quantita(Lingua::En, 1234.5);
    const std::string numero = format_numero_it(0.5);
    const std::string importo = format_importo(Lingua::En, 1234.5);
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(quantita, "1,234.5");
    EXPECT_EQ(numero, "0,5");
    EXPECT_EQ(importo, "1,234.50");
}

}  // namespace

// The short form rounds to two decimals, drops trailing zeros and does not group thousands:
// 1234.567 gives 1234,57 and 22.0 gives 22.
TEST(FormatNumeroBreve, two_decimals_trimmed_in_the_language) {
    EXPECT_EQ(format_numero_breve(Lingua::It, 22.0), "22");
    EXPECT_EQ(format_numero_breve(Lingua::It, 10.5), "10,5");
    EXPECT_EQ(format_numero_breve(Lingua::En, 2.5), "2.5");
    EXPECT_EQ(format_numero_breve(Lingua::It, 1234.567), "1234,57");
    EXPECT_EQ(format_numero_breve(Lingua::It, -3.1), "-3,1");
}
