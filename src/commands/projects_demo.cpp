/*
 * Fills the database with a worked example: a project with bills, measurements, a progress
 * statement, a variant, site documents, a quote and an attachment, plus an analysis, a price list
 * and address-book entries that stand on their own. `create_demo_data` makes the ids of the
 * project and its two bills, then runs the step functions in order inside one transaction under
 * the `Db` lock. The order matters, since later steps read what earlier ones wrote: the progress
 * statement and the variant both copy quantities that the recalculation has just set. A failing
 * step returns before the commit. The attachment's file on disk is the one effect outside the
 * transaction.
 */
#include "commands/projects_demo.h"

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "backup/allegati_files.h"
#include "backup/content_folders.h"
#include "commands/computi_copia.h"
#include "commands/projects.h"
#include "db/db.h"
#include "db/load.h"
#include "db/transaction.h"
#include "db/uuid.h"
#include "export/documento.h"
#include "files/output_file.h"
#include "importi/importi.h"
#include "ipc/app.h"

namespace {

// An SQL expression, to be spliced into the statement text. Bound as a parameter it would be
// stored as this literal text instead of being evaluated.
constexpr const char* kNow = "strftime('%Y-%m-%dT%H:%M:%SZ','now')";

// Runs one statement with its parameters bound as ?1, ?2, ...
Status run(sqlite3* conn, const std::string& sql, std::initializer_list<db::Param> params) {
    // The statement is prepared anew at each call, which keeps the callers to one line per row.
    // The span points into the array behind the caller's braces, which lives until the caller's
    // whole expression ends and so outlasts the binding.
    db::Statement stmt = TRY(db::Statement::prepare(conn, sql));
    TRY(db::bind_params(stmt, std::span<const db::Param>(params.begin(), params.size())));
    return stmt.run();
}

// The two pieces must supply the commas and brackets around the timestamp: "VALUES (?1," and ")"
// give "VALUES (?1,strftime(...))". Both go into the SQL as they are, so they must be fixed text;
// values belong in the parameters.
std::string now_sql(const std::string& before, const std::string& after) {
    return before + kNow + after;
}

// One row of a bill. A `qty` of 0 marks a row whose quantity comes from measurement lines; the
// others keep the number given here.
struct DemoRiga {
    int computo;  // 0: A, 1: B
    const char* capitolo;
    const char* codice;
    const char* descrizione;
    const char* um;
    double qty;
    double prezzo;
    int sicurezza;
};

// The order is part of the data: `kMisure` refers to these rows by index, and it also gives their
// positions. The codes are matched as well, by the labour-share updates and by the variant's CASE.
// A row inserted in the middle or a code that is changed needs those places changed too.
constexpr DemoRiga kRighe[] = {
    {0, "1 - Demolizioni", "01.A02.010", "Demolizione di tramezzi in laterizio forato", "m²", 45,
     12.5, 0},
    {0, "1 - Demolizioni", "01.A02.020", "Rimozione di pavimento esistente compreso il sottofondo",
     "m²", 0, 9.8, 0},
    {0, "2 - Murature", "02.B05.110", "Muratura in mattoni semipieni con malta bastarda", "m²", 0,
     48, 0},
    {0, "3 - Sicurezza", "SIC.01", "Ponteggio di facciata e DPI di cantiere", "a corpo", 1, 1800,
     1},
    {1, "4 - Elettrico", "IM.04.010", "Punto luce/presa sotto traccia", "cad", 24, 78, 0},
};

struct DemoMisura {
    int riga;  // index into kRighe
    const char* descrizione;
    double parti, lung, larg;
};

// Rows 1 and 2 of `kRighe` are the ones with quantity 0. Multiplied out, the lines of row 1 are
// 5.2 × 4.1 = 21.32 and 3.5 × 3.0 = 10.5, together 31.82; those of row 2 are 10.8 and 2 × 1.8 ×
// 2.7 = 9.72, together 20.52.
constexpr DemoMisura kMisure[] = {
    {1, "soggiorno", 1, 5.2, 4.1},
    {1, "cucina", 1, 3.5, 3.0},
    {2, "parete divisoria", 1, 4.0, 2.7},
    {2, "parete bagno", 2, 1.8, 2.7},
};

// Steps 1 to 4: the project, its two bills, their rows and the measurement lines.
Status insert_project_and_bills(sqlite3* conn, const std::string& p, const std::string& a,
                                const std::string& b) {
    // Parents go in before children, as foreign keys require where they are enforced: project,
    // bills, rows, lines. The second piece of text adds the second timestamp; SQLite keeps 'now'
    // fixed within one step of a statement, so `created_at` and `updated_at` come out equal.
    TRY(run(conn,
            now_sql("INSERT INTO projects (id, name, client, location, iva_default, status, "
                    "archived, ente, oggetto, cup, cig, rup, tecnico, created_at, updated_at) "
                    "VALUES (?1,?2,?3,?4,22,'in_corso',0,?5,?6,?7,?8,?9,?10,",
                    ", " + std::string(kNow) + ")"),
            {p, "Esempio — Ristrutturazione Via Roma 12", "Condominio Via Roma 12", "Milano (MI)",
             "Comune di Milano — Settore Lavori Pubblici",
             "Lavori di ristrutturazione dell'unità immobiliare di Via Roma 12 — opere edili e "
             "impianti",
             "F89D2100028001", "Z383D16CEA", "Arch. Nello Carbisi", "Geom. Tito Ormelli"}));
    const char* insert_computo =
        "INSERT INTO computi (id, project_id, titolo, posizione) VALUES (?1,?2,?3,?4)";
    TRY(run(conn, insert_computo, {a, p, "Opere edili", 0}));
    TRY(run(conn, insert_computo, {b, p, "Impianti", 1}));

    // Holds the generated ids in the order of `kRighe`, which is how the index in a `DemoMisura`
    // finds the id of its row.
    std::vector<std::string> righe;
    // The first bill's rows get 0 to 3 and the second bill's only row gets 4. The gap at the start
    // of the second bill does no harm, as positions serve for ordering.
    int posizione = 0;  // one counter across both bills
    for (const DemoRiga& r : kRighe) {
        righe.push_back(db::new_uuid_v4());
        TRY(run(conn,
                "INSERT INTO righe_computo (id, computo_id, codice, descrizione, um, qty, "
                "prezzo_unitario, capitolo, sicurezza, posizione) "
                "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10)",
                {righe.back(), r.computo == 0 ? a : b, r.codice, r.descrizione, r.um, r.qty,
                 r.prezzo, r.capitolo, r.sicurezza, posizione++}));
    }
    int posizione_misura = 0;  // one counter across both rows
    // `at` checks the index, so a line pointing past the end of `kRighe` throws instead of reading
    // a stray id. `hpeso` is NULL because these lines have only two dimensions.
    for (const DemoMisura& m : kMisure)
        TRY(run(conn,
                "INSERT INTO misure (id, riga_id, descrizione, parti, lung, larg, hpeso, "
                "negativo, posizione) VALUES (?1,?2,?3,?4,?5,?6,NULL,0,?7)",
                {db::new_uuid_v4(), righe.at(static_cast<std::size_t>(m.riga)), m.descrizione,
                 m.parti, m.lung, m.larg, posizione_misura++}));
    return {};
}

// Step 5: the measured rows take the sum of their lines.
Status recalc_measured_rows(sqlite3* conn, const std::string& p) {
    // The joins start from the measurement lines, so rows without any are not selected and keep
    // their typed quantities of 45, 1 and 24. DISTINCT is needed because each measured row has two
    // lines and would otherwise be recalculated twice.
    db::Statement stmt = TRY(db::Statement::prepare(
        conn,
        "SELECT DISTINCT m.riga_id FROM misure m JOIN righe_computo r ON r.id=m.riga_id JOIN "
        "computi c ON c.id=r.computo_id WHERE c.project_id=?1"));
    // The ids are collected in full before the first recalculation, so no row is changed while the
    // SELECT that found it is still being stepped.
    const std::vector<std::string> ids =
        TRY(db::query_all(stmt, {p}, [](const db::Row& row) { return db::get_text(row, 0); }));
    for (const std::string& id : ids) TRY(recalc_qty_riga(conn, id));
    return {};
}

// Steps 6 and 7: an analysis and a price list, which belong to no project; the list is linked.
Status insert_analisi_and_prezzario(sqlite3* conn, const std::string& p) {
    // Nothing here looks for an earlier example: each run inserts an analysis and a price list of
    // its own under fresh ids.
    const std::string analisi = db::new_uuid_v4();
    TRY(run(conn,
            now_sql("INSERT INTO analisi (id, nome, um, note, spese_generali_pct, utile_pct, "
                    "created_at) VALUES (?1,?2,?3,NULL,15,10,",
                    ")"),
            {analisi, "Intonaco civile a calce", "m²"}));
    struct Componente {
        const char* tipo;
        const char* descrizione;
        const char* um;
        double quantita, prezzo;
    };
    // Quantities are per square metre of plaster. They multiply out to 12 × 0.35 = 4.20, 0.45 ×
    // 28.5 = 12.825 and 0.1 × 6 = 0.60, so 17.625 before the 15 % overheads and 10 % profit set on
    // the analysis.
    const Componente componenti[] = {
        {"materiale", "Calce idraulica naturale", "kg", 12, 0.35},
        {"manodopera", "Operaio specializzato", "h", 0.45, 28.5},
        {"nolo", "Betoniera / attrezzatura", "h", 0.1, 6},
    };
    int posizione = 0;
    for (const Componente& c : componenti)
        TRY(run(conn,
                "INSERT INTO analisi_componenti (id, analisi_id, tipo, descrizione, um, "
                "quantita, prezzo_unitario, posizione) VALUES (?1,?2,?3,?4,?5,?6,?7,?8)",
                {db::new_uuid_v4(), analisi, c.tipo, c.descrizione, c.um, c.quantita, c.prezzo,
                 posizione++}));

    // The list is inserted before its items and before the link to the project, since both refer
    // to its id.
    const std::string prezzario = db::new_uuid_v4();
    TRY(run(conn,
            now_sql("INSERT INTO prezzari (id, nome, fonte, anno, valuta, created_at) "
                    "VALUES (?1,?2,?3,2026,'EUR',",
                    ")"),
            {prezzario, "Prezzario Demo", "Tarvomelin"}));
    struct Voce {
        const char* codice;
        const char* descrizione;
        const char* um;
        double prezzo;
    };
    // Three of the items repeat a code and price of `kRighe` (12.5, 48 and 78), so that the bills
    // look as if drawn from this list. The plaster item, 18.9, is the one the variant adds. The
    // copies are independent texts: a price changed here has to be changed there by hand.
    const Voce voci[] = {
        {"01.A02.010", "Demolizione di tramezzi in laterizio forato", "m²", 12.5},
        {"02.B05.110", "Muratura in mattoni semipieni con malta bastarda", "m²", 48},
        {"03.C10.005", "Intonaco civile a calce su pareti interne", "m²", 18.9},
        {"04.D20.010", "Tinteggiatura con pittura traspirante, due mani", "m²", 7.4},
        {"IM.04.010", "Punto luce/presa sotto traccia completo", "cad", 78},
    };
    for (const Voce& v : voci)
        TRY(run(conn,
                "INSERT INTO voci_prezzo (id, prezzario_id, codice, descrizione, um, prezzo) "
                "VALUES (?1,?2,?3,?4,?5,?6)",
                {db::new_uuid_v4(), prezzario, v.codice, v.descrizione, v.um, v.prezzo}));
    // OR IGNORE makes a link that already exists count as success. It does not cover foreign keys:
    // where they are enforced, a project or list that does not exist still fails the step.
    return run(conn,
               "INSERT OR IGNORE INTO project_prezzari (project_id, prezzario_id) VALUES (?1,?2)",
               {p, prezzario});
}

// Steps 8 to 11: the first report, the maintenance plan, the additional sums, labour shares.
Status insert_documents(sqlite3* conn, const std::string& p, const std::string& a,
                        const std::string& b) {
    // Takes position 0; `insert_relazione_terre` adds the second report at position 1.
    TRY(run(conn,
            "INSERT INTO relazioni (id, project_id, titolo, corpo, posizione) "
            "VALUES (?1,?2,?3,?4,0)",
            {db::new_uuid_v4(), p, "Relazione tecnica generale",
             "Il presente intervento riguarda la ristrutturazione dell'unità immobiliare sita in "
             "Via Roma 12.\n\n"
             "Le opere comprendono demolizioni, nuove murature divisorie, rifacimento degli "
             "impianti e delle finiture, nel rispetto delle norme vigenti in materia di sicurezza "
             "(D.Lgs. 81/2008) e di efficienza energetica.\n\n"
             "Le quantità sono desunte dal rilievo e riportate nel computo metrico estimativo "
             "allegato."}));
    // The conflict clause allows one plan per project: if the project already has a row, its
    // introduction is replaced instead of the insert failing.
    TRY(run(conn,
            "INSERT INTO manutenzione_piani (project_id, premessa) VALUES (?1,?2) "
            "ON CONFLICT(project_id) DO UPDATE SET premessa=excluded.premessa",
            {p,
             "Il presente piano individua le attività di manutenzione necessarie a mantenere "
             "nel tempo la funzionalità e il valore dell'opera, con i relativi controlli e "
             "frequenze."}));
    TRY(run(
        conn,
        "INSERT INTO manutenzione_schede (id, project_id, elemento, descrizione, "
        "modalita_uso, anomalie, controlli, freq_controlli, interventi, freq_interventi, "
        "posizione) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,0)",
        {db::new_uuid_v4(), p, "Pareti e finiture interne",
         "Tramezzature in laterizio intonacate e tinteggiate.",
         "Evitare carichi appesi superiori a quelli ammessi; mantenere una corretta "
         "ventilazione dei locali.",
         "Fessurazioni; macchie di umidità; distacchi di intonaco.",
         "Controllo a vista dello stato delle superfici e delle eventuali lesioni.", "12 mesi",
         "Ripresa locale di intonaco e tinteggiatura nelle zone degradate.", "quando necessario"}));
    struct Somma {
        const char* descrizione;
        double importo;
    };
    const Somma somme[] = {{"Spese tecniche di progettazione e DL", 4800},
                           {"Imprevisti (5%)", 1200},
                           {"Oneri di conferimento a discarica", 650}};
    int posizione = 0;
    for (const Somma& s : somme)
        TRY(run(conn,
                "INSERT INTO qe_somme (id, project_id, descrizione, importo, posizione) "
                "VALUES (?1,?2,?3,?4,?5)",
                {db::new_uuid_v4(), p, s.descrizione, s.importo, posizione++}));
    // The rows are found by bill and code, because their ids stayed inside
    // `insert_project_and_bills`. The number of rows changed is not checked: if the code in
    // `kRighe` were edited and not here, this would succeed without setting anything.
    TRY(run(conn,
            "UPDATE righe_computo SET incidenza_mdo=42 WHERE computo_id=?1 AND "
            "codice='01.A02.010'",
            {a}));
    return run(conn,
               "UPDATE righe_computo SET incidenza_mdo=55 WHERE computo_id=?1 AND "
               "codice='IM.04.010'",
               {b});
}

// Steps 12 and 13: the first progress statement, all of the first row and half of the rest.
Status insert_sal(sqlite3* conn, const std::string& a) {
    // Has to run after `recalc_measured_rows`: it copies the quantities of the bill, and before
    // the recalculation the measured rows still hold 0. The date is counted back from the day of
    // the run, so the example looks recent whenever it is created.
    const std::string sal = db::new_uuid_v4();
    TRY(run(conn,
            now_sql("INSERT INTO sal (id, computo_id, numero, data, note, created_at) "
                    "VALUES (?1,?2,1,date('now','-14 days'),?3,",
                    ")"),
            {sal, a, "Primo stato di avanzamento — opere al rustico"}));
    db::Statement select = TRY(db::Statement::prepare(
        conn,
        "SELECT id, codice, descrizione, um, prezzo_unitario, qty, posizione\n"
        "             FROM righe_computo WHERE computo_id=?1 ORDER BY posizione"));
    std::vector<RigaPerSal> righe;
    {
        // The rows are read into `righe` completely and the cursor goes out of scope with this
        // block, before the inserts below begin.
        db::Rows rows = TRY(db::bind_one_param(select, a));
        righe = TRY(load_righe_per_sal(rows));
    }
    for (std::size_t k = 0; k < righe.size(); ++k) {
        const RigaPerSal& r = righe[k];
        // `k` follows the ORDER BY, so index 0 is the row with the lowest position: its 45 m²
        // count as fully done. For the others half is entered, for example 0.5 of the single
        // lump-sum scaffolding item.
        const double eseguita = k == 0 ? r.qty : calc_importo(r.qty, 0.5);
        // The statement gets its own copy of code, description, unit, price and total quantity
        // beside the link to the row, so it does not depend on the bill for what it shows.
        TRY(run(conn,
                "INSERT INTO sal_righe (id, sal_id, riga_id, codice, descrizione, um, prezzo, "
                "qta_totale, qta_eseguita, posizione) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10)",
                {db::new_uuid_v4(), sal, r.id, r.codice, r.descrizione, r.um, r.prezzo_unitario,
                 r.qty, eseguita, r.posizione}));
    }
    return {};
}

// Step 14: the variant bill, kept out of the quadro economico.
Status insert_variante(sqlite3* conn, const std::string& p, const std::string& a) {
    // Position 2 places the variant after the two bills, which have 0 and 1.
    const std::string v = db::new_uuid_v4();
    TRY(run(conn,
            "INSERT INTO computi (id, project_id, titolo, posizione, nel_qe) "
            "VALUES (?1,?2,?3,2,0)",
            {v, p, "Opere edili — Variante"}));
    // One statement copies all the rows, so the ids must be made in SQL: 16 random bytes per row,
    // written as 32 hex digits without dashes. The demolition row goes from 45 to 53, the others
    // keep their quantity. Measurement lines are not copied, so the measured rows arrive as plain
    // numbers, which is why the recalculation must have run before. Columns not listed, such as
    // `incidenza_mdo`, take their defaults.
    TRY(run(conn,
            "INSERT INTO righe_computo (id, computo_id, codice, descrizione, um, qty, "
            "prezzo_unitario, capitolo, sicurezza, posizione) "
            "SELECT lower(hex(randomblob(16))), ?1, codice, descrizione, um, "
            "CASE WHEN codice='01.A02.010' THEN qty + 8.0 ELSE qty END, prezzo_unitario, "
            "capitolo, sicurezza, posizione FROM righe_computo WHERE computo_id=?2",
            {v, a}));
    // The work added by the variant: 26.5 × 18.90 = 500.85. Position 99 keeps it behind the copied
    // rows, which have 0 to 3.
    return run(conn,
               "INSERT INTO righe_computo (id, computo_id, codice, descrizione, um, qty, "
               "prezzo_unitario, capitolo, sicurezza, posizione) "
               "VALUES (?1,?2,?3,?4,?5,26.5,18.90,?6,0,99)",
               {db::new_uuid_v4(), v, "03.C10.005", "Intonaco civile a calce su pareti interne",
                "m²", "2 - Murature"});
}

// Steps 15 to 17: works-direction acts, a day-work list, a reinforcement list.
Status insert_cantiere(sqlite3* conn, const std::string& p) {
    // `offset` is an SQLite date modifier. It is bound as ?4 inside `date('now', ?4)`, so both
    // acts share one SQL text while their dates lie 30 and 7 days back.
    struct Atto {
        const char* tipo;
        const char* offset;
        const char* oggetto;
        const char* corpo;
    };
    const Atto atti[] = {
        {"verbale", "-30 days", "Verbale di consegna dei lavori",
         "L'anno duemilaventisei, il giorno indicato, il sottoscritto direttore dei lavori, alla "
         "presenza dell'impresa esecutrice, consegna i lavori in oggetto.\n\n"
         "L'impresa dichiara di accettare la consegna senza riserve e si impegna a iniziare i "
         "lavori entro 10 giorni."},
        {"ordine_servizio", "-7 days",
         "Ordine di servizio n. 1 — Sospensione parziale per rinvenimento impianti non censiti",
         "Si ordina all'impresa di sospendere le demolizioni sulla parete di spina fino a verifica "
         "degli impianti rinvenuti, proseguendo nel frattempo le lavorazioni sulle restanti "
         "aree.\n\n"
         "La presente sospensione parziale non costituisce titolo per proroghe se non nei limiti "
         "di legge."},
    };
    int posizione = 0;
    for (const Atto& atto : atti)
        TRY(run(
            conn,
            "INSERT INTO dl_atti (id, project_id, tipo, data, oggetto, corpo, posizione) "
            "VALUES (?1,?2,?3,date('now', ?4),?5,?6,?7)",
            {db::new_uuid_v4(), p, atto.tipo, atto.offset, atto.oggetto, atto.corpo, posizione++}));

    // Kept in a variable because the items below need it as their `lista_id`; the list must be in
    // the table before them.
    const std::string lista = db::new_uuid_v4();
    TRY(run(conn,
            "INSERT INTO liste_economia (id, project_id, titolo, data, posizione) "
            "VALUES (?1,?2,?3,date('now','-3 days'),0)",
            {lista, p, "Assistenze murarie di febbraio"}));
    struct VoceEconomia {
        const char* tipo;
        const char* descrizione;
        const char* um;
        double qty, prezzo;
    };
    // The items multiply out to 16 × 26 = 416, 6 × 4.5 = 27 and 12 × 7.8 = 93.60, together 536.60.
    const VoceEconomia voci[] = {
        {"manodopera", "Operaio qualificato — assistenza impiantisti", "h", 16, 26},
        {"nolo", "Martello demolitore elettrico", "h", 6, 4.5},
        {"materiale", "Malta premiscelata per ripristini", "sacco", 12, 7.8},
    };
    // The counter is shared by the three groups of this function and must start again at 0 for
    // each, or the items would carry on from the acts' positions.
    posizione = 0;
    for (const VoceEconomia& v : voci)
        TRY(run(
            conn,
            "INSERT INTO voci_economia (id, lista_id, tipo, descrizione, um, qty, prezzo, "
            "posizione) VALUES (?1,?2,?3,?4,?5,?6,?7,?8)",
            {db::new_uuid_v4(), lista, v.tipo, v.descrizione, v.um, v.qty, v.prezzo, posizione++}));

    const std::string ferri = db::new_uuid_v4();
    TRY(run(conn, "INSERT INTO ferri_liste (id, project_id, titolo, posizione) VALUES (?1,?2,?3,0)",
            {ferri, p, "Trave T1 — cerchiatura apertura"}));
    // One shape for two kinds of item, told apart by `tipo`. A "ferro" has a diameter and only
    // `dim1`; a "volume" has diameter 0 and uses all three dimensions. What does not apply is 0,
    // not NULL.
    struct Ferro {
        const char* tipo;
        const char* descrizione;
        double numero;
        int diametro;
        double dim1, dim2, dim3;
    };
    // The bars come to 4 × 3.2 = 12.8 and 22 × 1.1 = 24.2 of length, the concrete to 3.0 × 0.3 ×
    // 0.35 = 0.315.
    const Ferro ferri_voci[] = {
        {"ferro", "Correnti longitudinali", 4, 16, 3.2, 0, 0},
        {"ferro", "Staffe", 22, 8, 1.1, 0, 0},
        {"volume", "Getto in cls C25/30", 1, 0, 3.0, 0.3, 0.35},
    };
    posizione = 0;
    for (const Ferro& f : ferri_voci)
        TRY(run(conn,
                "INSERT INTO ferri_voci (id, lista_id, tipo, descrizione, numero, diametro, "
                "dim1, dim2, dim3, posizione) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10)",
                {db::new_uuid_v4(), ferri, f.tipo, f.descrizione, f.numero, f.diametro, f.dim1,
                 f.dim2, f.dim3, posizione++}));
    return {};
}

// Steps 18 and 19: a quote with its items, two address-book entries.
Status insert_preventivo_and_rubrica(sqlite3* conn, const std::string& p) {
    // The literals in the VALUES line up with the columns by place: 5 is the discount, 10 the VAT
    // rate, 30 the days of validity, and the 0 after ?8 the position. A column added to the list
    // needs its value at the same place.
    const std::string preventivo = db::new_uuid_v4();
    TRY(run(conn,
            now_sql("INSERT INTO preventivi (id, project_id, numero, data, oggetto, cliente, "
                    "premessa, sconto_pct, iva, validita_giorni, condizioni_pagamento, note, "
                    "posizione, created_at) VALUES (?1,?2,?3,date('now','-10 days'),?4,?5,?6,5,"
                    "10,30,?7,?8,0,",
                    ")"),
            {preventivo, p, "2026-014", "Opere edili e impianti — Via Roma 12",
             "Condominio Via Roma 12 — Milano",
             "A seguito del sopralluogo effettuato, siamo a sottoporVi la nostra migliore offerta "
             "per le opere in oggetto.",
             "30% all'ordine, 40% a metà lavori, saldo a fine lavori.",
             "Esclusi: opere da fabbro, pratiche edilizie, occupazione suolo pubblico."}));
    // The code is optional because the final cleaning item has none; as an empty optional it is
    // kept apart from an empty text.
    struct Voce {
        std::optional<std::string> codice;
        const char* descrizione;
        const char* um;
        double qty, prezzo;
    };
    // The items come to 562.50, 984, 1872 and 480, together 3898.50 before the 5 % discount. The
    // masonry is typed as 20.5, a rounded figure, and is not linked to the bill's measured 20.52.
    const Voce voci[] = {
        {"01.A02.010", "Demolizione di tramezzi in laterizio forato", "m²", 45, 12.5},
        {"02.B05.110", "Muratura in mattoni semipieni con malta bastarda", "m²", 20.5, 48},
        {"IM.04.010", "Punto luce/presa sotto traccia completo", "cad", 24, 78},
        {std::nullopt, "Pulizia finale di cantiere e smaltimenti", "a corpo", 1, 480},
    };
    int posizione = 0;
    for (const Voce& v : voci)
        TRY(run(conn,
                "INSERT INTO preventivo_voci (id, preventivo_id, codice, descrizione, um, qty, "
                "prezzo, posizione) VALUES (?1,?2,?3,?4,?5,?6,?7,?8)",
                {db::new_uuid_v4(), preventivo, v.codice, v.descrizione, v.um, v.qty, v.prezzo,
                 posizione++}));

    // Built once and run twice. The entries have no project id, so they belong to the address book
    // as a whole, and each run adds its own pair. The first fills the public body and leaves the
    // client empty, the second does the reverse.
    const std::string insert_rubrica = now_sql(
        "INSERT INTO rubrica_anagrafiche (id, label, client, ente, rup, tecnico, created_at) "
        "VALUES (?1,?2,?3,?4,?5,?6,",
        ")");
    TRY(run(conn, insert_rubrica,
            {db::new_uuid_v4(), "Comune di Milano — LLPP", std::nullopt,
             "Comune di Milano — Settore Lavori Pubblici", "Arch. Nello Carbisi",
             "Geom. Tito Ormelli"}));
    return run(
        conn, insert_rubrica,
        {db::new_uuid_v4(), "Condominio Via Roma 12", "Condominio Via Roma 12 — Amm. Ivana Lodetti",
         std::nullopt, std::nullopt, "Geom. Tito Ormelli"});
}

// Step 20: the technical sheet, stored by content. Only a file that is really in the folder
// gets its row: an attachment that cannot be opened is worse than none.
Status insert_allegato(const App& app, sqlite3* conn, const std::string& p) {
    // Without an attachments folder the step reports success and adds nothing, so the rest of the
    // example is still created.
    auto folder = allegati_dir(app);
    if (!folder) return {};
    const std::string_view content = demo_scheda_tecnica();
    // The name is the hash of the content, so the same text always has the same name. A second run
    // finds the file already there and shares it instead of writing another.
    const std::string name = sha256_hex(content) + ".txt";
    const std::filesystem::path file = *folder / name;
    // The result of the write is dropped because the test on the next line decides: what counts is
    // whether the file is there, whoever wrote it. The file is not part of the transaction and
    // stays on disk if a later step fails; the next run then picks it up by name.
    if (!path_exists(file)) (void)write_output_file(file, content);
    if (!path_exists(file)) return {};
    // The row keeps two names: the readable one for the user and the hashed one for finding the
    // file. The size is in bytes, which for this UTF-8 text is more than its number of characters.
    return run(conn,
               now_sql("INSERT INTO allegati (id, project_id, nome, file, dimensione, categoria, "
                       "note, posizione, created_at) VALUES (?1,?2,?3,?4,?5,?6,?7,0,",
                       ")"),
               {db::new_uuid_v4(), p, "Scheda tecnica pittura.txt", name,
                static_cast<std::int64_t>(content.size()), "Schede tecniche",
                "Ricevuta dal fornitore il 3/02"});
}

// Step 21: the second report.
Status insert_relazione_terre(sqlite3* conn, const std::string& p) {
    // Position 1 puts it after the general report, which `insert_documents` stored at 0.
    return run(conn,
               "INSERT INTO relazioni (id, project_id, titolo, corpo, posizione) "
               "VALUES (?1,?2,?3,?4,1)",
               {db::new_uuid_v4(), p, "Relazione sulla gestione delle terre e rocce da scavo",
                "I materiali provenienti dalle demolizioni saranno conferiti a impianto "
                "autorizzato, con formulario di identificazione.\n\n"
                "Non sono previsti scavi: la presente relazione documenta la sola gestione dei "
                "rifiuti da demolizione (CER 17.01.07)."});
}

}  // namespace

