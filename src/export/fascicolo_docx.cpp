/*
 * Lays out a bundle as a Word document, from an index that is already built. The heading block
 * comes first, then an index table with the number of documents per item, a summary line, and one
 * section per item listing its documents, with the signatures last. The language is read once from
 * the bundle's header and passed to every helper. Index and sections walk the same items and use
 * the same title function, so their letters and titles match.
 */
#include <string>
#include <utility>
#include <vector>

#include "export/docx_blocchi.h"
#include "export/fascicolo.h"
#include "i18n/i18n.h"

namespace {

// The italic lines: a stored attachment's note and an empty item.
void add_corsivo(DocxDocument& doc, std::string text, unsigned size) {
    DocxRun run = docx_run(std::move(text), size);
    run.italic = true;
    append_paragraph(doc, docx_paragraph(std::move(run)));
}

// Zero has its own text and does not go through the plural forms, which serve counts from 1 up.
std::string conteggio(Lingua lang, std::size_t n) {
    if (n == 0) return std::string(translate(lang, "stampa.fascicolo.nessuno"));
    return translate_plural(lang, "stampa.fascicolo.documenti", static_cast<long long>(n));
}

// An item without documents still gets its row. The first column holds letters such as "a)" and
// has a blank heading; the counts are right-aligned.
DocxTable tabella_indice(const Fascicolo& fascicolo, TipoFascicolo tipo, Lingua lang) {
    std::vector<std::vector<std::string>> righe;
    for (const VoceFascicolo& v : fascicolo.voci)
        righe.push_back({v.lettera + ")", titolo_voce_fascicolo(v.lettera, v.titolo, lang, tipo),
                         conteggio(lang, v.documenti.size())});
    return make_tabella_docx({500, 6400, 1800},
                             {"", std::string(translate(lang, "stampa.fascicolo.col.documento")),
                              std::string(translate(lang, "stampa.fascicolo.col.nel"))},
                             {false, false, true}, righe);
}

void add_documento(DocxDocument& doc, const DocumentoFascicolo& d, Lingua lang) {
    add_riga_docx(doc, riga_documento_fascicolo(d, lang), k9pt, true);
    if (d.esterno)
        add_corsivo(doc, translate_fmt(lang, "stampa.fascicolo.esterno", {d.fonte}), k8pt);
    // The lines come from a temporary vector that lives until the loop ends, so each string can be
    // moved out.
    for (std::string& riga : righe_descrizione_fascicolo(d.descrizione))
        add_riga_docx(doc, std::move(riga), k9pt);
}

}  // namespace

Result<std::string> build_fascicolo_docx(const Fascicolo& fascicolo, TipoFascicolo tipo) {
    const Lingua lang = parse_lingua(fascicolo.intestazione.lingua);
    DocxDocument doc;
    add_intestazione_docx(doc, fascicolo.intestazione, fascicolo.progetto_nome,
                          titolo_stampa_fascicolo(tipo, lang), lang);
    add_riga_docx(doc, translate_fmt(lang, "stampa.computo", {fascicolo.computo_titolo}), k10pt);
    // An absent date and an empty one are treated alike: the closing line is left out.
    if (fascicolo.data_chiusura && !fascicolo.data_chiusura->empty())
        add_riga_docx(
            doc, translate_fmt(lang, "stampa.fascicolo.chiuso", {*fascicolo.data_chiusura}), k9pt);
    if (tipo == TipoFascicolo::ContoFinale)
        add_riga_docx(doc, std::string(translate(lang, "stampa.fascicolo.premessa")), k9pt);
    add_vuota_docx(doc);
    add_paragrafo_docx(doc, translate(lang, "stampa.fascicolo.indiceSezione"));
    append_table(doc, tabella_indice(fascicolo, tipo, lang));
    // Items holding 2, 0 and 3 documents give 2 covered, 3 items and 5 documents, passed to the
    // text in that order.
    const RiepilogoFascicolo conti = riepilogo_fascicolo(fascicolo);
    add_riga_docx(doc,
                  translate_fmt(lang, "stampa.fascicolo.riepilogo",
                                {std::to_string(conti.coperte), std::to_string(conti.voci),
                                 std::to_string(conti.documenti)}),
                  k9pt);
    add_riga_docx(doc, std::string(translate(lang, "stampa.fascicolo.nota")), k8pt);
    for (const VoceFascicolo& v : fascicolo.voci) {
        add_vuota_docx(doc);
        add_paragrafo_docx(
            doc, v.lettera + ") " + titolo_voce_fascicolo(v.lettera, v.titolo, lang, tipo));
        // An empty item keeps its heading and gets an italic line in place of the documents, so
        // the sections still match the index.
        if (v.documenti.empty()) {
            add_corsivo(doc, std::string(translate(lang, "stampa.fascicolo.vuota")), k9pt);
            continue;
        }
        for (const DocumentoFascicolo& d : v.documenti) add_documento(doc, d, lang);
    }
    add_firme_docx(doc, fascicolo.intestazione, lang);
    Result<std::string> bytes = pack_docx(doc);
    // The packing's cause is kept behind a prefix that tells which document failed.
    if (!bytes)
        return fail(AppError::other("generazione fascicolo allegati: " + bytes.error().cause));
    return bytes;
}
