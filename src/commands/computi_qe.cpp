#include "commands/computi_qe.h"

#include "core/json.h"

void append_json(std::string& out, const QeSomma& s) {
    JsonObjectWriter w(out);
    w.text("id", s.id)
        .text("projectId", s.project_id)
        .text("descrizione", s.descrizione)
        .number("importo", s.importo)
        .integer("posizione", s.posizione)
        .opt_number("ivaPct", s.iva_pct);
}
