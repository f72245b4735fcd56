// The settings store: one text value per key in the table `app_meta`.
//
// Owns: `get_meta`, `set_meta` and the names of the keys the backend reads.
// Guarantees: (1) a key never written has no row and reads as none, never as a default;
// (2) a value is never null; (3) neither function opens a transaction, so a caller that writes
// several keys together wraps them in its own `db::Transaction`. The caller holds the `Db` lock.
#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>
#include <string_view>

#include "core/app_error.h"

namespace db {

namespace meta_key {
inline constexpr std::string_view kUiLang = "ui_lang";
inline constexpr std::string_view kRuoliUtente = "ruoli_utente";
inline constexpr std::string_view kNuovoProgettoLingua = "nuovo_progetto_lingua";
inline constexpr std::string_view kNuovoProgettoProfilo = "nuovo_progetto_profilo";
inline constexpr std::string_view kImpresaProfilo = "impresa_profilo";
inline constexpr std::string_view kPrintHeaderEnabled = "print_header_enabled";
inline constexpr std::string_view kPrintHeaderText = "print_header_text";
inline constexpr std::string_view kCatalogoCache = "catalogo_cache";
inline constexpr std::string_view kCatalogoCacheQuando = "catalogo_cache_quando";
inline constexpr std::string_view kCodiceNormVersion = "codice_norm_version";
inline constexpr std::string_view kIndiceAnalisi = "indice_analisi";
}  // namespace meta_key

// The value stored under `key`; none when the key has no row. Any failure (a missing table, a
// locked file) is the Db error, never none.
Result<std::optional<std::string>> get_meta(sqlite3* conn, std::string_view key);

// Inserts the key, or replaces the value of an existing one. Fails with the Db error.
Status set_meta(sqlite3* conn, std::string_view key, std::string_view value);

}  // namespace db
