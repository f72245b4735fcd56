#include "export/html_testo.h"

#include <array>
#include <utility>

#include "text/replace.h"
#include "text/white_space.h"

namespace {

using Entita = std::pair<std::string_view, std::string_view>;

// &amp; comes last, so "&amp;lt;" ends as "&lt;" and is never decoded twice.
constexpr std::array<Entita, 7> kEntita = {{{"&nbsp;", " "},
                                            {"&lt;", "<"},
                                            {"&gt;", ">"},
                                            {"&quot;", "\""},
                                            {"&#39;", "'"},
                                            {"&middot;", "\u00B7"},
                                            {"&amp;", "&"}}};

char minuscola(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string minuscole(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) out += minuscola(c);
    return out;
}

bool spazio(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The index of the ">" that closes the tag whose text starts at `from`, npos when none does. A
// quoted attribute value may hold ">" (the shapes of an annotated picture are JSON text).
std::size_t fine_tag(std::string_view html, std::size_t from) {
    char virgolette = 0;
    char ultimo = 0;  // the last character outside quotes and white space
    for (std::size_t j = from; j < html.size(); ++j) {
        const char c = html[j];
        if (virgolette != 0) {
            if (c == virgolette) virgolette = 0;
            continue;
        }
        if (c == '>') return j;
        if ((c == '"' || c == '\'') && ultimo == '=') {
            virgolette = c;
            continue;
        }
        if (!spazio(c)) ultimo = c;
    }
    return std::string_view::npos;
}

// The tag's name: leading "/" removed, cut before the first TAB, blank or "/", in lower case.
std::string nome_tag(std::string_view tag) {
    while (tag.starts_with('/')) tag.remove_prefix(1);
    return minuscole(tag.substr(0, tag.find_first_of("\t /")));
}

bool a_capo(std::string_view nome) {
    static constexpr std::array<std::string_view, 9> kBlocchi = {"p",  "br", "li", "h1", "h2",
                                                                 "h3", "h4", "tr", "div"};
    for (std::string_view b : kBlocchi)
        if (nome == b) return true;
    return false;
}

// The value of the attribute `nome` (lower case) of `tag`; empty when it has none.
std::string attributo(std::string_view tag, std::string_view nome) {
    std::size_t i = tag.find_first_of("\t\n\r\f /");
    while (i != std::string_view::npos && i < tag.size()) {
        while (i < tag.size() && (spazio(tag[i]) || tag[i] == '/')) ++i;
        const std::size_t inizio = i;
        while (i < tag.size() && !spazio(tag[i]) && tag[i] != '=' && tag[i] != '/') ++i;
        const std::string chiave = minuscole(tag.substr(inizio, i - inizio));
        std::size_t j = i;
        while (j < tag.size() && spazio(tag[j])) ++j;
        std::string_view valore;
        if (j < tag.size() && tag[j] == '=') {
            ++j;
            while (j < tag.size() && spazio(tag[j])) ++j;
            if (j < tag.size() && (tag[j] == '"' || tag[j] == '\'')) {
                const std::size_t fine = tag.find(tag[j], j + 1);
                valore = tag.substr(j + 1, fine == std::string_view::npos ? fine : fine - j - 1);
                i = fine == std::string_view::npos ? tag.size() : fine + 1;
            } else {
                const std::size_t fine = j;
                while (j < tag.size() && !spazio(tag[j])) ++j;
                valore = tag.substr(fine, j - fine);
                i = j;
            }
        } else if (i == inizio) {
            ++i;  // a stray "=" or quote: step over it
        }
        if (!chiave.empty() && chiave == nome) return std::string(valore);
    }
    return {};
}

// The value of the property `nome` in an inline style (the last declaration wins), trimmed.
std::string_view proprieta(std::string_view style, std::string_view nome) {
    std::string_view trovato;
    while (!style.empty()) {
        const std::size_t fine = style.find(';');
        const std::string_view dichiarazione = style.substr(0, fine);
        const std::size_t due_punti = dichiarazione.find(':');
        if (due_punti != std::string_view::npos &&
            minuscole(trim_white_space(dichiarazione.substr(0, due_punti))) == nome)
            trovato = trim_white_space(dichiarazione.substr(due_punti + 1));
        if (fine == std::string_view::npos) break;
        style.remove_prefix(fine + 1);
    }
    return trovato;
}

// The whole number at the start of a CSS length, as the interface's parseInt reads it; none
// when it starts with no digit.
bool numero_iniziale(std::string_view text, double& numero) {
    std::size_t i = 0;
    while (i < text.size() && spazio(text[i])) ++i;
    bool negativo = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativo = text[i++] == '-';
    const std::size_t cifre = i;
    double n = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) n = n * 10 + (text[i] - '0');
    if (i == cifre) return false;
    numero = negativo ? -n : n;
    return true;
}

ImmagineHtml immagine_di(std::string_view tag) {
    ImmagineHtml img;
    img.src = attributo(tag, "src");
    const std::string style = attributo(tag, "style");
    double pct = 0;
    if (numero_iniziale(proprieta(style, "width"), pct) && pct != 0) img.pct = pct;
    const std::string flottante = minuscole(proprieta(style, "float"));
    if (flottante == "left" || flottante == "right")
        img.align = flottante;
    else if (minuscole(proprieta(style, "margin")).find("auto") != std::string::npos)
        img.align = "center";
    return img;
}

// The index of the first case-insensitive `what` (lower case) in `html` from `from`, npos when
// none.
std::size_t trova_minuscolo(std::string_view html, std::string_view what, std::size_t from) {
    for (std::size_t i = from; i + what.size() <= html.size(); ++i) {
        std::size_t k = 0;
        while (k < what.size() && minuscola(html[i + k]) == what[k]) ++k;
        if (k == what.size()) return i;
    }
    return std::string_view::npos;
}

// The raw text of one stretch between pictures made into lines: entities decoded, lines
// trimmed, runs of empty lines made one, the whole trimmed.
std::string righe(std::string piano) {
    for (const auto& [from, to] : kEntita) replace_all(piano, from, to);
    std::string out;
    out.reserve(piano.size());
    bool vuota_prima = false;
    std::string_view resto = piano;
    while (!resto.empty()) {
        const std::size_t lf = resto.find('\n');
        std::string_view riga = resto.substr(0, lf);
        if (lf != std::string_view::npos && riga.ends_with('\r')) riga.remove_suffix(1);
        riga = trim_white_space(riga);
        if (!riga.empty()) {
            out += riga;
            out += '\n';
        } else if (!vuota_prima) {
            out += '\n';
        }
        vuota_prima = riga.empty();
        if (lf == std::string_view::npos) break;
        resto.remove_prefix(lf + 1);
    }
    return std::string(trim_white_space(out));
}

}  // namespace

