// The fields of one line of a delimited text file, as the program's CSV readers cut them.
//
// Owns: `visit_campi`, `split_campi`, `campi_fino_a`.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Calls `visit(index, field)` for each field of `line` in order, split at `separatore` outside
// quoted stretches. A double quote opens a stretch anywhere in a field; inside it two double
// quotes are one, and a double quote followed by anything else closes it (the field goes on to
// the next separator). The line's end ends the last field, also inside a stretch. The quotes are
// not kept; fields are not trimmed. An empty line gives one empty field, and a line ending in the
// separator an empty last field. Only the first `keep` fields get their text: the others are read
// past (their quotes still count) and visited empty, so that a line of millions of fields never
// holds more than the columns asked for. `field` may be moved from by `visit`.
template <class Visit>
void visit_campi(std::string_view line, char separatore, std::size_t keep, Visit&& visit) {
    std::string field;
    std::size_t index = 0;
    bool quoted = false;
    auto add = [&](char c) {
        if (index < keep) field += c;
    };
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c != '"') {
                add(c);
            } else if (i + 1 < line.size() && line[i + 1] == '"') {
                add('"');
                ++i;
            } else {
                quoted = false;  // the next character is read normally
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == separatore) {
            visit(index, field);
            field.clear();
            ++index;
        } else {
            add(c);
        }
    }
    visit(index, field);
}

// The first `keep` fields of `line` (fewer when the line has fewer).
std::vector<std::string> campi_fino_a(std::string_view line, char separatore, std::size_t keep);

// Every field of `line`.
std::vector<std::string> split_campi(std::string_view line, char separatore);
