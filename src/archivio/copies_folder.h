// The folder of the safety copies: where it is, which of its files are copies and in which
// order, the short description of one copy, and the pruning that keeps five automatic copies.
//
// Owns: `copies_dir`, `list_safety_copies`, `is_automatic_copy_name`,
// `SafetyCopyCard`, `read_safety_copy_card`, `list_safety_copy_cards` and `prune_safety_copies`.
// Guarantees: (1) a copy is an entry whose name is valid UTF-8 and ends in ".tmelarchivio"
// (case-sensitive); entries in subfolders are not looked at; (2) copies are listed in descending
// byte order of their names, so automatic copies ("archivio-" and the local time) come newest
// first; (3) an archive is read only as a regular file of at most 1 GiB, with the bounded JSON
// reader, walked a piece at a time whatever it holds and keeping only what is used (the card's
// two texts and two counts); a key given twice in the archive's own object or in "tabelle"
// refuses it as every JSON read does, what nobody reads is passed over without its keys; (4)
// the pruning deletes only automatic copies beyond the five newest and content files no readable
// copy lists, never the newest automatic copy that reads whole, and reports nothing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/app_error.h"
#include "files/cartelle_protette.h"

// The copies folder, where `copies_dir_location` (files/cartelle_protette.h) puts it, created with
// its parents. Failures (Other): "cartella dei documenti: " and the cause when neither folder is
// known, "cartella delle copie: " and the system's message.
Result<std::filesystem::path> copies_dir(const std::filesystem::path& documents_dir,
                                         const std::filesystem::path& data_dir);

// The copies of `folder`, newest name first; empty when the folder cannot be read.
std::vector<std::filesystem::path> list_safety_copies(const std::filesystem::path& folder);

// True when the file name begins with "archivio-".
bool is_automatic_copy_name(const std::filesystem::path& path);

// The description of one copy; JSON keys file, nome, creatoIl, appVersion, progetti,
// prezzariPropri, byte in that order.
struct SafetyCopyCard {
    std::string file;
    std::string nome;
    std::string creato_il;
    std::string app_version;
    std::uint64_t progetti = 0;
    std::uint64_t prezzari_propri = 0;
    std::uint64_t byte = 0;
};

void append_json(std::string& out, const SafetyCopyCard& card);

// The card of the archive at `path`. Failures (Other): "lettura della copia: " and the cause
// (missing, a folder, over 1 GiB), "la copia non è leggibile: " and the parser's message,
// "questo file non è una copia di sicurezza di Tarvomelin".
Result<SafetyCopyCard> read_safety_copy_card(const std::filesystem::path& path);

// The cards of the readable copies of `folder`, newest first by the time each was made
// (`creato_il`), those without one last, equal times in list order.
std::vector<SafetyCopyCard> list_safety_copy_cards(const std::filesystem::path& folder);

// True when the archive at `path` reads to its end as a safety copy: an object whose "format" is
// "tarvomelin-archivio" and whose "tabelle" is an object.
bool is_whole_copy(const std::filesystem::path& path);

// Deletes the automatic copies of `folder` beyond the five newest, except the newest whole one
// (`is_whole_copy`) when none of the five is whole, then the files of
// "<folder>/contenuti" that no remaining copy lists: the folder is read first, and each copy
// takes the names it lists out of it as it is read (a copy found unreadable after its list still
// keeps the files it named: a file is kept rather than lost). The caller holds the copies' mutex.
void prune_safety_copies(const std::filesystem::path& folder);
