#include "foglio/righe_in_voci.h"

#include <utility>

#include "foglio/testi_a_pezzi.h"

namespace {

// Rows held at most while a title told by its style waits for a row with a price.
constexpr std::size_t kRigheSospese = 64;

}  // namespace

RigheInVoci::RigheInVoci(const ColumnMapping& mapping, ComposizioneVoci& voci)
    : m_(mapping), voci_(voci) {}

void RigheInVoci::foglio(const std::string& nome) {
    rilascia_sospese();
    chiudi_dubbie(true);
    rilascia();
    rilascia_ultima();
    articolo_codice_.reset();
    capitolo_titolo_.clear();
    capitolo_ordine_.reset();
    testa_.clear();
    testo_sopra_.clear();
    sopra_prezzata_ = false;
    chiave_sopra_.clear();
    chiavi_viste_.clear();
    prezzate_ = prezzate_evidenziate_ = 0;
    capitolo_foglio_ = m_.capitolo_da_foglio ? nome : std::string();
}

void RigheInVoci::rilascia() {
    if (!trattenuta_) return;
    RigaLetta r = std::move(*trattenuta_);
    trattenuta_.reset();
    avanti(std::move(r), numero_trattenuta_);
}

void RigheInVoci::chiudi_dubbie(bool continuano) {
    if (dubbie_.empty()) return;
    std::vector<std::pair<RigaLetta, std::size_t>> dubbie = std::move(dubbie_);
    dubbie_.clear();
    dubbie_codice_.reset();
    if (continuano && ultima_) {
        RigaLetta& voce = ultima_->first;
        for (auto& [r, numero] : dubbie) {
            voce.descrizione = unisci_testi(voce.descrizione, r.descrizione);
            voce.fonti.push_back({r.ordine, RuoloFonte::coda});
        }
        return;
    }
    senza_continuazione_ = true;
    for (auto& [r, numero] : dubbie) elabora(std::move(r), numero);
    senza_continuazione_ = false;
}

void RigheInVoci::rilascia_ultima() {
    if (!ultima_) return;
    auto [r, numero] = std::move(*ultima_);
    ultima_.reset();
    voci_.riga(std::move(r), numero);
}

void RigheInVoci::rilascia_sospese() {
    std::vector<std::pair<RigaLetta, std::size_t>> sospese = std::move(sospese_);
    sospese_.clear();
    for (auto& [r, numero] : sospese) elabora(std::move(r), numero);
}

RigheInVoci::Pezzo RigheInVoci::pezzo_di_testo(const RigaLetta& r, std::string_view testo) const {
    if (!sotto_codice_) return Pezzo::no;
    // Set apart by capitals or by the sheet's style: a title.
    if (scritto_in_maiuscole(testo) || (r.titolo && r.titolo_da_stile)) return Pezzo::no;
    const bool nota = apre_nota(testo);
    if (!m_.testi_a_pezzi) return nota && sopra_prezzata_ ? Pezzo::si : Pezzo::no;
    if (nota) return Pezzo::si;
    // A row that names a code, or reads as a title in mixed case after a text that closes: the
    // next coded row tells.
    if (puo_intestare(testo, testo_sopra_, m_.capitolo_da_titoli)) return Pezzo::forse;
    return Pezzo::si;
}

bool RigheInVoci::stile_ovunque() const {
    return prezzate_ > 0 && 2 * prezzate_evidenziate_ > prezzate_;
}

void RigheInVoci::avanti(RigaLetta r, std::size_t numero) {
    if (!r.capitolo) {
        if (!capitolo_titolo_.empty()) {
            r.capitolo = capitolo_titolo_;
            if (capitolo_ordine_) r.fonti.push_back({*capitolo_ordine_, RuoloFonte::capitolo});
        } else if (!capitolo_foglio_.empty()) {
            r.capitolo = capitolo_foglio_;
        }
    }
    // In a list of rows an item with a code waits for the rows that may continue it.
    if (m_.struttura == StrutturaRighe::righe && r.codice && ha_prezzo(r)) {
        rilascia_ultima();
        ultima_.emplace(std::move(r), numero);
        return;
    }
    rilascia_ultima();
    voci_.riga(std::move(r), numero);
}

