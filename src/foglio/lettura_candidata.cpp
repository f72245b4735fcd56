#include "foglio/lettura_candidata.h"

#include <algorithm>
#include <utility>

#include "foglio/struttura_prezzario.h"
#include "importi/importi.h"
#include "text/white_space.h"

namespace {

// A cell's text, trimmed, as a view: into the row for a text, into `numero` for a number.
std::string_view testo_in(const RigaFoglio& row, std::optional<std::size_t> column,
                          std::string& numero) {
    if (!column || *column >= row.size()) return {};
    const CellaFoglio& cell = row[*column];
    if (const auto* text = std::get_if<std::string>(&cell)) return trim_white_space(*text);
    if (std::holds_alternative<std::monostate>(cell)) return {};
    numero = testo_cella(cell);
    return numero;
}

// Whether `parse_prezzo` reads the text. The usual figure ("€ 1 826,34", "8.28") is told at
// once: digits, blanks and currency signs, one decimal mark at most and the other mark's groups,
// no more digits than a price may have; anything else is asked of `parse_prezzo`.
bool prezzo_leggibile(std::string_view text, std::string_view decimal) {
    const char segno = decimal == "," ? ',' : '.';
    std::size_t cifre = 0, segni = 0;
    for (const char c : text) {
        if (c >= '0' && c <= '9')
            ++cifre;
        else if (c == segno)
            ++segni;
        else if (c != '.' && c != ',' && c != ' ' && c != '$' && c != '%')
            return parse_prezzo(text, decimal).has_value();
    }
    if (cifre == 0 || cifre > 15 || segni > 1) return parse_prezzo(text, decimal).has_value();
    return true;
}

// Whether the key `chiave` is headed by `capo`: it goes on from it after a segment's end.
bool estende(std::string_view chiave, std::string_view capo) {
    return chiave.size() > capo.size() && chiave.starts_with(capo) && chiave[capo.size()] == '.';
}

}  // namespace

LetturaCandidata::LetturaCandidata(ColumnMapping mapping) : m_(std::move(mapping)) {
    if (m_.struttura == StrutturaRighe::gerarchica && m_.col_codice) livelli_.emplace();
    colonne_codice_ = colonne_campo(m_.colonne_codice, m_.col_codice);
    colonne_descrizione_ = colonne_campo(m_.colonne_descrizione, m_.col_descrizione);
}

namespace {

// Whether a row holds one text alone, a title, and nothing else.
bool riga_titolo(const RigaFoglio& row) {
    return titolo_di(row).has_value();
}

}  // namespace

LetturaCandidata::Campi LetturaCandidata::campi(const RigaFoglio& row) {
    Campi c;
    if (colonne_codice_.size() > 1) {
        codice_unito_.clear();
        for (const std::size_t col : colonne_codice_) {
            const std::string_view t = testo_in(row, col, codice_numero_);
            if (t.empty()) continue;
            if (!codice_unito_.empty()) codice_unito_ += m_.separatore_codice;
            codice_unito_ += t;
        }
        c.codice = codice_unito_;
    } else {
        c.codice = testo_in(row, m_.col_codice, codice_numero_);
    }
    // Only whether there is a description counts: the first of its columns that has one.
    for (const std::size_t col : colonne_descrizione_) {
        c.descrizione = testo_in(row, col, descrizione_numero_);
        if (!c.descrizione.empty()) break;
    }
    c.um = m_.col_um && *m_.col_um < row.size() &&
           (std::holds_alternative<NumeroCella>(row[*m_.col_um]) ||
            !testo_in(row, m_.col_um, um_numero_).empty());
    if (m_.col_prezzo >= row.size()) return c;
    const CellaFoglio& cell = row[m_.col_prezzo];
    if (const auto* number = std::get_if<NumeroCella>(&cell)) {
        c.prezzo = numero_da_file_valido(*number) ? Prezzo::leggibile : Prezzo::illeggibile;
    } else if (const auto* text = std::get_if<std::string>(&cell)) {
        if (trim_white_space(*text).empty()) return c;
        c.prezzo = prezzo_leggibile(*text, m_.decimal) ? Prezzo::leggibile : Prezzo::illeggibile;
        c.dubbio = prezzo_dubbio(cell, m_.decimal);
    } else if (std::holds_alternative<FormulaSenzaValore>(cell)) {
        // A price the file never computed is still the price's column: a cost beside it, whose
        // figures are there, reads no better for it.
        c.prezzo = Prezzo::leggibile;
    }
    return c;
}

void LetturaCandidata::conta(bool codice, bool descrizione, bool um, Prezzo prezzo, bool dubbio) {
    ++conti_.voci;
    conti_.dubbie += dubbio;
    if (prezzo != Prezzo::leggibile || !descrizione) return;
    ++conti_.valide;
    conti_.con_codice += codice;
    conti_.con_um += um;
}

