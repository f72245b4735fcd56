// Records of certificates, invoices, the works diary and the weekly lists.
//
// Owns: `Certificato`, `Fattura`, `GiornaleGiorno`, `ListaSettimanale`, `RigaSettimanale`.
// Guarantees: plain values owned by the caller, one field per column named after it. Their
// readers (by position, from the column lists of db/readers.h) are declared there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// A certificate of completion or of regular execution (`certificati`).
struct Certificato {
    std::string id;
    std::string project_id;
    std::string tipo;
    std::optional<std::string> data;
    std::string contratto_estremi;
    std::optional<std::string> data_consegna;
    std::optional<std::string> data_ultimazione;
    std::int64_t giorni_contratto = 0;
    std::int64_t giorni_proroga = 0;
    std::int64_t giorni_sospensione = 0;
    std::string lavorazioni_residue;
    std::optional<std::string> termine_residue;
    double importo_contratto = 0.0;
    double importo_lavori = 0.0;
    double penale_importo = 0.0;
    double penale_mille = 0.0;
    double rata_saldo = 0.0;
    std::string presenti;
    std::string note;
};

// One invoice of simplified accounting (`fatture`).
struct Fattura {
    std::string id;
    std::string computo_id;
    std::string numero;
    std::optional<std::string> data;
    std::string emittente;
    std::string descrizione;
    double imponibile = 0.0;
    double iva = 22.0;
    bool visto = false;
    std::optional<std::string> data_visto;
    std::string note;
    std::int64_t posizione = 0;
};

// One day of the works diary (`giornale_giorni`).
struct GiornaleGiorno {
    std::string id;
    std::string project_id;
    std::string data;
    std::string lavorazioni;
    std::string operai;
    std::int64_t operai_n = 0;
    std::string attrezzatura;
    std::string provviste;
    std::string meteo;
    std::string idrometriche;
    std::string ordini;
    std::string relazioni;
    std::string verbali;
    std::string contestazioni;
    std::string varianti;
    std::string note;
};

// One weekly list of presences (`liste_settimanali`).
struct ListaSettimanale {
    std::string id;
    std::string project_id;
    std::string data_inizio;
    std::string note;
};

// One row of a weekly list (`liste_settimanali_righe`); g1..g7 are Monday to Sunday.
struct RigaSettimanale {
    std::string id;
    std::string lista_id;
    std::string tipo;
    std::string nominativo;
    std::string qualifica;
    std::string lavorazione;
    std::string um;
    double g1 = 0.0;
    double g2 = 0.0;
    double g3 = 0.0;
    double g4 = 0.0;
    double g5 = 0.0;
    double g6 = 0.0;
    double g7 = 0.0;
    std::int64_t posizione = 0;
};
