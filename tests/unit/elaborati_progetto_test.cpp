// The registered project documents through the command table on a real database: the list of the
// documents of a detailed design (as keys, Word, PDF/A), the report on the materials used and the
// justifications of an offer (Word, PDF/A), files read back by python-docx, pdftotext and the
// PDF/A checks, and the rows of the register of issued documents.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "command_test_support.h"
#include "docx_test_support.h"
#include "pdf_test_support.h"

namespace {

// The body of a Word file: paragraph texts in order, the paragraphs and the tables.
struct CorpoElaborati {
    // Holds the text of the paragraph at the same index in `paragrafi`, so an index found here
    // also reads the formatting there. Text inside table cells is in neither of the two, only in
    // `tabelle`.
    std::vector<std::string> righe;
    std::vector<Json> paragrafi;
    std::vector<Json> tabelle;
    std::vector<std::string> blocchi;  // "p" or "tbl", in body order

    // Compares whole paragraphs: a text that goes on after `riga` does not count. For a match on
    // the beginning use `indice`.
    bool ha(const std::string& riga) const {
        return std::find(righe.begin(), righe.end(), riga) != righe.end();
    }
    std::size_t conta(const std::string& riga) const {
        return static_cast<std::size_t>(std::count(righe.begin(), righe.end(), riga));
    }
    const Json& paragrafo(const std::string& inizio) const {
        static const Json none;
        for (const Json& p : paragrafi)
            if (docxtest::text_of(p).rfind(inizio, 0) == 0) return p;
        ADD_FAILURE() << "no paragraph " << inizio;
        return none;
    }
    // Index of the first paragraph starting with `inizio` among the paragraphs.
    std::size_t indice(const std::string& inizio) const {
        // `rfind(inizio, 0) == 0` is true only when the text starts with `inizio`, since the
        // search may not move past position 0.
        for (std::size_t i = 0; i < righe.size(); ++i)
            if (righe[i].rfind(inizio, 0) == 0) return i;
        // ADD_FAILURE marks the test as failed but does not leave it, so the caller goes on with
        // index 0 and later checks may fail as a consequence. The message about the missing
        // paragraph is the one to read first.
        ADD_FAILURE() << "no paragraph " << inizio;
        return 0;
    }
};

CorpoElaborati leggi_docx_elaborati(const std::filesystem::path& file) {
    CorpoElaborati c;
    // Kept in a named variable because the loop walks a reference into it, and that reference must
    // stay valid until the last block.
    const Json letto = docxtest::python_docx(file);
    for (const Json& block : letto["body"]) {
        if (block.contains("tbl")) {
            c.tabelle.push_back(block["tbl"]);
            c.blocchi.push_back("tbl");
        } else {
            // Text and paragraph are pushed together, which is what keeps `righe` and `paragrafi`
            // aligned.
            c.righe.push_back(docxtest::text_of(block["p"]));
            c.paragrafi.push_back(block["p"]);
            c.blocchi.push_back("p");
        }
    }
    return c;
}

// Row 0 is the heading row, so the data start at row 1. The paragraphs of a cell are joined with
// nothing between them.
std::string cella_elaborati(const Json& tabella, std::size_t r, std::size_t c) {
    std::string text;
    for (const Json& p : tabella["rows"][r][c]) text += docxtest::text_of(p);
    return text;
}
// Gives the first paragraph of the cell for checks on formatting. It is a reference into
// `tabella`, which must outlive it.
const Json& par_cella(const Json& tabella, std::size_t r, std::size_t c) {
    return tabella["rows"][r][c][0];
}

bool elaborati_has(const std::string& text, const std::string& what) {
    return text.find(what) != std::string::npos;
}

std::string sha256_of(const std::filesystem::path& file) {
    // sha256sum prints the digest and then the file name; `cut` keeps the first field and `substr`
    // drops the newline after the 64 hexadecimal digits. Using an outside tool means the stored
    // digest is compared with an independent one.
    return pdftest::run("sha256sum " + pdftest::quote(file) + " | cut -d' ' -f1").out.substr(0, 64);
}

// GoogleTest builds a new fixture object for each test, so each test has its own `Backend` and
// fills it with the helpers below before it runs a command.
struct ElaboratiTest : ::testing::Test {
    cmdtest::Backend b;

