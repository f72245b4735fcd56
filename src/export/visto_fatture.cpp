/*
 * Turns a bill's invoices into the attestation of the visto, as Word bytes or as a PDF file.
 * `load_dati_visto` reads all that either form needs into one `DatiVisto`, so the two writers
 * never touch the database. Each writer takes its figures from `calcola_cifre_visto` and pairs
 * invoices with row totals by index. The PDF side draws top down through one `FoglioPdf`, whose
 * `y` is the shared cursor: each helper starts from it or sets it on leaving, and a page change
 * replaces it.
 */
#include "export/visto_fatture.h"

#include <algorithm>
#include <utility>

#include "db/load.h"
#include "db/readers.h"
#include "export/docx_blocchi.h"
#include "export/numeri.h"
#include "i18n/i18n.h"
#include "importi/importi.h"
#include "pdf/misura.h"
#include "pdf/pagina.h"
#include "pdf/testo.h"
#include "text/white_space.h"

namespace {

constexpr double kSoglia = 40000.0;

// The number column holds a twelve-character invoice number on one line.
const std::vector<unsigned> kGriglia = {1300, 1000, 1800, 2000, 1200, 700, 1200, 700};
// One entry for each of the eight columns, in the order of `kGriglia`, the titles and the row
// cells. Only the two amounts and the VAT rate are right-aligned here, while the PDF also
// right-aligns the visto column.
const std::vector<bool> kDestra = {false, false, false, false, true, true, true, false};

// These Word sizes count half points, so 16 prints at 8 pt. The PDF code writes its own sizes as
// plain 8 or 9 and does not use these.
constexpr unsigned kNota = 16;      // 8 pt
constexpr unsigned kTesto = 18;     // 9 pt
constexpr unsigned kCorpo = 20;     // 10 pt
constexpr unsigned kEvidenza = 22;  // 11 pt

// The PDF's columns and lines: 3.6 mm apart, texts wrapped to their room. An invoice number of
// twelve characters ("FT-2026/0001") fits its room whole: it ends 1 mm before the date, whose
// blank of twelve underscores ends before the issuer; the issuer's room ends 1 mm before the
// description.
constexpr double kPasso = 3.6;
constexpr double kXNumero = 20;
constexpr double kXData = 41.5;
constexpr double kXEmittente = 62;
constexpr double kXDescrizione = 96;
// 41.5 - 1 - 20 leaves 20.5 mm for the number. The issuer gets 96 - 1 - 62 = 33 mm. Both follow
// the column positions, so moving a column also changes where its neighbour wraps.
constexpr double kLarghezzaNumero = kXData - 1 - kXNumero;
constexpr double kLarghezzaEmittente = kXDescrizione - 1 - kXEmittente;

std::string visto_di(const Fattura& f, Lingua lang) {
    return f.visto ? std::string(translate(lang, "stampa.si")) : std::string("\u2014");
}

std::string campo(Lingua lang, const char* chiave, double importo) {
    return std::string(translate(lang, chiave)) + ": " + format_importo(lang, importo);
}

DocxParagraph a_destra(std::string text, unsigned size, bool bold) {
    return docx_paragraph(docx_run(std::move(text), size, bold), DocxJc::Right);
}

// The column titles of the PDF table at the y of `f`; the first row stands 5.76
// mm below them.
void titoli_pdf(FoglioPdf& f) {
    const auto t = [&](const char* k) { return translate(f.lang, k); };
    const PdfFont b = f.fonti.grassetto;
    draw_text_pdf(f.layer, t("stampa.col.n"), 8, kXNumero, f.y, b);
    draw_text_pdf(f.layer, t("doc.data"), 8, kXData, f.y, b);
    draw_text_pdf(f.layer, t("stampa.col.emittente"), 8, kXEmittente, f.y, b);
    draw_text_pdf(f.layer, t("stampa.col.lavoriFatturati"), 8, kXDescrizione, f.y, b);
    // The right edges 150, 163, 185 and 195 are written again in `riga_pdf`. Change both places
    // together, or the titles no longer stand over their figures.
    draw_text_right(f.layer, t("stampa.col.imponibile"), 8, 150, f.y, b);
    draw_text_right(f.layer, t("stampa.col.iva"), 8, 163, f.y, b);
    draw_text_right(f.layer, t("doc.col.totale"), 8, 185, f.y, b);
    draw_text_right(f.layer, t("stampa.col.visto"), 8, 195, f.y, b);
    f.y -= 5.76;
}

// One invoice row. A row that does not fit above the bottom limit starts on a
// new page under the column titles; one taller than a whole page goes on line
// by line, each new page again under the titles, rather than running into the
// footer.
void riga_pdf(FoglioPdf& f, const Fattura& r, double totale) {
    const PdfFont n = f.fonti.regolare;
    // The description ends 3 mm before the taxable amount, right-aligned at 150 mm.
    const std::string imponibile = format_importo(f.lang, r.imponibile);
    const std::vector<std::string> numero =
        wrap_text_pdf(f.layer, r.numero, 8, n, kLarghezzaNumero);
    const std::vector<std::string> emittente =
        wrap_text_pdf(f.layer, r.emittente, 8, n, kLarghezzaEmittente);
    // The room depends on this row's own amount: 150 - 3 - 96 leaves 51 mm less the width of the
    // printed figure, so an amount 15 mm wide leaves 36 mm.
    const std::vector<std::string> descrizione =
        wrap_text_pdf(f.layer, r.descrizione, 8, n,
                      150 - text_width_pdf(f.layer, imponibile, 8, n) - 3 - kXDescrizione);
    // At least one line, so that an invoice whose texts are all empty still prints its date and
    // amounts.
    const std::size_t righe =
        std::max<std::size_t>({1, numero.size(), emittente.size(), descrizione.size()});
    // Tests the whole row at once: three lines need 3 x 3.6 + 1.8 = 12.6 mm above the limit.
    if (f.y - (static_cast<double>(righe) * kPasso + 1.8) < kFondoPagina) {
        f.nuova_pagina();
        titoli_pdf(f);
    }
    double y = f.y;
    for (std::size_t i = 0; i < righe; ++i) {
        if (i > 0) {
            y -= kPasso;
            // A row that passed the test above never breaks here, as its last line stands at least
            // 5.4 mm above the limit. This serves rows that do not fit even on the fresh page.
            if (y - 1.8 < kFondoPagina) {
                f.nuova_pagina();
                titoli_pdf(f);
                // `titoli_pdf` has lowered `f.y` below the new titles, so the local `y` must be
                // read again after it.
                y = f.y;
            }
        }
        if (i < numero.size()) draw_text_pdf(f.layer, numero[i], 8, kXNumero, y, n);
        if (i < emittente.size()) draw_text_pdf(f.layer, emittente[i], 8, kXEmittente, y, n);
        if (i < descrizione.size()) draw_text_pdf(f.layer, descrizione[i], 8, kXDescrizione, y, n);
        // The date, amounts, rate and visto take one line each and belong to the row's first line.
        // Continuation lines carry only the wrapped texts.
        if (i != 0) continue;
        draw_text_pdf(f.layer, format_data_it(r.data), 8, kXData, y, n);
        draw_text_right(f.layer, imponibile, 8, 150, y, n);
        draw_text_right(f.layer, format_cifra(f.lang, Cifra::aliquota, r.iva) + "%", 8, 163, y, n);
        draw_text_right(f.layer, format_importo(f.lang, totale), 8, 185, y, n);
        draw_text_right(f.layer, visto_di(r, f.lang), 8, 195, y, n);
    }
    // From the last line drawn, one step plus the 1.8 mm gap. For three lines that is 7.2 + 5.4 =
    // 12.6 mm in all, the same height the page test reserved.
    f.y = y - kPasso - 1.8;
}

// Wrapped lines of `text` from `y` down, 3.6 mm apart, each moved to a new page
// when it would stand below the limit. Answers the y of the last line drawn.
double testo_pdf(FoglioPdf& f, const std::string& text, double y, PdfFont font) {
    bool prima = true;
    for (const std::string& riga : wrap_text_pdf(f.layer, text, 8, font, kLarghezzaTesto)) {
        if (!prima) y -= kPasso;
        prima = false;
        if (y < kFondoPagina) {
            f.nuova_pagina();
            y = f.y;
        }
        draw_text_pdf(f.layer, riga, 8, 20, y, font);
    }
    // The cursor is left on the last line, not below it, so callers subtract their own spacing.
    // With no lines to draw, `y` comes back unchanged.
    f.y = y;
    return y;
}

}  // namespace

