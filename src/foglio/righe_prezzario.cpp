#include "foglio/righe_prezzario.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "foglio/articolo_in_colonna.h"
#include "foglio/controllo_composizione.h"
#include "foglio/intestazione_doppia.h"
#include "foglio/mappa_indovinata.h"
#include "foglio/parti_codice.h"
#include "foglio/piede_elenco.h"
#include "foglio/righe_in_voci.h"
#include "foglio/struttura_prezzario.h"
#include "importi/importi.h"
#include "text/citazione.h"
#include "text/codice.h"
#include "text/white_space.h"

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (x != b[i]) return false;
    }
    return true;
}

// The grammar of a decimal number: sign, digits with at most one point (at least one digit),
// optional exponent; or inf, infinity, nan in any case.
std::optional<double> read_decimal(std::string_view s) {
    std::string_view body = s;
    bool negative = false;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    if (equals_ignoring_case(body, "inf") || equals_ignoring_case(body, "infinity"))
        return negative ? -HUGE_VAL : HUGE_VAL;
    if (equals_ignoring_case(body, "nan")) return std::nan("");
    std::size_t at = 0, digits = 0, points = 0;
    while (at < body.size() && (is_digit(body[at]) || body[at] == '.')) {
        if (body[at] == '.')
            ++points;
        else
            ++digits;
        ++at;
    }
    if (digits == 0 || points > 1) return std::nullopt;
    if (at < body.size()) {
        if (body[at] != 'e' && body[at] != 'E') return std::nullopt;
        ++at;
        if (at < body.size() && (body[at] == '+' || body[at] == '-')) ++at;
        const std::size_t exp_start = at;
        while (at < body.size() && is_digit(body[at])) ++at;
        if (at == exp_start || at != body.size()) return std::nullopt;
    }
    // Out of range either way (1e999, 1e-999) is no usable price: refused like any other
    // unreadable text.
    double value = 0.0;
    const auto done = std::from_chars(body.data(), body.data() + body.size(), value);
    if (done.ec != std::errc() || done.ptr != body.data() + body.size()) return std::nullopt;
    return negative ? -value : value;
}

}  // namespace

ColumnMapping mapping_dev_import_csv() {
    ColumnMapping m;
    m.header_rows = 1;
    m.col_codice = 0;
    m.col_descrizione = 1;
    m.col_um = 2;
    m.col_prezzo = 3;
    m.col_mdo = 4;
    m.decimal = ",";
    return m;
}

std::optional<std::string> testo_cella_opzionale(const RigaFoglio& row,
                                                 std::optional<std::size_t> column) {
    if (!column || *column >= row.size()) return std::nullopt;
    // A text cell is trimmed in place; only a number needs its text made first.
    const CellaFoglio& cell = row[*column];
    const auto* text = std::get_if<std::string>(&cell);
    const std::string number = text ? std::string() : testo_cella(cell);
    const std::string_view trimmed = trim_white_space(text ? *text : number);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

namespace {

// The number a cell's text writes, in the form `parse_prezzo` reads, whatever its size; none
// when the text is no number.
std::optional<double> numero_scritto(std::string_view text, std::string_view decimal) {
    std::string cleaned;
    cleaned.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == ' ' || c == '$' || c == '%') continue;
        if (text.substr(at, 2) == "\xC2\xA0") {  // no-break space
            ++at;
            continue;
        }
        if (text.substr(at, 3) == "\xE2\x82\xAC") {  // euro sign
            at += 2;
            continue;
        }
        cleaned += c;
    }
    std::string number;
    number.reserve(cleaned.size());
    const bool decimal_comma = decimal == ",";
    for (char c : cleaned) {
        if (decimal_comma) {
            if (c == '.') continue;
            number += c == ',' ? '.' : c;
        } else if (c != ',') {
            number += c;
        }
    }
    return read_decimal(number);
}

}  // namespace

