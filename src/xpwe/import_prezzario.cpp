#include "xpwe/import_prezzario.h"

#include <memory>

#include "core/memoria_libera.h"
#include "db/prezzari_store.h"
#include "db/sqlite.h"
#include "db/transaction.h"
#include "db/uuid.h"
#include "text/white_space.h"

namespace {

// While it lives, the connection reads the database file with plain reads instead of mapping
// it: every page a large store touches through the mapping stays resident in the process. The
// size the connection had is read first and given back at the end.
class SenzaMappatura {
  public:
    static Result<std::unique_ptr<SenzaMappatura>> apri(sqlite3* conn) {
        db::Statement stmt = TRY(db::Statement::prepare(conn, "PRAGMA mmap_size"));
        const std::int64_t prima =
            TRY(db::query_first(stmt, {}, [](const db::Row& row) { return db::get_i64(row, 0); }));
        TRY(db::exec(conn, "PRAGMA mmap_size = 0"));
        return std::unique_ptr<SenzaMappatura>(new SenzaMappatura(conn, prima));
    }
    ~SenzaMappatura() {
        // A failure leaves plain reads in force: slower, never wrong.
        (void)db::exec(conn_, "PRAGMA mmap_size = " + std::to_string(prima_));
    }
    SenzaMappatura(const SenzaMappatura&) = delete;
    SenzaMappatura& operator=(const SenzaMappatura&) = delete;

  private:
    SenzaMappatura(sqlite3* conn, std::int64_t prima) : conn_(conn), prima_(prima) {}
    sqlite3* conn_;
    std::int64_t prima_;
};

VoceImportata voce_importata(const XpweVoce& v) {
    const XpweVoceElenco& ep = *v.elenco;
    VoceImportata item;
    item.descrizione = ep.descrizione.str();
    item.codice = ep.codice;
    item.um = ep.um;
    if (ep.capitolo) item.capitolo = ep.capitolo->str();
    item.prezzo = ep.prezzo;
    item.incidenza_mdo = ep.incidenza_mdo;
    return item;
}

// An analysis is named as the user reads the item: "<code> — <description>", or the
// description alone when the item has no code.
std::string nome_analisi(const VoceImportata& voce) {
    const std::string descrizione = db::shorten_descrizione(voce.descrizione);
    const std::string_view codice =
        voce.codice ? trim_white_space(*voce.codice) : std::string_view();
    if (codice.empty()) return descrizione;
    return std::string(codice) + " — " + descrizione;
}

// Writes one analysis with its components and links it to item `voce_id`.
Status write_analisi(const XpweAnalisi& analisi, const VoceImportata& voce,
                     const std::string& voce_id, const std::string& prezzario_id,
                     const PrezzarioMeta& meta, db::Statement& insert_analisi,
                     db::Statement& insert_componente, db::Statement& link) {
    const std::string analisi_id = db::new_uuid_v4();
    insert_analisi.bind(1, analisi_id)
        .bind(2, nome_analisi(voce))
        .bind(3, voce.um)
        .bind(4, meta.nome)
        .bind(5, analisi.spese_generali_pct)
        .bind(6, analisi.utile_pct)
        .bind(7, prezzario_id);
    TRY(insert_analisi.run());
    TRY(insert_analisi.reset());
    for (std::size_t i = 0; i < analisi.componenti.size(); ++i) {
        const XpweComponente& c = analisi.componenti[i];
        // A fictitious row is kept for the reader's eye but must not add to the price.
        const std::string descrizione =
            c.fittizio ? c.descrizione + " (rigo non conteggiato)" : c.descrizione;
        insert_componente.bind(1, db::new_uuid_v4())
            .bind(2, analisi_id)
            .bind(3, c.tipo)
            .bind(4, descrizione)
            .bind(5, c.um)
            .bind(6, c.fittizio ? 0.0 : c.quantita)
            .bind(7, c.prezzo)
            .bind(8, static_cast<std::int64_t>(i));
        TRY(insert_componente.run());
        TRY(insert_componente.reset());
    }
    link.bind(1, voce_id).bind(2, analisi_id);
    TRY(link.run());
    return link.reset();
}

}  // namespace

std::vector<VoceImportata> map_voci_xpwe_prezzario(const std::vector<XpweVoce>& voci) {
    std::vector<VoceImportata> out;
    out.reserve(voci.size());
    for (const XpweVoce& v : voci) {
        if (trim_white_space(v.elenco->descrizione).empty()) continue;
        out.push_back(voce_importata(v));
    }
    return out;
}

std::vector<VoceImportata> map_voci_xpwe_prezzario(std::vector<XpweVoce>&& voci) {
    std::vector<VoceImportata> out;
    out.reserve(voci.size());
    for (XpweVoce& v : voci) {
        if (!trim_white_space(v.elenco->descrizione).empty()) out.push_back(voce_importata(v));
        v = XpweVoce{};
    }
    std::vector<XpweVoce>().swap(voci);
    return out;
}

Result<std::vector<CodiceVoceScritta>> load_codici_prezzario(db::Rows& rows) {
    return db::collect_rows(rows, [](const db::Row& row) -> Result<CodiceVoceScritta> {
        CodiceVoceScritta c;
        c.id = TRY(db::get_text(row, 0));
        c.codice = TRY(db::get_opt_text(row, 1));
        return c;
    });
}

