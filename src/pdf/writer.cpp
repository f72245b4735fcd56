/*
 * Builds a PDF in memory from drawing calls. Each call appends operators as text to its page; when
 * drawing moves to another page, the run so far is compressed and set aside. Layers, fonts and
 * pictures are handles that lead into one `PdfDocState`, where fonts and pictures are found by
 * index. `pdf_writer_complete` links pages, fonts, pictures and layers into the qpdf object graph,
 * and `pdf_writer_serialize` turns that graph into bytes. Completion must follow the last drawing
 * call, since only then are the glyphs drawn, and so the widths to list, known.
 */
#include "pdf/writer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include <zlib.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <charconv>
#include <cmath>
#include <exception>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pdf/immagini.h"
#include "text/utf8.h"

namespace {

// What a font gives every document that embeds it, read once per process: its glyph map and
// widths, its descriptor's figures, and its file and ToUnicode map already Flate-compressed, so a
// document only links objects instead of parsing and compressing the font again.
struct FontLetto {
    std::string truetype;  // the bytes it was read from, to tell one font from another
    // Holds no entry for glyph 0, since the reading loop stops at it.
    std::unordered_map<char32_t, std::uint16_t> glyphs;
    std::uint16_t question = 0;
    std::uint16_t space = 0;
    // Indexed by glyph id, in thousandths of the em, the unit of /W and of
    // `pdf_writer_text_width`.
    std::vector<int> widths;
    // In the order xMin, yMin, xMax, yMax, scaled to thousandths of the em like the ascent and
    // descent.
    long long bbox[4] = {};
    long long ascent = 0;
    long long descent = 0;
    std::string file_flate;
    std::string to_unicode_flate;
};

// A font as one document embeds it: its objects in the document, what was read of it shared,
// and the glyphs its texts draw, whose widths alone the descendant font's /W lists.
struct FontState {
    QPDFObjectHandle type0;
    QPDFObjectHandle cid;
    std::shared_ptr<const FontLetto> letto;
    // One flag per glyph id, as long as the font's width list; set by `pdf_write_text`, read by
    // `widths_drawn`.
    std::vector<bool> drawn;
};

// The /W array of the glyphs drawn: each run of consecutive glyph ids as its first id and the
// list of their widths. A glyph drawn nowhere needs no width, and a document draws a few dozen
// of the font's thousands.
QPDFObjectHandle widths_drawn(const FontState& font) {
    std::vector<QPDFObjectHandle> out;
    const std::vector<int>& widths = font.letto->widths;
    // Both branches move `g` on: a glyph not drawn is skipped, a drawn one starts a run. With
    // glyphs 3, 4 and 7 drawn and widths 500, 600 and 250, the array is [3 [500 600] 7 [250]].
    for (std::size_t g = 0; g < font.drawn.size();) {
        if (!font.drawn[g]) {
            ++g;
            continue;
        }
        std::vector<QPDFObjectHandle> run;
        const std::size_t first = g;
        for (; g < font.drawn.size() && font.drawn[g]; ++g)
            run.push_back(QPDFObjectHandle::newInteger(g < widths.size() ? widths[g] : 0));
        out.push_back(QPDFObjectHandle::newInteger(static_cast<long long>(first)));
        out.push_back(QPDFObjectHandle::newArray(run));
    }
    return QPDFObjectHandle::newArray(out);
}

// The glyph `pdf_write_text` draws for the character decoded at `c`.
std::uint16_t glyph_of(const FontLetto& fs, const Utf8Char& c) {
    // Drawing and measuring both choose their glyphs here, so a measured width belongs to the
    // glyphs that are drawn. A character the font lacks becomes the question mark in both.
    if (c.length == 0) return fs.question;
    if (c.code_point == U'\t' || c.code_point == U'\r' || c.code_point == U'\n') return fs.space;
    if (c.code_point < 0x20 || (c.code_point >= 0x7F && c.code_point < 0xA0)) return fs.question;
    const auto it = fs.glyphs.find(c.code_point);
    return it != fs.glyphs.end() && it->second != 0 ? it->second : fs.question;
}

struct PageState {
    double width_pt = 0;
    double height_pt = 0;
    std::string layer_name;
    // Kept in drawing order. A page left and taken up again has several runs, which a reader joins
    // into one content, so a colour or line width set in one run still holds in the next.
    std::vector<std::string> sealed;  // finished operator runs, Flate-compressed
    std::string open;                 // operators still being written
    bool uses_images = false;
};

}  // namespace

