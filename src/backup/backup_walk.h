// Reading a project backup value by value, without building the whole document.
//
// Owns: `BackupVisitor` and `walk_backup`.
// Guarantees: (1) memory held by a walk is bounded by the largest single row or content file of
// the text, not by the text: each row is built, handed over and dropped; (2) the text is read
// under the bounded nesting depth of every JSON read (`walk_json`), and a key given twice in one
// object is refused like `parse_json` refuses it; (3) a member nobody asked for is skipped
// without being built.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "core/app_error.h"
#include "core/json.h"

struct BackupVisitor {
    // Each member of the root object that is not "tables", "images" or "allegati_files" (an
    // array or object member comes as an empty array or object).
    std::function<Status(std::string_view key, const Json& value)> member;
    // Each element of each array under "tables", in document order, with its index in the
    // array; a table whose value is not an array comes once, with the index `kNotRows`. Unset:
    // rows are skipped.
    std::function<Status(std::string_view table, std::size_t index, const Json& row)> row;
    // Each member of "images" and of "allegati_files" whose value is a string. Unset: skipped.
    std::function<Status(std::string_view group, std::string_view name, std::string&& text)> file;
};

inline constexpr std::size_t kNotRows = static_cast<std::size_t>(-1);

// What a walk found out about the text as a whole.
struct BackupWalk {
    bool root_is_object = false;
    bool has_tables = false;  // "tables" is there and is an object
};

// Walks `content` (valid UTF-8) calling `visitor`. Failure: the first failure of a callback, as
// it returned it; Other "backup non valido: " and the reader's message when the text is not
// JSON, is nested too deep or gives a key twice in one object.
Result<BackupWalk> walk_backup(std::string_view content, const BackupVisitor& visitor);
