/*
 * Reads a JSON catalogue strictly into plain structs and compares it with the rows of `prezzari`
 * to tell which editions are new, updates or installed. `parse_catalogo` checks the schema, then
 * `Campi` readers walk the lists and their editions, each carrying its path so that an error says
 * where it arose. `build_catalogo_vista` parses the text, moves validity dates forward in the
 * table, loads the installed rows and flattens the editions into one sorted list. Parsing ends
 * before the first write, so a refused document leaves the table untouched.
 * `verifica_pacchetto_catalogo` needs only a parsed catalogue, not the database.
 */
#include "db/catalogo_prezzari.h"

#include <algorithm>
#include <limits>

#include "core/json.h"
#include "db/sqlite.h"
#include "text/codice.h"
#include "text/iso_date.h"
#include "text/white_space.h"

namespace {

// A refusal of the document: what is wrong and where ("listini[0].edizioni[1]").
AppError illeggibile(const std::string& where, const std::string& what) {
    std::string place = where.empty() ? "" : " in " + where;
    return AppError::other("catalogo dei prezzari illeggibile: " + what + place);
}

// The strict reader of one object of the document.
class Campi {
  public:
    // Keeps a reference to `object`, so a `Campi` must not outlive the parsed document; the path
    // is its own copy.
    Campi(const Json& object, std::string where) : o_(object), where_(std::move(where)) {}

    Result<std::string> text(const char* key) const {
        auto it = o_.find(key);
        if (it == o_.end())
            return fail(illeggibile(where_, std::string("missing field `") + key + "`"));
        return as_text(key, *it);
    }
    // A null counts as absent here, while `text` and `text_or` refuse it as a wrong type.
    Result<std::optional<std::string>> opt_text(const char* key) const {
        auto it = o_.find(key);
        if (it == o_.end() || it->is_null()) return std::optional<std::string>();
        return std::optional<std::string>(TRY(as_text(key, *it)));
    }
    Result<std::string> text_or(const char* key, std::string absent) const {
        auto it = o_.find(key);
        if (it == o_.end()) return absent;
        return as_text(key, *it);
    }
    Result<std::optional<std::int64_t>> opt_i64(const char* key) const {
        auto it = o_.find(key);
        if (it == o_.end() || it->is_null()) return std::optional<std::int64_t>();
        // An unsigned JSON integer can exceed the signed range: 9223372036854775808 is refused
        // here instead of turning negative in the conversion.
        if (it->is_number_integer() &&
            (!it->is_number_unsigned() ||
             it->get<std::uint64_t>() <=
                 static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())))
            return std::optional<std::int64_t>(it->get<std::int64_t>());
        return fail(wrong(key, *it, "i64"));
    }
    Result<std::optional<std::uint64_t>> opt_u64(const char* key, const char* type,
                                                 std::uint64_t max) const {
        auto it = o_.find(key);
        if (it == o_.end() || it->is_null()) return std::optional<std::uint64_t>();
        if (it->is_number_unsigned() && it->get<std::uint64_t>() <= max)
            return std::optional<std::uint64_t>(it->get<std::uint64_t>());
        // An integer that reaches this point is negative or above `max`, so the value is at fault
        // and not the type. For a u32, -1 and 4294967296 give "invalid value", while 1.5 falls
        // through to "invalid type".
        if (it->is_number_integer())
            return fail(illeggibile(where_, "invalid value: " + describe(*it) + ", expected " +
                                                type + " for `" + key + "`"));
        return fail(wrong(key, *it, type));
    }
    // The array under `key` (empty when absent); each element read by `read` as `name[i]`.
    template <class T, class Read>
    Result<std::vector<T>> list(const char* key, Read read) const {
        std::vector<T> out;
        auto it = o_.find(key);
        if (it == o_.end()) return out;
        // Only a missing key gives the empty list; a null is refused.
        if (!it->is_array()) return fail(wrong(key, *it, "a sequence"));
        for (std::size_t i = 0; i < it->size(); ++i) {
            std::string where =
                (where_.empty() ? "" : where_ + ".") + key + "[" + std::to_string(i) + "]";
            const Json& element = (*it)[i];
            if (!element.is_object())
                return fail(
                    illeggibile(where, "invalid type: " + describe(element) + ", expected a map"));
            // The first element that fails ends the reading through `TRY`, so no partial list is
            // returned.
            out.push_back(TRY(read(Campi(element, where))));
        }
        return out;
    }