std::string deflate_pdf(std::string_view data, int level) {
    // `size` goes in as the room available, the worst case for this input, and comes back as the
    // length written.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                  level) != Z_OK)
        return {};
    // Even empty input compresses to a few bytes, so an empty result can only mean failure, which
    // is what callers such as `leggi_font` test for.
    out.resize(size);
    return out;
}

namespace {

// Pictures are compressed as they are drawn, once per document, at the fastest level. What every
// document shares (the fonts) is compressed once per process, at the strongest.
std::string deflate_bytes(std::string_view data, int level = Z_BEST_SPEED) {
    return deflate_pdf(data, level);
}

// The pages' operators: the first level that looks back for a longer match before taking one.
// Text drawn glyph by glyph repeats itself at short range, so a table of 2,000 rows comes out
// an eighth smaller than at the fastest level, for a few milliseconds more per hundred pages.
constexpr int kLivelloPagine = 4;

// A number as PDF writes it: at most three decimals, no trailing zeros, "." always.
void append_number(std::string& out, double v) {
    // PDF has no notation for infinity or NaN, so both are written as 0.
    if (!std::isfinite(v)) v = 0;
    char buf[32];
    // `to_chars` ignores the process locale, so the decimal separator is a point everywhere. A
    // number too long for the buffer gives an error and is written as 0.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
    if (ec != std::errc()) {
        out += '0';
        return;
    }
    std::string_view s(buf, static_cast<std::size_t>(end - buf));
    // 12.500 becomes "12.5"; 3.000 loses its zeros and then its point, leaving "3".
    if (s.find('.') != std::string_view::npos) {
        while (s.back() == '0') s.remove_suffix(1);
        if (s.back() == '.') s.remove_suffix(1);
    }
    // A tiny negative such as -0.0001 is rounded to "-0.000" and trimmed to "-0".
    if (s == "-0") s = "0";
    out += s;
}

QPDFObjectHandle name(const char* n) {
    return QPDFObjectHandle::newName(n);
}

}  // namespace

struct PdfDocState {
    std::unique_ptr<QPDF> pdf = std::make_unique<QPDF>();
    std::string title;
    std::vector<PageState> pages;
    std::vector<FontState> fonts;
    std::vector<QPDFObjectHandle> images;
    // Changed by `ops` alone. Adding a page leaves it as it is, so the page being drawn is sealed
    // at the first operator on another one.
    std::size_t active = 0;  // the page whose operators are still open

    // Operators of `page`; the page drawn on before is sealed first, so only one page at a
    // time holds uncompressed operators.
    std::string& ops(std::size_t page) {
        // Drawing on page 0, then 1, then 0 again gives page 0 two runs. The returned reference
        // holds until a page is added, which may move the vector's elements, so callers fetch it
        // anew for each drawing operation.
        if (page != active && active < pages.size()) seal(active);
        active = page;
        return pages.at(page).open;
    }
    void seal(std::size_t page) {
        PageState& p = pages.at(page);
        // A page with nothing open gets no run, so a blank page stays without content and sealing
        // twice adds nothing.
        if (p.open.empty()) return;
        // Each run is one marked-content sequence of the page's layer.
        p.open.insert(0, "/OC /L0 BDC\n");
        // The sequence is closed within the run, so each compressed stream is balanced by itself.
        // /L0 is looked up in the page's own /Properties, filled by `pdf_writer_complete`.
        p.open += "EMC\n";
        p.sealed.push_back(deflate_bytes(p.open, kLivelloPagine));
        p.open.clear();
        // Clearing alone would keep the capacity, and each finished page would go on holding the
        // memory of its uncompressed text.
        p.open.shrink_to_fit();
    }
};

// Defined here, where `PdfDocState` is a complete type, as destroying the state requires.
PdfDocument::PdfDocument() = default;
PdfDocument::PdfDocument(PdfDocument&&) noexcept = default;
PdfDocument& PdfDocument::operator=(PdfDocument&&) noexcept = default;
PdfDocument::~PdfDocument() = default;

