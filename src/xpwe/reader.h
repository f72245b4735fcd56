// Reading an XPWE file into a bill of quantities held in memory, with the warnings the user sees.
//
// Owns: the records of a file as read (`XpweDocumento`, `XpweVoce`, `XpweVoceElenco`,
// `XpweMisura`, `XpweAnalisi`, `XpweComponente`), `read_xpwe`, `parse_xpwe_xml`,
// `calc_quantita_misura_xpwe` and `calc_prezzo_analisi_xpwe`.
// Guarantees: (1) nothing here touches the database; (2) a file is refused only when it cannot be
// read, is not an XPWE document or holds nothing to import; everything else the reader cannot use
// is skipped and told in the avvisi, plain Italian sentences in a fixed order; (3) every number
// comes from `eval_formula`, so none is infinite or beyond 10^15: a price item or bill row whose
// figure the file writes beyond it is left out and named in the avviso "N voci o righe non
// importate: un numero oltre 10¹⁵…", an analysis with such a component is not read; a price
// item whose labour share is outside 0–100 gives no item or row either, and the avviso "N voci
// non importate: incidenza manodopera fuori da 0–100 (…)" names the first few with the share as
// written; (4) an item stores a description of at most 16,000 characters: a price item with a
// longer one gives no item, and the avviso "N voci non importate: " names the first few with
// "testo della voce troppo lungo (N caratteri)"; a text is never cut; (5) a file is read as a
// stream of items: besides the records it makes, reading holds the header's small tree and one item
// at a time, and `read_xpwe` gives the file's text back to the system as it goes, so a plain bill
// of any size takes far less than its text twice over; (6) the rows of one price item in one
// chapter share one record of what belongs to them (`XpweVoceElenco`): a row holds only its lines
// and quantity.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"

// One measurement line, read from a file or written to one.
struct XpweMisura {
    std::optional<std::string> descrizione;
    std::optional<double> parti;
    std::optional<double> lung;
    std::optional<double> larg;
    std::optional<double> hpeso;
    bool negativo = false;
};

// One component of a price analysis; `tipo` is "manodopera", "materiale", "nolo" or "altro".
struct XpweComponente {
    std::string tipo;
    std::string descrizione;  // at most 300 characters
    std::optional<std::string> codice;
    std::optional<std::string> um;
    double quantita = 0.0;
    double prezzo = 0.0;
    bool fittizio = false;  // shown, but left out of the analysed price
};

struct XpweAnalisi {
    std::vector<XpweComponente> componenti;  // never empty
    double spese_generali_pct = 0.0;
    double utile_pct = 0.0;
};

// The description of a price item, shared by every bill row made from it: read once, so that a
// file of many rows on one long item holds its text once, not once per row. Never null.
class TestoVoce {
  public:
    TestoVoce() : testo_(vuoto()) {}
    TestoVoce(std::string text) : testo_(std::make_shared<const std::string>(std::move(text))) {}
    TestoVoce(const char* text) : TestoVoce(std::string(text)) {}
    const std::string& str() const { return *testo_; }
    operator std::string_view() const { return *testo_; }
    friend bool operator==(const TestoVoce& a, std::string_view b) { return a.str() == b; }
    friend std::ostream& operator<<(std::ostream& out, const TestoVoce& t) {
        return out << t.str();
    }

  private:
    static const std::shared_ptr<const std::string>& vuoto() {
        static const auto empty = std::make_shared<const std::string>();
        return empty;
    }
    std::shared_ptr<const std::string> testo_;
};

// What every bill row made from one price item in one chapter shares: made once, so that a file
// of many rows on one item holds its code, unit, text, chapter and analysis once, not once per
// row.
struct XpweVoceElenco {
    TestoVoce descrizione;
    std::optional<std::string> codice;  // at most 40 characters
    std::optional<std::string> um;      // at most 12 characters
    // The rows' category, else the price item's chapter; shared, as the description.
    std::optional<TestoVoce> capitolo;
    // The analysis of the price item, read once and shared, read-only.
    std::shared_ptr<const XpweAnalisi> analisi;
    double prezzo = 0.0;
    double incidenza_mdo = 0.0;
};

// One bill item: its own measurement lines and declared quantity, and the data of its price item
// and chapter, shared with every other row of that item in that chapter.
struct XpweVoce {
    std::shared_ptr<const XpweVoceElenco> elenco;  // set on every item of a document read
    std::vector<XpweMisura> misure;
    double quantita = 0.0;  // as declared by the file
};

struct XpweDocumento {
    std::string titolo;
    std::string tipo_documento;  // "Progetto / computo", "Contabilità" or "Listino"
    std::vector<XpweVoce> voci;  // at least one
    std::vector<std::string> avvisi;
    std::optional<std::string> oggetto;
    std::optional<std::string> comune;
    std::optional<std::string> committente;
    std::optional<std::string> sorgente;
};

// The progress of a long import, sent as the events the interface shows: the phase ("lettura"
// while the text is tokenized, "scrittura" while items are stored), what is done and the total.
// `attivo` is set by `read_xpwe` for a file of 1 MiB or more; smaller files report nothing.
struct ProgressoImport {
    std::function<void(std::string_view fase, std::uint64_t fatto, std::uint64_t totale)> invia;
    bool attivo = false;
};

inline constexpr std::uintmax_t kMaxFileXpwe = std::uintmax_t{256} << 20;

// What the file is read for. `Computo`: its bill rows, or its price items when it has none.
// `Elenco`: its price list, whatever bill rows it holds: the price items in file order whose
// `TipoEP` is 0 and whose long description is not blank, each with its analysis, and only the
// avvisi about analyses and safety incidence (those about bill rows, and the advice to import a
// «Listino» as a price list, do not apply).
enum class LetturaXpwe { Computo, Elenco };

// The document of the XPWE file at `path`. Failures: the Io errors of the bounded reader (not a
// regular file, over 256 MiB, the system's cause), then (Other) "Il file XPWE è vuoto." and the
// refusals of `parse_xpwe_xml`.
Result<XpweDocumento> read_xpwe(const std::filesystem::path& path,
                                ProgressoImport* progresso = nullptr,
                                LetturaXpwe lettura = LetturaXpwe::Computo);

// The text of a file already read, decoded as its byte-order mark, its XML declaration's
// encoding or its validity says (UTF-8, UTF-16 or windows-1252).
std::string decode_xpwe_bytes(std::string_view bytes);

// The document of a decoded text. Failures (Other): the tokenizer's refusals, "Non sembra un file
// XPWE: manca l'elemento <PweDocumento>.", "Il file XPWE non contiene voci importabili (né
// computo né elenco prezzi).".
Result<XpweDocumento> parse_xpwe_xml(
    std::string_view text,
    const std::function<void(std::size_t, std::size_t)>& progresso_lettura = {},
    LetturaXpwe lettura = LetturaXpwe::Computo);

// parti × lung × larg × hpeso (an absent factor counts 1, all absent give 0), negated when
// `negativo`: the same product as every measurement line of the program.
double calc_quantita_misura_xpwe(const XpweMisura& misura);

// The analysed unit price: direct cost (fictitious components left out), plus overheads, plus
// profit on both.
double calc_prezzo_analisi_xpwe(const XpweAnalisi& analisi);