Result<CodiciScritti> load_codici_alle_posizioni(db::Rows& rows,
                                                 std::span<const std::size_t> posizioni) {
    CodiciScritti out;
    out.scelti.reserve(posizioni.size());
    auto prossima = posizioni.begin();
    for (; std::optional<db::Row> row = TRY(rows.next()); ++out.righe) {
        if (prossima == posizioni.end() || *prossima != out.righe) continue;
        ++prossima;
        CodiceVoceScritta c;
        c.id = TRY(db::get_text(*row, 0));
        c.codice = TRY(db::get_opt_text(*row, 1));
        out.scelti.push_back(std::move(c));
    }
    return out;
}

Result<EsitoImportPrezzarioXpwe> insert_prezzario_xpwe(Db& db, const std::filesystem::path& path,
                                                       const PrezzarioMeta& meta,
                                                       ProgressoImport* progresso) {
    XpweDocumento doc = TRY(read_xpwe(path, progresso, LetturaXpwe::Elenco));
    // Pair each analysis with its item's position among the described items.
    std::vector<std::size_t> posizioni;
    std::vector<std::shared_ptr<const XpweAnalisi>> analisi_lette;
    {
        std::size_t posizione = 0;
        for (const XpweVoce& v : doc.voci) {
            if (trim_white_space(v.elenco->descrizione).empty()) continue;
            if (v.elenco->analisi) {
                posizioni.push_back(posizione);
                analisi_lette.push_back(v.elenco->analisi);
            }
            ++posizione;
        }
    }
    // The reader's tables, freed, go back to the system before the list is made again as the
    // store takes it, and the file's items before the store runs: a large list is held at most
    // twice at any time, never three times.
    (void)restituisci_memoria_libera();
    std::vector<VoceImportata> items = map_voci_xpwe_prezzario(std::move(doc.voci));
    (void)restituisci_memoria_libera();
    const bool avanzamento = progresso != nullptr && progresso->attivo && progresso->invia;
    const std::uint64_t totale = items.size();

    DbLock lock(db);
    sqlite3* conn = lock.conn();
    const std::unique_ptr<SenzaMappatura> senza_mappatura = TRY(SenzaMappatura::apri(conn));
    EsitoImportPrezzarioXpwe esito;
    std::string prezzario_id;
    {
        db::Transaction tx = TRY(db::Transaction::begin(lock));
        if (avanzamento) progresso->invia("scrittura", 0, totale);
        prezzario_id = TRY(db::insert_prezzario_step(conn, meta, items));
        esito.voci = static_cast<std::int64_t>(items.size());
        if (avanzamento) progresso->invia("scrittura", totale, totale);
        if (!posizioni.empty()) {
            db::Statement codici = TRY(db::Statement::prepare(
                conn, "SELECT id, codice FROM voci_prezzo WHERE prezzario_id=?1 ORDER BY rowid"));
            CodiciScritti scritte;
            {
                db::Rows rows = TRY(db::bind_one_param(codici, prezzario_id));
                scritte = TRY(load_codici_alle_posizioni(rows, posizioni));
            }
            if (scritte.righe != items.size())
                return fail(AppError::other("il listino ha " + std::to_string(items.size()) +
                                            " voci ma ne risultano scritte " +
                                            std::to_string(scritte.righe) +
                                            ": analisi non collegate"));
            db::Statement insert_analisi = TRY(db::Statement::prepare(
                conn,
                "INSERT INTO analisi (id, nome, um, note, spese_generali_pct, utile_pct, "
                "created_at, prezzario_id) VALUES "
                "(?1,?2,?3,?4,?5,?6,strftime('%Y-%m-%dT%H:%M:%SZ','now'),?7)"));
            db::Statement insert_componente = TRY(db::Statement::prepare(
                conn,
                "INSERT INTO analisi_componenti (id, analisi_id, tipo, descrizione, um, quantita, "
                "prezzo_unitario, posizione) VALUES (?1,?2,?3,?4,?5,?6,?7,?8)"));
            db::Statement link = TRY(
                db::Statement::prepare(conn, "UPDATE voci_prezzo SET analisi_id=?2 WHERE id=?1"));
            for (std::size_t i = 0; i < posizioni.size(); ++i) {
                const XpweAnalisi* analisi = analisi_lette[i].get();
                const CodiceVoceScritta& scritta = scritte.scelti.at(i);
                const VoceImportata& voce = items.at(posizioni[i]);
                if (scritta.codice != voce.codice)
                    return fail(AppError::other(
                        "le voci scritte non corrispondono a quelle lette dal file: analisi non "
                        "collegate"));
                TRY(write_analisi(*analisi, voce, scritta.id, prezzario_id, meta, insert_analisi,
                                  insert_componente, link));
                ++esito.analisi;
            }
        }
        TRY(tx.commit());
    }
    // Stored: the items and analyses as read go back to the system before the search tables
    // are built, which take memory of their own.
    std::vector<VoceImportata>().swap(items);
    std::vector<std::shared_ptr<const XpweAnalisi>>().swap(analisi_lette);
    (void)restituisci_memoria_libera();
    esito.prezzario = TRY(db::finish_insert_prezzario(conn, prezzario_id));
    esito.avvisi = std::move(doc.avvisi);
    return esito;
}