// The document starts with page 0 already in place, on a layer called "Layer 1";
// `pdf_writer_add_page` is for the pages after it. The title is only stored here and enters the
// graph on completion.
PdfDocument pdf_writer_new(std::string_view title, double width_mm, double height_mm) {
    PdfDocument doc;
    doc.state = std::make_unique<PdfDocState>();
    // Sets up an empty catalog and page tree; fonts and pictures create their objects in this
    // graph while drawing is still going on.
    doc.state->pdf->emptyPDF();
    doc.state->pdf->setSuppressWarnings(true);
    doc.state->title = std::string(title);
    (void)pdf_writer_add_page(doc, width_mm, height_mm, "Layer 1");
    return doc;
}

const std::string& pdf_writer_title(const PdfDocument& doc) {
    return doc.state->title;
}

std::size_t pdf_writer_add_page(PdfDocument& doc, double width_mm, double height_mm,
                                std::string_view layer_name) {
    PageState page;
    page.width_pt = width_mm * kPuntiPerMm;
    page.height_pt = height_mm * kPuntiPerMm;
    page.layer_name = std::string(layer_name);
    doc.state->pages.push_back(std::move(page));
    // The index stays valid for the life of the document, since pages are appended and not
    // removed.
    return doc.state->pages.size() - 1;
}

namespace {

// Releases the library on each return path of `leggi_font`, also when the initialisation failed
// and there is nothing to release.
struct FtLibrary {
    FT_Library lib = nullptr;
    ~FtLibrary() {
        if (lib) FT_Done_FreeType(lib);
    }
};
struct FtFace {
    FT_Face face = nullptr;
    ~FtFace() {
        if (face) FT_Done_Face(face);
    }
};

std::string hex4(unsigned v) {
    static const char* digits = "0123456789ABCDEF";
    std::string s(4, '0');
    // Fills from the right, four bits at a time: 0x2A gives "002A". Bits above the lowest sixteen
    // are dropped.
    for (int i = 3; i >= 0; --i, v >>= 4) s[static_cast<std::size_t>(i)] = digits[v & 0xF];
    return s;
}

// The ToUnicode map: every glyph the font maps back to its character (UTF-16BE).
std::string to_unicode_cmap(const std::vector<std::pair<std::uint16_t, char32_t>>& pairs) {
    std::string s =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // A bfchar block may hold at most 100 entries, so 250 pairs are written as blocks of 100, 100
    // and 50.
    for (std::size_t i = 0; i < pairs.size(); i += 100) {
        const std::size_t n = std::min<std::size_t>(100, pairs.size() - i);
        s += std::to_string(n) + " beginbfchar\n";
        for (std::size_t j = i; j < i + n; ++j) {
            const auto [gid, cp] = pairs[j];
            s += "<" + hex4(gid) + "> <";
            // Characters beyond U+FFFF need a surrogate pair: U+1F600 leaves 0xF600, whose upper
            // bits give D83D and whose lower ten give DE00.
            if (cp > 0xFFFF) {
                const char32_t v = cp - 0x10000;
                s += hex4(0xD800 + (v >> 10)) + hex4(0xDC00 + (v & 0x3FF));
            } else {
                s += hex4(cp);
            }
            s += ">\n";
        }
        s += "endbfchar\n";
    }
    s += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return s;
}

std::string freetype_error(FT_Error e) {
    return "font non leggibile (errore FreeType " + std::to_string(e) + ")";
}

}  // namespace

