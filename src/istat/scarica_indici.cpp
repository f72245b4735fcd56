/*
 * Downloads the ISTAT indices as CSV, parses them into observations and merges them into the
 * archive. scarica_indici_istat runs the three steps in order, and a failure in one stops the
 * next. Parsing finds the columns by name, drops lines it cannot use and sorts the rest by month
 * and category. Writing happens in one transaction: if the base has changed the archive is emptied
 * first, and otherwise values entered by hand are kept.
 */
#include "istat/scarica_indici.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <limits>
#include <optional>

#include "db/db.h"
#include "db/rows.h"
#include "db/transaction.h"
#include "importi/importi.h"
#include "istat/codici_istat.h"
#include "net/http_client.h"
#include "text/campi_csv.h"
#include "text/utf8.h"
#include "text/white_space.h"

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
// The order matters: leggi_risposta_istat reads positions 0 to 3 as base, category code, month and
// value.
constexpr std::array<std::string_view, 4> kColonne = {"DATA_TYPE", "HOM_TYPE_WORK", "TIME_PERIOD",
                                                      "OBS_VALUE"};

// Walks a text line by line: LF ends a line, a CR before it is dropped, a last line without LF
// counts.
class Righe {
  public:
    explicit Righe(std::string_view text) : rest_(text) {}
    // The views returned point into the original text, which must outlive them. A text ending in
    // LF leaves an empty rest, which ends the walk instead of giving one more line: "a\r\nb\n"
    // yields "a" and "b".
    std::optional<std::string_view> next() {
        if (done_) return std::nullopt;
        std::size_t end = rest_.find('\n');
        std::string_view line = rest_.substr(0, end);
        if (end == std::string_view::npos) {
            done_ = true;
            if (line.empty()) return std::nullopt;
        } else {
            rest_.remove_prefix(end + 1);
        }
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return line;
    }

  private:
    std::string_view rest_;
    bool done_ = false;
};

bool is_blank(std::string_view line) {
    return trim_white_space(line).empty();
}

// A decimal number in the standard syntax (point, optional sign and exponent), whole field or
// nothing; the value must be one the program takes from outside files and above zero.
std::optional<double> leggi_valore(std::string_view field) {
    // std::from_chars accepts no leading plus, so one is removed: "+1.5" reads as 1.5. In "+-5"
    // the plus stays, and the parse then fails instead of reading -5.
    std::string_view digits = field;
    if (digits.size() > 1 && digits[0] == '+' && digits[1] != '-' && digits[1] != '+')
        digits.remove_prefix(1);
    double value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                     std::chars_format::general);
    // The end check refuses trailing characters, so "12abc" is not read as 12.
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    if (!numero_da_file_valido(value) || !(value > 0)) return std::nullopt;
    return value;
}

// The body of the reply, or the failure worded for the user.
Result<std::string> chiedi_indici_istat(const RichiestaIstat& richiesta) {
    std::string indirizzo = richiesta.indirizzo;
    while (!indirizzo.empty() && indirizzo.back() == '/') indirizzo.pop_back();
    if (!indirizzo.starts_with("https://"))
        return fail(AppError::other("non riesco a raggiungere l'ISTAT: l'indirizzo «" +
                                    richiesta.indirizzo + "» non è https"));
    HttpOptions options;
    options.total_timeout_seconds = kTimeoutIstatSecondi;
    options.max_bytes = kMaxRispostaIstat;
    options.ca_file = richiesta.ca_file;
    options.accept = std::string(kAcceptIstat);
    std::string body;
    auto done = http_get(indirizzo + std::string(kPercorsoIstat), options,
                         [&body](std::string_view piece, std::optional<std::uint64_t>) {
                             body.append(piece);
                             return true;
                         });
    if (!done) {
        // The failure kind picks the wording: a malformed reply has its own fixed text, one that
        // is too large or stopped by the receiving callback is called unreadable, and the rest
        // count as ISTAT not being reached.
        const HttpFailure& f = done.error();
        if (f.kind == HttpFailureKind::malformed)
            return fail(AppError::other("risposta dell'ISTAT non valida"));
        const bool unreadable =
            f.kind == HttpFailureKind::too_large || f.kind == HttpFailureKind::sink;
        return fail(AppError::other((unreadable ? "risposta dell'ISTAT illeggibile: "
                                                : "non riesco a raggiungere l'ISTAT: ") +
                                    describe_http_failure(f)));
    }
    return sanitize_utf8(body);
}

}  // namespace

std::vector<std::string> split_csv_line(std::string_view line) {
    return split_campi(line, ',');
}

