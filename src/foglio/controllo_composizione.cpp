#include "foglio/controllo_composizione.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "foglio/struttura_prezzario.h"
#include "foglio/testi_a_pezzi.h"
#include "text/citazione.h"
#include "text/white_space.h"

namespace {

// What of a row's text is kept as an example.
constexpr std::size_t kEsempioRiga = 80;

// The items of one chapter named by a row, and those of them whose texts start mid-sentence:
// when they are half or more, the row was the text they lack.
struct CapitoloDaRiga {
    std::size_t voci = 0, a_meta = 0;
};

// A sign's items, counted once each, by their place among the items; its examples those of the
// first items in the list's order, whatever order they were found in.
struct VociSegnale {
    std::size_t voci = 0;
    std::vector<std::size_t> quali;  // the items, by their place among the items
    std::vector<std::pair<std::size_t, std::string>> esempi;  // an item's row, its example
    void aggiungi(std::size_t voce, std::size_t ordine, std::string esempio) {
        ++voci;
        quali.push_back(voce);
        if (std::ranges::any_of(esempi, [&](const auto& e) { return e.second == esempio; })) return;
        esempi.emplace_back(ordine, std::move(esempio));
        std::ranges::stable_sort(esempi, {}, &std::pair<std::size_t, std::string>::first);
        if (esempi.size() > kEsempiSegnale) esempi.pop_back();
    }
    std::vector<std::string> testi() && {
        std::vector<std::string> out;
        for (auto& [ordine, e] : esempi) out.push_back(std::move(e));
        return out;
    }
};

// Whether a row's text ends with `c`.
template <class Riga>
bool finisce_con(const Riga& r, char c) {
    const std::string_view t = trim_white_space(r.sopra_fine);
    return !t.empty() && t.back() == c;
}

// Whether two rows without a code read as labels of one kind: begun by the same word ("Con
// superficie liscia", "Con superficie splittata"), or both announcing the rows below them
// ("per murature verticali:", "per volte:").
template <class Riga>
bool stessa_forma(const Riga& a, const Riga& b) {
    const auto annuncia = [](const Riga& r) {
        const std::string_view t = trim_white_space(r.sopra_fine);
        return !t.empty() && t.back() == ':';
    };
    return parola_iniziale(a.inizio) == parola_iniziale(b.inizio) || (annuncia(a) && annuncia(b));
}

// Whether a key stands under `gruppo` by its segments ("1.01.2.a" under "1.01.2"), not as a
// variant written whole ("E01001a" under "E01001"), whose group no heading of its own reaches.
bool per_segmenti(std::string_view chiave, std::string_view gruppo) {
    return chiave.size() > gruppo.size() && chiave.starts_with(gruppo) &&
           chiave[gruppo.size()] == '.';
}

// Whether a chapter's text reads as an article's: it announces the rows below it, or stops
// mid-sentence.
bool capitolo_come_articolo(std::string_view testo) {
    const std::string_view t = trim_white_space(testo);
    if (t.empty()) return false;
    const char last = t.back();
    return last == ':' || last == ';' || last == ',' || finisce_a_meta_frase(t);
}

}  // namespace

void ControlloComposizione::intestazione(const std::vector<std::vector<std::string>>& celle) {
    righe_intestazione_.clear();
    for (std::size_t c = 0; c < celle.size(); ++c)
        for (const std::string& riga : celle[c]) {
            std::vector<std::string> parole;
            for (const std::string_view w : split_white_space(riga)) parole.emplace_back(w);
            if (!parole.empty()) righe_intestazione_.emplace_back(std::move(parole), c);
        }
}

// Whether a text holds a printed line of the header: one line of each of two of its cells or
// more, the cells left to right, at the text's start or end; of three cells or more anywhere. A
// header prints one line of a cell on each of its lines, so two lines of one cell side by side
// ("mano d'opera" of "% incidenza / mano / d'opera") are a text's own words.
bool ControlloComposizione::riga_di_intestazione(std::string_view testo) const {
    if (righe_intestazione_.empty()) return false;
    const std::vector<std::string_view> parole = split_white_space(testo);
    // From word `da`, after a line of cell `dopo` (or none), `celle` cells matched so far.
    const auto cerca = [&](const auto& self, std::size_t inizio, std::size_t da,
                           std::optional<std::size_t> dopo, std::size_t celle) -> bool {
        if (celle >= 3 || (celle >= 2 && (inizio == 0 || da == parole.size()))) return true;
        for (const auto& [righe, cella] : righe_intestazione_) {
            if ((dopo && cella <= *dopo) || da + righe.size() > parole.size()) continue;
            if (!std::equal(righe.begin(), righe.end(), parole.begin() + static_cast<long>(da)))
                continue;
            if (self(self, inizio, da + righe.size(), cella, celle + 1)) return true;
        }
        return false;
    };
    for (std::size_t i = 0; i < parole.size(); ++i)
        if (cerca(cerca, i, i, std::nullopt, 0)) return true;
    return false;
}

