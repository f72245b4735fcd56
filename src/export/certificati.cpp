/*
 * Loads a works certificate with its project, contract and heading, and prints it as a Word or a
 * PDF document. Both writers start from `load_certificato` and take their content from
 * `build_righe_certificato` and `build_paragrafi_certificato`, so what is printed is decided once
 * and the formats differ in layout. The certificate's type selects title, reference, rows and
 * paragraphs; the heading's language selects the wording. In the PDF, `f.y` is the running
 * position: room is asked with `fa_spazio` first, then text is drawn, then `f.y` is lowered.
 */
#include "export/certificati.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "conti/certificati.h"
#include "db/load.h"
#include "db/load_certificato.h"
#include "docx/docx.h"
#include "export/docx_blocchi.h"
#include "export/numeri.h"
#include "export/righe_importi_sal.h"
#include "files/output_file.h"
#include "i18n/i18n.h"
#include "importi/importi.h"
#include "pdf/misura.h"
#include "pdf/pagina.h"
#include "pdf/testo.h"
#include "text/white_space.h"

namespace {

// The PDF layout: labels at 20 mm, values ending at 190 mm, rows 4.32 mm apart, the lines of
// a wrapped value 3.6 mm apart, paragraphs wrapped to the text area.
constexpr double kSinistra = 20;
constexpr double kDestra = 190;
constexpr double kPassoRiga = 4.32;
constexpr double kPassoValore = 3.6;
// The room asked for a single line. It is less than the row step of 4.32, so the last row on a
// page need not fit the gap that follows it.
constexpr double kAltezzaRiga = 3.6;
// The widest a row's label may be before it wraps, leaving the rest to its value.
constexpr double kEtichettaMassima = 85;

std::string giorni(Lingua lang, std::int64_t n) {
    return translate_plural(lang, "cert.giorni", n);
}

// The days from delivery: a sum of three stored day counts, printed whole even where it leaves
// the 64-bit range, in the form the language uses for it. Past that range only its last two
// figures decide the form, as they do for any count above 100.
std::string giorni_dalla_consegna(Lingua lang, std::int64_t a, std::int64_t b, std::int64_t c) {
    // Three 64-bit counts can overflow 64 bits when added, so the sum is made in 128.
    __int128 s = static_cast<__int128>(a) + b + c;
    constexpr auto kMassimo = static_cast<__int128>(std::numeric_limits<long long>::max());
    if (s <= kMassimo && s >= -kMassimo)
        return translate_plural(lang, "stampa.cert.giorniDaConsegna", static_cast<long long>(s));
    // Adding 100 keeps the count above 100: a sum ending in 01 is looked up as 101, not as a
    // single day.
    const long long forma = 100 + static_cast<long long>((s < 0 ? -s : s) % 100);
    const bool negativo = s < 0;
    // The digits are taken from the absolute value, because the remainder of a negative number is
    // negative and would give characters below '0'. The sign is put back when the text is
    // composed.
    if (negativo) s = -s;
    std::string out;
    do {
        // Digits come out last first, so each goes in at the front. The loop is written out
        // because `std::to_string` takes no 128-bit integer.
        out.insert(out.begin(), static_cast<char>('0' + static_cast<int>(s % 10)));
        s /= 10;
    } while (s != 0);
    return translate_fmt(lang, plural_key(lang, "stampa.cert.giorniDaConsegna", forma),
                         {negativo ? "-" + out : out});
}

std::string data(const std::optional<std::string>& testo) {
    return format_data_it(testo ? std::optional<std::string_view>(*testo) : std::nullopt);
}

std::string ritagliato(std::string_view testo) {
    return std::string(trim_white_space(testo));
}

// The balance a certificate of regular execution proposes: the one typed on it, else the final
// account's balance less the penalty.
double rata_saldo_stampata(const DatiCertificato& d) {
    // A stored 0 counts as not typed. With a proposal of 1200, a typed 1500 prints 1500 and a
    // typed 0 prints 1200; without a proposal the result is 0 and the callers leave the balance
    // out.
    if (d.certificato.rata_saldo != 0 || !d.proposta) return d.certificato.rata_saldo;
    return d.proposta->rata;
}

}  // namespace

