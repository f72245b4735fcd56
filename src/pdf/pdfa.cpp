/*
 * Turns a finished PDF into PDF/A-2b by amending its qpdf object graph in place and serialising it
 * to memory. Bytes already written enter through finish_pdfa_bytes, a live writer document through
 * save_pdfa, and both meet in finisci_pdfa. There the existing dictionaries are corrected first,
 * then the colour profile, the XMP metadata and the Info entries are added, then references to
 * absent objects are cleared, and writing comes last. Title and timestamp are settled once and
 * feed both XMP and Info, so the two agree. Exceptions from qpdf come out as error results.
 */
#include "pdf/pdfa.h"

#include <lcms2.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>
#include <memory>

#include "core/clock.h"
#include "files/output_file.h"
#include "pdf/testo.h"
#include "pdf/writer.h"
#include "text/iso_date.h"
#include "text/utf8.h"
#include "text/white_space.h"
#include "text/xml_text.h"

namespace {

// Ties the name the writer gives a font to the name and box it gets in the finished file. The six
// capitals and the plus sign are the PDF mark of a subset font; the box is left, bottom, right,
// top in thousandths of the font size.
struct VoceFont {
    const char* writer_name;
    const char* base_font;
    int bbox[4];
};

// The embedded fonts' descriptors. CapHeight is given the Ascent, as every issued file has.
constexpr VoceFont kFonts[] = {
    {"/F0", "/AAAAAA+LiberationSans", {-544, -303, 1302, 980}},
    {"/F1", "/AAAAAB+LiberationSans-Bold", {-482, -376, 1304, 1033}},
};
constexpr int kAscent = 905;
constexpr int kDescent = -212;

std::string escape_xml_title(std::string_view title) {
    const std::string clean = sanitize_utf8(title);
    std::string out;
    for (std::size_t i = 0; i < clean.size();) {
        const Utf8Char c = decode_utf8_at(clean, i);
        // A zero length still advances one byte, so the loop ends on whatever it meets.
        const std::size_t len = c.length == 0 ? 1 : c.length;
        const std::string_view bytes(clean.data() + i, len);
        i += len;
        // Characters that XML forbids, such as most control codes, are dropped: escaping them
        // would not make the packet well formed.
        if (!is_xml_char(c.code_point)) continue;
        switch (c.code_point) {
            case U'&':
                out += "&amp;";
                break;
            case U'<':
                out += "&lt;";
                break;
            case U'>':
                out += "&gt;";
                break;
            case U'"':
                out += "&quot;";
                break;
            default:
                out += bytes;
        }
    }
    return out;
}

// A PDF text string: the bytes themselves when all are ASCII, else FE FF and UTF-16BE.
QPDFObjectHandle pdf_text_string(std::string_view utf8) {
    bool ascii = true;
    for (char ch : utf8) ascii = ascii && static_cast<unsigned char>(ch) < 0x80;
    if (ascii) return QPDFObjectHandle::newString(std::string(utf8));
    const std::string clean = sanitize_utf8(utf8);
    // The byte order mark tells a reader that UTF-16BE follows; each unit is then written high
    // byte first, so U+00E8 becomes 00 E8.
    std::string out = "\xFE\xFF";
    auto unit = [&](unsigned u) {
        out += static_cast<char>((u >> 8) & 0xFF);
        out += static_cast<char>(u & 0xFF);
    };
    for (std::size_t i = 0; i < clean.size();) {
        const Utf8Char c = decode_utf8_at(clean, i);
        i += c.length == 0 ? 1 : c.length;
        const char32_t cp = c.length == 0 ? U'\uFFFD' : c.code_point;
        if (cp > 0xFFFF) {
            // Code points above FFFF take a surrogate pair: U+1F600 leaves F600, whose upper bits
            // give D83D and lower ten bits DE00.
            const char32_t v = cp - 0x10000;
            unit(0xD800 + (v >> 10));
            unit(0xDC00 + (v & 0x3FF));
        } else {
            unit(cp);
        }
    }
    return QPDFObjectHandle::newString(out);
}

QPDFObjectHandle integer(long long v) {
    return QPDFObjectHandle::newInteger(v);
}

// Called on dictionaries of all kinds, it acts by the keys it finds. A font carries its name in
// /BaseFont and a descriptor in /FontName, and both must end with the same new name. The handle
// shares the object it refers to, so changes reach the document though it is passed by value.
void fix_dictionary(QPDFObjectHandle dict) {
    std::string n;
    QPDFObjectHandle base = dict.getKey("/BaseFont");
    // qpdf names include the slash, so a size of 1 is an empty name and /FontName is tried
    // instead.
    if (base.isName() && base.getName().size() > 1) {
        n = base.getName();
    } else if (QPDFObjectHandle fn = dict.getKey("/FontName"); fn.isName()) {
        n = fn.getName();
    }
    for (const VoceFont& f : kFonts) {
        // Fonts under other names are left alone, and so are fonts already renamed, since the new
        // names no longer match.
        if (n != f.writer_name) continue;
        if (dict.hasKey("/BaseFont"))
            dict.replaceKey("/BaseFont", QPDFObjectHandle::newName(f.base_font));
        if (dict.hasKey("/FontName")) {
            dict.replaceKey("/FontName", QPDFObjectHandle::newName(f.base_font));
            QPDFObjectHandle bbox = QPDFObjectHandle::newArray();
            for (int v : f.bbox) bbox.appendItem(integer(v));
            dict.replaceKey("/FontBBox", bbox);
            dict.replaceKey("/Ascent", integer(kAscent));
            dict.replaceKey("/Descent", integer(kDescent));
            dict.replaceKey("/CapHeight", integer(kAscent));
        }
    }
    QPDFObjectHandle subtype = dict.getKey("/Subtype");
    // PDF/A does not allow image interpolation to be true; without the key the default is already
    // false.
    if (subtype.isNameAndEquals("/Image") && dict.hasKey("/Interpolate"))
        dict.replaceKey("/Interpolate", QPDFObjectHandle::newBool(false));
    // An embedded TrueType CID font must state its glyph mapping in PDF/A; /Identity takes the CID
    // as the glyph index. A map already there is kept.
    if (subtype.isNameAndEquals("/CIDFontType2") && !dict.hasKey("/CIDToGIDMap"))
        dict.replaceKey("/CIDToGIDMap", QPDFObjectHandle::newName("/Identity"));
}

// Every dictionary held directly inside `h` (indirect objects are visited on their own).
void visit(QPDFObjectHandle h, bool top) {
    // top is true just for the objects listed by getAllObjects, which are indirect themselves.
    // Stopping at nested indirect ones avoids double work and breaks cycles, such as a page and
    // its parent pointing at each other.
    if (!top && h.isIndirect()) return;
    if (h.isStream()) {
        visit(h.getDict(), false);
    } else if (h.isDictionary()) {
        fix_dictionary(h);
        for (const std::string& key : h.getKeys()) visit(h.getKey(key), false);
    } else if (h.isArray()) {
        const int n = h.getArrayNItems();
        for (int i = 0; i < n; ++i) visit(h.getArrayItem(i), false);
    }
}

std::string two(std::int64_t v) {
    return v < 10 ? "0" + std::to_string(v) : std::to_string(v);
}

}  // namespace

