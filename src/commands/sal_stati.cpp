#include "commands/sal_stati.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "commands/libretto_misure.h"
#include "conti/catena.h"
#include "conti/contratto.h"
#include "conti/dati_registro.h"
#include "conti/libretto_misure.h"
#include "conti/pagamenti.h"
#include "db/genitori.h"
#include "db/load.h"
#include "db/readers.h"
#include "db/transaction.h"
#include "db/uuid.h"
#include "export/guardia_emessi.h"
#include "export/numeri.h"
#include "export/registro_emessi.h"
#include "importi/importi.h"
#include "ipc/app.h"
#include "ipc/args.h"
#include "ipc/regole_campi.h"
#include "ipc/rifiuti.h"
#include "text/citazione.h"
#include "text/iso_date.h"

namespace {

constexpr const char* kQuantitaNegativa = "la quantità contabilizzata non può essere negativa";
constexpr const char* kPercentualeNegativa = "la percentuale eseguita non può essere negativa";
constexpr const char* kPercentualeSoloCorpo =
    "la percentuale eseguita si indica solo per le righe di un computo a corpo";
constexpr const char* kFuoriFinestra =
    "la sospensione del recupero dell'anticipazione è ammessa solo fino al 31 dicembre 2026 "
    "(art. 1-bis del D.L. 107/2026, L. 152/2026): questo stato di avanzamento è successivo";
constexpr const char* kPnrr =
    "la sospensione del recupero dell'anticipazione non è ammessa per gli interventi finanziati "
    "con risorse PNRR (art. 1-bis del D.L. 107/2026, L. 152/2026): toglilo dal progetto se non è "
    "così";

// Only a real calendar day, or none: the suspension window, the deadlines and the price revision
// read the stored text as a date.
Status check_data_valida(const std::optional<std::string>& data) {
    if (!data) return {};
    TRY(controlla_campo(Campo::SalData, *data));
    return {};
}

// A neighbouring statement of the same bill that has a date: its number and its date.
struct SalVicino {
    std::int64_t numero = 0;
    std::string data;
};

// The dated statement of the project of `computo_id` nearest to `numero` on one side: below it
// (`prima`) or above it. One numbering runs over the project's statements, whatever bill they
// were made from, and so does time. Dates that are not calendar days (stored by older versions)
// are passed over.
Result<std::optional<SalVicino>> sal_vicino(sqlite3* conn, std::string_view computo_id,
                                            std::int64_t numero, bool prima) {
    constexpr std::string_view kDelProgetto =
        "SELECT s.numero, s.data FROM sal s JOIN computi c ON c.id = s.computo_id WHERE "
        "c.project_id = (SELECT project_id FROM computi WHERE id = ?1) AND s.data IS NOT NULL ";
    const std::vector<SalVicino> vicini = TRY(
        db::query_all(conn,
                      std::string(kDelProgetto) + (prima ? "AND s.numero<?2 ORDER BY s.numero DESC"
                                                         : "AND s.numero>?2 ORDER BY s.numero"),
                      {computo_id, numero}, [](const db::Row& row) -> Result<SalVicino> {
                          return SalVicino{TRY(db::get_i64(row, 0)), TRY(db::get_text(row, 1))};
                      }));
    for (const SalVicino& v : vicini)
        if (parse_iso_date(v.data)) return std::optional<SalVicino>(v);
    return std::optional<SalVicino>();
}

// The statements of a bill follow one another in time as in number: a date is refused when it
// comes before the previous dated statement's or after the next one's (the same day is fine).
// ISO dates compare as texts.
Status check_ordine_date(sqlite3* conn, std::string_view computo_id, std::int64_t numero,
                         const std::optional<std::string>& data) {
    if (!data) return {};
    if (const auto prima = TRY(sal_vicino(conn, computo_id, numero, true));
        prima && *data < prima->data)
        return fail(rifiuto_data_prima(*data, prima->numero, prima->data));
    if (const auto dopo = TRY(sal_vicino(conn, computo_id, numero, false));
        dopo && *data > dopo->data)
        return fail(rifiuto_data_dopo(*data, dopo->numero, dopo->data));
    return {};
}

AppError sal_non_trovato(std::string_view id) {
    return AppError::not_found("stato di avanzamento", id);
}

// The bill row of `computo_id` that holds the work of a previous statement's row copied from the
// bill row `p.riga_id`: the variant's row copied from it, else that same row. Put where a
// previous row `p` is read.
std::string riga_nel_computo(std::string_view computo) {
    return "COALESCE((SELECT v.id FROM righe_computo v WHERE v.computo_id=" + std::string(computo) +
           " AND v.origine_id = p.riga_id ORDER BY v.posizione LIMIT 1), p.riga_id)";
}

// The bills of the contract of the project bound as `progetto`, as a list for "IN (…)".
std::string computi_contratto_sql(std::string_view progetto) {
    return "SELECT c.id FROM computi c WHERE c.project_id = " + std::string(progetto) +
           " AND c.contratto <> 0 AND NOT EXISTS (SELECT 1 FROM computi w WHERE "
           "w.computo_variato_id = c.id)";
}

// The same as `riga_nel_computo` over every bill of the contract of the project `progetto`.
std::string riga_nel_contratto(std::string_view progetto) {
    return "COALESCE((SELECT v.id FROM righe_computo v WHERE v.computo_id IN (" +
           computi_contratto_sql(progetto) +
           ") AND v.origine_id = p.riga_id ORDER BY v.posizione LIMIT 1), p.riga_id)";
}

// The executed quantity of every bill row of the contract in the statements `precedenti` (the
// ones a contract statement follows), a row's quantity going to the variant's row copied from it.
Result<std::unordered_map<std::string, double>> quantita_precedenti_contratto(
    sqlite3* conn, std::string_view project_id, const std::vector<StatoPrecedente>& precedenti) {
    db::Statement stmt = TRY(db::Statement::prepare(
        conn, "SELECT " + riga_nel_contratto("?1") +
                  ", p.qta_eseguita FROM sal_righe p WHERE p.riga_id IS NOT NULL AND p.sal_id = ?2 "
                  "ORDER BY p.posizione, p.rowid"));
    std::unordered_map<std::string, double> out;
    for (const StatoPrecedente& prec : precedenti) {
        if (!prec.id) continue;
        db::Rows rows = TRY(db::bind_two_params(stmt, project_id, *prec.id));
        while (std::optional<db::Row> row = TRY(rows.next()))
            out.insert_or_assign(TRY(db::get_text(*row, 0)), TRY(db::get_f64(*row, 1)));
        TRY(stmt.reset());
    }
    return out;
}

// The executed quantity of every bill row in the previous statement of the number `numero`:
// the statement of the account (the bill, and the contract bill it varies) with the highest
// number below it, a contract row's quantity going to the variant's row copied from it. Rows
// typed inside that statement (no bill row) are not carried; of two rows of one bill row the
// later read wins.
Result<std::unordered_map<std::string, double>> quantita_precedenti(sqlite3* conn,
                                                                    std::string_view computo_id,
                                                                    std::int64_t numero) {
    db::Statement stmt = TRY(db::Statement::prepare(
        conn, std::string(kCatenaSql) + "SELECT " + riga_nel_computo("?1") +
                  ", p.qta_eseguita FROM sal_righe p WHERE p.riga_id IS NOT NULL AND p.sal_id = "
                  "(SELECT s.id FROM sal s WHERE s.computo_id IN catena AND s.numero<?2 ORDER BY "
                  "s.numero DESC LIMIT 1)"));
    db::Rows rows = TRY(db::bind_two_params(stmt, computo_id, numero));
    std::unordered_map<std::string, double> out;
    while (std::optional<db::Row> row = TRY(rows.next()))
        out.insert_or_assign(TRY(db::get_text(*row, 0)), TRY(db::get_f64(*row, 1)));
    return out;
}

// A row of a new statement. Besides the bill's rows, a statement takes the rows of the previous
// one whose work the bill no longer holds (its bill row is gone, or it never had one), as they
// stand, so that certified work stays in the accounts.
struct RigaNuova {
    std::optional<std::string> riga_id;
    std::optional<std::string> codice;
    std::string descrizione;
    std::optional<std::string> um;
    double prezzo = 0.0;
    double qta_totale = 0.0;
    double qta_eseguita = 0.0;
    std::int64_t posizione = 0;
    bool a_corpo = false;
};

// The rows of the previous statement `precedente` whose work no bill of the contract of the
// project `project_id` holds now, with their kind.
Result<std::vector<RigaNuova>> righe_orfane(sqlite3* conn, std::string_view precedente,
                                            std::string_view project_id) {
    return db::query_all(
        conn,
        "SELECT p.riga_id, p.codice, p.descrizione, p.um, p.prezzo, p.qta_totale, "
        "p.qta_eseguita, p.posizione, COALESCE(p.a_corpo, (SELECT "
        "c.a_corpo FROM sal s JOIN "
        "computi c ON c.id = s.computo_id WHERE s.id = p.sal_id)) FROM sal_righe p WHERE "
        "p.sal_id=?1 AND p.qta_eseguita > 0 AND (p.riga_id IS NULL OR NOT EXISTS (SELECT 1 FROM "
        "righe_computo rc WHERE rc.id=" +
            riga_nel_contratto("?2") + " AND rc.computo_id IN (" + computi_contratto_sql("?2") +
            "))) ORDER BY p.posizione, p.rowid",
        {precedente, project_id}, [](const db::Row& row) -> Result<RigaNuova> {
            RigaNuova r;
            r.riga_id = TRY(db::get_opt_text(row, 0));
            r.codice = TRY(db::get_opt_text(row, 1));
            r.descrizione = TRY(db::get_text(row, 2));
            r.um = TRY(db::get_opt_text(row, 3));
            r.prezzo = TRY(db::get_f64(row, 4));
            r.qta_totale = TRY(db::get_f64(row, 5));
            r.qta_eseguita = TRY(db::get_f64(row, 6));
            r.posizione = TRY(db::get_i64(row, 7));
            r.a_corpo = TRY(db::get_flag(row, 8));
            return r;
        });
}

// A new statement never starts below the one before: the first row of the previous statement
// whose work would be worth less in the new one (its price or its quantity changed in the bill
// since), as its code or description; none when every row keeps at least its value. The new
// statement's amounts are summed once per bill row: looked up row by row, 10,000 rows took seconds.
Result<std::optional<std::string>> riga_scesa(sqlite3* conn, std::string_view precedente,
                                              std::string_view nuovo, std::string_view project_id) {
    // Each previous row's bill row is a column of its own, joined by equality (rows without a
    // bill row under ''), so that the new amounts are found through an index: with the lookup
    // inside the join's condition, 10,000 rows took 45 s.
    const std::vector<std::string> scese = TRY(db::query_all(
        conn,
        "WITH nuove AS (SELECT COALESCE(n.riga_id, '') AS riga, SUM(imp_sal(COALESCE(n.a_corpo, "
        "c.a_corpo), "
        "n.qta_eseguita, n.qta_totale, n.prezzo)) AS importo FROM sal_righe n JOIN sal ns ON "
        "ns.id = n.sal_id JOIN computi c ON c.id = ns.computo_id WHERE n.sal_id=?2 GROUP BY 1), "
        "prima AS (SELECT p.posizione, COALESCE(NULLIF(TRIM(p.codice),''), p.descrizione) AS "
        "nome, imp_sal(COALESCE(p.a_corpo, c.a_corpo), p.qta_eseguita, "
        "p.qta_totale, p.prezzo) AS importo, COALESCE(" +
            riga_nel_contratto("?3") +
            ", '') AS riga FROM sal_righe p JOIN sal ps ON ps.id = p.sal_id JOIN computi c ON "
            "c.id = ps.computo_id WHERE p.sal_id=?1 AND p.qta_eseguita > 0) "
            "SELECT prima.nome FROM prima LEFT JOIN nuove ON nuove.riga = prima.riga WHERE "
            "prima.importo > COALESCE(nuove.importo, 0) ORDER BY prima.posizione LIMIT 1",
        {precedente, nuovo, project_id}, [](const db::Row& row) { return db::get_text(row, 0); }));
    if (scese.empty()) return std::optional<std::string>();
    return std::optional<std::string>(scese.front());
}

// Appends to `nuove` a row for every row of the bill `computo`, in its order, each with the
// quantity `eseguite` carried for it and its position after `inizio`. Read straight into the
// statement's rows: a bill of 10,000 rows is not copied through a list of its own first.
Status righe_del_computo(sqlite3* conn, const ComputoDelContratto& computo,
                         const std::unordered_map<std::string, double>& eseguite,
                         std::int64_t inizio, std::vector<RigaNuova>& nuove) {
    db::Statement stmt = TRY(db::Statement::prepare(
        conn,
        "SELECT id, codice, descrizione, um, prezzo_unitario, qty, posizione\n"
        "             FROM righe_computo WHERE computo_id=?1 ORDER BY posizione"));
    db::Rows rows = TRY(db::bind_one_param(stmt, computo.id));
    while (std::optional<db::Row> row = TRY(rows.next())) {
        RigaNuova r;
        r.riga_id = TRY(db::get_text(*row, 0));
        r.codice = TRY(db::get_opt_text(*row, 1));
        r.descrizione = TRY(db::get_text(*row, 2));
        r.um = TRY(db::get_opt_text(*row, 3));
        r.prezzo = TRY(db::get_f64(*row, 4));
        r.qta_totale = TRY(db::get_f64(*row, 5));
        const auto carried = eseguite.find(*r.riga_id);
        r.qta_eseguita = carried == eseguite.end() ? 0.0 : carried->second;
        r.posizione = inizio + TRY(db::get_i64(*row, 6));
        r.a_corpo = computo.a_corpo;
        nuove.push_back(std::move(r));
    }
    return {};
}

// Sets one flag column of the statement `id`; no such statement is NotFound.
Status set_flag(sqlite3* conn, std::string_view sql, std::string_view id, bool value) {
    if (TRY(db::execute(conn, sql, {id, value ? 1 : 0})) == 0) return fail(sal_non_trovato(id));
    return {};
}

// The suspension may be asked only for a statement inside the legal window and of a project
// not funded by PNRR; the window is checked first.
Status check_sospensione_ammessa(sqlite3* conn, std::string_view id) {
    Result<Sal> sal = load_sal(conn, id);
    if (!sal)
        return fail(sal.error().kind == ErrorKind::NotFound ? sal_non_trovato(id) : sal.error());
    if (!check_limite_sospensione(sal->data)) return fail(AppError::other(kFuoriFinestra));
    if (TRY(progetto_pnrr_del_computo(conn, sal->computo_id))) return fail(AppError::other(kPnrr));
    return {};
}

// The statement `id` for a change of its figures: unknown is "stato di avanzamento " and the id.
Result<Sal> sal_da_cambiare(sqlite3* conn, std::string_view id) {
    Result<Sal> sal = load_sal(conn, id);
    if (!sal)
        return fail(sal.error().kind == ErrorKind::NotFound ? sal_non_trovato(id) : sal.error());
    return sal;
}

// The members of a statement's JSON object, in their order.
JsonObjectWriter& scrivi_sal(JsonObjectWriter& w, const Sal& s) {
    return w.text("id", s.id)
        .text("computoId", s.computo_id)
        .integer("numero", s.numero)
        .opt_text("data", s.data)
        .opt_text("note", s.note)
        .flag("recuperoSospeso", s.recupero_sospeso)
        .flag("partite", s.partite)
        .text("createdAt", s.created_at)
        .number("importo", s.importo);
}

// A statement as the commands answer it: with the advance still to recover when it starts (what
// was advanced less what the statements before it recovered), which caps the editor's preview
// of the recovery where the certificate caps it, and after it (less its own recovery); the last
// statement of its bill also carries the final account that closes on it, as the final
// account's papers print it.
struct SalElencato {
    Sal sal;
    double importo_precedente = 0.0;  // the previous statement's of the account, 0 without one
    double da_recuperare_prima = 0.0;
    double da_recuperare = 0.0;
    std::optional<CertificatoEmesso> certificato;
    std::optional<ImportiContoFinale> conto_finale;
    ImportiStato importi;  // its figures under the tender discount; `sal.importo` is the net
    // The day-work lists the contract's statements booked up to it, net of the discount.
    std::vector<ListaEconomiaSal> economie;
};

}  // namespace

