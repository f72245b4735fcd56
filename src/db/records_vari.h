// Records of subcontracts, cost sharing, quotes, attachments, the maintenance plan and reports.
//
// Owns: `Subappalto`, `CondominioUnita`, `Riparto`, `Preventivo`, `PreventivoVoce`, `Allegato`,
// `SchedaManutenzione`, `Relazione`, `DocumentoEmesso`.
// Guarantees: plain values owned by the caller, one field per column named after it. Their
// readers are declared in db/readers.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// One subcontract (`subappalti`).
struct Subappalto {
    std::string id;
    std::string project_id;
    std::string subappaltatore;
    bool piccola_impresa = false;
    bool inadempimento = false;
    bool su_richiesta = false;
    std::string contratto_estremi;
    std::optional<std::string> data_trasmissione;
    std::optional<std::string> data_inizio;
    std::string autorizzazione;
    std::string note;
    std::int64_t posizione = 0;
};

// One unit of a condominium (`condominio_unita`).
struct CondominioUnita {
    std::string id;
    std::string project_id;
    std::string nome;
    std::string proprietario;
    double millesimi = 0.0;
    double millesimi_uso = 0.0;
    double altezza = 0.0;
    std::int64_t posizione = 0;
};

// One sharing of an expense (`riparti`); `criterio` as stored.
struct Riparto {
    std::string id;
    std::string project_id;
    std::string titolo;
    std::string criterio;
    std::optional<std::string> computo_id;
    double spesa = 0.0;
    std::string delibera;
    std::string note;
    std::int64_t posizione = 0;
};

// One quote to a private client (`preventivi`).
struct Preventivo {
    std::string id;
    std::string project_id;
    std::optional<std::string> numero;
    std::optional<std::string> data;
    std::string oggetto;
    std::string cliente;
    std::string premessa;
    double sconto_pct = 0.0;
    double iva = 22.0;
    std::int64_t validita_giorni = 30;
    std::string condizioni_pagamento;
    std::string note;
    std::string sede_conclusione;
    bool inizio_anticipato = false;
    std::int64_t posizione = 0;
    std::string created_at;
};

// One item of a quote (`preventivo_voci`).
struct PreventivoVoce {
    std::string id;
    std::string preventivo_id;
    std::optional<std::string> codice;
    std::string descrizione;
    std::optional<std::string> um;
    double qty = 0.0;
    double prezzo = 0.0;
    std::int64_t posizione = 0;
};

// One attached file of a project (`allegati`); `dimensione` in bytes.
struct Allegato {
    std::string id;
    std::string project_id;
    std::string nome;
    std::string file;
    std::int64_t dimensione = 0;
    std::string categoria;
    std::string note;
    std::string voce;
    std::int64_t posizione = 0;
    std::string created_at;
};

// One sheet of the maintenance plan (`manutenzione_schede`).
struct SchedaManutenzione {
    std::string id;
    std::string project_id;
    std::string elemento;
    std::string descrizione;
    std::string modalita_uso;
    std::string anomalie;
    std::string controlli;
    std::string freq_controlli;
    std::string interventi;
    std::string freq_interventi;
    std::int64_t posizione = 0;
};

// One technical report (`relazioni`); `corpo` is its HTML text, unchanged.
struct Relazione {
    std::string id;
    std::string project_id;
    std::string titolo;
    std::string corpo;
    std::int64_t posizione = 0;
};

// One row of the register of issued documents (`documenti_emessi`).
struct DocumentoEmesso {
    std::string id;
    std::string project_id;
    std::optional<std::string> computo_id;  // NULL for project-level documents
    std::string tipo;
    std::string nome_file;
    std::string sha256;
    std::int64_t byte = 0;
    std::string created_at;
    // The moment of the safety copy that a restore replaced the data with, for a paper issued
    // after it that the restore kept in the register; none otherwise.
    std::optional<std::string> dopo_copia;
    // For a payment certificate: what tells it (its statement, else its bill and number), the
    // same for its reprints; none otherwise, and where the list does not read it.
    std::optional<std::string> certificato;
};