std::string format_timestamp_utc(std::int64_t s) {
    std::int64_t day_seconds = s % 86400;
    // The remainder of a negative number is negative in C++: one second before the epoch gives −1,
    // then 86399, which prints as 23:59:59.
    if (day_seconds < 0) day_seconds += 86400;
    return format_data_iso(s) + "T" + two(day_seconds / 3600) + ":" + two(day_seconds % 3600 / 60) +
           ":" + two(day_seconds % 60) + "Z";
}

std::string format_data_pdf(std::string_view t) {
    std::string out = "D:";
    // Picks the digits out of the ISO text by position: 1970-01-01T01:01:01Z becomes
    // D:19700101010101Z. A text shorter than 17 characters makes substr throw.
    for (auto [from, len] : {std::pair{0, 4}, {5, 2}, {8, 2}, {11, 2}, {14, 2}, {17, 2}})
        out += t.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(len));
    return out + "Z";
}

// The title is escaped here, but the timestamp goes in as it is, so it must hold no XML markup.
// Creator, tool and producer repeat the name finisci_pdfa puts in the Info dictionary; change them
// together.
std::string build_xmp_packet(std::string_view title, std::string_view timestamp) {
    const std::string t = escape_xml_title(title);
    const std::string ts(timestamp);
    std::string x;
    x += "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n";
    x += "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n";
    x += " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n";
    x += "  <rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n";
    // Part 2 with conformance B is the file's claim to be PDF/A-2b.
    x += "   <pdfaid:part>2</pdfaid:part>\n";
    x += "   <pdfaid:conformance>B</pdfaid:conformance>\n";
    x += "  </rdf:Description>\n";
    x += "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n";
    x += "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + t +
         "</rdf:li></rdf:Alt></dc:title>\n";
    x += "   <dc:creator><rdf:Seq><rdf:li>Tarvomelin</rdf:li></rdf:Seq></dc:creator>\n";
    x += "   <dc:format>application/pdf</dc:format>\n";
    x += "   <dc:language><rdf:Bag><rdf:li>it-IT</rdf:li></rdf:Bag></dc:language>\n";
    x += "  </rdf:Description>\n";
    x += "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n";
    x += "   <xmp:CreateDate>" + ts + "</xmp:CreateDate>\n";
    x += "   <xmp:ModifyDate>" + ts + "</xmp:ModifyDate>\n";
    x += "   <xmp:CreatorTool>Tarvomelin</xmp:CreatorTool>\n";
    x += "  </rdf:Description>\n";
    x += "  <rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n";
    x += "   <pdf:Producer>Tarvomelin</pdf:Producer>\n";
    x += "  </rdf:Description>\n";
    x += " </rdf:RDF>\n";
    x += "</x:xmpmeta>\n";
    x += "<?xpacket end=\"w\"?>";
    return x;
}