Result<std::vector<OsservazioneIstat>> leggi_risposta_istat(std::string_view testo) {
    // Blank lines before the header are skipped; a text with nothing else is refused as empty.
    Righe righe(testo);
    std::optional<std::string_view> header;
    while (auto line = righe.next()) {
        if (!is_blank(*line)) {
            header = line;
            break;
        }
    }
    if (!header) return fail(AppError::other("risposta dell'ISTAT vuota"));
    while (header->starts_with(kBom)) header->remove_prefix(kBom.size());
    // The header's fields pass one at a time: a header of millions of columns keeps only the
    // four positions, the first field equal to each name.
    std::array<std::optional<std::size_t>, 4> found{};
    visit_campi(*header, ',', std::numeric_limits<std::size_t>::max(),
                [&](std::size_t index, const std::string& name) {
                    const std::string_view trimmed = trim_white_space(name);
                    for (std::size_t c = 0; c < kColonne.size(); ++c)
                        if (!found[c] && trimmed == kColonne[c]) found[c] = index;
                });
    // All four columns are required: the first one missing, in the order of kColonne, is named in
    // the refusal.
    std::array<std::size_t, 4> pos{};
    for (std::size_t c = 0; c < kColonne.size(); ++c) {
        if (!found[c])
            return fail(AppError::other("nella risposta dell'ISTAT manca la colonna «" +
                                        std::string(kColonne[c]) + "»: il formato è cambiato"));
        pos[c] = *found[c];
    }
    // Fields past the last wanted column need not be kept. With columns at 2, 4, 5 and 7, needed
    // is 8, and a line with only 7 fields is skipped.
    const std::size_t needed = *std::max_element(pos.begin(), pos.end()) + 1;

    std::vector<OsservazioneIstat> out;
    while (auto line = righe.next()) {
        if (is_blank(*line)) continue;
        const std::vector<std::string> fields = campi_fino_a(*line, ',', needed);
        if (fields.size() < needed) continue;
        const auto tol = tol_da_codice_istat(trim_white_space(fields[pos[1]]));
        // A line with an unknown category, an empty value or an unusable number is dropped without
        // failing the whole reply. The month is not checked here but in scrivi_indici_istat.
        if (!tol) continue;
        const std::string_view valore = trim_white_space(fields[pos[3]]);
        if (valore.empty()) continue;
        const auto value = leggi_valore(valore);
        if (!value) continue;
        out.push_back(OsservazioneIstat{std::string(trim_white_space(fields[pos[2]])),
                                        std::string(trim_white_space(fields[pos[0]])), *value,
                                        *tol});
    }
    // Stability keeps lines with the same month and category in reply order, so the later one is
    // written last and its value stays.
    std::stable_sort(out.begin(), out.end(),
                     [](const OsservazioneIstat& a, const OsservazioneIstat& b) {
                         if (a.mese != b.mese) return a.mese < b.mese;
                         return a.tol < b.tol;
                     });
    return out;
}

Result<EsitoScaricaIndici> scrivi_indici_istat(Db& db,
                                               const std::vector<OsservazioneIstat>& osservazioni) {
    EsitoScaricaIndici esito;
    // Counts the observations received, including those skipped below, so it can exceed scritte.
    esito.lette = osservazioni.size();
    DbLock lock(db);
    sqlite3* conn = lock.conn();
    db::Transaction tx = TRY(db::Transaction::begin(lock));
    std::string nuova_base;
    // The first base found in the list becomes the reference for the whole batch; observations
    // without a base do not decide it.
    for (const OsservazioneIstat& o : osservazioni) {
        if (!o.base.empty()) {
            nuova_base = o.base;
            break;
        }
    }
    std::optional<std::string> ribasata;  // the archive base that the new one replaced
    // With no observations the archive is left as it is, and only its summary is returned.
    if (!osservazioni.empty()) {
        const std::optional<std::string> base = TRY(load_base_indici_tol(conn));
        if (base && !nuova_base.empty() && *base != nuova_base) {
            // A change of base removes values entered by hand as well, since they refer to the old
            // base. The deletion belongs to the same transaction as the new rows, so both are
            // committed together.
            TRY(svuota_indici_tol(conn));
            ribasata = base;
        }
        // The WHERE on the update branch makes a conflict with a 'mano' row change nothing.
        db::Statement insert = TRY(db::Statement::prepare(
            conn,
            "INSERT INTO indici_tol (mese, tol, valore, base, preso_il, fonte) "
            "VALUES (?1, ?2, ?3, ?4, strftime('%Y-%m-%dT%H:%M:%SZ','now'), 'istat') "
            "ON CONFLICT(mese, tol) DO UPDATE SET valore = excluded.valore, "
            "base = excluded.base, preso_il = excluded.preso_il "
            "WHERE indici_tol.fonte <> 'mano'"));
        for (const OsservazioneIstat& o : osservazioni) {
            if (!is_mese_valido(o.mese) || o.tol < 1 || o.tol > kTipologieTol) continue;
            // One base per archive: a line on another base would give a false coefficient.
            if (!o.base.empty() && o.base != nuova_base) continue;
            const db::Param params[] = {o.mese, static_cast<int>(o.tol), o.valore, o.base};
            TRY(db::bind_params(insert, params));
            TRY(insert.run());
            // SQLite takes new bindings only on a statement that has been reset, so this must
            // precede the next round.
            TRY(insert.reset());
            // Adds 1 for a row inserted or updated, and 0 where a value entered by hand was kept.
            esito.scritte += static_cast<std::uint64_t>(sqlite3_changes(conn));
        }
    }
    // Read before the commit, on the same connection, so it already sees the new rows; if this
    // read fails, the function returns without committing.
    esito.stato = TRY(load_stato_indici_tol(conn));
    TRY(tx.commit());
    // Reported only after the commit, so a failed write never announces an emptied archive.
    if (ribasata) {
        const std::string line = "l'ISTAT ha ribasato gli indici (" + *ribasata + " → " +
                                 nuova_base + "): archivio svuotato\n";
        std::fputs(line.c_str(), stderr);
    }
    return esito;
}

Result<EsitoScaricaIndici> scarica_indici_istat(Db& db, const RichiestaIstat& richiesta) {
    std::vector<OsservazioneIstat> osservazioni;
    {
        // The inner scope frees the reply's text before the database work starts. Download and
        // parsing also finish before scrivi_indici_istat takes the lock, so a slow network does
        // not hold up other users of the database.
        const std::string body = TRY(chiedi_indici_istat(richiesta));
        osservazioni = TRY(leggi_risposta_istat(body));
    }
    return scrivi_indici_istat(db, osservazioni);
}
