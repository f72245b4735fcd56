// The text rules of the PDF documents: wrapping, symbol replacement and the dates of footers and
// metadata.
#include <gtest/gtest.h>

#include <chrono>

#include "core/clock.h"
#include "pdf/pdfa.h"
#include "pdf/testo.h"
#include "text/iso_date.h"

namespace {

TEST(PdfTesto, replaces_what_the_fonts_cannot_show) {
    struct Case {
        std::string in;
        std::string out;
    };
    // Each symbol is mapped on its own: the right arrow gives ">", the left one "<", and the
    // two-way arrow, the minus and the hyphens give "-". Dashes, curly quotes, the ellipsis and
    // the euro sign come back unchanged.
    const Case cases[] = {
        {"a \u2264 b \u2265 c \u2260 d \u2248 e \u2016 f", "a <= b >= c <> d ~ e || f"},
        {"\u2192\u2190\u2194\u2212\u2010\u2011", "><----"},
        {"\u2022\u25A0\u25AA\u25CF", "\u00B7\u00B7\u00B7\u00B7"},
        {"\u2032\u2035\u2033\u2036", "''\"\""},
        {"\u00A0x\u202F", " x "},
        {"\u2013\u2014\u2018\u2019\u201C\u201D\u2026\u20AC",
         "\u2013\u2014\u2018\u2019\u201C\u201D\u2026\u20AC"},
        {"\u221A \u2122 \u2030 \u6F22", "? ? ? ?"},
        {"àÿŁž", "àÿŁž"},
        // Control characters never reach a page: tab, CR and LF as blanks, the rest as "?".
        {"a\tb\r\nc", "a b  c"},
        {std::string("x\x01y\x7Fz", 5), "x?y?z"},
        {"\u0085\u009F", "??"},
        {"\xFF", "?"},
    };
    for (const Case& c : cases) EXPECT_EQ(replace_pdf_symbols(c.in), c.out) << c.in;
}

TEST(PdfTesto, formats_dates_by_floor_division) {
    EXPECT_EQ(format_data_iso(0), "1970-01-01");
    // One second before the epoch belongs to day -1; a division that truncates toward zero would
    // give day 0 and print 1970-01-01.
    EXPECT_EQ(format_data_iso(-1), "1969-12-31");
    EXPECT_EQ(format_data_iso(1796846709), "2026-12-09");
    EXPECT_EQ(format_data_iso(951782400), "2000-02-29");
    EXPECT_EQ(format_data_oggi(0), "01/01/1970");
    // The argument here is days, not seconds: 1796846709 / 86400 gives 20796 and leaves 72309
    // seconds, the 20:05:09 of the timestamp below.
    EXPECT_EQ(format_data_oggi(20796), "09/12/2026");
    EXPECT_EQ(format_timestamp_utc(1796846709), "2026-12-09T20:05:09Z");
    EXPECT_EQ(format_data_pdf("2026-12-09T20:05:09Z"), "D:20261209200509Z");
}

TEST(PdfTesto, a_clock_before_1970_reads_as_zero) {
    using namespace std::chrono;
    {
        ScopedUnixClock before([] { return system_clock::time_point(seconds(-86400 * 400)); });
        EXPECT_EQ(current_unix_time(), 0);
        {
            // The inner override lasts for its own scope; its end brings the outer clock back, so
            // the next reading is 0 again.
            ScopedUnixClock fixed([] { return system_clock::time_point(seconds(1796846709)); });
            EXPECT_EQ(current_unix_time(), 1796846709);
        }
        EXPECT_EQ(current_unix_time(), 0);
    }
    // With both overrides gone, the real time must be read again.
    EXPECT_GT(current_unix_time(), 1700000000);
}

TEST(PdfTesto, xmp_title_is_escaped_and_cleaned) {
    const std::string x = build_xmp_packet("A & B <c> \"d\" 'e'\x01", "2026-01-02T03:04:05Z");
    // The control character is dropped here, not turned into "?" as in page text, and apostrophes
    // stay unescaped.
    EXPECT_NE(x.find(">A &amp; B &lt;c&gt; &quot;d&quot; 'e'</rdf:li>"), std::string::npos) << x;
    EXPECT_EQ(std::count(x.begin(), x.end(), '\n'), 23);
}

TEST(PdfTesto, srgb_profile_is_the_588_byte_v4_display_profile) {
    const std::string icc = srgb_icc_profile();
    ASSERT_EQ(icc.size(), 588u);
    EXPECT_EQ(icc, srgb_icc_profile()) << "reproducible";
    EXPECT_EQ(icc.substr(4, 4), "lcms");
    EXPECT_EQ(icc.substr(36, 4), "acsp");
    EXPECT_EQ(icc.substr(40, 4), "APPL");
    // The year is stored high byte first: 7 * 256 + 234.
    EXPECT_EQ(icc.substr(24, 2), std::string("\x07\xea", 2));  // 2026
}

}  // namespace
