#include "backup/project_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <iterator>

#include "backup/allegati_files.h"
#include "backup/content_folders.h"
#include "core/json.h"
#include "db/app_meta.h"

namespace {

Result<std::vector<std::string>> texts_of(sqlite3* conn, const char* sql,
                                          std::string_view project_id) {
    db::Statement stmt = TRY(db::Statement::prepare(conn, sql));
    const db::Param params[] = {project_id};
    return collect_text_column(stmt, params);
}

// The company profile's logo, a bare picture name; none when the profile is absent, is not a
// readable profile, or has no logo. A failed read of the setting is the Db error.
Result<std::optional<std::string>> logo_name(sqlite3* conn) {
    const std::optional<std::string> stored =
        TRY(db::get_meta(conn, db::meta_key::kImpresaProfilo));
    if (!stored) return std::optional<std::string>();
    return profile_logo(*stored);
}

}  // namespace

std::optional<std::string> profile_logo(std::string_view profile_text) {
    auto profile = parse_json(profile_text);
    if (!profile || !profile->is_object()) return std::nullopt;
    auto logo = profile->find("logo");
    if (logo == profile->end() || !logo->is_string() || logo->get_ref<const std::string&>().empty())
        return std::nullopt;
    return logo->get<std::string>();
}

Result<std::vector<std::string>> collect_text_column(db::Statement& stmt,
                                                     std::span<const db::Param> params) {
    db::Rows rows = TRY(db::bind_params_rows(stmt, params));
    std::vector<std::string> texts;
    while (std::optional<db::Row> row = TRY(rows.next())) {
        if (sqlite3_column_type(row->stmt(), 0) != SQLITE_TEXT) continue;
        auto text = db::get_text(*row, 0);
        if (text) texts.push_back(std::move(*text));  // a text that is not UTF-8 names no file
    }
    return texts;
}

std::set<std::string> collect_image_names(std::span<const std::string> texts) {
    std::set<std::string> names;
    for (const std::string& text : texts) collect_image_refs_in_text(text, names);
    return names;
}

std::vector<std::string> string_set_difference(const std::set<std::string>& a,
                                               const std::set<std::string>& b) {
    std::vector<std::string> out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

Result<std::vector<ComputoDaCopiare>> collect_query_records(sqlite3* conn,
                                                            std::string_view project_id) {
    db::Statement stmt = TRY(db::Statement::prepare(
        conn, "SELECT id, titolo, nel_qe FROM computi WHERE project_id=?1 ORDER BY posizione"));
    return db::query_all(stmt, {project_id}, [](const db::Row& row) -> Result<ComputoDaCopiare> {
        ComputoDaCopiare c;
        c.id = TRY(db::get_text(row, 0));
        c.titolo = TRY(db::get_text(row, 1));
        c.nel_qe = TRY(db::get_i64(row, 2));
        return c;
    });
}

Result<ProjectFiles> files_only_of_project(sqlite3* conn, std::string_view project_id) {
    ProjectFiles files;
    files.allegati = TRY(texts_of(conn,
                                  "SELECT DISTINCT file FROM allegati WHERE project_id=?1\n"
                                  "               AND file NOT IN (SELECT file FROM allegati "
                                  "WHERE project_id<>?1) ORDER BY file",
                                  project_id));

    const std::vector<std::string> own =
        TRY(texts_of(conn, "SELECT corpo FROM relazioni WHERE project_id=?1", project_id));
    // Every text of another project that can show a picture: its reports and the introduction
    // of its maintenance plan.
    std::vector<std::string> others =
        TRY(texts_of(conn, "SELECT corpo FROM relazioni WHERE project_id<>?1", project_id));
    std::vector<std::string> premesse = TRY(
        texts_of(conn, "SELECT premessa FROM manutenzione_piani WHERE project_id<>?1", project_id));
    std::move(premesse.begin(), premesse.end(), std::back_inserter(others));

    std::set<std::string> kept = collect_image_names(others);
    if (std::optional<std::string> logo = TRY(logo_name(conn))) kept.insert(std::move(*logo));
    files.images = string_set_difference(collect_image_names(own), kept);
    return files;
}

void remove_project_files(const App& app, const ProjectFiles& files) {
    if (auto folder = allegati_dir(app)) {
        for (const std::string& file : files.allegati)
            if (is_safe_file_name(file)) (void)remove_content_file(*folder / file);
    }
    // The images folder is not created here: a folder that is not there holds nothing to remove,
    // and a link in its place leads out of the data folder, where nothing is removed.
    if (auto data = data_dir(app)) {
        const std::filesystem::path images = *data / "images";
        struct stat st {};
        if (::lstat(images.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            for (const std::string& image : files.images)
                if (is_safe_file_name(image)) (void)remove_content_file(images / image);
    }
}