    void progetto(const std::string& id, const std::string& nome = "Scuola") {
        // The arguments are pasted into the SQL as they are, so an apostrophe in a name has to
        // arrive already doubled. The same holds for the texts passed to `computo` and `riga`.
        b.exec(
            "INSERT INTO projects (id, name, oggetto, iva_default, created_at, updated_at) "
            "VALUES ('" +
            id + "', '" + nome + "', NULL, 22, 'x', 'x')");
    }
    void computo(const std::string& id, const std::string& progetto, const std::string& titolo,
                 int posizione, int nel_qe = 1) {
        // `nel_qe` 1 puts the bill in the quadro economico and 0 leaves it out. The tests pass 0
        // to show which documents skip such a bill and which still read it.
        b.exec("INSERT INTO computi (id, project_id, titolo, posizione, nel_qe) VALUES ('" + id +
               "', '" + progetto + "', '" + titolo + "', " + std::to_string(posizione) + ", " +
               std::to_string(nel_qe) + ")");
    }
    // `codice`, `um` and `voce` are SQL literals (NULL or quoted).
    void riga(const std::string& id, const std::string& computo, int pos, const std::string& codice,
              const std::string& descrizione, const std::string& um, double qty, double prezzo = 0,
              double mdo = 0, int sicurezza = 0, const std::string& voce = "NULL") {
        // `descrizione` gets its quotes here, while `codice`, `um` and `voce` must bring their
        // own. `std::to_string` writes a double with six decimals, so 0.005 becomes 0.005000 and a
        // finer amount would be lost. `pos` is the third argument but the last column.
        b.exec(
            "INSERT INTO righe_computo (id, computo_id, codice, descrizione, um, qty, "
            "prezzo_unitario, incidenza_mdo, sicurezza, voce_prezzo_id, posizione) VALUES ('" +
            id + "', '" + computo + "', " + codice + ", '" + descrizione + "', " + um + ", " +
            std::to_string(qty) + ", " + std::to_string(prezzo) + ", " + std::to_string(mdo) +
            ", " + std::to_string(sicurezza) + ", " + voce + ", " + std::to_string(pos) + ")");
    }
    std::string args(const std::filesystem::path& out, const std::string& id) {
        // `dump` adds the quotes around the path and escapes what JSON requires; the id is pasted
        // in raw and must need no escaping.
        return "{\"projectId\":\"" + id + "\",\"outPath\":" + Json(out.string()).dump() + "}";
    }
    // `tipo` as an SQL text body (a quote doubled).
    long long registrati(const std::string& tipo) {
        // Counts over the whole register, whatever the project, so a test that exports for two
        // projects expects the sum of both.
        return b.query_int("SELECT COUNT(*) FROM documenti_emessi WHERE tipo='" + tipo + "'");
    }
};

// ---------------------------------------------------------------- the list as keys

using Attese = std::map<std::string, std::pair<std::string, std::string>>;  // lettera → stato, nota

// What an empty project gives, item by item.
Attese vuoto() {
    Attese a;
    // These nine letters start as missing and the seven of the next loop as outside the program,
    // which together make the sixteen items. The cases of the test below change only letters of
    // this first group.
    for (const char* l : {"a", "b", "e", "g", "h", "i", "l", "m", "p"})
        a[l] = {"stampa.elab22.manca", ""};
    for (const char* l : {"c", "d", "f", "n", "o", "p-bis", "p-ter"})
        a[l] = {"stampa.elab22.fuori", ""};
    // Only the note changes; the state stays the missing one set above. Item m carries a note here
    // because neither of the two texts it needs is there.
    a["m"].second = "elab22.m.nessuno";
    a["p"].second = "elab22.p.senzaManutenzione";
    return a;
}

TEST_F(ElaboratiTest, elenco_elaborati_measures_each_item_from_the_project_data) {
    // The note of items a and b holds at most twelve titles. With thirteen reports the expected
    // text runs from R1 to R12, joined by a middle dot, and R13 is left out.
    const std::string tredici = [] {
        std::string t;
        for (int i = 1; i <= 12; ++i) t += (i > 1 ? " \u00b7 " : "") + ("R" + std::to_string(i));
        return t;
    }();
    struct Caso {
        const char* nome;
        std::string sql;  // "P" stands for the case's project id
        Attese diverse;   // the items that differ from the empty project
    };
    // Any report makes a and b present, with its title as the note, while m needs both
    // "capitolato" and "contratto" among the titles, in either letter case, and otherwise names
    // the one that lacks. A sum or a bill row is enough for i and l; g and h stay missing while
    // labour is 0 and the duration is NULL.
    const std::vector<Caso> casi = {
        {"vuoto", "", {}},
        {"capitolato e contratto in un titolo",
         "INSERT INTO relazioni (id, project_id, titolo, posizione) VALUES "
         "('P-r', 'P', 'Capitolato e schema di contratto', 0)",
         {{"a", {"stampa.elab22.presente", "Capitolato e schema di contratto"}},
          {"b", {"stampa.elab22.presente", "Capitolato e schema di contratto"}},
          {"m", {"stampa.elab22.presente", ""}}}},
        {"solo capitolato",
         "INSERT INTO relazioni (id, project_id, titolo, posizione) VALUES "
         "('P-r', 'P', 'CAPITOLATO speciale', 0)",
         {{"a", {"stampa.elab22.presente", "CAPITOLATO speciale"}},
          {"b", {"stampa.elab22.presente", "CAPITOLATO speciale"}},
          {"m", {"stampa.elab22.manca", "elab22.m.senzaContratto"}}}},
        {"solo contratto",
         "INSERT INTO relazioni (id, project_id, titolo, posizione) VALUES "
         "('P-r', 'P', 'Schema di contratto', 0)",
         {{"a", {"stampa.elab22.presente", "Schema di contratto"}},
          {"b", {"stampa.elab22.presente", "Schema di contratto"}},
          {"m", {"stampa.elab22.manca", "elab22.m.senzaCapitolato"}}}},
        {"somme senza righe",
         "INSERT INTO qe_somme (id, project_id, descrizione, importo, posizione) VALUES "
         "('P-s', 'P', 'Spese tecniche', 10, 0)",
         {{"i", {"stampa.elab22.presente", ""}}, {"l", {"stampa.elab22.presente", ""}}}},
        // Rows of a bill outside the quadro economico count; a schedule row without duration
        // does not.
        {"righe senza manodopera",
         "INSERT INTO computi (id, project_id, titolo, posizione, nel_qe) VALUES "
         "('P-c', 'P', 'Fuori', 0, 0);"
         "INSERT INTO righe_computo (id, computo_id, descrizione, qty, prezzo_unitario, "
         "incidenza_mdo, posizione) VALUES ('P-1', 'P-c', 'x', 1, 1, 0, 0);"
         "INSERT INTO crono_righe (riga_id, computo_id, durata_gg) VALUES ('P-1', 'P-c', NULL)",
         {{"i", {"stampa.elab22.presente", ""}}, {"l", {"stampa.elab22.presente", ""}}}},
        {"manodopera e cronoprogramma",
         "INSERT INTO computi (id, project_id, titolo, posizione, nel_qe) VALUES "
         "('P-c', 'P', 'Lavori', 0, 1);"
         "INSERT INTO righe_computo (id, computo_id, descrizione, qty, prezzo_unitario, "
         "incidenza_mdo, posizione) VALUES ('P-1', 'P-c', 'x', 1, 1, 20, 0);"
         "INSERT INTO crono_righe (riga_id, computo_id, durata_gg) VALUES ('P-1', 'P-c', 5)",
         {{"g", {"stampa.elab22.presente", ""}},
          {"h", {"stampa.elab22.presente", ""}},
          {"i", {"stampa.elab22.presente", ""}},
          {"l", {"stampa.elab22.presente", ""}}}},
        {"tredici relazioni",
         // Inserted out of order: the titles follow posizione.
         [] {
             // Counts down so that the insertion order is the reverse of `posizione`; a list that
             // followed insertion would begin with R13 and fail.
             std::string sql;
             for (int i = 13; i >= 1; --i)
                 sql += "INSERT INTO relazioni (id, project_id, titolo, posizione) VALUES ('P-" +
                        std::to_string(i) + "', 'P', 'R" + std::to_string(i) + "', " +
                        std::to_string(i) + ");";
             return sql;
         }(),
         {{"a", {"stampa.elab22.presente", tredici}}, {"b", {"stampa.elab22.presente", tredici}}}},
        {"schede di manutenzione",
         "INSERT INTO manutenzione_schede (id, project_id, elemento) VALUES ('P-m', 'P', 'Tetto')",
         {{"e", {"stampa.elab22.presente", ""}}, {"p", {"stampa.elab22.presente", ""}}}},
    };
    // The order in which the command must return the items, compared by position. The letters
    // follow the Italian alphabet, so l comes right after i.
    const char* lettere[] = {"a", "b", "c", "d", "e", "f", "g",     "h",
                             "i", "l", "m", "n", "o", "p", "p-bis", "p-ter"};
    int n = 0;
    // The cases share one database, each under its own project q0, q1 and so on, so data that
    // leaked from an earlier project into a later one would show up as a wrong state.
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        const std::string id = "q" + std::to_string(n++);
        progetto(id);
        std::string sql = caso.sql;
        // Swaps the P right after an opening quote, so with q1 both 'P' and 'P-r' become 'q1' and
        // 'q1-r'. The loop ends because the new id starts with a lower-case q. A title in the
        // cases must not begin with a capital P, or it would be changed too.
        for (std::size_t at; (at = sql.find("'P")) != std::string::npos;)
            sql.replace(at + 1, 1, id);
        if (!sql.empty()) b.exec(sql);
        // Starts from the empty project and replaces state and note together, so an item that
        // becomes present also loses its old note unless the case gives one.
        Attese attese = vuoto();
        for (const auto& [l, v] : caso.diverse) attese[l] = v;
        const Json lista = b.ok_json("elenco_elaborati", "{\"projectId\":\"" + id + "\"}");
        // An ASSERT because the loop below indexes sixteen elements and would read past the end of
        // a shorter list.
        ASSERT_EQ(lista.size(), 16u);
        for (std::size_t i = 0; i < 16; ++i) {
            const Json& v = lista[i];
            EXPECT_EQ(v["lettera"], lettere[i]);
            EXPECT_EQ(v["stato"], attese[lettere[i]].first) << lettere[i];
            EXPECT_EQ(v["nota"], attese[lettere[i]].second) << lettere[i];
        }
    }
    // An unknown id reads as an empty project; the keys keep their order and their stored form.
    const std::string testo = b.ok("elenco_elaborati", "{\"projectId\":\"ignoto\"}");
    EXPECT_TRUE(elaborati_has(testo,
                              "{\"lettera\":\"a\",\"chiave\":\"elab22.a\",\"stato\":\"stampa."
                              "elab22.manca\",\"nota\":\"\"}"))
        << testo;
    // The translation key drops the hyphen of the letter: p-bis goes with elab22.pbis.
    EXPECT_TRUE(
        elaborati_has(testo,
                      "{\"lettera\":\"p-bis\",\"chiave\":\"elab22.pbis\",\"stato\":\"stampa."
                      "elab22.fuori\",\"nota\":\"\"}"));
}

