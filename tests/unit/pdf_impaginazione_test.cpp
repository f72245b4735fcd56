// Every PDF of the documents tab, and the cost sharing, price revision and offers comparison,
// written for one project whose every printed text is long (accents, "€", capitals, a
// 67-character code), then read back from the drawn positions: the MediaBox is widened with
// qpdf so that a word drawn off the page is seen by pdftotext. No word may leave the text area,
// overlap another, stand under the bottom limit (but the footer) or lose its text's last word.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "command_test_support.h"
#include "pdf_test_support.h"

namespace {

namespace fs = std::filesystem;
using pdftest::quote;
using pdftest::run;

// A point is 1/72 inch and an inch is 25.4 mm, so one millimetre is 72 / 25.4 = 2.834646 points;
// dividing by this turns pdftotext's points into millimetres.
constexpr double kPuntiPerMm = 2.834646;
// Millimetres above the bottom edge of the page. `difetti` compares it with a word's baseline, not
// with the bottom of its box, so descenders may reach below it.
constexpr double kFondoPaginaTest = 18;

// Each long text is "AQ<n> … ZQ<n>": a printed "AQ<n>" asks for its "ZQ<n>".
const std::string kTesto =
    "Rifacimento completo dell'impermeabilizzazione della copertura piana — guaina "
    "bituminosa ardesiata, risvolti sui parapetti e bocchettoni in rame; CROLLO PARZIALE DEL "
    "PONTEGGIO LATO CORTILE, danni a € 3.500 stimati, WWW MMM àèéìòù ÀÈÉÌÒÙ, opere "
    "provvisionali, smaltimento in discarica autorizzata e oneri della sicurezza compresi";

// The columns that hold printed texts; codes get a 67-character code instead.
const std::set<std::string> kColonneTesto = {"name",
                                             "client",
                                             "location",
                                             "ente",
                                             "oggetto",
                                             "cup",
                                             "cig",
                                             "rup",
                                             "tecnico",
                                             "esecutore",
                                             "descrizione",
                                             "titolo",
                                             "nome",
                                             "note",
                                             "testo",
                                             "emittente",
                                             "numero",
                                             "um",
                                             "qualifica",
                                             "lavorazione",
                                             "nominativo",
                                             "proprietario",
                                             "delibera",
                                             "lavorazioni",
                                             "operai",
                                             "attrezzatura",
                                             "provviste",
                                             "meteo",
                                             "ordini",
                                             "verbali",
                                             "contestazioni",
                                             "varianti",
                                             "presenti",
                                             "contratto_estremi",
                                             "lavorazioni_residue",
                                             "premessa",
                                             "condizioni_pagamento",
                                             "cliente",
                                             "capitolo",
                                             "subappaltatore"};

// One word read back from a PDF. The page number counts from 1, and the coordinates are measured
// from the lower left corner of the page as it was before widening, so a word drawn off the left
// or the bottom gets a negative value.
struct ParolaLarga {
    int page = 0;
    std::string text;
    double x = 0, right = 0, top = 0, bottom = 0;  // millimetres, y upward
    // Places the baseline a fixed share of the box height above its bottom, 0.212 / 1.117 or about
    // 19%. A box from 10 to 14 mm has its baseline at about 10.76 mm.
    double baseline() const { return bottom + (top - bottom) * 0.212 / 1.117; }
};

// The PDF with every MediaBox widened to [-500 -300 1500 1200] points.
fs::path widened(const fs::path& pdf) {
    // Both working files stand beside the PDF and are named after it, so the documents of one
    // folder don't overwrite each other's copies.
    const fs::path qdf = pdf.string() + ".qdf";
    const fs::path wide = pdf.string() + ".wide.pdf";
    // QDF form writes the page dictionaries as plain text, and disabling object streams keeps them
    // out of compressed containers. The search for "/MediaBox" below depends on both.
    run("qpdf --qdf --object-streams=disable " + quote(pdf) + " " + quote(qdf));
    std::string bytes = pdftest::read_file(qdf);
    const std::string box = "/MediaBox [ -500 -300 1500 1200 ]";
    // Each box is replaced from its key up to the closing bracket. The position then moves past
    // the inserted text, which itself contains "/MediaBox" and would otherwise be found again
    // without end.
    for (std::size_t at = 0; (at = bytes.find("/MediaBox", at)) != std::string::npos;) {
        const std::size_t end = bytes.find(']', at);
        bytes.replace(at, end + 1 - at, box);
        at += box.size();
    }
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // fix-qdf reads the file.
    std::ofstream(qdf, std::ios::binary) << bytes;
    // The new boxes can differ in length from the old ones, which shifts the byte offsets in the
    // cross-reference table; fix-qdf rebuilds them and writes the result to standard output.
    run("fix-qdf " + quote(qdf) + " > " + quote(wide));
    return wide;
}

// Reads the words of a PDF that has already gone through `widened`. The conversion below undoes
// that particular box, so passing the original file would give wrong positions.
std::vector<ParolaLarga> parole(const fs::path& wide) {
    const std::string html = run("pdftotext -bbox " + quote(wide) + " - 2>/dev/null").out;
    std::vector<ParolaLarga> out;
    std::regex page_re(R"(<page )");
    // The groups are the left, upper, right and lower edges and then the text, in which markup
    // characters are still written as entities. Matching goes line by line, with one word element
    // expected on each line.
    std::regex word_re(
        R"re(<word xMin="([0-9.-]+)" yMin="([0-9.-]+)" xMax="([0-9.-]+)" yMax="([0-9.-]+)">([^<]*)</word>)re");
    int page = 0;
    std::istringstream lines(html);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, page_re)) {
            // A page element comes before its words, so the count is already right when they are
            // read.
            ++page;
        } else if (std::regex_search(line, m, word_re)) {
            ParolaLarga w;
            w.page = page;
            w.text = pdftest::unescape_html(m[5]);
            // pdftotext measures from the left edge of the widened box, which lies at -500, so 500
            // points are taken off. An xMin of 556.69 becomes 56.69 points, or 20 mm.
            w.x = (std::stod(m[1]) - 500) / kPuntiPerMm;
            w.right = (std::stod(m[3]) - 500) / kPuntiPerMm;
            // pdftotext measures y downward from the top of the box, at 1200 points, so
            // subtracting from 1200 turns it upward and yMin becomes the top edge. A yMin of 1149
            // gives 51 points, about 18 mm above the page bottom.
            w.top = (1200 - std::stod(m[2])) / kPuntiPerMm;
            w.bottom = (1200 - std::stod(m[4])) / kPuntiPerMm;
            out.push_back(w);
        }
    }
    return out;
}

