/*
 * Stores a project's certificates and fills in their opening figures from the project's accounts.
 * Creation takes the works amount, the contract amount and the balance from the statements and the
 * contract as they stand, and from then on these are plain stored values that an update
 * overwrites. The list adds a freshly computed balance to certificates of regular execution, so
 * the user can compare it with the stored one. The penalty is worked out on request from the
 * stored record and is not saved by that command.
 */
#include "commands/certificati.h"

#include <vector>

#include "conti/certificati.h"
#include "conti/dati_registro.h"
#include "conti/ribasso.h"
#include "db/db.h"
#include "db/genitori.h"
#include "db/load_certificato.h"
#include "db/readers.h"
#include "db/uuid.h"
#include "importi/importi.h"
#include "ipc/app.h"
#include "ipc/args.h"
#include "ipc/regole_campi.h"

// Leaves `id` and `project_id` unset: the update finds its row by its own "id" argument and does
// not write the project, so a certificate cannot move to another one through this input.
Result<Certificato> decode_certificato_input(const Json& o) {
    Certificato in;
    in.tipo = TRY(controlla_campo(Campo::CertificatoTipo, TRY(field_text(o, "tipo"))));
    in.data = TRY(controlla_campo(Campo::CertificatoData, TRY(field_opt_text(o, "data"))));
    in.contratto_estremi = TRY(field_text(o, "contrattoEstremi"));
    in.data_consegna = TRY(
        controlla_campo(Campo::CertificatoDataConsegna, TRY(field_opt_text(o, "dataConsegna"))));
    in.data_ultimazione = TRY(controlla_campo(Campo::CertificatoDataUltimazione,
                                              TRY(field_opt_text(o, "dataUltimazione"))));
    // The day counts get their range from the same table of field rules, but here it goes into the
    // reader itself instead of a second check on the value read.
    in.giorni_contratto =
        TRY(field_i64(o, "giorniContratto", intervallo_di(Campo::CertificatoGiorniContratto)));
    in.giorni_proroga =
        TRY(field_i64(o, "giorniProroga", intervallo_di(Campo::CertificatoGiorniProroga)));
    in.giorni_sospensione =
        TRY(field_i64(o, "giorniSospensione", intervallo_di(Campo::CertificatoGiorniSospensione)));
    in.lavorazioni_residue = TRY(field_text(o, "lavorazioniResidue"));
    in.termine_residue = TRY(controlla_campo(Campo::CertificatoTermineResidue,
                                             TRY(field_opt_text(o, "termineResidue"))));
    in.importo_contratto = TRY(field_f64(o, "importoContratto"));
    in.importo_lavori = TRY(field_f64(o, "importoLavori"));
    in.penale_importo = TRY(field_f64(o, "penaleImporto"));
    in.penale_mille = TRY(field_f64(o, "penaleMille"));
    in.rata_saldo = TRY(field_f64(o, "rataSaldo"));
    in.presenti = TRY(field_text(o, "presenti"));
    in.note = TRY(field_text(o, "note"));
    return in;
}

void append_json(std::string& out, const Certificato& c) {
    JsonObjectWriter(out)
        .text("id", c.id)
        .text("projectId", c.project_id)
        .text("tipo", c.tipo)
        .opt_text("data", c.data)
        .text("contrattoEstremi", c.contratto_estremi)
        .opt_text("dataConsegna", c.data_consegna)
        .opt_text("dataUltimazione", c.data_ultimazione)
        .integer("giorniContratto", c.giorni_contratto)
        .integer("giorniProroga", c.giorni_proroga)
        .integer("giorniSospensione", c.giorni_sospensione)
        .text("lavorazioniResidue", c.lavorazioni_residue)
        .opt_text("termineResidue", c.termine_residue)
        .number("importoContratto", c.importo_contratto)
        .number("importoLavori", c.importo_lavori)
        .number("penaleImporto", c.penale_importo)
        .number("penaleMille", c.penale_mille)
        .number("rataSaldo", c.rata_saldo)
        .text("presenti", c.presenti)
        .text("note", c.note);
}

