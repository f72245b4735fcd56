#include "core/app_error.h"

#include "core/json.h"
#include "text/citazione.h"

#include <cstring>
#include <initializer_list>

AppError AppError::io_errno(int code) {
    return io(std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")");
}

AppError AppError::not_found(std::string_view cosa, std::string_view id) {
    return {ErrorKind::NotFound, std::string(cosa) + " " + clip_for_message(id)};
}

std::string format_app_error(const AppError& error) {
    switch (error.kind) {
        case ErrorKind::Db:
            return "errore database: " + error.cause;
        case ErrorKind::Io:
            return "errore I/O: " + error.cause;
        case ErrorKind::NotFound:
            // The cause names the record's kind and its id, which the page sent: a huge one is
            // cut, with room for the kind before an id its maker has already cut to 200 bytes.
            return "risorsa non trovata: " + clip_for_message(error.cause, 256);
        case ErrorKind::Other:
            break;
    }
    return "errore: " + error.cause;
}

namespace {

// The debug form shows a text quoted, with quotes, backslashes and control characters escaped.
std::string debug_quoted(std::string_view text) {
    std::string out;
    append_json_string(out, text);
    return out;
}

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

// A refusal quotes what it refuses between « and », cut to `kCitazioneMassima` bytes by `cita`;
// a quotation made without it (or a text quoted whole) is quoted here, once, for every refusal:
// at most that many bytes of the quoted text, at a character boundary, and "…", its invisible
// characters written by their codes. A quotation that `cita` has cut already, its "…" included,
// is not cut again.
std::string con_citazioni_brevi(std::string text) {
    constexpr std::string_view kApre = "\u00AB";
    constexpr std::string_view kChiude = "\u00BB";
    constexpr std::size_t kGiaTagliata = kCitazioneMassima + std::string_view("…").size();
    std::size_t da = 0;
    while ((da = text.find(kApre, da)) != std::string::npos) {
        const std::size_t inizio = da + kApre.size();
        std::size_t fine = text.find(kChiude, inizio);
        if (fine == std::string::npos) fine = text.size();
        // Every quotation shows its invisible characters by their codes, also one made
        // without `cita`: a control or direction character quoted raw would hide or reorder
        // what the user reads. Quoting a quoted text again changes nothing.
        const std::size_t massimo =
            fine - inizio > kGiaTagliata ? kCitazioneMassima : fine - inizio;
        const std::string citata =
            cita(std::string_view(text).substr(inizio, fine - inizio), massimo);
        text.replace(inizio, fine - inizio, citata);
        fine = inizio + citata.size();
        da = fine;
    }
    return text;
}

}  // namespace

std::string debug_app_error(const AppError& error) {
    switch (error.kind) {
        case ErrorKind::Db:
            return "Db(" + debug_quoted(error.cause) + ")";
        case ErrorKind::Io:
            return "Io(" + debug_quoted(error.cause) + ")";
        case ErrorKind::NotFound:
            return "NotFound(" + debug_quoted(error.cause) + ")";
        case ErrorKind::Other:
            break;
    }
    return "Other(" + debug_quoted(error.cause) + ")";
}

std::string map_app_error(AppError error) {
    std::string text = format_app_error(error);
    for (const Rule& rule : kRules) {
        for (std::string_view pattern : rule.patterns) {
            if (text.find(pattern) != std::string::npos) return std::string(rule.message);
        }
    }
    return con_citazioni_brevi(std::move(text));
}
