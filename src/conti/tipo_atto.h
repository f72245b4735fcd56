// The fixed Italian titles of the works-direction act kinds.
//
// Owns: `titolo_tipo_atto`.
// Guarantees: a kind outside the table (also the RUP's own kinds and the submission and
// additional acts) is titled by its own text, so an act never prints without a title unless its
// kind is empty.
#pragma once

#include <string>
#include <string_view>

// The title printed for an act of kind `tipo` (the `tipo` column of `dl_atti`); exact,
// case-sensitive comparison.
std::string titolo_tipo_atto(std::string_view tipo);