std::expected<double, std::string> parse_prezzo(std::string_view text, std::string_view decimal) {
    const std::optional<double> value = numero_scritto(text, decimal);
    if (!value || !numero_da_file_valido(*value))
        return std::unexpected("prezzo non numerico: '" + cita(text) + "'");
    return *value;
}

std::string_view nome_struttura(StrutturaRighe s) {
    switch (s) {
        case StrutturaRighe::continua:
            return "continua";
        case StrutturaRighe::gerarchica:
            return "gerarchica";
        case StrutturaRighe::righe:
            break;
    }
    return "righe";
}

std::optional<StrutturaRighe> struttura_da_nome(std::string_view nome) {
    for (const StrutturaRighe s :
         {StrutturaRighe::righe, StrutturaRighe::continua, StrutturaRighe::gerarchica})
        if (nome_struttura(s) == nome) return s;
    return std::nullopt;
}

bool ha_prezzo(const RigaLetta& r) {
    if (std::holds_alternative<NumeroCella>(r.prezzo)) return true;
    const auto* text = std::get_if<std::string>(&r.prezzo);
    return text && !trim_white_space(*text).empty();
}

namespace {

// The number written by Italian words run together ("duecentotrentaquattro",
// "quattrocentosettanta", "milleduecento"), or none when they are no number.
std::optional<double> numero_in_parole(std::string_view parole, std::size_t at, double totale,
                                       double corrente) {
    if (at == parole.size()) return totale + corrente;
    struct Parola {
        std::string_view testo;
        double valore;
        int tipo;  // 0 adds, 1 hundreds, 2 thousands, 3 "mille", 4 millions
    };
    static const Parola parole_note[] = {
        {"diciassette", 17, 0}, {"diciannove", 19, 0}, {"quattordici", 14, 0}, {"diciotto", 18, 0},
        {"quindici", 15, 0},    {"tredici", 13, 0},    {"quattro", 4, 0},      {"undici", 11, 0},
        {"dodici", 12, 0},      {"sedici", 16, 0},     {"cinque", 5, 0},       {"dieci", 10, 0},
        {"sette", 7, 0},        {"zero", 0, 0},        {"otto", 8, 0},         {"nove", 9, 0},
        {"uno", 1, 0},          {"due", 2, 0},         {"tre", 3, 0},          {"sei", 6, 0},
        {"un", 1, 0},           {"quaranta", 40, 0},   {"cinquanta", 50, 0},   {"sessanta", 60, 0},
        {"settanta", 70, 0},    {"quarant", 40, 0},    {"cinquant", 50, 0},    {"sessant", 60, 0},
        {"settant", 70, 0},     {"ottanta", 80, 0},    {"novanta", 90, 0},     {"trenta", 30, 0},
        {"ottant", 80, 0},      {"novant", 90, 0},     {"trent", 30, 0},       {"venti", 20, 0},
        {"vent", 20, 0},        {"cento", 100, 1},     {"cent", 100, 1},       {"milioni", 1e6, 4},
        {"milione", 1e6, 4},    {"mille", 1000, 3},    {"mila", 1000, 2},
    };
    const std::string_view resto = parole.substr(at);
    for (const Parola& p : parole_note) {
        if (!resto.starts_with(p.testo)) continue;
        double t = totale, c = corrente;
        switch (p.tipo) {
            case 0:
                c += p.valore;
                break;
            case 1:
                c = (c == 0 ? 1 : c) * 100;
                break;
            case 2:
                if (c == 0) continue;
                t += c * 1000;
                c = 0;
                break;
            case 3:
                if (c != 0) continue;
                t += 1000;
                break;
            default:
                t += (c == 0 ? 1 : c) * 1e6;
                c = 0;
                break;
        }
        if (const auto v = numero_in_parole(parole, at + p.testo.size(), t, c)) return v;
    }
    return std::nullopt;
}

}  // namespace