void RigheInVoci::riga(RigaLetta r, std::size_t numero) {
    const bool prezzata = ha_prezzo(r) && (r.codice || !r.descrizione.empty());
    if (prezzata) {
        ++prezzate_;
        prezzate_evidenziate_ += r.evidenziata;
    }
    if (!sospese_.empty()) {
        sospese_.emplace_back(std::move(r), numero);
        if (prezzata || sospese_.size() > kRigheSospese) rilascia_sospese();
        return;
    }
    // Whether the sheet prints every row so is known only at the first row with a price.
    if (r.titolo && r.titolo_da_stile && !ha_prezzo(r) && prezzate_ == 0) {
        sospese_.emplace_back(std::move(r), numero);
        return;
    }
    elabora(std::move(r), numero);
}

void RigheInVoci::testa_a(RigaLetta& r) {
    const std::string chiave = r.codice ? chiave_codice(*r.codice) : std::string();
    const std::string padre = chiave_padre(chiave);
    const bool prezzata = ha_prezzo(r);
    // Codes that say nothing of the group an item stands in (none, "001", "12.01" under no row
    // "12"): the layout tells what the text above heads.
    const bool muti = !chiave_dice_gruppo(
        chiave, [&](std::string_view k) { return chiavi_viste_.contains(std::string(k)); });
    if (!testa_gruppo_) {
        // Written as a title over an item with a description of its own: the chapter of the
        // items below, not the start of their texts.
        if (muti && prezzata && titolo_di_gruppo(testa_) && voce_di_testo_proprio(r.descrizione)) {
            capitolo_titolo_ = std::move(testa_);
            capitolo_ordine_ = testa_ordine_;
            testa_.clear();
            return;
        }
        // The first coded row under the text tells its group: the code it stands under, or any.
        testa_gruppo_ = padre;
    } else {
        const bool altro_gruppo = !testa_gruppo_->empty() && !sotto_chiave(chiave, *testa_gruppo_);
        // A single item after an article's variants, with a text of its own: after variants
        // whose codes name their article, one of another article; where the codes say nothing,
        // one whose description stands alone after items that went on with the text.
        const bool voce_propria =
            prezzata && ((!testa_articolo_.empty() && padre != testa_articolo_ &&
                          !inizia_a_meta_frase(r.descrizione)) ||
                         (muti && testa_seguita_ && voce_di_testo_proprio(r.descrizione)));
        if (altro_gruppo || voce_propria) {
            testa_.clear();
            return;
        }
    }
    if (prezzata && !padre.empty()) testa_articolo_ = padre;
    if (prezzata && !voce_di_testo_proprio(r.descrizione)) testa_seguita_ = true;
    r.descrizione = unisci_testi(testa_, r.descrizione);
    r.fonti.push_back({testa_ordine_, RuoloFonte::testa});
}

