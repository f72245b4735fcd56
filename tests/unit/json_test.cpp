#include "core/json.h"
#include "core/json_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "db_test_support.h"

namespace {

namespace fs = std::filesystem;

TEST(Json, WritesShortestNumbersAndNullForNonFinite) {
    struct Case {
        double value;
        std::string wanted;
    };
    const Case cases[] = {
        {0.1 + 0.2, "0.30000000000000004"},
        {1e23, "1e+23"},
        {12.0, "12.0"},
        {-0.5, "-0.5"},
        {1e-7, "1e-07"},
        {std::nan(""), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
    };
    for (const Case& c : cases) {
        std::string out;
        append_json_number(out, c.value);
        EXPECT_EQ(out, c.wanted) << "for " << c.value;
        // Whatever the form, it reads back as the same double.
        if (std::isfinite(c.value)) {
            EXPECT_EQ(Json::parse(out).get<double>(), c.value);
        }
    }
}

TEST(Json, WritesObjectsInInsertionOrderWithEscapes) {
    Json value = Json::object();
    value["z"] = "a\"b\\c\n\x01";
    value["a"] = Json::array({1, true, nullptr, "è"});
    EXPECT_EQ(write_json(value), R"({"z":"a\"b\\c\n\u0001","a":[1,true,null,"è"]})");
}

TEST(Json, RefusesDuplicateKeysNamingThemAndTheirTopLevelKey) {
    auto parsed = parse_json(R"({"projectId":"x","input":{"nome":"a","nome":"b"}})");
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().duplicate, "nome");
    EXPECT_EQ(parsed.error().top_key, "input");
    // The same key in two different objects is not a duplicate.
    EXPECT_TRUE(parse_json(R"({"a":{"k":1},"b":{"k":2}})"));
    // Large objects are checked as small ones are, wherever the repeated key stands.
    auto object_of = [](int keys, const std::string& last) {
        std::string text = "{";
        for (int i = 0; i < keys; ++i)
            text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
        return text + "\"" + last + "\":0}";
    };
    for (const int keys : {3, 15, 16, 17, 40}) {
        EXPECT_TRUE(parse_json(object_of(keys, "fine"))) << keys;
        for (const int repeated : {0, keys - 1}) {
            auto again = parse_json(object_of(keys, "k" + std::to_string(repeated)));
            ASSERT_FALSE(again) << keys;
            EXPECT_EQ(again.error().duplicate, "k" + std::to_string(repeated));
        }
    }
}

TEST(Json, RefusesTrailingTextAndReplacesInvalidUtf8) {
    EXPECT_FALSE(parse_json(R"({"a":1} x)"));
    auto parsed = parse_json("{\"a\":\"x\xff\xc0y\"}");
    ASSERT_TRUE(parsed);
    EXPECT_EQ((*parsed)["a"].get<std::string>(), "x\xEF\xBF\xBD\xEF\xBF\xBDy");
}

TEST(Json, SanitizeKeepsValidUtf8AndReplacesOverlongAndSurrogates) {
    EXPECT_EQ(sanitize_utf8("àè€😀"), "àè€😀");
    EXPECT_EQ(sanitize_utf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");  // overlong "/"
    EXPECT_EQ(sanitize_utf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
}

TEST(Json, BoundsTheNestingDepthAndLetsNoReaderExceptionOut) {
    auto nested = [](std::size_t depth, const std::string& inner) {
        return std::string(depth, '[') + inner + std::string(depth, ']');
    };
    EXPECT_TRUE(parse_json(nested(kMaxJsonDepth, "1")));
    auto deep = parse_json(R"({"a":)" + nested(100000, "") + R"(,"b":1})");
    ASSERT_FALSE(deep);
    EXPECT_EQ(deep.error().message, "struttura annidata oltre 512 livelli");
    EXPECT_FALSE(parse_json(nested(kMaxJsonDepth + 1, "")));
    // Brackets inside texts are not nesting.
    EXPECT_TRUE(parse_json(R"({"a":")" + std::string(2000, '[') + R"(\"["})"));
    // A number past the largest double, in the program's words whoever reads it.
    for (const auto& [text, message] : std::vector<std::pair<std::string, std::string>>{
             {"1e999", "numero troppo grande: '1e999'"},
             {R"({"x":-1e400})", "numero troppo grande: '-1e400'"},
             {"[1,2e99999]", "numero troppo grande: '2e99999'"},
             {"[1" + std::string(400, '0') + "e999]",
              "numero troppo grande: '1" + std::string(199, '0') + "…'"},
         }) {
        auto parsed = parse_json(text);
        ASSERT_FALSE(parsed) << text;
        EXPECT_EQ(parsed.error().message, message);
    }
}

TEST(Json, CutsEchoedTextsAtACharacterBoundary) {
    EXPECT_EQ(clip_for_message("breve"), "breve");
    EXPECT_EQ(clip_for_message(std::string(300, 'a')), std::string(200, 'a') + "…");
    // "è" is two bytes: a cut inside it steps back to the character before.
    EXPECT_EQ(clip_for_message(std::string(199, 'a') + "èèè"), std::string(199, 'a') + "…");
    auto parsed = parse_json(R"({")" + std::string(1000, 'k') + R"(":1,")" +
                             std::string(1000, 'k') + R"(":2})");
    ASSERT_FALSE(parsed);
    EXPECT_LT(parsed.error().message.size(), 300u);
}

