#include "text/testo_esterno.h"

#include <gtest/gtest.h>

#include <string>

#include "text/codice.h"
#include "text/utf8.h"

namespace {

TEST(DecodeOutsideText, ChoosesTheEncodingByValidityAndMark) {
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"caff\xC3\xA8", "caff\xC3\xA8"},  // valid UTF-8 as it is
        {"\xEF\xBB\xBF"
         "a;b",
         "a;b"},                                             // its mark removed
        {"caff\xE8", "caff\xC3\xA8"},                        // windows-1252: E8 is è
        {"\x80 \x81\x9F", "\xE2\x82\xAC \xC2\x81\xC5\xB8"},  // € and the unassigned 0x81
        {std::string("\xFF\xFE"
                     "a\0\xE8\0",
                     6),
         "a\xC3\xA8"},                                       // UTF-16LE
        {std::string("\xFE\xFF\0a\0\xE8", 6), "a\xC3\xA8"},  // UTF-16BE
        {std::string("\xFF\xFE"
                     "a\0\x00\xD8",
                     6),
         "a\xEF\xBF\xBD"},  // lone surrogate
        {std::string("\xFF\xFE"
                     "a\0b",
                     5),
         "a\xEF\xBF\xBD"},  // odd last byte
        {"\xEF\xBB\xBF"
         "a\xFF",
         "a\xEF\xBF\xBD"},  // broken UTF-8 after its mark
        {"", ""},
        {"\xE8", "\xC3\xA8"},
        // Mostly UTF-8, a stray windows-1252 byte among it: each read as what it is.
        {"caff\xC3\xA8 e t\xE8 \xE2\x82\xAC", "caff\xC3\xA8 e t\xC3\xA8 \xE2\x82\xAC"},
        // Mostly windows-1252, where two bytes happen to be a UTF-8 sequence: windows-1252.
        {"\xC8\xA7 caff\xE8 perch\xE8", "\xC3\x88\xC2\xA7 caff\xC3\xA8 perch\xC3\xA8"},
        // U+0000 is no text, from valid UTF-8, windows-1252 or UTF-16 alike
        {std::string("A.1;Scavo\0;12", 13), "A.1;Scavo\xEF\xBF\xBD;12"},
        {std::string("caff\xE8\0", 6), "caff\xC3\xA8\xEF\xBF\xBD"},
        {std::string("\xFF\xFE"
                     "a\0\0\0",
                     6),
         "a\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) EXPECT_EQ(decode_outside_text(c.bytes), c.text) << c.bytes;
}

TEST(DecodeOutsideText, NullCharactersAreReplacedFromTheGivenByteOn) {
    const struct {
        std::string text;
        std::size_t from;
        std::string wanted;
    } cases[] = {
        {"", 0, ""},
        {"Scavo", 0, "Scavo"},
        {std::string("\0a\0\0", 4), 0,
         "\xEF\xBF\xBD"
         "a\xEF\xBF\xBD\xEF\xBF\xBD"},
        // a page appended after the text already read: only the new part is looked at
        {std::string("p1\0|p2\0", 7), 3, std::string("p1\0|p2\xEF\xBF\xBD", 9)},
        {"abc", 7, "abc"},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        replace_null_characters(text, c.from);
        EXPECT_EQ(text, c.wanted) << c.text.size();
    }
}

TEST(NormCodice, DropsSeparatorsAndLowersEveryLetter) {
    const struct {
        const char* code;
        const char* norm;
        const char* nz;
    } cases[] = {
        {"A.01-02 b/3_x", "a0102b3x", "a0102b3x"},
        {"00.12", "0012", "12"},
        {"01.A-02", "01a02", "1a02"},
        {"000", "000", ""},
        {"", "", ""},
        {"AB.10", "ab10", "ab10"},
        {"\xC3\x89"
         "L.1",
         "\xC3\xA9l1", "\xC3\xA9l1"},  // É folds, unlike SQL's lower()
        {"\xC4\xB0"
         "X",
         "i\xCC\x87x", "i\xCC\x87x"},  // İ: one character becomes two
        {"\xCE\xA3\xCE\xA3", "\xCF\x83\xCF\x83", "\xCF\x83\xCF\x83"},  // no final-sigma rule
        {"a\xFF"
         "B",
         "a\xFF"
         "b",
         "a\xFF"
         "b"},  // a broken byte is kept
    };
    for (const auto& c : cases) {
        const std::string norm = norm_codice(c.code);
        EXPECT_EQ(norm, c.norm) << c.code;
        EXPECT_EQ(codice_senza_zeri(norm), c.nz) << c.code;
    }
}

TEST(NormCodice, UpperCaseKeepsSeparatorsAndMapsFully) {
    EXPECT_EQ(maiuscole("sic.02 a/b"), "SIC.02 A/B");
    EXPECT_EQ(maiuscole("stra\xC3\x9F"
                        "e"),
              "STRASSE");                                  // ß becomes two letters
    EXPECT_EQ(maiuscole("\xC3\xA9\xFF"), "\xC3\x89\xFF");  // é maps, a broken byte is kept
}

}  // namespace
