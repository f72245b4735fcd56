#include "ipc/dispatch.h"

#include <algorithm>
#include <exception>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "core/json_testi.h"
#include "db/db.h"
#include "db/genitori.h"
#include "i18n/i18n.h"
#include "ipc/app.h"
#include "ipc/rifiuti.h"
#include "ipc/task_pool.h"

namespace {

// The identifiers a request names: its "id" alone, else each of its text arguments whose key ends
// in "Id", with their keys.
using IdsDellaRichiesta = std::vector<std::pair<std::string, std::string>>;

IdsDellaRichiesta ids_della_richiesta(const Json& args) {
    if (auto it = args.find("id"); it != args.end() && it->is_string())
        return {{"id", it->get<std::string>()}};
    IdsDellaRichiesta ids;
    for (const auto& [key, value] : args.items())
        if (key.ends_with("Id") && value.is_string())
            ids.emplace_back(key, value.get<std::string>());
    return ids;
}

// The record an argument names when its key means one table in every command.
const db::Genitore* genitore_della_chiave(std::string_view key) {
    static constexpr std::pair<std::string_view, const db::Genitore*> kChiavi[] = {
        {"projectId", &db::kProgetto},
        {"computoId", &db::kComputo},
        {"prezzarioId", &db::kPrezzario},
        {"analisiId", &db::kAnalisi},
        {"salId", &db::kSal},
        {"preventivoId", &db::kPreventivo},
        {"subappaltoId", &db::kSubappalto},
        {"ripartoId", &db::kRiparto},
        {"unitaId", &db::kUnita},
    };
    for (const auto& [chiave, genitore] : kChiavi)
        if (chiave == key) return genitore;
    return nullptr;
}

// A body that read one record and found none meets the database library's own words for it
// ("Query returned no rows"): the page is told, in the program's words, that the record the
// request named was not found. Of several ids, the one that names no record is looked for among
// those whose key means one table; "record" alone when none of them is missing.
AppError nelle_parole_del_programma(AppError error, const IdsDellaRichiesta& ids, App& app) {
    if (error.kind != ErrorKind::Db || error.cause != "Query returned no rows") return error;
    if (ids.size() == 1) return AppError::not_found("record", ids.front().second);
    if (!ids.empty() && app.db) {
        DbLock lock(*app.db);
        for (const auto& [key, id] : ids)
            if (const db::Genitore* genitore = genitore_della_chiave(key))
                if (Status trovato = db::richiedi_genitore(lock.conn(), *genitore, id);
                    !trovato && trovato.error().kind == ErrorKind::NotFound)
                    return std::move(trovato).error();
    }
    return AppError::not_found("record");
}

Answer answer_of(Result<JsonOut> result, const CommandContext& ctx) {
    if (result) return {true, std::move(result->text)};
    // An argument refusal is the shell's message; it is shown as it is.
    if (!ctx.args_error.empty()) return {false, ctx.args_error};
    return answer_of_error(nelle_parole_del_programma(std::move(result).error(),
                                                      ids_della_richiesta(ctx.args), ctx.app));
}

void run_async(App& app, CommandContext& ctx, AsyncCommand prepare, const Reply& reply) {
    Result<AsyncWork> prepared = prepare(ctx);
    if (!prepared) {
        reply(answer_of(fail(std::move(prepared).error()), ctx));
        return;
    }
    auto work = std::make_shared<AsyncWork>(std::move(*prepared));
    auto task = [work, reply, ids = ids_della_richiesta(ctx.args), &app] {
        Answer answer;
        try {
            Result<JsonOut> result = work->work();
            answer = result ? Answer{true, std::move(result->text)}
                            : answer_of_error(
                                  nelle_parole_del_programma(std::move(result).error(), ids, app));
        } catch (const std::bad_alloc&) {
            // The work's resources (a transaction, files written so far) are undone as the
            // exception leaves them; the user reads why in the program's words.
            answer = {false, work->interrupted + std::string(kMemoriaInsufficiente)};
        } catch (const std::exception& e) {
            answer = {false, work->interrupted + e.what()};
        } catch (...) {
            answer = {false, work->interrupted + "errore sconosciuto"};
        }
        reply(std::move(answer));
    };
    if (!app.pool || !app.pool->submit(task))
        reply({false, work->interrupted + "il programma si sta chiudendo"});
}

// Whether a text of `value` (a string, or a key or string anywhere inside) holds U+0000. Such a
// text would be stored, and then refused by everything that reads the archive back (a safety
// copy's restore among them), so it is refused on the way in. The nesting is bounded by the
// reader.
bool holds_null_character(const Json& value) {
    if (value.is_string())
        return value.get_ref<const std::string&>().find('\0') != std::string::npos;
    if (value.is_array())
        return std::any_of(value.begin(), value.end(),
                           [](const Json& item) { return holds_null_character(item); });
    if (value.is_object())
        for (const auto& [key, item] : value.items())
            if (key.find('\0') != std::string::npos || holds_null_character(item)) return true;
    return false;
}

// The refusal of a command while the data folder or its database is no longer the one the
// program opened (moved, renamed or replaced under it): nothing is written or copied under names
// that now lead elsewhere. Restarting the program is still allowed: it opens what the names lead
// to now, or finds it held by another program.
std::optional<Answer> cartella_non_al_suo_posto(const App& app, std::string_view name) {
    if (!app.blocco_cartella || name == "riavvia_app") return std::nullopt;
    Status cartella = verifica_cartella(*app.blocco_cartella);
    if (cartella) return std::nullopt;
    Answer answer{false, map_app_error(std::move(cartella).error())};
    answer.chiave = kChiaveCartellaSpostata;
    answer.argomenti = {app.blocco_cartella->percorso.string()};
    return answer;
}

// The byte a reader's "testo JSON non valido al byte N" names; "0" when it names none.
std::string byte_del_guasto(std::string_view message) {
    constexpr std::string_view kAlByte = " al byte ";
    const std::size_t at = message.rfind(kAlByte);
    return at == std::string_view::npos ? "0" : std::string(message.substr(at + kAlByte.size()));
}

}  // namespace