  private:
    static std::string describe(const Json& v) {
        switch (v.type()) {
            case Json::value_t::null:
                return "null";
            case Json::value_t::boolean:
                return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
            case Json::value_t::number_integer:
            case Json::value_t::number_unsigned:
                return "integer `" + v.dump() + "`";
            case Json::value_t::number_float:
                return "floating point `" + v.dump() + "`";
            case Json::value_t::string:
                // The quoted form is clipped so that a long string in the document cannot swell
                // the message.
                return "string " + clip_for_message(v.dump(), 60);
            case Json::value_t::array:
                return "sequence";
            default:
                return "map";
        }
    }
    AppError wrong(const char* key, const Json& v, const char* expected) const {
        return illeggibile(where_, "invalid type: " + describe(v) + ", expected " + expected +
                                       " for `" + key + "`");
    }
    Result<std::string> as_text(const char* key, const Json& v) const {
        if (!v.is_string()) return fail(wrong(key, v, "a string"));
        return v.get<std::string>();
    }

    const Json& o_;
    std::string where_;
};

// Fields are read in this order and the first fault returns, so a document with several faults
// reports one.
Result<CatEdizione> read_edizione(const Campi& c) {
    CatEdizione e;
    e.edizione = TRY(c.text("edizione"));
    e.anno = TRY(c.opt_i64("anno"));
    // The limit given to `opt_u64` is what makes the narrowing cast below lossless.
    if (auto rev = TRY(c.opt_u64("revisione", "u32", std::numeric_limits<std::uint32_t>::max())))
        e.revisione = static_cast<std::uint32_t>(*rev);
    e.file = TRY(c.text("file"));
    e.sha256 = TRY(c.text_or("sha256", ""));
    // "byte" may be absent (0) but not null.
    e.byte = TRY(c.opt_u64("byte", "u64", std::numeric_limits<std::uint64_t>::max())).value_or(0);
    e.voci = TRY(c.opt_i64("voci"));
    e.valido_fino = TRY(c.opt_text("valido_fino"));
    e.proroga_atto = TRY(c.opt_text("proroga_atto"));
    return e;
}

Result<CatListino> read_listino(const Campi& c) {
    CatListino l;
    l.id = TRY(c.text("id"));
    l.nome = TRY(c.text("nome"));
    l.fonte = TRY(c.opt_text("fonte"));
    l.regione = TRY(c.opt_text("regione"));
    l.edizioni = TRY(c.template list<CatEdizione>("edizioni", read_edizione));
    return l;
}

// Used for ranking and for the view alike, so a catalogue edition without a revision matches an
// installed row of revision 1.
std::uint32_t rev_or_1(std::optional<std::uint32_t> r) {
    return r.value_or(1);
}

// Edition order: the text byte by byte, then the revision.
bool edition_less(std::string_view a, std::uint32_t ra, std::string_view b, std::uint32_t rb) {
    // The revision counts only between equal texts: "2025" revision 1 ranks above "2024" revision
    // 3. Digits are not read as numbers, so "9" ranks above "10".
    if (a != b) return a < b;
    return ra < rb;
}

// One installed row. A row whose edition is NULL still marks its list as installed, but it matches
// no catalogue edition and never becomes the highest.
struct Installato {
    std::optional<std::string> edizione;
    std::uint32_t revisione = 1;
};

std::optional<std::string> column_text(sqlite3_stmt* stmt, int col) {
    // The type is asked before the text, because SQLite leaves it undefined once a read has
    // converted the value.
    if (sqlite3_column_type(stmt, col) == SQLITE_NULL) return std::nullopt;
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
    return std::string(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, col)));
}

