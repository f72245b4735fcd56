// Signed envelopes: a document signed as a CAdES envelope (a ".p7m" file, a CMS SignedData
// structure, DER or its Base64 text, as Italian signing tools make them), read from a file that
// comes from outside.
//
// Owns: `kBustaMassima`, `FormaBusta`, `forma_busta_firmata`, `contenuto_busta_firmata`.
// Guarantees: (1) an envelope is told by its first bytes alone, so a file that is none is never
// read whole for it; (2) the content is given only when the envelope holds it (an attached
// signature) and its every signature verifies over it with the certificates it carries: no chain
// of trust is checked (that would say who signed, not what was signed); (3) an envelope that
// cannot be read, a detached one and one whose signature does not verify give no content, never
// an error; (4) nothing but the bytes given is read: no certificate store, no network, no file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/app_error.h"

// The largest envelope read, in bytes: read whole, with its content beside it.
inline constexpr std::size_t kBustaMassima = std::size_t{256} << 20;

enum class FormaBusta { Der, Base64 };

// The form of an envelope whose file begins with `inizio` (its first bytes: 64 are enough);
// none when it does not begin as a signed envelope does.
std::optional<FormaBusta> forma_busta_firmata(std::string_view inizio);

// The content signed in the envelope `busta` (the whole file), when it holds it and its
// signatures verify; none otherwise. Failure (Other): the envelope is larger than
// `kBustaMassima`.
Result<std::optional<std::string>> contenuto_busta_firmata(std::string_view busta);
