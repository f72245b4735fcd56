// Starting the program again, for the restart after an update.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/app_error.h"

// The path of the running executable, read at start: after an update has replaced the file, the
// same path names the new program.
Result<std::filesystem::path> running_executable();

// Starts `program` with `args` (args[0] included) and this process's environment, with every
// signal unblocked and at its default action; does not wait for it.
Status start_program(const std::filesystem::path& program, const std::vector<std::string>& args);
