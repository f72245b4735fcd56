#include "foglio/ods_reader.h"

#include <charconv>
#include <cstdint>

#include "foglio/griglia_foglio.h"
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
constexpr std::string_view kDateValue = ODS_NS("office") "date-value";
constexpr std::string_view kTimeValue = ODS_NS("office") "time-value";
constexpr std::string_view kBooleanValue = ODS_NS("office") "boolean-value";
constexpr std::string_view kStringValue = ODS_NS("office") "string-value";
constexpr std::string_view kAnnotation = ODS_NS("office") "annotation";
constexpr std::string_view kParagraph = ODS_NS("text") "p";
constexpr std::string_view kSpaces = ODS_NS("text") "s";
constexpr std::string_view kSpacesCount = ODS_NS("text") "c";
constexpr std::string_view kTab = ODS_NS("text") "tab";
constexpr std::string_view kLineBreak = ODS_NS("text") "line-break";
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

}  // namespace

Result<CartellaLetta> leggi_ods(std::string_view bytes, const std::optional<std::string>& sheet,
                                const LimitiFoglio& limiti) {
    ArchivioZip archive = TRY(in_apertura(apri_zip(bytes)));
    if (ha_membro(archive, "mimetype")) {
        const std::string mime = TRY(in_apertura(membro_intero(archive, "mimetype")));
        if (trim_white_space(mime) != "application/vnd.oasis.opendocument.spreadsheet")
            return fail(errore_apertura("il file non è un foglio di calcolo OpenDocument"));
    }

    std::vector<std::string> names;
    // The first sheet is kept in case the one asked for is missing, so both count against
    // one text budget: the named one gets what the first left.
    RaccoltaCelle first = raccolta_per(limiti), named = raccolta_per(limiti);
    std::optional<std::size_t> named_index;  // the sheet asked for, when it is not the first
    RaccoltaCelle* target = nullptr;         // where the cells of the current sheet go, if kept
    std::optional<AppError> cell_error;      // a fault of a kept sheet's cell, not of the XML

    int tables = 0;  // open <table:table>: 1 inside a sheet, more inside a table held in a cell
    std::uint64_t row = 0, col = 0, row_repeat = 1, col_repeat = 1;
    bool in_cell = false;
    int paragraphs = 0, in_paragraph = 0, annotation = 0;
    Valore tipo = Valore::Nessuno;
    std::string attribute_value;  // the value carried by an attribute of the cell
    bool has_attribute_value = false;
    std::string text;

    // A text still being read is stopped as soon as it would pass what is left of the budget.
    auto cresce = [&](std::uint64_t n) -> Status {
        const std::size_t left = target->max_testo - std::min(target->max_testo, target->testo);
        if (n > left - std::min(left, text.size())) return fail(troppo_testo());
        return {};
    };

    auto fine_cella = [&]() -> Status {
        CellaFoglio value;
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
                value = x;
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
        return aggiungi_cella(*target, row, col, std::move(value), col_repeat);
    };

    GestoreXml g;
    g.start = [&](std::string_view name, const char** attributes) -> Status {
        if (name == kTable) {
            if (++tables > 1) return {};
            const char* sheet_name = attributo(attributes, kName);
            names.emplace_back(sheet_name ? sheet_name : "");
            const std::size_t index = names.size() - 1;
            target = nullptr;
            if (index == 0) {
                target = &first;
                if (sheet && names[0] == *sheet) named_index = 0;
            } else if (!named_index && sheet && names[index] == *sheet) {
                named_index = index;
                target = &named;
                named.testo = first.testo;
            }
            row = 0;
            return {};
        }
        if (tables != 1 || target == nullptr) return {};
        if (in_cell) {
            if (annotation > 0 || name == kAnnotation) {
                ++annotation;
            } else if (name == kParagraph) {
                if (paragraphs++ > 0 && in_paragraph == 0) text += '\n';
                ++in_paragraph;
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
        } else if (name == kCell || name == kCovered) {
            in_cell = true;
            col_repeat = ripetizioni(attributes, kColsRepeated);
            tipo = tipo_valore(attributo(attributes, kValueType));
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
            text.clear();
            paragraphs = in_paragraph = annotation = 0;
        }
        return {};
    };
    g.end = [&](std::string_view name) -> Status {
        if (name == kTable) {
            if (--tables == 0) target = nullptr;
            return {};
        }
        if (tables != 1 || target == nullptr) return {};
        if (in_cell && annotation > 0) {
            --annotation;
        } else if (in_cell && name == kParagraph) {
            --in_paragraph;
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
        TRY(cresce(piece.size()));
        text += piece;
        return {};
    };
    if (Status read = analizza_parte_xml(archive, "content.xml", g); !read) {
        if (cell_error) {
            const std::size_t index = target == &first ? 0 : named_index.value_or(0);
            return fail(errore_lettura(names.at(index), *cell_error));
        }
        return fail(errore_apertura(read.error()));
    }
    if (names.empty()) return fail(nessun_foglio());
    const std::size_t index = named_index.value_or(0);
    std::string chosen = names[index];
    return CartellaLetta{std::move(names), std::move(chosen),
                         griglia_da_celle(std::move(index == 0 ? first : named))};
}