std::string srgb_icc_profile() {
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    if (!profile) return {};
    cmsSetProfileVersion(profile, 4.4);
    cmsUInt32Number size = 0;
    std::string out;
    // The first call, without a buffer, asks for the size, and the second fills the string. A
    // failure of either leaves it empty.
    if (cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
        out.resize(size);
        if (!cmsSaveProfileToMem(profile, out.data(), &size)) out.clear();
    }
    cmsCloseProfile(profile);
    // The header's creation date (bytes 24–35, six big-endian 16-bit fields) would otherwise be
    // the moment of the call: fix it so that two runs write the same bytes.
    if (out.size() >= 36) {
        const unsigned short date[6] = {2026, 8, 18, 6, 36, 37};
        for (int i = 0; i < 6; ++i) {
            // High byte first, as ICC numbers are big-endian; the last round, i = 5, writes bytes
            // 34 and 35, which is why 36 bytes are required above.
            out[24 + 2 * i] = static_cast<char>(date[i] >> 8);
            out[25 + 2 * i] = static_cast<char>(date[i] & 0xFF);
        }
    }
    return out;
}

namespace {

// Every reference held directly inside `h` to an object that does not exist becomes null.
void drop_dangling(QPDF& pdf, QPDFObjectHandle h, bool top) {
    if (!top && h.isIndirect()) return;
    auto dangling = [&](QPDFObjectHandle child) {
        // qpdf resolves a reference to an absent object as null, so a reference to an object that
        // is itself null is caught too.
        return child.isIndirect() && pdf.getObject(child.getObjGen()).isNull();
    };
    if (h.isStream()) {
        drop_dangling(pdf, h.getDict(), false);
    } else if (h.isDictionary()) {
        // In a dictionary a null value means the same as no key. In an array, below, null keeps
        // the slot, so the later items do not change index.
        for (const std::string& key : h.getKeys()) {
            QPDFObjectHandle child = h.getKey(key);
            if (dangling(child))
                h.replaceKey(key, QPDFObjectHandle::newNull());
            else
                drop_dangling(pdf, child, false);
        }
    } else if (h.isArray()) {
        const int n = h.getArrayNItems();
        for (int i = 0; i < n; ++i) {
            QPDFObjectHandle child = h.getArrayItem(i);
            if (dangling(child))
                h.setArrayItem(i, QPDFObjectHandle::newNull());
            else
                drop_dangling(pdf, child, false);
        }
    }
}

// The amendments on a document's object graph, and its writing as PDF/A.
Result<std::string> finisci_pdfa(QPDF& pdf, std::string_view raw_title) {
    // A title of white space alone gives way to the default; any other keeps its surrounding
    // spaces.
    const std::string title = trim_white_space(raw_title).empty() ? std::string(kTitoloPredefinito)
                                                                  : std::string(raw_title);
    try {
        for (QPDFObjectHandle& obj : pdf.getAllObjects()) visit(obj, true);

        QPDFObjectHandle root = pdf.getRoot();
        if (!root.isDictionary()) return fail(AppError::other("catalogo PDF: catalogo assente"));
        // PDF/A-2 requires a name on the default layer configuration; one already set is kept.
        if (QPDFObjectHandle oc = root.getKey("/OCProperties");
            oc.isDictionary() && !oc.isIndirect()) {
            if (QPDFObjectHandle d = oc.getKey("/D");
                d.isDictionary() && !d.isIndirect() && !d.hasKey("/Name"))
                d.replaceKey("/Name", QPDFObjectHandle::newUnicodeString("Predefinita"));
        }

        // The same bytes for every document: made and compressed once, at the level the writer
        // would compress them with for each document.
        static const std::string kProfilo = srgb_icc_profile();
        static const std::string kProfiloFlate = deflate_pdf(kProfilo, -1);
        QPDFObjectHandle profile = pdf.newStream();
        // The stream's filter has to describe the bytes stored: raw profile without a filter when
        // compression gave nothing, /FlateDecode otherwise.
        if (kProfiloFlate.empty())
            profile.replaceStreamData(kProfilo, QPDFObjectHandle::newNull(),
                                      QPDFObjectHandle::newNull());
        else
            profile.replaceStreamData(kProfiloFlate, QPDFObjectHandle::newName("/FlateDecode"),
                                      QPDFObjectHandle::newNull());
        // Three components, as the profile describes RGB.
        profile.getDict().replaceKey("/N", integer(3));
        QPDFObjectHandle intent = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        intent.replaceKey("/Type", QPDFObjectHandle::newName("/OutputIntent"));
        // This subtype marks a PDF/A output intent in part 2 as well, despite the 1 in its name.
        intent.replaceKey("/S", QPDFObjectHandle::newName("/GTS_PDFA1"));
        intent.replaceKey("/OutputConditionIdentifier", QPDFObjectHandle::newString("sRGB"));
        intent.replaceKey("/Info", QPDFObjectHandle::newString("sRGB IEC61966-2.1"));
        intent.replaceKey("/DestOutputProfile", profile);

        // The clock is read once, so creation and modification dates match in XMP and Info.
        const std::string timestamp = format_timestamp_utc(current_unix_time());
        QPDFObjectHandle metadata = pdf.newStream(build_xmp_packet(title, timestamp));
        metadata.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
        metadata.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));

