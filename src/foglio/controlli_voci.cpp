#include "foglio/controlli_voci.h"

#include <algorithm>
#include <utility>

#include "text/citazione.h"
#include "text/codice.h"
#include "text/utf8.h"
#include "text/white_space.h"

namespace {

// How long a title may be to be told as one, and how much of it an example shows.
constexpr std::size_t kLunghezzaTitolo = 200;
constexpr std::size_t kEsempioTitolo = 80;

// The first character of `text` and whether it is a letter in lower case, in upper case.
struct InizialeTesto {
    bool minuscola = false, maiuscola = false;
};

InizialeTesto iniziale_testo(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    if (t.empty()) return {};
    const Utf8Char c = decode_utf8_at(t, 0);
    if (c.length == 0) return {};
    const std::string_view ch = t.substr(0, c.length);
    const std::string basso = minuscole(ch), alto = maiuscole(ch);
    if (basso == alto) return {};  // no letter
    return {basso == ch, alto == ch};
}

void aggiungi_esempio(std::vector<std::string>& esempi, std::string testo) {
    if (esempi.size() < kEsempiSegnale) esempi.push_back(std::move(testo));
}

// The title `coda` reads as, when it does: a capital first, a few words, no closing stop.
std::optional<std::string> titolo_in_coda(const VoceImportata& v, std::size_t byte) {
    const std::string& d = v.descrizione;
    if (byte == 0 || byte >= d.size()) return std::nullopt;
    const std::string_view coda = trim_white_space(std::string_view(d).substr(d.size() - byte));
    if (coda.empty() || coda.size() > kLunghezzaTitolo) return std::nullopt;
    if (!iniziale_testo(coda).maiuscola) return std::nullopt;
    const char ultimo = coda.back();
    if (ultimo == '.' || ultimo == ',' || ultimo == ';' || ultimo == ':' || ultimo == '-')
        return std::nullopt;
    // A longer title names a part of the list, never a measure: a row of many words with a
    // figure is a text's last line.
    const std::size_t parole = split_white_space(coda).size();
    if (parole > kParoleTitoloLungo) return std::nullopt;
    if (parole > kParoleTitolo &&
        std::ranges::any_of(coda, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return cita(coda, kEsempioTitolo);
}

}  // namespace

std::string chiave_articolo(std::string_view codice) {
    return chiave_padre(chiave_codice(codice));
}

bool inizia_minuscola(std::string_view text) {
    return iniziale_testo(text).minuscola;
}

void ControlliVoci::chiudi_articolo() {
    // A text opening in lower case that shares no heading with another item of the article.
    std::size_t frammenti = 0;
    std::vector<std::string> esempi;
    for (const VoceArticolo& v : tenute_) {
        if (!v.minuscola) continue;
        std::size_t comune = 0;
        for (const VoceArticolo& w : tenute_) {
            if (&w == &v) continue;
            std::size_t k = 0;
            while (k < v.inizio.size() && k < w.inizio.size() && v.inizio[k] == w.inizio[k]) ++k;
            comune = std::max(comune, k);
        }
        // A shorter start alike is at most a label of the items ("serie leggera:"): the
        // article's text is still missing before it.
        if (comune >= kPrefissoArticolo) continue;
        ++frammenti;
        if (esempi.size() < kEsempiSegnale) esempi.push_back(v.codice);
    }
    if (frammenti >= 2 && 2 * frammenti >= voci_articolo_) {
        senza_testo_ += frammenti;
        for (std::string& c : esempi) aggiungi_esempio(esempi_senza_testo_, std::move(c));
    }
    articolo_.clear();
    voci_articolo_ = 0;
    tenute_.clear();
}

void ControlliVoci::voce(const VoceImportata& v, std::size_t coda) {
    const std::string articolo = v.codice ? chiave_articolo(*v.codice) : std::string();
    if (coda_sospetta_) {
        // Where the codes name no article, the next item tells: one with a description of its
        // own stands under the title, one that goes on with a text above may be the same group.
        const bool altro = coda_sospetta_->first.empty()
                               ? voce_di_testo_proprio(v.descrizione)
                               : !articolo.empty() && articolo != coda_sospetta_->first;
        if (altro) {
            ++titoli_in_coda_;
            aggiungi_esempio(esempi_titoli_, std::move(coda_sospetta_->second));
        } else if (articolo == coda_sospetta_->first || coda_sospetta_->first.empty()) {
            ++code_nell_articolo_;
        }
        coda_sospetta_.reset();
    }
    if (articolo.empty() || articolo != articolo_) chiudi_articolo();
    if (!articolo.empty()) {
        articolo_ = articolo;
        ++voci_articolo_;
        if (tenute_.size() < kVociArticoloTenute)
            tenute_.push_back({*v.codice, v.descrizione.substr(0, kPrefissoArticolo),
                               inizia_minuscola(v.descrizione)});
    }
    if (v.valid)
        if (auto titolo = titolo_in_coda(v, coda))
            coda_sospetta_.emplace(articolo, std::move(*titolo));
}

void ControlliVoci::senza_testo_in_colonna(std::size_t voci, std::vector<std::string> esempi) {
    senza_testo_colonna_ = voci;
    esempi_senza_testo_colonna_ = std::move(esempi);
}

void ControlliVoci::segnali(ImportPreview& p) {
    chiudi_articolo();
    // Two ways of telling one fault: the one that finds more items names them.
    if (senza_testo_colonna_ > senza_testo_)
        aggiungi_segnale(p, "articoloSenzaTesto", senza_testo_colonna_,
                         std::move(esempi_senza_testo_colonna_));
    else
        aggiungi_segnale(p, "articoloSenzaTesto", senza_testo_, std::move(esempi_senza_testo_));
    // Rows that read as titles yet also end items followed by their own article's are the
    // list's own texts.
    if (code_nell_articolo_ * 10 < titoli_in_coda_)
        aggiungi_segnale(p, "titoloInCoda", titoli_in_coda_, std::move(esempi_titoli_));
}