void append_json(std::string& out, const ImportiLavori& i) {
    JsonObjectWriter w(out);
    w.number("lavori", i.lavori)
        .number("sicurezza", i.sicurezza)
        .number("manodopera", i.manodopera)
        .number("soggetto", i.soggetto)
        .number("ribasso", i.ribasso)
        .number("netto", i.netto);
}

void append_json(std::string& out, const ImportiStato& i) {
    {
        JsonObjectWriter w(out);
        w.number("pct", i.ribasso.pct).flag("manodoperaEsclusa", i.ribasso.manodopera_esclusa);
    }
    // The two sets of figures are member objects: the closing brace gives way to them.
    out.pop_back();
    out += ",\"eseguito\":";
    append_json(out, i.eseguito);
    out += ",\"contratto\":";
    append_json(out, i.contratto);
    out += '}';
}

void append_json(std::string& out, const ImportiContoFinale& c) {
    {
        JsonObjectWriter w(out);
        w.number("ammontare", c.ammontare)
            .opt_number("anticipazione", c.anticipazione)
            .number("acconti", c.acconti)
            .opt_number("daRecuperare", c.da_recuperare)
            .number("saldo", c.saldo)
            .integer("caloSal", c.calo_sal)
            .number("calo", c.calo);
    }
    // The certificates and the causes are member lists: the closing brace gives way to them.
    out.pop_back();
    out += ",\"certificati\":[";
    for (const PagamentoEmesso& p : c.pagamenti) {
        if (out.back() != '[') out += ',';
        JsonObjectWriter w(out);
        w.integer("numero", p.numero)
            .text("nomeFile", p.nome_file)
            .text("emessoIl", p.emesso_il)
            .number("importo", p.importo);
    }
    out += "],\"cause\":[";
    for (const CausaNegativo causa : c.cause) {
        if (out.back() != '[') out += ',';
        out += causa == CausaNegativo::Anticipazione ? "\"anticipazione\""
               : causa == CausaNegativo::Calo        ? "\"calo\""
                                                     : "\"acconti\"";
    }
    out += "]}";
}

