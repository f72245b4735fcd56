/*
 * Answers the page's shell operations by turning a name and JSON arguments into an Answer whose
 * body is JSON text on success and a plain message on refusal. The browser entry point replies to
 * the dialog operations at once, sends listings to their own function and hands the rest to the
 * common operations, which end by refusing unknown names. Paths sent by the page pass
 * check_user_path before the file system is touched. The envelope comes last and relies on a
 * successful body being valid JSON already.
 */
#include "app/front/shell_services.h"

#include <glib.h>

#include <algorithm>
#include <filesystem>

#include "files/cartelle_protette.h"
#include "files/system_open.h"
#include "files/user_path.h"
#include "ipc/app.h"
#include "text/citazione.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxListed = 10'000;

Answer ok_null() {
    return {true, "null"};
}
Answer ok_browser() {
    return {true, R"({"browser":true})"};
}
Answer refused(const std::string& message) {
    return {false, message};
}

Answer of_status(const Status& status) {
    if (status) return ok_null();
    return refused(format_app_error(status.error()));
}

// The outer error means a wrong type and keeps shell_opt_text's message; a missing, null or empty
// text all end in the same "mancante" refusal.
std::expected<std::string, std::string> required_text(const Json& args, const char* key) {
    auto text = shell_opt_text(args, key);
    if (!text) return std::unexpected(text.error());
    if (!*text || (*text)->empty())
        return std::unexpected(std::string("argomento `") + key + "` mancante");
    return **text;
}

// Changes only the bytes A to Z, so the result does not depend on the locale and the bytes of
// multi-byte UTF-8 letters pass through intact.
std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

std::expected<std::optional<std::string>, std::string> shell_opt_text(const Json& args,
                                                                      const char* key) {
    auto it = args.find(key);
    if (it == args.end() || it->is_null()) return std::optional<std::string>();
    if (!it->is_string())
        return std::unexpected(std::string("argomento `") + key + "`: atteso un testo");
    return std::optional<std::string>(it->get<std::string>());
}

Answer run_common_shell_op(App&, std::string_view op, const Json& args) {
    if (op == "version") {
        std::string text;
        // Quoted and escaped here because the envelope inserts a successful body as it stands.
        append_json_string(text, TARVOMELIN_VERSION);
        return {true, text};
    }
    if (op == "open_url") {
        auto url = required_text(args, "url");
        if (!url) return refused(url.error());
        return of_status(open_external_url(*url));
    }
    if (op == "open_path" || op == "reveal") {
        auto text = required_text(args, "path");
        if (!text) return refused(text.error());
        auto path = check_user_path(*text);
        if (!path) return refused(format_app_error(path.error()));
        return of_status(op == "reveal" ? reveal_path(*path) : open_path(*path));
    }
    return refused("servizio non disponibile: " + cita(op));
}

