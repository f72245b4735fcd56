#include "core/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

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

}  // namespace
