#include "xpwe/mappatura.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "core/memoria_libera.h"
#include "formula/formula.h"
#include "importi/importi.h"
#include "text/white_space.h"
#include "xpwe/formato.h"

namespace xpwe {

namespace {

constexpr std::size_t kMaxRigheDifferenze = 8;
constexpr std::size_t kMaxRigheAnalisi = 5;
constexpr std::size_t kMaxRigheTestiLunghi = 8;
constexpr std::size_t kEtichetta = 30;
// How many rows read are made into items between two returns of their memory to the system.
constexpr std::size_t kPassoRestituzione = std::size_t{1} << 16;
// The longest description an item may store; a longer one is refused, never cut.
constexpr std::size_t kMaxTestoVoce = 16000;

// What the delivered items are: a price item, a bill row, or an item of the category list
// `kCategoria + n` (n the list's index in `MappaturaXpwe::categorie`).
enum Consegnato : int { kVoceElenco = 1, kRigaComputo, kMisuraRiga, kCategoria = 10 };

// ---- The schema: every place the steps below read, and nothing else ----

// A place kept for its text only.
constexpr NodoXml foglia(const char* nome) {
    return {nome, false, false, 0, {}};
}

constexpr NodoXml kTestoCategoria[] = {foglia(kDesSintetica), foglia(kDesEstesaCategoria),
                                       foglia(kCodiceCategoria)};

template <std::size_t N>
constexpr NodoXml lista(const char* nome, const NodoXml (&figli)[N], int codice = 0) {
    return {nome, true, codice != 0, codice, figli};
}

constexpr NodoXml kItemSuperCapitoli[] = {
    lista(kSuperCapitoli.voce, kTestoCategoria, kCategoria + 0)};
constexpr NodoXml kItemCapitoli[] = {lista(kCapitoli.voce, kTestoCategoria, kCategoria + 1)};
constexpr NodoXml kItemSubCapitoli[] = {lista(kSubCapitoli.voce, kTestoCategoria, kCategoria + 2)};
constexpr NodoXml kItemSuperCategorie[] = {
    lista(kSuperCategorie.voce, kTestoCategoria, kCategoria + 3)};
constexpr NodoXml kItemCategorie[] = {lista(kCategorie.voce, kTestoCategoria, kCategoria + 4)};
constexpr NodoXml kItemSubCategorie[] = {
    lista(kSubCategorie.voce, kTestoCategoria, kCategoria + 5)};

// The six groups in the order of `MappaturaXpwe::categorie`; a group's index is its place here.
constexpr NodoXml kGruppi[] = {
    {kSuperCapitoli.gruppo, false, false, 0, kItemSuperCapitoli},
    {kCapitoli.gruppo, false, false, 1, kItemCapitoli},
    {kSubCapitoli.gruppo, false, false, 2, kItemSubCapitoli},
    {kSuperCategorie.gruppo, false, false, 3, kItemSuperCategorie},
    {kCategorie.gruppo, false, false, 4, kItemCategorie},
    {kSubCategorie.gruppo, false, false, 5, kItemSubCategorie},
};

constexpr NodoXml kTestoDatiGenerali[] = {foglia(kOggetto), foglia(kComune), foglia(kCommittente)};
constexpr NodoXml kProgetto[] = {{kDGDatiGenerali, false, false, 0, kTestoDatiGenerali}};
constexpr NodoXml kTestoAnalisiDefault[] = {foglia(kSpeseGenerali), foglia(kUtiliImpresa),
                                            foglia(kSpeseUtili)};
constexpr NodoXml kModuli[] = {{"PweDGAnalisi", false, false, 0, kTestoAnalisiDefault}};
constexpr NodoXml kDatiGeneraliFigli[] = {
    {kDGProgetto, false, false, 0, kProgetto},
    {"PweDGModuli", false, false, 0, kModuli},
    {kCapitoliCategorie, false, false, 0, kGruppi},
};

constexpr NodoXml kTestoComponente[] = {
    foglia(kIDEP), foglia(kDescrizione), foglia(kMisuraComponente),
    foglia(kQt),   foglia(kPrezzo),      foglia(kFieldCTL)};
constexpr NodoXml kComponenti[] = {lista(kEPARItem, kTestoComponente)};
constexpr NodoXml kAnalisiFigli[] = {foglia(kSpeseDef),
                                     foglia(kSpese),
                                     foglia(kUtiliDef),
                                     foglia(kUtili),
                                     {kEPAR, false, false, 0, kComponenti}};
constexpr NodoXml kVoceElencoFigli[] = {
    foglia(kDesEstesa), foglia(kDesRidotta), foglia(kDesBreve),
    foglia(kPrezzo1),   foglia(kPrezzo),     foglia(kPrezzo2),
    foglia(kTariffa),   foglia(kArticolo),   foglia(kUnMisura),
    foglia(kIncMDO),    foglia(kIncMAT),     foglia(kIncATTR),
    foglia(kIncSIC),    foglia(kIDSbCap),    foglia(kIDCap),
    foglia(kIDSpCap),   foglia(kTipoEP),     {kEPAnalisi, false, false, 0, kAnalisiFigli}};
constexpr NodoXml kElenco[] = {lista(kEPItem, kVoceElencoFigli, kVoceElenco)};

constexpr NodoXml kMisuraFigli[] = {foglia(kIDVV),      foglia(kDescrizione), foglia(kPartiUguali),
                                    foglia(kLunghezza), foglia(kLarghezza),   foglia(kHPeso),
                                    foglia(kFlags)};
constexpr NodoXml kMisure[] = {lista(kRGItem, kMisuraFigli, kMisuraRiga)};
constexpr NodoXml kRigaFigli[] = {foglia(kIDEP),
                                  foglia(kFlags),
                                  foglia(kQuantita),
                                  foglia(kIDSbCat),
                                  foglia(kIDCat),
                                  foglia(kIDSpCat),
                                  {kVCMisure, false, false, 0, kMisure}};
constexpr NodoXml kRighe[] = {lista(kVCItem, kRigaFigli, kRigaComputo)};

constexpr NodoXml kMisurazioniConRighe[] = {{kElencoPrezzi, false, false, 0, kElenco},
                                            {kVociComputo, false, false, 0, kRighe}};
constexpr NodoXml kMisurazioniSoloElenco[] = {{kElencoPrezzi, false, false, 0, kElenco}};

constexpr NodoXml kRadiceConRighe[] = {foglia(kTipoDocumento),
                                       foglia(kSourceNome),
                                       foglia(kFileNameDocumento),
                                       {kDatiGenerali, false, false, 0, kDatiGeneraliFigli},
                                       {kMisurazioni, false, false, 0, kMisurazioniConRighe}};
constexpr NodoXml kRadiceSoloElenco[] = {foglia(kTipoDocumento),
                                         foglia(kSourceNome),
                                         foglia(kFileNameDocumento),
                                         {kDatiGenerali, false, false, 0, kDatiGeneraliFigli},
                                         {kMisurazioni, false, false, 0, kMisurazioniSoloElenco}};

constexpr NodoXml kDocumentoConRighe{kDocumento, false, false, 0, kRadiceConRighe};
constexpr NodoXml kDocumentoSoloElenco{kDocumento, false, false, 0, kRadiceSoloElenco};

// ---- Reading the items ----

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

// The name of the first link whose identifier is 1 or more and found in its list (the lists
// `sub`, `plain` and `super`, in the order of the links).
std::optional<TestoVoce> resolve_category(const MappaturaXpwe& m, std::size_t super,
                                          const Collegamenti& links) {
    const std::size_t gruppi[3] = {super + 2, super + 1, super};
    for (std::size_t i = 0; i < 3; ++i) {
        if (links[i] < 1) continue;
        const Categorie& tabella = m.categorie[gruppi[i]];
        const auto found = tabella.find(links[i]);
        if (found != tabella.end()) return found->second;
    }
    return std::nullopt;
}

// Whether one of the figures `names` of `e` is written but beyond the limit of a stored number.
// What holds such a figure is not imported (a 0 in its place would be a wrong amount) and is
// told in the warnings.
bool figura_oltre_limite(const XpweElemento& e, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const std::optional<std::string_view> text = child_view(e, name);
        if (!text) continue;
        const std::optional<double> v = eval_formula_senza_limite(*text);
        if (v && !numero_da_file_valido(*v)) return true;
    }
    return false;
}

// Counts what was left out for a figure beyond the limit, naming the first few.
void conta_fuori_limite(MappaturaXpwe& m, std::string etichetta) {
    if (m.fuori_limite++ < 5) m.righe_fuori_limite.push_back(std::move(etichetta));
}

std::unique_ptr<const AnalisiLetta> read_analisi(const XpweElemento& ep_item) {
    const XpweElemento* analisi = find_child(ep_item.figli, kEPAnalisi);
    if (analisi == nullptr) return nullptr;
    const std::vector<const XpweElemento*> items =
        children_named(find_child(analisi->figli, kEPAR), kEPARItem);
    if (items.empty()) return nullptr;
    auto letta = std::make_unique<AnalisiLetta>();
    AnalisiLetta& out = *letta;
    out.componenti.reserve(items.size());
    for (const XpweElemento* item : items) {
        // A component beyond the limit would price its analysis at nonsense: the analysis is not
        // read at all, and the item keeps the price the file writes for it.
        if (figura_oltre_limite(*item, {kQt, kPrezzo})) return nullptr;
        ComponenteLetto c;
        c.risorsa = child_integer(*item, kIDEP).value_or(-2);
        if (const std::optional<std::string_view> d = child_view(*item, kDescrizione))
            c.descrizione = truncate_chars(*d, kMaxDescrizioneComponente);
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
    return letta;
}

std::string tipo_componente(const VoceElenco* risorsa) {
    if (risorsa == nullptr) return "altro";
    const double mdo = risorsa->inc_mdo, mat = risorsa->inc_mat, attr = risorsa->inc_attr;
    if (mdo <= 0 && mat <= 0 && attr <= 0) return "altro";
    if (mdo >= mat && mdo >= attr) return "manodopera";
    if (mat <= attr) return "nolo";
    return "materiale";
}

const VoceElenco* find_voce(const MappaturaXpwe& m, std::int64_t id) {
    const auto found = m.elenco.find(id);
    return found == m.elenco.end() ? nullptr : &found->second;
}

// The short description as a component shows it (at most 300 characters), empty without one.
std::string_view breve(const VoceElenco& v) {
    return v.breve ? std::string_view(*v.breve) : std::string_view(v.testo);
}

// Builds each analysis from the one read, which is then let go (a resource's own analysis is
// never looked at).
void build_analisi(MappaturaXpwe& m) {
    for (auto& [id, voce] : m.elenco) {
        const std::unique_ptr<const AnalisiLetta> letta = std::move(voce.analisi);
        if (!letta) continue;
        XpweAnalisi analisi;
        for (const ComponenteLetto& letto : letta->componenti) {
            const VoceElenco* risorsa = nullptr;
            if (letto.risorsa >= 1) {
                risorsa = find_voce(m, letto.risorsa);
                if (risorsa == nullptr) ++m.risorse_mancanti;
            }
            const std::string_view descrizione = letto.descrizione    ? *letto.descrizione
                                                 : risorsa != nullptr ? breve(*risorsa)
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
        analisi.spese_generali_pct = letta->spese.value_or(m.spese_default);
        analisi.utile_pct = letta->utili.value_or(m.utili_default);
        m.analisi.emplace(id, std::make_shared<const XpweAnalisi>(std::move(analisi)));
    }
}

// One measurement line of a bill row, kept in the row when it holds anything, counting in the
// row what the mapping counts. The lines come one at a time, before their row is complete, so a
// row of half a million lines is never held as a tree.
void leggi_misura(RigaLetta& riga, AltroRiga& altro, const XpweElemento& rg) {
    if (const std::optional<std::int64_t> idvv = child_integer(rg, kIDVV); idvv && *idvv >= 1) {
        ++altro.righe_vedi_voce;
        return;
    }
    XpweMisura misura;
    misura.descrizione = child_text(rg, kDescrizione);
    bool illeggibile = false;
    const auto fattore = [&](const char* name) -> std::optional<double> {
        const std::optional<std::string_view> text = child_view(rg, name);
        if (!text) return std::nullopt;
        std::optional<double> value = eval_formula(*text);
        if (!value) illeggibile = true;
        return value;
    };
    misura.parti = fattore(kPartiUguali);
    misura.lung = fattore(kLunghezza);
    misura.larg = fattore(kLarghezza);
    misura.hpeso = fattore(kHPeso);
    if (illeggibile) ++altro.formule_illeggibili;
    misura.negativo = (child_integer(rg, kFlags).value_or(0) & kFlagNegativo) != 0;
    if (misura.parti && *misura.parti < 0) {
        misura.negativo = !misura.negativo;
        misura.parti = std::fabs(*misura.parti);
    }
    if (!misura.descrizione && !misura.parti && !misura.lung && !misura.larg && !misura.hpeso)
        return;
    riga.misure.push_back(std::move(misura));
}

// True when the price item's description is longer than an item may store: the item made from
// it is refused and counted, the first few price items named with the reason.
bool testo_troppo_lungo(MappaturaXpwe& m, std::int64_t id, const VoceElenco& v) {
    if (v.caratteri_descrizione <= kMaxTestoVoce) return false;
    ++m.testi_troppo_lunghi;
    if (m.righe_testi_lunghi.size() < kMaxRigheTestiLunghi &&
        m.elenco_testi_lunghi.insert(id).second) {
        const std::string etichetta = v.codice ? *v.codice : m.inizi_rifiutati[id];
        m.righe_testi_lunghi.push_back(etichetta + ": testo della voce troppo lungo (" +
                                       std::to_string(v.caratteri_descrizione) + " caratteri)");
    }
    return true;
}

// Whether the items made from price item `id` are left out for its labour share, outside 0–100:
// each is counted, and the first few price items are named with the share the file writes.
bool quota_mdo_rifiutata(MappaturaXpwe& m, std::int64_t id, const VoceElenco& v) {
    if (!v.mdo_fuori_scala) return false;
    ++m.mdo_fuori_scala;
    if (m.righe_mdo_fuori_scala.size() < kMaxRigheTestiLunghi &&
        m.elenco_mdo_fuori_scala.insert(id).second)
        m.righe_mdo_fuori_scala.push_back(m.quote_mdo_rifiutate[id]);
    return true;
}

// What every item made from price item `id` in `capitolo` shares.
std::shared_ptr<const XpweVoceElenco> voce_condivisa(const MappaturaXpwe& m, std::int64_t id,
                                                     const VoceElenco& v,
                                                     std::optional<TestoVoce> capitolo) {
    XpweVoceElenco voce;
    voce.descrizione = v.testo;
    voce.codice = v.codice;
    voce.um = v.um;
    voce.capitolo = std::move(capitolo);
    voce.prezzo = v.prezzo;
    voce.incidenza_mdo = v.inc_mdo;
    if (const auto found = m.analisi.find(id); found != m.analisi.end())
        voce.analisi = found->second;
    return std::make_shared<const XpweVoceElenco>(std::move(voce));
}

// The rows that share one record: those of a price item with the same chapter of their own, the
// name's text (it lives in the category lists while the rows are made), or none.
struct GruppoRighe {
    std::int64_t idep = 0;
    const std::string* capitolo = nullptr;
    bool operator==(const GruppoRighe&) const = default;
};

struct HashGruppoRighe {
    std::size_t operator()(const GruppoRighe& g) const noexcept {
        return std::hash<std::int64_t>{}(g.idep) * 31 ^ std::hash<const void*>{}(g.capitolo);
    }
};

Collegamenti collegamenti(const XpweElemento& item, const char* sub, const char* plain,
                          const char* super) {
    return {child_integer(item, sub).value_or(0), child_integer(item, plain).value_or(0),
            child_integer(item, super).value_or(0)};
}

}  // namespace

const NodoXml& schema_documento(bool con_righe) {
    return con_righe ? kDocumentoConRighe : kDocumentoSoloElenco;
}

void leggi_consegnato(MappaturaXpwe& m, const NodoXml& nodo, const XpweElemento& item) {
    switch (nodo.codice) {
        case kVoceElenco:
            leggi_voce_elenco(m, item);
            break;
        case kRigaComputo:
            leggi_riga_computo(m, item);
            break;
        case kMisuraRiga:
            leggi_misura(m.riga_in_corso, m.altro_in_corso, item);
            break;
        default:
            if (nodo.codice >= kCategoria &&
                nodo.codice < kCategoria + static_cast<int>(kGruppiCategorie))
                leggi_categoria(m, static_cast<std::size_t>(nodo.codice - kCategoria), item);
            break;
    }
}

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

void leggi_categoria(MappaturaXpwe& m, std::size_t gruppo, const XpweElemento& item) {
    const std::optional<std::int64_t> id = parse_identifier(attribute_id(item));
    if (!id) return;
    std::optional<std::string> name =
        first_text(item, {kDesSintetica, kDesEstesaCategoria, kCodiceCategoria});
    if (!name) return;
    m.categorie[gruppo][*id] = std::move(*name);
}

void leggi_voce_elenco(MappaturaXpwe& m, const XpweElemento& item) {
    ++m.posizione_elenco;
    const std::int64_t id = parse_identifier(attribute_id(item)).value_or(m.posizione_elenco);
    if (figura_oltre_limite(item,
                            {kPrezzo1, kPrezzo, kPrezzo2, kIncMDO, kIncMAT, kIncATTR, kIncSIC})) {
        const std::optional<std::string_view> codice = first_view(item, {kTariffa, kArticolo});
        conta_fuori_limite(
            m, "voce " + (codice ? truncate_chars(*codice, kEtichetta) : std::to_string(id)));
        return;
    }
    VoceElenco v;
    const std::string_view lunga =
        first_view(item, {kDesEstesa, kDesRidotta, kDesBreve}).value_or(std::string_view());
    v.senza_descrizione = lunga.empty();
    if (lunga.size() > kMaxTestoVoce) v.caratteri_descrizione = count_chars(lunga);
    const bool rifiutata = v.caratteri_descrizione > kMaxTestoVoce;
    if (rifiutata) {
        m.inizi_rifiutati[id] = truncate_chars(lunga, kEtichetta);
    } else {
        v.testo = std::string(lunga);
    }
    // The first price written counts, whatever bit 10 of Flags says: real files set that
    // bit on priced items, and dropping their prices would lose most of a bill's value.
    v.prezzo = child_number(item, kPrezzo1)
                   .or_else([&] { return child_number(item, kPrezzo); })
                   .or_else([&] { return child_number(item, kPrezzo2); })
                   .value_or(0.0);
    if (std::optional<std::string_view> codice = first_view(item, {kTariffa, kArticolo}))
        v.codice = truncate_chars(*codice, kMaxCodice);
    // The short one is kept apart only when it is another text, or the long one is not stored.
    const std::string_view corta =
        first_view(item, {kDesRidotta, kDesBreve, kDesEstesa}).value_or(lunga);
    if (rifiutata || corta.data() != lunga.data() || corta.size() != lunga.size())
        v.breve = truncate_chars(corta, kMaxDescrizioneComponente);
    if (std::optional<std::string_view> um = child_view(item, kUnMisura))
        v.um = truncate_chars(*um, kMaxUnitaLetta);
    v.inc_mdo = child_number(item, kIncMDO).value_or(0.0);
    if (!quota_mdo_da_file_valida(v.inc_mdo)) {
        v.mdo_fuori_scala = true;
        m.quote_mdo_rifiutate[id] =
            (v.codice ? *v.codice : "voce " + std::to_string(id)) + " «" +
            truncate_chars(child_view(item, kIncMDO).value_or(std::string_view()), kEtichetta) +
            "»";
    }
    v.inc_mat = child_number(item, kIncMAT).value_or(0.0);
    v.inc_attr = child_number(item, kIncATTR).value_or(0.0);
    v.inc_sic = child_number(item, kIncSIC).value_or(0.0);
    v.capitoli = collegamenti(item, kIDSbCap, kIDCap, kIDSpCap);
    v.tipo_ep = child_integer(item, kTipoEP).value_or(0);
    v.analisi = read_analisi(item);
    m.ordine.push_back(id);
    m.elenco.insert_or_assign(id, std::move(v));
}

void leggi_riga_computo(MappaturaXpwe& m, const XpweElemento& item) {
    // Its measurement lines came before it: they go with it, or with nothing when it stores
    // nothing.
    RigaLetta riga = std::exchange(m.riga_in_corso, {});
    AltroRiga altro = std::exchange(m.altro_in_corso, {});
    // A row that stores nothing is only counted, so that millions of them take no memory.
    const std::optional<std::int64_t> idep = child_integer(item, kIDEP);
    if (!idep) {
        ++m.saltate_senza_elenco;
        return;
    }
    if ((child_integer(item, kFlags).value_or(0) & kFlagVediVoce) != 0) {
        m.righe_vedi_voce.push_back(*idep);
        return;
    }
    if (figura_oltre_limite(item, {kQuantita})) {
        conta_fuori_limite(m, "riga della voce " + std::to_string(*idep));
        return;
    }
    riga.idep = *idep;
    riga.quantita = child_number(item, kQuantita).value_or(0.0);
    altro.categorie = collegamenti(item, kIDSbCat, kIDCat, kIDSpCat);
    if (altro.categorie != Collegamenti{} || altro.righe_vedi_voce > 0 ||
        altro.formule_illeggibili > 0)
        m.altro_righe.emplace_back(m.righe.size(), altro);
    m.righe.push_back(std::move(riga));
}

void completa_elenco(MappaturaXpwe& m) {
    for (auto& [id, v] : m.elenco) v.capitolo = resolve_category(m, 0, v.capitoli);
    build_analisi(m);
}

std::vector<XpweVoce> voci_computo(MappaturaXpwe& m) {
    // Sized first, so that the rows are not moved as they grow, and made as the rows read are
    // given back: the two lists are never held whole together.
    for (const std::int64_t idep : m.righe_vedi_voce)
        ++(find_voce(m, idep) == nullptr ? m.saltate_senza_elenco : m.vedi_voce);
    std::vector<std::int64_t>().swap(m.righe_vedi_voce);
    std::size_t tenute = 0;
    for (const RigaLetta& riga : m.righe) {
        const VoceElenco* ep = find_voce(m, riga.idep);
        tenute +=
            ep != nullptr && ep->caratteri_descrizione <= kMaxTestoVoce && !ep->mdo_fuori_scala;
    }
    std::vector<XpweVoce> out;
    out.reserve(tenute);
    // Each group's record, made with its first row and shared by the others.
    std::unordered_map<GruppoRighe, std::shared_ptr<const XpweVoceElenco>, HashGruppoRighe>
        condivise;
    auto altro = m.altro_righe.cbegin();
    for (std::size_t i = 0; !m.righe.empty(); m.righe.pop_front(), ++i) {
        // The blocks of rows read, freed as the rows are made, stay with the allocator until
        // they are handed back: without that, the two lists would be held whole together.
        if (i > 0 && i % kPassoRestituzione == 0) (void)restituisci_memoria_libera();
        RigaLetta& riga = m.righe.front();
        const AltroRiga* extra = nullptr;
        if (altro != m.altro_righe.cend() && altro->first == i) extra = &(altro++)->second;
        const VoceElenco* ep = find_voce(m, riga.idep);
        if (ep == nullptr) {
            ++m.saltate_senza_elenco;
            continue;
        }
        if (testo_troppo_lungo(m, riga.idep, *ep) || quota_mdo_rifiutata(m, riga.idep, *ep))
            continue;
        std::optional<TestoVoce> capitolo;
        if (extra != nullptr) {
            m.vedi_voce += extra->righe_vedi_voce;
            m.formule_illeggibili += extra->formule_illeggibili;
            capitolo = resolve_category(m, 3, extra->categorie);
        }
        const GruppoRighe gruppo{riga.idep, capitolo ? &capitolo->str() : nullptr};
        auto [condivisa, prima] = condivise.try_emplace(gruppo);
        if (prima)
            condivisa->second =
                voce_condivisa(m, riga.idep, *ep, capitolo ? std::move(capitolo) : ep->capitolo);
        XpweVoce voce;
        voce.elenco = condivisa->second;
        voce.quantita = riga.quantita;
        voce.misure = std::move(riga.misure);
        // A quantity keeps three decimals: one with more is rounded once, here, and counted.
        bool arrotondata = false;
        if (voce.misure.empty()) {
            arrotondata = arrotonda_quantita(voce.quantita) != voce.quantita;
            voce.quantita = arrotonda_quantita(voce.quantita);
        } else {
            for (const XpweMisura& misura : voce.misure)
                arrotondata =
                    arrotondata || misura_arrotondata({misura.parti, misura.lung, misura.larg,
                                                       misura.hpeso, misura.negativo});
        }
        m.quantita_arrotondate += arrotondata ? 1 : 0;
        if (!voce.misure.empty() && voce.quantita != 0.0) {
            double calcolata = 0.0;
            for (const XpweMisura& misura : voce.misure)
                calcolata = somma_quantita(calcolata, calc_quantita_misura_xpwe(misura));
            const double tolleranza = std::max(0.005, 0.0001 * std::fabs(voce.quantita));
            if (std::fabs(calcolata - voce.quantita) > tolleranza) {
                ++m.differenze_quantita;
                if (m.righe_differenze.size() < kMaxRigheDifferenze) {
                    const std::string etichetta =
                        ep->codice ? *ep->codice : truncate_chars(ep->testo.str(), kEtichetta);
                    m.righe_differenze.push_back(etichetta + " — nel file " +
                                                 fixed(voce.quantita, 3) + ", dalle misure " +
                                                 fixed(calcolata, 3));
                }
            }
        }
        out.push_back(std::move(voce));
    }
    std::vector<std::pair<std::size_t, AltroRiga>>().swap(m.altro_righe);
    return out;
}

std::vector<XpweVoce> voci_elenco(MappaturaXpwe& m) {
    const auto tenuta = [](const VoceElenco& v) {
        return v.tipo_ep == 0 && !v.senza_descrizione && v.caratteri_descrizione <= kMaxTestoVoce &&
               !v.mdo_fuori_scala;
    };
    std::size_t tenute = 0;
    for (const std::int64_t id : m.ordine) tenute += tenuta(m.elenco.at(id));
    std::vector<XpweVoce> out;
    out.reserve(tenute);
    for (const std::int64_t id : m.ordine) {
        const VoceElenco& v = m.elenco.at(id);
        if (v.tipo_ep != 0 || v.senza_descrizione) continue;
        if (testo_troppo_lungo(m, id, v) || quota_mdo_rifiutata(m, id, v)) continue;
        XpweVoce voce;
        voce.elenco = voce_condivisa(m, id, v, v.capitolo);
        out.push_back(std::move(voce));
    }
    return out;
}

std::pair<std::size_t, std::vector<std::string>> differenze_analisi(const MappaturaXpwe& m) {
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
                    voce.codice ? *voce.codice : truncate_chars(breve(voce), kEtichetta);
                lines.push_back(etichetta + " — nel file " + fixed(voce.prezzo, 2) +
                                ", dall'analisi " + fixed(calcolato, 2));
            }
        }
    }
    return {count, std::move(lines)};
}

}  // namespace xpwe
