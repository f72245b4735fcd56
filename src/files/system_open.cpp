/*
 * Hands files, folders and addresses to the desktop's default applications through GIO, and shows
 * a file in its folder through the session bus. `open_external_url` and `open_path` check their
 * input and end in `open_with_system`, which checks nothing itself; `reveal_path` asks the file
 * manager first and falls back to `open_path`. With the log variable set, a request that passed
 * its checks is appended to that file and nothing is launched. The bus calls are synchronous, so
 * the caller waits for them.
 */
#include "files/system_open.h"

#include <gio/gio.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "files/fd.h"
#include "text/citazione.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFileManagerTimeoutMs = 5000;

struct GErrorFree {
    // `unique_ptr` skips its deleter for a null pointer, so `g_error_free` is not called when
    // there was no error.
    void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GFree {
    void operator()(gchar* p) const { g_free(p); }
};
using GString_ = std::unique_ptr<gchar, GFree>;

// Gives back one reference only: the connection from `g_bus_get_sync` is shared within the
// process.
struct ObjectUnref {
    void operator()(gpointer p) const { g_object_unref(p); }
};

struct VariantUnref {
    void operator()(GVariant* v) const { g_variant_unref(v); }
};

// The file named by TARVOMELIN_TEST_OPEN_LOG, or none: read at every call, so a test sets it
// in the environment of the program it starts and nothing else changes.
const char* open_log_file() {
    const char* value = std::getenv("TARVOMELIN_TEST_OPEN_LOG");
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// Appends `line` and a line break to the log in one write, so lines of concurrent callers
// never mix.
Status append_open_log(const char* log, std::string line) {
    line += '\n';
    const int fd = ::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return fail(AppError::io_errno(errno));
    const Fd chiuso(fd);
    if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        return fail(AppError::io_errno(errno));
    return {};
}

// A "file:" URI as the path it names, an address as given.
std::string logged_form(const std::string& uri) {
    if (g_ascii_strncasecmp(uri.c_str(), "file:", 5) == 0) {
        std::unique_ptr<gchar, void (*)(gpointer)> path(
            g_filename_from_uri(uri.c_str(), nullptr, nullptr), g_free);
        if (path) return path.get();
    }
    return uri;
}

Result<std::string> file_uri(const fs::path& path) {
    GError* raw = nullptr;
    GString_ uri(g_filename_to_uri(path.c_str(), nullptr, &raw));
    // Must come after the call: built earlier, it would hold the null `raw` had then, and the
    // error would leak.
    ErrorPtr error(raw);
    if (!uri) return fail(AppError::other("percorso non valido: " + cita(path.string())));
    return std::string(uri.get());
}

Status existing_absolute(const fs::path& path) {
    if (path.empty() || !path.is_absolute())
        return fail(AppError::other("percorso non assoluto: " + cita(path.string())));
    std::error_code ec;
    // With `ec` a failed lookup gives false instead of throwing, so an unreadable parent, like a
    // dangling link, is reported as a missing file.
    if (!fs::exists(path, ec))
        return fail(AppError::other("file o cartella inesistente: " + cita(path.string())));
    return {};
}

}  // namespace

Status open_with_system(const std::string& uri) {
    if (const char* log = open_log_file()) return append_open_log(log, logged_form(uri));
    GError* raw = nullptr;
    gboolean ok = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &raw);
    ErrorPtr error(raw);
    if (!ok)
        return fail(AppError::other("impossibile aprire " + cita(uri) + ": " +
                                    (error ? error->message : "nessuna applicazione")));
    return {};
}

bool is_external_url(std::string_view url) {
    std::size_t colon = url.find(':');
    if (colon == std::string_view::npos) return false;
    std::string scheme;
    for (char c : url.substr(0, colon)) scheme += static_cast<char>(g_ascii_tolower(c));
    if (scheme != "http" && scheme != "https" && scheme != "mailto" && scheme != "tel")
        return false;
    // Unsigned, so UTF-8 bytes pass: 0xC3 is 195 here, but -61 as a signed `char`, which would
    // count as a control character.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

Status open_external_url(std::string_view url) {
    if (!is_external_url(url))
        return fail(
            AppError::other("indirizzo non ammesso (solo http, https, mailto, tel): " + cita(url)));
    return open_with_system(std::string(url));
}

Status open_path(const fs::path& path) {
    TRY(existing_absolute(path));
    return open_with_system(TRY(file_uri(path)));
}

Status reveal_path(const fs::path& path) {
    TRY(existing_absolute(path));
    if (const char* log = open_log_file()) return append_open_log(log, path.string());
    std::string uri = TRY(file_uri(path));
    GError* raw = nullptr;
    std::unique_ptr<GDBusConnection, ObjectUnref> bus(
        g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
    ErrorPtr bus_error(raw);
    if (bus) {
        GVariantBuilder items;
        g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
        g_variant_builder_add(&items, "s", uri.c_str());
        // GLib wants the error location null on entry; `bus_error` already owns what `raw` held.
        raw = nullptr;
        // `g_variant_new` consumes the builder and the call consumes the floating tuple, so
        // neither is freed here. No reply within the timeout gives null.
        std::unique_ptr<GVariant, VariantUnref> reply(g_dbus_connection_call_sync(
            bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
            "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &items, ""),
            nullptr, G_DBUS_CALL_FLAGS_NONE, kFileManagerTimeoutMs, nullptr, &raw));
        // Held only to be freed: a failed call is not reported but leads to the folder below.
        ErrorPtr call_error(raw);
        if (reply) return {};
    }
    // No file manager answers on the bus: the folder itself is the next best thing.
    fs::path folder = fs::is_directory(path) ? path : path.parent_path();
    // For "/a/b.txt" this opens "/a"; a folder is opened itself.
    return open_path(folder);
}
