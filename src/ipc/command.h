// What a command body is written against: the request it receives and the work it hands back.
//
// Owns: `CommandContext`, `AsyncWork` and the two signatures of command bodies.
// Guarantees: a body sees its arguments only through `CommandContext` (read with the readers of
// ipc/args.h) and answers a `JsonOut` or an `AppError`; it never answers the page itself.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/app_error.h"
#include "core/json.h"

struct App;

// One request as a command body sees it. The argument readers of ipc/args.h read `args`.
struct CommandContext {
    App& app;
    std::string_view command;
    // The request's arguments, owned by the dispatch: a reader may move a long text out of them
    // instead of copying it, so a key is read once.
    Json& args;
    // Set by an argument reader that refused the call: the shell's message, which replaces the
    // body's error in the answer (the refusal is the shell's, not an `AppError` of the body).
    std::string args_error;
};

// The blocking work of an asynchronous command, run on the pool. `interrupted` is the text that
// names the work when it cannot complete ("copia interrotta: "); the cause follows it.
struct AsyncWork {
    std::string interrupted;
    std::function<Result<JsonOut>()> work;
};

using SyncCommand = Result<JsonOut> (*)(CommandContext&);
using AsyncCommand = Result<AsyncWork> (*)(CommandContext&);
