// Independent readers of the PDF files the tests write: word positions from pdftotext, object
// structures from qpdf's JSON, fonts from pdffonts, and `expect_pdfa`, which stands in for a
// PDF/A-2B validator (none is packaged in Debian) and runs on every PDF a test writes.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/json.h"

namespace pdftest {

// Runs the command-line PDF tools on a finished file and turns their output into values the tests
// assert on. `run` feeds the text readers (`text_of`, `pages_of`), the word reader (`words_of`,
// whose result `find_word` and `line_of` search) and the object reader (`oggetti_of`, built on
// `qpdf_json`). `expect_pdfa` combines the raw bytes, the object table and the font list, and
// hands back the title and time it met. Nothing is cached between calls: each reader starts its
// tool again, so the PDF must be completely written before it is read.
struct Esito {
    // Stays -1 when the pipe cannot be opened, and is set to -1 when the shell ends by a signal,
    // so 0 means a normal, successful exit.
    int status = -1;
    std::string out;
};

// Runs `command` through the shell; its standard output and exit status.
inline Esito run(const std::string& command) {
    Esito e;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return e;
    char buf[65536];
    // Reading goes on to the end of output before `pclose`: closing earlier could cut the child
    // off in mid-write and lose its exit status. Standard error is not captured; callers redirect
    // it in the command itself.
    std::size_t n = 0;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) e.out.append(buf, n);
    const int st = pclose(p);
    e.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return e;
}

// Single quotes make the shell take blanks and characters such as `$` in the path literally.
inline std::string quote(const std::filesystem::path& p) {
    return "'" + p.string() + "'";
}

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs of blanks as one blank: pdftotext's layout does not keep the count of blanks.
inline std::string squeeze(std::string s) {
    // Only the blank character is folded: "a   b" becomes "a b", while newlines and form feeds
    // pass through, which `pages_of` needs to find the page ends.
    std::string out;
    for (char c : s)
        if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
    return out;
}

// The text of every page (physical layout, runs of blanks squeezed), pages separated by form
// feeds.
inline std::string text_of(const std::filesystem::path& pdf) {
    return squeeze(run("pdftotext -layout " + quote(pdf) + " - 2>/dev/null").out);
}

inline std::vector<std::string> pages_of(const std::filesystem::path& pdf) {
    std::vector<std::string> pages;
    std::string all = text_of(pdf);
    // Splits at each form feed, so "A\fB\f" gives "A" and "B". A blank page before a form feed
    // still yields an entry, which keeps index i equal to page i + 1.
    std::size_t start = 0;
    for (std::size_t ff; (ff = all.find('\f', start)) != std::string::npos; start = ff + 1)
        pages.push_back(all.substr(start, ff - start));
    // Text after the last form feed counts as a page only if it holds more than newlines and
    // blanks; otherwise a stray line end would add a page.
    if (start < all.size() && all.find_first_not_of("\n ", start) != std::string::npos)
        pages.push_back(all.substr(start));
    return pages;
}

// One word as pdftotext places it, converted to the writer's millimetres (x from the left,
// y upward from the bottom; `top_mm` the top of its box, `bottom_mm` the bottom).
struct Parola {
    int page = 0;  // from 1
    std::string text;
    double x_mm = 0;
    double right_mm = 0;
    double top_mm = 0;
    double bottom_mm = 0;
    // The baseline for a word of `size` points (Descent −212 per 1000).
    double baseline(double size) const { return bottom_mm + 0.212 * size / 2.834646; }
};

inline std::string unescape_html(std::string s) {
    // `&amp;` must come last: "&amp;lt;" stands for the text "&lt;", and replacing the ampersand
    // first would turn it into "<".
    const std::pair<const char*, const char*> table[] = {{"&lt;", "<"},    {"&gt;", ">"},
                                                         {"&quot;", "\""}, {"&apos;", "'"},
                                                         {"&#39;", "'"},   {"&amp;", "&"}};
    for (auto [from, to] : table)
        for (std::size_t i; (i = s.find(from)) != std::string::npos;)
            s.replace(i, std::string(from).size(), to);
    return s;
}