namespace {

void append_json(std::string& out, const SalElencato& s) {
    {
        JsonObjectWriter w(out);
        scrivi_sal(w, s.sal)
            .number("importoPrecedente", s.importo_precedente)
            .number("anticipazioneAllInizio", s.da_recuperare_prima)
            .number("anticipazioneDaRecuperare", s.da_recuperare);
    }
    // The certificate that freezes the statement, a member object like the final account.
    out.pop_back();
    out += ",\"certificatoEmesso\":";
    if (s.certificato) {
        JsonObjectWriter w(out);
        w.text("nomeFile", s.certificato->nome_file).text("emessoIl", s.certificato->emesso_il);
    } else {
        out += "null";
    }
    out += '}';
    // The discount's figures, only on a contract that has one: without it every figure is the
    // gross amount and the reply stays as it always was.
    if (con_ribasso(s.importi.ribasso)) {
        out.pop_back();
        out += ",\"ribasso\":";
        append_json(out, s.importi);
        out += '}';
    }
    // The day-work, only on a statement that booked some: the reply of any other stays as it was.
    if (!s.economie.empty()) {
        out.pop_back();
        out += ",\"economia\":";
        append_json_number(out, totale_economie(s.economie));
        out += ",\"economie\":[";
        for (const ListaEconomiaSal& l : s.economie) {
            if (out.back() != '[') out += ',';
            JsonObjectWriter w(out);
            w.text("id", l.id)
                .text("titolo", l.titolo)
                .opt_text("data", l.data)
                .integer("salNumero", l.sal_numero)
                .number("importo", l.importo);
        }
        out += "]}";
    }
    if (!s.conto_finale) return;
    // The final account is a member object: the statement's closing brace gives way to it.
    out.pop_back();
    out += ",\"contoFinale\":";
    append_json(out, *s.conto_finale);
    out += '}';
}

Result<SalElencato> elencato(sqlite3* conn, Sal sal, const Project& project, bool ultimo) {
    SalElencato out;
    out.importi = TRY(load_importi_stato(conn, sal.id));
    RecuperoAnticipazione r;
    if (sal.contratto) {
        // The contract's statement: its day-work is in its works, and it follows the project's.
        out.economie = TRY(load_economie_sal(conn, project, sal.numero));
        sal.importo = round_importo(out.importi.eseguito.netto + totale_economie(out.economie), 2);
        out.importo_precedente =
            TRY(maturato_precedenti(conn, TRY(stati_precedenti(conn, project.id, sal.numero))));
        r = TRY(calc_recupero_contratto(
            conn, sal, project,
            FigureDelSal{sal.importo, out.importo_precedente, out.importi.contratto.netto}));
    } else {
        r = TRY(calc_recupero_anticipazione(conn, sal.computo_id, sal.numero,
                                            project.anticipazione_pct));
        sal.importo = out.importi.eseguito.netto;
        out.importo_precedente = TRY(netto_stato_precedente(conn, sal.computo_id, sal.numero));
    }
    out.da_recuperare_prima = round_importo(r.anticipazione - r.recuperato_prima, 2);
    out.da_recuperare = round_importo(r.anticipazione - r.recuperato_prima - r.recupero, 2);
    out.certificato = TRY(certificato_del_sal(conn, sal.id));
    if (ultimo)
        out.conto_finale =
            calc_importi_conto_finale(TRY(load_dati_conto_finale(conn, sal.computo_id)));
    out.sal = std::move(sal);
    return out;
}

// One statement as every command that answers a single statement gives it.
Result<SalElencato> elencato(sqlite3* conn, Result<Sal> sal) {
    if (!sal) return fail(std::move(sal).error());
    const Computo computo = TRY(load_computo(conn, sal->computo_id));
    const Project project = TRY(load_project(conn, computo.project_id));
    // The last statement of the account: a variant's statements come after the contract's, and
    // the contract's statements are the project's.
    db::Statement ultimo = TRY(db::Statement::prepare(
        conn, sal->contratto
                  ? "SELECT MAX(s.numero) FROM sal s JOIN computi c ON c.id = s.computo_id WHERE "
                    "c.project_id = (SELECT project_id FROM computi WHERE id = ?1)"
                  : std::string(kSeguitoSql) +
                        "SELECT MAX(numero) FROM sal WHERE computo_id IN seguito"));
    const std::int64_t massimo = TRY(db::query_first(
        ultimo, {sal->computo_id}, [](const db::Row& row) { return db::get_i64(row, 0); }));
    const bool e_ultimo = sal->numero == massimo;
    return elencato(conn, std::move(*sal), project, e_ultimo);
}

}  // namespace

