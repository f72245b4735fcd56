// The two conversions of an introduction's HTML into plain text, as tables of input and output.
#include "export/html_testo.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Caso {
    const char* html;
    const char* righe;  // html_to_righe
    const char* testo;  // html_to_text
};

const Caso kCasi[] = {
    // paragraphs, an empty one, an entity
    {"<p>Uno</p><p></p><p>Due &amp; tre</p>", "Uno\n\nDue & tre", "Uno\n\nDue & tre\n"},
    // div blocks and list items: lines in the Word form, one run-on line in the PDF
    {"<div>A</div><div>B</div>", "A\n\nB", "AB"},
    {"<ul><li>x</li><li>y</li></ul>", "x\n\ny", "xy"},
    // a line break in capitals breaks only the Word form; the lower-case forms break both
    {"a<BR>b", "a\nb", "ab"},
    {"a<br/>b<br />c<br>d", "a\nb\nc\nd", "a\nb\nc\nd"},
    // a ">" typed between words: kept by the Word form, dropped (spaces kept) by the PDF form
    {"a > b &gt; c", "a > b > c", "a  b > c"},
    // "&amp;lt;" ends as "&lt;" in both; the middle dot only in the Word form
    {"&amp;lt; &middot;", "&lt; \u00B7", "&lt; &middot;"},
    {"&nbsp;&quot;q&quot; &#39;s&#39;", "\"q\" 's'", " \"q\" 's'"},
    // an introduction of tags only
    {"<p><br></p>", "", "\n\n"},
    // lines are trimmed and runs of empty lines become one, in the Word form only
    {"<p>  a  </p>\n\n\n<p> b</p>", "a\n\nb", "  a  \n\n\n\n b\n"},
    // unknown tags vanish; a name ends at a blank or a slash, not at a line feed
    {"<span class=\"x\">a</span><h2 id=1>T</h2><p\n>z", "a\nT\nz", "aTz"},
    {"<img src=\"tmel-img://ab.png\"/>x", "x", "x"},
    // a tag never closed runs to the end
    {"a<p b", "a", "a"},
    // white space and multi-byte characters survive
    {"<p>perché — ok</p>", "perché — ok", "perché — ok\n"},
    {"   ", "", "   "},
};

TEST(HtmlTesto, BothConversionsFollowTheirOwnRules) {
    for (const Caso& c : kCasi) {
        EXPECT_EQ(html_to_righe(c.html), c.righe) << "html_to_righe of " << c.html;
        EXPECT_EQ(html_to_text(c.html), c.testo) << "html_to_text of " << c.html;
    }
}

}  // namespace
