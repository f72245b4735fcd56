// The program's own folders, where no file the user chose may be written: the data folder (the
// database and its -wal and -shm files, "images", "allegati", the window's own data) and the
// safety copies' folder with its "contenuti".
//
// Owns: `copies_dir_location`, `cartelle_protette`, `rifiuto_destinazione`, the two refusals'
// texts and their recognition (`cartella_protetta_nel_messaggio`).
// Guarantees: (1) a target is judged by where it really lands: its folder is resolved (links,
// "..", a folder reached by two names) and compared by identity on the disk with each protected
// folder and every folder above it, so no spelling of a path slips through; (2) nothing is
// created or written: the check only reads the disk; (3) the refusal names the protected folder,
// not the target, and is recognised in the page's message with its dictionary key.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"

// Where the copies folder is: "<Documents>/Tarvomelin/Copie di sicurezza", or under `data_dir`
// when the Documents folder is not known (empty); not created; empty when neither folder is
// known.
std::filesystem::path copies_dir_location(const std::filesystem::path& documents_dir,
                                          const std::filesystem::path& data_dir);

struct CartellaProtetta {
    enum class Tipo { kDati, kCopie };
    std::filesystem::path cartella;
    Tipo tipo = Tipo::kDati;
};

// The protected folders of a program whose data folder is `data_dir` and whose Documents folder
// is `documents_dir` (the copies folder as `copies_dir_location` places it); a folder left empty
// is not listed.
std::vector<CartellaProtetta> cartelle_protette(const std::filesystem::path& data_dir,
                                                const std::filesystem::path& documents_dir);

// What the user's target is: a file written into its folder, or a folder written into.
enum class Destinazione { kFile, kCartella };

// The refusal of writing `target` when it lands inside one of `protette` (see guarantee 1):
// "non si può scrivere in «FOLDER»: è la cartella dei dati di Tarvomelin (archivio, foto e
// allegati); scegli un'altra cartella", or "… è la cartella delle copie di sicurezza di
// Tarvomelin; scegli un'altra cartella"; none when it may be written.
std::optional<AppError> rifiuto_destinazione(const std::vector<CartellaProtetta>& protette,
                                             const std::filesystem::path& target,
                                             Destinazione destinazione);

// The dictionary key and the folder of such a refusal, found in its text (after "errore: ");
// none for any other text.
struct CartellaNelMessaggio {
    std::string chiave;  // "file.err.cartellaDati" or "file.err.cartellaCopie"
    std::string cartella;
};
std::optional<CartellaNelMessaggio> cartella_protetta_nel_messaggio(std::string_view testo);
