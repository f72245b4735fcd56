// Installing an update package: a ZIP of the installed program folder, laid over that folder.
//
// Owns: the checks on the package's entries and the replacement of the program's files.
// Guarantees: (1) every entry is checked before anything is extracted: a name that is absolute,
// holds "..", "." or an empty part, a backslash or a NUL, a link or any special file, a name
// given twice, or a package over the limits below refuses the whole package; (2) the package
// must hold the program itself ("tarvomelin" at its root); (3) files are first extracted into
// the staging folder (which must be inside the program folder, on the same file system), then
// each one replaces the old file by rename, so a running program keeps its open files and no
// file is ever half written in place; (4) when a replacement fails, the files already replaced
// are put back and the new ones removed, so the folder is as before; (5) files the package does
// not hold are left alone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/app_error.h"

struct PackageLimits {
    std::uint64_t max_entries = 20'000;
    std::uint64_t max_total_bytes = 2ull << 30;  // 2 GiB once extracted
};

// What a checked package holds, in its own order.
struct PackageEntry {
    std::uint64_t index = 0;
    std::string name;  // relative, '/'-separated, without the trailing '/' of a folder
    bool directory = false;
    bool executable = false;
    std::uint64_t size = 0;
};

// Checks every entry of the ZIP file (guarantees 1 and 2) and lists them.
Result<std::vector<PackageEntry>> check_update_package(const std::filesystem::path& zip_file,
                                                       const PackageLimits& limits = {});

// Extracts the checked package into `staging`/nuovo and lays it over `program_dir`
// (guarantees 3 to 5), keeping the replaced files in `staging`/vecchio until the caller removes
// `staging`.
Status install_update_package(const std::filesystem::path& zip_file,
                              const std::filesystem::path& program_dir,
                              const std::filesystem::path& staging,
                              const PackageLimits& limits = {});

// An operating-system error in Italian words, with the cases a user meets most spelled out.
std::string describe_os_error(int code);
