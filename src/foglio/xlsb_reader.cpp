#include "foglio/xlsb_reader.h"

#include <algorithm>

#include "foglio/biff_comune.h"
#include "foglio/griglia_foglio.h"
#include "foglio/stili_cartella.h"
#include "foglio/xlsx_reader.h"
#include "text/code_page.h"

namespace {

// The largest record read: a shared string of 32,767 characters with all its runs and
// phonetic data is well below it.
constexpr std::uint32_t kRecordMassimo = 4u << 20;

// Record types.
constexpr std::uint32_t kRowHdr = 0;
constexpr std::uint32_t kCellBlank = 1, kCellRk = 2, kCellError = 3, kCellBool = 4, kCellReal = 5,
                        kCellSt = 6, kCellIsst = 7, kFmlaString = 8, kFmlaNum = 9, kFmlaBool = 10,
                        kFmlaError = 11;
constexpr std::uint32_t kShortBlank = 12, kShortRk = 13, kShortError = 14, kShortBool = 15,
                        kShortReal = 16, kShortSt = 17, kShortIsst = 18;
constexpr std::uint32_t kSstItem = 19;
constexpr std::uint32_t kCellRString = 62;
constexpr std::uint32_t kBundleSh = 156;
constexpr std::uint32_t kBeginSheetData = 145, kEndSheetData = 146;
constexpr std::uint32_t kColInfo = 60;
constexpr std::uint32_t kMergeCell = 176;
// The styles part's records.
constexpr std::uint32_t kFont = 43, kFmt = 44, kFill = 45, kXf = 47;
constexpr std::uint32_t kBeginCellXfs = 617, kEndCellXfs = 618;

AppError danneggiato() {
    return AppError::other("record danneggiato");
}

// An XLWideString at `at`: a 32-bit count of UTF-16 units, then the units. `at` moves past it.
Result<std::string> testo_largo(std::string_view data, std::size_t& at, bool nullable = false) {
    if (data.size() < at + 4) return fail(danneggiato());
    const std::uint32_t count = le32(data, at);
    at += 4;
    if (nullable && count == 0xFFFFFFFFu) return std::string();
    if ((data.size() - at) / 2 < count) return fail(danneggiato());
    std::string out = decode_utf16(data.substr(at, std::size_t{count} * 2), Utf16Order::Little);
    at += std::size_t{count} * 2;
    return out;
}

// A RichStr at `at`: a flags byte (a rich text, phonetic data), the text, then for a rich text
// its runs, a 32-bit count and each run (character, font; 16 bits each). The text, and whether
// its first words are bold by `grassetti` (whether each font is). `at` moves past the runs; the
// runs read are those the record holds, whatever the count says.
Result<std::pair<std::string, bool>> testo_ricco(std::string_view data, std::size_t& at,
                                                 const std::vector<bool>& grassetti) {
    if (data.size() <= at) return fail(danneggiato());
    const bool ricco = (data[at++] & 0x01) != 0;
    std::string text = TRY(testo_largo(data, at));
    if (!ricco || data.size() - at < 4) return std::pair{std::move(text), false};
    GrassettoInTestaBiff testa(text);
    const std::size_t runs = std::min<std::size_t>(le32(data, at), (data.size() - at - 4) / 4);
    at += 4;
    for (std::size_t i = 0; i < runs; ++i, at += 4) testa.run(le16(data, at), le16(data, at + 2));
    return std::pair{std::move(text), testa.grassetto(grassetti)};
}

struct FoglioBin {
    std::string name;
    std::string rel_id;
    bool nascosto = false;  // hidden or very hidden
};

// What the styles part says of how cells are shown.
struct StiliXlsb {
    std::vector<StileCella> celle;  // by a cell's style index
    std::vector<bool> grassetti;    // whether each font is bold, by its index
};

// The cell styles of the styles part: a format's decimals, a bold font, a filled background.
Result<StiliXlsb> leggi_stili_xlsb(ArchivioZip& archive, std::string_view part) {
    StiliDefiniti definiti;
    bool di_cella = false;  // the cells' own styles, not the named styles they derive from
    TRY(leggi_record_biff12(
        archive, part, [&](std::uint32_t type, std::string_view data) -> Status {
            if (type == kBeginCellXfs || type == kEndCellXfs) {
                di_cella = type == kBeginCellXfs;
            } else if (type == kFmt && data.size() >= 2) {
                std::size_t at = 2;  // the format's id, then its code
                if (auto codice = testo_largo(data, at))
                    aggiungi_formato(definiti, le16(data, 0), *codice);
            } else if (type == kFont) {
                // The height and the flags, then the weight: 700 is bold.
                aggiungi_carattere(definiti, data.size() >= 6 && le16(data, 4) >= 700);
            } else if (type == kFill) {
                aggiungi_sfondo(definiti, data.size() >= 4 && motivo_riempie(le32(data, 0)));
            } else if (type == kXf && di_cella && data.size() >= 8) {
                // The parent style, then the format, the font and the fill.
                aggiungi_stile(definiti, le16(data, 2), le16(data, 4), le16(data, 6));
            }
            return {};
        }));
    return StiliXlsb{stili_cella(definiti), std::move(definiti.grassetti)};
}

// Reads the cells of one worksheet part into `raccolta`; `stili` are the workbook's cell styles.
// The merged ranges come after the cells: a first reading gathers them into `unite` (when it is
// empty), so that a second one marks the rows whose text stands over several columns.
Status leggi_celle(ArchivioZip& archive, std::string_view part, const TestiCondivisi& sst,
                   const StiliXlsb& stili_xlsb, std::optional<CelleUnite>& unite,
                   RaccoltaCelle& raccolta) {
    const std::vector<StileCella>& stili = stili_xlsb.celle;
    std::uint64_t row = 0, col = 0;
    bool in_data = false;
    CelleUnite raccolte;
    TRY(leggi_record_biff12(
        archive, part, [&](std::uint32_t type, std::string_view data) -> Status {
            if (type == kBeginSheetData || type == kEndSheetData) {
                in_data = type == kBeginSheetData;
                return {};
            }
            // First and last row, first and last column.
            if (type == kMergeCell && !in_data && !unite) {
                if (data.size() >= 16)
                    aggiungi_unione(raccolte, le32(data, 0), le32(data, 8), le32(data, 12));
                return {};
            }
            // The columns' widths and states come before the cells; the hidden flag is the
            // first bit after four 32-bit fields.
            if (type == kColInfo && !in_data) {
                if (data.size() < 18) return {};  // too short to say: hides nothing
                const std::uint32_t first = le32(data, 0), last = le32(data, 4);
                if ((data[16] & 0x01) != 0 && last >= first)
                    TRY(nascondi_colonne(raccolta, first, last));
                return {};
            }
            if (!in_data || (type > kShortIsst && type != kCellRString)) return {};
            if (type == kRowHdr) {
                if (data.size() < 4) return fail(danneggiato());
                row = le32(data, 0);
                col = 0;
                // A row of zero height is hidden (after the row, its style and its height).
                if (data.size() >= 12 && (data[11] & 0x10) != 0)
                    TRY(nascondi_righe(raccolta, row, row));
                return {};
            }
            // A full cell starts with its column; a short one follows the previous cell. Then
            // the cell's style, in the low three bytes.
            const bool short_cell = type >= kShortBlank && type <= kShortIsst;
            std::size_t at = short_cell ? 4 : 8;
            if (data.size() < at) return fail(danneggiato());
            col = short_cell ? col + 1 : le32(data, 0);
            const std::uint32_t indice = le32(data, at - 4) & 0xFFFFFF;
            const StileCella stile = indice < stili.size() ? stili[indice] : StileCella{};
            // A text stands out by its style, or by standing over several merged columns.
            bool evidenziato = false, testuale = false;
            // `grassetto`: a rich text bold where its first words are.
            const auto testo = [&](std::string_view text, bool grassetto = false) {
                testuale = true;
                evidenziato =
                    grassetto || stile.evidenziato || (unite && prima_di_unione(*unite, row, col));
                return cella_testo_foglio(text);
            };
            auto need = [&](std::size_t n) { return data.size() >= at + n; };
            CellaFoglio value;
            switch (type) {
                case kCellBlank:
                case kShortBlank:
                    return {};
                case kCellRk:
                case kShortRk:
                    if (!need(4)) return fail(danneggiato());
                    value = NumeroCella(numero_rk(le32(data, at)), stile.decimali);
                    break;
                case kCellReal:
                case kShortReal:
                case kFmlaNum:
                    if (!need(8)) return fail(danneggiato());
                    value = NumeroCella(le64_double(data, at), stile.decimali);
                    break;
                case kCellError:
                case kShortError:
                case kFmlaError:
                    if (!need(1)) return fail(danneggiato());
                    value = testo_errore_biff(static_cast<std::uint8_t>(data[at]));
                    break;
                case kCellBool:
                case kShortBool:
                case kFmlaBool:
                    if (!need(1)) return fail(danneggiato());
                    value = std::string(data[at] != 0 ? "true" : "false");
                    break;
                case kFmlaString:
                    value = cella_testo_foglio(TRY(testo_largo(data, at)));
                    break;
                case kCellSt:
                case kShortSt:
                    value = testo(TRY(testo_largo(data, at)));
                    break;
                case kCellRString: {
                    const auto [text, grassetto] = TRY(testo_ricco(data, at, stili_xlsb.grassetti));
                    value = testo(text, grassetto);
                    break;
                }
                case kCellIsst:
                case kShortIsst: {
                    if (!need(4)) return fail(danneggiato());
                    const auto text = sst.at(le32(data, at));
                    if (!text) return fail(AppError::other("testo condiviso inesistente"));
                    value = testo(*text, sst.grassetto(le32(data, at)));
                    break;
                }
                default:
                    return {};
            }
            // A text can open a merged range, known only once the cells are read: the rows
            // handed over from what this reading wrote down ask then.
            return aggiungi_cella(raccolta, row, col, std::move(value), 1, evidenziato, testuale);
        }));
    if (!unite) {
        std::ranges::sort(raccolte);
        unite = std::move(raccolte);
    }
    return {};
}

// The shared strings; `grassetti`: whether each font is bold, by its index.
Result<TestiCondivisi> leggi_testi_condivisi(ArchivioZip& archive, std::string_view part,
                                             const LimitiFoglio& limiti,
                                             const std::vector<bool>& grassetti) {
    TestiCondivisi sst;
    sst.max_testo = limiti.max_testo;
    sst.max_memoria = limiti.max_memoria;
    TRY(leggi_record_biff12(
        archive, part, [&](std::uint32_t type, std::string_view data) -> Status {
            if (type != kSstItem) return {};
            std::size_t at = 0;  // phonetic data after the runs is not read
            const auto [text, grassetto] = TRY(testo_ricco(data, at, grassetti));
            if (grassetto) sst.segna_grassetto();
            return sst.add(text);
        }));
    return sst;
}

}  // namespace

