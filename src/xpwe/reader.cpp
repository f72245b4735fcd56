#include "xpwe/reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "files/content_file.h"
#include "formula/formula.h"
#include "importi/importi.h"
#include "text/code_page.h"
#include "text/utf8.h"
#include "text/white_space.h"
#include "xpwe/formato.h"
#include "xpwe/xml_tree.h"

namespace {

using namespace xpwe;

constexpr std::size_t kSogliaProgresso = std::size_t{1} << 20;
constexpr std::size_t kTestaCodifica = 300;
constexpr std::size_t kMaxTitolo = 90;
constexpr std::size_t kMaxRigheDifferenze = 8;
constexpr std::size_t kMaxRigheAnalisi = 5;
constexpr std::size_t kMaxRigheTestiLunghi = 8;
// The longest description an item may store; a longer one is refused, never cut.
constexpr std::size_t kMaxTestoVoce = 16000;

// True when the name ends in the extension of a bill-of-quantities file (".xpwe", ".pwe",
// ".xml", ".dcf", any case).
bool ends_in_known_extension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view ext = name.substr(dot + 1);
    for (const char* known : {"xpwe", "pwe", "xml", "dcf"})
        if (nome_uguale(ext, known)) return true;
    return false;
}

// The title a document's file name gives. Files carry there the author's own path
// ("D:\LAVORI\…\strutture.xpwe"): a name that ends in the extension of such a file is a path,
// and its last part after either slash, without the extension (a dot that starts the part is
// no extension), is the title. Any other name is a title as written, dots and slashes included
// (this program writes the bill's title there: "Scuola E.Fermi" and "Lotto 1\2" must come back
// whole). None when nothing is left.
std::optional<std::string> titolo_da_nome_file(std::string_view name) {
    std::string_view titolo = trim_white_space(name);
    if (ends_in_known_extension(titolo)) {
        const std::size_t slash = titolo.find_last_of("/\\");
        if (slash != std::string_view::npos) titolo.remove_prefix(slash + 1);
        if (const std::size_t dot = titolo.rfind('.'); dot != 0) titolo = titolo.substr(0, dot);
    }
    titolo = trim_white_space(titolo);
    if (titolo.empty()) return std::nullopt;
    return std::string(titolo);
}

