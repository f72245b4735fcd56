/*
 * Turns an `AppError` into text in three forms: an Italian line with a prefix for its kind, a
 * debug form with the kind's name and the quoted cause, and a message for the user. The user's
 * message starts from the prefixed line and is replaced by a fixed sentence when a known fragment
 * occurs in it. Nothing here changes state; the rule table is constant.
 */
#include "ipc/app_error.h"

#include <cstring>
#include <initializer_list>

// The number is kept beside the system's text because `map_app_error` also matches on it: code 13
// still meets "os error 13" when `strerror` answers in another language.
AppError AppError::io_errno(int code) {
    return io(std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")");
}

std::string format_app_error(const AppError& error) {
    switch (error.kind) {
        case ErrorKind::Db:
            return "errore database: " + error.cause;
        case ErrorKind::Io:
            return "errore I/O: " + error.cause;
        case ErrorKind::NotFound:
            return "risorsa non trovata: " + error.cause;
        case ErrorKind::Other:
            break;
    }
    return "errore: " + error.cause;
}

namespace {

// Rust-style debug quoting of a text: quotes, backslashes and control characters escaped.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    // Unsigned, so that UTF-8 bytes from 0x80 up are copied as they are; as negative chars they
    // would pass the `< 0x20` test.
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    static const char hex[] = "0123456789abcdef";
                    out += "\\u{";
                    if (c >= 0x10) out += hex[c >> 4];
                    out += hex[c & 15];
                    out += '}';
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

// `patterns` only refers to its array, which lives as long as `kRules` thanks to aggregate
// initialization; a constructor taking the list would leave it dangling.
struct Rule {
    std::initializer_list<std::string_view> patterns;
    std::string_view message;
};

// Order matters: the first rule with a pattern anywhere in the text wins.
const Rule kRules[] = {
    {{"UNIQUE constraint failed"},
     "esiste già un elemento identico: l'operazione creerebbe un doppione"},
    {{"database is locked", "SQLITE_BUSY"},
     "l'archivio è momentaneamente occupato (un'altra copia di Tarvomelin è aperta?): riprova tra "
     "un istante"},
    {{"disk I/O error", "database or disk is full"},
     "il disco è pieno o non risponde: libera spazio e riprova"},
    {{"Permission denied", "os error 13"},
     "manca il permesso di scrivere in quella posizione: scegli un'altra cartella"},
};

}  // namespace

std::string debug_app_error(const AppError& error) {
    switch (error.kind) {
        case ErrorKind::Db:
            return "Db(" + quoted(error.cause) + ")";
        case ErrorKind::Io:
            return "Io(" + quoted(error.cause) + ")";
        case ErrorKind::NotFound:
            return "NotFound(" + quoted(error.cause) + ")";
        case ErrorKind::Other:
            break;
    }
    return "Other(" + quoted(error.cause) + ")";
}

// The search is case-sensitive and ignores the error's kind; without a match the prefixed text
// comes back whole.
std::string map_app_error(AppError error) {
    std::string text = format_app_error(error);
    for (const Rule& rule : kRules) {
        for (std::string_view pattern : rule.patterns) {
            if (text.find(pattern) != std::string::npos) return std::string(rule.message);
        }
    }
    return text;
}
