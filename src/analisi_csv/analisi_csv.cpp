#include "analisi_csv/analisi_csv.h"

#include <algorithm>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>

#include "core/json.h"
#include "db/prezzari_store.h"
#include "db/rows.h"
#include "db/sqlite.h"
#include "db/transaction.h"
#include "db/uuid.h"
#include "files/content_file.h"
#include "formula/formula.h"
#include "importi/importi.h"
#include "text/campi_csv.h"
#include "text/citazione.h"
#include "text/testo_esterno.h"
#include "text/white_space.h"

namespace {

// The columns in the order of the header check; the first four are required.
enum Colonna : std::size_t {
    CodiceVoce,
    Tipo,
    Quantita,
    PrezzoUnitario,
    DescrizioneVoce,
    SpeseGeneraliPct,
    UtilePct,
    PrezzoVoce,
    CodiceComponente,
    DescrizioneComponente,
    UM,
    kColonne
};
constexpr std::size_t kColonneRichieste = 4;
constexpr std::array<std::string_view, kColonne> kNomiColonne = {"CodiceVoce",
                                                                 "Tipo",
                                                                 "Quantita",
                                                                 "PrezzoUnitario",
                                                                 "DescrizioneVoce",
                                                                 "SpeseGeneraliPct",
                                                                 "UtilePct",
                                                                 "PrezzoVoce",
                                                                 "CodiceComponente",
                                                                 "DescrizioneComponente",
                                                                 "UM"};

// Header names differ only in the case of A–Z: accents and blanks count.
bool same_name_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The stored type of a `Tipo` cell. Every type of the table is plain ASCII, and no character
// outside ASCII lower-cases into a text made only of them, so lower-casing A–Z decides alike.
std::string tipo_componente(std::string_view cell) {
    std::string t(trim_white_space(cell));
    for (char& c : t)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (t == "materiale" || t == "materiali") return "materiale";
    if (t == "manodopera") return "manodopera";
    if (t == "nolo" || t == "noli" || t == "attrezzatura" || t == "attrezzature") return "nolo";
    if (t == "trasporto" || t == "trasporti") return "trasporto";
    return "altro";
}

// A number with exactly two decimals and a full stop, whatever the locale.
std::string two_decimals(double value) {
    std::array<char, 64> buf{};
    auto [end, ec] =
        std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, 2);
    if (ec != std::errc()) return "?";
    return std::string(buf.data(), end);
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

// The fields of one data row by column: absent when the header has no such column or the row
// is shorter than it.
class RigaDati {
  public:
    RigaDati(const std::array<std::optional<std::size_t>, kColonne>& posti,
             std::vector<std::string> campi)
        : posti_(posti), campi_(std::move(campi)) {}

    // The trimmed field, none when the column or the field is missing.
    std::optional<std::string_view> campo(Colonna c) const {
        const std::optional<std::size_t> at = posti_[c];
        if (!at) return std::nullopt;
        if (*at >= campi_.size()) return std::string_view();
        return trim_white_space(campi_[*at]);
    }
    std::string testo(Colonna c) const { return std::string(campo(c).value_or("")); }
    std::optional<std::string> testo_non_vuoto(Colonna c) const {
        const std::optional<std::string_view> v = campo(c);
        if (!v || v->empty()) return std::nullopt;
        return std::string(*v);
    }
    // A cell read as a formula; 0 when absent, empty or unreadable. A figure beyond the limit
    // of a stored number is added to `fuori` (the column's name and the cell's text) and gives 0,
    // which the caller never stores: the row with it is left out.
    double numero(Colonna c, std::vector<std::string>& fuori) const {
        const std::string_view testo = campo(c).value_or("");
        const std::optional<double> v = eval_formula_senza_limite(testo);
        if (!v) return 0.0;
        if (numero_da_file_valido(*v)) return *v;
        fuori.push_back("colonna «" + std::string(kNomiColonne[c]) + "»: «" + cita(testo) +
                        "» oltre 10¹⁵ in valore assoluto");
        return 0.0;
    }
    bool ha_colonna(Colonna c) const { return posti_[c].has_value(); }

