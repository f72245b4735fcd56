// Projects: the input record, the single-project reply and the five commands that list, read,
// create, change and archive them.
//
// Owns: `ProjectInput`, its decoding from the argument `input`, `respond_project` and the
// commands `list_projects`, `get_project`, `create_project`, `update_project` and
// `set_project_archived`.
// Guarantees: (1) every command holds the `Db` lock once, from its first statement to the
// read-back, so the answer is the row as that command left it; (2) an id that matches no project
// is the NotFound error "progetto " and the id, and nothing is written; (3) texts are stored as
// received (no trimming, an empty text stays empty), numbers are not range-checked;
// (4) `create_project` stores only the values its INSERT lists and `update_project` overwrites
// all 25, so a key left out of an update resets its column to the input's default; (5) a
// retention outside 0–100 %, or a tender discount outside it or with more than 5 decimals, is
// refused with the field's message before anything is written.
#pragma once

#include <optional>
#include <string>

#include "core/json.h"
#include "db/records_progetti.h"
#include "ipc/command.h"

// The argument `input` of `create_project` and `update_project`. A key that is absent takes the
// default below; a key that is present must have its JSON type (null only for optional texts).
struct ProjectInput {
    std::string name;  // the one key without a default
    std::optional<std::string> client;
    std::optional<std::string> location;
    double iva_default = 22.0;
    std::string status = "bozza";
    std::optional<std::string> ente;
    std::optional<std::string> oggetto;
    std::optional<std::string> cup;
    std::optional<std::string> cig;
    std::optional<std::string> rup;
    std::optional<std::string> tecnico;
    std::optional<std::string> esecutore;
    bool split_payment = false;
    std::optional<std::string> doc_lang;
    std::string profilo = "it";
    std::optional<std::string> avvio_procedura;
    std::optional<std::string> mese_aggiudicazione;
    std::string metodologia_revisione = "B";
    double anticipazione_pct = 0.0;
    double garanzia_importo = 0.0;
    bool pnrr = false;
    std::optional<double> ritenuta_pct;  // none: the public 0.5 %
    std::optional<std::string> ritenuta_rif;
    double ribasso_pct = 0.0;  // the tender discount, per cent
    bool manodopera_senza_ribasso = false;
    // The day-work rule's overheads and profit; none keeps what the project has.
    std::optional<double> economia_spese_generali_pct;
    std::optional<double> economia_utile_pct;
};

// Appends the project's JSON object: its 31 keys, id, name, client, location, ivaDefault, status,
// archived, ente, oggetto, cup, cig, rup, tecnico, esecutore, splitPayment, docLang, profilo,
// avvioProcedura, meseAggiudicazione, metodologiaRevisione, anticipazionePct, garanziaImporto,
// pnrr, ritenutaPct, ritenutaRif, ribassoPct, manodoperaSenzaRibasso, economiaSpeseGeneraliPct,
// economiaUtilePct, createdAt, updatedAt, in
// that order (the two retention keys
// null when the project keeps the public retention).
void append_json(std::string& out, const Project& project);

// Reads a `ProjectInput` from a JSON object; the error's cause names the first bad key in the
// JSON reader's words ("missing field `name`", "invalid type: null, expected a string").
Result<ProjectInput> decode_project_input(const Json& object);

// The reply of every command that answers one project: its JSON object, or the error unchanged
// (the dispatcher maps it for the page).
Result<JsonOut> respond_project(Result<Project> project);

Result<JsonOut> cmd_list_projects(CommandContext& ctx);
Result<JsonOut> cmd_get_project(CommandContext& ctx);
Result<JsonOut> cmd_create_project(CommandContext& ctx);
// Refused, writing nothing, when it would change the advance or retention percentage, the PNRR
// funding or the tender discount (its percentage or its labour switch) once a payment certificate
// of the project is in the register of issued documents
// ("prog.err.certificatoEmesso", naming the earliest and its day).
Result<JsonOut> cmd_update_project(CommandContext& ctx);
Result<JsonOut> cmd_set_project_archived(CommandContext& ctx);
