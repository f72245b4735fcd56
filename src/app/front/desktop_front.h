// The desktop front: the main window, a GTK window holding a WebKit web view that shows the
// embedded interface under the program's own URI scheme.
//
// Guarantees: (1) every GTK and WebKit call runs on the main thread: replies and events coming
// from other threads are handed over with g_main_context_invoke; (2) no worker ever waits on
// the main loop; (3) synchronous commands run on the main thread, one at a time; (4) whatever
// closes the window (its button, the menu, the page, SIGTERM, SIGINT, SIGHUP) lets the page send
// the saves it holds back first, waiting at most two seconds (desktop_close.cpp).
#pragma once

#include <functional>
#include <span>
#include <string>

#include "app/front/assets.h"
#include "core/app_error.h"

struct App;

struct WindowConfig {
    std::string label = "main";
    std::string title = "Tarvomelin";
    int width = 1200;
    int height = 800;
};

struct DesktopOptions {
    std::span<const EmbeddedAsset> assets;
    bool test_hooks = false;
    std::string snapshot_path;  // with test hooks: where the page's status is written, then exit
    bool test_control = false;  // with test hooks: commands read from standard input (see below)
};

// The test control channel reads one command per line from standard input, "<n> <command> <arg>",
// and answers each on standard output as "@@<n> <json>": `menu` (the menu bar as data), `click
// <id>` (activates a menu entry), `lingua <code>` (rebuilds the menu in that language), `eval
// <script>` (the script's JSON value in the page), `dialogs` (the native dialogs open now),
// `geometry <id>` (screen rectangle of a menu title or entry, for real clicks), `window` (the
// window's rectangle), `screenshot <png path>` (the whole screen) and `quit`.
//
// Opens the window (GTK must be initialised already), starts loading the page, runs `setup`
// (the setup hook) before any request of the page is handled, then runs the main loop until
// the window is closed. Returns the hook's error, if any, without running the loop.
Status run_desktop_front(App& app, const WindowConfig& window, const DesktopOptions& options,
                         const std::function<Status()>& setup);