TEST_F(ElaboratiTest, elenco_elaborati_reports_a_broken_database_instead_of_counting_zero) {
    progetto("p1");
    // Items e and p depend on this table. If a failed count were taken as zero they would read as
    // missing, exactly like those of an empty project, and nobody would notice the broken
    // database.
    b.exec("DROP TABLE manutenzione_schede");
    EXPECT_TRUE(
        elaborati_has(b.error("elenco_elaborati", "{\"projectId\":\"p1\"}"), "errore database: "));
}

// ---------------------------------------------------------------- the list as documents

TEST_F(ElaboratiTest, elenco_docx_and_pdf_hold_the_sixteen_rows_and_are_registered) {
    progetto("p1");
    b.exec(
        "INSERT INTO relazioni (id, project_id, titolo, posizione) VALUES "
        "('r1', 'p1', 'Relazione geologica', 0)");
    const auto docx = b.dir / "elenco.docx";
    // A successful export answers with the JSON value null; the result is the file itself and its
    // row in the register.
    EXPECT_EQ(b.ok("export_elenco_elaborati_docx", args(docx, "p1")), "null");
    const CorpoElaborati d = leggi_docx_elaborati(docx);
    EXPECT_TRUE(d.ha("ELENCO DEGLI ELABORATI DEL PROGETTO ESECUTIVO"));
    const std::size_t premessa = d.indice("Elenco redatto secondo l'articolo 22");
    // The size is in half-points, so 18 is 9 pt and the 16 of the closing lines is 8 pt.
    EXPECT_EQ(d.paragrafi[premessa]["runs"][0]["sz"], 18);
    EXPECT_EQ(d.righe[premessa + 1], "");
    ASSERT_EQ(d.tabelle.size(), 1u);
    const Json& t = d.tabelle[0];
    EXPECT_EQ(t["grid"], Json::parse("[700,3800,1500,3200]"));
    // One heading row plus the sixteen items, so item a is row 1, c is row 3 and m is row 11. The
    // checks below go up to row 16, hence the ASSERT.
    ASSERT_EQ(t["rows"].size(), 17u);
    const char* testa[] = {"Lett.", "Elaborato", "Nel progetto", "Nota"};
    for (std::size_t c = 0; c < 4; ++c) {
        EXPECT_EQ(cella_elaborati(t, 0, c), testa[c]);
        EXPECT_TRUE(par_cella(t, 0, c)["runs"][0]["b"].get<bool>());
    }
    EXPECT_EQ(cella_elaborati(t, 1, 0), "a)");
    EXPECT_EQ(cella_elaborati(t, 16, 0), "p-ter)");
    // The letter column is bold in the data rows as well; the check after it shows that the name
    // column is not.
    EXPECT_TRUE(par_cella(t, 16, 0)["runs"][0]["b"].get<bool>());
    EXPECT_FALSE(par_cella(t, 1, 1)["runs"][0]["b"].get<bool>());
    EXPECT_EQ(cella_elaborati(t, 1, 1), "Relazione generale");
    EXPECT_EQ(cella_elaborati(t, 1, 2), "presente");
    EXPECT_EQ(cella_elaborati(t, 1, 3), "Relazione geologica");
    // Item c is outside the program and prints as to be attached; item m, two checks below, is
    // something the program could hold and prints as to be produced.
    EXPECT_EQ(cella_elaborati(t, 3, 2), "da allegare");
    EXPECT_EQ(cella_elaborati(t, 11, 2), "da produrre");
    EXPECT_EQ(cella_elaborati(t, 11, 3),
              "mancano tutti e due: schema di contratto e capitolato speciale");
    // After the table: an empty paragraph, the two closing lines at 8 pt, the signatures.
    const std::size_t chiusa = d.indice("\u00abpresente\u00bb indica");
    EXPECT_EQ(d.righe[chiusa - 1], "");
    EXPECT_EQ(d.paragrafi[chiusa]["runs"][0]["sz"], 16);
    EXPECT_TRUE(d.righe[chiusa + 1].rfind("Sulle lettere a) e b)", 0) == 0);
    EXPECT_EQ(d.paragrafi[chiusa + 1]["runs"][0]["sz"], 16);
    // Compares positions: the signatures must come after the closing lines, not merely be
    // somewhere in the file.
    EXPECT_GT(d.indice("L'Esecutore:"), chiusa);

    const auto pdf = b.dir / "elenco.pdf";
    EXPECT_EQ(b.ok("export_elenco_elaborati_pdf", args(pdf, "p1")), "null");
    pdftest::expect_pdfa(pdf);
    const std::string testo = pdftest::text_of(pdf);
    for (const char* atteso :
         {"ELENCO DEGLI ELABORATI DEL PROGETTO ESECUTIVO", "Elenco redatto secondo", "Lett.",
          "Elaborato", "Nel progetto", "Nota", "a)", "p-ter)", "Relazione geologica",
          "Capitolato informativo"})
        EXPECT_TRUE(elaborati_has(testo, atteso)) << atteso;
    // The PDF leaves out the closing lines and the signatures that the Word file has. Both
    // signature labels are checked for absence.
    EXPECT_FALSE(elaborati_has(testo, "indica gli elaborati"));
    EXPECT_FALSE(elaborati_has(testo, "Il Direttore dei lavori"));
    EXPECT_FALSE(elaborati_has(testo, "L'Esecutore"));

    // One register row per written file, exporting twice adds a second one.
    EXPECT_EQ(b.ok("export_elenco_elaborati_pdf", args(pdf, "p1")), "null");
    // One Word file and two PDF exports make three. The second PDF overwrote the first at the same
    // path and still got a row of its own.
    EXPECT_EQ(registrati("Elenco degli elaborati"), 3);
    // These documents belong to the project as a whole, so their rows name no bill.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM documenti_emessi WHERE computo_id IS NOT NULL"), 0);
    // The register keeps the bare file name. The Word file was exported once, so the name picks a
    // single row, and its digest and size must be those of the bytes on disk.
    EXPECT_EQ(*b.query_text("SELECT sha256 FROM documenti_emessi WHERE nome_file='elenco.docx'"),
              sha256_of(docx));
    EXPECT_EQ(b.query_int("SELECT byte FROM documenti_emessi WHERE nome_file='elenco.docx'"),
              static_cast<long long>(std::filesystem::file_size(docx)));
}

