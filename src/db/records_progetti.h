// Records of projects, the address book, bills of quantities and progress statements.
//
// Owns: `Project`, `RubricaAnagrafica`, `Computo`, `RigaComputo`, `Misura`, `QeSomma`, `Sal`,
// `SalRiga`.
// Guarantees: plain values owned by the caller, one field per column named after it, holding
// copies of the row's texts (a record outlives the statement it was read from). Their readers
// are declared in db/readers.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// One row of `projects`.
struct Project {
    std::string id;
    std::string name;
    std::optional<std::string> client;
    std::optional<std::string> location;
    double iva_default = 22.0;
    std::string status = "bozza";
    bool archived = false;
    std::optional<std::string> ente;
    std::optional<std::string> oggetto;
    std::optional<std::string> cup;
    std::optional<std::string> cig;
    std::optional<std::string> rup;
    std::optional<std::string> tecnico;
    std::optional<std::string> esecutore;
    bool split_payment = false;
    std::optional<std::string> doc_lang;
    std::string profilo = "it";
    std::optional<std::string> avvio_procedura;
    std::optional<std::string> mese_aggiudicazione;
    std::string metodologia_revisione = "B";
    double anticipazione_pct = 0.0;
    // Day-work at its tariff takes these overheads, and profit on tariff and overheads, per cent.
    double economia_spese_generali_pct = 15.0;
    double economia_utile_pct = 10.0;
    double garanzia_importo = 0.0;
    bool pnrr = false;
    // The guarantee retention the project's statements apply in place of the public 0.5 %, per
    // cent, with its legal ground as free text (a private contract's own clause); none means
    // the public one.
    std::optional<double> ritenuta_pct;
    std::optional<std::string> ritenuta_rif;
    // The tender discount of the contract, per cent as typed, and whether the labour cost stays
    // out of the amount it applies to (the safety costs always do).
    double ribasso_pct = 0.0;
    bool manodopera_senza_ribasso = false;
    std::string created_at;
    std::string updated_at;
};

// One entry of the address book (`rubrica_anagrafiche`).
struct RubricaAnagrafica {
    std::string id;
    std::string label;
    std::optional<std::string> client;
    std::optional<std::string> ente;
    std::optional<std::string> rup;
    std::optional<std::string> tecnico;
    std::string created_at;
};

// One bill of quantities (`computi`).
struct Computo {
    std::string id;
    std::string project_id;
    std::string titolo;
    std::optional<std::string> fase;
    std::int64_t posizione = 0;
    bool nel_qe = true;
    bool a_corpo = false;
    bool semplificata = false;
    // The contract bill this perizia di variante varies; none for any other bill.
    std::optional<std::string> computo_variato_id;
    // One of the bills that form the project's contract: its statements cover them all.
    bool contratto = false;
};

// One row of a bill (`righe_computo`) with the number of its measurement lines.
struct RigaComputo {
    std::string id;
    std::string computo_id;
    std::optional<std::string> codice;
    std::string descrizione;
    std::optional<std::string> um;
    double qty = 0.0;
    double prezzo_unitario = 0.0;
    std::optional<std::string> voce_prezzo_id;
    std::optional<std::string> capitolo;
    bool sicurezza = false;
    std::optional<std::string> sic_voce;
    double incidenza_mdo = 0.0;
    double iva = 22.0;
    std::int64_t posizione = 0;
    std::int64_t misure_count = 0;  // computed by the feeding query
    std::optional<std::uint8_t> tol;
    std::optional<double> quota_rifiuti;
};

// One measurement line of a bill row (`misure`); a factor that is absent is not given.
struct Misura {
    std::string id;
    std::string riga_id;
    std::optional<std::string> descrizione;
    std::optional<double> parti;
    std::optional<double> lung;
    std::optional<double> larg;
    std::optional<double> hpeso;
    bool negativo = false;
    std::int64_t posizione = 0;
};

// One additional sum of a project's quadro economico (`qe_somme`).
struct QeSomma {
    std::string id;
    std::string project_id;
    std::string descrizione;
    double importo = 0.0;
    std::int64_t posizione = 0;
    std::optional<double> iva_pct;  // set: the sum is the VAT at this rate on the works
};

// One progress statement (`sal`) with its amount, computed by the feeding query.
struct Sal {
    std::string id;
    std::string computo_id;
    std::int64_t numero = 0;
    std::optional<std::string> data;
    std::optional<std::string> note;
    bool recupero_sospeso = false;
    bool partite = true;
    std::string created_at;
    double importo = 0.0;  // rounded to cents
    // A statement of the whole contract (every contract bill and the day-work); older ones cover
    // the bill they were made from alone.
    bool contratto = false;
};

// One row of a progress statement (`sal_righe`): a snapshot of a bill row taken when the
// statement was made, with the cumulative executed quantity and the two amounts computed from
// the row itself.
struct SalRiga {
    std::string id;
    std::string sal_id;
    std::optional<std::string> riga_id;  // the bill row it was copied from; none when typed in
    std::optional<std::string> codice;
    std::string descrizione;
    std::optional<std::string> um;
    double prezzo = 0.0;
    double qta_totale = 0.0;
    double qta_eseguita = 0.0;  // from the start of the works up to this statement
    std::int64_t posizione = 0;
    bool a_corpo = false;         // its bill is a lump-sum one (its own, or its statement's)
    double importo = 0.0;         // calc_importo_sal(a_corpo, qta_eseguita, qta_totale, prezzo)
    double importo_totale = 0.0;  // calc_importo_quantita(qta_totale, prezzo)
};
