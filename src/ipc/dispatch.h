// Command dispatch: from a name and a JSON object of arguments to one answer.
//
// Owns: the command table and the wrappers' common steps.
// Guarantees: (1) a name is matched byte for byte and in full, never trimmed or case-folded;
// (2) every dispatched request is answered exactly once, through its `Reply`; (3) an argument
// that is missing, null or of the wrong type refuses the call before the body runs, naming the
// first bad key and the command; (4) a body's `AppError` reaches the page as `map_app_error`;
// a record that a body looked for and the database did not have (its "Query returned no rows")
// is the not-found of the id the request named ("risorsa non trovata: record <id>", the id cut
// to 200 bytes; of several, the one whose record is missing, named by its kind, "progetto <id>";
// "risorsa non trovata: record" when that is not known), never the library's words.
//
// Synchronous commands run on the calling thread: the fronts call `dispatch_command` from one
// thread only (the GTK main thread, or the browser front's command thread), so they never
// overlap. Asynchronous commands decode their arguments there and hand their work to the pool.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/app_error.h"
#include "core/json.h"
#include "ipc/command.h"

// What the page receives: on success `body` is the result's JSON text; otherwise `body` is the
// message with which the page's promise is rejected (plain text, not JSON), and a refusal the
// interface can word itself also carries its dictionary key and the key's arguments.
struct Answer {
    bool ok = false;
    std::string body;
    std::string chiave;
    std::vector<std::string> argomenti;

    Answer() = default;
    Answer(bool ok_, std::string body_) : ok(ok_), body(std::move(body_)) {}
};

// The answer of a failed command: `map_app_error`'s message, with the dictionary key and the
// arguments of a refusal the interface knows (`rifiuto_noto`).
Answer answer_of_error(AppError error);
using Reply = std::function<void(Answer)>;

struct CommandSpec {
    std::string_view name;
    SyncCommand sync = nullptr;  // exactly one of the two is set
    AsyncCommand async = nullptr;
};

// The program's table, sorted by name, compiled in.
std::span<const CommandSpec> command_table();

// Runs the named command of the program's table. False when no command has that name; the
// request is then unanswered and the caller answers it with `command_not_found_message`.
bool dispatch_command(App& app, std::string_view name, Json args, const Reply& reply);

// The same over any table sorted by name (the tests bring their own).
bool dispatch_in(std::span<const CommandSpec> table, App& app, std::string_view name, Json args,
                 const Reply& reply);

// The one text for an unknown command, the same in both fronts.
std::string command_not_found_message(std::string_view name);

// Parses the JSON text of a request's arguments. A malformed text, a value other than an object
// or a key given twice refuse the call with one message naming the command; a text that is not
// JSON (a malformed character or escape among them) in the program's words, which the interface
// says in its language ("com.richiestaIllegibile", the command and the byte of the fault).
std::expected<Json, std::string> parse_command_args(std::string_view command,
                                                    std::string_view text);

// The refusal of a message of the page whose JSON text cannot be read, its command untold
// ("com.messaggioIllegibile", the byte of the fault); `message` is the reader's.
std::string messaggio_illeggibile(std::string_view message);

// The answer that refuses a request with `text` (a refusal of `parse_command_args` or
// `messaggio_illeggibile`), with the dictionary key and arguments of one the interface knows.
Answer answer_of_refusal(std::string text);
