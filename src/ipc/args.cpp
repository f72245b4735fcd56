/*
 * Turns the loosely typed JSON of a request into C++ values, or into the error text that stops the
 * command. The templates `Kind` and `read_value` do the common work: find the key, test the JSON
 * type, apply a rule where the type has one, convert. Two families sit on top: the argument
 * readers look in `ctx.args` and pass a value of the wrong shape through `refuse_argument`, which
 * words it for the command and may record it in `ctx.args_error`, while the field readers look in
 * an object they are handed and return the bare cause. Ranges are checked after the type, on the
 * raw JSON value. The output path readers also consult the protected folders and, for a file,
 * write to the database.
 */
#include "ipc/args.h"

#include <cmath>

#include "db/cartelle_scritte.h"
#include "db/db.h"
#include "files/cartelle_protette.h"
#include "files/user_path.h"
#include "ipc/app.h"
#include "ipc/regole_campi.h"
#include "ipc/rifiuti.h"

// Gives the part of a refusal that says what was received. Scalars are shown with their value,
// while a list or an object is only named by its shape, so the message does not grow with the
// request.
std::string describe_json_value(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return value.get<bool>() ? "boolean `true`" : "boolean `false`";
        // Integers have two storage types in the JSON library: the parser keeps a non-negative one
        // as unsigned and a negative one as signed. Both cases are needed for `5` and `-5` to be
        // worded alike.
        case Json::value_t::number_integer:
            return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
        // Read as unsigned so that a value above the signed range keeps its digits:
        // 9223372036854775808 would come out negative through `std::int64_t`.
        case Json::value_t::number_unsigned:
            return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
        case Json::value_t::number_float: {
            std::string text;
            append_json_number(text, value.get<double>());
            return "floating point `" + text + "`";
        }
        case Json::value_t::string: {
            // A long text is cut: the message is for a person, not a copy of the request.
            std::string text = "string ";
            append_json_string(text, clip_for_message(value.get_ref<const std::string&>()));
            return text;
        }
        case Json::value_t::array:
            return "sequence";
        case Json::value_t::object:
            return "map";
        // Reached by the library's remaining value types, such as binary, which have no wording of
        // their own here.
        default:
            return "unknown value";
    }
}

// Chooses between two outcomes. A cause that `rifiuto_noto` recognises, tested with the prefix
// "errore: ", is returned as it is and leaves `ctx.args_error` untouched, so the body's own error
// stands. Any other cause is wrapped with the key and the command name, stored in the context and
// returned with the same text.
AppError refuse_argument(CommandContext& ctx, const char* key, const std::string& cause) {
    // A value its field's rule refuses is said with the field's own message, which the page
    // words in its language; the shell's message is for a call of the wrong shape.
    if (rifiuto_noto("errore: " + cause)) return AppError::other(cause);
    // The first refusal of a call is kept. If a body goes on after one bad argument and meets a
    // second, the error returned still carries the message of the first.
    if (ctx.args_error.empty())
        ctx.args_error = "invalid args `" + std::string(key) + "` for command `" +
                         std::string(ctx.command) + "`: " + cause;
    return AppError::other(ctx.args_error);
}

