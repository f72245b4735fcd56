#include "commands/libretto_misure.h"

#include <cmath>
#include <unordered_map>
#include <vector>

#include "conti/libretto_misure.h"
#include "core/clock.h"
#include "db/load.h"
#include "db/rows.h"
#include "db/transaction.h"
#include "db/uuid.h"
#include "export/guardia_emessi.h"
#include "export/libro_lavori.h"
#include "export/numeri.h"
#include "importi/importi.h"
#include "ipc/app.h"
#include "ipc/args.h"
#include "ipc/regole_campi.h"
#include "text/iso_date.h"

namespace {

constexpr const char* kFattoreNegativo =
    "i fattori di una misura non sono mai negativi: una detrazione si scrive «a detrarre»";
constexpr const char* kFattoriEQuantita =
    "una riga del libretto porta i fattori della misura oppure la quantità scritta direttamente, "
    "non tutti e due";
constexpr const char* kRigaVuota =
    "una riga del libretto porta i fattori della misura o la quantità scritta direttamente";
constexpr const char* kAltroComputo =
    "la voce misurata non è di questo computo: il libretto misura le voci del suo computo";

std::string oggi() {
    return format_data_iso(local_today() * 86400);
}

Result<LibrettoMisuraInput> decode_input(const Json& o) {
    LibrettoMisuraInput in;
    in.data = TRY(field_text(o, "data"));
    in.riga_id = TRY(field_text(o, "rigaId"));
    in.descrizione = TRY(field_opt_text(o, "descrizione"));
    in.parti = TRY(field_opt_f64(o, "parti"));
    in.lung = TRY(field_opt_f64(o, "lung"));
    in.larg = TRY(field_opt_f64(o, "larg"));
    in.hpeso = TRY(field_opt_f64(o, "hpeso"));
    in.quantita_diretta = TRY(field_opt_f64(o, "quantitaDiretta"));
    in.negativo = TRY(field_opt_bool(o, "negativo")).value_or(false);
    in.assistente = TRY(field_opt_text(o, "assistente"));
    return in;
}

LibrettoMisura come_misura(const LibrettoMisuraInput& in) {
    LibrettoMisura m;
    m.riga_id = in.riga_id;
    m.data = in.data;
    m.descrizione = in.descrizione;
    m.parti = in.parti;
    m.lung = in.lung;
    m.larg = in.larg;
    m.hpeso = in.hpeso;
    m.quantita_diretta = in.quantita_diretta;
    m.negativo = in.negativo;
    m.assistente = in.assistente;
    return m;
}

// What a line says by itself: a calendar day not after today, factors or a typed quantity
// (not both), none negative, at most three decimals each, a quantity within the limit.
Status controlla_input(LibrettoMisuraInput& in) {
    in.data = TRY(controlla_campo(Campo::LibrettoData, in.data));
    if (in.data > oggi())
        return fail(AppError::other("la data " + format_data_it(in.data) +
                                    " viene dopo oggi: il libretto registra misure già prese"));
    const std::pair<Campo, std::optional<double>*> numeri[] = {
        {Campo::LibrettoParti, &in.parti},
        {Campo::LibrettoLung, &in.lung},
        {Campo::LibrettoLarg, &in.larg},
        {Campo::LibrettoHpeso, &in.hpeso},
        {Campo::LibrettoQuantita, &in.quantita_diretta}};
    for (const auto& [campo, valore] : numeri)
        if (*valore && *valore < 0.0) return fail(AppError::other(kFattoreNegativo));
    for (const auto& [campo, valore] : numeri) *valore = TRY(controlla_campo(campo, *valore));
    const bool fattori = in.parti || in.lung || in.larg || in.hpeso;
    if (fattori && in.quantita_diretta) return fail(AppError::other(kFattoriEQuantita));
    if (!fattori && !in.quantita_diretta) return fail(AppError::other(kRigaVuota));
    const double q = quantita_libretto(come_misura(in));
    if (oltre_limite(q)) return fail(rifiuto_quantita_oltre_limite(q));
    return {};
}

// The day the works were delivered: the earliest delivery report among the project's acts, else
// the delivery day of the bill's schedule; none when neither is recorded.
Result<std::optional<std::string>> data_consegna(sqlite3* conn, std::string_view computo_id) {
    const std::vector<std::optional<std::string>> trovate = TRY(db::query_all(
        conn,
        "SELECT COALESCE((SELECT MIN(a.data) FROM dl_atti a JOIN computi c ON c.project_id = "
        "a.project_id WHERE c.id = ?1 AND a.tipo = 'verbale_consegna' AND a.data IS NOT NULL AND "
        "a.data <> ''), (SELECT NULLIF(consegna, '') FROM cronoprogrammi WHERE computo_id = ?1))",
        {computo_id}, [](const db::Row& row) { return db::get_opt_text(row, 0); }));
    if (trovate.empty() || !trovate.front() || !parse_iso_date(*trovate.front()))
        return std::optional<std::string>();
    return trovate.front();
}

// The bill of the bill row `riga_id`; NotFound "riga di computo <id>" when there is none.
Result<std::string> computo_della_riga(sqlite3* conn, std::string_view riga_id) {
    const std::vector<std::string> trovati =
        TRY(db::query_all(conn, "SELECT computo_id FROM righe_computo WHERE id=?1", {riga_id},
                          [](const db::Row& row) { return db::get_text(row, 0); }));
    if (trovati.empty()) return fail(AppError::not_found("riga di computo", riga_id));
    return trovati.front();
}

// The line's bill row must be of `computo_id`, and its day not before the works' delivery.
Status controlla_nel_computo(sqlite3* conn, const LibrettoMisuraInput& in,
                             std::string_view computo_id) {
    if (TRY(computo_della_riga(conn, in.riga_id)) != computo_id)
        return fail(AppError::other(kAltroComputo));
    if (const auto consegna = TRY(data_consegna(conn, computo_id)); consegna && in.data < *consegna)
        return fail(AppError::other("la data " + format_data_it(in.data) +
                                    " viene prima della consegna dei lavori (" +
                                    format_data_it(*consegna) + ")"));
    return {};
}

// The number and the page of the next line of the book of `libro`: after the last line written,
// on its page while that holds fewer than a page's lines, else on the next one.
Result<std::pair<std::int64_t, std::int64_t>> prossimo_posto(sqlite3* conn,
                                                             std::string_view libro) {
    db::Statement stmt = TRY(db::Statement::prepare(
        conn,
        "WITH RECURSIVE seguito(id) AS (SELECT ?1 UNION SELECT c.id FROM computi c JOIN seguito "
        "k ON c.computo_variato_id = k.id), libro AS (SELECT l.numero, l.pagina FROM "
        "libretto_misure l JOIN righe_computo r ON r.id = l.riga_id WHERE r.computo_id IN "
        "seguito), ultima AS (SELECT COALESCE(MAX(pagina), 1) AS p FROM libro) "
        "SELECT COALESCE((SELECT MAX(numero) FROM libro), 0), (SELECT p FROM ultima), (SELECT "
        "COUNT(*) FROM libro WHERE pagina = (SELECT p FROM ultima))"));
    return db::query_first(
        stmt, {libro}, [](const db::Row& row) -> Result<std::pair<std::int64_t, std::int64_t>> {
            const std::int64_t numero = TRY(db::get_i64(row, 0)) + 1;
            const std::int64_t pagina = TRY(db::get_i64(row, 1));
            const std::int64_t sulla_pagina = TRY(db::get_i64(row, 2));
            return std::pair{numero, sulla_pagina < kRighePerPaginaLibretto ? pagina : pagina + 1};
        });
}

// A line as the commands answer it: with its quantity, the statement that booked it and whether
// an issued certificate froze it.
struct MisuraElencata {
    LibrettoMisura m;
    double quantita = 0.0;
    // A copy: the statements it is taken from are gone once the lines are listed.
    std::optional<SalDelLibro> sal;
    bool congelata = false;
};

void append_json(std::string& out, const MisuraElencata& e) {
    JsonObjectWriter w(out);
    w.text("id", e.m.id)
        .text("rigaId", e.m.riga_id)
        .text("data", e.m.data)
        .opt_text("descrizione", e.m.descrizione)
        .opt_number("parti", e.m.parti)
        .opt_number("lung", e.m.lung)
        .opt_number("larg", e.m.larg)
        .opt_number("hpeso", e.m.hpeso)
        .opt_number("quantitaDiretta", e.m.quantita_diretta)
        .flag("negativo", e.m.negativo)
        .opt_text("assistente", e.m.assistente)
        .integer("numero", e.m.numero)
        .integer("pagina", e.m.pagina)
        .text("createdAt", e.m.created_at)
        .number("quantita", e.quantita)
        .opt_text("salId", e.sal ? std::optional<std::string>(e.sal->id) : std::nullopt)
        .opt_integer("salNumero", e.sal ? std::optional<std::int64_t>(e.sal->numero) : std::nullopt)
        .flag("congelata", e.congelata);
}

// What the statements and the certificates say of the lines of one bill's rows.
struct StatoDelComputo {
    std::vector<SalDelLibro> sal;
    std::optional<std::string> certificata_fino_a;
};

// The lines `misure` with their quantity, statement and freezing.
Result<std::vector<MisuraElencata>> elenca(sqlite3* conn, std::vector<LibrettoMisura> misure) {
    std::unordered_map<std::string, std::string> computo_di;  // bill row -> bill
    std::unordered_map<std::string, StatoDelComputo> stati;   // bill -> its state
    std::vector<MisuraElencata> out;
    out.reserve(misure.size());
    for (LibrettoMisura& m : misure) {
        auto riga = computo_di.find(m.riga_id);
        if (riga == computo_di.end())
            riga = computo_di.emplace(m.riga_id, TRY(computo_della_riga(conn, m.riga_id))).first;
        auto stato = stati.find(riga->second);
        if (stato == stati.end())
            stato =
                stati
                    .emplace(riga->second,
                             StatoDelComputo{TRY(sal_del_libro(conn, riga->second)),
                                             TRY(data_certificata_libretto(conn, riga->second))})
                    .first;
        MisuraElencata e;
        e.quantita = quantita_libretto(m);
        if (const SalDelLibro* sal = sal_della_misura(stato->second.sal, m.data)) e.sal = *sal;
        e.congelata =
            stato->second.certificata_fino_a && m.data <= *stato->second.certificata_fino_a;
        e.m = std::move(m);
        out.push_back(std::move(e));
    }
    return out;
}

Result<JsonOut> rispondi_misura(sqlite3* conn, std::string_view id) {
    std::vector<LibrettoMisura> una;
    una.push_back(TRY(load_libretto_misura(conn, id)));
    std::vector<MisuraElencata> e = TRY(elenca(conn, std::move(una)));
    return reply_record(e.front());
}

}  // namespace