void append_json(std::string& out, const Sal& s) {
    JsonObjectWriter w(out);
    scrivi_sal(w, s);
}

void append_json(std::string& out, const SalRiga& r) {
    JsonObjectWriter w(out);
    w.text("id", r.id)
        .text("salId", r.sal_id)
        .opt_text("rigaId", r.riga_id)
        .opt_text("codice", r.codice)
        .text("descrizione", r.descrizione)
        .opt_text("um", r.um)
        .number("prezzo", r.prezzo)
        .number("qtaTotale", r.qta_totale)
        .number("qtaEseguita", r.qta_eseguita)
        .integer("posizione", r.posizione)
        .number("importo", r.importo)
        .number("importoTotale", r.importo_totale)
        .flag("aCorpo", r.a_corpo);
}

void append_json(std::string& out, const QuotaSubappaltatore& q) {
    {
        JsonObjectWriter w(out);
        w.text("subappaltatore", q.subappaltatore)
            .flag("diretto", q.diretto)
            .opt_text("motivo", q.motivo)
            .number("importo", q.importo)
            .integer("righe", q.righe);
    }
    // The share's discount lines, as the statement's own are written.
    out.pop_back();
    out += ",\"importi\":";
    append_json(out, q.importi);
    out += '}';
}

namespace {

// A statement row with the quantity the previous statement of its account executed on its bill
// row; none without one.
struct RigaConPrecedente {
    SalRiga riga;
    std::optional<double> qta_precedente;
    std::optional<QuantitaLibretto> libretto;  // what the book gives it; none when typed
};

void append_json(std::string& out, const RigaConPrecedente& r) {
    append_json(out, r.riga);
    out.pop_back();
    out += ",\"qtaPrecedente\":";
    if (r.qta_precedente)
        append_json_number(out, *r.qta_precedente);
    else
        out += "null";
    out += ",\"libretto\":";
    if (r.libretto) {
        out += "{\"righe\":" + std::to_string(r.libretto->righe) + ",\"pagine\":[";
        for (std::size_t i = 0; i < r.libretto->pagine.size(); ++i)
            out += (i ? "," : "") + std::to_string(r.libretto->pagine[i]);
        out += "]}";
    } else {
        out += "null";
    }
    out += '}';
}

}  // namespace

