#include "foglio/ods_reader.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foglio/griglia_foglio.h"
#include "foglio/stili_cartella.h"
#include "foglio/stili_ods.h"
#include "foglio/xml_flusso.h"
#include "foglio/zip_membri.h"
#include "text/citazione.h"
#include "text/white_space.h"

namespace {

#define ODS_NS(prefix) "urn:oasis:names:tc:opendocument:xmlns:" prefix ":1.0 "
constexpr std::string_view kTable = ODS_NS("table") "table";
constexpr std::string_view kRow = ODS_NS("table") "table-row";
constexpr std::string_view kCell = ODS_NS("table") "table-cell";
constexpr std::string_view kCovered = ODS_NS("table") "covered-table-cell";
constexpr std::string_view kName = ODS_NS("table") "name";
constexpr std::string_view kRowsRepeated = ODS_NS("table") "number-rows-repeated";
constexpr std::string_view kColsRepeated = ODS_NS("table") "number-columns-repeated";
constexpr std::string_view kValueType = ODS_NS("office") "value-type";
constexpr std::string_view kValue = ODS_NS("office") "value";
constexpr std::string_view kFormula = ODS_NS("table") "formula";
constexpr std::string_view kDateValue = ODS_NS("office") "date-value";
constexpr std::string_view kTimeValue = ODS_NS("office") "time-value";
constexpr std::string_view kBooleanValue = ODS_NS("office") "boolean-value";
constexpr std::string_view kStringValue = ODS_NS("office") "string-value";
constexpr std::string_view kAnnotation = ODS_NS("office") "annotation";
constexpr std::string_view kParagraph = ODS_NS("text") "p";
constexpr std::string_view kSpan = ODS_NS("text") "span";
constexpr std::string_view kTextStyle = ODS_NS("text") "style-name";
constexpr std::string_view kSpaces = ODS_NS("text") "s";
constexpr std::string_view kSpacesCount = ODS_NS("text") "c";
constexpr std::string_view kTab = ODS_NS("text") "tab";
constexpr std::string_view kLineBreak = ODS_NS("text") "line-break";
constexpr std::string_view kColumn = ODS_NS("table") "table-column";
constexpr std::string_view kVisibility = ODS_NS("table") "visibility";
constexpr std::string_view kTableStyle = ODS_NS("table") "style-name";
constexpr std::string_view kDisplay = ODS_NS("table") "display";
constexpr std::string_view kStyle = ODS_NS("style") "style";
constexpr std::string_view kStyleName = ODS_NS("style") "name";
constexpr std::string_view kStyleFamily = ODS_NS("style") "family";
constexpr std::string_view kTableProperties = ODS_NS("style") "table-properties";
constexpr std::string_view kCellStyle = ODS_NS("table") "style-name";
constexpr std::string_view kDefaultCellStyle = ODS_NS("table") "default-cell-style-name";
constexpr std::string_view kColsSpanned = ODS_NS("table") "number-columns-spanned";
#undef ODS_NS

// Beyond this a position is past any grid the cell limit lets through: counts stop growing
// there instead of wrapping.
constexpr std::uint64_t kTetto = 1ull << 48;

std::uint64_t ripetizioni(const char** attributes, std::string_view name) {
    const char* text = attributo(attributes, name);
    if (text == nullptr) return 1;
    std::uint64_t n = 0;
    const std::string_view v(text);
    const auto done = std::from_chars(v.data(), v.data() + v.size(), n);
    if (done.ec == std::errc::result_out_of_range) return kTetto;
    if (done.ec != std::errc() || n == 0) return 1;
    return std::min(n, kTetto);
}

enum class Valore { Nessuno, Numero, Testo, Data, Ora, Booleano };

Valore tipo_valore(const char* type) {
    if (type == nullptr) return Valore::Nessuno;
    const std::string_view t(type);
    if (t == "float" || t == "percentage" || t == "currency") return Valore::Numero;
    if (t == "date") return Valore::Data;
    if (t == "time") return Valore::Ora;
    if (t == "boolean") return Valore::Booleano;
    return Valore::Testo;
}

// Past this many ranges of columns whose default style stands out, the others read as plain.
constexpr std::size_t kColonneStileTenute = 4096;

// Whether a row or column is hidden ("collapse", or "filter" for one a filter hides).
bool nascosta(const char** attributes) {
    const char* v = attributo(attributes, kVisibility);
    return v != nullptr && std::string_view(v) != "visible";
}

using DestinazioneOds = std::function<RaccoltaCelle*(
    std::size_t index, const std::vector<std::string>& names, const std::vector<bool>& nascosti)>;

// Reads content.xml once: every sheet's name into `names` (and whether it is hidden into
// `nascosti`), and the cells of each sheet into the gathering `dest` gives for it (none: the
// sheet is skipped). `dest` is asked when the sheet starts, with its index and the names so far.
// A failure of a kept sheet's cell is put in `cell_error` besides being returned. `nominati`
// are the workbook's named cell styles, from which the automatic ones derive.
Status scorri_ods(ArchivioZip& archive, const StiliOds& nominati, const DestinazioneOds& dest,
                  std::vector<std::string>& names, std::vector<bool>& nascosti,
                  std::optional<AppError>& cell_error) {
    names.clear();
    nascosti.clear();
    RaccoltaCelle* target = nullptr;  // where the cells of the current sheet go, if kept
    // The automatic styles of tables that do not display them, read before the sheets.
    std::vector<std::string> stili_nascosti;
    std::string stile;          // the table style being read
    std::uint64_t colonna = 0;  // the next column a column declaration describes
    // The automatic cell styles, read before the sheets; once the first sheet starts, the names
    // of the styles that make a text stand out (a chapter's title), with those of the columns
    // whose cells take such a style unless they name their own, and the current row's.
    StiliOds automatici;
    std::optional<std::vector<std::string>> evidenziati;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> colonne_evidenziate;
    std::optional<bool> riga_evidenziata;  // none: the row names no default style
    bool evidenziata = false;              // the cell being read
    // The cell's first words bold: by the style of the span or paragraph they stand in.
    std::vector<bool> grassetti;  // the paragraph's, then each open span's
    bool parole_lette = false, prime_in_grassetto = false;
    const auto grassetto_di = [&](const char** attributes) {
        const char* nome = attributo(attributes, kTextStyle);
        return nome != nullptr && testo_grassetto_ods(automatici, nominati, nome);
    };
    const auto stile_evidenziato = [&](const char* name) {
        return std::ranges::binary_search(*evidenziati, std::string_view(name));
    };

    int tables = 0;  // open <table:table>: 1 inside a sheet, more inside a table held in a cell
    std::uint64_t row = 0, col = 0, row_repeat = 1, col_repeat = 1;
    bool in_cell = false;
    int paragraphs = 0, in_paragraph = 0, annotation = 0;
    Valore tipo = Valore::Nessuno;
    bool percentuale = false;  // a number shown as a hundred times it
    bool formula = false;
    std::string attribute_value;  // the value carried by an attribute of the cell
    bool has_attribute_value = false;
    std::string text;

    // A text still being read is stopped as soon as it would pass what is left of the budget.
    auto cresce = [&](std::uint64_t n) -> Status {
        const std::size_t left = target->max_testo - std::min(target->max_testo, target->testo);
        if (n > left - std::min(left, text.size())) return fail(troppo_testo());
        if (n > UINT64_MAX / 4 || !memoria_basta(*target, 2 * (text.size() + n)))
            return fail(troppa_memoria());
        return {};
    };
    auto fine_cella = [&]() -> Status {
        CellaFoglio value;
        const bool ev = evidenziata || prime_in_grassetto;
        // A formula written by a program that never computed it: said as such, never empty.
        if (formula && !has_attribute_value && paragraphs == 0)
            return aggiungi_cella(*target, row, col, FormulaSenzaValore{}, col_repeat);
        switch (tipo) {
            case Valore::Nessuno:
                if (paragraphs == 0) return {};
                value = cella_testo_foglio(text);
                break;
            case Valore::Numero: {
                double x = 0;
                const std::string_view v = trim_white_space(attribute_value);
                const auto done = std::from_chars(v.data(), v.data() + v.size(), x);
                if (!has_attribute_value || done.ec != std::errc() ||
                    done.ptr != v.data() + v.size())
                    return fail(
                        AppError::other("numero non valido '" + cita(attribute_value) + "'"));
                // A plain number shown with more decimals than it needs ("1,10"): as shown.
                value = NumeroCella(
                    x, percentuale || paragraphs != 1 ? -1 : decimali_mostrati(x, text));
                break;
            }
            case Valore::Data:
            case Valore::Ora:
                if (!has_attribute_value) return {};
                value = attribute_value;
                break;
            case Valore::Booleano: {
                const std::string_view v = trim_white_space(attribute_value);
                value = std::string(v == "true" || v == "1" ? "true" : "false");
                break;
            }
            case Valore::Testo:
                value = cella_testo_foglio(
                    paragraphs > 0 || !has_attribute_value ? text : attribute_value);
                break;
        }
        return aggiungi_cella(*target, row, col, std::move(value), col_repeat, ev);
    };

    GestoreXml g;
    g.start = [&](std::string_view name, const char** attributes) -> Status {
        if (tables == 0) inizio_stile_ods(automatici, name, attributes);
        if (tables == 0 && name == kStyle) {
            const char* family = attributo(attributes, kStyleFamily);
            const char* style_name = attributo(attributes, kStyleName);
            stile = family && std::string_view(family) == "table" && style_name ? style_name : "";
            return {};
        }
        if (tables == 0 && name == kTableProperties && !stile.empty()) {
            const char* display = attributo(attributes, kDisplay);
            if (display && std::string_view(display) == "false" && stili_nascosti.size() < 4096)
                stili_nascosti.push_back(stile);
            return {};
        }
        if (name == kTable) {
            if (++tables > 1) return {};
            const char* sheet_name = attributo(attributes, kName);
            const char* style_name = attributo(attributes, kTableStyle);
            names.emplace_back(sheet_name ? sheet_name : "");
            nascosti.push_back(style_name != nullptr &&
                               std::ranges::find(stili_nascosti, std::string_view(style_name)) !=
                                   stili_nascosti.end());
            target = dest(names.size() - 1, names, nascosti);
            row = 0;
            colonna = 0;
            if (!evidenziati) evidenziati = evidenziati_ods(automatici, nominati);
            colonne_evidenziate.clear();
            return {};
        }
        if (tables != 1 || target == nullptr) return {};
        if (!in_cell && name == kColumn) {
            // The columns are declared before the rows, each possibly repeated.
            const std::uint64_t n = ripetizioni(attributes, kColsRepeated);
            if (nascosta(attributes))
                TRY(nascondi_colonne(*target, colonna, std::min(colonna + n, kTetto) - 1));
            const char* predefinito = attributo(attributes, kDefaultCellStyle);
            if (predefinito && stile_evidenziato(predefinito) &&
                colonne_evidenziate.size() < kColonneStileTenute)
                colonne_evidenziate.emplace_back(colonna, std::min(colonna + n, kTetto) - 1);
            colonna = std::min(colonna + n, kTetto);
            return {};
        }
        if (in_cell) {
            if (annotation > 0 || name == kAnnotation) {
                ++annotation;
            } else if (name == kParagraph) {
                if (paragraphs++ > 0 && in_paragraph == 0) text += '\n';
                ++in_paragraph;
                grassetti.assign(1, grassetto_di(attributes));
            } else if (in_paragraph > 0 && name == kSpan) {
                if (grassetti.size() < 64) grassetti.push_back(grassetto_di(attributes));
            } else if (in_paragraph > 0 && name == kSpaces) {
                // Blanks written out of a count are decompressed text like any other.
                const std::uint64_t n = ripetizioni(attributes, kSpacesCount);
                if (n > archive.limit - std::min(archive.limit, archive.inflated))
                    return fail(troppo_decompresso());
                archive.inflated += n;
                TRY(cresce(n));
                text.append(static_cast<std::size_t>(n), ' ');
            } else if (in_paragraph > 0 && name == kTab) {
                text += '\t';
            } else if (in_paragraph > 0 && name == kLineBreak) {
                text += '\n';
            }
            return {};
        }
        if (name == kRow) {
            row_repeat = ripetizioni(attributes, kRowsRepeated);
            col = 0;
            const char* predefinito = attributo(attributes, kDefaultCellStyle);
            riga_evidenziata.reset();
            if (predefinito) riga_evidenziata = stile_evidenziato(predefinito);
            if (nascosta(attributes))
                TRY(nascondi_righe(*target, row, std::min(row + row_repeat, kTetto) - 1));
        } else if (name == kCell || name == kCovered) {
            in_cell = true;
            col_repeat = ripetizioni(attributes, kColsRepeated);
            tipo = tipo_valore(attributo(attributes, kValueType));
            const char* tipo_scritto = attributo(attributes, kValueType);
            percentuale = tipo_scritto && std::string_view(tipo_scritto) == "percentage";
            formula = attributo(attributes, kFormula) != nullptr;
            const char* value = nullptr;
            switch (tipo) {
                case Valore::Numero:
                    value = attributo(attributes, kValue);
                    break;
                case Valore::Data:
                    value = attributo(attributes, kDateValue);
                    break;
                case Valore::Ora:
                    value = attributo(attributes, kTimeValue);
                    break;
                case Valore::Booleano:
                    value = attributo(attributes, kBooleanValue);
                    break;
                case Valore::Testo:
                    value = attributo(attributes, kStringValue);
                    break;
                case Valore::Nessuno:
                    break;
            }
            has_attribute_value = value != nullptr;
            attribute_value = value ? value : "";
            // A text stands out by its style (its own, else its row's, else its column's), or
            // by standing over several columns.
            evidenziata = ripetizioni(attributes, kColsSpanned) > 1;
            if (!evidenziata && !evidenziati->empty()) {
                if (const char* proprio = attributo(attributes, kCellStyle)) {
                    evidenziata = stile_evidenziato(proprio);
                } else if (riga_evidenziata) {
                    evidenziata = *riga_evidenziata;
                } else {
                    evidenziata = std::ranges::any_of(colonne_evidenziate, [&](const auto& r) {
                        return r.first <= col && col <= r.second;
                    });
                }
            }
            text.clear();
            paragraphs = in_paragraph = annotation = 0;
            grassetti.clear();
            parole_lette = prime_in_grassetto = false;
        }
        return {};
    };
    g.end = [&](std::string_view name) -> Status {
        if (tables == 0) fine_stile_ods(automatici, name);
        if (name == kTable) {
            if (--tables == 0) target = nullptr;
            return {};
        }
        if (tables != 1 || target == nullptr) return {};
        if (in_cell && annotation > 0) {
            --annotation;
        } else if (in_cell && name == kParagraph) {
            --in_paragraph;
        } else if (in_cell && name == kSpan && grassetti.size() > 1) {
            grassetti.pop_back();
        } else if (in_cell && (name == kCell || name == kCovered)) {
            in_cell = false;
            if (Status done = fine_cella(); !done) {
                cell_error = done.error();
                return done;
            }
            col = std::min(col + col_repeat, kTetto);
        } else if (name == kRow) {
            if (Status done = ripeti_riga(*target, row, row_repeat); !done) {
                cell_error = done.error();
                return done;
            }
            row = std::min(row + row_repeat, kTetto);
        }
        return {};
    };
    g.text = [&](std::string_view piece) -> Status {
        if (in_paragraph == 0 || annotation > 0 || target == nullptr) return {};
        if (!parole_lette && !trim_white_space(piece).empty()) {
            parole_lette = true;
            prime_in_grassetto = !grassetti.empty() && grassetti.back();
        }
        TRY(cresce(piece.size()));
        text += piece;
        return {};
    };
    return analizza_parte_xml(archive, "content.xml", g);
}

// The sheet `sheet` of the opened archive, "content.xml" read from `inflated` on (each reading
// counts as the first).
Result<CartellaLetta> leggi_foglio_ods(ArchivioZip& archive, std::uint64_t inflated,
                                       const StiliOds& nominati,
                                       const std::optional<std::string>& sheet,
                                       const LimitiFoglio& limiti) {
    archive.inflated = inflated;
    // content.xml is the part read: the budget grows by twice what it inflates. Rows to be handed
    // over are written down as they are gathered, so that the sheet is read once when they fit.
    const auto con_budget = [&](RaccoltaCelle r) {
        r.letti = &archive.inflated;
        r.letti_da = inflated;
        if (limiti.visita) r.registro.emplace();
        return r;
    };

    std::vector<std::string> names;
    std::vector<bool> nascosti;
    // The first sheet shown is kept in case the one asked for is missing, so both count against
    // one budget: the one read second gets what the first left.
    RaccoltaCelle first = con_budget(raccolta_per(limiti)),
                  named = con_budget(raccolta_per(limiti));
    std::optional<std::size_t> first_index;  // the first sheet shown
    std::optional<std::size_t> named_index;  // the sheet asked for, when it is not that one
    const RaccoltaCelle* prima = nullptr;    // the one of the two that was read first
    std::optional<AppError> cell_error;      // a fault of a kept sheet's cell, not of the XML
    std::size_t reading = 0;                 // the sheet whose cells were read last
    auto sbaglio = [&](const AppError& error) {
        if (cell_error) return errore_lettura(names.at(reading), *cell_error);
        return errore_apertura(error);
    };
    const auto prendi = [&](RaccoltaCelle& r, std::size_t index) {
        reading = index;
        if (prima) {
            r.testo = prima->testo;
            r.memoria = prima->memoria;
        }
        prima = &r;
        return &r;
    };
    const auto scelta = [&](std::size_t index, const std::vector<std::string>& listed,
                            const std::vector<bool>& hidden) -> RaccoltaCelle* {
        const bool asked = sheet && listed[index] == *sheet && !named_index;
        if (!first_index && !hidden[index]) {
            first_index = index;
            if (asked) named_index = index;
            return prendi(first, index);
        }
        if (asked) {
            named_index = index;
            return prendi(named, index);
        }
        return nullptr;
    };
    if (Status read = scorri_ods(archive, nominati, scelta, names, nascosti, cell_error); !read)
        return fail(sbaglio(read.error()));
    if (names.empty()) return fail(nessun_foglio());
    if (!first_index && !named_index) {
        // No sheet is shown and none was asked for: the first of all is read.
        archive.inflated = inflated;
        first = con_budget(raccolta_per(limiti));
        first_index = 0;
        std::vector<std::string> again;
        std::vector<bool> again_hidden;
        const auto solo_primo = [&](std::size_t i, const std::vector<std::string>&,
                                    const std::vector<bool>&) -> RaccoltaCelle* {
            return i == 0 ? &first : nullptr;
        };
        if (Status read =
                scorri_ods(archive, nominati, solo_primo, again, again_hidden, cell_error);
            !read)
            return fail(sbaglio(read.error()));
    }
    const std::size_t index = named_index.value_or(*first_index);
    const bool da_primo = index == *first_index;
    if (limiti.visita == nullptr)
        return cartella_letta(std::move(names), nascosti, index, limiti.con_nascosti,
                              griglia_da_celle(std::move(da_primo ? first : named)));
    // Measured above; read once more to hand the chosen sheet's rows over.
    std::vector<std::string> again;
    std::vector<bool> again_hidden;
    Result<GrigliaFoglio> grid = consegna_misurata(
        limiti, 0, 0, std::move(da_primo ? first : named), [&](RaccoltaCelle& raccolta) {
            archive.inflated = inflated;
            raccolta.letti = &archive.inflated;
            raccolta.letti_da = inflated;
            reading = index;
            return scorri_ods(
                archive, nominati,
                [&](std::size_t i, const std::vector<std::string>&, const std::vector<bool>&) {
                    return i == index ? &raccolta : nullptr;
                },
                again, again_hidden, cell_error);
        });
    if (!grid) return fail(sbaglio(grid.error()));
    return cartella_letta(std::move(names), nascosti, index, limiti.con_nascosti, std::move(*grid));
}

// The sheets `fogli` of the opened archive in one reading of "content.xml" (it holds them all):
// each sheet asked for, and the first shown in case one asked for is missing, is gathered under
// a budget of its own as the reading meets it, and what it is told is written down when its
// rows are to be handed over. The sheets are then handed over in the order asked; one not
// gathered in that reading (asked twice, or the first of all when none is shown), or whose
// writing down would not fit in its budget, is read once more on its own.
Status leggi_fogli_ods(ArchivioZip& archive, std::uint64_t inflated, const StiliOds& nominati,
                       const FogliDaLeggere& fogli, const LimitiFoglio& limiti,
                       const FoglioConsegnato& consegna) {
    const auto con_budget = [&](RaccoltaCelle r) {
        r.letti = &archive.inflated;
        r.letti_da = inflated;
        if (limiti.visita) r.registro.emplace();
        return r;
    };
    std::vector<std::string> names;
    std::vector<bool> nascosti;
    std::optional<AppError> cell_error;
    std::size_t reading = 0;
    auto sbaglio = [&](const AppError& error) {
        if (cell_error) return errore_lettura(names.at(reading), *cell_error);
        return errore_apertura(error);
    };
    // By the sheet's index: its gathering, until it is handed over.
    std::vector<std::pair<std::size_t, std::optional<RaccoltaCelle>>> raccolte;
    bool primo_mostrato = false;
    const auto scelta = [&](std::size_t index, const std::vector<std::string>& listed,
                            const std::vector<bool>& hidden) -> RaccoltaCelle* {
        bool tenuta = !primo_mostrato && !hidden[index];
        primo_mostrato = primo_mostrato || !hidden[index];
        for (const std::optional<std::string>& f : fogli)
            tenuta = tenuta || (f && *f == listed[index] &&
                                std::ranges::find(listed.begin(), listed.begin() + index, *f) ==
                                    listed.begin() + index);
        if (!tenuta) return nullptr;
        reading = index;
        raccolte.emplace_back(index, con_budget(raccolta_per(limiti)));
        return &*raccolte.back().second;
    };
    archive.inflated = inflated;
    if (Status read = scorri_ods(archive, nominati, scelta, names, nascosti, cell_error); !read)
        return fail(sbaglio(read.error()));
    if (names.empty()) return fail(nessun_foglio());
    // One sheet alone, read again from the start of "content.xml".
    const auto rileggi = [&](std::size_t index, RaccoltaCelle& raccolta) -> Status {
        archive.inflated = inflated;
        raccolta.letti = &archive.inflated;
        raccolta.letti_da = inflated;
        reading = index;
        std::vector<std::string> again;
        std::vector<bool> again_hidden;
        return scorri_ods(
            archive, nominati,
            [&](std::size_t i, const std::vector<std::string>&, const std::vector<bool>&) {
                return i == index ? &raccolta : nullptr;
            },
            again, again_hidden, cell_error);
    };
    for (std::size_t i = 0; i < fogli.size(); ++i) {
        const std::size_t index = scegli_foglio(names, nascosti, fogli[i]);
        const auto it = std::ranges::find_if(
            raccolte, [&](const auto& r) { return r.first == index && r.second.has_value(); });
        RaccoltaCelle raccolta;
        if (it != raccolte.end()) {
            raccolta = std::move(*it->second);
            it->second.reset();
        } else {
            raccolta = con_budget(raccolta_per(limiti));
            if (Status read = rileggi(index, raccolta); !read) return fail(sbaglio(read.error()));
        }
        reading = index;
        Result<GrigliaFoglio> grid =
            limiti.visita == nullptr
                ? Result<GrigliaFoglio>(griglia_da_celle(std::move(raccolta)))
                : consegna_misurata(limiti, 0, 0, std::move(raccolta),
                                    [&](RaccoltaCelle& r) { return rileggi(index, r); });
        if (!grid) return fail(sbaglio(grid.error()));
        TRY(consegna(
            i, cartella_letta(names, nascosti, index, limiti.con_nascosti, std::move(*grid))));
    }
    return {};
}

}  // namespace

Status leggi_ods(const FileCartella& file, const FogliDaLeggere& fogli, const LimitiFoglio& limiti,
                 const FoglioConsegnato& consegna) {
    ArchivioZip archive = TRY(in_apertura(apri_zip(file)));
    if (ha_membro(archive, "mimetype")) {
        const std::string mime = TRY(in_apertura(membro_intero(archive, "mimetype")));
        if (trim_white_space(mime) != "application/vnd.oasis.opendocument.spreadsheet")
            return fail(errore_apertura("il file non è un foglio di calcolo OpenDocument"));
    }
    // The named cell styles, which the automatic ones of the sheets derive from: read once.
    StiliOds nominati;
    if (ha_membro(archive, "styles.xml"))
        nominati = TRY(in_apertura(leggi_stili_ods(archive, "styles.xml")));
    const std::uint64_t inflated = archive.inflated;
    // Several sheets: "content.xml", which holds them all, is read once for them.
    if (fogli.size() > 1)
        return leggi_fogli_ods(archive, inflated, nominati, fogli, limiti, consegna);
    for (std::size_t i = 0; i < fogli.size(); ++i)
        TRY(consegna(i, TRY(leggi_foglio_ods(archive, inflated, nominati, fogli[i], limiti))));
    return {};
}
