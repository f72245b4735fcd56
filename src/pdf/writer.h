// The PDF writer under every document: pages of any size with one named drawing layer each,
// the two embedded fonts, texts, rules, fill and stroke colours, line widths and pictures,
// serialised to the bytes of an ordinary PDF that the PDF/A pass then finishes.
//
// Owns: `PdfDocument` (a QPDF object graph and the pages' drawing operators), `PdfLayer`,
// `PdfFont`, `PdfImage` and the drawing operations on them.
// Guarantees: (1) a text is drawn with glyphs of the embedded font only: a character the font
// does not map is drawn as "?" (tab, CR and LF as a blank), so glyph 0 (.notdef) never reaches a
// page; (2) the regular font is embedded first and named F0, the bold one F1, each a Type0 font
// with an Identity-H CIDFontType2 descendant carrying the widths of the glyphs its texts draw
// and a ToUnicode map; (3) numbers are written with `std::to_chars`, never through the process
// locale; (4) once a later page is drawn on, a page's operators are kept Flate-compressed, so a
// long document holds its pages compressed; (5) a document is used by one thread at a time.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "core/app_error.h"

struct PdfDocState;
class QPDF;

// The document being drawn; movable, not copyable. Layer handles point into it and stay valid
// while it lives.
struct PdfDocument {
    std::unique_ptr<PdfDocState> state;

    PdfDocument();
    PdfDocument(PdfDocument&&) noexcept;
    PdfDocument& operator=(PdfDocument&&) noexcept;
    ~PdfDocument();
};

// One drawing layer of one page (every page has exactly one).
struct PdfLayer {
    PdfDocState* doc = nullptr;
    std::size_t page = 0;
    std::size_t layer = 0;
};

// A font embedded in the document: 0 is F0 (regular), 1 is F1 (bold).
struct PdfFont {
    int index = 0;
};

// A picture added to the document, with its size in pixels.
struct PdfImage {
    int index = 0;
    int width = 0;
    int height = 0;
};

// Millimetres to PDF points.
inline constexpr double kPuntiPerMm = 2.834646;

// A document titled `title` whose first page is `width_mm` × `height_mm` with one layer named
// "Layer 1". The title is kept as given (UTF-8) for the document information and the metadata.
PdfDocument pdf_writer_new(std::string_view title, double width_mm, double height_mm);

// The title given at creation.
const std::string& pdf_writer_title(const PdfDocument& doc);

// Adds a page of the given size with one layer named `layer_name`; answers its page index.
std::size_t pdf_writer_add_page(PdfDocument& doc, double width_mm, double height_mm,
                                std::string_view layer_name);

// Embeds a TrueType font from its bytes. The first font embedded is F0, the second F1.
// Failure: the cause as the font library words it ("font non leggibile (errore FreeType 2)").
Result<PdfFont> pdf_writer_add_font(PdfDocument& doc, std::string_view truetype);

// Adds a picture from the bytes of a JPEG (passed through), PNG or WebP file (decoded to 8-bit
// RGB, with any transparency as a soft mask). A file of more than 100 MB or 50 megapixels, an
// unknown format, a CMYK JPEG or a file that does not decode is refused with an Other error
// ("immagine non leggibile: ..."): callers apply their own rule for a picture they cannot show.
Result<PdfImage> pdf_writer_add_image(PdfDocument& doc, std::string_view bytes);

// Writes `text` (UTF-8) at (`x_mm`, `y_mm`), the baseline, in `font` at `size_pt`.
void pdf_write_text(const PdfLayer& layer, std::string_view text, double size_pt, double x_mm,
                    double y_mm, PdfFont font);
// The width in millimetres that `pdf_write_text` gives `text` in `font` at `size_pt`: the sum
// of the advance widths, as the font's /W array records them, of the glyphs it draws.
double pdf_writer_text_width(const PdfLayer& layer, std::string_view text, double size_pt,
                             PdfFont font);
// Fill colour (texts) and stroke colour (lines), components from 0 to 1.
void pdf_set_fill_rgb(const PdfLayer& layer, double r, double g, double b);
void pdf_set_stroke_rgb(const PdfLayer& layer, double r, double g, double b);
// The width of later strokes, in points.
void pdf_set_line_width(const PdfLayer& layer, double width_pt);
// One stroked straight segment from (x1, y1) to (x2, y2), millimetres, converted to points in
// single precision.
void pdf_stroke_line(const PdfLayer& layer, float x1, float y1, float x2, float y2);
// Places `image` with its lower-left corner at (`x_mm`, `y_mm`) at `dpi` pixels per inch.
void pdf_draw_image(const PdfLayer& layer, const PdfImage& image, double x_mm, double y_mm,
                    double dpi);

// `data` compressed as a /FlateDecode stream holds it, at zlib's `level` (1 fastest to 9
// smallest, -1 zlib's default); empty when zlib fails.
std::string deflate_pdf(std::string_view data, int level);

// Serialises the document into the bytes of a PDF file. Failure: Other with the writer's text.
Result<std::string> pdf_writer_serialize(PdfDocument&& doc);

// Puts the pages, their layers, the fonts, the pictures and the document information into the
// document's object graph and answers it, for a pass that finishes the graph in memory and
// writes it itself (the PDF/A pass), without serialising it and reading it back. The document is
// drawn on no more afterwards, and lives while the graph is used. Failure: Other with the
// writer's text.
Result<QPDF*> pdf_writer_complete(PdfDocument& doc);
