#include "scadenze/scadenze.h"

#include <algorithm>
#include <unordered_map>

#include "db/rows.h"
#include "db/sqlite.h"
#include "scadenze/calendario.h"
#include "text/iso_date.h"
#include "text/white_space.h"

namespace {

struct Tipo {
    const char* chiave;
    const char* norma;
};
constexpr Tipo kFineLavori{"scad.fineLavori", "art. 121 D.Lgs. 36/2023"};
constexpr Tipo kRegolareEsecuzione{"scad.regolareEsecuzione", "All. II.14 art. 28 c. 3"};
constexpr Tipo kResidue{"scad.residue", "All. II.14 art. 28"};
constexpr Tipo kProroga{"scad.proroga", "codice art. 121 c. 8"};
constexpr Tipo kSinistro{"scad.sinistro", "All. II.14 art. 9 c. 2"};
constexpr Tipo kControdeduzioni{"scad.controdeduzioni", "All. II.14 art. 10 c. 2"};
constexpr Tipo kContoFinale{"scad.contoFinale", "All. II.14 art. 7 c. 3"};

// The RUP decides on an extension within thirty days, the contractor reports an accident within
// five, and signs the final account within thirty of the RUP's invitation.
constexpr std::int64_t kGiorniDetermina = 30;
constexpr std::int64_t kGiorniDenuncia = 5;
constexpr std::int64_t kGiorniFirma = 30;
// The certificate of regular execution is due three months after completion.
constexpr std::int64_t kMesiRegolareEsecuzione = 3;

constexpr std::string_view kQueryCertificati =
    "SELECT p.rowid, p.id, p.name, c.data_consegna, c.data_ultimazione, c.giorni_contratto, "
    "c.giorni_proroga, c.giorni_sospensione, c.termine_residue, c.lavorazioni_residue, "
    "EXISTS (SELECT 1 FROM certificati c2 WHERE c2.project_id = c.project_id "
    "AND c2.tipo = 'regolare_esecuzione') AS chiuso "
    "FROM certificati c JOIN projects p ON p.id = c.project_id "
    "WHERE p.archived = 0 AND c.tipo <> 'regolare_esecuzione'";

constexpr std::string_view kQueryAtti =
    "SELECT p.rowid, p.id, p.name, a.tipo, a.data, a.pro_determina, a.ris_termine, "
    "a.sin_denuncia FROM dl_atti a JOIN projects p ON p.id = a.project_id "
    "WHERE p.archived = 0 AND a.tipo IN ('proroga', 'sinistro', 'relazione_risoluzione', "
    "'rup_invito_firma')";

bool vuota(const std::optional<std::string>& testo) {
    return !testo || trim_white_space(*testo).empty();
}

// The local day number `offset` days after `base`; none when `base` is absent, blank or not a
// usable date, or when the due day is not usable.
std::optional<std::int64_t> giorno_di_scadenza(const std::optional<std::string>& base,
                                               std::int64_t offset) {
    if (!base) return std::nullopt;
    const std::string_view testo = trim_white_space(*base);
    if (testo.empty()) return std::nullopt;
    const auto giorno = leggi_giorno(testo);
    if (!giorno) return std::nullopt;
    return sposta_giorni(*giorno, offset);
}

// Today and the notice window: a deadline further ahead than `preavviso` days is not kept.
struct Finestra {
    std::int64_t oggi = 0;
    std::int64_t preavviso = 0;
};

// Gathers the deadlines with their project written once, however many deadlines it has: years
// of overdue acts make thousands of entries, and a copy of the names in each would double the
// memory the list touches.
class Raccolta {
  public:
    Raccolta(const Finestra& f, ElencoScadenze& elenco) : f_(f), elenco_(elenco) {}

    // Makes the project of `row` (its rowid, id and name in the first three columns) the one
    // the next deadlines belong to.
    Status progetto(const db::Row& row) {
        const std::int64_t rowid = TRY(db::get_i64(row, 0));
        const auto [it, nuovo] = indici_.try_emplace(rowid, elenco_.progetti.size());
        if (nuovo)
            elenco_.progetti.push_back({TRY(db::get_text(row, 1)), TRY(db::get_text(row, 2))});
        corrente_ = it->second;
        return {};
    }

    void aggiungi(const Tipo& tipo, std::int64_t giorno) {
        const std::int64_t mancano = giorno - f_.oggi;
        if (mancano > f_.preavviso) return;
        elenco_.voci.push_back({corrente_, tipo.chiave, tipo.norma, giorno, mancano});
    }

