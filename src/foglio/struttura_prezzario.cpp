#include "foglio/struttura_prezzario.h"

#include <algorithm>
#include <utility>

#include "text/white_space.h"

namespace {

bool separa_codice(char c) {
    return c == '.' || c == '-' || c == '/' || c == '_' || c == ' ' || c == '\t';
}

bool senza_mdo(const CellaFoglio& c) {
    if (std::holds_alternative<std::monostate>(c)) return true;
    const auto* text = std::get_if<std::string>(&c);
    return text && trim_white_space(*text).empty();
}

}  // namespace

std::string chiave_codice(std::string_view codice) {
    std::string key;
    key.reserve(codice.size());
    bool pending_separator = false;
    for (const char c : codice) {
        if (separa_codice(c)) {
            pending_separator = !key.empty();
            continue;
        }
        if (pending_separator) key += '.';
        pending_separator = false;
        key += c;
    }
    return key;
}

std::vector<std::string_view> prefissi_codice(std::string_view chiave) {
    std::vector<std::string_view> out;
    for (std::size_t at = chiave.find('.'); at != std::string_view::npos;
         at = chiave.find('.', at + 1))
        out.push_back(chiave.substr(0, at));
    return out;
}

ComposizioneVoci::ComposizioneVoci(const ColumnMapping& mapping, std::vector<VoceImportata>& out,
                                   bool solo_valide)
    : m_(mapping), out_(out), solo_valide_(solo_valide) {}

VoceImportata ComposizioneVoci::componi(RigaLetta r) {
    dubbi_ += prezzo_dubbio(r.prezzo, m_.decimal);
    return voce_da_riga_letta(m_, std::move(r));
}

void ComposizioneVoci::emetti(VoceImportata v) {
    if (!solo_valide_ || v.valid) out_.push_back(std::move(v));
}

void ComposizioneVoci::riga_sola(RigaLetta r) {
    if (!r.codice && r.descrizione.empty()) return;  // a blank row is no item
    emetti(componi(std::move(r)));
}

void ComposizioneVoci::riga(RigaLetta r) {
    switch (m_.struttura) {
        case StrutturaRighe::righe:
            riga_sola(std::move(r));
            return;
        case StrutturaRighe::continua:
            riga_continua(std::move(r));
            return;
        case StrutturaRighe::gerarchica:
            riga_gerarchica(std::move(r));
            return;
    }
}

void ComposizioneVoci::riga_continua(RigaLetta r) {
    if (r.codice) {
        if (aperta_) emetti(componi(std::move(*aperta_)));
        aperta_ = std::move(r);
        return;
    }
    if (!aperta_) {
        riga_sola(std::move(r));
        return;
    }
    RigaLetta& voce = *aperta_;
    // The figure's row repeats the price in words ("euro (otto/28)"): the price column already
    // says it, and in the description it would only hide the article's text.
    if (!r.descrizione.empty() && !prezzo_in_lettere(r.descrizione)) {
        if (!voce.descrizione.empty()) voce.descrizione += ' ';
        voce.descrizione += r.descrizione;
    }
    if (!voce.um) voce.um = std::move(r.um);
    if (!ha_prezzo(voce) && ha_prezzo(r)) voce.prezzo = std::move(r.prezzo);
    if (senza_mdo(voce.mdo) && !senza_mdo(r.mdo)) voce.mdo = std::move(r.mdo);
}

std::string_view ComposizioneVoci::testo_di(const Intestazione& h) const {
    if (h.voce == std::string::npos) return h.testo;
    return std::string_view(out_[h.voce].descrizione).substr(h.inizio);
}

void ComposizioneVoci::riga_gerarchica(RigaLetta r) {
    if (!r.codice) {
        riga_sola(std::move(r));
        return;
    }
    std::string chiave = chiave_codice(*r.codice);
    // The rows above whose codes head this one, outermost first; each is a heading from now on.
    std::vector<Intestazione*> catena;
    for (const std::string_view prefisso : prefissi_codice(chiave)) {
        const auto it = intestazioni_.find(prefisso);
        if (it == intestazioni_.end()) continue;
        Intestazione& h = it->second;
        if (h.segnaposto != std::string::npos) {
            da_togliere_.push_back(h.segnaposto);
            h.segnaposto = std::string::npos;
        }
        catena.push_back(&h);
    }

    const std::size_t livelli = std::min(m_.livelli_capitolo, catena.size());
    if (!m_.col_capitolo && livelli > 0) r.capitolo = std::string(testo_di(*catena[livelli - 1]));
    std::string descrizione;
    for (std::size_t i = livelli; i < catena.size(); ++i) {
        const std::string_view testo = testo_di(*catena[i]);
        if (testo.empty()) continue;
        descrizione += testo;
        descrizione += ' ';
    }
    if (!r.introduzione && catena.size() > livelli) {
        const std::string_view vicina = testo_di(*catena.back());
        if (!vicina.empty()) r.introduzione = std::string(vicina);
    }

    Intestazione propria;
    if (!descrizione.empty()) {
        propria.inizio = descrizione.size();
        descrizione += r.descrizione;
        r.descrizione = std::move(descrizione);
    }
    const bool prezzata = ha_prezzo(r);
    VoceImportata voce = componi(std::move(r));
    if (prezzata ? voce.valid || !solo_valide_ : !solo_valide_) {
        // A row without a price heads later rows only if a code below extends it: until then it
        // stands as an item without a price, and goes at the end if one does.
        if (!prezzata) propria.segnaposto = out_.size();
        propria.voce = out_.size();
        out_.push_back(std::move(voce));
    } else {
        propria.testo = voce.descrizione.substr(propria.inizio);
        propria.inizio = 0;
    }
    intestazioni_.insert_or_assign(std::move(chiave), std::move(propria));
}

void ComposizioneVoci::fine() {
    if (aperta_) {
        emetti(componi(std::move(*aperta_)));
        aperta_.reset();
    }
    intestazioni_.clear();
    if (da_togliere_.empty()) return;
    std::ranges::sort(da_togliere_);
    std::size_t next = 0, write = 0;
    for (std::size_t read = 0; read < out_.size(); ++read) {
        if (next < da_togliere_.size() && da_togliere_[next] == read) {
            ++next;
            continue;
        }
        if (write != read) out_[write] = std::move(out_[read]);
        ++write;
    }
    out_.resize(write);
    da_togliere_.clear();
}
