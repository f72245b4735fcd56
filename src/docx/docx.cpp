/*
 * Turns the document model into WordprocessingML and zips it, with the fixed parts a DOCX package
 * needs, into a string in memory. `pack_docx` renders the body through `BodyWriter`, gathers the
 * pictures in a second walk over the same model, and hands the parts to libzip, whose output
 * buffer is read back at the end. Body, relationships and media names are tied together by picture
 * number alone, so both walks must meet the pictures in the same order. libzip borrows the parts'
 * bytes until the archive is closed, so the strings behind them must live that long.
 */
#include "docx/docx.h"

#include <zip.h>

#include <memory>
#include <string_view>
#include <utility>

#include "text/xml_text.h"

namespace {

constexpr std::string_view kXmlHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view kNsW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

void append_uint(std::string& out, unsigned value) {
    out += std::to_string(value);
}

constexpr std::string_view kNsA = "http://schemas.openxmlformats.org/drawingml/2006/main";
constexpr std::string_view kNsPic = "http://schemas.openxmlformats.org/drawingml/2006/picture";

// An inline picture; `n` numbers it in the document (its part, relationship and drawing ids).
void write_picture(std::string& out, const DocxPicture& pic, unsigned n) {
    // The size is written twice, as the inline extent and as the shape's own extent; both come
    // from these strings so that they agree.
    const std::string cx = std::to_string(pic.cx);
    const std::string cy = std::to_string(pic.cy);
    // The same number forms the relationship id: picture 2 embeds `rIdImg2`, which `document_rels`
    // points at `media/image2.png`. Changing the pattern here means changing it there too.
    const std::string id = std::to_string(n);
    out += "<w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">";
    out += "<wp:extent cx=\"" + cx + "\" cy=\"" + cy + "\"/>";
    out += "<wp:docPr id=\"" + id + "\" name=\"Immagine " + id + "\"/>";
    out += "<wp:cNvGraphicFramePr><a:graphicFrameLocks xmlns:a=\"";
    out += kNsA;
    out += "\" noChangeAspect=\"1\"/></wp:cNvGraphicFramePr><a:graphic xmlns:a=\"";
    out += kNsA;
    out += "\"><a:graphicData uri=\"";
    out += kNsPic;
    out += "\"><pic:pic xmlns:pic=\"";
    out += kNsPic;
    out += "\"><pic:nvPicPr><pic:cNvPr id=\"" + id + "\" name=\"image" + id +
           ".png\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"rIdImg" + id +
           "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm>"
           "<a:off x=\"0\" y=\"0\"/><a:ext cx=\"" +
           cx + "\" cy=\"" + cy +
           "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>"
           "</a:graphicData></a:graphic></wp:inline></w:drawing>";
}

// The run properties, in the order the schema sets for them.
void write_run_properties(std::string& out, const DocxRun& run) {
    // A run that sets nothing gets no `w:rPr` and takes the defaults of `styles_xml`. `!run.size`
    // asks whether a size is present, not whether it is zero, so an explicit 0 is still written.
    if (!run.bold && !run.italic && !run.size && !run.underline && run.color.empty() &&
        run.font.empty())
        return;
    out += "<w:rPr>";
    // Only the ASCII and high-ANSI fonts are replaced; East Asian and complex-script text keeps
    // the document default.
    if (!run.font.empty()) {
        out += "<w:rFonts w:ascii=\"";
        append_xml_text(out, run.font);
        out += "\" w:hAnsi=\"";
        append_xml_text(out, run.font);
        out += "\"/>";
    }
    if (run.bold) out += "<w:b/><w:bCs/>";
    if (run.italic) out += "<w:i/><w:iCs/>";
    if (!run.color.empty()) {
        out += "<w:color w:val=\"";
        append_xml_text(out, run.color);
        out += "\"/>";
    }
    if (run.size) {
        out += "<w:sz w:val=\"";
        append_uint(out, *run.size);
        out += "\"/><w:szCs w:val=\"";
        append_uint(out, *run.size);
        out += "\"/>";
    }
    if (run.underline) out += "<w:u w:val=\"single\"/>";
    out += "</w:rPr>";
}

// Writes the body's parts in order; `pictures` counts the inline pictures written so far.
struct BodyWriter {
    // Borrowed from the caller: it must outlive the writer, which only appends to it.
    std::string& out;
    // Raised before use, so the first picture is number 1. One writer must serve the whole body,
    // table cells included, or the numbers would start again and two pictures would share an id.
    unsigned pictures = 0;