std::optional<double> valore_in_lettere(std::string_view text) {
    std::string_view t = trim_white_space(text);
    if (t.size() < 6 || t.size() > 200 || !equals_ignoring_case(t.substr(0, 4), "euro"))
        return std::nullopt;
    if (t[4] != ' ' && t[4] != '(') return std::nullopt;  // "Europa", "eurocent"
    t = trim_white_space(t.substr(4));
    if (!t.empty() && t.front() == '(' && t.back() == ')')
        t = trim_white_space(t.substr(1, t.size() - 2));
    // The words, then a slash and the cents in figures when there are cents: "otto/28",
    // "quattrocentosettanta".
    double centesimi = 0;
    if (const std::size_t slash = t.rfind('/'); slash != std::string_view::npos) {
        const std::string_view cents = trim_white_space(t.substr(slash + 1));
        if (cents.empty() || cents.size() > 2 || !std::ranges::all_of(cents, is_digit))
            return std::nullopt;
        centesimi = std::stoi(std::string(cents)) / (cents.size() == 1 ? 10.0 : 100.0);
        t = trim_white_space(t.substr(0, slash));
    }
    std::string parole;
    const std::string lower = minuscole(t);
    for (std::size_t at = 0; at < lower.size(); ++at) {
        const char c = lower[at];
        if (c == ' ' || c == '-') continue;
        // "tré", "ventitré": the accented vowel read as the plain one.
        if (std::string_view(lower).substr(at, 2) == "\xC3\xA9" ||
            std::string_view(lower).substr(at, 2) == "\xC3\xA8") {
            parole += 'e';
            ++at;
            continue;
        }
        if (c < 'a' || c > 'z') return std::nullopt;
        parole += c;
    }
    if (parole.empty()) return std::nullopt;
    const auto intero = numero_in_parole(parole, 0, 0, 0);
    if (!intero) return std::nullopt;
    return *intero + centesimi;
}

bool prezzo_in_lettere(std::string_view text) {
    return valore_in_lettere(text).has_value();
}

bool segno_decimale_finale(std::string_view text, char mark) {
    std::string_view t = trim_white_space(text);
    // Trailing signs and blanks ("8,28 €", "15 %") do not hide the figure's end.
    while (!t.empty() && !is_digit(t.back())) t.remove_suffix(1);
    std::size_t digits = 0;
    while (digits < t.size() && is_digit(t[t.size() - 1 - digits])) ++digits;
    return (digits == 1 || digits == 2) && t.size() > digits + 1 &&
           t[t.size() - 1 - digits] == mark && is_digit(t[t.size() - 2 - digits]);
}

bool prezzo_dubbio(const CellaFoglio& prezzo, std::string_view decimal) {
    const auto* text = std::get_if<std::string>(&prezzo);
    return text && segno_decimale_finale(*text, decimal == "," ? '.' : ',');
}

std::vector<std::size_t> colonne_campo(const std::vector<std::size_t>& colonne,
                                       std::optional<std::size_t> propria) {
    if (!propria) return {};
    if (!colonne.empty() && colonne.front() == *propria) return colonne;
    return {*propria};
}

std::size_t colonne_lette(const ColumnMapping& m) {
    std::size_t n = std::max(m.col_descrizione, m.col_prezzo) + 1;
    for (const std::optional<std::size_t>& c :
         {m.col_codice, m.col_um, m.col_capitolo, m.col_mdo, m.col_introduzione})
        if (c) n = std::max(n, *c + 1);
    for (const auto* l : {&m.colonne_codice, &m.colonne_descrizione, &m.colonne_capitolo})
        for (const std::size_t c : *l) n = std::max(n, c + 1);
    return n;
}

bool codice_variante(std::string_view codice) {
    if (codice.empty() || codice.size() > 3) return false;
    if (std::ranges::all_of(codice, is_digit)) return true;
    return codice.size() == 1 &&
           ((codice[0] >= 'a' && codice[0] <= 'z') || (codice[0] >= 'A' && codice[0] <= 'Z'));
}