inline std::vector<Parola> words_of(const std::filesystem::path& pdf) {
    const std::string html = run("pdftotext -bbox " + quote(pdf) + " - 2>/dev/null").out;
    std::vector<Parola> words;
    // The page element gives the height needed to turn the y axis round for the words after it, so
    // `page` and `height` carry over from line to line.
    std::regex page_re(R"re(<page width="([0-9.]+)" height="([0-9.]+)">)re");
    std::regex word_re(
        R"re(<word xMin="([0-9.-]+)" yMin="([0-9.-]+)" xMax="([0-9.-]+)" yMax="([0-9.-]+)">([^<]*)</word>)re");
    int page = 0;
    double height = 0;
    std::istringstream lines(html);
    for (std::string line; std::getline(lines, line);) {
        // The matches point into `line`, so they are read before the next `getline` overwrites it.
        std::smatch m;
        if (std::regex_search(line, m, page_re)) {
            ++page;
            height = std::stod(m[2]);
        } else if (std::regex_search(line, m, word_re)) {
            Parola w;
            w.page = page;
            w.text = unescape_html(m[5]);
            w.x_mm = std::stod(m[1]) / 2.834646;
            w.right_mm = std::stod(m[3]) / 2.834646;
            // pdftotext measures in points downward from the top edge. With a height of 841.89, a
            // yMin of 100 becomes (841.89 - 100) / 2.834646 = 261.72 mm above the bottom.
            w.top_mm = (height - std::stod(m[2])) / 2.834646;
            w.bottom_mm = (height - std::stod(m[4])) / 2.834646;
            words.push_back(w);
        }
    }
    return words;
}

// The words of the printed line `w` stands on (same page, bottoms within 0.5 mm), left to right,
// joined by single blanks.
inline std::string line_of(const std::vector<Parola>& words, const Parola& w) {
    // Bottoms are compared with `w` itself, not with a neighbour, so small offsets cannot chain
    // one printed line into the next. The pointers refer into `words`, which outlives them.
    std::vector<const Parola*> line;
    for (const Parola& o : words)
        if (o.page == w.page && std::abs(o.bottom_mm - w.bottom_mm) < 0.5) line.push_back(&o);
    // Stable, so words with the same left edge keep pdftotext's order.
    std::stable_sort(line.begin(), line.end(),
                     [](const Parola* a, const Parola* b) { return a->x_mm < b->x_mm; });
    std::string out;
    for (const Parola* o : line) out += (out.empty() ? "" : " ") + o->text;
    return out;
}

// The first word with this text (on `page` when given).
inline std::optional<Parola> find_word(const std::vector<Parola>& words, const std::string& text,
                                       int page = 0) {
    // The match is on the whole word, case included, in pdftotext's order. Page 0 can mean "any
    // page" because numbering starts at 1.
    for (const Parola& w : words)
        if (w.text == text && (page == 0 || w.page == page)) return w;
    return std::nullopt;
}

// qpdf's JSON (version 2) of every object, stream data decoded and inline (base64).
inline Json qpdf_json(const std::filesystem::path& pdf) {
    // Generalized decoding undoes filters such as Flate, so content streams arrive as plain
    // operators. Warnings go to /dev/null; the JSON parser must see standard output alone.
    const Esito e = run("qpdf --json=2 --json-stream-data=inline --decode-level=generalized " +
                        quote(pdf) + " 2>/dev/null");
    return Json::parse(e.out);
}

inline std::string base64_decode(const std::string& in) {
    static const std::string chars =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    int val = 0;
    // Counts the bits waiting beyond a full byte, less eight. After one character it is -2, after
    // two it is 4 and a byte can leave. "TQ==": T is 19 and Q is 16, so 19 * 64 + 16 = 1232, and
    // 1232 >> 4 = 77, "M".
    int bits = -8;
    for (unsigned char c : in) {
        const auto pos = chars.find(static_cast<char>(c));
        // Padding "=" and line breaks are not in the alphabet and are passed over; leftover bits
        // that fill no byte are dropped.
        if (pos == std::string::npos) continue;
        val = (val << 6) + static_cast<int>(pos);
        bits += 6;
        if (bits >= 0) {
            out += static_cast<char>((val >> bits) & 0xFF);
            bits -= 8;
        }
    }
    return out;
}

