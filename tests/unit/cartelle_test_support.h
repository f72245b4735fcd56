// Workbooks made at test time: ZIP packages written part by part (XLSX, ODS and XLSB built by
// hand, to show one fault each), XLSB records, and LibreOffice's conversions of one CSV.
#pragma once

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db_test_support.h"
#include "docx_test_support.h"
#include "foglio/foglio.h"

namespace cartelletest {

using Parti = std::vector<std::pair<std::string, std::string>>;  // name, content

// A ZIP file of the given parts, deflated, in order.
inline void scrivi_zip(const std::filesystem::path& path, const Parti& parts) {
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    for (const auto& [name, content] : parts) {
        zip_source_t* s = zip_source_buffer(z, content.data(), content.size(), 0);
        ASSERT_GE(zip_file_add(z, name.c_str(), s, ZIP_FL_ENC_UTF_8), 0) << name;
    }
    ASSERT_EQ(zip_close(z), 0);
}

inline const std::string kRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A relationships part holding `body`.
inline std::string relazioni(const std::string& body) {
    return "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/"
           "package/2006/relationships\">" +
           body + "</Relationships>";
}

// The package's relationship to its workbook part `target`.
inline std::pair<std::string, std::string> rels_pacchetto(const std::string& target) {
    return {"_rels/.rels", relazioni("<Relationship Id=\"rId1\" Type=\"" + kRel +
                                     "/officeDocument\" Target=\"" + target + "\"/>")};
}

// The relationship "rIdID" of a workbook to its worksheet part `target`.
inline std::string rel_foglio(const std::string& id, const std::string& target) {
    return "<Relationship Id=\"rId" + id + "\" Type=\"" + kRel + "/worksheet\" Target=\"" + target +
           "\"/>";
}

// The grid as text: rows in [], cells separated by |, an empty cell as _.
inline std::string mostra_griglia(const std::vector<RigaFoglio>& rows) {
    std::string out;
    for (const RigaFoglio& row : rows) {
        out += '[';
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i > 0) out += '|';
            out += std::holds_alternative<std::monostate>(row[i]) ? "_" : testo_cella(row[i]);
        }
        out += ']';
    }
    return out;
}

// The parts of an XLSX whose sheets are named `names`, with `sheets` their sheet XML bodies
// (what goes inside <worksheet>) and no shared strings.
inline Parti parti_xlsx(const std::vector<std::string>& names,
                        const std::vector<std::string>& sheets,
                        const std::string& workbook_prolog = "") {
    const std::string ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    std::string workbook = "<?xml version=\"1.0\"?>" + workbook_prolog + "<workbook xmlns=\"" + ns +
                           "\" xmlns:r=\"" + kRel + "\"><sheets>";
    std::string rels;
    Parti parts;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string id = std::to_string(i + 1);
        workbook +=
            "<sheet name=\"" + names[i] + "\" sheetId=\"" + id + "\" r:id=\"rId" + id + "\"/>";
        rels += rel_foglio(id, "worksheets/sheet" + id + ".xml");
        parts.emplace_back("xl/worksheets/sheet" + id + ".xml",
                           "<?xml version=\"1.0\"?><worksheet xmlns=\"" + ns + "\">" +
                               sheets.at(i) + "</worksheet>");
    }
    parts.emplace_back("xl/workbook.xml", workbook + "</sheets></workbook>");
    parts.emplace_back("xl/_rels/workbook.xml.rels", relazioni(rels));
    parts.push_back(rels_pacchetto("xl/workbook.xml"));
    return parts;
}

// The sheet data of `rows` rows of `cols` cells that all show the shared string 0.
inline std::string celle_condivise(int rows, int cols) {
    std::string out = "<sheetData>";
    for (int r = 1; r <= rows; ++r) {
        out += "<row r=\"" + std::to_string(r) + "\">";
        for (int c = 0; c < cols; ++c) out += "<c t=\"s\"><v>0</v></c>";
        out += "</row>";
    }
    return out + "</sheetData>";
}