Result<DatiVisto> load_dati_visto(sqlite3* conn, std::string_view computo_id) {
    const Computo computo = TRY(load_computo(conn, computo_id));
    const Project project = TRY(load_project(conn, computo.project_id));
    DatiVisto dati;
    dati.progetto_nome = project.name;
    dati.computo_titolo = computo.titolo;
    // Invoices at the same position follow their date, and one without a date counts as an empty
    // string and comes first. This order is the printed order in both forms.
    dati.fatture = TRY(db::query_all(conn,
                                     "SELECT " + std::string(db::FATTURA_COLUMNS) +
                                         " FROM fatture WHERE computo_id=?1 ORDER BY posizione, "
                                         "COALESCE(data,'')",
                                     {computo_id}, db::read_fattura));
    // `imp` is not a built-in SQLite function, so the statement prepares only on a connection
    // where it is registered. A bill without rows sums to NULL, which COALESCE turns into 0.
    db::Statement somma =
        TRY(db::Statement::prepare(conn,
                                   "SELECT COALESCE(SUM(imp(qty, prezzo_unitario)),0) FROM "
                                   "righe_computo WHERE "
                                   "computo_id=?1"));
    const double importo = TRY(db::query_first(
        somma, {computo_id}, [](const db::Row& row) { return db::get_f64(row, 0); }));
    dati.importo_computo = round_importo(importo, 2);
    dati.intestazione = build_intestazione_documento(conn, project);
    return dati;
}

