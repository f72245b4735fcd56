/*
 * Opens an XLSX package, finds its sheets through the workbook part and its relationships, and
 * turns the XML of the chosen sheets into cells. Control goes from `leggi_xlsx`, which lists the
 * sheets and loads the styles, through `leggi_foglio_opc`, which reads the shared strings at the
 * first sheet that needs them, down to `leggi_celle`, whose XML handlers build up one cell at a
 * time and hand it over at its closing tag. Merged ranges follow the cells in a sheet, so the set
 * `unite` filled by a first reading serves what comes after it. The XLSB reader shares the
 * functions for relationships and for reading one sheet.
 */
#include "foglio/xlsx_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <utility>

#include "foglio/griglia_foglio.h"
#include "foglio/stili_cartella.h"
#include "foglio/xml_flusso.h"
#include "text/citazione.h"
#include "text/utf8.h"
#include "text/white_space.h"

namespace {

// The attribute whose local name is `local` and which has a prefix (r:id), or null.
const char* attributo_qualificato(const char** attributes, std::string_view local) {
    // The array alternates names and values and ends with a null name, hence the step of two. The
    // colon test keeps a longer name that merely ends in `local` from matching: for "id", "r:id"
    // matches, "grid" and a bare "id" do not.
    for (const char** a = attributes; *a != nullptr; a += 2) {
        const std::string_view name(*a);
        if (name.size() > local.size() && name.ends_with(local) &&
            name[name.size() - local.size() - 1] == ':')
            return a[1];
    }
    return nullptr;
}

bool hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Excel writes characters that XML cannot hold as "_xHHHH_" (and a literal "_x" as "_x005F_").
// Decoded in place, since a decoded character is never longer than its escape; gives the new
// size.
std::size_t decodifica_escape_ooxml(char* text, std::size_t size) {
    const std::string_view view(text, size);
    // Most texts hold no escape and leave here untouched. Otherwise the bytes before the first
    // "_x" are already in place, so both positions start there.
    std::size_t at = view.find("_x");
    if (at == std::string_view::npos) return size;
    std::size_t out = at;
    while (at < size) {
        // The length test comes first, so the six bytes after `at` are read only when they exist.
        // Anything that is not a full escape is copied byte by byte.
        if (at + 7 <= size && text[at] == '_' && text[at + 1] == 'x' && hex(text[at + 2]) &&
            hex(text[at + 3]) && hex(text[at + 4]) && hex(text[at + 5]) && text[at + 6] == '_') {
            unsigned code = 0;
            std::from_chars(text + at + 2, text + at + 6, code, 16);
            std::string utf8;
            append_utf8(utf8, static_cast<char32_t>(code));
            // `out` never passes `at`, so writing here cannot overwrite bytes still to be read.
            // What is written is not looked at again: "_x005F_x0041_" gives "_" and then copies
            // "x0041_", leaving the literal text "_x0041_" rather than "A".
            std::memcpy(text + out, utf8.data(), utf8.size());
            out += utf8.size();
            at += 7;
        } else {
            text[out++] = text[at++];
        }
    }
    // The bytes from here to the old size are leftovers, so the caller must cut the text to this
    // size.
    return out;
}

void decodifica_escape_ooxml(std::string& text) {
    text.resize(decodifica_escape_ooxml(text.data(), text.size()));
}

// Whether a rich text is bold where its first words are: its first run with something written
// is bold (<r><rPr><b/></rPr><t>…</t></r>). A text in no run is plain.
struct GrassettoInTesta {
    // `deciso` latches at the first text that is not blank, and later runs no longer change the
    // answer. The state belongs to one text and must be reset before the next.
    bool in_run = false, run_grassetto = false, deciso = false, grassetto = false;
    void apre(std::string_view local, const char** attributes) {
        if (local == "r") {
            in_run = true;
            // Bold does not carry over from one run to the next; each must state it again.
            run_grassetto = false;
        } else if (local == "b" && in_run) {
            const char* v = attributo(attributes, "val");
            const std::string_view val = v != nullptr ? v : "";
            // The element alone, <b/>, means bold; only an explicit "0" or "false" turns it off.
            run_grassetto = val != "0" && val != "false";
        }
    }
    void chiude_run() { in_run = false; }
    void testo(std::string_view text) {
        // Blank pieces decide nothing: a bold run of spaces followed by a plain "Totale" gives a
        // plain text.
        if (deciso || trim_white_space(text).empty()) return;
        deciso = true;
        grassetto = in_run && run_grassetto;
    }
};

// The pieces of a text go straight into the table's open entry, and </si> closes it. Cells refer
// to a text by its position, so the entries must keep the order and the number of the <si>
// elements.
Result<TestiCondivisi> leggi_testi_condivisi(ArchivioZip& archive, std::string_view part,
                                             const LimitiFoglio& limiti) {
    TestiCondivisi sst;
    sst.max_testo = limiti.max_testo;
    sst.max_memoria = limiti.max_memoria;
    bool in_si = false, in_t = false;
    int phonetic = 0;  // inside <rPh>: the reading aid of East Asian texts, not the text
    GrassettoInTesta grassetto;
    GestoreXml g;
    g.start = [&](std::string_view name, const char** attributes) -> Status {
        const std::string_view local = nome_locale(name);
        if (local == "si") {
            in_si = true;
            grassetto = {};
        } else if (local == "rPh") {
            ++phonetic;
        } else if (local == "t") {
            // A <t> counts only inside an <si> and outside phonetic data; otherwise the reading
            // aid would be joined to the text.
            in_t = in_si && phonetic == 0;
        } else if (in_si) {
            grassetto.apre(local, attributes);
        }
        return {};
    };
    g.end = [&](std::string_view name) -> Status {
        const std::string_view local = nome_locale(name);
        if (local == "t") {
            in_t = false;
        } else if (local == "rPh") {
            --phonetic;
        } else if (local == "r") {
            grassetto.chiude_run();
        } else if (local == "si" && in_si) {
            in_si = false;
            // The mark is set while the entry is still open, before `chiudi` ends it, in the same
            // order as the XLSB reader, which marks before it adds.
            if (grassetto.grassetto) sst.segna_grassetto();
            // The text is already in place: decoded there, then closed as one entry.
            if (sst.aperto_size() > 0)
                sst.accorcia(decodifica_escape_ooxml(sst.aperto(), sst.aperto_size()));
            // An <si> without text is closed as an entry too: skipping it would shift the index of
            // the texts after it, and cells would show their neighbour's text.
            TRY(sst.chiudi());
        }
        return {};
    };
    g.text = [&](std::string_view text) -> Status {
        // Text between elements, such as the line breaks of an indented part, is not content.
        if (!in_t) return {};
        grassetto.testo(text);
        // A text still being read is stopped as soon as the table passes the budget.
        return sst.aggiungi(text);
    };
    TRY(analizza_parte_xml(archive, part, g, NomiXml::ComeScritti));
    return sst;
}

// `from_chars` takes no leading plus, so one is removed first. The whole text must be a number:
// "1.5E3" gives 1500, while "12abc" and a value beyond the range of a double give nothing.
std::optional<double> numero(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    double x = 0;
    const auto done = std::from_chars(text.data(), text.data() + text.size(), x);
    if (done.ec != std::errc() || done.ptr != text.data() + text.size()) return std::nullopt;
    return x;
}

// Only plain digits pass: a sign, a surrounding space, an empty text or a value over 64 bits gives
// nothing. Callers whose text may carry white space trim it first.
std::optional<std::uint64_t> intero(std::string_view text) {
    std::uint64_t x = 0;
    const auto done = std::from_chars(text.data(), text.data() + text.size(), x);
    if (done.ec != std::errc() || done.ptr != text.data() + text.size() || text.empty())
        return std::nullopt;
    return x;
}

// An XML boolean attribute: "1" or "true".
bool vero(const char* value) {
    if (value == nullptr) return false;
    const std::string_view v = trim_white_space(value);
    return v == "1" || v == "true";
}

// For callers that treat a missing attribute and an empty one alike; the view points into the
// parser's attributes and must not be kept after the handler returns.
std::string_view attributo_o_vuoto(const char** attributes, std::string_view name) {
    const char* value = attributo(attributes, name);
    return value ? std::string_view(value) : std::string_view();
}

enum class TipoCella { Numero, Condiviso, Formula, InLinea, Booleano, Errore, Data };

// A missing or unknown type is read as a number, so a value of an unknown type that is not numeric
// makes the sheet fail instead of passing as text.
TipoCella tipo_cella(const char* t) {
    if (t == nullptr) return TipoCella::Numero;
    const std::string_view v(t);
    if (v == "s") return TipoCella::Condiviso;
    if (v == "str") return TipoCella::Formula;
    if (v == "inlineStr") return TipoCella::InLinea;
    if (v == "b") return TipoCella::Booleano;
    if (v == "e") return TipoCella::Errore;
    if (v == "d") return TipoCella::Data;
    return TipoCella::Numero;
}

// Reads the cells of one worksheet part into `raccolta`; `stili` are the workbook's cell styles.
// The merged ranges come after the cells: a first reading gathers them into `unite` (when it is
// empty), so that the rows whose text stands over several columns are marked when the cells are
// gathered again, from what the first reading wrote down or by a second one.
Status leggi_celle(ArchivioZip& archive, std::string_view part, const TestiCondivisi& sst,
                   const std::vector<StileCella>& stili, std::optional<CelleUnite>& unite,
                   RaccoltaCelle& raccolta) {
    CelleUnite raccolte;
    // False for the whole of a first reading, since `unite` is filled only at its end.
    const auto unita = [&](const PosizioneCella& p) {
        return unite && prima_di_unione(*unite, p.row, p.col);
    };
    // Both count from zero. `next_col` is where a cell without a reference goes: one past the
    // previous cell, or the start of the row.
    std::uint64_t row = 0, next_col = 0;
    bool any_row = false, in_data = false;  // rows and cells count only inside <sheetData>
    // The cell being read.
    bool in_cell = false, in_v = false, has_v = false, in_is = false, in_t = false;
    bool has_f = false;
    int phonetic = 0;
    PosizioneCella at;
    TipoCella tipo = TipoCella::Numero;
    StileCella stile;
    std::string value;          // <v> text, or the inline string; reused for every cell
    GrassettoInTesta in_linea;  // an inline rich text bold where its first words are

    auto riferimento = [](std::string_view ref) -> Result<PosizioneCella> {
        if (auto pos = indice_colonna_riga(ref)) return *pos;
        return fail(AppError::other("riferimento di cella non valido '" + cita(ref) + "'"));
    };
    // Runs at </c>, when the value, the formula and the inline text have all been seen, so their
    // order within the cell does not matter.
    auto fine_cella = [&]() -> Status {
        // A formula written by a program that never computed it: said as such, never empty
        // (some write no value, some an empty one).
        const bool senza_valore =
            !has_v || (tipo == TipoCella::Numero && trim_white_space(value).empty());
        // The two types differ on an empty <v>: for a number it means the formula was never
        // computed, while for a formula's string it is a legitimate empty result and goes on to
        // the switch below.
        if (has_f && senza_valore && (tipo == TipoCella::Numero || tipo == TipoCella::Formula))
            return aggiungi_cella(raccolta, at.row, at.col, FormulaSenzaValore{});
        switch (tipo) {
            case TipoCella::Numero: {
                const std::string_view v = trim_white_space(value);
                if (v.empty()) return {};  // a styled cell without a value
                const auto x = numero(v);
                if (!x) return fail(AppError::other("numero non valido '" + cita(value) + "'"));
                return aggiungi_cella(raccolta, at.row, at.col, NumeroCella(*x, stile.decimali));
            }
            case TipoCella::Condiviso: {
                // Without a <v> there is no index to look up, so the cell counts as empty; an
                // index that is malformed or past the table is an error instead.
                if (!has_v) return {};
                const auto index = intero(trim_white_space(value));
                const auto text = index ? sst.at(*index) : std::nullopt;
                if (!text)
                    return fail(
                        AppError::other("testo condiviso inesistente '" + cita(value) + "'"));
                // The table outlives the sheet's handing over: written down where it lies.
                return aggiungi_cella(raccolta, at.row, at.col, cella_testo_foglio(*text), 1,
                                      stile.evidenziato || unita(at) || sst.grassetto(*index), true,
                                      trim_white_space(*text));
            }
            case TipoCella::Booleano:
                if (!has_v) return {};
                return aggiungi_cella(
                    raccolta, at.row, at.col,
                    std::string(trim_white_space(value) == "1" ? "true" : "false"));
            case TipoCella::Data:
                if (!has_v) return {};
                // A date cell of this type already holds text, so it is delivered as written and
                // gets no decimals from the style. It is copied because `value` is reused for the
                // next cell.
                return aggiungi_cella(raccolta, at.row, at.col, std::string(value));
            case TipoCella::Formula:
            case TipoCella::Errore:
                if (!has_v) return {};
                return aggiungi_cella(raccolta, at.row, at.col, cella_testo_foglio(value));
            case TipoCella::InLinea:
                // Decoded only now that the text is whole: the parser may deliver it in pieces,
                // and an escape split between two of them would be missed.
                decodifica_escape_ooxml(value);
                return aggiungi_cella(raccolta, at.row, at.col, cella_testo_foglio(value), 1,
                                      stile.evidenziato || unita(at) || in_linea.grassetto, true);
        }
        return {};
    };

    GestoreXml g;
    g.start = [&](std::string_view name, const char** attributes) -> Status {
        const std::string_view local = nome_locale(name);
        if (local == "sheetData") in_data = true;
        // The columns' widths and states come before the cells.
        if (local == "col" && !in_data && vero(attributo(attributes, "hidden"))) {
            const auto min = intero(attributo_o_vuoto(attributes, "min"));
            const auto max = intero(attributo_o_vuoto(attributes, "max"));
            // Columns count from one in the file, both ends included: min 3 and max 5 hide columns
            // 2 to 4 counted from zero. The test for zero keeps the subtraction from wrapping
            // round to a huge column; a malformed range hides nothing.
            if (min && max && *min > 0 && *max >= *min)
                TRY(nascondi_colonne(raccolta, *min - 1, *max - 1));
            return {};
        }
        if (local == "mergeCell" && !in_data && !unite) {
            const std::string_view ref = attributo_o_vuoto(attributes, "ref");
            const std::size_t colon = ref.find(':');
            if (colon == std::string_view::npos) return {};
            const auto da = indice_colonna_riga(ref.substr(0, colon));
            const auto a = indice_colonna_riga(ref.substr(colon + 1));
            // "B2:D2" is recorded as row 1, columns 1 to 3. A reference that cannot be read is
            // passed over, since it affects only emphasis and not the values.
            if (da && a) aggiungi_unione(raccolte, da->row, da->col, a->col);
            return {};
        }
        if (!in_data) return {};
        if (local == "c") {
            const char* ref = attributo(attributes, "r");
            if (ref != nullptr) {
                // A reference written on the cell wins over the running position, and the next
                // cell without one continues from its column: after "C5" comes column 3, counted
                // from zero. `row` itself is left alone.
                at = TRY(riferimento(ref));
            } else {
                at = {row, next_col};
            }
            next_col = at.col + 1;
            tipo = tipo_cella(attributo(attributes, "t"));
            const auto s = intero(attributo_o_vuoto(attributes, "s"));
            // A missing or out of range style index falls back to the default style, so a damaged
            // style does not cost the cell its value.
            stile = s && *s < stili.size() ? stili[*s] : StileCella{};
            in_cell = true;
            // Every per-cell flag and buffer is reset at the opening tag; one left over would give
            // this cell the formula or the text of the previous one.
            has_v = has_f = in_is = in_t = false;
            phonetic = 0;
            value.clear();
            in_linea = {};
        } else if (local == "row") {
            const char* r = attributo(attributes, "r");
            const auto n = r ? intero(r) : std::nullopt;
            if (r != nullptr && (!n || *n == 0))
                return fail(AppError::other("numero di riga non valido '" + cita(r) + "'"));
            // A row without a number follows the previous one. `any_row` tells the first row,
            // which is 0, from one that comes after row 0.
            row = n ? *n - 1 : (any_row ? row + 1 : 0);
            any_row = true;
            next_col = 0;
            if (vero(attributo(attributes, "hidden"))) TRY(nascondi_righe(raccolta, row, row));
        } else if (!in_cell) {
            return {};
        } else if (local == "v") {
            in_v = has_v = true;
        } else if (local == "f") {
            has_f = true;
        } else if (local == "is") {
            in_is = true;
        } else if (local == "rPh") {
            ++phonetic;
        } else if (local == "t") {
            // Both <v> and the inline <t> feed the same `value`; phonetic text is kept out here as
            // in the shared strings.
            in_t = in_is && phonetic == 0;
        } else if (in_is) {
            in_linea.apre(local, attributes);
        }
        return {};
    };
    g.end = [&](std::string_view name) -> Status {
        const std::string_view local = nome_locale(name);
        if (local == "sheetData") in_data = false;
        if (!in_cell) return {};
        if (local == "c") {
            in_cell = false;
            return fine_cella();
        }
        if (local == "v")
            in_v = false;
        else if (local == "t")
            in_t = false;
        else if (local == "rPh")
            --phonetic;
        else if (local == "is")
            in_is = false;
        else if (local == "r" && in_is)
            in_linea.chiude_run();
        return {};
    };
    g.text = [&](std::string_view text) -> Status {
        if (!in_v && !in_t) return {};
        if (in_t) in_linea.testo(text);
        // A text still being read is stopped as soon as it would pass what is left of the budget.
        const std::size_t left = raccolta.max_testo - std::min(raccolta.max_testo, raccolta.testo);
        if (value.size() + text.size() > left) return fail(troppo_testo());
        if (!memoria_basta(raccolta, 2 * (value.size() + text.size())))
            return fail(troppa_memoria());
        value += text;
        return {};
    };
    TRY(analizza_parte_xml(archive, part, g, NomiXml::ComeScritti));
    // Filled only after the whole part was read, and sorted because the lookups are binary
    // searches. A sheet without merged ranges leaves an empty set, not a missing one, so a second
    // reading does not gather them again.
    if (!unite) {
        std::ranges::sort(raccolte);
        unite = std::move(raccolte);
    }
    return {};
}

// `part` stays empty when no relationship carries the sheet's id; that is reported when the sheet
// is read, so the other sheets remain readable.
struct FoglioOpc {
    std::string name;
    std::string part;
    bool nascosto = false;  // "hidden" or "veryHidden"
};

}  // namespace

