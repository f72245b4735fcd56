#include "foglio/stili_cartella.h"

#include <charconv>
#include <map>
#include <string>

#include "foglio/foglio.h"
#include "foglio/xml_flusso.h"

int decimali_formato(std::string_view codice) {
    int decimali = -1;
    bool dopo_punto = false, cifre = false;
    for (std::size_t at = 0; at < codice.size(); ++at) {
        const char c = codice[at];
        if (c == ';') break;  // the first section is how a positive number is shown
        if (c == '"') {
            const std::size_t end = codice.find('"', at + 1);
            if (end == std::string_view::npos) return -1;
            at = end;
        } else if (c == '[') {
            const std::size_t end = codice.find(']', at + 1);
            if (end == std::string_view::npos) return -1;
            at = end;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++at;  // the next character is shown as it is, or is room
        } else if (c == '%' || c == '@' || c == '/' || c == ':' || (c >= 'A' && c <= 'Z') ||
                   (c >= 'a' && c <= 'z')) {
            return -1;  // a percentage, a text, a fraction, a date, a time, an exponent, General
        } else if (c == '.') {
            if (dopo_punto) return -1;
            dopo_punto = true;
            decimali = 0;
        } else if (c == '0') {
            cifre = true;
            if (dopo_punto) ++decimali;
        } else if (c == '#' || c == '?') {
            cifre = true;
        }
    }
    if (!cifre || decimali <= 0) return -1;
    return decimali;
}

int decimali_formato_incorporato(std::uint32_t id) {
    switch (id) {
        case 2:  // 0.00
        case 4:  // #,##0.00
        case 7:  // currency, two decimals
        case 8:
        case 39:  // #,##0.00 with negatives in brackets
        case 40:
        case 43:  // accounting, two decimals
        case 44:
            return 2;
        default:
            return -1;
    }
}

int decimali_mostrati(double valore, std::string_view mostrato) {
    std::string cifre;
    for (const char c : mostrato)
        if (c >= '0' && c <= '9') cifre += c;
    const std::string breve = testo_cella(CellaFoglio(NumeroCella(valore)));
    const std::size_t dot = breve.find('.');
    const std::size_t ha = dot == std::string::npos ? 0 : breve.size() - dot - 1;
    std::string proprie;
    for (const char c : breve)
        if (c >= '0' && c <= '9') proprie += c;
    // The shown digits are the number's own followed by zeros only.
    if (cifre.size() <= proprie.size() || !cifre.starts_with(proprie) ||
        cifre.find_first_not_of('0', proprie.size()) != std::string::npos)
        return -1;
    // A whole number shows its zeros after a decimal mark, never as more of its digits.
    if (dot == std::string::npos && mostrato.find_first_of(".,") == std::string_view::npos)
        return -1;
    const std::size_t piu = cifre.size() - proprie.size();
    return piu > 30 ? -1 : static_cast<int>(ha + piu);
}

namespace {

std::uint32_t numero_attributo(const char** attributes, std::string_view name) {
    const char* v = attributo(attributes, name);
    if (v == nullptr) return 0;
    const std::string_view text(v);
    std::uint32_t x = 0;
    std::from_chars(text.data(), text.data() + text.size(), x);
    return x;
}

}  // namespace

Result<std::vector<StileCella>> leggi_stili_xlsx(ArchivioZip& archive, std::string_view part) {
    struct Xf {
        std::uint32_t formato = 0, carattere = 0, sfondo = 0;
    };
    std::map<std::uint32_t, std::string> formati;
    std::vector<bool> grassetti, pieni;
    std::vector<Xf> xf;
    enum class Dove { altrove, caratteri, sfondi, stili };
    Dove dove = Dove::altrove;
    GestoreXml g;
    g.start = [&](std::string_view name, const char** attributes) -> Status {
        const std::string_view local = nome_locale(name);
        if (local == "numFmt") {
            const char* code = attributo(attributes, "formatCode");
            if (code != nullptr) formati[numero_attributo(attributes, "numFmtId")] = code;
        } else if (local == "fonts") {
            dove = Dove::caratteri;
        } else if (local == "fills") {
            dove = Dove::sfondi;
        } else if (local == "cellXfs") {
            dove = Dove::stili;
        } else if (local == "font" && dove == Dove::caratteri) {
            grassetti.push_back(false);
        } else if (local == "b" && dove == Dove::caratteri && !grassetti.empty()) {
            const char* val = attributo(attributes, "val");
            const std::string_view v = val ? val : "1";
            grassetti.back() = v != "0" && v != "false";
        } else if (local == "fill" && dove == Dove::sfondi) {
            pieni.push_back(false);
        } else if (local == "patternFill" && dove == Dove::sfondi && !pieni.empty()) {
            const char* tipo = attributo(attributes, "patternType");
            pieni.back() = tipo != nullptr && std::string_view(tipo) != "none" &&
                           std::string_view(tipo) != "gray125";
        } else if (local == "gradientFill" && dove == Dove::sfondi && !pieni.empty()) {
            pieni.back() = true;
        } else if (local == "xf" && dove == Dove::stili) {
            xf.push_back({numero_attributo(attributes, "numFmtId"),
                          numero_attributo(attributes, "fontId"),
                          numero_attributo(attributes, "fillId")});
        }
        return {};
    };
    g.end = [&](std::string_view name) -> Status {
        const std::string_view local = nome_locale(name);
        if (local == "fonts" || local == "fills" || local == "cellXfs") dove = Dove::altrove;
        return {};
    };
    TRY(analizza_parte_xml(archive, part, g, NomiXml::ComeScritti));
    std::vector<StileCella> out;
    out.reserve(xf.size());
    for (const Xf& x : xf) {
        StileCella s;
        const auto f = formati.find(x.formato);
        s.decimali =
            static_cast<std::int16_t>(f != formati.end() ? decimali_formato(f->second)
                                                         : decimali_formato_incorporato(x.formato));
        s.evidenziato = (x.carattere < grassetti.size() && grassetti[x.carattere]) ||
                        (x.sfondo < pieni.size() && pieni[x.sfondo]);
        out.push_back(s);
    }
    return out;
}
