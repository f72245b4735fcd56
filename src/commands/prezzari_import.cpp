#include "commands/prezzari_import.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "commands/prezzari_liste.h"
#include "db/db.h"
#include "db/prezzari_store.h"
#include "files/user_path.h"
#include "foglio/anteprima_import.h"
#include "foglio/controlli_voci.h"
#include "foglio/controllo_composizione.h"
#include "foglio/mappa_indovinata.h"
#include "foglio/piede_elenco.h"
#include "foglio/struttura_prezzario.h"
#include "ipc/app.h"
#include "ipc/args.h"
#include "text/citazione.h"

namespace {

constexpr std::size_t kRigheAnteprima = 25;

std::optional<std::int64_t> come_intero(std::optional<std::size_t> c) {
    if (!c) return std::nullopt;
    return static_cast<std::int64_t>(*c);
}

// A column number or a row count: a JSON integer from 0 up.
Result<std::optional<std::size_t>> field_opt_index(const Json& o, const char* key,
                                                   bool null_allowed) {
    auto it = o.find(key);
    if (it == o.end()) return std::optional<std::size_t>{};
    if (it->is_null() && null_allowed) return std::optional<std::size_t>{};
    if (it->is_number_unsigned()) return std::optional<std::size_t>{it->get<std::uint64_t>()};
    // A value built in code rather than parsed may hold a non-negative number as signed.
    if (it->is_number_integer() && it->get<std::int64_t>() >= 0)
        return std::optional<std::size_t>{static_cast<std::size_t>(it->get<std::int64_t>())};
    if (it->is_number_integer())
        return fail(
            AppError::other("invalid value: " + describe_json_value(*it) + ", expected usize"));
    return fail(AppError::other("invalid type: " + describe_json_value(*it) + ", expected usize"));
}

// A list of column numbers: JSON integers from 0 up, none given twice.
Result<std::vector<std::size_t>> field_colonne(const Json& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return std::vector<std::size_t>{};
    if (!it->is_array())
        return fail(AppError::other("invalid type: " + describe_json_value(*it) +
                                    ", expected a sequence of usize (`" + key + "`)"));
    std::vector<std::size_t> out;
    for (const Json& v : *it) {
        if (!(v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0)))
            return fail(AppError::other("invalid value: " + describe_json_value(v) +
                                        ", expected usize (`" + key + "`)"));
        const auto c = static_cast<std::size_t>(v.get<std::uint64_t>());
        if (std::ranges::find(out, c) != out.end())
            return fail(AppError::other("invalid value: column " + std::to_string(c) +
                                        " given twice (`" + key + "`)"));
        out.push_back(c);
    }
    return out;
}

Result<std::vector<std::string>> field_fogli(const Json& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return std::vector<std::string>{};
    if (!it->is_array())
        return fail(AppError::other("invalid type: " + describe_json_value(*it) +
                                    ", expected a sequence of strings (`" + key + "`)"));
    std::vector<std::string> out;
    for (const Json& v : *it) {
        if (!v.is_string())
            return fail(AppError::other("invalid type: " + describe_json_value(v) +
                                        ", expected a string (`" + key + "`)"));
        out.push_back(v.get<std::string>());
    }
    return out;
}

}  // namespace

// The JSON forms of a column number and of a sheet's name in the mapping's lists.
struct ColonnaJson {
    std::size_t c;
};
struct NomeJson {
    const std::string& nome;
};
void append_json(std::string& out, const ColonnaJson& c) {
    out += std::to_string(c.c);
}
void append_json(std::string& out, const NomeJson& n) {
    append_json_string(out, n.nome);
}

