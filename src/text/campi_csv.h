// The fields of one line of a delimited text file, as the program's CSV readers cut them.
//
// Owns: `split_campi`.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The fields of `line` split at `separatore` outside quoted stretches. A double quote opens a
// stretch anywhere in a field; inside it two double quotes are one, and a double quote followed
// by anything else closes it (the field goes on to the next separator). The line's end ends the
// last field, also inside a stretch. The quotes are not kept; fields are not trimmed. An empty
// line gives one empty field, and a line ending in the separator an empty last field.
std::vector<std::string> split_campi(std::string_view line, char separatore);