// What is wrong with the layout of `pdf`, one line a fault; empty when nothing is.
std::string difetti(const fs::path& pdf) {
    // Read from the original PDF, because widening gives every page the same box. pdfinfo reports
    // the size of the first page here, and that orientation is applied to the whole document.
    const bool orizzontale =
        run("pdfinfo " + quote(pdf) + " | grep 'Page size'").out.find("841.89 x 595") !=
        std::string::npos;
    // The right edge of the text area in millimetres: 13 mm in from an A4 sheet 297 mm wide when
    // landscape, or 210 mm when portrait.
    const double destra = orizzontale ? 284 : 197;
    const std::vector<ParolaLarga> words = parole(widened(pdf));
    std::string out;
    // With no words the checks below would find nothing to complain of, so an unreadable or blank
    // PDF is reported as a fault here.
    if (words.empty()) return "no words read";
    std::set<std::string> presenti;
    // Picks the tag out of a word with punctuation around it: "(AQ300005," gives "AQ300005". What
    // follows the digits must not be a digit, so a tag is taken with its whole number.
    static const std::regex tag(R"(^[^A-Z0-9]*([AZ]Q[0-9]+)([^0-9].*)?$)");
    for (const ParolaLarga& w : words) {
        std::smatch m;
        if (std::regex_match(w.text, m, tag)) presenti.insert(m[1]);
    }
    // The tags are gathered over the whole document before this check, so a text that starts on
    // one page may end on a later one.
    for (const std::string& t : presenti)
        if (t[0] == 'A' && !presenti.contains("Z" + t.substr(1)))
            out += "text " + t + " printed without its last word\n";
    for (std::size_t i = 0; i < words.size(); ++i) {
        const ParolaLarga& w = words[i];
        const std::string where = "p" + std::to_string(w.page) + " '" + w.text + "' ";
        // The text area begins 19 mm from the left edge. The 0.05 mm allowance absorbs the
        // rounding of the printed coordinates.
        if (w.x < 19 - 0.05 || w.right > destra + 0.05)
            out += where + "x " + std::to_string(w.x) + "-" + std::to_string(w.right) + "\n";
        const double b = w.baseline();
        // A baseline between 6.5 and 12.5 mm counts as the footer. One at 10 mm is accepted, while
        // one at 15 mm lies between the footer and the limit and is reported.
        const bool piede = b > 6.5 && b < 12.5;
        if (b < kFondoPaginaTest - 0.05 && !piede)
            out += where + "under the bottom limit at " + std::to_string(b) + "\n";
        // Starting from i + 1 compares each pair once, so an overlap gives one line rather than
        // two.
        for (std::size_t j = i + 1; j < words.size(); ++j) {
            const ParolaLarga& o = words[j];
            if (o.page != w.page) continue;
            // The shared width and height of the two boxes, negative when they are apart. Words at
            // 20–35 and 34–50 mm share 1 mm of width, and count as overlapping only if they also
            // share more than 0.15 mm of height, so boxes that merely touch are let through.
            const double dx = std::min(w.right, o.right) - std::max(w.x, o.x);
            const double dy = std::min(w.top, o.top) - std::max(w.bottom, o.bottom);
            if (dx > 0.15 && dy > 0.15) out += where + "overlaps '" + o.text + "'\n";
        }
    }
    return out;
}

