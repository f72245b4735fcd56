#include "foglio/xls_reader.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "foglio/biff_comune.h"
#include "foglio/griglia_foglio.h"
#include "foglio/stili_cartella.h"
#include "text/code_page.h"
#include "text/utf8.h"

namespace {

// Record types.
constexpr std::uint16_t kBof = 0x0809, kEof = 0x000A, kContinue = 0x003C, kFilepass = 0x002F;
constexpr std::uint16_t kBoundSheet = 0x0085, kSst = 0x00FC;
constexpr std::uint16_t kRow = 0x0208, kColInfo = 0x007D, kMergedCells = 0x00E5;
constexpr std::uint16_t kFont = 0x0031, kFormat = 0x041E, kXf = 0x00E0;
constexpr std::uint16_t kLabelSst = 0x00FD, kLabel = 0x0204, kRString = 0x00D6, kNumber = 0x0203,
                        kRk = 0x027E, kMulRk = 0x00BD, kBoolErr = 0x0205, kFormula = 0x0006,
                        kString = 0x0207;

struct GObjectUnref {
    void operator()(void* object) const { g_object_unref(object); }
};
template <class T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

AppError danneggiato() {
    return AppError::other("record danneggiato");
}

struct Record {
    std::uint16_t type = 0;
    std::string_view data;
    std::size_t next = 0;  // where the following record starts
};

// The record at `at` of the stream, or none past its end or when it is cut short.
std::optional<Record> record_at(std::string_view stream, std::size_t at) {
    if (stream.size() < at + 4) return std::nullopt;
    const std::uint16_t size = le16(stream, at + 2);
    if (stream.size() - at - 4 < size) return std::nullopt;
    return Record{le16(stream, at), stream.substr(at + 4, size), at + 4 + size};
}

// The data of a record followed by its CONTINUE records, read as one: structural fields run
// across the pieces, while a piece that starts in the middle of a string's characters opens
// with a byte saying whether they go on as one or two bytes each.
struct Pezzi {
    std::vector<std::string_view> parts;
    std::size_t part = 0;
    std::size_t at = 0;

