// Price lists from the text of a PDF, read with one of three layout templates.
//
// Owns: the commands `import_pdf_analyze`, `import_pdf_pagina` and `import_pdf_commit`.
// Guarantees: (1) the analysis and the page never touch the database; (2) the commit reads and
// parses the whole file before it takes the `Db` lock, and stores only the valid items, in text
// order, in one transaction: on every failure nothing is stored.
#pragma once

#include "core/json.h"
#include "ipc/command.h"

// Arguments "path" and "template" ("tabellare", "descrittivo", "cratere"): {"total","valid",
// "invalid","sample"} over every item the template finds, the first 40 as the sample.
Result<JsonOut> cmd_import_pdf_analyze(CommandContext& ctx);

// Arguments "path", "template" and "pagina" (from 1): that page of the file drawn, with the boxes
// of what the template read on it, for the items of the analysis whose "posto" names it:
// {"pagina","pagine","larghezza","altezza" (points),"immagine" (a PNG data URL),"caselle":
// [{"campo","riga" (the item's "posto.riga", absent for a line not read),"x","y","w","h" (shares
// of the page's width and height from its top left)}]}.
Result<JsonOut> cmd_import_pdf_pagina(CommandContext& ctx);

// Arguments "path", "template" and "meta" (`PrezzarioMeta`): the valid items stored as a new
// read-only price list, which is the answer; none valid: "nessuna voce valida da importare".
Result<JsonOut> cmd_import_pdf_commit(CommandContext& ctx);