  private:
    const std::array<std::optional<std::size_t>, kColonne>& posti_;
    std::vector<std::string> campi_;
};

std::vector<std::string> price_check_warnings(const std::vector<AnalisiImportata>& analisi) {
    std::size_t discordi = 0;
    std::vector<std::string> dettagli;
    for (const AnalisiImportata& a : analisi) {
        if (!(a.prezzo_dichiarato > 0.0)) continue;
        const double rifatto = calc_prezzo_importato(a);
        const double scarto = std::fabs(rifatto - a.prezzo_dichiarato);
        if (!(scarto > 0.05 && scarto > 0.005 * std::fabs(a.prezzo_dichiarato))) continue;
        ++discordi;
        if (dettagli.size() < 5)
            dettagli.push_back(a.codice + " — nel file " + two_decimals(a.prezzo_dichiarato) +
                               ", dai componenti " + two_decimals(rifatto));
    }
    if (discordi == 0) return {};
    return {"In " + std::to_string(discordi) +
            " analisi il prezzo rifatto dai componenti non torna con quello scritto nel file: " +
            join(dettagli, "; ")};
}

// The lines of a text one at a time: at LF, a CR before the LF dropped; a last line without LF
// counts.
class Righe {
  public:
    explicit Righe(std::string_view all) : all_(all) {}
    std::optional<std::string_view> next() {
        if (done_) return std::nullopt;
        std::size_t end = all_.find('\n', start_);
        const bool last = end == std::string_view::npos;
        if (last) end = all_.size();
        std::string_view line = all_.substr(start_, end - start_);
        if (!last && line.ends_with('\r')) line.remove_suffix(1);
        done_ = last;
        start_ = end + 1;
        return line;
    }

  private:
    std::string_view all_;
    std::size_t start_ = 0;
    bool done_ = false;
};

// The most of the header a refusal echoes.
constexpr std::size_t kEcoIntestazione = 200;
// The start of a file looked at for the null byte that tells a binary file.
constexpr std::size_t kInizioBinario = 4096;

}  // namespace

std::vector<std::string> split_campi_csv(std::string_view line) {
    return split_campi(line, ';');
}

double calc_prezzo_importato(const AnalisiImportata& a) {
    double diretto = 0.0;
    for (const ComponenteImportato& c : a.componenti) diretto += c.quantita * c.prezzo_unitario;
    const double base = diretto + diretto * a.spese_generali_pct / 100.0;
    return base + base * a.utile_pct / 100.0;
}

Result<AnalisiCsv> parse_analisi_csv(const std::filesystem::path& path) {
    const std::string bytes = TRY(read_content_file(path, kLimiteFileAnalisi));
    return parse_analisi_csv_bytes(bytes);
}