    bool end_of_part() const { return at >= parts[part].size(); }
    bool advance() {
        while (part < parts.size() && end_of_part()) {
            if (part + 1 == parts.size()) return false;
            ++part;
            at = 0;
        }
        return part < parts.size();
    }
    Result<unsigned char> byte() {
        if (!advance()) return fail(danneggiato());
        return static_cast<unsigned char>(parts[part][at++]);
    }
    Result<std::uint32_t> number(int bytes) {
        std::uint32_t out = 0;
        for (int i = 0; i < bytes; ++i) out |= static_cast<std::uint32_t>(TRY(byte())) << (8 * i);
        return out;
    }
    Status skip(std::uint64_t n) {
        while (n > 0) {
            if (!advance()) return fail(danneggiato());
            const std::size_t take = std::min<std::uint64_t>(n, parts[part].size() - at);
            at += take;
            n -= take;
        }
        return {};
    }
    // `count` characters, one byte each (Latin-1) or two (UTF-16LE) as `wide` says at first.
    Status characters(std::size_t count, bool wide, std::string& out) {
        std::string units;  // UTF-16LE units of a wide run, decoded per run
        while (count > 0) {
            if (end_of_part()) {
                if (part + 1 >= parts.size()) return fail(danneggiato());
                ++part;
                at = 0;
                if (parts[part].empty()) return fail(danneggiato());
                // The option byte that opens a CONTINUE in the middle of a string.
                out += decode_utf16(units, Utf16Order::Little);
                units.clear();
                wide = (parts[part][at++] & 0x01) != 0;
                continue;
            }
            const std::string_view piece = parts[part];
            const std::size_t width = wide ? 2 : 1;
            const std::size_t n = std::min(count, (piece.size() - at) / width);
            if (n == 0) return fail(danneggiato());
            if (wide) {
                units.append(piece.substr(at, n * 2));
            } else {
                // U+0000 is no text: stored, it would make the archive's copies unrestorable.
                for (std::size_t i = 0; i < n; ++i) {
                    const auto c = static_cast<unsigned char>(piece[at + i]);
                    append_utf8(out, c == 0 ? char32_t{0xFFFD} : char32_t{c});
                }
            }
            at += n * width;
            count -= n;
        }
        out += decode_utf16(units, Utf16Order::Little);
        return {};
    }
};

// The record at `at` and the CONTINUE records after it.
Pezzi con_seguiti(std::string_view stream, const Record& first, std::size_t& next) {
    Pezzi p;
    p.parts.push_back(first.data);
    next = first.next;
    while (auto r = record_at(stream, next)) {
        if (r->type != kContinue) break;
        p.parts.push_back(r->data);
        next = r->next;
    }
    return p;
}

// An XLUnicodeString: 16-bit count, option byte, characters.
Result<std::string> testo_unicode(Pezzi& p) {
    const std::uint32_t count = TRY(p.number(2));
    const unsigned char options = TRY(p.byte());
    std::string out;
    TRY(p.characters(count, (options & 0x01) != 0, out));
    return out;
}

// Whether the rich text `text`, whose `runs` formatting runs (character, font) `p` is at, is
// bold where its first words are; `p` moves past the runs.
Result<bool> grassetto_in_testa(Pezzi& p, std::string_view text, std::uint32_t runs,
                                const std::vector<bool>& grassetti) {
    GrassettoInTestaBiff testa(text);
    for (std::uint32_t i = 0; i < runs; ++i) {
        const std::uint32_t carattere = TRY(p.number(2));
        testa.run(carattere, TRY(p.number(2)));
    }
    return testa.grassetto(grassetti);
}

// The shared strings: XLUnicodeRichExtendedString after the two counts. `grassetti`: whether
// each font is bold, by its index.
Result<TestiCondivisi> leggi_sst(Pezzi& p, const LimitiFoglio& limiti,
                                 const std::vector<bool>& grassetti) {
    TestiCondivisi sst;
    sst.max_testo = limiti.max_testo;
    sst.max_memoria = limiti.max_memoria;
    TRY(p.skip(4));  // total references
    const std::uint32_t unique = TRY(p.number(4));
    std::string text;
    for (std::uint32_t i = 0; i < unique; ++i) {
        const std::uint32_t count = TRY(p.number(2));
        const unsigned char options = TRY(p.byte());
        const std::uint32_t runs = (options & 0x08) ? TRY(p.number(2)) : 0;
        const std::uint32_t extended = (options & 0x04) ? TRY(p.number(4)) : 0;
        text.clear();
        TRY(p.characters(count, (options & 0x01) != 0, text));
        if (TRY(grassetto_in_testa(p, text, runs, grassetti))) sst.segna_grassetto();
        TRY(p.skip(extended));
        TRY(sst.add(text));
    }
    return sst;
}

struct FoglioXls {
    std::string name;
    std::uint32_t offset = 0;
    bool nascosto = false;  // hidden or very hidden
};

// The workbook globals: the sheets, the shared strings and how cells are shown.
struct Globali {
    std::vector<FoglioXls> fogli;
    TestiCondivisi sst;
    std::vector<StileCella> stili;  // by a cell's XF index
    std::vector<bool> grassetti;    // whether each font is bold, by its index
};

Result<Globali> leggi_globali(std::string_view stream, const LimitiFoglio& limiti) {
    auto bof = record_at(stream, 0);
    if (!bof || bof->type != kBof || bof->data.size() < 2)
        return fail(AppError::other("il flusso della cartella non inizia con un record BOF"));
    if (le16(bof->data, 0) != 0x0600)
        return fail(AppError::other(
            "cartella XLS anteriore a Excel 97 (BIFF5 o precedente), non supportata"));
    Globali out;
    StiliDefiniti definiti;
    std::size_t at = bof->next;
    while (auto r = record_at(stream, at)) {
        at = r->next;
        if (r->type == kEof) {
            out.stili = stili_cella(definiti);
            out.grassetti = std::move(definiti.grassetti);
            return out;
        }
        if (r->type == kFont && r->data.size() >= 8) {
            // The font index skips 4, which no record defines.
            if (definiti.grassetti.size() == 4) aggiungi_carattere(definiti, false);
            aggiungi_carattere(definiti, le16(r->data, 6) >= 700);  // the weight: 700 is bold
        }
        if (r->type == kXf && r->data.size() >= 4) {
            // Each style holds its own fill: its pattern, none when the record is too short.
            const bool pieno = r->data.size() >= 18 && motivo_riempie(le32(r->data, 14) >> 26);
            aggiungi_sfondo(definiti, pieno);
            aggiungi_stile(definiti, le16(r->data, 2), le16(r->data, 0),
                           static_cast<std::uint32_t>(definiti.pieni.size() - 1));
        }
        if (r->type == kFormat && r->data.size() >= 5) {
            Pezzi p{{r->data}};
            const auto id = static_cast<std::uint16_t>(TRY(p.number(2)));
            aggiungi_formato(definiti, id, TRY(testo_unicode(p)));
        }
        if (r->type == kFilepass)
            return fail(AppError::other("la cartella è protetta da password"));
        if (r->type == kBoundSheet) {
            Pezzi p{{r->data}};
            FoglioXls f;
            f.offset = TRY(p.number(4));
            f.nascosto = (TRY(p.byte()) & 0x03) != 0;  // 1 hidden, 2 very hidden
            TRY(p.skip(1));                            // the sheet's type
            const std::uint32_t count = TRY(p.byte());
            const unsigned char options = TRY(p.byte());
            TRY(p.characters(count, (options & 0x01) != 0, f.name));
            out.fogli.push_back(std::move(f));
        } else if (r->type == kSst) {
            Pezzi p = con_seguiti(stream, *r, at);
            out.sst = TRY(leggi_sst(p, limiti, definiti.grassetti));
        }
    }
    return fail(AppError::other("la cartella finisce prima del record EOF"));
}

// The sheet's ranges merged across columns. They are written after its cells: its records are
// walked through once, before the cells are read, so that a title's row is known as it comes.
CelleUnite unioni_foglio(std::string_view stream, std::uint32_t offset) {
    CelleUnite unite;
    auto bof = record_at(stream, offset);
    if (!bof || bof->type != kBof) return unite;
    int depth = 1;
    for (auto r = record_at(stream, bof->next); r && depth > 0; r = record_at(stream, r->next)) {
        if (r->type == kBof) ++depth;
        if (r->type == kEof) --depth;
        if (depth != 1 || r->type != kMergedCells || r->data.size() < 2) continue;
        // A count, then each range: first and last row, first and last column.
        const std::size_t n = std::min<std::size_t>(le16(r->data, 0), (r->data.size() - 2) / 8);
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t at = 2 + i * 8;
            aggiungi_unione(unite, le16(r->data, at), le16(r->data, at + 4), le16(r->data, at + 6));
        }
    }
    std::ranges::sort(unite);
    return unite;
}