bool variante_scritta_intera(std::string_view codice, std::string_view articolo) {
    if (articolo.empty() || codice.size() <= articolo.size() || !codice.starts_with(articolo))
        return false;
    std::string_view resto = codice.substr(articolo.size());
    if (resto.front() == '.' || resto.front() == '-' || resto.front() == '/' ||
        resto.front() == '_')
        resto.remove_prefix(1);
    while (!resto.empty() && resto.back() == '.') resto.remove_suffix(1);
    return codice_variante(resto) ||
           (resto.size() == 2 && std::isalpha(static_cast<unsigned char>(resto[0])) &&
            is_digit(resto[1]));
}

bool sembra_titolo(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    if (scritto_in_maiuscole(t)) return true;
    const std::size_t blank = t.find(' ');
    if (blank == std::string_view::npos || blank > 20) return false;
    const std::string_view codice = t.substr(0, blank);
    return std::ranges::any_of(codice, is_digit) && std::ranges::all_of(codice, [](char c) {
               return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
                      c == '-' || c == '/' || c == '_';
           });
}

std::string unisci_testi(std::string_view prima, std::string_view dopo) {
    if (prima.empty()) return std::string(dopo);
    if (dopo.empty() || dopo == prima) return std::string(prima);
    // A text the next one repeats at its start is said once.
    if (dopo.starts_with(prima)) return std::string(dopo);
    std::string out(prima);
    out += ' ';
    out += dopo;
    return out;
}

std::optional<std::string> titolo_di(const RigaFoglio& row) {
    const std::string* solo = nullptr;
    for (const CellaFoglio& c : row) {
        if (std::holds_alternative<std::monostate>(c)) continue;
        const auto* t = std::get_if<std::string>(&c);
        if (!t) return std::nullopt;
        if (trim_white_space(*t).empty()) continue;
        if (solo) return std::nullopt;
        solo = t;
    }
    if (!solo) return std::nullopt;
    const std::string_view t = trim_white_space(*solo);
    // A title in mixed case is told by how the sheet prints it: bold, filled, merged.
    if (!row.evidenziata && !sembra_titolo(t)) return std::nullopt;
    return std::string(t);
}

namespace {

// The fields of one row, its texts taken by `testo` (column → trimmed text or none).
template <class Testo>
RigaLetta campi_di_riga(const ColumnMapping& m, const RigaFoglio& row, Testo&& testo) {
    RigaLetta r;
    r.evidenziata = row.evidenziata;
    if (m.capitolo_da_titoli) r.titolo = titolo_di(row);
    r.titolo_da_stile = r.titolo && !sembra_titolo(*r.titolo);
    const std::vector<std::size_t> descrizione =
        colonne_campo(m.colonne_descrizione, m.col_descrizione);
    if (descrizione.size() > 1) {
        for (const std::size_t c : descrizione)
            if (auto t = testo(std::optional<std::size_t>(c)))
                r.descrizione = unisci_testi(r.descrizione, *t);
    } else {
        r.descrizione = testo(m.col_descrizione).value_or(std::string());
    }
    const std::vector<std::size_t> codice = colonne_campo(m.colonne_codice, m.col_codice);
    if (codice.size() > 1) {
        std::string joined;
        for (const std::size_t c : codice) {
            const auto t = testo(std::optional<std::size_t>(c));
            if (!t) continue;
            if (!joined.empty()) joined += m.separatore_codice;
            joined += *t;
        }
        if (!joined.empty()) r.codice = std::move(joined);
    } else {
        r.codice = testo(m.col_codice);
    }
    r.um = testo(m.col_um);
    // The deepest level written names the chapter.
    for (const std::size_t c : colonne_campo(m.colonne_capitolo, m.col_capitolo))
        if (auto t = testo(std::optional<std::size_t>(c))) r.capitolo = std::move(t);
    r.introduzione = testo(m.col_introduzione);
    if (m.col_prezzo < row.size()) r.prezzo = row[m.col_prezzo];
    if (m.col_mdo && *m.col_mdo < row.size()) r.mdo = row[*m.col_mdo];
    return r;
}

}  // namespace