// Objects of qpdf's JSON by "N 0 R".
struct Oggetti {
    // Keyed as qpdf writes it, "obj:7 0 R". An entry holds either "value" or, for a stream,
    // "stream" with its "dict" and "data".
    Json all;
    Json trailer;
    const Json& get(const Json& ref) const {
        static const Json null;
        // Arrays, numbers and dictionaries written in place come back unchanged, so callers need
        // not know whether a value is direct or a reference. Only one step is resolved: references
        // inside the result need another `get`.
        if (!ref.is_string()) return ref;
        const std::string key = "obj:" + ref.get<std::string>();
        // An unknown reference gives a null that lives as long as the program, so the returned
        // reference stays valid. Other results point into `all` or `ref`, which must outlive them.
        if (!all.contains(key)) return null;
        const Json& o = all.at(key);
        return o.contains("value") ? o.at("value") : o.at("stream");
    }
    // A stream's decoded data.
    std::string data(const Json& ref) const {
        const Json& s = get(ref);
        return s.contains("data") ? base64_decode(s.at("data").get<std::string>()) : "";
    }
    const Json& dict(const Json& ref) const {
        const Json& o = get(ref);
        // For a stream this is its dictionary; any other object is returned whole. PDF keys start
        // with "/", so a plain dictionary cannot be mistaken for a stream here.
        return o.contains("dict") ? o.at("dict") : o;
    }
};

inline Oggetti oggetti_of(const std::filesystem::path& pdf) {
    const Json j = qpdf_json(pdf);
    Oggetti o;
    // The "qpdf" array holds a header part and a part with the objects and trailer; testing for
    // the keys makes the order of the parts irrelevant.
    for (const Json& part : j.at("qpdf")) {
        if (part.contains("trailer")) o.trailer = part.at("trailer").at("value");
        for (auto it = part.begin(); it != part.end(); ++it)
            if (it.key().rfind("obj:", 0) == 0) o.all[it.key()] = it.value();
    }
    return o;
}

// The text of a JSON string value of qpdf ("u:..." Unicode, "b:..." bytes in hex).
inline std::string text_value(const Json& v) {
    if (!v.is_string()) return "";
    const std::string s = v.get<std::string>();
    if (s.rfind("u:", 0) == 0) return s.substr(2);
    if (s.rfind("b:", 0) == 0) {
        std::string out;
        // Starts after the "b:" prefix and takes two hex digits a byte: "b:4142" gives "AB".
        for (std::size_t i = 2; i + 1 < s.size(); i += 2)
            out += static_cast<char>(std::stoi(s.substr(i, 2), nullptr, 16));
        return out;
    }
    // Strings with neither prefix, such as names, are returned as they stand.
    return s;
}

// The XMP packet the files carry, with "{TITLE}" and "{TS}" in place of the title and time.
inline const char* kXmpAtteso =
    "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
    " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
    "  <rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n"
    "   <pdfaid:part>2</pdfaid:part>\n"
    "   <pdfaid:conformance>B</pdfaid:conformance>\n"
    "  </rdf:Description>\n"
    "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
    "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">{TITLE}</rdf:li></rdf:Alt></dc:title>\n"
    "   <dc:creator><rdf:Seq><rdf:li>Tarvomelin</rdf:li></rdf:Seq></dc:creator>\n"
    "   <dc:format>application/pdf</dc:format>\n"
    "   <dc:language><rdf:Bag><rdf:li>it-IT</rdf:li></rdf:Bag></dc:language>\n"
    "  </rdf:Description>\n"
    "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
    "   <xmp:CreateDate>{TS}</xmp:CreateDate>\n"
    "   <xmp:ModifyDate>{TS}</xmp:ModifyDate>\n"
    "   <xmp:CreatorTool>Tarvomelin</xmp:CreatorTool>\n"
    "  </rdf:Description>\n"
    "  <rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n"
    "   <pdf:Producer>Tarvomelin</pdf:Producer>\n"
    "  </rdf:Description>\n"
    " </rdf:RDF>\n"
    "</x:xmpmeta>\n"
    "<?xpacket end=\"w\"?>";

