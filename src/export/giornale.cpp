#include "export/giornale.h"

#include <utility>

#include "db/load.h"
#include "db/readers.h"
#include "db/rows.h"
#include "docx/docx.h"
#include "export/docx_blocchi.h"
#include "files/output_file.h"
#include "i18n/i18n.h"
#include "pdf/misura.h"
#include "pdf/pagina.h"
#include "pdf/testo.h"
#include "text/white_space.h"

namespace {

// The PDF layout: texts at 20 mm, the continuation lines of an entry at 26 mm, entries wrapped
// at 124 characters.
constexpr double kSinistra = 20;
constexpr double kRientro = 26;
// Every line of an entry fits the room of its indented lines, from 26 mm to the text edge.
constexpr double kLarghezzaVoce = 195 - kRientro;
constexpr double kSpazioGiornata = 14.4;
constexpr double kSopraTitolo = 3.24;
constexpr double kSottoTitolo = 4.86;
constexpr double kAltezzaRiga = 3.6;
constexpr double kPassoRiga = 4.14;
constexpr double kDopoGiornata = 1.44;
constexpr double kSopraFirma = 10.8;

// The PDF's own title and header subtitle stay Italian in every language.
constexpr std::string_view kTitoloInterno = "Giornale dei lavori";
constexpr std::string_view kSottotitoloPdf =
    "art. 12, comma 1, lettera a) dell'Allegato II.14 al D.Lgs. 36/2023";

std::string ritagliato(std::string_view testo) {
    return std::string(trim_white_space(testo));
}

std::string testo_operai(const GiornaleGiorno& g, Lingua lang) {
    std::string descrizione = ritagliato(g.operai);
    if (g.operai_n <= 0) return descrizione;
    const std::string n = std::to_string(g.operai_n);
    if (descrizione.empty()) return translate_fmt(lang, "stampa.giornale.operaiSoloTot", {n});
    return translate_fmt(lang, "stampa.giornale.operaiTot", {std::move(descrizione), n});
}

// Word keeps a bare line feed inside a run as nothing at all, so the two words around it would
// read as one: each line break (CR LF, LF or CR) becomes one blank of the same run.
std::string una_riga(std::string testo) {
    std::string out;
    out.reserve(testo.size());
    for (std::size_t i = 0; i < testo.size(); ++i) {
        const char c = testo[i];
        if (c == '\r' && i + 1 < testo.size() && testo[i + 1] == '\n') continue;
        out += (c == '\n' || c == '\r') ? ' ' : c;
    }
    return out;
}

std::string titolo_giornata(const GiornaleGiorno& g, Lingua lang) {
    return translate_fmt(lang, "stampa.giornale.giornata", {g.data});
}

}  // namespace

Result<DatiGiornale> load_dati_giornale(sqlite3* conn, std::string_view project_id) {
    const Project progetto = TRY(load_project(conn, project_id));
    DatiGiornale d;
    d.progetto_nome = progetto.name;
    d.giorni = TRY(load_giornale_giorni(conn, project_id));
    d.intestazione = build_intestazione_documento(conn, progetto);
    return d;
}

Result<std::vector<GiornaleGiorno>> load_giornale_giorni(sqlite3* conn,
                                                         std::string_view project_id) {
    // created_at has whole seconds: the rowid keeps the creation order within one second.
    return db::query_all(conn,
                         db::with_columns("SELECT {} FROM giornale_giorni WHERE project_id=?1 "
                                          "ORDER BY data, created_at, rowid",
                                          db::GIORNALE_GIORNO_COLUMNS),
                         {std::string(project_id)}, db::read_giornale_giorno);
}

std::vector<VoceGiornata> build_voci_giornata(const GiornaleGiorno& g, Lingua lang) {
    const std::pair<const char*, std::string> candidate[] = {
        {"gio.campo.lavorazioni", ritagliato(g.lavorazioni)},
        {"gio.operai", testo_operai(g, lang)},
        {"gio.campo.attrezzatura", ritagliato(g.attrezzatura)},
        {"gio.campo.provviste", ritagliato(g.provviste)},
        {"gio.campo.meteo", ritagliato(g.meteo)},
        {"gio.campo.idrometriche", ritagliato(g.idrometriche)},
        {"gio.campo.ordini", ritagliato(g.ordini)},
        {"gio.campo.relazioni", ritagliato(g.relazioni)},
        {"gio.campo.verbali", ritagliato(g.verbali)},
        {"gio.campo.contestazioni", ritagliato(g.contestazioni)},
        {"gio.campo.varianti", ritagliato(g.varianti)},
        {"gio.campo.note", ritagliato(g.note)},
    };
    std::vector<VoceGiornata> voci;
    for (const auto& [chiave, testo] : candidate)
        if (!testo.empty()) voci.push_back({std::string(translate(lang, chiave)), testo});
    return voci;
}