RigaLetta leggi_riga(const ColumnMapping& m, const RigaFoglio& row) {
    return campi_di_riga(m, row, [&](std::optional<std::size_t> column) {
        return testo_cella_opzionale(row, column);
    });
}

double quota_mdo_da_importo(double importo, double prezzo) {
    if (importo == 0.0 || !(prezzo > 0.0)) return 0.0;
    return std::round(importo / prezzo * 100.0 * 100.0) / 100.0;
}

VoceImportata voce_da_riga_letta(const ColumnMapping& m, RigaLetta r) {
    VoceImportata v;
    v.codice = std::move(r.codice);
    v.descrizione = std::move(r.descrizione);
    v.um = std::move(r.um);
    v.capitolo = std::move(r.capitolo);
    v.introduzione = std::move(r.introduzione);

    // A share that reads as a number outside 0–100 (once a fraction or an amount is made a
    // share) is a misread column or a typing error (the labour in an item cannot exceed its
    // price): the row is refused, as with a bad price; so is a number beyond what a file may
    // hold, which is no share either. A cell that reads as no number at all ("n.d.") still counts
    // as no labour.
    bool mdo_fuori_scala = false;
    const auto prendi_mdo = [&](double letto) {
        mdo_fuori_scala = !numero_da_file_valido(letto);
        v.incidenza_mdo = mdo_fuori_scala ? 0.0 : letto;
    };
    if (const auto* number = std::get_if<NumeroCella>(&r.mdo)) {
        prendi_mdo(number->valore);
    } else if (const auto* text = std::get_if<std::string>(&r.mdo)) {
        if (const std::optional<double> letto = numero_scritto(*text, m.decimal))
            prendi_mdo(*letto);
    }

    // A text cell of blanks is as empty as an empty cell: its price is missing, not unreadable.
    if (std::holds_alternative<FormulaSenzaValore>(r.prezzo)) {
        v.error = "prezzo: formula senza valore";
    } else if (!ha_prezzo(r)) {
        v.error = "prezzo mancante";
    } else if (const auto* number = std::get_if<NumeroCella>(&r.prezzo)) {
        if (numero_da_file_valido(*number))
            v.prezzo = *number;
        else
            v.error = "prezzo non numerico: '" + cita(testo_cella(r.prezzo)) + "'";
    } else {
        const std::string& text = std::get<std::string>(r.prezzo);
        auto price = parse_prezzo(text, m.decimal);
        if (price)
            v.prezzo = *price;
        else
            v.error = std::move(price).error();
    }
    if (m.mdo_frazione && !m.mdo_importo)
        v.incidenza_mdo = std::round(v.incidenza_mdo * 100.0 * 100.0) / 100.0;
    if (m.mdo_importo && !v.error)
        v.incidenza_mdo = quota_mdo_da_importo(v.incidenza_mdo, v.prezzo);
    mdo_fuori_scala = mdo_fuori_scala || !quota_mdo_da_file_valida(v.incidenza_mdo);
    if (!v.error && v.descrizione.empty()) v.error = "descrizione mancante";
    if (!v.error && mdo_fuori_scala)
        v.error = "incidenza manodopera fuori da 0–100: '" + cita(testo_cella(r.mdo)) + "'";
    v.valid = !v.error;
    return v;
}

