/*
 * Takes a price list's items one at a time, counts them all and keeps just enough to build a small
 * sample at the end. `aggiungi` first updates the totals, the hash sets and the list of invalid
 * rows, then decides whether the item itself stays, grouped by chapter. `fine` picks the sample
 * from those groups, puts it back in the items' order and turns the counters into signs, so it
 * comes once, after the last item. The `append_json` overloads write the result.
 */
#include "foglio/anteprima_import.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "core/json.h"
#include "text/codice.h"

namespace {

// Past this many chapters only the first item of each is kept, and past ten times as many none:
// the sample takes one item from chapters spread over those kept.
constexpr std::size_t kCapitoliTenuti = kCampioneAnteprimaImport * 10;

// A sheet's name as an element of a JSON array.
struct NomeFoglio {
    // A view of the caller's string, which must outlive this element and the vector holding it.
    std::string_view nome;
};

void append_json(std::string& out, const NomeFoglio& n) {
    append_json_string(out, n.nome);
}

std::vector<NomeFoglio> nomi_fogli(const std::vector<std::string>& nomi) {
    std::vector<NomeFoglio> out;
    for (const std::string& n : nomi) out.push_back({n});
    return out;
}

}  // namespace

// A count of zero adds nothing, so callers need not test their counter; only the examples are cut,
// never the count.
void aggiungi_segnale(ImportPreview& p, std::string chiave, std::size_t conteggio,
                      std::vector<std::string> esempi) {
    if (conteggio == 0) return;
    if (esempi.size() > kEsempiSegnale) esempi.resize(kEsempiSegnale);
    p.segnali.push_back({std::move(chiave), conteggio, std::move(esempi)});
}

// `v` is moved into its chapter by the last statement, so every count must read it before; the
// early return for a chapter without a place also follows the counts.
void CampioneImport::aggiungi(VoceImportata v, std::size_t riga, bool da_intestazioni,
                              bool da_continuazione) {
    const std::size_t ordine = p_.total++;
    RiepilogoImport& r = p_.riepilogo;
    const std::hash<std::string_view> hash;
    if (v.codice) {
        ++r.codici;
        // False means the hash was already there: one code met three times gives 3 `codici`, 2
        // `codici_ripetuti_` and 1 distinct.
        if (!codici_.aggiungi(hash(*v.codice))) {
            ++codici_ripetuti_;
            if (esempi_codici_.size() < kEsempiSegnale &&
                std::ranges::find(esempi_codici_, *v.codice) == esempi_codici_.end())
                esempi_codici_.push_back(*v.codice);
        }
    }
    // Items that read the same, unit included, differ only by their price (or code).
    if (!v.descrizione.empty()) {
        // The text's and the unit's hashes joined: no copy of a long text for each item.
        const std::uint64_t chiave =
            hash(v.descrizione) * 0x9E3779B97F4A7C15ull ^ hash(v.um.value_or(std::string()));
        // `*` binds before `^`, so only the text's hash is scaled and a text equal to its unit
        // does not simply cancel to 0. A missing unit reads like an empty one.
        if (!descrizioni_.aggiungi(chiave)) {
            ++descrizioni_uguali_;
            if (esempi_descrizioni_.size() < kEsempiSegnale)
                esempi_descrizioni_.push_back(v.codice.value_or(v.descrizione.substr(0, 120)));
        }
    }
    r.con_manodopera += v.incidenza_mdo > 0.0;
    // The cause is known only by how the error text begins: if that message is reworded where it
    // is written, this count stays at 0.
    if (!v.valid && v.error && v.error->starts_with("prezzo non numerico")) {
        ++prezzi_testo_;
        if (esempi_prezzi_testo_.size() < kEsempiSegnale)
            esempi_prezzi_testo_.push_back(v.codice.value_or(v.descrizione.substr(0, 80)));
    }
    // Only items that have a chapter count here, over the whole list; `capitoli_` below also
    // groups those without one, and stops growing at 400.
    if (v.capitolo) capitoli_visti_.aggiungi(hash(*v.capitolo));
    p_.valid += v.valid;
    da_intestazioni_ += da_intestazioni;
    da_continuazione_ += da_continuazione;
    // An item whose row is unknown (0) still counts as invalid in `fine`, but is not listed.
    if (!v.valid && riga > 0 && non_valide_.size() < kRigheNonValideMostrate)
        non_valide_.push_back({riga, v.codice, v.error.value_or(std::string())});
    const std::string nome = v.capitolo.value_or(std::string());
    auto it = per_nome_.find(nome);
    if (it == per_nome_.end()) {
        if (capitoli_.size() >= kCapitoliTenuti) return;
        it = per_nome_.emplace(nome, capitoli_.size()).first;
        capitoli_.push_back({nome, {}});
    }
    Capitolo& c = capitoli_[it->second];
    // With 40 chapters or fewer, one may have to fill the sample alone, so each keeps up to 40
    // items; with more, only first items are used. At most 40 × 40 + 360 = 1960 items are held.
    const std::size_t tenute = it->second < kCampioneAnteprimaImport ? kCampioneAnteprimaImport : 1;
    if (c.voci.size() < tenute) c.voci.emplace_back(ordine, std::move(v));
}