namespace {

// Everything a document needs from the font is copied out or computed here, so neither the
// FreeType face nor the caller's bytes are needed afterwards. A failure at any step returns an
// error and no partly filled font.
Result<std::shared_ptr<const FontLetto>> leggi_font(std::string_view truetype) {
    FtLibrary ft;
    if (FT_Error e = FT_Init_FreeType(&ft.lib)) return fail(AppError::other(freetype_error(e)));
    // Declared after the library so that it is destroyed before it: closing the library also frees
    // its faces, and a later release would touch freed memory.
    FtFace face;
    // FreeType reads from the caller's bytes without copying them, so they must stay in place
    // while the face is open.
    if (FT_Error e = FT_New_Memory_Face(ft.lib, reinterpret_cast<const FT_Byte*>(truetype.data()),
                                        static_cast<FT_Long>(truetype.size()), 0, &face.face))
        return fail(AppError::other(freetype_error(e)));
    FT_Face f = face.face;
    // The test for a zero em also guards the division that follows.
    if (!FT_IS_SFNT(f) || f->units_per_EM == 0)
        return fail(AppError::other("font non leggibile (non è un font TrueType)"));
    // Font units become thousandths of the em: in a font of 2048 units, an advance of 1229 becomes
    // 600.
    const double scale = 1000.0 / f->units_per_EM;
    auto units = [&](long v) { return static_cast<long long>(std::lround(v * scale)); };

    auto font = std::make_shared<FontLetto>();
    std::vector<std::pair<std::uint16_t, char32_t>> pairs;
    FT_UInt gid = 0;
    // FreeType reports glyph 0 when the character map is exhausted, which ends the loop, also at
    // once for a font without mapped characters.
    for (FT_ULong cp = FT_Get_First_Char(f, &gid); gid != 0; cp = FT_Get_Next_Char(f, cp, &gid)) {
        font->glyphs.emplace(static_cast<char32_t>(cp), static_cast<std::uint16_t>(gid));
        pairs.emplace_back(static_cast<std::uint16_t>(gid), static_cast<char32_t>(cp));
    }
    // Several characters may share one glyph, but the ToUnicode map takes one for each. Sorting by
    // glyph and then by character makes `unique` keep the lowest: a glyph used for both U+0020 and
    // U+00A0 reads back as the plain space.
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; }),
                pairs.end());
    // Checked before the two lookups below, which would throw on a missing entry. `glyph_of`
    // relies on both glyphs as its fallbacks.
    if (!font->glyphs.contains(U'?') || !font->glyphs.contains(U' '))
        return fail(AppError::other("font non leggibile (mancano i caratteri di base)"));
    font->question = font->glyphs.at(U'?');
    font->space = font->glyphs.at(U' ');
    // Runs over all the font's glyphs in order, so a width's position in the list is its glyph id.
    // Without scaling the advance comes in font units, as `units` expects.
    for (FT_Long g = 0; g < f->num_glyphs; ++g) {
        FT_Fixed advance = 0;
        if (FT_Error e = FT_Get_Advance(f, static_cast<FT_UInt>(g), FT_LOAD_NO_SCALE, &advance))
            return fail(AppError::other(freetype_error(e)));
        font->widths.push_back(static_cast<int>(units(advance)));
    }
    int i = 0;
    for (long v : {f->bbox.xMin, f->bbox.yMin, f->bbox.xMax, f->bbox.yMax})
        font->bbox[i++] = units(v);
    font->ascent = units(f->ascender);
    font->descent = units(f->descender);
    font->truetype = std::string(truetype);
    font->file_flate = deflate_bytes(truetype, Z_BEST_COMPRESSION);
    font->to_unicode_flate = deflate_bytes(to_unicode_cmap(pairs), Z_BEST_COMPRESSION);
    if (font->file_flate.empty() || font->to_unicode_flate.empty())
        return fail(AppError::other("font non leggibile (compressione non riuscita)"));
    return std::shared_ptr<const FontLetto>(std::move(font));
}

// The fonts read so far; a program embeds the same two, so the list stays short.
Result<std::shared_ptr<const FontLetto>> font_letto(std::string_view truetype) {
    // The mutex guards the list alone. The fonts in it are const and shared, so documents go on
    // using them without the lock.
    static std::mutex guardia;
    static std::vector<std::shared_ptr<const FontLetto>> letti;
    {
        const std::lock_guard lock(guardia);
        // Compares the whole font, so equal bytes at another address are found as well.
        for (const auto& f : letti)
            if (f->truetype == truetype) return f;
    }
    // Read outside the lock, so that parsing and compressing do not hold up other threads. Two
    // threads may then read the same font at once; each gets a valid result, and the list may hold
    // it twice.
    std::shared_ptr<const FontLetto> nuovo = TRY(leggi_font(truetype));
    const std::lock_guard lock(guardia);
    // Once eight are kept, a further font is still returned and works, but is read again for each
    // document that embeds it.
    if (letti.size() < 8) letti.push_back(nuovo);
    return nuovo;
}

