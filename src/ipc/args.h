// Reading a command's arguments and input records from the request's JSON.
//
// Each reader takes one argument by its camelCase key. A required argument that is missing, null
// or of the wrong JSON type refuses the call with the shell's message
//   invalid args `KEY` for command `COMMAND`: CAUSE
// recorded in the context (see `CommandContext::args_error`) and returned as an error, so that a
// body written with TRY stops at the first bad argument. An optional argument takes a missing
// key or null as absent. Numbers must be JSON numbers; a number written as a text is refused.
//
// Inside an input record, the field readers give the cause in the same words ("missing field
// `nome`", "invalid type: string \"12\", expected f64"); `arg_record` wraps it for the argument.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "ipc/command.h"
#include "ipc/regole_campi.h"

Result<std::string> arg_text(CommandContext& ctx, const char* key);
Result<std::optional<std::string>> arg_opt_text(CommandContext& ctx, const char* key);
Result<double> arg_f64(CommandContext& ctx, const char* key);
Result<std::optional<double>> arg_opt_f64(CommandContext& ctx, const char* key);
Result<std::int64_t> arg_i64(CommandContext& ctx, const char* key);
Result<std::optional<std::int64_t>> arg_opt_i64(CommandContext& ctx, const char* key);
// A whole number of a kind (days, a count, a year) within its range (ipc/regole_campi.h): every
// whole number a command stores is read so. Without a range, a whole number that is not stored
// (a window of days to look ahead) is taken whole.
Result<std::int64_t> arg_i64(CommandContext& ctx, const char* key, Intervallo intervallo);
Result<std::optional<std::int64_t>> arg_opt_i64(CommandContext& ctx, const char* key,
                                                Intervallo intervallo);
Result<bool> arg_bool(CommandContext& ctx, const char* key);
Result<std::optional<bool>> arg_opt_bool(CommandContext& ctx, const char* key);
Result<std::vector<std::string>> arg_text_list(CommandContext& ctx, const char* key);
// A required text argument that names a file on the disk, passed through `check_user_path`
// (absolute, no NUL character) before the body can read or write anything with it.
Result<std::filesystem::path> arg_user_path(CommandContext& ctx, const char* key);
// A required text argument that names the file a command is to write for the user (an export,
// a backup, a copy of an attachment): `arg_user_path`'s check, then the refusal of a target
// inside the program's own folders (`rifiuto_destinazione`), then the note of its folder among
// those the start-up sweep covers (`note_write_folder`, under the `Db` lock, which the caller
// must not hold). Every command that writes a file the user chose reads its target here.
Result<std::filesystem::path> arg_output_path(CommandContext& ctx, const char* key);
// The same check for a folder the command writes files into (and into its "contenuti"); the
// folder is not noted here, where the window's thread would wait for the `Db` lock: the command's
// work notes it under the lock it takes anyway.
Result<std::filesystem::path> arg_output_folder(CommandContext& ctx, const char* key);
Result<std::optional<std::vector<std::string>>> arg_opt_text_list(CommandContext& ctx,
                                                                  const char* key);
// The raw JSON value of a required argument, whatever its type (never null).
Result<Json> arg_json(CommandContext& ctx, const char* key);

// A record argument: `decode` reads the JSON object with the field readers below; its error's
// cause becomes the argument error's cause. `RecordShape::Any` hands every present value to
// `decode` (a list of records, say), which then judges its shape itself.
enum class RecordShape { Map, Any };
template <class T, class Decoder>
Result<T> arg_record(CommandContext& ctx, const char* key, Decoder decode,
                     RecordShape shape = RecordShape::Map);

// Field readers for input records. Their error is an `AppError` of kind Other whose cause is the
// reader's own wording; `arg_record` turns it into the argument message.
Result<std::string> field_text(const Json& object, const char* key);
Result<std::optional<std::string>> field_opt_text(const Json& object, const char* key);
Result<double> field_f64(const Json& object, const char* key);
Result<std::optional<double>> field_opt_f64(const Json& object, const char* key);
// A number that only its absence defaults: `absent` when the key is missing, while null, a text
// or any other non-number is refused (unlike `field_opt_f64`, which takes null as absent).
Result<double> field_f64_or(const Json& object, const char* key, double absent);
Result<std::int64_t> field_i64(const Json& object, const char* key);
Result<std::optional<std::int64_t>> field_opt_i64(const Json& object, const char* key);
Result<std::int64_t> field_i64(const Json& object, const char* key, Intervallo intervallo);
Result<std::optional<std::int64_t>> field_opt_i64(const Json& object, const char* key,
                                                  Intervallo intervallo);
Result<bool> field_bool(const Json& object, const char* key);
Result<std::optional<bool>> field_opt_bool(const Json& object, const char* key);

// A field of any type with a default, as `field_f64_or`: an absent key gives `fallback`; a
// present one, null included, must be what `read` accepts (so a null `status` or `sicurezza` is
// refused rather than taken as the default).
template <class T, class Read>
Result<T> field_or(const Json& object, const char* key, T fallback, Read read) {
    if (!object.contains(key)) return fallback;
    return read(object, key);
}

// An optional small unsigned integer (0..255): a missing key or null is absent; a negative or
// larger integer is refused as "invalid value: integer `256`, expected u8", a float, text or
// other type as "invalid type: ..., expected u8".
Result<std::optional<std::uint8_t>> arg_opt_u8(CommandContext& ctx, const char* key);
// The same, required: a missing key or null is refused like a wrong type.
Result<std::uint8_t> arg_u8(CommandContext& ctx, const char* key);
// A required unsigned 64-bit integer: a negative integer is refused as "invalid value: integer
// `-1`, expected u64", a float, text or other type as "invalid type: ..., expected u64".
Result<std::uint64_t> arg_u64(CommandContext& ctx, const char* key);

// serde-like wording of what a JSON value is: `string "12"`, `integer `5``, `null`, `map`...
std::string describe_json_value(const Json& value);

// Records the argument refusal in the context and returns the error that stops the body.
AppError refuse_argument(CommandContext& ctx, const char* key, const std::string& cause);

template <class T, class Decoder>
Result<T> arg_record(CommandContext& ctx, const char* key, Decoder decode, RecordShape shape) {
    auto it = ctx.args.find(key);
    if (it == ctx.args.end())
        return fail(refuse_argument(
            ctx, key, "command " + std::string(ctx.command) + " missing required key " + key));
    if (shape == RecordShape::Map && !it->is_object())
        return fail(refuse_argument(
            ctx, key, "invalid type: " + describe_json_value(*it) + ", expected a map"));
    Result<T> decoded = decode(*it);
    if (!decoded) return fail(refuse_argument(ctx, key, decoded.error().cause));
    return decoded;
}