// The certificate must be read first, since it names the project, whose id then leads to the
// contract.
Result<DatiCertificato> load_certificato(sqlite3* conn, std::string_view id) {
    DatiCertificato d;
    d.certificato = TRY(load_certificato_record(conn, id));
    const Project progetto = TRY(load_project(conn, d.certificato.project_id));
    d.progetto_nome = progetto.name;
    d.intestazione = build_intestazione_documento(conn, progetto);
    d.contratto = TRY(load_contratto_progetto(conn, progetto.id));
    // Only a certificate of regular execution gets a proposal. For the other types it stays empty,
    // and `rata_saldo_stampata` relies on that.
    if (certificato_tipo(d.certificato.tipo) == CertificatoTipo::RegolareEsecuzione)
        d.proposta = TRY(proposta_rata_saldo(conn, progetto.id, penale_dedotta(d.certificato)));
    return d;
}

std::string titolo_certificato(std::string_view tipo, Lingua lang) {
    // The completion case leaves the switch for the return at the end, so every path gives a
    // title. With no default, a compiler that checks enumerations can point out a type added
    // later.
    switch (certificato_tipo(tipo)) {
        case CertificatoTipo::RegolareEsecuzione:
            return std::string(translate(lang, "stampa.cert.titoloRegolare"));
        case CertificatoTipo::ConsistenzaRisoluzione:
        case CertificatoTipo::ConsistenzaRecesso:
        case CertificatoTipo::ConsistenzaConsegna:
            return std::string(translate(lang, "stampa.cons.titolo"));
        case CertificatoTipo::Ultimazione:
            break;
    }
    return std::string(translate(lang, "stampa.cert.titoloUltimazione"));
}

// The three consistency types share one title, so this line is what tells them apart on paper.
std::string riferimento_certificato(std::string_view tipo, Lingua lang) {
    switch (certificato_tipo(tipo)) {
        case CertificatoTipo::RegolareEsecuzione:
            return std::string(translate(lang, "stampa.cert.rifRegolare"));
        case CertificatoTipo::ConsistenzaRisoluzione:
            return std::string(translate(lang, "stampa.cons.rifRisoluzione"));
        case CertificatoTipo::ConsistenzaRecesso:
            return std::string(translate(lang, "stampa.cons.rifRecesso"));
        case CertificatoTipo::ConsistenzaConsegna:
            return std::string(translate(lang, "stampa.cons.rifConsegna"));
        case CertificatoTipo::Ultimazione:
            break;
    }
    return std::string(translate(lang, "stampa.cert.rifUltimazione"));
}

