/*
 * Builds the ordered amount lines of the certificate, the private statement and the final account,
 * and draws such a list on a PDF page. The amounts arrive already computed: the builders choose
 * which lines appear, their labels and their flags, and sum nothing themselves. The certificate
 * and the private statement share the helpers for discount, day-work, advance and negative notice,
 * so a change in one of these reaches both papers. A line without an amount is a notice, and
 * drawing gives it the full width.
 */
#include "export/righe_importi_sal.h"

#include "export/numeri.h"
#include "i18n/i18n.h"
#include "pdf/misura.h"
#include "pdf/testo.h"

namespace {

// The advance's lines, the same on both papers: the recovery or the notice of its suspension,
// then, for information, what is left of the advance. None without an advance.
void add_anticipazione(std::vector<RigaImportoSal>& righe, const DatiSal& d,
                       const ImportiCertificato& c, Lingua lang,
                       const TestoPercentuale& testo_pct) {
    // Written as a negation so that a value that is not a number leaves here too, like 0 and
    // negatives.
    if (!(d.anticipazione_pct > 0)) return;
    // A suspended recovery prints a bold notice in place of the deduction, and `c.recupero` is
    // then not shown at all.
    if (d.sospeso)
        righe.push_back({std::string(translate(lang, "stampa.sal.recuperoSospeso")), std::nullopt,
                         false, true});
    else
        righe.push_back(
            {translate_fmt(lang, "stampa.sal.recupero", {testo_pct(d.anticipazione_pct)}),
             c.recupero, true});
    // Carries no minus sign, as it is not a step of the deductions. It follows the notice of
    // suspension as well, and is left out at 0 or below.
    if (d.residuo > 0)
        righe.push_back({std::string(translate(lang, "stampa.sal.recuperoResiduo")), d.residuo});
}

}  // namespace

// Writes the sign apart from the figure. A deduction of 250 prints as a minus and 250, one of -250
// as a plus and 250, since taking away a negative amount adds it. `importo` then gets the absolute
// value, so no second sign can appear, and the no-break space keeps sign and figure on one line. A
// line that is no deduction leaves its sign to `importo`. A missing amount counts as 0, so callers
// test for notices first.
std::string testo_importo_riga(const RigaImportoSal& riga,
                               const std::function<std::string(double)>& importo) {
    const double x = riga.importo.value_or(0.0);
    if (!riga.meno) return importo(x);
    return x < 0 ? "+\u00A0" + importo(-x) : "\u2212\u00A0" + importo(x);
}

// The separators are a parameter because the callers differ: the certificate passes those of its
// language, the private statement those it was given. They touch just the percentage inside the
// label, as the amounts stay numbers.
std::vector<RigaImportoSal> righe_ribasso(const ImportiLavori& i, const Ribasso& ribasso,
                                          Lingua lang, const Separatori& separatori) {
    std::vector<RigaImportoSal> righe;
    if (!con_ribasso(ribasso)) return righe;
    const auto testo = [lang](const char* chiave) { return std::string(translate(lang, chiave)); };
    righe.push_back({testo("stampa.rib.base"), i.lavori});
    righe.push_back({testo("stampa.rib.sicurezza"), i.sicurezza});
    // The labour line appears just when labour is kept out of the discount, so that the printed
    // steps explain the amount subject to it.
    if (ribasso.manodopera_esclusa) righe.push_back({testo("stampa.rib.manodopera"), i.manodopera});
    righe.push_back({testo("stampa.rib.soggetto"), i.soggetto});
    righe.push_back({translate_fmt(lang, "stampa.rib.ribasso",
                                   {format_cifra(separatori, Cifra::aliquota, ribasso.pct)}),
                     i.ribasso, true});
    righe.push_back({testo("stampa.rib.netto"), i.netto, false, true});
    return righe;
}

std::string etichetta_ritenute(Lingua lang, const Ritenuta& ritenuta, double pct,
                               const TestoPercentuale& testo_pct) {
    // The public label takes no percentage, so `pct` matters just for a project's own retention.
    // The ground is dereferenced after its own test.
    if (!ritenuta.propria) return std::string(translate(lang, "stampa.sal.ritenute"));
    if (ritenuta.riferimento)
        return translate_fmt(lang, "stampa.sal.ritenutePropriaRif",
                             {testo_pct(pct), *ritenuta.riferimento});
    return translate_fmt(lang, "stampa.sal.ritenutePropria", {testo_pct(pct)});
}

namespace {

// A negative recovery or payment is never printed without its true reason: the statement worth
// less than the one before, the advance recovery, or the previous payments.
void add_nota_negativo(std::vector<RigaImportoSal>& righe, const DatiSal& d,
                       const ImportiCertificato& c, Lingua lang) {
    // The cause is decided by `causa_negativo_certificato`, and this function just words it. With
    // no cause no line is added. The figures quoted are those of the cause: the recovery for the
    // advance, the previous payments and the net amount for the payments.
    const auto causa = causa_negativo_certificato(d, c);
    if (!causa) return;
    std::string testo;
    switch (*causa) {
        case CausaNegativo::Calo:
            testo = translate(lang, "stampa.sal.negativo");
            break;
        case CausaNegativo::Anticipazione:
            testo = translate_fmt(lang, "stampa.sal.negativoAnticipazione",
                                  {format_importo(lang, c.recupero)});
            break;
        case CausaNegativo::Acconti:
            testo = translate_fmt(
                lang, "stampa.sal.negativoAcconti",
                {format_importo(lang, c.acconti_precedenti), format_importo(lang, c.netto)});
            break;
    }
    righe.push_back({std::move(testo), std::nullopt});
}

}  // namespace

