// The window's native menu bar: four menus, labels in the interface language, and the one
// accelerator Ctrl+comma.
//
// Owns: the menu's layout and the widgets of one menu bar.
// Guarantees: (1) only the `preferenze` entry has an accelerator: the edit keys stay with the web
// view; (2) the program's entries carry their identifier ("info", "manuale", …) and report it
// through `on_entry`; the standard entries (edit, window, quit) report their action through
// `on_standard` and carry GTK's own labels, in the desktop's language; (3) the title of the first
// menu is "Tarvomelin" in every language; (4) GTK calls only, on the main thread.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <string_view>

#include "core/json.h"
#include "i18n/lingua.h"

enum class StandardAction {
    Undo,
    Redo,
    Cut,
    Copy,
    Paste,
    SelectAll,
    Minimize,
    ToggleFullScreen,
    CloseWindow,
    Quit
};

struct MenuHandlers {
    std::function<void(std::string_view id)> on_entry;
    std::function<void(StandardAction)> on_standard;
};

// Builds the menu bar in `lingua`. `handlers` must outlive the widgets; `accelerators` is the
// window's accelerator group.
GtkWidget* build_menu_bar(Lingua lingua, GtkAccelGroup* accelerators, const MenuHandlers* handlers);

// The bar as data, for the test hooks: [{title, items: [{id|standard, label, accel?} |
// {separator: true}]}].
Json describe_menu_bar(GtkWidget* bar);

// Activates the entry whose identifier (or standard action name: "copy", "quit", …) is `id`, as a
// click would. False when there is none.
bool activate_menu_entry(GtkWidget* bar, std::string_view id);

// The menu-bar title or entry with that identifier (the titles are "menu-1" … "menu-4"), or null.
GtkWidget* find_menu_widget(GtkWidget* bar, std::string_view id);