namespace {

// The bill `computo` in the contract of its project: already there; else, when the project has
// no contract yet, the bill of its first statement makes it (marked by the caller's
// transaction); a bill outside a contract that exists gets no statement, and says why.
Result<bool> entra_nel_contratto(sqlite3* conn, const Computo& computo) {
    if (computo.contratto) return false;
    const std::vector<ComputoDelContratto> contratto =
        TRY(computi_del_contratto(conn, computo.project_id));
    if (contratto.empty()) return true;
    std::vector<std::string> titoli;
    for (const ComputoDelContratto& c : contratto) titoli.push_back(c.titolo);
    return fail(rifiuto_sal_fuori_contratto(computo.titolo, elenco_citato(titoli, "; ")));
}

// The number of a new statement of the project: after every statement there and every issued
// certificate, its statement there or not (deleted, or missing from a restored copy), so that no
// number is asked twice.
Result<std::int64_t> numero_nuovo_sal(sqlite3* conn, std::string_view project_id) {
    db::Statement stmt = TRY(db::Statement::prepare(
        conn,
        "SELECT MAX(COALESCE((SELECT MAX(s.numero) FROM sal s JOIN computi c ON c.id = "
        "s.computo_id WHERE c.project_id = ?1),0), COALESCE((SELECT MAX(d.sal_numero) FROM "
        "documenti_emessi d JOIN computi c ON c.id = d.computo_id WHERE c.project_id = ?1 AND "
        "d.tipo IN (?2,?3)),0))"));
    const std::int64_t visti =
        TRY(db::query_first(stmt, {project_id, kTipoCertificatoSal, kTipoCertificatoSalPrivato},
                            [](const db::Row& row) { return db::get_i64(row, 0); }));
    return std::max(visti, TRY(ultimo_numero_pagato_progetto(conn, project_id))) + 1;
}

}  // namespace