namespace {

// The statement rows ?1 whose bill row was copied from none take the signed sum of that row's
// lines dated up to ?2, one grouped sum a row read from the book's index. Each sum is made
// before any row is written (`MATERIALIZED`), and a row already holding it is not written again.
constexpr std::string_view kSommeDirette =
    "WITH somme AS MATERIALIZED (SELECT r.id AS sr, (SELECT somma_quantita(quantita_libretto("
    "l.parti, l.lung, l.larg, l.hpeso, l.quantita_diretta, l.negativo)) FROM libretto_misure l "
    "WHERE l.riga_id = r.riga_id AND l.data <= ?2) AS q FROM sal_righe r WHERE r.sal_id = ?1 AND "
    "EXISTS (SELECT 1 FROM libretto_misure l WHERE l.riga_id = r.riga_id) AND NOT EXISTS (SELECT "
    "1 FROM righe_computo rc WHERE rc.id = r.riga_id AND rc.origine_id IS NOT NULL)) "
    "UPDATE sal_righe SET qta_eseguita = somme.q FROM somme WHERE sal_righe.id = somme.sr AND "
    "sal_righe.qta_eseguita IS NOT somme.q";

// The rows ?1 of a variant's rows: the lines of the bill row and of every row it was copied
// from, at any depth (each once), up to ?2; a row whose lines are all later takes 0.
constexpr std::string_view kSommeVarianti =
    "WITH RECURSIVE catena(sr, riga) AS (SELECT r.id, r.riga_id FROM sal_righe r JOIN "
    "righe_computo rc ON rc.id = r.riga_id WHERE r.sal_id = ?1 AND rc.origine_id IS NOT NULL "
    "UNION SELECT c.sr, rc.origine_id FROM catena c JOIN righe_computo rc ON rc.id = c.riga WHERE "
    "rc.origine_id IS NOT NULL), somme AS MATERIALIZED (SELECT c.sr, somma_quantita("
    "quantita_libretto(l.parti, l.lung, l.larg, l.hpeso, l.quantita_diretta, l.negativo)) FILTER "
    "(WHERE l.data <= ?2) AS q FROM catena c JOIN libretto_misure l ON l.riga_id = c.riga GROUP BY "
    "c.sr) UPDATE sal_righe SET qta_eseguita = somme.q FROM somme WHERE sal_righe.id = somme.sr "
    "AND sal_righe.qta_eseguita IS NOT somme.q";

}  // namespace