namespace {

// Example: the number 5 read where a text is wanted gives "invalid type: integer `5`, expected a
// string". `expected` closes the sentence, so it must be a phrase that reads well there.
std::string invalid_type(const Json& value, const char* expected) {
    return "invalid type: " + describe_json_value(value) + ", expected " + expected;
}

// The shared shape of every reader: a value of one JSON type converted to T. `field` readers
// report the cause bare; `arg` readers wrap it as the shell's argument message.
template <class T>
struct Kind;

// A specialisation supplies `expected` for the message, `accepts` for the type test and `get` for
// the conversion; `read_value` calls `get` only after `accepts` has said yes. A `rule` is
// optional. A type without a specialisation does not compile, since the primary template is only
// declared.
template <>
struct Kind<std::string> {
    static constexpr const char* expected = "a string";
    static bool accepts(const Json& v) { return v.is_string(); }
    static std::string get(const Json& v) { return v.get<std::string>(); }
};
// Takes integers as well as floats, so 5 is read as 5.0. It is the one kind with a `rule`, so both
// the argument and the field readers of a double get the bound without asking for it.
template <>
struct Kind<double> {
    static constexpr const char* expected = "f64";
    static bool accepts(const Json& v) { return v.is_number(); }
    static double get(const Json& v) { return v.get<double>(); }
    static Status rule(const Json& v) { return controlla_numero(v); }
};
// Has no `rule`: here a whole number only has to fit the signed 64-bit type. Tighter bounds are
// added by the callers, `controlla_numero` in the field readers and `controlla_intero` in the
// overloads that take an `Intervallo`.
template <>
struct Kind<std::int64_t> {
    static constexpr const char* expected = "i64";
    static bool accepts(const Json& v) {
        // A float is refused even when it is whole, as 5.0. An unsigned value above INT64_MAX is
        // refused too, because `get` would turn 9223372036854775808 into a negative number. The
        // unsigned test comes first, so that a negative value is not read as a huge unsigned one
        // and refused.
        return v.is_number_integer() &&
               !(v.is_number_unsigned() &&
                 v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX));
    }
    static std::int64_t get(const Json& v) { return v.get<std::int64_t>(); }
};
// Only JSON true and false pass; the numbers 0 and 1 are not taken as booleans.
template <>
struct Kind<bool> {
    static constexpr const char* expected = "a boolean";
    static bool accepts(const Json& v) { return v.is_boolean(); }
    static bool get(const Json& v) { return v.get<bool>(); }
};

// Reads `key` of `object`. Missing: `missing` when required, absent otherwise.
template <class T>
Result<std::optional<T>> read_value(const Json& object, const char* key, bool required,
                                    const std::string& missing) {
    // The result has two layers: an error when the value is refused, and an empty optional when an
    // optional key is absent. With `required` set, a success therefore holds a value.
    auto it = object.find(key);
    // Null counts as absent only for an optional key. For a required one it goes on to the type
    // test and is refused as "invalid type: null", which tells it apart from a missing key.
    if (it == object.end() || (!required && it->is_null())) {
        if (required) return fail(AppError::other(missing));
        return std::optional<T>{};
    }
    // The type must be settled before the rule and the conversion below: `get` on a value of
    // another type, a text read as a double for instance, throws instead of returning an error.
    if (!Kind<T>::accepts(*it)) return fail(AppError::other(invalid_type(*it, Kind<T>::expected)));
    // Every quantity, price, factor or amount a command takes is one it may store: beyond the
    // bound of the fields it is refused, so that no stored value keeps a safety copy from being
    // restored.
    if constexpr (requires { Kind<T>::rule(*it); }) TRY(Kind<T>::rule(*it));
    return std::optional<T>{Kind<T>::get(*it)};
}

// The cause for an absent argument. `refuse_argument` puts its own prefix before it, so the
// command name appears twice in the final message. `arg_record` in the header builds the same text
// by hand, and the two should stay in step.
std::string missing_key(const CommandContext& ctx, const char* key) {
    return "command " + std::string(ctx.command) + " missing required key " + key;
}

// The cause for an absent field of a record. It does not name the command, which a field reader
// has no access to; `arg_record` adds that when it wraps the cause.
std::string missing_field(const char* key) {
    return "missing field `" + std::string(key) + "`";
}

// Every failure of `read_value`, be it a missing key, a wrong type or a broken rule, passes
// through `refuse_argument`, so the choice between the shell's message and the field's own is made
// there and not in each reader.
template <class T>
Result<T> arg_required(CommandContext& ctx, const char* key) {
    auto value = read_value<T>(ctx.args, key, true, missing_key(ctx, key));
    if (!value) return fail(refuse_argument(ctx, key, value.error().cause));
    // The first star opens the `Result`, the second the optional. The second is safe to open
    // because a required read either fails or holds a value.
    return std::move(**value);
}

template <class T>
Result<std::optional<T>> arg_optional(CommandContext& ctx, const char* key) {
    // The text for a missing key is left empty because `read_value` uses it only when the key is
    // required.
    auto value = read_value<T>(ctx.args, key, false, {});
    if (!value) return fail(refuse_argument(ctx, key, value.error().cause));
    return value;
}

