// Mapping the items of an XPWE file into the bill's records, one item at a time, as the file is
// read: categories, price items with their analyses as read, bill rows with their lines.
//
// Owns: `MappaturaXpwe` and the steps that fill and finish it.
// Guarantees: (1) each item is read from its own subtree and keeps no view into it, so the
// subtree can be dropped as soon as it is read; (2) what an item takes from others (its price
// item, its chapter, an analysis's resources) is looked up only when the whole file has been
// read, so the order of the file's lists changes nothing; (3) lookups by identifier are hash
// tables: the mapping takes time linear in the file.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "xpwe/reader.h"
#include "xpwe/xml_tree.h"

namespace xpwe {

// The six category lists, in the order of the file format: super-chapters, chapters,
// sub-chapters, super-categories, categories, sub-categories.
inline constexpr std::size_t kGruppiCategorie = 6;
using Categorie = std::unordered_map<std::int64_t, TestoVoce>;

// A component as read; its description is cut to what a component keeps.
struct ComponenteLetto {
    std::int64_t risorsa = -2;
    std::optional<std::string> descrizione;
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

// Links to three category lists: sub, plain, super; 0 for a link absent (no list item has an
// identifier below 1 that a link may name).
using Collegamenti = std::array<std::int64_t, 3>;

struct VoceElenco {
    std::optional<std::string> codice;
    TestoVoce testo;  // the long description as items store it, when it is not refused
    bool senza_descrizione = true;          // the long description is blank
    std::size_t caratteri_descrizione = 0;  // of the long one, counted only past the limit
    // The short description, cut to what a component keeps, when it is not the stored long one.
    std::optional<std::string> breve;
    std::optional<std::string> um;
    double prezzo = 0.0;
    double inc_mdo = 0.0, inc_mat = 0.0, inc_attr = 0.0, inc_sic = 0.0;
    bool mdo_fuori_scala = false;  // its labour share is no percentage: it makes no item
    Collegamenti capitoli;
    std::optional<TestoVoce> capitolo;
    std::int64_t tipo_ep = 0;
    std::unique_ptr<const AnalisiLetta> analisi;
};

// A bill row as read, before its price item is looked up.
struct RigaLetta {
    std::int64_t idep = 0;
    double quantita = 0.0;
    std::vector<XpweMisura> misure;
};

// What a bill row read may hold besides: links to categories and the count of its lines not
// imported. Most rows hold none of it, so it is kept apart, for the rows that do.
struct AltroRiga {
    Collegamenti categorie{};
    std::uint32_t righe_vedi_voce = 0;
    std::uint32_t formule_illeggibili = 0;
};

struct MappaturaXpwe {
    std::array<Categorie, kGruppiCategorie> categorie;
    std::int64_t posizione_elenco = 0;
    // The price items live in blocks of their own: freed with the mapping, they go back to the
    // system whole, before the caller stores the items it made from them.
    std::pmr::monotonic_buffer_resource memoria_elenco;
    std::pmr::unordered_map<std::int64_t, VoceElenco> elenco{&memoria_elenco};
    // The first 30 characters of each refused long description, which is not kept.
    std::unordered_map<std::int64_t, std::string> inizi_rifiutati;
    std::vector<std::int64_t> ordine;  // one entry per EPItem, in file order
    std::unordered_map<std::int64_t, std::shared_ptr<const XpweAnalisi>> analisi;
    std::deque<RigaLetta> righe;  // given back block by block as the rows are made
    // The rest of the rows that hold any, each with its place among `righe`, ascending.
    std::vector<std::pair<std::size_t, AltroRiga>> altro_righe;
    // The measurement lines of the bill row not yet complete, and what they count.
    RigaLetta riga_in_corso;
    AltroRiga altro_in_corso;
    // The price items named by «vedi voce» rows: each is counted as such, or as a row without
    // its price item, once the whole list is known.
    std::vector<std::int64_t> righe_vedi_voce;
    std::size_t saltate_senza_elenco = 0;
    std::size_t testi_troppo_lunghi = 0;
    std::vector<std::string> righe_testi_lunghi;  // one per price item, the first few
    std::unordered_set<std::int64_t> elenco_testi_lunghi;
    // Items and rows left out for a labour share outside 0–100: each price item's label with the
    // share as written, the count, and the first few price items named.
    std::unordered_map<std::int64_t, std::string> quote_mdo_rifiutate;
    std::size_t mdo_fuori_scala = 0;
    std::vector<std::string> righe_mdo_fuori_scala;
    std::unordered_set<std::int64_t> elenco_mdo_fuori_scala;
    std::size_t vedi_voce = 0;
    std::size_t formule_illeggibili = 0;
    // Price items and bill rows left out for a figure beyond 10^15, the first few named.
    std::size_t fuori_limite = 0;
    std::vector<std::string> righe_fuori_limite;
    std::size_t differenze_quantita = 0;
    std::vector<std::string> righe_differenze;
    // Bill rows whose quantity, or a line's partial, had more than three decimals in the file
    // and was rounded to three when read.
    std::size_t quantita_arrotondate = 0;
    std::size_t risorse_mancanti = 0;
    double spese_default = 0.0;
    double utili_default = 0.0;
    bool regola_utile_concorde = true;
};

// The places of a document that the mapping reads, as the schema of a selective reading: the
// header, the general data, the category lists, the price items and, when `con_righe`, the
// bill rows. Items of the lists are delivered one at a time to `leggi_consegnato`.
const NodoXml& schema_documento(bool con_righe);
// Hands one delivered item to the step that reads it.
void leggi_consegnato(MappaturaXpwe& m, const NodoXml& nodo, const XpweElemento& item);

// A number rounded half away from zero and taken as a signed 64-bit integer with saturation.
std::int64_t to_integer(double value);
std::optional<std::int64_t> child_integer(const XpweElemento& e, std::string_view name);

// One item of category list `gruppo` (0 to 5, see above).
void leggi_categoria(MappaturaXpwe& m, std::size_t gruppo, const XpweElemento& item);
// One price item (EPItem).
void leggi_voce_elenco(MappaturaXpwe& m, const XpweElemento& item);
// One bill row (VCItem).
void leggi_riga_computo(MappaturaXpwe& m, const XpweElemento& item);

// Once the file is read: the price items' chapters and analyses.
void completa_elenco(MappaturaXpwe& m);
// The bill rows whose price item is in the file, in file order, each with its lines.
std::vector<XpweVoce> voci_computo(MappaturaXpwe& m);
// The price items stored as a price list: `TipoEP` 0, a description, in file order.
std::vector<XpweVoce> voci_elenco(MappaturaXpwe& m);
// The analyses whose price is far from the one written in the file: their count and the first
// few lines that name them.
std::pair<std::size_t, std::vector<std::string>> differenze_analisi(const MappaturaXpwe& m);

}  // namespace xpwe
