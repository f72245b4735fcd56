/*
 * Builds the window and its web view, serves the embedded assets to it and links the page to the
 * rest of the program until the window closes. Page messages arrive through two bridges, ipc for
 * commands and shell for window and system operations; both make a Reply first, check the sender,
 * then read the message. Answers and events go back through on_main_thread, so a worker can
 * produce them. Most callbacks share one DesktopState, whose running flag turns false once the
 * loop ends and tells late callbacks to leave the view alone.
 */
#include "app/front/desktop_front.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#include "ipc/dispatch.h"
#include "app/front/desktop_dialogs.h"
#include "app/front/desktop_state.h"
#include "app/front/shell_services.h"
#include "app/memoria.h"
#include "app/menu_events.h"
#include "files/cartella_unica.h"
#include "files/system_open.h"
#include "ipc/app.h"
#include "ipc/task_pool.h"

namespace {

// The closing slash is part of the test: without it, a host that merely begins with "app" would
// pass the prefix checks below.
constexpr std::string_view kAppOrigin = "tarvomelin://app/";

// Answers a request for the program's own scheme from the embedded assets, looked up by path; a
// path with no asset ends as a "not found" load error in the page.
void serve_scheme(WebKitURISchemeRequest* request, gpointer data) {
    auto* state = static_cast<DesktopState*>(data);
    auto asset = find_asset(state->options.assets, webkit_uri_scheme_request_get_path(request));
    if (!asset) {
        GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "non trovato: %s",
                                    webkit_uri_scheme_request_get_path(request));
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    // WebKit reads the stream after this handler has returned, so the body moves into a heap
    // string that the GBytes owns and deletes with its last reference. The data pointer is taken
    // after the move, from the string's final place.
    auto* body = new std::string(std::move(asset->body));
    GBytes* bytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_content_type(response, asset->mime_type.c_str());
    webkit_uri_scheme_request_finish_with_response(request, response);
    // The request, the response and the stream each hold what they need by now; these calls drop
    // only the references made here.
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

// A reply to one message of the page, answerable once from any thread.
Reply make_reply(DesktopState* state, JSCValue* message, WebKitScriptMessageReply* reply) {
    // The answer may come long after the signal handler has returned, so the reply and its script
    // context are kept alive until then. The first answer releases both, which is why each path of
    // a handler has to answer.
    webkit_script_message_reply_ref(reply);
    JSCContext* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)));
    // A std::function can be copied, and the copies must count as one: they share this flag, so a
    // second answer through another copy does nothing.
    auto answered = std::make_shared<std::once_flag>();
    return [state, context, reply, answered](Answer answer) {
        std::call_once(*answered, [&] {
            // The envelope is built here, on the answering thread, so a large answer does not hold
            // up the main loop while it is put into text.
            on_main_thread([state, context, reply, envelope = answer_envelope(answer)]() mutable {
                // Once the loop has ended the page gets nothing more, but the two references below
                // are still released.
                if (state->running) {
                    JSCValue* value = jsc_value_new_string(context, envelope.c_str());
                    webkit_script_message_reply_return_value(reply, value);
                    g_object_unref(value);
                }
                webkit_script_message_reply_unref(reply);
                g_object_unref(context);
                // The size is read before the text is given up. Swapping with a temporary frees
                // the buffer at once, where clear() could keep its capacity, so the memory is
                // already free when dopo_risposta is told how much was sent.
                const std::size_t sent = envelope.size();
                std::string().swap(envelope);
                state->memoria.dopo_risposta(sent, state->app->db.get());
            });
        });
    };
}

// Reads a message of the page: the JSON text {"cmd"|"op": name, "args": {...}}.
std::expected<std::pair<std::string, Json>, std::string> read_message(JSCValue* value,
                                                                      const char* name_key) {
    // The page has to send JSON text; a plain script object is refused here.
    if (!jsc_value_is_string(value)) return std::unexpected("messaggio non valido");
    char* text = jsc_value_to_string(value);
    auto parsed = parse_json(text);
    g_free(text);
    // A message the reader refuses (too deep, a number out of range, a key given twice) is
    // answered in the words of the browser front; its command cannot be told.
    if (!parsed) return std::unexpected(messaggio_illeggibile(parsed.error().message));
    if (!parsed->is_object() || !parsed->contains(name_key) || !(*parsed)[name_key].is_string())
        return std::unexpected("messaggio non valido");
    std::string name = (*parsed)[name_key].get<std::string>();
    // Missing and null arguments both become an empty object: {"cmd": "x"} and {"cmd": "x",
    // "args": null} read the same, while "args": [1] is refused below with the command's name in
    // the message.
    Json args = parsed->contains("args") ? (*parsed)["args"] : Json::object();
    if (args.is_null()) args = Json::object();
    if (!args.is_object())
        return std::unexpected("invalid args for command `" + clip_for_message(name) +
                               "`: expected a JSON object");
    return std::pair{std::move(name), std::move(args)};
}

