// The "tabellare" template: a price list printed as a table, one row for each code. A row starts
// on the line of its code (in any case, with ".", "/", "-" or "_" inside, after a row number or
// not) and takes the lines below it up to the next code; its unit and price (and the labour
// share after them) stand on any of its lines, the first or the foot. The rows are then read as
// a hierarchical list is: the codes that head later codes are headings, chapters in capitals.
#include <string>
#include <unordered_map>
#include <vector>

#include "foglio/lettura_candidata.h"
#include "foglio/struttura_prezzario.h"
#include "import_pdf/prezzario_pdf.h"
#include "import_pdf/righe_pdf.h"
#include "text/regex.h"
#include "text/white_space.h"

namespace {

// A printed row of the list: its code and its lines of text up to the next code.
struct Blocco {
    std::string codice;
    std::vector<std::string> righe;  // trimmed; the first is the text after the code
    std::size_t colonna_riga = 0;    // where the first line and its text start
    std::size_t colonna_testo = 0;
    std::size_t numero = 0;  // the line of the code, from 1
    bool prezzata = false;   // one of its lines holds a price
    bool capitolo = false;   // a chapter's number before its title
};

struct Modelli {
    Regex riga_voce;     // [row number] code [text]
    Regex intestazione;  // a chapter's number and its title
    Regex coda;          // past a column gap: the unit, the price, the labour share, at the end
    Regex unita_prezzo;  // the unit and the price anywhere in a line
    Regex quota_mdo;     // a labour share in per cent right after the price
    Regex pagina;        // a page's number at its foot
};

Result<Modelli> compila() {
    const std::string prezzo = R"((\d{1,3}(?:\.\d{3})*,\d{2,4}))";
    return Modelli{
        // The code's runs are taken whole (possessive): a long run of points costs one pass.
        TRY(compile_regex(
            R"(^\s*(?:\d{1,6}\.?\s+)?([0-9A-Za-z]++(?:[./_\-][0-9A-Za-z]++)++[./_\-]?)(?:\s+(.*))?$)")),
        TRY(compile_regex(R"(^\s*(\d{1,3}\.?)\s+(\S.*)$)")),
        TRY(compile_regex(
            R"(^(?:(.*?)\s{2,})?(?:(a corpo|[A-Za-z%][A-Za-z0-9²³%°/x·.]{0,11})\s+)?(?:€\s*)?)" +
            prezzo + R"((?:\s+(\d{1,3}(?:,\d{1,4})?)\s*%?)?\s*$)")),
        TRY(compile_regex(std::string(R"((?i)\b()") + std::string(kUnitaPdf) + R"()\s+()" +
                          std::string(kPrezzoDueDecimali) + R"()\b)")),
        TRY(compile_regex(R"(^\s+(\d{1,3}(?:,\d{1,4})?)\s*%)")),
        TRY(compile_regex(R"((?i)^pag(?:ina|\.)?\s*\d+(?:\s*(?:di|/)\s*\d+)?$)")),
    };
}

// How many lines at the top and at the foot of a page may be running heads and feet.
constexpr std::size_t kRigheMargine = 3;

void accoda_parole(std::string& into, std::string_view text) {
    for (const std::string_view word : split_white_space(text)) {
        if (!into.empty()) into += ' ';
        into += word;
    }
}

std::string parole(std::string_view t) {
    std::string out;
    accoda_parole(out, t);
    return out;
}

// The running heads and feet of the pages.
class Margini {
  public:
    // Whether the `posto`-th line (from 0, blank lines not counted) of page `pagina` is one.
    bool ripetuta(std::size_t pagina, std::size_t posto, std::string_view t) const {
        const std::string k = chiave(pagina, posto, t);
        if (k.empty()) return false;
        const auto it = volte_.find(k);
        return it != volte_.end() && it->second.ripetuta;
    }
    // A line seen again at the same place on one of the next two pages is the pages' own, but
    // for a line of text cut by the page: a lone word, or words that start in lower case.
    void conta(std::size_t pagina, std::size_t posto, std::string_view t) {
        if (t.empty() || (t.front() >= 'a' && t.front() <= 'z') ||
            t.find_first_of(" \t") == std::string_view::npos)
            return;
        std::string k = chiave(pagina, posto, t);
        if (k.empty()) return;
        auto [it, nuova] = volte_.try_emplace(std::move(k), Visto{pagina, false});
        if (!nuova && pagina - it->second.pagina <= 2) it->second.ripetuta = true;
        it->second.pagina = pagina;
    }
    void fine_pagina(std::size_t righe) { righe_.push_back(righe); }
    // Whether the line is the first or the last of its page.
    bool estrema(std::size_t pagina, std::size_t posto) const {
        return posto == 0 || pagina >= righe_.size() || posto + 1 >= righe_[pagina];
    }