// The shared-strings part holding the one text `text`.
inline std::string sst_xlsx(const std::string& text) {
    return "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>" +
           text + "</t></si></sst>";
}

// The parts of an XLSX of one sheet "Prezzi" whose body is `sheet`, with a shared-strings part
// of content `sst`, which comes last.
inline Parti parti_xlsx_condivisi(const std::string& sheet, const std::string& sst) {
    Parti parts = parti_xlsx({"Prezzi"}, {sheet});
    for (auto& [name, content] : parts)
        if (name == "xl/_rels/workbook.xml.rels")
            content = relazioni(rel_foglio("1", "worksheets/sheet1.xml") +
                                "<Relationship Id=\"rId9\" Type=\"" + kRel +
                                "/sharedStrings\" Target=\"sharedStrings.xml\"/>");
    parts.emplace_back("xl/sharedStrings.xml", sst);
    return parts;
}

// An ODS of one content.xml whose spreadsheet body is `tables`.
inline Parti parti_ods(const std::string& tables) {
    return {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
            {"content.xml",
             "<?xml version=\"1.0\"?><office:document-content "
             "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
             "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
             "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
             "<office:spreadsheet>" +
                 tables +
                 "</office:spreadsheet></office:body>"
                 "</office:document-content>"}};
}

// ---- A ZIP written byte by byte, for what libzip would refuse to write ----

inline std::string u16le(std::uint16_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8)};
}
std::string u32(std::uint32_t v);

// Raw deflate of `pieces` in turn, each ended by a full flush so that it stands alone: a piece
// may then be repeated at will in the stream.
inline std::vector<std::string> deflate_pezzi(const std::vector<std::string>& pieces) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::vector<std::string> out;
    for (std::size_t i = 0; i <= pieces.size(); ++i) {
        const bool last = i == pieces.size();
        std::string in = last ? "" : pieces[i];
        z.next_in = reinterpret_cast<Bytef*>(in.data());
        z.avail_in = static_cast<uInt>(in.size());
        std::string piece;
        int rc;
        do {
            char buffer[1 << 16];
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            rc = deflate(&z, last ? Z_FINISH : Z_FULL_FLUSH);
            piece.append(buffer, sizeof buffer - z.avail_out);
        } while (z.avail_out == 0 || (last && rc != Z_STREAM_END));
        out.push_back(piece);
    }
    deflateEnd(&z);
    return out;
}

struct MembroGrezzo {
    std::string name;
    std::string deflated;
    std::uint32_t crc = 0;
    std::uint32_t size = 0;  // as declared, which a reader must not trust
};

inline MembroGrezzo membro_deflate(const std::string& name, const std::string& content) {
    const auto pieces = deflate_pezzi({content});
    return {name, pieces[0] + pieces[1],
            static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(content.data()),
                                             static_cast<uInt>(content.size()))),
            static_cast<std::uint32_t>(content.size())};
}

inline void scrivi_zip_grezzo(const std::filesystem::path& path,
                              const std::vector<MembroGrezzo>& members) {
    std::string file, central;
    for (const MembroGrezzo& m : members) {
        const std::string common = u16le(20) + u16le(0) + u16le(8) + u16le(0) + u16le(0x21) +
                                   u32(m.crc) + u32(static_cast<std::uint32_t>(m.deflated.size())) +
                                   u32(m.size) + u16le(static_cast<std::uint16_t>(m.name.size())) +
                                   u16le(0);
        central += u32(0x02014b50) + u16le(20) + common + u16le(0) + u16le(0) + u16le(0) + u32(0) +
                   u32(static_cast<std::uint32_t>(file.size())) + m.name;
        file += u32(0x04034b50) + common + m.name + m.deflated;
    }
    const auto count = static_cast<std::uint16_t>(members.size());
    const std::string end = u32(0x06054b50) + u16le(0) + u16le(0) + u16le(count) + u16le(count) +
                            u32(static_cast<std::uint32_t>(central.size())) +
                            u32(static_cast<std::uint32_t>(file.size())) + u16le(0);
    std::ofstream(path, std::ios::binary) << file << central << end;
}

