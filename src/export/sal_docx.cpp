/*
 * Builds two Word documents from a loaded statement: the payment certificate and the short
 * statement for private works. Each first computes its amounts, then appends paragraphs and tables
 * to one `DocxDocument` in reading order, and packs it at the end. The certificate prints either
 * one table or separate sections, as `sal_a_sezioni` decides, and then the amounts, the guarantee,
 * the subcontractors' shares and the signatures. The order of the append calls is the order on
 * paper, so moving a call moves its block.
 */
#include "export/sal_docx.h"

#include <utility>
#include <vector>

#include "export/docx_blocchi.h"
#include "export/numeri.h"
#include "export/righe_importi_sal.h"
#include "export/righe_ribasso.h"
#include "i18n/i18n.h"
#include "importi/importi.h"

namespace {

void add_testo(DocxDocument& doc, std::string text, unsigned size, bool bold = false,
               bool italic = false) {
    DocxRun run = docx_run(std::move(text), size, bold);
    // Italic is set on the finished run because the `docx_run` call above passes the size and bold
    // alone.
    run.italic = italic;
    append_paragraph(doc, docx_paragraph(std::move(run)));
}

void add_vuoto(DocxDocument& doc) {
    append_paragraph(doc, docx_paragraph());
}

void add_riga_destra(DocxDocument& doc, std::string text, unsigned size, bool bold) {
    append_paragraph(doc, docx_paragraph(docx_run(std::move(text), size, bold), DocxJc::Right));
}

std::string pct_cell(Lingua lang, double x) {
    return format_percentuale(lang, x) + " %";
}

// The executed percentage with every decimal the row is billed at.
std::string eseguito_cell(Lingua lang, double x) {
    return format_cifra(lang, Cifra::eseguito, x) + " %";
}

// The table of the statement's rows of one kind (`a_corpo`), or of every row.
DocxTable tabella_righe(const DatiSal& d, Lingua lang, double contrattuale, bool a_corpo,
                        bool tutte = true) {
    // `a_corpo` decides the shape of the table: lump-sum rows show share, executed percentage and
    // contract amount where measured rows show unit, quantity and price. Headers, alignments and
    // cells must keep the same six positions in both shapes.
    std::vector<std::string> headers;
    std::vector<bool> right;
    if (a_corpo) {
        for (const char* key :
             {"doc.col.codice", "doc.col.descrizione", "stampa.sal.col.aliquota",
              "stampa.sal.col.eseguito", "stampa.sal.col.importoVoce", "doc.col.importo"})
            headers.emplace_back(translate(lang, key));
        right = {false, false, true, true, true, true};
    } else {
        for (const char* key :
             {"doc.col.codice", "doc.col.descrizione", "doc.col.um",
              "stampa.sal.col.qtaEseguitaLunga", "doc.col.prezzo", "doc.col.importo"})
            headers.emplace_back(translate(lang, key));
        right = {false, false, false, true, true, true};
    }
    std::vector<std::vector<std::string>> body;
    for (const DatiSalRiga& r : d.righe) {
        // With `tutte` left at true no row is dropped and `a_corpo` merely picks the columns. A
        // section passes false and so keeps the rows of its own kind.
        if (!tutte && r.a_corpo != a_corpo) continue;
        // The billed amount comes from `importo_riga_sal` for both kinds of row, rather than from
        // multiplying the rounded figures printed beside it.
        const std::string importo = format_importo(lang, importo_riga_sal(r));
        if (a_corpo) {
            // `contrattuale` is the total the row's share is measured against, so it must cover
            // the same rows as the table.
            body.push_back({r.codice.value_or(""), r.descrizione,
                            pct_cell(lang, aliquota_riga_corpo(r, contrattuale)),
                            eseguito_cell(lang, eseguito_riga_corpo(r)),
                            format_importo(lang, calc_importo_quantita(r.qta_totale, r.prezzo)),
                            importo});
        } else {
            body.push_back({r.codice.value_or(""), r.descrizione, r.um.value_or(""),
                            format_quantita(lang, r.qta_eseguita),
                            format_cifra(lang, Cifra::prezzo, r.prezzo), importo});
        }
    }
    return make_tabella_docx({1200, 4800, 700, 1300, 1300, 1500}, headers, right, body);
}

// A line of amounts as the Word files print it: the label, and then, when it has a figure, a
// colon, a blank, the minus sign of a deduction and the amount.
void add_quote(DocxDocument& doc, const DatiSal& d, Lingua lang) {
    std::vector<std::vector<std::string>> body;
    for (const QuotaSubappaltatore& q : d.quote_subappaltatori) {
        // Written as a negated comparison, the test skips zero and negative shares, and a NaN too.
        if (!(q.importo > 0)) continue;
        std::string stato;
        // The order of the tests matters: a share not paid directly gets the "no" text even when
        // it has a `motivo`. A reason is looked at just for direct payments, where it is a
        // translation key that takes the place of the plain "yes".
        if (!q.diretto)
            stato = translate(lang, "stampa.sal.sub.no");
        else if (q.motivo)
            stato = translate(lang, *q.motivo);
        else
            stato = translate(lang, "stampa.sal.sub.si");
        body.push_back({q.subappaltatore, std::move(stato), format_importo(lang, q.importo)});
    }
    // When no share is above zero the heading and the closing note are left out together with the
    // table.
    if (body.empty()) return;
    add_vuoto(doc);
    add_testo(doc, std::string(translate(lang, "stampa.sal.sub.tit")), k10pt, true);
    append_table(doc, make_tabella_docx({2800, 4200, 2200},
                                        {std::string(translate(lang, "stampa.sal.sub.colDitta")),
                                         std::string(translate(lang, "stampa.sal.sub.colDiretto")),
                                         std::string(translate(lang, "doc.col.importo"))},
                                        {false, false, true}, body));
    // Each share under the discount, as the statement's own amount reads.
    if (con_ribasso(d.ribasso)) {
        // Repeats the filter of the table above, so a subcontractor left out of the table does not
        // come back here with a discount block.
        for (const QuotaSubappaltatore& q : d.quote_subappaltatori) {
            if (!(q.importo > 0)) continue;
            add_testo(doc, q.subappaltatore, k9pt, true);
            add_righe_ribasso_docx(doc, q.importi, d.ribasso, lang, k9pt);
        }
    }
    add_vuoto(doc);
    add_docx_testo_righe(doc, translate(lang, "stampa.sal.sub.nota"), k8pt);
}

// The lump-sum, measured and day-work parts of one contract's statement, each in its section.
void add_sezioni(DocxDocument& doc, const DatiSal& d, Lingua lang) {
    // Lump-sum rows come first, then measured ones, the same order as in the PDF.
    for (const bool a_corpo : {true, false}) {
        double contrattuale = 0.0;
        bool presenti = false;
        // One pass finds out whether the section has rows and adds up their contract amounts. With
        // 10 units at 100.00 and 5 at 200.00 the total is 2000.00.
        for (const DatiSalRiga& r : d.righe)
            if (r.a_corpo == a_corpo) {
                presenti = true;
                contrattuale += calc_importo_quantita(r.qta_totale, r.prezzo);
            }
        if (!presenti) continue;
        // Rounded once, after the sum, to clear the binary remainder of adding doubles. The
        // rounded figure serves both as the base of the shares and as the total printed under the
        // table.
        contrattuale = round_importo(contrattuale, 2);
        add_testo(
            doc,
            std::string(translate(lang, a_corpo ? "stampa.sal.sezCorpo" : "stampa.sal.sezMisura")),
            k10pt, true);
        append_table(doc, tabella_righe(d, lang, contrattuale, a_corpo, false));
        if (a_corpo)
            add_testo(doc,
                      std::string(translate(lang, "stampa.cert.importoContratto")) + ": " +
                          format_importo(lang, contrattuale),
                      k9pt, true);
        add_vuoto(doc);
    }
    // Without day-work lists neither the heading nor the net total is printed.
    if (d.economie.empty()) return;
    add_testo(doc, std::string(translate(lang, "stampa.sal.sezEconomia")), k10pt, true);
    for (const ListaEconomiaStampata& l : d.economie) {
        std::string titolo = l.titolo;
        // The date is optional and brings its own dash, so an undated list goes straight from its
        // title to the statement's number.
        if (l.data) titolo += " — " + format_data_it(*l.data);
        titolo += " — " +
                  translate_fmt(lang, "stampa.sal.economiaDelSal", {std::to_string(l.sal_numero)});
        add_testo(doc, titolo, k9pt, true);
        std::vector<std::vector<std::string>> body;
        for (const ListaEconomiaStampata::Riga& r : l.righe)
            body.push_back({r.descrizione, r.um.value_or(""), format_quantita(lang, r.qty),
                            format_cifra(lang, Cifra::prezzo, r.prezzo),
                            format_importo(lang, r.importo)});
        std::vector<std::string> headers;
        for (const char* key : {"doc.col.descrizione", "doc.col.um", "doc.col.quantita",
                                "doc.col.prezzo", "doc.col.importo"})
            headers.emplace_back(translate(lang, key));
        append_table(doc, make_tabella_docx({5200, 900, 1300, 1300, 1500}, headers,
                                            {false, false, true, true, true}, body));
    }
    // `d.economia` is printed as loaded; it is not added up from the lists above.
    add_testo(doc,
              std::string(translate(lang, "stampa.sal.economiaNetta")) + ": " +
                  format_importo(lang, d.economia),
              k9pt, true);
    add_vuoto(doc);
}

}  // namespace