// The view points to a string literal and stays valid for the whole run of the program. Changing a
// single byte changes the hash, and with it the file name that `insert_allegato` uses.
std::string_view demo_scheda_tecnica() {
    return "SCHEDA TECNICA — Pittura traspirante per interni\n"
           "\n"
           "Resa: 8-10 m²/l per mano.\n"
           "Diluizione: 20-30% prima mano, 15% seconda.\n"
           "Essiccazione: 4 ore al tatto, sovraverniciabile dopo 12.\n"
           "\n"
           "(Documento di esempio allegato al progetto dimostrativo.)\n";
}

// Each run creates a new project, as all the ids are fresh. `tx` is declared after `lock` and is
// therefore destroyed first, so on an early return the transaction ends while the lock is still
// held.
Result<Project> create_demo_data(App& app) {
    DbLock lock(expect_db(app));
    sqlite3* conn = lock.conn();
    const std::string p = db::new_uuid_v4();
    const std::string a = db::new_uuid_v4();
    const std::string b = db::new_uuid_v4();
    db::Transaction tx = TRY(db::Transaction::begin(lock));
    TRY(insert_project_and_bills(conn, p, a, b));
    // Must stay between the insertion of the lines and the steps that copy quantities,
    // `insert_sal` and `insert_variante`; placed later, both would take over zeros for the two
    // measured rows.
    TRY(recalc_measured_rows(conn, p));
    TRY(insert_analisi_and_prezzario(conn, p));
    TRY(insert_documents(conn, p, a, b));
    TRY(insert_sal(conn, a));
    TRY(insert_variante(conn, p, a));
    TRY(insert_cantiere(conn, p));
    TRY(insert_preventivo_and_rubrica(conn, p));
    TRY(insert_allegato(app, conn, p));
    TRY(insert_relazione_terre(conn, p));
    TRY(tx.commit());
    // Read after the commit but under the same lock, so the answer is the project as stored. If
    // this read fails, the error is returned although the data has been saved.
    return load_project(conn, p);
}

// Takes no arguments. The lock is released when `create_demo_data` returns, before the reply is
// written.
Result<JsonOut> cmd_create_demo_data(CommandContext& ctx) {
    return respond_project(create_demo_data(ctx.app));
}