Result<std::string> build_giornale_docx(const DatiGiornale& d) {
    const Lingua lang = parse_lingua(d.intestazione.lingua);
    DocxDocument doc;
    add_intestazione_docx(doc, d.intestazione, d.progetto_nome,
                          translate(lang, "stampa.giornale.titolo"), lang);
    DocxRun riferimento =
        docx_run(std::string(translate(lang, "stampa.giornale.riferimento")), k9pt);
    riferimento.italic = true;
    append_paragraph(doc, docx_paragraph(std::move(riferimento)));
    if (d.giorni.empty())
        add_riga_docx(doc, std::string(translate(lang, "stampa.giornale.nessunaGiornata")), k10pt);
    for (const GiornaleGiorno& g : d.giorni) {
        add_riga_docx(doc, titolo_giornata(g, lang), k12pt, true);
        for (VoceGiornata& v : build_voci_giornata(g, lang)) {
            DocxParagraph p = docx_paragraph(docx_run(v.etichetta + ": ", k10pt, true));
            p.runs.push_back(docx_run(una_riga(std::move(v.testo)), k10pt));
            append_paragraph(doc, std::move(p));
        }
    }
    add_firme_docx(doc, d.intestazione, lang);
    return pack_documento_docx(doc, "generazione giornale dei lavori: ");
}

Status write_giornale_docx(sqlite3* conn, std::string_view project_id,
                           const std::filesystem::path& out_path) {
    const DatiGiornale d = TRY(load_dati_giornale(conn, project_id));
    const std::string bytes = TRY(build_giornale_docx(d));
    return write_output_file(out_path, bytes);
}

Status write_giornale_pdf(sqlite3* conn, std::string_view project_id,
                          const std::filesystem::path& out_path) {
    const DatiGiornale d = TRY(load_dati_giornale(conn, project_id));
    const Lingua lang = parse_lingua(d.intestazione.lingua);
    const std::string_view titolo = translate(lang, "stampa.giornale.titolo");
    NuovoDocumentoPdf nd = new_pdf_document(kTitoloInterno, 210, 297);
    const FontiPdf fonti = TRY(load_pdf_fonts(nd.doc));
    FoglioPdf f{nd.doc, fonti, lang, {}, get_pdf_layer(nd.doc, nd.pagina, nd.livello)};
    f.pages.push_back(f.layer);
    f.y = draw_intestazione_pdf(f.layer, fonti.regolare, fonti.grassetto, d.intestazione,
                                d.progetto_nome, titolo, kSottotitoloPdf, lang);

    if (d.giorni.empty())
        draw_text_pdf(f.layer, translate(lang, "stampa.giornale.nessunaGiornata"), 8, kSinistra,
                      f.y, fonti.regolare);
    for (const GiornaleGiorno& g : d.giorni) {
        f.fa_spazio(kSpazioGiornata);
        f.y -= kSopraTitolo;
        draw_text_pdf(f.layer, titolo_giornata(g, lang), 10, kSinistra, f.y, fonti.grassetto);
        f.y -= kSottoTitolo;
        for (const VoceGiornata& v : build_voci_giornata(g, lang)) {
            // Line breaks inside the text are word breaks here: the wrap splits at any white
            // space and joins the words with one blank.
            const std::vector<std::string> righe = wrap_text_pdf(
                f.layer, v.etichetta + ": " + v.testo, 8.5, fonti.regolare, kLarghezzaVoce);
            for (std::size_t i = 0; i < righe.size(); ++i) {
                f.fa_spazio(kAltezzaRiga);
                draw_text_pdf(f.layer, righe[i], 8.5, i == 0 ? kSinistra : kRientro, f.y,
                              fonti.regolare);
                f.y -= kPassoRiga;
            }
        }
        f.y -= kDopoGiornata;
    }

    // A register that must be signed keeps its signature line: when it would fall at the bottom
    // limit or below, it moves to the top of a continuation page.
    f.y -= kSopraFirma;
    if (f.y <= kFondoPagina) f.nuova_pagina();
    draw_text_pdf(f.layer, translate(lang, "stampa.firma.dl"), 8, kSinistra, f.y, fonti.regolare);
    return finish_pdf(std::move(nd.doc), out_path, f.pages, fonti.regolare, titolo, lang);
}
