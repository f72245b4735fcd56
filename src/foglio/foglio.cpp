#include "foglio/foglio.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <unordered_map>

#include "files/content_file.h"
#include "files/fd.h"
#include "foglio/cartella.h"
#include "foglio/griglia_foglio.h"
#include "foglio/ods_reader.h"
#include "foglio/xls_reader.h"
#include "foglio/xlsb_reader.h"
#include "foglio/xlsx_reader.h"
#include "foglio/zip_membri.h"
#include "text/codice.h"
#include "text/testo_esterno.h"
#include "text/white_space.h"

namespace {

// What a workbook's reading holds that its budget does not count: the pieces of a part being
// inflated and parsed, a text or a row being built.
constexpr std::size_t kRiservaNonContata = std::size_t{8} << 20;

// A text a spreadsheet must keep as written (a code's leading zeros, a code that would read as
// a date or a number) is saved as the formula of that text, ="01.02.003": its text is the cell's.
// None when the field is not such a formula (a quote inside not doubled).
std::optional<std::string> testo_di_formula(std::string_view field) {
    if (field.size() < 3 || !field.starts_with("=\"") || !field.ends_with('"')) return std::nullopt;
    const std::string_view dentro = field.substr(2, field.size() - 3);
    std::string out;
    for (std::size_t at = 0; at < dentro.size(); ++at) {
        if (dentro[at] == '"') {
            if (at + 1 >= dentro.size() || dentro[at + 1] != '"') return std::nullopt;
            ++at;
        }
        out += dentro[at];
    }
    return out;
}

CellaFoglio cella_testo(std::string_view field) {
    std::string_view trimmed = trim_white_space(field);
    const std::optional<std::string> formula = testo_di_formula(trimmed);
    if (formula) trimmed = trim_white_space(*formula);
    if (trimmed.empty()) return std::monostate{};
    return std::string(trimmed);
}

using LettoreCartella = Status (*)(const FileCartella& file, const FogliDaLeggere& fogli,
                                   const LimitiFoglio& limiti, const FoglioConsegnato& consegna);

LettoreCartella lettore_per(std::string_view ext) {
    if (ext == "xlsx" || ext == "xlsm") return leggi_xlsx;
    if (ext == "xlsb") return leggi_xlsb;
    if (ext == "xls") return leggi_xls;
    if (ext == "ods") return leggi_ods;
    return nullptr;
}

// An extension written in lower case names the one format to try. Written otherwise (".XLS"),
// the formats are tried in turn and the first that opens the file reads it; only a failure to
// open, before any sheet was handed over, lets the next one try.
Status leggi_cartella(const FileCartella& file, std::string_view written, std::string_view ext,
                      const FogliDaLeggere& fogli, const LimitiFoglio& limiti,
                      const FoglioConsegnato& consegna) {
    if (written == ext) return lettore_per(ext)(file, fogli, limiti, consegna);
    bool consegnati = false;
    const FoglioConsegnato contati = [&](std::size_t i, CartellaLetta&& read) {
        consegnati = true;
        return consegna(i, std::move(read));
    };
    for (const std::string_view format : {"xls", "xlsx", "xlsb", "ods"}) {
        Status read = lettore_per(format)(file, fogli, limiti, contati);
        if (read || consegnati || !apertura_fallita(read.error())) return read;
    }
    return fail(errore_apertura("Cannot detect file format"));
}

}  // namespace

std::size_t memoria_per_parti(std::uint64_t inflated) {
    return kMargineMemoriaFoglio +
           2 * static_cast<std::size_t>(std::min(inflated, kLimiteDecompresso));
}

std::string estensione_foglio(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return {};
    return minuscole(std::string_view(name).substr(dot + 1));
}

namespace {

// The separators of each of the first non-blank lines, outside quotes, for each candidate.
constexpr std::array<char, 4> kSeparatori = {'\t', ';', ',', '|'};
constexpr std::size_t kRigheSeparatore = 30;

}  // namespace