  private:
    // The line's place from the top or from the foot, and its words; empty in the body.
    std::string chiave(std::size_t pagina, std::size_t posto, std::string_view t) const {
        const std::size_t righe = pagina < righe_.size() ? righe_[pagina] : 0;
        if (posto < kRigheMargine) return "+" + std::to_string(posto) + " " + parole(t);
        if (posto + kRigheMargine >= righe)
            return "-" + std::to_string(righe - posto) + " " + parole(t);
        return {};
    }
    struct Visto {
        std::size_t pagina = 0;  // the last page it was seen on
        bool ripetuta = false;
    };
    std::unordered_map<std::string, Visto> volte_;
    std::vector<std::size_t> righe_;  // each page's lines that are not blank
};

// Two passes over the text, holding only each page's count of lines and the lines of its
// margins.
Margini margini_delle_pagine(std::string_view text) {
    Margini m;
    std::size_t righe = 0;
    per_ogni_riga(text, [&](std::string_view line) {
        if (line == "\f") {
            m.fine_pagina(righe);
            righe = 0;
        } else if (!trim_white_space(line).empty()) {
            ++righe;
        }
    });
    m.fine_pagina(righe);
    std::size_t pagina = 0, posto = 0;
    per_ogni_riga(text, [&](std::string_view line) {
        if (line == "\f") {
            ++pagina;
            posto = 0;
            return;
        }
        const std::string_view t = trim_white_space(line);
        if (!t.empty()) m.conta(pagina, posto++, t);
    });
    return m;
}

// The longest title a chapter's number may stand before.
constexpr std::size_t kTitoloMassimo = 1000;

// Whether a title holds a word of three letters or more.
bool ha_parola(std::string_view t) {
    std::size_t lettere = 0;
    for (const char c : t) {
        const bool lettera = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                             (static_cast<unsigned char>(c) & 0x80) != 0;
        lettere = lettera ? lettere + 1 : 0;
        if (lettere >= 3) return true;
    }
    return false;
}

// Whether the code key `chiave` lies under `capo`, segment by segment.
bool sotto(std::string_view chiave, std::string_view capo) {
    return chiave.size() > capo.size() && chiave.starts_with(capo) && chiave[capo.size()] == '.';
}

bool ha_prezzo_pdf(const Modelli& re, std::string_view t) {
    return regex_search(re.coda, t) || regex_search(re.unita_prezzo, t);
}

// The row's fields: the first line that ends in a unit and a price past a column gap gives them,
// else the first unit and price written anywhere (what follows them on their line is dropped,
// but for a labour share); every other text is the description, lines joined by a blank.
RigaLetta riga_del_blocco(const Modelli& re, Blocco&& b) {
    RigaLetta r;
    r.codice = std::move(b.codice);
    std::optional<std::size_t> dove;
    std::size_t taglio = 0;
    for (std::size_t i = 0; i < b.righe.size() && !dove; ++i) {
        const std::string_view riga = b.righe[i];
        const auto m = regex_search(re.coda, riga);
        if (!m) continue;
        dove = i;
        taglio = m->groups[0] ? m->groups[0]->second : 0;
        if (const auto um = m->group(riga, 2)) r.um = std::string(*um);
        r.prezzo = parse_importo_pdf(*m->group(riga, 3));
        if (const auto mdo = m->group(riga, 4)) r.mdo = parse_importo_pdf(*mdo);
    }
    for (std::size_t i = 0; i < b.righe.size() && !dove; ++i) {
        const std::string_view riga = b.righe[i];
        const auto m = regex_search(re.unita_prezzo, riga);
        if (!m) continue;
        dove = i;
        taglio = m->start;
        r.um = std::string(*m->group(riga, 1));
        r.prezzo = parse_importo_pdf(*m->group(riga, 2));
        const std::string_view dopo = riga.substr(m->end);
        if (const auto q = regex_search(re.quota_mdo, dopo))
            r.mdo = parse_importo_pdf(*q->group(dopo, 1));
    }
    for (std::size_t i = 0; i < b.righe.size(); ++i) {
        std::string_view parte = b.righe[i];
        if (dove && i == *dove) parte = parte.substr(0, taglio);
        accoda_parole(r.descrizione, parte);
    }
    return r;
}

// The errors this template has always given: no price found; an empty description makes the
// item unusable without a message of its own.
VoceImportata come_tabellare(VoceImportata v) {
    if (v.error == "prezzo mancante")
        v.error = "prezzo non trovato";
    else if (v.error == "descrizione mancante")
        v.error.reset();
    return v;
}

}  // namespace

