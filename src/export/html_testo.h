// The stored rich-text HTML of an introduction turned into what its documents print: the blocks
// (paragraphs, pictures, tables) that the technical report's documents print too. The PDF and
// the Word file share this one conversion.
//
// Owns: `ImmagineHtml` and `html_to_rel_blocks`.
// Guarantees: (1) it neither fails nor reads anything but its argument; (2) tags never reach the
// text, and neither does the content of script and style elements; (3) texts are handled as
// UTF-8, and only ASCII markup characters are looked at, so a multi-byte character is never
// split.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "export/relazione_blocchi.h"

// A picture as its `img` tag gives it, read as the report's pictures are: `pct` the whole number
// at the start of the inline width (50 when there is none or it is 0); `align` "left" or "right"
// for an inline float to that side, else "center" when the inline margin holds "auto", else
// "left".
struct ImmagineHtml {
    std::string src;  // the `src` attribute as written: "tmel-img://<name>" or a data URL
    double pct = 50;
    std::string align = "left";
};

// The blocks of `html` as the technical report's documents print them: paragraphs ("p", "div",
// "blockquote", "h1".."h6", each "li" of a "ul" as "bullet", of an "ol" as "number", or "letter"
// when its inline list-style-type is "lower-alpha"), each with the style of its tag ("h1", "h2",
// "h3" for "h3".."h6", "note" for the class "rel-note", else "normal"), its inline text-align
// (else its parent's, else "left") and runs bold, italic or underlined under "b"/"strong",
// "i"/"em" and "u"; a "br" ends a paragraph, and a block holding only "br" is one empty
// paragraph; a "table" is one table of its cells' trimmed texts; an `img` is a picture whose
// `data` is its `src` as written. White space runs become one blank, a paragraph is trimmed,
// and one that is blank is left out. The entities &nbsp; &lt; &gt; &quot; &#39; &middot; &amp;
// are decoded in that order, one pass each; script and style elements vanish with their content.
std::vector<RelBlock> html_to_rel_blocks(std::string_view html);