void append_json(std::string& out, const CalcoloPenale& p) {
    JsonObjectWriter(out)
        .integer("ritardo", p.ritardo)
        .number("aliquota", p.aliquota)
        .flag("aliquotaFuori", p.aliquota_fuori)
        .number("importo", p.importo)
        .number("tetto", p.tetto)
        .flag("alTetto", p.al_tetto);
}

namespace {

// A certificate as the list gives it: with the final account's balance that a certificate of
// regular execution proposes less the penalty (the interface subtracts the penalty as it is
// edited).
struct CertificatoElencato {
    Certificato certificato;
    // Empty for the other types of certificate, and also for one of regular execution when the
    // project has no balance to propose; the JSON then says null.
    std::optional<PropostaSaldo> proposta;
};

void append_json(std::string& out, const CertificatoElencato& e) {
    append_json(out, e.certificato);
    // The certificate's object is already closed, so its last brace is taken off, the extra key is
    // added and the brace is put back: `{"id":"a"}` becomes `{"id":"a","saldoContoFinale":null}`.
    // This relies on the object ending in `}` with nothing after it and on its having at least one
    // key before the comma.
    out.pop_back();
    out += ",\"saldoContoFinale\":";
    if (e.proposta)
        JsonObjectWriter(out)
            .text("computo", e.proposta->computo)
            .integer("numeroSal", e.proposta->numero)
            .number("saldo", e.proposta->saldo);
    else
        out += "null";
    out += '}';
}

}  // namespace

Result<JsonOut> cmd_list_certificati(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    std::vector<CertificatoElencato> certificati;
    {
        DbLock lock(expect_db(ctx.app));
        // created_at has whole seconds: the rowid keeps the creation order within one second.
        const std::vector<Certificato> letti =
            TRY(db::query_all(lock.conn(),
                              db::with_columns("SELECT {} FROM certificati WHERE project_id=?1 "
                                               "ORDER BY tipo, created_at, rowid",
                                               db::CERTIFICATO_COLUMNS),
                              {project_id}, db::read_certificato));
        for (const Certificato& c : letti) {
            // The proposal is computed while the lock is still held, so it agrees with the
            // certificates just read. It is not stored, so it can differ from the `rataSaldo`
            // saved when the certificate was created.
            CertificatoElencato e{c, std::nullopt};
            if (certificato_tipo(c.tipo) == CertificatoTipo::RegolareEsecuzione)
                e.proposta = TRY(proposta_rata_saldo(lock.conn(), project_id, 0.0));
            certificati.push_back(std::move(e));
        }
    }
    // The JSON is built after the inner block has released the lock, from copies that no longer
    // need the database.
    return reply_array(certificati);
}

