// The amount lines that close a progress statement's papers and the final account's: the payment
// certificate, the short statement for private works and the final account, each the same in its
// PDF and its Word file, a negative figure with its true reason.
//
// Owns: `RigaImportoSal`, `righe_ribasso`, `righe_importi_certificato`, `righe_importi_privato`,
// `righe_importi_conto_finale`, `testi_negativo_conto_finale`, `testo_importo_riga`,
// `draw_righe_importo_pdf` and `etichetta_ritenute`.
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

#include "conti/dati_registro.h"
#include "conti/dati_sal.h"
#include "conti/ribasso.h"
#include "export/numeri.h"
#include "i18n/lingua.h"
#include "pdf/pagina.h"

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

// The figure of a line with an amount, written by `importo`: a deduction after a minus sign, a
// negative deduction (an amount owed back) as an addition after a plus sign, never "− -".
std::string testo_importo_riga(const RigaImportoSal& riga,
                               const std::function<std::string(double)>& importo);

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

// The final account's lines, the same on both papers: the works, the advance paid, each issued
// certificate's payment (named by its statement, file and day) or the notice that none is
// issued, what of the advance the balance recovers, the balance, and the reasons of a negative
// balance.
std::vector<RigaImportoSal> righe_importi_conto_finale(const ImportiContoFinale& importi,
                                                       Lingua lang);

// The reasons of a negative balance of the final account, one sentence each; none when the
// balance is not negative.
std::vector<std::string> testi_negativo_conto_finale(const ImportiContoFinale& importi,
                                                     Lingua lang);

// Draws `righe` from `f.y` down, labels at 24 mm and amounts ending at 195 mm (the main figures
// at 9 pt, the others at 8 pt): a label longer than its room wraps, a notice without a figure
// takes the whole width. The block stays on one page when it fits on one.
void draw_righe_importo_pdf(FoglioPdf& f, const std::vector<RigaImportoSal>& righe,
                            double primo_stacco, double stacco);
