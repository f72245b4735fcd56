#include "export/html_testo.h"

#include <array>
#include <utility>

#include "text/replace.h"
#include "text/white_space.h"

namespace {

using Entita = std::pair<std::string_view, std::string_view>;

// The Word form also knows the middle dot, and decodes &quot; before &#39;.
constexpr std::array<Entita, 7> kEntitaRighe = {{{"&nbsp;", " "},
                                                 {"&lt;", "<"},
                                                 {"&gt;", ">"},
                                                 {"&quot;", "\""},
                                                 {"&#39;", "'"},
                                                 {"&middot;", "\u00B7"},
                                                 {"&amp;", "&"}}};
constexpr std::array<Entita, 6> kEntitaTesto = {{{"&nbsp;", " "},
                                                 {"&lt;", "<"},
                                                 {"&gt;", ">"},
                                                 {"&#39;", "'"},
                                                 {"&quot;", "\""},
                                                 {"&amp;", "&"}}};

// &amp; comes last, so "&amp;lt;" ends as "&lt;" and is never decoded twice.
template <std::size_t N>
void decodifica_entita(std::string& text, const std::array<Entita, N>& entita) {
    for (const auto& [from, to] : entita) replace_all(text, from, to);
}

// True when the tag `tag` (the text between "<" and ">") ends a line in the Word form.
bool tag_a_capo(std::string_view tag) {
    while (tag.starts_with('/')) tag.remove_prefix(1);
    tag = tag.substr(0, tag.find_first_of("\t /"));
    if (tag.empty() || tag.size() > 3) return false;
    std::string nome;
    for (char c : tag) nome += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    static constexpr std::array<std::string_view, 9> kBlocchi = {"p",  "br", "li", "h1", "h2",
                                                                 "h3", "h4", "tr", "div"};
    for (std::string_view b : kBlocchi)
        if (nome == b) return true;
    return false;
}

}  // namespace

std::string html_to_righe(std::string_view html) {
    std::string piano;
    piano.reserve(html.size());
    for (std::size_t i = 0; i < html.size();) {
        if (html[i] != '<') {
            piano += html[i++];
            continue;
        }
        const std::size_t chiusa = html.find('>', i + 1);
        const std::string_view tag = html.substr(
            i + 1, chiusa == std::string_view::npos ? std::string_view::npos : chiusa - i - 1);
        if (tag_a_capo(tag)) piano += '\n';
        if (chiusa == std::string_view::npos) break;
        i = chiusa + 1;
    }
    decodifica_entita(piano, kEntitaRighe);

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

std::string html_to_text(std::string_view html) {
    std::string testo(html);
    for (std::string_view a_capo : {"</p>", "<br>", "<br/>", "<br />"})
        replace_all(testo, a_capo, "\n");
    std::string out;
    out.reserve(testo.size());
    bool in_tag = false;
    for (char c : testo) {
        if (c == '<')
            in_tag = true;
        else if (c == '>')
            in_tag = false;
        else if (!in_tag)
            out += c;
    }
    decodifica_entita(out, kEntitaTesto);
    return out;
}
