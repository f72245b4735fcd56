// Normalised item codes: the forms in which a price-list code is searched.
//
// Owns: `norm_codice`, `codice_senza_zeri`, `minuscole` and `maiuscole`.
// Guarantees: (1) the separators ".", " ", "-", "/" and "_" are dropped and every other
// character is replaced by its full Unicode lower-case mapping, one character at a time (no
// context rules: a final capital sigma gives σ like any other); (2) for ASCII codes the result
// equals the SQL expression of the code columns' triggers, which folds only A to Z; (3) a byte
// that starts no well-formed UTF-8 sequence is kept as it is.
#pragma once

#include <string>
#include <string_view>

// Every character replaced by its full Unicode lower-case mapping (file extensions, codes).
std::string minuscole(std::string_view text);
// Every character replaced by its full Unicode upper-case mapping (ß gives SS).
std::string maiuscole(std::string_view text);

// The normalised code ("" for an empty code): A.01-02 b/3_x gives a0102b3x.
std::string norm_codice(std::string_view code);

// The normalised code without its leading "0" characters: 0012 gives 12, 000 gives "".
std::string_view codice_senza_zeri(std::string_view norm);