// Rows are pushed in the order they print. An amount or day count of 0 is taken as not filled in
// and its row is left out, so a true zero never shows as one.
std::vector<RigaCertificato> build_righe_certificato(const DatiCertificato& d, Lingua lang) {
    const Certificato& c = d.certificato;
    const CertificatoTipo tipo = certificato_tipo(c.tipo);
    const bool consistenza = tipo == CertificatoTipo::ConsistenzaRisoluzione ||
                             tipo == CertificatoTipo::ConsistenzaRecesso ||
                             tipo == CertificatoTipo::ConsistenzaConsegna;
    const bool regolare = tipo == CertificatoTipo::RegolareEsecuzione;
    std::vector<RigaCertificato> righe;
    const auto riga = [&](const char* chiave, std::string valore) {
        righe.push_back({std::string(translate(lang, chiave)), std::move(valore)});
    };

    if (const std::string contratto = ritagliato(c.contratto_estremi); !contratto.empty())
        riga("alleg.cat.contratto", contratto);
    // A contractor that is missing and one made only of white space are treated alike: no row.
    if (d.intestazione.esecutore)
        if (const std::string esecutore = ritagliato(*d.intestazione.esecutore); !esecutore.empty())
            riga("anag.esecutore", esecutore);
    // How the contract amount comes from the tender: base, safety outside the discount, the
    // discount and the net works, as every paper of the accounts prints them.
    for (const RigaImportoSal& r :
         righe_ribasso(d.contratto.importi, d.contratto.ribasso, lang, get_separatori(lang)))
        righe.push_back(
            {r.etichetta, (r.meno ? "\u2212\u00A0" : "") + format_importo(lang, *r.importo)});
    // The same stored amount carries a different label on the consistency types, where it is
    // presented as the tender base.
    if (c.importo_contratto != 0)
        riga(consistenza ? "cert.f.baseGara" : "stampa.cert.importoContratto",
             format_importo(lang, c.importo_contratto));
    if (c.data_consegna) riga("cert.f.consegna", data(c.data_consegna));
    if (c.giorni_contratto != 0)
        riga("stampa.cert.tempoContrattuale", giorni(lang, c.giorni_contratto));
    if (c.giorni_proroga != 0) riga("stampa.cert.proroghe", giorni(lang, c.giorni_proroga));
    if (c.giorni_sospensione != 0)
        riga("stampa.cert.sospensioni", giorni(lang, c.giorni_sospensione));
    // Without contract days there is neither a term nor a delay, though extensions and suspensions
    // still have their own rows. Days of 100, 20 and 10 give a term of 130 from delivery. The sign
    // of the delay picks the label and is then dropped: -5 prints as 5 days early.
    if (c.giorni_contratto != 0) {
        riga("stampa.cert.termine", giorni_dalla_consegna(lang, c.giorni_contratto,
                                                          c.giorni_proroga, c.giorni_sospensione));
        // The delay is at most the span of the usable years, so its negation cannot overflow.
        if (const auto ritardo = ritardo_certificato(c); ritardo && *ritardo != 0)
            riga(*ritardo > 0 ? "stampa.cert.ritardo" : "stampa.cert.anticipo",
                 giorni(lang, *ritardo > 0 ? *ritardo : -*ritardo));
    }
    // Unlike the delivery date, this row is printed even when the date is absent.
    if (!consistenza) riga("cert.f.ultimazione", data(c.data_ultimazione));
    if (regolare) {
        if (c.importo_lavori != 0)
            riga("stampa.cert.lavoriEseguiti", format_importo(lang, c.importo_lavori));
        // The penalty rate is nested here so that it never appears without the amount it explains.
        if (c.penale_importo != 0) {
            riga("stampa.cert.penale", format_importo(lang, c.penale_importo));
            if (c.penale_mille > 0)
                riga("stampa.cert.penaleAliquota",
                     translate_fmt(lang, "stampa.cert.penaleMille",
                                   {format_cifra(lang, Cifra::aliquota, c.penale_mille)}));
        }
        // Same source as the balance in the paragraphs, so row and sentence show one figure.
        if (const double rata = rata_saldo_stampata(d); rata != 0)
            riga("stampa.cert.rataSaldo", format_importo(lang, rata));
    }
    if (consistenza && c.importo_lavori != 0)
        riga("stampa.cons.eseguiti", format_importo(lang, c.importo_lavori));
    // With a contract of 100000 and works of 30000, the part not carried out is 70000. Works
    // beyond the contract amount give 0, not a negative figure.
    if (tipo == CertificatoTipo::ConsistenzaRecesso && c.importo_contratto != 0) {
        riga("stampa.cons.nonEseguite",
             format_importo(
                 lang, round_importo(std::max(c.importo_contratto - c.importo_lavori, 0.0), 2)));
        riga("stampa.cons.decimo",
             format_importo(lang, decimo_recesso(c.importo_contratto, c.importo_lavori)));
    }
    return righe;
}

// The text fixed by the type comes first; those present and the notes close every type, and blank
// ones are left out.
std::vector<std::string> build_paragrafi_certificato(const DatiCertificato& d, Lingua lang) {
    const Certificato& c = d.certificato;
    std::vector<std::string> out;
    const auto testo = [&](const char* chiave) { out.emplace_back(translate(lang, chiave)); };
    switch (certificato_tipo(c.tipo)) {
        case CertificatoTipo::Ultimazione:
            testo("stampa.cert.premessaUltimazione");
            out.push_back(translate_fmt(lang, "stampa.cert.certificaUltimazione",
                                        {data(c.data_ultimazione)}));
            // The deadline is printed only together with the remaining works: with no works
            // described, a stored deadline is not shown.
            if (const std::string residue = ritagliato(c.lavorazioni_residue); !residue.empty())
                out.push_back(
                    translate_fmt(lang, "stampa.cert.residue", {residue, data(c.termine_residue)}));
            break;
        case CertificatoTipo::RegolareEsecuzione:
            testo("stampa.cert.premessaRegolare");
            testo("stampa.cert.certificaRegolare");
            // The origin sentence needs the printed balance to equal the proposal. Exact
            // comparison of doubles works because `rata_saldo_stampata` returns the proposal's own
            // value unchanged. A different amount typed by hand drops that sentence and keeps the
            // one proposing the balance.
            if (const double rata = rata_saldo_stampata(d); rata != 0) {
                // Where the proposed balance comes from, when it is the final account's.
                if (d.proposta && d.proposta->rata == rata)
                    out.push_back(translate_fmt(
                        lang, "stampa.cert.origineSaldo",
                        {d.proposta->computo, std::to_string(d.proposta->numero),
                         format_importo(lang, d.proposta->saldo),
                         format_importo(lang, d.proposta->penale), format_importo(lang, rata)}));
                out.push_back(
                    translate_fmt(lang, "stampa.cert.propostaSaldo", {format_importo(lang, rata)}));
            }
            break;
        case CertificatoTipo::ConsistenzaRisoluzione:
            testo("stampa.cons.premessaRisoluzione");
            break;
        case CertificatoTipo::ConsistenzaConsegna:
            testo("stampa.cons.premessaConsegna");
            break;
        case CertificatoTipo::ConsistenzaRecesso:
            testo("stampa.cons.premessaRecesso");
            // For a contract of 100000 and works of 30000 the base is 80000 - 30000 = 50000; works
            // of 90000 exceed the four fifths and give 0. Without a contract amount both this
            // sentence and the one on materials are left out.
            if (c.importo_contratto != 0) {
                // The base of the tenth: what four fifths of the contract amount exceed the
                // works done, so that the sentence and the printed tenth agree.
                const double base =
                    round_importo(std::max(0.8 * c.importo_contratto - c.importo_lavori, 0.0), 2);
                out.push_back(translate_fmt(
                    lang, "stampa.cons.decimoTesto",
                    {format_importo(lang, decimo_recesso(c.importo_contratto, c.importo_lavori)),
                     format_importo(lang, base)}));
                testo("stampa.cons.materiali");
            }
            break;
    }
    if (const std::string presenti = ritagliato(c.presenti); !presenti.empty())
        out.push_back(translate_fmt(lang, "stampa.cert.presenti", {presenti}));
    if (std::string note = ritagliato(c.note); !note.empty()) out.push_back(std::move(note));
    return out;
}