char rileva_separatore_csv(std::string_view text) {
    std::vector<std::array<std::size_t, kSeparatori.size()>> conti;
    for (std::size_t start = 0; start <= text.size() && conti.size() < kRigheSeparatore;) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (trim_white_space(line).empty()) continue;
        std::array<std::size_t, kSeparatori.size()> n{};
        bool quoted = false;
        for (char c : line) {
            if (c == '"') quoted = !quoted;
            if (quoted) continue;
            for (std::size_t k = 0; k < kSeparatori.size(); ++k) n[k] += c == kSeparatori[k];
        }
        conti.push_back(n);
    }
    if (conti.empty()) return ';';
    // The first line decides among the usual three: tab when it has one, comma when it has more
    // commas than semicolons, semicolon otherwise.
    const auto& prima = conti.front();
    const std::size_t base = prima[0] > 0 ? 0 : prima[2] > prima[1] ? 2 : 1;
    // Another separator wins only when it splits more of the lines alike: the one whose rows
    // are the most regular, counted as the lines that share its most frequent count (a title
    // line above the rows, which has none, does not decide).
    auto regolari = [&](std::size_t k) {
        std::unordered_map<std::size_t, std::size_t> volte;
        std::size_t most = 0;
        for (const auto& n : conti)
            if (n[k] > 0) most = std::max(most, ++volte[n[k]]);
        return most;
    };
    std::size_t scelto = base, migliore = regolari(base);
    for (std::size_t k = 0; k < kSeparatori.size(); ++k)
        if (regolari(k) > migliore) {
            migliore = regolari(k);
            scelto = k;
        }
    return kSeparatori[scelto];
}

Result<MisuraCsv> visit_csv_rows(std::string_view text, char separator, std::size_t max_cells,
                                 const std::function<void(RigaFoglio&)>& riga,
                                 std::size_t colonne) {
    enum class State { StartField, InField, InQuotes, AfterQuotes };
    MisuraCsv out;
    RigaFoglio row;
    std::string field;
    // The grid is counted as the rectangle the preview pads every row to: rows × the widest row,
    // so one wide line among short ones counts as wide as it makes them all.
    std::size_t widest = 0;
    // The width the rows use: past it no row holds anything but a long run of empty fields.
    std::size_t usata = 0;
    bool record_started = false;  // an empty line is no record, a line of blanks is one
    State state = State::StartField;
    std::size_t inizio_campo = 0;  // where the field that opened with a quote starts

    // Empty fields are counted, and held only once a later field of the row has a value: a
    // line of millions of separators costs no cells.
    std::size_t fields = 0;
    auto end_field = [&]() -> Status {
        ++fields;
        widest = std::max(widest, fields);
        if (out.total_rows + 1 > max_cells / widest) return fail(troppe_celle());
        if (fields > colonne) {
            field.clear();
            return {};
        }
        CellaFoglio cell = cella_testo(field);
        field.clear();
        if (std::holds_alternative<std::monostate>(cell)) return {};
        if (row.size() + 1 < fields) row.resize(fields - 1);
        row.push_back(std::move(cell));
        return {};
    };
    auto end_record = [&]() -> Status {
        if (record_started) {
            TRY(end_field());
            // The row keeps its own number of fields, trailing empty ones included.
            const std::size_t tenuti = std::min(fields, colonne);
            if (row.size() < tenuti && tenuti <= std::max<std::size_t>(row.size(), 64))
                row.resize(tenuti);
            fields = 0;
            const std::size_t width = row.size();
            usata = std::max(usata, width);
            ++out.total_rows;
            riga(row);
            // Records of one file mostly have the same width: a row taken whole by the visitor
            // is allocated again once, at that width.
            row.clear();
            row.reserve(width);
        }
        record_started = false;
        state = State::StartField;
        return {};
    };

    // Text that needs no decision (inside quotes up to the next quote, outside them up to the
    // next separator or line end) is appended as one run, not character by character.
    const auto run_end = [&](std::size_t from) {
        while (from < text.size()) {
            const char c = text[from];
            if (c == separator || c == '\r' || c == '\n') break;
            ++from;
        }
        return from;
    };
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (state == State::InQuotes) {
            if (c != '"') {
                const std::size_t quote = std::min(text.find('"', at), text.size());
                field.append(text, at, quote - at);
                at = quote - 1;
            } else if (at + 1 < text.size() && text[at + 1] == '"') {
                field += '"';
                ++at;
            } else {
                state = State::AfterQuotes;
            }
            continue;
        }
        if (c == separator) {
            record_started = true;
            TRY(end_field());
            state = State::StartField;
        } else if (c == '\r' || c == '\n') {
            TRY(end_record());
        } else if (c == '"' && state == State::StartField) {
            record_started = true;
            state = State::InQuotes;
            inizio_campo = at;
        } else {
            record_started = true;
            // Past a field's first character a quote is text like any other.
            const std::size_t end = run_end(at + 1);
            // A quote that closes before more text of the field opened no quoted field: a
            // writer that never quotes put it there ("Tipo A" ..., an inch mark). The field is
            // read again from its first quote as text, so that the separators and line ends
            // the stretch took in end fields and records again.
            if (state == State::AfterQuotes &&
                !trim_white_space(text.substr(at, end - at)).empty()) {
                field.assign(1, '"');
                state = State::InField;
                at = inizio_campo;
                continue;
            }
            state = State::InField;
            field.append(text, at, end - at);
            at = end - 1;
        }
    }
    TRY(end_record());
    out.n_cols = usata;
    return out;
}