namespace {

// The day-work the contract's statements booked, net of the discount by its own rule, and the
// works' net amount with it; nothing for a statement without day-work.
void add_economia(std::vector<RigaImportoSal>& righe, const DatiSal& d, const ImportiCertificato& c,
                  Lingua lang) {
    // Tests the list and not the amount, so day-work that nets to 0 still prints both lines. The
    // final account tests the amount instead.
    if (d.economie.empty()) return;
    righe.push_back({std::string(translate(lang, "stampa.sal.economiaNetta")), d.economia});
    righe.push_back({std::string(translate(lang, "stampa.sal.nettoLavori")), c.maturato});
}

}  // namespace

std::vector<RigaImportoSal> righe_importi_certificato(const DatiSal& d, const ImportiCertificato& c,
                                                      Lingua lang,
                                                      const TestoPercentuale& testo_pct) {
    // The flags after an amount are, in order, deducted, bold and main figure. Retention and
    // previous payments are printed even at 0, so the certificate keeps its chain whole, while the
    // private statement drops them.
    std::vector<RigaImportoSal> righe =
        righe_ribasso(c.lavori, d.ribasso, lang, get_separatori(lang));
    add_economia(righe, d, c, lang);
    righe.push_back(
        {std::string(translate(lang, "stampa.sal.maturato")), c.maturato, false, true, true});
    righe.push_back(
        {etichetta_ritenute(lang, d.ritenuta, c.ritenuta_pct, testo_pct), c.ritenute, true});
    righe.push_back({std::string(translate(lang, "stampa.sal.netto")), c.netto});
    righe.push_back(
        {std::string(translate(lang, "stampa.sal.accontiPrecedenti")), c.acconti_precedenti, true});
    add_anticipazione(righe, d, c, lang, testo_pct);
    righe.push_back({std::string(translate(lang, "stampa.sal.accontoDaCorrispondere")), c.acconto,
                     false, true, true});
    // Stays last, under the payment whose sign it explains.
    add_nota_negativo(righe, d, c, lang);
    return righe;
}

std::vector<RigaImportoSal> righe_importi_privato(const DatiSal& d, const ImportiCertificato& c,
                                                  Lingua lang, const TestoPercentuale& testo_pct,
                                                  const Separatori& separatori) {
    const bool ritenuta = c.ritenuta_pct > 0;
    // The plain statement keeps its three lines as they always were; a chain of deductions
    // marks each of them.
    const bool catena = ritenuta || d.anticipazione_pct > 0;
    std::vector<RigaImportoSal> righe = righe_ribasso(c.lavori, d.ribasso, lang, separatori);
    add_economia(righe, d, c, lang);
    righe.push_back(
        {std::string(translate(lang, "stampa.salp.eseguito")), c.maturato, false, false, true});
    // Retention and net go together: without a retention the net would repeat the works to date.
    if (ritenuta) {
        righe.push_back(
            {etichetta_ritenute(lang, d.ritenuta, c.ritenuta_pct, testo_pct), c.ritenute, true});
        righe.push_back({std::string(translate(lang, "stampa.sal.netto")), c.netto});
    }
    // Payments already made are skipped at 0. The sign depends on `catena`: 300 already paid
    // prints as plain 300 on the simple statement and after a minus once there is a retention or
    // an advance. The label says "net" just with a retention.
    if (c.acconti_precedenti != 0)
        righe.push_back(
            {std::string(translate(lang, ritenuta ? "stampa.salp.giaNetto" : "stampa.salp.gia")),
             c.acconti_precedenti, catena});
    add_anticipazione(righe, d, c, lang, testo_pct);
    righe.push_back(
        {std::string(translate(lang, "stampa.salp.dovuto")), c.acconto, false, true, true});
    add_nota_negativo(righe, d, c, lang);
    return righe;
}

// Unlike the certificate, which gives one cause, the final account can have several: each adds its
// text, in the order of `i.cause`. With no cause the list is empty.
std::vector<std::string> testi_negativo_conto_finale(const ImportiContoFinale& i, Lingua lang) {
    std::vector<std::string> testi;
    for (const CausaNegativo causa : i.cause) switch (causa) {
            case CausaNegativo::Calo:
                testi.push_back(
                    translate_fmt(lang, "stampa.contoFinale.negativoCalo",
                                  {std::to_string(i.calo_sal), format_importo(lang, i.calo)}));
                break;
            case CausaNegativo::Anticipazione:
                testi.push_back(
                    translate_fmt(lang, "stampa.contoFinale.negativoAnticipo",
                                  {format_importo(lang, i.da_recuperare.value_or(0.0))}));
                break;
            case CausaNegativo::Acconti:
                testi.push_back(std::string(translate(lang, "stampa.contoFinale.negativo")));
                break;
        }
    return testi;
}