// The bridges answer only the program's own page: the view never shows another site, and this
// keeps it so even if a navigation slipped through.
bool from_own_page(DesktopState* state) {
    // The address is null until something has been loaded, and that counts as foreign.
    const char* uri = webkit_web_view_get_uri(state->view);
    return uri != nullptr && std::string_view(uri).starts_with(kAppOrigin);
}

// Handles a command from the page. TRUE tells WebKit that the reply is taken care of, even when
// the answer comes later from another thread.
gboolean on_ipc(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                gpointer data) {
    auto* state = static_cast<DesktopState*>(data);
    Reply answer = make_reply(state, value, reply);
    if (!from_own_page(state)) {
        answer({false, "richiesta rifiutata: pagina estranea"});
        return TRUE;
    }
    auto message = read_message(value, "cmd");
    if (!message) {
        answer(answer_of_refusal(std::move(message).error()));
        return TRUE;
    }
    // These are references into `message`, so moving `args` on leaves `name` intact for the error
    // below.
    auto& [name, args] = *message;
    if (!dispatch_command(*state->app, name, std::move(args), answer))
        answer({false, command_not_found_message(name)});
    return TRUE;
}

// Handles the shell's operations. Those that need the window run here on the main thread; the
// others go to the task pool and answer from there.
gboolean on_shell(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                  gpointer data) {
    auto* state = static_cast<DesktopState*>(data);
    Reply answer = make_reply(state, value, reply);
    if (!from_own_page(state)) {
        answer({false, "richiesta rifiutata: pagina estranea"});
        return TRUE;
    }
    auto message = read_message(value, "op");
    if (!message) {
        answer(answer_of_refusal(std::move(message).error()));
        return TRUE;
    }
    auto& [op, args] = *message;
    GtkWindow* window = GTK_WINDOW(state->window);
    if (op == "test_hooks") {
        answer({true, state->options.test_hooks ? "true" : "false"});
    } else if (op == "close_window") {
        // Answered before closing, because after the loop has ended a reply is no longer
        // delivered. gtk_window_close raises a delete event, so the page's held-back saves are
        // still sent first.
        answer({true, "null"});
        gtk_window_close(window);
    } else if (op == "open_dialog" || op == "save_dialog") {
        // Returns while the chooser is still open; `answer` is called from its response. The
        // protected folders are worked out anew for each request.
        show_file_dialog(
            window, op == "open_dialog" ? FileDialogKind::Open : FileDialogKind::Save, args,
            state->app->paths.documents_dir,
            cartelle_protette(state->app->paths.data_dir, state->app->paths.documents_dir), answer);
    } else if (op == "message") {
        show_message_box(window, args, answer);
    } else {
        // Opening asks the system and may wait on the session bus: off the main thread.
        App* app = state->app;
        // The job outlives `message`, so it takes the operation and its arguments with it instead
        // of referring to them.
        auto job = [app, op = std::move(op), args = std::move(args), answer] {
            answer(run_common_shell_op(*app, op, args));
        };
        // With no pool, or one that refuses the job, nobody else would answer and the page would
        // wait for good.
        if (!app->pool || !app->pool->submit(job)) answer({false, "il programma si sta chiudendo"});
    }
    return TRUE;
}

// Sends an event to the page by calling its receiver. Name "a" with payload {"n":1} gives the call
// ("a",{"n":1}), the name escaped as a JSON string. The && drops the event quietly when the page
// has not defined the receiver yet. The text is complete before the hand-over, so the payload need
// not outlive this call.
void emit_to_page(DesktopState* state, std::string name, Json payload) {
    std::string script = "window.__tarvomelinEvent && window.__tarvomelinEvent(";
    append_json_string(script, name);
    script += ',';
    script += write_json(payload);
    script += ')';
    on_main_thread([state, script = std::move(script)] {
        if (!state->running) return;
        webkit_web_view_evaluate_javascript(state->view, script.c_str(),
                                            static_cast<gssize>(script.size()), nullptr, nullptr,
                                            nullptr, nullptr, nullptr);
    });
}

// Addresses the web view may show: its own pages, and the inert ones a page uses in frames.
bool own_address(std::string_view uri) {
    // The two about: pages are matched whole, so other about: addresses are refused, as is an
    // empty one.
    return uri.starts_with(kAppOrigin) || uri == "about:blank" || uri == "about:srcdoc" ||
           uri.starts_with("data:") || uri.starts_with("blob:");
}

