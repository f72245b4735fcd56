// Records of the works-direction acts, the day-work lists and the reinforcement lists.
//
// Owns: `DlAtto`, `ListaEconomia`, `VoceEconomia`, `FerriLista`, `FerroVoce`.
// Guarantees: plain values owned by the caller, one field per column named after it. Their
// readers are declared in db/readers.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// One act of the works direction or of the RUP (`dl_atti`). Every group of columns (sosp_,
// sin_, ris_, pro_, ria_) is filled for every act, whatever its `tipo`.
struct DlAtto {
    std::string id;
    std::string project_id;
    std::string tipo;
    std::optional<std::string> data;
    std::string oggetto;
    std::string corpo;
    std::int64_t posizione = 0;
    double importo = 0.0;
    std::string sosp_stato;
    std::string sosp_consistenza;
    std::optional<std::string> sin_denuncia;
    std::string sin_stato;
    std::string sin_cause;
    std::string sin_negligenza;
    std::string sin_regole;
    std::string sin_cautele;
    std::string ris_stima;
    std::string ris_addebiti;
    std::string ris_documenti;
    std::optional<std::string> ris_termine;
    std::int64_t pro_giorni_chiesti = 0;
    std::int64_t pro_giorni_concessi = 0;
    std::optional<std::string> pro_determina;
    std::string pro_esito;
    std::string ria_fatto;
    std::string ria_ragioni;
    std::string ria_atto;
    double ria_maggiori_oneri = 0.0;
    double ria_danni = 0.0;
    double ria_altro = 0.0;
};

// One day-work list (`liste_economia`).
struct ListaEconomia {
    std::string id;
    std::string project_id;
    std::string titolo;
    std::optional<std::string> data;
    std::int64_t posizione = 0;
    // The number of the statement that booked it, when one did (read where the query gives it).
    std::optional<std::int64_t> sal_numero;
};

// One item of a day-work list (`voci_economia`).
struct VoceEconomia {
    std::string id;
    std::string lista_id;
    std::string tipo;
    std::string descrizione;
    std::optional<std::string> um;
    double qty = 0.0;
    double prezzo = 0.0;
    std::int64_t posizione = 0;
};

// One reinforcement-bar or volume list (`ferri_liste`).
struct FerriLista {
    std::string id;
    std::string project_id;
    std::string titolo;
    std::int64_t posizione = 0;
};

// One row of a reinforcement-bar or volume list (`ferri_voci`); `diametro` in millimetres.
struct FerroVoce {
    std::string id;
    std::string lista_id;
    std::string tipo;
    std::string descrizione;
    double numero = 0.0;
    std::int64_t diametro = 0;
    double dim1 = 0.0;
    double dim2 = 0.0;
    double dim3 = 0.0;
    std::int64_t posizione = 0;
};
