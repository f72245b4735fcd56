// Records of price lists, their items, the import profiles and the price analyses.
//
// Owns: `Prezzario`, `PrezzarioMeta`, `VocePrezzo`, `VoceImportata`, `ImportProfile`, `Analisi`,
// `AnalisiComponente`.
// Guarantees: plain values owned by the caller, one field per column named after it. Their
// readers are declared in db/readers.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// One price list (`prezzari`) with the number of its items.
struct Prezzario {
    std::string id;
    std::string nome;
    std::optional<std::string> fonte;
    std::optional<std::int64_t> anno;
    std::optional<std::string> regione;
    std::string valuta = "EUR";
    bool editable = false;
    std::optional<std::string> valido_fino;
    std::optional<std::string> proroga_atto;
    std::string created_at;
    std::optional<std::string> listino_id;
    std::optional<std::string> edizione;
    std::optional<std::int64_t> revisione;
    std::int64_t voci_count = 0;  // counted by the query (PREZZARIO_SELECT), not a column
};

// The description of a price list as an import or an edit gives it.
struct PrezzarioMeta {
    std::string nome;
    std::optional<std::string> fonte;
    std::optional<std::int64_t> anno;
    std::optional<std::string> regione;
};

// One price-list item (`voci_prezzo`) with the name of its price list.
struct VocePrezzo {
    std::string id;
    std::string prezzario_id;
    std::string prezzario_nome;
    std::optional<std::string> codice;
    std::string descrizione;
    std::optional<std::string> um;
    double prezzo = 0.0;
    std::optional<std::string> capitolo;
    double incidenza_mdo = 0.0;
    std::optional<std::string> introduzione;
    std::optional<std::uint8_t> tol;
};

// One parsed row of a price-list import (sheet, CSV, PDF, exchange file, catalogue package).
// The store writes the first eight fields; `valid` and `error` live only in the previews.
// Where a printed list prints an item: its page, from 1, and the line of the list's text that
// opens it (its code's), from 1 over the whole text.
struct PostoStampato {
    std::size_t pagina = 0;
    std::size_t riga = 0;
};

struct VoceImportata {
    std::optional<std::string> codice;
    std::string descrizione;
    std::optional<std::string> um;
    double prezzo = 0.0;
    std::optional<std::string> capitolo;
    double incidenza_mdo = 0.0;
    std::optional<std::string> introduzione;
    std::optional<std::uint8_t> tol;
    bool valid = true;
    std::optional<std::string> error;
    std::optional<PostoStampato> posto;  // read from a printed list, where its lines stand
};

// One saved column mapping of a spreadsheet import; `mapping` is the stored JSON text, unparsed.
struct ImportProfile {
    std::string id;
    std::string nome;
    std::string mapping;
    std::string created_at;
};

// One price analysis (`analisi`); no `prezzario_id` means one of the user's own.
struct Analisi {
    std::string id;
    std::string nome;
    std::optional<std::string> um;
    std::optional<std::string> note;
    double spese_generali_pct = 0.0;
    double utile_pct = 0.0;
    std::string created_at;
    std::optional<std::string> prezzario_id;
};

// One component of a price analysis (`analisi_componenti`).
struct AnalisiComponente {
    std::string id;
    std::string analisi_id;
    std::string tipo;
    std::string descrizione;
    std::optional<std::string> um;
    double quantita = 0.0;
    double prezzo_unitario = 0.0;
    std::int64_t posizione = 0;
};