void LetturaCandidata::conta(const Aperta& a) {
    conta(a.codice, a.descrizione, a.um, a.prezzo, a.dubbio);
}

long long LetturaCandidata::punteggio() const {
    const auto n = [](std::size_t v) { return static_cast<long long>(v); };
    const long long invalide = n(conti_.voci) - n(conti_.valide);
    // A valid item is worth 2, and 1 more for each of its code and its unit; an invalid one
    // costs 2, as does a price likely a hundred times off; a code under its heading is worth 1.
    return 2 * n(conti_.valide) + n(conti_.con_codice) + n(conti_.con_um) - 2 * invalide -
           2 * n(conti_.dubbie) + n(conti_.annidate);
}

void LetturaCandidata::riga(const RigaFoglio& row, std::size_t indice) {
    if (indice < m_.header_rows) return;
    if (m_.capitolo_da_titoli && riga_titolo(row)) {
        articolo_.clear();
        pezzi_.riga(false, false, {}, true);
        return;
    }
    Campi c = campi(row);
    const bool prezzata = c.prezzo != Prezzo::assente;
    pezzi_.riga(!c.codice.empty(), prezzata, c.descrizione,
                c.codice.empty() && !prezzata && riga_titolo(row));
    // A variant under its article: the article's code in front, the article no item.
    if (!c.codice.empty() && prezzata && !articolo_.empty() &&
        (codice_variante(c.codice) ||
         (m_.articoli_per_righe && variante_scritta_intera(c.codice, articolo_)))) {
        if (codice_variante(c.codice)) {
            std::string unito = articolo_ + m_.separatore_codice;
            unito += c.codice;
            codice_unito_ = std::move(unito);
            c.codice = codice_unito_;
        }
        if (articolo_contato_) {
            --conti_.voci;
            articolo_contato_ = false;
        }
        if (m_.struttura == StrutturaRighe::continua && aperta_ &&
            aperta_->prezzo == Prezzo::assente)
            aperta_.reset();
    } else if (!c.codice.empty()) {
        articolo_.clear();
        articolo_contato_ = false;
        if (!prezzata && !codice_variante(c.codice)) {
            articolo_ = std::string(c.codice);
            while (!articolo_.empty() && m_.separatore_codice.size() == 1 &&
                   articolo_.back() == m_.separatore_codice[0])
                articolo_.pop_back();
            articolo_contato_ = m_.struttura == StrutturaRighe::righe;
        }
    }
    // A list whose codes have not yet headed anything needs no key for a priced row: a flat list
    // is counted without them.
    if (!c.codice.empty() &&
        (!prezzata || !catena_.empty() || m_.struttura == StrutturaRighe::gerarchica)) {
        chiave_ = chiave_codice(c.codice);
        // A list is read in order: the headings above a code are those above the code before it
        // that its own extends.
        while (!catena_.empty() && !estende(chiave_, catena_.back())) catena_.pop_back();
        conti_.annidate += !catena_.empty();
        capo_ = catena_.empty() ? std::string() : catena_.back();
        if (!prezzata) catena_.push_back(chiave_);
    }
    if (livelli_ && !c.codice.empty()) livelli_->riga(c.codice, c.descrizione, prezzata);
    switch (m_.struttura) {
        case StrutturaRighe::righe:
            // A text alone without a code nor a price heads the coded items below it.
            if (m_.articoli_per_righe && c.codice.empty() && !prezzata) return;
            if (!c.codice.empty() || !c.descrizione.empty())
                conta(!c.codice.empty(), !c.descrizione.empty(), c.um, c.prezzo, c.dubbio);
            return;
        case StrutturaRighe::continua:
            riga_continua(c);
            return;
        case StrutturaRighe::gerarchica:
            riga_gerarchica(c);
            return;
    }
}

void LetturaCandidata::riga_continua(const Campi& c) {
    if (!c.codice.empty()) {
        chiudi();
        aperta_ = Aperta{{}, true, !c.descrizione.empty(), c.um, c.dubbio, c.prezzo};
        return;
    }
    if (!aperta_) {
        if (!c.descrizione.empty()) conta(false, true, c.um, c.prezzo, c.dubbio);
        return;
    }
    Aperta& a = *aperta_;
    a.descrizione = a.descrizione || (!c.descrizione.empty() && !prezzo_in_lettere(c.descrizione));
    a.um = a.um || c.um;
    if (a.prezzo == Prezzo::assente && c.prezzo != Prezzo::assente) {
        a.prezzo = c.prezzo;
        a.dubbio = c.dubbio;
    }
}

