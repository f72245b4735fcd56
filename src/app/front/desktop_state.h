// What the desktop front's GTK callbacks share (internal to the desktop front).
//
// Lives until the process ends: callbacks handed to the main context after the loop has stopped
// never run, and must not find freed memory if they do.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <thread>

#include "app/front/desktop_front.h"
#include "app/front/native_menu.h"
#include "app/memoria.h"
#include "core/app_error.h"
#include "i18n/lingua.h"

struct DesktopState {
    App* app = nullptr;
    DesktopOptions options;
    std::thread::id main_thread;
    GtkWidget* window = nullptr;
    GtkWidget* layout = nullptr;    // vertical box: the menu bar, then the web view
    GtkWidget* menu_bar = nullptr;  // the installed menu bar, replaced on a language change
    GtkAccelGroup* accelerators = nullptr;
    WebKitWebView* view = nullptr;
    MenuHandlers menu_handlers;
    RestituzioneMemoria memoria;  // the answers' free heap given back, on a thread of its own
    bool fullscreen = false;
    bool running = true;
    // Closing: asked, the page saving what it holds back, then the window destroyed.
    enum class Closing { No, Saving, Done } closing = Closing::No;
    guint close_timer = 0;  // the limit of the page's saves, while it runs
};

// Runs `fn` on the main thread: at once when called there, otherwise at the loop's next turn.
void on_main_thread(std::function<void()> fn);

// Builds the menu bar in `lingua` and puts it in place of the current one (main thread only).
Status install_menu_bar(DesktopState& state, Lingua lingua);

// Closing the window: the close button, the menu and the page's own request (all a delete event)
// and the termination signals let the page send the saves it holds back first, then destroy the
// window (see desktop_close.cpp). `request_close` starts that, once (main thread only).
void watch_close_requests(DesktopState* state);
void request_close(DesktopState* state);

// Test hooks: the status snapshot of the page, and the line-based control channel on standard
// input (see desktop_test_hooks.cpp).
void start_snapshot_poll(DesktopState* state);
void start_test_control(DesktopState* state);