QPDFObjectHandle stream_flate(QPDF& pdf, const std::string& compressed) {
    QPDFObjectHandle stream = pdf.newStream();
    // The data is handed over already compressed; the filter name tells readers how to unpack it,
    // and the null means no decoding parameters.
    stream.replaceStreamData(compressed, name("/FlateDecode"), QPDFObjectHandle::newNull());
    return stream;
}

}  // namespace

// Each call embeds the font again under a new index, even for bytes already added; only the
// reading of it is shared. A font that cannot be read leaves the document as it was.
Result<PdfFont> pdf_writer_add_font(PdfDocument& doc, std::string_view truetype) {
    PdfDocState& st = *doc.state;
    const std::shared_ptr<const FontLetto> letto = TRY(font_letto(truetype));

    FontState font;
    font.letto = letto;
    font.drawn.assign(letto->widths.size(), false);

    // The position in `st.fonts` is also the number in the resource name: `pdf_write_text` writes
    // it after "/F" and `pdf_writer_complete` rebuilds the same name, so the list must keep its
    // order.
    const int index = static_cast<int>(st.fonts.size());
    const std::string pdf_name = "/F" + std::to_string(index);
    QPDF& pdf = *st.pdf;

    QPDFObjectHandle file = stream_flate(pdf, letto->file_flate);
    // The length of the font before compression, which is why it comes from `truetype` and not
    // from the stream.
    file.getDict().replaceKey(
        "/Length1", QPDFObjectHandle::newInteger(static_cast<long long>(truetype.size())));

    QPDFObjectHandle bbox = QPDFObjectHandle::newArray();
    for (long long v : letto->bbox) bbox.appendItem(QPDFObjectHandle::newInteger(v));
    QPDFObjectHandle descriptor = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    descriptor.replaceKey("/Type", name("/FontDescriptor"));
    descriptor.replaceKey("/FontName", name(pdf_name.c_str()));
    descriptor.replaceKey("/Flags", QPDFObjectHandle::newInteger(32));
    descriptor.replaceKey("/FontBBox", bbox);
    descriptor.replaceKey("/ItalicAngle", QPDFObjectHandle::newInteger(0));
    descriptor.replaceKey("/Ascent", QPDFObjectHandle::newInteger(letto->ascent));
    descriptor.replaceKey("/Descent", QPDFObjectHandle::newInteger(letto->descent));
    descriptor.replaceKey("/CapHeight", QPDFObjectHandle::newInteger(letto->ascent));
    descriptor.replaceKey("/StemV", QPDFObjectHandle::newInteger(80));
    descriptor.replaceKey("/FontFile2", file);

    QPDFObjectHandle info = QPDFObjectHandle::newDictionary();
    info.replaceKey("/Registry", QPDFObjectHandle::newString("Adobe"));
    info.replaceKey("/Ordering", QPDFObjectHandle::newString("Identity"));
    info.replaceKey("/Supplement", QPDFObjectHandle::newInteger(0));

    QPDFObjectHandle cid = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    cid.replaceKey("/Type", name("/Font"));
    cid.replaceKey("/Subtype", name("/CIDFontType2"));
    cid.replaceKey("/BaseFont", name(pdf_name.c_str()));
    cid.replaceKey("/CIDSystemInfo", info);
    cid.replaceKey("/FontDescriptor", descriptor);
    cid.replaceKey("/W", QPDFObjectHandle::newArray());  // the glyphs drawn, once all are
    // Together with /Identity-H below, this makes each two-byte code in a text the glyph id
    // itself, as `pdf_write_text` writes it.
    cid.replaceKey("/CIDToGIDMap", name("/Identity"));

    QPDFObjectHandle to_unicode = stream_flate(pdf, letto->to_unicode_flate);

    QPDFObjectHandle type0 = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    type0.replaceKey("/Type", name("/Font"));
    type0.replaceKey("/Subtype", name("/Type0"));
    type0.replaceKey("/BaseFont", name(pdf_name.c_str()));
    type0.replaceKey("/Encoding", name("/Identity-H"));
    type0.replaceKey("/DescendantFonts", QPDFObjectHandle::newArray({cid}));
    type0.replaceKey("/ToUnicode", to_unicode);
    // The handles refer to the same objects as the graph, so the /W set through `cid` on
    // completion reaches the font already linked here.
    font.type0 = type0;
    font.cid = cid;
    st.fonts.push_back(std::move(font));
    return PdfFont{index};
}

