// The XPWE exchange format: the one table of element names, defaults and written values.
//
// Owns: every element and attribute name the reader looks for and the writer writes, the fixed
// values of the header the writer puts into every file, and the codes of the kinds of document.
// Guarantees: (1) the reader matches these names without regard to ASCII case, the writer writes
// them exactly as spelled here; (2) a value the reader does not find takes the default named
// beside it (the reader applies it; nothing here reads a file).
#pragma once

#include <cstdint>

namespace xpwe {

// The root: a file whose last top-level element has another name is not an XPWE document.
inline constexpr const char* kDocumento = "PweDocumento";
inline constexpr const char* kId = "ID";  // identifier attribute of every repeated item

// Document header, children of the root.
inline constexpr const char* kCopyRight = "CopyRight";                  // read: ignored
inline constexpr const char* kTipoDocumento = "TipoDocumento";          // integer, see below
inline constexpr const char* kTipoFormato = "TipoFormato";              // read: ignored
inline constexpr const char* kVersione = "Versione";                    // read: ignored
inline constexpr const char* kSourceVersione = "SourceVersione";        // read: ignored
inline constexpr const char* kSourceNome = "SourceNome";                // the producing program
inline constexpr const char* kFileNameDocumento = "FileNameDocumento";  // first title choice
inline constexpr const char* kDatiGenerali = "PweDatiGenerali";
inline constexpr const char* kMisurazioni = "PweMisurazioni";

// `TipoDocumento`: 2 bookkeeping, 0 a price list (warned about), anything else a bill.
inline constexpr std::int64_t kTipoContabilita = 2;
inline constexpr std::int64_t kTipoListino = 0;
inline constexpr const char* kEtichettaContabilita = "Contabilità";
inline constexpr const char* kEtichettaListino = "Listino";
inline constexpr const char* kEtichettaComputo = "Progetto / computo";

// What the writer puts into the header of every file.
inline constexpr const char* kScrittoCopyRight = "File XPWE scritto da Tarvomelin";
inline constexpr const char* kScrittoTipoDocumento = "1";
inline constexpr const char* kScrittoTipoFormato = "XMLPwe";
inline constexpr const char* kScrittoVersione = "5.05";
inline constexpr const char* kScrittoSourceVersione = "1.0";
inline constexpr const char* kScrittoSourceNome = "Tarvomelin";

// General data: PweDatiGenerali/PweDGProgetto/PweDGDatiGenerali.
inline constexpr const char* kDGProgetto = "PweDGProgetto";
inline constexpr const char* kDGDatiGenerali = "PweDGDatiGenerali";
inline constexpr const char* kPathDatiGenerali = "PweDatiGenerali/PweDGProgetto/PweDGDatiGenerali";
inline constexpr const char* kPercPrezzi = "PercPrezzi";    // read: ignored; written 0
inline constexpr const char* kComune = "Comune";            // the works' municipality
inline constexpr const char* kProvincia = "Provincia";      // read: ignored; written empty
inline constexpr const char* kOggetto = "Oggetto";          // the works' object, second title
inline constexpr const char* kCommittente = "Committente";  // the client
inline constexpr const char* kImpresa = "Impresa";          // read: ignored; written empty

// Analysis defaults: PweDatiGenerali/PweDGModuli/PweDGAnalisi (never written).
inline constexpr const char* kPathAnalisi = "PweDatiGenerali/PweDGModuli/PweDGAnalisi";
inline constexpr const char* kSpeseGenerali = "SpeseGenerali";  // number, 0 when absent
inline constexpr const char* kUtiliImpresa = "UtiliImpresa";    // number, 0 when absent
inline constexpr const char* kSpeseUtili = "SpeseUtili";        // integer; -1 (or absent) agrees
inline constexpr std::int64_t kSpeseUtiliConcordi = -1;

// Category lists: PweDatiGenerali/PweDGCapitoliCategorie/<group>/<item>.
inline constexpr const char* kPathCapitoliCategorie = "PweDatiGenerali/PweDGCapitoliCategorie";
inline constexpr const char* kCapitoliCategorie = "PweDGCapitoliCategorie";
struct ListaCategorie {
    const char* gruppo;
    const char* voce;
};
inline constexpr ListaCategorie kSuperCapitoli = {"PweDGSuperCapitoli", "DGSuperCapitoliItem"};
inline constexpr ListaCategorie kCapitoli = {"PweDGCapitoli", "DGCapitoliItem"};
inline constexpr ListaCategorie kSubCapitoli = {"PweDGSubCapitoli", "DGSubCapitoliItem"};
inline constexpr ListaCategorie kSuperCategorie = {"PweDGSuperCategorie", "DGSuperCategorieItem"};
inline constexpr ListaCategorie kCategorie = {"PweDGCategorie", "DGCategorieItem"};  // written
inline constexpr ListaCategorie kSubCategorie = {"PweDGSubCategorie", "DGSubCategorieItem"};
// An item's name: the first present of these three.
inline constexpr const char* kDesSintetica = "DesSintetica";  // the only one written
inline constexpr const char* kDesEstesaCategoria = "DesEstesa";
inline constexpr const char* kCodiceCategoria = "Codice";

// Price items: PweMisurazioni/PweElencoPrezzi/EPItem.
inline constexpr const char* kElencoPrezzi = "PweElencoPrezzi";
inline constexpr const char* kEPItem = "EPItem";
inline constexpr const char* kTipoEP = "TipoEP";        // integer, 0 when absent; written 0
inline constexpr const char* kTariffa = "Tariffa";      // the code (40 characters); written
inline constexpr const char* kArticolo = "Articolo";    // the code when Tariffa is absent
inline constexpr const char* kDesEstesa = "DesEstesa";  // long description; written
inline constexpr const char* kDesRidotta = "DesRidotta";
inline constexpr const char* kDesBreve = "DesBreve";
inline constexpr const char* kUnMisura = "UnMisura";  // unit (12 read, 7 written)
inline constexpr const char* kPrezzo1 = "Prezzo1";    // first price choice; written
inline constexpr const char* kPrezzo = "Prezzo";      // second choice (also a component's price)
inline constexpr const char* kPrezzo2 = "Prezzo2";    // third choice; 0 without any
inline constexpr const char* kFlags = "Flags";        // bit set; written 0 on price items
inline constexpr const char* kIncMDO = "IncMDO";      // labour incidence, 0 when absent
inline constexpr const char* kIncMAT = "IncMAT";
inline constexpr const char* kIncATTR = "IncATTR";
inline constexpr const char* kIncSIC = "IncSIC";  // above 0 anywhere: a warning
inline constexpr const char* kIDSbCap = "IDSbCap";
inline constexpr const char* kIDCap = "IDCap";
inline constexpr const char* kIDSpCap = "IDSpCap";
inline constexpr std::size_t kMaxCodice = 40;
inline constexpr std::size_t kMaxUnitaLetta = 12;
inline constexpr std::size_t kMaxUnitaScritta = 7;

// Price analyses: EPItem/PweEPAnalisi (never written).
inline constexpr const char* kEPAnalisi = "PweEPAnalisi";
inline constexpr const char* kSpeseDef = "SpeseDef";  // -1: own overheads in Spese
inline constexpr const char* kSpese = "Spese";
inline constexpr const char* kUtiliDef = "UtiliDef";  // -1: own profit in Utili
inline constexpr const char* kUtili = "Utili";
inline constexpr const char* kEPAR = "PweEPAR";
inline constexpr const char* kEPARItem = "EPARItem";
inline constexpr const char* kIDEP = "IDEP";  // the resource; also a bill item's price item
inline constexpr const char* kDescrizione = "Descrizione";
inline constexpr const char* kMisuraComponente = "Misura";
inline constexpr const char* kQt = "Qt";
inline constexpr const char* kFieldCTL = "FieldCTL";  // -1: fictitious component
inline constexpr std::int64_t kDefinitoNelFile = -1;
inline constexpr std::size_t kMaxDescrizioneComponente = 300;

// Bill items: PweMisurazioni/PweVociComputo/VCItem.
inline constexpr const char* kVociComputo = "PweVociComputo";
inline constexpr const char* kVCItem = "VCItem";
inline constexpr const char* kQuantita = "Quantita";  // declared quantity, 0 when absent
inline constexpr const char* kIDSbCat = "IDSbCat";
inline constexpr const char* kIDCat = "IDCat";  // the only link written
inline constexpr const char* kIDSpCat = "IDSpCat";
inline constexpr const char* kVCMisure = "PweVCMisure";

// Measurement lines: VCItem/PweVCMisure/RGItem.
inline constexpr const char* kRGItem = "RGItem";
inline constexpr const char* kIDVV = "IDVV";  // 1 or more: a «vedi voce» line, not imported
inline constexpr const char* kPartiUguali = "PartiUguali";
inline constexpr const char* kLunghezza = "Lunghezza";
inline constexpr const char* kLarghezza = "Larghezza";
inline constexpr const char* kHPeso = "HPeso";

// Bits of `Flags`.
// Bit 10 (1024) is set by real files on priced items too, so it takes no price away.
inline constexpr std::int64_t kFlagVediVoce = 32768;  // a bill item that is not imported
inline constexpr std::int64_t kFlagNegativo = 1;      // a negative measurement line

}  // namespace xpwe
