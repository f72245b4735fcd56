// The printed comparison of two bills: the grouping as one table of cases on a real database
// file, and both documents through the command table, read back with pdftotext and python-docx.
#include "export/raffronto.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "command_test_support.h"
#include "db/db.h"
#include "docx_test_support.h"
#include "pdf_test_support.h"

namespace {

using cmdtest::Backend;
using Righe = std::vector<std::vector<std::string>>;

// A row of a bill: code (nullptr for none), description, quantity, unit price.
struct Riga {
    // A null pointer is stored as SQL NULL, while "" is stored as an empty text; the grouping
    // table uses both.
    const char* codice;
    std::string descrizione;
    double qty;
    double prezzo;
};

// Project "p" "Scuola" with the bills "a" "Progetto" and "b" "Variante".
struct RaffrontiFixture {
    Backend b;
    dbtest::TempDir dir;
    // Counts the rows inserted into both bills together, so ids stay unique across them: after
    // three rows in "a", the first row of "b" is r4 at position 4.
    int n = 0;

    RaffrontiFixture() {
        b.exec(
            "INSERT INTO projects (id, name, created_at, updated_at) VALUES "
            "('p','Scuola','t','t');"
            "INSERT INTO computi (id, project_id, titolo) VALUES ('a','p','Progetto'), "
            "('b','p','Variante');");
    }