Status leggi_record_biff12(
    ArchivioZip& archive, std::string_view name,
    const std::function<Status(std::uint32_t type, std::string_view data)>& take) {
    std::string pending;  // the bytes of a record not yet complete
    auto varint = [](std::string_view b, std::size_t& at, int max_bytes,
                     std::uint32_t& out) -> bool {
        out = 0;
        for (int i = 0; i < max_bytes; ++i) {
            if (at >= b.size()) return false;
            const auto byte = static_cast<unsigned char>(b[at++]);
            out |= static_cast<std::uint32_t>(byte & 0x7F) << (7 * i);
            if (!(byte & 0x80)) return true;
        }
        return true;
    };
    TRY(leggi_membro(archive, name, [&](std::string_view piece) -> Status {
        pending += piece;
        const std::string_view b(pending);
        std::size_t done = 0;
        for (;;) {
            std::size_t at = done;
            std::uint32_t type = 0, size = 0;
            if (!varint(b, at, 2, type) || !varint(b, at, 4, size)) break;
            // A record waits whole for its last bytes: one larger than any the format writes
            // is refused rather than held.
            if (size > kRecordMassimo)
                return fail(AppError::other("record troppo grande nella parte '" +
                                            std::string(name) + "'"));
            if (b.size() - at < size) break;
            TRY(take(type, b.substr(at, size)));
            done = at + size;
        }
        pending.erase(0, done);
        return {};
    }));
    if (!pending.empty())
        return fail(AppError::other("record troncato nella parte '" + std::string(name) + "'"));
    return {};
}