Result<PdfImage> pdf_writer_add_image(PdfDocument& doc, std::string_view bytes) {
    PdfDocState& st = *doc.state;
    // Decoding comes first, so a picture that cannot be read adds nothing to the document.
    ImmagineDecodificata img = TRY(decode_immagine_pdf(bytes));
    QPDF& pdf = *st.pdf;
    QPDFObjectHandle stream = pdf.newStream();
    QPDFObjectHandle dict = stream.getDict();
    dict.replaceKey("/Type", name("/XObject"));
    dict.replaceKey("/Subtype", name("/Image"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(img.width));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(img.height));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    dict.replaceKey("/ColorSpace", name(img.components == 1 ? "/DeviceGray" : "/DeviceRGB"));
    // JPEG data goes in as it is, since PDF readers decode it themselves; other pictures arrive as
    // plain samples and are compressed here.
    if (img.jpeg) {
        stream.replaceStreamData(img.data, name("/DCTDecode"), QPDFObjectHandle::newNull());
    } else {
        stream.replaceStreamData(deflate_bytes(img.data), name("/FlateDecode"),
                                 QPDFObjectHandle::newNull());
    }
    // PDF samples carry no transparency of their own, so the alpha becomes a second, grey picture
    // of the same size, linked as the soft mask.
    if (!img.alpha.empty()) {
        QPDFObjectHandle mask = pdf.newStream();
        QPDFObjectHandle md = mask.getDict();
        md.replaceKey("/Type", name("/XObject"));
        md.replaceKey("/Subtype", name("/Image"));
        md.replaceKey("/Width", QPDFObjectHandle::newInteger(img.width));
        md.replaceKey("/Height", QPDFObjectHandle::newInteger(img.height));
        md.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
        md.replaceKey("/ColorSpace", name("/DeviceGray"));
        mask.replaceStreamData(deflate_bytes(img.alpha), name("/FlateDecode"),
                               QPDFObjectHandle::newNull());
        dict.replaceKey("/SMask", mask);
    }
    st.images.push_back(stream);
    // The index gives the name /Im0, /Im1 and so on, document-wide. The pixel size travels with
    // the handle, so `pdf_draw_image` can work out the printed size without the stream.
    return PdfImage{static_cast<int>(st.images.size() - 1), img.width, img.height};
}

void pdf_write_text(const PdfLayer& layer, std::string_view text, double size_pt, double x_mm,
                    double y_mm, PdfFont font) {
    PdfDocState& st = *layer.doc;
    // `at` throws for a font handle whose index this document does not hold.
    FontState& drawn = st.fonts.at(static_cast<std::size_t>(font.index));
    const FontLetto& fs = *drawn.letto;
    std::string& out = st.ops(layer.page);
    out += "BT /F";
    out += std::to_string(font.index);
    out += ' ';
    append_number(out, size_pt);
    out += " Tf ";
    append_number(out, static_cast<float>(x_mm * kPuntiPerMm));
    out += ' ';
    // y is narrowed to float before the multiplication and again after it, x only after. The order
    // can decide the third decimal, so changing it can change the bytes of the file.
    append_number(out, static_cast<float>(static_cast<float>(y_mm) * kPuntiPerMm));
    // Glyph ids as two bytes each in a literal string: half the size of hex digits, and the
    // bytes compress better. "(", ")", "\\" and CR are escaped (a bare CR would be read as LF).
    auto put = [&out](unsigned char b) {
        if (b == '(' || b == ')' || b == '\\') {
            out += '\\';
            out += static_cast<char>(b);
        } else if (b == '\r') {
            out += "\\r";
        } else {
            out += static_cast<char>(b);
        }
    };
    out += " Td (";
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = decode_utf8_at(text, i);
        i += c.length == 0 ? 1 : c.length;
        const std::uint16_t gid = glyph_of(fs, c);
        // Marks the glyph so that `widths_drawn` lists its width; the question mark drawn in place
        // of a missing character is marked as well.
        if (gid < drawn.drawn.size()) drawn.drawn[gid] = true;
        // High byte first. Glyph 0x0128 is the bytes 0x01 and 0x28, and the second is "(", which
        // `put` has to escape or the string would be read wrongly.
        put(static_cast<unsigned char>(gid >> 8));
        put(static_cast<unsigned char>(gid & 0xFF));
    }
    out += ") Tj ET\n";
}

