// The Word documents of a progress statement: the payment certificate and the short statement
// for private works.
//
// Owns: `write_sal_docx`, `add_riga_totale_docx` and `write_sal_privato_docx`.
// Guarantees: (1) the certificate prints the amounts of `calc_importi_certificato`, the same as
// its PDF; (2) numbers use the separators of the document language; (3) the document is built
// whole in memory: a failure returns an error and no bytes.
#pragma once

#include <string>
#include <string_view>

#include "conti/dati_sal.h"
#include "core/app_error.h"
#include "docx/docx.h"

// A right-justified paragraph of one 11 pt run holding `text`, bold on request.
DocxDocument& add_riga_totale_docx(DocxDocument& doc, std::string_view text, bool bold);

// The bytes of the payment certificate of `dati`. Failure (Other): "generazione docx SAL: " and
// the packing's cause.
Result<std::string> write_sal_docx(DatiSal dati);

// The bytes of the short statement for private works of `dati`. Failure (Other): "generazione
// stato di avanzamento breve: " and the packing's cause.
Result<std::string> write_sal_privato_docx(const DatiSal& dati);