Status libretto_nei_sal(sqlite3* conn, std::string_view computo_id,
                        const std::optional<std::string>& sal_id,
                        const std::optional<std::string>& riga_lasciata) {
    // An archive without a book has nothing to sum: a statement of 10,000 rows is not read for it.
    if (!riga_lasciata) {
        db::Statement libro =
            TRY(db::Statement::prepare(conn, "SELECT EXISTS (SELECT 1 FROM libretto_misure)"));
        if (!TRY(db::query_first(libro, {},
                                 [](const db::Row& row) { return db::get_flag(row, 0); })))
            return {};
    }
    const std::vector<SalDelLibro> sal = TRY(sal_del_libro(conn, computo_id));
    db::Statement dirette = TRY(db::Statement::prepare(conn, kSommeDirette));
    db::Statement varianti = TRY(db::Statement::prepare(conn, kSommeVarianti));
    db::Statement azzera = TRY(db::Statement::prepare(
        conn, "UPDATE sal_righe SET qta_eseguita=0 WHERE id=?1 AND qta_eseguita IS NOT 0"));
    for (const SalDelLibro& s : sal) {
        if (sal_id && s.id != *sal_id) continue;
        // What an issued certificate printed stays: its lines are frozen with it.
        if (TRY(certificato_del_sal(conn, s.id))) continue;
        for (db::Statement* somme : {&dirette, &varianti}) {
            somme->bind(1, s.id).bind(2, s.data);
            TRY(somme->run());
            TRY(somme->reset());
        }
        if (!riga_lasciata) continue;
        // The rows of the bill row the book no longer measures: what they held came from lines
        // that are gone.
        const std::vector<std::string> lasciate = TRY(db::query_all(
            conn,
            "SELECT id FROM sal_righe WHERE sal_id=?1 AND (riga_id=?2 OR riga_id IN (SELECT id "
            "FROM righe_computo WHERE origine_id=?2))",
            {s.id, *riga_lasciata}, [](const db::Row& row) { return db::get_text(row, 0); }));
        for (const std::string& riga : lasciate) {
            if (TRY(righe_libretto_riga_sal(conn, riga, s.data))) continue;
            azzera.bind(1, riga);
            TRY(azzera.run());
            TRY(azzera.reset());
        }
    }
    return {};
}

