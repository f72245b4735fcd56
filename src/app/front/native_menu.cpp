/*
 * Builds a GTK menu bar whose items carry their own identity, and reads that bar back as data or
 * drives it by identifier. `build_menu_bar` lays out the menus through the append helpers, which
 * attach an identifier or standard name and the handlers pointer to each item as object data. When
 * an item is activated, a static callback fetches that data and calls the matching handler.
 * Searching, describing and activating use the same data, so the widgets are the only state and no
 * separate table of items has to be kept in step.
 */
#include "app/front/native_menu.h"

#include <string>

#include "i18n/i18n.h"

namespace {

// These keys are shared by the code that attaches the data and the code that reads it. An item has
// either an identifier or a standard name; separators have neither.
constexpr const char* kIdKey = "tarvomelin-id";
constexpr const char* kStandardKey = "tarvomelin-standard";
constexpr const char* kHandlersKey = "tarvomelin-handlers";

struct Standard {
    StandardAction action;
    const char* name;
    const char* context;  // GTK's translation context, null for none
    const char* label;    // GTK's own text, translated from the "gtk30" domain
};

// Each `StandardAction` needs a row here. `standard` falls back to the first row, so an action
// added without one would show Undo's label and name while still reporting its own value.
constexpr Standard kStandards[] = {
    {StandardAction::Undo, "undo", "Stock label", "_Undo"},
    {StandardAction::Redo, "redo", "Stock label", "_Redo"},
    {StandardAction::Cut, "cut", "Stock label", "Cu_t"},
    {StandardAction::Copy, "copy", "Stock label", "_Copy"},
    {StandardAction::Paste, "paste", "Stock label", "_Paste"},
    {StandardAction::SelectAll, "select-all", "Stock label", "Select _All"},
    {StandardAction::Minimize, "minimize", nullptr, "Minimize"},
    {StandardAction::ToggleFullScreen, "fullscreen", "Stock label", "_Fullscreen"},
    {StandardAction::CloseWindow, "close-window", "Stock label", "_Close"},
    {StandardAction::Quit, "quit", "Stock label", "_Quit"},
};

const Standard& standard(StandardAction action) {
    for (const Standard& s : kStandards)
        if (s.action == action) return s;
    return kStandards[0];
}

// Gives null for items that never received the pointer, such as the menu titles; the callbacks
// test for that.
const MenuHandlers* handlers_of(GtkWidget* item) {
    return static_cast<const MenuHandlers*>(g_object_get_data(G_OBJECT(item), kHandlersKey));
}

void on_entry_activate(GtkMenuItem* item, gpointer) {
    const MenuHandlers* handlers = handlers_of(GTK_WIDGET(item));
    const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kIdKey));
    // The handler gets a view of the string owned by the item, so it must copy the identifier to
    // keep it. An empty `on_entry` makes the activation do nothing, whereas calling it would
    // throw.
    if (handlers && handlers->on_entry && id) handlers->on_entry(id);
}

void on_standard_activate(GtkMenuItem* item, gpointer data) {
    const MenuHandlers* handlers = handlers_of(GTK_WIDGET(item));
    // The pointer is the enum's number itself, packed by `append_standard`; it must not be
    // dereferenced or freed.
    auto action = static_cast<StandardAction>(GPOINTER_TO_INT(data));
    if (handlers && handlers->on_standard) handlers->on_standard(action);
}

void append_separator(GtkWidget* menu) {
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
}

GtkWidget* append_entry(GtkWidget* menu, const MenuHandlers* handlers, const char* id,
                        std::string_view label) {
    // A string_view need not end in NUL, and GTK reads C strings, hence the copy.
    std::string text(label);
    GtkWidget* item = gtk_menu_item_new_with_label(text.c_str());
    // The item owns this duplicate and frees it with itself, so `id` need not outlive the call.
    g_object_set_data_full(G_OBJECT(item), kIdKey, g_strdup(id), g_free);
    // Stored without a destroy function: the item borrows the handlers. The cast only fits the
    // untyped API, and `handlers_of` reads the pointer back as const.
    g_object_set_data(G_OBJECT(item), kHandlersKey, const_cast<MenuHandlers*>(handlers));
    g_signal_connect(item, "activate", G_CALLBACK(on_entry_activate), nullptr);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    return item;
}

