#include "foglio/parti_codice.h"

#include <string>
#include <utility>

#include "text/white_space.h"

namespace {

bool cella_vuota(const RigaFoglio& row, std::size_t c) {
    if (c >= row.size() || std::holds_alternative<std::monostate>(row[c])) return true;
    const auto* t = std::get_if<std::string>(&row[c]);
    return t && trim_white_space(*t).empty();
}

}  // namespace

PartiCodice::PartiCodice(const ColumnMapping& mapping) {
    const std::vector<std::size_t> colonne =
        colonne_campo(mapping.colonne_codice, mapping.col_codice);
    if (colonne.size() < 2) return;
    colonne_ = colonne;
    parti_.resize(colonne_.size());
}

void PartiCodice::foglio() {
    for (auto& p : parti_) p.reset();
}

void PartiCodice::riga(RigaFoglio& row) {
    if (colonne_.empty()) return;
    // A row of one text alone (a title over merged cells, a note) is no part of a code.
    std::size_t piene = 0;
    for (std::size_t c = 0; c < row.size() && piene < 2; ++c) piene += !cella_vuota(row, c);
    if (piene < 2) return;
    // The deepest part the row writes: the leading columns before it are the ones it may lack.
    std::optional<std::size_t> ultima;
    for (std::size_t i = colonne_.size(); i-- > 0;)
        if (!cella_vuota(row, colonne_[i])) {
            ultima = i;
            break;
        }
    if (!ultima) return;
    for (std::size_t i = 0; i <= *ultima; ++i) {
        const std::size_t c = colonne_[i];
        if (!cella_vuota(row, c)) {
            parti_[i] = row[c];
            for (std::size_t j = i + 1; j < parti_.size(); ++j) parti_[j].reset();
        } else if (parti_[i]) {
            if (c >= row.size()) row.resize(c + 1);
            row[c] = *parti_[i];
        }
    }
}