Status leggi_xlsb(const FileCartella& file, const FogliDaLeggere& chiesti,
                  const LimitiFoglio& limiti, const FoglioConsegnato& consegna) {
    ArchivioZip archive = TRY(in_apertura(apri_zip(file)));
    std::vector<FoglioBin> fogli;
    std::vector<RelazioneOpc> rels;
    std::string workbook;
    StiliXlsb stili;
    Status opened = [&]() -> Status {
        workbook = TRY(parte_cartella(archive, "xl/workbook.bin"));
        if (!workbook.ends_with(".bin"))
            return fail(AppError::other("la cartella non è in formato XLSB"));
        TRY(leggi_record_biff12(archive, workbook,
                                [&](std::uint32_t type, std::string_view data) -> Status {
                                    if (type != kBundleSh) return {};
                                    if (data.size() < 8) return fail(danneggiato());
                                    std::size_t at = 8;  // state and tab id
                                    FoglioBin f;
                                    // 1 hidden, 2 very hidden.
                                    f.nascosto = le32(data, 0) != 0;
                                    f.rel_id = TRY(testo_largo(data, at, true));
                                    f.name = TRY(testo_largo(data, at));
                                    fogli.push_back(std::move(f));
                                    return {};
                                }));
        rels = TRY(leggi_relazioni(archive, workbook));
        // How cells are shown: the decimals a code is written with, a chapter's emphasis.
        for (const RelazioneOpc& r : rels)
            if (r.type == "styles" && ha_membro(archive, r.target))
                stili = TRY(leggi_stili_xlsb(archive, r.target));
        return {};
    }();
    if (!opened) return fail(errore_apertura(opened.error()));
    std::vector<std::string> names;
    std::vector<bool> nascosti;
    for (const FoglioBin& f : fogli) {
        names.push_back(f.name);
        nascosti.push_back(f.nascosto);
    }
    std::optional<TestiOpc> testi;
    return leggi_fogli_scelti(
        names, nascosti, chiesti, limiti.con_nascosti,
        [&](std::size_t index) -> Result<GrigliaFoglio> {
            std::string part, sst_part;
            for (const RelazioneOpc& r : rels) {
                if (r.id == fogli[index].rel_id) part = r.target;
                if (r.type == "sharedStrings") sst_part = r.target;
            }
            if (part.empty())
                return fail(AppError::other("la cartella non dice dove si trova il foglio"));
            std::optional<CelleUnite> unite;
            return leggi_foglio_opc(
                archive, part, sst_part, testi, limiti,
                [&](ArchivioZip& a, std::string_view p, const LimitiFoglio& l) {
                    return leggi_testi_condivisi(a, p, l, stili.grassetti);
                },
                [&](ArchivioZip& a, std::string_view p, const TestiCondivisi& sst,
                    RaccoltaCelle& raccolta) {
                    return leggi_celle(a, p, sst, stili, unite, raccolta);
                },
                [&](std::uint64_t row, std::uint64_t col) {
                    return unite && prima_di_unione(*unite, row, col);
                });
        },
        consegna);
}