void append_json(std::string& out, const ColumnMapping& m) {
    JsonObjectWriter w(out);
    w.opt_text("sheet", m.sheet)
        .integer("headerRows", static_cast<std::int64_t>(m.header_rows))
        .opt_integer("colCodice", come_intero(m.col_codice))
        .integer("colDescrizione", static_cast<std::int64_t>(m.col_descrizione))
        .opt_integer("colUm", come_intero(m.col_um))
        .integer("colPrezzo", static_cast<std::int64_t>(m.col_prezzo))
        .opt_integer("colCapitolo", come_intero(m.col_capitolo))
        .opt_integer("colMdo", come_intero(m.col_mdo))
        .opt_integer("colIntroduzione", come_intero(m.col_introduzione))
        .text("decimal", m.decimal)
        .text("struttura", nome_struttura(m.struttura))
        .integer("livelliCapitolo", static_cast<std::int64_t>(m.livelli_capitolo));
    const auto colonne = [](const std::vector<std::size_t>& l, std::optional<std::size_t> c) {
        std::vector<ColonnaJson> out;
        for (const std::size_t x : colonne_campo(l, c)) out.push_back({x});
        return out;
    };
    w.array("colonneCodice", colonne(m.colonne_codice, m.col_codice))
        .text("separatoreCodice", m.separatore_codice)
        .array("colonneDescrizione", colonne(m.colonne_descrizione, m.col_descrizione))
        .array("colonneCapitolo", colonne(m.colonne_capitolo, m.col_capitolo))
        .flag("capitoloDaTitoli", m.capitolo_da_titoli)
        .flag("capitoloDaFoglio", m.capitolo_da_foglio)
        .flag("articoliPerRighe", m.articoli_per_righe)
        .flag("testiAPezzi", m.testi_a_pezzi);
    if (m.fogli.empty()) {
        w.opt_text("fogli", std::nullopt);
    } else {
        std::vector<NomeJson> fogli;
        for (const std::string& f : m.fogli) fogli.push_back({f});
        w.array("fogli", fogli);
    }
    w.flag("mdoImporto", m.mdo_importo);
    w.flag("mdoFrazione", m.mdo_frazione);
    if (m.altra_colonna_prezzo) {
        out += ",\"altraColonnaPrezzo\":";
        JsonObjectWriter a(out);
        a.integer("colonna", static_cast<std::int64_t>(*m.altra_colonna_prezzo))
            .text("intestazione", m.intestazione_altra_prezzo);
    } else {
        w.opt_text("altraColonnaPrezzo", std::nullopt);
    }
}

Result<ColumnMapping> decode_column_mapping(const Json& o) {
    ColumnMapping m;
    m.sheet = TRY(field_opt_text(o, "sheet"));
    m.header_rows = TRY(field_opt_index(o, "headerRows", false)).value_or(0);
    m.col_codice = TRY(field_opt_index(o, "colCodice", true));
    const auto descrizione = TRY(field_opt_index(o, "colDescrizione", false));
    m.col_um = TRY(field_opt_index(o, "colUm", true));
    const auto prezzo = TRY(field_opt_index(o, "colPrezzo", false));
    m.col_capitolo = TRY(field_opt_index(o, "colCapitolo", true));
    m.col_mdo = TRY(field_opt_index(o, "colMdo", true));
    m.col_introduzione = TRY(field_opt_index(o, "colIntroduzione", true));
    if (o.contains("decimal")) m.decimal = TRY(field_text(o, "decimal"));
    // Both keys came later: a mapping saved without them reads every row on its own.
    if (const auto it = o.find("struttura"); it != o.end() && !it->is_null()) {
        const std::string nome = TRY(field_text(o, "struttura"));
        const auto struttura = struttura_da_nome(nome);
        if (!struttura)
            return fail(AppError::other("invalid value: `struttura` \"" + cita(nome) +
                                        "\", expected one of righe, continua, gerarchica"));
        m.struttura = *struttura;
    }
    m.livelli_capitolo = TRY(field_opt_index(o, "livelliCapitolo", true)).value_or(1);
    // Later still: a field over several columns, the chapter from titles or sheets, several
    // sheets as one list, the labour as an amount.
    m.colonne_codice = TRY(field_colonne(o, "colonneCodice"));
    if (const auto it = o.find("separatoreCodice"); it != o.end() && !it->is_null())
        m.separatore_codice = TRY(field_text(o, "separatoreCodice"));
    m.colonne_descrizione = TRY(field_colonne(o, "colonneDescrizione"));
    m.colonne_capitolo = TRY(field_colonne(o, "colonneCapitolo"));
    m.capitolo_da_titoli = TRY(field_opt_bool(o, "capitoloDaTitoli")).value_or(false);
    m.capitolo_da_foglio = TRY(field_opt_bool(o, "capitoloDaFoglio")).value_or(false);
    m.articoli_per_righe = TRY(field_opt_bool(o, "articoliPerRighe")).value_or(false);
    m.testi_a_pezzi = TRY(field_opt_bool(o, "testiAPezzi")).value_or(false);
    m.fogli = TRY(field_fogli(o, "fogli"));
    // As with the columns: a page that changed only the sheet reads that sheet alone.
    if (!m.fogli.empty() && m.sheet != m.fogli.front()) m.fogli.clear();
    m.mdo_importo = TRY(field_opt_bool(o, "mdoImporto")).value_or(false);
    m.mdo_frazione = TRY(field_opt_bool(o, "mdoFrazione")).value_or(false);
    if (const auto it = o.find("altraColonnaPrezzo"); it != o.end() && it->is_object()) {
        m.altra_colonna_prezzo = TRY(field_opt_index(*it, "colonna", true));
        m.intestazione_altra_prezzo =
            TRY(field_opt_text(*it, "intestazione")).value_or(std::string());
    }
    if (!descrizione) return fail(AppError::other("missing field `colDescrizione`"));
    if (!prezzo) return fail(AppError::other("missing field `colPrezzo`"));
    m.col_descrizione = *descrizione;
    m.col_prezzo = *prezzo;
    return m;
}

