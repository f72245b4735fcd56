// The desktop front's test hooks, enabled only with TARVOMELIN_TEST_HOOKS=1: the page's status
// snapshot, and the control channel on standard input (see desktop_front.h).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "app/front/desktop_dialogs.h"
#include "app/front/desktop_state.h"
#include "app/front/native_menu.h"
#include "i18n/lingua.h"
#include "ipc/app.h"

namespace {

// Repeats the request's number, so "7 window" is answered with "@@7 ...": evaluations finish later
// and can be overtaken by other answers. std::endl flushes, so a reader on a pipe sees the line at
// once.
void write_reply(const std::string& seq, const Json& value) {
    std::cout << "@@" << seq << ' ' << write_json(value) << std::endl;
}

// Gives a widget's rectangle in screen coordinates, or null when it is not on screen. The position
// is the widget's place inside its toplevel plus the toplevel's origin: 20 within a window at 100
// gives 120.
Json rectangle_of(GtkWidget* widget) {
    if (!widget || !gtk_widget_get_mapped(widget)) return nullptr;
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    int x = 0, y = 0, ox = 0, oy = 0;
    if (!gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y)) return nullptr;
    gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
    GtkAllocation a;
    gtk_widget_get_allocation(widget, &a);
    return Json{{"x", ox + x}, {"y", oy + y}, {"w", a.width}, {"h", a.height}};
}

// The whole screen, so that open menus and dialogs (windows of their own) are in the picture.
Json screenshot(const std::string& path) {
    GdkWindow* window = gdk_get_default_root_window();
    int w = gdk_window_get_width(window), h = gdk_window_get_height(window);
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(window, 0, 0, w, h);
    if (!pixbuf) return Json{{"ok", false}};
    // A failed save still reports the size, with "ok" false; a screen that could not be read gives
    // "ok" alone.
    gboolean saved = gdk_pixbuf_save(pixbuf, path.c_str(), "png", nullptr, nullptr);
    g_object_unref(pixbuf);
    return Json{{"ok", static_cast<bool>(saved)}, {"w", w}, {"h", h}};
}

// Evaluates a script in the page and answers from the callback, so the control channel goes on
// reading meanwhile.
void eval_in_page(DesktopState* state, const std::string& seq, const std::string& script) {
    struct Pending {
        std::string seq;
    };
    std::string wrapped = "JSON.stringify((() => { return (" + script + "); })() ?? null)";
    webkit_web_view_evaluate_javascript(
        state->view, wrapped.c_str(), static_cast<gssize>(wrapped.size()), nullptr, nullptr,
        nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            // Takes over the allocation made below, so it is freed on both the error and the
            // normal path.
            std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
            GError* error = nullptr;
            JSCValue* value =
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
            if (!value) {
                write_reply(pending->seq, Json{{"error", error ? error->message : "?"}});
                if (error) g_error_free(error);
                return;
            }
            char* text = jsc_value_to_string(value);
            auto parsed = parse_json(text ? text : "null");
            g_free(text);
            g_object_unref(value);
            write_reply(pending->seq, Json{{"value", parsed ? *parsed : Json(nullptr)}});
        },
        new Pending{seq});
}

