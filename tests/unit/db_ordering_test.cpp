/*
 * Pins down how the db layer orders dotted numbers, raw text, price codes, interference rows and
 * price-list items. The tests are mostly tables of cases that print the failing input, so a new
 * rule usually means one more row. The parser comes first, because the dotted comparison and the
 * interference order rest on how it reads bad pieces. Price codes follow a different rule, in
 * which different texts never tie, and their sort keys are checked against that comparison. The
 * last tests sort whole records, where ties must keep their input order.
 */
#include "db/ordering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "db/records_prezzari.h"

namespace {

// Only feeds the failure message of the parser test. The separator goes before every element but
// the first, so {2, 10} gives "[2, 10]" and an empty list gives "[]".
std::string show_parts(const std::vector<std::int64_t>& parts) {
    std::string out = "[";
    for (std::size_t i = 0; i < parts.size(); ++i)
        out += (i ? ", " : "") + std::to_string(parts[i]);
    return out + "]";
}

// Text is split at the dots, and a piece that is not one whole 64-bit number becomes -1. The
// result therefore never comes back empty: "" is one unreadable piece, and "1." has a second,
// empty one. One sign is accepted, but "+-3" and a lone "+" are not numbers. A value one past the
// maximum turns into -1 instead of being clamped.
TEST(DottedNumber, reads_each_piece_or_minus_one) {
    struct Case {
        std::string text;
        std::vector<std::int64_t> parts;
    };
    const std::vector<Case> cases = {
        {"2.5", {2, 5}},
        {"2.10", {2, 10}},
        {" 7 ", {7}},
        {"A.01.10", {-1, 1, 10}},
        {"1.", {1, -1}},
        {"", {-1}},
        {".", {-1, -1}},
        {"+3.-2", {3, -2}},
        {"+", {-1}},
        {"-", {-1}},
        {"+-3", {-1}},
        {"1 2", {-1}},
        {"\u00A04\u3000", {4}},  // Unicode white space is trimmed too
        {"9223372036854775807", {std::numeric_limits<std::int64_t>::max()}},
        {"9223372036854775808", {-1}},
        {"-9223372036854775808", {std::numeric_limits<std::int64_t>::min()}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(db::parse_dotted_number(c.text), c.parts)
            << "text \"" << c.text << "\": got " << show_parts(db::parse_dotted_number(c.text))
            << ", wanted " << show_parts(c.parts);
}

TEST(DottedNumber, compares_element_by_element_then_by_length) {
    struct Case {
        std::string a, b;
        int sign;
    };
    // "1" precedes "1.0" because the shared part is equal and the shorter list goes first. "1."
    // reads as {1, -1}, so it falls between "1" and "1.0", which is {1, 0}. A result of 0 does not
    // mean equal texts: "A", "B" and "-1" all read as {-1}.
    const std::vector<Case> cases = {
        {"2.9", "2.10", -1}, {"9", "10", -1},   {"1", "1.0", -1}, {"1", "1.", -1},  {"A", "0", -1},
        {"A", "B", 0},       {"2.5", "2.5", 0}, {"3", "2.99", 1}, {"1.0", "1.", 1}, {"-1", "A", 0},
    };
    for (const auto& c : cases) {
        int got = db::compare_dotted_numbers(c.a, c.b);
        // Only the sign is part of the contract here, so any positive result is folded to 1 and
        // any negative one to -1 before comparing.
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b << ": got " << got;
    }
}

TEST(TextBytes, compares_unsigned_bytes_and_prefix_first) {
    EXPECT_LT(db::compare_text_bytes("a", "b"), 0);
    EXPECT_LT(db::compare_text_bytes("ab", "abc"), 0);
    EXPECT_LT(db::compare_text_bytes("Z", "a"), 0);
    EXPECT_LT(db::compare_text_bytes("z", "\u00e0"), 0);  // 0xC3 comes after every ASCII byte
    EXPECT_EQ(db::compare_text_bytes("x", "x"), 0);
}

// The five sort fields plus a label that takes no part in the order, so a failure can name the row
// that landed in the wrong place.
struct Interferenza {
    std::int64_t dal;
    std::string a_numero, b_numero, a_riga, b_riga;
    std::string label;
};

// Unlike the dotted comparison, the result must be exactly -1, 0 or 1. In "01.A01.A10.010" against
// "01.A01.A9.020" the first two pieces are equal and 10 > 9 decides the third, so the last pieces,
// which would say the opposite, are not reached.
TEST(CodeOrder, piece_by_piece_numbers_as_numbers_and_only_identical_texts_equal) {
    struct Case {
        const char* a;
        const char* b;
        int atteso;
    };
    const Case cases[] = {
        {"3.01.2", "3.01.10", -1},  // numbers, not digits one by one
        {"3.01.9", "3.01.10", -1},
        {"3.01", "3.01.1", -1},  // a start comes first
        {"3.01.10", "3.01.10.a", -1},
        {"A.02", "A.10", -1},  // text pieces, then numbers
        {"A.10", "B.02", -1},
        {"01.A01.A10.010", "01.A01.A9.020", 1},  // digits inside a piece are numbers too
        {"E.01.010.a", "E.01.010.b", -1},
        {"3.1", "3.01", 1},  // equal numbers: the bytes decide ("0" < "1")
        {"3.01", "3.01", 0},
        {"", "0", -1},
        {"99999999999999999999999", "100000000000000000000000", -1},  // beyond 64 bits
        {"12.05", "120.1", -1},
        {"Z912", "Z1000", -1},
        {"a", "B", 1},        // byte order across cases
        {"é.2", "é.10", -1},  // UTF-8 pieces by their bytes
    };
    for (const auto& c : cases) {
        EXPECT_EQ(db::compare_codici(c.a, c.b), c.atteso) << c.a << " / " << c.b;
        // Swapping the arguments must negate the result. A comparison that breaks this is not a
        // valid order for std::sort.
        EXPECT_EQ(db::compare_codici(c.b, c.a), -c.atteso) << c.b << " / " << c.a;
    }
    // Different texts never compare equal, so even the unstable std::sort has just one possible
    // result here.
    std::vector<std::string> codici = {"3.01.10", "3.01.2", "3.01", "3.1", "3.01.1", "2.9", "10"};
    std::sort(codici.begin(), codici.end(), [](const std::string& a, const std::string& b) {
        return db::compare_codici(a, b) < 0;
    });
    // "3.1" writes the numbers of "3.01": it goes beside it, before the codes that go on.
    EXPECT_EQ(codici, (std::vector<std::string>{"2.9", "3.01", "3.1", "3.01.1", "3.01.2", "3.01.10",
                                                "10"}));
}

// The sort key's bytes must order codes exactly as the comparison does, for an index in code
// order to be the order of the lists: every pair of a table of tricky codes, then many random
// ones of digits, letters, separators and leading zeros.
TEST(CodeOrder, sort_keys_compare_as_the_codes) {
    // string::compare may return any integer, so both sides are reduced to -1, 0 or 1 before they
    // are matched.
    auto segno = [](int c) { return (c > 0) - (c < 0); };
    // std::string compares its characters as unsigned bytes, which is the plain byte order the
    // keys are made for.
    auto confronta_chiavi = [&](const std::string& a, const std::string& b) {
        const std::string x = db::chiave_ordine_codice(a), y = db::chiave_ordine_codice(b);
        return segno(x.compare(y));
    };
    // The long digit runs test how a key handles the length of a number: 300 digits do not fit a
    // one-byte count. The two 300-digit codes differ only in their last digit, while "1" with 300
    // zeros has 301 digits and must come after both.
    std::vector<std::string> codici = {"",
                                       "0",
                                       "00",
                                       "3.01.2",
                                       "3.01.10",
                                       "3.01",
                                       "3.1",
                                       "3.01.1",
                                       "A.02",
                                       "A.10",
                                       "B.02",
                                       "a",
                                       "B",
                                       "é.2",
                                       "é.10",
                                       "Z912",
                                       "Z1000",
                                       "1.01.2.a",
                                       "1.01.2a",
                                       "1-01",
                                       "1 01",
                                       "01.A01",
                                       "1.A01",
                                       ".5",
                                       "5.",
                                       "PUG2025/01.E03.021.001",
                                       std::string(300, '9'),
                                       std::string(299, '9') + "8",
                                       "1" + std::string(300, '0')};
    // The seed is fixed and the raw generator output is used with %, whose sequence the standard
    // defines, so a failure can be repeated on another platform.
    std::mt19937 rng(17);
    // '0' and '.' appear twice, which makes leading zeros and empty pieces more frequent: each has
    // 2 chances in 16.
    const std::string alfabeto = "0012379..-/ aAbZ";
    for (int i = 0; i < 3000; ++i) {
        std::string c;
        // The length is drawn once, from 0 to 8, so some of the added codes are empty or
        // duplicates.
        for (std::size_t n = rng() % 9; n > 0; --n) c += alfabeto[rng() % alfabeto.size()];
        codici.push_back(c);
    }
    // The address of a gives its index, so a must stay a reference into the vector. The stride
    // runs from 1 to 7 with that index: index 0 meets every code, index 6 every seventh one. This
    // keeps the number of key pairs down.
    for (const std::string& a : codici)
        for (std::size_t j = 0; j < codici.size(); j += 1 + (&a - codici.data()) % 7)
            ASSERT_EQ(confronta_chiavi(a, codici[j]), segno(db::compare_codici(a, codici[j])))
                << "\"" << a << "\" / \"" << codici[j] << "\"";
}

// The day outranks everything, so the row of day 5 comes first although its number "9" is larger
// than "2.9". The two numbers are compared as dotted numbers, and the row ids matter only when day
// and both numbers tie.
TEST(InterferenzaOrder, by_day_numbers_then_row_ids) {
    // Listed in the expected order; the test sorts a reversed copy.
    const std::vector<Interferenza> expected = {
        {5, "9", "1", "z", "z", "day 5"},
        {10, "2.9", "1", "a", "a", "2.9 before 2.10"},
        {10, "2.10", "1", "a", "a", "2.10"},
        {10, "2.10", "3", "a", "a", "then bNumero"},
        {10, "3", "1", "a", "b", "then first row id"},
        {10, "3", "1", "b", "a", "first row id b"},
        {10, "3", "1", "b", "c", "then second row id"},
    };
    // Starting from the reverse order matters with a stable sort: a comparison that found
    // everything equal would leave the rows reversed and fail.
    std::vector<Interferenza> got(expected.rbegin(), expected.rend());
    auto key = [](const Interferenza& i) {
        return db::InterferenzaKey{i.dal, i.a_numero, i.b_numero, i.a_riga, i.b_riga};
    };
    std::stable_sort(got.begin(), got.end(), [&](const auto& x, const auto& y) {
        return db::interferenza_before(key(x), key(y));
    });
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(got[i].label, expected[i].label) << "position " << i;
}

// "A" and "B" both read as -1 and the other fields match, so neither key comes before the other,
// and a stable sort leaves such rows as they were.
TEST(InterferenzaOrder, equal_records_keep_their_order) {
    db::InterferenzaKey a{1, "A", "1", "r", "s"}, b{1, "B", "1", "r", "s"};
    EXPECT_FALSE(db::interferenza_before(a, b));
    EXPECT_FALSE(db::interferenza_before(b, a));
}

// A small item type with a label; the same sort function is also run on VocePrezzo further down.
struct Voce {
    std::string prezzario_id;
    std::optional<std::string> codice;
    std::string label;
};

std::vector<std::string> voci_labels(const std::vector<Voce>& voci) {
    std::vector<std::string> out;
    for (const auto& v : voci) out.push_back(v.label);
    return out;
}

TEST(PrezzarioOrder, by_the_chosen_lists_then_by_code) {
    struct Case {
        std::vector<std::string> order;
        std::vector<std::string> expected;
    };
    const std::vector<Voce> voci = {
        {"p1", "B", "p1-B"}, {"p3", "A", "p3-A"},
        {"p2", "B", "p2-B"}, {"p1", std::nullopt, "p1-none"},
        {"p2", "A", "p2-A"}, {"p4", std::nullopt, "p4-none"},
    };
    const std::vector<Case> cases = {
        // Empty L: by code only, no code first; equal items keep their order.
        {{}, {"p1-none", "p4-none", "p3-A", "p2-A", "p1-B", "p2-B"}},
        // L = [p2, p1]: lists not in L come last and tie among themselves (then by code).
        {{"p2", "p1"}, {"p2-A", "p2-B", "p1-none", "p1-B", "p4-none", "p3-A"}},
        // A repeated id counts at its first position.
        {{"p1", "p2", "p1"}, {"p1-none", "p1-B", "p2-A", "p2-B", "p4-none", "p3-A"}},
    };
    for (const auto& c : cases) {
        // The sort works in place, so each case gets its own copy of the unsorted items.
        auto sorted = voci;
        db::sort_voci_by_prezzari(sorted, c.order);
        EXPECT_EQ(voci_labels(sorted), c.expected) << "order of " << c.order.size() << " lists";
    }
}

// An id that is not listed gets the size of the list, repeats included (3 here), which is past
// every listed position. All unlisted ids therefore tie.
TEST(PrezzarioOrder, positions_of_listed_and_unlisted_ids) {
    const std::vector<std::string> order = {"p2", "p1", "p2"};
    db::PrezzarioOrder positions(order);
    EXPECT_EQ(positions.position("p2"), 0u);
    EXPECT_EQ(positions.position("p1"), 1u);
    EXPECT_EQ(positions.position("P1"), 3u);  // exact text comparison
}

}  // namespace

namespace {

// p2 is listed first, so its "C" goes before the "B" of p1. The third item has no code and leads
// the p1 group.
TEST(PrezzarioOrder, sorts_the_item_records_of_the_search) {
    std::vector<VocePrezzo> voci(3);
    voci[0].prezzario_id = "p1";
    voci[0].codice = "B";
    voci[1].prezzario_id = "p2";
    voci[1].codice = "C";
    voci[2].prezzario_id = "p1";
    const std::vector<std::string> order = {"p2", "p1"};
    db::sort_voci_by_prezzari(voci, order);
    EXPECT_EQ(voci[0].codice, std::optional<std::string>("C"));
    EXPECT_EQ(voci[1].codice, std::nullopt);
    EXPECT_EQ(voci[2].codice, std::optional<std::string>("B"));
}

}  // namespace
