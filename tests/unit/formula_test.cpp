/*
 * Runs eval_formula over a table of texts, each with the number it must give or nullopt when it
 * must be refused, then over nesting on both sides of kProfonditaMassimaFormula. Both sides of a
 * table case pass through show_value, so numbers and refusals are compared as text. The nesting
 * test compares the returned optional directly.
 */
#include "formula/formula.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

std::string show_value(std::optional<double> v) {
    // Six decimals are printed, so 0.15 compares as 0.150000 and tiny rounding errors do not
    // count.
    return v ? std::to_string(*v) : "none";
}

TEST(EvalFormula, ReadsPeoplesNumbersAndArithmetic) {
    struct Case {
        std::string text;
        std::optional<double> want;
    };
    // A lone mark is the decimal one, so 1.234 is just over one. With both kinds the last is
    // decimal: 1.2,3 gives 12.3.
    const std::vector<Case> cases = {
        {"1.234,5", 1234.5},
        {"1,234.5", 1234.5},
        {"1.5", 1.5},
        {"1,5", 1.5},
        {"1.234", 1.234},
        {"1,234", 1.234},
        {"1.234.567", std::nullopt},
        {"1,234,567", std::nullopt},
        {"1.234.567,89", 1234567.89},
        {"1,234,567.89", 1234567.89},
        {"1.2,3", 12.3},
        {"1 234,5", 1234.5},
        {"2 3", 23},
        {"€ 1'250,00", 1250},
        {"\u00a0\u20ac\u20021.250,00\u3000", 1250},
        {"2,5 x 3", 7.5},
        {"2,5X3", 7.5},
        {"(1,20+0,30)*2", 3},
        {"(1,20+0,30)x2", 3},
        {"2,50*3", 7.5},
        {"8/4/2", 1},
        {"2-3-4", -5},
        {"2--3", 5},
        {"--2", 2},
        {"2*-3", -6},
        {"+4", 4},
        {"10/0", std::nullopt},
        {"10/(2-2)", std::nullopt},
        {"10/-0", std::nullopt},
        {"0/5", 0},
        {"(2+3", std::nullopt},
        {"2+3)", std::nullopt},
        {"2e3", 2000},
        {"1,5E-1", 0.15},
        {"2e", std::nullopt},
        {"2e+", std::nullopt},
        {"1e400", std::nullopt},
        {"1e-400", 0},
        {"5.", 5},
        {".5", 0.5},
        {",5", 0.5},
        {"3(2)", std::nullopt},
        {"2^3", std::nullopt},
        {"abc", std::nullopt},
        {".", std::nullopt},
        {",", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"2+", std::nullopt},
        {"2 €", 2},
        {"2\xff", std::nullopt},
        {"2π", std::nullopt},
        // The bound for numbers read from files.
        {"1000000000000000", 1e15},
        {"-1e15", -1e15},
        {"1000000000000001", std::nullopt},
        {"1e16", std::nullopt},
        {"1e10*1e10", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(show_value(eval_formula(c.text)), show_value(c.want)) << "text: " << c.text;
}

TEST(EvalFormula, NestingDeeperThanTheBoundIsNoFormula) {
    const int max = kProfonditaMassimaFormula;
    auto parens = [](int n) { return std::string(n, '(') + "2" + std::string(n, ')'); };
    EXPECT_EQ(eval_formula(parens(max)), 2.0);
    EXPECT_EQ(eval_formula(parens(max + 1)), std::nullopt);
    // Each sign counts as one level. Getting 2 rather than -2 also needs an even bound, as every
    // minus flips the result.
    EXPECT_EQ(eval_formula(std::string(max, '-') + "2"), 2.0);
    EXPECT_EQ(eval_formula(std::string(max + 1, '-') + "2"), std::nullopt);
    // Depth counts nesting, not the number of groups side by side.
    std::string wide;
    // parens(2) is ((2)), so 3 * max groups worth 2 each add up to 6 * max.
    for (int i = 0; i < 3 * max; ++i) wide += (i ? "+" : "") + parens(2);
    EXPECT_EQ(eval_formula(wide), 6.0 * max);
    // Unclosed groups are refused at any depth; the point is that the call returns.
    EXPECT_EQ(eval_formula(std::string(1000000, '(')), std::nullopt);
}

}  // namespace
