#include "db/prezzari_store.h"

#include <algorithm>
#include <cstdio>

#include "db/indice_prezzario.h"
#include "db/load.h"
#include "db/sqlite.h"
#include "db/transaction.h"
#include "db/uuid.h"
#include "text/codice.h"
#include "text/utf8.h"
#include "text/white_space.h"

namespace db {

namespace {

// The list's own row; answers its new id.
Result<std::string> inserisci_lista(sqlite3* conn, const PrezzarioMeta& meta) {
    const std::string id = new_uuid_v4();
    Statement list = TRY(Statement::prepare(
        conn,
        "INSERT INTO prezzari (id, nome, fonte, anno, regione, valuta, created_at)\n"
        "         VALUES (?1,?2,?3,?4,?5,'EUR',strftime('%Y-%m-%dT%H:%M:%SZ','now'))"));
    list.bind(1, id)
        .bind(2, meta.nome)
        .bind(3, meta.fonte)
        .bind(4, meta.anno)
        .bind(5, meta.regione);
    TRY(list.run());
    return id;
}

Result<Statement> prepara_voci(sqlite3* conn) {
    return Statement::prepare(
        conn,
        "INSERT INTO voci_prezzo (id, prezzario_id, codice, descrizione, um, prezzo, capitolo, "
        "incidenza_mdo, codice_norm, codice_norm_nz, introduzione, tol)\n"
        "             VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12)");
}

// Writes `items` under the list `id`.
Status inserisci_voci(Statement& insert, const std::string& id,
                      std::span<const VoceImportata> items) {
    // Random identifiers handed out in ascending order: the primary-key index then grows at one
    // end instead of splitting pages all over, which makes a whole list store markedly faster.
    std::vector<std::string> voce_ids = new_uuids_v4(items.size());
    std::sort(voce_ids.begin(), voce_ids.end());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const VoceImportata& v = items[i];
        const std::string& voce_id = voce_ids[i];
        const std::string norm = norm_codice(v.codice.value_or(std::string()));
        std::optional<std::int64_t> tol;
        if (v.tol) tol = *v.tol;
        insert.bind(1, voce_id)
            .bind(2, id)
            .bind(3, v.codice)
            .bind(4, v.descrizione)
            .bind(5, v.um)
            .bind(6, v.prezzo)
            .bind(7, v.capitolo)
            .bind(8, v.incidenza_mdo)
            .bind(9, norm)
            .bind(10, codice_senza_zeri(norm))
            .bind(11, v.introduzione)
            .bind(12, tol);
        TRY(insert.run());
        TRY(insert.reset());
    }
    return {};
}

// Items written a batch at a time: as many as keep a batch of ordinary items within a few
// megabytes, and the identifiers of one batch in order.
constexpr std::size_t kVociPerLotto = 4096;

}  // namespace

Result<std::string> insert_prezzario_step(sqlite3* conn, const PrezzarioMeta& meta,
                                          std::span<const VoceImportata> items) {
    if (items.empty()) return fail(AppError::other("nessuna voce valida da importare"));
    const std::string id = TRY(inserisci_lista(conn, meta));
    Statement insert = TRY(prepara_voci(conn));
    TRY(inserisci_voci(insert, id, items));
    return id;
}

Result<Prezzario> insert_prezzario_a_lotti(sqlite3* conn, const PrezzarioMeta& meta,
                                           const FonteVoci& voci) {
    std::string id;
    {
        Transaction tx = TRY(Transaction::begin(conn));
        id = TRY(inserisci_lista(conn, meta));
        Statement insert = TRY(prepara_voci(conn));
        std::vector<VoceImportata> lotto;
        lotto.reserve(kVociPerLotto);
        std::size_t scritte = 0;
        const auto scrivi = [&]() -> Status {
            TRY(inserisci_voci(insert, id, lotto));
            scritte += lotto.size();
            lotto.clear();
            return {};
        };
        TRY(voci([&](VoceImportata&& v) -> Status {
            lotto.push_back(std::move(v));
            if (lotto.size() == kVociPerLotto) return scrivi();
            return {};
        }));
        TRY(scrivi());
        // The transaction, not yet committed, is rolled back as it goes.
        if (scritte == 0) return fail(AppError::other("nessuna voce valida da importare"));
        TRY(tx.commit());
    }
    return finish_insert_prezzario(conn, id);
}

Result<Prezzario> insert_prezzario(sqlite3* conn, const PrezzarioMeta& meta,
                                   std::span<const VoceImportata> items) {
    if (items.empty()) return fail(AppError::other("nessuna voce valida da importare"));
    std::string id;
    {
        Transaction tx = TRY(Transaction::begin(conn));
        id = TRY(insert_prezzario_step(conn, meta, items));
        TRY(tx.commit());
    }
    return finish_insert_prezzario(conn, id);
}

Result<Prezzario> finish_insert_prezzario(sqlite3* conn, const std::string& id) {
    if (auto built = build_indice_prezzario(conn, id); !built)
        std::fprintf(stderr, "indice di ricerca non costruito per il prezzario %s: %s\n",
                     id.c_str(), format_app_error(built.error()).c_str());
    return load_prezzario(conn, id);
}

Status delete_analisi_prezzario(sqlite3* conn, std::string_view id) {
    Statement detach = TRY(Statement::prepare(conn,
                                              "UPDATE voci_prezzo SET analisi_id = NULL WHERE "
                                              "prezzario_id = ?1 AND analisi_id IS NOT NULL"));
    detach.bind(1, id);
    TRY(detach.run());
    Statement remove = TRY(Statement::prepare(conn, "DELETE FROM analisi WHERE prezzario_id = ?1"));
    remove.bind(1, id);
    return remove.run();
}

Status delete_prezzario_step(sqlite3* conn, std::string_view id) {
    // The index goes first and its failure is no reason to keep the list: the search builds a
    // missing index again, while a list that cannot be deleted would stay forever.
    (void)drop_indice_prezzario(conn, id);
    TRY(delete_analisi_prezzario(conn, id));
    Statement remove = TRY(Statement::prepare(conn, "DELETE FROM prezzari WHERE id=?1"));
    remove.bind(1, id);
    return remove.run();
}

Status delete_prezzario_completo(sqlite3* conn, std::string_view id) {
    Transaction tx = TRY(Transaction::begin(conn));
    TRY(delete_prezzario_step(conn, id));
    return tx.commit();
}

std::string shorten_descrizione(std::string_view text) {
    std::string out;
    for (std::string_view word : split_white_space(text)) {
        if (!out.empty()) out += ' ';
        out += word;
    }
    // Keep the first 120 characters (scalar values), never cutting one in half.
    std::size_t chars = 0;
    for (std::size_t at = 0; at < out.size(); ++chars) {
        if (chars == 120) {
            out.resize(at);
            break;
        }
        const std::size_t len = decode_utf8_at(out, at).length;
        at += len == 0 ? 1 : len;
    }
    return out;
}

}  // namespace db