void LetturaCandidata::riga_gerarchica(const Campi& c) {
    const bool prezzata = c.prezzo != Prezzo::assente;
    if (!c.codice.empty()) {
        const std::string& chiave = chiave_;
        if (aperta_) {
            const Aperta& a = *aperta_;
            const bool senza_prezzo = !a.chiave.empty() && a.prezzo == Prezzo::assente;
            if (senza_prezzo && estende(chiave, a.chiave))
                aperta_.reset();  // only a heading
            else if (senza_prezzo && chiave == a.chiave && !prezzata)
                return;  // a title and its article under one code
            else
                chiudi();
        }
        // Under a heading an item opens with its headings' texts.
        aperta_ = Aperta{chiave, true,     !c.descrizione.empty() || !capo_.empty(),
                         c.um,   c.dubbio, c.prezzo};
        return;
    }
    if (!prezzata && c.descrizione.empty()) return;
    if (!aperta_ && capo_.empty()) {
        conta(false, !c.descrizione.empty(), c.um, c.prezzo, c.dubbio);
        return;
    }
    if (!prezzata) {
        // Text alone continues, labels or titles: it is never an item, but a unit completes the
        // article whose price comes below.
        if (aperta_ && aperta_->prezzo == Prezzo::assente) aperta_->um = aperta_->um || c.um;
        return;
    }
    // The price of the article above, written on the rows below it.
    if (aperta_ && !aperta_->chiave.empty() && aperta_->prezzo == Prezzo::assente) {
        Aperta& a = *aperta_;
        a.um = a.um || c.um;
        a.prezzo = c.prezzo;
        a.dubbio = c.dubbio;
        return;
    }
    // An item of the nearest heading, under its code.
    chiudi();
    if (capo_.empty()) {
        conta(false, !c.descrizione.empty(), c.um, c.prezzo, c.dubbio);
        return;
    }
    aperta_ = Aperta{{}, true, true, c.um, c.dubbio, c.prezzo};
}

void LetturaCandidata::chiudi() {
    if (!aperta_) return;
    conta(*aperta_);
    aperta_.reset();
}

void LetturaCandidata::fine() {
    chiudi();
    if (livelli_) m_.livelli_capitolo = livelli_->livelli();
    m_.testi_a_pezzi = pezzi_.a_pezzi();
}

void LivelliCapitolo::riga(std::string_view codice, std::string_view testo, bool prezzata) {
    if (codice.empty()) return;
    const std::string key = chiave_codice(codice);
    const bool maiuscole = !prezzata && scritto_in_maiuscole(testo);
    // A code written again on the article under its title stays the title it was.
    if (const auto it = per_chiave_.find(key); it != per_chiave_.end()) {
        righe_[it->second].maiuscole = righe_[it->second].maiuscole || maiuscole;
        return;
    }
    Riga r{key, 1, maiuscole};
    bool primo = true;
    for (const std::string_view p : prefissi_codice(key)) {
        const auto it = per_chiave_.find(std::string(p));
        if (it == per_chiave_.end()) continue;
        righe_[it->second].intestazione = true;
        if (primo) r.capitolo = std::string(p);
        primo = false;
        ++r.livello;
    }
    per_chiave_.emplace(key, righe_.size());
    righe_.push_back(std::move(r));
}

std::size_t LivelliCapitolo::livelli() const {
    // For each chapter, its levels of headings from the outermost while all are in capitals.
    struct Livello {
        bool presente = false;
        bool maiuscole = true;
    };
    std::unordered_map<std::string, std::vector<Livello>> per_capitolo;
    std::vector<std::string> ordine;
    for (const Riga& r : righe_) {
        if (!r.intestazione) continue;
        auto [it, nuovo] = per_capitolo.try_emplace(r.capitolo);
        if (nuovo) ordine.push_back(r.capitolo);
        if (it->second.size() < r.livello) it->second.resize(r.livello);
        Livello& l = it->second[r.livello - 1];
        l.presente = true;
        l.maiuscole = l.maiuscole && r.maiuscole;
    }
    // The depth most chapters write; a chapter that skips a level does not turn it.
    std::unordered_map<std::size_t, std::size_t> quanti;
    for (const std::string& c : ordine) {
        std::size_t d = 0;
        for (const Livello& l : per_capitolo[c]) {
            if (!l.presente || !l.maiuscole) break;
            ++d;
        }
        if (d > 0) ++quanti[d];
    }
    std::size_t migliore = 1, volte = 0;
    for (const auto& [d, n] : quanti)
        if (n > volte || (n == volte && d < migliore)) {
            migliore = d;
            volte = n;
        }
    return migliore;
}