void append_standard(GtkWidget* menu, const MenuHandlers* handlers, StandardAction action) {
    const Standard& s = standard(action);
    // The lookup key must match GTK's catalogue exactly, context and underscore included; when no
    // translation is found, gettext returns the English label itself.
    const char* label =
        s.context ? g_dpgettext2("gtk30", s.context, s.label) : g_dgettext("gtk30", s.label);
    GtkWidget* item = gtk_menu_item_new_with_mnemonic(label);
    // The name is a literal from `kStandards`, which lives as long as the program, so it needs
    // neither copy nor destroy function.
    g_object_set_data(G_OBJECT(item), kStandardKey, const_cast<char*>(s.name));
    g_object_set_data(G_OBJECT(item), kHandlersKey, const_cast<MenuHandlers*>(handlers));
    g_signal_connect(item, "activate", G_CALLBACK(on_standard_activate),
                     GINT_TO_POINTER(static_cast<int>(action)));
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
}

GtkWidget* append_submenu(GtkWidget* bar, int position, std::string_view title) {
    std::string text(title);
    GtkWidget* top = gtk_menu_item_new_with_label(text.c_str());
    // The title gets an identifier such as "menu-2", so `find_menu_widget` can find it. It gets no
    // handlers and no callback, and the number comes from the caller, so it must follow the layout
    // order.
    std::string id = "menu-" + std::to_string(position);
    g_object_set_data_full(G_OBJECT(top), kIdKey, g_strdup(id.c_str()), g_free);
    GtkWidget* menu = gtk_menu_new();
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), menu);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
    return menu;
}

// The label of an item, without the mnemonic's underscore.
std::string plain_label(GtkWidget* item) {
    const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(item));
    std::string out;
    // Entries made with a plain label do not use mnemonics, so their underscores are kept.
    bool underscore = gtk_menu_item_get_use_underline(GTK_MENU_ITEM(item));
    for (const char* p = label ? label : ""; *p; ++p) {
        if (underscore && *p == '_') {
            // A doubled underscore stands for a real one: "Cu_t" gives "Cut" and "a__b" gives
            // "a_b".
            if (p[1] == '_') out += *++p;
            continue;
        }
        out += *p;
    }
    return out;
}

std::string accelerator_of(GtkWidget* item) {
    // The list is ours to free, but the closures in it are not. With several accelerators, the
    // text of the last one found remains; with none, it is empty.
    GList* closures = gtk_widget_list_accel_closures(item);
    std::string text;
    for (GList* l = closures; l; l = l->next) {
        auto* closure = static_cast<GClosure*>(l->data);
        GtkAccelGroup* group = gtk_accel_group_from_accel_closure(closure);
        if (!group) continue;
        // Looks for the key whose closure is this very one, by comparing pointers.
        GtkAccelKey* key = gtk_accel_group_find(
            group, [](GtkAccelKey*, GClosure* c, gpointer data) -> gboolean { return c == data; },
            closure);
        if (key) {
            gchar* name = gtk_accelerator_name(key->accel_key, key->accel_mods);
            text = name;
            g_free(name);
        }
    }
    g_list_free(closures);
    return text;
}

// Calls `visit` on every item of the bar, titles included, until it returns true.
template <class Visit>
GtkWidget* find_item(GtkWidget* bar, Visit visit) {
    GList* tops = gtk_container_get_children(GTK_CONTAINER(bar));
    GtkWidget* found = nullptr;
    // The inner break leaves only the items loop; testing `found` here stops the outer one, after
    // the inner list has been freed.
    for (GList* t = tops; t && !found; t = t->next) {
        auto* top = GTK_WIDGET(t->data);
        if (visit(top)) {
            found = top;
            break;
        }
        GtkWidget* menu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(top));
        GList* items = menu ? gtk_container_get_children(GTK_CONTAINER(menu)) : nullptr;
        for (GList* i = items; i; i = i->next) {
            if (visit(GTK_WIDGET(i->data))) {
                found = GTK_WIDGET(i->data);
                break;
            }
        }
        g_list_free(items);
    }
    g_list_free(tops);
    return found;
}

bool has_id(GtkWidget* item, std::string_view id) {
    const char* own = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kIdKey));
    const char* std_name =
        static_cast<const char*>(g_object_get_data(G_OBJECT(item), kStandardKey));
    // Identifiers and standard names are searched together and the first match in bar order wins,
    // so a new entry must not reuse a name such as "copy" or "quit".
    return (own && id == own) || (std_name && id == std_name);
}

}  // namespace