Result<std::vector<RelazioneOpc>> leggi_relazioni(ArchivioZip& archive, std::string_view source) {
    const std::size_t slash = source.rfind('/');
    const std::string folder =
        slash == std::string_view::npos ? "" : std::string(source.substr(0, slash + 1));
    const std::string name =
        std::string(slash == std::string_view::npos ? source : source.substr(slash + 1));
    // For "xl/workbook.xml" this is "xl/_rels/workbook.xml.rels"; for the empty source, the
    // package itself, it is "_rels/.rels".
    const std::string rels = folder + "_rels/" + name + ".rels";
    std::vector<RelazioneOpc> out;
    // A part without a relationships file simply has none: an empty list, not a failure.
    if (!ha_membro(archive, rels)) return out;
    GestoreXml g;
    g.start = [&](std::string_view tag, const char** attributes) -> Status {
        if (nome_locale(tag) != "Relationship") return {};
        const char* mode = attributo(attributes, "TargetMode");
        // An external target lies outside the package, so it must not be resolved to a member's
        // path.
        if (mode != nullptr && std::string_view(mode) == "External") return {};
        const char* id = attributo(attributes, "Id");
        const char* type = attributo(attributes, "Type");
        const char* target = attributo(attributes, "Target");
        if (id == nullptr || type == nullptr || target == nullptr) return {};
        const std::string_view t(type);
        // Only the last segment of the type's URI is kept, "styles" or "sharedStrings", so callers
        // compare short names whatever the namespace before it. Without a slash, `npos + 1` wraps
        // to 0 and the whole type is kept.
        out.push_back(
            {id, std::string(t.substr(t.rfind('/') + 1)), percorso_relativo(source, target)});
        return {};
    };
    TRY(analizza_parte_xml(archive, rels, g, NomiXml::ComeScritti));
    return out;
}