ImportPreview CampioneImport::fine() && {
    p_.invalid = p_.total - p_.valid;
    std::vector<std::pair<std::size_t, VoceImportata>> scelte;
    // Each chapter is created with its first item, so `front` exists. Above 40 chapters the
    // rounded-down indexes strictly grow, so none is moved from twice: 100 chapters give 0, 2, 5,
    // 7 … 97.
    if (capitoli_.size() > kCampioneAnteprimaImport) {
        // One item each from chapters spread evenly over the list.
        for (std::size_t i = 0; i < kCampioneAnteprimaImport; ++i)
            scelte.push_back(
                std::move(capitoli_[i * capitoli_.size() / kCampioneAnteprimaImport].voci.front()));
    } else {
        // The first item of each chapter, then the second of each, and so on.
        for (std::size_t k = 0; scelte.size() < kCampioneAnteprimaImport; ++k) {
            // Chapters of 3 and 1 items give a1, b1, a2, a3, then a round that adds nothing:
            // without the break, a list shorter than the sample would loop forever.
            bool altre = false;
            for (Capitolo& c : capitoli_) {
                if (k >= c.voci.size() || scelte.size() >= kCampioneAnteprimaImport) continue;
                scelte.push_back(std::move(c.voci[k]));
                altre = true;
            }
            if (!altre) break;
        }
    }
    // The picks jump between chapters; their arrival numbers are all distinct, so sorting on them
    // restores one exact order.
    std::ranges::sort(scelte, {}, &std::pair<std::size_t, VoceImportata>::first);
    for (auto& s : scelte) p_.sample.push_back(std::move(s.second));
    capitoli_.clear();
    per_nome_.clear();
    p_.da_intestazioni = da_intestazioni_;
    p_.da_continuazione = da_continuazione_;
    p_.non_valide = std::move(non_valide_);
    RiepilogoImport& r = p_.riepilogo;
    r.codici_distinti = codici_.size();
    r.capitoli = capitoli_visti_.size();
    p_.capitoli_letti = r.capitoli > 0;
    // The order of these calls is the order of `segnali` in the answer.
    aggiungi_segnale(p_, "codiciRipetuti", codici_ripetuti_, std::move(esempi_codici_));
    aggiungi_segnale(p_, "descrizioniUguali", descrizioni_uguali_, std::move(esempi_descrizioni_));
    if (r.con_manodopera == 0) aggiungi_segnale(p_, "manodoperaAssente", p_.valid);
    if (!p_.capitoli_letti && p_.total > kVociSenzaCapitoli)
        aggiungi_segnale(p_, "capitoliAssenti", p_.total);
    aggiungi_segnale(p_, "prezzoTesto", prezzi_testo_, std::move(esempi_prezzi_testo_));
    // A member is not moved implicitly on return: without `std::move` the preview would be copied.
    return std::move(p_);
}

