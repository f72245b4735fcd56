/*
 * Turns the rows of a bill and their measurement lines into the text of an XPWE document, and
 * reads those rows and lines from database results. The row loader leaves the lines empty and
 * returns an id beside each row, so the lines have to be loaded separately and attached before
 * writing. The writer goes through the rows three times: to number the chapters, to write the
 * price items, to write the bill items. The passes are tied together by row position and chapter
 * number, so they must see the same rows in the same order. Everything is appended to a single
 * string, with free text going through the escaping and numbers through one formatter.
 */
#include "xpwe/writer.h"

#include <charconv>
#include <cmath>
#include <unordered_map>

#include "text/utf8.h"
#include "text/white_space.h"
#include "xpwe/formato.h"
#include "xpwe/xml_tree.h"

namespace {

using namespace xpwe;

bool is_blank(const std::optional<std::string>& text) {
    return !text || trim_white_space(*text).empty();
}

// The shortest fixed-notation text that reads back to the very same double: a factor or price
// cut to a few decimals would give the imported row another quantity or amount. No exponent,
// which not every reader of these files accepts; a negative zero is written 0.
void num(std::string& out, double value) {
    // Negative zero compares equal to 0.0, so this assignment also removes its sign.
    if (!std::isfinite(value) || value == 0.0) value = 0.0;
    // Fixed notation of the largest doubles takes 309 digits, and the tiniest ones need a little
    // over 320 characters with their leading zeros, so 400 holds any finite value.
    char buffer[400];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    out.append(buffer, ec == std::errc() ? end : buffer);
}

// The value goes out exactly as given: pass only constants, digits or text already escaped. Free
// text belongs in `text_element`.
void element(std::string& out, const char* name, std::string_view escaped_value) {
    out += '<';
    out += name;
    out += '>';
    out += escaped_value;
    out += "</";
    out += name;
    out += '>';
}

void text_element(std::string& out, const char* name, std::string_view value) {
    element(out, name, escape_xml(value));
}

void number_element(std::string& out, const char* name, double value) {
    std::string n;
    num(n, value);
    element(out, name, n);
}

// A stored code is returned untrimmed. A missing or blank one is made from the row number, padded
// to four digits: row 7 gives "V0007", row 12345 gives "V12345". Nothing here makes codes unique;
// bill items refer to price items by ID instead.
std::string codice_riga(const RigaXpwe& riga, std::size_t n) {
    if (!is_blank(riga.codice)) return *riga.codice;
    std::string digits = std::to_string(n);
    if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
    return "V" + digits;
}

}  // namespace

// Columns are taken by index, so the order of the SELECT and these numbers must change together.
Result<std::vector<RigaXpweLetta>> load_righe_xpwe(db::Rows& rows) {
    return db::collect_rows(rows, [](const db::Row& row) -> Result<RigaXpweLetta> {
        RigaXpweLetta r;
        r.id = TRY(db::get_text(row, 0));
        r.riga.codice = TRY(db::get_opt_text(row, 1));
        r.riga.descrizione = TRY(db::get_text(row, 2));
        r.riga.um = TRY(db::get_opt_text(row, 3));
        r.riga.qty = TRY(db::get_f64(row, 4));
        r.riga.prezzo_unitario = TRY(db::get_f64(row, 5));
        r.riga.incidenza_mdo = TRY(db::get_f64(row, 6));
        r.riga.capitolo = TRY(db::get_opt_text(row, 7));
        return r;
    });
}

Result<std::vector<XpweMisura>> load_misure_xpwe(db::Rows& rows) {
    return db::collect_rows(rows, [](const db::Row& row) -> Result<XpweMisura> {
        XpweMisura m;
        m.descrizione = TRY(db::get_opt_text(row, 0));
        m.parti = TRY(db::get_opt_f64(row, 1));
        m.lung = TRY(db::get_opt_f64(row, 2));
        m.larg = TRY(db::get_opt_f64(row, 3));
        m.hpeso = TRY(db::get_opt_f64(row, 4));
        m.negativo = TRY(db::get_flag(row, 5));
        return m;
    });
}

// Trimming serves only for the test: a text that passes keeps its outer white space.
std::optional<std::string> filter_non_blank(const std::optional<std::string>& text) {
    if (is_blank(text)) return std::nullopt;
    return text;
}

// A single pass over the input, so the "&" of an entity just written is not escaped again.
std::string escape_xml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            switch (b) {
                case '&':
                    out += "&amp;";
                    break;
                case '<':
                    out += "&lt;";
                    break;
                case '>':
                    out += "&gt;";
                    break;
                case '"':
                    out += "&quot;";
                    break;
                case '\t':
                case '\n':
                case '\r':
                    out += static_cast<char>(b);
                    break;
                default:
                    // Other control characters below 0x20 vanish without a replacement, since XML
                    // 1.0 cannot carry them even as references.
                    if (b >= 0x20) out += static_cast<char>(b);
                    break;
            }
            ++i;
            continue;
        }
        const Utf8Char c = decode_utf8_at(text, i);
        // Only one byte is skipped, so decoding resumes at the very next one and a valid character
        // after the stray byte survives.
        if (c.length == 0) {
            // Stored texts are UTF-8; a stray byte would make the file unreadable as XML.
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        // These two code points are valid UTF-8 but forbidden in XML: they are left out, while the
        // position still moves past them.
        if (c.code_point != 0xFFFE && c.code_point != 0xFFFF) out.append(text.substr(i, c.length));
        i += c.length;
    }
    return out;
}