Result<JsonOut> cmd_list_libretto_misure(CommandContext& ctx) {
    const std::string computo_id = TRY(arg_text(ctx, "computoId"));
    const std::optional<std::string> riga_id = TRY(arg_opt_text(ctx, "rigaId"));
    const std::optional<std::string> sal_id = TRY(arg_opt_text(ctx, "salId"));
    DbLock lock(expect_db(ctx.app));
    sqlite3* conn = lock.conn();
    const std::string libro = TRY(libro_del_computo(conn, computo_id));
    std::vector<LibrettoMisura> misure = TRY(load_misure_libro(conn, libro));
    if (riga_id)
        std::erase_if(misure, [&](const LibrettoMisura& m) { return m.riga_id != *riga_id; });
    std::vector<MisuraElencata> elenco = TRY(elenca(conn, std::move(misure)));
    if (sal_id)
        std::erase_if(elenco,
                      [&](const MisuraElencata& e) { return !e.sal || e.sal->id != *sal_id; });
    return reply_array(elenco);
}

namespace {

// Writes the lines `nuove` (each through `controlla_input` already) of the bill `computo_id`
// after the last of its book, in their order, in one transaction with the statements they
// change; every line is checked before the first is written, so a refusal stores none. Answers
// their ids.
Result<std::vector<std::string>> scrivi_misure(DbLock& lock, std::string_view computo_id,
                                               const std::vector<LibrettoMisuraInput>& nuove) {
    sqlite3* conn = lock.conn();
    TRY(load_computo(conn, computo_id));
    for (const LibrettoMisuraInput& in : nuove) {
        TRY(controlla_nel_computo(conn, in, computo_id));
        TRY(controlla_emessi_libretto(conn, in.riga_id, in.data, false));
    }
    std::vector<std::string> ids;
    db::Transaction tx = TRY(db::Transaction::begin(lock));
    const std::string libro = TRY(libro_del_computo(conn, computo_id));
    for (const LibrettoMisuraInput& in : nuove) {
        const std::string id = db::new_uuid_v4();
        const auto [numero, pagina] = TRY(prossimo_posto(conn, libro));
        TRY(db::execute(
            conn,
            "INSERT INTO libretto_misure (id, riga_id, data, descrizione, parti, lung, "
            "larg, hpeso, quantita_diretta, negativo, assistente, numero, pagina, "
            "created_at) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13, "
            "strftime('%Y-%m-%dT%H:%M:%SZ','now'))",
            {id, in.riga_id, in.data, in.descrizione, in.parti, in.lung, in.larg, in.hpeso,
             in.quantita_diretta, in.negativo ? 1 : 0, in.assistente, numero, pagina}));
        ids.push_back(id);
    }
    TRY(libretto_nei_sal(conn, computo_id));
    TRY(tx.commit());
    return ids;
}

Result<std::vector<LibrettoMisuraInput>> decode_inputs(const Json& v) {
    if (!v.is_array())
        return fail(
            AppError::other("invalid type: " + describe_json_value(v) + ", expected a sequence"));
    if (v.empty()) return fail(AppError::other("nessuna riga da scrivere nel libretto"));
    std::vector<LibrettoMisuraInput> out;
    out.reserve(v.size());
    for (const Json& o : v) {
        if (!o.is_object())
            return fail(
                AppError::other("invalid type: " + describe_json_value(o) + ", expected a map"));
        out.push_back(TRY(decode_input(o)));
    }
    return out;
}

}  // namespace