namespace {

// The valid items of the file written as they are read, a batch at a time, in one transaction:
// a list of any length holds one batch. The database is held from the first row read, and a
// file that fails halfway leaves nothing written.
Result<Prezzario> importa_voci(App& app, const std::filesystem::path& path,
                               const ColumnMapping& mapping, const PrezzarioMeta& meta) {
    DbLock lock(expect_db(app));
    return db::insert_prezzario_a_lotti(
        lock.conn(), meta, [&](const std::function<Status(VoceImportata &&)>& scrivi) -> Status {
            Status scritte;  // a failed write ends the writing; the reading goes to its end
            TRY(visita_voci(path, mapping, {}, [&](VoceComposta&& v) {
                if (scritte && v.voce.valid) scritte = scrivi(std::move(v.voce));
            }));
            return scritte;
        });
}

}  // namespace

Result<JsonOut> cmd_dev_import_csv(CommandContext& ctx) {
    const std::string path_text = TRY(arg_text(ctx, "path"));
    PrezzarioMeta meta;
    meta.nome = TRY(arg_text(ctx, "nome"));
    meta.fonte = TRY(arg_opt_text(ctx, "fonte"));
    const std::filesystem::path path = TRY(check_user_path(path_text));
    return reply(importa_voci(ctx.app, path, mapping_dev_import_csv(), meta));
}

Result<JsonOut> cmd_import_preview(CommandContext& ctx) {
    const std::filesystem::path path = TRY(arg_user_path(ctx, "path"));
    const std::optional<std::string> sheet = TRY(arg_opt_text(ctx, "sheet"));
    // Hidden sheets are listed only when the user asks for them.
    const bool con_nascosti = TRY(arg_opt_bool(ctx, "mostraNascosti")).value_or(false);
    // Only the rows shown are kept; the whole sheet is still read, for its size and so that
    // the preview refuses what the analysis and the import refuse.
    LimitiFoglio limiti;
    limiti.righe = kRigheAnteprima;
    limiti.con_nascosti = con_nascosti;
    const FoglioLetto foglio = TRY(read_foglio(path, sheet, limiti));
    const std::size_t n_cols = foglio.grid.n_cols;
    // Written as text as it is made: every shown row is padded to the widest, and one JSON value
    // per cell would cost many times the texts themselves.
    return reply_with([&](std::string& out) {
        out += "{\"format\":";
        append_json_string(out, foglio.format);
        out += ",\"sheets\":[";
        for (std::size_t i = 0; i < foglio.sheets.size(); ++i) {
            if (i > 0) out += ',';
            append_json_string(out, foglio.sheets[i]);
        }
        out += "],\"sheet\":";
        append_json_string(out, foglio.sheet);
        out += ",\"rows\":[";
        const std::size_t shown = std::min(kRigheAnteprima, foglio.grid.rows.size());
        for (std::size_t r = 0; r < shown; ++r) {
            if (r > 0) out += ',';
            out += '[';
            const RigaFoglio& row = foglio.grid.rows[r];
            for (std::size_t c = 0; c < n_cols; ++c) {
                if (c > 0) out += ',';
                append_json_string(out, c < row.size() ? testo_cella(row[c]) : std::string());
            }
            out += ']';
        }
        out += "],\"nCols\":" + std::to_string(n_cols) +
               ",\"totalRows\":" + std::to_string(foglio.grid.total_rows);
        // What a workbook hid and the preview left out; delimited text hides nothing.
        if (foglio.format != "csv") {
            out += ",\"righeNascoste\":" + std::to_string(foglio.grid.righe_nascoste) +
                   ",\"colonneNascoste\":" + std::to_string(foglio.grid.colonne_nascoste) +
                   ",\"fogliNascosti\":[";
            for (std::size_t i = 0; i < foglio.fogli_nascosti.size(); ++i) {
                if (i > 0) out += ',';
                append_json_string(out, foglio.fogli_nascosti[i]);
            }
            out += ']';
        }
        out += '}';
    });
}