std::string write_xpwe(const XpweExport& x) {
    // Category k (from 1) is the k-th distinct chapter text, compared byte for byte.
    std::vector<std::string_view> categorie;
    // The keys are views into the strings of `x.righe`, which must stay unchanged while the map is
    // in use. Chapters "A", "B", "A" give A=1 and B=2; the third insertion fails, so no duplicate
    // category is added.
    std::unordered_map<std::string_view, std::size_t> numero_categoria;
    for (const RigaXpwe& riga : x.righe)
        if (!is_blank(riga.capitolo) &&
            numero_categoria.emplace(*riga.capitolo, categorie.size() + 1).second)
            categorie.push_back(*riga.capitolo);

    std::string out;
    out.reserve(1024 + x.righe.size() * 512);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<PweDocumento>\n";
    text_element(out, kCopyRight, kScrittoCopyRight);
    out += '\n';
    element(out, kTipoDocumento, kScrittoTipoDocumento);
    out += '\n';
    element(out, kTipoFormato, kScrittoTipoFormato);
    out += '\n';
    element(out, kVersione, kScrittoVersione);
    out += '\n';
    element(out, kSourceVersione, kScrittoSourceVersione);
    out += '\n';
    element(out, kSourceNome, kScrittoSourceNome);
    out += '\n';
    text_element(out, kFileNameDocumento, x.titolo);
    out += "\n<PweDatiGenerali><PweDGProgetto><PweDGDatiGenerali>\n";
    element(out, kPercPrezzi, "0");
    out += '\n';
    text_element(out, kComune, x.comune);
    out += '\n';
    element(out, kProvincia, "");
    out += '\n';
    text_element(out, kOggetto, x.oggetto);
    out += '\n';
    text_element(out, kCommittente, x.committente);
    out += '\n';
    element(out, kImpresa, "");
    out += "\n</PweDGDatiGenerali></PweDGProgetto>\n";
    if (!categorie.empty()) {
        out += "<PweDGCapitoliCategorie>\n<PweDGCategorie>\n";
        for (std::size_t k = 0; k < categorie.size(); ++k) {
            out += "<DGCategorieItem ID=\"" + std::to_string(k + 1) + "\">";
            text_element(out, kDesSintetica, categorie[k]);
            out += "</DGCategorieItem>\n";
        }
        out += "</PweDGCategorie>\n</PweDGCapitoliCategorie>\n";
    }
    out += "</PweDatiGenerali>\n";
    out += "<PweMisurazioni>\n<PweElencoPrezzi>\n";
    for (std::size_t i = 0; i < x.righe.size(); ++i) {
        const RigaXpwe& riga = x.righe[i];
        // This number is the item's ID, and the bill loop below computes it again from the same
        // index for its reference to the price item.
        const std::size_t n = i + 1;
        out += "<EPItem ID=\"" + std::to_string(n) + "\">";
        element(out, kTipoEP, "0");
        text_element(out, kTariffa, codice_riga(riga, n));
        text_element(out, kDesEstesa, riga.descrizione);
        // The unit is cut before it is escaped, and by characters rather than bytes, so neither an
        // entity nor a multi-byte character can be split.
        text_element(out, kUnMisura,
                     riga.um ? truncate_chars(*riga.um, kMaxUnitaScritta) : std::string());
        number_element(out, kPrezzo1, riga.prezzo_unitario);
        element(out, kFlags, "0");
        number_element(out, kIncMDO, riga.incidenza_mdo);
        out += "</EPItem>\n";
    }
    out += "</PweElencoPrezzi>\n<PweVociComputo>\n";
    for (std::size_t i = 0; i < x.righe.size(); ++i) {
        const RigaXpwe& riga = x.righe[i];
        const std::string n = std::to_string(i + 1);
        out += "<VCItem ID=\"" + n + "\">";
        element(out, kIDEP, n);
        number_element(out, kQuantita, riga.qty);
        // The same blank test guarded the numbering above, so `at` finds every chapter that gets
        // here.
        if (!is_blank(riga.capitolo))
            element(out, kIDCat, std::to_string(numero_categoria.at(*riga.capitolo)));
        if (!riga.misure.empty()) {
            out += "<PweVCMisure>";
            for (std::size_t j = 0; j < riga.misure.size(); ++j) {
                const XpweMisura& m = riga.misure[j];
                out += "<RGItem ID=\"" + std::to_string(j + 1) + "\">";
                if (!is_blank(m.descrizione)) text_element(out, kDescrizione, *m.descrizione);
                // A line without factors is worth 0 and gets no factor elements; writing a default
                // 1 for it would suggest a quantity of 1. Once any factor is present, a missing
                // `parti` can be written as 1 without changing the product: `lung` 4 alone becomes
                // 1 × 4.
                if (m.parti || m.lung || m.larg || m.hpeso) {
                    number_element(out, kPartiUguali, m.parti ? std::fabs(*m.parti) : 1.0);
                    if (m.lung) number_element(out, kLunghezza, *m.lung);
                    if (m.larg) number_element(out, kLarghezza, *m.larg);
                    if (m.hpeso) number_element(out, kHPeso, *m.hpeso);
                }
                const bool parti_negative = m.parti && *m.parti < 0;
                // `parti` was written without its sign, so the flag carries the combined sign of
                // `parti` and `negativo`. With `parti` -2 and `lung` 3, a line not marked negative
                // is written as 2, 3 and flag 1, for -6; if it is marked negative, the two signs
                // cancel and no flag is written. The other factors keep their own signs.
                if (m.negativo != parti_negative) element(out, kFlags, "1");
                out += "</RGItem>";
            }
            out += "</PweVCMisure>";
        }
        out += "</VCItem>\n";
    }
    out += "</PweVociComputo>\n</PweMisurazioni>\n</PweDocumento>\n";
    return out;
}