Result<std::string> build_certificato_docx(const DatiCertificato& d) {
    const Lingua lang = parse_lingua(d.intestazione.lingua);
    DocxDocument doc;
    add_intestazione_docx(doc, d.intestazione, d.progetto_nome,
                          titolo_certificato(d.certificato.tipo, lang), lang);
    DocxRun riferimento = docx_run(riferimento_certificato(d.certificato.tipo, lang), k9pt);
    riferimento.italic = true;
    append_paragraph(doc, docx_paragraph(std::move(riferimento)));
    add_vuota_docx(doc);
    // The loop keeps the returned vector alive to its end, so its rows can be taken by reference
    // and their values moved out.
    for (RigaCertificato& r : build_righe_certificato(d, lang)) {
        DocxParagraph p = docx_paragraph(docx_run(r.etichetta + ": ", k10pt, true));
        // Label and value are two runs of one paragraph, which lets only the label be bold.
        p.runs.push_back(docx_run(std::move(r.valore), k10pt));
        append_paragraph(doc, std::move(p));
    }
    add_vuota_docx(doc);
    for (std::string& p : build_paragrafi_certificato(d, lang)) {
        add_riga_docx(doc, std::move(p), k10pt);
        add_vuota_docx(doc);
    }
    add_riga_docx(doc, translate_fmt(lang, "stampa.firma.luogoData", {data(d.certificato.data)}),
                  k10pt);
    add_firme_docx(doc, d.intestazione, lang);
    return pack_documento_docx(doc, "generazione certificato: ");
}

Status write_certificato_docx(sqlite3* conn, std::string_view id,
                              const std::filesystem::path& out_path) {
    const DatiCertificato d = TRY(load_certificato(conn, id));
    // The whole document is built in memory before the output path is touched, so a failure while
    // loading or building writes nothing there.
    const std::string bytes = TRY(build_certificato_docx(d));
    return write_output_file(out_path, bytes);
}