Result<GrigliaFoglio> split_csv(std::string_view text, char separator, std::size_t max_cells,
                                std::size_t righe) {
    GrigliaFoglio out;
    const MisuraCsv misura = TRY(visit_csv_rows(text, separator, max_cells, [&](RigaFoglio& row) {
        if (out.rows.size() < righe) out.rows.push_back(std::move(row));
    }));
    out.total_rows = misura.total_rows;
    out.n_cols = misura.n_cols;
    return out;
}

Result<std::string> leggi_testo_delimitato(const std::filesystem::path& path,
                                           std::size_t max_testo) {
    // The file's bytes become the text when they are UTF-8, and are let go as soon as they are
    // decoded otherwise: a windows-1252 file can grow up to three times as UTF-8, and both need
    // not be held at once with the grid.
    std::string text = decode_outside_text(TRY(read_content_file(path, kLimiteFileFoglio)));
    // The cells hold parts of the text, so a text within the budget keeps them within it.
    if (text.size() > max_testo) return fail(troppo_testo());
    return text;
}

Result<std::optional<std::string>> testo_delimitato_se_tale(const std::filesystem::path& path,
                                                            std::size_t max_testo) {
    const std::string ext = estensione_foglio(path);
    if (lettore_per(ext) != nullptr) return std::optional<std::string>();
    if (ext != "csv" && ext != "txt" && ext != "tsv")
        return fail(AppError::other("formato non supportato: ." + ext));
    return std::optional<std::string>(TRY(leggi_testo_delimitato(path, max_testo)));
}

Status read_fogli(const std::filesystem::path& path, const FogliDaLeggere& sheets,
                  const LimitiFoglio& limiti,
                  const std::function<Status(std::size_t, FoglioLetto&&)>& letto) {
    const std::optional<std::string> delimitato =
        TRY(testo_delimitato_se_tale(path, limiti.max_testo));
    if (!delimitato) {
        const std::string ext = estensione_foglio(path);
        const std::string name = path.filename().string();
        const std::string_view written = std::string_view(name).substr(name.rfind('.') + 1);
        // Open for as long as its sheets are read; the readers read it where it lies.
        const ContentFile aperto = TRY(open_content_file(path, kLimiteFileFoglio));
        const Fd fd(aperto.fd);
        LimitiFoglio entro = limiti;
        // What the reading may hold besides twice the parts it reads (the reader adds those as
        // it inflates them, and takes off the bytes it holds): the margin, less what nobody
        // counts (the pieces of a part being inflated, the parser's, the file's buffers).
        if (entro.max_memoria == SIZE_MAX)
            entro.max_memoria = memoria_per_parti(0) - kRiservaNonContata;
        return leggi_cartella(
            FileCartella{fd.get(), aperto.size}, written, ext, sheets, entro,
            [&](std::size_t i, CartellaLetta&& read) {
                return letto(i, FoglioLetto{ext, std::move(read.sheets), std::move(read.sheet),
                                            std::move(read.grid), std::move(read.fogli_nascosti)});
            });
    }
    const std::string& text = *delimitato;
    const char separator = rileva_separatore_csv(text);
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        FoglioLetto out;
        out.format = "csv";
        out.grid = TRY(split_csv(text, separator, limiti.max_cells, limiti.righe));
        TRY(letto(i, std::move(out)));
    }
    return {};
}

Result<FoglioLetto> read_foglio(const std::filesystem::path& path,
                                const std::optional<std::string>& sheet,
                                const LimitiFoglio& limiti) {
    std::optional<FoglioLetto> out;
    TRY(read_fogli(path, {sheet}, limiti, [&](std::size_t, FoglioLetto&& read) -> Status {
        out = std::move(read);
        return {};
    }));
    return std::move(*out);
}

