// The quote as a PDF/A document on the contractor's letterhead, with the consumer-law clauses
// that fit the place where the contract is signed.
//
// Owns: `PreventivoStampa`, `RigaPreventivoStampa`, `clausole_preventivo`, `load_logo_image`,
// `join_non_blank` and `draw_preventivo_pdf`.
// Guarantees: (1) the totals are those of the quotes tab: each item's amount in cents, the
// discount and the VAT each rounded to cents, so every printed line adds up; (2) nothing is drawn
// below the bottom limit: items, the closing lines and the clauses move to a new page first;
// (3) a logo that cannot be read or is not of the format its name says is left out, silently;
// (4) the file is written whole by the PDF/A pass, or the target is left as it was.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "db/impresa_profilo.h"

// One printed item: a quote item without its identifiers and position.
struct RigaPreventivoStampa {
    std::optional<std::string> codice;
    std::string descrizione;
    std::optional<std::string> um;
    double qty = 0.0;
    double prezzo = 0.0;
};

// What the layout prints, gathered under the `Db` lock.
struct PreventivoStampa {
    ImpresaProfilo impresa;  // the letterhead; its logo is read by the caller
    std::string numero;      // "" when the quote has none
    std::string data;        // as stored, "" when none
    std::string oggetto;
    std::string cliente;
    std::string premessa;
    std::string condizioni_pagamento;
    std::string note;
    std::vector<RigaPreventivoStampa> righe;
    std::vector<std::string> clausole;  // dictionary keys, see `clausole_preventivo`
    std::string lingua;                 // the project's document language code
    std::int64_t validita_giorni = 0;
    double sconto_pct = 0.0;
    double iva = 0.0;
};

// The clause keys of a contract signed at the premises ("sede") or away from them ("fuori"),
// exact comparison; none for any other place.
std::vector<std::string> clausole_preventivo(std::string_view sede_conclusione,
                                             bool inizio_anticipato);

// The texts that are not blank, untrimmed, joined by "   ·   "; "" when all are blank.
std::string join_non_blank(std::span<const std::string> texts);

// The bytes of the picture at `path`, a regular file of at most `limit` bytes whose bytes are of
// the format its extension names ("png", "webp", "jpg" or "jpeg", any case). Failures: the
// reader's Io error, or Other "immagine non leggibile: " and the reason.
Result<std::string> load_logo_image(const std::filesystem::path& path, std::uintmax_t limit);

// Lays the quote out and writes `out_path` through the PDF/A pass; `logo` is the picture's
// bytes, left out when the writer cannot take them. Failures: the fonts' and `finish_pdf`'s.
Status draw_preventivo_pdf(const PreventivoStampa& stampa, const std::optional<std::string>& logo,
                           const std::filesystem::path& out_path);
