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

void write_run(std::string& out, const DocxRun& run) {
    out += "<w:r>";
    if (run.bold || run.italic || run.size) {
        out += "<w:rPr>";
        if (run.bold) out += "<w:b/><w:bCs/>";
        if (run.italic) out += "<w:i/><w:iCs/>";
        if (run.size) {
            out += "<w:sz w:val=\"";
            append_uint(out, *run.size);
            out += "\"/><w:szCs w:val=\"";
            append_uint(out, *run.size);
            out += "\"/>";
        }
        out += "</w:rPr>";
    }
    for (const DocxRunPiece& piece : run.pieces) {
        if (piece.line_break) {
            out += "<w:br/>";
            continue;
        }
        out += "<w:t xml:space=\"preserve\">";
        append_xml_text(out, piece.text);
        out += "</w:t>";
    }
    out += "</w:r>";
}

void write_paragraph(std::string& out, const DocxParagraph& p) {
    out += "<w:p>";
    if (p.jc != DocxJc::Left)
        out += p.jc == DocxJc::Center ? "<w:pPr><w:jc w:val=\"center\"/></w:pPr>"
                                      : "<w:pPr><w:jc w:val=\"right\"/></w:pPr>";
    for (const DocxRun& run : p.runs) write_run(out, run);
    out += "</w:p>";
}

// About the size of the XML that `write_paragraph` writes for `p`: a generous constant per
// element plus the texts as they are (a text that grows when escaped may cost one more growth).
std::size_t stima_paragraph(const DocxParagraph& p) {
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
    std::size_t n = 1024;
    for (const DocxBlock& block : body) {
        if (const auto* p = std::get_if<DocxParagraph>(&block)) {
            n += stima_paragraph(*p);
            continue;
        }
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

void write_border(std::string& out, std::string_view side) {
    out += "<w:";
    out += side;
    out += " w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>";
}

void write_table(std::string& out, const DocxTable& t) {
    out += "<w:tbl><w:tblPr>";
    if (t.width) {
        out += "<w:tblW w:w=\"";
        append_uint(out, *t.width);
        out += "\" w:type=\"dxa\"/>";
    } else {
        out += "<w:tblW w:w=\"0\" w:type=\"auto\"/>";
    }
    out += "<w:tblBorders>";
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
            for (const DocxParagraph& p : cell.paragraphs) write_paragraph(out, p);
            out += "</w:tc>";
        }
        out += "</w:tr>";
    }
    out += "</w:tbl>";
}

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

constexpr std::string_view kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" "
    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
    "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "<Override PartName=\"/word/styles.xml\" ContentType=\"application/"
    "vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
    "<Override PartName=\"/docProps/app.xml\" ContentType=\"application/"
    "vnd.openxmlformats-officedocument.extended-properties+xml\"/>"
    "</Types>";

constexpr std::string_view kPackageRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/officeDocument\" Target=\"word/document.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/extended-properties\" Target=\"docProps/app.xml\"/>"
    "</Relationships>";

constexpr std::string_view kDocumentRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/styles\" Target=\"styles.xml\"/>"
    "</Relationships>";

constexpr std::string_view kAppProps =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "extended-properties\"><Application>Tarvomelin</Application></Properties>";

struct ZipDiscard {
    void operator()(zip_t* za) const { zip_discard(za); }
};
struct SourceFree {
    void operator()(zip_source_t* s) const { zip_source_free(s); }
};

AppError zip_failure(zip_error_t* error) {
    return AppError::other(zip_error_strerror(error));
}

}  // namespace

DocxRun docx_run(std::string text, std::optional<unsigned> size, bool bold) {
    DocxRun run;
    run.pieces.push_back({false, std::move(text)});
    run.size = size;
    run.bold = bold;
    return run;
}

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

std::string docx_document_xml(const DocxDocument& doc) {
    std::string out;
    out.reserve(stima_body(doc.body));
    out += kXmlHead;
    out += "<w:document xmlns:w=\"";
    out += kNsW;
    out +=
        "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<w:body>";
    for (const DocxBlock& block : doc.body) {
        if (const auto* p = std::get_if<DocxParagraph>(&block))
            write_paragraph(out, *p);
        else
            write_table(out, std::get<DocxTable>(block));
    }
    // A body that ends with a table gets the paragraph the format requires before the section.
    if (!doc.body.empty() && std::holds_alternative<DocxTable>(doc.body.back())) out += "<w:p/>";
    const DocxSection& sez = doc.section;
    out += "<w:sectPr><w:pgSz w:w=\"";
    append_uint(out, sez.width);
    out += "\" w:h=\"";
    append_uint(out, sez.height);
    out += "\"/><w:pgMar";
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

Result<std::string> pack_docx(const DocxDocument& doc) {
    const std::string document = docx_document_xml(doc);
    const std::string styles = styles_xml();
    const std::pair<const char*, std::string_view> parts[] = {
        {"[Content_Types].xml", kContentTypes},
        {"_rels/.rels", kPackageRels},
        {"docProps/app.xml", kAppProps},
        {"word/document.xml", document},
        {"word/_rels/document.xml.rels", kDocumentRels},
        {"word/styles.xml", styles},
    };

    zip_error_t error;
    zip_error_init(&error);
    std::unique_ptr<zip_source_t, SourceFree> buffer(
        zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!buffer) {
        AppError e = zip_failure(&error);
        zip_error_fini(&error);
        return fail(std::move(e));
    }
    // The archive writes into `buffer`; one more reference keeps it for reading back after close.
    zip_source_keep(buffer.get());
    std::unique_ptr<zip_t, ZipDiscard> archive(
        zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error));
    if (!archive) {
        zip_source_free(buffer.get());  // the reference the failed open did not take
        AppError e = zip_failure(&error);
        zip_error_fini(&error);
        return fail(std::move(e));
    }
    zip_error_fini(&error);
    for (const auto& [name, bytes] : parts) {
        zip_source_t* source = zip_source_buffer(archive.get(), bytes.data(), bytes.size(), 0);
        if (source == nullptr) return fail(zip_failure(zip_get_error(archive.get())));
        const zip_int64_t index = zip_file_add(archive.get(), name, source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            return fail(zip_failure(zip_get_error(archive.get())));
        }
        if (zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index),
                                     ZIP_CM_DEFLATE, 6) != 0)
            return fail(zip_failure(zip_get_error(archive.get())));
    }
    if (zip_close(archive.get()) != 0) return fail(zip_failure(zip_get_error(archive.get())));
    (void)archive.release();  // closed: the handle is gone

    zip_source_t* src = buffer.get();
    if (zip_source_open(src) != 0) return fail(zip_failure(zip_source_error(src)));
    std::string out;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(src, &st) == 0 && (st.valid & ZIP_STAT_SIZE) != 0) out.reserve(st.size);
    char chunk[65536];
    for (;;) {
        const zip_int64_t n = zip_source_read(src, chunk, sizeof chunk);
        if (n < 0) {
            AppError e = zip_failure(zip_source_error(src));
            zip_source_close(src);
            return fail(std::move(e));
        }
        if (n == 0) break;
        out.append(chunk, static_cast<std::size_t>(n));
    }
    zip_source_close(src);
    return out;
}
