/*
 * Shows GTK file choosers and message boxes on request and gives the reply through a callback
 * instead of blocking. Arguments arrive as JSON; a rejected one is answered at once with an error,
 * before any dialog is shown. Otherwise the callback travels on the heap with the dialog's
 * response signal, whose handler takes it back, turns the result into JSON text, releases the
 * dialog and replies. The page's own alert and confirm boxes share the same message box, and the
 * visible dialogs can be listed as JSON for tests.
 */
#include "app/front/desktop_dialogs.h"

#include <gdk/gdkx.h>

#include <memory>
#include <string>

#include "app/front/shell_services.h"

namespace fs = std::filesystem;

namespace {

// Title of message boxes whose own title is missing or empty, and of the page's script dialogs.
constexpr const char* kDialogTitle = "Tarvomelin";
constexpr const char* kKindKey = "tarvomelin-dialog";

using Done = std::function<void(Answer)>;

// "pdf" -> "*.[pP][dD][fF]": GTK's patterns are case-sensitive, file names on a user's disk are
// not consistently lower-case.
std::string pattern_of(std::string_view extension) {
    // The bare wildcard also matches names without a dot, which a "*." pattern would not.
    if (extension == "*") return "*";
    std::string pattern = "*.";
    for (char c : extension) {
        char lower = g_ascii_tolower(c), upper = g_ascii_toupper(c);
        // A letter becomes a class of its two cases; a digit has equal cases and is copied as it
        // is, so "mp3" gives "*.[mM][pP]3".
        if (lower != upper) {
            pattern += '[';
            pattern += lower;
            pattern += upper;
            pattern += ']';
        } else if (c == '*' || c == '?' || c == '[' || c == ']') {
            // In brackets a pattern character stands for itself; bare, it would widen the filter.
            pattern += '[';
            pattern += c;
            pattern += ']';
        } else {
            pattern += c;
        }
    }
    return pattern;
}

// Reads the filters: [{name, extensions: [..]}]. An error message when malformed.
std::string add_filters(GtkFileChooser* chooser, const Json& args) {
    // Filters are added as they are read, so after an error the chooser may already hold some of
    // them; show_file_dialog then discards the whole chooser.
    auto it = args.find("filters");
    if (it == args.end() || it->is_null()) return {};
    if (!it->is_array()) return "argomento `filters`: attesa una lista";
    for (const Json& f : *it) {
        if (!f.is_object() || !f.contains("name") || !f["name"].is_string() ||
            !f.contains("extensions") || !f["extensions"].is_array())
            return "argomento `filters`: ogni filtro vuole `name` e `extensions`";
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, f["name"].get_ref<const std::string&>().c_str());
        for (const Json& ext : f["extensions"]) {
            if (!ext.is_string()) {
                // The chooser does not own this filter yet and its only reference is floating:
                // sinking it first turns it into an ordinary one, which the unref releases.
                g_object_ref_sink(filter);
                g_object_unref(filter);
                return "argomento `filters`: le estensioni sono testi";
            }
            gtk_file_filter_add_pattern(filter,
                                        pattern_of(ext.get_ref<const std::string&>()).c_str());
        }
        gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
    }
    return {};
}

// An empty return means success. An absent or null key leaves `value` untouched, so the caller's
// initial value is the default.
std::string flag(const Json& args, const char* key, bool& value) {
    auto it = args.find(key);
    if (it == args.end() || it->is_null()) return {};
    if (!it->is_boolean()) return std::string("argomento `") + key + "`: atteso vero o falso";
    value = it->get<bool>();
    return {};
}

