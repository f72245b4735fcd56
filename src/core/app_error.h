// The one error type of the backend and the message the interface is shown.
//
// Owns: `AppError`, `Result<T>`, `Status` and the `TRY` macro.
// Guarantees: (1) every failure a command or an internal function can meet travels as an
// `AppError` of exactly one of four kinds; (2) its display text is the kind's fixed Italian
// prefix followed by the cause, never empty of the prefix; (3) `map_app_error` always produces
// a message and never fails.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

enum class ErrorKind {
    Db,        // a failure of the database library; cause = SQLite's own message
    Io,        // a failure of a file or folder operation; cause = the system's text
    NotFound,  // the record asked for does not exist; cause = "progetto <id>", "computo <id>"...
               // (the id cut to 200 bytes)
    Other,     // a domain refusal or any failure reported in words; cause = an Italian sentence
};

struct AppError {
    ErrorKind kind = ErrorKind::Other;
    std::string cause;

    static AppError db(std::string cause) { return {ErrorKind::Db, std::move(cause)}; }
    static AppError io(std::string cause) { return {ErrorKind::Io, std::move(cause)}; }
    // An operating-system error code, worded as "<system message> (os error <code>)" so that the
    // permission rule of `map_app_error` recognises a refused access by its code.
    static AppError io_errno(int code);
    // A fixed sentence, where no id is named.
    static AppError not_found(std::string what) { return {ErrorKind::NotFound, std::move(what)}; }
    // The record of kind `cosa` ("progetto", "computo"…) with the id the page sent: the id is
    // cut to 200 bytes, with "…", however long it came.
    static AppError not_found(std::string_view cosa, std::string_view id);
    static AppError other(std::string text) { return {ErrorKind::Other, std::move(text)}; }
};

// The error a failure of a helper below this type stands for. The text helpers (text/) know
// nothing of `AppError`: they answer a plain reason in words, which travels on as an Other error.
inline AppError to_app_error(AppError error) {
    return error;
}
inline AppError to_app_error(std::string reason) {
    return AppError::other(std::move(reason));
}

// The outcome of anything that can fail. A type of its own rather than an alias so that it can
// be [[nodiscard]]: a call whose error is dropped does not compile cleanly.
template <class T>
struct [[nodiscard]] Result : std::expected<T, AppError> {
    using Base = std::expected<T, AppError>;
    using Base::Base;
    Result(const Base& other) : Base(other) {}
    Result(Base&& other) : Base(std::move(other)) {}
    // The outcome of a text helper, its plain reason an Other error.
    Result(std::expected<T, std::string> plain) requires(!std::is_void_v<T>)
        : Base(plain ? Base(std::move(*plain))
                     : Base(std::unexpect, to_app_error(std::move(plain).error()))) {}
};
using Status = Result<void>;

inline std::unexpected<AppError> fail(AppError e) {
    return std::unexpected<AppError>(std::move(e));
}

// Evaluates a Result expression (or a text helper's outcome, see `to_app_error`); on error
// returns that error from the enclosing function, else yields the value (nothing for Status).
// Relies on GNU statement expressions (GCC and Clang).
#define TRY(...)                                                                           \
    ({                                                                                     \
        auto&& tm_try_result_ = (__VA_ARGS__);                                             \
        if (!tm_try_result_) return fail(to_app_error(std::move(tm_try_result_).error())); \
        std::move(tm_try_result_).value();                                                 \
    })

// "errore database: ", "errore I/O: ", "risorsa non trovata: " or "errore: " and the cause.
std::string format_app_error(const AppError& error);

// The diagnostic form: `Db(...)`, `Io(...)`, `NotFound("...")`, `Other("...")`.
std::string debug_app_error(const AppError& error);

// The message with which the interface's call is rejected: the display text, unless it holds one
// of four technical causes a user can act on (a duplicate, a busy archive, a full or failing
// disk, a refused permission), which are replaced whole by a fixed Italian sentence. Whatever
// made it, a quotation between « and » longer than 200 bytes is cut there (`cita`), so no
// refusal echoes a huge argument whole.
std::string map_app_error(AppError error);