Answer answer_of_refusal(std::string text) {
    Answer answer{false, std::move(text)};
    if (std::optional<RifiutoNoto> noto = rifiuto_noto(answer.body)) {
        answer.chiave = std::move(noto->chiave);
        answer.argomenti = std::move(noto->argomenti);
    }
    return answer;
}

Answer answer_of_error(AppError error) {
    return answer_of_refusal(map_app_error(std::move(error)));
}

bool dispatch_in(std::span<const CommandSpec> table, App& app, std::string_view name, Json args,
                 const Reply& reply) {
    auto it =
        std::lower_bound(table.begin(), table.end(), name,
                         [](const CommandSpec& spec, std::string_view n) { return spec.name < n; });
    if (it == table.end() || it->name != name) return false;
    if (std::optional<Answer> refused = cartella_non_al_suo_posto(app, it->name)) {
        reply(std::move(*refused));
        return true;
    }
    if (!args.is_object()) args = Json::object();
    for (const auto& [key, value] : args.items())
        if (key.find('\0') != std::string::npos || holds_null_character(value)) {
            reply({false, "invalid args `" + clip_for_message(key) + "` for command `" +
                              std::string(it->name) + "`: text with the null character U+0000"});
            return true;
        }
    CommandContext ctx{app, it->name, args, {}};
    if (it->async) {
        run_async(app, ctx, it->async, reply);
        return true;
    }
    Result<JsonOut> result = [&]() -> Result<JsonOut> {
        try {
            return it->sync(ctx);
        } catch (const std::bad_alloc&) {
            return fail(AppError::other(std::string(kMemoriaInsufficiente)));
        } catch (const std::exception& e) {
            // A body never throws on purpose; an escaped exception (allocation, a library) is
            // still answered, as an error, so the page's promise settles.
            return fail(AppError::other(e.what()));
        }
    }();
    reply(answer_of(std::move(result), ctx));
    return true;
}

bool dispatch_command(App& app, std::string_view name, Json args, const Reply& reply) {
    return dispatch_in(command_table(), app, name, std::move(args), reply);
}

std::string messaggio_illeggibile(std::string_view message) {
    if (!message.starts_with(kJsonNonValido)) return "invalid args: " + std::string(message);
    return "errore: " +
           translate_fmt(Lingua::It, "com.messaggioIllegibile", {byte_del_guasto(message)});
}

std::string command_not_found_message(std::string_view name) {
    return "command " + clip_for_message(name) + " not found";
}

std::expected<Json, std::string> parse_command_args(std::string_view name, std::string_view text) {
    const std::string command = clip_for_message(name);
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return Json::object();
    std::expected<Json, JsonParseError> parsed = std::unexpected(JsonParseError{});
    try {
        parsed = parse_json(text);
    } catch (const std::bad_alloc&) {
        return std::unexpected("invalid args for command `" + command +
                               "`: " + std::string(kMemoriaInsufficiente));
    }
    if (!parsed) {
        const JsonParseError& e = parsed.error();
        if (e.message.starts_with(kJsonNonValido))
            return std::unexpected("errore: " +
                                   translate_fmt(Lingua::It, "com.richiestaIllegibile",
                                                 {command, byte_del_guasto(e.message)}));
        if (e.duplicate)
            return std::unexpected("invalid args `" + e.top_key.value_or(*e.duplicate) +
                                   "` for command `" + command + "`: " + e.message);
        return std::unexpected("invalid args for command `" + command + "`: " + e.message);
    }
    if (!parsed->is_object())
        return std::unexpected("invalid args for command `" + command +
                               "`: expected a JSON object");
    return std::move(*parsed);
}
