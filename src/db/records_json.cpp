/*
 * Writes records as compact JSON by appending straight to the caller's string, with no
 * intermediate tree. Each member method first calls key, which places the comma and the quoted
 * name, then appends its value and returns the writer so that calls can be chained. The
 * append_json overloads build on this with a local writer, whose destructor adds the closing brace
 * when the function returns. For example, text("id", "a").flag("pnrr", true) produces
 * {"id":"a","pnrr":true}.
 */
#include "db/records_json.h"

#include "ipc/json.h"

void JsonObjectWriter::key(std::string_view name) {
    // Keys are fixed camelCase names of the code, never data: nothing in them needs escaping,
    // and copying them whole keeps large lists cheap.
    if (!first_) out_ += ',';
    // Cleared after the first key, so later members get a leading comma and no trailing comma ever
    // has to be removed.
    first_ = false;
    out_ += '"';
    out_ += name;
    out_ += "\":";
}

JsonObjectWriter& JsonObjectWriter::text(std::string_view key_name, std::string_view value) {
    key(key_name);
    append_json_string(out_, value);
    return *this;
}

// An absent value becomes null while an empty string stays "", so the receiver can tell them
// apart.
JsonObjectWriter& JsonObjectWriter::opt_text(std::string_view key_name,
                                             const std::optional<std::string>& value) {
    key(key_name);
    if (value)
        append_json_string(out_, *value);
    else
        out_ += "null";
    return *this;
}

JsonObjectWriter& JsonObjectWriter::number(std::string_view key_name, double value) {
    key(key_name);
    append_json_number(out_, value);  // null when not finite
    return *this;
}

// A value that is present but not finite also comes out as null, the same as an absent one.
JsonObjectWriter& JsonObjectWriter::opt_number(std::string_view key_name,
                                               std::optional<double> value) {
    key(key_name);
    if (value)
        append_json_number(out_, *value);
    else
        out_ += "null";
    return *this;
}

// All 64 bits are written exactly, but a receiver that holds JSON numbers as doubles loses
// precision beyond 2^53.
JsonObjectWriter& JsonObjectWriter::integer(std::string_view key_name, std::int64_t value) {
    key(key_name);
    out_ += std::to_string(value);
    return *this;
}

JsonObjectWriter& JsonObjectWriter::opt_integer(std::string_view key_name,
                                                std::optional<std::int64_t> value) {
    key(key_name);
    out_ += value ? std::to_string(*value) : "null";
    return *this;
}

JsonObjectWriter& JsonObjectWriter::flag(std::string_view key_name, bool value) {
    key(key_name);
    out_ += value ? "true" : "false";
    return *this;
}

// The closed_ flag makes a second call harmless, which matters because the destructor calls this
// again after an explicit close. Add all members before closing.
void JsonObjectWriter::close() {
    if (closed_) return;
    closed_ = true;
    out_ += '}';
}

// Key names and their order are a contract with the receiver. Fields outside this list, such as
// ribasso_pct, are read from the database but not sent in this form.
void append_json(std::string& out, const Project& p) {
    JsonObjectWriter w(out);
    w.text("id", p.id)
        .text("name", p.name)
        .opt_text("client", p.client)
        .opt_text("location", p.location)
        .number("ivaDefault", p.iva_default)
        .text("status", p.status)
        .flag("archived", p.archived)
        .opt_text("ente", p.ente)
        .opt_text("oggetto", p.oggetto)
        .opt_text("cup", p.cup)
        .opt_text("cig", p.cig)
        .opt_text("rup", p.rup)
        .opt_text("tecnico", p.tecnico)
        .opt_text("esecutore", p.esecutore)
        .flag("splitPayment", p.split_payment)
        .opt_text("docLang", p.doc_lang)
        .text("profilo", p.profilo)
        .opt_text("avvioProcedura", p.avvio_procedura)
        .opt_text("meseAggiudicazione", p.mese_aggiudicazione)
        .text("metodologiaRevisione", p.metodologia_revisione)
        .number("anticipazionePct", p.anticipazione_pct)
        .number("garanziaImporto", p.garanzia_importo)
        .flag("pnrr", p.pnrr)
        .text("createdAt", p.created_at)
        .text("updatedAt", p.updated_at);
}

void append_json(std::string& out, const QeSomma& s) {
    JsonObjectWriter w(out);
    w.text("id", s.id)
        .text("projectId", s.project_id)
        .text("descrizione", s.descrizione)
        .number("importo", s.importo)
        .integer("posizione", s.posizione)
        .opt_number("ivaPct", s.iva_pct);
}

void append_json(std::string& out, const Relazione& r) {
    JsonObjectWriter w(out);
    w.text("id", r.id)
        .text("projectId", r.project_id)
        .text("titolo", r.titolo)
        .text("corpo", r.corpo)
        .integer("posizione", r.posizione);
}