// Returns the document it was given, so calls can be chained.
DocxDocument& add_riga_totale_docx(DocxDocument& doc, std::string_view text, bool bold) {
    add_riga_destra(doc, std::string(text), k11pt, bold);
    return doc;
}

Result<std::string> write_sal_docx(DatiSal d) {
    const Lingua lang = parse_lingua(d.intestazione.lingua);
    const ImportiCertificato c = calc_importi_certificato(d);
    DocxDocument doc;
    // The blank before the date belongs to the argument, so an undated statement passes an empty
    // text and its title gets no stray space.
    const std::string data =
        d.data ? " " + translate_fmt(lang, "stampa.delData", {*d.data}) : std::string();
    const std::string titolo =
        translate_fmt(lang, "stampa.sal.titolo", {std::to_string(d.numero), data});
    add_intestazione_docx(doc, d.intestazione, d.nome_progetto, titolo, lang);
    add_testo(doc, translate_fmt(lang, "stampa.computo", {d.titolo_computo}), k10pt);
    if (d.a_corpo)
        add_testo(doc, std::string(translate(lang, "stampa.sal.notaCorpo")), k9pt, false, true);
    if (sal_a_sezioni(d))
        add_sezioni(doc, d, lang);
    else {
        // In a single table the shares are measured against the certificate's own contract amount
        // for works, whereas `add_sezioni` adds up a total for each kind.
        append_table(doc, tabella_righe(d, lang, c.contratto.lavori, d.a_corpo));
        add_vuoto(doc);
    }

    // The lines of the PDF in the PDF's order: the recovery stands before the payment it
    // reduces. The Word file names the payment in its own words.
    std::vector<RigaImportoSal> righe = righe_importi_certificato(
        d, c, lang, [lang](double pct) { return format_quantita(lang, pct); });
    // The payment is the last line with a figure: a notice after it keeps its sentence.
    for (auto r = righe.rbegin(); r != righe.rend(); ++r)
        if (r->importo) {
            // Just the label changes: the amount, the sign and the bold of the line stay as
            // computed. The search runs from the end and stops at the first line with a figure; if
            // there is none, the labels stay as they are.
            r->etichetta = translate(lang, "stampa.sal.acconto");
            break;
        }
    for (const RigaImportoSal& r : righe)
        add_riga_destra(doc, testo_riga_importo(lang, r), r.principale ? k12pt : k11pt,
                        r.grassetto);

    // Both amounts must be above zero; a contract without a guarantee prints no paragraph about
    // its release.
    if (c.importo_contrattuale > 0 && d.garanzia_importo > 0) {
        add_vuoto(doc);
        add_testo(doc, std::string(translate(lang, "stampa.sal.garanzia.tit")), k10pt, true);
        add_testo(doc,
                  translate_fmt(lang, "stampa.sal.garanzia",
                                {format_percentuale(lang, c.svincolo.avanzamento),
                                 format_importo(lang, c.svincolo.svincolabile),
                                 format_importo(lang, d.garanzia_importo)}),
                  k9pt);
    }

    add_quote(doc, d, lang);
    add_firme_docx(doc, d.intestazione, lang);
    auto bytes = pack_docx(doc);
    // The packing's cause is kept behind a prefix that tells which document failed.
    if (!bytes) return fail(AppError::other("generazione docx SAL: " + bytes.error().cause));
    return std::move(*bytes);
}

