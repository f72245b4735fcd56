/*
 * Turns the id of a menu entry into an event for the interface or into a help document handed to
 * an opener. The event table is searched first, then the documents, and an id found in neither
 * does nothing. Failures to emit or open are dropped, since a menu choice has no caller to tell.
 */
#include "app/menu_events.h"

#include <glib.h>

#include "db/app_meta.h"
#include "db/db.h"
#include "files/system_open.h"
#include "ipc/app.h"

namespace fs = std::filesystem;

namespace {

struct HelpDocument {
    std::string_view id;
    const char* local;  // relative to the resource folder
    const char* web_it;
    const char* web_en;  // null: the one page serves every language
};

constexpr HelpDocument kHelpDocuments[] = {
    {"manuale", "risorse/Tarvomelin-manuale-utente.pdf", kWebManualeIt, kWebManualeEn},
    {"guida-ruolo", "risorse/Tarvomelin-guida-per-ruolo.pdf", kWebGuidaIt, kWebGuidaEn},
    {"conformita", "risorse/Tarvomelin-conformita-II14.pdf", kWebConformita, nullptr},
};

struct MenuEvent {
    std::string_view id;
    const char* event;
};

constexpr MenuEvent kMenuEvents[] = {
    {"info", "show-about"},
    {"novita", "show-novita"},
    {"preferenze", "show-preferenze"},
    {"aggiornamenti", "controlla-aggiornamenti"},
};

// The ASCII test ignores the locale, so spaces, dots and any byte of an accented letter make the
// name invalid.
bool valid_event_name(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name)
        if (!g_ascii_isalnum(c) && c != '-' && c != '/' && c != ':' && c != '_') return false;
    return true;
}

// English only when the stored value is exactly "en"; no row or a failed read is Italian.
bool interface_is_english(App& app) {
    // Without a database the answer is Italian too. The lock taken next is held until the stored
    // value has been read.
    if (!app.db) return false;
    DbLock lock(*app.db);
    auto stored = db::get_meta(lock.conn(), db::meta_key::kUiLang);
    return stored && *stored && **stored == "en";
}

bool open_local(App& app, const char* relative, const SystemOpener& open) {
    fs::path file = app.paths.resource_dir / relative;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec) || ec) return false;
    // The URI form escapes characters such as spaces. GLib allocates the string, so it is copied
    // and then freed before the opener runs.
    gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
    if (uri == nullptr) return false;
    std::string text = uri;
    g_free(uri);
    return open(text).has_value();
}

void open_help(App& app, const HelpDocument& doc, const SystemOpener& open) {
    // English readers go straight to the web page. For "conformita" web_en is null, so the
    // database is not read and the local file is tried first.
    if (doc.web_en != nullptr && interface_is_english(app)) {
        (void)open(doc.web_en);
        return;
    }
    // The web page serves both when the local file is missing and when opening it fails.
    if (open_local(app, doc.local, open)) return;
    (void)open(doc.web_it);  // a failure here is not shown either
}

}  // namespace

Status emit_menu_event(App& app, std::string_view name) {
    if (!valid_event_name(name))
        return fail(AppError::other("nome di evento non valido: " + std::string(name)));
    emit_event(app, name, Json(nullptr));
    return {};
}

void handle_menu_event(App& app, std::string_view id, const SystemOpener& open) {
    for (const MenuEvent& entry : kMenuEvents) {
        if (entry.id == id) {
            (void)emit_menu_event(app, entry.event);
            return;
        }
    }
    for (const HelpDocument& doc : kHelpDocuments) {
        if (doc.id == id) {
            open_help(app, doc, open);
            return;
        }
    }
}

void handle_menu_event(App& app, std::string_view id) {
    handle_menu_event(app, id, [](const std::string& uri) { return open_with_system(uri); });
}
