/*
 * Checks which characters count as white space and how text is trimmed and split by that rule. The
 * character test pins the set itself; the trim and split tests then apply it to UTF-8 text,
 * including malformed bytes, which must come through unchanged. Each table is walked by one loop
 * whose failure message names the case.
 */
#include "text/white_space.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct CharCase {
    char32_t c;
    bool white;
};

// The cases sit on the edges of the ranges. U+2000 to U+200A is sampled at its first, middle and
// last character, with U+1FFF and U+200B just outside.
TEST(WhiteSpace, is_white_space_holds_exactly_the_unicode_set) {
    const std::vector<CharCase> cases = {
        {0x0009, true},
        {0x000A, true},
        {0x000B, true},
        {0x000C, true},
        {0x000D, true},
        {0x0020, true},
        {0x0085, true},
        {0x00A0, true},
        {0x1680, true},
        {0x2000, true},
        {0x2005, true},
        {0x200A, true},
        {0x2028, true},
        {0x2029, true},
        {0x202F, true},
        {0x205F, true},
        {0x3000, true},
        // Neighbours, and characters often mistaken for white space.
        {0x0000, false},
        {0x0008, false},
        {0x000E, false},
        {0x001F, false},
        {0x0021, false},
        {0x0084, false},
        {0x0086, false},
        {0x009F, false},
        {0x00A1, false},
        {0x167F, false},
        {0x1FFF, false},
        {0x200B, false},
        {0x2027, false},
        {0x202A, false},
        {0x202E, false},
        {0x2030, false},
        {0x205E, false},
        {0x2060, false},
        {0x180E, false},
        {0x2FFF, false},
        {0x3001, false},
        {0xFEFF, false},
        {'a', false},
    };
    for (const auto& [c, white] : cases)
        EXPECT_EQ(is_white_space(c), white) << "U+" << std::hex << static_cast<unsigned>(c);
}

struct TrimCase {
    std::string text;
    std::string trimmed;
};

TEST(WhiteSpace, trim_removes_unicode_white_space_from_both_ends_only) {
    // White space between words stays, as U+2003 does between x and y. In the last case the
    // complete U+3000 at the start goes, while the two bytes of a cut one at the end remain.
    const std::vector<TrimCase> cases = {
        {"", ""},
        {"   ", ""},
        {"\t\n\v\f\r ", ""},
        {"  it ", "it"},
        {"a", "a"},
        {"a b", "a b"},
        {"\u00A0en\u3000", "en"},
        {"\u2028\u202Fx\u2003y\u205F\u0085", "x\u2003y"},
        {"\u1680\u2000\u200A", ""},
        // A zero-width space and a byte-order mark are not white space.
        {"\u200Bx\uFEFF", "\u200Bx\uFEFF"},
        // Malformed UTF-8 is kept: a truncated U+00A0, an overlong U+0020, a truncated U+3000.
        {" \xC2", "\xC2"},
        {"\xC0\xA0 x", "\xC0\xA0 x"},
        {"x \xE3\x80", "x \xE3\x80"},
        {"\xE3\x80\x80\xE3\x80", "\xE3\x80"},
    };
    for (const auto& [text, trimmed] : cases)
        EXPECT_EQ(std::string(trim_white_space(text)), trimmed) << "text: \"" << text << "\"";
}

TEST(WhiteSpace, trim_returns_a_view_into_the_text) {
    const std::string text = "\u3000 abc \u00A0";
    const std::string_view trimmed = trim_white_space(text);
    EXPECT_EQ(trimmed, "abc");
    // The offset is in bytes: U+3000 takes three in UTF-8 and the blank one, so the view starts at
    // byte 4 of the original text.
    EXPECT_EQ(trimmed.data(), text.data() + 4);
}

struct SplitCase {
    std::string text;
    std::vector<std::string> parts;
};

TEST(WhiteSpace, split_gives_the_runs_between_white_space) {
    // Adjacent white space makes no empty parts, nor does white space at either end, so a blank
    // text gives an empty list.
    const std::vector<SplitCase> cases = {
        {"", {}},
        {" \u00A0 ", {}},
        {"uno", {"uno"}},
        {"uno due", {"uno", "due"}},
        {"  uno \t\n due  ", {"uno", "due"}},
        {"1\u202F234\u3000m²", {"1", "234", "m²"}},
        {"a\u200Bb c", {"a\u200Bb", "c"}},
        {"x\xC2 y", {"x\xC2", "y"}},
    };
    for (const auto& [text, parts] : cases) {
        std::vector<std::string> got;
        for (std::string_view part : split_white_space(text)) got.emplace_back(part);
        EXPECT_EQ(got, parts) << "text: \"" << text << "\"";
    }
}

}  // namespace