// Works in stages that must keep this order: fill the demonstration project, lengthen its texts
// directly in the database, export every document, then read each PDF back through `difetti`. Rows
// added after the lengthening would be printed with their short texts.
TEST(PdfImpaginazione, every_document_keeps_long_texts_inside_their_space) {
    cmdtest::Backend b;
    const std::string p = b.ok_json("create_demo_data")["id"];
    // Gives an empty string when the query finds no row; the export that uses it then has no valid
    // id to work on.
    const auto id = [&](const std::string& sql) { return b.query_text(sql).value_or(""); };
    const std::string computo = id("SELECT id FROM computi ORDER BY posizione LIMIT 1");
    // The third estimate by position, compared with the first in the raffronti and confronto
    // documents.
    const std::string altro = id("SELECT id FROM computi ORDER BY posizione LIMIT 1 OFFSET 2");

    // What the demonstration lacks: invoices, a diary day, certificates, a weekly list, units
    // to share a cost among, and the price indices of a revision.
    b.exec(
        "INSERT INTO fatture (id, computo_id, numero, data, emittente, descrizione, "
        "imponibile, visto, created_at) VALUES ('f1','" +
        computo + "','FT-2026/0042','2026-10-31','x','x',123456.78,1,'t'), ('f2','" + computo +
        "','x','2026-10-31','x','x',9.5,0,'t');"
        "INSERT INTO giornale_giorni (id, project_id, data, lavorazioni, operai, attrezzatura, "
        "provviste, meteo, ordini, note, created_at) VALUES ('g','" +
        p +
        "','2026-03-02','x','x','x','x','x','x','x','t');"
        "INSERT INTO certificati (id, project_id, tipo, data, contratto_estremi, "
        "data_consegna, data_ultimazione, giorni_contratto, lavorazioni_residue, presenti, "
        "note, created_at) VALUES ('cu','" +
        p +
        "','ultimazione','2026-05-01','x','2026-01-10','2026-04-30',100,'x','x','x','t');"
        "INSERT INTO liste_settimanali (id, project_id, data_inizio, note, created_at) VALUES "
        "('ls','" +
        p +
        "','2026-03-02','x','t');"
        "INSERT INTO liste_settimanali_righe (id, lista_id, tipo, nominativo, qualifica, "
        "lavorazione, um, g1, posizione) VALUES ('l1','ls','operaio','x',"
        "'muratore specializzato','con operatore abilitato',"
        "'x',8,0), ('l2','ls','operaio','x','x','x','x',8,1);"
        "INSERT INTO condominio_unita (id, project_id, nome, proprietario, millesimi, "
        "posizione) VALUES ('ua','" +
        p + "','x','x',600,0), ('ub','" + p +
        "','x','x',400,1);"
        "INSERT INTO riparti (id, project_id, titolo, spesa, delibera, note) VALUES ('rp','" +
        p +
        "','x',1000,'x','x');"
        "UPDATE projects SET mese_aggiudicazione='2025-01', metodologia_revisione='B';"
        "UPDATE righe_computo SET tol=1;");
    // The award month 2025-01 gets index 100 and the two months under revision get 120, a rise of
    // 20%. They are stored for tol 1, the same value just given to every row of righe_computo.
    for (const char* mese : {"2025-01", "2026-01", "2026-02"})
        b.exec(std::string("INSERT OR REPLACE INTO indici_tol(mese, tol, valore, base, preso_il) "
                           "VALUES ('") +
               mese + "', 1, " + (std::string(mese) == "2025-01" ? "100" : "120") +
               ", 'B21', '2026-01-01T00:00:00Z')");

    // Every printed text long, each row's own "AQ<n> … ZQ<n>"; every code 67 characters. The
    // weekly list keeps its two short texts, whose column they must stay in.
    std::vector<std::string> tabelle;
    {
        // The lock is held just for this block and released before the updates further down.
        DbLock lock(*b.app.db);
        for (const std::string& row :
             dbtest::query_rows(lock.conn(),
                                "SELECT name FROM sqlite_master WHERE type='table' AND name NOT "
                                "LIKE 'sqlite_%' AND name NOT IN ('documenti_emessi','app_meta')"))
            tabelle.push_back(row);
    }
    std::string kTestoSql = kTesto;
    // The text goes into an SQL literal, so its apostrophes are doubled: "dell'imp" becomes
    // "dell''imp". Stepping by 2 passes over both, or the loop would keep doubling the same one.
    for (std::size_t at = 0; (at = kTestoSql.find('\'', at)) != std::string::npos; at += 2)
        kTestoSql.insert(at, "'");
    // Counts the lengthened columns across all the tables, so that each column gets its own range
    // of tag numbers.
    int k = 0;
    for (const std::string& t : tabelle) {
        std::vector<std::string> colonne;
        {
            DbLock lock(*b.app.db);
            // Name and declared type come back joined by "|" in one string, and are split again at
            // the first "|" below.
            colonne = dbtest::query_rows(lock.conn(),
                                         "SELECT name || '|' || type FROM "
                                         "pragma_table_info('" +
                                             t + "')");
        }
        for (const std::string& c : colonne) {
            const std::string nome = c.substr(0, c.find('|'));
            if (c.substr(c.find('|') + 1) != "TEXT") continue;
            // Row l1 keeps "muratore specializzato" for the column check at the end of the test.
            // Its neighbour l2 is lengthened, so the short text is laid out beside a long one.
            const std::string filtro = t == "liste_settimanali_righe" ? " AND id <> 'l1'" : "";
            if (nome == "codice") {
                // The row number near the front keeps the codes of a table distinct, and the tail
                // is long enough that the cut always leaves 67 characters. Rows without a code
                // stay without one.
                b.exec("UPDATE " + t +
                       " SET codice = substr('C' || rowid || '.23456789-ALLEG."
                       "ABCDEFGHIJKLMNOPQRSTUVWXYZ.0123456789.ABCDEFGHIJKLMNOPQRSTUVWXYZ', 1, 67) "
                       "WHERE codice IS NOT NULL AND trim(codice) <> ''");
            } else if (kColonneTesto.contains(nome)) {
                // The third column lengthened gives row 5 the number 300005, so tags don't collide
                // while row ids stay under 100000. The parentheses are needed because `||` binds
                // tighter than `+` in SQLite.
                const std::string n = "(rowid + " + std::to_string(++k * 100000) + ")";
                // A blank field is left blank except in projects, where it is filled as well. This
                // is why the rows inserted above hold 'x' wherever a long text is wanted.
                b.exec("UPDATE " + t + " SET " + nome + " = 'AQ' || " + n + " || ' " + kTestoSql +
                       " ZQ' || " + n + " WHERE (" + nome + " IS NOT NULL AND trim(" + nome +
                       ") <> '' OR '" + t + "' = 'projects')" + filtro);
            }
        }
    }

    const std::string sal = id("SELECT id FROM sal LIMIT 1");
    const std::string relazione = id("SELECT id FROM relazioni LIMIT 1");
    // Builds a tagged text for the blocks passed as arguments. Their numbers, 1 to 7, stay clear
    // of the database tags, which start above 100000. The apostrophe is not doubled, since this
    // text doesn't go through SQL.
    const auto testo = [](int n) {
        return "AQ" + std::to_string(n) + " " + kTesto + " ZQ" + std::to_string(n);
    };
    // A paragraph with a single run; the key passed in chooses whether the value sets its style or
    // its alignment.
    const auto paragrafo = [&](const char* chiave, const char* valore, int n) {
        return Json{{"kind", "paragraph"},
                    {chiave, valore},
                    {"runs", Json::array({Json{{"text", testo(n)}}})}};
    };
    // A heading, a right-aligned and a centred paragraph, and a table of two rows by two cells, so
    // that long texts are tried in each of these layouts.
    const Json blocchi =
        Json::array({paragrafo("style", "h1", 1), paragrafo("align", "right", 2),
                     paragrafo("align", "center", 3),
                     Json{{"kind", "table"},
                          {"rows", Json::array({Json::array({testo(4), testo(5)}),
                                                Json::array({testo(6), testo(7)})})}}});
    // An export command with its arguments; the output path is added later, when the command is
    // run.
    struct Documento {
        std::string comando;
        Json args;
    };
    // The commands are grouped by the id they take: project, estimate, progress statement, then
    // those with arguments of their own.
    std::vector<Documento> documenti;
    for (const char* c : {"export_elenco_elaborati_pdf", "export_project_pdf",
                          "export_elenco_prezzi_pdf", "export_incidenza_mdo_pdf",
                          "export_incidenza_sicurezza_pdf", "export_relazione_materiali_pdf",
                          "export_quadro_economico_pdf", "export_fascicolo_opera_pdf",
                          "export_congruita_pdf", "export_psc_pdf", "export_giustificativi_pdf",
                          "export_piano_manutenzione_pdf", "export_dl_pdf", "export_giornale_pdf"})
        documenti.push_back({c, {{"projectId", p}}});
    for (const char* c :
         {"export_computo_pdf", "export_conto_finale_pdf", "export_cronoprogramma_pdf",
          "export_fascicolo_pdf", "export_fascicolo_collaudo_pdf", "export_libretto_pdf",
          "export_visto_fatture_pdf"})
        documenti.push_back({c, {{"computoId", computo}}});
    for (const char* c : {"export_sal_pdf", "export_sal_privato_pdf", "export_registro_pdf"})
        documenti.push_back({c, {{"salId", sal}}});
    documenti.push_back({"export_certificato_pdf", {{"id", "cu"}}});
    documenti.push_back({"export_lista_settimanale_pdf", {{"id", "ls"}}});
    documenti.push_back(
        {"export_economia_pdf", {{"listaId", id("SELECT id FROM liste_economia")}}});
    documenti.push_back({"export_ferri_pdf", {{"listaId", id("SELECT id FROM ferri_liste")}}});
    documenti.push_back(
        {"export_preventivo_pdf", {{"preventivoId", id("SELECT id FROM preventivi")}}});
    documenti.push_back({"export_raffronti_pdf", {{"computoA", computo}, {"computoB", altro}}});
    documenti.push_back(
        {"export_relazione_rich_pdf", {{"relazioneId", relazione}, {"blocks", blocchi}}});
    documenti.push_back({"export_riparto_pdf", {{"ripartoId", "rp"}}});
    // The months asked for are those given index 120 above, against the base month at 100.
    documenti.push_back({"export_revisione_pdf",
                         {{"projectId", p},
                          {"computoId", computo},
                          {"mesi", {"2026-01", "2026-02"}},
                          {"salContrattuale", 100000}}});
    documenti.push_back(
        {"export_confronto_pdf", {{"projectId", p}, {"computoIds", {computo, altro}}}});

    const fs::path dir = b.dir / "impaginazione";
    fs::create_directories(dir);
    // Taken by reference because the output path is written into the arguments. Each command
    // appears once in the list, so naming the file after it gives every document its own PDF.
    for (Documento& d : documenti) {
        const fs::path pdf = dir / (d.comando + ".pdf");
        d.args["outPath"] = pdf.string();
        const auto answer = b.call(d.comando, d.args.dump());
        // Stops the test when no file was written, since there would be nothing to read back, and
        // shows the command's answer. The layout check below uses EXPECT instead, so one run
        // reports the faults of all the documents.
        ASSERT_TRUE(fs::exists(pdf)) << d.comando << ": " << answer.body;
        EXPECT_EQ(difetti(pdf), "") << d.comando;
    }

    // The weekly list's short Qualifica stays in its 19 mm column (x 48 to 67, text from 49).
    const std::vector<ParolaLarga> lista =
        parole(widened(dir / "export_lista_settimanale_pdf.pdf"));
    for (const char* parola : {"muratore", "specializzato"}) {
        // Without this flag a word that was missing, or broken into pieces, would match nothing
        // and the position checks would pass without having run.
        bool vista = false;
        for (const ParolaLarga& w : lista) {
            if (w.text != parola) continue;
            vista = true;
            // The column starts at 48 mm and its text 1 mm further in, so 49 is the left limit;
            // the right limit is the column's own edge at 67.
            EXPECT_GE(w.x, 49 - 0.05) << parola;
            EXPECT_LE(w.right, 67 + 0.05) << parola;
        }
        EXPECT_TRUE(vista) << parola;
    }
}

}  // namespace