// Splits at the first two spaces only: "7 eval a b" gives number 7, command "eval" and argument "a
// b".
void run_control(DesktopState* state, const std::string& line) {
    std::size_t sp1 = line.find(' ');
    std::string seq = line.substr(0, sp1);
    std::string rest = sp1 == std::string::npos ? "" : line.substr(sp1 + 1);
    std::size_t sp2 = rest.find(' ');
    std::string command = rest.substr(0, sp2);
    std::string arg = sp2 == std::string::npos ? "" : rest.substr(sp2 + 1);

    if (command == "menu") {
        write_reply(seq, Json{{"menus", state->menu_bar ? describe_menu_bar(state->menu_bar)
                                                        : Json::array()}});
    } else if (command == "click") {
        bool done = state->menu_bar && activate_menu_entry(state->menu_bar, arg);
        write_reply(seq, Json{{"ok", done}});
    } else if (command == "lingua") {
        // This runs on the main thread, so "ok" tells whether the menu was really rebuilt; with no
        // install function set it is true.
        Status built =
            state->app->install_menu ? state->app->install_menu(parse_lingua(arg)) : Status{};
        write_reply(seq, Json{{"ok", built.has_value()}});
    } else if (command == "eval") {
        eval_in_page(state, seq, arg);
    } else if (command == "dialogs") {
        write_reply(seq, Json{{"dialogs", describe_open_dialogs()}});
    } else if (command == "geometry") {
        write_reply(seq, Json{{"rect", state->menu_bar
                                           ? rectangle_of(find_menu_widget(state->menu_bar, arg))
                                           : Json(nullptr)}});
    } else if (command == "window") {
        write_reply(seq, Json{{"rect", rectangle_of(state->window)}});
    } else if (command == "screenshot") {
        write_reply(seq, screenshot(arg));
    } else if (command == "quit") {
        // Answered before the loop is stopped. Destroying the window directly raises no delete
        // event, so this way out does not wait for the page's saves.
        write_reply(seq, Json{{"ok", true}});
        gtk_widget_destroy(state->window);
    } else {
        write_reply(seq, Json{{"error", "comando sconosciuto: " + command}});
    }
}

}  // namespace

void start_test_control(DesktopState* state) {
    GIOChannel* channel = g_io_channel_unix_new(0);
    // No encoding means raw bytes, so a line that is not valid UTF-8 is still read.
    g_io_channel_set_encoding(channel, nullptr, nullptr);
    // The watch belongs to the main loop, so commands run on the main thread. It holds its own
    // reference to the channel, which is why ours is dropped at the end.
    g_io_add_watch(
        channel, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP),
        [](GIOChannel* source, GIOCondition, gpointer data) -> gboolean {
            auto* s = static_cast<DesktopState*>(data);
            gchar* line = nullptr;
            gsize length = 0;
            GIOStatus status = g_io_channel_read_line(source, &line, &length, nullptr, nullptr);
            if (status == G_IO_STATUS_NORMAL && line) {
                std::string text(line, length);
                g_free(line);
                // Strips either line ending: "3 menu\r\n" becomes "3 menu".
                while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                    text.pop_back();
                if (s->running && !text.empty()) run_control(s, text);
                return G_SOURCE_CONTINUE;
            }
            g_free(line);
            // End of input or a read error removes the watch; the window stays open.
            return status == G_IO_STATUS_AGAIN ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
        },
        state);
    g_io_channel_unref(channel);
}

// Polls the page's status until its checks are done, writes it, and closes the window.
void start_snapshot_poll(DesktopState* state) {
    g_timeout_add(
        300,
        [](gpointer data) -> gboolean {
            auto* s = static_cast<DesktopState*>(data);
            if (!s->running) return G_SOURCE_REMOVE;
            // Until the page has set its status this gives the text "null", which fails the test
            // below.
            const char* script = "JSON.stringify(window.__tarvomelinStatus || null)";
            webkit_web_view_evaluate_javascript(
                s->view, script, -1, nullptr, nullptr, nullptr,
                [](GObject* source, GAsyncResult* result, gpointer d) {
                    auto* st = static_cast<DesktopState*>(d);
                    JSCValue* value = webkit_web_view_evaluate_javascript_finish(
                        WEBKIT_WEB_VIEW(source), result, nullptr);
                    // A failed evaluation is passed over; the next tick tries again.
                    if (!value) return;
                    char* text = jsc_value_to_string(value);
                    std::string status = text ? text : "";
                    g_free(text);
                    g_object_unref(value);
                    // The status counts as complete once its text contains this key. The running
                    // test stops a late result from touching a destroyed window.
                    if (!st->running || status.find("\"unknownCommand\"") == std::string::npos)
                        return;
                    std::string temp = st->options.snapshot_path + ".tmp";
                    // The temporary stream closes at the end of the statement, so the text is
                    // written out before the rename, and a reader waiting for the final name does
                    // not find a half-written file.
                    std::ofstream(temp, std::ios::binary) << status;
                    std::rename(temp.c_str(), st->options.snapshot_path.c_str());
                    gtk_widget_destroy(st->window);
                },
                s);
            // The evaluation is still under way here, so polling goes on until a tick finds the
            // loop ended.
            return G_SOURCE_CONTINUE;
        },
        state);
}