        root.replaceKey("/OutputIntents", QPDFObjectHandle::newArray({intent}));
        root.replaceKey("/Metadata", metadata);

        const std::string date = format_data_pdf(timestamp);
        QPDFObjectHandle trailer = pdf.getTrailer();
        if (QPDFObjectHandle info = trailer.getKey("/Info");
            info.isIndirect() && info.isDictionary()) {
            // Info must not keep claiming PDF/X, a different standard, beside the PDF/A
            // identification.
            info.removeKey("/Identifier");
            info.removeKey("/GTS_PDFXVersion");
            info.replaceKey("/Title", pdf_text_string(title));
            for (const char* key : {"/Author", "/Creator", "/Producer"})
                info.replaceKey(key, QPDFObjectHandle::newString("Tarvomelin"));
            info.replaceKey("/CreationDate", QPDFObjectHandle::newString(date));
            info.replaceKey("/ModDate", QPDFObjectHandle::newString(date));
        }

        // Listed anew because objects were added since the first pass. The trailer is not among
        // them and gets its own call.
        for (QPDFObjectHandle& obj : pdf.getAllObjects()) drop_dangling(pdf, obj, true);
        drop_dangling(pdf, trailer, false);

        // Only what the trailer reaches is written; streams not yet compressed get Flate, the
        // metadata stream stays plain (qpdf never compresses /Type /Metadata streams).
        QPDFWriter w(pdf);
        w.setOutputMemory();
        w.forcePDFVersion("1.7");
        // Streams that already have a filter are copied as they stand, so the profile compressed
        // above is not processed again.
        w.setDecodeLevel(qpdf_dl_none);
        w.setCompressStreams(true);
        // The file identifier is derived from the content instead of the time and file name.
        w.setDeterministicID(true);
        w.write();
        std::shared_ptr<Buffer> buffer = w.getBufferSharedPointer();
        // Copies the bytes out, since the buffer ends with this scope.
        return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
    } catch (const std::exception& e) {
        return fail(AppError::other(std::string("salvataggio PDF/A: ") + e.what()));
    }
}

}  // namespace

Result<std::string> finish_pdfa_bytes(std::string_view bytes, std::string_view raw_title) {
    QPDF pdf;
    try {
        pdf.setSuppressWarnings(true);
        // qpdf reads from the caller's memory without copying it, so bytes must stay valid until
        // the result is built; the first argument is the name used in its messages.
        pdf.processMemoryFile("documento", bytes.data(), bytes.size());
    } catch (const std::exception& e) {
        return fail(AppError::other(std::string("rilettura PDF: ") + e.what()));
    }
    return finisci_pdfa(pdf, raw_title);
}

Status save_pdfa(PdfDocument&& doc, const std::filesystem::path& out_path) {
    // The writer's graph is amended where it stands: serialising it and reading it back would
    // give the same objects at twice the cost.
    PdfDocument finito = std::move(doc);
    Result<QPDF*> pdf = pdf_writer_complete(finito);
    if (!pdf) return fail(AppError::other("salvataggio PDF: " + pdf.error().cause));
    // An error returns from here, before the output path is touched, so an existing file stays as
    // it was.
    const std::string final_bytes = TRY(finisci_pdfa(**pdf, pdf_writer_title(finito)));
    // Made again from the database at will: the file is never half-written over an older one,
    // but its first writing is not waited onto the disk.
    return write_output_file(out_path, final_bytes, Durability::kRegenerable);
}