Result<Sal> create_sal(const DbLock& lock, std::string_view computo_id,
                       const std::optional<std::string>& data, bool conferma) {
    (void)conferma;  // one numbering runs over the project: no first statement to confirm
    TRY(check_data_valida(data));
    sqlite3* conn = lock.conn();
    // The accounts went on in a variant: the contract bill takes no statement after it.
    if (const auto variante = TRY(variante_avviata(conn, computo_id)))
        return fail(rifiuto_sal_contratto_variato(variante->titolo, variante->numero));
    const Computo computo = TRY(load_computo(conn, computo_id));
    const bool primo_del_contratto = TRY(entra_nel_contratto(conn, computo));
    const std::int64_t numero = TRY(numero_nuovo_sal(conn, computo.project_id));
    TRY(check_ordine_date(conn, computo_id, numero, data));
    const std::string id = db::new_uuid_v4();
    {
        db::Transaction tx = TRY(db::Transaction::begin(lock));
        if (primo_del_contratto)
            TRY(db::execute(conn, "UPDATE computi SET contratto=1 WHERE id=?1", {computo_id}));
        db::Statement insert_sal = TRY(db::Statement::prepare(
            conn,
            "INSERT INTO sal (id, computo_id, numero, data, note, contratto, created_at)\n"
            "         VALUES (?1,?2,?3,?4,NULL,1, strftime('%Y-%m-%dT%H:%M:%SZ','now'))"));
        insert_sal.bind(1, id).bind(2, computo_id).bind(3, numero).bind(4, data);
        TRY(insert_sal.run());

        // The statement covers every bill of the contract, each row with its bill's kind and the
        // quantity the statements before it carried, then the rows of those statements that
        // hold work no bill has now.
        const std::vector<StatoPrecedente> precedenti =
            TRY(stati_precedenti(conn, computo.project_id, numero, true));
        const auto eseguite =
            TRY(quantita_precedenti_contratto(conn, computo.project_id, precedenti));
        std::vector<RigaNuova> nuove;
        nuove.reserve(eseguite.size());
        // Each bill's rows keep their order after the bills before it; a project of one bill
        // keeps the bill's own positions.
        constexpr std::int64_t kPassoComputo = 1'000'000'000;
        std::int64_t inizio = 0;
        for (const ComputoDelContratto& c : TRY(computi_del_contratto(conn, computo.project_id))) {
            TRY(righe_del_computo(conn, c, eseguite, inizio, nuove));
            inizio += kPassoComputo;
        }
        for (const StatoPrecedente& p : precedenti) {
            if (!p.id) continue;
            std::vector<RigaNuova> orfane = TRY(righe_orfane(conn, *p.id, computo.project_id));
            for (RigaNuova& r : orfane) nuove.push_back(std::move(r));
        }
        db::Statement insert_riga = TRY(db::Statement::prepare(
            conn,
            "INSERT INTO sal_righe (id, sal_id, riga_id, codice, descrizione, um, prezzo, "
            "qta_totale, qta_eseguita, posizione, a_corpo)\n"
            "             VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11)"));
        // Taken in ascending order: the key's index then fills from one end to the other instead
        // of at a random page for every row.
        std::vector<std::string> ids = db::new_uuids_v4(nuove.size());
        std::sort(ids.begin(), ids.end());
        for (std::size_t i = 0; i < nuove.size(); ++i) {
            const RigaNuova& r = nuove[i];
            insert_riga.bind(1, ids[i])
                .bind(2, id)
                .bind(3, r.riga_id)
                .bind(4, r.codice)
                .bind(5, r.descrizione)
                .bind(6, r.um)
                .bind(7, r.prezzo)
                .bind(8, r.qta_totale)
                .bind(9, r.qta_eseguita)
                .bind(10, r.posizione)
                .bind(11, r.a_corpo);
            TRY(insert_riga.run());
            TRY(insert_riga.reset());
        }
        for (const StatoPrecedente& p : precedenti)
            if (p.id)
                if (const auto scesa = TRY(riga_scesa(conn, *p.id, id, computo.project_id)))
                    return fail(rifiuto_sal_sotto(p.numero, *scesa));
        // Rows measured in the book take its lines up to the statement's day, and the day-work
        // lists dated up to it are booked.
        TRY(libretto_nei_sal(conn, computo_id, id));
        TRY(economie_nei_sal(conn, computo.project_id));
        TRY(tx.commit());
    }
    return load_sal(conn, id);
}

Result<JsonOut> cmd_list_sal(CommandContext& ctx) {
    const std::string computo_id = TRY(arg_text(ctx, "computoId"));
    std::vector<SalElencato> elenco;
    {
        DbLock lock(expect_db(ctx.app));
        sqlite3* conn = lock.conn();
        // A contract bill shows the statements of the contract, whatever bill they were made
        // from, after those it kept of its own before; any other bill its own.
        const std::vector<Sal> sal = TRY(db::query_all(
            conn,
            std::string(db::SAL_SELECT) +
                " WHERE s.computo_id=?1 OR (s.contratto <> 0 AND EXISTS (SELECT 1 FROM computi b "
                "JOIN computi a ON a.project_id = b.project_id WHERE b.id = ?1 AND b.contratto <> "
                "0 AND a.id = s.computo_id AND a.contratto <> 0 AND NOT EXISTS (SELECT 1 FROM "
                "computi w WHERE w.computo_variato_id IN (a.id, b.id)))) ORDER BY s.numero, "
                "s.created_at",
            {computo_id}, db::read_sal));
        if (!sal.empty()) {
            const Computo computo = TRY(load_computo(conn, computo_id));
            const Project project = TRY(load_project(conn, computo.project_id));
            // The account closes in the variant when it holds statements; the contract's on its
            // last statement.
            const bool chiude_qui = !TRY(variante_avviata(conn, computo_id));
            for (const Sal& s : sal)
                elenco.push_back(TRY(elencato(conn, s, project, chiude_qui && &s == &sal.back())));
        }
    }
    return reply_array(elenco);
}

