#include "commands/preferenze_stampa.h"

#include <optional>
#include <string>

#include "db/app_meta.h"
#include "db/db.h"
#include "db/transaction.h"
#include "export/print_header.h"
#include "ipc/app.h"
#include "ipc/args.h"

Result<JsonOut> cmd_get_print_header(CommandContext& ctx) {
    std::optional<std::string> enabled;
    std::optional<std::string> text;
    {
        DbLock lock(expect_db(ctx.app));
        enabled = TRY(db::get_meta(lock.conn(), db::meta_key::kPrintHeaderEnabled));
        text = TRY(db::get_meta(lock.conn(), db::meta_key::kPrintHeaderText));
    }
    return reply_with([&](std::string& out) {
        JsonObjectWriter w(out);
        w.flag("enabled", enabled == "1").text("text", text.value_or(std::string()));
    });
}

Result<JsonOut> cmd_set_print_header(CommandContext& ctx) {
    const bool enabled = TRY(arg_bool(ctx, "enabled"));
    std::string text = TRY(arg_text(ctx, "text"));
    DbLock lock(expect_db(ctx.app));
    // One transaction: a failed second write must not leave the new switch beside the old text.
    db::Transaction tx = TRY(db::Transaction::begin(lock));
    TRY(db::set_meta(lock.conn(), db::meta_key::kPrintHeaderEnabled, enabled ? "1" : "0"));
    TRY(db::set_meta(lock.conn(), db::meta_key::kPrintHeaderText, text));
    TRY(tx.commit());
    // Still under the `Db` lock, which always comes before the print-header lock.
    store_print_header(enabled, std::move(text));
    return json_null();
}
