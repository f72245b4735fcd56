// The blocks a technical report is printed from: the interface turns the stored body into a flat
// list of paragraphs, pictures and tables and sends it with the export; the backend never reads
// the body's HTML for these documents.
//
// Owns: `RelRun`, `RelBlock` and its three kinds, `decode_rel_blocks`, `NumerazioneElenco` and
// `marcatore_elenco`.
// Guarantees: (1) the reader is strict: a value of the wrong JSON type (null included) or an
// unknown `kind` refuses the whole list, and the first bad element ends the reading; (2) a missing
// field takes its default (empty text, false, 0, empty list); keys of the other kinds and unknown
// keys are ignored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/app_error.h"
#include "core/json.h"

struct RelRun {
    std::string text;
    std::string font;    // empty: no font of its own
    double size_pt = 0;  // 0: no size of its own
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

struct RelParagrafo {
    std::string style;  // "normal", "h1", "h2", "h3", "note" …
    std::string align;  // "left", "center", "right", "justify"
    std::string list;   // "", "bullet", "number", "letter"
    std::vector<RelRun> runs;
};

struct RelImmagine {
    std::string data;  // Base64 of the picture (the payload of a data URL)
    double pct = 0;    // width as a percentage of the text width
    std::string align;
};

struct RelTabella {
    std::vector<std::vector<std::string>> rows;
};

using RelBlock = std::variant<RelParagrafo, RelImmagine, RelTabella>;

// The blocks of a JSON array. Failure (Other): the reader's description of the first fault
// ("invalid type: map, expected a sequence", "missing field `kind`", "unknown variant …",
// "invalid type: null, expected f64", …), for `arg_record` to wrap. The texts are moved out of
// `value`, which is left holding empty texts.
Result<std::vector<RelBlock>> decode_rel_blocks(Json& value);

// The numbering of "number" and "letter" paragraphs: `avanza` counts the paragraph of `list` and
// answers its count, 1 when the kind differs from the one counted before; `interrompi` forgets
// the count.
struct NumerazioneElenco {
    std::string tipo;  // "number", "letter" or empty
    std::int64_t conteggio = 0;

    std::int64_t avanza(const std::string& list) {
        conteggio = list == tipo ? conteggio + 1 : 1;
        tipo = list;
        return conteggio;
    }
    void interrompi() {
        tipo.clear();
        conteggio = 0;
    }
};

// The marker of a "number" (the count and `dopo_numero`) or "letter" (the letter of the count,
// a to z and again, and `dopo_lettera`) paragraph.
std::string marcatore_elenco(const std::string& list, std::int64_t conteggio,
                             std::string_view dopo_numero, std::string_view dopo_lettera);
