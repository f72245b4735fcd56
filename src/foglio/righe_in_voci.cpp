#include "foglio/righe_in_voci.h"

#include <utility>

RigheInVoci::RigheInVoci(const ColumnMapping& mapping, ComposizioneVoci& voci)
    : m_(mapping), voci_(voci) {}

void RigheInVoci::foglio(const std::string& nome) {
    rilascia();
    articolo_codice_.reset();
    capitolo_titolo_.clear();
    testa_.clear();
    capitolo_foglio_ = m_.capitolo_da_foglio ? nome : std::string();
}

void RigheInVoci::rilascia() {
    if (!trattenuta_) return;
    RigaLetta r = std::move(*trattenuta_);
    trattenuta_.reset();
    avanti(std::move(r), numero_trattenuta_);
}

void RigheInVoci::avanti(RigaLetta r, std::size_t numero) {
    if (!r.capitolo) {
        if (!capitolo_titolo_.empty())
            r.capitolo = capitolo_titolo_;
        else if (!capitolo_foglio_.empty())
            r.capitolo = capitolo_foglio_;
    }
    voci_.riga(std::move(r), numero);
}

void RigheInVoci::riga(RigaLetta r, std::size_t numero) {
    const bool prezzata = ha_prezzo(r);
    if (r.titolo && !prezzata) {
        rilascia();
        articolo_codice_.reset();
        testa_.clear();
        capitolo_titolo_ = std::move(*r.titolo);
        return;
    }
    const bool gerarchica = m_.struttura == StrutturaRighe::gerarchica;
    const bool per_righe = m_.articoli_per_righe && m_.struttura == StrutturaRighe::righe;
    const bool intera = m_.articoli_per_righe && articolo_codice_ && r.codice &&
                        variante_scritta_intera(*r.codice, *articolo_codice_);
    if (r.codice && prezzata && articolo_codice_ && (codice_variante(*r.codice) || intera)) {
        // A variant: the article above is its heading.
        if (codice_variante(*r.codice))
            r.codice = *articolo_codice_ + m_.separatore_codice + *r.codice;
        if (!gerarchica) r.descrizione = unisci_testi(articolo_testo_, r.descrizione);
        trattenuta_.reset();
        avanti(std::move(r), numero);
        return;
    }
    if (!r.codice) {
        rilascia();
        if (per_righe && !prezzata && !r.descrizione.empty()) {
            // The text of the coded items below it, not an item.
            articolo_codice_.reset();
            testa_ = std::move(r.descrizione);
            return;
        }
        avanti(std::move(r), numero);
        return;
    }
    rilascia();
    if (per_righe && !testa_.empty()) r.descrizione = unisci_testi(testa_, r.descrizione);
    articolo_codice_.reset();
    if (prezzata || codice_variante(*r.codice)) {
        avanti(std::move(r), numero);
        return;
    }
    // A longer code without a price: an article, whose variants may follow.
    std::string codice = *r.codice;
    // Its own separator at the end ("1.01.2.") is not written twice before the variant.
    while (!codice.empty() && m_.separatore_codice.size() == 1 &&
           codice.back() == m_.separatore_codice[0])
        codice.pop_back();
    articolo_codice_ = std::move(codice);
    articolo_testo_ = r.descrizione;
    if (gerarchica) {
        avanti(std::move(r), numero);
        return;
    }
    trattenuta_ = std::move(r);
    numero_trattenuta_ = numero;
}

void RigheInVoci::fine() {
    rilascia();
}
