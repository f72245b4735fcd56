/*
 * Collects from OpenDocument style tags the marks that make text or a cell stand out, then answers
 * which styles carry them. Start tags open an entry in one of two maps, and the property tags that
 * follow write into it through a pointer kept in the shared `StiliOds`, until the end tag clears
 * that pointer. Tags must therefore arrive in document order. Cell styles keep unset values apart
 * from false ones, so parents are consulted only afterwards, when both lists are at hand.
 */
#include "foglio/stili_ods.h"

#include <algorithm>
#include <charconv>

#include "foglio/stili_cartella.h"
#include "foglio/xml_flusso.h"

namespace {

// Adjacent literals join into one expanded name: the namespace, one blank, then the local name.
// The blank at the end of each macro is part of the match.
#define ODS_STILE "urn:oasis:names:tc:opendocument:xmlns:style:1.0 "
#define ODS_FO "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0 "
constexpr std::string_view kStileOds = ODS_STILE "style";
constexpr std::string_view kNomeStile = ODS_STILE "name";
constexpr std::string_view kFamigliaStile = ODS_STILE "family";
constexpr std::string_view kGenitoreStile = ODS_STILE "parent-style-name";
constexpr std::string_view kProprietaTesto = ODS_STILE "text-properties";
constexpr std::string_view kProprietaCella = ODS_STILE "table-cell-properties";
constexpr std::string_view kPesoCarattere = ODS_FO "font-weight";
constexpr std::string_view kColoreSfondo = ODS_FO "background-color";
#undef ODS_STILE
#undef ODS_FO

constexpr std::size_t kNomeMassimo = 256;
constexpr std::size_t kNomiTenuti = std::size_t{4} << 20;
constexpr int kGenitoriMassimi = 32;

// "bold", or a weight of 700 and more.
bool grassetto(std::string_view peso) {
    if (peso == "bold") return true;
    int n = 0;
    // Reads leading digits only: "700" gives true, "600" false. A word such as "normal", or a
    // number too large for an int, sets an error and counts as not bold.
    const auto done = std::from_chars(peso.data(), peso.data() + peso.size(), n);
    return done.ec == std::errc() && n >= 700;
}

// What the style `name` and its parents say, the nearest first; none where none says it.
struct Risolto {
    std::optional<bool> grassetto, pieno;
};

// The automatic list is asked first, so its entry hides a named one of the same name.
const StiliOds::Stile* trova(const StiliOds& automatici, const StiliOds& nominati,
                             std::string_view name) {
    if (auto it = automatici.stili.find(name); it != automatici.stili.end()) return &it->second;
    if (auto it = nominati.stili.find(name); it != nominati.stili.end()) return &it->second;
    return nullptr;
}

// Bold and fill are settled separately, each by the nearest style that sets it. With a style
// saying bold false and its parent saying bold true and fill true, the result is not bold but
// filled. An unknown parent ends the walk, and the depth limit ends a loop.
Risolto risolvi(const StiliOds& automatici, const StiliOds& nominati, const StiliOds::Stile& s) {
    Risolto out;
    const StiliOds::Stile* at = &s;
    for (int depth = 0; at != nullptr && depth < kGenitoriMassimi; ++depth) {
        if (!out.grassetto) out.grassetto = at->grassetto;
        if (!out.pieno) out.pieno = at->pieno;
        if (at->genitore.empty()) break;
        at = trova(automatici, nominati, at->genitore);
    }
    return out;
}

}  // namespace