Result<JsonOut> cmd_create_libretto_misura(CommandContext& ctx) {
    const std::string computo_id = TRY(arg_text(ctx, "computoId"));
    LibrettoMisuraInput in = TRY(arg_record<LibrettoMisuraInput>(ctx, "input", decode_input));
    TRY(controlla_input(in));
    DbLock lock(expect_db(ctx.app));
    const std::vector<std::string> ids = TRY(scrivi_misure(lock, computo_id, {in}));
    return rispondi_misura(lock.conn(), ids.front());
}

Result<JsonOut> cmd_create_libretto_misure(CommandContext& ctx) {
    const std::string computo_id = TRY(arg_text(ctx, "computoId"));
    std::vector<LibrettoMisuraInput> nuove = TRY(arg_record<std::vector<LibrettoMisuraInput>>(
        ctx, "inputs", decode_inputs, RecordShape::Any));
    for (LibrettoMisuraInput& in : nuove) TRY(controlla_input(in));
    DbLock lock(expect_db(ctx.app));
    const std::vector<std::string> ids = TRY(scrivi_misure(lock, computo_id, nuove));
    std::vector<LibrettoMisura> scritte;
    scritte.reserve(ids.size());
    for (const std::string& id : ids) scritte.push_back(TRY(load_libretto_misura(lock.conn(), id)));
    return reply_array(TRY(elenca(lock.conn(), std::move(scritte))));
}

