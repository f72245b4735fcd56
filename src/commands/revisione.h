// Price revision as the page asks for it: the category weights of a bill, the
// regime of a project, the proposal and the computation for a progress
// statement.
//
// Owns: the JSON forms of `PesiTol`, `PesoTol`, `CalcoloRevisione`,
// `RevisioneSal` (the six fields the page reads), `RegimeRevisione` and
// `PropostaRevisione`, `read_arg_modo_sicurezza`, `read_argomenti_revisione` and the six
// commands.
// Guarantees: a bad `sicurezza` is refused before the database is touched;
// every database failure reaches the page as an error; the revision statement is read from one
// moment of the database and written without the `Db` lock (`esporta_in_disparte`).
#pragma once

#include <optional>
#include <string>

#include "export/revisione.h"
#include "ipc/command.h"
#include "revisione/calcolo.h"
#include "revisione/proposta.h"

void append_json(std::string& out, const PesoTol& peso);
void append_json(std::string& out, const PesiTol& pesi);
void append_json(std::string& out, const CalcoloRevisione& calcolo);
void append_json(std::string& out, const RevisioneSal& revisione);
void append_json(std::string& out, const RegimeRevisione& regime);
void append_json(std::string& out, const PropostaRevisione& proposta);

// The argument `sicurezza`: missing or null is none; "pervoce" or
// "proporzionale", also as the single-key object {"pervoce": null}; anything
// else refused naming the two accepted values.
Result<std::optional<ModoSicurezza>> read_arg_modo_sicurezza(CommandContext& ctx);

// The six arguments of the computation: projectId, computoId, mesi, salContrattuale,
// sicurezza?, espungi4? (false when missing or null).
Result<ArgomentiRevisione> read_argomenti_revisione(CommandContext& ctx);

// {the six arguments, outPath} → null; the revision statement as PDF/A or Word.
Result<AsyncWork> cmd_export_revisione_docx(CommandContext& ctx);
Result<AsyncWork> cmd_export_revisione_pdf(CommandContext& ctx);

// {computoId, sicurezza?} → `PesiTol`.
Result<JsonOut> cmd_pesi_tol_computo(CommandContext& ctx);
// {avvio?} → `RegimeRevisione`; no database access.
Result<JsonOut> cmd_regime_revisione(CommandContext& ctx);
// {projectId, computoId, mesi, salContrattuale, sicurezza?, espungi4?} →
// `RevisioneSal`.
Result<JsonOut> cmd_revisione_sal_calcola(CommandContext& ctx);
// {salId} → `PropostaRevisione`.
Result<JsonOut> cmd_revisione_sal_proposta(CommandContext& ctx);
