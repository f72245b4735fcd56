#include "conti/sommario_registro.h"

#include <cstddef>
#include <map>
#include <tuple>

#include "importi/importi.h"

namespace {

using ChiaveVoce = std::tuple<std::string, std::string, std::optional<std::string>,
                              double>;  // code, text, um, price

ChiaveVoce chiave_voce(const DatiSalRiga& r) {
    // Rows of one price-list item share its code; a row typed without one stands by its text.
    return {r.codice.value_or(""), r.codice ? std::string() : r.descrizione, r.um, r.prezzo};
}

}  // namespace

SommarioRegistro calc_sommario_registro(const DatiSal& dati) {
    SommarioRegistro s;
    std::map<ChiaveVoce, std::size_t> voci;
    std::map<std::string, std::size_t> categorie;
    double misura = 0.0;
    double corpo = 0.0;
    double contratto_corpo = 0.0;
    for (const DatiSalRiga& r : dati.righe) {
        const double importo = importo_riga_sal(r);
        if (r.a_corpo) {
            const std::string capitolo = r.capitolo.value_or("");
            auto [it, nuova] = categorie.try_emplace(capitolo, s.corpo.size());
            if (nuova) s.corpo.push_back({capitolo});
            CategoriaSommario& c = s.corpo[it->second];
            const double contratto = calc_importo_quantita(r.qta_totale, r.prezzo);
            // Every term is in cents: rounding the sums clears the binary residue.
            c.contratto = round_importo(c.contratto + contratto, 2);
            c.importo = round_importo(c.importo + importo, 2);
            contratto_corpo += contratto;
            corpo += importo;
            continue;
        }
        misura += importo;
        if (r.qta_eseguita == 0.0 && importo == 0.0) continue;
        auto [it, nuova] = voci.try_emplace(chiave_voce(r), s.misura.size());
        if (nuova) s.misura.push_back({r.codice, r.descrizione, r.um});
        VoceSommario& v = s.misura[it->second];
        v.quantita = somma_quantita(v.quantita, r.qta_eseguita);
        v.importo = round_importo(v.importo + importo, 2);
    }
    // Items whose rows cancel out (a deduction as large as the work) say nothing.
    std::erase_if(s.misura,
                  [](const VoceSommario& v) { return v.quantita == 0.0 && v.importo == 0.0; });
    contratto_corpo = round_importo(contratto_corpo, 2);
    for (CategoriaSommario& c : s.corpo) {
        c.aliquota = contratto_corpo == 0.0 ? 0.0 : c.contratto / contratto_corpo * 100.0;
        c.eseguito = c.contratto == 0.0 ? 0.0 : c.importo / c.contratto * 100.0;
    }
    s.totale_misura = round_importo(misura, 2);
    s.totale_corpo = round_importo(corpo, 2);
    s.lavori = importi_lavori_sal(dati);
    return s;
}
