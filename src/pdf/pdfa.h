// The archival finish of every PDF the program issues: PDF/A-2 level B.
//
// Owns: `save_pdfa`, the XMP packet, the sRGB output intent and the font-table amendments.
// Guarantees: (1) the file at the target is replaced whole or not at all: the document's object
// graph is amended in memory and written once with `write_output_file`, so any failure leaves the
// previous file (or its absence) as it was; (2) the finished file declares
// PDF 1.7 with a binary comment line, a trailer ID, one sRGB output intent, an unfiltered XMP
// packet agreeing with the document information, and complete descriptors for the fonts F0 and
// F1; (3) given the same document and the same clock reading the bytes are the same (the ID is
// derived from the content).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/app_error.h"
#include "pdf/writer.h"

// The title written when the document's title is blank.
inline constexpr std::string_view kTitoloPredefinito = "Documento Tarvomelin";

// Finishes `doc` as PDF/A-2B and writes it to `out_path`. The document is consumed.
// Failures: "salvataggio PDF: " (the writer cannot serialise), "rilettura PDF: " (the bytes do
// not load back), "catalogo PDF: " (no catalog), "salvataggio PDF/A: " (the amended document
// cannot be written), each of the Other kind with the component's text; the Io error of
// `write_output_file` when the file cannot be written.
Status save_pdfa(PdfDocument&& doc, const std::filesystem::path& out_path);

// The amendments of `save_pdfa` on the bytes of an ordinary PDF: loads them, applies the font,
// image, optional-content, output-intent, metadata and information fixes, turns references to
// absent objects into null, and answers the PDF/A bytes. `title` is the document's title (a
// blank one becomes "Documento Tarvomelin"). Failures as `save_pdfa` ("rilettura PDF: ",
// "catalogo PDF: ", "salvataggio PDF/A: ").
Result<std::string> finish_pdfa_bytes(std::string_view bytes, std::string_view title);

// The 24-line XMP packet for `title` (escaped here; characters XML 1.0 forbids dropped) and
// `timestamp` ("2026-12-12T14:05:09Z").
std::string build_xmp_packet(std::string_view title, std::string_view timestamp);

// The timestamp "YYYY-MM-DDTHH:MM:SSZ" and the PDF date "D:YYYYMMDDHHMMSSZ" of `seconds`.
std::string format_timestamp_utc(std::int64_t seconds);
std::string format_data_pdf(std::string_view timestamp);

// The 588-byte sRGB ICC profile (version 4.4, display class, RGB, XYZ) made by LittleCMS, with
// a fixed header date so that files are reproducible.
std::string srgb_icc_profile();
