/*
 * Groups the rows of a bill by chapter in one pass, using a map from chapter key to position in
 * the result, and sums the amounts on the way. Rounding comes once, after the last row.
 */
#include "export/capitoli_computo.h"

#include <cstddef>
#include <unordered_map>
#include <utility>

#include "db/capitolo.h"
#include "i18n/i18n.h"
#include "importi/importi.h"

std::vector<CapitoloComputo> capitoli_computo(const std::vector<RigaStampa>& righe) {
    std::vector<CapitoloComputo> out;
    std::unordered_map<std::string, std::size_t> indice;
    bool con_capitoli = false;
    for (const RigaStampa& r : righe) {
        std::string chiave(chiave_capitolo(r.capitolo));
        if (!chiave.empty()) con_capitoli = true;
        // `out.size()` is the position a new chapter is about to take. The map copies the key,
        // which can then be moved into `out`.
        const auto [it, nuovo] = indice.try_emplace(chiave, out.size());
        if (nuovo) out.push_back({std::move(chiave), {}, 0});
        CapitoloComputo& c = out[it->second];
        c.righe.push_back(&r);
        c.importo += calc_importo_quantita(r.qty, r.prezzo_unitario);
    }
    // Rows without a chapter form a group only beside at least one named chapter.
    if (!con_capitoli) return {};
    for (CapitoloComputo& c : out) c.importo = round_importo(c.importo, 2);
    return out;
}

std::string nome_capitolo(const CapitoloComputo& capitolo, Lingua lingua) {
    if (!capitolo.chiave.empty()) return capitolo.chiave;
    return std::string(translate(lingua, "computo.senzaSezione"));
}

double quota_capitolo(double importo, double lavori) {
    return lavori > 0 ? importo / lavori * 100 : 0;
}