TEST(Json, WalksATextEventByEventUnderTheSameBounds) {
    struct Count : Json::json_sax_t {
        int values = 0;
        bool null() override { return ++values, true; }
        bool boolean(bool) override { return ++values, true; }
        bool number_integer(number_integer_t) override { return ++values, true; }
        bool number_unsigned(number_unsigned_t) override { return ++values, true; }
        bool number_float(number_float_t, const string_t&) override { return ++values, true; }
        bool string(string_t&) override { return ++values, true; }
        bool binary(binary_t&) override { return true; }
        bool start_object(std::size_t) override { return true; }
        bool key(string_t&) override { return true; }
        bool end_object() override { return true; }
        bool start_array(std::size_t) override { return true; }
        bool end_array() override { return true; }
        bool parse_error(std::size_t, const std::string&,
                         const nlohmann::detail::exception&) override {
            return false;
        }
    } count;
    EXPECT_TRUE(walk_json(R"({"a":[1,2.5,"x",null,true]})", count));
    EXPECT_EQ(count.values, 5);
    EXPECT_EQ(walk_json(std::string(600, '['), count).error(),
              "struttura annidata oltre 512 livelli");
    auto overflow = walk_json("[1e999]", count);
    ASSERT_FALSE(overflow);
    EXPECT_EQ(overflow.error(), "numero troppo grande: '1e999'");
}

// Every event as text, so that two walks can be compared whole.
struct Trace : JsonStreamSax {
    std::string out;
    bool null() override { return out += "n,", true; }
    bool boolean(bool v) override { return out += v ? "T," : "F,", true; }
    bool number_integer(number_integer_t v) override {
        return out += "i" + std::to_string(v) + ",", true;
    }
    bool number_unsigned(number_unsigned_t v) override {
        return out += "u" + std::to_string(v) + ",", true;
    }
    bool number_float(number_float_t v, const string_t& t) override {
        return out += "f" + write_json(Json(v)) + "/" + t + ",", true;
    }
    bool string(string_t& v) override { return out += "s[" + std::move(v) + "],", true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t n) override { return out += "{" + std::to_string(n), true; }
    bool key(string_t& v) override { return out += "k[" + std::move(v) + "]", true; }
    bool end_object() override { return out += "},", true; }
    bool start_array(std::size_t n) override { return out += "[" + std::to_string(n), true; }
    bool end_array() override { return out += "],", true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }
};

// Texts both quick readers must read exactly as the library does.
std::vector<std::string> texts_read_alike() {
    return {
        R"({"voci":[{"codice":"A.01","prezzo":12.5,"n":3,"m":-4,"z":-0,"e":1E+2,"x":null}]})",
        "\xEF\xBB\xBF [ true , false,\t\r\n\"\" ] ",
        R"(["a\"b\\c\/d\b\f\n\r\t", "\u00e8\u20AC\ud83d\ude00\u0000x"])",
        "{\"t\":\"àè€😀 \"}",
        "[18446744073709551615,-9223372036854775808,0.1,-2.5e-3,1e-310]",
        "{}",
        "[]",
        "[[{}],[[]]]",
        "\"solo\"",
        "7",
        std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']'),
    };
}