    // Adds the rows in the order given, which also becomes their position order. Values are bound
    // rather than pasted into the SQL, so a missing code can be NULL and a price such as 0.1
    // reaches the database as the same double.
    void righe(const std::string& computo, const std::vector<Riga>& righe) {
        for (const Riga& r : righe) {
            ++n;
            DbLock lock(*b.app.db);
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(lock.conn(),
                               "INSERT INTO righe_computo (id, computo_id, codice, descrizione, "
                               "qty, prezzo_unitario, posizione) VALUES (?1,?2,?3,?4,?5,?6,?7)",
                               -1, &st, nullptr);
            const std::string id = "r" + std::to_string(n);
            sqlite3_bind_text(st, 1, id.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, computo.c_str(), -1, SQLITE_TRANSIENT);
            if (r.codice)
                sqlite3_bind_text(st, 3, r.codice, -1, SQLITE_TRANSIENT);
            else
                sqlite3_bind_null(st, 3);
            sqlite3_bind_text(st, 4, r.descrizione.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(st, 5, r.qty);
            sqlite3_bind_double(st, 6, r.prezzo);
            sqlite3_bind_int(st, 7, n);
            // An INSERT yields no rows, so success is SQLITE_DONE; a violated constraint returns
            // another code and marks the test as failed without stopping it.
            EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
            // Finalized by hand while the lock of this iteration is still held, since the lock is
            // released only at the closing brace.
            sqlite3_finalize(st);
        }
    }

    // Loads the comparison under its own lock, released on return. A failure is recorded with its
    // cause and an empty result comes back, so the caller's checks still run. The second parameter
    // is called b_id because "b" would hide the backend member.
    DatiRaffronto dati(const std::string& a = "a", const std::string& b_id = "b") {
        DbLock lock(*b.app.db);
        Result<DatiRaffronto> d = load_dati_raffronto(lock.conn(), a, b_id);
        EXPECT_TRUE(d) << (d ? "" : d.error().cause);
        return d ? *d : DatiRaffronto{};
    }

    // Returns the raw reply body without judging it: callers must compare it with "null", the
    // reply of a successful export.
    std::string esporta(const std::string& cmd, const std::string& out, const std::string& a = "a",
                        const std::string& b_id = "b") {
        return b.call(cmd, Json{{"computoA", a}, {"computoB", b_id}, {"outPath", out}}.dump()).body;
    }
};

// Flattens each total into one string so a whole list compares at once; a trailing " b" marks a
// bold one, as in "Differenza 20,00 b".
std::vector<std::string> totali(const DatiRaffronto& d) {
    std::vector<std::string> out;
    for (const RigaTotale& t : d.totali)
        out.push_back(t.etichetta + " " + t.valore + (t.grassetto ? " b" : ""));
    return out;
}

TEST(RaffrontoDati, GroupingOrderAndNumbers) {
    struct Caso {
        const char* nome;
        std::vector<Riga> a;
        std::vector<Riga> b;
        // Seven columns: code (the description when the row has none), description, quantity A,
        // quantity B, amount A, amount B, and B minus A. An item found only in A at 10,00
        // therefore shows -10,00.
        Righe attese;
        std::vector<std::string> totali;
    };
    // In the second case the two uncoded "Scavo" rows merge: quantity 1 + 2 = 3, amount 3 × 5 =
    // 15,00. An empty code and a missing code with an empty description also share one row. The
    // expected order has 9 before 10, which comparing bytes alone would not give, and capitals
    // before lower case. In the third, the blank description is filled from bill B, not from A's
    // later "Seconda". In the fourth, 0.1 + 0.2 + 0.3 and the reverse order give different binary
    // sums, yet the difference must print as 0,00 with no sign.
    const std::vector<Caso> casi = {
        {"codes differing in case or blanks are separate items",
         {{"A.1", "Muro", 1, 10}},
         {{"a.1", "Muro", 1, 10}, {"A.1 ", "Muro", 2, 10}},
         {{"A.1", "Muro", "1", "0", "10,00", "0,00", "-10,00"},
          {"A.1 ", "Muro", "0", "2", "0,00", "20,00", "20,00"},
          {"a.1", "Muro", "0", "1", "0,00", "10,00", "10,00"}},
         {"Totale A 10,00", "Totale B 30,00", "Differenza 20,00 b"}},
        {"rows without code grouped by their exact description, listed in byte order",
         {{nullptr, "Scavo", 1, 5},
          {nullptr, "Scavo", 2, 5},
          {"9", "Nove", 1, 1},
          {"B.2", "Bi", 1, 1},
          {nullptr, "", 1, 1}},
         {{nullptr, "scavo", 1, 5}, {"10", "Dieci", 1, 1}, {"a.1", "A", 1, 1}, {"", "", 1, 2}},
         {{"", "", "1", "1", "1,00", "2,00", "1,00"},
          {"9", "Nove", "1", "0", "1,00", "0,00", "-1,00"},
          {"10", "Dieci", "0", "1", "0,00", "1,00", "1,00"},
          {"B.2", "Bi", "1", "0", "1,00", "0,00", "-1,00"},
          {"Scavo", "Scavo", "3", "0", "15,00", "0,00", "-15,00"},
          {"a.1", "A", "0", "1", "0,00", "1,00", "1,00"},
          {"scavo", "scavo", "0", "1", "0,00", "5,00", "5,00"}},
         {"Totale A 18,00", "Totale B 9,00", "Differenza -9,00 b"}},
        {"a blank first description takes the compared bill's; numbers as printed",
         {{"X", "  ", 1234.5, 1}, {"X", "Seconda", 0, 1}},
         {{"X", "Dal computo B", 1, 1234.5}},
         {{"X", "Dal computo B", "1.234,5", "1", "1.234,50", "1.234,50", "0,00"}},
         {"Totale A 1.234,50", "Totale B 1.234,50", "Differenza 0,00 b"}},
        {"the same items in another order differ by nothing",
         {{"Z", "Z", 1, 0.1}, {"Z", "Z", 1, 0.2}, {"Z", "Z", 1, 0.3}},
         {{"Z", "Z", 1, 0.3}, {"Z", "Z", 1, 0.2}, {"Z", "Z", 1, 0.1}},
         {{"Z", "Z", "3", "3", "0,60", "0,60", "0,00"}},
         {"Totale A 0,60", "Totale B 0,60", "Differenza 0,00 b"}},
        {"two empty bills", {}, {}, {}, {"Totale A 0,00", "Totale B 0,00", "Differenza 0,00 b"}},
    };
    for (const Caso& c : casi) {
        // A new fixture for each case keeps one case's rows out of the next one's totals.
        RaffrontiFixture fx;
        fx.righe("a", c.a);
        fx.righe("b", c.b);
        const DatiRaffronto d = fx.dati();
        EXPECT_EQ(d.righe, c.attese) << c.nome;
        EXPECT_EQ(totali(d), c.totali) << c.nome;
        EXPECT_EQ(d.sottotitolo, "Progetto / Variante");
        EXPECT_EQ(d.project.name, "Scuola");
    }
}

// Passing the same id twice must count the bill on both sides, so that each difference cancels
// out; an unknown id must be refused whichever side it is on.
TEST(RaffrontoDati, ABillWithItselfAndUnknownBills) {
    RaffrontiFixture fx;
    fx.righe("a", {{"A.1", "Muro", 2, 10.5}, {nullptr, "Scavo", 1, 3}});
    const DatiRaffronto d = fx.dati("a", "a");
    ASSERT_EQ(d.righe.size(), 2u);
    // Column 6 is the difference, the last of the seven.
    for (const auto& r : d.righe) EXPECT_EQ(r[6], "0,00");
    EXPECT_EQ(totali(d).back(), "Differenza 0,00 b");

    // The loader is called directly here because the fixture's helper would record the expected
    // error as a test failure.
    DbLock lock(*fx.b.app.db);
    for (const auto& [a, b] : {std::pair{"zz", "a"}, std::pair{"a", "zz"}}) {
        const Result<DatiRaffronto> r = load_dati_raffronto(lock.conn(), a, b);
        ASSERT_FALSE(r);
        EXPECT_EQ(format_app_error(r.error()), "risorsa non trovata: computo zz");
    }
}

// The table of a python-docx reading whose grid is the comparison's.
const Json* tabella(const Json& doc) {
    // The exact column widths identify the table, so a change to the exported widths must be
    // repeated here or the lookup gives nullptr. The pointer returned points into the document
    // passed in, which must outlive it.
    for (const Json& b : doc["body"])
        if (b.contains("tbl") &&
            b["tbl"]["grid"] == Json::parse("[1100,2600,800,800,1300,1300,1300]"))
            return &b["tbl"];
    return nullptr;
}

// Collects only the paragraphs that stand directly in the body; text inside table cells is left
// out and is read by riga_tabella instead.
std::vector<std::string> testi_paragrafi(const Json& doc) {
    std::vector<std::string> out;
    for (const Json& b : doc["body"])
        if (b.contains("p")) out.push_back(docxtest::text_of(b["p"]));
    return out;
}

// Reads the first block of each cell. Row 0 holds the headings, so items start at 1, and r must be
// an existing row.
std::vector<std::string> riga_tabella(const Json& tbl, std::size_t r) {
    std::vector<std::string> out;
    for (const Json& cella : tbl["rows"][r]) out.push_back(docxtest::text_of(cella[0]));
    return out;
}

// Matches a whole paragraph, not a part of it, unlike the substring searches made on the PDF text.
bool elenco_contiene(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// One item, 2 × 10 = 20,00 against 3 × 10 = 30,00, goes through both exports. Its description is
// long enough to wrap in the PDF column, where the figures stay on the first line; the DOCX cell
// gives it back as one string. Totals are written "Totale A 20,00" in the PDF but with a colon in
// the DOCX.
TEST(RaffrontoDocumenti, BothFormatsInItalianAndEnglish) {
    RaffrontiFixture fx;
    fx.righe("a", {{"A.1", "Muratura in blocchi di laterizio alveolato spessore trenta", 2, 10}});
    fx.righe("b", {{"A.1", "Muratura in blocchi di laterizio alveolato spessore trenta", 3, 10}});
    const auto pdf = fx.dir / "r.pdf";
    EXPECT_EQ(fx.esporta("export_raffronti_pdf", pdf.string()), "null");
    pdftest::expect_pdfa(pdf);
    const std::string t = pdftest::text_of(pdf);
    for (const char* atteso : {"RAFFRONTO\n", "Progetto / Variante\n",
                               "Codice Descrizione Q.tà A Q.tà B Importo A Importo B Differenza\n",
                               "A.1 Muratura in blocchi di laterizio 2 3 20,00 30,00 10,00\n",
                               "alveolato spessore trenta\n", "Totale A 20,00\n",
                               "Totale B 30,00\n", "Differenza 10,00\n"})
        EXPECT_NE(t.find(atteso), std::string::npos) << atteso << "\n" << t;

    const auto docx = fx.dir / "r.docx";
    EXPECT_EQ(fx.esporta("export_raffronti_docx", docx.string()), "null");
    const Json doc = docxtest::python_docx(docx);
    const Json* tbl = tabella(doc);
    // Must be a fatal check, as the pointer is dereferenced right after it.
    ASSERT_NE(tbl, nullptr);
    EXPECT_EQ(riga_tabella(*tbl, 0),
              (std::vector<std::string>{"Codice", "Descrizione", "Q.tà A", "Q.tà B", "Importo A",
                                        "Importo B", "Differenza"}));
    EXPECT_EQ(riga_tabella(*tbl, 1),
              (std::vector<std::string>{"A.1",
                                        "Muratura in blocchi di laterizio alveolato spessore "
                                        "trenta",
                                        "2", "3", "20,00", "30,00", "10,00"}));
    const std::vector<std::string> ps = testi_paragrafi(doc);
    EXPECT_TRUE(elenco_contiene(ps, "RAFFRONTO"));
    EXPECT_TRUE(elenco_contiene(ps, "Progetto / Variante"));
    EXPECT_TRUE(elenco_contiene(ps, "Differenza: 10,00"));

    // English: the title and headings translated, the totals and numbers Italian.
    fx.b.exec("UPDATE projects SET doc_lang='en'");
    const auto en = fx.dir / "en.pdf";
    EXPECT_EQ(fx.esporta("export_raffronti_pdf", en.string()), "null");
    const std::string te = pdftest::text_of(en);
    for (const char* atteso : {"COMPARISON\n", "Qty A", "Totale A 20,00\n", "Differenza 10,00\n"})
        EXPECT_NE(te.find(atteso), std::string::npos) << atteso << "\n" << te;
    const auto en_docx = fx.dir / "en.docx";
    EXPECT_EQ(fx.esporta("export_raffronti_docx", en_docx.string()), "null");
    const Json den = docxtest::python_docx(en_docx);
    EXPECT_TRUE(elenco_contiene(testi_paragrafi(den), "COMPARISON"));
    EXPECT_TRUE(elenco_contiene(testi_paragrafi(den), "Totale B: 30,00"));

    // Four successful exports have run by now, and a comparison must not be entered among the
    // issued documents.
    EXPECT_EQ(fx.b.query_int("SELECT COUNT(*) FROM documenti_emessi"), 0);
}

// With no items the two formats differ: the PDF prints a notice and no totals, while the DOCX
// keeps the heading row and lists the totals as 0,00.
TEST(RaffrontoDocumenti, TwoEmptyBillsAndRefusals) {
    RaffrontiFixture fx;
    const auto pdf = fx.dir / "vuoto.pdf";
    EXPECT_EQ(fx.esporta("export_raffronti_pdf", pdf.string()), "null");
    const std::string t = pdftest::text_of(pdf);
    EXPECT_NE(t.find("Nessuna voce da riportare"), std::string::npos) << t;
    EXPECT_EQ(t.find("Totale A"), std::string::npos) << t;
    const auto docx = fx.dir / "vuoto.docx";
    EXPECT_EQ(fx.esporta("export_raffronti_docx", docx.string()), "null");
    const Json doc = docxtest::python_docx(docx);
    const Json* tbl = tabella(doc);
    ASSERT_NE(tbl, nullptr);
    // The heading row alone.
    EXPECT_EQ((*tbl)["rows"].size(), 1u);
    const std::vector<std::string> ps = testi_paragrafi(doc);
    for (const char* atteso : {"Totale A: 0,00", "Totale B: 0,00", "Differenza: 0,00"})
        EXPECT_TRUE(elenco_contiene(ps, atteso)) << atteso;

    // Shared by the unknown-bill attempts of both commands; since each must be refused, the file
    // must not exist at the end.
    const auto out = fx.dir / "no.pdf";
    for (const char* cmd : {"export_raffronti_pdf", "export_raffronti_docx"}) {
        EXPECT_EQ(
            fx.b.error(
                cmd, Json{{"computoA", "a"}, {"computoB", "zz"}, {"outPath", out.string()}}.dump()),
            "risorsa non trovata: computo zz");
        // Both bills exist here, so the relative path is the only reason to refuse. rfind with
        // position 0 returns 0 only when the message starts with this text; what follows is not
        // compared.
        EXPECT_EQ(
            fx.b.error(cmd, Json{{"computoA", "a"}, {"computoB", "b"}, {"outPath", "r.pdf"}}.dump())
                .rfind("errore: percorso non assoluto: ", 0),
            0u);
    }
    EXPECT_FALSE(std::filesystem::exists(out));
    // A relative "r.pdf" would resolve against the working directory, so that is where a file
    // written despite the refusal would turn up.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "r.pdf"));
    EXPECT_EQ(fx.b.query_int("SELECT COUNT(*) FROM documenti_emessi"), 0);
}

}  // namespace