Result<AnalisiCsv> parse_analisi_csv_bytes(std::string_view bytes) {
    std::string text = decode_outside_text(bytes);
    std::size_t marks = 0;
    while (text.compare(marks, 3, "\xEF\xBB\xBF") == 0) marks += 3;
    text.erase(0, marks);

    Righe righe{std::string_view(text)};
    std::optional<std::string_view> intestazione;
    while ((intestazione = righe.next()) && trim_white_space(*intestazione).empty()) {
    }
    if (!intestazione) return fail(AppError::other("il file delle analisi è vuoto"));
    // The header's fields are looked at one by one: only the columns' places and the start of
    // the header, for the refusal to echo, are kept.
    std::array<std::optional<std::size_t>, kColonne> posti{};
    std::string eco;
    visit_campi(*intestazione, ';', std::numeric_limits<std::size_t>::max(),
                [&](std::size_t i, const std::string& field) {
                    const std::string_view nome = trim_white_space(field);
                    for (std::size_t c = 0; c < kColonne; ++c)
                        if (!posti[c] && same_name_ascii_case(nome, kNomiColonne[c])) posti[c] = i;
                    if (eco.size() > kEcoIntestazione) return;
                    if (i > 0) eco += ';';
                    eco += nome.substr(0, kEcoIntestazione + 1);
                });
    // A file with a null byte near its start, or a header with control characters, is no text
    // (a binary file chosen by mistake): its bytes mean nothing to the user, so the refusal says
    // so instead of echoing them.
    const bool testo = bytes.substr(0, kInizioBinario).find('\0') == std::string_view::npos &&
                       std::none_of(intestazione->begin(), intestazione->end(), [](char ch) {
                           const auto u = static_cast<unsigned char>(ch);
                           return (u < 0x20 && ch != '\t') || u == 0x7F;
                       });
    for (std::size_t c = 0; c < kColonneRichieste; ++c)
        if (!posti[c])
            return fail(AppError::other("nel file delle analisi manca la colonna «" +
                                        std::string(kNomiColonne[c]) +
                                        (testo ? "»: l'intestazione trovata è «" +
                                                     clip_for_message(eco, kEcoIntestazione) + "»"
                                               : "»: il file non è un testo CSV")));
    std::size_t colonne_lette = 0;
    for (const std::optional<std::size_t>& posto : posti)
        if (posto) colonne_lette = std::max(colonne_lette, *posto + 1);

    AnalisiCsv out;
    std::unordered_map<std::string, std::size_t> by_code;
    std::size_t saltate = 0;
    // The analyses with a figure beyond the limit: left out whole, each reported once.
    std::set<std::string> escluse;
    std::size_t numero_riga = 1;  // the header's line
    while (const std::optional<std::string_view> line = righe.next()) {
        ++numero_riga;
        if (trim_white_space(*line).empty()) continue;
        const RigaDati riga(posti, campi_fino_a(*line, ';', colonne_lette));
        const std::string codice = riga.testo(CodiceVoce);
        if (codice.empty()) {
            ++saltate;
            continue;
        }
        std::vector<std::string> fuori;
        auto [found, added] = by_code.try_emplace(codice, out.analisi.size());
        if (added) {
            AnalisiImportata a;
            a.codice = codice;
            a.descrizione = riga.testo(DescrizioneVoce);
            a.spese_generali_pct = riga.numero(SpeseGeneraliPct, fuori);
            a.utile_pct = riga.numero(UtilePct, fuori);
            a.prezzo_dichiarato = riga.numero(PrezzoVoce, fuori);
            for (double pct : {a.spese_generali_pct, a.utile_pct})
                if (pct < 0.0 || pct > 100.0)
                    fuori.push_back("percentuale «" + two_decimals(pct) + "» fuori da 0–100");
            out.analisi.push_back(std::move(a));
        }
        ComponenteImportato c;
        c.codice = riga.testo_non_vuoto(CodiceComponente);
        if (std::optional<std::string> d = riga.testo_non_vuoto(DescrizioneComponente))
            c.descrizione = std::move(*d);
        else if (riga.ha_colonna(CodiceComponente))
            c.descrizione = riga.testo(CodiceComponente);
        c.tipo = tipo_componente(riga.testo(Tipo));
        c.um = riga.testo_non_vuoto(UM);
        c.quantita = riga.numero(Quantita, fuori);
        c.prezzo_unitario = riga.numero(PrezzoUnitario, fuori);
        if (fuori.empty() && !numero_da_file_valido(c.quantita * c.prezzo_unitario))
            fuori.push_back("quantità per prezzo unitario oltre 10¹⁵");
        if (!fuori.empty() && escluse.insert(codice).second)
            out.avvisi.push_back("analisi «" + cita(codice) + "» non importata: riga " +
                                 std::to_string(numero_riga) + ", " + fuori.front());
        out.analisi[found->second].componenti.push_back(std::move(c));
    }
    // An analysis whose figures each fit but whose price would not is left out too.
    for (const AnalisiImportata& a : out.analisi)
        if (!escluse.contains(a.codice) && !numero_da_file_valido(calc_prezzo_importato(a))) {
            escluse.insert(a.codice);
            out.avvisi.push_back("analisi «" + cita(a.codice) +
                                 "» non importata: il prezzo rifatto dai componenti supera 10¹⁵");
        }
    std::erase_if(out.analisi,
                  [&](const AnalisiImportata& a) { return escluse.contains(a.codice); });

    if (saltate > 0)
        out.avvisi.push_back(std::to_string(saltate) +
                             " righe senza codice della voce sono state saltate.");
    for (std::string& w : price_check_warnings(out.analisi)) out.avvisi.push_back(std::move(w));
    if (out.analisi.empty())
        return fail(AppError::other("il file non contiene nessuna analisi con componenti"));
    return out;
}