// What the library reads only after `sanitize_utf8` (bytes that are not UTF-8), and the numbers
// it takes as doubles (a whole number past 64 bits, one that rounds to zero, long ones):
// the quick reader reads them alike.
std::vector<std::string> texts_read_alike_once_cleaned() {
    return {
        "[18446744073709551616]",
        "[-9223372036854775809]",
        "[1e-400]",
        "[" + std::string(300, '7') + "]",
        "[0." + std::string(1100, '3') + "]",
        "[\"\xff\"]",
        "[\"a\xe0\x80\x80z\"]",
        "[\"\xed\xa0\x80\"]",
        "[\"\xc3\"]",
        "[\"\xf0\x9f\x98\"]",
        "{\"k\xfe\":\"\x80\xc3\xa9\xc3\"}",
    };
}

// Faults: refused, with the library's own message.
std::vector<std::string> texts_refused() {
    return {
        "",
        " ",
        "{",
        R"({"a":1,})",
        "[1,]",
        "[01]",
        "[-]",
        "[1.]",
        "[.5]",
        "[+1]",
        "[1e]",
        "[1]x",
        R"({"a" 1})",
        "{a:1}",
        "[tru]",
        "[\"a\x01\"]",
        R"(["\x"])",
        R"(["\u12G4"])",
        "[1e999]",
        "[" + std::string(1100, '7') + "]",
        "[-" + std::string(400, '9') + ".5e9]",
        // Longer than the reader keeps of a number: refused by their value, in the same words.
        "[" + std::string(5000, '7') + "]",
        "[-0." + std::string(5000, '0') + "1e99999]",
        "[1" + std::string(6000, '0') + "e-" + std::string(5000, '0') + "1]",
        R"(["\ud800"])",
        R"(["\udc00x"])",
        R"(["\ud800\u0041"])",
        "[\xff]",
        "\xEF\xBB",
        "[1] [2]",
        std::string(kMaxJsonDepth + 1, '[') + std::string(kMaxJsonDepth + 1, ']'),
        "[1," + std::string(kMaxJsonDepth + 1, '{'),
    };
}

TEST(JsonRapido, SendsTheLibrarysEventsOnTheCleanedText) {
    std::vector<std::string> same = texts_read_alike();
    for (const std::string& text : texts_read_alike_once_cleaned()) same.push_back(text);
    for (const std::string& text : same) {
        Trace quick, library;
        EXPECT_TRUE(walk_json_rapido(text, quick)) << text;
        ASSERT_TRUE(walk_json(sanitize_utf8(text), library)) << text;
        EXPECT_EQ(quick.out, library.out) << text;
    }
    for (const std::string& text : texts_refused()) {
        Trace quick;
        EXPECT_FALSE(walk_json_rapido(text, quick)) << text;
    }
}

// The walk of a file, a piece at a time: the same events, also for texts, escapes and bytes
// that are not UTF-8 cut between two pieces, and the library's refusals with its messages; a
// declined text is passed over.
TEST(JsonStream, SendsTheLibrarysEventsOrItsRefusal) {
    dbtest::TempDir dir;
    const auto walk = [&](const std::string& text, JsonStreamSax& handler,
                          std::uintmax_t limit = 1 << 30) {
        const fs::path file = dir / "t.json";
        std::ofstream(file, std::ios::binary) << text;
        const int fd = ::open(file.c_str(), O_RDONLY);
        const JsonStreamWalk walked = walk_json_file(fd, limit, handler);
        ::close(fd);
        EXPECT_TRUE(walked.outcome != JsonStreamWalk::kComplete || walked.bytes == text.size())
            << text.substr(0, 80);
        return walked;
    };
    std::vector<std::string> same = texts_read_alike();
    for (const std::string& text : texts_read_alike_once_cleaned()) same.push_back(text);
    // Around the end of the first piece of 1 MiB: a two-byte and a four-byte character, an
    // escape, a surrogate pair, a broken sequence and a number cut in two.
    for (const std::string& cut : {std::string("é"), std::string("😀"), std::string("\\n"),
                                   std::string("\\ud83d\\ude00"), std::string("\xf0\x9f\x98")})
        for (std::size_t back = 1; back < cut.size() + 2; ++back)
            same.push_back("[\"" + std::string((1 << 20) - 2 - cut.size() + back, 'a') + cut +
                           "b\"]");
    same.push_back("[" + std::string((1 << 20) - 3, ' ') + "12345.5e1]");
    for (const std::string& text : same) {
        Trace streamed, library;
        EXPECT_EQ(walk(text, streamed).outcome, JsonStreamWalk::kComplete) << text.substr(0, 80);
        ASSERT_TRUE(walk_json(sanitize_utf8(text), library)) << text.substr(0, 80);
        EXPECT_EQ(streamed.out, library.out) << text.substr(0, 80);
    }
    std::vector<std::string> refused = texts_refused();
    // A fault past the first piece, after a broken sequence cut between two pieces.
    refused.push_back("[\"" + std::string((1 << 20) - 3, 'a') + "\xe2\x82" + "\",tru]");
    // A number of megabytes across the pieces, past the largest double.
    refused.push_back("[" + std::string((1 << 20) - 3, ' ') + std::string(3'000'000, '9') + "]");
    for (const std::string& text : refused) {
        Trace streamed, library;
        const JsonStreamWalk walked = walk(text, streamed);
        EXPECT_EQ(walked.outcome, JsonStreamWalk::kRefused) << text.substr(0, 80);
        const auto whole = walk_json(sanitize_utf8(text), library);
        ASSERT_FALSE(whole) << text.substr(0, 80);
        EXPECT_EQ(walked.message, whole.error()) << text.substr(0, 80);
    }
    Trace limited;
    EXPECT_EQ(walk("[1,2,3]", limited, 6).outcome, JsonStreamWalk::kTooLarge);

    struct Declining : Trace {
        bool wants_text() override { return false; }
    } declining;
    EXPECT_EQ(walk(R"({"a":"long text","b":["x"]})", declining).outcome, JsonStreamWalk::kComplete);
    EXPECT_EQ(declining.out, "{18446744073709551615k[a]s[],k[b][18446744073709551615s[],],},");
    struct Stopping : Trace {
        bool key(string_t&) override { return false; }
    } stopping;
    EXPECT_EQ(walk(R"({"a":1})", stopping).outcome, JsonStreamWalk::kStopped);
}

