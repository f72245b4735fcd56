// The amount lines that close a progress statement's papers: the payment certificate and the
// short statement for private works, each the same in its PDF and its Word file.
//
// Owns: `RigaImportoSal`, `righe_ribasso`, `righe_importi_certificato`, `righe_importi_privato`
// and `etichetta_ritenute`.
// Guarantees: (1) one list of lines per paper, so its two formats print the same lines in the
// same order: a deduction stands before the amount it leads to, never after it; (2) the lines
// hold amounts, not texts: each format writes them with its own separators; (3) the labels are
// translated in the language given, the percentages written by the caller's rule.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conti/dati_sal.h"
#include "conti/ribasso.h"
#include "export/numeri.h"
#include "i18n/lingua.h"

// One line: its label, its amount (none for a notice without a figure), whether the amount is
// deducted (printed after a minus sign), bold, and whether it is one of the two main figures
// (the works to date and the amount due), which the papers print larger.
struct RigaImportoSal {
    std::string etichetta;
    std::optional<double> importo;
    bool meno = false;
    bool grassetto = false;
    bool principale = false;
};

// How a paper writes a percentage inside a label ("20", "2,5").
using TestoPercentuale = std::function<std::string(double)>;

// The retention's label: the public one with its legal ground, or the project's own percentage
// followed by its ground when it has one.
std::string etichetta_ritenute(Lingua lang, const Ritenuta& ritenuta, double pct,
                               const TestoPercentuale& testo_pct);

// The lines by which every paper of the accounts shows the tender discount on `importi` (works
// to date or contract): the works at the bill's prices, the safety costs (and the labour when
// kept out) outside the discount, the amount subject to it, the discount at its percentage as
// typed (written with `separatori`) and the net amount of the works. None without a discount,
// so papers of contracts without one print exactly what they always did.
std::vector<RigaImportoSal> righe_ribasso(const ImportiLavori& importi, const Ribasso& ribasso,
                                          Lingua lang, const Separatori& separatori);

// The certificate's lines: the discount's lines (`righe_ribasso`), works to date, retention, net,
// previous payments, the advance recovery (or its suspension) and what is left of the advance, the
// payment due.
std::vector<RigaImportoSal> righe_importi_certificato(const DatiSal& dati,
                                                      const ImportiCertificato& importi,
                                                      Lingua lang,
                                                      const TestoPercentuale& testo_pct);

// The short statement's lines, after the discount's lines (`righe_ribasso`, the percentage with
// `separatori`). Without retention and recovery: works to date, already paid
// (when not 0), now due. With them, the certificate's chain in the short statement's words:
// works to date, retention and net, already paid net of retention, the recovery and what is
// left of the advance, now due.
std::vector<RigaImportoSal> righe_importi_privato(const DatiSal& dati,
                                                  const ImportiCertificato& importi, Lingua lang,
                                                  const TestoPercentuale& testo_pct,
                                                  const Separatori& separatori);
