/*
 * Reads and writes the interface language and the two defaults for a new project, kept as separate
 * keys in the application's metadata table. Values are normalised when written, so the readers
 * return stored text without parsing it. A language change goes to the database first, then to the
 * folder's lock, if one is held, and last to the native menu; a failed store returns before the
 * other two are touched.
 */
#include "commands/preferenze.h"

#include <cstdio>
#include <optional>
#include <string>

#include "db/app_meta.h"
#include "db/db.h"
#include "db/transaction.h"
#include "i18n/lingua.h"
#include "ipc/app.h"
#include "ipc/args.h"

namespace {

// Keeps a missing value apart from an empty one: no value gives null, a stored empty text gives
// "".
void append_opt_string(std::string& out, const std::optional<std::string>& text) {
    if (text)
        append_json_string(out, *text);
    else
        out += "null";
}

}  // namespace

Result<JsonOut> cmd_lingua_ui(CommandContext& ctx) {
    std::optional<std::string> stored;
    {
        DbLock lock(expect_db(ctx.app));
        stored = TRY(db::get_meta(lock.conn(), db::meta_key::kUiLang));
    }
    JsonOut out;
    // The helper appends, so the buffer must be empty first, or whatever a new `JsonOut` holds
    // would come before the value.
    out.text.clear();
    append_opt_string(out.text, stored);
    return out;
}

Result<JsonOut> cmd_imposta_lingua_ui(CommandContext& ctx) {
    const std::string lingua = TRY(arg_text(ctx, "lingua"));
    // The parsed language, not the raw argument, goes to the store, the folder's lock and the
    // menu, so all three agree even when the argument is unknown.
    const Lingua parsed = parse_lingua(lingua);
    {
        DbLock lock(expect_db(ctx.app));
        TRY(db::set_meta(lock.conn(), db::meta_key::kUiLang, lingua_code(parsed)));
    }
    if (ctx.app.blocco_cartella) annota_lingua(*ctx.app.blocco_cartella, parsed);
    // The lock is released first: building the menu is window work, not database work. The
    // browser front has no native menu and leaves the hook unset.
    if (ctx.app.install_menu) {
        if (Status built = ctx.app.install_menu(parsed); !built) {
            const std::string line =
                "menu non ricostruito dopo il cambio lingua: " + format_app_error(built.error()) +
                "\n";
            std::fputs(line.c_str(), stderr);
        }
    }
    return json_null();
}

Result<JsonOut> cmd_preferenze_nuovo_progetto(CommandContext& ctx) {
    std::optional<std::string> lingua;
    std::optional<std::string> profilo;
    {
        // Both keys are read under one hold of the lock, so the pair cannot mix the values of two
        // saves. With neither stored the answer is [null,"it"].
        DbLock lock(expect_db(ctx.app));
        lingua = TRY(db::get_meta(lock.conn(), db::meta_key::kNuovoProgettoLingua));
        profilo = TRY(db::get_meta(lock.conn(), db::meta_key::kNuovoProgettoProfilo));
    }
    JsonOut out;
    out.text = "[";
    append_opt_string(out.text, lingua);
    out.text += ',';
    append_json_string(out.text, profilo.value_or("it"));
    out.text += ']';
    return out;
}

Result<JsonOut> cmd_imposta_preferenze_nuovo_progetto(CommandContext& ctx) {
    const std::optional<std::string> lingua = TRY(arg_opt_text(ctx, "lingua"));
    const std::string profilo = TRY(arg_text(ctx, "profilo"));
    DbLock lock(expect_db(ctx.app));
    // Both settings in one transaction: a half-saved pair would propose a language the user did
    // not choose together with the profile they did.
    db::Transaction tx = TRY(db::Transaction::begin(lock));
    if (!lingua) {
        // Removing the row, rather than storing an empty text, is what makes the reader answer
        // null. The key is written out here and must stay equal to `kNuovoProgettoLingua`, or the
        // delete would miss the row.
        db::Statement del = TRY(db::Statement::prepare(
            lock.conn(), "DELETE FROM app_meta WHERE key='nuovo_progetto_lingua'"));
        TRY(del.run());
    } else {
        TRY(db::set_meta(lock.conn(), db::meta_key::kNuovoProgettoLingua,
                         lingua_code(parse_lingua(*lingua))));
    }
    // The comparison is exact: "INTL" is stored as "it".
    TRY(db::set_meta(lock.conn(), db::meta_key::kNuovoProgettoProfilo,
                     profilo == "intl" ? "intl" : "it"));
    TRY(tx.commit());
    return json_null();
}