Result<std::vector<VoceImportata>> parse_pdf_tabellare(std::string_view text,
                                                       std::size_t* codici_non_letti) {
    const Modelli re = TRY(compila());

    // The pages' running heads and feet: a line that stands at the same place among the first
    // or the last lines of two pages or more, compared word by word.
    const Margini margini = margini_delle_pagine(text);

    std::vector<RigaLetta> righe;
    std::vector<std::size_t> numeri;
    std::vector<bool> capitoli;
    std::optional<Blocco> aperto;
    std::size_t numero = 0, non_letti = 0;
    auto chiudi = [&] {
        if (!aperto) return;
        numeri.push_back(aperto->numero);
        capitoli.push_back(aperto->capitolo);
        righe.push_back(riga_del_blocco(re, std::move(*aperto)));
        aperto.reset();
    };
    auto apri = [&](std::string_view codice, std::size_t colonna, std::string_view line,
                    std::optional<std::pair<std::size_t, std::size_t>> testo, bool capitolo) {
        chiudi();
        Blocco b;
        b.codice = std::string(codice);
        b.colonna_riga = colonna;
        b.capitolo = capitolo;
        b.colonna_testo = testo ? testo->first : line.size();
        b.numero = numero;
        const std::string_view t =
            testo ? trim_white_space(line.substr(testo->first, testo->second - testo->first))
                  : std::string_view();
        b.prezzata = ha_prezzo_pdf(re, t);
        b.righe.emplace_back(t);
        aperto = std::move(b);
    };
    // A line that starts past the start of the open row's text continues that text, whatever
    // word it starts with.
    auto in_colonna = [&](std::size_t colonna) {
        return !aperto || aperto->colonna_testo <= aperto->colonna_riga ||
               colonna < aperto->colonna_testo;
    };
    std::size_t pagina = 0, in_pagina = 0;
    per_ogni_riga(text, [&](std::string_view line) {
        ++numero;
        if (line == "\f") {
            ++pagina;
            in_pagina = 0;
            return;
        }
        const std::string_view t = trim_white_space(line);
        if (t.empty()) return;
        const std::size_t posto = in_pagina++;
        const std::size_t colonna = static_cast<std::size_t>(t.data() - line.data());
        // A number alone in the text's column, inside a page, is the end of a text cut there,
        // not a page's number.
        const bool numero_nel_testo = aperto && !in_colonna(colonna) &&
                                      !margini.estrema(pagina, posto) &&
                                      t.find_first_not_of("0123456789") == std::string_view::npos;
        if ((riga_da_saltare(line) && !numero_nel_testo) || regex_search(re.pagina, t) ||
            margini.ripetuta(pagina, posto, t))
            return;
        if (const auto m = regex_search(re.riga_voce, line)) {
            const auto [inizio, fine] = *m->groups[0];
            const std::string_view codice = line.substr(inizio, fine - inizio);
            if (codice.size() <= 40 && codice.find_first_of("0123456789") != codice.npos &&
                in_colonna(colonna)) {
                apri(codice, colonna, line, m->groups[1], false);
                return;
            }
        }
        if (const auto m = regex_search(re.intestazione, line)) {
            const std::string_view titolo = *m->group(line, 2);
            if (titolo.size() <= kTitoloMassimo && scritto_in_maiuscole(titolo) &&
                ha_parola(titolo) && !ha_prezzo_pdf(re, titolo) && in_colonna(colonna)) {
                apri(*m->group(line, 1), colonna, line, m->groups[1], true);
                return;
            }
        }
        if (!aperto) return;  // before the first code
        // A title left of the text after a priced row opens a part of the list, not a line of
        // the row.
        if (scritto_in_maiuscole(t) && aperto->prezzata && in_colonna(colonna) &&
            !ha_prezzo_pdf(re, t)) {
            chiudi();
            return;
        }
        // Left of the text, where the codes stand, a line that starts as an item yet opened
        // none is an item the template could not read.
        if (in_colonna(colonna) && codice_in_testa(line)) ++non_letti;
        aperto->prezzata = aperto->prezzata || ha_prezzo_pdf(re, t);
        aperto->righe.emplace_back(t);
    });
    chiudi();

    ColumnMapping m;
    m.col_codice = 0;
    m.struttura = StrutturaRighe::gerarchica;
    LivelliCapitolo livelli;
    for (const RigaLetta& r : righe) livelli.riga(*r.codice, r.descrizione, ha_prezzo(r));
    m.livelli_capitolo = livelli.livelli();
    std::vector<VoceImportata> out;
    ComposizioneVoci voci(
        m, [&](VoceComposta&& v) { out.push_back(come_tabellare(std::move(v.voce))); });
    for (std::size_t i = 0; i < righe.size(); ++i) {
        // A chapter's number is a code only when the next code lies under it: a title numbered
        // on its own is no item that lacks a price.
        if (capitoli[i] && (i + 1 == righe.size() || !sotto(chiave_codice(*righe[i + 1].codice),
                                                            chiave_codice(*righe[i].codice))))
            continue;
        voci.riga(std::move(righe[i]), numeri[i]);
    }
    voci.fine();
    righe = {};
    if (codici_non_letti) *codici_non_letti = non_letti;
    return out;
}
