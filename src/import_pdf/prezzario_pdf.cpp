#include "import_pdf/prezzario_pdf.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <utility>

#include "core/json.h"
#include "import_pdf/righe_pdf.h"
#include "import_pdf/testo_pdf.h"
#include "importi/importi.h"
#include "text/citazione.h"
#include "text/regex.h"
#include "text/white_space.h"

namespace {

// The bytes of a code line shown as an example: enough to find it in the file.
constexpr std::size_t kEsempioNonLetto = 100;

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

Result<LetturaPdf> parse_prezzario_pdf(const std::filesystem::path& path, PdfTemplate layout) {
    // Only the table's template reads where the lines stand, to tell a row's own lines from the
    // next row's.
    const TestoPdf letto = layout == PdfTemplate::Tabellare
                               ? TRY(extract_pdf_text_posti(path))
                               : TestoPdf{TRY(extract_pdf_text(path)), {}};
    const std::string& text = letto.testo;
    LetturaPdf out;
    out.prime_righe.push_back(1);
    std::size_t numero = 0;
    per_ogni_riga(text, [&](std::string_view line) {
        ++numero;
        if (line == "\f") out.prime_righe.push_back(numero + 1);
    });
    switch (layout) {
        case PdfTemplate::Tabellare:
            out.voci = TRY(parse_pdf_tabellare(text, &out.non_letti, &out.segnali, &letto.posti,
                                               &out.righe_codice));
            break;
        case PdfTemplate::Descrittivo:
            out.voci = TRY(parse_pdf_descrittivo(text, &out.non_letti));
            break;
        case PdfTemplate::Cratere:
            out.voci = TRY(parse_pdf_cratere(text, &out.non_letti));
            break;
    }
    // A price beyond the limit of a stored number is the row's error, shown in the preview: it is
    // never stored, nor stored as 0.
    for (VoceImportata& v : out.voci)
        if (!numero_da_file_valido(v.prezzo)) {
            v.valid = false;
            std::string testo;
            append_json_number(testo, v.prezzo);
            v.error = "prezzo oltre 10¹⁵ in valore assoluto: '" +
                      (std::isfinite(v.prezzo) ? testo : std::string("∞")) + "'";
        }
    return out;
}

void CodiciNonLetti::conta(std::string_view riga) {
    ++conteggio;
    if (esempi.size() >= kEsempiSegnale) return;
    std::string parole;
    for (const std::string_view word : split_white_space(riga)) {
        if (!parole.empty()) parole += ' ';
        parole += word;
    }
    esempi.push_back(cita(parole, kEsempioNonLetto));
}

double parse_importo_pdf(std::string_view text) {
    std::string number;
    number.reserve(text.size());
    for (char c : text) {
        // Thousands parted by points or by blanks ("1.826,34", "1 826,34").
        if (c == '.' || c == ' ') continue;
        number += c == ',' ? '.' : c;
    }
    std::string_view digits = number;
    if (digits.size() > 1 && digits.front() == '+') digits.remove_prefix(1);
    double value = 0.0;
    const auto done = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (done.ptr != digits.data() + digits.size() || digits.empty()) return 0.0;
    // Too many digits for any number: beyond every limit, which the reader reports.
    if (done.ec == std::errc::result_out_of_range) return HUGE_VAL;
    if (done.ec != std::errc() || !std::isfinite(value)) return 0.0;  // "inf", "nan": words
    return value;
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

Result<std::vector<VoceImportata>> parse_pdf_descrittivo(std::string_view text,
                                                         CodiciNonLetti* non_letti) {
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
    // The lines of the block that start with a code, and their codes: all but the item's own
    // are items lost in it.
    std::vector<std::pair<std::string, std::string_view>> codici;
    CodiciNonLetti persi;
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
            bool propria = false;
            for (const auto& [codice, riga] : codici) {
                if (!propria && v.codice && codice == *v.codice)
                    propria = true;
                else
                    persi.conta(riga);
            }
            codici.clear();
            out.push_back(std::move(v));
            blocco.clear();
            return;
        }
        if (riga_da_saltare(line)) return;
        if (const auto codice = codice_in_testa(t)) codici.emplace_back(*codice, t);
        blocco += ' ';
        blocco += t;
    });
    // Text after the last price line makes no item.
    for (const auto& c : codici) persi.conta(c.second);
    if (non_letti) *non_letti = std::move(persi);
    return out;
}