CifreVisto calcola_cifre_visto(const DatiVisto& dati) {
    CifreVisto c;
    double imponibile = 0;
    double documenti = 0;
    double attestato = 0;
    for (const Fattura& f : dati.fatture) {
        // A taxable amount of 1,000.00 with VAT at 22 gives 1,220.00. The total is rounded before
        // it is stored and added, so the sum of documents agrees with the printed column.
        const double totale =
            round_importo(f.imponibile + calc_importo_pct(f.imponibile, f.iva), 2);
        // One total for each invoice, in the order of `dati.fatture`. Both writers index this list
        // with the invoice's position, so no invoice may be skipped here.
        c.totali_riga.push_back(totale);
        imponibile += f.imponibile;
        documenti += totale;
        // The count and the attested amount grow together, because the attestation sentence prints
        // them side by side as one statement about the same invoices.
        if (f.visto) {
            ++c.vistate;
            attestato += f.imponibile;
        }
    }
    c.imponibile = round_importo(imponibile, 2);
    c.documenti = round_importo(documenti, 2);
    c.importo_attestato = round_importo(attestato, 2);
    // Either amount is enough: a bill of 39,999.99 with invoices of 40,000.00 reaches the
    // threshold. The invoice side counts every invoice, with or without the visto, and both sides
    // are already rounded to cents.
    c.oltre_soglia = dati.importo_computo >= kSoglia || c.imponibile >= kSoglia;
    return c;
}

Result<std::string> build_visto_fatture_docx(const DatiVisto& dati) {
    const Lingua lang = parse_lingua(dati.intestazione.lingua);
    const CifreVisto c = calcola_cifre_visto(dati);
    const auto t = [&](const char* k) { return std::string(translate(lang, k)); };
    DocxDocument doc;
    add_intestazione_docx(doc, dati.intestazione, dati.progetto_nome, t("stampa.visto.titolo"),
                          lang);
    add_riga_docx(doc, translate_fmt(lang, "stampa.lavori", {dati.computo_titolo}), kCorpo);
    add_riga_docx(doc, t("stampa.visto.premessa"), kTesto);
    add_vuota_docx(doc);
    add_paragrafo_docx(doc, t("stampa.visto.sezioneFatture"));

    std::vector<std::vector<std::string>> righe;
    for (std::size_t i = 0; i < dati.fatture.size(); ++i) {
        const Fattura& f = dati.fatture[i];
        // The cells must keep the order of the titles passed to `make_tabella_docx` below, since
        // nothing but position ties a value to its column.
        righe.push_back({f.numero, format_data_it(f.data), f.emittente, f.descrizione,
                         format_importo(lang, f.imponibile),
                         format_cifra(lang, Cifra::aliquota, f.iva) + "%",
                         format_importo(lang, c.totali_riga[i]), visto_di(f, lang)});
    }
    append_table(
        doc, make_tabella_docx(kGriglia,
                               {t("stampa.col.n"), t("doc.data"), t("stampa.col.emittente"),
                                t("stampa.col.lavoriFatturati"), t("stampa.col.imponibile"),
                                t("stampa.col.iva"), t("doc.col.totale"), t("stampa.col.visto")},
                               kDestra, righe));
    add_vuota_docx(doc);
    append_paragraph(
        doc, a_destra(campo(lang, "stampa.visto.totImponibile", c.imponibile), kEvidenza, true));
    append_paragraph(
        doc, a_destra(campo(lang, "stampa.visto.totDocumenti", c.documenti), kCorpo, false));
    append_paragraph(doc, a_destra(campo(lang, "stampa.visto.importoComputo", dati.importo_computo),
                                   kCorpo, false));
    add_vuota_docx(doc);
    add_paragrafo_docx(doc, t("stampa.visto.attestazioneSezione"));
    add_riga_docx(
        doc,
        translate_fmt(lang, "stampa.visto.testoPrimo",
                      {std::to_string(c.vistate), format_importo(lang, c.importo_attestato)}),
        kTesto);
    add_riga_docx(doc, t("stampa.visto.testoSecondo"), kTesto);
    if (c.oltre_soglia) add_riga_docx(doc, t("stampa.visto.oltreSoglia"), kTesto, true);
    // Notes come in a second pass, after the attestation, each naming its invoice number because
    // it stands away from its row. A note of white space alone prints nothing. Only the Word form
    // carries them.
    for (const Fattura& f : dati.fatture) {
        const std::string_view nota = trim_white_space(f.note);
        if (nota.empty()) continue;
        DocxRun run =
            docx_run(translate_fmt(lang, "stampa.visto.notaFattura", {f.numero, nota}), kNota);
        run.italic = true;
        append_paragraph(doc, docx_paragraph(std::move(run)));
    }
    add_firme_docx(doc, dati.intestazione, lang);
    return pack_documento_docx(doc, "generazione visto sulle fatture: ");
}

