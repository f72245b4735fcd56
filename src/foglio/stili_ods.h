// Which cell styles of an OpenDocument spreadsheet make a cell stand out, as a chapter's title is
// printed: a bold font or a filled background, said by the style or by a style it derives from.
//
// Owns: `StiliOds`, `leggi_stili_ods`, `inizio_stile_ods`, `fine_stile_ods`, `evidenziati_ods`.
// Guarantees: (1) only cell styles are read ("table-cell"), from the named ones ("styles.xml")
// and the automatic ones before a document's tables, and whether a text or paragraph style
// sets a bold font (a cell's text bold in part); (2) a style says only what it sets: what it
// leaves unsaid comes from its parent, up to 32 parents deep, so a loop of parents ends; (3) a
// style the file does not define, or one past what is kept, reads as a plain one; (4) what is
// kept is bounded whatever the file declares: at most `kStiliTenuti` styles and 4 MiB of their
// names, a name or parent longer than 256 bytes leaving its style plain.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "foglio/zip_membri.h"

struct StiliOds {
    struct Stile {
        std::string genitore;
        std::optional<bool> grassetto, pieno;  // none: as its parent says
    };
    std::map<std::string, Stile, std::less<>> stili;
    std::size_t byte = 0;  // the names kept
    // The cell style being read, while its properties come.
    Stile* corrente = nullptr;
    // The text and paragraph styles that set a bold font (a span or a paragraph of a cell), and
    // the one being read.
    std::map<std::string, bool, std::less<>> testo;
    bool* corrente_testo = nullptr;
};

// Whether the text or paragraph style `name` of `automatici` or `nominati` sets a bold font.
bool testo_grassetto_ods(const StiliOds& automatici, const StiliOds& nominati,
                         std::string_view name);

// Takes a start tag (its expanded name) of a list of styles; tags other than a cell style's and
// its properties are passed over.
void inizio_stile_ods(StiliOds& stili, std::string_view name, const char** attributes);

// Takes an end tag: the end of a style closes it.
void fine_stile_ods(StiliOds& stili, std::string_view name);

// The named cell styles of the part `part` ("styles.xml"). Failures: those of an XML part.
Result<StiliOds> leggi_stili_ods(ArchivioZip& archive, std::string_view part);

// The names of the styles of `automatici` and `nominati` (automatic ones first, named ones next)
// that make a cell stand out, sorted: looked up with `std::ranges::binary_search`.
std::vector<std::string> evidenziati_ods(const StiliOds& automatici, const StiliOds& nominati);