// Writes the date and the act as a pair. It succeeds without writing when either is missing or
// blank, when the date cannot be parsed or when the edition is not installed.
Status apply_validita(sqlite3* conn, const CatListino& listino, const CatEdizione& e) {
    if (!e.valido_fino || !e.proroga_atto) return {};
    std::string fino(trim_white_space(*e.valido_fino));
    std::string atto(trim_white_space(*e.proroga_atto));
    if (fino.empty() || atto.empty()) return {};
    auto nuova = parse_data_iso(fino);
    if (!nuova) return {};
    db::Statement read = TRY(db::Statement::prepare(
        conn, "SELECT valido_fino FROM prezzari WHERE listino_id = ?1 AND edizione = ?2"));
    read.bind(1, listino.id).bind(2, e.edizione);
    if (!TRY(read.step())) return {};
    std::optional<std::string> attuale = column_text(read.get(), 0);
    // Only a strictly later date is written: with 2025-06-30 stored, the same day or an earlier
    // one changes nothing, while 2025-12-31 replaces date and act. A stored date that is NULL or
    // unreadable does not hold the update back.
    if (attuale) {
        auto giorno = parse_data_iso(trim_white_space(*attuale));
        if (giorno && *giorno >= *nuova) return {};
    }
    db::Statement update = TRY(db::Statement::prepare(
        conn,
        "UPDATE prezzari SET valido_fino = ?1, proroga_atto = ?2 WHERE listino_id = ?3 AND "
        "edizione = ?4"));
    update.bind(1, fino).bind(2, atto).bind(3, listino.id).bind(4, e.edizione);
    return update.run();
}

Result<std::vector<std::pair<std::string, Installato>>> read_installati(sqlite3* conn) {
    db::Statement stmt = TRY(db::Statement::prepare(
        conn,
        "SELECT listino_id, edizione, revisione FROM prezzari WHERE listino_id IS NOT NULL AND "
        "listino_id <> ''"));
    std::vector<std::pair<std::string, Installato>> out;
    while (TRY(stmt.step())) {
        Installato row;
        row.edizione = column_text(stmt.get(), 1);
        // Any other column type, NULL included, keeps the default 1, in line with `rev_or_1`.
        if (sqlite3_column_type(stmt.get(), 2) == SQLITE_INTEGER)
            row.revisione = static_cast<std::uint32_t>(sqlite3_column_int64(stmt.get(), 2));
        out.emplace_back(column_text(stmt.get(), 0).value_or(""), std::move(row));
    }
    return out;
}

}  // namespace

Result<Catalogo> parse_catalogo(std::string_view text) {
    auto parsed = parse_json(text);
    if (!parsed) {
        const JsonParseError& e = parsed.error();
        std::string where = e.top_key ? "under `" + *e.top_key + "`" : "";
        return fail(AppError::other("catalogo dei prezzari illeggibile: " + e.message +
                                    (where.empty() ? "" : " " + where)));
    }
    if (!parsed->is_object())
        return fail(illeggibile("", "invalid type: expected a map at the top level"));
    Campi top(*parsed, "");
    Catalogo c;
    // `opt_i64` answers none for a null as well as for a missing key, hence the second look at the
    // raw value below. A missing schema becomes 0 and passes.
    c.schema = TRY(top.opt_i64("schema")).value_or(0);
    // "schema" may be absent, not null: a null is refused like any other wrong type.
    if (auto it = parsed->find("schema"); it != parsed->end() && it->is_null())
        return fail(illeggibile("", "invalid type: null, expected i64 for `schema`"));
    // A newer format is named as such before its other keys are judged by this one's rules.
    if (c.schema > 1)
        return fail(
            AppError::other("il catalogo dei prezzari è in un formato più recente (schema " +
                            std::to_string(c.schema) + "): aggiorna Tarvomelin"));
    c.generato = TRY(top.opt_text("generato"));
    c.listini = TRY(top.list<CatListino>("listini", read_listino));
    return c;
}

Status verifica_pacchetto_catalogo(const Catalogo& catalogo, std::string_view url,
                                   std::string_view listino_id, std::string_view edizione) {
    // The first edition at this address is kept only for the message. The search goes on past it,
    // because several editions may share an address and a later one may be the match.
    const CatListino* primo = nullptr;
    const CatEdizione* prima = nullptr;
    for (const CatListino& l : catalogo.listini)
        for (const CatEdizione& e : l.edizioni) {
            if (e.file != url) continue;
            if (l.id == listino_id && e.edizione == edizione) return {};
            if (primo == nullptr) {
                primo = &l;
                prima = &e;
            }
        }
    if (primo == nullptr) return {};
    return fail(AppError::other("pacchetto del prezzario non valido: il catalogo indica " +
                                primo->id + " " + prima->edizione + ", il pacchetto " +
                                std::string(listino_id) + " " + std::string(edizione)));
}

