/*
 * Turns one bill's computed schedule into the JSON reply for the schedule view. The load supplies
 * the dated lines, periods, spread amounts and suspensions; the time data as saved and the ids of
 * the safety rows are read beside it and joined to the lines by id. The joined records hold
 * pointers and string views into those loaded containers, so the containers must stay alive and
 * unmodified until the reply is written. Each record type has its own `append_json` overload for
 * the arrays of the reply.
 */
#include "commands/crono_leggi.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "crono/carica.h"
#include "db/db.h"
#include "db/rows.h"
#include "ipc/app.h"
#include "ipc/args.h"

namespace {

// Days are counted whole while `format_data_iso` is given seconds, hence the factor: day 10 is
// passed as 864000. No day gives no text.
std::optional<std::string> testo_giorno(std::optional<std::int64_t> giorno) {
    if (!giorno) return std::nullopt;
    return format_data_iso(*giorno * 86400);
}

// A display line with the stored time data of its row, as the view edits them.
struct RigaLetta {
    // Must be set: `append_json` dereferences it.
    const VoceCrono* voce = nullptr;
    // Null for a chapter or for a row with nothing saved; `append_json` then writes its default
    // values.
    const TempiSalvati* salvati = nullptr;
    bool sicurezza = false;
    bool oltre_termine = false;
};

// Wraps an integer so that a list of them can go through `array`: {7} is written as the bare
// number 7, not as an object.
struct Intero {
    std::int64_t valore = 0;
};

// Holds day numbers, turned into dates only on writing. `etichetta` borrows its text from the
// loaded period. Suspensions reuse the type with an empty label and year 0.
struct Periodo {
    std::int64_t dal = 0;
    std::int64_t al = 0;
    std::string_view etichetta;
    std::int64_t anno = 0;
};

void append_json(std::string& out, const Intero& n) {
    out += std::to_string(n.valore);
}

void append_json(std::string& out, const Periodo& p) {
    JsonObjectWriter(out)
        .text("dal", format_data_iso(p.dal * 86400))
        .text("al", format_data_iso(p.al * 86400))
        .text("etichetta", p.etichetta)
        .integer("anno", p.anno);
}

void append_json(std::string& out, const RigaLetta& r) {
    // Must agree with `cmd_crono_riga`, which deletes the saved data of a row that has no duration
    // and starts at "consegna": such a row reads back as these values.
    static const TempiSalvati kNessuno{std::nullopt, "consegna",   std::nullopt,
                                       std::nullopt, std::nullopt, 0};
    const VoceCrono& v = *r.voce;
    const TempiSalvati& t = r.salvati ? *r.salvati : kNessuno;
    JsonObjectWriter(out)
        .text("id", v.id)
        .text("numero", v.numero)
        .text("codice", v.codice)
        .text("descrizione", v.descrizione)
        .flag("capitolo", v.capitolo)
        .flag("sicurezza", r.sicurezza)
        .number("importo", v.importo)
        .opt_integer("durataGg", t.durata_gg)
        .text("inizioTipo", t.inizio_tipo)
        .opt_text("inizioData", t.inizio_data)
        .opt_text("verso", t.verso)
        .opt_text("genere", t.genere)
        .integer("scartoGg", t.scarto_gg)
        .opt_text("inizio", testo_giorno(v.inizio))
        .opt_text("fine", testo_giorno(v.fine))
        .flag("oltreTermine", r.oltre_termine);
}

}  // namespace

Result<JsonOut> cmd_crono_leggi(CommandContext& ctx) {
    const std::string computo_id = TRY(arg_text(ctx, "computoId"));
    DbLock lock(expect_db(ctx.app));
    const Cronoprogramma crono = TRY(load_cronoprogramma(lock.conn(), computo_id));
    const std::unordered_map<std::string, TempiSalvati> salvati =
        TRY(load_tempi_salvati(lock.conn(), computo_id));
    const std::vector<std::string> ids_sicurezza = TRY(db::query_all(
        lock.conn(), "SELECT id FROM righe_computo WHERE computo_id=?1 AND sicurezza=1",
        {computo_id}, [](const db::Row& row) { return db::get_text(row, 0); }));
    // The set only views the strings of `ids_sicurezza`; changing that vector while the set is in
    // use would leave the views dangling.
    const std::unordered_set<std::string_view> sicurezza(ids_sicurezza.begin(),
                                                         ids_sicurezza.end());

    std::vector<RigaLetta> righe;
    righe.reserve(crono.voci.size());
    std::int64_t oltre = 0;
    for (const VoceCrono& v : crono.voci) {
        // A chapter skips both the lookup and the safety test, so its id is never matched against
        // a row's.
        const auto trovati = v.capitolo ? salvati.end() : salvati.find(v.id);
        RigaLetta r{&v, trovati == salvati.end() ? nullptr : &trovati->second,
                    !v.capitolo && sicurezza.contains(v.id), oltre_termine(v, crono.termine)};
        if (r.oltre_termine) ++oltre;
        righe.push_back(r);
    }
    std::vector<Periodo> periodi;
    // Taken by reference because `etichetta` keeps a view: a copy of `p` would be gone after each
    // turn of the loop.
    for (const PeriodoCrono& p : crono.periodi)
        periodi.push_back(Periodo{p.dal, p.al, p.etichetta, p.anno});
    std::vector<Periodo> sospensioni;
    for (const IntervalloSospensione& s : crono.sospensioni)
        sospensioni.push_back(Periodo{s.dal, s.al, "", 0});
    std::vector<Intero> per_periodo;
    for (const std::int64_t c : crono.ripartizione.per_periodo) per_periodo.push_back({c});
    std::vector<Intero> progressivi;
    for (const std::int64_t c : crono.ripartizione.progressivi) progressivi.push_back({c});

    // One day count feeds both `sospGiorni` and `sospDanno`, so the two agree.
    const std::int64_t giorni = giorni_sospesi(crono.sospensioni);
    const std::optional<SogliaSospensioni> soglia =
        soglia_sospensioni(crono.sospensioni, crono.tempo_utile_gg);
    return reply_with([&](std::string& out) {
        // `errore` is null in every reply built here: a failed load or read has already returned
        // through TRY.
        JsonObjectWriter(out)
            .opt_text("consegna", testo_giorno(crono.consegna))
            .integer("tempoUtileGg", crono.tempo_utile_gg)
            .text("scala", testo_scala(crono.scala))
            .opt_text("termine", testo_giorno(crono.termine))
            .array("righe", righe)
            .array("periodi", periodi)
            .array("perPeriodo", per_periodo)
            .array("progressivi", progressivi)
            .integer("totaleRipartito", crono.ripartizione.totale_ripartito)
            .number("totaleLavori", crono.totale_lavori)
            .integer("senzaDurata", static_cast<std::int64_t>(crono.senza_durata))
            .integer("oltreTermine", oltre)
            .array("sospensioni", sospensioni)
            .opt_text("sospSoglia",
                      soglia ? std::optional<std::string>(testo_soglia(*soglia)) : std::nullopt)
            .integer("sospGiorni", giorni)
            .number("sospDanno",
                    danno_sospensioni(crono.totale_lavori, crono.tempo_utile_gg, giorni))
            .opt_text("errore", std::nullopt);
    });
}
