#include "app/front/desktop_front.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <fstream>
#include <memory>
#include <mutex>

#include "app/app.h"
#include "app/front/http_front.h"
#include "app/front/shell_services.h"
#include "ipc/dispatch.h"

namespace {

// What the GTK callbacks share. Lives until the process ends: callbacks handed to the main
// context after the loop has stopped never run, and must not find freed memory if they do.
struct DesktopState {
    App* app = nullptr;
    DesktopOptions options;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    bool running = true;
};

// Runs `fn` on the main thread: at once when called there, otherwise at the loop's next turn.
void on_main_thread(std::function<void()> fn) {
    auto* heap = new std::function<void()>(std::move(fn));
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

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
    auto* body = new std::string(std::move(asset->body));
    GBytes* bytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_content_type(response, asset->mime_type.c_str());
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

// A reply to one message of the page, answerable once from any thread.
Reply make_reply(DesktopState* state, JSCValue* message, WebKitScriptMessageReply* reply) {
    webkit_script_message_reply_ref(reply);
    JSCContext* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)));
    auto answered = std::make_shared<std::once_flag>();
    return [state, context, reply, answered](Answer answer) {
        std::call_once(*answered, [&] {
            on_main_thread([state, context, reply, envelope = answer_envelope(answer)] {
                if (state->running) {
                    JSCValue* value = jsc_value_new_string(context, envelope.c_str());
                    webkit_script_message_reply_return_value(reply, value);
                    g_object_unref(value);
                }
                webkit_script_message_reply_unref(reply);
                g_object_unref(context);
            });
        });
    };
}

// Reads a message of the page: the JSON text {"cmd"|"op": name, "args": {...}}.
std::expected<std::pair<std::string, Json>, std::string> read_message(JSCValue* value,
                                                                      const char* name_key) {
    if (!jsc_value_is_string(value)) return std::unexpected("messaggio non valido");
    char* text = jsc_value_to_string(value);
    auto parsed = parse_json(text);
    g_free(text);
    if (!parsed || !parsed->is_object() || !parsed->contains(name_key) ||
        !(*parsed)[name_key].is_string())
        return std::unexpected("messaggio non valido");
    std::string name = (*parsed)[name_key].get<std::string>();
    Json args = parsed->contains("args") ? (*parsed)["args"] : Json::object();
    if (args.is_null()) args = Json::object();
    if (!args.is_object())
        return std::unexpected("invalid args for command `" + name + "`: expected a JSON object");
    return std::pair{std::move(name), std::move(args)};
}

gboolean on_ipc(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                gpointer data) {
    auto* state = static_cast<DesktopState*>(data);
    Reply answer = make_reply(state, value, reply);
    auto message = read_message(value, "cmd");
    if (!message) {
        answer({false, message.error()});
        return TRUE;
    }
    auto& [name, args] = *message;
    if (!dispatch_command(*state->app, name, args, answer))
        answer({false, command_not_found_message(name)});
    return TRUE;
}

gboolean on_shell(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                  gpointer data) {
    auto* state = static_cast<DesktopState*>(data);
    Reply answer = make_reply(state, value, reply);
    auto message = read_message(value, "op");
    if (!message) {
        answer({false, message.error()});
        return TRUE;
    }
    auto& [op, args] = *message;
    if (op == "test_hooks") {
        answer({true, state->options.test_hooks ? "true" : "false"});
        return TRUE;
    }
    if (op == "close_window") {
        gtk_widget_destroy(state->window);
        answer({true, "null"});
        return TRUE;
    }
    answer(run_common_shell_op(*state->app, op, args));
    return TRUE;
}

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

// With test hooks: poll the page's status until its checks are done, write it, and close.
void start_snapshot_poll(DesktopState* state) {
    g_timeout_add(
        300,
        [](gpointer data) -> gboolean {
            auto* s = static_cast<DesktopState*>(data);
            if (!s->running) return G_SOURCE_REMOVE;
            const char* script = "JSON.stringify(window.__tarvomelinStatus || null)";
            webkit_web_view_evaluate_javascript(
                s->view, script, -1, nullptr, nullptr, nullptr,
                [](GObject* source, GAsyncResult* result, gpointer d) {
                    auto* st = static_cast<DesktopState*>(d);
                    JSCValue* value = webkit_web_view_evaluate_javascript_finish(
                        WEBKIT_WEB_VIEW(source), result, nullptr);
                    if (!value) return;
                    char* text = jsc_value_to_string(value);
                    std::string status = text ? text : "";
                    g_free(text);
                    g_object_unref(value);
                    if (!st->running || status.find("\"unknownCommand\"") == std::string::npos)
                        return;
                    std::string temp = st->options.snapshot_path + ".tmp";
                    std::ofstream(temp, std::ios::binary) << status;
                    std::rename(temp.c_str(), st->options.snapshot_path.c_str());
                    gtk_widget_destroy(st->window);
                },
                s);
            return G_SOURCE_CONTINUE;
        },
        state);
}

}  // namespace

Status run_desktop_front(App& app, const WindowConfig& window, const DesktopOptions& options,
                         const std::function<Status()>& setup) {
    auto* state = new DesktopState{&app, options, nullptr, nullptr, true};  // see DesktopState

    // localStorage and the rest of the page's data persist under the data folder.
    std::string data_dir = (app.paths.data_dir / "webview").string();
    std::string cache_dir = (app.paths.data_dir / "webview-cache").string();
    WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
        "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data_manager);
    g_object_unref(data_manager);
    webkit_web_context_register_uri_scheme(context, "tarvomelin", serve_scheme, state, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "tarvomelin");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "tarvomelin");

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "ipc", nullptr);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "shell", nullptr);
    g_signal_connect(content, "script-message-with-reply-received::ipc", G_CALLBACK(on_ipc), state);
    g_signal_connect(content, "script-message-with-reply-received::shell", G_CALLBACK(on_shell), state);

    state->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                               "user-content-manager", content, nullptr));
    g_object_unref(content);
    g_object_unref(context);

    state->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_set_name(state->window, window.label.c_str());
    gtk_window_set_title(GTK_WINDOW(state->window), window.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(state->window), window.width, window.height);
    gtk_container_add(GTK_CONTAINER(state->window), GTK_WIDGET(state->view));
    g_signal_connect(state->window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { gtk_main_quit(); }),
                     nullptr);
    gtk_widget_show_all(state->window);
    webkit_web_view_load_uri(state->view, "tarvomelin://app/index.html");

    // The page's first requests wait in the main loop until the hook has returned.
    if (Status hooked = setup(); !hooked) return hooked;

    app.emit_event = [state](std::string_view name, const Json& payload) {
        emit_to_page(state, std::string(name), payload);
    };
    if (options.test_hooks && !options.snapshot_path.empty()) start_snapshot_poll(state);
    gtk_main();
    state->running = false;
    app.emit_event = nullptr;
    return {};
}
