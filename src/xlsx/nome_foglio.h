// The name of a worksheet made from a user's text, such that the spreadsheet format accepts it
// and no two sheets of a workbook clash.
//
// Owns: `nome_foglio_xlsx`.
// Guarantees: (1) the name has 1 to 31 characters, none of [ ] : * ? / \, no apostrophe at its
// start or end, and no XML-forbidden character; (2) it clashes with none of `usati` under full
// Unicode case folding (the spreadsheet application compares names that way and takes a
// workbook with two such names for damaged), so the writer never refuses it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The sheet name for `testo`: the seven forbidden characters removed, the first 31 characters
// kept, apostrophes dropped from both ends; `riserva` when nothing but white space is left. A
// name that clashes with one of `usati` takes " (2)", " (3)" … after its first 31 − suffix
// characters until it clashes with none. The caller adds the result to `usati`.
std::string nome_foglio_xlsx(std::string_view testo, std::string_view riserva,
                             const std::vector<std::string>& usati);