Status visit_fogli_rows(const std::filesystem::path& path, const FogliDaLeggere& sheets,
                        const std::function<void(std::size_t)>& al_piu,
                        const std::function<void(std::size_t)>& inizio,
                        const std::function<void(RigaFoglio&)>& riga,
                        const std::function<void(std::size_t, FoglioVisitato&&)>& fine,
                        std::size_t colonne, RiusoCartella* riuso) {
    const auto comincia = [&](std::size_t i) {
        if (inizio) inizio(i);
    };
    const auto finisci = [&](std::size_t i, FoglioVisitato&& visitato) {
        if (fine) fine(i, std::move(visitato));
    };
    const std::optional<std::string> delimitato =
        TRY(testo_delimitato_se_tale(path, kLimiteTestoFoglio));
    if (!delimitato) {
        if (sheets.empty()) return {};
        // A workbook's row comes as wide as the sheet: cut to the columns asked for, its memory
        // too, since a reader may keep the rows it is handed (the guess keeps its first ones).
        const std::function<void(RigaFoglio&)> tagliata = [&](RigaFoglio& row) {
            if (row.size() > colonne) {
                row.resize(colonne);
                row.shrink_to_fit();
            }
            riga(row);
        };
        LimitiFoglio limiti;
        limiti.visita = &tagliata;
        limiti.riuso = riuso;
        if (al_piu) limiti.al_piu = &al_piu;
        // Each sheet is handed over before the next is read: the next one starts as soon as
        // the one before is done.
        comincia(0);
        return read_fogli(path, sheets, limiti, [&](std::size_t i, FoglioLetto&& foglio) -> Status {
            FoglioVisitato visitato;
            visitato.cartella = true;
            visitato.sheet = std::move(foglio.sheet);
            visitato.righe_nascoste = foglio.grid.righe_nascoste;
            visitato.colonne_nascoste = foglio.grid.colonne_nascoste;
            visitato.fogli_nascosti = std::move(foglio.fogli_nascosti);
            visitato.fogli = std::move(foglio.sheets);
            finisci(i, std::move(visitato));
            if (i + 1 < sheets.size()) comincia(i + 1);
            return {};
        });
    }
    const std::string& text = *delimitato;
    const char separator = rileva_separatore_csv(text);
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        comincia(i);
        // Every record but the last ends at a line break.
        if (al_piu)
            al_piu(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
        TRY(visit_csv_rows(text, separator, kLimiteCelleFoglio, riga, colonne));
        finisci(i, FoglioVisitato{});
    }
    return {};
}

Status visit_foglio_rows(const std::filesystem::path& path, const std::optional<std::string>& sheet,
                         const std::function<void(std::size_t)>& al_piu,
                         const std::function<void(RigaFoglio&)>& riga, std::string* foglio_letto,
                         std::size_t colonne, FoglioVisitato* visitato, RiusoCartella* riuso) {
    return visit_fogli_rows(
        path, {sheet}, al_piu, {}, riga,
        [&](std::size_t, FoglioVisitato&& letto) {
            if (foglio_letto) *foglio_letto = letto.sheet;
            if (visitato) *visitato = std::move(letto);
        },
        colonne, riuso);
}

std::string testo_cella(const CellaFoglio& cell) {
    if (const auto* text = std::get_if<std::string>(&cell)) return *text;
    const auto* number = std::get_if<NumeroCella>(&cell);
    if (number == nullptr) return {};
    const double x = *number;
    if (std::isfinite(x) && number->decimali > 0 && number->decimali <= 30) {
        // As shown: the shortest form, padded with the zeros the format shows after it (a code
        // "1.10"); a number of more decimals than the format shows keeps them, never rounded.
        std::string shortest = testo_cella(CellaFoglio(NumeroCella(x)));
        const std::size_t dot = shortest.find('.');
        const std::size_t have = dot == std::string::npos ? 0 : shortest.size() - dot - 1;
        const auto shown = static_cast<std::size_t>(number->decimali);
        if (have < shown) {
            if (dot == std::string::npos) shortest += '.';
            shortest.append(shown - have, '0');
        }
        return shortest;
    }
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
    if (x - std::trunc(x) == 0.0) {
        // 2^63 is exactly representable: anything at or past it is clamped.
        if (x >= 9223372036854775808.0)
            return std::to_string(std::numeric_limits<std::int64_t>::max());
        if (x < -9223372036854775808.0)
            return std::to_string(std::numeric_limits<std::int64_t>::min());
        return std::to_string(static_cast<std::int64_t>(x));
    }
    char buf[400];
    const auto done = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
    return std::string(buf, done.ptr);
}
