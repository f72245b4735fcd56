#include "export/righe_importi_sal.h"

#include "i18n/i18n.h"

namespace {

// The advance's lines, the same on both papers: the recovery or the notice of its suspension,
// then, for information, what is left of the advance. None without an advance.
void add_anticipazione(std::vector<RigaImportoSal>& righe, const DatiSal& d,
                       const ImportiCertificato& c, Lingua lang,
                       const TestoPercentuale& testo_pct) {
    if (!(d.anticipazione_pct > 0)) return;
    if (d.sospeso)
        righe.push_back({std::string(translate(lang, "stampa.sal.recuperoSospeso")), std::nullopt,
                         false, true});
    else
        righe.push_back(
            {translate_fmt(lang, "stampa.sal.recupero", {testo_pct(d.anticipazione_pct)}),
             c.recupero, true});
    if (d.residuo > 0)
        righe.push_back({std::string(translate(lang, "stampa.sal.recuperoResiduo")), d.residuo});
}

}  // namespace

std::vector<RigaImportoSal> righe_ribasso(const ImportiLavori& i, const Ribasso& ribasso,
                                          Lingua lang, const Separatori& separatori) {
    std::vector<RigaImportoSal> righe;
    if (!con_ribasso(ribasso)) return righe;
    const auto testo = [lang](const char* chiave) { return std::string(translate(lang, chiave)); };
    righe.push_back({testo("stampa.rib.base"), i.lavori});
    righe.push_back({testo("stampa.rib.sicurezza"), i.sicurezza});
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
    if (!ritenuta.propria) return std::string(translate(lang, "stampa.sal.ritenute"));
    if (ritenuta.riferimento)
        return translate_fmt(lang, "stampa.sal.ritenutePropriaRif",
                             {testo_pct(pct), *ritenuta.riferimento});
    return translate_fmt(lang, "stampa.sal.ritenutePropria", {testo_pct(pct)});
}

namespace {

// A negative recovery or payment is never printed without its reason: the statement is worth
// less than the one before, its progressive quantities being lower.
void add_nota_negativo(std::vector<RigaImportoSal>& righe, const ImportiCertificato& c,
                       Lingua lang) {
    if (c.acconto < 0 || c.recupero < 0)
        righe.push_back({std::string(translate(lang, "stampa.sal.negativo")), std::nullopt});
}

}  // namespace

std::vector<RigaImportoSal> righe_importi_certificato(const DatiSal& d, const ImportiCertificato& c,
                                                      Lingua lang,
                                                      const TestoPercentuale& testo_pct) {
    std::vector<RigaImportoSal> righe =
        righe_ribasso(c.lavori, d.ribasso, lang, get_separatori(lang));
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
    add_nota_negativo(righe, c, lang);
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
    righe.push_back(
        {std::string(translate(lang, "stampa.salp.eseguito")), c.maturato, false, false, true});
    if (ritenuta) {
        righe.push_back(
            {etichetta_ritenute(lang, d.ritenuta, c.ritenuta_pct, testo_pct), c.ritenute, true});
        righe.push_back({std::string(translate(lang, "stampa.sal.netto")), c.netto});
    }
    if (c.acconti_precedenti != 0)
        righe.push_back(
            {std::string(translate(lang, ritenuta ? "stampa.salp.giaNetto" : "stampa.salp.gia")),
             c.acconti_precedenti, catena});
    add_anticipazione(righe, d, c, lang, testo_pct);
    righe.push_back(
        {std::string(translate(lang, "stampa.salp.dovuto")), c.acconto, false, true, true});
    add_nota_negativo(righe, c, lang);
    return righe;
}