    // The deadline `offset` days after `base`, when `base` is a usable date and the due day too.
    void aggiungi(const Tipo& tipo, const std::optional<std::string>& base, std::int64_t offset) {
        if (const auto giorno = giorno_di_scadenza(base, offset)) aggiungi(tipo, *giorno);
    }

  private:
    Finestra f_;
    ElencoScadenze& elenco_;
    std::unordered_map<std::int64_t, std::size_t> indici_;
    std::size_t corrente_ = 0;
};

// The deadlines of one certificate, in the order fine dei lavori, regular execution, residues.
Status da_certificato(const db::Row& row, Raccolta& out) {
    TRY(out.progetto(row));
    const auto consegna = TRY(db::get_opt_text(row, 3));
    const auto ultimazione = TRY(db::get_opt_text(row, 4));
    const std::int64_t contratto = TRY(db::get_i64(row, 5));
    const std::int64_t proroga = TRY(db::get_i64(row, 6));
    const std::int64_t sospensione = TRY(db::get_i64(row, 7));
    const auto termine_residue = TRY(db::get_opt_text(row, 8));
    const std::string residue = TRY(db::get_text(row, 9));
    const bool chiuso = TRY(db::get_flag(row, 10));

    // The three counts are added as stored (a negative extension brings the end forward); a
    // sum past the 64-bit range has no due day.
    std::int64_t giorni = 0;
    const bool somma_ok = !__builtin_add_overflow(contratto, proroga, &giorni) &&
                          !__builtin_add_overflow(giorni, sospensione, &giorni);
    if (contratto > 0 && vuota(ultimazione) && somma_ok)
        out.aggiungi(kFineLavori, consegna, giorni);
    if (!chiuso && ultimazione)
        if (const auto fine = leggi_giorno(*ultimazione))
            if (const auto dovuto = add_months(*fine, kMesiRegolareEsecuzione))
                out.aggiungi(kRegolareEsecuzione, *dovuto);
    if (!trim_white_space(residue).empty()) out.aggiungi(kResidue, termine_residue, 0);
    return {};
}

Status da_atto(const db::Row& row, Raccolta& out) {
    TRY(out.progetto(row));
    const std::string tipo = TRY(db::get_text(row, 3));
    const auto data = TRY(db::get_opt_text(row, 4));
    const auto determina = TRY(db::get_opt_text(row, 5));
    const auto termine = TRY(db::get_opt_text(row, 6));
    const auto denuncia = TRY(db::get_opt_text(row, 7));

    if (tipo == "proroga" && vuota(determina))
        out.aggiungi(kProroga, data, kGiorniDetermina);
    else if (tipo == "sinistro" && vuota(denuncia))
        out.aggiungi(kSinistro, data, kGiorniDenuncia);
    else if (tipo == "relazione_risoluzione" && !vuota(termine))
        out.aggiungi(kControdeduzioni, termine, 0);
    else if (tipo == "rup_invito_firma")
        out.aggiungi(kContoFinale, data, kGiorniFirma);
    return {};
}

template <class Read>
Status per_ogni_riga(sqlite3* conn, std::string_view sql, Read&& read) {
    db::Statement stmt = TRY(db::Statement::prepare(conn, sql));
    db::Rows rows = TRY(db::bind_params_rows(stmt, {}));
    while (std::optional<db::Row> row = TRY(rows.next())) TRY(read(*row));
    return {};
}

}  // namespace

Result<ElencoScadenze> scadenze_prossime(sqlite3* conn, std::int64_t preavviso, std::int64_t oggi) {
    ElencoScadenze elenco;
    Raccolta raccolta({oggi, preavviso}, elenco);
    TRY(per_ogni_riga(conn, kQueryCertificati,
                      [&](const db::Row& row) { return da_certificato(row, raccolta); }));
    TRY(per_ogni_riga(conn, kQueryAtti,
                      [&](const db::Row& row) { return da_atto(row, raccolta); }));
    // std::string compares by unsigned bytes, which is the order of UTF-8 code points.
    const auto& progetti = elenco.progetti;
    std::stable_sort(elenco.voci.begin(), elenco.voci.end(),
                     [&](const Scadenza& a, const Scadenza& b) {
                         if (a.mancano != b.mancano) return a.mancano < b.mancano;
                         return progetti[a.progetto].nome < progetti[b.progetto].nome;
                     });
    return elenco;
}
