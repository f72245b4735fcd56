/*
 * Turns an HTML string into a flat list of report blocks (paragraphs of formatted runs, images and
 * tables) in one forward pass, without building a tree. The main loop cuts the input at each "<"
 * and gives the converter first the text before the tag, then the tag itself. Text gathers in
 * pending runs until a block tag, line break, image, list or outermost table flushes them as a
 * paragraph, which takes its style, alignment and list kind from the innermost open block. While a
 * table is open, text goes to its cells instead. A last flush after the loop emits whatever is
 * still pending.
 */
#include "export/html_testo.h"

#include <array>
#include <iterator>
#include <optional>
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

// ASCII only and independent of the locale, so the bytes of a UTF-8 character pass through
// unchanged.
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
        // A quote opens a value only when the last non-blank character was "=", so the apostrophe
        // in <p title=it's> does not hide the closing ">". Because blanks are left out of
        // `ultimo`, alt = "a>b" still counts as quoted.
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

// The value of the attribute `nome` (lower case) of `tag`; empty when it has none.
std::string attributo(std::string_view tag, std::string_view nome) {
    // In an opening tag the search starts after the tag's name, so the name is not taken for an
    // attribute. A tag with no separator gives npos and skips the loop.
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
                // Without a closing quote the value runs to the end of the tag, and the scan ends
                // there.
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
        // The first occurrence of a repeated attribute wins. The key is empty when the scan met an
        // "=" with no name before it; the value read after it is then dropped.
        if (!chiave.empty() && chiave == nome) return std::string(valore);
    }
    return {};
}

// The value of the property `nome` in an inline style (the last declaration wins), trimmed.
std::string_view proprieta(std::string_view style, std::string_view nome) {
    // The result is a view into `style`, so the caller's string must outlive it.
    std::string_view trovato;
    while (!style.empty()) {
        const std::size_t fine = style.find(';');
        const std::string_view dichiarazione = style.substr(0, fine);
        const std::size_t due_punti = dichiarazione.find(':');
        if (due_punti != std::string_view::npos &&
            minuscole(trim_white_space(dichiarazione.substr(0, due_punti))) == nome)
            trovato = trim_white_space(dichiarazione.substr(due_punti + 1));
        // This exit is needed: npos + 1 wraps to 0, so the removal below would take nothing away
        // and the loop would not end.
        if (fine == std::string_view::npos) break;
        style.remove_prefix(fine + 1);
    }
    return trovato;
}

// The whole number at the start of a CSS length, as the interface's parseInt reads it; none
// when it starts with no digit.
bool numero_iniziale(std::string_view text, double& numero) {
    // Reads only the leading digits and ignores what follows: "50.5%" gives 50 and " -12em" gives
    // -12. `numero` is left untouched when the function returns false.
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
    // A missing, unreadable or zero width leaves the default of `ImmagineHtml` in place.
    if (numero_iniziale(proprieta(style, "width"), pct) && pct != 0) img.pct = pct;
    // A left or right float takes precedence over the margin; "margin: 0 auto" centres the picture
    // only when neither is set. Otherwise the default alignment stays.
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
    // Adding on the left avoids the unsigned wrap that html.size() - what.size() would give when
    // the text is shorter than the word sought.
    for (std::size_t i = from; i + what.size() <= html.size(); ++i) {
        std::size_t k = 0;
        while (k < what.size() && minuscola(html[i + k]) == what[k]) ++k;
        if (k == what.size()) return i;
    }
    return std::string_view::npos;
}

std::string decodifica(std::string testo) {
    // The passes run in table order over the whole text, each on the result of the one before. An
    // entity that is not in the table stays as written.
    for (const auto& [from, to] : kEntita) replace_all(testo, from, to);
    return testo;
}

bool classe_nota(std::string_view tag) {
    const std::string classi = attributo(tag, "class");
    std::string_view resto = classi;
    while (!resto.empty()) {
        const std::size_t i = resto.find_first_of(" \t\n\r\f");
        // Whole class names are compared, so "rel-note2" does not match, while "x rel-note" does.
        if (resto.substr(0, i) == "rel-note") return true;
        if (i == std::string_view::npos) break;
        resto.remove_prefix(i + 1);
    }
    return false;
}

// The block elements that hold paragraphs, and the style each gives them.
std::optional<std::string> stile_blocco(std::string_view nome, std::string_view tag) {
    if (nome == "p" || nome == "div" || nome == "blockquote" || nome == "h1" || nome == "h2" ||
        nome == "h3" || nome == "h4" || nome == "h5" || nome == "h6") {
        // The note class is tested first, so it also overrides a heading: <h1 class="rel-note">
        // gives "note". Headings from h3 to h6 all share the style "h3".
        if (classe_nota(tag)) return "note";
        if (nome == "h1" || nome == "h2") return std::string(nome);
        if (nome.size() == 2 && nome[0] == 'h') return "h3";
        return "normal";
    }
    return std::nullopt;
}

