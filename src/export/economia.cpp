/*
 * Turns one day-work list into a Word document or a PDF. Both exports start from
 * `load_dati_economia`, which gathers the list, its project's header and its items, and both take
 * the language from that header. The row amounts come from `calc_importo_quantita` and the closing
 * figures from `totali_economia`, so the two formats show the same numbers. The Word path builds
 * the bytes in memory before writing them; the PDF path draws straight onto pages, moving the
 * position `f.y` down as it goes.
 */
#include "export/economia.h"

#include "db/load.h"
#include "db/readers.h"
#include "docx/docx.h"
#include "export/docx_blocchi.h"
#include "export/numeri.h"
#include "files/output_file.h"
#include "i18n/i18n.h"
#include "importi/importi.h"
#include "pdf/testo.h"

namespace {

// Widths, right-justify flags, column keys and row cells are matched by position only: a column
// added or moved here must change in the same place in all of them, and in the PDF positions
// below.
const std::vector<unsigned> kLarghezzeDocx = {1200, 4200, 700, 900, 1100, 1200};
const std::vector<bool> kDestra = {false, false, false, true, true, true};
constexpr unsigned kTitoloLista = 22;  // 11 pt

// The PDF columns (mm): left-aligned texts from x, figures right-aligned at x.
constexpr double kXTipo = 20;
constexpr double kXDescrizione = 41;
constexpr double kXUm = 119;
constexpr double kXQuantita = 150;
constexpr double kXPrezzo = 174;
constexpr double kXImporto = 195;
constexpr double kCorpo = 8;  // pt
// A row of n wrapped lines takes n × 3.6 + 1.8 mm: three lines take 12.6 mm.
constexpr double kPassoRiga = 3.6;
constexpr double kMargineRiga = 1.8;

// The subtotal lines worth printing (label, amount), in kind order, then the total.
struct RigaTotaleEconomia {
    std::string etichetta;
    double importo;
};

// The comparison with zero can be exact because `totali_economia` has already rounded the
// subtotals. A negative subtotal is kept. The grand total is not in the result: both callers print
// it themselves, in bold.
std::vector<RigaTotaleEconomia> subtotali(const TotaliEconomia& t, Lingua lang) {
    std::vector<RigaTotaleEconomia> out;
    for (std::size_t i = 0; i < 3; ++i)
        if (t.per_tipo[i] != 0)
            out.push_back({translate_fmt(lang, "stampa.eco.totaleTipo",
                                         {label_tipo_economia(kTipiEconomia[i], lang)}),
                           t.per_tipo[i]});
    return out;
}

}  // namespace

// The column numbers follow the SELECT in `load_righe_economia`; reordering one without the other
// would mix up the fields.
Result<VoceEconomiaDoc> read_riga_economia(const db::Row& row) {
    VoceEconomiaDoc v;
    v.tipo = TRY(db::get_text(row, 0));
    v.descrizione = TRY(db::get_text(row, 1));
    v.um = TRY(db::get_opt_text(row, 2));
    v.qty = TRY(db::get_f64(row, 3));
    v.prezzo = TRY(db::get_f64(row, 4));
    return v;
}

Result<std::vector<VoceEconomiaDoc>> load_righe_economia(sqlite3* conn, std::string_view lista_id) {
    return db::query_all(conn,
                         "SELECT tipo, descrizione, um, qty, prezzo FROM voci_economia WHERE "
                         "lista_id=?1 ORDER BY posizione",
                         {lista_id}, read_riga_economia);
}

Result<DatiEconomia> load_dati_economia(sqlite3* conn, std::string_view lista_id) {
    db::Statement lista_stmt =
        TRY(db::Statement::prepare(conn, "SELECT * FROM liste_economia WHERE id=?1"));
    // The list comes first because its `project_id` is the only way here to the project.
    const ListaEconomia lista = TRY(db::query_lista_economia(lista_stmt, lista_id));
    const Project project = TRY(load_project(conn, lista.project_id));
    DatiEconomia dati;
    dati.progetto_nome = project.name;
    dati.titolo = lista.titolo;
    dati.voci = TRY(load_righe_economia(conn, lista_id));
    dati.intestazione = build_intestazione_documento(conn, project);
    return dati;
}

std::string label_tipo_economia(std::string_view tipo, Lingua lang) {
    // The key is the prefix plus the kind, so "nolo" looks up "stampa.eco.nolo". The match is
    // case-sensitive: "Nolo" falls through and is printed as stored.
    for (const char* k : kTipiEconomia)
        if (tipo == k) return std::string(translate(lang, std::string("stampa.eco.") + k));
    return std::string(tipo);
}