    void run(const DocxRun& r) {
        out += "<w:r>";
        write_run_properties(out, r);
        if (r.picture) write_picture(out, *r.picture, ++pictures);
        pieces(r);
        out += "</w:r>";
    }
    void pieces(const DocxRun& run);
    void paragraph(const DocxParagraph& p);
    void table(const DocxTable& t);
};

// Pieces become siblings inside the open run, so they share its properties. For a break, `text` is
// ignored. `xml:space="preserve"` keeps leading and trailing blanks, which a reader may otherwise
// drop; a text split over several pieces relies on that.
void BodyWriter::pieces(const DocxRun& run) {
    for (const DocxRunPiece& piece : run.pieces) {
        if (piece.line_break) {
            out += "<w:br/>";
            continue;
        }
        out += "<w:t xml:space=\"preserve\">";
        append_xml_text(out, piece.text);
        out += "</w:t>";
    }
}

// The paragraph properties must come before the runs, so the justification is settled first.
// `Justify` is spelled "both" in the format.
void BodyWriter::paragraph(const DocxParagraph& p) {
    out += "<w:p>";
    switch (p.jc) {
        case DocxJc::Left:
            break;
        case DocxJc::Center:
            out += "<w:pPr><w:jc w:val=\"center\"/></w:pPr>";
            break;
        case DocxJc::Right:
            out += "<w:pPr><w:jc w:val=\"right\"/></w:pPr>";
            break;
        case DocxJc::Justify:
            out += "<w:pPr><w:jc w:val=\"both\"/></w:pPr>";
            break;
    }
    for (const DocxRun& r : p.runs) run(r);
    out += "</w:p>";
}

// About the size of the XML that `write_paragraph` writes for `p`: a generous constant per
// element plus the texts as they are (a text that grows when escaped may cost one more growth).
std::size_t stima_paragraph(const DocxParagraph& p) {
    // Only a hint for `reserve`: a low figure costs a reallocation, not a wrong result. A
    // paragraph of one run with a single 10-byte text counts 64 + 96 + 40 + 10 = 210. Picture
    // markup is not counted.
    std::size_t n = 64;
    for (const DocxRun& run : p.runs) {
        n += 96;
        for (const DocxRunPiece& piece : run.pieces) n += 40 + piece.text.size();
    }
    return n;
}

// The size to reserve for the body, so that a long document is written into one buffer and not
// copied over and over while it grows.
std::size_t stima_body(const std::vector<DocxBlock>& body) {
    // The starting 1024 stands for what surrounds the blocks. A body of one table with two columns
    // and one row of two empty cells gives 1024 + (512 + 64) + 16 + 2 × 80 = 1776.
    std::size_t n = 1024;
    for (const DocxBlock& block : body) {
        if (const auto* p = std::get_if<DocxParagraph>(&block)) {
            n += stima_paragraph(*p);
            continue;
        }
        // Relies on `DocxBlock` having just two alternatives. A third would still compile here,
        // and in the other walks written this way, but `std::get` would throw at run time.
        const DocxTable& t = std::get<DocxTable>(block);
        n += 512 + 32 * t.grid.size();
        for (const DocxRow& row : t.rows) {
            n += 16;
            for (const DocxCell& cell : row.cells) {
                n += 80;
                for (const DocxParagraph& p : cell.paragraphs) n += stima_paragraph(p);
            }
        }
    }
    return n;
}

// `side` becomes the element's name, so it must be one the schema knows. `w:sz` counts eighths of
// a point: 4 is a half-point line.
void write_border(std::string& out, std::string_view side) {
    out += "<w:";
    out += side;
    out += " w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>";
}

// Properties, grid and rows follow the order the schema demands. Cells go back through
// `paragraph`, so their pictures continue the body's numbering.
void BodyWriter::table(const DocxTable& t) {
    out += "<w:tbl><w:tblPr>";
    if (t.width) {
        out += "<w:tblW w:w=\"";
        append_uint(out, *t.width);
        out += "\" w:type=\"dxa\"/>";
    } else {
        out += "<w:tblW w:w=\"0\" w:type=\"auto\"/>";
    }
    out += "<w:tblBorders>";
    // The schema fixes this order of the sides too.
    for (std::string_view side : {"top", "left", "bottom", "right", "insideH", "insideV"})
        write_border(out, side);
    out += "</w:tblBorders></w:tblPr><w:tblGrid>";
    for (unsigned w : t.grid) {
        out += "<w:gridCol w:w=\"";
        append_uint(out, w);
        out += "\"/>";
    }
    out += "</w:tblGrid>";
    for (const DocxRow& row : t.rows) {
        out += "<w:tr>";
        // Counted by index because cell `i` takes the width of grid column `i`. With a grid of two
        // columns, a third cell in a row is written without a width of its own.
        for (std::size_t i = 0; i < row.cells.size(); ++i) {
            out += "<w:tc>";
            // The grid's width, so that word processors that size cells by their own width
            // agree with those that follow the grid.
            if (i < t.grid.size()) {
                out += "<w:tcPr><w:tcW w:w=\"";
                append_uint(out, t.grid[i]);
                out += "\" w:type=\"dxa\"/></w:tcPr>";
            }
            const DocxCell& cell = row.cells[i];
            if (cell.paragraphs.empty()) out += "<w:p/>";  // a cell must end with a paragraph
            for (const DocxParagraph& p : cell.paragraphs) paragraph(p);
            out += "</w:tc>";
        }
        out += "</w:tr>";
    }
    out += "</w:tbl>";
}

// The defaults that runs and paragraphs fall back on when they set nothing: Arial at 20
// half-points (10 pt), single line spacing and no space after a paragraph. Table cells get side
// margins of 108 twips, that is 5.4 pt.
std::string styles_xml() {
    std::string out(kXmlHead);
    out += "<w:styles xmlns:w=\"";
    out += kNsW;
    out +=
        "\"><w:docDefaults><w:rPrDefault><w:rPr>"
        "<w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" w:eastAsia=\"Arial\" w:cs=\"Arial\"/>"
        "<w:sz w:val=\"20\"/><w:szCs w:val=\"20\"/></w:rPr></w:rPrDefault>"
        "<w:pPrDefault><w:pPr><w:spacing w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/>"
        "</w:pPr></w:pPrDefault></w:docDefaults>"
        "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\">"
        "<w:name w:val=\"Normal\"/><w:qFormat/></w:style>"
        "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"TableNormal\">"
        "<w:name w:val=\"Normal Table\"/><w:tblPr><w:tblInd w:w=\"0\" w:type=\"dxa\"/>"
        "<w:tblCellMar><w:top w:w=\"0\" w:type=\"dxa\"/><w:left w:w=\"108\" w:type=\"dxa\"/>"
        "<w:bottom w:w=\"0\" w:type=\"dxa\"/><w:right w:w=\"108\" w:type=\"dxa\"/>"
        "</w:tblCellMar></w:tblPr></w:style></w:styles>";
    return out;
}

// Relationship parts and pictures are typed by their extension, the three other XML parts by name.
// A new part of another kind needs its own entry here, besides its place in `pack_docx`.
constexpr std::string_view kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" "
    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Default Extension=\"png\" ContentType=\"image/png\"/>"
    "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
    "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "<Override PartName=\"/word/styles.xml\" ContentType=\"application/"
    "vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
    "<Override PartName=\"/docProps/app.xml\" ContentType=\"application/"
    "vnd.openxmlformats-officedocument.extended-properties+xml\"/>"
    "</Types>";

// Targets are relative to the package root and must match the part names listed in `pack_docx`.
constexpr std::string_view kPackageRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/officeDocument\" Target=\"word/document.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/extended-properties\" Target=\"docProps/app.xml\"/>"
    "</Relationships>";

// The document's relationships: its styles and one per picture, numbered as `BodyWriter` does.
std::string document_rels(std::size_t pictures) {
    // Targets here are relative to `word/`. The styles hold `rId1` and pictures use the `rIdImg`
    // prefix, so the two cannot collide; with no pictures only the styles remain.
    std::string out(kXmlHead);
    out +=
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/styles\" Target=\"styles.xml\"/>";
    for (std::size_t n = 1; n <= pictures; ++n) {
        const std::string id = std::to_string(n);
        out += "<Relationship Id=\"rIdImg" + id +
               "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
               "image\" Target=\"media/image" +
               id + ".png\"/>";
    }
    out += "</Relationships>";
    return out;
}

// The pictures of the body in the order `BodyWriter` numbers them.
void collect_pictures(const DocxParagraph& p, std::vector<const DocxPicture*>& out) {
    // Stores pointers into the model rather than copies of the PNG bytes, so the document must
    // stay alive and unchanged while the list is in use.
    for (const DocxRun& run : p.runs)
        if (run.picture) out.push_back(&*run.picture);
}
// Visits blocks, rows, cells, paragraphs and runs just as `BodyWriter` does. If one walk changed
// order or skipped something, a drawing would show another picture's bytes, with no error raised.
std::vector<const DocxPicture*> collect_pictures(const DocxDocument& doc) {
    std::vector<const DocxPicture*> out;
    for (const DocxBlock& block : doc.body) {
        if (const auto* p = std::get_if<DocxParagraph>(&block)) {
            collect_pictures(*p, out);
            continue;
        }
        for (const DocxRow& row : std::get<DocxTable>(block).rows)
            for (const DocxCell& cell : row.cells)
                for (const DocxParagraph& p : cell.paragraphs) collect_pictures(p, out);
    }
    return out;
}

constexpr std::string_view kAppProps =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "extended-properties\"><Application>Tarvomelin</Application></Properties>";

// Drops an archive without writing it: the way out for each return before `zip_close` succeeds.
struct ZipDiscard {
    void operator()(zip_t* za) const { zip_discard(za); }
};
// Gives up one reference; libzip destroys the source when the last one goes.
struct SourceFree {
    void operator()(zip_source_t* s) const { zip_source_free(s); }
};

// The message belongs to `error`, so callers build the failure before they call `zip_error_fini`.
AppError zip_failure(zip_error_t* error) {
    return AppError::other(zip_error_strerror(error));
}

}  // namespace