double pdf_writer_text_width(const PdfLayer& layer, std::string_view text, double size_pt,
                             PdfFont font) {
    // Reads the font only: measuring adds no operator, seals no page and marks no glyph as drawn.
    const FontLetto& fs = *layer.doc->fonts.at(static_cast<std::size_t>(font.index)).letto;
    long long thousandths = 0;
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = decode_utf8_at(text, i);
        i += c.length == 0 ? 1 : c.length;
        const std::uint16_t gid = glyph_of(fs, c);
        if (gid < fs.widths.size()) thousandths += fs.widths[gid];
    }
    // Widths of 500 and 600 at 10 pt make 1100 thousandths, so 11 pt, which the last division
    // turns into millimetres.
    return static_cast<double>(thousandths) * size_pt / 1000.0 / kPuntiPerMm;
}

// The colour holds for what is filled later on the same page, texts included, until it is set
// again. A new page starts from the PDF default, black.
void pdf_set_fill_rgb(const PdfLayer& layer, double r, double g, double b) {
    std::string& out = layer.doc->ops(layer.page);
    append_number(out, r);
    out += ' ';
    append_number(out, g);
    out += ' ';
    append_number(out, b);
    out += " rg\n";
}

// Separate from the fill colour: it affects the lines of `pdf_stroke_line`, not the texts.
void pdf_set_stroke_rgb(const PdfLayer& layer, double r, double g, double b) {
    std::string& out = layer.doc->ops(layer.page);
    append_number(out, r);
    out += ' ';
    append_number(out, g);
    out += ' ';
    append_number(out, b);
    out += " RG\n";
}

// Takes points, while positions are given in millimetres. Like the colours, it stays in force on
// its page.
void pdf_set_line_width(const PdfLayer& layer, double width_pt) {
    std::string& out = layer.doc->ops(layer.page);
    append_number(out, width_pt);
    out += " w\n";
}

// Draws with the stroke colour and line width current on the page, so both must be set before the
// call.
void pdf_stroke_line(const PdfLayer& layer, float x1, float y1, float x2, float y2) {
    std::string& out = layer.doc->ops(layer.page);
    constexpr float k = static_cast<float>(kPuntiPerMm);
    append_number(out, x1 * k);
    out += ' ';
    append_number(out, y1 * k);
    out += " m ";
    append_number(out, x2 * k);
    out += ' ';
    append_number(out, y2 * k);
    out += " l S\n";
}

void pdf_draw_image(const PdfLayer& layer, const PdfImage& image, double x_mm, double y_mm,
                    double dpi) {
    // Written as a negation so that NaN is caught together with zero and negative values. At 72
    // dpi one pixel is one point.
    if (!(dpi > 0)) dpi = 72;
    PdfDocState& st = *layer.doc;
    std::string& out = st.ops(layer.page);
    // Without the mark the page would get no /XObject resources, and the name drawn below could
    // not be resolved.
    st.pages.at(layer.page).uses_images = true;
    // 300 pixels at 150 dpi print 144 points wide.
    const double w = image.width / dpi * 72.0;
    const double h = image.height / dpi * 72.0;
    // A PDF picture fills a unit square, which the matrix stretches to w by h with its lower left
    // corner at the given point. "q" and "Q" keep the matrix from affecting what is drawn next.
    out += "q ";
    append_number(out, w);
    out += " 0 0 ";
    append_number(out, h);
    out += ' ';
    append_number(out, x_mm * kPuntiPerMm);
    out += ' ';
    append_number(out, y_mm * kPuntiPerMm);
    out += " cm /Im";
    out += std::to_string(image.index);
    out += " Do Q\n";
}