// A number rounded half away from zero and taken as a signed 64-bit integer with saturation.
std::int64_t to_integer(double value) {
    const double r = std::round(value);
    if (std::isnan(r)) return 0;
    if (r >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (r <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

std::optional<std::int64_t> child_integer(const XpweElemento& e, std::string_view name) {
    const std::optional<double> n = child_number(e, name);
    if (!n) return std::nullopt;
    return to_integer(*n);
}

// An identifier attribute: a signed 64-bit decimal integer, nothing else (no formula).
std::optional<std::int64_t> parse_identifier(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string_view digits = trim_white_space(*text);
    bool negative = false;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    for (const char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    // Read with the sign so that the most negative value fits.
    std::string signed_text = negative ? "-" : "";
    signed_text.append(digits);
    std::int64_t value = 0;
    const auto [end, ec] =
        std::from_chars(signed_text.data(), signed_text.data() + signed_text.size(), value);
    if (ec != std::errc() || end != signed_text.data() + signed_text.size()) return std::nullopt;
    return value;
}

std::optional<std::string> first_text(const XpweElemento& e,
                                      std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (std::optional<std::string> t = child_text(e, name)) return t;
    return std::nullopt;
}

std::optional<std::string_view> first_view(const XpweElemento& e,
                                           std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (std::optional<std::string_view> t = child_view(e, name)) return t;
    return std::nullopt;
}

// The characters (Unicode scalar values) of a UTF-8 text.
std::size_t count_chars(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

std::string fixed(double value, int decimals) {
    char buffer[64];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (ec != std::errc()) return "0";
    return std::string(buffer, end);
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

using Categorie = std::unordered_map<std::int64_t, TestoVoce>;

Categorie load_category_map(const XpweElemento* capitoli_categorie, const ListaCategorie& lista) {
    Categorie out;
    if (capitoli_categorie == nullptr) return out;
    const XpweElemento* gruppo = find_child(capitoli_categorie->figli, lista.gruppo);
    for (const XpweElemento* item : children_named(gruppo, lista.voce)) {
        const std::optional<std::int64_t> id = parse_identifier(attribute_id(*item));
        if (!id) continue;
        std::optional<std::string> name =
            first_text(*item, {kDesSintetica, kDesEstesaCategoria, kCodiceCategoria});
        if (!name) continue;
        out[*id] = std::move(*name);
    }
    return out;
}

struct Collegamento {
    const Categorie& tabella;
    std::optional<std::int64_t> id;
};

std::optional<TestoVoce> resolve_category(std::initializer_list<Collegamento> links) {
    for (const Collegamento& link : links) {
        if (!link.id || *link.id < 1) continue;
        const auto found = link.tabella.find(*link.id);
        if (found != link.tabella.end()) return found->second;
    }
    return std::nullopt;
}

// Texts read from the tree stay views into it until an item that keeps them is made: the tree
// outlives the mapping, and a text of any length is then copied at most once per item kept.
struct ComponenteLetto {
    std::int64_t risorsa = -2;
    std::optional<std::string_view> descrizione;
    std::optional<std::string> um;
    double quantita = 0.0;
    std::optional<double> prezzo;
    bool fittizio = false;
};

struct AnalisiLetta {
    std::optional<double> spese;
    std::optional<double> utili;
    std::vector<ComponenteLetto> componenti;
};

struct VoceElenco {
    std::optional<std::string> codice;
    std::string_view descrizione_lunga;
    std::string_view descrizione_breve;
    std::size_t caratteri_descrizione = 0;  // of the long one, counted only past the limit
    TestoVoce testo;  // the long one as items store it, made once when it is not refused
    std::optional<std::string> um;
    double prezzo = 0.0;
    double inc_mdo = 0.0, inc_mat = 0.0, inc_attr = 0.0, inc_sic = 0.0;
    std::optional<TestoVoce> capitolo;
    std::int64_t tipo_ep = 0;
    std::optional<AnalisiLetta> analisi;
};

std::optional<AnalisiLetta> read_analisi(const XpweElemento& ep_item) {
    const XpweElemento* analisi = find_child(ep_item.figli, kEPAnalisi);
    if (analisi == nullptr) return std::nullopt;
    const std::vector<const XpweElemento*> items =
        children_named(find_child(analisi->figli, kEPAR), kEPARItem);
    if (items.empty()) return std::nullopt;
    AnalisiLetta out;
    for (const XpweElemento* item : items) {
        ComponenteLetto c;
        c.risorsa = child_integer(*item, kIDEP).value_or(-2);
        c.descrizione = child_view(*item, kDescrizione);
        c.um = child_text(*item, kMisuraComponente);
        c.quantita = child_number(*item, kQt).value_or(0.0);
        c.prezzo = child_number(*item, kPrezzo);
        c.fittizio = child_integer(*item, kFieldCTL) == kDefinitoNelFile;
        out.componenti.push_back(std::move(c));
    }
    if (child_integer(*analisi, kSpeseDef) == kDefinitoNelFile)
        out.spese = child_number(*analisi, kSpese);
    if (child_integer(*analisi, kUtiliDef) == kDefinitoNelFile)
        out.utili = child_number(*analisi, kUtili);
    return out;
}

std::string tipo_componente(const VoceElenco* risorsa) {
    if (risorsa == nullptr) return "altro";
    const double mdo = risorsa->inc_mdo, mat = risorsa->inc_mat, attr = risorsa->inc_attr;
    if (mdo <= 0 && mat <= 0 && attr <= 0) return "altro";
    if (mdo >= mat && mdo >= attr) return "manodopera";
    if (mat <= attr) return "nolo";
    return "materiale";
}

struct Mappatura {
    std::unordered_map<std::int64_t, VoceElenco> elenco;
    std::vector<std::int64_t> ordine;  // one entry per EPItem, in file order
    std::unordered_map<std::int64_t, std::shared_ptr<const XpweAnalisi>> analisi;
    std::size_t saltate_senza_elenco = 0;
    std::size_t testi_troppo_lunghi = 0;
    std::vector<std::string> righe_testi_lunghi;  // one per price item, the first few
    std::unordered_set<std::int64_t> elenco_testi_lunghi;
    std::size_t vedi_voce = 0;
    std::size_t formule_illeggibili = 0;
    std::size_t differenze_quantita = 0;
    std::vector<std::string> righe_differenze;
    std::size_t risorse_mancanti = 0;
    double spese_default = 0.0;
    double utili_default = 0.0;
    bool regola_utile_concorde = true;
};

const VoceElenco* find_voce(const Mappatura& m, std::int64_t id) {
    const auto found = m.elenco.find(id);
    return found == m.elenco.end() ? nullptr : &found->second;
}

void build_analisi(Mappatura& m) {
    for (const auto& [id, voce] : m.elenco) {
        if (!voce.analisi) continue;
        XpweAnalisi analisi;
        for (const ComponenteLetto& letto : voce.analisi->componenti) {
            const VoceElenco* risorsa = nullptr;
            if (letto.risorsa >= 1) {
                risorsa = find_voce(m, letto.risorsa);
                if (risorsa == nullptr) ++m.risorse_mancanti;
            }
            const std::string_view descrizione = letto.descrizione    ? *letto.descrizione
                                                 : risorsa != nullptr ? risorsa->descrizione_breve
                                                                      : std::string_view();
            if (trim_white_space(descrizione).empty() && letto.quantita == 0.0) continue;
            XpweComponente c;
            c.tipo = tipo_componente(risorsa);
            if (risorsa != nullptr) c.codice = risorsa->codice;
            c.descrizione = truncate_chars(descrizione, kMaxDescrizioneComponente);
            c.um = letto.um ? letto.um : risorsa != nullptr ? risorsa->um : std::nullopt;
            c.quantita = letto.quantita;
            c.prezzo = letto.prezzo ? *letto.prezzo : risorsa != nullptr ? risorsa->prezzo : 0.0;
            c.fittizio = letto.fittizio;
            analisi.componenti.push_back(std::move(c));
        }
        if (analisi.componenti.empty()) continue;
        analisi.spese_generali_pct = voce.analisi->spese.value_or(m.spese_default);
        analisi.utile_pct = voce.analisi->utili.value_or(m.utili_default);
        m.analisi.emplace(id, std::make_shared<const XpweAnalisi>(std::move(analisi)));
    }
}

void read_elenco(Mappatura& m, const XpweElemento* misurazioni,
                 const XpweElemento* capitoli_categorie) {
    if (misurazioni == nullptr) return;
    const Categorie super_capitoli = load_category_map(capitoli_categorie, kSuperCapitoli);
    const Categorie capitoli = load_category_map(capitoli_categorie, kCapitoli);
    const Categorie sub_capitoli = load_category_map(capitoli_categorie, kSubCapitoli);
    const std::vector<const XpweElemento*> items =
        children_named(find_child(misurazioni->figli, kElencoPrezzi), kEPItem);
    std::int64_t posizione = 0;
    for (const XpweElemento* item : items) {
        ++posizione;
        const std::int64_t id = parse_identifier(attribute_id(*item)).value_or(posizione);
        VoceElenco v;
        v.descrizione_lunga =
            first_view(*item, {kDesEstesa, kDesRidotta, kDesBreve}).value_or(std::string_view());
        if (v.descrizione_lunga.size() > kMaxTestoVoce)
            v.caratteri_descrizione = count_chars(v.descrizione_lunga);
        if (v.caratteri_descrizione <= kMaxTestoVoce) v.testo = std::string(v.descrizione_lunga);
        // The first price written counts, whatever bit 10 of Flags says: real files set that
        // bit on priced items, and dropping their prices would lose most of a bill's value.
        v.prezzo = child_number(*item, kPrezzo1)
                       .or_else([&] { return child_number(*item, kPrezzo); })
                       .or_else([&] { return child_number(*item, kPrezzo2); })
                       .value_or(0.0);
        if (std::optional<std::string_view> codice = first_view(*item, {kTariffa, kArticolo}))
            v.codice = truncate_chars(*codice, kMaxCodice);
        v.descrizione_breve =
            first_view(*item, {kDesRidotta, kDesBreve, kDesEstesa}).value_or(v.descrizione_lunga);
        if (std::optional<std::string_view> um = child_view(*item, kUnMisura))
            v.um = truncate_chars(*um, kMaxUnitaLetta);
        v.inc_mdo = child_number(*item, kIncMDO).value_or(0.0);
        v.inc_mat = child_number(*item, kIncMAT).value_or(0.0);
        v.inc_attr = child_number(*item, kIncATTR).value_or(0.0);
        v.inc_sic = child_number(*item, kIncSIC).value_or(0.0);
        v.capitolo = resolve_category({{sub_capitoli, child_integer(*item, kIDSbCap)},
                                       {capitoli, child_integer(*item, kIDCap)},
                                       {super_capitoli, child_integer(*item, kIDSpCap)}});
        v.tipo_ep = child_integer(*item, kTipoEP).value_or(0);
        v.analisi = read_analisi(*item);
        m.ordine.push_back(id);
        m.elenco.insert_or_assign(id, std::move(v));
    }
}

// The kept measurement lines of one bill item.
std::vector<XpweMisura> read_misure(Mappatura& m, const XpweElemento& vc_item) {
    std::vector<XpweMisura> out;
    for (const XpweElemento* rg : children_named(find_child(vc_item.figli, kVCMisure), kRGItem)) {
        if (const std::optional<std::int64_t> idvv = child_integer(*rg, kIDVV);
            idvv && *idvv >= 1) {
            ++m.vedi_voce;
            continue;
        }
        XpweMisura misura;
        misura.descrizione = child_text(*rg, kDescrizione);
        bool illeggibile = false;
        const auto fattore = [&](const char* name) -> std::optional<double> {
            const std::optional<std::string> text = child_text(*rg, name);
            if (!text) return std::nullopt;
            std::optional<double> value = eval_formula(*text);
            if (!value) illeggibile = true;
            return value;
        };
        misura.parti = fattore(kPartiUguali);
        misura.lung = fattore(kLunghezza);
        misura.larg = fattore(kLarghezza);
        misura.hpeso = fattore(kHPeso);
        if (illeggibile) ++m.formule_illeggibili;
        misura.negativo = (child_integer(*rg, kFlags).value_or(0) & kFlagNegativo) != 0;
        if (misura.parti && *misura.parti < 0) {
            misura.negativo = !misura.negativo;
            misura.parti = std::fabs(*misura.parti);
        }
        if (!misura.descrizione && !misura.parti && !misura.lung && !misura.larg && !misura.hpeso)
            continue;
        out.push_back(std::move(misura));
    }
    return out;
}

// True when the price item's description is longer than an item may store: the item made from
// it is refused and counted, the first few price items named with the reason.
bool testo_troppo_lungo(Mappatura& m, std::int64_t id, const VoceElenco& v) {
    if (v.caratteri_descrizione <= kMaxTestoVoce) return false;
    ++m.testi_troppo_lunghi;
    if (m.righe_testi_lunghi.size() < kMaxRigheTestiLunghi &&
        m.elenco_testi_lunghi.insert(id).second) {
        const std::string etichetta =
            v.codice ? *v.codice : truncate_chars(v.descrizione_lunga, 30);
        m.righe_testi_lunghi.push_back(etichetta + ": testo della voce troppo lungo (" +
                                       std::to_string(v.caratteri_descrizione) + " caratteri)");
    }
    return true;
}

XpweVoce voce_da_elenco(const Mappatura& m, std::int64_t id, const VoceElenco& v) {
    XpweVoce voce;
    voce.descrizione = v.testo;
    voce.codice = v.codice;
    voce.um = v.um;
    voce.capitolo = v.capitolo;
    voce.prezzo = v.prezzo;
    voce.incidenza_mdo = v.inc_mdo;
    if (const auto found = m.analisi.find(id); found != m.analisi.end())
        voce.analisi = found->second;
    return voce;
}

std::vector<XpweVoce> read_voci_computo(Mappatura& m, const XpweElemento* misurazioni,
                                        const XpweElemento* capitoli_categorie) {
    std::vector<XpweVoce> out;
    if (misurazioni == nullptr) return out;
    const Categorie super_categorie = load_category_map(capitoli_categorie, kSuperCategorie);
    const Categorie categorie = load_category_map(capitoli_categorie, kCategorie);
    const Categorie sub_categorie = load_category_map(capitoli_categorie, kSubCategorie);
    for (const XpweElemento* item :
         children_named(find_child(misurazioni->figli, kVociComputo), kVCItem)) {
        const std::optional<std::int64_t> idep = child_integer(*item, kIDEP);
        const VoceElenco* ep = idep ? find_voce(m, *idep) : nullptr;
        if (ep == nullptr) {
            ++m.saltate_senza_elenco;
            continue;
        }
        if ((child_integer(*item, kFlags).value_or(0) & kFlagVediVoce) != 0) {
            ++m.vedi_voce;
            continue;
        }
        if (testo_troppo_lungo(m, *idep, *ep)) continue;
        XpweVoce voce = voce_da_elenco(m, *idep, *ep);
        voce.quantita = child_number(*item, kQuantita).value_or(0.0);
        voce.misure = read_misure(m, *item);
        if (std::optional<TestoVoce> capitolo =
                resolve_category({{sub_categorie, child_integer(*item, kIDSbCat)},
                                  {categorie, child_integer(*item, kIDCat)},
                                  {super_categorie, child_integer(*item, kIDSpCat)}}))
            voce.capitolo = std::move(capitolo);
        if (!voce.misure.empty() && voce.quantita != 0.0) {
            double calcolata = 0.0;
            for (const XpweMisura& misura : voce.misure)
                calcolata += calc_quantita_misura_xpwe(misura);
            const double tolleranza = std::max(0.005, 0.0001 * std::fabs(voce.quantita));
            if (std::fabs(calcolata - voce.quantita) > tolleranza) {
                ++m.differenze_quantita;
                if (m.righe_differenze.size() < kMaxRigheDifferenze) {
                    const std::string etichetta =
                        voce.codice ? *voce.codice : truncate_chars(voce.descrizione.str(), 30);
                    m.righe_differenze.push_back(etichetta + " — nel file " +
                                                 fixed(voce.quantita, 3) + ", dalle misure " +
                                                 fixed(calcolata, 3));
                }
            }
        }
        out.push_back(std::move(voce));
    }
    return out;
}

// The analysed-price check: which analyses give a price far from the one written in the file.
std::pair<std::size_t, std::vector<std::string>> differenze_analisi(const Mappatura& m) {
    std::size_t count = 0;
    std::vector<std::string> lines;
    std::unordered_set<std::int64_t> visti;
    for (const std::int64_t id : m.ordine) {
        if (!visti.insert(id).second) continue;
        const auto analisi = m.analisi.find(id);
        if (analisi == m.analisi.end()) continue;
        const VoceElenco& voce = m.elenco.at(id);
        if (voce.prezzo <= 0) continue;
        const double calcolato = calc_prezzo_analisi_xpwe(*analisi->second);
        const double scarto = std::fabs(calcolato - voce.prezzo);
        if (scarto > 0.05 && scarto > 0.005 * std::fabs(voce.prezzo)) {
            ++count;
            if (lines.size() < kMaxRigheAnalisi) {
                const std::string etichetta =
                    voce.codice ? *voce.codice : truncate_chars(voce.descrizione_breve, 30);
                lines.push_back(etichetta + " — nel file " + fixed(voce.prezzo, 2) +
                                ", dall'analisi " + fixed(calcolato, 2));
            }
        }
    }
    return {count, std::move(lines)};
}

bool ascii_lower_equal(std::string_view text, std::string_view lower) {
    return nome_uguale(text, lower);
}

// The label of the XML declaration that opens the text, when it names a Latin code page.
bool declares_latin(std::string_view bytes) {
    std::string_view head = bytes.substr(0, kTestaCodifica);
    std::size_t at = 0;
    while (at < head.size() &&
           (head[at] == ' ' || head[at] == '\t' || head[at] == '\r' || head[at] == '\n'))
        ++at;
    head.remove_prefix(at);
    if (head.size() < 5 || !ascii_lower_equal(head.substr(0, 5), "<?xml")) return false;
    const std::size_t end = head.find("?>");
    const std::string_view decl =
        head.substr(5, end == std::string_view::npos ? head.npos : end - 5);
    for (std::size_t i = 0; i + 8 <= decl.size(); ++i) {
        if (!ascii_lower_equal(decl.substr(i, 8), "encoding")) continue;
        std::size_t p = i + 8;
        while (p < decl.size() && (decl[p] == ' ' || decl[p] == '\t')) ++p;
        if (p >= decl.size() || decl[p] != '=') continue;
        ++p;
        while (p < decl.size() && (decl[p] == ' ' || decl[p] == '\t')) ++p;
        if (p >= decl.size() || (decl[p] != '"' && decl[p] != '\'')) return false;
        const std::size_t close = decl.find(decl[p], p + 1);
        if (close == std::string_view::npos) return false;
        const std::string_view label = decl.substr(p + 1, close - p - 1);
        for (const char* latin : {"windows-1252", "iso-8859-1", "iso-8859-15", "latin1"})
            if (ascii_lower_equal(label, latin)) return true;
        return false;
    }
    return false;
}

}  // namespace

std::string decode_xpwe_bytes(std::string_view bytes) {
    const Bom bom = sniff_bom(bytes);
    switch (bom.encoding) {
        case BomEncoding::Utf8:
            return sanitize_utf8(bytes.substr(bom.length));
        case BomEncoding::Utf16Little:
            return decode_with_bom(bytes.substr(bom.length), BomEncoding::Utf16Little);
        case BomEncoding::Utf16Big:
            return decode_with_bom(bytes.substr(bom.length), BomEncoding::Utf16Big);
        case BomEncoding::None:
            break;
    }
    if (declares_latin(bytes) || !is_valid_utf8(bytes)) return decode_windows_1252(bytes);
    return std::string(bytes);
}

Result<XpweDocumento> read_xpwe(const std::filesystem::path& path, ProgressoImport* progresso,
                                LetturaXpwe modo) {
    std::string bytes = TRY(read_content_file(path, kMaxFileXpwe));
    if (bytes.empty()) return fail(AppError::other("Il file XPWE è vuoto."));
    const bool grande =
        bytes.size() >= kSogliaProgresso && progresso != nullptr && progresso->invia;
    std::string text;
    // A valid UTF-8 file without a mark or a Latin declaration is used as read, without a copy.
    if (sniff_bom(bytes).encoding == BomEncoding::None && !declares_latin(bytes) &&
        is_valid_utf8(bytes)) {
        text = std::move(bytes);
    } else {
        text = decode_xpwe_bytes(bytes);
        std::string().swap(bytes);
    }
    std::function<void(std::size_t, std::size_t)> lettura;
    if (grande) {
        progresso->attivo = true;
        lettura = [progresso](std::size_t fatto, std::size_t totale) {
            progresso->invia("lettura", fatto, totale);
        };
    }
    return parse_xpwe_xml(text, lettura, modo);
}

Result<XpweDocumento> parse_xpwe_xml(
    std::string_view text, const std::function<void(std::size_t, std::size_t)>& progresso_lettura,
    LetturaXpwe modo) {
    const XpweAlbero albero = TRY(parse_xml_tree(text, progresso_lettura));
    const XpweElemento& root = albero.radice;
    if (!nome_uguale(root.nome, kDocumento))
        return fail(AppError::other("Non sembra un file XPWE: manca l'elemento <PweDocumento>."));

    XpweDocumento doc;
    const std::optional<std::int64_t> tipo = child_integer(root, kTipoDocumento);
    doc.tipo_documento = tipo == kTipoContabilita ? kEtichettaContabilita
                         : tipo == kTipoListino   ? kEtichettaListino
                                                  : kEtichettaComputo;
    doc.sorgente = child_text(root, kSourceNome);
    const std::optional<std::string> file_name = child_text(root, kFileNameDocumento);
    if (const XpweElemento* dati = find_path(root, kPathDatiGenerali)) {
        doc.oggetto = child_text(*dati, kOggetto);
        doc.comune = child_text(*dati, kComune);
        doc.committente = child_text(*dati, kCommittente);
    }

    Mappatura m;
    if (const XpweElemento* analisi = find_path(root, kPathAnalisi)) {
        m.spese_default = child_number(*analisi, kSpeseGenerali).value_or(0.0);
        m.utili_default = child_number(*analisi, kUtiliImpresa).value_or(0.0);
        const std::optional<std::int64_t> regola = child_integer(*analisi, kSpeseUtili);
        m.regola_utile_concorde = !regola || *regola == kSpeseUtiliConcordi;
    }
    const XpweElemento* capitoli_categorie = find_path(root, kPathCapitoliCategorie);
    const XpweElemento* misurazioni = find_child(root.figli, kMisurazioni);
    read_elenco(m, misurazioni, capitoli_categorie);
    build_analisi(m);
    // A price list read from a bill holds each price item once, not once per row that uses it.
    const bool computo = modo == LetturaXpwe::Computo;
    if (computo) doc.voci = read_voci_computo(m, misurazioni, capitoli_categorie);

    const bool da_elenco = doc.voci.empty();
    if (da_elenco) {
        // Items refused for their text are named: the file is not empty of items, they are.
        const auto nessuna = [&m] {
            std::string message =
                "Il file XPWE non contiene voci importabili (né computo né elenco prezzi).";
            if (m.testi_troppo_lunghi > 0)
                message += " " + std::to_string(m.testi_troppo_lunghi) +
                           " voci non importate: " + join(m.righe_testi_lunghi, "; ");
            return fail(AppError::other(message));
        };
        if (m.elenco.empty()) return nessuna();
        // The list stands for the bill: its own refusals are the ones told.
        m.testi_troppo_lunghi = 0;
        m.righe_testi_lunghi.clear();
        m.elenco_testi_lunghi.clear();
        for (const std::int64_t id : m.ordine) {
            const VoceElenco& v = m.elenco.at(id);
            if (v.tipo_ep != 0 || trim_white_space(v.descrizione_lunga).empty()) continue;
            if (testo_troppo_lungo(m, id, v)) continue;
            doc.voci.push_back(voce_da_elenco(m, id, v));
        }
        if (doc.voci.empty()) return nessuna();
    }

    if (const std::optional<std::string> dal_nome =
            file_name ? titolo_da_nome_file(*file_name) : std::nullopt) {
        doc.titolo = truncate_chars(*dal_nome, kMaxTitolo);
    } else if (doc.oggetto) {
        doc.titolo = truncate_chars(*doc.oggetto, kMaxTitolo);
    } else {
        doc.titolo = "Computo importato da XPWE";
    }

    std::vector<std::string>& avvisi = doc.avvisi;
    if (da_elenco && computo)
        avvisi.emplace_back(
            "Il file non contiene voci di computo: importate le voci dell'elenco prezzi con "
            "quantità zero.");
    if (m.saltate_senza_elenco > 0)
        avvisi.push_back(std::to_string(m.saltate_senza_elenco) +
                         " voci di computo saltate: rimandano a una voce di elenco prezzi assente "
                         "nel file.");
    if (m.testi_troppo_lunghi > 0)
        avvisi.push_back(std::to_string(m.testi_troppo_lunghi) +
                         " voci non importate: " + join(m.righe_testi_lunghi, "; "));
    if (m.vedi_voce > 0)
        avvisi.push_back(std::to_string(m.vedi_voce) +
                         " righe «vedi voce» non importate: Tarvomelin non le gestisce, la "
                         "quantità va reinserita a mano.");
    if (m.formule_illeggibili > 0)
        avvisi.push_back(std::to_string(m.formule_illeggibili) +
                         " misure contenevano formule non interpretabili: quei campi restano "
                         "vuoti.");
    if (m.differenze_quantita > 0)
        avvisi.push_back(
            "Quantità ricalcolate diverse da quelle del file in " +
            std::to_string(m.differenze_quantita) +
            " voci (vince il calcolo dalle misure): " + join(m.righe_differenze, "; "));
    if (!m.analisi.empty()) {
        if (!m.regola_utile_concorde)
            avvisi.emplace_back(
                "Le analisi del file calcolano l'utile solo sul costo diretto: Tarvomelin lo "
                "calcola anche sulle spese generali, quindi i prezzi ricalcolati saranno piu' "
                "alti.");
        if (m.risorse_mancanti > 0)
            avvisi.push_back(std::to_string(m.risorse_mancanti) +
                             " componenti delle analisi rimandano a una risorsa assente dal "
                             "file: restano senza descrizione e a prezzo zero.");
        const auto [differenze, righe] = differenze_analisi(m);
        if (differenze > 0)
            avvisi.push_back("In " + std::to_string(differenze) +
                             " voci il prezzo ricalcolato dall'analisi non torna con quello "
                             "scritto nel file (vale il prezzo del file): " +
                             join(righe, "; "));
    }
    bool sicurezza = false;
    for (const auto& [id, v] : m.elenco) sicurezza = sicurezza || v.inc_sic > 0;
    if (sicurezza)
        avvisi.emplace_back(
            "Il file riporta un'incidenza della sicurezza per voce: Tarvomelin la tratta come "
            "sì/no, va rivista nel computo.");
    if (tipo == kTipoListino && computo)
        avvisi.emplace_back(
            "Il file è dichiarato come «Listino»: per i prezzari conviene l'import da Prezzari.");
    return doc;
}

double calc_quantita_misura_xpwe(const XpweMisura& misura) {
    return calc_quantita_misura(
        {misura.parti, misura.lung, misura.larg, misura.hpeso, misura.negativo});
}

double calc_prezzo_analisi_xpwe(const XpweAnalisi& analisi) {
    double diretto = 0.0;
    for (const XpweComponente& c : analisi.componenti)
        diretto += c.fittizio ? 0.0 : c.quantita * c.prezzo;
    const double con_spese = analisi.spese_generali_pct * diretto / 100.0 + diretto;
    return analisi.utile_pct * con_spese / 100.0 + con_spese;
}
