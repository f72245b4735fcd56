#include "archivio/copies_folder.h"

#include <algorithm>
#include <set>
#include <system_error>

#include "backup/content_folders.h"
#include "backup/project_backup.h"
#include "core/json.h"
#include "files/content_file.h"
#include "text/utf8.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kExtension = ".tmelarchivio";
constexpr std::size_t kAutomaticKept = 5;

AppError refusal(std::string text) {
    return AppError::other(std::move(text));
}

struct Archive {
    Json json;
    std::uint64_t bytes = 0;
};

// The archive at `path` as a JSON value, or the reader's refusal.
Result<Archive> read_archive(const fs::path& path) {
    Result<std::string> bytes = read_content_file(path, kMaxProjectBackupBytes);
    if (!bytes) return fail(refusal("lettura della copia: " + bytes.error().cause));
    auto parsed = parse_json(*bytes);
    if (!parsed) return fail(refusal("la copia non è leggibile: " + parsed.error().message));
    return Archive{std::move(*parsed), bytes->size()};
}

std::uint64_t array_size(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_array() ? it->size() : 0;
}

std::string text_member(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : "";
}

}  // namespace

Result<fs::path> copies_dir(const fs::path& documents_dir, const fs::path& data_dir) {
    const fs::path& base = documents_dir.empty() ? data_dir : documents_dir;
    if (base.empty())
        return fail(refusal("cartella dei documenti: cartella dell'utente non determinabile"));
    const fs::path dir = base / "Tarvomelin" / "Copie di sicurezza";
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return fail(refusal("cartella delle copie: " + ec.message()));
    return dir;
}

std::vector<fs::path> list_safety_copies(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return {};
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        const std::string name = it->path().filename().string();
        if (name.size() > kExtension.size() && name.ends_with(kExtension) && is_valid_utf8(name))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end(), std::greater<>());
    std::vector<fs::path> paths;
    paths.reserve(names.size());
    for (const std::string& name : names) paths.push_back(folder / name);
    return paths;
}

bool is_automatic_copy_name(const fs::path& path) {
    return path.filename().string().starts_with("archivio-");
}

void append_json(std::string& out, const SafetyCopyCard& c) {
    JsonObjectWriter w(out);
    w.text("file", c.file)
        .text("nome", c.nome)
        .text("creatoIl", c.creato_il)
        .text("appVersion", c.app_version)
        .integer("progetti", static_cast<std::int64_t>(c.progetti))
        .integer("prezzariPropri", static_cast<std::int64_t>(c.prezzari_propri))
        .integer("byte", static_cast<std::int64_t>(c.byte));
}

Result<SafetyCopyCard> read_safety_copy_card(const fs::path& path) {
    const Archive read = TRY(read_archive(path));
    const Json& archive = read.json;
    if (!archive.is_object() || text_member(archive, "format") != "tarvomelin-archivio")
        return fail(refusal("questo file non è una copia di sicurezza di Tarvomelin"));
    SafetyCopyCard card;
    card.file = sanitize_utf8(path.string());
    card.nome = sanitize_utf8(path.filename().string());
    card.creato_il = text_member(archive, "creato_il");
    card.app_version = text_member(archive, "app_version");
    if (const auto t = archive.find("tabelle"); t != archive.end() && t->is_object()) {
        card.progetti = array_size(*t, "projects");
        card.prezzari_propri = array_size(*t, "prezzari");
    }
    card.byte = read.bytes;
    return card;
}

std::vector<SafetyCopyCard> list_safety_copy_cards(const fs::path& folder) {
    std::vector<SafetyCopyCard> cards;
    for (const fs::path& path : list_safety_copies(folder))
        if (Result<SafetyCopyCard> card = read_safety_copy_card(path)) cards.push_back(*card);
    return cards;
}

void prune_safety_copies(const fs::path& folder) {
    std::size_t automatic = 0;
    for (const fs::path& path : list_safety_copies(folder)) {
        if (!is_automatic_copy_name(path) || ++automatic <= kAutomaticKept) continue;
        (void)remove_file_at(path);
    }
    std::set<std::string> listed;
    for (const fs::path& path : list_safety_copies(folder)) {
        Result<Archive> archive = read_archive(path);
        if (!archive || !archive->json.is_object()) continue;
        const auto contenuti = archive->json.find("contenuti");
        if (contenuti == archive->json.end() || !contenuti->is_array()) continue;
        for (const Json& name : *contenuti)
            if (name.is_string()) listed.insert(name.get<std::string>());
    }
    std::error_code ec;
    fs::directory_iterator it(folder / "contenuti", ec);
    if (ec) return;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        if (!listed.contains(sanitize_utf8(it->path().filename().string())))
            (void)remove_file_at(it->path());
    }
}