GtkWidget* build_menu_bar(Lingua lingua, GtkAccelGroup* accelerators,
                          const MenuHandlers* handlers) {
    auto label = [lingua](std::string_view key) { return translate(lingua, key); };
    // The new bar has a floating reference, as GTK widgets do, which the container it is added to
    // takes over.
    GtkWidget* bar = gtk_menu_bar_new();

    // 1. The program's menu. Services, Hide, Hide Others and Show All belong to other desktops
    // and have no place here.
    GtkWidget* app = append_submenu(bar, 1, "Tarvomelin");
    append_entry(app, handlers, "info", label("menu.app.info"));
    append_separator(app);
    GtkWidget* preferenze = append_entry(app, handlers, "preferenze", label("menu.app.preferenze"));
    // The key emits the item's "activate" signal, so Ctrl+comma takes the same path as a click and
    // reports "preferenze". The visible flag shows the shortcut beside the label.
    gtk_widget_add_accelerator(preferenze, "activate", accelerators, GDK_KEY_comma,
                               GDK_CONTROL_MASK, GTK_ACCEL_VISIBLE);
    append_separator(app);
    append_standard(app, handlers, StandardAction::Quit);

    // 2. Edit: WebKit's own editing commands, without accelerators of ours.
    GtkWidget* edit = append_submenu(bar, 2, label("menu.modifica"));
    append_standard(edit, handlers, StandardAction::Undo);
    append_standard(edit, handlers, StandardAction::Redo);
    append_separator(edit);
    append_standard(edit, handlers, StandardAction::Cut);
    append_standard(edit, handlers, StandardAction::Copy);
    append_standard(edit, handlers, StandardAction::Paste);
    append_standard(edit, handlers, StandardAction::SelectAll);

    // 3. Window.
    GtkWidget* window = append_submenu(bar, 3, label("menu.finestra"));
    append_standard(window, handlers, StandardAction::Minimize);
    append_standard(window, handlers, StandardAction::ToggleFullScreen);
    append_separator(window);
    append_standard(window, handlers, StandardAction::CloseWindow);

    // 4. Help.
    GtkWidget* help = append_submenu(bar, 4, label("menu.aiuto"));
    append_entry(help, handlers, "manuale", label("menu.aiuto.manuale"));
    append_entry(help, handlers, "guida-ruolo", label("menu.aiuto.guida"));
    append_entry(help, handlers, "conformita", label("menu.aiuto.conformita"));
    append_separator(help);
    append_entry(help, handlers, "novita", label("menu.aiuto.novita"));
    append_separator(help);
    append_entry(help, handlers, "aggiornamenti", label("menu.aiuto.aggiornamenti"));
    return bar;
}

Json describe_menu_bar(GtkWidget* bar) {
    Json menus = Json::array();
    GList* tops = gtk_container_get_children(GTK_CONTAINER(bar));
    for (GList* t = tops; t; t = t->next) {
        auto* top = GTK_WIDGET(t->data);
        Json items = Json::array();
        GtkWidget* menu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(top));
        GList* children = menu ? gtk_container_get_children(GTK_CONTAINER(menu)) : nullptr;
        for (GList* i = children; i; i = i->next) {
            auto* item = GTK_WIDGET(i->data);
            // Tested first, because a separator is a menu item too and would otherwise be listed
            // as an entry with an empty label.
            if (GTK_IS_SEPARATOR_MENU_ITEM(item)) {
                items.push_back(Json{{"separator", true}});
                continue;
            }
            Json entry = Json::object();
            if (auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kIdKey)))
                entry["id"] = id;
            if (auto* s = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kStandardKey)))
                entry["standard"] = s;
            entry["label"] = plain_label(item);
            // The key is left out, not set to "", when the item has no accelerator.
            if (std::string accel = accelerator_of(item); !accel.empty()) entry["accel"] = accel;
            // The item's own flag, whatever the state of the widgets that contain it.
            entry["enabled"] = static_cast<bool>(gtk_widget_get_sensitive(item));
            items.push_back(std::move(entry));
        }
        g_list_free(children);
        // Titles go through `plain_label` too, and a title without a submenu would give an empty
        // `items` array.
        menus.push_back(Json{{"title", plain_label(top)}, {"items", std::move(items)}});
    }
    g_list_free(tops);
    return menus;
}

GtkWidget* find_menu_widget(GtkWidget* bar, std::string_view id) {
    return find_item(bar, [id](GtkWidget* item) { return has_id(item, id); });
}

bool activate_menu_entry(GtkWidget* bar, std::string_view id) {
    GtkWidget* item = find_menu_widget(bar, id);
    // Titles can be found by identifier, but they only open a submenu, so "menu-1" gives false
    // just like an unknown name.
    if (!item || gtk_menu_item_get_submenu(GTK_MENU_ITEM(item))) return false;
    // Emits "activate", so the handler has already run when this function returns true.
    gtk_menu_item_activate(GTK_MENU_ITEM(item));
    return true;
}
