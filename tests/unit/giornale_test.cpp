/*
 * Drives the diary commands through a test Backend and checks the stored days first, then the
 * printed DOCX and PDF. The storage tests create, update, list and delete days by command, and
 * compare whole listings before and after a refusal to show that nothing was written. The printing
 * tests mostly insert rows by SQL, export them, and read the files back as paragraphs and as words
 * with their positions in millimetres. Nearly all helpers work on the project with id "p", so
 * progetto_giornale has to run on a Backend before the others are of use.
 */
#include "commands/giornale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ipc/dispatch.h"
#include "command_test_support.h"
#include "docx_test_support.h"
#include "pdf_test_support.h"
#include "text/white_space.h"

namespace {

using cmdtest::Backend;

// The id "p" is fixed because lista, stampa_giornale and inserisci_giorno name it too. The
// language is pasted into the SQL as it is, so it must hold no quote.
void progetto_giornale(Backend& b, const char* doc_lang = "it") {
    b.exec(std::string("INSERT INTO projects (id, name, created_at, updated_at, doc_lang) VALUES "
                       "('p', 'Scuola', 't', 't', '") +
           doc_lang + "')");
}

Json crea_giorno(Backend& b, const std::string& data, const std::string& project = "p") {
    return b.ok_json("create_giornale_giorno", Json{{"projectId", project}, {"data", data}}.dump());
}

Json lista(Backend& b) {
    return b.ok_json("list_giornale", R"({"projectId":"p"})");
}

// A whole input with every text empty, to be changed field by field.
Json input_vuoto(const std::string& data) {
    Json in = Json::object();
    in["data"] = data;
    // The keys must all be there: an update whose input lacks note is refused, not filled in with
    // a default.
    for (const char* k :
         {"lavorazioni", "operai", "attrezzatura", "provviste", "meteo", "idrometriche", "ordini",
          "relazioni", "verbali", "contestazioni", "varianti", "note"})
        in[k] = "";
    in["operaiN"] = 0;
    return in;
}

// Gives back the raw answer, which is the text null both for a day that was changed and for an id
// that does not exist. To tell the two apart a test has to list the days again.
std::string aggiorna(Backend& b, const std::string& id, const Json& input) {
    return b.ok("update_giornale_giorno", Json{{"id", id}, {"input", input}}.dump());
}

// The fields of a record whatever their order (the order is checked once, on its own).
std::map<std::string, std::string> campi(const Json& record) {
    std::map<std::string, std::string> out;
    // Values are kept as JSON text, so the number 3 and the string "3" stay different when two
    // maps are compared.
    for (auto it = record.begin(); it != record.end(); ++it) out[it.key()] = it.value().dump();
    return out;
}

// Keeps the order of the listing, so comparing the result also checks how the days are sorted.
std::vector<std::string> ids(const Json& giorni) {
    std::vector<std::string> out;
    for (const Json& g : giorni) out.push_back(g["id"].get<std::string>());
    return out;
}

TEST(Giornale, OneDayPerDateAndEveryFieldStoredAsGiven) {
    Backend b;
    progetto_giornale(b);
    const Json a = crea_giorno(b, "2024-03-01");
    // The record's keys in their order, a new day empty.
    std::vector<std::string> chiavi;
    for (auto it = a.begin(); it != a.end(); ++it) chiavi.push_back(it.key());
    EXPECT_EQ(chiavi, (std::vector<std::string>{"id", "projectId", "data", "lavorazioni", "operai",
                                                "operaiN", "attrezzatura", "provviste", "meteo",
                                                "idrometriche", "ordini", "relazioni", "verbali",
                                                "contestazioni", "varianti", "note"}));
    Json atteso = input_vuoto("2024-03-01");
    // The input has no id or projectId, but the record does; with these two added the maps cover
    // the same sixteen keys.
    atteso["id"] = a["id"];
    atteso["projectId"] = "p";
    EXPECT_EQ(campi(a), campi(atteso));
    EXPECT_TRUE(a["operaiN"].is_number_integer());

    // The same date again answers the same day and writes nothing.
    EXPECT_EQ(crea_giorno(b, "2024-03-01")["id"], a["id"]);
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM giornale_giorni"), 1);

    // An update may give a day the date of another: both list, in creation order, and creating
    // that date answers one of them without inserting.
    const Json c = crea_giorno(b, "2024-03-05");
    // Moves c onto the date of a. From here two rows share 2024-03-01, which creating a day by
    // command would not bring about.
    EXPECT_EQ(aggiorna(b, c["id"], input_vuoto("2024-03-01")), "null");
    const Json d = crea_giorno(b, "2024-02-28");
    const std::string condivisa = crea_giorno(b, "2024-03-01")["id"];
    EXPECT_TRUE(condivisa == a["id"] || condivisa == c["id"]) << condivisa;
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM giornale_giorni"), 3);
    // Sorted by date first, so d of 2024-02-28 leads although it was made last; a comes before c
    // because it was created earlier.
    EXPECT_EQ(ids(lista(b)), (std::vector<std::string>{d["id"], a["id"], c["id"]}));

    // An empty date is no day: refused, nothing changed.
    const Json senza_data = lista(b);
    // The message quotes the refused date, here nothing between the quote marks. The listing is
    // compared as a whole, so a change to any other field or day would show too.
    EXPECT_EQ(
        b.error("update_giornale_giorno", Json{{"id", d["id"]}, {"input", input_vuoto("")}}.dump()),
        "errore: data non valida: «»");
    EXPECT_EQ(lista(b), senza_data);
    // Texts untrimmed and a negative total are stored as given.
    Json in = input_vuoto("2024-02-28");
    in["lavorazioni"] = "  scavo \n";
    in["operai"] = " 2 muratori";
    in["operaiN"] = -3;
    in["note"] = "nota";
    EXPECT_EQ(aggiorna(b, d["id"], in), "null");
    // Day d has the earliest date, and the update keeps that date, so it is still the first in the
    // list.
    Json letto = lista(b)[0];
    EXPECT_EQ(letto["id"], d["id"]);
    in["id"] = d["id"];
    in["projectId"] = "p";
    EXPECT_EQ(campi(letto), campi(in));

    // Unknown ids: null, nothing changed.
    const Json prima = lista(b);
    EXPECT_EQ(aggiorna(b, "nessuno", input_vuoto("2030-01-01")), "null");
    EXPECT_EQ(b.ok("delete_giornale_giorno", R"({"id":"nessuno"})"), "null");
    EXPECT_EQ(lista(b), prima);

    // An unknown project refuses the day; listing it gives [].
    EXPECT_EQ(b.error("create_giornale_giorno", R"({"projectId":"x","data":"2024-01-01"})"),
              "risorsa non trovata: progetto x");
    EXPECT_EQ(b.ok("list_giornale", R"({"projectId":"x"})"), "[]");

    EXPECT_EQ(b.ok("delete_giornale_giorno", Json{{"id", a["id"]}}.dump()), "null");
    // Only the row with that id goes: c stays although it has the same date as a.
    EXPECT_EQ(ids(lista(b)), (std::vector<std::string>{d["id"], c["id"]}));
    // The project is removed by plain SQL and not by a command, so it is the database itself that
    // must drop the two days left.
    b.exec("DELETE FROM projects WHERE id='p'");
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM giornale_giorni"), 0);
}

TEST(Giornale, BadInputIsRefusedBeforeAnythingChanges) {
    Backend b;
    progetto_giornale(b);
    const std::string id = crea_giorno(b, "2024-03-01")["id"];
    const Json prima = lista(b);
    const std::string pre = "invalid args `input` for command `update_giornale_giorno`: ";
    struct Caso {
        const char* nome;
        const char* chiave;
        Json valore;  // null with `togli` drops the key
        // Needed because a null in valore is also a real case: meteo is sent as null, while note
        // is left out altogether.
        bool togli = false;
    };
    const Caso casi[] = {
        {"fractional total", "operaiN", 2.5},    {"total as text", "operaiN", "3"},
        {"null text", "meteo", nullptr},         {"number for a text", "data", 20240301},
        {"missing note", "note", nullptr, true},
    };
    for (const Caso& c : casi) {
        // The date and the works text both differ from the stored day, so even a partial write
        // would show in the listing compared at the end.
        Json in = input_vuoto("2030-01-01");
        in["lavorazioni"] = "cambiato";
        if (c.togli)
            in.erase(c.chiave);
        else
            in[c.chiave] = c.valore;
        const std::string err =
            b.error("update_giornale_giorno", Json{{"id", id}, {"input", in}}.dump());
        // rfind with position 0 tests only the start of the text, so this asks that the error
        // begin with the prefix.
        EXPECT_EQ(err.rfind(pre, 0), 0u) << c.nome << ": " << err;
        if (c.togli) {
            EXPECT_NE(err.find(std::string("missing field `") + c.chiave), std::string::npos)
                << c.nome << ": " << err;
        }
    }
    // A key given twice never reaches the command: the request's reader refuses it.
    Json in = input_vuoto("2030-01-01");
    std::string testo = Json{{"id", id}, {"input", in}}.dump();
    // The second key is put in by editing the text, since a Json object holds a key only once. The
    // nine characters replaced are "note":"" with its quotes and colon.
    testo.replace(testo.find("\"note\":\"\""), 9, R"("note":"","note":"x")");
    const auto doppia = parse_command_args("update_giornale_giorno", testo);
    // Must stop the test here, as error() is only meaningful when the parse has failed.
    ASSERT_FALSE(doppia);
    EXPECT_EQ(doppia.error().rfind(pre, 0), 0u) << doppia.error();
    EXPECT_NE(doppia.error().find("note"), std::string::npos) << doppia.error();
    EXPECT_EQ(lista(b), prima);
}

// ---- The printed diary ------------------------------------------------------------------------

struct ParagrafoGiornale {
    std::string testo;
    // In half points, as DOCX stores it: 20 is 10 pt and 24 is 12 pt. It is 0 when the paragraph
    // has no runs or its first run gives no size.
    int sz = 0;
    bool bold = false;
    bool italic = false;
};

// The paragraphs python-docx reads, with the size and weight of their first run (a label-text
// paragraph gives its two runs' texts joined, the label's format).
std::vector<ParagrafoGiornale> paragrafi_docx(const std::filesystem::path& docx) {
    std::vector<ParagrafoGiornale> out;
    for (const Json& p : docxtest::paragraphs(docxtest::python_docx(docx))) {
        ParagrafoGiornale q{docxtest::text_of(p)};
        if (!p["runs"].empty()) {
            const Json& r = p["runs"][0];
            q.sz = r["sz"].is_null() ? 0 : r["sz"].get<int>();
            q.bold = r["b"].get<bool>();
            q.italic = r["i"].get<bool>();
        }
        out.push_back(q);
    }
    return out;
}

// Writes both documents of project "p"; the DOCX paragraphs and the PDF's words.
struct StampaGiornale {
    std::vector<ParagrafoGiornale> docx;
    std::vector<pdftest::Parola> pdf;
    std::string pdf_testo;
    pdftest::Pdfa pdfa;
};

// Both files take their name from nome, so a test that prints more than once on one Backend needs
// a new name each time. The checks are EXPECT and not ASSERT because ASSERT can only be used in a
// function that returns void.
StampaGiornale stampa_giornale(Backend& b, const std::string& nome) {
    const auto docx = b.dir.path() / (nome + ".docx");
    const auto pdf = b.dir.path() / (nome + ".pdf");
    EXPECT_EQ(
        b.ok("export_giornale_docx", Json{{"projectId", "p"}, {"outPath", docx.string()}}.dump()),
        "null");
    EXPECT_EQ(
        b.ok("export_giornale_pdf", Json{{"projectId", "p"}, {"outPath", pdf.string()}}.dump()),
        "null");
    return {paragrafi_docx(docx), pdftest::words_of(pdf), pdftest::text_of(pdf),
            pdftest::expect_pdfa(pdf)};
}

// Writes the row directly, which lets a test choose created_at and store the empty date that the
// update command refuses. The lists colonne and valori must match in number and order, and text
// values bring their own SQL quotes. Columns not named take the table's defaults.
void inserisci_giorno(Backend& b, const std::string& id, const std::string& data,
                      const std::string& creato, const std::string& colonne,
                      const std::string& valori) {
    b.exec("INSERT INTO giornale_giorni (id, project_id, data, created_at" +
           (colonne.empty() ? "" : ", " + colonne) + ") VALUES ('" + id + "', 'p', '" + data +
           "', '" + creato + "'" + (valori.empty() ? "" : ", " + valori) + ")");
}

// The paragraphs between the reference line and the signature block.
std::vector<ParagrafoGiornale> corpo_docx(const std::vector<ParagrafoGiornale>& docx) {
    // The body starts after the reference line and ends before the first empty paragraph, so an
    // empty paragraph between two days would cut it short. With no reference line the failure is
    // recorded and the body is empty, which keeps inizio + 1 from going past the end.
    auto inizio = std::find_if(docx.begin(), docx.end(), [](const ParagrafoGiornale& p) {
        return p.testo.rfind("Registro tenuto ai sensi", 0) == 0;
    });
    EXPECT_NE(inizio, docx.end());
    if (inizio == docx.end()) return {};
    auto fine = std::find_if(inizio + 1, docx.end(),
                             [](const ParagrafoGiornale& p) { return p.testo.empty(); });
    return {inizio + 1, fine};
}

TEST(GiornaleStampa, DaysPrintOnlyWhatWasNotedInBothFormats) {
    Backend b;
    progetto_giornale(b);
    // Every field filled, to show the printing order.
    inserisci_giorno(
        b, "tutti", "2024-03-01", "2024-03-01T08:00:00Z",
        "lavorazioni, operai, operai_n, attrezzatura, provviste, meteo, idrometriche, ordini, "
        "relazioni, verbali, contestazioni, varianti, note",
        "'  Scavo\nfondazioni  ', '2 muratori', 3, 'escavatore', 'cemento', 'sereno', "
        "'secca', 'ordine 1', 'relazione', 'verbale', 'riserva', 'nuovo prezzo', 'nota'");
    // Same date, made later; blanks and line breaks only are left out.
    inserisci_giorno(b, "soloTot", "2024-03-01", "2024-03-01T09:00:00Z",
                     "operai, operai_n, meteo, note, ordini",
                     "'  ', 3, ' \n\r\n ', '\t', ' ordine A\r\nB '");
    // Created before both days of 2024-03-01 and still printed after them: the date decides first,
    // and created_at only orders days of the same date.
    inserisci_giorno(b, "zero", "2024-03-02", "2024-03-01T07:00:00Z", "operai, operai_n",
                     "' squadra ', 0");
    inserisci_giorno(b, "negativo", "2024-03-03", "t", "operai, operai_n", "'squadra B', -2");
    // The empty date sorts before the others, so this row opens the printed diary with a heading
    // that has no date and no entries below it.
    inserisci_giorno(b, "vuoto", "", "t", "", "");

    const StampaGiornale s = stampa_giornale(b, "giorni");
    struct Riga {
        const char* testo;
        int sz;
        bool bold;
    };
    // The workers' entry has three forms: text and total give "2 muratori (totale 3)", a blank
    // text with total 3 gives "totale 3", and a total of 0 or -2 leaves the text alone. Line
    // breaks inside a text become one blank, also for a \r\n pair, so "ordine A\r\nB" prints as
    // "ordine A B".
    const Riga attese[] = {
        {"Giornata del ", 24, true},
        {"Giornata del 2024-03-01", 24, true},
        {"Progressione delle lavorazioni: Scavo fondazioni", 20, true},
        {"Operai: qualifica e numero: 2 muratori (totale 3)", 20, true},
        {"Attrezzatura impiegata: escavatore", 20, true},
        {"Provviste somministrate: cemento", 20, true},
        {"Osservazioni meteorologiche: sereno", 20, true},
        {"Osservazioni idrometriche: secca", 20, true},
        {"Disposizioni e ordini di servizio: ordine 1", 20, true},
        {"Relazioni indirizzate al RUP: relazione", 20, true},
        {"Processi verbali di accertamento e prove: verbale", 20, true},
        {"Contestazioni, sospensioni e riprese: riserva", 20, true},
        {"Varianti, modifiche o nuovi prezzi: nuovo prezzo", 20, true},
        {"Altre annotazioni: nota", 20, true},
        {"Giornata del 2024-03-01", 24, true},
        {"Operai: qualifica e numero: totale 3", 20, true},
        {"Disposizioni e ordini di servizio: ordine A B", 20, true},
        {"Giornata del 2024-03-02", 24, true},
        {"Operai: qualifica e numero: squadra", 20, true},
        {"Giornata del 2024-03-03", 24, true},
        {"Operai: qualifica e numero: squadra B", 20, true},
    };
    const std::vector<ParagrafoGiornale> corpo = corpo_docx(s.docx);
    // The loop indexes both lists with the same i, so it may only run when they are equally long.
    ASSERT_EQ(corpo.size(), std::size(attese));
    for (std::size_t i = 0; i < corpo.size(); ++i) {
        EXPECT_EQ(corpo[i].testo, attese[i].testo) << i;
        EXPECT_EQ(corpo[i].sz, attese[i].sz) << attese[i].testo;
        // Entries count as bold because the first run is their label.
        EXPECT_EQ(corpo[i].bold, attese[i].bold) << attese[i].testo;
    }
    // The header's title, the reference in italics at 9 pt, then the signature block.
    EXPECT_TRUE(std::any_of(s.docx.begin(), s.docx.end(), [](const ParagrafoGiornale& p) {
        return p.testo == "GIORNALE DEI LAVORI";
    }));
    const auto rif = std::find_if(s.docx.begin(), s.docx.end(), [](const ParagrafoGiornale& p) {
        return p.testo.rfind("Registro tenuto ai sensi dell'art. 12", 0) == 0;
    });
    ASSERT_NE(rif, s.docx.end());
    EXPECT_TRUE(rif->italic);
    EXPECT_EQ(rif->sz, 18);
    EXPECT_EQ(s.docx.back().testo, "L'Esecutore: ______________________________");

    // The PDF: the same entries (the text's inner line breaks read as word breaks), in the same
    // order, headings bold 10 pt, entries at 8.5 pt.
    std::string righe;
    // Words that start at the left margin, 20 mm, stand for their lines; line_of then gives the
    // whole line. Text further in, such as wrapped lines, is left out.
    for (const pdftest::Parola& w : s.pdf)
        if (w.x_mm < 20.5 && w.x_mm > 19.5) righe += pdftest::line_of(s.pdf, w) + "\n";
    // The search only moves forward, which checks the order. It resumes at the start of the last
    // match, not after it; the second heading for 2024-03-01 is still found as a new line because
    // the entries between have moved da past the first one.
    std::size_t da = 0;
    for (const Riga& r : attese) {
        // The \n asks for the end of the line, so the heading without a date can't match one that
        // has it, nor "squadra" match "squadra B". The trim drops the blank after "Giornata del ",
        // which a line of the PDF does not end with.
        const std::size_t at = righe.find(std::string(trim_white_space(r.testo)) + "\n", da);
        ASSERT_NE(at, std::string::npos) << r.testo << " after " << da << "\n" << righe;
        da = at;
    }
    EXPECT_NE(righe.find("Il Direttore dei lavori: ______________________________", da),
              std::string::npos)
        << righe;
    EXPECT_EQ(s.pdfa.info_title, "Giornale dei lavori");
    EXPECT_NE(s.pdf_testo.find("art. 12, comma 1, lettera a) dell'Allegato II.14 al D.Lgs. "
                               "36/2023"),
              std::string::npos);
    EXPECT_NE(s.pdf_testo.find("GIORNALE DEI LAVORI"), std::string::npos);
    for (const char* parola : {"secca", "fondazioni"}) {
        const auto w = pdftest::find_word(s.pdf, parola);
        ASSERT_TRUE(w) << parola;
        // One millimetre is 2.834646 pt, so 8.5 pt is about 3.0 mm, and a word's box at 1.1 times
        // that is about 3.3 mm high.
        EXPECT_NEAR(w->top_mm - w->bottom_mm, 8.5 / 2.834646 * 1.1, 0.5) << parola;
    }
    // Printing the diary leaves no row in the table of issued documents.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM documenti_emessi"), 0);
}

TEST(GiornaleStampa, WithoutDaysTheSentenceAndTheSignature) {
    Backend b;
    progetto_giornale(b);
    const StampaGiornale s = stampa_giornale(b, "vuoto");
    const std::vector<ParagrafoGiornale> corpo = corpo_docx(s.docx);
    ASSERT_EQ(corpo.size(), 1u);
    EXPECT_EQ(corpo[0].testo, "Nessuna giornata registrata.");
    EXPECT_EQ(corpo[0].sz, 20);
    const auto nessuna = pdftest::find_word(s.pdf, "Nessuna");
    const auto firma = pdftest::find_word(s.pdf, "Direttore");
    ASSERT_TRUE(nessuna && firma);
    // Heights grow upwards from the foot of the page, so the signature, being lower, is the one
    // subtracted.
    EXPECT_NEAR(nessuna->baseline(8) - firma->baseline(8), 10.8, 0.2);
    EXPECT_NEAR(nessuna->x_mm, 20, 0.3);
    // The sentence stands where the header block ended: just below its last line.
    double sotto_testata = 300;
    for (const pdftest::Parola& w : s.pdf)
        if (w.page == 1 && w.bottom_mm > nessuna->top_mm)
            sotto_testata = std::min(sotto_testata, w.bottom_mm);
    EXPECT_LT(sotto_testata - nessuna->top_mm, 8) << "gap below the header";
}

// The project's doc_lang chooses the printed language: the titles change, while the date keeps its
// form. In the DOCX each title must be a whole paragraph, in the PDF it is enough that the text
// contains it.
TEST(GiornaleStampa, EnglishTitlesAndHeadings) {
    Backend b;
    progetto_giornale(b, "en");
    inserisci_giorno(b, "g", "2024-03-01", "t", "meteo", "'rain'");
    const StampaGiornale s = stampa_giornale(b, "en");
    for (const char* t : {"WORKS DIARY", "Day of 2024-03-01"}) {
        EXPECT_TRUE(std::any_of(s.docx.begin(), s.docx.end(), [&](const ParagrafoGiornale& p) {
            return p.testo == t;
        })) << t;
        EXPECT_NE(s.pdf_testo.find(t), std::string::npos) << t;
    }
    // The PDF's internal title stays Italian.
    EXPECT_EQ(s.pdfa.info_title, "Giornale dei lavori");
}

TEST(GiornaleStampa, LongEntriesWrapAndContinueOnTheNextPage) {
    Backend b;
    progetto_giornale(b);
    std::string lungo;
    // The number makes each word unique, so a lost, repeated or misplaced word shows up. A line
    // break follows every word whose number divides by 7, starting with parola0, and the last
    // word, 1199, leaves a blank at the end.
    for (int i = 0; i < 1200; ++i) lungo += "parola" + std::to_string(i) + (i % 7 ? " " : "\n");
    inserisci_giorno(b, "g", "2024-03-01", "t", "lavorazioni", "'" + lungo + "'");
    const auto pdf = b.dir.path() / "lungo.pdf";
    EXPECT_EQ(
        b.ok("export_giornale_pdf", Json{{"projectId", "p"}, {"outPath", pdf.string()}}.dump()),
        "null");
    pdftest::expect_pdfa(pdf);
    const std::vector<pdftest::Parola> parole = pdftest::words_of(pdf);

    // Each printed line of the entry: its page, x and text, in order.
    struct Linea {
        int page;
        double x;
        double baseline;
        std::string testo;
        double right = 0;  // the right end of its last word
    };
    std::vector<Linea> linee;
    for (const pdftest::Parola& w : parole) {
        // A line is recorded at its first matching word; later words on the same page within 0.5
        // mm of its baseline are skipped. The first line has to be caught by its label, or its x
        // would be that of parola0 and not the margin.
        const bool primo = w.text == "Progressione";
        if (!primo && w.text.rfind("parola", 0) != 0) continue;
        if (!linee.empty() && linee.back().page == w.page &&
            std::abs(linee.back().baseline - w.baseline(8.5)) < 0.5)
            continue;
        linee.push_back({w.page, w.x_mm, w.baseline(8.5), pdftest::line_of(parole, w)});
    }
    // A second pass over all words is needed because the loop above keeps only the first word of a
    // line, while the right end belongs to the last.
    for (Linea& l : linee)
        for (const pdftest::Parola& w : parole)
            if (w.page == l.page && std::abs(w.baseline(8.5) - l.baseline) < 0.5)
                l.right = std::max(l.right, w.right_mm);
    // Every line fits the room of the indented ones, from 26 to 195 mm; a full line is one the
    // next word (after a blank, 0.278 em) would have pushed past it.
    const double blank = 0.278 * 8.5 / 2.834646;
    // Enough lines to run past one page, and it makes reading linee[0] valid.
    ASSERT_GT(linee.size(), 60u);
    EXPECT_NEAR(linee[0].x, 20, 0.3);
    std::string tutto;
    for (std::size_t i = 0; i < linee.size(); ++i) {
        const Linea& l = linee[i];
        if (i > 0) {
            EXPECT_NEAR(l.x, 26, 0.3) << l.testo;
        }
        EXPECT_GE(l.baseline, 18 + 3.6 - 0.3) << l.testo;
        // The width allowed is 195 - 26 = 169 mm for the first line too, so that one, starting at
        // 20, ends by 189 mm.
        EXPECT_LE(l.right - l.x, 169 + 0.05) << l.testo;
        if (i + 1 < linee.size()) {
            const std::string prossima = linee[i + 1].testo.substr(0, linee[i + 1].testo.find(' '));
            const auto next = pdftest::find_word(parole, prossima, linee[i + 1].page);
            ASSERT_TRUE(next) << prossima;
            // The line, a blank of about 0.83 mm and the next word together must exceed 169 mm. If
            // they fitted, the line was broken too early. The last line has no next word and is
            // not checked.
            EXPECT_GT(l.right - l.x + blank + (next->right_mm - next->x_mm), 169 - 0.05) << l.testo;
        }
        tutto += (tutto.empty() ? "" : " ") + l.testo;
    }
    // Joining the lines with blanks must give back the label and the text exactly, which shows
    // that nothing is dropped or printed twice at a line or page break.
    EXPECT_EQ(tutto, "Progressione delle lavorazioni: " + std::string(trim_white_space([&] {
                         std::string s = lungo;
                         std::replace(s.begin(), s.end(), '\n', ' ');
                         return s;
                     }())));
    // The next page opens under the continuation mark and carries on at 274.8.
    const auto segue = pdftest::find_word(parole, "(segue)", 2);
    ASSERT_TRUE(segue);
    const auto prima_p2 =
        std::find_if(linee.begin(), linee.end(), [](const Linea& l) { return l.page == 2; });
    ASSERT_NE(prima_p2, linee.end());
    EXPECT_NEAR(prima_p2->baseline, 274.8, 0.3);
}

TEST(GiornaleStampa, TheSignatureLineIsNeverLost) {
    Backend b;
    progetto_giornale(b);
    // Days of one line each, added one at a time, bring the end of the diary through every
    // height of the first pages; the signature line always follows the last day, 10.8 mm lower,
    // or opens a continuation page when that would fall at 18 mm or lower.
    int spostata = 0;
    // Stops after two moved signatures, so the first case past the page's end and the one after it
    // are both checked without printing all forty.
    for (int n = 1; n <= 40 && spostata < 2; ++n) {
        // The zero before a single digit keeps the dates in the order of n when sorted as text:
        // without it 9 would come after 10. Numbers over 31 are no real dates, but the row is
        // written by SQL and only the order matters.
        inserisci_giorno(b, "g" + std::to_string(n),
                         "2024-03-" + std::string(n < 10 ? "0" : "") + std::to_string(n), "t",
                         "meteo", "'sereno'");
        const auto pdf = b.dir.path() / ("n" + std::to_string(n) + ".pdf");
        ASSERT_EQ(
            b.ok("export_giornale_pdf", Json{{"projectId", "p"}, {"outPath", pdf.string()}}.dump()),
            "null");
        const std::vector<pdftest::Parola> parole = pdftest::words_of(pdf);
        std::optional<pdftest::Parola> ultima;
        std::optional<pdftest::Parola> firma;
        for (const pdftest::Parola& w : parole) {
            // Each match replaces the one before, so after the loop these hold the last day's
            // entry and the last signature line.
            if (w.text == "meteorologiche:") ultima = w;
            if (w.text == "Direttore") firma = w;
        }
        ASSERT_TRUE(ultima && firma) << n;
        // The signature is due 16.38 mm below the last entry's baseline. With that entry at 40 mm
        // it falls at 23.62 and stays on the page; at 34 mm it would fall at 17.62, so it moves to
        // the next.
        const double atteso = ultima->baseline(8.5) - 4.14 - 1.44 - 10.8;
        if (atteso > 18) {
            EXPECT_EQ(firma->page, ultima->page) << n;
            EXPECT_NEAR(firma->baseline(8), atteso, 0.3) << n;
        } else {
            ++spostata;
            EXPECT_EQ(firma->page, ultima->page + 1) << n;
            // The same height at which a long entry carries on after a page break.
            EXPECT_NEAR(firma->baseline(8), 274.8, 0.3) << n;
            EXPECT_TRUE(pdftest::find_word(parole, "(segue)", firma->page)) << n;
        }
    }
    // Without this the test could pass having seen only signatures that stayed on their page.
    EXPECT_GT(spostata, 0) << "no case put the signature on a new page";
}

TEST(GiornaleStampa, RefusalsWriteNoFile) {
    Backend b;
    progetto_giornale(b);
    const auto out = b.dir.path() / "no.pdf";
    // Each call has a single reason to be refused: an unknown project with an absolute path, then
    // a known project with a relative one.
    for (const char* cmd : {"export_giornale_pdf", "export_giornale_docx"}) {
        EXPECT_EQ(b.error(cmd, Json{{"projectId", "x"}, {"outPath", out.string()}}.dump()),
                  "risorsa non trovata: progetto x");
        const std::string rel = b.error(cmd, R"({"projectId":"p","outPath":"rel/no.pdf"})");
        EXPECT_EQ(rel, "errore: percorso non assoluto: rel/no.pdf");
    }
    EXPECT_FALSE(std::filesystem::exists(out));
    // A relative path would be taken from the test's working directory, so the file is looked for
    // there.
    EXPECT_FALSE(std::filesystem::exists("rel/no.pdf"));
}

}  // namespace