// Always starts with one text piece, even for an empty text. Without a size, the run keeps the
// document's default.
DocxRun docx_run(std::string text, std::optional<unsigned> size, bool bold) {
    DocxRun run;
    run.pieces.push_back({false, std::move(text)});
    run.size = size;
    run.bold = bold;
    return run;
}

// Adds a piece instead of extending the last one, and returns the same run so that calls can be
// chained.
DocxRun& append_text(DocxRun& run, std::string text) {
    run.pieces.push_back({false, std::move(text)});
    return run;
}

DocxRun& append_break(DocxRun& run) {
    run.pieces.push_back({true, {}});
    return run;
}

DocxParagraph docx_paragraph(DocxJc jc) {
    DocxParagraph p;
    p.jc = jc;
    return p;
}

DocxParagraph docx_paragraph(DocxRun run, DocxJc jc) {
    DocxParagraph p;
    p.jc = jc;
    p.runs.push_back(std::move(run));
    return p;
}

DocxDocument& append_paragraph(DocxDocument& doc, DocxParagraph paragraph) {
    doc.body.emplace_back(std::move(paragraph));
    return doc;
}

DocxDocument& append_table(DocxDocument& doc, DocxTable table) {
    doc.body.emplace_back(std::move(table));
    return doc;
}

// Writes the blocks in order and then the section, which must be the body's last child. An empty
// body yields the section alone.
std::string docx_document_xml(const DocxDocument& doc) {
    std::string out;
    out.reserve(stima_body(doc.body));
    out += kXmlHead;
    out += "<w:document xmlns:w=\"";
    out += kNsW;
    out +=
        "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
        "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\">"
        "<w:body>";
    // The single writer for the whole body, as its picture count requires.
    BodyWriter writer{out};
    for (const DocxBlock& block : doc.body) {
        if (const auto* p = std::get_if<DocxParagraph>(&block))
            writer.paragraph(*p);
        else
            writer.table(std::get<DocxTable>(block));
    }
    // A body that ends with a table gets the paragraph the format requires before the section.
    if (!doc.body.empty() && std::holds_alternative<DocxTable>(doc.body.back())) out += "<w:p/>";
    const DocxSection& sez = doc.section;
    out += "<w:sectPr><w:pgSz w:w=\"";
    append_uint(out, sez.width);
    out += "\" w:h=\"";
    append_uint(out, sez.height);
    out += "\"/><w:pgMar";
    // These names become attributes of `w:pgMar`; the gutter is fixed at 0 below.
    const std::pair<std::string_view, unsigned> sides[] = {
        {"top", sez.top},   {"right", sez.right},   {"bottom", sez.bottom},
        {"left", sez.left}, {"header", sez.header}, {"footer", sez.footer}};
    for (const auto& [side, value] : sides) {
        out += " w:";
        out += side;
        out += "=\"";
        append_uint(out, value);
        out += '"';
    }
    out += " w:gutter=\"0\"/></w:sectPr></w:body></w:document>";
    return out;
}