Result<JsonOut> cmd_update_libretto_misura(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    LibrettoMisuraInput in = TRY(arg_record<LibrettoMisuraInput>(ctx, "input", decode_input));
    TRY(controlla_input(in));
    DbLock lock(expect_db(ctx.app));
    sqlite3* conn = lock.conn();
    const LibrettoMisura prima = TRY(load_libretto_misura(conn, id));
    const std::string computo_id = TRY(computo_della_riga(conn, prima.riga_id));
    TRY(controlla_nel_computo(conn, in, computo_id));
    // Where the line stands and where it would go: both must be open.
    TRY(controlla_emessi_libretto(conn, prima.riga_id, prima.data, true));
    TRY(controlla_emessi_libretto(conn, in.riga_id, in.data, false));
    {
        db::Transaction tx = TRY(db::Transaction::begin(lock));
        TRY(db::execute(conn,
                        "UPDATE libretto_misure SET riga_id=?2, data=?3, descrizione=?4, parti=?5, "
                        "lung=?6, larg=?7, hpeso=?8, quantita_diretta=?9, negativo=?10, "
                        "assistente=?11 WHERE id=?1",
                        {id, in.riga_id, in.data, in.descrizione, in.parti, in.lung, in.larg,
                         in.hpeso, in.quantita_diretta, in.negativo ? 1 : 0, in.assistente}));
        TRY(libretto_nei_sal(conn, computo_id, std::nullopt, prima.riga_id));
        TRY(tx.commit());
    }
    return rispondi_misura(conn, id);
}

Result<JsonOut> cmd_delete_libretto_misura(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    DbLock lock(expect_db(ctx.app));
    sqlite3* conn = lock.conn();
    Result<LibrettoMisura> prima = load_libretto_misura(conn, id);
    if (!prima) {
        if (prima.error().kind == ErrorKind::NotFound) return json_null();
        return fail(std::move(prima).error());
    }
    TRY(controlla_emessi_libretto(conn, prima->riga_id, prima->data, true));
    const std::string computo_id = TRY(computo_della_riga(conn, prima->riga_id));
    {
        db::Transaction tx = TRY(db::Transaction::begin(lock));
        TRY(db::execute(conn, "DELETE FROM libretto_misure WHERE id=?1", {id}));
        TRY(libretto_nei_sal(conn, computo_id, std::nullopt, prima->riga_id));
        TRY(tx.commit());
    }
    return json_null();
}

namespace {

using EsportaLibro = Status (*)(sqlite3*, std::string_view, const std::optional<std::string>&,
                                const std::filesystem::path&);

// The book of `computoId`, whole or of the statement `salId`, written at `outPath` under the
// `Db` lock, so that the register records the very book it read.
Result<JsonOut> esporta_libro(CommandContext& ctx, EsportaLibro esporta) {
    const std::string computo_id = TRY(arg_text(ctx, "computoId"));
    const std::optional<std::string> sal_id = TRY(arg_opt_text(ctx, "salId"));
    const std::filesystem::path out_path = TRY(arg_output_path(ctx, "outPath"));
    DbLock lock(expect_db(ctx.app));
    TRY(esporta(lock.conn(), computo_id, sal_id, out_path));
    return json_null();
}

}  // namespace

Result<JsonOut> cmd_export_libretto_misure_pdf(CommandContext& ctx) {
    return esporta_libro(ctx, export_libro_lavori_pdf);
}

Result<JsonOut> cmd_export_libretto_misure_docx(CommandContext& ctx) {
    return esporta_libro(ctx, export_libro_lavori_docx);
}
