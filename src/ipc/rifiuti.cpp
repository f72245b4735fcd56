/*
 * Builds the refusals about certified statements, variants, dates and other issued work as Italian
 * sentences, and turns such a sentence back into a dictionary key with its arguments. The two
 * directions share their wording: the date refusals through the constants below, the others
 * through the Italian dictionary templates, so a sentence is recognised by matching it against the
 * text that made it. Days go into the sentence as DD/MM/YYYY and come out of it as ISO days.
 * Recognition works on the finished message alone, trying the fixed forms first and then two lists
 * of keys in order; no state is kept between calls.
 */
#include "ipc/rifiuti.h"

#include <cstdio>

#include "files/cartelle_protette.h"
#include "i18n/i18n.h"
#include "text/citazione.h"
#include "text/iso_date.h"

namespace {

// Recognition requires this prefix and strips it before matching, so the forms and templates below
// are compared with the text that follows it.
constexpr std::string_view kErrore = "errore: ";

// Used both to write the refusal and to find the quoted text again, so a change of wording here
// changes both directions together. The guillemets count as the bytes they take, not as one
// character, which is why lengths are taken with size().
constexpr std::string_view kNonValidaApre = "data non valida: \u00AB";
constexpr std::string_view kNonValidaChiude = "\u00BB";

// These three pieces are the fixed skeleton of the date order refusals. Writer and reader share
// them, including the spaces at their ends: a space lost here would end up missing from the
// sentence or attached to a recovered argument.
constexpr std::string_view kLaData = "la data ";
constexpr std::string_view kPrima = " viene prima di quella dello stato di avanzamento n. ";
constexpr std::string_view kDopo = " viene dopo quella dello stato di avanzamento n. ";

// Quotes with the default settings of `cita`; the guillemets around the result are added by the
// caller.
std::string citata(std::string_view testo) {
    return cita(testo);
}

std::string giorno_it(const IsoDate& d) {
    // A day with a four-digit year takes ten characters and the terminator, so it fits; snprintf
    // would cut anything longer instead of writing past the buffer.
    char out[16];
    std::snprintf(out, sizeof out, "%02d/%02d/%04d", d.day, d.month, d.year);
    return out;
}

// The day of an ISO date in the Italian form; any other text as it is.
std::string giorno(std::string_view iso) {
    // Text that does not parse is kept, so a refusal can still be worded around a malformed or
    // empty day. "2024-03-05" becomes "05/03/2024".
    const std::optional<IsoDate> d = parse_iso_date(iso);
    return d ? giorno_it(*d) : std::string(iso);
}

// The ISO day of "DD/MM/YYYY"; any other text as it is.
std::string iso_di(std::string_view it) {
    // The length is tested first, so the two index reads stay within the text.
    if (it.size() != 10 || it[2] != '/' || it[5] != '/') return std::string(it);
    // The pieces are taken from the end to the start: "05/03/2024" gives "2024", "03" and "05",
    // joined as "2024-03-05".
    const std::string candidato = std::string(it.substr(6, 4)) + "-" +
                                  std::string(it.substr(3, 2)) + "-" + std::string(it.substr(0, 2));
    // The slashes alone do not make a date: "ab/cd/efgh" passes the test above, and the parse here
    // is what leaves it unchanged.
    return parse_iso_date(candidato) ? candidato : std::string(it);
}

// Writes exactly the shape `argomenti_ordine` reads back: day, linking phrase, number, then the
// other day in brackets. The phrase is `kPrima` or `kDopo`, and it alone tells the two refusals
// apart.
AppError fuori_ordine(std::string_view verso, std::string_view data, std::int64_t numero,
                      std::string_view altra) {
    return AppError::other(std::string(kLaData) + giorno(data) + std::string(verso) +
                           std::to_string(numero) + " (" + giorno(altra) + ")");
}

// "DATE<verso>N (OTHER)" of the text after "la data ", or none.
std::optional<std::vector<std::string>> argomenti_ordine(std::string_view resto,
                                                         std::string_view verso) {
    // Traced on "05/03/2024 viene prima di quella dello stato di avanzamento n. 3 (10/03/2024)":
    // the phrase splits off "05/03/2024", the tail is "3 (10/03/2024)", and the result is
    // "2024-03-05", "3", "2024-03-10".
    const std::size_t a = resto.find(verso);
    if (a == std::string_view::npos) return std::nullopt;
    const std::string_view data = resto.substr(0, a);
    std::string_view coda = resto.substr(a + verso.size());
    const std::size_t aperta = coda.find(" (");
    if (aperta == std::string_view::npos || !coda.ends_with(')')) return std::nullopt;
    const std::string_view numero = coda.substr(0, aperta);
    // The 3 counts the space, the opening bracket and the closing one. In "3 (10/03/2024)", 14
    // characters with the space at 1, that leaves 10 characters from position 3. The test above
    // guarantees the closing bracket exists, so the subtraction cannot go below zero.
    const std::string_view altra = coda.substr(aperta + 2, coda.size() - aperta - 3);
    // Only plain digits count as a statement number; an empty one or one with a sign makes the
    // whole text unrecognised.
    if (numero.empty() || numero.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    return std::vector<std::string>{iso_di(data), std::string(numero), iso_di(altra)};
}

// The refusals of the fields' rules, made with their Italian dictionary text.
constexpr std::string_view kRifiutiDiCampo[] = {
    "com.altroProgetto",
    "com.dataFuoriIntervallo",
    "com.numeroFuoriIntervallo",
    "com.valoreNonAmmesso",
    "comp.misura.oltreLimite",
    "com.numeroDecimali",
    "com.analisiOltreLimite",
    "com.componenteOltreLimite",
    "com.testoTroppoLungo",
    // A request whose text is not JSON, with or without its command.
    "com.richiestaIllegibile",
    "com.messaggioIllegibile",
    // The data folder moved or replaced while a copy, a restore or an import ran.
    "avvio.cartellaSpostata",
};

// The arguments of `testo` when it is `modello` with each "{N}" replaced by a text, in the order
// of the placeholders; none otherwise. A placeholder ends at the first place where the literal
// text after it follows.
std::optional<std::vector<std::string>> argomenti_modello(std::string_view testo,
                                                          std::string_view modello) {
    // The fixed pieces of the template, one more than its placeholders: "n. {0} del {1}" gives "n.
    // ", " del " and an empty last piece. They are views into `modello`, used only during this
    // call.
    std::vector<std::string_view> letterali;
    std::size_t da = 0;
    for (std::size_t i = modello.find('{'); i != std::string_view::npos;
         i = modello.find('{', i + 1)) {
        // Braces count as a placeholder only with at least one digit and nothing else between
        // them; other braces stay part of the literal text. The digits are checked but not used,
        // so arguments come back in the order the placeholders appear in the template, not by
        // their numbers.
        const std::size_t fine = modello.find('}', i);
        if (fine == std::string_view::npos || fine == i + 1 ||
            modello.substr(i + 1, fine - i - 1).find_first_not_of("0123456789") !=
                std::string_view::npos)
            continue;
        letterali.push_back(modello.substr(da, i - da));
        da = fine + 1;
        i = fine;
    }
    letterali.push_back(modello.substr(da));
    // A template without placeholders has a single piece and yields none, even for an identical
    // text. The length test rejects a text whose start and end match only by overlapping, as "aba"
    // would for "ab{0}ba".
    if (letterali.size() < 2 || !testo.starts_with(letterali.front()) ||
        !testo.ends_with(letterali.back()) ||
        testo.size() < letterali.front().size() + letterali.back().size())
        return std::nullopt;
    // The arguments are copied into strings, so the result does not depend on how long the message
    // or the template lives.
    std::vector<std::string> argomenti;
    // With "n. {0} del {1}" and "n. 3 del 05/03/2024", the scan starts at 3, finds " del " at 4,
    // keeps "3" and moves to 9; the rest up to the limit, 19, is "05/03/2024".
    std::size_t pos = letterali.front().size();
    const std::size_t limite = testo.size() - letterali.back().size();
    // Only the middle pieces are searched for, since the first and last were already matched at
    // the ends. An argument that contains the next piece is cut early: "{0} di {1}" on "a di b di
    // c" gives "a" and "b di c".
    for (std::size_t k = 1; k + 1 < letterali.size(); ++k) {
        const std::size_t trovato = testo.find(letterali[k], pos);
        if (trovato == std::string_view::npos || trovato > limite) return std::nullopt;
        argomenti.emplace_back(testo.substr(pos, trovato - pos));
        pos = trovato + letterali[k].size();
    }
    // A middle piece may begin before the closing literal and run into it; that is not a match,
    // and it would make the length below wrap around.
    if (pos > limite) return std::nullopt;
    // The last argument reaches to the closing literal at the very end of the text, so it may
    // itself contain that literal: "({0})" on "(a)b)" gives "a)b".
    argomenti.emplace_back(testo.substr(pos, limite - pos));
    return argomenti;
}

// The refusals of issued work, made with their Italian dictionary text; their dates go to the
// interface as ISO days.
constexpr std::string_view kRifiutiDiEmessi[] = {
    "sal.err.certificato",        "sal.err.nonUltimo",
    "sal.err.sottoIlPrecedente",  "comp.err.rigaContabilizzata",
    "prog.err.certificatoEmesso", "sal.err.dataCertificata",
    "comp.err.certificato",       "sub.err.certificato",
    "comp.err.rigaRibassata",     "comp.err.varianteAltroProgetto",
    "comp.err.varianteAvviata",   "sal.err.contrattoVariato",
    "sal.err.primoConEmessi",     "lib.err.certificata",
    "lib.err.dataCertificata",    "lib.err.salDalLibretto",
    "comp.err.varianteEsistente", "sal.err.eliminaEmesso",
    "sal.err.fuoriContratto",     "comp.err.contrattoConSal",
    "eco.err.certificata",
};

// The language is fixed to Italian whatever the interface uses, because `rifiuto_noto` compares
// messages with the Italian templates. The position of each argument in the list is its
// placeholder's number, so callers must keep the order the dictionary text expects.
AppError rifiuto_emessi(std::string_view chiave, std::initializer_list<std::string> argomenti) {
    return AppError::other(translate_fmt(Lingua::It, chiave, argomenti));
}

}  // namespace

AppError rifiuto_sal_certificato(std::int64_t numero, std::string_view file,
                                 std::string_view giorno_iso) {
    return rifiuto_emessi("sal.err.certificato",
                          {std::to_string(numero), cita(file), giorno(giorno_iso)});
}

AppError rifiuto_sal_non_ultimo(std::int64_t numero, std::int64_t successivo) {
    return rifiuto_emessi("sal.err.nonUltimo",
                          {std::to_string(numero), std::to_string(successivo)});
}

AppError rifiuto_sal_sotto(std::int64_t precedente, std::string_view riga) {
    return rifiuto_emessi("sal.err.sottoIlPrecedente", {std::to_string(precedente), cita(riga)});
}

AppError rifiuto_riga_contabilizzata(std::string_view riga, std::int64_t numero) {
    return rifiuto_emessi("comp.err.rigaContabilizzata", {cita(riga), std::to_string(numero)});
}

AppError rifiuto_progetto_certificato(std::string_view file, std::string_view giorno_iso) {
    return rifiuto_emessi("prog.err.certificatoEmesso", {cita(file), giorno(giorno_iso)});
}

AppError rifiuto_variante_altro_progetto(std::string_view titolo) {
    return rifiuto_emessi("comp.err.varianteAltroProgetto", {cita(titolo)});
}

AppError rifiuto_variante_avviata(std::string_view titolo, std::int64_t numero) {
    return rifiuto_emessi("comp.err.varianteAvviata", {cita(titolo), std::to_string(numero)});
}

AppError rifiuto_variante_esistente(std::string_view titolo) {
    return rifiuto_emessi("comp.err.varianteEsistente", {cita(titolo)});
}

AppError rifiuto_sal_emesso_da_confermare(std::int64_t numero, std::string_view file,
                                          std::string_view giorno_iso) {
    return rifiuto_emessi("sal.err.eliminaEmesso",
                          {std::to_string(numero), cita(file), giorno(giorno_iso)});
}

AppError rifiuto_sal_contratto_variato(std::string_view titolo, std::int64_t numero) {
    return rifiuto_emessi("sal.err.contrattoVariato", {cita(titolo), std::to_string(numero)});
}

AppError rifiuto_primo_sal_emessi(std::string_view elenco) {
    // The list goes in as the caller made it, without `cita`.
    return rifiuto_emessi("sal.err.primoConEmessi", {std::string(elenco)});
}

AppError rifiuto_economia_certificata(std::int64_t numero, std::string_view file,
                                      std::string_view giorno_iso) {
    return rifiuto_emessi("eco.err.certificata",
                          {std::to_string(numero), cita(file), giorno(giorno_iso)});
}

AppError rifiuto_sal_fuori_contratto(std::string_view titolo, std::string_view contratto) {
    // Only the title is quoted through `cita`; `contratto` enters the sentence as given.
    return rifiuto_emessi("sal.err.fuoriContratto", {cita(titolo), std::string(contratto)});
}

AppError rifiuto_contratto_con_sal(std::string_view titolo) {
    return rifiuto_emessi("comp.err.contrattoConSal", {cita(titolo)});
}

AppError rifiuto_data_non_valida(std::string_view testo) {
    return AppError::other(std::string(kNonValidaApre) + citata(testo) +
                           std::string(kNonValidaChiude));
}

AppError rifiuto_data_prima(std::string_view data, std::int64_t numero, std::string_view altra) {
    return fuori_ordine(kPrima, data, numero, altra);
}

AppError rifiuto_data_dopo(std::string_view data, std::int64_t numero, std::string_view altra) {
    return fuori_ordine(kDopo, data, numero, altra);
}

AppError rifiuto_data_certificata(std::int64_t numero, std::string_view file,
                                  std::string_view giorno_iso) {
    return rifiuto_emessi("sal.err.dataCertificata",
                          {std::to_string(numero), cita(file), giorno(giorno_iso)});
}

AppError rifiuto_libretto_certificato(std::string_view data, std::int64_t numero,
                                      std::string_view file, std::string_view giorno_iso,
                                      std::string_view data_sal) {
    // Two different days follow the file name: first the certificate's `giorno_iso`, then
    // `data_sal`. Both have the same type, so swapping them would compile and produce a wrong
    // sentence.
    return rifiuto_emessi("lib.err.certificata", {giorno(data), std::to_string(numero), cita(file),
                                                  giorno(giorno_iso), giorno(data_sal)});
}

AppError rifiuto_libretto_data_certificata(std::string_view data, std::int64_t numero,
                                           std::string_view file, std::string_view giorno_iso,
                                           std::string_view data_sal) {
    return rifiuto_emessi(
        "lib.err.dataCertificata",
        {giorno(data), std::to_string(numero), cita(file), giorno(giorno_iso), giorno(data_sal)});
}

AppError rifiuto_sal_dal_libretto(std::string_view riga, std::int64_t righe) {
    return rifiuto_emessi("lib.err.salDalLibretto", {cita(riga), std::to_string(righe)});
}

AppError rifiuto_computo_certificato(std::int64_t numero, std::string_view file,
                                     std::string_view giorno_iso) {
    return rifiuto_emessi("comp.err.certificato",
                          {std::to_string(numero), cita(file), giorno(giorno_iso)});
}

AppError rifiuto_riga_ribassata(std::int64_t numero, std::string_view file,
                                std::string_view giorno_iso) {
    return rifiuto_emessi("comp.err.rigaRibassata",
                          {std::to_string(numero), cita(file), giorno(giorno_iso)});
}

AppError rifiuto_subappalto_certificato(std::int64_t numero, std::string_view file,
                                        std::string_view giorno_iso) {
    return rifiuto_emessi("sub.err.certificato",
                          {std::to_string(numero), cita(file), giorno(giorno_iso)});
}

AppError rifiuto_progetto_con_emessi(const std::vector<CertificatoInElenco>& certificati) {
    std::vector<std::string> voci;
    voci.reserve(certificati.size());
    for (const CertificatoInElenco& c : certificati) {
        // The guillemets are added here for each name because the whole list fills a single
        // placeholder, and the template cannot wrap the names one by one.
        std::string voce = "\u00AB" + cita(c.file, 80) + "\u00BB (" + giorno(c.giorno_iso);
        // The bracket opened above stays open until the reprints are added: none gives
        // "(05/03/2024)", one gives "(05/03/2024, 1 ristampa)", three give "(05/03/2024, 3
        // ristampe)".
        if (c.ristampe == 1) voce += ", 1 ristampa";
        if (c.ristampe > 1) voce += ", " + std::to_string(c.ristampe) + " ristampe";
        voci.push_back(voce + ")");
    }
    return rifiuto_emessi("prog.err.eliminaEmessi", {elenco_citato(voci, ", ")});
}

std::optional<RifiutoNoto> rifiuto_noto(std::string_view messaggio) {
    if (!messaggio.starts_with(kErrore)) return std::nullopt;
    const std::string_view testo = messaggio.substr(kErrore.size());
    // Tried before the other forms, so a protected folder message keeps its own key and carries
    // the folder as its one argument.
    if (auto cartella = cartella_protetta_nel_messaggio(testo))
        return RifiutoNoto{std::move(cartella->chiave), {std::move(cartella->cartella)}};
    // The opening and closing pieces end in different bytes, so a text that passes both tests
    // holds them separately and the length below cannot go negative. What lies between is returned
    // as quoted, with no date conversion.
    if (testo.starts_with(kNonValidaApre) && testo.ends_with(kNonValidaChiude)) {
        const std::string_view dentro = testo.substr(
            kNonValidaApre.size(), testo.size() - kNonValidaApre.size() - kNonValidaChiude.size());
        return RifiutoNoto{"sal.err.dataNonValida", {std::string(dentro)}};
    }
    // A text with this opening that fits neither phrase is not given up: it goes on to the
    // dictionary templates below.
    if (testo.starts_with(kLaData)) {
        const std::string_view resto = testo.substr(kLaData.size());
        if (auto a = argomenti_ordine(resto, kPrima))
            return RifiutoNoto{"sal.err.primaDelPrecedente", std::move(*a)};
        if (auto a = argomenti_ordine(resto, kDopo))
            return RifiutoNoto{"sal.err.dopoIlSuccessivo", std::move(*a)};
    }
    // The first template that fits wins, so the order within the list, and this list coming before
    // the next, decides when a text could fit two. Arguments are passed on exactly as they stand
    // in the sentence.
    for (std::string_view chiave : kRifiutiDiCampo)
        if (auto a = argomenti_modello(testo, translate(Lingua::It, chiave)))
            return RifiutoNoto{std::string(chiave), std::move(*a)};
    for (std::string_view chiave : kRifiutiDiEmessi)
        if (auto a = argomenti_modello(testo, translate(Lingua::It, chiave))) {
            // The template does not say which placeholders are days, so the conversion is tried on
            // each argument; numbers and names without the shape of a day come through unchanged.
            for (std::string& argomento : *a) argomento = iso_di(argomento);
            return RifiutoNoto{std::string(chiave), std::move(*a)};
        }
    return std::nullopt;
}
