#include "foglio/cartella.h"

#include "foglio/griglia_foglio.h"
#include "foglio/zip_membri.h"

namespace {

constexpr std::string_view kApertura = "apertura foglio: ";

bool e_limite(const AppError& error) {
    return error.cause == troppe_celle().cause || error.cause == troppo_testo().cause ||
           error.cause == troppa_memoria().cause || error.cause == troppo_decompresso().cause;
}

}  // namespace

std::size_t scegli_foglio(const std::vector<std::string>& sheets,
                          const std::optional<std::string>& wanted) {
    if (wanted)
        for (std::size_t i = 0; i < sheets.size(); ++i)
            if (sheets[i] == *wanted) return i;
    return 0;
}

AppError errore_apertura(AppError cause) {
    if (e_limite(cause)) return cause;
    return AppError::other(std::string(kApertura) + cause.cause);
}

AppError errore_apertura(std::string_view description) {
    return AppError::other(std::string(kApertura) + std::string(description));
}

AppError errore_lettura(std::string_view sheet, AppError cause) {
    if (e_limite(cause)) return cause;
    return AppError::other("lettura foglio '" + std::string(sheet) + "': " + cause.cause);
}

bool apertura_fallita(const AppError& error) {
    return error.kind == ErrorKind::Other && error.cause.starts_with(kApertura);
}

AppError nessun_foglio() {
    return AppError::other("nessun foglio nel file");
}
