/*
 * Turns the bytes of a ZIP archive into a `PacchettoPrezzario`, or into an error saying where the
 * package is wrong. The archive's "prezzario.json" is inflated in memory under a size limit and
 * walked as a stream of JSON events. `LettorePacchetto` hands the items of "voci" one by one to
 * `read_voce`, and sets the other members aside until the walk ends. Those are then read through
 * `Campi`, the same strict reader the items use, so a fault in an item is reported before one in
 * "formato" or "meta".
 */
#include "foglio/pacchetto_prezzario.h"

#include <zip.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <unordered_set>

#include "core/json_dom.h"
#include "core/json_stream.h"
#include "importi/importi.h"
#include "text/utf8.h"

namespace {

AppError invalido(const std::string& cause) {
    return AppError::other("pacchetto del prezzario non valido: " + cause);
}

// Discarding closes the archive without writing anything back, and also frees the source it was
// opened from.
struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// `bytes` is borrowed, not copied (the 0 passed as the free flag), so it must stay alive until the
// archive is closed on return.
Result<std::string> inflate_member(std::string_view bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) return fail(invalido("non è un archivio ZIP"));
    std::unique_ptr<zip_t, ZipCloser> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    // The archive takes over the source only when it opens; on failure the source is still ours
    // and has to be freed here.
    if (!archive) {
        zip_source_free(source);
        zip_error_fini(&error);
        return fail(invalido("non è un archivio ZIP"));
    }
    // Declared after the archive so that it is closed before it: the member's handle depends on
    // the open archive.
    std::unique_ptr<zip_file_t, ZipFileCloser> member(
        zip_fopen(archive.get(), "prezzario.json", 0));
    if (!member) return fail(invalido("manca \"prezzario.json\""));
    std::string out;
    // Room for the size the archive declares, within the limit: a text grown by doubling would
    // hold its old and new copies at once. A false declaration costs only untouched pages.
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(archive.get(), "prezzario.json", 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE))
        out.reserve(
            static_cast<std::size_t>(std::min<std::uint64_t>(stat.size, kMaxPacchettoInflated)));
    char buffer[64 * 1024];
    for (;;) {
        zip_int64_t n = zip_fread(member.get(), buffer, sizeof buffer);
        if (n < 0) return fail(invalido("\"prezzario.json\" non si decomprime"));
        if (n == 0) break;
        // Judged on the bytes really inflated, before they are appended, so the limit holds
        // whatever size the archive declares.
        if (out.size() + static_cast<std::uint64_t>(n) > kMaxPacchettoInflated)
            return fail(invalido("\"prezzario.json\" supera 256 MiB"));
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

// The strict reader of one object, naming where a fault lies.
class Campi {
  public:
    // `where` names the object in messages: `base`, followed by "[index]" when one is given.
    Campi(Json& o, std::string_view base, std::optional<std::size_t> index = std::nullopt)
        : o_(o), base_(base), index_(index) {}

    // A required text: an absent key is "manca", while a null is present and fails as not being a
    // text.
    Result<std::string> text(const char* key) const {
        Json* v = find(key);
        if (!v) return fail(missing(key));
        return as_text(key, *v);
    }
    Result<std::optional<std::string>> opt_text(const char* key) const {
        Json* v = find(key);
        if (!v || v->is_null()) return std::optional<std::string>();
        return std::optional<std::string>(TRY(as_text(key, *v)));
    }
    // Null counts as absent. With `max` 255, 255 is taken, while 256, -1 and 1.5 are refused with
    // the range in the message.
    Result<std::optional<std::uint64_t>> opt_unsigned(const char* key, std::uint64_t max) const {
        const Json* v = find(key);
        if (!v || v->is_null()) return std::optional<std::uint64_t>();
        if (v->is_number_unsigned() && v->get<std::uint64_t>() <= max)
            return std::optional<std::uint64_t>(v->get<std::uint64_t>());
        return fail(bad(key, "un intero da 0 a " + std::to_string(max)));
    }
    Result<std::optional<std::int64_t>> opt_i64(const char* key) const {
        const Json* v = find(key);
        if (!v || v->is_null()) return std::optional<std::int64_t>();
        // Numbers stored as unsigned also pass `is_number_integer`, so their upper bound is
        // checked first: 9223372036854775808, one past the largest signed value, would otherwise
        // turn negative in the conversion.
        if (v->is_number_integer() &&
            (!v->is_number_unsigned() ||
             v->get<std::uint64_t>() <=
                 static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())))
            return std::optional<std::int64_t>(v->get<std::int64_t>());
        return fail(bad(key, "un intero"));
    }
    Result<std::optional<double>> opt_number(const char* key) const {
        const Json* v = find(key);
        if (!v || v->is_null()) return std::optional<double>();
        if (!v->is_number()) return fail(bad(key, "un numero"));
        // Whole numbers are accepted too and converted. Exactly 10^15, of either sign, still
        // passes.
        double x = v->get<double>();
        if (!std::isfinite(x) || std::fabs(x) > 1e15)
            return fail(bad(key, "un numero non oltre 10^15 in valore assoluto"));
        return std::optional<double>(x);
    }
    // Unlike the `opt_` readers, only an absent key yields the default: a null is refused.
    Result<bool> flag_or(const char* key, bool absent) const {
        const Json* v = find(key);
        if (!v) return absent;
        if (!v->is_boolean()) return fail(bad(key, "un valore vero/falso"));
        return v->get<bool>();
    }
    // Gives a mutable pointer even from a const method, because `o_` is a reference; `as_text`
    // needs that to move the text out.
    Json* find(const char* key) const {
        auto it = o_.find(key);
        return it == o_.end() ? nullptr : &*it;
    }
    AppError missing(const char* key) const {
        return invalido(std::string("manca \"") + key + "\"" + place());
    }
    AppError bad(const char* key, const std::string& expected) const {
        return invalido(std::string("\"") + key + "\" deve essere " + expected + place());
    }

  private:
    // With base "voci" and index 3 the message ends in " in voci[3]"; with "meta" and no index, in
    // " in meta"; an empty base, used for the top object, adds nothing.
    std::string place() const {
        if (base_.empty()) return "";
        std::string out = " in " + std::string(base_);
        if (index_) out += "[" + std::to_string(*index_) + "]";
        return out;
    }
    // Each text is read once, and the document is dropped after reading: it is moved out.
    Result<std::string> as_text(const char* key, Json& v) const {
        if (!v.is_string()) return fail(bad(key, "un testo"));
        return std::move(v.get_ref<std::string&>());
    }
    Json& o_;
    // A view, not a copy: the base given to the constructor must outlive the reader. The callers
    // pass literals.
    std::string_view base_;
    std::optional<std::size_t> index_;
};

