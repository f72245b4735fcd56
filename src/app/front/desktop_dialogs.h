// The window's native dialogs: file choosers, message boxes, and the page's alert and confirm.
//
// Guarantees: (1) every dialog is modal to the main window and shown without a nested main loop:
// the answer is given from the dialog's response, once; (2) a dialog closed any way other than
// its accept or OK/Yes button answers "cancelled" (null, or false); (3) GTK calls only, on the
// main thread.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "ipc/dispatch.h"
#include "core/json.h"
#include "files/cartelle_protette.h"

enum class FileDialogKind { Open, Save };

// Shows a file chooser with the options of the shell's "open_dialog"/"save_dialog" (title,
// filters, multiple, directory, defaultPath). `documents` is where a bare file name is proposed.
// `done` receives a path, a list of paths or null; a malformed option is answered at once. A save
// dialog never starts inside one of `protette` (it starts in `documents` instead), and a file
// chosen inside one is answered with the refusal of `rifiuto_destinazione`, key and folder.
void show_file_dialog(GtkWindow* parent, FileDialogKind kind, const Json& args,
                      const std::filesystem::path& documents,
                      const std::vector<CartellaProtetta>& protette,
                      std::function<void(Answer)> done);

// Shows a message box with the options of the shell's "message"; `done` receives true or false.
void show_message_box(GtkWindow* parent, const Json& args, std::function<void(Answer)> done);

// The web view's "script-dialog" handler: alert and confirm become native boxes; the other
// kinds (prompt, leaving the page) keep WebKit's own. `data` is the main window.
gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer data);

// The dialogs open now, for the test hooks: [{kind: "message"|"file", title, text?, action?,
// multiple?, filters?, folder?, name?, typed?, xid}]; `typed` is the text of the entry that holds
// the keyboard, when one does.
Json describe_open_dialogs();