// An open block element. `blocchi_prima` is the number of blocks emitted when it opened and
// `a_capo` records a line break directly in it; `chiudi_blocco` uses the two together to recognise
// a block holding only a break.
struct ContestoBlocco {
    std::string nome;
    std::string style;
    std::string align;
    std::string list;
    std::size_t blocchi_prima = 0;
    bool a_capo = false;
};

// An open formatting tag. A run's format is the union of all those open, so nested tags add up.
struct ContestoInline {
    std::string nome;
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

// The converter's state while it reads the HTML from the start to the end.
struct Conversione {
    std::vector<RelBlock> blocchi;
    // The bottom entry stands for text outside any block. It is never popped, which keeps
    // `contesti.back()` valid everywhere.
    std::vector<ContestoBlocco> contesti{{"", "normal", "left", "", 0, false}};
    // Kept apart from the block stack: a bold tag still open when a paragraph ends carries on into
    // the next one.
    std::vector<ContestoInline> inline_aperti;
    // The kinds of the open lists, innermost last; a list item takes the last one.
    std::vector<std::string> elenchi;
    std::vector<RelRun> runs;
    // A table being read: its rows of cells; `tabelle` counts the open "table" tags.
    std::vector<std::vector<std::string>> righe_tabella;
    int tabelle = 0;
    bool in_cella = false;

    void testo(std::string_view crudo) {
        // Entities first, so that a no-break space collapses with the blanks beside it.
        const std::string decodificato = decodifica(std::string(crudo));
        std::string t;
        bool blank = false;
        for (char c : decodificato) {
            if (spazio(c)) {
                blank = true;
                continue;
            }
            if (blank) t += ' ';
            blank = false;
            t += c;
        }
        // The closing blank is kept because a run in another format may follow: "uno <b>due</b>"
        // gives "uno " and "due". `chiudi` trims it at the paragraph's end.
        if (blank) t += ' ';
        if (t.empty()) return;
        if (tabelle > 0) {
            // Between a table's tags only the cells hold text.
            if (in_cella) righe_tabella.back().back() += t;
            return;
        }
        RelRun run;
        for (const ContestoInline& c : inline_aperti) {
            run.bold = run.bold || c.bold;
            run.italic = run.italic || c.italic;
            run.underline = run.underline || c.underline;
        }
        // Text in the same format joins the last run, so tags that change nothing, such as span,
        // do not split a paragraph into pieces.
        if (!runs.empty() && runs.back().bold == run.bold && runs.back().italic == run.italic &&
            runs.back().underline == run.underline) {
            runs.back().text += t;
            return;
        }
        run.text = std::move(t);
        runs.push_back(std::move(run));
    }

    void chiudi() {
        // Leading and trailing blanks of the paragraph go; a blank paragraph is no paragraph.
        while (!runs.empty() && trim_white_space(runs.front().text).empty())
            runs.erase(runs.begin());
        while (!runs.empty() && trim_white_space(runs.back().text).empty()) runs.pop_back();
        if (!runs.empty()) {
            // Only the plain space needs testing, since `testo` has already turned every run of
            // blanks into one.
            while (!runs.front().text.empty() && runs.front().text.front() == ' ')
                runs.front().text.erase(0, 1);
            while (!runs.back().text.empty() && runs.back().text.back() == ' ')
                runs.back().text.pop_back();
            // The paragraph is styled by the context on top of the stack now, so callers must
            // flush before they push or pop one.
            const ContestoBlocco& c = contesti.back();
            blocchi.emplace_back(RelParagrafo{c.style, c.align, c.list, std::move(runs)});
        }
        // The runs may just have been moved from, which leaves the vector in an unspecified state;
        // clearing makes it usable again.
        runs.clear();
    }

    void apri_blocco(std::string nome, std::string style, std::string_view tag, std::string list) {
        chiudi();
        const std::string allineamento =
            minuscole(proprieta(attributo(tag, "style"), "text-align"));
        const bool valido = allineamento == "left" || allineamento == "center" ||
                            allineamento == "right" || allineamento == "justify";
        // Only a valid alignment replaces the enclosing block's; style and list kind are not
        // inherited. The block count is taken after the flush above, so text before this block is
        // not counted as its own.
        contesti.push_back({std::move(nome), std::move(style),
                            valido ? allineamento : contesti.back().align, std::move(list),
                            blocchi.size(), false});
    }

    void chiudi_blocco(std::string_view nome) {
        // A closing tag that does not match the innermost block is ignored, and the pending text
        // stays pending.
        if (contesti.size() < 2 || contesti.back().nome != nome) return;
        chiudi();
        // A copy, because the entry is popped before its fields are read.
        const ContestoBlocco c = contesti.back();
        contesti.pop_back();
        // Keeps the empty line of "<p><br></p>": with 3 blocks before it, the count is still 3 at
        // the close, so a blank paragraph is added. "<p>a<br></p>" has reached 4 and adds none.
        if (c.a_capo && blocchi.size() == c.blocchi_prima)
            blocchi.emplace_back(RelParagrafo{"normal", "left", "", {RelRun{}}});
    }