template <class T>
Result<T> field_required(const Json& object, const char* key) {
    // The error goes to the caller unwrapped and no context is touched: a record may be nested,
    // and only the caller knows which argument it belongs to.
    return std::move(*TRY(read_value<T>(object, key, true, missing_field(key))));
}

}  // namespace

Result<std::string> arg_text(CommandContext& ctx, const char* key) {
    return arg_required<std::string>(ctx, key);
}
Result<std::optional<std::string>> arg_opt_text(CommandContext& ctx, const char* key) {
    return arg_optional<std::string>(ctx, key);
}
// Beyond the type, the value must pass `controlla_numero`, which `read_value` applies through the
// rule of `Kind<double>`.
Result<double> arg_f64(CommandContext& ctx, const char* key) {
    return arg_required<double>(ctx, key);
}
Result<std::optional<double>> arg_opt_f64(CommandContext& ctx, const char* key) {
    return arg_optional<double>(ctx, key);
}
// Applies no bound beyond the 64-bit type. A caller that needs one must use the overload with an
// `Intervallo`.
Result<std::int64_t> arg_i64(CommandContext& ctx, const char* key) {
    return arg_required<std::int64_t>(ctx, key);
}
Result<std::optional<std::int64_t>> arg_opt_i64(CommandContext& ctx, const char* key) {
    return arg_optional<std::int64_t>(ctx, key);
}
Result<std::int64_t> arg_i64(CommandContext& ctx, const char* key, Intervallo intervallo) {
    // The type is checked first, so a text or a float gets the "invalid type" wording and the
    // range check below sees only an integer.
    const std::int64_t n = TRY(arg_i64(ctx, key));
    // The range is tested on the raw JSON value and not on `n`. Looking the key up with `at`
    // cannot fail here, because the read above has just found it.
    if (Status dentro = controlla_intero(ctx.args.at(key), intervallo); !dentro)
        return fail(refuse_argument(ctx, key, dentro.error().cause));
    return n;
}
Result<std::optional<std::int64_t>> arg_opt_i64(CommandContext& ctx, const char* key,
                                                Intervallo intervallo) {
    const std::optional<std::int64_t> n = TRY(arg_opt_i64(ctx, key));
    // The guard is needed because `at` throws on a missing key. It also lets an explicit null
    // through, which was read as absent and has no range to respect.
    if (n)
        if (Status dentro = controlla_intero(ctx.args.at(key), intervallo); !dentro)
            return fail(refuse_argument(ctx, key, dentro.error().cause));
    return n;
}
Result<bool> arg_bool(CommandContext& ctx, const char* key) {
    return arg_required<bool>(ctx, key);
}
Result<std::optional<bool>> arg_opt_bool(CommandContext& ctx, const char* key) {
    return arg_optional<bool>(ctx, key);
}

// Written by hand instead of through `Kind`, because it tells two refusals apart: a value that is
// not an integer is an invalid type, while a negative integer has the right type and an invalid
// value.
Result<std::uint64_t> arg_u64(CommandContext& ctx, const char* key) {
    auto it = ctx.args.find(key);
    if (it == ctx.args.end()) return fail(refuse_argument(ctx, key, missing_key(ctx, key)));
    if (!it->is_number_integer()) return fail(refuse_argument(ctx, key, invalid_type(*it, "u64")));
    // Parsed JSON stores a non-negative integer as unsigned, so signed storage marks a negative
    // one. 5 passes, as does 18446744073709551615, and -1 is refused. An integer put into the
    // arguments by code from a signed type would be refused too, whatever its sign.
    if (!it->is_number_unsigned())
        return fail(refuse_argument(
            ctx, key, "invalid value: " + describe_json_value(*it) + ", expected u64"));
    return it->get<std::uint64_t>();
}

namespace {

// A small unsigned integer (0..255); the caller has handled a missing key (and a null one, when
// optional).
Result<std::uint8_t> u8_value(CommandContext& ctx, const char* key, const Json& value) {
    // A null that reaches this point, from the required reader, is refused here as "invalid type:
    // null, expected u8".
    if (!value.is_number_integer())
        return fail(refuse_argument(ctx, key, invalid_type(value, "u8")));
    // Each storage type is compared in its own signedness. Read as signed, 18446744073709551615
    // would become -1, and read as unsigned, -1 would become huge; testing in the stored type
    // keeps both the decision and the quoted value right.
    const bool in_range = value.is_number_unsigned()
                              ? value.get<std::uint64_t>() <= 255
                              : value.get<std::int64_t>() >= 0 && value.get<std::int64_t>() <= 255;
    if (!in_range)
        return fail(refuse_argument(
            ctx, key, "invalid value: " + describe_json_value(value) + ", expected u8"));
    // The conversion loses nothing, since the range test has left only 0 to 255; reading through
    // the signed type is fine for either storage.
    return static_cast<std::uint8_t>(value.get<std::int64_t>());
}

}  // namespace