Result<JsonOut> cmd_import_analyze(CommandContext& ctx) {
    const std::filesystem::path path = TRY(arg_user_path(ctx, "path"));
    const ColumnMapping mapping =
        TRY(arg_record<ColumnMapping>(ctx, "mapping", decode_column_mapping));
    // Item by item: only the counts, the sample and the invalid rows listed are kept.
    CampioneImport campione;
    ControlliVoci controlli;
    // Every composed text held against the codes, apart from the rules that composed it.
    ControlloComposizione composizione;
    const ConteggiLettura conti = TRY(visita_voci(
        path, mapping, [&](std::size_t righe) { composizione.righe_attese(righe); },
        [&](VoceComposta&& v) {
            controlli.voce(v.voce, v.coda);
            composizione.voce({v.ordine, v.voce.codice, v.voce.capitolo, std::move(v.fonti),
                               v.voce.valid, std::string_view(v.voce.descrizione).substr(0, 24)});
            campione.aggiungi(std::move(v.voce), v.riga, v.da_intestazioni, v.da_continuazione);
        },
        &composizione));
    ImportPreview preview = std::move(campione).fine();
    aggiungi_segnali_escluse(preview, conti.escluse);
    controlli.senza_testo_in_colonna(conti.senza_articolo, conti.esempi_senza_articolo);
    controlli.segnali(preview);
    for (SegnaleImport& s : composizione.segnali()) preview.segnali.push_back(std::move(s));
    preview.prezzi_dubbi = conti.prezzi_dubbi;
    preview.prezzi_in_lettere_diversi = conti.prezzi_in_lettere_diversi;
    preview.righe_nascoste = conti.righe_nascoste;
    preview.colonne_nascoste = conti.colonne_nascoste;
    preview.fogli_nascosti = conti.fogli_nascosti;
    preview.riepilogo.fogli = conti.fogli_letti;
    // Prices that are formulas without their value are missing, not misplaced: the formulas are
    // named, and no other column (a cost beside them) is offered in their place.
    if (mapping.altra_colonna_prezzo && *mapping.altra_colonna_prezzo != mapping.col_prezzo &&
        conti.prezzi_formula == 0)
        aggiungi_segnale(preview, "altraColonnaPrezzo", 1, {mapping.intestazione_altra_prezzo});
    // Each field held against its header, apart from the rules that chose it: a labour read from
    // a column not headed as the labour, a price read from a column headed as a cost.
    const auto intestazione = [&](std::optional<std::size_t> c) -> std::string {
        return c && *c < conti.intestazioni.size() ? conti.intestazioni[*c] : std::string();
    };
    if (const std::string h = intestazione(mapping.col_mdo);
        !h.empty() && !intestazione_manodopera(h))
        aggiungi_segnale(preview, "manodoperaSenzaNome", preview.riepilogo.con_manodopera, {h});
    if (const std::string h = intestazione(mapping.col_prezzo); !h.empty() && intestazione_costo(h))
        aggiungi_segnale(preview, "prezzoCosto", preview.valid, {h});
    preview.riepilogo.righe_nascoste = conti.righe_nascoste.value_or(0);
    preview.riepilogo.colonne_nascoste = conti.colonne_nascoste.value_or(0);
    aggiungi_segnale(preview, "righeNascoste", preview.riepilogo.righe_nascoste);
    aggiungi_segnale(preview, "colonneNascoste", preview.riepilogo.colonne_nascoste);
    aggiungi_segnale(preview, "fogliNonLetti", conti.fogli_non_letti.size(), conti.fogli_non_letti);
    aggiungi_segnale(preview, "formuleSenzaValore", conti.formule_senza_valore,
                     conti.esempi_formule);
    return reply_record(preview);
}

Result<JsonOut> cmd_import_guess_mapping(CommandContext& ctx) {
    const std::filesystem::path path = TRY(arg_user_path(ctx, "path"));
    const std::optional<std::string> sheet = TRY(arg_opt_text(ctx, "sheet"));
    const ColumnMapping m = TRY(indovina_mappa(path, sheet));
    return reply_with([&](std::string& out) { append_json(out, m); });
}

Result<JsonOut> cmd_import_commit(CommandContext& ctx) {
    const std::filesystem::path path = TRY(arg_user_path(ctx, "path"));
    const ColumnMapping mapping =
        TRY(arg_record<ColumnMapping>(ctx, "mapping", decode_column_mapping));
    const PrezzarioMeta meta = TRY(arg_prezzario_meta(ctx));
    return reply(importa_voci(ctx.app, path, mapping, meta));
}