// The strings shown by "Tj" in a content stream, literal (with escapes) or hexadecimal, as bytes.
inline std::vector<std::string> shown_strings(const std::string& ops) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < ops.size(); ++i) {
        std::string bytes;
        std::size_t j = i + 1;
        if (ops[i] == '(') {
            // PDF allows balanced parentheses inside a literal string, so only the one that brings
            // the depth to 0 ends it: "(a(b)c)" yields "a(b)c".
            int depth = 1;
            for (; j < ops.size() && depth > 0; ++j) {
                char ch = ops[j];
                if (ch == '\\' && j + 1 < ops.size()) {
                    const char e = ops[++j];
                    // `map` and `real` run in parallel: the escape letter's position in one picks
                    // the control character in the other.
                    const std::string map = "nrtbf";
                    const char* real = "\n\r\t\b\f";
                    if (const auto k = map.find(e); k != std::string::npos) {
                        bytes += real[k];
                    } else if (e >= '0' && e <= '7') {
                        // An octal escape has one to three digits: "\053" runs through 0, 5 and 5
                        // * 8 + 3 = 43, which is "+".
                        int v = e - '0';
                        for (int d = 0;
                             d < 2 && j + 1 < ops.size() && ops[j + 1] >= '0' && ops[j + 1] <= '7';
                             ++d)
                            v = v * 8 + (ops[++j] - '0');
                        bytes += static_cast<char>(v);
                    } else {
                        bytes += e;
                    }
                    // Skips the depth count below, so an escaped parenthesis is text and neither
                    // opens nor closes anything.
                    continue;
                }
                if (ch == '(') ++depth;
                if (ch == ')' && --depth == 0) break;
                bytes += ch;
            }
        } else if (ops[i] == '<' && i + 1 < ops.size() && ops[i + 1] != '<') {
            // Two hex digits make one byte: "<0041>" gives the bytes 00 and 41.
            for (; j + 1 < ops.size() && ops[j] != '>'; j += 2)
                bytes += static_cast<char>(std::stoi(ops.substr(j, 2), nullptr, 16));
        } else {
            continue;
        }
        // `j` stands on the closing delimiter. The string is kept only if "Tj" follows after
        // blanks, so strings belonging to other operators are left out.
        std::size_t k = j + 1;
        while (k < ops.size() && ops[k] == ' ') ++k;
        if (ops.compare(k, 2, "Tj") == 0) out.push_back(bytes);
        // Resumes after the string, so that brackets within it are not taken for the start of
        // another.
        i = j;
    }
    return out;
}

// What the PDF/A checks found that matters to the caller's own assertions.
struct Pdfa {
    std::string xmp_title;   // as written in dc:title (escaped)
    std::string info_title;  // the Info Title's bytes
    // The packet's CreateDate as written; empty if none was found.
    std::string timestamp;
};