Result<std::optional<std::uint8_t>> arg_opt_u8(CommandContext& ctx, const char* key) {
    auto it = ctx.args.find(key);
    // Null has to be caught before `u8_value`, which would refuse it as a wrong type.
    if (it == ctx.args.end() || it->is_null()) return std::optional<std::uint8_t>{};
    return std::optional<std::uint8_t>{TRY(u8_value(ctx, key, *it))};
}

Result<std::uint8_t> arg_u8(CommandContext& ctx, const char* key) {
    auto it = ctx.args.find(key);
    // Only the missing key is handled here; null goes on to `u8_value` and is refused there.
    if (it == ctx.args.end()) return fail(refuse_argument(ctx, key, missing_key(ctx, key)));
    return u8_value(ctx, key, *it);
}

namespace {

// A list of texts; the caller has handled a missing key (and a null one, when optional).
Result<std::vector<std::string>> text_list(CommandContext& ctx, const char* key,
                                           const Json& value) {
    // An empty array passes and gives an empty list; a single text is not taken as a list of one.
    if (!value.is_array())
        return fail(refuse_argument(ctx, key, invalid_type(value, "a sequence")));
    std::vector<std::string> list;
    list.reserve(value.size());
    // One element of the wrong type refuses the whole list, so a caller does not receive a
    // shortened one. The message describes the element and names the argument, but does not give
    // the position.
    for (const Json& item : value) {
        if (!item.is_string())
            return fail(refuse_argument(ctx, key, invalid_type(item, "a string")));
        list.push_back(item.get<std::string>());
    }
    return list;
}

}  // namespace

// Two kinds of error can come out. A missing or non-text argument is recorded as an argument
// refusal, while a refusal by `check_user_path` is returned as it is, without setting
// `ctx.args_error`.
Result<std::filesystem::path> arg_user_path(CommandContext& ctx, const char* key) {
    const std::string text = TRY(arg_text(ctx, key));
    return check_user_path(text);
}

namespace {

// The order matters: the text is read and checked as a path, then compared with the protected
// folders, and only then is the database touched, so a refused target leaves no folder noted.
// Nothing is created on the disk by the code here.
Result<std::filesystem::path> output_target(CommandContext& ctx, const char* key,
                                            Destinazione destinazione) {
    const std::filesystem::path target = TRY(arg_user_path(ctx, key));
    const Paths& paths = ctx.app.paths;
    // `rifiuto_destinazione` answers an error when the target is refused and nothing when it may
    // be used. `destinazione` is passed on so that it knows whether the target is a file or a
    // folder.
    if (std::optional<AppError> refused = rifiuto_destinazione(
            cartelle_protette(paths.data_dir, paths.documents_dir), target, destinazione))
        return fail(std::move(*refused));
    // The parent folder is noted before the command has written anything. If the note fails, the
    // error goes up and the caller gets no path to write to. The block ends the lock's life before
    // the path is returned, so the command can take the lock again for its own work.
    if (destinazione == Destinazione::kFile) {
        DbLock lock(expect_db(ctx.app));
        TRY(note_write_folder(lock.conn(), target.parent_path(), std::chrono::system_clock::now()));
    }
    return target;
}

}  // namespace

// Takes the `Db` lock for a moment, so it has to be called before the body acquires that lock
// itself.
Result<std::filesystem::path> arg_output_path(CommandContext& ctx, const char* key) {
    return output_target(ctx, key, Destinazione::kFile);
}

// Takes no lock and records nothing, so the command that uses the folder must call
// `note_write_folder` itself.
Result<std::filesystem::path> arg_output_folder(CommandContext& ctx, const char* key) {
    return output_target(ctx, key, Destinazione::kCartella);
}