TotaliEconomia totali_economia(const std::vector<VoceEconomiaDoc>& voci) {
    TotaliEconomia t;
    for (const VoceEconomiaDoc& v : voci) {
        const double importo = calc_importo_quantita(v.qty, v.prezzo);
        // The total adds up the items, not the subtotals. With a "nolo" item of 100 and a
        // "trasporto" item of 50, `per_tipo` is {0, 100, 0} and `totale` is 150.
        t.totale += importo;
        for (std::size_t i = 0; i < 3; ++i)
            if (v.tipo == kTipiEconomia[i]) t.per_tipo[i] += importo;
    }
    // Rounding after the sum removes the residue of binary addition: 0.1 + 0.2 is held as slightly
    // more than 0.3.
    for (double& s : t.per_tipo) s = round_importo(s, 2);
    t.totale = round_importo(t.totale, 2);
    return t;
}

Result<std::string> build_economia_docx(const DatiEconomia& dati) {
    const Lingua lang = parse_lingua(dati.intestazione.lingua);
    DocxDocument doc;
    // The blocks append to the end of the document, so the order of the calls from here on is the
    // order on paper.
    add_intestazione_docx(doc, dati.intestazione, dati.progetto_nome,
                          translate(lang, "doc.economia"), lang);
    add_riga_docx(doc, dati.titolo, kTitoloLista, true);

    std::vector<std::vector<std::string>> righe;
    // An absent unit becomes an empty cell, so that each row keeps its six cells.
    for (const VoceEconomiaDoc& v : dati.voci)
        righe.push_back({label_tipo_economia(v.tipo, lang), v.descrizione, v.um.value_or(""),
                         format_quantita(lang, v.qty), format_cifra(lang, Cifra::prezzo, v.prezzo),
                         format_importo(lang, calc_importo_quantita(v.qty, v.prezzo))});
    std::vector<std::string> colonne;
    for (const char* key : {"stampa.col.tipo", "doc.col.descrizione", "doc.col.um",
                            "doc.col.quantita", "doc.col.prezzo", "doc.col.importo"})
        colonne.emplace_back(translate(lang, key));
    append_table(doc, make_tabella_docx(kLarghezzeDocx, colonne, kDestra, righe));
    add_vuota_docx(doc);

    const TotaliEconomia t = totali_economia(dati.voci);
    for (const RigaTotaleEconomia& s : subtotali(t, lang))
        append_paragraph(doc, add_docx_campo(s.etichetta, format_importo(lang, s.importo), false));
    append_paragraph(doc, add_docx_campo(translate(lang, "stampa.tot.totale"),
                                         format_importo(lang, t.totale), true));
    add_firme_docx(doc, dati.intestazione, lang);
    return pack_documento_docx(doc, "generazione economia: ");
}

Status export_economia_docx(sqlite3* conn, std::string_view lista_id,
                            const std::filesystem::path& out_path) {
    const DatiEconomia dati = TRY(load_dati_economia(conn, lista_id));
    // The target is touched only after the whole document has been built; a failed load or build
    // returns before it.
    const std::string bytes = TRY(build_economia_docx(dati));
    return write_output_file(out_path, bytes);
}

// The titles use the same x constants and alignment as the item rows, so they stay above their
// columns. Heights grow upwards, hence the lower value handed back for the next line.
double draw_colonne_economia_pdf(Lingua lang, PdfFont grassetto, const PdfLayer& layer, double y) {
    draw_text_pdf(layer, translate(lang, "stampa.col.tipo"), kCorpo, kXTipo, y, grassetto);
    draw_text_pdf(layer, translate(lang, "doc.col.descrizione"), kCorpo, kXDescrizione, y,
                  grassetto);
    draw_text_pdf(layer, translate(lang, "doc.col.um"), kCorpo, kXUm, y, grassetto);
    draw_text_right(layer, translate(lang, "doc.col.quantita"), kCorpo, kXQuantita, y, grassetto);
    draw_text_right(layer, translate(lang, "doc.col.prezzo"), kCorpo, kXPrezzo, y, grassetto);
    draw_text_right(layer, translate(lang, "doc.col.importo"), kCorpo, kXImporto, y, grassetto);
    return y - 5.76;
}