// The first case that fits decides the folder and, for a save, the proposed name. Saving to
// "/data/a.pdf", where "/data" is an unprotected directory and "a.pdf" is not one, proposes folder
// "/data" and name "a.pdf"; the bare "a.pdf" proposes the same name in Documents.
void place_default_path(GtkFileChooser* chooser, FileDialogKind kind, const std::string& given,
                        const fs::path& documents, const std::vector<CartellaProtetta>& protette) {
    // With an error_code the filesystem queries do not throw: a path that cannot be examined
    // counts as not a directory or not existing.
    std::error_code ec;
    fs::path path(given);
    // A file is never proposed inside the program's own folders: the same name, in Documents.
    const bool protected_place =
        kind == FileDialogKind::Save && path.is_absolute() &&
        rifiuto_destinazione(
            protette, path,
            fs::is_directory(path, ec) ? Destinazione::kCartella : Destinazione::kFile);
    // A protected directory gives way to Documents with no name proposed; for a file path the last
    // component is kept as the name.
    if (protected_place) {
        gtk_file_chooser_set_current_folder(chooser, documents.c_str());
        if (!fs::is_directory(path, ec))
            gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
        return;
    }
    if (!path.is_absolute()) {
        // A bare name: proposed in the Documents folder.
        gtk_file_chooser_set_current_folder(chooser, documents.c_str());
        // GTK takes a proposed name only where there is a name field, so an open request just
        // starts in Documents.
        if (kind == FileDialogKind::Save) gtk_file_chooser_set_current_name(chooser, given.c_str());
        return;
    }
    if (fs::is_directory(path, ec)) {
        gtk_file_chooser_set_current_folder(chooser, path.c_str());
        return;
    }
    // Selecting an existing file also brings the chooser to its folder; a missing one goes on to
    // the parent directory below.
    if (kind == FileDialogKind::Open && fs::exists(path, ec)) {
        gtk_file_chooser_set_filename(chooser, path.c_str());
        return;
    }
    // When the parent does not exist either, the starting folder is left to GTK, and a save still
    // gets its name.
    if (fs::is_directory(path.parent_path(), ec))
        gtk_file_chooser_set_current_folder(chooser, path.parent_path().c_str());
    if (kind == FileDialogKind::Save)
        gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
}

// Allocated by show_file_dialog and freed by on_file_response. It holds its own copy of the
// protected folders, because the user answers after the caller has returned.
struct FileRequest {
    Done done;
    bool multiple = false;
    bool save = false;
    std::vector<CartellaProtetta> protette;
};

// Takes ownership of the request, so it can run only once per dialog. The reply is "null" when the
// user cancels, a string for a single choice and an array when several were allowed, even if just
// one was picked.
void on_file_response(GtkNativeDialog* native, gint response, gpointer data) {
    std::unique_ptr<FileRequest> request(static_cast<FileRequest*>(data));
    Answer answer{true, "null"};
    if (response == GTK_RESPONSE_ACCEPT && request->save) {
        gchar* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(native));
        const fs::path path = chosen ? fs::path(chosen) : fs::path();
        g_free(chosen);
        // The user can browse to a protected folder whatever place was proposed, so the chosen
        // destination is checked too.
        if (std::optional<AppError> refused =
                rifiuto_destinazione(request->protette, path, Destinazione::kFile)) {
            g_object_unref(native);
            request->done(answer_of_error(std::move(*refused)));
            return;
        }
    }
    if (response == GTK_RESPONSE_ACCEPT) {
        GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(native));
        Json paths = Json::array();
        for (GSList* f = files; f; f = f->next) {
            // File names on disk are plain bytes, while JSON text has to be UTF-8.
            paths.push_back(sanitize_utf8(static_cast<const char*>(f->data)));
            // The caller owns both the strings and the list: each string is freed here, the cells
            // after the loop.
            g_free(f->data);
        }
        g_slist_free(files);
        if (request->multiple) {
            answer.body = write_json(paths);
        } else if (!paths.empty()) {
            answer.body = write_json(paths[0]);
        }
    }
    // Drops the reference obtained at creation, which nothing else releases; the paths have been
    // copied out by now.
    g_object_unref(native);
    request->done(std::move(answer));
}

// An unknown kind is not an error: it is shown as information.
GtkMessageType message_type(const std::string& kind) {
    if (kind == "warning") return GTK_MESSAGE_WARNING;
    if (kind == "error") return GTK_MESSAGE_ERROR;
    return GTK_MESSAGE_INFO;
}

GtkWidget* new_message_dialog(GtkWindow* parent, GtkMessageType type, GtkButtonsType buttons,
                              const std::string& title, const std::string& text) {
    // The text is passed as an argument of "%s", so a percent sign in it is displayed and not read
    // as a format.
    GtkWidget* box = gtk_message_dialog_new(
        parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        type, buttons, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(box), title.empty() ? kDialogTitle : title.c_str());
    g_object_set_data(G_OBJECT(box), kKindKey, const_cast<char*>("message"));
    // The default response is what Return triggers, so the keyboard confirms.
    if (buttons == GTK_BUTTONS_OK_CANCEL)
        gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
    if (buttons == GTK_BUTTONS_YES_NO)
        gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_YES);
    return box;
}

}  // namespace