// A number longer than the reader keeps is read by its value, never held whole: the value the
// library reads from the whole text (rounded as it rounds, also by a digit thousands of places
// after the point), handed with the number's first characters.
TEST(JsonStream, ReadsANumberOfAnyLengthByItsValue) {
    dbtest::TempDir dir;
    struct Value : Trace {
        std::string first;
        bool number_float(number_float_t v, const string_t& t) override {
            first = t;
            return out += "f" + write_json(Json(v)) + ",", true;
        }
    };
    // 1 + 2^-53, halfway between 1 and the next double: 1 by itself, the next double with any
    // digit other than 0 after it.
    const std::string halfway = "1.00000000000000011102230246251565404236316680908203125";
    const std::vector<std::string> texts = {
        "[0." + std::string(5000, '3') + "]",
        "[1" + std::string(5000, '0') + "e-4990]",
        "[-0." + std::string(6000, '0') + "12345e6001]",
        "[" + halfway + std::string(5000, '0') + "]",
        "[" + halfway + std::string(5000, '0') + "1]",
        "[0." + std::string(5000, '0') + "e5]",
        "[-0." + std::string(5000, '0') + "1e-99999]",
        "[" + std::string((1 << 20) - 3, ' ') + "2." + std::string(3'000'000, '5') + "e-3]",
    };
    for (const std::string& text : texts) {
        const fs::path file = dir / "n.json";
        std::ofstream(file, std::ios::binary) << text;
        const int fd = ::open(file.c_str(), O_RDONLY);
        Value streamed, library;
        const JsonStreamWalk walked = walk_json_file(fd, 1 << 30, streamed);
        ::close(fd);
        EXPECT_EQ(walked.outcome, JsonStreamWalk::kComplete) << text.substr(0, 80);
        ASSERT_TRUE(walk_json(text, library)) << text.substr(0, 80);
        EXPECT_EQ(streamed.out, library.out) << text.substr(0, 80);
        const std::size_t at = text.find_first_not_of("[ ");
        EXPECT_EQ(streamed.first, text.substr(at, 4096)) << text.substr(0, 80);
    }
    // The digit far after the point decides: the two halfway texts are two doubles, and the
    // quick reader of a text in memory reads them as the file's reader does.
    Value below, above;
    ASSERT_TRUE(walk_json_rapido(texts[3], below));
    ASSERT_TRUE(walk_json_rapido(texts[4], above));
    EXPECT_EQ(below.out.substr(below.out.find('f')), "f1.0,],");
    EXPECT_EQ(above.out.substr(above.out.find('f')), "f1.0000000000000002,],");
}

}  // namespace
