#include "import_pdf/pagina_letta.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "import_pdf/prezzario_pdf.h"
#include "import_pdf/righe_pdf.h"
#include "text/regex.h"
#include "text/white_space.h"

namespace {

// An amount as lists print it, thousands parted by points, by one blank or not at all, with one
// to four decimals; never inside a longer number.
constexpr std::string_view kImportoStampato =
    R"((?<![\d.,])(?:\d{1,3}(?:[. ]\d{3})+|\d+),\d{1,4}(?![\d]))";

// How far above a page's first price its table's header may begin, in points: three lines of
// cells and their room.
constexpr double kAltezzaTestata = 60.0;

// The most room between two words of one header's cell, in points: a blank.
constexpr double kStaccoTestata = 3.5;

// How far a text's next word may stand from the last one matched in the item's text, in
// characters without blanks: past it, the word is taken for another text's.
constexpr std::size_t kSaltoNelTesto = 40;

bool spazio(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\n';
}

std::string senza_bianchi(std::string_view t) {
    std::string out;
    for (const char c : t)
        if (!spazio(c)) out += c;
    return out;
}

// One line of the page: its text, its printed words, and those words' characters without
// blanks with, for each, the word it belongs to.
struct LineaDellaPagina {
    std::string_view testo;
    const std::vector<ParolaInPagina>* parole = nullptr;
    std::string compatto;
    std::vector<std::size_t> parola_di;  // per byte of `compatto`
    std::vector<bool> usata;             // per word: a field of an item took it
    bool prezzo = false;                 // an item's price stands on it

    std::string_view parola(std::size_t k) const {
        const ParolaInPagina& p = (*parole)[k];
        return testo.substr(p.inizio, p.fine - p.inizio);
    }
    // The words that hold the bytes [inizio, fine) of the line's text.
    std::vector<std::size_t> parole_tra(std::size_t inizio, std::size_t fine) const {
        std::vector<std::size_t> out;
        for (std::size_t k = 0; k < parole->size(); ++k)
            if ((*parole)[k].inizio < fine && (*parole)[k].fine > inizio) out.push_back(k);
        return out;
    }
};

// An amount printed on a line, its value and its words.
struct ImportoInRiga {
    double valore = 0.0;
    std::size_t inizio = 0, fine = 0;
    bool dopo_uno_stacco = false;  // two blanks or more before it, a currency between or not
};

std::vector<ImportoInRiga> importi_in_riga(const Regex& re, std::string_view riga) {
    std::vector<ImportoInRiga> out;
    std::size_t at = 0;
    while (at < riga.size()) {
        const auto m = regex_search(re, riga.substr(at));
        if (!m) break;
        ImportoInRiga i;
        i.inizio = at + m->start;
        i.fine = at + m->end;
        i.valore = parse_importo_pdf(riga.substr(i.inizio, i.fine - i.inizio));
        std::size_t prima = i.inizio;
        while (prima > 0 && riga[prima - 1] == ' ') --prima;
        if (prima >= 3 && riga.substr(prima - 3, 3) == "€") {
            prima -= 3;
            while (prima > 0 && riga[prima - 1] == ' ') --prima;
        }
        std::size_t bianchi = 0;
        for (std::size_t k = prima; k < i.inizio && spazio(riga[k]); ++k) ++bianchi;
        i.dopo_uno_stacco = prima > 0 && prima + 1 < i.inizio && bianchi >= 2;
        out.push_back(i);
        at = i.fine;
    }
    return out;
}

bool uguali(double a, double b) {
    return std::abs(a - b) < 0.005;
}

class Caselle {
  public:
    Caselle(const PaginaStampata& pagina, std::size_t prima_riga) : prima_(prima_riga) {
        per_ogni_riga(pagina.testo, [&](std::string_view r) {
            LineaDellaPagina l;
            l.testo = r;
            l.parole =
                linee_.size() < pagina.parole.size() ? &pagina.parole[linee_.size()] : &nessuna_;
            for (std::size_t k = 0; k < l.parole->size(); ++k)
                for (std::size_t b = (*l.parole)[k].inizio; b < (*l.parole)[k].fine; ++b)
                    if (!spazio(r[b])) {
                        l.compatto += r[b];
                        l.parola_di.push_back(k);
                    }
            l.usata.assign(l.parole->size(), false);
            linee_.push_back(std::move(l));
        });
        re_importo_ = compile_regex(kImportoStampato).value();
        colonne_sicurezza(pagina.tutte);
    }