TEST_F(ElaboratiTest, elenco_in_english_translates_everything_but_the_titles) {
    progetto("p1");
    b.exec("UPDATE projects SET doc_lang='en'");
    b.exec(
        "INSERT INTO relazioni (id, project_id, titolo, posizione) VALUES "
        "('r1', 'p1', 'Relazione geologica', 0)");
    const auto docx = b.dir / "list.docx";
    EXPECT_EQ(b.ok("export_elenco_elaborati_docx", args(docx, "p1")), "null");
    const CorpoElaborati d = leggi_docx_elaborati(docx);
    EXPECT_TRUE(d.ha("LIST OF DOCUMENTS OF THE DETAILED DESIGN"));
    const Json& t = d.tabelle.at(0);
    EXPECT_EQ(cella_elaborati(t, 1, 2), "present");
    // The title is the user's own text and stays as typed, while the state beside it is
    // translated.
    EXPECT_EQ(cella_elaborati(t, 1, 3), "Relazione geologica");
    EXPECT_EQ(cella_elaborati(t, 3, 2), "to be attached");
    EXPECT_EQ(cella_elaborati(t, 5, 2), "to be produced");
    const auto pdf = b.dir / "list.pdf";
    EXPECT_EQ(b.ok("export_elenco_elaborati_pdf", args(pdf, "p1")), "null");
    EXPECT_TRUE(elaborati_has(pdftest::text_of(pdf), "LIST OF DOCUMENTS OF THE DETAILED DESIGN"));
    // The register keeps the Italian type even when the document is in English, so one count
    // covers both languages.
    EXPECT_EQ(registrati("Elenco degli elaborati"), 2);
}