    void tag(std::string_view tag, const std::string& nome, bool apertura) {
        if (nome == "table") {
            if (apertura) {
                // Only the outermost table flushes and resets; the rows of a nested one are
                // appended to the same list.
                if (tabelle++ == 0) {
                    chiudi();
                    righe_tabella.clear();
                }
            } else if (tabelle > 0 && --tabelle == 0) {
                in_cella = false;
                RelTabella t;
                for (auto& riga : righe_tabella) {
                    for (std::string& cella : riga) cella = std::string(trim_white_space(cella));
                    t.rows.push_back(std::move(riga));
                }
                blocchi.emplace_back(std::move(t));
            }
            return;
        }
        // Inside a table only rows, cells and breaks count; formatting, pictures and blocks are
        // ignored, so cells hold plain text.
        if (tabelle > 0) {
            if (nome == "tr") {
                in_cella = false;
                if (apertura) righe_tabella.emplace_back();
            } else if (nome == "td" || nome == "th") {
                in_cella = apertura;
                if (apertura) {
                    // A cell without a row gets one, so that `back()` is valid here and in
                    // `testo`.
                    if (righe_tabella.empty()) righe_tabella.emplace_back();
                    righe_tabella.back().emplace_back();
                }
            } else if (nome == "br") {
                testo(" ");
            }
            return;
        }
        if (nome == "br") {
            // A break ends the paragraph, so "a<br>b" gives two paragraphs with the same block's
            // style.
            chiudi();
            contesti.back().a_capo = true;
        } else if (nome == "img" && apertura) {
            chiudi();
            ImmagineHtml img = immagine_di(tag);
            blocchi.emplace_back(RelImmagine{std::move(img.src), img.pct, std::move(img.align)});
        } else if (nome == "ul" || nome == "ol") {
            chiudi();
            if (!apertura) {
                if (!elenchi.empty()) elenchi.pop_back();
                return;
            }
            const bool lettere =
                nome == "ol" &&
                minuscole(proprieta(attributo(tag, "style"), "list-style-type")) == "lower-alpha";
            elenchi.emplace_back(nome == "ul" ? "bullet" : lettere ? "letter" : "number");
        } else if (nome == "li") {
            // An item outside any list is treated as a bullet.
            if (apertura)
                apri_blocco("li", "normal", tag, elenchi.empty() ? "bullet" : elenchi.back());
            else
                chiudi_blocco("li");
        } else if (const std::optional<std::string> stile = stile_blocco(nome, tag)) {
            if (apertura)
                apri_blocco(nome, *stile, tag, "");
            else
                chiudi_blocco(nome);
        } else if (nome == "b" || nome == "strong" || nome == "i" || nome == "em" || nome == "u") {
            if (apertura) {
                inline_aperti.push_back({nome, nome == "b" || nome == "strong",
                                         nome == "i" || nome == "em", nome == "u"});
                return;
            }
            // Closes the nearest open tag of exactly this name, even under later ones: in
            // "<b><i>x</b>y</i>" the "y" stays italic.
            for (auto it = inline_aperti.rbegin(); it != inline_aperti.rend(); ++it)
                if (it->nome == nome) {
                    // A reverse iterator's base is one element further on, hence the step before
                    // converting.
                    inline_aperti.erase(std::next(it).base());
                    break;
                }
        }
    }
};

}  // namespace

std::vector<RelBlock> html_to_rel_blocks(std::string_view html) {
    Conversione c;
    std::size_t testo_da = 0;
    for (std::size_t i = 0; i < html.size();) {
        if (html[i] != '<') {
            ++i;
            continue;
        }
        // The text must go in before the tag acts, so that it gets the format and block in force
        // before it.
        c.testo(html.substr(testo_da, i - testo_da));
        const std::size_t chiusa = fine_tag(html, i + 1);
        const std::string_view tag = html.substr(
            i + 1, chiusa == std::string_view::npos ? std::string_view::npos : chiusa - i - 1);
        const std::string nome = nome_tag(tag);
        const bool apertura = !tag.starts_with('/');
        c.tag(tag, nome, apertura);
        // With no closing ">" the whole rest was read as the tag, so no text is left to add.
        if (chiusa == std::string_view::npos) {
            testo_da = html.size();
            break;
        }
        i = chiusa + 1;
        // The content of script and style is not text for the reader. The scan jumps to the "<" of
        // the closing tag, which the next round reads as usual; without one, the rest is dropped.
        if (apertura && (nome == "script" || nome == "style") && !tag.ends_with('/')) {
            i = trova_minuscolo(html, "</" + nome, i);
            if (i == std::string_view::npos) {
                testo_da = html.size();
                break;
            }
        }
        testo_da = i;
    }
    if (testo_da < html.size()) c.testo(html.substr(testo_da));
    c.chiudi();
    // A member is not moved implicitly on return; without the move the list would be copied.
    return std::move(c.blocchi);
}