Status write_certificato_pdf(sqlite3* conn, std::string_view id,
                             const std::filesystem::path& out_path) {
    const DatiCertificato d = TRY(load_certificato(conn, id));
    const Lingua lang = parse_lingua(d.intestazione.lingua);
    const std::string titolo = titolo_certificato(d.certificato.tipo, lang);
    NuovoDocumentoPdf nd = new_pdf_document(titolo, 210, 297);
    const FontiPdf fonti = TRY(load_pdf_fonts(nd.doc));
    FoglioPdf f{nd.doc, fonti, lang, {}, get_pdf_layer(nd.doc, nd.pagina, nd.livello)};
    // The first page comes from `new_pdf_document`, so its layer is put on the list by hand;
    // `finish_pdf` receives this list at the end.
    f.pages.push_back(f.layer);
    f.y = draw_intestazione_pdf(f.layer, fonti.regolare, fonti.grassetto, d.intestazione,
                                d.progetto_nome, titolo,
                                riferimento_certificato(d.certificato.tipo, lang), lang) -
          2.16;

    for (const RigaCertificato& r : build_righe_certificato(d, lang)) {
        // A value too wide for the room left of 190 mm is wrapped into lines that fit, each
        // right-aligned, and the row stays whole on one page.
        const std::vector<std::string> etichetta =
            wrap_text_pdf(f.layer, r.etichetta + ":", 8, fonti.grassetto, kEtichettaMassima);
        // Measured on the wrapped lines, so a long label takes the width of its widest line only.
        double larghezza_etichetta = 0;
        for (const std::string& e : etichetta)
            larghezza_etichetta =
                std::max(larghezza_etichetta, text_width_pdf(f.layer, e, 8, fonti.grassetto));
        // The value gets what the label leaves of 170 mm, less a gap of 3: a label 40 mm wide
        // leaves 127 mm, one at the limit of 85 leaves 82.
        const double spazio = kDestra - kSinistra - larghezza_etichetta - 3;
        const std::vector<std::string> righe =
            wrap_text_pdf(f.layer, r.valore, 8, fonti.regolare, spazio);
        const std::size_t n = std::max(etichetta.size(), righe.size());
        // Room is asked for the taller of the two columns before either is drawn. Three lines need
        // 3.6 + 2 x 3.6 = 10.8 mm, and `f.y` then drops by 4.32 + 7.2 = 11.52.
        f.fa_spazio(kAltezzaRiga + static_cast<double>(n - 1) * kPassoValore);
        for (std::size_t i = 0; i < n; ++i) {
            const double y = f.y - static_cast<double>(i) * kPassoValore;
            if (i < etichetta.size())
                draw_text_pdf(f.layer, etichetta[i], 8, kSinistra, y, fonti.grassetto);
            if (i < righe.size()) draw_text_right(f.layer, righe[i], 8, kDestra, y, fonti.regolare);
        }
        f.y -= kPassoRiga + static_cast<double>(n - 1) * kPassoValore;
    }
    f.y -= 2.88;
    for (const std::string& p : build_paragrafi_certificato(d, lang)) {
        for (const std::string& riga :
             wrap_text_pdf(f.layer, p, 8.5, fonti.regolare, kLarghezzaTesto)) {
            // Asked line by line, so a long paragraph may run on to the next page, unlike the rows
            // above.
            f.fa_spazio(kAltezzaRiga);
            draw_text_pdf(f.layer, riga, 8.5, kSinistra, f.y, fonti.regolare);
            f.y -= kPassoRiga;
        }
        f.y -= 1.8;
    }
    f.y -= 7.2;
    // Place and date, the works director and, for the completion, the contractor: each wrapped
    // to the text area, the whole block kept on one page.
    std::vector<std::vector<std::string>> firme = {
        wrap_text_pdf(f.layer,
                      translate_fmt(lang, "stampa.firma.luogoData", {data(d.certificato.data)}), 8,
                      fonti.regolare, kLarghezzaTesto),
        wrap_text_pdf(f.layer, translate(lang, "stampa.firma.dl"), 8, fonti.regolare,
                      kLarghezzaTesto)};
    if (certificato_tipo(d.certificato.tipo) == CertificatoTipo::Ultimazione)
        firme.push_back(wrap_text_pdf(f.layer, format_firma_esecutore(d.intestazione, lang), 8,
                                      fonti.regolare, kLarghezzaTesto));
    // Distances from the last line of one block to the first of the next. Two entries serve at
    // most three blocks; a fourth would need a third distance, because both loops index this array
    // by block.
    const double distanze[] = {10.8, 7.92};
    double altezza = kAltezzaRiga;
    for (std::size_t k = 0; k < firme.size(); ++k)
        altezza += static_cast<double>(firme[k].size() - 1) * kPassoValore +
                   (k + 1 < firme.size() ? distanze[k] : 0);
    // Three one-line blocks need 3.6 + 10.8 + 7.92 = 22.32 mm. The minimum of 14.4 is exactly what
    // two one-line blocks take.
    f.fa_spazio(std::max(altezza, 14.4));
    for (std::size_t k = 0; k < firme.size(); ++k) {
        for (const std::string& riga : firme[k]) {
            draw_text_pdf(f.layer, riga, 8, kSinistra, f.y, fonti.regolare);
            f.y -= kPassoValore;
        }
        // The inner loop has already gone down 3.6 after the last line, so that step is taken off:
        // 10.8 becomes a further 7.2.
        if (k + 1 < firme.size()) f.y -= distanze[k] - kPassoValore;
    }
    // The document is moved away here, so all drawing must be done by this point.
    return finish_pdf(std::move(nd.doc), out_path, f.pages, fonti.regolare, titolo, lang);
}
