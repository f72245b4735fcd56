// The analysis answer of a price-list import: counts over every parsed item and the first few
// of them, and the JSON forms of both.
//
// Owns: `ImportPreview`, `build_import_preview`, the JSON forms of `VoceImportata` and
// `ImportPreview`, and `campi_voce_json`, the item fields every JSON form of an item shares.
// Guarantees: (1) the counts cover every item given, only the sample is cut; (2) the sample
// keeps the items' order, valid and invalid alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "db/records_prezzari.h"

// How many items an analysis sends back, whatever the size of the price list.
inline constexpr std::size_t kCampioneAnteprimaImport = 40;

// The answer of an import analysis; `invalid` is `total` minus `valid`.
struct ImportPreview {
    std::size_t total = 0;
    std::size_t valid = 0;
    std::size_t invalid = 0;
    // The items whose price text ends in the other decimal mark; only the sheet analysis counts
    // them, so only it answers the key.
    std::optional<std::size_t> prezzi_dubbi;
    std::vector<VoceImportata> sample;
};

// The counts of `items` and their first `kCampioneAnteprimaImport`, in order.
ImportPreview build_import_preview(std::vector<VoceImportata> items);

// {"codice","descrizione","um","prezzo","capitolo","incidenzaMdo","introduzione","tol","valid",
//  "error"}; a non-finite number is null.
void append_json(std::string& out, const VoceImportata& v);

// {"total","valid","invalid","prezziDubbi" (when counted),"sample"}.
void append_json(std::string& out, const ImportPreview& preview);

// Writes the fields an item has alike whether it is stored (`VocePrezzo`) or only read from a
// file (`VoceImportata`): "codice","descrizione","um","prezzo","capitolo","incidenzaMdo",
// "introduzione","tol", in this order, so the page reads both with one shape.
template <typename Voce>
JsonObjectWriter& campi_voce_json(JsonObjectWriter& w, const Voce& v) {
    std::optional<std::int64_t> tol;
    if (v.tol) tol = *v.tol;
    return w.opt_text("codice", v.codice)
        .text("descrizione", v.descrizione)
        .opt_text("um", v.um)
        .number("prezzo", v.prezzo)
        .opt_text("capitolo", v.capitolo)
        .number("incidenzaMdo", v.incidenza_mdo)
        .opt_text("introduzione", v.introduzione)
        .opt_integer("tol", tol);
}
