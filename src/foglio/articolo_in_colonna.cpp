/*
 * Finds, among the columns the mapping leaves unread, one whose long text repeats within an
 * article and changes with it. The constructor marks the columns already read; `riga` compares
 * each other column with its text on the previous coded row and updates its counts. `migliore`
 * applies the thresholds to those counts at each call, so `voci` and `esempi` describe the same
 * column as long as no row comes between them.
 */
#include "foglio/articolo_in_colonna.h"

#include <string_view>
#include <variant>

#include "foglio/anteprima_import.h"
#include "foglio/controlli_voci.h"
#include "text/white_space.h"

namespace {

// Counts the starts of words, so runs of blanks add nothing: "DN 1000" gives 2.
std::size_t parole_in_colonna(std::string_view t) {
    std::size_t n = 0;
    bool dentro = false;
    for (const char c : t) {
        const bool bianco = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        n += !bianco && !dentro;
        dentro = !bianco;
    }
    return n;
}

}  // namespace

ArticoloInColonna::ArticoloInColonna(const ColumnMapping& m) {
    const std::size_t n = colonne_lette(m);
    lette_.assign(n, false);
    colonne_.resize(n);
    const auto segna = [&](std::optional<std::size_t> c) {
        if (c && *c < n) lette_[*c] = true;
    };
    for (const std::optional<std::size_t> c :
         {m.col_codice, std::optional<std::size_t>(m.col_descrizione), m.col_um,
          std::optional<std::size_t>(m.col_prezzo), m.col_capitolo, m.col_mdo, m.col_introduzione,
          m.altra_colonna_prezzo})
        segna(c);
    for (const std::vector<std::size_t>& campo :
         {colonne_campo(m.colonne_codice, m.col_codice),
          colonne_campo(m.colonne_descrizione, m.col_descrizione),
          colonne_campo(m.colonne_capitolo, m.col_capitolo)})
        for (const std::size_t c : campo) segna(c);
}

void ArticoloInColonna::riga(const RigaFoglio& row, const RigaLetta& letta) {
    // A row without a code or an article key leaves `articolo_` as it was: the coded rows around
    // it are still compared with each other.
    if (!letta.codice) return;
    std::string articolo = chiave_articolo(*letta.codice);
    if (articolo.empty()) return;
    ++righe_;
    // On the first coded row both flags are false: there is nothing to compare with yet.
    const bool stesso = !articolo_.empty() && articolo == articolo_;
    const bool nuovo = !articolo_.empty() && !stesso;
    for (std::size_t c = 0; c < colonne_.size(); ++c) {
        if (lette_[c]) continue;
        // A figure, or a cell past the row's end, reads as an empty text and replaces the stored
        // one.
        const auto* cella = c < row.size() ? std::get_if<std::string>(&row[c]) : nullptr;
        const std::string_view testo = cella ? trim_white_space(*cella) : std::string_view();
        Colonna& col = colonne_[c];
        const bool uguale = testo == col.testo;
        if (stesso) ++(uguale ? col.uguali : col.diversi);
        if (nuovo) {
            ++col.passaggi;
            col.cambi += !uguale;
        }
        if (!uguale) {
            col.testo.assign(testo);
            col.parole = parole_in_colonna(testo);
        }
        if (col.parole < kParoleArticoloInColonna) continue;
        ++col.lunghe;
        if (letta.descrizione.find(col.testo) == std::string::npos) {
            ++col.mancanti;
            if (col.esempi.size() < kEsempiSegnale) col.esempi.push_back(*letta.codice);
        }
    }
    articolo_ = std::move(articolo);
}

const ArticoloInColonna::Colonna* ArticoloInColonna::migliore() const {
    const Colonna* scelta = nullptr;
    for (const Colonna& col : colonne_) {
        // Whole-number forms of the shares: 3 long texts in 4 rows pass, as 12 >= 12; 9 alike and
        // 1 different pass, as 10 <= 10, but 8 and 1 do not.
        const bool su_ogni_riga = col.lunghe * 4 >= righe_ * 3;
        const bool uguale_nell_articolo =
            col.uguali > 0 && col.diversi * 10 <= col.uguali + col.diversi;
        const bool cambia_con_l_articolo = col.passaggi >= 2 && col.cambi * 2 >= col.passaggi;
        // On equal counts the column further left stays, since only a higher one replaces it.
        if (col.mancanti > 0 && su_ogni_riga && uguale_nell_articolo && cambia_con_l_articolo &&
            (!scelta || col.mancanti > scelta->mancanti))
            scelta = &col;
    }
    return scelta;
}

std::size_t ArticoloInColonna::voci() const {
    const Colonna* col = migliore();
    return col ? col->mancanti : 0;
}

std::vector<std::string> ArticoloInColonna::esempi() const {
    const Colonna* col = migliore();
    return col ? col->esempi : std::vector<std::string>();
}