void show_file_dialog(GtkWindow* parent, FileDialogKind kind, const Json& args,
                      const fs::path& documents, const std::vector<CartellaProtetta>& protette,
                      Done done) {
    auto title = shell_opt_text(args, "title");
    auto default_path = shell_opt_text(args, "defaultPath");
    if (!title) return done({false, title.error()});
    if (!default_path) return done({false, default_path.error()});
    bool multiple = false, directory = false;
    // Both flags are read for opening only; a save request that carries them is not refused, and
    // they stay false.
    if (kind == FileDialogKind::Open) {
        if (std::string e = flag(args, "multiple", multiple); !e.empty()) return done({false, e});
        if (std::string e = flag(args, "directory", directory); !e.empty()) return done({false, e});
    }
    GtkFileChooserAction action = kind == FileDialogKind::Save ? GTK_FILE_CHOOSER_ACTION_SAVE
                                  : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                              : GTK_FILE_CHOOSER_ACTION_OPEN;
    std::string title_text = title->value_or("");
    GtkFileChooserNative* native = gtk_file_chooser_native_new(
        title_text.empty() ? nullptr : title_text.c_str(), parent, action, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
    // The chooser already exists here, so this error path has to release it before answering.
    if (std::string e = add_filters(chooser, args); !e.empty()) {
        g_object_unref(native);
        return done({false, e});
    }
    gtk_file_chooser_set_select_multiple(chooser, multiple);
    if (kind == FileDialogKind::Save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    // An empty default path counts as absent. Without one, files start in Documents, while a
    // folder choice keeps GTK's own starting place.
    if (*default_path && !(*default_path)->empty())
        place_default_path(chooser, kind, **default_path, documents, protette);
    else if (kind == FileDialogKind::Save || !directory)
        gtk_file_chooser_set_current_folder(chooser, documents.c_str());
    // `done` is moved away here, so every early answer has to come before this point. From now on
    // the response handler owns the request.
    auto* request =
        new FileRequest{std::move(done), multiple, kind == FileDialogKind::Save, protette};
    g_signal_connect(native, "response", G_CALLBACK(on_file_response), request);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

void show_message_box(GtkWindow* parent, const Json& args, Done done) {
    auto title = shell_opt_text(args, "title");
    auto message = shell_opt_text(args, "message");
    auto kind = shell_opt_text(args, "kind");
    auto buttons = shell_opt_text(args, "buttons");
    // All four results are checked before any value is used; the first failure in this order is
    // the one reported.
    for (const auto* r : {&title, &message, &kind, &buttons})
        if (!*r) return done({false, r->error()});
    if (!*message) return done({false, "argomento `message` mancante"});
    std::string buttons_text = buttons->value_or("ok");
    GtkButtonsType type = GTK_BUTTONS_OK;
    if (buttons_text == "okcancel") {
        type = GTK_BUTTONS_OK_CANCEL;
    } else if (buttons_text == "yesno") {
        type = GTK_BUTTONS_YES_NO;
    } else if (buttons_text != "ok") {
        return done({false, "argomento `buttons`: atteso \"ok\", \"okcancel\" o \"yesno\""});
    }
    GtkWidget* box = new_message_dialog(parent, message_type(kind->value_or("info")), type,
                                        title->value_or(""), **message);
    // The signal carries a single pointer, so the callback moves to the heap until the response
    // handler takes it back.
    auto* heap = new Done(std::move(done));
    g_signal_connect(box, "response",
                     G_CALLBACK(+[](GtkDialog* dialog, gint response, gpointer data) {
                         std::unique_ptr<Done> reply(static_cast<Done*>(data));
                         // Closing the box from its frame gives neither code, so it answers false,
                         // just as Cancel and No do.
                         bool yes = response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES;
                         // The box goes before the reply, so a callback that opens another dialog
                         // does not find this one still on screen.
                         gtk_widget_destroy(GTK_WIDGET(dialog));
                         (*reply)({true, yes ? "true" : "false"});
                     }),
                     heap);
    gtk_window_present(GTK_WINDOW(box));
}

// Connected with the parent window as `data`. Returning FALSE leaves the other types, such as
// prompts, to WebKit's default handling; TRUE tells it that the dialog is taken care of here.
gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
    WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
    if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
    bool confirm = type == WEBKIT_SCRIPT_DIALOG_CONFIRM;
    GtkWidget* box =
        new_message_dialog(GTK_WINDOW(data), confirm ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
                           confirm ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, kDialogTitle,
                           webkit_script_dialog_get_message(dialog));
    // The page's script waits for the answer; the main loop does not.
    webkit_script_dialog_ref(dialog);
    g_signal_connect(
        box, "response", G_CALLBACK(+[](GtkDialog* box, gint response, gpointer d) {
            auto* script = static_cast<WebKitScriptDialog*>(d);
            // Only a confirm dialog has a confirmed state to set; an alert is just closed.
            if (webkit_script_dialog_get_dialog_type(script) == WEBKIT_SCRIPT_DIALOG_CONFIRM)
                webkit_script_dialog_confirm_set_confirmed(script, response == GTK_RESPONSE_OK);
            // Closing lets the page's script go on, so the answer has to be set before it. The
            // unref balances the reference taken when the box was built.
            webkit_script_dialog_close(script);
            webkit_script_dialog_unref(script);
            gtk_widget_destroy(GTK_WIDGET(box));
        }),
        dialog);
    gtk_window_present(GTK_WINDOW(box));
    return TRUE;
}

Json describe_open_dialogs() {
    Json list = Json::array();
    // Only the list belongs to the caller, not the windows in it, so g_list_free at the end is
    // enough.
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next) {
        auto* window = GTK_WINDOW(w->data);
        if (!gtk_widget_get_visible(GTK_WIDGET(window))) continue;
        const char* title = gtk_window_get_title(window);
        // Null until the window is realized, and then `xid` is null too, as it is on a display
        // other than X11.
        GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
        // The X window, so that a test can give it the keyboard as a window manager would.
        Json xid = surface && GDK_IS_X11_WINDOW(surface)
                       ? Json(static_cast<std::uint64_t>(gdk_x11_window_get_xid(surface)))
                       : Json(nullptr);
        if (GTK_IS_MESSAGE_DIALOG(window)) {
            gchar* text = nullptr;
            g_object_get(window, "text", &text, nullptr);
            list.push_back(Json{{"kind", "message"},
                                {"title", title ? title : ""},
                                {"text", text ? text : ""},
                                {"xid", xid}});
            g_free(text);
        } else if (GTK_IS_FILE_CHOOSER(window)) {
            // A native chooser appears here when GTK draws it itself; one shown by a desktop
            // portal is no toplevel of this process.
            GtkFileChooser* chooser = GTK_FILE_CHOOSER(window);
            Json filters = Json::array();
            GSList* all = gtk_file_chooser_list_filters(chooser);
            for (GSList* f = all; f; f = f->next) {
                const char* name = gtk_file_filter_get_name(GTK_FILE_FILTER(f->data));
                filters.push_back(name ? name : "");
            }
            g_slist_free(all);
            // Indexed by GtkFileChooserAction, so the order has to follow that enum: open 0, save
            // 1, select folder 2, create folder 3.
            static const char* kActions[] = {"open", "save", "folder", "create-folder"};
            gchar* folder = gtk_file_chooser_get_current_folder(chooser);
            Json entry{
                {"kind", "file"},
                {"title", title ? title : ""},
                {"action", kActions[gtk_file_chooser_get_action(chooser)]},
                {"multiple", static_cast<bool>(gtk_file_chooser_get_select_multiple(chooser))},
                {"filters", filters},
                {"folder", folder ? folder : ""},
                {"xid", xid}};
            g_free(folder);
            // What the user has typed where the keyboard is (the name or location field), so
            // that a test presses Return only once every key has been taken.
            GtkWidget* focus = gtk_window_get_focus(window);
            if (focus && GTK_IS_ENTRY(focus)) entry["typed"] = gtk_entry_get_text(GTK_ENTRY(focus));
            if (gtk_file_chooser_get_action(chooser) == GTK_FILE_CHOOSER_ACTION_SAVE) {
                gchar* name = gtk_file_chooser_get_current_name(chooser);
                entry["name"] = name ? name : "";
                g_free(name);
            }
            list.push_back(std::move(entry));
        }
    }
    g_list_free(windows);
    return list;
}