// ---------------------------------------------------------------- the materials report

struct MaterialiTest : ElaboratiTest {
    // Of the nine rows of project pm four must be listed: Cavo, the two of Tubo rame and Sedia.
    // The others each fail one condition: blank unit, quantity zero, safety cost, NULL unit, or a
    // bill outside the quadro economico.
    void SetUp() override {
        progetto("pm", "Impianto");
        // Two bills at the same position go by title; the third comes after them.
        computo("c1", "pm", "Lavori", 0);
        // Impianti is inserted after Lavori but comes first in the report, since both are at
        // position 0 and the title decides.
        computo("c2", "pm", "Impianti", 0);
        computo("c3", "pm", "Arredi", 1);
        computo("cx", "pm", "Fuori", 0, 0);
        // Inserted before the row at position 0 of the same bill, so the output shows that
        // `posizione` gives the order.
        riga("c2-1", "c2", 1, "'M.01'", "Tubo rame", "'m'", 3.5);
        riga("c2-0", "c2", 0, "NULL", "Cavo", "'m'", 1234.5);
        // Same code and text as c2-1 with a negative quantity. The rows are neither merged into 1
        // nor is the negative one dropped: 3,5 and -2,5 are printed apart.
        riga("c1-0", "c1", 0, "'M.01'", "Tubo rame", "'m'", -2.5);
        // A unit made only of spaces counts as no unit, like the NULL of c1-4.
        riga("c1-1", "c1", 1, "'X'", "Unita vuota", "'  '", 5);
        riga("c1-2", "c1", 2, "'Z'", "Quantita zero", "'m'", 0);
        riga("c1-3", "c1", 3, "'S'", "Recinzione", "'m'", 2, 10, 0, 1);
        riga("c1-4", "c1", 4, "'N'", "Senza unita", "NULL", 3);
        riga("c3-0", "c3", 0, "'A.1'", "Sedia", "'cad'", 2);
        riga("cx-0", "cx", 0, "'F'", "Fuori quadro", "'m'", 7);
        // A project without bills, for the text printed when there is nothing to list.
        progetto("p0", "Vuoto");
    }
};