namespace {

// Whether `column` is mapped to exactly one of the row's fields, so that its text may be taken
// from the row without another field missing it.
bool mappata_una_volta(const ColumnMapping& m, std::size_t column) {
    // A field of several columns is read part by part: nothing is taken from the row.
    if (m.capitolo_da_titoli || colonne_campo(m.colonne_codice, m.col_codice).size() > 1 ||
        colonne_campo(m.colonne_descrizione, m.col_descrizione).size() > 1 ||
        colonne_campo(m.colonne_capitolo, m.col_capitolo).size() > 1)
        return false;
    int uses = 0;
    for (const std::optional<std::size_t> c :
         {std::optional<std::size_t>(m.col_descrizione), m.col_codice, m.col_um, m.col_capitolo,
          m.col_introduzione, std::optional<std::size_t>(m.col_prezzo), m.col_mdo})
        uses += c == column;
    return uses == 1;
}

// The fields of a row the caller gives up: a text that needs no trimming, in a column no other
// field reads, is moved out of the row rather than copied.
RigaLetta prendi_riga(const ColumnMapping& m, RigaFoglio& row) {
    return campi_di_riga(m, row, [&](std::optional<std::size_t> column) {
        if (column && *column < row.size() && mappata_una_volta(m, *column)) {
            auto* text = std::get_if<std::string>(&row[*column]);
            if (text && !text->empty() && trim_white_space(*text).size() == text->size())
                return std::optional<std::string>(std::move(*text));
        }
        return testo_cella_opzionale(row, column);
    });
}

}  // namespace

std::optional<VoceImportata> parse_riga_prezzario(const ColumnMapping& m, const RigaFoglio& row) {
    RigaLetta r = leggi_riga(m, row);
    if (!r.codice && r.descrizione.empty()) return std::nullopt;
    return voce_da_riga_letta(m, std::move(r));
}

std::vector<VoceImportata> voci_da_righe(const std::vector<RigaFoglio>& rows,
                                         const ColumnMapping& mapping, std::size_t* prezzi_dubbi) {
    std::vector<VoceImportata> items;
    PiedeElenco piede([&](VoceComposta&& v) { items.push_back(std::move(v.voce)); });
    ComposizioneVoci voci(mapping, [&](VoceComposta&& v) { piede.voce(std::move(v)); });
    RigheInVoci righe(mapping, voci);
    righe.foglio(mapping.sheet.value_or(std::string()));
    PartiCodice parti(mapping);
    for (std::size_t i = mapping.header_rows; i < rows.size(); ++i)
        if (mapping.header_rows == 0 || !riga_di_intestazione(rows[i])) {
            RigaFoglio row = rows[i];
            parti.riga(row);
            RigaLetta r = leggi_riga(mapping, row);
            r.ordine = i;
            righe.riga(std::move(r), i + 1);
        }
    righe.fine();
    voci.fine();
    piede.fine();
    if (prezzi_dubbi) *prezzi_dubbi = voci.prezzi_dubbi();
    return items;
}

