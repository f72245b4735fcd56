/*
 * Turns a comma-separated text of role ids into a clean list and into the project sections those
 * roles use. `ruoli_validi` does the parsing for both, checking each piece against the fixed table
 * `kRuoli`; `normalize_ruoli` joins its result into text and `sezioni_per_ruoli` merges the table
 * rows. Two commands read and write the stored list under the `Db` lock, and the third works from
 * its argument alone.
 */
#include "commands/projects_ruoli.h"

#include <algorithm>
#include <array>

#include "db/app_meta.h"
#include "db/db.h"
#include "ipc/app.h"
#include "ipc/args.h"
#include "text/white_space.h"

namespace {

// One row of the role table. Elements not listed are empty views and mark the end of the row, but
// a full row of twelve, such as "dl", has no such mark, so a reader must also stop at the end of
// the array. A thirteenth section in a row needs a larger array.
struct Ruolo {
    std::string_view id;
    // In the order the switches are set; the row ends at the first empty id.
    std::array<std::string_view, 12> sezioni;
};

// The fixed table of the program: which optional project sections each role works with. The
// union of the rows is all fifteen sections.
constexpr std::array<Ruolo, 8> kRuoli{{
    {"dl",
     {"relazioni", "qe", "allegati", "preventivo", "contabilita", "dl", "manutenzione", "raffronti",
      "economia", "ferri", "crono", "subappalti"}},
    {"rup",
     {"relazioni", "qe", "allegati", "contabilita", "dl", "rup", "economia", "crono",
      "subappalti"}},
    {"progettista",
     {"relazioni", "qe", "allegati", "preventivo", "manutenzione", "raffronti", "ferri", "crono"}},
    {"impresa",
     {"qe", "allegati", "preventivo", "contabilita", "economia", "raffronti", "ferri",
      "subappalti"}},
    {"privato", {"allegati", "preventivo", "manutenzione", "raffronti", "ferri"}},
    {"amministratore", {"allegati", "preventivo", "raffronti", "riparto"}},
    {"sicurezza", {"relazioni", "allegati", "manutenzione", "crono"}},
    {"detrazioni", {"allegati", "preventivo", "relazioni", "detrazione"}},
}};

// The comparison is exact, so "DL" finds nothing and gives null. The pointer leads into the
// constant table and stays valid for the whole run.
const Ruolo* find_ruolo(std::string_view id) {
    for (const Ruolo& r : kRuoli)
        if (r.id == id) return &r;
    return nullptr;
}

// The kept role ids, in order, each once.
std::vector<std::string_view> ruoli_validi(std::string_view text) {
    std::vector<std::string_view> kept;
    // Runs once more than there are commas: " rup,xx,dl,rup" gives four pieces and keeps "rup" and
    // "dl". An empty text or a trailing comma gives an empty piece, which matches no role; `start`
    // may then equal the length of the text, which `substr` allows.
    for (std::size_t start = 0;;) {
        const std::size_t comma = text.find(',', start);
        const std::string_view piece = trim_white_space(text.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (const Ruolo* r = find_ruolo(piece);
            r && std::find(kept.begin(), kept.end(), r->id) == kept.end())
            kept.push_back(r->id);  // the table's own text, not a view into the caller's
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return kept;
}

}  // namespace

std::string normalize_ruoli(std::optional<std::string_view> ruoli) {
    std::string out;
    for (std::string_view id : ruoli_validi(ruoli.value_or(std::string_view{}))) {
        if (!out.empty()) out += ',';
        out += id;
    }
    return out;
}

std::vector<std::string_view> sezioni_per_ruoli(std::string_view ruoli) {
    std::vector<std::string_view> sezioni;
    // `find_ruolo` needs no null test here, because `ruoli_validi` returns only ids found in the
    // table.
    for (std::string_view id : ruoli_validi(ruoli))
        for (std::string_view s : find_ruolo(id)->sezioni) {
            if (s.empty()) break;
            // Keeps the first occurrence: "privato,amministratore" gives the five sections of
            // "privato" and then only "riparto", as the other three are already in. The views
            // point at the table's literals, so they outlive the argument.
            if (std::find(sezioni.begin(), sezioni.end(), s) == sezioni.end()) sezioni.push_back(s);
        }
    return sezioni;
}

Result<JsonOut> cmd_ruoli_utente(CommandContext& ctx) {
    std::optional<std::string> stored;
    {
        DbLock lock(expect_db(ctx.app));
        stored = TRY(db::get_meta(lock.conn(), db::meta_key::kRuoliUtente));
    }
    JsonOut out;
    // `append_json_string` adds to the text, so whatever a new `JsonOut` starts with must go
    // first.
    out.text.clear();
    append_json_string(out.text, normalize_ruoli(stored));
    return out;
}

Result<JsonOut> cmd_imposta_ruoli_utente(CommandContext& ctx) {
    const std::string ruoli = TRY(arg_text(ctx, "ruoli"));
    DbLock lock(expect_db(ctx.app));
    // Unknown ids are dropped without notice: a text made only of them stores the empty list and
    // still answers null.
    TRY(db::set_meta(lock.conn(), db::meta_key::kRuoliUtente, normalize_ruoli(ruoli)));
    return json_null();
}

Result<JsonOut> cmd_sezioni_per_ruoli(CommandContext& ctx) {
    const std::string ruoli = TRY(arg_text(ctx, "ruoli"));
    JsonOut out;
    // Assigning replaces the initial text of `JsonOut`. With no sections the loop adds nothing and
    // the answer is "[]".
    out.text = "[";
    bool first = true;
    for (std::string_view s : sezioni_per_ruoli(ruoli)) {
        if (!first) out.text += ',';
        first = false;
        append_json_string(out.text, s);
    }
    out.text += ']';
    return out;
}