Result<JsonOut> cmd_create_certificato(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    const std::string tipo =
        TRY(controlla_campo(Campo::CertificatoTipo, TRY(arg_text(ctx, "tipo"))));
    Certificato nuovo;
    {
        DbLock lock(expect_db(ctx.app));
        // An unknown project is refused here, before any figure is gathered for it.
        TRY(db::richiedi_genitore(lock.conn(), db::kProgetto, project_id));
        // The net works (under the tender discount) of the statement with the highest number
        // among all the project's bills; a snapshot the user corrects afterwards.
        const std::vector<std::string> ultimo = TRY(db::query_all(
            lock.conn(),
            "SELECT s.id FROM sal s JOIN computi c ON c.id = s.computo_id WHERE c.project_id = ?1 "
            "ORDER BY s.numero DESC LIMIT 1",
            {project_id}, [](const db::Row& row) { return db::get_text(row, 0); }));
        // The query gives one id at most. With statements 1 to 3 on one bill and 1 to 5 on
        // another, number 5 supplies the amount; a project without statements starts from 0.
        const double importo_lavori =
            ultimo.empty() ? 0.0
                           : TRY(load_importi_stato(lock.conn(), ultimo.front())).eseguito.netto;
        // Under a tender discount the contract amount starts as the net contract, the figure its
        // penalty and its tenth are taken on; without one it is typed, as it always was.
        const ContrattoProgetto contratto = TRY(load_contratto_progetto(lock.conn(), project_id));
        const double importo_contratto =
            con_ribasso(contratto.ribasso) ? contratto.importi.netto : 0.0;
        // A certificate of regular execution starts from the balance the final account leaves.
        double rata_saldo = 0.0;
        // The other types keep 0, as does a certificate of regular execution for which there is no
        // proposal.
        if (certificato_tipo(tipo) == CertificatoTipo::RegolareEsecuzione)
            if (const auto proposta = TRY(proposta_rata_saldo(lock.conn(), project_id, 0.0)))
                rata_saldo = proposta->rata;
        const std::string id = db::new_uuid_v4();
        // Only the figures worked out above are written; the remaining columns take the table's
        // defaults. The record is then loaded back, so the answer includes those defaults as well
        // as the new id.
        TRY(db::execute(lock.conn(),
                        "INSERT INTO certificati (id, project_id, tipo, importo_lavori, "
                        "importo_contratto, rata_saldo, created_at) VALUES (?1,?2,?3,?4,?5,?6, "
                        "strftime('%Y-%m-%dT%H:%M:%SZ','now'))",
                        {id, project_id, tipo, importo_lavori, importo_contratto, rata_saldo}));
        nuovo = TRY(load_certificato_record(lock.conn(), id));
    }
    return reply_record(nuovo);
}

Result<JsonOut> cmd_update_certificato(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    const Certificato in = TRY(arg_record<Certificato>(ctx, "input", decode_certificato_input));
    DbLock lock(expect_db(ctx.app));
    // Replaces every field the user can edit at once, so the input must carry the whole
    // certificate and not just what changed. The values follow the numbers ?1 to ?18 by position:
    // a new column needs its place in both lists. `project_id` and `created_at` are left alone,
    // which keeps the certificate's place among those of its type. An unknown id matches no row
    // and is answered with null as well.
    TRY(db::execute(
        lock.conn(),
        "UPDATE certificati SET tipo=?2, data=?3, contratto_estremi=?4, data_consegna=?5, "
        "data_ultimazione=?6, giorni_contratto=?7, giorni_proroga=?8, giorni_sospensione=?9, "
        "lavorazioni_residue=?10, termine_residue=?11, importo_contratto=?12, "
        "importo_lavori=?13, penale_importo=?14, penale_mille=?15, rata_saldo=?16, "
        "presenti=?17, note=?18 WHERE id=?1",
        {id, in.tipo, in.data, in.contratto_estremi, in.data_consegna, in.data_ultimazione,
         in.giorni_contratto, in.giorni_proroga, in.giorni_sospensione, in.lavorazioni_residue,
         in.termine_residue, in.importo_contratto, in.importo_lavori, in.penale_importo,
         in.penale_mille, in.rata_saldo, in.presenti, in.note}));
    return json_null();
}

Result<JsonOut> cmd_delete_certificato(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    DbLock lock(expect_db(ctx.app));
    // Deleting an id that no certificate has is no error: nothing matches and the answer is the
    // same null.
    TRY(db::execute(lock.conn(), "DELETE FROM certificati WHERE id=?1", {id}));
    return json_null();
}

Result<JsonOut> cmd_penale_certificato(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    std::optional<CalcoloPenale> penale;
    {
        DbLock lock(expect_db(ctx.app));
        // Works on the stored record, so edits the user has not saved yet do not count. A failed
        // load ends the command with its error, while a certificate for which `calcola_penale`
        // gives no result is answered with null.
        penale = calcola_penale(TRY(load_certificato_record(lock.conn(), id)));
    }
    if (!penale) return json_null();
    return reply_record(*penale);
}