Result<std::vector<std::string>> arg_text_list(CommandContext& ctx, const char* key) {
    auto it = ctx.args.find(key);
    // Null is not missing: it goes on to `text_list`, which refuses it with "invalid type: null,
    // expected a sequence".
    if (it == ctx.args.end()) return fail(refuse_argument(ctx, key, missing_key(ctx, key)));
    return text_list(ctx, key, *it);
}

Result<std::optional<std::vector<std::string>>> arg_opt_text_list(CommandContext& ctx,
                                                                  const char* key) {
    auto it = ctx.args.find(key);
    // Absent and empty stay distinct for the caller: a missing key or null gives no list, while
    // `[]` gives a list with no elements.
    if (it == ctx.args.end() || it->is_null()) return std::optional<std::vector<std::string>>{};
    return std::optional<std::vector<std::string>>{TRY(text_list(ctx, key, *it))};
}

// Answers a copy, so the value stays in `ctx.args`. Its inner shape is unchecked, and the caller
// has to test types before converting anything in it.
Result<Json> arg_json(CommandContext& ctx, const char* key) {
    auto it = ctx.args.find(key);
    // Both cases are refused but worded apart: a missing key is reported as such, and a null as an
    // invalid type.
    if (it == ctx.args.end() || it->is_null())
        return fail(refuse_argument(ctx, key,
                                    it == ctx.args.end()
                                        ? missing_key(ctx, key)
                                        : "invalid type: null, expected any value"));
    return *it;
}

Result<std::string> field_text(const Json& object, const char* key) {
    return field_required<std::string>(object, key);
}
// Null and a missing key both give no text, while an empty text is a present value and is returned
// as such.
Result<std::optional<std::string>> field_opt_text(const Json& object, const char* key) {
    return read_value<std::string>(object, key, false, {});
}
Result<double> field_f64(const Json& object, const char* key) {
    return field_required<double>(object, key);
}
Result<std::optional<double>> field_opt_f64(const Json& object, const char* key) {
    return read_value<double>(object, key, false, {});
}
// `field_f64` can be passed by name because it has a single signature. `field_i64` is overloaded,
// so handing it to `field_or` the same way would not compile without choosing an overload, for
// example through a lambda.
Result<double> field_f64_or(const Json& object, const char* key, double absent) {
    return field_or(object, key, absent, field_f64);
}
// A whole number of a record is stored as it is: it keeps within the bound of a stored number,
// or within the range of its kind.
Result<std::int64_t> field_i64(const Json& object, const char* key) {
    const std::int64_t n = TRY(field_required<std::int64_t>(object, key));
    // Needed as a separate step because `Kind<std::int64_t>` has no rule, unlike the double. The
    // key is known to be present, so `at` does not throw.
    TRY(controlla_numero(object.at(key)));
    return n;
}
Result<std::optional<std::int64_t>> field_opt_i64(const Json& object, const char* key) {
    const std::optional<std::int64_t> n = TRY(read_value<std::int64_t>(object, key, false, {}));
    // Skipped when the field is absent: a missing key would make `at` throw, and a null is not a
    // number to check.
    if (n) TRY(controlla_numero(object.at(key)));
    return n;
}
// Applies two bounds in turn: the general one for stored numbers, inside the shorter overload, and
// then the range of this kind. A value outside both is refused with the wording of the first.
Result<std::int64_t> field_i64(const Json& object, const char* key, Intervallo intervallo) {
    const std::int64_t n = TRY(field_i64(object, key));
    TRY(controlla_intero(object.at(key), intervallo));
    return n;
}
Result<std::optional<std::int64_t>> field_opt_i64(const Json& object, const char* key,
                                                  Intervallo intervallo) {
    // The inner call has already applied the general bound, so only the narrower range is left to
    // test, and only for a present value.
    const std::optional<std::int64_t> n = TRY(field_opt_i64(object, key));
    if (n) TRY(controlla_intero(object.at(key), intervallo));
    return n;
}
Result<bool> field_bool(const Json& object, const char* key) {
    return field_required<bool>(object, key);
}
Result<std::optional<bool>> field_opt_bool(const Json& object, const char* key) {
    return read_value<bool>(object, key, false, {});
}