TEST_F(MaterialiTest, docx_lists_each_row_with_unit_and_quantity_in_bill_order) {
    const auto out = b.dir / "materiali.docx";
    EXPECT_EQ(b.ok("export_relazione_materiali_docx", args(out, "pm")), "null");
    const CorpoElaborati d = leggi_docx_elaborati(out);
    EXPECT_TRUE(d.ha("Relazione contenente la tipologia dei materiali impiegati"));
    const std::size_t premessa = d.indice("Tipologia dei materiali impiegati");
    EXPECT_EQ(d.paragrafi[premessa]["runs"][0]["sz"], 18);
    ASSERT_EQ(d.tabelle.size(), 1u);
    const Json& t = d.tabelle[0];
    EXPECT_EQ(t["grid"], Json::parse("[1200,5400,900,1500]"));
    const std::vector<std::vector<std::string>> attese = {
        {"Codice", "Materiale impiegato", "U.M.", "Q.t\u00e0"},
        {"", "Cavo", "m", "1.234,5"},
        {"M.01", "Tubo rame", "m", "3,5"},
        {"M.01", "Tubo rame", "m", "-2,5"},
        {"A.1", "Sedia", "cad", "2"}};
    // Stops the test on a wrong row count, before the loops index the table row by row.
    ASSERT_EQ(t["rows"].size(), attese.size());
    for (std::size_t r = 0; r < attese.size(); ++r)
        for (std::size_t c = 0; c < 4; ++c) {
            EXPECT_EQ(cella_elaborati(t, r, c), attese[r][c]) << r << "," << c;
            EXPECT_EQ(par_cella(t, r, 3)["jc"], "RIGHT");
            const Json& runs = par_cella(t, r, c)["runs"];
            // Cavo has no code, so its first cell can come back without a run and there would be
            // no formatting to read.
            if (!runs.empty()) {
                EXPECT_EQ(runs[0]["b"].get<bool>(), r == 0) << r << "," << c;
            }
        }
    // The table sits right between the premessa and the closing text.
    const auto tbl = std::find(d.blocchi.begin(), d.blocchi.end(), "tbl");
    // `premessa` is an index, so the paragraphs up to and including it number `premessa + 1`.
    // Finding exactly that many before the table means nothing stands between the two, and
    // `righe[premessa + 1]` is then the first paragraph after the table.
    EXPECT_EQ(static_cast<std::size_t>(std::count(d.blocchi.begin(), tbl, "p")), premessa + 1);
    EXPECT_EQ(d.righe[premessa + 1].rfind("Elenco tratto dai computi", 0), 0u);
    EXPECT_EQ(d.paragrafi[premessa + 1]["runs"][0]["sz"], 16);
    EXPECT_GT(d.indice("L'Esecutore:"), premessa + 1);
    EXPECT_EQ(registrati("Relazione sui materiali impiegati"), 1);

    const auto vuoto = b.dir / "vuoto.docx";
    EXPECT_EQ(b.ok("export_relazione_materiali_docx", args(vuoto, "p0")), "null");
    const CorpoElaborati v = leggi_docx_elaborati(vuoto);
    // An empty report keeps its table, with the heading and one row whose second column carries
    // the message.
    ASSERT_EQ(v.tabelle.at(0)["rows"].size(), 2u);
    EXPECT_EQ(cella_elaborati(v.tabelle[0], 1, 1),
              "Nessun materiale con unit\u00e0 di misura e quantit\u00e0 nel computo.");
    EXPECT_TRUE(v.ha("L'Esecutore: ______________________________"));

    b.exec("UPDATE projects SET doc_lang='en' WHERE id='pm'");
    const auto en = b.dir / "en.docx";
    EXPECT_EQ(b.ok("export_relazione_materiali_docx", args(en, "pm")), "null");
    EXPECT_TRUE(leggi_docx_elaborati(en).ha("Statement of the types of materials used"));
    // Two exports for pm, one of them in English, and one for p0.
    EXPECT_EQ(registrati("Relazione sui materiali impiegati"), 3);
}

TEST_F(MaterialiTest, pdf_counts_the_materials_and_signs_for_the_works_director) {
    const auto out = b.dir / "materiali.pdf";
    EXPECT_EQ(b.ok("export_relazione_materiali_pdf", args(out, "pm")), "null");
    pdftest::expect_pdfa(out);
    const std::string testo = pdftest::text_of(out);
    // The count of 4 matches the rows kept from `SetUp`. Unlike the PDF of the list of documents,
    // this one carries the signature of the works director.
    for (const char* atteso : {"Relazione contenente la tipologia", "Cavo", "1.234,5", "-2,5",
                               "Sedia", "Materiali elencati 4", "Il Direttore dei lavori"})
        EXPECT_TRUE(elaborati_has(testo, atteso)) << atteso << "\n" << testo;
    // The five rows left out by the filters, and the closing text that only the Word file prints.
    for (const char* assente : {"Recinzione", "Fuori quadro", "Unita vuota", "Quantita zero",
                                "Senza unita", "Elenco tratto dai computi"})
        EXPECT_FALSE(elaborati_has(testo, assente)) << assente;

    const auto vuoto = b.dir / "vuoto.pdf";
    EXPECT_EQ(b.ok("export_relazione_materiali_pdf", args(vuoto, "p0")), "null");
    const std::string v = pdftest::text_of(vuoto);
    // The PDF has its own wording for an empty report, different from the Word one, and drops the
    // count line instead of printing zero.
    EXPECT_TRUE(elaborati_has(v, "Nessuna voce da riportare"));
    EXPECT_FALSE(elaborati_has(v, "Materiali elencati"));
    EXPECT_EQ(registrati("Relazione sui materiali impiegati"), 2);
}