// ---- XLSB records ----

inline std::string u32(std::uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
            static_cast<char>(v >> 24)};
}

inline std::string f64(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof x);
    return u32(static_cast<std::uint32_t>(bits)) + u32(static_cast<std::uint32_t>(bits >> 32));
}

// An XLWideString of an ASCII or UTF-16 text given as UTF-16 code units.
inline std::string wide(const std::u16string& text) {
    std::string out = u32(static_cast<std::uint32_t>(text.size()));
    for (char16_t c : text) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

inline std::string varint(std::uint32_t v) {
    std::string out;
    do {
        unsigned char b = v & 0x7F;
        v >>= 7;
        if (v) b |= 0x80;
        out += static_cast<char>(b);
    } while (v);
    return out;
}

inline std::string record(std::uint32_t type, const std::string& data = "") {
    return varint(type) + varint(static_cast<std::uint32_t>(data.size())) + data;
}

// A full cell's header: the column and the cell's style (the default one unless given).
inline std::string cell(std::uint32_t col, std::uint32_t stile = 0) {
    return u32(col) + u32(stile);
}

// The parts of an XLSB with sheets `names` holding the records `sheets` (the cells, between the
// sheet-data records) and the shared strings `sst`.
// `stati` gives each sheet's state (0 shown, 1 hidden, 2 very hidden; all shown when empty) and
// `testa` the records each sheet has before its data (its columns), when given.
inline Parti parti_xlsb(const std::vector<std::u16string>& names,
                        const std::vector<std::string>& sheets,
                        const std::vector<std::u16string>& sst,
                        const std::vector<std::uint32_t>& stati = {},
                        const std::vector<std::string>& testa = {}) {
    std::string workbook = record(131) + record(143);
    std::string rels;
    Parti parts;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string id = std::to_string(i + 1);
        workbook += record(
            156, u32(i < stati.size() ? stati[i] : 0) + u32(static_cast<std::uint32_t>(i + 1)) +
                     wide(u"rId" + std::u16string(id.begin(), id.end())) + wide(names[i]));
        rels += rel_foglio(id, "worksheets/sheet" + id + ".bin");
        parts.emplace_back("xl/worksheets/sheet" + id + ".bin",
                           record(129) + (i < testa.size() ? testa[i] : "") + record(145) +
                               sheets.at(i) + record(146) + record(130));
    }
    rels += "<Relationship Id=\"rId99\" Type=\"" + kRel +
            "/sharedStrings\" Target=\"sharedStrings.bin\"/>";
    std::string strings = record(159, u32(static_cast<std::uint32_t>(sst.size())) +
                                          u32(static_cast<std::uint32_t>(sst.size())));
    for (const auto& s : sst) strings += record(19, std::string(1, '\0') + wide(s));
    parts.emplace_back("xl/workbook.bin", workbook + record(144) + record(132));
    parts.emplace_back("xl/_rels/workbook.bin.rels", relazioni(rels));
    parts.emplace_back("xl/sharedStrings.bin", strings + record(160));
    parts.push_back(rels_pacchetto("xl/workbook.bin"));
    return parts;
}

// ---- XLSB styles ----

// A colour of a style record: automatic, or the RGB `rgb` (0xRRGGBB).
inline std::string colore_xlsb(std::optional<std::uint32_t> rgb = std::nullopt) {
    if (!rgb) return std::string(7, '\0') + '\xff';
    return std::string("\x05\0\0\0", 4) + static_cast<char>(*rgb >> 16) +
           static_cast<char>(*rgb >> 8) + static_cast<char>(*rgb) + '\xff';
}

