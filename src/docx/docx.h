// The DOCX writer: a document model of paragraphs, runs and tables, and its packing into the
// bytes of a WordprocessingML file.
//
// Owns: `DocxDocument` and its parts, the writer's defaults and `pack_docx`.
// Guarantees: (1) the model is plain data: blocks are appended in order and written in that
// order; (2) every text goes through `append_xml_text`, so the characters XML 1.0 forbids are
// dropped and the package is always well-formed; (3) sizes are half-points, written both as the
// run size and as the complex-script size, bold likewise as bold and complex-script bold;
// (4) the defaults, where a document sets nothing: A4 portrait, margins of 720 twips, a
// sans-serif font at 10 pt, and thin single borders around and inside every table; (5) every
// inline picture is one PNG part of its own ("word/media/imageN.png", N from 1 in the order of
// the body) with its relationship, so a picture's bytes are written once, as given.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/app_error.h"

// A paragraph's justification; left is the format's own default and is not written.
enum class DocxJc { Left, Center, Right, Justify };

// A PNG picture placed inline with the text, `cx` × `cy` EMU (914,400 per inch).
// Run sizes in half-points, as a document counts them.
inline constexpr unsigned k8pt = 16;
inline constexpr unsigned k9pt = 18;
inline constexpr unsigned k10pt = 20;
inline constexpr unsigned k11pt = 22;
inline constexpr unsigned k12pt = 24;

struct DocxPicture {
    std::string png;
    std::uint32_t cx = 0;
    std::uint32_t cy = 0;
};

// One piece of a run: a text, or a line break of the text-wrapping kind.
struct DocxRunPiece {
    bool line_break = false;
    std::string text;
};

struct DocxRun {
    std::vector<DocxRunPiece> pieces;
    std::optional<unsigned> size;  // half-points; the document's default when absent
    bool bold = false;
    bool italic = false;
    bool underline = false;  // single
    std::string color;       // "RRGGBB"; automatic when empty
    std::string font;        // the font of the ASCII and high-ANSI ranges; the default when empty
    std::optional<DocxPicture> picture;  // drawn before the run's texts
};

// A paragraph; one without runs gives one blank line.
struct DocxParagraph {
    DocxJc jc = DocxJc::Left;
    std::vector<DocxRun> runs;
};

struct DocxCell {
    std::vector<DocxParagraph> paragraphs;  // a cell needs one; an empty list writes one
};

struct DocxRow {
    std::vector<DocxCell> cells;
};

struct DocxTable {
    std::vector<unsigned> grid;     // column widths in twips (twentieths of a point)
    std::optional<unsigned> width;  // a fixed table width in twips; automatic when absent
    std::vector<DocxRow> rows;
};

using DocxBlock = std::variant<DocxParagraph, DocxTable>;

// The page of the document's one section, in twips.
struct DocxSection {
    unsigned width = 11906;
    unsigned height = 16838;
    unsigned top = 720;
    unsigned right = 720;
    unsigned bottom = 720;
    unsigned left = 720;
    unsigned header = 360;
    unsigned footer = 360;
};

struct DocxDocument {
    std::vector<DocxBlock> body;
    DocxSection section;  // the writer's defaults unless the document sets its own
};

// Builders of the model's parts.
DocxRun docx_run(std::string text, std::optional<unsigned> size = std::nullopt, bool bold = false);
DocxRun& append_text(DocxRun& run, std::string text);
DocxRun& append_break(DocxRun& run);
DocxParagraph docx_paragraph(DocxJc jc = DocxJc::Left);
DocxParagraph docx_paragraph(DocxRun run, DocxJc jc = DocxJc::Left);
DocxDocument& append_paragraph(DocxDocument& doc, DocxParagraph paragraph);
DocxDocument& append_table(DocxDocument& doc, DocxTable table);

// The body's WordprocessingML (the content of word/document.xml), as packed.
std::string docx_document_xml(const DocxDocument& doc);

// The whole DOCX file. Failure (Other): the ZIP library's message.
Result<std::string> pack_docx(const DocxDocument& doc);
