// Replacing every occurrence of one text by another.
//
// Owns: `replace_all`.
// Guarantees: one pass from left to right over the text as it stood: occurrences do not overlap,
// and the text put in is never searched again, so a replacement that contains `from` does not
// loop and a later occurrence made by joining a replacement to what follows is not replaced.
#pragma once

#include <string>
#include <string_view>

// Replaces in `text` every occurrence of `from` (not empty) by `to`, in linear time.
void replace_all(std::string& text, std::string_view from, std::string_view to);
