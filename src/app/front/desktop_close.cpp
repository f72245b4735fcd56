// Closing the window without losing what was typed. Whatever asks the window to close (its close
// button or Alt+F4 through the window manager, the menu, the page, a termination signal at the
// end of the session) first asks the page to send every save it holds back and waits for the
// answers, at most kSaveWaitMs, and only then destroys the window, which ends the main loop.
//
// A second termination signal while the page saves closes at once: whoever sends it does not
// want to wait.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <webkit2/webkit2.h>

#include "app/front/desktop_state.h"

namespace {

// Enough for a save of a long report with its pictures; a page that does not answer by then
// (hung, or gone) keeps the window no longer.
constexpr guint kSaveWaitMs = 2000;

// The page's own entry point, set by its registry of held-back saves; absent while the page
// loads, in which case nothing is held back yet.
constexpr const char* kFlushScript =
    "const salva = window.__tarvomelinSalvaTutto;"
    "if (typeof salva === 'function') await salva();"
    "return true;";

void finish_close(DesktopState* state) {
    if (state->closing == DesktopState::Closing::Done) return;
    state->closing = DesktopState::Closing::Done;
    if (state->close_timer != 0) {
        g_source_remove(state->close_timer);
        state->close_timer = 0;
    }
    gtk_widget_destroy(state->window);
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* state = static_cast<DesktopState*>(data);
    if (state->closing == DesktopState::Closing::Done) return FALSE;
    request_close(state);
    return TRUE;  // the window stays until the page has saved
}

gboolean on_termination(gpointer data) {
    auto* state = static_cast<DesktopState*>(data);
    if (state->closing == DesktopState::Closing::Saving) {
        finish_close(state);
    } else {
        request_close(state);
    }
    return G_SOURCE_CONTINUE;
}

}  // namespace

void request_close(DesktopState* state) {
    if (!state->running || state->closing != DesktopState::Closing::No) return;
    state->closing = DesktopState::Closing::Saving;
    state->close_timer = g_timeout_add(
        kSaveWaitMs,
        [](gpointer data) -> gboolean {
            auto* s = static_cast<DesktopState*>(data);
            s->close_timer = 0;
            finish_close(s);
            return G_SOURCE_REMOVE;
        },
        state);
    webkit_web_view_call_async_javascript_function(
        state->view, kFlushScript, -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            // A failed call (the page gone, or broken) has nothing more to save either.
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
                WEBKIT_WEB_VIEW(source), result, &error);
            if (value) g_object_unref(value);
            if (error) g_error_free(error);
            finish_close(static_cast<DesktopState*>(data));
        },
        state);
}

void watch_close_requests(DesktopState* state) {
    g_signal_connect(state->window, "delete-event", G_CALLBACK(on_delete), state);
    // However the window goes (a test hook destroys it at once), nothing is left to close later.
    g_signal_connect(state->window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                         auto* s = static_cast<DesktopState*>(data);
                         s->closing = DesktopState::Closing::Done;
                         if (s->close_timer != 0) g_source_remove(s->close_timer);
                         s->close_timer = 0;
                     }),
                     state);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal, on_termination, state);
}