// To be called once, after all drawing: it appends the pages to the graph and gives away their
// compressed runs, so a second call would append them again without content.
Result<QPDF*> pdf_writer_complete(PdfDocument& doc) {
    PdfDocState& st = *doc.state;
    try {
        QPDF& pdf = *st.pdf;
        QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
        for (std::size_t i = 0; i < st.fonts.size(); ++i) {
            fonts.replaceKey("/F" + std::to_string(i), st.fonts[i].type0);
            // Replaces the empty array set when the font was added.
            st.fonts[i].cid.replaceKey("/W", widths_drawn(st.fonts[i]));
        }
        // Names are document-wide, so each page that draws a picture gets the full list, not only
        // the pictures it uses.
        QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
        for (std::size_t i = 0; i < st.images.size(); ++i)
            xobjects.replaceKey("/Im" + std::to_string(i), st.images[i]);

        QPDFObjectHandle ocgs = QPDFObjectHandle::newArray();
        for (std::size_t p = 0; p < st.pages.size(); ++p) {
            // The page drawn last is still open, and its operators would be missing from the file
            // without this.
            st.seal(p);
            PageState& page = st.pages[p];
            QPDFObjectHandle ocg = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
            ocg.replaceKey("/Type", name("/OCG"));
            ocg.replaceKey("/Name", QPDFObjectHandle::newUnicodeString(page.layer_name));
            ocgs.appendItem(ocg);

            QPDFObjectHandle contents = QPDFObjectHandle::newArray();
            for (std::string& run : page.sealed) {
                QPDFObjectHandle body = pdf.newStream();
                // The run is moved into the stream, so the compressed bytes are not held twice.
                body.replaceStreamData(std::move(run), name("/FlateDecode"),
                                       QPDFObjectHandle::newNull());
                contents.appendItem(body);
            }
            page.sealed.clear();

            QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
            resources.replaceKey("/Font", fonts);
            if (page.uses_images) resources.replaceKey("/XObject", xobjects);
            QPDFObjectHandle props = QPDFObjectHandle::newDictionary();
            // `seal` writes /L0 on each page; this entry ties the name to the page's own layer, so
            // the same name can serve them all.
            props.replaceKey("/L0", ocg);
            resources.replaceKey("/Properties", props);

            QPDFObjectHandle media = QPDFObjectHandle::newArray();
            media.appendItem(QPDFObjectHandle::newInteger(0));
            media.appendItem(QPDFObjectHandle::newInteger(0));
            media.appendItem(QPDFObjectHandle::newReal(page.width_pt, 3));
            media.appendItem(QPDFObjectHandle::newReal(page.height_pt, 3));

            QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
            dict.replaceKey("/Type", name("/Page"));
            dict.replaceKey("/MediaBox", media);
            dict.replaceKey("/Resources", resources);
            dict.replaceKey("/Contents", contents);
            // `false` appends at the end, which keeps the pages in the order of their indices.
            pdf.addPage(pdf.makeIndirectObject(dict), false);
        }
        QPDFObjectHandle d = QPDFObjectHandle::newDictionary();
        // The same groups are listed twice: /OCGs declares them, and /Order shows them in the
        // reader's layer panel.
        d.replaceKey("/Order", ocgs);
        QPDFObjectHandle ocprops = QPDFObjectHandle::newDictionary();
        ocprops.replaceKey("/OCGs", ocgs);
        ocprops.replaceKey("/D", d);
        pdf.getRoot().replaceKey("/OCProperties", ocprops);

        QPDFObjectHandle info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(st.title));
        pdf.getTrailer().replaceKey("/Info", info);
        // The graph still belongs to `doc`, so the pointer is good only while the document lives.
        return &pdf;
    } catch (const std::exception& e) {
        return fail(AppError::other(e.what()));
    }
}

Result<std::string> pdf_writer_serialize(PdfDocument&& doc) {
    // Completes the document itself, so it must not be passed one already completed.
    QPDF& pdf = *TRY(pdf_writer_complete(doc));
    try {
        QPDFWriter w(pdf);
        w.setOutputMemory();
        // Streams are copied as they were compressed, so the fonts keep their strongest level and
        // JPEG data is not unpacked.
        w.setDecodeLevel(qpdf_dl_none);
        w.setCompressStreams(true);
        // The ID is computed from the content instead of the time, so the same document gives the
        // same bytes.
        w.setDeterministicID(true);
        w.write();
        std::shared_ptr<Buffer> buffer = w.getBufferSharedPointer();
        // Copied with its explicit size, since the bytes may contain zeros.
        return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
    } catch (const std::exception& e) {
        return fail(AppError::other(e.what()));
    }
}
