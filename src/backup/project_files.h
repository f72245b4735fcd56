// The files a project leaves behind, and the lists its deletion and duplication work from.
//
// Owns: `collect_text_column`, `collect_image_names`, `profile_logo`, `string_set_difference`,
// `collect_query_records` and the clean-up of a deleted project's content files.
// Guarantees: (1) a content file is removed only when no remaining row or text refers to it: an
// attachment file while another project's `allegati` row names it, a picture while another
// project's report or maintenance-plan introduction shows it or while the company profile
// names it as its logo; (2) only names that `is_safe_file_name` accepts are ever joined to a
// folder; (3) the lists are gathered before the rows go, and a database error while gathering
// them is an error, never a shorter list; (4) the removal itself never fails: a file that
// cannot be removed stays.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "db/rows.h"

struct App;

// Column 0 of every row of `stmt` run with `params`, in row order; a value that is not TEXT
// (NULL, a number, a blob) is left out. A failing step is the Db error.
Result<std::vector<std::string>> collect_text_column(db::Statement& stmt,
                                                     std::span<const db::Param> params);

// The picture names that `texts` refer to ("tmel-img://" references), each once, byte order.
std::set<std::string> collect_image_names(std::span<const std::string> texts);

// The logo a stored company profile (its JSON text) names, a bare picture name; none when the
// text is not a profile or has no logo.
std::optional<std::string> profile_logo(std::string_view profile_text);

// The names of `a` that are not in `b`, in `a`'s byte order.
std::vector<std::string> string_set_difference(const std::set<std::string>& a,
                                               const std::set<std::string>& b);

// A bill to copy: read from "SELECT id, titolo, nel_qe FROM computi WHERE project_id=?1 ORDER
// BY posizione".
struct ComputoDaCopiare {
    std::string id;
    std::string titolo;
    std::int64_t nel_qe = 1;
};

// The bills of `project_id` in position order. The first row that cannot be read is the Db
// error and no list is returned.
Result<std::vector<ComputoDaCopiare>> collect_query_records(sqlite3* conn,
                                                            std::string_view project_id);

// What only one project uses: attachment files in byte order, pictures in byte order.
struct ProjectFiles {
    std::vector<std::string> allegati;
    std::vector<std::string> images;
};

// The files of `project_id` that no other project refers to (guarantee 1). Candidates are the
// project's attachment files and the pictures of its reports; a picture it shows only in other
// texts stays. Reads only; the caller holds the `Db` lock and deletes the rows afterwards.
Result<ProjectFiles> files_only_of_project(sqlite3* conn, std::string_view project_id);

// Removes `files` from the attachments folder (created when missing) and the images folder of
// the data folder. A folder that cannot be resolved skips its files; nothing is reported.
void remove_project_files(const App& app, const ProjectFiles& files);
