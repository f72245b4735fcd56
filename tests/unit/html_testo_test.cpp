// The conversion of an introduction's HTML into lines of text and pictures, as tables of input
// and output.
#include "export/html_testo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The pieces as one text: each text piece as it is, each picture as "[src pct align]", pieces
// joined by "|".
std::string leggibile(const std::vector<PezzoHtml>& pezzi) {
    std::string out;
    for (const PezzoHtml& p : pezzi) {
        if (!out.empty()) out += '|';
        if (const auto* t = std::get_if<std::string>(&p)) {
            out += *t;
        } else {
            const ImmagineHtml& img = std::get<ImmagineHtml>(p);
            char pct[16];
            std::snprintf(pct, sizeof pct, "%g", img.pct);
            out += "[" + img.src + " " + pct + " " + img.align + "]";
        }
    }
    return out;
}

struct CasoHtml {
    const char* html;
    const char* atteso;
};

TEST(HtmlTesto, TextBreaksAtBlocksAndKeepsWhatWasTyped) {
    const CasoHtml casi[] = {
        // paragraphs, an empty one, an entity
        {"<p>Uno</p><p></p><p>Due &amp; tre</p>", "Uno\n\nDue & tre"},
        // headings, div blocks and list items each begin a line
        {"<h1>Premessa</h1><div>Il piano.</div><div><ul><li>verifica</li><li>pulizia</li></ul>"
         "</div>",
         "Premessa\n\nIl piano.\n\nverifica\n\npulizia"},
        {"<H3>a</H3>b<BR>c<br/>d<br />e", "a\nb\nc\nd\ne"},
        // table cells are separated by a blank, rows by a line
        {"<table><tbody><tr><td>Elemento</td><td>Frequenza</td></tr><tr><th>a</th><td>b</td>"
         "</tr></tbody></table>",
         "Elemento Frequenza\n\na b"},
        // script and style vanish with what they hold, in any case; one never closed takes the rest
        {"a<script>window.__pwned=\"x<p>\"</script>b<STYLE type=\"text/css\">p{color:red}"
         "</Style>c",
         "abc"},
        {"a<p>b</p><script>never closed<p>c", "a\nb"},
        // a ">" typed between words is kept; "&gt;" gives ">"
        {"a > b &gt; c", "a > b > c"},
        // "&amp;lt;" ends as "&lt;"; the middle dot and the other entities are decoded
        {"&amp;lt; &middot;", "&lt; \u00B7"},
        {"&nbsp;&quot;q&quot; &#39;s&#39;", "\"q\" 's'"},
        // tags only, or blanks only: nothing
        {"<p><br></p>", ""},
        {"   ", ""},
        // lines are trimmed and runs of empty lines become one
        {"<p>  a  </p>\n\n\n<p> b</p>", "a\n\nb"},
        // unknown tags vanish; a name ends at a blank or a slash, not at a line feed
        {"<span class=\"x\">a</span><h2 id=1>T</h2><p\n>z", "a\nT\nz"},
        // a tag never closed runs to the end; a quoted value may hold ">"
        {"a<p b", "a"},
        {"<span title=\"1 > 0\">x</span>", "x"},
        // multi-byte characters survive
        {"<p>perché — ok €</p>", "perché — ok €"},
    };
    for (const CasoHtml& c : casi) EXPECT_EQ(leggibile(html_to_pezzi(c.html)), c.atteso) << c.html;
}

TEST(HtmlTesto, PicturesStandWhereTheyAreWithTheEditorsWidthAndPlace) {
    const CasoHtml casi[] = {
        // as the editor inserts one: 60 % of the text width, a centred block
        {"<p>prima</p><p><img src=\"tmel-img://ab.png\" style=\"width: 60%; display: block; "
         "margin: 8px auto;\"></p><p>dopo</p>",
         "prima|[tmel-img://ab.png 60 center]|dopo"},
        // without a margin "auto" it is on the left; a float puts it on its side
        {"<img src='tmel-img://a.jpg' style=\"width: 60%;\">", "[tmel-img://a.jpg 60 left]"},
        {"<img style=\"float: right; width:30%; margin: 4px auto\" src=x>", "[x 30 right]"},
        {"<IMG SRC=\"y\" STYLE=\"FLOAT:Left;WIDTH:45.7%\"/>", "[y 45 left]"},
        // no width, a width of 0 or one that is no number: 50; pixels are taken as the number
        {"<img src=\"a\">", "[a 50 left]"},
        {"<img src=\"a\" style=\"width: 0%\">", "[a 50 left]"},
        {"<img src=\"a\" style=\"width: auto\">", "[a 50 left]"},
        {"<img src=\"a\" style=\"width: 300px\">", "[a 300 left]"},
        // two pictures in a row, an empty text around them is left out; the shapes of an
        // annotated picture may hold ">"
        {"<p><br></p><img src=\"a\" data-annot='[{\"t\":\"1 > 0\"}]'><img src=\"b\"><p> </p>",
         "[a 50 left]|[b 50 left]"},
        // a picture in a table cell splits the cell's text
        {"<table><tr><td>x</td><td><img src=\"c\"></td><td>y</td></tr></table>", "x|[c 50 left]|y"},
        // a closing img tag is no picture
        {"a</img>b", "ab"},
    };
    for (const CasoHtml& c : casi) EXPECT_EQ(leggibile(html_to_pezzi(c.html)), c.atteso) << c.html;
}

}  // namespace