// ---------------------------------------------------------------- the offer justifications

struct GiustificativiTest : ElaboratiTest {
    void SetUp() override {
        progetto("pg", "Palestra");
        computo("c1", "pg", "Lavori", 0);
        computo("cx", "pg", "Fuori", 1, 0);
        b.exec(
            "INSERT INTO prezzari (id, nome, created_at) VALUES ('pr', 'Listino', 'x');"
            "INSERT INTO analisi (id, nome, created_at) VALUES ('a-b', 'beta', 'x'), "
            "('a-a', 'Alfa', 'x'), ('a-g', 'gamma', 'x'), ('', 'Vuota', 'x');"
            "INSERT INTO voci_prezzo (id, prezzario_id, descrizione, analisi_id) VALUES "
            "('v-b', 'pr', 'b', 'a-b'), ('v-a', 'pr', 'a', 'a-a'), ('v-g', 'pr', 'g', 'a-g'), "
            "('v-0', 'pr', 'vuota', ''), ('v-n', 'pr', 'nessuna', NULL)");
        // 10 at 100 gives 1.000,00, and labour at 30 per cent gives 300,00.
        riga("r1", "c1", 0, "NULL", "Muratura", "'m'", 10, 100, 30, 0, "'v-b'");
        // A safety row: its 200 enters the total but not the amount open to reduction. Its labour
        // share of 50 per cent is not counted either, or the labour cost would be 400 instead of
        // 300.
        riga("r2", "c1", 1, "NULL", "Ponteggio", "'m'", 1, 200, 50, 1, "'v-a'");
        // A second row tied to beta, with no amount, to show that an analysis is listed once
        // however many rows lead to it.
        riga("r3", "c1", 2, "NULL", "Ancora beta", "'m'", 0, 0, 0, 0, "'v-b'");
        riga("r4", "c1", 3, "NULL", "Analisi vuota", "'m'", 0, 0, 0, 0, "'v-0'");
        riga("r5", "c1", 4, "NULL", "Senza analisi", "'m'", 0, 0, 0, 0, "'v-n'");
        // Outside the quadro economico: no amount, but its analysis is listed.
        riga("x1", "cx", 0, "NULL", "Fuori", "'m'", 1, 9999, 0, 0, "'v-g'");
        progetto("pz", "Centesimi");
        computo("z1", "pz", "Lavori", 0);
        // Each row is rounded to the cent before adding: 0.005 becomes 0,01 twice and the total is
        // 0,02. Adding first would give 0,01.
        riga("z-1", "z1", 0, "NULL", "a", "'m'", 1, 0.005);
        riga("z-2", "z1", 1, "NULL", "b", "'m'", 1, 0.005);
    }
};

TEST_F(GiustificativiTest, docx_prints_the_composition_the_lines_and_the_analyses) {
    const auto out = b.dir / "giu.docx";
    EXPECT_EQ(b.ok("export_giustificativi_docx", args(out, "pg")), "null");
    const CorpoElaborati d = leggi_docx_elaborati(out);
    EXPECT_TRUE(d.ha("Giustificazioni dell'offerta"));
    // The total of 1.200,00 is 1.000,00 of works plus 200,00 of safety; the 9999 of the bill
    // outside the quadro economico is in none of the figures.
    const std::vector<std::string> importi = {
        "Importo complessivo dei lavori: 1.200,00",
        "di cui oneri della sicurezza (non soggetti a ribasso): 200,00",
        "Importo soggetto a ribasso: 1.000,00", "di cui costi della manodopera: 300,00"};
    const std::size_t primo = d.indice(importi[0]);
    for (std::size_t i = 0; i < importi.size(); ++i) {
        const Json& p = d.paragrafi[primo + i];
        EXPECT_EQ(d.righe[primo + i], importi[i]);
        EXPECT_EQ(p["jc"], "RIGHT");
        // Only the third line, the amount open to reduction, is bold and at 12 pt; the others are
        // at 10 pt.
        EXPECT_EQ(p["runs"][0]["b"].get<bool>(), i == 2) << i;
        EXPECT_EQ(p["runs"][0]["sz"], i == 2 ? 24 : 20) << i;
    }
    // One line to fill in under each of the three headings, sixty underscores long. The count
    // compares whole paragraphs, so the shorter signature lines are not included.
    EXPECT_EQ(d.conta(std::string(60, '_')), 3u);
    for (const char* voce : {"a) Economia", "b) Soluzioni tecniche", "c) Originalit"}) {
        const std::size_t i = d.indice(voce);
        EXPECT_TRUE(d.paragrafi[i]["runs"][0]["b"].get<bool>());
        EXPECT_EQ(d.righe[i + 1], std::string(60, '_'));
        EXPECT_EQ(d.righe[i + 2], "");
    }
    const std::size_t nota = d.indice("I prezzi unitari delle seguenti voci");
    // The analyses go by name and not in the order of the bill rows, where beta comes first. Gamma
    // is reached only through the bill outside the quadro economico.
    EXPECT_EQ(d.righe[nota + 1], "1. Alfa");
    EXPECT_EQ(d.righe[nota + 2], "2. beta");
    EXPECT_EQ(d.righe[nota + 3], "3. gamma");
    // Row r4 leads to this analysis, yet it must not become a fourth entry.
    EXPECT_FALSE(d.ha("4. Vuota"));
    EXPECT_GT(d.indice("L'Esecutore:"), nota);
    EXPECT_EQ(registrati("Giustificazioni dell''offerta"), 1);

    const auto cent = b.dir / "cent.docx";
    EXPECT_EQ(b.ok("export_giustificativi_docx", args(cent, "pz")), "null");
    const CorpoElaborati c = leggi_docx_elaborati(cent);
    EXPECT_TRUE(c.ha("Importo complessivo dei lavori: 0,02"));
    EXPECT_TRUE(c.ha("di cui costi della manodopera: 0,00"));
    // `indice` already fails when the text is absent; the comparison adds that the sentence is not
    // the first paragraph.
    EXPECT_GT(c.indice("Nessuna voce del computo \u00e8 collegata"), 0u);
    EXPECT_FALSE(
        c.ha("I prezzi unitari delle seguenti voci sono sostenuti dalle analisi dei "
             "prezzi allegate:"));
}

