// Downloading and installing a price list from the catalogue.
//
// Owns: `scarica_prezzario_file`, the command `scarica_prezzario` and the event
// "prezzario-download" {url, scaricati, totale}.
// Guarantees: (1) only an address that begins with "https://" exactly, and a declared size of at
// most 400 MiB, are contacted; (2) the body is streamed to a file created exclusively (mode 0600)
// in the temporary folder while its SHA-256 is computed, and more than 400 MiB stop it; (3) a
// progress event follows every 512 KiB received and one ends a verified transfer; (4) the file is
// gone when the command ends, whatever the outcome; (5) nothing is written to the database before
// the package is verified, and the `Db` lock is held only for the installation.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/app_error.h"
#include "core/json.h"
#include "ipc/command.h"

inline constexpr std::uint64_t kMaxPrezzarioBytes = 419'430'400;

// The verified bytes of `url`: `progress(scaricati, totale)` follows the transfer as the event
// does.
Result<std::string> scarica_prezzario_file(
    const std::string& url, const std::string& sha256, std::uint64_t byte,
    const std::function<void(std::uint64_t scaricati, std::uint64_t totale)>& progress);

// {"url", "sha256", "byte"} → the installed `Prezzario`, on the pool.
Result<AsyncWork> scarica_prezzario(CommandContext& ctx);
