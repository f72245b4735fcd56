#include "foglio/pacchetto_prezzario.h"

#include <zip.h>

#include <cmath>
#include <limits>
#include <memory>

#include "core/json.h"

namespace {

AppError invalido(const std::string& cause) {
    return AppError::other("pacchetto del prezzario non valido: " + cause);
}

struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

Result<std::string> inflate_member(std::string_view bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) return fail(invalido("non è un archivio ZIP"));
    std::unique_ptr<zip_t, ZipCloser> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!archive) {
        zip_source_free(source);
        zip_error_fini(&error);
        return fail(invalido("non è un archivio ZIP"));
    }
    std::unique_ptr<zip_file_t, ZipFileCloser> member(
        zip_fopen(archive.get(), "prezzario.json", 0));
    if (!member) return fail(invalido("manca \"prezzario.json\""));
    std::string out;
    char buffer[64 * 1024];
    for (;;) {
        zip_int64_t n = zip_fread(member.get(), buffer, sizeof buffer);
        if (n < 0) return fail(invalido("\"prezzario.json\" non si decomprime"));
        if (n == 0) break;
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
        double x = v->get<double>();
        if (!std::isfinite(x) || std::fabs(x) > 1e15)
            return fail(bad(key, "un numero non oltre 10^15 in valore assoluto"));
        return std::optional<double>(x);
    }
    Result<bool> flag_or(const char* key, bool absent) const {
        const Json* v = find(key);
        if (!v) return absent;
        if (!v->is_boolean()) return fail(bad(key, "un valore vero/falso"));
        return v->get<bool>();
    }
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
    std::string_view base_;
    std::optional<std::size_t> index_;
};

Result<VoceImportata> read_voce(const Campi& c) {
    VoceImportata v;
    v.codice = TRY(c.opt_text("codice"));
    v.descrizione = TRY(c.text("descrizione"));
    v.um = TRY(c.opt_text("um"));
    auto prezzo = TRY(c.opt_number("prezzo"));
    if (!prezzo) return fail(c.missing("prezzo"));
    v.prezzo = *prezzo;
    v.capitolo = TRY(c.opt_text("capitolo"));
    v.incidenza_mdo = TRY(c.opt_number("incidenzaMdo")).value_or(0.0);
    v.introduzione = TRY(c.opt_text("introduzione"));
    if (auto tol = TRY(c.opt_unsigned("tol", 255))) v.tol = static_cast<std::uint8_t>(*tol);
    return v;
}

}  // namespace

Result<PacchettoPrezzario> read_pacchetto_prezzario(std::string_view zip_bytes) {
    std::string text = TRY(inflate_member(zip_bytes));
    auto parsed = parse_json(text);
    if (!parsed) return fail(invalido(parsed.error().message));
    if (!parsed->is_object()) return fail(invalido("\"prezzario.json\" non è un oggetto"));
    Campi top(*parsed, "");
    auto formato = TRY(top.opt_unsigned("formato", std::numeric_limits<std::uint32_t>::max()));
    if (!formato) return fail(top.missing("formato"));
    if (*formato != 1)
        return fail(invalido("formato " + std::to_string(*formato) + " non riconosciuto"));
    PacchettoPrezzario p;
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
    Json* voci = top.find("voci");
    if (!voci) return fail(top.missing("voci"));
    if (!voci->is_array()) return fail(top.bad("voci", "un elenco"));
    p.voci.reserve(voci->size());
    for (std::size_t i = 0; i < voci->size(); ++i) {
        Json& v = (*voci)[i];
        if (!v.is_object())
            return fail(invalido("voci[" + std::to_string(i) + "] non è un oggetto"));
        p.voci.push_back(TRY(read_voce(Campi(v, "voci", i))));
    }
    return p;
}