TEST_F(GiustificativiTest, pdf_prints_the_same_texts_with_two_lines_and_no_signatures) {
    const auto out = b.dir / "giu.pdf";
    EXPECT_EQ(b.ok("export_giustificativi_pdf", args(out, "pg")), "null");
    pdftest::expect_pdfa(out);
    const std::string testo = pdftest::text_of(out);
    for (const char* atteso :
         {"Giustificazioni dell'offerta", "Importo complessivo dei lavori: 1.200,00",
          "Importo soggetto a ribasso: 1.000,00", "di cui costi della manodopera: 300,00",
          "1. Alfa", "2. beta", "3. gamma"})
        EXPECT_TRUE(elaborati_has(testo, atteso)) << atteso << "\n" << testo;
    EXPECT_FALSE(elaborati_has(testo, "Vuota"));
    EXPECT_FALSE(elaborati_has(testo, "Il Direttore dei lavori"));
    EXPECT_FALSE(elaborati_has(testo, "L'Esecutore"));
    // With no signatures in this PDF the only underscores are the lines to fill in, two under each
    // of the three headings, so six in all. Each must be exactly 44 long, which also shows that
    // none was broken across two rows of text.
    std::size_t linee = 0;
    for (const pdftest::Parola& w : pdftest::words_of(out)) {
        if (w.text.find('_') == std::string::npos) continue;
        EXPECT_EQ(w.text, std::string(44, '_'));
        ++linee;
    }
    EXPECT_EQ(linee, 6u);

    b.exec("UPDATE projects SET doc_lang='en' WHERE id='pg'");
    const auto en = b.dir / "en.pdf";
    EXPECT_EQ(b.ok("export_giustificativi_pdf", args(en, "pg")), "null");
    const std::string inglese = pdftest::text_of(en);
    EXPECT_TRUE(elaborati_has(inglese, "Justification of the tender price"));
    // The language of the document also changes the number format: 1.200,00 becomes 1,200.00.
    EXPECT_TRUE(elaborati_has(inglese, "1,200.00"));
    EXPECT_EQ(registrati("Giustificazioni dell''offerta"), 2);
}

// ---------------------------------------------------------------- failures write nothing

TEST_F(ElaboratiTest, failures_write_no_file_and_no_register_row) {
    progetto("p1");
    const char* comandi[] = {"export_elenco_elaborati_docx",    "export_elenco_elaborati_pdf",
                             "export_relazione_materiali_docx", "export_relazione_materiali_pdf",
                             "export_giustificativi_docx",      "export_giustificativi_pdf"};
    // The folder is never created, so the project is found but the file cannot be written.
    const auto manca = b.dir / "manca" / "doc.out";
    const auto ignoto = b.dir / "ignoto.out";
    for (const char* comando : comandi) {
        SCOPED_TRACE(comando);
        // Unlike `elenco_elaborati`, which reads an unknown id as an empty project, the exports
        // refuse it, and they do so before any file appears at the path.
        EXPECT_EQ(b.error(comando, args(ignoto, "zz")), "risorsa non trovata: progetto zz");
        EXPECT_FALSE(std::filesystem::exists(ignoto));
        // Only the prefix is compared, because the rest of the message is not fixed here.
        EXPECT_EQ(b.error(comando, args(manca, "p1")).rfind("errore I/O: ", 0), 0u);
    }
    EXPECT_EQ(b.error("export_giustificativi_docx",
                      "{\"projectId\":\"p1\",\"outPath\":\"relativo.docx\"}")
                  .rfind("errore: percorso non assoluto: ", 0),
              0u);
    // Thirteen exports failed above, two for each of the six commands and one with a relative
    // path, and none may leave a row.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM documenti_emessi"), 0);
}

}  // namespace