Result<EsitoImportAnalisi> link_analisi_voci(sqlite3* conn, std::string_view prezzario_id,
                                             const AnalisiCsv& csv, std::string_view note) {
    struct VoceLegabile {
        std::string id;
        std::optional<std::string> analisi_id;
    };
    // Codes as stored; of several items sharing a code, the one read last receives the analysis.
    std::unordered_map<std::string, VoceLegabile> voci;
    {
        db::Statement select = TRY(db::Statement::prepare(
            conn,
            "SELECT codice, id, analisi_id FROM voci_prezzo WHERE prezzario_id=?1 AND codice IS "
            "NOT NULL"));
        db::Rows rows = TRY(db::bind_one_param(select, prezzario_id));
        while (std::optional<db::Row> row = TRY(rows.next())) {
            std::string codice = TRY(db::get_text(*row, 0));
            VoceLegabile v{TRY(db::get_text(*row, 1)), TRY(db::get_opt_text(*row, 2))};
            voci.insert_or_assign(std::move(codice), std::move(v));
        }
    }
    if (voci.empty())
        return fail(
            AppError::other("il listino scelto non ha voci con un codice: non c'è niente "
                            "a cui legare le analisi"));

    EsitoImportAnalisi esito;
    esito.avvisi = csv.avvisi;
    std::vector<std::string> esempi;
    db::Transaction tx = TRY(db::Transaction::begin(conn));
    // The rows go first into temporary tables and then into the library with one statement each:
    // every statement on a table with a search index makes the index write out what it holds,
    // so a statement per analysis would write one small index segment per analysis.
    TRY(db::exec(conn,
                 "CREATE TEMP TABLE IF NOT EXISTS import_analisi "
                 "(id TEXT, nome TEXT, spese REAL, utile REAL);\n"
                 "CREATE TEMP TABLE IF NOT EXISTS import_componenti (id TEXT, analisi_id TEXT, "
                 "tipo TEXT, descrizione TEXT, um TEXT, quantita REAL, prezzo REAL, "
                 "posizione INTEGER);\n"
                 "CREATE TEMP TABLE IF NOT EXISTS import_legami "
                 "(voce_id TEXT, analisi_id TEXT, vecchia TEXT);\n"
                 "DELETE FROM temp.import_analisi;\n"
                 "DELETE FROM temp.import_componenti;\n"
                 "DELETE FROM temp.import_legami;"));
    db::Statement add_analisi = TRY(
        db::Statement::prepare(conn, "INSERT INTO temp.import_analisi VALUES (?1, ?2, ?3, ?4)"));
    db::Statement add_componente = TRY(db::Statement::prepare(
        conn, "INSERT INTO temp.import_componenti VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"));
    db::Statement add_legame =
        TRY(db::Statement::prepare(conn, "INSERT INTO temp.import_legami VALUES (?1, ?2, ?3)"));

    // Identifiers handed out in ascending order, as for a whole list's items: the two primary-key
    // indexes then grow at one end instead of splitting pages all over.
    std::vector<std::string> analisi_ids = db::new_uuids_v4(csv.analisi.size());
    std::sort(analisi_ids.begin(), analisi_ids.end());
    std::size_t n_componenti = 0;
    for (const AnalisiImportata& a : csv.analisi) n_componenti += a.componenti.size();
    std::vector<std::string> componenti_ids = db::new_uuids_v4(n_componenti);
    std::sort(componenti_ids.begin(), componenti_ids.end());
    std::size_t next_analisi = 0;
    std::size_t next_componente = 0;

    for (const AnalisiImportata& a : csv.analisi) {
        auto found = voci.find(a.codice);
        if (found == voci.end()) {
            ++esito.senza_voce;
            if (esempi.size() < 5) esempi.push_back(a.codice);
            continue;
        }
        const VoceLegabile& voce = found->second;
        const std::string& id = analisi_ids[next_analisi++];
        const std::string descrizione = db::shorten_descrizione(a.descrizione);
        const std::string nome = descrizione.empty() ? a.codice : a.codice + " — " + descrizione;
        add_analisi.bind(1, id).bind(2, nome).bind(3, a.spese_generali_pct).bind(4, a.utile_pct);
        TRY(add_analisi.run());
        TRY(add_analisi.reset());
        for (std::size_t i = 0; i < a.componenti.size(); ++i) {
            const ComponenteImportato& c = a.componenti[i];
            add_componente.bind(1, componenti_ids[next_componente++])
                .bind(2, id)
                .bind(3, c.tipo)
                .bind(4, c.descrizione)
                .bind(5, c.um)
                .bind(6, c.quantita)
                .bind(7, c.prezzo_unitario)
                .bind(8, static_cast<std::int64_t>(i));
            TRY(add_componente.run());
            TRY(add_componente.reset());
            ++esito.componenti;
        }
        add_legame.bind(1, voce.id).bind(2, id).bind(3, voce.analisi_id);
        TRY(add_legame.run());
        TRY(add_legame.reset());
        ++esito.analisi;
    }

    // Only an analysis of this same list is replaced: an item may point at one of the user's own
    // analyses or another list's, and an import must not destroy those.
    db::Statement remove = TRY(db::Statement::prepare(
        conn,
        "DELETE FROM analisi WHERE prezzario_id=?1 AND id IN "
        "(SELECT vecchia FROM temp.import_legami WHERE vecchia IS NOT NULL)"));
    remove.bind(1, prezzario_id);
    TRY(remove.run());
    esito.sostituite = sqlite3_changes(conn);
    db::Statement insert_analisi = TRY(db::Statement::prepare(
        conn,
        "INSERT INTO analisi (id, nome, um, note, spese_generali_pct, utile_pct, created_at, "
        "prezzario_id) SELECT id, nome, NULL, ?1, spese, utile, "
        "strftime('%Y-%m-%dT%H:%M:%SZ','now'), ?2 FROM temp.import_analisi ORDER BY rowid"));
    insert_analisi.bind(1, note).bind(2, prezzario_id);
    TRY(insert_analisi.run());
    TRY(db::exec(conn,
                 "INSERT INTO analisi_componenti (id, analisi_id, tipo, descrizione, um, quantita, "
                 "prezzo_unitario, posizione) SELECT id, analisi_id, tipo, descrizione, um, "
                 "quantita, prezzo, posizione FROM temp.import_componenti ORDER BY rowid;\n"
                 "UPDATE voci_prezzo SET analisi_id = l.analisi_id FROM temp.import_legami AS l "
                 "WHERE voci_prezzo.id = l.voce_id;\n"
                 "DROP TABLE temp.import_analisi;\n"
                 "DROP TABLE temp.import_componenti;\n"
                 "DROP TABLE temp.import_legami;"));
    TRY(tx.commit());

    if (esito.senza_voce > 0)
        esito.avvisi.push_back(
            std::to_string(esito.senza_voce) +
            " analisi non sono state importate perché il loro codice non esiste in questo listino "
            "(per esempio: " +
            join(esempi, ", ") +
            ").              Di solito vuol dire che l'elenco prezzi e le analisi sono di "
            "edizioni diverse.");
    return esito;
}
