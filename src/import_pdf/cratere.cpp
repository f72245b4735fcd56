// The "cratere" template: articles of a letter and five digits, variants a, b, c ... under an
// article text that ends with a colon, prices after a dotted leader or a wide gap at the end of
// a text, and upper-case chapter headings.
#include <unicode/uchar.h>

#include "import_pdf/prezzario_pdf.h"
#include "import_pdf/righe_pdf.h"
#include "text/regex.h"
#include "text/utf8.h"
#include "text/white_space.h"

namespace {

// The coda is searched in the last bytes of a text only: it ends the text, and the longest
// real one (leader, unit, gap, price) is far shorter, so a text that grows line after line is
// never searched whole again at each line.
constexpr std::size_t kFinestraCoda = 2048;

struct Coda {
    std::string um;
    double prezzo = 0.0;
};

struct Articolo {
    std::string codice;
    std::string testo;
};

struct StatoCratere {
    std::vector<VoceImportata> out;
    std::optional<std::string> capitolo;
    std::optional<Articolo> articolo;
    char32_t lettera = 'a';
    std::optional<std::string> variante;
    bool prodotto = false;
    char32_t attesa = 'a';
};

struct Modelli {
    Regex articolo, variante, coda, senza_minuscole, lettera_due_cifre;
};

std::string_view rtrim_white_space(std::string_view s) {
    const std::string_view t = trim_white_space(s);
    if (t.empty()) return {};
    return s.substr(0, static_cast<std::size_t>(t.data() - s.data()) + t.size());
}

std::size_t conta_alfabetici(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t at = 0; at < s.size();) {
        const Utf8Char c = decode_utf8_at(s, at);
        if (c.length == 0) {
            ++at;
            continue;
        }
        if (u_hasBinaryProperty(static_cast<UChar32>(c.code_point), UCHAR_ALPHABETIC)) ++n;
        at += c.length;
    }
    return n;
}

// When the coda pattern matches the end of `testo`: the text is cut where the match starts and
// the coda is returned.
std::optional<Coda> taglia_coda(const Regex& coda, std::string& testo) {
    std::size_t base = testo.size() > kFinestraCoda ? testo.size() - kFinestraCoda : 0;
    while (base < testo.size() && (static_cast<unsigned char>(testo[base]) & 0xC0) == 0x80) ++base;
    const std::string_view finestra = std::string_view(testo).substr(base);
    const auto m = regex_search(coda, finestra);
    if (!m) return std::nullopt;
    Coda c{std::string(trim_white_space(*m->group(finestra, 1))),
           parse_importo_pdf(*m->group(finestra, 2))};
    testo.erase(base + m->start);
    return c;
}

void emetti_voce_cratere(StatoCratere& s, std::optional<Coda> coda) {
    std::optional<std::string> variante = std::move(s.variante);
    s.variante.reset();
    if (!s.articolo) return;
    VoceImportata v;
    if (variante) {
        std::string codice = s.articolo->codice;
        append_utf8(codice, s.lettera);
        v.codice = std::move(codice);
        v.descrizione = pulisci_testo_pdf(pulisci_testo_pdf(s.articolo->testo) + " - " + *variante);
    } else {
        v.codice = s.articolo->codice;
        v.descrizione = pulisci_testo_pdf(s.articolo->testo);
    }
    if (coda) {
        v.um = std::move(coda->um);
        v.prezzo = coda->prezzo;
    }
    v.capitolo = s.capitolo;
    v.valid = v.prezzo > 0 && !v.descrizione.empty();
    if (!v.valid) v.error = "prezzo non trovato";
    s.out.push_back(std::move(v));
    s.prodotto = true;
}

void chiudi_articolo_cratere(StatoCratere& s) {
    if (s.variante || (s.articolo && !s.prodotto)) emetti_voce_cratere(s, std::nullopt);
    s.articolo.reset();
    s.variante.reset();
    s.prodotto = false;
    s.attesa = 'a';
}

void riga_cratere(const Modelli& re, StatoCratere& s, std::string_view line) {
    const std::string_view r = rtrim_white_space(line);
    const std::string_view t = trim_white_space(r);
    if (t.empty() || t.find_first_not_of("0123456789") == std::string_view::npos ||
        t.find("PREZZARIO UNICO") != std::string_view::npos)
        return;

    if (const auto m = regex_search(re.articolo, r)) {
        chiudi_articolo_cratere(s);
        s.articolo =
            Articolo{std::string(*m->group(r, 1)), std::string(trim_white_space(*m->group(r, 2)))};
        if (auto coda = taglia_coda(re.coda, s.articolo->testo)) emetti_voce_cratere(s, coda);
        return;
    }

    if (const auto m = regex_search(re.variante, r)) {
        const char32_t lettera = static_cast<unsigned char>(m->group(r, 1)->front());
        const bool accettata = lettera == s.attesa && s.articolo &&
                               (s.variante || rtrim_white_space(s.articolo->testo).ends_with(':'));
        if (accettata) {
            if (s.variante) emetti_voce_cratere(s, std::nullopt);
            s.lettera = lettera;
            s.variante = std::string(trim_white_space(*m->group(r, 2)));
            ++s.attesa;
            if (auto coda = taglia_coda(re.coda, *s.variante)) emetti_voce_cratere(s, coda);
            return;
        }
    }

    if (regex_search(re.senza_minuscole, t) && conta_alfabetici(t) > 3) {
        if (s.variante || (s.articolo && !s.prodotto) || t.starts_with("PARTE ") ||
            regex_search(re.lettera_due_cifre, t))
            return;
        chiudi_articolo_cratere(s);
        s.capitolo = pulisci_testo_pdf(t);
        return;
    }

    std::string* target = nullptr;
    if (s.variante)
        target = &*s.variante;
    else if (s.articolo && !s.prodotto)
        target = &s.articolo->testo;
    if (!target) return;
    // A word split at the end of a line by a hyphen is joined back.
    if (!target->empty() && target->back() == '-') {
        target->pop_back();
    } else {
        *target += ' ';
    }
    *target += t;
    if (auto coda = taglia_coda(re.coda, *target)) emetti_voce_cratere(s, coda);
}

}  // namespace

Result<std::vector<VoceImportata>> parse_pdf_cratere(std::string_view text,
                                                     CodiciNonLetti* non_letti) {
    const Modelli re{
        TRY(compile_regex(R"(^\s+([A-Z]\d{5})\s{2,}(.*)$)")),
        TRY(compile_regex(R"(^\s*([a-z])\s\s+(.*)$)")),
        TRY(compile_regex(
            std::string(
                R"((?:\.{3,}\s*|\.?\s{2,})(a corpo|[A-Za-z%][A-Za-z0-9²³%°/x·]{0,11})\s+()") +
            std::string(kPrezzoUnoDueDecimali) + R"()\s*$)")),
        TRY(compile_regex(R"(^[^a-zà-ù]+$)")),
        TRY(compile_regex(R"(^[A-Z]\d{2}\.)")),
    };
    StatoCratere s;
    CodiciNonLetti persi;
    per_ogni_riga(text, [&](std::string_view line) {
        // A line that starts with a code yet is no article's line opens no item.
        if (!regex_search(re.articolo, line) && codice_in_testa(line)) persi.conta(line);
        riga_cratere(re, s, line);
    });
    chiudi_articolo_cratere(s);
    if (non_letti) *non_letti = std::move(persi);
    return std::move(s.out);
}