// Lists the final amount, the deductions and the balance, which is read from `i.saldo` and not
// worked out here. The advance is printed whenever it is set, even at 0, while the part still to
// recover must be set and differ from 0.
std::vector<RigaImportoSal> righe_importi_conto_finale(const ImportiContoFinale& i, Lingua lang) {
    std::vector<RigaImportoSal> righe;
    // The day-work the contract's statements booked, already in the amount below.
    if (i.economia != 0)
        righe.push_back({std::string(translate(lang, "stampa.sal.economiaNetta")), i.economia});
    righe.push_back({std::string(translate(lang, "stampa.contoFinale.ammontare")), i.ammontare,
                     false, true, true});
    if (i.anticipazione)
        righe.push_back({std::string(translate(lang, "stampa.contoFinale.anticipazione")),
                         *i.anticipazione, true});
    for (const PagamentoEmesso& p : i.pagamenti)
        righe.push_back(
            {translate_fmt(lang, "stampa.contoFinale.certificato",
                           {std::to_string(p.numero), p.nome_file, format_data_it(p.emesso_il)}),
             p.importo, true});
    // Without payments a notice takes their place, so the reader sees that none was issued and not
    // that a line is lacking.
    if (i.pagamenti.empty())
        righe.push_back(
            {std::string(translate(lang, "stampa.contoFinale.senzaCertificati")), std::nullopt});
    if (i.da_recuperare && *i.da_recuperare != 0)
        righe.push_back(
            {std::string(translate(lang, "stampa.contoFinale.daRecuperare")), *i.da_recuperare});
    righe.push_back(
        {std::string(translate(lang, "stampa.contoFinale.saldo")), i.saldo, false, true, true});
    for (std::string& testo : testi_negativo_conto_finale(i, lang))
        righe.push_back({std::move(testo), std::nullopt});
    return righe;
}

namespace {

// The room of a label beside its amount, and of a notice alone, in millimetres.
constexpr double kLarghezzaEtichetta = 140;
// Text starts at 24 mm and amounts end at 195, so a notice may use the whole 171 between them. A
// label stops at 164, which leaves 31 mm for its amount.
constexpr double kLarghezzaNota = 171;
// The step down from one wrapped line of a label to the next.
constexpr double kRigaNota = 3.78;

// Measuring and drawing both wrap through here, so the height asked for matches what is drawn. The
// font and sizes must stay equal to those in `draw_righe_importo_pdf`.
std::vector<std::string> righe_etichetta(const FoglioPdf& f, const RigaImportoSal& r) {
    const PdfFont font = r.grassetto ? f.fonti.grassetto : f.fonti.regolare;
    return wrap_text_pdf(f.layer, r.etichetta, r.principale ? 9 : 8, font,
                         r.importo ? kLarghezzaEtichetta : kLarghezzaNota);
}

}  // namespace

// Works in two passes: the first adds up the height of the whole list and asks for that room, the
// second draws. `primo_stacco` is the drop before the first line, `stacco` the one between lines.
void draw_righe_importo_pdf(FoglioPdf& f, const std::vector<RigaImportoSal>& righe,
                            double primo_stacco, double stacco) {
    double altezza = primo_stacco;
    // With a first drop of 6, a gap of 5 and three lines, the second wrapped in two, the height is
    // 6 + (5 + 3.78) + 5 = 19.78. The subtraction is unsigned, so each label must give at least
    // one line of text.
    for (std::size_t i = 0; i < righe.size(); ++i)
        altezza += (i > 0 ? stacco : 0) +
                   kRigaNota * static_cast<double>(righe_etichetta(f, righe[i]).size() - 1);
    f.fa_spazio(altezza);
    f.y -= primo_stacco;
    for (std::size_t i = 0; i < righe.size(); ++i) {
        const RigaImportoSal& r = righe[i];
        const std::vector<std::string> testo = righe_etichetta(f, r);
        if (i > 0) f.y -= stacco;
        // Asked again for this label's further lines alone, after the gap has been taken: a label
        // on one line asks for 0.
        f.fa_spazio(kRigaNota * static_cast<double>(testo.size() - 1));
        const PdfFont font = r.grassetto ? f.fonti.grassetto : f.fonti.regolare;
        const double size = r.principale ? 9 : 8;
        for (std::size_t k = 0; k < testo.size(); ++k) {
            if (k > 0) f.y -= kRigaNota;
            draw_text_pdf(f.layer, testo[k], size, 24, f.y, font);
        }
        // By now `f.y` is on the label's last line, so the amount of a wrapped label stands beside
        // its end and not its start.
        if (r.importo)
            draw_text_right(
                f.layer, testo_importo_riga(r, [&](double x) { return format_importo(f.lang, x); }),
                size, 195, f.y, font);
    }
}