Status leggi_celle(std::string_view stream, std::uint32_t offset, const Globali& globali,
                   const CelleUnite& unite, RaccoltaCelle& raccolta) {
    const TestiCondivisi& sst = globali.sst;
    const std::vector<StileCella>& stili = globali.stili;
    // The style of the cell whose XF index stands at `at` of a record.
    const auto stile = [&](std::string_view d, std::size_t at) {
        const std::uint16_t i = le16(d, at);
        return i < stili.size() ? stili[i] : StileCella{};
    };
    const auto numero = [&](std::string_view d, std::size_t at, double x) {
        return CellaFoglio(NumeroCella(x, stile(d, at).decimali));
    };
    // `grassetto`: a rich text bold where its first words are.
    const auto testo = [&](std::uint16_t row, std::uint16_t col, std::string_view d,
                           std::string_view text, bool grassetto) {
        return aggiungi_cella(
            raccolta, row, col, cella_testo_foglio(text), 1,
            grassetto || stile(d, 4).evidenziato || prima_di_unione(unite, row, col));
    };
    auto bof = record_at(stream, offset);
    if (!bof || bof->type != kBof)
        return fail(AppError::other("il foglio non inizia con un record BOF"));
    std::size_t at = bof->next;
    int depth = 1;  // a chart embedded in the sheet has its own BOF ... EOF
    std::optional<std::pair<std::uint16_t, std::uint16_t>> string_pending;
    auto put = [&](std::uint16_t row, std::uint16_t col, CellaFoglio value) {
        return aggiungi_cella(raccolta, row, col, std::move(value));
    };
    while (auto r = record_at(stream, at)) {
        at = r->next;
        const std::string_view d = r->data;
        if (r->type == kBof) {
            ++depth;
            continue;
        }
        if (r->type == kEof) {
            if (--depth == 0) return {};
            continue;
        }
        if (depth != 1) continue;
        switch (r->type) {
            case kRow:
                // A row of zero height is hidden; its record comes before its cells. A record
                // too short to say so hides nothing.
                if (d.size() >= 16 && (le16(d, 12) & 0x0020) != 0)
                    TRY(nascondi_righe(raccolta, le16(d, 0), le16(d, 0)));
                break;
            case kColInfo:
                if (d.size() >= 10 && (le16(d, 8) & 0x0001) != 0 && le16(d, 2) >= le16(d, 0))
                    TRY(nascondi_colonne(raccolta, le16(d, 0), le16(d, 2)));
                break;
            case kLabelSst: {
                if (d.size() < 10) return fail(danneggiato());
                const auto text = sst.at(le32(d, 6));
                if (!text) return fail(AppError::other("testo condiviso inesistente"));
                TRY(testo(le16(d, 0), le16(d, 2), d, *text, sst.grassetto(le32(d, 6))));
                break;
            }
            case kLabel:
            case kRString: {
                if (d.size() < 6) return fail(danneggiato());
                Pezzi p = con_seguiti(stream, *r, at);
                TRY(p.skip(6));
                const std::string text = TRY(testo_unicode(p));
                // A rich text's runs follow it: their count, then each run. Runs cut short
                // mark nothing, as the text was read before they were.
                bool grassetto = false;
                if (r->type == kRString) {
                    if (const auto runs = p.number(2)) {
                        const auto g = grassetto_in_testa(p, text, *runs, globali.grassetti);
                        grassetto = g && *g;
                    }
                }
                TRY(testo(le16(d, 0), le16(d, 2), d, text, grassetto));
                break;
            }
            case kNumber:
                if (d.size() < 14) return fail(danneggiato());
                TRY(put(le16(d, 0), le16(d, 2), numero(d, 4, le64_double(d, 6))));
                break;
            case kRk:
                if (d.size() < 10) return fail(danneggiato());
                TRY(put(le16(d, 0), le16(d, 2), numero(d, 4, numero_rk(le32(d, 6)))));
                break;
            case kMulRk: {
                if (d.size() < 6 || (d.size() - 6) % 6 != 0) return fail(danneggiato());
                const std::uint16_t row = le16(d, 0), first = le16(d, 2);
                for (std::size_t i = 0; i < (d.size() - 6) / 6; ++i)
                    TRY(put(row, static_cast<std::uint16_t>(first + i),
                            numero(d, 4 + i * 6, numero_rk(le32(d, 4 + i * 6 + 2)))));
                break;
            }
            case kBoolErr:
                if (d.size() < 8) return fail(danneggiato());
                TRY(put(le16(d, 0), le16(d, 2),
                        d[7] != 0 ? testo_errore_biff(static_cast<std::uint8_t>(d[6]))
                                  : std::string(d[6] != 0 ? "true" : "false")));
                break;
            case kFormula: {
                if (d.size() < 14) return fail(danneggiato());
                const std::uint16_t row = le16(d, 0), col = le16(d, 2);
                string_pending.reset();
                if (le16(d, 12) != 0xFFFF) {
                    TRY(put(row, col, numero(d, 4, le64_double(d, 6))));
                    break;
                }
                switch (static_cast<unsigned char>(d[6])) {
                    case 0:
                        string_pending.emplace(row, col);
                        break;  // in the STRING after it
                    case 1:
                        TRY(put(row, col, std::string(d[8] != 0 ? "true" : "false")));
                        break;
                    case 2:
                        TRY(put(row, col, testo_errore_biff(static_cast<std::uint8_t>(d[8]))));
                        break;
                    case 3:
                        TRY(put(row, col, std::string()));
                        break;
                    default:
                        break;
                }
                break;
            }
            case kString: {
                if (!string_pending) break;
                Pezzi p = con_seguiti(stream, *r, at);
                const auto [row, col] = *string_pending;
                string_pending.reset();
                TRY(put(row, col, cella_testo_foglio(TRY(testo_unicode(p)))));
                break;
            }
            default:
                break;
        }
    }
    return fail(AppError::other("il foglio finisce prima del record EOF"));
}

