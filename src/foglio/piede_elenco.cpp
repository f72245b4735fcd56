#include "foglio/piede_elenco.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

#include "text/citazione.h"
#include "text/codice.h"
#include "text/white_space.h"

namespace {

// How long an example of a row left out may be.
constexpr std::size_t kEsempioRiga = 80;
// Past this many rows held in a row, none of them is the foot of a list: a foot is a few lines.
constexpr std::size_t kRighePiedeMassime = 200;

// Whether `text` opens with a total's word: "TOTALE", "Totali", "Subtotale", "Sub-totale",
// "Tot.", followed by no other letter.
bool parola_totale(std::string_view text) {
    const std::string t = minuscole(trim_white_space(text).substr(0, 12));
    for (const std::string_view parola :
         {"totale", "totali", "subtotale", "sub-totale", "sub totale", "tot."}) {
        if (!t.starts_with(parola)) continue;
        if (t.size() == parola.size() || parola.back() == '.' ||
            !std::isalpha(static_cast<unsigned char>(t[parola.size()])))
            return true;
    }
    return false;
}

bool senza_codice_di_voce(const VoceImportata& v) {
    return !v.codice || !codice_plausibile(*v.codice);
}

// A row left out as its texts read: a code that is none ("Totale voci", "TOT.") with its text.
std::string esempio_riga(const VoceImportata& v) {
    if (!v.codice) return cita(v.descrizione, kEsempioRiga);
    if (codice_plausibile(*v.codice) || v.descrizione.empty()) return cita(*v.codice, kEsempioRiga);
    return cita(*v.codice + " " + v.descrizione, kEsempioRiga);
}

void conta_esclusa(std::size_t& n, std::vector<std::string>& esempi, const VoceImportata& v) {
    ++n;
    if (esempi.size() < kEsempiSegnale) esempi.push_back(esempio_riga(v));
}

}  // namespace

bool codice_plausibile(std::string_view codice) {
    const std::string_view c = trim_white_space(codice);
    if (c.empty() || c.size() > 40) return false;
    if (!std::ranges::any_of(c, [](char x) { return x >= '0' && x <= '9'; })) return false;
    return std::ranges::count(c, ' ') <= 1;
}

PiedeElenco::PiedeElenco(Uscita uscita) : uscita_(std::move(uscita)) {}

void PiedeElenco::passa(VoceComposta&& v) {
    if (v.voce.valid) {
        somma_ += v.voce.prezzo;
        massimo_ = std::max(massimo_, v.voce.prezzo);
        ++prezzi_;
        con_codice_ += !senza_codice_di_voce(v.voce);
    }
    uscita_(std::move(v));
}

void PiedeElenco::rilascia() {
    for (VoceComposta& t : trattenute_) passa(std::move(t));
    trattenute_.clear();
}

void PiedeElenco::voce(VoceComposta&& v) {
    const VoceImportata& x = v.voce;
    const bool senza_codice = senza_codice_di_voce(x);
    const bool parola =
        senza_codice && (parola_totale(x.descrizione) || (x.codice && parola_totale(*x.codice)));
    // The sum of the prices above: beyond each of them, within the cents each may have rounded.
    const bool somma =
        x.valid && prezzi_ >= kPrezziPerSomma && x.prezzo > massimo_ &&
        std::abs(x.prezzo - somma_) < 0.005 * std::max(1.0, static_cast<double>(prezzi_) / 100.0);
    if (parola || somma) {
        conta_esclusa(escluse_.totali, escluse_.esempi_totali, x);
        return;
    }
    // A count of the items above, or a note: the foot only if no item follows, and only in a
    // list whose items have codes (without them, an item is told from a note by nothing).
    const bool codificata = 2 * con_codice_ > prezzi_;
    const bool conteggio = x.valid && senza_codice && prezzi_ >= kPrezziPerSomma &&
                           x.prezzo == static_cast<double>(prezzi_);
    const bool nota = !x.valid && senza_codice && x.error && *x.error == "prezzo mancante";
    if (codificata && (conteggio || nota) && trattenute_.size() < kRighePiedeMassime) {
        trattenute_.push_back(std::move(v));
        return;
    }
    rilascia();
    passa(std::move(v));
}

void PiedeElenco::fine() {
    for (const VoceComposta& t : trattenute_) {
        if (t.voce.valid)
            conta_esclusa(escluse_.totali, escluse_.esempi_totali, t.voce);
        else
            conta_esclusa(escluse_.note, escluse_.esempi_note, t.voce);
    }
    trattenute_.clear();
}

RigheEscluse escludi_righe_non_voci(std::vector<VoceImportata>& voci) {
    std::vector<VoceImportata> tenute;
    tenute.reserve(voci.size());
    PiedeElenco piede([&](VoceComposta&& v) { tenute.push_back(std::move(v.voce)); });
    for (VoceImportata& v : voci) piede.voce({std::move(v)});
    piede.fine();
    voci = std::move(tenute);
    return piede.escluse();
}

void aggiungi_segnali_escluse(ImportPreview& p, const RigheEscluse& escluse) {
    aggiungi_segnale(p, "righeTotale", escluse.totali, escluse.esempi_totali);
    aggiungi_segnale(p, "notePiede", escluse.note, escluse.esempi_note);
}
