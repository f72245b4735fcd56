// The analysis answer of a price-list import: counts over every parsed item and the first few
// of them, and the JSON forms of both.
//
// Owns: `ImportPreview`, `CampioneImport`, `build_import_preview`, the JSON forms of
// `VoceImportata` and `ImportPreview`, and `campi_voce_json`, the item fields every JSON form of
// an item shares.
// Guarantees: (1) the counts cover every item given, only the sample and the list of invalid
// rows are cut; (2) the sample keeps the items' order, valid and invalid alike, and holds the
// first items of each chapter, spread over the chapters; (3) the items are taken one at a time
// and only those that may be shown are kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/insieme_impronte.h"
#include "core/json.h"
#include "db/records_prezzari.h"

// How many items an analysis sends back, whatever the size of the price list.
inline constexpr std::size_t kCampioneAnteprimaImport = 40;
// How many invalid rows an analysis lists.
inline constexpr std::size_t kRigheNonValideMostrate = 200;

// An invalid item of the analysis: the row it stands on, its code and why it is refused.
struct RigaNonValida {
    std::size_t riga = 0;
    std::optional<std::string> codice;
    std::string errore;
};

// What the whole file gave, field by field.
struct RiepilogoImport {
    std::size_t codici = 0;           // items with a code
    std::size_t codici_distinti = 0;  // distinct codes among them
    std::size_t con_manodopera = 0;   // items whose labour share is above 0
    std::size_t capitoli = 0;         // distinct chapters
    std::size_t fogli = 1;            // sheets read
    std::size_t righe_nascoste = 0;   // hidden rows the reader skipped
    std::size_t colonne_nascoste = 0;
};

// How many items one sign of a likely misreading stands on, and a few of them.
inline constexpr std::size_t kEsempiSegnale = 5;
struct SegnaleImport {
    std::string chiave;  // "codiciRipetuti", "descrizioniUguali", …
    std::size_t conteggio = 0;
    std::vector<std::string> esempi;  // at most `kEsempiSegnale`
};

// Past this many items a list without chapters is worth a word.
inline constexpr std::size_t kVociSenzaCapitoli = 200;

// The answer of an import analysis; `invalid` is `total` minus `valid`.
struct ImportPreview {
    std::size_t total = 0;
    std::size_t valid = 0;
    std::size_t invalid = 0;
    // The items whose price text ends in the other decimal mark; only the sheet analysis counts
    // them, so only it answers the key.
    std::optional<std::size_t> prezzi_dubbi;
    // Only the sheet analysis counts these: items whose price in words differs from their price,
    // items that took text from their headings, and from rows that continue them.
    std::optional<std::size_t> prezzi_in_lettere_diversi;
    std::optional<std::size_t> da_intestazioni;
    std::optional<std::size_t> da_continuazione;
    // Only a sheet's analysis knows these: the hidden rows and columns that held a value, left
    // out, and the workbook's hidden sheets, none of them read.
    std::optional<std::size_t> righe_nascoste;
    std::optional<std::size_t> colonne_nascoste;
    std::optional<std::vector<std::string>> fogli_nascosti;
    std::vector<VoceImportata> sample;
    // The first `kRigheNonValideMostrate` invalid rows, when their rows are known.
    std::optional<std::vector<RigaNonValida>> non_valide;
    bool capitoli_letti = false;  // some item has a chapter
    RiepilogoImport riepilogo;
    // In the order: codiciRipetuti, descrizioniUguali, manodoperaAssente, capitoliAssenti,
    // prezzoTesto (prices that are texts, "Analisi"), then those the caller adds: righeTotale
    // (totals and counts left out, foglio/piede_elenco.h), notePiede (notes at the foot left out),
    // the checks after reading (foglio/controlli_voci.h), manodoperaSenzaNome, prezzoCosto,
    // altraColonnaPrezzo, righeNascoste, colonneNascoste, fogliNonLetti; for a PDF,
    // codiciNonLetti (the lines that start with a code but made no item).
    std::vector<SegnaleImport> segnali;
};

// The sign `chiave` with its count and examples, added to `p` when the count is above 0.
void aggiungi_segnale(ImportPreview& p, std::string chiave, std::size_t conteggio,
                      std::vector<std::string> esempi = {});

// The analysis gathered item by item: every item counted, only those the sample may show kept.
class CampioneImport {
  public:
    // `riga` is the item's row from 1, 0 when unknown.
    void aggiungi(VoceImportata v, std::size_t riga = 0, bool da_intestazioni = false,
                  bool da_continuazione = false);
    ImportPreview fine() &&;

  private:
    struct Capitolo {
        std::string nome;
        std::vector<std::pair<std::size_t, VoceImportata>> voci;  // with their order
    };
    ImportPreview p_;
    std::vector<Capitolo> capitoli_;
    std::unordered_map<std::string, std::size_t> per_nome_;
    std::vector<RigaNonValida> non_valide_;
    std::size_t da_intestazioni_ = 0, da_continuazione_ = 0;
    // Over the whole file, by the hashes of the texts only.
    InsiemeImpronte codici_, descrizioni_, capitoli_visti_;
    std::size_t codici_ripetuti_ = 0, descrizioni_uguali_ = 0;
    std::vector<std::string> esempi_codici_, esempi_descrizioni_;
    std::size_t prezzi_testo_ = 0;
    std::vector<std::string> esempi_prezzi_testo_;
};

// The counts of `items` and a sample of at most `kCampioneAnteprimaImport` of them: the first of
// each chapter in turn, in the items' order.
ImportPreview build_import_preview(std::vector<VoceImportata> items);

// {"codice","descrizione","um","prezzo","capitolo","incidenzaMdo","introduzione","tol","valid",
//  "error"}; a non-finite number is null.
void append_json(std::string& out, const VoceImportata& v);

// {"riga","codice","errore"}.
void append_json(std::string& out, const RigaNonValida& r);

// {"chiave","conteggio","esempi"}.
void append_json(std::string& out, const SegnaleImport& s);

// {"total","valid","invalid","prezziDubbi" (when counted),"prezziInLettereDiversi",
//  "daIntestazioni","daContinuazione" (when counted),"righeNascoste","colonneNascoste",
//  "fogliNascosti" (when known),"sample","nonValide" (when
//  known: [{"riga","codice","errore"}]),"capitoliLetti","riepilogo":{"codici","codiciDistinti",
//  "conManodopera","capitoli","fogli","righeNascoste","colonneNascoste"},"segnali":[{"chiave",
//  "conteggio","esempi"}]}.
void append_json(std::string& out, const ImportPreview& preview);

// Writes the fields an item has alike whether it is stored (`VocePrezzo`) or only read from a
// file (`VoceImportata`): "codice","descrizione","um","prezzo","capitolo","incidenzaMdo",
// "introduzione","tol", in this order, so the page reads both with one shape.
template <typename Voce>
JsonObjectWriter& campi_voce_json(JsonObjectWriter& w, const Voce& v) {
    std::optional<std::int64_t> tol;
    if (v.tol) tol = *v.tol;
    return w.opt_text("codice", v.codice)
        .text("descrizione", v.descrizione)
        .opt_text("um", v.um)
        .number("prezzo", v.prezzo)
        .opt_text("capitolo", v.capitolo)
        .number("incidenzaMdo", v.incidenza_mdo)
        .opt_text("introduzione", v.introduzione)
        .opt_integer("tol", tol);
}