// A cell style: its format id, font and fill; `parent` 0xFFFF for a named style, whose
// attributes a cell's style then says it sets itself.
inline std::string xf_xlsb(std::uint16_t formato, std::uint16_t carattere, std::uint16_t sfondo,
                           std::uint16_t parent = 0) {
    return u16le(parent) + u16le(formato) + u16le(carattere) + u16le(sfondo) + u16le(0) +
           std::string(4, '\0') + u16le(parent == 0xFFFF ? 0 : 0x3F);
}

// The styles part of an XLSB: number formats (id, code), fonts (bold or not), fills (each one's
// pattern: 0 none, 1 solid in `rgb_pieno`, 0x11 the light grey every workbook lists second) and
// the cells' styles (`xf_xlsb`), as a spreadsheet program writes them.
inline std::string stili_xlsb(const std::vector<std::pair<std::uint16_t, std::u16string>>& formati,
                              const std::vector<bool>& grassetti,
                              const std::vector<std::uint32_t>& motivi,
                              const std::vector<std::string>& stili,
                              std::uint32_t rgb_pieno = 0xDDEEFF) {
    const auto n = [](std::size_t k) { return u32(static_cast<std::uint32_t>(k)); };
    std::string out = record(278) + record(615, n(formati.size()));
    for (const auto& [id, codice] : formati) out += record(44, u16le(id) + wide(codice));
    out += record(616) + record(611, n(grassetti.size()));
    for (const bool b : grassetti)
        out += record(43, u16le(220) + u16le(0) + u16le(b ? 700 : 400) + u16le(0) +
                              std::string("\0\x02\0\0", 4) + colore_xlsb() + '\0' + wide(u"Arial"));
    out += record(612) + record(603, n(motivi.size()));
    for (const std::uint32_t m : motivi)
        out += record(45, u32(m) + colore_xlsb(m == 1 ? std::optional(rgb_pieno) : std::nullopt) +
                              colore_xlsb() + u32(0) + std::string(40, '\0') + u32(0));
    out += record(604) + record(626, n(1)) + record(47, xf_xlsb(0, 0, 0, 0xFFFF)) + record(627);
    out += record(617, n(stili.size()));
    for (const std::string& x : stili) out += record(47, x);
    return out + record(618) + record(279);
}

// The parts of `parti_xlsb` given the styles part `stili`, with its relationship and the list
// of content types a spreadsheet program needs to open the package.
inline void con_stili_xlsb(Parti& parts, const std::string& stili) {
    std::string tipi =
        "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
        "content-types\"><Default Extension=\"rels\" ContentType=\"application/"
        "vnd.openxmlformats-package.relationships+xml\"/>";
    const auto tipo = [&](const std::string& part, const std::string& type) {
        tipi += "<Override PartName=\"/" + part + "\" ContentType=\"application/vnd.ms-excel." +
                type + "\"/>";
    };
    for (auto& [name, content] : parts) {
        if (name == "xl/_rels/workbook.bin.rels")
            content.insert(
                content.rfind("</Relationships>"),
                "<Relationship Id=\"rId98\" Type=\"" + kRel + "/styles\" Target=\"styles.bin\"/>");
        if (name == "xl/workbook.bin") tipo(name, "sheet.binary.macroEnabled.main");
        if (name.starts_with("xl/worksheets/")) tipo(name, "worksheet");
        if (name == "xl/sharedStrings.bin") tipo(name, "sharedStrings");
    }
    tipo("xl/styles.bin", "styles");
    parts.emplace_back("xl/styles.bin", stili);
    parts.emplace_back("[Content_Types].xml", tipi + "</Types>");
}

// The records `coda` put after the sheet data of the sheet part `part` of `parti_xlsb` (where
// merged ranges go).
inline void dopo_dati_xlsb(Parti& parts, const std::string& part, const std::string& coda) {
    for (auto& [name, content] : parts)
        if (name == part) content.insert(content.size() - record(130).size(), coda);
}

// ---- XLS records (BIFF8) ----

inline std::string biff(std::uint16_t type, const std::string& data = "") {
    return u16le(type) + u16le(static_cast<std::uint16_t>(data.size())) + data;
}