Result<JsonOut> cmd_create_sal(CommandContext& ctx) {
    const std::string computo_id = TRY(arg_text(ctx, "computoId"));
    const std::optional<std::string> data = TRY(arg_opt_text(ctx, "data"));
    const bool conferma = TRY(arg_opt_bool(ctx, "conferma")).value_or(false);
    DbLock lock(expect_db(ctx.app));
    TRY(db::richiedi_genitore(lock.conn(), db::kComputo, computo_id));
    return reply(elencato(lock.conn(), create_sal(lock, computo_id, data, conferma)));
}

Result<JsonOut> cmd_delete_sal(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    DbLock lock(expect_db(ctx.app));
    sqlite3* conn = lock.conn();
    Result<Sal> sal = load_sal(conn, id);
    if (!sal) {
        if (sal.error().kind == ErrorKind::NotFound) return json_null();
        return fail(std::move(sal).error());
    }
    // Only the last statement goes: a later one deducts what this one certified and carries its
    // quantities on, so taking it out of the middle would pay its work again.
    const std::vector<std::int64_t> dopo = TRY(db::query_all(
        conn,
        std::string(kSeguitoSql) +
            "SELECT s.numero FROM sal s WHERE (s.computo_id IN seguito OR (s.contratto <> 0 AND "
            "s.computo_id IN (SELECT a.id FROM computi a JOIN computi b ON b.project_id = "
            "a.project_id WHERE b.id = ?1))) AND s.numero>?2 ORDER BY s.numero LIMIT 1",
        {sal->computo_id, sal->numero}, [](const db::Row& row) { return db::get_i64(row, 0); }));
    if (!dopo.empty()) return fail(rifiuto_sal_non_ultimo(sal->numero, dopo.front()));
    // An issued statement goes only when the user, told what stays, confirmed it.
    if (!TRY(arg_opt_bool(ctx, "conferma")).value_or(false))
        if (const auto emesso = TRY(certificato_del_sal(conn, sal->id)))
            return fail(rifiuto_sal_emesso_da_confermare(sal->numero, emesso->nome_file,
                                                         emesso->emesso_il.substr(0, 10)));
    const std::string project_id = TRY(load_computo(conn, sal->computo_id)).project_id;
    {
        db::Transaction tx = TRY(db::Transaction::begin(lock));
        TRY(db::execute(conn, "DELETE FROM sal WHERE id=?1", {id}));
        // The day-work it booked waits for the next statement.
        TRY(economie_nei_sal(conn, project_id));
        TRY(tx.commit());
    }
    return json_null();
}

Result<JsonOut> cmd_set_sal_recupero_sospeso(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    const bool sospeso = TRY(arg_bool(ctx, "sospeso"));
    DbLock lock(expect_db(ctx.app));
    const Sal sal = TRY(sal_da_cambiare(lock.conn(), id));
    if (sal.recupero_sospeso == sospeso) return json_null();
    // The recovery is a figure of the certificate: an issued one keeps it.
    TRY(controlla_emessi(lock.conn(), Toccato::Sal, sal.id));
    // Clearing is always allowed: it only gives back a recovery the law lets be charged.
    if (sospeso) TRY(check_sospensione_ammessa(lock.conn(), id));
    TRY(set_flag(lock.conn(), "UPDATE sal SET recupero_sospeso=?2 WHERE id=?1", id, sospeso));
    return json_null();
}

Result<JsonOut> cmd_set_sal_data(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    const std::optional<std::string> data = TRY(arg_opt_text(ctx, "data"));
    TRY(check_data_valida(data));
    DbLock lock(expect_db(ctx.app));
    sqlite3* conn = lock.conn();
    Result<Sal> sal = load_sal(conn, id);
    if (!sal)
        return fail(sal.error().kind == ErrorKind::NotFound ? sal_non_trovato(id) : sal.error());
    if (sal->data == data) return reply(elencato(conn, std::move(sal)));
    TRY(controlla_emessi(conn, Toccato::DataSal, id));
    TRY(check_ordine_date(conn, sal->computo_id, sal->numero, data));
    {
        db::Transaction tx = TRY(db::Transaction::begin(lock));
        TRY(db::execute(conn, "UPDATE sal SET data=?2 WHERE id=?1", {id, data}));
        // Another day takes other lines of the book, and other day-work.
        TRY(libretto_nei_sal(conn, sal->computo_id, id));
        TRY(economie_nei_sal(conn, TRY(load_computo(conn, sal->computo_id)).project_id));
        TRY(tx.commit());
    }
    return reply(elencato(conn, load_sal(conn, id)));
}

