// How a refusal quotes what it refuses.
//
// Owns: `cita`, `elenco_citato`, `kCitazioneMassima`.
// Guarantees: (1) at most `kCitazioneMassima` bytes of the text are quoted, cut at a character
// boundary and followed by "…" when it was longer, so a refusal never echoes a huge argument
// whole; (2) every character that cannot be seen (controls, format characters such as U+FEFF or
// U+200B, default-ignorable ones, separators other than the plain blank, unassigned and private
// code points) is written as its code, "U+FEFF", so the user can tell what was refused; (3) a byte
// that starts no well-formed UTF-8 sequence is written as "\xNN".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t kCitazioneMassima = 200;

// `text` as a refusal shows it (without the quotation marks, which are the refusal's own).
std::string cita(std::string_view text, std::size_t max_bytes = kCitazioneMassima);

// A list a refusal names: `voci` joined by `separatore`, as many whole as fit in `max_bytes`
// with the tail, then "e altri N" for those left out (the first is always named, cut by `cita`
// when it alone is too long), so that a refusal stays short however many things it names.
std::string elenco_citato(const std::vector<std::string>& voci, std::string_view separatore,
                          std::size_t max_bytes = kCitazioneMassima);
