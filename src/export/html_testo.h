// The stored rich-text HTML of an introduction turned into what its documents print: lines of
// plain text and the pictures between them. The PDF and the Word file share this one conversion.
//
// Owns: `ImmagineHtml`, `PezzoHtml` and `html_to_pezzi`.
// Guarantees: (1) it neither fails nor reads anything but its argument; (2) tags never reach the
// text, and neither does the content of script and style elements; (3) texts are handled as
// UTF-8, and only ASCII markup characters are looked at, so a multi-byte character is never
// split.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

// A picture as its `img` tag gives it, read as the report's pictures are: `pct` the whole number
// at the start of the inline width (50 when there is none or it is 0); `align` "left" or "right"
// for an inline float to that side, else "center" when the inline margin holds "auto", else
// "left".
struct ImmagineHtml {
    std::string src;  // the `src` attribute as written: "tmel-img://<name>" or a data URL
    double pct = 50;
    std::string align = "left";
};

// Lines of text (never blank), or one picture.
using PezzoHtml = std::variant<std::string, ImmagineHtml>;

// The pieces of `html`, in order. Text: one line per block, the "p", "br", "li", "h1".."h4",
// "tr" and "div" tags (opening or closing, any case) breaking the line; a table cell ("td", "th")
// starts with a blank; script and style elements vanish with their content; other tags vanish;
// a ">" outside a tag stays; the entities &nbsp; &lt; &gt; &quot; &#39; &middot; &amp; are
// decoded in that order, one pass each; every line is trimmed, a run of empty lines becomes one,
// and each text between two pictures is trimmed as a whole (a blank one is left out). An `img`
// tag ends the text before it and becomes a picture.
std::vector<PezzoHtml> html_to_pezzi(std::string_view html);