void inizio_stile_ods(StiliOds& stili, std::string_view name, const char** attributes) {
    if (name == kStileOds) {
        // Cleared before any early return, so the properties of a style that is not kept are
        // ignored instead of landing on the previous one.
        stili.corrente = nullptr;
        stili.corrente_testo = nullptr;
        const char* family = attributo(attributes, kFamigliaStile);
        const char* nome = attributo(attributes, kNomeStile);
        if (family != nullptr && nome != nullptr &&
            (std::string_view(family) == "text" || std::string_view(family) == "paragraph")) {
            const std::string_view n(nome);
            if (n.size() > kNomeMassimo || stili.testo.size() >= kStiliTenuti ||
                stili.byte + n.size() > kNomiTenuti)
                return;
            // Both maps draw on this one byte total, while each has its own count of entries. A
            // repeated name adds its bytes again.
            stili.byte += n.size();
            bool& b = stili.testo[std::string(n)];
            b = false;
            // Entries of a `std::map` stay in place when others are inserted, so the pointer holds
            // while the style is read.
            stili.corrente_testo = &b;
            return;
        }
        if (family == nullptr || std::string_view(family) != "table-cell" || nome == nullptr)
            return;
        const char* genitore = attributo(attributes, kGenitoreStile);
        const std::string_view n(nome), g(genitore ? genitore : "");
        if (n.size() > kNomeMassimo || g.size() > kNomeMassimo) return;
        if (stili.stili.size() >= kStiliTenuti || stili.byte + n.size() + g.size() > kNomiTenuti)
            return;
        stili.byte += n.size() + g.size();
        StiliOds::Stile& s = stili.stili[std::string(n)];
        // A repeated name starts over, with nothing left of its earlier definition.
        s = {std::string(g), std::nullopt, std::nullopt};
        stili.corrente = &s;
        return;
    }
    if (stili.corrente_testo != nullptr && name == kProprietaTesto) {
        if (const char* peso = attributo(attributes, kPesoCarattere))
            *stili.corrente_testo = grassetto(peso);
        return;
    }
    if (stili.corrente == nullptr) return;
    if (name == kProprietaTesto) {
        if (const char* peso = attributo(attributes, kPesoCarattere))
            stili.corrente->grassetto = grassetto(peso);
    } else if (name == kProprietaCella) {
        if (const char* colore = attributo(attributes, kColoreSfondo)) {
            const std::string_view c(colore);
            // An empty or "transparent" colour is stored as false, not left unset, so it overrides
            // a parent's fill.
            stili.corrente->pieno = !c.empty() && c != "transparent";
        }
    }
}

void fine_stile_ods(StiliOds& stili, std::string_view name) {
    if (name == kStileOds) {
        stili.corrente = nullptr;
        stili.corrente_testo = nullptr;
    }
}

bool testo_grassetto_ods(const StiliOds& automatici, const StiliOds& nominati,
                         std::string_view name) {
    // An automatic entry decides even when it is false. Parents are not followed for these styles.
    if (const auto it = automatici.testo.find(name); it != automatici.testo.end())
        return it->second;
    const auto it = nominati.testo.find(name);
    return it != nominati.testo.end() && it->second;
}

Result<StiliOds> leggi_stili_ods(ArchivioZip& archive, std::string_view part) {
    StiliOds stili;
    GestoreXml g;
    g.start = [&](std::string_view name, const char** attributes) -> Status {
        inizio_stile_ods(stili, name, attributes);
        return {};
    };
    g.end = [&](std::string_view name) -> Status {
        fine_stile_ods(stili, name);
        return {};
    };
    TRY(analizza_parte_xml(archive, part, g));
    // The pointers aim into this object's own maps, so they must not travel with the returned
    // value.
    stili.corrente = nullptr;
    stili.corrente_testo = nullptr;
    return stili;
}

std::vector<std::string> evidenziati_ods(const StiliOds& automatici, const StiliOds& nominati) {
    std::vector<std::string> out;
    for (const StiliOds* lista : {&automatici, &nominati})
        for (const auto& [name, s] : lista->stili) {
            // A named style that an automatic one of the same name hides is not the one used.
            if (lista == &nominati && automatici.stili.contains(name)) continue;
            const Risolto r = risolvi(automatici, nominati, s);
            if (r.grassetto.value_or(false) || r.pieno.value_or(false)) out.push_back(name);
        }
    // Each map yields its names in order, but the second run starts afresh: "b", "d", then "a".
    std::ranges::sort(out);
    return out;
}