void RigheInVoci::elabora(RigaLetta r, std::size_t numero) {
    const bool prezzata = ha_prezzo(r);
    // A fill or a style over the whole sheet marks nothing.
    if (r.titolo && r.titolo_da_stile && stile_ovunque()) r.titolo.reset();
    const std::string testo = !r.descrizione.empty() ? r.descrizione : r.titolo.value_or("");
    const bool segue_riga =
        !r.codice && !prezzata && !testo.empty() && sopra_prezzata_ && !senza_continuazione_ &&
        continua_riga_sopra(testo_sopra_, caratteri_testo(testo_sopra_), testo,
                            !chiavi_viste_.contains(chiave_padre(chiave_sopra_)));
    const Pezzo pezzo = r.codice || prezzata || testo.empty() || senza_continuazione_
                            ? Pezzo::no
                            : pezzo_di_testo(r, testo);
    const bool segue = segue_riga || pezzo == Pezzo::si;
    if (!dubbie_.empty()) {
        if (segue || (pezzo != Pezzo::no && dubbie_codice_)) {
            testo_sopra_ = testo;
            dubbie_.emplace_back(std::move(r), numero);
            return;
        }
        // The next coded row tells; any other row ends the text they continue. Rows held under
        // a row that names a code are that code's heading when the next code nests under it.
        if (dubbie_codice_ && !dubbie_codice_->empty())
            chiudi_dubbie(!r.codice || !sotto_chiave(chiave_codice(*r.codice), *dubbie_codice_));
        else if (dubbie_codice_)
            // A title where the codes go on to another group.
            chiudi_dubbie(!r.codice ||
                          chiave_padre(chiave_codice(*r.codice)) == chiave_padre(chiave_sopra_));
        else
            chiudi_dubbie(!r.codice ||
                          chiave_padre(chiave_codice(*r.codice)) == chiave_padre(chiave_sopra_));
    }
    // A row that names a code, or a title in mixed case, right under an item of a list cut into
    // pieces: the next coded row tells whether it heads the codes below (they nest under the code
    // it names, or go on to another group than the item's) or goes on with the item.
    if (pezzo == Pezzo::forse && ultima_) {
        testo_sopra_ = testo;
        dubbie_codice_ = apre_con_codice(testo)
                             ? chiave_codice(std::string_view(testo).substr(0, testo.find(' ')))
                             : std::string();
        dubbie_.emplace_back(std::move(r), numero);
        return;
    }
    if (pezzo == Pezzo::forse) sotto_codice_ = false;
    // A piece of the text of the article above, whose variants come below.
    if (pezzo == Pezzo::si && !ultima_ && trattenuta_) {
        trattenuta_->descrizione = unisci_testi(trattenuta_->descrizione, testo);
        trattenuta_->fonti.push_back({r.ordine, RuoloFonte::coda});
        articolo_testo_ = trattenuta_->descrizione;
        articolo_fonti_.push_back({r.ordine, RuoloFonte::coda});
        testo_sopra_ = testo;
        return;
    }
    // A row that goes on with the text of the item right above it belongs to that item.
    if (segue) {
        const bool a_meta = finisce_a_meta_frase(testo_sopra_);
        testo_sopra_ = testo;
        // Cut where a sentence may end: the next coded row tells.
        if (ultima_ && !a_meta && pezzo != Pezzo::si) {
            dubbie_.emplace_back(std::move(r), numero);
            return;
        }
        if (ultima_) {
            RigaLetta& voce = ultima_->first;
            voce.descrizione = unisci_testi(voce.descrizione, testo);
            voce.fonti.push_back({r.ordine, RuoloFonte::coda});
            return;
        }
        r.titolo.reset();
        r.segue_sopra = pezzo == Pezzo::si;
        rilascia();
        avanti(std::move(r), numero);
        return;
    }
    if (!testo.empty()) testo_sopra_ = testo;
    // A blank row, a title, a heading's text or an item without a code sets the rows below
    // apart from the coded row above.
    if (!r.codice) sotto_codice_ = false;
    if (r.codice) {
        sotto_codice_ = true;
        sopra_prezzata_ = prezzata;
        chiave_sopra_ = chiave_codice(*r.codice);
        chiavi_viste_.insert(chiave_sopra_);
    }
    if (r.titolo && !prezzata) {
        rilascia();
        articolo_codice_.reset();
        testa_.clear();
        capitolo_titolo_ = std::move(*r.titolo);
        capitolo_ordine_ = r.ordine;
        sopra_prezzata_ = false;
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
        if (!gerarchica) {
            r.descrizione = unisci_testi(articolo_testo_, r.descrizione);
            r.fonti.insert(r.fonti.end(), articolo_fonti_.begin(), articolo_fonti_.end());
        }
        if (per_righe && !testa_.empty()) testa_articolo_ = chiave_codice(*articolo_codice_);
        trattenuta_.reset();
        avanti(std::move(r), numero);
        return;
    }
    if (!r.codice) {
        rilascia();
        if (per_righe && !prezzata && !r.descrizione.empty()) {
            // A text right under another that no item took yet: the first, written as a title,
            // names the chapter of the items below both.
            if (!testa_.empty() && !testa_gruppo_ && titolo_di_gruppo(testa_)) {
                capitolo_titolo_ = std::move(testa_);
                capitolo_ordine_ = testa_ordine_;
            }
            // The text of the items below it, not an item.
            articolo_codice_.reset();
            testa_ = std::move(r.descrizione);
            testa_ordine_ = r.ordine;
            testa_gruppo_.reset();
            testa_articolo_.clear();
            testa_seguita_ = false;
            return;
        }
        // Items without a code take the text above them as coded ones do.
        if (per_righe && prezzata && !testa_.empty()) testa_a(r);
        avanti(std::move(r), numero);
        return;
    }
    rilascia();
    if (per_righe && !testa_.empty()) testa_a(r);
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
    articolo_fonti_ = r.fonti;
    if (gerarchica) {
        avanti(std::move(r), numero);
        return;
    }
    trattenuta_ = std::move(r);
    numero_trattenuta_ = numero;
}

void RigheInVoci::fine() {
    rilascia_sospese();
    chiudi_dubbie(true);
    rilascia();
    rilascia_ultima();
}