Status write_visto_fatture_pdf(const DatiVisto& dati, const std::filesystem::path& out_path) {
    const Lingua lang = parse_lingua(dati.intestazione.lingua);
    const CifreVisto c = calcola_cifre_visto(dati);
    const std::string titolo(translate(lang, "stampa.visto.titolo"));
    const std::string lavori = translate_fmt(lang, "stampa.lavori", {dati.computo_titolo});
    NuovoDocumentoPdf nd = new_pdf_document(kTipoVistoFatture, 210, 297);
    const FontiPdf fonti = TRY(load_pdf_fonts(nd.doc));
    FoglioPdf f{nd.doc, fonti, lang, {}, get_pdf_layer(nd.doc, nd.pagina, nd.livello)};
    // The first page is entered by hand in the list that `finish_pdf` receives at the end.
    f.pages.push_back(f.layer);
    f.y = draw_intestazione_pdf(f.layer, fonti.regolare, fonti.grassetto, dati.intestazione,
                                dati.progetto_nome, titolo, std::string_view(lavori), lang);

    double y = f.y;
    bool prima = true;
    for (const std::string& riga : wrap_text_pdf(f.layer, translate(lang, "stampa.visto.premessa"),
                                                 8, fonti.regolare, kLarghezzaTesto)) {
        if (!prima) y -= kPasso;
        prima = false;
        draw_text_pdf(f.layer, riga, 8, 20, y, fonti.regolare);
    }
    // One step plus 2.88 mm puts the column titles 6.48 mm below the last line of the
    // introduction.
    f.y = y - kPasso - 2.88;
    titoli_pdf(f);
    for (std::size_t i = 0; i < dati.fatture.size(); ++i)
        riga_pdf(f, dati.fatture[i], c.totali_riga[i]);

    // Asked for once, before the totals, because the draws down to the attestation heading do not
    // test the page limit. They descend 5.04 + 4.32 + 4.32 + 7.92 = 21.6 mm, and the first line of
    // the text stands 5.04 mm lower. Adding a line to the block means raising this figure.
    f.fa_spazio(43.2);
    // Draws at the cursor without moving it, so each call needs its own step down first.
    const auto totale = [&](const char* chiave, double importo, double size, PdfFont font) {
        draw_text_pdf(f.layer, translate(lang, chiave), size, 24, f.y, font);
        draw_text_right(f.layer, format_importo(lang, importo), size, 185, f.y, font);
    };
    f.y -= 5.04;
    totale("stampa.visto.totImponibile", c.imponibile, 9, fonti.grassetto);
    f.y -= 4.32;
    totale("stampa.visto.totDocumenti", c.documenti, 8, fonti.regolare);
    f.y -= 4.32;
    totale("stampa.visto.importoComputo", dati.importo_computo, 8, fonti.regolare);
    f.y -= 7.92;
    draw_text_pdf(f.layer, translate(lang, "stampa.visto.attestazione"), 9, 20, f.y,
                  fonti.grassetto);

    // The text may run onto a new page, so what follows is placed from the returned `y` and not
    // from the position before the call.
    double ultima = testo_pdf(
        f,
        translate_fmt(lang, "stampa.visto.testo",
                      {std::to_string(c.vistate), format_importo(lang, c.importo_attestato)}),
        f.y - 5.04, fonti.regolare);
    if (c.oltre_soglia)
        ultima = testo_pdf(f, std::string(translate(lang, "stampa.visto.oltreSoglia")),
                           ultima - kPasso - 2.16, fonti.grassetto);
    f.y = ultima - kPasso - 8.64;
    // The signature stands 12.24 mm under the last text line. Where that falls below the limit, it
    // goes at the new page's starting position instead.
    if (f.y < kFondoPagina) f.nuova_pagina();
    draw_text_pdf(f.layer, translate(lang, "stampa.firma.dl"), 8, 24, f.y, fonti.regolare);
    // `out_path` is used only here, so a failure to load the fonts returns before the target is
    // touched. The document is moved away, and nothing can be drawn after this call.
    return finish_pdf(std::move(nd.doc), out_path, f.pages, fonti.regolare, titolo, lang);
}