// Fields are checked in the order written, so an item with several faults reports the first of
// them.
Result<VoceImportata> read_voce(const Campi& c) {
    VoceImportata v;
    v.codice = TRY(c.opt_text("codice"));
    v.descrizione = TRY(c.text("descrizione"));
    v.um = TRY(c.opt_text("um"));
    auto prezzo = TRY(c.opt_number("prezzo"));
    // A null price ends up here as well, and is reported as missing.
    if (!prezzo) return fail(c.missing("prezzo"));
    v.prezzo = *prezzo;
    v.capitolo = TRY(c.opt_text("capitolo"));
    // Absent or null becomes 0, which then goes through the same check as a given value.
    v.incidenza_mdo = TRY(c.opt_number("incidenzaMdo")).value_or(0.0);
    if (!quota_mdo_da_file_valida(v.incidenza_mdo))
        return fail(c.bad("incidenzaMdo", "una percentuale da 0 a 100"));
    v.introduzione = TRY(c.opt_text("introduzione"));
    // The bound of 255 is what makes the narrowing to 8 bits lossless.
    if (auto tol = TRY(c.opt_unsigned("tol", 255))) v.tol = static_cast<std::uint8_t>(*tol);
    return v;
}

// Reads the package's object member by member: every member but "voci" is kept whole (they
// are small), and each item of "voci" is built alone, handed to `voce` and dropped, so that a
// package of millions of items never becomes one tree. Stops at the first key given twice, at
// a top level that is not an object and at the first item `voce` refuses.
class LettorePacchetto : public Json::json_sax_t {
  public:
    explicit LettorePacchetto(std::function<Status(Json&, std::size_t)> voce)
        : voce_(std::move(voce)) {}