// Links. A primary-button click without Meta or Alt on an http, https, mailto or tel link that
// asks for a new window (target "_blank") or is made with Ctrl or Shift goes to the default
// application. The view itself never leaves the program's pages: a plain click on such a link
// goes to the default application too, and any other navigation elsewhere is refused, since a
// foreign page would reach the program's bridges.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
    auto* state = static_cast<DesktopState*>(data);
    // A response decision is not a navigation decision, so the cast below would be wrong for it.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* raw_uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    std::string uri = raw_uri ? raw_uri : "";
    bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
    // New-window requests go on even for own addresses, since no second window is ever opened.
    if (!new_window && own_address(uri)) return FALSE;  // WebKit's default: use it

    // Refused first, whatever the tests below decide: they only choose whether the address also
    // goes to the default application.
    webkit_policy_decision_ignore(decision);
    guint mods = webkit_navigation_action_get_modifiers(action);
    // The button is 0 when no mouse event started the navigation, so that case is not primary.
    bool primary = webkit_navigation_action_get_mouse_button(action) == 1;
    bool meta_or_alt = (mods & (GDK_META_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK)) != 0;
    bool link =
        webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
    bool by_user = webkit_navigation_action_is_user_gesture(action);
    // Each condition has to hold. A script that opens an https address from a timer fails on
    // `by_user`: the navigation is dropped and no application starts.
    if (is_external_url(uri) && by_user && (link || new_window) && primary && !meta_or_alt) {
        App* app = state->app;
        // Opening may block, so it runs on a worker with its own copy of the address. The page is
        // not waiting for an answer, so a failure goes to standard error.
        auto job = [uri] {
            if (Status opened = open_external_url(uri); !opened)
                std::fprintf(stderr, "%s\n", format_app_error(opened.error()).c_str());
        };
        if (app->pool) app->pool->submit(job);
    }
    return TRUE;
}

// Carries out the menu's standard entries. The editing ones are passed to WebKit, which applies
// them to whatever has the focus in the page.
void run_standard(DesktopState* state, StandardAction action) {
    GtkWindow* window = GTK_WINDOW(state->window);
    auto edit = [state](const char* command) {
        webkit_web_view_execute_editing_command(state->view, command);
    };
    switch (action) {
        case StandardAction::Undo:
            edit(WEBKIT_EDITING_COMMAND_UNDO);
            break;
        case StandardAction::Redo:
            edit(WEBKIT_EDITING_COMMAND_REDO);
            break;
        case StandardAction::Cut:
            edit(WEBKIT_EDITING_COMMAND_CUT);
            break;
        case StandardAction::Copy:
            edit(WEBKIT_EDITING_COMMAND_COPY);
            break;
        case StandardAction::Paste:
            edit(WEBKIT_EDITING_COMMAND_PASTE);
            break;
        case StandardAction::SelectAll:
            edit(WEBKIT_EDITING_COMMAND_SELECT_ALL);
            break;
        case StandardAction::Minimize:
            gtk_window_iconify(window);
            break;
        case StandardAction::ToggleFullScreen:
            // The flag is not changed here but in the window-state-event handler, so it also
            // follows changes made by the window manager.
            if (state->fullscreen) {
                gtk_window_unfullscreen(window);
            } else {
                gtk_window_fullscreen(window);
            }
            break;
        case StandardAction::CloseWindow:
        // With a single window, closing and quitting are the same; both take the delete-event
        // path, which lets the page save first.
        case StandardAction::Quit:
            gtk_window_close(window);
            break;
    }
}

}  // namespace