Result<ConteggiLettura> visita_voci(const std::filesystem::path& path, const ColumnMapping& mapping,
                                    const std::function<void(std::size_t)>& al_piu,
                                    const std::function<void(VoceComposta&&)>& voce,
                                    ControlloComposizione* controllo) {
    // Row by row: a list of long descriptions is never held twice, as a grid and as items.
    PiedeElenco piede([&](VoceComposta&& v) { voce(std::move(v)); });
    ComposizioneVoci voci(mapping, [&](VoceComposta&& v) { piede.voce(std::move(v)); });
    RigheInVoci righe(mapping, voci);
    ArticoloInColonna articolo(mapping);
    PartiCodice parti(mapping);
    // Only the mapped columns are read: a row's other fields are not kept.
    const std::size_t colonne = colonne_lette(mapping);
    // Several sheets are one list, each read past its header rows.
    std::vector<std::optional<std::string>> fogli;
    for (const std::string& f : mapping.fogli) fogli.emplace_back(f);
    if (fogli.empty()) fogli.push_back(mapping.sheet);
    ConteggiLettura conti;
    conti.fogli_letti = fogli.size();
    std::vector<std::string> nella_cartella;
    RigaFoglio sopra;  // the header's row before its last
    // The workbook is opened once for all its sheets, read in turn.
    std::size_t index = 0;
    std::size_t ordine = 0;  // the rows read past the headers, across sheets
    TRY(visit_fogli_rows(
        path, fogli, al_piu,
        [&](std::size_t f) {
            righe.foglio(fogli[f].value_or(std::string()));
            parti.foglio();
            index = 0;
        },
        [&](RigaFoglio& row) {
            if (index++ < mapping.header_rows) {
                if (index == mapping.header_rows && conti.intestazioni.empty()) {
                    // A header over two rows reads each column's upper text, then its lower.
                    const auto doppia = intestazione_su_due_righe(sopra, row);
                    for (const CellaFoglio& c : doppia ? *doppia : row)
                        conti.intestazioni.push_back(testo_cella(c));
                    // A header that names nothing leaves no empty texts to keep.
                    if (std::ranges::all_of(conti.intestazioni,
                                            [](const std::string& t) { return t.empty(); }))
                        conti.intestazioni.clear();
                } else if (index + 1 == mapping.header_rows) {
                    sopra = row;
                }
                return;
            }
            // The header again atop a printed page is no item; without header rows the user
            // reads the first row as any other.
            if (mapping.header_rows > 0 && riga_di_intestazione(row)) return;
            parti.riga(row);
            const bool formula = std::ranges::any_of(row, [](const CellaFoglio& c) {
                return std::holds_alternative<FormulaSenzaValore>(c);
            });
            RigaLetta letta = prendi_riga(mapping, row);
            letta.ordine = ordine++;
            if (controllo)
                controllo->riga({letta.ordine, letta.codice, ha_prezzo(letta),
                                 letta.descrizione.empty() ? letta.titolo.value_or(std::string())
                                                           : letta.descrizione});
            articolo.riga(row, letta);
            conti.prezzi_formula += std::holds_alternative<FormulaSenzaValore>(letta.prezzo);
            if (formula) {
                // A cell the reading gets no value of: said, by its item's code or its row.
                if (conti.formule_senza_valore++ < kEsempiFormule)
                    conti.esempi_formule.push_back(
                        letta.codice.value_or("riga " + std::to_string(index)));
            }
            righe.riga(std::move(letta), index);
        },
        [&](std::size_t f, FoglioVisitato&& visitato) {
            // What each sheet hid is added up; the workbook's sheets are the same for every sheet.
            if (!visitato.cartella) return;
            conti.righe_nascoste = conti.righe_nascoste.value_or(0) + visitato.righe_nascoste;
            conti.colonne_nascoste = conti.colonne_nascoste.value_or(0) + visitato.colonne_nascoste;
            if (f == 0) {
                conti.fogli_nascosti = std::move(visitato.fogli_nascosti);
                nella_cartella = std::move(visitato.fogli);
            }
        },
        colonne));
    righe.fine();
    voci.fine();
    piede.fine();
    conti.escluse = piede.escluse();
    conti.senza_articolo = articolo.voci();
    conti.esempi_senza_articolo = articolo.esempi();
    conti.prezzi_dubbi = voci.prezzi_dubbi();
    conti.prezzi_in_lettere_diversi = voci.prezzi_in_lettere_diversi();
    const auto letto = [&](const std::string& nome) {
        if (mapping.fogli.empty())
            return mapping.sheet ? *mapping.sheet == nome : nome == nella_cartella.front();
        return std::ranges::find(mapping.fogli, nome) != mapping.fogli.end();
    };
    for (const std::string& nome : nella_cartella)
        if (!letto(nome)) conti.fogli_non_letti.push_back(nome);
    return conti;
}

Result<std::vector<VoceImportata>> read_voci_importabili(const std::filesystem::path& path,
                                                         const ColumnMapping& mapping) {
    std::vector<VoceImportata> items;
    // An item's row takes some bytes of the file: a file of empty lines or rows makes no room for
    // items it cannot hold.
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    const std::size_t dal_file = ec ? 0 : static_cast<std::size_t>(size / 32);
    TRY(visita_voci(
        path, mapping,
        // Room for the items at once, up to a size that no bound on the file could make huge.
        [&](std::size_t al_piu) {
            items.reserve(std::min({al_piu, dal_file, std::size_t{1} << 18}));
        },
        [&](VoceComposta&& v) {
            if (v.voce.valid) items.push_back(std::move(v.voce));
        }));
    return items;
}