    bool null() override {
        return valore([](Json::json_sax_t& s) { return s.null(); });
    }
    bool boolean(bool v) override {
        return valore([&](Json::json_sax_t& s) { return s.boolean(v); });
    }
    bool number_integer(number_integer_t v) override {
        return valore([&](Json::json_sax_t& s) { return s.number_integer(v); });
    }
    bool number_unsigned(number_unsigned_t v) override {
        return valore([&](Json::json_sax_t& s) { return s.number_unsigned(v); });
    }
    bool number_float(number_float_t v, const string_t& t) override {
        return valore([&](Json::json_sax_t& s) { return s.number_float(v, t); });
    }
    bool string(string_t& v) override {
        return valore([&](Json::json_sax_t& s) { return s.string(v); });
    }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t n) override {
        // Only the first opening brace of the document is taken here; a later one starts a
        // member's value or an item, or lies inside one being built.
        if (!valore_ && livello_ == 0) {
            livello_ = 1;
            return true;
        }
        return valore([&](Json::json_sax_t& s) { return s.start_object(n); });
    }
    bool start_array(std::size_t n) override {
        // Needs no value under construction, so a "voci" nested inside another member, such as
        // "meta", is kept as ordinary data.
        if (!valore_ && livello_ == 1 && chiave_ == "voci") {
            livello_ = 2;
            voci_elenco = true;
            return true;
        }
        return valore([&](Json::json_sax_t& s) { return s.start_array(n); });
    }
    bool end_object() override {
        // With no value being built, the brace can only close the top object; likewise, in
        // `end_array`, the bracket can only close "voci".
        if (!valore_) {
            livello_ = 0;
            return true;
        }
        return inoltra([](Json::json_sax_t& s) { return s.end_object(); });
    }
    bool end_array() override {
        if (!valore_) {
            livello_ = 1;
            return true;
        }
        return inoltra([](Json::json_sax_t& s) { return s.end_array(); });
    }
    bool key(string_t& k) override {
        // Keys inside a value go to its builder, which notes its own duplicates; the set below
        // covers the top object alone, "voci" included.
        if (valore_) return inoltra([&](Json::json_sax_t& s) { return s.key(k); });
        if (!chiavi_.insert(k).second) {
            doppia = clip_for_message(k);
            return false;
        }
        chiave_ = std::move(k);
        return true;
    }
    // Just stops the walk: the message shown comes from the error `walk_json` returns.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

    Json membri = Json::object();  // the members other than an array "voci"
    // Set once "voci" opens as an array, even an empty one. A "voci" of another type lands in
    // `membri` instead, which lets the caller tell a wrong type from a missing key.
    bool voci_elenco = false;
    bool non_oggetto = false;
    std::optional<std::string> doppia;
    std::optional<AppError> errore;

  private:
    // A value event: the start of a member's value, of an item, or part of one being built.
    template <class Evento>
    bool valore(Evento&& evento) {
        // No builder yet means that a new value starts. At level 0 that is a scalar or an array in
        // place of the top object, hence the refusal.
        if (!valore_) {
            if (livello_ == 0) {
                non_oggetto = true;
                return false;
            }
            valore_.emplace();
        }
        return inoltra(std::forward<Evento>(evento));
    }
    template <class Evento>
    bool inoltra(Evento&& evento) {
        if (!evento(*valore_)) return false;
        // Containers stay unfinished until their closing event; until then the builder is kept for
        // the events to come.
        if (!valore_->finito()) return true;
        // The builder is emptied before the finished value is delivered, because an empty
        // `valore_` is what tells the next event that it starts a new value.
        JsonDomSax fatto = std::move(*valore_);
        valore_.reset();
        if (fatto.duplicate) {
            doppia = fatto.duplicate;
            return false;
        }
        if (livello_ == 2) {
            if (Status s = voce_(fatto.root, indice_++); !s) {
                errore = s.error();
                return false;
            }
            return true;
        }
        // The key set has already refused a second one: appended without the map's search.
        static_cast<Json::object_t::Container&>(membri.get_ref<Json::object_t&>())
            .emplace_back(std::move(chiave_), std::move(fatto.root));
        return true;
    }

    std::function<Status(Json&, std::size_t)> voce_;
    // The builder of the value now being read; empty between values.
    std::optional<JsonDomSax> valore_;
    int livello_ = 0;  // 0 outside, 1 in the top object, 2 in its array "voci"
    // Position of the next item, counted from 0, as shown in messages like "voci[3]".
    std::size_t indice_ = 0;
    std::string chiave_;
    std::unordered_set<std::string> chiavi_;
};

}  // namespace