    // The global lines of the page: [prima, fine).
    std::size_t prima() const { return prima_; }
    std::size_t fine() const { return prima_ + linee_.size(); }

    void voce(const VoceImportata& v, std::size_t da, std::size_t a);
    void non_lette(const std::vector<std::pair<std::size_t, std::size_t>>& fasce_voci);
    std::vector<CasellaLetta> fine_lettura() && { return std::move(out_); }

  private:
    LineaDellaPagina& linea(std::size_t globale) { return linee_[globale - prima_]; }
    void aggiungi(CampoLetto campo, std::optional<std::size_t> riga, LineaDellaPagina& l,
                  const std::vector<std::size_t>& parole, bool segna = true);
    void colonne_sicurezza(const std::vector<ParolaConCasella>& tutte);
    bool sotto_sicurezza(const LineaDellaPagina& l, const std::vector<std::size_t>& parole) const;

    std::size_t prima_;
    std::vector<ParolaInPagina> nessuna_;
    std::vector<LineaDellaPagina> linee_;
    Regex re_importo_;
    // The header's cells, where they stand across the page, and whether they name a safety cost.
    struct ParolaTestata {
        double sinistra = 0.0, destra = 0.0;
        bool sicurezza = false;
    };
    std::vector<ParolaTestata> testata_;
    std::vector<CasellaLetta> out_;
};

void Caselle::aggiungi(CampoLetto campo, std::optional<std::size_t> riga, LineaDellaPagina& l,
                       const std::vector<std::size_t>& parole, bool segna) {
    if (parole.empty()) return;
    CasellaPdf c{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                 std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest()};
    for (const std::size_t k : parole) {
        const CasellaPdf& p = (*l.parole)[k].casella;
        c.sinistra = std::min(c.sinistra, p.sinistra);
        c.cima = std::min(c.cima, p.cima);
        c.destra = std::max(c.destra, p.destra);
        c.fondo = std::max(c.fondo, p.fondo);
    }
    if (segna)
        for (const std::size_t k : parole) l.usata[k] = true;
    if (campo == CampoLetto::prezzo) l.prezzo = true;
    out_.push_back({campo, riga, c});
}

void Caselle::colonne_sicurezza(const std::vector<ParolaConCasella>& tutte) {
    // The header's words stand just above the page's first line with a price past a gap; they are
    // taken from all the page's words, since a header whose cells stand at different heights is
    // no line of the text.
    double cima_prezzi = std::numeric_limits<double>::max();
    for (const LineaDellaPagina& l : linee_)
        for (const ImportoInRiga& i : importi_in_riga(re_importo_, l.testo))
            if (i.dopo_uno_stacco)
                for (const std::size_t k : l.parole_tra(i.inizio, i.fine))
                    cima_prezzi = std::min(cima_prezzi, (*l.parole)[k].casella.cima);
    std::vector<ParolaTestata> parole;
    for (const ParolaConCasella& p : tutte) {
        if (p.casella.fondo > cima_prezzi || p.casella.fondo < cima_prezzi - kAltezzaTestata)
            continue;
        std::string w = p.testo;
        std::ranges::transform(w, w.begin(), [](unsigned char c) { return std::tolower(c); });
        // A safety column is named by its header ("Oneri sicurezza %", "di cui oneri
        // sicurezza", "OS").
        const bool sicurezza = w.find("sicur") != std::string::npos ||
                               w.find("oneri") != std::string::npos || w == "os" || w == "o.s.";
        parole.push_back({p.casella.sinistra, p.casella.destra, sicurezza});
    }
    // The header's cells: its words that stand over one another or a blank apart, on any of its
    // lines, left to right.
    std::ranges::sort(parole, {}, &ParolaTestata::sinistra);
    for (const ParolaTestata& p : parole) {
        if (!testata_.empty() && p.sinistra <= testata_.back().destra + kStaccoTestata) {
            testata_.back().destra = std::max(testata_.back().destra, p.destra);
            testata_.back().sicurezza = testata_.back().sicurezza || p.sicurezza;
        } else {
            testata_.push_back(p);
        }
    }
}

bool Caselle::sotto_sicurezza(const LineaDellaPagina& l,
                              const std::vector<std::size_t>& parole) const {
    if (parole.empty()) return false;
    // The cell the figure's middle stands under, from its left edge to the next one's: figures
    // set right in their cells end past a header written from the cell's left, up to the next.
    const double mezzo =
        ((*l.parole)[parole.front()].casella.sinistra + (*l.parole)[parole.back()].casella.destra) /
        2;
    const ParolaTestata* cella = nullptr;
    for (const ParolaTestata& t : testata_)
        if (t.sinistra <= mezzo) cella = &t;
    return cella && cella->sicurezza;
}

void Caselle::voce(const VoceImportata& v, std::size_t da, std::size_t a) {
    const std::size_t riga = v.posto->riga;
    const std::size_t inizio = std::max(da, prima_), termine = std::min(a, fine());
    if (inizio >= termine) return;
    // The code, on its own line: where it stands whole, else its first piece (a code wrapped
    // inside its cell).
    if (v.codice && riga >= prima_ && riga < fine()) {
        LineaDellaPagina& l = linea(riga);
        const std::string codice = senza_bianchi(*v.codice);
        if (const std::size_t at = codice.empty() ? std::string::npos : l.compatto.find(codice);
            at != std::string::npos) {
            std::vector<std::size_t> parole;
            for (std::size_t k = l.parola_di[at]; k <= l.parola_di[at + codice.size() - 1]; ++k)
                parole.push_back(k);
            aggiungi(CampoLetto::codice, riga, l, parole);
        } else {
            for (std::size_t k = 0; k < l.parole->size(); ++k)
                if (l.parola(k).size() >= 2 && codice.starts_with(l.parola(k))) {
                    aggiungi(CampoLetto::codice, riga, l, {k});
                    break;
                }
        }
    }
    // The price: the first amount of the band that is the item's price; the other amounts of its
    // line are the labour and the safety where they are, else left alone.
    std::optional<std::size_t> linea_prezzo;
    std::optional<std::size_t> prima_parola_prezzo;
    if (v.prezzo > 0)
        for (std::size_t g = inizio; g < termine && !linea_prezzo; ++g) {
            LineaDellaPagina& l = linea(g);
            const std::vector<ImportoInRiga> importi = importi_in_riga(re_importo_, l.testo);
            for (const ImportoInRiga& i : importi) {
                if (!uguali(i.valore, v.prezzo)) continue;
                const std::vector<std::size_t> parole = l.parole_tra(i.inizio, i.fine);
                if (parole.empty() || l.usata[parole.front()]) continue;
                aggiungi(CampoLetto::prezzo, riga, l, parole);
                linea_prezzo = g;
                prima_parola_prezzo = parole.front();
                for (const ImportoInRiga& altro : importi) {
                    if (&altro == &i) continue;
                    const std::vector<std::size_t> p = l.parole_tra(altro.inizio, altro.fine);
                    if (p.empty() || l.usata[p.front()] || !altro.dopo_uno_stacco) continue;
                    const bool mdo =
                        v.incidenza_mdo > 0 &&
                        (uguali(altro.valore, v.incidenza_mdo) ||
                         std::abs(altro.valore * 100.0 / v.prezzo - v.incidenza_mdo) < 0.05);
                    if (mdo)
                        aggiungi(CampoLetto::mdo, riga, l, p);
                    else if (sotto_sicurezza(l, p))
                        aggiungi(CampoLetto::sicurezza, riga, l, p);
                }
                break;
            }
        }
    // The unit: the word before the price that is the unit, else the band's last word that is.
    if (v.um) {
        const std::string um(trim_white_space(*v.um));
        bool trovata = false;
        if (linea_prezzo && !um.empty()) {
            LineaDellaPagina& l = linea(*linea_prezzo);
            for (std::size_t k = *prima_parola_prezzo; k-- > 0;)
                if (!l.usata[k] && l.parola(k) == um) {
                    aggiungi(CampoLetto::um, riga, l, {k});
                    trovata = true;
                    break;
                }
        }
        for (std::size_t g = termine; g-- > inizio && !trovata && !um.empty();) {
            LineaDellaPagina& l = linea(g);
            for (std::size_t k = l.parole->size(); k-- > 0;)
                if (!l.usata[k] && l.parola(k) == um) {
                    aggiungi(CampoLetto::um, riga, l, {k});
                    trovata = true;
                    break;
                }
        }
    }
    // The chapter: the nearest line above the item, on this page, that prints it.
    if (v.capitolo && riga >= prima_) {
        const std::string capitolo = senza_bianchi(*v.capitolo);
        for (std::size_t g = std::min(riga, fine()); g-- > prima_ && capitolo.size() >= 3;) {
            LineaDellaPagina& l = linea(g);
            const std::size_t at = l.compatto.find(capitolo);
            if (at == std::string::npos) continue;
            std::vector<std::size_t> parole;
            for (std::size_t k = l.parola_di[at]; k <= l.parola_di[at + capitolo.size() - 1]; ++k)
                parole.push_back(k);
            aggiungi(CampoLetto::capitolo, riga, l, parole, false);
            break;
        }
    }
    // The text: the band's other words that follow one another in the item's text, a box a
    // line.
    const std::string testo = senza_bianchi(v.descrizione);
    std::size_t cursore = 0;
    bool avviato = false;
    for (std::size_t g = inizio; g < termine; ++g) {
        LineaDellaPagina& l = linea(g);
        std::vector<std::size_t> parole;
        for (std::size_t k = 0; k < l.parole->size(); ++k) {
            if (l.usata[k]) continue;
            const std::string w = senza_bianchi(l.parola(k));
            if (w.empty()) continue;
            const std::size_t at = testo.find(w, cursore);
            if (at == std::string::npos) continue;
            // The first word may stand past the texts of the item's headings; the others follow.
            if (avviato ? at - cursore > kSaltoNelTesto : w.size() < 3 && at > kSaltoNelTesto)
                continue;
            avviato = true;
            cursore = at + w.size();
            parole.push_back(k);
        }
        aggiungi(CampoLetto::testo, riga, l, parole);
    }
}

void Caselle::non_lette(const std::vector<std::pair<std::size_t, std::size_t>>& fasce_voci) {
    for (std::size_t g = prima_; g < fine(); ++g) {
        LineaDellaPagina& l = linea(g);
        if (l.parole->empty()) continue;
        std::vector<std::size_t> libere;
        for (std::size_t k = 0; k < l.parole->size(); ++k)
            if (!l.usata[k]) libere.push_back(k);
        if (libere.empty()) continue;
        // A price past a column gap that no item took: a row lost, or a price read from
        // elsewhere.
        bool persa = false;
        for (const ImportoInRiga& i : importi_in_riga(re_importo_, l.testo)) {
            const std::vector<std::size_t> p = l.parole_tra(i.inizio, i.fine);
            if (i.dopo_uno_stacco && !p.empty() && !l.usata[p.front()] && !l.prezzo) persa = true;
        }
        // A code at the line's head that opened no row and whose line no text holds.
        const bool testo_preso = libere.size() < l.parole->size();
        if (!persa && !testo_preso && codice_in_testa(l.testo) &&
            !std::ranges::any_of(fasce_voci, [&](const auto& f) { return f.first == g; }))
            persa = true;
        if (persa) {
            std::vector<std::size_t> tutte(l.parole->size());
            for (std::size_t k = 0; k < tutte.size(); ++k) tutte[k] = k;
            aggiungi(CampoLetto::non_letta, std::nullopt, l, tutte, false);
        }
    }
}

}  // namespace

