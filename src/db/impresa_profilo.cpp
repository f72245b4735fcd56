/*
 * Reads the letterhead from its stored JSON text, telling unusable text, which gives an empty
 * profile, from a database failure, which is returned as an error.
 */
#include "db/impresa_profilo.h"

#include <optional>

#include "db/app_meta.h"

namespace db {

ImpresaProfilo read_impresa_profilo(std::string_view text) {
    const auto parsed = parse_json(text);
    if (!parsed || !parsed->is_object()) return {};
    const auto read_text = [](const Json& o, const char* key) -> Result<std::string> {
        const auto it = o.find(key);
        if (it == o.end()) return std::string();
        // One wrong type spoils the whole: a number under piva also discards a good email, since
        // the failure ends the decoding.
        if (!it->is_string()) return fail(AppError::other(key));
        return it->get<std::string>();
    };
    Result<ImpresaProfilo> profilo = decode_impresa_profilo(*parsed, read_text);
    return profilo ? *profilo : ImpresaProfilo{};
}

Result<ImpresaProfilo> load_impresa_profilo(sqlite3* conn) {
    const std::optional<std::string> stored = TRY(get_meta(conn, meta_key::kImpresaProfilo));
    if (!stored) return ImpresaProfilo{};
    return read_impresa_profilo(*stored);
}

}  // namespace db