Result<JsonOut> cmd_list_sal_righe(CommandContext& ctx) {
    const std::string sal_id = TRY(arg_text(ctx, "salId"));
    std::vector<RigaConPrecedente> righe;
    {
        DbLock lock(expect_db(ctx.app));
        sqlite3* conn = lock.conn();
        std::vector<SalRiga> lette = TRY(db::query_all(
            conn, std::string(db::SAL_RIGA_SELECT) + " WHERE r.sal_id=?1 ORDER BY r.posizione",
            {sal_id}, db::read_sal_riga));
        if (lette.empty()) return reply_array(righe);
        // The previous statement of the account, also the contract bill's last for a variant's
        // first one.
        const Sal sal = TRY(load_sal(conn, sal_id));
        std::unordered_map<std::string, double> precedenti;
        if (sal.contratto) {
            const std::string progetto = TRY(load_computo(conn, sal.computo_id)).project_id;
            precedenti = TRY(quantita_precedenti_contratto(
                conn, progetto, TRY(stati_precedenti(conn, progetto, sal.numero, true))));
        } else {
            precedenti = TRY(quantita_precedenti(conn, sal.computo_id, sal.numero));
        }
        const auto libretto =
            TRY(quantita_libretto_sal(conn, sal.id, data_contabile(sal.data, sal.created_at)));
        righe.reserve(lette.size());
        for (SalRiga& r : lette) {
            std::optional<double> prec;
            if (r.riga_id)
                if (const auto p = precedenti.find(*r.riga_id); p != precedenti.end())
                    prec = p->second;
            std::optional<QuantitaLibretto> dal_libretto;
            if (const auto l = libretto.find(r.id); l != libretto.end()) dal_libretto = l->second;
            righe.push_back({std::move(r), prec, std::move(dal_libretto)});
        }
    }
    return reply_array(righe);
}

Result<JsonOut> cmd_update_sal_riga(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    const std::optional<double> pct = TRY(arg_opt_f64(ctx, "percentuale"));
    // A lump-sum row is typed as a percentage; every other value is a quantity.
    const double valore = pct ? *pct : TRY(arg_f64(ctx, "qtaEseguita"));
    // Refused before the database is touched; -0 is stored as 0.
    if (!std::isfinite(valore) || valore < 0.0)
        return fail(AppError::other(pct ? kPercentualeNegativa : kQuantitaNegativa));
    TRY(controlla_decimali(valore, pct ? kDecimaliPercentualeCorpo : kDecimaliQuantita));

    DbLock lock(expect_db(ctx.app));
    sqlite3* conn = lock.conn();
    const std::string sal_id = TRY(load_sal_di_riga(conn, id));
    const Sal sal = TRY(load_sal(conn, sal_id));
    TRY(controlla_emessi(conn, Toccato::RigaSal, id));
    // A row measured in the book takes its quantity from the book alone.
    if (const auto righe =
            TRY(righe_libretto_riga_sal(conn, id, data_contabile(sal.data, sal.created_at)))) {
        const std::vector<std::string> nome = TRY(db::query_all(
            conn,
            "SELECT COALESCE(NULLIF(TRIM(codice),''), descrizione) FROM sal_righe WHERE id=?1",
            {id}, [](const db::Row& row) { return db::get_text(row, 0); }));
        return fail(rifiuto_sal_dal_libretto(nome.empty() ? id : nome.front(), *righe));
    }
    double eseguita = valore + 0.0;
    if (pct) {
        const Computo computo = TRY(load_computo(conn, sal.computo_id));
        db::Statement tipo_stmt =
            TRY(db::Statement::prepare(conn,
                                       "SELECT COALESCE(r.a_corpo, ?2) FROM sal_righe r WHERE "
                                       "r.id=?1"));
        const bool a_corpo =
            TRY(db::query_first(tipo_stmt, {id, computo.a_corpo ? 1 : 0},
                                [](const db::Row& row) { return db::get_flag(row, 0); }));
        if (!a_corpo) return fail(AppError::other(kPercentualeSoloCorpo));
        // The quantity is made here, exactly, from the two figures the fields hold: the
        // percentage read back from it is the one typed.
        db::Statement totale_stmt =
            TRY(db::Statement::prepare(conn, "SELECT qta_totale FROM sal_righe WHERE id=?1"));
        const double qta_totale = TRY(db::query_first(
            totale_stmt, {id}, [](const db::Row& row) { return db::get_f64(row, 0); }));
        eseguita = quantita_corpo(valore, qta_totale);
    }

    TRY(db::execute(conn, "UPDATE sal_righe SET qta_eseguita=?2 WHERE id=?1", {id, eseguita}));

    // The statement's net works to date, as its certificate reads them.
    return reply_numero(TRY(maturato_stato(conn, sal_id)));
}

Result<JsonOut> cmd_set_sal_partite(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    const bool partite = TRY(arg_bool(ctx, "partite"));
    DbLock lock(expect_db(ctx.app));
    const Sal sal = TRY(sal_da_cambiare(lock.conn(), id));
    if (sal.partite == partite) return json_null();
    // The verification by single parts is the wording of the issued private statement.
    TRY(controlla_emessi(lock.conn(), Toccato::Sal, sal.id));
    TRY(set_flag(lock.conn(), "UPDATE sal SET partite=?2 WHERE id=?1", id, partite));
    return json_null();
}

Result<JsonOut> cmd_quote_subappaltatori_sal(CommandContext& ctx) {
    const std::string sal_id = TRY(arg_text(ctx, "salId"));
    DatiSal dati;
    {
        DbLock lock(expect_db(ctx.app));
        dati = TRY(load_dati_sal(lock.conn(), sal_id));
    }
    return reply_array(dati.quote_subappaltatori);
}