std::string_view nome_campo_letto(CampoLetto campo) {
    switch (campo) {
        case CampoLetto::codice:
            return "codice";
        case CampoLetto::testo:
            return "testo";
        case CampoLetto::um:
            return "um";
        case CampoLetto::prezzo:
            return "prezzo";
        case CampoLetto::mdo:
            return "mdo";
        case CampoLetto::sicurezza:
            return "sicurezza";
        case CampoLetto::capitolo:
            return "capitolo";
        case CampoLetto::non_letta:
            return "nonLetta";
    }
    return "testo";
}

std::vector<CasellaLetta> caselle_lette(const PaginaStampata& pagina, std::size_t prima_riga,
                                        const std::vector<VoceImportata>& voci,
                                        const std::vector<std::size_t>& righe_codice) {
    Caselle caselle(pagina, prima_riga);
    // Every row's start, to close each item's band at the next row with a code.
    std::vector<std::size_t> inizi = righe_codice;
    for (const VoceImportata& v : voci)
        if (v.posto) inizi.push_back(v.posto->riga);
    std::ranges::sort(inizi);
    const auto [doppi, fine_doppi] = std::ranges::unique(inizi);
    inizi.erase(doppi, fine_doppi);
    std::vector<std::pair<std::size_t, std::size_t>> fasce;
    for (const VoceImportata& v : voci) {
        if (!v.posto) continue;
        const std::size_t da = v.posto->riga;
        const auto dopo = std::ranges::upper_bound(inizi, da);
        const std::size_t a = dopo == inizi.end() ? std::numeric_limits<std::size_t>::max() : *dopo;
        if (a <= caselle.prima() || da >= caselle.fine()) continue;
        fasce.emplace_back(da, a);
        caselle.voce(v, da, a);
    }
    caselle.non_lette(fasce);
    return std::move(caselle).fine_lettura();
}
