#include "scadenze/scadenze.h"

#include <algorithm>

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
    "SELECT c.project_id, p.name, c.data_consegna, c.data_ultimazione, c.giorni_contratto, "
    "c.giorni_proroga, c.giorni_sospensione, c.termine_residue, c.lavorazioni_residue, "
    "EXISTS (SELECT 1 FROM certificati c2 WHERE c2.project_id = c.project_id "
    "AND c2.tipo = 'regolare_esecuzione') AS chiuso "
    "FROM certificati c JOIN projects p ON p.id = c.project_id "
    "WHERE p.archived = 0 AND c.tipo <> 'regolare_esecuzione'";

constexpr std::string_view kQueryAtti =
    "SELECT a.project_id, p.name, a.tipo, a.data, a.pro_determina, a.ris_termine, "
    "a.sin_denuncia FROM dl_atti a JOIN projects p ON p.id = a.project_id "
    "WHERE p.archived = 0 AND a.tipo IN ('proroga', 'sinistro', 'relazione_risoluzione', "
    "'rup_invito_firma')";

bool vuota(const std::optional<std::string>& testo) {
    return !testo || trim_white_space(*testo).empty();
}

Scadenza scadenza(std::string_view project_id, std::string_view progetto, std::string_view chiave,
                  std::string_view norma, std::int64_t giorno, std::int64_t oggi) {
    return {std::string(project_id), std::string(progetto),           std::string(chiave),
            std::string(norma),      format_data_iso(giorno * 86400), giorno - oggi};
}

std::optional<Scadenza> make(std::string_view project_id, std::string_view progetto,
                             const Tipo& tipo, const std::optional<std::string>& base,
                             std::int64_t offset, std::int64_t oggi) {
    return make_scadenza(project_id, progetto, tipo.chiave, tipo.norma, base, offset, oggi);
}

// The deadlines of one certificate, in the order fine dei lavori, regular execution, residues.
Status da_certificato(const db::Row& row, std::int64_t oggi, std::vector<Scadenza>& out) {
    const std::string project_id = TRY(db::get_text(row, 0));
    const std::string progetto = TRY(db::get_text(row, 1));
    const auto consegna = TRY(db::get_opt_text(row, 2));
    const auto ultimazione = TRY(db::get_opt_text(row, 3));
    const std::int64_t contratto = TRY(db::get_i64(row, 4));
    const std::int64_t proroga = TRY(db::get_i64(row, 5));
    const std::int64_t sospensione = TRY(db::get_i64(row, 6));
    const auto termine_residue = TRY(db::get_opt_text(row, 7));
    const std::string residue = TRY(db::get_text(row, 8));
    const bool chiuso = TRY(db::get_flag(row, 9));

    // The three counts are added as stored (a negative extension brings the end forward); a
    // sum past the 64-bit range has no due day.
    std::int64_t giorni = 0;
    const bool somma_ok = !__builtin_add_overflow(contratto, proroga, &giorni) &&
                          !__builtin_add_overflow(giorni, sospensione, &giorni);
    if (contratto > 0 && vuota(ultimazione) && somma_ok)
        if (auto s = make(project_id, progetto, kFineLavori, consegna, giorni, oggi))
            out.push_back(std::move(*s));
    if (!chiuso && ultimazione)
        if (const auto fine = leggi_giorno(*ultimazione))
            if (const auto dovuto = add_months(*fine, kMesiRegolareEsecuzione))
                out.push_back(scadenza(project_id, progetto, kRegolareEsecuzione.chiave,
                                       kRegolareEsecuzione.norma, *dovuto, oggi));
    if (!trim_white_space(residue).empty())
        if (auto s = make(project_id, progetto, kResidue, termine_residue, 0, oggi))
            out.push_back(std::move(*s));
    return {};
}

Status da_atto(const db::Row& row, std::int64_t oggi, std::vector<Scadenza>& out) {
    const std::string project_id = TRY(db::get_text(row, 0));
    const std::string progetto = TRY(db::get_text(row, 1));
    const std::string tipo = TRY(db::get_text(row, 2));
    const auto data = TRY(db::get_opt_text(row, 3));
    const auto determina = TRY(db::get_opt_text(row, 4));
    const auto termine = TRY(db::get_opt_text(row, 5));
    const auto denuncia = TRY(db::get_opt_text(row, 6));

    std::optional<Scadenza> s;
    if (tipo == "proroga" && vuota(determina))
        s = make(project_id, progetto, kProroga, data, kGiorniDetermina, oggi);
    else if (tipo == "sinistro" && vuota(denuncia))
        s = make(project_id, progetto, kSinistro, data, kGiorniDenuncia, oggi);
    else if (tipo == "relazione_risoluzione" && !vuota(termine))
        s = make(project_id, progetto, kControdeduzioni, termine, 0, oggi);
    else if (tipo == "rup_invito_firma")
        s = make(project_id, progetto, kContoFinale, data, kGiorniFirma, oggi);
    if (s) out.push_back(std::move(*s));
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

std::optional<Scadenza> make_scadenza(std::string_view project_id, std::string_view progetto,
                                      std::string_view chiave, std::string_view norma,
                                      const std::optional<std::string>& base, std::int64_t offset,
                                      std::int64_t oggi) {
    if (!base) return std::nullopt;
    const std::string_view testo = trim_white_space(*base);
    if (testo.empty()) return std::nullopt;
    const auto giorno = leggi_giorno(testo);
    if (!giorno) return std::nullopt;
    const auto dovuto = sposta_giorni(*giorno, offset);
    if (!dovuto) return std::nullopt;
    return scadenza(project_id, progetto, chiave, norma, *dovuto, oggi);
}

Result<std::vector<Scadenza>> scadenze_prossime(sqlite3* conn, std::int64_t preavviso,
                                                std::int64_t oggi) {
    std::vector<Scadenza> tutte;
    TRY(per_ogni_riga(conn, kQueryCertificati,
                      [&](const db::Row& row) { return da_certificato(row, oggi, tutte); }));
    TRY(per_ogni_riga(conn, kQueryAtti,
                      [&](const db::Row& row) { return da_atto(row, oggi, tutte); }));
    std::erase_if(tutte, [&](const Scadenza& s) { return s.mancano > preavviso; });
    // std::string compares by unsigned bytes, which is the order of UTF-8 code points.
    std::stable_sort(tutte.begin(), tutte.end(), [](const Scadenza& a, const Scadenza& b) {
        if (a.mancano != b.mancano) return a.mancano < b.mancano;
        return a.progetto < b.progetto;
    });
    return tutte;
}
