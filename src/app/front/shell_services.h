// The page's shell services (program version, dialogs, opening files and addresses, the window),
// reached through a bridge of their own so that the command table holds only the program's
// commands.
//
// Contract. The page sends an operation name and a JSON object of arguments; both fronts answer
// with the envelope {"ok": value} or {"err": "message"}. Paths are absolute paths on this
// machine. Operations and their answers:
//
//   version        {}                                   -> "1.1.3"
//   open_dialog    {title?, filters?: [{name, extensions: ["pdf", …]}], multiple?, directory?,
//                   defaultPath?}                       -> a path, a list of paths (multiple), or
//                                                          null when cancelled
//   save_dialog    {title?, filters?, defaultPath?}     -> a path, or null when cancelled
//   message        {title?, message, kind?: "info"|"warning"|"error",
//                   buttons?: "ok"|"okcancel"|"yesno"}  -> true for OK/Yes, false otherwise
//   open_url       {url}                                -> null; only http, https, mailto, tel
//   open_path      {path}                               -> null; a file or a folder, opened with
//                                                          the default application
//   reveal         {path}                               -> null; the file shown in its folder
//   close_window   {}                                   -> null; the window closes
//
// In the browser front the page draws the dialogs itself and opens addresses itself: open_dialog,
// save_dialog, message, open_url and close_window answer {"browser": true} (open_url only after
// checking the address), and one more operation serves the page's own file dialogs:
//
//   list_dir       {path?, hidden?}                     -> {path, parent, entries: [{name, dir}],
//                                                          truncated}
//
// `path` missing or empty lists the Documents folder; the answer's `path` is the folder as
// resolved (links followed), `parent` is null at the root, entries are folders first, then by
// name, without names starting with "." unless `hidden` is true, at most 10,000 of them
// (`truncated` tells when more were left out). open_path and reveal run on this machine in
// both fronts: the browser front serves one local user, behind its token.
#pragma once

#include <string_view>

#include "ipc/dispatch.h"
#include "core/json.h"

struct App;

// The services that are the same in both fronts: version, open_url, open_path, reveal. Opening
// may wait briefly on the system (the session bus), so the window calls this off its main
// thread. Unknown operations are refused by name.
Answer run_common_shell_op(App& app, std::string_view op, const Json& args);

// The browser front's services: its own answers (above), then the common ones.
Answer run_browser_shell_op(App& app, std::string_view op, const Json& args);

// The listing behind list_dir.
Answer list_dir(App& app, const Json& args);

// Reads an optional text argument: none when missing or null; an error message when present
// with another type.
std::expected<std::optional<std::string>, std::string> shell_opt_text(const Json& args,
                                                                      const char* key);

// Wraps an answer in the envelope both fronts send: {"ok": <result>} or {"err": "<message>"},
// the latter with "chiave" and "argomenti" when the refusal has a dictionary key.
std::string answer_envelope(const Answer& answer);