std::vector<PezzoHtml> html_to_pezzi(std::string_view html) {
    std::vector<PezzoHtml> pezzi;
    std::string piano;
    const auto chiudi_testo = [&] {
        std::string testo = righe(std::move(piano));
        if (!testo.empty()) pezzi.emplace_back(std::move(testo));
        piano.clear();
    };
    for (std::size_t i = 0; i < html.size();) {
        if (html[i] != '<') {
            piano += html[i++];
            continue;
        }
        const std::size_t chiusa = fine_tag(html, i + 1);
        const std::string_view tag = html.substr(
            i + 1, chiusa == std::string_view::npos ? std::string_view::npos : chiusa - i - 1);
        const std::string nome = nome_tag(tag);
        const bool apertura = !tag.starts_with('/');
        if (a_capo(nome)) {
            piano += '\n';
        } else if (apertura && (nome == "td" || nome == "th")) {
            piano += ' ';
        } else if (apertura && nome == "img") {
            chiudi_testo();
            pezzi.emplace_back(immagine_di(tag));
        }
        if (chiusa == std::string_view::npos) break;
        i = chiusa + 1;
        // What a script or a style holds is never text: skip to its closing tag.
        if (apertura && (nome == "script" || nome == "style") && !tag.ends_with('/')) {
            i = trova_minuscolo(html, "</" + nome, i);
            if (i == std::string_view::npos) break;
        }
    }
    chiudi_testo();
    return pezzi;
}