// A BOF record: 0x0005 the workbook globals, 0x0010 a worksheet, 0x0020 a chart.
inline std::string biff_bof(std::uint16_t kind) {
    return biff(0x0809, u16le(0x0600) + u16le(kind) + std::string(12, '\0'));
}

// An OLE2 file whose "Workbook" stream is `stream`.
inline void scrivi_xls(const std::filesystem::path& path, const std::string& stream) {
    GsfOutput* sink = gsf_output_stdio_new(path.c_str(), nullptr);
    ASSERT_NE(sink, nullptr);
    GsfOutfile* ole = gsf_outfile_msole_new(sink);
    GsfOutput* child = gsf_outfile_new_child(ole, "Workbook", FALSE);
    gsf_output_write(child, stream.size(), reinterpret_cast<const guint8*>(stream.data()));
    gsf_output_close(child);
    g_object_unref(child);
    // Closing the container closes its sink too.
    gsf_output_close(GSF_OUTPUT(ole));
    g_object_unref(ole);
    g_object_unref(sink);
}

// A workbook as a spreadsheet program writes it when the publisher withdraws what it hides: a
// hidden sheet before the list and a very hidden one after it, last year's price in a hidden
// column B, a withdrawn item on a hidden row, and a hidden column E that holds nothing.
inline constexpr const char* kNascosteOpenpyxl = R"(
import sys, openpyxl
wb = openpyxl.Workbook()
hidden = wb.active
hidden.title = "Nascosto"
hidden["A1"] = "segreto"
hidden.sheet_state = "hidden"
ws = wb.create_sheet("Prezzi")
for row in [["Codice", "Prezzo 2024", "Prezzo 2025"], ["A.01", 8.01, 8.28],
            ["A.02", "VOCE SOPPRESSA", 3], ["A.03", 1, 2]]:
    ws.append(row)
ws.column_dimensions["B"].hidden = True
ws.column_dimensions["E"].hidden = True
ws.row_dimensions[3].hidden = True
very = wb.create_sheet("Molto")
very["A1"] = "nulla"
very.sheet_state = "veryHidden"
wb.active = 1
wb.save(sys.argv[1])
)";

// The workbook above written by openpyxl in `dir`: its path.
inline std::filesystem::path scrivi_nascoste_xlsx(const dbtest::TempDir& dir) {
    const auto script = dir / "nascoste.py";
    std::ofstream(script) << kNascosteOpenpyxl;
    const auto xlsx = dir / "nascoste.xlsx";
    docxtest::run_command("/usr/bin/python3 '" + script.string() + "' '" + xlsx.string() + "'");
    return xlsx;
}

// ---- LibreOffice ----

// `csv` (comma-separated UTF-8, formulas evaluated, dates recognised; or a workbook, read as it
// is) converted by LibreOffice headless into each of `formats`, one run per format in parallel,
// each with a profile of its own; the paths of the files written, in the order of `formats`.
inline std::vector<std::filesystem::path> converti_csv(const dbtest::TempDir& dir,
                                                       const std::filesystem::path& csv,
                                                       const std::vector<std::string>& formats) {
    std::vector<std::future<std::string>> runs;
    for (const std::string& format : formats) {
        const std::filesystem::path work = dir / ("lo-" + format);
        runs.push_back(std::async(std::launch::async, [=] {
            return docxtest::run_command(docxtest::soffice_in(work) +
                                         (csv.extension() == ".csv"
                                              ? "--infilter=CSV:44,34,76,1,,1033,false,"
                                                "true,false,false,false,-1,true "
                                              : "") +
                                         "--convert-to " + format + " --outdir '" + work.string() +
                                         "' '" + csv.string() + "' 2>&1");
        }));
    }
    std::vector<std::filesystem::path> out;
    for (std::size_t i = 0; i < formats.size(); ++i) {
        runs[i].get();
        out.push_back(dir / ("lo-" + formats[i]) /
                      std::filesystem::path(csv.filename()).replace_extension(formats[i]));
    }
    return out;
}

}  // namespace cartelletest