// The first relationship of the package that names the main document wins; `fallback` serves a
// package that declares none.
Result<std::string> parte_cartella(ArchivioZip& archive, std::string_view fallback) {
    for (const RelazioneOpc& r : TRY(leggi_relazioni(archive, "")))
        if (r.type == "officeDocument") return r.target;
    return std::string(fallback);
}

Result<GrigliaFoglio> leggi_foglio_opc(ArchivioZip& archive, const std::string& part,
                                       const std::string& sst_part, std::optional<TestiOpc>& testi,
                                       const LimitiFoglio& limiti,
                                       const LettoreTestiOpc& leggi_testi,
                                       const LettoreCelleOpc& leggi_celle,
                                       const ApreUnione& unita) {
    // The caller keeps `testi` from sheet to sheet, so the table is read once. It is set only
    // after a complete reading: a failure leaves it empty, and the next sheet tries again.
    if (!testi) {
        TestiOpc letti;
        if (!sst_part.empty() && ha_membro(archive, sst_part)) {
            const std::uint64_t prima = archive.inflated;
            // The table never holds more than its part inflates (four bytes an entry, each
            // written in more) and a block: it is within its own share of the budget.
            LimitiFoglio per_testi = limiti;
            per_testi.max_memoria = SIZE_MAX;
            letti.sst = TRY(leggi_testi(archive, sst_part, per_testi));
            // The bytes this table took to inflate, measured as a difference because the counter
            // runs over the whole archive; the sheet's memory budget below grows with them.
            letti.letti = archive.inflated - prima;
        }
        testi = std::move(letti);
    }
    const TestiCondivisi& sst = testi->sst;
    LimitiFoglio per_foglio = limiti;
    // SIZE_MAX stands for no limit and is left as it is. Otherwise the budget grows by twice the
    // bytes the table inflated: 100 with 30 inflated becomes 160. The cap at SIZE_MAX - 1 prevents
    // both overflow and a sum that would read as no limit.
    if (per_foglio.max_memoria != SIZE_MAX)
        per_foglio.max_memoria +=
            std::min<std::uint64_t>(2 * testi->letti, SIZE_MAX - 1 - per_foglio.max_memoria);
    // A sheet read twice is inflated twice: each reading counts as the first. The sheets read
    // before it stay counted against the decompression limit, once each.
    const std::uint64_t inflated = archive.inflated;
    return raccogli_foglio(
        per_foglio, sst.testo(), sst.memoria(),
        [&](RaccoltaCelle& raccolta) {
            // Must come before the reading starts. The collector also gets a pointer to the live
            // counter and its starting value, from which the bytes inflated by this reading can be
            // told.
            archive.inflated = inflated;
            raccolta.letti = &archive.inflated;
            raccolta.letti_da = inflated;
            return leggi_celle(archive, part, sst, raccolta);
        },
        unita);
}

