// Copying a large file to its final place without holding it in memory.
//
// Owns: `copy_output_file` (defined beside `write_output_file`, whose temporary-file-and-rename
// step it shares).
// Guarantees: those of `write_output_file`: the target is replaced in one step or left as it was,
// and no temporary file stays behind; the source is read in pieces of 1 MiB.
#pragma once

#include <filesystem>

#include "core/app_error.h"

// Writes the content of the regular file `source` as the whole content of `target`. A source
// that is not a regular file or cannot be read fails with its Io error; the target is untouched.
Status copy_output_file(const std::filesystem::path& target, const std::filesystem::path& source);
