// The page's shell services (program version, dialogs, opener, window), reached through a
// bridge of their own so that the command table holds only the program's commands.
#pragma once

#include <string_view>

#include "ipc/dispatch.h"
#include "ipc/json.h"

struct App;

// The services that are the same in both fronts. Unknown operations are refused by name.
Answer run_common_shell_op(App& app, std::string_view op, const Json& args);

// Wraps an answer in the envelope both fronts send: {"ok": <result>} or {"err": "<message>"}.
std::string answer_envelope(const Answer& answer);
