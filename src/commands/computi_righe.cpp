#include "commands/computi_righe.h"

#include "db/readers.h"

namespace {

std::size_t text_size(const std::optional<std::string>& text) {
    return text ? text->size() : 0;
}

}  // namespace

void append_json(std::string& out, const RigaComputo& r) {
    JsonObjectWriter w(out);
    w.text("id", r.id)
        .text("computoId", r.computo_id)
        .opt_text("codice", r.codice)
        .text("descrizione", r.descrizione)
        .opt_text("um", r.um)
        .number("qty", r.qty)
        .number("prezzoUnitario", r.prezzo_unitario)
        .opt_text("vocePrezzoId", r.voce_prezzo_id)
        .opt_text("capitolo", r.capitolo)
        .flag("sicurezza", r.sicurezza)
        .opt_text("sicVoce", r.sic_voce)
        .number("incidenzaMdo", r.incidenza_mdo)
        .number("iva", r.iva)
        .integer("posizione", r.posizione)
        .integer("misureCount", r.misure_count)
        .opt_integer("tol", r.tol ? std::optional<std::int64_t>(*r.tol) : std::nullopt)
        .opt_number("quotaRifiuti", r.quota_rifiuti);
}

void serialize_righe_computo(std::span<const RigaComputo> rows, std::string& out) {
    // One allocation for the whole array: the keys and numbers of a row take about 330 bytes,
    // the texts (escapes aside) their own length.
    std::size_t estimate = 2;
    for (const RigaComputo& row : rows)
        estimate += 330 + row.id.size() + row.computo_id.size() + row.descrizione.size() +
                    text_size(row.codice) + text_size(row.um) + text_size(row.voce_prezzo_id) +
                    text_size(row.capitolo);
    out.reserve(out.size() + estimate);
    out += '[';
    bool first = true;
    for (const RigaComputo& row : rows) {
        if (!first) out += ',';
        first = false;
        append_json(out, row);
    }
    out += ']';
}

Result<JsonOut> reply_riga_computo(Result<RigaComputo> result) {
    return reply(std::move(result));
}