ImportPreview build_import_preview(std::vector<VoceImportata> items) {
    CampioneImport campione;
    for (VoceImportata& v : items) campione.aggiungi(std::move(v));
    ImportPreview preview = std::move(campione).fine();
    // Without rows and sources, those counts say nothing.
    preview.da_intestazioni.reset();
    preview.da_continuazione.reset();
    // Every item went in with row 0, so this list is empty however many are invalid; reset, its
    // key is left out.
    preview.non_valide.reset();
    return preview;
}

void append_json(std::string& out, const RigaNonValida& r) {
    JsonObjectWriter w(out);
    w.integer("riga", static_cast<std::int64_t>(r.riga))
        .opt_text("codice", r.codice)
        .text("errore", r.errore);
}

void append_json(std::string& out, const VoceImportata& v) {
    JsonObjectWriter w(out);
    campi_voce_json(w, v).flag("valid", v.valid).opt_text("error", v.error);
    // Where a printed list prints it: the wizard shows that page.
    if (v.posto)
        w.integer("pagina", static_cast<std::int64_t>(v.posto->pagina))
            .integer("rigaStampata", static_cast<std::int64_t>(v.posto->riga));
}

void append_json(std::string& out, const ImportPreview& preview) {
    JsonObjectWriter w(out);
    w.integer("total", static_cast<std::int64_t>(preview.total))
        .integer("valid", static_cast<std::int64_t>(preview.valid))
        .integer("invalid", static_cast<std::int64_t>(preview.invalid));
    // An empty optional leaves its key out, while a count of 0 is written.
    if (preview.prezzi_dubbi)
        w.integer("prezziDubbi", static_cast<std::int64_t>(*preview.prezzi_dubbi));
    if (preview.prezzi_in_lettere_diversi)
        w.integer("prezziInLettereDiversi",
                  static_cast<std::int64_t>(*preview.prezzi_in_lettere_diversi));
    if (preview.da_intestazioni)
        w.integer("daIntestazioni", static_cast<std::int64_t>(*preview.da_intestazioni));
    if (preview.da_continuazione)
        w.integer("daContinuazione", static_cast<std::int64_t>(*preview.da_continuazione));
    if (preview.righe_nascoste)
        w.integer("righeNascoste", static_cast<std::int64_t>(*preview.righe_nascoste));
    if (preview.colonne_nascoste)
        w.integer("colonneNascoste", static_cast<std::int64_t>(*preview.colonne_nascoste));
    if (preview.fogli_nascosti) w.array("fogliNascosti", nomi_fogli(*preview.fogli_nascosti));
    w.array("sample", preview.sample);
    if (preview.non_valide) w.array("nonValide", *preview.non_valide);
    const RiepilogoImport& r = preview.riepilogo;
    const auto n = [](std::size_t v) { return static_cast<std::int64_t>(v); };
    w.flag("capitoliLetti", preview.capitoli_letti);
    // This key goes straight to `out`, so its comma is explicit. `o` has its own block so that it
    // ends before `w` goes on with `segnali`.
    out += ",\"riepilogo\":";
    {
        JsonObjectWriter o(out);
        o.integer("codici", n(r.codici))
            .integer("codiciDistinti", n(r.codici_distinti))
            .integer("conManodopera", n(r.con_manodopera))
            .integer("capitoli", n(r.capitoli))
            .integer("fogli", n(r.fogli))
            .integer("righeNascoste", n(r.righe_nascoste))
            .integer("colonneNascoste", n(r.colonne_nascoste));
    }
    w.array("segnali", preview.segnali);
}

void append_json(std::string& out, const SegnaleImport& s) {
    JsonObjectWriter w(out);
    w.text("chiave", s.chiave).integer("conteggio", static_cast<std::int64_t>(s.conteggio));
    out += ",\"esempi\":[";
    for (std::size_t i = 0; i < s.esempi.size(); ++i) {
        if (i > 0) out += ',';
        append_json_string(out, s.esempi[i]);
    }
    out += ']';
}
