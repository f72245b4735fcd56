#include "import_pdf/prezzario_pdf.h"

#include <array>
#include <charconv>
#include <optional>
#include <utility>

#include "import_pdf/righe_pdf.h"
#include "import_pdf/testo_pdf.h"
#include "importi/importi.h"
#include "text/citazione.h"
#include "text/regex.h"
#include "text/white_space.h"

namespace {

constexpr std::array<std::pair<std::string_view, PdfTemplate>, 3> kModelli = {{
    {"tabellare", PdfTemplate::Tabellare},
    {"descrittivo", PdfTemplate::Descrittivo},
    {"cratere", PdfTemplate::Cratere},
}};
constexpr std::string_view kAttesi = "expected one of `tabellare`, `descrittivo`, `cratere`";

Result<PdfTemplate> modello_per_nome(const std::string& name) {
    for (const auto& [nome, modello] : kModelli)
        if (name == nome) return modello;
    return fail(AppError::other("unknown variant `" + cita(name) + "`, " + std::string(kAttesi)));
}

std::string concat(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (std::string_view p : parts) out += p;
    return out;
}

// The open item of "tabellare": its code and the text gathered so far.
struct VoceAperta {
    std::string codice;
    std::string testo;
};

void chiudi_voce_tabellare(const Regex& unita_prezzo, std::optional<VoceAperta>& aperta,
                           std::vector<VoceImportata>& out) {
    if (!aperta) return;
    VoceImportata v;
    v.codice = std::move(aperta->codice);
    const std::string& testo = aperta->testo;
    if (const auto m = regex_search(unita_prezzo, testo)) {
        v.descrizione = std::string(trim_white_space(std::string_view(testo).substr(0, m->start)));
        v.um = std::string(*m->group(testo, 1));
        v.prezzo = parse_importo_pdf(*m->group(testo, 2));
        v.valid = !v.descrizione.empty();
    } else {
        v.descrizione = std::string(trim_white_space(testo));
        v.valid = false;
        v.error = "prezzo non trovato";
    }
    out.push_back(std::move(v));
    aperta.reset();
}

// The description of a block: its leading item-number label dropped, every occurrence of its
// code turned into a blank, runs of white space made one blank, the ends trimmed.
std::string descrizione_descrittivo(std::string_view blocco, const Regex& numero,
                                    const std::optional<std::string>& codice) {
    std::string testo(blocco);
    if (const auto m = regex_search(numero, testo)) testo.erase(m->start, m->end - m->start);
    if (codice && !codice->empty()) {
        std::string sostituito;
        std::size_t at = 0;
        for (std::size_t hit; (hit = testo.find(*codice, at)) != std::string::npos;
             at = hit + codice->size()) {
            sostituito.append(testo, at, hit - at);
            sostituito += ' ';
        }
        sostituito.append(testo, at);
        testo = std::move(sostituito);
    }
    std::string out;
    for (std::string_view word : split_white_space(testo)) {
        if (!out.empty()) out += ' ';
        out += word;
    }
    return out;
}

}  // namespace

Result<PdfTemplate> deserialize_pdf_template(const Json& value) {
    if (value.is_string()) return modello_per_nome(value.get<std::string>());
    if (value.is_object() && value.size() == 1) return modello_per_nome(value.begin().key());
    return fail(AppError::other("invalid type: " + std::string(value.type_name()) + ", " +
                                std::string(kAttesi)));
}

Result<std::vector<VoceImportata>> parse_prezzario_pdf(const std::filesystem::path& path,
                                                       PdfTemplate layout) {
    const std::string text = TRY(extract_pdf_text(path));
    switch (layout) {
        case PdfTemplate::Tabellare:
            return parse_pdf_tabellare(text);
        case PdfTemplate::Descrittivo:
            return parse_pdf_descrittivo(text);
        case PdfTemplate::Cratere:
            break;
    }
    return parse_pdf_cratere(text);
}

double parse_importo_pdf(std::string_view text) {
    std::string number;
    number.reserve(text.size());
    for (char c : text) {
        if (c == '.') continue;
        number += c == ',' ? '.' : c;
    }
    std::string_view digits = number;
    if (digits.size() > 1 && digits.front() == '+') digits.remove_prefix(1);
    double value = 0.0;
    const auto done = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (done.ec != std::errc() || done.ptr != digits.data() + digits.size() || digits.empty())
        return 0.0;
    return numero_da_file_valido(value) ? value : 0.0;
}