// Works in three stages: render the parts, let libzip compress them into a memory source, read
// that source back. Nothing touches the disk.
Result<std::string> pack_docx(const DocxDocument& doc) {
    // `parts` holds views of these strings and of the PNG bytes in `doc`. They are locals of the
    // whole function because libzip reads them as late as `zip_close`.
    const std::string document = docx_document_xml(doc);
    const std::string styles = styles_xml();
    const std::vector<const DocxPicture*> pictures = collect_pictures(doc);
    const std::string rels = document_rels(pictures.size());
    std::vector<std::string> names;
    // Needed for correctness, not just speed: `parts` keeps `c_str()` pointers into these strings,
    // and a reallocation of the vector could leave them dangling.
    names.reserve(pictures.size());
    std::vector<std::pair<const char*, std::string_view>> parts = {
        {"[Content_Types].xml", kContentTypes}, {"_rels/.rels", kPackageRels},
        {"docProps/app.xml", kAppProps},        {"word/document.xml", document},
        {"word/_rels/document.xml.rels", rels}, {"word/styles.xml", styles},
    };
    for (std::size_t n = 0; n < pictures.size(); ++n) {
        // `n` counts from 0 but the names from 1: the first picture is `image1.png`, as in the
        // body and the relationships.
        names.push_back("word/media/image" + std::to_string(n + 1) + ".png");
        parts.emplace_back(names.back().c_str(), pictures[n]->png);
    }

    zip_error_t error;
    zip_error_init(&error);
    // No data and length 0 make an empty source that grows as the archive is written into it.
    std::unique_ptr<zip_source_t, SourceFree> buffer(
        zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!buffer) {
        AppError e = zip_failure(&error);
        zip_error_fini(&error);
        return fail(std::move(e));
    }
    // The archive writes into `buffer`; one more reference keeps it for reading back after close.
    zip_source_keep(buffer.get());
    // On success the archive owns one reference and `buffer` the other. Being declared later, the
    // archive is discarded first on an early return, while the source still exists. `ZIP_TRUNCATE`
    // starts from an empty archive instead of looking for one in the buffer.
    std::unique_ptr<zip_t, ZipDiscard> archive(
        zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error));
    if (!archive) {
        zip_source_free(buffer.get());  // the reference the failed open did not take
        AppError e = zip_failure(&error);
        zip_error_fini(&error);
        return fail(std::move(e));
    }
    // No longer needed: from here on, errors are read from the archive or the source itself.
    zip_error_fini(&error);
    for (const auto& [name, bytes] : parts) {
        // The final 0 leaves the bytes with their owner: libzip neither copies nor frees them.
        zip_source_t* source = zip_source_buffer(archive.get(), bytes.data(), bytes.size(), 0);
        if (source == nullptr) return fail(zip_failure(zip_get_error(archive.get())));
        // Takes over `source` only when it succeeds, hence the explicit free on failure.
        const zip_int64_t index = zip_file_add(archive.get(), name, source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            return fail(zip_failure(zip_get_error(archive.get())));
        }
        // A PNG is compressed already: stored as it is, it costs no second deflate.
        const bool png = std::string_view(name).ends_with(".png");
        if (zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index),
                                     png ? ZIP_CM_STORE : ZIP_CM_DEFLATE, png ? 0 : 6) != 0)
            return fail(zip_failure(zip_get_error(archive.get())));
    }
    // Compression and writing happen here, so data errors surface at this call. After a failure
    // the handle is still valid and `ZipDiscard` disposes of it; after a success it must be
    // released, or it would be freed twice.
    if (zip_close(archive.get()) != 0) return fail(zip_failure(zip_get_error(archive.get())));
    (void)archive.release();  // closed: the handle is gone

    zip_source_t* src = buffer.get();
    if (zip_source_open(src) != 0) return fail(zip_failure(zip_source_error(src)));
    // Read straight into the result, whose size the buffer knows: no bounce through a chunk.
    std::string out;
    zip_stat_t st;
    zip_stat_init(&st);
    // If the size is not reported, `out` stays empty and the loop below grows it in steps of 64
    // KiB.
    if (zip_source_stat(src, &st) == 0 && (st.valid & ZIP_STAT_SIZE) != 0) out.resize(st.size);
    std::size_t filled = 0;
    for (;;) {
        // Keeps the read length above zero, since a zero-length read would return 0 and look like
        // the end. With a known size of 100,000 bytes read in full, the buffer grows to 165,536,
        // the next read returns 0, and the last resize cuts it back to 100,000.
        if (filled == out.size()) out.resize(out.size() + 65536);
        const zip_int64_t n = zip_source_read(src, out.data() + filled, out.size() - filled);
        if (n < 0) {
            // The message is taken before the source is closed, while it still describes the
            // failed read.
            AppError e = zip_failure(zip_source_error(src));
            zip_source_close(src);
            return fail(std::move(e));
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    zip_source_close(src);
    out.resize(filled);
    return out;
}
