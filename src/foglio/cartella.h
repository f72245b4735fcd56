// What every workbook reader gives back, and how its failures are worded.
//
// Owns: `FileCartella`, `flusso_file`, `CartellaLetta`, `FoglioConsegnato`, `scegli_foglio`,
// `leggi_fogli_scelti` and the failure forms of a workbook.
// Guarantees: (1) a failure to open a workbook reads "apertura foglio: " and the reader's
// description, a failure to read the chosen sheet "lettura foglio 'NAME': " and the
// description; (2) the limits of outside files (decompressed size, cells) keep their own texts
// whichever step meets them; (3) the sheet read is the one named exactly, else the first the
// workbook shows (the first of all when it shows none); (4) hidden sheets are listed only when
// asked for, and always named among the hidden ones; (5) a reader asked for several sheets
// opens the workbook once and reads them in the order asked, each handed over before the next
// is read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "foglio/foglio.h"

// A workbook file opened and checked (a regular file within the size limit) by the caller, who
// keeps the descriptor open while a reader reads it where it lies: the reader opens its own view
// of it, so the file's bytes are never held whole.
struct FileCartella {
    int fd = -1;
    std::uint64_t size = 0;
};

// A stream of its own over the file `file`, read from its start: closed with `fclose`. Failure:
// Io, the system's cause.
Result<std::FILE*> flusso_file(const FileCartella& file);

struct CartellaLetta {
    std::vector<std::string> sheets;  // the sheets listed, in workbook order
    std::string sheet;                // the sheet read
    GrigliaFoglio grid;
    std::vector<std::string> fogli_nascosti;  // the hidden sheets, listed or not
};

// What takes each sheet a reader is asked for (`FogliDaLeggere`) once read: its index among
// them and what was read.
using FoglioConsegnato = std::function<Status(std::size_t, CartellaLetta&&)>;

// The index of the sheet named exactly `wanted` (byte for byte), else of the first not hidden,
// else 0. `sheets` is not empty; `nascosti` is as long, or empty when none is hidden.
std::size_t scegli_foglio(const std::vector<std::string>& sheets, const std::vector<bool>& nascosti,
                          const std::optional<std::string>& wanted);

// The workbook's answer once its sheet is read: the sheets listed (the hidden ones only with
// `con_nascosti`) and the hidden ones named apart.
CartellaLetta cartella_letta(std::vector<std::string> names, const std::vector<bool>& nascosti,
                             std::size_t index, bool con_nascosti, GrigliaFoglio grid);

// "apertura foglio: " and the cause's text; a limit's error is given back as it is.
AppError errore_apertura(AppError cause);
AppError errore_apertura(std::string_view description);

// The result, with its failure worded as an opening failure.
template <class T>
Result<T> in_apertura(Result<T>&& result) {
    if (!result) return fail(errore_apertura(std::move(result).error()));
    return std::move(result);
}

// "lettura foglio 'SHEET': " and the cause's text; a limit's error is given back as it is.
AppError errore_lettura(std::string_view sheet, AppError cause);

// True for an opening failure, the one a reader tried in turn may leave to the next format.
bool apertura_fallita(const AppError& error);

// "nessun foglio nel file"
AppError nessun_foglio();

// The last steps every reader that lists its sheets before reading them shares: no sheet is a
// failure, each sheet asked for is chosen by `scegli_foglio`, `read(index)` gives its rows, a
// failure of which is worded with the sheet's name, and `consegna` takes it before the next.
template <class LeggiRighe>
Status leggi_fogli_scelti(const std::vector<std::string>& names, const std::vector<bool>& nascosti,
                          const FogliDaLeggere& fogli, bool con_nascosti, LeggiRighe&& read,
                          const FoglioConsegnato& consegna) {
    if (names.empty()) return fail(nessun_foglio());
    for (std::size_t i = 0; i < fogli.size(); ++i) {
        const std::size_t index = scegli_foglio(names, nascosti, fogli[i]);
        Result<GrigliaFoglio> rows = read(index);
        if (!rows) return fail(errore_lettura(names[index], std::move(rows).error()));
        TRY(consegna(i, cartella_letta(names, nascosti, index, con_nascosti, std::move(*rows))));
    }
    return {};
}
