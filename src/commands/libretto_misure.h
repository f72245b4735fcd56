// The measurements book of the works: its lines, and the statements that take their quantities
// from it.
//
// Owns: the commands `list_libretto_misure`, `create_libretto_misura`, `create_libretto_misure`,
// `update_libretto_misura`, `delete_libretto_misura`, `export_libretto_misure_pdf` and
// `export_libretto_misure_docx`; `LibrettoMisuraInput` and its reader; `libretto_nei_sal`.
// Guarantees: (1) a refused line stores nothing: its fields, its day (a calendar day, not before
// the works' delivery, not after today), its bill row (of the bill named) and the guard of issued
// papers are checked before any write; (2) a line keeps the number and the page it was given
// when written, whatever is deleted or changed since; (3) after every write to the book, every
// statement of the bill (and of its variants) that no issued certificate freezes holds, on each
// row with lines, the signed sum of its lines up to its day; all of it in one transaction.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/app_error.h"
#include "db/db.h"
#include "ipc/command.h"

// The fields the page sends for a line.
struct LibrettoMisuraInput {
    std::string data;
    std::string riga_id;
    std::optional<std::string> descrizione;
    std::optional<double> parti;
    std::optional<double> lung;
    std::optional<double> larg;
    std::optional<double> hpeso;
    std::optional<double> quantita_diretta;
    bool negativo = false;
    std::optional<std::string> assistente;
};

// Every statement of `computo_id` and of the variants made from it that no issued certificate
// freezes takes, on each of its rows with lines in the book, the signed sum of those dated up to
// its day; with `sal_id`, only that statement. Rows without lines keep their typed quantity,
// except the rows of `riga_lasciata` (a bill row whose line was just moved or deleted), which
// hold 0 once it has no lines left. Runs inside the caller's transaction, under its `Db` lock.
Status libretto_nei_sal(sqlite3* conn, std::string_view computo_id,
                        const std::optional<std::string>& sal_id = std::nullopt,
                        const std::optional<std::string>& riga_lasciata = std::nullopt);

Result<JsonOut> cmd_list_libretto_misure(CommandContext& ctx);
Result<JsonOut> cmd_create_libretto_misura(CommandContext& ctx);
// Several new lines of one bill at once (`inputs`, a list of the records `create_libretto_misura`
// takes), written in their order in one transaction: one refused line stores none. Answers the
// lines written, as `list_libretto_misure` does.
Result<JsonOut> cmd_create_libretto_misure(CommandContext& ctx);
Result<JsonOut> cmd_update_libretto_misura(CommandContext& ctx);
Result<JsonOut> cmd_delete_libretto_misura(CommandContext& ctx);
// "Libretto delle misure dei lavori" of `computoId` (of the statement `salId` alone, when given)
// at `outPath`, PDF/A or Word, entered in the register of issued documents.
Result<JsonOut> cmd_export_libretto_misure_pdf(CommandContext& ctx);
Result<JsonOut> cmd_export_libretto_misure_docx(CommandContext& ctx);