// The PDF/A-2B checks on `pdf` (see the file comment). Failures are reported as test failures.
inline Pdfa expect_pdfa(const std::filesystem::path& pdf) {
    // The checks are EXPECTs because gtest's fatal assertions need a void function; one failure
    // therefore does not stop the rest. A missing key read with `at` throws instead, which gtest
    // also reports as a failure.
    Pdfa found;
    const Esito check = run("qpdf --check " + quote(pdf) + " 2>&1");
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_NE(check.out.find("No syntax or stream encoding errors found"), std::string::npos)
        << check.out;
    EXPECT_NE(check.out.find("File is not encrypted"), std::string::npos) << check.out;

    const std::string bytes = read_file(pdf);
    EXPECT_EQ(bytes.rfind("%PDF-1.7\n", 0), 0u) << "header";
    const std::size_t second = bytes.find('\n') + 1;
    const std::size_t second_end = bytes.find('\n', second);
    const std::string line2 = bytes.substr(second, second_end - second);
    // The second line must be a comment with at least four bytes above 127, which marks the file
    // as binary for transfer programs.
    int high = 0;
    for (char c : line2) high += static_cast<unsigned char>(c) > 127;
    EXPECT_EQ(line2.substr(0, 1), "%");
    EXPECT_GE(high, 4) << "binary comment";
    const Oggetti o = oggetti_of(pdf);
    // `dump` writes compact JSON, without blanks after colons, which the search for
    // `"/Interpolate":true` relies on. The banned names are searched with both quotes, so "/AA"
    // does not match the font name "/AAAAAA+LiberationSans".
    const std::string all_json = o.all.dump() + o.trailer.dump();
    for (const char* banned : {"/JavaScript", "/JS", "/OpenAction", "/AA", "/EmbeddedFiles",
                               "/LZWDecode", "/Launch", "/Encrypt", "/URI"})
        EXPECT_EQ(all_json.find("\"" + std::string(banned) + "\""), std::string::npos) << banned;
    EXPECT_EQ(all_json.find("\"/Interpolate\":true"), std::string::npos);
    EXPECT_TRUE(o.trailer.contains("/ID") && o.trailer.at("/ID").size() == 2) << "trailer ID";

    const Json& root = o.get(o.trailer.at("/Root"));
    // The metadata packet, unfiltered, byte for byte.
    const Json& meta_dict = o.dict(root.at("/Metadata"));
    EXPECT_FALSE(meta_dict.contains("/Filter")) << "metadata must stay unfiltered";
    EXPECT_EQ(meta_dict.value("/Type", ""), "/Metadata");
    EXPECT_EQ(meta_dict.value("/Subtype", ""), "/XML");
    const std::string xmp = o.data(root.at("/Metadata"));
    std::smatch m;
    const std::regex title_re("x-default\">([^<]*)</rdf:li>");
    const std::regex ts_re("<xmp:CreateDate>([^<]*)</xmp:CreateDate>");
    if (std::regex_search(xmp, m, title_re)) found.xmp_title = m[1];
    if (std::regex_search(xmp, m, ts_re)) found.timestamp = m[1];
    // Title and time are taken from the packet itself, so this comparison fixes everything around
    // them. Both "{TS}" marks get the CreateDate, so a differing ModifyDate fails. Whether the
    // title is right is left to the caller.
    std::string expected = kXmpAtteso;
    expected.replace(expected.find("{TITLE}"), 7, found.xmp_title);
    for (std::size_t i; (i = expected.find("{TS}")) != std::string::npos;)
        expected.replace(i, 4, found.timestamp);
    EXPECT_EQ(xmp, expected);
    EXPECT_TRUE(std::regex_match(found.timestamp, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")))
        << found.timestamp;

    // One sRGB output intent with its 588-byte ICC v4.4 profile.
    const Json& intents = root.at("/OutputIntents");
    EXPECT_EQ(intents.size(), 1u);
    const Json& intent = o.get(intents.at(0));
    EXPECT_EQ(intent.value("/S", ""), "/GTS_PDFA1");
    EXPECT_EQ(text_value(intent.at("/OutputConditionIdentifier")), "sRGB");
    EXPECT_EQ(text_value(intent.at("/Info")), "sRGB IEC61966-2.1");
    const std::string icc = o.data(intent.at("/DestOutputProfile"));
    EXPECT_EQ(icc.size(), 588u);
    // The size check above does not stop the function, and `substr` throws when its start lies
    // past the end.
    if (icc.size() >= 24) {
        EXPECT_EQ(icc.substr(8, 2), std::string("\x04\x40", 2)) << "ICC 4.4";
        EXPECT_EQ(icc.substr(12, 4), "mntr");
        EXPECT_EQ(icc.substr(16, 4), "RGB ");
        EXPECT_EQ(icc.substr(20, 4), "XYZ ");
    }

    // Info agrees with the packet.
    const Json& info = o.get(o.trailer.at("/Info"));
    for (const char* key : {"/Author", "/Creator", "/Producer"})
        EXPECT_EQ(text_value(info.at(key)), "Tarvomelin") << key;
    std::string pdf_date = "D:" + found.timestamp;
    // Starts after "D:" so that its colon survives: "2024-05-06T07:08:09Z" becomes
    // "D:20240506070809Z".
    pdf_date.erase(std::remove_if(pdf_date.begin() + 2, pdf_date.end(),
                                  [](char c) { return c == '-' || c == ':' || c == 'T'; }),
                   pdf_date.end());
    EXPECT_EQ(text_value(info.at("/CreationDate")), pdf_date);
    EXPECT_EQ(text_value(info.at("/ModDate")), pdf_date);
    found.info_title = text_value(info.at("/Title"));

    // The fonts: exactly the two subsets, CID TrueType, embedded, with ToUnicode.
    const Esito fonts = run("pdffonts " + quote(pdf) + " 2>&1");
    std::vector<std::string> rows;
    std::istringstream fl(fonts.out);
    for (std::string line; std::getline(fl, line);) rows.push_back(line);
    // Two heading lines and two fonts. The loop below starts at row 2 for that reason, and expects
    // the regular face before the bold.
    EXPECT_EQ(rows.size(), 4u) << fonts.out;
    for (std::size_t i = 2; i < rows.size(); ++i) {
        const std::regex row_re(R"(^(\S+)\s+CID TrueType\s+Identity-H\s+yes\s+yes\s+yes\s)");
        EXPECT_TRUE(std::regex_search(rows[i], m, row_re)) << rows[i];
        // After a failed search there are no groups to compare, and the mismatch has already been
        // reported.
        if (!m.empty()) {
            EXPECT_EQ(m[1], i == 2 ? "AAAAAA+LiberationSans" : "AAAAAB+LiberationSans-Bold");
        }
    }

    // Descriptors and drawn glyphs.
    int descriptors = 0;
    // Counts strings so that a page from which none could be read cannot pass the glyph check by
    // having nothing to test.
    std::size_t shown = 0;
    for (auto it = o.all.begin(); it != o.all.end(); ++it) {
        const Json& obj = it.value();
        // A stream has no "value"; its dictionary is examined instead, so that every object can be
        // tested for its /Type.
        const Json& d = obj.contains("value") ? obj.at("value") : obj.at("stream").at("dict");
        if (d.is_object() && d.value("/Type", "") == "/FontDescriptor") {
            ++descriptors;
            const bool bold = d.value("/FontName", "") == "/AAAAAB+LiberationSans-Bold";
            EXPECT_TRUE(bold || d.value("/FontName", "") == "/AAAAAA+LiberationSans");
            EXPECT_EQ(d.at("/FontBBox"), bold ? Json::parse("[-482,-376,1304,1033]")
                                              : Json::parse("[-544,-303,1302,980]"));
            EXPECT_EQ(d.at("/Ascent"), 905);
            EXPECT_EQ(d.at("/Descent"), -212);
            EXPECT_EQ(d.at("/CapHeight"), 905);
        }
        if (d.is_object() && d.value("/Type", "") == "/Page") {
            std::vector<Json> contents;
            // A page may name one content stream or an array of them; both are brought to a list.
            if (d.at("/Contents").is_array())
                contents = d.at("/Contents").get<std::vector<Json>>();
            else
                contents.push_back(d.at("/Contents"));
            for (const Json& c : contents) {
                for (const std::string& glyphs : shown_strings(o.data(c))) {
                    ++shown;
                    // With Identity-H each glyph is two bytes, high byte first. Glyph 0 is the
                    // font's "missing character" shape, so 00 00 means a character was drawn that
                    // the font lacks.
                    for (std::size_t g = 0; g + 1 < glyphs.size(); g += 2)
                        EXPECT_FALSE(glyphs[g] == 0 && glyphs[g + 1] == 0) << "glyph 0 drawn";
                }
            }
        }
    }
    EXPECT_EQ(descriptors, 2);
    EXPECT_GT(shown, 0u) << "no text found to check for glyph 0";
    return found;
}

}  // namespace pdftest