// Letters are digits in base 26 counted from one: "AB12" gives 1 * 26 + 2 = 28, so column 27 and
// row 11 counted from zero. Small letters are accepted; "$A$1", "A", "12" and "A0" are refused.
std::optional<PosizioneCella> indice_colonna_riga(std::string_view ref) {
    std::size_t at = 0;
    std::uint64_t col = 0;
    // At most seven letters and ten digits are read, which keeps both sums far from overflowing 64
    // bits. Anything longer is refused: an eighth letter fails as a digit, and an eleventh digit
    // leaves the text unfinished.
    for (; at < ref.size() && at < 7; ++at) {
        char c = ref[at];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z') break;
        col = col * 26 + static_cast<std::uint64_t>(c - 'A' + 1);
    }
    if (at == 0) return std::nullopt;
    std::uint64_t row = 0;
    std::size_t digits = 0;
    for (; at < ref.size() && digits < 10; ++at, ++digits) {
        if (ref[at] < '0' || ref[at] > '9') return std::nullopt;
        row = row * 10 + static_cast<std::uint64_t>(ref[at] - '0');
    }
    if (at != ref.size() || digits == 0 || row == 0) return std::nullopt;
    return PosizioneCella{row - 1, col - 1};
}

Status leggi_xlsx(const FileCartella& file, const FogliDaLeggere& fogli, const LimitiFoglio& limiti,
                  const FoglioConsegnato& consegna) {
    ArchivioZip archive = TRY(in_apertura(apri_zip(file)));
    std::vector<FoglioOpc> parti;
    std::string sst_part, stili_part;
    std::vector<StileCella> stili;
    {
        // The opening steps run in one lambda so that a failure in any of them passes through
        // `errore_apertura` at a single point, apart from the failures of single sheets.
        auto opened = [&]() -> Status {
            const std::string workbook = TRY(parte_cartella(archive, "xl/workbook.xml"));
            // The main part's extension tells the two formats apart before any XML is parsed, so a
            // binary workbook gets a clear reason instead of a parser error.
            if (workbook.ends_with(".bin"))
                return fail(AppError::other("la cartella è in formato XLSB, non XLSX"));
            struct Elencato {
                std::string name, id;
                bool nascosto = false;
            };
            std::vector<Elencato> listed;
            GestoreXml g;
            g.start = [&](std::string_view tag, const char** attributes) -> Status {
                if (nome_locale(tag) != "sheet") return {};
                const char* name = attributo(attributes, "name");
                const char* id = attributo_qualificato(attributes, "id");
                const std::string_view state = attributo_o_vuoto(attributes, "state");
                // A sheet without a name is not listed; one without an id is, and fails only if it
                // is read.
                if (name != nullptr)
                    listed.push_back(
                        {name, id ? id : "", state == "hidden" || state == "veryHidden"});
                return {};
            };
            TRY(analizza_parte_xml(archive, workbook, g, NomiXml::ComeScritti));
            const std::vector<RelazioneOpc> rels = TRY(leggi_relazioni(archive, workbook));
            for (const RelazioneOpc& r : rels) {
                if (r.type == "sharedStrings") sst_part = r.target;
                if (r.type == "styles") stili_part = r.target;
            }
            for (Elencato& e : listed) {
                std::string part;
                for (const RelazioneOpc& r : rels)
                    if (r.id == e.id) part = r.target;
                parti.push_back({std::move(e.name), std::move(part), e.nascosto});
            }
            // How cells are shown: the decimals a code is written with, a chapter's emphasis.
            if (!stili_part.empty() && ha_membro(archive, stili_part))
                stili = TRY(leggi_stili_xlsx(archive, stili_part));
            return {};
        }();
        if (!opened) return fail(errore_apertura(opened.error()));
    }
    std::vector<std::string> names;
    std::vector<bool> nascosti;
    for (const FoglioOpc& f : parti) {
        // Kept in the order of `parti`, because the index handed back for a chosen sheet is used
        // on that list.
        names.push_back(f.name);
        nascosti.push_back(f.nascosto);
    }
    // The shared strings an earlier reading of this same file left, else read once for all the
    // sheets of this one (and left for the next).
    RiusoCartella* riuso = limiti.riuso;
    std::array<std::uint64_t, 5> questo{};
    // Device, inode, size and modification time together identify the file's content. If they
    // cannot be had, reuse is switched off rather than risk serving another workbook's texts.
    if (struct stat st{}; riuso && ::fstat(file.fd, &st) == 0)
        questo = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                  static_cast<std::uint64_t>(st.st_size),
                  static_cast<std::uint64_t>(st.st_mtim.tv_sec),
                  static_cast<std::uint64_t>(st.st_mtim.tv_nsec)};
    else
        riuso = nullptr;
    std::optional<TestiOpc> testi;
    if (riuso && riuso->testi && riuso->file == questo) testi = std::move(*riuso->testi);
    if (riuso) {
        // Dropped in either case: the table was just moved out and is hollow, or it belongs to
        // another file.
        riuso->testi.reset();
        riuso->fogli = names.size();
    }
    Status letti = leggi_fogli_scelti(
        names, nascosti, fogli, limiti.con_nascosti,
        [&](std::size_t index) -> Result<GrigliaFoglio> {
            const FoglioOpc& chosen = parti[index];
            if (chosen.part.empty())
                return fail(AppError::other("la cartella non dice dove si trova il foglio"));
            // Declared anew for each sheet, so the merged ranges of one never mark the rows of
            // another. It is shared by the readings of this sheet and by the lookup below.
            std::optional<CelleUnite> unite;
            return leggi_foglio_opc(
                archive, chosen.part, sst_part, testi, limiti, leggi_testi_condivisi,
                [&](ArchivioZip& a, std::string_view part, const TestiCondivisi& sst,
                    RaccoltaCelle& raccolta) {
                    return leggi_celle(a, part, sst, stili, unite, raccolta);
                },
                [&](std::uint64_t row, std::uint64_t col) {
                    return unite && std::ranges::binary_search(*unite, std::pair(row, col));
                });
        },
        consegna);
    // Done after the last sheet, since the table is moved away here. It is kept even when a sheet
    // failed, because `testi` is set only when the strings were read in full.
    if (riuso && testi) {
        riuso->file = questo;
        riuso->testi = std::make_shared<TestiOpc>(std::move(*testi));
    }
    return letti;
}