// The "Workbook" stream of the OLE2 file `file`, read from the file where it lies.
Result<std::string> flusso_cartella(const FileCartella& file) {
    std::FILE* stream_file = TRY(flusso_file(file));
    // The input takes the stream and closes it.
    GPtr<GsfInput> input(gsf_input_stdio_new_FILE("cartella", stream_file, FALSE));
    if (!input) {
        std::fclose(stream_file);
        return fail(AppError::other("il file non è una cartella XLS"));
    }
    GError* error = nullptr;
    GPtr<GsfInfile> ole(gsf_infile_msole_new(input.get(), &error));
    if (error != nullptr) g_error_free(error);
    if (!ole)
        return fail(
            AppError::other("il file non è una cartella XLS (contenitore OLE2 non valido)"));
    GPtr<GsfInput> stream(gsf_infile_child_by_name(ole.get(), "Workbook"));
    if (!stream) {
        GPtr<GsfInput> old(gsf_infile_child_by_name(ole.get(), "Book"));
        if (old)
            return fail(AppError::other(
                "cartella XLS anteriore a Excel 97 (BIFF5 o precedente), non supportata"));
        return fail(AppError::other("il file non contiene una cartella di lavoro Excel"));
    }
    const gsf_off_t size = gsf_input_size(stream.get());
    if (size < 0 || static_cast<std::uint64_t>(size) > kLimiteFileFoglio)
        return fail(AppError::other("il flusso della cartella è danneggiato"));
    std::string out(static_cast<std::size_t>(size), '\0');
    std::size_t done = 0;
    while (done < out.size()) {
        const std::size_t n = std::min<std::size_t>(out.size() - done, 1 << 20);
        if (!gsf_input_read(stream.get(), n, reinterpret_cast<guint8*>(out.data() + done)))
            return fail(AppError::other("il flusso della cartella è danneggiato"));
        done += n;
    }
    return out;
}

}  // namespace

