// The stored rich-text HTML of an introduction turned into plain text for a document. The two
// conversions differ on purpose, and each caller relies on its own rules.
//
// Owns: `html_to_righe` (the Word documents' form) and `html_to_text` (the PDF form).
// Guarantees: (1) neither fails nor reads anything but its argument; (2) tags never reach the
// output, pictures included; (3) texts are handled as UTF-8, and only ASCII markup characters are
// looked at, so a multi-byte character is never split.
#pragma once

#include <string>
#include <string_view>

// One line per block: "p", "br", "li", "h1".."h4", "tr" and "div" tags (opening or closing, any
// case) break the line; other tags vanish; a ">" outside a tag stays; the entities &nbsp; &lt;
// &gt; &quot; &#39; &middot; &amp; are decoded in that order, one pass each; every line is
// trimmed, a run of empty lines becomes one, and the whole is trimmed.
std::string html_to_righe(std::string_view html);

// Only "</p>", "<br>", "<br/>" and "<br />" (exactly so written) break the line; every other
// tag vanishes, as does any ">" and everything after a "<" never closed; the entities &nbsp;
// &lt; &gt; &#39; &quot; &amp; are decoded in that order, one pass each; nothing is trimmed and
// empty lines stay.
std::string html_to_text(std::string_view html);
