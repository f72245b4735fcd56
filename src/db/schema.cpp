/*
 * Holds the SQL that creates the database's tables and indexes, and runs it on a connection. Every
 * CREATE carries IF NOT EXISTS, so the script can run on a new file and again on one already in
 * use. For the same reason, editing a CREATE TABLE here does not change a table that exists; such
 * a file gets new columns only through a migration. Most tables hang from projects, computi or
 * prezzari through ON DELETE CASCADE, while some links, such as sal_righe.riga_id and
 * riparti.computo_id, have no foreign key and can outlive the row they name.
 */
#include "db/schema.h"

#include "db/sqlite.h"

namespace db {
namespace {

// Only the columns whose origin is "script" in the script's own column lists, in the order of the
// tables. A column that a migration adds to every file (origin M<n> alone) is not here: on a
// fresh file it is appended by the migration after the script's columns, exactly as on an old
// file, so both kinds of file end with the same columns.
constexpr std::string_view kScript = R"SQL(
PRAGMA foreign_keys = ON;

CREATE TABLE IF NOT EXISTS projects (
    id            TEXT PRIMARY KEY,
    name          TEXT NOT NULL,
    client        TEXT,
    location      TEXT,
    iva_default   REAL NOT NULL DEFAULT 22.0,
    status        TEXT NOT NULL DEFAULT 'bozza',
    archived      INTEGER NOT NULL DEFAULT 0,
    ente          TEXT,
    oggetto       TEXT,
    cup           TEXT,
    cig           TEXT,
    rup           TEXT,
    tecnico       TEXT,
    split_payment INTEGER NOT NULL DEFAULT 0,
    created_at    TEXT NOT NULL,
    updated_at    TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS prezzari (
    id           TEXT PRIMARY KEY,
    nome         TEXT NOT NULL,
    fonte        TEXT,
    anno         INTEGER,
    regione      TEXT,
    valuta       TEXT NOT NULL DEFAULT 'EUR',
    editable     INTEGER NOT NULL DEFAULT 0,
    valido_fino  TEXT,
    proroga_atto TEXT,
    created_at   TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS project_prezzari (
    project_id   TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
    prezzario_id TEXT NOT NULL REFERENCES prezzari(id) ON DELETE CASCADE,
    PRIMARY KEY (project_id, prezzario_id)
);

CREATE TABLE IF NOT EXISTS voci_prezzo (
    id            TEXT PRIMARY KEY,
    prezzario_id  TEXT NOT NULL REFERENCES prezzari(id) ON DELETE CASCADE,
    codice        TEXT,
    descrizione   TEXT NOT NULL,
    um            TEXT,
    prezzo        REAL NOT NULL DEFAULT 0,
    capitolo      TEXT,
    categoria     TEXT,
    incidenza_mdo REAL NOT NULL DEFAULT 0
);
-- A list's items are shown in code order: this index gives them in that order with no sort of
-- their long rows, and serves every lookup by list. It takes the place of the one-column index
-- of older files, which would only slow every insert.
DROP INDEX IF EXISTS idx_voci_prezzario;
CREATE INDEX IF NOT EXISTS idx_voci_prezzario_codice ON voci_prezzo(prezzario_id, codice);
CREATE INDEX IF NOT EXISTS idx_voci_codice ON voci_prezzo(codice);

CREATE TABLE IF NOT EXISTS computi (
    id         TEXT PRIMARY KEY,
    project_id TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
    titolo     TEXT NOT NULL,
    fase       TEXT,
    posizione  INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_computi_project ON computi(project_id);

CREATE TABLE IF NOT EXISTS righe_computo (
    id              TEXT PRIMARY KEY,
    computo_id      TEXT NOT NULL REFERENCES computi(id) ON DELETE CASCADE,
    codice          TEXT,
    descrizione     TEXT NOT NULL,
    um              TEXT,
    qty             REAL NOT NULL DEFAULT 0,
    prezzo_unitario REAL NOT NULL DEFAULT 0,
    voce_prezzo_id  TEXT,
    capitolo        TEXT,
    sicurezza       INTEGER NOT NULL DEFAULT 0,
    sic_voce        TEXT,
    incidenza_mdo   REAL NOT NULL DEFAULT 0,
    iva             REAL NOT NULL DEFAULT 22.0,
    posizione       INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_righe_computo ON righe_computo(computo_id);

CREATE TABLE IF NOT EXISTS qe_somme (
    id          TEXT PRIMARY KEY,
    project_id  TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
    descrizione TEXT NOT NULL,
    importo     REAL NOT NULL DEFAULT 0,
    posizione   INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_qe_somme_project ON qe_somme(project_id);

CREATE TABLE IF NOT EXISTS misure (
    id          TEXT PRIMARY KEY,
    riga_id     TEXT NOT NULL REFERENCES righe_computo(id) ON DELETE CASCADE,
    descrizione TEXT,
    parti       REAL,
    lung        REAL,
    larg        REAL,
    hpeso       REAL,
    negativo    INTEGER NOT NULL DEFAULT 0,
    posizione   INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_misure_riga ON misure(riga_id);

CREATE TABLE IF NOT EXISTS import_profiles (
    id         TEXT PRIMARY KEY,
    nome       TEXT NOT NULL,
    mapping    TEXT NOT NULL,
    created_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS app_meta (
    key   TEXT PRIMARY KEY,
    value TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS analisi (
    id                 TEXT PRIMARY KEY,
    nome               TEXT NOT NULL,
    um                 TEXT,
    note               TEXT,
    spese_generali_pct REAL NOT NULL DEFAULT 0,
    utile_pct          REAL NOT NULL DEFAULT 0,
    created_at         TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS analisi_componenti (
    id              TEXT PRIMARY KEY,
    analisi_id      TEXT NOT NULL REFERENCES analisi(id) ON DELETE CASCADE,
    tipo            TEXT NOT NULL DEFAULT 'materiale',
    descrizione     TEXT NOT NULL,
    um              TEXT,
    quantita        REAL NOT NULL DEFAULT 0,
    prezzo_unitario REAL NOT NULL DEFAULT 0,
    posizione       INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_componenti_analisi ON analisi_componenti(analisi_id);

CREATE TABLE IF NOT EXISTS relazioni (
    id         TEXT PRIMARY KEY,
    project_id TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
    titolo     TEXT NOT NULL,
    corpo      TEXT NOT NULL DEFAULT '',
    posizione  INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_relazioni_project ON relazioni(project_id);

CREATE TABLE IF NOT EXISTS sal (
    id         TEXT PRIMARY KEY,
    computo_id TEXT NOT NULL REFERENCES computi(id) ON DELETE CASCADE,
    numero     INTEGER NOT NULL,
    data       TEXT,
    note       TEXT,
    partite    INTEGER NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_sal_computo ON sal(computo_id);

CREATE TABLE IF NOT EXISTS sal_righe (
    id           TEXT PRIMARY KEY,
    sal_id       TEXT NOT NULL REFERENCES sal(id) ON DELETE CASCADE,
    riga_id      TEXT,
    codice       TEXT,
    descrizione  TEXT NOT NULL,
    um           TEXT,
    prezzo       REAL NOT NULL DEFAULT 0,
    qta_totale   REAL NOT NULL DEFAULT 0,
    qta_eseguita REAL NOT NULL DEFAULT 0,
    posizione    INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_sal_righe_sal ON sal_righe(sal_id);

-- The measurements book of the works: lines measured on site, dated, in the order they were
-- written (`numero`, `pagina`: given once, never renumbered); a statement sums those up to its
-- date. A line holds its factors or a quantity typed directly, never both.
CREATE TABLE IF NOT EXISTS libretto_misure (
    id               TEXT PRIMARY KEY,
    riga_id          TEXT NOT NULL REFERENCES righe_computo(id) ON DELETE CASCADE,
    data             TEXT NOT NULL,
    descrizione      TEXT,
    parti            REAL,
    lung             REAL,
    larg             REAL,
    hpeso            REAL,
    quantita_diretta REAL,
    negativo         INTEGER NOT NULL DEFAULT 0,
    assistente       TEXT,
    numero           INTEGER NOT NULL DEFAULT 0,
    pagina           INTEGER NOT NULL DEFAULT 1,
    created_at       TEXT NOT NULL
);
-- A statement sums a row's lines up to its day from this index alone: it holds every field of a
-- line's quantity and its page, so 100,000 lines are read without visiting the table.
CREATE INDEX IF NOT EXISTS idx_libretto_misure_somme ON libretto_misure(riga_id, data, parti, lung,
    larg, hpeso, quantita_diretta, negativo, pagina);

CREATE TABLE IF NOT EXISTS manutenzione_piani (
    project_id TEXT PRIMARY KEY REFERENCES projects(id) ON DELETE CASCADE,
    premessa   TEXT NOT NULL DEFAULT ''
);

CREATE TABLE IF NOT EXISTS manutenzione_schede (
    id              TEXT PRIMARY KEY,
    project_id      TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
    elemento        TEXT NOT NULL,
    descrizione     TEXT NOT NULL DEFAULT '',
    modalita_uso    TEXT NOT NULL DEFAULT '',
    anomalie        TEXT NOT NULL DEFAULT '',
    controlli       TEXT NOT NULL DEFAULT '',
    freq_controlli  TEXT NOT NULL DEFAULT '',
    interventi      TEXT NOT NULL DEFAULT '',
    freq_interventi TEXT NOT NULL DEFAULT '',
    posizione       INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_manutenzione_schede_project ON manutenzione_schede(project_id);

CREATE TABLE IF NOT EXISTS rubrica_anagrafiche (
    id         TEXT PRIMARY KEY,
    label      TEXT NOT NULL,
    client     TEXT,
    ente       TEXT,
    rup        TEXT,
    tecnico    TEXT,
    created_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS liste_economia (
    id         TEXT PRIMARY KEY,
    project_id TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
    titolo     TEXT NOT NULL,
    data       TEXT,
    posizione  INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_liste_economia_project ON liste_economia(project_id);

CREATE TABLE IF NOT EXISTS voci_economia (
    id          TEXT PRIMARY KEY,
    lista_id    TEXT NOT NULL REFERENCES liste_economia(id) ON DELETE CASCADE,
    tipo        TEXT NOT NULL DEFAULT 'manodopera',
    descrizione TEXT NOT NULL DEFAULT '',
    um          TEXT,
    qty         REAL NOT NULL DEFAULT 0,
    prezzo      REAL NOT NULL DEFAULT 0,
    posizione   INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_voci_economia_lista ON voci_economia(lista_id);

CREATE TABLE IF NOT EXISTS ferri_liste (
    id         TEXT PRIMARY KEY,
    project_id TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
    titolo     TEXT NOT NULL,
    posizione  INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_ferri_liste_project ON ferri_liste(project_id);

CREATE TABLE IF NOT EXISTS ferri_voci (
    id          TEXT PRIMARY KEY,
    lista_id    TEXT NOT NULL REFERENCES ferri_liste(id) ON DELETE CASCADE,
    tipo        TEXT NOT NULL DEFAULT 'ferro',
    descrizione TEXT NOT NULL DEFAULT '',
    numero      REAL NOT NULL DEFAULT 0,
    diametro    INTEGER NOT NULL DEFAULT 0,
    dim1        REAL NOT NULL DEFAULT 0,
    dim2        REAL NOT NULL DEFAULT 0,
    dim3        REAL NOT NULL DEFAULT 0,
    posizione   INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_ferri_voci_lista ON ferri_voci(lista_id);

CREATE TABLE IF NOT EXISTS dl_atti (
    id                  TEXT PRIMARY KEY,
    project_id          TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
    tipo                TEXT NOT NULL DEFAULT 'ordine_servizio',
    data                TEXT,
    oggetto             TEXT NOT NULL DEFAULT '',
    corpo               TEXT NOT NULL DEFAULT '',
    posizione           INTEGER NOT NULL DEFAULT 0,
    sosp_stato          TEXT NOT NULL DEFAULT '',
    sosp_consistenza    TEXT NOT NULL DEFAULT '',
    sin_denuncia        TEXT,
    sin_stato           TEXT NOT NULL DEFAULT '',
    sin_cause           TEXT NOT NULL DEFAULT '',
    sin_negligenza      TEXT NOT NULL DEFAULT '',
    sin_regole          TEXT NOT NULL DEFAULT '',
    sin_cautele         TEXT NOT NULL DEFAULT '',
    ris_stima           TEXT NOT NULL DEFAULT '',
    ris_addebiti        TEXT NOT NULL DEFAULT '',
    ris_documenti       TEXT NOT NULL DEFAULT '',
    ris_termine         TEXT,
    pro_giorni_chiesti  INTEGER NOT NULL DEFAULT 0,
    pro_giorni_concessi INTEGER NOT NULL DEFAULT 0,
    pro_determina       TEXT,
    pro_esito           TEXT NOT NULL DEFAULT '',
    ria_fatto           TEXT NOT NULL DEFAULT '',
    ria_ragioni         TEXT NOT NULL DEFAULT '',
    ria_atto            TEXT NOT NULL DEFAULT '',
    ria_maggiori_oneri  REAL NOT NULL DEFAULT 0,
    ria_danni           REAL NOT NULL DEFAULT 0,
    ria_altro           REAL NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_dl_atti_project ON dl_atti(project_id);

CREATE TABLE IF NOT EXISTS cronoprogrammi (
    computo_id     TEXT PRIMARY KEY REFERENCES computi(id) ON DELETE CASCADE,
    consegna       TEXT,
    tempo_utile_gg INTEGER NOT NULL DEFAULT 0,
    scala          TEXT NOT NULL DEFAULT 'auto'
);

CREATE TABLE IF NOT EXISTS crono_righe (
    riga_id     TEXT PRIMARY KEY REFERENCES righe_computo(id) ON DELETE CASCADE,
    computo_id  TEXT NOT NULL REFERENCES computi(id) ON DELETE CASCADE,
    durata_gg   INTEGER,
    inizio_tipo TEXT NOT NULL DEFAULT 'consegna',
    inizio_data TEXT,
    verso       TEXT,
    genere      TEXT,
    scarto_gg   INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_crono_righe ON crono_righe(computo_id);

CREATE TABLE IF NOT EXISTS indici_tol (
    mese     TEXT NOT NULL,
    tol      INTEGER NOT NULL,
    valore   REAL NOT NULL,
    base     TEXT NOT NULL DEFAULT '',
    preso_il TEXT NOT NULL,
    fonte    TEXT NOT NULL DEFAULT 'istat',
    PRIMARY KEY (mese, tol)
);
CREATE INDEX IF NOT EXISTS idx_indici_tol_mese ON indici_tol(mese);

CREATE TABLE IF NOT EXISTS giornale_giorni (
    id            TEXT PRIMARY KEY,
    project_id    TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
    data          TEXT NOT NULL,
    lavorazioni   TEXT NOT NULL DEFAULT '',
    operai        TEXT NOT NULL DEFAULT '',
    operai_n      INTEGER NOT NULL DEFAULT 0,
    attrezzatura  TEXT NOT NULL DEFAULT '',
    provviste     TEXT NOT NULL DEFAULT '',
    meteo         TEXT NOT NULL DEFAULT '',
    idrometriche  TEXT NOT NULL DEFAULT '',
    ordini        TEXT NOT NULL DEFAULT '',
    relazioni     TEXT NOT NULL DEFAULT '',
    verbali       TEXT NOT NULL DEFAULT '',
    contestazioni TEXT NOT NULL DEFAULT '',
    varianti      TEXT NOT NULL DEFAULT '',
    note          TEXT NOT NULL DEFAULT '',
    created_at    TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_giornale_project ON giornale_giorni(project_id, data);

CREATE TABLE IF NOT EXISTS certificati (
    id                  TEXT PRIMARY KEY,
    project_id          TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
    tipo                TEXT NOT NULL DEFAULT 'ultimazione',
    data                TEXT,
    contratto_estremi   TEXT NOT NULL DEFAULT '',
    data_consegna       TEXT,
    data_ultimazione    TEXT,
    giorni_contratto    INTEGER NOT NULL DEFAULT 0,
    giorni_proroga      INTEGER NOT NULL DEFAULT 0,
    giorni_sospensione  INTEGER NOT NULL DEFAULT 0,
    lavorazioni_residue TEXT NOT NULL DEFAULT '',
    termine_residue     TEXT,
    importo_contratto   REAL NOT NULL DEFAULT 0,
    importo_lavori      REAL NOT NULL DEFAULT 0,
    penale_importo      REAL NOT NULL DEFAULT 0,
    penale_mille        REAL NOT NULL DEFAULT 0,
    rata_saldo          REAL NOT NULL DEFAULT 0,
    presenti            TEXT NOT NULL DEFAULT '',
    note                TEXT NOT NULL DEFAULT '',
    created_at          TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_certificati_project ON certificati(project_id, tipo);

CREATE TABLE IF NOT EXISTS liste_settimanali (
    id          TEXT PRIMARY KEY,
    project_id  TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
    data_inizio TEXT NOT NULL,
    note        TEXT NOT NULL DEFAULT '',
    created_at  TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_liste_sett_project ON liste_settimanali(project_id, data_inizio);

CREATE TABLE IF NOT EXISTS liste_settimanali_righe (
    id         TEXT PRIMARY KEY,
    lista_id   TEXT NOT NULL REFERENCES liste_settimanali(id) ON DELETE CASCADE,
    tipo       TEXT NOT NULL DEFAULT 'operaio',
    nominativo TEXT NOT NULL DEFAULT '',
    qualifica  TEXT NOT NULL DEFAULT '',
    lavorazione TEXT NOT NULL DEFAULT '',
    um         TEXT NOT NULL DEFAULT '',
    g1         REAL NOT NULL DEFAULT 0,
    g2         REAL NOT NULL DEFAULT 0,
    g3         REAL NOT NULL DEFAULT 0,
    g4         REAL NOT NULL DEFAULT 0,
    g5         REAL NOT NULL DEFAULT 0,
    g6         REAL NOT NULL DEFAULT 0,
    g7         REAL NOT NULL DEFAULT 0,
    posizione  INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_liste_sett_righe ON liste_settimanali_righe(lista_id, posizione);

CREATE TABLE IF NOT EXISTS documenti_emessi (
    id         TEXT PRIMARY KEY,
    project_id TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
    computo_id TEXT,
    tipo       TEXT NOT NULL DEFAULT '',
    nome_file  TEXT NOT NULL DEFAULT '',
    sha256     TEXT NOT NULL,
    byte       INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL,
    sal_numero INTEGER,
    stampa     TEXT,
    sal_id     TEXT,
    dopo_copia TEXT
);
CREATE INDEX IF NOT EXISTS idx_documenti_emessi_project ON documenti_emessi(project_id, created_at);

CREATE TABLE IF NOT EXISTS pagamenti_emessi (
    id                 TEXT PRIMARY KEY,
    project_id         TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
    contratto_id       TEXT,
    sal_id             TEXT,
    sal_numero         INTEGER NOT NULL,
    sal_data           TEXT,
    privato            INTEGER NOT NULL DEFAULT 0,
    nome_file          TEXT NOT NULL DEFAULT '',
    emesso_il          TEXT NOT NULL,
    lavori             REAL NOT NULL DEFAULT 0,
    ribasso            REAL NOT NULL DEFAULT 0,
    maturato           REAL NOT NULL DEFAULT 0,
    ritenuta_pct       REAL NOT NULL DEFAULT 0,
    ritenute           REAL NOT NULL DEFAULT 0,
    netto              REAL NOT NULL DEFAULT 0,
    precedente         REAL NOT NULL DEFAULT 0,
    acconti_precedenti REAL NOT NULL DEFAULT 0,
    anticipazione      REAL NOT NULL DEFAULT 0,
    recupero           REAL NOT NULL DEFAULT 0,
    recuperato         REAL NOT NULL DEFAULT 0,
    residuo            REAL NOT NULL DEFAULT 0,
    sospeso            INTEGER NOT NULL DEFAULT 0,
    acconto            REAL NOT NULL DEFAULT 0
);
CREATE UNIQUE INDEX IF NOT EXISTS idx_pagamenti_emessi_sal ON pagamenti_emessi(sal_id);
CREATE INDEX IF NOT EXISTS idx_pagamenti_emessi_contratto ON pagamenti_emessi(contratto_id, sal_numero);

CREATE TABLE IF NOT EXISTS fatture (
    id          TEXT PRIMARY KEY,
    computo_id  TEXT NOT NULL REFERENCES computi(id) ON DELETE CASCADE,
    numero      TEXT NOT NULL DEFAULT '',
    data        TEXT,
    emittente   TEXT NOT NULL DEFAULT '',
    descrizione TEXT NOT NULL DEFAULT '',
    imponibile  REAL NOT NULL DEFAULT 0,
    iva         REAL NOT NULL DEFAULT 22,
    visto       INTEGER NOT NULL DEFAULT 0,
    data_visto  TEXT,
    note        TEXT NOT NULL DEFAULT '',
    posizione   INTEGER NOT NULL DEFAULT 0,
    created_at  TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_fatture_computo ON fatture(computo_id);

CREATE TABLE IF NOT EXISTS preventivi (
    id                   TEXT PRIMARY KEY,
    project_id           TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
    numero               TEXT,
    data                 TEXT,
    oggetto              TEXT NOT NULL DEFAULT '',
    cliente              TEXT NOT NULL DEFAULT '',
    premessa             TEXT NOT NULL DEFAULT '',
    sconto_pct           REAL NOT NULL DEFAULT 0,
    iva                  REAL NOT NULL DEFAULT 22.0,
    validita_giorni      INTEGER NOT NULL DEFAULT 30,
    condizioni_pagamento TEXT NOT NULL DEFAULT '',
    note                 TEXT NOT NULL DEFAULT '',
    posizione            INTEGER NOT NULL DEFAULT 0,
    created_at           TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_preventivi_project ON preventivi(project_id);

CREATE TABLE IF NOT EXISTS preventivo_voci (
    id            TEXT PRIMARY KEY,
    preventivo_id TEXT NOT NULL REFERENCES preventivi(id) ON DELETE CASCADE,
    codice        TEXT,
    descrizione   TEXT NOT NULL DEFAULT '',
    um            TEXT,
    qty           REAL NOT NULL DEFAULT 0,
    prezzo        REAL NOT NULL DEFAULT 0,
    posizione     INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_preventivo_voci_prev ON preventivo_voci(preventivo_id);

CREATE TABLE IF NOT EXISTS subappalti (
    id                TEXT PRIMARY KEY,
    project_id        TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
    subappaltatore    TEXT NOT NULL DEFAULT '',
    piccola_impresa   INTEGER NOT NULL DEFAULT 0,
    inadempimento     INTEGER NOT NULL DEFAULT 0,
    su_richiesta      INTEGER NOT NULL DEFAULT 0,
    contratto_estremi TEXT NOT NULL DEFAULT '',
    data_trasmissione TEXT,
    data_inizio       TEXT,
    autorizzazione    TEXT NOT NULL DEFAULT '',
    note              TEXT NOT NULL DEFAULT '',
    posizione         INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_subappalti_project ON subappalti(project_id);

CREATE TABLE IF NOT EXISTS subappalto_voci (
    id            TEXT PRIMARY KEY,
    subappalto_id TEXT NOT NULL REFERENCES subappalti(id) ON DELETE CASCADE,
    riga_id       TEXT NOT NULL REFERENCES righe_computo(id) ON DELETE CASCADE,
    quota_pct     REAL NOT NULL DEFAULT 100
);
CREATE INDEX IF NOT EXISTS idx_subappalto_voci ON subappalto_voci(subappalto_id);
CREATE INDEX IF NOT EXISTS idx_subappalto_voci_riga ON subappalto_voci(riga_id);

CREATE TABLE IF NOT EXISTS condominio_unita (
    id            TEXT PRIMARY KEY,
    project_id    TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
    nome          TEXT NOT NULL DEFAULT '',
    proprietario  TEXT NOT NULL DEFAULT '',
    millesimi     REAL NOT NULL DEFAULT 0,
    millesimi_uso REAL NOT NULL DEFAULT 0,
    altezza       REAL NOT NULL DEFAULT 0,
    posizione     INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_condominio_unita_project ON condominio_unita(project_id);
CREATE INDEX IF NOT EXISTS idx_condominio_unita_ordine ON condominio_unita(project_id, posizione);

CREATE TABLE IF NOT EXISTS riparti (
    id         TEXT PRIMARY KEY,
    project_id TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
    titolo     TEXT NOT NULL DEFAULT '',
    criterio   TEXT NOT NULL DEFAULT 'millesimi',
    computo_id TEXT,
    spesa      REAL NOT NULL DEFAULT 0,
    delibera   TEXT NOT NULL DEFAULT '',
    note       TEXT NOT NULL DEFAULT '',
    posizione  INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_riparti_project ON riparti(project_id);

CREATE TABLE IF NOT EXISTS riparto_unita (
    id            TEXT PRIMARY KEY,
    riparto_id    TEXT NOT NULL REFERENCES riparti(id) ON DELETE CASCADE,
    unita_id      TEXT NOT NULL REFERENCES condominio_unita(id) ON DELETE CASCADE,
    serve         INTEGER NOT NULL DEFAULT 1,
    uso_esclusivo INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_riparto_unita_rip ON riparto_unita(riparto_id);
CREATE UNIQUE INDEX IF NOT EXISTS idx_riparto_unita_coppia ON riparto_unita(riparto_id, unita_id);

CREATE TABLE IF NOT EXISTS psc (
    project_id   TEXT PRIMARY KEY REFERENCES projects(id) ON DELETE CASCADE,
    piu_imprese  INTEGER NOT NULL DEFAULT 0,
    costo_orario REAL NOT NULL DEFAULT 0,
    ore_giorno   REAL NOT NULL DEFAULT 8,
    note         TEXT NOT NULL DEFAULT ''
);

CREATE TABLE IF NOT EXISTS detrazione (
    project_id TEXT PRIMARY KEY REFERENCES projects(id) ON DELETE CASCADE,
    bonus      TEXT NOT NULL DEFAULT '',
    anno       INTEGER NOT NULL DEFAULT 0,
    aliquota   REAL NOT NULL DEFAULT 0,
    massimale  REAL NOT NULL DEFAULT 0,
    rate       INTEGER NOT NULL DEFAULT 10,
    con_iva    INTEGER NOT NULL DEFAULT 1,
    tecnico    TEXT NOT NULL DEFAULT '',
    albo       TEXT NOT NULL DEFAULT '',
    note       TEXT NOT NULL DEFAULT ''
);

CREATE TABLE IF NOT EXISTS allegati (
    id         TEXT PRIMARY KEY,
    project_id TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
    nome       TEXT NOT NULL,
    file       TEXT NOT NULL,
    dimensione INTEGER NOT NULL DEFAULT 0,
    categoria  TEXT NOT NULL DEFAULT '',
    note       TEXT NOT NULL DEFAULT '',
    posizione  INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_allegati_project ON allegati(project_id);
)SQL";

}  // namespace

std::string_view schema_script() {
    return kScript;
}

Status run_schema_script(sqlite3* conn) {
    return exec(conn, kScript);
}

}  // namespace db
