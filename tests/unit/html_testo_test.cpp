// The conversion of an introduction's HTML into the blocks its documents print, as tables of
// input and output.
#include "export/html_testo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The blocks as one text, joined by "|": a paragraph as "style/align/list:" and its runs (a bold
// run in "*", an italic one in "_", an underlined one in "~"); a picture as "[src pct align]";
// a table as "T{cell,cell;cell}".
std::string html_leggibile(const std::vector<RelBlock>& blocchi) {
    std::string out;
    for (const RelBlock& b : blocchi) {
        if (!out.empty()) out += '|';
        if (const auto* p = std::get_if<RelParagrafo>(&b)) {
            out += p->style + "/" + p->align + "/" + p->list + ":";
            for (const RelRun& r : p->runs) {
                std::string t = r.text;
                if (r.bold) t = "*" + t + "*";
                if (r.italic) t = "_" + t + "_";
                if (r.underline) t = "~" + t + "~";
                out += t;
            }
        } else if (const auto* img = std::get_if<RelImmagine>(&b)) {
            char pct[16];
            std::snprintf(pct, sizeof pct, "%g", img->pct);
            out += "[" + img->data + " " + pct + " " + img->align + "]";
        } else {
            out += "T{";
            const RelTabella& t = std::get<RelTabella>(b);
            for (std::size_t i = 0; i < t.rows.size(); ++i) {
                if (i > 0) out += ';';
                for (std::size_t j = 0; j < t.rows[i].size(); ++j)
                    out += (j > 0 ? "," : "") + t.rows[i][j];
            }
            out += "}";
        }
    }
    return out;
}

struct CasoHtml {
    const char* html;
    const char* atteso;
};

TEST(HtmlTesto, BlocksKeepHeadingsListsTablesAndWhatWasTyped) {
    const CasoHtml casi[] = {
        // paragraphs; an empty one is none, one holding only a line break is a gap
        {"<p>Uno</p><p></p><p><br></p><p>Due &amp; tre</p>",
         "normal/left/:Uno|normal/left/:|normal/left/:Due & tre"},
        // headings by level, a note, alignment inherited and own
        {"<h1>Premessa</h1><h2>A</h2><h4>B</h4><p class=\"x rel-note\">n</p>"
         "<div style=\"text-align: center\"><p>c</p><p style=\"TEXT-ALIGN:right\">d</p></div>",
         "h1/left/:Premessa|h2/left/:A|h3/left/:B|note/left/:n|normal/center/:c|"
         "normal/right/:d"},
        // lists: bullets, numbers, letters, nested ones back to the outer kind
        {"<ul><li>verifica</li><li>pulizia<ol><li>uno</li></ol></li><li>fine</li></ul>"
         "<ol style=\"list-style-type: lower-alpha\"><li>a</li></ol>",
         "normal/left/bullet:verifica|normal/left/bullet:pulizia|normal/left/number:uno|"
         "normal/left/bullet:fine|normal/left/letter:a"},
        // a table of trimmed cells, rows as written
        {"<p>x</p><table><tbody><tr><td> Elemento </td><th>Frequenza</th></tr><tr><td>a<br>b"
         "</td><td></td></tr></tbody></table>y",
         "normal/left/:x|T{Elemento,Frequenza;a b,}|normal/left/:y"},
        // runs: bold, italic, underlined, nested; blanks collapse; a line break ends a paragraph
        {"<p>a <b>grassetto <i>e corsivo</i></b>  <u>sotto</u>\n fine</p>a<BR>b<br/>c",
         "normal/left/:a *grassetto *_*e corsivo*_ ~sotto~ fine|normal/left/:a|normal/left/:b|"
         "normal/left/:c"},
        // script and style vanish with what they hold, in any case; one never closed takes the
        // rest
        {"a<script>window.__pwned=\"x<p>\"</script>b<STYLE type=\"text/css\">p{color:red}"
         "</Style>c",
         "normal/left/:abc"},
        {"a<p>b</p><script>never closed<p>c", "normal/left/:a|normal/left/:b"},
        // entities: "&amp;lt;" ends as "&lt;"; a ">" typed between words is kept
        {"a > b &gt; c &amp;lt; &middot; &nbsp;&quot;q&quot; &#39;s&#39;",
         "normal/left/:a > b > c &lt; \u00B7 \"q\" 's'"},
        // blanks only: nothing; unknown tags vanish; a quoted value may hold ">"
        {"   \n ", ""},
        {"<span class=\"x\" title=\"1 > 0\">a</span><h2 id=1>T</h2><p\n>z<p b",
         "normal/left/:a|h2/left/:T|normal/left/:z"},
        // multi-byte characters survive
        {"<p>perché — ok €</p>", "normal/left/:perché — ok €"},
    };
    for (const CasoHtml& c : casi)
        EXPECT_EQ(html_leggibile(html_to_rel_blocks(c.html)), c.atteso) << c.html;
}

TEST(HtmlTesto, PicturesStandWhereTheyAreWithTheEditorsWidthAndPlace) {
    const CasoHtml casi[] = {
        // as the editor inserts one: 60 % of the text width, a centred block
        {"<p>prima</p><p><img src=\"tmel-img://ab.png\" style=\"width: 60%; display: block; "
         "margin: 8px auto;\"></p><p>dopo</p>",
         "normal/left/:prima|[tmel-img://ab.png 60 center]|normal/left/:dopo"},
        // without a margin "auto" it is on the left; a float puts it on its side
        {"<img src='tmel-img://a.jpg' style=\"width: 60%;\">", "[tmel-img://a.jpg 60 left]"},
        {"<img style=\"float: right; width:30%; margin: 4px auto\" src=x>", "[x 30 right]"},
        {"<IMG SRC=\"y\" STYLE=\"FLOAT:Left;WIDTH:45.7%\"/>", "[y 45 left]"},
        // no width, a width of 0 or one that is no number: 50; pixels are taken as the number
        {"<img src=\"a\">", "[a 50 left]"},
        {"<img src=\"a\" style=\"width: 0%\">", "[a 50 left]"},
        {"<img src=\"a\" style=\"width: auto\">", "[a 50 left]"},
        {"<img src=\"a\" style=\"width: 300px\">", "[a 300 left]"},
        // a picture inside a paragraph splits it; the shapes of an annotated picture may hold ">"
        {"<p>x<img src=\"a\" data-annot='[{\"t\":\"1 > 0\"}]'>y</p>",
         "normal/left/:x|[a 50 left]|normal/left/:y"},
        // a closing img tag is no picture
        {"a</img>b", "normal/left/:ab"},
    };
    for (const CasoHtml& c : casi)
        EXPECT_EQ(html_leggibile(html_to_rel_blocks(c.html)), c.atteso) << c.html;
}

}  // namespace