Result<PacchettoPrezzario> read_pacchetto_prezzario(std::string_view zip_bytes) {
    PacchettoPrezzario p;
    const auto voce = [&](Json& v, std::size_t i) -> Status {
        if (!v.is_object())
            return fail(invalido("voci[" + std::to_string(i) + "] non è un oggetto"));
        p.voci.push_back(TRY(read_voce(Campi(v, "voci", i))));
        return {};
    };
    std::optional<LettorePacchetto> lettore(std::in_place, voce);
    {
        // The block ends the text's life once it has been walked, so it is not held while the
        // other members are read.
        std::string text = TRY(inflate_member(zip_bytes));
        // Bad UTF-8 is repaired, not refused, and before either walk, so that both read the same
        // text.
        if (!is_valid_utf8(text)) text = sanitize_utf8(text);
        // An item is an object, so there are no more items than opening braces.
        p.voci.reserve(std::min<std::size_t>(
            static_cast<std::size_t>(std::count(text.begin(), text.end(), '{')), 1u << 18));
        // A well-formed package is read by the quick walk; anything it leaves is read again from
        // the start by the library's reader, whose answer and message are the package's.
        if (!walk_json_rapido(text, *lettore)) {
            // The quick walk may have delivered items before giving up. They are dropped and the
            // reader is rebuilt, since its key set, index and level would otherwise carry over and
            // the items would appear twice.
            p.voci.clear();
            lettore.emplace(voce);
            const auto walked = walk_json(text, *lettore);
            // The reader's own reasons come before the walk's message: they say why the reader
            // stopped it, which the generic error might not.
            if (lettore->errore) return fail(*lettore->errore);
            if (lettore->doppia)
                return fail(invalido("duplicate field `" + *lettore->doppia + "`"));
            if (lettore->non_oggetto) return fail(invalido("\"prezzario.json\" non è un oggetto"));
            if (!walked) return fail(invalido(walked.error()));
        }
    }
    // Texts are moved out of `membri` from here on, so no text member may be read a second time.
    Campi top(lettore->membri, "");
    auto formato = TRY(top.opt_unsigned("formato", std::numeric_limits<std::uint32_t>::max()));
    if (!formato) return fail(top.missing("formato"));
    if (*formato != 1)
        return fail(invalido("formato " + std::to_string(*formato) + " non riconosciuto"));
    p.listino_id = TRY(top.text("listinoId"));
    p.edizione = TRY(top.text("edizione"));
    if (auto rev = TRY(top.opt_unsigned("revisione", std::numeric_limits<std::uint32_t>::max())))
        p.revisione = static_cast<std::uint32_t>(*rev);
    p.editable = TRY(top.flag_or("editable", false));
    Json* meta = top.find("meta");
    if (!meta) return fail(top.missing("meta"));
    if (!meta->is_object()) return fail(top.bad("meta", "un oggetto"));
    Campi m(*meta, "meta");
    p.meta.nome = TRY(m.text("nome"));
    p.meta.fonte = TRY(m.opt_text("fonte"));
    p.meta.anno = TRY(m.opt_i64("anno"));
    p.meta.regione = TRY(m.opt_text("regione"));
    // An empty array passes and gives a package without items.
    if (!lettore->voci_elenco) {
        if (!top.find("voci")) return fail(top.missing("voci"));
        return fail(top.bad("voci", "un elenco"));
    }
    return p;
}