void ControlloComposizione::riga(const RigaStruttura& r) {
    const std::string_view testo = trim_white_space(r.testo);
    pezzi_.riga(r.codice.has_value(), r.prezzata, testo,
                !r.codice && !testo.empty() && scritto_in_maiuscole(testo));
    if (!r.codice && testo.empty()) {
        if (!righe_.empty() && !r.prezzata) righe_.back().vuota_sotto = true;
        return;
    }
    Riga x;
    x.ordine = r.ordine;
    if (r.codice) x.chiave = chiave_codice(*r.codice);
    x.prezzata = r.prezzata;
    x.meta_inizio = inizia_a_meta_frase(testo);
    x.inizio = testo.substr(0, std::min(testo.size(), kInizioTenuto));
    x.caratteri = caratteri_testo(testo);
    std::size_t da = testo.size() > kFineTenutaRiga ? testo.size() - kFineTenutaRiga : 0;
    // Not inside a character.
    while (da > 0 && da < testo.size() && (static_cast<unsigned char>(testo[da]) & 0xC0) == 0x80)
        ++da;
    x.sopra_fine = testo.substr(da);
    if (!r.codice) {
        x.esempio = cita(testo, kEsempioRiga);
        x.titolo = titolo_di_gruppo(testo);
        x.maiuscole = x.titolo && scritto_in_maiuscole(testo);
        x.impronta = std::hash<std::string_view>{}(testo);
    }
    x.testo_proprio = voce_di_testo_proprio(testo);
    x.errore = !r.codice && valore_errore_foglio(testo);
    // Only items are held against the texts of their group.
    if (r.codice && r.prezzata) x.forma = impronta_confronto(testo);
    x.a_parte = r.a_parte && !r.codice;
    if (!r.codice) {
        x.nota = apre_nota(testo);
        const std::string_view sopra =
            righe_.empty() ? std::string_view() : std::string_view(righe_.back().sopra_fine);
        x.puo_intestare = puo_intestare(testo, sopra, false);
        x.solo_codice = puo_intestare(testo, sopra, true);
        if (apre_con_codice(testo)) x.nomina = chiave_codice(testo.substr(0, testo.find(' ')));
    }
    x.intestazione = riga_di_intestazione(testo);
    righe_.push_back(std::move(x));
}

void ControlloComposizione::righe_attese(std::size_t righe) {
    // A hint only: a sheet that says more rows than any list holds makes no room for them.
    constexpr std::size_t kRigheRiservate = std::size_t{1} << 18;
    righe_.reserve(righe_.size() + std::min(righe, kRigheRiservate));
    voci_.reserve(voci_.size() + std::min(righe, kRigheRiservate));
}

void ControlloComposizione::voce(VoceFonti v) {
    // A row an item not stored took is no text dropped: the item is named as not valid.
    for (const FonteTesto& f : v.fonti) prese_.insert(f.ordine);
    if (!v.valida) return;
    Voce x;
    x.ordine = v.ordine;
    if (v.codice) {
        x.chiave = chiave_codice(*v.codice);
        x.codice = std::string(*v.codice);
    }
    if (v.capitolo) {
        // Items of one chapter follow each other: the last name is the likely one.
        if (capitoli_.empty() || capitoli_.back() != *v.capitolo)
            capitoli_.emplace_back(*v.capitolo);
        x.capitolo = capitoli_.size() - 1;
    }
    x.fonti = std::move(v.fonti);
    x.a_meta = inizia_a_meta_frase(v.inizio);
    voci_.push_back(std::move(x));
}