void on_main_thread(std::function<void()> fn) {
    // GLib carries a plain pointer, so the function moves to the heap; the destroy notification
    // deletes it after the call, whether it ran at once or was queued.
    auto* heap = new std::function<void()>(std::move(fn));
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

Status install_menu_bar(DesktopState& state, Lingua lingua) {
    GtkWidget* bar = build_menu_bar(lingua, state.accelerators, &state.menu_handlers);
    // The new bar is built before the old one is destroyed, so a failure leaves the current menu
    // in place.
    if (bar == nullptr) return fail(AppError::other("menu non costruito"));
    if (state.menu_bar) gtk_widget_destroy(state.menu_bar);
    state.menu_bar = bar;
    gtk_box_pack_start(GTK_BOX(state.layout), bar, FALSE, FALSE, 0);
    // Keeps the bar first in the box. It then has to be shown explicitly, since new GTK widgets
    // start hidden and the window may already be on screen.
    gtk_box_reorder_child(GTK_BOX(state.layout), bar, 0);
    gtk_widget_show_all(bar);
    return {};
}

Status run_desktop_front(App& app, const WindowConfig& window, const DesktopOptions& options,
                         const std::function<Status()>& setup) {
    auto* state = new DesktopState{};  // see DesktopState
    state->app = &app;
    state->options = options;
    state->main_thread = std::this_thread::get_id();

    // localStorage and the rest of the page's data persist under the data folder.
    std::string data_dir = (app.paths.data_dir / "webview").string();
    std::string cache_dir = (app.paths.data_dir / "webview-cache").string();
    WebKitWebsiteDataManager* data_manager =
        webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                        "base-cache-directory", cache_dir.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data_manager);
    g_object_unref(data_manager);
    webkit_web_context_register_uri_scheme(context, "tarvomelin", serve_scheme, state, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // Pages of the scheme count as a secure context, and the next call lets cross-origin requests
    // reach it.
    webkit_security_manager_register_uri_scheme_as_secure(security, "tarvomelin");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "tarvomelin");

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // The null world is the page's default one, so its scripts see both handlers. The name must
    // match the detail of the signal connected below.
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "ipc", nullptr);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "shell",
                                                                           nullptr);
    g_signal_connect(content, "script-message-with-reply-received::ipc", G_CALLBACK(on_ipc), state);
    g_signal_connect(content, "script-message-with-reply-received::shell", G_CALLBACK(on_shell),
                     state);

    // Context and content manager can be given only at construction. The view keeps its own
    // references, so ours are dropped.
    state->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                               "user-content-manager", content, nullptr));
    g_object_unref(content);
    g_object_unref(context);

    state->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_set_name(state->window, window.label.c_str());
    gtk_window_set_title(GTK_WINDOW(state->window), window.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(state->window), window.width, window.height);
    state->accelerators = gtk_accel_group_new();
    gtk_window_add_accel_group(GTK_WINDOW(state->window), state->accelerators);
    state->layout = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    // Packed at the end and expanding, the view takes the space left by the menu bar, which
    // install_menu_bar adds at the start.
    gtk_box_pack_end(GTK_BOX(state->layout), GTK_WIDGET(state->view), TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(state->window), state->layout);
    // Destroying the window is what ends gtk_main, whichever path led to it.
    g_signal_connect(state->window, "destroy",
                     G_CALLBACK(+[](GtkWidget*, gpointer) { gtk_main_quit(); }), nullptr);
    watch_close_requests(state);
    g_signal_connect(
        state->window, "window-state-event",
        G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* event, gpointer data) -> gboolean {
            static_cast<DesktopState*>(data)->fullscreen =
                (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
            return FALSE;
        }),
        state);
    g_signal_connect(state->view, "decide-policy", G_CALLBACK(on_decide_policy), state);
    g_signal_connect(state->view, "script-dialog", G_CALLBACK(on_script_dialog), state->window);

    state->menu_handlers.on_entry = [state](std::string_view id) {
        handle_menu_event(*state->app, id);
    };
    state->menu_handlers.on_standard = [state](StandardAction action) {
        run_standard(state, action);
    };
    app.install_menu = [state](Lingua lingua) -> Status {
        // On the main thread the caller gets the real result; from a worker, success only means
        // that the rebuild was handed over.
        if (std::this_thread::get_id() == state->main_thread)
            return install_menu_bar(*state, lingua);
        // Never wait on the main loop from a worker: the rebuild is handed over, and a failure
        // there can only be reported on standard error.
        on_main_thread([state, lingua] {
            if (!state->running) return;
            if (Status built = install_menu_bar(*state, lingua); !built)
                std::fprintf(stderr, "menu non ricostruito: %s\n",
                             format_app_error(built.error()).c_str());
        });
        return {};
    };
    // A restart closes as the user would, so the page's held-back saves are sent first.
    app.quit = [state] { on_main_thread([state] { request_close(state); }); };

    gtk_widget_show_all(state->window);
    webkit_web_view_load_uri(state->view, "tarvomelin://app/index.html");
    // A second program started on the same data folder asks this window to come to the front.
    const std::unique_ptr<RichiamoFinestra> richiamo =
        RichiamoFinestra::avvia(app.paths.data_dir, [state] {
            on_main_thread([state] {
                if (!state->running) return;
                // A minimised window is restored before it is raised.
                gtk_window_deiconify(GTK_WINDOW(state->window));
                gtk_window_present(GTK_WINDOW(state->window));
            });
        });

    // The page's first requests wait in the main loop until the hook has returned.
    if (Status hooked = setup(); !hooked) return hooked;

    // Set after the hook has returned, so events raised by the hook itself do not pass through
    // here.
    app.emit_event = [state](std::string_view name, const Json& payload) {
        emit_to_page(state, std::string(name), payload);
    };
    if (options.test_hooks && !options.snapshot_path.empty()) start_snapshot_poll(state);
    if (options.test_hooks && options.test_control) start_test_control(state);
    gtk_main();
    // Comes before the app's functions are cleared: callbacks still queued test this flag before
    // touching the view and window, which are gone by now.
    state->running = false;
    app.emit_event = nullptr;
    app.install_menu = nullptr;
    app.quit = nullptr;
    return {};
}
