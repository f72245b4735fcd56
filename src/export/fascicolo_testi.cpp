/*
 * Builds the Italian and translated texts of a dossier, from its titles down to the line for one
 * document, and counts what a dossier holds. The functions share no state and touch neither files
 * nor the database. The dossier's kind picks the titles and decides whether an entry is named by
 * its stored title or by a translation.
 */
#include <string>

#include "export/fascicolo.h"
#include "export/numeri.h"
#include "i18n/i18n.h"
#include "text/white_space.h"

std::string_view titolo_registro_fascicolo(TipoFascicolo tipo) {
    return tipo == TipoFascicolo::ContoFinale ? "Fascicolo degli allegati al conto finale"
                                              : "Fascicolo dei documenti per il collaudatore";
}

std::string_view titolo_stampa_fascicolo(TipoFascicolo tipo, Lingua lang) {
    return translate(lang, tipo == TipoFascicolo::ContoFinale ? "stampa.fascicolo.titolo"
                                                              : "stampa.fascicolo.titoloCollaudo");
}

// For `Collaudo` the stored title is used as it is and `lang` plays no part. Otherwise `titolo` is
// ignored and the letter completes the key: "b" looks up "stampa.fascicolo.voce.b".
std::string titolo_voce_fascicolo(std::string_view lettera, std::string_view titolo, Lingua lang,
                                  TipoFascicolo tipo) {
    if (tipo == TipoFascicolo::Collaudo) return std::string(titolo);
    return std::string(translate(lang, "stampa.fascicolo.voce." + std::string(lettera)));
}

std::string riga_documento_fascicolo(const DocumentoFascicolo& documento, Lingua lang) {
    std::string riga = documento.titolo;
    if (documento.data && !documento.data->empty())
        riga += " \u2014 " + format_data_it(*documento.data);
    const std::string_view oggetto = trim_white_space(documento.oggetto);
    riga += " \u2014 ";
    riga += oggetto.empty() ? translate(lang, "stampa.senzaOggetto") : oggetto;
    return riga;
}

std::vector<std::string> righe_descrizione_fascicolo(std::string_view descrizione) {
    std::vector<std::string> righe;
    while (!descrizione.empty()) {
        const std::size_t lf = descrizione.find('\n');
        // Without a line feed `lf` is npos and `substr` takes all the rest.
        std::string_view pezzo = descrizione.substr(0, lf);
        if (lf != std::string_view::npos && pezzo.ends_with('\r')) pezzo.remove_suffix(1);
        // Blank pieces are dropped, but a kept piece is stored untrimmed, so its indentation
        // survives: "a\r\n\r\n  b" gives "a" and "  b".
        if (!trim_white_space(pezzo).empty()) righe.emplace_back(pezzo);
        // This must stop the loop before `lf + 1`, which would wrap npos to 0 and remove nothing,
        // forever.
        if (lf == std::string_view::npos) break;
        descrizione.remove_prefix(lf + 1);
    }
    return righe;
}

RiepilogoFascicolo riepilogo_fascicolo(const Fascicolo& fascicolo) {
    RiepilogoFascicolo r;
    r.voci = fascicolo.voci.size();
    for (const VoceFascicolo& v : fascicolo.voci) {
        // Entries with 2, 0 and 1 documents count as 2 covered and 3 documents.
        if (!v.documenti.empty()) ++r.coperte;
        r.documenti += v.documenti.size();
    }
    return r;
}