Answer list_dir(App& app, const Json& args) {
    auto given = shell_opt_text(args, "path");
    if (!given) return refused(given.error());
    bool hidden = false;
    if (auto it = args.find("hidden"); it != args.end() && !it->is_null()) {
        if (!it->is_boolean()) return refused("argomento `hidden`: atteso vero o falso");
        hidden = it->get<bool>();
    }
    fs::path folder = app.paths.documents_dir;
    if (*given && !(*given)->empty()) {
        auto checked = check_user_path(**given);
        if (!checked) return refused(format_app_error(checked.error()));
        folder = std::move(*checked);
    }
    std::error_code ec;
    // Only the default folder may be replaced by the home folder; a path the page gave that does
    // not exist is refused below.
    if (!*given || (*given)->empty()) {
        if (!fs::is_directory(folder, ec)) folder = g_get_home_dir();
    }
    // A relative path would otherwise be resolved against the process's working directory.
    if (!folder.is_absolute()) return refused("percorso non assoluto: " + cita(folder.string()));
    fs::path resolved = fs::canonical(folder, ec);
    if (ec) return refused("cartella inesistente: " + cita(folder.string()));
    if (!fs::is_directory(resolved, ec))
        return refused("non è una cartella: " + cita(resolved.string()));

    struct Entry {
        std::string name;
        bool dir = false;
    };
    std::vector<Entry> entries;
    bool truncated = false;
    // With skip_permission_denied, a folder that denies access yields an empty listing; ec reports
    // other failures to open it.
    fs::directory_iterator it(resolved, fs::directory_options::skip_permission_denied, ec);
    if (ec) return refused("cartella non leggibile: " + cita(resolved.string()));
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::string name = it->path().filename().string();
        if (!hidden && name.starts_with('.')) continue;
        // Tested after the hidden filter and before adding, so exactly 10,000 entries are not
        // truncated and the next one sets the flag. The cut precedes the sort: the entries kept
        // are the first the system returned, not the first by name.
        if (entries.size() == kMaxListed) {
            truncated = true;
            break;
        }
        // A separate code, so that an entry whose type cannot be read, such as a dangling link, is
        // listed as a non-folder and does not end the loop. Links to folders count as folders.
        std::error_code type_ec;
        entries.push_back({std::move(name), it->is_directory(type_ec)});
    }
    // The raw name breaks ties between names equal but for case, which keeps the order fixed:
    // "Foo" comes before "foo", since F is 70 and f is 102.
    std::ranges::sort(entries, [](const Entry& a, const Entry& b) {
        if (a.dir != b.dir) return a.dir;
        std::string la = lower_ascii(a.name), lb = lower_ascii(b.name);
        return la != lb ? la < lb : a.name < b.name;
    });
    Json out = Json::object();
    // File names are bytes that need not be valid UTF-8, which JSON text requires.
    out["path"] = sanitize_utf8(resolved.string());
    // The root's parent_path is the root itself, so it is told apart here: "/home" gives "/",
    // while "/" gives null.
    out["parent"] = resolved.has_relative_path()
                        ? Json(sanitize_utf8(resolved.parent_path().string()))
                        : Json(nullptr);
    Json list = Json::array();
    for (const Entry& e : entries)
        list.push_back(Json{{"name", sanitize_utf8(e.name)}, {"dir", e.dir}});
    out["entries"] = std::move(list);
    out["truncated"] = truncated;
    // A folder of the program's own, where the page's save dialog writes nothing: the refusal a
    // command would give, with its key, so that the dialog says it before the user saves.
    out["protetta"] = nullptr;
    // Within this block the name hides the helper function refused. The listing itself still
    // succeeds.
    if (std::optional<AppError> refused =
            rifiuto_destinazione(cartelle_protette(app.paths.data_dir, app.paths.documents_dir),
                                 resolved, Destinazione::kCartella)) {
        const Answer said = answer_of_error(std::move(*refused));
        out["protetta"] =
            Json{{"testo", said.body}, {"chiave", said.chiave}, {"argomenti", said.argomenti}};
    }
    return {true, write_json(out)};
}

Answer run_browser_shell_op(App& app, std::string_view op, const Json& args) {
    if (op == "open_dialog" || op == "save_dialog" || op == "message" || op == "close_window")
        return ok_browser();
    // Must be handled before the common operations, which would open the address on this machine;
    // here it is only checked.
    if (op == "open_url") {
        auto url = required_text(args, "url");
        if (!url) return refused(url.error());
        if (!is_external_url(*url))
            return refused("indirizzo non ammesso (solo http, https, mailto, tel): " + cita(*url));
        return ok_browser();
    }
    if (op == "list_dir") return list_dir(app, args);
    return run_common_shell_op(app, op, args);
}

std::string answer_envelope(const Answer& answer) {
    std::string out;
    if (answer.ok) {
        // The wrapping takes 7 bytes, so 8 spare ones avoid a second allocation: "null" becomes
        // {"ok":null}, 11 bytes.
        out.reserve(answer.body.size() + 8);
        out += "{\"ok\":";
        out += answer.body;
    } else {
        out += "{\"err\":";
        append_json_string(out, answer.body);
        if (!answer.chiave.empty()) {
            out += ",\"chiave\":";
            append_json_string(out, answer.chiave);
            out += ",\"argomenti\":[";
            for (std::size_t i = 0; i < answer.argomenti.size(); ++i) {
                if (i > 0) out += ',';
                append_json_string(out, answer.argomenti[i]);
            }
            out += ']';
        }
    }
    out += '}';
    return out;
}