Result<std::string> write_sal_privato_docx(const DatiSal& d) {
    const Lingua lang = parse_lingua(d.intestazione.lingua);
    const ImportiCertificato importi = calc_importi_privato(d);
    DocxDocument doc;
    add_intestazione_docx(doc, d.intestazione, d.nome_progetto,
                          translate_fmt(lang, "stampa.salp.titolo", {std::to_string(d.numero)}),
                          lang);
    // A client name made of white space alone is treated as missing, so no label stands without a
    // name.
    if (d.committente && d.committente->find_first_not_of(" \t\r\n\f\v") != std::string::npos)
        add_testo(doc, translate_fmt(lang, "stampa.salp.committente", {*d.committente}), k9pt);
    // Turns the optional string into an optional view without copying the text. The view points
    // into `d`, which outlives its use on the next statement.
    const std::optional<std::string_view> data =
        d.data ? std::optional<std::string_view>(*d.data) : std::nullopt;
    add_testo(doc, translate_fmt(lang, "stampa.salp.data", {format_data_it(data)}), k9pt);
    add_testo(doc,
              std::string(translate(
                  lang, d.partite ? "stampa.salp.premessaPartite" : "stampa.salp.premessaAcconto")),
              k9pt);
    add_vuoto(doc);

    std::vector<std::vector<std::string>> body;
    for (const DatiSalRiga& r : d.righe) {
        // Rows with nothing executed are left out. The test is for exactly zero, so a negative
        // quantity, a deduction, is still printed.
        if (r.qta_eseguita == 0) continue;
        // A lump-sum row is billed as its contract amount times the executed percentage.
        body.push_back({r.descrizione, r.um.value_or(""),
                        r.a_corpo ? eseguito_cell(lang, eseguito_riga_corpo(r))
                                  : format_quantita(lang, r.qta_eseguita),
                        r.a_corpo
                            ? format_importo(lang, calc_importo_quantita(r.qta_totale, r.prezzo))
                            : format_cifra(lang, Cifra::prezzo, r.prezzo),
                        format_importo(lang, importo_riga_sal(r))});
    }
    // The table always has at least one row: when nothing was executed, a sentence takes the first
    // cell and four empty cells complete the five columns.
    if (body.empty())
        body.push_back({std::string(translate(lang, "stampa.salp.nessunaVoce")), "", "", "", ""});
    const std::vector<std::string> headers = translate_all(
        lang, {"doc.col.descrizione", "doc.col.um",
               d.a_corpo ? "stampa.sal.col.eseguito" : "doc.col.quantita",
               d.a_corpo ? "stampa.sal.col.importoVoce" : "doc.col.prezzo", "doc.col.importo"});
    append_table(doc, make_tabella_docx({4600, 700, 1100, 1500, 1700}, headers,
                                        {false, false, true, true, true}, body));
    add_vuoto(doc);

    for (const RigaImportoSal& r : righe_importi_privato(
             d, importi, lang, [lang](double pct) { return format_numero_breve(lang, pct); },
             get_separatori(lang))) {
        if (!r.importo) {  // a notice without a figure
            // Such a line has no value to set against a label, so it goes in as a plain
            // right-aligned paragraph.
            add_riga_destra(doc, r.etichetta, k10pt, r.grassetto);
            continue;
        }
        const std::string valore =
            testo_importo_riga(r, [lang](double x) { return format_importo(lang, x); });
        // The value is emphasised when the line is both the main one and bold; either flag alone
        // is not enough.
        append_paragraph(doc, add_docx_campo(r.etichetta, valore, r.principale && r.grassetto));
    }
    add_vuoto(doc);
    add_docx_testo_righe(
        doc,
        translate(lang, d.partite ? "stampa.salp.effettoPartite" : "stampa.salp.effettoAcconto"),
        k8pt);
    add_firme_docx(doc, d.intestazione, lang);
    auto bytes = pack_docx(doc);
    if (!bytes)
        return fail(
            AppError::other("generazione stato di avanzamento breve: " + bytes.error().cause));
    return std::move(*bytes);
}