bool riga_da_saltare(std::string_view line) {
    const std::string_view t = trim_white_space(line);
    if (t.empty()) return true;
    if (t.find_first_not_of("0123456789") == std::string_view::npos) return true;
    for (std::string_view head : {"Sezione ", "PA-POMPEI", "PREZZARIO", "PARCO ARCHEOLOGICO",
                                  "Via Plinio", "Email:", "PEC:", "Tel:"})
        if (t.starts_with(head)) return true;
    return false;
}

std::string pulisci_testo_pdf(std::string_view text) {
    std::string out;
    for (std::string_view word : split_white_space(text)) {
        if (!out.empty()) out += ' ';
        out += word;
    }
    while (!out.empty() && (out.back() == ':' || out.back() == '.' || out.back() == ' '))
        out.pop_back();
    return out;
}

Result<std::vector<VoceImportata>> parse_pdf_tabellare(std::string_view text) {
    // As "^\s*\d+\.?\s+([0-9A-Z][0-9A-Z.]*\.[0-9A-Z.]+)\s+(.*)$" matches: since blanks must
    // follow it, the code is always a whole run of capitals, digits and points, one with a point
    // that is not its first or last character. Checked ahead and then taken whole, the run
    // costs one pass; split in every way by backtracking, a long one cost a pass per point.
    const Regex riga_voce = TRY(
        compile_regex(R"(^\s*\d+\.?\s+([0-9A-Z](?=[0-9A-Z.]*\.[0-9A-Z.])[0-9A-Z.]*+)\s+(.*)$)"));
    const Regex unita_prezzo = TRY(
        compile_regex(concat({R"((?i)\b()", kUnitaPdf, R"()\s+()", kPrezzoDueDecimali, R"()\b)"})));
    std::vector<VoceImportata> out;
    std::optional<VoceAperta> aperta;
    per_ogni_riga(text, [&](std::string_view line) {
        if (const auto m = regex_search(riga_voce, line)) {
            chiudi_voce_tabellare(unita_prezzo, aperta, out);
            aperta = VoceAperta{std::string(*m->group(line, 1)),
                                std::string(trim_white_space(*m->group(line, 2)))};
            return;
        }
        if (!aperta || riga_da_saltare(line)) return;
        aperta->testo += ' ';
        aperta->testo += trim_white_space(line);
    });
    chiudi_voce_tabellare(unita_prezzo, aperta, out);
    return out;
}

Result<std::vector<VoceImportata>> parse_pdf_descrittivo(std::string_view text) {
    const Regex riga_prezzo = TRY(compile_regex(concat(
        {R"((?i)^euro\b.*?(?:()", kUnitaPdf, R"()\s+)?()", kPrezzoDueDecimali, R"()\s*$)"})));
    // As "\b([A-Z]{2,}[A-Z0-9]*(?:_[A-Za-z0-9]+)+(?:\.[A-Za-z0-9]+)?)" matches, written so that a
    // long run of capitals costs one pass instead of one per way of splitting it: the runs are
    // taken whole (possessive), which loses no match since "_" or "." must follow each of them.
    const Regex codice_voce =
        TRY(compile_regex(R"(\b([A-Z]{2}[A-Z0-9]*+(?:_[A-Za-z0-9]++)+(?:\.[A-Za-z0-9]++)?))"));
    const Regex numero_voce = TRY(compile_regex(R"(^\s*Nr\.?\s*\d+\b)"));
    std::vector<VoceImportata> out;
    std::string blocco;
    per_ogni_riga(text, [&](std::string_view line) {
        const std::string_view t = trim_white_space(line);
        if (const auto m = regex_search(riga_prezzo, t)) {
            VoceImportata v;
            if (const auto um = m->group(t, 1)) v.um = std::string(*um);
            v.prezzo = parse_importo_pdf(*m->group(t, 2));
            if (const auto c = regex_search(codice_voce, blocco))
                v.codice = std::string(*c->group(blocco, 1));
            v.descrizione = descrizione_descrittivo(blocco, numero_voce, v.codice);
            if (v.descrizione.empty()) {
                v.valid = false;
                v.error = "descrizione vuota";
            }
            out.push_back(std::move(v));
            blocco.clear();
            return;
        }
        if (riga_da_saltare(line)) return;
        blocco += ' ';
        blocco += t;
    });
    return out;
}
