// Price codes in the narrow first column of the PDF tables: at most 14 characters a line,
// broken preferably after the dots that separate a code's levels.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t kCaratteriCodice = 14;

// The lines of the trimmed code: none for an absent or blank code, the code itself when it has
// at most 14 characters, else its pieces (each ending after a ".") joined greedily while a line
// stays within 14 characters, and any longer line cut into 14-character chunks. Characters are
// Unicode scalar values; blanks inside the code stay.
std::vector<std::string> wrap_codice_pdf(std::optional<std::string_view> codice);