std::vector<SegnaleImport> ControlloComposizione::segnali() {
    // Readers hand the rows in order; only one that does not pays for the sort.
    if (!std::ranges::is_sorted(righe_, {}, &Riga::ordine))
        std::ranges::stable_sort(righe_, {}, &Riga::ordine);
    std::unordered_map<std::size_t, std::size_t> per_ordine;
    // The keys as the rows hold them (the rows stay in place from here on): no copy of each.
    std::unordered_set<std::string_view> chiavi, prezzate;
    // Sized once: a long list is not rehashed row by row.
    per_ordine.reserve(righe_.size());
    chiavi.reserve(righe_.size());
    prezzate.reserve(righe_.size());
    for (std::size_t i = 0; i < righe_.size(); ++i) {
        per_ordine.emplace(righe_[i].ordine, i);
        if (righe_[i].chiave.empty()) continue;
        chiavi.insert(righe_[i].chiave);
        if (righe_[i].prezzata) prezzate.insert(righe_[i].chiave);
    }
    // The rows some item ends with: a row continuing an item that heads others is their text.
    std::unordered_set<std::size_t> righe_in_coda;
    for (const Voce& v : voci_)
        for (const FonteTesto& f : v.fonti)
            if (f.ruolo == RuoloFonte::coda) righe_in_coda.insert(f.ordine);
    // The code a key stands under, past the items with a price whose codes only seem to head it
    // ("3.03.7.d.1" after "3.03.7.z" stands under "3.03.7", not under the item "3.03.7.d").
    const auto padre_di = [&](std::string_view chiave) {
        std::string padre = chiave_padre(chiave);
        while (!padre.empty() && prezzate.contains(padre)) padre = chiave_padre(padre);
        return padre;
    };
    // The coded rows around each row.
    const std::size_t nessuna = righe_.size();
    std::vector<std::size_t> sopra(righe_.size(), nessuna), sotto(righe_.size(), nessuna);
    for (std::size_t i = 0, ultima = nessuna; i < righe_.size(); ++i) {
        sopra[i] = ultima;
        if (!righe_[i].chiave.empty()) ultima = i;
    }
    for (std::size_t i = righe_.size(), prossima = nessuna; i-- > 0;) {
        sotto[i] = prossima;
        if (!righe_[i].chiave.empty()) prossima = i;
    }
    // The group a row without a code heads, by the codes around it.
    const auto gruppo = [&](std::size_t i) -> std::string {
        if (sotto[i] == nessuna) return {};
        const Riga& n = righe_[sotto[i]];
        const std::string padre = padre_di(n.chiave);
        if (sopra[i] != nessuna) {
            const Riga& p = righe_[sopra[i]];
            if (!p.prezzata && n.chiave != p.chiave && sotto_chiave(n.chiave, p.chiave)) {
                if (!n.prezzata || padre == p.chiave || chiavi.contains(padre)) return p.chiave;
                return padre;
            }
        }
        return padre;
    };
    // The headings whose first item stands right under them, no row between: no label heads
    // their items' groups.
    // The items that repeat the text of an item of their group above them: a second series,
    // which the row above it labels.
    // And those whose first item a row between them heads: labelled.
    std::unordered_set<std::string> senza_etichette, etichettati, con_prima;
    std::vector<bool> ripete(righe_.size(), false);
    {
        std::unordered_map<std::string, std::unordered_set<std::size_t>> testi;
        for (std::size_t i = 0; i < righe_.size(); ++i) {
            const Riga& r = righe_[i];
            if (r.chiave.empty() || !r.prezzata) continue;
            const std::string padre = chiave_padre(r.chiave);
            if (padre.empty() || !chiavi.contains(padre) || !per_segmenti(r.chiave, padre))
                continue;
            ripete[i] = !testi[padre].insert(r.forma).second;
            if (i == 0 || !con_prima.insert(padre).second) continue;
            if (righe_[i - 1].chiave == padre)
                senza_etichette.insert(padre);
            else if (righe_[i - 1].chiave.empty() && sopra[i - 1] != nessuna &&
                     righe_[sopra[i - 1]].chiave == padre)
                etichettati.insert(padre);
        }
    }
    // Whether a row without a code continues the text of an item right above it (once a row).
    std::unordered_map<std::size_t, bool> continuazioni_note;
    // The rows without a code right under a coded row: no blank row between, only rows without
    // a code that are no title in capitals.
    std::vector<bool> attaccata(righe_.size(), false);
    for (std::size_t i = 1; i < righe_.size(); ++i)
        attaccata[i] = righe_[i].chiave.empty() && !righe_[i].maiuscole && sopra[i] != nessuna &&
                       !righe_[i - 1].vuota_sotto && (i - 1 == sopra[i] || attaccata[i - 1]);
    // Judged over the whole list: the rows right under the items are pieces of their texts; and
    // a list that writes its titles in capitals writes none in mixed case.
    const bool a_pezzi = pezzi_.a_pezzi();
    const bool titoli_in_maiuscole =
        std::ranges::any_of(righe_, [](const Riga& r) { return r.maiuscole; });
    const auto continuazione_di = [&](std::size_t i) {
        if (i == 0 || sopra[i] == nessuna || !righe_[sopra[i]].prezzata) return false;
        // A note on the item right above it, or a piece of its text where the list is cut into
        // pieces (unless the row may head the items below: the codes are held against it then).
        if (attaccata[i] && righe_[i].nota) return true;
        if (attaccata[i] && a_pezzi) {
            const Riga& r = righe_[i];
            if (!(titoli_in_maiuscole ? r.solo_codice : r.puo_intestare)) return true;
            // A row that may head the items below does when the next coded row nests under the
            // code it names, or, a title, stands in another group than the item above it.
            const std::string& prossima =
                sotto[i] == nessuna ? std::string() : righe_[sotto[i]].chiave;
            if (!r.nomina.empty()) return !sotto_chiave(prossima, r.nomina);
            return sotto[i] == nessuna ||
                   chiave_padre(prossima) == chiave_padre(righe_[sopra[i]].chiave);
        }
        const std::string padre = chiave_padre(righe_[sopra[i]].chiave);
        const bool muti = padre.empty() || !chiavi.contains(padre);
        // Where the codes nest, rows under an item label no item: between two items of a group
        // whose first item no label heads (unless the row announces the item right below it,
        // "per volte:"), or with no item of the group below them (an article, or a heading,
        // next), unless they read as a title.
        if (!muti) {
            const Riga* n = sotto[i] == nessuna ? nullptr : &righe_[sotto[i]];
            const bool annuncio = sotto[i] == i + 1 && finisce_con(righe_[i], ':');
            const bool sorella_nuova =
                n && n->prezzata && chiave_padre(n->chiave) == padre && !ripete[sotto[i]];
            if (senza_etichette.contains(padre) && sorella_nuova && !annuncio && !righe_[i].titolo)
                return true;
            // An item of another group whose level no row names takes the rows above it as
            // that level's text, unless they start mid-sentence.
            const std::string gruppo_sopra = padre_di(righe_[sopra[i]].chiave);
            const bool annidata = chiavi.contains(gruppo_sopra) &&
                                  per_segmenti(righe_[sopra[i]].chiave, gruppo_sopra);
            const bool livello = n && n->prezzata && !sotto_chiave(n->chiave, gruppo_sopra) &&
                                 !chiavi.contains(padre_di(n->chiave)) &&
                                 !righe_[sopra[i] + 1].meta_inizio;
            if (n && annidata && !righe_[i].titolo &&
                (!n->prezzata || (!sotto_chiave(n->chiave, gruppo_sopra) && !livello)))
                return true;
            // Right under the item, set apart from the next code by a blank row after them (and
            // by none above them).
            if (n && annidata && !livello && !righe_[sopra[i]].vuota_sotto &&
                righe_[sotto[i] - 1].vuota_sotto &&
                std::all_of(righe_.begin() + static_cast<std::ptrdiff_t>(sopra[i]) + 1,
                            righe_.begin() + static_cast<std::ptrdiff_t>(sotto[i]) - 1,
                            [](const Riga& r) { return !r.vuota_sotto; }))
                return true;
        }
        const auto segue = [&](std::size_t j) {
            const Riga& q = righe_[j - 1];
            return righe_[j].chiave.empty() &&
                   continua_riga_sopra(q.sopra_fine, q.caratteri, righe_[j].inizio, muti);
        };
        if (!segue(i)) return false;
        if (finisce_a_meta_frase(righe_[i - 1].sopra_fine)) return true;
        // Cut where a sentence may end: the row after the rows going on tells. An item of another
        // group makes them its heading; anything else the end of the text above.
        std::size_t k = i + 1;
        while (k < righe_.size() && segue(k)) ++k;
        if (k == righe_.size() || righe_[k].chiave.empty()) return true;
        return chiave_padre(righe_[k].chiave) == padre;
    };
    const auto continuazione = [&](std::size_t i) {
        const auto it = continuazioni_note.find(i);
        if (it != continuazioni_note.end()) return it->second;
        return continuazioni_note.emplace(i, continuazione_di(i)).first->second;
    };

    // The whole texts of the chapters, and the rows that name one: a row's text is either a
    // chapter's or a part of its items' texts, never both.
    std::unordered_set<std::size_t> impronte_capitoli, righe_capitolo;
    for (const std::string& c : capitoli_)
        impronte_capitoli.insert(std::hash<std::string_view>{}(trim_white_space(c)));
    for (const Voce& v : voci_)
        for (const FonteTesto& f : v.fonti)
            if (f.ruolo == RuoloFonte::capitolo) righe_capitolo.insert(f.ordine);

    // Whether a row without a code goes on with the item above it, as a list's entry under an
    // item whose text opens one ("Sono compresi:", "a) la demolizione …") or as a sentence cut.
    const auto segue_voce = [&](std::size_t i) {
        if (continuazione(i) || inizia_elenco(righe_[i].inizio)) return true;
        const std::string_view sopra =
            i > 0 ? trim_white_space(righe_[i - 1].sopra_fine) : std::string_view();
        return !sopra.empty() && sopra.back() == ':';
    };
    // For each row, the last row without a code up to it that stands after an item and does not
    // go on with it: a heading of the items below it, which ends the reach of any heading of
    // its kind above it.
    std::vector<std::size_t> ultima_testa(righe_.size(), nessuna);
    for (std::size_t i = 0, ultima = nessuna; i < righe_.size(); ++i) {
        const Riga& r = righe_[i];
        if (r.chiave.empty() && sopra[i] != nessuna && !segue_voce(i)) ultima = i;
        ultima_testa[i] = ultima;
    }

    VociSegnale altro_gruppo, in_coda, capitolo_sopra, come_articolo, continuazioni,
        titolo_in_testa;
    // The rows going on with an item above that an item below opens with, and the items counted
    // for it: the item above lacks its end.
    std::vector<std::size_t> righe_continuate;
    std::vector<bool> con_continuazione(voci_.size(), false);
    // The rows announcing the rows below them kept at an item's end: the items right below them
    // without a text of their own lack them.
    std::vector<std::size_t> annunci_in_coda;
    // The items glued under each row written as a title, and the rows of which one such item
    // has a description of its own; the items with a title glued before them, and its row.
    std::unordered_map<std::size_t, std::vector<std::size_t>> voci_di_titolo;
    std::unordered_set<std::size_t> titoli_propri;
    std::vector<std::optional<std::size_t>> titolo_sopra(voci_.size());
    std::unordered_map<std::size_t, CapitoloDaRiga> capitoli_righe;  // by the row's place
    // For a row the codes give no group: the article of the variants that took its text.
    std::unordered_map<std::size_t, std::string> articolo_testa;
    std::vector<std::pair<std::size_t, std::size_t>> voci_capitolo;  // item, row
    // The titles in capitals glued at an item's end, each with that item: the items below them
    // that keep its chapter lack the title as theirs.
    std::vector<std::pair<std::size_t, std::size_t>> titoli_in_coda;  // row, item
    for (std::size_t k = 0; k < voci_.size(); ++k) {
        const Voce& v = voci_[k];
        bool altro = false, coda = false, continua = false, titolo = false;
        std::string esempio_continua;
        std::size_t riga_titolo = 0;
        const auto propria = per_ordine.find(v.ordine);
        const bool muti_voce =
            !chiave_dice_gruppo(v.chiave, [&](std::string_view k) { return chiavi.contains(k); });
        for (const FonteTesto& f : v.fonti) {
            const auto it = per_ordine.find(f.ordine);
            if (it == per_ordine.end()) continue;
            const std::size_t i = it->second;
            if (!righe_[i].chiave.empty()) continue;
            const bool coda_prima = coda;
            switch (f.ruolo) {
                case RuoloFonte::testa: {
                    const std::string g = gruppo(i);
                    if (!v.chiave.empty() && !g.empty() && !sotto_chiave(v.chiave, g)) altro = true;
                    // A heading reaches the items below it up to the next heading of its kind:
                    // one of the same group between it and the item, after an item of its
                    // own, that the item does not take.
                    // Taken with that heading, a row right above the first item of a group
                    // that reads as it does labelled only that group.
                    if (propria != per_ordine.end() && propria->second > 0) {
                        const std::size_t j = ultima_testa[propria->second - 1];
                        if (j != nessuna && j > i && sotto[i] < j && gruppo(j) == g &&
                            (std::ranges::none_of(v.fonti,
                                                  [&](const FonteTesto& x) {
                                                      return x.ordine == righe_[j].ordine;
                                                  }) ||
                             (sotto[i] == i + 1 && stessa_forma(righe_[i], righe_[j]))))
                            altro = true;
                    }
                    // A chapter's text glued before an item; a title glued before items of which
                    // one has a description of its own, where the codes do not say the row
                    // heads them (the row's items are told once all are seen). A row continuing
                    // the item above is named as such.
                    const bool muti = !chiave_dice_gruppo(
                        v.chiave, [&](std::string_view k) { return chiavi.contains(k); });
                    const bool di_capitolo = righe_capitolo.contains(f.ordine) ||
                                             impronte_capitoli.contains(righe_[i].impronta);
                    const bool prezzata =
                        propria != per_ordine.end() && righe_[propria->second].prezzata;
                    if (!continuazione(i)) {
                        if (di_capitolo) {
                            if (!titolo) riga_titolo = i;
                            titolo = true;
                        } else if (muti && righe_[i].titolo && prezzata) {
                            voci_di_titolo[i].push_back(k);
                            if (righe_[propria->second].testo_proprio) titoli_propri.insert(i);
                        }
                    }
                    if (g.empty() && !v.chiave.empty() && propria != per_ordine.end() &&
                        righe_[propria->second].prezzata) {
                        const std::string padre = padre_di(v.chiave);
                        std::string& articolo = articolo_testa[i];
                        if (!articolo.empty() && padre != articolo &&
                            !righe_[propria->second].meta_inizio)
                            altro = true;
                        else if (!padre.empty())
                            articolo = padre;
                    }
                    // Where the codes say nothing, a row that ends a sentence (".") right
                    // between an item and the next, whose own text stands alone, goes on with
                    // the item above: no heading is needed over a text of its own.
                    const bool chiude_sopra =
                        muti && prezzata && i + 1 == propria->second && i > 0 &&
                        sopra[i] == i - 1 && righe_[i - 1].prezzata &&
                        righe_[propria->second].testo_proprio && finisce_con(righe_[i], '.');
                    if ((chiude_sopra || continuazione(i)) && !righe_in_coda.contains(f.ordine)) {
                        continua = true;
                        righe_continuate.push_back(i);
                        if (esempio_continua.empty()) esempio_continua = righe_[i].esempio;
                    }
                    break;
                }
                case RuoloFonte::coda: {
                    if (v.chiave.empty() || sotto[i] == nessuna) break;
                    // A piece of a list cut into pieces ends its item, whatever it announces.
                    if (a_pezzi && continuazione(i)) break;
                    // Where the codes say nothing of the item's group, a row announcing the rows
                    // below it (":") right above the next item is that item's heading, whatever
                    // the text above it ends with.
                    if (muti_voce && sotto[i] == i + 1 && righe_[i + 1].prezzata &&
                        finisce_con(righe_[i], ':')) {
                        coda = true;
                        annunci_in_coda.push_back(i);
                        break;
                    }
                    if (continuazione(i)) break;
                    // Printed apart and not going on with the item's text: the heading of the
                    // items below, whatever the codes say.
                    if (righe_[i].a_parte) {
                        coda = !segue_voce(i);
                        break;
                    }
                    const Riga& n = righe_[sotto[i]];
                    // A row alone right between the item and the next of its group, in a group
                    // labelled from its first item, or over an item that repeats the text of one
                    // above it (a second series): that item's label, glued at this one's end.
                    if (n.prezzata && sotto[i] == i + 1 && sopra[i] + 1 == i &&
                        chiave_padre(n.chiave) == chiave_padre(v.chiave) &&
                        righe_[i].caratteri <= kCaratteriEtichetta &&
                        sembra_etichetta(righe_[i].sopra_fine) && !segue_voce(i) &&
                        (ripete[sotto[i]] || etichettati.contains(chiave_padre(v.chiave)))) {
                        coda = true;
                        break;
                    }
                    const std::string padre = padre_di(n.chiave);
                    if (n.prezzata && !padre.empty() && !chiavi.contains(padre) &&
                        !sotto_chiave(v.chiave, padre))
                        coda = true;
                    break;
                }
                case RuoloFonte::capitolo: {
                    if (continuazione(i) && !righe_in_coda.contains(f.ordine)) {
                        continua = true;
                        if (esempio_continua.empty()) esempio_continua = righe_[i].esempio;
                    }
                    CapitoloDaRiga& c = capitoli_righe[i];
                    ++c.voci;
                    c.a_meta += v.a_meta;
                    voci_capitolo.emplace_back(k, i);
                    break;
                }
            }
            if (f.ruolo == RuoloFonte::coda && coda && !coda_prima && righe_[i].maiuscole)
                titoli_in_coda.emplace_back(i, k);
        }
        const std::string esempio = v.codice.empty() ? std::string() : v.codice;
        if (altro) altro_gruppo.aggiungi(k, v.ordine, esempio);
        if (coda) in_coda.aggiungi(k, v.ordine, esempio);
        if (continua) {
            continuazioni.aggiungi(k, v.ordine, esempio_continua);
            con_continuazione[k] = true;
        }
        if (titolo) titolo_sopra[k] = riga_titolo;
    }
    {
        std::unordered_map<std::size_t, std::size_t> voce_di_riga;
        voce_di_riga.reserve(voci_.size());
        for (std::size_t k = 0; k < voci_.size(); ++k) voce_di_riga.emplace(voci_[k].ordine, k);
        for (const std::size_t i : righe_continuate) {
            if (sopra[i] == nessuna) continue;
            const auto it = voce_di_riga.find(righe_[sopra[i]].ordine);
            if (it == voce_di_riga.end() || con_continuazione[it->second]) continue;
            con_continuazione[it->second] = true;
            continuazioni.aggiungi(it->second, voci_[it->second].ordine, righe_[i].esempio);
        }
        for (const std::size_t i : annunci_in_coda)
            for (std::size_t j = i + 1; j < righe_.size() && !righe_[j].chiave.empty() &&
                                        righe_[j].prezzata && !righe_[j].testo_proprio;
                 ++j)
                if (const auto it = voce_di_riga.find(righe_[j].ordine); it != voce_di_riga.end())
                    in_coda.aggiungi(it->second, voci_[it->second].ordine,
                                     voci_[it->second].codice);
        // Below a title in capitals glued at an item's end, up to the next chapter (a title in
        // capitals, a coded row without a price, an item of another chapter), the items that keep
        // the chapter of the item above the title: stored with a chapter not theirs, each counted
        // once however many titles above it were glued.
        const auto capitolo_di = [&](std::size_t k) -> std::optional<std::string_view> {
            if (!voci_[k].capitolo) return std::nullopt;
            return trim_white_space(capitoli_[*voci_[k].capitolo]);
        };
        std::vector<bool> contate(voci_.size(), false);
        std::ranges::sort(titoli_in_coda);
        for (const auto& [i, sopra_titolo] : titoli_in_coda) {
            const std::optional<std::string_view> vecchio = capitolo_di(sopra_titolo);
            for (std::size_t j = i + 1; j < righe_.size(); ++j) {
                const Riga& r = righe_[j];
                if (!r.prezzata && (!r.chiave.empty() || r.maiuscole)) break;
                const auto it = voce_di_riga.find(r.ordine);
                if (it == voce_di_riga.end()) continue;
                if (capitolo_di(it->second) != vecchio) break;
                if (contate[it->second]) continue;
                contate[it->second] = true;
                capitolo_sopra.aggiungi(it->second, voci_[it->second].ordine,
                                        voci_[it->second].codice);
            }
        }
    }
    for (const std::size_t i : titoli_propri)
        for (const std::size_t k : voci_di_titolo[i])
            if (!titolo_sopra[k]) titolo_sopra[k] = i;
    for (std::size_t k = 0; k < voci_.size(); ++k)
        if (titolo_sopra[k])
            titolo_in_testa.aggiungi(
                k, voci_[k].ordine,
                voci_[k].codice.empty() ? righe_[*titolo_sopra[k]].esempio : voci_[k].codice);
    // Chapters that are articles' texts: told by their own text, or by items that lack the
    // start of theirs.
    for (const auto& [k, i] : voci_capitolo) {
        const Voce& v = voci_[k];
        const CapitoloDaRiga& c = capitoli_righe[i];
        if (!v.capitolo) continue;
        const std::string& nome = capitoli_[*v.capitolo];
        // Items lacking their article's text under a title written as one are another fault.
        if (capitolo_come_articolo(nome) ||
            (c.a_meta > 0 && 2 * c.a_meta >= c.voci && !sembra_titolo(nome)))
            come_articolo.aggiungi(k, v.ordine, righe_[i].esempio);
    }

    // A row without a code that no item took, in any part, right under an item with a price: its
    // text is lost where the item stops mid-sentence, or where the row reads as no title (a title
    // over a coded chapter names nothing of its own). The item above lacks its end.
    // A spreadsheet's error value ("#NOME?") is no text of an item: it is named wherever it
    // stands under an item, with that item, once for each item.
    VociSegnale scartate;
    {
        std::unordered_map<std::size_t, const Voce*> voce_di_riga;
        voce_di_riga.reserve(voci_.size());
        for (const Voce& v : voci_) voce_di_riga.emplace(v.ordine, &v);
        std::unordered_set<std::size_t> contate;
        for (std::size_t i = 1; i < righe_.size(); ++i) {
            const Riga& r = righe_[i];
            if (r.errore && !prese_.contains(r.ordine) && sopra[i] != nessuna &&
                righe_[sopra[i]].prezzata) {
                const auto it = voce_di_riga.find(righe_[sopra[i]].ordine);
                if (it != voce_di_riga.end() && contate.insert(sopra[i]).second)
                    scartate.aggiungi(static_cast<std::size_t>(it->second - voci_.data()),
                                      it->second->ordine,
                                      it->second->codice.empty() ? r.esempio : it->second->codice);
                continue;
            }
            // The row right above it: the item, or rows the item took that go on from it.
            const Riga& q = righe_[i - 1];
            const bool dopo_prese =
                q.chiave.empty() && attaccata[i] && righe_[sopra[i]].prezzata &&
                std::all_of(righe_.begin() + static_cast<std::ptrdiff_t>(sopra[i]) + 1,
                            righe_.begin() + static_cast<std::ptrdiff_t>(i),
                            [&](const Riga& x) { return prese_.contains(x.ordine); });
            // A row with a price is an item of its own, or a total that is none.
            if (!r.chiave.empty() || r.prezzata || prese_.contains(r.ordine) ||
                voce_di_riga.contains(r.ordine) ||
                ((q.chiave.empty() || !q.prezzata) && !dopo_prese))
                continue;
            if (r.titolo && !finisce_a_meta_frase(q.sopra_fine)) continue;
            const Riga& p = q.chiave.empty() ? righe_[sopra[i]] : q;
            if (!contate.insert(q.chiave.empty() ? sopra[i] : i - 1).second) continue;
            const auto it = voce_di_riga.find(p.ordine);
            scartate.aggiungi(
                it != voce_di_riga.end() ? static_cast<std::size_t>(it->second - voci_.data())
                                         : voci_.size(),
                p.ordine,
                it != voce_di_riga.end() && !it->second->codice.empty() ? it->second->codice
                                                                        : r.esempio);
        }
    }

    // The items that took a row holding a line of the table's header, in their own text or
    // another's.
    VociSegnale con_intestazione;
    for (std::size_t k = 0; k < voci_.size(); ++k) {
        const Voce& v = voci_[k];
        const auto presa = [&](std::size_t ordine) {
            const auto it = per_ordine.find(ordine);
            return it != per_ordine.end() && righe_[it->second].intestazione;
        };
        if (presa(v.ordine) ||
            std::ranges::any_of(v.fonti, [&](const FonteTesto& f) { return presa(f.ordine); }))
            con_intestazione.aggiungi(k, v.ordine, v.codice);
    }

    // Apart from the signs, the items the list leaves in doubt: those whose text opens with a row
    // right under an item with a price while the next coded row, of the same group, carries a
    // text of its own, and
    // the item above, which the other reading gives that row to. Where the signs name fewer
    // items than that, the list is not read silently.
    std::vector<std::pair<std::size_t, std::size_t>> dubbie;  // row, item
    {
        std::unordered_map<std::size_t, std::size_t> voce_di_riga;
        voce_di_riga.reserve(voci_.size());
        for (std::size_t k = 0; k < voci_.size(); ++k) voce_di_riga.emplace(voci_[k].ordine, k);
        std::unordered_set<std::size_t> viste;
        const auto dubbia = [&](std::size_t k) {
            if (viste.insert(k).second) dubbie.emplace_back(voci_[k].ordine, k);
        };
        for (std::size_t k = 0; k < voci_.size(); ++k)
            for (const FonteTesto& f : voci_[k].fonti) {
                if (f.ruolo != RuoloFonte::testa) continue;
                const auto it = per_ordine.find(f.ordine);
                if (it == per_ordine.end()) continue;
                const std::size_t i = it->second;
                // Where the codes go on to another group, the row heads it: no doubt; nor where
                // it announces the rows below it (":") or the next item repeats the text of one
                // of its group above it (a second series, which the row labels).
                if (!attaccata[i] || !righe_[sopra[i]].prezzata || sotto[i] == nessuna ||
                    !righe_[sotto[i]].testo_proprio || ripete[sotto[i]] ||
                    finisce_con(righe_[i], ':') ||
                    chiave_padre(righe_[sotto[i]].chiave) != chiave_padre(righe_[sopra[i]].chiave))
                    continue;
                dubbia(k);
                const auto sopra_voce = voce_di_riga.find(righe_[sopra[i]].ordine);
                if (sopra_voce != voce_di_riga.end()) dubbia(sopra_voce->second);
            }
        std::ranges::sort(dubbie);
    }
    std::unordered_set<std::size_t> nominate;
    for (const VociSegnale* c : {&altro_gruppo, &in_coda, &capitolo_sopra, &come_articolo,
                                 &continuazioni, &titolo_in_testa, &scartate, &con_intestazione})
        nominate.insert(c->quali.begin(), c->quali.end());
    nominate.erase(voci_.size());  // a row dropped under no item names none
    VociSegnale in_dubbio;
    if (nominate.size() < dubbie.size())
        for (const auto& [ordine, k] : dubbie)
            in_dubbio.aggiungi(
                k, ordine,
                voci_[k].codice.empty() ? righe_[per_ordine.at(ordine)].esempio : voci_[k].codice);

    std::vector<SegnaleImport> out;
    const auto segnale = [&](const char* chiave, VociSegnale& c) {
        if (c.voci == 0) return;
        out.push_back({chiave, c.voci, std::move(c).testi()});
    };
    segnale("testoAltroGruppo", altro_gruppo);
    segnale("intestazioneInCoda", in_coda);
    segnale("capitoloSopraTitolo", capitolo_sopra);
    segnale("capitoloArticolo", come_articolo);
    segnale("continuazioneTitolo", continuazioni);
    segnale("titoloInTesta", titolo_in_testa);
    segnale("rigaScartata", scartate);
    segnale("intestazioneNelTesto", con_intestazione);
    segnale("composizioneDubbia", in_dubbio);
    return out;
}

std::vector<SegnaleImport> controlla_composizione(
    const std::vector<RigaStruttura>& righe, const std::vector<VoceFonti>& voci,
    const std::vector<std::vector<std::string>>& intestazione) {
    ControlloComposizione c;
    c.intestazione(intestazione);
    for (const RigaStruttura& r : righe) c.riga(r);
    for (const VoceFonti& v : voci) c.voce(v);
    return c.segnali();
}