Status leggi_xls(const FileCartella& file, const FogliDaLeggere& fogli,
                 const LimitiFoglio& limiti_file, const FoglioConsegnato& consegna) {
    const std::string stream = TRY(in_apertura(flusso_cartella(file)));
    // The stream is the part read: the budget grows by twice it, less the stream itself, held
    // while the sheets are read.
    LimitiFoglio limiti = limiti_file;
    if (limiti.max_memoria != SIZE_MAX)
        limiti.max_memoria +=
            std::min<std::size_t>(2 * stream.size(), SIZE_MAX - 1 - limiti.max_memoria);
    limiti.max_memoria -= std::min(limiti.max_memoria, stream.size());
    Globali globali = TRY(in_apertura(leggi_globali(stream, limiti)));
    std::vector<std::string> names;
    std::vector<bool> nascosti;
    for (const FoglioXls& f : globali.fogli) {
        names.push_back(f.name);
        nascosti.push_back(f.nascosto);
    }
    return leggi_fogli_scelti(
        names, nascosti, fogli, limiti.con_nascosti,
        [&](std::size_t index) -> Result<GrigliaFoglio> {
            const std::uint32_t offset = globali.fogli[index].offset;
            const CelleUnite unite = unioni_foglio(stream, offset);
            return raccogli_foglio(limiti, globali.sst.testo(), globali.sst.memoria(),
                                   [&](RaccoltaCelle& raccolta) {
                                       return leggi_celle(stream, offset, globali, unite, raccolta);
                                   });
        },
        consegna);
}