Status write_economia_pdf(sqlite3* conn, std::string_view lista_id,
                          const std::filesystem::path& out_path) {
    const DatiEconomia dati = TRY(load_dati_economia(conn, lista_id));
    const Lingua lang = parse_lingua(dati.intestazione.lingua);
    const std::string titolo(translate(lang, "doc.economia"));
    NuovoDocumentoPdf nd = new_pdf_document("Lavori in economia", 210, 297);
    const FontiPdf fonti = TRY(load_pdf_fonts(nd.doc));
    FoglioPdf f{nd.doc, fonti, lang, {}, get_pdf_layer(nd.doc, nd.pagina, nd.livello)};
    // The first page's layer is listed by hand, since `finish_pdf` at the end works from
    // `f.pages`.
    f.pages.push_back(f.layer);
    f.y = draw_intestazione_pdf(f.layer, fonti.regolare, fonti.grassetto, dati.intestazione,
                                dati.progetto_nome, titolo, dati.titolo, lang);
    // Captured by reference, so each call draws on the layer and at the height current at that
    // moment, including after a page change.
    const auto colonne = [&] {
        f.y = draw_colonne_economia_pdf(lang, fonti.grassetto, f.layer, f.y);
    };
    colonne();

    for (const VoceEconomiaDoc& v : dati.voci) {
        // Only the description and the unit wrap; `celle.n` is the number of lines the row needs,
        // and the shorter of the two cells runs out earlier.
        const CelleRigaPdf celle = wrap_celle_riga_pdf(f, std::nullopt, v.descrizione, v.um);
        const double altezza = static_cast<double>(celle.n) * kPassoRiga + kMargineRiga;
        if (f.fa_spazio(altezza)) colonne();
        // The kind and the three figures are drawn once, before the line loop can change page, so
        // they stay beside the item's first line.
        draw_text_pdf(f.layer, label_tipo_economia(v.tipo, lang), kCorpo, kXTipo, f.y,
                      fonti.regolare);
        draw_text_right(f.layer, format_quantita(lang, v.qty), kCorpo, kXQuantita, f.y,
                        fonti.regolare);
        draw_text_right(f.layer, format_cifra(lang, Cifra::prezzo, v.prezzo), kCorpo, kXPrezzo, f.y,
                        fonti.regolare);
        draw_text_right(f.layer, format_importo(lang, calc_importo_quantita(v.qty, v.prezzo)),
                        kCorpo, kXImporto, f.y, fonti.regolare);
        // An item taller than what is left of a fresh page goes on line by line, each next page
        // under the column titles again, rather than running into the footer.
        for (std::size_t i = 0; i < celle.n; ++i) {
            // The first line already has its room from the check above; each later one steps down
            // and asks for its own.
            if (i > 0) {
                f.y -= kPassoRiga;
                if (f.fa_spazio(kPassoRiga + kMargineRiga)) colonne();
            }
            if (i < celle.descrizione.size())
                draw_text_pdf(f.layer, celle.descrizione[i], kCorpo, kXDescrizione, f.y,
                              fonti.regolare);
            if (i < celle.um.size())
                draw_text_pdf(f.layer, celle.um[i], kCorpo, kXUm, f.y, fonti.regolare);
        }
        // The loop stops on the last line, so this adds that line and the gap. For three lines,
        // 7.2 mm in the loop plus 5.4 here make the 12.6 of `altezza`.
        f.y -= kPassoRiga + kMargineRiga;
    }

    f.fa_spazio(21.6);
    f.y -= 5.04;
    const TotaliEconomia t = totali_economia(dati.voci);
    for (const RigaTotaleEconomia& s : subtotali(t, lang)) {
        draw_text_right(f.layer, s.etichetta, kCorpo, kXPrezzo, f.y, fonti.regolare);
        draw_text_right(f.layer, format_importo(lang, s.importo), kCorpo, kXImporto, f.y,
                        fonti.regolare);
        // Stepping only after a printed subtotal leaves no hole for a skipped kind.
        f.y -= 4.68;
    }
    draw_text_right(f.layer, translate(lang, "stampa.tot.totale"), kCorpo, kXPrezzo, f.y,
                    fonti.grassetto);
    draw_text_right(f.layer, format_importo(lang, t.totale), kCorpo, kXImporto, f.y,
                    fonti.grassetto);
    // The document is moved away here, so all drawing must be finished before this call.
    return finish_pdf(std::move(nd.doc), out_path, f.pages, fonti.regolare, titolo, lang);
}
