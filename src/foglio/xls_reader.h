// Legacy Excel workbooks (XLS, BIFF8: Excel 97 to 2003) read by a record reader of our own on
// the OLE2 container of libgsf.
//
// Owns: `leggi_xls`.
// Guarantees: (1) only BIFF8 is read; an older workbook and a password-protected one are
// refused with their reason when opened; (2) the shared strings and a formula's string result
// are read across their CONTINUE records; (3) cells keep their kind: numbers (NUMBER, RK,
// MULRK, a formula's number) as stored, texts trimmed (LABELSST, LABEL, a formula's STRING),
// booleans "true"/"false", errors as written ("#N/A"); BLANK and MULBLANK hold no value; (4) as
// in XLSX, a number carries the decimals its style's format fixes, and a text stands out
// (`RigaFoglio::evidenziata`) when its style is bold or fills the background, or it opens a
// range merged across columns.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/app_error.h"
#include "foglio/cartella.h"

// As `leggi_xlsx`: the workbook stream is read once (its shared strings with it), each sheet
// of `fogli` from it in turn. Only the workbook stream is held, never the whole file.
Status leggi_xls(const FileCartella& file, const FogliDaLeggere& fogli, const LimitiFoglio& limiti,
                 const FoglioConsegnato& consegna);