Result<CatalogoVista> build_catalogo_vista(sqlite3* conn, std::string_view text, bool online,
                                           std::optional<std::string> nota) {
    Catalogo catalogo = TRY(parse_catalogo(text));
    for (const CatListino& l : catalogo.listini)
        for (const CatEdizione& e : l.edizioni) TRY(apply_validita(conn, l, e));
    // `mine` and `highest` point into this vector, so it must not change while the view is built.
    auto installati = TRY(read_installati(conn));

    CatalogoVista vista;
    vista.online = online;
    vista.generato = catalogo.generato;
    vista.nota = std::move(nota);
    for (const CatListino& l : catalogo.listini) {
        bool any_installed = false;
        const Installato* highest = nullptr;
        std::vector<const Installato*> mine;
        for (const auto& [id, row] : installati) {
            if (id != l.id) continue;
            any_installed = true;
            if (!row.edizione) continue;
            mine.push_back(&row);
            if (!highest ||
                edition_less(*highest->edizione, highest->revisione, *row.edizione, row.revisione))
                highest = &row;
        }
        // Never null inside the next loop, which runs over the same editions and so has no pass
        // when there are none.
        const CatEdizione* top = nullptr;
        for (const CatEdizione& e : l.edizioni)
            if (!top || edition_less(top->edizione, rev_or_1(top->revisione), e.edizione,
                                     rev_or_1(e.revisione)))
                top = &e;
        for (const CatEdizione& e : l.edizioni) {
            CatEdizioneVista v;
            v.listino_id = l.id;
            v.nome = l.nome;
            v.fonte = l.fonte;
            v.regione = l.regione;
            v.edizione = e.edizione;
            v.revisione = rev_or_1(e.revisione);
            v.anno = e.anno;
            v.url = e.file;
            v.byte = e.byte;
            v.sha256 = e.sha256;
            v.voci = e.voci;
            bool installed = std::any_of(mine.begin(), mine.end(), [&](const Installato* r) {
                return *r->edizione == e.edizione && r->revisione == v.revisione;
            });
            // Any row of the list is enough for "aggiornamento". With only "2024" revision 1
            // installed, "2024" revision 2 gets it, and so does the older "2023"; "nuovo" means
            // that the list has no row at all.
            v.stato = installed ? "installato" : any_installed ? "aggiornamento" : "nuovo";
            // The same for each edition of the list: the highest one installed, whatever edition
            // this entry describes.
            if (highest) v.edizione_installata = highest->edizione;
            // Compared by value and not by pointer, so a repeated entry with the top edition and
            // revision is marked as well.
            v.ultima = top->edizione == e.edizione && rev_or_1(top->revisione) == v.revisione;
            vista.aggiornamenti.push_back(std::move(v));
        }
    }
    // Lower-cased once per entry, not once per comparison.
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(vista.aggiornamenti.size());
    for (std::size_t i = 0; i < vista.aggiornamenti.size(); ++i)
        keys.emplace_back(minuscole(vista.aggiornamenti[i].nome), i);
    std::stable_sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        const CatEdizioneVista& x = vista.aggiornamenti[a.second];
        const CatEdizioneVista& y = vista.aggiornamenti[b.second];
        // The arguments are swapped to put the highest first. Equal pairs compare false both ways,
        // which leaves their order to the stable sort.
        return edition_less(y.edizione, y.revisione, x.edizione, x.revisione);
    });
    std::vector<CatEdizioneVista> sorted;
    sorted.reserve(keys.size());
    // Entries are moved only now, because the comparisons above read them by index. Each index
    // occurs once in `keys`, so no emptied entry is taken again.
    for (const auto& k : keys) sorted.push_back(std::move(vista.aggiornamenti[k.second]));
    vista.aggiornamenti = std::move(sorted);
    return vista;
}
